/*
 * Binding stores in each element the bus objects the room returns for its bus numbers, which
 * activo() later tests for null.
 */
#include "loadflow/actorflucar.h"

#include "loadflow/salaflucar.h"

namespace zelbar {

void TActorMonoBarra::enlazarBarras() { barra = sala->enlazar(this, I); }

void TActorBiBarra::enlazarBarras() {
  barraA = sala->enlazar(this, I);
  barraB = sala->enlazar(this, J);
}

void TActorTriBarra::enlazarBarras() {
  barraA = sala->enlazar(this, I);
  barraB = sala->enlazar(this, J);
  barraC = sala->enlazar(this, K);
}

}  // namespace zelbar
