// bench-lib: engine actors pruebas_soporte_sala
// Simulated steps per second through the room for a generated system of
// demands, basic thermal plants and arcs: 10 nodes, a daily-curve demand at
// each (rationing in one step), 30 thermal plants of two units that fail and
// are repaired at random, 15 arcs (a ring and five chords) of two lines,
// daily steps of 4 postes over 2021, draws on. Counters: the step LP's rows
// and columns, the share of the step spent in the passes (count, load,
// solve, read back) and, beside it, the bare solver on the same problem.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "actors/arcos.h"
#include "actors/demandas01.h"
#include "actors/gter_basico.h"
#include "actors/unidades.h"
#include "numerics/mipsimplex.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

constexpr int kNodos = 10;

TFecha F(int y, int m, int d) { return TFecha::CreateDesdeAnioMesDia(y, m, d); }

std::unique_ptr<TFichasLPD> unidades(int n) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  l->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt{n}, nullptr, TDAOfBoolean{1},
                                          TDAOfBoolean{0}));
  return l;
}

void armar(TSalaDeJuego& s) {
  std::vector<TNodo*> n;
  for (int i = 0; i < kNodos; ++i) {
    auto nodo = std::make_unique<TNodo>(0, "N" + std::to_string(i), TFecha(0.0), TFecha(0.0), unidades(1));
    n.push_back(nodo.get());
    s.nods->Add(std::move(nodo));
  }
  for (int i = 0; i < kNodos; ++i) {
    // A working-day curve with a night valley and an evening peak, its size
    // by node; the card after the run is 10 % higher.
    TDAofNReal c(24);
    for (int h = 0; h < 24; ++h) c[h] = (120.0 + 15.0 * (i % 4)) * (h < 7 ? 0.7 : h >= 18 && h < 22 ? 1.3 : 1.0);
    TDAofNReal c2 = c;
    for (NReal& x : c2) x *= 1.1;
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaDemanda01");
    lpd->Add(std::make_unique<TFichaDemanda01>(0, F(2020, 1, 1), nullptr, c, c, c));
    lpd->Add(std::make_unique<TFichaDemanda01>(0, F(2023, 1, 1), nullptr, c2, c2, c2));
    auto d = std::make_unique<TDemanda01>(0, "D" + std::to_string(i), TFecha(0.0), TFecha(0.0), unidades(1), n[i],
                                          std::move(lpd));
    d->falla_profundidad = {1.0};
    d->falla_costo = {1000.0};
    s.dems->Add(std::move(d));
    for (int k = 0; k < 3; ++k) {
      auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_Basico");
      l->Add(std::make_unique<TFichaGTer_Basico>(0, TFecha(0.0), nullptr, 30.0 + 10.0 * ((i + k) % 5),
                                                 20.0 + 25.0 * k + i, 0.92, 72.0));
      s.gens->Add(std::make_unique<TGTer_Basico>(0, "G" + std::to_string(i) + "_" + std::to_string(k), TFecha(0.0),
                                                 TFecha(0.0), unidades(2), n[i], std::move(l)));
    }
  }
  auto arco = [&](int a, int b) {
    auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaArco");
    l->Add(std::make_unique<TFichaArco>(0, TFecha(0.0), nullptr, TDAofNReal{0.97}, TDAofNReal{0.5}, TDAofNReal{60.0},
                                        0.98, 24.0));
    s.arcs->Add(std::make_unique<TArco>(0, "L" + std::to_string(a) + "_" + std::to_string(b), TFecha(0.0), TFecha(0.0),
                                        unidades(2), n[a], n[b], std::move(l)));
  };
  for (int i = 0; i < kNodos; ++i) arco(i, (i + 1) % kNodos);
  for (int i = 0; i < kNodos / 2; ++i) arco(i, i + kNodos / 2);
  for (TListaDeCosasConNombre* l :
       {static_cast<TListaDeCosasConNombre*>(s.nods.get()), static_cast<TListaDeCosasConNombre*>(s.dems.get()),
        static_cast<TListaDeCosasConNombre*>(s.gens.get()), s.arcs.get()})
    for (int32_t k = 0; k < l->Count(); ++k) prueba::conFichasPorDefecto(*dynamic_cast<TActor*>(l->getItem(k)));
}

struct TEscenario {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;

  TEscenario() : sala(prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta)) {
    armar(*sala);
    sala->PrepararSimulacion();
    sala->InicioCronica();
    prueba::pasoSimulado(*sala);
  }
  void seguir(benchmark::State& st) {
    if (sala->globs_->kPaso < sala->globs_->NPasos) return;
    st.PauseTiming();
    sala->InicioCronica();
    st.ResumeTiming();
  }
};

// The room's simulated step. The share of its passes is the time of the
// same step's passes solved again with the timer paused, over the step's.
void BM_PasoSimuladoDemandasTermicasYArcos(benchmark::State& st) {
  using Reloj = std::chrono::steady_clock;
  TEscenario e;
  TSalaDeJuego& s = *e.sala;
  TGlobs& g = *s.globs_;
  Reloj::duration total{}, pasadas{};
  for (auto _ : st) {
    e.seguir(st);
    const auto t0 = Reloj::now();
    benchmark::DoNotOptimize(s.SimularPaso());
    total += Reloj::now() - t0;
    st.PauseTiming();
    const auto t1 = Reloj::now();
    benchmark::DoNotOptimize(s.PasadasDelPaso());
    pasadas += Reloj::now() - t1;
    g.setPaso(g.kPaso + 1);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["filas"] = s.spx->nf;
  st.counters["columnas"] = s.spx->nc;
  st.counters["parte_pasadas"] = std::chrono::duration<double>(pasadas) / std::chrono::duration<double>(total);
}
BENCHMARK(BM_PasoSimuladoDemandasTermicasYArcos)->Unit(benchmark::kMicrosecond);

// The bare solver on the problem the actors load for the step after the
// first: what the solve alone costs.
void BM_ResolverElProblemaDelPaso(benchmark::State& st) {
  TEscenario e;
  TSalaDeJuego& s = *e.sala;
  TMIPSimplex spx(s.spx->nf, s.spx->nc, s.spx->NEnteras);
  auto cargar = [&] {
    spx.reiniciar();
    s.CargarProblemaDelPaso(spx);
  };
  for (auto _ : st) {
    st.PauseTiming();
    cargar();
    st.ResumeTiming();
    benchmark::DoNotOptimize(spx.resolver());
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ResolverElProblemaDelPaso)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
