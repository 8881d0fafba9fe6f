// bench-lib: engine actors sources statespace pruebas_soporte_sala
// Step solves of the ring of paso_bench (10 nodes, two thermal plants and a
// demand each, 4 postes) beside a ring of 5 gas nodes, with 10 single-fuel
// plants (one per electric node, on the gas nodes in turn) and an LNG
// terminal (tank on 5 points, one decision step: 10 stars) feeding the
// first gas node. Measured per simulated step and per optimisation star
// (all passes) through the room's own step and star operations; the
// counter "asignaciones" is the allocations per iteration after the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actors/clases.h"
#include "actors/fuel/gsimple_monocombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/regasificadora.h"
#include "actors/nodos.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"
#include "model/globs.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"
#include "tests/soporte/redgasprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

struct SalaGNL {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;
  TGlobs* globs = nullptr;

  SalaGNL() : sala(prueba::salaEnCodigo({2, 4, 6, 12}, carpeta.ruta.string())) {
    globs = sala->globs_.get();
    globs->SortearOpt = false;
    prueba::armarAnillo(*sala, 10);
    prueba::armarRedDeGas(*sala, 5);
    const TFecha desde(0.0);
    auto nodoGas = [&](int32_t i) {
      for (int32_t k = 0; k < sala->sums->Count(); ++k)
        if (auto* n = dynamic_cast<TNodoCombustible*>(sala->sums->getItem(k));
            n && n->nombre == "NG" + std::to_string(i))
          return n;
      return static_cast<TNodoCombustible*>(nullptr);
    };
    for (int32_t i = 0; i < 10; ++i) {
      auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGSimple_MonoCombustible");
      lpd->Add(std::make_unique<TFichaGSimple_MonoCombustible>(0, desde, nullptr, 40.0 + 5 * i, 0.95, 24.0, 10.0,
                                                               0.35 + 0.01 * i));
      sala->gens->Add(std::make_unique<TGSimple_MonoCombustible>(
          0, "GC" + std::to_string(i), desde, desde, TActor::crearLpdUnidadesPorDefecto(1),
          static_cast<TNodo*>(sala->nods->getItem(i)), nodoGas(i % 5), std::move(lpd)));
    }
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaRegasificadora");
    lpd->Add(std::make_unique<TFichaRegasificadora>(0, desde, nullptr, 20000.0, 300000.0, 0.5, 1e-6, 5.0, 0.1, 0.002));
    TDAOfBoolean cargos(400, 0);
    for (size_t k = 0; k < cargos.size(); k += 4) cargos[k] = 1;
    sala->sums->Add(std::make_unique<TRegasificadora>(
        0, "GNL", desde, desde, TActor::crearLpdUnidadesPorDefecto(1), nodoGas(0),
        std::make_unique<TAgendaCargosGNL>(0, globs->fechaIniOpt, 140000.0, 8.0, 12.0, 4.0, cargos), std::move(lpd),
        150000.0, 5, 1));
    for (auto* l : {static_cast<TListaDeCosas*>(sala->gens.get()), static_cast<TListaDeCosas*>(sala->sums.get())})
      for (int32_t i = 0; i < l->Count(); ++i)
        if (auto* a = dynamic_cast<TActor*>(l->getItem(i))) prueba::conFichasPorDefecto(*a);
  }

  // A future cost that values LNG at 3 USD/m3.
  void preparar(TEstadoSala estado) {
    prueba::prepararConFuncion(*sala, estado, [](const TDAofNReal& xr) { return 1e8 - 3.0 * xr[0]; });
  }
};

void registrar() {
  static const bool hecho = [] {
    model::registrarClases();
    actors::registrarClases();
    return true;
  }();
  (void)hecho;
}

void BM_GNLSimulado(benchmark::State& state) {
  registrar();
  SalaGNL a;
  a.preparar(CES_SIMULANDO);
  int32_t k = 1;
  a.globs->setPaso(k++);
  a.sala->SimularPaso();  // the first step sizes what later steps reuse
  const long antes = asignaciones.load();
  for (auto _ : state) {
    a.globs->setPaso(k);
    a.sala->SimularPaso();
    k = k % 360 + 1;
    if (k == 1) {
      state.PauseTiming();
      a.sala->InicioCronica();
      state.ResumeTiming();
    }
  }
  state.counters["asignaciones"] =
      benchmark::Counter(static_cast<double>(asignaciones.load() - antes), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GNLSimulado)->Unit(benchmark::kMicrosecond);

void BM_GNLEstrellas(benchmark::State& state) {
  registrar();
  SalaGNL a;
  a.preparar(CES_OPTIMIZANDO);
  const int32_t nEstrellas = a.globs->adminEstados->constelacion->nEstrellas;
  TSalaDeJuego& s = *a.sala;
  prueba::pasoDeOptimizacion(s, 20);
  prueba::estrellaDeOptimizacion(s, 0);
  const long antes = asignaciones.load();
  int32_t e = 1;
  for (auto _ : state) {
    prueba::estrellaDeOptimizacion(s, e);
    e = (e + 1) % nEstrellas;
  }
  state.counters["asignaciones"] =
      benchmark::Counter(static_cast<double>(asignaciones.load() - antes), benchmark::Counter::kAvgIterations);
  state.counters["estrellas"] = nEstrellas;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GNLEstrellas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
