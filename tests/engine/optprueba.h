// A storage toy whose future-cost function is known by hand, for the
// optimisation tests.
//
// One node with a demand of E MWh per step, a thermal plant at c USD/MWh
// and a storage holding 0, E or 2E MWh (its state variable, three grid
// points). The storage releases at most E per step (plus the inflow of the
// step, when an inflow source is given), costs nothing itself, and prices
// its energy at fActPaso times the mean of the slopes of row k + 1 next to
// its current grid point, so it releases whenever that is cheaper than the
// thermal plant. Daily steps of one poste of 24 h: E = 24 MWh is 1 MW.
//
// With a zero start frame and N steps, row k at star j (X = j E) is
// c E sum_{i=j}^{N-k} q^i, q = fActPaso.
#pragma once

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "actors/generadores.h"
#include "actors/nodos.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/madresuniformes.h"
#include "numerics/simplex.h"
#include "statespace/estados.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::prueba {

inline constexpr NReal kE = 24.0;  // MWh per step
inline constexpr NReal kC = 10.0;  // USD/MWh of the thermal plant
inline constexpr NReal kH = 24.0;  // hours of the one poste

// The inflow of the step: with tabla, draw s gives tabla[s - 1] (expected
// value: their mean); otherwise a uniform draw times escala.
class TFuenteAportes : public TFuenteSinDeclarar {
 public:
  TDAofNReal tabla;
  NReal escala = 0.0;
  NReal valor = 0.0;

  TFuenteAportes(const std::string& nombre_) : TFuenteSinDeclarar(nullptr, nombre_) {}

  // The star and step hooks do nothing (and allocate nothing).
  void CalcularSalidasEsperadas() override {}
  void EvaluarFuncionesRegistradas() override {}
  void CalcularSalidasDelPaso() override {}
  void PosicionarseEnEstrellita() override {}
  void ExportarEstado(bool) override {}
  void EvolucionarEstado() override {}

  void SorteosDelPaso(bool sortear) override {
    if (!tabla.empty()) {
      if (sortear) {
        valor = tabla[static_cast<size_t>((globs->kCronica - 1) % static_cast<int32_t>(tabla.size()))];
      } else {
        valor = 0.0;
        for (NReal v : tabla) valor += v / static_cast<NReal>(tabla.size());
      }
    } else {
      valor = sortear ? madreUniforme->sortear() * escala : escala / 2.0;
    }
  }
};

class TAlmacenPrueba : public TGenerador {
 public:
  static constexpr THooksActor kHooks = TGenerador::kHooks | THookActor::PosicionarseEnEstrellita |
                                        THookActor::EvolucionarEstado | THookActor::EscribirOptValor;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFuenteAportes* aportes = nullptr;
  NReal X = 0.0;       // stored MWh
  NReal X0 = 2 * kE;   // at a chronicle's start
  NReal precio = 0.0;  // USD/MWh of the stored energy
  NReal liberado = 0.0;
  int32_t ixr = 0, ivar1 = 0;

  TAlmacenPrueba(const std::string& nombre_, TNodo* nodo_)
      : TGenerador(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_) {
    conFichasPorDefecto(*this);
  }

  NReal aporte() const { return aportes ? aportes->valor : 0.0; }

  void DimensionarEstado(int32_t& nC, int32_t&, int32_t&, int32_t&) override { ixr = nC++; }
  void RegistrarVariablesDeEstado(TAdminEstados& cf) override {
    cf.Registrar_Continua(ixr, 3, nombre, "MWh", 0.0, 2 * kE);
  }
  void InicioCronica() override {
    TGenerador::InicioCronica();
    X = X0;
  }
  void PosicionarseEnEstrellita() override { X = globs->adminEstados->xr[static_cast<size_t>(ixr)]; }
  void ExportarEstado(bool) override { globs->adminEstados->xr[static_cast<size_t>(ixr)] = X; }

  void PrepararPaso() override {
    // Slopes of row k + 1 beside the grid point nearest X (one state
    // variable: the star is the point).
    const TConstelacion& c = *globs->adminEstados->constelacion;
    const int32_t k = globs->kPasoCF + 1;
    const auto j = static_cast<int32_t>(std::lround(X / kE));
    NReal suma = 0.0;
    int32_t n = 0;
    if (k < c.nPuntosT) {
      if (j > 0) suma += std::fabs(c.getCF(k, j) - c.getCF(k, j - 1)) / kE, ++n;
      if (j < 2) suma += std::fabs(c.getCF(k, j + 1) - c.getCF(k, j)) / kE, ++n;
    }
    precio = n > 0 ? globs->fActPaso * suma / n : 0.0;
  }
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) override { ivar1 = ivar++; }
  void CargarProblema(TEscritorProblema& spx, int32_t) override {
    spx.setElem(nodo->ires, ivar1, 1.0);
    spx.setElem(spx.nf, ivar1, -precio * kH);
  }
  void FijarCotas(TEscritorProblema& spx, int32_t) override { spx.set_cotaSup(ivar1, std::min(kE, X + aporte()) / kH); }
  void LeerResultados(const TLectorSolucion& spx, int32_t) override {
    P[0] = spx.valorVariable(ivar1);
    liberado = P[0] * kH;
    cdp = 0.0;
  }
  void EvolucionarEstado() override { X = std::min(2 * kE, X + aporte() - liberado); }
  void EscribirOptEstado(std::ostream& f) const override { f << '\t' << FloatToStr(X); }
  void EscribirOptValor(std::ostream& f) const override { f << '\t' << FloatToStr(precio); }
};

struct TJuguete {
  std::unique_ptr<TSalaDeJuego> sala;
  TAlmacenPrueba* almacen = nullptr;
  TTermicaDespacho* termica = nullptr;
  TFuenteAportes* aportes = nullptr;
  TGlobs& g() const { return *sala->globs_; }
};

// The toy over nPasos daily steps from 2021-01-01, results into carpeta,
// with an inflow source when conAportes.
inline TJuguete juguete(const std::string& carpeta, int32_t nPasos, NReal tasa, bool conAportes = false) {
  TJuguete j;
  j.sala = salaDePaso(TDAofNReal{kH}, carpeta);
  TSalaDeJuego& s = *j.sala;
  TGlobs& g = *s.globs_;
  g.estado = CES_SIN_PREPARAR;
  g.fechaIniOpt = TFecha::CreateDesdeAnioMesDia(2021, 1, 1);
  g.fechaFinOpt = TFecha(g.fechaIniOpt.dt + nPasos);
  g.tasaDeActualizacion = tasa;
  g.NMAX_ITERACIONESDELPASO_OPT = 1;
  g.SortearOpt = false;
  g.NCronicasOpt = 1;
  auto nodo = nodoDespacho("N");
  TNodo* n = nodo.get();
  s.nods->Add(std::move(nodo));
  s.dems->Add(std::make_unique<TDemandaDespacho>("D", n, TDAofNReal{kE / kH}, 1000.0));
  j.termica = &agregarA(*s.gens, std::make_unique<TTermicaDespacho>("T", n, kC, 100.0));
  j.almacen = &agregarA(*s.gens, std::make_unique<TAlmacenPrueba>("Lago", n));
  if (conAportes) {
    j.aportes = &agregarA(*s.listaFuentes, std::make_unique<TFuenteAportes>("Aportes"));
    j.almacen->aportes = j.aportes;
  }
  return j;
}

// c E sum_{i=j}^{m} q^i.
inline NReal costoJuguete(int32_t j, int32_t m, NReal q) {
  NReal s = 0.0;
  for (int32_t i = j; i <= m; ++i) s += std::pow(q, i);
  return kC * kE * s;
}

}  // namespace zelbar::prueba
