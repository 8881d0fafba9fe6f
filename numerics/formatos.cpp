#include "numerics/formatos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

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

size_t FloatToStrExponenteEn(char* buf, double x, int precision, int digits) {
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
