/*
 * Models a plant of identical fuel-burning units as one fuel flow column per poste, which feeds
 * power into the electrical node's row and draws the same flow from the fuel node's row.
 * InicioDelPaso refreshes the fuel conversion and the flow limit of one unit, and SorteosDelPaso
 * scales that limit by the units available. The counting, loading and bounding methods place the
 * columns, and LeerResultados copies the solved flows back for leerPotencias to turn into power,
 * units and incomes. They share c0, where zero means no columns, so counting must follow the draw
 * and precede the rest.
 */
#include "actors/fuel/gsimple_monocombustible.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {

// Ten significant digits for the card summary, while fijo below gives three decimals for Dump.
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// Cards

TFichaGSimpleCombustible::TFichaGSimpleCombustible(int32_t capa_, const TFecha& fecha_,
                                                   std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMax_,
                                                   NReal disp_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), PMax(PMax_), disp(disp_), tRepHoras(tRepHoras_) {}

// The derived card calls this before adding its own fields, which keeps the shared keys together
// and in one order.
void TFichaGSimpleCombustible::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 0, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 0, 0, "0.0");
}

std::string TFichaGSimpleCombustible::InfoAdicional() const {
  return "PMax= " + g10(PMax) + " MW, " + "fdisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + "h";
}

// The row has fourteen cells, each closed by a tab, with PMax in the second and disp in the sixth.
// The dashes hold the other places, so adding or dropping one shifts the cells after it.
void TFichaGSimpleCombustible::escribirCeldas(std::ostream& f) const {
  auto celda = [&f](const std::string& s) { f << s << '\t'; };
  celda("-");
  celda(FloatToStrF(PMax, TFloatFormat::ffFixed, 8, 1));
  for (int k = 0; k < 3; ++k) celda("-");
  celda(FloatToStrF(disp, TFloatFormat::ffFixed, 8, 2));
  for (int k = 0; k < 8; ++k) celda("-");
}

TFichaGSimple_MonoCombustible::TFichaGSimple_MonoCombustible(int32_t capa_, const TFecha& fecha_,
                                                             std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMax_,
                                                             NReal disp_, NReal tRepHoras_, NReal QMax_A_, NReal ren_A_)
    : TFichaGSimpleCombustible(capa_, fecha_, std::move(periodicidad_), PMax_, disp_, tRepHoras_),
      QMax_A(QMax_A_),
      ren_A(ren_A_) {}

void TFichaGSimple_MonoCombustible::Rec(TCosa_RecLnk& r) {
  TFichaGSimpleCombustible::Rec(r);
  r.addCampoDef("QMax_A", QMax_A, 0, 0, "0.0");
  r.addCampoDef("ren_A", ren_A, 0, 0, "0.0");
}

// ---------------------------------------------------------------------------
// TQuemaCombustible

TCombustible& TQuemaCombustible::combustible() const { return nodo->combustibleDelNodo(); }

// Compares counts rather than values, so a new card with equal figures also triggers a fresh
// derivation. The -1 set by PrepararMemoria matches no real count.
bool TQuemaCombustible::combustibleCambio() const { return combustible().nCambiosDeFicha != cambiosVistos; }

void TQuemaCombustible::fijarQMaxEfectivo(NReal QMax, NReal PMax, NReal ren) {
  const TCombustible& c = combustible();
  // With PMax 100 MW, ren 0.4 and PCI_J_m3 35e6, full power needs 100e6 / 14e6 = 7.14 m3/s. A QMax
  // of 10 then leaves 7.14, while a QMax of 5 holds the unit at 5 m3/s, or 70 MW. Both ren and the
  // fuel's heating value must be above zero.
  QMaxEfectivo = std::min(QMax, PMax * 1e6 / (ren * c.PCI_J_m3));
  // Recorded together with the limit, so that combustibleCambio answers for exactly the card used
  // here.
  cambiosVistos = c.nCambiosDeFicha;
}

// A yield of 0.4 on a fuel of 35 MW per m3/s gives 14 MW per m3/s of flow.
void TQuemaCombustible::fijarMW_por_m3s(NReal ren) { MW_por_m3s = ren * combustible().PCI_MW_por_m3s; }

NReal TQuemaCombustible::precioPorMWh(const TLectorSolucion& spx, const TGlobs& g, int32_t i) const {
  // The dual covers a whole poste, so it is divided by the hours and then by the power of one
  // m3/s. A dual of -420 over 3 hours at 14 MW per m3/s gives 140 / 14 = 10 USD/MWh. MW_por_m3s
  // must already be set for the step.
  return -spx.multiplicadorRestriccion(nodo->ires + i) * g.invDurPos[static_cast<size_t>(i)] / MW_por_m3s;
}

// ---------------------------------------------------------------------------
// TGSimpleCombustible

void TGSimpleCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  // Results of an earlier run are dropped here; PrepararMemoria sizes these vectors again once the
  // number of postes is known.
  P.clear();
  NMaqsDespachadas.clear();
  for (int32_t k = 0; k < nCombustibles(); ++k) quema(k).Q.clear();
}

std::string TGSimpleCombustible::InfoAdicional() const { return {}; }

void TGSimpleCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // Both node checks come before any sizing, because the step methods use these pointers without
  // testing them.
  if (nodo == nullptr)
    throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo (\"nodo\")");
  for (int32_t k = 0; k < nCombustibles(); ++k)
    if (quema(k).nodo == nullptr)
      throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo combustible (\"" +
                           claveNodo(k) + "\")");
  const auto n = static_cast<size_t>(globs->NPostes);
  for (int32_t k = 0; k < nCombustibles(); ++k) {
    TQuemaCombustible& q = quema(k);
    q.Q.assign(n, 0.0);
    // Forces the first InicioDelPaso to derive the flow limit from the fuel's card, unless a card
    // activation has already done so.
    q.cambiosVistos = -1;
  }
  NMaqsDespachadas.assign(n, 0);
  NMaqsDisponibles = 0;
  PMáxDisponible = 0.0;
  c0 = 0;
}

const TFichaGSimpleCombustible& TGSimpleCombustible::fichaEnVigor(const char* operacion) const {
  const TFichaGSimpleCombustible* f = fichaComun();
  // The dereference below relies on this call not returning.
  if (f == nullptr) sinFichaEnVigor(operacion);
  return *f;
}

NReal TGSimpleCombustible::PotenciaFirme() const {
  const TFichaGSimpleCombustible& f = fichaEnVigor("PotenciaFirme");
  // Long-run expectation, independent of the step's draw: 4 units of 50 MW at disp 0.9 count as
  // 180 MW.
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

// Fixes the units and limits of the step, which the counting and bounding methods read.
// QMaxEfectivo is taken as it stands, so it has to be derived before this runs.
void TGSimpleCombustible::SorteosDelPaso(bool sortear) {
  const TFichaGSimpleCombustible& f = fichaEnVigor("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaqsDisponibles = d.n;
  // When the draw reports full units, the failures are already in the count and applying disp
  // again would discount them twice. Otherwise disp derates the units: 2 units of 50 MW at 0.9
  // give 90 MW instead of 100.
  const NReal factor = d.plenas ? 1.0 : f.disp;
  PMáxDisponible = NMaqsDisponibles * f.PMax * factor;
  for (int32_t k = 0; k < nCombustibles(); ++k) {
    TQuemaCombustible& q = quema(k);
    // The same factor scales flow and power, so the column bound and PMáxDisponible describe the
    // same derating.
    q.QMaxDisponible = NMaqsDisponibles * q.QMaxEfectivo * factor;
  }
}

// Works from the flows in each fuel's Q, which the caller must have filled whenever c0 is not
// zero.
void TGSimpleCombustible::leerPotencias(const TLectorSolucion& spx) {
  constexpr NReal kPotenciaDespreciable = 0.001;  // MW: below it no unit and no energy
  MaxNMaqsDespachadasEnElPaso = 0;
  cdp = 0.0;
  // No columns were placed, so there is nothing to read from the solution. Flows and unit counts
  // are zeroed explicitly, or they would keep the values of the previous step.
  if (c0 == 0) {
    leerSinUnidadesDisponibles();
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    for (int32_t k = 0; k < nCombustibles(); ++k) std::fill(quema(k).Q.begin(), quema(k).Q.end(), 0.0);
    return;
  }
  const TFichaGSimpleCombustible& f = fichaEnVigor("LeerResultados");
  // Paid on available power whether or not it is dispatched: 90 MW over 168 hours at 2 USD/MWh
  // earns 30240 USD.
  Ingreso_PorDisponibilidad = PMáxDisponible * globs->horasDelPaso * f.PagoPorDisponibilidad_USD_MWh;
  NReal E = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const auto is = static_cast<size_t>(i);
    NReal p = 0.0;
    // Infinity loses to any finite price, and if it survives the loop no fuel was usable in this
    // poste.
    NReal oferta = std::numeric_limits<NReal>::infinity();
    for (int32_t k = 0; k < nCombustibles(); ++k) {
      const TQuemaCombustible& q = quema(k);
      p += q.Q[is] * q.MW_por_m3s;
      // A fuel the plant cannot burn this step sets no price.
      if (q.QMaxDisponible > 0.0) oferta = std::min(oferta, q.precioPorMWh(spx, *globs, i));
    }
    P[is] = p;
    if (std::isfinite(oferta)) {
      // The cheapest usable fuel sets the offer. With a node price of 60 and an offer of 45,
      // Lambda_P is 15 USD/MWh.
      cv_Spot[is] = oferta;
      Lambda_P[is] = nodo->cmg[is] - oferta;
    } else {
      cv_Spot[is] = cvSpotIndisponible;
      Lambda_P[is] = 0.0;
    }
    if (p > kPotenciaDespreciable) {
      // Taking the tolerance off before rounding up keeps solver noise from adding a unit:
      // 100.0005 MW with units of 50 gives 2, where plain rounding up would give 3. A PMax of zero
      // cannot be divided by, so all available units count as dispatched.
      NMaqsDespachadas[is] =
          f.PMax > 0.0 ? static_cast<int32_t>(std::ceil((p - kPotenciaDespreciable) / f.PMax)) : NMaqsDisponibles;
      E += p * globs->durpos[is];
      MaxNMaqsDespachadasEnElPaso = std::max(MaxNMaqsDespachadasEnElPaso, NMaqsDespachadas[is]);
    } else {
      NMaqsDespachadas[is] = 0;
    }
  }
  Ingreso_PorEnergia = E * f.PagoPorEnergia_USD_MWh;
}

// Weights each poste by its hours: 100 MW for 2 hours and 40 MW for 4 average 360 / 6 = 60 MW. It
// reads P, so the step's results must be in place first.
void TGSimpleCombustible::CalcularPMediaDespachada() {
  PMediaDespachada = 0.0;
  if (NMaqsDisponibles <= 0) return;
  NReal e = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) e += P[i] * globs->durpos[i];
  PMediaDespachada = e * globs->invHorasDelPaso;
}

// Kept apart from publicarCola so that a plant can publish further variables between the two.
void TGSimpleCombustible::publicarCabeza() {
  TGTer::PublicarVariables();
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableVNR("QA", "[m3/s]", 6, 2, A.Q, true, true);
}

void TGSimpleCombustible::publicarCola() {
  PublicarVariableNI("MaxNMaqsDespachadasEnElPaso", "-", MaxNMaqsDespachadasEnElPaso, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMáxDisponible", "[MW]", 6, 2, PMáxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 2, PMediaDespachada, false);
}

void TGSimpleCombustible::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  // Reads the card through fichaComun, which may give null, so a dump works with no card in force
  // and prints PMax as zero.
  const TFichaGSimpleCombustible* a = fichaComun();
  f << prefijo << '\n' << "PMax[MW]= " << fijo(a ? a->PMax : 0.0) << '\n';
  f << prefijo << "PMaxDisponible[MW]= " << fijo(PMáxDisponible) << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << '\n';
}

// The index is ignored because all the units share one card; without a card in force this raises.
NReal TGSimpleCombustible::FactorDisponibilidad(int32_t) const { return fichaEnVigor("FactorDisponibilidad").disp; }
NReal TGSimpleCombustible::TiempoDeReparacionHoras(int32_t) const {
  return fichaEnVigor("TiempoDeReparacionHoras").tRepHoras;
}

// ---------------------------------------------------------------------------
// TGSimple_MonoCombustible

TGSimple_MonoCombustible::TGSimple_MonoCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                   const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                   TNodo* nodo_, TNodoCombustible* nodoCombA_,
                                                   std::unique_ptr<TFichasLPD> lpd_)
    : TGSimpleCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  A.nodo = nodoCombA_;
  // A null list becomes an empty one. Owner and card class are then set in both cases, since a
  // list handed in may have been built without them.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGSimple_MonoCombustible::Rec(TCosa_RecLnk& r) {
  TGSimpleCombustible::Rec(r);
  r.addCampoDef("NodoCombA", A.nodo, 0, 0, "");
}

void TGSimple_MonoCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TGSimpleCombustible::AfterRead(version, idHilo);
  // This pointer refers to a card inside lpd, so one from before the reading must not be kept.
  fichaActiva = nullptr;
}

std::string TGSimple_MonoCombustible::DescClase() const { return "Generador simple MonoCombustible"; }

void TGSimple_MonoCombustible::PublicarVariables() {
  publicarCabeza();
  publicarCola();
}

// Runs on a change of the plant's card and also from InicioDelPaso when the fuel's card changes.
// The limit depends on both cards.
void TGSimple_MonoCombustible::cambioFichaPD() {
  if (fichaActiva == nullptr) return;
  A.fijarQMaxEfectivo(fichaActiva->QMax_A, fichaActiva->PMax, fichaActiva->ren_A);
}

void TGSimple_MonoCombustible::PrepararFichas(TCatalogo* catalogo) {
  TGSimpleCombustible::PrepararFichas(catalogo);
  const TFichasDe<TFichaGSimple_MonoCombustible> fichas(*this);
  // The checks precede preparar because an activated card leads to a division by ren_A. A QMax_A
  // of zero is accepted and gives units that burn nothing.
  fichas.chequear([](const TFichaGSimple_MonoCombustible& f, const TChequeoDatos& c) {
    c.positivo("PMax", f.PMax);
    c.positivo("ren_A", f.ren_A);
    c.noNegativo("QMax_A", f.QMax_A);
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    return std::string();
  });
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
}

void TGSimple_MonoCombustible::InicioDelPaso() {
  TGSimpleCombustible::InicioDelPaso();
  // The downcast holds because fichaComun returns fichaActiva, which already has this type.
  const TFichaGSimple_MonoCombustible& f =
      *static_cast<const TFichaGSimple_MonoCombustible*>(&fichaEnVigor("InicioDelPaso"));
  // The fuel's card may change without the plant's.
  if (A.combustibleCambio()) cambioFichaPD();
  // Recomputed at each step without a change test, as it depends on the fuel's card as well as on
  // ren_A.
  A.fijarMW_por_m3s(f.ren_A);
}

// With 4 postes and ivar at 11, the plant takes columns 11 to 14 and leaves ivar at 15. Zero can
// mark "no columns" because real columns are numbered from 1.
void TGSimple_MonoCombustible::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  c0 = 0;
  if (NMaqsDisponibles <= 0) return;
  c0 = ivar;
  ivar += globs->NPostes;
}

// Each column links the two nodes' rows of the same poste, so both nodes must have their ires
// assigned by now.
void TGSimple_MonoCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (c0 == 0) return;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    spx.setElem(nodo->ires + i, c0 + i, A.MW_por_m3s);
    spx.setElem(A.nodo->ires + i, c0 + i, -1.0);
  }
}

void TGSimple_MonoCombustible::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (c0 == 0) return;
  // This bound is for the whole plant, not for one unit.
  for (int32_t i = 0; i < globs->NPostes; ++i) spx.set_cotaSup(c0 + i, A.QMaxDisponible);
}

// The flows are copied first because leerPotencias derives the power from them. Without columns,
// leerPotencias zeroes them itself.
void TGSimple_MonoCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  if (c0 != 0)
    for (int32_t i = 0; i < globs->NPostes; ++i) A.Q[static_cast<size_t>(i)] = spx.valorVariable(c0 + i);
  leerPotencias(spx);
}

bool TGSimple_MonoCombustible::NombreVariable(int32_t ivar, std::string& s) const {
  // Columns of other actors are turned down with s untouched. With c0 at 11, column 12 gets the
  // suffix "_QA[m3/s]_2".
  if (c0 == 0 || ivar < c0 || ivar >= c0 + globs->NPostes) return false;
  s = nombre + "_QA[m3/s]_" + std::to_string(ivar - c0 + 1);
  return true;
}

namespace ugsimple_monocombustible {
void registrarClases() {
  registrarClaseActor<TGSimple_MonoCombustible>("TGSimple_MonoCombustible");
  // The card is registered under the same text that ClaseDeFicha returns, so the two must change
  // together.
  registrarClase<TFichaGSimple_MonoCombustible>("TFichaGSimple_MonoCombustible");
}
void finalizarClases() {}
}  // namespace ugsimple_monocombustible

}  // namespace zelbar
