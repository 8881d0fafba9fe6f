// The battery bank in the test room: the energy its charge and discharge
// move, the value of a stored MWh by hand and from the future cost (border
// rule, discount), the balance over a chronicle, a step without units, and
// the cards it refuses.
#include "actors/bancodebaterias01.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "model/archivotexto.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// One unit of 10 MW each way and 100 MWh, efficiencies 0.9, fd 1, from 2020.
std::unique_ptr<TFichaBancoDeBaterias01> fichaBanco(NReal capacidad = 100.0) {
  return std::make_unique<TFichaBancoDeBaterias01>(0, F(2020, 1, 1), nullptr, 10.0, 10.0, 0.9, 0.9, capacidad, 1.0,
                                                   0.0);
}

// The bank B1 on node N1, simulating steps of the postes given from 2021.
struct SalaBanco {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;
  TBancoDeBaterias01* banco = nullptr;

  SalaBanco(const TDAofNReal& durpos, std::unique_ptr<TFichaBancoDeBaterias01> ficha, NReal cargaIni, bool aMano,
            std::unique_ptr<TFichasLPD> unidades = nullptr, int32_t NDisc = 3)
      : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaBancoDeBaterias01");
    lpd->Add(std::move(ficha));
    banco = &sala.agregar(std::make_unique<TBancoDeBaterias01>(
        0, "B1", TFecha(0.0), TFecha(0.0), unidades ? std::move(unidades) : lpdUnidades({{F(2019, 1, 1), 1}}), nodo,
        std::move(lpd), cargaIni, NDisc, aMano));
  }
  TInyeccionPrueba& termica(const std::string& nombre, NReal precio, NReal PMax) {
    return sala.agregar(std::make_unique<TInyeccionPrueba>(nombre, nodo, precio, PMax));
  }
  TDemandaPrueba& demanda(TDAofNReal PD) {
    return sala.agregar(
        std::make_unique<TDemandaPrueba>("D1", nodo, std::move(PD), TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  // Cards in force, chronicle started; with a future cost whose rows are
  // fila(x) at each grid point of the charge (p.u.).
  void iniciar(TEstadoSala estado = CES_SIMULANDO, const std::function<NReal(NReal)>& fila = nullptr) {
    sala.preparar(estado);
    sala.inicioCronica();
    if (fila) fijarFilasCF(crearFuncionDeCostoFuturo(sala), fila);
  }
};

// The energy a poste of 5 h moves at 10 MW: 10 x 5 / 0.9 out of the store
// to deliver, 10 x 5 x 0.9 into it from what is absorbed.
TEST(BancoDeBaterias, EnergiaDeCargaYDescarga) {
  struct Caso {
    const char* que;
    NReal valor, cargaIni, precio, demanda, PGen, PDem, dX;
  };
  const Caso casos[] = {
      {"descarga gratis frente a una térmica cara", 0.0, 100.0, 100.0, 10.0, 10.0, 0.0, -50.0 / 0.9},
      {"carga de una térmica barata", 50.0, 0.0, 10.0, 0.0, 0.0, 10.0, 45.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    auto f = fichaBanco();
    f->cv_MWh_ValorizadoManual = c.valor;
    SalaBanco s({5.0}, std::move(f), c.cargaIni, true);
    s.termica("T1", c.precio, 100.0);
    s.demanda({c.demanda});
    s.iniciar();
    s.sala.simularPaso(1);
    const TBancoDeBaterias01& b = *s.banco;
    EXPECT_NEAR(b.PGen[0], c.PGen, 1e-9);
    EXPECT_NEAR(b.PDem[0], c.PDem, 1e-9);
    EXPECT_NEAR(b.P[0], c.PGen - c.PDem, 1e-9);
    EXPECT_NEAR(b.X - c.cargaIni, c.dX, 1e-9);
    EXPECT_EQ(b.cdp, 0.0);
    // Not discounted.
    EXPECT_EQ(b.cv_MWh, c.valor);
  }
}

// Valued by hand at 50 USD/MWh the bank charges where the marginal cost is
// below 50 x ren_Dem = 45 and discharges where it is above 50 / ren_Gen.
TEST(BancoDeBaterias, UmbralesDelValorManual) {
  struct Caso {
    NReal precio;
    bool carga, descarga;
  };
  const Caso casos[] = {{44.9, true, false}, {45.1, false, false}, {55.5, false, false}, {55.6, false, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.precio);
    auto f = fichaBanco();
    f->cv_MWh_ValorizadoManual = 50.0;
    SalaBanco s({5.0}, std::move(f), 50.0, true);
    s.termica("T1", c.precio, 100.0);
    s.demanda({5.0});
    s.iniciar();
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.banco->PDem[0], c.carga ? 10.0 : 0.0, 1e-9);
    EXPECT_NEAR(s.banco->PGen[0], c.descarga ? 5.0 : 0.0, 1e-9);
  }
}

// C counts installed units, the power limits the available ones; a star's
// charge is its state times C, and what is exported is the charge over C.
TEST(BancoDeBaterias, CapacidadYEstado) {
  const TDAofNInt enMantenimiento{1};
  auto unidades = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  unidades->Add(std::make_unique<TFichaUnidades>(0, F(2019, 1, 1), nullptr, TDAofNInt{2}, &enMantenimiento,
                                                 TDAOfBoolean{0}, TDAOfBoolean{0}));
  SalaBanco s({5.0}, fichaBanco(), 30.0, false, std::move(unidades));
  s.iniciar(CES_OPTIMIZANDO, [](NReal x) { return 1000.0 * (1.0 - x); });
  TBancoDeBaterias01& b = *s.banco;
  EXPECT_EQ(b.X, 30.0);  // every chronicle starts at Carga_ini
  b.SorteosDelPaso(true);
  EXPECT_EQ(b.C, 200.0);
  EXPECT_EQ(b.NMaquinasDisponibles, 1);
  EXPECT_EQ(b.PGenMax, 10.0);
  EXPECT_EQ(b.PDemMax, 10.0);
  TAdminEstados& cf = *s.sala.globs->adminEstados;
  EXPECT_EQ(cf.defsContinuas[0]->nombre, "B1_Carga");
  EXPECT_EQ(cf.defsContinuas[0]->unidades, "p.u.");
  cf.xr[0] = 0.4;
  b.PosicionarseEnEstrellita();
  EXPECT_NEAR(b.X, 80.0, 1e-12);
  cf.xr[0] = -1.0;
  b.X = 50.0;
  b.ExportarEstado(true);
  EXPECT_EQ(cf.xr[0], 0.25);
}

// cv_MWh from the next row: the derivative for an increase at the grid's
// lower border, for a decrease at its upper one, their mean inside; times
// the step's discount factor, over C. The derivatives are the grid's own:
// differences over one cell's width from the state.
TEST(BancoDeBaterias, ValorDeLaFuncionDeCostoFuturo) {
  // Slopes -800 below 0.5 p.u. and -400 above, on a grid of 5 points.
  const auto quebrada = [](NReal x) { return x <= 0.5 ? 1000.0 - 800.0 * x : 600.0 - 400.0 * (x - 0.5); };
  const auto recta = [](NReal x) { return 1000.0 - 600.0 * x; };
  struct Caso {
    const char* que;
    std::function<NReal(NReal)> fila;
    NReal carga, cv;
  };
  const Caso casos[] = {
      {"borde inferior", quebrada, 0.0, 0.5 * 800.0 / 100.0},
      // Up: (f(0.65) - f(0.4)) / 0.25 = -560; down: -800.
      {"dentro", quebrada, 40.0, 0.5 * 680.0 / 100.0},
      {"borde superior", quebrada, 100.0, 0.5 * 400.0 / 100.0},
      {"fila lineal dentro de una celda", recta, 30.0, 0.5 * 600.0 / 100.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    SalaBanco s({5.0}, fichaBanco(), c.carga, false, nullptr, 5);
    s.iniciar(CES_SIMULANDO, c.fila);
    s.sala.globs->fActPaso = 0.5;
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.banco->cv_MWh, c.cv, 1e-9);
  }
}

// Over a chronicle of daily steps (4 h of peak at 30 MW, 20 h at 5 MW; a
// 10 USD/MWh plant of 20 MW and a 100 USD/MWh one) with stored energy worth
// 30 USD/MWh, the bank charges off-peak and discharges at the peak; at
// every step the charge moves exactly by what the columns say.
TEST(BancoDeBaterias, BalanceDeEnergiaEnUnaCronica) {
  auto f = fichaBanco();
  f->pagoPorDisponibilidad_USDxMWhh = 0.01;
  SalaBanco s({4.0, 20.0}, std::move(f), 20.0, false);
  s.termica("Barata", 10.0, 20.0);
  s.termica("Cara", 100.0, 100.0);
  s.demanda({30.0, 5.0});
  s.iniciar(CES_SIMULANDO, [](NReal x) { return 3000.0 * (1.0 - x); });
  const TBancoDeBaterias01& b = *s.banco;
  NReal cargado = 0.0, descargado = 0.0;
  for (int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    const NReal X = b.X;
    s.sala.simularPaso(k);
    const NReal esperado =
        X + 4.0 * 0.9 * b.PDem[0] + 20.0 * 0.9 * b.PDem[1] - 4.0 * b.PGen[0] / 0.9 - 20.0 * b.PGen[1] / 0.9;
    EXPECT_NEAR(b.Xs, esperado, 1e-9);
    EXPECT_NEAR(b.X, b.Xs, 0.0);
    EXPECT_GE(b.Xs, -1e-9);
    EXPECT_LE(b.Xs, 100.0 + 1e-9);
    EXPECT_NEAR(b.Ingreso_PorDisponibilidad, 100.0 * 0.01 * 24.0, 1e-12);
    EXPECT_EQ(b.cdp, 0.0);
    cargado += b.PDem[1];
    descargado += b.PGen[0];
    // Charging is worth 0.9 x 30 = 27 USD/MWh against 10: never at the peak.
    EXPECT_NEAR(b.PDem[0], 0.0, 1e-9);
  }
  EXPECT_GT(cargado, 0.0);
  EXPECT_GT(descargado, 0.0);
}

// With no unit available the bank takes no column, offers at 10000 and
// keeps its charge.
TEST(BancoDeBaterias, SinUnidadesDisponibles) {
  auto f = fichaBanco();
  f->fd = 0.0;
  SalaBanco s({5.0}, std::move(f), 40.0, false);
  s.demanda({5.0});
  s.termica("T1", 10.0, 100.0);
  s.iniciar(CES_SIMULANDO, [](NReal x) { return 1000.0 * (1.0 - x); });
  s.sala.simularPaso(1);
  const TBancoDeBaterias01& b = *s.banco;
  EXPECT_EQ(b.NMaquinasDisponibles, 0);
  EXPECT_EQ(b.ivar1, 0);
  EXPECT_EQ(b.C, 100.0);
  for (int32_t k = 1; k < s.sala.spx->nc; ++k) EXPECT_EQ(s.sala.nombreColumna(k).rfind("B1", 0), std::string::npos);
  EXPECT_EQ(b.P[0], 0.0);
  EXPECT_EQ(b.cv_Spot[0], 10000.0);
  EXPECT_EQ(b.Xs, 40.0);
  EXPECT_EQ(b.X, 40.0);
}

// Names of the step problem's columns and rows.
TEST(BancoDeBaterias, Nombres) {
  SalaBanco s({5.0, 3.0}, fichaBanco(), 40.0, false);
  s.demanda({5.0, 5.0});
  s.iniciar(CES_SIMULANDO, [](NReal x) { return 1000.0 * (1.0 - x); });
  s.sala.simularPaso(1);
  const int32_t c = s.banco->ivar1, r = s.banco->ires1;
  EXPECT_EQ(s.sala.nombreColumna(c), "B1_PGen[MW]1");
  EXPECT_EQ(s.sala.nombreColumna(c + 1), "B1_PGen[MW]2");
  EXPECT_EQ(s.sala.nombreColumna(c + 2), "B1_PDem[MW]1");
  EXPECT_EQ(s.sala.nombreColumna(c + 3), "B1_PDem[MW]2");
  EXPECT_EQ(s.sala.nombreFila(r), "B1f(x,u,r)-Xs=0");
}

// A stock above C after a unit card lowers it is cut to C at the step's
// start: the step stays feasible.
TEST(BancoDeBaterias, CargaSobreLaCapacidadSeRecorta) {
  auto f = fichaBanco();
  f->cv_MWh_ValorizadoManual = 1000.0;
  SalaBanco s({5.0}, std::move(f), 150.0, true, lpdUnidades({{F(2019, 1, 1), 2}, {F(2021, 1, 1, 10), 1}}));
  s.iniciar();
  s.sala.simularPaso(1);
  s.sala.simularPaso(2);
  EXPECT_NEAR(s.banco->X, 150.0, 1e-9);
  s.sala.simularPaso(3);
  EXPECT_EQ(s.banco->C, 100.0);
  EXPECT_NEAR(s.banco->Xs, 100.0, 1e-9);
}

// Cards that make the balance or the state meaningless are refused before
// the first step, naming the bank, the card's date and the key.
TEST(BancoDeBaterias, FichasRechazadas) {
  struct Caso {
    const char* que;
    std::function<void(TFichaBancoDeBaterias01&)> cambio;
    NReal cargaIni;
    bool aMano;
    std::string mensaje;  // empty: accepted
  };
  const Caso casos[] = {
      {"ren_Gen nulo", [](auto& f) { f.ren_Gen = 0.0; }, 0.0, true, "\"ren_Gen\" = 0 debe ser positivo"},
      {"ren_Dem negativo", [](auto& f) { f.ren_Dem = -0.5; }, 0.0, false, "\"ren_Dem\" = -0.5 debe ser positivo"},
      {"sin capacidad con costo futuro", [](auto& f) { f.CapacidadMaxima_MWh = 0.0; }, 0.0, false,
       "\"CapacidadMaxima_MWh\" = 0 debe ser positivo"},
      {"sin capacidad a mano", [](auto& f) { f.CapacidadMaxima_MWh = 0.0; }, 0.0, true, ""},
      {"carga inicial sobre C", [](auto&) {}, 150.0, false, "\"Carga_ini\" = 150 está fuera de [0, 100]"},
      {"carga inicial negativa", [](auto&) {}, -1.0, true, "\"Carga_ini\" = -1 está fuera de [0, 100]"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    auto f = fichaBanco();
    c.cambio(*f);
    SalaBanco s({5.0}, std::move(f), c.cargaIni, c.aMano);
    const std::string m = mensajeDe([&] { s.sala.preparar(CES_SIMULANDO); });
    if (c.mensaje.empty()) {
      EXPECT_EQ(m, "(sin excepción)");
    } else {
      EXPECT_NE(m.find("B1"), std::string::npos) << m;
      EXPECT_NE(m.find("ficha del 2020-01-01"), std::string::npos) << m;
      EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba

namespace zelbar::prueba {
namespace {

// Files before 121 have no manual value, before 149 no payment; what the
// bank writes reads back the same.
TEST(BancoDeBaterias, ClavesPorVersion) {
  registrarClasesDeActores();
  for (const int32_t version : {120, 148, 170}) {
    SCOPED_TRACE(version);
    std::string ficha =
        "      PMax_Gen= 10;\n      PMax_Dem= 8;\n      ren_Gen= 0.9;\n      ren_Dem= 0.85;\n"
        "      CapacidadMaxima_MWh= 40;\n      fd= 0.95;\n      TMR= 24;\n";
    if (version >= 121) ficha += "      cv_MWh_ValorizadoManual= 33;\n";
    if (version >= 149) ficha += "      pagoPorDisponibilidad_USDxMWhh= 0.5;\n";
    const std::string texto = "VERSION=" + std::to_string(version) + "\na= <+TBancoDeBaterias01>\n" +
                              clavesDeActor(version, "B1") + clavesDeUniNodal(version, "N1") +
                              "  TonCO2xMWh= 0;\n  LowCostMustRun= 0;\n  CleanDevelopmentMechanism= 0;\n" +
                              "  flg_CalcularGradienteDeInversion= 0;\n  Carga_ini= 12;\n  NDisc= 4;\n" +
                              (version >= 121 ? "  flg_ValorizadoManual= 1;\n" : "") +
                              "  lpd= " + bloqueLista({bloqueFicha(version, "TFichaBancoDeBaterias01", "0", ficha)}) +
                              "<-TBancoDeBaterias01>;\n";
    TCatalogoReferencias cat;
    auto b = leerCosa<TBancoDeBaterias01>(texto, cat);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Carga_ini, 12.0);
    EXPECT_EQ(b->NDisc, 4);
    EXPECT_EQ(b->flg_ValorizadoManual, version >= 121);
    ASSERT_EQ(b->lpd->Count(), 1);
    EXPECT_EQ(b->lpd->propietario, b.get());
    const auto& f = *static_cast<const TFichaBancoDeBaterias01*>(b->lpd->getItem(0));
    EXPECT_EQ(f.PMax_Dem, 8.0);
    EXPECT_EQ(f.ren_Dem, 0.85);
    EXPECT_EQ(f.CapacidadMaxima_MWh, 40.0);
    EXPECT_EQ(f.cv_MWh_ValorizadoManual, version >= 121 ? 33.0 : 0.0);
    EXPECT_EQ(f.pagoPorDisponibilidad_USDxMWhh, version >= 149 ? 0.5 : 0.0);
    EXPECT_EQ(b->DescClase(), "Banco de Baterías");
    TCatalogoReferencias cat2;
    auto otra = leerCosa<TBancoDeBaterias01>(escribirCosa(*b), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*b));
  }
}

// The optimisation cells and the dump.
TEST(BancoDeBaterias, CeldasYDump) {
  SalaBanco s({5.0}, fichaBanco(), 40.0, false);
  s.iniciar(CES_SIMULANDO, [](NReal x) { return 1000.0 * (1.0 - x); });
  s.sala.simularPaso(1);
  s.banco->X = 41.25;
  s.banco->cv_MWh = 12.3456789;
  std::ostringstream estado, valor, dump;
  s.banco->EscribirOptEstado(estado);
  s.banco->EscribirOptValor(valor);
  s.banco->Dump(dump, '\t');
  EXPECT_EQ(estado.str(), "\t41.25");
  EXPECT_EQ(valor.str(), "\t12.3457");
  EXPECT_EQ(dump.str(), "TBancoDeBaterias01, B1\n\tCarga[MWh]= 41.250\n\n");
}

}  // namespace
}  // namespace zelbar::prueba
