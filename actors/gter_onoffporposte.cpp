/*
 * Puts a thermal plant, whose number of running machines is chosen afresh in each poste, into the
 * step's linear problem and reads its solution back. A step first reserves columns, integer slots
 * and rows, then loads coefficients, sets bounds and, once solved, turns the solution into power,
 * cost, prices and income. These phases share ivar1, ivae1 and ires1, fixed by the count, so the
 * count must come first, with the active card and the available machines already known. ivar1 == 0
 * tells the later phases that the plant has no columns.
 */
#include "actors/gter_onoffporposte.h"

#include <algorithm>

#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

void TFichaGTer_OnOffPorPoste::recTrasCostos(TCosa_RecLnk& r) {
  r.addCampoDef("rendimiento_pmin", rendimiento_pmin, 80, 0, "0.0");
  r.addCampoDef("rendimiento_pmax", rendimiento_pmax, 80, 0, "0.0");
}

TGTer_OnOffPorPoste::TGTer_OnOffPorPoste(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                         const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                         std::unique_ptr<TFichasLPD> lpd_)
    : TGTer_OnOff(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, std::move(lpd_),
                  "TFichaGTer_OnOffPorPoste") {}

std::string TGTer_OnOffPorPoste::DescClase() const { return "Generador térmico con encendido y apagado por poste"; }

// Calls the TGTer version directly, so anything TGTer_OnOff might publish itself is not added;
// what this actor shows has to be listed here.
void TGTer_OnOffPorPoste::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableNI("MaxNMaqsDespachadas", "-", MaxNMaqsDespachadas, false);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 2, cv, true);
  PublicarVariableNR("cve", "[USD/MWh]", 6, 2, cve, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMaxDisponible", "[MW]", 6, 1, PMaxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_OnOffPorPoste::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer_OnOff::PrepararMemoria(catalogo, globs_);
  // Sized once per poste; LeerResultados indexes and refills this array without resizing it.
  NMaqsDespachadas.assign(static_cast<size_t>(globs->NPostes), 0);
}

void TGTer_OnOffPorPoste::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  // Cleared before the early return so that a step without machines does not keep the previous
  // step's indices. With 3 postes and ivar = 10, x takes columns 10 to 12 and A takes 13 to 15.
  ivar1 = ivae1 = ires1 = 0;
  if (NMaqsDisponibles <= 0) return;
  const int32_t n = globs->NPostes;
  ivar1 = ivar;
  ivar += 2 * n;
  ivae1 = ivae;
  ivae += n;
  ires1 = ires;
  ires += n;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires += 1;
}

void TGTer_OnOffPorPoste::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t m0 = nodo->ires;
  const bool forzado = forzamientoActivo();
  const bool conEMax = fichaActiva->HayRestriccionEmaxPasoDeTiempo;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j, a = ivar1 + n + j;
    const NReal h = globs->durpos[j];
    spx.setElem(m0 + j, x, 1.0);
    spx.setElem(m0 + j, a, PMin);
    // Under a forcing FijarCotas fixes both x and A, so the row tying x to A gets no coefficients
    // and cannot contradict the fixed values.
    if (!forzado) {
      spx.setElem(ires1 + j, x, -1.0);
      spx.setElem(ires1 + j, a, PxMax);
    }
    // The cap counts the whole output, minimum included: with 2 machines, PMin 20, x = 30 and h =
    // 4, the poste uses (40 + 30)·4 = 280 MWh of it.
    if (conEMax) {
      spx.setElem(ires1 + n, x, -h);
      spx.setElem(ires1 + n, a, -h * fichaActiva->PMin);
    }
    spx.setElem(spx.nf, x, -cv * h);
    spx.setElem(spx.nf, a, -c0 * h);
  }
  if (conEMax) spx.setElem(ires1 + n, spx.nc, fichaActiva->EmaxPasoDeTiempo);
}

void TGTer_OnOffPorPoste::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const bool forzado = forzamientoActivo();
  const int32_t A = forzado ? aForzado() : 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j, a = ivar1 + n + j;
    // The single forced power P[0] holds in every poste, and x takes what the minimums leave: P =
    // 100 with A = 2 and PMin = 30 fixes x at 40.
    if (forzado) spx.set_variableFija(x, fichaForzamiento->P[0] - A * PMin);
    spx.set_EnteraConAcople(ivae1 + j, a, NMaqsDisponibles, x, ires1 + j);
    if (forzado) spx.set_variableFija(a, A);
  }
}

void TGTer_OnOffPorPoste::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t n = globs->NPostes;
  // Reset before the branch because the maximum is only ever raised in the loop and the branch
  // without columns returns early.
  MaxNMaqsDespachadas = 0;
  if (ivar1 == 0) {
    leerSinUnidades();
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    return;
  }
  Ingreso_PorDisponibilidad = PMaxDisponible * globs->horasDelPaso * fichaActiva->PagoPorDisponibilidad_USD_MWh;
  cdp = 0.0;
  NReal E = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j;
    const NReal h = globs->durpos[j];
    const int32_t a = enteroLeido(spx.valorVariable(ivar1 + n + j));
    const NReal px = spx.valorVariable(x);
    NMaqsDespachadas[j] = a;
    P[j] = a * PMin + px;
    // With no machine running, cost is exactly 0 and the poste adds nothing to cdp or E, even if
    // the solver leaves a small residue in x.
    Costo[j] = a > 0 ? (a * c0 + px * cv) * h : 0.0;
    if (a > 0) {
      cdp += Costo[j];
      E += P[j] * h;
      MaxNMaqsDespachadas = std::max(MaxNMaqsDespachadas, a);
    }
    leerPrecioConMinimo(spx, j, x, ires1 + j, a, costoMedioPlena);
  }
  Ingreso_PorEnergia = E * cve;
}

bool TGTer_OnOffPorPoste::NombreVariable(int32_t ivar, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + 2 * n) return false;
  // Offsets below n are x columns, the rest A columns: with n = 3, offset 4 gives "_A[MW]2".
  const int32_t k = ivar - ivar1;
  s = nombre + (k < n ? "_P[MW]" + std::to_string(k + 1) : "_A[MW]" + std::to_string(k - n + 1));
  return true;
}

namespace ugter_onoffporposte {
void registrarClases() {
  registrarClaseActor<TGTer_OnOffPorPoste>("TGTer_OnOffPorPoste");
  registrarClase<TFichaGTer_OnOffPorPoste>("TFichaGTer_OnOffPorPoste");
}
void finalizarClases() {}
}  // namespace ugter_onoffporposte

}  // namespace zelbar
