// A fuel network in a whole room, loaded from its scenario file: a port fed
// by a supply, a pipeline with losses and a toll to a city with its own
// dearer supply and a base-year fuel demand; the dispatch and the node
// prices by hand, and every fuel balance row closed.
#include <gtest/gtest.h>

#include <string>

#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/combustible.h"
#include "actors/fuel/demandacombustibleaniobaseeindices.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/tsumcomb.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/datoshorarios.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

class SalaCombustible : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    sumidero.advertencia = [this](const std::string& m) { advertencias.push_back(m); };
    const std::string ruta = tmp / "sala_combustible.ese";
    pruebas::escribirArchivo(ruta,
                             pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/actors/sala_combustible.ese"));
    pruebas::escribirAnioBasePlano(tmp / "gas_base.bin");
    sala = TSalaDeJuego::cargarSala(0, ruta, "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
    sala->globs_->estado = CES_SIMULANDO;
    sala->PrepararSimulacion();
    sala->InicioCronica();
  }
  template <class T>
  T& actor(const std::string& nombre) {
    for (TActor* a : sala->listaDeActores.items())
      if (a->nombre == nombre) return dynamic_cast<T&>(*a);
    throw std::runtime_error("no hay actor " + nombre);
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::vector<std::string> advertencias;
  std::unique_ptr<TSalaDeJuego> sala;
};

TEST_F(SalaCombustible, DespachoYPreciosDeLaRed) {
  const NReal costo = prueba::pasoSimulado(*sala);
  auto& puerto = actor<TNodoCombustible>("Puerto");
  auto& ciudad = actor<TNodoCombustible>("Ciudad");
  auto& regas = actor<TSuministroSimpleCombustible>("Regas");
  auto& local = actor<TSuministroSimpleCombustible>("Local");
  auto& ducto = actor<TArcoCombustible>("Ducto");
  auto& industria = actor<TDemandaCombustibleAnioBaseEIndices>("Industria");
  // 200 million m3 over the 8760 hours of 2021.
  const NReal QD = 200e6 / (8760.0 * 3600.0);
  const NReal sale = QD / 0.98;
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(industria.QD[k], QD, 1e-12);
    EXPECT_NEAR(ducto.Q[k], sale, 1e-9);
    EXPECT_NEAR(regas.Q[k], sale, 1e-9);
    EXPECT_NEAR(local.Q[k], 0.0, 1e-9);
    EXPECT_NEAR(industria.QF[0][k] + industria.QF[1][k], 0.0, 1e-9);
    // Every balance row closes.
    EXPECT_NEAR(regas.Q[k] + ducto.CaudalNodoA[k], 0.0, 1e-9);
    EXPECT_NEAR(ducto.CaudalNodoB[k] + local.Q[k] + industria.Q[k], 0.0, 1e-9);
    // The port at the supply's 10 USD/MBTU; the city at what one more m3/s
    // costs there: 1/0.98 m3/s from the port and its toll (0.5 USD/MWh at
    // 40 MW per m3/s), in the same units.
    EXPECT_NEAR(puerto.cmg[k], 10.0, 1e-9);
    EXPECT_NEAR(ciudad.cmg[k], 10.0 * (regas.precioBase + 0.5 * 40.0) / 0.98 / regas.precioBase, 1e-9);
  }
  EXPECT_LT(ciudad.cmg[0], 14.0);  // below the local supply's price
  // 10 USD/MBTU of the upper heating value: 37.53 USD/MWh, times 40.
  EXPECT_NEAR(regas.precioBase, 10.0 * kMBTU_por_MWh * 1.1 * 40.0, 1e-9);
  const NReal esperado = 24.0 * sale * (regas.precioBase + 0.5 * 40.0);
  // Beside it the electric network of two nodes: 100 MW at 20 USD/MWh over
  // 4 hours, 55 MW at 60, and 90 / 0.95 MW at 20 over 20 hours.
  const NReal electrico = 8000.0 + 13200.0 + 90.0 / 0.95 * 20.0 * 20.0;
  EXPECT_NEAR(costo, esperado + electrico, 1e-6 * esperado);
  EXPECT_NEAR(regas.cdp + ducto.cdp, esperado, 1e-6 * esperado);
  EXPECT_EQ(sala->NombreFilaSpx(ciudad.ires + 1), "Ciudadres-nodo2");
  EXPECT_EQ(sala->NombreColumnaSpx(industria.ivar1 + 3), "IndustriaQ_[m3/s]_F2_p2");
  EXPECT_TRUE(advertencias.empty()) << advertencias.front();
}

// The pipeline's lines out: the city's own supply and then the failure
// steps serve the demand.
TEST_F(SalaCombustible, SinGasoductoSirvenElSuministroLocalYLaFalla) {
  auto& ducto = actor<TArcoCombustible>("Ducto");
  auto& local = actor<TSuministroSimpleCombustible>("Local");
  auto& industria = actor<TDemandaCombustibleAnioBaseEIndices>("Industria");
  auto& ciudad = actor<TNodoCombustible>("Ciudad");
  sala->globs_->setPaso(1);
  sala->globs_->actualizadorFichas->ActualizarAFecha(sala->globs_->FechaInicioDelPaso);
  sala->InicioDelPaso();
  sala->SorteosDelPaso(false);
  sala->CalcularValoresHorarios();
  ducto.NLineasDisponibles = 0;
  sala->PasadasDelPaso();
  const NReal QD = 200e6 / (8760.0 * 3600.0);
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(local.Q[k], 2.0, 1e-9);
    EXPECT_NEAR(industria.QF[0][k], 0.1 * QD, 1e-9);
    EXPECT_NEAR(industria.QF[1][k], QD - 2.0 - 0.1 * QD, 1e-9);
    EXPECT_NEAR(industria.Q[k], -2.0, 1e-9);
    // The dearer failure step prices the city: 800 USD/MWh of lower heat.
    EXPECT_NEAR(ciudad.cmg[k], 800.0 / kMBTU_por_MWh / 1.1, 1e-9);
  }
}

}  // namespace
}  // namespace zelbar
