/*
 * Builds the list of cases, refuses repeated names and registers both classes so that scenario
 * files can hold them.
 */
#include "engine/casos.h"

namespace zelbar {

TCaso::TCaso(int32_t capa_, const std::string& nombre_, std::string data_)
    : TCosaConNombre(capa_, nombre_), data(std::move(data_)) {}

void TCaso::Rec(TCosa_RecLnk& r) {
  TCosaConNombre::Rec(r);
  r.addCampoDef("data", data, 0, 0, "");
}

std::unique_ptr<TCasosLst> TCasosLst::Create() {
  auto l = std::make_unique<TCasosLst>();
  l->nombre = "Casos";
  l->AgregarCaso("Base");
  return l;
}

TCaso* TCasosLst::AgregarCaso(const std::string& n) {
  if (BuscarPorNombre(n)) return nullptr;
  auto c = std::make_unique<TCaso>(0, n, "");
  // Taken before the move, which empties c; the list owns the case and the caller gets only this
  // pointer.
  TCaso* p = c.get();
  Add(std::move(c));
  return p;
}

namespace ucasos {
void registrarClases() {
  registrarClase<TCaso>("TCaso");
  registrarClase<TCasosLst>("TCasosLst");
}
void finalizarClases() {}
}  // namespace ucasos

}  // namespace zelbar
