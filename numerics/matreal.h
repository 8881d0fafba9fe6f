// Dense real vectors and matrices indexed from 1 (entry 0 exists and holds
// nothing), with Gaussian elimination, null space, Gram-Schmidt, the matrix
// square root by power iteration, and products. TMatR is the base of the
// simplex tableau: its rows are separate vectors so that a row exchange swaps
// two pointers, and each row's data is contiguous for the pivot loops.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TMatR;

class TVectR {
 public:
  int32_t n = 0;
  TDAofNReal pv;  // n + 1 entries; pv[k] is element k, pv[0] unused

  explicit TVectR(int32_t n = 0);
  virtual ~TVectR() = default;
  TVectR(const TVectR&) = default;  // CreateCopia: copies entry 0 too
  TVectR& operator=(const TVectR&) = default;

  static std::unique_ptr<TVectR> CreateCopia(const TVectR& v) { return std::make_unique<TVectR>(v); }
  // n = length(a); element k = a[k - kBase].
  static std::unique_ptr<TVectR> CreateDesdeDA(const TDAofNReal& a, int32_t kBase = 1);

  NReal getElem(int32_t k) const { return pv[k]; }
  void setElem(int32_t k, NReal x) { pv[k] = x; }
  NReal& operator[](int32_t k) { return pv[k]; }
  NReal operator[](int32_t k) const { return pv[k]; }

  void redimensionar(int32_t nuevoN);
  void copiar(const TVectR& v);  // elements 1..min(n, v.n)
  void copiarDesdeDA(const TDAofNReal& a);
  void ceros();
  void unos();
  void restar(const TVectR& v);
  void sumarMultiplo(const TVectR& v, NReal x);
  void sumarMultiploTramo(const TVectR& v, int32_t k1, int32_t k2, NReal x);
  void sumarMultiploIndirecto(const TVectR& v, int32_t k1, int32_t k2, const TDAofNInt& idx, NReal x);
  void escalarDesde(int32_t k0, NReal x);
  NReal productoEscalar(const TVectR& v) const;
  NReal productoEscalarConArray(const NReal* x) const;  // x is 0-based
  NReal productoEscalarConTramo(const NReal* x, int32_t k1, int32_t k2) const;
  NReal normaCuadrada() const;
  NReal norma2() const;
  NReal normaMaxAbs() const;
  NReal normalizar();
  void minMax(int32_t& kMin, int32_t& kMax, NReal& vMin, NReal& vMax) const;
  NReal interpolarLineal(NReal x) const;
  void ordenar(bool ascendente);
  std::unique_ptr<TMatR> reshape(int32_t nf, int32_t nc) const;

  virtual void print(std::ostream& os) const;
  virtual void printFila(std::ostream& os) const;
};

using TDAOfVectR = std::vector<std::unique_ptr<TVectR>>;

// Index of the first element of the ascending range pv[lo..hi] greater than
// x (hi + 1 when none), by bisection.
int32_t BuscarPrimerMayor(const TDAofNReal& pv, int32_t lo, int32_t hi, NReal x);

class TMatR {
 public:
  TDAOfVectR rows;  // nf + 1 entries; rows[0] is empty
  int32_t nf = 0;
  int32_t nc = 0;

  TMatR(int32_t nf, int32_t nc);
  TMatR(const TMatR& a);  // CreateCopia
  TMatR& operator=(const TMatR&) = delete;
  virtual ~TMatR() = default;

  static std::unique_ptr<TMatR> CreateCopia(const TMatR& a) { return std::make_unique<TMatR>(a); }
  static std::unique_ptr<TMatR> CrearIdentidad(int32_t n);

  virtual NReal getElem(int32_t i, int32_t j) const { return rows[i]->pv[j]; }
  virtual void setElem(int32_t i, int32_t j, NReal x) { rows[i]->pv[j] = x; }
  virtual void acumElem(int32_t i, int32_t j, NReal x) { rows[i]->pv[j] += x; }
  virtual void ceros();
  virtual void unos();
  virtual void print(std::ostream& os) const;

  TVectR& getFila(int32_t i) { return *rows[i]; }
  const TVectR& getFila(int32_t i) const { return *rows[i]; }
  void copiar(const TMatR& a);  // values of the common rows, into the existing rows
  void intercambiarFilas(int32_t i, int32_t j) { rows[i].swap(rows[j]); }
  void columna(TVectR& v, int32_t j) const;
  void transponer();
  void multiplicar(const TMatR& a, const TMatR& b);
  void multiplicarVector(TVectR& r, const TVectR& v) const;
  static std::unique_ptr<TMatR> productoKronecker(const TMatR& a, const TMatR& b);
  std::unique_ptr<TVectR> apilarColumnas() const;
  void ponerIdentidad();

  // Solves self·X = B in place (B receives X, self is overwritten); returns
  // the determinant's mantissa, with det = mantissa·10^exp10.
  NReal resolverGauss(TMatR& b, bool& ok, int32_t& exp10);
  // Basis of the null space as the rows of a new matrix n; returns the nullity.
  int32_t baseNucleo(std::unique_ptr<TMatR>& n);
  // Gram-Schmidt over the rows in order; returns the number of non-null
  // rows. A row is null when its remainder r has r/nc zero, or r at most
  // 1e-12 of the row's norm before orthogonalisation (a dependent row);
  // null rows keep their remainder.
  int32_t ortonormalizarFilas();
};

using TDAofMatR = std::vector<std::unique_ptr<TMatR>>;

// Step cap of each power iteration in RaizPotenciaIterada. On positive
// semi-definite input the step-change test d < 1e-12 is met in well under
// 400000 steps however close two eigenvalues are (the slowest case, a gap
// ratio near 1 - e·1e-6, needs about 1/(e·1e-6) ≈ 370000 steps), so only input
// that never converges reaches it, such as an indefinite matrix whose two
// dominant eigenvalues are ±λ, where the iterate oscillates forever.
inline constexpr int32_t kMaxPasosPotenciaIterada = 1000000;

// Square root B of a symmetric positive semi-definite A (B·Bᵀ = A); rango
// receives the number of columns found, or -1-k at a negative eigenvalue.
// Raises std::runtime_error "RaizPotenciaIterada: la iteración de potencia no
// converge en 1000000 pasos" when a power iteration hits the step cap, and
// "RaizPotenciaIterada: la matriz tiene un valor no finito (NaN) en la fila i,
// columna j" (or +Inf, -Inf) when A holds a value that is not finite.
std::unique_ptr<TMatR> RaizPotenciaIterada(const TMatR& a, int32_t& rango, bool errorSiNegativo);

}  // namespace zelbar
