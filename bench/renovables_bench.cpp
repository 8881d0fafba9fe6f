// bench-lib: actors engine sources pruebas_soporte_sala
// Wind and photovoltaic farms on hourly sources: simulated steps per second
// of a year of daily steps (3 postes) with 20 wind farms and 20 photovoltaic
// farms, each on its own source drawing every hour (24 draws per step), one
// node, a demand and a thermal plant; and the hourly functions the farms
// register, evaluated alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actors/parqueeolico.h"
#include "actors/solarpv.h"
#include "actors/unidades.h"
#include "model/funcsreales.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "sources/fuenteuniforme.h"
#include "sources/fuenteweibull.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

// Builds a playing room in memory and steps it under the timer, then times the farms' hourly
// functions with no room at all. The small factories for units, turbine curve and solar card
// supply armar, and the last two also supply TEvaluacion, so both measures use the same farm data.
// In the room, farms hold raw pointers to their node and source, while the room's lists own those
// objects. The simulation must be prepared and a chronicle opened before the first step, and
// another opened once the steps run out.
constexpr int kParques = 20;

std::unique_ptr<TFichasLPD> unidades(int n) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  l->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt{n}, nullptr, TDAOfBoolean{1},
                                          TDAOfBoolean{0}));
  return l;
}

// A 2 MW turbine: cut-in at 3 m/s, rated at 12, cut-out at 25.
std::unique_ptr<TFVectR> curvaTurbina() {
  // The index is the speed in whole m/s, so 26 entries span the 0 to 25 range given to TFVectR
  // below, and speeds 0 to 2 keep their zero. The ramp is quadratic over (12 - 3)² = 81: 6 m/s
  // gives 2·9/81 = 0.22 MW, and at 12 both branches give 2.0, so the curve has no jump there.
  TDAofNReal p(26, 0.0);
  for (int v = 3; v <= 25; ++v) p[static_cast<size_t>(v)] = v >= 12 ? 2.0 : 2.0 * (v - 3) * (v - 3) / 81.0;
  return std::make_unique<TFVectR>(0, p, 0.0, 25.0);
}

// Returns a new card at each call because the caller takes ownership.
std::unique_ptr<TFichaSolarPV> fichaSolar() {
  return std::make_unique<TFichaSolarPV>(0, TFecha(0.0), nullptr, 0.4, 0.5, 0.97, 48.0, -34.9, -56.2, 30.0, 0.0, 0.0335,
                                         0.2);
}

void armar(TSalaDeJuego& s) {
  auto nodo = prueba::nodoDespacho("N");
  // Taken before the move: the list then owns the node, but its address does not change, so the
  // demand, the plant and the farms can keep n.
  TNodo* n = nodo.get();
  s.nods->Add(std::move(nodo));
  s.dems->Add(std::make_unique<prueba::TDemandaDespacho>("D", n, TDAofNReal{900.0, 700.0, 500.0}, 1000.0));
  s.gens->Add(std::make_unique<prueba::TTermicaDespacho>("T", n, 60.0, 600.0));
  for (int i = 0; i < kParques; ++i) {
    const std::string k = std::to_string(i);
    auto v = std::make_unique<TFuenteWeibull>(0, "V" + k, 1);
    // The first parameter runs from 7.0 for i = 0 to 8.9 for i = 19, so no two wind sources share
    // a distribution.
    v->lpd->Add(std::make_unique<TFichaFuenteWeibull>(0, TFecha(0.0), nullptr, 7.0 + 0.1 * i, 2.0));
    *v->NombresDeBornes_Publicados = {"v"};
    auto c = std::make_unique<TFuenteUniforme>(0, "K" + k, 1);
    c->lpd->Add(std::make_unique<TFichaFuenteUniforme>(0, TFecha(0.0), nullptr, 0.2, 0.8));
    *c->NombresDeBornes_Publicados = {"kt"};
    // The farm asks for "v", the name its source publishes above; the two strings have to agree,
    // as do the "kt" ones of the solar pair.
    auto w = std::make_unique<TParqueEolico>(0, "W" + k, TFecha(0.0), TFecha(0.0), unidades(10), n, 0.97, 48.0,
                                             TDAofNReal(12, 1.0), 0.95, curvaTurbina(), v.get(), "v");
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaSolarPV");
    lpd->Add(fichaSolar());
    auto p = std::make_unique<TSolarPV>(0, "S" + k, TFecha(0.0), TFecha(0.0), unidades(50), n, std::move(lpd), c.get(),
                                        "kt");
    prueba::conFichasPorDefecto(*w);
    prueba::conFichasPorDefecto(*p);
    // Sources move into the room only after both farms have taken their raw pointers; v and c are
    // null from here on.
    s.listaFuentes->Add(std::move(v));
    s.listaFuentes->Add(std::move(c));
    s.gens->Add(std::move(w));
    s.gens->Add(std::move(p));
  }
  // The casts give the braced list a single element type. Each item must be a TActor, since the
  // result of the dynamic_cast is dereferenced directly.
  for (TListaDeCosasConNombre* l :
       {static_cast<TListaDeCosasConNombre*>(s.nods.get()), static_cast<TListaDeCosasConNombre*>(s.dems.get()),
        static_cast<TListaDeCosasConNombre*>(s.gens.get())})
    for (int32_t k = 0; k < l->Count(); ++k) prueba::conFichasPorDefecto(*dynamic_cast<TActor*>(l->getItem(k)));
}

void BM_PasoSimuladoConParquesEolicosYSolares(benchmark::State& st) {
  pruebas::CarpetaTemporal carpeta;
  // The three postes last 4 + 8 + 12 = 24 hours, which makes the step daily. The folder is
  // declared first, so it outlives the room that uses its path.
  auto sala = prueba::salaEnCodigo({4, 8, 12}, carpeta.ruta);
  armar(*sala);
  TSalaDeJuego& s = *sala;
  s.PrepararSimulacion();
  s.InicioCronica();
  // One step runs untimed, which keeps costs paid only by the first step out of the measure.
  prueba::pasoSimulado(s);
  for (auto _ : st) {
    // Checked before stepping, so no step is simulated past NPasos; opening the next chronicle is
    // left out of the time.
    if (s.globs_->kPaso >= s.globs_->NPasos) {
      st.PauseTiming();
      s.InicioCronica();
      st.ResumeTiming();
    }
    benchmark::DoNotOptimize(prueba::pasoSimulado(s));
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["columnas"] = s.spx->nc;
}
BENCHMARK(BM_PasoSimuladoConParquesEolicosYSolares)->Unit(benchmark::kMicrosecond);

// One day of hourly evaluations of a registered function, each written into
// its hourly buffer: the wind farm's curve at a speed, or the photovoltaic
// farm's model at a clearness index.
struct TEvaluacion {
  // Must stay the first member: the functions below are built from g, buffer, curva and ficha, and
  // members are initialised in declaration order. They also keep pointers into this object (&g,
  // &granja, the captured this), so it must not be copied or moved.
  TGlobs g{"globs",
           0,
           TFecha::CreateDesdeAnioMesDia(2021, 1, 1),
           TFecha::CreateDesdeAnioMesDia(2022, 1, 1),
           TFecha::CreateDesdeAnioMesDia(2021, 1, 1),
           TFecha::CreateDesdeAnioMesDia(2021, 1, 1),
           TFecha::CreateDesdeAnioMesDia(2022, 1, 1),
           TDAofNReal{24.0}};
  // One slot per hour, handed to both functions together with kSubMuestra; a benchmark run
  // evaluates just one of them.
  TDAofNReal buffer = TDAofNReal(24, 0.0);
  std::unique_ptr<TFVectR> curva = curvaTurbina();
  std::unique_ptr<TFichaSolarPV> ficha = fichaSolar();
  TFRenR_GranjaSolar granja{0, [this]() -> TInterfazFichaSolarPV* { return ficha.get(); }, "S", &g};
  TFf_xmult_conSelectorYBuffer viento{0,   curva.get(), TDAofNReal(12, 0.95),     TRefEntero(g.mes),
                                      1.0, buffer,      TRefEntero(g.kSubMuestra)};
  TFf_xmult_conSelectorYBuffer sol{0,   &granja, TDAofNReal(12, 1.0),      TRefEntero(g.mes),
                                   1.0, buffer,  TRefEntero(g.kSubMuestra)};

  // Sets the date before any evaluation. Both functions select by g.mes among twelve equal
  // factors, so the choice of month does not alter the factor.
  TEvaluacion() { g.setFechaInicioDelPaso(TFecha::CreateDesdeAnioMesDia(2021, 1, 15)); }
};

template <bool kSolar>
void BM_EvaluacionHoraria(benchmark::State& st) {
  TEvaluacion e;
  TFRenR& f = kSolar ? static_cast<TFRenR&>(e.sol) : e.viento;
  // Lets both cases share one sweep: v stays within 0 to 20, read as m/s for wind, and times 0.04
  // it becomes a clearness index of at most 0.8.
  const NReal escala = kSolar ? 0.04 : 1.0;
  NReal v = 0.0;
  for (auto _ : st) {
    for (int32_t h = 0; h < 24; ++h) {
      // Both hour fields change together ahead of the call, so the slot and the hour of day agree.
      e.g.kSubMuestra = h;
      e.g.horaDelDia = h;
      // A day advances v by 24·0.37 = 8.88, so a given hour meets different inputs from one
      // iteration to the next. The 55th addition reaches 20.35 and wraps to 0.35.
      v += 0.37;
      if (v > 20.0) v -= 20.0;
      benchmark::DoNotOptimize(f.f(v * escala));
    }
  }
  st.SetItemsProcessed(st.iterations() * 24);
}
BENCHMARK(BM_EvaluacionHoraria<false>)->Name("BM_EvaluacionHorariaEolica");
BENCHMARK(BM_EvaluacionHoraria<true>)->Name("BM_EvaluacionHorariaSolar");

}  // namespace
}  // namespace zelbar
