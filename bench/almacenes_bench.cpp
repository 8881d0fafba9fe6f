// bench-lib: engine actors sources statespace pruebas_soporte_sala
// Step solves of a room with stores: 5 battery banks and 5 storable biomass
// plants (2 units each, one integer column per plant) beside 3 thermal
// plants on one node with a demand, 4 postes, daily steps; every store
// values its end state with a future-cost function over the 10 stores (2
// points each: 1024 stars). Measured per simulated step and per
// optimisation star (all passes) through the room's own step and star
// operations. Counters: branch-and-bound nodes left in the tree per solve,
// and integer columns per solve.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actors/bancodebaterias01.h"
#include "actors/biomasaembalsable.h"
#include "actors/clases.h"
#include "actors/nodos.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

TFecha F(int y, int m, int d) { return TFecha(EncodeDate(y, m, d)); }

int32_t nodosDelArbol(const TFichaNodoProblema* n) {
  return n ? 1 + nodosDelArbol(n->hijoInf.get()) + nodosDelArbol(n->hijoSup.get()) : 0;
}

std::unique_ptr<TFichasLPD> unidades(int32_t n) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  l->Add(std::make_unique<TFichaUnidades>(0, F(2019, 1, 1), nullptr, TDAofNInt{n}, nullptr, TDAOfBoolean{0},
                                          TDAOfBoolean{0}));
  return l;
}

struct Almacenes {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;
  TGlobs* globs = nullptr;
  double nodos = 0.0, enteras = 0.0;

  Almacenes() : sala(prueba::salaEnCodigo({4.0, 6.0, 8.0, 6.0}, carpeta.ruta.string())) {
    globs = sala->globs_.get();
    globs->tasaDeActualizacion = 0.1;
    globs->SortearOpt = false;
    auto nodo = prueba::nodoDespacho("N");
    TNodo* n = nodo.get();
    sala->nods->Add(std::move(nodo));
    sala->dems->Add(std::make_unique<prueba::TDemandaDespacho>("D", n, TDAofNReal{260.0, 200.0, 150.0, 110.0}, 2000.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T1", n, 30.0, 120.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T2", n, 80.0, 100.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T3", n, 200.0, 200.0));
    for (int32_t i = 0; i < 5; ++i) {
      auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaBancoDeBaterias01");
      lpd->Add(std::make_unique<TFichaBancoDeBaterias01>(0, F(2019, 1, 1), nullptr, 10.0 + i, 10.0 + i, 0.92, 0.92,
                                                         40.0, 0.97, 24.0));
      sala->gens->Add(std::make_unique<TBancoDeBaterias01>(0, "B" + std::to_string(i + 1), TFecha(0.0), TFecha(0.0),
                                                           unidades(2), n, std::move(lpd), 20.0, 2, false));
    }
    for (int32_t i = 0; i < 5; ++i) {
      auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaBiomasaEmbalsable");
      lpd->Add(
          std::make_unique<TFichaBiomasaEmbalsable>(0, F(2019, 1, 1), nullptr, 0.9, 5.0 + i, 20.0, 10.0 + 5 * i, 48.0));
      sala->gens->Add(std::make_unique<TBiomasaEmbalsable>(0, "E" + std::to_string(i + 1), TFecha(0.0), TFecha(0.0),
                                                           unidades(2), n, std::move(lpd), 40000.0 + 10000.0 * i, 1, 2,
                                                           1000.0));
    }
    for (int32_t i = 0; i < sala->gens->Count(); ++i)
      prueba::conFichasPorDefecto(*static_cast<TActor*>(sala->gens->getItem(i)));
  }

  // The optimisation's preparation up to its first step, whose future-cost
  // function then values every store less the more it holds; for a
  // simulation, its preparation follows, with that function, and a
  // chronicle starts.
  void preparar(TEstadoSala estado) {
    prueba::prepararConFuncion(*sala, estado, [](const TDAofNReal& xr) {
      NReal v = 1e6;
      for (int32_t i = 0; i < 5; ++i) v -= 2000.0 * xr[static_cast<size_t>(i)];
      for (int32_t i = 5; i < 10; ++i) v -= 25.0 * xr[static_cast<size_t>(i)];
      return v;
    });
  }

  void contarNodos() {
    nodos += nodosDelArbol(sala->spx->raiz.get());
    enteras += sala->spx->NEnteras;
  }

  void estrella(int32_t s) {
    TAdminEstados& cf = *globs->adminEstados;
    cf.SetEstrella(s);
    cf.SetXsDesdeEstrella();
    globs->kEstrella = s;
    sala->OptimizarEstrella(false);
    sala->GuardarValorMarginalDelEstado();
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

void informar(benchmark::State& state, const Almacenes& a, int64_t n) {
  state.counters["nodos_por_solucion"] = n > 0 ? a.nodos / static_cast<double>(n) : 0.0;
  state.counters["enteras_por_solucion"] = n > 0 ? a.enteras / static_cast<double>(n) : 0.0;
  state.SetItemsProcessed(n);
}

void BM_AlmacenesSimulados(benchmark::State& state) {
  registrar();
  Almacenes a;
  a.preparar(CES_SIMULANDO);
  int32_t k = 1;
  a.globs->setPaso(k++);
  a.sala->SimularPaso();  // the first step sizes what later steps reuse
  int64_t n = 0;
  for (auto _ : state) {
    a.globs->setPaso(k);
    a.sala->SimularPaso();
    state.PauseTiming();
    a.contarNodos();
    k = k % 360 + 1;
    if (k == 1) a.sala->InicioCronica();
    state.ResumeTiming();
    ++n;
  }
  informar(state, a, n);
}
BENCHMARK(BM_AlmacenesSimulados)->Unit(benchmark::kMicrosecond);

void BM_AlmacenesEstrellas(benchmark::State& state) {
  registrar();
  Almacenes a;
  a.preparar(CES_OPTIMIZANDO);
  const int32_t nEstrellas = a.globs->adminEstados->constelacion->nEstrellas;
  TSalaDeJuego& s = *a.sala;
  a.globs->setPaso(20);
  a.globs->actualizadorFichas->ActualizarAFecha(a.globs->FechaInicioDelPaso);
  s.InicioDelPaso();
  s.SorteosDelPasoOpt(false);
  a.estrella(0);
  int64_t n = 0;
  int32_t e = 1;
  for (auto _ : state) {
    a.estrella(e);
    state.PauseTiming();
    a.contarNodos();
    state.ResumeTiming();
    e = (e + 1) % nEstrellas;
    ++n;
  }
  informar(state, a, n);
}
BENCHMARK(BM_AlmacenesEstrellas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
