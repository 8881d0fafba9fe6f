/*
 * Checks the numeric helpers and the number formatting and parsing that go with them. The expected
 * values are literal texts or numbers small enough to work out by hand, and many are chosen at a
 * boundary: the zero threshold, a rounding carry, the switch to exponent notation, the limits of a
 * type. Apart from one exact round trip, formatting and parsing are tested separately.
 */
#include "numerics/xmatdefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numerics/formatos.h"

namespace zelbar {
namespace {

TEST(XMatDefs, EpsilonIsTwoToTheMinus52) {
  EXPECT_EQ(epsilonDeMaquina, std::ldexp(1.0, -52));
  // The zero test is strict: epsilon itself is not zero but half of it is. NaN compares false with
  // everything, so it is neither zero nor smaller than a bound.
  EXPECT_FALSE(esCeroNReal(epsilonDeMaquina));
  EXPECT_TRUE(esCeroNReal(epsilonDeMaquina / 2));
  EXPECT_FALSE(esCeroNReal(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(absMenorQue(std::numeric_limits<double>::quiet_NaN(), 1.0));
}

TEST(XMatDefs, ExtremesKeepFirstAndIgnoreNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TDAofNReal a{3.0, nan, -1.0, 7.0, -1.0, 7.0};
  EXPECT_EQ(minTDAofNReal(a), -1.0);
  EXPECT_EQ(maxTDAofNReal(a), 7.0);
  double mn, mx;
  // 5 raises the maximum and must not also be taken as a minimum candidate.
  minMaxTDAofNReal(mn, mx, TDAofNReal{4.0, 5.0, 2.0});
  EXPECT_EQ(mn, 2.0);
  EXPECT_EQ(mx, 5.0);
}

TEST(XMatDefs, ArrayTexts) {
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{}, 8, 2, ';'), "");
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{1.5}, 8, 2, ';'), "1.50");
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{1.5, -2.0}, 8, 2, ';'), "1.50; -2.00");
  // Other separators are followed by a space; a space separator is not doubled.
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{1.5, -2.0}, 8, 1, ' '), "1.5 -2.0");
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{1.0, 2.0}, 8, 0, '\t'), "1\t 2");
  EXPECT_EQ(TDAofNIntToStr(TDAofNInt{1, -2, 3}, ','), "1, -2, 3");
  EXPECT_EQ(TDAofNIntToStr(TDAofNInt{}, ','), "");
}

// Fixed notation with the precision as significant digits: decimals past the
// precision are zeros, rounded once at the last significant one.
TEST(XMatDefs, ArrayTextsKeepOnlyThePrecisionsDigits) {
  // For 9.996 with precision 3 the value rounds to 10.0 and is then padded to four decimals.
  // 1234.5 has four integer digits, more than the precision of 3, so fixed notation gives way to
  // 1.23E+3.
  struct Caso {
    double x;
    int precision, decimals;
    const char* texto;
  } casos[] = {
      {3.14159, 3, 4, "3.1400"},    {3.14159, 15, 4, "3.1416"},  // precision to spare: plain fixed
      {-3.14159, 3, 4, "-3.1400"},  {2.71828, 1, 3, "3.000"},
      {9.996, 3, 4, "10.0000"},                                 // the carry moves the last digit
      {123.456, 3, 2, "123.00"},    {1234.5, 3, 2, "1.23E+3"},  // more integer digits than the precision
      {0.0123456, 2, 5, "0.01200"},                             // leading zeros are not significant
      {0.125, 2, 4, "0.1300"},                                  // half away from zero
      {0.0, 3, 4, "0.0000"},        {1e-9, 3, 2, "0.00"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{c.x}, c.precision, c.decimals, ';'), c.texto)
        << c.x << " " << c.precision << " " << c.decimals;
  // The precision applies to each element separately, not to the array as a whole.
  EXPECT_EQ(ArrayOfNRealToStr(TDAofNReal{3.14159, 2.0}, 3, 4, ';'), "3.1400; 2.0000");
}

TEST(XMatDefs, SmallHelpers) {
  // The C++ remainder of -1 by 12 is -1; the helper must bring it into 0..11.
  EXPECT_EQ(modNoNegativo(-1, 12), 11);
  EXPECT_EQ(modNoNegativo(12, 12), 0);
  // The three values are the ordinates at x = 0, 1 and 2, so the parabola must return them there.
  for (double x : {0.0, 1.0, 2.0})
    EXPECT_DOUBLE_EQ(parabolaPor3Puntos(4.0, -1.0, 9.0, x), x == 0 ? 4.0 : x == 1 ? -1.0 : 9.0);
  EXPECT_DOUBLE_EQ(sumaTDAofNReal(TDAofNReal{}), 0.0);
  EXPECT_DOUBLE_EQ(promedioTDAofNReal(TDAofNReal{1, 2, 6}), 3.0);
}

TEST(XMatDefs, HashRotatesLeft) {
  int32_t h = 0;
  // The character enters before the rotation. Rotating first would leave 0x41 here.
  mezclarHashStr(h, "A");  // 0x41 -> rotated: 0x82
  EXPECT_EQ(h, 0x82);
  h = static_cast<int32_t>(0x80000000u);
  // The length is given explicitly because a literal holding only a zero character would convert
  // to an empty string. The zero adds no bits, so only the rotation shows.
  mezclarHashStr(h, std::string(1, '\0'));  // bit 31 wraps into bit 0
  EXPECT_EQ(h, 1);
}

TEST(XMatDefs, SwapExchangesStorage) {
  TDAofNReal a{1, 2, 3}, b;
  const double* pa = a.data();
  intercambiarTDAofNReal(a, b);
  EXPECT_TRUE(a.empty());
  ASSERT_EQ(b.size(), 3u);
  // Equal addresses prove that the buffers changed hands without copying the elements.
  EXPECT_EQ(b.data(), pa);
}

// p is the precision in significant digits. d is the number of decimals in fixed and number
// formats, but the least number of exponent digits in the exponent format.
struct CasoFormato {
  double x;
  TFloatFormat f;
  int p, d;
  const char* esperado;
};

TEST(Formatos, FloatToStrFTable) {
  // General format turns to an exponent when the integer digits exceed the precision, so 1e14 is
  // written out and 1e15 is not, and also below 0.0001. A value that rounds to zero loses its
  // minus sign, as -0.001 does.
  const CasoFormato casos[] = {
      {0.0, TFloatFormat::ffGeneral, 15, 0, "0"},
      {1.0, TFloatFormat::ffGeneral, 15, 0, "1"},
      {-2.5, TFloatFormat::ffGeneral, 15, 0, "-2.5"},
      {0.1, TFloatFormat::ffGeneral, 15, 0, "0.1"},
      {123456.0, TFloatFormat::ffGeneral, 15, 0, "123456"},
      {1e15, TFloatFormat::ffGeneral, 15, 0, "1E+15"},
      {1e14, TFloatFormat::ffGeneral, 15, 0, "100000000000000"},
      {0.00001, TFloatFormat::ffGeneral, 15, 0, "1E-5"},
      {0.0001, TFloatFormat::ffGeneral, 15, 0, "0.0001"},
      {1.0 / 3.0, TFloatFormat::ffGeneral, 4, 0, "0.3333"},
      {1234.5, TFloatFormat::ffExponent, 4, 2, "1.235E+03"},
      {-0.00012, TFloatFormat::ffExponent, 3, 0, "-1.20E-4"},
      {0.0, TFloatFormat::ffExponent, 3, 2, "0.00E+00"},
      {3.14159, TFloatFormat::ffFixed, 15, 2, "3.14"},
      {-0.001, TFloatFormat::ffFixed, 15, 2, "0.00"},
      {0.125, TFloatFormat::ffFixed, 15, 2, "0.13"},  // half away from zero
      {2.5, TFloatFormat::ffFixed, 15, 0, "3"},
      {-9.995, TFloatFormat::ffFixed, 15, 1, "-10.0"},
      {99999.0, TFloatFormat::ffExponent, 2, 0, "1.0E+5"},
      {1234567.891, TFloatFormat::ffNumber, 15, 1, "1 234 567.9"},
      {-1234.0, TFloatFormat::ffNumber, 15, 0, "-1 234"},
  };
  for (const auto& c : casos) EXPECT_EQ(FloatToStrF(c.x, c.f, c.p, c.d), c.esperado) << c.x;
  EXPECT_EQ(formatoAncho(3.14159, 12, 4), "      3.1416");
  EXPECT_EQ(formatoAncho(int64_t{42}, 6), "    42");
  // Many decimals on a value of 301 integer digits: every digit is real.
  const std::string largo = formatoAncho(1e300, 5, 200);
  // The width of 5 is only a minimum and never cuts the text.
  ASSERT_EQ(largo.size(), 301u + 1u + 200u);
  // Only 17 digits are compared because the double nearest to 1e300 is not exactly that power of
  // ten, and its later digits differ from zero.
  EXPECT_EQ(largo.substr(0, 17), "10000000000000000");
  EXPECT_EQ(largo[301], '.');
  EXPECT_EQ(largo.substr(302), std::string(200, '0'));
}

TEST(Formatos, ParsesWithDotOnly) {
  double x = 0;
  EXPECT_TRUE(TryStrToFloat(" 1.5e3 ", x));
  EXPECT_EQ(x, 1500.0);
  EXPECT_TRUE(TryStrToFloat("+2", x));
  EXPECT_EQ(x, 2.0);
  // Underflow is accepted as zero, while overflow, as in 1e999 below, is refused.
  EXPECT_TRUE(TryStrToFloat("1e-400", x));
  EXPECT_EQ(x, 0.0);
  for (const char* malo : {"", "1,5", "abc", "1.5x", "1e999", "+", "+-5", "++5"})
    EXPECT_FALSE(TryStrToFloat(malo, x)) << malo;
  int32_t i = 0;
  EXPECT_TRUE(TryStrToInt("-17", i));
  EXPECT_EQ(i, -17);
  EXPECT_TRUE(TryStrToInt("+17", i));
  EXPECT_EQ(i, 17);
  for (const char* malo : {"+-5", "++5", "+"}) EXPECT_FALSE(TryStrToInt(malo, i)) << malo;
  // Above 2147483647, the largest 32-bit signed value.
  EXPECT_FALSE(TryStrToInt("3000000000", i));
  EXPECT_FALSE(TryStrToInt("1.0", i));
  double r = 0.1;
  EXPECT_TRUE(TryStrToFloat(FloatToStrExacto(r), x));
  // Exact equality is intended: the text must carry enough digits to give back the same double.
  EXPECT_EQ(x, r);
}

}  // namespace
}  // namespace zelbar
