// The room's step problems, written by the real actors through the room's
// CargarProblemaDelPaso, solved by TMIPSimplex and by GLPK: both answers
// certified optimal by duality on the problem as written, with the same
// objective, and every write within the writer's contract (the oracle
// refuses a coefficient written after its column's lower bound). Scenarios
// of thermal plants, demands and lines, and the bundled hydro-thermal
// example after its optimisation. Skipped where GLPK is not found.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"
#include "tests/soporte/problemalp.h"

#ifdef ZELBAR_GLPK
#include "tests/soporte/oraculoglpk.h"
#endif

namespace zelbar {
namespace {

#ifdef ZELBAR_GLPK

// The problem the room writes now, into each solver; the two optima checked.
// The room's own cost of the step, when given, is the one both must find.
void cruzarConGLPK(TSalaDeJuego& sala, const NReal* costoDeLaSala) {
  TMIPSimplex s(sala.ires, sala.ivar, sala.ivae - 1);
  TOraculoGLPK o(sala.ires, sala.ivar, sala.ivae - 1);
  sala.CargarProblemaDelPaso(s);
  ASSERT_NO_THROW(sala.CargarProblemaDelPaso(o));
  ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo) << s.mensajeDeError;
  ASSERT_EQ(o.resolver(), TCodigoSimplex::Optimo);
  const LP lp = o.problema();
  {
    SCOPED_TRACE("TMIPSimplex");
    verificarCertificado(s, lp);
  }
  {
    SCOPED_TRACE("GLPK");
    verificarCertificado(o, lp);
  }
  const NReal z = o.valorObjetivo();
  EXPECT_NEAR(s.valorObjetivo(), z, 1e-9 * (1 + std::abs(z)));
  if (costoDeLaSala) {
    EXPECT_NEAR(-z, *costoDeLaSala, 1e-9 * (1 + std::abs(z)));
  }
}

class PasoContraGLPK : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    sumidero.advertencia = [](const std::string&) {};
    sumidero.campoNoEsperado = [](const std::string&) {};
  }
  void cargar(const std::string& ruta) {
    sala = TSalaDeJuego::cargarSala(0, ruta, "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
  }
  void iniciarSimulacion() {
    sala->globs_->estado = CES_SIMULANDO;
    sala->PrepararSimulacion();
    sala->InicioCronica();
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::unique_ptr<TSalaDeJuego> sala;
};

// Without storage the problem written after a step is the one the step
// solved: the room's cost is the oracle's too.
TEST_F(PasoContraGLPK, DespachosTermicosConDemandasYLineas) {
  for (const char* nombre : {"sala_un_nodo.ese", "sala_dos_nodos.ese"}) {
    SCOPED_TRACE(nombre);
    cargar(std::string(ZELBAR_TEST_DATA) + "/actors/" + nombre);
    iniciarSimulacion();
    for (int32_t k = 0; k < 3 && sala->globs_->kPaso <= sala->globs_->NPasos; ++k) {
      SCOPED_TRACE(testing::Message() << "paso " << sala->globs_->kPaso);
      const NReal costo = prueba::pasoSimulado(*sala);
      cruzarConGLPK(*sala, &costo);
    }
  }
}

// The reservoir's step values its end volume with the future cost the
// optimisation left; after a step the problem holds the next start volume,
// so only the two solvers are compared.
TEST_F(PasoContraGLPK, EjemploHidrotermicoTrasOptimizar) {
  cargar(std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese");
  OptimizarSala(*sala, 0, -1, false);
  ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
  iniciarSimulacion();
  for (int32_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(testing::Message() << "paso " << sala->globs_->kPaso);
    prueba::pasoSimulado(*sala);
    cruzarConGLPK(*sala, nullptr);
  }
}

#else

TEST(PasoContraGLPK, SinGLPK) { GTEST_SKIP() << "GLPK no está instalado: sin segundo solver"; }

#endif

}  // namespace
}  // namespace zelbar
