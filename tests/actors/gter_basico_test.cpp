// The basic thermal plant: a hand-computed dispatch under an energy cap,
// its columns and rows, availability and forcing, indexed costs, payments,
// reading by version, names and texts.
#include "actors/gter_basico.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "numerics/simplex.h"
#include "sources/fuenteconstante.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node, a flat 100 MW in postes of 4 and 20 hours; G1 (150 MW at 20
// USD/MWh) may produce 1200 MWh in the step, G2 (200 MW at 60) the rest.
TEST(GTerBasico, TopeDeEnergiaDelPaso) {
  // Each poste's hours weight its power: 100 MW over 4 h and 20 h is 2400 MWh of load, twice what
  // G1 may produce, so the cap must bind and G2 must cover the other 1200 MWh.
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{100.0, 100.0}));
  auto& g1 = sala.agregar(nuevaTermica("G1", &n, 150.0, 20.0));
  auto& g2 = sala.agregar(nuevaTermica("G2", &n, 200.0, 60.0));
  // The cap takes a flag and a value on the card. Both are set before preparar, so the plant
  // counts the extra row when the problem is laid out.
  fichaDe(g1).HayRestriccionEmaxPasoDeTiempo = true;
  fichaDe(g1).EmaxPasoDeTiempo = 1200.0;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);

  // Only the energy over both postes is checked. G2 costs 60 in either poste, so moving G1's
  // energy from one to the other leaves the cost unchanged and the split between P[0] and P[1] is
  // not unique.
  EXPECT_NEAR(g1.P[0] * 4.0 + g1.P[1] * 20.0, 1200.0, 1e-7);
  EXPECT_NEAR(g2.P[0] * 4.0 + g2.P[1] * 20.0, 1200.0, 1e-7);
  // 1200 MWh at 20 and 1200 at 60.
  EXPECT_NEAR(sala.costoOperativo, 96000.0, 1e-6);
  EXPECT_NEAR(sala.cdpDelPaso, 96000.0, 1e-6);
  // G1's own share is 1200 MWh at 20 USD/MWh. The remaining 72000 of the step's cost belongs to
  // G2.
  EXPECT_NEAR(g1.cdp, 24000.0, 1e-6);
  // One more MW of load in either poste would come from G2, since G1 has no energy left, so the
  // node's marginal cost is G2's 60 and not G1's 20.
  EXPECT_NEAR(n.cmg[0], 60.0, 1e-7);
  EXPECT_NEAR(n.cmg[1], 60.0, 1e-7);
  EXPECT_NEAR(sala.spx->valorRestriccion(g1.ires1), 0.0, 1e-7);  // the cap binds
  EXPECT_EQ(sala.nombreFila(g1.ires1), "G1_res-EMax");
  EXPECT_EQ(sala.nombreColumna(g1.ivar1), "G1_P[MW]1");
  // Column names count postes from 1 while P and cmg count from 0, so ivar1 + 1 is the column of
  // the second poste and ends in 2.
  EXPECT_EQ(sala.nombreColumna(g2.ivar1 + 1), "G2_P[MW]2");
  EXPECT_EQ(g1.cv_Spot[0], 60.0 - g1.Lambda_P[0]);
  // The mean power is computed on request, so this call has to come before the field is read. It
  // divides by the step's hours: 1200 MWh / 24 h = 50 MW.
  g1.CalcularPMediaDespachada();
  EXPECT_NEAR(g1.PMediaDespachada, 1200.0 / 24.0, 1e-9);
}

TEST(GTerBasico, SinUnidadesNoTomaColumnas) {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{10.0, 10.0}));
  // G0 has zero units but the lowest cost, 1 USD/MWh. If it took columns by mistake it would
  // displace G1 and the checks below would fail.
  auto& g0 = sala.agregar(nuevaTermica("G0", &n, 150.0, 1.0, 1.0, 0));
  auto& g1 = sala.agregar(nuevaTermica("G1", &n, 150.0, 20.0));
  // The cap and the payment are switched on to show that, without units, neither adds a row nor
  // earns money.
  fichaDe(g0).HayRestriccionEmaxPasoDeTiempo = true;
  fichaDe(g0).PagoPorDisponibilidad_USD_MWh = 5.0;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  EXPECT_EQ(g0.NMaqsDisponibles, 0);
  // Columns and rows are numbered from 1, so 0 means that the plant has no place in the problem.
  EXPECT_EQ(g0.ivar1, 0);
  EXPECT_EQ(g0.ires1, 0);
  EXPECT_EQ(g1.ivar1, 1);  // the demand takes none
  // Three columns are G1's two powers plus the constant column. Three rows are the node's two
  // balances plus the objective, which leaves nothing for G0's cap.
  EXPECT_EQ(sala.spx->nc, 3);
  EXPECT_EQ(sala.spx->nf, 3);
  EXPECT_EQ(g0.P, (TDAofNReal{0.0, 0.0}));
  // A plant that cannot produce offers at 10000 in each poste, a price far above the real costs
  // used here, while its power and multiplier stay at zero.
  EXPECT_EQ(g0.cv_Spot, (TDAofNReal{10000.0, 10000.0}));
  EXPECT_EQ(g0.Lambda_P, (TDAofNReal{0.0, 0.0}));
  EXPECT_EQ(g0.cdp + g0.Ingreso_PorDisponibilidad + g0.Ingreso_PorEnergia, 0.0);
  std::string s;
  // Column 1 exists but belongs to G1. A plant without columns has to refuse the index instead of
  // claiming its neighbour's name.
  EXPECT_FALSE(g0.NombreVariable(1, s));
}

// A forced plant: power fixed at the card's first P (even above what is
// available), units counted above 0.001 MW, every available unit when a
// unit has no power.
TEST(GTerBasico, ForzamientoYUnidadesDespachadas) {
  struct Caso {
    NReal PMax;
    int32_t nUnidades;
    NReal forzada;
    int32_t nDespachadas;
  };
  // Traced with 100 MW units: 0.001 MW is not above the threshold, so no unit counts; 100 needs
  // one; 100.002 leaves 0.002 over the first and needs a second. Forcing 150 MW on a single unit
  // counts two, more than are available. With PMax 0 there is nothing to divide by, so both
  // available units count.
  const Caso casos[] = {
      {100.0, 3, 0.001, 0}, {100.0, 3, 100.0, 1}, {100.0, 3, 100.002, 2}, {100.0, 1, 150.0, 2}, {0.0, 2, 50.0, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("PMax " + std::to_string(c.PMax) + ", forzada " + std::to_string(c.forzada));
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    // The plant is the sole generator and its forced power is below 400 MW in each case, so the
    // step can be solved only because this demand may leave the rest unserved.
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{400.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    auto& g = sala.agregar(nuevaTermica("G1", &n, c.PMax, 30.0, 1.0, c.nUnidades));
    // The second value, 7.0, is there to be ignored: this plant takes its forced power from the
    // first one.
    forzar(g, {c.forzada, 7.0});
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    // Forcing changes the dispatched count but not the available one, so the two may disagree, as
    // in the 150 MW case with one unit and two counted.
    EXPECT_EQ(g.NMaqsDisponibles, c.nUnidades);
    EXPECT_NEAR(g.P[0], c.forzada, 1e-12);
    EXPECT_EQ(g.NMaqsDespachadas[0], c.nDespachadas);
    EXPECT_EQ(g.MaxNMaqsDespachadasEnElPaso, c.nDespachadas);
    // The cost follows the same threshold as the count. At 0.001 MW the power stays in P but costs
    // nothing, while 100 MW over 10 h at 30 USD/MWh costs 30000.
    EXPECT_NEAR(g.Costo[0], c.forzada > 0.001 ? c.forzada * 10.0 * 30.0 : 0.0, 1e-9);
  }
}

TEST(GTerBasico, ForzamientoSinPotenciaRechazado) {
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  auto& g = sala.agregar(nuevaTermica("G1", &n, 100.0, 30.0));
  // An empty list makes a forcing card that is active but has no power to impose.
  forzar(g, {});
  // Preparing and starting the chronicle stay outside the try block, so the test also shows that
  // this card passes both and is rejected when the step makes its draws.
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  try {
    sala.simularPaso(1);
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    // The whole text is compared because it must lead the user to the plant, the card and the key.
    // The card's date is day zero of the calendar, printed as 1899-12-30.
    EXPECT_EQ(std::string(e.what()),
              "TGTer_Basico.SorteosDelPaso: TGTer_Basico, G1, la ficha de forzamiento del 1899-12-30 está activa y no "
              "da \"P\"");
  }
  // While optimising no forcing acts.
  TSalaPrueba opt{TDAofNReal{10.0}};
  auto& m = opt.agregar(nuevoNodo("N1"));
  auto& h = opt.agregar(nuevaTermica("G1", &m, 100.0, 30.0));
  forzar(h, {});
  opt.globs->NCronicasOpt = 1;
  opt.preparar(CES_OPTIMIZANDO);
  // The same faulty card is harmless here because its power is not looked up, and the plant keeps
  // its full 100 MW.
  EXPECT_NO_THROW(opt.optimizarPaso(1, 1));
  EXPECT_EQ(h.PMáxDisponible, 100.0);
}

// Available power by run: drawn units, all units under the
// force-availability setting, the expected power without draws.
TEST(GTerBasico, PotenciaDisponible) {
  struct Caso {
    const char* que;
    TEstadoSala estado;
    bool obligar, sortearOpt;
    NReal esperada;
  };
  // Two units of 100 MW at 0.9 give an expected 180 MW when nothing is drawn, and 200 MW when
  // availability is forced. A simulation with real draws is left out because its result would
  // depend on the random numbers.
  const Caso casos[] = {
      {"optimización sin sorteos", CES_OPTIMIZANDO, false, false, 2 * 100.0 * 0.9},
      {"optimización obligada", CES_OPTIMIZANDO, true, false, 200.0},
      {"simulación obligada", CES_SIMULANDO, true, false, 200.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    auto& g = sala.agregar(nuevaTermica("G1", &n, 100.0, 30.0, 0.9, 2));
    sala.globs->SortearOpt = c.sortearOpt;
    sala.globs->NCronicasOpt = 1;
    sala.preparar(c.estado);
    // The setting is changed after preparar and still raises the power from 180 to 200 MW, so it
    // is read when the step runs and not when the room is prepared.
    sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    if (c.estado == CES_OPTIMIZANDO) {
      sala.optimizarPaso(1, 1);
    } else {
      sala.inicioCronica();
      sala.simularPaso(1);
    }
    EXPECT_NEAR(g.PMáxDisponible, c.esperada, 1e-12);
    // Without draws the unit count stays at 2 and the derating goes into the power alone. Firm
    // power is likewise 180 MW under each setting, because it comes from disp and not from the
    // run.
    EXPECT_EQ(g.NMaqsDisponibles, 2);
    EXPECT_NEAR(g.PotenciaFirme(), 2 * 100.0 * 0.9, 1e-12);
  }
}

// An index terminal of 1.5 scales cv 40 and the energy payment, not the
// non-fuel cost; the availability payment is on the available power.
TEST(GTerBasico, CostosIndexadosYPagos) {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{50.0, 10.0}));
  auto& g = sala.agregar(nuevaTermica("G1", &n, 100.0, 40.0));
  // The source is not added to the room, which therefore neither prepares nor updates it. The card
  // keeps a plain pointer to it, so it has to live as long as the plant uses that card.
  TFuenteFija f("Petroleo", {"precio"});
  TFichaGTer_Basico& ficha = fichaDe(g);
  ficha.indicePreciosPorCombustible = &f;
  ficha.bornePreciosPorCombustible = "precio";
  ficha.cv_NoCombustible = 2.0;
  ficha.PagoPorEnergia_USD_MWh = 10.0;
  ficha.PagoPorDisponibilidad_USD_MWh = 3.0;
  sala.preparar(CES_SIMULANDO);
  f.preparar(*sala.globs);
  // The terminal is written by hand before the step, because the step's costs are computed from
  // whatever value it holds then.
  f.bornera[0] = 1.5;
  sala.inicioCronica();
  sala.simularPaso(1);
  // Preparing the cards turned the terminal's name into its position in the source's list, here
  // the first.
  EXPECT_EQ(ficha.iBornePreciosPorCombustible, 0);
  // 40 × 1.5 + 2 = 62. Scaling the non-fuel cost as well would give 63.
  EXPECT_NEAR(g.cv, 62.0, 1e-12);
  EXPECT_NEAR(g.cve, 15.0, 1e-12);
  // E is 200 + 200 = 400 MWh, so the cost is 24800 and the energy payment 6000. The availability
  // payment is 100 MW × 24 h × 3 = 7200, unaffected by the index and by the dispatch.
  const NReal E = 50.0 * 4.0 + 10.0 * 20.0;
  EXPECT_NEAR(g.cdp, E * 62.0, 1e-9);
  EXPECT_NEAR(g.Ingreso_PorEnergia, E * 15.0, 1e-9);
  EXPECT_NEAR(g.Ingreso_PorDisponibilidad, 100.0 * 24.0 * 3.0, 1e-9);
  // The operating cost holds the production cost alone; neither payment is added to it.
  EXPECT_NEAR(sala.costoOperativo, E * 62.0, 1e-9);

  // The name is resolved when the cards are prepared, so changing it has no effect until
  // PrepararFichas runs again, which is where the unknown terminal is reported.
  ficha.bornePreciosPorCombustible = "gas";
  try {
    g.PrepararFichas(nullptr);
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TGTer_Basico.PrepararFichas: TGTer_Basico, G1, clave \"bornePreciosPorCombustible\": la fuente "
              "\"Petroleo\" no tiene el borne \"gas\"");
  }
}

// With spinning reserve and the energy cap: 2N columns and 2N + 1 rows
// (capacity, reserve activation, then the cap), as the header lays out.
TEST(GTerBasico, ReservaRotanteYTope) {
  // The room is not used here. The test makes its calls by hand, to inspect the matrix after
  // loading and before any solve changes it.
  auto g = crearGlobs({4.0, 20.0});
  g->flg_ReservaRotante = true;
  auto n = nuevoNodo("N1");
  auto t = nuevaTermica("G1", n.get(), 100.0, 20.0, 1.0, 2);
  fichaDe(*t).HayRestriccionEmaxPasoDeTiempo = true;
  fichaDe(*t).EmaxPasoDeTiempo = 500.0;
  fichaDe(*t).fReserva = 0.1;
  n->PrepararMemoria(nullptr, g.get());
  t->PrepararMemoria(nullptr, g.get());
  t->PrepararFichas(nullptr);
  g->estado = CES_SIMULANDO;
  g->setPaso(1);
  // The order matters: the card in force at the step's date is chosen first, then the draws fix
  // the available units, and PrepararPaso derives the step's data from both. Counting and loading
  // rely on all three.
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  t->SorteosDelPaso(false);
  t->PrepararPaso();
  // The counters hold the next free index and start at 1. The node takes rows 1 to 4 and the plant
  // rows 5 to 9, so ires ends at 10. The integer counter does not move because all the columns are
  // continuous.
  int32_t ivar = 1, ivae = 1, ires = 1;
  n->ContarVariablesYRestricciones(ivar, ivae, ires);
  t->ContarVariablesYRestricciones(ivar, ivae, ires);
  EXPECT_EQ(ivar, 1 + 4);
  EXPECT_EQ(ivae, 1);
  EXPECT_EQ(t->ires1, 5);
  EXPECT_EQ(ires, 5 + 5);
  // One past the last used index is also the needed size: the extra row is the objective and the
  // extra column holds the constants.
  TSimplex spx(ires, ivar);
  n->CargarProblema(spx, 0);
  t->CargarProblema(spx, 1);
  t->FijarCotas(spx, 1);
  // P_1 = 1, P_2 = 2, R_1 = 3, R_2 = 4; balance rows 1-2, reserve rows 3-4.
  EXPECT_EQ(spx.getElem(1, 1), 1.0);
  EXPECT_EQ(spx.getElem(2, 2), 1.0);
  EXPECT_EQ(spx.getElem(3, 3), 1.0);
  EXPECT_EQ(spx.getElem(4, 4), 1.0);
  // Costs enter with a minus sign because the objective is maximised: 20 USD/MWh × 4 h = 80 and ×
  // 20 h = 400. Reserve has no cost of its own.
  EXPECT_EQ(spx.getElem(spx.nf, 1), -80.0);
  EXPECT_EQ(spx.getElem(spx.nf, 2), -400.0);
  EXPECT_EQ(spx.getElem(spx.nf, 3), 0.0);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("poste " + std::to_string(i + 1));
    // Rows read as expression ≥ 0. Capacity is 200 - P - R, so power and reserve share the two
    // units. Activation is 100·P - R, so a plant at zero power can give no reserve.
    EXPECT_EQ(spx.getElem(5 + i, 1 + i), -1.0);
    EXPECT_EQ(spx.getElem(5 + i, 3 + i), -1.0);
    EXPECT_EQ(spx.getElem(5 + i, spx.nc), 200.0);
    EXPECT_EQ(spx.getElem(7 + i, 1 + i), 100.0);
    EXPECT_EQ(spx.getElem(7 + i, 3 + i), -1.0);
    EXPECT_EQ(spx.getElem(7 + i, spx.nc), 0.0);
    EXPECT_EQ(spx.cotaSup(1 + i), 200.0);
    // The reserve bound is fReserva times the available power, 0.1 × 200 = 20 MW.
    EXPECT_NEAR(spx.cotaSup(3 + i), 20.0, 1e-12);
  }
  // The cap row is 500 - 4·P_1 - 20·P_2 ≥ 0, with hours turning MW into MWh. Reserve does not
  // appear in it, since it uses no energy.
  EXPECT_EQ(spx.getElem(9, 1), -4.0);
  EXPECT_EQ(spx.getElem(9, 2), -20.0);
  EXPECT_EQ(spx.getElem(9, spx.nc), 500.0);
  std::string s;
  ASSERT_TRUE(t->NombreRestriccion(9, s));
  EXPECT_EQ(s, "G1_res-EMax");
  EXPECT_FALSE(t->NombreRestriccion(5, s));
  EXPECT_FALSE(t->NombreVariable(3, s));  // reserve columns have no names
}

TEST(GTerBasico, FichaPorVersion) {
  // The reader builds objects from the class names written in the text, so the classes have to be
  // registered before anything is read.
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    NReal tRepHoras, pagoDisp, pagoEnergia, cvNoComb, fReserva;
    bool conFuente;
  };
  const std::string base = "      PMax= 100;\n      cv= 30;\n";
  const std::string tope = "      HayRestriccionEmaxPasoDeTiempo= 1;\n      EmaxPasoDeTiempo= 900;\n";
  // Missing keys fall back to defaults, such as 360 h of repair time before that key appears. At
  // version 5 the source has no terminal and is dropped; at 10 it has one and is kept. At 50 the
  // payments go by older names and must land in the same fields as at 170.
  const Caso casos[] = {
      {5, base + "      indicePreciosPorCombustible= <TFuenteConstante.F>;\n      disp= 0.9;\n" + tope, 360.0, 0.0, 0.0,
       0.0, 0.0, false},
      {10,
       base +
           "      indicePreciosPorCombustible= <TFuenteConstante.F>;\n      bornePreciosPorCombustible= p;\n"
           "      disp= 0.9;\n" +
           tope,
       360.0, 0.0, 0.0, 0.0, 0.0, true},
      {20,
       base +
           "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n      disp= 0.9;\n"
           "      tRepHoras= 48;\n" +
           tope,
       48.0, 0.0, 0.0, 0.0, 0.0, false},
      {50,
       base +
           "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n      disp= 0.9;\n"
           "      tRepHoras= 48;\n" +
           tope + "      PagoPorPotencia= 7;\n      PagoPorEnergia= 4;\n",
       48.0, 7.0, 4.0, 0.0, 0.0, false},
      {170,
       base +
           "      cv_NoCombustible= 2;\n      indicePreciosPorCombustible= <?.?>;\n"
           "      bornePreciosPorCombustible= ;\n      disp= 0.9;\n      tRepHoras= 48;\n" +
           tope + "      PagoPorDisponibilidad_USD_MWh= 7;\n      PagoPorEnergia_USD_MWh= 4;\n      fReserva= 0.2;\n",
       48.0, 7.0, 4.0, 2.0, 0.2, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    // The plant's own keys also depend on the version, and each is added from the version that
    // introduced it, so the text holds just what a file of that age would.
    const std::string texto =
        "VERSION=" + std::to_string(c.version) + "\na= <+TGTer_Basico>\n" + clavesDeActor(c.version, "G1") +
        clavesDeUniNodal(c.version, "N1") + (c.version >= 62 ? "  TonCO2xMWh= 0.5;\n  LowCostMustRun= 0;\n" : "") +
        (c.version >= 67 ? "  CleanDevelopmentMechanism= 0;\n" : "") +
        (c.version >= 112 ? "  flg_CalcularGradienteDeInversion= 0;\n" : "") +
        "  lpd= " + bloqueLista({bloqueFicha(c.version, "TFichaGTer_Basico", "0", c.claves)}) + "<-TGTer_Basico>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TGTer_Basico>(texto, cat);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->lpd->Count(), 1);
    TFuenteConstante fuente(0, "F");
    // Reading leaves the source as a pending name in the catalogue, and the pointer is filled
    // here. At version 5 it stays null even now, because the card dropped it.
    cat.resolverReferencias(fuente);
    const TFichaGTer_Basico& f = fichaDe(*g);
    EXPECT_EQ(f.PMax, 100.0);
    EXPECT_EQ(f.cv, 30.0);
    EXPECT_EQ(f.disp, 0.9);
    EXPECT_TRUE(f.HayRestriccionEmaxPasoDeTiempo);
    EXPECT_EQ(f.EmaxPasoDeTiempo, 900.0);
    EXPECT_EQ(f.tRepHoras, c.tRepHoras);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, c.pagoDisp);
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, c.pagoEnergia);
    EXPECT_EQ(f.cv_NoCombustible, c.cvNoComb);
    EXPECT_EQ(f.fReserva, c.fReserva);
    EXPECT_EQ(f.indicePreciosPorCombustible, c.conFuente ? &fuente : nullptr);
    EXPECT_EQ(f.bornePreciosPorCombustible, c.conFuente ? "p" : "");
    EXPECT_EQ(g->TonCO2xMWh, c.version >= 62 ? 0.5 : 0.0);
    EXPECT_EQ(g->LowCostMustRun, false);
    EXPECT_EQ(g->lpd->propietario, g.get());
    // Reading does not size the result arrays; that is left to PrepararMemoria, once the postes
    // are known.
    EXPECT_TRUE(g->P.empty());
    TCatalogoReferencias cat2;
    // The written text is in the current format and may differ from an old input, so the check
    // compares two writings: write, read back and write again must give the same text.
    auto otra = leerCosa<TGTer_Basico>(escribirCosa(*g), cat2);
    ASSERT_NE(otra, nullptr);
    cat2.resolverReferencias(fuente);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  }
}

TEST(GTerBasico, TextosYDump) {
  auto g = crearGlobs({4.0, 20.0});
  auto n = nuevoNodo("N1");
  auto t = nuevaTermica("G1", n.get(), 120.5, 33.25, 0.95, 2);
  TFichaGTer_Basico& f = fichaDe(*t);
  f.tRepHoras = 240;
  f.HayRestriccionEmaxPasoDeTiempo = true;
  f.EmaxPasoDeTiempo = 1000;
  EXPECT_EQ(t->DescClase(), "Generador térmico básico");
  EXPECT_EQ(t->InfoAdicional(), "");
  EXPECT_EQ(f.InfoAdicional(), "PMax= 120.5 MW, cv= 33.25 USD/MWh, fdisp= 0.95 p.u., tRep= 240h");
  std::ostringstream celdas;
  f.escribirCeldas(celdas);
  EXPECT_EQ(celdas.str(), "-\t120.5\t-\t33.25\t33.25\t0.95\t-\t-\t-\t-\t-\t-\t-\t-\t\n");
  n->PrepararMemoria(nullptr, g.get());
  t->PrepararMemoria(nullptr, g.get());
  t->PrepararFichas(nullptr);
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  // The dump shows the step's available power, so cards, draws and step have to be prepared first.
  // With no draw it is the expected value, 2 × 120.5 × 0.95 = 228.95 MW.
  t->SorteosDelPaso(false);
  t->PrepararPaso();
  std::ostringstream d;
  t->Dump(d, '\t');
  EXPECT_EQ(d.str(),
            "TGTer_Basico, G1\n\tcv[USD/MWh]= 33.250\n\tPMax[MW]= 120.500\n\tPMaxDisponible[MW]= 228.950\n"
            "\tNMaquinasDisponibles= 2\n\tHayRestrEMaxPasoDeTiempo= TRUE\n\tEMaxPasoDeTiempo[MW/h]= 1000.000\n\n");
  EXPECT_EQ(t->FactorDisponibilidad(5), 0.95);
  EXPECT_EQ(t->TiempoDeReparacionHoras(5), 240.0);
  EXPECT_EQ(t->ClaseDeFicha(), "TFichaGTer_Basico");
  // The firm-power cells: 2 × 120.5 × 0.5 MW.
  f.disp = 0.5;
  // disp was changed after the plant was prepared, and the cells below follow it, so firm power is
  // computed from the card at the time of writing.
  std::ostringstream pf;
  // The heading is three cells, one for each value of k. They and the value share one stream here,
  // so they come out side by side.
  for (int32_t k = 0; k < 3; ++k) t->EscribirEncabezadoPFirme(pf, k);
  t->EscribirPFirme(pf);
  EXPECT_EQ(pf.str(), "\tG1\t[MW]\tPFirme\t 1.2050000000000000E+002");
}

}  // namespace
}  // namespace zelbar::prueba
