// The pumped-storage plant: its pumping limits, the pumped volume of a step,
// the water it takes from the plant below, and the cards and dispatches it
// refuses.
#include "actors/hidroconbombeo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// A linear reservoir (10 Hm3/m, 0..100 Hm3 over 10..20 m) whose tail water
// is at -85 m, so 15 m of level give 100 m of head; renBombeo 0.8, up to
// 50 MW and 100 m3/s of pumping; water valued by hand at valorAgua.
std::unique_ptr<TFichaHidroConBombeo> fichaDeBombeo(NReal valorAgua) {
  auto f = fichaBombeo(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 50.0, 100.0});
  f->hDescarga = -85.0;
  f->renBombeo = 0.8;
  f->PMaxBombeo = 50.0;
  f->QMaxBombeo = 100.0;
  f->cv_USD_MWh_ValorizadoManual = valorAgua;
  return f;
}

// One node, a cheap thermal plant, a demand; the pumped-storage plant B1
// above the reservoir E2, which names it upstream.
struct SalaBombeo {
  TSalaPrueba sala;
  TFuenteEscrita fuenteB{"AportesB"};
  TFuenteEscrita fuenteE{"AportesE"};
  TNodo* nodo = nullptr;
  TInyeccionPrueba* termica = nullptr;
  THidroConBombeo* bombeo = nullptr;
  THidroConEmbalse* abajo = nullptr;

  SalaBombeo(std::unique_ptr<TFichaHidroConBombeo> ficha, NReal hIni, const TDAofNReal& durpos) : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nodoPrueba());
    termica = &sala.agregar(std::make_unique<TInyeccionPrueba>("T1", nodo, 1.0, 1000.0));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", nodo, TDAofNReal(durpos.size(), 10.0), TDAofNReal{1.0},
                                                  TDAofNReal{5000.0}));
    bombeo = &sala.agregar(embalse<THidroConBombeo>("B1", nodo, &fuenteB, std::move(ficha), hIni));
    bombeo->flg_ValorizadoManual = true;
    auto fe = fichaEmbalse(0.0, 10.0, {0.0, 5.0, 10.0}, {0.0, 50.0, 100.0});
    fe->cv_USD_MWh_ValorizadoManual = 0.0;
    fe->centralesAguasArriba->Add(std::make_unique<TFichaCentralAguasArriba>(0, bombeo, 1.0));
    abajo = &sala.agregar(embalse("E2", nodo, &fuenteE, std::move(fe), 5.0));
    abajo->flg_ValorizadoManual = true;
  }
  void iniciar() {
    fuenteB.PrepararMemoria(nullptr, sala.globs.get());
    fuenteE.PrepararMemoria(nullptr, sala.globs.get());
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
  }
  // The first pass's preparation at the plant's current volume.
  void prepararPasada(NReal QAportes) {
    fuenteB.fijar(QAportes);
    bombeo->SorteosDelPaso(true);
    bombeo->ExportarEstado(true);
    sala.globs->cntIterPaso = 1;
    bombeo->PrepararPaso();
  }
};

TEST(HidroConBombeo, LimitesDeBombeo) {
  SalaBombeo s(fichaDeBombeo(2000.0), 15.0, {168.0});
  s.iniciar();
  THidroConBombeo& b = *s.bombeo;
  EXPECT_NEAR(b.coefBombeoPorMetro, 3.402778e-6, 5e-13);

  // Half full, 100 m of head: 50 Hm3 of room allow 81.85 m3/s over the
  // week, which at 100 m need 100.27 MW: cut to 50.
  s.prepararPasada(0.0);
  ASSERT_NEAR(b.salto, 100.0, 1e-9);
  EXPECT_NEAR(b.ceB, 3.402778e-4, 5e-11);
  EXPECT_NEAR(b.caudalBombeable, 50.0 * 0.99 / 0.6048, 1e-4);
  EXPECT_NEAR(b.limiteBombeo, 50.0, 1e-12);
  // 100 m3/s at that head would need 122.5 MW.
  EXPECT_NEAR(100.0 * b.ceB * 3600.0, 122.5, 1e-4);
  EXPECT_NEAR(b.cva_inc, b.CV_aguaInc / (1e6 * b.ceB), 1e-12);

  // 10 Hm3 below Vmax after the week's own inflow, with no inflow and with
  // 10 Hm3 of it: 16.369 m3/s either way (the inflow is counted once).
  for (const auto& [hIni, QA] : {std::pair{19.0, 0.0}, {18.0, 1e7 / 604800.0}}) {
    SCOPED_TRACE(hIni);
    b.X = b.volumenDeCota(hIni);
    b.h = 15.0;  // the head stays at 100 m
    s.prepararPasada(QA);
    ASSERT_NEAR(b.Vmax - b.Vs_SinErogado, 10.0, 1e-9);
    EXPECT_NEAR(b.caudalBombeable, 16.369f, 5e-4f);
    EXPECT_NEAR(b.limiteBombeo, b.caudalBombeable * b.ceB * 3600.0, 1e-9);
  }
  EXPECT_NEAR(b.limiteBombeo, 20.05, 0.01);

  // Full after its own inflow: nothing to pump.
  b.X = b.volumenDeCota(19.5);
  s.prepararPasada(1e7 / 604800.0);
  EXPECT_EQ(b.caudalBombeable, 0.0f);
  EXPECT_EQ(b.limiteBombeo, 0.0);
}

// Cheap energy and a valuable upper reservoir: the plant pumps its limit in
// every poste, the water moves from the lower reservoir to the upper one, and
// both balances close; in one poste of 5 h or in two of 2 h and 3 h.
TEST(HidroConBombeo, PasoBombeaYElAguaSaleDeAbajo) {
  for (const TDAofNReal& durpos : {TDAofNReal{5.0}, TDAofNReal{2.0, 3.0}}) {
    SCOPED_TRACE(durpos.size());
    SalaBombeo s(fichaDeBombeo(2000.0), 15.0, durpos);
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;  // the head of the first pass
    s.iniciar();
    s.fuenteB.fijar(0.0);
    s.fuenteE.fijar(0.0);
    const NReal XB = s.bombeo->X, XE = s.abajo->X;
    s.sala.simularPaso(1);
    const THidroConBombeo& b = *s.bombeo;
    const THidroConEmbalse& e = *s.abajo;
    for (size_t j = 0; j < durpos.size(); ++j) {
      EXPECT_NEAR(b.PBombeado[j], -50.0, 1e-9) << j;
      EXPECT_NEAR(b.P[j], 0.0, 1e-9) << j;
      // Each poste's node balance: the pumping is part of that poste's load.
      EXPECT_NEAR(s.termica->P[j] + e.P[j] + b.P[j] + b.PBombeado[j], 10.0, 1e-9) << j;
    }
    // 250 MWh at 100 m of head.
    EXPECT_NEAR(b.VBombeado, 0.7347, 5e-5);
    EXPECT_NEAR(b.QBombeado, b.VBombeado * 1e6 / 18000.0, 1e-9);
    EXPECT_EQ(s.sala.nombreColumna(b.ivarBombeo), "B1_PBombeado[MW]1");
    // The pumped water leaves the downstream balance and enters the upper one.
    EXPECT_NEAR(b.Xs, XB + b.VBombeado - b.VTurbinado - b.Vertimiento, 1e-9);
    EXPECT_NEAR(e.Xs, XE + b.VErogado - b.VBombeado - e.VTurbinado - e.Vertimiento, 1e-9);
    EXPECT_LT(e.Xs, XE);
  }
}

// Valued with the future cost, the plant pumps into the segments above its
// no-release volume while their price beats the energy: from 52 Hm3, the
// cell up to 75 Hm3 is worth 742.5 USD/Hm3 and the next 247.5, against 1
// USD/MWh x 1e6 ceB (about 340) per Hm3 pumped. It fills to 75 and stops.
TEST(HidroConBombeo, BombeaHastaDondeElAguaValeMasQueLaEnergia) {
  SalaBombeo s(fichaDeBombeo(0.0), 15.2, {168.0});
  s.bombeo->flg_ValorizadoManual = false;
  s.sala.descontar(0.99);
  s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  s.iniciar();
  TAdminEstados& cf = crearFuncionDeCostoFuturo(s.sala);
  const TDefVarContinua& d = *cf.defsContinuas[0];
  for (int32_t e = 0; e < cf.constelacion->nEstrellas; ++e)
    for (int32_t k = 0; k < cf.nPuntosT; ++k)
      cf.constelacion->setCF(k, e, 10.0 * std::pow(100.0 - d.x[static_cast<size_t>(e)], 2));
  s.fuenteB.fijar(0.0);
  s.fuenteE.fijar(0.0);
  s.sala.simularPaso(1);
  const THidroConBombeo& b = *s.bombeo;
  ASSERT_NEAR(b.Vs_SinErogado, 52.0, 1e-9);
  ASSERT_GT(742.5, 1e6 * b.ceB);
  ASSERT_LT(247.5, 1e6 * b.ceB);
  EXPECT_NEAR(b.Xs, 75.0, 1e-7);
  EXPECT_NEAR(b.VBombeado, 23.0, 1e-7);
  EXPECT_NEAR(b.PBombeado[0], -23e6 * b.ceB / 168.0, 1e-6);
  // The price of the segment it ended in, and the pumping value from it.
  EXPECT_NEAR(b.CV_aguaInc, 742.5, 1e-9);
  EXPECT_NEAR(b.cva_inc, 742.5 / (1e6 * b.ceB), 1e-12);
}

TEST(HidroConBombeo, GenerarYBombearALaVezDetieneLaCorrida) {
  SalaBombeo s(fichaDeBombeo(2000.0), 15.0, {5.0});
  // Generation fixed at 10 MW while pumping pays.
  s.bombeo->lpdForzamientos->Add(std::make_unique<TFichaForzamientos>(0, F(2020, 1, 1), nullptr, true, TDAofNReal{10.0},
                                                                      false, false, true, 0.0, 0.0));
  s.iniciar();
  s.fuenteB.fijar(0.0);
  s.fuenteE.fijar(0.0);
  try {
    s.sala.simularPaso(1);
    FAIL() << "sin excepción";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("THidroConBombeo erogando y bombeando a la vez!!!, cnt_dbg: ", 0), 0u)
        << e.what();
  }
}

TEST(HidroConBombeo, RendimientoDeBombeoNoPositivo) {
  for (const NReal ren : {0.0, -0.8}) {
    auto f = fichaDeBombeo(2000.0);
    f->renBombeo = ren;
    SalaBombeo s(std::move(f), 15.0, {168.0});
    try {
      s.iniciar();
      FAIL() << "sin excepción";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "THidroConBombeo.cambioFichaPD: THidroConBombeo, B1, ficha del 2020-01-01: \"renBombeo\" = " +
                    std::string(ren == 0.0 ? "0" : "-0.8") +
                    " debe ser positivo con \"PMaxBombeo\" y \"QMaxBombeo\" positivos");
    }
  }
  // Without pumping capacity the efficiency is not needed.
  auto f = fichaDeBombeo(2000.0);
  f->renBombeo = 0.0;
  f->PMaxBombeo = 0.0;
  SalaBombeo s(std::move(f), 15.0, {168.0});
  s.iniciar();
  s.prepararPasada(0.0);
  EXPECT_EQ(s.bombeo->limiteBombeo, 0.0);
}

}  // namespace
}  // namespace zelbar::prueba
