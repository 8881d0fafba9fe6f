// A step whose sizes are unchanged allocates nothing after the first: the
// room's own operations allocate nothing at all, so a step allocates only
// what the solver's resolver does for the same problem. Every allocation of
// this program goes through the counting operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "numerics/mipsimplex.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

TEST(MemoriaDelPaso, StepsAfterTheFirstAllocateOnlyWhatTheSolverDoes) {
  pruebas::CarpetaTemporal tmp;
  auto s = prueba::salaEnCodigo({2, 4, 6, 12}, tmp.ruta);
  prueba::armarAnillo(*s, 10);
  s->PrepararSimulacion();
  s->InicioCronica();
  prueba::pasoSimulado(*s);
  const TMIPSimplex* spx = s->spx.get();
  TGlobs& g = *s->globs_;

  for (int paso = 2; paso <= 6; ++paso) {
    SCOPED_TRACE(paso);
    // Other data, the same sizes.
    auto* d = static_cast<prueba::TDemandaDespacho*>(s->dems->getItem(paso % 10));
    d->PD[0] += 30.0;
    const long enElPaso = pruebas::contarAsignaciones([&] {
      s->SimularPaso();
      g.setPaso(g.kPaso + 1);
    });
    EXPECT_EQ(s->spx.get(), spx);
    // The solver solving this step's problem again allocates what it did
    // inside the step (nothing once it solves in place).
    const long resolver = pruebas::contarAsignaciones([&] { s->spx->resolver(); });
    EXPECT_EQ(enElPaso, resolver);
  }
}

// A unit that fails or comes back changes the problem's size: a size met
// before takes its own table back, reset, without allocating; past eight
// kept sizes the oldest is let go.
TEST(MemoriaDelPaso, ASizeMetBeforeTakesItsTableBack) {
  pruebas::CarpetaTemporal tmp;
  auto s = prueba::salaEnCodigo({2, 4}, tmp.ruta);
  s->CrearSpx();
  s->tomarSpx(3, 4, 0);
  const TMIPSimplex* a = s->spx.get();
  s->tomarSpx(5, 6, 1);
  const TMIPSimplex* b = s->spx.get();
  EXPECT_NE(a, b);
  s->spx->setElem(1, 1, 7.0);
  const long vuelta = pruebas::contarAsignaciones([&] {
    s->tomarSpx(3, 4, 0);
    EXPECT_EQ(s->spx.get(), a);
    s->tomarSpx(5, 6, 1);
    EXPECT_EQ(s->spx.get(), b);
  });
  EXPECT_EQ(vuelta, 0);
  EXPECT_EQ(s->spx->getElem(1, 1), 0.0);  // reset on the way back
  for (int32_t k = 0; k < 9; ++k) s->tomarSpx(10 + k, 20, 0);
  EXPECT_GT(pruebas::contarAsignaciones([&] { s->tomarSpx(3, 4, 0); }), 0);  // let go: made again
  EXPECT_EQ(s->spx->nf, 3);
  EXPECT_EQ(s->spx->nc, 4);
}

}  // namespace
}  // namespace zelbar
