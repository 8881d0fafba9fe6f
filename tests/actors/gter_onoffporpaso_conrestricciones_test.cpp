// The plant of one machine with minimum steps on and off: the counter's
// state values, when the step holds a decision, each branch's step cost
// against the hand objective (and the enumeration of A), forcing, the price
// index, reading by version and the refusal of bad cards.
#include "actors/gter_onoffporpaso_conrestricciones.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/carpetas.h"
#include "statespace/estados.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"
#include "tests/actors/termicaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

using TPlanta = TGTer_OnOffPorPaso_ConRestricciones;
using TFicha = TFichaGTer_OnOffPorPaso_ConRestricciones;

// PMin 50, PMax 100, cv_min 40 (c0 = 2000 USD/h), cv 30; start 1000, stop
// 500, 200 a step on, 100 a step off.
std::unique_ptr<TPlanta> nuevaPlanta(TNodo* nodo, int32_t nOn, int32_t nOff, int32_t xIni, int32_t nUnidades = 1) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_OnOffPorPaso_ConRestricciones");
  auto f = std::make_unique<TFicha>(0, TFecha(0.0), nullptr, 50.0, 100.0, 40.0, 30.0, nOn, nOff);
  f->costoArranque = 1000.0;
  f->costoParada = 500.0;
  f->costoPorPasoOn = 200.0;
  f->costoPorPasoOff = 100.0;
  lpd->Add(std::move(f));
  return std::make_unique<TPlanta>(0, "G1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}), nodo,
                                   std::move(lpd), xIni);
}

TFicha& fichaDe(TPlanta& g) { return *static_cast<TFicha*>(g.lpd->getItem(0)); }

// One node with 80 MW of demand in postes of 4 and 20 h, the plant and a
// 300 MW plant at 100 USD/MWh. Running, the machine gives 80 MW for
// 48000 + 30·30·24 = 69600 USD; stopped, the other plant 192000 USD.
struct TSalaMaquina {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  TNodo* nodo = nullptr;
  TPlanta* g = nullptr;

  TSalaMaquina(int32_t nOn, int32_t nOff, int32_t xIni, int32_t nUnidades = 1) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", nodo, TDAofNReal{80.0, 80.0}));
    g = &sala.agregar(nuevaPlanta(nodo, nOn, nOff, xIni, nUnidades));
    sala.agregar(nuevaTermica("B", nodo, 300.0, 100.0));
  }
  // Simulation, discounted by 0.5 a step, with the future cost at every row
  // := V[v] at state value v.
  void iniciar(const TDAofNReal& V) {
    sala.descontar(0.5);
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    TAdminEstados& cf = crearFuncionDeCostoFuturo(sala);
    for (int32_t s = 0; s < cf.constelacion->nEstrellas; ++s)
      for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, s, V[static_cast<size_t>(s)]);
  }
};

// nOn 3, nOff 2: values 0 .. 4 for the counters -1 .. 3. Without cycles the
// counter saturates; with them it wraps by 3 above and by 2 below.
TEST(GTerOnOffRestringido, ValorDelContador) {
  struct Caso {
    int32_t c, sinCiclos, conCiclos;
  };
  const Caso casos[] = {{-5, 0, 0}, {-4, 0, 1}, {-2, 0, 1}, {-1, 0, 0}, {0, 1, 1}, {1, 2, 2},
                        {3, 4, 4},  {4, 4, 2},  {5, 4, 3},  {6, 4, 4},  {7, 4, 2}, {9, 4, 4}};
  TSalaMaquina s(3, 2, 0);
  s.iniciar(TDAofNReal(5, 0.0));
  for (const bool ciclos : {false, true}) {
    fichaDe(*s.g).decisionOnOff_PorCiclo = fichaDe(*s.g).decisionOffOn_PorCiclo = ciclos;
    for (const Caso& c : casos)
      EXPECT_EQ(s.g->valorDeContador(c.c), ciclos ? c.conCiclos : c.sinCiclos) << c.c << (ciclos ? " ciclos" : "");
  }
}

// nOn 3: a started machine may first stop at counter 3 and at every later
// one; with cycles only at 3, 6, 9. nOff 2 likewise off: 1 - c = 2, 4, ...
TEST(GTerOnOffRestringido, PasosConDecision) {
  TSalaMaquina s(3, 2, 0);
  s.iniciar(TDAofNReal(5, 0.0));
  TPlanta& g = *s.g;
  g.SorteosDelPaso(false);
  for (const bool ciclos : {false, true}) {
    fichaDe(g).decisionOnOff_PorCiclo = fichaDe(g).decisionOffOn_PorCiclo = ciclos;
    std::string decide;
    for (int32_t c = -6; c <= 10; ++c) {
      g.X_xOnOff = c;
      g.ExportarEstado(true);
      g.PrepararPaso();
      if (g.flg_PuedeDecidir) decide += std::to_string(c) + " ";
    }
    EXPECT_EQ(decide, ciclos ? "-5 -3 -1 3 6 9 " : "-6 -5 -4 -3 -2 -1 3 4 5 6 7 8 9 10 ");
  }
}

// nOn 2, nOff 2 (values 0 .. 3 for the counters -1 .. 2), the future cost
// discounted by 0.5. Each branch priced by hand (USD, the whole step):
//   on at 2, deciding: A = 1: 69600 + 200; A = 0: 192000 + 500 + 100 + D,
//     D = 0.5·(V[1] - V[3]); V[3] = 300000 makes the stop 42600;
//   off at -1, deciding: A = 0: 192000 + 100; A = 1: 69600 + 1000 + 200 + D,
//     D = 0.5·(V[2] - V[0]);
//   on at 1: no decision, 69800; off at 0: no column, 192000, the step off
//     charged to cdp;
//   on at 2 without a machine: no column, read as a stop (600 to cdp);
//   with a 1500 MWh cap the machine gives 1200 + 300 MWh (99200 with the
//     rest at 100); a 1000 MWh cap leaves it no way to run: A = 0 (192600);
//   forced at 70 MW off at -1: A fixed at 1, x = 20 MW, 62400 + 24000 +
//     1200.
TEST(GTerOnOffRestringido, CostosDeCadaRama) {
  struct Caso {
    const char* que;
    int32_t x;
    TDAofNReal V;
    NReal tope = 0.0;
    NReal forzada = 0.0;
    int32_t nUnidades = 1;
    NReal costo;
    int32_t A;
    NReal costoAPP;
    int32_t xs;
    bool conA = true;
  };
  const Caso casos[] = {
      {"sigue encendida", 2, {0, 0, 0, 0}, 0, 0, 1, 69800.0, 1, 200.0, 3},
      {"para", 2, {0, 0, 0, 300000}, 0, 0, 1, 42600.0, 0, 600.0, 0},
      {"arranca", -1, {0, 0, 0, 0}, 0, 0, 1, 70800.0, 1, 1200.0, 1},
      {"sigue apagada", -1, {0, 0, 300000, 0}, 0, 0, 1, 192100.0, 0, 100.0, -2},
      {"encendida sin decidir", 1, {0, 0, 0, 0}, 0, 0, 1, 69800.0, 1, 200.0, 2, false},
      {"apagada sin decidir", 0, {0, 0, 0, 0}, 0, 0, 1, 192000.0, 0, 100.0, -1, false},
      {"sin maquina", 2, {0, 0, 0, 0}, 0, 0, 0, 192000.0, 0, 600.0, 0, false},
      {"tope con A = 1", 2, {0, 0, 0, 0}, 1500, 0, 1, 99200.0, 1, 200.0, 3},
      {"tope con A = 0", 2, {0, 0, 0, 0}, 1000, 0, 1, 192600.0, 0, 600.0, 0},
      {"forzada", -1, {0, 0, 300000, 0}, 0, 70, 1, 87600.0 + 150000.0, 1, 1200.0, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaMaquina s(2, 2, c.x, c.nUnidades);
    TPlanta& g = *s.g;
    if (c.tope > 0.0) {
      fichaDe(g).HayRestriccionEmaxPasoDeTiempo = true;
      fichaDe(g).EmaxPasoDeTiempo = c.tope;
    }
    if (c.forzada > 0.0) forzar(g, {c.forzada});
    s.iniciar(c.V);
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.sala.costoOperativo, c.costo, 1e-6);
    // A forced A is no choice to enumerate.
    if (g.ivar1 != 0 && c.forzada == 0.0) {
      EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*s.sala.spx), c.costo, 1e-6);
    }
    EXPECT_EQ(g.NMaqsDespachadas_EstePaso, c.A);
    EXPECT_NEAR(g.CostoAPP, c.costoAPP, 1e-9);
    EXPECT_EQ(g.X_xOnOff, c.xs);  // moved at the end of the step
    EXPECT_EQ(g.ivae1 != 0, c.conA);
    // dCF and the per-step costs stay out of the step's cost.
    EXPECT_NEAR(g.cdp, g.CostoVariable + g.CostoAPP, 1e-9);
    if (c.A == 1) {
      const NReal x = c.forzada > 0.0 ? 20.0 : c.tope > 0.0 ? 300.0 / 24.0 : 30.0;
      EXPECT_NEAR(g.CostoVariable, 48000.0 + x * 24.0 * 30.0, 1e-6);
      // Under the cap the energy may fall in either poste.
      if (c.tope == 0.0) {
        EXPECT_NEAR(g.P[0], 50.0 + x, 1e-6);
      }
    } else {
      EXPECT_EQ(g.P[0], 0.0);
      EXPECT_EQ(g.CostoVariable, 0.0);
    }
    if (g.ivar1 == 0) {
      EXPECT_EQ(g.cv_Spot[1], cvSpotIndisponible);
      EXPECT_EQ(g.Lambda_P[1], 0.0);
    }
  }
}

// Without an A column the power columns are bounded at PxMax; with one at
// 1.1·PxMax (the coupling rows bind); the names of the columns and rows.
TEST(GTerOnOffRestringido, ColumnasYNombres) {
  for (const int32_t x : {1, 2}) {
    TSalaMaquina s(2, 2, x);
    TPlanta& g = *s.g;
    fichaDe(g).HayRestriccionEmaxPasoDeTiempo = true;
    fichaDe(g).EmaxPasoDeTiempo = 5000.0;
    s.iniciar(TDAofNReal(4, 0.0));
    s.sala.simularPaso(1);
    const bool conA = x == 2;
    SCOPED_TRACE(conA ? "con A" : "sin A");
    EXPECT_NEAR(s.sala.spx->cotaSup(g.ivar1 + 1), conA ? 55.0 : 50.0, 1e-12);
    EXPECT_EQ(s.sala.nombreColumna(g.ivar1 + 1), "G1_P[MW]2");
    if (conA) {
      EXPECT_EQ(s.sala.nombreColumna(g.ivar1 + 2), "G1_A[MW]");
      EXPECT_EQ(s.sala.nombreFila(g.ires1 + 1), "G1_res-A2");
      EXPECT_EQ(s.sala.nombreFila(g.ires1 + 2), "G1_res-EMax");
    } else {
      EXPECT_EQ(s.sala.nombreFila(g.ires1), "G1_res-EMax");
      EXPECT_NE(s.sala.nombreColumna(g.ivar1 + 2), "G1_A[MW]");
    }
    // Running, the offer is the machine's incremental cost (cmg 30).
    EXPECT_NEAR(g.cv_Spot[0], 30.0, 1e-6);
  }
}

// A price terminal of 1.5 scales both costs.
TEST(GTerOnOffRestringido, IndiceDePrecios) {
  TSalaMaquina s(2, 2, 1);
  TFuenteFija f("Petroleo", {"precio"});
  f.preparar(*s.sala.globs);
  f.bornera = {1.5};
  fichaDe(*s.g).indicePreciosPorCombustible = &f;
  fichaDe(*s.g).bornePreciosPorCombustible = "precio";
  s.iniciar(TDAofNReal(4, 0.0));
  s.g->SorteosDelPaso(false);
  s.g->PrepararPaso();
  EXPECT_NEAR(s.g->c0, 1.5 * 2000.0, 1e-9);
  EXPECT_NEAR(s.g->cv, 45.0, 1e-9);
}

// Every card is checked before the first step, naming the plant, the
// card's date and the key.
TEST(GTerOnOffRestringido, FichasRechazadas) {
  struct Caso {
    const char* que;
    std::function<void(TPlanta&)> cambiar;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"sin pasos on", [](TPlanta& g) { fichaDe(g).minimoNPasosOn = 0; },
       "\"minimoNPasosOn\" = 0: debe ser al menos 1"},
      {"otra ficha cambia los pasos off",
       [](TPlanta& g) {
         auto f = std::make_unique<TFicha>(0, F(2021, 6, 1), nullptr, 50.0, 100.0, 40.0, 30.0, 2, 3);
         g.lpd->Add(std::move(f));
       },
       "ficha del 2021-06-01: \"minimoNPasosOff\" = 3 cambia el 2 de la ficha del 1899-12-30"},
      {"dos maquinas",
       [](TPlanta& g) {
         g.lpdUnidades = lpdUnidades({{TFecha(0.0), 1}, {F(2021, 3, 1), 2}});
       },
       "la ficha de unidades del 2021-03-01 da 2 máquinas: Por ahora TGer_onoffporPasoConRestricciones soporta "
       "solamente centrales de una sóla máquina"},
      {"forzada sin P", [](TPlanta& g) { forzar(g, {}); }, "está activa y no da \"P\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaMaquina s(2, 2, 0);
    c.cambiar(*s.g);
    const std::string m = mensajeDe([&] { s.sala.preparar(CES_SIMULANDO); });
    EXPECT_NE(m.find("TGTer_OnOffPorPaso_ConRestricciones"), std::string::npos) << m;
    EXPECT_NE(m.find("G1"), std::string::npos) << m;
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
  }
}

// Files before 43 name the cycle flags otherwise; from 43 the new keys.
// Each band's text reads and is rewritten the same.
TEST(GTerOnOffRestringido, LecturaPorVersion) {
  registrarClasesDeActores();
  const std::string comunes =
      "      PMin= 50;\n      PMax= 100;\n      cv_min= 40;\n      cv= 30;\n"
      "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n      disp= 0.9;\n"
      "      tRepHoras= 100;\n      HayRestriccionEmaxPasoDeTiempo= 0;\n      EmaxPasoDeTiempo= 0;\n"
      "      minimoNPasosOn= 3;\n      minimoNPasosOff= 2;\n";
  const std::string costos =
      "      costoArranque= 1000;\n      costoParada= 500;\n      costoPorPasoOn= 200;\n      costoPorPasoOff= 100;\n";
  for (const int32_t v : {42, 43, 170}) {
    SCOPED_TRACE(v);
    const std::string ciclos = v < 43 ? "      decisionPasosOnPorCiclo= 1;\n      decisionPasosOffPorCiclo= 0;\n"
                                      : "      decisionOnOff_PorCiclo= 1;\n      decisionOffOn_PorCiclo= 0;\n";
    std::string escrito;
    auto g = leerYReescribir<TPlanta>(
        textoDeTermica(v, "TGTer_OnOffPorPaso_ConRestricciones", "TFichaGTer_OnOffPorPaso_ConRestricciones",
                       comunes + ciclos + costos, "  xOnOff_AlInicio= -3;\n"),
        escrito);
    ASSERT_TRUE(g);
    EXPECT_FALSE(escrito.empty());
    EXPECT_EQ(g->xOnOff_AlInicio, -3);
    const TFicha& f = fichaDe(*g);
    EXPECT_TRUE(f.decisionOnOff_PorCiclo);
    EXPECT_FALSE(f.decisionOffOn_PorCiclo);
    EXPECT_EQ(f.minimoNPasosOff, 2);
    EXPECT_EQ(f.costoPorPasoOff, 100.0);
    EXPECT_EQ(f.InfoAdicional(),
              "PMín= 50 MW, PMáx= 100 MW, cv_min= 40 USD/MWh, cv= 30 USD/MWh, fDisp= 0.9 p.u., tRep= 100h, "
              "mínNPasosOn= 3, mínNPasosOff= 2");
    EXPECT_EQ(g->DescClase(), "Generador térmico con encendido y apagado por paso de tiempo restringido");
  }
}

}  // namespace
}  // namespace zelbar::prueba
