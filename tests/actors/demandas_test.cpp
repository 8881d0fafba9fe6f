// Demands: the base (units, modulation by a source, postes, rationing,
// failure-cost index, names, dump, reading, refusals) and the demand from
// typical daily curves (day types, interpolation between cards, the card
// check).
#include "actors/demandas.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "actors/demandas01.h"
#include "actors/forzamientos.h"
#include "actors/gter_basico.h"
#include "numerics/simplex.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Reads another actor's values when the room reads results back.
class TSonda : public TActor {
 public:
  // Left empty by default and tested before use, so a probe with no callback does nothing when
  // results are read back.
  std::function<void()> alLeer;
  TSonda() : TActor(0, "sonda", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)) {}
  void LeerResultados(const TLectorSolucion&, int32_t) override {
    if (alLeer) alLeer();
  }
};

// The same value in every hour, so any split of the day into postes averages to 100 and a test
// need not care which hours fall in which poste.
const TDAofNReal kPlana = curva24([](int) { return 100.0; });

// One node, postes of 4 and 20 hours, a demand of 100 MW per unit and a
// cheap plant that covers anything.
struct UnNodo {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  TNodo* n;
  TDemanda01* d;
  TGTer_Basico* g;
  // The room owns the three actors and hands back references. The raw pointers kept here hold only
  // while the room lives.
  explicit UnNodo(int32_t nUnidades, const TDAofNReal& curva = kPlana) {
    sala.globs->PostesMonotonos = true;
    n = &sala.agregar(nuevoNodo("N1"));
    // Both cards carry the same curve, so interpolating between 2020 and 2023 gives that curve
    // back on any date between them. The failure lists start empty, and a test that needs them
    // fills them before calling simular.
    d = &sala.agregar(nuevaDemanda01("Dem1", n, {{F(2020, 1, 1), curva}, {F(2023, 1, 1), curva}}, {}, {}, nUnidades));
    g = &sala.agregar(nuevaTermica("G1", n, 10000.0, 10.0));
  }
  // Any change to the demand must be made before this call, because preparar checks the failure
  // lists, resolves the source's terminal and hands out the columns of the problem.
  void simular() {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

TEST(Demanda, UnidadesConectadas) {
  struct Caso {
    int32_t nUnidades;
    NReal PD;
  };
  // Zero units is the edge case: no load, and no failure columns even though a failure step is
  // defined.
  for (const Caso& c : {Caso{0, 0.0}, Caso{1, 100.0}, Caso{2, 200.0}, Caso{3, 300.0}}) {
    SCOPED_TRACE(std::to_string(c.nUnidades) + " unidades");
    UnNodo s(c.nUnidades);
    // One step that may ration the whole demand. At 500 against the plant's 10 it is not used, but
    // its columns still count in the problem, which the checks on ivar1 and nc rely on.
    s.d->falla_profundidad = {1.0};
    s.d->falla_costo = {500.0};
    s.simular();
    EXPECT_EQ(s.d->nUnidades, c.nUnidades);
    EXPECT_EQ(s.d->PD, (TDAofNReal{c.PD, c.PD}));
    // The plant covers the load: the node's balance got -PD.
    EXPECT_NEAR(s.g->P[0], c.PD, 1e-9);
    EXPECT_NEAR(s.g->P[1], c.PD, 1e-9);
    // P is what the demand adds to the node's balance, so load served shows as negative: two units
    // give -200 in each poste.
    EXPECT_EQ(s.d->P, (TDAofNReal{-c.PD, -c.PD}));
    EXPECT_EQ(s.d->PF[0], (TDAofNReal{0.0, 0.0}));
    // The node takes no columns and the demand comes before the plant, so its block starts at
    // column 1. With no units it claims nothing and ivar1 stays at 0.
    EXPECT_EQ(s.d->ivar1, c.nUnidades == 0 ? 0 : 1);
    // nc holds one column more than the variables: 2 + 1 = 3 with the plant alone, and 2 + 2 + 1 =
    // 5 once the failure step adds a column per poste.
    EXPECT_EQ(s.sala.spx->nc, c.nUnidades == 0 ? 3 : 5);  // the plant's two columns, the failure ones
    // Units times the largest PD, which already holds them.
    EXPECT_NEAR(s.d->PotenciaFirme(), c.nUnidades * c.PD, 1e-12);
  }
}

// Two units: every draw of an optimisation step after one InicioDelPaso
// sees twice the profile.
TEST(Demanda, CadaSorteoEscalaElPerfilSinEscalar) {
  UnNodo s(2);
  // The probe takes part as one more actor of the room, so its callback runs each time results are
  // read, once per draw, while PD still holds that draw's values.
  auto& sonda = s.sala.agregar(std::make_unique<TSonda>());
  std::vector<TDAofNReal> vistos;
  sonda.alLeer = [&] { vistos.push_back(s.d->PD); };
  // Draws during optimisation must be switched on as well as counted. Together these two settings
  // make the single step below solve three times, hence the three recorded profiles.
  s.sala.globs->SortearOpt = true;
  s.sala.globs->NCronicasOpt = 3;
  s.sala.preparar(CES_OPTIMIZANDO);
  s.sala.optimizarPaso(1, 1);
  ASSERT_EQ(vistos.size(), 3u);
  for (const TDAofNReal& pd : vistos) EXPECT_EQ(pd, (TDAofNReal{200.0, 200.0}));
  // The hourly profile must stay at the value for one unit. Were the units multiplied into it in
  // place, successive draws would see 200, 400 and 800 instead of 200 each time.
  EXPECT_EQ(s.d->demandaHoraria, TDAofNReal(24, 100.0));
}

TEST(Demanda, ModulacionPorFuente) {
  struct Caso {
    bool sumar;
    NReal v, PD;
  };
  // As a factor, the terminal gives 100 × (1 + v): 0.5 leads to 150, -1 to 0, and -1.5 would give
  // -50 but is cut at 0. As a sum it gives 100 + v: 7 leads to 107 and -30 to 70.
  const Caso casos[] = {
      {false, 0.5, 150.0}, {false, -1.5, 0.0}, {false, -1.0, 0.0}, {true, 7.0, 107.0}, {true, -30.0, 70.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.sumar ? "sumada " : "factor ") + std::to_string(c.v));
    UnNodo s(1);
    // The source is not added to the room, so the room does not prepare it. The test does that
    // itself and writes the terminal by hand before the step reads it.
    TFuenteFija f("F", {"x"});
    s.d->fuente = &f;
    // Written in upper case while the source declares "x": the lookup ignores case, and kBorne at
    // 0 below shows the terminal was found.
    s.d->nombreBorne = "X";
    s.d->SumarEnergiaHr = c.sumar;
    s.sala.preparar(CES_SIMULANDO);
    f.preparar(*s.sala.globs);
    f.bornera[0] = c.v;
    s.sala.inicioCronica();
    s.sala.simularPaso(1);
    EXPECT_EQ(s.d->kBorne, 0);
    EXPECT_NEAR(s.d->PD[0], c.PD, 1e-12);
    EXPECT_NEAR(s.d->PD[1], c.PD, 1e-12);
    EXPECT_NEAR(s.g->P[1], c.PD, 1e-9);
  }
}

// No generation: one failure step of depth 1 rations all of PD at 1000
// USD/MWh, times the index terminal when there is one.
TEST(Demanda, RacionamientoEIndiceDeCostoDeFalla) {
  // With 1.0 no index source is connected, which checks that the multiplier defaults to 1. With
  // 2.5 the cost comes from the terminal.
  for (const NReal indice : {1.0, 2.5}) {
    SCOPED_TRACE("índice " + std::to_string(indice));
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    sala.globs->PostesMonotonos = true;
    auto& n = sala.agregar(nuevoNodo("N1"));
    // With monotone postes the four highest hours go to the first poste, here hours 0 to 3, so PD
    // is 150 for 4 hours and 90 for 20.
    const TDAofNReal c = curva24([](int h) { return h < 4 ? 150.0 : 90.0; });
    auto& d = sala.agregar(nuevaDemanda01("Dem1", &n, {{F(2020, 1, 1), c}, {F(2023, 1, 1), c}}, {1.0}, {1000.0}));
    TFuenteFija f("Indice", {"i"});
    if (indice != 1.0) {
      d.indiceCostoDeFalla = &f;
      d.borneIndiceCostoDeFalla = "i";
    }
    sala.preparar(CES_SIMULANDO);
    f.preparar(*sala.globs);
    f.bornera[0] = indice;
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(d.PD, (TDAofNReal{150.0, 90.0}));
    EXPECT_EQ(d.PF[0], d.PD);
    EXPECT_EQ(d.indiceFalla, indice);
    EXPECT_EQ(d.costoFalla, (TDAofNReal{1000.0 * indice}));
    // Cost of each poste is power times hours times price: 600 MWh and 1800 MWh at 1000 make 2.4
    // million, and 6 million with the index at 2.5. Nothing else spends, so the room's operating
    // cost must match.
    const NReal cdp = 1000.0 * indice * (150.0 * 4.0 + 90.0 * 20.0);
    EXPECT_NEAR(d.cdp, cdp, 1e-6);
    EXPECT_NEAR(d.CostoF[0][0], 1000.0 * indice * 600.0, 1e-6);
    EXPECT_NEAR(sala.costoOperativo, cdp, 1e-6);
    // The rationed power offsets the load, so the demand draws nothing from the node.
    EXPECT_EQ(d.P, (TDAofNReal{0.0, 0.0}));
    // With no plant, one more MWh of load could only be rationed, so the node's marginal cost
    // equals the failure cost after the index.
    EXPECT_NEAR(n.cmg[0], 1000.0 * indice, 1e-9);
  }
}

// A demand out of the hour-to-poste assignment still loads its node.
TEST(Demanda, SinSumarParaPostizado) {
  UnNodo s(1, curva24([](int h) { return h < 4 ? 150.0 : 90.0; }));
  // Its peak of 500 falls in hours 20 to 23, away from Dem1's. Were it counted, those hours would
  // take the peak poste and the expected averages below would change.
  auto* otra =
      &s.sala.agregar(nuevaDemanda01("Dem2", s.n,
                                     {{F(2020, 1, 1), curva24([](int h) { return h >= 20 ? 500.0 : 10.0; })},
                                      {F(2023, 1, 1), curva24([](int h) { return h >= 20 ? 500.0 : 10.0; })}}));
  otra->flg_SumarParaPostizado = false;
  s.simular();
  // The peak poste takes Dem1's four highest hours, 0 to 3.
  TDAofNReal neta(24, 90.0);
  for (int h = 0; h < 4; ++h) neta[h] = 150.0;
  EXPECT_EQ(s.sala.globs->demandaNetaHoraria, neta);
  EXPECT_EQ(s.d->PD, (TDAofNReal{150.0, 90.0}));
  // Dem2 is averaged over the hours that Dem1 chose: hours 0 to 3 give 10, and the other twenty
  // give (160 + 2000) / 20 = 108.
  EXPECT_EQ(otra->PD, (TDAofNReal{10.0, (16 * 10.0 + 4 * 500.0) / 20.0}));
  EXPECT_NEAR(s.g->P[1], 90.0 + 108.0, 1e-9);
}

TEST(Demanda, NombresYDump) {
  TSalaPrueba sala{TDAofNReal{2.0, 10.0, 12.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  auto& d = sala.agregar(
      nuevaDemanda01("Dem1", &n, {{F(2020, 1, 1), kPlana}, {F(2023, 1, 1), kPlana}}, {0.05, 1.0}, {300.0, 1000.0}));
  sala.agregar(nuevaTermica("G1", &n, 10000.0, 10.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  // Columns run through all postes of one failure step before the next: with three postes, offset
  // 1 × 3 + 2 is the second step in the third poste. Names count from 1, offsets from 0.
  EXPECT_EQ(sala.nombreColumna(d.ivar1 + 1 * 3 + 2), "Dem1_[MW]F2p3");
  EXPECT_EQ(sala.nombreColumna(d.ivar1), "Dem1_[MW]F1p1");
  std::string s;
  // Two steps by three postes take offsets 0 to 5, so offset 6 is the first column beyond the
  // demand's block. The false result tells the caller to ask another actor.
  EXPECT_FALSE(d.NombreVariable(d.ivar1 + 6, s));
  EXPECT_FALSE(d.NombreRestriccion(1, s));
  std::ostringstream f;
  d.Dump(f, '\t');
  // The dump gives one line per poste, its power padded to 11 characters with three decimals, and
  // closes with an empty line.
  EXPECT_EQ(f.str(), "TDemanda01, Dem1\n\tPPA[1]=    100.000\n\tPPA[2]=    100.000\n\tPPA[3]=    100.000\n\n");
  EXPECT_EQ(d.DescClase(), "3 Curvas Horarias");
  EXPECT_EQ(d.InfoAdicional(), "");
}

TEST(Demanda, DatosRechazados) {
  registrarClasesDeActores();
  auto g = crearGlobs({24.0});
  auto n = nuevoNodo("N1");
  auto corta = nuevaDemanda01("Dem1", n.get(), {{F(2020, 1, 1), kPlana}}, {0.1, 0.2}, {500.0});
  // Caught by hand, not with EXPECT_THROW, because the wording matters: it must name the class,
  // the actor and both list sizes. ADD_FAILURE catches the case where nothing is thrown.
  try {
    corta->PrepararMemoria(nullptr, g.get());
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TDemanda.PrepararMemoria: TDemanda01, Dem1 tiene 2 escalones en \"falla_profundidad\" y 1 costos en "
              "\"falla_costo\"");
  }
  auto sinBorne = nuevaDemanda01("Dem2", n.get(), {{F(2020, 1, 1), kPlana}});
  TFuenteFija f("Clima", {"temperatura"});
  sinBorne->fuente = &f;
  // The source offers only "temperatura", so the name cannot be resolved. The refusal must come
  // while memory is prepared, before a step could read a terminal that was not found.
  sinBorne->nombreBorne = "humedad";
  try {
    sinBorne->PrepararMemoria(nullptr, g.get());
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TDemanda01.PrepararMemoria: TDemanda01, Dem2, clave \"nombreBorne\": la fuente \"Clima\" no tiene el "
              "borne \"humedad\"");
  }
  auto sinNodo = nuevaDemanda01("Dem3", nullptr, {{F(2020, 1, 1), kPlana}});
  EXPECT_THROW(sinNodo->PrepararMemoria(nullptr, g.get()), std::runtime_error);
}

TEST(Demanda, LecturaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    bool sumarEnergia, sumarPostizado;
    NReal fReserva;
  };
  // These keys appear in each version tried. The reference written as <?.?> means none, and must
  // read back as a null pointer.
  const std::string comun =
      "  falla_profundidad= [2| 0.1, 1];\n  falla_costo= [2| 300, 1000];\n  fuente= <?.?>;\n  nombreBorne= ;\n";
  const std::string indice = "  indiceCostoDeFalla= <?.?>;\n  borneIndiceCostoDeFalla= ;\n";
  // Each row adds the keys its version writes, and the expected values show the defaults for
  // absent ones: the source acts as a factor, the demand counts towards the postes, and the
  // reserve is 0. Version 110 sets both flags to 0, so there the second one departs from its
  // default.
  const Caso casos[] = {
      {7, comun, false, true, 0.0},
      {74, comun + indice + "  SumarEnergiaHr= 1;\n", true, true, 0.0},
      {110, comun + indice + "  SumarEnergiaHr= 0;\n  flg_SumarParaPostizado= 0;\n", false, false, 0.0},
      {170, comun + indice + "  SumarEnergiaHr= 1;\n  flg_SumarParaPostizado= 1;\n  fReserva= 0.1;\n", true, true, 0.1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    std::string valores;
    // Hour h holds the value h, so a shifted or reordered curve would show. The mean is 276 / 24 =
    // 11.5, the figure expected in the card's description below.
    for (int h = 0; h < 24; ++h) valores += (h ? ", " : "") + std::to_string(h);
    const std::string curvas = "      PotDiaHabil= [24| " + valores + "];\n      PotDiaMedioFeriado= [24| " + valores +
                               "];\n      PotDiaFeriado= [24| " + valores + "];\n";
    // The version at the head decides which keys the reader expects, so the text must match it
    // exactly. Dates change form too: day/month/year up to version 45, ISO after that.
    const std::string texto =
        "VERSION=" + std::to_string(c.version) + "\na= <+TDemanda01>\n" + clavesDeActor(c.version, "Dem1") +
        clavesDeUniNodal(c.version, "N1") + c.claves + "  lpd= " +
        bloqueLista(
            {bloqueFicha(c.version, "TFichaDemanda01", c.version <= 45 ? "01/01/2021" : "2021-01-01", curvas)}) +
        "<-TDemanda01>;\n";
    TCatalogoReferencias cat;
    auto d = leerCosa<TDemanda01>(texto, cat);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->falla_profundidad, (TDAofNReal{0.1, 1.0}));
    EXPECT_EQ(d->falla_costo, (TDAofNReal{300.0, 1000.0}));
    EXPECT_EQ(d->SumarEnergiaHr, c.sumarEnergia);
    EXPECT_EQ(d->flg_SumarParaPostizado, c.sumarPostizado);
    EXPECT_EQ(d->fReserva, c.fReserva);
    EXPECT_EQ(d->indiceCostoDeFalla, nullptr);
    ASSERT_EQ(d->lpd->Count(), 1);
    // The list must point back to the demand that was read, not to a temporary object used while
    // parsing.
    EXPECT_EQ(d->lpd->propietario, d.get());
    const auto* f = static_cast<const TFichaDemanda01*>(d->lpd->getItem(0));
    EXPECT_EQ(f->PotDiaHabil, curva24([](int h) { return h; }));
    EXPECT_EQ(f->InfoAdicional(),
              "0, 2021-01-01,PotDíaHábil Media= 11.5 MW, PotDíaMedioFeriado Media= 11.5 MW, PotDíaFeriado Media= 11.5 "
              "MW");
    TCatalogoReferencias cat2;
    // Written out, read with a fresh catalogue and written again, the text must not change.
    // Whatever version the demand came from, no field may be lost on the way.
    auto otra = leerCosa<TDemanda01>(escribirCosa(*d), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*d));
  }
}

// ---------------------------------------------------------------------------
// Daily curves

// Card A from Monday 4 January 2021 and card B ten days later, each with
// base(d) + h in hour h of day type d (0, 100, 200), B 240 above A: hour h
// of a step that starts t hours after A's date is base(d) + h + t.
struct DosFichas {
  // A single poste of 4 hours makes the step 4 hours long, so the hourly profile has four values.
  std::unique_ptr<TGlobs> g = crearGlobs({4.0});
  std::unique_ptr<TNodo> n = nuevoNodo("N1");
  std::unique_ptr<TDemanda01> d;
  DosFichas() {
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaDemanda01");
    for (const auto& [fecha, mas] : {std::pair{F(2021, 1, 4), 0.0}, std::pair{F(2021, 1, 14), 240.0}}) {
      // The offset is copied under a new name because a C++17 lambda cannot capture a structured
      // binding directly.
      auto c = [m = mas](NReal base) { return curva24([=](int h) { return base + h + m; }); };
      // The curves go in the order working day, half holiday, holiday, with bases 0, 100 and 200,
      // so the hundreds of a result tell which curve was used.
      lpd->Add(std::make_unique<TFichaDemanda01>(0, fecha, nullptr, c(0.0), c(100.0), c(200.0)));
    }
    d = std::make_unique<TDemanda01>(0, "Dem1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1),
                                     n.get(), std::move(lpd));
    d->lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, false, TDAofNReal{0.0}, false,
                                                                 false, false, 0, 0));
    g->estado = CES_SIMULANDO;
    d->PrepararMemoria(nullptr, g.get());
    d->PrepararFichas(nullptr);
    g->actualizadorFichas->setAvanzando(true);
  }
  // The order matters: the date is set, then the card in force on it is chosen, and only then can
  // InicioDelPaso interpolate from that card to the next.
  TDAofNReal perfil(const TFecha& t0) {
    g->setFechaInicioDelPaso(t0);
    g->actualizadorFichas->ActualizarAFecha(t0);
    d->InicioDelPaso();
    return d->demandaHoraria;
  }
};

TEST(Demanda01, PerfilDelDiaYDeLaHora) {
  struct Caso {
    const char* que;
    TFecha t0;
    TDAofNReal perfil;
  };
  // B lies 240 hours after A and 240 above it, so interpolation adds 1 per hour elapsed. At 22 h
  // the step crosses midnight: curve hours 22, 23, 0, 1, each plus 22. Saturday the 9th gives 100
  // + h + 120; Sunday the 10th from 6 h gives 200 + h + 150. The 6th is a Wednesday but takes the
  // holiday curve. On the 15th there is no later card, so B's curve is used unchanged.
  const Caso casos[] = {
      {"en la fecha de A", F(2021, 1, 4), {0, 1, 2, 3}},
      {"desde las 22", F(2021, 1, 4, 22), {22 + 22, 23 + 22, 0 + 22, 1 + 22}},
      {"a mitad de camino, sábado", F(2021, 1, 9), {100 + 120, 101 + 120, 102 + 120, 103 + 120}},
      {"domingo", F(2021, 1, 10, 6), {206 + 150, 207 + 150, 208 + 150, 209 + 150}},
      {"feriado de Reyes", F(2021, 1, 6), {200 + 48, 201 + 48, 202 + 48, 203 + 48}},
      {"pasada la última ficha, la última", F(2021, 1, 15), {240, 241, 242, 243}},
  };
  DosFichas s;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    const TDAofNReal p = s.perfil(c.t0);
    ASSERT_EQ(p.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.perfil[i], 1e-9);
  }
  // A fresh pair in which no card has come into force yet. Before the first card there is nothing
  // to interpolate from, so the step must be refused with the actor and the date.
  DosFichas antes;
  try {
    antes.perfil(F(2021, 1, 3));
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TDemanda01.InicioDelPaso: TDemanda01, Dem1 no tiene ficha en vigor el 2021-01-03");
  }
}

// The room's card check refuses a run that ends after the last card: the
// interpolation would have no second card.
TEST(Demanda01, ChequeoDeFichas) {
  DosFichas s;
  // A run that ends exactly on the date of the last card is still accepted; the end date below
  // lies six days beyond it.
  EXPECT_TRUE(s.g->actualizadorFichas->chequeoFechas(F(2021, 1, 4), F(2021, 1, 14)));
  try {
    s.g->actualizadorFichas->chequeoFechas(F(2021, 1, 4), F(2021, 1, 20));
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "No hay una ficha con fecha posterior a la fecha de fin en el actor Dem1");
  }
}

TEST(Demanda01, CurvasDe24Valores) {
  auto g = crearGlobs({24.0});
  auto n = nuevoNodo("N1");
  // Only the middle curve is short, so the message must single it out among the three.
  // PrepararMemoria lets it pass, and the length is checked in PrepararFichas.
  TDAofNReal corta(23, 1.0);
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaDemanda01");
  lpd->Add(std::make_unique<TFichaDemanda01>(0, F(2021, 2, 1), nullptr, kPlana, corta, kPlana));
  TDemanda01 d(0, "Dem1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n.get(), std::move(lpd));
  d.PrepararMemoria(nullptr, g.get());
  try {
    d.PrepararFichas(nullptr);
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TDemanda01.PrepararFichas: TDemanda01, Dem1, ficha del 2021-02-01: \"PotDiaMedioFeriado\" tiene 23 "
              "valores y debe tener 24");
  }
}

}  // namespace
}  // namespace zelbar::prueba
