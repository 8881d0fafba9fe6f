// bench-lib: app engine statespace
// The bundled hydro-thermal example: its optimisation on one thread (with
// the star solves per second of the recursion) and its simulation (chronicles
// per second, without result files and with them), and the optimisation of a variant with
// three reservoirs of ten volume points each (a thousand stars per step). The
// engine's console lines are dropped; the simulation also counts the
// allocations of its chronicle loop after the first step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

#include "app/correrescenario.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"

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

// The whole optimisation at each iteration, with the star solves per second.
void optimizar(benchmark::State& state, TSalaDeJuego& sala) {
  TGlobs& g = *sala.globs_;
  int64_t resoluciones = 0;
  for (auto _ : state) {
    OptimizarSala(sala, 0, -1, false);
    if (g.estado != CES_OPTIMIZACION_TERMINADA) state.SkipWithError("la optimización no terminó");
    resoluciones += int64_t{g.NPasos} * g.adminEstados->nEstrellas() * g.NCronicasOpt;
  }
  state.counters["resoluciones_por_s"] =
      benchmark::Counter(static_cast<double>(resoluciones), benchmark::Counter::kIsRate);
}

void BM_OptimizacionDelEjemplo(benchmark::State& state) {
  TSinConsola sinConsola;
  auto sala = cargarEjemplo();
  optimizar(state, *sala);
}
BENCHMARK(BM_OptimizacionDelEjemplo)->Unit(benchmark::kMillisecond);

// The example's reservoir copied twice under other names, every reservoir
// with ten volume points.
std::string tresEmbalses() {
  const std::string ejemplo = pruebas::leerArchivo(kEjemplo);
  const std::string inicio = "    := <+THidroConEmbalse>";
  const std::string fin = "    <-THidroConEmbalse>;\n";
  const size_t a = ejemplo.find(inicio);
  const size_t b = ejemplo.find(fin, a) + fin.size();
  if (a == std::string::npos || b < fin.size()) throw std::runtime_error("el ejemplo no tiene embalse");
  auto cambiar = [](std::string t, const std::string& de, const std::string& por) {
    const size_t p = t.find(de);
    if (p == std::string::npos) throw std::runtime_error("no está en el ejemplo: " + de);
    return t.replace(p, de.size(), por);
  };
  const std::string lago = cambiar(ejemplo.substr(a, b - a), "NDisc= 20;", "NDisc= 10;");
  std::string texto = ejemplo.substr(0, a) + lago + cambiar(lago, "nombre= Lago;", "nombre= Lago2;") +
                      cambiar(lago, "nombre= Lago;", "nombre= Lago3;") + ejemplo.substr(b);
  return cambiar(texto, "    Nombre= gens;\n    capa= 0;\n    n= 4;", "    Nombre= gens;\n    capa= 0;\n    n= 6;");
}

// A scenario text loaded from a temporary file under a name of its own,
// whose results folder in the run folder is removed at the end.
struct TSalaConNombre {
  pruebas::CarpetaTemporal tmp;
  std::string nombre;
  std::unique_ptr<TSalaDeJuego> sala;
  TSalaConNombre(std::string nombre_, const std::string& texto) : nombre(std::move(nombre_)) {
    registrarClasesParaCorrer();
    const std::string ruta = tmp / (nombre + ".ese");
    pruebas::escribirArchivo(ruta, texto);
    sala = TSalaDeJuego::cargarSala(0, ruta, "__principal__");
  }
  ~TSalaConNombre() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(getDir_RunDir()) / nombre, ec);
  }
};

void BM_OptimizacionTresEmbalses(benchmark::State& state) {
  TSinConsola sinConsola;
  TSalaConNombre e("zelbar_bench_tres_embalses", tresEmbalses());
  optimizar(state, *e.sala);
  state.counters["estrellas"] = static_cast<double>(e.sala->globs_->adminEstados->nEstrellas());
}
BENCHMARK(BM_OptimizacionTresEmbalses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SimulacionDelEjemplo(benchmark::State& state) {
  TSinConsola sinConsola;
  auto sala = cargarEjemplo();
  TGlobs& g = *sala->globs_;
  OptimizarSala(*sala, 0, -1, false);
  int64_t cronicas = 0;
  // Allocations of the chronicle loop from its second step on.
  long alSegundoPaso = 0, enElLazo = 0, pasosDelLazo = 0;
  g.procSimInicioPaso = [&](const TGlobs& gl) {
    if (gl.kCronica == 1 && gl.kPaso == 2) alSegundoPaso = pruebas::asignaciones.load();
  };
  g.procSimFin = [&](const TGlobs& gl) {
    enElLazo += pruebas::asignaciones.load() - alSegundoPaso;
    pasosDelLazo += 50L * gl.NPasos - 1;
  };
  for (auto _ : state) {
    g.NCronicasSim = 50;
    benchmark::DoNotOptimize(sala->Simular(0, false, 0, 0));
    cronicas += 50;
  }
  state.counters["cronicas_por_s"] = benchmark::Counter(static_cast<double>(cronicas), benchmark::Counter::kIsRate);
  state.counters["asignaciones/paso_lazo"] =
      static_cast<double>(enElLazo) / static_cast<double>(pasosDelLazo ? pasosDelLazo : 1);
}
BENCHMARK(BM_SimulacionDelEjemplo)->Unit(benchmark::kMillisecond);

// The same chronicles writing the results and chronicle-cost files: the
// example is run under a name of its own, whose results folder is removed
// at the end.
void BM_SimulacionDelEjemploConArchivos(benchmark::State& state) {
  TSinConsola sinConsola;
  TSalaConNombre e("zelbar_bench_ejemplo", pruebas::leerArchivo(kEjemplo));
  TSalaDeJuego* sala = e.sala.get();
  TGlobs& g = *sala->globs_;
  OptimizarSala(*sala, 0, -1, false);
  int64_t cronicas = 0;
  for (auto _ : state) {
    g.NCronicasSim = 50;
    benchmark::DoNotOptimize(sala->Simular(0, true, 0, 0));
    cronicas += 50;
  }
  state.counters["cronicas_por_s"] = benchmark::Counter(static_cast<double>(cronicas), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulacionDelEjemploConArchivos)->Unit(benchmark::kMillisecond);

}  // namespace
