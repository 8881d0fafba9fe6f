// The thirteen run events: seven of an optimisation, six of a simulation.
// The engine raises each through the matching callback of the room's
// TGlobs (procOptInicio .. procSimFin); the monitor manager runs the
// procedures hooked to it. An event's name is the text the monitor
// definitions file and the messages use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/cosa.h"

namespace zelbar {

enum class TEventoOptSim : uint8_t {
  E_Opt_Inicio = 0,
  E_Opt_InicioCalculosEtapa = 1,
  E_Opt_InicioCronicaSorteos = 2,
  E_Opt_PrepararPaso_ps = 3,
  E_Opt_FinCronicaSorteos = 4,
  E_Opt_FinCalculosEtapa = 5,
  E_Opt_Fin = 6,
  E_Sim_Inicio = 7,
  E_Sim_InicioCronica = 8,
  E_Sim_InicioPaso = 9,
  E_Sim_FinPaso = 10,
  E_Sim_FinCronica = 11,
  E_Sim_Fin = 12,
};
using enum TEventoOptSim;

inline constexpr int32_t kNEventosOptSim = 13;

inline constexpr size_t indiceEvento(TEventoOptSim e) { return static_cast<size_t>(e); }

// "Opt_Inicio" .. "Sim_Fin"; "?" for a value that is no event.
std::string TEventoOptSimToString(TEventoOptSim evento);
// The event whose name is exactly the text (case counts); raises
// "Evento no registrado: " + texto.
TEventoOptSim StringToTEventoOptSim(const std::string& texto);
// 2 for an optimisation event, 1 for a simulation event, -1 for any other
// value.
int32_t tipoEventoOptSim(TEventoOptSim evento);

// One (event, procedure number) pair of a monitor reference.
struct TEventoProc {
  TEventoOptSim evento = E_Opt_Inicio;
  int32_t idProc = 0;
};
using TDAOfEventoProc = std::vector<TEventoProc>;

// One text per event, indexed by the event's value.
using TDAofMsgs = std::array<std::string, kNEventosOptSim>;

// A persistent holder of one text per event. Registered so that files that
// name it read; no monitor uses it.
class TEventoOptSimMsgs : public TCosa {
 public:
  TDAofMsgs mensajes;

  TEventoOptSimMsgs() : TCosa(-1) {}
  void setMensaje(TEventoOptSim evento, const std::string& texto);
};

namespace ueventosoptsim {
// Registers TEventoOptSimMsgs.
void registrarClases();
void finalizarClases();
}  // namespace ueventosoptsim

}  // namespace zelbar
