// Whether neighbouring indices of a run draw alike: each series (one value
// per index) is correlated with itself 1 .. kRetardos indices further on,
// as z = r sqrt(n), a standard normal when the indices draw independently.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelbar::prueba {

inline double correlacion(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

struct TCorrelacionesVecinas {
  int n = 0;      // correlations
  int fuera = 0;  // beyond 4 standard errors
  double sumaZ2 = 0, peor = 0;
};

inline TCorrelacionesVecinas correlacionesVecinas(const std::vector<std::vector<double>>& series, int kRetardos) {
  TCorrelacionesVecinas r;
  for (const std::vector<double>& v : series)
    for (int L = 1; L <= kRetardos; ++L) {
      const std::vector<double> a(v.begin(), v.end() - L), b(v.begin() + L, v.end());
      const double z = correlacion(a, b) * std::sqrt(static_cast<double>(a.size()));
      r.fuera += std::fabs(z) > 4;
      r.sumaZ2 += z * z;
      r.peor = std::max(r.peor, std::fabs(z));
      ++r.n;
    }
  return r;
}

// None beyond 4 standard errors, and their squares add up to no more than a
// sum of n squared standard normals does (mean n, deviation sqrt(2n)).
inline void esperarIndependientes(const TCorrelacionesVecinas& r) {
  EXPECT_EQ(r.fuera, 0) << "worst |z| " << r.peor << " of " << r.n;
  EXPECT_LT(r.sumaZ2, r.n + 4 * std::sqrt(2.0 * r.n)) << r.n << " correlations";
}

}  // namespace zelbar::prueba
