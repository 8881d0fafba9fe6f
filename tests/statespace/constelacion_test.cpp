/*
 * Checks the grid that stores a cost for each time row and star, a star being one combination of
 * points of the continuous variables and values of the discrete ones. The tests build small grids,
 * fill a row through llenar or setCF, and compare interpolation, derivatives, moves and row
 * operations with formulas or numbers worked out by hand. Interpolating leaves the cell of the
 * state in the grid's own ordInf, pesos and bordes, so those are read right after the call they
 * belong to. Other tests cover the ownership of the table, refused sizes and indices, and the text
 * description.
 */
#include "statespace/constelacion.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zelbar {
namespace {

std::shared_ptr<TDefVarContinua> continua(const std::string& nombre, int32_t n, NReal xmin, NReal xmax) {
  return std::make_shared<TDefVarContinua>(nombre, "u", n, xmin, xmax);
}
std::shared_ptr<TDefVarDiscreta> discreta(const std::string& nombre, int32_t n) {
  return std::make_shared<TDefVarDiscreta>(nombre, "u", n);
}

// Fills row k with f(xr, xd) at every star.
template <class F>
void llenar(TConstelacion& g, int32_t k, F f) {
  // The ordinals start at zero, which is star 0, so the do-while covers that star before the first
  // step. With no variables at all the body would still run once.
  TDAofNInt oc(g.NContinuas), od(g.NDiscretas);
  TDAofNReal xr(g.NContinuas);
  TDAofNInt xd(g.NDiscretas);
  do {
    g.SetXsDesdeOrdinales(xr, xd, oc, od);
    g.SetCF_Ordinales(k, oc, od, f(xr, xd));
  } while (g.SiguienteOrdinal(oc, od));
}

// The grid of the 3, 4, 5 and 2 example, with a multilinear function in each
// discrete value.
struct RejillaMultilineal {
  // No continuous variable appears above the first power, so linear interpolation in each
  // direction must give f back up to rounding. d switches on a second function of the same kind,
  // which makes a wrong choice of discrete value visible.
  static NReal f(const TDAofNReal& x, const TDAofNInt& d) {
    const NReal a = x[0], b = x[1], c = x[2];
    return 1 + 2 * a - 3 * b + 0.5 * c + 0.25 * a * b - 0.125 * a * c + 0.75 * b * c + 0.1 * a * b * c +
           d[0] * (7 + 0.3 * a - 0.2 * b * c);
  }
  RejillaMultilineal()
      : g({continua("a", 3, 0, 2), continua("b", 4, -1, 2), continua("c", 5, 0, 1)}, {discreta("d", 2)}, 3) {
    llenar(g, 1, f);
  }
  TConstelacion g;
};

TEST(Constelacion, OrdinalsOfTheThreeFourFiveTwoExample) {
  RejillaMultilineal r;
  const TConstelacion& g = r.g;
  // A weight is the product of the sizes before it: 1, 3, 3 * 4 = 12, 12 * 5 = 60, and 60 * 2 =
  // 120 stars in all. A cell has 2^3 = 8 corners, as the discrete variable is not interpolated.
  EXPECT_EQ(g.defsContinuas[0]->pesoOrdinal, 1);
  EXPECT_EQ(g.defsContinuas[1]->pesoOrdinal, 3);
  EXPECT_EQ(g.defsContinuas[2]->pesoOrdinal, 12);
  EXPECT_EQ(g.defsDiscretas[0]->pesoOrdinal, 60);
  EXPECT_EQ(g.nEstrellas, 120);
  EXPECT_EQ(g.nVertices, 8);
  TDAofNInt oc(3), od(1);
  // 59 = 2 * 1 + 3 * 3 + 4 * 12, the last point of all three continuous variables; star 119 adds
  // the discrete weight 60.
  g.DescomponerEstrella(59, oc, od);
  EXPECT_EQ(oc, (TDAofNInt{2, 3, 4}));
  EXPECT_EQ(od, (TDAofNInt{0}));
  EXPECT_EQ(g.OrdinalEstrella(oc, od), 59);
  g.DescomponerEstrella(119, oc, od);
  EXPECT_EQ(oc, (TDAofNInt{2, 3, 4}));
  EXPECT_EQ(od, (TDAofNInt{1}));

  const TDefVarContinua v("v", "u", 5, 0, 1);
  EXPECT_EQ(v.dx, 0.25);
  EXPECT_EQ(v.x, (TDAofNReal{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(v.ValorMedio(), 0.5);
}

TEST(Constelacion, OdometersVisitEveryStarOnceInOrder) {
  RejillaMultilineal r;
  const TConstelacion& g = r.g;
  TDAofNInt oc(3), od(1);
  int32_t esperada = 0, verdaderos = 0;
  bool hay = true;
  // SiguienteOrdinal returns false on the step that wraps back to all zeros, so 120 stars give 119
  // true results.
  while (hay) {
    EXPECT_EQ(g.OrdinalEstrella(oc, od), esperada++);
    hay = g.SiguienteOrdinal(oc, od);
    verdaderos += hay;
  }
  EXPECT_EQ(esperada, 120);
  EXPECT_EQ(verdaderos, 119);
  EXPECT_EQ(oc, (TDAofNInt{0, 0, 0}));
  EXPECT_EQ(od, (TDAofNInt{0}));

  // Over variables 2 (continuous) and 0 (discrete): 5 x 2 combinations,
  // the continuous one fastest.
  TDAofNInt subC(1), subD(1);
  // The work vectors have one entry per listed variable, not one per variable of the grid. The
  // fifth pair is (4, 0); then the continuous ordinal wraps and the discrete one steps, giving (0,
  // 1).
  std::vector<std::pair<int, int>> vistos;
  do vistos.emplace_back(subC[0], subD[0]);
  while (g.SiguienteOrdinalSubconjunto(subC, subD, {2}, {0}));
  ASSERT_EQ(vistos.size(), 10u);
  EXPECT_EQ(vistos[4], std::make_pair(4, 0));
  EXPECT_EQ(vistos[5], std::make_pair(0, 1));
  TDAofNInt vacio;
  // An empty list has a single combination, so there is no next one.
  EXPECT_FALSE(g.SiguienteOrdinalContinuoSubconjunto(vacio, {}));
}

TEST(Constelacion, MultilinearFunctionIsReproducedAndClampedOutside) {
  RejillaMultilineal r;
  std::mt19937 gen(7);
  std::uniform_real_distribution<NReal> ua(0, 2), ub(-1, 2), uc(0, 1);
  for (int n = 0; n < 200; ++n) {
    const TDAofNReal x{ua(gen), ub(gen), uc(gen)};
    const TDAofNInt d{n % 2};
    EXPECT_NEAR(r.g.CF_Interpolado(1, x, d), RejillaMultilineal::f(x, d), 1e-12) << n;
  }
  // Outside the grid each coordinate takes its nearest end point.
  const TDAofNReal fuera{-5, 9, 0.5};
  // -5 becomes 0 and 9 becomes 2; bordes keeps the side, -1 below, 1 above and 0 inside.
  EXPECT_NEAR(r.g.CF_Interpolado(1, fuera, {1}), RejillaMultilineal::f({0, 2, 0.5}, {1}), 1e-12);
  EXPECT_EQ(r.g.bordes, (TDAofNInt{-1, 1, 0}));
  // On a grid point the value is the stored one, with weight 0 at the first
  // and 1 at the last point.
  EXPECT_EQ(r.g.CF_Interpolado(1, {0, 2, 1}, {0}), RejillaMultilineal::f({0, 2, 1}, {0}));
  EXPECT_EQ(r.g.pesos, (TDAofNReal{0, 1, 1}));
  // The last point belongs to the cell below it, since no cell starts there: with 4 and 5 points
  // the last cells are 2 and 3.
  EXPECT_EQ(r.g.ordInf, (TDAofNInt{0, 2, 3}));
}

// The values along one variable's grid points are those of CF_Interpolado
// at each point, to the bit: random values, random states inside and
// outside the grid, every variable and discrete value, and ranges of points.
TEST(Constelacion, ValuesAtTheGridPointsOfOneVariableAreTheInterpolatedOnes) {
  TConstelacion g({continua("a", 3, 0, 2), continua("b", 4, -1, 2), continua("c", 5, 0, 1)}, {discreta("d", 2)}, 3);
  std::mt19937 gen(11);
  std::uniform_real_distribution<NReal> u(-1e3, 1e3), fuera(-2, 3);
  llenar(g, 2, [&](const TDAofNReal&, const TDAofNInt&) { return u(gen); });
  NReal out[5];
  for (int n = 0; n < 300; ++n) {
    const TDAofNReal xr{fuera(gen), fuera(gen), fuera(gen)};
    const TDAofNInt xd{n % 2};
    for (int32_t i = 0; i < 3; ++i) {
      // desde runs over the points and hasta stays within desde .. nP - 1. With nP = 5, n = 8
      // gives 3..3 and n = 15 gives 0..2, so single points and longer runs both occur.
      const int32_t nP = g.defsContinuas[i]->NPuntos, desde = n % nP, hasta = nP - 1 - (n / 7) % (nP - desde);
      g.CF_EnPuntosDe(2, xr, xd, i, desde, hasta, out);
      for (int32_t p = desde; p <= hasta; ++p) {
        TDAofNReal y = xr;
        y[i] = g.defsContinuas[i]->x[p];
        // out starts at desde, not at point 0. The exact comparison holds only if both methods
        // round alike.
        EXPECT_EQ(out[p - desde], g.CF_Interpolado(2, y, xd)) << n << " " << i << " " << p;
      }
    }
  }
  // b has points 0..3, so hasta = 4 is one too far; the next call names variable 3 of a grid whose
  // last is 2.
  EXPECT_THROW(g.CF_EnPuntosDe(2, {0, 0, 0}, {0}, 1, 0, 4, out), std::runtime_error);
  EXPECT_THROW(g.CF_EnPuntosDe(2, {0, 0, 0}, {0}, 3, 0, 0, out), std::runtime_error);
}

TEST(Constelacion, WithoutVariablesThereIsOneStarAndOneCorner) {
  TConstelacion g({}, {}, 3);
  EXPECT_EQ(g.nEstrellas, 1);
  EXPECT_EQ(g.nVertices, 1);
  g.setCF(2, 0, 42.5);
  EXPECT_EQ(g.CF_Interpolado(2, {}, {}), 42.5);
  TDAofNInt oc, od;
  EXPECT_FALSE(g.SiguienteOrdinal(oc, od));
}

TEST(Constelacion, GivenTableMustFitAndIsShared) {
  auto defs = [] { return TDAOfDefVarContinua{continua("a", 3, 0, 1)}; };
  auto tabla = std::make_shared<TMatOfNReal>(4, TDAofNReal(3, 1.5));
  for (auto mala : {TMatOfNReal(3, TDAofNReal(3)), TMatOfNReal(4, TDAofNReal(2))}) {
    try {
      TConstelacion g(defs(), {}, 4, std::make_shared<TMatOfNReal>(mala));
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(),
                   "Error en TConstelacion.Create: me pasaron un costo futuro que no coincide con las dimensiones "
                   "de la sala.");
    }
  }
  {
    // Both grids die at the end of this block. The clone points to the same table, so a write
    // through either grid changes it for both.
    TConstelacion g(defs(), {}, 4, tabla);
    EXPECT_FALSE(g.propietario);
    g.setCF(3, 2, 9);
    auto c = g.Clonar();
    EXPECT_EQ(c->costoFuturo, tabla);
  }
  EXPECT_EQ((*tabla)[3][2], 9);  // the grids are gone, the table is not
  EXPECT_EQ((*tabla)[0][0], 1.5);

  TConstelacion propia(defs(), {}, 2);
  EXPECT_TRUE(propia.propietario);
  propia.setCF(1, 1, 2);
  propia.Escalar(-3);
  EXPECT_EQ(propia.getCF(1, 1), -6);
}

TEST(Constelacion, OversizedSpacesAreRefusedNamingTheVariables) {
  struct Caso {
    TDAOfDefVarContinua c;
    int32_t nT;
    const char* parte;
  };
  // The first product exceeds the int32 limit 2147483647. The second has 2^20 stars, which fits,
  // but its table would need about 2^54 bytes, so it must fail on memory with the variables still
  // named.
  const Caso casos[] = {
      // 46341^2 = 2147488281 stars.
      {{continua("Vol_A", 46341, 0, 1), continua("Vol_B", 46341, 0, 1)}, 3, "Vol_A[46341] x Vol_B[46341]"},
      // Far more than any memory: 2^31 - 1 rows of 2^20 stars.
      {{continua("Vol_A", 1024, 0, 1), continua("Vol_B", 1024, 0, 1)}, 2147483647, "no hay memoria"},
  };
  for (const auto& c : casos) {
    try {
      TConstelacion g(c.c, {}, c.nT);
      ADD_FAILURE() << c.parte;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.parte), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Vol_A"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TConstelacion({continua("uno", 1, 0, 1)}, {}, 2), std::runtime_error);
  EXPECT_THROW(TConstelacion({}, {discreta("cero", 0)}, 2), std::runtime_error);
}

TEST(Constelacion, LinearFunctionHasOneSlopeEverywhereInside) {
  TConstelacion g({continua("v", 5, 0, 4), continua("w", 3, 0, 1)}, {}, 2);
  llenar(g, 1, [](const TDAofNReal& x, const TDAofNInt&) { return 3 + 2 * x[0] - 5 * x[1]; });
  // The list mixes grid points, cell interiors and both ends; v / 4 keeps the second variable
  // within 0..1.
  for (NReal v : {0.0, 0.5, 1.0, 2.3, 3.0, 3.7, 4.0}) {
    for (int32_t i : {0, 1}) {
      NReal dInc, dDec, peso;
      int32_t borde;
      const TDAofNReal x{v, v / 4};
      g.dCF_Interpolado(1, x, {}, i, dInc, dDec, borde, peso);
      const NReal pendiente = i == 0 ? 2 : -5;
      EXPECT_NEAR(dInc, pendiente, 1e-12) << v << " " << i;
      EXPECT_NEAR(dDec, pendiente, 1e-12) << v << " " << i;
    }
  }
  // At the stars the quotients are the slope too, borders included.
  TDAofNInt oc(2), od;
  do {
    NReal dInc, dDec;
    int32_t borde;
    g.dCF_Ordinales(1, oc, od, 0, dInc, dDec, borde);
    EXPECT_NEAR(dInc, 2, 1e-12);
    EXPECT_NEAR(dDec, 2, 1e-12);
    // At a border one neighbour is missing and both quotients come from the same step, so a linear
    // function still shows its slope.
    EXPECT_EQ(borde, oc[0] == 0 ? -1 : (oc[0] == 4 ? 1 : 0));
  } while (g.SiguienteOrdinal(oc, od));
}

TEST(Constelacion, ConvexRowDerivativesByHand) {
  // (x - 2)^2 sampled at 0 .. 4: 4, 1, 0, 1, 4.
  TConstelacion g({continua("v", 5, 0, 4)}, {}, 2);
  llenar(g, 1, [](const TDAofNReal& x, const TDAofNInt&) { return (x[0] - 2) * (x[0] - 2); });
  struct Caso {
    NReal v, dInc, dDec;
    int32_t borde;
    NReal peso;
  };
  // At 0.5 the value is 2.5; a step of 1 gives 0.5 forward and 6.25 backward, hence 0.5 - 2.5 = -2
  // and 2.5 - 6.25 = -3.75. At 1.25, 2.25 and 3.25 the values are 0.75, 0.25 and 1.75, hence 1.5
  // and -0.5.
  const Caso casos[] = {
      // First cell: backward value from the parabola over 4, 1, 0 at t = -0.5 (6.25).
      {0.5, -2.0, -3.75, -1, 0.5},
      // Inner cell: plain steps of h.
      {2.25, 1.5, -0.5, 0, 0.25},
      // Last cell: forward value from the parabola over 0, 1, 4 at t = 2.5 (6.25).
      {3.5, 3.75, 2.0, 1, 0.5},
  };
  for (const Caso& c : casos) {
    NReal dInc, dDec, peso;
    int32_t borde;
    g.dCF_Interpolado(1, {c.v}, {}, 0, dInc, dDec, borde, peso);
    EXPECT_DOUBLE_EQ(dInc, c.dInc) << c.v;
    EXPECT_DOUBLE_EQ(dDec, c.dDec) << c.v;
    EXPECT_EQ(borde, c.borde) << c.v;
    EXPECT_EQ(peso, c.peso) << c.v;
  }
  // The work arrays hold the state's own cell afterwards.
  EXPECT_EQ(g.ordInf[0], 3);
  EXPECT_EQ(g.pesos[0], 0.5);

  NReal dInc, dDec;
  int32_t borde;
  // At ordinal 0 there is no left neighbour, so dDec repeats dInc: 1 - 4 = -3. At ordinal 4 dInc
  // repeats dDec, 4 - 1 = 3, and at ordinal 1 both sides exist.
  g.dCF_Ordinales(1, {0}, {}, 0, dInc, dDec, borde);
  EXPECT_EQ(borde, -1);
  EXPECT_EQ(dInc, -3);
  EXPECT_EQ(dDec, -3);
  g.dCF_Ordinales(1, {4}, {}, 0, dInc, dDec, borde);
  EXPECT_EQ(borde, 1);
  EXPECT_EQ(dDec, 3);
  EXPECT_EQ(dInc, 3);
  g.dCF_Ordinales(1, {1}, {}, 0, dInc, dDec, borde);
  EXPECT_EQ(borde, 0);
  EXPECT_EQ(dInc, -1);
  EXPECT_EQ(dDec, -3);
}

// Along the second and third variables of a grid with a discrete one: the
// parabola of ConvexRowDerivativesByHand along each, scaled by the
// variable's spacing and factor, beside a term in the first variable that no
// derivative along the others may see.
TEST(Constelacion, DerivativesAlongLaterVariablesByHand) {
  // CF = 7 a + (1 + d) (b - 2)^2 + 3 (c / 2 - 2)^2: a over 0..2, b over 0..4
  // in steps of 1, c over 0..8 in steps of 2, d in 0..1.
  TConstelacion g({continua("a", 3, 0, 2), continua("b", 5, 0, 4), continua("c", 5, 0, 8)}, {discreta("d", 2)}, 2);
  llenar(g, 1, [](const TDAofNReal& x, const TDAofNInt& d) {
    return 7 * x[0] + (1 + d[0]) * (x[1] - 2) * (x[1] - 2) + 3 * (x[2] / 2 - 2) * (x[2] / 2 - 2);
  });
  // (t - 2)^2 over t = 0..4, per unit of t, in a first, an inner and a last cell.
  struct Celda {
    NReal t, dInc, dDec;
    int32_t borde;
    NReal peso;
  };
  const Celda celdas[] = {{0.5, -2.0, -3.75, -1, 0.5}, {2.25, 1.5, -0.5, 0, 0.25}, {3.5, 3.75, 2.0, 1, 0.5}};
  // At the stars: ordinal t, then dInc, dDec and borde.
  struct Estrella {
    int32_t t;
    NReal dInc, dDec;
    int32_t borde;
  };
  const Estrella estrellas[] = {{0, -3, -3, -1}, {1, -1, -3, 0}, {2, 1, -1, 0}, {4, 3, 3, 1}};
  for (int32_t d : {0, 1}) {
    for (int32_t i : {1, 2}) {
      // Along b the parabola has unit steps and the factor 1 + d. Along c it is 3 (t - 2)^2 with t
      // = c / 2, so a slope per unit of c is 3 / 2 = 1.5 times the slope per unit of t.
      const NReal h = i == 1 ? 1.0 : 2.0, factor = i == 1 ? 1.0 + d : 1.5;
      for (const Celda& c : celdas) {
        SCOPED_TRACE("d " + std::to_string(d) + ", variable " + std::to_string(i) + ", t " + std::to_string(c.t));
        TDAofNReal x{0.7, 1.3, 5.1};  // the others off the grid
        // The variable under test overwrites its entry; the other two stay between grid points,
        // where taking the wrong neighbour would change the result.
        x[static_cast<size_t>(i)] = c.t * h;
        NReal dInc, dDec, peso;
        int32_t borde;
        g.dCF_Interpolado(1, x, {d}, i, dInc, dDec, borde, peso);
        EXPECT_NEAR(dInc, factor * c.dInc, 1e-12);
        EXPECT_NEAR(dDec, factor * c.dDec, 1e-12);
        EXPECT_EQ(borde, c.borde);
        EXPECT_NEAR(peso, c.peso, 1e-15);
      }
      for (const Estrella& e : estrellas) {
        SCOPED_TRACE("d " + std::to_string(d) + ", variable " + std::to_string(i) + ", ordinal " + std::to_string(e.t));
        TDAofNInt oc{2, 3, 1};
        oc[static_cast<size_t>(i)] = e.t;
        NReal dInc, dDec;
        int32_t borde;
        g.dCF_Ordinales(1, oc, {d}, i, dInc, dDec, borde);
        EXPECT_NEAR(dInc, factor * e.dInc, 1e-12);
        EXPECT_NEAR(dDec, factor * e.dDec, 1e-12);
        EXPECT_EQ(borde, e.borde);
      }
    }
  }
}

TEST(Constelacion, TwoPointVariableTakesTheChord) {
  TConstelacion g({continua("v", 2, 10, 14)}, {}, 2);
  g.setCF(1, 0, 8);
  g.setCF(1, 1, 0);
  // The slope is (0 - 8) / (14 - 10) = -2 in both directions. The single cell is first and last at
  // once and reports borde -1, even at 14 where the weight is 1.
  for (NReal v : {10.0, 11.0, 14.0}) {
    NReal dInc, dDec, peso;
    int32_t borde;
    g.dCF_Interpolado(1, {v}, {}, 0, dInc, dDec, borde, peso);
    EXPECT_EQ(dInc, -2) << v;
    EXPECT_EQ(dDec, -2) << v;
    EXPECT_EQ(borde, -1) << v;
    EXPECT_EQ(peso, (v - 10) / 4) << v;
  }
}

TEST(Constelacion, DeltasOfDiscreteAndContinuousMoves) {
  // CF = 5 * d + x * y over d in 0..3, x, y in 0..2.
  TConstelacion g({continua("x", 3, 0, 2), continua("y", 3, 0, 2)}, {discreta("d", 4)}, 2);
  llenar(g, 1, [](const TDAofNReal& x, const TDAofNInt& d) { return 5 * d[0] + x[0] * x[1]; });
  const TDAofNReal x{0.5, 1.5};
  // From d = 1 these steps reach 0..3, the whole range of the discrete variable.
  for (int32_t s = -1; s <= 2; ++s) {
    EXPECT_NEAR(g.deltaCF_DiscretaInterpolado(1, x, {1}, 0, s), 5 * s, 1e-12) << s;
    EXPECT_EQ(g.deltaCF_DiscretaOrdinales(1, {1, 1}, {1}, 0, s), 5 * s) << s;
  }
  // Inside one cell x * y is bilinear, so the moves are exact.
  EXPECT_NEAR(g.deltaCF_Continua(1, x, {0}, 0, 0.25), 0.25 * 1.5, 1e-12);
  // Along x measured where y has already moved: 0.25 * (1.5 + 0.25).
  EXPECT_NEAR(g.deltaCF_DosContinuas(1, x, {0}, 0, 1, 0.25, 0.25), 0.25 * 1.75, 1e-12);
  // With the same variable given twice, y goes first from 1.5 to 1.75 and the delta is that of the
  // next step to 2.0, at x = 0.5.
  EXPECT_NEAR(g.deltaCF_DosContinuas(1, x, {0}, 1, 1, 0.25, 0.25), 0.5 * 0.25, 1e-12);
  EXPECT_EQ(g.ordInf, (TDAofNInt{0, 1}));  // the state's cell again
}

TEST(Constelacion, VectorsInterpolateWithTheCellWeights) {
  TConstelacion g({continua("x", 3, 0, 2)}, {discreta("d", 2)}, 2);
  TMatOfNReal vectores(6);
  for (int32_t s = 0; s < 6; ++s) vectores[s] = {NReal(s), NReal(10 * s)};
  TDAofNReal res(5, -1);
  g.InterpolarVectores({0.25}, {1}, res, 2, vectores);
  // Stars 3 and 4 weighted 0.75 and 0.25.
  EXPECT_EQ(res, (TDAofNReal{-1, -1, 3.25, 32.5, -1}));
  // Offset 4 plus two components would pass the end of res, which has 5 entries; the second call
  // gives 5 vectors for 6 stars.
  EXPECT_THROW(g.InterpolarVectores({0.25}, {1}, res, 4, vectores), std::runtime_error);
  EXPECT_THROW(g.InterpolarVectores({0.25}, {1}, res, 0, TMatOfNReal(5, TDAofNReal(2))), std::runtime_error);
}

TEST(Constelacion, RowOperations) {
  TConstelacion g({continua("x", 2, 0, 1)}, {discreta("d", 2)}, 3);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t s = 0; s < 4; ++s) g.setCF(k, s, 1);
  g.LimpiarEstrellas(0, 1, 2);
  g.LimpiarFrameFinal();
  EXPECT_EQ((*g.costoFuturo)[0], (TDAofNReal{1, 0, 0, 1}));
  EXPECT_EQ((*g.costoFuturo)[2], (TDAofNReal{0, 0, 0, 0}));
  // Ordinals 1 and 1 are star 1 + 2 * 1 = 3. The call adds to the stored value and returns the new
  // total, 1 + 2.5.
  EXPECT_EQ(g.AcumularCF_Ordinales(1, {1}, {1}, 2.5), 3.5);
  EXPECT_EQ(g.CF_Ordinales(1, {1}, {1}), 3.5);
  EXPECT_EQ(g.getCF(1, 3), 3.5);
  g.LimpiarFrame(1);
  EXPECT_EQ((*g.costoFuturo)[1], (TDAofNReal{0, 0, 0, 0}));
}

TEST(Constelacion, RowsStarsAndDiscreteValuesOutsideTheGridAreRefused) {
  TConstelacion g({continua("x", 3, 0, 2)}, {discreta("On", 2)}, 3);
  NReal dInc, dDec, peso;
  int32_t borde;
  // Each message names the method that was called, then the bad index and its range, and is
  // compared whole. For the discrete moves it is the arrival value that gets refused: 0 - 1 = -1
  // and 1 + 1 = 2.
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"TConstelacion.CF_Interpolado: la fila 3 no está en 0..2", [&] { g.CF_Interpolado(3, {1}, {0}); }},
      {"TConstelacion.CF_Interpolado: el valor de la variable discreta On 2 no está en 0..1",
       [&] { g.CF_Interpolado(1, {1}, {2}); }},
      {"TConstelacion.deltaCF_DiscretaInterpolado: el valor de la variable discreta On -1 no está en 0..1",
       [&] { g.deltaCF_DiscretaInterpolado(1, {1}, {0}, 0, -1); }},
      {"TConstelacion.deltaCF_DiscretaOrdinales: el valor de la variable discreta On 2 no está en 0..1",
       [&] { g.deltaCF_DiscretaOrdinales(1, {0}, {1}, 0, 1); }},
      {"TConstelacion.dCF_Interpolado: la fila -1 no está en 0..2",
       [&] { g.dCF_Interpolado(-1, {1}, {0}, 0, dInc, dDec, borde, peso); }},
      {"TConstelacion.setCF: la estrella 6 no está en 0..5", [&] { g.setCF(0, 6, 1); }},
      {"TConstelacion.LimpiarEstrellas: la estrella 6 no está en 0..5", [&] { g.LimpiarEstrellas(0, 2, 6); }},
  };
  for (const auto& [mensaje, hacer] : casos) {
    try {
      hacer();
      ADD_FAILURE() << mensaje;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), mensaje);
    }
  }
}

TEST(Constelacion, TextDescription) {
  auto v = continua("V", 3, 0, 2);
  v->unidades = "Hm3";
  // The companion is attached by hand, with as many points as V; it adds the second column and the
  // xT row to the text.
  v->xT = std::make_unique<TDefVarContinua>("C", "m", 3, 0, 20);
  auto d = discreta("D", 2);
  TConstelacion g({v}, {d}, 4);
  std::ostringstream con, sin;
  // On this grid of 4 rows the flag changes one line: true prints nPuntosT 3, false prints 2.
  g.EscribirDescripcion(con, true);
  g.EscribirDescripcion(sin, false);
  const std::string cuerpo =
      "-- Descripción variables contínuas --\n"
      "Nombre:\tV\tC\n"
      "unidades:\tHm3\tm\n"
      "NPuntos:\t3\t3\n"
      "x[..]:\t0.00000000000000E+000\t1.00000000000000E+000\t2.00000000000000E+000\n"
      "xT[..]:\t0.00000000000000E+000\t1.00000000000000E+001\t2.00000000000000E+001\n"
      "\n"
      "-- Descripción variables discretas --\n"
      "Nombre:\tD\n"
      "unidades:\tu\n"
      "NPuntos:\t2\n"
      "x[..]:\t0\t1\n"
      "\n"
      "\n";
  EXPECT_EQ(con.str(), "NContinuas:\t1\nNDiscretas:\t1\nnEstrellas/PuntoT:\t6\nnPuntosT:\t3\n" + cuerpo);
  EXPECT_EQ(sin.str(), "NContinuas:\t1\nNDiscretas:\t1\nnEstrellas/PuntoT:\t6\nnPuntosT:\t2\n" + cuerpo);
}

}  // namespace
}  // namespace zelbar
