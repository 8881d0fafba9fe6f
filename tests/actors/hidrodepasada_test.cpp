// The run-of-river plant: inflow, head and energy coefficient of a pass, its
// limits, the step problem in both column modes, the pass test, the "CE_"
// function, and cascades of plants sharing their water.
#include "actors/hidrodepasada.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/carpetas.h"
#include "numerics/evaluadorexpresiones.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// One node with a demand, a thermal plant at precio and rationing.
struct SalaHidro {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;
  TInyeccionPrueba* termica = nullptr;
  std::vector<std::unique_ptr<TFuenteEscrita>> fuentes;

  SalaHidro(const TDAofNReal& durpos, NReal precio, TDAofNReal PD) : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nodoPrueba());
    termica = &sala.agregar(std::make_unique<TInyeccionPrueba>("T1", nodo, precio, 10000.0));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", nodo, std::move(PD), TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  TFuenteEscrita& fuente(const std::string& nombre) {
    fuentes.push_back(std::make_unique<TFuenteEscrita>(nombre));
    return *fuentes.back();
  }
  THidroDePasada& pasada(const std::string& nombre, TFuenteEscrita& f, std::unique_ptr<TFichaHidroDePasada> ficha,
                         int32_t nUnidades = 1) {
    return sala.agregar(prueba::pasada(nombre, nodo, &f, std::move(ficha), nUnidades));
  }
  void iniciar(TEstadoSala estado = CES_SIMULANDO) {
    for (auto& f : fuentes) f->PrepararMemoria(nullptr, sala.globs.get());
    sala.preparar(estado);
    sala.inicioCronica();
  }
};

TEST(HidroDePasada, SaltoCoeficienteYCostoDeUnaPasada) {
  SalaHidro s({168.0}, 10.0, {0.0});
  TFuenteEscrita& q = s.fuente("Q1");
  THidroDePasada& p = s.pasada("P1", q, fichaPasada(100.0, 50.0, 1000.0));
  s.iniciar();
  p.SorteosDelPaso(true);
  q.fijar(80.0);
  p.PrepararPaso();
  EXPECT_NEAR(p.Salto, 50.0, 1e-12);
  EXPECT_NEAR(p.ce, 0.0001225, 1e-15);
  EXPECT_NEAR(p.cv_USD_MWh, 8.163265, 5e-7);
  EXPECT_NEAR(p.VAportePropio, 604800.0 * 80.0 / 1e6, 1e-12);

  q.fijar(-5.0);
  p.PrepararPaso();
  EXPECT_EQ(p.QAportesP, 0.0);
  EXPECT_EQ(p.VAportePropio, 0.0);

  // Tail water above the intake: the least head, never a negative one.
  p.fichaActiva->hDescarga = 120.0;
  p.PrepararPaso();
  EXPECT_NEAR(p.Salto, 0.1, 1e-12);
  EXPECT_GT(p.ce, 0.0);
  EXPECT_TRUE(std::isfinite(p.cv_USD_MWh));
}

TEST(HidroDePasada, EscurrimientoYElevacionPorElPropioAporte) {
  SalaHidro s({168.0}, 10.0, {0.0});
  TFuenteEscrita& q = s.fuente("Q1");
  auto f = fichaPasada(100.0, 50.0, 0.0);
  f->AreaCuenca_ha = 10000.0;
  f->caQE = 0.01;
  THidroDePasada& p = s.pasada("P1", q, std::move(f));
  p.flg_FuenteDeEscurrimientos = true;
  s.iniciar();
  p.SorteosDelPaso(true);
  q.fijar(100.0);  // mm in a month
  p.QErogado = 500.0;
  p.PrepararPaso();
  EXPECT_NEAR(p.QAportesP, 3.805175, 5e-7);
  // No upstream plant: the rise is that of the own inflow, not of QErogado.
  EXPECT_NEAR(p.dh_RedQE, 0.01 * p.QAportesP, 1e-12);
  EXPECT_NEAR(p.Salto, 50.0 - 0.01 * p.QAportesP, 1e-12);
}

TEST(HidroDePasada, PotenciaMaximaPorCaudalYFirme) {
  struct Caso {
    NReal Qmax_Turb, esperado;
  };
  for (const Caso c : {Caso{100.0, 60.0}, Caso{50.0, 44.1}}) {
    SCOPED_TRACE(c.Qmax_Turb);
    SalaHidro s({168.0}, 10.0, {0.0});
    TFuenteEscrita& q = s.fuente("Q1");
    auto f = fichaPasada(100.0, 50.0, 0.0);
    f->Pmax_Gen = 30.0;
    f->Qmax_Turb = c.Qmax_Turb;
    THidroDePasada& p = s.pasada("P1", q, std::move(f), 2);
    s.iniciar();
    p.SorteosDelPaso(true);
    q.fijar(10.0);
    p.PrepararPaso();
    ASSERT_EQ(p.NMaqsDisponibles, 2);
    EXPECT_NEAR(p.Pmax_Central, c.esperado, 1e-9);
  }
  SalaHidro s({168.0}, 10.0, {0.0});
  TFuenteEscrita& q = s.fuente("Q1");
  auto f = fichaPasada(100.0, 50.0, 0.0);
  f->Pmax_Gen = 10.0;
  THidroDePasada& p = s.pasada("P1", q, std::move(f), 3);
  s.iniciar();
  EXPECT_NEAR(p.PotenciaFirme(), 27.0, 1e-12);
}

TEST(HidroDePasada, RelajacionYPruebaDePasada) {
  SalaHidro s({168.0}, 10.0, {0.0});
  TFuenteEscrita& q = s.fuente("Q1");
  THidroDePasada& p = s.pasada("P1", q, fichaPasada(100.0, 50.0, 0.0));
  s.iniciar();
  NReal cambio = -1.0;
  p.QErogado_IterAnterior = 100.0;
  p.QErogado = 120.0;
  EXPECT_TRUE(p.RequiereNuevaIteracion(1, cambio));
  EXPECT_NEAR(cambio, 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(p.QErogado, 106.0, 1e-12);
  EXPECT_NEAR(p.QErogado_IterAnterior, 106.0, 1e-12);
  p.QErogado_IterAnterior = 0.5;
  p.QErogado = 1.0;
  EXPECT_FALSE(p.RequiereNuevaIteracion(1, cambio));
  EXPECT_EQ(cambio, 0.0);
}

TEST(HidroDePasada, FuncionCE) {
  SalaHidro s({168.0}, 10.0, {0.0});
  TFuenteEscrita& q = s.fuente("Q1");
  auto f = fichaPasada(100.0, 50.0, 0.0);
  f->caQE = 0.01;
  THidroDePasada& p = s.pasada("P1", q, std::move(f), 2);
  s.iniciar();
  TEvaluadorExpresionesSimples ev;
  p.RegistrarFunciones(ev);
  p.QAportesP = 300.0;
  NReal a = 0.0, b = 0.0;
  ASSERT_TRUE(ev.evaluar_NReal(a, "CE_P1(0)"));
  ASSERT_TRUE(ev.evaluar_NReal(b, "CE_P1(12345)"));
  EXPECT_EQ(a, b);
  // No upstream plant: the rise of the own inflow, 3 m.
  EXPECT_NEAR(a, (50.0 - 3.0) * 2.45e-6, 1e-15);
}

// Step solve: the plant turbines what it can (cheaper than the thermal) and
// spills the rest, its balance closes, and without units the water is all
// spilled and the spot price is the unavailable one.
TEST(HidroDePasada, PasoTurbinaYVierteElAporte) {
  for (const int32_t nUnidades : {1, 0}) {
    SCOPED_TRACE(nUnidades);
    SalaHidro s({20.0, 60.0, 88.0}, 50.0, {200.0, 100.0, 90.0});
    TFuenteEscrita& q = s.fuente("Q1");
    THidroDePasada& p = s.pasada("P1", q, fichaPasada(100.0, 50.0, 10.0), nUnidades);
    s.iniciar();
    q.fijar(300.0);
    s.sala.simularPaso(1);
    EXPECT_NEAR(p.VTurbinado + p.VVertido, p.VAportePropio, 1e-9);
    EXPECT_EQ(s.sala.nombreFila(p.ires1), "P1_-VErogado+VAportes=0");
    EXPECT_EQ(s.sala.nombreColumna(p.ivar1 + 3), "P1_Vertimiento[Hm3]");
    if (nUnidades == 1) {
      // 200 m3/s at 50 m: 88.2 MW of flow limit, below 100 MW per unit.
      for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(p.P[j], 88.2, 1e-9) << j;
      EXPECT_NEAR(p.QTurbinado, 200.0, 1e-6);
      EXPECT_NEAR(p.QVertido, 100.0, 1e-6);
      EXPECT_EQ(s.sala.nombreColumna(p.ivar1 + 2), "P1_P[MW]3");
    } else {
      for (int32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(p.P[j], 0.0);
        EXPECT_EQ(p.cv_Spot[j], cvSpotIndisponible);
      }
      EXPECT_NEAR(p.QVertido, 300.0, 1e-6);
    }
  }
}

// The plant P1 in equal-power mode beside the thermal plant at 50 USD/MWh,
// postes of 20, 60 and 88 h with the demands given, 300 m3/s of inflow: one
// step simulated.
struct SalaIgualPotencia : SalaHidro {
  THidroDePasada* p = nullptr;
  explicit SalaIgualPotencia(TDAofNReal PD) : SalaHidro({20.0, 60.0, 88.0}, 50.0, std::move(PD)) {
    TFuenteEscrita& q = fuente("Q1");
    p = &pasada("P1", q, fichaPasada(100.0, 50.0, 10.0));
    p->flg_IgualPotenciaEnTodosLosPostes = true;
    iniciar();
    q.fijar(300.0);
    sala.simularPaso(1);
  }
};

TEST(HidroDePasada, ModoIgualPotencia) {
  SalaIgualPotencia s({200.0, 100.0, 20.0});
  const THidroDePasada& p = *s.p;
  // Two columns whatever N, the same power in every node row.
  EXPECT_EQ(p.NRestriccionesErogado(), 1);
  EXPECT_EQ(s.sala.nombreColumna(p.ivar1), "P1_P[MW]1");
  EXPECT_EQ(s.sala.nombreColumna(p.ivar1 + 1), "P1_Vertimiento[Hm3]");
  // The one column is in every poste's balance, so the last poste's demand
  // (20 MW) caps it.
  for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(p.P[j], 20.0, 1e-9) << j;
  // Every Lambda_P is the column's reduced cost over the step's hours.
  const NReal rc = s.sala.spx->costoReducido(p.ivar1);
  for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(p.Lambda_P[j], rc / 168.0, 1e-9);
  EXPECT_NEAR(p.VTurbinado + p.VVertido, p.VAportePropio, 1e-9);

  // At its flow limit in every poste (88.2 MW), with the rest of the inflow
  // spilled and the thermal plant on the margin, a MW more in every poste
  // saves 50 USD/MWh in every hour of the step: per hour, the same in each
  // poste.
  SalaIgualPotencia t({200.0, 100.0, 90.0});
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(t.p->P[j], 88.2, 1e-9) << j;
    EXPECT_NEAR(t.p->Lambda_P[j], 50.0, 1e-6) << j;
  }
}

TEST(HidroDePasada, ForzamientoSinPotenciaSeRechaza) {
  SalaHidro s({168.0}, 10.0, {10.0});
  TFuenteEscrita& q = s.fuente("Q1");
  THidroDePasada& p = s.pasada("P1", q, fichaPasada(100.0, 50.0, 0.0));
  p.lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, F(2020, 1, 1), nullptr, true, TDAofNReal{}, false,
                                                              false, true, 0.0, 0.0));
  s.iniciar();
  try {
    s.sala.simularPaso(1);
    FAIL() << "sin excepción";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "THidroDePasada.SorteosDelPaso: THidroDePasada, P1, la ficha de forzamiento del 2020-01-01 está "
                 "activa y no da \"P\"");
  }
}

// A card out of its physical range is refused before the first step,
// naming plant, card date and key.
TEST(HidroDePasada, FichasFueraDeRangoSeRechazan) {
  const std::string donde = "THidroDePasada.PrepararFichas: THidroDePasada, P1, ficha del 2020-01-01: ";
  const struct {
    std::function<void(TFichaHidroDePasada&)> cambio;
    std::string mensaje;
  } casos[] = {
      {[](TFichaHidroDePasada& f) { f.Pmax_Gen = -1; }, "\"Pmax_Gen\" = -1 no puede ser negativo"},
      {[](TFichaHidroDePasada& f) { f.Qmax_Turb = std::nan(""); },
       "\"Qmax_Turb\" = Nan no es un número finito de magnitud razonable (hasta 1E+15)"},
      {[](TFichaHidroDePasada& f) { f.fDispo = 1.5; }, "\"fDispo\" = 1.5 debe estar entre 0 y 1"},
      {[](TFichaHidroDePasada& f) { f.hToma = 1e300; },
       "\"hToma\" = 1E+300 no es un número finito de magnitud razonable (hasta 1E+15)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    SalaHidro s({168.0}, 10.0, {10.0});
    auto ficha = fichaPasada(100.0, 50.0, 0.0);
    c.cambio(*ficha);
    s.pasada("P1", s.fuente("Q1"), std::move(ficha));
    try {
      s.iniciar();
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), donde + c.mensaje);
    }
  }
}

// Downstream turbined + spilled = own inflow + upstream release, every step
// of a chronicle: reservoir -> run-of-river -> run-of-river.
TEST(Cascada, EmbalseYPasadasComparteElAgua) {
  SalaHidro s({20.0, 60.0, 88.0}, 40.0, {150.0, 120.0, 80.0});
  TFuenteEscrita& qe = s.fuente("QE");
  TFuenteEscrita& q1 = s.fuente("Q1");
  TFuenteEscrita& q2 = s.fuente("Q2");
  auto fe = fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 40.0, 100.0});
  fe->cv_USD_MWh_ValorizadoManual = 500.0;
  fe->cotaMV0 = 16.0;
  fe->QMV1 = 300.0;
  auto& emb = s.sala.agregar(embalse("E1", s.nodo, &qe, std::move(fe), 17.0));
  emb.flg_ValorizadoManual = true;
  auto f1 = fichaPasada(50.0, 30.0, 5.0);
  f1->centralesAguasArriba->Add(std::make_unique<TFichaCentralAguasArriba>(0, &emb, 1.0));
  f1->caQE = 0.005;
  THidroDePasada& p1 = s.pasada("P1", q1, std::move(f1));
  auto f2 = fichaPasada(30.0, 20.0, 5.0);
  f2->centralesAguasArriba->Add(std::make_unique<TFichaCentralAguasArriba>(0, &p1, 1.0));
  f2->Qmax_Turb = 100.0;
  THidroDePasada& p2 = s.pasada("P2", q2, std::move(f2));
  s.iniciar();
  const NReal aportes[][3] = {{100, 20, 5}, {400, 0, 10}, {50, 80, 0}, {0, 0, 0}, {700, 30, 30}, {10, 5, 300}};
  int32_t k = 1;
  for (const auto& a : aportes) {
    SCOPED_TRACE(k);
    qe.fijar(a[0]);
    q1.fijar(a[1]);
    q2.fijar(a[2]);
    s.sala.simularPaso(k++);
    const NReal erogadoEmbalse = emb.VTurbinado + emb.Vertimiento;
    EXPECT_NEAR(p1.VTurbinado + p1.VVertido, p1.VAportePropio + erogadoEmbalse, 1e-9);
    EXPECT_NEAR(p2.VTurbinado + p2.VVertido, p2.VAportePropio + p1.VErogado, 1e-9);
    EXPECT_GT(p1.VErogado, 0.0);
  }
}

}  // namespace
}  // namespace zelbar::prueba
