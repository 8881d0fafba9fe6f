// bench-lib: engine actors pruebas_soporte_sala
// Simulated steps per second through the room when plants commit whole
// units: the ring of 10 nodes of the dispatch tests (a demand and two
// plants at each, lines both ways), 4 postes, and beside them 20 plants of
// machines switched on per poste (two per node, three machines each) and 10
// combined cycles (one per node: two gas turbines and a steam unit). No
// draws. The argument is how many nodes carry those plants (all 10 is the
// full system, 160 integer columns). Counters: branch-and-bound nodes whose
// LP was solved per solve, integer columns, the independent blocks the
// search took in turn (one per poste here: nothing links the postes), and
// the share of the step spent in solving its problem (the same problem
// solved again with the timer paused, over the step).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "actors/gter_combinado.h"
#include "actors/gter_onoffporposte.h"
#include "actors/unidades.h"
#include "numerics/mipsimplex.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

constexpr int kNodos = 10;

std::unique_ptr<TFichasLPD> unidades(TDAofNInt n) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  const TDAOfBoolean no(n.size(), 0);
  l->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, n, nullptr, no, no));
  return l;
}

void agregarUnidades(TSalaDeJuego& s, int nConUnidades) {
  for (int i = 0; i < nConUnidades; ++i) {
    auto* nodo = static_cast<TNodo*>(s.nods->getItem(i));
    for (int k = 0; k < 2; ++k) {
      auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_OnOffPorPoste");
      l->Add(std::make_unique<TFichaGTer_OnOffPorPoste>(0, TFecha(0.0), nullptr, 15.0 + 5.0 * k, 40.0 + 10.0 * (i % 3),
                                                        70.0 + 10.0 * k, 45.0 + 4.0 * i + 10.0 * k, 0.9, 48.0));
      s.gens->Add(std::make_unique<TGTer_OnOffPorPoste>(0, "OP" + std::to_string(i) + "_" + std::to_string(k),
                                                        TFecha(0.0), TFecha(0.0), unidades({3}), nodo, std::move(l)));
    }
    auto f = std::make_unique<TFichaGTer_combinado>(0, TFecha(0.0), nullptr);
    f->PMin_TG = 20.0;
    f->PMax_TG = 60.0 + 5.0 * (i % 4);
    f->cv_min_TG = 70.0;
    f->cv_TG = 50.0 + 3.0 * i;
    f->PMin_TV = 15.0;
    f->PMax_TV = 50.0;
    f->cv_min_TV = f->cv_TV = 2.0;
    f->factorPotenciaTVdivTG = 0.5;
    f->disp_TG = f->disp_TV = 0.9;
    auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_combinado");
    l->Add(std::move(f));
    s.gens->Add(std::make_unique<TGTer_combinado>(0, "CC" + std::to_string(i), TFecha(0.0), TFecha(0.0),
                                                  unidades({2, 1}), nodo, std::move(l)));
  }
  for (int32_t k = 0; k < s.gens->Count(); ++k) prueba::conFichasPorDefecto(*dynamic_cast<TActor*>(s.gens->getItem(k)));
}

void BM_PasoSimuladoConUnidadesEnteras(benchmark::State& st) {
  using Reloj = std::chrono::steady_clock;
  pruebas::CarpetaTemporal carpeta;
  auto sala = prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta);
  prueba::armarAnillo(*sala, kNodos);
  agregarUnidades(*sala, static_cast<int>(st.range(0)));
  sala->globs_->ObligarDisponibilidad_1_Sim = true;
  sala->PrepararSimulacion();
  sala->InicioCronica();
  prueba::pasoSimulado(*sala);
  TSalaDeJuego& s = *sala;
  TGlobs& g = *s.globs_;
  Reloj::duration total{}, solucion{};
  double nodos = 0.0;
  int32_t bloques = 0;
  for (auto _ : st) {
    if (g.kPaso >= g.NPasos) {
      st.PauseTiming();
      s.InicioCronica();
      st.ResumeTiming();
    }
    const auto t0 = Reloj::now();
    benchmark::DoNotOptimize(s.SimularPaso());
    total += Reloj::now() - t0;
    st.PauseTiming();
    nodos += s.spx->nodosResueltos();
    bloques = s.spx->bloquesConEnteras();
    const auto t1 = Reloj::now();
    benchmark::DoNotOptimize(s.spx->resolver());
    solucion += Reloj::now() - t1;
    g.setPaso(g.kPaso + 1);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["nodos_por_solucion"] = nodos / static_cast<double>(st.iterations());
  st.counters["enteras"] = s.spx->NEnteras;
  st.counters["bloques"] = bloques;
  st.counters["parte_solucion"] = std::chrono::duration<double>(solucion) / std::chrono::duration<double>(total);
}
BENCHMARK(BM_PasoSimuladoConUnidadesEnteras)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(10)
    ->ArgName("nodosConUnidades")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
