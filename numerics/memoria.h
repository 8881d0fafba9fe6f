// The machine's memory, the budget that inputs asking for large arrays are
// checked against before anything is allocated: on an overcommitting system
// an allocation beyond it does not fail cleanly, it gets the process killed.
#pragma once

#include <cstdint>
#include <string>

namespace zelbar {

// Bytes of physical memory (sysconf, else MemTotal of /proc/meminfo); the
// largest value when neither says.
uint64_t memoriaDeLaMaquina();

// "<n> bytes (<n / 2^20> MB)", for the messages that compare sizes.
std::string textoBytes(uint64_t bytes);

}  // namespace zelbar
