// Thermal plants whose state is discrete, optimised through the room: a
// scenario file with one plant of each class (repair-time availability, on
// or off per step after minimum steps, start and stop costs) beside two
// basic plants, its last step computed star by star by the room's own
// optimisation step against a start frame that is a sum of one function per
// state. Such a frame makes each plant's future-cost difference in the step
// problem exact, so every star's value is the problem's optimum (checked by
// enumerating the integer choices) plus the discounted frame at the star,
// and it is also the step's direct cost plus the discounted frame at the
// state the plants reached.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/gter_arranqueparada.h"
#include "actors/gter_basico_trep.h"
#include "actors/gter_onoffporpaso_conrestricciones.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar {
namespace {

template <class T>
T& actor(TSalaDeJuego& s, const std::string& nombre) {
  for (TActor* a : s.listaDeActores.items())
    if (a->nombre == nombre) return dynamic_cast<T&>(*a);
  throw std::runtime_error("no hay actor " + nombre);
}

// The start frame: the repair-time plant down costs 20000 USD, the machine
// on per step is worth 60000 USD less on (values 1 and 2, the counters 1 and
// 2), the start-stop machine on costs 90000 more.
NReal marco(int32_t disponible, int32_t xOnOff, int32_t encendida) {
  return (disponible ? 0.0 : 20000.0) + (xOnOff > 0 ? -60000.0 : 0.0) + (encendida ? 90000.0 : 0.0);
}

TEST(TermicasConEstado, CadaEstrellaValeElCostoFuturoAlcanzado) {
  prueba::registrarClasesDeSala();
  pruebas::CarpetaTemporal tmp;
  auto sala = TSalaDeJuego::cargarSala(0, std::string(ZELBAR_TEST_DATA) + "/actors/sala_estados.ese", "");
  sala->dirResultadosCorrida = tmp.ruta.string() + "/";
  TGlobs& g = *sala->globs_;
  g.SortearOpt = false;
  IniciarOptimizacion(*sala);
  ASSERT_EQ(InicializarOptimizacion(*sala, nullptr, nullptr), 3);
  TAdminEstados& cf = *g.adminEstados;
  const int32_t iD = cf.IndiceDiscreta("TR_Disponible"), iR = cf.IndiceDiscreta("RS_xOnOff"),
                iA = cf.IndiceDiscreta("AP_A");
  ASSERT_GE(std::min({iD, iR, iA}), 0);
  const int32_t nE = cf.nEstrellas();
  const int32_t k = g.kPasoCF;
  ASSERT_EQ(k, g.NPasos);
  auto marcoDelEstado = [&] {
    return marco(cf.xd[static_cast<size_t>(iD)], cf.xd[static_cast<size_t>(iR)], cf.xd[static_cast<size_t>(iA)]);
  };
  for (int32_t e = 0; e < nE; ++e) {
    cf.SetEstrella(e);
    cf.SetXsDesdeEstrella();
    cf.constelacion->setCF(k + 1, e, marcoDelEstado());
  }
  OptimizarPaso(*sala, 0, nE - 1, false, false);

  const auto& tr = actor<TGTer_Basico_TRep>(*sala, "TR");
  const auto& rs = actor<TGTer_OnOffPorPaso_ConRestricciones>(*sala, "RS");
  const auto& ap = actor<TGTer_ArranqueParada>(*sala, "AP");
  int arranques = 0, paradas = 0;
  for (int32_t e = 0; e < nE; ++e) {
    SCOPED_TRACE("estrella " + std::to_string(e));
    cf.SetEstrella(e);
    cf.SetXsDesdeEstrella();
    const NReal alInicio = marcoDelEstado();
    const int32_t apAntes = cf.xd[static_cast<size_t>(iA)], rsAntes = cf.xd[static_cast<size_t>(iR)];
    sala->OptimizarEstrella(false);
    const NReal optimo = -pruebas::optimoPorEnumeracion(*sala->spx);
    EXPECT_NEAR(g.costoLPDelPaso, optimo, 1e-6);
    const NReal valor = cf.constelacion->getCF(k, e);
    EXPECT_NEAR(valor, optimo + g.fActPaso * alInicio, 1e-5);
    const NReal alcanzado = marco(tr.NMaqsDisponibles, rs.valorDeContador(rs.X_xOnOff), ap.X_NMaquinasDespachadas);
    EXPECT_NEAR(valor, sala->CPOperativo + g.fActPaso * alcanzado, 1e-5);
    EXPECT_NEAR(ValorDelEstado(*sala).first, valor, 1e-5);
    arranques += (rsAntes == 0 && rs.X_xOnOff > 0) + (apAntes == 0 && ap.X_NMaquinasDespachadas == 1);
    paradas += (rsAntes > 0 && rs.X_xOnOff <= 0) + (apAntes == 1 && ap.X_NMaquinasDespachadas == 0);
  }
  // The frame makes the machine on per step start and the other stop.
  EXPECT_GT(arranques, 0);
  EXPECT_GT(paradas, 0);
}

}  // namespace
}  // namespace zelbar
