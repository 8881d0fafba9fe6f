// The fuel network in the room's step: the node's price from its row's dual,
// supplies (price, capacity, the mean-flow row), pipelines (yield, toll,
// capacity, extension of the cards), fuel demands (failure steps, source,
// columns), the balance of every row, and the refusals of bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "actors/fuel/actornodalcombustible.h"
#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/demandacombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/tsumcomb.h"
#include "numerics/errores.h"
#include "tests/actors/combustibleprueba.h"

namespace zelbar::prueba {
namespace {

void esperarMensaje(const std::exception& e, const std::string& parte) {
  EXPECT_NE(std::string(e.what()).find(parte), std::string::npos) << e.what();
}

void esperarCerca(const TDAofNReal& v, const TDAofNReal& esperado, NReal tol, const char* que) {
  SCOPED_TRACE(que);
  ASSERT_EQ(v.size(), esperado.size());
  for (size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], esperado[j], tol) << "poste " << j + 1;
}

// One node of the standard fuel, one supply, one demand of fixed flow.
struct UnNodo {
  TSalaPrueba sala;
  TCombustible* gas;
  TNodoCombustible* n;
  TSuministroSimpleCombustible* s;
  TDemandaCombustibleFija* d;

  UnNodo(const TDAofNReal& durpos, NReal QD, NReal QMax, NReal precio, const std::string& unidad, bool aPCS,
         TDAofNReal profundidad = {}, TDAofNReal costo = {})
      : sala(durpos) {
    gas = &agregarCombustible(sala, nuevoCombustible("Gas"));
    n = &sala.agregar(nuevoNodoComb("N", gas));
    s = &sala.agregar(nuevoSuministro("S", n, QMax, precio, unidad, aPCS));
    d = &sala.agregar(std::make_unique<TDemandaCombustibleFija>("D", n, QD, std::move(profundidad), std::move(costo)));
  }
  void simular() {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

// ---------------------------------------------------------------------------
// Node and supply

// A supply priced in USD/MBTU of the upper heating value prices the node at
// that same figure, whatever the card: the conversions cancel. Referred to
// the lower heating value, the node (per MBTU of upper) sees PCI / PCS of it.
TEST(NodoCombustible, PrecioMarginalDelSuministro) {
  for (bool aPCS : {true, false}) {
    SCOPED_TRACE(aPCS ? "a PCS" : "a PCI");
    UnNodo r({5.0, 3.0}, 1.0, 10.0, 10.0, "USD/MBTU", aPCS);
    r.simular();
    const NReal esperado = aPCS ? 10.0 : 10.0 * kPCI / kPCS;
    esperarCerca(r.n->cmg, {esperado, esperado}, 1e-9, "cmg");
    esperarCerca(r.s->Q, {1.0, 1.0}, 1e-12, "Q del suministro");
    esperarCerca(r.d->Q, {-1.0, -1.0}, 1e-12, "Q de la demanda");
  }
  UnNodo r({5.0, 3.0}, 1.0, 10.0, 10.0, "USD/MBTU", false);
  r.simular();
  // 10 USD/MBTU is 34.12 USD/MWh; at 40 MW per m3/s.
  EXPECT_DOUBLE_EQ(r.s->precioBase, 1364.8566532511768);
  std::string s;
  EXPECT_TRUE(r.n->NombreRestriccion(r.n->ires + 1, s));
  EXPECT_EQ(s, "Nres-nodo2");
  EXPECT_FALSE(r.n->NombreRestriccion(r.n->ires + 2, s));
  EXPECT_EQ(r.sala.nombreFila(r.n->ires), "Nres-nodo1");
  EXPECT_EQ(r.sala.nombreColumna(r.s->ivar1 + 1), "S_Q[m3/s]2");
  EXPECT_EQ(r.n->DescClase(), "Nodo Combustible");
  EXPECT_EQ(r.s->DescClase(), "Suministro Simple Combustible");
}

TEST(NodoCombustible, TresPostesTresFilasDeIgualdad) {
  UnNodo r({8.0, 8.0, 8.0}, 1.0, 10.0, 1.0, "USD/MWh", false);
  r.simular();
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(r.sala.nombreFila(r.n->ires + k), "Nres-nodo" + std::to_string(k + 1));
  // Equalities: the supply delivers exactly the demand, not more.
  esperarCerca(r.s->Q, {1.0, 1.0, 1.0}, 1e-12, "Q");
}

// 2 m3/s over postes of 5 and 3 hours cost 16 hours of the price.
TEST(SuministroCombustible, CostoDelPaso) {
  UnNodo r({5.0, 3.0}, 2.0, 10.0, 2.0, "USD/m3", false);
  r.simular();
  EXPECT_NEAR(r.s->cdp, 16.0 * r.s->precioOperativo, 1e-9 * r.s->cdp);
  EXPECT_NEAR(r.sala.costoOperativo, r.s->cdp, 1e-9 * r.s->cdp);
  EXPECT_EQ(r.s->Ingreso_PorDisponibilidad, 0.0);
  EXPECT_EQ(r.s->Ingreso_PorEnergia, 0.0);
}

// The price-index terminal scales the price of the step.
TEST(SuministroCombustible, IndiceDePrecio) {
  UnNodo r({24.0}, 1.0, 10.0, 1.0, "USD/MWh", false);
  TFuenteFija f("Indice", {"x", "i"});
  fichaDe(*r.s).fuente_idxPrecioCombustible = &f;
  fichaDe(*r.s).borne_idxPrecioCombustible = "i";
  r.sala.preparar(CES_SIMULANDO);
  f.preparar(*r.sala.globs);
  f.bornera[1] = 1.5;
  r.sala.inicioCronica();
  r.sala.simularPaso(1);
  EXPECT_EQ(fichaDe(*r.s).iBorne_idxPrecio, 1);
  EXPECT_DOUBLE_EQ(r.s->precioBase, 40.0);
  EXPECT_DOUBLE_EQ(r.s->precioOperativo, 60.0);
}

// QMedMax 1.5 over a week: the flows of the postes hold sum h·Q <= 252;
// the rest of the demand fails.
TEST(SuministroCombustible, CaudalMedioMaximo) {
  UnNodo r({68.0, 100.0}, 2.0, 10.0, 1.0, "USD/MWh", false, {1.0}, {1000.0});
  fichaDe(*r.s).flg_QMedMax_Activo = true;
  fichaDe(*r.s).QMedMax = 1.5;
  r.simular();
  EXPECT_NEAR(68.0 * r.s->Q[0] + 100.0 * r.s->Q[1], 252.0, 1e-9);
  EXPECT_NEAR(68.0 * r.d->QF[0][0] + 100.0 * r.d->QF[0][1], 168.0 * 2.0 - 252.0, 1e-9);
  EXPECT_GT(r.s->ires1, r.n->ires);
}

// Three units, one in maintenance, 4 m3/s each, fd 0.5: 4 expected, 8
// with the force-availability setting; drawn, a multiple of 4.
TEST(SuministroCombustible, Disponibilidad) {
  struct Caso {
    const char* que;
    bool obligar;
    NReal esperado;
  };
  for (const Caso& c : {Caso{"esperada", false, 4.0}, Caso{"obligada", true, 8.0}}) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{24.0}};
    auto& gas = agregarCombustible(sala, nuevoCombustible("Gas"));
    auto& n = sala.agregar(nuevoNodoComb("N", &gas));
    auto& s = sala.agregar(nuevoSuministro("S", &n, 4.0, 1.0, "USD/MWh", false, 0.5, 3, 1));
    sala.globs->SortearOpt = false;
    sala.preparar(CES_OPTIMIZANDO);
    sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    sala.optimizarPaso(1, 1);
    EXPECT_EQ(s.NUnidadesDisponibles, 2);
    EXPECT_EQ(s.QMaxDisponible, c.esperado);
  }
}

// The mean-flow keys are read from 128 on: a card of 127 has no row.
TEST(SuministroCombustible, LecturaPorVersion) {
  registrarClasesDeActores();
  for (int32_t version : {127, 128}) {
    SCOPED_TRACE(version);
    const std::string claves =
        "      QMax= 3;\n      flg_QMedMax_Activo= 1;\n      QMedMax= 2;\n      Precio_por_unidad= 7;\n"
        "      unidades_del_precio= USD/MBTU;\n      flg_precio_a_PCS= 1;\n      fd= 0.9;\n      TMR= 12;\n"
        "      fuente_idxPrecioCombustible= <?.?>;\n      borne_idxPrecioCombustible= ;\n";
    const std::string texto = "VERSION=" + std::to_string(version) + "\na= <+TSuministroSimpleCombustible>\n" +
                              clavesDeActor(version, "S") + "  NodoComb= <TNodoCombustible.N>;\n  lpd= " +
                              bloqueLista({bloqueFicha(version, "TFichaSuministroSimpleCombustible", "0", claves)}) +
                              "<-TSuministroSimpleCombustible>;\n";
    TCatalogoReferencias cat;
    auto s = leerCosa<TSuministroSimpleCombustible>(texto, cat);
    ASSERT_NE(s, nullptr);
    const auto& f = fichaDe(*s);
    EXPECT_EQ(f.flg_QMedMax_Activo, version >= 128);
    EXPECT_EQ(f.QMedMax, version >= 128 ? 2.0 : 0.0);
    EXPECT_EQ(f.QMax, 3.0);
    EXPECT_EQ(f.unidades_del_precio, "USD/MBTU");
    EXPECT_TRUE(f.flg_precio_a_PCS);
    EXPECT_EQ(f.InfoAdicional(), "QMax: 3, Precio[USD/MBTU]: 7");
    TCatalogoReferencias cat2;
    const std::string escrito = escribirCosa(*s);
    EXPECT_EQ(escribirCosa(*leerCosa<TSuministroSimpleCombustible>(escrito, cat2)), escrito);
  }
}

// ---------------------------------------------------------------------------
// Pipeline

// A at the supply, B at the demand, one pipeline A to B.
struct DosNodos {
  TSalaPrueba sala;
  TCombustible* gas;
  TNodoCombustible *A, *B;
  TSuministroSimpleCombustible* s;
  TArcoCombustible* L;
  TDemandaCombustibleFija* d;

  DosNodos(const TDAofNReal& durpos, NReal QD, TDAofNReal rendimiento, TDAofNReal peaje, TDAofNReal QMax,
           NReal fd = 1.0, int32_t nLineas = 1)
      : sala(durpos) {
    gas = &agregarCombustible(sala, nuevoCombustible("Gas"));
    A = &sala.agregar(nuevoNodoComb("A", gas));
    B = &sala.agregar(nuevoNodoComb("B", gas));
    s = &sala.agregar(nuevoSuministro("S", A, 100.0, 0.0, "USD/MWh"));
    L = &sala.agregar(
        nuevoGasoducto("L", A, B, std::move(rendimiento), std::move(peaje), std::move(QMax), fd, nLineas));
    d = &sala.agregar(std::make_unique<TDemandaCombustibleFija>("D", B, QD, TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  void simular() {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

// Every balance row of every poste closes: what the actors put into a node.
void esperarBalance(const std::vector<TActor*>& actores, const TNodoCombustible& n, int32_t nPostes) {
  for (int32_t k = 0; k < nPostes; ++k) {
    NReal suma = 0.0;
    for (const TActor* a : actores) {
      if (const auto* u = dynamic_cast<const TActorUniNodalCombustible*>(a); u && u->NodoComb == &n) suma += u->Q[k];
      if (const auto* b = dynamic_cast<const TActorBiNodalCombustible*>(a)) {
        if (b->nodoCombustibleA == &n) suma += b->CaudalNodoA[k];
        if (b->nodoCombustibleB == &n) suma += b->CaudalNodoB[k];
      }
    }
    EXPECT_NEAR(suma, 0.0, 1e-9) << n.nombre << ", poste " << k + 1;
  }
}

TEST(ArcoCombustible, RendimientoYBalance) {
  DosNodos r({5.0, 19.0}, 9.8, {0.98}, {0.0}, {50.0});
  r.simular();
  esperarCerca(r.L->Q, {10.0, 10.0}, 1e-9, "Q");
  esperarCerca(r.L->CaudalNodoA, {-10.0, -10.0}, 1e-9, "CaudalNodoA");
  esperarCerca(r.L->CaudalNodoB, {9.8, 9.8}, 1e-9, "CaudalNodoB");
  esperarCerca(r.d->QF[0], {0.0, 0.0}, 1e-9, "falla");
  for (const TNodoCombustible* n : {r.A, r.B}) esperarBalance(r.sala.actores, *n, 2);
  EXPECT_TRUE(r.L->ConectadoA(r.A));
  EXPECT_TRUE(r.L->ConectadoA(r.B));
  EXPECT_FALSE(r.L->ConectadoA(nullptr));
  EXPECT_TRUE(r.d->ConectadoA(r.B));
  EXPECT_FALSE(r.d->ConectadoA(r.A));
  EXPECT_EQ(r.sala.nombreColumna(r.L->ivar1), "L_Q[m3/s]1");
  EXPECT_EQ(r.L->DescClase(), "Arco Combustible");
}

// A congested pipeline: B fails the rest, and the congestion is the
// failure's value per m3/s leaving A.
TEST(ArcoCombustible, CongestionYBalance) {
  DosNodos r({5.0, 19.0}, 12.0, {1.0}, {0.0}, {10.0});
  r.simular();
  esperarCerca(r.L->Q, {10.0, 10.0}, 1e-9, "Q");
  esperarCerca(r.d->QF[0], {2.0, 2.0}, 1e-9, "falla");
  esperarCerca(r.L->CostoCongestion, {-5000.0 * 40.0 * 5.0, -5000.0 * 40.0 * 19.0}, 1e-6, "CostoCongestion");
  for (const TNodoCombustible* n : {r.A, r.B}) esperarBalance(r.sala.actores, *n, 2);
  // The failure at 5000 USD/MWh of heat prices B: per MBTU of upper heat.
  const NReal cmgB = 5000.0 / kMBTU_por_MWh * kPCI / kPCS;
  esperarCerca(r.B->cmg, {cmgB, cmgB}, 1e-9 * cmgB, "cmg B");
}

// The toll: 2 USD/MWh at 40 MW per m3/s over 5 h is -400 on the objective
// per m3/s; how much of it is direct cost.
TEST(ArcoCombustible, Peaje) {
  struct Caso {
    const char* que;
    bool considerar, sumar;
    NReal factor;
    NReal costoOperativo, cdp, ingreso;
  };
  const Caso casos[] = {
      {"en el despacho y en cdp", true, true, 0.25, 400.0, 100.0, 300.0},
      {"solo en el despacho", true, false, 0.25, 400.0, 0.0, 0.0},
      {"fuera del despacho", false, true, 1.0, 0.0, 400.0, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    DosNodos r({5.0}, 1.0, {1.0}, {2.0}, {10.0});
    TFichaArcoCombustible& f = fichaDe(*r.L);
    f.ConsiderarPeajeEnElDespacho = c.considerar;
    f.SumarPeajeAlCDP = c.sumar;
    f.factorPeajeCDP = c.factor;
    r.simular();
    EXPECT_NEAR(r.sala.costoOperativo, c.costoOperativo, 1e-9);
    EXPECT_NEAR(r.L->cdp, c.cdp, 1e-9);
    EXPECT_NEAR(r.L->Ingreso_PorEnergia, c.ingreso, 1e-9);
    esperarCerca(r.L->Costo, {c.sumar ? 400.0 : 0.0}, 1e-9, "Costo");
  }
}

// Each array of a card from its own last entry, to the room's postes.
TEST(ArcoCombustible, FichaPorPoste) {
  struct Caso {
    TDAofNReal durpos;
    TDAofNReal rendimiento, peaje, QMax;
    TDAofNReal rendimientoEsperado, peajeEsperado, QMaxEsperado;
  };
  const Caso casos[] = {
      {{8, 8, 8}, {0.9}, {3.0}, {50.0}, {0.9, 0.9, 0.9}, {3.0, 3.0, 3.0}, {50.0, 50.0, 50.0}},
      {{12, 12}, {0.91, 0.92, 0.93, 0.94}, {1, 2, 3, 4}, {10, 20, 30, 40}, {0.91, 0.92}, {1, 2}, {10, 20}},
      {{8, 8, 8}, {0.9}, {1, 2}, {10, 20, 30, 40}, {0.9, 0.9, 0.9}, {1, 2, 2}, {10, 20, 30}},
  };
  for (const Caso& c : casos) {
    DosNodos r(c.durpos, 1.0, c.rendimiento, c.peaje, c.QMax);
    r.sala.preparar(CES_SIMULANDO);
    const TFichaArcoCombustible& f = fichaDe(*r.L);
    EXPECT_EQ(f.rendimiento, c.rendimientoEsperado);
    EXPECT_EQ(f.peaje, c.peajeEsperado);
    EXPECT_EQ(f.QMax, c.QMaxEsperado);
  }
}

// Two lines of 5 m3/s, fd 0.8: 8 expected, 10 with the force-availability
// setting; no line: no column and zeros.
TEST(ArcoCombustible, CapacidadDeLasLineas) {
  struct Caso {
    const char* que;
    int32_t nLineas;
    bool obligar;
    NReal capacidad;
  };
  const Caso casos[] = {{"esperada", 2, false, 8.0}, {"obligada", 2, true, 10.0}, {"sin lineas", 0, false, 0.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    DosNodos r({24.0}, 20.0, {1.0}, {0.0}, {5.0}, 0.8, c.nLineas);
    r.sala.globs->SortearOpt = false;
    r.sala.preparar(CES_OPTIMIZANDO);
    r.sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    r.sala.optimizarPaso(1, 1);
    EXPECT_EQ(r.L->NLineasDisponibles, c.nLineas);
    esperarCerca(r.L->QMaxDisponible, {c.capacidad}, 0.0, "QMaxDisponible");
    esperarCerca(r.L->Q, {c.capacidad}, 1e-9, "Q");
    std::string s;
    EXPECT_EQ(r.L->NombreVariable(r.L->ivar1, s), c.nLineas > 0);
    if (c.nLineas == 0) {
      esperarCerca(r.L->CaudalNodoA, {0.0}, 0.0, "CaudalNodoA");
      esperarCerca(r.L->CostoCongestion, {0.0}, 0.0, "CostoCongestion");
    }
  }
}

// A card without the toll keys keeps them on, with all of the toll in cdp.
TEST(ArcoCombustible, ClavesOmitidasQuedanEncendidas) {
  registrarClasesDeActores();
  const std::string claves =
      "      rendimiento= [1| 0.98];\n      peaje= [1| 2];\n      QMax= [1| 10];\n      fd= 0.9;\n      TMR= 5;\n";
  const std::string texto = "VERSION=170\na= <+TArcoCombustible>\n" + clavesDeActor(170, "L") +
                            "  nodo combustible A= <TNodoCombustible.A>;\n  nodo combustible B= "
                            "<TNodoCombustible.B>;\n  lpd= " +
                            bloqueLista({bloqueFicha(170, "TFichaArcoCombustible", "0", claves)}) +
                            "<-TArcoCombustible>;\n";
  TCatalogoReferencias cat;
  auto L = leerCosa<TArcoCombustible>(texto, cat);
  ASSERT_NE(L, nullptr);
  const TFichaArcoCombustible& f = fichaDe(*L);
  EXPECT_TRUE(f.ConsiderarPeajeEnElDespacho);
  EXPECT_TRUE(f.SumarPeajeAlCDP);
  EXPECT_EQ(f.factorPeajeCDP, 1.0);
  EXPECT_EQ(f.rendimiento, TDAofNReal{0.98});
  EXPECT_EQ(f.InfoAdicional(), "QMáx[m3/s]= 10.0, fD= 0.9, TMR[h]= 5, ren= 0.98, peaje[USD/MWh]= 2.0");
  TCatalogoReferencias cat2;
  const std::string escrito = escribirCosa(*L);
  EXPECT_EQ(escribirCosa(*leerCosa<TArcoCombustible>(escrito, cat2)), escrito);
}

// ---------------------------------------------------------------------------
// Fuel demand

// Failure steps of depth 0.1 and 0.9 at 200 and 800 USD/MWh; the supplies,
// cheaper, deliver half the demand: the cheaper step fills to 0.1 QD, the
// dearer to 0.4 QD.
TEST(DemandaCombustible, EscalonesDeFalla) {
  UnNodo r({5.0, 3.0}, 4.0, 2.0, 1.0, "USD/MWh", false, {0.1, 0.9}, {200.0, 800.0});
  r.simular();
  esperarCerca(r.d->QD, {4.0, 4.0}, 0.0, "QD");
  esperarCerca(r.d->QF[0], {0.4, 0.4}, 1e-9, "QF1");
  esperarCerca(r.d->QF[1], {1.6, 1.6}, 1e-9, "QF2");
  esperarCerca(r.d->Q, {-2.0, -2.0}, 1e-9, "Q");
  esperarCerca(r.d->Costo[0], {0.4 * 5 * 40 * 200, 0.4 * 3 * 40 * 200}, 1e-6, "Costo1");
  esperarCerca(r.d->Costo[1], {1.6 * 5 * 40 * 800, 1.6 * 3 * 40 * 800}, 1e-6, "Costo2");
  EXPECT_NEAR(r.d->cdp, (0.4 * 200 + 1.6 * 800) * 8 * 40, 1e-6);
  esperarBalance(r.sala.actores, *r.n, 2);
  // Columns in index order: step 1 postes 1 and 2, then step 2.
  const char* nombres[] = {"DQ_[m3/s]_F1_p1", "DQ_[m3/s]_F1_p2", "DQ_[m3/s]_F2_p1", "DQ_[m3/s]_F2_p2"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(r.sala.nombreColumna(r.d->ivar1 + k), nombres[k]);
  std::string s;
  EXPECT_FALSE(r.d->NombreVariable(r.d->ivar1 + 4, s));
  std::ostringstream dump;
  r.d->Dump(dump, '\t');
  EXPECT_NE(dump.str().find("\tQD[2]= 4.000\n"), std::string::npos) << dump.str();
}

// Two demands on one node add their flows in the node's constant.
TEST(DemandaCombustible, DosDemandasSeSuman) {
  UnNodo r({24.0}, 1.0, 10.0, 1.0, "USD/MWh", false);
  auto& d2 = r.sala.agregar(std::make_unique<TDemandaCombustibleFija>("D2", r.n, 2.5));
  r.simular();
  esperarCerca(r.s->Q, {3.5}, 1e-9, "Q del suministro");
  esperarCerca(d2.Q, {-2.5}, 1e-12, "Q de D2");
  esperarBalance(r.sala.actores, *r.n, 1);
}

// The source's terminal scales the flow (a value of -1.5 makes it vanish)
// or, with SumarCaudalHr, adds m3/s to every poste; the cost index scales
// the failure costs.
TEST(DemandaCombustible, FuenteEIndiceDeCosto) {
  struct Caso {
    bool sumar;
    NReal v;
    NReal QD, factor;
  };
  const Caso casos[] = {{false, -1.5, 0.0, 0.0}, {false, 0.5, 3.0, 1.5}, {true, 0.5, 2.5, 1.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.v) + (c.sumar ? " sumado" : ""));
    UnNodo r({12.0, 12.0}, 2.0, 10.0, 1.0, "USD/MWh", false, {1.0}, {100.0});
    TFuenteFija f("F", {"x"});
    r.d->fuente = &f;
    r.d->nombreBorne = "x";
    r.d->SumarCaudalHr = c.sumar;
    TFuenteFija i("I", {"k"});
    r.d->indiceCostoDeFalla = &i;
    r.d->borneIndiceCostoDeFalla = "k";
    r.sala.preparar(CES_SIMULANDO);
    f.preparar(*r.sala.globs);
    i.preparar(*r.sala.globs);
    f.bornera[0] = c.v;
    i.bornera[0] = 3.0;
    r.sala.inicioCronica();
    r.sala.simularPaso(1);
    EXPECT_EQ(r.d->factorDemanda, c.factor);
    esperarCerca(r.d->QD, {c.QD, c.QD}, 1e-12, "QD");
    esperarCerca(r.s->Q, {c.QD, c.QD}, 1e-9, "Q del suministro");
    EXPECT_EQ(r.d->costoFalla, TDAofNReal{300.0});
  }
}

// What each class publishes, in order, with its unit text.
TEST(RedCombustible, VariablesPublicadas) {
  DosNodos r({12.0, 12.0}, 1.0, {1.0}, {0.0}, {10.0});
  r.sala.preparar(CES_SIMULANDO);
  auto publicadas = [](TActor& a) {
    std::vector<std::string> v;
    for (const auto& d : a.varDefsPublicadas->items) v.push_back(d->nombre + " " + d->unidades);
    return v;
  };
  using V = std::vector<std::string>;
  const V base = {"cdp [USD]", "Ingreso_PorDisponibilidad [USD]", "Ingreso_PorEnergia [USD]"};
  auto con = [&](V mas) {
    V v = base;
    v.insert(v.end(), mas.begin(), mas.end());
    return v;
  };
  EXPECT_EQ(publicadas(*r.A), con({"cmg [USD/MBTU]"}));
  EXPECT_EQ(publicadas(*r.s), con({"Q [m3/s]", "Precio Operativo [USD/Q1h]"}));
  EXPECT_EQ(publicadas(*r.L),
            con({"Q [m3/s]", "Costo [USD]", "CostoCongestion [USD/(m3/s)]", "NLineasDisponibles [u]"}));
  EXPECT_EQ(publicadas(*r.d), con({"Q [m3/s]", "QD [m3/s]", "QF1 [m3/s]", "Costo1 [USD]"}));
}

// The pipeline's dump: its tolls and capacities per poste.
TEST(ArcoCombustible, Dump) {
  DosNodos r({12.0, 12.0}, 1.0, {1.0}, {2.0, 2.5}, {10.0});
  r.simular();
  std::ostringstream f;
  r.L->Dump(f, '\t');
  EXPECT_EQ(f.str(), "TArcoCombustible, L\n\tpeaje= 2.000, 2.500\n\tQMax= 10.000, 10.000\n\n");
}

// ---------------------------------------------------------------------------
// Bad data: refused before the first step, naming the thing.

TEST(RedCombustible, DatosRechazados) {
  TFuenteFija indice("Indice", {"i"}), fuente("F", {"x"});
  struct Caso {
    const char* que;
    std::function<void(UnNodo&)> cambio;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"ro nulo", [](UnNodo& r) { static_cast<TFichaCombustible*>(r.gas->lpd->getItem(0))->ro = 0.0; },
       "TNodoCombustible.PrepararMemoria: TNodoCombustible, N, combustible Gas, ficha del 2000-01-01: \"ro\" = 0 debe "
       "ser positivo"},
      {"PCI negativo", [](UnNodo& r) { static_cast<TFichaCombustible*>(r.gas->lpd->getItem(0))->PCI = -1.0; },
       "\"PCI\" = -1 debe ser positivo"},
      {"PCS nulo", [](UnNodo& r) { static_cast<TFichaCombustible*>(r.gas->lpd->getItem(0))->PCS = 0.0; },
       "\"PCS\" = 0 debe ser positivo"},
      {"combustible sin fichas", [](UnNodo& r) { (void)r.gas->lpd->Clear(); }, "combustible Gas no tiene fichas"},
      {"nodo sin combustible", [](UnNodo& r) { r.n->combustible = nullptr; },
       "TNodoCombustible, N no tiene combustible (\"combustible\")"},
      {"suministro sin nodo", [](UnNodo& r) { r.s->NodoComb = nullptr; },
       "TSuministroSimpleCombustible.PrepararMemoria: TSuministroSimpleCombustible, S no tiene nodo combustible"},
      {"unidad de precio", [](UnNodo& r) { fichaDe(*r.s).unidades_del_precio = "usd/MBTU"; },
       "TSuministroSimpleCombustible.PrepararFichas: TSuministroSimpleCombustible, S, ficha del 2000-01-01: "
       "\"unidades_del_precio\" = \"usd/MBTU\" no es una de"},
      {"unidad de precio vacía", [](UnNodo& r) { fichaDe(*r.s).unidades_del_precio = ""; },
       "\"unidades_del_precio\" = \"\" no es una de"},
      {"borne del índice de precio",
       [&indice](UnNodo& r) {
         fichaDe(*r.s).fuente_idxPrecioCombustible = &indice;
         fichaDe(*r.s).borne_idxPrecioCombustible = "otro";
       },
       "S, clave \"borne_idxPrecioCombustible\": la fuente \"Indice\" no tiene el borne \"otro\""},
      {"falla_costo corto", [](UnNodo& r) { r.d->falla_costo = {100.0}; },
       "D tiene 2 escalones en \"falla_profundidad\" y 1 costos en \"falla_costo\""},
      {"profundidad fuera de rango",
       [](UnNodo& r) {
         r.d->falla_profundidad = {0.5, 1.5};
       },
       "\"falla_profundidad[2]\" = 1.5 debe estar entre 0 y 1"},
      {"borne de la demanda",
       [&fuente](UnNodo& r) {
         r.d->fuente = &fuente;
         r.d->nombreBorne = "y";
       },
       "D, clave \"nombreBorne\": la fuente \"F\" no tiene el borne \"y\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    UnNodo r({24.0}, 1.0, 10.0, 1.0, "USD/MWh", false, {0.5, 0.5}, {100.0, 200.0});
    c.cambio(r);
    try {
      r.sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "aceptado";
    } catch (const std::exception& e) {
      esperarMensaje(e, c.mensaje);
    }
  }
}

// A pipeline's card out of its physical range, named by key.
TEST(RedCombustible, GasoductoFueraDeRangoRechazado) {
  struct Caso {
    const char* que;
    std::function<void(TFichaArcoCombustible&)> cambio;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"rendimiento", [](TFichaArcoCombustible& f) { f.rendimiento = {1.2}; }, "\"rendimiento[1]\" = 1.2"},
      {"QMax", [](TFichaArcoCombustible& f) { f.QMax = {-1.0}; }, "\"QMax[1]\" = -1"},
      {"fd", [](TFichaArcoCombustible& f) { f.fd = 2.0; }, "\"fd\" = 2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    DosNodos r({24.0}, 1.0, {1.0}, {0.0}, {10.0});
    c.cambio(fichaDe(*r.L));
    try {
      r.sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "aceptado";
    } catch (const EDatosErroneos& e) {
      esperarMensaje(e, "TArcoCombustible.PrepararFichas: TArcoCombustible, L, ficha del 2000-01-01: ");
      esperarMensaje(e, c.mensaje);
    }
  }
}

TEST(RedCombustible, GasoductoSinValoresRechazado) {
  for (const char* clave : {"rendimiento", "peaje", "QMax"}) {
    SCOPED_TRACE(clave);
    DosNodos r({24.0}, 1.0, {1.0}, {0.0}, {10.0});
    TFichaArcoCombustible& f = fichaDe(*r.L);
    (std::string(clave) == "rendimiento" ? f.rendimiento : std::string(clave) == "peaje" ? f.peaje : f.QMax).clear();
    try {
      r.sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "aceptado";
    } catch (const EDatosErroneos& e) {
      esperarMensaje(e, "TArcoCombustible.PrepararMemoria: TArcoCombustible, L, ficha del 2000-01-01: \"" +
                            std::string(clave) + "\" no tiene valores");
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
