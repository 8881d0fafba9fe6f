// The binational reservoir beside two thermal plants, read from a scenario
// file, optimised by the room on a grid of 5 volumes x 3 accounts and then
// simulated with the function it left: every star's value is finite, the
// water and the account close their balances at every step, and the end
// state is credited with the fall of the next row along each state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/hidroconembalsebinacional.h"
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

class SalaBinacional : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    sumidero.advertencia = [](const std::string&) {};
    sumidero.campoNoEsperado = [](const std::string&) {};
    sala = TSalaDeJuego::cargarSala(0, std::string(ZELBAR_TEST_DATA) + "/actors/sala_binacional.ese", "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
    central = dynamic_cast<THidroConEmbalseBinacional*>(sala->gens->BuscarPorNombre("Binacional"));
    ASSERT_NE(central, nullptr);
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::unique_ptr<TSalaDeJuego> sala;
  THidroConEmbalseBinacional* central = nullptr;
};

TEST_F(SalaBinacional, OptimizaYSimulaConLaFuncionQueDeja) {
  TGlobs& g = *sala->globs_;
  g.fechaFinOpt = TFecha::CreateDesdeAnioMesDia(2021, 3, 8);
  g.fechaFinSim = TFecha::CreateDesdeAnioMesDia(2021, 3, 7);
  g.NCronicasOpt = 2;
  OptimizarSala(*sala, 0, -1, false);
  ASSERT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);
  TAdminEstados& cf = *g.adminEstados;
  ASSERT_EQ(cf.nVarsContinuas, 2);
  EXPECT_EQ(cf.defsContinuas[0]->nombre, "Binacional_Vol");
  EXPECT_EQ(cf.defsContinuas[1]->nombre, "Binacional_dEE");
  ASSERT_EQ(cf.nEstrellas(), 15);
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
  THidroConEmbalseBinacional& c = *central;
  int32_t convexas = 0;
  while (g.kPaso <= g.NPasos) {
    SCOPED_TRACE(testing::Message() << "paso " << g.kPaso);
    const NReal V0 = c.Vol, D0 = c.DEE;
    const int32_t k = g.kPasoCF + 1;
    const NReal fAct = g.fActPaso;
    const NReal costo = prueba::pasoSimulado(*sala);
    EXPECT_TRUE(std::isfinite(costo));
    const NReal S = g.segundosDelPaso;
    EXPECT_NEAR(c.Vol, V0 + S * 1e-6 * (c.QAportesP - c.QTurbinado - c.QVertido), 1e-9);
    NReal eSocio = 0.0;
    for (int32_t j = 0; j < g.NPostes; ++j) eSocio += c.P_Socio_despachada[static_cast<size_t>(j)] * g.durpos[j];
    if (c.Vertimiento <= 0.1) {
      EXPECT_NEAR(c.DEE, D0 + 2.0 * eSocio - c.E, 1e-6);
    }
    // Each state's credit is the discounted fall of the next row along its
    // axis, the other at its exported value, from the segments' start to
    // the state reached (where the row is convex along it).
    const NReal x0 = c.Vs, x1 = c.cuentaPU(c.DEEs, c.Es);
    auto caida = [&](int32_t i, NReal desde, NReal hasta) {
      cf.xr[0] = x0;
      cf.xr[1] = x1;
      cf.xr[static_cast<size_t>(i)] = desde;
      const NReal a = cf.CF_Interpolado(k);
      cf.xr[static_cast<size_t>(i)] = hasta;
      return fAct * (a - cf.CF_Interpolado(k));
    };
    const TMIPSimplex& spx = *sala->spx;
    if (c.valorX.nT > 0 && c.valorX.tramos.convexa) {
      ++convexas;
      EXPECT_NEAR(prueba::creditoDeTramos(c.valorX, spx), caida(1, c.valorX.tramos.desde, spx.valorVariable(c.kY)),
                  1e-6 * (1.0 + std::fabs(costo)));
    }
  }
  EXPECT_GT(convexas, 0);
}

// Worker threads reach the same future cost as one thread: the plant's
// cache, buffers and registered functions belong to each room.
TEST_F(SalaBinacional, LaOptimizacionEsLaMismaConVariosHilos) {
  OptimizarSala(*sala, 0, -1, false);
  ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
  const TMatOfNReal uno = *sala->globs_->adminEstados->constelacion->costoFuturo;
  auto otra = TSalaDeJuego::cargarSala(0, std::string(ZELBAR_TEST_DATA) + "/actors/sala_binacional.ese", "", &sumidero);
  otra->dirResultadosCorrida = tmp.ruta.string() + "/";
  OptimizarSala(*otra, 3, 4, false);
  ASSERT_EQ(otra->globs_->estado, CES_OPTIMIZACION_TERMINADA);
  const TMatOfNReal& varios = *otra->globs_->adminEstados->constelacion->costoFuturo;
  ASSERT_EQ(varios.size(), uno.size());
  for (size_t k = 0; k < uno.size(); ++k) EXPECT_EQ(varios[k], uno[k]) << "fila " << k;
}

// What the room writes reads back as the same room.
TEST_F(SalaBinacional, EscrituraYLecturaIdenticas) {
  prueba::escribirSala(*sala, tmp / "1.ese");
  auto otra = TSalaDeJuego::cargarSala(0, tmp / "1.ese", "", &sumidero);
  prueba::escribirSala(*otra, tmp / "2.ese");
  const std::string uno = pruebas::leerArchivo(tmp / "1.ese");
  EXPECT_NE(uno.find("<+THidroConEmbalseBinacional>"), std::string::npos);
  EXPECT_TRUE(uno == pruebas::leerArchivo(tmp / "2.ese"));
}

}  // namespace
}  // namespace zelbar
