// Arbitrary bytes as a cost-function file: the reader refuses what is no
// function without reading out of bounds, and what it accepts answers the
// queries of a simulation and writes what reads back the same.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "statespace/estados.h"

using namespace zelbar;

namespace {
std::filesystem::path carpeta;
std::string entrada, salida, salida2;

std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void borrarCarpeta() {
  std::error_code ec;
  std::filesystem::remove_all(carpeta, ec);
}

void consultar(TAdminEstados& a) {
  const int32_t filas = a.nPuntosT - 1 < 6 ? a.nPuntosT - 1 : 6;
  for (int32_t k = 1; k <= filas; ++k) {
    NReal dInc, dDec;
    a.CF_Interpolado(k);
    a.CF_Estrella(k);
    for (int32_t i = 0; i < a.nVarsContinuas; ++i) {
      a.dCF_Interpolado(i, k, dInc, dDec);
      a.dCF_Estrella(i, k, dInc, dDec);
      a.deltaCF_Continua(i, k, 0.5);
    }
    for (int32_t j = 0; j < a.nVarsDiscretas; ++j) a.deltaCF_DiscretaInterpolado(j, k, 0);
  }
  a.PrimeraEstrella();
  for (int n = 0; n < 16 && a.SiguienteEstrella(); ++n) a.SetXsDesdeEstrella();
  std::ostringstream texto;
  a.constelacion->EscribirDescripcion(texto, true);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string plantilla = (std::filesystem::temp_directory_path() / "zelbar_cf_fuzz_XXXXXX").string();
  if (!mkdtemp(plantilla.data())) abort();
  carpeta = plantilla;
  entrada = (carpeta / "entrada.bin").string();
  salida = (carpeta / "salida.bin").string();
  salida2 = (carpeta / "salida2.bin").string();
  atexit(borrarCarpeta);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream f(entrada, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  std::unique_ptr<TAdminEstados> a;
  try {
    a = TAdminEstados::CreateDesdeArchivo(entrada);
  } catch (const std::runtime_error&) {
    return 0;
  }
  consultar(*a);
  // What was read writes, reads and writes again to the same bytes.
  a->GuardarEnArchivo(salida);
  auto b = TAdminEstados::CreateDesdeArchivo(salida);
  consultar(*b);
  b->GuardarEnArchivo(salida2);
  if (leer(salida) != leer(salida2)) abort();
  return 0;
}
