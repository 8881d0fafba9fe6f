#include "numerics/fddp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "numerics/madresuniformes.h"

namespace zelbar {
namespace {

double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(Fddp, NormalTableAndDistribution) {
  Tf_ddp_GaussianaNormal n(nullptr, 1);
  for (int i = 0; i < Tf_ddp_GaussianaNormal::kNTabla; ++i)
    ASSERT_NEAR(Tf_ddp_GaussianaNormal::tablaNormal[i], phi(i / 100.0), 5e-7 + 1e-12) << i;

  struct Caso {
    double x, F;
  } casos[] = {{0, 0.5},   {1, 0.841345}, {-1, 0.158655}, {0.005, 0.5019945}, {3.685, 0.9998855}, {3.69, 1},
               {-3.69, 0}, {5, 1},        {-5, 0}};
  for (const auto& c : casos) {
    EXPECT_NEAR(n.distribucion(c.x), c.F, 1e-12) << c.x;
    EXPECT_NEAR(n.distribucionPorIntegral(c.x), c.F, 1e-12) << c.x;
    EXPECT_NEAR(n.distribucionIncremental(c.x), c.F, 1e-12) << c.x;
  }
  // Six-decimal entries plus linear interpolation over steps of 0.01.
  for (double x = -3.68; x <= 3.68; x += 0.00123) ASSERT_NEAR(n.distribucion(x), phi(x), 4e-6) << x;
  for (double x = -4; x <= 4; x += 0.25)
    EXPECT_NEAR(n.densidad(x), std::exp(-x * x / 2) / std::sqrt(2 * std::acos(-1.0)), 1e-15);
  EXPECT_EQ(n.xmin, -5);
  EXPECT_EQ(n.xmax, 5);
  EXPECT_EQ(n.Fxmin, 0);
  EXPECT_EQ(n.Fxmax, 1);
  EXPECT_EQ(n.dx, 1.0);
}

TEST(Fddp, NormalInverse) {
  Tf_ddp_GaussianaNormal n(nullptr, 1);
  struct Caso {
    double p, x, tol;
  } casos[] = {{0.5, 0, 0},
               {0.841345, 1.0, 1e-15},
               {0.975, 1.95996610, 5e-9},
               {0.025, -1.95996610, 5e-9},
               {0.99999, 3.69, 1e-15},
               {1, 3.69, 1e-15},
               {0, -3.69, 1e-15}};
  for (const auto& c : casos) EXPECT_NEAR(n.inversa(c.p), c.x, c.tol) << c.p;
  // Inside the table the inverse undoes the interpolated F, and both stay
  // within the table's resolution of the true quantile.
  for (double p = 0.0002; p < 0.9998; p += 0.000731) {
    const double x = n.inversa(p);
    ASSERT_NEAR(n.distribucion(x), p, 1e-12) << p;
    ASSERT_NEAR(phi(x), p, 4e-6) << p;
  }
}

TEST(Fddp, NormalDrawsInvertTheGeneratorsValues) {
  TMadreUniforme g(12345), copia(12345);
  Tf_ddp_GaussianaNormal n(&g, 0);
  EXPECT_FALSE(n.poseeGenerador);
  double suma = 0, suma2 = 0;
  const int total = 20000;
  for (int k = 0; k < total; ++k) {
    const double x = n.sortear();
    ASSERT_EQ(x, n.inversa(copia.sortear()));
    suma += x;
    suma2 += x * x;
  }
  EXPECT_NEAR(suma / total, 0, 0.03);
  EXPECT_NEAR(suma2 / total, 1, 0.03);
}

TEST(Fddp, UniformDrawsTheGeneratorItself) {
  Tf_ddpUniformeRand3 u(nullptr, 31);  // makes and owns a generator seeded 31
  EXPECT_TRUE(u.poseeGenerador);
  ASSERT_NE(u.generador, nullptr);
  EXPECT_EQ(std::llround(u.sortear() * 1e9), 227332288);
  EXPECT_EQ(std::llround(u.sortear() * 1e9), 478430118);
  EXPECT_EQ(u.inversa(0.3), 0.3);
  EXPECT_EQ(u.inversa(1.5), 1.0);
  EXPECT_EQ(u.distribucion(-1), 0.0);
  EXPECT_EQ(u.densidad(1.0), 0.0);
}

TEST(Fddp, Gamma) {
  const double pi = std::acos(-1.0);
  struct Caso {
    double x, g;
  } casos[] = {{1, 1}, {2, 1}, {5, 24}, {0.5, std::sqrt(pi)}, {3, 2}, {1.5, std::sqrt(pi) / 2}};
  for (const auto& c : casos) EXPECT_NEAR(funcionGamma(c.x), c.g, 1e-12 * c.g) << c.x;
  for (double x = 0.1; x < 20; x += 0.37) EXPECT_NEAR(funcionGamma(x), std::tgamma(x), 1e-10 * std::tgamma(x)) << x;
}

TEST(Fddp, WeibullOfShapeOneIsTheExponential) {
  const double m = 2.5;
  Tf_ddp_Weibull w(nullptr, 1, m, 1.0);
  EXPECT_NEAR(w.escala, m, 1e-12);
  EXPECT_NEAR(w.distribucion(m), 1 - std::exp(-1.0), 1e-12);
  for (double x : {0.01, 0.5, 1.0, 3.0, 10.0}) {
    EXPECT_NEAR(w.distribucion(x), 1 - std::exp(-x / m), 1e-12) << x;
    EXPECT_NEAR(w.densidad(x), std::exp(-x / m) / m, 1e-12) << x;
  }
  for (double p : {0.01, 0.3, 0.5, 0.9, 0.999}) EXPECT_NEAR(w.inversa(p), -m * std::log(1 - p), 1e-10) << p;
  EXPECT_EQ(w.inversa(0), 0);
  EXPECT_EQ(w.densidad(0), 0);
  EXPECT_EQ(w.distribucion(-1), 0);
  EXPECT_EQ(w.xmax, 1000 * m);
}

TEST(Fddp, WeibullDrawsHaveTheMeanAsked) {
  TMadreUniforme g(1);
  Tf_ddp_Weibull w(&g, 0, 7.0, 2.0);
  const double lambda = 7.0 / std::tgamma(1.5);
  EXPECT_NEAR(w.escala, lambda, 1e-9);
  EXPECT_NEAR(w.distribucion(lambda), 1 - std::exp(-1.0), 1e-12);
  double suma = 0;
  const int n = 40000;
  for (int k = 0; k < n; ++k) suma += w.sortear();
  EXPECT_NEAR(suma / n, 7.0, 0.05);
  w.setParametros(3.0, 1.0);
  EXPECT_NEAR(w.escala, 3.0, 1e-12);
  EXPECT_THROW(w.setParametros(3.0, 0.0), std::runtime_error);
}

std::unique_ptr<TVectR> vector(std::initializer_list<double> xs) { return TVectR::CreateDesdeDA(TDAofNReal(xs)); }

TEST(Fddp, EmpiricalDistribution) {
  Tf_ddp_VectDeMuestras e(vector({3, 1, 2}), nullptr, 1);
  ASSERT_EQ(e.muestras().n, 3);
  EXPECT_EQ(e.muestras()[1], 1);
  EXPECT_EQ(e.muestras()[2], 2);
  EXPECT_EQ(e.muestras()[3], 3);
  EXPECT_EQ(e.xmin, 1);
  EXPECT_EQ(e.xmax, 3);
  struct CasoF {
    double x, F;
  } fs[] = {{0.5, 0}, {1, 1.0 / 3}, {1.5, 0.5}, {2, 2.0 / 3}, {2.5, 5.0 / 6}, {3, 1}, {4, 1}};
  for (const auto& c : fs) EXPECT_NEAR(e.distribucionPorIntegral(c.x), c.F, 1e-15) << c.x;
  struct CasoI {
    double p, x;
  } is[] = {{0, 1}, {0.25, 1.5}, {0.5, 2}, {0.75, 2.5}, {1, 3}, {-1, 1}, {2, 3}, {1e30, 3}};
  for (const auto& c : is) EXPECT_NEAR(e.inversa(c.p), c.x, 1e-15) << c.p;
  EXPECT_EQ(e.densidad(1.5), 0.5);
  EXPECT_EQ(e.densidad(0.5), 0);
  EXPECT_EQ(e.densidad(3), 0);
  for (int k = 0; k < 200; ++k) {
    const double x = e.sortear();
    ASSERT_TRUE(x >= 1 && x <= 3) << x;
  }

  Tf_ddp_VectDeMuestras r(vector({2, 5, 2, 1, 2}), nullptr, 1);
  EXPECT_EQ(r.localizar(2), 3);  // the middle of the run of 2s
  EXPECT_EQ(r.distribucionPorIntegral(2), 0.6);
  EXPECT_EQ(r.localizar(0.5), 0);
  EXPECT_EQ(r.localizar(1), 1);
  EXPECT_EQ(r.localizar(4), 4);
  EXPECT_EQ(r.localizar(5), 5);
  EXPECT_EQ(r.densidad(2), 1000000);  // between equal samples

  Tf_ddp_VectDeMuestras uno(vector({4}), nullptr, 1);
  EXPECT_EQ(uno.inversa(0.5), 4);
  EXPECT_EQ(uno.distribucionPorIntegral(4), 1);
  EXPECT_THROW(Tf_ddp_VectDeMuestras(vector({}), nullptr, 1), std::runtime_error);
}

// A distribution known only by its density: F(x) = x^2 on [0, 1].
class Triangular : public Tf_ddp {
 public:
  int llamadas = 0;
  explicit Triangular(double Fxmax = 1) : Tf_ddp(nullptr, 12345, 0, 0, 1, Fxmax) { dx = 0.25; }
  NReal densidad(NReal x) override {
    ++llamadas;
    return (x >= 0 && x <= 1) ? 2 * x : 0;
  }
};

// The standard normal by its density alone, from -5.
class NormalPorDensidad : public Tf_ddp {
 public:
  NormalPorDensidad() : Tf_ddp(nullptr, 1, -5, phi(-5), 5, phi(5)) { dx = 0.5; }
  NReal densidad(NReal x) override { return std::exp(-x * x / 2) / std::sqrt(2 * std::acos(-1.0)); }
};

TEST(Fddp, BaseIntegratesAndInvertsTheDensity) {
  Triangular t;
  EXPECT_TRUE(t.poseeGenerador);
  for (double x : {0.0, 0.3, 0.5, 0.9, 1.0}) EXPECT_NEAR(t.distribucionPorIntegral(x), x * x, 1e-12) << x;
  for (double p : {0.04, 0.25, 0.5, 0.81}) EXPECT_NEAR(t.inversa(p), std::sqrt(p), 1e-4) << p;
  t.llamadas = 0;
  EXPECT_EQ(t.inversa(0), 0);
  EXPECT_EQ(t.inversa(-1), 0);
  EXPECT_EQ(t.inversa(1), 1);
  EXPECT_EQ(t.llamadas, 0);  // the ends need no integration

  NormalPorDensidad n;
  // Walking up and back down keeps the running area consistent.
  for (double x : {-1.3, 0.2, 2.7, 0.0, -4.2, 1.0, 1.0}) EXPECT_NEAR(n.distribucion(x), phi(x), 1e-6) << x;
  EXPECT_EQ(n.xAcum, 1.0);
  for (double x : {-2.0, 0.7}) EXPECT_NEAR(n.distribucionPorIntegral(x), phi(x), 1e-9) << x;
  EXPECT_NEAR(n.inversa(0.975), 1.959964, 1e-4);

  // Draws come from the generator the base made with the seed.
  Triangular a, b;
  TMadreUniforme g(12345);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(a.sortear(), b.inversa(g.sortear()), 1e-12);
}

TEST(Fddp, BaseFailuresAreReported) {
  Triangular t;
  t.dx = 0;  // a walk that could never advance
  EXPECT_THROW(t.distribucion(0.5), std::runtime_error);

  // F never reaches p when the declared Fxmax overstates the density's mass.
  Triangular mal(2.0);
  try {
    mal.inversa(1.5);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), " Problema de convergencia , area: 1.5");
  }
}

}  // namespace
}  // namespace zelbar
