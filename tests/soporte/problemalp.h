// A small LP in the solvers' form (numerics/problemalineal.h), its loading as
// the engine does it, and a duality certificate check of a solution, for the
// tests; any writer and reader serve, TSimplex's or the GLPK oracle's.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "numerics/problemalineal.h"

namespace zelbar {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// max c·x + c0 subject to y_i = A_i·x + b_i >= 0 (= 0 when eq[i]) and
// lo <= x <= hi (NaN hi: no upper bound; fixed: lo is the value).
struct LP {
  std::vector<std::vector<double>> A;
  std::vector<double> b;
  std::vector<bool> eq;
  std::vector<double> c;
  double c0 = 0.0;
  std::vector<double> lo, hi;
  std::vector<bool> fija;

  LP(std::vector<std::vector<double>> A_, std::vector<double> b_, std::vector<bool> eq_, std::vector<double> c_,
     double c0_ = 0.0, std::vector<double> lo_ = {}, std::vector<double> hi_ = {}, std::vector<bool> fija_ = {})
      : A(std::move(A_)),
        b(std::move(b_)),
        eq(std::move(eq_)),
        c(std::move(c_)),
        c0(c0_),
        lo(std::move(lo_)),
        hi(std::move(hi_)),
        fija(std::move(fija_)) {}
  LP() = default;

  int m() const { return static_cast<int>(A.size()); }
  int n() const { return static_cast<int>(c.size()); }
  void completar() {
    if (lo.empty()) lo.assign(n(), 0.0);
    if (hi.empty()) hi.assign(n(), kNone);
    if (fija.empty()) fija.assign(n(), false);
    if (eq.empty()) eq.assign(m(), false);
  }
};

// Coefficients first, then bounds, as the engine loads a step.
inline void cargar(TEscritorProblema& s, LP lp) {
  lp.completar();
  for (int i = 0; i < lp.m(); ++i) {
    for (int k = 0; k < lp.n(); ++k) s.acumElem(i + 1, k + 1, lp.A[i][k]);
    s.acumElem(i + 1, lp.n() + 1, lp.b[i]);
  }
  for (int k = 0; k < lp.n(); ++k) s.setElem(lp.m() + 1, k + 1, lp.c[k]);
  s.setElem(lp.m() + 1, lp.n() + 1, lp.c0);
  for (int k = 0; k < lp.n(); ++k) {
    if (lp.fija[k]) {
      s.set_variableFija(k + 1, lp.lo[k]);
      continue;
    }
    if (lp.lo[k] != 0.0) s.set_cotaInf(k + 1, lp.lo[k]);
    if (!std::isnan(lp.hi[k])) s.set_cotaSup(k + 1, lp.hi[k]);
  }
  for (int i = 0; i < lp.m(); ++i)
    if (lp.eq[i]) s.set_restriccionIgualdad(i + 1);
}

// Checks x is feasible and the multipliers certify its optimality: the dual
// objective built from them alone equals the primal objective.
inline void verificarCertificado(const TLectorSolucion& s, const LP& lp) {
  const double tol = 1e-7;
  const int m = lp.m(), n = lp.n();
  std::vector<double> x(n), mu(m);
  for (int k = 0; k < n; ++k) x[k] = s.valorVariable(k + 1);
  for (int i = 0; i < m; ++i) mu[i] = s.multiplicadorRestriccion(i + 1);

  double z = lp.c0;
  for (int k = 0; k < n; ++k) {
    z += lp.c[k] * x[k];
    EXPECT_GE(x[k], lp.lo[k] - tol) << "x" << k + 1;
    if (!std::isnan(lp.hi[k])) {
      EXPECT_LE(x[k], lp.hi[k] + tol) << "x" << k + 1;
    }
    if (lp.fija[k]) {
      EXPECT_NEAR(x[k], lp.lo[k], tol) << "fixed x" << k + 1;
    }
  }
  EXPECT_NEAR(s.valorObjetivo(), z, tol * (1 + std::abs(z)));

  double dual = lp.c0;
  for (int i = 0; i < m; ++i) {
    double y = lp.b[i];
    for (int k = 0; k < n; ++k) y += lp.A[i][k] * x[k];
    if (lp.eq[i]) {
      EXPECT_NEAR(y, 0.0, tol) << "row " << i + 1;
    } else {
      EXPECT_GE(y, -tol) << "row " << i + 1;
      EXPECT_LE(mu[i], tol) << "mu" << i + 1;
      EXPECT_NEAR(mu[i] * y, 0.0, tol) << "complementary slackness, row " << i + 1;
      EXPECT_NEAR(s.valorRestriccion(i + 1), y, tol) << "y" << i + 1;
    }
    dual -= mu[i] * lp.b[i];
  }
  for (int k = 0; k < n; ++k) {
    double d = lp.c[k];
    for (int i = 0; i < m; ++i) d -= mu[i] * lp.A[i][k];
    EXPECT_NEAR(s.costoReducido(k + 1), d, 1e-6) << "d" << k + 1;
    if (d > tol) {
      ASSERT_FALSE(std::isnan(lp.hi[k])) << "d" << k + 1 << " > 0 on a variable without upper bound";
      dual += d * lp.hi[k];
      EXPECT_NEAR(x[k], lp.hi[k], tol) << "x" << k + 1 << " off its upper bound";
    } else if (d < -tol) {
      dual += d * lp.lo[k];
      EXPECT_NEAR(x[k], lp.lo[k], tol) << "x" << k + 1 << " off its lower bound";
    }
  }
  EXPECT_NEAR(dual, z, 1e-6 * (1 + std::abs(z))) << "strong duality";
}

}  // namespace zelbar
