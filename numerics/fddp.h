// One-dimensional probability distributions. The base knows the density,
// the cumulative distribution F and its inverse, and draws by inverting F at
// a uniform value of a generator; a subclass that gives only the density
// gets F by Romberg integration and the inverse by bisection.
#pragma once

#include <cstdint>
#include <memory>

#include "numerics/matreal.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TMadreUniforme;

class Tf_ddp {
 public:
  int32_t semilla = 0;
  bool poseeGenerador = false;
  TMadreUniforme* generador = nullptr;  // owned when poseeGenerador
  NReal dx = 0;                         // step of distribucionIncremental
  NReal Fxmin, xmin, Fxmax, xmax;
  NReal areaAcum, xAcum;  // the point distribucionIncremental last reached
  NReal pBuscada = 0;

  // No generator of its own (the uniform generator is its own).
  Tf_ddp(int32_t semilla, NReal xmin, NReal Fxmin, NReal xmax, NReal Fxmax);
  // Draws from `generador`, not owned; without one, a new generator seeded
  // with `semilla` is created and owned.
  Tf_ddp(TMadreUniforme* generador, int32_t semilla, NReal xmin, NReal Fxmin, NReal xmax, NReal Fxmax);
  virtual ~Tf_ddp();
  Tf_ddp(const Tf_ddp&) = delete;
  Tf_ddp& operator=(const Tf_ddp&) = delete;

  virtual NReal densidad(NReal x) = 0;
  virtual NReal distribucion(NReal x);
  // Fxmin plus the integral of the density from xmin to x. The integral is
  // asked to machine precision and, where Romberg cannot reach that, to the
  // tightest of 1e-12, 1e-9, 1e-6 and 1e-4 it reaches; beyond those it raises.
  virtual NReal distribucionPorIntegral(NReal x);
  // F(x) walking from the last point reached in steps of dx; raises when dx
  // is not positive (the walk would never end).
  virtual NReal distribucionIncremental(NReal x);
  // Bisection on distribucionPorIntegral; raises " Problema de convergencia
  // , area: <p>" when it does not converge.
  virtual NReal inversa(NReal p);
  virtual NReal sortear();
  virtual void setSemilla(int32_t s);

 private:
  std::unique_ptr<TMadreUniforme> generadorPropio_;
};

// A distribution whose F has a closed form (or table): every cumulative
// operation gives distribucion.
class Tf_ddp_FCerrada : public Tf_ddp {
 public:
  using Tf_ddp::Tf_ddp;
  NReal distribucionPorIntegral(NReal x) override { return distribucion(x); }
  NReal distribucionIncremental(NReal x) override { return distribucion(x); }
};

// The uniform distribution on [0, 1].
class Tf_ddp_Uniforme01 : public Tf_ddp_FCerrada {
 public:
  using Tf_ddp_FCerrada::Tf_ddp_FCerrada;
  NReal densidad(NReal x) override { return (x >= 0 && x < 1) ? 1.0 : 0.0; }
  NReal distribucion(NReal x) override { return x < 0 ? 0.0 : (x >= 1 ? 1.0 : x); }
  NReal inversa(NReal p) override { return distribucion(p); }
};

// Uniform on [0, 1], drawing the generator's value itself.
class Tf_ddpUniformeRand3 : public Tf_ddp_Uniforme01 {
 public:
  Tf_ddpUniformeRand3(TMadreUniforme* generador, int32_t semilla);
  NReal sortear() override;
};

// The standard normal from a fixed table of Φ(i/100), i = 0..369, rounded to
// six decimals; the inverse therefore lies in [-3.69, 3.69].
class Tf_ddp_GaussianaNormal : public Tf_ddp_FCerrada {
 public:
  static constexpr int kNTabla = 370;
  static const NReal tablaNormal[kNTabla];

  Tf_ddp_GaussianaNormal(TMadreUniforme* generador, int32_t semilla);
  NReal densidad(NReal x) override;
  NReal distribucion(NReal x) override;
  NReal inversa(NReal p) override;
  NReal sortear() override;
};

class Tf_ddp_Weibull : public Tf_ddp_FCerrada {
 public:
  NReal forma = 1;   // k
  NReal escala = 1;  // λ

  Tf_ddp_Weibull(TMadreUniforme* generador, int32_t semilla, NReal media, NReal k);
  // λ := media / Γ(1 + 1/k); raises when k is not positive.
  void setParametros(NReal media, NReal k);
  NReal densidad(NReal x) override;
  NReal distribucion(NReal x) override;
  NReal inversa(NReal p) override;

 private:
  NReal kSobreLambda_ = 1;
  NReal unoSobreK_ = 1;
};

// The empirical distribution of a vector of samples (sorted ascending at
// creation). Of its cumulative operations only distribucionPorIntegral is
// meant to be used: it gives k/n at the k-th sample, while inversa spreads
// 1/(n-1) between consecutive samples, so the two are not inverse.
class Tf_ddp_VectDeMuestras : public Tf_ddp {
 public:
  // Raises std::runtime_error for an empty vector.
  Tf_ddp_VectDeMuestras(std::unique_ptr<TVectR> muestras, TMadreUniforme* generador, int32_t semilla);
  const TVectR& muestras() const { return *muestras_; }

  // Index of the last sample not above x (0 below the first); inside a run of
  // equal samples, the lower middle of the run.
  int32_t localizar(NReal x) const;
  NReal densidad(NReal x) override;
  NReal distribucionPorIntegral(NReal x) override;
  NReal inversa(NReal p) override;

 private:
  std::unique_ptr<TVectR> muestras_;
};

// Γ(x) for x > 0 by the Lanczos series.
NReal funcionGamma(NReal x);

}  // namespace zelbar
