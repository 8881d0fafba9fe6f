// bench-lib: numerics
// Solves per second of the step LP: each iteration resets the solver, loads
// coefficients, bounds and equalities, and solves, as the engine does.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numerics/simplex.h"

namespace {

using zelbar::TSimplex;

struct Problema {
  int nf = 0, nc = 0;
  struct Elem {
    int i, j;
    double a;
  };
  std::vector<Elem> coefs;
  struct Cota {
    int k;
    double lo, hi;  // hi < lo: no upper bound
  };
  std::vector<Cota> cotas;
  std::vector<int> igualdades;

  void cargar(TSimplex& s) const {
    for (const Elem& e : coefs) s.acumElem(e.i, e.j, e.a);
    for (const Cota& c : cotas) {
      if (c.lo != 0.0) s.set_cotaInf(c.k, c.lo);
      if (c.hi >= c.lo) s.set_cotaSup(c.k, c.hi);
    }
    for (int i : igualdades) s.set_restriccionIgualdad(i);
  }
};

// Three nodes and four load blocks: 20 generators (5 of them hydro with an
// energy budget), a deficit per node and block, two lines with flows in both
// directions; demand balances are equalities, plus ramp, reserve and
// interconnection rows. 49 constraints and 100 variables.
Problema despacho(unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int P = 4, N = 3, G = 20, H = 5, T = 8, L = 2;
  const double horas[P] = {5, 40, 80, 43};
  Problema pr;
  auto colGen = [&](int gi, int p) { return 1 + gi * P + p; };
  auto colDef = [&](int n, int p) { return 1 + G * P + n * P + p; };
  auto colLin = [&](int l, int p) { return 1 + G * P + N * P + l * P + p; };
  const int nVars = G * P + N * P + L * P;
  int fila = 0;
  auto nuevaFila = [&]() { return ++fila; };

  std::vector<double> pmax(G), costo(G);
  for (int gi = 0; gi < G; ++gi) {
    pmax[gi] = 50 + 150 * u(g);
    costo[gi] = gi < H ? 0.5 + u(g) : 20 + 100 * u(g);
  }
  // Demand balance per node and block: generation + deficit ± flows = demand.
  std::vector<int> filaDemanda(N * P);
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) {
      const int i = nuevaFila();
      filaDemanda[n * P + p] = i;
      pr.igualdades.push_back(i);
      pr.coefs.push_back({i, colDef(n, p), 1.0});
      pr.coefs.push_back({i, 0, -(400 + 300 * u(g)) * (p == 0 ? 1.3 : 1.0)});
    }
  for (int gi = 0; gi < G; ++gi)
    for (int p = 0; p < P; ++p) pr.coefs.push_back({filaDemanda[(gi % N) * P + p], colGen(gi, p), 1.0});
  for (int l = 0; l < L; ++l)
    for (int p = 0; p < P; ++p) {
      pr.coefs.push_back({filaDemanda[l * P + p], colLin(l, p), -1.0});
      pr.coefs.push_back({filaDemanda[(l + 1) * P + p], colLin(l, p), 1.0});
    }
  // Hydro energy budgets.
  for (int gi = 0; gi < H; ++gi) {
    const int i = nuevaFila();
    for (int p = 0; p < P; ++p) pr.coefs.push_back({i, colGen(gi, p), -horas[p]});
    pr.coefs.push_back({i, 0, pmax[gi] * 168 * (0.3 + 0.4 * u(g))});
  }
  // Ramp-down limits of the thermal plants between consecutive blocks.
  for (int gi = H; gi < H + T; ++gi)
    for (int p = 0; p + 1 < P; ++p) {
      const int i = nuevaFila();
      pr.coefs.push_back({i, colGen(gi, p), -1.0});
      pr.coefs.push_back({i, colGen(gi, p + 1), 1.0});
      pr.coefs.push_back({i, 0, 0.3 * pmax[gi]});
    }
  // Spinning reserve per block on the thermal plants.
  for (int p = 0; p < P; ++p) {
    const int i = nuevaFila();
    double cap = 0;
    for (int gi = H; gi < G; ++gi) {
      pr.coefs.push_back({i, colGen(gi, p), -1.0});
      cap += pmax[gi];
    }
    pr.coefs.push_back({i, 0, cap - 150});
  }
  // Interconnection limit per block.
  for (int p = 0; p < P; ++p) {
    const int i = nuevaFila();
    pr.coefs.push_back({i, colLin(0, p), -1.0});
    pr.coefs.push_back({i, colLin(1, p), -1.0});
    pr.coefs.push_back({i, 0, 250});
  }
  pr.nf = fila + 1;
  pr.nc = nVars + 1;
  for (auto& e : pr.coefs)
    if (e.j == 0) e.j = pr.nc;
  for (int gi = 0; gi < G; ++gi)
    for (int p = 0; p < P; ++p) {
      pr.coefs.push_back({pr.nf, colGen(gi, p), -costo[gi] * horas[p]});
      pr.cotas.push_back({colGen(gi, p), 0.0, pmax[gi]});
    }
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) pr.coefs.push_back({pr.nf, colDef(n, p), -500.0 * horas[p]});
  for (int l = 0; l < L; ++l)
    for (int p = 0; p < P; ++p) pr.cotas.push_back({colLin(l, p), -200.0, 200.0});
  return pr;
}

// Dense A with entries in [−1, 1], feasible at a random point in the box
// [0, 2]^n, random objective.
Problema denso(int m, int n, unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Problema pr;
  pr.nf = m + 1;
  pr.nc = n + 1;
  std::vector<double> x0(n);
  for (double& x : x0) x = 2 * u(g);
  for (int i = 1; i <= m; ++i) {
    double ax = 0;
    for (int j = 1; j <= n; ++j) {
      const double a = 2 * u(g) - 1;
      ax += a * x0[j - 1];
      pr.coefs.push_back({i, j, a});
    }
    pr.coefs.push_back({i, pr.nc, u(g) - ax});
  }
  for (int j = 1; j <= n; ++j) {
    pr.coefs.push_back({pr.nf, j, 2 * u(g) - 1});
    pr.cotas.push_back({j, 0.0, 2.0});
  }
  return pr;
}

void resolverUnaYOtraVez(benchmark::State& state, const Problema& pr) {
  TSimplex s(pr.nf, pr.nc);
  for (auto _ : state) {
    s.reiniciar();
    pr.cargar(s);
    const int rc = s.resolver();
    if (rc != TSimplex::kCodigoOptimo) {
      state.SkipWithError(s.mensajeDeError.c_str());
      break;
    }
    benchmark::DoNotOptimize(s.valorObjetivo());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pasos"] = s.iteracionesUltimaResolucion();
  state.counters["filas"] = pr.nf - 1;
  state.counters["columnas"] = pr.nc - 1;
}

void BM_Despacho(benchmark::State& state) { resolverUnaYOtraVez(state, despacho(2026)); }
BENCHMARK(BM_Despacho);

void BM_Denso(benchmark::State& state) {
  resolverUnaYOtraVez(state, denso(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 17));
}
BENCHMARK(BM_Denso)->Args({20, 40})->Args({50, 100})->Args({100, 200});

}  // namespace
