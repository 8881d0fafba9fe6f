/*
 * Reads the settings of a file monitor and builds the TMonArchivo from them. Rec fills parallel
 * arrays of event names and texts, which AfterRead turns into messages indexed by event.
 * crearMonitor then passes those on with the resolved variables.
 */
#include "engine/monitors/referenciamonarchivo.h"

namespace zelbar {

void TReferenciaMonArchivo::Rec(TCosa_RecLnk& r) {
  TReferenciaMonMultiVar::Rec(r);
  r.addCampoDef("filename", filename, 0, 0, "");
  for (size_t k = 0; k < eventosAux_.size(); ++k) {
    r.addCampoDef("evento", eventosAux_[k], 0, 0, "");
    r.addCampoDef("mensaje", mensajesAux_[k], 0, 0, "");
  }
}

void TReferenciaMonArchivo::AfterRead(int32_t version, int32_t idHilo) {
  TReferenciaMonMultiVar::AfterRead(version, idHilo);
  // Events that no pair names are left with an empty message.
  mensajes = {};
  for (size_t k = 0; k < eventosAux_.size(); ++k)
    mensajes[indiceEvento(StringToTEventoOptSim(eventosAux_[k]))] = mensajesAux_[k];
  eventosAux_ = {};
  mensajesAux_ = {};
}

void TReferenciaMonArchivo::crearMonitor(const TListaMonitoreables& monitoreables) {
  eventos = SortTDAOfEventoByProc(eventos);
  std::string errores;
  std::vector<std::shared_ptr<TVarDef>> vars = resolverVariables(monitoreables, errores);
  // Taken before vars is moved from, since the report at the end still needs the count.
  const size_t n = vars.size();
  if (n > 0)
    monitor = std::make_unique<TMonArchivo>(std::move(vars), archivoDeMonitor(monitoreables.sala, filename), mensajes);
  // Comes after the monitor is made, so the variables found are monitored even when others are
  // reported missing.
  informarFaltantes(errores, n);
}

const TDAofString& TReferenciaMonArchivo::clasesVarDefAceptadas() const {
  static const TDAofString c{"TVarDef"};
  return c;
}

namespace ureferenciamonarchivo {
void registrarClases() { registrarClase<TReferenciaMonArchivo>("TReferenciaMonArchivo"); }
void finalizarClases() {}
}  // namespace ureferenciamonarchivo

}  // namespace zelbar
