// Arbitrary bytes as a series file: the reader refuses what is no series
// file, naming it, without reading out of bounds or asking for memory the
// file cannot fill; what it accepts holds every value it declares.
#include <cmath>

#include "fuzz/comun.h"
#include "sources/seriesdedatos.h"

using namespace zelbar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ruta = fuzz::escribir("series.txt", fuzz::comoTexto(data, size));
  try {
    TSeriesDeDatos s(ruta);
    volatile NReal suma = 0;
    for (int32_t c = 1; c <= s.NCronicas; ++c) {
      s.activarCronica(c);
      for (int32_t k = 0; k < s.NSeries; ++k) {
        const TVectR& v = s.getSerie(k);
        if (v.n != s.NPuntos) abort();
        for (int32_t j = 1; j <= v.n; ++j) suma = suma + v[j];
      }
    }
    if (!std::isfinite(s.dtEntrePuntosDias) || !std::isfinite(s.fechaPrimeraMuestra)) abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
