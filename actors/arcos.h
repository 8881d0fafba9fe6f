// Transmission arcs: a one-way link from nodoA to nodoB. So far the class is
// what the room holds in its list "arcs" and tells apart from other actors;
// its cards and step problem come with the arc itself.
#pragma once

#include "actors/actornodal.h"

namespace zelbar {

class TArco : public TActorBiNodal {
 public:
  using TActorBiNodal::TActorBiNodal;
};

}  // namespace zelbar
