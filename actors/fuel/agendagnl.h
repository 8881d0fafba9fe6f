// The schedule of LNG cargoes of a regasification plant: one flag per step
// from FechaInicioAgenda, set where a contracted cargo arrives, and the
// prices of a scheduled, a spot and a diverted cargo (USD/MMBTU).
//
// Alignment. A run starting x steps after the schedule's first step reads
// the schedule at position(k) = k + offset for its step k (from 1):
// offset = ceil(x) - 1, so a run starting on a step of the schedule reads it
// from that step; x within 1e-6 of a whole number counts as that number.
#pragma once

#include <cstdint>
#include <string>

#include "model/cosa.h"
#include "model/fechas.h"

namespace zelbar {

// m3 of gas in one m3 of LNG.
inline constexpr NReal kM3GasPorM3GNL = 610.0;
// MMBTU in one joule.
inline constexpr NReal kMMBTU_por_J = 9.478171203133171e-10;

class TAgendaCargosGNL : public TCosa {
 public:
  TFecha FechaInicioAgenda;
  int32_t MesCierre = 0, DiaCierre = 0, MesInicio = 0, DiaInicio = 0;  // stored only
  NReal VGNL_m3 = 0.0;                                                 // m3 of LNG per cargo
  NReal precioAgenda = 0.0;                                            // USD/MMBTU
  NReal precioSpot = 0.0;
  NReal precioDesvio = 0.0;                                               // obtained for a diverted cargo
  int32_t nPasosPreAviso_CompraSpot = 0, nPasosPreAviso_DesvioCargo = 0;  // stored only
  TDAOfBoolean CargoAgendado;

  // Run-time: the offset and the three cargo costs, USD.
  int32_t offset = 0;
  NReal costoAgendado = 0.0, costoDesvio = 0.0, costoSpot = 0.0;

  TAgendaCargosGNL() = default;
  TAgendaCargosGNL(int32_t capa, const TFecha& FechaInicioAgenda, NReal VGNL_m3, NReal precioAgenda, NReal precioSpot,
                   NReal precioDesvio, TDAOfBoolean CargoAgendado);

  void Rec(TCosa_RecLnk& r) override;

  // Aligns the schedule with a run starting on inicio, steps of horasPaso.
  void preparar(const TFecha& inicio, NReal horasPaso);
  int32_t posicion(int32_t k) const { return k + offset; }
  // Whether a scheduled cargo arrives at pos; none outside the schedule.
  bool cargo(int32_t pos) const;
  // The three costs of one cargo for e kg of gas per m3 of LNG and an upper
  // heating value pcs (J/kg).
  void calcularCostos(NReal e, NReal pcs);
};

namespace uagendagnl {
// Registers TAgendaCargosGNL.
void registrarClases();
void finalizarClases();
}  // namespace uagendagnl

}  // namespace zelbar
