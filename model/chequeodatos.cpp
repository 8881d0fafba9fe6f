/*
 * Checks input values and stops at the first bad one. Scalar checks return silently or go through
 * rechazar, which throws EDatosErroneos with donde_ before the message; the array checks apply
 * them element by element. avisoSiNegativo alone returns its finding as text.
 */
#include "model/chequeodatos.h"

#include <cmath>

#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {
std::string num(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string citar(std::string_view clave) { return "\"" + std::string(clave) + "\""; }
}  // namespace

void TChequeoDatos::rechazar(const std::string& que) const { throw EDatosErroneos(donde_ + ": " + que); }

void TChequeoDatos::finito(std::string_view clave, NReal x) const {
  // Negated so that NaN, which fails every comparison, is rejected together with infinities and
  // oversized values.
  if (!(std::fabs(x) <= kMaximoFisico))
    rechazar(citar(clave) + " = " + num(x) + " no es un número finito de magnitud razonable (hasta " +
             num(kMaximoFisico) + ")");
}

void TChequeoDatos::noNegativo(std::string_view clave, NReal x) const {
  // Runs first because NaN < 0 is false and would pass the sign test.
  finito(clave, x);
  if (x < 0) rechazar(citar(clave) + " = " + num(x) + " no puede ser negativo");
}

void TChequeoDatos::positivo(std::string_view clave, NReal x) const {
  finito(clave, x);
  if (!(x > 0)) rechazar(citar(clave) + " = " + num(x) + " debe ser positivo");
}

void TChequeoDatos::enRango(std::string_view clave, NReal x, NReal minimo, NReal maximo) const {
  // Both bounds are accepted; NaN is rejected.
  if (!(x >= minimo && x <= maximo))
    rechazar(citar(clave) + " = " + num(x) + " debe estar entre " + num(minimo) + " y " + num(maximo));
}

namespace {
std::string elemento(std::string_view clave, size_t k) {
  // Messages count from 1: k = 0 is shown as "[1]".
  return std::string(clave) + "[" + std::to_string(k + 1) + "]";
}
}  // namespace

void TChequeoDatos::finitos(std::string_view clave, const TDAofNReal& a) const {
  // An empty array passes.
  for (size_t k = 0; k < a.size(); ++k) finito(elemento(clave, k), a[k]);
}

void TChequeoDatos::noNegativos(std::string_view clave, const TDAofNReal& a) const {
  for (size_t k = 0; k < a.size(); ++k) noNegativo(elemento(clave, k), a[k]);
}

void TChequeoDatos::enRangos(std::string_view clave, const TDAofNReal& a, NReal minimo, NReal maximo) const {
  for (size_t k = 0; k < a.size(); ++k) enRango(elemento(clave, k), a[k], minimo, maximo);
}

std::string TChequeoDatos::avisoSiNegativo(std::string_view clave, NReal x) const {
  // An empty text means no warning, which includes NaN.
  if (!(x < 0)) return {};
  return "Advertencia: " + donde_ + ": " + citar(clave) + " = " + num(x) + " es negativo";
}

}  // namespace zelbar
