// The results-file monitor: a file in the layout of the simulation's
// results file for a chosen set of variables, which the post-processing
// reads alike. It holds the room's file header, then per chronicle an empty
// line, "CRONICA:" TAB the chronicle TAB "SemillaAleatoria:" TAB the seed
// (with no source cells), the four header lines of the monitored variables
// (after "-" TAB "-" and "Paso" TAB "FechaInicioDelPaso", with no cost
// columns), one line per EscribirPaso (step, date, values) and, when closed
// by CerrarArchivo, the room's closing line. Lines are written when the
// hooked events occur: hooked to Sim_FinPaso, the steps before the saved
// period are written too.
//
// Procedures: 1 AbrirArchivo, 2 EscribirEncabezadoCronica, 3 EscribirPaso,
// 4 CerrarArchivo. A monitor freed before CerrarArchivo closes its file
// without the closing line.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/monitors/monitorarchivo.h"
#include "engine/monitors/referenciamonitor.h"
#include "model/filatexto.h"

namespace zelbar {

class TMonVorpex : public TMonitores {
 public:
  TMonVorpex(std::vector<std::shared_ptr<TVarDef>> variables_, std::string filename_, TSalaDeJuego& sala_);

  // Raises "Falló en: TMonVorpex.AbrirArchiv: " + filename + CR +
  // "Verifique que exista la carpeta destino." when the file cannot be
  // created.
  void AbrirArchivo();
  void EscribirEncabezadoCronica();
  void EscribirPaso();
  void CerrarArchivo();

  std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) override;
  int32_t darRefProc(const std::string& nombreProc, TEventoOptSim evento) override;
  std::string ClassName() const override { return "TMonVorpex"; }

  std::vector<std::shared_ptr<TVarDef>> variables;
  TArchivoDeMonitor archivo;  // its filename and whether it is abierto
  TSalaDeJuego* sala;         // not owned
  // Owners, units, names, postes.
  std::array<std::string, 4> encabezados;

 private:
  void prepararEncabezados();
  TFilaTexto linea_;
};

class TReferenciaMonVorpex : public TReferenciaMonMultiVar {
 public:
  std::string filename;
  TSalaDeJuego* sala = nullptr;  // "sala", resolved when the definitions are loaded

  using TReferenciaMonMultiVar::TReferenciaMonMultiVar;

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override { return "Monitor de Archivo Para Vorpex"; }
  void crearMonitor(const TListaMonitoreables& monitoreables) override;
  const TDAofString& clasesVarDefAceptadas() const override;
};

namespace ureferenciamonvorpex {
// Registers TReferenciaMonVorpex.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonvorpex

}  // namespace zelbar
