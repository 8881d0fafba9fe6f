#include "numerics/newtonraphson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "numerics/complejos.h"

namespace zelbar {
namespace {

constexpr double pi = std::numbers::pi;

NComplex cpx(double re, double im) { return complejoNuevo(re, im); }

// Derivative of a function linear in z = re + i·im: ∂/∂re = a, ∂/∂im = i·a.
NComplex derivadaRectangularLineal(const NComplex& a, int32_t h) { return h == 1 ? a : complejoProducto(cpx(0, 1), a); }

// A·z = b for the 2x2 complex system below, solution z = (1 − i, 2 + 3i).
struct SistemaLineal {
  NComplex a[3][3] = {{}, {{}, cpx(2, 1), cpx(0, -1)}, {{}, cpx(1, 0), cpx(3, 2)}};
  NComplex z[3] = {{}, cpx(1, -1), cpx(2, 3)};
  NComplex b[3];

  SistemaLineal() {
    for (int i = 1; i <= 2; ++i) b[i] = complejoSuma(complejoProducto(a[i][1], z[1]), complejoProducto(a[i][2], z[2]));
  }

  void instalar(TProblemaCPX& p) const {
    for (int32_t i = 1; i <= 2; ++i) {
      p.set_FuncionResiduo(
          [this](int32_t i, const TVectComplex& x) {
            return complejoResta(complejoSuma(complejoProducto(a[i][1], x.v[1]), complejoProducto(a[i][2], x.v[2])),
                                 b[i]);
          },
          i);
      for (int32_t k = 1; k <= 2; ++k)
        for (int32_t h = 1; h <= 2; ++h)
          p.set_FuncionDerivada([this](int32_t i, int32_t k, int32_t h,
                                       const TVectComplex&) { return derivadaRectangularLineal(a[i][k], h); },
                                i, k, h);
    }
  }
};

TEST(NewtonRaphson, LinearSystemConvergesInTheFirstStep) {
  SistemaLineal s;
  TProblemaCPX p(2, 2);
  s.instalar(p);
  p.set_Incognita(1, 0, false, false, 10, -4);
  p.set_Incognita(2, 0, false, false, 0, 0);
  std::ostringstream os;
  double err = -1;
  int32_t nIter = -1;
  ASSERT_TRUE(p.resolver(20, err, nIter, 1e-20, os));
  EXPECT_EQ(nIter, 0);
  EXPECT_LT(err, 1e-20);
  EXPECT_EQ(os.str(), "inicio solucion\n");
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(p.x.v[k].r, s.z[k].r, 1e-13);
    EXPECT_NEAR(p.x.v[k].i, s.z[k].i, 1e-13);
  }
  // maxIter 0 still takes the first step, which already meets the tolerance.
  TProblemaCPX q(2, 2);
  s.instalar(q);
  EXPECT_TRUE(q.resolver(0, err, nIter, 1e-20, os));
}

// A two-bus network: bus 1 the slack at 1∠0, bus 2 drawing 0.5 p.u. of
// active power over a lossless line of reactance 0.5. Closed form: with
// V2 = V∠δ, Q = 0 gives V = cos δ and P = V·sin(−δ)/X gives sin(−2δ) = 2PX
// = 0.5, so the high-voltage solution is δ = −π/12, V = cos(π/12).
struct DosBarras {
  NComplex y = complejoInverso(cpx(0, 0.5));
  NComplex s2 = cpx(-0.5, 0);  // injected at bus 2

  // f(V2) = V2·conj(y·(V2 − V1)) − S2
  NComplex residuo(const TVectComplex& x) const {
    const NComplex i2 = complejoProducto(y, complejoResta(x.v[2], x.v[1]));
    return complejoResta(complejoProducto(x.v[2], complejoConjugado(i2)), s2);
  }

  NComplex derivada(int32_t k, int32_t h, uint8_t tipo, const TVectComplex& x) const {
    const NComplex cy = complejoConjugado(y);
    const NComplex v = x.v[2];
    const NComplex cv = complejoConjugado(v);
    const NComplex cv1 = complejoConjugado(x.v[1]);
    if (k == 1) {  // only the slack's parts, all held: never asked for
      ADD_FAILURE() << "derivative of a fixed part";
      return {};
    }
    if (tipo == 0) {
      if (h == 1) return complejoProducto(cy, complejoSuma(complejoResta(cv, cv1), v));
      return complejoProducto(complejoProducto(cpx(0, 1), cy), complejoResta(complejoResta(cv, cv1), v));
    }
    const NComplex u = complejoPolar(1, complejoArgumento(v));
    if (h == 1)
      return complejoProducto(
          cy, complejoSuma(complejoProducto(u, complejoResta(cv, cv1)), complejoProducto(v, complejoConjugado(u))));
    return complejoProducto(cy, complejoProducto(cpx(0, -1), complejoProducto(v, cv1)));
  }

  void instalar(TProblemaCPX& p, uint8_t tipo) const {
    p.set_FuncionResiduo([this](int32_t, const TVectComplex& x) { return residuo(x); }, 1);
    for (int32_t k = 1; k <= 2; ++k)
      for (int32_t h = 1; h <= 2; ++h)
        p.set_FuncionDerivada(
            [this, tipo](int32_t, int32_t k, int32_t h, const TVectComplex& x) { return derivada(k, h, tipo, x); }, 1,
            k, h);
    p.set_Incognita(1, 0, true, true, 1, 0);
    p.set_Incognita(2, tipo, false, false, 1, 0);  // flat start
  }
};

TEST(NewtonRaphson, TwoBusPowerFlowMatchesClosedForm) {
  const double v = std::cos(pi / 12);
  for (uint8_t tipo : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(tipo == 0 ? "rectangular" : "polar");
    DosBarras red;
    TProblemaCPX p(1, 2);
    red.instalar(p, tipo);
    std::ostringstream os;
    double err;
    int32_t nIter;
    ASSERT_TRUE(p.resolver(30, err, nIter, 1e-24, os)) << p.esclavo->ultimoError;
    EXPECT_GT(nIter, 0);
    EXPECT_LT(nIter, 10);
    EXPECT_NEAR(complejoModulo(p.x.v[2]), v, 1e-11);
    EXPECT_NEAR(complejoArgumento(p.x.v[2]), -pi / 12, 1e-11);
    EXPECT_EQ(p.x.v[1].r, 1);
    EXPECT_EQ(p.x.v[1].i, 0);
    EXPECT_EQ(p.esclavo->incConLibres, (TDAofNInt{2}));
    if (tipo == 1) {
      EXPECT_NEAR(p.esclavo->X.pv[3], v, 1e-11);
      EXPECT_NEAR(p.esclavo->X.pv[4], -pi / 12, 1e-11);
    }
    // Each loop step logs one line in a fixed layout.
    std::istringstream lineas(os.str());
    std::string l;
    std::getline(lineas, l);
    EXPECT_EQ(l, "inicio solucion");
    const std::regex formato(
        R"(\d+ err: \d+\.\d{5}  Min en: [1-2] valmin: +-?\d+\.\d{2} Max en: [1-2] valmax +-?\d+\.\d{2})");
    int n = 0;
    while (std::getline(lineas, l)) {
      EXPECT_TRUE(std::regex_match(l, formato)) << l;
      EXPECT_EQ(l.substr(0, l.find(' ')), std::to_string(n));
      ++n;
    }
    EXPECT_EQ(n, nIter);
  }
}

TEST(NewtonRaphson, StepLimitAndConvergenceOnTheLastStep) {
  DosBarras red;
  double err;
  int32_t nIter;
  std::ostringstream os;
  TProblemaCPX libre(1, 2);
  red.instalar(libre, 0);
  ASSERT_TRUE(libre.resolver(30, err, nIter, 1e-24, os));
  const int32_t necesarios = nIter;
  ASSERT_GE(necesarios, 2);

  // Exactly the steps needed: the last permitted one meets the tolerance.
  TProblemaCPX justo(1, 2);
  red.instalar(justo, 0);
  EXPECT_TRUE(justo.resolver(necesarios, err, nIter, 1e-24, os));
  EXPECT_EQ(nIter, necesarios);

  for (int32_t maxIter : {0, necesarios - 1}) {
    TProblemaCPX corto(1, 2);
    red.instalar(corto, 0);
    EXPECT_FALSE(corto.resolver(maxIter, err, nIter, 1e-24, os));
    EXPECT_EQ(nIter, maxIter);
    EXPECT_GE(err, 1e-24);
    std::string s;
    corto.textoError(s);
    EXPECT_EQ(s, "Máximo número de iteraciones alcanzados.");
  }
}

TEST(NewtonRaphson, StartValuesAndFreeParts) {
  TProblemaCPX p(1, 2);
  p.set_Incognita(1, 1, false, false, 2, pi / 2);
  p.set_Incognita(2, 0, false, false, 2, 3);
  EXPECT_NEAR(p.x0.v[1].r, 0, 1e-15);
  EXPECT_NEAR(p.x0.v[1].i, 2, 1e-15);
  EXPECT_EQ(p.x0.v[2].r, 2);
  EXPECT_EQ(p.x0.v[2].i, 3);

  // One equation z1 + z2 = b with all four parts free: more free parts than
  // the two the Jacobian takes. The first two (z1's) are solved and z2 stays
  // at its start value.
  TProblemaCPX q(1, 2);
  const NComplex b = cpx(5, -1);
  q.set_FuncionResiduo([b](int32_t, const TVectComplex& x) { return complejoResta(complejoSuma(x.v[1], x.v[2]), b); },
                       1);
  for (int32_t k = 1; k <= 2; ++k)
    for (int32_t h = 1; h <= 2; ++h)
      q.set_FuncionDerivada(
          [](int32_t, int32_t, int32_t h, const TVectComplex&) { return h == 1 ? cpx(1, 0) : cpx(0, 1); }, 1, k, h);
  q.set_Incognita(1, 0, false, false, 0, 0);
  q.set_Incognita(2, 0, false, false, 2, 3);
  std::ostringstream os;
  double err;
  int32_t nIter;
  ASSERT_TRUE(q.resolver(5, err, nIter, 1e-20, os));
  ASSERT_EQ(q.partesLibres.size(), 4u);
  EXPECT_EQ(q.partesLibres[3].k, 2);
  EXPECT_EQ(q.partesLibres[3].h, 2);
  EXPECT_EQ(q.esclavo->incConLibres, (TDAofNInt{1, 2}));
  EXPECT_NEAR(q.x.v[1].r, 3, 1e-14);
  EXPECT_NEAR(q.x.v[1].i, -4, 1e-14);
  EXPECT_EQ(q.x.v[2].r, 2);
  EXPECT_EQ(q.x.v[2].i, 3);

  // A fixed unknown and a single free part of the other one.
  TProblemaCPX r(1, 2);
  r.set_FuncionResiduo(
      [](int32_t, const TVectComplex& x) { return complejoResta(complejoProducto(x.v[1], x.v[2]), cpx(0, 6)); }, 1);
  r.set_FuncionDerivada([](int32_t, int32_t, int32_t, const TVectComplex& x) { return x.v[1]; }, 1, 2, 1);
  r.set_FuncionDerivada(
      [](int32_t, int32_t, int32_t, const TVectComplex& x) { return complejoProducto(cpx(0, 1), x.v[1]); }, 1, 2, 2);
  r.set_Incognita(1, 0, true, true, 0, 2);  // z1 = 2i
  r.set_Incognita(2, 0, false, false, 1, 1);
  ASSERT_TRUE(r.resolver(5, err, nIter, 1e-20, os));
  EXPECT_EQ(r.esclavo->incConLibres, (TDAofNInt{2}));
  EXPECT_NEAR(r.x.v[2].r, 3, 1e-14);  // 2i·z2 = 6i
  EXPECT_NEAR(r.x.v[2].i, 0, 1e-14);
}

TEST(NewtonRaphson, Failures) {
  std::ostringstream os;
  double err;
  int32_t nIter;
  {
    // Three of four parts held leave one free real unknown for two equations.
    TProblemaCPX p(1, 2);
    p.set_Incognita(1, 0, true, true, 0, 0);
    p.set_Incognita(2, 1, false, true, 1, 0);
    try {
      p.resolver(5, err, nIter, 1e-10, os);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "El número de variables libres es: 1 < 2");
    }
  }
  {
    // The real problem's own functions all return 0: a singular start.
    TProblema p(1, 1);
    p.set_Variable(1, false, 3);
    EXPECT_FALSE(p.resolver(5, err, nIter, 1e-10, os));
    EXPECT_EQ(p.ultimoError, "det(J)=0, en el arranque.");
    EXPECT_EQ(p.X.pv[1], 3);
  }
  {
    // A determinant of 1e-16 is a scale, not a singularity: the system
    // f = 1e-16·(x − 1) is solved.
    TProblema p(1, 1);
    p.residuos[1] = [](int32_t, const TVectR& x) { return 1e-16 * x.pv[1] - 1e-16; };
    p.derivadas[1][1] = [](int32_t, int32_t, const TVectR&) { return 1e-16; };
    p.set_Variable(1, false, 0);
    EXPECT_TRUE(p.resolver(5, err, nIter, 1e-40, os)) << p.ultimoError;
    EXPECT_NEAR(p.X.pv[1], 1.0, 1e-12);
  }
  {
    // Two equations that differ by 1e-14 of their size: a pivot negligible
    // beside the Jacobian's entries is singular, whatever the determinant.
    TProblema p(2, 2);
    p.residuos[1] = [](int32_t, const TVectR& x) { return x.pv[1] + x.pv[2] - 2; };
    p.residuos[2] = [](int32_t, const TVectR& x) { return x.pv[1] + (1 + 1e-14) * x.pv[2] - 2; };
    p.derivadas[1][1] = p.derivadas[1][2] = p.derivadas[2][1] = [](int32_t, int32_t, const TVectR&) { return 1.0; };
    p.derivadas[2][2] = [](int32_t, int32_t, const TVectR&) { return 1 + 1e-14; };
    p.set_Variable(1, false, 0);
    p.set_Variable(2, false, 0);
    EXPECT_FALSE(p.resolver(5, err, nIter, 1e-40, os));
    EXPECT_EQ(p.ultimoError, "det(J)=0, en el arranque.");
  }
  {
    // f = (x − 1)² + 1 from 0: the first step lands on x = 1, where the
    // derivative vanishes.
    TProblema p(1, 1);
    p.residuos[1] = [](int32_t, const TVectR& x) { return (x.pv[1] - 1) * (x.pv[1] - 1) + 1; };
    p.derivadas[1][1] = [](int32_t, int32_t, const TVectR& x) { return 2 * (x.pv[1] - 1); };
    p.set_Variable(1, false, 0);
    EXPECT_FALSE(p.resolver(5, err, nIter, 1e-10, os));
    EXPECT_EQ(p.ultimoError.rfind("J=0 cnt_iters: ", 0), 0u) << p.ultimoError;
  }
  {
    TProblemaCPX p(1, 1);
    p.set_Incognita(1, 0, false, false, 0, 0);
    EXPECT_THROW(p.resolver(5, err, nIter, 1e-10, os), std::runtime_error);
  }
}

TEST(NewtonRaphson, DampedStepShrinksByOnePointThree) {
  // atan(x) from 2: the full step Δ = 5·atan(2) overshoots. Against the
  // start's largest residual atan(2) ≈ 1.107, the trial sums of squares are
  // 1.68 (λ = 1), 1.33 (λ = 1/1.3) and 0.82 (λ = 1/1.69), so the third trial
  // stands; with tol = 0.7 the step may not shrink below 0.7 and the trial
  // of λ = 1/1.3 stands instead.
  const double delta = 5 * std::atan(2.0);
  const struct { double tol, divisor; } casos[] = {{1e-30, 1.69}, {0.7, 1.3}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tol);
    TProblema p(1, 1);
    p.residuos[1] = [](int32_t, const TVectR& x) { return std::atan(x.pv[1]); };
    p.derivadas[1][1] = [](int32_t, int32_t, const TVectR& x) { return 1 / (1 + x.pv[1] * x.pv[1]); };
    p.set_Variable(1, false, 2);
    std::ostringstream os;
    double err;
    int32_t nIter;
    EXPECT_FALSE(p.resolver(0, err, nIter, c.tol, os));
    EXPECT_NEAR(p.X.pv[1], 2 - delta / c.divisor, 1e-12);
    EXPECT_NEAR(err, std::pow(std::atan(2 - delta / c.divisor), 2), 1e-12);
  }
}

TEST(NewtonRaphson, ZeroToleranceDampingEnds) {
  // No real root. The first step compares trials' sums of squares (at least
  // 4) with the start's largest residual (2.09), so no trial is ever
  // accepted; tol = 0 must not leave the step shrinking forever.
  TProblema p(1, 1);
  p.residuos[1] = [](int32_t, const TVectR& x) { return x.pv[1] * x.pv[1] + 2; };
  p.derivadas[1][1] = [](int32_t, int32_t, const TVectR& x) { return 2 * x.pv[1]; };
  p.set_Variable(1, false, 0.3);
  std::ostringstream os;
  double err;
  int32_t nIter;
  EXPECT_FALSE(p.resolver(3, err, nIter, 0.0, os));
}

}  // namespace
}  // namespace zelbar
