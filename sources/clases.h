// Every persistent class of the sources library in one call, its modules in
// the program's start-up order (app/registrodeclases.h keeps the program's
// whole table). Tests, benchmarks and fuzzers call one pair per library they
// read things of, lowest library first, once per process.
#pragma once

namespace zelbar::sources {
void registrarClases();
void finalizarClases();
}  // namespace zelbar::sources
