/*
 * Implements dense vectors and matrices addressed from 1, with the matrix algorithms built from
 * the row operations of TVectR. Elimination, null space and Gram-Schmidt overwrite the matrix they
 * are called on, while RaizPotenciaIterada works on a copy. Sizes are mostly the caller's duty:
 * apart from reshape and the copiar methods, operands are not checked or clipped to each other.
 * Tolerances decide what counts as a null pivot, row or eigenvalue, and the ranks returned depend
 * on them.
 */
#include "numerics/matreal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "numerics/formatos.h"

namespace zelbar {

// ---------------------------------------------------------------- TVectR

TVectR::TVectR(int32_t n) : n(n), pv(static_cast<size_t>(n) + 1, 0.0) {}

std::unique_ptr<TVectR> TVectR::CreateDesdeDA(const TDAofNReal& a, int32_t kBase) {
  const auto n = static_cast<int32_t>(a.size());
  auto v = std::make_unique<TVectR>(n);
  // The bounds keep both k and k - kBase in range. With three values and kBase 0, a[0] is dropped
  // and element 3 stays 0; with kBase 2, element 1 stays 0 and a[2] is dropped.
  for (int32_t k = std::max(kBase, 1); k <= std::min(kBase + n - 1, n); ++k) v->pv[k] = a[k - kBase];
  return v;
}

void TVectR::redimensionar(int32_t nuevoN) {
  // Elements that fit keep their values and added ones are 0.
  pv.resize(static_cast<size_t>(nuevoN) + 1, 0.0);
  n = nuevoN;
}

void TVectR::copiar(const TVectR& v) {
  // Elements of this vector beyond the shorter length keep their old values.
  const int32_t m = std::min(n, v.n);
  std::copy(v.pv.begin() + 1, v.pv.begin() + 1 + m, pv.begin() + 1);
}

void TVectR::copiarDesdeDA(const TDAofNReal& a) {
  redimensionar(static_cast<int32_t>(a.size()));
  std::copy(a.begin(), a.end(), pv.begin() + 1);
}

void TVectR::ceros() { std::fill(pv.begin() + 1, pv.end(), 0.0); }
void TVectR::unos() { std::fill(pv.begin() + 1, pv.end(), 1.0); }

void TVectR::restar(const TVectR& v) {
  // Runs over this vector's n, so v needs at least as many elements; the same holds for
  // sumarMultiplo and productoEscalar.
  for (int32_t k = 1; k <= n; ++k) pv[k] -= v.pv[k];
}

void TVectR::sumarMultiplo(const TVectR& v, NReal x) {
  for (int32_t k = 1; k <= n; ++k) pv[k] += x * v.pv[k];
}

void TVectR::sumarMultiploTramo(const TVectR& v, int32_t k1, int32_t k2, NReal x) {
  NReal* d = pv.data();
  const NReal* s = v.pv.data();
  for (int32_t k = k1; k <= k2; ++k) d[k] += x * s[k];
}

void TVectR::sumarMultiploIndirecto(const TVectR& v, int32_t k1, int32_t k2, const TDAofNInt& idx, NReal x) {
  for (int32_t k = k1; k <= k2; ++k) {
    // Positions k1..k2 of idx name the elements to update, the same element in both vectors. They
    // must be distinct, or an element would be updated twice. baseNucleo uses this to work on
    // permuted columns without moving data.
    const int32_t j = idx[k];
    pv[j] += x * v.pv[j];
  }
}

void TVectR::escalarDesde(int32_t k0, NReal x) {
  for (int32_t k = k0; k <= n; ++k) pv[k] *= x;
}

NReal TVectR::productoEscalar(const TVectR& v) const {
  NReal s = 0.0;
  for (int32_t k = 1; k <= n; ++k) s += pv[k] * v.pv[k];
  return s;
}

NReal TVectR::productoEscalarConArray(const NReal* x) const {
  NReal s = 0.0;
  for (int32_t k = 1; k <= n; ++k) s += pv[k] * x[k - 1];
  return s;
}

NReal TVectR::productoEscalarConTramo(const NReal* x, int32_t k1, int32_t k2) const {
  NReal s = 0.0;
  // Pairs elements 1, 2, ... of this vector with positions k1..k2 of x, counted from 1 though x is
  // stored from 0: for k1 = 3 and k2 = 5, pv[1..3] meets x[2..4].
  for (int32_t t = 1; t <= k2 - k1 + 1; ++t) s += pv[t] * x[k1 + t - 2];
  return s;
}

NReal TVectR::normaCuadrada() const {
  NReal s = 0.0;
  for (int32_t k = 1; k <= n; ++k) s += pv[k] * pv[k];
  return s;
}

NReal TVectR::norma2() const { return std::sqrt(normaCuadrada()); }

NReal TVectR::normaMaxAbs() const {
  NReal m = 0.0;
  for (int32_t k = 1; k <= n; ++k) m = std::max(m, std::fabs(pv[k]));
  return m;
}

// Scales to unit length and returns the old norm. A vector taken as null becomes the first unit
// vector and 0 is returned, so for n of 1 or more the result has length 1 and the return value
// tells the two cases apart.
NReal TVectR::normalizar() {
  if (n < 1) return 0.0;
  const NReal r = norma2();
  if (esCeroNReal(r / n)) {
    ceros();
    pv[1] = 1.0;
    return 0.0;
  }
  escalarDesde(1, 1.0 / r);
  return r;
}

void TVectR::minMax(int32_t& kMin, int32_t& kMax, NReal& vMin, NReal& vMax) const {
  if (n < 1) {
    kMin = kMax = 0;
    vMin = vMax = 0.0;
    return;
  }
  kMin = kMax = 1;
  vMin = vMax = pv[1];
  for (int32_t k = 2; k <= n; ++k) {
    // Strict comparisons keep the first index on ties. The else is enough because a value below
    // the running minimum cannot exceed the running maximum.
    if (pv[k] < vMin) {
      vMin = pv[k];
      kMin = k;
    } else if (pv[k] > vMax) {
      vMax = pv[k];
      kMax = k;
    }
  }
}

NReal TVectR::interpolarLineal(NReal x) const {
  // Compared as reals first so that a huge or NaN x never reaches the integer
  // conversion.
  if (!(x >= 1.0)) return pv[1];
  // Past this test 1 <= x < n, so element i + 1 exists. For x = 2.25 the result lies a quarter of
  // the way from element 2 to element 3.
  if (x >= n) return pv[n];
  const auto i = static_cast<int32_t>(x);
  return pv[i] + (x - i) * (pv[i + 1] - pv[i]);
}

void TVectR::ordenar(bool ascendente) {
  if (n < 2) return;
  if (ascendente)
    std::sort(pv.begin() + 1, pv.end());
  else
    std::sort(pv.begin() + 1, pv.end(), std::greater<NReal>());
}

std::unique_ptr<TMatR> TVectR::reshape(int32_t nf, int32_t nc) const {
  // The product is formed in 64 bits so that an overflow cannot match n by accident.
  if (static_cast<int64_t>(nf) * nc != n) throw std::runtime_error("TVect.reshape nf*nc <> n");
  auto m = std::make_unique<TMatR>(nf, nc);
  // Elements are taken column by column, the inverse of apilarColumnas: with nf = 2, element (1,
  // 2) comes from pv[3].
  for (int32_t j = 1; j <= nc; ++j)
    for (int32_t i = 1; i <= nf; ++i) m->rows[i]->pv[j] = pv[(j - 1) * nf + i];
  return m;
}

void TVectR::print(std::ostream& os) const {
  os << " TVectR.print.inicio\n";
  for (int32_t k = 1; k <= n; ++k)
    os << " N: " << formatoAncho(int64_t{k}, 6) << " : " << formatoAncho(pv[k], 12, 4) << '\n';
  os << " TVectR.print.fin\n";
}

void TVectR::printFila(std::ostream& os) const {
  for (int32_t k = 1; k <= n; ++k) os << ' ' << formatoAncho(pv[k], 12, 3);
  os << '\n';
}

int32_t BuscarPrimerMayor(const TDAofNReal& pv, int32_t lo, int32_t hi, NReal x) {
  // Elements left of lo are <= x and those right of hi are > x, so lo is the answer once they
  // cross. Equal values move lo on: in 1, 2, 2, 5 a search for 2 ends at index 4. The range must
  // not be empty, since an element is read before the loop test.
  do {
    const int32_t m = (lo + hi) / 2;
    if (x >= pv[m])
      lo = m + 1;
    else
      hi = m - 1;
  } while (lo <= hi);
  return lo;
}

// ---------------------------------------------------------------- TMatR

TMatR::TMatR(int32_t nf, int32_t nc) : rows(static_cast<size_t>(nf) + 1), nf(nf), nc(nc) {
  for (int32_t i = 1; i <= nf; ++i) rows[i] = std::make_unique<TVectR>(nc);
}

TMatR::TMatR(const TMatR& a) : rows(static_cast<size_t>(a.nf) + 1), nf(a.nf), nc(a.nc) {
  // Each row is duplicated, so the copy shares no data with a; rows[0] stays null.
  for (int32_t i = 1; i <= nf; ++i) rows[i] = std::make_unique<TVectR>(*a.rows[i]);
}

std::unique_ptr<TMatR> TMatR::CrearIdentidad(int32_t n) {
  auto m = std::make_unique<TMatR>(n, n);
  m->ponerIdentidad();
  return m;
}

void TMatR::ceros() {
  for (int32_t i = 1; i <= nf; ++i) rows[i]->ceros();
}

void TMatR::unos() {
  for (int32_t i = 1; i <= nf; ++i) rows[i]->unos();
}

void TMatR::print(std::ostream& os) const {
  os << " TVectR.print.inicio\n";
  os << formatoAncho(int64_t{nf}, 6) << " filas " << formatoAncho(int64_t{nc}, 6) << " columnas: \n";
  for (int32_t i = 1; i <= nf; ++i) rows[i]->printFila(os);
  os << " TVectR.print.fin\n";
}

void TMatR::copiar(const TMatR& a) {
  for (int32_t i = 1; i <= std::min(nf, a.nf); ++i) rows[i]->copiar(*a.rows[i]);
}

void TMatR::columna(TVectR& v, int32_t j) const {
  for (int32_t i = 1; i <= nf; ++i) v.pv[i] = rows[i]->pv[j];
}

void TMatR::transponer() {
  // A square matrix is transposed by swapping across the diagonal and keeps its row objects.
  // Otherwise the rows are replaced, and references obtained earlier from getFila become invalid.
  if (nf == nc) {
    for (int32_t i = 1; i <= nf; ++i)
      for (int32_t j = i + 1; j <= nc; ++j) std::swap(rows[i]->pv[j], rows[j]->pv[i]);
    return;
  }
  TDAOfVectR t(static_cast<size_t>(nc) + 1);
  for (int32_t j = 1; j <= nc; ++j) {
    t[j] = std::make_unique<TVectR>(nf);
    for (int32_t i = 1; i <= nf; ++i) t[j]->pv[i] = rows[i]->pv[j];
  }
  rows = std::move(t);
  std::swap(nf, nc);
}

void TMatR::multiplicar(const TMatR& a, const TMatR& b) {
  const TMatR ac(a);  // self may be a or b
  TVectR col(b.nf);
  for (int32_t j = 1; j <= b.nc; ++j) {
    // Column j of b is copied before column j of the result is written, so b may be this matrix
    // without a full copy. The result must already have a.nf rows and b.nc columns.
    b.columna(col, j);
    for (int32_t i = 1; i <= ac.nf; ++i) setElem(i, j, ac.rows[i]->productoEscalar(col));
  }
}

void TMatR::multiplicarVector(TVectR& r, const TVectR& v) const {
  // r must not be v: its elements are written while v is still being read.
  for (int32_t i = 1; i <= nf; ++i) r.pv[i] = rows[i]->productoEscalar(v);
}

std::unique_ptr<TMatR> TMatR::productoKronecker(const TMatR& a, const TMatR& b) {
  auto m = std::make_unique<TMatR>(a.nf * b.nf, a.nc * b.nc);
  for (int32_t i = 1; i <= a.nf; ++i)
    for (int32_t j = 1; j <= a.nc; ++j) {
      const NReal aij = a.rows[i]->pv[j];
      for (int32_t k = 1; k <= b.nf; ++k)
        for (int32_t l = 1; l <= b.nc; ++l)
          m->rows[(i - 1) * b.nf + k]->pv[(j - 1) * b.nc + l] = aij * b.rows[k]->pv[l];
    }
  return m;
}

std::unique_ptr<TVectR> TMatR::apilarColumnas() const {
  auto v = std::make_unique<TVectR>(nf * nc);
  int32_t k = 1;
  for (int32_t j = 1; j <= nc; ++j)
    for (int32_t i = 1; i <= nf; ++i) v->pv[k++] = rows[i]->pv[j];
  return v;
}

void TMatR::ponerIdentidad() {
  for (int32_t i = 1; i <= nf; ++i)
    for (int32_t j = 1; j <= nc; ++j) rows[i]->pv[j] = (i == j) ? 1.0 : 0.0;
}

namespace {

// Keeps the determinant's mantissa within [0.001, 1000]. Once out of range
// it is scaled until strictly inside, so 10^7 becomes 100 while 1000 itself
// stays. A non-finite value is left alone (the loops would never end on it).
void normalizarDeterminante(NReal& det, int32_t& up, int32_t& down) {
  // Zero has to leave here as well, because multiplying it by 10 would never bring it up to 0.001.
  if (!std::isfinite(det) || det == 0.0) return;
  // det * 10^(up - down) is unchanged by each step: 10^7 becomes 100 with up raised by 5.
  if (std::fabs(det) > 1000.0) do {
      det /= 10.0;
      ++up;
    } while (std::fabs(det) >= 1000.0);
  if (std::fabs(det) < 0.001) do {
      det *= 10.0;
      ++down;
    } while (std::fabs(det) <= 0.001);
}

// Row in desde..hasta with the largest |element j| (the first on ties).
int32_t filaDeMayorModulo(const TDAOfVectR& rows, int32_t desde, int32_t hasta, int32_t j, NReal& maxAbs) {
  int32_t p = desde;
  // A NaN in the first row stays as maxAbs, since no comparison with it succeeds; resolverGauss
  // relies on that to reject the pivot.
  maxAbs = std::fabs(rows[desde]->pv[j]);
  for (int32_t i = desde + 1; i <= hasta; ++i) {
    const NReal a = std::fabs(rows[i]->pv[j]);
    if (a > maxAbs) {
      maxAbs = a;
      p = i;
    }
  }
  return p;
}

}  // namespace

// Gaussian elimination with partial pivoting, applying each row step to b as well. The matrix must
// be square and b must have as many rows. For rows (0, 2) and (3, 4) the exchange makes det -1,
// the pivots 3 and 2 follow, and the result is -6. When ok comes back false, b holds no solution
// and both matrices may be partly eliminated.
NReal TMatR::resolverGauss(TMatR& b, bool& ok, int32_t& exp10) {
  const int32_t n = nf;
  const int32_t m = b.nc;
  ok = true;
  NReal det = 1.0;
  int32_t up = 0, down = 0;
  if (n < 1) {
    exp10 = 0;
    return det;
  }

  for (int32_t k = 1; k <= n - 1 && ok; ++k) {
    NReal maxAbs;
    const int32_t p = filaDeMayorModulo(rows, k, n, k, maxAbs);
    if (p != k) {
      intercambiarFilas(k, p);
      b.intercambiarFilas(k, p);
      // Each exchange of two rows changes the determinant's sign.
      det = -det;
    }
    // NaN fails this test too, so it is treated as a null pivot.
    if (!(maxAbs > epsilonDeMaquina)) {
      det = 0.0;
      ok = false;
      break;
    }
    const TVectR& rk = *rows[k];
    const TVectR& bk = *b.rows[k];
    const NReal a = rk.pv[k];
    det *= a;
    // Rescaling after each pivot keeps a long product from overflowing or underflowing.
    normalizarDeterminante(det, up, down);
    for (int32_t i = k + 1; i <= n; ++i) {
      const NReal f = -rows[i]->pv[k] / a;
      // A row with nothing under the pivot is left as it is: sparse systems
      // (the load flow's Jacobian) are mostly such rows.
      if (f == 0.0) continue;
      // Starts at k + 1: the entries under the pivot keep old values, which is harmless because
      // nothing reads them again.
      rows[i]->sumarMultiploTramo(rk, k + 1, n, f);
      b.rows[i]->sumarMultiploTramo(bk, 1, m, f);
    }
  }

  // The loop stops at n - 1, so the last pivot enters the determinant here.
  det *= rows[n]->pv[n];
  if (ok) {
    if (det == 0.0 || !std::isfinite(det)) {
      ok = false;
    } else {
      normalizarDeterminante(det, up, down);
      // Dividing each row by its pivot leaves an implied unit diagonal, so the back substitution
      // below needs no further division. The diagonal itself is not rewritten.
      for (int32_t i = 1; i <= n; ++i) {
        const NReal piv = rows[i]->pv[i];
        NReal* bi = b.rows[i]->pv.data();
        for (int32_t j = 1; j <= m; ++j) bi[j] /= piv;
        NReal* ai = rows[i]->pv.data();
        for (int32_t j = n; j >= i + 1; --j) ai[j] /= piv;
      }
      // Row k of b is final when its turn comes, and its multiples are then removed from the rows
      // above it.
      for (int32_t k = n; k >= 2; --k) {
        const TVectR& bk = *b.rows[k];
        for (int32_t i = k - 1; i >= 1; --i) b.rows[i]->sumarMultiploTramo(bk, 1, m, -rows[i]->pv[k]);
      }
    }
  }
  exp10 = up - down;
  return det;
}

// Reduces the matrix with the columns permuted through orden, then reads one basis vector from
// each column without a pivot. For the single row (1, 2, 3) the pivot is column 1 and the basis is
// (-2, 1, 0) and (-3, 0, 1).
int32_t TMatR::baseNucleo(std::unique_ptr<TMatR>& nucleo) {
  constexpr NReal kTol = 1e-12;
  // orden[1..nc]: positions 1..r hold the pivot columns, r+1..nc-descartadas
  // the candidates still to try, and the tail the columns found null.
  TDAofNInt orden(static_cast<size_t>(nc) + 1);
  for (int32_t j = 0; j <= nc; ++j) orden[j] = j;
  int32_t r = 0;
  int32_t descartadas = 0;
  int32_t k = 1;
  while (k <= nf && r < nc - descartadas) {
    const int32_t c = orden[r + 1];
    NReal maxAbs;
    const int32_t p = filaDeMayorModulo(rows, k, nf, c, maxAbs);
    intercambiarFilas(k, p);
    if (absMenorQue(maxAbs, kTol)) {
      // The column goes to the tail and the same row is tried with the next candidate, so k does
      // not advance. This keeps k equal to r + 1, with pivot j in row j at column orden[j].
      std::swap(orden[r + 1], orden[nc - descartadas]);
      ++descartadas;
      continue;
    }
    ++r;
    const TVectR& rk = *rows[k];
    const NReal piv = rk.pv[c];
    // r already counts the new pivot, so the update covers the remaining candidates and the
    // discarded columns, whose entries are needed later for the basis.
    for (int32_t i = k + 1; i <= nf; ++i) rows[i]->sumarMultiploIndirecto(rk, r + 1, nc, orden, -rows[i]->pv[c] / piv);
    ++k;
  }

  const int32_t nulidad = nc - r;
  nucleo = std::make_unique<TMatR>(nulidad, nc);
  if (nulidad == 0) return 0;

  for (int32_t j = 1; j <= r; ++j) {
    TVectR& rj = *rows[j];
    const NReal piv = rj.pv[orden[j]];
    for (int32_t t = j + 1; t <= nc; ++t) rj.pv[orden[t]] /= piv;
  }
  // Clears each pivot column from the rows above. Only the free columns r + 1..nc are updated,
  // since the factors read from the pivot columns are not affected by these steps.
  for (int32_t kk = r; kk >= 2; --kk) {
    const TVectR& rk = *rows[kk];
    for (int32_t i = kk - 1; i >= 1; --i)
      rows[i]->sumarMultiploIndirecto(rk, r + 1, nc, orden, -rows[i]->pv[orden[kk]]);
  }
  for (int32_t t = 1; t <= nulidad; ++t) {
    const int32_t f = orden[r + t];
    TVectR& fila = *nucleo->rows[t];
    // Setting one free variable to 1 and the others to 0 makes each pivot variable minus its
    // coefficient in that free column.
    fila.pv[f] = 1.0;
    for (int32_t j = 1; j <= r; ++j) fila.pv[orden[j]] = -rows[j]->pv[f];
  }
  return nulidad;
}

int32_t TMatR::ortonormalizarFilas() {
  // A row that depends on earlier ones keeps a rounding remainder of about
  // eps times its own norm, not an exact zero; unless that is also taken as
  // null, the remainder would be normalised into a spurious basis vector.
  constexpr NReal kRemanenteRelativo = 1e-12;
  TDAofNReal normaInicial(static_cast<size_t>(nf) + 1);
  for (int32_t a = 1; a <= nf; ++a) normaInicial[a] = rows[a]->norma2();
  int32_t nulas = 0;
  for (int32_t a = 1; a <= nf; ++a) {
    TVectR& ra = *rows[a];
    const NReal r = ra.norma2();
    if (esCeroNReal(r / nc) || r <= kRemanenteRelativo * normaInicial[a]) {
      ++nulas;
      // A null row is skipped but stays in place, so the count returned does not mean that the
      // non-null rows come first.
      continue;
    }
    ra.escalarDesde(1, 1.0 / r);
    // The projection is removed from all later rows at once, so row a is already orthogonal to the
    // accepted rows before it when its turn comes. Rows (3, 4) and (6, 8) give (0.6, 0.8), a
    // product of 10 and a null remainder, hence 1.
    for (int32_t b = a + 1; b <= nf; ++b) rows[b]->sumarMultiplo(ra, -ra.productoEscalar(*rows[b]));
  }
  return nf - nulas;
}

// Finds the dominant eigenpair of w, stores sqrt(lambda) * v as the next column of b, subtracts
// lambda * v * vᵀ from w and repeats. For the diagonal matrix (4, 1) the columns are (2, 0) and
// (0, 1) and rango is 2. The input must be square and symmetric; unused columns of b stay 0.
std::unique_ptr<TMatR> RaizPotenciaIterada(const TMatR& a, int32_t& rango, bool errorSiNegativo) {
  constexpr NReal kTol = 1e-12;
  // A NaN row norm fails the "largest norm above the tolerance" test, which
  // would report rank 0 as if the matrix were zero.
  for (int32_t i = 1; i <= a.nf; ++i)
    for (int32_t j = 1; j <= a.nc; ++j) {
      const NReal x = a.rows[i]->pv[j];
      if (std::isfinite(x)) continue;
      const char* que = std::isnan(x) ? "NaN" : x > 0 ? "+Inf" : "-Inf";
      throw std::runtime_error(std::string("RaizPotenciaIterada: la matriz tiene un valor no finito (") + que +
                               ") en la fila " + std::to_string(i) + ", columna " + std::to_string(j));
    }
  TMatR w(a);
  auto b = std::make_unique<TMatR>(a.nf, a.nc);
  const int32_t n = a.nc;
  TVectR v(n), wv(n);
  int32_t k = 0;
  bool negativo = false;

  while (k < n && w.nf >= 1) {
    int32_t iMax = 1;
    NReal nMax = w.rows[1]->normaCuadrada();
    for (int32_t i = 2; i <= w.nf; ++i) {
      const NReal q = w.rows[i]->normaCuadrada();
      if (q > nMax) {
        nMax = q;
        iMax = i;
      }
    }
    // nMax is a squared norm, so what is left counts as null once its largest row norm is at most
    // 1e-6.
    if (!(nMax > kTol)) break;

    // A row of a symmetric matrix lies in its column space, so the iteration starts inside the
    // part still to be factored.
    v.copiar(*w.rows[iMax]);
    v.normalizar();
    NReal lambda = 0.0;
    NReal d = 0.0;
    int32_t pasos = 0;
    do {
      if (++pasos > kMaxPasosPotenciaIterada)
        throw std::runtime_error("RaizPotenciaIterada: la iteración de potencia no converge en " +
                                 std::to_string(kMaxPasosPotenciaIterada) + " pasos");
      w.multiplicarVector(wv, v);
      // v has unit length here, so this product estimates the eigenvalue.
      lambda = wv.productoEscalar(v);
      wv.normalizar();
      // With a negative eigenvalue the iterate changes sign at every step; undoing that lets d
      // measure the change of direction only.
      if (lambda < 0.0) wv.escalarDesde(1, -1.0);
      d = 0.0;
      for (int32_t i = 1; i <= n; ++i) {
        const NReal e = wv.pv[i] - v.pv[i];
        d += e * e;
      }
      // Exchanges the buffers without copying: v takes the new iterate, and wv is overwritten in
      // the next step.
      std::swap(v.pv, wv.pv);
    } while (d >= kTol && std::fabs(lambda) >= kTol);

    if (!(std::fabs(lambda) >= kTol)) break;
    if (lambda < 0.0) {
      if (errorSiNegativo) throw std::runtime_error("RaizPotenciaIterada ... tiene un autovalor NEGATIVO!");
      negativo = true;
      break;
    }
    ++k;
    const NReal s = std::sqrt(lambda);
    for (int32_t i = 1; i <= b->nf; ++i) b->rows[i]->pv[k] = s * v.pv[i];
    for (int32_t i = 1; i <= n; ++i) {
      TVectR& wi = *w.rows[i];
      wi.pv[i] -= lambda * v.pv[i] * v.pv[i];
      for (int32_t j = i + 1; j <= n; ++j) {
        const NReal x = lambda * v.pv[i] * v.pv[j];
        // The same amount is taken from both mirrored elements, which keeps w symmetric for the
        // next search.
        wi.pv[j] -= x;
        w.rows[j]->pv[i] -= x;
      }
    }
  }
  // The offset of -1 separates a negative eigenvalue found first (-1) from rank 0; after two
  // columns the result is -3.
  rango = negativo ? -1 - k : k;
  return b;
}

}  // namespace zelbar
