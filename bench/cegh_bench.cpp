// bench-lib: sources statespace pruebas_soporte
// The CEGH synthesiser: steps of a 10-series first-order model with a reduced
// state of 2 over a year of weekly steps (simulated, and as optimisation
// state points with the cost of the state change), counting heap
// allocations in the timed loop (the per-step work must make none); and the
// load of a model of 50 series × 52 periods × 1,000 deformer points from its
// text and from its binary cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "model/archivotexto.h"
#include "model/clases.h"
#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "sources/clases.h"
#include "sources/fichasdeterminismos_obsoleta.h"
#include "sources/fuentesintetizador.h"
#include "sources/pronostico.h"
#include "statespace/clases.h"
#include "statespace/estados.h"
#include "tests/soporte/contadorasignaciones.h"

namespace {
// Measures the synthesiser on generated data: a model text is written to a temporary folder, a
// source object that names it is read from a second text, and the fixture prepares both for
// simulation or optimisation. One timed loop then walks the year forwards, the other walks it
// backwards over the star points of each step, and both sum the change in this shared allocation
// counter around the work. The loading benchmark needs no fixture: it constructs the model
// directly, with its cache file either left in place or removed beforehand.
auto& nAsignaciones = zelbar::pruebas::asignaciones;
}  // namespace

namespace zelbar {
namespace {

void registrar() {
  static const bool hecho = [] {
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    return true;
  }();
  (void)hecho;
}

class Carpeta {
 public:
  Carpeta() {
    std::string p = (std::filesystem::temp_directory_path() / "zelbar_bench_cegh_XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so p holds the real folder name
    // afterwards; it returns null on failure.
    if (!mkdtemp(p.data())) throw std::runtime_error("mkdtemp");
    ruta = p;
  }
  ~Carpeta() {
    std::error_code ec;
    // Passing an error code makes the removal report failure without throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(ruta, ec);
  }
  std::string operator/(const std::string& n) const { return (ruta / n).string(); }
  std::filesystem::path ruta;
};

// A weekly first-order model: each series an AR(1) of its own with noises
// correlated through a lower-triangular B; the first nRed series' sums as
// reduced variables.
std::string textoModelo(int nS, int nPeriodos, int nPuntos, int nRed) {
  // The fixed seed gives the same text in each run, so timings can be compared. Adding or
  // reordering draws changes the numbers that follow.
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::string t = "VERSION_FORMATO_CEGH 1\nbench\nNSeries " + std::to_string(nS) + "\nNPeriodos " +
                  std::to_string(nPeriodos) + "\nNPuntos " + std::to_string(nPuntos) + "\nDurPasoHoras 168\n";
  for (int i = 0; i < nS; ++i) {
    t += "serie: s" + std::to_string(i + 1) + "\nperiodo muestras\n";
    for (int k = 0; k < nPeriodos; ++k) {
      t += "p " + std::to_string(k + 1);
      // Series i is uniform between 10i and 10i + 100, so the fourth series (i = 3) runs from 30
      // to 130, with four decimals.
      for (int j = 0; j < nPuntos; ++j) t += " " + FloatToStrF(100 * u(g) + 10 * i, TFloatFormat::ffFixed, 12, 4);
      t += "\n";
    }
  }
  t += "fin\nNFiltros 1\nfiltro\nNB " + std::to_string(nS) + "\nmatrices\ncabecera\n---\n";
  for (int i = 0; i < nS; ++i) {
    t += "fila " + std::to_string(i + 1) + " A";
    // A is diagonal with entries from 0.3 to 0.9. Staying below 1 keeps each first-order series
    // stable instead of growing without limit.
    for (int j = 0; j < nS; ++j) t += j == i ? " " + FloatToStr(0.3 + 0.6 * u(g)) : " 0";
    t += " B";
    // Row i has noise weights up to 0.3 before the diagonal, 1 on it and 0 after it. The first row
    // is thus 1 followed by zeros, and later rows mix in the noises of earlier series.
    for (int j = 0; j < nS; ++j) t += j < i ? " " + FloatToStr(0.3 * u(g)) : (j == i ? " 1" : " 0");
    t += "\n";
  }
  t += "fin\nNVarsReducidas " + std::to_string(nRed) + "\n";
  for (int r = 0; r < nRed; ++r) {
    t += "var 5 r" + std::to_string(r + 1);
    // The remainder deals the series out in turn: with ten series and two variables, r1 adds s1,
    // s3, s5, s7 and s9, and r2 adds the even ones. The five weights on the next line add up to 1.
    for (int j = 0; j < nS; ++j) t += j % nRed == r ? " 1" : " 0";
    t += "\npesos 0.1 0.2 0.4 0.2 0.1\n";
  }
  return t;
}

void escribir(const std::string& ruta, const std::string& texto) { std::ofstream(ruta, std::ios::binary) << texto; }

std::string textoFuente(const std::string& modelo, int nS) {
  std::string t =
      "VERSION=170\nf= <+TFuenteSintetizadorCEGH>\n  capa= 0;\n  nb_nid= 0;\n  nb_nid_version= 0;\n"
      "  nb_flg_nubeseable= 0;\n  nombre= cegh;\n  durPasoDeSorteoEnHoras= 0;\n  NombresDeBornes_Publicados= [0| ];\n"
      "  ResumirPromediando= 1;\n  nombreArchivo= " +
      modelo +
      ";\n  sincronizarConHistoricos= 0;\n  sincronizarConSemillaAleatoria= 0;\n  simularConDatosHistoricos= 0;\n"
      "  nombreArchivoDatosHistoricos= ;\n  usarModeloAuxiliar= 0;\n  nombreArchivoModeloAuxiliar= ;\n  url_get= ;\n"
      "  escenariosDePronosticos= <+TEscenarioDePronosticos>\n    capa= 0;\n    n= 1;\n    := <+TPronosticos>\n"
      "      Probabilidad= 1;\n      fechaIniCono= 0;\n      capa= 0;\n      n= " +
      std::to_string(nS) + ";\n";
  // One forecast block per series; their number must agree with the n written just above, so both
  // come from nS.
  for (int i = 0; i < nS; ++i)
    t += "      := <+TPronostico>\n        capa= 0;\n        guia= [3| 50, 52, 55];\n        NPCC= 2;\n"
         "        NPLC= 2;\n        NPSA= 2;\n        NPAC= 4;\n        sesgo= [0| ];\n        factor= [0| ];\n"
         "        AperturaInicial_pu= 0.2;\n        url_get= ;\n        nombre_get= ;\n      <-TPronostico>;\n";
  t += "    <-TPronosticos>;\n  <-TEscenarioDePronosticos>;\n<-TFuenteSintetizadorCEGH>;\n";
  return t;
}

// Both dates are Mondays 364 days apart, exactly 52 weekly steps, which matches the 52 periods of
// the fixture's model.
const TFecha kInicio(EncodeDate(2021, 1, 4));
const TFecha kFin(EncodeDate(2022, 1, 3));

// Members are destroyed in reverse order, so the source goes first, then the catalogue and globals
// it was prepared with, and the folder holding its model file last.
struct Sintetizador {
  Carpeta carpeta;
  std::unique_ptr<TGlobs> g;
  TCatalogoReferencias catalogo;
  std::unique_ptr<TFuenteSintetizadorCEGH> f;

  explicit Sintetizador(bool optimizar) {
    registrar();
    const int nS = 10;
    const std::string modelo = carpeta / "modelo.txt";
    escribir(modelo, textoModelo(nS, 52, 100, 2));
    // The single poste of 168 hours is one week, the same step length the model text declares.
    g = std::make_unique<TGlobs>("globs", 0, kInicio, kFin, kInicio, kInicio, kFin, TDAofNReal{168});
    g->PostesMonotonos = false;
    g->prepararPostizacion();
    g->calcularPostizacion();
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &catalogo, textoFuente(modelo, nS), "bench.ese");
    a->ReadCosa("f", f);
    a.reset();
    f->PrepararMemoria(&catalogo, g.get());
    f->PrepararFichas(&catalogo);
    int32_t nCont = 0, nDisc = 0, nAuxR = 0, nAuxI = 0;
    // The source adds its needs to these four counts. The state administrator is sized from the
    // first two, so it can only be built after this call, and the variables are registered once it
    // exists.
    f->DimensionarEstado(nCont, nDisc, nAuxR, nAuxI);
    g->adminEstados = std::make_shared<TAdminEstados>(nCont, nDisc, g->NPasosOpt());
    f->RegistrarVariablesDeEstado(*g->adminEstados);
    g->adminEstados->ClearElEspacioTiempo(g->fechaIniOpt, g->fechaFinOpt, nullptr, false, g->horasDelPaso);
    f->PublicarVariables();
    g->estado = optimizar ? CES_OPTIMIZANDO : CES_SIMULANDO;
    // The mode is set in the globals before the matching preparation is called, so the two agree.
    if (optimizar)
      f->PrepararseParaOptimizar();
    else
      f->PrepararseParaSimular();
    g->setSemillaAleatoria(31);
  }
};

void BM_PasosSimulados(benchmark::State& st) {
  Sintetizador s(false);
  TGlobs& g = *s.g;
  TFuenteSintetizadorCEGH& f = *s.f;
  const int32_t nPasos = g.NPasosSim();
  uint64_t asignaciones = 0;
  NReal suma = 0;
  for (auto _ : st) {
    g.setPaso(1);
    f.InicioCronica();
    // The counter is read after the chronicle has started, so allocations made by that restart are
    // left out of the count, though its time is still measured.
    const uint64_t antes = nAsignaciones.load(std::memory_order_relaxed);
    for (int32_t k = 1; k <= nPasos; ++k) {
      g.setPaso(k);
      // The calls follow the life of a step: draw, compute outputs, export the state, then evolve
      // it. Evolving last leaves the outputs based on the state at the start of the step.
      f.SorteosDelPaso(true);
      f.CalcularSalidasDelPaso();
      f.ExportarEstado(true);
      f.EvolucionarEstado();
      suma += f.bornera[static_cast<size_t>(f.Yini)];
    }
    asignaciones += nAsignaciones.load(std::memory_order_relaxed) - antes;
  }
  benchmark::DoNotOptimize(suma);
  st.SetItemsProcessed(st.iterations() * nPasos);
  st.counters["asignaciones_por_anio"] = static_cast<double>(asignaciones) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_PasosSimulados)->Unit(benchmark::kMicrosecond);

void BM_PuntosDeOptimizacion(benchmark::State& st) {
  Sintetizador s(true);
  TGlobs& g = *s.g;
  TFuenteSintetizadorCEGH& f = *s.f;
  TAdminEstados& a = *g.adminEstados;
  const int32_t nPasos = g.NPasosOpt();
  uint64_t asignaciones = 0;
  NReal suma = 0;
  int64_t puntos = 0;
  for (auto _ : st) {
    const uint64_t antes = nAsignaciones.load(std::memory_order_relaxed);
    // Steps run from last to first, the direction of dynamic programming, where the value of a
    // step rests on the one after it.
    for (int32_t k = nPasos; k >= 1; --k) {
      g.setPaso(k);
      for (int32_t e = 0; e < a.nEstrellas(); ++e) {
        // The star is chosen first, then its state values are loaded, and only then can the source
        // place itself on that point and compute outputs and cost.
        a.SetEstrella(e);
        a.SetXsDesdeEstrella();
        f.SorteosDelPaso(true);
        f.PosicionarseEnEstrellita();
        f.CalcularSalidasDelPaso();
        suma += f.costoDelPaso;
        ++puntos;
      }
    }
    asignaciones += nAsignaciones.load(std::memory_order_relaxed) - antes;
  }
  benchmark::DoNotOptimize(suma);
  st.SetItemsProcessed(puntos);
  st.counters["asignaciones_por_anio"] = static_cast<double>(asignaciones) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_PuntosDeOptimizacion)->Unit(benchmark::kMillisecond);

void BM_CargaDelModelo(benchmark::State& st) {
  registrar();
  const bool desdeCache = st.range(0) != 0;
  Carpeta c;
  const std::string modelo = c / "grande.txt";
  // 50 series by 52 periods by 1000 points makes 2.6 million numbers to parse.
  escribir(modelo, textoModelo(50, 52, 1000, 2));
  { TModeloCEGH m(modelo); }  // writes the cache
  const std::string cache = nombreArchivoCacheCEGH(modelo);
  for (auto _ : st) {
    if (!desdeCache) {
      st.PauseTiming();
      // Without the cache, the next constructor has to parse the text. It also writes the cache
      // again, so that cost is part of the timed load, and the file exists when its size is read
      // at the end.
      std::filesystem::remove(cache);
      st.ResumeTiming();
    }
    TModeloCEGH m(modelo);
    benchmark::DoNotOptimize(m.nSeries);
  }
  st.counters["MB_texto"] = static_cast<double>(std::filesystem::file_size(modelo)) / 1e6;
  st.counters["MB_cache"] = static_cast<double>(std::filesystem::file_size(cache)) / 1e6;
}
BENCHMARK(BM_CargaDelModelo)->Arg(0)->Arg(1)->ArgName("desdeCache")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
