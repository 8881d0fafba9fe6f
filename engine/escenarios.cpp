/*
 * Builds, stores and looks up scenarios. A list made with a name starts with one scenario, while a
 * default-made one stays empty until it is read. Both lookups walk the list in order and hand back
 * a pointer to an item the list still owns.
 */
#include "engine/escenarios.h"

namespace zelbar {

TEscenario_rec::TEscenario_rec(const std::string& nombre_)
    : TCosaConNombre(0, nombre_), capasActivas{0}, activa(true), run_opt(true), run_sim(true), run_vx3(true) {}

void TEscenario_rec::Rec(TCosa_RecLnk& r) {
  TCosaConNombre::Rec(r);
  r.addCampoDef("capasActivas", capasActivas, 0, 0, "[0| ]");
  r.addCampoDef("activa", activa, 0, 0, "F");
  r.addCampoDef("descripcion", descripcion, 0, 0, "");
  r.addCampoDef("run_opt", run_opt, 0, 0, "F");
  r.addCampoDef("run_sim", run_sim, 0, 0, "F");
  r.addCampoDef("run_vx3", run_vx3, 155, 0, "1");
  r.addCampoDef("archi_CF", archi_CF, 157, 0, "");
}

TListaEscenarios::TListaEscenarios(const std::string& nombre_) : TListaDeCosasConNombre(0, nombre_) {
  Add(std::make_unique<TEscenario_rec>("Base"));
}

TEscenario_rec* TListaEscenarios::buscarEscenario(const std::string& n) const {
  // Items of another class fail the cast and are skipped without an error; if two scenarios shared
  // a name, the first would win.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* e = dynamic_cast<TEscenario_rec*>(getItem(i)); e && e->nombre == n) return e;
  return nullptr;
}

TEscenario_rec* TListaEscenarios::primerEscenario() const {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* e = dynamic_cast<TEscenario_rec*>(getItem(i))) return e;
  return nullptr;
}

namespace uescenarios {
void registrarClases() {
  registrarClase<TEscenario_rec>("TEscenario_rec");
  registrarClase<TListaEscenarios>("TListaEscenarios");
}
void finalizarClases() {}
}  // namespace uescenarios

}  // namespace zelbar
