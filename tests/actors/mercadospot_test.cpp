// The plain spot market: a hand-computed export and its income, limits less
// than 1 MW apart, the limits of its units with and without draws, the
// market without units, old cards and the markets it refuses.
#include "actors/mercadospot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node, postes of 5 and 19 hours; G1 200 MW at 20 USD/MWh, a demand of
// demanda MW, the market priced by the terminal "p" of a fixed source.
struct UnNodo {
  TSalaPrueba sala{TDAofNReal{5.0, 19.0}};
  TFuenteFija fuente{"precios", {"p"}};
  TNodo* N;
  TMercadoSpot* M;

  UnNodo(NReal Pmin, NReal Pmax, NReal fdisp, int32_t nUnidades, NReal demanda = 0.0) {
    registrarClasesDeActores();
    N = &sala.agregar(nuevoNodo("N"));
    if (demanda > 0)
      sala.agregar(
          std::make_unique<TDemandaPrueba>("D1", N, TDAofNReal{demanda, demanda}, TDAofNReal{1.0}, TDAofNReal{5000.0}));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G1", N, 20.0, 200.0));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaMercadoSpot");
    lpd->Add(std::make_unique<TFichaMercadoSpot>(0, TFecha(0.0), nullptr, Pmin, Pmax, fdisp));
    M = &sala.agregar(std::make_unique<TMercadoSpot>(
        0, "M1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}), N, &fuente, "p", std::move(lpd)));
  }
  void iniciar(NReal precio) {
    fuente.preparar(*sala.globs);
    fuente.bornera[0] = precio;
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
  }
};

// At 50 USD/MWh the node's 20 USD/MWh plant exports the market's 100 MW:
// -25000 USD in the poste of 5 hours, and the market offers at its price.
TEST(MercadoSpot, ExportaYCobra) {
  UnNodo s(-100.0, 200.0, 1.0, 1);
  s.iniciar(50.0);
  s.sala.simularPaso(1);
  const TMercadoSpot& M = *s.M;
  EXPECT_NEAR(M.P[0], -100.0, 1e-7);
  EXPECT_NEAR(M.P[1], -100.0, 1e-7);
  EXPECT_NEAR(M.Costo[0], -25000.0, 1e-6);
  EXPECT_NEAR(M.Costo[1], -95000.0, 1e-6);
  EXPECT_NEAR(M.cdp, -120000.0, 1e-6);
  // 120000 earned, 100 MW x 24 h x 20 spent.
  EXPECT_NEAR(s.sala.costoOperativo, -120000.0 + 48000.0, 1e-6);
  EXPECT_NEAR(s.N->cmg[0], 20.0, 1e-7);
  EXPECT_NEAR(M.Lambda_P[0], -30.0, 1e-7);
  EXPECT_NEAR(M.cv_Spot[0], 50.0, 1e-7);
  std::string nombre;
  ASSERT_TRUE(M.NombreVariable(M.ivar1 + 1, nombre));
  EXPECT_EQ(nombre, "M1_P[MW]2");
  EXPECT_FALSE(M.NombreVariable(M.ivar1 + 2, nombre));
}

// Limits less than 1 MW apart fix the column at the upper one, whatever the
// price says.
TEST(MercadoSpot, RangoMenorQue1MWFijaLaColumna) {
  UnNodo s(0.0, 0.5, 1.0, 1, 100.0);
  s.iniciar(500.0);
  s.sala.simularPaso(1);
  EXPECT_NEAR(s.M->P[0], 0.5, 1e-9);
  EXPECT_NEAR(s.M->P[1], 0.5, 1e-9);
}

// Limits: n working units times the card's (times fdisp without draws, for
// the units not in maintenance); none takes the market out of the problem.
TEST(MercadoSpot, LimitesDeSusUnidades) {
  struct Caso {
    int32_t nUnidades;
    bool sortear, obligar;
    NReal PMin, PMax;
  };
  const std::vector<Caso> casos = {
      {1, false, false, -80.0, 80.0},
      {2, false, false, -160.0, 160.0},
      {2, false, true, -200.0, 200.0},
      {2, true, false, -200.0, 200.0},  // fdisp 0.8 is the draw's: both may work
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nUnidades) + (c.sortear ? " sorteando" : "") + (c.obligar ? " obligado" : ""));
    UnNodo s(-100.0, 100.0, c.sortear ? 1.0 : 0.8, c.nUnidades);
    s.iniciar(50.0);
    s.sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    s.M->SorteosDelPaso(c.sortear);
    EXPECT_EQ(s.M->NMaquinasDisponibles, c.nUnidades);
    EXPECT_NEAR(s.M->PMinDisponible, c.PMin, 1e-12);
    EXPECT_NEAR(s.M->PMaxDisponible, c.PMax, 1e-12);
  }
}

TEST(MercadoSpot, SinUnidadesNoEntraAlProblema) {
  UnNodo s(-100.0, 100.0, 1.0, 0, 50.0);
  s.iniciar(10.0);
  s.sala.simularPaso(1);
  const TMercadoSpot& M = *s.M;
  EXPECT_EQ(M.ivar1, 0);
  EXPECT_EQ(M.P[0], 0.0);
  EXPECT_EQ(M.Costo[1], 0.0);
  EXPECT_EQ(M.cdp, 0.0);
  EXPECT_EQ(M.cv_Spot[0], 10000.0);
  EXPECT_EQ(M.Lambda_P[1], 0.0);
  EXPECT_NEAR(s.N->cmg[0], 20.0, 1e-7);
}

// Before version 16 the factor of Pmax was the market's.
TEST(MercadoSpot, FichaDeVersion12) {
  registrarClasesDeActores();
  const std::string claves = "      Pmin= -100;\n      fdispPMin= 0.5;\n      Pmax= 200;\n      fdispPMax= 0.9;\n";
  std::string bloque = bloqueFicha(12, "TFichaMercadoSpot", "0", claves);
  bloque.erase(0, bloque.find('<'));  // a thing at the top, not a list item
  TCatalogoReferencias cat;
  auto f = leerCosa<TFichaMercadoSpot>("VERSION=12\na= " + bloque, cat);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Pmin, -100.0);
  EXPECT_EQ(f->Pmax, 200.0);
  EXPECT_EQ(f->fdisp, 0.9);
  EXPECT_EQ(f->InfoAdicional(), "PMín= -100 MW, PMáx= 200 MW, fdisp= 0.9 p.u.");
}

TEST(MercadoSpot, RechazaSinFuenteOBorneDesconocido) {
  struct Caso {
    bool conFuente;
    std::string borne, mensaje;
  };
  const std::vector<Caso> casos = {
      {false, "p", "M1 no tiene \"fuente\""},
      {true, "q", "\"q\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    UnNodo s(-100.0, 100.0, 1.0, 1);
    if (!c.conFuente) s.M->fuente = nullptr;
    s.M->nombreBorne = c.borne;
    try {
      s.iniciar(50.0);
      ADD_FAILURE() << "aceptado";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("M1"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
