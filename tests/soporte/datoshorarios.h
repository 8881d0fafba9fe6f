// Detailed hourly data files for tests: two dates, then one value per hour,
// each a little-endian float64.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/soporte/carpetatemporal.h"

namespace zelbar::pruebas {

inline void escribirDatosHorarios(const std::string& ruta, double fechaIni, double fechaFin,
                                  const std::vector<double>& valores) {
  std::string b;
  auto poner = [&b](double x) {
    const auto u = std::bit_cast<uint64_t>(x);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<char>(u >> (8 * k)));
  };
  poner(fechaIni);
  poner(fechaFin);
  for (double x : valores) poner(x);
  escribirArchivo(ruta, b);
}

// A base year of 8784 hours of 1 from 1 January 2021 (day 44197).
inline void escribirAnioBasePlano(const std::string& ruta) {
  escribirDatosHorarios(ruta, 44197.0, 44197.0 + 365.0, std::vector<double>(8784, 1.0));
}

}  // namespace zelbar::pruebas
