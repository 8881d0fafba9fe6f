// Checks of a thing's data before a run. Each refusal (EDatosErroneos)
// names where: the thing and, for a card, its date; then the key, the value
// and the range it breaks.
#pragma once

#include <string>
#include <string_view>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TChequeoDatos {
 public:
  // No physical quantity of a room (MW, m3/s, Hm3, m, USD/MWh) comes near
  // this: a value above it is a typing error, and its products with the
  // hours of a horizon would overflow to infinity.
  static constexpr NReal kMaximoFisico = 1e15;

  explicit TChequeoDatos(std::string donde) : donde_(std::move(donde)) {}

  void finito(std::string_view clave, NReal x) const;
  void noNegativo(std::string_view clave, NReal x) const;
  void positivo(std::string_view clave, NReal x) const;
  void enRango(std::string_view clave, NReal x, NReal minimo, NReal maximo) const;
  void finitos(std::string_view clave, const TDAofNReal& a) const;
  void noNegativos(std::string_view clave, const TDAofNReal& a) const;
  void enRangos(std::string_view clave, const TDAofNReal& a, NReal minimo, NReal maximo) const;
  // Allowed but suspicious: the warning's text when x is negative, "" when not.
  std::string avisoSiNegativo(std::string_view clave, NReal x) const;
  [[noreturn]] void rechazar(const std::string& que) const;

  const std::string& donde() const { return donde_; }

 private:
  std::string donde_;
};

}  // namespace zelbar
