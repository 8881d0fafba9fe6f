/*
 * Models a plant of gas turbines (unit type 0) and steam turbines (type 1) in which steam power is
 * held to a ratio of gas power. For a step, SorteosDelPaso settles the units of both types,
 * PrepararPaso turns the active card into minimums, ranges and costs, and
 * ContarVariablesYRestricciones reserves columns and rows. CargarProblema and FijarCotas then fill
 * that space and LeerResultados reads dispatch and cost back from it. These share ivar1, ivae1 and
 * ires1 as starting positions, and ivar1 at 0 means the plant is absent from the step's problem.
 * An active forcing fixes the power of both groups instead of leaving it to the solver.
 */
#include "actors/gter_combinado.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "actors/unidades.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "numerics/xmatdefs.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {

// The bound of the power columns over what the capacity rows allow.
constexpr NReal kHolguraCota = 1.1;
// The ratio rows' factor while a forcing acts.
constexpr NReal kFactorForzado = 1.3;

// Ten significant digits, for the description; fijo prints three decimals, for the dump.
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_combinado

void TFichaGTer_combinado::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin_TG", PMin_TG, 0, 0, "0.0");
  r.addCampoDef("PMax_TG", PMax_TG, 0, 0, "0.0");
  r.addCampoDef("cv_min_TG", cv_min_TG, 0, 0, "0.0");
  r.addCampoDef("cv_TG", cv_TG, 0, 0, "0.0");
  r.addCampoDef("cv_NoCombustible_TG", cv_NoCombustible_TG, 111, 0, "0.0");
  r.addCampoDef("disp_TG", disp_TG, 0, 0, "0.0");
  r.addCampoDef("tRepHoras_TG", tRepHoras_TG, 0, 0, "0.0");
  // The _CC keys belong to files before version 98 and the _TV keys to files from 98 on. Both sets
  // stay declared so that either file can be read, and AfterRead carries the old values over.
  r.addCampoDef("PMin_CC", PMin_CC_, 0, 98, "0.0");
  r.addCampoDef("PMax_CC", PMax_CC_, 0, 98, "0.0");
  r.addCampoDef("cv_min_CC", cv_min_CC_, 0, 98, "0.0");
  r.addCampoDef("cv_CC", cv_CC_, 0, 98, "0.0");
  r.addCampoDef("PMin_TV", PMin_TV, 98, 0, "0.0");
  r.addCampoDef("PMax_TV", PMax_TV, 98, 0, "0.0");
  r.addCampoDef("cv_min_TV", cv_min_TV, 98, 0, "0.0");
  r.addCampoDef("cv_TV", cv_TV, 98, 0, "0.0");
  r.addCampoDef("cv_NoCombustible_TV", cv_NoCombustible_TV, 111, 0, "0.0");
  r.addCampoDef("disp_TV", disp_TV, 0, 0, "0.0");
  r.addCampoDef("tRepHoras_TV", tRepHoras_TV, 0, 0, "0.0");
  r.addCampoDef("flg_TV_OnOffPorPaso", flg_TV_OnOffPorPaso, 113, 0, "F");
  r.addCampoDef("factorPotenciaTVdivTG", factorPotenciaTVdivTG, 0, 0, "0.0");
  r.addCampoDef("indicePreciosPorCombustible", indicePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("bornePreciosPorCombustible", bornePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

void TFichaGTer_combinado::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // Neutral values for keys that came in with versions 111 and 113: no cost beyond fuel, and the
  // flag off.
  cv_NoCombustible_TG = cv_NoCombustible_TV = 0.0;
  flg_TV_OnOffPorPaso = false;
  indicePreciosPorCombustible = nullptr;
}

void TFichaGTer_combinado::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // Before version 98 the steam data was read into the _CC fields. Nothing else here uses those
  // fields, so without this copy an old plant would have steam units of zero power.
  if (version < 98) {
    PMin_TV = PMin_CC_;
    PMax_TV = PMax_CC_;
    cv_min_TV = cv_min_CC_;
    cv_TV = cv_CC_;
  }
  // The index is not read from the file; PrepararFichas resolves it from the terminal's name.
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_combinado::InfoAdicional() const {
  return "PMín_TG= " + g10(PMin_TG) + " MW, " + "PMáx_TG= " + g10(PMax_TG) + " MW, " + "cv_min_TG= " + g10(cv_min_TG) +
         " USD/MWh, " + "cv_TG= " + g10(cv_TG) + " USD/MWh, " + "fDisp_TG= " + g10(disp_TG) + " p.u., " +
         "tRep_TG= " + g10(tRepHoras_TG) + "h";
}

// ---------------------------------------------------------------------------
// TGTer_combinado

TGTer_combinado::TGTer_combinado(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                 std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                 std::unique_ptr<TFichasLPD> lpd_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  // A null list becomes an empty one. ClaseDeFicha is virtual, but during construction it resolves
  // no further than this class, so a derived class with cards of its own has to set claseFicha
  // again.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  // A list passed in was built before this actor existed, so its owner and card class are set
  // here.
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_combinado::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  // No card is in force until PrepararFichas hands fichaActiva over to be set; until then ficha()
  // takes its failure branch.
  fichaActiva = nullptr;
}

std::string TGTer_combinado::InfoAdicional() const { return {}; }
std::string TGTer_combinado::DescClase() const { return "Generador térmico combinado"; }

void TGTer_combinado::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NDespachadasTGs", "-", NDespachadasTGs, true, true);
  PublicarVariableVNI("NDespachadasTVs", "-", NDespachadasTVs, true, true);
  PublicarVariableNR("c0TG", "[USD/h]", 6, 1, c0TG, false);
  PublicarVariableNI("NMaqsDisponiblesTG", "-", NMaqsDisponiblesTG, false);
  PublicarVariableNI("NMaqsDisponiblesTV", "-", NMaqsDisponiblesTV, false);
  PublicarVariableNR("PMaxDisponible_Central", "[MW]", 6, 1, PMaxDisponible_Central, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_combinado::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // CargarProblema writes into the node's balance rows through nodo->ires, so a plant without a
  // node is refused here.
  if (nodo == nullptr) throw std::runtime_error("TGTer_combinado.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  // One entry per poste; LeerResultados indexes these vectors without checking their size.
  Costo.assign(n, 0.0);
  NDespachadasTGs.assign(n, 0);
  NDespachadasTVs.assign(n, 0);
  NMaqsDisponiblesTG = NMaqsDisponiblesTV = 0;
  PMaxDisponible_Central = 0.0;
  ivar1 = ivae1 = ires1 = 0;
}

void TGTer_combinado::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  for (int32_t i = 0; lpdUnidades && i < lpdUnidades->Count(); ++i) {
    const auto* u = dynamic_cast<const TFichaUnidades*>(lpdUnidades->getItem(i));
    // Types 0 and 1 are both asked for in every step, so a card listing one type is refused here,
    // with its date in the message.
    if (u && u->nUnidades_Instaladas.size() < 2)
      throw EDatosErroneos(ClassName() + ".PrepararFichas: " + ClaseNombre() + ", la ficha de unidades del " +
                           u->fecha.AsStrYMD() +
                           ", clave \"nUnidades_Instaladas\": da un tipo de unidad y una central combinada tiene "
                           "dos (turbinas de gas y de vapor)");
  }
  const TFichasDe<TFichaGTer_combinado> fichas(*this);
  // Two forced powers are required because FijarCotas reads P[0] for gas and P[1] for steam.
  const bool forzable = revisarForzamientos(2, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_combinado* f = fichas.getItem(i);
    if (forzable) {
      // forzadas divides the forced power by PMax, so a zero here would break the unit count.
      exigirPositivo(*f, "PMax_TG", f->PMax_TG, "PrepararFichas", " con un forzamiento activo");
      exigirPositivo(*f, "PMax_TV", f->PMax_TV, "PrepararFichas", " con un forzamiento activo");
    }
    // Resolved once per card, so PrepararPaso can pass the index along with the name.
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_combinado& TGTer_combinado::ficha(const char* operacion) const {
  // sinFichaEnVigor must not return, since the next statement dereferences the pointer.
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// Firm power is gas power weighted by availability, plus steam limited both by the ratio and by
// its own weighted capacity. With 2 gas units of 100 MW at 0.9, G is 180; a factor of 0.5 allows
// 90 MW of steam, below one 120 MW unit at 0.8 (96), so the result is 270 MW.
NReal TGTer_combinado::PotenciaFirme() const {
  const TFichaGTer_combinado& f = ficha("PotenciaFirme");
  const TFichaUnidades& u = fichaUnidadesActiva("PotenciaFirme");
  const NReal G = u.UnidadesDisponibles(0) * f.PMax_TG * f.disp_TG;
  return G + std::min(G * f.factorPotenciaTVdivTG, u.UnidadesDisponibles(1) * f.PMax_TV * f.disp_TV);
}

void TGTer_combinado::SorteosDelPaso(bool sortear) {
  const TFichaGTer_combinado& f = ficha("SorteosDelPaso");
  const TFichaUnidades& u = fichaUnidadesActiva("SorteosDelPaso");
  // A forcing or the run's force-availability setting takes precedence over the draws: all units
  // count as available and the power is not weighted by disp.
  const bool todas = forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida;
  if (!todas && sortear) {
    fijarParametrosDisponibilidad(0, f.disp_TG, f.tRepHoras_TG);
    NMaqsDisponiblesTG = sortearDisponibles(0);
    fijarParametrosDisponibilidad(1, f.disp_TV, f.tRepHoras_TV);
    NMaqsDisponiblesTV = sortearDisponibles(1);
  } else {
    NMaqsDisponiblesTG = u.UnidadesDisponibles(0);
    NMaqsDisponiblesTV = u.UnidadesDisponibles(1);
  }
  // Without draws, the expected power.
  const bool esperada = !todas && !sortear;
  // The unit counts stay whole even without draws; only the power is weighted. G already carries
  // disp_TG when it limits the steam: 2 units of 100 MW at 0.9 give 180, a factor of 0.5 gives 90,
  // and disp_TV of 0.8 leaves 72, for 252 MW in total.
  const NReal G = NMaqsDisponiblesTG * f.PMax_TG * (esperada ? f.disp_TG : 1.0);
  const NReal V = std::min(G * f.factorPotenciaTVdivTG, NMaqsDisponiblesTV * f.PMax_TV) * (esperada ? f.disp_TV : 1.0);
  PMaxDisponible_Central = G + V;
}

void TGTer_combinado::PrepararPaso() {
  // Called for its check alone, so that the dereference below cannot meet a null card.
  ficha("PrepararPaso");
  TFichaGTer_combinado& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  PMinTG = f.PMin_TG;
  // A unit that is on gives PMin plus a share of this range, which is what the B columns measure.
  BMaxTG = f.PMax_TG - f.PMin_TG;
  PMinTV = f.PMin_TV;
  BMaxTV = f.PMax_TV - f.PMin_TV;
  // Hourly cost of one gas unit at its minimum. The price factor k scales only the fuel part: with
  // cv_min 50, k 1.2, 5 of other cost and PMin 40 MW, (60 + 5) * 40 = 2600 USD/h.
  c0TG = (f.cv_min_TG * k + f.cv_NoCombustible_TG) * f.PMin_TG;
  cvTG = f.cv_TG * k + f.cv_NoCombustible_TG;
  // The steam costs are not scaled by k.
  c0TV = (f.cv_min_TV + f.cv_NoCombustible_TV) * f.PMin_TV;
  cvTV = f.cv_TV + f.cv_NoCombustible_TV;
  // Average cost per MWh of a gas unit at full load. With cvTG 59, BMaxTG 60, c0TG 2600 and PMax
  // 100 it is (3540 + 2600) / 100 = 61.4. A PMax near zero falls back to cvTG to avoid the
  // division.
  costoMedioPlenaTG = f.PMax_TG > epsilonDeMaquina ? (cvTG * BMaxTG + c0TG) / f.PMax_TG : cvTG;
}

// Column of the steam units that are on in poste j. The block follows the three blocks of n
// columns; with one commitment for the whole step, every poste maps to its single column. With
// ivar1 = 10 and n = 4 that is column 22 for all, otherwise 22 to 25.
int32_t TGTer_combinado::columnaATV(int32_t j) const { return ivar1 + 3 * globs->NPostes + (tvPorPaso() ? 0 : j); }

// Takes the next free column, integer and row from the counters and moves them past this plant.
// With 4 postes it takes 16 columns, 8 integers and 12 rows, or 13 columns and 5 integers when
// steam is committed once per step; an energy cap adds a row. Loading, bounds, reading and naming
// all rely on this layout.
void TGTer_combinado::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  ivar1 = ivae1 = ires1 = 0;
  // Steam needs gas, so without gas units the plant takes no space, even if steam units are
  // available.
  if (NMaqsDisponiblesTG <= 0) return;
  const int32_t n = globs->NPostes;
  const int32_t nATV = tvPorPaso() ? 1 : n;
  ivar1 = ivar;
  ivar += 3 * n + nATV;
  ivae1 = ivae;
  ivae += n + nATV;
  ires1 = ires;
  ires += 3 * n;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires += 1;
}

// Columns come in blocks: B_TG, A_TG, B_TV, A_TV, where A is the number of units on and B the
// power above their minimums. Rows are gas capacity, steam capacity and steam/gas ratio, n of
// each, then the energy cap if there is one. Each row's expression has to be zero or more.
void TGTer_combinado::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const bool forzado = forzamientoActivo();
  const NReal F = fichaActiva->factorPotenciaTVdivTG * (forzado ? kFactorForzado : 1.0);
  const bool conEMax = fichaActiva->HayRestriccionEmaxPasoDeTiempo;
  const int32_t fE = ires1 + 3 * n;
  const NReal H = globs->horasDelPaso;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bg = ivar1 + j, ag = ivar1 + n + j, bv = ivar1 + 2 * n + j, av = columnaATV(j);
    const int32_t m = nodo->ires + j;
    const NReal h = globs->durpos[j];
    // Group power is B + A * PMin, so the minimum enters the balance through the A column.
    spx.setElem(m, bg, 1.0);
    spx.setElem(m, ag, PMinTG);
    spx.setElem(m, bv, 1.0);
    spx.setElem(m, av, PMinTV);
    // Capacity rows: B may not exceed A * BMax, so units that are off give no power. Under a
    // forcing they stay empty but still counted, which keeps the positions of the later rows; B is
    // then fixed and may go beyond A * BMax.
    if (!forzado) {
      spx.setElem(ires1 + j, bg, -1.0);
      spx.setElem(ires1 + j, ag, BMaxTG);
      spx.setElem(ires1 + n + j, bv, -1.0);
      spx.setElem(ires1 + n + j, av, BMaxTV);
    }
    const int32_t fr = ires1 + 2 * n + j;
    // Steam power may not exceed F times gas power. With F 0.5, 2 gas units on at a 40 MW minimum
    // and B at 100, gas gives 180 MW and steam is limited to 90.
    spx.setElem(fr, bg, F);
    spx.setElem(fr, ag, PMinTG * F);
    spx.setElem(fr, bv, -1.0);
    spx.setElem(fr, av, -PMinTV);
    if (conEMax) {
      spx.setElem(fE, bg, -h);
      spx.setElem(fE, ag, -h * PMinTG);
      spx.setElem(fE, bv, -h);
      if (!tvPorPaso()) spx.setElem(fE, av, -h * PMinTV);
    }
    // Costs enter the objective with a minus sign, as the problem maximises.
    spx.setElem(spx.nf, bg, -cvTG * h);
    spx.setElem(spx.nf, ag, -c0TG * h);
    spx.setElem(spx.nf, bv, -cvTV * h);
    if (!tvPorPaso()) spx.setElem(spx.nf, av, -c0TV * h);
  }
  // The single A_TV column covers all postes, so its minimum energy and its cost take the hours of
  // the whole step. They are written once here instead of per poste in the loop.
  if (tvPorPaso()) {
    if (conEMax) spx.setElem(fE, columnaATV(0), -H * PMinTV);
    spx.setElem(spx.nf, columnaATV(0), -c0TV * H);
  }
  // The cap is the row's constant term, making the row Emax minus the energy of the step.
  if (conEMax) spx.setElem(fE, spx.nc, fichaActiva->EmaxPasoDeTiempo);
}

// Fewest units that can carry P, limited to the n available. With P 250, PMax 100 and n 4 the
// answer is 3; with n 2 it is 2. PMax must be positive.
int32_t TGTer_combinado::forzadas(NReal P, NReal PMax, int32_t n) const {
  if (P <= 0.0) return 0;
  return std::min(n, static_cast<int32_t>(std::ceil(P / PMax)));
}

void TGTer_combinado::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t nATV = tvPorPaso() ? 1 : n;
  const bool forzado = forzamientoActivo();
  const NReal PG = forzado ? fichaForzamiento->P[0] : 0.0, PV = forzado ? fichaForzamiento->P[1] : 0.0;
  const int32_t mTG = forzado ? forzadas(PG, fichaActiva->PMax_TG, NMaqsDisponiblesTG) : 0;
  const int32_t mTV = forzado ? forzadas(PV, fichaActiva->PMax_TV, NMaqsDisponiblesTV) : 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bg = ivar1 + j, ag = ivar1 + n + j, bv = ivar1 + 2 * n + j;
    if (forzado) {
      // B takes what the minimums leave, so the group's total comes out at the forced power: 250
      // MW with 3 units at a 40 MW minimum fixes B at 130.
      spx.set_variableFija(bg, PG - mTG * PMinTG);
      spx.set_variableFija(bv, PV - mTV * PMinTV);
      spx.set_entera(ivae1 + j, ag, mTG);
      spx.set_variableFija(ag, mTG);
    } else {
      // The bound sits 10 % above what the capacity row allows, so the row is the one that limits
      // B: 3 units with a range of 60 MW give 180 in the row and 198 here.
      spx.set_cotaSup(bg, kHolguraCota * NMaqsDisponiblesTG * BMaxTG);
      spx.set_cotaSup(bv, kHolguraCota * NMaqsDisponiblesTV * BMaxTV);
      spx.set_entera(ivae1 + j, ag, NMaqsDisponiblesTG);
    }
  }
  // A loop of its own, as there may be a single A_TV column. Its integers follow the n of the gas
  // units, in the order they were counted.
  for (int32_t j = 0; j < nATV; ++j) {
    const int32_t av = columnaATV(j);
    spx.set_entera(ivae1 + n + j, av, forzado ? mTV : NMaqsDisponiblesTV);
    if (forzado) spx.set_variableFija(av, mTV);
  }
}

void TGTer_combinado::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t n = globs->NPostes;
  const NReal H = globs->horasDelPaso;
  cdp = Ingreso_PorEnergia = 0.0;
  // The plant had no columns in this step, so last step's results are cleared instead of reading
  // positions that belong to others.
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    std::fill(Costo.begin(), Costo.end(), 0.0);
    std::fill(NDespachadasTGs.begin(), NDespachadasTGs.end(), 0);
    std::fill(NDespachadasTVs.begin(), NDespachadasTVs.end(), 0);
    return;
  }
  Ingreso_PorDisponibilidad = PMaxDisponible_Central * fichaActiva->PagoPorDisponibilidad_USD_MWh * H;
  NReal E = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bgc = ivar1 + j, bvc = ivar1 + 2 * n + j;
    const NReal h = globs->durpos[j];
    const int32_t g = enteroLeido(spx.valorVariable(ivar1 + n + j));
    const int32_t s = enteroLeido(spx.valorVariable(columnaATV(j)));
    NDespachadasTGs[j] = g;
    NDespachadasTVs[j] = s;
    // B counts only with units on, so a solver residue in B does not show up as power or cost when
    // the group is off.
    const NReal bg = g > 0 ? spx.valorVariable(bgc) : 0.0;
    const NReal bv = s > 0 ? spx.valorVariable(bvc) : 0.0;
    P[j] = (g > 0 ? g * PMinTG + bg : 0.0) + (s > 0 ? s * PMinTV + bv : 0.0);
    E += P[j] * h;
    leerPrecioConMinimo(spx, j, bgc, ires1 + j, g, costoMedioPlenaTG);
    // The ratio row keeps steam at zero without gas, so no gas units means no cost. With g 2, c0TG
    // 2600, bg 50 and cvTG 59, the gas part is 5200 + 2950 = 8150 USD/h, multiplied by the poste's
    // hours.
    Costo[j] = g > 0 ? (g * c0TG + bg * cvTG + bv * cvTV + s * c0TV) * h : 0.0;
    cdp += Costo[j];
  }
  // The energy payment is not indexed.
  Ingreso_PorEnergia = E * fichaActiva->PagoPorEnergia_USD_MWh;
}

void TGTer_combinado::CalcularPMediaDespachada() {
  PMediaDespachada = NMaqsDisponiblesTG > 0 ? potenciaMediaDelPaso() : 0.0;
}

// The offset from ivar1 divided by n gives the block and the remainder the poste: with n = 4,
// offset 6 is "_A_TG3". The single steam column carries no number. Outside the plant's range it
// returns false and leaves s untouched.
bool TGTer_combinado::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivar1 == 0 || ivar < ivar1) return false;
  const int32_t n = globs->NPostes;
  const int32_t k = ivar - ivar1;
  static const char* const kSufijos[] = {"_B_TG[MW]", "_A_TG", "_B_TV[MW]", "_A_TV"};
  if (k >= 3 * n + (tvPorPaso() ? 1 : n)) return false;
  s = nombre + kSufijos[k / n] + (tvPorPaso() && k == 3 * n ? std::string() : std::to_string(k % n + 1));
  return true;
}

// Same scheme as the columns: with n = 4, offset 9 is "_res-TV/TG2". The offset just past the
// three blocks is the energy cap, and it is named only if the active card has one.
bool TGTer_combinado::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ivar1 == 0 || ires < ires1) return false;
  const int32_t n = globs->NPostes;
  const int32_t k = ires - ires1;
  static const char* const kSufijos[] = {"_res-A_TG", "_res-A_TV", "_res-TV/TG"};
  if (k < 3 * n) {
    s = nombre + kSufijos[k / n] + std::to_string(k % n + 1);
    return true;
  }
  if (k == 3 * n && fichaActiva && fichaActiva->HayRestriccionEmaxPasoDeTiempo) {
    s = nombre + "_res-EMax";
    return true;
  }
  return false;
}

void TGTer_combinado::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  // The dump also works without an active card, printing the card's values as zero.
  const TFichaGTer_combinado* a = fichaActiva;
  f << prefijo << "c0TG[USD/MWh]= " << fijo(c0TG) << '\n';
  f << prefijo << "cvTG[USD/MWh]= " << fijo(cvTG) << '\n';
  f << prefijo << "PMinTG[MW]= " << fijo(a ? a->PMin_TG : 0.0) << '\n';
  f << prefijo << "PMAxTG[MW]= " << fijo(a ? a->PMax_TG : 0.0) << '\n';
  f << prefijo << "BMaxTG[MW]= " << fijo(BMaxTG) << '\n';
  f << prefijo << "PMaxDisponible_Central[MW]= " << fijo(PMaxDisponible_Central) << '\n';
  f << prefijo << "NMaquinasDisponiblesTG= " << NMaqsDisponiblesTG << '\n';
  f << prefijo << "NMaquinasDisponiblesTV= " << NMaqsDisponiblesTV << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayRestriccionEmaxPasoDeTiempo ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << fijo(a ? a->EmaxPasoDeTiempo : 0.0) << '\n';
  f << '\n';
}

// Type 0 is gas and any other index is taken as steam; TiempoDeReparacionHoras follows the same
// rule.
NReal TGTer_combinado::FactorDisponibilidad(int32_t k) const {
  const TFichaGTer_combinado& f = ficha("FactorDisponibilidad");
  return k == 0 ? f.disp_TG : f.disp_TV;
}

NReal TGTer_combinado::TiempoDeReparacionHoras(int32_t k) const {
  const TFichaGTer_combinado& f = ficha("TiempoDeReparacionHoras");
  return k == 0 ? f.tRepHoras_TG : f.tRepHoras_TV;
}

namespace ugter_combinado {
void registrarClases() {
  registrarClaseActor<TGTer_combinado>("TGTer_combinado");
  registrarClase<TFichaGTer_combinado>("TFichaGTer_combinado");
}
void finalizarClases() {}
}  // namespace ugter_combinado

}  // namespace zelbar
