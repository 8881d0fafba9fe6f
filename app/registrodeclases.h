// The registration of every persistent class of the program: one table of
// the program's modules in start-up order, each with its registrar and its
// finaliser, walked by a reference-counted pair of calls. Only the call that
// takes the count from 0 to 1 registers, and only the one that brings it
// back to 0 finalises (in the same order, not in reverse).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include "model/clases.h"

namespace zelbar {

inline constexpr size_t kNModulosDelPrograma = 80;

// The program's modules; the first creates the class catalogue every later
// one registers into.
const std::array<TModuloDeClases, kNModulosDelPrograma>& modulosDelPrograma();

class TRegistroDeClases {
 public:
  explicit TRegistroDeClases(std::span<const TModuloDeClases> modulos) : modulos_(modulos) {}

  // counter + 1; the walk with iniciar when it is now 1. A registrar that
  // raises stops the walk; the count stays taken, so the finalisation that
  // brings it back to 0 still runs.
  void registrarClasesDelPrograma();
  // counter - 1 (never below 0); the walk without iniciar when it is now 0.
  void finalizarClasesDelPrograma();
  // First to last: each registrar when iniciar, else each finaliser.
  void ejecutarRegistrosDeClases(bool iniciar) const;
  int32_t contador() const;

 private:
  std::span<const TModuloDeClases> modulos_;
  mutable std::mutex mtx_;
  int32_t contador_ = 0;
};

// The program's registration, over modulosDelPrograma.
TRegistroDeClases& registroDelPrograma();
void registrarClasesDelPrograma();
void finalizarClasesDelPrograma();

}  // namespace zelbar
