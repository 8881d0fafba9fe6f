// Small helpers every subsystem uses: the number and date format switch,
// word and parameter readers for text files, text/boolean conversions,
// seasons, interpolation, in-place quicksorts and URL texts.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

// EConvertError (numerics/xmatdefs.h) is the conversion error of a text that
// is not a number or a date; its message names the text.

// ---------------------------------------------------------------------------
// Format switch.
//
// The formats below are this program's own state: nothing here reads or
// changes the C/C++ locale, and number texts always use "." whatever the
// decimal separator recorded here (numerics/formatos.h). Dates are written
// and parsed through these formats (model/fechas.h).
//
// The archive switch (setSeparadoresGlobales / setSeparadoresLocales) is
// process-wide and nests. The day-first mode of old archives
// (setFechasDDMMYYYY) applies to the calling thread only, so a worker that
// reads an old file never changes how other threads parse dates; it ends when
// that thread's outermost switch is released (or the process-wide count comes
// back to zero on it). An archive must therefore release the switch on the
// thread that took it.
struct TFormatosRegionales {
  char separadorMiles = ' ';
  char separadorDecimal = '.';
  char separadorFecha = '-';
  std::string formatoFechaCorto = "yyyy-MM-dd";
  std::string formatoFechaLargo = "yyyy-MM-dd HH:mm:ss";
};

void setSeparadoresGlobales();
void setSeparadoresLocales();
void setFechasDDMMYYYY();

// Records the formats restored by the outermost release (and in force while
// no switch is taken), after widening a two-digit year to "yyyy" and taking
// the date separator from the short format. The program starts with the
// archive formats, since it never consults the user's locale.
void guardarSeparadoresLocales(const TFormatosRegionales& locales);

// The formats in force for the calling thread.
TFormatosRegionales formatosEnVigor();

// ---------------------------------------------------------------------------
// Texts and booleans.

// Removes the leading and trailing characters with codes up to 32.
std::string Trim(std::string_view s);

// Whole-text decimal int32; raises EConvertError naming the text otherwise.
int32_t StrToInt(std::string_view s);

bool TextToBool(std::string_view s);
std::string BoolToSiNo(bool b);
std::string EntrecomillarSiNecesario(const std::string& s);
void quitarNoImprimiblesIniciales(std::string& s);
void compactarDAOfString(TDAofString& arr);

// ---------------------------------------------------------------------------
// Line and word readers; each shortens the text it reads from.

// The next line that is not blank, trimmed; empty at the end of the stream.
std::string NextLineaNoVacia(std::istream& f);
std::string NextPal(std::string& s);
std::string NextPalConBlancos(std::string& s);
bool NextPalHastaSep(std::string& pieza, std::string& s, std::string_view sep);
int32_t NextInt(std::string& s);
NReal NextFloat(std::string& s);
std::string NextParam(std::string& s, const std::string& nombre);
int32_t NextParamInt(std::string& s, const std::string& nombre);

// ---------------------------------------------------------------------------
// Numbers.

int EstacionOfMes(int mes);
inline NReal interpolarLineal(NReal a, NReal b, NReal t) { return a + (b - a) * t; }
// Value at x of the curve sampled at equally spaced points y[0] at xmin ..
// y[n] at xmax. Below xmin (or for a NaN x) it gives y[0]; at or beyond xmax
// it gives y[n].
NReal interpolar(const TDAofNReal& y, NReal xmin, NReal xmax, NReal x);

// ---------------------------------------------------------------------------
// In-place quicksorts (not stable). The companion array, when given, receives
// the same exchanges; it must have at least the length of the sorted one.

namespace detalle {
// Middle-pivot Hoare partition; recursion goes into the shorter side so the
// depth stays logarithmic on any input (the result is the same as sorting
// the left side first).
template <class T, class Antes, class Intercambio>
void qsort(std::vector<T>& a, Antes antes, Intercambio intercambio) {
  if (a.size() < 2) return;
  struct Rango {
    int64_t lo, hi;
  };
  std::vector<Rango> pila{{0, static_cast<int64_t>(a.size()) - 1}};
  while (!pila.empty()) {
    Rango r = pila.back();
    pila.pop_back();
    while (r.lo < r.hi) {
      const T pivote = a[static_cast<size_t>((r.lo + r.hi) / 2)];
      int64_t i = r.lo, j = r.hi;
      do {
        while (antes(a[static_cast<size_t>(i)], pivote)) ++i;
        while (antes(pivote, a[static_cast<size_t>(j)])) --j;
        if (i <= j) {
          intercambio(static_cast<size_t>(i), static_cast<size_t>(j));
          ++i;
          --j;
        }
      } while (i <= j);
      // Continue with the shorter part, defer the longer one.
      if (j - r.lo < r.hi - i) {
        if (i < r.hi) pila.push_back({i, r.hi});
        r.hi = j;
      } else {
        if (r.lo < j) pila.push_back({r.lo, j});
        r.lo = i;
      }
    }
  }
}
}  // namespace detalle

template <class T>
requires std::is_integral_v<T>
void QSort_Int_Creciente(std::vector<T>& a) {
  detalle::qsort(
      a, [](T x, T y) { return x < y; }, [&a](size_t i, size_t j) { std::swap(a[i], a[j]); });
}

void QSort_NReal_Creciente(TDAofNReal& a);
void QSort_NReal_Decreciente(TDAofNReal& a);
void QSort_NReal_Creciente_ConIndice(TDAofNReal& a, TDAofNInt& idx);
void QSort_NReal_Decreciente_ConIndice(TDAofNReal& a, TDAofNInt& idx);

// ---------------------------------------------------------------------------
// URL texts (form encoding).

std::string URLEncodeStr(std::string_view s);
std::string URLDecodeStr(std::string_view s);

}  // namespace zelbar
