// CO2 emission factors against a year computed by hand, the lambda walk on
// a small curve, the rows of a chronicle over two calendar years and the
// build-margin group that cannot be formed.
#include "engine/co2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/globs.h"
#include "numerics/formatos.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;
using TPlanta = TCalculadorEmisionesCO2::TPlanta;
using TImportacion = TCalculadorEmisionesCO2::TImportacion;

namespace {

TFecha F(int y) { return TFecha::CreateDesdeAnioMesDia(y, 6, 1); }

std::unique_ptr<TGlobs> globsDesde2021(const TDAofNReal& durpos) {
  const TFecha ini = TFecha::CreateDesdeAnioMesDia(2021, 1, 1);
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2023, 1, 1);
  auto g = std::make_unique<TGlobs>("globs", 0, ini, fin, ini, ini, fin, durpos);
  g->estado = CES_SIMULANDO;
  g->kCronica = 1;
  g->setPaso(1);
  return g;
}

double num(const std::string& c) {
  double x = 0;
  EXPECT_TRUE(TryStrToFloat(c, x)) << c;
  return x;
}

// Two postes of 84 h; four weekly steps of 2021 (672 h), every plant at
// constant power per poste. Energies (MWh) and emissions (t):
//   L1 LCMR 190/10 MW, born 2015:   67200, 0
//   L2 LCMR 50 MW, 0.1 t/MWh, 2011: 33600, 3360   (exactly ten years old)
//   H1 120/0 MW, 0.5, 2018:         40320, 20160
//   H2 40 MW, 0.8, 2012, CDM:       26880, 21504
//   H3 60/0 MW, 1.0, 2005:          20160, 20160
//   H4 20 MW, 0.9, 2019:            13440, 12096
//   H5 10 MW, 0.6, born 2022:        6720,  4032  (not in the build margin)
//   I1 imports 25 MW: 16800; I2 exports 5 MW: 0.
// The curve: 336 hours of 515 MW and 336 of 155 MW; objetivo = 100800 +
// 16800 = 117600 > 672 * 155, so the walk climbs to the 515 band: lambda =
// (672 - 336) / 672 = 0.5. Build margin, newest first: H4, H1, L1, L2 (the
// ones of ten years or less), then H2 (registered); after five plants eBM =
// 181440 >= 0.2 * 208320, emBM = 57120.
struct TAnioAMano {
  TDAofNReal pL1{190, 10}, pL2{50, 50}, pH1{120, 0}, pH2{40, 40}, pH3{60, 0}, pH4{20, 20}, pH5{10, 10}, pI1{25, 25},
      pI2{-5, -5};
  std::vector<TPlanta> plantas() const {
    return {{"L1", F(2015), 0.0, true, false, &pL1},  {"H1", F(2018), 0.5, false, false, &pH1},
            {"H2", F(2012), 0.8, false, true, &pH2},  {"L2", F(2011), 0.1, true, false, &pL2},
            {"H3", F(2005), 1.0, false, false, &pH3}, {"H4", F(2019), 0.9, false, false, &pH4},
            {"H5", F(2022), 0.6, false, false, &pH5}};
  }
  std::vector<TImportacion> importaciones() const { return {{"I1", &pI1}, {"I2", &pI2}}; }
};

TEST(EmisionesCO2, AnioCalculadoAMano) {
  const double efAvg = (3360.0 + 77952.0) / 225120.0;
  const double efSimple = 77952.0 / 107520.0;
  const double efAdj = 0.5 * 3360.0 / 117600.0 + 0.5 * efSimple;
  const double efBM = 57120.0 / 181440.0;
  struct Caso {
    int32_t tipo;
    bool eolicoSolar;
    double efCM;
  };
  const Caso casos[] = {{0, false, 0.5 * efBM + 0.5 * efAvg},
                        {1, false, 0.5 * efBM + 0.5 * efSimple},
                        {2, false, 0.5 * efBM + 0.5 * efAdj},
                        {2, true, 0.25 * efBM + 0.75 * efAdj},
                        {7, false, 0.5 * efBM + 0.5 * efAvg}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("tipo " + std::to_string(c.tipo) + (c.eolicoSolar ? " eólico/solar" : ""));
    CarpetaTemporal tmp;
    auto g = globsDesde2021({84, 84});
    g->FactorEmisiones_MargenOperativoTipo = c.tipo;
    g->FactorEmisiones_ProyectoEolicoSolar = c.eolicoSolar;
    TAnioAMano a;
    TCalculadorEmisionesCO2 calc(*g, a.plantas(), a.importaciones(), tmp / "co2.xlt");
    calc.InicioCronica();
    for (int32_t k = 1; k <= 4; ++k) {
      g->setPaso(k);
      calc.Paso();
    }
    g->setPaso(5);
    calc.FinCronica();
    calc.Fin();

    const std::vector<std::string> l = lineas(leerArchivo(tmp / "co2.xlt"));
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "");
    EXPECT_TRUE(l[1].starts_with("CRONICA:\t1\tSemillaAleatoria:\t"));
    const TFila unidades = celdas(l[2]), nombres = celdas(l[3]), fila = celdas(l[4]);
    // 2 + 2 + 5 + 2 + 2 + 5 + 5 sums + 5 factors + lambda + 100 points.
    const size_t n = 2 + 2 + 5 + 2 + 2 + 5 + 5 + 5 + 1 + 100;
    ASSERT_EQ(unidades.size(), n);
    ASSERT_EQ(nombres.size(), n);
    ASSERT_EQ(fila.size(), n);
    EXPECT_EQ((TFila(unidades.begin(), unidades.begin() + 5)), (TFila{"Año", "Horas", "MWh*", "MWh*", "MWh"}));
    EXPECT_EQ((TFila(nombres.begin(), nombres.begin() + 12)),
              (TFila{"", "", "L1", "L2", "H1", "H2", "H3", "H4", "H5", "I1", "I2", "L1"}));
    EXPECT_EQ(nombres[23], "EF_OM_Average");
    EXPECT_EQ(nombres[28], "Lambda");
    EXPECT_EQ(nombres[29], "1");

    EXPECT_EQ(fila[0], "2021");
    EXPECT_EQ(fila[1], "672");
    const double esperadas[] = {67200, 33600, 40320, 26880, 20160, 13440,  6720,   16800, 0,    0,    3360,
                                20160, 21504, 20160, 12096, 4032,  100800, 107520, 16800, 3360, 77952};
    for (size_t k = 0; k < std::size(esperadas); ++k) EXPECT_NEAR(num(fila[2 + k]), esperadas[k], 1e-9) << k;
    EXPECT_NEAR(num(fila[23]), efAvg, 1e-15);
    EXPECT_NEAR(num(fila[24]), efSimple, 1e-15);
    EXPECT_NEAR(num(fila[25]), efAdj, 1e-15);
    EXPECT_NEAR(num(fila[26]), efBM, 1e-15);
    EXPECT_NEAR(num(fila[27]), c.efCM, 1e-15);
    EXPECT_NEAR(num(fila[28]), 0.5, 1e-15);
    // From the peak down: positions trunc(671 c / 99 + 0.5) + 1 <= 336 for
    // c <= 49.
    for (int p = 0; p < 100; ++p) EXPECT_EQ(num(fila[29 + static_cast<size_t>(p)]), p < 50 ? 515.0 : 155.0) << p;
  }
}

TEST(EmisionesCO2, LambdaDeUnaCurvaDeCuatroHoras) {
  const std::vector<double> curva = {400, 300, 200, 100};
  const std::pair<double, double> casos[] = {{400, 0.0}, {600, 0.25}, {1000, 0.5}, {1200, 1.0}};
  for (const auto& [objetivo, lambda] : casos)
    EXPECT_DOUBLE_EQ(TCalculadorEmisionesCO2::lambdaDeCurva(curva, objetivo), lambda) << objetivo;
}

TEST(EmisionesCO2, DieciochoMesesSemanalesDanDosFilas) {
  CarpetaTemporal tmp;
  auto g = globsDesde2021({168});
  TDAofNReal p{1.0};
  std::vector<TPlanta> cinco;
  for (int i = 0; i < 5; ++i) cinco.push_back({"G" + std::to_string(i), F(2000), 1.0, false, false, &p});
  TCalculadorEmisionesCO2 calc(*g, cinco, {}, tmp / "co2.xlt");
  // Chronicle 1: 78 weeks from 2021-01-01, 53 of them start in 2021.
  calc.InicioCronica();
  for (int32_t k = 1; k <= 78; ++k) {
    g->setPaso(k);
    calc.Paso();
  }
  calc.FinCronica();
  // Chronicle 2 writes only from its 60th step on (a later save date): no
  // row for 2021, which has no written step.
  g->kCronica = 2;
  g->setPaso(1);
  calc.InicioCronica();
  for (int32_t k = 60; k <= 78; ++k) {
    g->setPaso(k);
    calc.Paso();
  }
  calc.Fin();

  const std::vector<std::string> l = lineas(leerArchivo(tmp / "co2.xlt"));
  ASSERT_EQ(l.size(), 4u + 2u + 4u + 1u);
  const TFila a1 = celdas(l[4]), a2 = celdas(l[5]), b1 = celdas(l[10]);
  EXPECT_EQ((TFila{a1[0], a1[1]}), (TFila{"2021", std::to_string(53 * 168)}));
  EXPECT_EQ((TFila{a2[0], a2[1]}), (TFila{"2022", std::to_string(25 * 168)}));
  EXPECT_EQ((TFila{b1[0], b1[1]}), (TFila{"2022", std::to_string(19 * 168)}));
  EXPECT_NEAR(num(a1[2]), 53 * 168.0, 1e-9);
  EXPECT_NEAR(num(b1[2]), 19 * 168.0, 1e-9);
}

TEST(EmisionesCO2, MenosDeCincoElegiblesNoFormanElMargenDeConstruccion) {
  CarpetaTemporal tmp;
  auto g = globsDesde2021({168});
  TDAofNReal p{1.0};
  std::vector<TPlanta> plantas;
  for (int i = 0; i < 4; ++i) plantas.push_back({"G" + std::to_string(i), F(2000 + i), 1.0, i % 2 == 0, false, &p});
  plantas.push_back({"Nueva", F(2030), 1.0, false, false, &p});  // born after the year
  TCalculadorEmisionesCO2 calc(*g, plantas, {}, tmp / "co2.xlt");
  calc.InicioCronica();
  calc.Paso();
  try {
    calc.FinCronica();
    FAIL() << "el margen de construcción debía fallar";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "OJO, no tengo como llegar a determinar el grupo de generadores para BM");
  }
}

}  // namespace
