// bench-lib: engine actors sources statespace pruebas_soporte_sala
// Step solves of a hydro cascade: 5 reservoirs alternating with 5
// run-of-river plants (each plant below the one before), one node with a
// demand and 3 thermal plants, 3 postes, weekly steps; the reservoirs value
// their water with a future-cost function over their 5 volumes (3 points
// each). Measured per simulated step and per optimisation star (all passes),
// plain and with flood control by level in every reservoir, through the
// room's own step and star operations. Counters: passes per step, and the
// share and time per step spent outside the simplex (the plants' hooks,
// loading and reading the problem).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "actors/clases.h"
#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "actors/nodos.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

TFecha F(int y, int m, int d) { return TFecha(EncodeDate(y, m, d)); }

// Inflows of the step, one terminal per plant, as the step's outputs.
class TAportes : public TFuenteAleatoria {
 public:
  explicit TAportes(int32_t n) : TFuenteAleatoria(0, "Aportes", 0, true) {
    for (int32_t i = 0; i < n; ++i) NombresDeBornes_Publicados->push_back("Q" + std::to_string(i + 1));
  }
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void CalcularSalidasDelPaso() override {
    const int32_t k = globs->kPaso;
    for (size_t i = 0; i < bornera.size(); ++i)
      bornera[i] = (i % 2 == 0 ? 250.0 : 30.0) * (1.0 + 0.6 * ((k * 7 + static_cast<int32_t>(i)) % 5) / 4.0);
  }
};

// The room made in code, stepped by its own operations. Beside each step
// (with the timer paused) a bare solver solves the problem the actors load
// after it once per pass the step made: the time of the step's solves.
struct Cascada {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;
  TGlobs* globs = nullptr;
  std::unique_ptr<TMIPSimplex> aparte;
  int64_t pasadas = 0;
  std::chrono::steady_clock::duration enPasos{}, enSimplex{};

  explicit Cascada(bool controlCrecida) : sala(prueba::salaEnCodigo({20.0, 60.0, 88.0}, carpeta.ruta.string())) {
    globs = sala->globs_.get();
    globs->tasaDeActualizacion = 0.1;
    globs->SortearOpt = false;  // the stars of one expected draw
    auto nodo = prueba::nodoDespacho("N");
    TNodo* n = nodo.get();
    sala->nods->Add(std::move(nodo));
    sala->dems->Add(std::make_unique<prueba::TDemandaDespacho>("D", n, TDAofNReal{900.0, 700.0, 450.0}, 2000.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T1", n, 40.0, 200.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T2", n, 90.0, 300.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T3", n, 180.0, 400.0));
    auto fuente = std::make_unique<TAportes>(10);
    TAportes* aportes = fuente.get();
    sala->listaFuentes->Add(std::move(fuente));
    TGeneradorHidraulico* arriba = nullptr;
    for (int32_t i = 0; i < 10; ++i) {
      const std::string nombre = (i % 2 == 0 ? "E" : "P") + std::to_string(i / 2 + 1);
      auto lpd =
          std::make_unique<TFichasLPD>(0, "lpd", nullptr, i % 2 == 0 ? "TFichaHidroConEmbalse" : "TFichaHidroDePasada");
      auto unidades = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
      unidades->Add(std::make_unique<TFichaUnidades>(0, F(2019, 1, 1), nullptr, TDAofNInt{4}, nullptr, TDAOfBoolean{0},
                                                     TDAOfBoolean{0}));
      TGeneradorHidraulico* g = nullptr;
      if (i % 2 == 0) {
        auto f = std::make_unique<TFichaHidroConEmbalse>(0, F(2019, 1, 1));
        f->hmin = 50.0;
        f->hmax = 70.0;
        f->PuntosCotaVolumen_h = {50.0, 60.0, 70.0};
        f->PuntosCotaVolumen_V = {0.0, 800.0, 2000.0};
        f->hDescarga = 20.0;
        f->caQE = 0.002;
        f->ren = 0.9;
        f->Pmax_Gen = 60.0;
        f->Qmax_Turb = 150.0;
        f->fDispo = 0.95;
        f->flg_CalcularEvaporacionDelLago = true;
        f->flg_CalcularFiltracionDelLago = true;
        f->filtracion_Ca = 2.0;
        f->QaMuySeco = 50.0;
        f->cotaMV0 = 60.0;
        f->cotaMV1 = 66.0;
        f->QMV1 = 3000.0;
        f->cotaControlCrecida_Inicio = 60.0;
        f->cotaControlCrecida_Medio = 64.0;
        f->cotaControlCrecida_Pleno = 68.0;
        f->QE_ControlDeCrecidaMedio = 400.0;
        f->QE_ControlDeCrecidaAPleno = 1200.0;
        f->flg_ControlCrecidaPorCota = controlCrecida;
        if (arriba) f->centralesAguasArriba->Add(std::make_unique<TFichaCentralAguasArriba>(0, arriba, 1.0));
        lpd->Add(std::move(f));
        auto e = std::make_unique<THidroConEmbalse>(0, nombre, TFecha(0.0), TFecha(0.0), std::move(unidades), n,
                                                    std::move(lpd), aportes, "Q" + std::to_string(i + 1), 62.0, 3);
        g = e.get();
        sala->gens->Add(std::move(e));
      } else {
        auto f = std::make_unique<TFichaHidroDePasada>(0, F(2019, 1, 1));
        f->hToma = 40.0;
        f->hDescarga = 15.0;
        f->caQE = 0.003;
        f->ren = 0.9;
        f->Pmax_Gen = 30.0;
        f->Qmax_Turb = 200.0;
        f->fDispo = 0.95;
        f->cv_agua_USD_Hm3 = 5.0;
        f->centralesAguasArriba->Add(std::make_unique<TFichaCentralAguasArriba>(0, arriba, 1.0));
        lpd->Add(std::move(f));
        auto p = std::make_unique<THidroDePasada>(0, nombre, TFecha(0.0), TFecha(0.0), std::move(unidades), n,
                                                  std::move(lpd), aportes, "Q" + std::to_string(i + 1));
        g = p.get();
        sala->gens->Add(std::move(p));
      }
      arriba = g;
    }
    for (int32_t i = 0; i < sala->gens->Count(); ++i)
      prueba::conFichasPorDefecto(*static_cast<TActor*>(sala->gens->getItem(i)));
  }

  // The optimisation's preparation up to its first step, whose future-cost
  // function then values water at 60 USD/Hm3 less per Hm3 stored in any
  // reservoir; for a simulation, its preparation follows, with that
  // function, and a chronicle starts.
  void preparar(TEstadoSala estado) {
    prueba::prepararConFuncion(*sala, estado, [](const TDAofNReal& xr) {
      NReal v = 0.0;
      for (NReal x : xr) v += 1e5 - 60.0 * x + 0.004 * x * x;
      return v;
    });
  }

  // Times f (a step or a star), then the step's solves apart.
  template <class F>
  void medir(benchmark::State& state, F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    enPasos += std::chrono::steady_clock::now() - t0;
    state.PauseTiming();
    const TMIPSimplex& spx = *sala->spx;
    if (!aparte || aparte->nf != spx.nf || aparte->nc != spx.nc || aparte->NEnteras != spx.NEnteras)
      aparte = std::make_unique<TMIPSimplex>(spx.nf, spx.nc, spx.NEnteras);
    for (int32_t p = 0; p < globs->cntIterPaso; ++p) {
      aparte->reiniciar();
      sala->CargarProblemaDelPaso(*aparte);
      const auto t1 = std::chrono::steady_clock::now();
      aparte->resolver();
      enSimplex += std::chrono::steady_clock::now() - t1;
    }
    pasadas += globs->cntIterPaso;
    state.ResumeTiming();
  }

  void simularPaso(int32_t k) {
    globs->setPaso(k);
    sala->SimularPaso();
  }

  void estrella(int32_t s) {
    TAdminEstados& cf = *globs->adminEstados;
    cf.SetEstrella(s);
    cf.SetXsDesdeEstrella();
    globs->kEstrella = s;
    sala->OptimizarEstrella(false);
    sala->GuardarValorMarginalDelEstado();
  }

  void reiniciarCuentas() {
    pasadas = 0;
    enPasos = enSimplex = {};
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

void informar(benchmark::State& state, const Cascada& c, int64_t pasosResueltos) {
  const double enPasos = std::chrono::duration<double>(c.enPasos).count();
  const double fuera = enPasos > 0.0 ? 1.0 - std::chrono::duration<double>(c.enSimplex).count() / enPasos : 0.0;
  state.counters["pasadas_por_paso"] = static_cast<double>(c.pasadas) / static_cast<double>(pasosResueltos);
  state.counters["fuera_del_simplex"] = fuera;
  state.counters["us_fuera_por_paso"] =
      pasosResueltos > 0 ? 1e6 * fuera * enPasos / static_cast<double>(pasosResueltos) : 0.0;
  state.SetItemsProcessed(pasosResueltos);
}

void BM_CascadaSimulada(benchmark::State& state) {
  registrar();
  Cascada c(state.range(0) != 0);
  c.globs->NMAX_ITERACIONESDELPASO_SIM = 6;
  c.preparar(CES_SIMULANDO);
  int32_t k = 1;
  c.simularPaso(k++);  // the first step sizes what later steps reuse
  c.reiniciarCuentas();
  int64_t n = 0;
  for (auto _ : state) {
    c.medir(state, [&] { c.simularPaso(k); });
    k = k % 52 + 1;
    if (k == 1) {
      state.PauseTiming();
      c.sala->InicioCronica();
      state.ResumeTiming();
    }
    ++n;
  }
  informar(state, c, n);
}
BENCHMARK(BM_CascadaSimulada)->ArgName("crecida")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CascadaEstrellas(benchmark::State& state) {
  registrar();
  Cascada c(state.range(0) != 0);
  c.globs->NMAX_ITERACIONESDELPASO_OPT = 6;
  c.preparar(CES_OPTIMIZANDO);
  const int32_t nEstrellas = c.globs->adminEstados->constelacion->nEstrellas;
  TSalaDeJuego& s = *c.sala;
  c.globs->setPaso(20);
  c.globs->actualizadorFichas->ActualizarAFecha(c.globs->FechaInicioDelPaso);
  s.InicioDelPaso();
  s.SorteosDelPasoOpt(false);
  c.estrella(0);
  c.reiniciarCuentas();
  int64_t n = 0;
  int32_t e = 0;
  for (auto _ : state) {
    c.medir(state, [&] { c.estrella(e); });
    e = (e + 1) % nEstrellas;
    ++n;
  }
  informar(state, c, n);
}
BENCHMARK(BM_CascadaEstrellas)->ArgName("crecida")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
