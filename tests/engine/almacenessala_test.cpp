// A battery bank and a storable biomass plant beside two thermal plants,
// read from a scenario file, optimised by the room on a grid of 3 x 3
// stars and then simulated with the function it left: every star's value
// is finite, both stores close their balances at every step, and the end
// state is credited with exactly the future cost of the state the step
// reached.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/bancodebaterias01.h"
#include "actors/biomasaembalsable.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

class SalaConAlmacenes : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    sumidero.advertencia = [](const std::string&) {};
    sumidero.campoNoEsperado = [](const std::string&) {};
    sala = TSalaDeJuego::cargarSala(0, std::string(ZELBAR_TEST_DATA) + "/actors/sala_almacenes.ese", "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
    banco = dynamic_cast<TBancoDeBaterias01*>(sala->gens->BuscarPorNombre("Bat"));
    biomasa = dynamic_cast<TBiomasaEmbalsable*>(sala->gens->BuscarPorNombre("Bio"));
    ASSERT_NE(banco, nullptr);
    ASSERT_NE(biomasa, nullptr);
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::unique_ptr<TSalaDeJuego> sala;
  TBancoDeBaterias01* banco = nullptr;
  TBiomasaEmbalsable* biomasa = nullptr;
};

TEST_F(SalaConAlmacenes, OptimizaYSimulaConLaFuncionQueDeja) {
  TGlobs& g = *sala->globs_;
  g.fechaFinOpt = TFecha::CreateDesdeAnioMesDia(2021, 3, 6);
  g.fechaFinSim = TFecha::CreateDesdeAnioMesDia(2021, 3, 5);
  g.NCronicasOpt = 2;
  OptimizarSala(*sala, 0, -1, false);
  ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
  TAdminEstados& cf = *sala->globs_->adminEstados;
  ASSERT_EQ(cf.nVarsContinuas, 2);
  EXPECT_EQ(cf.defsContinuas[0]->nombre, "Bat_Carga");
  EXPECT_EQ(cf.defsContinuas[1]->nombre, "EA");
  ASSERT_EQ(cf.nEstrellas(), 9);
  bool algunaNoNula = false;
  for (int32_t k = 1; k < cf.nPuntosT; ++k)
    for (int32_t s = 0; s < cf.nEstrellas(); ++s) {
      const NReal v = cf.constelacion->getCF(k, s);
      EXPECT_TRUE(std::isfinite(v)) << "fila " << k << ", estrella " << s;
      algunaNoNula = algunaNoNula || v != 0.0;
    }
  EXPECT_TRUE(algunaNoNula);

  g.estado = CES_SIMULANDO;
  sala->PrepararSimulacion();
  sala->InicioCronica();
  int32_t convexas = 0;
  while (g.kPaso <= g.NPasos) {
    SCOPED_TRACE(testing::Message() << "paso " << g.kPaso);
    const NReal X = banco->X, XEA = biomasa->X_EA;
    const NReal xr0 = X / banco->C, xr1 = XEA;
    const int32_t k = g.kPasoCF + 1;
    const NReal fAct = g.fActPaso;
    const NReal costo = prueba::pasoSimulado(*sala);
    EXPECT_TRUE(std::isfinite(costo));
    // The balances.
    const NReal h[2] = {g.durpos[0], g.durpos[1]};
    NReal esperado = X;
    for (int32_t j = 0; j < 2; ++j) esperado += h[j] * (0.9 * banco->PDem[j] - banco->PGen[j] / 0.9);
    EXPECT_NEAR(banco->X, esperado, 1e-7);
    EXPECT_NEAR(biomasa->X_EA, XEA + biomasa->E_paso - biomasa->EnergiaDespachada_DOP - biomasa->EnergiaVertida_TOP,
                1e-6);
    // Each store's credit is the discounted fall of the next row along its
    // axis, the other store where the step started, from the segments'
    // start to the state reached (where the row is convex along it).
    auto caida = [&](int32_t i, NReal desde, NReal hasta) {
      cf.xr[0] = xr0;
      cf.xr[1] = xr1;
      cf.xr[static_cast<size_t>(i)] = desde;
      const NReal a = cf.CF_Interpolado(k);
      cf.xr[static_cast<size_t>(i)] = hasta;
      return fAct * (a - cf.CF_Interpolado(k));
    };
    const TMIPSimplex& spx = *sala->spx;
    if (banco->valorFinal.nT > 0 && banco->valorFinal.tramos.convexa) {
      ++convexas;
      const NReal C = banco->C;
      EXPECT_NEAR(prueba::creditoDeTramos(banco->valorFinal, spx),
                  caida(0, banco->valorFinal.tramos.desde, banco->X / C), 1e-6 * (1.0 + std::fabs(costo)));
    }
    if (biomasa->valorFinal.nT > 0 && biomasa->valorFinal.tramos.convexa) {
      ++convexas;
      EXPECT_NEAR(prueba::creditoDeTramos(biomasa->valorFinal, spx),
                  caida(1, biomasa->valorFinal.tramos.desde, biomasa->X_EA), 1e-6 * (1.0 + std::fabs(costo)));
    }
  }
  EXPECT_GT(convexas, 0);
}

// What the room writes reads back as the same room.
TEST_F(SalaConAlmacenes, EscrituraYLecturaIdenticas) {
  prueba::escribirSala(*sala, tmp / "1.ese");
  auto otra = TSalaDeJuego::cargarSala(0, tmp / "1.ese", "", &sumidero);
  prueba::escribirSala(*otra, tmp / "2.ese");
  const std::string uno = pruebas::leerArchivo(tmp / "1.ese");
  EXPECT_NE(uno.find("<+TBancoDeBaterias01>"), std::string::npos);
  EXPECT_NE(uno.find("<+TBiomasaEmbalsable>"), std::string::npos);
  EXPECT_TRUE(uno == pruebas::leerArchivo(tmp / "2.ese"));
}

}  // namespace
}  // namespace zelbar
