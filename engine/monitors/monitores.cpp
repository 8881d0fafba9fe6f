#include "engine/monitors/monitores.h"

#include <algorithm>
#include <stdexcept>

namespace zelbar {

int32_t TMonitores::darRefProc(const std::string& nombreProc, TEventoOptSim) {
  throw std::runtime_error(ClassName() + ".darRefProc: Procedimiento no registrado " + nombreProc);
}

void TMonitores::metodoNoRegistrado(const std::string& prefijo, int32_t idProc) const {
  throw std::runtime_error(prefijo + "Metodo no registrado para " + ClassName() + std::to_string(idProc));
}

void FreeAndNilMonitor(std::unique_ptr<TMonitores>& monitor) { monitor.reset(); }

TDAOfEventoProc SortTDAOfEventoByProc(const TDAOfEventoProc& pares) {
  TDAOfEventoProc r = pares;
  std::stable_sort(r.begin(), r.end(), [](const TEventoProc& a, const TEventoProc& b) { return a.idProc < b.idProc; });
  return r;
}

}  // namespace zelbar
