// The LNG terminal in the test room: card conversion, boil-off, the tank
// balance over a chronicle, the cargo of a step (scheduled, diverted,
// bought), the schedule's alignment, the value of the tank and of acting
// from the future cost, the state it exports, and the data it refuses.
#include "actors/fuel/regasificadora.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/fuel/agendagnl.h"
#include "numerics/formatos.h"
#include "tests/actors/combustibleprueba.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

constexpr NReal kSemana = 7.0;  // days of a step of 168 h

std::unique_ptr<TFichaRegasificadora> fichaRegas(NReal VGNL_min, NReal VGNL_max, NReal BOG_ca = 0.0, NReal BOG_cb = 0.0,
                                                 NReal QGN_Max = 50.0, NReal CP_ca = 0.0, NReal CP_cb = 0.0) {
  return std::make_unique<TFichaRegasificadora>(0, F(2000, 1, 1), nullptr, VGNL_min, VGNL_max, BOG_ca, BOG_cb, QGN_Max,
                                                CP_ca, CP_cb);
}

// Cargoes of 1000 m3 at 10 (scheduled), 12 (spot) and 4 (diverted) USD/MMBTU.
std::unique_ptr<TAgendaCargosGNL> agenda(const TFecha& inicio, TDAOfBoolean cargos) {
  return std::make_unique<TAgendaCargosGNL>(0, inicio, 1000.0, 10.0, 12.0, 4.0, std::move(cargos));
}

// A fuel node G of the standard fuel, the terminal R on it and a fixed gas
// demand D (failure at 100 USD/MWh); weekly steps of the postes given from
// 2021 (the optimisation starts a year earlier).
struct SalaRegas {
  TSalaPrueba sala;
  TCombustible* gas = nullptr;
  TNodoCombustible* nodo = nullptr;
  TRegasificadora* R = nullptr;

  SalaRegas(const TDAofNReal& durpos, NReal QD, std::unique_ptr<TFichaRegasificadora> ficha,
            std::unique_ptr<TAgendaCargosGNL> ag, NReal VGNL_inicial, int32_t PASOS = 1, int32_t Ndiscret = 3)
      : sala(durpos) {
    registrarClasesDeActores();
    gas = &agregarCombustible(sala, nuevoCombustible("Gas"));
    nodo = &sala.agregar(nuevoNodoComb("G", gas));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaRegasificadora");
    if (ficha) lpd->Add(std::move(ficha));
    R = &sala.agregar(std::make_unique<TRegasificadora>(0, "R", TFecha(0.0), TFecha(0.0),
                                                        TActor::crearLpdUnidadesPorDefecto(1), nodo, std::move(ag),
                                                        std::move(lpd), VGNL_inicial, Ndiscret, PASOS));
    sala.agregar(std::make_unique<TDemandaCombustibleFija>("D", nodo, QD, TDAofNReal{1.0}, TDAofNReal{100.0}));
  }
  // Prepared for a simulation, the chronicle started; with a future cost
  // whose every row is fila(volume, decision queue as the state holds it).
  void iniciar(const std::function<NReal(NReal, const TDAofNInt&)>& fila = nullptr) {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    if (!fila) return;
    TAdminEstados& cf = crearFuncionDeCostoFuturo(sala);
    for (int32_t s = 0; s < cf.nEstrellas(); ++s) {
      cf.SetEstrella(s);
      cf.SetXsDesdeEstrella();
      const NReal v = fila(cf.xr[0], cf.xd);
      for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, s, v);
    }
  }
  // LNG that sends out 1 m3/s over poste j.
  NReal r(size_t j) const { return sala.globs->durpos[j] * 3600.0 / (610.0 * R->fichaActiva->renRegas); }
};

// Files before 122 get the terminal's own consumption 0.67 m3/s and 0.00176
// of the flow, so renRegas 0.99824; from 122 the card's keys.
TEST(Regasificadora, ConsumosPropiosPorVersion) {
  registrarClasesDeActores();
  const std::string comunes =
      "      fd= 1;\n      TMR= 0;\n      fuente_idxPrecioCombustible= <?.?>;\n      borne_idxPrecioCombustible= ;\n"
      "      VGNL_min= 1000;\n      VGNL_max= 2000;\n      QGN_BOG_ca= 0.5;\n      QGN_BOG_cb= 0;\n";
  struct Caso {
    int32_t version;
    std::string claves;
    NReal ca, cb;
  };
  const Caso casos[] = {
      {121, comunes + "      renRegas= 0.5;\n      QGN_Max= 30;\n      QGN_ConsumosPropios= 3;\n", 0.67, 0.00176},
      {122, comunes + "      QGN_Max= 30;\n      QGN_ConsumosPropios_ca= 0.2;\n      QGN_ConsumosPropios_cb= 0.01;\n",
       0.2, 0.01},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.version);
    TCatalogoReferencias cat;
    auto lpd = leerCosa<TFichasLPD>("VERSION=" + std::to_string(c.version) + "\na= " +
                                        bloqueLista({bloqueFicha(c.version, "TFichaRegasificadora", "0", c.claves)}),
                                    cat);
    ASSERT_NE(lpd, nullptr);
    ASSERT_EQ(lpd->Count(), 1);
    const auto& f = *static_cast<const TFichaRegasificadora*>(lpd->getItem(0));
    EXPECT_EQ(f.QGN_ConsumosPropios_ca, c.ca);
    EXPECT_EQ(f.QGN_ConsumosPropios_cb, c.cb);
    EXPECT_DOUBLE_EQ(f.renRegas, 1.0 - c.cb);
    EXPECT_EQ(f.QGN_Max, 30.0);
    EXPECT_EQ(f.VGNL_max, 2000.0);
  }
}

// Over four weekly steps of two postes: the boil-off of the step, the tank
// balance and the boil-off disposal at every step, and the scheduled cargoes
// unloaded in their steps. The schedule starts one step before the
// simulation, which starts a year after the optimisation: the run's step k
// reads the schedule's entry k.
TEST(Regasificadora, BalanceDelTanqueYCargosAgendados) {
  SalaRegas s({100.0, 68.0}, 5.0, fichaRegas(1000.0, 400000.0, 0.5, 0.0, 50.0, 0.1, 0.002),
              agenda(TFecha(F(2021, 1, 1).dt - kSemana), {0, 1, 0, 1, 0}), 20000.0);
  s.iniciar();
  for (int32_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    const NReal X = s.R->X_VGNL;
    s.sala.simularPaso(k);
    const TRegasificadora& R = *s.R;
    EXPECT_NEAR(R.VGNL_BOG, 168.0 * 3600.0 * 0.5 / 610.0, 1e-9);  // about 495.7 m3
    EXPECT_NEAR(R.VGNL_ConsumosPropios, 168.0 * 3600.0 * 0.1 / 610.0, 1e-9);
    EXPECT_EQ(R.VGNL_Descargado, k % 2 == 1 ? 1000.0 : 0.0);
    NReal enviado = 0.0;
    for (size_t j = 0; j < 2; ++j) enviado += s.r(j) * R.Q[j];
    const NReal residuo = X + R.VGNL_Descargado - R.VGNL_ConsumosPropios - enviado - R.Xs_VGNL - R.Vvert;
    EXPECT_LE(std::fabs(residuo), 1e-9 * X);
    EXPECT_GE(enviado + R.Vvert + R.VGNL_ConsumosPropios - R.VGNL_BOG, -1e-9 * X);
    EXPECT_EQ(R.X_VGNL, R.Xs_VGNL);  // the tank carries to the next step
    // The gas demand is met.
    for (size_t j = 0; j < 2; ++j) EXPECT_NEAR(R.Q[j], 5.0, 1e-9);
  }
}

// The cost of the step's cargo: E = 1000 m3 x 610 x ro x PCS in MMBTU.
TEST(Regasificadora, CostoDelCargo) {
  const NReal E = 1000.0 * 610.0 * kRo * kPCS / 1055.05585262e6;
  struct Caso {
    const char* que;
    uint8_t agendado, actuar;
    NReal costo, descargado, desviado;
  };
  const Caso casos[] = {
      {"agendado y desviado", 1, 1, E * (10.0 - 4.0), 0.0, 1000.0},
      {"agendado", 1, 0, E * 10.0, 1000.0, 0.0},
      {"comprado en el spot", 0, 1, E * 12.0, 1000.0, 0.0},
      {"ninguno", 0, 0, 0.0, 0.0, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    SalaRegas s({168.0}, 1.0, fichaRegas(1000.0, 400000.0), agenda(F(2021, 1, 1), {c.agendado}), 20000.0);
    s.R->X_SpotYDesvios_inicial = {c.actuar};
    s.iniciar();
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.R->CostoCargo, c.costo, 1e-9 * E);
    EXPECT_EQ(s.R->cdp, s.R->CostoCargo);
    EXPECT_EQ(s.R->VGNL_Descargado, c.descargado);
    EXPECT_EQ(s.R->VGNL_Desviado, c.desviado);
    EXPECT_NEAR(s.R->Xs_VGNL - 20000.0 - c.descargado, -s.r(0) * 1.0, 1e-6);
  }
}

// The run's step 1 reads the schedule's entry n, the number of schedule
// steps that began before the run (counted step by step); a start within
// 1e-6 of a step's start counts as that start.
TEST(Regasificadora, DesplazamientoDeLaAgenda) {
  const TFecha inicio = F(2020, 1, 1);
  for (NReal x : {-3.0, -0.5, 0.0, 1.0, 2.0, 2.3, 3.0, 4.7, 52.0, 1.0 + 1e-8, 2.0 - 1e-8}) {
    SCOPED_TRACE(x);
    const TFecha corrida(inicio.dt + x * kSemana);
    int32_t antes = 0;
    for (NReal t = inicio.dt; t < corrida.dt - 1.0 / 86400.0; t += kSemana) ++antes;
    if (corrida.dt < inicio.dt) antes = -static_cast<int32_t>(std::floor((inicio.dt - corrida.dt) / kSemana + 1e-9));
    TAgendaCargosGNL a(0, inicio, 1.0, 1.0, 1.0, 1.0, {});
    a.preparar(corrida, 168.0);
    EXPECT_EQ(a.posicion(1), antes);
  }
  TAgendaCargosGNL a(0, inicio, 1.0, 1.0, 1.0, 1.0, {1, 0, 1});
  EXPECT_FALSE(a.cargo(-1));
  EXPECT_TRUE(a.cargo(0));
  EXPECT_TRUE(a.cargo(2));
  EXPECT_FALSE(a.cargo(3));
}

// Before the schedule's first step and past its end no cargo arrives.
TEST(Regasificadora, FueraDeLaAgenda) {
  SalaRegas s({168.0}, 1.0, fichaRegas(1000.0, 400000.0), agenda(TFecha(F(2021, 1, 1).dt + 3 * kSemana), {1}), 20000.0);
  s.iniciar();
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    s.sala.simularPaso(k);
    EXPECT_EQ(s.R->VGNL_Descargado, k == 4 ? 1000.0 : 0.0);
  }
}

// From a future cost of slope -2 USD/m3 in the tank, discounted by 0.5: the
// LNG is worth 1 USD/m3, ten times that at VGNL_min; the boil-off keeps the
// tank at 1.05 VGNL_min or above; acting is chosen when it lowers the future
// cost.
TEST(Regasificadora, ValorDelTanqueYDecision) {
  struct Caso {
    NReal inicial, cvGNL, BOG;
    NReal dCF;  // future cost when acting, against not
    bool actuar;
  };
  const Caso casos[] = {
      {1000.0, 10.0, 0.0, -500.0, true},
      {1300.0, 1.0, 250.0, 500.0, false},
      {20000.0, 1.0, 168.0 * 3600.0 * 0.5 / 610.0, -1.0, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.inicial);
    SalaRegas s({168.0}, 0.0, fichaRegas(1000.0, 201000.0, 0.5), agenda(F(2021, 1, 1), {}), c.inicial, 2);
    s.sala.descontar(0.5);
    const int32_t ixd = 0;
    s.iniciar([&](NReal x, const TDAofNInt& xd) { return 1e7 - 2.0 * x + (xd[ixd] != 0 ? c.dCF : 0.0); });
    s.sala.simularPaso(1);
    const TRegasificadora& R = *s.R;
    EXPECT_NEAR(R.cv_GNL, c.cvGNL, 1e-9);
    EXPECT_NEAR(R.VGNL_BOG, c.BOG, 1e-3);  // cut in single precision
    EXPECT_NEAR(R.dCF_Accion, 0.5 * c.dCF, 1e-9);
    EXPECT_EQ(R.X[1] != 0, c.actuar);  // the queue after the step ends with the decision
    EXPECT_GE(R.Xs_VGNL, 1000.0 - 1e-9);
    // The optimisation's cells: a tab and the value, 6 digits.
    std::ostringstream estado, valor;
    R.EscribirOptEstado(estado);
    R.EscribirOptValor(valor);
    EXPECT_EQ(valor.str(), "\t" + FloatToStrF(c.cvGNL, TFloatFormat::ffGeneral, 6, 0));
    EXPECT_EQ(estado.str(), "\t" + FloatToStrF(R.X_VGNL, TFloatFormat::ffGeneral, 6, 0));
  }
}

// The future cost holds the LNG back: one m3 of LNG is 610 m3 of gas of
// 4e7 J/m3, 6.78 MWh of heat, worth 678 USD to a demand failing at 100
// USD/MWh. Worth 2 USD/m3 in the tank it serves the demand; worth 4000 it
// lets the demand fail and sends out only the boil-off (cheaper than
// venting it).
TEST(Regasificadora, ElValorFuturoRetieneElGNL) {
  for (NReal pendiente : {-2.0, -4000.0}) {
    SCOPED_TRACE(pendiente);
    SalaRegas s({168.0}, 5.0, fichaRegas(1000.0, 201000.0, 0.5), agenda(F(2021, 1, 1), {}), 20000.0);
    s.iniciar([&](NReal x, const TDAofNInt&) { return 1e9 + pendiente * x; });
    s.sala.simularPaso(1);
    const TRegasificadora& R = *s.R;
    const NReal Q = pendiente > -10.0 ? 5.0 : R.VGNL_BOG / s.r(0);
    EXPECT_NEAR(R.Q[0], Q, 1e-9);
    EXPECT_NEAR(R.Vvert, 0.0, 1e-9);
    EXPECT_NEAR(R.Xs_VGNL, 20000.0 - Q * s.r(0), 1e-6);
  }
}

// A cargo that overfills the tank by less than the boil-off, with no gas
// demand to send it to: the vent takes the boil-off (more than the excess)
// and the tank ends within its range.
TEST(Regasificadora, ExcesoMenorQueLaEvaporacion) {
  SalaRegas s({168.0}, 0.0, fichaRegas(1000.0, 201000.0, 0.5), agenda(F(2021, 1, 1), {1}), 200100.0);
  s.iniciar();
  s.sala.simularPaso(1);
  const TRegasificadora& R = *s.R;
  const NReal BOG = 168.0 * 3600.0 * 0.5 / 610.0;
  EXPECT_NEAR(R.Vvert, BOG, 1e-6);
  EXPECT_NEAR(R.Xs_VGNL, 201100.0 - BOG, 1e-6);
  EXPECT_EQ(R.Q[0], 0.0);
}

// State names and order, and the state exported before and at the end of a
// step; positioned at a star the plant takes the state back.
TEST(Regasificadora, EstadoExportado) {
  SalaRegas s({168.0}, 0.0, fichaRegas(1000.0, 201000.0), agenda(F(2021, 1, 1), {0, 1}), 5000.0, 3);
  s.R->X_SpotYDesvios_inicial = {1, 0, 1};
  s.iniciar([](NReal x, const TDAofNInt&) { return -x; });
  TAdminEstados& cf = *s.sala.globs->adminEstados;
  const TRegasificadora& R = *s.R;
  EXPECT_EQ(cf.defsContinuas[static_cast<size_t>(R.ixr)]->nombre, "R_VolGNL");
  EXPECT_EQ(cf.defsContinuas[static_cast<size_t>(R.ixr)]->unidades, "m3");
  EXPECT_EQ(cf.defsContinuas[static_cast<size_t>(R.ixr)]->x.front(), 1000.0);
  EXPECT_EQ(cf.defsContinuas[static_cast<size_t>(R.ixr)]->x.back(), 201000.0);
  for (int32_t i = 0; i < 3; ++i) {
    const auto& d = *cf.defsDiscretas[static_cast<size_t>(R.ixd + 2 - i)];
    EXPECT_EQ(d.nombre, "R_SpotYDesvio_" + std::to_string(i));
    EXPECT_EQ(d.unidades, "bool");
    EXPECT_EQ(d.NPuntos, 2);
  }
  const auto xd = [&](int32_t i) { return cf.xd[static_cast<size_t>(R.ixd + i)]; };
  s.sala.globs->setPaso(1);
  s.R->ExportarEstado(false);
  EXPECT_EQ(xd(2), 1);
  EXPECT_EQ(xd(1), 0);
  EXPECT_EQ(xd(0), 1);
  EXPECT_EQ(cf.xr[static_cast<size_t>(R.ixr)], 5000.0);
  // Step 1 has no cargo scheduled and the decision in force buys one.
  s.R->ExportarEstado(true);
  EXPECT_EQ(xd(2), 0);
  EXPECT_EQ(xd(1), 1);
  EXPECT_EQ(xd(0), 0);
  EXPECT_EQ(cf.xr[static_cast<size_t>(R.ixr)], 6000.0);
  // Step 2's cargo is diverted by the same decision: nothing arrives.
  s.sala.globs->setPaso(2);
  s.R->ExportarEstado(true);
  EXPECT_EQ(cf.xr[static_cast<size_t>(R.ixr)], 5000.0);
  cf.xr[static_cast<size_t>(R.ixr)] = 7000.0;
  cf.xd[static_cast<size_t>(R.ixd + 2)] = 0;
  cf.xd[static_cast<size_t>(R.ixd + 1)] = 1;
  cf.xd[static_cast<size_t>(R.ixd)] = 1;
  s.R->PosicionarseEnEstrellita();
  EXPECT_EQ(R.X_VGNL, 7000.0);
  EXPECT_EQ(R.X, (TDAOfBoolean{0, 1, 1}));
}

// Names of the step problem's columns and rows.
TEST(Regasificadora, Nombres) {
  SalaRegas s({100.0, 68.0}, 1.0, fichaRegas(1000.0, 201000.0), agenda(F(2021, 1, 1), {}), 5000.0);
  s.iniciar();
  s.sala.simularPaso(1);
  const TRegasificadora& R = *s.R;
  EXPECT_EQ(s.sala.nombreColumna(R.ivar1), "R_Q[m3/s]1");
  EXPECT_EQ(s.sala.nombreColumna(R.ivar1 + 1), "R_Q[m3/s]2");
  EXPECT_EQ(s.sala.nombreColumna(R.ivar1 + 2), "R_Xs_VGNL[m3]");
  EXPECT_EQ(s.sala.nombreColumna(R.ivar1 + 3), "R_VVertGNL[m3]");
  EXPECT_EQ(s.sala.nombreFila(R.ires1), "R_DYN");
  EXPECT_EQ(s.sala.nombreFila(R.ires1 + 1), "R_BOG");
}

// Bad data is refused before the first step, naming the plant and what is
// wrong; the state space refuses its own.
TEST(Regasificadora, DatosRechazados) {
  struct Caso {
    const char* que;
    std::function<std::unique_ptr<SalaRegas>()> armar;
    TEstadoSala estado;
    std::vector<std::string> partes;
  };
  auto sala = [](std::unique_ptr<TFichaRegasificadora> f, NReal inicial, int32_t PASOS, int32_t Ndiscret = 3) {
    return std::make_unique<SalaRegas>(TDAofNReal{168.0}, 1.0, std::move(f), agenda(F(2021, 1, 1), {}), inicial, PASOS,
                                       Ndiscret);
  };
  static TFuenteEscrita precio("Precio", "idx");
  const Caso casos[] = {
      {"sin fichas", [&] { return sala(nullptr, 5000.0, 1); }, CES_SIMULANDO, {"R", "no tiene fichas"}},
      {"PASOS 0",
       [&] { return sala(fichaRegas(1000.0, 2000.0), 1500.0, 0); },
       CES_SIMULANDO,
       {"R", "PASOS_X_SpotYDevios"}},
      {"VGNL_inicial bajo el mínimo",
       [&] { return sala(fichaRegas(1000.0, 2000.0), 500.0, 1); },
       CES_SIMULANDO,
       {"R", "2000-01-01", "VGNL_inicial"}},
      {"borne desconocido",
       [&] {
         auto f = fichaRegas(1000.0, 2000.0);
         f->fuente_idxPrecioCombustible = &precio;
         f->borne_idxPrecioCombustible = "otro";
         return sala(std::move(f), 1500.0, 1);
       },
       CES_SIMULANDO,
       {"R", "borne_idxPrecioCombustible", "otro"}},
      {"Ndiscret 1",
       [&] { return sala(fichaRegas(1000.0, 2000.0), 1500.0, 1, 1); },
       CES_OPTIMIZANDO,
       {"R_VolGNL", "NPuntos"}},
      {"VGNL_min = VGNL_max",
       [&] { return sala(fichaRegas(1000.0, 1000.0), 1000.0, 1); },
       CES_OPTIMIZANDO,
       {"R_VolGNL", "xmin < xmax"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    auto s = c.armar();
    const std::string m = mensajeDe([&] { s->sala.preparar(c.estado); });
    for (const std::string& p : c.partes) EXPECT_NE(m.find(p), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace zelbar::prueba
