// bench-lib: numerics
// Throughput of the number texts of a scenario and of the random draws.
#include <benchmark/benchmark.h>

#include "numerics/evaluadorexpresiones.h"
#include "numerics/fddp.h"
#include "numerics/madresuniformes.h"
#include "numerics/mathparser.h"

namespace zelbar {
namespace {

void BM_EvaluadorCampoNumerico(benchmark::State& st) {
  TEvaluadorExpresionesSimples ev;
  double x = 0;
  for (auto _ : st) {
    // The text goes in whole on each pass, so reading it is part of the cost; the result is
    // 72.0015.
    ev.evaluar_NReal(x, "3*24 + 1.5e-3");
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_EvaluadorCampoNumerico);

void BM_EvaluadorProgramaCompilado(benchmark::State& st) {
  TEvaluadorExpresionesSimples ev;
  // Compiled once outside the loop, and before x is looked up, since the program's text is what
  // names x.
  auto prog = ev.compilarSentencias("y := x * 2 + pow(x, 2); z := y ^ 0.5");
  TVar* x = ev.buscarVariable("x");
  double v = 0;
  for (auto _ : st) {
    // A new x on each pass: the first is 0.001, giving y = 0.002001 and z of about 0.0447.
    x->setValorNReal(v += 1e-3);
    prog->evaluar();
  }
  benchmark::DoNotOptimize(ev.buscarVariable("z")->valF);
}
BENCHMARK(BM_EvaluadorProgramaCompilado);

void BM_MathParser(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(EvaluarExpresionReal("2*(3+4.5e-1)/sqrt(2)"));
}
BENCHMARK(BM_MathParser);

void BM_MadreUniforme(benchmark::State& st) {
  TMadreUniforme m(12345);
  for (auto _ : st) benchmark::DoNotOptimize(m.sortear());
}
BENCHMARK(BM_MadreUniforme);

void BM_GaussianaNormal(benchmark::State& st) {
  TMadreUniforme m(12345);
  // The normal draws through a pointer to m, so m is declared first and outlives it.
  Tf_ddp_GaussianaNormal n(&m, 0);
  for (auto _ : st) benchmark::DoNotOptimize(n.sortear());
}
BENCHMARK(BM_GaussianaNormal);

}  // namespace
}  // namespace zelbar
