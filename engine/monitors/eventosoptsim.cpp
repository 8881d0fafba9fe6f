/*
 * Maps the run events to their names and back, and tells optimisation events from simulation ones.
 * It all rests on the enum's numeric values, which index the name table and the message array.
 */
#include "engine/monitors/eventosoptsim.h"

#include <stdexcept>

namespace zelbar {

namespace {

// A name's position is its event's value, so a new event goes in the same place here and in the
// enum. One name too many does not compile; one too few leaves a null pointer at the end.
constexpr std::array<const char*, kNEventosOptSim> kNombres{"Opt_Inicio",
                                                            "Opt_InicioCalculosEtapa",
                                                            "Opt_InicioCronicaSorteos",
                                                            "Opt_PrepararPaso_ps",
                                                            "Opt_FinCronicaSorteos",
                                                            "Opt_FinCalculosEtapa",
                                                            "Opt_Fin",
                                                            "Sim_Inicio",
                                                            "Sim_InicioCronica",
                                                            "Sim_InicioPaso",
                                                            "Sim_FinPaso",
                                                            "Sim_FinCronica",
                                                            "Sim_Fin"};

}  // namespace

std::string TEventoOptSimToString(TEventoOptSim evento) {
  const size_t i = indiceEvento(evento);
  return i < kNombres.size() ? kNombres[i] : "?";
}

TEventoOptSim StringToTEventoOptSim(const std::string& texto) {
  for (size_t i = 0; i < kNombres.size(); ++i)
    if (texto == kNombres[i]) return static_cast<TEventoOptSim>(i);
  throw std::runtime_error("Evento no registrado: " + texto);
}

int32_t tipoEventoOptSim(TEventoOptSim evento) {
  const size_t i = indiceEvento(evento);
  // The order of the values decides: 0 to 6 give 2, 7 to 12 give 1, and 13 or more gives -1.
  if (i <= indiceEvento(E_Opt_Fin)) return 2;
  if (i <= indiceEvento(E_Sim_Fin)) return 1;
  return -1;
}

void TEventoOptSimMsgs::setMensaje(TEventoOptSim evento, const std::string& texto) {
  // A value past the last event raises std::out_of_range instead of writing outside the array.
  mensajes.at(indiceEvento(evento)) = texto;
}

namespace ueventosoptsim {
void registrarClases() { registrarClase<TEventoOptSimMsgs>("TEventoOptSimMsgs"); }
void finalizarClases() {}
}  // namespace ueventosoptsim

}  // namespace zelbar
