// How a multi-thread run is sized and split: the effective thread and task
// counts from the requested ones, and contiguous ranges of stars or
// chronicles, one per task.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zelbar {

struct TConteosMH {
  int32_t nHilos = 1;
  int32_t nTareas = 1;
};

// nHilos is nHilosPedidos, or nNucleos when -1; nTareas is nTareasPedidas,
// or nHilos when -1. With limite >= 0 (a simulation's chronicle count) the
// tasks are at most limite and the threads at most the tasks. A count of 0
// or below -1, and a limit of 0 (nothing to split), are refused naming them.
TConteosMH ConteosEfectivos(int32_t nHilosPedidos, int32_t nTareasPedidas, int32_t nNucleos, int32_t limite = -1);

// desde .. hasta in nTareas consecutive ranges (inclusive ends), the first
// (n mod nTareas) one item longer; a range is empty (first > last) when
// there are fewer items than tasks. nTareas < 1 is refused.
std::vector<std::pair<int32_t, int32_t>> RepartirRango(int32_t desde, int32_t hasta, int32_t nTareas);

}  // namespace zelbar
