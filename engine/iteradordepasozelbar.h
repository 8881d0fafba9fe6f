// Helpers that iterate inside a simulated step. The room owns at most one
// (iteradorDePaso) and calls it at the start of the step, before each pass
// and after each solve, where it may ask for another pass.
//
// The only implementation is the load flow's, which lives in a library above
// the engine: it registers a factory here at start-up, and the room asks the
// factory for its iterator when its hook lists are built. A room that asks
// for the load flow in a program without one is refused with a message, not
// run without it.
#pragma once

#include <functional>
#include <memory>

namespace zelbar {

class TSalaDeJuego;

class TIteradorDePasoZelbar {
 public:
  virtual ~TIteradorDePasoZelbar() = default;
  virtual void InicioDelPaso() = 0;
  // True asks the room for another pass of the step.
  virtual bool EvaluarIteracion() = 0;
  virtual void PrepararIteracion() = 0;
};

using TFabricaIteradorDePaso = std::function<std::unique_ptr<TIteradorDePasoZelbar>(TSalaDeJuego&)>;

// Set once at start-up, before any room prepares (an empty one removes it);
// rooms of every thread read it while they prepare.
void setFabricaIteradorFlucar(TFabricaIteradorDePaso fabrica);
// Empty when the program has no load flow.
TFabricaIteradorDePaso getFabricaIteradorFlucar();

}  // namespace zelbar
