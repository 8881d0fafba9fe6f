// bench-lib: postpro model numerics pruebas_soporte
// Post-operations over one variable of 1,000 chronicles x 8,760 hourly
// steps: "MultiOrdenar" with two companions (the inputs restored, untimed,
// before each evaluation), "CVaR" 0.95..1 sorting a copy of each step, the change to
// 168-hour steps (mean and sum) and "monotonizar" in blocks of 168 steps
// with one companion.
// The counter "asignaciones" of MultiOrdenar counts the allocations of its
// first evaluation (its index array and its scratch row); "asignaciones2"
// those of a later one (none).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "postpro/lectorvorpex3defs.h"
#include "postpro/postopers.h"
#include "tests/soporte/contadorasignaciones.h"

namespace {

using namespace zelbar;

constexpr int32_t kCronicas = 1000, kPasos = 8760;

struct TDatos {
  TLectorVorpex3Defs lector;
  TMatOfNReal x0, y0, z0;

  TDatos() {
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(0, 100);
    for (TMatOfNReal* m : {&x0, &y0, &z0}) {
      m->assign(kPasos, TDAofNReal(kCronicas));
      for (auto& fila : *m)
        for (double& v : fila) v = u(g);
    }
    for (const char* n : {"x", "y", "z"}) agregar(n)->inicializar(kCronicas, kPasos, 44197, 1);
    for (const char* n : {"c", "s"}) agregar(n);
    restaurar();
  }
  TCronVar* agregar(const std::string& nombre) {
    lector.cronVars.push_back(std::make_unique<TCronVar>(nombre, &lector.contexto));
    return lector.cronVars.back().get();
  }
  void restaurar() {
    lector.cronVars[0]->valores = x0;
    lector.cronVars[1]->valores = y0;
    lector.cronVars[2]->valores = z0;
  }
  std::unique_ptr<TPostOper> crear(const std::string& linea) {
    lector.kParametro = 0;
    return CrearPostOperDeLinea(lector, linea, true);
  }
};

TDatos& datos() {
  static TDatos d;
  return d;
}

void BM_MultiOrdenar(benchmark::State& state) {
  TDatos& d = datos();
  auto op = d.crear("MultiOrdenar x 2 y z");
  long primera = -1, despues = -1;
  for (auto _ : state) {
    state.PauseTiming();
    d.restaurar();
    state.ResumeTiming();
    const long n = pruebas::contarAsignaciones([&] { op->Evaluar(); });
    (primera < 0 ? primera : despues) = n;
  }
  state.counters["asignaciones"] = static_cast<double>(primera);
  state.counters["asignaciones2"] = static_cast<double>(despues);
  state.SetItemsProcessed(state.iterations() * kPasos * kCronicas);
}
BENCHMARK(BM_MultiOrdenar)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_CVaR(benchmark::State& state) {
  TDatos& d = datos();
  auto op = d.crear("CVaR c x 0.95 1 1");
  d.restaurar();  // unsorted rows
  for (auto _ : state) op->Evaluar();
  state.SetItemsProcessed(state.iterations() * kPasos * kCronicas);
}
BENCHMARK(BM_CVaR)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_CambioPaso(benchmark::State& state) {
  TDatos& d = datos();
  auto op = d.crear("cambioPasoDeTiempo s x 168 " + std::to_string(state.range(0)) + " -1");
  for (auto _ : state) op->Evaluar();
  state.SetItemsProcessed(state.iterations() * kPasos * kCronicas);
}
BENCHMARK(BM_CambioPaso)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_Monotonizar(benchmark::State& state) {
  TDatos& d = datos();
  auto op = d.crear("monotonizar x 1 y 168 1");
  for (auto _ : state) {
    state.PauseTiming();
    d.restaurar();
    state.ResumeTiming();
    op->Evaluar();
  }
  state.SetItemsProcessed(state.iterations() * kPasos * kCronicas);
}
BENCHMARK(BM_Monotonizar)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
