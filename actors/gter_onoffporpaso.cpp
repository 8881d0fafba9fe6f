/*
 * Builds and reads back the step problem of a plant that commits its units once for the whole
 * step. ContarVariablesYRestricciones reserves N power columns followed by the count column A, or
 * leaves ivar1 at 0 when no unit is available, and the later calls take that as their sign to
 * skip. CargarProblema and FijarCotas fill the reserved places from the values the base class
 * prepared, and both must see the same forcing. LeerResultados then turns the solution into
 * powers, prices, costs and income.
 */
#include "actors/gter_onoffporpaso.h"

#include <ostream>

#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

namespace {
// The bound of the power columns over what the capacity rows allow.
constexpr NReal kHolguraCota = 1.1;
}  // namespace

// Writes the card as one row of tab-separated cells. The fourth is the mean cost at full power
// from the card's own figures, without price index or cv_NoCombustible: PMin = 20, PMax = 100,
// cv_min = 60 and cv = 50 give (80·50 + 60·20) / 100 = 52. The eight dashes fill columns this card
// has no value for.
void TFichaGTer_OnOffPorPaso::escribirCeldas(std::ostream& f) const {
  auto celda = [&f](NReal x, int decimales) { f << FloatToStrF(x, TFloatFormat::ffFixed, 8, decimales) << '\t'; };
  celda(PMin, 1);
  celda(PMax, 1);
  celda(cv_min, 2);
  celda(PMax > epsilonDeMaquina ? ((PMax - PMin) * cv + cv_min * PMin) / PMax : cv, 2);
  celda(cv, 2);
  celda(disp, 2);
  for (int k = 0; k < 8; ++k) f << "-\t";
  f << '\n';
}

TGTer_OnOffPorPaso::TGTer_OnOffPorPaso(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                       const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                       std::unique_ptr<TFichasLPD> lpd_)
    : TGTer_OnOff(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, std::move(lpd_),
                  "TFichaGTer_OnOffPorPaso") {}

std::string TGTer_OnOffPorPaso::DescClase() const {
  return "Generador térmico con encendido y apagado por paso de tiempo";
}

void TGTer_OnOffPorPaso::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableNI("NMaqsDespachadas", "-", NMaqsDespachadas, true);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMaxDisponible", "[MW]", 6, 1, PMaxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_OnOffPorPaso::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer_OnOff::PrepararMemoria(catalogo, globs_);
  NMaqsDespachadas = 0;
  acoples_.assign(static_cast<size_t>(globs->NPostes), TFichaAcopleVEntera{});
}

// Advances the shared counters by exactly what the plant uses: with 4 postes and the energy cap, 5
// columns, 1 integer slot and 5 rows. The indices are reset first so that a step without units
// does not keep the previous step's places.
void TGTer_OnOffPorPaso::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  ivar1 = ivae1 = ires1 = 0;
  if (NMaqsDisponibles <= 0) return;
  const int32_t n = globs->NPostes;
  ivar1 = ivar;
  ivar += n + 1;
  ivae1 = ivae;
  ivae += 1;
  ires1 = ires;
  ires += n;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires += 1;
}

void TGTer_OnOffPorPaso::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t m0 = nodo->ires;
  const int32_t a = ivar1 + n;
  const bool forzado = forzamientoActivo();
  const bool conEMax = fichaActiva->HayRestriccionEmaxPasoDeTiempo;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i;
    const NReal h = globs->durpos[i];
    spx.setElem(m0 + i, x, 1.0);
    spx.setElem(m0 + i, a, PMin);
    // Under a forcing the power column is fixed, perhaps above what the units allow, so the
    // capacity row gets no terms that could contradict it.
    if (!forzado) {
      spx.setElem(ires1 + i, x, -1.0);
      spx.setElem(ires1 + i, a, PxMax);
    }
    if (conEMax) spx.setElem(ires1 + n, x, -h);
    // Costs enter the objective with a minus sign.
    spx.setElem(spx.nf, x, -cv * h);
  }
  const NReal H = globs->horasDelPaso;
  if (conEMax) {
    // A holds for the whole step, so its minimum block uses H hours at once, while each power
    // column counts only the hours of its poste.
    spx.setElem(ires1 + n, a, -fichaActiva->PMin * H);
    spx.setElem(ires1 + n, spx.nc, fichaActiva->EmaxPasoDeTiempo);
  }
  spx.setElem(spx.nf, a, -c0 * H);
}

// Without a forcing the powers get a bound 10 % above capacity, which leaves the capacity row as
// the limit whose multiplier the price reading uses. With one, each power is fixed at what exceeds
// the minimum blocks: P = 130, A = 3 and PMin = 20 give 70 MW.
void TGTer_OnOffPorPaso::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t a = ivar1 + n;
  const bool forzado = forzamientoActivo();
  const int32_t A = forzado ? aForzado() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i;
    if (forzado)
      spx.set_variableFija(x, fichaForzamiento->P[0] - A * PMin);
    else
      spx.set_cotaSup(x, NMaqsDisponibles * PxMax * kHolguraCota);
    acoples_[static_cast<size_t>(i)] = TFichaAcopleVEntera{x, ires1 + i};
  }
  // Declares A as an integer from 0 to the available units, tied to each power column and its
  // capacity row. Fixing it for a forcing comes afterwards and narrows that range to one value.
  spx.set_EnteraConAcoples(ivae1, a, NMaqsDisponibles, acoples_);
  if (forzado) spx.set_variableFija(a, A);
}

void TGTer_OnOffPorPaso::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t n = globs->NPostes;
  if (ivar1 == 0) {
    leerSinUnidades();
    NMaqsDespachadas = 0;
    return;
  }
  const NReal H = globs->horasDelPaso;
  Ingreso_PorDisponibilidad = PMaxDisponible * H * fichaActiva->PagoPorDisponibilidad_USD_MWh;
  // The solver's value is converted to an integer before use, so that powers and costs rest on a
  // whole number of units.
  const int32_t A = enteroLeido(spx.valorVariable(ivar1 + n));
  NMaqsDespachadas = A;
  NReal X = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i;
    const NReal h = globs->durpos[i];
    const NReal px = spx.valorVariable(x);
    // The column holds only the power above the minimum, so the minimum blocks are added back: A =
    // 2, PMin = 20 and px = 30 give 70 MW.
    P[i] = px + A * PMin;
    Costo[i] = A > 0 ? (A * c0 + px * cv) * h : 0.0;
    X += px * h;
    leerPrecioConMinimo(spx, i, x, ires1 + i, A, costoMedioPlena);
  }
  // Equals the sum of Costo over the postes when units run: the hourly cost applies to all H hours
  // and X is the energy above the minimum.
  cdp = A * c0 * H + cv * X;
  Ingreso_PorEnergia = (A * PMin * H + X) * cve;
}

// The power columns are numbered from 1 and the last one, ivar1 + N, is the unit count.
bool TGTer_OnOffPorPaso::NombreVariable(int32_t ivar, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ivar < ivar1 || ivar > ivar1 + n) return false;
  s = nombre + (ivar < ivar1 + n ? "_P[MW]" + std::to_string(ivar - ivar1 + 1) : std::string("_A[MW]"));
  return true;
}

namespace ugter_onoffporpaso {
void registrarClases() {
  registrarClaseActor<TGTer_OnOffPorPaso>("TGTer_OnOffPorPaso");
  registrarClase<TFichaGTer_OnOffPorPaso>("TFichaGTer_OnOffPorPaso");
}
void finalizarClases() {}
}  // namespace ugter_onoffporpaso

}  // namespace zelbar
