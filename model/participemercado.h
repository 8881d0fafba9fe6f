// The common base of actors, sources, fuels and the room: the room's global
// settings, the thing's own labelled random generator, its main list of
// parameter cards, the published subset of its variables, and the hooks the
// room calls while it prepares and runs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/vardefs.h"
#include "numerics/madresuniformes.h"

namespace zelbar {

class TGlobs;
class TAdminEstados;

class TCosaParticipeDeMercado : public TCosaConNombre {
 public:
  // The published variables: a subset of varDefs, sharing their holders.
  std::unique_ptr<TListaVarDefs> varDefsPublicadas = std::make_unique<TListaVarDefs>();
  TGlobs* globs = nullptr;  // the room's, set by PrepararMemoria; not owned
  // Also in the settings' mothers list, which reseeds it with all others.
  std::unique_ptr<TMadreUniformeEtiquetada> madreUniforme;
  // Descendants declare it as the file field "lpd".
  std::unique_ptr<TFichasLPD> lpd;

  TCosaParticipeDeMercado() = default;
  // CreateConNombre.
  TCosaParticipeDeMercado(int32_t capa_, std::string nombre_) : TCosaConNombre(capa_, std::move(nombre_)) {}

  void AfterRead(int32_t version, int32_t idHilo) override;
  void RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) override;
  void PublicarVariables() override;

  // Stores globs and, the first time only, makes the thing's generator.
  virtual void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs);
  virtual void PrepararFichas(TCatalogo* catalogo);
  virtual void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI);
  virtual void RegistrarVariablesDeEstado(TAdminEstados& adminEstados);
  virtual void PosicionarseEnEstrellita();
  virtual void ExportarEstado(bool finDelPaso);
  virtual void EvolucionarEstado();
  // Keeps the published variables marked used; one console line each.
  virtual void DepurarVariablesPublicadas();
  // kLinea 0 owner, 1 units, 2 name, 3 poste: a TAB and the text of each
  // published variable. Neither writer ends the line.
  virtual void EscribirEncabezadoVariables(std::ostream& f, int32_t kLinea);
  // A TAB and the value of each published variable, added to a row (the
  // results rows); the ostream form writes them as a row of their own.
  virtual void EscribirValoresVariables(TFilaTexto& fila);
  void EscribirValoresVariables(std::ostream& f);
  virtual void EscribirEstadoFinCronica(std::ostream& f);
  virtual void PrepararseParaSimular();
  virtual void PrepararseParaOptimizar();

  // Define the variable and, with publicar, publish its first definition.
  void PublicarVariableNR(const std::string& nombre, const std::string& unidades, int32_t precision, int32_t decimales,
                          NReal& valor, bool publicar);
  void PublicarVariableNI(const std::string& nombre, const std::string& unidades, int32_t& valor, bool publicar);
  void PublicarVariableB(const std::string& nombre, const std::string& unidades, bool& valor, bool publicar);
  // The whole vector is published; its elements stay defined only. An
  // empty array defines and publishes nothing.
  void PublicarVariableVNR(const std::string& nombre, const std::string& unidades, int32_t precision, int32_t decimales,
                           TDAofNReal& arreglo, bool porPoste, bool publicar);
  void PublicarVariableVNI(const std::string& nombre, const std::string& unidades, TDAofNInt& arreglo, bool porPoste,
                           bool publicar);

 private:
  void publicar(const std::string& nombre, const char* operacion);
};

}  // namespace zelbar
