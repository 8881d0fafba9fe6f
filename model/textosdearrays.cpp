/*
 * Reads arrays of integers, booleans and strings from bracketed text, writes arrays of reals and
 * integers as text, and splits references held in angle brackets. The readers share one path:
 * leerCantidad cuts off the count, then leerElementos sizes the destination and hands each piece
 * to a small converter. The writers put a count or brackets around the text joined by reales or
 * enteros. No state is kept between calls.
 */
#include "model/textosdearrays.h"

#include <algorithm>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/textosdearrays_lectura.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

using namespace detalle_arrays;

std::string reales(const TDAofNReal& arr, int precision, int digits, const std::string& sep) {
  std::string r;
  for (size_t k = 0; k < arr.size(); ++k) {
    if (k > 0) r += sep;
    r += FloatToStrF(arr[k], TFloatFormat::ffGeneral, precision, digits);
  }
  return r;
}

std::string enteros(const TDAofNInt& arr, const std::string& sep) {
  std::string r;
  for (size_t k = 0; k < arr.size(); ++k) {
    if (k > 0) r += sep;
    r += std::to_string(arr[k]);
  }
  return r;
}

}  // namespace

void StrToDAOfNInt(TDAofNInt& arr, std::string_view s) {
  int32_t n = leerCantidad(s, Tipo::entero);
  // leerElementos casts n to size_t, where a negative count turns huge and the number of commas
  // would then set the length: "[-1| 5]" would end as one zero element with no error.
  if (n < 0) fallar("Formato de array inválido. La cantidad de elementos no puede ser negativa: " + std::to_string(n));
  if (n == 0) {
    arr.clear();
    std::string_view pieza;
    // An empty array still needs its closing bracket: "[0|]" passes, while "[0|" fails with arr
    // already cleared.
    if (!NextPalHastaSep(pieza, s, "]")) fallar(mensajesOtros().sinCierre);
    return;
  }
  leerElementos(arr, s, n, Tipo::entero, [](int32_t& x, std::string_view w) { return TryStrToInt(w, x); });
}

void StrToDAOfBoolean(TDAOfBoolean& arr, std::string_view s) {
  int32_t n = leerCantidad(s, Tipo::booleano);
  // Zero and negative counts both give an empty array, and the text after the head is not looked
  // at.
  if (n < 1) {
    arr.clear();
    return;
  }
  leerElementos(arr, s, n, Tipo::booleano, [](uint8_t& b, std::string_view w) {
    b = TextToBool(w) ? 1 : 0;
    return true;
  });
}

void StrToStringList(TDAofString& lista, std::string_view s) {
  int32_t n = leerCantidad(s, Tipo::texto);
  if (n < 1) {
    lista.clear();
    return;
  }
  leerElementos(lista, s, n, Tipo::texto, [](std::string& e, std::string_view w) {
    e.assign(w);
    return true;
  });
}

void StrToDAOfString(TDAofString& arr, std::string_view texto) { StrToStringList(arr, texto); }

std::string DAOfNRealToStrConFormato(const TDAofNReal& arr, int precision, int digits, const std::string& sep,
                                     const std::string& sepCantidad) {
  return std::string("[")
      .append(std::to_string(arr.size()))
      .append(sepCantidad)
      .append(" ")
      .append(reales(arr, precision, digits, sep))
      .append("]");
}

std::string DAOfNRealToStr_Tab(const TDAofNReal& arr) { return DAOfNRealToStrConFormato(arr, 12, 3, "\t", ";"); }

std::string DAOfNRealToStrCorchetes(const TDAofNReal& arr, int precision, int digits, const std::string& sep) {
  return std::string("[").append(reales(arr, precision, digits, sep)).append("]");
}

std::string DAOfNRealToStrConN(const TDAofNReal& arr, int precision, int digits) {
  std::string r = std::to_string(arr.size());
  for (NReal x : arr) r.append("\t").append(FloatToStrF(x, TFloatFormat::ffGeneral, precision, digits));
  return r;
}

// Writes {4, 7} with ", " and ";" as "[2; 4, 7]". The readers cut elements at commas and the count
// at "|" or ";", so text meant for them needs those separators.
std::string DAOfNIntToStrConFormato(const TDAofNInt& arr, const std::string& sep, const std::string& sepCantidad) {
  return std::string("[")
      .append(std::to_string(arr.size()))
      .append(sepCantidad)
      .append(" ")
      .append(enteros(arr, sep))
      .append("]");
}

std::string DAOfNIntToStrCorchetes(const TDAofNInt& arr, const std::string& sep) {
  return std::string("[").append(enteros(arr, sep)).append("]");
}

std::string DAOfNIntToStrTab(const TDAofNInt& arr) { return enteros(arr, "\t"); }

void ReadRefToCosa(std::string_view texto, std::string& clase, std::string& nombre) {
  std::string s(texto);
  if (s.empty() || s[0] != '<') fallar("ReadRefToCosa, Error(falta:<): Formato inválido: " + s + ".");
  s.erase(0, 1);
  size_t p = s.find('>');
  if (p == std::string::npos) fallar("ReadRefToCosa, Error(falta:>): Formato inválido: " + s + ".");
  if (p + 1 != s.size()) fallar("ReadRefToCosa, Error( Hay caracteres después del > )" + s + ".");
  s.erase(p);
  size_t punto = s.find('.');
  if (punto == std::string::npos) fallar("ReadRefToCosa, Error(falta:.): Formato inválido: " + s + ".");
  // Both outputs are set only after the checks above, so a failure leaves them untouched.
  // "<A.b.c>" gives "A" and "b.c"; "<.>" passes with two empty strings.
  clase = s.substr(0, punto);
  nombre = s.substr(punto + 1);
}

}  // namespace zelbar
