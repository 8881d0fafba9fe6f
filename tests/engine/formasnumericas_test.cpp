/*
 * Checks the text given to numbers and dates: real12 keeps 12 significant digits and a short
 * exponent, realStd keeps 17, pads the exponent to three digits and reserves a leading place for
 * the sign. Fixed examples come first, then generated values must match both FloatToStrF and the
 * stream writers character for character. The last tests cover the process locale and the date
 * forms.
 */
#include "engine/formasnumericas.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <sstream>

#include "numerics/formatos.h"

namespace zelbar {
namespace {

TEST(FormasNumericas, Real12YRealStd) {
  struct Caso {
    double x;
    const char* r12;
    const char* rStd;
  };
  // Seventeen digits expose the stored binary value: 1/3 ends in 331 and -1.5e-300 ends in 01,
  // where twelve digits hide it.
  const Caso casos[] = {
      {1234.5, "1.23450000000E+3", " 1.2345000000000000E+003"},
      {-0.25, "-2.50000000000E-1", "-2.5000000000000000E-001"},
      {0.0, "0.00000000000E+0", " 0.0000000000000000E+000"},
      {5.0, "5.00000000000E+0", " 5.0000000000000000E+000"},
      {-1.5e-300, "-1.50000000000E-300", "-1.5000000000000001E-300"},
      {1.0 / 3.0, "3.33333333333E-1", " 3.3333333333333331E-001"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(real12(c.x), c.r12);
    EXPECT_EQ(realStd(c.x), c.rStd);
  }
}

TEST(FormasNumericas, IgualesAlFormatoExponenteGeneralYAlEscritoEnFlujo) {
  // The cells are the library's exponent form, whichever writer makes them.
  std::mt19937_64 r(11);
  std::uniform_real_distribution<double> mantisa(-10.0, 10.0);
  // The low end reaches subnormal numbers and zero; the high end stays near 1e301, so no value
  // overflows.
  std::uniform_int_distribution<int> exp10(-320, 300);
  for (int i = 0; i < 5000; ++i) {
    const double x = mantisa(r) * std::pow(10.0, exp10(r));
    SCOPED_TRACE(x);
    const std::string s12 = FloatToStrF(x, TFloatFormat::ffExponent, 12, 1);
    const std::string s17 = FloatToStrF(x, TFloatFormat::ffExponent, 17, 3);
    ASSERT_EQ(real12(x), s12);
    ASSERT_EQ(realStd(x), s17.starts_with('-') ? s17 : " " + s17);
    std::ostringstream f;
    escribirReal12(f, x);
    f << '|';
    escribirRealStd(f, x);
    ASSERT_EQ(f.str(), real12(x) + "|" + realStd(x));
  }
  // Negative zero loses its sign.
  EXPECT_EQ(real12(-0.0), "0.00000000000E+0");
  EXPECT_EQ(real12(-9.9999999999999), "-1.00000000000E+1");  // the carry reaches the exponent
  // Non-finite cells keep the library's texts; realStd still leads with its blank.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(real12(inf), "+Inf");
  EXPECT_EQ(realStd(-inf), " -Inf");
  EXPECT_EQ(realStd(std::numeric_limits<double>::quiet_NaN()), " Nan");
}

TEST(FormasNumericas, UnaLocalDeComaNoCambiaNada) {
  // Whatever the process locale says, the cells keep ".".
  const char* antes = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the pointer.
  const std::string guardada = antes ? antes : "C";
  // On a machine with neither locale installed the checks are skipped and the test passes.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "es_ES.UTF-8")) {
    EXPECT_EQ(real12(1234.5), "1.23450000000E+3");
    EXPECT_EQ(realStd(-0.25), "-2.5000000000000000E-001");
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, guardada.c_str());
}

TEST(FormasNumericas, AhoraEnFormaDeFecha) {
  // The time of day may be absent, but nothing else may surround the date.
  EXPECT_TRUE(std::regex_match(ahoraYMD(), std::regex(R"(\d{4}-\d\d-\d\d( \d\d:\d\d)?)"))) << ahoraYMD();
  EXPECT_EQ(fechaYMD(TFecha::CreateDesdeAnioMesDia(2021, 3, 7)), "2021-03-07");
}

}  // namespace
}  // namespace zelbar
