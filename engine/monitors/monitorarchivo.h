// The file monitor: a tab-separated text file of its variables. Line 1 holds
// the variables' owners, line 2 their names; then, in the order the hooked
// events occur, one line of values per EscribirArchivo and the messages of
// the events. A vector variable gives one cell per element. Lines end with a
// line feed, with no TAB after the last cell.
//
// Procedures: 1 AbrirArchivo, 8 EscribirArchivo, 15 CerrarArchivo, and one
// message procedure per event but Opt_PrepararPaso_ps (2 Sim_Inicio,
// 3 Sim_InicioCronica, 4 Sim_InicioPaso, 5 Opt_Inicio,
// 6 Opt_InicioCalculosEtapa, 7 Opt_InicioCronicaSorteos, 9 Sim_FinPaso,
// 10 Sim_FinCronica, 11 Sim_Fin, 12 Opt_FinCronicaSorteos,
// 13 Opt_FinCalculosEtapa, 14 Opt_Fin), which writes the message of its own
// event whatever event it is hooked to.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/monitors/eventosoptsim.h"
#include "engine/monitors/monitores.h"
#include "model/filatexto.h"

namespace zelbar {

class TVarDef;

// The output file of a monitor that writes one: created (or emptied) by
// abrir, open until cerrar or the end of the holder.
class TArchivoDeMonitor {
 public:
  explicit TArchivoDeMonitor(std::string filename_) : filename(std::move(filename_)) {}

  // False when it cannot be created; an open file is closed first.
  bool abrir();
  void cerrar() {
    f_.close();
    abierto = false;
  }
  // The stream, raising (quien and the file's name) when it is not open.
  std::ofstream& flujo(const char* quien);

  const std::string filename;
  bool abierto = false;

 private:
  std::ofstream f_;
};

class TMonArchivo : public TMonitores {
 public:
  TMonArchivo(std::vector<std::shared_ptr<TVarDef>> variables_, std::string filename_, const TDAofMsgs& mensajes_);

  // Creates (or empties) the file and writes its two header lines; raises
  // naming the file when it cannot be created.
  void AbrirArchivo();
  void EscribirArchivo();
  void CerrarArchivo();
  void EscribirMsg(TEventoOptSim evento);

  std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) override;
  int32_t darRefProc(const std::string& nombreProc, TEventoOptSim evento) override;
  std::string ClassName() const override { return "TMonArchivo"; }

  std::vector<std::shared_ptr<TVarDef>> variables;
  TArchivoDeMonitor archivo;  // its filename and whether it is abierto
  TDAofMsgs mensajes;

 private:
  TFilaTexto linea_;
};

namespace umonitorarchivo {
// Nothing to register.
void registrarClases();
void finalizarClases();
}  // namespace umonitorarchivo

}  // namespace zelbar
