#include "engine/formasnumericas.h"

#include <chrono>
#include <ctime>

#include "numerics/formatos.h"

namespace zelbar {

std::string real12(double x) { return FloatToStrF(x, TFloatFormat::ffExponent, 12, 1); }

std::string realStd(double x) {
  std::string s = FloatToStrF(x, TFloatFormat::ffExponent, 17, 3);
  // Negative values carry their "-" where positive ones have the blank.
  return s.starts_with('-') ? s : " " + s;
}

double ahoraDt() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

std::string ahoraYMD() { return dateTimeToString(ahoraDt()); }

}  // namespace zelbar
