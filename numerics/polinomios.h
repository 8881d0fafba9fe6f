// Real polynomials fitted by least squares, zeros of a real function by
// bisection, and Romberg integration.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "numerics/xmatdefs.h"

namespace zelbar {

// A plain real function of one real. Callers may bind state (a
// distribution's own density, for instance), hence std::function.
using TFuncNRealDeNReal = std::function<NReal(NReal)>;

class TPoliR {
 public:
  TDAofNReal a;  // a[i] multiplies x^i; at least grado + 1 entries
  int32_t grado = 0;

  // The zero polynomial, with room for gradoMax + 1 coefficients.
  explicit TPoliR(int32_t gradoMax = 0);
  virtual ~TPoliR() = default;

  // Least-squares fit of degree `grado` to the samples (x[i], y[i]) through
  // the normal equations. On a singular system grado becomes 0 and the
  // polynomial is the constant a[0] it already held; the result is false.
  // Raises std::runtime_error when x and y differ in length or grado < 0.
  bool ajustarMinimosCuadrados(int32_t grado, const TDAofNReal& x, const TDAofNReal& y);
  NReal evaluar(NReal x) const;
  // Little-endian: int32 8 (bytes per coefficient), int32 grado, then the
  // doubles a[0] .. a[grado].
  virtual void escribir(std::ostream& os) const;
};

class T_ProblemaFx_Cero {
 public:
  virtual ~T_ProblemaFx_Cero() = default;
  virtual NReal fx(NReal x) = 0;

  // Halves [a, b] (ends in either order) until it is at most tol wide; x is
  // the final midpoint and fX = fx(x). False without a sign change at the
  // ends (iter 0, x the first midpoint) or when maxIter steps did not
  // converge. The 16-bit step counter wraps, so maxIter = 0 stops after
  // 65536 steps rather than never.
  bool biseccion(NReal a, NReal b, NReal tol, uint16_t maxIter, NReal& x, NReal& fX, uint16_t& iter);
};

class T_ProblemaFx_Cero_externa : public T_ProblemaFx_Cero {
 public:
  TFuncNRealDeNReal funcion;
  explicit T_ProblemaFx_Cero_externa(TFuncNRealDeNReal f) : funcion(std::move(f)) {}
  NReal fx(NReal x) override { return funcion(x); }
};

void BiseccionFuncion(const TFuncNRealDeNReal& funcion, uint16_t maxIter, NReal& x, NReal& fx, uint16_t& iter, bool& ok,
                      NReal a, NReal b, NReal tol);

// Romberg's method up to 10 levels (at most 1025 evaluations of f). On
// convergence ok is true and res the integral; otherwise res is untouched.
void IntegralRomberg(const TFuncNRealDeNReal& f, NReal& res, bool& ok, NReal a, NReal b, NReal tol);

}  // namespace zelbar
