// What the hydro plant tests share: a source whose terminal the test writes,
// reservoir and run-of-river plants built in code, a future-cost function
// whose rows the test sets, and the registration of the hydro classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "actors/hidroconbombeo.h"
#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {

// One terminal, "Q", holding whatever the test writes into bornera[0].
class TFuenteEscrita : public TFuenteAleatoria {
 public:
  explicit TFuenteEscrita(const std::string& nombre, const std::string& borne = "Q");
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void fijar(NReal q) { bornera[0] = q; }
};

// A reservoir card from 2020 on: hmin, hmax and the level-volume table; ren
// 0.9, one unit of Pmax_Gen 100 MW and Qmax_Turb 200 m3/s, fDispo 1, no
// losses, no spillway, no flood control.
std::unique_ptr<TFichaHidroConEmbalse> fichaEmbalse(NReal hmin, NReal hmax, const TDAofNReal& h, const TDAofNReal& V);
// The same fields on a pumped-storage card.
std::unique_ptr<TFichaHidroConBombeo> fichaBombeo(NReal hmin, NReal hmax, const TDAofNReal& h, const TDAofNReal& V);

template <class P = THidroConEmbalse, class Ficha>
std::unique_ptr<P> embalse(const std::string& nombre, TNodo* nodo, TFuenteAleatoria* fuente,
                           std::unique_ptr<Ficha> ficha, NReal hIni, int32_t NDisc = 5, int32_t nUnidades = 1) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, ficha->ClassName());
  lpd->Add(std::move(ficha));
  return std::make_unique<P>(0, nombre, TFecha(0.0), TFecha(0.0), lpdUnidades({{F(2019, 1, 1), nUnidades}}), nodo,
                             std::move(lpd), fuente, "Q", hIni, NDisc);
}

// A run-of-river card from 2020 on: hToma, hDescarga, ren 0.9, one unit of
// Pmax_Gen 100 MW and Qmax_Turb 200 m3/s, fDispo 1 and the water value.
std::unique_ptr<TFichaHidroDePasada> fichaPasada(NReal hToma, NReal hDescarga, NReal cv_agua_USD_Hm3);
std::unique_ptr<THidroDePasada> pasada(const std::string& nombre, TNodo* nodo, TFuenteAleatoria* fuente,
                                       std::unique_ptr<TFichaHidroDePasada> ficha, int32_t nUnidades = 1);

std::unique_ptr<TNodo> nodoPrueba(const std::string& nombre = "N1");

// The room's future-cost function for the plants' state variables (after the
// cards are in force: inicioCronica), one auxiliary real per plant over
// nEstrellas + 1 stars, and row kPasoCF + 1 := valores (one per grid point).
// DimensionarEstado and RegistrarVariablesDeEstado run on every actor.
TAdminEstados& crearFuncionDeCostoFuturo(TSalaPrueba& sala, int32_t nEstrellas = 1);

// Every row of a future cost of one continuous variable := valor at each
// grid point.
void fijarFilasCF(TAdminEstados& cf, const std::function<NReal(NReal)>& valor);

// What f throws; "(sin excepción)" when it returns.
std::string mensajeDe(const std::function<void()>& f);

// One node, the inflow source and the reservoir plant E1, simulating weekly
// steps of 2021 with the postes given; iniciar puts the card in force and
// starts the chronicle.
struct TEmbalsePrueba {
  TSalaPrueba sala;
  TFuenteEscrita fuente{"Aportes"};
  TNodo* nodo = nullptr;
  THidroConEmbalse* central = nullptr;

  explicit TEmbalsePrueba(std::unique_ptr<TFichaHidroConEmbalse> ficha, NReal hIni = 15.0,
                          const TDAofNReal& durpos = {168.0});
  void iniciar(TEstadoSala estado = CES_SIMULANDO);
};

}  // namespace zelbar::prueba
