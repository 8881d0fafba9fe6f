/*
 * Formats numbers and the clock for the result files. Two private helpers fill a caller's buffer
 * and return the length, and the public functions wrap them for a string, a stream or a row, so a
 * value gives the same text by each route.
 */
#include "engine/formasnumericas.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <ostream>

#include "numerics/formatos.h"

namespace zelbar {

namespace {

size_t real12En(char* buf, double x) { return FloatToStrExponenteEn(buf, x, 12, 1); }

size_t realStdEn(char* buf, double x) {
  // The non-finite texts carry their own sign and still get the blank.
  size_t n = 0;
  // NaN is not below zero and so gets the blank too; -2.5 gets none, as its own minus sign fills
  // that column.
  if (!(x < 0.0) || !std::isfinite(x)) buf[n++] = ' ';
  return n + FloatToStrExponenteEn(buf + n, x, 17, 3);
}

}  // namespace

std::string real12(double x) {
  char b[kLargoMaxExponente + 1];
  return std::string(b, real12En(b, x));
}

std::string realStd(double x) {
  char b[kLargoMaxExponente + 1];
  return std::string(b, realStdEn(b, x));
}

void escribirReal12(std::ostream& f, double x) {
  char b[kLargoMaxExponente + 1];
  f.write(b, static_cast<std::streamsize>(real12En(b, x)));
}

void escribirReal12(TFilaTexto& fila, double x) { fila.avanzar(real12En(fila.reservar(kLargoMaxExponente + 1), x)); }

void escribirRealStd(std::ostream& f, double x) {
  char b[kLargoMaxExponente + 1];
  f.write(b, static_cast<std::streamsize>(realStdEn(b, x)));
}

double ahoraDt() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, hence the two offsets.
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

std::string ahoraYMD() { return dateTimeToString(ahoraDt()); }

}  // namespace zelbar
