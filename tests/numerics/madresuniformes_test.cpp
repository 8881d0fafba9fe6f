#include "numerics/madresuniformes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "tests/soporte/correlacionesvecinas.h"

namespace zelbar {
namespace {

// Draws as integers of 10^-9, the generator's resolution.
std::array<int64_t, 3> tres(TMadreUniforme& m) {
  std::array<int64_t, 3> r{};
  for (auto& x : r) x = std::llround(m.sortear() * 1e9);
  return r;
}

TEST(MadreUniforme, PublishedSequences) {
  struct Caso {
    int32_t semilla;
    std::array<int64_t, 3> valores;
  } casos[] = {
      {1, {298227348, 715119168, 33021107}},
      {31, {227332288, 478430118, 990534977}},
      {12345, {860606660, 925464728, 418061483}},
      {-7, {884048336, 67781358, 824523881}},
  };
  for (const auto& c : casos) {
    TMadreUniforme m(c.semilla);
    EXPECT_EQ(tres(m), c.valores) << c.semilla;
    EXPECT_GT(m.semilla, 0) << "built tables are marked positive";
    // Reseeding with the same value restarts the same sequence.
    m.setSemilla(c.semilla);
    EXPECT_EQ(tres(m), c.valores) << c.semilla;
    // So does seeding a generator that has drawn from another seed.
    TMadreUniforme otro(99);
    otro.sortear();
    otro.setSemilla(c.semilla);
    EXPECT_EQ(tres(otro), c.valores) << c.semilla;
  }
}

TEST(MadreUniforme, DrawingOnContinuesTheSequence) {
  TMadreUniforme a(12345), b(12345);
  for (int k = 0; k < 1000; ++k) a.sortear();
  const int32_t semilla = a.semilla;
  for (int k = 0; k < 1000; ++k) b.sortear();
  EXPECT_EQ(a.semilla, semilla);  // no rebuild while drawing
  for (int k = 0; k < 100; ++k) ASSERT_EQ(a.sortear(), b.sortear());
}

TEST(MadreUniforme, DrawsLieInTheUnitInterval) {
  TMadreUniforme m(31);
  double suma = 0;
  const int n = 200000;
  for (int k = 0; k < n; ++k) {
    const double u = m.sortear();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    suma += u;
  }
  EXPECT_NEAR(suma / n, 0.5, 0.005);
}

TEST(MadreUniforme, IntegerDraws) {
  TMadreUniforme m(1);
  std::set<int32_t> vistos;
  for (int k = 0; k < 2000; ++k) {
    const int32_t v = m.sortearEntero(0, 9);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    vistos.insert(v);
  }
  EXPECT_EQ(vistos.size(), 10u);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(m.sortearEntero(5, 5), 5);
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  bool negativo = false, positivo = false;
  for (int k = 0; k < 100; ++k) {
    const int32_t v = m.sortearEntero(lo, hi);  // the width needs 64 bits
    negativo |= v < 0;
    positivo |= v > 0;
  }
  EXPECT_TRUE(negativo && positivo);
}

TEST(MadreUniforme, UnseededGeneratorIsNotConstant) {
  TMadreUniforme cero(0);
  std::set<int64_t> valores;
  for (int k = 0; k < 100; ++k) valores.insert(std::llround(cero.sortear() * 1e9));
  EXPECT_GT(valores.size(), 90u);
  // It draws the sequence built from 0; so does a generator given 0 before
  // its first draw, whatever seed it had.
  TMadreUniforme otro(0);
  const auto primeros = tres(otro);
  TMadreUniformeEtiquetada etiquetada(7);
  EXPECT_EQ(tres(etiquetada), primeros);
  TMadreUniforme sembrada(5);
  sembrada.setSemilla(0);
  EXPECT_EQ(tres(sembrada), primeros);
  // Once drawn, seed 0 is stored and the stream goes on.
  TMadreUniforme seis(0);
  tres(seis);
  const auto siguientes = tres(seis);
  otro.setSemilla(0);
  EXPECT_EQ(otro.semilla, 0);
  EXPECT_EQ(tres(otro), siguientes);
}

// Seed 0 on a generator that has drawn keeps its table: the stream goes on
// where it was instead of restarting any sequence.
TEST(MadreUniforme, SeedZeroAfterDrawingContinuesTheStream) {
  TMadreUniforme m(1);
  EXPECT_EQ(std::llround(m.sortear() * 1e9), 298227348);
  EXPECT_EQ(std::llround(m.sortear() * 1e9), 715119168);
  m.setSemilla(0);
  EXPECT_EQ(m.semilla, 0);
  EXPECT_EQ(std::llround(m.sortear() * 1e9), 33021107);  // the third seed-1 value
  // A list can hand out seed 0 (base seed 0, label 0): the same holds.
  TMadresUniformes lista(10000);
  auto a = lista.nuevaMadre(0);
  a->setSemilla(1);
  a->sortear();
  a->sortear();
  lista.setSemilla(0);
  EXPECT_EQ(std::llround(a->sortear() * 1e9), 33021107);
  // A non-zero seed still rebuilds.
  m.setSemilla(1);
  EXPECT_EQ(std::llround(m.sortear() * 1e9), 298227348);
}

TEST(MadreUniforme, MostNegativeSeedBuildsOnce) {
  TMadreUniforme m(std::numeric_limits<int32_t>::min());
  const auto primeros = tres(m);
  EXPECT_GT(m.semilla, 0);
  // Rebuilding at every draw would repeat the first value.
  EXPECT_NE(primeros[0], primeros[1]);
  EXPECT_NE(primeros[1], primeros[2]);
  m.setSemilla(std::numeric_limits<int32_t>::min());
  EXPECT_EQ(tres(m), primeros);
}

TEST(MadreUniforme, AsDistribution) {
  TMadreUniforme m(1);
  struct Caso {
    double x, densidad, F;
  } casos[] = {{-0.5, 0, 0}, {0, 1, 0}, {0.25, 1, 0.25}, {1, 0, 1}, {2, 0, 1}};
  for (const auto& c : casos) {
    EXPECT_EQ(m.densidad(c.x), c.densidad) << c.x;
    EXPECT_EQ(m.distribucion(c.x), c.F) << c.x;
    EXPECT_EQ(m.distribucionPorIntegral(c.x), c.F) << c.x;
    EXPECT_EQ(m.distribucionIncremental(c.x), c.F) << c.x;
    EXPECT_EQ(m.inversa(c.x), c.F) << c.x;
  }
  EXPECT_EQ(m.generador, nullptr);
}

TEST(MadresUniformes, ReseedArithmetic) {
  struct Caso {
    int32_t multiplicador, semilla, etiqueta, esperada;
  } casos[] = {
      {10000, 1, 5, 10005},
      {10000, -3, 5, -29995},
      {10000, 1, -2, -10002},
      {10000, 2147483647, 7, -5008},                           // 64-bit product, remainder, low 32 bits
      {10000, std::numeric_limits<int32_t>::min(), 0, -5000},  // the remainder keeps the product's sign
      {10000, 0, 0, 0},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TMadresUniformes::semillaDeMadre(c.multiplicador, c.semilla, c.etiqueta), c.esperada)
        << c.semilla << " " << c.etiqueta;

  TMadresUniformes lista(10000);
  EXPECT_EQ(lista.getSemilla(), 0);
  auto m5 = lista.nuevaMadre(5);
  lista.setSemilla(1);
  EXPECT_EQ(lista.getSemilla(), 1);
  TMadreUniforme directa(10005);
  EXPECT_EQ(tres(*m5), tres(directa));
}

TEST(MadresUniformes, StreamDependsOnlyOnSeedAndLabel) {
  TMadresUniformes a(10000), b(10000);
  auto a1 = a.nuevaMadre(11);
  auto a2 = a.nuevaMadre(-42);
  auto b0 = b.nuevaMadre(3);
  auto b2 = b.nuevaMadre(-42);
  auto b1 = b.nuevaMadre(11);
  ASSERT_EQ(a.count(), 2u);
  ASSERT_EQ(b.count(), 3u);
  EXPECT_EQ(b.items(1), b2.get());
  a.setSemilla(12345);
  b.setSemilla(12345);
  b0->sortear();
  EXPECT_EQ(tres(*a1), tres(*b1));
  EXPECT_EQ(tres(*a2), tres(*b2));
  EXPECT_NE(tres(*a1), tres(*a2));
  // A new chronicle: the same seed replays, another one does not.
  a.setSemilla(12345);
  b.setSemilla(777);
  TMadreUniforme replay(TMadresUniformes::semillaDeMadre(10000, 12345, 11));
  EXPECT_EQ(tres(*a1), tres(replay));
  EXPECT_NE(tres(*b1), tres(replay));
}

TEST(MadresUniformes, FreedGeneratorsLeaveTheList) {
  TMadresUniformes lista(10000);
  auto m1 = lista.nuevaMadre(1);
  auto m2 = lista.nuevaMadre(2);
  auto m3 = lista.nuevaMadre(3);
  m2.reset();
  ASSERT_EQ(lista.count(), 2u);
  EXPECT_EQ(lista.items(0), m1.get());
  EXPECT_EQ(lista.items(1), m3.get());
  lista.setSemilla(5);  // must not touch the freed generator
  TMadreUniforme ref(TMadresUniformes::semillaDeMadre(10000, 5, 3));
  EXPECT_EQ(tres(*m3), tres(ref));

  // A generator may outlive its list.
  std::unique_ptr<TMadreUniformeEtiquetada> sobreviviente;
  {
    TMadresUniformes efimera(10000);
    sobreviviente = efimera.nuevaMadre(9);
    efimera.setSemilla(2);
  }
  EXPECT_GE(sobreviviente->sortear(), 0.0);
  sobreviviente.reset();
}

// ---- seeds derived from a run seed and an index -----------------------------

TEST(SemillaDerivada, HighWordsOfSplitMix64FromTheSeed) {
  // The published first outputs of splitmix64 started from 0.
  EXPECT_EQ(semillaDerivada(0, 1), static_cast<int32_t>(0xE220A839u));
  EXPECT_EQ(semillaDerivada(0, 2), static_cast<int32_t>(0x6E789E6Au));
  EXPECT_EQ(semillaDerivada(0, 3), static_cast<int32_t>(0x06C45D18u));
  // The same seed and index give the same seed again; the seed matters.
  EXPECT_EQ(semillaDerivada(31, 7), semillaDerivada(31, 7));
  EXPECT_NE(semillaDerivada(31, 7), semillaDerivada(32, 7));
}

// The first draws of each generator of a run's list, reseeded per index, set
// against those of the indices 1 .. 5 further on. The run seed plus the
// index (the generator's table is affine in its seed) fails the same
// statistic: it shows what the statistic sees.
TEST(SemillaDerivada, NeighbouringIndicesDrawUnrelatedStreams) {
  constexpr int kIndices = 40000, kSorteos = 4, kRetardos = 5;
  const int32_t etiquetas[] = {0, 123456789, -987654321};
  struct Caso {
    const char* nombre;
    std::function<int32_t(int32_t)> semilla;
    bool independientes;
  } casos[] = {
      {"derived", [](int32_t i) { return semillaDerivada(31, i); }, true},
      {"run seed + index", [](int32_t i) { return 31 + i; }, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TMadresUniformes lista(10000);
    std::vector<std::unique_ptr<TMadreUniformeEtiquetada>> madres;
    for (int32_t e : etiquetas) madres.push_back(lista.nuevaMadre(e));
    // Series m * kSorteos + s: draw s of generator m, one value per index.
    std::vector<std::vector<double>> series(madres.size() * kSorteos, std::vector<double>(kIndices));
    for (int32_t i = 0; i < kIndices; ++i) {
      lista.setSemilla(c.semilla(i + 1));
      for (size_t m = 0; m < madres.size(); ++m)
        for (int s = 0; s < kSorteos; ++s) series[m * kSorteos + s][i] = madres[m]->sortear();
    }
    const prueba::TCorrelacionesVecinas r = prueba::correlacionesVecinas(series, kRetardos);
    if (c.independientes)
      prueba::esperarIndependientes(r);
    else
      EXPECT_GT(r.fuera, 0) << "worst |z| " << r.peor;
  }
}

}  // namespace
}  // namespace zelbar
