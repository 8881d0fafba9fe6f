/*
 * Checks that the controller's gradients, held record by record, are copied into one flat
 * parameter vector and back without loss, with record 0 left out in both directions.
 */
#include "statespace/controladordeterministico.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zelbar {
namespace {

TEST(ControladorDeterministico, PackingIsRecordMajorAndLeavesRecordZeroOut) {
  // Records 1 to 3 each hold 2 continuous and 1 discrete parameter, which gives 3 * 3 = 9 entries.
  TControladorDeterministico c(2, 1, 4);
  ASSERT_EQ(c.registros.size(), 4u);
  TDAofNReal v;
  c.empaquetarParametros(v);
  EXPECT_EQ(v, TDAofNReal(9, 0.0));

  for (size_t r = 0; r < 4; ++r) {
    c.registros[r]->gradContinuas = {10.0 * r + 1, 10.0 * r + 2};
    c.registros[r]->gradDiscretas = {10.0 * r + 3};
  }
  c.empaquetarParametros(v);
  EXPECT_EQ(v, (TDAofNReal{11, 12, 13, 21, 22, 23, 31, 32, 33}));
  // Entry 3 is record 2's first continuous parameter, entry 5 its discrete one.
  EXPECT_EQ(v[3], c.registros[2]->gradContinuas[0]);
  EXPECT_EQ(v[5], c.registros[2]->gradDiscretas[0]);

  for (size_t m = 0; m < v.size(); ++m) v[m] = -static_cast<NReal>(m);
  c.desempaquetarParametros(v);
  TDAofNReal otra;
  c.empaquetarParametros(otra);
  EXPECT_EQ(otra, v);
  // Record 3 starts at entry (3 - 1) * 3 = 6, so it receives -6, -7 and -8.
  EXPECT_EQ(c.registros[3]->gradContinuas, (TDAofNReal{-6, -7}));
  EXPECT_EQ(c.registros[3]->gradDiscretas, (TDAofNReal{-8}));
  // Record 0 keeps its parameters through any number of cycles.
  for (int n = 0; n < 3; ++n) {
    c.desempaquetarParametros(TDAofNReal(9, 5.0));
    c.empaquetarParametros(v);
  }
  EXPECT_EQ(c.registros[0]->gradContinuas, (TDAofNReal{1, 2}));
  EXPECT_EQ(c.registros[0]->gradDiscretas, (TDAofNReal{3}));
  EXPECT_EQ(c.registros[0]->valorCF, 0);
  EXPECT_EQ(c.registros[0]->xrRef.size(), 2u);

  // The length must match exactly: 8 values cannot fill 9 places.
  EXPECT_THROW(c.desempaquetarParametros(TDAofNReal(8)), std::runtime_error);
  // With a single record nothing is left to pack, so the 9 old entries of v must go.
  TControladorDeterministico uno(1, 0, 1);
  uno.empaquetarParametros(v);
  EXPECT_TRUE(v.empty());
}

}  // namespace
}  // namespace zelbar
