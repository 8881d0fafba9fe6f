// Arbitrary bytes as an hourly data file (the detailed demand's): the
// reader refuses what is no such file, and a file shorter than its dates
// say or an instant outside them with its message, never reading out of
// bounds.
#include "actors/demandadetallada.h"
#include "fuzz/comun.h"

using namespace zelbar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ruta = fuzz::escribir("horarios.bin", fuzz::comoTexto(data, size));
  std::unique_ptr<TDatosHorariosDetallados> d;
  try {
    d = std::make_unique<TDatosHorariosDetallados>(ruta);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const double ini = d->fechaIni, fin = d->fechaFin + 1.0;
  // Inside: start, middle, the last half hour; outside: either side.
  for (const double t : {ini, ini + 0.5 * (fin - ini), fin - 1.0 / 48, ini - 0.5, fin + 0.5, ini, fin - 1.0 / 48}) {
    try {
      (void)d->valor(t);
    } catch (const std::runtime_error&) {
    }
  }
  TDAofNReal semana(168);
  try {
    d->ReadBuff(semana, ini);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
