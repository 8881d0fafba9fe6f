// Scenarios: the variants one scenario file describes. A scenario names the
// layers (capa) whose things take part while it is active and the
// future-cost file that belongs to it; the room activates one when it is
// loaded and drops every thing of the other layers.
#pragma once

#include <cstdint>
#include <string>

#include "model/cosaconnombre.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TEscenario_rec : public TCosaConNombre {
 public:
  TDAofNInt capasActivas;
  bool activa = false;  // stored only, as are the three run flags
  std::string descripcion;
  bool run_opt = false;
  bool run_sim = false;
  bool run_vx3 = false;
  // Empty: the room's default name (TSalaDeJuego::nombreArchivoCF).
  std::string archi_CF;

  TEscenario_rec() = default;  // reading
  // Layer 0 only, every flag set, layer 0 itself.
  explicit TEscenario_rec(const std::string& nombre);

  void Rec(TCosa_RecLnk& r) override;
};

// The scenarios of a room, names unique. Made in code it holds the scenario
// "Base"; read from a file, exactly the file's scenarios (maybe none).
class TListaEscenarios : public TListaDeCosasConNombre {
 public:
  TListaEscenarios() = default;  // reading
  explicit TListaEscenarios(const std::string& nombre);

  // The scenario of that name (exact), null when none.
  TEscenario_rec* buscarEscenario(const std::string& nombre) const;
  // The first item that is a scenario; null when none.
  TEscenario_rec* primerEscenario() const;
};

namespace uescenarios {
// Registers TEscenario_rec and TListaEscenarios.
void registrarClases();
void finalizarClases();
}  // namespace uescenarios

}  // namespace zelbar
