// Small random LPs and MIPs checked against brute force: every choice of n
// active hyperplanes (rows, lower and upper bounds) is solved directly, and the
// best feasible vertex is the optimum. Every variable has a lower bound, so a
// non-empty feasible set has a vertex; unboundedness is decided separately by
// the best improving ray of the recession cone, normalised to sum 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/matreal.h"
#include "numerics/mipsimplex.h"
#include "numerics/simplex.h"
#include "tests/soporte/problemalp.h"

namespace zelbar {
namespace {

struct Vertices {
  bool factible = false;
  double mejor = -std::numeric_limits<double>::infinity();
};

// Brute force over the vertices. The n×n systems reuse one matrix pair.
class Enumerador {
 public:
  explicit Enumerador(int n) : n_(n), M_(n, n), B_(n, 1) {}

  Vertices resolver(const LP& p) {
    planos_.clear();
    obligatorios_ = 0;
    auto agregar = [&](std::vector<double> a, double rhs, bool obligatorio) {
      if (obligatorio) {
        planos_.insert(planos_.begin() + obligatorios_, {std::move(a), rhs});
        ++obligatorios_;
      } else {
        planos_.push_back({std::move(a), rhs});
      }
    };
    // Fixed variables' planes are independent and active at every vertex;
    // equality rows may repeat or vanish, so they are only checked.
    for (int i = 0; i < p.m(); ++i) agregar(p.A[i], -p.b[i], false);
    for (int k = 0; k < n_; ++k) {
      std::vector<double> e(n_, 0.0);
      e[k] = 1.0;
      agregar(e, p.lo[k], p.fija[k]);
      if (!p.fija[k] && !std::isnan(p.hi[k])) agregar(e, p.hi[k], false);
    }
    Vertices v;
    std::vector<int> elegidos;
    for (int q = 0; q < obligatorios_; ++q) elegidos.push_back(q);
    combinar(p, obligatorios_, elegidos, v);
    return v;
  }

 private:
  struct Plano {
    std::vector<double> a;
    double rhs;
  };

  void combinar(const LP& p, int desde, std::vector<int>& elegidos, Vertices& v) {
    if (static_cast<int>(elegidos.size()) == n_) {
      probar(p, elegidos, v);
      return;
    }
    const int faltan = n_ - static_cast<int>(elegidos.size());
    for (int q = desde; q + faltan <= static_cast<int>(planos_.size()); ++q) {
      elegidos.push_back(q);
      combinar(p, q + 1, elegidos, v);
      elegidos.pop_back();
    }
  }

  void probar(const LP& p, const std::vector<int>& elegidos, Vertices& v) {
    for (int r = 0; r < n_; ++r) {
      const Plano& pl = planos_[elegidos[r]];
      for (int k = 0; k < n_; ++k) M_.rows[r + 1]->pv[k + 1] = pl.a[k];
      B_.rows[r + 1]->pv[1] = pl.rhs;
    }
    bool ok;
    int32_t e10;
    const double det = M_.resolverGauss(B_, ok, e10);
    // Integer data: a regular basis has |det| >= 1.
    if (!ok || std::abs(det) * std::pow(10.0, e10) < 0.5) return;
    std::vector<double> x(n_);
    for (int k = 0; k < n_; ++k) x[k] = B_.rows[k + 1]->pv[1];
    const double tol = 1e-9;
    for (int k = 0; k < n_; ++k) {
      if (x[k] < p.lo[k] - tol) return;
      if (p.fija[k] && x[k] > p.lo[k] + tol) return;
      if (!std::isnan(p.hi[k]) && x[k] > p.hi[k] + tol) return;
    }
    for (int i = 0; i < p.m(); ++i) {
      double y = p.b[i];
      for (int k = 0; k < n_; ++k) y += p.A[i][k] * x[k];
      if (y < -tol || (p.eq[i] && y > tol)) return;
    }
    double z = p.c0;
    for (int k = 0; k < n_; ++k) z += p.c[k] * x[k];
    v.factible = true;
    v.mejor = std::max(v.mejor, z);
  }

  int n_;
  TMatR M_, B_;
  std::vector<Plano> planos_;
  int obligatorios_ = 0;
};

// Whether a feasible problem is unbounded: the best ray d of its recession
// cone (d >= 0, d_k = 0 on bounded or fixed variables, rows homogeneous) with
// sum d = 1 improves the objective.
bool noAcotado(Enumerador& en, const LP& p) {
  LP r = p;
  r.c0 = 0;
  for (int i = 0; i < r.m(); ++i) r.b[i] = 0;
  for (int k = 0; k < r.n(); ++k) {
    r.lo[k] = 0;
    r.hi[k] = kNone;
    if (p.fija[k] || !std::isnan(p.hi[k])) r.fija[k] = true;
  }
  r.A.push_back(std::vector<double>(r.n(), 1.0));
  r.b.push_back(-1);
  r.eq.push_back(true);
  const Vertices v = en.resolver(r);
  return v.factible && v.mejor > 1e-9;
}

// Half the problems are built around a point that satisfies every row, many
// rows tight at it (degenerate starts); the rest have random constants and
// are often infeasible or unbounded.
LP sortear(std::mt19937& g, int n, int m) {
  auto ent = [&](int a, int b) { return double(std::uniform_int_distribution<int>(a, b)(g)); };
  auto moneda = [&](double q) { return std::uniform_real_distribution<double>(0, 1)(g) < q; };
  LP p;
  std::vector<double> x0(n);
  for (int k = 0; k < n; ++k) {
    p.c.push_back(ent(-3, 3));
    p.lo.push_back(moneda(0.3) ? ent(-2, 2) : 0.0);
    p.hi.push_back(moneda(0.5) ? p.lo[k] + ent(0, 4) : kNone);
    p.fija.push_back(moneda(0.15));
    if (p.fija[k]) p.hi[k] = kNone;
    const double tope = p.fija[k] ? p.lo[k] : std::isnan(p.hi[k]) ? p.lo[k] + 3 : p.hi[k];
    x0[k] = ent(int(p.lo[k]), int(tope));
    if (p.fija[k]) x0[k] = p.lo[k];
  }
  p.c0 = ent(-2, 2);
  const bool alrededor = moneda(0.5);
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n);
    const bool nula = moneda(0.05);
    double ax = 0;
    for (int k = 0; k < n; ++k) {
      a[k] = nula || moneda(0.3) ? 0.0 : ent(-3, 3);
      ax += a[k] * x0[k];
    }
    const bool eq = moneda(0.25);
    double b;
    if (alrededor)
      b = -ax + (eq || moneda(0.5) ? 0.0 : ent(1, 4));
    else
      b = ent(-6, 6);
    p.A.push_back(a);
    p.b.push_back(b);
    p.eq.push_back(eq);
  }
  return p;
}

std::string describir(const LP& p) {
  std::string s;
  for (int i = 0; i < p.m(); ++i) {
    for (double a : p.A[i]) s += std::to_string(int(a)) + " ";
    s += "| " + std::to_string(int(p.b[i])) + (p.eq[i] ? " =0\n" : " >=0\n");
  }
  s += "c:";
  for (double c : p.c) s += " " + std::to_string(int(c));
  s += " + " + std::to_string(int(p.c0)) + "\nbounds:";
  for (int k = 0; k < p.n(); ++k) {
    s += " [" + std::to_string(int(p.lo[k])) + ",";
    s += p.fija[k] ? "fixed]" : std::isnan(p.hi[k]) ? "inf)" : std::to_string(int(p.hi[k])) + "]";
  }
  return s;
}

// The solver's optimum has the brute-force value, and its multipliers and
// reduced costs certify it.
void verificarOptimo(const TSimplex& s, LP p, double esperado) {
  EXPECT_NEAR(s.valorObjetivo(), esperado, 1e-7 * (1 + std::abs(esperado)));
  for (int k = 0; k < p.n(); ++k)
    if (p.fija[k]) p.hi[k] = p.lo[k];
  verificarCertificado(s, p);
}

TEST(SimplexFuerzaBruta, LPsAgainstVertexEnumeration) {
  std::mt19937 g(20261221);
  int conteo[3] = {0, 0, 0};  // optimal, infeasible, unbounded
  for (int rep = 0; rep < 1500; ++rep) {
    const int n = 2 + rep % 5;
    const int m = std::uniform_int_distribution<int>(1, 5)(g);
    const LP p = sortear(g, n, m);
    SCOPED_TRACE(testing::Message() << "#" << rep << "\n" << describir(p));
    Enumerador en(n);
    const Vertices v = en.resolver(p);
    TSimplex s(m + 1, n + 1);
    cargar(s, p);
    const TCodigoSimplex rc = s.resolver();
    if (!v.factible) {
      ++conteo[1];
      EXPECT_TRUE(rc == TCodigoSimplex::Infactible || rc == TCodigoSimplex::SinPivoteFactibilidad ||
                  rc == TCodigoSimplex::IgualdadesInfactibles)
          << rc << " " << s.mensajeDeError;
      continue;
    }
    if (noAcotado(en, p)) {
      ++conteo[2];
      EXPECT_EQ(rc, TCodigoSimplex::NoAcotado) << s.mensajeDeError;
      // Inside a large box the same problem has an optimum again.
      LP caja = p;
      for (int k = 0; k < n; ++k)
        if (!caja.fija[k] && std::isnan(caja.hi[k])) caja.hi[k] = 1000;
      const Vertices vc = en.resolver(caja);
      ASSERT_TRUE(vc.factible);
      TSimplex sc(m + 1, n + 1);
      cargar(sc, caja);
      ASSERT_EQ(sc.resolver(), TCodigoSimplex::Optimo) << sc.mensajeDeError;
      EXPECT_GT(vc.mejor, v.mejor);
      verificarOptimo(sc, caja, vc.mejor);
      continue;
    }
    ++conteo[0];
    ASSERT_EQ(rc, TCodigoSimplex::Optimo) << s.mensajeDeError;
    verificarOptimo(s, p, v.mejor);
  }
  // The draw covers every outcome in fair numbers.
  EXPECT_GT(conteo[0], 300);
  EXPECT_GT(conteo[1], 200);
  EXPECT_GT(conteo[2], 100);
}

// max c·x over a problem whose first nEnt variables are integers in
// lo..hi; optionally each integer variable k has a continuous partner P with
// the coupled row a·n_k − P >= 0, switched off together with P when n_k is 0.
struct ProblemaMIP {
  LP p;
  int nEnt = 0;
  std::vector<TFichaAcopleVEntera> acople;  // per integer variable, −1 none
};

ProblemaMIP sortearMIP(std::mt19937& g, int nEnt, int nCont, int m, bool acoplar) {
  auto ent = [&](int a, int b) { return double(std::uniform_int_distribution<int>(a, b)(g)); };
  auto moneda = [&](double q) { return std::uniform_real_distribution<double>(0, 1)(g) < q; };
  ProblemaMIP q;
  q.nEnt = nEnt;
  const int nAc = acoplar ? nEnt : 0;
  q.p = sortear(g, nEnt + nCont, m);
  LP& p = q.p;
  const int n = nEnt + nCont;
  for (int k = 0; k < n; ++k) {
    if (k < nEnt) {
      p.fija[k] = false;
      p.lo[k] = moneda(0.2) ? 1 : 0;
      p.hi[k] = p.lo[k] + ent(1, 3);
    } else if (std::isnan(p.hi[k]) && !p.fija[k]) {
      p.hi[k] = p.lo[k] + ent(0, 4);  // every relaxation is bounded
    }
  }
  q.acople.assign(nEnt, TFichaAcopleVEntera{});
  for (int k = 0; k < nAc; ++k) {
    // A new partner column and its row; the partner earns, so the relaxation
    // wants the integer variable up.
    for (auto& fila : p.A) fila.push_back(0.0);
    p.c.push_back(ent(1, 3));
    p.lo.push_back(0);
    p.hi.push_back(kNone);
    p.fija.push_back(false);
    std::vector<double> fila(p.n(), 0.0);
    fila[k] = ent(1, 5);
    fila[n + k] = -1;
    p.A.push_back(fila);
    p.b.push_back(0);
    p.eq.push_back(false);
    p.c[k] -= ent(2, 6);  // the fixed charge
    q.acople[k] = {n + k + 1, p.m()};
  }
  return q;
}

// The best integral point: every integer assignment, with the continuous
// rest solved by vertex enumeration.
Vertices fuerzaBrutaMIP(const ProblemaMIP& q) {
  const LP& p = q.p;
  const int nc = p.n() - q.nEnt;
  Enumerador en(nc);
  // The continuous part, with the integer values moved into the constants.
  LP r;
  r.eq = p.eq;
  for (int k = q.nEnt; k < p.n(); ++k) {
    r.c.push_back(p.c[k]);
    r.lo.push_back(p.lo[k]);
    r.hi.push_back(p.hi[k]);
    r.fija.push_back(p.fija[k]);
  }
  for (int i = 0; i < p.m(); ++i) r.A.emplace_back(p.A[i].begin() + q.nEnt, p.A[i].end());
  Vertices mejor;
  std::vector<int> x(q.nEnt);
  for (int k = 0; k < q.nEnt; ++k) x[k] = int(p.lo[k]);
  for (;;) {
    r.b = p.b;
    r.c0 = p.c0;
    for (int k = 0; k < q.nEnt; ++k) {
      for (int i = 0; i < p.m(); ++i) r.b[i] += p.A[i][k] * x[k];
      r.c0 += p.c[k] * x[k];
    }
    Vertices v;
    if (nc > 0) {
      v = en.resolver(r);
    } else {
      v.factible = true;
      for (int i = 0; i < p.m(); ++i)
        if (r.b[i] < 0 || (r.eq[i] && r.b[i] > 0)) v.factible = false;
      v.mejor = r.c0;
    }
    if (v.factible) {
      mejor.factible = true;
      mejor.mejor = std::max(mejor.mejor, v.mejor);
    }
    int k = 0;
    while (k < q.nEnt && x[k] == int(p.hi[k])) {
      x[k] = int(p.lo[k]);
      ++k;
    }
    if (k == q.nEnt) return mejor;
    ++x[k];
  }
}

// Solves q as the engine loads it and checks the answer against the
// enumerated optimum v. Gives the solution (empty when there is none) and
// whether the incumbent came from a branch.
std::vector<double> resolverMIP(const ProblemaMIP& q, const Vertices& v, bool& ramifico) {
  const LP& p = q.p;
  const int nEnt = q.nEnt;
  TMIPSimplex s(p.m() + 1, p.n() + 1, nEnt);
  LP sinCotasEnteras = p;
  for (int k = 0; k < nEnt; ++k) sinCotasEnteras.hi[k] = kNone;  // set_entera gives them
  cargar(s, sinCotasEnteras);
  for (int k = 0; k < nEnt; ++k) {
    const int32_t cota = int32_t(p.hi[k]);
    if (q.acople[k].VarAcoplada == -1)
      s.set_entera(k + 1, k + 1, cota);
    else
      s.set_EnteraConAcople(k + 1, k + 1, cota, q.acople[k].VarAcoplada, q.acople[k].ResAcoplada);
  }
  const TCodigoSimplex rc = s.resolver();
  ramifico = false;
  if (!v.factible) {
    EXPECT_EQ(rc, TCodigoSimplex::SinSolucionEntera);
    EXPECT_EQ(s.ElMejorNodoFactible, nullptr);
    return {};
  }
  EXPECT_EQ(rc, TCodigoSimplex::Optimo);
  if (rc != TCodigoSimplex::Optimo) return {};
  ramifico = s.ElMejorNodoFactible != s.raiz.get();
  EXPECT_NEAR(s.valorObjetivo(), v.mejor, 1e-7 * (1 + std::abs(v.mejor)));
  std::vector<double> x(p.n());
  double z = p.c0;
  for (int k = 0; k < p.n(); ++k) {
    x[k] = s.valorVariable(k + 1);
    z += p.c[k] * x[k];
    if (k < nEnt) {
      EXPECT_NEAR(x[k], std::round(x[k]), 1e-7) << "x" << k + 1;
    }
    EXPECT_GE(x[k], p.lo[k] - 1e-7) << "x" << k + 1;
    if (!std::isnan(p.hi[k])) {
      EXPECT_LE(x[k], p.hi[k] + 1e-7) << "x" << k + 1;
    }
  }
  EXPECT_NEAR(z, v.mejor, 1e-7 * (1 + std::abs(v.mejor))) << "objective at the returned point";
  for (int i = 0; i < p.m(); ++i) {
    double y = p.b[i];
    for (int k = 0; k < p.n(); ++k) y += p.A[i][k] * x[k];
    EXPECT_GE(y, -1e-7) << "row " << i + 1;
    if (p.eq[i]) {
      EXPECT_LE(y, 1e-7) << "row " << i + 1;
    }
  }
  return x;
}

TEST(SimplexFuerzaBruta, MIPsAgainstIntegerEnumeration) {
  std::mt19937 g(7031);
  int conteo[3] = {0, 0, 0};  // feasible, infeasible, branched
  int sociosEnUso = 0;        // coupled optima with a partner above 0
  for (int rep = 0; rep < 600; ++rep) {
    const int nEnt = 1 + rep % 3;
    const int nCont = rep % 4 == 3 ? 0 : 1 + rep % 2;
    const int m = std::uniform_int_distribution<int>(1, 4)(g);
    const bool acoplar = rep % 2 == 1;
    const ProblemaMIP q = sortearMIP(g, nEnt, nCont, m, acoplar);
    SCOPED_TRACE(testing::Message() << "#" << rep << (acoplar ? " coupled" : "") << "\n" << describir(q.p));
    const Vertices v = fuerzaBrutaMIP(q);
    bool ramifico;
    resolverMIP(q, v, ramifico);
    if (!v.factible) {
      ++conteo[1];
    } else {
      ++conteo[0];
      if (ramifico) ++conteo[2];
    }
    if (!acoplar) continue;
    // The partner's row stays in the problem and holds the partner at 0
    // with its integer variable, so couplings that name no constraint (index
    // below 1) leave the optimum where it was.
    SCOPED_TRACE("couplings without a constraint");
    ProblemaMIP sinRestriccion = q;
    for (TFichaAcopleVEntera& a : sinRestriccion.acople) a.ResAcoplada = rep % 4 == 1 ? -1 : 0;
    const std::vector<double> x = resolverMIP(sinRestriccion, v, ramifico);
    for (const TFichaAcopleVEntera& a : q.acople)
      if (!x.empty() && x[a.VarAcoplada - 1] > 1e-7) {
        ++sociosEnUso;
        break;
      }
  }
  EXPECT_GT(conteo[0], 150);
  EXPECT_GT(conteo[1], 50);
  EXPECT_GT(conteo[2], 30);
  // Enough optima where a partner wrongly held at 0 would show.
  EXPECT_GT(sociosEnUso, 30);
}

}  // namespace
}  // namespace zelbar
