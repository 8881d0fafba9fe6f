/*
 * Takes the machine's memory from sysconf, falls back to parsing /proc/meminfo when either sysconf
 * value is not positive, and formats byte counts for messages.
 */
#include "numerics/memoria.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <string>

namespace zelbar {

namespace {

// MemTotal of /proc/meminfo, in bytes; 0 when it cannot be read.
uint64_t memTotal() {
  std::ifstream f("/proc/meminfo");
  std::string linea;
  while (std::getline(f, linea)) {
    if (!linea.starts_with("MemTotal:")) continue;
    // 9 is the length of "MemTotal:"; the blanks after it must go because from_chars does not skip
    // them.
    size_t i = 9;
    while (i < linea.size() && linea[i] == ' ') ++i;
    uint64_t kB = 0;
    const auto r = std::from_chars(linea.data() + i, linea.data() + linea.size(), kB);
    if (r.ec == std::errc() && kB > 0) return kB * 1024;
  }
  return 0;
}

}  // namespace

uint64_t memoriaDeLaMaquina() {
  const long paginas = sysconf(_SC_PHYS_PAGES);
  const long tamanio = sysconf(_SC_PAGESIZE);
  if (paginas > 0 && tamanio > 0) return static_cast<uint64_t>(paginas) * static_cast<uint64_t>(tamanio);
  const uint64_t t = memTotal();
  return t > 0 ? t : std::numeric_limits<uint64_t>::max();
}

std::string textoBytes(uint64_t bytes) {
  // The shift rounds down: 1048575 bytes prints as 0 MB.
  return std::to_string(bytes) + " bytes (" + std::to_string(bytes >> 20) + " MB)";
}

}  // namespace zelbar
