#include "engine/formasnumericas.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <ostream>

#include "numerics/formatos.h"

namespace zelbar {

namespace {

// The exponent form with `precision` significant digits (at most 17) and at
// least `digitosExp` exponent digits, into buf (at least 40 chars); returns
// its length. Digits as FloatToStrF gives them: the exact decimal expansion
// rounded half away from zero. std::to_chars never consults the locale and
// allocates nothing, so the step rows can be written with it.
size_t exponente(char* buf, double x, int precision, int digitosExp) {
  char t[96];
  const auto r = std::to_chars(t, t + sizeof t, std::fabs(x), std::chars_format::scientific, 60);
  const char* e = std::find(t, r.ptr, 'e');
  // The significant digits, without the point.
  char dig[64];
  int nd = 0;
  for (const char* p = t; p < e; ++p)
    if (*p != '.') dig[nd++] = *p;
  int ex = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, ex);
  if (x != 0.0 && dig[precision] >= '5') {
    int k = precision - 1;
    while (k >= 0 && dig[k] == '9') dig[k--] = '0';
    if (k >= 0) {
      ++dig[k];
    } else {  // 9.99.. -> 10.0..
      dig[0] = '1';
      ++ex;
    }
  }
  if (x == 0.0) ex = 0;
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
  for (int k = static_cast<int>(re.ptr - ed); k < digitosExp; ++k) buf[n++] = '0';
  for (const char* p = ed; p < re.ptr; ++p) buf[n++] = *p;
  return n;
}

size_t real12En(char* buf, double x) { return exponente(buf, x, 12, 1); }

size_t realStdEn(char* buf, double x) {
  size_t n = 0;
  if (!(x < 0.0)) buf[n++] = ' ';
  return n + exponente(buf + n, x, 17, 3);
}

}  // namespace

std::string real12(double x) {
  if (!std::isfinite(x)) return FloatToStrF(x, TFloatFormat::ffExponent, 12, 1);
  char b[48];
  return std::string(b, real12En(b, x));
}

std::string realStd(double x) {
  if (!std::isfinite(x)) return " " + FloatToStrF(x, TFloatFormat::ffExponent, 17, 3);
  char b[48];
  return std::string(b, realStdEn(b, x));
}

void escribirReal12(std::ostream& f, double x) {
  if (!std::isfinite(x)) {
    f << real12(x);
    return;
  }
  char b[48];
  f.write(b, static_cast<std::streamsize>(real12En(b, x)));
}

void escribirRealStd(std::ostream& f, double x) {
  if (!std::isfinite(x)) {
    f << realStd(x);
    return;
  }
  char b[48];
  f.write(b, static_cast<std::streamsize>(realStdEn(b, x)));
}

double ahoraDt() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

std::string ahoraYMD() { return dateTimeToString(ahoraDt()); }

}  // namespace zelbar
