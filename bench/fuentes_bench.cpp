// bench-lib: sources statespace pruebas_soporte
// Per-step draws of random sources in the room's order: a set of card
// sources over a year of hourly steps, and an hourly source sub-sampled in a
// year of daily steps. Heap allocations inside the timed loop are counted
// (the per-step work must make none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "model/clases.h"
#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "model/globs.h"
#include "sources/clases.h"
#include "sources/esclavizador.h"
#include "sources/fuentecombinacion.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentegaussiana.h"
#include "sources/fuentemaxmin.h"
#include "sources/fuenteselector_horario.h"
#include "sources/fuenteweibull.h"
#include "statespace/clases.h"
#include "tests/soporte/contadorasignaciones.h"

namespace {
// The loops below read this shared counter before and after their steps and report the difference,
// so its starting value does not matter.
auto& nAsignaciones = zelbar::pruebas::asignaciones;
}  // namespace

namespace zelbar {
namespace {

// The function-local static makes the registrations run once per process, although both benchmarks
// call this and the library may enter each of them several times while it settles the iteration
// count.
void registrar() {
  static const bool hecho = [] {
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    return true;
  }();
  (void)hecho;
}

// 2021 has 365 days, so the horizon gives 8,760 steps of one hour or 365 of one day; the records'
// date, kFichas, lies well before it.
const TFecha kInicio(EncodeDate(2021, 1, 1));
const TFecha kFin(EncodeDate(2022, 1, 1));
const TFecha kFichas(EncodeDate(2000, 1, 1));

// The hours in durpos add up to the length of a step: {1.0} gives hourly steps and {5, 7, 12}
// daily ones. The seed is fixed so that runs are repeatable.
std::unique_ptr<TGlobs> globs(const TDAofNReal& durpos) {
  auto g = std::make_unique<TGlobs>("globs", 0, kInicio, kFin, kInicio, kInicio, kFin, durpos);
  g->PostesMonotonos = false;
  g->prepararPostizacion();
  g->calcularPostizacion();
  g->estado = CES_SIMULANDO;
  g->setSemillaAleatoria(31);
  return g;
}

template <class S>
S& conBorne(S& s) {
  *s.NombresDeBornes_Publicados = {"x"};
  return s;
}

// The sources in dependency order and the ones that read others.
struct Conjunto {
  // Declared first so that it is destroyed last: the sources below are prepared with a pointer to
  // it.
  std::unique_ptr<TGlobs> g = globs({1.0});
  TFuenteConstante constante{0, "constante"};
  TFuenteGaussiana gauss{0, "gauss"};
  TFuenteWeibull weibull{0, "weibull"};
  TFuenteCombinacion combinacion{0, "combinacion"};
  TFuenteMaxMin maxmin{0, "maxmin"};
  TFuenteSelector_horario horario{0, "horario"};
  // Holds pointers to this object's own members, so a Conjunto must stay where it was built.
  std::vector<TFuenteAleatoria*> todas{&constante, &gauss, &weibull, &combinacion, &maxmin, &horario};
  // maxmin reads combinacion and must stay after it, because outputs are calculated in this order.
  std::vector<TFuenteAleatoria*> derivadas{&combinacion, &maxmin, &horario};

  Conjunto() {
    for (TFuenteAleatoria* f : todas) *f->NombresDeBornes_Publicados = {"x"};
    constante.lpd->Add(std::make_unique<TFichaFuenteConstante>(0, kFichas, nullptr, 5.0));
    gauss.lpd->Add(std::make_unique<TFichaFuenteGaussiana>(0, kFichas, nullptr, 10.0, 4.0));
    weibull.lpd->Add(std::make_unique<TFichaFuenteWeibull>(0, kFichas, nullptr, 3.0, 2.0));
    combinacion.lpd->Add(
        std::make_unique<TFichaFuenteCombinacion>(0, kFichas, nullptr, 0.5, &gauss, "x", 2.0, &weibull, "x"));
    maxmin.lpd->Add(std::make_unique<TFichaFuenteMaxMin>(0, kFichas, nullptr, 8.0, true, &combinacion, "x"));
    auto fh = std::make_unique<TFichaFuenteSelector_horario>(0, kFichas, nullptr);
    fh->usarTipoDeDia = true;
    fh->FuentesYHorarios->Add(std::make_unique<TFuenteYHorario>(0, &gauss, 0, TDAofNInt{7, 8, 9, 10, 11, 18, 19, 20},
                                                                TDAofNInt{10, 11}, TDAofNInt{}));
    fh->FuentesYHorarios->Add(
        std::make_unique<TFuenteYHorario>(0, &constante, 0, TDAofNInt{0, 1, 2, 3}, TDAofNInt{}, TDAofNInt{12}));
    horario.lpd->Add(std::move(fh));
    for (TFuenteAleatoria* f : todas) {
      f->PrepararMemoria(nullptr, g.get());
      f->PrepararFichas(nullptr);
    }
    g->actualizadorFichas->setAvanzando(true);
    g->actualizadorFichas->Inicializar(kInicio, kFin);
  }
};

// One iteration is one simulated year. Restarting the chronicle is timed, but its allocations are
// not counted, because the counter is first read after it.
void BM_SorteosAnioHorario(benchmark::State& st) {
  registrar();
  Conjunto c;
  TGlobs& g = *c.g;
  const int32_t nPasos = g.NPasosSim();
  uint64_t asignaciones = 0;
  NReal suma = 0;
  for (auto _ : st) {
    g.setPaso(1);
    for (TFuenteAleatoria* f : c.todas) f->InicioCronica();
    const uint64_t antes = nAsignaciones.load(std::memory_order_relaxed);
    for (int32_t k = 1; k <= nPasos; ++k) {
      g.setPaso(k);
      g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
      g.sortearHorasDelPaso();
      // The derived sources draw twice per step, here with the rest and again below once every
      // source has drawn; their outputs come last, so that they rest on this step's draws.
      for (TFuenteAleatoria* f : c.todas) {
        f->SorteosDelPaso(true);
        f->EvaluarFuncionesRegistradas();
      }
      for (TFuenteAleatoria* f : c.derivadas) f->SorteosDelPaso(true);
      for (TFuenteAleatoria* f : c.derivadas) f->CalcularSalidasDelPaso();
      suma += c.maxmin.bornera[0] + c.horario.bornera[0];
    }
    asignaciones += nAsignaciones.load(std::memory_order_relaxed) - antes;
  }
  benchmark::DoNotOptimize(suma);
  // 8,760 steps by 6 sources make 52,560 items a year; the second draw of the derived sources adds
  // none.
  st.SetItemsProcessed(st.iterations() * nPasos * static_cast<int64_t>(c.todas.size()));
  st.counters["asignaciones_por_anio"] = static_cast<double>(asignaciones) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_SorteosAnioHorario)->Unit(benchmark::kMillisecond);

void BM_SubMuestreoHorarioEnPasosDiarios(benchmark::State& st) {
  registrar();
  auto g = globs({5, 7, 12});
  auto viento = std::make_unique<TFuenteGaussiana>(0, "viento", 1);
  *viento->NombresDeBornes_Publicados = {"v"};
  viento->lpd->Add(std::make_unique<TFichaFuenteGaussiana>(0, kFichas, nullptr, 8.0, 3.0));
  // Set before the wrapper is built, since the wrapper takes the flag as a constructor argument.
  viento->ResumirPromediando = static_cast<bool>(st.range(0));
  // Kept because viento is moved into the wrapper below; the pointer is good for as long as w
  // lives.
  TFuenteGaussiana* esclava = viento.get();
  // A power curve per poste, as a wind farm registers it.
  TFRenR_ComprasSocio identidad(0);
  // One value for each hour of the daily step. Like identidad, it is declared before w and so
  // outlives the functions registered on the source that w comes to own.
  TDAofNReal potencia(24, 0.0);
  // Poste -1 is registered beside postes 0 to 2, so 1.0 + poste gives the factors 0, 1, 2 and 3.
  for (int32_t poste = -1; poste < 3; ++poste)
    esclava->RegistrarFuncion(
        std::make_shared<TFf_xmult_Buffer>(0, &identidad, 1.0 + poste, potencia, TRefEntero(g->kSubMuestra)), "v",
        poste);
  // The flag is read through esclava because the order in which arguments are evaluated is not
  // fixed: viento may already be empty by then.
  TEsclavizadorSubMuestreado w(0, "SubMuestreada_viento", std::move(viento), esclava->ResumirPromediando);
  w.PrepararMemoria(nullptr, g.get());
  w.PrepararFichas(nullptr);
  g->actualizadorFichas->setAvanzando(true);
  g->actualizadorFichas->Inicializar(kInicio, kFin);
  const int32_t nPasos = g->NPasosSim();
  uint64_t asignaciones = 0;
  NReal suma = 0;
  for (auto _ : st) {
    g->setPaso(1);
    w.InicioCronica();
    const uint64_t antes = nAsignaciones.load(std::memory_order_relaxed);
    for (int32_t k = 1; k <= nPasos; ++k) {
      g->setPaso(k);
      g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
      g->sortearHorasDelPaso();
      // The state evolves last, after the step's outputs are calculated, so that the next step
      // starts from the new state.
      w.SorteosDelPaso(true);
      w.EvaluarFuncionesRegistradas();
      w.CalcularSalidasDelPaso();
      w.EvolucionarEstado();
      suma += esclava->bornera[0];
    }
    asignaciones += nAsignaciones.load(std::memory_order_relaxed) - antes;
  }
  benchmark::DoNotOptimize(suma);
  // With 24 hourly samples in each daily step, the 365 steps count as 8,760 items per iteration.
  st.SetItemsProcessed(st.iterations() * nPasos * w.nMuestrasDelPaso);
  st.counters["asignaciones_por_anio"] = static_cast<double>(asignaciones) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_SubMuestreoHorarioEnPasosDiarios)->Arg(1)->Arg(0)->ArgName("promediando")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
