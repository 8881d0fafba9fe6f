/*
 * Models a one-way pipeline as bounded flow columns in the step's linear problem, then turns the
 * solved flows into costs and incomes. Preparation sizes and checks the card arrays, so the later
 * loops index them by poste without tests. In a step, SorteosDelPaso fixes lines and capacity, the
 * columns are counted, filled and bounded, and LeerResultados reads them back. These methods share
 * ivar1 and NLineasDisponibles, which must not change between counting and reading, because a
 * count below 1 means that no column exists.
 */
#include "actors/fuel/arcocombustible.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {

// Joins the postes' values for the card's description; an empty array gives an empty string.
std::string unidos(const TDAofNReal& a, int decimales) {
  std::string s;
  for (size_t k = 0; k < a.size(); ++k) {
    if (k > 0) s += "; ";
    s += FloatToStrF(a[k], TFloatFormat::ffFixed, 10, decimales);
  }
  return s;
}

std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaArcoCombustible

TFichaArcoCombustible::TFichaArcoCombustible(int32_t capa_, const TFecha& fecha_,
                                             std::unique_ptr<TPeriodicidad> periodicidad_, TDAofNReal rendimiento_,
                                             TDAofNReal peaje_, TDAofNReal QMax_, NReal fd_, NReal TMR_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      rendimiento(std::move(rendimiento_)),
      peaje(std::move(peaje_)),
      QMax(std::move(QMax_)),
      fd(fd_),
      TMR(TMR_) {}

void TFichaArcoCombustible::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("rendimiento", rendimiento, 0, 0, "[0| ]");
  r.addCampoDef("peaje", peaje, 0, 0, "[0| ]");
  r.addCampoDef("QMax", QMax, 0, 0, "[0| ]");
  r.addCampoDef("fd", fd, 0, 0, "0.0");
  r.addCampoDef("TMR", TMR, 0, 0, "0.0");
  r.addCampoDef("ConsiderarPeajeEnElDespacho", ConsiderarPeajeEnElDespacho, 0, 0, "F");
  r.addCampoDef("SumarPeajeAlCDP", SumarPeajeAlCDP, 0, 0, "F");
  r.addCampoDef("factorPeajeCDP", factorPeajeCDP, 0, 0, "0.0");
  r.addCampoDef("PagoPorCapacidad_USD_por_MWh", PagoPorCapacidad_USD_por_MWh, 0, 0, "0.0");
}

void TFichaArcoCombustible::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // What a card without these keys keeps.
  ConsiderarPeajeEnElDespacho = true;
  SumarPeajeAlCDP = true;
  factorPeajeCDP = 1.0;
}

std::string TFichaArcoCombustible::InfoAdicional() const {
  return "QMáx[m3/s]= " + unidos(QMax, 1) + ", fD= " + g10(fd) + ", TMR[h]= " + g10(TMR) +
         ", ren= " + unidos(rendimiento, 2) + ", peaje[USD/MWh]= " + unidos(peaje, 1);
}

// ---------------------------------------------------------------------------
// TArcoCombustible

TArcoCombustible::TArcoCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                   std::unique_ptr<TFichasLPD> lpdUnidades_, TNodoCombustible* nodoA_,
                                   TNodoCombustible* nodoB_, std::unique_ptr<TFichasLPD> lpd_)
    : TActorBiNodalCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodoA_,
                               nodoB_) {
  // A null list is replaced by an empty one, so lpd exists after this constructor. Owner and card
  // class are then set again because a list handed in may have been built without this actor as
  // its owner.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TArcoCombustible::Rec(TCosa_RecLnk& r) {
  TActorBiNodalCombustible::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TArcoCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TActorBiNodalCombustible::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
  // The card in force is chosen by PrepararFichas, so nothing read from storage may leave an
  // earlier pointer in place.
  fichaActiva = nullptr;
}

std::string TArcoCombustible::InfoAdicional() const { return {}; }
std::string TArcoCombustible::DescClase() const { return "Arco Combustible"; }

void TArcoCombustible::PublicarVariables() {
  TActorBiNodalCombustible::PublicarVariables();
  PublicarVariableVNR("Q", "[m3/s]", 6, 1, Q, true, true);
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNR("CostoCongestion", "[USD/(m3/s)]", 6, 1, CostoCongestion, true, true);
  PublicarVariableNI("NLineasDisponibles", "[u]", NLineasDisponibles, true);
}

void TArcoCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorBiNodalCombustible::PrepararMemoria(catalogo, globs_);
  const auto n = static_cast<size_t>(globs->NPostes);
  for (TDAofNReal* a : {&Q, &Costo, &CostoCongestion, &QMaxDisponible}) a->assign(n, 0.0);
  // Zero lines means no columns, which keeps the problem methods idle until SorteosDelPaso has set
  // a count.
  NLineasDisponibles = 0;
  ivar1 = 0;
  const TFichasDe<TFichaArcoCombustible> fichas(*this, "PrepararMemoria");
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaArcoCombustible* f = fichas.getItem(i);
    const std::string donde =
        "TArcoCombustible.PrepararMemoria: " + ClaseNombre() + ", ficha del " + f->fecha.AsStrYMD();
    // Resizing every card here, and not just the active one, lets a later change of card happen
    // without any length test. The place text names the pipeline and the card's date for the error
    // on an empty array.
    llevarArreglosAPostes(donde, {{"rendimiento", &f->rendimiento}, {"peaje", &f->peaje}, {"QMax", &f->QMax}}, n);
  }
}

void TArcoCombustible::PrepararFichas(TCatalogo* catalogo) {
  TActorBiNodalCombustible::PrepararFichas(catalogo);
  const TFichasDe<TFichaArcoCombustible> fichas(*this);
  // Bounds are checked on all cards before any is put in force. Tolls need only be finite, so a
  // negative one passes, whereas yields and fd must lie between 0 and 1.
  fichas.chequear([](const TFichaArcoCombustible& f, const TChequeoDatos& c) {
    c.noNegativos("QMax", f.QMax);
    c.enRangos("rendimiento", f.rendimiento, 0.0, 1.0);
    c.finitos("peaje", f.peaje);
    c.enRango("fd", f.fd, 0.0, 1.0);
    c.noNegativo("TMR", f.TMR);
    c.finito("factorPeajeCDP", f.factorPeajeCDP);
    c.finito("PagoPorCapacidad_USD_por_MWh", f.PagoPorCapacidad_USD_por_MWh);
    return std::string();
  });
  fichas.preparar(catalogo, fichaActiva);
}

// Stops with the actor's name instead of dereferencing a null card. The date is added only when
// globs is set, since the call may come before memory is prepared.
const TFichaArcoCombustible& TArcoCombustible::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TArcoCombustible.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

// Capacity has three modes. With 2 units, QMax 10 and fd 0.9, a forced-availability run offers 2 *
// 10 = 20 m3/s. A draw offers 10 m3/s for each line found in service. Without a draw the expected
// value is used, 2 * 10 * 0.9 = 18, with the line count left whole.
void TArcoCombustible::SorteosDelPaso(bool sortear) {
  const TFichaArcoCombustible& f = ficha("SorteosDelPaso");
  NReal factor = 1.0;
  if (globs->ObligarDisponibilidad_1_Corrida) {
    NLineasDisponibles = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
  } else if (sortear) {
    // The draw depends on the active card's fd and TMR, so they are handed over before it is made.
    fijarParametrosDisponibilidad(0, f.fd, f.TMR);
    NLineasDisponibles = sortearDisponibles(0);
  } else {
    // The expected capacity.
    NLineasDisponibles = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    factor = f.fd;
  }
  for (int32_t k = 0; k < globs->NPostes; ++k) QMaxDisponible[k] = NLineasDisponibles * f.QMax[k] * factor;
}

void TArcoCombustible::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // ivar1 is recorded even with no line available, but then it is the index of whatever is counted
  // next, so other methods must test the line count before using it.
  ivar1 = ivar;
  if (NLineasDisponibles >= 1) ivar += globs->NPostes;
}

void TArcoCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (NLineasDisponibles < 1) return;
  // Read without a null test because a positive line count can come only from SorteosDelPaso,
  // which has already refused a missing card.
  const TFichaArcoCombustible& f = *fichaActiva;
  // Each node's balance rows are consecutive, one per poste, starting at its ires.
  const int32_t a = nodoCombustibleA->ires, b = nodoCombustibleB->ires;
  const NReal calor = nodoCombustibleA->combustibleDelNodo().PCI_MW_por_m3s;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const int32_t x = ivar1 + k;
    spx.setElem(a + k, x, -1.0);
    spx.setElem(b + k, x, f.rendimiento[k]);
    // The toll is per MWh, so flow is converted to heat and multiplied by the poste's hours. A
    // toll of 2 USD/MWh, 36 MW per m3/s and 10 h give a coefficient of -720 USD per m3/s.
    if (f.ConsiderarPeajeEnElDespacho) spx.setElem(spx.nf, x, -f.peaje[k] * calor * globs->durpos[k]);
  }
}

void TArcoCombustible::FijarCotas(TEscritorProblema& spx, int32_t) {
  // Without this exit the bounds would land on columns that belong to another actor.
  if (NLineasDisponibles < 1) return;
  for (int32_t k = 0; k < globs->NPostes; ++k) spx.set_cotaSup(ivar1 + k, QMaxDisponible[k]);
}

void TArcoCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  // Everything is cleared before the early exit, so a step without lines reports zeros and not the
  // previous step's results.
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  for (TDAofNReal* a : {&Q, &Costo, &CaudalNodoA, &CaudalNodoB, &CostoCongestion}) std::fill(a->begin(), a->end(), 0.0);
  if (NLineasDisponibles < 1) return;
  const TFichaArcoCombustible& f = *fichaActiva;
  const NReal calor = nodoCombustibleA->combustibleDelNodo().PCI_MW_por_m3s;
  const int32_t nPostes = globs->NPostes;
  // Paid on the capacity offered, whether or not fuel flows through it.
  if (f.PagoPorCapacidad_USD_por_MWh != 0.0)
    for (int32_t k = 0; k < nPostes; ++k)
      Ingreso_PorDisponibilidad += f.PagoPorCapacidad_USD_por_MWh * QMaxDisponible[k] * calor * globs->durpos[k];
  NReal peajes = 0.0;
  for (int32_t k = 0; k < nPostes; ++k) {
    const NReal v = spx.valorVariable(ivar1 + k);
    Q[k] = v;
    // This flag is separate from ConsiderarPeajeEnElDespacho: a toll can steer the dispatch and
    // still leave Costo and cdp at zero, or the reverse.
    if (f.SumarPeajeAlCDP) {
      Costo[k] = v * globs->durpos[k] * calor * f.peaje[k];
      peajes += Costo[k];
    }
    CostoCongestion[k] = -spx.costoReducido(ivar1 + k);
    CaudalNodoA[k] = -v;
    // With 10 m3/s leaving A and a yield of 0.95, A records -10 and B records 9.5; the difference
    // is lost on the way.
    CaudalNodoB[k] = v * f.rendimiento[k];
  }
  if (f.SumarPeajeAlCDP) {
    // The toll is split without changing its total: 1000 USD with a factor of 0.8 gives 800 in cdp
    // and 200 as energy income.
    cdp = f.factorPeajeCDP * peajes;
    Ingreso_PorEnergia = (1.0 - f.factorPeajeCDP) * peajes;
  }
}

bool TArcoCombustible::NombreVariable(int32_t ivar, std::string& s) const {
  // The line count is tested first because ivar1 does not mark an own column when none was
  // reserved.
  if (NLineasDisponibles < 1 || globs == nullptr || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  // Postes are numbered from 1 in the name, so column ivar1 ends in 1.
  s = nombre + "_Q[m3/s]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

void TArcoCombustible::Dump(std::ostream& f, char prefijo) const {
  TActorBiNodalCombustible::Dump(f, prefijo);
  escribirLineaDeArreglo(f, prefijo, "peaje=", fichaActiva ? &fichaActiva->peaje : nullptr, 10);
  escribirLineaDeArreglo(f, prefijo, "QMax=", fichaActiva ? &fichaActiva->QMax : nullptr, 10);
  f << '\n';
}

// The unit index is ignored, as one card describes identical lines. Calling this with no card in
// force raises.
NReal TArcoCombustible::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fd; }
NReal TArcoCombustible::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").TMR; }

namespace uarcocombustible {
void registrarClases() {
  registrarClaseActor<TArcoCombustible>("TArcoCombustible");
  registrarClase<TFichaArcoCombustible>("TFichaArcoCombustible");
}
void finalizarClases() {}
}  // namespace uarcocombustible

}  // namespace zelbar
