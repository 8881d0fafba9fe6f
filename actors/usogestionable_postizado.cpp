/*
 * Takes a fraction of another actor's demand off the node in each poste and lets the step problem
 * put the same total energy back in the postes where it is worth most. PrepararPaso computes the
 * power removed and its energy from the demand's PD, so the demand must have its values for the
 * step by then. ContarVariablesYRestricciones fixes the first column and the row that loading,
 * bounds, reading and naming all use. LeerResultados turns the solution into net power and direct
 * utility.
 */
#include "actors/usogestionable_postizado.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/demandas.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {
const char* const kNombreFila = "sum( pdpp[iposte]* dupos[iposte] ; iposte ) = EnergiaGestionableDelPaso ";
std::string f3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 15, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaUsoGestionable_postizado

TFichaUsoGestionable_postizado::TFichaUsoGestionable_postizado(int32_t capa_, const TFecha& fecha_,
                                                               std::unique_ptr<TPeriodicidad> periodicidad_,
                                                               TDAofNReal fdpp_, TDAofNReal uvpp_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), fdpp(std::move(fdpp_)), uvpp(std::move(uvpp_)) {}

void TFichaUsoGestionable_postizado::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fdpp", fdpp, 0, 0, "");
  r.addCampoDef("uvpp", uvpp, 0, 0, "");
}

std::string TFichaUsoGestionable_postizado::InfoAdicional() const { return "Uso Gestionable."; }

// ---------------------------------------------------------------------------
// TUsoGestionable_postizado

TUsoGestionable_postizado::TUsoGestionable_postizado(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                     const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                     TNodo* nodo_, TDemanda* demanda_, std::unique_ptr<TFichasLPD> lpd_)
    : TActorUniNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      Demanda(demanda_) {
  adoptarLpd(std::move(lpd_));
}

void TUsoGestionable_postizado::adoptarLpd(std::unique_ptr<TFichasLPD> l) {
  // A null list becomes an empty one, so lpd is never null afterwards. Owner and card class are
  // set again below because a list passed in, such as one just read, may not carry this actor's.
  lpd = l ? std::move(l) : std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TUsoGestionable_postizado::Rec(TCosa_RecLnk& r) {
  TActorUniNodal::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
  r.addCampoDef("Demanda", Demanda, 0, 0, "");
}

void TUsoGestionable_postizado::AfterRead(int32_t version, int32_t idHilo) {
  TActorUniNodal::AfterRead(version, idHilo);
  // The active card belongs to the list, so a pointer kept from before the read could refer to a
  // card that is gone.
  fichaActiva = nullptr;
  adoptarLpd(std::move(lpd));
}

std::string TUsoGestionable_postizado::DescClase() const { return "Uso Gestionable Postizado"; }

void TUsoGestionable_postizado::PublicarVariables() {
  TActorUniNodal::PublicarVariables();
  PublicarVariableNR("UtilidadDirectaDelpaso", "[USD]", 6, 1, udp, true);
  PublicarVariableVNR("pdpp", "[MW]", 6, 1, pdpp, true, true);
  PublicarVariableVNR("pgpp", "[MW]", 6, 1, pgpp, true, true);
}

void TUsoGestionable_postizado::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorUniNodal::PrepararMemoria(catalogo, globs_);
  const std::string donde = ClassName() + ".PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(donde + " no tiene \"nodo\"");
  // Checked here because PrepararPaso reads the demand's PD without testing the pointer.
  if (Demanda == nullptr) throw EDatosErroneos(donde + " no tiene \"Demanda\": la demanda cuya parte gestiona");
  const auto N = static_cast<size_t>(globs->NPostes);
  pgpp.assign(N, 0.0);
  pdpp.assign(N, 0.0);
  energiaDelPaso = 0.0;
  ivar1 = ires1 = 0;
  const TFichasDe<TFichaUsoGestionable_postizado> fichas(*this, "PrepararMemoria");
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaUsoGestionable_postizado& f = *fichas.getItem(i);
    // Short arrays repeat their last value and empty ones become zeros: with 4 postes, {0.2, 0.3}
    // becomes {0.2, 0.3, 0.3, 0.3}. The step methods index by poste without checking lengths, so
    // every card must be filled here, not just the active one.
    for (TDAofNReal* a : {&f.fdpp, &f.uvpp})
      if (a->size() < N) a->resize(N, a->empty() ? 0.0 : a->back());
  }
  fichas.chequear([](const TFichaUsoGestionable_postizado& f, const TChequeoDatos& c) {
    // A fraction above 1 would remove more than the demand itself. Entries beyond the number of
    // postes are checked too, and the message counts from 1.
    for (size_t k = 0; k < f.fdpp.size(); ++k) c.enRango("fdpp[" + std::to_string(k + 1) + "]", f.fdpp[k], 0.0, 1.0);
    c.finitos("uvpp", f.uvpp);
    return std::string();
  });
}

void TUsoGestionable_postizado::PrepararFichas(TCatalogo* catalogo) {
  TActorUniNodal::PrepararFichas(catalogo);
  TFichasDe<TFichaUsoGestionable_postizado>(*this).preparar(catalogo, fichaActiva);
}

void TUsoGestionable_postizado::PrepararPaso() {
  if (fichaActiva == nullptr)
    throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() + " no tiene ficha en vigor el " +
                             globs->FechaInicioDelPaso.AsStrYMD());
  energiaDelPaso = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    // Demands of 100 MW for 5 h and 50 MW for 10 h, both with fraction 0.2, give 20 MW and 10 MW,
    // and 100 + 100 = 200 MWh for the step.
    pgpp[k] = Demanda->PD[k] * fichaActiva->fdpp[k];
    energiaDelPaso += pgpp[k] * globs->durpos[k];
  }
}

void TUsoGestionable_postizado::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ivar;
  ires1 = ires;
  ivar += globs->NPostes;
  ires += 1;
}

void TUsoGestionable_postizado::CargarProblema(TEscritorProblema& spx, int32_t) {
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const int32_t x = ivar1 + k;
    const NReal h = globs->durpos[k];
    spx.setElem(nodo->ires + k, x, -1.0);
    // Accumulated, not set, because the node's independent term also holds what other actors put
    // there.
    spx.acumElem(nodo->ires + k, spx.nc, pgpp[k]);
    // With the independent term below, the row reads energiaDelPaso - sum of h · pdpp.
    spx.setElem(ires1, x, -h);
    // Since the total energy is fixed, only differences in uvpp between postes move the solution;
    // adding the same amount to all of them shifts the objective by a constant.
    spx.setElem(spx.nf, x, h * fichaActiva->uvpp[k]);
  }
  spx.setElem(ires1, spx.nc, energiaDelPaso);
}

// As an inequality the row would let the problem return less energy than was removed. No upper
// bound is set on the columns, so the 200 MWh of the example could all go to the 5 h poste, as 40
// MW.
void TUsoGestionable_postizado::FijarCotas(TEscritorProblema& spx, int32_t) { spx.set_restriccionIgualdad(ires1); }

void TUsoGestionable_postizado::LeerResultados(const TLectorSolucion& spx, int32_t) {
  // Reset because the loop accumulates, and results may be read more than once.
  udp = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    pdpp[k] = spx.valorVariable(ivar1 + k);
    // Positive where the node is relieved and negative where load is added. With all the example's
    // energy in the first poste, P is 20 - 40 = -20 MW for 5 h and 10 MW for 10 h, which cancels
    // over the step.
    P[k] = pgpp[k] - pdpp[k];
    leerPrecioSpot(spx, ivar1 + k, k, *nodo);
    udp += pdpp[k] * globs->durpos[k] * fichaActiva->uvpp[k];
  }
}

bool TUsoGestionable_postizado::NombreVariable(int32_t ivar, std::string& s) const {
  // Indices count from 1, so ivar1 = 0 means that no columns have been assigned yet and no name
  // can be given.
  if (globs == nullptr || ivar1 < 1 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_pdpp[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

bool TUsoGestionable_postizado::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 < 1 || ires != ires1) return false;
  s = kNombreFila;
  return true;
}

void TUsoGestionable_postizado::Dump(std::ostream& f, char prefijo) const {
  TActorUniNodal::Dump(f, prefijo);
  // Runs over the array, not NPostes, so a dump before PrepararMemoria prints no postes; without
  // an active card the utility is left blank.
  for (size_t k = 0; k < pdpp.size(); ++k) {
    f << prefijo << "Poste: " << k + 1 << '\n';
    f << prefijo
      << "uvpp[USD/MWh]= " << (fichaActiva && k < fichaActiva->uvpp.size() ? f3(fichaActiva->uvpp[k]) : std::string())
      << '\n';
    f << prefijo << "pdpp[MW]= " << f3(pdpp[k]) << '\n';
    f << prefijo << "pgpp[MW]= " << f3(pgpp[k]) << '\n';
  }
  f << '\n';
}

namespace uusogestionable_postizado {
void registrarClases() {
  registrarClaseActor<TUsoGestionable_postizado>("TUsoGestionable_postizado");
  registrarClase<TFichaUsoGestionable_postizado>("TFichaUsoGestionable_postizado");
}
void finalizarClases() {}
}  // namespace uusogestionable_postizado

}  // namespace zelbar
