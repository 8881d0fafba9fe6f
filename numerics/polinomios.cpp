/*
 * Fits and evaluates polynomials, brackets a root by halving an interval, and integrates by
 * extrapolating trapezoid sums. A fit solves its normal equations by Gauss elimination and leaves
 * the coefficients and degree that evaluation and the binary writer then read. The bisection
 * reaches its function through the virtual fx, so the free function only wraps a callable in an
 * adapter and forwards. Integration keeps no state between calls.
 */
#include "numerics/polinomios.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "numerics/matreal.h"

namespace zelbar {

TPoliR::TPoliR(int32_t gradoMax) : a(static_cast<size_t>(gradoMax) + 1, 0.0) {}

bool TPoliR::ajustarMinimosCuadrados(int32_t gradoNuevo, const TDAofNReal& x, const TDAofNReal& y) {
  if (gradoNuevo < 0)
    throw std::runtime_error("TPoliR.ajustarMinimosCuadrados: grado negativo: " + std::to_string(gradoNuevo));
  if (x.size() != y.size())
    throw std::runtime_error("TPoliR.ajustarMinimosCuadrados: x tiene " + std::to_string(x.size()) +
                             " muestras e y tiene " + std::to_string(y.size()));
  const int32_t n = gradoNuevo + 1;
  a.resize(static_cast<size_t>(n), 0.0);
  grado = gradoNuevo;
  TMatR m(n, n);
  TMatR b(n, 1);
  for (size_t i = 0; i < x.size(); ++i) {
    NReal p = 1.0;
    for (int32_t r = 1; r <= n; ++r) {
      // p is x^(r-1) and q starts there, so only the upper triangle is summed: at r = 2, c = 3, x
      // = 2 the term is 2·4 = 8 = 2^3.
      NReal q = p;
      NReal* fila = m.rows[r]->pv.data();
      for (int32_t c = r; c <= n; ++c) {
        fila[c] += p * q;
        q *= x[i];
      }
      b.rows[r]->pv[1] += y[i] * p;
      p *= x[i];
    }
  }
  for (int32_t r = 2; r <= n; ++r)
    for (int32_t c = 1; c < r; ++c) m.rows[r]->pv[c] = m.rows[c]->pv[r];
  bool ok = false;
  int32_t exp10 = 0;
  m.resolverGauss(b, ok, exp10);
  if (!ok) {
    grado = 0;
    return false;
  }
  // Copied only after a successful solve, which is why a failed fit still has its old a[0].
  for (int32_t r = 1; r <= n; ++r) a[r - 1] = b.rows[r]->pv[1];
  return true;
}

NReal TPoliR::evaluar(NReal x) const {
  // Horner's scheme: 1 + 2x + 3x² at x = 2 goes 3, 8, 17.
  NReal r = a[grado];
  for (int32_t i = grado - 1; i >= 0; --i) r = r * x + a[i];
  return r;
}

namespace {

template <typename T>
void escribirLE(std::ostream& os, T v) {
  std::array<unsigned char, sizeof(T)> b;
  std::memcpy(b.data(), &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
  os.write(reinterpret_cast<const char*>(b.data()), sizeof(T));
}

}  // namespace

void TPoliR::escribir(std::ostream& os) const {
  escribirLE<int32_t>(os, 8);
  escribirLE<int32_t>(os, grado);
  for (int32_t i = 0; i <= grado; ++i) escribirLE<double>(os, a[i]);
}

bool T_ProblemaFx_Cero::biseccion(NReal a, NReal b, NReal tol, uint16_t maxIter, NReal& x, NReal& fX, uint16_t& iter) {
  if (b < a) std::swap(a, b);
  NReal fa = fx(a);
  const NReal fb = fx(b);
  iter = 0;
  bool convergio = false;
  // A NaN product counts as no sign change, hence the negated tests.
  if (fa * fb <= 0.0) {
    for (;;) {
      ++iter;
      const NReal m = (a + b) / 2;
      const NReal fm = fx(m);
      // The root stays bracketed because a moves only together with fa; b's value is not needed
      // again.
      if (!(fa * fm <= 0.0)) {
        a = m;
        fa = fm;
      } else {
        b = m;
      }
      if (b - a <= tol) {
        convergio = true;
        break;
      }
      // Tested after the width, so converging on the last permitted step still counts.
      if (iter == maxIter) break;
    }
  }
  x = (a + b) / 2;
  fX = fx(x);
  return convergio;
}

void BiseccionFuncion(const TFuncNRealDeNReal& funcion, uint16_t maxIter, NReal& x, NReal& fx, uint16_t& iter, bool& ok,
                      NReal a, NReal b, NReal tol) {
  T_ProblemaFx_Cero_externa p(funcion);
  ok = p.biseccion(a, b, tol, maxIter, x, fx, iter);
}

void IntegralRomberg(const TFuncNRealDeNReal& f, NReal& res, bool& ok, NReal a, NReal b, NReal tol) {
  constexpr int32_t kNiveles = 10;
  std::array<NReal, kNiveles + 1> r{};
  NReal h = (b - a) / 2;
  r[0] = h * (f(a) + f(b));
  int64_t n = 1;
  ok = false;
  for (int32_t nivel = 1;; ++nivel) {
    NReal s = 0.0;
    // Only the odd multiples of h are new points; halving r[0] reuses the earlier ones.
    for (int64_t k = 1; k <= 2 * n - 1; k += 2) s += f(a + k * h);
    const NReal t = h * s + r[0] / 2;
    NReal prev = r[0];
    r[0] = t;
    NReal e = t;
    NReal cuatro = 1.0;
    for (int32_t j = 1; j <= nivel - 1; ++j) {
      cuatro *= 4.0;
      e = (cuatro * e - prev) / (cuatro - 1.0);
      // Saves the previous level's entry before it is overwritten, as the next extrapolation needs
      // it.
      prev = r[j];
      r[j] = e;
    }
    cuatro *= 4.0;
    // For x² on [0, 1], level 1 has prev = 0.5 and e = 0.375, giving d = (1.5 − 0.5)/3 = 1/3.
    const NReal d = (cuatro * e - prev) / (cuatro - 1.0);
    if (std::fabs(d - prev) <= tol) {
      ok = true;
      res = d;
      return;
    }
    if (nivel == kNiveles) return;
    r[nivel] = d;
    h /= 2;
    n *= 2;
  }
}

}  // namespace zelbar
