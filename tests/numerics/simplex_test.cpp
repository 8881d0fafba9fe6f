#include "numerics/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/numerics/internossimplex.h"
#include "tests/soporte/problemalp.h"

namespace zelbar {
namespace {

std::unique_ptr<TSimplex> resolverLP(const LP& lp, TCodigoSimplex& rc) {
  auto s = std::make_unique<TSimplex>(lp.m() + 1, lp.n() + 1);
  cargar(*s, lp);
  rc = s->resolver();
  return s;
}

// ------------------------------------------------------------ hand-solved

struct CasoLibro {
  const char* nombre;
  LP lp;
  double z;
  std::vector<double> x, y, mu, d;
};

TEST(SimplexTextbook, OptimumValuesAndDuals) {
  const std::vector<CasoLibro> casos = {
      // Hillier–Lieberman: max 3x + 5y, x <= 4, 2y <= 12, 3x + 2y <= 18.
      {"wyndor", {{{-1, 0}, {0, -2}, {-3, -2}}, {4, 12, 18}, {}, {3, 5}}, 36, {2, 6}, {2, 0, 0}, {0, -1.5, -1}, {0, 0}},
      // min 2x + 3y, x + y >= 4, x <= 3 as a bound: x ends at its bound.
      {"cota superior", {{{1, 1}}, {-4}, {}, {-2, -3}, 0, {}, {3, kNone}}, -9, {3, 1}, {0}, {-3}, {1, 0}},
      // max x + 2y, x + y = 4, y <= 3: the equality's dual is free in sign.
      {"igualdad", {{{1, 1}, {0, -1}}, {-4, 3}, {true, false}, {1, 2}}, 7, {1, 3}, {0, 0}, {1, -1}, {0, 0}},
      // max −x with x >= −2 as a row and a lower bound of −5.
      {"cota inferior negativa", {{{1}}, {2}, {}, {-1}, 0, {-5}, {}}, 2, {-2}, {0}, {-1}, {0}},
      // Objective constant and a fixed variable: max x + y + 10, y = 2.
      {"fija y constante",
       {{{-1, -1}}, {5}, {}, {1, 1}, 10, {0, 2}, {kNone, kNone}, {false, true}},
       15,
       {3, 2},
       {0},
       {-1},
       {0, 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TCodigoSimplex rc;
    auto s = resolverLP(c.lp, rc);
    ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s->mensajeDeError;
    EXPECT_NEAR(s->valorObjetivo(), c.z, 1e-9);
    for (size_t k = 0; k < c.x.size(); ++k) {
      EXPECT_NEAR(s->valorVariable(k + 1), c.x[k], 1e-9) << "x" << k + 1;
      EXPECT_NEAR(s->costoReducido(k + 1), c.d[k], 1e-9) << "d" << k + 1;
    }
    for (size_t i = 0; i < c.y.size(); ++i) {
      EXPECT_NEAR(s->valorRestriccion(i + 1), c.y[i], 1e-9) << "y" << i + 1;
      EXPECT_NEAR(s->multiplicadorRestriccion(i + 1), c.mu[i], 1e-9) << "mu" << i + 1;
    }
  }
}

// ------------------------------------------------------------ random LPs

// ceros: the share of zero coefficients in the constraint rows.
LP loteriaLP(std::mt19937& g, int m, int n, bool enteros, double ceros = 0.3) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto coef = [&]() {
    if (u(g) < ceros) return 0.0;
    return enteros ? double(int(u(g) * 7) - 3) : 2.0 * u(g) - 1.0;
  };
  LP lp;
  lp.c.resize(n);
  lp.lo.resize(n);
  lp.hi.resize(n);
  lp.fija.assign(n, false);
  std::vector<double> x0(n);
  for (int k = 0; k < n; ++k) {
    lp.c[k] = enteros ? double(int(u(g) * 9) - 4) : 2.0 * u(g) - 1.0;
    lp.lo[k] = u(g) < 0.3 ? -std::floor(5 * u(g)) : 0.0;
    const double r = u(g);
    lp.hi[k] = r < 0.6 ? lp.lo[k] + 1 + std::floor(4 * u(g)) : kNone;
    x0[k] = std::isnan(lp.hi[k]) ? lp.lo[k] + 3 * u(g) : lp.lo[k] + (lp.hi[k] - lp.lo[k]) * u(g);
    if (u(g) < 0.1) {
      lp.fija[k] = true;
      x0[k] = lp.lo[k] = lp.hi[k] = enteros ? std::round(x0[k]) : x0[k];
    }
  }
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n);
    double ax = 0;
    for (int k = 0; k < n; ++k) {
      a[k] = coef();
      ax += a[k] * x0[k];
    }
    const bool eq = u(g) < 0.2;
    // Slack 0 on some rows makes the start degenerate.
    const double holgura = eq || u(g) < 0.3 ? 0.0 : 2 * u(g);
    lp.A.push_back(a);
    lp.b.push_back(holgura - ax);
    lp.eq.push_back(eq);
  }
  // Keeps the objective bounded whatever the free variables.
  std::vector<double> tope(n, -1.0);
  double s0 = 0;
  for (int k = 0; k < n; ++k) s0 += x0[k];
  lp.A.push_back(tope);
  lp.b.push_back(s0 + 10);
  lp.eq.push_back(false);
  return lp;
}

TEST(SimplexRandom, StrongDualityAndComplementarySlackness) {
  struct Tam {
    int m, n, reps;
    double ceros = 0.3;
  };
  // The sparse sizes keep rows short through the solve, as dispatch
  // problems do; the others fill in.
  const std::vector<Tam> tams = {{1, 1, 25},   {3, 2, 25},   {2, 5, 25},         {8, 8, 25},        {15, 30, 25},
                                 {40, 20, 25}, {60, 120, 3}, {30, 90, 10, 0.95}, {60, 40, 10, 0.9}, {80, 240, 3, 0.98}};
  for (bool enteros : {false, true}) {
    for (const Tam& t : tams) {
      std::mt19937 g(1234 + t.m * 100 + t.n + (enteros ? 7 : 0));
      TSimplex reusado(t.m + 2, t.n + 1);  // one object across problems, as the engine does
      for (int rep = 0; rep < t.reps; ++rep) {
        SCOPED_TRACE(testing::Message() << t.m << "x" << t.n << " ceros " << t.ceros << (enteros ? " integer" : "")
                                        << " #" << rep);
        const LP lp = loteriaLP(g, t.m, t.n, enteros, t.ceros);
        TCodigoSimplex rc;
        auto s = resolverLP(lp, rc);
        ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s->mensajeDeError;
        verificarCertificado(*s, lp);

        reusado.reiniciar();
        cargar(reusado, lp);
        ASSERT_EQ(reusado.resolver(), TCodigoSimplex::Optimo);
        EXPECT_EQ(reusado.valorObjetivo(), s->valorObjetivo()) << "reset object differs from a fresh one";
      }
    }
  }
}

// A solved tableau is a valid start: tightening a bound and solving again
// gives what a fresh solve of the tightened problem gives.
TEST(SimplexRandom, ResolveFromSolvedCopyAfterBoundChange) {
  std::mt19937 g(99);
  TSimplex reciclada(12, 13);  // refilled by copiarDesde, over what its last solve left
  for (int rep = 0; rep < 30; ++rep) {
    SCOPED_TRACE(rep);
    LP lp = loteriaLP(g, 10, 12, rep % 2 == 0);
    TCodigoSimplex rc;
    auto s = resolverLP(lp, rc);
    ASSERT_EQ(rc, TCodigoSimplex::Optimo);
    int k = rep % lp.n();
    if (lp.fija[k]) continue;
    const double v = s->valorVariable(k + 1);
    const bool arriba = rep % 3 == 0;
    if (arriba) {
      lp.lo[k] = std::min(v + 0.5, std::isnan(lp.hi[k]) ? v + 0.5 : lp.hi[k]);
    } else {
      lp.hi[k] = std::max(lp.lo[k], v - 0.5);
    }
    auto copia = TSimplex::CreateCopia(*s);
    if (arriba)
      copia->set_cotaInf(k + 1, lp.lo[k]);
    else
      copia->set_cotaSup(k + 1, lp.hi[k]);
    auto fresco = resolverLP(lp, rc);
    const TCodigoSimplex rcCopia = copia->resolver();
    ASSERT_EQ(rcCopia == TCodigoSimplex::Optimo, rc == TCodigoSimplex::Optimo)
        << copia->mensajeDeError << " / " << fresco->mensajeDeError;
    if (rc != TCodigoSimplex::Optimo) continue;
    EXPECT_NEAR(copia->valorObjetivo(), fresco->valorObjetivo(), 1e-7);
    verificarCertificado(*copia, lp);
    // The original is untouched by the copy's solve.
    EXPECT_NEAR(s->valorVariable(k + 1), v, 0.0);

    // A refilled tableau takes the very steps of a new copy.
    ASSERT_EQ(reciclada.nf, s->nf);
    ASSERT_EQ(reciclada.nc, s->nc);
    reciclada.copiarDesde(*s);
    if (arriba)
      reciclada.set_cotaInf(k + 1, lp.lo[k]);
    else
      reciclada.set_cotaSup(k + 1, lp.hi[k]);
    ASSERT_EQ(reciclada.resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(reciclada.valorObjetivo(), copia->valorObjetivo());
    EXPECT_EQ(reciclada.iteracionesUltimaResolucion(), copia->iteracionesUltimaResolucion());
  }
}

// ------------------------------------------------------------ dispatch

// A meshed network's dispatch over P postes, as the engine builds it: per
// node and poste a balance equality; three thermals with a technical
// minimum as lower bound; a ring of arcs plus chords to the opposite node,
// both ways, with losses; three rationing steps that can cover the demand.
// Rows stay short, so the solve walks them through their lists.
LP despachoLP(std::mt19937& g, int N, int P) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::pair<int, int>> arcos;
  for (int n = 0; n < N; ++n) arcos.push_back({n, (n + 1) % N});
  for (int n = 0; n < N / 2; ++n) arcos.push_back({n, n + N / 2});
  LP lp;
  const int m = N * P;
  auto columna = [&](double costo, double lo, double hi) {
    for (auto& fila : lp.A) fila.push_back(0.0);
    lp.c.push_back(-costo);
    lp.lo.push_back(lo);
    lp.hi.push_back(hi);
    return static_cast<int>(lp.c.size()) - 1;
  };
  lp.A.assign(m, {});
  lp.eq.assign(m, true);
  for (int f = 0; f < m; ++f) lp.b.push_back(-(300 + 400 * u(g)));
  for (int n = 0; n < N; ++n)
    for (int t = 0; t < 3; ++t) {
      const double pmax = 50 + 100 * u(g), costo = 20 + 100 * u(g);
      for (int p = 0; p < P; ++p) lp.A[n * P + p][columna(costo, 0.3 * pmax * u(g), pmax)] = 1.0;
    }
  for (const auto& [a, b] : arcos) {
    const double cap = 100 + 200 * u(g), perdida = 0.01 + 0.04 * u(g);
    for (int sentido = 0; sentido < 2; ++sentido)
      for (int p = 0; p < P; ++p) {
        const int k = columna(0.0, 0.0, cap);
        lp.A[(sentido == 0 ? a : b) * P + p][k] = -1.0;
        lp.A[(sentido == 0 ? b : a) * P + p][k] = 1.0 - perdida;
      }
  }
  const double fraccion[3] = {0.05, 0.10, 0.85}, costoFalla[3] = {400, 1200, 3000};
  for (int n = 0; n < N; ++n)
    for (int e = 0; e < 3; ++e)
      for (int p = 0; p < P; ++p) lp.A[n * P + p][columna(costoFalla[e], 0.0, -fraccion[e] * lp.b[n * P + p])] = 1.0;
  lp.completar();
  return lp;
}

TEST(SimplexDespacho, MeshedNetworkCertificate) {
  struct {
    int N, P;
  } tams[] = {{3, 1}, {5, 2}, {8, 3}, {12, 3}, {16, 4}};
  for (const auto& t : tams)
    for (unsigned semilla = 1; semilla <= 3; ++semilla) {
      SCOPED_TRACE(testing::Message() << t.N << " nodes x " << t.P << " postes, seed " << semilla);
      std::mt19937 g(semilla);
      LP lp = despachoLP(g, t.N, t.P);
      TCodigoSimplex rc;
      auto s = resolverLP(lp, rc);
      ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s->mensajeDeError;
      verificarCertificado(*s, lp);
      // Fixing a variable that sits in a row, away from its value, and
      // solving on from the solved tableau, as a branch does, gives the
      // fixed problem's optimum.
      int k = 0;
      while (k < lp.n() && internos(*s).iix[k + 1] > 0) ++k;
      ASSERT_LT(k, lp.n());
      const double v = 0.5 * (lp.lo[k] + s->valorVariable(k + 1));
      auto copia = TSimplex::CreateCopia(*s);
      copia->set_variableFija(k + 1, v);
      lp.fija[k] = true;
      lp.lo[k] = lp.hi[k] = v;
      ASSERT_EQ(copia->resolver(), TCodigoSimplex::Optimo) << copia->mensajeDeError;
      verificarCertificado(*copia, lp);
      auto fresco = resolverLP(lp, rc);
      ASSERT_EQ(rc, TCodigoSimplex::Optimo);
      EXPECT_NEAR(copia->valorObjetivo(), fresco->valorObjetivo(), 1e-9 * std::abs(fresco->valorObjetivo()));
    }
}

// ------------------------------------------------------------ bounds

TEST(SimplexBounds, LowerBoundShiftsConstantsAndUpperBoundStaysAbsolute) {
  TSimplex s(3, 3);
  s.setElem(1, 1, 2.0);
  s.setElem(1, 3, 1.0);
  s.setElem(2, 1, -1.0);
  s.setElem(2, 3, 7.0);
  s.setElem(3, 1, 3.0);
  s.setElem(3, 3, 0.25);
  s.set_cotaInf(1, 5.0);
  EXPECT_EQ(s.getElem(1, 3), 11.0);
  EXPECT_EQ(s.getElem(2, 3), 2.0);
  EXPECT_EQ(s.getElem(3, 3), 15.25);
  EXPECT_EQ(s.valorVariable(1), 5.0) << "an unsolved variable sits at its lower bound";
  s.set_cotaInf(1, 0.0);
  EXPECT_EQ(s.getElem(1, 3), 1.0);
  EXPECT_EQ(s.getElem(2, 3), 7.0);
  EXPECT_EQ(s.getElem(3, 3), 0.25);

  s.set_cotaInf(2, 4.0);
  s.set_cotaSup(2, 10.0);
  EXPECT_EQ(internos(s).x_sup[2], 6.0);
  EXPECT_EQ(internos(s).flg_x[2], 1);
  s.set_cotaInf(2, 5.0);
  EXPECT_EQ(internos(s).x_sup[2], 5.0);
  EXPECT_EQ(internos(s).x_inf[2] + internos(s).x_sup[2], 10.0);

  s.reiniciar();
  EXPECT_EQ(s.valorVariable(2), 0.0);
  EXPECT_EQ(internos(s).x_sup[2], 0.0);
  EXPECT_EQ(internos(s).flg_x[2], 0);
  EXPECT_EQ(s.getElem(1, 1), 0.0);
  EXPECT_EQ(s.mensajeDeError, "???");
}

TEST(SimplexBounds, FixingAndEqualityMarksCountOnce) {
  // max x1 + x2, x1 + x2 <= 10; x1 fixed at 3 and then again at 4.
  TSimplex s(2, 3);
  s.setElem(1, 1, -1);
  s.setElem(1, 2, -1);
  s.setElem(1, 3, 10);
  s.setElem(2, 1, 1);
  s.setElem(2, 2, 1);
  s.set_variableFija(1, 3.0);
  s.set_variableFija(1, 4.0);
  EXPECT_EQ(internos(s).cnt_varfijas, 1);
  EXPECT_EQ(s.cotaInf(1), 4.0);
  EXPECT_EQ(internos(s).x_sup[1], 0.0) << "a re-fixed variable keeps no range";
  s.set_restriccionIgualdad(1);
  s.set_restriccionIgualdad(1);
  EXPECT_EQ(internos(s).cnt_igualdades, 1);
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo) << s.mensajeDeError;
  EXPECT_DOUBLE_EQ(s.valorVariable(1), 4.0);
  EXPECT_DOUBLE_EQ(s.valorVariable(2), 6.0);
  EXPECT_DOUBLE_EQ(s.valorRestriccion(1), 0.0);
}

TEST(SimplexBounds, EveryFixedColumnIsRetired) {
  // Three fixed columns left of a free one: retiring the first brings the
  // free one in, and the next swap brings a fixed one into the scanned place.
  LP lp({{-1, -1, -1, -1}}, {20}, {}, {1, 2, 3, 1}, 0, {1, 2, 3, 0}, {kNone, kNone, kNone, kNone},
        {true, true, true, false});
  TCodigoSimplex rc;
  auto s = resolverLP(lp, rc);
  ASSERT_EQ(rc, TCodigoSimplex::Optimo);
  EXPECT_EQ(internos(*s).cnt_columnasRetiradas, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(s->valorVariable(k), k);
  EXPECT_EQ(s->valorVariable(4), 14.0);
}

// ------------------------------------------------------------ outcomes

TEST(SimplexOutcomes, CodesAndMessages) {
  struct Caso {
    const char* nombre;
    LP lp;
    TCodigoSimplex rc;
    const char* mensaje;
    std::vector<double> x;
  };
  const char* infact = "PROBLEMA INFACTIBLE - Buscando factibilidad";
  const char* igual = "PROBLEMA INFACTIBLE - No logré resolver las restricciones de igualdad.";
  const std::vector<Caso> casos = {
      {"x - 5 >= 0 con x <= 3", {{{1}}, {-5}, {}, {1}, 0, {0}, {3}}, TCodigoSimplex::Infactible, infact, {}},
      {"sin restricciones, acotada: cambio de cota",
       {{}, {}, {}, {2}, 0, {1}, {4}},
       TCodigoSimplex::Optimo,
       nullptr,
       {4}},
      {"sin restricciones, no acotada",
       {{}, {}, {}, {2}},
       TCodigoSimplex::NoAcotado,
       "Error -- NO encontramos pivote bueno dando paso",
       {}},
      {"objetivo nulo", {{{-1, -1}, {1, -1}}, {6, 1}, {}, {0, 0}}, TCodigoSimplex::Optimo, nullptr, {0, 0}},
      {"igualdad nula redundante",
       {{{0, 0}, {-1, -1}}, {0, 4}, {true, false}, {1, 1}},
       TCodigoSimplex::Optimo,
       nullptr,
       {}},
      {"igualdad nula con constante -1",
       {{{0, 0}, {-1, -1}}, {-1, 4}, {true, false}, {1, 1}},
       TCodigoSimplex::IgualdadesInfactibles,
       igual,
       {}},
      // Parallel equalities that disagree: the second is left as 0·x + 2 = 0
      // or 0·x − 2 = 0 depending on how it is written; both are infeasible.
      {"igualdades paralelas (+)",
       {{{1, 1}, {-1, -1}}, {-10, 12}, {true, true}, {1, 0}},
       TCodigoSimplex::IgualdadesInfactibles,
       igual,
       {}},
      {"igualdades paralelas (-)",
       {{{1, 1}, {1, 1}}, {-10, -12}, {true, true}, {1, 0}},
       TCodigoSimplex::IgualdadesInfactibles,
       igual,
       {}},
      {"constante -5e-8 es cero", {{{-1}}, {-5e-8}, {}, {1}}, TCodigoSimplex::Optimo, nullptr, {0}},
      {"constante -5e-7 no lo es", {{{-1}}, {-5e-7}, {}, {1}}, TCodigoSimplex::Infactible, infact, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TCodigoSimplex rc;
    auto s = resolverLP(c.lp, rc);
    EXPECT_EQ(rc, c.rc) << s->mensajeDeError;
    if (c.mensaje) {
      EXPECT_EQ(s->mensajeDeError, c.mensaje);
    }
    for (size_t k = 0; rc == TCodigoSimplex::Optimo && k < c.x.size(); ++k)
      EXPECT_NEAR(s->valorVariable(k + 1), c.x[k], 1e-12);
  }
}

// An upper bound below the lower one leaves no feasible point, whichever way
// the objective pushes and wherever the variable sits.
TEST(SimplexOutcomes, UpperBoundBelowLowerBoundIsInfeasible) {
  struct {
    const char* nombre;
    double costo, lo, hi;
    bool basica;  // solved once with loose bounds first, so x sits in a row
  } casos[] = {
      {"cota superior negativa, x hacia abajo", -1, 0, -1, false},
      {"cota superior negativa, x hacia arriba", 1, 0, -1, false},
      {"cota inferior sobre la superior", 1, 3, 2, false},
      {"cota inferior sobre la superior, x en una fila", 1, 3, 2, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // max costo·x, 10 − x >= 0.
    TSimplex s(2, 2);
    s.setElem(1, 1, -1);
    s.setElem(1, 2, 10);
    s.setElem(2, 1, c.costo);
    if (c.basica) {
      ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
      ASSERT_LT(internos(s).iix[1], 0);
    }
    s.set_cotaSup(1, c.hi);
    s.set_cotaInf(1, c.lo);
    EXPECT_EQ(s.resolver(), TCodigoSimplex::Infactible) << "x = " << s.valorVariable(1);
    EXPECT_EQ(s.mensajeDeError.rfind("PROBLEMA INFACTIBLE - Buscando factibilidad", 0), 0u) << s.mensajeDeError;
    EXPECT_NE(s.mensajeDeError.find("Var1"), std::string::npos) << s.mensajeDeError;
  }
}

// Every comparison with NaN is false, so a NaN or infinite entry slips past
// the ratio tests and the feasibility checks and can come back as an
// optimum. The solve refuses it before any pivot, naming where it is.
TEST(SimplexOutcomes, NonFiniteEntriesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    const char* nombre;
    std::function<void(TSimplex&)> estropear;
    const char* donde;
  };
  // max x1 + x2 subject to 4 − x1 >= 0 and 6 − x1 − x2 >= 0.
  const std::vector<Caso> casos = {
      {"NaN objective coefficient", [&](TSimplex& s) { s.setElem(3, 1, nan); }, "(NaN) en la fila max, columna Var1"},
      {"NaN coefficient", [&](TSimplex& s) { s.setElem(1, 2, nan); }, "(NaN) en la fila Res1, columna Var2"},
      {"infinite constant", [&](TSimplex& s) { s.setElem(2, 3, inf); }, "(+Inf) en la fila Res2, columna ti"},
      {"infinite objective constant", [&](TSimplex& s) { s.setElem(3, 3, -inf); }, "(-Inf) en la fila max, columna ti"},
      // The bound spreads into the constants; the bound is what is named.
      {"NaN lower bound", [&](TSimplex& s) { s.set_cotaInf(1, nan); }, "(NaN) en la cota inferior de Var1"},
      {"infinite upper bound", [&](TSimplex& s) { s.set_cotaSup(2, inf); }, "(+Inf) en la cota superior de Var2"},
      {"NaN fixed value", [&](TSimplex& s) { s.set_variableFija(2, nan); }, "(NaN) en la cota inferior de Var2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TSimplex s(3, 3);
    cargar(s, {{{-1, 0}, {-1, -1}}, {4, 6}, {}, {1, 1}});
    c.estropear(s);
    EXPECT_EQ(s.resolver(), TCodigoSimplex::NoFinito) << "z = " << s.valorObjetivo();
    EXPECT_EQ(s.mensajeDeError, std::string("PROBLEMA MAL PLANTEADO - valor no finito ") + c.donde);
  }

  // Names come from the callbacks, and follow what a row or column holds
  // after a solve: x2 leaves its column for row 2, whose slack takes it.
  TSimplex s(
      3, 3, [](std::string& n, int32_t k) { n = "gen" + std::to_string(k); },
      [](std::string& n, int32_t k) { n = "nodo" + std::to_string(k); });
  cargar(s, {{{-1, 0}, {-1, -1}}, {4, 6}, {}, {0, 1}});
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
  ASSERT_EQ(internos(s).iix[2], -2);
  s.setElem(2, 1, nan);
  EXPECT_EQ(s.resolver(), TCodigoSimplex::NoFinito);
  EXPECT_EQ(s.mensajeDeError, "PROBLEMA MAL PLANTEADO - valor no finito (NaN) en la fila gen2, columna gen1");
}

TEST(SimplexOutcomes, RedundantZeroEqualityJoinsTheRedundantBlock) {
  TCodigoSimplex rc;
  auto s = resolverLP({{{0, 0}, {-1, -1}, {-1, 0}}, {0, 4, 3}, {true, false, false}, {1, 2}}, rc);
  ASSERT_EQ(rc, TCodigoSimplex::Optimo);
  EXPECT_EQ(internos(*s).cnt_RestriccionesRedundantes, 1);
  EXPECT_EQ(s->valorRestriccion(1), 0.0);
  EXPECT_NEAR(s->valorObjetivo(), 8.0, 1e-12);
  EXPECT_NEAR(s->valorVariable(2), 4.0, 1e-12);
}

TEST(SimplexOutcomes, RatioTiesPreferOwnBoundThenLowestRow) {
  // Own bound and two rows all block at 2: the bound flip wins, x stays in
  // its column (complemented) and both rows keep their slacks in the basis.
  TCodigoSimplex rc;
  auto s = resolverLP({{{-1}, {-1}}, {2, 2}, {}, {1}, 0, {0}, {2}}, rc);
  ASSERT_EQ(rc, TCodigoSimplex::Optimo);
  EXPECT_EQ(s->valorVariable(1), 2.0);
  EXPECT_EQ(s->costoReducido(1), 1.0);
  EXPECT_EQ(s->multiplicadorRestriccion(1), 0.0);
  EXPECT_EQ(s->multiplicadorRestriccion(2), 0.0);
  // Without a bound the first of the tied rows leaves.
  s = resolverLP({{{-1}, {-2}}, {2, 4}, {}, {1}}, rc);
  ASSERT_EQ(rc, TCodigoSimplex::Optimo);
  EXPECT_EQ(s->multiplicadorRestriccion(1), -1.0);
  EXPECT_EQ(s->multiplicadorRestriccion(2), 0.0);
}

TEST(SimplexOutcomes, BasicVariableAboveNewUpperBound) {
  // max x, x <= 4 as a row: x ends in a row at 4. Lowering its bound just
  // below 4 and solving again either snaps it to the bound (within 1e-7) or
  // repairs the row through the feasibility phase.
  for (double exceso : {5e-8, 1e-6}) {
    SCOPED_TRACE(exceso);
    TCodigoSimplex rc;
    auto s = resolverLP({{{-1}}, {4}, {}, {1}}, rc);
    ASSERT_EQ(rc, TCodigoSimplex::Optimo);
    ASSERT_LT(internos(*s).iix[1], 0) << "x should be basic";
    s->set_cotaSup(1, 4 - exceso);
    ASSERT_EQ(s->resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(s->valorVariable(1), 4 - exceso);
    if (exceso < 1e-7) {
      EXPECT_EQ(s->valorRestriccion(1), 0.0) << "the constant is set to the bound, the row is not pivoted";
    } else {
      EXPECT_NEAR(s->valorRestriccion(1), exceso, 1e-15);
    }
  }
}

// Beale (1955): cycles under the largest-coefficient rule with ties to the
// lowest row. Optimum 1/20 at x1 = 1/25, x3 = 1. relleno adds that many
// variables, each in a row of its own (x ≤ 1) and out of the objective: the
// steps are the same, but the tableau is then sparse and walked through its
// lists.
LP beale(int relleno = 0) {
  LP lp{
      {{-0.25, 60, 1.0 / 25, -9}, {-0.5, 90, 1.0 / 50, -3}, {0, 0, -1, 0}}, {0, 0, 1}, {}, {0.75, -150, 1.0 / 50, -6}};
  for (auto& fila : lp.A) fila.resize(4 + relleno, 0.0);
  lp.c.resize(4 + relleno, 0.0);
  for (int k = 0; k < relleno; ++k) {
    std::vector<double> fila(4 + relleno, 0.0);
    fila[4 + k] = -1.0;
    lp.A.push_back(fila);
    lp.b.push_back(1.0);
  }
  return lp;
}

TEST(SimplexCycling, BealeTerminatesWithTheOptimum) {
  int32_t pasos = -1;
  for (int relleno : {0, 20}) {
    SCOPED_TRACE(relleno);
    TCodigoSimplex rc;
    auto s = resolverLP(beale(relleno), rc);
    ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s->mensajeDeError;
    EXPECT_NEAR(s->valorObjetivo(), 0.05, 1e-12);
    EXPECT_NEAR(s->valorVariable(1), 0.04, 1e-12);
    EXPECT_NEAR(s->valorVariable(3), 1.0, 1e-12);
    verificarCertificado(*s, [&] {
      LP lp = beale(relleno);
      lp.completar();
      return lp;
    }());
    if (pasos >= 0) {
      EXPECT_EQ(s->iteracionesUltimaResolucion(), pasos);
    }
    pasos = s->iteracionesUltimaResolucion();
  }
}

// Beale's objective as a row to repair: the feasibility phase pivots on it as
// the optimality phase does on the objective, so it cycles the same way.
TEST(SimplexCycling, BealeAsAnInfeasibleRowTerminates) {
  for (int relleno : {0, 20})
    for (double meta : {0.04, 0.06}) {
      SCOPED_TRACE(testing::Message() << meta << ", relleno " << relleno);
      LP lp = beale(relleno);
      lp.A.push_back(lp.c);
      lp.b.push_back(-meta);
      lp.c.assign(lp.n(), 0.0);
      TCodigoSimplex rc;
      auto s = resolverLP(lp, rc);
      if (meta < 0.05) {
        ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s->mensajeDeError;
        EXPECT_GE(s->valorRestriccion(lp.m()), 0.0);
      } else {
        EXPECT_EQ(rc, TCodigoSimplex::Infactible) << s->mensajeDeError;
      }
    }
}

// The cap holds in every phase: Beale's cycle, and the equality phase of a
// dispatch whose rows are all balances.
TEST(SimplexCycling, IterationCapReturnsItsCode) {
  std::mt19937 g(5);
  const LP despacho = despachoLP(g, 12, 3);
  for (const LP& lp : {beale(), despacho}) {
    SCOPED_TRACE(lp.m());
    auto s = std::make_unique<TSimplex>(lp.m() + 1, lp.n() + 1);
    cargar(*s, lp);
    s->maxIteraciones = 3;
    EXPECT_EQ(s->resolver(), TCodigoSimplex::LimiteIteraciones);
    EXPECT_NE(s->mensajeDeError.find("límite de 3 iteraciones"), std::string::npos) << s->mensajeDeError;
    EXPECT_EQ(s->iteracionesUltimaResolucion(), 4);
  }
}

// ------------------------------------------------------------ allowed violations

TEST(SimplexViolations, RaisesTheUpperBoundOfTheListedVariable) {
  LP lp{{{1}}, {-5}, {}, {1}, 0, {0}, {3}};
  auto s = std::make_unique<TSimplex>(2, 2);
  cargar(*s, lp);
  auto v = std::make_unique<ViolacionPermitida>();
  v->ires = 1;
  v->ivars = {1};
  s->violacionesPermitidas->items.push_back(std::move(v));
  ASSERT_EQ(s->resolver(), TCodigoSimplex::Optimo) << s->mensajeDeError;
  // The bound flip leaves the row at −2; the relaxation steps 1.015 times that.
  EXPECT_NEAR(s->valorVariable(1), 5.03, 1e-12);
  EXPECT_NEAR(internos(*s).x_sup[1], 5.03, 1e-12);
  EXPECT_EQ(s->cnt_violacionesUsadas, 1);
  EXPECT_TRUE(s->violacionesPermitidas->items[0]->usada);
}

TEST(SimplexViolations, UnusedColumnVariableRaises) {
  auto s = std::make_unique<TSimplex>(2, 2);
  cargar(*s, {{{-1}}, {-5}, {}, {1}});
  auto v = std::make_unique<ViolacionPermitida>();
  v->ires = 1;
  v->ivars = {1};
  s->violacionesPermitidas->items.push_back(std::move(v));
  try {
    s->resolver();
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TSimplex.intentarModificarCotaSupParaResolverRes: la variable a la que se le va a intentar cambiar "
              "la cota superior aun no ha sido utilizada. variable: Var1");
  }
}

// ------------------------------------------------------------ names, sizes, copies

TEST(SimplexLife, NamesCallbacksAndAbstractIntegerOperations) {
  TSimplex s(3, 4);
  EXPECT_EQ(s.nombreColumna(3), "Var3");
  EXPECT_EQ(s.nombreFila(2), "Res2");
  TSimplex t(
      3, 4, [](std::string& n, int32_t k) { n = "gen" + std::to_string(k); },
      [](std::string& n, int32_t k) { n = "nodo" + std::to_string(k); });
  EXPECT_EQ(t.nombreColumna(1), "gen1");
  EXPECT_EQ(t.nombreFila(2), "nodo2");
  t.setElem(1, 2, 1.0);
  TInternosSimplex::intercambiar(t, 1, 2);
  EXPECT_EQ(t.nombreFila(1), "gen2");
  EXPECT_EQ(t.nombreColumna(2), "nodo1");
  EXPECT_EQ(internos(t).iix[2], -1);
  EXPECT_EQ(internos(t).iiy[1], -2);

  struct {
    std::function<void()> llamar;
    const char* texto;
  } abstractas[] = {
      {[&] { s.set_entera(1, 1, 1); }, "TSimplex.set_entera ES ABSTRACTA, NO DEBE LLAMARLA"},
      {[&] { s.set_EnteraConAcople(1, 1, 1, 2, 1); }, "TSimplex.set_EnteraConAcople ES ABSTRACTA, NO DEBE LLAMARLA"},
      {[&] { s.set_EnteraConAcoples(1, 1, 1, {}); }, "TSimplex.set_EnteraConAcoples ES ABSTRACTA, NO DEBE LLAMARLA"},
  };
  for (auto& a : abstractas) {
    try {
      a.llamar();
      ADD_FAILURE() << "no exception for " << a.texto;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), a.texto);
    }
  }
}

TEST(SimplexLife, SwitchingOffAConstraintWithAZeroColumnRaises) {
  TSimplex s(3, 3);
  s.setElem(1, 1, 2.0);
  s.setElem(2, 1, 1.0);
  TInternosSimplex::intercambiar(s, 1, 1);  // constraint 1's slack now in column 1
  s.setElem(1, 1, 0.0);
  s.setElem(2, 1, 0.0);
  EXPECT_THROW(TInternosSimplex::desactivarRestriccion(s, 1), std::runtime_error);
  s.setElem(2, 1, 0.5);
  TInternosSimplex::desactivarRestriccion(s, 1);
  EXPECT_EQ(internos(s).cnt_RestriccionesRedundantes, 1);
  EXPECT_EQ(internos(s).iiy[1], 1);
}

TEST(SimplexLife, SizesBeyondSixteenBitHeadersAreRefused) {
  EXPECT_THROW(TSimplex(32768, 2), std::runtime_error);
  EXPECT_THROW(TSimplex(2, 32768), std::runtime_error);
  EXPECT_THROW(TSimplex(0, 2), std::runtime_error);
  TSimplex grande(2, 32767);
  EXPECT_EQ(internos(grande).top[32766], -32766);
  EXPECT_EQ(grande.nombreColumna(32766), "Var32766");
}

TEST(SimplexLife, CopyIsIndependentButSharesTheViolationList) {
  TCodigoSimplex rc;
  auto s = resolverLP({{{-1, 0}, {0, -2}, {-3, -2}}, {4, 12, 18}, {}, {3, 5}}, rc);
  ASSERT_EQ(rc, TCodigoSimplex::Optimo);
  auto c = TSimplex::CreateCopia(*s);
  EXPECT_EQ(c->violacionesPermitidas.get(), s->violacionesPermitidas.get());
  EXPECT_EQ(c->mensajeDeError, "");
  EXPECT_EQ(c->valorObjetivo(), 36.0);
  c->setElem(c->nf, c->nc, -1.0);
  c->set_cotaInf(1, 1.0);
  EXPECT_EQ(s->valorObjetivo(), 36.0);
  EXPECT_EQ(s->cotaInf(1), 0.0);
  TSimplex otroTamano(s->nf, s->nc + 1);
  EXPECT_THROW(otroTamano.copiarDesde(*s), std::runtime_error);
}

// ------------------------------------------------------------ dumps

TEST(SimplexDump, LayoutOfAnUnsolvedAndASolvedTableau) {
  TSimplex s(3, 3);
  s.setElem(1, 1, 1);
  s.setElem(1, 2, 2);
  s.setElem(1, 3, -3);
  s.setElem(2, 1, -1);
  s.setElem(2, 2, 0.5);
  s.setElem(2, 3, 2);
  s.setElem(3, 1, 1);
  s.setElem(3, 2, -1);
  s.set_cotaSup(1, 2.5);
  s.set_restriccionIgualdad(2);
  std::ostringstream o;
  s.dumpTabla(o);
  const std::string esperado =
      "NVariables:\t2\n"
      "NRestricciones:\t2\n"
      "cnt_varfijas:\t0\n"
      "cnt_RestriccionesRedundantes:\t0\n"
      "cnt_violacionesUsadas\t0\n"
      "violacionesPermitidas\n"
      "violacionesPermitidas.Count= \t0\n"
      "ires\tusada\tiViolacionAUsar\tnIvars\tivars[]\n"
      "*****************************\n"
      "x: \tVar1\tVar2\n"
      "x_inf:\t0e+00\t0e+00\n"
      "x_sup:\t2.5e+00\t0e+00\n"
      "flg_x:\t1\t0\n"
      "flg_y:\t0\t2\n"
      "top:\t-1\t-2\n"
      "left:\t1\t2\n"
      "----------------------\n"
      "sistema --------------\n"
      "......................\n"
      "-\tVar1\tVar2\tti\n"
      "Res1\t1e+00\t2e+00\t-3e+00\t>=0\t\t1\n"
      "Res2\t-1e+00\t5e-01\t2e+00\t= 0\t\t2\n"
      "max:\t1e+00\t-1e+00\t0e+00\n"
      "\n"
      "\t1\t2\t3\n";
  EXPECT_EQ(o.str(), esperado);

  // Solved: x1 = 2.2 sits in a row and shows its bound.
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo) << s.mensajeDeError;
  std::ostringstream p;
  s.dumpTabla(p);
  const std::string d = p.str();
  const int32_t fila = -internos(s).iix[1];
  ASSERT_GT(fila, 0);
  const std::string prefijo = "Var1\t";
  const auto ini = d.find("\n" + prefijo);
  ASSERT_NE(ini, std::string::npos) << d;
  const std::string linea = d.substr(ini + 1, d.find('\n', ini + 1) - ini - 1);
  EXPECT_NE(linea.find("\t>= 0\t <= 2.500\t" + std::to_string(fila)), std::string::npos) << linea;

  auto v = std::make_unique<ViolacionPermitida>();
  v->ires = 2;
  v->usada = true;
  v->ivars = {1, 2};
  s.violacionesPermitidas->items.push_back(std::move(v));
  std::ostringstream q;
  s.dumpTabla(q);
  EXPECT_NE(q.str().find("violacionesPermitidas.Count= \t1\nires\tusada\tiViolacionAUsar\tnIvars\tivars[]\n"
                         "2\tTRUE\t0\t2\t1\t2\n*****"),
            std::string::npos);
}

TEST(SimplexDump, DumpToFileOverwrites) {
  const auto ruta = std::filesystem::temp_directory_path() / "zelbar_simplex_dump_test.xlt";
  {
    std::ofstream f(ruta);
    f << std::string(10000, 'z');
  }
  TSimplex s(2, 2);
  s.setElem(1, 1, 1);
  s.dumpAArchivo(ruta.string(), "paso 7");
  std::ifstream f(ruta);
  std::stringstream leido;
  leido << f.rdbuf();
  std::ostringstream esperado;
  esperado << "InfoAdicional: paso 7\n";
  s.dumpTabla(esperado);
  EXPECT_EQ(leido.str(), esperado.str());
  std::filesystem::remove(ruta);
  EXPECT_THROW(s.dumpAArchivo("/nonexistent-folder/x.xlt", ""), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
