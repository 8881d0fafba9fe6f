// Every persistent class of the actors library in one call, its modules in
// the program's start-up order (app/registrodeclases.h keeps the program's
// whole table). Tests, benchmarks and fuzzers call one pair per library they
// read things of, lowest library first, once per process.
#pragma once

#include <span>

#include "model/clases.h"

namespace zelbar::actors {
// The library's modules, in start-up order.
std::span<const TModuloDeClases> modulos();
void registrarClases();
void finalizarClases();
}  // namespace zelbar::actors
