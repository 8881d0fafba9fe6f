/*
 * Checks that a future cost function saved with one time step answers correctly when loaded for a
 * room with another step or start. The fixture fills a small administrator with known values,
 * saves it to disk and loads it back through the over-sampled class, keeping the original in
 * memory as the reference. The tests compare the two: a room step that falls on or near a row must
 * give that row alone, and one in between must give the weighted blend of two neighbouring rows.
 * Clones, out-of-range steps and invalid construction are covered at the end.
 */
#include "statespace/sobremuestreado.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/soporte/carpetatemporal.h"
#include "tests/statespace/estadosdeprueba.h"

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;

// Must stay equal to the start date in adminDePrueba, because horasDespues is measured from it.
const TFecha kInicio = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);

// A saved test function of nPasos steps of horas, loaded over-sampled for a
// room starting horasDespues later with steps of horasSala.
struct Sobremuestreo {
  Sobremuestreo(int32_t nPasos, NReal horas, NReal horasSala, NReal horasDespues) {
    original = pruebas::adminDePrueba(nPasos, horas);
    pruebas::llenarDePrueba(*original);
    original->GuardarEnArchivo(dir / "CF.bin");
    const TFecha ini = TFecha::CreateDesdeFechaMasHoras(kInicio, horasDespues);
    // The file must already be written here, since the constructor loads it.
    a = std::make_unique<TAdminEstados_sobremuestreado>(dir / "CF.bin", ini, TFecha::CreateDesdeFechaMasDias(ini, 30),
                                                        horasSala);
  }
  // Row k of the original at the given state.
  NReal fila(int32_t k, const TDAofNReal& xr, const TDAofNInt& xd) {
    // Overwrites the original's state vectors and does not restore them.
    original->xr = xr;
    original->xd = xd;
    return original->CF_Interpolado(k);
  }
  // Declared first so that it is destroyed last, after both administrators.
  CarpetaTemporal dir;
  std::unique_ptr<TAdminEstados> original;
  std::unique_ptr<TAdminEstados_sobremuestreado> a;
};

TEST(Sobremuestreado, WeeklyFunctionQueriedDaily) {
  Sobremuestreo s(4, 168, 24, 0);
  s.a->xr = {0.7, 11.2};
  s.a->xd = {1};
  struct Caso {
    int32_t k;
    int32_t codigo, kCF1;
    NReal pesoCF2;
  };
  // Step k lies (k - 1) * 24 hours into the function. Step 4 is at 72 of 168 hours, hence weight
  // 3/7 on row 2; step 8 is at 168 hours, exactly row 2; step 22 is at 504, exactly row 4.
  const Caso casos[] = {{1, 1, 1, 0.0}, {4, 0, 1, 3.0 / 7}, {7, 0, 1, 6.0 / 7}, {8, 1, 2, 0.0}, {22, 1, 4, 0.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(s.a->mapearPaso(c.k), c.codigo);
    EXPECT_EQ(s.a->kCF1, c.kCF1);
    EXPECT_EQ(s.a->kCF2, c.kCF1 + 1);
    EXPECT_NEAR(s.a->pesoCF2, c.pesoCF2, 1e-15);
    const NReal esperado = c.codigo == 1 ? s.fila(c.kCF1, s.a->xr, s.a->xd)
                                         : c.pesoCF2 * s.fila(c.kCF1 + 1, s.a->xr, s.a->xd) +
                                               (1 - c.pesoCF2) * s.fila(c.kCF1, s.a->xr, s.a->xd);
    EXPECT_NEAR(s.a->CF_Interpolado(c.k), esperado, 1e-9);
  }
}

TEST(Sobremuestreado, ThresholdOfOneTenth) {
  // Function steps of 10000 hours, room steps giving t = fraction at k = 2.
  struct Caso {
    NReal horasSala;
    int32_t codigo;
  };
  // Codes: 0 blends, 1 takes the first row alone, 2 the second. At k = 2 the fraction is horasSala
  // / 10000, so 0.1 still blends, 0.0999 snaps down and 0.9001 snaps up.
  for (const Caso& c : {Caso{1000, 0}, Caso{999, 1}, Caso{9001, 2}}) {
    SCOPED_TRACE(c.horasSala);
    Sobremuestreo s(2, 10000, c.horasSala, 0);
    EXPECT_EQ(s.a->mapearPaso(2), c.codigo);
    // A state on grid points, where row k is worth 1000k - 7: 993 and 1993. The blend at 0.1 is
    // 1093, while 0.0999 must give 993 and not 1092.9.
    s.a->xr = {1, 10};
    s.a->xd = {0};
    const NReal v1 = s.fila(1, s.a->xr, s.a->xd), v2 = s.fila(2, s.a->xr, s.a->xd);
    // A row used alone is taken at full weight.
    const NReal esperado = c.codigo == 1 ? v1 : c.codigo == 2 ? v2 : s.a->pesoCF1 * v1 + s.a->pesoCF2 * v2;
    EXPECT_NEAR(s.a->CF_Interpolado(2), esperado, 1e-9);
  }
}

TEST(Sobremuestreado, SameStepAndStartIsTheIdentity) {
  Sobremuestreo s(5, 24, 24, 0);
  s.a->xr = s.original->xr = {1.3, 12.9};
  s.a->xd = s.original->xd = {1};
  // Both need the same star, because the star queries use it while the interpolated ones use xr
  // and xd.
  s.a->SetEstrella(13);
  s.original->SetEstrella(13);
  // Five steps have six rows, so step 6 lands exactly on the last one and needs no row 7. Equality
  // is exact because no blending takes place.
  for (int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.a->CF_Interpolado(k), s.original->CF_Interpolado(k));
    EXPECT_EQ(s.a->CF_Estrella(k), s.original->CF_Estrella(k));
    EXPECT_EQ(s.a->deltaCF_Continua(0, k, 0.2), s.original->deltaCF_Continua(0, k, 0.2));
    EXPECT_EQ(s.a->deltaCF_DosContinuas(0, 1, k, 0.2, -0.3), s.original->deltaCF_DosContinuas(0, 1, k, 0.2, -0.3));
    EXPECT_EQ(s.a->deltaCF_DiscretaInterpolado(0, k, -1), s.original->deltaCF_DiscretaInterpolado(0, k, -1));
    EXPECT_EQ(s.a->deltaCF_DiscretaEstrella(0, k, 1), s.original->deltaCF_DiscretaEstrella(0, k, 1));
    NReal i1, d1, i2, d2, p1, p2;
    int32_t b1, b2;
    s.a->dCF_InterpoladoBruto(1, k, i1, d1, b1, p1);
    s.original->dCF_InterpoladoBruto(1, k, i2, d2, b2, p2);
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(p1, p2);
    s.a->dCF_EstrellaBruto(0, k, i1, d1, b1);
    s.original->dCF_EstrellaBruto(0, k, i2, d2, b2);
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(b1, b2);
  }
}

TEST(Sobremuestreado, TwelveHoursLaterBlendsNeighbouringRowsByHalves) {
  Sobremuestreo s(5, 24, 24, 12);
  EXPECT_EQ(s.a->offsetHoras, 12);
  s.a->xr = s.original->xr = {0.2, 10.4};
  s.a->xd = s.original->xd = {0};
  s.a->SetEstrella(0);
  s.original->SetEstrella(0);
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.a->CF_Interpolado(k), 0.5 * s.original->CF_Interpolado(k) + 0.5 * s.original->CF_Interpolado(k + 1),
                1e-9);
    // The border rule is applied on each row, then the results are blended.
    NReal dInc, dDec, i1, d1, i2, d2;
    s.a->dCF_Interpolado(0, k, dInc, dDec);
    s.original->dCF_Interpolado(0, k, i1, d1);
    s.original->dCF_Interpolado(0, k + 1, i2, d2);
    EXPECT_DOUBLE_EQ(dInc, 0.5 * i2 + 0.5 * i1);
    EXPECT_DOUBLE_EQ(dDec, 0.5 * d2 + 0.5 * d1);
    s.a->dCF_Estrella(1, k, dInc, dDec);
    s.original->dCF_Estrella(1, k, i1, d1);
    s.original->dCF_Estrella(1, k + 1, i2, d2);
    EXPECT_DOUBLE_EQ(dInc, 0.5 * i2 + 0.5 * i1);
    EXPECT_DOUBLE_EQ(dDec, 0.5 * d2 + 0.5 * d1);
  }
  // Step 6 needs row 7, past the function's last row 6.
  try {
    // Step 6 is at 5 * 24 + 12 = 132 hours, or 5.5 function steps, halfway between rows 6 and 7.
    s.a->CF_Interpolado(6);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "TAdminEstados_sobremuestreado: el paso 6 de la sala cae en la fila 7, fuera de las filas 1..6 de la "
                 "función de costo futuro cargada, que va desde el 2020-01-01 hasta el 2020-01-06");
  }
}

TEST(Sobremuestreado, ClonesAnswerTheSame) {
  Sobremuestreo s(5, 168, 24, 30);
  s.a->xr = {1.9, 13.1};
  s.a->xd = {1};
  auto c = s.a->Clonar();
  auto* cs = dynamic_cast<TAdminEstados_sobremuestreado*>(c.get());
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->offsetHoras, 30);
  EXPECT_EQ(cs->horasPasoSala, 24);
  EXPECT_EQ(cs->fechaIniSim, s.a->fechaIniSim);
  // Step 30 is at 29 * 24 + 30 = 726 hours, about 4.3 weeks, so it blends rows 5 and 6, still
  // inside the function.
  for (int32_t k = 1; k <= 30; ++k) EXPECT_EQ(c->CF_Interpolado(k), s.a->CF_Interpolado(k)) << k;
  // The clone must keep answering once its source is destroyed.
  s.a.reset();
  EXPECT_NO_THROW(c->CF_Interpolado(3));
}

TEST(Sobremuestreado, RefusesStepsOutsideTheFunction) {
  Sobremuestreo antes(3, 24, 24, -48);  // the room starts two days early
  // Step 1 is 48 hours before row 1; step 3 falls exactly on it.
  EXPECT_THROW(antes.a->CF_Interpolado(1), std::runtime_error);
  EXPECT_NO_THROW(antes.a->CF_Interpolado(3));
  Sobremuestreo s(3, 24, 24, 0);
  EXPECT_THROW(s.a->CF_Interpolado(0), std::runtime_error);
  // That many 24-hour steps make about 4.8e10 hours, more than an int32_t holds, and the call must
  // still end in the exception.
  EXPECT_THROW(s.a->CF_Interpolado(2000000000), std::runtime_error);
  CarpetaTemporal dir;
  EXPECT_THROW(TAdminEstados_sobremuestreado(dir / "no.bin", kInicio, kInicio, 24), std::runtime_error);
  EXPECT_THROW(TAdminEstados_sobremuestreado(s.dir / "CF.bin", kInicio, kInicio, 0), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
