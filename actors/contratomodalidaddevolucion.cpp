/*
 * Models a contract that takes energy in one window of dates and gives it back in another, with
 * E_Credito, the credit left in MWh, as its state. SorteosDelPaso sets the phase and the signed
 * power limit of the step; PrepararPaso then prices the exchange and asks the future cost for its
 * segments, which the counting, loading and bounding methods turn into columns and rows.
 * LeerResultados recovers the power and the end credit, and EvolucionarEstado makes that credit
 * current. Power is positive when received and negative when returned, and the fields set by one
 * stage are read by the next, so the order matters.
 */
#include "actors/contratomodalidaddevolucion.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {
// Hours of repair used for the draws in both directions; the card has no key for it.
constexpr NReal kTRepHorasContrato = 8.0;
std::string g6(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 6, 0); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaContratoModalidadDevolucion

void TFichaContratoModalidadDevolucion::Rec(TCosa_RecLnk& r) {
  // The strings are the keys of the card in files, so renaming one cuts off existing files. A card
  // left with 0 in EMaxImp, renImp or renExp does not get past PrepararMemoria, which protects the
  // divisions by renImp.
  TFichaLPD::Rec(r);
  r.addCampoDef("dtImpoIni", dtImpoIni, 0, 0, "0");
  r.addCampoDef("dtImpoFin", dtImpoFin, 0, 0, "0");
  r.addCampoDef("dtDevoIni", dtDevoIni, 0, 0, "0");
  r.addCampoDef("dtDevoFin", dtDevoFin, 0, 0, "0");
  r.addCampoDef("EMaxImp", EMaxImp, 0, 0, "0.0");
  r.addCampoDef("PMaxImp", PMaxImp, 0, 0, "0.0");
  r.addCampoDef("cvImp", cvImp, 0, 0, "0.0");
  r.addCampoDef("renImp", renImp, 0, 0, "0.0");
  r.addCampoDef("fi", fi, 0, 0, "0.0");
  r.addCampoDef("fdImp", fdImp, 0, 0, "0.0");
  r.addCampoDef("PMaxExp", PMaxExp, 0, 0, "0.0");
  r.addCampoDef("cvExp", cvExp, 0, 0, "0.0");
  r.addCampoDef("renExp", renExp, 0, 0, "0.0");
  r.addCampoDef("cvDevolucion", cvDevolucion, 0, 0, "0.0");
  r.addCampoDef("fdExp", fdExp, 0, 0, "0.0");
}

// ---------------------------------------------------------------------------
// TContratoModalidadDevolucion

TContratoModalidadDevolucion::TContratoModalidadDevolucion(int32_t capa_, std::string nombre_,
                                                           const TFecha& nacimiento_, const TFecha& muerte_,
                                                           std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                                           std::unique_ptr<TFichasLPD> lpd_)
    : TComercioInternacional(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  adoptarLpd(std::move(lpd_));
}

void TContratoModalidadDevolucion::Rec(TCosa_RecLnk& r) {
  TComercioInternacional::Rec(r);
  r.addCampoDef("E_Credito_ini", E_Credito_ini, 0, 0, "0.0");
  r.addCampoDef("NDisc", NDisc, 0, 0, "0");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TContratoModalidadDevolucion::AfterRead(int32_t version, int32_t idHilo) {
  TComercioInternacional::AfterRead(version, idHilo);
  // The pointer refers into a card list, so it is cleared until PrepararFichas chooses a card
  // again; the list just read then goes through the same adoption as one given to the constructor.
  fichaActiva = nullptr;
  adoptarLpd(std::move(lpd));
}

std::string TContratoModalidadDevolucion::DescClase() const { return "Contrato modalidad devolución"; }

void TContratoModalidadDevolucion::PublicarVariables() {
  TComercioInternacional::PublicarVariables();
  PublicarVariableNR("cv", "[USD/MWh]", 6, 1, cv, true);
  PublicarVariableNR("E_Credito", "[MWh]", 6, 1, E_Credito, true);
  PublicarVariableNR("Costo", "[USD]", 6, 1, cdp, true);
  PublicarVariableNI("fase", "-", fase, true);
  PublicarVariableNR("dE_Credito", "[MWh]", 6, 1, dE_Credito, false);
  PublicarVariableB("Disponible", "-", Disponible, false);
}

void TContratoModalidadDevolucion::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TComercioInternacional::PrepararMemoria(catalogo, globs_);
  // The node is needed later without further checks: CargarProblema writes in its balance rows and
  // LeerResultados reads its prices.
  if (nodo == nullptr) throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene \"nodo\"");
  ixr = -1;
  ivar1 = ires1 = nT = nTColumnas = 0;
  fase = 0;
  Disponible = false;
  TFichasDe<TFichaContratoModalidadDevolucion>(*this, "PrepararMemoria")
      .chequear([&](const TFichaContratoModalidadDevolucion& f, const TChequeoDatos& c) {
        c.positivo("EMaxImp", f.EMaxImp);
        c.noNegativo("PMaxImp", f.PMaxImp);
        c.positivo("renImp", f.renImp);
        c.positivo("renExp", f.renExp);
        // A NaN would pass the comparison below, since NaN > 0 is false, so finiteness is checked
        // apart. The sign matters because PMaxExp becomes the lower bound of the power.
        c.finito("PMaxExp", f.PMaxExp);
        if (f.PMaxExp > 0)
          c.rechazar("\"PMaxExp\" = " + g6(f.PMaxExp) + " debe ser negativo o 0 (una potencia exportada)");
        for (auto [clave, v] : {std::pair<const char*, NReal>{"cvImp", f.cvImp},
                                {"fi", f.fi},
                                {"cvExp", f.cvExp},
                                {"cvDevolucion", f.cvDevolucion}})
          c.finito(clave, v);
        c.enRango("fdImp", f.fdImp, 0.0, 1.0);
        c.enRango("fdExp", f.fdExp, 0.0, 1.0);
        // The credit's row starts unsatisfiable outside the contract's range.
        c.enRango("E_Credito_ini", E_Credito_ini, 0.0, f.EMaxImp);
        return std::string();
      });
}

void TContratoModalidadDevolucion::PrepararFichas(TCatalogo* catalogo) {
  TComercioInternacional::PrepararFichas(catalogo);
  TFichasDe<TFichaContratoModalidadDevolucion>(*this).preparar(catalogo, fichaActiva);
}

// Takes the next continuous index; ixr is later the contract's place in xr, so it must be set
// before registering.
void TContratoModalidadDevolucion::DimensionarEstado(int32_t& nCont, int32_t&, int32_t&, int32_t&) { ixr = nCont++; }

void TContratoModalidadDevolucion::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  adminEstados.Registrar_Continua(ixr, NDisc, nombre + "_E_Credito", "MWh", 0.0,
                                  ficha("RegistrarVariablesDeEstado").EMaxImp);
}

void TContratoModalidadDevolucion::PosicionarseEnEstrellita() {
  const TAdminEstados* cf = globs->adminEstados.get();
  // A star has no meaning without the future cost, so its absence is an error here, while
  // ExportarEstado simply returns.
  if (cf == nullptr || ixr < 0 || static_cast<size_t>(ixr) >= cf->xr.size())
    throw std::runtime_error(ClassName() + ".PosicionarseEnEstrellita: " + ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  E_Credito = cf->xr[static_cast<size_t>(ixr)];
}

void TContratoModalidadDevolucion::ExportarEstado(bool) {
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr) return;
  if (ixr < 0 || static_cast<size_t>(ixr) >= cf->xr.size())
    throw std::runtime_error(ClassName() + ".ExportarEstado: " + ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  cf->xr[static_cast<size_t>(ixr)] = E_Credito;
}

// Needs LeerResultados first, which sets the next credit whether or not the contract was in the
// problem.
void TContratoModalidadDevolucion::EvolucionarEstado() { E_Credito = E_CreditoSiguiente; }

// Phases: 0 outside the windows, 1 receiving, 2 returning, 3 the returning step that reaches
// dtDevoFin and settles the debt. The step's start decides the window, ends included, and
// receiving wins if the windows overlap. With a return window of days 100 to 121, a step from 108
// to 115 is phase 2 and one from 115 to 122 is phase 3.
int32_t TContratoModalidadDevolucion::faseDe(const TFecha& t0, const TFecha& t1) const {
  const TFichaContratoModalidadDevolucion& f = ficha("faseDe");
  if (f.dtImpoIni.dt <= t0.dt && t0.dt <= f.dtImpoFin.dt) return 1;
  if (f.dtDevoIni.dt <= t0.dt && t0.dt <= f.dtDevoFin.dt) return t1.dt >= f.dtDevoFin.dt ? 3 : 2;
  return 0;
}

void TContratoModalidadDevolucion::InicioCronica() {
  // The availability of the first step follows its phase.
  fase = faseDe(globs->FechaInicioDelPaso, globs->FechaFinDelPaso);
  TComercioInternacional::InicioCronica();
  // Both are set, so the next credit never carries over from the previous chronicle.
  E_Credito = E_CreditoSiguiente = E_Credito_ini;
}

void TContratoModalidadDevolucion::SorteosDelPaso(bool sortear) {
  const TFichaContratoModalidadDevolucion& f = ficha("SorteosDelPaso");
  fase = faseDe(globs->FechaInicioDelPaso, globs->FechaFinDelPaso);
  if (fase == 0) {
    Disponible = false;
    limite = 0.0;
    return;
  }
  const NReal PMax = fase == 1 ? f.PMaxImp : f.PMaxExp;
  const NReal fd = fase == 1 ? f.fdImp : f.fdExp;
  if (globs->ObligarDisponibilidad_1_Corrida) {
    Disponible = true;
    limite = PMax;
  } else if (sortear) {
    // The factor depends on the phase, so it is set again before the draw. Without draws the limit
    // is the mean instead: PMaxExp = -100 with fdExp = 0.9 gives -90.
    fijarParametrosDisponibilidad(0, fd, kTRepHorasContrato);
    Disponible = sortearDisponibles(0) > 0;
    limite = Disponible ? PMax : 0.0;
  } else {
    Disponible = true;
    limite = PMax * fd;
  }
}

// MWh of credit moved by one MWh at the node, positive in both directions; the rows supply the
// sign. With fi = 1.2 and renImp = 0.96, receiving 1 MWh uses 1.25 of credit. It reads fichaActiva
// directly, so callers obtain the card through ficha() first.
NReal TContratoModalidadDevolucion::creditoPorMWh() const {
  const TFichaContratoModalidadDevolucion& f = *fichaActiva;
  return fase == 1 ? f.fi / f.renImp : f.renExp;
}

void TContratoModalidadDevolucion::PrepararPaso() {
  const TFichaContratoModalidadDevolucion& f = ficha("PrepararPaso");
  TAdminEstados* cf = globs->adminEstados.get();
  NReal dInc = 0.0, dDec = 0.0;
  if (cf) cf->dCF_Interpolado(ixr, globs->kPasoCF + 1, dInc, dDec);
  const NReal fAct = globs->fActPaso;
  // Receiving lowers the credit, so it takes the derivative for a decrease; returning takes the
  // one for an increase. With cvImp = 48, renImp = 0.96, fi = 1.2, dDec = -20 and fAct = 1, the
  // direct price is 50 and cv is 50 + 25 = 75. The objective uses the direct price and the
  // segments, not cv.
  if (fase == 1) {
    precioDirecto = f.cvImp / f.renImp;
    dCF = dDec;
    cv = precioDirecto - dDec * f.fi * fAct / f.renImp;
  } else {
    precioDirecto = -f.cvExp;
    dCF = dInc;
    cv = -f.cvExp - dInc * f.renExp * fAct;
    if (fase == 3) cv += f.cvDevolucion;
  }
  nT = nTColumnas = 0;
  // In phase 3 the next credit is EMaxImp whatever is returned, so the future cost cannot affect
  // the decision and no segments are needed.
  if (!enElProblema() || fase == 3 || cf == nullptr) return;
  // The end credits the step can reach, from the columns' limits.
  NReal energia = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) energia += std::fabs(limite) * globs->durpos[k];
  const NReal alcance = energia * creditoPorMWh();
  NReal desde = fase == 1 ? std::max(E_Credito - alcance, 0.0) : E_Credito;
  NReal hasta = fase == 1 ? E_Credito : std::min(E_Credito + alcance, f.EMaxImp);
  // A hair wider, so that rounding never leaves an end unreachable and a
  // step that cannot move still has the price of where it stands.
  const NReal pelo = 1e-9 * (1.0 + std::fabs(E_Credito) + alcance);
  desde -= pelo;
  // The second term keeps a positive width: with no credit and no reach, the range goes from -1e-9
  // to about 1e-6.
  hasta = std::max(hasta + pelo, desde + 1e-6 * (1.0 + std::fabs(desde)));
  cf->TramosCF_Continua(ixr, globs->kPasoCF + 1, desde, hasta, tramos);
  nT = tramos.n;
  // Reserving at least NPuntos columns keeps the problem's size from changing with the number of
  // segments a step spans; FijarCotas fixes the spare ones at 0.
  nTColumnas = std::max(nT, cf->defsContinuas[static_cast<size_t>(ixr)]->NPuntos);
}

void TContratoModalidadDevolucion::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  // Zero means out of the problem, and the naming methods test for it, so old positions must not
  // survive.
  ivar1 = ires1 = 0;
  if (!enElProblema()) return;
  ivar1 = ivar;
  ires1 = ires;
  ivar += globs->NPostes + nTColumnas;
  ires += nTColumnas > 0 ? 2 : 1;
}

void TContratoModalidadDevolucion::CargarProblema(TEscritorProblema& spx, int32_t) {
  const TFichaContratoModalidadDevolucion& f = ficha("CargarProblema");
  const NReal adeudado = f.EMaxImp - E_Credito;
  // The whole debt is charged as a constant, even when the contract has no columns, and each MWh
  // returned then takes its part off. Owing 1000 MWh at 80 gives -80000; returning 100 MWh with
  // renExp = 0.95 recovers 7600. It accumulates because other actors may share the cell.
  if (fase == 3) spx.acumElem(spx.nf, spx.nc, -adeudado * f.cvDevolucion);
  if (!enElProblema()) return;
  const int32_t N = globs->NPostes;
  const NReal a = creditoPorMWh();
  for (int32_t k = 0; k < N; ++k) {
    const int32_t x = ivar1 + k;
    const NReal h = globs->durpos[k];
    spx.setElem(nodo->ires + k, x, 1.0);
    NReal c = -precioDirecto * h;
    if (fase == 3) c -= f.cvDevolucion * h * f.renExp;
    spx.setElem(spx.nf, x, c);
    spx.setElem(ires1, x, fase == 1 ? -h * a : h * a);
  }
  // Keeps the credit left, or the debt left, from going below 0: with 1000 of credit and 1.25 per
  // MWh, at most 800 MWh can be received.
  spx.setElem(ires1, spx.nc, fase == 1 ? E_Credito : adeudado);
  if (nTColumnas == 0) return;
  const int32_t q = ires1 + 1;
  for (int32_t k = 0; k < N; ++k) spx.setElem(q, ivar1 + k, -globs->durpos[k] * a);
  for (int32_t t = 0; t < nT; ++t) {
    const int32_t c = ivar1 + N + t;
    spx.setElem(q, c, -1.0);
    spx.setElem(spx.nf, c, -tramos.pendiente[static_cast<size_t>(t)] * globs->fActPaso);
  }
  // Ties the end credit to the segments: E_Credito - a x energy = desde + their sum. From 1000
  // with desde = 400, receiving 200 MWh at a = 1.25 leaves 750, so the segments hold 350. Returned
  // energy is negative, so the same row raises the credit.
  spx.setElem(q, spx.nc, E_Credito - tramos.desde);
}

void TContratoModalidadDevolucion::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (!enElProblema()) return;
  const int32_t N = globs->NPostes;
  for (int32_t k = 0; k < N; ++k) {
    if (fase == 1) {
      spx.set_cotaSup(ivar1 + k, limite);
    } else {
      // The limit is negative when returning, so it is the lower bound and 0 the upper.
      spx.set_cotaInf(ivar1 + k, limite);
      spx.set_cotaSup(ivar1 + k, 0.0);
    }
  }
  for (int32_t t = 0; t < nTColumnas; ++t) {
    if (t < nT)
      spx.set_cotaSup(ivar1 + N + t, tramos.ancho[static_cast<size_t>(t)]);
    else
      spx.set_variableFija(ivar1 + N + t, 0.0);
  }
  if (nTColumnas > 0) spx.set_restriccionIgualdad(ires1 + 1);
}

void TContratoModalidadDevolucion::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaContratoModalidadDevolucion& f = ficha("LeerResultados");
  const int32_t N = globs->NPostes;
  cdp = 0.0;
  dE_Credito = 0.0;
  // The final step settles in money whatever was not returned, so the next cycle starts with the
  // full credit.
  E_CreditoSiguiente = fase == 3 ? f.EMaxImp : E_Credito;
  if (!enElProblema()) {
    for (int32_t k = 0; k < N; ++k) {
      P[k] = 0.0;
      leerPrecioSpot(spx, 0, k, *nodo);
    }
    if (fase == 3) cdp = (f.EMaxImp - E_Credito) * f.cvDevolucion;
    return;
  }
  NReal energia = 0.0;
  for (int32_t k = 0; k < N; ++k) {
    P[k] = spx.valorVariable(ivar1 + k);
    leerPrecioSpot(spx, ivar1 + k, k, *nodo);
    energia += P[k] * globs->durpos[k];
  }
  // The row's value is what remains: credit when receiving, debt otherwise. With EMaxImp = 1000
  // and v = 150 when returning, the credit is 850; in phase 3 those 150 are paid at cvDevolucion.
  // The future cost stays out of cdp.
  const NReal v = spx.valorRestriccion(ires1);
  const NReal c = fase == 1 ? v : f.EMaxImp - v;
  dE_Credito = c - E_Credito;
  cdp = precioDirecto * energia;
  if (fase == 3)
    cdp += (f.EMaxImp - c) * f.cvDevolucion;
  else
    E_CreditoSiguiente = c;
}

bool TContratoModalidadDevolucion::NombreVariable(int32_t ivar, std::string& s) const {
  if (globs == nullptr || ivar1 < 1 || ivar < ivar1) return false;
  const int32_t N = globs->NPostes;
  if (ivar < ivar1 + N) {
    s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
    return true;
  }
  if (ivar < ivar1 + N + nTColumnas) {
    s = nombre + "_TramoCF[MWh]" + std::to_string(ivar - ivar1 - N + 1);
    return true;
  }
  return false;
}

bool TContratoModalidadDevolucion::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 < 1) return false;
  if (ires == ires1) {
    s = nombre + (fase == 1 ? "_EImp <= EMaxImp" : "_EImp >= 0");
    return true;
  }
  if (ires == ires1 + 1 && nTColumnas > 0) {
    s = nombre + "_E_Credito_Fin";
    return true;
  }
  return false;
}

void TContratoModalidadDevolucion::EscribirOptEstado(std::ostream& f) const { f << '\t' << g6(E_Credito); }
void TContratoModalidadDevolucion::EscribirOptValor(std::ostream& f) const { f << '\t' << g6(cv); }

void TContratoModalidadDevolucion::Dump(std::ostream& f, char prefijo) const {
  TComercioInternacional::Dump(f, prefijo);
  f << prefijo << "E_Credito[m]= " << FloatToStrF(E_Credito, TFloatFormat::ffFixed, 15, 3) << '\n';
  f << prefijo << "fase= " << fase << '\n';
  f << '\n';
}

// Follows the current phase, so it is meaningful once fase has been set for the step.
NReal TContratoModalidadDevolucion::FactorDisponibilidad(int32_t) const {
  const TFichaContratoModalidadDevolucion& f = ficha("FactorDisponibilidad");
  return fase == 1 ? f.fdImp : fase == 0 ? 0.0 : f.fdExp;
}
NReal TContratoModalidadDevolucion::TiempoDeReparacionHoras(int32_t) const { return kTRepHorasContrato; }

namespace ucontratomodalidaddevolucion {
void registrarClases() {
  registrarClaseActor<TContratoModalidadDevolucion>("TContratoModalidadDevolucion");
  registrarClase<TFichaContratoModalidadDevolucion>("TFichaContratoModalidadDevolucion");
}
// Nothing to undo, but the module table in actors/clases.cpp takes this function's address.
void finalizarClases() {}
}  // namespace ucontratomodalidaddevolucion

}  // namespace zelbar
