// bench-lib: app_gtk app engine model numerics pruebas_soporte
// The bundled example simulated through the main window on a display
// (scripts/con-pantalla), against the same simulation without the window:
// chronicles per second of each, and how late a 10-ms timer of the window's
// main loop fires meanwhile (worst and 99th percentile, ms): the window's
// share of a run and how live it stays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>

#include "app/correrescenario.h"
#include "app/gtk/fzelbar.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/gtkprueba.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

constexpr int32_t kCronicas = 50;

// A copy of the example under a name of its own; its results folder goes
// at the end.
struct TCopia {
  pruebas::CarpetaTemporal dir;
  std::string ruta = dir / "ventana_bench.ese";
  TCopia() {
    fs::copy_file(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese", ruta);
    limpiar();
  }
  ~TCopia() { limpiar(); }
  void limpiar() const {
    std::error_code ec;
    fs::remove_all(getDir_RunDir() + "ventana_bench", ec);
  }
};

void BM_SimulacionEnVentana(benchmark::State& state) {
  if (!pruebas::iniciarGtk()) {
    state.SkipWithError("sin pantalla: correr con scripts/con-pantalla");
    return;
  }
  registrarClasesParaCorrer();
  TCopia c;
  const std::string arg = "sala=" + c.ruta;
  const char* argv[] = {"zelbar-ventana", arg.c_str()};
  TfZelbar v(2, argv, [](const std::string&) {});
  auto boton = [&](const char* n) { return dynamic_cast<Gtk::Button*>(v.control(n)); };
  auto vista = [&](const char* n) { return v.control(n); };
  boton("btOptimizar")->clicked();
  pruebas::bucleHasta([&] { return !v.control().corriendo(); });
  dynamic_cast<Gtk::Entry*>(vista("ENCronSim"))->set_text(std::to_string(kCronicas));
  std::vector<double> tarde;
  Reloj::time_point esperado;
  sigc::connection timer;
  double segundos = 0.0;
  for (auto _ : state) {
    tarde.clear();
    esperado = Reloj::now() + std::chrono::milliseconds(10);
    timer = Glib::signal_timeout().connect(
        [&] {
          const auto ahora = Reloj::now();
          tarde.push_back(std::chrono::duration<double, std::milli>(ahora - esperado).count());
          esperado = ahora + std::chrono::milliseconds(10);
          return true;
        },
        10);
    const auto t0 = Reloj::now();
    boton("btSimular")->clicked();
    pruebas::bucleHasta([&] { return !v.control().corriendo(); });
    segundos += std::chrono::duration<double>(Reloj::now() - t0).count();
    timer.disconnect();
  }
  std::sort(tarde.begin(), tarde.end());
  state.counters["cronicas_por_s"] =
      static_cast<double>(kCronicas) * static_cast<double>(state.iterations()) / segundos;
  state.counters["tarde_max_ms"] = tarde.empty() ? 0.0 : tarde.back();
  state.counters["tarde_p99_ms"] = tarde.empty() ? 0.0 : tarde[tarde.size() * 99 / 100];
  v.hide();
}
BENCHMARK(BM_SimulacionEnVentana)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SimulacionSinVentana(benchmark::State& state) {
  registrarClasesParaCorrer();
  TCopia c;
  auto sala = TSalaDeJuego::cargarSala(0, c.ruta, "__principal__");
  OptimizarSala(*sala, 0, -1, false);
  sala->globs_->NCronicasSim = kCronicas;
  double segundos = 0.0;
  for (auto _ : state) {
    const auto t0 = Reloj::now();
    sala->borrarArchivosVorpex();
    sala->SimularSala(0, -1);
    segundos += std::chrono::duration<double>(Reloj::now() - t0).count();
  }
  state.counters["cronicas_por_s"] =
      static_cast<double>(kCronicas) * static_cast<double>(state.iterations()) / segundos;
}
BENCHMARK(BM_SimulacionSinVentana)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace zelbar
