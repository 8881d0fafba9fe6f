// A fuel, held in the room's list "Combustibles" (not an actor). So far it is
// what the room holds, filters by layer and prepares before the actors; its
// cards and conversion factors come with the fuel network.
#pragma once

#include "model/participemercado.h"

namespace zelbar {

class TCombustible : public TCosaParticipeDeMercado {
 public:
  using TCosaParticipeDeMercado::TCosaParticipeDeMercado;
};

}  // namespace zelbar
