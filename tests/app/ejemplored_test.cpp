// The bundled example with the load flow in the step
// (examples/hidrotermico_red.ese on examples/red_ejemplo.raw), run end to
// end by the command-line run's pieces: its files, and a network that can
// neither lose power nor overload leaving the run as it is without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/correrescenario.h"
#include "model/carpetas.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;

const std::string kEjemplos = std::string(ZELBAR_TEST_DATA) + "/../../examples/";

std::string reemplazar(std::string texto, const std::string& de, const std::string& a) {
  const size_t p = texto.find(de);
  if (p == std::string::npos) throw std::runtime_error("no está en el ejemplo: " + de);
  return texto.replace(p, de.size(), a);
}

// The network without resistances: branch records (a quoted circuit as
// their third field) and the impedance lines of transformers (three fields,
// the last the base) get R = 0.
std::string sinResistencias(const std::string& raw) {
  std::istringstream in(raw);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    std::vector<std::string> c;
    std::stringstream ss(l);
    for (std::string x; std::getline(ss, x, ',');) c.push_back(x);
    const bool rama = c.size() > 10 && c[2].find('\'') != std::string::npos && c[0].find('\'') == std::string::npos;
    const bool impedanciaTrafo = c.size() == 3 && c[2].find("100.00") != std::string::npos;
    if (rama) c[3] = " 0.0";
    if (impedanciaTrafo) c[0] = " 0.0";
    if (rama || impedanciaTrafo) {
      l.clear();
      for (size_t k = 0; k < c.size(); ++k) l += (k ? "," : "") + c[k];
    }
    out += l + '\n';
  }
  return out;
}

// A copy of the example and its network in a folder of the test's, and the
// results folder of that copy, both removed at the end.
struct CopiaDelEjemplo {
  pruebas::CarpetaTemporal tmp;
  std::string ruta;
  fs::path resultados;
  CopiaDelEjemplo(const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& cambios,
                  const std::string& raw) {
    std::string t = pruebas::leerArchivo(kEjemplos + "hidrotermico_red.ese");
    for (const auto& [de, a] : cambios) t = reemplazar(t, de, a);
    ruta = tmp / (nombre + ".ese");
    pruebas::escribirArchivo(ruta, t);
    pruebas::escribirArchivo(tmp / "red_ejemplo.raw", raw);
    resultados = fs::path(getDir_RunDir()) / nombre;
    std::error_code ec;
    fs::remove_all(resultados, ec);
  }
  ~CopiaDelEjemplo() {
    std::error_code ec;
    fs::remove_all(resultados, ec);
  }
  TResultadosCorrida correr(int32_t nCronicas) const {
    TSumideroAdvertencias callado;
    return correrEscenario({ruta, "__principal__", nCronicas}, false, &callado);
  }
};

TEST(EjemploConRed, RunsAndWritesTheLoadFlowsFiles) {
  const std::string raw = pruebas::leerArchivo(kEjemplos + "red_ejemplo.raw");
  CopiaDelEjemplo c("ejemplo_red", {}, raw);
  const TResultadosCorrida r = c.correr(3);
  EXPECT_TRUE(std::isfinite(r.valorEsperado));
  EXPECT_GT(r.valorEsperado, 0.0);
  std::vector<std::string> nombres;
  for (const std::string& a : r.archivos) nombres.push_back(fs::path(a).filename().string());
  for (const char* f : {"caso_base.xlt", "hidrotermico_red_Sobrecargas.txt"})
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), f), nombres.end()) << f;
}

// Lossless lines and arc cards of efficiency 1 at the zones' ratings, no
// toll correction: the load flow measures efficiency 1 and no overload, so
// the iterator changes no card and asks no pass.
TEST(EjemploConRed, ALosslessNetworkWithinItsRatingsLeavesTheCostAsItIs) {
  const std::string raw = sinResistencias(pruebas::leerArchivo(kEjemplos + "red_ejemplo.raw"));
  const std::vector<std::pair<std::string, std::string>> tarjetas = {
      {"rendimiento= [1| 0.9800000000];", "rendimiento= [1| 1.0];"},
      {"rendimiento= [1| 0.9800000000];", "rendimiento= [1| 1.0];"},
      {"PMax= [1| 800.0000000000];", "PMax= [1| 900.0];"},
      {"PMax= [1| 800.0000000000];", "PMax= [1| 900.0];"}};
  auto sinIterador = tarjetas;
  sinIterador.push_back({"usarIteradorFlucar= 1;", "usarIteradorFlucar= 0;"});
  CopiaDelEjemplo con("ejemplo_red_con", tarjetas, raw);
  CopiaDelEjemplo sin("ejemplo_red_sin", sinIterador, raw);
  const double a = con.correr(3).valorEsperado, b = sin.correr(3).valorEsperado;
  EXPECT_NEAR(a, b, 1e-9 * std::fabs(b));
}

}  // namespace
}  // namespace zelbar
