// Managed (shiftable) uses of a demand, held in the room's list
// "UsosGestionables". So far the class is what the room holds and tells
// apart; its cards and step problem come with the managed use itself.
#pragma once

#include "actors/actornodal.h"

namespace zelbar {

class TUsoGestionable_postizado : public TActorUniNodal {
 public:
  using TActorUniNodal::TActorUniNodal;
};

}  // namespace zelbar
