#include "numerics/complejos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace zelbar {
namespace {

constexpr double pi = std::numbers::pi;

void esperarComplejo(const NComplex& z, double re, double im, double tol = 1e-15) {
  EXPECT_NEAR(z.r, re, tol);
  EXPECT_NEAR(z.i, im, tol);
}

TEST(Complejos, Arithmetic) {
  const NComplex a = complejoNuevo(1, 2);
  const NComplex b = complejoNuevo(3, -4);
  esperarComplejo(complejoSuma(a, b), 4, -2);
  esperarComplejo(complejoResta(a, b), -2, 6);
  esperarComplejo(complejoProducto(a, b), 11, 2);  // (1+2i)(3-4i) = 3 - 4i + 6i + 8
  esperarComplejo(complejoConjugado(a), 1, -2);
  esperarComplejo(complejoPorReal(-2, a), -2, -4);
  EXPECT_EQ(complejoModuloCuadrado(b), 25);
  EXPECT_EQ(complejoModulo(b), 5);
  esperarComplejo(complejoInverso(complejoNuevo(0, 2)), 0, -0.5);
  // z · z⁻¹ = 1
  esperarComplejo(complejoProducto(b, complejoInverso(b)), 1, 0);
  esperarComplejo(complejoPolar(2, pi / 2), 0, 2);
  // Chained results stay independent of one another, however many are taken.
  NComplex s = complejoNuevo(0, 0);
  for (int k = 1; k <= 100; ++k) s = complejoSuma(s, complejoProducto(complejoNuevo(k, 0), complejoNuevo(0, 1)));
  esperarComplejo(s, 0, 5050);
}

TEST(Complejos, ArgumentoQuadrantsAndAxes) {
  const struct {
    double re, im, arg;
  } casos[] = {
      {0, 0, 0},        {2, 0, 0},      {-1, 0, pi},           {0, -1, -pi / 2},
      {0, 3, pi / 2},   {1, 1, pi / 4}, {-1, -1, -3 * pi / 4}, {-1, 1, 3 * pi / 4},
      {1, -1, -pi / 4},
  };
  for (const auto& c : casos)
    EXPECT_NEAR(complejoArgumento(complejoNuevo(c.re, c.im)), c.arg, 1e-15) << c.re << "," << c.im;
  // Polar round trip.
  const NComplex z = complejoPolar(3, -2.5);
  EXPECT_NEAR(complejoModulo(z), 3, 1e-15);
  EXPECT_NEAR(complejoArgumento(z), -2.5, 1e-15);
  EXPECT_DOUBLE_EQ(gradosARadianes(180), pi);
}

TEST(Complejos, ThreadsNeverShareResults) {
  // Each thread chains many results and checks them against its own values.
  std::vector<int> fallos(4, 0);
  std::vector<std::thread> hilos;
  for (int t = 0; t < 4; ++t)
    hilos.emplace_back([t, &fallos] {
      for (int k = 0; k < 20000; ++k) {
        const NComplex a = complejoNuevo(t, k);
        const NComplex& r = complejoSuma(a, complejoNuevo(0, 0));
        if (r.r != t || r.i != k) ++fallos[t];
      }
    });
  for (auto& h : hilos) h.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(fallos[t], 0) << t;
}

}  // namespace
}  // namespace zelbar
