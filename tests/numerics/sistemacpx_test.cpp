/*
 * Checks a sparse complex matrix that is filled by adding coefficients, either singly or through
 * branch stamps. Each matrix test builds a small TSistema, accumulates into it and compares the
 * stored rows or cells with values worked out by hand. Rows and columns count from 1; index 0 is
 * the ground node, whose terms are dropped without an error. The last test covers the integer list
 * and the complex vector.
 */
#include "numerics/sistemacpx.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "numerics/complejos.h"

namespace zelbar {
namespace {

using Celdas = std::map<std::pair<int32_t, int32_t>, NComplex>;

// Every stored coefficient must be exactly the expected one, and nothing else
// may be stored; rows must also keep their columns ascending.
void esperarMatriz(const TSistema& s, const Celdas& esperado) {
  // Columns ascend strictly within a row, so no cell is counted twice. Finding each stored cell in
  // the map and then matching the totals proves that no expected cell is missing.
  size_t guardados = 0;
  for (int32_t i = 1; i <= s.Count(); ++i) {
    const TEcuacion* e = s.NecPtr(i);
    ASSERT_EQ(e->indice, i);
    for (int32_t k = 0; k < e->Count(); ++k) {
      const TCoef& c = *e->items[k];
      if (k > 0) {
        EXPECT_LT(e->items[k - 1]->columna, c.columna);
      }
      auto it = esperado.find({i, c.columna});
      // Must stop here on a miss, because the next lines dereference the iterator.
      ASSERT_NE(it, esperado.end()) << "unexpected (" << i << "," << c.columna << ")";
      EXPECT_NEAR(c.valor.r, it->second.r, 1e-15) << i << "," << c.columna;
      EXPECT_NEAR(c.valor.i, it->second.i, 1e-15) << i << "," << c.columna;
      ++guardados;
    }
  }
  EXPECT_EQ(guardados, esperado.size());
}

const NComplex y{2, -5};
const NComplex menosY{-2, 5};

TEST(Sistema, AccumulateCancelAndIgnoreZero) {
  TSistema s(3);
  esperarMatriz(s, {});
  const NComplex g = s.getCoef(2, 3);
  EXPECT_EQ(g.r, 0);
  EXPECT_EQ(g.i, 0);

  s.acumCoef(1, 2, y);
  s.acumCoef(1, 2, y);
  esperarMatriz(s, {{{1, 2}, {4, -10}}});
  // Two additions of y gave 4 - 10i, and -2y is -4 + 10i. The sum is exactly zero, so the cell
  // must disappear, not stay stored as a zero.
  s.acumCoef(1, 2, complejoPorReal(-2, y));
  // Starts at 9 so the test can tell that a failed lookup still writes zero to the output.
  NComplex c{9, 9};
  EXPECT_FALSE(s.getCoef(1, 2, c));
  EXPECT_EQ(c.r, 0);
  esperarMatriz(s, {});

  s.acumCoef(3, 1, NComplex{0, 0});
  s.acumCoef(0, 1, y);
  s.acumCoef(1, 0, y);
  esperarMatriz(s, {});
  EXPECT_FALSE(s.getCoef(0, 1, c));
}

TEST(Sistema, ColumnsStaySorted) {
  TSistema s(1);
  for (int32_t j : {5, 2, 9, 7, 1}) s.acumCoef(1, j, NComplex{static_cast<double>(j), 0});
  const TEcuacion& e = *s.NecPtr(1);
  ASSERT_EQ(e.Count(), 5);
  const int32_t orden[] = {1, 2, 5, 7, 9};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(e.items[k]->columna, orden[k]);
  EXPECT_EQ(s.getCoef(1, 7).r, 7);
  s.acumCoef(1, 5, NComplex{-5, 0});  // removes the middle one
  EXPECT_EQ(e.Count(), 4);
  // Before the removal 7 sat at position 3; the later entries move down one place.
  EXPECT_EQ(e.items[2]->columna, 7);
}

TEST(Sistema, BranchStamps) {
  {
    TSistema s(3);
    s.cargarAdmitanciaSerie(1, 2, y);
    s.cargarAdmitanciaSerie(2, 3, y);
    esperarMatriz(s, {{{1, 1}, y},
                      {{2, 2}, {4, -10}},
                      {{3, 3}, y},
                      {{1, 2}, menosY},
                      {{2, 1}, menosY},
                      {{2, 3}, menosY},
                      {{3, 2}, menosY}});
  }
  {
    TSistema s(4);
    s.cargarAdmitanciaSerie(4, 0, y);
    esperarMatriz(s, {{{4, 4}, y}});
  }
  {
    TSistema s(2);
    s.cargarTransformador(1, 2, y, 2);
    // With ratio 2 the first diagonal gets y/4, the off-diagonals -y/2 and the second diagonal y.
    esperarMatriz(s, {{{1, 1}, {0.5, -1.25}}, {{1, 2}, {-1, 2.5}}, {{2, 1}, {-1, 2.5}}, {{2, 2}, y}});
  }
  {
    // z = 1 + i, so 1/z = 0.5 − 0.5i; shunts to ground land on the diagonal.
    TSistema s(2);
    s.cargarCuadripoloPi(1, 2, 0, NComplex{0, 0.1}, NComplex{1, 1}, NComplex{0, 0.2});
    esperarMatriz(s, {{{1, 1}, {0.5, -0.4}}, {{2, 2}, {0.5, -0.3}}, {{1, 2}, {-0.5, 0.5}}, {{2, 1}, {-0.5, 0.5}}});
  }
}

TEST(Sistema, RowAccessBounds) {
  TSistema s(3);
  EXPECT_EQ(s.NecPtr(0), nullptr);
  EXPECT_EQ(s.NecPtr(3)->indice, 3);
  EXPECT_THROW(s.NecPtr(4), EListError);
  EXPECT_THROW(s.NecPtr(-1), EListError);
  EXPECT_THROW(s.acumCoef(4, 1, y), EListError);
}

TEST(Contenedores, IntListAndComplexVector) {
  TIntList l;
  for (int32_t i : {7, 3, 7}) l.Add(i);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOf(7), 0);
  EXPECT_EQ(l.IndexOf(3), 1);
  EXPECT_EQ(l.IndexOf(4), -1);
  EXPECT_EQ(l.getItem(2), 7);
  // The two positions just outside the valid range 0..2.
  for (int32_t k : {-1, 3}) {
    try {
      l.getItem(k);
      FAIL() << k;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "Invalid list index.");
    }
  }

  TVectComplex v(2);
  // A vector of size 2 holds three elements, so that indices 1 and 2 work directly; ceros must
  // clear element 0 as well.
  ASSERT_EQ(v.v.size(), 3u);
  v.v[0] = {1, 1};
  v.v[2] = {3, 4};
  v.ceros();
  for (const auto& z : v.v) EXPECT_TRUE(z.r == 0 && z.i == 0);
}

}  // namespace
}  // namespace zelbar
