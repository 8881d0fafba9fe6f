// The reservoir plant in a step: the water value from the future-cost
// function, the dispatch it leads to, the water balance over a chronicle,
// the duals and costs the room reads, and the limits of a pass (spillway,
// mean head, relaxation, minimum outflow, flood control).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "actors/hidroconembalse.h"
#include "numerics/formatos.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// A linear reservoir (10 Hm3/m over 10..20 m, 0..100 Hm3) on one node with a
// demand, a thermal plant at precio USD/MWh and expensive rationing; weekly
// steps of 2021 with the postes given.
struct SalaEmbalse : TEmbalsePrueba {
  TInyeccionPrueba* termica = nullptr;
  TDemandaPrueba* demanda = nullptr;

  SalaEmbalse(std::unique_ptr<TFichaHidroConEmbalse> ficha, NReal hIni, NReal precio, TDAofNReal PD,
              const TDAofNReal& durpos = {168.0})
      : TEmbalsePrueba(std::move(ficha), hIni, durpos) {
    termica = &sala.agregar(std::make_unique<TInyeccionPrueba>("T1", nodo, precio, 1000.0));
    demanda =
        &sala.agregar(std::make_unique<TDemandaPrueba>("D1", nodo, std::move(PD), TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  // Cards in force, chronicle started; with a future-cost function whose row
  // of the step's end is valor(v) at each grid volume.
  void iniciar(TEstadoSala estado = CES_SIMULANDO, const std::function<NReal(NReal)>& valor = nullptr) {
    TEmbalsePrueba::iniciar(estado);
    if (valor) {
      TAdminEstados& cf = crearFuncionDeCostoFuturo(sala);
      const TDefVarContinua& d = *cf.defsContinuas[0];
      for (int32_t s = 0; s < cf.constelacion->nEstrellas; ++s)
        for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, s, valor(d.x[static_cast<size_t>(s)]));
    }
  }
};

std::unique_ptr<TFichaHidroConEmbalse> fichaLineal() {
  return fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 50.0, 100.0});
}

// The future cost falls 1000 USD per Hm3 above 50 Hm3 and 1200 below.
NReal quebrada(NReal v) { return v >= 50.0 ? 1000.0 * (100.0 - v) : 50000.0 + 1200.0 * (50.0 - v); }

// The end volume is valued with the next row over every volume the step can
// reach: a row of four cells (10 (100 - v)^2: slopes -1750, -1250, -750,
// -250 USD/Hm3, prices x 0.99) from 75 Hm3, with a thermal at 1000 USD per
// Hm3 of water. The plant releases the cell priced below the thermal and
// stops at the joint of the next one: the step's credit is the row itself.
TEST(EmbalseValorDelAgua, ElVolumenFinalSeValoraConLaFilaSiguiente) {
  const auto fila = [](NReal v) { return 10.0 * (100.0 - v) * (100.0 - v); };
  const NReal ce = 17.5 * 2.45e-6;  // MWh/m3 at 17.5 m of head
  SalaEmbalse s(fichaLineal(), 17.5, 1000.0 / (1e6 * ce), {20.0});
  s.sala.descontar(0.99);
  s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  s.iniciar(CES_SIMULANDO, fila);
  s.fuente.fijar(0.0);
  s.sala.simularPaso(1);
  const THidroConEmbalse& c = *s.central;
  ASSERT_NEAR(c.ce, ce, 1e-15);
  EXPECT_NEAR(c.Vs_SinErogado, 75.0, 1e-9);
  // Turbines could empty the lake: the segments run from Vmin to 75 Hm3.
  EXPECT_NEAR(c.tramos.desde, 0.0, 1e-9);
  ASSERT_EQ(c.nT, 3);
  EXPECT_NEAR(c.precioTramo[0], 1732.5, 1e-9);
  EXPECT_NEAR(c.precioTramo[1], 1237.5, 1e-9);
  EXPECT_NEAR(c.precioTramo[2], 742.5, 1e-9);
  EXPECT_NEAR(c.Xs, 50.0, 1e-7);
  EXPECT_NEAR(c.P[0], 25e6 * ce / 168.0, 1e-6);
  // The price of the segment it ended in (at a joint, the one below).
  EXPECT_NEAR(c.CV_aguaDec, 1237.5, 1e-9);
  EXPECT_NEAR(c.CV_aguaInc, 1237.5, 1e-9);
  EXPECT_NEAR(c.CV_USD_MWh, 1237.5 / (1e6 * ce), 1e-9);
  // Minus the objective: the direct cost less the discounted fall of the
  // future cost from the segments' start to the end volume.
  EXPECT_NEAR(s.sala.costoOperativo, s.termica->cdp - 0.99 * (fila(0.0) - fila(50.0)), 1e-6);

  // Without demand nothing is released from the kink of a row falling 1000
  // USD per Hm3 above 50 Hm3 and 1200 below: the segment below it prices.
  SalaEmbalse q(fichaLineal(), 15.0, 10.0, {0.0});
  q.sala.descontar(0.99);
  q.iniciar(CES_SIMULANDO, quebrada);
  q.fuente.fijar(0.0);
  q.sala.simularPaso(1);
  EXPECT_NEAR(q.central->Vs_SinErogado, 50.0, 1e-9);
  EXPECT_NEAR(q.central->Xs, 50.0, 1e-9);
  EXPECT_NEAR(q.central->CV_aguaInc, 1188.0, 1e-9);
  EXPECT_NEAR(q.central->CV_aguaDec, 1188.0, 1e-9);

  // A future cost that grows with the volume: the floor.
  SalaEmbalse t(fichaLineal(), 15.0, 10.0, {0.0});
  t.iniciar(CES_SIMULANDO, [](NReal v) { return 10.0 * v; });
  t.fuente.fijar(0.0);
  t.sala.simularPaso(1);
  EXPECT_EQ(t.central->CV_aguaDec, 0.01);
  EXPECT_EQ(t.central->CV_aguaInc, 0.01);
}

TEST(EmbalseValorDelAgua, ControlPorCotaObjetivo) {
  struct Caso {
    const char* que;
    NReal hIni;
    bool exacto, condicional;
    NReal cva_delta, esperado;
  };
  const Caso casos[] = {
      {"desde abajo suma", 14.5, false, false, 200.0, 1289.0},
      {"exacto y condicional", 14.5, true, true, 2000.0, 2000.0},
      {"exacto y condicional no baja", 14.5, true, true, 500.0, 1089.0},
      {"exacto", 14.5, true, false, 500.0, 500.0},
      {"sobre el objetivo nada cambia", 15.5, false, false, 200.0, 1089.0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto f = fichaLineal();
    f->hObjetivo = 15.0;  // the level 50 m of a 10 m scale: between 14.5 and 15.5
    f->flg_controlCotaObjetivoInferior_sim = true;
    f->flg_ValorAguaExacto_hObjetivo = c.exacto;
    f->flg_ControlCondicional = c.condicional;
    f->cva_delta = c.cva_delta;
    SalaEmbalse s(std::move(f), c.hIni, 10.0, {0.0});
    s.sala.descontar(0.99);
    // A straight future cost of slope -1100: 1089 at any volume.
    s.iniciar(CES_SIMULANDO, [](NReal v) { return 1100.0 * (100.0 - v); });
    s.fuente.fijar(0.0);
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.central->CV_aguaDec, c.esperado, 1e-9);
    EXPECT_NEAR(s.central->CV_aguaInc, c.esperado, 1e-9);
  }
  // The control from below is for simulation: optimising, nothing moves.
  auto f = fichaLineal();
  f->hObjetivo = 15.0;
  f->flg_controlCotaObjetivoInferior_sim = true;
  f->cva_delta = 200.0;
  SalaEmbalse s(std::move(f), 14.5, 10.0, {0.0});
  s.sala.descontar(0.99);
  s.sala.globs->SortearOpt = false;
  s.iniciar(CES_OPTIMIZANDO, [](NReal v) { return 1100.0 * (100.0 - v); });
  s.fuente.fijar(0.0);
  s.sala.optimizarPaso(1, 1);
  EXPECT_NEAR(s.central->CV_aguaDec, 1089.0, 1e-9);
}

TEST(EmbalseValorDelAgua, ValorizadoManualSinVariableDeEstado) {
  auto f = fichaLineal();
  f->cv_USD_MWh_ValorizadoManual = 50.0;
  SalaEmbalse s(std::move(f), 15.0, 10.0, {0.0});
  s.central->flg_ValorizadoManual = true;
  s.sala.descontar(0.99);
  s.iniciar();
  TAdminEstados& cf = crearFuncionDeCostoFuturo(s.sala);
  EXPECT_EQ(cf.nVarsContinuas, 0);
  EXPECT_EQ(s.central->ixr, -1);
  s.fuente.fijar(0.0);
  s.sala.simularPaso(1);
  // Taken as USD/Hm3, with no conversion.
  EXPECT_NEAR(s.central->CV_aguaDec, 49.5, 1e-12);
  EXPECT_NEAR(s.central->CV_aguaInc, 49.5, 1e-12);
  // The final volume is credited at that value: the balance's dual.
  ASSERT_GT(s.central->Xs, s.central->Vmin);
  EXPECT_NEAR(s.central->Dual_RestriccionDinamica_USDxHm3, 49.5, 1e-9);
}

// Generates iff the thermal's price times the energy of one Hm3 exceeds the
// water value; then the cost the room reads is the direct cost minus the
// final volume's credit, and the balance's dual is the water value.
TEST(EmbalsePaso, GeneraSiElCostoMarginalSuperaElValorDelAgua) {
  for (const NReal factor : {0.999, 1.001}) {
    SCOPED_TRACE(factor);
    // ce at 15 m of head, no tail water: 15 x 2.45e-6 MWh/m3.
    const NReal ce = 15.0 * 2.45e-6;
    const NReal precio = factor * 1089.0 / (1e6 * ce);
    // 5 MW over the week: 22.9 Hm3 of the 50 stored.
    SalaEmbalse s(fichaLineal(), 15.0, precio, {5.0});
    s.sala.descontar(0.99);
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
    s.iniciar(CES_SIMULANDO, [](NReal v) { return 1100.0 * (100.0 - v); });
    s.fuente.fijar(0.0);
    s.sala.simularPaso(1);
    const THidroConEmbalse& c = *s.central;
    ASSERT_NEAR(c.ce, ce, 1e-15);
    if (factor > 1.0) {
      EXPECT_NEAR(c.P[0], 5.0, 1e-9);
      EXPECT_NEAR(s.termica->P[0], 0.0, 1e-9);
    } else {
      EXPECT_NEAR(c.P[0], 0.0, 1e-9);
      EXPECT_NEAR(s.termica->P[0], 5.0, 1e-9);
    }
    EXPECT_GT(c.Xs, c.Vmin);
    EXPECT_NEAR(c.CV_aguaDec, 1089.0, 1e-9);
    // Generating, the end volume lies inside the segment, whose price is
    // the balance's dual; idle at the top of the reach, the thermal sets it.
    if (factor > 1.0)
      EXPECT_NEAR(c.Dual_RestriccionDinamica_USDxHm3, c.CV_aguaDec, 1e-6);
    else
      EXPECT_NEAR(c.Dual_RestriccionDinamica_USDxHm3, precio * 1e6 * ce, 1e-6);
    // No payments: cdp of the plant is 0, the room's cost from the objective
    // carries the credit of the final volume above the segments' start.
    EXPECT_EQ(c.cdp, 0.0);
    const NReal directo = s.termica->cdp;
    EXPECT_NEAR(s.sala.costoOperativo, directo - c.CV_aguaDec * (c.Xs - c.tramos.desde), 1e-6);
    EXPECT_NEAR(s.sala.cdpDelPaso, directo, 1e-9);
  }
}

// Water balance of every step of a chronicle with inflow, filtration,
// evaporation, spill and several passes.
TEST(EmbalsePaso, BalanceDeAguaEnCadaPasoDeUnaCronica) {
  auto f = fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 40.0, 100.0});
  f->flg_CalcularFiltracionDelLago = true;
  f->filtracion_Ca = 2.0;
  f->filtracion_Cb = 0.5;
  f->flg_CalcularEvaporacionDelLago = true;
  f->QaMuySeco = 20.0;
  f->caQE = 0.01;
  f->cotaMV0 = 17.0;
  f->cotaMV1 = 19.0;
  f->QMV1 = 500.0;
  SalaEmbalse s(std::move(f), 16.0, 30.0, {60.0, 40.0, 20.0}, {20.0, 60.0, 88.0});
  s.sala.descontar(0.99);
  s.iniciar(CES_SIMULANDO, [](NReal v) { return 200.0 * (100.0 - v); });
  const NReal inflow[] = {10.0, 250.0, 400.0, 30.0, 0.0, 300.0, 5.0, 120.0};
  for (int32_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    s.fuente.fijar(inflow[k - 1]);
    const NReal X = s.central->X;
    s.sala.simularPaso(k);
    const THidroConEmbalse& c = *s.central;
    ASSERT_GT(X + c.VAportePropio - c.VPerdidas, c.Vmin);
    EXPECT_NEAR(X + c.VAportePropio - c.VPerdidas - c.VTurbinado - c.Vertimiento, c.Xs, 1e-9);
    EXPECT_GE(c.Xs, c.Vmin - 1e-9);
    EXPECT_EQ(c.X, c.Xs);  // the next step starts where this one ended
    EXPECT_NEAR(c.h, c.cotaDeVolumen(c.Xs), 1e-12);
  }
}

// The plant at 12 m valued by hand at 100 USD/MWh, started, no inflow, its
// state exported and the first pass of the step under way: ready for
// PrepararPaso.
struct PasadaManual : SalaEmbalse {
  static std::unique_ptr<TFichaHidroConEmbalse> valorizada(std::unique_ptr<TFichaHidroConEmbalse> f) {
    f->cv_USD_MWh_ValorizadoManual = 100.0;
    return f;
  }
  explicit PasadaManual(std::unique_ptr<TFichaHidroConEmbalse> ficha)
      : SalaEmbalse(valorizada(std::move(ficha)), 12.0, 10.0, {0.0}) {
    central->flg_ValorizadoManual = true;
    iniciar();
    fuente.fijar(0.0);
    central->ExportarEstado(true);
    sala.globs->cntIterPaso = 1;
  }
};

TEST(EmbalsePasada, VertederoCotaMediaYRelajacion) {
  auto f = fichaLineal();
  f->cotaMV0 = 20.0;  // V 100
  f->cotaMV1 = 30.0;  // V 200
  f->QMV1 = 1000.0;
  PasadaManual s(std::move(f));
  THidroConEmbalse& c = *s.central;
  TGlobs& g = *s.sala.globs;
  for (const auto& [Vs, Q] :
       {std::pair{150.0, 500.0}, {125.0, 250.0}, {190.0, 900.0}, {250.0, 1000.0}, {90.0, 0.0}, {100.0, 0.0}}) {
    c.Vs_SinErogado = Vs;
    c.PrepararPaso();
    EXPECT_NEAR(c.QMaxVert, Q, 1e-9) << Vs;
  }

  // Second pass after going from 12 m to 14 m: the mean head over the path.
  c.X = c.volumenDeCota(12.0);
  c.h = 12.0;
  c.Xs = c.volumenDeCota(14.0);
  g.cntIterPaso = 2;
  c.PrepararPaso();
  EXPECT_NEAR(c.h_real, 13.0, 1e-9);

  // Relaxation before a pass and the pass test after it.
  c.QErogado = 120.0;
  c.QErogado_IterAnterior = 100.0;
  c.PrepararPaso();
  EXPECT_NEAR(c.QErogado, 114.0, 1e-12);
  EXPECT_NEAR(c.QErogado_IterAnterior, 114.0, 1e-12);
  c.QErogado = 120.0;
  NReal cambio = -1.0;
  EXPECT_FALSE(c.RequiereNuevaIteracion(2, cambio));
  EXPECT_NEAR(cambio, 0.05, 1e-12);
  c.QErogado_IterAnterior = 0.5;
  c.QErogado = 0.9;
  EXPECT_FALSE(c.RequiereNuevaIteracion(2, cambio));
  EXPECT_EQ(cambio, 0.0);
  c.QErogado_IterAnterior = 100.0;
  c.QErogado = 130.0;
  EXPECT_TRUE(c.RequiereNuevaIteracion(2, cambio));
}

// Between the spillway's two levels the capacity grows with the volume
// from 0 at V(cotaMV0) to QMV1 at V(cotaMV1): away from the midpoint, and on
// a reservoir whose volume is not linear in the level.
TEST(EmbalsePasada, CapacidadDelVertederoEntreSusDosCotas) {
  // V(h) = (0.4 x + 6) x, x = h - 10: V(17) = 61.6 and V(19) = 86.4 Hm3.
  auto f = fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 40.0, 100.0});
  f->cotaMV0 = 17.0;
  f->cotaMV1 = 19.0;
  f->QMV1 = 500.0;
  PasadaManual s(std::move(f));
  THidroConEmbalse& c = *s.central;
  const std::pair<NReal, NReal> casos[] = {
      {50.0, 0.0}, {61.6, 0.0}, {70.0, 8.4 * 500.0 / 24.8}, {85.0, 23.4 * 500.0 / 24.8}, {86.4, 500.0}, {99.0, 500.0},
  };
  for (const auto& [Vs, Q] : casos) {
    c.Vs_SinErogado = Vs;
    c.PrepararPaso();
    EXPECT_NEAR(c.QMaxVert, Q, 1e-6) << Vs;
  }
}

// Three units at 15 m of head, each taking 200 m3/s, behind a penstock that
// loses 0.01 m per m3/s: at full flow the head is 15 - 6 m, so the flow the
// turbines can take is 3 x 200 x 9 / 15 m3/s at the step's head, and the
// available power three units' worth at that reduced head. A later pass caps
// each poste half way towards the power of the pass before, and the flow
// follows the energy of those caps over the postes' hours.
TEST(EmbalsePasada, PotenciaYCaudalDisponiblesConVariasUnidadesYPasadas) {
  auto f = fichaLineal();
  f->caQE = 0.01;
  f->cv_USD_MWh_ValorizadoManual = 100.0;
  TSalaPrueba sala{TDAofNReal{20.0, 148.0}};
  TFuenteEscrita fuente("Aportes");
  TNodo* nodo = &sala.agregar(nodoPrueba());
  THidroConEmbalse& c = sala.agregar(embalse("E1", nodo, &fuente, std::move(f), 15.0, 5, 3));
  c.flg_ValorizadoManual = true;
  fuente.PrepararMemoria(nullptr, sala.globs.get());
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  fuente.fijar(0.0);
  c.SorteosDelPaso(false);
  c.ExportarEstado(true);
  sala.globs->cntIterPaso = 1;
  c.QErogado = c.QErogado_IterAnterior = 0.0;
  c.PrepararPaso();
  ASSERT_EQ(c.NMaqsDisponibles, 3);
  const NReal ce = 15.0 * 0.9 * 9.8 / 3.6e6;  // MWh/m3 at the step's head, no loss at no flow
  EXPECT_NEAR(c.ce, ce, 1e-15);
  const NReal pd = 3.0 * 200.0 * 3600.0 * ce * 9.0 / 15.0;
  EXPECT_NEAR(c.potenciaDisponible, pd, 1e-9);
  EXPECT_NEAR(c.QTurbMax, 3.0 * 200.0 * 9.0 / 15.0, 1e-9);

  // The second pass, at the same head, after pd / 2 and 0 MW: caps of 0.75
  // pd and 0.5 pd, 0.75 x 20 + 0.5 x 148 = 89 hours of pd over the 168.
  sala.globs->cntIterPaso = 2;
  c.Xs = c.X;
  c.P = {pd / 2.0, 0.0};
  c.QErogado = c.QErogado_IterAnterior = 0.0;
  c.PrepararPaso();
  EXPECT_NEAR(c.cotaPotenciaPoste[0], 0.75 * pd, 1e-9);
  EXPECT_NEAR(c.cotaPotenciaPoste[1], 0.5 * pd, 1e-9);
  EXPECT_NEAR(c.QTurbMax, 89.0 / 168.0 * 3.0 * 200.0 * 9.0 / 15.0, 1e-9);
}

TEST(EmbalsePasada, VertimientoPorPosteSinFilasDeErogadoMinimo) {
  auto f = fichaLineal();
  f->ImponerQminPorPoste = true;
  f->cv_USD_MWh_ValorizadoManual = 100.0;
  SalaEmbalse s(std::move(f), 15.0, 10.0, {10.0, 10.0, 10.0}, {20.0, 60.0, 88.0});
  s.central->flg_ValorizadoManual = true;
  s.iniciar();
  s.fuente.fijar(0.0);
  s.sala.simularPaso(1);
  EXPECT_FALSE(s.central->hayQmin);
  EXPECT_EQ(s.central->kX - s.central->kV, 3);
  for (int32_t j = 0; j < 3; ++j)
    EXPECT_EQ(s.sala.nombreColumna(s.central->kV + j), "E1_Vertimiento[Hm3]" + std::to_string(j + 1));
  EXPECT_EQ(s.sala.nombreColumna(s.central->kX), "E1_Xs_VolumenEmbalsado[hm3]");
  EXPECT_EQ(s.sala.nombreFila(s.central->ires1), "E1XV-Erog+Apo-XsV=0");
}

TEST(EmbalsePasada, ErogadoMinimoYControlDeCrecida) {
  // Flood control by level and inflow with the threshold far above: still
  // at least QTmin, without HayRestriccionQTmin.
  {
    auto f = fichaLineal();
    f->cv_USD_MWh_ValorizadoManual = 100.0;
    f->flg_ControlCrecidaPOrCotaYAportes = true;
    f->PuntosControlCrecidaPorCotaYAportes_QA = {100.0, 200.0, 300.0};
    f->PuntosControlCrecidaPorCotaYAportes_h = {19.0, 18.5, 18.0};
    f->QTmin = 20.0;
    f->cotaMV0 = 18.0;
    f->QMV1 = 1000.0;
    SalaEmbalse s(std::move(f), 15.0, 10.0, {10.0});
    s.central->flg_ValorizadoManual = true;
    s.iniciar();
    s.fuente.fijar(10.0);
    s.sala.simularPaso(1);
    const THidroConEmbalse& c = *s.central;
    EXPECT_TRUE(c.hayQmin);
    EXPECT_NEAR(c.VQ, 604800.0 * 20.0 / 1e6, 1e-9);
    EXPECT_GE(c.QErogado, 20.0 - 1e-6);
    EXPECT_EQ(s.sala.nombreFila(c.iresQmin), "E1_res-QTMin_Paso");
  }
  // Flood control by level: idle at or below Vini, releasing above it.
  for (const NReal hIni : {17.0, 19.0}) {
    SCOPED_TRACE(hIni);
    auto f = fichaLineal();
    f->cv_USD_MWh_ValorizadoManual = 1e6;  // never worth turbining
    f->flg_ControlCrecidaPorCota = true;
    f->cotaControlCrecida_Inicio = 18.0;  // Vini 80
    f->cotaControlCrecida_Medio = 19.0;
    f->cotaControlCrecida_Pleno = 20.0;
    f->QE_ControlDeCrecidaInicio = 0.0;
    f->QE_ControlDeCrecidaMedio = 50.0;
    f->QE_ControlDeCrecidaAPleno = 100.0;
    f->cotaMV0 = 15.0;
    f->QMV1 = 1000.0;
    SalaEmbalse s(std::move(f), hIni, 10.0, {10.0});
    s.central->flg_ValorizadoManual = true;
    s.iniciar();
    s.fuente.fijar(0.0);
    s.sala.simularPaso(1);
    const THidroConEmbalse& c = *s.central;
    if (hIni < 18.0) {
      EXPECT_FALSE(c.hayQmin);
      EXPECT_NEAR(c.Xs, c.X - 0.0, 1e-9);
    } else {
      EXPECT_TRUE(c.hayQmin);
      // Released what the sub-steps released, never going below Vini.
      const NReal Vf = c.VQ;
      EXPECT_GT(Vf, 0.0);
      EXPECT_NEAR(c.VTurbinado + c.Vertimiento, Vf, 1e-6);
      EXPECT_GE(c.Xs, 80.0 - 1e-9);
    }
  }
}

TEST(EmbalsePasada, SubpasosDeCrecidaNoBajanDeVini) {
  auto f = fichaLineal();
  f->cv_USD_MWh_ValorizadoManual = 100.0;
  f->flg_ControlCrecidaPorCota = true;
  f->cotaControlCrecida_Inicio = 18.0;  // Vini 80
  f->cotaControlCrecida_Medio = 18.5;
  f->cotaControlCrecida_Pleno = 19.0;  // Vpleno 90
  f->QE_ControlDeCrecidaMedio = 5000.0;
  f->QE_ControlDeCrecidaAPleno = 10000.0;
  SalaEmbalse s(std::move(f), 15.0, 10.0, {10.0});
  THidroConEmbalse& c = *s.central;
  c.flg_ValorizadoManual = true;
  s.iniciar();
  const NReal S = s.sala.globs->segundosDelPaso;
  for (const NReal QA : {0.0, 5.0, 200.0}) {
    for (const NReal x : {80.0, 80.5, 85.0, 95.0}) {
      SCOPED_TRACE(::testing::Message() << "QA " << QA << " x " << x);
      c.QAportesP = QA;
      const NReal q = c.caudalControlCrecidaPorCota(x);
      const NReal liberado = q * S / 1e6;
      EXPECT_GE(liberado, 0.0);
      // Never below Vini: at most what lies above it after the inflow.
      EXPECT_LE(liberado, x + QA * S / 1e6 - 80.0 + 1e-9);
      if (x == 80.0 && QA == 0.0) {
        EXPECT_EQ(q, 0.0);  // nothing stale
      }
    }
  }
}

// The volume as a state of the future cost, and what a star of the
// optimisation reads and leaves for the step before it.
TEST(EmbalseEstado, VariableDeEstadoYEstrellas) {
  SalaEmbalse s(fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 40.0, 100.0}), 15.0, 20.0, {5.0});
  s.sala.globs->SortearOpt = false;
  s.iniciar(CES_OPTIMIZANDO, [](NReal v) { return 500.0 * (100.0 - v); });
  TAdminEstados& cf = *s.sala.globs->adminEstados;
  THidroConEmbalse& c = *s.central;
  ASSERT_EQ(cf.nVarsContinuas, 1);
  const TDefVarContinua& d = *cf.defsContinuas[0];
  EXPECT_EQ(d.nombre, "E1_Vol");
  EXPECT_EQ(d.unidades, "Hm3");
  EXPECT_EQ(d.NPuntos, 5);
  EXPECT_NEAR(d.x.front(), 0.0, 1e-9);
  EXPECT_NEAR(d.x.back(), 100.0, 1e-9);
  ASSERT_NE(d.xT, nullptr);
  EXPECT_EQ(d.xT->nombre, "E1_Cota");
  EXPECT_EQ(d.xT->unidades, "m");
  for (size_t i = 0; i < d.x.size(); ++i) EXPECT_NEAR(d.xT->x[i], c.cotaDeVolumen(d.x[i]), 1e-12) << i;

  // The star's volume, the released flow left by the step after, and what
  // this step leaves.
  cf.xr[0] = 70.0;
  (*s.sala.globs->auxRAnterior)[static_cast<size_t>(c.iauxr)][1] = 42.0;
  s.fuente.fijar(0.0);
  s.sala.globs->NMAX_ITERACIONESDELPASO_OPT = 1;
  s.sala.optimizarPaso(1, 1);
  EXPECT_NEAR(c.Vs_SinErogado, 70.0, 1e-12);  // no inflow, no losses
  EXPECT_NEAR((*s.sala.globs->auxRActual)[static_cast<size_t>(c.iauxr)][1], c.QErogado, 1e-12);
  EXPECT_GT(c.QErogado, 0.0);  // 20 USD/MWh beat 500 USD/Hm3 at 43 MWh/Hm3
  std::ostringstream o;
  c.EscribirOptEstado(o);
  c.EscribirOptValor(o);
  EXPECT_EQ(o.str(), "\t" + FloatToStrF(c.cotaDeVolumen(c.X), TFloatFormat::ffGeneral, 6, 0) + "\t500");

  // With draws, each one adds its share.
  s.sala.globs->SortearOpt = true;
  s.sala.globs->NCronicasOpt = 2;
  (*s.sala.globs->auxRActual)[static_cast<size_t>(c.iauxr)][1] = 0.0;
  s.sala.optimizarPaso(1, 1);
  EXPECT_NEAR((*s.sala.globs->auxRActual)[static_cast<size_t>(c.iauxr)][1], c.QErogado, 1e-9);
}

TEST(EmbalseEstado, MenosDeDosPuntosLoRechazaElEspacioDeEstado) {
  SalaEmbalse s(fichaLineal(), 15.0, 10.0, {0.0});
  s.central->NDisc = 1;
  EXPECT_THROW(s.iniciar(CES_OPTIMIZANDO, [](NReal) { return 0.0; }), std::runtime_error);
}

TEST(EmbalseEstado, EstadoFinDeCronicaYVolcado) {
  SalaEmbalse s(fichaLineal(), 15.25, 10.0, {0.0});
  s.central->flg_ValorizadoManual = true;
  s.iniciar();
  s.fuente.fijar(3.0);
  s.sala.simularPaso(1);
  std::ostringstream f;
  s.central->EscribirEstadoFinCronica(f);
  EXPECT_EQ(f.str(), "E1.h_Real = 15.25\n");
  std::ostringstream d;
  s.central->Dump(d, '\t');
  const std::string t = d.str();
  // The level after the step, from which the next one starts.
  EXPECT_NE(t.find("\th_actual[m]= " + FloatToStrF(s.central->h, TFloatFormat::ffFixed, 10, 3) + "\n"),
            std::string::npos);
  for (const char* clave : {"\tsalto_actual[m]= 15.250\n", "\tQAportePropio[m^3/s]= 3.000\n", "\tVMax[hm^3]= 100.000\n",
                            "\tVAportePropio[hm^3]= 1.814\n", "\tVPerdidas[hm^3]= 0.000\n"})
    EXPECT_NE(t.find(clave), std::string::npos) << clave << " en\n" << t;
  EXPECT_EQ(t.substr(t.size() - 2), "\n\n");
}

// Cards and forcing cards that would put no finite or no meaningful bound on
// the power.
TEST(EmbalseForzamiento, SinLimiteSuperiorQuedaLaPotenciaDisponible) {
  struct Caso {
    const char* que;
    bool fijarP, activarPmax, activarPmin;
    NReal Pmax, Pmin, esperado;
  };
  const Caso casos[] = {
      {"sin banderas", false, false, false, 0.0, 0.0, 100.0},
      {"solo Pmin", false, false, true, 0.0, 10.0, 100.0},
      {"Pmax", false, true, false, 20.0, 0.0, 20.0},
      {"fijar P", true, false, false, 0.0, 0.0, 25.0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto f = fichaLineal();
    f->cv_USD_MWh_ValorizadoManual = 0.0;  // the floor: water is free, generate all
    // Hourly steps and one pass: the water never binds and the head stays.
    SalaEmbalse s(std::move(f), 15.0, 1000.0, {500.0}, {1.0});
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
    s.central->flg_ValorizadoManual = true;
    s.central->lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(
        0, F(2020, 1, 1), nullptr, true, TDAofNReal{25.0}, c.activarPmax, c.activarPmin, c.fijarP, c.Pmax, c.Pmin));
    s.iniciar();
    s.fuente.fijar(0.0);
    s.sala.simularPaso(1);
    // 15 m x 2.45e-6 x 200 m3/s x 3600 = 26.46 MW of flow limit.
    const NReal disponible = s.central->potenciaDisponible;
    ASSERT_NEAR(disponible, 200.0 * 15.0 * 2.45e-6 * 3600.0, 1e-9);
    EXPECT_NEAR(s.central->P[0], std::min(c.esperado, disponible), 1e-6);
    EXPECT_TRUE(std::isfinite(s.central->P[0]));
  }

  auto f = fichaLineal();
  SalaEmbalse s(std::move(f), 15.0, 1000.0, {500.0});
  s.central->flg_ValorizadoManual = true;
  s.central->lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, F(2020, 1, 1), nullptr, true, TDAofNReal{},
                                                                       false, false, true, 0.0, 0.0));
  s.iniciar();
  EXPECT_EQ(mensajeDe([&] { s.sala.simularPaso(1); }),
            "THidroConEmbalse.SorteosDelPaso: THidroConEmbalse, E1, la ficha de forzamiento del 2020-01-01 fija la "
            "potencia y no da \"P\"");
}

}  // namespace
}  // namespace zelbar::prueba
