// Axis scales: hand-worked cases of the step search, the division choice,
// the date steps, the reduction of long scales, and limits that are not
// finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/fechas.h"
#include "postpro/graficador.h"

namespace zelbar {
namespace {

constexpr NReal kInf = std::numeric_limits<NReal>::infinity();
constexpr NReal kNaN = std::numeric_limits<NReal>::quiet_NaN();

TEST(EscalaExterior, SmallestStepOfABaseThatCoversTheRange) {
  struct Caso {
    NReal base, lo, hi;
    int32_t n;
    NReal span;
    int64_t g;
  };
  // 0.5 .. 7.2 in 8: steps 1 cover it; 3.25 .. 3.75 in 4 with base 2: a
  // step of 0.2 starts at tick 16; base 25 reaches 22 with ten steps of 2.5.
  const Caso casos[] = {
      {1, 0.5, 7.2, 8, 8, 0}, {2, 3.25, 3.75, 4, 0.8, 16}, {25, 0, 22, 10, 25, 0}, {5, -12, -1, 3, 15, -3}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.lo << ".." << c.hi);
    int64_t g = 0;
    int32_t e = 0;
    EXPECT_NEAR(escalaExterior(c.base, c.n, c.lo, c.hi, g, e), c.span, 1e-12);
    EXPECT_EQ(g, c.g);
  }
}

TEST(MejorEscala, KeepsTheBaseWithTheSmallestCoveringSpan) {
  struct Caso {
    int32_t n;
    NReal a, c, primera, ultima, paso;
  };
  const Caso casos[] = {
      // 1, 2 and 5 give spans of 100, 200 and 50; 25 gives ten steps of 2.5.
      {10, 0, 22, 0, 25, 2.5},
      // Limits in either order.
      {10, 22, 0, 0, 25, 2.5},
      // A flat series: widened by twice the tolerance of 1e-10, and only
      // steps of 2.5e-11 reach past it.
      {10, 3, 3, 3, 3.00000000025, 2.5e-11},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.c);
    NReal p, u, s;
    mejorEscala(c.n, true, c.a, c.c, p, u, s);
    EXPECT_NEAR(p, c.primera, 1e-13);
    EXPECT_NEAR(u, c.ultima, 1e-13);
    EXPECT_NEAR(s, c.paso, c.paso * 1e-9);
  }
}

TEST(MejorEscalaDivisiones, TriesTwoDivisionsEitherSideAndKeepsTheShortestSpan) {
  NReal lo = 0, hi = 7.3, paso = 0;
  int32_t n = 10;
  mejorEscalaDivisiones(lo, hi, paso, n, true);
  EXPECT_EQ(n, 8);
  EXPECT_NEAR(lo, 0, 1e-12);
  EXPECT_NEAR(hi, 8, 1e-12);
  EXPECT_NEAR(paso, 1, 1e-12);
}

TEST(EscalaFechas, PicksTheClosestDateStepAndWholeLimits) {
  const NReal d0 = EncodeDate(2021, 3, 1);
  struct Caso {
    const char* nombre;
    NReal lo, hi;
    NReal paso, loEsperado, hiEsperado;
    int32_t n;
  };
  const Caso casos[] = {
      {"10 days", d0 + 0.3, d0 + 10.3, 1, d0, d0 + 11, 11},
      {"6 hours", d0 + 0.25, d0 + 0.5, 1.0 / 24, d0 + 0.25, d0 + 0.5, 6},
      // 1095.7 days in 10: a quarter is closest (r = 1.2), then whole days.
      {"3 years", d0, d0 + 3 * 365.2425, 91, std::floor(d0 / 91) * 91, std::ceil((d0 + 3 * 365.2425) / 91) * 91,
       static_cast<int32_t>(std::ceil((d0 + 3 * 365.2425) / 91) - std::floor(d0 / 91))},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    NReal lo = c.lo, hi = c.hi, paso = 0;
    int32_t n = 10;
    escalaFechas(lo, hi, paso, n, true);
    EXPECT_NEAR(paso, c.paso, 1e-12);
    EXPECT_NEAR(lo, c.loEsperado, 1e-9);
    EXPECT_NEAR(hi, c.hiEsperado, 1e-9);
    EXPECT_EQ(n, c.n);
  }
}

TEST(CalcularEscala, ReducesMoreThanTwelveDivisions) {
  struct Caso {
    int32_t divisiones;
    NReal hi;
    int32_t nFinal;
    NReal paso;
  };
  // 30 halves to 15, which divides by 3: five steps of 6. 13 has no small
  // factor: twelve steps of 13/12; 26 halves to 13, then likewise.
  const Caso casos[] = {{30, 30, 5, 6}, {13, 13, 12, 13.0 / 12}, {26, 26, 12, 26.0 / 12}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.divisiones);
    TEjeGrafico eje("", 0);
    eje.fijarDivisiones(c.divisiones);
    NReal lo = 0, hi = c.hi;
    eje.calcularEscala(lo, hi);
    EXPECT_EQ(eje.nDivisiones, c.nFinal);
    EXPECT_NEAR(eje.paso, c.paso, 1e-12);
    EXPECT_NEAR(hi, c.hi, 1e-12);
    EXPECT_NEAR(eje.marca(eje.nDivisiones), c.hi, 1e-12);
  }
}

TEST(CalcularEscala, UserLimitsReplaceTheDataOnes) {
  TEjeGrafico eje("  Potencia (MW)\t", 0);
  EXPECT_EQ(eje.titulo, "Potencia (MW)");
  eje.autoMax = false;
  eje.maxUsuario = 100;
  NReal lo = 0, hi = 7.3;
  eje.calcularEscala(lo, hi);
  EXPECT_EQ(eje.datoMax, 7.3);
  EXPECT_NEAR(hi, 100, 1e-9);
  EXPECT_EQ(eje.etiqueta(eje.nDivisiones), "100.00");
}

TEST(CalcularEscala, LimitsThatAreNotFiniteStillGiveAFiniteScale) {
  const std::pair<NReal, NReal> limites[] = {{-kInf, kInf}, {kNaN, 5}, {0, kInf}, {kNaN, kNaN}, {-1e308, 1e308}};
  for (uint8_t tipo : {0, 2}) {
    for (auto [a, b] : limites) {
      SCOPED_TRACE(testing::Message() << "tipo " << int(tipo) << ": " << a << ".." << b);
      TEjeGrafico eje("", tipo);
      NReal lo = a, hi = b;
      eje.calcularEscala(lo, hi);
      EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && std::isfinite(eje.paso));
      EXPECT_LE(lo, hi);
      EXPECT_GE(eje.nDivisiones, 1);
    }
  }
  // The routines end on their own too.
  int64_t g;
  int32_t e;
  for (auto [a, b] : limites) {
    escalaExterior(1, 10, a, b, g, e);
    escalaInterior(1, 10, a, b, g, e);
    NReal lo = a, hi = b, paso;
    int32_t n = 10;
    escalaFechas(lo, hi, paso, n, true);
  }
}

TEST(Etiquetas, ByAxisKind) {
  TEjeGrafico numeros("", 0), enteros("", 1), fechas("", 2);
  NReal lo = 0, hi = 7.3;
  numeros.calcularEscala(lo, hi);
  EXPECT_EQ(numeros.etiqueta(3), "3.00");
  lo = -0.2, hi = 9.6;
  enteros.calcularEscala(lo, hi);
  EXPECT_EQ(enteros.etiqueta(enteros.nDivisiones), "10");
  const NReal d0 = EncodeDate(2021, 3, 1);
  lo = d0 + 0.25, hi = d0 + 0.5;
  fechas.calcularEscala(lo, hi);
  EXPECT_EQ(fechas.etiqueta(1), "2021/03/01 07:00");
}

TEST(FormatearFecha, Masks) {
  const NReal dt = EncodeDate(2021, 3, 1) + EncodeTime(10, 5, 9, 0);
  const std::pair<const char*, const char*> casos[] = {{"yyyy/mm/dd hh:mm", "2021/03/01 10:05"},
                                                       {"dd/mm/yyyy", "01/03/2021"},
                                                       {"d/m/yy", "1/3/21"},
                                                       {"hh:nn:ss", "10:05:09"},
                                                       {"h 'h' m", "10 h 5"},
                                                       {"mm-yyyy", "03-2021"}};
  for (auto [mascara, esperado] : casos) EXPECT_EQ(formatearFecha(dt, mascara), esperado) << mascara;
}

}  // namespace
}  // namespace zelbar
