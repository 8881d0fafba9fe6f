/*
 * Raises the shared errors for procedure names and numbers a monitor kind does not have, and
 * orders event and procedure pairs.
 */
#include "engine/monitors/monitores.h"

#include <stdexcept>
#include <utility>

namespace zelbar {

int32_t TMonitores::darRefProc(const std::string& nombreProc, TEventoOptSim) {
  throw std::runtime_error(ClassName() + ".darRefProc: Procedimiento no registrado " + nombreProc);
}

void TMonitores::metodoNoRegistrado(const std::string& prefijo, int32_t idProc) const {
  throw std::runtime_error(prefijo + "Metodo no registrado para " + ClassName() + std::to_string(idProc));
}

void FreeAndNilMonitor(std::unique_ptr<TMonitores>& monitor) { monitor.reset(); }

TDAOfEventoProc SortTDAOfEventoByProc(const TDAOfEventoProc& pares) {
  // An insertion sort: stable, and a few pairs need nothing more.
  TDAOfEventoProc r = pares;
  // The strict < leaves equal numbers unswapped, which keeps ties in order: 8, 1, 8 becomes 1, 8,
  // 8 with the first 8 still ahead.
  for (size_t i = 1; i < r.size(); ++i)
    for (size_t j = i; j > 0 && r[j].idProc < r[j - 1].idProc; --j) std::swap(r[j], r[j - 1]);
  return r;
}

}  // namespace zelbar
