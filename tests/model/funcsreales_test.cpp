#include "model/funcsreales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/archivotexto.h"
#include "model/globs.h"

namespace zelbar {
namespace {

constexpr NReal kGrado = std::numbers::pi / 180.0;

// f(x) = x on [0, 100], exact at whole numbers.
TFVectR identidad() {
  TDAofNReal y(101);
  for (int k = 0; k <= 100; ++k) y[k] = k;
  return TFVectR(0, y, 0, 100);
}

TEST(FuncsReales, SampledCurveInterpolatesAndClamps) {
  TFVectR c(0, {0, 100, 200}, 0, 20);
  EXPECT_EQ(c.paso, 10.0);
  const std::pair<NReal, NReal> casos[] = {{5, 50}, {-3, 0}, {25, 200}, {0, 0}, {20, 200}, {12.5, 125}};
  for (auto [x, y] : casos) EXPECT_DOUBLE_EQ(c.f(x), y) << x;
  EXPECT_EQ(c.f(std::numeric_limits<NReal>::quiet_NaN()), 0.0);

  // Degenerate tables still answer with a number.
  EXPECT_EQ(TFVectR(0, {}, 0, 10).f(3), 0.0);
  EXPECT_EQ(TFVectR(0, {7}, 0, 10).f(3), 7.0);
  EXPECT_EQ(TFVectR(0, {7}, 2, 2).f(3), 7.0);

  // A clone is independent of its original.
  auto copia = std::unique_ptr<TCosa>(c.Clonar(nullptr, 0));
  auto* cv = dynamic_cast<TFVectR*>(copia.get());
  ASSERT_NE(cv, nullptr);
  c.vector->setElem(2, -1);
  EXPECT_DOUBLE_EQ(cv->f(5), 50.0);
  {
    auto otra = std::unique_ptr<TCosa>(cv->Clonar(nullptr, 0));
    copia.reset();
    EXPECT_DOUBLE_EQ(static_cast<TFVectR*>(otra.get())->f(15), 150.0);
  }
}

TEST(FuncsReales, SampledCurveReadsBackFromItsArchiveText) {
  ucosa::registrarClases();
  ufuncsreales::registrarClases();
  TFVectR c(0, {0, 1, 4, 9}, -3, 3);
  const TDAofString lineas = c.toLineas(0);
  auto leida = TCosa::CreateFromLineas(nullptr, 0, lineas);
  auto* lv = dynamic_cast<TFVectR*>(leida.get());
  ASSERT_NE(lv, nullptr);
  EXPECT_EQ(lv->paso, 2.0);  // recomputed after reading
  EXPECT_DOUBLE_EQ(lv->f(0), 2.5);
  EXPECT_EQ(lv->toLineas(0), lineas);
  ufuncsreales::finalizarClases();
  ucosa::finalizarClases();
}

TEST(FuncsReales, WrappersWriteTheBufferCellTheActorPointsAt) {
  TFVectR curva = identidad();
  TDAofNReal buffer(3, -1);
  uint16_t hora = 2;
  TFf_xmult_Buffer b(0, &curva, 2.0, buffer, hora);
  EXPECT_DOUBLE_EQ(b.f(3), 6.0);
  EXPECT_EQ(buffer, (TDAofNReal{-1, -1, 6}));

  int16_t mes = 1;
  TFf_xmult_conSelectorYBuffer s(0, &curva, {1.0, 0.5, 3.0}, mes, 10.0, buffer, hora);
  hora = 0;
  EXPECT_DOUBLE_EQ(s.f(4), 40.0);  // the first month's multiplier
  mes = 2;
  hora = 1;
  EXPECT_DOUBLE_EQ(s.f(4), 20.0);
  EXPECT_EQ(buffer, (TDAofNReal{40, 20, 6}));

  // The actor may resize its buffer after building the function.
  buffer.assign(24, 0);
  hora = 23;
  EXPECT_DOUBLE_EQ(s.f(4), 20.0);
  EXPECT_EQ(buffer[23], 20.0);

  // Indices outside the arrays are errors that leave the buffer alone.
  hora = 24;
  EXPECT_THROW(s.f(1), std::runtime_error);
  EXPECT_THROW(b.f(1), std::runtime_error);
  hora = 0;
  mes = 4;
  EXPECT_THROW(s.f(1), std::runtime_error);
  mes = 0;
  EXPECT_THROW(s.f(1), std::runtime_error);
  EXPECT_EQ(buffer[0], 0.0);

  TFf_xmult leido;  // as read from a scenario: nothing to wrap
  EXPECT_THROW(leido.f(1), std::runtime_error);

  TFRenR_ComprasSocio id(0);
  for (NReal x : {-3.5, 0.0, 1e300}) EXPECT_EQ(id.f(x), x);
}

TEST(FuncsReales, WindSectorFromTheComponents) {
  // Sector k's curve is the constant k, so the value tells the sector used.
  std::vector<std::unique_ptr<TFVectR>> curvas;
  std::vector<TFVectR*> funciones;
  for (int k = 0; k < 16; ++k) {
    curvas.push_back(std::make_unique<TFVectR>(0, TDAofNReal{NReal(k), NReal(k)}, 0, 100));
    funciones.push_back(curvas.back().get());
  }
  TDAofNReal buffer(2);
  int32_t selector = 7, hora = 1;
  TFf_xmult_ConSelectorYBuffer_vxy f(0, funciones, TDAofNReal(16, 1.0), selector, 1.0, buffer, hora);
  struct Caso {
    NReal vx, vy;
    int32_t sector;
  };
  const Caso casos[] = {
      {0, 5, 0},
      {5, 0, 4},
      {-5, 0, 12},
      {0, -5, 8},
      {-1, 5, 15},  // n·a + 0.49 = -0.01 rounds down: bearing 348.7°, west of north's sector
      {5, 5, 2},
      {5, -5, 6},
      {-5, -5, 10},
      {3, 1e-5, 4},
      {-3, -1e-5, 12},
      {-5, 5, 14},  // north-west: bearing 315°
      {INFINITY, INFINITY, 0},
      {-INFINITY, INFINITY, 0},  // no direction at all
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(f.sector(c.vx, c.vy), c.sector) << c.vx << "," << c.vy;
    EXPECT_EQ(f.f(c.vx, c.vy), c.sector);
    EXPECT_EQ(buffer[1], c.sector);
  }

  // The speed is the vector's modulus, scaled by the sector's multiplier.
  TFVectR rampa = identidad();
  std::vector<TFVectR*> rampas(4, &rampa);
  TFf_xmult_ConSelectorYBuffer_vxy g(0, rampas, {1, 2, 3, 4}, selector, 0.5, buffer, hora);
  EXPECT_DOUBLE_EQ(g.f(0, 10), 5.0);        // north: 10 · 1 · 0.5
  EXPECT_DOUBLE_EQ(g.f(0, -10), 15.0);      // south: 10 · 3 · 0.5
  EXPECT_NEAR(g.f(6, 1e-6), 6.0, 1e-9);     // a 4-sector rose still finds east
  EXPECT_NEAR(g.f(-6, -1e-6), 12.0, 1e-9);  // and west

  EXPECT_THROW(TFf_xmult_ConSelectorYBuffer_vxy(0, rampas, {1, 2}, selector, 1, buffer, hora), std::runtime_error);

  // A single curve for every direction: winds from any quarter use it.
  TFf_xmult_ConSelectorYBuffer_vxy una(0, {&rampa}, {2}, selector, 1.0, buffer, hora);
  for (auto [vx, vy] : {std::pair{3.0, 4.0}, {-3.0, -4.0}, {-4.0, -3.0}, {-5.0, -1e-3}, {4.0, -3.0}, {-5.0, 0.0}}) {
    EXPECT_EQ(una.sector(vx, vy), 0) << vx << "," << vy;
    EXPECT_NEAR(una.f(vx, vy), 10.0, 1e-6) << vx << "," << vy;
  }
}

// Every sector's centre and 10° either side, in all four quadrants, against
// the sector of the bearing measured clockwise from north (+vy) toward east
// (+vx): sector s spans s·22.5° ± 11.25°.
TEST(FuncsReales, WindSectorFollowsTheBearing) {
  std::vector<std::unique_ptr<TFVectR>> curvas;
  std::vector<TFVectR*> funciones;
  for (int k = 0; k < 16; ++k) {
    curvas.push_back(std::make_unique<TFVectR>(0, TDAofNReal{NReal(k), NReal(k)}, 0, 100));
    funciones.push_back(curvas.back().get());
  }
  TDAofNReal buffer(1);
  int32_t selector = 1, hora = 0;
  TFf_xmult_ConSelectorYBuffer_vxy f(0, funciones, TDAofNReal(16, 1.0), selector, 1.0, buffer, hora);
  for (int s = 0; s < 16; ++s)
    for (NReal desvio : {-10.0, 0.0, 10.0}) {
      const NReal rumbo = s * 22.5 + desvio;
      const NReal vx = 7.0 * std::sin(rumbo * kGrado), vy = 7.0 * std::cos(rumbo * kGrado);
      // Sector of the bearing, computed apart from the function's own rule.
      NReal b = std::atan2(vx, vy) / kGrado;
      if (b < 0) b += 360.0;
      const int esperado = static_cast<int>(std::floor((b + 11.25) / 22.5)) % 16;
      EXPECT_EQ(esperado, s) << rumbo;
      EXPECT_EQ(f.sector(vx, vy), esperado) << "rumbo " << rumbo << " vx " << vx << " vy " << vy;
    }
}

// A card whose values the tests set.
struct FichaPV : TInterfazFichaSolarPV {
  NReal lat = -34.9, lon = -56.2, incl = 30, az = 0, rho = 0.2, pMax = 1e9, pPorI = 1.0;
  NReal salida = -1;
  NReal latitud() const override { return lat; }
  NReal longitud() const override { return lon; }
  NReal inclinacion() const override { return incl; }
  NReal azimut() const override { return az; }
  NReal reflexion_suelo() const override { return rho; }
  NReal PMax_Inversor() const override { return pMax; }
  NReal potenciaPorIrradiancia() const override { return pPorI; }
  void setPotenciaCalculada(NReal p) override { salida = p; }
};

TEST(FuncsReales, SolarDeclinationAndEquationOfTimeMatchPublishedValues) {
  // Declination at the solstices (days 172 and 355 of a common year) is
  // ±23.44°; the equation of time has its published extremes near
  // 11 February (-14.2 min), 14 May (+3.7), 26 July (-6.5) and 3 November
  // (+16.4). Spencer's series is good to a few hundredths of a degree and a
  // few tenths of a minute.
  EXPECT_NEAR(declinacionSolarSpencer(172) / kGrado, 23.44, 0.05);
  EXPECT_NEAR(declinacionSolarSpencer(355) / kGrado, -23.44, 0.05);
  EXPECT_NEAR(declinacionSolarSpencer(80) / kGrado, 0.0, 0.5);
  const std::pair<int32_t, NReal> eot[] = {{42, -14.2}, {134, 3.7}, {207, -6.5}, {307, 16.4}};
  for (auto [d, minutos] : eot) EXPECT_NEAR(ecuacionDelTiempoSpencer(d), minutos, 0.35) << d;

  // The function keeps them from its last evaluation.
  FichaPV c;
  TFRenR_GranjaSolar pv(
      0, [&c] { return &c; }, "PV", nullptr);
  pv.calcular(0.5, 12, 172, -3, c);
  EXPECT_DOUBLE_EQ(pv.declinacion, declinacionSolarSpencer(172));
  EXPECT_DOUBLE_EQ(pv.ecuacionDelTiempo, ecuacionDelTiempoSpencer(172));
  EXPECT_DOUBLE_EQ(pv.hora, 12.5);
  EXPECT_DOUBLE_EQ(pv.meridianoReferencia, -45.0);
}

TEST(FuncsReales, PhotovoltaicIrradianceProperties) {
  FichaPV c;
  TFRenR_GranjaSolar pv(
      0, [&c] { return &c; }, "PV", nullptr);

  // A horizontal module receives the horizontal irradiance, whatever the
  // ground reflectance, azimuth or sky.
  c.incl = 0;
  c.az = 35;
  c.rho = 0.7;
  for (int32_t dia : {15, 172, 300})
    for (int32_t hora : {8, 11, 13, 17})
      for (NReal kt : {0.1, 0.22, 0.5, 0.8, 0.95}) {
        const NReal p = pv.calcular(kt, hora, dia, -3, c);
        ASSERT_GT(pv.Ih, 0.0) << dia << " " << hora;
        EXPECT_NEAR(pv.It, pv.Ih, 1e-12 * pv.Ih) << dia << " " << hora << " " << kt;
        EXPECT_DOUBLE_EQ(p, pv.It * c.pPorI);
        EXPECT_DOUBLE_EQ(pv.Ih, pv.I0h * kt);
        EXPECT_EQ(c.salida, p);
      }

  // Erbs below 0.22 and above 0.8.
  pv.calcular(0.2, 12, 100, -3, c);
  EXPECT_DOUBLE_EQ(pv.fd, 1 - 0.09 * 0.2);
  pv.calcular(0.9, 12, 100, -3, c);
  EXPECT_DOUBLE_EQ(pv.fd, 0.165);

  // No sun, no power: at night, with a clear or a dark sky, tilted or not;
  // and nothing without irradiance at noon.
  c.incl = 60;
  for (int32_t hora : {0, 2, 22, 23})
    for (NReal kt : {0.0, 0.5, 1.0}) {
      EXPECT_EQ(pv.calcular(kt, hora, 172, -3, c), 0.0) << hora;
      EXPECT_EQ(pv.I0h, 0.0);
      EXPECT_EQ(pv.It, 0.0);
    }
  EXPECT_EQ(pv.calcular(0.0, 12, 172, -3, c), 0.0);
  // Polar night: 80° north in late December.
  c.lat = 80;
  EXPECT_EQ(pv.calcular(0.7, 12, 355, -3, c), 0.0);

  // The inverter caps the power.
  c.lat = -34.9;
  c.incl = 30;
  c.pPorI = 100;
  const NReal libre = pv.calcular(0.6, 12, 355, -3, c);
  ASSERT_GT(libre, 10.0);
  c.pMax = 10;
  EXPECT_EQ(pv.calcular(0.6, 12, 355, -3, c), 10.0);
  EXPECT_DOUBLE_EQ(pv.P, libre);
  EXPECT_EQ(c.salida, 10.0);
}

TEST(FuncsReales, PhotovoltaicFunctionReadsTheRoomDateAndTheCardInForce) {
  TFecha ini = TFecha::CreateDesdeAnioMesDia(2023, 6, 21);
  TGlobs globs("g", 0, ini, ini, ini, ini, ini, {1.0});
  FichaPV norte, sur;
  norte.lat = 45;
  sur.lat = -45;
  FichaPV* enVigor = nullptr;
  TFRenR_GranjaSolar pv(
      0, [&enVigor] { return enVigor; }, "PV", &globs);
  EXPECT_THROW(pv.f(0.5), std::runtime_error);

  enVigor = &norte;
  globs.setFechaInicioDelPaso(TFecha(ini.dt + 11.0 / 24));
  const NReal pn = pv.f(0.5);
  EXPECT_EQ(pv.dia, 172);
  EXPECT_DOUBLE_EQ(pv.hora, 11.5);
  EXPECT_EQ(pv.meridianoReferencia, 15 * globs.husoHorario_UTC);
  enVigor = &sur;
  const NReal ps = pv.f(0.5);
  EXPECT_GT(pn, ps);  // June: northern summer
  EXPECT_EQ(sur.salida, ps);
  EXPECT_EQ(norte.salida, pn);

  globs.setFechaInicioDelPaso(TFecha(ini.dt + 1.0 / 24));
  EXPECT_EQ(pv.f(0.5), 0.0);
}

}  // namespace
}  // namespace zelbar
