// The deterministic variant of the bundled example (a reservoir valued in
// segments of the future cost, two postes, every unit available so that no
// plant changes the step problem's size) allocates nothing after its first
// step, optimising and simulating: the segments' arrays, the prices and the
// problem's size are kept from the first step on. Every allocation of this
// program goes through the counting operator new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/registrodeclases.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"

namespace zelbar {
namespace {

using pruebas::asignaciones;

// The scenario file copied into the temporary folder and loaded from there,
// its results in the folder too.
std::unique_ptr<TSalaDeJuego> cargarCopia(const pruebas::CarpetaTemporal& tmp, const std::string& origen) {
  static TRegistroDeClases registro(modulosDelPrograma());
  registro.registrarClasesDelPrograma();
  std::ifstream f(origen, std::ios::binary);
  EXPECT_TRUE(f.good()) << origen;
  const std::filesystem::path archivo = tmp.ruta / std::filesystem::path(origen).filename();
  std::ofstream(archivo, std::ios::binary) << std::string(std::istreambuf_iterator<char>(f), {});
  auto sala = TSalaDeJuego::cargarSala(0, archivo.string(), "__principal__");
  sala->dirResultadosCorrida = (tmp.ruta / "res").string() + "/";
  return sala;
}

// Allocations of a simulation without files from the second step of the
// first chronicle to the end; -1 when the run did not get there.
long asignacionesDelLazo(TSalaDeJuego& sala) {
  TGlobs& g = *sala.globs_;
  long alSegundoPaso = -1, alFin = -1;
  g.procSimInicioPaso = [&](const TGlobs& gl) {
    if (gl.kCronica == 1 && gl.kPaso == 2) alSegundoPaso = asignaciones.load();
  };
  g.procSimFin = [&](const TGlobs&) { alFin = asignaciones.load(); };
  sala.Simular(0, false, 0, 0);
  g.procSimInicioPaso = g.procSimFin = nullptr;
  return alSegundoPaso < 0 || alFin < 0 ? -1 : alFin - alSegundoPaso;
}

TEST(MemoriaDelEmbalse, NadaSeAsignaTrasElPrimerPaso) {
  pruebas::CarpetaTemporal tmp;
  auto sala = cargarCopia(tmp, std::string(ZELBAR_TEST_DATA) + "/engine/lago_determinista.ese");
  TGlobs& g = *sala->globs_;

  // Optimisation: the star loops of the steps after the first (without the
  // run's files, which are written once per step), within December, where
  // no card comes into force (a new card's set-up may allocate).
  IniciarOptimizacion(*sala);
  ASSERT_GT(InicializarOptimizacion(*sala, nullptr, nullptr), 0);
  const int32_t ultima = g.adminEstados->nEstrellas() - 1;
  auto paso = [&] {
    OptimizarPaso(*sala, 0, ultima, true, false);
    g.setPaso(g.kPasoCF - 1);
    g.rotarAuxiliaresEstrellas();
  };
  paso();
  const long antes = asignaciones.load();
  for (int32_t k = 0; k < 3; ++k) paso();
  EXPECT_EQ(asignaciones.load() - antes, 0) << "optimización";
  OptimizarSala(*sala, 0, -1, false);  // the whole function, for the simulation

  // Simulation without files: from the second step of the first chronicle
  // to the end.
  EXPECT_EQ(asignacionesDelLazo(*sala), 0) << "simulación";
}

// The bundled example itself: drawn inflows and failures, and a chronicle's
// start that activates the reservoir's card again (whose fits and messages
// are not made again). Its chronicle loop allocates nothing after the first
// step either.
TEST(MemoriaDelEmbalse, ElEjemploNoAsignaEnSuLazoDeCronicas) {
  pruebas::CarpetaTemporal tmp;
  auto sala = cargarCopia(tmp, std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese");
  TGlobs& g = *sala->globs_;
  OptimizarSala(*sala, 0, -1, false);
  g.NCronicasSim = 10;
  EXPECT_EQ(asignacionesDelLazo(*sala), 0);
}

}  // namespace
}  // namespace zelbar
