/*
 * Counts how many values of a variable fall in each interval and publishes the counts for other
 * monitors. TReferenciaMonHistograma owns the counts, and the TMonHistograma it creates increments
 * them in place. Releasing the monitor sets them back to zero.
 */
#include "engine/monitors/referenciamonhistograma.h"

#include <algorithm>
#include <cmath>

#include "model/vardefs.h"

namespace zelbar {

namespace {
// A fixed bound, not the largest real: values at or above it are not counted.
constexpr NReal kTope = 1.7e308;
}  // namespace

TMonHistograma::TMonHistograma(std::shared_ptr<TVarDef> def_, const TDAofNReal& intervalos, TDAofNInt& conteos_)
    : def(std::move(def_)), limites(intervalos), conteos(conteos_) {
  // The extra limit closes the last interval: limits 10 and 20 give three counts, and a value of
  // exactly 10 goes to the second, since it must be below a limit to count there.
  limites.push_back(kTope);
  conteos.assign(limites.size(), 0);
}

// The first limit above the value picks the count, so the limits need to be in ascending order.
void TMonHistograma::Acumular() {
  const NReal x = def->AsNR();
  // NaN compares false with every limit.
  for (size_t i = 0; i < limites.size(); ++i)
    if (x < limites[i]) {
      ++conteos[i];
      return;
    }
}

std::unique_ptr<TProcWrapper> TMonHistograma::resolverRefProc(int32_t idProc) {
  if (idProc == 1) return envolver(this, 1, &TMonHistograma::Acumular);
  metodoNoRegistrado("", idProc);
}

void TReferenciaMonHistograma::Rec(TCosa_RecLnk& r) {
  TReferenciaMonUniVar::Rec(r);
  r.addCampoDef("intervalos", intervalos, 0, 0, "[0| ]");
}

void TReferenciaMonHistograma::PublicarVariables() {
  TReferenciaMonUniVar::PublicarVariables();
  // One more than the limits, the same size TMonHistograma assigns, so the published length does
  // not change when a monitor is created.
  conteos_.assign(intervalos.size() + 1, 0);
  PublicarVariableVNI(*this, "Histograma", "", conteos_, false);
}

void TReferenciaMonHistograma::crearMonitor(const TListaMonitoreables& monitoreables) {
  std::shared_ptr<TVarDef> v = resolverVariable(monitoreables, "En el monitor ");
  monitor = std::make_unique<TMonHistograma>(std::move(v), intervalos, conteos_);
}

void TReferenciaMonHistograma::liberarMonitor() {
  TReferenciaMonUniVar::liberarMonitor();
  std::fill(conteos_.begin(), conteos_.end(), 0);
}

const TDAofString& TReferenciaMonHistograma::clasesVarDefAceptadas() const {
  static const TDAofString c{"TVarDef_NR", "TVarDef_NI", "TVarDef_B"};
  return c;
}

namespace ureferenciamonhistograma {
void registrarClases() { registrarClase<TReferenciaMonHistograma>("TReferenciaMonHistograma"); }
void finalizarClases() {}
}  // namespace ureferenciamonhistograma

}  // namespace zelbar
