// The fuel-fired plants in the test room: the conversion between fuel flow
// and power, the unit count, the coupling of the two balances, the offer
// at the fuel's marginal value, the dual-fuel mix, names, old keys and the
// cards refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/fuel/gsimple_bicombustible.h"
#include "actors/fuel/gsimple_monocombustible.h"
#include "numerics/errores.h"
#include "tests/actors/combustibleprueba.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// ro 0.8 x PCI 5e7 = 4e7 J/m3: 40 MW per m3/s; at ren 0.4, 16 MW per m3/s.
constexpr NReal kRen = 0.4, kMWporM3s = 16.0;

std::unique_ptr<TFichasLPD> fichasMono(NReal PMax, NReal QMax, NReal ren = kRen, NReal disp = 1.0) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGSimple_MonoCombustible");
  lpd->Add(std::make_unique<TFichaGSimple_MonoCombustible>(0, F(2000, 1, 1), nullptr, PMax, disp, 0.0, QMax, ren));
  return lpd;
}

std::unique_ptr<TFichasLPD> fichasBi(NReal PMax, NReal QMax_A, NReal QMax_B, NReal ren_A = kRen, NReal ren_B = kRen) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGSimple_BiCombustible");
  lpd->Add(std::make_unique<TFichaGSimple_BiCombustible>(0, F(2000, 1, 1), nullptr, PMax, 1.0, 0.0, QMax_A, QMax_B,
                                                         ren_A, ren_B));
  return lpd;
}

// An electrical node N1 with a demand (failure at 5000 USD/MWh) and a gas
// network of one fuel: nodes GA and GB, each with the supplies a test adds.
struct SalaCombustible {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;
  TCombustible* gas = nullptr;
  TNodoCombustible* ga = nullptr;
  TNodoCombustible* gb = nullptr;

  explicit SalaCombustible(const TDAofNReal& durpos, const TDAofNReal& PD) : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    gas = &agregarCombustible(sala, nuevoCombustible("Gas"));
    ga = &sala.agregar(nuevoNodoComb("GA", gas));
    gb = &sala.agregar(nuevoNodoComb("GB", gas));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", nodo, PD, TDAofNReal{1.0}, TDAofNReal{5000.0}));
  }
  // A supply of QMax m3/s at precio USD/MWh of the lower heating value.
  TSuministroSimpleCombustible& suministro(const std::string& nombre, TNodoCombustible* n, NReal QMax, NReal precio) {
    return sala.agregar(nuevoSuministro(nombre, n, QMax, precio, "USD/MWh"));
  }
  TGSimple_MonoCombustible& mono(std::unique_ptr<TFichasLPD> lpd, int32_t nUnidades = 1,
                                 TNodoCombustible* n = nullptr) {
    return sala.agregar(std::make_unique<TGSimple_MonoCombustible>(
        0, "G", TFecha(0.0), TFecha(0.0), lpdUnidades({{F(2000, 1, 1), nUnidades}}), nodo, n ? n : ga, std::move(lpd)));
  }
  TGSimple_BiCombustible& bi(std::unique_ptr<TFichasLPD> lpd, TNodoCombustible* b = nullptr) {
    return sala.agregar(std::make_unique<TGSimple_BiCombustible>(
        0, "GB2", TFecha(0.0), TFecha(0.0), lpdUnidades({{F(2000, 1, 1), 1}}), nodo, ga, b ? b : gb, std::move(lpd)));
  }
  void simular(TEstadoSala estado = CES_SIMULANDO) {
    sala.preparar(estado);
    sala.inicioCronica();
    sala.simularPaso(1);
  }
};

// The flow that yields PMax 100 at 16 MW per m3/s is 6.25 m3/s; QMax below
// it limits the unit.
TEST(GSimpleMonoCombustible, CaudalEfectivoYConversion) {
  struct Caso {
    NReal QMax, QMaxEfectivo;
  };
  for (const Caso& c : {Caso{8.0, 6.25}, Caso{5.0, 5.0}}) {
    SCOPED_TRACE(c.QMax);
    SalaCombustible s({10.0}, {500.0});
    s.suministro("S", s.ga, 100.0, 20.0);
    TGSimple_MonoCombustible& g = s.mono(fichasMono(100.0, c.QMax), 2);
    s.simular();
    EXPECT_DOUBLE_EQ(g.A.MW_por_m3s, kMWporM3s);
    EXPECT_DOUBLE_EQ(g.A.QMaxEfectivo, c.QMaxEfectivo);
    // Two units at full flow: the demand is above what they give.
    EXPECT_NEAR(g.P[0], 2.0 * c.QMaxEfectivo * kMWporM3s, 1e-9);
    EXPECT_NEAR(g.A.Q[0], 2.0 * c.QMaxEfectivo, 1e-12);
  }
}

// Two units in three postes: 160 MW needs both, 0.0008 MW counts no unit
// and no energy; the plant's power enters the electric balance and its fuel
// the fuel balance of the same poste; its offer is the fuel's price over
// the yield (20 / 0.4), which the node's marginal cost then is.
TEST(GSimpleMonoCombustible, DespachoUnidadesYPrecio) {
  SalaCombustible s({2.0, 3.0, 5.0}, {160.0, 0.0008, 50.0});
  TSuministroSimpleCombustible& sum = s.suministro("S", s.ga, 100.0, 20.0);
  TGSimple_MonoCombustible& g = s.mono(fichasMono(100.0, 8.0), 2);
  s.simular();
  const TDAofNReal P{160.0, 0.0008, 50.0};
  NReal sumPh = 0.0, sumQh = 0.0;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(g.P[i], P[i], 1e-9);
    EXPECT_NEAR(g.A.Q[i], sum.Q[i], 1e-12);  // what is burnt is supplied
    EXPECT_NEAR(g.cv_Spot[i], 20.0 / kRen, 1e-9);
    EXPECT_NEAR(s.nodo->cmg[i], 20.0 / kRen, 1e-9);
    EXPECT_NEAR(g.Lambda_P[i], 0.0, 1e-9);
    sumPh += g.P[i] * s.sala.globs->durpos[i];
    sumQh += g.A.Q[i] * s.sala.globs->durpos[i];
  }
  EXPECT_NEAR(g.A.Q[0], 10.0, 1e-12);
  EXPECT_EQ(g.NMaqsDespachadas[0], 2);
  EXPECT_EQ(g.NMaqsDespachadas[1], 0);
  EXPECT_EQ(g.NMaqsDespachadas[2], 1);
  EXPECT_EQ(g.MaxNMaqsDespachadasEnElPaso, 2);
  EXPECT_NEAR(sumPh, kRen * s.gas->PCI_MW_por_m3s * sumQh, 1e-9);
  EXPECT_EQ(g.cdp, 0.0);  // the fuel is paid where supplied
  EXPECT_NEAR(g.PMediaDespachada, (160.0 * 2 + 0.0008 * 3 + 50.0 * 5) / 10.0, 1e-9);
  EXPECT_EQ(s.sala.nombreColumna(g.c0 + 1), "G_QA[m3/s]_2");
}

// Without a supply on its fuel node the plant cannot run; without units it
// takes no column and offers at 10000; without draws two units of disp 0.9
// give 180 MW and 2 x 0.9 x QMaxEfectivo.
TEST(GSimpleMonoCombustible, SinCombustibleSinUnidadesYSinSorteo) {
  {
    SalaCombustible s({1.0}, {50.0});
    TGSimple_MonoCombustible& g = s.mono(fichasMono(100.0, 8.0), 1);
    s.simular();
    EXPECT_NEAR(g.P[0], 0.0, 1e-12);
  }
  {
    SalaCombustible s({1.0}, {50.0});
    s.suministro("S", s.ga, 100.0, 20.0);
    TGSimple_MonoCombustible& g = s.mono(fichasMono(100.0, 8.0), 0);
    s.simular();
    EXPECT_EQ(g.c0, 0);
    EXPECT_EQ(g.cv_Spot[0], 10000.0);
    EXPECT_EQ(g.Lambda_P[0], 0.0);
    EXPECT_EQ(g.P[0], 0.0);
    std::string n;
    for (int32_t k = 1; k < 6; ++k) EXPECT_FALSE(g.NombreVariable(k, n)) << k;
  }
  {
    SalaCombustible s({1.0}, {50.0});
    TGSimple_MonoCombustible& g = s.mono(fichasMono(100.0, 8.0, kRen, 0.9), 2);
    s.sala.preparar(CES_OPTIMIZANDO);
    s.sala.inicioCronica();
    g.InicioDelPaso();
    g.SorteosDelPaso(false);
    EXPECT_NEAR(g.PMáxDisponible, 180.0, 1e-12);
    EXPECT_NEAR(g.A.QMaxDisponible, 2 * 0.9 * 6.25, 1e-12);
    EXPECT_NEAR(g.PotenciaFirme(), 180.0, 1e-12);
  }
}

// QMaxDisponible_A 10 and _B 20 (one unit of PMax 1000): the shares of the
// two capacities add to at most 1.
TEST(GSimpleBiCombustible, Mezcla) {
  struct Caso {
    const char* que;
    NReal PD, QSumA, precioA, QSumB, precioB;
    bool sinB;
    NReal QA, QB;
  };
  const Caso casos[] = {
      {"5 de A dejan 10 de B", 240.0, 5.0, 10.0, 100.0, 30.0, false, 5.0, 10.0},
      {"B barato: solo B", 160.0, 100.0, 30.0, 100.0, 10.0, false, 0.0, 10.0},
      {"nodo de B vacío: solo A", 100.0, 100.0, 30.0, 0.0, 0.0, true, 6.25, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    SalaCombustible s({2.0, 3.0}, {c.PD, c.PD});
    s.suministro("SA", s.ga, c.QSumA, c.precioA);
    if (!c.sinB) s.suministro("SB", s.gb, c.QSumB, c.precioB);
    TGSimple_BiCombustible& g = s.bi(fichasBi(1000.0, 10.0, 20.0));
    s.simular();
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(g.A.Q[i], c.QA, 1e-9);
      EXPECT_NEAR(g.B.Q[i], c.QB, 1e-9);
      EXPECT_NEAR(g.P[i], kMWporM3s * (c.QA + c.QB), 1e-9);
      EXPECT_LE(g.A.Q[i], g.alfa[i] * 10.0 + 1e-9);
      EXPECT_LE(g.B.Q[i], (1.0 - g.alfa[i]) * 20.0 + 1e-9);
      // The cheaper fuel the plant can burn sets its offer.
      const NReal oferta = c.sinB ? c.precioA : std::min(c.precioA, c.precioB);
      if (c.QSumA > c.QA + 1e-6 || c.sinB) {
        EXPECT_NEAR(g.cv_Spot[i], oferta / kRen, 1e-9);
      }
    }
    EXPECT_EQ(g.cdp, 0.0);
  }
}

// One node may serve both fuels: both flows leave its one row; names for
// N = 2, columns and rows in their order.
TEST(GSimpleBiCombustible, UnNodoParaAmbosYNombres) {
  SalaCombustible s({2.0, 3.0}, {240.0, 240.0});
  TSuministroSimpleCombustible& sum = s.suministro("SA", s.ga, 100.0, 10.0);
  TGSimple_BiCombustible& g = s.bi(fichasBi(1000.0, 10.0, 20.0, 0.4, 0.5), s.ga);
  s.simular();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(sum.Q[i], g.A.Q[i] + g.B.Q[i], 1e-9);
    EXPECT_NEAR(g.P[i], 16.0 * g.A.Q[i] + 20.0 * g.B.Q[i], 1e-9);
    EXPECT_NEAR(g.P[i], 240.0, 1e-9);
  }
  const char* columnas[] = {"GB2_QA[m3/s]_1", "GB2_QB[m3/s]_1", "GB2_alfa_1",
                            "GB2_QA[m3/s]_2", "GB2_QB[m3/s]_2", "GB2_alfa_2"};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(s.sala.nombreColumna(g.c0 + k), columnas[k]);
  const char* filas[] = {"GB2_res_QA_1", "GB2_res_QB_1", "GB2_res_QA_2", "GB2_res_QB_2"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(s.sala.nombreFila(g.r0 + k), filas[k]);
}

// Files before 114 give the flows under "QAMax" / "QBMax" and both yields
// 0.5; from 114 the later keys; written and read back the card is the same.
TEST(GSimpleBiCombustible, ClavesPorVersion) {
  registrarClasesDeActores();
  const std::string comunes =
      "      PMax= 100;\n      disp= 1;\n      tRepHoras= 10;\n      PagoPorDisponibilidad_USD_MWh= 0;\n"
      "      PagoPorEnergia_USD_MWh= 0;\n";
  struct Caso {
    int32_t version;
    std::string claves;
    NReal QMax_A, QMax_B, ren_A, ren_B;
  };
  const Caso casos[] = {
      {113, comunes + "      QAMax= 6;\n      QBMax= 8;\n", 6.0, 8.0, 0.5, 0.5},
      {114, comunes + "      QMax_A= 6;\n      QMax_B= 8;\n      ren_A= 0.3;\n      ren_B= 0.35;\n", 6.0, 8.0, 0.3,
       0.35},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.version);
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= " +
                              bloqueLista({bloqueFicha(c.version, "TFichaGSimple_BiCombustible", "0", c.claves)});
    TCatalogoReferencias cat;
    auto lpd = leerCosa<TFichasLPD>(texto, cat);
    ASSERT_NE(lpd, nullptr);
    ASSERT_EQ(lpd->Count(), 1);
    const auto& f = *static_cast<const TFichaGSimple_BiCombustible*>(lpd->getItem(0));
    EXPECT_EQ(f.PMax, 100.0);
    EXPECT_EQ(f.QMax_A, c.QMax_A);
    EXPECT_EQ(f.QMax_B, c.QMax_B);
    EXPECT_EQ(f.ren_A, c.ren_A);
    EXPECT_EQ(f.ren_B, c.ren_B);
    const std::string escrito = escribirCosa(*lpd);
    TCatalogoReferencias cat2;
    EXPECT_EQ(escribirCosa(*leerCosa<TFichasLPD>(escrito, cat2)), escrito);
  }
}

// Bad data is refused before the first step, naming the plant, the card's
// date and the key.
TEST(GSimpleCombustible, DatosRechazados) {
  struct Caso {
    const char* que;
    std::function<void(SalaCombustible&)> armar;
    std::vector<std::string> partes;
  };
  const Caso casos[] = {
      {"PMax 0", [](SalaCombustible& s) { s.mono(fichasMono(0.0, 8.0)); }, {"G", "2000-01-01", "PMax"}},
      {"ren_A 0", [](SalaCombustible& s) { s.mono(fichasMono(100.0, 8.0, 0.0)); }, {"G", "2000-01-01", "ren_A"}},
      {"ren_B negativo",
       [](SalaCombustible& s) { s.bi(fichasBi(100.0, 8.0, 8.0, 0.4, -0.1)); },
       {"GB2", "2000-01-01", "ren_B"}},
      {"sin nodo combustible",
       [](SalaCombustible& s) {
         s.sala.agregar(std::make_unique<TGSimple_MonoCombustible>(0, "G", TFecha(0.0), TFecha(0.0),
                                                                   lpdUnidades({{F(2000, 1, 1), 1}}), s.nodo, nullptr,
                                                                   fichasMono(100.0, 8.0)));
       },
       {"G", "NodoCombA"}},
      {"sin nodo B",
       [](SalaCombustible& s) {
         s.sala.agregar(std::make_unique<TGSimple_BiCombustible>(0, "GB2", TFecha(0.0), TFecha(0.0),
                                                                 lpdUnidades({{F(2000, 1, 1), 1}}), s.nodo, s.ga,
                                                                 nullptr, fichasBi(100.0, 8.0, 8.0)));
       },
       {"GB2", "NodoCombB"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    SalaCombustible s({1.0}, {50.0});
    c.armar(s);
    const std::string m = mensajeDe([&] { s.sala.preparar(CES_SIMULANDO); });
    for (const std::string& p : c.partes) EXPECT_NE(m.find(p), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace zelbar::prueba
