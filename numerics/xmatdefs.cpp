/*
 * Small numeric helpers: interpolation, a chained string hash, delimited text and passes over
 * whole arrays. The text functions share one separator rule, and the real-number one formats each
 * value through fijoConPrecision to limit its significant digits. The minimum and maximum
 * functions start from a[0], so their arrays must hold at least one element.
 */
#include "numerics/xmatdefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "numerics/formatos.h"

namespace zelbar {

// The points lie at x = 0, 1 and 2, and c is half the second difference. For 1, 4, 9, c is 1 and
// the linear term 2, so x = 3 gives 16.
NReal parabolaPor3Puntos(NReal y0, NReal y1, NReal y2, NReal x) {
  NReal c = (y2 - 2.0 * y1 + y0) / 2.0;
  return y0 + (y1 - y0 - c) * x + c * x * x;
}

// h carries over between calls, so strings can be chained and their order matters. Each byte is
// mixed in and the word rotated left one bit: from 0, "A" (65) gives 130.
void mezclarHashStr(int32_t& h, const std::string& s) {
  uint32_t u = static_cast<uint32_t>(h);
  for (unsigned char c : s) {
    u ^= c;
    u = (u << 1) | (u >> 31);
  }
  h = static_cast<int32_t>(u);
}

namespace {
std::string separador(char sep) { return sep == ' ' ? std::string(" ") : std::string(1, sep) + " "; }

// Fixed notation with `decimals` decimals of which only those within
// `precision` significant digits carry the value; the rest are zeros
// (3.14159 with precision 3 and 4 decimals is 3.1400), as in the classic
// fixed format. Rounded once, at the last significant digit shown.
std::string fijoConPrecision(NReal x, int precision, int decimals) {
  const int p = std::clamp(precision, 1, 17);
  const int d = std::clamp(decimals, 0, 18);
  if (!std::isfinite(x) || x == 0.0) return FloatToStrF(x, TFloatFormat::ffFixed, p, d);
  // The exponent of x rounded to p digits, as the fixed text rounds it.
  const std::string e = FloatToStrF(x, TFloatFormat::ffExponent, p, 1);
  int exponente = 0;
  const size_t pe = e.find('E');
  // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
  std::from_chars(e.data() + pe + (e[pe + 1] == '+' ? 2 : 1), e.data() + e.size(), exponente);
  // At precision 3, 9.996 rounds to 1.00E+1, so one decimal is left; 1234 has exponent 3, which
  // gives -1 and the exponential form.
  const int significativos = p - 1 - exponente;                                   // decimals within the precision
  if (significativos < 0) return FloatToStrF(x, TFloatFormat::ffExponent, p, 0);  // integer part too long
  if (significativos >= d) return FloatToStrF(x, TFloatFormat::ffFixed, p, d);
  std::string r = FloatToStrF(x, TFloatFormat::ffFixed, p, significativos);
  // Zeros appended after an exponent would change the value.
  if (r.find('E') != std::string::npos) return r;
  if (significativos == 0) r += '.';
  r.append(static_cast<size_t>(d - significativos), '0');
  return r;
}
}  // namespace

std::string ArrayOfNRealToStr(const NReal* a, size_t n, int precision, int decimals, char sep) {
  if (n == 0) return {};
  const std::string s = separador(sep);
  std::string r = fijoConPrecision(a[0], precision, decimals);
  for (size_t k = 1; k < n; ++k) r += s + fijoConPrecision(a[k], precision, decimals);
  return r;
}

std::string TDAofNIntToStr(const TDAofNInt& a, char sep) {
  if (a.empty()) return {};
  const std::string s = separador(sep);
  std::string r = std::to_string(a[0]);
  for (size_t k = 1; k < a.size(); ++k) r += s + std::to_string(a[k]);
  return r;
}

// dst must already be at least as long as src; its length stays as it is.
void copiarTDAofNReal(TDAofNReal& dst, const TDAofNReal& src) { std::copy(src.begin(), src.end(), dst.begin()); }

NReal minTDAofNReal(const TDAofNReal& a) {
  NReal m = a[0];
  for (size_t k = 1; k < a.size(); ++k)
    if (a[k] < m) m = a[k];
  return m;
}

NReal maxTDAofNReal(const TDAofNReal& a) {
  NReal m = a[0];
  for (size_t k = 1; k < a.size(); ++k)
    if (a[k] > m) m = a[k];
  return m;
}

void minMaxTDAofNReal(NReal& mn, NReal& mx, const TDAofNReal& a) {
  mn = a[0];
  mx = a[0];
  for (size_t k = 1; k < a.size(); ++k) {
    if (a[k] > mx)
      mx = a[k];
    else if (a[k] < mn)
      mn = a[k];
  }
}

int32_t modNoNegativo(int32_t a, int32_t b) {
  int32_t r = a % b;
  // The remainder takes the sign of a: -7 % 3 is -1, returned as 2. This holds for positive b.
  return r < 0 ? r + b : r;
}

void intercambiarTDAofNReal(TDAofNReal& a, TDAofNReal& b) { a.swap(b); }

void ponerACeroTDAofNReal(TDAofNReal& a) { std::fill(a.begin(), a.end(), 0.0); }
void ponerACeroTDAofNInt(TDAofNInt& a) { std::fill(a.begin(), a.end(), 0); }

NReal sumaTDAofNReal(const TDAofNReal& a) {
  NReal s = 0.0;
  for (NReal v : a) s += v;
  return s;
}

// An empty array divides 0 by 0 and gives NaN.
NReal promedioTDAofNReal(const TDAofNReal& a) { return sumaTDAofNReal(a) / static_cast<NReal>(a.size()); }

void escalarTDAofNReal(TDAofNReal& a, NReal x) {
  for (NReal& v : a) v *= x;
}

void escalarTMatOfNReal(TMatOfNReal& m, NReal x) {
  for (auto& f : m) escalarTDAofNReal(f, x);
}

}  // namespace zelbar
