#include "numerics/formatos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "numerics/formatosexacto.h"
#include "tests/soporte/valoresexponente.h"

namespace zelbar {
namespace {

std::string exponente(double x, int p, int d) {
  char b[kLargoMaxExponente];
  return std::string(b, FloatToStrExponenteEn(b, x, p, d));
}

TEST(ExponenteRapido, CasosCalculadosAMano) {
  // Digits from the exact binary values: halves round away from zero, the
  // 17th digit shows what the double really holds, carries reach the
  // exponent.
  struct Caso {
    double x;
    int p, d;
    const char* texto;
  };
  constexpr double kMinSub = std::numeric_limits<double>::denorm_min();
  constexpr double kMax = std::numeric_limits<double>::max();
  const Caso casos[] = {
      {0.125, 2, 0, "1.3E-1"},  // exact tie
      {-0.125, 2, 0, "-1.3E-1"},
      {2.5, 1, 0, "3E+0"},
      {9.5, 1, 0, "1E+1"},                    // tie and carry
      {0.1, 17, 0, "1.0000000000000001E-1"},  // 0.1000000000000000055…
      {0.1, 16, 0, "1.000000000000000E-1"},
      {0.3, 17, 0, "2.9999999999999999E-1"},  // 0.2999999999999999888…
      {0.3, 16, 0, "3.000000000000000E-1"},
      {1e23, 17, 2, "9.9999999999999992E+22"},  // 99999999999999991611392
      {1e23, 16, 2, "9.999999999999999E+22"},
      {1e23, 15, 2, "1.00000000000000E+23"},
      {1e22, 1, 0, "1E+22"},
      {1e-5, 3, 4, "1.00E-0005"},
      {kMinSub, 17, 3, "4.9406564584124654E-324"},
      {kMinSub, 2, 3, "4.9E-324"},
      {kMinSub, 1, 3, "5E-324"},
      {std::numeric_limits<double>::min(), 17, 3, "2.2250738585072014E-308"},
      {kMax, 17, 3, "1.7976931348623157E+308"},
      {kMax, 1, 3, "2E+308"},
      {-0.0, 3, 2, "0.00E+00"},
      {123.456, 40, 9, "1.2345600000000000E+0002"},  // precision and digits clamped
      {123.456, 0, -1, "1E+2"},
  };
  for (const Caso& c : casos) EXPECT_EQ(exponente(c.x, c.p, c.d), c.texto) << c.x << " p=" << c.p << " d=" << c.d;
}

// The fast path against the exact method, case by case: 30 million in a
// plain build, 3 million under AddressSanitizer and one under
// ThreadSanitizer, which slow the exact method down about 3 and 15 times
// (the full count also runs in bench/formatos_bench, BM_IgualAlExacto).
#if defined(__SANITIZE_THREAD__)
constexpr uint64_t kCasos = 1'000'000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kCasos = 3'000'000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr uint64_t kCasos = 1'000'000;
#elif __has_feature(address_sanitizer)
constexpr uint64_t kCasos = 3'000'000;
#else
constexpr uint64_t kCasos = 30'000'000;
#endif
#else
constexpr uint64_t kCasos = 30'000'000;
#endif

// Zero has a path of its own: every precision and exponent width, both
// signs, clamped arguments included.
TEST(ExponenteRapido, CeroIgualAlMetodoExacto) {
  char b[kLargoMaxExponente];
  for (double x : {0.0, -0.0})
    for (int p = -1; p <= 19; ++p)
      for (int d = -1; d <= 6; ++d)
        EXPECT_EQ(exponente(x, p, d), std::string(b, detalle::FloatToStrExponenteExactoEn(b, x, p, d)))
            << x << " p=" << p << " d=" << d;
  EXPECT_EQ(exponente(0.0, 6, 1), "0.00000E+0");
  EXPECT_EQ(exponente(-0.0, 1, 0), "0E+0");
}

TEST(ExponenteRapido, IgualAlMetodoExactoEnTodaLaRecta) {
  int fallas = 0;
  char a[kLargoMaxExponente], b[kLargoMaxExponente];
  for (uint64_t i = 0; i < kCasos && fallas < 10; ++i) {
    const pruebas::CasoExponente c = pruebas::casoExponente(i);
    const size_t na = FloatToStrExponenteEn(a, c.x, c.precision, c.digitos);
    const size_t nb = detalle::FloatToStrExponenteExactoEn(b, c.x, c.precision, c.digitos);
    ASSERT_LE(na, kLargoMaxExponente);
    if (std::string_view(a, na) != std::string_view(b, nb)) {
      ++fallas;
      char hex[40];
      std::snprintf(hex, sizeof hex, "%a", c.x);
      ADD_FAILURE() << "case " << i << ": " << hex << " p=" << c.precision << " d=" << c.digitos << ": "
                    << std::string_view(a, na) << " instead of " << std::string_view(b, nb);
    }
  }
}

}  // namespace
}  // namespace zelbar
