// Arbitrary text as a simulation's results file: the readers refuse what is
// no results file, naming the file and line, and read what they accept row
// by row (as one file and as a set of one) without reading out of bounds.
#include "fuzz/comun.h"
#include "postpro/tvorpex.h"

using namespace zelbar;

namespace {

// At most this many rows of an input, so that each stays quick.
constexpr int kFilasMax = 4096;

void recorrer(TResultadoSim& r) {
  const TEncabezadoVorpex& h = *r.encabezado;
  for (size_t c = 0; c < h.propietarios.size() && c < 8; ++c) {
    try {
      const TDAofNInt s = r.IndicesVariable(h.propietarios[c], h.nombres[c]);
      (void)r.SumaProductoConDurpos(s);
    } catch (const std::runtime_error&) {
    }
  }
  (void)r.kPasoDeFecha(h.FechaIniSim + 1.5);
  for (int k = 0; k < kFilasMax && !r.FinDeArchivo(); ++k) r.LeerPaso();
  r.Reiniciar();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::iniciar();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ruta = fuzz::escribir("vorpex_1_x_d00001a00002h0.xlt", fuzz::comoTexto(data, size));
  try {
    TResultadoSim r(ruta);
    recorrer(r);
  } catch (const std::runtime_error&) {
  }
  try {
    TResultadosSim_MultiARchivo r((fuzz::carpeta() / "vorpex_1_x_d*.xlt").string());
    recorrer(r);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
