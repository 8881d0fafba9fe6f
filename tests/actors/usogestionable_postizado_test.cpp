// The managed use per poste: managed energy moved to the cheaper poste with
// the step's energy kept, the utility in the objective and in udp, cards of
// fewer values than postes, a share of 0, and the cards it refuses.
#include "actors/usogestionable_postizado.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node; the demand PD per poste, rationed at 5000 USD/MWh; G1 130 MW at
// 20 USD/MWh and G2 500 MW at 100; the managed use of that demand.
struct Sala {
  TSalaPrueba sala;
  TNodo* N;
  TDemandaPrueba* D;
  TInyeccionPrueba* G1;
  TUsoGestionable_postizado* U;
  TFichaUsoGestionable_postizado* f;

  Sala(const TDAofNReal& durpos, TDAofNReal PD, TDAofNReal fdpp, TDAofNReal uvpp) : sala(durpos) {
    registrarClasesDeActores();
    N = &sala.agregar(nuevoNodo("N"));
    D = &sala.agregar(std::make_unique<TDemandaPrueba>("D1", N, std::move(PD), TDAofNReal{1.0}, TDAofNReal{5000.0}));
    G1 = &sala.agregar(std::make_unique<TInyeccionPrueba>("G1", N, 20.0, 130.0));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G2", N, 100.0, 500.0));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaUsoGestionable_postizado");
    auto ficha =
        std::make_unique<TFichaUsoGestionable_postizado>(0, TFecha(0.0), nullptr, std::move(fdpp), std::move(uvpp));
    f = ficha.get();
    lpd->Add(std::move(ficha));
    U = &sala.agregar(std::make_unique<TUsoGestionable_postizado>(
        0, "U1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), N, D, std::move(lpd)));
  }
  void correr() {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

// Half of 240 and 100 MW is managed: 1480 MWh. Poste 1 already runs G2, so
// all of it goes to poste 2, where G1 has room: 74 MW over 20 hours. The
// utility (10 USD/MWh) is in the objective and in udp, not in cdp.
TEST(UsoGestionable, LlevaLaEnergiaAlPosteMasBarato) {
  Sala s({4.0, 20.0}, {240.0, 100.0}, {0.5}, {10.0, 10.0});
  s.correr();
  const TUsoGestionable_postizado& U = *s.U;
  EXPECT_NEAR(U.pgpp[0], 120.0, 1e-12);
  EXPECT_NEAR(U.pgpp[1], 50.0, 1e-12);
  EXPECT_NEAR(U.pdpp[0], 0.0, 1e-7);
  EXPECT_NEAR(U.pdpp[1], 74.0, 1e-7);
  EXPECT_NEAR(U.P[0], 120.0, 1e-7);
  EXPECT_NEAR(U.P[1], -24.0, 1e-7);
  EXPECT_NEAR(U.pdpp[0] * 4.0 + U.pdpp[1] * 20.0, U.pgpp[0] * 4.0 + U.pgpp[1] * 20.0, 1e-9);
  EXPECT_NEAR(s.G1->P[0], 120.0, 1e-7);
  EXPECT_NEAR(s.G1->P[1], 124.0, 1e-7);
  EXPECT_NEAR(U.udp, 14800.0, 1e-6);
  EXPECT_EQ(U.cdp, 0.0);
  const TSalaDeJuego& sala = *s.sala.salaDeJuego;
  EXPECT_NEAR(sala.UPDirectA, 14800.0, 1e-6);
  EXPECT_NEAR(sala.CPSimplex, sala.CPDirecto - sala.UPDirectA, 1e-6);
  // The node's price of poste 2 is G1's.
  EXPECT_NEAR(U.cv_Spot[1], 20.0, 1e-7);
  std::string nombre;
  ASSERT_TRUE(U.NombreRestriccion(U.ires1, nombre));
  EXPECT_EQ(nombre, "sum( pdpp[iposte]* dupos[iposte] ; iposte ) = EnergiaGestionableDelPaso ");
  ASSERT_TRUE(U.NombreVariable(U.ivar1 + 1, nombre));
  EXPECT_EQ(nombre, "U1_pdpp[MW]2");
}

// No share managed: nothing moves. One value stands for every poste and an
// empty utility is worth 0.
TEST(UsoGestionable, CuotaNulaYFichasCortas) {
  {
    Sala s({4.0, 20.0}, {240.0, 100.0}, {0.0, 0.0}, {10.0, 10.0});
    s.correr();
    EXPECT_NEAR(s.U->pdpp[0], 0.0, 1e-9);
    EXPECT_NEAR(s.U->pdpp[1], 0.0, 1e-9);
    EXPECT_NEAR(s.G1->P[1], 100.0, 1e-7);
    EXPECT_NEAR(s.N->cmg[0], 100.0, 1e-7);
  }
  {
    Sala s({4.0, 10.0, 10.0}, {100.0, 100.0, 100.0}, {0.3}, {});
    s.correr();
    EXPECT_EQ(s.f->fdpp, (TDAofNReal{0.3, 0.3, 0.3}));
    EXPECT_EQ(s.f->uvpp, (TDAofNReal{0.0, 0.0, 0.0}));
    EXPECT_NEAR(s.U->energiaDelPaso, 30.0 * 24.0, 1e-9);
    EXPECT_EQ(s.U->udp, 0.0);
  }
}

TEST(UsoGestionable, RechazaFichasYDemandaFaltante) {
  struct Caso {
    std::function<void(Sala&)> cambio;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {[](Sala& s) {
         s.f->fdpp = {0.5, 1.5};
       },
       "ficha del 1899-12-30: \"fdpp[2]\" = 1.5 debe estar entre 0 y 1"},
      {[](Sala& s) { s.f->uvpp = {std::numeric_limits<NReal>::quiet_NaN()}; }, "\"uvpp[1]\" = Nan no es un número"},
      {[](Sala& s) { s.U->Demanda = nullptr; }, "U1 no tiene \"Demanda\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    Sala s({4.0, 20.0}, {240.0, 100.0}, {0.5}, {10.0});
    c.cambio(s);
    try {
      s.correr();
      ADD_FAILURE() << "aceptada";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("U1"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
