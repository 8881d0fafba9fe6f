// The optimisation's star loop allocates nothing after the first step: a
// step (draws, the risk mix, buffers and rotation) allocates only what the
// solver's resolver does for its problems. Every allocation of this program
// goes through the counting operator new.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "actors/arcoconsalidaprogramable.h"
#include "engine/optimizacion.h"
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

// The same for a scenario of trade, an arc with scheduled outages (a discrete
// state and an integer decision), a contract (a continuous state valued by
// segments of the next row) and a managed use, over daily steps with draws.
TEST(MemoriaDeLaOptimizacion, ComercioSalidasYUsosNoAsignanTrasElPrimerPaso) {
  prueba::registrarClasesDeSala();
  pruebas::CarpetaTemporal dir;
  std::ifstream in(std::string(ZELBAR_TEST_DATA) + "/actors/sala_comercio.ese");
  std::stringstream texto;
  texto << in.rdbuf();
  const std::string ruta = dir / "sala_comercio.ese";
  std::ofstream(ruta) << texto.str();
  auto sala = TSalaDeJuego::cargarSala(0, ruta, "");
  sala->dirResultadosCorrida = dir.ruta.string() + "/";
  TGlobs& g = *sala->globs_;
  g.fechaIniOpt = TFecha::CreateDesdeAnioMesDia(2021, 3, 1);
  g.fechaFinOpt = TFecha::CreateDesdeAnioMesDia(2021, 3, 9);
  g.NCronicasOpt = 2;
  g.NMAX_ITERACIONESDELPASO_OPT = 1;
  IniciarOptimizacion(*sala);
  ASSERT_EQ(InicializarOptimizacion(*sala, nullptr, nullptr), 2);
  const int32_t ultima = g.adminEstados->nEstrellas() - 1;
  for (int32_t paso = 0; paso < 2; ++paso) {
    OptimizarPaso(*sala, 0, ultima, true, false);
    g.setPaso(g.kPasoCF - 1);
    g.rotarAuxiliaresEstrellas();
  }
  // The stars where the arc is free (state 0, the first of its 3 values).
  TAdminEstados& cf = *g.adminEstados;
  const auto* arco = dynamic_cast<const TArcoConSalidaProgramable*>(sala->arcs->BuscarPorNombre("LS"));
  ASSERT_NE(arco, nullptr);
  int32_t nLibres = 0, libre = -1;
  for (int32_t k = 0; k <= ultima; ++k) {
    cf.SetEstrella(k);
    cf.SetXsDesdeEstrella();
    if (cf.xd[static_cast<size_t>(arco->ixd)] == 0) ++nLibres, libre = k;
  }
  ASSERT_EQ(nLibres, (ultima + 1) / 3);
  // Integer columns fill the solver's store of branch-and-bound tables on
  // the first solves.
  sala->spx->resolver();
  for (int32_t paso = 0; paso < 3; ++paso) {
    SCOPED_TRACE(paso);
    const long paso_ = contar([&] {
      OptimizarPaso(*sala, 0, ultima, true, false);
      g.setPaso(g.kPasoCF - 1);
      g.rotarAuxiliaresEstrellas();
    });
    // What the solver allocates solving again the last star's problem (a
    // linear one: the arc is not free there) and that of a star where the
    // arc is free (a branch and bound on its decision).
    const long lineal = contar([&] { sala->spx->resolver(); });
    cf.SetEstrella(libre);
    cf.SetXsDesdeEstrella();
    sala->OptimizarEstrella(true);
    const long entero = contar([&] { sala->spx->resolver(); });
    EXPECT_EQ(paso_, g.NCronicasOpt * (nLibres * entero + (ultima + 1 - nLibres) * lineal));
  }
}

}  // namespace
}  // namespace zelbar
