// The per-step hooks of the actor base, the nodal actors and the node
// allocate nothing once the run is prepared. This program counts every
// allocation while a flag is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/actors/salaprueba.h"
#include "tests/soporte/contadorasignaciones.h"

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

  const long asignadas = pruebas::contarAsignacionesDelHilo([&] {
    for (auto& a : sala.actores) a->InicioCronica();
    for (TInyeccionPrueba* g : gs) g->SorteosDelPaso(true);
    int32_t ivar = 1, ivae = 1, ires = 1;
    n.ContarVariablesYRestricciones(ivar, ivae, ires);
    n.CargarProblema(spx, 0);
    n.LeerResultados(spx, 0);
    for (TInyeccionPrueba* g : gs) g->LeerResultados(spx, 0);
    n.calcularSpot();
  });
  EXPECT_EQ(asignadas, 0);
}

}  // namespace
}  // namespace zelbar::prueba
