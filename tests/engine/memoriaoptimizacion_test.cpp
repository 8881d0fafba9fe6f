// The optimisation's star loop allocates nothing after the first step: a
// step (draws, the risk mix, buffers and rotation) allocates only what the
// solver's resolver does for its problems. Every allocation of this program
// goes through the counting operator new.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "model/mensajes.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/engine/optprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"

namespace zelbar {
namespace {

template <class F>
long contar(F&& f) {
  return pruebas::contarAsignaciones(std::forward<F>(f));
}

TEST(MemoriaDeLaOptimizacion, StepsAfterTheFirstAllocateOnlyWhatTheSolverDoes) {
  struct Caso {
    const char* nombre;
    bool sortear, riesgo;
  };
  for (const Caso& caso :
       {Caso{"valor esperado", false, false}, Caso{"sorteos", true, false}, Caso{"sorteos con riesgo", true, true}}) {
    SCOPED_TRACE(caso.nombre);
    pruebas::CarpetaTemporal dir;
    prueba::TJuguete j = prueba::juguete(dir / "res", 4, 0.0, true);
    TGlobs& g = j.g();
    g.SortearOpt = caso.sortear;
    g.NCronicasOpt = 3;
    g.usar_CAR = caso.riesgo;
    g.NDiscHistoCF = 4;
    g.CAR = 0.3;
    g.probLimiteRiesgo = 0.25;
    j.aportes->escala = prueba::kE;
    IniciarOptimizacion(*j.sala);
    ASSERT_EQ(InicializarOptimizacion(*j.sala, nullptr, nullptr), 1);
    const int32_t ultima = g.adminEstados->nEstrellas() - 1;
    OptimizarPaso(*j.sala, 0, ultima, true, false);
    g.setPaso(g.kPasoCF - 1);
    g.rotarAuxiliaresEstrellas();
    for (int32_t paso = 0; paso < 3; ++paso) {
      SCOPED_TRACE(paso);
      const long paso_ = contar([&] {
        OptimizarPaso(*j.sala, 0, ultima, true, false);
        g.setPaso(g.kPasoCF - 1);
        g.rotarAuxiliaresEstrellas();
      });
      // The solver solving the last problem again allocates what each of
      // the step's solves did.
      const long resolver = contar([&] { j.sala->spx->resolver(); });
      const long solves = (caso.sortear ? g.NCronicasOpt : 1) * (ultima + 1);
      EXPECT_EQ(paso_, solves * resolver);
    }
  }
}

// The plants whose state is discrete (a scenario file of one of each beside
// two basic plants, a week of daily steps): their stars, with and without
// the decision column, allocate only what the solver does.
TEST(MemoriaDeLaOptimizacion, StarsOfDiscreteStatesAllocateOnlyWhatTheSolverDoes) {
  prueba::registrarClasesDeSala();
  pruebas::CarpetaTemporal dir;
  std::string texto = pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/actors/sala_estados.ese");
  const std::string fin = "fechaFinOpt= 2021-03-02;";
  ASSERT_NE(texto.find(fin), std::string::npos);
  texto.replace(texto.find(fin), fin.size(), "fechaFinOpt= 2021-03-08;");
  pruebas::escribirArchivo(dir / "sala.ese", texto);
  auto sala = TSalaDeJuego::cargarSala(0, dir / "sala.ese", "");
  sala->dirResultadosCorrida = dir / "res/";
  TGlobs& g = *sala->globs_;
  g.SortearOpt = false;
  IniciarOptimizacion(*sala);
  ASSERT_EQ(InicializarOptimizacion(*sala, nullptr, nullptr), 3);
  const int32_t ultima = g.adminEstados->nEstrellas() - 1;
  for (int32_t paso = 0; paso < 4; ++paso) {
    SCOPED_TRACE(paso);
    const long paso_ = contar([&] { OptimizarPaso(*sala, 0, ultima, false, false); });
    // Each star's problem solved again, in the star's own order.
    long resolver = 0;
    for (int32_t e = 0; e <= ultima; ++e) {
      g.adminEstados->SetEstrella(e);
      g.adminEstados->SetXsDesdeEstrella();
      sala->OptimizarEstrella(false);
      resolver += contar([&] { sala->spx->resolver(); });
    }
    if (paso > 0) {
      EXPECT_EQ(paso_, resolver);
    }
    g.setPaso(g.kPasoCF - 1);
    g.rotarAuxiliaresEstrellas();
  }
}

}  // namespace
}  // namespace zelbar

namespace zelbar {
namespace {

// A battery and a biomass plant value their end state over the segments of
// the next row: after the first step neither their stars nor the segments
// allocate outside the solver.
TEST(MemoriaDeLaOptimizacion, AlmacenesTrasElPrimerPasoNoAsignan) {
  prueba::registrarClasesDeSala();
  TSumideroAdvertencias sumidero;
  sumidero.advertencia = [](const std::string&) {};
  sumidero.campoNoEsperado = [](const std::string&) {};
  pruebas::CarpetaTemporal dir;
  auto sala = TSalaDeJuego::cargarSala(0, std::string(ZELBAR_TEST_DATA) + "/actors/sala_almacenes.ese", "", &sumidero);
  sala->dirResultadosCorrida = dir.ruta.string() + "/";
  TGlobs& g = *sala->globs_;
  g.fechaFinOpt = TFecha::CreateDesdeAnioMesDia(2021, 3, 8);
  for (const bool sortear : {false, true}) {
    SCOPED_TRACE(sortear);
    g.SortearOpt = sortear;
    g.NCronicasOpt = 2;
    IniciarOptimizacion(*sala);
    ASSERT_EQ(InicializarOptimizacion(*sala, nullptr, nullptr), 2);
    const int32_t ultima = g.adminEstados->nEstrellas() - 1;
    OptimizarPaso(*sala, 0, ultima, true, false);
    g.setPaso(g.kPasoCF - 1);
    g.rotarAuxiliaresEstrellas();
    for (int32_t paso = 0; paso < 3; ++paso) {
      SCOPED_TRACE(paso);
      const long paso_ = contar([&] {
        OptimizarPaso(*sala, 0, ultima, true, false);
        g.setPaso(g.kPasoCF - 1);
        g.rotarAuxiliaresEstrellas();
      });
      const long resolver = contar([&] { sala->spx->resolver(); });
      const long solves = (sortear ? g.NCronicasOpt : 1) * (ultima + 1);
      EXPECT_EQ(paso_, solves * resolver);
    }
  }
}

}  // namespace
}  // namespace zelbar
