// TSimplex and TMIPSimplex against GLPK on the same problems, loaded by the
// same code through the problem writer. A duality certificate proves an
// optimum, but nothing in the solver's own tests proves an "infeasible" or
// "unbounded" answer: GLPK's agreement does, on problems drawn so that each
// outcome comes up. Skipped where GLPK is not found.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numerics/mipsimplex.h"
#include "numerics/simplex.h"
#include "tests/soporte/problemalp.h"

#ifdef ZELBAR_GLPK
#include "tests/soporte/oraculoglpk.h"
#endif

namespace zelbar {
namespace {

#ifdef ZELBAR_GLPK

enum class Desenlace { Optimo, Infactible, NoAcotado, Otro };

Desenlace desenlace(TCodigoSimplex c) {
  switch (c) {
    case TCodigoSimplex::Optimo:
      return Desenlace::Optimo;
    case TCodigoSimplex::Infactible:
    case TCodigoSimplex::SinPivoteFactibilidad:
    case TCodigoSimplex::IgualdadesInfactibles:
    case TCodigoSimplex::SinSolucionEntera:
      return Desenlace::Infactible;
    case TCodigoSimplex::NoAcotado:
      return Desenlace::NoAcotado;
    default:
      return Desenlace::Otro;
  }
}

// m rows over n variables with no point known to satisfy them: constants
// drawn on both sides of 0, a share of equalities, bounds of every kind and
// some variables free above, so that infeasible, unbounded and optimal
// problems all come up. With enteros the coefficients and bounds are small
// integers.
LP loteria(std::mt19937& g, int m, int n, bool enteros) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto valor = [&](double escala) { return enteros ? std::round(escala * (2 * u(g) - 1)) : escala * (2 * u(g) - 1); };
  LP lp;
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n);
    for (double& x : a) x = u(g) < 0.4 ? 0.0 : valor(3);
    lp.A.push_back(a);
    lp.b.push_back(valor(4) + 1.5);
    lp.eq.push_back(u(g) < 0.15);
  }
  for (int k = 0; k < n; ++k) {
    lp.c.push_back(valor(2));
    const double lo = u(g) < 0.25 ? -std::floor(3 * u(g)) : 0.0;
    lp.lo.push_back(lo);
    lp.hi.push_back(u(g) < 0.8 ? lo + std::floor(1 + 4 * u(g)) : kNone);
    lp.fija.push_back(u(g) < 0.05);
    if (lp.fija.back()) lp.hi.back() = lp.lo.back();
  }
  return lp;
}

TEST(SimplexContraGLPK, MismoDesenlaceYElMismoOptimoCertificado) {
  struct Tam {
    int m, n, reps;
  };
  const Tam tams[] = {{1, 2, 40}, {3, 3, 40}, {4, 8, 40}, {10, 6, 30}, {12, 25, 20}, {30, 40, 10}};
  int vistos[3] = {0, 0, 0};
  for (const Tam& t : tams) {
    std::mt19937 g(77 + 31 * t.m + t.n);
    for (int rep = 0; rep < t.reps; ++rep) {
      SCOPED_TRACE(testing::Message() << t.m << "x" << t.n << " #" << rep);
      LP lp = loteria(g, t.m, t.n, false);
      lp.completar();
      TSimplex s(t.m + 1, t.n + 1);
      TOraculoGLPK o(t.m + 1, t.n + 1);
      cargar(s, lp);
      cargar(o, lp);
      const Desenlace ds = desenlace(s.resolver()), dg = desenlace(o.resolver());
      ASSERT_EQ(ds, dg) << s.mensajeDeError;
      ASSERT_NE(ds, Desenlace::Otro) << s.mensajeDeError;
      ++vistos[static_cast<int>(ds)];
      if (ds != Desenlace::Optimo) continue;
      verificarCertificado(s, lp);
      verificarCertificado(o, lp);
      EXPECT_NEAR(s.valorObjetivo(), o.valorObjetivo(), 1e-9 * (1 + std::abs(o.valorObjetivo())));
    }
  }
  // The draw is worth as much as the outcomes it brings up.
  EXPECT_GT(vistos[0], 20);
  EXPECT_GT(vistos[1], 20);
  EXPECT_GT(vistos[2], 5);
}

TEST(SimplexContraGLPK, EnterosComoElBranchAndCut) {
  struct Tam {
    int m, n, nEnteras, reps;
  };
  const Tam tams[] = {{2, 3, 2, 30}, {4, 6, 4, 30}, {8, 10, 6, 15}};
  int optimos = 0, sinSolucion = 0;
  for (const Tam& t : tams) {
    std::mt19937 g(5 + 13 * t.m + t.n);
    for (int rep = 0; rep < t.reps; ++rep) {
      SCOPED_TRACE(testing::Message() << t.m << "x" << t.n << ", " << t.nEnteras << " integer #" << rep);
      LP lp = loteria(g, t.m, t.n, true);
      // Every variable bounded, so that no relaxation is unbounded.
      for (int k = 0; k < t.n; ++k)
        if (std::isnan(lp.hi[k])) lp.hi[k] = lp.lo[k] + 3;
      lp.completar();
      TMIPSimplex s(t.m + 1, t.n + 1, t.nEnteras);
      TOraculoGLPK o(t.m + 1, t.n + 1, t.nEnteras);
      for (TEscritorProblema* w : {static_cast<TEscritorProblema*>(&s), static_cast<TEscritorProblema*>(&o)}) {
        cargar(*w, lp);
        // The integer slots take the first columns, bounds as drawn.
        for (int e = 1; e <= t.nEnteras; ++e) w->set_entera(e, e, static_cast<int32_t>(lp.hi[e - 1]));
      }
      const Desenlace ds = desenlace(s.resolver()), dg = desenlace(o.resolver());
      ASSERT_EQ(ds, dg) << s.mensajeDeError;
      if (ds == Desenlace::Infactible) ++sinSolucion;
      if (ds != Desenlace::Optimo) continue;
      ++optimos;
      EXPECT_NEAR(s.valorObjetivo(), o.valorObjetivo(), 1e-7 * (1 + std::abs(o.valorObjetivo())));
      for (int e = 1; e <= t.nEnteras; ++e) {
        const double x = s.valorVariable(e);
        EXPECT_NEAR(x, std::round(x), 1e-7) << "integer x" << e;
      }
    }
  }
  EXPECT_GT(optimos, 15);
  EXPECT_GT(sinSolucion, 5);
}

// A lower bound is folded into the constants when it is set, so a
// coefficient written after it is read from the bound: max x subject to
// 10 − x >= 0 written after x >= 4 means x − 4 <= 10 to TSimplex. The
// oracle refuses what TSimplex would take so.
TEST(SimplexContraGLPK, ElOraculoRechazaLoQueElContratoExcluye) {
  auto escribirTarde = [](TEscritorProblema& w) {
    w.set_cotaInf(1, 4.0);
    w.setElem(1, 1, -1.0);
    w.setElem(1, 2, 10.0);
    w.setElem(2, 1, 1.0);
  };
  TSimplex s(2, 2);
  escribirTarde(s);
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo) << s.mensajeDeError;
  EXPECT_DOUBLE_EQ(s.valorVariable(1), 14.0);
  TOraculoGLPK o(2, 2);
  EXPECT_THROW(escribirTarde(o), std::logic_error);

  // The constants of a row with a shifted column: set or read back.
  TOraculoGLPK p(2, 3);
  p.setElem(1, 1, -1.0);
  p.acumElem(1, 3, 10.0);
  p.set_cotaInf(1, 4.0);
  EXPECT_NO_THROW(p.acumElem(1, 3, 1.0)) << "adding to a constant means the same to both";
  EXPECT_NO_THROW(p.setElem(1, 2, 1.0)) << "column 2 has no bound of its own";
  EXPECT_THROW(p.setElem(1, 3, 10.0), std::logic_error);
  EXPECT_THROW(p.getElem(1, 3), std::logic_error);
  EXPECT_THROW(p.setElem(3, 1, 1.0), std::out_of_range);
}

#else

TEST(SimplexContraGLPK, SinGLPK) { GTEST_SKIP() << "GLPK no está instalado: sin segundo solver"; }

#endif

}  // namespace
}  // namespace zelbar
