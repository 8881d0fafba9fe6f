/*
 * Checks numeric helpers against results that can be worked out by hand: polynomial least squares
 * and its binary output, root finding by bisection, and Romberg integration. A fit is read back
 * through the coefficients a, lowest power first, and the degree grado. Bisection and Romberg
 * report through reference arguments, so several tests preload these with marker values to show
 * what a call writes. Iteration and integrand counts pin down where each method stops.
 */
#include "numerics/polinomios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace zelbar {
namespace {

TEST(PoliR, FitIsExactOnPolynomialData) {
  TPoliR p(1);
  ASSERT_TRUE(p.ajustarMinimosCuadrados(1, {0, 1, 2}, {1, 3, 5}));
  EXPECT_NEAR(p.a[0], 1, 1e-12);
  EXPECT_NEAR(p.a[1], 2, 1e-12);
  EXPECT_NEAR(p.evaluar(3), 7, 1e-12);

  // Cubic 2 - x + 0.5x² + 0.25x³ sampled at more points than coefficients.
  const auto cubica = [](double x) { return 2 - x + 0.5 * x * x + 0.25 * x * x * x; };
  TDAofNReal x, y;
  for (int k = -3; k <= 4; ++k) {
    x.push_back(k * 0.7);
    y.push_back(cubica(k * 0.7));
  }
  // Refitting the same object raises its degree from 1 to 3, so the coefficient storage has to
  // follow the new degree.
  ASSERT_TRUE(p.ajustarMinimosCuadrados(3, x, y));
  EXPECT_EQ(p.grado, 3);
  const double esperado[] = {2, -1, 0.5, 0.25};
  for (int i = 0; i <= 3; ++i) EXPECT_NEAR(p.a[i], esperado[i], 1e-10) << i;
  EXPECT_NEAR(p.evaluar(-1.3), cubica(-1.3), 1e-10);
}

TEST(PoliR, LeastSquaresLineThroughNoisyPoints) {
  // Hand-computed: points (0,0), (1,1), (2,1) give y = 1/6 + x/2.
  TPoliR p;
  ASSERT_TRUE(p.ajustarMinimosCuadrados(1, {0, 1, 2}, {0, 1, 1}));
  EXPECT_NEAR(p.a[0], 1.0 / 6, 1e-12);
  EXPECT_NEAR(p.a[1], 0.5, 1e-12);
}

TEST(PoliR, SingularFitFallsBackToConstant) {
  TPoliR p(0);
  p.a[0] = 4;
  // With every x at 0 the slope is undetermined. The stored constant 4 survives; a degree 0 fit
  // would have given the mean, 2.
  EXPECT_FALSE(p.ajustarMinimosCuadrados(1, {0, 0, 0}, {1, 2, 3}));
  EXPECT_EQ(p.grado, 0);
  EXPECT_EQ(p.evaluar(-5), 4);
  EXPECT_EQ(p.evaluar(1e6), 4);
  EXPECT_THROW(p.ajustarMinimosCuadrados(1, {0, 1}, {1}), std::runtime_error);
  // A negative degree would leave no coefficient for evaluar to read.
  EXPECT_THROW(p.ajustarMinimosCuadrados(-1, {0, 1}, {1, 2}), std::runtime_error);
  EXPECT_EQ(p.grado, 0);
  EXPECT_EQ(p.evaluar(2), 4);
}

TEST(PoliR, EscribirLayout) {
  TPoliR p(2);
  p.grado = 2;
  p.a = {1.5, -2, 0.25};
  std::ostringstream os;
  p.escribir(os);
  const std::string s = os.str();
  // Two 4-byte header fields come first, then three 8-byte coefficients: 32 bytes in all.
  ASSERT_EQ(s.size(), 4u + 4u + 24u);
  const unsigned char cabecera[] = {8, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s.data(), cabecera, 8), 0);
  // 1.5 is 0x3FF8000000000000, stored low byte first.
  const unsigned char unoYMedio[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_EQ(std::memcmp(s.data() + 8, unoYMedio, 8), 0);
  double ultimo;
  // The third coefficient starts at 8 + 2·8 = 24.
  std::memcpy(&ultimo, s.data() + 24, 8);
  EXPECT_EQ(ultimo, 0.25);
}

TEST(Biseccion, Cases) {
  const auto f = [](double x) { return x * x - 2; };
  struct Caso {
    const char* nombre;
    TFuncNRealDeNReal f;
    double a, b, tol;
    uint16_t maxIter;
    bool ok;
    uint16_t iter;
    double x;
  };
  // In the first case the width after 21 halvings is 2/2^21, about 9.5e-7, the first below 1e-6.
  // The reported x is the midpoint of the final bracket: five halvings of [0, 2] leave [1.375,
  // 1.4375], hence 1.40625. Rejected input reports the midpoint with zero iterations.
  const Caso casos[] = {
      {"converges", f, 0, 2, 1e-6, 100, true, 21, 1.4142136573791504},
      {"reversed ends hit the limit", f, 2, 0, 1e-6, 5, false, 5, 1.40625},
      {"no sign change", [](double x) { return x * x + 1; }, -1, 1, 1e-6, 100, false, 0, 0},
      {"NaN at an end", [](double x) { return x > 0.5 ? NAN : x - 0.25; }, 0, 1, 1e-6, 100, false, 0, 0.5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    double x = -1, fx = -1;
    uint16_t iter = 999;
    // Starts as the opposite of the expected flag, so a call that never sets it fails.
    bool ok = !c.ok;
    BiseccionFuncion(c.f, c.maxIter, x, fx, iter, ok, c.a, c.b, c.tol);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(iter, c.iter);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(fx, c.f(x));
  }
  double x, fx;
  uint16_t iter;
  bool ok;
  BiseccionFuncion([](double x) { return x * x + 1; }, 100, x, fx, iter, ok, -1, 1, 1e-6);
  EXPECT_EQ(fx, 1);
}

TEST(Biseccion, UnreachableToleranceStillEnds) {
  // A negative tolerance is never met; the step counter bounds the run.
  double x, fx;
  uint16_t iter;
  bool ok = true;
  // A limit of 0 does not end the search at once: closing in on 0.3 to 1e-15 takes about fifty
  // halvings.
  BiseccionFuncion([](double x) { return x - 0.3; }, 0, x, fx, iter, ok, 0, 1, -1);
  EXPECT_FALSE(ok);
  EXPECT_NEAR(x, 0.3, 1e-15);
}

TEST(Romberg, ConvergesAtTheExpectedLevel) {
  struct Caso {
    const char* nombre;
    TFuncNRealDeNReal f;
    double a, b, tol, exacto, precision;
    int evaluaciones;  // 1 + 2^L at level L
  };
  const Caso casos[] = {
      {"x^2", [](double x) { return x * x; }, 0, 1, 1e-10, 1.0 / 3, 1e-15, 5},
      {"e^x", [](double x) { return std::exp(x); }, 0, 1, 1e-12, std::numbers::e - 1, 1e-15, 33},
      {"reversed limits", [](double x) { return x * x; }, 1, 0, 1e-10, -1.0 / 3, 1e-15, 5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int llamadas = 0;
    double res = 0;
    bool ok = false;
    IntegralRomberg(
        [&](double x) {
          ++llamadas;
          return c.f(x);
        },
        res, ok, c.a, c.b, c.tol);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(res, c.exacto, c.precision);
    // The count also proves that levels reuse earlier samples: separate trapezoid sums up to level
    // 2 would need 2 + 3 + 5 = 10 calls, not 5.
    EXPECT_EQ(llamadas, c.evaluaciones);
  }
}

TEST(Romberg, UnmetToleranceLeavesResultUntouched) {
  int llamadas = 0;
  double res = 42;
  bool ok = true;
  // √x has an unbounded derivative at 0, so extrapolation never reaches 1e-15.
  IntegralRomberg(
      [&](double x) {
        ++llamadas;
        return std::sqrt(x);
      },
      res, ok, 0, 1, 1e-15);
  EXPECT_FALSE(ok);
  EXPECT_EQ(res, 42);
  // 1025 is 1 + 2^10, so refinement gives up after level 10.
  EXPECT_EQ(llamadas, 1025);
}

}  // namespace
}  // namespace zelbar
