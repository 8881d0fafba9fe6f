// bench-lib: engine pruebas_soporte_sala
// Chronicles per second of a one-year weekly simulation (52 steps, 2
// postes) of a generated scenario: a ring of 10 nodes with lines both ways,
// a demand and two thermal plants per node; single thread, with and without
// the results and chronicle-cost files. Counters: chronicles and step LPs
// per second; allocations per step of the whole run (preparation and files
// included) and of the chronicle loop after its first step (every
// allocation of this program is counted; the solver's own are included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

constexpr int32_t kCronicas = 4;

struct TEscenario {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;

  TEscenario() : sala(prueba::salaEnCodigo({56, 112}, carpeta.ruta)) {
    prueba::armarAnillo(*sala, 10);
    // What loading leaves for publishing: the view of every actor.
    sala->llenarListaDeActores();
    sala->globs_->tasaDeActualizacion = 0.1;
  }
};

void simular(benchmark::State& state, bool conArchivos) {
  TEscenario e;
  TSalaDeJuego& s = *e.sala;
  // The progress lines go nowhere while timing.
  std::ostringstream nulo;
  std::streambuf* coutOriginal = std::cout.rdbuf(nulo.rdbuf());
  s.globs_->NCronicasSim = kCronicas;
  s.Simular(0, conArchivos, 0, 0);  // the room's one-time preparation
  long pasos = 0, asignadas = 0, enElLazo = 0, pasosDelLazo = 0;
  // The chronicle loop alone: from the second step of the first chronicle
  // to the end of the run.
  long alSegundoPaso = 0;
  s.globs_->procSimInicioPaso = [&](const TGlobs& g) {
    if (g.kCronica == 1 && g.kPaso == 2) alSegundoPaso = asignaciones.load();
  };
  s.globs_->procSimFin = [&](const TGlobs& g) {
    enElLazo += asignaciones.load() - alSegundoPaso;
    pasosDelLazo += static_cast<long>(kCronicas) * g.NPasos - 1;
  };
  for (auto _ : state) {
    s.globs_->NCronicasSim = kCronicas;
    nulo.str({});
    const long antes = asignaciones.load();
    benchmark::DoNotOptimize(s.Simular(0, conArchivos, 0, 0));
    asignadas += asignaciones.load() - antes;
    pasos += static_cast<long>(kCronicas) * s.globs_->NPasos;
  }
  std::cout.rdbuf(coutOriginal);
  state.counters["cronicas/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCronicas, benchmark::Counter::kIsRate);
  state.counters["LPs/s"] = benchmark::Counter(static_cast<double>(pasos), benchmark::Counter::kIsRate);
  state.counters["asignaciones/paso"] = static_cast<double>(asignadas) / static_cast<double>(pasos ? pasos : 1);
  state.counters["asignaciones/paso_lazo"] =
      static_cast<double>(enElLazo) / static_cast<double>(pasosDelLazo ? pasosDelLazo : 1);
}

void BM_SimulacionAnualSemanal_SinArchivos(benchmark::State& state) { simular(state, false); }
void BM_SimulacionAnualSemanal_ConArchivos(benchmark::State& state) { simular(state, true); }

BENCHMARK(BM_SimulacionAnualSemanal_SinArchivos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulacionAnualSemanal_ConArchivos)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
