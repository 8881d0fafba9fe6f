/*
 * Holds one zero-initialised parameter record per time point and converts the records to and from
 * a flat vector. nParametros fixes the packed length that packing allocates and unpacking demands,
 * so all three must agree on skipping record 0 and on the order within a record.
 */
#include "statespace/controladordeterministico.h"

#include <stdexcept>
#include <string>

namespace zelbar {

TGradInfo::TGradInfo(int32_t nVarsContinuas, int32_t nVarsDiscretas)
    : xrRef(static_cast<size_t>(nVarsContinuas)),
      xdRef(static_cast<size_t>(nVarsDiscretas)),
      gradContinuas(static_cast<size_t>(nVarsContinuas)),
      gradDiscretas(static_cast<size_t>(nVarsDiscretas)) {}

TControladorDeterministico::TControladorDeterministico(int32_t nVarsContinuas, int32_t nVarsDiscretas, int32_t n) {
  // Checked before the casts to size_t below, where a negative count would turn into a huge size.
  if (nVarsContinuas < 0 || nVarsDiscretas < 0 || n < 0)
    throw std::runtime_error("TControladorDeterministico.Create: dimensiones negativas (" +
                             std::to_string(nVarsContinuas) + ", " + std::to_string(nVarsDiscretas) + ", " +
                             std::to_string(n) + ")");
  registros.reserve(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) registros.push_back(std::make_unique<TGradInfo>(nVarsContinuas, nVarsDiscretas));
}

// With n = 4, c = 2 and d = 1 this gives (4 - 1) * (2 + 1) = 9.
int32_t TControladorDeterministico::nParametros() const {
  // Without records the unsigned size() - 1 would wrap around, and registros[0] would not exist.
  if (registros.size() < 2) return 0;
  const size_t c = registros[0]->xrRef.size();
  const size_t d = registros[0]->xdRef.size();
  return static_cast<int32_t>((registros.size() - 1) * (c + d));
}

void TControladorDeterministico::empaquetarParametros(TDAofNReal& v) const {
  v.assign(static_cast<size_t>(nParametros()), 0.0);
  if (registros.empty()) return;
  const size_t c = registros[0]->xrRef.size();
  const size_t d = registros[0]->xdRef.size();
  size_t j = 0;
  for (size_t r = 1; r < registros.size(); ++r) {
    const TGradInfo& g = *registros[r];
    for (size_t i = 0; i < c; ++i) v[j++] = g.gradContinuas[i];
    for (size_t i = 0; i < d; ++i) v[j++] = g.gradDiscretas[i];
  }
}

void TControladorDeterministico::desempaquetarParametros(const TDAofNReal& v) {
  // Tested before the first write, so a refused vector leaves every record unchanged.
  if (v.size() != static_cast<size_t>(nParametros()))
    throw std::runtime_error("TControladorDeterministico.desempaquetarParametros: el vector tiene " +
                             std::to_string(v.size()) + " parámetros y el controlador " +
                             std::to_string(nParametros()));
  if (registros.empty()) return;
  const size_t c = registros[0]->xrRef.size();
  const size_t d = registros[0]->xdRef.size();
  size_t j = 0;
  // Must mirror the packing loop: with c = 2 and d = 1, v[2] is record 1's discrete parameter and
  // v[3] starts record 2.
  for (size_t r = 1; r < registros.size(); ++r) {
    TGradInfo& g = *registros[r];
    for (size_t i = 0; i < c; ++i) g.gradContinuas[i] = v[j++];
    for (size_t i = 0; i < d; ++i) g.gradDiscretas[i] = v[j++];
  }
}

}  // namespace zelbar
