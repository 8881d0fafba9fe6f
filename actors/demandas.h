// The base of the electric demands of a node and the room's list of them.
// So far it carries what the room needs to hold demands and tell them apart
// from the other actors; the demand's own data and step problem join it with
// the concrete demands.
#pragma once

#include "actors/actores.h"
#include "actors/actornodal.h"

namespace zelbar {

class TDemanda : public TActorUniNodal {
 public:
  static constexpr const char* kNombreClase = "TDemanda";
  using TActorUniNodal::TActorUniNodal;
};

// The room's list of demands (key "dems").
using TListDemanda = TListaTipada<TDemanda>;

namespace udemandas {
// Registers TListDemanda; TDemanda is never read by itself.
void registrarClases();
void finalizarClases();
}  // namespace udemandas

}  // namespace zelbar
