// The exponent writer's exact method, from the whole decimal expansion of
// the double: FloatToStrExponenteEn falls back on it where its fast path
// cannot decide the rounding, and the tests compare the two on every kind of
// double. Not a second writer for the program: write through
// FloatToStrExponenteEn.
#pragma once

#include <cstddef>

namespace zelbar::detalle {

// The same arguments, text and length as FloatToStrExponenteEn.
size_t FloatToStrExponenteExactoEn(char* buf, double x, int precision, int digits);

}  // namespace zelbar::detalle
