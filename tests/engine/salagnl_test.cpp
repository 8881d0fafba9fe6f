// Fuel-fired plants and an LNG terminal in a whole room loaded from its
// scenario file: the electric node's price is the marginal plant's fuel at
// its fuel node, the plants' power is their fuel's heat at their yield, the
// tank balances every step and the scheduled cargo arrives in its step;
// after an optimisation the terminal values its tank from the future cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/fuel/combustible.h"
#include "actors/fuel/gsimple_bicombustible.h"
#include "actors/fuel/gsimple_monocombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/regasificadora.h"
#include "actors/nodos.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/datoshorarios.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

class SalaGNL : public ::testing::Test {
 protected:
  // Seven daily steps from 2021-03-01, simulated and optimised.
  void SetUp() override {
    prueba::registrarClasesDeSala();
    const std::string ruta = tmp / "sala_gnl.ese";
    std::string texto = pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/actors/sala_gnl.ese");
    for (const auto& [viejo, nuevo] : {std::pair{"fechaFinSim= 2021-03-02;", "fechaFinSim= 2021-03-08;"},
                                       {"fechaFinOpt= 2021-03-02;", "fechaFinOpt= 2021-03-08;"}}) {
      const size_t i = texto.find(viejo);
      ASSERT_NE(i, std::string::npos) << viejo;
      texto.replace(i, std::string(viejo).size(), nuevo);
    }
    pruebas::escribirArchivo(ruta, texto);
    pruebas::escribirAnioBasePlano(tmp / "gas_base.bin");
    sala = TSalaDeJuego::cargarSala(0, ruta, "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
  }
  void simular() {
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
  // The tank balance of the step just simulated, from its start X.
  void balanceDelTanque(const TRegasificadora& R, NReal X) {
    const TGlobs& g = *sala->globs_;
    NReal enviado = 0.0;
    for (int32_t j = 0; j < g.NPostes; ++j)
      enviado += g.durpos[static_cast<size_t>(j)] * 3600.0 / (610.0 * R.fichaActiva->renRegas) * R.Q[j];
    EXPECT_LE(std::fabs(X + R.VGNL_Descargado - R.VGNL_ConsumosPropios - enviado - R.Xs_VGNL - R.Vvert), 1e-9 * X);
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::unique_ptr<TSalaDeJuego> sala;
};

TEST_F(SalaGNL, PreciosPotenciasYTanque) {
  simular();
  auto& GM = actor<TGSimple_MonoCombustible>("GM");
  auto& GD = actor<TGSimple_BiCombustible>("GD");
  auto& R = actor<TRegasificadora>("GNL");
  auto& B = actor<TNodo>("B");
  auto& ciudad = actor<TNodoCombustible>("Ciudad");
  auto& puerto = actor<TNodoCombustible>("Puerto");
  const TCombustible& gas = *ciudad.combustible;
  const TFichaCombustible& fc = *gas.fichaActiva;
  for (int32_t k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const NReal X = R.X_VGNL;
    prueba::pasoSimulado(*sala);
    const TGlobs& g = *sala->globs_;
    for (int32_t j = 0; j < g.NPostes; ++j) {
      SCOPED_TRACE(j);
      const auto js = static_cast<size_t>(j);
      // Each plant offers its cheapest fuel at its fuel node per MWh it
      // produces from it; the dual-fuel plant takes the port's gas at its
      // yield 0.5 first, and the marginal plant sets the node's price and
      // its spot: the single-fuel one at the peak (150 MW), the dual-fuel
      // one off it (90 MW).
      const NReal aMWh = kMBTU_por_MWh * fc.PCS / fc.PCI;
      const NReal ofertaGM = ciudad.cmg[js] * aMWh / 0.4;
      const NReal ofertaGD = std::min(puerto.cmg[js] * aMWh / 0.5, ofertaGM);
      EXPECT_NEAR(GM.cv_Spot[js], ofertaGM, 1e-6);
      EXPECT_NEAR(GD.cv_Spot[js], ofertaGD, 1e-6);
      EXPECT_NEAR(GD.P[js], 0.5 * gas.PCI_MW_por_m3s * GD.A.Q[js] + 0.4 * gas.PCI_MW_por_m3s * GD.B.Q[js], 1e-9);
      EXPECT_NEAR(GM.P[js], 0.4 * gas.PCI_MW_por_m3s * GM.A.Q[js], 1e-9);
      EXPECT_NEAR(GD.P[js] + GM.P[js], j == 0 ? 150.0 : 90.0, 1e-9);
      const TGSimpleCombustible& marginal = j == 0 ? static_cast<const TGSimpleCombustible&>(GM) : GD;
      EXPECT_GT(marginal.P[js], 0.001);
      EXPECT_LT(marginal.P[js], 100.0 - 1e-6);
      EXPECT_NEAR(B.cmg[js], marginal.cv_Spot[js], 1e-6);
      EXPECT_NEAR(marginal.Lambda_P[js], 0.0, 1e-6);
      EXPECT_NEAR(B.spot[js], marginal.cv_Spot[js], 1e-6);
      EXPECT_GT(ofertaGM, ofertaGD);
    }
    EXPECT_EQ(GM.cdp, 0.0);
    EXPECT_EQ(GD.cdp, 0.0);
    balanceDelTanque(R, X);
    EXPECT_EQ(R.VGNL_Descargado, k == 3 ? 140000.0 : 0.0);
    EXPECT_EQ(R.cdp, R.CostoCargo);
    EXPECT_EQ(R.CostoCargo > 0.0, k == 3);
  }
}

// After an optimisation on the terminal's tank and decision, the simulation
// reads a finite value of the LNG, balances the tank and keeps it within
// its card's range.
TEST_F(SalaGNL, OptimizacionYSimulacion) {
  OptimizarSala(*sala, 0, -1, false);
  const TAdminEstados& cf = *sala->globs_->adminEstados;
  ASSERT_EQ(cf.nEstrellas(), 3 * 2);
  simular();
  auto& R = actor<TRegasificadora>("GNL");
  for (int32_t k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const NReal X = R.X_VGNL;
    prueba::pasoSimulado(*sala);
    EXPECT_TRUE(std::isfinite(R.cv_GNL));
    EXPECT_GE(R.cv_GNL, 0.0);
    EXPECT_TRUE(std::isfinite(R.dCF_Accion));
    balanceDelTanque(R, X);
    EXPECT_GE(R.Xs_VGNL, 100000.0 - 1e-6);
    EXPECT_LE(R.Xs_VGNL, 600000.0 + 1e-6);
  }
}

}  // namespace
}  // namespace zelbar
