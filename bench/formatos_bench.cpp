// bench-lib: numerics
// Values per second of the exponent writer of the result rows, on two sets
// of a million doubles: every finite bit pattern alike (the whole range,
// subnormals included) and values the size of a result row (a uniform
// mantissa times 10^-6 .. 10^9); in the rows' forms (12 digits and a
// one-digit exponent, 17 and three, 8 and one); the writer against its exact
// method, which it falls back on where a tie is possible and which it
// replaced as the whole writer. BM_IgualAlExacto compares the two texts on
// 30 million cases across the whole range (the test's sequence at its full
// count) and fails on any difference.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numerics/formatos.h"
#include "numerics/formatosexacto.h"
#include "tests/soporte/valoresexponente.h"

namespace zelbar {
namespace {

using pruebas::valoresexponente::mezclar;

std::vector<double> valores(int64_t conjunto) {
  std::vector<double> v(1 << 20);
  uint64_t s = 12345;
  for (double& x : v) {
    s = mezclar(s);
    if (conjunto == 0) {
      do {
        x = std::bit_cast<double>(s);
        s = mezclar(s);
      } while (!std::isfinite(x));
    } else {
      x = static_cast<double>(s >> 11) * 0x1p-53 * std::pow(10.0, static_cast<int>(s % 16) - 6);
    }
  }
  return v;
}

template <size_t (*Escritor)(char*, double, int, int)>
void BM_Escritor(benchmark::State& st) {
  const std::vector<double> v = valores(st.range(0));
  const int p = static_cast<int>(st.range(1)), d = static_cast<int>(st.range(2));
  char buf[kLargoMaxExponente];
  size_t total = 0, i = 0;
  for (auto _ : st) {
    total += Escritor(buf, v[i], p, d);
    benchmark::DoNotOptimize(buf);
    i = (i + 1) & (v.size() - 1);
  }
  benchmark::DoNotOptimize(total);
  st.counters["valores/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void formas(benchmark::internal::Benchmark* b) {
  b->ArgNames({"conjunto", "p", "d"});
  for (int64_t c : {0, 1})
    for (auto [p, d] : {std::pair<int64_t, int64_t>{12, 1}, {17, 3}, {8, 1}}) b->Args({c, p, d});
}

BENCHMARK(BM_Escritor<FloatToStrExponenteEn>)->Name("BM_Exponente")->Apply(formas);
BENCHMARK(BM_Escritor<detalle::FloatToStrExponenteExactoEn>)->Name("BM_ExponenteExacto")->Apply(formas);

void BM_IgualAlExacto(benchmark::State& st) {
  constexpr uint64_t kCasos = 30'000'000;
  uint64_t distintos = 0;
  char a[kLargoMaxExponente], b[kLargoMaxExponente];
  for (auto _ : st) {
    for (uint64_t i = 0; i < kCasos; ++i) {
      const pruebas::CasoExponente c = pruebas::casoExponente(i);
      const size_t na = FloatToStrExponenteEn(a, c.x, c.precision, c.digitos);
      const size_t nb = detalle::FloatToStrExponenteExactoEn(b, c.x, c.precision, c.digitos);
      if (na != nb || std::memcmp(a, b, na) != 0) ++distintos;
    }
  }
  st.counters["casos"] = static_cast<double>(kCasos);
  st.counters["distintos"] = static_cast<double>(distintos);
  if (distintos != 0) st.SkipWithError("the fast path and the exact method wrote different texts");
}

BENCHMARK(BM_IgualAlExacto)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zelbar
