// The best objective of a mixed-integer problem as written (before or after
// its solve), found by solving one LP for every combination of its integer
// values, each between 0 and its upper bound (the variables coupled to a 0
// fixed at 0); -inf when none is feasible. Header only: it needs the
// numerical library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numerics/mipsimplex.h"

namespace zelbar::pruebas {

inline NReal optimoPorEnumeracion(const TMIPSimplex& mip) {
  const auto n = static_cast<size_t>(mip.NEnteras);
  std::vector<int32_t> v(n, 0), tope(n);
  for (size_t k = 0; k < n; ++k) tope[k] = static_cast<int32_t>(std::lround(mip.cotaSup(mip.enteras[k])));
  NReal mejor = -std::numeric_limits<NReal>::infinity();
  for (;;) {
    auto lp = TSimplex::CreateCopia(mip);
    for (size_t k = 0; k < n; ++k) {
      lp->set_variableFija(mip.enteras[k], v[k]);
      if (v[k] == 0)
        for (const TFichaAcopleVEntera& a : mip.acoples[k])
          if (a.VarAcoplada > 0) lp->set_variableFija(a.VarAcoplada, 0.0);
    }
    if (lp->resolver() == TCodigoSimplex::Optimo) mejor = std::max(mejor, lp->valorObjetivo());
    size_t k = 0;
    while (k < n && ++v[k] > tope[k]) v[k++] = 0;
    if (k == n) break;
  }
  return mejor;
}

}  // namespace zelbar::pruebas
