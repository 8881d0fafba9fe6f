// Numeric scalar and array types shared by every module, and small helpers
// over them. Dynamic arrays are plain std::vector values: where a caller
// relies on two holders seeing the same storage, it shares explicitly
// (a reference or a shared_ptr), never by copying the vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelbar {

using NReal = double;

struct NComplex {
  NReal r = 0.0;  // real part
  NReal i = 0.0;  // imaginary part
};

using TDAofNInt = std::vector<int32_t>;
using TDAofNReal = std::vector<NReal>;
using TDAofString = std::vector<std::string>;
using TDAOfBoolean = std::vector<uint8_t>;  // one byte each, as the files expect
using TMatOfNInt = std::vector<TDAofNInt>;
using TMatOfNReal = std::vector<TDAofNReal>;
using TMatOfString = std::vector<TDAofString>;

// Smallest power of two e with 1 + e != 1 in double arithmetic (at most
// 500000 halvings). Evaluated at compile time, so it is fixed before any
// code runs and never subject to static initialisation order.
constexpr NReal calcularEpsilonDeMaquina() {
  NReal x = 1.0;
  for (int k = 0; k < 500000; ++k) {
    x *= 0.5;
    if (1.0 + x == 1.0) break;
  }
  return 2.0 * x;
}
inline constexpr NReal epsilonDeMaquina = calcularEpsilonDeMaquina();

NReal parabolaPor3Puntos(NReal y0, NReal y1, NReal y2, NReal x);
void mezclarHashStr(int32_t& h, const std::string& s);

std::string ArrayOfNRealToStr(const NReal* a, size_t n, int precision, int decimals, char sep);
inline std::string ArrayOfNRealToStr(const TDAofNReal& a, int precision, int decimals, char sep) {
  return ArrayOfNRealToStr(a.data(), a.size(), precision, decimals, sep);
}
std::string TDAofNIntToStr(const TDAofNInt& a, char sep);

void copiarTDAofNReal(TDAofNReal& dst, const TDAofNReal& src);

NReal minTDAofNReal(const TDAofNReal& a);
NReal maxTDAofNReal(const TDAofNReal& a);
void minMaxTDAofNReal(NReal& mn, NReal& mx, const TDAofNReal& a);
int32_t modNoNegativo(int32_t a, int32_t b);

// The run time's conversion error: a text that does not read as the number
// (or expression) asked for.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Value of s read as an arithmetic expression (table-driven parser);
// raises the parser's conversion error for an invalid text.
NReal StrToNRealConEvaluador(const std::string& s);

void intercambiarTDAofNReal(TDAofNReal& a, TDAofNReal& b);

void ponerACeroTDAofNReal(TDAofNReal& a);
void ponerACeroTDAofNInt(TDAofNInt& a);

NReal sumaTDAofNReal(const TDAofNReal& a);
NReal promedioTDAofNReal(const TDAofNReal& a);
void escalarTDAofNReal(TDAofNReal& a, NReal x);
void escalarTMatOfNReal(TMatOfNReal& m, NReal x);

inline bool esCeroNReal(NReal x) { return (x < 0 ? -x : x) < epsilonDeMaquina; }
inline bool ambosCeroNReal(NReal a, NReal b) { return esCeroNReal(a) && esCeroNReal(b); }
inline bool absMenorQue(NReal a, NReal b) { return (a < 0 ? -a : a) < b; }

// The same length and the same bits: what a value computed from a copy can
// be reused on (a NaN is its own equal here, -0 and 0 differ).
template <class T>
bool mismosBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace zelbar
