// bench-lib: engine pruebas_soporte_sala
// Step solves per second through the room for the generated scenario of
// paso_bench (a ring of 10 nodes, two thermal plants and a demand each, 4
// postes), with and without a ring of 5 gas nodes beside it (supplies,
// pipelines both ways, demands with failure steps). The counter
// "asignaciones" is the allocations per iteration after the first step.
#include <benchmark/benchmark.h>

#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"
#include "tests/soporte/redgasprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

struct TEscenario {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;

  explicit TEscenario(bool conGas) : sala(prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta)) {
    prueba::armarAnillo(*sala, 10);
    if (conGas) prueba::armarRedDeGas(*sala, 5);
    sala->PrepararSimulacion();
    sala->InicioCronica();
    prueba::pasoSimulado(*sala);
  }
};

void BM_ResolverPaso(benchmark::State& st, bool conGas) {
  TEscenario e(conGas);
  const long antes = asignaciones.load();
  for (auto _ : st) benchmark::DoNotOptimize(e.sala->ResolverPaso());
  st.counters["asignaciones"] =
      benchmark::Counter(static_cast<double>(asignaciones.load() - antes), benchmark::Counter::kAvgIterations);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK_CAPTURE(BM_ResolverPaso, sin_red_de_gas, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ResolverPaso, con_red_de_gas_de_5_nodos, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
