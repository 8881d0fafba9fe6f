// The plant that commits its units for the whole step: hand-computed
// dispatches, each also checked against the enumeration of the units on;
// the column bound, the integer read-back, the offer price, the energy cap
// with the minimum blocks, forcing, reading by version and texts.
#include "actors/gter_onoffporpaso.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/actors/salaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

// Builds a plant with a single card dated 0, valid from the start of the run. The trailing 1.0 and
// 0.0 are the availability factor and the repair hours; with full availability the hand-computed
// unit counts hold without depending on a draw.
std::unique_ptr<TGTer_OnOffPorPaso> nuevaOnOff(const std::string& nombre, TNodo* nodo, NReal PMin, NReal PMax,
                                               NReal cv_min, NReal cv, int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_OnOffPorPaso");
  lpd->Add(std::make_unique<TFichaGTer_OnOffPorPaso>(0, TFecha(0.0), nullptr, PMin, PMax, cv_min, cv, 1.0, 0.0));
  return std::make_unique<TGTer_OnOffPorPaso>(0, nombre, TFecha(0.0), TFecha(0.0),
                                              lpdUnidades({{TFecha(0.0), nUnidades}}), nodo, std::move(lpd));
}

// The cast is unchecked: it relies on item 0 of lpd being this card class, as nuevaOnOff and the
// text read in FichaPorVersion make it. The reference points into the plant, so edits to it change
// the plant's own card.
TFichaGTer_OnOffPorPaso& fichaDe(TGTer_OnOffPorPaso& g) {
  return *static_cast<TFichaGTer_OnOffPorPaso*>(g.lpd->getItem(0));
}

TEST(GTerOnOffPorPaso, LecturaDeEnteros) {
  // The solver's value is not rounded to the nearest integer: 1.7999 still reads 1 while 1.8 reads
  // 2, and 0.75 reads 0 although plain rounding would give 1. Only a fraction close to the next
  // integer counts as that unit being on.
  const std::pair<NReal, int32_t> casos[] = {{0.85, 1}, {0.75, 0}, {1.7999, 1}, {1.8, 2}, {2.0, 2}, {0.0, 0}};
  for (const auto& [v, n] : casos) EXPECT_EQ(enteroLeido(v), n) << v;
}

// Two units (PMin 50, PMax 150, c0 = 50·40 USD/h) beside a 300 MW plant at
// 100, postes of 4 and 20 h. Loads 60 and 120: one unit (two would give
// 100 > 60), 2000·24 + 30·(10·4 + 70·20) = 91200. Loads 100 and 100 under a
// 1800 MWh cap: the unit's minimum takes 1200 of it, 600 more at 30 and
// 600 from the plant, 48000 + 18000 + 60000. The power columns are bounded
// at 2·100·1.1 = 220 MW, above what the capacity rows allow.
TEST(GTerOnOffPorPaso, UnidadesDelPaso) {
  struct Caso {
    const char* que;
    TDAofNReal demanda;
    NReal tope;
    NReal costo;
    TDAofNReal P;
  };
  // Under the cap two units are impossible, since their minimum alone takes 100·24 = 2400 MWh of
  // the 1800. P stays empty there because the 600 MWh above the minimum cost the same in either
  // poste, so their split is not unique.
  const Caso casos[] = {{"sin tope", {60.0, 120.0}, 0.0, 91200.0, {60.0, 120.0}},
                        {"con tope", {100.0, 100.0}, 1800.0, 126000.0, {}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // Each case gets its own room, so no solver state or card change passes from one to the next.
    // The node is added first because the demand and both plants take its address.
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, c.demanda));
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 150.0, 40.0, 30.0, 2));
    sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
    // The card is changed before preparar, so the cap is already in place when the room is
    // prepared and the step's problem is built.
    if (c.tope > 0.0) {
      fichaDe(g).HayRestriccionEmaxPasoDeTiempo = true;
      fichaDe(g).EmaxPasoDeTiempo = c.tope;
    }
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_NEAR(sala.costoOperativo, c.costo, 1e-6);
    // The enumeration returns the optimum with the opposite sign to the cost, hence the minus. It
    // checks the solver's choice of units independently of the hand calculation.
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), c.costo, 1e-6);
    // cdp holds only this plant's cost. In the capped case the other plant's 600 MWh at 100, that
    // is 60000, is taken off the total, leaving 66000.
    EXPECT_NEAR(g.cdp, c.costo - (c.tope > 0.0 ? 60000.0 : 0.0), 1e-6);
    EXPECT_EQ(g.NMaqsDespachadas, 1);
    // Energy is compared as a sum over the postes weighted by hours, which holds however the
    // capped energy is split: 1800 with the cap, 60·4 + 120·20 = 2640 without it.
    EXPECT_NEAR(g.P[0] * 4.0 + g.P[1] * 20.0, c.tope > 0.0 ? c.tope : 60.0 * 4.0 + 120.0 * 20.0, 1e-7);
    for (size_t i = 0; i < c.P.size(); ++i) EXPECT_NEAR(g.P[i], c.P[i], 1e-9);
    EXPECT_NEAR(sala.spx->cotaSup(g.ivar1), 220.0, 1e-12);
    // Column order: one power column for each poste, then a single A for the whole step, at ivar1
    // + 2 with two postes. The rows follow the same idea, one res-A for each poste and then
    // res-EMax, which is looked up only when the cap is on.
    EXPECT_EQ(sala.nombreColumna(g.ivar1 + 1), "G1_P[MW]2");
    EXPECT_EQ(sala.nombreColumna(g.ivar1 + 2), "G1_A[MW]");
    EXPECT_EQ(sala.nombreFila(g.ires1 + 1), "G1_res-A2");
    if (c.tope > 0.0) {
      EXPECT_EQ(sala.nombreFila(g.ires1 + 2), "G1_res-EMax");
    }
  }
}

// At capacity (300 MW of 330) while the 100 USD/MWh plant is marginal, the
// plant offers at its incremental cost; a step it sits out it offers at its
// mean cost at full power, (100·30 + 2000) / 150.
TEST(GTerOnOffPorPaso, PrecioDeOferta) {
  struct Caso {
    NReal demanda;
    int32_t A;
    NReal lambda, cvSpot;
  };
  // At 330 MW the marginal price is 100, so Lambda_P = 100 - 30 = 70 and the offer is 100 - 70 =
  // 30. At 40 MW the load is under one unit's 50 MW minimum, so none can run and the offer falls
  // back to 5000/150, about 33.33.
  const Caso casos[] = {{330.0, 2, 70.0, 30.0}, {40.0, 0, 0.0, 5000.0 / 150.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.demanda);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{c.demanda}));
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 150.0, 40.0, 30.0, 2));
    sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), sala.costoOperativo, 1e-6);
    EXPECT_EQ(g.NMaqsDespachadas, c.A);
    EXPECT_NEAR(g.Lambda_P[0], c.lambda, 1e-7);
    EXPECT_NEAR(g.cv_Spot[0], c.cvSpot, 1e-7);
  }
}

// A forcing runs min(n, ceil(P / PMax)) units with the rest above their
// minimum, so the plant injects P, even beyond its capacity.
TEST(GTerOnOffPorPaso, Forzamiento) {
  struct Caso {
    int32_t nUnidades;
    NReal forzada;
    int32_t A;
  };
  // With PMax 150, 250 MW needs ceil(1.67) = 2 units and 150 MW above their minimum. 500 MW would
  // need 4 but only 3 exist, so 350 MW go above the minimum, beyond the 300 that capacity would
  // allow.
  const Caso casos[] = {{1, 80.0, 1}, {3, 250.0, 2}, {3, 500.0, 3}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nUnidades) + " unidades, " + std::to_string(c.forzada) + " MW");
    TSalaPrueba sala{TDAofNReal{4.0, 6.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(
        std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{500.0, 500.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    // cv_min equals cv, so the cost is P·30 an hour whatever the number of units: for 250 MW,
    // 2·1500 + 150·30 = 7500 = 250·30. That is why one formula for cdp serves all the cases.
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 150.0, 30.0, 30.0, c.nUnidades));
    forzar(g, {c.forzada});
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(g.NMaqsDespachadas, c.A);
    EXPECT_NEAR(g.P[0], c.forzada, 1e-9);
    EXPECT_NEAR(g.P[1], c.forzada, 1e-9);
    EXPECT_NEAR(g.cdp, c.forzada * 30.0 * 10.0, 1e-6);
  }
}

TEST(GTerOnOffPorPaso, FichaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    NReal tRepHoras, pagoDisp, cvNoComb;
    bool conBorne;
  };
  const std::string base = "      PMin= 50;\n      PMax= 150;\n      cv_min= 40;\n      cv= 30;\n";
  const std::string tope = "      HayRestriccionEmaxPasoDeTiempo= 1;\n      EmaxPasoDeTiempo= 900;\n";
  // Keys that a version lacks must come out with their defaults: the version 5 card has no
  // tRepHoras and gets 360, and payments and the non-fuel cost read 0 until a card gives them.
  const Caso casos[] = {
      {5, base + "      indicePreciosPorCombustible= <TFuenteConstante.F>;\n      disp= 0.9;\n" + tope, 360.0, 0.0, 0.0,
       false},
      {70,
       base + "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n      disp= 0.9;\n" +
           "      tRepHoras= 48;\n" + tope,
       48.0, 0.0, 0.0, false},
      {120,
       base +
           "      cv_NoCombustible= 5;\n      indicePreciosPorCombustible= <?.?>;\n"
           "      bornePreciosPorCombustible= ;\n      disp= 0.9;\n      tRepHoras= 48;\n" +
           tope + "      PagoPorDisponibilidad_USD_MWh= 7;\n      PagoPorEnergia_USD_MWh= 4;\n",
       48.0, 7.0, 5.0, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    // The actor's own keys also depend on the version: version 5 gets none of the three optional
    // groups, 70 gets the first two and 120 gets all of them.
    const std::string texto =
        "VERSION=" + std::to_string(c.version) + "\na= <+TGTer_OnOffPorPaso>\n" + clavesDeActor(c.version, "G1") +
        clavesDeUniNodal(c.version, "N1") + (c.version >= 62 ? "  TonCO2xMWh= 0.5;\n  LowCostMustRun= 0;\n" : "") +
        (c.version >= 67 ? "  CleanDevelopmentMechanism= 0;\n" : "") +
        (c.version >= 112 ? "  flg_CalcularGradienteDeInversion= 0;\n" : "") +
        "  lpd= " + bloqueLista({bloqueFicha(c.version, "TFichaGTer_OnOffPorPaso", "0", c.claves)}) +
        "<-TGTer_OnOffPorPaso>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TGTer_OnOffPorPaso>(texto, cat);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->lpd->Count(), 1);
    const TFichaGTer_OnOffPorPaso& f = fichaDe(*g);
    EXPECT_EQ(f.PMin, 50.0);
    EXPECT_EQ(f.PMax, 150.0);
    EXPECT_EQ(f.disp, 0.9);
    EXPECT_EQ(f.EmaxPasoDeTiempo, 900.0);
    EXPECT_EQ(f.tRepHoras, c.tRepHoras);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, c.pagoDisp);
    EXPECT_EQ(f.cv_NoCombustible, c.cvNoComb);
    EXPECT_EQ(f.indicePreciosPorCombustible, nullptr);
    // The rewritten text is compared with a second rewrite, not with the input, because the input
    // may use an older layout. Equality shows that nothing written is lost or altered on reading
    // it back.
    TCatalogoReferencias cat2;
    auto otra = leerCosa<TGTer_OnOffPorPaso>(escribirCosa(*g), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  }
}

// cv_min 60 and a non-fuel 5 at PMin 50: c0 = 3250 USD/h.
TEST(GTerOnOffPorPaso, TextosYDump) {
  auto g = crearGlobs({4.0, 20.0});
  auto n = nuevoNodo("N1");
  auto t = nuevaOnOff("G1", n.get(), 50.0, 150.0, 60.0, 30.0, 2);
  TFichaGTer_OnOffPorPaso& f = fichaDe(*t);
  f.cv_NoCombustible = 5.0;
  f.disp = 0.9;
  EXPECT_EQ(t->DescClase(), "Generador térmico con encendido y apagado por paso de tiempo");
  EXPECT_EQ(f.InfoAdicional(),
            "PMín= 50 MW, PMáx= 150 MW, cv_min= 60 USD/MWh, cv= 30 USD/MWh, fDisp= 0.9 p.u., tRep= 0h");
  std::ostringstream celdas;
  f.escribirCeldas(celdas);
  // The fourth cell is the mean cost at full power from the fuel costs alone, (50·60 + 100·30)/150
  // = 40; the non-fuel 5 does not enter it.
  EXPECT_EQ(celdas.str(), "50.0\t150.0\t60.00\t40.00\t30.00\t0.90\t-\t-\t-\t-\t-\t-\t-\t-\t\n");
  n->PrepararMemoria(nullptr, g.get());
  t->PrepararMemoria(nullptr, g.get());
  t->PrepararFichas(nullptr);
  // Without a room the test makes the calls itself: memory and cards first, then the card in force
  // is set for the step's date, and only then do the draw and PrepararPaso derive c0 and cv from
  // it.
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  t->SorteosDelPaso(false);
  t->PrepararPaso();
  EXPECT_EQ(t->c0, 3250.0);
  EXPECT_EQ(t->cv, 35.0);
  std::ostringstream d;
  t->Dump(d, '\t');
  // PxMax is 150 - 50. The availability of 0.9 lowers PMaxDisponible to 2·150·0.9 = 270, while
  // NMaquinasDisponibles still shows both units.
  EXPECT_EQ(d.str(),
            "TGTer_OnOffPorPaso, G1\n\tc0[USD/MWh]= 3250.000\n\tcv[USD/MWh]= 35.000\n\tPMin[MW]= 50.000\n"
            "\tPMAx[MW]= 150.000\n\tPxMax[MW]= 100.000\n\tPMaxDisponible[MW]= 270.000\n\tNMaquinasDisponibles= 2\n"
            "\tHayRestrEMaxPasoDeTiempo= FALSE\n\tEMaxPasoDeTiempo[MW/h]= 0.000\n\n");
}

}  // namespace
}  // namespace zelbar::prueba
