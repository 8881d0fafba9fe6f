// Arithmetic texts such as 2*(3+4.5e-1) or sqrt(2)/2: numbers, + - * / ^,
// unary minus, parentheses and ten functions, no variables. A shift-reduce
// parser driven by fixed action and goto tables computes the value while it
// reduces, in extended precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TMathParser {
 public:
  // Syntax error codes left in errorToken.
  static constexpr uint8_t kErrPilaLlena = 1;
  static constexpr uint8_t kErrFaltaOperando = 3;
  static constexpr uint8_t kErrFaltaOperador = 4;
  static constexpr uint8_t kErrFaltaApertura = 5;
  static constexpr uint8_t kErrFaltaCierreUOperador = 6;
  static constexpr uint8_t kErrNumero = 7;
  static constexpr int kTamPila = 15;

  std::string entrada;
  // 1-based reading position. Wider than a 16-bit counter so that a long
  // text cannot wrap around and be read again forever.
  size_t posicion = 1;
  uint8_t errorToken = 0;
  bool errorMatematico = false;
  bool errorDeParseo = false;
  long double valorParseo = 0;

  TMathParser() = default;
  void analizar();

 private:
  enum Tipo : uint8_t { tMas, tMenos, tPor, tDiv, tPot, tAbre, tCierra, tNum, tFunc, tFin, tMalo, tErr };
  struct Token {
    Tipo tipo = tFin;
    long double valor = 0;
    char func[6] = {};  // upper-cased function name
  };
  struct Entrada {
    uint8_t estado = 0;
    long double valor = 0;
    char func[6] = {};
  };

  void leerToken();
  void push(uint8_t estado);
  void reducir(int produccion);
  long double aplicarFuncion(const char* nombre, long double x);

  Token tok_;
  Entrada pila_[kTamPila];
  int tope_ = 0;  // number of entries on the stack
};

// Value of s, or EConvertError "Error: no se puede evaluar "s" a un número
// real" when s is not a valid expression or its value does not fit a double.
NReal EvaluarExpresionReal(const std::string& s);

}  // namespace zelbar
