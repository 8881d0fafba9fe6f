/*
 * Picks or blends the dry and wet monthly rates for a lake according to how its inflow compares
 * with a very dry one.
 */
#include "actors/evaporacion.h"

#include <stdexcept>
#include <string>

namespace zelbar {

NReal evaporacionDelLago(int32_t mes, NReal QA, NReal QaMuySeco) {
  if (mes < 1 || mes > 12)
    throw std::runtime_error("evaporacionDelLago: mes fuera de rango (" + std::to_string(mes) + ")");
  const auto m = static_cast<size_t>(mes);
  const NReal humeda = kEvaporacionHumedaMensual[m];
  // Tested before the division, so a zero or negative QaMuySeco is never the divisor.
  if (QaMuySeco <= 1.0) return humeda;
  const NReal r = QA / QaMuySeco;
  const NReal seca = kEvaporacionSecaMensual[m];
  if (r <= 1.0) return seca;
  if (r >= 7.21) return humeda;
  // With QA at 4.105 times QaMuySeco, alfa is 3.105 / 6.21 = 0.5, the mean of both rates.
  const long double alfa = (static_cast<long double>(r) - 1.0L) / 6.21L;
  return static_cast<NReal>(alfa * humeda + (1.0L - alfa) * seca);
}

}  // namespace zelbar
