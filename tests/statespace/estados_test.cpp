/*
 * Exercises the administrator of a grid of states and its table of future costs, with one row per
 * time point and one column per star. Variables are registered first, then ClearElEspacioTiempo
 * builds the grid, and only after that can values be asked for. Queries by star use the current
 * star, while interpolated ones use the state in xr and xd; SetXsDesdeEstrella carries one over to
 * the other. Clones share the table but keep their own star and state. In deterministic mode a
 * controller answers from its records instead of the table, and operations it cannot serve raise.
 */
#include "statespace/estados.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "numerics/memoria.h"
#include "tests/statespace/estadosdeprueba.h"

namespace zelbar {
namespace {

using pruebas::adminDePrueba;
using pruebas::llenarAlAzar;
using pruebas::llenarDePrueba;
using pruebas::valorDePrueba;

// Lets a test compare the whole text of an error. The fallback text differs from each expected
// message, so a call that does not throw is caught by the same comparison.
std::string mensajeDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no falló)";
}

TEST(AdminEstados, CreateCountsTheFinalFrameAndRowZero) {
  TAdminEstados a(2, 1, 52);
  // 52 steps plus row 0 and the final frame: 54.
  EXPECT_EQ(a.nPuntosT, 54);
  EXPECT_EQ(a.xr.size(), 2u);
  EXPECT_EQ(a.xd.size(), 1u);
  // The constructor sets up sizes only; the grid stays null until ClearElEspacioTiempo.
  EXPECT_EQ(a.constelacion, nullptr);
  auto b = adminDePrueba(52);
  EXPECT_EQ(b->constelacion->nPuntosT, 54);
  EXPECT_EQ(b->nEstrellas(), 30);
  EXPECT_EQ(b->IndiceContinua("Vol_B"), 1);
  // Names are matched by exact case, and -1 stands for not found. Continuous and discrete names
  // are searched separately, so Vol_A is unknown among the discrete ones.
  EXPECT_EQ(b->IndiceContinua("vol_b"), -1);
  EXPECT_EQ(b->IndiceDiscreta("On"), 0);
  EXPECT_EQ(b->IndiceDiscreta("Vol_A"), -1);
}

TEST(AdminEstados, RegistrationRefusesWhatCannotBeAGrid) {
  struct Caso {
    std::function<void(TAdminEstados&)> hacer;
    std::string mensaje;
  };
  // A continuous variable needs two points and a range of positive width to have a step, while a
  // discrete one may have a single value. A companion needs its continuous variable registered
  // first. The last case registers both continuous variables but no discrete one, which shows up
  // only when the grid is built.
  const Caso casos[] = {
      {[](TAdminEstados& a) { a.Registrar_Continua(0, 1, "Vol", "Hm3", 0, 1); },
       "TAdminEstados.Registrar_Continua, Nombre: Vol NPuntos :1. Tiene que ser > 1"},
      {[](TAdminEstados& a) { a.Registrar_Discreta(0, 0, "On", "bool"); },
       "TAdminEstados.Registrar_Discreta, Nombre: On NPuntos :0. Tiene que ser > 0"},
      {[](TAdminEstados& a) { a.Registrar_TransformadaContinua(1, "Cota", "m", [](NReal x) { return x; }); },
       "TAdminEstados.Registrar_TransformadaContinua, Nombre: Cota: la variable continua 1 no está registrada"},
      {[](TAdminEstados& a) { a.Registrar_Continua(2, 3, "Vol", "Hm3", 0, 1); },
       "TAdminEstados.Registrar_Continua, Nombre: Vol índice 2 fuera de 0..1"},
      {[](TAdminEstados& a) { a.Registrar_Continua(0, 3, "Vol", "Hm3", 5, 5); },
       "TAdminEstados.Registrar_Continua, Nombre: Vol xmin: 5 xmax: 5. Tiene que ser xmin < xmax"},
      {[](TAdminEstados& a) {
         a.Registrar_Continua(0, 3, "A", "", 0, 1);
         a.Registrar_Continua(1, 3, "B", "", 0, 1);
         a.ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 24);
       },
       "TAdminEstados.ClearElEspacioTiempo: la variable discreta 0 no fue registrada"},
  };
  for (const Caso& c : casos) {
    // A fresh administrator for each case, so that no registration from one case helps the next.
    TAdminEstados a(2, 1, 3);
    EXPECT_EQ(mensajeDe([&] { c.hacer(a); }), c.mensaje);
    EXPECT_EQ(a.constelacion, nullptr);
  }
  EXPECT_THROW(TAdminEstados(-1, 0, 3), std::runtime_error);
}

// A grid count far beyond the memory (a card's NDisc= 2000000000) is refused
// at registration naming the variable, before anything is allocated: never
// a bare std::bad_alloc, never a process killed for its memory.
TEST(AdminEstados, VariablesLargerThanTheMemoryAreRefusedNamingThem) {
  // The largest 32-bit count; sizes in bytes computed from it exceed 32 bits.
  constexpr int32_t n = 2147483647;
  // Two rows of n reals and n points: 51 GB.
  if (memoriaDeLaMaquina() / 24 >= static_cast<uint64_t>(n)) GTEST_SKIP() << "esta máquina tiene memoria para ellas";
  struct Caso {
    std::function<void(TAdminEstados&)> registrar;
    std::string inicio;
  };
  // The bound counts two rows of 8-byte reals plus the list of points: 16 + 8 = 24 bytes per point
  // for the continuous variable and 16 + 4 = 20 for the discrete one. 2147483647 * 24 =
  // 51539607528, and the megabytes are rounded down. The 54 rows of this administrator are not
  // counted, hence the wording "al menos".
  const Caso casos[] = {
      {[](TAdminEstados& a) { a.Registrar_Continua(0, n, "lago_Vol", "Hm3", 0, 1); },
       "TAdminEstados.Registrar_Continua, Nombre: lago_Vol NPuntos :2147483647. Su tabla de costo futuro necesita al "
       "menos 51539607528 bytes (49151 MB) y la máquina tiene "},
      {[](TAdminEstados& a) { a.Registrar_Discreta(0, n, "encendida", ""); },
       "TAdminEstados.Registrar_Discreta, Nombre: encendida NPuntos :2147483647. Su tabla de costo futuro necesita al "
       "menos 42949672940 bytes (40959 MB) y la máquina tiene "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.inicio);
    TAdminEstados a(1, 1, 52);
    const std::string m = mensajeDe([&] { c.registrar(a); });
    // Only the beginning is compared, because the message goes on with the memory of the machine
    // running the test.
    EXPECT_EQ(m.substr(0, c.inicio.size()), c.inicio);
    // A refused registration must leave its slot empty, not half defined.
    EXPECT_EQ(a.defsContinuas[0], nullptr);
    EXPECT_EQ(a.defsDiscretas[0], nullptr);
  }
}

TEST(AdminEstados, CompanionTakesTheFunctionOfEachPointInOrder) {
  TAdminEstados a(1, 0, 1);
  a.Registrar_Continua(0, 4, "Vol", "Hm3", 0, 3);
  TDAofNReal vistos;
  // The function is called during registration, once per grid point and in rising order. A
  // function with side effects or state depends on that.
  a.Registrar_TransformadaContinua(0, "Cota", "m", [&](NReal v) {
    vistos.push_back(v);
    return 100 + v * v;
  });
  EXPECT_EQ(vistos, (TDAofNReal{0, 1, 2, 3}));
  ASSERT_NE(a.defsContinuas[0]->xT, nullptr);
  EXPECT_EQ(a.defsContinuas[0]->xT->nombre, "Cota");
  // The companion stores results, not the function: 100 + v * v for v = 0, 1, 2 and 3.
  EXPECT_EQ(a.defsContinuas[0]->xT->x, (TDAofNReal{100, 101, 104, 109}));
}

TEST(AdminEstados, StarWalkAndState) {
  auto a = adminDePrueba(2);
  llenarDePrueba(*a);
  a->SetEstrella(17);  // (2, 0) and On 1
  EXPECT_EQ(a->ordContinuas, (TDAofNInt{2, 0}));
  EXPECT_EQ(a->ordDiscretas, (TDAofNInt{1}));
  a->SetXsDesdeEstrella();
  // Ordinals are turned into values: the third point of Vol_A is 2 and the first of Vol_B is 10.
  EXPECT_EQ(a->xr, (TDAofNReal{2, 10}));
  EXPECT_EQ(a->xd, (TDAofNInt{1}));
  EXPECT_EQ(a->CF_Estrella(2), valorDePrueba(2, 2, 10, 1));
  // Adds to the stored value and returns the new sum.
  EXPECT_EQ(a->AcumularCF_Estrella(2, 0.5), valorDePrueba(2, 2, 10, 1) + 0.5);
  a->SetCF_Estrella(1, -7);
  EXPECT_EQ(a->constelacion->getCF(1, 17), -7);
  // With 30 stars the last valid one is 29. The bound is checked before any ordinal is derived
  // from the number.
  EXPECT_NE(mensajeDe([&] { a->SetEstrella(30); }).find("la estrella 30 no está en 0..29"), std::string::npos);

  a->PrimeraEstrella();
  // Star 0 is already current, so the first advance must reach star 1.
  int32_t n = 1;
  while (a->SiguienteEstrella()) EXPECT_EQ(a->estrella, n++);
  // 29 successful advances take n from 1 to 30; the failed one after them wraps back to star 0.
  EXPECT_EQ(n, 30);
  EXPECT_EQ(a->estrella, 0);

  // The subset walk moves only the listed variables; estrella waits.
  a->SetEstrella(2);
  // One ordinal for each listed variable, not for each variable of the grid: only Vol_B, index 1,
  // is walked.
  TDAofNInt subC(1), subD;
  a->PrimeraEstrellaSubconjunto(subC, subD);
  ASSERT_TRUE(a->SiguienteEstrellaSubconjunto(subC, subD, {1}, {}));
  a->SetOrdinalesSubconjunto(subC, subD, {1}, {});
  // Vol_A keeps ordinal 2 from star 2 and Vol_B has moved to 1. That combination is star 5, so
  // until the next SetEstrella the ordinals and estrella describe different stars.
  EXPECT_EQ(a->ordContinuas, (TDAofNInt{2, 1}));
  EXPECT_EQ(a->estrella, 2);
}

TEST(AdminEstados, EcualizarAveragesTheRowsAsTheyStood) {
  // The second count is larger than the 53 rows after row 0, which tests that the window is cut to
  // 53.
  for (int32_t n : {4, 54}) {
    SCOPED_TRACE(n);
    auto a = adminDePrueba(52);
    llenarAlAzar(*a, 3);
    // A copy, since the expected means must come from the old rows: a mean that read rows already
    // replaced would smooth twice.
    const TMatOfNReal antes = *a->constelacion->costoFuturo;
    a->Ecualizar(n);
    const TMatOfNReal& cf = *a->constelacion->costoFuturo;
    const int32_t ventana = n == 4 ? 4 : 53;
    // The last row at which a full window fits: 53 - 4 + 1 = 50, or 53 - 53 + 1 = 1.
    const int32_t m = n == 4 ? 50 : 1;
    EXPECT_EQ(cf[0], antes[0]);
    for (int32_t r = 1; r <= 53; ++r) {
      for (size_t s = 0; s < antes[0].size(); ++s) {
        // Rows after m repeat the window of row m. With a window of 4, rows 51 to 53 hold the mean
        // of rows 50 to 53.
        const int32_t base = r <= m ? r : m;
        NReal suma = 0;
        // The comparison below is exact, so the rows are added in rising order; another order
        // could round differently.
        for (int32_t q = 0; q < ventana; ++q) suma += antes[base + q][s];
        ASSERT_EQ(cf[r][s], suma / ventana) << r << " " << s;
      }
    }
  }
  auto a = adminDePrueba(3);
  llenarAlAzar(*a, 4);
  const TMatOfNReal antes = *a->constelacion->costoFuturo;
  // A count of 0 is refused before any row is touched.
  EXPECT_EQ(mensajeDe([&] { a->Ecualizar(0); }), "TAdminEstados.Ecualizar nPasos <= 0 ");
  EXPECT_EQ(*a->constelacion->costoFuturo, antes);
}

TEST(AdminEstados, LlenarConUltimoFrameLeavesRowZero) {
  auto a = adminDePrueba(52);
  llenarAlAzar(*a, 5);
  const TMatOfNReal antes = *a->constelacion->costoFuturo;
  a->LlenarConUltimoFrame();
  const TMatOfNReal& cf = *a->constelacion->costoFuturo;
  EXPECT_EQ(cf[0], antes[0]);
  // The last row is both source and target of the copy and must come out unchanged.
  for (int32_t r = 1; r <= 53; ++r) EXPECT_EQ(cf[r], antes[53]) << r;
}

// One continuous variable of 5 points on 0..4 with the given last row.
std::unique_ptr<TAdminEstados> unaVariable(const TDAofNReal& fila) {
  auto a = std::make_unique<TAdminEstados>(1, 0, 1);
  // The points 0 to 4 are one unit apart, so a slope between neighbours is simply the difference
  // of their values.
  a->Registrar_Continua(0, 5, "v", "u", 0, 4);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, false, 24);
  (*a->constelacion->costoFuturo)[1] = fila;
  return a;
}

TEST(AdminEstados, BorderRuleAtStarsAndInterpolatedStates) {
  auto a = unaVariable({4, 1, 0, 1, 4});
  NReal dInc, dDec;
  // At the first point the backward slope is twice the forward one, at the
  // last the forward slope is 0.
  a->SetEstrella(0);
  a->dCF_Estrella(0, 1, dInc, dDec);
  // Forward slope at the first point: 1 - 4 = -3. There is no point behind it, so the backward
  // slope is set to 2 * -3 = -6.
  EXPECT_EQ(dInc, -3);
  EXPECT_EQ(dDec, -6);
  a->SetEstrella(4);
  a->dCF_Estrella(0, 1, dInc, dDec);
  EXPECT_EQ(dInc, 0);
  // Backward slope at the last point: 4 - 1 = 3.
  EXPECT_EQ(dDec, 3);
  a->SetEstrella(2);
  a->dCF_Estrella(0, 1, dInc, dDec);
  EXPECT_EQ(dInc, 1);
  EXPECT_EQ(dDec, -1);

  struct Caso {
    TDAofNReal fila;
    NReal v, dInc, dDec;
  };
  // In the first cell dDec is held at or below dInc, and in the last cell dInc is raised to dDec
  // where it falls below it. The last point itself is the exception, with dInc 0 under a dDec of
  // 3. Inside, at 2.25, the values at 1.25, 2.25 and 3.25 are 0.75, 0.25 and 1.75, which agrees
  // with slopes of -0.5 and 1.5.
  const Caso casos[] = {
      // First cell, peso 0.5: dDec = 0.5 * 2 * (-2) + 0.5 * (-3.75), below dInc.
      {{4, 1, 0, 1, 4}, 0.5, -2, -3.875},
      // First cell at the first point (peso 0): dDec = 2 * dInc.
      {{4, 1, 0, 1, 4}, 0.0, -3, -6},
      // First cell where the blend would exceed dInc: dDec = dInc.
      {{0, 3, 4, 4, 4}, 0.5, 2, 2},
      // Last cell, peso 0.5, dInc (-1.75) below dDec (0): dInc = dDec.
      {{0, 1, 2, 3, 2}, 3.5, 0, 0},
      // Last cell, peso 0.5, dInc above dDec: kept.
      {{4, 1, 0, 1, 4}, 3.5, 3.75, 2},
      // Last cell with peso 1: dInc = 0.
      {{4, 1, 0, 1, 4}, 4.0, 0, 3},
      // Inside: raw values.
      {{4, 1, 0, 1, 4}, 2.25, 1.5, -0.5},
  };
  for (const Caso& c : casos) {
    auto b = unaVariable(c.fila);
    b->xr[0] = c.v;
    b->dCF_Interpolado(0, 1, dInc, dDec);
    EXPECT_DOUBLE_EQ(dInc, c.dInc) << c.v;
    EXPECT_DOUBLE_EQ(dDec, c.dDec) << c.v;
    // A query must leave the state as it found it, even if it looks at neighbouring points on the
    // way.
    EXPECT_EQ(b->xr[0], c.v);
  }
}

TEST(AdminEstados, ValueOperationsReadTheCurrentStateAndStar) {
  auto a = adminDePrueba(3);
  llenarDePrueba(*a);
  a->xr = {0.5, 12.5};
  a->xd = {1};
  // valorDePrueba is linear in b and piecewise linear in a between points.
  const NReal esperado = 0.5 * valorDePrueba(2, 0, 12.5, 1) + 0.5 * valorDePrueba(2, 1, 12.5, 1);
  EXPECT_NEAR(a->CF_Interpolado(2), esperado, 1e-9);
  // On goes from 1 to 0, which costs 50 wherever the other variables stand.
  EXPECT_NEAR(a->deltaCF_DiscretaInterpolado(0, 2, -1), -50, 1e-9);
  // The slope along Vol_B depends on Vol_A as 1 - 2 * Vol_A. At Vol_A = 0.5 it is 0, so no change
  // is expected.
  EXPECT_NEAR(a->deltaCF_Continua(1, 2, 0.5), 0.5 * (1 - 2 * 0.5), 1e-9);
  // With Vol_A moved to 1.0 the slope along Vol_B becomes -1, and half a unit of Vol_B gives -0.5.
  // The expected number covers the change along Vol_B only.
  EXPECT_NEAR(a->deltaCF_DosContinuas(1, 0, 2, 0.5, 0.5), 0.5 * (1 - 2 * 1.0), 1e-9);
  EXPECT_EQ(a->xr, (TDAofNReal{0.5, 12.5}));
  a->SetEstrella(0);
  // Read from star 0, where On is 0, although xd still holds 1; a step of +1 from the state would
  // leave the range.
  EXPECT_EQ(a->deltaCF_DiscretaEstrella(0, 2, 1), 50);
  NReal dInc, dDec, peso;
  int32_t borde;
  a->dCF_InterpoladoBruto(1, 2, dInc, dDec, borde, peso);
  EXPECT_NEAR(dInc, 1 - 2 * 0.5, 1e-9);
  EXPECT_EQ(borde, 0);
  // 12.5 lies halfway between the points 12 and 13. borde is 0 because that cell touches neither
  // end of the range.
  EXPECT_EQ(peso, 0.5);

  TMatOfNReal vectores(30);
  // Each star's vector holds its own number, so the interpolated result tells which star was read.
  for (int32_t s = 0; s < 30; ++s) vectores[s] = {NReal(s)};
  TDAofNReal res(1);
  a->xr = {1, 10};
  a->xd = {0};
  a->InterpolarVectores(res, 0, vectores);
  // Vol_A = 1, Vol_B = 10 and On = 0 is exactly star 1, so no blending takes place.
  EXPECT_EQ(res[0], 1);
}

TEST(AdminEstados, CompatibilityListsEveryDifference) {
  auto a = adminDePrueba(3, 24);
  auto mismo = adminDePrueba(3, 24);
  EXPECT_TRUE(a->ChequearCompatibilidadCFAux(*mismo));
  TAdminEstados otro(2, 0, 3);
  // The dates are copied so that only the step and the number of discrete variables differ.
  // Neither is hidden by the other: the message lists both.
  otro.fechaIni = a->fechaIni;
  otro.fechaFin = a->fechaFin;
  otro.horasDelPaso = 168;
  EXPECT_EQ(mensajeDe([&] { a->ChequearCompatibilidadCFAux(otro); }),
            "CFAux incompatible!!! : horasDelPaso <> CFAux.horasDelPaso, nVarsDiscretas <> CFAux.nVarsDiscretas");
  // Differs in all six compared properties, which also fixes the order in which they are listed.
  TAdminEstados todo(1, 0, 4);
  todo.fechaIni = TFecha(1);
  todo.fechaFin = TFecha(2);
  EXPECT_EQ(mensajeDe([&] { a->ChequearCompatibilidadCFAux(todo); }),
            "CFAux incompatible!!! : nPuntosT <> CFAux.nPuntosT, fechaIni.dt <> CFAux.fechaIni.dt, fechaFin.dt <> "
            "CFAux.fechaFin.dt, horasDelPaso <> CFAux.horasDelPaso, nVarsContinuas <> CFAux.nVarsContinuas, "
            "nVarsDiscretas <> CFAux.nVarsDiscretas");
}

TEST(AdminEstados, ClonesShareTheTableAndNothingElse) {
  auto maestro = adminDePrueba(3);
  llenarDePrueba(*maestro);
  maestro->xr = {1.5, 11.25};
  maestro->xd = {1};
  maestro->SetEstrella(7);
  auto clon = maestro->Clonar();
  EXPECT_EQ(clon->nPuntosT, maestro->nPuntosT);
  EXPECT_EQ(clon->xr, maestro->xr);
  EXPECT_EQ(clon->estrella, 7);
  EXPECT_EQ(clon->ordContinuas, maestro->ordContinuas);
  EXPECT_EQ(clon->CF_Interpolado(2), maestro->CF_Interpolado(2));
  // The pointer itself is compared: both hold the same table, not equal copies.
  EXPECT_EQ(clon->constelacion->costoFuturo, maestro->constelacion->costoFuturo);
  // The definitions are separate objects with equal points, so changing one administrator's
  // variables does not reach the other.
  EXPECT_NE(clon->defsContinuas[0], maestro->defsContinuas[0]);
  EXPECT_EQ(clon->defsContinuas[1]->x, maestro->defsContinuas[1]->x);
  EXPECT_EQ(clon->fechaFin.dt, maestro->fechaFin.dt);

  // A value the master writes afterwards is seen by the clone.
  maestro->SetCF_Estrella(2, -1234.5);
  EXPECT_EQ(clon->CF_Estrella(2), -1234.5);
  // Its state is its own.
  clon->xr[0] = 0;
  EXPECT_EQ(maestro->xr[0], 1.5);

  // The master goes first; the clone still reads.
  auto otro = maestro->Clonar();
  const NReal v = maestro->CF_Interpolado(3);
  // The table is owned jointly, so it lives until the last administrator using it is gone,
  // whichever is destroyed first.
  maestro.reset();
  EXPECT_EQ(otro->CF_Interpolado(3), v);
  EXPECT_EQ(clon->CF_Estrella(2), -1234.5);
  clon.reset();
  EXPECT_EQ(otro->CF_Interpolado(3), v);
}

TEST(AdminEstados, DeterministicModeAnswersFromTheController) {
  auto a = std::make_unique<TAdminEstados>(2, 1, 4);
  a->Registrar_Continua(0, 3, "A", "u", 0, 2);
  a->Registrar_Continua(1, 3, "B", "u", 0, 2);
  a->Registrar_Discreta(0, 2, "D", "u");
  // A table handed in from outside is refused in deterministic mode, and the refusal leaves no
  // grid behind.
  EXPECT_EQ(mensajeDe([&] {
              a->ClearElEspacioTiempo(TFecha(), TFecha(), std::make_shared<TMatOfNReal>(6, TDAofNReal(18)), true, 24);
            }),
            "TAdminEstados.ClearElEspacioTiempo ... deterministico  and ( costofuturo <> nil ) no es posible");
  EXPECT_EQ(a->constelacion, nullptr);
  a->ClearElEspacioTiempo(TFecha(), TFecha(), nullptr, true, 24);
  // The grid shrinks to 2 rows, while the controller holds 4 + 1 = 5 records, one for each of the
  // time points 1 to 5.
  EXPECT_EQ(a->constelacion->nPuntosT, 2);
  ASSERT_NE(a->controlador, nullptr);
  EXPECT_EQ(a->controlador->registros.size(), 5u);

  // Records count from 0 and time points from 1, so time point k is record k - 1.
  auto& r = *a->controlador->registros[2];  // time point 3
  r.valorCF = 77;
  r.gradContinuas = {-4, -5};
  r.gradDiscretas = {9};
  EXPECT_EQ(a->CF_Interpolado(3), 77);
  NReal dInc, dDec, peso;
  int32_t borde;
  a->dCF_InterpoladoBruto(1, 3, dInc, dDec, borde, peso);
  // The record has one gradient per variable, so it serves as the slope in both directions, with
  // no border rule applied.
  EXPECT_EQ(dInc, -5);
  EXPECT_EQ(dDec, -5);
  EXPECT_EQ(borde, 0);
  EXPECT_EQ(peso, 0);
  a->dCF_Interpolado(0, 3, dInc, dDec);
  EXPECT_EQ(dInc, -4);
  EXPECT_EQ(dDec, -4);
  // The stored discrete gradient is returned as it is, whatever the sign of the step: -1 also
  // gives 9.
  EXPECT_EQ(a->deltaCF_DiscretaInterpolado(0, 3, -1), 9);

  // Beyond the records: row 1 of the two-row grid.
  a->constelacion->setCF(1, 0, 11);
  // The state of star 0, where the 11 was just written.
  a->xr = {0, 0};
  a->xd = {0};
  // Time point 6 is past the 5 records, so the answer comes from the grid.
  EXPECT_EQ(a->CF_Interpolado(6), 11);

  // Operations without a deterministic answer raise rather than leave the grid.
  EXPECT_NE(mensajeDe([&] { a->CF_Estrella(3); }).find("en modo determinístico la fila 3 no existe"),
            std::string::npos);
  EXPECT_THROW(a->dCF_Estrella(0, 3, dInc, dDec), std::runtime_error);
  EXPECT_THROW(a->deltaCF_Continua(0, 3, 0.1), std::runtime_error);
  EXPECT_THROW(a->deltaCF_DosContinuas(0, 1, 3, 0.1, 0.1), std::runtime_error);
  EXPECT_THROW(a->deltaCF_DiscretaEstrella(0, 3, 1), std::runtime_error);
  EXPECT_THROW(a->SetCF_Estrella(3, 1), std::runtime_error);
  EXPECT_THROW(a->Ecualizar(2), std::runtime_error);
  EXPECT_THROW(a->LlenarConUltimoFrame(), std::runtime_error);
  // Time point 0 has no record, since the records start at time point 1.
  EXPECT_THROW(a->CF_Interpolado(0), std::runtime_error);
  // Row 1 does exist in the 2-row grid, so a query by star still works there.
  EXPECT_EQ(a->CF_Estrella(1), 11);

  // A clone answers the same, from the same controller.
  auto c = a->Clonar();
  EXPECT_TRUE(c->deterministico);
  EXPECT_EQ(c->controlador, a->controlador);
  EXPECT_EQ(c->CF_Interpolado(3), 77);
  // Written through the original's record and seen by the clone, because both point to one
  // controller.
  r.valorCF = 78;
  EXPECT_EQ(c->CF_Interpolado(3), 78);
}

TEST(AdminEstados, QueriesWithoutAGridRaise) {
  TAdminEstados a(1, 0, 2);
  // The message names the missing call, so using the administrator too early gives a clear error
  // instead of reading through a null grid.
  EXPECT_NE(mensajeDe([&] { a.CF_Interpolado(1); }).find("falta ClearElEspacioTiempo"), std::string::npos);
  EXPECT_THROW(a.SiguienteEstrella(), std::runtime_error);
  EXPECT_THROW(a.GuardarEnArchivo("/nonexistent/x.bin"), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
