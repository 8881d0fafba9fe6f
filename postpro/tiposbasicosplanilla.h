// Sheets of text cells. Rows and columns are numbered from 1; a sheet grows
// on access (asking for row k appends empty rows up to k, asking for a cell
// grows its row too), so rows may differ in length. Rows and cells are held
// by pointer: a reference to a cell stays valid while the sheet grows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

// The longest cell text, in bytes; a longer one is cut at the last whole
// UTF-8 character that fits.
inline constexpr size_t kLargoMaxCelda = 255;

// s cut to at most n bytes without splitting a UTF-8 character.
std::string cortarUTF8(const std::string& s, size_t n);

class TCelda {
 public:
  std::string texto;
  std::string formato;  // for a spreadsheet viewer; never read here
};

class TFila {
 public:
  std::vector<std::unique_ptr<TCelda>> celdas;  // cell k is celdas[k - 1]
};

class THoja {
 public:
  explicit THoja(const std::string& nombre) : nombre(nombre) {}

  TFila& obtenerFila(int32_t k);
  TCelda& obtenerCelda(int32_t f, int32_t c);
  // Empty beyond the written area; nothing grows.
  std::string leerTexto(int32_t f, int32_t c) const;
  const std::string& leerFormato(int32_t f, int32_t c) { return obtenerCelda(f, c).formato; }
  // Nothing happens when f2 < f1 or c2 < c1.
  void fijarFormato(int32_t f1, int32_t c1, int32_t f2, int32_t c2, const std::string& formato);
  void fijarTexto(int32_t f, int32_t c, const std::string& s);
  // General form, up to 15 significant digits, "." always.
  void fijarNReal(int32_t f, int32_t c, NReal x);
  void fijarEntero(int32_t f, int32_t c, int64_t i);

  std::string nombre;
  std::vector<std::unique_ptr<TFila>> filas;  // row k is filas[k - 1]
};

}  // namespace zelbar
