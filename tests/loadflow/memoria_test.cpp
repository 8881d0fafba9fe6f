// A re-solve after changing loads allocates nothing: this program counts
// every allocation made by the thread under watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>

#include "loadflow/flucar.h"
#include "redraw_support.h"
#include "tests/soporte/contadorasignaciones.h"

namespace zelbar::pruebas {
namespace {

TEST(MemoriaFlucar, ReResolverTrasCambiarCargasNoReservaMemoria) {
  std::ostream nulo(nullptr);  // the solver's lines go nowhere, without a buffer
  TFlucar f(rutaDatos("malla8_rev33.raw"), nulo);
  f.prepararSistema();
  ASSERT_TRUE(f.resolver(1e-20));
  // The first solve makes the work arrays; every later one reuses them.
  ASSERT_TRUE(f.resolver(1e-20));
  for (double factor : {1.01, 0.97, 1.02}) {
    SCOPED_TRACE(factor);
    const long n = contarAsignacionesDelHilo([&] {
      for (TRaw_Load* c : f.sala->cargas) {
        c->PL *= factor;
        c->QL *= factor;
      }
      f.prepararSistema();
      EXPECT_TRUE(f.resolver(1e-20));
      f.arranquePlano();
      EXPECT_TRUE(f.resolver(1e-20));
    });
    EXPECT_EQ(n, 0);
  }
  // The counter does count: a set-up of a new case allocates.
  EXPECT_GT(contarAsignacionesDelHilo([&] {
              TFlucar otro(rutaDatos("malla8_rev33.raw"), nulo);
              otro.prepararSistema();
            }),
            0);
}

}  // namespace
}  // namespace zelbar::pruebas
