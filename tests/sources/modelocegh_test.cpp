/*
 * Checks how a CEGH model is read from text, prepared, saved to a binary cache and read back, and
 * how loaded models are shared by name. Small matrix helpers test the noise matrices against the
 * equations that define them, not against stored numbers. The file tests write a TModeloPrueba or
 * raw text into a temporary folder, load it and compare fields, a second load or an error message.
 * File times decide between text and cache, so the tests that depend on that choice set them, and
 * versionFormato then tells which one was read: 4 for the cache, 0 or 1 for these texts.
 */
#include "sources/modelocegh.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "model/fechas.h"
#include "tests/sources/ceghprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TFilas;
using prueba::TModeloPrueba;
using pruebas::CarpetaTemporal;
using ::testing::HasSubstr;

// TMatR counts from 1 and the rows from 0, hence the shift. The width comes from the first row, so
// no later row may be shorter; an empty list gives a 0 × 0 matrix.
TMatR matriz(const TFilas& f) {
  TMatR m(static_cast<int32_t>(f.size()), f.empty() ? 0 : static_cast<int32_t>(f[0].size()));
  for (int32_t i = 1; i <= m.nf; ++i)
    for (int32_t j = 1; j <= m.nc; ++j) m.setElem(i, j, f[i - 1][j - 1]);
  return m;
}

// a·bᵀ (transpuesta = true) or a·b.
TMatR producto(const TMatR& a, const TMatR& b, bool transpuesta) {
  // The inner sizes must agree: a.nc equals b.nc when b is transposed and b.nf otherwise. With no
  // inner columns the sum is empty and the result is all zeros, which the n = 1 case below relies
  // on.
  TMatR r(a.nf, transpuesta ? b.nf : b.nc);
  for (int32_t i = 1; i <= r.nf; ++i)
    for (int32_t j = 1; j <= r.nc; ++j) {
      NReal s = 0;
      for (int32_t k = 1; k <= a.nc; ++k) s += a.getElem(i, k) * (transpuesta ? b.getElem(j, k) : b.getElem(k, j));
      r.setElem(i, j, s);
    }
  return r;
}

// Loops over the size of a, so b must be at least as large; esperarIguales checks the sizes first.
NReal maxDif(const TMatR& a, const TMatR& b) {
  NReal d = 0;
  for (int32_t i = 1; i <= a.nf; ++i)
    for (int32_t j = 1; j <= a.nc; ++j) d = std::max(d, std::fabs(a.getElem(i, j) - b.getElem(i, j)));
  return d;
}

NReal maxAbs(const TMatR& a) {
  NReal d = 0;
  for (int32_t i = 1; i <= a.nf; ++i)
    for (int32_t j = 1; j <= a.nc; ++j) d = std::max(d, std::fabs(a.getElem(i, j)));
  return d;
}

// Two nulls count as equal, one null does not. The comparison is exact, with no tolerance. A
// failed ASSERT leaves only this helper, so the caller goes on to its next matrix.
void esperarIguales(const TMatR* a, const TMatR* b, const std::string& que) {
  SCOPED_TRACE(que);
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (!a) return;
  ASSERT_EQ(a->nf, b->nf);
  ASSERT_EQ(a->nc, b->nc);
  EXPECT_EQ(maxDif(*a, *b), 0.0);
}

// A random filter whose A has spectral radius below 0.9 (its ∞-norm is).
std::pair<TMatR, TMatR> filtroAleatorio(int32_t n, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  TMatR A(n, n), B(n, n);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      A.setElem(i, j, u(g));
      // Only the lower triangle of B is filled, the part the filter itself uses.
      if (j <= i) B.setElem(i, j, u(g));
    }
  NReal norma = 0;
  for (int32_t i = 1; i <= n; ++i) {
    NReal s = 0;
    for (int32_t j = 1; j <= n; ++j) s += std::fabs(A.getElem(i, j));
    norma = std::max(norma, s);
  }
  // Scales every row by the same factor so that the largest absolute row sum becomes 0.9; a norm
  // of 1.8, for instance, halves A. No eigenvalue can exceed that norm, so a stationary covariance
  // exists for every matrix drawn.
  for (int32_t i = 1; i <= n; ++i) A.getFila(i).escalarDesde(1, 0.9 / norma);
  return {std::move(A), std::move(B)};
}

// ---------------------------------------------------------------------------
// Noise matrices against their defining properties.

TEST(ModeloCEGH, CovarianzaEstacionariaCumpleLaEcuacionDeLyapunov) {
  // The fixed seed gives the same filters on every run. Size 1 is included because one reduced
  // variable then leaves no noise direction at all.
  std::mt19937 g(7);
  for (int32_t n : {1, 2, 3, 5}) {
    for (int rep = 0; rep < 4; ++rep) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", caso " + std::to_string(rep));
      auto [A, B] = filtroAleatorio(n, g);
      auto sigma = covarianzaEstacionaria(A, B);
      ASSERT_NE(sigma, nullptr);
      // Σ = AΣAᵀ + BBᵀ.
      TMatR derecha = producto(producto(A, *sigma, false), A, true);
      const TMatR bbt = producto(B, B, true);
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) derecha.acumElem(i, j, bbt.getElem(i, j));
      // The tolerance grows with Σ but never falls below 1e-10, so small covariances are not held
      // to less than rounding allows.
      EXPECT_LT(maxDif(*sigma, derecha), 1e-10 * std::max(1.0, maxAbs(*sigma)));
      // S·Sᵀ = Σ.
      auto S = Matriz_RUIDA(A, B, nullptr, nullptr);
      ASSERT_NE(S, nullptr);
      EXPECT_LT(maxDif(producto(*S, *S, true), *sigma), 1e-9 * std::max(1.0, maxAbs(*sigma)));
      // With a reducer: unit stationary variance, E still its pseudo-inverse, M·C = 0.
      TMatR M(1, n), E(n, 1);
      // The reducer is the row (2, 3, ...). Dividing its transpose by its squared length gives the
      // pseudo-inverse: for n = 2 the length is 13 and E = (2/13, 3/13), so M·E = 1.
      for (int32_t j = 1; j <= n; ++j) M.setElem(1, j, 1.0 + j);
      const NReal s = M.getFila(1).normaCuadrada();
      for (int32_t j = 1; j <= n; ++j) E.setElem(j, 1, M.getElem(1, j) / s);
      // M and E are passed by pointer and come back rescaled in place; the checks below use the
      // new values.
      auto C = Matriz_RUIDA(A, B, &E, &M);
      ASSERT_NE(C, nullptr);
      // One of the n directions belongs to the reduced variable, which leaves n − 1 for the noise.
      EXPECT_EQ(C->nc, n - 1);
      EXPECT_NEAR(producto(producto(M, *sigma, false), M, true).getElem(1, 1), 1.0, 1e-9);
      EXPECT_NEAR(producto(M, E, false).getElem(1, 1), 1.0, 1e-12);
      // Noise that enters through C must not move the reduced variable.
      EXPECT_LT(maxAbs(producto(M, *C, false)), 1e-9);
      // C's columns, mapped back through S, are orthonormal noise directions:
      // C·Cᵀ + (the reduced part) = Σ.
      TMatR ccT = producto(*C, *C, true);
      // Since M·Σ·Mᵀ is now 1, the outer product of this column with itself is the share of Σ that
      // the reduced variable explains. For n = 1, C has no columns and this term alone must give
      // Σ.
      const TMatR sm = producto(*sigma, M, true);  // Σ·mᵀ (n × 1)
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) ccT.acumElem(i, j, sm.getElem(i, 1) * sm.getElem(j, 1));
      EXPECT_LT(maxDif(ccT, *sigma), 1e-8 * std::max(1.0, maxAbs(*sigma)));
    }
  }
}

TEST(ModeloCEGH, CovarianzaDeUnAR1Escalar) {
  // In one dimension the equation reads σ = a²σ + b², so σ = b²/(1 − a²). For a = −0.5 and b = 0.3
  // that is 0.09/0.75 = 0.12.
  for (const auto& [a, b] : {std::pair{0.8, 1.0}, {0.0, 2.0}, {-0.5, 0.3}}) {
    auto sigma = covarianzaEstacionaria(matriz({{a}}), matriz({{b}}));
    ASSERT_NE(sigma, nullptr);
    EXPECT_NEAR(sigma->getElem(1, 1), b * b / (1 - a * a), 1e-12);
  }
  // A unit root leaves K singular: no noise matrices, no error.
  EXPECT_EQ(covarianzaEstacionaria(matriz({{1.0}}), matriz({{1.0}})), nullptr);
  // A shape that cannot have a stationary covariance also answers null and does not throw.
  EXPECT_EQ(Matriz_RUIDA(matriz({{1.0, 0.0}}), matriz({{1.0}}), nullptr, nullptr), nullptr);  // A not square
}

// ---------------------------------------------------------------------------
// Loading, preparation and the period of a date.

TModeloPrueba ruidoBlanco(size_t n) {
  std::vector<std::string> s;
  for (size_t i = 0; i < n; ++i) s.push_back("s" + std::to_string(i + 1));
  // With A zero and B the identity the stationary covariance is the identity, so tests can work
  // out the normalised matrices by hand.
  auto m = prueba::modeloPrimerOrden(s, prueba::identidad(n, 0.0), prueba::identidad(n));
  return m;
}

TEST(ModeloCEGH, RuidoBlancoNormalizaElReductorYCompleta) {
  CarpetaTemporal c;
  auto def = ruidoBlanco(3);
  // The first row has length 2 and the second √2. Dividing by these gives the 1 and 1/√2 expected
  // below.
  def.reducidas = {{"r1", {2, 0, 0}, {0.5, 0.5}}, {"r2", {1, 1, 0}, {0.25, 0.5, 0.25}}};
  TModeloCEGH m(prueba::escribirModelo(c, "m.txt", def));
  EXPECT_EQ(m.ordenFiltro, 1);
  ASSERT_NE(m.raizCovarianza, nullptr);
  EXPECT_LT(maxDif(producto(*m.raizCovarianza, *m.raizCovarianza, true), *TMatR::CrearIdentidad(3)), 1e-12);
  // Σ = I: each normalised row has unit length, E its pseudo-inverse column.
  for (int32_t i = 1; i <= 2; ++i) EXPECT_NEAR(m.reductor->getFila(i).norma2(), 1.0, 1e-12);
  EXPECT_NEAR(m.reductor->getElem(1, 1), 1.0, 1e-12);
  EXPECT_NEAR(m.reductor->getElem(2, 1), 1 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(producto(*m.reductor, *m.expansor, false).getElem(2, 2), 1.0, 1e-12);
  ASSERT_NE(m.completador, nullptr);
  // Three series less two reduced variables leave a single noise direction.
  EXPECT_EQ(m.completador->nc, 1);
  EXPECT_LT(maxAbs(producto(*m.reductor, *m.completador, false)), 1e-12);
  EXPECT_EQ(m.nVarsReducidas, 2);
  EXPECT_EQ(m.nombresReducidas, (TDAofString{"r1", "r2"}));
  // The number of points of each reduced variable is the number of its weights.
  EXPECT_EQ(m.nPuntosReducidas, (TDAofNInt{2, 3}));
  EXPECT_EQ(m.pesosReducidas[1], (TDAofNReal{0.25, 0.5, 0.25}));
  EXPECT_TRUE(m.advertencias.empty());
}

TEST(ModeloCEGH, SegundoOrdenSinMatricesDeRuido) {
  CarpetaTemporal c;
  TModeloPrueba def;
  def.series = {"a", "b", "c"};
  // Three rows by six columns: two blocks of three series, hence order 2 and a state of 6. A[0][3]
  // is the first entry of the second block.
  TFilas A(3, std::vector<double>(6, 0.0));
  A[0][0] = 0.5;
  A[0][3] = 0.2;
  def.filtros = {{A, prueba::identidad(3), true}};
  def.reducidas = {{"r", {3, 0, 0, 0, 0, 0}, {0.5, 0.5}}};
  TModeloCEGH m(prueba::escribirModelo(c, "m.txt", def));
  EXPECT_EQ(m.dimEstado(), 6);
  EXPECT_EQ(m.ordenFiltro, 2);
  // A is not square here, so there is no stationary covariance. That is not an error: the model
  // loads without noise matrices.
  EXPECT_EQ(m.raizCovarianza, nullptr);
  EXPECT_EQ(m.completador, nullptr);
  // With no covariance to normalise by, the reducer keeps its 3, and the expander is the plain
  // pseudo-inverse, 3/9 = 1/3.
  EXPECT_EQ(m.reductor->getElem(1, 1), 3.0);  // as read
  EXPECT_NEAR(m.expansor->getElem(1, 1), 1.0 / 3.0, 1e-15);
}

TEST(ModeloCEGH, FiltroUsaSoloElTrianguloInferiorDeB) {
  CarpetaTemporal c;
  // The sevens lie above the diagonal of B; any of them reaching a result would spoil the sums
  // below.
  auto def = prueba::modeloPrimerOrden({"a", "b", "c"}, {{0.5, 0, 0}, {0, 0, 0}, {0, 0, 1}},
                                       {{1, 7, 7}, {2, 3, 7}, {4, 5, 6}});
  TDAofString avisos;
  TModeloCEGH m(prueba::escribirModelo(c, "triangular.txt", def), [&](const std::string& a) { avisos.push_back(a); });
  const NReal X[3] = {2, 0, 10}, W[3] = {1, 10, 100};
  // 0.5 · 2 from A plus 1 · 1 from B; the two sevens of the row add nothing.
  EXPECT_DOUBLE_EQ(m.valorFiltrado(1, X, W, 0), 1.0 + 1.0);
  EXPECT_DOUBLE_EQ(m.valorFiltrado(2, X, W, 0), 2.0 + 30.0);
  // The last row uses all of B: 10 + 4 · 1 + 5 · 10 + 6 · 100 = 664.
  EXPECT_DOUBLE_EQ(m.valorFiltrado(3, X, W, 0), 10.0 + 4 + 50 + 600);
  // 10 from A plus the 0.5; the 654 of noise disappears under the final 0.0.
  EXPECT_DOUBLE_EQ(m.valorFiltradoSesgado(3, X, W, 0, 0.5, 0.0), 10.5);
  // The entries above the diagonal are kept and reported, naming file and filter.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_THAT(avisos[0], HasSubstr("triangular.txt, filtro 1"));
  EXPECT_THAT(avisos[0], HasSubstr("sobre la diagonal"));
  // Each warning goes to the callback and is also kept in the model.
  EXPECT_EQ(m.advertencias, avisos);
}

TEST(ModeloCEGH, PeriodoDeUnaFecha) {
  CarpetaTemporal c;
  // The file name carries the step and the number of periods, so a cache left by one case cannot
  // serve a case with other values.
  const auto modelo = [&](int h, int nPeriodos) {
    auto def = ruidoBlanco(1);
    def.durPasoHoras = h;
    def.nPeriodos = nPeriodos;
    def.nPuntos = 3;
    return std::make_unique<TModeloCEGH>(
        prueba::escribirModelo(c, "p" + std::to_string(h) + "_" + std::to_string(nPeriodos) + ".txt", def));
  };
  // periodo counts from 0.
  struct Caso {
    int h, nPeriodos;
    TFecha fecha;
    int32_t periodo;
  };
  // Hourly steps count hours of the year: 2 January at 05:00 is 24 + 5 = 29. Weekly and longer
  // steps divide the days elapsed: 16 January is 15 days in, and 15/14 gives 1. For 20 February 50
  // days have passed, 50/7 gives 7, and 7 mod 4 is 3. With a step of 730 hours and 12 periods the
  // month decides, so March is 2.
  const Caso casos[] = {
      {24, 365, F(2024, 12, 31), 364},  // day 366 of a leap year, like 30 December
      {24, 365, F(2024, 12, 30), 364}, {24, 365, F(2023, 1, 1), 0},
      {24, 7, F(2023, 1, 1), 0},  // a Sunday
      {24, 7, F(2023, 1, 7), 6},  // a Saturday
      {730, 12, F(2023, 3, 17), 2},    {168, 52, F(2023, 1, 9), 1},
      {1, 8760, F(2023, 1, 2, 5), 29}, {336, 26, F(2023, 1, 16), 1},
      {672, 13, F(2023, 2, 10), 1},    {168, 4, F(2023, 2, 20), 3},  // week 8, taken mod nPeriodos
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::to_string(k.h) + " h, " + k.fecha.AsStrYMD());
    EXPECT_EQ(modelo(k.h, k.nPeriodos)->kSelectorDeformador(k.fecha), k.periodo);
  }
  // A 48-hour model loads without trouble; the error comes only when the period of a date is asked
  // for.
  auto m48 = modelo(48, 1);
  for (const TFecha& f : {F(2023, 1, 1), F(2030, 6, 5)}) {
    try {
      m48->kSelectorDeformador(f);
      // Reached only if the call did not throw; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "kSelectorDeformador, no especificado para dh:48");
    }
  }
}

TEST(ModeloCEGH, DeformadoresLlevanYTraenDelEspacioGaussiano) {
  CarpetaTemporal c;
  auto def = ruidoBlanco(2);
  def.nPuntos = 5;
  def.nPeriodos = 2;
  // Here i and k count from 0, while deformar and desdeformar count series and periods from 1.
  // Series 2 in period 2 therefore has base 100 · 2 + 10 = 210 and samples 210 to 214.
  def.muestras = [](int i, int k) {
    const double base = 100.0 * (i + 1) + 10.0 * k;
    return std::vector<double>{base + 4, base, base + 1, base + 3, base + 2};  // sorted when built
  };
  TModeloCEGH m(prueba::escribirModelo(c, "d.txt", def));
  EXPECT_NEAR(m.deformar(1, 1, 0.0), 102.0, 1e-9);  // the median
  EXPECT_NEAR(m.deformar(2, 2, 0.0), 212.0, 1e-9);
  // Series 1 in period 2 runs from 110 to 114, and 3.69 is already close enough to the top end for
  // 114 within 0.001.
  EXPECT_NEAR(m.deformar(1, 2, 3.69), 114.0, 1e-3);  // the largest sample
  EXPECT_NEAR(m.deformar(1, 1, -3.69), 100.0, 1e-3);
  // distribucionPorIntegral gives k/n at the k-th sample: 3/5 at the third.
  EXPECT_NEAR(m.desdeformar(1, 1, 102.0), m.normal->inversa(0.6), 1e-12);
  EXPECT_NEAR(m.desdeformar(1, 1, 150.0), 3.69, 1e-12);  // beyond the last sample
  // Series 2 in period 1 starts at 200, so 150 lies below every sample and takes the lower limit.
  EXPECT_NEAR(m.desdeformar(2, 1, 150.0), -3.69, 1e-12);
}

TEST(ModeloCEGH, ErroresDePreparacion) {
  CarpetaTemporal c;
  auto def = ruidoBlanco(2);
  // The second row is all zeros and cannot be scaled to unit variance. The error has to name that
  // row, counted from 1, and the file.
  def.reducidas = {{"r1", {1, 0}, {0.5, 0.5}}, {"r2", {0, 0}, {0.5, 0.5}}};
  try {
    TModeloCEGH m(prueba::escribirModelo(c, "nula.txt", def));
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Error de modelo CEGH, la fila: 2 del redutor de estado tiene norma nula."));
    EXPECT_THAT(e.what(), HasSubstr("nula.txt"));
  }
  // A failed load writes no cache.
  EXPECT_FALSE(std::filesystem::exists(c / "nula.bin"));
}

// ---------------------------------------------------------------------------
// Files and cache.

TEST(ModeloCEGH, NombreDelArchivoCache) {
  // Only a dot in the last part of the path can start an extension, and only the last such dot
  // counts. A dot that opens the file name does not, so .caudales gains .bin instead of becoming
  // just .bin.
  const std::pair<const char*, const char*> casos[] = {
      {"modelos/caudales.txt", "modelos/caudales.bin"},
      {"caudales", "caudales.bin"},
      {"caudales.txt", "caudales.bin"},
      {"modelos.v2/caudales", "modelos.v2/caudales.bin"},
      {"./caudales", "./caudales.bin"},
      {"../modelos/caudales.v3.txt", "../modelos/caudales.v3.bin"},
      {"/datos/.ocultos/.caudales", "/datos/.ocultos/.caudales.bin"},
  };
  for (const auto& [modelo, cache] : casos) EXPECT_EQ(nombreArchivoCacheCEGH(modelo), cache) << modelo;
}

// The deformers of a model against the samples written in its text.
void esperarDeformadoresCodificados(const TModeloCEGH& m, const TModeloPrueba& def) {
  const std::vector<double> identidad = prueba::cuantilesNormales(def.nPuntos);
  for (int i = 0; i < m.nSeries; ++i)
    for (int k = 0; k < m.nPeriodos; ++k) {
      // A definition without samples of its own stands for the normal quantiles.
      std::vector<double> v = def.muestras ? def.muestras(i, k) : identidad;
      std::sort(v.begin(), v.end());
      // The codes run from −32500 to 32500, that is 65000 steps over the range of the samples, and
      // rounding to the nearest code errs by half a step at most. For samples from 0 to 65 the
      // step is 0.001 and the bound 0.0005.
      const double medioPaso = (v.back() - v.front()) / 65000 / 2;
      const TVectR& d = m.deformadores[static_cast<size_t>(i)][static_cast<size_t>(k)]->muestras();
      // ASSERT, because the loop below indexes v by the deformer's length; d counts from 1 and v
      // from 0.
      ASSERT_EQ(d.n, static_cast<int32_t>(v.size()));
      for (int32_t j = 1; j <= d.n; ++j)
        EXPECT_LE(std::fabs(d[j] - v[static_cast<size_t>(j - 1)]), medioPaso * 1.000001);
    }
}

// Field by field and exact. versionFormato is left out on purpose: it differs between a model read
// from text and the same model read from its cache.
void esperarModelosIguales(const TModeloCEGH& a, const TModeloCEGH& b) {
  EXPECT_EQ(a.nSeries, b.nSeries);
  EXPECT_EQ(a.nombresSeries, b.nombresSeries);
  EXPECT_EQ(a.nPeriodos, b.nPeriodos);
  EXPECT_EQ(a.durPasoHoras, b.durPasoHoras);
  EXPECT_EQ(a.ordenFiltro, b.ordenFiltro);
  for (size_t i = 0; i < a.deformadores.size(); ++i)
    for (size_t k = 0; k < a.deformadores[i].size(); ++k)
      EXPECT_EQ(a.deformadores[i][k]->muestras().pv, b.deformadores[i][k]->muestras().pv);
  esperarIguales(a.A.get(), b.A.get(), "A");
  esperarIguales(a.B.get(), b.B.get(), "B");
  // The per-period lists are walked with one index taken from filtrosA, so reductores,
  // completadores and raicesCovarianza must be as long as it is.
  ASSERT_EQ(a.filtrosA.size(), b.filtrosA.size());
  for (size_t k = 0; k < a.filtrosA.size(); ++k) {
    esperarIguales(a.filtrosA[k].get(), b.filtrosA[k].get(), "filtrosA");
    esperarIguales(a.filtrosB[k].get(), b.filtrosB[k].get(), "filtrosB");
    esperarIguales(a.reductores[k].get(), b.reductores[k].get(), "reductores");
    esperarIguales(a.completadores[k].get(), b.completadores[k].get(), "completadores");
    esperarIguales(a.raicesCovarianza[k].get(), b.raicesCovarianza[k].get(), "raicesCovarianza");
  }
  esperarIguales(a.reductor.get(), b.reductor.get(), "reductor");
  esperarIguales(a.expansor.get(), b.expansor.get(), "expansor");
  esperarIguales(a.completador.get(), b.completador.get(), "completador");
  esperarIguales(a.raizCovarianza.get(), b.raizCovarianza.get(), "raizCovarianza");
  EXPECT_EQ(a.nombresReducidas, b.nombresReducidas);
  EXPECT_EQ(a.nPuntosReducidas, b.nPuntosReducidas);
  EXPECT_EQ(a.pesosReducidas, b.pesosReducidas);
  EXPECT_EQ(a.nVE, b.nVE);
  esperarIguales(a.Raux.get(), b.Raux.get(), "Raux");
}

// Sets access and modification time alike, with no fraction of a second, so tests can make two
// files exactly the same age.
void tocar(const std::string& archivo, time_t segundos) {
  timespec t[2] = {{segundos, 0}, {segundos, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, archivo.c_str(), t, 0), 0);
}

// Whole seconds only; the nanoseconds are dropped.
time_t mtime(const std::string& archivo) {
  struct stat st {};
  stat(archivo.c_str(), &st);
  return st.st_mtim.tv_sec;
}

// Has every optional block: version line, filter count, a reduced variable with three weights and
// a 2 × 2 Raux. The damage tests cut and patch its text and its cache, so changing a number here
// can break the patterns and offsets they use.
TModeloPrueba modeloCompleto() {
  auto def = prueba::modeloPrimerOrden({"caudal", "viento"}, {{0.6, 0.1}, {0.0, 0.3}}, {{1.0, 0.0}, {0.4, 0.8}});
  def.nPeriodos = 3;
  def.nPuntos = 7;
  def.muestras = [](int i, int k) {
    std::vector<double> v;
    // Powers of 1.7 are unevenly spaced, so most samples fall between two codes and the rounding
    // is really exercised.
    for (int j = 0; j < 7; ++j) v.push_back(std::pow(1.7, j) * (i + 1) + 0.123456789 * k);
    return v;
  };
  def.reducidas = {{"XRed1", {1.0, 0.5}, {0.3, 0.4, 0.3}}};
  def.raux = {{1.0, 0.0}, {0.25, 0.75}};
  return def;
}

TEST(ModeloCEGH, TextoCacheYModeloCoinciden) {
  CarpetaTemporal c;
  const TModeloPrueba def = modeloCompleto();
  const std::string archivo = prueba::escribirModelo(c, "modelo.txt", def);
  TModeloCEGH deTexto(archivo);
  EXPECT_EQ(deTexto.versionFormato, 1);
  ASSERT_TRUE(std::filesystem::exists(c / "modelo.bin"));
  // The cache is newer than the text, so the next load reads it.
  tocar(archivo, mtime(c / "modelo.bin") - 10);
  TModeloCEGH deCache(archivo);
  EXPECT_EQ(deCache.versionFormato, 4);
  // The cache keeps the samples as rounded 16-bit codes, yet equality is exact, so the model read
  // from text must hold the rounded samples too and not the ones written in the file.
  esperarModelosIguales(deTexto, deCache);
  esperarDeformadoresCodificados(deCache, def);
  EXPECT_EQ(deCache.nVE, 2);
  EXPECT_EQ(deCache.Raux->getElem(2, 2), 0.75);
  EXPECT_EQ(deCache.A->getElem(1, 2), 0.1);
  EXPECT_EQ(deCache.B->getElem(2, 1), 0.4);
  // Identical numbers whichever file the model came from.
  EXPECT_EQ(deTexto.deformar(2, 3, 0.37), deCache.deformar(2, 3, 0.37));
  EXPECT_EQ(deTexto.desdeformar(1, 2, 3.3), deCache.desdeformar(1, 2, 3.3));
}

TEST(ModeloCEGH, CodificacionDeLosDeformadores) {
  CarpetaTemporal c;
  auto def = ruidoBlanco(2);
  def.nPuntos = 3;
  // The second series is given out of order; its codes must come out ascending.
  def.muestras = [](int i, int) { return i == 0 ? std::vector<double>{5, 5, 5} : std::vector<double>{0, 65, 32.5}; };
  def.lineaReducidas = false;  // the file ends after the filters
  TModeloCEGH m(prueba::escribirModelo(c, "cod.txt", def));
  EXPECT_EQ(m.nVarsReducidas, 0);
  const std::string b = m.serializar();
  // The readers copy bytes with memcpy because the fields sit at offsets that need not be aligned
  // for their types.
  const auto int32En = [&b](size_t p) {
    int32_t v;
    std::memcpy(&v, b.data() + p, 4);
    return v;
  };
  const auto realEn = [&b](size_t p) {
    double v;
    std::memcpy(&v, b.data() + p, 8);
    return v;
  };
  const auto int16En = [&b](size_t p) {
    int16_t v;
    std::memcpy(&v, b.data() + p, 2);
    return v;
  };
  // The header is six 32-bit integers: the mark −1, the format version, then the numbers of
  // series, periods and points, and the step in hours. That is 24 bytes, where the first series
  // starts.
  EXPECT_EQ(int32En(0), -1);
  EXPECT_EQ(int32En(4), 4);
  EXPECT_EQ(int32En(8), 2);
  EXPECT_EQ(int32En(12), 1);
  EXPECT_EQ(int32En(16), 3);
  EXPECT_EQ(int32En(20), 168);
  // Series "s1": constant samples give scale 1 and codes 0.
  size_t p = 24;
  EXPECT_EQ(int32En(p), 2);
  EXPECT_EQ(b.substr(p + 4, 2), "s1");
  p += 6;
  // A range of 0 would give a scale of 0, by which no sample could be divided; 1 is stored instead
  // and the centre carries the value.
  EXPECT_EQ(realEn(p), 1.0);
  EXPECT_EQ(realEn(p + 8), 5.0);
  EXPECT_EQ(int16En(p + 16), 0);
  EXPECT_EQ(int16En(p + 20), 0);
  // 8 bytes of scale, 8 of centre and three codes of 2 bytes make 22.
  p += 22;
  // Series "s2": 0 .. 65 gives scale 0.001; 0, 32.5, 65 are −32500, 0, 32500.
  EXPECT_EQ(int32En(p), 2);
  p += 6;
  // The scale is 65/65000 and the centre the middle of the range, 32.5, so the first sample
  // becomes (0 − 32.5)/0.001 = −32500.
  EXPECT_DOUBLE_EQ(realEn(p), 0.001);
  EXPECT_EQ(realEn(p + 8), 32.5);
  EXPECT_EQ(int16En(p + 16), -32500);
  EXPECT_EQ(int16En(p + 18), 0);
  EXPECT_EQ(int16En(p + 20), 32500);
  p += 22;
  // One filter of 2 × 2, then no reduced variable and no Raux.
  EXPECT_EQ(int32En(p), 1);
  // Skips the count (4 bytes), the two dimensions (8) and the four doubles of each matrix (2 · 4 ·
  // 8 = 64).
  p += 4 + 8 + 2 * 4 * 8;
  EXPECT_EQ(int32En(p), 0);
  EXPECT_EQ(int32En(p + 4), 0);
  EXPECT_EQ(b.size(), p + 8);
  // Equal samples come back exactly.
  EXPECT_EQ(m.deformadores[0][0]->muestras().pv, (TDAofNReal{0, 5, 5, 5}));
  // Decoded as 32500 · 0.001 + 32.5 = 65.
  EXPECT_EQ(m.deformadores[1][0]->muestras()[3], 65.0);
}

TEST(ModeloCEGH, FrescuraDelCache) {
  CarpetaTemporal c;
  auto def = modeloCompleto();
  const std::string archivo = prueba::escribirModelo(c, "f.txt", def);
  const std::string cache = c / "f.bin";
  const time_t ahora = time(nullptr);
  struct Caso {
    const char* que;
    time_t texto, cache;
    int32_t version;
  };
  const time_t antesDe2013 = 1300000000;  // March 2011
  // The cache is used only when strictly newer than the text and not older than the date limit.
  // The last column tells which file was read: 4 for the cache, 1 for the text.
  const Caso casos[] = {
      {"caché más nueva que el texto", ahora - 100, ahora - 50, 4},
      {"texto tocado después de la caché", ahora - 10, ahora - 50, 1},
      {"caché de la misma fecha que el texto", ahora - 50, ahora - 50, 1},
      {"caché anterior al 14 de octubre de 2013", antesDe2013 - 100, antesDe2013, 1},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    { TModeloCEGH m(archivo); }  // writes a fresh cache
    // The times are set after the load above, since that load may write the cache and change its
    // date.
    tocar(archivo, k.texto);
    tocar(cache, k.cache);
    TModeloCEGH m(archivo);
    EXPECT_EQ(m.versionFormato, k.version);
    // A re-read rewrites the cache, which is then newer than the text.
    if (k.version == 1) {
      // The text was dated in the past and the cache has just been written, so the next load can
      // use it.
      EXPECT_GT(mtime(cache), k.texto);
    }
  }
  // A cache without its model file is never used.
  std::filesystem::remove(archivo);
  try {
    TModeloCEGH m(archivo);
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Datos sintetizador, NO Encuentro el archivo:" + archivo);
  }
}

TEST(ModeloCEGH, CacheDaniadaSeDescartaYSeReconstruye) {
  CarpetaTemporal c;
  const auto def = modeloCompleto();
  const std::string archivo = prueba::escribirModelo(c, "m.txt", def);
  const std::string cache = c / "m.bin";
  const TModeloCEGH referencia(archivo);
  // The bytes of a sound cache; every damaged case is derived from them, and the rebuilt cache
  // must match them exactly.
  const std::string sana = pruebas::leerArchivo(cache);
  // Overwrites one 32-bit field. The offsets follow the header: 4 is the version, 8 the series, 12
  // the periods, 16 the points and 24 the length of the first name.
  const auto conInt32 = [&sana](size_t p, int32_t v) {
    std::string b = sana;
    std::memcpy(b.data() + p, &v, 4);
    return b;
  };
  struct Caso {
    const char* que;
    std::string bytes;
    const char* mensaje;
  };
  // Counts are checked against the bytes that remain before anything is read with them. A cut at
  // byte 60 falls inside the codes of the first deformer, which occupy 50 to 63, yet the message
  // is about nSeries. The filter count is located by its byte pattern 1, 2, 2, given with an
  // explicit length because it contains zero bytes.
  const Caso casos[] = {
      {"vacía", "", "termina antes de lo esperado"},
      {"cortada en la cabecera", sana.substr(0, 10), "termina antes de lo esperado"},
      {"cortada en los deformadores", sana.substr(0, 60), "nSeries = 2 no cabe"},
      {"cortada en Raux", sana.substr(0, sana.size() - 3), "nVE = 2 no cabe"},
      {"con bytes de más", sana + "xyz", "sobran 3 bytes"},
      {"versión desconocida", conInt32(4, 9), "versión de caché desconocida 9"},
      {"nSeries negativo", conInt32(8, -3), "nSeries = -3"},
      {"nPuntos enorme", conInt32(16, 2000000000), "no cabe"},
      // Their product would overflow 64 bits.
      {"nPeriodos y nPuntos máximos", conInt32(16, 2147483647).replace(12, 4, conInt32(12, 2147483647).substr(12, 4)),
       "nSeries = 2 no cabe"},
      {"nombre de longitud enorme", conInt32(24, 1 << 30), "no cabe"},
      {"nombre de longitud negativa", conInt32(24, -5), "longitud negativa"},
      {"nFiltros enorme",
       conInt32(sana.find(std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00", 12)), 1 << 29), "no cabe"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    pruebas::escribirArchivo(cache, k.bytes);
    // The text is made older than the damaged cache; otherwise the cache would be skipped as stale
    // and its contents never examined.
    tocar(archivo, time(nullptr) - 100);
    TDAofString avisos;
    TModeloCEGH m(archivo, [&](const std::string& a) { avisos.push_back(a); });
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_THAT(avisos[0], HasSubstr("TModeloCEGH.LeerDesdeBinario: " + cache));
    EXPECT_THAT(avisos[0], HasSubstr(k.mensaje));
    EXPECT_THAT(avisos[0], HasSubstr("se descarta el archivo " + cache));
    // Damage costs one warning and a reread, never a failed load or a model that differs.
    EXPECT_EQ(m.versionFormato, 1);  // rebuilt from the text
    esperarModelosIguales(m, referencia);
    // Byte for byte the same, so saving the same model twice gives the same file.
    EXPECT_EQ(pruebas::leerArchivo(cache), sana);  // and the cache rewritten
  }
}

TEST(ModeloCEGH, CacheQueNoSePuedeEscribir) {
  CarpetaTemporal c;
  const std::string archivo = prueba::escribirModelo(c, "m.txt", modeloCompleto());
  // A folder where the cache should go stands for a read-only data folder
  // (these tests may run as root, who writes anywhere).
  std::filesystem::create_directory(c / "m.bin");
  TDAofString avisos;
  TModeloCEGH m(archivo, [&](const std::string& a) { avisos.push_back(a); });
  // Failing to save is a warning, not an error: the model read from the text stays usable.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_THAT(avisos[0], HasSubstr("no pude escribir el archivo " + (c / "m.bin")));
  EXPECT_THAT(avisos[0], HasSubstr("se usa el modelo leído de " + archivo));
  EXPECT_EQ(m.nSeries, 2);
  EXPECT_TRUE(std::filesystem::is_directory(c / "m.bin"));
  // Nothing is left behind.
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(c.ruta)) ++n;
  // Only m.txt and the folder m.bin remain; a temporary file left by the failed save would raise
  // the count.
  EXPECT_EQ(n, 2u);
}

// A file at the cache's name that does not open as a cache is somebody's:
// it stays as it is (a link stays a link), the model comes from the text and
// a warning names the file.
TEST(ModeloCEGH, LoQueNoEsUnCacheNoSeSobrescribe) {
  CarpetaTemporal c;
  const std::string archivo = prueba::escribirModelo(c, "m.txt", modeloCompleto());
  const std::string cache = c / "m.bin";
  // Loading the reference also writes a real cache, which each case removes before putting its own
  // file there.
  const TModeloCEGH referencia(archivo);
  pruebas::escribirArchivo(c / "ajeno.txt", "notas del usuario\n");
  struct Caso {
    const char* que;
    bool enlace;
  };
  for (const Caso& k : {Caso{"un archivo de texto", false}, Caso{"un enlace", true}}) {
    SCOPED_TRACE(k.que);
    // remove deletes a link itself and not its target, so ajeno.txt survives into the next pass.
    std::filesystem::remove(cache);
    if (k.enlace)
      std::filesystem::create_symlink(c / "ajeno.txt", cache);
    else
      pruebas::escribirArchivo(cache, "notas del usuario\n");
    // Dated in the future, so the text is newer than whatever stands at the cache's name, and the
    // load has to try to save.
    tocar(archivo, time(nullptr) + 100);  // the text is newer: the cache is due
    TDAofString avisos;
    TModeloCEGH m(archivo, [&](const std::string& a) { avisos.push_back(a); });
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_THAT(avisos[0], HasSubstr("no pude escribir el archivo " + cache));
    EXPECT_THAT(avisos[0], HasSubstr("no es un caché"));
    EXPECT_THAT(avisos[0], HasSubstr("se usa el modelo leído de " + archivo));
    esperarModelosIguales(m, referencia);
    // Checks that the entry is still of the same kind: replacing the link by a regular file would
    // keep the user's notes but lose the link.
    EXPECT_EQ(std::filesystem::is_symlink(cache), k.enlace);
    EXPECT_EQ(pruebas::leerArchivo(cache), "notas del usuario\n");
    EXPECT_EQ(pruebas::leerArchivo(c / "ajeno.txt"), "notas del usuario\n");
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(c.ruta)) ++n;
    // The model, the file or link at the cache's name and ajeno.txt; again no temporary file
    // stays.
    EXPECT_EQ(n, 3u);
  }
}

TEST(ModeloCEGH, CacheEnCarpetaConPunto) {
  CarpetaTemporal c;
  std::filesystem::create_directory(c / "modelos.v2");
  // The file has no extension but its folder has a dot; cutting the whole path at its last dot
  // would give modelos.bin, outside the folder.
  const std::string archivo = prueba::escribirModelo(c, "modelos.v2/caudales", modeloCompleto());
  TModeloCEGH m(archivo);
  EXPECT_TRUE(std::filesystem::exists(c / "modelos.v2/caudales.bin"));
  EXPECT_FALSE(std::filesystem::exists(c / "modelos.bin"));
}

TEST(ModeloCEGH, ArchivosDeTextoMalFormados) {
  CarpetaTemporal c;
  const std::string sano = modeloCompleto().texto();
  // Replaces the first match only. A pattern no longer present in the text is reported here;
  // otherwise the case would quietly load sound text.
  const auto reemplazar = [&sano](const std::string& de, const std::string& a) {
    std::string t = sano;
    const size_t p = t.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return p == std::string::npos ? t : t.replace(p, de.size(), a);
  };
  // Keeps what precedes the first match, as if the file had been cut there.
  const auto cortar = [&sano](const std::string& hasta) { return sano.substr(0, sano.find(hasta)); };
  struct Caso {
    const char* que;
    std::string texto;
    const char* mensaje;
  };
  // Each case breaks one thing, and the expected text shows how precisely the error must point:
  // the line, the series and period, or the filter and row. 1e999 is beyond the range of a double,
  // so it is refused like text that is not a number. Three columns of A are refused because the
  // two series need a multiple of 2.
  const Caso casos[] = {
      {"vacío", "", "el archivo termina antes de nSeries"},
      {"nSeries no entero", reemplazar("NSeries 2", "NSeries dos"), "línea 3: nSeries"},
      {"nSeries cero", reemplazar("NSeries 2", "NSeries 0"), "nSeries = 0"},
      {"nPeriodos negativo", reemplazar("NPeriodos 3", "NPeriodos -1"), "nPeriodos = -1"},
      {"nPuntos enorme", reemplazar("NPuntos 7", "NPuntos 2000000000"), "no cabe en lo que queda del archivo"},
      {"cortado en los deformadores", cortar("p 2"), "el deformador de la serie caudal, período 2"},
      {"muestra que no es número", reemplazar("p 1 ", "p 1 abc "), "el deformador de la serie caudal, período 1"},
      {"muestra infinita", reemplazar("p 1 ", "p 1 1e999 "), "período 1"},
      {"sin filtros", cortar("NFiltros"), "el archivo termina antes de nFiltros"},
      {"nFiltros cero", reemplazar("NFiltros 1", "NFiltros 0"), "nFiltros = 0"},
      {"B con menos columnas que series", reemplazar("NB 2", "NB 1"), "nB = 1 del filtro 1"},
      {"NCOLSA que no es múltiplo", reemplazar("cabecera A B", "NCOLSA 3\ncabecera A B"), "NCOLSA = 3"},
      {"fila de A corta", reemplazar("fila 2 A", "fila 2 A 1 B"), "la fila 2 del filtro 1"},
      {"cortado en el filtro", cortar("fila 2"), "el archivo termina antes de la fila 2 del filtro 1"},
      {"variable reducida con un punto", reemplazar("var 3 XRed1", "var 1 XRed1"),
       "Error!. El mínimo valor para una discretización de una variable de estado es 2 CEGH: "},
      {"faltan pesos", reemplazar("pesos " + prueba::numero(0.3), "pesos"), "los pesos de la variable reducida 1"},
      {"nVE sin rótulo", reemplazar("nVE 2", "filas 2"), "NextParam( nVE ) Leí: filas"},
      {"Raux corta", cortar(prueba::numero(0.25)), "la fila 2 de Raux"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    const std::string archivo = c / "malo.txt";
    // A cache from an earlier case could be read in place of the text and would also make the
    // final check meaningless.
    std::filesystem::remove(c / "malo.bin");
    pruebas::escribirArchivo(archivo, k.texto);
    try {
      TModeloCEGH m(archivo);
      ADD_FAILURE() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("TModeloCEGH.LeerDesdeTexto: " + archivo));
      EXPECT_THAT(e.what(), HasSubstr(k.mensaje));
    }
    // No cache may be written for a model that failed to load.
    EXPECT_FALSE(std::filesystem::exists(c / "malo.bin"));
  }
}

// Counts that one item's size makes impossible: one series in one period
// with a huge deformer, or one filter row with huge A or B, in a file of a
// few hundred bytes.
TEST(ModeloCEGH, CuentasQueElTextoNoPuedeContener) {
  CarpetaTemporal c;
  // The smallest sound model: one series, one period, three samples and a 1 × 1 filter. With every
  // count at 1, only the width of a single item can make the text impossible.
  const std::string sano =
      "VERSION_FORMATO_CEGH 1\nm\nNSeries 1\nNPeriodos 1\nNPuntos 3\nDurPasoHoras 168\n\nserie: q\nperiodo "
      "muestras\np 1 -1 0 1\nfin\nNFiltros 1\nfiltro 1\nNB 1\nmatrices\ncabecera A B\n---\nfila 1 A 0.5 B "
      "1\nfin del filtro\n\nNVarsReducidas 0\n";
  const auto reemplazar = [&sano](const std::string& de, const std::string& a) {
    std::string t = sano;
    const size_t p = t.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    return p == std::string::npos ? t : t.replace(p, de.size(), a);
  };
  struct Caso {
    const char* que;
    std::string texto;
    const char* mensaje;  // empty: loads
  };
  // The message names the count, which is 1, and not the huge width: one deformer of 2000000000
  // samples already exceeds what is left of the file. Refusing there avoids reserving memory for
  // it.
  const Caso casos[] = {
      {"sano", sano, ""},
      {"un deformador enorme", reemplazar("NPuntos 3", "NPuntos 2000000000"), "nSeries × nPeriodos = 1 no cabe"},
      {"A enorme", reemplazar("cabecera", "NCOLSA 2000000000\ncabecera"), "las filas del filtro 1 = 1 no cabe"},
      {"B enorme", reemplazar("NB 1", "NB 2000000000"), "las filas del filtro 1 = 1 no cabe"},
      {"A y B enormes", reemplazar("NB 1\nmatrices\n", "NB 2000000000\nmatrices\nNCOLSA 2000000000\n"),
       "las filas del filtro 1 = 1 no cabe"},
      {"una variable reducida de más", reemplazar("NVarsReducidas 0", "NVarsReducidas 1"),
       "nVarsReducidas = 1 no cabe"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    const std::string archivo = c / "uno.txt";
    std::filesystem::remove(c / "uno.bin");
    pruebas::escribirArchivo(archivo, k.texto);
    // The unmodified text is the control: it must load, so the other cases fail because of their
    // replacement alone.
    if (*k.mensaje == '\0') {
      TModeloCEGH m(archivo);
      EXPECT_EQ(m.nSeries, 1);
      EXPECT_EQ(m.A->getElem(1, 1), 0.5);
      continue;
    }
    try {
      TModeloCEGH m(archivo);
      ADD_FAILURE() << "se esperaba un error";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("TModeloCEGH.LeerDesdeTexto: " + archivo + ", línea "));
      EXPECT_THAT(e.what(), HasSubstr(k.mensaje));
    }
  }
}

TEST(ModeloCEGH, BloquesFinalesOpcionalesYFormatoSinVersion) {
  CarpetaTemporal c;
  {
    SCOPED_TRACE("sin línea de versión ni de filtros");
    auto def = modeloCompleto();
    // A version of −1 leaves the version line out of the text; the reader then reports format 0.
    def.version = -1;
    def.reducidas.clear();
    def.raux.clear();
    TModeloCEGH m(prueba::escribirModelo(c, "v0.txt", def));
    EXPECT_EQ(m.versionFormato, 0);
    EXPECT_EQ(m.nSeries, 2);
    EXPECT_EQ(m.A->getElem(1, 1), 0.6);
    EXPECT_EQ(m.nVarsReducidas, 0);
    EXPECT_EQ(m.nVE, 0);
  }
  {
    SCOPED_TRACE("fin de archivo tras las variables reducidas");
    auto def = modeloCompleto();
    // The text now ends right after the reduced variables, which counts as having no Raux and not
    // as a truncated file.
    def.raux.clear();
    TModeloCEGH m(prueba::escribirModelo(c, "sinraux.txt", def));
    EXPECT_EQ(m.nVarsReducidas, 1);
    EXPECT_EQ(m.nVE, 0);
    EXPECT_EQ(m.Raux, nullptr);
  }
  {
    SCOPED_TRACE("filtro periódico");
    auto def = modeloCompleto();
    // Together with the one modeloCompleto already has, these make three filters, one for each of
    // its three periods.
    def.filtros.push_back({{{0.1, 0}, {0, 0.2}}, {{1, 0}, {0, 1}}, false});
    def.filtros.push_back({{{0.3, 0}, {0, 0.4}}, {{2, 0}, {0, 1}}, false});
    TModeloCEGH m(prueba::escribirModelo(c, "periodico.txt", def));
    ASSERT_TRUE(m.esPeriodico());
    EXPECT_EQ(m.filtrosA.size(), 3u);
    // filtroA counts from 0, so 2 is the third filter, whose second diagonal entry is 0.4.
    EXPECT_EQ(m.filtroA(2).getElem(2, 2), 0.4);
    ASSERT_EQ(m.reductores.size(), 3u);
    // Each period normalises its own copy of the reducer.
    for (size_t k = 0; k < 3; ++k) {
      auto sigma = covarianzaEstacionaria(*m.filtrosA[k], *m.filtrosB[k]);
      TMatR Mk(*m.reductores[k]);
      // Each filter has its own Σ, so a single scaled reducer could not have unit variance in all
      // three periods.
      EXPECT_NEAR(producto(producto(Mk, *sigma, false), Mk, true).getElem(1, 1), 1.0, 1e-9);
    }
    EXPECT_EQ(m.reductor->getElem(1, 1), 1.0);  // the shared one stays as read
    // Fewer filters than periods is refused.
    def.filtros.pop_back();
    EXPECT_THROW(TModeloCEGH(prueba::escribirModelo(c, "corto.txt", def)), std::runtime_error);
  }
}

// ---------------------------------------------------------------------------
// Shared models.

TEST(ModelosCargados, CompartidosPorNombreYContados) {
  CarpetaTemporal c;
  const std::string archivo = prueba::escribirModelo(c, "m.txt", modeloCompleto());
  // Compared with this starting count, so the test does not assume an empty list.
  const int32_t antes = ModelosCargados().Count();
  const TModeloCEGH* a = nullptr;
  const TModeloCEGH* b = nullptr;
  SetModeloCEGH(archivo, a);
  SetModeloCEGH(archivo, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ModelosCargados().cntReferencias(archivo), 2);
  // Binding a pointer again to the name it already holds must not add a reference, or the two
  // releases below would leave the model loaded.
  SetModeloCEGH(archivo, a);  // already bound: nothing changes
  EXPECT_EQ(ModelosCargados().cntReferencias(archivo), 2);
  Free_ModeloCEGH(a);
  // Releasing clears the caller's pointer, so it cannot be used or released again by accident.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(ModelosCargados().cntReferencias(archivo), 1);
  EXPECT_EQ(b->nSeries, 2);
  // This is the last reference, so the model leaves the list.
  Free_ModeloCEGH(b);
  EXPECT_EQ(ModelosCargados().Count(), antes);
  try {
    // b is null by now, and releasing it is an error instead of being ignored.
    Free_ModeloCEGH(b);
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Free_ModeloCEGH ... el modelo no está en la lista.");
  }
  // A name is matched exactly: another spelling of the same file is another model.
  const TModeloCEGH* d = CargarModeloCEGH(archivo);
  const TModeloCEGH* e = CargarModeloCEGH(c / "./m.txt");
  EXPECT_NE(d, e);
  Free_ModeloCEGH(d);
  Free_ModeloCEGH(e);
}

TEST(ModelosCargados, OtroHiloNoCargaNiLibera) {
  CarpetaTemporal c;
  const std::string archivo = prueba::escribirModelo(c, "m.txt", modeloCompleto());
  // This load makes the test's thread the owner of the list, which is why the thread below is
  // refused.
  const TModeloCEGH* m = CargarModeloCEGH(archivo);
  std::string errorCarga, errorLibera;
  // The exceptions are caught inside the thread, since one that escaped a thread's function would
  // end the whole process.
  std::thread t([&] {
    try {
      const TModeloCEGH* otro = CargarModeloCEGH(archivo);
      (void)otro;
    } catch (const std::runtime_error& e) {
      errorCarga = e.what();
    }
    // A copy, because a release that went through would set the pointer to null and m is still
    // needed.
    const TModeloCEGH* copia = m;
    try {
      Free_ModeloCEGH(copia);
    } catch (const std::runtime_error& e) {
      errorLibera = e.what();
    }
  });
  // Joining before the strings are read guarantees that the thread has finished writing them.
  t.join();
  EXPECT_THAT(errorCarga, HasSubstr("ModelosCargados.cargar"));
  EXPECT_THAT(errorCarga, HasSubstr("hilo que no es el que carga y libera las salas"));
  EXPECT_THAT(errorLibera, HasSubstr("ModelosCargados.liberar"));
  // Neither refused call changed the count.
  EXPECT_EQ(ModelosCargados().cntReferencias(archivo), 1);
  // The model itself is read-only, so any thread may read it.
  NReal desdeOtro = 0;
  std::thread lector([&] { desdeOtro = m->deformar(1, 1, 0.3); });
  lector.join();
  EXPECT_EQ(desdeOtro, m->deformar(1, 1, 0.3));
  // Released by the owning thread, and before the next one starts: the list can change hands only
  // when nothing is loaded.
  Free_ModeloCEGH(m);
  // With the list empty, another thread may take it over.
  std::thread nuevo([&] {
    const TModeloCEGH* x = CargarModeloCEGH(archivo);
    Free_ModeloCEGH(x);
  });
  nuevo.join();
  // An absolute zero, so this also requires that no earlier test in the process left a model
  // loaded.
  EXPECT_EQ(ModelosCargados().Count(), 0);
}

}  // namespace
}  // namespace zelbar
