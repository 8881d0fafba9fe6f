// bench-lib: loadflow
// AC load flow of a generated meshed network of 300 and 1,000 buses: the
// solution from a flat start, and a re-solve from the last solution after a
// 1 % load change (set-up and solution, as the step iterator repeats them).
// The counter "iteraciones" is the number of Newton steps, the first one
// included.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

#include "loadflow/flucar.h"

namespace {

using zelbar::TFlucar;

// A grid of filas × columnas buses (REV 33): lines to the right and down
// neighbours plus a random chord every few buses, a generator with voltage
// control on every seventh bus, loads elsewhere, the slack at bus 1.
std::string redMallada(int filas, int columnas, unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int n = filas * columnas;
  std::ostringstream os;
  os << "0, 100.00, 33, 0, 1, 50.00\nRED MALLADA\nGENERADA\n";
  for (int k = 1; k <= n; ++k)
    os << k << ",'B" << k << "',150.0," << (k == 1 ? 3 : (k % 7 == 0 ? 2 : 1)) << ",1,1,1,1.0,0.0\n";
  os << "0 / END OF BUS DATA, BEGIN LOAD DATA\n";
  double carga = 0;
  for (int k = 2; k <= n; ++k) {
    if (k % 7 == 0) continue;
    const double p = 5 + 10 * u(g);
    carga += p;
    os << k << ",'1 ',1,1,1," << p << ',' << 0.3 * p << ",0,0,0,0,1,1\n";
  }
  os << "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA\n0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA\n";
  const int nGen = n / 7;
  for (int k = 7; k <= n; k += 7)
    os << k << ",'1 '," << 0.9 * carga / nGen << ",0,999,-999,1.01,0,100,0,1,0,0,1,1,100,999,0,1,1.0\n";
  os << "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n";
  const auto rama = [&](int i, int j) {
    const double x = 0.02 + 0.03 * u(g);
    os << i << ',' << j << ",'1 '," << x / 8 << ',' << x << ',' << 0.02 << ",200,200,200,0,0,0,0,1,1,0,1,1.0\n";
  };
  for (int f = 0; f < filas; ++f)
    for (int c = 0; c < columnas; ++c) {
      const int k = f * columnas + c + 1;
      if (c + 1 < columnas) rama(k, k + 1);
      if (f + 1 < filas) rama(k, k + columnas);
      if (k % 5 == 0 && f + 1 < filas && c + 1 < columnas) rama(k, k + columnas + 1);
    }
  os << "0 / END OF BRANCH DATA\n";
  for (int s = 0; s < 13; ++s) os << "0\n";
  os << "Q\n";
  return os.str();
}

struct Caso {
  std::ostringstream consola;
  std::unique_ptr<TFlucar> flucar;
  explicit Caso(int filas, int columnas) {
    std::istringstream f(redMallada(filas, columnas, 7));
    flucar = std::make_unique<TFlucar>(f, "malla", consola);
  }
};

constexpr double kTol = 1e-10;

void BM_ArranquePlano(benchmark::State& st) {
  Caso caso(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  TFlucar& c = *caso.flucar;
  // The case's first set-up makes its matrix and problem, once.
  c.prepararSistema();
  int32_t nIter = 0;
  for (auto _ : st) {
    c.prepararSistema();
    c.arranquePlano();
    if (!c.resolver(kTol)) st.SkipWithError(c.resultado.textoError.c_str());
    nIter = c.resultado.nIter;
    caso.consola.str({});
  }
  st.counters["barras"] = c.sala->nBarras;
  st.counters["iteraciones"] = nIter + 1;
}

void BM_ResolverTrasCambioDeCarga(benchmark::State& st) {
  Caso caso(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  TFlucar& c = *caso.flucar;
  c.prepararSistema();
  c.resolver(kTol);
  double factor = 1.01;
  int32_t nIter = 0;
  for (auto _ : st) {
    for (auto* carga : c.sala->cargas) {
      carga->PL *= factor;
      carga->QL *= factor;
    }
    factor = 1.0 / factor;
    c.prepararSistema();
    if (!c.resolver(kTol)) st.SkipWithError(c.resultado.textoError.c_str());
    nIter = c.resultado.nIter;
    caso.consola.str({});
  }
  st.counters["barras"] = c.sala->nBarras;
  st.counters["iteraciones"] = nIter + 1;
}

BENCHMARK(BM_ArranquePlano)->Args({15, 20})->Args({25, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolverTrasCambioDeCarga)->Args({15, 20})->Args({25, 40})->Unit(benchmark::kMillisecond);

}  // namespace
