#include "numerics/mipsimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/numerics/internossimplex.h"

namespace zelbar {
namespace {

// max v·x subject to W_r − w_r·x >= 0 for each row r, x_k integer in 0..u_k.
struct Mochila {
  std::vector<std::vector<double>> w;
  std::vector<double> W, v;
  std::vector<int> u;
};

Mochila sortearMochila(std::mt19937& g, int n, int filas) {
  std::uniform_int_distribution<int> peso(1, 9), cota(1, 3);
  Mochila m;
  for (int k = 0; k < n; ++k) {
    m.v.push_back(peso(g));
    m.u.push_back(cota(g));
  }
  for (int r = 0; r < filas; ++r) {
    std::vector<double> fila;
    double total = 0;
    for (int k = 0; k < n; ++k) {
      fila.push_back(peso(g));
      total += fila.back() * m.u[k];
    }
    m.w.push_back(fila);
    m.W.push_back(std::floor(total * 0.4) + 0.5);
  }
  return m;
}

double fuerzaBruta(const Mochila& m) {
  const int n = static_cast<int>(m.v.size());
  std::vector<int> x(n, 0);
  double mejor = -1;
  for (;;) {
    bool ok = true;
    for (size_t r = 0; r < m.W.size() && ok; ++r) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += m.w[r][k] * x[k];
      ok = s <= m.W[r];
    }
    if (ok) {
      double val = 0;
      for (int k = 0; k < n; ++k) val += m.v[k] * x[k];
      mejor = std::max(mejor, val);
    }
    int k = 0;
    while (k < n && x[k] == m.u[k]) x[k++] = 0;
    if (k == n) return mejor;
    ++x[k];
  }
}

void cargarMochila(TMIPSimplex& s, const Mochila& m) {
  const int n = static_cast<int>(m.v.size());
  const int f = static_cast<int>(m.W.size());
  for (int r = 0; r < f; ++r) {
    for (int k = 0; k < n; ++k) s.setElem(r + 1, k + 1, -m.w[r][k]);
    s.setElem(r + 1, n + 1, m.W[r]);
  }
  for (int k = 0; k < n; ++k) s.setElem(f + 1, k + 1, m.v[k]);
  for (int k = 0; k < n; ++k) s.set_entera(k + 1, k + 1, m.u[k]);
}

// After a solve the tree is the path from the root to the incumbent, and
// only the root and the incumbent keep a tableau.
void verificarArbol(const TMIPSimplex& s) {
  const TFichaNodoProblema* n = s.raiz.get();
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->spx, nullptr);
  while (n != s.ElMejorNodoFactible) {
    ASSERT_TRUE((n->hijoInf == nullptr) != (n->hijoSup == nullptr)) << "a finished node keeps only its path";
    const TFichaNodoProblema* h = n->hijoInf ? n->hijoInf.get() : n->hijoSup.get();
    EXPECT_EQ(h->padre, n);
    EXPECT_EQ(h->ivarEntera, n->ivarRama);
    n = h;
    if (n != s.ElMejorNodoFactible) {
      EXPECT_EQ(n->spx, nullptr) << "a branched node below the root frees its tableau";
      EXPECT_EQ(n->estado, 4);
    }
  }
  EXPECT_EQ(n->estado, 3);
  EXPECT_NE(n->spx, nullptr);
  EXPECT_EQ(n->hijoInf, nullptr);
  EXPECT_EQ(n->hijoSup, nullptr);
}

TEST(MIPSimplexKnapsack, MatchesBruteForce) {
  std::mt19937 g(7);
  for (int rep = 0; rep < 40; ++rep) {
    const int n = 3 + rep % 4;
    const int filas = 1 + rep % 2;
    SCOPED_TRACE(testing::Message() << "#" << rep << " n=" << n << " rows=" << filas);
    const Mochila m = sortearMochila(g, n, filas);
    TMIPSimplex s(filas + 1, n + 1, n);
    cargarMochila(s, m);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_NEAR(s.valorObjetivo(), fuerzaBruta(m), 1e-9);
    double val = 0;
    for (int k = 0; k < n; ++k) {
      const double x = s.valorVariable(k + 1);
      EXPECT_NEAR(x, std::round(x), 1e-7);
      EXPECT_GE(x, -1e-9);
      EXPECT_LE(x, m.u[k] + 1e-9);
      val += m.v[k] * x;
    }
    for (int r = 0; r < filas; ++r) EXPECT_GE(s.valorRestriccion(r + 1), -1e-9);
    EXPECT_NEAR(val, s.valorObjetivo(), 1e-9);
    verificarArbol(s);

    // The same object, reset and loaded again, gives the same answer.
    const double z = s.valorObjetivo();
    s.reiniciar();
    EXPECT_EQ(s.raiz, nullptr);
    EXPECT_EQ(s.ElMejorNodoFactible, nullptr);
    cargarMochila(s, m);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(s.valorObjetivo(), z);
  }
}

// Knapsacks side by side, sharing no row: the variables and rows of each
// follow those of the one before. The integers are listed interleaved
// (1, 1 + n, 2, 2 + n, ... for knapsacks of n items) when intercalar.
void cargarMochilas(TMIPSimplex& s, const std::vector<Mochila>& ms, bool intercalar) {
  int32_t fila = 0;
  std::vector<int> cotas;
  for (const Mochila& m : ms) {
    const int32_t primera = static_cast<int32_t>(cotas.size()) + 1;
    for (size_t r = 0; r < m.W.size(); ++r) {
      ++fila;
      for (size_t k = 0; k < m.v.size(); ++k) s.setElem(fila, primera + static_cast<int32_t>(k), -m.w[r][k]);
      s.setElem(fila, s.nc, m.W[r]);
    }
    for (size_t k = 0; k < m.v.size(); ++k) s.setElem(s.nf, primera + static_cast<int32_t>(k), m.v[k]);
    cotas.insert(cotas.end(), m.u.begin(), m.u.end());
  }
  const size_t n = ms[0].v.size(), total = cotas.size();  // interleaving takes knapsacks of one size
  for (size_t i = 0; i < total; ++i) {
    const size_t j = intercalar ? (i % ms.size()) * n + i / ms.size() : i;
    s.set_entera(static_cast<int32_t>(i) + 1, static_cast<int32_t>(j) + 1, cotas[j]);
  }
}

// Knapsacks that share no row are searched one after the other: the nodes
// of the whole add up over the blocks rather than multiply, and the optimum
// is the sum of each one's by brute force. A single search over all the
// integers would branch every block's nodes under every other's.
TEST(MIPSimplexBlocks, IndependentBlocksAddTheirNodes) {
  std::mt19937 g(23);
  for (int rep = 0; rep < 12; ++rep) {
    const int bloques = 2 + rep % 2;
    const bool intercalar = rep % 4 >= 2;
    SCOPED_TRACE(testing::Message() << "#" << rep << " blocks=" << bloques << " interleaved=" << intercalar);
    std::vector<Mochila> ms;
    int32_t nodosSolos = 0, filas = 0, columnas = 0;
    double optimo = 0;
    for (int b = 0; b < bloques; ++b) {
      ms.push_back(sortearMochila(g, 6, 1 + b % 2));
      const Mochila& m = ms.back();
      TMIPSimplex sola(static_cast<int32_t>(m.W.size()) + 1, 7, 6);
      cargarMochila(sola, m);
      ASSERT_EQ(sola.resolver(), TCodigoSimplex::Optimo);
      EXPECT_EQ(sola.bloquesConEnteras(), 1);
      nodosSolos += sola.nodosResueltos();
      optimo += fuerzaBruta(m);
      filas += static_cast<int32_t>(m.W.size());
      columnas += 6;
    }
    TMIPSimplex s(filas + 1, columnas + 1, columnas);
    cargarMochilas(s, ms, intercalar);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(s.bloquesConEnteras(), bloques);
    EXPECT_NEAR(s.valorObjetivo(), optimo, 1e-9);
    // An LP with items of equal ratio may pick another of its optima when
    // the blocks are together, and branch on another variable: a few
    // nodes more than the sum, never the product.
    EXPECT_LE(s.nodosResueltos(), nodosSolos + nodosSolos / 10);
    double val = 0;
    int32_t var = 0;
    for (const Mochila& m : ms)
      for (int k = 0; k < 6; ++k) {
        const double x = s.valorVariable(++var);
        EXPECT_NEAR(x, std::round(x), 1e-7);
        val += m.v[k] * x;
      }
    for (int32_t r = 1; r <= filas; ++r) EXPECT_GE(s.valorRestriccion(r), -1e-9);
    EXPECT_NEAR(val, s.valorObjetivo(), 1e-9);
    verificarArbol(s);
  }
}

// A node stopped by the iteration cap could have hidden the optimum: the
// whole solve reports the cap, never a success or a plain "no solution".
TEST(MIPSimplexOutcomes, NodeAtTheIterationCapFailsTheSolve) {
  std::mt19937 g(11);
  const Mochila m = sortearMochila(g, 5, 2);
  TMIPSimplex s(3, 6, 5);
  cargarMochila(s, m);
  s.maxIteraciones = 1;  // copied into every node
  EXPECT_EQ(s.resolver(), TCodigoSimplex::LimiteIteraciones);
  EXPECT_NE(s.mensajeDeError.find("branch and bound"), std::string::npos) << s.mensajeDeError;

  s.reiniciar();
  cargarMochila(s, m);
  s.maxIteraciones = 0;
  EXPECT_EQ(s.resolver(), TCodigoSimplex::Optimo);
  EXPECT_NEAR(s.valorObjetivo(), fuerzaBruta(m), 1e-9);
}

// One plant: on/off n (var 1), power P (var 2), deficit (var 3); demand
// row 1: P + def − 60 = 0; row 2: 100·n − P >= 0. Cost F·n + P + 3·def.
struct CasoArranque {
  const char* nombre;
  double F;
  bool minimoTecnico;  // row 3: P − 40 >= 0, P bounded by 100
  bool acoplarMinimo;  // the coupling list also switches row 3 off
  double n, P, costo;
  int32_t resAcople = 2;  // the constraint coupled with P; below 1: none
};

TEST(MIPSimplexFixedCharge, CouplingsAgainstEnumeration) {
  // Enumerated by hand: n = 0 costs 3·60 = 180; n = 1 costs F + 60.
  const std::vector<CasoArranque> casos = {
      {"arranque barato", 50, false, false, 1, 60, 110},
      // The relaxation runs the plant at n = 0.6; only branching finds n = 0.
      {"arranque caro", 150, false, false, 0, 0, 180},
      {"mínimo técnico desacoplado al apagar", 150, true, true, 0, 0, 180},
      // Without switching row 3 off, n = 0 forces P = 0 against P >= 40.
      {"mínimo técnico sin desacoplar", 150, true, false, 1, 60, 210},
      // A coupling without a constraint fixes P at 0 with n and gives P no
      // bound: there is no coefficient to size one from.
      {"acople sin restricción, arranque barato", 50, false, false, 1, 60, 110, -1},
      {"acople sin restricción, arranque caro", 150, false, false, 0, 0, 180, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int nf = c.minimoTecnico ? 4 : 3;
    TMIPSimplex s(nf, 4, 1);
    s.setElem(1, 2, 1);
    s.setElem(1, 3, 1);
    s.setElem(1, 4, -60);
    s.setElem(2, 1, 100);
    s.setElem(2, 2, -1);
    if (c.minimoTecnico) {
      s.setElem(3, 2, 1);
      s.setElem(3, 4, -40);
    }
    s.setElem(nf, 1, -c.F);
    s.setElem(nf, 2, -1);
    s.setElem(nf, 3, -3);
    if (c.minimoTecnico) s.set_cotaSup(2, 100);
    s.set_restriccionIgualdad(1);
    if (c.acoplarMinimo)
      s.set_EnteraConAcoples(1, 1, 1, {{2, 2}, {2, 3}});
    else
      s.set_EnteraConAcople(1, 1, 1, 2, c.resAcople);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_NEAR(-s.valorObjetivo(), c.costo, 1e-9);
    EXPECT_NEAR(s.valorVariable(1), c.n, 1e-9);
    EXPECT_NEAR(s.valorVariable(2), c.P, 1e-9);
    EXPECT_NEAR(s.valorVariable(3), 60 - c.P, 1e-9);
    if (c.resAcople < 1) {
      EXPECT_EQ(internos(s).flg_x[2], 0) << "no bound from a row that does not exist";
    } else if (!c.minimoTecnico) {
      // An unbounded coupled variable gets 1.1 × the integer's upper bound
      // × its coefficient in the coupled row.
      EXPECT_EQ(internos(s).flg_x[2], 1);
      EXPECT_NEAR(internos(s).x_sup[2], 110, 1e-9);
    }
    if (c.n == 0) {
      const TSimplex& inc = *s.ElMejorNodoFactible->spx;
      EXPECT_EQ(std::abs(internos(inc).flg_x[2]), 2) << "the coupled variable is fixed";
      const bool fuera =
          internos(inc).iiy[2] >= 1 && internos(inc).iiy[2] <= internos(inc).cnt_RestriccionesRedundantes;
      EXPECT_EQ(fuera, c.resAcople >= 1) << "only a coupled row is switched off";
      EXPECT_EQ(s.valorRestriccion(2), 0.0);
    }
    verificarArbol(s);
  }
}

// A NaN in the problem reaches no node: the solve refuses it with the LP's
// code and text, naming the coefficient rather than the coupled variable's
// bound that would be built from it.
TEST(MIPSimplexOutcomes, NonFiniteEntryIsRefused) {
  for (bool acoplar : {false, true}) {
    SCOPED_TRACE(acoplar);
    // max n + P subject to 100·n − P >= 0 and 60 − P >= 0, n in 0..1.
    TMIPSimplex s(3, 3, 1);
    s.setElem(1, 1, std::numeric_limits<double>::quiet_NaN());
    s.setElem(1, 2, -1);
    s.setElem(2, 2, -1);
    s.setElem(2, 3, 60);
    s.setElem(3, 1, 1);
    s.setElem(3, 2, 1);
    if (acoplar)
      s.set_EnteraConAcople(1, 1, 1, 2, 1);
    else
      s.set_entera(1, 1, 1);
    EXPECT_EQ(s.resolver(), TCodigoSimplex::NoFinito);
    EXPECT_EQ(s.mensajeDeError, "PROBLEMA MAL PLANTEADO - valor no finito (NaN) en la fila Res1, columna Var1");
    EXPECT_EQ(s.ElMejorNodoFactible, nullptr);
  }
}

TEST(MIPSimplexOutcomes, RootIntegralInfeasibleAndIntegralityTolerance) {
  {
    SCOPED_TRACE("integral root");
    TMIPSimplex s(1, 3, 2);
    s.setElem(1, 1, 1);
    s.setElem(1, 2, 1);
    s.set_entera(1, 1, 2);
    s.set_entera(2, 2, 3);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(s.ElMejorNodoFactible, s.raiz.get());
    EXPECT_EQ(s.raiz->estado, 3);
    EXPECT_EQ(s.raiz->hijoInf, nullptr);
    EXPECT_EQ(s.raiz->hijoSup, nullptr);
    EXPECT_EQ(s.valorObjetivo(), 5.0);
  }
  {
    SCOPED_TRACE("2n = 1 has no integer solution");
    TMIPSimplex s(2, 2, 1);
    s.setElem(1, 1, 2);
    s.setElem(1, 2, -1);
    s.set_restriccionIgualdad(1);
    s.set_entera(1, 1, 3);
    EXPECT_EQ(s.resolver(), TCodigoSimplex::SinSolucionEntera);
    EXPECT_EQ(s.ElMejorNodoFactible, nullptr);
    EXPECT_THROW(s.valorVariable(1), std::runtime_error);
    EXPECT_EQ(s.raiz->estado, 4);
  }
  // max n subject to n <= v: within 1e-7 above an integer counts as
  // integral, below it does not (the child n >= 3 is then feasible within
  // the solver's 1e-7 on constants).
  struct {
    double v, n;
    bool enRaiz;
  } tolerancias[] = {{3.00000005, 3.00000005, true}, {2.99999995, 3.0, false}, {2.5, 2.0, false}};
  for (const auto& t : tolerancias) {
    SCOPED_TRACE(t.v);
    TMIPSimplex s(2, 2, 1);
    s.setElem(1, 1, -1);
    s.setElem(1, 2, t.v);
    s.setElem(2, 1, 1);
    s.set_entera(1, 1, 10);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    EXPECT_EQ(s.valorVariable(1), t.n);
    EXPECT_EQ(s.ElMejorNodoFactible == s.raiz.get(), t.enRaiz);
  }
}

// Without integer variables the problem's own tableau is solved, with the
// codes a root node would give: results are the LP's, a failure that a
// branch and bound would call "no integral solution" is -1, and the two
// untrustworthy outcomes keep their own codes.
TEST(MIPSimplexSinEnteras, SolvesInPlaceWithTheRootsCodes) {
  struct Caso {
    const char* nombre;
    // max c·x subject to a·x + b >= 0 per row, 0 <= x <= u (u < 0: none).
    std::vector<std::vector<double>> a;
    std::vector<double> b, c, u;
    int32_t maxIteraciones;
    TCodigoSimplex rc;
    const char* mensaje;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Caso> casos = {
      // Wyndor: max 3x + 5y, x <= 4, 2y <= 12, 3x + 2y <= 18; z = 36 at (2, 6).
      {"óptimo", {{-1, 0}, {0, -2}, {-3, -2}}, {4, 12, 18}, {3, 5}, {-1, -1}, 0, TCodigoSimplex::Optimo, nullptr},
      {"infactible",
       {{1, 0}},
       {-5},
       {1, 0},
       {3, -1},
       0,
       TCodigoSimplex::SinSolucionEntera,
       "PROBLEMA INFACTIBLE - Buscando factibilidad"},
      {"no acotado",
       {{1, -1}},
       {0},
       {1, 1},
       {-1, -1},
       0,
       TCodigoSimplex::SinSolucionEntera,
       "Error -- NO encontramos pivote bueno dando paso"},
      {"límite de iteraciones",
       {{-1, 0}, {0, -2}, {-3, -2}},
       {4, 12, 18},
       {3, 5},
       {-1, -1},
       1,
       TCodigoSimplex::LimiteIteraciones,
       "PROBLEMA NO RESUELTO - Se alcanzó el límite de 1 iteraciones del simplex (en un nodo del branch and bound)"},
      {"valor no finito",
       {{nan, 0}},
       {1},
       {1, 0},
       {-1, -1},
       0,
       TCodigoSimplex::NoFinito,
       "PROBLEMA MAL PLANTEADO - valor no finito (NaN) en la fila Res1, columna Var1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int m = static_cast<int>(c.a.size()), n = static_cast<int>(c.c.size());
    TMIPSimplex mip(m + 1, n + 1, 0);
    TSimplex lp(m + 1, n + 1);
    for (int vuelta = 0; vuelta < 2; ++vuelta) {  // the second over a reset object
      mip.reiniciar();
      for (TSimplex* t : {static_cast<TSimplex*>(&mip), &lp}) {
        t->reiniciar();
        for (int i = 0; i < m; ++i) {
          for (int k = 0; k < n; ++k) t->setElem(i + 1, k + 1, c.a[i][k]);
          t->setElem(i + 1, n + 1, c.b[i]);
        }
        for (int k = 0; k < n; ++k) {
          t->setElem(m + 1, k + 1, c.c[k]);
          if (c.u[k] >= 0) t->set_cotaSup(k + 1, c.u[k]);
        }
        t->maxIteraciones = c.maxIteraciones;
      }
      ASSERT_EQ(mip.resolver(), c.rc);
      EXPECT_EQ(mip.raiz, nullptr);
      EXPECT_EQ(mip.ElMejorNodoFactible, nullptr);
      if (c.mensaje) {
        EXPECT_EQ(mip.mensajeDeError, c.mensaje);
      }
      std::ostringstream volcado;
      mip.dumpTabla(volcado);
      const auto seccion = volcado.str().find("--dump de ElMejorNodoFactible--\n");
      if (c.rc != TCodigoSimplex::Optimo) {
        EXPECT_THROW(mip.valorObjetivo(), std::runtime_error);
        EXPECT_EQ(seccion, std::string::npos);
        continue;
      }
      ASSERT_EQ(lp.resolver(), TCodigoSimplex::Optimo);
      EXPECT_EQ(mip.valorObjetivo(), 36.0);
      EXPECT_EQ(mip.valorObjetivo(), lp.valorObjetivo());
      for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(mip.valorVariable(k), lp.valorVariable(k));
        EXPECT_EQ(mip.costoReducido(k), lp.costoReducido(k));
      }
      for (int i = 1; i <= m; ++i) {
        EXPECT_EQ(mip.valorRestriccion(i), lp.valorRestriccion(i));
        EXPECT_EQ(mip.multiplicadorRestriccion(i), lp.multiplicadorRestriccion(i));
      }
      // The incumbent's section is the solved tableau, which is the problem's own.
      ASSERT_NE(seccion, std::string::npos);
      std::ostringstream propio;
      lp.dumpTabla(propio);
      EXPECT_EQ(volcado.str().substr(seccion + 32), propio.str());
    }
  }
}

TEST(MIPSimplexBranching, ChildBounds) {
  struct {
    double lo, hi, v;
    int32_t sentido;
    double loEsp, hiEsp;
  } casos[] = {
      {0, 1, 0.5, +1, 1, 1},        {0, 1, 0.5, -1, 0, 0},         // binary: fixed either way
      {0, 10, 2.3, -1, 0, 2},       {0, 10, 2.3, +1, 3, 10},       // floor and ceiling: no shared point,
      {0, 10, 2.7, -1, 0, 2},       {0, 10, 2.7, +1, 3, 10},       // neither child admits 2.3 or 2.7
      {2, 10, 2.3, +1, 3, 10},      {0, 3, 2.99999995, +1, 3, 3},  // every level tightens by one
      {0, 3, 2.99999995, -1, 0, 2}, {0, 10, 2.5, +1, 3, 10},       // within the range
      {0, 10, 10.2, -1, 0, 9},      {0, 10, -0.2, +1, 1, 10},      // a value past a bound still splits it
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " at " << c.v << " sentido " << c.sentido);
    double lo = c.lo, hi = c.hi;
    TFichaNodoProblema::cotasHijo(lo, hi, c.v, c.sentido);
    EXPECT_EQ(lo, c.loEsp);
    EXPECT_EQ(hi, c.hiEsp);
  }
}

TEST(MIPSimplexDump, LayoutAndIncumbent) {
  TMIPSimplex s(2, 5, 2);
  s.setElem(1, 1, -1);
  s.setElem(1, 5, 1.5);
  s.setElem(2, 1, 1);
  s.set_entera(1, 1, 3);
  s.set_EnteraConAcoples(2, 3, 1, {{2, 3}, {4, 1}});
  std::ostringstream a;
  s.dumpTabla(a);
  const std::string cabecera =
      "NEnteras:\t2\t1\t3\n"
      "ivae\tVarAcoplada\tResAcoplada\n"
      "0\t-1\t-1\n"
      "1\t2\t3\n"
      "1\t4\t1\n"
      "NVariables:\t4\n";
  EXPECT_EQ(a.str().substr(0, cabecera.size()), cabecera);
  EXPECT_EQ(a.str().find("--dump de ElMejorNodoFactible--"), std::string::npos);

  s.acoples[1].clear();
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
  std::ostringstream b;
  s.dumpTabla(b);
  EXPECT_NE(b.str().find("\n1\t-1\t-1\nNVariables:"), std::string::npos) << "an empty coupling list";
  const auto k = b.str().find("--dump de ElMejorNodoFactible--\nNVariables:\t4\n");
  ASSERT_NE(k, std::string::npos);
  std::ostringstream inc;
  s.ElMejorNodoFactible->spx->dumpTabla(inc);
  EXPECT_EQ(b.str().substr(k + 32), inc.str());
}

// Solves s with its diagnostic folder in a fresh temporary one: the
// failure's text and the first two lines of the dump left there.
struct Volcado {
  std::string mensaje, info, cabecera;
  bool hay = false;
};
Volcado resolverConVolcado(TMIPSimplex& s, const std::string& nombreCarpeta) {
  const auto carpeta = std::filesystem::temp_directory_path() / nombreCarpeta;
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  s.carpetaDiagnostico = carpeta.string() + "/";
  Volcado d;
  try {
    s.resolver();
  } catch (const std::runtime_error& e) {
    d.mensaje = e.what();
  }
  std::ifstream f(carpeta / "problema_.XLT");
  d.hay = f.good();
  std::getline(f, d.info);
  std::getline(f, d.cabecera);
  f.close();
  std::filesystem::remove_all(carpeta);
  return d;
}

// The root node's tableau, or the problem's own when it is solved in place
// for want of integer variables: either way the LP's dump.
TEST(MIPSimplexDump, FailingNodeIsDumpedToTheDiagnosticFolder) {
  for (int32_t nEnteras : {1, 0}) {
    SCOPED_TRACE(nEnteras);
    TMIPSimplex s(2, 3, nEnteras);
    EXPECT_EQ(s.carpetaDiagnostico.back(), '/');
    // y = −x1 − 5 >= 0 cannot hold; the allowed violation names x1, still at
    // 0 in its column, which the relaxation refuses with an exception.
    s.setElem(1, 1, -1);
    s.setElem(1, 3, -5);
    if (nEnteras > 0) s.set_entera(1, 2, 1);
    auto v = std::make_unique<ViolacionPermitida>();
    v->ires = 1;
    v->ivars = {1};
    s.violacionesPermitidas->items.push_back(std::move(v));
    const Volcado d = resolverConVolcado(s, "zelbar_mip_diag");
    ASSERT_NE(d.mensaje.find("aun no ha sido utilizada"), std::string::npos);
    ASSERT_TRUE(d.hay);
    EXPECT_EQ(d.info, "InfoAdicional: " + d.mensaje);
    EXPECT_EQ(d.cabecera, "NVariables:\t2");
  }
}

TEST(MIPSimplexDump, FailingChildSetupIsDumpedToTheDiagnosticFolder) {
  TMIPSimplex s(3, 4, 1);
  // max x1 + x3 − x2 with x1 <= 0.5 and 1e30·x3 <= 1: the root binds row 2,
  // whose slack column is then of order 1e-30, too small to pivot. The
  // branch x1 = 0 switches row 2 off through the coupling, which raises.
  s.setElem(1, 1, -1);
  s.setElem(1, 4, 0.5);
  s.setElem(2, 3, -1e30);
  s.setElem(2, 4, 1);
  s.setElem(3, 1, 1);
  s.setElem(3, 2, -1);
  s.setElem(3, 3, 1);
  s.set_cotaSup(2, 10);
  s.set_EnteraConAcople(1, 1, 1, 2, 2);
  const Volcado d = resolverConVolcado(s, "zelbar_mip_diag_hijo");
  ASSERT_NE(d.mensaje.find("TSimplex.desactivarRestriccion"), std::string::npos) << d.mensaje;
  ASSERT_TRUE(d.hay);
  EXPECT_EQ(d.info, "InfoAdicional: " + d.mensaje);
  EXPECT_EQ(d.cabecera, "NVariables:\t3");
}

TEST(MIPSimplexLife, ResetAndMisuse) {
  TMIPSimplex s(2, 3, 1);
  s.set_EnteraConAcople(1, 1, 4, 2, 1);
  EXPECT_EQ(s.enteras[0], 1);
  EXPECT_THROW(s.set_entera(2, 1, 1), std::runtime_error);
  EXPECT_THROW(s.valorObjetivo(), std::runtime_error);
  s.reiniciar();
  EXPECT_EQ(s.enteras[0], 1) << "the integer list survives a reset";
  ASSERT_EQ(s.acoples[0].size(), 1u);
  EXPECT_EQ(s.acoples[0][0].VarAcoplada, -1);
  EXPECT_EQ(s.acoples[0][0].ResAcoplada, -1);
  TMIPSimplex sinDeclarar(2, 3, 2);
  sinDeclarar.set_entera(1, 1, 1);
  EXPECT_THROW(sinDeclarar.resolver(), std::runtime_error);
  // Couplings naming a variable or a constraint outside the tableau.
  for (TFichaAcopleVEntera malo : {TFichaAcopleVEntera{3, 1}, TFichaAcopleVEntera{0, 1}, TFichaAcopleVEntera{2, 2}}) {
    TMIPSimplex m(2, 3, 1);
    m.set_EnteraConAcople(1, 1, 1, malo.VarAcoplada, malo.ResAcoplada);
    EXPECT_THROW(m.resolver(), std::runtime_error) << malo.VarAcoplada << ", " << malo.ResAcoplada;
  }
}

}  // namespace
}  // namespace zelbar
