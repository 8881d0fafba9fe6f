// bench-lib: app_graficos app engine actors sources statespace model numerics pruebas_soporte
// The chart monitor: points per second from dibujarPunto onto the chart's
// surface (what the window shows), one and five series, and the bundled
// example simulated with and without a five-series chart drawing on every
// step (chronicles per second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/correrescenario.h"
#include "app/gtk/areagrafico.h"
#include "app/referenciamonitorgraficosimple.h"
#include "app/registrodeclases.h"
#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "model/vardefs.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// Windows drawn at once, on the calling thread.
class TFabricaDeAreas : public TFabricaVentanasGrafico {
 public:
  std::unique_ptr<TVentanaGrafico> crearVentana() override { return std::make_unique<TVentanaArea>(); }
  TDestinoAvisos* propietario() override { return nullptr; }
};

// The series read their values through published variables bound to valores, so the loop changes
// those and dibujarPunto needs no arguments. Computing the sines is part of the timed work.
void BM_DibujarPunto(benchmark::State& state) {
  const auto nSeries = static_cast<size_t>(state.range(0));
  prueba::TPruebaNodo cosa(0, "c");
  // Sized once: growing it later could move the elements that the published variables refer to.
  std::vector<double> valores(nSeries);
  cosa.PublicarVariables();
  std::vector<TDescSerie> ds;
  for (size_t k = 0; k < nSeries; ++k) {
    PublicarVariableNR(cosa, "v" + std::to_string(k), "", 8, 2, valores[k]);
  }
  // A separate loop after the publishing one, because the lookup by name needs the variable to
  // exist.
  for (size_t k = 0; k < nSeries; ++k)
    ds.emplace_back("v" + std::to_string(k), static_cast<uint32_t>(0x40 * k),
                    BuscarPorNombreCompartido(*cosa.varDefs, "v" + std::to_string(k)));
  TFabricaDeAreas f;
  // The vertical range of -1 to 1 just holds the sines. The factory is declared before the monitor
  // and so outlives it.
  TMonGraficoSimple m(f, "b", 500, "x", 0, 500, -1, 1, "x", "y", 10, 8, 0, 1, std::move(ds), true, 0);
  int64_t i = 0;
  for (auto _ : state) {
    // Each series is one radian ahead of the one before, so the lines do not coincide; a full
    // cycle takes about 126 points.
    for (size_t k = 0; k < nSeries; ++k) valores[k] = std::sin(0.05 * static_cast<double>(i) + static_cast<double>(k));
    m.dibujarPunto();
    ++i;
  }
  // Counts calls of dibujarPunto: with five series, one call still counts as one point.
  state.counters["puntos_por_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DibujarPunto)->Arg(1)->Arg(5);

constexpr int32_t kCronicas = 20;

// Five of the example's variables.
std::string series() {
  struct TS {
    const char *cosa, *clase, *var;
    uint32_t color;
  };
  // The series name is copied from the variable, so the three P_P1 rows share one name and differ
  // in colour.
  const TS ss[] = {{"Lago", "THidroConEmbalse", "Vol", 255},
                   {"Lago", "THidroConEmbalse", "CV_USD_MWh", 65280},
                   {"TBase", "TGTer_Basico", "P_P1", 16711680},
                   {"TMedia", "TGTer_Basico", "P_P1", 8421376},
                   {"TPunta", "TGTer_Basico", "P_P1", 32896}};
  std::string t;
  // The number of records written here must agree with the n= 5 fixed in the text of kGrafico.
  for (const TS& x : ss)
    t += std::string(":= <+TReferenciaSerie>\ncapa= 0;\nnombreCosa= ") + x.cosa + ";\nclaseCosa= " + x.clase +
         ";\nnombreVar= " + x.var + ";\nnombreSerie= " + x.var + ";\ncolor= " + std::to_string(x.color) +
         ";\n<-TReferenciaSerie>;\n";
  return t;
}

// The example's monitors file with a chart of those five drawn at every
// step.
const std::string kGrafico = std::string(R"(VERSION=170
manejadorMonitores= <+TManejadoresDeMonitores>
capa= 0;
sala= <TSalaDeJuego.hidrotermico>;
referenciasMonitores= <+TListaDeCosasConNombre>
Nombre= Referencias Monitores;
capa= 0;
n= 1;
:= <+TReferenciaMonGrafico>
capa= 0;
nb_nid= 0;
nb_nid_version= 0;
nb_flg_nubeseable= 0;
nombre= Cinco;
enabled= 1;
nEventos= 2;
refProc= 1;
cadena= Sim_FinPaso;
refProc= 2;
cadena= Sim_InicioCronica;
defVars= <+TListaDeCosas>
capa= 0;
n= 5;
)" + series() + R"(<-TListaDeCosas>;
nombreGrafico= cinco;
MaxNPuntos= 52;
nombre_sx= paso;
etiquetax= paso;
etiquetay= valor;
x1= 0;
x2= 52;
y1= 0;
y2= 4000;
NDivisionesX= 13;
NDivisionesY= 8;
XIni= 0;
diffX= 1;
grilla= 1;
<-TReferenciaMonGrafico>;
<-TListaDeCosasConNombre>;
<-TManejadoresDeMonitores>;
)");

// Both variants share this preparation and timed loop, so the gap between their rates is the cost
// of the chart.
void simular(benchmark::State& state, bool conGrafico) {
  registrarClasesParaCorrer();
  pruebas::CarpetaTemporal dir;
  // The name of the copy matters: the run folder removed at the end carries the same one.
  const std::string ruta = dir / "graficoxy_bench.ese";
  fs::copy_file(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese", ruta);
  pruebas::escribirArchivo(dir / "g.mon", kGrafico);
  TFabricaDeAreas f;
  // Installed before the monitors are loaded, so that the chart can get its window from f.
  instalarFabricaVentanasGrafico(&f);
  {
    auto sala = TSalaDeJuego::cargarSala(0, ruta, "__principal__");
    // Done once and outside the timed loop, which then measures simulation alone.
    OptimizarSala(*sala, 0, -1, false);
    sala->globs_->NCronicasSim = kCronicas;
    // Declared after the room, so that it is destroyed before it even if an exception leaves the
    // block early.
    std::unique_ptr<TManejadoresDeMonitores> m;
    if (conGrafico) {
      m = TManejadoresDeMonitores::CargarManejadorDeMonitores(dir / "g.mon", true, sala.get());
      InstalarMonitores(*sala->globs_, *m);
    }
    double segundos = 0.0;
    for (auto _ : state) {
      const auto t0 = Reloj::now();
      sala->borrarArchivosVorpex();
      sala->SimularSala(0, -1);
      segundos += std::chrono::duration<double>(Reloj::now() - t0).count();
    }
    // Three iterations of 20 chronicles make 60; if they took 3 seconds in all, the counter would
    // show 20.
    state.counters["cronicas_por_s"] =
        static_cast<double>(kCronicas) * static_cast<double>(state.iterations()) / segundos;
    // Without this check, a chart that was never created would pass for one that costs nothing. In
    // the plain run m is null and the check is skipped.
    if (m && m->getReferencia(0) && !m->getReferencia(0)->monitor) state.SkipWithError("el gráfico no se creó");
    m.reset();
    std::error_code ec;
    // The error code keeps a failed removal from throwing a filesystem error after the
    // measurements are done.
    fs::remove_all(getDir_RunDir() + "graficoxy_bench", ec);
  }
  // f is local, so its address must not stay installed after the return. The inner block has
  // closed by now, and the room and its monitors are gone.
  instalarFabricaVentanasGrafico(nullptr);
}

void BM_SimulacionSinGrafico(benchmark::State& state) { simular(state, false); }
void BM_SimulacionConGraficoDeCincoSeries(benchmark::State& state) { simular(state, true); }
// The fixed count keeps the library from repeating the whole function, optimisation included, in
// search of a suitable number of iterations.
BENCHMARK(BM_SimulacionSinGrafico)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SimulacionConGraficoDeCincoSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace zelbar
