// bench-lib: engine pruebas_soporte_sala
// Step solves per second through the room for a generated scenario: a ring of
// 10 nodes with lines both ways, a demand and two thermal plants per node, 4
// postes. Beside it, the bare TMIPSimplex on the same problem, reset, loaded
// by the same actors and solved, so the room's own share of a step shows. The
// counter
// "asignaciones" is the allocations per iteration after the first step
// (every allocation of this program is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "numerics/mipsimplex.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

struct TEscenario {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;

  TEscenario() : sala(prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta)) {
    prueba::armarAnillo(*sala, 10);
    sala->PrepararSimulacion();
    sala->InicioCronica();
    prueba::pasoSimulado(*sala);
  }
  // A new chronicle before the horizon ends, as a run would start one.
  void seguir(benchmark::State& st) {
    if (sala->globs_->kPaso < sala->globs_->NPasos) return;
    st.PauseTiming();
    sala->InicioCronica();
    st.ResumeTiming();
  }
};

void contarAsignaciones(benchmark::State& st, long antes) {
  st.counters["asignaciones"] =
      benchmark::Counter(static_cast<double>(asignaciones.load() - antes), benchmark::Counter::kAvgIterations);
  st.SetItemsProcessed(st.iterations());
}

// The whole simulated step: draws, hourly values, one pass, spot prices and
// state.
void BM_PasoSimuladoDeLaSala(benchmark::State& st) {
  TEscenario e;
  const long antes = asignaciones.load();
  for (auto _ : st) {
    e.seguir(st);
    benchmark::DoNotOptimize(prueba::pasoSimulado(*e.sala));
  }
  contarAsignaciones(st, antes);
}
BENCHMARK(BM_PasoSimuladoDeLaSala)->Unit(benchmark::kMicrosecond);

// ResolverPaso alone: count, reset, load, solve, read back and sum.
void BM_ResolverPasoDeLaSala(benchmark::State& st) {
  TEscenario e;
  const long antes = asignaciones.load();
  for (auto _ : st) benchmark::DoNotOptimize(e.sala->ResolverPaso());
  contarAsignaciones(st, antes);
}
BENCHMARK(BM_ResolverPasoDeLaSala)->Unit(benchmark::kMicrosecond);

// A bare solver of the same size, reset and loaded by the same actors, then
// solved: what ResolverPaso costs without counting, reading and summing.
void BM_MIPSimplexCargarYResolver(benchmark::State& st) {
  TEscenario e;
  TSalaDeJuego& s = *e.sala;
  TMIPSimplex spx(s.spx->nf, s.spx->nc, s.spx->NEnteras);
  auto cargar = [&] {
    spx.reiniciar();
    s.CargarProblemaDelPaso(spx);
  };
  cargar();
  spx.resolver();
  const long antes = asignaciones.load();
  for (auto _ : st) {
    cargar();
    benchmark::DoNotOptimize(spx.resolver());
  }
  contarAsignaciones(st, antes);
}
BENCHMARK(BM_MIPSimplexCargarYResolver)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
