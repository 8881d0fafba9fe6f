// The optimisation's star loop allocates nothing after the first step: a
// step (draws, the risk mix, buffers and rotation) allocates only what the
// solver's resolver does for its problems. Every allocation of this program
// goes through the counting operator new.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "actors/arcoconsalidaprogramable.h"
#include "actors/parqueeolico.h"
#include "actors/parqueeolico_vxy.h"
#include "actors/solarpv.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "model/mensajes.h"
#include "numerics/mipsimplex.h"
#include "sources/fuenteuniforme.h"
#include "statespace/estados.h"
#include "tests/engine/optprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/datoshorarios.h"

namespace zelbar {
namespace {

// Hourly sources, the wind averaged and the clearness index one sample per
// poste, and a wind farm, a directional one (both components on one
// terminal) and a photovoltaic farm on them.
void agregarRenovables(prueba::TJuguete& j) {
  TSalaDeJuego& s = *j.sala;
  auto* n = static_cast<TNodo*>(s.nods->getItem(0));
  auto fuente = [&](const char* nombre, const char* borne, NReal minimo, NReal maximo, bool resumir) {
    auto f = std::make_unique<TFuenteUniforme>(0, nombre, 1);
    f->ResumirPromediando = resumir;
    f->lpd->Add(std::make_unique<TFichaFuenteUniforme>(0, TFecha(0.0), nullptr, minimo, maximo));
    *f->NombresDeBornes_Publicados = {borne};
    return &prueba::agregarA(*s.listaFuentes, std::move(f));
  };
  TFuenteUniforme* viento = fuente("Viento", "v", 2.0, 14.0, true);
  TFuenteUniforme* claridad = fuente("Claridad", "kt", 0.2, 0.8, false);
  auto curva = [] { return std::make_unique<TFVectR>(0, TDAofNReal{0, 0, 0.4, 1.5, 2, 2}, 0.0, 25.0); };
  auto unidades = [] { return TActor::crearLpdUnidadesPorDefecto(1); };
  auto& w =
      prueba::agregarA(*s.gens, std::make_unique<TParqueEolico>(0, "W", TFecha(0.0), TFecha(0.0), unidades(), n, 0.9,
                                                                24.0, TDAofNReal(12, 1.0), 0.95, curva(), viento, "v"));
  std::array<std::unique_ptr<TFVectR>, 16> curvas;
  for (auto& c : curvas) c = curva();
  auto& x = prueba::agregarA(
      *s.gens, std::make_unique<TParqueEolico_vxy>(0, "X", TFecha(0.0), TFecha(0.0), unidades(), n, 0.9, 24.0,
                                                   TDAofNReal(16, 1.0), 1.0, std::move(curvas), viento, "v", "v"));
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaSolarPV");
  lpd->Add(std::make_unique<TFichaSolarPV>(0, TFecha(0.0), nullptr, 0.4, 0.6, 0.95, 24.0, -34.9, -56.2, 30.0, 0.0,
                                           0.0335, 0.2));
  auto& pv = prueba::agregarA(*s.gens, std::make_unique<TSolarPV>(0, "S", TFecha(0.0), TFecha(0.0), unidades(), n,
                                                                  std::move(lpd), claridad, "kt"));
  for (TActor* a : {static_cast<TActor*>(&w), static_cast<TActor*>(&x), static_cast<TActor*>(&pv)})
    prueba::conFichasPorDefecto(*a);
}

template <class F>
long contar(F&& f) {
  return pruebas::contarAsignaciones(std::forward<F>(f));
}

TEST(MemoriaDeLaOptimizacion, StepsAfterTheFirstAllocateOnlyWhatTheSolverDoes) {
  struct Caso {
    const char* nombre;
    bool sortear, riesgo, renovables;
  };
  for (const Caso& caso : {Caso{"valor esperado", false, false, false}, Caso{"sorteos", true, false, false},
                           Caso{"sorteos con riesgo", true, true, false},
                           Caso{"sorteos con parques eólicos y solar", true, false, true}}) {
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
    if (caso.renovables) agregarRenovables(j);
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

// A battery and a biomass plant, the binational reservoir and an LNG
// terminal value their end state over the segments of the next row: after the first step neither
// their stars nor the segments allocate outside the solver.
TEST(MemoriaDeLaOptimizacion, AlmacenesTrasElPrimerPasoNoAsignan) {
  prueba::registrarClasesDeSala();
  TSumideroAdvertencias sumidero;
  sumidero.advertencia = [](const std::string&) {};
  sumidero.campoNoEsperado = [](const std::string&) {};
  for (const char* escenario : {"sala_almacenes.ese", "sala_binacional.ese", "sala_gnl.ese"}) {
    SCOPED_TRACE(escenario);
    // The scenario is copied beside the fuel demand's base year.
    pruebas::CarpetaTemporal dir;
    pruebas::escribirArchivo(dir / escenario,
                             pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/actors/" + escenario));
    pruebas::escribirAnioBasePlano(dir / "gas_base.bin");
    auto sala = TSalaDeJuego::cargarSala(0, dir / escenario, "", &sumidero);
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
}

}  // namespace
}  // namespace zelbar
