// bench-lib: numerics
// Solves per second of the step LP: each iteration resets the solver, loads
// coefficients, bounds and equalities, and solves, as the engine does. When
// built with GLPK, every LP is also solved cold by GLPK (a fresh problem
// loaded and solved from the slack basis each iteration), the objectives must
// agree to 1e-9 relative or the program fails, and a table of both times and
// their ratio closes the output. The problems with integer variables are
// solved by TMIPSimplex and by GLPK's branch and cut.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numerics/mipsimplex.h"
#include "numerics/simplex.h"

#ifdef ZELBAR_GLPK
#include <glpk.h>
#endif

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
  struct Entera {
    int k, cotaSup;
    zelbar::TListaAcoplesVEntera acoples;
  };
  std::vector<Entera> enteras;  // solved by TMIPSimplex when there are any
  std::string nombre, forma;    // for the table: forma is rows x columns

  // Through the writer, as the engine's actors load a step.
  void cargar(zelbar::TEscritorProblema& s) const {
    for (const Elem& e : coefs) s.acumElem(e.i, e.j, e.a);
    for (const Cota& c : cotas) {
      if (c.lo != 0.0) s.set_cotaInf(c.k, c.lo);
      if (c.hi >= c.lo) s.set_cotaSup(c.k, c.hi);
    }
    for (int i : igualdades) s.set_restriccionIgualdad(i);
    for (size_t e = 0; e < enteras.size(); ++e)
      s.set_EnteraConAcoples(static_cast<int32_t>(e + 1), enteras[e].k, enteras[e].cotaSup, enteras[e].acoples);
  }
  std::unique_ptr<TSimplex> crearSolver() const {
    if (enteras.empty()) return std::make_unique<TSimplex>(nf, nc);
    return std::make_unique<zelbar::TMIPSimplex>(nf, nc, static_cast<int32_t>(enteras.size()));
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

// Uniform in (0, 1) from the raw 32-bit stream, the same on every library.
double uniforme(std::mt19937& g) { return (static_cast<double>(g()) + 0.5) / 4294967296.0; }

// The step LP's shape on a meshed network of N nodes over P postes. Per node
// and poste one balance equality: three thermals with capacities, three
// rationing steps (5 %, 10 % and the rest of the demand, ever dearer), and
// the arcs of a ring plus chords to the opposite node, each in both
// directions with a loss (what leaves one end arrives times 1 − loss).
// N·P rows and 6·N·P + 4·(N + N/2)·P columns.
Problema red(int N, int P, unsigned semilla) {
  std::mt19937 g(semilla);
  Problema pr;
  std::vector<double> horas(P);
  for (int p = 0; p < P; ++p) horas[p] = 168.0 / P * (0.5 + uniforme(g));
  std::vector<std::pair<int, int>> arcos;
  for (int n = 0; n < N; ++n) arcos.push_back({n, (n + 1) % N});
  for (int n = 0; n < N / 2; ++n) arcos.push_back({n, n + N / 2});
  const int A = static_cast<int>(arcos.size());
  const int nVars = 6 * N * P + 2 * A * P;
  pr.nf = N * P + 1;
  pr.nc = nVars + 1;
  auto balance = [&](int n, int p) { return 1 + n * P + p; };
  int col = 0;
  std::vector<double> demanda(N * P);
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) {
      demanda[n * P + p] = (300 + 400 * uniforme(g)) * (p == 0 ? 1.3 : 1.0);
      pr.igualdades.push_back(balance(n, p));
      pr.coefs.push_back({balance(n, p), pr.nc, -demanda[n * P + p]});
    }
  for (int n = 0; n < N; ++n)
    for (int t = 0; t < 3; ++t) {
      const double pmax = 100 + 200 * uniforme(g);
      const double costo = 20 + 100 * uniforme(g);
      for (int p = 0; p < P; ++p) {
        ++col;
        pr.coefs.push_back({balance(n, p), col, 1.0});
        pr.coefs.push_back({pr.nf, col, -costo * horas[p]});
        pr.cotas.push_back({col, 0.0, pmax});
      }
    }
  for (const auto& [a, b] : arcos) {
    const double cap = 100 + 200 * uniforme(g);
    const double perdida = 0.01 + 0.04 * uniforme(g);
    for (int sentido = 0; sentido < 2; ++sentido) {
      const int de = sentido == 0 ? a : b;
      const int a_ = sentido == 0 ? b : a;
      for (int p = 0; p < P; ++p) {
        ++col;
        pr.coefs.push_back({balance(de, p), col, -1.0});
        pr.coefs.push_back({balance(a_, p), col, 1.0 - perdida});
        pr.cotas.push_back({col, 0.0, cap});
      }
    }
  }
  const double fraccion[3] = {0.05, 0.10, 0.85};
  const double costoFalla[3] = {400, 1200, 3000};
  for (int n = 0; n < N; ++n)
    for (int e = 0; e < 3; ++e)
      for (int p = 0; p < P; ++p) {
        ++col;
        pr.coefs.push_back({balance(n, p), col, 1.0});
        pr.coefs.push_back({pr.nf, col, -costoFalla[e] * horas[p]});
        pr.cotas.push_back({col, 0.0, fraccion[e] * demanda[n * P + p]});
      }
  return pr;
}

// The network above with a unit commitment: the first thermal of each node
// gets an on/off integer variable u with a fixed cost, and per poste a row
// pmax·u − P >= 0; switching the unit off fixes its power at 0 and takes its
// rows out. Branch and bound over N integer variables.
Problema conArranques(Problema pr, int N, int P, unsigned semilla) {
  std::mt19937 g(semilla);
  const int nf0 = pr.nf, nc0 = pr.nc;
  pr.nf = nf0 + N * P;
  pr.nc = nc0 + N;
  for (auto& e : pr.coefs) {
    if (e.i == nf0) e.i = pr.nf;
    if (e.j == nc0) e.j = pr.nc;
  }
  for (int n = 0; n < N; ++n) {
    const int u = nc0 + n;
    Problema::Entera entera{u, 1, {}};
    for (int p = 0; p < P; ++p) {
      const int termica = n * 3 * P + p + 1;
      double pmax = 0;
      for (const auto& c : pr.cotas)
        if (c.k == termica) pmax = c.hi;
      const int fila = nf0 + n * P + p;
      pr.coefs.push_back({fila, u, pmax});
      pr.coefs.push_back({fila, termica, -1.0});
      entera.acoples.push_back({termica, fila});
      if (p == 0) pr.coefs.push_back({pr.nf, u, -(0.2 + 0.8 * uniforme(g)) * pmax * 168 * 20});
    }
    pr.enteras.push_back(entera);
  }
  return pr;
}

#ifdef ZELBAR_GLPK
// The same LP for GLPK: rows A·x ≥ −b (= −b for an equality), the
// objective row maximised with its constant, coefficients summed as the
// tableau's acumElem sums them.
class ProblemaGLPK {
 public:
  explicit ProblemaGLPK(const Problema& pr) : pr_(pr), lp_(glp_create_prob()) {
    std::map<std::pair<int, int>, double> suma;
    for (const auto& e : pr.coefs) suma[{e.i, e.j}] += e.a;
    b_.assign(pr.nf + 1, 0.0);
    c_.assign(pr.nc + 1, 0.0);
    ia_.push_back(0);
    ja_.push_back(0);
    ar_.push_back(0.0);
    for (const auto& [ij, a] : suma) {
      const auto [i, j] = ij;
      if (j == pr.nc)
        b_[i] = a;
      else if (i == pr.nf)
        c_[j] = a;
      else if (a != 0.0) {
        ia_.push_back(i);
        ja_.push_back(j);
        ar_.push_back(a);
      }
    }
    lo_.assign(pr.nc, 0.0);
    hi_.assign(pr.nc, -1.0);
    for (const auto& c : pr.cotas) {
      lo_[c.k] = c.lo;
      hi_[c.k] = c.hi;
    }
    for (const auto& e : pr.enteras) hi_[e.k] = e.cotaSup;
    for (int i : pr.igualdades) eq_.push_back(i);
    glp_init_smcp(&parm_);
    parm_.msg_lev = GLP_MSG_OFF;
    glp_init_iocp(&iparm_);
    iparm_.msg_lev = GLP_MSG_OFF;
  }
  ~ProblemaGLPK() { glp_delete_prob(lp_); }
  ProblemaGLPK(const ProblemaGLPK&) = delete;
  ProblemaGLPK& operator=(const ProblemaGLPK&) = delete;

  // Loads the LP into an empty problem and solves it from the slack basis.
  // True at an optimum.
  bool resolver() {
    glp_erase_prob(lp_);
    glp_set_obj_dir(lp_, GLP_MAX);
    const int m = pr_.nf - 1, n = pr_.nc - 1;
    glp_add_rows(lp_, m);
    glp_add_cols(lp_, n);
    for (int i = 1; i <= m; ++i) glp_set_row_bnds(lp_, i, GLP_LO, -b_[i], 0.0);
    for (int i : eq_) glp_set_row_bnds(lp_, i, GLP_FX, -b_[i], -b_[i]);
    for (int j = 1; j <= n; ++j) {
      if (hi_[j] < lo_[j])
        glp_set_col_bnds(lp_, j, GLP_LO, lo_[j], 0.0);
      else
        glp_set_col_bnds(lp_, j, hi_[j] == lo_[j] ? GLP_FX : GLP_DB, lo_[j], hi_[j]);
      glp_set_obj_coef(lp_, j, c_[j]);
    }
    glp_set_obj_coef(lp_, 0, b_[pr_.nf]);
    glp_load_matrix(lp_, static_cast<int>(ia_.size()) - 1, ia_.data(), ja_.data(), ar_.data());
    if (glp_simplex(lp_, &parm_) != 0 || glp_get_status(lp_) != GLP_OPT) return false;
    if (pr_.enteras.empty()) return true;
    // The couplings need no counterpart: pmax·u − P >= 0 already holds P at
    // 0 with u, and its rows then bind nothing.
    for (const auto& e : pr_.enteras) glp_set_col_kind(lp_, e.k, GLP_IV);
    return glp_intopt(lp_, &iparm_) == 0 && glp_mip_status(lp_) == GLP_OPT;
  }
  double objetivo() const { return pr_.enteras.empty() ? glp_get_obj_val(lp_) : glp_mip_obj_val(lp_); }
  int iteraciones() const { return glp_get_it_cnt(lp_); }

 private:
  const Problema& pr_;
  glp_prob* lp_;
  glp_smcp parm_;
  glp_iocp iparm_;
  std::vector<int> ia_, ja_, eq_;
  std::vector<double> ar_, b_, c_, lo_, hi_;
};
#endif

// discrepancia is set when the objective disagrees with GLPK's.
void resolverUnaYOtraVez(benchmark::State& state, const Problema& pr, [[maybe_unused]] bool& discrepancia) {
  const std::unique_ptr<TSimplex> solver = pr.crearSolver();
  TSimplex& s = *solver;
  for (auto _ : state) {
    s.reiniciar();
    pr.cargar(s);
    if (s.resolver() != zelbar::TCodigoSimplex::Optimo) {
      state.SkipWithError(s.mensajeDeError.c_str());
      return;
    }
    benchmark::DoNotOptimize(s.valorObjetivo());
  }
  state.SetItemsProcessed(state.iterations());
  // A branch and bound solves node copies: its own tableau takes no step.
  if (pr.enteras.empty()) state.counters["pasos"] = s.iteracionesUltimaResolucion();
  state.counters["filas"] = pr.nf - 1;
  state.counters["columnas"] = pr.nc - 1;
#ifdef ZELBAR_GLPK
  // The last timed solve is the one checked.
  ProblemaGLPK glpk(pr);
  if (!glpk.resolver()) {
    discrepancia = true;
    state.SkipWithError("GLPK no halla el óptimo de este problema");
    return;
  }
  const double a = s.valorObjetivo(), b = glpk.objetivo();
  if (!(std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b)))) {
    discrepancia = true;
    char msg[160];
    std::snprintf(msg, sizeof msg, "el objetivo %.17g difiere del de GLPK %.17g", a, b);
    std::fprintf(stderr, "%s: %s\n", pr.nombre.c_str(), msg);
    state.SkipWithError(msg);
  }
#endif
}

#ifdef ZELBAR_GLPK
void resolverConGLPK(benchmark::State& state, const Problema& pr) {
  ProblemaGLPK glpk(pr);
  for (auto _ : state) {
    if (!glpk.resolver()) {
      state.SkipWithError("GLPK no halla el óptimo de este problema");
      return;
    }
    benchmark::DoNotOptimize(glpk.objetivo());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pasos"] = glpk.iteraciones();
}
#endif

// The console report, and then, per problem, this solver's time beside
// GLPK's (medians when repeated).
class Informe : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool unica = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!mediana && !unica) continue;
      std::string nombre = r.run_name.function_name;
      const bool glpk = nombre.size() > 5 && nombre.compare(nombre.size() - 5, 5, "/glpk") == 0;
      if (glpk) nombre.resize(nombre.size() - 5);
      Fila& f = fila(nombre);
      const double us = r.GetAdjustedRealTime() * segundosPorUnidad(r.time_unit) * 1e6;
      const auto pasos = r.counters.find("pasos");
      const int n = pasos == r.counters.end() ? 0 : static_cast<int>(pasos->second.value);
      if (glpk) {
        f.glpk = us;
        f.pasosGlpk = n;
      } else {
        f.nuestro = us;
        f.pasos = n;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* o = stdout;
    std::fprintf(o, "\n%-22s %12s %12s %12s %7s %8s %8s\n", "problema", "filas x col", "zelbar us", "glpk us", "razon",
                 "pasos", "glpk");
    // Steps not counted (a branch and bound's) show as "-".
    auto pasos = [](int n) { return n > 0 ? std::to_string(n) : std::string("-"); };
    for (const Fila& f : filas_) {
      if (f.nuestro == 0 && f.glpk == 0) continue;  // filtered out
      std::fprintf(o, "%-22s %12s %12.1f", f.nombre.c_str(), f.forma.c_str(), f.nuestro);
      if (f.glpk > 0)
        std::fprintf(o, " %12.1f %7.2f %8s %8s\n", f.glpk, f.nuestro / f.glpk, pasos(f.pasos).c_str(),
                     pasos(f.pasosGlpk).c_str());
      else
        std::fprintf(o, " %12s %7s %8s\n", "-", "-", pasos(f.pasos).c_str());
    }
  }
  // Rows come out in the order problems are announced.
  void forma(const std::string& nombre, const std::string& forma) { fila(nombre).forma = forma; }

 private:
  struct Fila {
    std::string nombre, forma;
    double nuestro = 0, glpk = 0;
    int pasos = 0, pasosGlpk = 0;
  };
  Fila& fila(const std::string& nombre) {
    for (Fila& f : filas_)
      if (f.nombre == nombre) return f;
    filas_.push_back(Fila{nombre, "", 0, 0, 0, 0});
    return filas_.back();
  }
  static double segundosPorUnidad(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond:
        return 1e-9;
      case benchmark::kMicrosecond:
        return 1e-6;
      case benchmark::kMillisecond:
        return 1e-3;
      default:
        return 1.0;
    }
  }
  std::vector<Fila> filas_;
};

}  // namespace

int main(int argc, char** argv) {
  struct Caso {
    std::string nombre;
    Problema pr;
  };
  std::vector<Caso> casos;
  casos.push_back({"Despacho", despacho(2026)});
  for (const auto& [m, n] : {std::pair{20, 40}, {50, 100}, {100, 200}})
    casos.push_back({"Denso/" + std::to_string(m) + "x" + std::to_string(n), denso(m, n, 17)});
  for (const auto& [N, P] : {std::pair{5, 2}, {10, 4}, {20, 4}, {40, 4}})
    casos.push_back({"Red/" + std::to_string(N) + "x" + std::to_string(P), red(N, P, 2026)});
  for (const auto& [N, P] : {std::pair{5, 2}, {10, 4}})
    casos.push_back(
        {"RedEntera/" + std::to_string(N) + "x" + std::to_string(P), conArranques(red(N, P, 2026), N, P, 7)});
  Informe informe;
  bool discrepancia = false;
  for (Caso& c : casos) {
    c.pr.nombre = c.nombre;
    c.pr.forma = std::to_string(c.pr.nf - 1) + "x" + std::to_string(c.pr.nc - 1);
    informe.forma(c.nombre, c.pr.forma);
    const Problema* pr = &c.pr;
    benchmark::RegisterBenchmark(c.nombre.c_str(), [pr, &discrepancia](benchmark::State& st) {
      resolverUnaYOtraVez(st, *pr, discrepancia);
    })->Unit(benchmark::kMicrosecond);
#ifdef ZELBAR_GLPK
    benchmark::RegisterBenchmark((c.nombre + "/glpk").c_str(), [pr](benchmark::State& st) {
      resolverConGLPK(st, *pr);
    })->Unit(benchmark::kMicrosecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&informe);
  benchmark::Shutdown();
  if (discrepancia) {
    std::fprintf(stderr, "simplex_bench: un objetivo difiere del de GLPK\n");
    return 1;
  }
  return 0;
}
