#include "numerics/formatos.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "numerics/formatosexacto.h"

namespace zelbar {

namespace {

// Adds one unit at the last digit of a string of decimal digits; returns
// true when the carry runs out of the front ("999" -> "000", true).
bool incrementar(std::string& dig) {
  for (size_t k = dig.size(); k-- > 0;) {
    if (dig[k] < '9') {
      ++dig[k];
      return false;
    }
    dig[k] = '0';
  }
  return true;
}

// Digits of |x| rounded half away from zero (as the classic formatting
// routines do, not the binary ties-to-even of printf) to `nsig` significant
// digits: fills `dig` with exactly nsig characters and returns the decimal
// exponent e of the first digit, x ~ d1.d2... * 10^e.
int digitosSignificativos(double x, int nsig, std::string& dig) {
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 60);
  std::string_view s(buf, res.ptr - buf);
  size_t epos = s.find('e');
  std::string todos;
  for (size_t k = 0; k < epos; ++k)
    if (s[k] != '.') todos.push_back(s[k]);
  int e = 0;
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), e);
  dig = todos.substr(0, nsig);
  if (todos[nsig] >= '5' && incrementar(dig)) {
    dig.insert(dig.begin(), '1');
    dig.pop_back();
    ++e;
  }
  return e;
}

std::string exponente(int e, int minDigits) {
  std::string r = e < 0 ? "E-" : "E+";
  std::string d = std::to_string(e < 0 ? -e : e);
  while (static_cast<int>(d.size()) < minDigits) d.insert(d.begin(), '0');
  return r + d;
}

std::string noFinito(double x) {
  if (std::isnan(x)) return "Nan";
  return x > 0 ? "+Inf" : "-Inf";
}

std::string fijo(double x, int decimals) {
  // Exact digits well past the last decimal, then rounding half away from zero.
  // Up to 309 integer digits plus the decimals must fit; the stack buffer
  // covers the usual widths, many decimals on a huge value need the heap.
  const int precision = decimals + 30;
  char pila[512];
  std::string monton;
  char* buf = pila;
  size_t cap = sizeof pila;
  if (static_cast<size_t>(precision) + 320 > cap) {
    monton.resize(static_cast<size_t>(precision) + 320);
    buf = monton.data();
    cap = monton.size();
  }
  auto res = std::to_chars(buf, buf + cap, std::fabs(x), std::chars_format::fixed, precision);
  std::string s(buf, res.ptr - buf);
  size_t dot = s.find('.');
  std::string dig = s.substr(0, dot) + s.substr(dot + 1, decimals);
  if (s[dot + 1 + decimals] >= '5' && incrementar(dig)) dig.insert(dig.begin(), '1');
  std::string r = dig.substr(0, dig.size() - decimals);
  if (decimals > 0) r.append(1, '.').append(dig, dig.size() - decimals);
  // A value that rounds to zero prints without a sign.
  if (x < 0 && r.find_first_not_of("0.") != std::string::npos) r.insert(r.begin(), '-');
  return r;
}

std::string conMiles(const std::string& s) {
  size_t start = (s[0] == '-') ? 1 : 0;
  size_t dot = s.find('.');
  size_t intEnd = dot == std::string::npos ? s.size() : dot;
  std::string r = s.substr(0, start);
  for (size_t k = start; k < intEnd; ++k) {
    if (k > start && (intEnd - k) % 3 == 0) r.push_back(' ');
    r.push_back(s[k]);
  }
  r += s.substr(intEnd);
  return r;
}

}  // namespace

size_t detalle::FloatToStrExponenteExactoEn(char* buf, double x, int precision, int digits) {
  if (!std::isfinite(x)) {
    const char* t = std::isnan(x) ? "Nan" : (x > 0 ? "+Inf" : "-Inf");
    const size_t n = std::strlen(t);
    std::memcpy(buf, t, n);
    return n;
  }
  precision = precision < 1 ? 1 : (precision > 17 ? 17 : precision);
  digits = digits < 0 ? 0 : (digits > 4 ? 4 : digits);
  // The exact expansion is far longer than 17 digits, so the digit after the
  // last kept one is always there to round on.
  char t[96];
  const auto r = std::to_chars(t, t + sizeof t, std::fabs(x), std::chars_format::scientific, 60);
  const char* e = std::find(t, r.ptr, 'e');
  char dig[64];
  int nd = 0;
  for (const char* p = t; p < e; ++p)
    if (*p != '.') dig[nd++] = *p;
  int ex = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, ex);
  if (x == 0.0) {
    ex = 0;
  } else if (dig[precision] >= '5') {
    int k = precision - 1;
    while (k >= 0 && dig[k] == '9') dig[k--] = '0';
    if (k >= 0) {
      ++dig[k];
    } else {  // 9.99.. -> 1.00..E+1
      dig[0] = '1';
      ++ex;
    }
  }
  size_t n = 0;
  if (x < 0.0) buf[n++] = '-';
  buf[n++] = dig[0];
  if (precision > 1) {
    buf[n++] = '.';
    for (int k = 1; k < precision; ++k) buf[n++] = dig[k];
  }
  buf[n++] = 'E';
  buf[n++] = ex < 0 ? '-' : '+';
  char ed[8];
  const auto re = std::to_chars(ed, ed + sizeof ed, ex < 0 ? -ex : ex);
  for (int k = static_cast<int>(re.ptr - ed); k < digits; ++k) buf[n++] = '0';
  for (const char* p = ed; p < re.ptr; ++p) buf[n++] = *p;
  return n;
}

// The fast path of the exponent writer. With x = m * 2^q and a 128-bit
// truncation of 10^k from the table below, y = x * 10^(p-1-e) comes out as
// an integer part and 64 bits of fraction, at most 2^-63 below the exact y.
// That decides the rounding half away from zero at the p-th digit unless
// the fraction lies just under one half, where y may be a tie or the
// nearest thing to one: there, and only there, the exact method writes the
// text. Outside that band the exact method's own rounding (of a 61-digit
// expansion) cannot land on the other side of the midpoint either, so both
// give the same text for every double.
namespace {

__extension__ typedef unsigned __int128 u128;

// 10^k for kMinPot10 <= k <= kMaxPot10: 10^k = (alto * 2^64 + bajo + f) *
// 2^exp2 with 0 <= f < 1 and the top bit of alto set. Truncated, so a
// product with it never exceeds the exact one. The range covers
// k = p - 1 - e for 1 <= p <= 17 and every decimal exponent e of a double
// (-324 .. 308).
struct TPot10 {
  uint64_t alto, bajo;
  int32_t exp2;
};
constexpr int kMinPot10 = -308, kMaxPot10 = 340;

// A natural number of up to 20 64-bit limbs (10^340 needs 18), for
// building the table at compile time.
struct TNatural {
  static constexpr int kLimbs = 20;
  uint64_t l[kLimbs] = {};
  constexpr int bits() const {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (l[i] != 0) return 64 * i + std::bit_width(l[i]);
    return 0;
  }
  // Bits desde .. desde+63 (those below bit 0 are zeros).
  constexpr uint64_t palabra(int desde) const {
    if (desde <= -64) return 0;
    if (desde < 0) return l[0] << -desde;
    const int i = desde / 64, s = desde % 64;
    const uint64_t siguiente = i + 1 < kLimbs ? l[i + 1] : 0;
    return s == 0 ? l[i] : (l[i] >> s) | (siguiente << (64 - s));
  }
  constexpr void porDiez() {
    u128 c = 0;
    for (uint64_t& v : l) {
      c += static_cast<u128>(v) * 10;
      v = static_cast<uint64_t>(c);
      c >>= 64;
    }
  }
};

// floor(2^(b+127) / d) for d of b bits and no power of two, a number of 128
// bits: long division in 64-bit digits (the divisor normalised, two
// quotient digits, each estimated from the top digits and corrected).
constexpr void inversa(const TNatural& d, int b, uint64_t& alto, uint64_t& bajo) {
  const int n = (b + 63) / 64, corrimiento = 64 * n - b;
  uint64_t v[TNatural::kLimbs] = {};
  for (int i = 0; i < n; ++i) v[i] = d.palabra(64 * i - corrimiento);
  uint64_t u[TNatural::kLimbs + 2] = {};  // 2^(64n + 127)
  u[n + 1] = uint64_t{1} << 63;
  uint64_t q[2] = {};
  for (int j = 1; j >= 0; --j) {
    const u128 num = (static_cast<u128>(u[j + n]) << 64) | u[j + n - 1];
    u128 qhat = num / v[n - 1], rhat = num % v[n - 1];
    while ((qhat >> 64) != 0 || (n >= 2 && qhat * v[n - 2] > ((rhat << 64) | u[j + n - 2]))) {
      --qhat;
      rhat += v[n - 1];
      if ((rhat >> 64) != 0) break;
    }
    // u[j .. j+n] -= qhat * v, adding v back once if that went below zero.
    uint64_t acarreo = 0, prestado = 0;
    for (int i = 0; i <= n; ++i) {
      const u128 prod = qhat * (i < n ? v[i] : 0) + acarreo;
      acarreo = static_cast<uint64_t>(prod >> 64);
      const uint64_t a = u[i + j], b1 = static_cast<uint64_t>(prod), t = a - b1;
      u[i + j] = t - prestado;
      prestado = (a < b1 || t < prestado) ? 1 : 0;
    }
    if (prestado != 0) {
      --qhat;
      u128 s = 0;
      for (int i = 0; i <= n; ++i) {
        s += static_cast<u128>(u[i + j]) + (i < n ? v[i] : 0);
        u[i + j] = static_cast<uint64_t>(s);
        s >>= 64;
      }
    }
    q[j] = static_cast<uint64_t>(qhat);
  }
  alto = q[1];
  bajo = q[0];
}

constexpr std::array<TPot10, kMaxPot10 - kMinPot10 + 1> tablaPot10() {
  std::array<TPot10, kMaxPot10 - kMinPot10 + 1> t{};
  TNatural d;  // 10^j
  d.l[0] = 1;
  for (int j = 0; j <= kMaxPot10; ++j) {
    const int b = d.bits();
    t[static_cast<size_t>(j - kMinPot10)] = TPot10{d.palabra(b - 64), d.palabra(b - 128), b - 128};
    if (j > 0 && -j >= kMinPot10) {  // 10^-j = 2^-(b+127) * 2^(b+127) / 10^j
      TPot10 neg{0, 0, -(b + 127)};
      inversa(d, b, neg.alto, neg.bajo);
      t[static_cast<size_t>(-j - kMinPot10)] = neg;
    }
    d.porDiez();
  }
  return t;
}

constexpr std::array<TPot10, kMaxPot10 - kMinPot10 + 1> kPot10 = tablaPot10();
static_assert(kPot10[0 - kMinPot10].alto == uint64_t{1} << 63 && kPot10[0 - kMinPot10].bajo == 0 &&
              kPot10[0 - kMinPot10].exp2 == -127);
static_assert(kPot10[-1 - kMinPot10].alto == 0xCCCCCCCCCCCCCCCCULL &&
              kPot10[-1 - kMinPot10].bajo == 0xCCCCCCCCCCCCCCCCULL && kPot10[-1 - kMinPot10].exp2 == -131);

constexpr std::array<uint64_t, 18> kPotencias10 = [] {
  std::array<uint64_t, 18> t{};
  t[0] = 1;
  for (size_t i = 1; i < t.size(); ++i) t[i] = 10 * t[i - 1];
  return t;
}();

// y = m * 2^q * 10^k as its integer part and the top 64 bits of its
// fraction, for 2^52 <= m < 2^53 and 10^(p-1) <= y < 10^(p+1) give or take
// the error: P = m * mantissa(10^k) is below 2^181 and y = P * 2^-sh with
// 120 <= sh <= 181. Three truncations (the table, the 55 low bits of P, the
// fraction's) leave the result below y by less than 2^-67 + 2^-65 + 2^-64.
void escalar(uint64_t m, int q, int k, uint64_t& entero, uint64_t& fraccion) {
  const TPot10& c = kPot10[static_cast<size_t>(k - kMinPot10)];
  const u128 alto = static_cast<u128>(m) * c.alto, bajo = static_cast<u128>(m) * c.bajo;
  const u128 r = (alto << 9) + (bajo >> 55);  // P >> 55, below 2^127
  const int s = -(q + c.exp2) - 55;           // 65 .. 126
  entero = static_cast<uint64_t>(r >> s);
  fraccion = static_cast<uint64_t>(r >> (s - 64));
}

// Where the fraction (in units of 2^-64) may sit below a rounding point
// that y reaches: the error is under 2 units; 16 leave a margin.
constexpr uint64_t kMitad = uint64_t{1} << 63, kBandaDudosa = 16;

// The p digits of |x| rounded half away from zero, and the decimal exponent
// of the first: false where the rounding is in doubt.
bool cifrasRapidas(double x, int p, uint64_t& cifras, int& e) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  const int campo = static_cast<int>((bits >> 52) & 0x7FF);
  int q;
  if (campo == 0) {  // subnormal: normalised, so that 2^52 <= m
    const int s = std::countl_zero(m) - 11;
    m <<= s;
    q = -1074 - s;
  } else {
    m |= uint64_t{1} << 52;
    q = campo - 1075;
  }
  // 2^(q+52) <= x < 2^(q+53), so e is the decimal exponent of x or one
  // below it. (1292913986 / 2^32 is log10 2 less 2e-11: exact floors over
  // every binary exponent of a double.)
  e = static_cast<int>((static_cast<int64_t>(q + 52) * 1292913986) >> 32);
  uint64_t entero, fraccion;
  escalar(m, q, p - 1 - e, entero, fraccion);
  // x >= 10^(e+1) leaves y one digit too many: then it rounds up at its
  // last digit from a 5 up, and from a 4 only if the fraction, near one,
  // may reach the next integer. (Both ways are worked out and one chosen:
  // the comparison goes either way at random, a branch on it would often
  // be mispredicted.)
  const bool demasiadas = entero >= kPotencias10[static_cast<size_t>(p)];
  const uint64_t decimo = entero / 10, ultima = entero - 10 * decimo;
  e += static_cast<int>(demasiadas);
  entero = demasiadas ? decimo : entero;
  const bool arriba = demasiadas ? ultima >= 5 : fraccion >= kMitad;
  // kMitad - fraccion - 1 < kBandaDudosa: the fraction below one half by
  // at most kBandaDudosa (above it, the difference wraps round).
  const bool dudoso = (demasiadas & (ultima == 4) & (~fraccion < kBandaDudosa)) |
                      (!demasiadas & (kMitad - fraccion - 1 < kBandaDudosa));
  if (dudoso) return false;
  // An integer part one short of 10^(p-1) (x a hair above 10^e, the table
  // truncated) carries a fraction near one and rounds up into place; one
  // short of 10^p rounds up into the next power of ten.
  cifras = entero + (arriba ? 1 : 0);
  if (cifras == kPotencias10[static_cast<size_t>(p)]) {  // 9.99.. -> 1.00..E+1
    cifras = kPotencias10[static_cast<size_t>(p - 1)];
    ++e;
  }
  return true;
}

// The 8 digits of v < 10^8, leading zeros included, as the chars of a
// little-endian word, the first digit in the lowest byte: the number split
// in lanes of 4 digits, 2 and 1 with exact reciprocal multiplications
// (x * 10486 >> 20 is x / 100 below 43699, x * 103 >> 10 is x / 10 below
// 179), each lane's product too small to reach the next.
uint64_t ochoCifras(uint64_t v) {
  const uint64_t cuartos = v / 10000 | (v % 10000) << 32;
  const uint64_t centenas = (cuartos * 10486 >> 20) & 0x0000007F0000007FULL;
  const uint64_t pares = centenas | (cuartos - 100 * centenas) << 16;
  const uint64_t decenas = (pares * 103 >> 10) & 0x000F000F000F000FULL;
  return (decenas | (pares - 10 * decenas) << 8) + 0x3030303030303030ULL;
}

void escribirPalabra(char* d, uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(d, &w, sizeof w);
}

// Exponents of 4 digits, zeros in front ("0000" .. "0324"), and 3 spare
// chars: the last w digits of a's are the first w chars read from
// kExponentes + 4 * a + 4 - w.
constexpr std::array<char, 4 * 325 + 3> kExponentes = [] {
  std::array<char, 4 * 325 + 3> t{};
  for (int a = 0; a <= 324; ++a) {
    t[static_cast<size_t>(4 * a)] = static_cast<char>('0' + a / 1000);
    t[static_cast<size_t>(4 * a + 1)] = static_cast<char>('0' + a / 100 % 10);
    t[static_cast<size_t>(4 * a + 2)] = static_cast<char>('0' + a / 10 % 10);
    t[static_cast<size_t>(4 * a + 3)] = static_cast<char>('0' + a % 10);
  }
  return t;
}();

// d.ddd…E±x: p digits of `cifras` (below 10^p), exponent e of at least
// `digitos` digits. Written in words of 8 chars: up to 7 chars past the
// text are overwritten too, all within kLargoMaxExponente.
size_t componer(char* buf, bool negativo, uint64_t cifras, int p, int e, int digitos) {
  buf[0] = '-';  // a positive number's first digit takes its place
  size_t n = negativo ? 1 : 0;
  // The digits go one place to the right of where they belong: the first
  // then moves left and the point takes its place (or the E does, for one
  // digit). A word's leading zeros are shifted out, or overwritten by the
  // next word.
  char* const d = buf + n + 1;
  if (p <= 8) {
    escribirPalabra(d, ochoCifras(cifras) >> (8 * (8 - p)));
  } else if (p <= 16) {
    const uint64_t alto = cifras / 100000000;
    escribirPalabra(d, ochoCifras(alto) >> (8 * (16 - p)));
    escribirPalabra(d + p - 8, ochoCifras(cifras - alto * 100000000));
  } else {
    const uint64_t primera = cifras / 10000000000000000, resto = cifras - primera * 10000000000000000;
    const uint64_t alto = resto / 100000000;
    d[0] = static_cast<char>('0' + primera);
    escribirPalabra(d + 1, ochoCifras(alto));
    escribirPalabra(d + 9, ochoCifras(resto - alto * 100000000));
  }
  buf[n] = d[0];
  d[0] = '.';
  n += static_cast<size_t>(p) + (p > 1 ? 1 : 0);
  buf[n++] = 'E';
  buf[n++] = e < 0 ? '-' : '+';
  const int a = e < 0 ? -e : e;  // at most 324
  const int w = std::max(1 + (a >= 10 ? 1 : 0) + (a >= 100 ? 1 : 0), digitos);
  std::memcpy(buf + n, kExponentes.data() + 4 * a + 4 - w, 4);
  return n + static_cast<size_t>(w);
}

}  // namespace

size_t FloatToStrExponenteEn(char* buf, double x, int precision, int digits) {
  if (!std::isfinite(x)) return detalle::FloatToStrExponenteExactoEn(buf, x, precision, digits);
  const int p = std::clamp(precision, 1, 17);
  const int d = std::clamp(digits, 0, 4);
  if (x == 0.0) {
    // Most of a dispatch's numbers (-0 included, written unsigned): p
    // zeros, the point after the first, and "E+" with max(1, d) zeros.
    // Copies of 16 and 4 zeros stay within the 32 chars.
    static constexpr char kCeros[] = "0000000000000000";
    buf[0] = '0';
    size_t n = 1;
    if (p > 1) {
      buf[1] = '.';
      std::memcpy(buf + 2, kCeros, 16);
      n = static_cast<size_t>(p) + 1;
    }
    buf[n] = 'E';
    buf[n + 1] = '+';
    std::memcpy(buf + n + 2, kCeros, 4);
    return n + 2 + static_cast<size_t>(std::max(1, d));
  }
  uint64_t cifras = 0;
  int e = 0;
  if (!cifrasRapidas(x, p, cifras, e)) return detalle::FloatToStrExponenteExactoEn(buf, x, p, d);
  return componer(buf, x < 0.0, cifras, p, e, d);
}

std::string FloatToStrF(double x, TFloatFormat fmt, int precision, int digits) {
  if (!std::isfinite(x)) return noFinito(x);
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (digits < 0) digits = 0;
  std::string dig;
  switch (fmt) {
    case TFloatFormat::ffExponent: {
      char buf[kLargoMaxExponente];
      return std::string(buf, FloatToStrExponenteEn(buf, x, precision, digits));
    }
    case TFloatFormat::ffGeneral: {
      if (x == 0.0) return "0";
      int e = digitosSignificativos(x, precision, dig);
      while (dig.size() > 1 && dig.back() == '0') dig.pop_back();
      std::string r = (x < 0) ? "-" : "";
      if (e >= precision || e < -4) {
        r += dig[0];
        if (dig.size() > 1) r.append(1, '.').append(dig, 1);
        return r + exponente(e, digits > 4 ? 4 : digits);
      }
      if (e < 0) {
        r.append("0.").append(-e - 1, '0').append(dig);
      } else if (static_cast<int>(dig.size()) <= e + 1) {
        r += dig + std::string(e + 1 - dig.size(), '0');
      } else {
        r.append(dig, 0, e + 1).append(1, '.').append(dig, e + 1);
      }
      return r;
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
      if (x != 0.0 && std::floor(std::log10(std::fabs(x))) + 1 > precision)
        return FloatToStrF(x, TFloatFormat::ffExponent, precision, 0);
      std::string s = fijo(x, digits > 18 ? 18 : digits);
      return fmt == TFloatFormat::ffNumber ? conMiles(s) : s;
    }
  }
  return {};
}

std::string FloatToStr(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 15, 0); }

std::string formatoAncho(double x, int width, int decimals) {
  std::string s = std::isfinite(x) ? fijo(x, decimals < 0 ? 0 : decimals) : noFinito(x);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string formatoAncho(int64_t x, int width) {
  std::string s = std::to_string(x);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FloatToStrExacto(double x) {
  if (!std::isfinite(x)) return noFinito(x);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  return std::string(buf, res.ptr - buf);
}

std::string IntToStr(int64_t x) { return std::to_string(x); }

namespace {
std::string_view recortar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Drops one leading '+'; false when nothing or a second sign follows it
// (from_chars would read "+-5" as -5).
bool quitarMas(std::string_view& s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return false;
  }
  return !s.empty();
}
}  // namespace

bool TryStrToFloat(std::string_view s, double& x) {
  s = recortar(s);
  if (!quitarMas(s)) return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range && res.ptr == s.data() + s.size()) {
    // Too small in magnitude reads as a signed zero; too large is an error.
    size_t e = s.find_first_of("eE");
    bool negExp = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    if (!negExp) return false;
    x = s.front() == '-' ? -0.0 : 0.0;
    return true;
  }
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  x = v;
  return true;
}

bool TryStrToInt(std::string_view s, int64_t& x) {
  s = recortar(s);
  if (!quitarMas(s)) return false;
  int64_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  x = v;
  return true;
}

bool TryStrToInt(std::string_view s, int32_t& x) {
  int64_t v = 0;
  if (!TryStrToInt(s, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  x = static_cast<int32_t>(v);
  return true;
}

}  // namespace zelbar
