// Complex arithmetic on NComplex values for the load flow and its solvers.
//
// Every function returns its result by value. Results are therefore private
// to the caller and to its thread: simultaneous load flows on worker threads
// cannot overwrite each other's numbers, which a shared ring of result slots
// could not guarantee without locking, and a value of two doubles costs no
// more to return than a reference would.
#pragma once

#include <cmath>
#include <numbers>

#include "numerics/xmatdefs.h"

namespace zelbar {

constexpr NComplex complejoNuevo(NReal re, NReal im) { return {re, im}; }
inline NComplex complejoPolar(NReal modulo, NReal angulo) {
  return {modulo * std::cos(angulo), modulo * std::sin(angulo)};
}
constexpr NComplex complejoSuma(const NComplex& a, const NComplex& b) { return {a.r + b.r, a.i + b.i}; }
constexpr NComplex complejoResta(const NComplex& a, const NComplex& b) { return {a.r - b.r, a.i - b.i}; }
constexpr NComplex complejoProducto(const NComplex& a, const NComplex& b) {
  return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i};
}
constexpr NComplex complejoConjugado(const NComplex& z) { return {z.r, -z.i}; }
constexpr NComplex complejoPorReal(NReal x, const NComplex& z) { return {x * z.r, x * z.i}; }
constexpr NReal complejoModuloCuadrado(const NComplex& z) { return z.r * z.r + z.i * z.i; }
// The inverse of 0 is not finite (IEEE division by zero); callers never
// invert a zero admittance.
constexpr NComplex complejoInverso(const NComplex& z) {
  return complejoPorReal(1.0 / complejoModuloCuadrado(z), complejoConjugado(z));
}
inline NReal complejoModulo(const NComplex& z) { return std::sqrt(complejoModuloCuadrado(z)); }

// Angle in (−π, π]; the argument of 0 is 0.
inline NReal complejoArgumento(const NComplex& z) {
  constexpr NReal pi = std::numbers::pi;
  if (z.i == 0.0) return z.r < 0.0 ? pi : 0.0;
  if (z.r == 0.0) return z.i < 0.0 ? -pi / 2 : pi / 2;
  const NReal a = std::atan(z.i / z.r);
  if (z.r < 0.0) return z.i <= 0.0 ? a - pi : a + pi;
  return a;
}

constexpr NReal gradosARadianes(NReal x) { return x / 180.0 * std::numbers::pi; }

}  // namespace zelbar
