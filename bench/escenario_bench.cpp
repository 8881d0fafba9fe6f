// bench-lib: app engine statespace
// The bundled hydro-thermal example: its optimisation on one thread (with
// the star solves per second of the recursion) and its simulation (chronicles
// per second, without result files). The engine's console lines are dropped.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "app/correrescenario.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "statespace/estados.h"

namespace {

using namespace zelbar;

const std::string kEjemplo = std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese";

class TBufferNulo : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct TSinConsola {
  TBufferNulo nulo;
  std::streambuf* antes = std::cout.rdbuf(&nulo);
  ~TSinConsola() { std::cout.rdbuf(antes); }
};

std::unique_ptr<TSalaDeJuego> cargarEjemplo() {
  registrarClasesParaCorrer();
  return TSalaDeJuego::cargarSala(0, kEjemplo, "__principal__");
}

void BM_OptimizacionDelEjemplo(benchmark::State& state) {
  TSinConsola sinConsola;
  auto sala = cargarEjemplo();
  TGlobs& g = *sala->globs_;
  int64_t resoluciones = 0;
  for (auto _ : state) {
    OptimizarSala(*sala, 0, -1, false);
    if (g.estado != CES_OPTIMIZACION_TERMINADA) state.SkipWithError("la optimización no terminó");
    resoluciones += int64_t{g.NPasos} * g.adminEstados->nEstrellas() * g.NCronicasOpt;
  }
  state.counters["resoluciones_por_s"] =
      benchmark::Counter(static_cast<double>(resoluciones), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OptimizacionDelEjemplo)->Unit(benchmark::kMillisecond);

void BM_SimulacionDelEjemplo(benchmark::State& state) {
  TSinConsola sinConsola;
  auto sala = cargarEjemplo();
  TGlobs& g = *sala->globs_;
  OptimizarSala(*sala, 0, -1, false);
  int64_t cronicas = 0;
  for (auto _ : state) {
    g.NCronicasSim = 50;
    benchmark::DoNotOptimize(sala->Simular(0, false, 0, 0));
    cronicas += 50;
  }
  state.counters["cronicas_por_s"] = benchmark::Counter(static_cast<double>(cronicas), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulacionDelEjemplo)->Unit(benchmark::kMillisecond);

}  // namespace
