// Small dispatch actors for the step tests and the step benchmarks: a
// demand with one failure step, a thermal plant with a price, a cap and a
// capacity payment, and a line; a room made in code and a ring of nodes. Each writes the LP as the node expects (+1
// injection, -1 withdrawal, costs as minus price times the poste's hours) and allocates nothing in its step hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/nodos.h"
#include "engine/listaplantillasvx3.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/simplex.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar::prueba {

// A forcing card in force from day 0 (actors made in code start with none;
// their unit card comes with TActor::crearLpdUnidadesPorDefecto): what the
// card schedule of a room made in code needs.
inline void conFichasPorDefecto(TActor& a) {
  if (a.lpdForzamientos->Count() == 0)
    a.lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, false, TDAofNReal{0.0}, false,
                                                                false, false, 0.0, 0.0));
}

inline std::unique_ptr<TNodo> nodoDespacho(const std::string& nombre) {
  auto n = std::make_unique<TNodo>(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  conFichasPorDefecto(*n);
  return n;
}

// Withdraws PD in each poste; the failure column serves up to all of it at
// costoFalla USD/MWh.
class TDemandaDespacho : public TDemanda {
 public:
  TDAofNReal PD;
  NReal costoFalla = 0.0;
  TDAofNReal PF;  // failure per poste, MW
  int32_t ivar1 = 0;

  TDemandaDespacho(const std::string& nombre_, TNodo* nodo_, TDAofNReal PD_, NReal costoFalla_)
      : TDemanda(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_),
        PD(std::move(PD_)),
        costoFalla(costoFalla_) {
    conFichasPorDefecto(*this);
  }

  void PrepararMemoria(TCatalogo* c, TGlobs* g) override {
    TDemanda::PrepararMemoria(c, g);
    PF.assign(static_cast<size_t>(globs->NPostes), 0.0);
  }
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override {
    ivar1 = ivar;
    ivar += globs->NPostes;
  }
  void CargarProblema(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      spx.acumElem(nodo->ires + j, spx.nc, -PD[j]);
      spx.setElem(nodo->ires + j, ivar1 + j, 1.0);
      spx.setElem(spx.nf, ivar1 + j, -costoFalla * globs->durpos[j]);
    }
  }
  void FijarCotas(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(ivar1 + j, PD[j]);
  }
  void LeerResultados(const TLectorSolucion& spx, int32_t) override {
    cdp = 0.0;
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      PF[j] = spx.valorVariable(ivar1 + j);
      P[j] = PF[j] - PD[j];
      cdp += PF[j] * costoFalla * globs->durpos[j];
    }
  }
  bool NombreVariable(int32_t k, std::string& n) const override {
    if (k < ivar1 || k >= ivar1 + globs->NPostes) return false;
    n = nombre + "_falla" + std::to_string(k - ivar1 + 1);
    return true;
  }

  int32_t prioridadDemSpot() const override { return Prioridad_DemSpot; }
  NReal potenciaDelPoste(int32_t j) const override { return P[j]; }
  int32_t nEscalonesDeFalla() const override { return 1; }
  NReal potenciaDeFalla(int32_t, int32_t j) const override { return PF[j]; }
  NReal costoDeFalla(int32_t) const override { return costoFalla; }
};

// Up to PMax MW in each poste at cv USD/MWh; its capacity income is
// pagoDisponibilidad USD per step.
class TTermicaDespacho : public TGenerador {
 public:
  NReal cv = 0.0;
  NReal PMax = 0.0;
  NReal pagoDisponibilidad = 0.0;
  int32_t ivar1 = 0;

  TTermicaDespacho(const std::string& nombre_, TNodo* nodo_, NReal cv_, NReal PMax_, NReal pago = 0.0)
      : TGenerador(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_),
        cv(cv_),
        PMax(PMax_),
        pagoDisponibilidad(pago) {
    conFichasPorDefecto(*this);
  }

  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override {
    ivar1 = ivar;
    ivar += globs->NPostes;
  }
  void CargarProblema(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      spx.setElem(nodo->ires + j, ivar1 + j, 1.0);
      spx.setElem(spx.nf, ivar1 + j, -cv * globs->durpos[j]);
    }
  }
  void FijarCotas(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(ivar1 + j, PMax);
  }
  void LeerResultados(const TLectorSolucion& spx, int32_t) override {
    cdp = 0.0;
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      P[j] = spx.valorVariable(ivar1 + j);
      leerPrecioSpot(spx, ivar1 + j, j, *nodo);
      cdp += P[j] * cv * globs->durpos[j];
    }
    Ingreso_PorDisponibilidad = pagoDisponibilidad;
  }
  bool NombreVariable(int32_t k, std::string& n) const override {
    if (k < ivar1 || k >= ivar1 + globs->NPostes) return false;
    n = nombre + "_P" + std::to_string(k - ivar1 + 1);
    return true;
  }
};

// Carries up to PMax MW from nodoA to nodoB, delivering rendimiento of it, at
// peaje USD/MWh.
class TArcoDespacho : public TArco {
 public:
  NReal PMax = 0.0;
  NReal rendimiento = 1.0;
  NReal peaje = 0.0;
  int32_t ivar1 = 0;

  TArcoDespacho(const std::string& nombre_, TNodo* a, TNodo* b, NReal PMax_, NReal rendimiento_, NReal peaje_)
      : TArco(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), a, b,
              fichas(PMax_, rendimiento_, peaje_)),
        PMax(PMax_),
        rendimiento(rendimiento_),
        peaje(peaje_) {
    conFichasPorDefecto(*this);
  }

  // The arc's own card, with the same data, for the hooks this fake keeps.
  static std::unique_ptr<TFichasLPD> fichas(NReal PMax, NReal rendimiento, NReal peaje) {
    auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaArco");
    l->Add(std::make_unique<TFichaArco>(0, TFecha(0.0), nullptr, TDAofNReal{rendimiento}, TDAofNReal{peaje},
                                        TDAofNReal{PMax}, 1.0, 0.0));
    return l;
  }

  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override {
    ivar1 = ivar;
    ivar += globs->NPostes;
  }
  void CargarProblema(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      spx.setElem(nodoA->ires + j, ivar1 + j, -1.0);
      spx.setElem(nodoB->ires + j, ivar1 + j, rendimiento);
      spx.setElem(spx.nf, ivar1 + j, -peaje * globs->durpos[j]);
    }
  }
  void FijarCotas(TEscritorProblema& spx, int32_t) override {
    for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(ivar1 + j, PMax);
  }
  void LeerResultados(const TLectorSolucion& spx, int32_t) override {
    cdp = 0.0;
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      const NReal x = spx.valorVariable(ivar1 + j);
      PA[j] = -x;
      PB[j] = x * rendimiento;
      leerPrecioSpot(spx, ivar1 + j, j, *nodoB);
      cdp += x * peaje * globs->durpos[j];
    }
  }
};

// A room made in code with the lists preparation walks, settings of the
// given postes over 2021 (simulating, publishing everything) and its results
// folder.
inline std::unique_ptr<TSalaDeJuego> salaEnCodigo(const TDAofNReal& durpos, const std::string& carpeta) {
  auto s = std::make_unique<TSalaDeJuego>();
  s->nombre = "sala";
  const TFecha ini = TFecha::CreateDesdeAnioMesDia(2021, 1, 1);
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2022, 1, 1);
  s->globs_ = std::make_unique<TGlobs>("globs", 0, ini, fin, ini, ini, fin, durpos);
  s->globs = s->globs_.get();
  s->globs_->estado = CES_SIMULANDO;
  s->globs_->PostesMonotonos = false;
  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;
  s->gens = std::make_unique<TListGenerador>(0, "gens");
  s->dems = std::make_unique<TListDemanda>(0, "dems");
  s->nods = std::make_unique<TListNodo>(0, "nods");
  for (auto* l : {&s->sums, &s->arcs, &s->ComercioInternacional, &s->UsosGestionables, &s->Combustibles})
    *l = std::make_unique<TListaDeCosasConNombre>(0, "lista");
  s->listaFuentes = std::make_unique<TListFuenteAleatoria>(0, "listaFuentes");
  s->PlantillasVorpex3 = std::make_unique<TListaPlantillasVorpex3>(0, "PlantillasVorpex3");
  s->dirResultadosCorrida = carpeta.ends_with('/') ? carpeta : carpeta + "/";
  return s;
}

// A ring of nNodos nodes, with lines both ways between neighbours (3 %
// losses, a small toll), and at each node a demand and two thermal plants
// whose sizes differ from node to node, so that lines carry power and some
// nodes fail in the peak poste.
inline void armarAnillo(TSalaDeJuego& s, int32_t nNodos) {
  const auto nPostes = static_cast<size_t>(s.globs_->NPostes);
  std::vector<TNodo*> n;
  for (int32_t i = 0; i < nNodos; ++i) {
    auto nodo = nodoDespacho("N" + std::to_string(i));
    n.push_back(nodo.get());
    s.nods->Add(std::move(nodo));
  }
  for (int32_t i = 0; i < nNodos; ++i) {
    TDAofNReal pd(nPostes);
    for (size_t j = 0; j < nPostes; ++j) pd[j] = 150.0 + 25.0 * ((i * 7 + static_cast<int32_t>(j) * 3) % 5);
    const std::string k = std::to_string(i);
    s.dems->Add(std::make_unique<TDemandaDespacho>("D" + k, n[i], pd, 600.0 + 10 * i));
    s.gens->Add(std::make_unique<TTermicaDespacho>("TB" + k, n[i], 20.0 + 3 * i, 60.0 + 15 * (i % 4)));
    s.gens->Add(std::make_unique<TTermicaDespacho>("TP" + k, n[i], 90.0 + 5 * i, 40.0 + 30 * (i % 3), 10.0));
    TNodo* sig = n[static_cast<size_t>((i + 1) % nNodos)];
    s.arcs->Add(std::make_unique<TArcoDespacho>("A" + k + "+", n[i], sig, 80.0, 0.97, 0.5));
    s.arcs->Add(std::make_unique<TArcoDespacho>("A" + k + "-", sig, n[i], 80.0, 0.97, 0.5));
  }
}

// One simulated step of a prepared room, then the next step: the cost of
// its passes.
inline NReal pasoSimulado(TSalaDeJuego& s) {
  const NReal costo = s.SimularPaso();
  s.globs_->setPaso(s.globs_->kPaso + 1);
  return costo;
}

// The optimisation's preparation up to its first step, with every row of
// its future cost := valor of each star's state; for a simulation, its
// preparation follows, with that function, and a chronicle starts.
inline void prepararConFuncion(TSalaDeJuego& s, TEstadoSala estado,
                               const std::function<NReal(const TDAofNReal&)>& valor) {
  IniciarOptimizacion(s);
  InicializarOptimizacion(s, nullptr, nullptr);
  TAdminEstados& cf = *s.globs_->adminEstados;
  for (int32_t e = 0; e < cf.constelacion->nEstrellas; ++e) {
    cf.SetEstrella(e);
    cf.SetXsDesdeEstrella();
    const NReal v = valor(cf.xr);
    for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, e, v);
  }
  if (estado != CES_SIMULANDO) return;
  s.globs_->estado = CES_SIMULANDO;
  s.PrepararSimulacion();
  s.InicioCronica();
}

// An optimisation star as a step of the optimisation solves it: the star's
// state, its passes and its marginal values.
inline void estrellaDeOptimizacion(TSalaDeJuego& s, int32_t e) {
  TGlobs& g = *s.globs_;
  TAdminEstados& cf = *g.adminEstados;
  cf.SetEstrella(e);
  cf.SetXsDesdeEstrella();
  g.kEstrella = e;
  s.OptimizarEstrella(false);
  s.GuardarValorMarginalDelEstado();
}

// Optimisation step kPaso brought to its stars: cards, step start and the
// expected draws.
inline void pasoDeOptimizacion(TSalaDeJuego& s, int32_t kPaso) {
  TGlobs& g = *s.globs_;
  g.setPaso(kPaso);
  g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
  s.InicioDelPaso();
  s.SorteosDelPasoOpt(false);
}

}  // namespace zelbar::prueba
