/*
 * Builds the pieces of a small fuel network so that a test can state just the values it cares
 * about. A fuel goes into the room first, and the reference that comes back is what nodes are
 * built on; supplies and pipelines are then built on the nodes. Builders hand ownership to the
 * caller, while links between pieces are bare pointers, so a test has to keep the linked pieces
 * alive.
 */
#include <algorithm>

#include "tests/actors/combustibleprueba.h"

namespace zelbar::prueba {

namespace {
// Early enough to be in force in runs of 2021, so a test can add a later card, say of 3 January
// 2021, and see the change at that step.
const TFecha kFechaFicha = TFecha(EncodeDate(2000, 1, 1));
}

std::unique_ptr<TCombustible> nuevoCombustible(const std::string& nombre, NReal ro, NReal PCI, NReal PCS) {
  auto c = std::make_unique<TCombustible>(0, nombre);
  c->lpd->Add(std::make_unique<TFichaCombustible>(0, kFechaFicha, nullptr, ro, PCI, PCS));
  return c;
}

TCombustible& agregarCombustible(TSalaPrueba& sala, std::unique_ptr<TCombustible> c) {
  // Taken before the move, which leaves c null; the fuel itself stays at the same address in the
  // list.
  TCombustible& r = *c;
  sala.salaDeJuego->Combustibles->Add(std::move(c));
  return r;
}

std::unique_ptr<TNodoCombustible> nuevoNodoComb(const std::string& nombre, TCombustible* c) {
  return std::make_unique<TNodoCombustible>(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1),
                                            c);
}

std::unique_ptr<TSuministroSimpleCombustible> nuevoSuministro(const std::string& nombre, TNodoCombustible* nodo,
                                                              NReal QMax, NReal precio, const std::string& unidad,
                                                              bool aPCS, NReal fd, int32_t nUnidades,
                                                              int32_t nMantenimiento) {
  auto u = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  // Named because the units card takes the maintenance counts by pointer; a pipeline passes null
  // there.
  const TDAofNInt mantenimiento{nMantenimiento};
  u->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt{nUnidades}, &mantenimiento,
                                          TDAOfBoolean{0}, TDAOfBoolean{0}));
  auto s = std::make_unique<TSuministroSimpleCombustible>(0, nombre, TFecha(0.0), TFecha(0.0), std::move(u), nodo);
  s->lpd->Add(std::make_unique<TFichaSuministroSimpleCombustible>(0, kFechaFicha, nullptr, QMax, precio, unidad, aPCS,
                                                                  fd, 0.0));
  return s;
}

TFichaSuministroSimpleCombustible& fichaDe(TSuministroSimpleCombustible& s) {
  // The cast is unchecked: it relies on item 0 being the card nuevoSuministro added.
  return *static_cast<TFichaSuministroSimpleCombustible*>(s.lpd->getItem(0));
}

std::unique_ptr<TArcoCombustible> nuevoGasoducto(const std::string& nombre, TNodoCombustible* a, TNodoCombustible* b,
                                                 TDAofNReal rendimiento, TDAofNReal peaje, TDAofNReal QMax, NReal fd,
                                                 int32_t nLineas) {
  auto u = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  u->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt{nLineas}, nullptr, TDAOfBoolean{0},
                                          TDAOfBoolean{0}));
  // The flow data belong to the card below; the pipeline itself takes its line count and its two
  // end nodes.
  auto g = std::make_unique<TArcoCombustible>(0, nombre, TFecha(0.0), TFecha(0.0), std::move(u), a, b);
  g->lpd->Add(std::make_unique<TFichaArcoCombustible>(0, kFechaFicha, nullptr, std::move(rendimiento), std::move(peaje),
                                                      std::move(QMax), fd, 0.0));
  return g;
}

TFichaArcoCombustible& fichaDe(TArcoCombustible& a) { return *static_cast<TFichaArcoCombustible*>(a.lpd->getItem(0)); }

}  // namespace zelbar::prueba
