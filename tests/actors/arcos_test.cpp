// The transmission arc: a hand-computed two-node dispatch with losses and
// congestion, its cards per poste (extension, refusals, old layouts), the
// capacity of its lines, the condition terminal, tolls and names.
#include "actors/arcos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "actors/demandas01.h"
#include "actors/gter_basico.h"
#include "numerics/simplex.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

void esperarCerca(const TDAofNReal& v, const TDAofNReal& esperado, NReal tol, const char* que) {
  SCOPED_TRACE(que);
  ASSERT_EQ(v.size(), esperado.size());
  for (size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], esperado[j], tol) << "poste " << j + 1;
}

// Nodes A and B; a daily step of postes of 4 and 20 hours; the demand at B
// 150 MW in 4 hours (the peak poste) and 90 MW in the other 20, rationed in
// one step of depth 1 at 1000 USD/MWh; G1 at A (150 MW at 20 USD/MWh), G2
// at B (200 MW at 60); the arc A to B: one line of 100 MW, efficiency 0.95,
// no toll.
struct DosNodos {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  TNodo *A, *B;
  TDemanda01* d;
  TArco* L;
  TGTer_Basico *g1, *g2;

  explicit DosNodos(NReal punta) {
    sala.globs->PostesMonotonos = true;
    A = &sala.agregar(nuevoNodo("A"));
    B = &sala.agregar(nuevoNodo("B"));
    const TDAofNReal c = curva24([punta](int h) { return h >= 18 && h < 22 ? punta : 90.0; });
    // Cards before and after the run.
    d = &sala.agregar(nuevaDemanda01("Dem1", B, {{F(2020, 1, 1), c}, {F(2023, 1, 1), c}}, {1.0}, {1000.0}));
    L = &sala.agregar(nuevoArco("L1", A, B, {0.95}, {0.0}, {100.0}));
    g1 = &sala.agregar(nuevaTermica("G1", A, 150.0, 20.0));
    g2 = &sala.agregar(nuevaTermica("G2", B, 200.0, 60.0));
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

TEST(Arco, OrdenDeMeritoConPerdidasYCongestion) {
  DosNodos s(150.0);
  const NReal enA = 90.0 / 0.95;  // 94.737 MW leave A for 90 at B
  esperarCerca(s.d->PD, {150.0, 90.0}, 1e-9, "PD");
  esperarCerca(s.L->P, {100.0, enA}, 1e-7, "P del arco");
  esperarCerca(s.L->PA, {-100.0, -enA}, 1e-7, "PA");
  esperarCerca(s.L->PB, {95.0, 90.0}, 1e-7, "PB");
  esperarCerca(s.g1->P, {100.0, enA}, 1e-7, "G1");
  esperarCerca(s.g2->P, {55.0, 0.0}, 1e-7, "G2");
  esperarCerca(s.A->cmg, {20.0, 20.0}, 1e-7, "cmg A");
  esperarCerca(s.B->cmg, {60.0, 20.0 / 0.95}, 1e-7, "cmg B");
  // One more MW on the congested line saves 0.95 × 60 × 4 at B and costs
  // 20 × 4 at A: 148 USD per MW of the poste, 38.947 USD per MWh at B.
  esperarCerca(s.L->CostoCongestion, {-148.0, 0.0}, 1e-7, "CostoCongestion");
  esperarCerca(s.L->Lambda_P, {148.0 / 4.0 / 0.95, 0.0}, 1e-7, "Lambda_P");
  esperarCerca(s.L->cv_Spot, {20.0 / 0.95, 20.0 / 0.95}, 1e-7, "cv_Spot");
  esperarCerca(s.d->PF[0], {0.0, 0.0}, 1e-9, "racionamiento");
  // Operating cost: 100 × 20 × 4 + 55 × 60 × 4 + 94.737 × 20 × 20.
  const NReal costo = 8000.0 + 13200.0 + enA * 20.0 * 20.0;
  EXPECT_NEAR(costo, 59094.74, 0.005);
  EXPECT_NEAR(s.sala.costoOperativo, costo, 1e-6);
  EXPECT_NEAR(s.sala.cdpDelPaso, costo, 1e-6);
  EXPECT_NEAR(s.g1->cdp + s.g2->cdp, costo, 1e-6);
  EXPECT_EQ(s.L->cdp, 0.0);
  // B prices at the marginal offer; A exports and has no demand of its own.
  esperarCerca(s.B->spot, {60.0, 20.0 / 0.95}, 1e-7, "spot B");
  esperarCerca(s.A->spot, {0.0, 0.0}, 0.0, "spot A");
  EXPECT_EQ(s.sala.nombreColumna(s.L->ivar1 + 1), "L1_P[MW]2");
}

TEST(Arco, OrdenDeMeritoConRacionamiento) {
  DosNodos s(300.0);
  esperarCerca(s.d->PD, {300.0, 90.0}, 1e-9, "PD");
  esperarCerca(s.d->PF[0], {5.0, 0.0}, 1e-7, "racionamiento");
  esperarCerca(s.g2->P, {200.0, 0.0}, 1e-7, "G2");
  EXPECT_NEAR(s.B->cmg[0], 1000.0, 1e-7);
  EXPECT_NEAR(s.sala.costoOperativo, 8000.0 + 48000.0 + 20000.0 + 90.0 / 0.95 * 400.0, 1e-6);
  EXPECT_NEAR(s.sala.costoOperativo, 113894.74, 0.005);
  EXPECT_NEAR(s.sala.cdpDelPaso, s.sala.costoOperativo, 1e-6);
  EXPECT_NEAR(s.d->cdp, 20000.0, 1e-6);
  // The rationing cost, capped at SpotMax.
  EXPECT_EQ(s.B->spot[0], 250.0);
}

// The card's arrays are brought to the room's postes, each from its own
// last entry.
TEST(Arco, FichaPorPoste) {
  struct Caso {
    int32_t nPostes;
    TDAofNReal rendimiento, peaje, PMax;
    TDAofNReal rendimientoEsperado, peajeEsperado, PMaxEsperado;
  };
  const Caso casos[] = {
      {4, {0.9}, {3.0}, {50.0}, {0.9, 0.9, 0.9, 0.9}, {3.0, 3.0, 3.0, 3.0}, {50.0, 50.0, 50.0, 50.0}},
      {3,
       {0.91, 0.92, 0.93, 0.94, 0.95},
       {1, 2, 3, 4, 5},
       {10, 20, 30, 40, 50},
       {0.91, 0.92, 0.93},
       {1, 2, 3},
       {10, 20, 30}},
      {4, {0.9, 0.8}, {1, 2}, {10, 20}, {0.9, 0.8, 0.8, 0.8}, {1, 2, 2, 2}, {10, 20, 20, 20}},
      // Lengths of their own.
      {4, {0.9}, {1, 2}, {10, 20, 30}, {0.9, 0.9, 0.9, 0.9}, {1, 2, 2, 2}, {10, 20, 30, 30}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.rendimiento.size()) + " valores en " + std::to_string(c.nPostes) + " postes");
    auto g = crearGlobs(TDAofNReal(static_cast<size_t>(c.nPostes), 1.0));
    auto A = nuevoNodo("A"), B = nuevoNodo("B");
    auto L = nuevoArco("L1", A.get(), B.get(), c.rendimiento, c.peaje, c.PMax);
    L->PrepararMemoria(nullptr, g.get());
    EXPECT_EQ(fichaDe(*L).rendimiento, c.rendimientoEsperado);
    EXPECT_EQ(fichaDe(*L).peaje, c.peajeEsperado);
    EXPECT_EQ(fichaDe(*L).PMax, c.PMaxEsperado);
    for (const TDAofNReal* a :
         {&L->P, &L->PA, &L->PB, &L->cv_Spot, &L->Lambda_P, &L->Costo, &L->CostoCongestion, &L->PMaxDisponible})
      EXPECT_EQ(a->size(), static_cast<size_t>(c.nPostes));
  }
}

TEST(Arco, FichasRechazadas) {
  struct Caso {
    const char* que;
    TDAofNReal rendimiento, peaje, PMax;
    std::string mensaje;
  };
  const std::string donde = "TArco.PrepararMemoria: TArco, L1, ficha del 1899-12-30: ";
  const Caso casos[] = {
      {"peaje vacío", {0.9}, {}, {10.0}, donde + "\"peaje\" no tiene valores"},
      {"rendimiento vacío", {}, {1.0}, {10.0}, donde + "\"rendimiento\" no tiene valores"},
      {"rendimiento 0", {0.9, 0.0}, {1.0}, {10.0}, donde + "\"rendimiento\" del poste 2 es 0; debe ser mayor que 0"},
      {"rendimiento negativo",
       {-0.5},
       {1.0},
       {10.0},
       donde + "\"rendimiento\" del poste 1 es -0.5; debe ser mayor que 0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    registrarClasesDeActores();
    auto g = crearGlobs({1.0, 1.0});
    auto A = nuevoNodo("A"), B = nuevoNodo("B");
    auto L = nuevoArco("L1", A.get(), B.get(), c.rendimiento, c.peaje, c.PMax);
    try {
      L->PrepararMemoria(nullptr, g.get());
      ADD_FAILURE() << "no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
  // Not a number is not above 0 either.
  auto g = crearGlobs({1.0});
  auto A = nuevoNodo("A"), B = nuevoNodo("B");
  auto L = nuevoArco("L1", A.get(), B.get(), {std::numeric_limits<double>::quiet_NaN()}, {1.0}, {10.0});
  EXPECT_THROW(L->PrepararMemoria(nullptr, g.get()), std::runtime_error);
  auto sinNodo = nuevoArco("L2", A.get(), nullptr, {1.0}, {1.0}, {10.0});
  EXPECT_THROW(sinNodo->PrepararMemoria(nullptr, g.get()), std::runtime_error);
}

// Capacities, efficiencies and availability out of their physical range
// are refused before the first step, naming arc, card date and key.
TEST(Arco, FichasFueraDeRangoSeRechazanAlPreparar) {
  const struct {
    TDAofNReal rendimiento, PMax;
    NReal fd;
    std::string mensaje;
  } casos[] = {
      {{0.9}, {-10.0}, 1.0, "\"PMax[1]\" = -10 no puede ser negativo"},
      {{0.9, 1.5}, {10.0}, 1.0, "\"rendimiento[2]\" = 1.5 debe estar entre 0 y 1"},
      {{0.9}, {10.0}, 2.0, "\"fd\" = 2 debe estar entre 0 y 1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    TSalaPrueba sala{TDAofNReal{1.0, 1.0}};
    auto& A = sala.agregar(nuevoNodo("A"));
    auto& B = sala.agregar(nuevoNodo("B"));
    sala.agregar(nuevoArco("L1", &A, &B, c.rendimiento, {0.0}, c.PMax, c.fd));
    try {
      sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), "TArco.PrepararFichas: TArco, L1, ficha del 1899-12-30: " + c.mensaje);
    }
  }
}

// Two lines of 100 MW, fd 0.9: the expected capacity without draws, every
// line with the force-availability setting, the drawn lines otherwise.
TEST(Arco, CapacidadDeLasLineas) {
  registrarClasesDeActores();
  struct Caso {
    const char* que;
    bool obligar, sortear;
    NReal capacidad;
  };
  const Caso casos[] = {{"sin sorteos", false, false, 180.0},
                        {"disponibilidad obligada", true, false, 200.0},
                        {"obligada con sorteo", true, true, 200.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    auto& A = sala.agregar(nuevoNodo("A"));
    auto& B = sala.agregar(nuevoNodo("B"));
    auto& L = sala.agregar(nuevoArco("L1", &A, &B, {1.0}, {0.0}, {100.0}, 0.9, 2));
    sala.preparar(CES_SIMULANDO);
    sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    sala.inicioCronica();
    sala.globs->setPaso(1);
    sala.globs->actualizadorFichas->ActualizarAFecha(sala.globs->FechaInicioDelPaso);
    L.SorteosDelPaso(c.sortear);
    L.PrepararPaso();
    EXPECT_EQ(L.NLineasDisponibles, 2);
    EXPECT_EQ(L.PMaxDisponible, (TDAofNReal{c.capacidad, c.capacidad}));
  }
}

// A condition terminal at 0 or below takes the arc out of the pass; a
// positive value or not a number leaves it in.
TEST(Arco, CondicionDeLaFuente) {
  struct Caso {
    NReal valor;
    bool fuera;
  };
  const Caso casos[] = {{0.0, true}, {-1.0, true}, {0.001, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("condición " + std::to_string(c.valor));
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    auto& A = sala.agregar(nuevoNodo("A"));
    auto& B = sala.agregar(nuevoNodo("B"));
    sala.agregar(
        std::make_unique<TDemandaPrueba>("D", &B, TDAofNReal{50.0, 50.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    auto& L = sala.agregar(nuevoArco("L1", &A, &B, {1.0}, {0.0}, {100.0}));
    sala.agregar(nuevaTermica("G1", &A, 100.0, 10.0));
    TFuenteFija f("F", {"x", "enlace"});
    L.Condicion_fuente = &f;
    L.Condicion_nombreBorne = "ENLACE";  // letter case ignored
    sala.preparar(CES_SIMULANDO);
    f.preparar(*sala.globs);
    f.bornera[1] = c.valor;
    EXPECT_EQ(L.iBorneCondicion, 1);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(L.NLineasDisponibles, c.fuera ? 0 : 1);
    if (c.fuera) {
      EXPECT_EQ(L.P, (TDAofNReal{0.0, 0.0}));
      EXPECT_EQ(L.cv_Spot, (TDAofNReal{10000.0, 10000.0}));
      EXPECT_EQ(L.Lambda_P, (TDAofNReal{0.0, 0.0}));
      EXPECT_EQ(L.PMaxDisponible, (TDAofNReal{0.0, 0.0}));
      std::string s;
      EXPECT_FALSE(L.NombreVariable(L.ivar1, s));
    } else {
      esperarCerca(L.P, {50.0, 50.0}, 1e-9, "flujo");
    }
  }
}

// In an optimisation the lines are drawn once per draw and every star
// prepares its own pass: a terminal at 0 switches off only that pass.
TEST(Arco, CondicionApagaSoloLaPasada) {
  TSalaPrueba sala{TDAofNReal{24.0}};
  auto& A = sala.agregar(nuevoNodo("A"));
  auto& B = sala.agregar(nuevoNodo("B"));
  auto& L = sala.agregar(nuevoArco("L1", &A, &B, {1.0}, {0.0}, {100.0}, 1.0, 3));
  TFuenteFija f("F", {"c"});
  L.Condicion_fuente = &f;
  L.Condicion_nombreBorne = "c";
  sala.preparar(CES_OPTIMIZANDO);
  f.preparar(*sala.globs);
  sala.globs->setPaso(1);
  sala.globs->actualizadorFichas->ActualizarAFecha(sala.globs->FechaInicioDelPaso);
  L.SorteosDelPaso(true);
  for (const NReal v : {0.0, 1.0, 0.0, 2.0}) {
    SCOPED_TRACE("condición " + std::to_string(v));
    f.bornera[0] = v;
    L.PrepararPaso();
    EXPECT_EQ(L.NLineasDisponibles, v > 0 ? 3 : 0);
    EXPECT_EQ(L.PMaxDisponible[0], v > 0 ? 300.0 : 0.0);
  }
}

TEST(Arco, BorneDeCondicionInexistente) {
  auto g = crearGlobs({24.0});
  auto A = nuevoNodo("A"), B = nuevoNodo("B");
  auto L = nuevoArco("L1", A.get(), B.get(), {1.0}, {0.0}, {100.0});
  TFuenteFija f("Eolo", {"viento"});
  L->Condicion_fuente = &f;
  L->Condicion_nombreBorne = "sol";
  try {
    L->PrepararMemoria(nullptr, g.get());
    ADD_FAILURE() << "no se rechazó";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TArco.PrepararMemoria: TArco, L1, clave \"Condicion_nombreBorne\": la fuente \"Eolo\" no tiene el "
              "borne \"sol\"");
  }
}

// 10 MW for 4 hours at a toll of 10 USD/MWh: 400 USD, shared between cdp
// and energy income by factorPeajeCDP; out of the dispatch it changes no
// flow and no operating cost.
TEST(Arco, Peaje) {
  struct Caso {
    bool considerar, sumar;
    NReal factor;
    NReal costo, cdp, ingreso;
  };
  const Caso casos[] = {
      {false, true, 0.25, 400.0, 100.0, 300.0},
      {false, false, 0.25, 0.0, 0.0, 0.0},
      {true, true, 1.0, 400.0, 400.0, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.considerar ? "en el despacho" : "fuera del despacho") +
                 (c.sumar ? ", sumado" : ", no sumado"));
    TSalaPrueba sala{TDAofNReal{4.0}};
    auto& A = sala.agregar(nuevoNodo("A"));
    auto& B = sala.agregar(nuevoNodo("B"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &B, TDAofNReal{10.0}));
    auto& L = sala.agregar(nuevoArco("L1", &A, &B, {1.0}, {10.0}, {100.0}));
    sala.agregar(nuevaTermica("G1", &A, 100.0, 20.0));
    TFichaArco& f = fichaDe(L);
    f.ConsiderarPeajeEnElDespacho = c.considerar;
    f.SumarPeajeAlCDP = c.sumar;
    f.factorPeajeCDP = c.factor;
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_NEAR(L.P[0], 10.0, 1e-9);
    EXPECT_NEAR(L.Costo[0], c.costo, 1e-9);
    EXPECT_NEAR(L.cdp, c.cdp, 1e-9);
    EXPECT_NEAR(L.Ingreso_PorEnergia, c.ingreso, 1e-9);
    // The objective holds the toll only when it is in the dispatch.
    EXPECT_NEAR(sala.costoOperativo, 10.0 * 20.0 * 4.0 + (c.considerar ? 400.0 : 0.0), 1e-9);
  }
}

TEST(Arco, PagoPorDisponibilidad) {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& A = sala.agregar(nuevoNodo("A"));
  auto& B = sala.agregar(nuevoNodo("B"));
  auto& L = sala.agregar(nuevoArco("L1", &A, &B, {1.0}, {0.0}, {100.0, 50.0}, 1.0, 2));
  fichaDe(L).PagoPorDisponibilidad_USD_MWh = 2.0;
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  EXPECT_NEAR(L.Ingreso_PorDisponibilidad, 2.0 * (200.0 * 4.0 + 100.0 * 20.0), 1e-9);
}

// Old layouts: one value per array before 69, no repair time before 14, no
// toll keys before 70, no availability payment before 98.
TEST(Arco, FichaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    TDAofNReal rendimiento, PMax;
    NReal tRepHoras;
    bool considerar, sumar;
    NReal factor, pago;
  };
  const Caso casos[] = {
      {13,
       "      rendimiento= 0.9;\n      peaje= 2;\n      fd= 0.8;\n      PMax= 70;\n",
       {0.9},
       {70.0},
       0.0,
       false,
       false,
       0.0,
       0.0},
      {20,
       "      rendimiento= 0.9;\n      peaje= 2;\n      fd= 0.8;\n      tRepHoras= 10;\n      PMax= 70;\n",
       {0.9},
       {70.0},
       10.0,
       false,
       false,
       0.0,
       0.0},
      {69,
       "      rendimiento= [2| 0.9, 0.8];\n      peaje= [2| 2, 3];\n      PMax= [2| 70, 60];\n      fd= 0.8;\n"
       "      tRepHoras= 10;\n",
       {0.9, 0.8},
       {70.0, 60.0},
       10.0,
       false,
       false,
       0.0,
       0.0},
      {70,
       "      rendimiento= [1| 0.9];\n      peaje= [1| 2];\n      PMax= [1| 70];\n      fd= 0.8;\n      tRepHoras= "
       "10;\n"
       "      ConsiderarPeajeEnElDespacho= 1;\n      SumarPeajeAlCDP= 0;\n      factorPeajeCDP= 0.5;\n",
       {0.9},
       {70.0},
       10.0,
       true,
       false,
       0.5,
       0.0},
      {170,
       "      rendimiento= [1| 0.9];\n      peaje= [1| 2];\n      PMax= [1| 70];\n      fd= 0.8;\n      tRepHoras= "
       "10;\n"
       "      ConsiderarPeajeEnElDespacho= 1;\n      SumarPeajeAlCDP= 1;\n      factorPeajeCDP= 0.5;\n"
       "      PagoPorDisponibilidad_USD_MWh= 3;\n",
       {0.9},
       {70.0},
       10.0,
       true,
       true,
       0.5,
       3.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TArco>\n" +
                              clavesDeActor(c.version, "L1") + "  nodoA= <TNodo.A>;\n  nodoB= <TNodo.B>;\n" +
                              "  lpd= " + bloqueLista({bloqueFicha(c.version, "TFichaArco", "0", c.claves)}) +
                              (c.version >= 139 ? "  Condicion_fuente= <?.?>;\n  Condicion_nombreBorne= ;\n" : "") +
                              "<-TArco>;\n";
    TCatalogoReferencias cat;
    auto L = leerCosa<TArco>(texto, cat);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(L->lpd->Count(), 1);
    const TFichaArco& f = fichaDe(*L);
    EXPECT_EQ(f.rendimiento, c.rendimiento);
    EXPECT_EQ(f.PMax, c.PMax);
    EXPECT_EQ(f.fd, 0.8);
    EXPECT_EQ(f.tRepHoras, c.tRepHoras);
    EXPECT_EQ(f.ConsiderarPeajeEnElDespacho, c.considerar);
    EXPECT_EQ(f.SumarPeajeAlCDP, c.sumar);
    EXPECT_EQ(f.factorPeajeCDP, c.factor);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, c.pago);
    EXPECT_EQ(L->Condicion_fuente, nullptr);
    EXPECT_EQ(L->iBorneCondicion, -1);
    EXPECT_EQ(L->lpd->propietario, L.get());
    // Written in the current layout and read back the same.
    TCatalogoReferencias cat2;
    auto otra = leerCosa<TArco>(escribirCosa(*L), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*L));
  }
}

TEST(Arco, TextosYDump) {
  auto g = crearGlobs({4.0, 20.0});
  auto A = nuevoNodo("A"), B = nuevoNodo("B");
  auto L = nuevoArco("L1", A.get(), B.get(), {0.95, 0.9}, {1.25, 2}, {100.0, 80.0}, 0.97, 1);
  fichaDe(*L).tRepHoras = 12;
  EXPECT_EQ(L->DescClase(), "Arco");
  EXPECT_EQ(L->InfoAdicional(), "");
  EXPECT_EQ(fichaDe(*L).InfoAdicional(),
            "PMáx= 100.0; 80.0 MW, fDisp= 0.97 p.u., tRep= 12h, Rendimiento= 0.95; 0.90 p.u., peaje= 1.3; 2.0 "
            "USD/MWh");
  L->PrepararMemoria(nullptr, g.get());
  L->PrepararFichas(nullptr);
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  std::ostringstream f;
  L->Dump(f, '\t');
  EXPECT_EQ(f.str(), "TArco, L1\n\tpeaje= 1.250, 2.000\n\tPMax= 100.000, 80.000\n\n");
  EXPECT_EQ(L->FactorDisponibilidad(3), 0.97);
  EXPECT_EQ(L->TiempoDeReparacionHoras(7), 12.0);
}

}  // namespace
}  // namespace zelbar::prueba
