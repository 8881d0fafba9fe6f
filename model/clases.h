// Every persistent class of the model library in one call, its modules in
// the program's start-up order (app/registrodeclases.h keeps the program's
// whole table). Tests, benchmarks and fuzzers call one pair per library they
// read things of, lowest library first, once per process.
#pragma once

#include <span>

namespace zelbar {

// A module of the program: its name, registrar and finaliser.
struct TModuloDeClases {
  const char* modulo;
  // Both null for a module whose classes are not built yet.
  void (*registrarClases)();
  void (*finalizarClases)();
};

// First to last: every registrar when registrar, else every finaliser.
void ejecutarRegistradores(std::span<const TModuloDeClases> modulos, bool registrar);

namespace model {
// ucosa comes first: it creates the catalogue, so this pair is called before
// any other library's; finalising it empties the whole catalogue.
std::span<const TModuloDeClases> modulos();
void registrarClases();
void finalizarClases();
}  // namespace model

}  // namespace zelbar
