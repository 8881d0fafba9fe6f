// The per-step hooks of the actor base, the nodal actors and the node
// allocate nothing once the run is prepared. This program counts every
// allocation while a flag is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/actors/salaprueba.h"

namespace {
thread_local bool contando = false;
thread_local long asignaciones = 0;
}  // namespace

// The replaced pair is malloc and free on both sides; GCC's check of
// new/delete pairing cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (contando) ++asignaciones;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zelbar::prueba {
namespace {

TEST(Asignaciones, HooksDelPasoSinAsignar) {
  TSalaPrueba sala{TDAofNReal{5.0, 5.0, 14.0}};
  auto& n =
      sala.agregar(std::make_unique<TNodo>(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)));
  sala.agregar(
      std::make_unique<TDemandaPrueba>("D1", &n, TDAofNReal{50.0, 100.0, 130.0}, TDAofNReal{1.0}, TDAofNReal{500.0}));
  std::vector<TInyeccionPrueba*> gs;
  for (int k = 0; k < 6; ++k)
    gs.push_back(&sala.agregar(std::make_unique<TInyeccionPrueba>("G" + std::to_string(k), &n, 10.0 * (6 - k), 30.0,
                                                                  lpdUnidades({{TFecha(0.0), 2}}))));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  TMIPSimplex& spx = *sala.spx;

  asignaciones = 0;
  contando = true;
  for (auto& a : sala.actores) a->InicioCronica();
  for (TInyeccionPrueba* g : gs) g->SorteosDelPaso(true);
  int32_t ivar = 1, ivae = 1, ires = 1;
  n.ContarVariablesYRestricciones(ivar, ivae, ires);
  n.CargarProblema(spx, 0);
  n.LeerResultados(spx, 0);
  for (TInyeccionPrueba* g : gs) g->LeerResultados(spx, 0);
  n.calcularSpot();
  contando = false;
  EXPECT_EQ(asignaciones, 0);
}

}  // namespace
}  // namespace zelbar::prueba
