// International trade: the common base of spot markets and trade contracts,
// held in the room's list "ComercioInternacional". So far it is what the room
// holds and tells apart; the markets come with their own classes.
#pragma once

#include "actors/actornodal.h"

namespace zelbar {

class TComercioInternacional : public TActorUniNodal {
 public:
  using TActorUniNodal::TActorUniNodal;
};

}  // namespace zelbar
