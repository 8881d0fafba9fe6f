// Locale-independent number texts: the decimal separator is always ".",
// whatever the process locale. These are the primitives every module uses
// to write and read numbers; nothing here consults or changes the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbar {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// Classic FloatToStrF: ffGeneral gives the shorter of fixed and scientific
// with `precision` significant digits and no trailing zeros (scientific when
// the decimal exponent reaches `precision` or the value is below 1e-5);
// ffExponent gives d.ddd…E+xx with `precision` significant digits and at least
// `digits` exponent digits; ffFixed gives `digits` decimals, switching to
// ffExponent when the integer part has more than `precision` digits; ffNumber
// is ffFixed with " " as thousands separator.
std::string FloatToStrF(double x, TFloatFormat fmt, int precision, int digits);

// The ffExponent form (or the non-finite texts) written into buf, which
// holds at least kLargoMaxExponente chars (the writer may use them all);
// returns its length. Allocates nothing, for rows written at every step.
inline constexpr size_t kLargoMaxExponente = 32;
size_t FloatToStrExponenteEn(char* buf, double x, int precision, int digits);

// ffGeneral with 15 significant digits.
std::string FloatToStr(double x);

// Fixed notation with `decimals` decimals, right-aligned to at least `width`
// characters (the console write form value:width:decimals).
std::string formatoAncho(double x, int width, int decimals);
// An integer right-aligned to at least `width` characters.
std::string formatoAncho(int64_t x, int width);

// Scientific notation with every significant digit of the double (round-trips).
std::string FloatToStrExacto(double x);

std::string IntToStr(int64_t x);

// Strict parse of a whole text (surrounding blanks allowed): decimal or
// scientific notation with ".". No expressions.
bool TryStrToFloat(std::string_view s, double& x);
bool TryStrToInt(std::string_view s, int64_t& x);
bool TryStrToInt(std::string_view s, int32_t& x);

}  // namespace zelbar
