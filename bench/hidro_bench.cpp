// bench-lib: actors sources statespace
// Step solves of a hydro cascade: 5 reservoirs alternating with 5
// run-of-river plants (each plant below the one before), one node with a
// demand and 3 thermal plants, 3 postes, weekly steps; the reservoirs value
// their water with a future-cost function over their 5 volumes (3 points
// each). Measured per simulated step and per optimisation star (all passes),
// plain and with flood control by level in every reservoir. Counters:
// passes per step, and the share and time per step spent outside the
// simplex (the plants' hooks, loading and reading the problem).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "actors/actornodal.h"
#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {
namespace {

TFecha F(int y, int m, int d) { return TFecha(EncodeDate(y, m, d)); }

// Inflows the bench writes, one terminal per plant.
class TAportes : public TFuenteAleatoria {
 public:
  explicit TAportes(int32_t n) : TFuenteAleatoria(0, "Aportes", 0, true) {
    for (int32_t i = 0; i < n; ++i) NombresDeBornes_Publicados->push_back("Q" + std::to_string(i + 1));
  }
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
};

// A fixed withdrawal per poste with rationing at 2000 USD/MWh.
class TDemandaFija : public TActorUniNodal {
 public:
  TDAofNReal PD;
  int32_t c0 = 0;
  TDemandaFija(TNodo* n, TDAofNReal pd)
      : TActorUniNodal(0, "D", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n), PD(std::move(pd)) {}
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override {
    c0 = ivar;
    ivar += globs->NPostes;
  }
  void CargarProblema(TSimplex& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      spx.acumElem(nodo->ires + j, spx.nc, -PD[j]);
      spx.setElem(nodo->ires + j, c0 + j, 1.0);
      spx.setElem(spx.nf, c0 + j, -2000.0 * globs->durpos[j]);
    }
  }
  void FijarCotas(TSimplex& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(c0 + j, PD[j]);
  }
  void LeerResultados(const TSimplex&, int32_t) override {}
};

// Up to PMax MW per poste at precio USD/MWh.
class TTermica : public TActorUniNodal {
 public:
  NReal precio, PMax;
  int32_t c0 = 0;
  TTermica(const std::string& nombre_, TNodo* n, NReal precio_, NReal PMax_)
      : TActorUniNodal(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n),
        precio(precio_),
        PMax(PMax_) {}
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override {
    c0 = ivar;
    ivar += globs->NPostes;
  }
  void CargarProblema(TSimplex& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      spx.setElem(nodo->ires + j, c0 + j, 1.0);
      spx.setElem(spx.nf, c0 + j, -precio * globs->durpos[j]);
    }
  }
  void FijarCotas(TSimplex& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(c0 + j, PMax);
  }
  void LeerResultados(const TSimplex& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) P[j] = spx.valorVariable(c0 + j);
  }
};

struct Cascada {
  std::unique_ptr<TGlobs> globs;
  TAportes aportes{10};
  std::vector<std::unique_ptr<TActor>> actores;
  std::vector<THidroConEmbalse*> embalses;
  std::vector<TGeneradorHidraulico*> hidro;
  std::vector<TActor*> conPasadas;
  std::unique_ptr<TMIPSimplex> spx;
  int64_t pasadas = 0;
  std::chrono::steady_clock::duration enSimplex{};

  explicit Cascada(bool controlCrecida) {
    globs = std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2020, 1, 1),
                                     F(2022, 1, 1), TDAofNReal{20.0, 60.0, 88.0});
    globs->fActPaso = 0.998;
    auto nodo = std::make_unique<TNodo>(0, "N", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
    TNodo* n = nodo.get();
    actores.push_back(std::move(nodo));
    actores.push_back(std::make_unique<TDemandaFija>(n, TDAofNReal{900.0, 700.0, 450.0}));
    actores.push_back(std::make_unique<TTermica>("T1", n, 40.0, 200.0));
    actores.push_back(std::make_unique<TTermica>("T2", n, 90.0, 300.0));
    actores.push_back(std::make_unique<TTermica>("T3", n, 180.0, 400.0));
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
                                                    std::move(lpd), &aportes, "Q" + std::to_string(i + 1), 62.0, 3);
        embalses.push_back(e.get());
        g = e.get();
        actores.push_back(std::move(e));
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
                                                  std::move(lpd), &aportes, "Q" + std::to_string(i + 1));
        g = p.get();
        actores.push_back(std::move(p));
      }
      hidro.push_back(g);
      conPasadas.push_back(g);
      arriba = g;
    }
  }

  void preparar(int32_t estado) {
    globs->estado = estado;
    globs->actualizadorFichas->Limpiar();
    globs->prepararPostizacion();
    aportes.PrepararMemoria(nullptr, globs.get());
    for (auto& a : actores) a->PrepararMemoria(nullptr, globs.get());
    for (auto& a : actores) a->PrepararFichas(nullptr);
    globs->actualizadorFichas->setAvanzando(estado != CES_OPTIMIZANDO);
    globs->setPaso(1);
    globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
    int32_t nC = 0, nD = 0, nR = 0, nI = 0;
    for (auto& a : actores) a->DimensionarEstado(nC, nD, nR, nI);
    auto cf = std::make_shared<TAdminEstados>(nC, nD, globs->NPasosOpt() + globs->desplazamientoSimOpt + 4);
    for (auto& a : actores) a->RegistrarVariablesDeEstado(*cf);
    cf->ClearElEspacioTiempo(globs->fechaIniOpt, globs->fechaFinOpt, nullptr, false, globs->horasDelPaso);
    // Water worth 60 USD/Hm3 less per Hm3 stored in any reservoir.
    for (int32_t s = 0; s < cf->constelacion->nEstrellas; ++s) {
      cf->SetEstrella(s);
      cf->SetXsDesdeEstrella();
      NReal v = 0.0;
      for (NReal x : cf->xr) v += 1e5 - 60.0 * x + 0.004 * x * x;
      for (int32_t k = 0; k < cf->nPuntosT; ++k) cf->constelacion->setCF(k, s, v);
    }
    globs->adminEstados = cf;
    const auto nEstrellas = static_cast<size_t>(cf->constelacion->nEstrellas) + 1;
    globs->auxRActual = std::make_shared<TMatOfNReal>(nR, TDAofNReal(nEstrellas, 0.0));
    globs->auxRAnterior = std::make_shared<TMatOfNReal>(nR, TDAofNReal(nEstrellas, 0.0));
    for (auto& a : actores) a->InicioCronica();
  }

  void inflows(int32_t k) {
    for (size_t i = 0; i < aportes.bornera.size(); ++i)
      aportes.bornera[i] = (i % 2 == 0 ? 250.0 : 30.0) * (1.0 + 0.6 * ((k * 7 + static_cast<int32_t>(i)) % 5) / 4.0);
  }

  void resolver() {
    int32_t ivar = 1, ivae = 1, ires = 1;
    for (auto& a : actores) a->ContarVariablesYRestricciones(ivar, ivae, ires);
    if (spx && spx->nf == ires && spx->nc == ivar)
      spx->reiniciar();
    else
      spx = std::make_unique<TMIPSimplex>(ires, ivar, ivae - 1);
    for (size_t i = 0; i < actores.size(); ++i) actores[i]->CargarProblema(*spx, static_cast<int32_t>(i));
    for (size_t i = 0; i < hidro.size(); ++i)
      hidro[i]->CargarAportesDeCentralesAguasArriba(*spx, static_cast<int32_t>(i));
    for (size_t i = 0; i < actores.size(); ++i) actores[i]->FijarCotas(*spx, static_cast<int32_t>(i));
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t r = spx->resolver();
    enSimplex += std::chrono::steady_clock::now() - t0;
    if (r < 0) throw std::runtime_error("paso infactible: " + std::to_string(r));
    for (size_t i = 0; i < actores.size(); ++i) actores[i]->LeerResultados(*spx, static_cast<int32_t>(i));
  }

  void pasos(int32_t nMax) {
    globs->cntIterPaso = 0;
    while (true) {
      ++globs->cntIterPaso;
      ++pasadas;
      for (auto& a : actores) a->PrepararPaso();
      resolver();
      if (globs->cntIterPaso >= nMax) break;
      bool otra = false;
      NReal cambio = 0.0;
      for (TActor* a : conPasadas) otra = a->RequiereNuevaIteracion(globs->cntIterPaso, cambio) || otra;
      if (!otra) break;
    }
  }

  void inicioDelPaso(int32_t k, bool sortear) {
    globs->setPaso(k);
    globs->actualizadorFichas->ActualizarAFecha(globs->FechaInicioDelPaso);
    inflows(k);
    for (auto& a : actores) a->InicioDelPaso();
    for (auto& a : actores) a->SorteosDelPaso(sortear);
  }

  void valoresHorarios() {
    globs->limpiarDemandaNeta();
    for (auto& a : actores) a->CalcularValoresHorarios();
    globs->calcularPostizacion();
  }

  void simularPaso(int32_t k) {
    inicioDelPaso(k, true);
    for (auto* h : hidro) h->ExportarEstado(true);
    valoresHorarios();
    pasos(globs->NMAX_ITERACIONESDELPASO_SIM);
    for (auto* h : hidro) h->EvolucionarEstado();
  }

  void estrella(int32_t s) {
    TAdminEstados& cf = *globs->adminEstados;
    cf.SetEstrella(s);
    cf.SetXsDesdeEstrella();
    globs->kEstrella = s;
    for (auto* h : hidro) h->PosicionarseEnEstrellita();
    for (auto* h : hidro) h->ExportarEstado(true);
    valoresHorarios();
    pasos(globs->NMAX_ITERACIONESDELPASO_OPT);
    for (auto* h : hidro) h->EvolucionarEstado();
    for (auto* h : hidro) h->GuardarValorMarginalDelEstado();
  }
};

void registrar() {
  static const bool hecho = [] {
    uhidroconembalse::registrarClases();
    uhidrodepasada::registrarClases();
    return true;
  }();
  (void)hecho;
}

void informar(benchmark::State& state, const Cascada& c, int64_t pasosResueltos) {
  const double fuera = state.iterations() > 0
                           ? 1.0 - std::chrono::duration<double>(c.enSimplex).count() /
                                       std::chrono::duration<double>(state.counters["seg"].value).count()
                           : 0.0;
  state.counters["pasadas_por_paso"] = static_cast<double>(c.pasadas) / static_cast<double>(pasosResueltos);
  state.counters["fuera_del_simplex"] = fuera;
  state.counters["us_fuera_por_paso"] =
      pasosResueltos > 0 ? 1e6 * fuera * state.counters["seg"].value / static_cast<double>(pasosResueltos) : 0.0;
  state.counters.erase("seg");
  state.SetItemsProcessed(pasosResueltos);
}

void BM_CascadaSimulada(benchmark::State& state) {
  registrar();
  Cascada c(state.range(0) != 0);
  c.globs->NMAX_ITERACIONESDELPASO_SIM = 6;
  c.preparar(CES_SIMULANDO);
  int32_t k = 1;
  c.simularPaso(k++);  // the first step sizes what later steps reuse
  c.pasadas = 0;
  c.enSimplex = {};
  int64_t n = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c.simularPaso(k);
    k = k % 52 + 1;
    if (k == 1) {
      for (auto& a : c.actores) a->InicioCronica();
      k = 1;
    }
    ++n;
  }
  state.counters["seg"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  informar(state, c, n);
}
BENCHMARK(BM_CascadaSimulada)->ArgName("crecida")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CascadaEstrellas(benchmark::State& state) {
  registrar();
  Cascada c(state.range(0) != 0);
  c.globs->NMAX_ITERACIONESDELPASO_OPT = 6;
  c.globs->SortearOpt = false;
  c.preparar(CES_OPTIMIZANDO);
  const int32_t nEstrellas = c.globs->adminEstados->constelacion->nEstrellas;
  c.inicioDelPaso(20, false);
  c.estrella(0);
  c.pasadas = 0;
  c.enSimplex = {};
  int64_t n = 0;
  int32_t s = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c.estrella(s);
    s = (s + 1) % nEstrellas;
    ++n;
  }
  state.counters["seg"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  informar(state, c, n);
}
BENCHMARK(BM_CascadaEstrellas)->ArgName("crecida")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
