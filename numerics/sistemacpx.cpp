/*
 * Builds a sparse complex matrix out of branch contributions. The stamps turn a branch into
 * coefficient additions, which pass through acumCoef to the row that NecPtr finds and are merged
 * there at the column's sorted place. Node 0 is the ground and has no row, so a stamp may name it
 * freely.
 */
#include "numerics/sistemacpx.h"

#include "numerics/complejos.h"

namespace zelbar {

void TEcuacion::acumular(int32_t columna, const NComplex& c) {
  // Parts count as zero when both are below the machine epsilon in magnitude, so such a
  // contribution leaves an existing coefficient untouched.
  if (ambosCeroNReal(c.r, c.i)) return;
  int32_t k;
  if (!buscar(columna, k)) {
    // After a failed search k is the first place with a higher column, or the end: column 3 goes
    // into {1, 5} at position 1.
    items.insert(items.begin() + k, std::make_unique<TCoef>(columna, c));
    return;
  }
  TCoef& coef = *items[k];
  coef.sumar(c);
  if (ambosCeroNReal(coef.valor.r, coef.valor.i)) items.erase(items.begin() + k);
}

bool TEcuacion::getCoef(NComplex& c, int32_t columna) const {
  int32_t k;
  if (buscar(columna, k)) {
    c = items[k]->valor;
    return true;
  }
  c = NComplex{};
  return false;
}

TSistema::TSistema(uint16_t n) {
  // Created in ascending order, so each row's sorted place is the end; a
  // search per row would make building a large network quadratic.
  items.reserve(n);
  for (int32_t k = 1; k <= n; ++k) {
    items.push_back(std::make_unique<TEcuacion>());
    items.back()->indice = k;
  }
}

TEcuacion* TSistema::NecPtr(int32_t i) const {
  if (i == 0) return nullptr;
  if (i < 0 || i > Count())
    throw EListError("TSistema.NecPtr: List index (" + std::to_string(i - 1) + ") out of bounds");
  return items[i - 1].get();
}

NComplex TSistema::getCoef(int32_t i, int32_t j) const {
  NComplex c;
  getCoef(i, j, c);
  return c;
}

bool TSistema::getCoef(int32_t i, int32_t j, NComplex& c) const {
  const TEcuacion* e = NecPtr(i);
  if (e == nullptr) {
    c = NComplex{};
    return false;
  }
  return e->getCoef(c, j);
}

void TSistema::acumCoef(int32_t i, int32_t j, const NComplex& c) {
  if (i == 0 || j == 0) return;
  NecPtr(i)->acumular(j, c);
}

void TSistema::cargarAdmitanciaSerie(int32_t a, int32_t b, const NComplex& y) {
  const NComplex menosY = complejoPorReal(-1.0, y);
  acumCoef(a, a, y);
  acumCoef(a, b, menosY);
  acumCoef(b, a, menosY);
  acumCoef(b, b, y);
}

void TSistema::cargarTransformador(int32_t a, int32_t b, const NComplex& y, NReal t) {
  // With t = 2 and y = 4, (a, a) gets 1, both cross terms get -2 and (b, b) gets 4; t must not be
  // zero.
  const NComplex cruzado = complejoPorReal(-1.0 / t, y);
  acumCoef(a, a, complejoPorReal(1.0 / (t * t), y));
  acumCoef(a, b, cruzado);
  acumCoef(b, a, cruzado);
  acumCoef(b, b, y);
}

void TSistema::cargarCuadripoloPi(int32_t a, int32_t b, int32_t nodoRef, const NComplex& yA, const NComplex& z,
                                  const NComplex& yB) {
  // With nodoRef = 0 each shunt leaves just its diagonal term.
  cargarAdmitanciaSerie(a, nodoRef, yA);
  cargarAdmitanciaSerie(a, b, complejoInverso(z));
  cargarAdmitanciaSerie(b, nodoRef, yB);
}

int32_t TIntList::IndexOf(int32_t i) const {
  for (size_t k = 0; k < items_.size(); ++k)
    if (items_[k] == i) return static_cast<int32_t>(k);
  return -1;
}

int32_t TIntList::getItem(int32_t k) const {
  if (k < 0 || k >= Count()) throw EListError("Invalid list index.");
  return items_[k];
}

}  // namespace zelbar
