// Evaporation from a lake surface: two seasonal tables of evaporated depth,
// one for very dry steps and one for wet ones, mixed by how wet the step's
// own inflow is, as a rate in metres per second. Multiplied by the lake's
// area at the current level it gives the plant's evaporation in m3/s.
//
// The tables are compile-time constants, shared read-only by every room and
// thread.
#pragma once

#include <array>
#include <cstdint>

#include "numerics/xmatdefs.h"

namespace zelbar {

// Millimetres per season (0 = December to February, 1 = March to May,
// 2 = June to August, 3 = September to November).
inline constexpr std::array<NReal, 4> kEvaporacionSecaMm{569.0, 364.0, 276.0, 440.0};
inline constexpr std::array<NReal, 4> kEvaporacionHumedaMm{437.0, 224.0, 184.0, 311.0};

// Millimetres per season to metres per second: 1000 mm/m times the seconds
// of a quarter of a 365-day year.
inline constexpr NReal kMmPorEstacionAMetrosPorSegundo = 7.884e9;

// The season of a month 1..12, as EstacionOfMes gives it.
constexpr int32_t estacionDelMes(int32_t mes) { return mes == 12 ? 0 : mes / 3; }

namespace detalle_evaporacion {
constexpr std::array<NReal, 13> mensual(const std::array<NReal, 4>& tablaMm) {
  std::array<NReal, 13> r{};
  for (int32_t m = 1; m <= 12; ++m)
    r[static_cast<size_t>(m)] = tablaMm[static_cast<size_t>(estacionDelMes(m))] / kMmPorEstacionAMetrosPorSegundo;
  return r;
}
}  // namespace detalle_evaporacion

// Rates in m/s by month, 1..12 (entry 0 unused).
inline constexpr std::array<NReal, 13> kEvaporacionSecaMensual = detalle_evaporacion::mensual(kEvaporacionSecaMm);
inline constexpr std::array<NReal, 13> kEvaporacionHumedaMensual = detalle_evaporacion::mensual(kEvaporacionHumedaMm);

// The rate (m/s) of month mes for an own inflow QA and a very dry inflow
// QaMuySeco (m3/s): the dry value up to QaMuySeco, the wet one from 7.21
// times it, linear between; the wet value when QaMuySeco <= 1. A month
// outside 1..12 raises.
NReal evaporacionDelLago(int32_t mes, NReal QA, NReal QaMuySeco);

}  // namespace zelbar
