// The plant that commits its machines poste by poste: hand-computed
// dispatches, each also checked against the enumeration of the machines'
// counts; the offer price, the energy cap, forcing, bad cards, reading by
// version, names and texts.
#include "actors/gter_onoffporposte.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "numerics/errores.h"
#include "tests/actors/salaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

// Same shape as a real plant but with one card dated 0 and one units card, so the parameters hold
// for every step simulated here. The availability factor is 1.0; tests that need another value, a
// cap or a payment edit the card through fichaDe.
std::unique_ptr<TGTer_OnOffPorPoste> nuevaOnOff(const std::string& nombre, TNodo* nodo, NReal PMin, NReal PMax,
                                                NReal cv_min, NReal cv, int32_t nMaquinas) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_OnOffPorPoste");
  lpd->Add(std::make_unique<TFichaGTer_OnOffPorPoste>(0, TFecha(0.0), nullptr, PMin, PMax, cv_min, cv, 1.0, 0.0));
  return std::make_unique<TGTer_OnOffPorPoste>(0, nombre, TFecha(0.0), TFecha(0.0),
                                               lpdUnidades({{TFecha(0.0), nMaquinas}}), nodo, std::move(lpd));
}

// Gives write access to the plant's first card. The static_cast does no check, so the list must
// hold a card of this class at index 0, which is so for both the built and the read plants.
TFichaGTer_OnOffPorPoste& fichaDe(TGTer_OnOffPorPoste& g) {
  return *static_cast<TFichaGTer_OnOffPorPoste*>(g.lpd->getItem(0));
}

// Two machines (PMin 50, PMax 120) beside a 300 MW plant at 100 USD/MWh,
// postes of 2, 3 and 5 h with 45, 60 and 230 MW: no machine (45 < PMin),
// one, two. With cv_min = cv = 30: 45·100·2 + 60·30·3 + 230·30·5 = 48900.
// With cv_min 40 the hour at minimum costs 2000: 9000 + (2000 + 10·30)·3 +
// (4000 + 130·30)·5 = 55400, and the idle poste offers at the mean cost at
// full power, (70·30 + 2000) / 120.
TEST(GTerOnOffPorPoste, MaquinasPorPoste) {
  struct Caso {
    NReal cv_min, costo, cvSpotParada;
  };
  // With cv_min equal to cv the mean cost at full power is just cv: (70·30 + 1500)/120 = 30. The
  // second case separates the two, 4100/120 being about 34.17, so an offer wrongly taken from cv
  // alone would show.
  const Caso casos[] = {{30.0, 48900.0, 30.0}, {40.0, 55400.0, 4100.0 / 120.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("cv_min " + std::to_string(c.cv_min));
    TSalaPrueba sala{TDAofNReal{2.0, 3.0, 5.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    // Each load forces a different count: 45 is under one minimum, 60 fits one machine but not the
    // 100 MW that two would inject at least, and 230 exceeds one machine's 120 yet stays under
    // 240.
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{45.0, 60.0, 230.0}));
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 120.0, c.cv_min, 30.0, 2));
    sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);

    EXPECT_NEAR(sala.costoOperativo, c.costo, 1e-6);
    // The enumeration's optimum has the opposite sign to the cost. It tries the machine counts of
    // the problem just solved, so it must run while that problem is still in the solver.
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), c.costo, 1e-6);
    // The count is a vector with one entry for each poste, since machines may start and stop
    // within the step; MaxNMaqsDespachadas keeps the largest of them.
    EXPECT_EQ(g.NMaqsDespachadas, (TDAofNInt{0, 1, 2}));
    EXPECT_EQ(g.MaxNMaqsDespachadas, 2);
    EXPECT_NEAR(g.P[0], 0.0, 1e-9);
    EXPECT_NEAR(g.P[1], 60.0, 1e-9);
    EXPECT_NEAR(g.P[2], 230.0, 1e-9);
    const NReal c0 = 50.0 * c.cv_min;
    EXPECT_EQ(g.Costo[0], 0.0);
    // A poste's cost is its hourly cost times its hours: c0 for each running machine plus cv on
    // the power above the minimums. With c0 = 2000 the middle poste gives (2000 + 300)·3 = 6900.
    EXPECT_NEAR(g.Costo[1], (c0 + 10.0 * 30.0) * 3.0, 1e-6);
    EXPECT_NEAR(g.Costo[2], (2.0 * c0 + 130.0 * 30.0) * 5.0, 1e-6);
    EXPECT_NEAR(g.cdp, g.Costo[1] + g.Costo[2], 1e-6);
    // With no machine on there is no capacity multiplier to subtract from the node's price, so the
    // offer is the mean cost at full power instead.
    EXPECT_EQ(g.Lambda_P[0], 0.0);
    EXPECT_NEAR(g.cv_Spot[0], c.cvSpotParada, 1e-9);
    // Running below their limit, the machines offer at cv.
    EXPECT_NEAR(g.cv_Spot[1], 30.0, 1e-7);
    EXPECT_NEAR(g.cv_Spot[2], 30.0, 1e-7);
    // The mean is filled only by this call. It is weighted by hours over the whole step, the idle
    // poste included: (180 + 1150)/10 = 133 MW.
    g.CalcularPMediaDespachada();
    EXPECT_NEAR(g.PMediaDespachada, (60.0 * 3.0 + 230.0 * 5.0) / 10.0, 1e-9);
    // Three power columns come first and then three A columns, so ivar1 + 5 is the A of the last
    // poste. The coupling rows run one for each poste from ires1.
    EXPECT_EQ(sala.nombreColumna(g.ivar1), "G1_P[MW]1");
    EXPECT_EQ(sala.nombreColumna(g.ivar1 + 5), "G1_A[MW]3");
    EXPECT_EQ(sala.nombreFila(g.ires1 + 1), "G1_res-A2");
  }
}

// At its capacity (240 MW of 260) while the dearer plant is marginal, the
// plant offers at its own incremental cost: Lambda_P = 100 - 30.
TEST(GTerOnOffPorPoste, EnSuLimiteOfreceASuCostoIncremental) {
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{260.0}));
  auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 120.0, 40.0, 30.0, 2));
  sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  // Both machines run at full power: 2·2000 for the minimums plus 140·30 above them, 8200 USD/h,
  // and the other plant covers the remaining 20 MW. Over 10 h that makes 102000.
  const NReal costo = (2.0 * 2000.0 + 140.0 * 30.0) * 10.0 + 20.0 * 100.0 * 10.0;
  EXPECT_NEAR(sala.costoOperativo, costo, 1e-6);
  EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), costo, 1e-6);
  EXPECT_NEAR(n.cmg[0], 100.0, 1e-7);
  EXPECT_NEAR(g.P[0], 240.0, 1e-9);
  // The multiplier is what one more MW of capacity would save, the node's 100 less the plant's 30;
  // subtracting it from the node's price gives back the offer of 30.
  EXPECT_NEAR(g.Lambda_P[0], 70.0, 1e-7);
  EXPECT_NEAR(g.cv_Spot[0], 30.0, 1e-7);
}

// The cap counts the running machines' minimum: 1500 MWh in 10 h leave 150
// MW, two machines (a third of the rest at 100 would cost more with one).
TEST(GTerOnOffPorPoste, TopeDeEnergiaConMinimos) {
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{200.0}));
  auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 120.0, 30.0, 30.0, 2));
  sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
  fichaDe(g).HayRestriccionEmaxPasoDeTiempo = true;
  // If the cap counted only the power above the minimums, 100 MW · 10 h = 1000 MWh would fit and
  // the plant would cover the whole 200 MW for 60000. Counting the minimums limits it to 150 MW,
  // and the total is 95000.
  fichaDe(g).EmaxPasoDeTiempo = 1500.0;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  EXPECT_NEAR(sala.costoOperativo, 150.0 * 30.0 * 10.0 + 50.0 * 100.0 * 10.0, 1e-6);
  EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), sala.costoOperativo, 1e-6);
  // One machine alone would give 120 MW and leave 80 to the other plant, 116000 in all against
  // 95000 with two, so the cap does not push the plant down to a single machine.
  EXPECT_EQ(g.NMaqsDespachadas[0], 2);
  EXPECT_NEAR(g.P[0], 150.0, 1e-9);
  // With one poste there is a single res-A row, so the cap row comes right after it, at ires1 + 1.
  EXPECT_EQ(sala.nombreFila(g.ires1 + 1), "G1_res-EMax");
}

// A forcing fixes min(n, ceil(P / PMax)) machines and the rest above their
// minimum, so the plant injects P, even beyond its capacity; with no
// machine available the plant takes nothing and offers at 10000.
TEST(GTerOnOffPorPoste, ForzamientoYSinMaquinas) {
  struct Caso {
    int32_t nMaquinas;
    NReal forzada;
    int32_t A;
  };
  // With PMax 120, 250 MW gives ceil(2.08) = 3 machines and 130 MW gives 2. For 400 MW the count
  // stops at the 3 available and 250 MW go above their minimum of 150, more than the 210 that
  // capacity would allow.
  const Caso casos[] = {{1, 80.0, 1}, {3, 250.0, 3}, {3, 130.0, 2}, {3, 400.0, 3}, {0, 80.0, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nMaquinas) + " máquinas, " + std::to_string(c.forzada) + " MW");
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{400.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, 120.0, 30.0, 30.0, c.nMaquinas));
    fichaDe(g).PagoPorDisponibilidad_USD_MWh = 2.0;
    forzar(g, {c.forzada});
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(g.NMaqsDespachadas[0], c.A);
    if (c.nMaquinas == 0) {
      // An ivar1 of 0 means the plant took no column. The forcing is then ignored, and since no
      // machine is available no availability payment accrues either.
      EXPECT_EQ(g.ivar1, 0);
      EXPECT_EQ(g.P[0], 0.0);
      EXPECT_EQ(g.cv_Spot[0], 10000.0);
      EXPECT_EQ(g.Ingreso_PorDisponibilidad, 0.0);
      continue;
    }
    EXPECT_NEAR(g.P[0], c.forzada, 1e-9);
    EXPECT_NEAR(g.Costo[0], c.forzada * 30.0 * 10.0, 1e-6);
    // The payment follows the capacity available, not the power injected: with 3 machines it is
    // 3·120·10·2 = 7200 whether 130 or 400 MW are forced.
    EXPECT_NEAR(g.Ingreso_PorDisponibilidad, c.nMaquinas * 120.0 * 10.0 * 2.0, 1e-9);
  }
}

// Refused while the room is prepared, naming plant, card date and key.
TEST(GTerOnOffPorPoste, FichasErroneas) {
  struct Caso {
    const char* que;
    NReal PMax;
    TDAofNReal forzada;
    const char* borne;
    std::string mensaje;
  };
  // PMax = 0 is refused because the forced machine count divides by it. A null borne selects the
  // forcing cases and any other value attaches a price source lacking that terminal, so each case
  // has a single cause for refusal.
  const Caso casos[] = {
      {"forzamiento sin P",
       120.0,
       {},
       nullptr,
       "TGTer_OnOffPorPoste.PrepararFichas: TGTer_OnOffPorPoste, G1, la ficha de forzamiento del 1899-12-30 está "
       "activa y no da \"P\""},
      {"PMax 0 forzado",
       0.0,
       {50.0},
       nullptr,
       "TGTer_OnOffPorPoste.PrepararFichas: TGTer_OnOffPorPoste, G1, la ficha del 1899-12-30, clave \"PMax\" = 0: "
       "debe ser mayor que 0 con un forzamiento activo"},
      {"borne desconocido",
       120.0,
       {},
       "gas",
       "TGTer_OnOffPorPoste.PrepararFichas: TGTer_OnOffPorPoste, G1, clave \"bornePreciosPorCombustible\": la fuente "
       "\"Petroleo\" no tiene el borne \"gas\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    auto& g = sala.agregar(nuevaOnOff("G1", &n, 50.0, c.PMax, 30.0, 30.0, 1));
    TFuenteFija f("Petroleo", {"precio"});
    if (c.borne) {
      fichaDe(g).indicePreciosPorCombustible = &f;
      fichaDe(g).bornePreciosPorCombustible = c.borne;
    } else {
      forzar(g, c.forzada);
    }
    // The exception is caught here rather than reduced to its text because its type matters too.
    // ADD_FAILURE is reached only if preparar accepts the card.
    try {
      sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
      // Bad forcing data must arrive as EDatosErroneos; for the unknown terminal the test asks
      // only for a std::runtime_error with the exact message.
      if (!c.borne) {
        EXPECT_NE(dynamic_cast<const EDatosErroneos*>(&e), nullptr);
      }
    }
  }
}

TEST(GTerOnOffPorPoste, FichaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    NReal tRepHoras, pagoDisp, pagoEnergia, rendMin;
  };
  const std::string base = "      PMin= 50;\n      PMax= 120;\n      cv_min= 40;\n      cv= 30;\n";
  const std::string indice =
      "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n      disp= 0.9;\n";
  const std::string tope = "      HayRestriccionEmaxPasoDeTiempo= 1;\n      EmaxPasoDeTiempo= 900;\n";
  // Version 13 lacks the repair hours, efficiencies and payments, so they read 360 and 0. Version
  // 97 names the payments PagoPorPotencia and PagoPorEnergia, and their 7 and 4 must land in
  // PagoPorDisponibilidad_USD_MWh and PagoPorEnergia_USD_MWh.
  const Caso casos[] = {
      {13, base + indice + tope, 360.0, 0.0, 0.0, 0.0},
      {97,
       base + "      rendimiento_pmin= 0.3;\n      rendimiento_pmax= 0.4;\n" + indice + "      tRepHoras= 48;\n" +
           tope + "      PagoPorPotencia= 7;\n      PagoPorEnergia= 4;\n",
       48.0, 7.0, 4.0, 0.3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    const std::string texto =
        "VERSION=" + std::to_string(c.version) + "\na= <+TGTer_OnOffPorPoste>\n" + clavesDeActor(c.version, "G1") +
        clavesDeUniNodal(c.version, "N1") + (c.version >= 62 ? "  TonCO2xMWh= 0.5;\n  LowCostMustRun= 0;\n" : "") +
        (c.version >= 67 ? "  CleanDevelopmentMechanism= 0;\n" : "") +
        "  lpd= " + bloqueLista({bloqueFicha(c.version, "TFichaGTer_OnOffPorPoste", "0", c.claves)}) +
        "<-TGTer_OnOffPorPoste>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TGTer_OnOffPorPoste>(texto, cat);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->lpd->Count(), 1);
    const TFichaGTer_OnOffPorPoste& f = fichaDe(*g);
    EXPECT_EQ(f.PMin, 50.0);
    EXPECT_EQ(f.PMax, 120.0);
    EXPECT_EQ(f.cv_min, 40.0);
    EXPECT_EQ(f.cv, 30.0);
    EXPECT_EQ(f.disp, 0.9);
    EXPECT_EQ(f.EmaxPasoDeTiempo, 900.0);
    EXPECT_EQ(f.tRepHoras, c.tRepHoras);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, c.pagoDisp);
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, c.pagoEnergia);
    EXPECT_EQ(f.rendimiento_pmin, c.rendMin);
    TCatalogoReferencias cat2;
    // Reading what was written and writing it again must give the same text. The old input is not
    // the reference, as its keys can differ from those now written.
    auto otra = leerCosa<TGTer_OnOffPorPoste>(escribirCosa(*g), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  }
}

TEST(GTerOnOffPorPoste, TextosYDump) {
  auto g = crearGlobs({4.0, 20.0});
  auto n = nuevoNodo("N1");
  // Fractional values show the two number formats: InfoAdicional prints 120.5 and 30.25 with no
  // padding, while Dump always uses three decimals.
  auto t = nuevaOnOff("G1", n.get(), 50.0, 120.5, 40.0, 30.25, 2);
  TFichaGTer_OnOffPorPoste& f = fichaDe(*t);
  f.disp = 0.95;
  f.tRepHoras = 240;
  EXPECT_EQ(t->DescClase(), "Generador térmico con encendido y apagado por poste");
  EXPECT_EQ(f.InfoAdicional(),
            "PMín= 50 MW, PMáx= 120.5 MW, cv_min= 40 USD/MWh, cv= 30.25 USD/MWh, fDisp= 0.95 p.u., tRep= 240h");
  n->PrepararMemoria(nullptr, g.get());
  t->PrepararMemoria(nullptr, g.get());
  t->PrepararFichas(nullptr);
  // The card for the step's date must be in force before PrepararPaso, which takes c0 = 50·40 and
  // cv from it; Dump then prints those step values.
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  t->SorteosDelPaso(false);
  t->PrepararPaso();
  std::ostringstream d;
  t->Dump(d, '\t');
  EXPECT_EQ(d.str(),
            "TGTer_OnOffPorPoste, G1\n\tc0[USD/MWh]= 2000.000\n\tcv[USD/MWh]= 30.250\n\tPMin[MW]= 50.000\n"
            "\tPMAx[MW]= 120.500\n\tPxMax[MW]= 70.500\n\tPMaxDisponible[MW]= 228.950\n\tNMaquinasDisponibles= 2\n"
            "\tHayRestrEMaxPasoDeTiempo= FALSE\n\tEMaxPasoDeTiempo[MW/h]= 0.000\n\n");
  // Firm power is the same product as the PMaxDisponible dumped above, 2·120.5·0.95 = 228.95 MW;
  // the tolerance only absorbs floating-point rounding.
  EXPECT_NEAR(t->PotenciaFirme(), 2 * 120.5 * 0.95, 1e-12);
}

}  // namespace
}  // namespace zelbar::prueba
