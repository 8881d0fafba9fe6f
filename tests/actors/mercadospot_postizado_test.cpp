// The spot market per poste: the exporter margin's costs and gains, the two
// price caps, limits less than 1 MW apart, single-precision bounds, the
// 0.001 margins left out of cdp, old cards and the cards it refuses.
#include "actors/mercadospot_postizado.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node, postes of 2 and 22 hours; G1 200 MW at precioGen, a demand of
// demanda MW; the market of one unit, priced by terminals "p1" and "p2".
struct UnNodo {
  TSalaPrueba sala{TDAofNReal{2.0, 22.0}};
  TFuenteFija fuente{"precios", {"p1", "p2"}};
  TNodo* N;
  TMercadoSpot_postizado* M;
  TFichaMercadoSpot_postizado* f;

  UnNodo(NReal precioGen, NReal demanda, TDAofNReal Pmin, TDAofNReal Pmax, TDAofString bornes = {"p1", "p2"}) {
    registrarClasesDeActores();
    N = &sala.agregar(nuevoNodo("N"));
    if (demanda > 0)
      sala.agregar(
          std::make_unique<TDemandaPrueba>("D1", N, TDAofNReal{demanda, demanda}, TDAofNReal{1.0}, TDAofNReal{5000.0}));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G1", N, precioGen, 200.0));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaMercadoSpot_postizado");
    auto ficha = std::make_unique<TFichaMercadoSpot_postizado>(0, TFecha(0.0), nullptr, 1.0, 0.0, std::move(Pmin),
                                                               std::move(Pmax), &fuente, bornes);
    f = ficha.get();
    lpd->Add(std::move(ficha));
    M = &sala.agregar(std::make_unique<TMercadoSpot_postizado>(0, "M1", TFecha(0.0), TFecha(0.0),
                                                               lpdUnidades({{TFecha(0.0), 1}}), N, std::move(lpd)));
  }
  void correr(NReal p1, NReal p2) {
    fuente.preparar(*sala.globs);
    fuente.bornera = {p1, p2};
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

// An export of 10 MW over 2 hours at a node cost of 40, a price of 70 and a
// margin of 5: paid at 45, the other market gaining 25 per MWh.
TEST(MercadoSpotPostizado, MargenExportador) {
  UnNodo s(40.0, 0.0, {-10.0, -10.0}, {0.0, 0.0});
  s.f->activarMargenExportador = true;
  s.f->deltaExportador = s.f->deltaImportador = 5.0;
  s.correr(70.0, 70.0);
  const TMercadoSpot_postizado& M = *s.M;
  EXPECT_NEAR(M.P[0], -10.0, 1e-7);
  EXPECT_NEAR(s.N->cmg[0], 40.0, 1e-7);
  EXPECT_NEAR(M.Costo[0], -900.0, 1e-6);
  EXPECT_NEAR(M.otroMercado_BeneficiosImpo[0], 500.0, 1e-6);
  EXPECT_EQ(M.otroMercado_BeneficiosExpo[0], 0.0);
  EXPECT_NEAR(M.cdp, -900.0 * 12.0, 1e-6);
}

// topeSale 200: the poste priced 200 imports nothing, the one at 199.99
// does (and pays 0.001 a MWh more in the objective only). topeEntra 150: the
// dispatch sees 150 where the terminal says 300, and Costo is at 300.
TEST(MercadoSpotPostizado, TopesDePrecio) {
  {
    UnNodo s(1000.0, 100.0, {0.0, 0.0}, {150.0, 150.0});
    s.f->topeSaleActivo = true;
    s.f->topeSale = 200.0;
    s.correr(200.0, 199.99);
    EXPECT_NEAR(s.M->P[0], 0.0, 1e-9);
    EXPECT_NEAR(s.M->P[1], 100.0, 1e-7);
    EXPECT_NEAR(s.M->Costo[1], 100.0 * 199.99 * 22.0, 1e-6);
    // The margins of 2200 MWh traded.
    EXPECT_NEAR(s.sala.costoOperativo - s.sala.cdpDelPaso, 0.001 * 2200.0, 1e-6);
  }
  {
    UnNodo s(200.0, 100.0, {0.0, 0.0}, {150.0, 150.0});
    s.f->topeEntraActivo = true;
    s.f->topeEntra = 150.0;
    s.correr(300.0, 100.0);
    EXPECT_NEAR(s.M->P[0], 100.0, 1e-7);
    EXPECT_EQ(s.M->cv[0], 300.0);
    EXPECT_EQ(s.M->precioDespacho[0], 150.0);
    EXPECT_EQ(s.M->precioDespacho[1], 100.0);
    EXPECT_NEAR(s.M->Costo[0], 100.0 * 300.0 * 2.0, 1e-6);
  }
}

// Limits -50 and -49.5 fix the import at 0 and the export at -49.5; other
// bounds are single-precision values.
TEST(MercadoSpotPostizado, CotasFijasYEnPrecisionSimple) {
  {
    UnNodo s(20.0, 0.0, {-50.0, -50.0}, {-49.5, -49.5});
    s.correr(1.0, 1.0);
    EXPECT_NEAR(s.M->P[0], -49.5, 1e-9);
    EXPECT_NEAR(s.M->P[1], -49.5, 1e-9);
  }
  {
    UnNodo s(1000.0, 150.0, {0.0, 0.0}, {100.1, 100.1});
    s.correr(10.0, 10.0);
    const NReal cota = static_cast<float>(100.1);
    EXPECT_NE(cota, 100.1);
    EXPECT_NEAR(s.M->P[0], cota, 1e-9);
    EXPECT_NEAR(s.M->P[1], cota, 1e-9);
    std::string nombre;
    ASSERT_TRUE(s.M->NombreVariable(s.M->ivar1 + 3, nombre));
    EXPECT_EQ(nombre, "M1_PExp[MW]2");
    ASSERT_TRUE(s.M->NombreVariable(s.M->ivar1, nombre));
    EXPECT_EQ(nombre, "M1_PImp[MW]1");
  }
}

TEST(MercadoSpotPostizado, FichaDeVersion76) {
  registrarClasesDeActores();
  std::string bloque = bloqueFicha(76, "TFichaMercadoSpot_postizado", "0",
                                   "      fdisp= 1;\n      tRepHoras= 0;\n      Pmin= [1| 0];\n      Pmax= [1| 5];\n"
                                   "      fuentesAleatoriasCostosVariablesPorPoste= NIL;\n      topeSale= 10000;\n"
                                   "      topeSaleActivo= F;\n      topeEntra= 10000;\n      topeEntraActivo= F;\n"
                                   "      activarMargenExportador= T;\n      deltaExportador= 3;\n");
  bloque.erase(0, bloque.find('<'));
  TCatalogoReferencias cat;
  auto f = leerCosa<TFichaMercadoSpot_postizado>("VERSION=76\na= " + bloque, cat);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->activarMargenExportador);
  EXPECT_EQ(f->deltaExportador, 3.0);
  EXPECT_EQ(f->deltaImportador, 3.0);
  EXPECT_EQ(f->Pmax, (TDAofNReal{5.0}));
}

TEST(MercadoSpotPostizado, RechazaFichasIncompletas) {
  struct Caso {
    TDAofNReal Pmax;
    TDAofString bornes;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {{100.0}, {"p1", "p2"}, "\"Pmax\" tiene 1 valores y la sala 2 postes"},
      {{100.0, 100.0}, {"p1"}, "\"fuentesAleatoriasCostosVariablesPorPoste\" tiene 1 bornes y la sala 2 postes"},
      {{100.0, 100.0},
       {"p1", "p3"},
       "\"fuentesAleatoriasCostosVariablesPorPoste\"[2]: TMercadoSpot_postizado.PrepararMemoria: "
       "TMercadoSpot_postizado, M1, clave \"fuentesAleatoriasCostosVariablesPorPoste\": la fuente \"precios\" no tiene "
       "el borne \"p3\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    UnNodo s(20.0, 0.0, {0.0, 0.0}, c.Pmax, c.bornes);
    try {
      s.correr(1.0, 1.0);
      ADD_FAILURE() << "aceptada";
    } catch (const std::exception& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("TMercadoSpot_postizado, M1, ficha del "), std::string::npos) << m;
      EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
