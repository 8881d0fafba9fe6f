/*
 * Checks the matrix and vector classes on small cases whose results can be worked out by hand,
 * covering elimination, null space, orthonormal rows, square-root factors and basic operations.
 * matriz turns nested lists into a TMatR, and esperarIgual compares one with such a list element
 * by element. Indices run from 1 in the classes and from 0 in the lists, hence the many "- 1"
 * shifts. Several methods work in place, so tests that need the original data keep a copy or the
 * source list. A vector's entry 0 lies outside its n values, and the tests check that operations
 * leave it alone.
 */
#include "numerics/matreal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelbar {
namespace {

// The first row sets the column count, so no later row may be shorter: the inner indexing is
// unchecked. An empty list gives a 0x0 matrix.
std::unique_ptr<TMatR> matriz(const std::vector<std::vector<double>>& filas) {
  const auto nf = static_cast<int32_t>(filas.size());
  const auto nc = nf == 0 ? 0 : static_cast<int32_t>(filas[0].size());
  auto m = std::make_unique<TMatR>(nf, nc);
  for (int32_t i = 1; i <= nf; ++i)
    for (int32_t j = 1; j <= nc; ++j) m->setElem(i, j, filas[i - 1][j - 1]);
  return m;
}

// B·Bᵀ, computed independently of the class.
std::vector<std::vector<double>> productoPorTraspuesta(const TMatR& b) {
  std::vector<std::vector<double>> r(b.nf, std::vector<double>(b.nf, 0.0));
  for (int32_t i = 1; i <= b.nf; ++i)
    for (int32_t j = 1; j <= b.nf; ++j)
      for (int32_t k = 1; k <= b.nc; ++k) r[i - 1][j - 1] += b.getElem(i, k) * b.getElem(j, k);
  return r;
}

// A failed ASSERT leaves only this helper, not the calling test. With tol 0.0 the values must be
// equal exactly.
void esperarIgual(const TMatR& m, const std::vector<std::vector<double>>& e, double tol) {
  ASSERT_EQ(m.nf, static_cast<int32_t>(e.size()));
  for (int32_t i = 1; i <= m.nf; ++i) {
    ASSERT_EQ(m.nc, static_cast<int32_t>(e[i - 1].size()));
    for (int32_t j = 1; j <= m.nc; ++j)
      EXPECT_NEAR(m.getElem(i, j), e[i - 1][j - 1], tol) << "(" << i << "," << j << ")";
  }
}

// ------------------------------------------------------------ Gauss

struct CasoGauss {
  const char* nombre;
  std::vector<std::vector<double>> a;
  std::vector<double> b;
  bool ok;
  // The determinant is mantisa * 10^exp10. For the diagonal 10 and 1e6 it is 1e7, given as 100 and
  // 5; for 2e-4 and 3e-4 it is 6e-8, given as 0.006 and -5.
  double mantisa;
  int32_t exp10;
  std::vector<double> x;
};

TEST(MatRGauss, DeterminantMantissaAndSolution) {
  const std::vector<CasoGauss> casos = {
      {"row exchange", {{0, 1}, {1, 0}}, {2, 3}, true, -1.0, 0, {3, 2}},
      {"mantissa scaled down", {{10, 0}, {0, 1e6}}, {10, 2e6}, true, 100.0, 5, {1, 2}},
      {"exactly 1000 kept", {{1000}}, {500}, true, 1000.0, 0, {0.5}},
      {"1x1 by the final division", {{4}}, {2}, true, 4.0, 0, {0.5}},
      {"small determinant scaled up", {{2e-4, 0}, {0, 3e-4}}, {2e-4, 9e-4}, true, 0.006, -5, {1, 3}},
      {"zero row", {{1, 2}, {0, 0}}, {1, 1}, false, 0.0, 0, {}},
      {"zero last pivot", {{1, 2}, {2, 4}}, {1, 1}, false, 0.0, 0, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto a = matriz(c.a);
    TMatR b(a->nf, 1);
    for (int32_t i = 1; i <= a->nf; ++i) b.setElem(i, 1, c.b[i - 1]);
    // ok starts as the opposite of the expected result and e at an unlikely value, so a method
    // that forgot to set them would be noticed.
    bool ok = !c.ok;
    int32_t e = 99;
    // The solution replaces the right-hand side in b.
    const double m = a->resolverGauss(b, ok, e);
    EXPECT_EQ(ok, c.ok);
    // Relative tolerance; for a singular matrix it becomes 0, so the mantissa must be exactly
    // zero.
    EXPECT_NEAR(m, c.mantisa, 1e-12 * std::fabs(c.mantisa));
    // After a failure neither the exponent nor b is checked.
    if (!c.ok) continue;
    EXPECT_EQ(e, c.exp10);
    for (int32_t i = 1; i <= a->nf; ++i) EXPECT_NEAR(b.getElem(i, 1), c.x[i - 1], 1e-12);
  }
}

TEST(MatRGauss, HilbertWithSeveralRightHandSides) {
  // det of the 4x4 Hilbert matrix is 1/6048000.
  const int32_t n = 4;
  TMatR h(n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) h.setElem(i, j, 1.0 / (i + j - 1));
  // Taken before the elimination, because the residual check below needs the untouched
  // coefficients.
  const TMatR original(h);
  TMatR b(n, 2);
  for (int32_t i = 1; i <= n; ++i) {
    b.setElem(i, 1, i);
    b.setElem(i, 2, i % 2 == 0 ? -1.0 : 1.0);
  }
  const TMatR bOriginal(b);
  bool ok = false;
  int32_t e = 0;
  const double m = h.resolverGauss(b, ok, e);
  ASSERT_TRUE(ok);
  // The mantissa must come out scaled between 0.001 and 1000, both ends included.
  EXPECT_GE(std::fabs(m), 0.001);
  EXPECT_LE(std::fabs(m), 1000.0);
  EXPECT_NEAR(m * std::pow(10.0, e) * 6048000.0, 1.0, 1e-9);
  for (int32_t c = 1; c <= 2; ++c)
    for (int32_t i = 1; i <= n; ++i) {
      // Puts the solution back into the original system, once for each right-hand side.
      double s = 0;
      for (int32_t j = 1; j <= n; ++j) s += original.getElem(i, j) * b.getElem(j, c);
      EXPECT_NEAR(s, bOriginal.getElem(i, c), 1e-9);
    }
}

TEST(MatRGauss, NonFiniteEntriesReportFailureWithoutHanging) {
  auto a = matriz({{1, 0}, {0, INFINITY}});
  TMatR b(2, 1);
  bool ok = true;
  int32_t e = 0;
  // The determinant here is infinite, and dividing infinity by a power of ten leaves it infinite,
  // so a scaling loop waiting for a value up to 1000 would never end.
  a->resolverGauss(b, ok, e);
  EXPECT_FALSE(ok);
}

// ------------------------------------------------------------ null space

TEST(MatRNucleo, SmallCases) {
  // The basis vectors are the rows of n, and their order is part of the expectation: for the 1x2
  // zero matrix (0, 1) comes before (1, 0).
  struct Caso {
    const char* nombre;
    std::vector<std::vector<double>> a;
    std::vector<std::vector<double>> n;
  };
  const std::vector<Caso> casos = {
      {"1x2 zero", {{0, 0}}, {{0, 1}, {1, 0}}},
      {"rank one square", {{1, 0}, {0, 0}}, {{0, 1}}},
      {"null first column", {{0, 1}}, {{1, 0}}},
      {"full rank", {{1, 2}, {3, 4}}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto a = matriz(c.a);
    std::unique_ptr<TMatR> n;
    EXPECT_EQ(a->baseNucleo(n), static_cast<int32_t>(c.n.size()));
    // Even at full rank a matrix must be delivered, with no rows but with the column count of a.
    ASSERT_TRUE(n);
    EXPECT_EQ(n->nf, static_cast<int32_t>(c.n.size()));
    EXPECT_EQ(n->nc, a->nc);
    if (!c.n.empty()) esperarIgual(*n, c.n, 0.0);
  }
}

TEST(MatRNucleo, BasisAnnihilatesAndIsIndependent) {
  // Rank 2 (row 3 = row 1 + 2·row 2) with a null column inside, so the
  // pivot columns are not the leading ones.
  const std::vector<std::vector<double>> filas = {{0, 2, 0, 1, 3}, {0, 1, 0, 4, -1}, {0, 4, 0, 9, 1}};
  auto a = matriz(filas);
  std::unique_ptr<TMatR> n;
  // Five columns minus rank 2 leaves three basis vectors.
  ASSERT_EQ(a->baseNucleo(n), 3);
  for (int32_t t = 1; t <= n->nf; ++t)
    for (const auto& f : filas) {
      double s = 0;
      for (int32_t j = 1; j <= 5; ++j) s += f[j - 1] * n->getElem(t, j);
      EXPECT_NEAR(s, 0.0, 1e-12) << "row " << t;
    }
  TMatR q(*n);
  // The return value counts the rows that did not vanish, so 3 shows that the basis rows are
  // independent. The work is done on a copy because it overwrites the rows.
  EXPECT_EQ(q.ortonormalizarFilas(), 3);
}

// ------------------------------------------------------------ Gram-Schmidt

TEST(MatROrtonormalizar, EqualRowsLeaveZeroRemainder) {
  auto a = matriz({{1, 1, 1, 1}, {1, 1, 1, 1}});
  EXPECT_EQ(a->ortonormalizarFilas(), 1);
  // The norm of the first row is exactly 2, so 0.5 carries no rounding and the second row cancels
  // to true zeros.
  esperarIgual(*a, {{0.5, 0.5, 0.5, 0.5}, {0, 0, 0, 0}}, 0.0);
  // Here the remainder is rounding noise, not an exact zero.
  auto b = matriz({{3, 4}, {3, 4}, {0, 1}});
  EXPECT_EQ(b->ortonormalizarFilas(), 2);
  EXPECT_NEAR(b->getElem(2, 1), 0.0, 1e-14);
  EXPECT_NEAR(b->getElem(2, 2), 0.0, 1e-14);
  // Row 3 minus its projection on (0.6, 0.8) is (0, 1) - 0.8 * (0.6, 0.8) = (-0.48, 0.36). Its
  // norm is 0.6, which gives (-0.8, 0.6). Had the noise in row 2 been scaled up to a unit vector,
  // nothing would be left for this row.
  EXPECT_NEAR(std::fabs(b->getElem(3, 1)), 0.8, 1e-14);
}

TEST(MatROrtonormalizar, IndependentRowsBecomeOrthonormal) {
  auto a = matriz({{1, 1, 0}, {1, 0, 1}, {0, 1, 1}});
  EXPECT_EQ(a->ortonormalizarFilas(), 3);
  const auto g = productoPorTraspuesta(*a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], i == j ? 1.0 : 0.0, 1e-14);
  // The first row only gets scaled.
  EXPECT_NEAR(a->getElem(1, 1), 1 / std::sqrt(2.0), 1e-15);
}

// ------------------------------------------------------------ square root

TEST(MatRRaiz, IdentityZeroAndNegative) {
  int32_t rango = 99;
  auto b = RaizPotenciaIterada(*TMatR::CrearIdentidad(2), rango, true);
  EXPECT_EQ(rango, 2);
  // The factor is defined by B·Bᵀ = A, so the product is checked rather than B itself.
  const auto g = productoPorTraspuesta(*b);
  EXPECT_NEAR(g[0][0], 1, 1e-12);
  EXPECT_NEAR(g[0][1], 0, 1e-12);
  EXPECT_NEAR(g[1][1], 1, 1e-12);

  b = RaizPotenciaIterada(TMatR(3, 3), rango, true);
  EXPECT_EQ(rango, 0);
  esperarIgual(*b, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0.0);

  auto d = matriz({{1, 0}, {0, -1}});
  b = RaizPotenciaIterada(*d, rango, false);
  // A negative rango signals the negative eigenvalue when the flag is false. The column already
  // found for eigenvalue 1 stays in B, and the other stays zero.
  EXPECT_EQ(rango, -2);
  esperarIgual(*b, {{1, 0}, {0, 0}}, 1e-15);
  try {
    // With the flag set, the same matrix must throw.
    RaizPotenciaIterada(*d, rango, true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "RaizPotenciaIterada ... tiene un autovalor NEGATIVO!");
  }
}

TEST(MatRRaiz, ColumnsFollowTheLargestRows) {
  // Each column starts from the remaining row of largest norm (the first on
  // ties), so the columns come out in a fixed order with positive entries.
  struct Caso {
    const char* nombre;
    std::vector<std::vector<double>> a, b;
  };
  const std::vector<Caso> casos = {
      {"identity", {{1, 0}, {0, 1}}, {{1, 0}, {0, 1}}},
      {"larger second", {{1, 0}, {0, 4}}, {{0, 1}, {2, 0}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int32_t rango = 0;
    auto b = RaizPotenciaIterada(*matriz(c.a), rango, true);
    EXPECT_EQ(rango, 2);
    // For the diagonal 1 and 4 the second row is the longest, so the first column is sqrt(4) * (0,
    // 1) = (0, 2) and the second is (1, 0).
    esperarIgual(*b, c.b, 1e-12);
  }
}

TEST(MatRRaiz, RankDeficientReproducesMatrix) {
  // A = M·Mᵀ with M of rank 2, so A is 3x3 positive semi-definite of rank 2.
  auto m = matriz({{1, 2}, {0, 1}, {3, -1}});
  TMatR a(3, 3);
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j)
      a.setElem(i, j, m->getElem(i, 1) * m->getElem(j, 1) + m->getElem(i, 2) * m->getElem(j, 2));
  int32_t rango = 0;
  auto b = RaizPotenciaIterada(a, rango, true);
  EXPECT_EQ(rango, 2);
  const auto g = productoPorTraspuesta(*b);
  for (int32_t i = 1; i <= 3; ++i) {
    // With rank 2 the third column must be left at exactly zero, not at rounding noise.
    EXPECT_EQ(b->getElem(i, 3), 0.0);
    for (int32_t j = 1; j <= 3; ++j) EXPECT_NEAR(g[i - 1][j - 1], a.getElem(i, j), 1e-9);
  }
}

TEST(MatRRaiz, OscillatingIterationIsReportedNotLooped) {
  // Eigenvalues ±√2: the iterate alternates between two vectors forever.
  auto a = matriz({{1, 1}, {1, -1}});
  int32_t rango = 0;
  try {
    // This matrix squared is twice the identity, so two steps return to the starting direction:
    // (1, 0) goes to (1, 1)/√2 and back. Only a step limit can end that.
    RaizPotenciaIterada(*a, rango, false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "RaizPotenciaIterada: la iteración de potencia no converge en 1000000 pasos");
  }
}

// A NaN row norm is not above the tolerance, which would read as a zero
// matrix of rank 0; a non-finite matrix raises instead, whatever the flag.
TEST(MatRRaiz, NonFiniteMatrixRaises) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    std::vector<std::vector<double>> a;
    const char* texto;
  } casos[] = {
      {{{nan, 0}, {0, 1}}, "RaizPotenciaIterada: la matriz tiene un valor no finito (NaN) en la fila 1, columna 1"},
      {{{1, 0}, {inf, 1}}, "RaizPotenciaIterada: la matriz tiene un valor no finito (+Inf) en la fila 2, columna 1"},
      {{{0, 0}, {0, -inf}}, "RaizPotenciaIterada: la matriz tiene un valor no finito (-Inf) en la fila 2, columna 2"},
  };
  for (const auto& c : casos) {
    // Both flag values must give the same message, which names the kind of value and its position
    // counted from 1.
    for (bool errorSiNegativo : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.texto << " / " << errorSiNegativo);
      int32_t rango = 99;
      try {
        RaizPotenciaIterada(*matriz(c.a), rango, errorSiNegativo);
        ADD_FAILURE() << "no exception; rango " << rango;
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.texto);
      }
    }
  }
}

// ------------------------------------------------------------ vectors

TEST(VectR, InterpolarLineal) {
  auto v = TVectR::CreateDesdeDA({10, 20, 40});
  const std::vector<std::pair<double, double>> casos = {{0.5, 10}, {-7, 10}, {1, 10},     {1.25, 12.5}, {2.5, 30},
                                                        {3, 40},   {6, 40},  {1e300, 40}, {NAN, 10}};
  // The values sit at positions 1, 2 and 3: 1.25 gives 10 + 0.25 * 10 = 12.5. Outside that range
  // the nearest end value is returned, and 1e300 must be caught before any conversion to an index,
  // since it fits no integer type. NaN gives the first value.
  for (auto [x, y] : casos) EXPECT_DOUBLE_EQ(v->interpolarLineal(x), y) << x;
}

TEST(VectR, CreationResizeAndCopy) {
  EXPECT_EQ(TVectR::CreateDesdeDA({})->n, 0);
  auto v = TVectR::CreateDesdeDA({1, 2, 3});
  EXPECT_EQ(v->pv, (TDAofNReal{0, 1, 2, 3}));
  v->pv[0] = 7;
  EXPECT_EQ(TVectR::CreateCopia(*v)->pv[0], 7);  // the copy takes entry 0 too
  // Shrinking discards entries 2 and 3; growing again must bring back zeros, not the old 2 and 3.
  // Entry 0 survives both.
  v->redimensionar(1);
  v->redimensionar(3);
  EXPECT_EQ(v->pv, (TDAofNReal{7, 1, 0, 0}));
  // Takes over the length of the source as well, still without touching entry 0.
  v->copiarDesdeDA({5, 6});
  EXPECT_EQ(v->n, 2);
  EXPECT_EQ(v->pv, (TDAofNReal{7, 5, 6}));
}

TEST(VectR, MinMaxNormsAndNormalise) {
  auto v = TVectR::CreateDesdeDA({3, -4, 3, -4, 0});
  int32_t kMin, kMax;
  double vMin, vMax;
  v->minMax(kMin, kMax, vMin, vMax);
  EXPECT_EQ(kMin, 2);
  EXPECT_EQ(kMax, 1);  // ties keep the first index
  EXPECT_EQ(vMin, -4);
  EXPECT_EQ(vMax, 3);
  EXPECT_EQ(v->normaCuadrada(), 50);
  EXPECT_EQ(v->normaMaxAbs(), 4);
  // Returns the norm from before the scaling.
  EXPECT_DOUBLE_EQ(v->normalizar(), std::sqrt(50.0));
  EXPECT_NEAR(v->norma2(), 1.0, 1e-15);

  TVectR z(3);
  EXPECT_EQ(z.normalizar(), 0.0);
  // A zero vector has no direction, so it becomes the first unit vector; the returned 0 tells the
  // caller.
  EXPECT_EQ(z.pv, (TDAofNReal{0, 1, 0, 0}));
  // An empty vector has no entry 1 to set, so this must not write one.
  TVectR vacio(0);
  EXPECT_EQ(vacio.normalizar(), 0.0);
}

TEST(VectR, OrdenarBothWays) {
  auto v = TVectR::CreateDesdeDA({3, -1, 2, 3, 0});
  // A marker that would move if sorting took entry 0 in.
  v->pv[0] = 99;
  v->ordenar(true);
  EXPECT_EQ(v->pv, (TDAofNReal{99, -1, 0, 2, 3, 3}));
  v->ordenar(false);
  EXPECT_EQ(v->pv, (TDAofNReal{99, 3, 3, 2, 0, -1}));
}

TEST(VectR, SlicedAndIndirectOperations) {
  auto v = TVectR::CreateDesdeDA({1, 2, 3, 4});
  auto u = TVectR::CreateDesdeDA({10, 20, 30, 40});
  const NReal x[] = {5, 6, 7, 8, 9};
  // Entry 1 of v pairs with x[0]; the fifth element of x is not used.
  EXPECT_EQ(v->productoEscalarConArray(x), 1 * 5 + 2 * 6 + 3 * 7 + 4 * 8);
  // The bounds count x from 1, so 3 to 5 means 7, 8, 9, paired with the first three entries of v.
  EXPECT_EQ(v->productoEscalarConTramo(x, 3, 5), 1 * 7 + 2 * 8 + 3 * 9);
  // Entries 2 and 3 become 2 + 0.5 * 20 = 12 and 3 + 0.5 * 30 = 18.
  v->sumarMultiploTramo(*u, 2, 3, 0.5);
  EXPECT_EQ(v->pv, (TDAofNReal{0, 1, 12, 18, 4}));
  // The index list picks the same position in both vectors: entry 4 becomes 4 - 0.1 * 40 = 0 and
  // entry 1 becomes 1 - 0.1 * 10 = 0.
  v->sumarMultiploIndirecto(*u, 1, 2, TDAofNInt{0, 4, 1}, -0.1);
  EXPECT_EQ(v->pv, (TDAofNReal{0, 0, 12, 18, 0}));
  v->escalarDesde(3, 2);
  EXPECT_EQ(v->pv, (TDAofNReal{0, 0, 12, 36, 0}));
  v->restar(*u);
  // The product with ones adds up all entries, so one number checks the whole subtraction.
  EXPECT_EQ(v->productoEscalar(*TVectR::CreateDesdeDA({1, 1, 1, 1})), -10 - 8 + 6 - 40);
}

TEST(VectR, BuscarPrimerMayor) {
  const TDAofNReal pv = {0, 1, 2, 2, 5};  // range 1..4
  const std::vector<std::pair<double, int32_t>> casos = {{0.5, 1}, {1, 2}, {2, 4}, {3, 4}, {5, 5}, {9, 5}};
  // Gives the first index whose value is strictly greater: 2 passes over both equal entries and
  // gives 4. When none is greater the result is 5, one past the range.
  for (auto [x, k] : casos) EXPECT_EQ(BuscarPrimerMayor(pv, 1, 4, x), k) << x;
}

TEST(VectR, ReshapeAndStackAreInverse) {
  auto v = TVectR::CreateDesdeDA({1, 2, 3, 4, 5, 6});
  // Fills column by column, so 1 and 2 form the first column.
  auto m = v->reshape(2, 3);
  esperarIgual(*m, {{1, 3, 5}, {2, 4, 6}}, 0.0);
  EXPECT_EQ(m->apilarColumnas()->pv, v->pv);
  try {
    v->reshape(4, 2);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TVect.reshape nf*nc <> n");
  }
}

// ------------------------------------------------------------ matrices

TEST(MatR, TransponerShapesAndRowObjects) {
  auto m = matriz({{1, 2, 3}, {4, 5, 6}});
  m->transponer();
  esperarIgual(*m, {{1, 4}, {2, 5}, {3, 6}}, 0.0);

  auto s = matriz({{1, 2}, {3, 4}});
  const TVectR* fila1 = &s->getFila(1);
  s->transponer();
  // Square matrices are transposed inside the existing row objects, so a reference to a row stays
  // valid.
  EXPECT_EQ(&s->getFila(1), fila1);
  esperarIgual(*s, {{1, 3}, {2, 4}}, 0.0);
}

TEST(MatR, ProductsAndAliasing) {
  auto a = matriz({{1, 2}, {3, 4}});
  auto b = matriz({{0, 1}, {1, 1}});
  // The result lands in one of its own factors, so writing elements before the factors are fully
  // read would spoil later sums.
  a->multiplicar(*a, *b);  // self is the left factor
  esperarIgual(*a, {{2, 3}, {4, 7}}, 0.0);
  // Uses a as changed by the previous product: (2, 3) times column (0, 1) gives the 3 at the top
  // left.
  b->multiplicar(*a, *b);  // self is the right factor
  esperarIgual(*b, {{3, 5}, {7, 11}}, 0.0);

  TMatR r(2, 3);
  r.multiplicar(*matriz({{1}, {2}}), *matriz({{1, 2, 3}}));
  esperarIgual(r, {{1, 2, 3}, {2, 4, 6}}, 0.0);

  TVectR y(2);
  a->multiplicarVector(y, *TVectR::CreateDesdeDA({1, -1}));
  EXPECT_EQ(y.pv, (TDAofNReal{0, -1, -3}));

  auto k = TMatR::productoKronecker(*matriz({{1, 2}}), *matriz({{0, 1}, {1, 0}}));
  esperarIgual(*k, {{0, 1, 0, 2}, {1, 0, 2, 0}}, 0.0);

  TVectR c(2);
  a->columna(c, 2);
  EXPECT_EQ(c.pv, (TDAofNReal{0, 3, 7}));
}

TEST(MatR, CopyFillAndRowExchange) {
  auto a = matriz({{1, 2}, {3, 4}});
  TMatR c(*a);
  a->setElem(1, 1, 9);
  EXPECT_EQ(c.getElem(1, 1), 1);  // deep copy
  c.copiar(*a);
  EXPECT_EQ(c.getElem(1, 1), 9);
  c.acumElem(1, 1, 1);
  EXPECT_EQ(c.getElem(1, 1), 10);

  const TVectR* fila2 = &c.getFila(2);
  c.intercambiarFilas(1, 2);
  // The exchange swaps the row objects, not their numbers, so a reference taken earlier follows
  // its row to the new position.
  EXPECT_EQ(&c.getFila(1), fila2);
  esperarIgual(c, {{3, 4}, {10, 2}}, 0.0);

  c.unos();
  esperarIgual(c, {{1, 1}, {1, 1}}, 0.0);
  c.ceros();
  esperarIgual(c, {{0, 0}, {0, 0}}, 0.0);
  TMatR r(2, 3);
  // A non-square matrix gets ones along the diagonal as far as the shorter side reaches.
  r.ponerIdentidad();
  esperarIgual(r, {{1, 0, 0}, {0, 1, 0}}, 0.0);
}

TEST(MatR, PrintLayouts) {
  std::ostringstream os;
  auto v = TVectR::CreateDesdeDA({1.5, -2});
  v->print(os);
  // Vectors print with four decimals and matrices with three; both use the same opening and
  // closing lines.
  EXPECT_EQ(os.str(),
            " TVectR.print.inicio\n"
            " N:      1 :       1.5000\n"
            " N:      2 :      -2.0000\n"
            " TVectR.print.fin\n");
  // Empties the stream, or the second comparison would also see the vector's text.
  os.str("");
  matriz({{1.25, 0}, {-3, 1000}})->print(os);
  EXPECT_EQ(os.str(),
            " TVectR.print.inicio\n"
            "     2 filas      2 columnas: \n"
            "        1.250        0.000\n"
            "       -3.000     1000.000\n"
            " TVectR.print.fin\n");
}

}  // namespace
}  // namespace zelbar
