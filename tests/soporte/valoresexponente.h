// Doubles to check the exponent writer with, drawn across the whole range:
// case i of a fixed sequence, each with the precision and exponent digits to
// write it with. Shared by its test and its benchmark, so both walk the same
// cases; any index can be rebuilt alone to replay a failure.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zelbar::pruebas {

struct CasoExponente {
  double x;
  int precision;
  int digitos;
};

namespace valoresexponente {

inline uint64_t mezclar(uint64_t z) {  // splitmix64
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Random bits drawn one after another from one case's seed.
struct Azar {
  uint64_t s;
  uint64_t operator()() { return s = mezclar(s); }
  int entre(int a, int b) { return a + static_cast<int>((*this)() % static_cast<uint64_t>(b - a + 1)); }
};

inline double desdeBits(uint64_t b) { return std::bit_cast<double>(b); }

inline double leer(const char* s, size_t n) {
  double x = 0;
  std::from_chars(s, s + n, x);  // the double nearest to the decimal text
  return x;
}

inline uint64_t pot10(int k) {
  uint64_t r = 1;
  while (k-- > 0) r *= 10;
  return r;
}

// `cifras`, a number of `nd` digits, times 10^(e - nd + 1): its first digit
// stands at 10^e.
inline double decimal(uint64_t cifras, int nd, int e) {
  char t[48];
  char* p = std::to_chars(t, t + 24, cifras).ptr;
  *p++ = 'e';
  p = std::to_chars(p, t + sizeof t, e - nd + 1).ptr;
  return leer(t, static_cast<size_t>(p - t));
}

// A double that is exactly a decimal of p+1 significant digits ending in 5:
// the one place where rounding half away from zero and the binary ties-to-
// even part ways. Either j/2^s = j*5^s/10^s with j odd, or an integer
// N*10^t = N*5^t*2^t with N odd below 2^53/5^t.
inline double empate(Azar& r, int p) {
  const uint64_t inf = pot10(p), sup = pot10(p + 1) - 1;
  for (int intento = 0; intento < 64; ++intento) {
    const int t = r.entre(-25, 15);
    uint64_t cinco = 1;
    bool cabe = true;
    for (int k = 0; k < (t < 0 ? -t : t); ++k) {
      if (cinco > sup / 5) {
        cabe = false;
        break;
      }
      cinco *= 5;
    }
    if (!cabe) continue;
    if (t < 0) {
      // N = j*5^s in [inf, sup], j odd, j < 2^53.
      uint64_t jmin = (inf + cinco - 1) / cinco, jmax = sup / cinco;
      if (jmax >= (uint64_t{1} << 53)) jmax = (uint64_t{1} << 53) - 1;
      if (jmin > jmax) continue;
      uint64_t j = jmin + r() % (jmax - jmin + 1);
      if (j % 2 == 0) j = j + 1 <= jmax ? j + 1 : j - 1;
      if (j < jmin || j % 2 == 0) continue;
      return std::ldexp(static_cast<double>(j), t);
    }
    // N in [inf, sup] ending in 5 with N*5^t < 2^53.
    const uint64_t lim = ((uint64_t{1} << 53) - 1) / cinco;
    const uint64_t nmax = sup < lim ? sup : lim;
    if (inf > nmax) continue;
    uint64_t n = inf + r() % (nmax - inf + 1);
    n = n - n % 10 + 5;
    if (n > nmax) n -= 10;
    if (n < inf) continue;
    return static_cast<double>(n * cinco) * std::ldexp(1.0, t);
  }
  return 0.5;
}

}  // namespace valoresexponente

// Case i: a sixteenth each of subnormals, powers of ten and their
// neighbours, exact ties, the doubles nearest to a midpoint and their
// neighbours, carries into the next power of ten, integers and short
// decimals, values the size of a result row, the edges (zeros, the extremes,
// the non-finite forms) and out-of-range precisions and digits; the rest is
// every bit pattern alike.
inline CasoExponente casoExponente(uint64_t i) {
  using namespace valoresexponente;
  Azar r{mezclar(i ^ 0x5DEECE66DULL)};
  CasoExponente c{0.0, 1 + static_cast<int>(r() % 17), static_cast<int>(r() % 5)};
  const int p = c.precision;
  const bool negativo = (r() & 1) != 0;
  double x = 0;
  switch (i % 16) {
    case 0:  // subnormal
      x = desdeBits(r() & ((uint64_t{1} << 52) - 1));
      break;
    case 1: {  // a power of ten, or up to two doubles either side
      x = decimal(1, 1, r.entre(-323, 308));
      for (int k = r.entre(-2, 2); k != 0; k += k < 0 ? 1 : -1)
        x = std::nextafter(x, k < 0 ? 0.0 : std::numeric_limits<double>::infinity());
      break;
    }
    case 2:
    case 3:  // an exact tie at this precision
      x = empate(r, p);
      break;
    case 4:
    case 5: {  // the double nearest to a midpoint, or a neighbour
      const uint64_t cifras = pot10(p - 1) + r() % (9 * pot10(p - 1));
      x = decimal(cifras * 10 + 5, p + 1, r.entre(-323, 307));
      const int k = r.entre(-1, 1);
      if (k != 0) x = std::nextafter(x, k < 0 ? 0.0 : std::numeric_limits<double>::infinity());
      break;
    }
    case 6: {  // nines that may carry into the next power of ten
      const int n = std::clamp(p + r.entre(-1, 3), 1, 19);
      x = decimal(pot10(n) - 1, n, r.entre(-323, 307));
      break;
    }
    case 7: {  // integers and short decimals
      const uint64_t v = r() % pot10(r.entre(1, 18));
      x = r() % 2 ? static_cast<double>(v) : static_cast<double>(v) / static_cast<double>(pot10(r.entre(1, 6)));
      break;
    }
    case 8:
    case 9: {  // the size of a result row: costs, powers, volumes
      const double u = static_cast<double>(r() >> 11) * 0x1p-53;
      x = u * std::pow(10.0, r.entre(-6, 9));
      break;
    }
    case 10: {  // the edges
      constexpr double inf = std::numeric_limits<double>::infinity();
      const double bordes[] = {0.0,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::nextafter(std::numeric_limits<double>::min(), 0.0),
                               inf,
                               std::numeric_limits<double>::quiet_NaN(),
                               1.0,
                               0.1,
                               9.5};
      x = bordes[r() % (sizeof bordes / sizeof bordes[0])];
      break;
    }
    case 11: {  // precision and digits out of range, clamped by the writer
      const int precisiones[] = {-3, 0, 18, 40};
      const int digitos[] = {-2, 5, 9};
      c.precision = precisiones[r() % 4];
      c.digitos = digitos[r() % 3];
      x = desdeBits(r() & 0x7FFFFFFFFFFFFFFFULL);
      break;
    }
    default:  // any bit pattern, NaNs and infinities included
      x = desdeBits(r() & 0x7FFFFFFFFFFFFFFFULL);
      break;
  }
  c.x = negativo ? -x : x;
  return c;
}

}  // namespace zelbar::pruebas
