// Steps shared by the array-text readers (internal to the model library).
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/auxiliares.h"
#include "numerics/formatos.h"

namespace zelbar::detalle_arrays {

// The messages of the real-array reader are built from translatable pieces;
// the other readers use fixed texts.
struct Mensajes {
  std::string sinCorchete, sinSeparador, noEsEntero, sinComa, noConvierte, sinCierre;
};

inline const Mensajes& mensajesReales() {
  static const Mensajes m{
      std::string("Formato de array inválido debe comenzar con") + " [ . ",
      std::string("Formato de array inválido debe tener la cantidad de elementos seguida de") + " | o ; : [n|, [n; ",
      std::string("Formato de array inválido. La cantidad de elementos tienen que ser un entero.") + " " +
          "El valor ingresado es" + ": [",
      "Formato de array inválido. Imposible encontrar la coma que marca el fin del elemento número: ",
      "] a un número real procesando el elemento número: ",
      "Formato de array inválido. Imposible encontrar la coma que marca el fin del último elemento del array."};
  return m;
}

inline const Mensajes& mensajesOtros() {
  static const Mensajes m{
      "Formato de array inválido debe comenzar con [ . ",
      "Formato de array inválido debe tener la cantidad de elementos seguida de | o ; : [n|, [n; ",
      "Formato de array inválido. La cantidad de elementos tienen que ser un entero. Es: [",
      "Formato de array inválido. Imposible encontrar la coma que marca el fin del elemento número: ",
      "] a un número entero procesando el elemento número: ",
      "Formato de array inválido. Imposible encontrar el ] que marca el fin del ultimo elemento del array."};
  return m;
}

enum class Tipo { real, entero, booleano, texto };

[[noreturn]] inline void fallar(const std::string& m) { throw std::runtime_error(m); }

// Cuts the "[n|" head off s and returns n.
inline int32_t leerCantidad(std::string_view& s, Tipo tipo) {
  const Mensajes& msg = tipo == Tipo::real ? mensajesReales() : mensajesOtros();
  std::string_view pieza;
  if (!NextPalHastaSep(pieza, s, "[")) fallar(msg.sinCorchete);
  const std::string_view copia = s;
  if (!NextPalHastaSep(pieza, s, "|")) {
    s = copia;
    if (!NextPalHastaSep(pieza, s, ";")) fallar(msg.sinSeparador);
  }
  int32_t n = 0;
  if (!TryStrToInt(pieza, n)) {
    const std::string w(pieza);
    if (tipo == Tipo::real) fallar(msg.noEsEntero + w + "] (" + "Caractéres entre paréntesis rectos" + ")");
    fallar(msg.noEsEntero + w + "] (lo que está entre paréntesis rectos)");
  }
  return n;
}

// Reads the n elements after the head, storing each with `poner`, which
// returns false when the piece does not convert. The destination is sized
// first: to n, or to the most elements the text could hold when the count
// claims more, so a wrong count cannot exhaust memory. Each piece is cut
// from a moving position over the text: linear in its length.
template <class Vec, class Poner>
void leerElementos(Vec& arr, std::string_view& s, int32_t n, Tipo tipo, Poner poner) {
  const Mensajes& msg = tipo == Tipo::real ? mensajesReales() : mensajesOtros();
  size_t cabe = static_cast<size_t>(std::count(s.begin(), s.end(), ',')) + 1;
  arr.assign(std::min(static_cast<size_t>(n), cabe), typename Vec::value_type{});
  std::string_view pieza;
  for (int32_t k = 1; k <= n; ++k) {
    bool ultimo = k == n;
    if (!NextPalHastaSep(pieza, s, ultimo ? "]" : ",")) {
      if (ultimo) fallar(msg.sinCierre);
      fallar(msg.sinComa + std::to_string(k));
    }
    if (!poner(arr[static_cast<size_t>(k - 1)], pieza))
      fallar("Formato de array inválido. No pude convertir: [" + std::string(pieza) + msg.noConvierte +
             std::to_string(k));
  }
}

}  // namespace zelbar::detalle_arrays
