// A row of the future cost along one variable as segments: hand-computed
// rows (convex, not convex, beyond the grid, open-ended), the property that
// the segments reproduce the interpolation on any range of a convex row,
// two variables, the deterministic controller, refusals, and no allocation
// after the first query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "statespace/estados.h"
#include "tests/soporte/contadorasignaciones.h"

namespace zelbar {
namespace {

constexpr NReal kInf = std::numeric_limits<NReal>::infinity();

// One variable of 5 points on 0..100; row 1 as given.
std::unique_ptr<TAdminEstados> unaVariable(const TDAofNReal& fila) {
  auto a = std::make_unique<TAdminEstados>(1, 0, 1);
  a->Registrar_Continua(0, 5, "v", "Hm3", 0, 100);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 24);
  (*a->constelacion->costoFuturo)[1] = fila;
  return a;
}

struct Esperado {
  NReal ancho, pendiente;
};

void comparar(const TTramosCF& t, const std::vector<Esperado>& e) {
  ASSERT_EQ(t.n, static_cast<int32_t>(e.size()));
  for (size_t j = 0; j < e.size(); ++j) {
    SCOPED_TRACE(j);
    if (std::isinf(e[j].ancho))
      EXPECT_TRUE(std::isinf(t.ancho[j]));
    else
      EXPECT_NEAR(t.ancho[j], e[j].ancho, 1e-12);
    EXPECT_NEAR(t.pendiente[j], e[j].pendiente, 1e-12);
  }
}

TEST(TramosCF, FilasCalculadasAMano) {
  // (100 - v)^2 at the points: convex.
  const TDAofNReal convexa = {10000, 5625, 2500, 625, 0};
  // Falls, rises, falls again: its envelope bridges the bump at 50.
  const TDAofNReal conBache = {100, 40, 50, 0, 0};
  struct Caso {
    const char* que;
    TDAofNReal fila;
    NReal desde, hasta;
    NReal cfDesde;
    bool convexa;
    std::vector<Esperado> tramos;
  };
  const Caso casos[] = {
      {"convexa, dentro de la rejilla", convexa, 10, 60, 8250, true, {{15, -175}, {25, -125}, {10, -75}}},
      {"convexa, entre dos puntos", convexa, 30, 40, 5000, true, {{10, -125}}},
      {"convexa, en puntos de la rejilla", convexa, 25, 75, 5625, true, {{25, -125}, {25, -75}}},
      {"convexa, abierta hacia arriba", convexa, 60, kInf, 1750, true, {{15, -75}, {25, -25}, {kInf, 0}}},
      {"convexa, por encima de la rejilla", convexa, 120, 130, 0, true, {{10, 0}}},
      {"convexa, cruza el tope", convexa, 90, 110, 0 + 25 * 10, true, {{10, -25}, {10, 0}}},
      {"un solo punto", convexa, 30, 30, 5000, true, {}},
      {"con bache: su envolvente", conBache, 0, 100, 100, false, {{25, -2.4}, {50, -0.8}, {25, 0}}},
      {"con bache, el rango lo deja fuera", conBache, 50, 100, 50, true, {{25, -2}, {25, 0}}},
      // Collinear cells are one segment.
      {"recta", {400, 300, 200, 100, 0}, 5, 95, 380, true, {{90, -4}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto a = unaVariable(c.fila);
    a->xr[0] = 42.0;
    TTramosCF t;
    a->TramosCF_Continua(0, 1, c.desde, c.hasta, t);
    EXPECT_EQ(a->xr[0], 42.0);  // the state is left as it was
    EXPECT_EQ(t.desde, c.desde);
    EXPECT_NEAR(t.cfDesde, c.cfDesde, 1e-9);
    EXPECT_EQ(t.convexa, c.convexa);
    comparar(t, c.tramos);
  }
}

TEST(TramosCF, SegmentoQueTieneCadaVolumen) {
  auto a = unaVariable({10000, 5625, 2500, 625, 0});
  TTramosCF t;
  a->TramosCF_Continua(0, 1, 10, 60, t);  // joints at 25 and 50
  EXPECT_EQ(t.tramoDe(0), 0);
  EXPECT_EQ(t.tramoDe(10), 0);
  EXPECT_EQ(t.tramoDe(25), 0);  // a joint belongs to the segment below it
  EXPECT_EQ(t.tramoDe(25.0001), 1);
  EXPECT_EQ(t.tramoDe(50), 1);
  EXPECT_EQ(t.tramoDe(60), 2);
  EXPECT_EQ(t.tramoDe(99), 2);
  TTramosCF vacio;
  EXPECT_EQ(vacio.tramoDe(5), -1);
}

// On a convex row, any range's segments walk the interpolated function: the
// value at each joint and at the end is the row's interpolation there, and a
// sliver of a cell keeps its cell's slope exactly.
TEST(TramosCF, ReproducenLaInterpolacionDeUnaFilaConvexa) {
  auto a = std::make_unique<TAdminEstados>(1, 0, 1);
  a->Registrar_Continua(0, 41, "v", "Hm3", 100, 4100);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 168);
  TDAofNReal& fila = (*a->constelacion->costoFuturo)[1];
  const TDefVarContinua& d = *a->defsContinuas[0];
  for (size_t s = 0; s < fila.size(); ++s) fila[s] = 1e8 * std::exp(-d.x[s] / 900.0);
  std::mt19937_64 azar(7);
  // From the grid's first point (below it the row is flat, so not convex)
  // to past its last.
  std::uniform_real_distribution<NReal> u(100.0, 4300.0);
  TTramosCF t;
  for (int32_t r = 0; r < 500; ++r) {
    NReal x0 = u(azar), x1 = u(azar);
    if (x0 > x1) std::swap(x0, x1);
    if (r % 50 == 0) x1 = x0 + 1e-7;  // a sliver
    a->TramosCF_Continua(0, 1, x0, x1, t);
    ASSERT_TRUE(t.convexa);
    NReal x = x0, f = t.cfDesde;
    a->xr[0] = x0;
    ASSERT_NEAR(f, a->CF_Interpolado(1), 1e-6);
    for (int32_t j = 0; j < t.n; ++j) {
      if (j > 0) {
        ASSERT_GE(t.pendiente[j], t.pendiente[j - 1]);
      }
      x += t.ancho[j];
      f += t.pendiente[j] * t.ancho[j];
      a->xr[0] = x;
      ASSERT_NEAR(f, a->CF_Interpolado(1), 1e-6 * (1.0 + std::fabs(f))) << x0 << " " << x1 << " " << j;
    }
    ASSERT_NEAR(x, x1, 1e-9);
    if (x1 - x0 < 1e-6 && x1 < 4100.0) {
      // The slope of the cell, not a difference of two nearby values.
      const auto c = static_cast<size_t>((x0 - 100.0) / 100.0);
      ASSERT_EQ(t.n, 1);
      EXPECT_NEAR(t.pendiente[0], (fila[c + 1] - fila[c]) / 100.0, 1e-9 * std::fabs(t.pendiente[0]));
    }
  }
}

// Two variables: the segments run along the first with the second where the
// state vector has it (between grid points: the blend of its two lines).
TEST(TramosCF, DosVariablesALoLargoDeUna) {
  auto a = std::make_unique<TAdminEstados>(2, 0, 1);
  a->Registrar_Continua(0, 3, "A", "Hm3", 0, 20);
  a->Registrar_Continua(1, 2, "B", "Hm3", 0, 1);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 24);
  // Stars: A fastest. At B = 0 the row is 40, 20, 10; at B = 1 it is 30, 20, 20.
  (*a->constelacion->costoFuturo)[1] = {40, 20, 10, 30, 20, 20};
  a->xr[1] = 0.25;  // lines 37.5, 20, 12.5 along A
  TTramosCF t;
  a->TramosCF_Continua(0, 1, 0, 20, t);
  EXPECT_EQ(a->xr[1], 0.25);
  EXPECT_NEAR(t.cfDesde, 37.5, 1e-12);
  comparar(t, {{10, -1.75}, {10, -0.75}});
  // Along B at A = 5: from 30 (B = 0) to 25 (B = 1).
  a->xr[0] = 5;
  a->TramosCF_Continua(1, 1, 0, 1, t);
  EXPECT_NEAR(t.cfDesde, 30, 1e-12);
  comparar(t, {{1, -5}});
}

TEST(TramosCF, ControladorDeterministicoUnSoloTramo) {
  auto a = std::make_unique<TAdminEstados>(1, 0, 3);
  a->Registrar_Continua(0, 5, "v", "Hm3", 0, 100);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, true, 24);
  a->controlador->registros[1]->gradContinuas[0] = -250.0;
  TTramosCF t;
  a->TramosCF_Continua(0, 2, 10, 70, t);
  comparar(t, {{60, -250}});
  a->TramosCF_Continua(0, 2, 10, kInf, t);
  comparar(t, {{kInf, -250}});
}

TEST(TramosCF, RangosYVariablesInvalidos) {
  auto a = unaVariable({4, 3, 2, 1, 0});
  TTramosCF t;
  struct Caso {
    int32_t i;
    NReal desde, hasta;
    const char* mensaje;
  };
  const Caso casos[] = {
      {1, 0, 1, "TAdminEstados.TramosCF_Continua: la variable continua 1 no está registrada"},
      {-1, 0, 1, "TAdminEstados.TramosCF_Continua: la variable continua -1 no está registrada"},
      {0, 5, 4, "TAdminEstados.TramosCF_Continua: rango [5, 4] de v inválido"},
      {0, std::nan(""), 4, "TAdminEstados.TramosCF_Continua: rango [Nan, 4] de v inválido"},
      {0, -kInf, 4, "TAdminEstados.TramosCF_Continua: rango [-Inf, 4] de v inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    try {
      a->TramosCF_Continua(c.i, 1, c.desde, c.hasta, t);
      ADD_FAILURE() << "no falló";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
  TAdminEstados sinRejilla(1, 0, 1);
  sinRejilla.Registrar_Continua(0, 3, "v", "Hm3", 0, 1);
  EXPECT_THROW(sinRejilla.TramosCF_Continua(0, 1, 0, 1, t), std::runtime_error);
}

TEST(TramosCF, SoloLaPrimeraConsultaAsigna) {
  auto a = unaVariable({10000, 5625, 2500, 625, 0});
  TTramosCF t;
  a->TramosCF_Continua(0, 1, 0, 100, t);
  const long n = pruebas::contarAsignaciones([&] {
    for (int32_t r = 0; r < 100; ++r) {
      a->TramosCF_Continua(0, 1, r * 0.5, kInf, t);
      a->TramosCF_Continua(0, 1, r * 0.5, 100 - r * 0.3, t);
    }
  });
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace zelbar
