/*
 * Turns requested thread and task counts into usable ones and cuts an inclusive range into
 * near-equal consecutive pieces. It is pure arithmetic on the arguments, and bad counts end in
 * EDatosErroneos.
 */
#include "engine/workers/reparto.h"

#include <algorithm>
#include <string>

#include "numerics/errores.h"

namespace zelbar {

namespace {

void chequearPedido(const char* nombre, int32_t n) {
  if (n == 0 || n < -1)
    throw EDatosErroneos(std::string("TGestorSalaMH: ") + nombre + " = " + std::to_string(n) +
                         " no es válido (-1 es el valor por defecto, o un número mayor que 0)");
}

}  // namespace

TConteosMH ConteosEfectivos(int32_t nHilosPedidos, int32_t nTareasPedidas, int32_t nNucleos, int32_t limite) {
  chequearPedido("nHilos", nHilosPedidos);
  chequearPedido("nTareas", nTareasPedidas);
  TConteosMH c;
  c.nHilos = nHilosPedidos == -1 ? std::max(1, nNucleos) : nHilosPedidos;
  c.nTareas = nTareasPedidas == -1 ? c.nHilos : nTareasPedidas;
  if (limite >= 0) {
    if (limite == 0)
      throw EDatosErroneos("TGestorSalaMH: NCronicasSim = 0: no hay crónicas para repartir entre los hilos");
    // Tasks are clamped first because the thread clamp reads the result: 8 threads with default
    // tasks and limite 5 give 5 tasks, then 5 threads.
    c.nTareas = std::min(c.nTareas, limite);
    c.nHilos = std::min(c.nHilos, c.nTareas);
  }
  return c;
}

std::vector<std::pair<int32_t, int32_t>> RepartirRango(int32_t desde, int32_t hasta, int32_t nTareas) {
  if (nTareas < 1) throw EDatosErroneos("TGestorSalaMH: no se puede repartir en nTareas = " + std::to_string(nTareas));
  // Widened to 64 bits before subtracting, so extreme ends cannot overflow; a reversed range
  // counts as 0 items.
  const int64_t n = std::max<int64_t>(0, static_cast<int64_t>(hasta) - desde + 1);
  const int64_t q = n / nTareas, r = n % nTareas;
  std::vector<std::pair<int32_t, int32_t>> rangos;
  rangos.reserve(static_cast<size_t>(nTareas));
  int64_t primero = desde;
  for (int32_t i = 0; i < nTareas; ++i) {
    // For 1 to 10 in 4 tasks, q = 2 and r = 2 give 1-3, 4-6, 7-8 and 9-10.
    const int64_t largo = q + (i < r ? 1 : 0);
    rangos.emplace_back(static_cast<int32_t>(primero), static_cast<int32_t>(primero + largo - 1));
    primero += largo;
  }
  return rangos;
}

}  // namespace zelbar
