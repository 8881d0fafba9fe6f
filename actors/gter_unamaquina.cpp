/*
 * Common machinery for one-machine thermal plants: it derives the step's costs, reserves and fills
 * the machine's part of the linear problem, bounds it and reads the postes back. A derived actor
 * drives it in that order, calling either contar or sinColumnas each step. The choice made there,
 * kept in ivar1, conA_ and conEMax_, decides the layout that loading, bounds, read-back and names
 * all rely on, so it must not change between them.
 */
#include "actors/gter_unamaquina.h"

#include <ostream>
#include <stdexcept>

#include "actors/forzamientos.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

namespace {
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

std::string TGTer_UnaMaquina::InfoAdicional() const { return {}; }

void TGTer_UnaMaquina::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // Refused here because cargarMaquina reads the node's first row without checking the pointer.
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  acoples_.assign(static_cast<size_t>(globs->NPostes), TFichaAcopleVEntera{});
  NMaqsDisponibles = 0;
  PMaxDisponible = dCF = 0.0;
  // Until a step is counted, the name lookups then find no columns and return false.
  sinColumnas();
}

void TGTer_UnaMaquina::DimensionarEstado(int32_t&, int32_t& nDisc, int32_t&, int32_t&) { ixd = nDisc++; }

// Meaningful only when the step holds the decision; otherwise this index lies just past the
// machine's own columns.
int32_t TGTer_UnaMaquina::columnaA() const { return ivar1 + globs->NPostes; }

// For PMin 20, PMax 100, cv_min 60, cv 50, non-fuel cost 5 and f = 1: PxMax = 80, c0 = 65·20 =
// 1300, cv = 55 and the mean cost at full power is (55·80 + 1300)/100 = 57. The epsilon test
// avoids dividing by a zero PMax.
void TGTer_UnaMaquina::fijarValoresDelPaso(NReal PMinFicha, NReal PMaxFicha, NReal cv_min, NReal cvFicha,
                                           NReal cv_NoCombustible, NReal f) {
  PMin = PMinFicha;
  PxMax = PMaxFicha - PMinFicha;
  c0 = (cv_min * f + cv_NoCombustible) * PMinFicha;
  cv = cvFicha * f + cv_NoCombustible;
  costoMedioPlena = PMaxFicha > epsilonDeMaquina ? (cv * PxMax + c0) / PMaxFicha : cv;
}

void TGTer_UnaMaquina::sinColumnas() {
  ivar1 = ivae1 = ires1 = 0;
  conA_ = conEMax_ = false;
}

// With 3 postes and a cap, a step with the decision takes 4 columns, 1 integer slot and 4 rows;
// without it, 3 columns, no slot and 1 row.
void TGTer_UnaMaquina::contar(int32_t& ivar, int32_t& ivae, int32_t& ires, bool conA, bool conEMax) {
  const int32_t n = globs->NPostes;
  conA_ = conA;
  conEMax_ = conEMax;
  ivar1 = ivar;
  ivar += conA ? n + 1 : n;
  ires1 = ires;
  if (conA) {
    ivae1 = ivae;
    ivae += 1;
    ires += n;
  } else {
    ivae1 = 0;
  }
  if (conEMax) ires += 1;
}

void TGTer_UnaMaquina::cargarMaquina(TEscritorProblema& spx, NReal EmaxPasoDeTiempo) const {
  const int32_t n = globs->NPostes;
  const NReal H = globs->horasDelPaso;
  const int32_t m0 = nodo->ires;
  const int32_t a = columnaA();
  // The cap row follows the coupling rows, so it moves to the first row when there are none.
  const int32_t e = conA_ ? ires1 + n : ires1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i;
    const NReal h = globs->durpos[i];
    spx.setElem(m0 + i, x, 1.0);
    if (conA_) {
      spx.setElem(m0 + i, a, PMin);
      spx.setElem(ires1 + i, x, -1.0);
      spx.setElem(ires1 + i, a, PxMax);
    } else {
      // The balance's constant cell is added to, not set, so that what is already in it is kept.
      spx.acumElem(m0 + i, spx.nc, PMin);
    }
    if (conEMax_) spx.setElem(e, x, -h);
    spx.setElem(spx.nf, x, -cv * h);
  }
  if (conEMax_) {
    if (conA_) {
      spx.setElem(e, a, -PMin * H);
      spx.setElem(e, spx.nc, EmaxPasoDeTiempo);
    } else {
      spx.setElem(e, spx.nc, EmaxPasoDeTiempo - PMin * H);
    }
  }
  // Accumulated so that a switching cost already placed in this cell survives.
  if (conA_)
    spx.acumElem(spx.nf, a, -c0 * H);
  else
    spx.acumElem(spx.nf, spx.nc, -c0 * H);
}

// A negative cotaX sets no upper bound, leaving x to be limited by its coupling row; without A
// there is no such row, so the caller has to pass the limit.
void TGTer_UnaMaquina::fijarCotasMaquina(TEscritorProblema& spx, NReal cotaX, int32_t cotaA) {
  const bool forzado = forzamientoActivo();
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const int32_t x = ivar1 + i;
    if (forzado)
      spx.set_variableFija(x, fichaForzamiento->P[0] - PMin);
    else if (cotaX >= 0.0)
      spx.set_cotaSup(x, cotaX);
    acoples_[static_cast<size_t>(i)] = TFichaAcopleVEntera{x, ires1 + i};
  }
  if (!conA_) return;
  // Needs the list complete, since this one integer switches x off in every poste.
  spx.set_EnteraConAcoples(ivae1, columnaA(), cotaA, acoples_);
  if (forzado) spx.set_variableFija(columnaA(), cotaA);
}

// The energy returned leaves out the minimum: x = 30, PMin = 20 and h = 2 give P = 50 but add only
// 60 MWh, so a caller wanting the total must add PMin's share.
NReal TGTer_UnaMaquina::leerPostes(const TLectorSolucion& spx, int32_t A) {
  NReal E = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const int32_t x = ivar1 + i;
    const NReal px = spx.valorVariable(x);
    P[i] = px + A * PMin;
    E += px * globs->durpos[i];
    // Row 0 stands for no coupling row when the step has no A.
    leerPrecioConMinimo(spx, i, x, conA_ ? ires1 + i : 0, A, costoMedioPlena);
  }
  return E;
}

// A null list passes, as do entries of another card class and cards with no types.
void TGTer_UnaMaquina::exigirUnaMaquina(const char* mensaje) const {
  if (!lpdUnidades) return;
  for (int32_t i = 0; i < lpdUnidades->Count(); ++i) {
    const auto* f = dynamic_cast<const TFichaUnidades*>(lpdUnidades->getItem(i));
    if (f != nullptr && f->nTipos() > 0 && f->UnidadesDisponibles(0) > 1)
      throw EDatosErroneos(ClassName() + ".PrepararFichas: " + ClaseNombre() + ", la ficha de unidades del " +
                           f->fecha.AsStrYMD() + " da " + std::to_string(f->UnidadesDisponibles(0)) +
                           " máquinas: " + mensaje);
  }
}

// costos and estado are written as received, so they must bring their own prefix and line ends.
void TGTer_UnaMaquina::volcarMaquina(std::ostream& f, char prefijo, const std::string& costos,
                                     const std::string& estado, NReal PMaxFicha, bool hayEMax,
                                     NReal EmaxPasoDeTiempo) const {
  f << prefijo << "c0[USD/MWh]= " << fijo(c0) << '\n';
  f << prefijo << "cv[USD/MWh]= " << fijo(cv) << '\n';
  f << costos;
  f << prefijo << "PMin[MW]= " << fijo(PMin) << '\n';
  f << prefijo << "PMAx[MW]= " << fijo(PMaxFicha) << '\n';
  f << prefijo << "PxMax[MW]= " << fijo(PxMax) << '\n';
  f << prefijo << "PMaxDisponible[MW]= " << fijo(PMaxDisponible) << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << estado;
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (hayEMax ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << fijo(EmaxPasoDeTiempo) << '\n';
  f << '\n';
}

bool TGTer_UnaMaquina::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivar1 == 0 || globs == nullptr) return false;
  const int32_t n = globs->NPostes;
  // The column after the last x belongs to this machine only when A exists.
  if (ivar < ivar1 || ivar > ivar1 + n || (ivar == ivar1 + n && !conA_)) return false;
  s = nombre + (ivar < ivar1 + n ? "_P[MW]" + std::to_string(ivar - ivar1 + 1) : std::string("_A[MW]"));
  return true;
}

bool TGTer_UnaMaquina::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ivar1 == 0 || globs == nullptr || ires < ires1) return false;
  // With 3 postes and ires1 = 8, coupling rows are 8 to 10 and the cap is 11; without A the cap is
  // 8.
  const int32_t nA = conA_ ? globs->NPostes : 0;
  if (ires < ires1 + nA) {
    s = nombre + "_res-A" + std::to_string(ires - ires1 + 1);
    return true;
  }
  if (conEMax_ && ires == ires1 + nA) {
    s = nombre + "_res-EMax";
    return true;
  }
  return false;
}

}  // namespace zelbar
