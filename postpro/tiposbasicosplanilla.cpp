/*
 * Grows and fills sheets of text cells addressed by row and column numbers from 1. The setters
 * write through obtenerCelda, which gets its row from obtenerFila, and both append empty entries
 * up to the number asked for. leerTexto checks the bounds itself, so reading creates nothing.
 */
#include "postpro/tiposbasicosplanilla.h"

#include <stdexcept>

#include "numerics/formatos.h"

namespace zelbar {

std::string cortarUTF8(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  // With n = 255 and a two-byte character at offsets 254 and 255, k steps back from 255 to 254 and
  // the result has 254 bytes.
  size_t k = n;
  // Back over continuation bytes to the start of the character cut.
  while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  return s.substr(0, k);
}

TFila& THoja::obtenerFila(int32_t k) {
  if (k < 1) throw std::out_of_range("THoja.obtenerFila: fila " + std::to_string(k) + " en la hoja " + nombre);
  while (filas.size() < static_cast<size_t>(k)) filas.push_back(std::make_unique<TFila>());
  return *filas[static_cast<size_t>(k) - 1];
}

TCelda& THoja::obtenerCelda(int32_t f, int32_t c) {
  if (c < 1) throw std::out_of_range("THoja.obtenerCelda: columna " + std::to_string(c) + " en la hoja " + nombre);
  TFila& fila = obtenerFila(f);
  while (fila.celdas.size() < static_cast<size_t>(c)) fila.celdas.push_back(std::make_unique<TCelda>());
  return *fila.celdas[static_cast<size_t>(c) - 1];
}

std::string THoja::leerTexto(int32_t f, int32_t c) const {
  if (f < 1 || c < 1 || static_cast<size_t>(f) > filas.size()) return {};
  const TFila& fila = *filas[static_cast<size_t>(f) - 1];
  if (static_cast<size_t>(c) > fila.celdas.size()) return {};
  return fila.celdas[static_cast<size_t>(c) - 1]->texto;
}

void THoja::fijarFormato(int32_t f1, int32_t c1, int32_t f2, int32_t c2, const std::string& formato) {
  // Each cell of the range is created if missing, so formatting a blank area grows the sheet.
  for (int32_t f = f1; f <= f2; ++f)
    for (int32_t c = c1; c <= c2; ++c) obtenerCelda(f, c).formato = formato;
}

void THoja::fijarTexto(int32_t f, int32_t c, const std::string& s) {
  obtenerCelda(f, c).texto = cortarUTF8(s, kLargoMaxCelda);
}

void THoja::fijarNReal(int32_t f, int32_t c, NReal x) { obtenerCelda(f, c).texto = FloatToStr(x); }

void THoja::fijarEntero(int32_t f, int32_t c, int64_t i) { obtenerCelda(f, c).texto = IntToStr(i); }

}  // namespace zelbar
