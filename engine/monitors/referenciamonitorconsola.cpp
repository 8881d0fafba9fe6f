/*
 * Prints one variable's name and value as a line of text each time procedure 1 is called. The
 * reference resolves the variable and hands it to the monitor together with the stream of the
 * monitorable list, which is not owned.
 */
#include "engine/monitors/referenciamonitorconsola.h"

#include <ostream>

#include "model/vardefs.h"

namespace zelbar {

TMonConsola::TMonConsola(std::shared_ptr<TVarDef> def_, std::ostream* salida) : def(std::move(def_)), salida_(salida) {}

void TMonConsola::Escribir() {
  if (!salida_) return;
  // The row buffer is a member reused between calls; without emptying it, each line would repeat
  // the earlier ones.
  linea_.limpiar();
  linea_.agregar(def->nombre);
  linea_.agregar(" = ");
  def->escribirValor(linea_);
  linea_.agregar('\n');
  linea_.escribirEn(*salida_);
}

std::unique_ptr<TProcWrapper> TMonConsola::resolverRefProc(int32_t idProc) {
  if (idProc == 1) return envolver(this, 1, &TMonConsola::Escribir);
  metodoNoRegistrado("", idProc);
}

void TReferenciaMonConsola::crearMonitor(const TListaMonitoreables& monitoreables) {
  // The lower-case phrase reaches only the message of a thing not found.
  std::shared_ptr<TVarDef> v = resolverVariable(monitoreables, "en el monitor ");
  monitor = std::make_unique<TMonConsola>(std::move(v), monitoreables.consola);
}

const TDAofString& TReferenciaMonConsola::clasesVarDefAceptadas() const {
  static const TDAofString c{"TVarDef"};
  return c;
}

namespace ureferenciamonitorconsola {
void registrarClases() { registrarClase<TReferenciaMonConsola>("TReferenciaMonConsola"); }
void finalizarClases() {}
}  // namespace ureferenciamonitorconsola

}  // namespace zelbar
