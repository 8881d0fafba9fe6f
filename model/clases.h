// Every persistent class of the model library in one call, its modules in
// the program's start-up order (app/registrodeclases.h keeps the program's
// whole table). Tests, benchmarks and fuzzers call one pair per library they
// read things of, lowest library first, once per process.
#pragma once

#include <span>

namespace zelbar {

// A module's registrar and finaliser, as a library lists them.
struct TRegistradorDeModulo {
  void (*registrarClases)();
  void (*finalizarClases)();
};

// First to last: every registrar when registrar, else every finaliser.
void ejecutarRegistradores(std::span<const TRegistradorDeModulo> modulos, bool registrar);

namespace model {
// ucosa comes first: it creates the catalogue, so this pair is called before
// any other library's; finalising it empties the whole catalogue.
void registrarClases();
void finalizarClases();
}  // namespace model

}  // namespace zelbar
