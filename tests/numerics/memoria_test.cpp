#include "numerics/memoria.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zelbar {
namespace {

// The system's two accounts of the physical memory agree: the kernel's
// MemTotal (kB) and the page count the helper multiplies out.
TEST(Memoria, LaDeLaMaquinaEsLaDeProcMeminfo) {
  std::ifstream f("/proc/meminfo");
  std::string clave;
  uint64_t kB = 0;
  while (f >> clave && clave != "MemTotal:") f.ignore(1 << 10, '\n');
  if (!(f >> kB)) GTEST_SKIP() << "sin /proc/meminfo";
  const uint64_t m = memoriaDeLaMaquina();
  EXPECT_GE(m, kB * 1024 - 4096);
  EXPECT_LE(m, kB * 1024 + 4096);
}

}  // namespace
}  // namespace zelbar
