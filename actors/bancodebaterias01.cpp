/*
 * Carries a battery bank through one dispatch step: draws its units, values its charge, writes its
 * columns and balance row into the linear problem and reads back the charge left. SorteosDelPaso
 * comes first, because it sets C, the power limits and the trimmed X from which PrepararPaso
 * derives cv_MWh and the end-value segments. ContarVariablesYRestricciones then reserves the
 * indices that CargarProblema, FijarCotas and LeerResultados share; ivar1 at 0 tells them the bank
 * has no columns in this step. LeerResultados leaves the end charge in Xs and EvolucionarEstado
 * makes it the next X. A bank valued by hand skips the state methods, with ixr at -1.
 */
#include "actors/bancodebaterias01.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// Below this capacity (MWh) the derivative is not scaled to a MWh.
constexpr NReal kCapacidadMinima = 0.00001;

std::string num(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaBancoDeBaterias01

TFichaBancoDeBaterias01::TFichaBancoDeBaterias01(int32_t capa_, const TFecha& fecha_,
                                                 std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMax_Gen_,
                                                 NReal PMax_Dem_, NReal ren_Gen_, NReal ren_Dem_,
                                                 NReal CapacidadMaxima_MWh_, NReal fd_, NReal TMR_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMax_Gen(PMax_Gen_),
      PMax_Dem(PMax_Dem_),
      ren_Gen(ren_Gen_),
      ren_Dem(ren_Dem_),
      CapacidadMaxima_MWh(CapacidadMaxima_MWh_),
      fd(fd_),
      TMR(TMR_) {}

// The two numbers after each member bound the file versions that carry its key, 0 meaning no
// bound: 121, 0 is a key found from version 121 on. The last text is the value the member takes
// without it.
void TFichaBancoDeBaterias01::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMax_Gen", PMax_Gen, 0, 0, "0.0");
  r.addCampoDef("PMax_Dem", PMax_Dem, 0, 0, "0.0");
  r.addCampoDef("ren_Gen", ren_Gen, 0, 0, "0.0");
  r.addCampoDef("ren_Dem", ren_Dem, 0, 0, "0.0");
  r.addCampoDef("CapacidadMaxima_MWh", CapacidadMaxima_MWh, 0, 0, "0.0");
  r.addCampoDef("fd", fd, 0, 0, "0.0");
  r.addCampoDef("TMR", TMR, 0, 0, "0.0");
  r.addCampoDef("cv_MWh_ValorizadoManual", cv_MWh_ValorizadoManual, 121, 0, "0.0");
  r.addCampoDef("pagoPorDisponibilidad_USDxMWhh", pagoPorDisponibilidad_USDxMWhh, 149, 0, "0.0");
}

// ---------------------------------------------------------------------------
// TBancoDeBaterias01

TBancoDeBaterias01::TBancoDeBaterias01(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                       const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                       std::unique_ptr<TFichasLPD> lpd_, NReal Carga_ini_, int32_t NDisc_,
                                       bool flg_ValorizadoManual_)
    : TGenerador(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      Carga_ini(Carga_ini_),
      NDisc(NDisc_),
      flg_ValorizadoManual(flg_ValorizadoManual_) {
  // A null list becomes an empty one, so the later code can use lpd without testing it. Owner and
  // card class are set again on both paths, as a list handed in may have been built for another
  // owner.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TBancoDeBaterias01::Rec(TCosa_RecLnk& r) {
  TGenerador::Rec(r);
  r.addCampoDef("Carga_ini", Carga_ini, 0, 0, "0.0");
  r.addCampoDef("NDisc", NDisc, 0, 0, "0");
  r.addCampoDef("flg_ValorizadoManual", flg_ValorizadoManual, 121, 0, "F");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TBancoDeBaterias01::AfterRead(int32_t version, int32_t idHilo) {
  TGenerador::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
  // This pointer looks into lpd, whose cards a read may have replaced. While it is null, ficha()
  // refuses to go on, so a stale card is never used.
  fichaActiva = nullptr;
}

std::string TBancoDeBaterias01::InfoAdicional() const { return {}; }
std::string TBancoDeBaterias01::DescClase() const { return "Banco de Baterías"; }

void TBancoDeBaterias01::PublicarVariables() {
  TGenerador::PublicarVariables();
  PublicarVariableVNR("PGen", "[MW]", 6, 2, PGen, true, true);
  PublicarVariableVNR("PDem", "[MW]", 6, 2, PDem, true, true);
  PublicarVariableNR("cv_MWh", "[USD/MWh]", 6, 1, cv_MWh, true);
  PublicarVariableNR("X_Carga", "[MWh]", 6, 1, X, true);
  PublicarVariableNI("NMaquinasDisponibles", "-", NMaquinasDisponibles, false);
}

// The base goes first, since globs is read right after it. Zeroing ivar1 and ires1 means "no
// columns": a result or name asked for before the first count finds none instead of indices from
// an earlier run.
void TBancoDeBaterias01::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGenerador::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  P.assign(n, 0.0);
  PGen.assign(n, 0.0);
  PDem.assign(n, 0.0);
  NMaquinasDisponibles = 0;
  C = PGenMax = PDemMax = 0.0;
  ivar1 = ires1 = 0;
  valorFinal.limpiar();
}

void TBancoDeBaterias01::PrepararFichas(TCatalogo* catalogo) {
  TGenerador::PrepararFichas(catalogo);
  const TFichasDe<TFichaBancoDeBaterias01> fichas(*this);
  // With the future cost the state is X / C, so a card of zero capacity cannot be accepted; by
  // hand there is no such state and zero passes.
  const bool porCF = !flg_ValorizadoManual;
  fichas.chequear([porCF](const TFichaBancoDeBaterias01& f, const TChequeoDatos& c) {
    c.noNegativo("PMax_Gen", f.PMax_Gen);
    c.noNegativo("PMax_Dem", f.PMax_Dem);
    // The balance divides by ren_Gen; a charge that stores nothing is no battery.
    c.positivo("ren_Gen", f.ren_Gen);
    c.positivo("ren_Dem", f.ren_Dem);
    // The state is the charge over C.
    if (porCF)
      c.positivo("CapacidadMaxima_MWh", f.CapacidadMaxima_MWh);
    else
      c.noNegativo("CapacidadMaxima_MWh", f.CapacidadMaxima_MWh);
    c.enRango("fd", f.fd, 0.0, 1.0);
    c.noNegativo("TMR", f.TMR);
    c.finito("cv_MWh_ValorizadoManual", f.cv_MWh_ValorizadoManual);
    c.finito("pagoPorDisponibilidad_USDxMWhh", f.pagoPorDisponibilidad_USDxMWhh);
    return std::string();
  });
  // Carga_ini against the capacity of the cards in force at the run's start
  // (the first ones when none is yet).
  const double inicio = (globs->estado == CES_OPTIMIZANDO ? globs->fechaIniOpt : globs->fechaIniSim).dt;
  // Picks the card with the latest date not after the start, or the earliest card when all are
  // later. With cards at days 10, 40 and 90, a start at day 50 gives the one of day 40 and a start
  // at day 5 the one of day 10. The list need not be sorted; of two equal dates the first in the
  // list stays. An empty list gives null.
  auto enVigor = [inicio](const TFichasLPD& l) {
    const TFichaLPD *alInicio = nullptr, *primera = nullptr;
    for (int32_t i = 0; i < l.Count(); ++i) {
      const TFichaLPD* f = l.getItem(i);
      if (!primera || f->fecha.dt < primera->fecha.dt) primera = f;
      if (f->fecha.dt <= inicio && (!alInicio || f->fecha.dt > alInicio->fecha.dt)) alInicio = f;
    }
    return alInicio ? alInicio : primera;
  };
  const auto* f = static_cast<const TFichaBancoDeBaterias01*>(enVigor(*lpd));
  const auto* u = lpdUnidades ? static_cast<const TFichaUnidades*>(enVigor(*lpdUnidades)) : nullptr;
  if (f != nullptr) {
    // Counts the first unit type alone, as SorteosDelPaso does for C. Without a unit card the
    // capacity is 0 and no starting charge but 0 is accepted.
    const int32_t instaladas = u && u->nTipos() > 0 ? u->nUnidades_Instaladas[0] : 0;
    const NReal capacidad = instaladas * f->CapacidadMaxima_MWh;
    // Written as a negated range so that a value that is not a number is refused too: its
    // comparisons are false. Three units of 20 MWh accept 0 to 60.
    if (!(Carga_ini >= 0.0 && Carga_ini <= capacidad))
      throw EDatosErroneos(ClassName() + ".PrepararFichas: " + ClaseNombre() + ", ficha del " + f->fecha.AsStrYMD() +
                           ": \"Carga_ini\" = " + num(Carga_ini) + " está fuera de [0, " + num(capacidad) +
                           "] (unidades instaladas x \"CapacidadMaxima_MWh\")");
  }
  fichas.preparar(catalogo, fichaActiva);
}

const TFichaBancoDeBaterias01& TBancoDeBaterias01::ficha(const char* operacion) const {
  // This call must not return, since the next line dereferences the null pointer.
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// The bank contributes nothing to firm power, whatever its units or charge.
NReal TBancoDeBaterias01::PotenciaFirme() const { return 0.0; }
NReal TBancoDeBaterias01::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fd; }
NReal TBancoDeBaterias01::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").TMR; }

// ---------------------------------------------------------------------------
// State

void TBancoDeBaterias01::DimensionarEstado(int32_t& nCont, int32_t&, int32_t&, int32_t&) {
  // Takes the next free index among the continuous state variables and moves the counter on: nCont
  // at 2 gives ixr 2 and leaves 3. It has to run before RegistrarVariablesDeEstado, which
  // registers under ixr.
  ixr = flg_ValorizadoManual ? -1 : nCont++;
}

void TBancoDeBaterias01::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  if (flg_ValorizadoManual) return;
  // The grid spans 0 to 1 and not MWh, so it stays valid when a later card changes C.
  adminEstados.Registrar_Continua(ixr, NDisc, nombre + "_Carga", "p.u.", 0.0, 1.0);
}

// C must already hold the step's capacity here: a grid point of 0.25 with C at 80 MWh places X at
// 20, and with C at 0 it gives an empty bank.
void TBancoDeBaterias01::PosicionarseEnEstrellita() {
  if (flg_ValorizadoManual) {
    X = std::min(Carga_ini, C);
    return;
  }
  X = *valorDeEstadoContinuo(*this, ixr, "PosicionarseEnEstrellita", true) * C;
}

void TBancoDeBaterias01::ExportarEstado(bool) {
  if (flg_ValorizadoManual) return;
  // Inverse of the scaling in PosicionarseEnEstrellita; a bank without capacity exports 0 instead
  // of dividing by zero. Here the lookup may find nothing, hence the null test.
  if (NReal* x = valorDeEstadoContinuo(*this, ixr, "ExportarEstado", false)) *x = C > 0.0 ? X / C : 0.0;
}

// Needs LeerResultados to have run for this step, as that is where Xs gets its value.
void TBancoDeBaterias01::EvolucionarEstado() { X = Xs; }

// ---------------------------------------------------------------------------
// Step

void TBancoDeBaterias01::InicioCronica() {
  TGenerador::InicioCronica();
  X = Xs = Carga_ini;
}

// C counts installed units and the power limits count available ones, so a unit out of service
// keeps its energy but cannot move it. With 4 units of 20 MWh and 10 MW installed and 3 available,
// C is 80 MWh and PGenMax 30 MW.
void TBancoDeBaterias01::SorteosDelPaso(bool sortear) {
  const TFichaBancoDeBaterias01& f = ficha("SorteosDelPaso");
  const TFichaUnidades& u = fichaUnidadesActiva("SorteosDelPaso");
  C = (u.nTipos() > 0 ? u.nUnidades_Instaladas[0] : 0) * f.CapacidadMaxima_MWh;
  if (globs->ObligarDisponibilidad_1_Corrida || !sortear) {
    NMaquinasDisponibles = u.UnidadesDisponibles(0);
  } else {
    // The card's fd and TMR go in before each draw, because the active card may have changed since
    // the last one.
    fijarParametrosDisponibilidad(0, f.fd, f.TMR);
    NMaquinasDisponibles = sortearDisponibles(0);
  }
  PGenMax = NMaquinasDisponibles * f.PMax_Gen;
  PDemMax = NMaquinasDisponibles * f.PMax_Dem;
  // A unit card that lowers C leaves no stock the bank cannot hold.
  X = std::min(X, C);
}

void TBancoDeBaterias01::PrepararPaso() {
  const TFichaBancoDeBaterias01& f = ficha("PrepararPaso");
  if (flg_ValorizadoManual) {
    cv_MWh = f.cv_MWh_ValorizadoManual;
    // Without segments, CargarProblema puts cv_MWh into the objective itself.
    valorFinal.limpiar();
    return;
  }
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr)
    throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() +
                             " valoriza la carga con la función de costo futuro y la sala no tiene una");
  // Row kPasoCF + 1 is the one that prices what the step leaves behind.
  const int32_t k = globs->kPasoCF + 1;
  const NReal d = derivadaConBorde(*cf, ixr, k);
  // Future cost falls as the charge grows, so the sign is turned to give a value; dividing by C
  // takes it from one full bank to one MWh. A derivative of -4000 with C = 80 and fActPaso = 0.99
  // gives 49.5 USD/MWh.
  cv_MWh = C > kCapacidadMinima ? -d * globs->fActPaso / C : d;
  if (NMaquinasDisponibles >= 1 && C > 0.0)
    valorFinal.preparar(*cf, ixr, k, cargaMinimaAlcanzable(), cargaMaximaAlcanzable(), C, globs->fActPaso);
  else
    valorFinal.limpiar();
}

NReal TBancoDeBaterias01::cargaMinimaAlcanzable() const {
  const TFichaBancoDeBaterias01& f = ficha("cargaMinimaAlcanzable");
  // Delivering energy drains more than it delivers. One hour at 36 MW with ren_Gen 0.9 takes out
  // 40 MWh, so from X = 50 the lowest end is about 10.
  const NReal sacable = globs->horasDelPaso * PGenMax / f.ren_Gen;
  // A hair below, so that rounding never makes the lowest end unreachable.
  return std::max(X - sacable - 1e-9 * (1.0 + X + sacable), 0.0);
}

NReal TBancoDeBaterias01::cargaMaximaAlcanzable() const {
  const TFichaBancoDeBaterias01& f = ficha("cargaMaximaAlcanzable");
  // Losses act the other way here: one hour at 36 MW with ren_Dem 0.9 stores 32.4 MWh. From X = 50
  // that reaches 82.4, which a C of 80 cuts to 80.
  const NReal cargable = globs->horasDelPaso * PDemMax * f.ren_Dem;
  return std::min(X + cargable + 1e-9 * (1.0 + X + cargable), C);
}

void TBancoDeBaterias01::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ires1 = 0;
  if (NMaquinasDisponibles < 1) return;
  ivar1 = ivar;
  // N columns of discharge, N of charge and Xs. With 4 postes and ivar at 10, these are 10 to 13,
  // 14 to 17 and 18; valorFinal counts last so that its columns follow Xs.
  ivar += 2 * globs->NPostes + 1;
  ires1 = ires;
  ires += 1;
  valorFinal.contar(ivar, ires);
}

void TBancoDeBaterias01::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const TFichaBancoDeBaterias01& f = ficha("CargarProblema");
  const int32_t N = globs->NPostes;
  const int32_t kXs = ivar1 + 2 * N;
  const bool aMano = valorFinal.nT <= 0;
  for (int32_t j = 0; j < N; ++j) {
    const NReal h = globs->durpos[static_cast<size_t>(j)];
    const int32_t g = ivar1 + j, d = ivar1 + N + j;
    spx.setElem(nodo->ires + j, g, 1.0);
    spx.setElem(nodo->ires + j, d, -1.0);
    // MWh moved in storage per MW in the poste. For 10 hours, ren_Gen 0.8 gives -12.5 and ren_Dem
    // 0.9 gives +9.
    const NReal aG = -h / f.ren_Gen, aD = h * f.ren_Dem;
    spx.setElem(ires1, g, aG);
    spx.setElem(ires1, d, aD);
    if (aMano) {
      spx.setElem(spx.nf, g, aG * cv_MWh);
      spx.setElem(spx.nf, d, aD * cv_MWh);
    }
  }
  spx.setElem(ires1, kXs, -1.0);
  // The start charge is the row's constant term, so the row reads X plus charged minus discharged
  // minus Xs = 0.
  spx.setElem(ires1, spx.nc, X);
  spx.set_restriccionIgualdad(ires1);
  valorFinal.cargar(spx, kXs);
}

void TBancoDeBaterias01::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t N = globs->NPostes;
  for (int32_t j = 0; j < N; ++j) {
    spx.set_cotaSup(ivar1 + j, PGenMax);
    spx.set_cotaSup(ivar1 + N + j, PDemMax);
  }
  spx.set_cotaSup(ivar1 + 2 * N, C);
  valorFinal.fijarCotas(spx);
}

void TBancoDeBaterias01::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t N = globs->NPostes;
  cdp = 0.0;
  Ingreso_PorEnergia = 0.0;
  // A bank with no unit available had no columns in the problem, so nothing can be read from it:
  // its powers are zeroed and the charge passes to the next step untouched.
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    std::fill(PGen.begin(), PGen.end(), 0.0);
    std::fill(PDem.begin(), PDem.end(), 0.0);
    Xs = X;
    return;
  }
  const TFichaBancoDeBaterias01& f = ficha("LeerResultados");
  for (int32_t j = 0; j < N; ++j) {
    const auto js = static_cast<size_t>(j);
    PGen[js] = spx.valorVariable(ivar1 + j);
    PDem[js] = spx.valorVariable(ivar1 + N + j);
    P[js] = PGen[js] - PDem[js];
    leerPrecioSpot(spx, ivar1 + j, j, *nodo);
  }
  // Paid on the capacity of the available units, used or not: 3 units of 20 MWh at 0.5 USD/(MWh h)
  // over 10 hours give 300 USD.
  Ingreso_PorDisponibilidad =
      NMaquinasDisponibles * f.CapacidadMaxima_MWh * f.pagoPorDisponibilidad_USDxMWhh * globs->horasDelPaso;
  Xs = spx.valorVariable(ivar1 + 2 * N);
}

bool TBancoDeBaterias01::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivar1 == 0) return false;
  // The segments are asked first because their columns lie outside the range tested below.
  if (valorFinal.nombreColumna(ivar, nombre, "[MWh]", s)) return true;
  const int32_t N = globs->NPostes;
  if (ivar < ivar1 || ivar >= ivar1 + 2 * N) return false;
  // Postes are numbered from 1 in the names: with ivar1 = 10 and 4 postes, column 15 is the second
  // charge column.
  s = ivar < ivar1 + N ? nombre + "_PGen[MW]" + std::to_string(ivar - ivar1 + 1)
                       : nombre + "_PDem[MW]" + std::to_string(ivar - ivar1 - N + 1);
  return true;
}

bool TBancoDeBaterias01::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 == 0) return false;
  if (ires == ires1) {
    s = nombre + "f(x,u,r)-Xs=0";
    return true;
  }
  return valorFinal.nombreFila(ires, nombre, s);
}

void TBancoDeBaterias01::EscribirOptEstado(std::ostream& f) const {
  f << '\t' << FloatToStrF(X, TFloatFormat::ffGeneral, 6, 0);
}

void TBancoDeBaterias01::EscribirOptValor(std::ostream& f) const {
  f << '\t' << FloatToStrF(cv_MWh, TFloatFormat::ffGeneral, 6, 0);
}

void TBancoDeBaterias01::Dump(std::ostream& f, char prefijo) const {
  TGenerador::Dump(f, prefijo);
  f << prefijo << "Carga[MWh]= " << FloatToStrF(X, TFloatFormat::ffFixed, 10, 3) << '\n';
  f << '\n';
}

namespace ubancodebaterias01 {
// The card's registered name has to match the text of ClaseDeFicha, which the card list stores as
// its class.
void registrarClases() {
  registrarClaseActor<TBancoDeBaterias01>("TBancoDeBaterias01");
  registrarClase<TFichaBancoDeBaterias01>("TFichaBancoDeBaterias01");
}
void finalizarClases() {}
}  // namespace ubancodebaterias01

}  // namespace zelbar
