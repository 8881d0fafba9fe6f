// Small helpers every subsystem uses: the number and date format switch,
// word and parameter readers for text files, text/boolean conversions,
// seasons, interpolation, in-place quicksorts and URL texts.
#pragma once

#include <array>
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
// Text formats.
//
// The date formats a text is read or written in are a value, handed to the
// date texts (model/fechas.h): an archive carries its own (the neutral one,
// or day-first dates for files of version 45 or less), and so does whatever
// writes a run's result files. Numbers always use "." and nothing here reads
// or changes the C/C++ locale (numerics/formatos.h); the separators below only
// record what the switch sets.
struct TFormatosRegionales {
  char separadorMiles = ' ';
  char separadorDecimal = '.';
  char separadorFecha = '-';
  std::string formatoFechaCorto = "yyyy-MM-dd";
  std::string formatoFechaLargo = "yyyy-MM-dd HH:mm:ss";

  // The neutral formats archives are read and written in.
  static const TFormatosRegionales& archivo();
  // The neutral numbers with the day-first dates of old archives.
  static const TFormatosRegionales& archivoFechasDDMMYYYY();

  bool operator==(const TFormatosRegionales&) const = default;
};

// The switch, for code that formats without a formats value in hand. It sets
// the formats in force for the calling thread only, and nests per thread:
// setFechasDDMMYYYY lasts until that thread's outermost switch is released.
// Another thread's switch never changes this thread's texts, and none of
// these take a lock shared with the texts being formatted.
void setSeparadoresGlobales();
void setSeparadoresLocales();
void setFechasDDMMYYYY();

// Records the process-wide formats in force where no switch is taken, after
// widening a two-digit year to "yyyy" and taking the date separator from the
// short format; a thread holding no switch follows them from its next text.
// The program starts with the archive formats, since it never consults the
// user's locale.
void guardarSeparadoresLocales(const TFormatosRegionales& locales);

// The calling thread's formats in force; valid until its next switch call.
const TFormatosRegionales& formatosEnVigor();

// ---------------------------------------------------------------------------
// The system.

// The processors the running system has online (at least 1): the default
// thread count of a multi-thread run.
int32_t getNumeroDeProcesadores();

// ---------------------------------------------------------------------------
// Texts and booleans.

// Removes the leading and trailing characters with codes up to 32.
std::string Trim(std::string_view s);
std::string_view TrimVista(std::string_view s);

// ASCII lower case; every other byte (UTF-8 included) is kept.
constexpr char minusculaASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string minusculasASCII(std::string_view s);
bool igualesSinMayusculasASCII(std::string_view a, std::string_view b);

// Whole-text decimal int32; raises EConvertError naming the text otherwise.
int32_t StrToInt(std::string_view s);

bool TextToBool(std::string_view s);
std::string BoolToSiNo(bool b);
std::string EntrecomillarSiNecesario(const std::string& s);
void quitarNoImprimiblesIniciales(std::string& s);
void compactarDAOfString(TDAofString& arr);

// ---------------------------------------------------------------------------
// Line and word readers.
//
// Each reader has two forms. The std::string_view& form reads from a moving
// position over one text (the view advances past what was read and the
// pieces returned point into the text), so reading a whole line costs time
// linear in its length: loops over many words or elements use it. The
// std::string& form shortens the string itself, as the callers of single
// reads expect; it copies the rest of the text on every call.

// The next line that is not blank, trimmed; empty at the end of the stream.
std::string NextLineaNoVacia(std::istream& f);
std::string_view NextPal(std::string_view& s);
std::string NextPal(std::string& s);
std::string_view NextPalConBlancos(std::string_view& s);
std::string NextPalConBlancos(std::string& s);
bool NextPalHastaSep(std::string_view& pieza, std::string_view& s, std::string_view sep);
bool NextPalHastaSep(std::string& pieza, std::string& s, std::string_view sep);
int32_t NextInt(std::string_view& s);
int32_t NextInt(std::string& s);
NReal NextFloat(std::string_view& s);
NReal NextFloat(std::string& s);
std::string_view NextParam(std::string_view& s, std::string_view nombre);
std::string NextParam(std::string& s, const std::string& nombre);
int32_t NextParamInt(std::string_view& s, std::string_view nombre);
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
// the left side first). Each deferred range is longer than the one kept, so
// at most 64 wait at once: the pending ranges live on the stack and a sort
// allocates nothing (the room sorts the step's hours at every step).
template <class T, class Antes, class Intercambio>
void qsort(std::vector<T>& a, Antes antes, Intercambio intercambio) {
  if (a.size() < 2) return;
  struct Rango {
    int64_t lo, hi;
  };
  std::array<Rango, 64> pila;
  size_t n = 0;
  pila[n++] = {0, static_cast<int64_t>(a.size()) - 1};
  while (n > 0) {
    Rango r = pila[--n];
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
        if (i < r.hi) pila[n++] = {i, r.hi};
        r.hi = j;
      } else {
        if (r.lo < j) pila[n++] = {r.lo, j};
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
