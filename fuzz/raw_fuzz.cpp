// Arbitrary text as a RAW network file: the reader refuses what is no
// network, naming the line; what it accepts is set up and solved without
// reading out of bounds. The solver's memory is capped low so that each
// input stays quick; a larger network is refused as the program refuses one
// above the machine's memory.
#include <sstream>

#include "fuzz/comun.h"
#include "loadflow/flucar.h"

using namespace zelbar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream f{std::string(fuzz::comoTexto(data, size))};
  std::ostringstream consola;
  try {
    TFlucar caso(f, "red.raw", consola);
    caso.sala->memoriaDisponible = 8u << 20;
    caso.prepararSistema();
    (void)caso.resolverConDesbalance(kToleranciaFlucarIterador);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
