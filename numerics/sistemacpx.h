// Sparse complex matrix of the load flow's bus admittances (one row per bus,
// each holding only its non-zero coefficients sorted by column), with the
// admittance stamps of branches, and the small containers the load flow and
// its Newton-Raphson solver share.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owning list kept in ascending order of a key that the derived class
// extracts (clave) and orders (comparar: −1, 0 or 1).
template <typename T, typename K>
class TSortedList {
 public:
  virtual ~TSortedList() = default;

  virtual K clave(const T& item) const = 0;
  virtual int comparar(K clave1, K clave2) const = 0;

  // Linear scan from the first item, stopping at the first key not below
  // the one sought; indice is where an item with that key belongs.
  bool buscar(K k, int32_t& indice) const {
    const auto n = static_cast<int32_t>(items.size());
    for (indice = 0; indice < n; ++indice) {
      const int c = comparar(clave(*items[indice]), k);
      if (c == 0) return true;
      if (c > 0) return false;
    }
    return false;
  }

  // An item whose key is already present goes before the existing one.
  void agregar(std::unique_ptr<T> item) {
    int32_t indice;
    buscar(clave(*item), indice);
    items.insert(items.begin() + indice, std::move(item));
  }

  int32_t Count() const { return static_cast<int32_t>(items.size()); }

  std::vector<std::unique_ptr<T>> items;
};

class TCoef {
 public:
  int32_t columna;
  NComplex valor;
  TCoef(int32_t columna, NComplex valor) : columna(columna), valor(valor) {}
  virtual ~TCoef() = default;
  void sumar(const NComplex& c) {
    valor.r += c.r;
    valor.i += c.i;
  }
};

class TEcuacion : public TSortedList<TCoef, int32_t> {
 public:
  int32_t indice = 0;

  int32_t clave(const TCoef& c) const override { return c.columna; }
  int comparar(int32_t a, int32_t b) const override { return a < b ? -1 : (a > b ? 1 : 0); }

  // Adds c at `columna`; a coefficient that sums to zero leaves the row.
  void acumular(int32_t columna, const NComplex& c);
  bool getCoef(NComplex& c, int32_t columna) const;
  void limpiar() { items.clear(); }
};

class TSistema : public TSortedList<TEcuacion, int32_t> {
 public:
  explicit TSistema(uint16_t n);

  int32_t clave(const TEcuacion& e) const override { return e.indice; }
  int comparar(int32_t a, int32_t b) const override { return a < b ? -1 : (a > b ? 1 : 0); }

  // Row i; nullptr for the ground (i = 0); EListError beyond the rows.
  TEcuacion* NecPtr(int32_t i) const;
  NComplex getCoef(int32_t i, int32_t j) const;
  bool getCoef(int32_t i, int32_t j, NComplex& c) const;
  // Contributions to or from the ground (i or j = 0) are dropped.
  void acumCoef(int32_t i, int32_t j, const NComplex& c);

  void cargarAdmitanciaSerie(int32_t a, int32_t b, const NComplex& y);
  // Real tap t on side a.
  void cargarTransformador(int32_t a, int32_t b, const NComplex& y, NReal t);
  void cargarCuadripoloPi(int32_t a, int32_t b, int32_t nodoRef, const NComplex& yA, const NComplex& z,
                          const NComplex& yB);
};

class TVectComplex {
 public:
  std::vector<NComplex> v;  // n + 1 entries; v[0] holds nothing
  explicit TVectComplex(int32_t n) : v(static_cast<size_t>(n) + 1) {}
  virtual ~TVectComplex() = default;
  virtual void ceros() { v.assign(v.size(), NComplex{}); }
};

class TIntList {
 public:
  void Add(int32_t i) { items_.push_back(i); }
  int32_t IndexOf(int32_t i) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t getItem(int32_t k) const;

 private:
  std::vector<int32_t> items_;
};

}  // namespace zelbar
