// The reservoir plant's card and geometry: the volume-level-area relation
// of a card in force, the energy coefficient, the inflow and losses of a
// step, the "CE_" function and the cards that are refused.
#include "actors/hidroconembalse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "numerics/evaluadorexpresiones.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

using Embalse = TEmbalsePrueba;

std::unique_ptr<TFichaHidroConEmbalse> fichaDePrueba() {
  return fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 40.0, 100.0});
}

TEST(EmbalseGeometria, CuadraticaDeLaTablaCotaVolumen) {
  Embalse e(fichaDePrueba());
  e.iniciar();
  const THidroConEmbalse& c = *e.central;
  EXPECT_TRUE(c.cuadratico);
  EXPECT_NEAR(c.a, 6.0, 1e-9);
  EXPECT_NEAR(c.b, 0.4, 1e-9);
  EXPECT_NEAR(c.Vmin, 0.0, 1e-9);
  EXPECT_NEAR(c.Vmax, 100.0, 1e-9);
  EXPECT_NEAR(c.volumenDeCota(15.0), 40.0, 1e-9);
  EXPECT_NEAR(c.cotaDeVolumen(70.0), 17.70691, 5e-6);
  EXPECT_NEAR(c.areaDeCota(15.0), 1e7, 1e-3);
  // ren 0.9: 0.9 x 1000 x 9.8 / 3.6e9.
  EXPECT_NEAR(c.coefEnergeticoPorMetro, 2.45e-6, 1e-18);
  // The plant starts at hIni.
  EXPECT_NEAR(c.X, 40.0, 1e-9);
  EXPECT_NEAR(c.h, 15.0, 1e-12);

  // The inverse and the area's being the volume's derivative, up to 2 m
  // above the table's top.
  for (NReal h = 10.0; h <= 22.0; h += 0.25) {
    SCOPED_TRACE(h);
    EXPECT_NEAR(c.cotaDeVolumen(c.volumenDeCota(h)), h, 1e-9);
    const NReal d = 1e-3;
    const NReal dVdh = (c.volumenDeCota(h + d) - c.volumenDeCota(h - d)) / (2 * d);
    EXPECT_NEAR(c.areaDeCota(h), 1e6 * dVdh, 1e-3);
  }
  // Far below the table, under the parabola's vertex (x = -a / 2b = -7.5 m),
  // the level of any volume is the vertex's, never NaN.
  EXPECT_NEAR(c.cotaDeVolumen(-40.0), 2.5, 1e-9);
  EXPECT_NEAR(c.cotaDeVolumen(-1e6), 2.5, 1e-9);
}

TEST(EmbalseGeometria, TablaLinealDaAreaConstante) {
  Embalse e(fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, {0.0, 50.0, 100.0}));
  e.iniciar();
  const THidroConEmbalse& c = *e.central;
  EXPECT_FALSE(c.cuadratico);
  EXPECT_NEAR(c.a, 10.0, 1e-9);
  for (const NReal h : {9.0, 10.0, 13.3, 20.0, 22.0}) {
    EXPECT_NEAR(c.areaDeCota(h), 1e7, 1e-3) << h;
    EXPECT_NEAR(c.cotaDeVolumen(c.volumenDeCota(h)), h, 1e-9) << h;
  }
}

TEST(EmbalseGeometria, TablasQueNoDescribenUnEmbalse) {
  struct Caso {
    TDAofNReal V;
    std::string mensaje;
  };
  const Caso casos[] = {
      {{0.0, 60.0, 100.0}, "Revise los datos del embalse(E1), el área decrece al aumentar la cota."},
      {{0.0, -10.0, 20.0}, "Revise los datos del embalse(E1), el volumen parece anularse antes de la cota mínima."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    Embalse e(fichaEmbalse(10.0, 20.0, {10.0, 15.0, 20.0}, c.V), 12.0);
    EXPECT_EQ(mensajeDe([&] { e.iniciar(); }), c.mensaje);
  }
}

TEST(EmbalseGeometria, FuncionCE) {
  auto f = fichaDePrueba();
  f->hDescarga = 5.0;
  f->caQE = 0.01;  // 200 m3/s at full flow: 2 m of rise
  Embalse e(std::move(f));
  e.iniciar();
  TEvaluadorExpresionesSimples ev;
  e.central->RegistrarFunciones(ev);
  NReal x = 0.0;
  ASSERT_TRUE(ev.evaluar_NReal(x, "CE_E1(70)"));
  EXPECT_NEAR(x, (e.central->cotaDeVolumen(70.0) - 5.0 - 2.0) * 2.45e-6, 1e-15);
  ASSERT_TRUE(ev.evaluar_NReal(x, "CE_E1(0)"));
  EXPECT_NEAR(x, (10.0 - 7.0) * 2.45e-6, 1e-15);
  // A volume whose head would be negative: 0.1 m.
  ASSERT_TRUE(ev.evaluar_NReal(x, "CE_E1(-1000000)"));
  EXPECT_NEAR(x, 0.1 * 2.45e-6, 1e-15);
  // It reads the plant and changes nothing in it.
  EXPECT_NEAR(e.central->X, 40.0, 1e-12);
  EXPECT_EQ(e.central->dh_RedQE, 0.0);
}

TEST(EmbalseAportes, EscurrimientoPerdidasYVolumenSinErogar) {
  auto f = fichaDePrueba();
  f->AreaCuenca_ha = 10000.0;
  Embalse e(std::move(f));
  e.central->flg_FuenteDeEscurrimientos = true;
  e.iniciar();
  THidroConEmbalse& c = *e.central;
  const NReal S = e.sala.globs->segundosDelPaso;
  ASSERT_EQ(S, 604800);

  // 100 mm a month over 10000 ha.
  e.fuente.fijar(100.0);
  c.calcularAportesYPerdidas();
  EXPECT_NEAR(c.QAportesP, 3.805175, 5e-7);
  EXPECT_NEAR(c.VAportePropio, S * c.QAportesP / 1e6, 1e-12);
  EXPECT_NEAR(c.Vs_SinErogado, 40.0 + c.VAportePropio, 1e-12);
  EXPECT_NEAR(c.hs_SinErogado, c.cotaDeVolumen(c.Vs_SinErogado), 1e-12);

  // A negative inflow is none.
  e.fuente.fijar(-5.0);
  c.calcularAportesYPerdidas();
  EXPECT_EQ(c.QAportesP, 0.0);
  EXPECT_EQ(c.VAportePropio, 0.0);
}

TEST(EmbalseAportes, PerdidasNuncaBajanDeVmin) {
  auto f = fichaDePrueba();
  f->flg_CalcularFiltracionDelLago = true;
  f->filtracion_Ca = 1000.0;  // 604.8 Hm3 a week: far more than stored
  f->flg_CalcularEvaporacionDelLago = true;
  f->QaMuySeco = 10.0;
  Embalse e(std::move(f), 11.0);
  e.iniciar();
  THidroConEmbalse& c = *e.central;
  e.fuente.fijar(2.0);
  c.calcularAportesYPerdidas();
  EXPECT_NEAR(c.QFiltracion, 1000.0 + 0.0 * 1.0, 1e-9);
  // Evaporation: January, r = 0.2: the dry rate on the area at h_real (11 m).
  EXPECT_NEAR(c.QEvaporacion, 569.0 / 7.884e9 * c.areaDeCota(11.0), 1e-9);
  const NReal X = c.X;
  EXPECT_NEAR(c.VPerdidas, X - c.Vmin - 1e-5, 1e-12);
  EXPECT_NEAR(c.Vs_SinErogado, c.Vmin + c.VAportePropio + 1e-5, 1e-9);

  // At Vmin there is nothing to lose.
  c.X = c.Vmin;
  c.calcularAportesYPerdidas();
  EXPECT_EQ(c.VPerdidas, 0.0);
  EXPECT_NEAR(c.Vs_SinErogado, c.Vmin + c.VAportePropio, 1e-12);
}

// Cards that cannot give finite coefficients: refused when they come into
// force, naming the plant, the card's date and the key.
TEST(EmbalseFichas, FichasRechazadas) {
  struct Caso {
    const char* que;
    std::function<void(TFichaHidroConEmbalse&)> cambiar;
    const char* clave;
  };
  const Caso casos[] = {
      {"hmax = hmin", [](auto& f) { f.hmax = f.hmin; }, "\"hmax\" = 10 no supera \"hmin\" = 10"},
      {"ren 0", [](auto& f) { f.ren = 0.0; }, "\"ren\" = 0 debe ser positivo"},
      {"ren negativo", [](auto& f) { f.ren = -0.5; }, "\"ren\" = -0.5 debe ser positivo"},
      {"dos puntos",
       [](auto& f) {
         f.PuntosCotaVolumen_h = {10.0, 20.0};
         f.PuntosCotaVolumen_V = {0.0, 100.0};
       },
       "\"PuntosCotaVolumen_h\" tiene 2 puntos"},
      {"sin volumen",
       [](auto& f) {
         f.PuntosCotaVolumen_V = {5.0, 5.0, 5.0};
       },
       "\"PuntosCotaVolumen_V\" da el mismo volumen a todas las cotas"},
      {"volúmenes de más", [](auto& f) { f.PuntosCotaVolumen_V.push_back(120.0); },
       "\"PuntosCotaVolumen_V\" tiene 4 valores"},
      {"cotas repetidas",
       [](auto& f) {
         f.PuntosCotaVolumen_h = {15.0, 15.0, 15.0};
       },
       "\"PuntosCotaVolumen_h\" no admite un ajuste cuadrático"},
      {"crecida por cota singular",
       [](auto& f) {
         f.flg_ControlCrecidaPorCota = true;
         f.cotaControlCrecida_Medio = f.cotaControlCrecida_Inicio;
       },
       "\"cotaControlCrecida_Medio\""},
      {"crecida por cota y aportes con dos puntos",
       [](auto& f) {
         f.flg_ControlCrecidaPOrCotaYAportes = true;
         f.PuntosControlCrecidaPorCotaYAportes_QA = {10.0, 20.0};
         f.PuntosControlCrecidaPorCotaYAportes_h = {18.0, 17.0};
       },
       "\"PuntosControlCrecidaPorCotaYAportes_QA\" tiene 2 valores"},
      {"crecida por cota y aportes repetidos",
       [](auto& f) {
         f.flg_ControlCrecidaPOrCotaYAportes = true;
         f.PuntosControlCrecidaPorCotaYAportes_QA = {10.0, 10.0, 10.0};
         f.PuntosControlCrecidaPorCotaYAportes_h = {18.0, 17.0, 16.0};
       },
       "\"PuntosControlCrecidaPorCotaYAportes_QA\" no admite un ajuste cuadrático"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto f = fichaDePrueba();
    c.cambiar(*f);
    Embalse e(std::move(f));
    const std::string m = mensajeDe([&] { e.iniciar(); });
    EXPECT_NE(m.find("THidroConEmbalse.cambioFichaPD: THidroConEmbalse, E1, ficha del 2020-01-01: "), std::string::npos)
        << m;
    EXPECT_NE(m.find(c.clave), std::string::npos) << m;
  }

  // The flood curves are fitted only where they are used: the same
  // degenerate values with the flags off are no error.
  auto f = fichaDePrueba();
  f->cotaControlCrecida_Medio = f->cotaControlCrecida_Inicio;
  f->PuntosControlCrecidaPorCotaYAportes_QA = {10.0, 10.0, 10.0};
  Embalse e(std::move(f));
  EXPECT_NO_THROW(e.iniciar());
}

TEST(EmbalseFichas, FuenteOBorneQueFaltan) {
  {
    Embalse e(fichaDePrueba());
    e.central->nombreBorne = "NoEsta";
    EXPECT_EQ(mensajeDe([&] { e.iniciar(); }),
              "THidroConEmbalse.PrepararMemoria: THidroConEmbalse, E1, clave \"nombreBorne\": la fuente \"Aportes\" "
              "no tiene el borne \"NoEsta\"");
  }
  {
    Embalse e(fichaDePrueba());
    e.central->fuenteDeAportes = nullptr;
    EXPECT_EQ(mensajeDe([&] { e.iniciar(); }),
              "THidroConEmbalse.PrepararMemoria: THidroConEmbalse, E1, clave \"fuenteDeAportes\": no tiene fuente de "
              "aportes");
  }
  {
    auto f = fichaDePrueba();
    f->tomarCotaDeLaFuente = true;
    Embalse e(std::move(f));
    EXPECT_EQ(mensajeDe([&] { e.iniciar(); }),
              "THidroConEmbalse.PrepararFichas: THidroConEmbalse, E1, ficha del 2020-01-01: \"tomarCotaDeLaFuente\" "
              "está activo y \"fuenteCota\" no da fuente");
  }
}

}  // namespace
}  // namespace zelbar::prueba
