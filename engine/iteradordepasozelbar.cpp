#include "engine/iteradordepasozelbar.h"

#include <mutex>
#include <utility>

namespace zelbar {

namespace {

// Written at start-up and read only while rooms prepare, never in a step:
// the lock costs nothing where it matters and keeps a late writer safe.
std::mutex& cerrojoFabrica() {
  static std::mutex m;
  return m;
}

TFabricaIteradorDePaso& fabricaFlucar() {
  static TFabricaIteradorDePaso f;
  return f;
}

}  // namespace

void setFabricaIteradorFlucar(TFabricaIteradorDePaso fabrica) {
  std::lock_guard<std::mutex> l(cerrojoFabrica());
  fabricaFlucar() = std::move(fabrica);
}

TFabricaIteradorDePaso getFabricaIteradorFlucar() {
  std::lock_guard<std::mutex> l(cerrojoFabrica());
  return fabricaFlucar();
}

}  // namespace zelbar
