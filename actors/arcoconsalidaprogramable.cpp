/*
 * Lets the step's optimisation choose when an arc goes out for maintenance, by carrying a
 * countdown state from step to step. PrepararPaso prices the state's next move with the future
 * cost, ContarVariablesYRestricciones reserves the columns, CargarProblema and FijarCotas fill
 * them, and LeerResultados reads flows and decision and leaves the next state in Xs, which
 * EvolucionarEstado makes current. The problem methods each ask enServicio() again instead of
 * storing the answer, so X_Desc must stay unchanged from the count to the read-back.
 */
#include "actors/arcoconsalidaprogramable.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"
#include "statespace/estados.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TFichaArcoConSalidaProgramable

void TFichaArcoConSalidaProgramable::Rec(TCosa_RecLnk& r) {
  TFichaArco::Rec(r);
  r.addCampoDef("NPasosDePreAviso", NPasosDePreAviso, 0, 0, "0");
  r.addCampoDef("NPasosDeDesconexion", NPasosDeDesconexion, 0, 0, "0");
  r.addCampoDef("NPasosAntesNuevaProg", NPasosAntesNuevaProg, 0, 0, "0");
  r.addCampoDef("CostoPorDesconexion", CostoPorDesconexion, 0, 0, "0.0");
}

// ---------------------------------------------------------------------------
// TArcoConSalidaProgramable

TArcoConSalidaProgramable::TArcoConSalidaProgramable(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                     const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                     TNodo* nodoA_, TNodo* nodoB_, std::unique_ptr<TFichasLPD> lpd_)
    : TArco(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodoA_, nodoB_, std::move(lpd_)) {
  // The base's constructor named its own card class.
  lpd->claseFicha = ClaseDeFicha();
}

void TArcoConSalidaProgramable::Rec(TCosa_RecLnk& r) {
  TArco::Rec(r);
  r.addCampoDef("X_Desc_Ini", X_Desc_Ini, 0, 0, "0");
}

std::string TArcoConSalidaProgramable::DescClase() const { return "Arco con salida programable."; }

void TArcoConSalidaProgramable::PublicarVariables() {
  TArco::PublicarVariables();
  PublicarVariableNI("X_Desc", "pasos", X_Desc, true);
  PublicarVariableNR("dCF", "USD", 12, 2, dCF, true);
}

void TArcoConSalidaProgramable::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TArco::PrepararMemoria(catalogo, globs_);
  // Back to no index, so that a use of the state before DimensionarEstado fails in estados()
  // rather than reaching an index of an earlier run.
  ixd = -1;
  ivae1 = ivarDec = 0;
  const TFichasDe<TFichaArcoConSalidaProgramable> fichas(*this, "PrepararMemoria");
  if (fichas.Count() == 0) return;
  const TFichaArcoConSalidaProgramable& primera = *fichas.getItem(0);
  fichas.chequear([&](const TFichaArcoConSalidaProgramable& f, const TChequeoDatos& c) {
    // The grid of the state is fixed once: every card must keep it.
    for (auto [clave, v, v0] :
         {std::tuple<const char*, int32_t, int32_t>{"NPasosDePreAviso", f.NPasosDePreAviso, primera.NPasosDePreAviso},
          {"NPasosDeDesconexion", f.NPasosDeDesconexion, primera.NPasosDeDesconexion},
          {"NPasosAntesNuevaProg", f.NPasosAntesNuevaProg, primera.NPasosAntesNuevaProg}}) {
      c.noNegativo(clave, v);
      if (v != v0)
        c.rechazar("\"" + std::string(clave) + "\" = " + std::to_string(v) + " difiere del de la primera ficha (" +
                   std::to_string(v0) + "): el estado no puede cambiar de rango");
    }
    c.finito("CostoPorDesconexion", f.CostoPorDesconexion);
    return std::string();
  });
  const int32_t P = primera.NPasosDePreAviso, DA = primera.NPasosDeDesconexion + primera.NPasosAntesNuevaProg;
  if (X_Desc_Ini < -DA || X_Desc_Ini > P)
    throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() + ", ficha del " +
                         primera.fecha.AsStrYMD() + ": \"X_Desc_Ini\" = " + std::to_string(X_Desc_Ini) +
                         " debe estar entre " + std::to_string(-DA) + " y " + std::to_string(P));
}

const TFichaArcoConSalidaProgramable& TArcoConSalidaProgramable::fichaSP(const char* operacion) const {
  // The card view checked every card's class when memory was prepared.
  return static_cast<const TFichaArcoConSalidaProgramable&>(ficha(operacion));
}

// Distance between the state and its zero-based index: with D = 2 and A = 1, state -3 is index 0
// and state 0 is index 3.
int32_t TArcoConSalidaProgramable::nDesfase() const {
  const TFichaArcoConSalidaProgramable& f = fichaSP("nDesfase");
  return f.NPasosDeDesconexion + f.NPasosAntesNuevaProg;
}

TAdminEstados& TArcoConSalidaProgramable::estados(const char* operacion) const {
  TAdminEstados* cf = globs ? globs->adminEstados.get() : nullptr;
  if (cf == nullptr || ixd < 0 || static_cast<size_t>(ixd) >= cf->xd.size())
    throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  return *cf;
}

void TArcoConSalidaProgramable::DimensionarEstado(int32_t&, int32_t& nDisc, int32_t&, int32_t&) { ixd = nDisc++; }

void TArcoConSalidaProgramable::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  const TFichaArcoConSalidaProgramable& f = fichaSP("RegistrarVariablesDeEstado");
  adminEstados.Registrar_Discreta(ixd, f.NPasosDePreAviso + nDesfase() + 1, nombre + "_XDesc", "pasos");
}

void TArcoConSalidaProgramable::PosicionarseEnEstrellita() {
  X_Desc = estados("PosicionarseEnEstrellita").xd[static_cast<size_t>(ixd)] - nDesfase();
}

void TArcoConSalidaProgramable::ExportarEstado(bool) {
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr) return;
  estados("ExportarEstado").xd[static_cast<size_t>(ixd)] = X_Desc + nDesfase();
}

void TArcoConSalidaProgramable::EvolucionarEstado() { X_Desc = Xs; }

void TArcoConSalidaProgramable::InicioCronica() {
  TArco::InicioCronica();
  // Xs is set too, so an EvolucionarEstado before any read-back keeps the initial state.
  X_Desc = Xs = X_Desc_Ini;
}

bool TArcoConSalidaProgramable::enServicio() const {
  // With D = 2 and A = 1 the arc is out in states 1, -3 and -2, that is D + 1 steps, and in
  // service in -1, 0 and from 2 up.
  return X_Desc != 1 && X_Desc >= -fichaSP("enServicio").NPasosAntesNuevaProg;
}

void TArcoConSalidaProgramable::PrepararPaso() {
  // The condition terminal of a plain arc does not apply: the outage is
  // the optimisation's.
  const TFichaArcoConSalidaProgramable& f = fichaSP("PrepararPaso");
  const int32_t DA = nDesfase();
  // The move as a difference of states, where the index offset cancels. With P = 3 and D + A = 3:
  // -2 gives +1, 3 gives -1, 1 gives -4 (landing on -3) and 0 gives +3, the jump of an outage
  // being programmed.
  const int32_t delta = X_Desc < 0 ? 1 : X_Desc >= 2 ? -1 : X_Desc == 1 ? -(DA + 1) : f.NPasosDePreAviso;
  TAdminEstados* cf = globs->adminEstados.get();
  // Without a future cost (a simulation with none) no state is worth more.
  dCF =
      cf ? estados("PrepararPaso").deltaCF_DiscretaInterpolado(ixd, globs->kPasoCF + 1, delta) * globs->fActPaso : 0.0;
}

void TArcoConSalidaProgramable::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t&) {
  ivar1 = ivar;
  // Cleared at every count, since the column of an earlier step in state 0 would otherwise still
  // be pointed at.
  ivarDec = ivae1 = 0;
  if (!enServicio()) return;
  ivar += globs->NPostes;
  if (X_Desc == 0) {
    // The decision sits just after the flows: with 4 postes and ivar at 10, flows take 10 to 13,
    // the decision 14, and the next actor starts at 15.
    ivarDec = ivar++;
    ivae1 = ivae++;
  }
}

void TArcoConSalidaProgramable::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (!enServicio()) return;
  const TFichaArcoConSalidaProgramable& f = fichaSP("CargarProblema");
  const int32_t a = nodoA->ires, b = nodoB->ires;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const int32_t x = ivar1 + k;
    spx.setElem(a + k, x, -1.0);
    spx.setElem(b + k, x, f.rendimiento[k]);
    spx.setElem(spx.nf, x, -f.peaje[k] * globs->durpos[k]);
  }
  // In state 0 the future cost change is paid only if the outage is chosen: dCF = -500 with a cost
  // of 200 gives +300, which favours it. In the other states the move is unavoidable, so it shifts
  // the objective's value without touching the dispatch.
  if (X_Desc == 0)
    spx.setElem(spx.nf, ivarDec, -(dCF + f.CostoPorDesconexion));
  else
    spx.acumElem(spx.nf, spx.nc, -dCF);
}

void TArcoConSalidaProgramable::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (!enServicio()) return;
  const TFichaArcoConSalidaProgramable& f = fichaSP("FijarCotas");
  for (int32_t k = 0; k < globs->NPostes; ++k) spx.set_cotaSup(ivar1 + k, f.PMax[k]);
  // Same condition as in the count; in other states ivarDec is 0 and is no column of this arc.
  if (X_Desc == 0) spx.set_entera(ivae1, ivarDec, 1);
}

void TArcoConSalidaProgramable::LeerResultados(const TLectorSolucion& spx, int32_t) {
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  for (TDAofNReal* v : {&P, &Costo, &PA, &PB, &CostoCongestion}) std::fill(v->begin(), v->end(), 0.0);
  const TFichaArcoConSalidaProgramable& f = fichaSP("LeerResultados");
  if (!enServicio()) {
    std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
    std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
    // The state moves on although there is no flow to read. With P = 3, D = 2 and A = 1 a whole
    // outage runs 0, 3, 2, 1, -3, -2, -1, 0.
    Xs = X_Desc < 0 ? X_Desc + 1 : -nDesfase();
    return;
  }
  // The whole toll: factorPeajeCDP plays no part here.
  cdp = leerFlujos(spx, f);
  if (X_Desc == 0) {
    // Absorbs the solver's rounding: 0.95 becomes 1.15 and reads as 1, while 0.6 becomes 0.8 and
    // reads as 0.
    if (std::trunc(spx.valorVariable(ivarDec) + 0.2) == 1.0) {
      Xs = f.NPasosDePreAviso;
      cdp += f.CostoPorDesconexion;
    } else {
      Xs = 0;
    }
  } else {
    // State 1 was handled as out of service above, so the countdown here goes no lower than 1.
    Xs = X_Desc < 0 ? X_Desc + 1 : X_Desc - 1;
  }
}

bool TArcoConSalidaProgramable::NombreVariable(int32_t ivar, std::string& s) const {
  // The card test must come before enServicio(), which throws when no card is in force. The
  // decision column lies past the flow range and gets no name here.
  if (globs == nullptr || fichaActiva == nullptr || !enServicio() || ivar < ivar1 || ivar >= ivar1 + globs->NPostes)
    return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

void TArcoConSalidaProgramable::Dump(std::ostream& f, char prefijo) const {
  TArco::Dump(f, prefijo);
  f << '\n';
}

namespace uarcoconsalidaprogramable {
void registrarClases() {
  registrarClaseActor<TArcoConSalidaProgramable>("TArcoConSalidaProgramable");
  registrarClase<TFichaArcoConSalidaProgramable>("TFichaArcoConSalidaProgramable");
}
void finalizarClases() {}
}  // namespace uarcoconsalidaprogramable

}  // namespace zelbar
