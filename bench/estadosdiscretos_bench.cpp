// bench-lib: engine actors statespace pruebas_soporte_sala
// Step solves per second when thermal plants carry a discrete state: the
// ring of 10 nodes of the dispatch tests, 4 postes, and beside them, at the
// first nodes, one plant of one machine on or off per step after minimum
// steps and one of one machine with start and stop costs each (the argument
// is how many nodes carry them: 10 is the full system of 10 + 10 plants;
// its grid of 2^20 stars is left out of the star benchmark).
// Simulated: the room's step under a future cost whose rows are flat but
// for the machines' states (10000 USD per machine on), so starts and stops
// are priced. At the stars: one optimisation step of every star of the
// grid, the plants' states only (2 values each). No draws. Counters:
// branch-and-bound nodes left in the tree per solve and integer columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actors/gter_arranqueparada.h"
#include "actors/gter_onoffporpaso_conrestricciones.h"
#include "actors/unidades.h"
#include "engine/optimizacion.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

constexpr int kNodos = 10;

std::unique_ptr<TFichasLPD> unaMaquina() {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  l->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt{1}, nullptr, TDAOfBoolean{0},
                                          TDAOfBoolean{0}));
  return l;
}

void agregarMaquinas(TSalaDeJuego& s, int nConMaquinas) {
  for (int i = 0; i < nConMaquinas; ++i) {
    auto* nodo = static_cast<TNodo*>(s.nods->getItem(i));
    const std::string k = std::to_string(i);
    auto r = std::make_unique<TFichaGTer_OnOffPorPaso_ConRestricciones>(0, TFecha(0.0), nullptr, 20.0, 60.0 + 5.0 * i,
                                                                        70.0, 40.0 + 3.0 * i, 1, 1);
    r->costoArranque = 2000.0;
    r->costoParada = 500.0;
    auto lr = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_OnOffPorPaso_ConRestricciones");
    lr->Add(std::move(r));
    s.gens->Add(std::make_unique<TGTer_OnOffPorPaso_ConRestricciones>(0, "R" + k, TFecha(0.0), TFecha(0.0),
                                                                      unaMaquina(), nodo, std::move(lr), i % 2));
    auto a = std::make_unique<TFichaGTer_ArranqueParada>(0, TFecha(0.0), nullptr, 15.0, 50.0 + 4.0 * i, 65.0,
                                                         45.0 + 2.0 * i, 1500.0, 400.0);
    auto la = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_ArranqueParada");
    la->Add(std::move(a));
    s.gens->Add(std::make_unique<TGTer_ArranqueParada>(0, "AP" + k, TFecha(0.0), TFecha(0.0), unaMaquina(), nodo,
                                                       std::move(la), i % 2 == 0, TFecha(0.0)));
  }
  for (int32_t k = 0; k < s.gens->Count(); ++k) prueba::conFichasPorDefecto(*dynamic_cast<TActor*>(s.gens->getItem(k)));
}

int32_t nodosDelArbol(const TFichaNodoProblema* n) {
  return n ? 1 + nodosDelArbol(n->hijoInf.get()) + nodosDelArbol(n->hijoSup.get()) : 0;
}

// Every row: 10000 USD per machine on at the star.
void llenarCostoFuturo(TAdminEstados& cf) {
  for (int32_t e = 0; e < cf.constelacion->nEstrellas; ++e) {
    cf.SetEstrella(e);
    cf.SetXsDesdeEstrella();
    NReal v = 0.0;
    for (int32_t i = 0; i < cf.nVarsDiscretas; ++i) v += 10000.0 * (cf.xd[static_cast<size_t>(i)] > 0 ? 1.0 : 0.0);
    for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, e, v);
  }
}

std::unique_ptr<TSalaDeJuego> salaConMaquinas(pruebas::CarpetaTemporal& carpeta, int n) {
  auto sala = prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta);
  prueba::armarAnillo(*sala, kNodos);
  agregarMaquinas(*sala, n);
  return sala;
}

void BM_PasoSimuladoConEstadosDiscretos(benchmark::State& st) {
  pruebas::CarpetaTemporal carpeta;
  pruebas::CarpetaTemporal carpetaOpt;
  // The future cost comes from an optimisation's grid of the same room.
  auto opt = salaConMaquinas(carpetaOpt, static_cast<int>(st.range(0)));
  opt->globs_->SortearOpt = false;
  IniciarOptimizacion(*opt);
  InicializarOptimizacion(*opt, nullptr, nullptr);
  std::shared_ptr<TAdminEstados> cf = opt->globs_->adminEstados;
  llenarCostoFuturo(*cf);

  auto sala = salaConMaquinas(carpeta, static_cast<int>(st.range(0)));
  sala->globs_->ObligarDisponibilidad_1_Sim = true;
  sala->PrepararSimulacion();
  sala->globs_->adminEstados = cf;
  sala->InicioCronica();
  prueba::pasoSimulado(*sala);
  TSalaDeJuego& s = *sala;
  TGlobs& g = *s.globs_;
  double nodos = 0.0;
  for (auto _ : st) {
    if (g.kPaso >= g.NPasos) {
      st.PauseTiming();
      s.InicioCronica();
      g.setPaso(1);
      st.ResumeTiming();
    }
    benchmark::DoNotOptimize(s.SimularPaso());
    st.PauseTiming();
    nodos += nodosDelArbol(s.spx->raiz.get());
    g.setPaso(g.kPaso + 1);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["nodos_por_solucion"] = nodos / static_cast<double>(st.iterations());
  st.counters["enteras"] = s.spx->NEnteras;
}
BENCHMARK(BM_PasoSimuladoConEstadosDiscretos)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(10)
    ->ArgName("nodosConMaquinas")
    ->Unit(benchmark::kMicrosecond);

void BM_EstrellasConEstadosDiscretos(benchmark::State& st) {
  pruebas::CarpetaTemporal carpeta;
  auto sala = salaConMaquinas(carpeta, static_cast<int>(st.range(0)));
  sala->globs_->SortearOpt = false;
  IniciarOptimizacion(*sala);
  InicializarOptimizacion(*sala, nullptr, nullptr);
  TGlobs& g = *sala->globs_;
  llenarCostoFuturo(*g.adminEstados);
  const int32_t n = g.adminEstados->nEstrellas();
  double nodos = 0.0;
  int64_t soluciones = 0;
  for (auto _ : st) {
    OptimizarPaso(*sala, 0, n - 1, false, false);
    st.PauseTiming();
    nodos += nodosDelArbol(sala->spx->raiz.get());
    soluciones += n;
    if (g.kPasoCF <= 1) g.setPaso(g.NPasos);
    g.setPaso(g.kPasoCF - 1);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(soluciones);
  st.counters["estrellas"] = n;
  st.counters["nodos_ultima_solucion"] = nodos / static_cast<double>(st.iterations());
  st.counters["enteras"] = sala->spx->NEnteras;
}
BENCHMARK(BM_EstrellasConEstadosDiscretos)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("nodosConMaquinas")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
