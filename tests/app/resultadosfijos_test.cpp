// The result files of the bundled example and of a four-poste variant with
// monotone postes (three chronicles each), pinned by a hash of their bytes:
// the cost function, optres, simcosto and the results file. What only makes
// a run faster must leave every byte as it was; the two lines that carry the
// run's own clock ("Inicio simulación:", "Fin simulación:") are left out.
//
// When a change is meant to move the numbers, the new hashes are printed by
// the failure: check the change's effect first, then take them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/correrescenario.h"
#include "model/carpetas.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the bytes, less the lines that start with the clock labels.
uint64_t huella(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  EXPECT_TRUE(f.good()) << ruta;
  uint64_t h = 1469598103934665603ull;
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.starts_with("Inicio simulación:") || linea.starts_with("Fin simulación:")) continue;
    linea += '\n';
    for (unsigned char c : linea) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

struct TCaso {
  const char* nombre;
  std::vector<std::pair<std::string, std::string>> cambios;
  std::map<std::string, uint64_t> huellas;  // by file name
};

TEST(ResultadosFijos, LosArchivosDelEjemploNoCambian) {
  registrarClasesParaCorrer();
  const TCaso casos[] = {
      {"fijos_ejemplo",
       {},
       {{"CF_Base.bin", 0xcc13c722b870e4e0ull},
        {"optres_31x4_Base.xlt", 0x472fd5c4ed8c0b3eull},
        {"simcosto_31x3_Base.xlt", 0xd80255940d5213a5ull},
        {"vorpex_31_Base_d00001a00003h0.xlt", 0xc3a74a2c97bd8826ull}}},
      {"fijos_cuatro_postes",
       {{"NPostes= 2;", "NPostes= 4;"},
        {"durpos= [2| 40.0000000000, 128.0000000000];", "durpos= [4| 10, 30, 50, 78];"}},
       {{"CF_Base.bin", 0xb3d5d52a7c03bfc4ull},
        {"optres_31x4_Base.xlt", 0x6648878e26b817aull},
        {"simcosto_31x3_Base.xlt", 0x14e43ac0030b648ull},
        {"vorpex_31_Base_d00001a00003h0.xlt", 0x62a91426a6b610a1ull}}},
  };
  std::ifstream f(std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese", std::ios::binary);
  const std::string ejemplo(std::istreambuf_iterator<char>(f), {});
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal tmp;
    std::string texto = ejemplo;
    for (const auto& [de, a] : c.cambios) {
      const size_t p = texto.find(de);
      ASSERT_NE(p, std::string::npos) << de;
      texto.replace(p, de.size(), a);
    }
    const std::string ruta = tmp / (std::string(c.nombre) + ".ese");
    std::ofstream(ruta, std::ios::binary) << texto;
    const fs::path resultados = fs::path(getDir_RunDir()) / c.nombre;
    std::error_code ec;
    fs::remove_all(resultados, ec);
    TSumideroAdvertencias callado;
    const TResultadosCorrida r = correrEscenario({ruta, "__principal__", 3}, false, &callado);
    std::ostringstream tomadas;
    for (const std::string& a : r.archivos) {
      const std::string nombre = fs::path(a).filename().string();
      const uint64_t h = huella(a);
      tomadas << "{\"" << nombre << "\", 0x" << std::hex << h << std::dec << "ull},\n";
      const auto e = c.huellas.find(nombre);
      if (e == c.huellas.end())
        ADD_FAILURE() << "archivo no esperado: " << nombre;
      else
        EXPECT_EQ(h, e->second) << nombre;
    }
    EXPECT_EQ(r.archivos.size(), c.huellas.size());
    if (::testing::Test::HasFailure()) std::cout << "Huellas de " << c.nombre << ":\n" << tomadas.str();
    fs::remove_all(resultados, ec);
  }
}

}  // namespace
}  // namespace zelbar
