/*
 * Dispatches whole thermal units fed by a contract that delivers a fixed share of energy each step
 * into a store of limited size, with what overflows lost but still paid. cambioFichaPD sets the
 * step's delivery and the store limit, and SorteosDelPaso the available units and their power.
 * From these PrepararPaso works out how many units the stock can keep running, the prices, the
 * loss bound and the value of stored energy. The problem then chooses units, loss and end stock;
 * LeerResultados reads them, or does the balance itself when no unit could run. EvolucionarEstado
 * finally moves Xs_EA into X_EA.
 */
#include "actors/biomasaembalsable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// What a later plant renames the first plant's "EA" to, so that the first
// takes its own name once every plant has registered.
constexpr const char* kEstadoARenombrar =
    "\x01"
    "EA";

std::string g10(NReal x, int digitos) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, digitos); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaBiomasaEmbalsable

TFichaBiomasaEmbalsable::TFichaBiomasaEmbalsable(int32_t capa_, const TFecha& fecha_,
                                                 std::unique_ptr<TPeriodicidad> periodicidad_, NReal fd_, NReal PMax_,
                                                 NReal PEC_, NReal PEE_, NReal TMR_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), fd(fd_), PMax(PMax_), PEC(PEC_), PEE(PEE_), TMR(TMR_) {}

void TFichaBiomasaEmbalsable::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fd", fd, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("PEC", PEC, 0, 0, "0.0");
  r.addCampoDef("PEE", PEE, 0, 0, "0.0");
  r.addCampoDef("PEX", PEX, 123, 0, "0.0");
  r.addCampoDef("TMR", TMR, 0, 0, "0.0");
  r.addCampoDef("cvea_impuesto", cvea_impuesto, 106, 0, "0.0");
  // The weights' defaults keep the meaning of files before version 123: with a_PEC and b_PEE at 1
  // and the other PEC and PEE weights at 0, PEC follows index A alone and PEE index B alone, the
  // two indexes those files name by their PEC and PEE keys.
  r.addCampoDef("a_PEC", a_PEC, 123, 0, "1");
  r.addCampoDef("b_PEC", b_PEC, 123, 0, "0.0");
  r.addCampoDef("c_PEC", c_PEC, 123, 0, "0.0");
  r.addCampoDef("d_PEC", d_PEC, 123, 0, "0.0");
  r.addCampoDef("a_PEE", a_PEE, 123, 0, "0.0");
  r.addCampoDef("b_PEE", b_PEE, 123, 0, "1");
  r.addCampoDef("c_PEE", c_PEE, 123, 0, "0.0");
  r.addCampoDef("d_PEE", d_PEE, 123, 0, "0.0");
  r.addCampoDef("a_PEX", a_PEX, 123, 0, "0.0");
  r.addCampoDef("b_PEX", b_PEX, 123, 0, "0.0");
  r.addCampoDef("c_PEX", c_PEX, 123, 0, "1");
  r.addCampoDef("d_PEX", d_PEX, 123, 0, "0.0");
}

std::string TFichaBiomasaEmbalsable::InfoAdicional() const {
  return "PMáx= " + g10(PMax, 1) + " MW, " + "PE= " + g10(PEC + PEE, 1) + " USD/MWh, " + "fd= " + g10(fd, 2) +
         " p.u., " + "TMR= " + g10(TMR, 1) + " hs";
}

// ---------------------------------------------------------------------------
// TBiomasaEmbalsable

TBiomasaEmbalsable::TBiomasaEmbalsable(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                       const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                       std::unique_ptr<TFichasLPD> lpd_, NReal ECA_DOPTOP_, int32_t meses_TOP_,
                                       int32_t NPuntos_EA_, NReal X_EA_inicial_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      ECA_DOPTOP(ECA_DOPTOP_),
      meses_TOP(meses_TOP_),
      NPuntos_EA(NPuntos_EA_),
      X_EA_inicial(X_EA_inicial_) {
  // A null list becomes an empty one; owner and card class are set in both cases, since a list
  // passed in may have been made for another owner.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TBiomasaEmbalsable::Rec(TCosa_RecLnk& r) {
  TGTer::Rec(r);
  // Old and new key fill the same member, split at version 123. The flag given to the new key
  // keeps it out of an older read, where its default would otherwise replace the value just taken
  // from the old key. NPuntos_ECA and NPuntos_EA do the same at version 109.
  r.addCampoDef("ECA", ECA_DOPTOP, 0, 123, "0.0");
  r.addCampoDef("ECA_DOPTOP", ECA_DOPTOP, 123, 0, "0.0", &leerDesde123_);
  r.addCampoDef("NPuntos_ECA", NPuntos_EA, 0, 109, "0");
  r.addCampoDef("meses_TOP", meses_TOP, 109, 0, "12");
  r.addCampoDef("NPuntos_EA", NPuntos_EA, 109, 0, "0", &leerDesde109_);
  r.addCampoDef("X_EA_inicial", X_EA_inicial, 0, 0, "0.0");
  // The indexes that older files tie to PEC and PEE land in A and B, which matches the default
  // weights of the cards.
  r.addCampoDef("ixPEC_fuente", ixA_fuente, 0, 123, "");
  r.addCampoDef("ixPEC_Borne_nombre", ixA_Borne_nombre, 0, 123, "");
  r.addCampoDef("ixPEE_fuente", ixB_fuente, 0, 123, "");
  r.addCampoDef("ixPEE_Borne_nombre", ixB_Borne_nombre, 0, 123, "");
  r.addCampoDef("ixA_fuente", ixA_fuente, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixA_Borne_nombre", ixA_Borne_nombre, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixB_fuente", ixB_fuente, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixB_Borne_nombre", ixB_Borne_nombre, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixC_fuente", ixC_fuente, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixC_Borne_nombre", ixC_Borne_nombre, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixD_fuente", ixD_fuente, 123, 0, "", &leerDesde123_);
  r.addCampoDef("ixD_Borne_nombre", ixD_Borne_nombre, 123, 0, "", &leerDesde123_);
  r.addCampoDef("flg_imponer_cvea", flg_imponer_cvea, 106, 0, "F");
}

void TBiomasaEmbalsable::BeforeRead(int32_t version, int32_t idHilo) {
  TGTer::BeforeRead(version, idHilo);
  // An older file names indexes A and B by their old keys and has no C or D.
  leerDesde123_ = version >= 123;
  leerDesde109_ = version >= 109;
  // Cleared by hand because an older file does not touch some of these members, and an object read
  // twice would keep the sources of its first read.
  ixA_fuente = ixB_fuente = ixC_fuente = ixD_fuente = nullptr;
  ixA_Borne_nombre.clear();
  ixB_Borne_nombre.clear();
  ixC_Borne_nombre.clear();
  ixD_Borne_nombre.clear();
}

void TBiomasaEmbalsable::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  // The flags are for the read alone; turned on again, they let Rec handle the current keys
  // afterwards.
  leerDesde123_ = leerDesde109_ = true;
  fichaActiva = nullptr;
  // Terminal positions belong to the sources held before the read; PrepararMemoria looks them up
  // again by name.
  for (int32_t& i : iBorne) i = -1;
}

std::string TBiomasaEmbalsable::InfoAdicional() const { return {}; }
std::string TBiomasaEmbalsable::DescClase() const { return "Generador de Biomasa Embalsable"; }

void TBiomasaEmbalsable::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableNR("X_EA", "MWh", 6, 1, X_EA, true);
  PublicarVariableNI("NMaquinasDespachadas", "u", NMaquinasDespachadas, true);
  PublicarVariableNR("EnergiaVertida_TOP", "MWh", 6, 1, EnergiaVertida_TOP, true);
  PublicarVariableNR("EnergiaDespachada_DOP", "MWh", 6, 1, EnergiaDespachada_DOP, true);
  PublicarVariableNR("cvea", "USD/MWh", 6, 3, cvea, true);
  PublicarVariableNR("Pagos_TOP", "USD", 6, 1, Pagos_TOP, true);
}

void TBiomasaEmbalsable::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const TChequeoDatos c(ClassName() + ".PrepararMemoria: " + ClaseNombre());
  // The store and the energy of a step are shares of it.
  c.positivo("ECA_DOPTOP", ECA_DOPTOP);
  c.noNegativo("meses_TOP", meses_TOP);
  c.noNegativo("X_EA_inicial", X_EA_inicial);
  P.assign(static_cast<size_t>(globs->NPostes), 0.0);
  // The three arrays run in the order A, B, C, D, which indice() repeats when it pairs iBorne with
  // sources and weights; a change of order must be made in both.
  TFuenteAleatoria* const fuentes[4] = {ixA_fuente, ixB_fuente, ixC_fuente, ixD_fuente};
  const std::string* const bornes[4] = {&ixA_Borne_nombre, &ixB_Borne_nombre, &ixC_Borne_nombre, &ixD_Borne_nombre};
  static constexpr const char* kClaves[4] = {"ixA_Borne_nombre", "ixB_Borne_nombre", "ixC_Borne_nombre",
                                             "ixD_Borne_nombre"};
  for (int32_t s = 0; s < 4; ++s)
    iBorne[s] = fuentes[s] ? resolverBorne(*fuentes[s], *bornes[s], kClaves[s], "PrepararMemoria") : -1;
  // The store holds meses_TOP months of the yearly contract: 12000 MWh a year and 3 months give
  // 3000 MWh. Zero months leave no store, so energy not used in its step is lost.
  EAmax = ECA_DOPTOP / 12.0 * meses_TOP;
  NMaquinasDisponibles = NDesp = 0;
  // -1 means that nothing is forced, as 0 is a valid order to run no unit.
  NForzadas = -1;
  ivar1 = ivae1 = ires1 = 0;
  valorFinal.limpiar();
}

void TBiomasaEmbalsable::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaBiomasaEmbalsable> fichas(*this);
  fichas.chequear([](const TFichaBiomasaEmbalsable& f, const TChequeoDatos& c) {
    // Units of no power would need infinitely many steps of stock.
    c.positivo("PMax", f.PMax);
    c.enRango("fd", f.fd, 0.0, 1.0);
    c.noNegativo("TMR", f.TMR);
    c.finito("PEC", f.PEC);
    c.finito("PEE", f.PEE);
    c.finito("cvea_impuesto", f.cvea_impuesto);
    // The eight weights share one label, so the message gives the range of names and not the
    // single weight at fault.
    for (const NReal w : {f.a_PEC, f.b_PEC, f.c_PEC, f.d_PEC, f.a_PEE, f.b_PEE, f.c_PEE, f.d_PEE})
      c.finito("a_PEC .. d_PEE", w);
    return std::string();
  });
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
}

// Brings the amounts that depend on the active card or the step's length up to date; the step
// methods read them without computing them again.
void TBiomasaEmbalsable::cambioFichaPD() {
  const TFichaBiomasaEmbalsable& f = ficha("cambioFichaPD");
  const NReal H = globs->horasDelPaso;
  // The contract is spread evenly over a year of 8760 hours: 87600 MWh a year deliver 1680 MWh in
  // a step of 168 hours.
  E_paso = ECA_DOPTOP / 8760.0 * H;
  PMaxPaso = f.PMax * H;
  EAmax = ECA_DOPTOP / 12.0 * meses_TOP;
}

const TFichaBiomasaEmbalsable& TBiomasaEmbalsable::ficha(const char* operacion) const {
  // Must not return: the line after it dereferences the null pointer.
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

NReal TBiomasaEmbalsable::PotenciaFirme() const {
  const TFichaBiomasaEmbalsable& f = ficha("PotenciaFirme");
  // Two units of 10 MW with fd 0.85 count as 17 MW.
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.fd;
}

NReal TBiomasaEmbalsable::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fd; }
NReal TBiomasaEmbalsable::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").TMR; }

NReal TBiomasaEmbalsable::indice(NReal wA, NReal wB, NReal wC, NReal wD) const {
  const TFuenteAleatoria* const fuentes[4] = {ixA_fuente, ixB_fuente, ixC_fuente, ixD_fuente};
  const NReal w[4] = {wA, wB, wC, wD};
  NReal I = 1.0;
  for (int32_t s = 0; s < 4; ++s)
    if (fuentes[s] && iBorne[s] >= 0) I += w[s] * (fuentes[s]->bornera[static_cast<size_t>(iBorne[s])] - 1.0);
  return I;
}

// Rests on PMaxUnidad, so it is valid only after SorteosDelPaso; on a step without a draw it
// already includes fd.
NReal TBiomasaEmbalsable::energiaPorUnidad() const { return PMaxUnidad * globs->horasDelPaso; }

// ---------------------------------------------------------------------------
// State

void TBiomasaEmbalsable::DimensionarEstado(int32_t& nCont, int32_t&, int32_t&, int32_t&) {
  ixr = flg_imponer_cvea ? -1 : nCont++;
  // Drops the definition of an earlier preparation, which PrepararseParaOptimizar could otherwise
  // rename in place of the new one.
  defEstado_.reset();
}

void TBiomasaEmbalsable::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  if (flg_imponer_cvea) return;
  // The room's first plant registered "EA"; with this one both take their
  // names (the first when every plant has registered).
  std::shared_ptr<TDefVarContinua> primera;
  for (const auto& d : adminEstados.defsContinuas)
    if (d && (d->nombre == kNombreEstadoUnico || d->nombre == kEstadoARenombrar)) primera = d;
  // With plants P1, P2 and P3, P1 registers the plain name; P2 finds it, registers as P2_EA and
  // marks P1's definition; P3 finds the mark and registers as P3_EA. A plant alone in the room
  // keeps the plain name.
  adminEstados.Registrar_Continua(ixr, NPuntos_EA, primera ? nombre + "_EA" : std::string(kNombreEstadoUnico), "MWh",
                                  0.0, EAmax);
  if (primera) primera->nombre = kEstadoARenombrar;
  // Kept so that the plant can rename its own definition later, without searching by a name that
  // others may have changed.
  defEstado_ = adminEstados.defsContinuas[static_cast<size_t>(ixr)];
}

void TBiomasaEmbalsable::PrepararseParaOptimizar() {
  TGTer::PrepararseParaOptimizar();
  // The mark is replaced here and not during registration, because later plants still look for it
  // to know that they are not the first.
  if (defEstado_ && defEstado_->nombre == kEstadoARenombrar) defEstado_->nombre = nombre + "_EA";
}

void TBiomasaEmbalsable::PosicionarseEnEstrellita() {
  if (flg_imponer_cvea) {
    // Half a year of contract may not fit a store of fewer months.
    X_EA = std::min(0.5 * ECA_DOPTOP, EAmax);
    return;
  }
  // The state is held in MWh, so the grid value is used as it comes, with no scaling by capacity.
  X_EA = *valorDeEstadoContinuo(*this, ixr, "PosicionarseEnEstrellita", true);
}

void TBiomasaEmbalsable::ExportarEstado(bool) {
  if (flg_imponer_cvea) return;
  if (NReal* x = valorDeEstadoContinuo(*this, ixr, "ExportarEstado", false)) *x = X_EA;
}

// Xs_EA comes from LeerResultados, which must have run for this step.
void TBiomasaEmbalsable::EvolucionarEstado() { X_EA = Xs_EA; }

// ---------------------------------------------------------------------------
// Step

void TBiomasaEmbalsable::InicioCronica() {
  TGTer::InicioCronica();
  // The initial stock may lie above EAmax: the first step's balance then burns the excess or
  // counts it as lost.
  X_EA = Xs_EA = X_EA_inicial;
}

void TBiomasaEmbalsable::SorteosDelPaso(bool sortear) {
  const TFichaBiomasaEmbalsable& f = ficha("SorteosDelPaso");
  const TFichaUnidades& u = fichaUnidadesActiva("SorteosDelPaso");
  // Forcing and the obligatory-availability run come before the draw: both take the card's units
  // at full power, so a bad draw cannot take away units that a forcing asks for.
  if (forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida) {
    NMaquinasDisponibles = u.UnidadesDisponibles(0);
    PMaxUnidad = f.PMax;
  } else if (sortear) {
    fijarParametrosDisponibilidad(0, f.fd, f.TMR);
    NMaquinasDisponibles = sortearDisponibles(0);
    PMaxUnidad = f.PMax;
  } else {
    NMaquinasDisponibles = u.UnidadesDisponibles(0);
    // Without a draw all the units are kept and fd lowers the power of each: two units of 10 MW
    // with fd 0.85 become two of 8.5 MW, the expected power.
    PMaxUnidad = f.PMax * f.fd;
  }
}

// Needs E_paso and EAmax from cambioFichaPD and the units and their power from SorteosDelPaso.
void TBiomasaEmbalsable::PrepararPaso() {
  const TFichaBiomasaEmbalsable& f = ficha("PrepararPaso");
  PEC_ef = f.PEC * indice(f.a_PEC, f.b_PEC, f.c_PEC, f.d_PEC);
  // Kept apart because the imposed value of stored energy follows the same index as PEE.
  const NReal iPEE = indice(f.a_PEE, f.b_PEE, f.c_PEE, f.d_PEE);
  PEE_ef = f.PEE * iPEE;
  TAdminEstados* cf = nullptr;
  if (flg_imponer_cvea) {
    cvea = f.cvea_impuesto * iPEE;
  } else {
    cf = globs->adminEstados.get();
    if (cf == nullptr)
      throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() +
                               " valoriza la energía acumulada con la función de costo futuro y la sala no tiene una");
    // One more MWh in store lowers the future cost, so the sign is turned to report a value: a
    // derivative of -30 with fActPaso 0.99 gives 29.7 USD/MWh.
    cvea = -derivadaConBorde(*cf, ixr, globs->kPasoCF + 1) * globs->fActPaso;
  }

  const NReal disponible = X_EA + E_paso;
  const NReal eU = energiaPorUnidad();
  NDesp = 0;
  // A unit runs the whole step or not at all, so the stock must cover its full energy. With 3000
  // MWh at hand and 1428 per unit, 2 units fit even if 3 are available. The minimum is taken
  // before the cast, so a huge quotient cannot overflow the integer.
  if (NMaquinasDisponibles > 0 && eU > 0.0 && disponible >= eU)
    NDesp = static_cast<int32_t>(std::min<NReal>(NMaquinasDisponibles, std::trunc(disponible / eU)));

  NForzadas = -1;
  // With no unit able to run there are no columns to fix, and the forcing is left aside.
  if (NDesp > 0 && forzamientoActivo()) {
    if (fichaForzamiento->P.empty())
      throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() + ", la ficha de forzamiento del " +
                               fichaForzamiento->fecha.AsStrYMD() + " está activa y no da \"P\"");
    // No more units than the stock keeps running: more would leave the
    // balance without a solution.
    const NReal n = std::trunc(fichaForzamiento->P[0] / f.PMax + 0.5);
    // The first poste's power sets the number for the whole step, rounded to the nearest unit: 26
    // MW with units of 10 MW asks for 3, which the clamp lowers to 2 if NDesp is 2.
    NForzadas = static_cast<int32_t>(std::clamp<NReal>(n, 0.0, NDesp));
  }

  // The bound of the loss in single precision, rounded up so that it never
  // falls short of the overflow.
  const NReal exceso = std::max(0.0, disponible - EAmax);
  // With no unit running and the store full, the loss has to equal the overflow exactly; a bound
  // rounded below it would make that choice infeasible.
  float v = static_cast<float>(exceso);
  if (static_cast<NReal>(v) < exceso) v = std::nextafter(v, std::numeric_limits<float>::infinity());
  VMax = v;

  if (NDesp > 0 && cf != nullptr) {
    const int32_t nMax = NForzadas >= 0 ? NForzadas : NDesp, nMin = NForzadas >= 0 ? NForzadas : 0;
    // The lowest end runs the most units and loses the most, the highest runs the fewest and loses
    // nothing. With 3000 MWh at hand, 1000 per unit, NDesp 2 and no overflow, the range is 1000 to
    // 3000; forced to one unit, it shrinks to 2000. The small margin absorbs rounding.
    const NReal desde = disponible - eU * nMax - VMax, hasta = disponible - eU * nMin;
    const NReal pelo = 1e-9 * (1.0 + std::fabs(disponible));
    valorFinal.preparar(*cf, ixr, globs->kPasoCF + 1, std::max(desde - pelo, 0.0), std::min(hasta + pelo, EAmax), 1.0,
                        globs->fActPaso);
  } else {
    valorFinal.limpiar();
  }
}

void TBiomasaEmbalsable::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  ivar1 = ivae1 = ires1 = 0;
  // Covers both no available unit and too little stock for one; ivar1 stays 0 and LeerResultados
  // does the balance without the solver.
  if (NDesp <= 0) return;
  ivar1 = ivar;
  // In order: units running, energy lost and end stock. The first also takes an integer slot, and
  // the segments' columns come after the three.
  ivar += 3;
  ivae1 = ivae;
  ivae += 1;
  ires1 = ires;
  ires += 1;
  valorFinal.contar(ivar, ires);
}

void TBiomasaEmbalsable::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t kN = ivar1, kV = ivar1 + 1, kXs = ivar1 + 2;
  const NReal eU = energiaPorUnidad();
  // The same coefficient in every poste, since a running unit gives constant power through the
  // step.
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.setElem(nodo->ires + j, kN, PMaxUnidad);
  spx.setElem(ires1, kN, -eU);
  spx.setElem(ires1, kV, -1.0);
  spx.setElem(ires1, kXs, -1.0);
  // The stock plus the step's delivery is the constant term: what is at hand equals what is
  // burned, lost and kept.
  spx.setElem(ires1, spx.nc, X_EA + E_paso);
  spx.set_restriccionIgualdad(ires1);
  // Burned and lost energy both cost PEE_ef, so losing it saves nothing. The PEC part is left out
  // because no decision changes it.
  spx.setElem(spx.nf, kN, -eU * PEE_ef);
  spx.setElem(spx.nf, kV, -PEE_ef);
  // An imposed value is a constant gain per MWh kept; otherwise valorFinal prices the end stock by
  // segments.
  if (flg_imponer_cvea) spx.setElem(spx.nf, kXs, cvea);
  valorFinal.cargar(spx, kXs);
}

void TBiomasaEmbalsable::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  if (NForzadas >= 0) {
    spx.set_entera(ivae1, ivar1, NForzadas);
    // Declaring the column integer gives it no more than an upper bound, so a forced number has to
    // be fixed as well.
    spx.set_variableFija(ivar1, NForzadas);
  } else {
    spx.set_entera(ivae1, ivar1, NDesp);
  }
  // Loss is capped at the overflow, so the solver cannot throw away energy that fits: with 3200
  // MWh at hand and a store of 3000, at most 200 can go.
  spx.set_cotaSup(ivar1 + 1, VMax);
  spx.set_cotaSup(ivar1 + 2, EAmax);
  valorFinal.fijarCotas(spx);
}

void TBiomasaEmbalsable::LeerResultados(const TLectorSolucion& spx, int32_t) {
  Ingreso_PorEnergia = 0.0;
  // Due on the energy delivered by the contract, burned or not. It enters Pagos_TOP but not cdp,
  // which holds just the PEE payments.
  Ingreso_PorDisponibilidad = E_paso * PEC_ef;
  Pagos_TOP = Ingreso_PorDisponibilidad;
  cdp = 0.0;
  if (ivar1 == 0) {
    std::fill(P.begin(), P.end(), 0.0);
    std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
    std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
    NMaquinasDespachadas = 0;
    EnergiaDespachada_DOP = 0.0;
    // The balance the problem would have solved, with no unit running: a stock of 2950 plus 100
    // delivered against a limit of 3000 loses 50 MWh, paid at PEE_ef, and ends full.
    Xs_EA = X_EA + E_paso;
    EnergiaVertida_TOP = 0.0;
    if (Xs_EA > EAmax) {
      EnergiaVertida_TOP = Xs_EA - EAmax;
      Xs_EA = EAmax;
      const NReal pago = EnergiaVertida_TOP * PEE_ef;
      Pagos_TOP += pago;
      cdp += pago;
    }
    return;
  }
  // Integer columns come back with solver noise: adding 0.1 before truncating turns 1.9999999 into
  // 2 and leaves 2.0000001 at 2.
  NMaquinasDespachadas = static_cast<int32_t>(std::trunc(spx.valorVariable(ivar1) + 0.1));
  EnergiaVertida_TOP = spx.valorVariable(ivar1 + 1);
  Xs_EA = spx.valorVariable(ivar1 + 2);
  const NReal eU = energiaPorUnidad();
  // The unit's energy over the step: what one more unit would earn.
  const NReal lambda = eU > 0.0 ? spx.costoReducido(ivar1) / eU : 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    const auto js = static_cast<size_t>(j);
    P[js] = NMaquinasDespachadas * PMaxUnidad;
    // One value for all postes, because a unit cannot be added in one poste alone.
    Lambda_P[js] = lambda;
    cv_Spot[js] = nodo->cmg[js] - lambda;
  }
  EnergiaDespachada_DOP = NMaquinasDespachadas * eU;
  const NReal pago = (EnergiaDespachada_DOP + EnergiaVertida_TOP) * PEE_ef;
  Pagos_TOP += pago;
  cdp += pago;
}

bool TBiomasaEmbalsable::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivar1 == 0) return false;
  if (valorFinal.nombreColumna(ivar, nombre, "[MWh]", s)) return true;
  if (ivar == ivar1)
    s = nombre + "_Acopladas";
  else if (ivar == ivar1 + 1)
    s = nombre + "_EnergiaVertida";
  else if (ivar == ivar1 + 2)
    s = nombre + "_Xs_EA";
  else
    return false;
  return true;
}

bool TBiomasaEmbalsable::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 == 0) return false;
  if (ires == ires1) {
    s = "dinamica(EA)";
    return true;
  }
  return valorFinal.nombreFila(ires, nombre, s);
}

void TBiomasaEmbalsable::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  f << prefijo << "PEC[USD/MWh]= " << fijo(PEC_ef) << '\n';
  // Tests the pointer instead of calling ficha(), so a dump with no card in force still prints.
  f << prefijo << "PMAx[MW]= " << fijo(fichaActiva ? fichaActiva->PMax : 0.0) << '\n';
  f << prefijo << "X_EA= " << FloatToStr(X_EA) << '\n';
  f << '\n';
}

namespace ubiomasaembalsable {
void registrarClases() {
  registrarClaseActor<TBiomasaEmbalsable>("TBiomasaEmbalsable");
  registrarClase<TFichaBiomasaEmbalsable>("TFichaBiomasaEmbalsable");
}
void finalizarClases() {}
}  // namespace ubiomasaembalsable

}  // namespace zelbar
