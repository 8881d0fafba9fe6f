// The electrical node: its balance rows and their names, the marginal cost
// and the read-back of the actors' prices from a solved step, the spot
// price's merit order, reading and its list.
#include "actors/nodos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/archivotexto.h"
#include "numerics/simplex.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Checks the electrical node both inside a solved step and on its own. The dispatch tests put a
// node, demands and injections in a room, run preparar, inicioCronica and simularPaso in that
// order, and compare prices and costs with hand-computed ones. The spot tests skip the solver:
// they fill the node's offer and demand lists themselves and call calcularSpot. The rest cover row
// numbering, reading by version, published variables and the node list.
std::unique_ptr<TNodo> nodo(const std::string& nombre = "N1") {
  return std::make_unique<TNodo>(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
}

TEST(Nodo, UnPosteDeDiezHoras) {
  // Load 100 MW; 60 MW at 20 USD/MWh and 60 MW at 40: the second sets the
  // price, the first runs at its limit.
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n = sala.agregar(nodo());
  sala.agregar(std::make_unique<TDemandaPrueba>("D1", &n, TDAofNReal{100.0}));
  auto& barata = sala.agregar(std::make_unique<TInyeccionPrueba>("G1", &n, 20.0, 60.0));
  auto& cara = sala.agregar(std::make_unique<TInyeccionPrueba>("G2", &n, 40.0, 60.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);

  EXPECT_NEAR(n.cmg[0], 40.0, 1e-9);
  // The cheap plant costs 60 x 20 x 10 = 12000 and the dear one 40 x 40 x 10 = 16000, which add up
  // to the 28000 expected of cdpDelPaso below.
  EXPECT_NEAR(sala.costoOperativo, 60.0 * 20 * 10 + 40.0 * 40 * 10, 1e-6);
  EXPECT_NEAR(sala.cdpDelPaso, 28000.0, 1e-6);
  EXPECT_NEAR(barata.P[0], 60.0, 1e-9);
  EXPECT_NEAR(cara.P[0], 40.0, 1e-9);
  // A plant held at its limit earns the gap between the node price and its own cost, 40 - 20 = 20.
  // The marginal plant below is free to move, so its gap is 0.
  EXPECT_NEAR(barata.Lambda_P[0], 20.0, 1e-9);
  EXPECT_NEAR(barata.cv_Spot[0], 20.0, 1e-9);
  EXPECT_NEAR(cara.Lambda_P[0], 0.0, 1e-9);
  EXPECT_NEAR(cara.cv_Spot[0], 40.0, 1e-9);
  EXPECT_NEAR(n.spot[0], 40.0, 1e-9);
  EXPECT_NEAR(sala.spx->valorRestriccion(n.ires), 0.0, 1e-9);
}

TEST(Nodo, FilasDeBalanceYReserva) {
  for (const bool reserva : {false, true}) {
    SCOPED_TRACE(reserva ? "con reserva rotante" : "sin reserva");
    auto g = crearGlobs({5.0, 5.0, 14.0});
    g->flg_ReservaRotante = reserva;
    auto n = nodo();
    n->PrepararMemoria(nullptr, g.get());
    EXPECT_EQ(n->reserva.size(), reserva ? 3u : 0u);
    // The counters start at arbitrary values above 1, so a node that ignored its offset and
    // numbered from the first row would fail.
    int32_t ivar = 4, ivae = 2, ires = 7;
    n->ContarVariablesYRestricciones(ivar, ivae, ires);
    // Spinning reserve adds a second row per poste: 3 balance rows alone, 6 with reserve, all
    // under one running number in their names.
    const int32_t nFilas = reserva ? 6 : 3;
    EXPECT_EQ(n->ires, 7);
    EXPECT_EQ(ires, 7 + nFilas);
    EXPECT_EQ(ivar, 4);  // no columns
    EXPECT_EQ(ivae, 2);
    TSimplex spx(ires, ivar);
    n->CargarProblema(spx, 0);
    int32_t igualdades = 0;
    // Counting over the whole problem, and not just the node's block, shows that no row outside it
    // was turned into an equality.
    for (int32_t i = 1; i < spx.nf; ++i) igualdades += spx.esRestriccionIgualdad(i);
    EXPECT_EQ(igualdades, nFilas);
    std::string s;
    // Rows 6 and 7 + nFilas lie just outside the node's block on either side, so an off-by-one in
    // the range test shows here.
    EXPECT_FALSE(n->NombreRestriccion(6, s));
    EXPECT_FALSE(n->NombreRestriccion(7 + nFilas, s));
    EXPECT_FALSE(n->NombreVariable(4, s));
    for (int32_t k = 0; k < nFilas; ++k) {
      EXPECT_TRUE(spx.esRestriccionIgualdad(7 + k));
      ASSERT_TRUE(n->NombreRestriccion(7 + k, s));
      EXPECT_EQ(s, "N1res-nodo" + std::to_string(k + 1));
    }
  }
}

TEST(Nodo, VariosPostesCostoMarginalYLecturaDePrecios) {
  // Postes of 5, 5 and 14 h with loads 50, 100 and 130 MW: G1 (up to 60 MW
  // at 20) covers poste 1, G2 (60 MW at 40) is marginal in poste 2, and in
  // poste 3 rationing at 500 USD/MWh sets the price. G3 has no unit.
  TSalaPrueba sala{TDAofNReal{5.0, 5.0, 14.0}};
  auto& n = sala.agregar(nodo());
  auto& d = sala.agregar(
      std::make_unique<TDemandaPrueba>("D1", &n, TDAofNReal{50.0, 100.0, 130.0}, TDAofNReal{1.0}, TDAofNReal{500.0}));
  auto& g1 = sala.agregar(std::make_unique<TInyeccionPrueba>("G1", &n, 20.0, 60.0));
  auto& g2 = sala.agregar(std::make_unique<TInyeccionPrueba>("G2", &n, 40.0, 60.0));
  // At 1 USD/MWh this plant would be dispatched first if it had a unit, so the prices below also
  // show that it stays out.
  auto& g3 = sala.agregar(std::make_unique<TInyeccionPrueba>("G3", &n, 1.0, 60.0, lpdUnidades({{TFecha(0.0), 0}})));
  // Leaves G2's columns without a name, which brings out the fallback name checked at the end.
  g2.nombrarColumnas = false;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);

  const TDAofNReal cmg{20.0, 40.0, 500.0};
  for (int32_t j = 0; j < 3; ++j) {
    SCOPED_TRACE("poste " + std::to_string(j + 1));
    EXPECT_NEAR(n.cmg[j], cmg[j], 1e-9);
    EXPECT_NEAR(sala.spx->valorRestriccion(n.ires + j), 0.0, 1e-9);
    // cv_Spot = cmg - reduced cost / hours: the variable cost when the
    // column is free to move.
    EXPECT_NEAR(g1.cv_Spot[j], 20.0, 1e-9);
    // Gives 0, 20 and 480 over the three postes: G1 is marginal in the first and at its limit in
    // the others.
    EXPECT_NEAR(g1.Lambda_P[j], cmg[j] - 20.0, 1e-9);
    EXPECT_NEAR(g2.cv_Spot[j], 40.0, 1e-9);
    // Gives -20, 0 and 460. The negative value belongs to poste 1, where G2 stands idle because it
    // costs 20 more than the node price.
    EXPECT_NEAR(g2.Lambda_P[j], cmg[j] - 40.0, 1e-9);
    // Nothing available: no column, the unavailable price, Lambda_P 0.
    EXPECT_EQ(g3.P[j], 0.0);
    EXPECT_EQ(g3.cv_Spot[j], 10000.0);
    EXPECT_EQ(g3.Lambda_P[j], 0.0);
  }
  // Zero is no valid column index here; it marks an actor that entered no columns in this step.
  EXPECT_EQ(g3.ivar1, 0);
  // Poste 3 needs 130 MW and the two plants give 120, so the failure step covers the last 10.
  EXPECT_NEAR(d.PF[0][2], 10.0, 1e-9);
  // By poste: 1000 x 5 = 5000, 2800 x 5 = 14000 and 8600 x 14 = 120400, in all 139400 USD.
  EXPECT_NEAR(sala.costoOperativo, 50 * 20 * 5.0 + (60 * 20 + 40 * 40) * 5.0 + (60 * 20 + 60 * 40 + 10 * 500) * 14.0,
              1e-6);
  EXPECT_NEAR(sala.cdpDelPaso, sala.costoOperativo, 1e-6);
  EXPECT_EQ(n.spot, (TDAofNReal{20.0, 40.0, 250.0}));  // rationing, capped at SpotMax

  // Names: claimed columns by their actor, the others "??_x" + index.
  EXPECT_EQ(sala.nombreColumna(d.ivar1 + 2), "D1_[MW]F1p3");
  EXPECT_EQ(sala.nombreColumna(g1.ivar1 + 1), "G1_P[MW]2");
  EXPECT_EQ(sala.nombreColumna(g2.ivar1), "??_x" + std::to_string(g2.ivar1));
  EXPECT_EQ(sala.nombreFila(n.ires + 2), "N1res-nodo3");
  // One past the node's three balance rows, a row that no actor claims.
  EXPECT_EQ(sala.nombreFila(n.ires + 3), "??_y" + std::to_string(n.ires + 3));
}

// calcularSpot on offers and demands whose dispatch is given.
struct CasoSpot {
  std::string nombre;
  std::vector<std::pair<NReal, NReal>> ofertas;  // (cv_Spot, P)
  NReal D;                                       // demanded power of the priority-0 demand
  std::vector<std::pair<NReal, NReal>> fallas;   // (cost, rationed power) per failure step
  NReal SpotMax;
  NReal spot;
};

// Runs calcularSpot on a single poste without solving anything. PrepararMemoria has to precede the
// writes to cv_Spot, P, PF and the node's lists, since they are indexed by poste. The node's lists
// hold plain pointers, so the local vector and the demand must stay alive until the price has been
// read.
NReal spotDe(const CasoSpot& c, int32_t prioridadDemanda = 0) {
  auto g = crearGlobs({10.0});
  TNodo n(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  n.SpotMax = c.SpotMax;
  n.PrepararMemoria(nullptr, g.get());
  std::vector<std::unique_ptr<TInyeccionPrueba>> ofertas;
  for (const auto& [cv, p] : c.ofertas) {
    auto o = std::make_unique<TInyeccionPrueba>("G" + std::to_string(ofertas.size()), &n, cv, 100.0);
    o->PrepararMemoria(nullptr, g.get());
    o->cv_Spot[0] = cv;
    o->P[0] = p;
    n.ofertasSpot[0].push_back(o.get());
    ofertas.push_back(std::move(o));
  }
  TDAofNReal profundidad, costo;
  for (const auto& f : c.fallas) {
    // The depth only gives the demand its failure step; the rationed power that counts is written
    // straight into PF below.
    profundidad.push_back(1.0);
    costo.push_back(f.first);
  }
  TDemandaPrueba d("D1", &n, {c.D}, profundidad, costo);
  d.PrepararMemoria(nullptr, g.get());
  d.Prioridad_DemSpot = prioridadDemanda;
  // A demand draws from the node, so its power is negative, while an injection's P is positive.
  d.P[0] = -c.D;
  for (size_t l = 0; l < c.fallas.size(); ++l) d.PF[l][0] = c.fallas[l].second;
  n.demandasSpot[0].push_back(&d);
  n.calcularSpot();
  return n.spot[0];
}

TEST(Nodo, PrecioSpot) {
  // Offers are taken by rising cost until their power reaches the demand. In the third case 60 MW
  // at 20 plus 39.6 at 40 make 99.6, within 0.5 % of 100, so 40 sets the price and the offer at 90
  // is not needed. With 80 MW offered in all, the price is SpotMax. A failure step in use
  // overrides the offers with its cost, and SpotMax caps the result.
  const CasoSpot casos[] = {
      {"sin ofertas, con demanda", {}, 100.0, {}, 250.0, 250.0},
      {"sin ofertas ni demanda", {}, 0.0, {}, 250.0, 0.0},
      {"la marginal fija el precio", {{40.0, 39.6}, {20.0, 60.0}, {90.0, 0.4}}, 100.0, {}, 250.0, 40.0},
      {"ofertas que no cubren la demanda", {{20.0, 50.0}, {30.0, 30.0}}, 100.0, {}, 250.0, 250.0},
      // Offers that cannot cover D stop 0.5 % below it...
      {"holgura de 0.5 % sin excedente", {{20.0, 99.6}, {40.0, 0.4}}, 100.0, {}, 250.0, 20.0},
      // ...but with power to spare they must reach D itself.
      {"sin holgura con excedente", {{20.0, 99.8}, {40.0, 50.0}}, 100.0, {}, 250.0, 40.0},
      {"una oferta de 12000 alcanzada", {{20.0, 50.0}, {12000.0, 50.0}, {30.0, 10.0}}, 100.0, {}, 250.0, 250.0},
      {"una oferta de 12000, tope alto", {{20.0, 50.0}, {12000.0, 50.0}, {30.0, 10.0}}, 100.0, {}, 20000.0, 12000.0},
      {"falla usada", {{20.0, 90.0}}, 100.0, {{500.0, 10.0}}, 250.0, 250.0},
      {"falla usada, tope alto", {{20.0, 90.0}}, 100.0, {{500.0, 10.0}}, 1000.0, 500.0},
      {"el mayor costo de los escalones usados", {{20.0, 80.0}}, 100.0, {{300.0, 15.0}, {600.0, 5.0}}, 1000.0, 600.0},
      {"tras un escalón sin falla no se mira",
       {{20.0, 90.0}, {30.0, 20.0}},
       100.0,
       {{300.0, 0.0}, {600.0, 10.0}},
       1000.0,
       30.0},
  };
  for (const CasoSpot& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_DOUBLE_EQ(spotDe(c), c.spot);
  }
}

TEST(Nodo, UnaDemandaDePrioridadUnoNoFijaElPrecio) {
  // Its rationing and its power are left out: no demand, no price.
  const CasoSpot c{"", {{20.0, 90.0}}, 100.0, {{500.0, 10.0}}, 1000.0, 0.0};
  // The same offers and rationing at priority 0 give 500 in the table above, so the difference
  // comes from the priority alone.
  EXPECT_DOUBLE_EQ(spotDe(c, 1), 0.0);
}

TEST(Nodo, OrdenDeMeritoPorPosteYEstable) {
  auto g = crearGlobs({10.0, 10.0});
  TNodo n(0, "N1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
  n.PrepararMemoria(nullptr, g.get());
  // Poste 1: A and C tie at 30 and keep their order; poste 2 reverses B.
  const std::vector<std::pair<std::string, TDAofNReal>> cv{
      {"A", {30.0, 50.0}}, {"B", {10.0, 60.0}}, {"C", {30.0, 20.0}}, {"D", {30.0, 55.0}}};
  std::vector<std::unique_ptr<TInyeccionPrueba>> gs;
  for (const auto& [nombre, v] : cv) {
    gs.push_back(std::make_unique<TInyeccionPrueba>(nombre, &n, 0.0, 0.0));
    gs.back()->PrepararMemoria(nullptr, g.get());
    gs.back()->cv_Spot = v;
    for (int32_t j = 0; j < 2; ++j) n.ofertasSpot[j].push_back(gs.back().get());
  }
  // There is no demand, so the price is of no interest here; what counts is that the call leaves
  // each poste's offer list sorted in place.
  n.calcularSpot();
  auto nombres = [&](int32_t j) {
    std::string s;
    for (const TActorNodal* a : n.ofertasSpot[j]) s += a->nombre;
    return s;
  };
  // B leads at 10; D is also at 30, so the tie of A, C and D keeps the order in which they were
  // added.
  EXPECT_EQ(nombres(0), "BACD");
  // Poste 2 sorts by its own costs: C 20, A 50, D 55, B 60.
  EXPECT_EQ(nombres(1), "CADB");
  // Sorting again changes nothing.
  n.calcularSpot();
  EXPECT_EQ(nombres(0), "BACD");
}

TEST(Nodo, LecturaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    int32_t zona;
    NReal spotMax, spotMin;
  };
  // Each text carries keys that its version may not use. At 65 the zone and the price cap are both
  // passed over and the defaults stay; at 160 the zone is read but the spot limits are not; from
  // 161 all three count.
  const Caso casos[] = {
      {65, "  ZonaFlucar= 4;\n  SpotMax= 900;\n", 0, 250.0, 0.0},
      {160, "  ZonaFlucar= 4;\n  SpotMax= 900;\n  SpotMin= 5;\n", 4, 250.0, 0.0},
      {161, "  ZonaFlucar= 4;\n  SpotMax= 900;\n  SpotMin= 5;\n", 4, 900.0, 5.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TNodo>\n" +
                              clavesDeActor(c.version, "N1") + c.claves + "<-TNodo>;\n";
    TCatalogoReferencias cat;
    auto n = leerCosa<TNodo>(texto, cat);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->ZonaFlucar, c.zona);
    EXPECT_EQ(n->SpotMax, c.spotMax);
    EXPECT_EQ(n->SpotMin, c.spotMin);
    EXPECT_EQ(n->InfoAdicional(), "");
    EXPECT_EQ(n->DescClase(), "Nodo");
  }
}

TEST(Nodo, PublicaCmgYSpotPorPoste) {
  auto g = crearGlobs({5.0, 19.0});
  auto n = nodo();
  n->PrepararMemoria(nullptr, g.get());
  n->PublicarVariables();
  std::vector<std::string> nombres;
  for (const auto& v : n->varDefsPublicadas->items) nombres.push_back(v->nombre + " " + v->unidades);
  EXPECT_EQ(nombres, (std::vector<std::string>{"cdp [USD]", "Ingreso_PorDisponibilidad [USD]",
                                               "Ingreso_PorEnergia [USD]", "cmg [USD/MWh]", "spot [USD/MWh]"}));
  // Assigned after PublicarVariables, yet the lookup below yields 12.25: a published variable
  // follows the field and holds no value from the time of publication. The suffix _P1 selects the
  // first poste, index 0.
  n->cmg = {12.25, 40.0};
  TVarDef* v = BuscarVarDef(*n, "cmg_P1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->valorStr(), "1.22500E+1");
}

TEST(ListNodo, SoloAdmiteNodos) {
  registrarClasesDeActores();
  TListNodo l(0, "nods");
  EXPECT_EQ(l.ClassName(), "TListNodo");
  l.Add(nodo("N1"));
  std::vector<std::string> log;
  try {
    l.Add(std::make_unique<TRegistrador>("R", log));
    // FAIL returns from the test without throwing, so the catch below sees only the list's own
    // error.
    FAIL() << "admitió un actor que no es nodo";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "TListNodo.Add: TRegistrador, R no es TNodo (lista nods)");
  }
  EXPECT_THROW(l.Insert(0, nullptr), std::runtime_error);
  // Neither the refused actor nor the null one left an entry behind: a failed Add or Insert keeps
  // the list as it was.
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.getItem(0)->nombre, "N1");

  // Read back through the registry under its own name.
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("nods", &l);
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, w->textoEscrito(), "nods.txt");
  std::unique_ptr<TListNodo> leida;
  // The target pointer is typed as TListNodo, so the read succeeds only if the stored class name
  // leads back to that class.
  a->ReadCosa("nods", leida);
  ASSERT_NE(leida, nullptr);
  ASSERT_EQ(leida->Count(), 1);
  EXPECT_EQ(leida->getItem(0)->nombre, "N1");
}

}  // namespace
}  // namespace zelbar::prueba
