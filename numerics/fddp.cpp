/*
 * Draws random values by passing a generator's uniform value through the inverse of a cumulative
 * distribution F. The base needs only a density: Romberg integration turns it into F, and
 * bisection on F gives the inverse. F is reached in two ways, either integrated afresh from xmin
 * at each call or walked on from the stored pair xAcum and areaAcum, which must change together
 * and needs a positive dx. The normal, Weibull and empirical distributions replace these numeric
 * steps with a table, closed formulas and a sorted sample vector.
 */
#include "numerics/fddp.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics/formatos.h"
#include "numerics/madresuniformes.h"
#include "numerics/polinomios.h"

namespace zelbar {

// ---- base -----------------------------------------------------------------

Tf_ddp::Tf_ddp(int32_t semilla, NReal xmin, NReal Fxmin, NReal xmax, NReal Fxmax)
    : semilla(semilla), Fxmin(Fxmin), xmin(xmin), Fxmax(Fxmax), xmax(xmax), areaAcum(Fxmin), xAcum(xmin) {}

// A generator passed in is only referred to, so it must outlive this object. With null, a new one
// is created from semilla, and generador points into generadorPropio_, which releases it.
Tf_ddp::Tf_ddp(TMadreUniforme* generador, int32_t semilla, NReal xmin, NReal Fxmin, NReal xmax, NReal Fxmax)
    : Tf_ddp(semilla, xmin, Fxmin, xmax, Fxmax) {
  if (generador) {
    this->generador = generador;
  } else {
    generadorPropio_ = std::make_unique<TMadreUniforme>(semilla);
    this->generador = generadorPropio_.get();
    poseeGenerador = true;
  }
}

// Defined here because the header only forward-declares TMadreUniforme, and destroying a
// unique_ptr to it needs the complete type.
Tf_ddp::~Tf_ddp() = default;

// The stored seed is never positive: 7 becomes -7, while -7 and 0 stay as they are. Only the field
// changes; the generator is not touched here.
void Tf_ddp::setSemilla(int32_t s) { semilla = s > 0 ? -s : s; }

// dx starts at 0, so a subclass that relies on this default must set a positive dx first or the
// call raises.
NReal Tf_ddp::distribucion(NReal x) { return distribucionIncremental(x); }

// Leaves xAcum and areaAcum alone, so calls are independent of each other and may come in any
// order, as the bisection in inversa requires.
NReal Tf_ddp::distribucionPorIntegral(NReal x) {
  // Machine precision is often out of Romberg's reach; take the tightest
  // tolerance it does reach rather than leave the value undefined.
  const auto f = [this](NReal t) { return densidad(t); };
  for (NReal tol : {epsilonDeMaquina, 1e-12, 1e-9, 1e-6, 1e-4}) {
    NReal res = 0;
    bool ok = false;
    IntegralRomberg(f, res, ok, xmin, x, tol);
    if (ok) return Fxmin + res;
  }
  throw std::runtime_error("Tf_ddp.distribucionPorIntegral: la integral de la densidad no converge hasta x = " +
                           FloatToStr(x));
}

// Moves the stored point to x, adding the area of each piece of width dx and then the remainder.
// From xAcum = 0 with dx = 1, x = 2.5 integrates [0, 1], [1, 2] and [2, 2.5]. The result depends
// on the earlier calls, and each piece adds its own integration error to areaAcum.
NReal Tf_ddp::distribucionIncremental(NReal x) {
  // Written as a negation so that a NaN dx is refused too.
  if (!(dx > 0)) throw std::runtime_error("Tf_ddp.distribucionIncremental: dx = " + FloatToStr(dx) + " no es positivo");
  const auto f = [this](NReal t) { return densidad(t); };
  auto integrar = [&](NReal a, NReal b) {
    NReal res = 0;
    bool ok = false;
    IntegralRomberg(f, res, ok, a, b, 1e-4);
    // Raising here happens before areaAcum is changed, so the stored pair still describes the last
    // completed step.
    if (!ok)
      throw std::runtime_error("Tf_ddp.distribucionIncremental: la integral de la densidad no converge en [" +
                               FloatToStr(a) + ", " + FloatToStr(b) + "]");
    return res;
  };
  if (x > xAcum) {
    for (NReal t = xAcum + dx; t < x; t = xAcum + dx) {
      areaAcum += integrar(xAcum, t);
      xAcum = t;
    }
  } else {
    // Walking down integrates from the higher to the lower limit, so the sum relies on a negative
    // area for reversed limits.
    for (NReal t = xAcum - dx; t > x; t = xAcum - dx) {
      areaAcum += integrar(xAcum, t);
      xAcum = t;
    }
  }
  // The last piece is at most dx wide; when x equals xAcum it has no width.
  areaAcum += integrar(xAcum, x);
  xAcum = x;
  return areaAcum;
}

NReal Tf_ddp::inversa(NReal p) {
  // Values at or beyond the ends are answered directly, so the bisection starts with the target
  // strictly between Fxmin and Fxmax.
  if (p <= Fxmin) return xmin;
  if (p >= Fxmax) return xmax;
  pBuscada = p;
  NReal x = 0, fx = 0;
  uint16_t iter = 0;
  bool ok = false;
  // The function searched is F(t) - p, whose zero is the answer. The call is virtual, so a
  // subclass with a closed F is searched without integrating.
  BiseccionFuncion([this](NReal t) { return distribucionPorIntegral(t) - pBuscada; }, 1000, x, fx, iter, ok, xmin, xmax,
                   1e-4);
  if (!ok) throw std::runtime_error(" Problema de convergencia , area: " + FloatToStr(p));
  return x;
}

NReal Tf_ddp::sortear() { return inversa(generador->sortear()); }

// ---- uniform ----------------------------------------------------------------

Tf_ddpUniformeRand3::Tf_ddpUniformeRand3(TMadreUniforme* generador, int32_t semilla)
    : Tf_ddp_Uniforme01(generador, semilla, 0, 0, 1, 1) {}
// The inverse of this F is the identity on [0, 1], so the generator's value needs no further step.
NReal Tf_ddpUniformeRand3::sortear() { return generador->sortear(); }

// ---- normal -----------------------------------------------------------------

const NReal Tf_ddp_GaussianaNormal::tablaNormal[kNTabla] = {
    0.500000, 0.503989, 0.507978, 0.511966, 0.515953, 0.519939, 0.523922, 0.527903, 0.531881, 0.535856, 0.539828,
    0.543795, 0.547758, 0.551717, 0.555670, 0.559618, 0.563559, 0.567495, 0.571424, 0.575345, 0.579260, 0.583166,
    0.587064, 0.590954, 0.594835, 0.598706, 0.602568, 0.606420, 0.610261, 0.614092, 0.617911, 0.621720, 0.625516,
    0.629300, 0.633072, 0.636831, 0.640576, 0.644309, 0.648027, 0.651732, 0.655422, 0.659097, 0.662757, 0.666402,
    0.670031, 0.673645, 0.677242, 0.680822, 0.684386, 0.687933, 0.691462, 0.694974, 0.698468, 0.701944, 0.705401,
    0.708840, 0.712260, 0.715661, 0.719043, 0.722405, 0.725747, 0.729069, 0.732371, 0.735653, 0.738914, 0.742154,
    0.745373, 0.748571, 0.751748, 0.754903, 0.758036, 0.761148, 0.764238, 0.767305, 0.770350, 0.773373, 0.776373,
    0.779350, 0.782305, 0.785236, 0.788145, 0.791030, 0.793892, 0.796731, 0.799546, 0.802337, 0.805105, 0.807850,
    0.810570, 0.813267, 0.815940, 0.818589, 0.821214, 0.823814, 0.826391, 0.828944, 0.831472, 0.833977, 0.836457,
    0.838913, 0.841345, 0.843752, 0.846136, 0.848495, 0.850830, 0.853141, 0.855428, 0.857690, 0.859929, 0.862143,
    0.864334, 0.866500, 0.868643, 0.870762, 0.872857, 0.874928, 0.876976, 0.879000, 0.881000, 0.882977, 0.884930,
    0.886861, 0.888768, 0.890651, 0.892512, 0.894350, 0.896165, 0.897958, 0.899727, 0.901475, 0.903200, 0.904902,
    0.906582, 0.908241, 0.909877, 0.911492, 0.913085, 0.914657, 0.916207, 0.917736, 0.919243, 0.920730, 0.922196,
    0.923641, 0.925066, 0.926471, 0.927855, 0.929219, 0.930563, 0.931888, 0.933193, 0.934478, 0.935745, 0.936992,
    0.938220, 0.939429, 0.940620, 0.941792, 0.942947, 0.944083, 0.945201, 0.946301, 0.947384, 0.948449, 0.949497,
    0.950529, 0.951543, 0.952540, 0.953521, 0.954486, 0.955435, 0.956367, 0.957284, 0.958185, 0.959070, 0.959941,
    0.960796, 0.961636, 0.962462, 0.963273, 0.964070, 0.964852, 0.965620, 0.966375, 0.967116, 0.967843, 0.968557,
    0.969258, 0.969946, 0.970621, 0.971283, 0.971933, 0.972571, 0.973197, 0.973810, 0.974412, 0.975002, 0.975581,
    0.976148, 0.976705, 0.977250, 0.977784, 0.978308, 0.978822, 0.979325, 0.979818, 0.980301, 0.980774, 0.981237,
    0.981691, 0.982136, 0.982571, 0.982997, 0.983414, 0.983823, 0.984222, 0.984614, 0.984997, 0.985371, 0.985738,
    0.986097, 0.986447, 0.986791, 0.987126, 0.987455, 0.987776, 0.988089, 0.988396, 0.988696, 0.988989, 0.989276,
    0.989556, 0.989830, 0.990097, 0.990358, 0.990613, 0.990863, 0.991106, 0.991344, 0.991576, 0.991802, 0.992024,
    0.992240, 0.992451, 0.992656, 0.992857, 0.993053, 0.993244, 0.993431, 0.993613, 0.993790, 0.993963, 0.994132,
    0.994297, 0.994457, 0.994614, 0.994766, 0.994915, 0.995060, 0.995201, 0.995339, 0.995473, 0.995604, 0.995731,
    0.995855, 0.995975, 0.996093, 0.996207, 0.996319, 0.996427, 0.996533, 0.996636, 0.996736, 0.996833, 0.996928,
    0.997020, 0.997110, 0.997197, 0.997282, 0.997365, 0.997445, 0.997523, 0.997599, 0.997673, 0.997744, 0.997814,
    0.997882, 0.997948, 0.998012, 0.998074, 0.998134, 0.998193, 0.998250, 0.998305, 0.998359, 0.998411, 0.998462,
    0.998511, 0.998559, 0.998605, 0.998650, 0.998694, 0.998736, 0.998777, 0.998817, 0.998856, 0.998893, 0.998930,
    0.998965, 0.998999, 0.999032, 0.999065, 0.999096, 0.999126, 0.999155, 0.999184, 0.999211, 0.999238, 0.999264,
    0.999289, 0.999313, 0.999336, 0.999359, 0.999381, 0.999402, 0.999423, 0.999443, 0.999462, 0.999481, 0.999499,
    0.999517, 0.999534, 0.999550, 0.999566, 0.999581, 0.999596, 0.999610, 0.999624, 0.999638, 0.999651, 0.999663,
    0.999675, 0.999687, 0.999698, 0.999709, 0.999720, 0.999730, 0.999740, 0.999749, 0.999758, 0.999767, 0.999776,
    0.999784, 0.999792, 0.999800, 0.999807, 0.999815, 0.999822, 0.999828, 0.999835, 0.999841, 0.999847, 0.999853,
    0.999858, 0.999864, 0.999869, 0.999874, 0.999879, 0.999883, 0.999888};

Tf_ddp_GaussianaNormal::Tf_ddp_GaussianaNormal(TMadreUniforme* generador, int32_t semilla)
    : Tf_ddp_FCerrada(generador, semilla, -5, 0, 5, 1) {
  // Both ends lie outside the table, so these give exactly 0 and 1; areaAcum must then match Fxmin
  // at xAcum = -5.
  Fxmin = distribucion(-5);
  Fxmax = distribucion(5);
  areaAcum = Fxmin;
  dx = 1.0;
}

// Computed from the formula and not from the table, so it is still positive just past 3.69, where
// distribucion is already flat.
NReal Tf_ddp_GaussianaNormal::densidad(NReal x) { return std::exp(-x * x / 2) * 0.398942280401433; }

// Interpolates linearly in the table for |x| and uses the symmetry F(-x) = 1 - F(x). For x =
// 1.234, s = 123.4, so k = 123, f = 0.4 and the result is 0.6 * 0.890651 + 0.4 * 0.892512 =
// 0.891395; for -1.234 it is 0.108605.
NReal Tf_ddp_GaussianaNormal::distribucion(NReal x) {
  const NReal s = 100 * std::fabs(x);
  // Keeps k + 1 within the last index, 369. A NaN also ends here and gives 0, before the cast to
  // int.
  if (!(s < kNTabla - 1)) return x > 0 ? 1.0 : 0.0;
  const auto k = static_cast<int>(s);
  const NReal f = s - k;
  const NReal v = (1 - f) * tablaNormal[k] + f * tablaNormal[k + 1];
  return x > 0 ? v : 1 - v;
}

// The table covers only the upper half, so a p below 0.5 is mirrored once. For p = 0.95 the search
// gives i = 164, and (164 + 0.000503 / 0.001032) * 0.01 is about 1.6449.
NReal Tf_ddp_GaussianaNormal::inversa(NReal p) {
  if (p < 0.5) return -inversa(1 - p);
  // The first i with p <= T[i+1] (the table ascends), found by bisection.
  const auto i = static_cast<int>(std::lower_bound(tablaNormal + 1, tablaNormal + kNTabla, p) - (tablaNormal + 1));
  // No entry reaches p, so i + 1 would lie past the table; the answer stays at its edge, 3.69.
  if (i == kNTabla - 1) return (kNTabla - 1) * 0.01;
  return (i + (p - tablaNormal[i]) / (tablaNormal[i + 1] - tablaNormal[i])) * 0.01;
}

NReal Tf_ddp_GaussianaNormal::sortear() { return inversa(generador->sortear()); }

// ---- Weibull ----------------------------------------------------------------

Tf_ddp_Weibull::Tf_ddp_Weibull(TMadreUniforme* generador, int32_t semilla, NReal media, NReal k)
    : Tf_ddp_FCerrada(generador, semilla, 0, 0, 1000 * media, 1) {
  setParametros(media, k);
}

// Solves mean = λ Γ(1 + 1/k) for λ. With media = 10 and k = 2, Γ(1.5) is about 0.8862 and λ about
// 11.284. The two cached quotients must follow forma and escala, since densidad and inversa read
// them.
void Tf_ddp_Weibull::setParametros(NReal media, NReal k) {
  if (!(k > 0))
    throw std::runtime_error("Tf_ddp_Weibull.setParametros: la forma k = " + FloatToStr(k) + " no es positiva");
  forma = k;
  escala = media / funcionGamma(1 + 1 / k);
  kSobreLambda_ = k / escala;
  unoSobreK_ = 1 / k;
}

NReal Tf_ddp_Weibull::densidad(NReal x) {
  // Avoids the division by z at zero and the power of a negative base.
  if (x <= epsilonDeMaquina) return 0;
  const NReal z = x / escala;
  const NReal c = std::pow(z, forma);
  // c / z is z^(k-1), which saves a second call to pow.
  return kSobreLambda_ * (c / z) * std::exp(-c);
}

NReal Tf_ddp_Weibull::distribucion(NReal x) { return x > 0 ? 1 - std::exp(-std::pow(x / escala, forma)) : 0.0; }

// Solves p = 1 - exp(-(x/λ)^k) for x; p must be below 1 for a finite result. With λ = 10, k = 2
// and p = 0.5 it gives 10 * sqrt(0.6931), about 8.326.
NReal Tf_ddp_Weibull::inversa(NReal p) {
  if (!(p > epsilonDeMaquina)) return 0;
  return escala * std::pow(-std::log(1 - p), unoSobreK_);
}

// ---- empirical --------------------------------------------------------------

Tf_ddp_VectDeMuestras::Tf_ddp_VectDeMuestras(std::unique_ptr<TVectR> muestras, TMadreUniforme* generador,
                                             int32_t semilla)
    : Tf_ddp(generador, semilla, 0, 0, 0, 1), muestras_(std::move(muestras)) {
  if (!muestras_ || muestras_->n < 1)
    throw std::runtime_error("Tf_ddp_VectDeMuestras: el vector de muestras está vacío");
  // The search in localizar and the two ends read below depend on ascending order. Samples are
  // indexed from 1 to n.
  muestras_->ordenar(true);
  xmin = (*muestras_)[1];
  xmax = (*muestras_)[muestras_->n];
  xAcum = xmin;
}

// A result of 0 means below the first sample, and callers treat n as at or past the last one. If
// samples 3 to 5 equal x, j = 6 and i falls to 3, giving trunc(4.5 - 0.5) = 4; if only 3 and 4 do,
// trunc(4 - 0.5) = 3.
int32_t Tf_ddp_VectDeMuestras::localizar(NReal x) const {
  const TVectR& v = *muestras_;
  if (x < v[1]) return 0;
  const int32_t j = BuscarPrimerMayor(v.pv, 1, v.n, x);
  int32_t i = j;
  while (i > 2 && v[i - 1] == x) --i;
  if (i == j) return j - 1;
  return static_cast<int32_t>(std::trunc((i + j) / 2.0 - 0.5));
}

// Each gap between neighbours carries 1/(n-1), as in inversa. For samples 1, 3, 4 and x = 2 the
// gap is 2 wide, so the density is 1 / (2 * 2) = 0.25.
NReal Tf_ddp_VectDeMuestras::densidad(NReal x) {
  const TVectR& v = *muestras_;
  const int32_t k = localizar(x);
  if (k < 1 || k >= v.n) return 0;
  const NReal d = v[k + 1] - v[k];
  // Equal neighbours would divide by zero, so a large finite density is returned.
  if (d <= epsilonDeMaquina) return 1000000;
  return 1 / (d * (v.n - 1));
}

// Interpolates between ranks and integrates nothing. For samples 1, 3, 4 and x = 2, k = 1 and e =
// 1.5, giving 1.5 / 3 = 0.5.
NReal Tf_ddp_VectDeMuestras::distribucionPorIntegral(NReal x) {
  const TVectR& v = *muestras_;
  const int32_t k = localizar(x);
  if (k >= v.n) return 1;
  if (k < 1) return 0;
  NReal e = k;
  const NReal d = v[k + 1] - v[k];
  if (d > epsilonDeMaquina) e += (x - v[k]) / d;
  return e / v.n;
}

// Treats p as a position along the n - 1 gaps. For samples 1, 3, 4 and p = 0.75, b = 1.5 and m =
// 2, so the result is 3 + (4 - 3) * 0.5 = 3.5.
NReal Tf_ddp_VectDeMuestras::inversa(NReal p) {
  const TVectR& v = *muestras_;
  const NReal b = (v.n - 1) * p;
  const NReal tb = std::trunc(b);
  // Compared as reals first: a huge p must not overflow the index.
  if (!(tb + 1 >= 1)) return v[1];
  // Keeps v[m + 1] within the vector, and also answers for a single sample, which has no gap.
  if (tb + 1 >= v.n) return v[v.n];
  const auto m = static_cast<int32_t>(tb) + 1;
  return v[m] + (v[m + 1] - v[m]) * (b - tb);
}

// ---- Γ ----------------------------------------------------------------------

NReal funcionGamma(NReal x) {
  // These coefficients belong with the leading term of ser and the 5.5 offset in t; changing one
  // alone spoils the approximation.
  static constexpr NReal c[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                 -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
  NReal ser = 1.000000000190015;
  for (int j = 0; j < 6; ++j) ser += c[j] / (x + j + 1);
  // The series approximates Γ(x + 1); the division by x below brings it back to Γ(x), so x must
  // not be 0.
  const NReal t = x + 5.5;
  return std::pow(t, x + 0.5) * std::exp(-t) * (2.5066282746310005 / x) * ser;
}

}  // namespace zelbar
