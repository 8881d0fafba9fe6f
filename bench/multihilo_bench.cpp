// bench-lib: engine app statespace pruebas_soporte_sala
// Wall time of the multi-thread optimisation and simulation on 1, 2, 4 and 8
// threads (one task per thread, and 8 threads with 32 tasks), of the bundled example and of the
// generated scenario: the simulation benchmark's ring of 10 nodes with the
// example's reservoir on nodes 0 and 5 (20 x 20 = 400 stars a step), each
// written to a file as the workers load it. The loading of the worker rooms
// is timed apart (BM_CargaDeWorkers: one room, as each worker loads it). The
// CPU column is the whole process's (every thread): CPU over Time is the
// number of cores the run got, which on a loaded machine bounds its
// speed-up. The engine's console lines are dropped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/correrescenario.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "statespace/estados.h"
#include "tests/soporte/anilloenarchivo.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

const std::string kEjemplo = std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese";

struct TEscenario {
  pruebas::CarpetaTemporal tmp;
  std::string ruta;
  std::unique_ptr<TSalaDeJuego> sala;
  TSumideroAdvertencias callado{};

  explicit TEscenario(bool generado) {
    registrarClasesParaCorrer();
    ruta = tmp / "escenario.ese";
    const std::string ejemplo = pruebas::leerArchivo(kEjemplo);
    pruebas::escribirArchivo(ruta, generado ? pruebas::anilloConEmbalses(ejemplo, 10, {0, 5}) : ejemplo);
    sala = TSalaDeJuego::cargarSala(0, ruta, "__principal__", &callado);
    sala->dirResultadosCorrida = (tmp / "resultados") + "/";
    std::filesystem::create_directories(sala->dirResultadosCorrida);
  }
};

void optimizar(benchmark::State& state, bool generado) {
  TEscenario e(generado);
  TGlobs& g = *e.sala->globs_;
  const auto hilos = static_cast<int32_t>(state.range(0));
  const auto tareas = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    OptimizarSala(*e.sala, hilos == 1 ? 0 : hilos, tareas, false);
    if (g.estado != CES_OPTIMIZACION_TERMINADA) state.SkipWithError("la optimización no terminó");
  }
  state.counters["estrellas"] = static_cast<double>(g.adminEstados->nEstrellas());
}

void simular(benchmark::State& state, bool generado) {
  TEscenario e(generado);
  TGlobs& g = *e.sala->globs_;
  OptimizarSala(*e.sala, 8, -1, false);
  const auto hilos = static_cast<int32_t>(state.range(0));
  const auto tareas = static_cast<int32_t>(state.range(1));
  const int32_t cronicas = 48;
  for (auto _ : state) {
    g.NCronicasSim = cronicas;
    e.sala->SimularSala(hilos == 1 ? 0 : hilos, tareas);
    if (g.estado != CES_SIMULACION_TERMINADA) state.SkipWithError("la simulación no terminó");
  }
  state.counters["cronicas/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cronicas, benchmark::Counter::kIsRate);
}

void BM_OptimizacionEjemplo(benchmark::State& s) { optimizar(s, false); }
void BM_OptimizacionAnillo(benchmark::State& s) { optimizar(s, true); }
void BM_SimulacionEjemplo(benchmark::State& s) { simular(s, false); }
void BM_SimulacionAnillo(benchmark::State& s) { simular(s, true); }

void BM_CargaDeWorkers(benchmark::State& state) {
  TEscenario e(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(TSalaDeJuego::cargarSala(1, e.ruta, "__principal__", &e.callado));
}

// Arguments: threads, tasks (-1: one a thread). The last row of each gives
// a thread four tasks, so that a thread the machine holds back leaves less
// of a step to wait for.
void porHilos(benchmark::internal::Benchmark* b) {
  for (int64_t h : {1, 2, 4, 8}) b->Args({h, -1});
  b->Args({8, 32});
  b->ArgNames({"hilos", "tareas"})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK(BM_OptimizacionEjemplo)->Apply(porHilos);
BENCHMARK(BM_OptimizacionAnillo)->Apply(porHilos)->Iterations(2);
BENCHMARK(BM_SimulacionEjemplo)->Apply(porHilos);
BENCHMARK(BM_SimulacionAnillo)->Apply(porHilos);
BENCHMARK(BM_CargaDeWorkers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
