// Lake evaporation: the monthly tables against the seasons of the calendar
// helper, and the mix of the dry and wet rates by the inflow ratio.
#include "actors/evaporacion.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/auxiliares.h"

namespace zelbar {
namespace {

static_assert(kEvaporacionSecaMensual[1] == 569.0 / 7.884e9, "the tables are built at compile time");

TEST(Evaporacion, TablasMensualesSiguenLasEstacionesDelCalendario) {
  for (int32_t m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    const auto e = static_cast<size_t>(EstacionOfMes(m));
    EXPECT_EQ(estacionDelMes(m), EstacionOfMes(m));
    EXPECT_DOUBLE_EQ(kEvaporacionSecaMensual[static_cast<size_t>(m)], kEvaporacionSecaMm[e] / 7.884e9);
    EXPECT_DOUBLE_EQ(kEvaporacionHumedaMensual[static_cast<size_t>(m)], kEvaporacionHumedaMm[e] / 7.884e9);
  }
}

TEST(Evaporacion, MezclaPorAporteRelativo) {
  struct Caso {
    int32_t mes;
    NReal QA, QaMuySeco, esperado, tol;
  };
  const Caso casos[] = {
      {1, 50.0, 0.0, 5.5429e-8, 1e-12},     // no very dry inflow: wet
      {1, 50.0, 1.0, 5.5429e-8, 1e-12},     // QaMuySeco 1 still counts as none
      {1, 10.0, 10.0, 7.2171e-8, 1e-12},    // r = 1: dry
      {1, 41.05, 10.0, 6.3800e-8, 1e-12},   // r = 4.105, half way: 503 mm
      {1, 72.1, 10.0, 5.5429e-8, 1e-12},    // r = 7.21: wet
      {1, 500.0, 10.0, 5.5429e-8, 1e-12},   // beyond: wet
      {7, 5.0, 10.0, 3.5008e-8, 1e-12},     // July, r = 0.5: dry of season 2
      {12, 0.0, 10.0, 569.0 / 7.884e9, 0},  // December is season 0
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::Message() << "mes " << c.mes << " QA " << c.QA << " QaMuySeco " << c.QaMuySeco);
    EXPECT_NEAR(evaporacionDelLago(c.mes, c.QA, c.QaMuySeco), c.esperado, c.tol);
  }
  // Exactly half way between the two rates.
  EXPECT_NEAR(evaporacionDelLago(1, 41.05, 10.0), 503.0 / 7.884e9, 1e-22);
}

TEST(Evaporacion, MesFueraDeRango) {
  EXPECT_THROW(evaporacionDelLago(0, 1.0, 2.0), std::runtime_error);
  EXPECT_THROW(evaporacionDelLago(13, 1.0, 2.0), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
