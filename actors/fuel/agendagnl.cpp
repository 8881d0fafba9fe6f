/*
 * Aligns a cargo schedule with the steps of a run and prices one cargo under three outcomes.
 * preparar must run before posicion gives meaningful positions, which cargo then looks up.
 * calcularCostos is independent of the alignment and uses the prices held at the time of the call,
 * so it has to be repeated if they change.
 */
#include "actors/fuel/agendagnl.h"

#include <cmath>

namespace zelbar {

TAgendaCargosGNL::TAgendaCargosGNL(int32_t capa_, const TFecha& FechaInicioAgenda_, NReal VGNL_m3_, NReal precioAgenda_,
                                   NReal precioSpot_, NReal precioDesvio_, TDAOfBoolean CargoAgendado_)
    : TCosa(capa_),
      FechaInicioAgenda(FechaInicioAgenda_),
      VGNL_m3(VGNL_m3_),
      precioAgenda(precioAgenda_),
      precioSpot(precioSpot_),
      precioDesvio(precioDesvio_),
      CargoAgendado(std::move(CargoAgendado_)) {}

void TAgendaCargosGNL::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("FechaInicioAgenda", FechaInicioAgenda, 0, 0, "0");
  r.addCampoDef("MesCierre", MesCierre, 0, 0, "0");
  r.addCampoDef("DiaCierre", DiaCierre, 0, 0, "0");
  r.addCampoDef("MesInicio", MesInicio, 0, 0, "0");
  r.addCampoDef("DiaInicio", DiaInicio, 0, 0, "0");
  r.addCampoDef("VGNL_m3", VGNL_m3, 0, 0, "0.0");
  r.addCampoDef("precioAgenda", precioAgenda, 0, 0, "0.0");
  r.addCampoDef("precioSpot", precioSpot, 0, 0, "0.0");
  r.addCampoDef("precioDesvio", precioDesvio, 0, 0, "0.0");
  r.addCampoDef("nPasosPreAviso_CompraSpot", nPasosPreAviso_CompraSpot, 0, 0, "0");
  r.addCampoDef("nPasosPreAviso_DesvioCargo", nPasosPreAviso_DesvioCargo, 0, 0, "0");
  r.addCampoDef("CargoAgendado", CargoAgendado, 0, 0, "");
}

// Dates count in days, hence the factor 24. A run starting 3 steps into the schedule gets offset
// 2, so its step 1 reads position 3; at 2.5 steps the ceiling gives the same offset. Starting 2
// steps early gives offset -3, and step 3 is the first to reach position 0.
void TAgendaCargosGNL::preparar(const TFecha& inicio, NReal horasPaso) {
  NReal x = (inicio.dt - FechaInicioAgenda.dt) * 24.0 / horasPaso;
  const NReal entero = std::nearbyint(x);
  // Without this snap, rounding noise such as 3.0000001 would go up to 4 and shift every cargo by
  // one step.
  if (std::fabs(x - entero) <= 1e-6) x = entero;
  offset = static_cast<int32_t>(std::ceil(x)) - 1;
}

bool TAgendaCargosGNL::cargo(int32_t pos) const {
  return pos >= 0 && static_cast<size_t>(pos) < CargoAgendado.size() && CargoAgendado[static_cast<size_t>(pos)] != 0;
}

// A diverted cargo costs the agreed price less what the diversion obtains: at 10 and 8 USD/MMBTU
// the net is 2 per MMBTU. It turns negative when diverting pays more than the agreed price.
void TAgendaCargosGNL::calcularCostos(NReal e, NReal pcs) {
  const NReal E = VGNL_m3 * e * pcs * kMMBTU_por_J;  // MMBTU in one cargo
  costoAgendado = E * precioAgenda;
  costoDesvio = E * (precioAgenda - precioDesvio);
  costoSpot = E * precioSpot;
}

namespace uagendagnl {
void registrarClases() { registrarClase<TAgendaCargosGNL>("TAgendaCargosGNL"); }
void finalizarClases() {}
}  // namespace uagendagnl

}  // namespace zelbar
