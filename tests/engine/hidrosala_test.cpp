// A reservoir and the run-of-river plant below it, read from a scenario
// fragment into a room, over a simulated chronicle driven by the room's own
// step machinery: the room couples the upstream outflow into the lower
// plant's balance, both balances close at every step, and the reservoir
// carries its volume from step to step.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar::prueba {
namespace {

// One terminal per plant: the step's outputs are what the test put in
// aportes.
class TFuenteFija : public TFuenteAleatoria {
 public:
  TFuenteFija() : TFuenteAleatoria(0, "Aportes", 0, true) { *NombresDeBornes_Publicados = {"Q1", "Q2"}; }
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void CalcularSalidasDelPaso() override {
    bornera[0] = aportes[0];
    bornera[1] = aportes[1];
  }
  NReal aportes[2] = {0.0, 0.0};
};

std::string fragmento(const std::string& nombre) {
  std::ifstream f(std::string(ZELBAR_TEST_DATA) + "/actors/hidro/" + nombre, std::ios::binary);
  EXPECT_TRUE(f.good()) << nombre;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SalaHidro, CascadaEnLaSalaDeJuego) {
  registrarClasesDeSala();
  static const bool hecho = [] {
    registrarClase<TFuenteFija>("TFuenteFija");
    return true;
  }();
  (void)hecho;
  pruebas::CarpetaTemporal tmp;
  auto s = salaDePaso({20.0, 60.0, 88.0}, tmp.ruta.string());
  TNodo* nodo = &agregarA(*s->nods, nodoDespacho("N"));
  auto& fuente = agregarA(*s->listaFuentes, std::make_unique<TFuenteFija>());
  agregarA(*s->dems, std::make_unique<TDemandaDespacho>("D", nodo, TDAofNReal{70, 60, 40}, 1000.0));

  // The plants of the fragment take the room's list of generators.
  TCatalogoReferencias cat;
  {
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, fragmento("sala_cascada_gens.txt"), "sala_cascada_gens.txt");
    a->ReadCosa("gens", s->gens);
  }
  ASSERT_NE(s->gens, nullptr);
  ASSERT_EQ(s->gens->Count(), 2);
  agregarA(*s->gens, std::make_unique<TTermicaDespacho>("T", nodo, 30.0, 200.0));
  cat.resolverReferencias(*s->nods);
  cat.resolverReferencias(*s->listaFuentes);
  EXPECT_EQ(cat.resolverReferencias(*s->gens), 0);
  auto* e = dynamic_cast<THidroConEmbalse*>(s->gens->getItem(0));
  auto* p = dynamic_cast<THidroDePasada*>(s->gens->getItem(1));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(p, nullptr);

  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;
  s->PrepararSimulacion();
  s->InicioCronica();
  TGlobs& g = *s->globs_;
  const NReal aportes[][2] = {{40, 5}, {300, 0}, {80, 30}, {0, 10}, {500, 60}, {20, 2}};
  int32_t k = 1;
  NReal erogadoTotal = 0.0;
  for (const auto& q : aportes) {
    SCOPED_TRACE(k);
    g.setPaso(k++);
    const NReal X = e->X;
    fuente.aportes[0] = q[0];
    fuente.aportes[1] = q[1];
    s->SimularPaso();
    EXPECT_NEAR(X + e->VAportePropio - e->VPerdidas - e->VTurbinado - e->Vertimiento, e->Xs, 1e-9);
    EXPECT_EQ(e->X, e->Xs);
    EXPECT_NEAR(p->VTurbinado + p->VVertido, p->VAportePropio + e->VTurbinado + e->Vertimiento, 1e-9);
    EXPECT_NEAR(e->CV_aguaDec, 300.0 * g.fActPaso, 1e-9);
    erogadoTotal += e->VTurbinado + e->Vertimiento;
  }
  EXPECT_GT(erogadoTotal, 0.0);
  EXPECT_EQ(s->NombreFilaSpx(e->ires1), "E1XV-Erog+Apo-XsV=0");
  EXPECT_EQ(s->NombreFilaSpx(p->ires1), "P1_-VErogado+VAportes=0");
  EXPECT_EQ(s->NombreColumnaSpx(e->kX), "E1_Xs_VolumenEmbalsado[hm3]");
}

}  // namespace
}  // namespace zelbar::prueba
