/*
 * Evaluates an arithmetic text in one left-to-right pass, with no syntax tree. leerToken cuts the
 * next token into tok_, analizar picks a shift or a reduction from the state on top of pila_, and
 * reducir replaces the right side of a production by its value, so the result is the value left
 * above the start state. Syntax errors go to errorToken and stop the loop; arithmetic errors only
 * raise errorMatematico, and parsing goes on with 0 in place of the value. EvaluarExpresionReal
 * wraps a fresh parser and turns either kind into an exception.
 */
#include "numerics/mathparser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelbar {

namespace {

// Productions, numbered as in the grammar: left side and right-side length.
enum NoTerminal : uint8_t { ntE, ntT, ntF, ntG, ntH, ntI };
struct Produccion {
  NoTerminal izq;
  // Number of stack entries the reduction pops, one per symbol on the right side.
  int largo;
};
constexpr Produccion kProducciones[15] = {
    {ntE, 0},                      // unused
    {ntE, 3}, {ntE, 3}, {ntE, 1},  // E -> E+T | E-T | T
    {ntT, 3}, {ntT, 3}, {ntT, 1},  // T -> T*F | T/F | F
    {ntF, 3}, {ntF, 1},            // F -> G^F | G
    {ntG, 2}, {ntG, 1},            // G -> -H | H
    {ntH, 1},                      // H -> I
    {ntI, 3}, {ntI, 1}, {ntI, 4},  // I -> (E) | number | function(E)
};

// State to enter after reducing to izq, given the state s uncovered by the pop. In 2+3 the 3
// becomes a T above state 12 (after +), giving 21, where the sum can be completed; a T right after
// a parenthesis uncovers 9 and gives 2, where there is nothing to add yet.
uint8_t gotoState(NoTerminal izq, uint8_t s) {
  const bool primario = s == 0 || s == 9 || s == 20;
  const bool operando = primario || (s >= 12 && s <= 16);
  switch (izq) {
    case ntE:
      return s == 0 ? 1 : s == 9 ? 19 : 28;
    case ntT:
      return primario ? 2 : s == 12 ? 21 : 22;
    case ntF:
      if (primario || s == 12 || s == 13) return 3;
      return s == 14 ? 23 : s == 15 ? 24 : 25;
    case ntG:
      return 4;
    case ntH:
      return operando ? 6 : 17;
    case ntI:
      return 8;
  }
  return 0;
}

constexpr const char* kFunciones[10] = {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN", "SQRT", "SQR", "TRUNC"};
// Largest magnitude of exponent accepted, both by EXP and by the exp() that computes a power;
// beyond it errorMatematico is set and exp is not called.
constexpr long double kLimiteExp = 11356;

bool esDigito(char c) { return c >= '0' && c <= '9'; }
bool esLetra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char mayuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Rounds to the nearest integer, halves to even, independent of the FPU mode.
long double redondearPar(long double x) {
  long double r = std::floor(x + 0.5L);
  // A difference of exactly 0.5 means x was a half and went up; an odd result is then stepped
  // back. 2.5 gives 3, then 2; 3.5 gives 4 and stays. fmod is compared with 0 and not 1 because it
  // is -1 for negative odd values: -1.5 gives -1, then -2.
  if (r - x == 0.5L && std::fmod(r, 2.0L) != 0) r -= 1;
  return r;
}

}  // namespace

void TMathParser::push(uint8_t estado) {
  // The start state takes one of the 15 entries, so 12 nested parentheses around a number just fit
  // (1 + 12 + the value + the first closing one); with 13 that closing one fails.
  if (tope_ == kTamPila) {
    errorToken = kErrPilaLlena;
    return;
  }
  Entrada& e = pila_[tope_++];
  e.estado = estado;
  e.valor = tok_.valor;
  std::memcpy(e.func, tok_.func, sizeof e.func);
}

void TMathParser::leerToken() {
  const std::string& s = entrada;
  const size_t n = s.size();
  size_t p = posicion - 1;  // 0-based
  while (p < n && s[p] == ' ') ++p;
  // Clears value and name too, since push copies both whatever the token type.
  tok_ = Token{};
  if (p >= n) {
    posicion = p + 1;
    tok_.tipo = tFin;
    return;
  }
  const char c = mayuscula(s[p]);
  if (c == '!') {
    tok_.tipo = tErr;
    posicion = p + 2;
    return;
  }
  if (esDigito(c) || c == '.') {
    const size_t inicio = p;
    const bool empiezaConPunto = c == '.';
    bool vioPunto = false;
    // A number that starts with a digit swallows every point, so 1.2.3 is one text that the
    // conversion rejects. One that starts with a point stops at the second, so .5.3 gives two
    // numbers and the parser then misses an operator.
    while (p < n && (esDigito(s[p]) || s[p] == '.')) {
      if (s[p] == '.') {
        if (empiezaConPunto && vioPunto) break;
        vioPunto = true;
      }
      ++p;
    }
    if (empiezaConPunto && p - inicio == 1 && inicio == 0) {
      tok_.tipo = tMalo;
      posicion = p + 1;
      return;
    }
    if (p < n && mayuscula(s[p]) == 'E') {
      ++p;
      if (p < n && (s[p] == '+' || s[p] == '-')) ++p;
      // At most four exponent digits are taken; a fifth starts a new number token, which ends as a
      // missing operator.
      for (int k = 0; k < 4 && p < n && esDigito(s[p]); ++k) ++p;
    }
    std::string texto = s.substr(inicio, p - inicio);
    if (empiezaConPunto) texto.insert(texto.begin(), '0');
    // from_chars takes no sign of its own here; a "+" in the exponent is.
    long double v = 0;
    const char* fin = texto.data() + texto.size();
    auto res = std::from_chars(texto.data(), fin, v, std::chars_format::general);
    posicion = p + 1;
    // Requiring the whole text to be consumed catches what from_chars would quietly cut short: for
    // 1e it reads 1 and stops before the e.
    if (res.ec != std::errc() || res.ptr != fin) {
      errorMatematico = true;
      errorToken = kErrNumero;
      tok_.tipo = tErr;
      return;
    }
    tok_.tipo = tNum;
    tok_.valor = v;
    return;
  }
  if (esLetra(c)) {
    const size_t inicio = p;
    while (p < n && (esLetra(s[p]) || esDigito(s[p]) || s[p] == '_')) ++p;
    posicion = p + 1;
    tok_.tipo = tMalo;
    // Longer names match no function, and the limit keeps nombre within its 6 bytes with a closing
    // zero.
    if (p - inicio > 5) return;
    char nombre[6] = {};
    for (size_t k = inicio; k < p; ++k) nombre[k - inicio] = mayuscula(s[k]);
    for (const char* f : kFunciones) {
      if (std::strcmp(nombre, f) == 0) {
        tok_.tipo = tFunc;
        std::memcpy(tok_.func, nombre, sizeof nombre);
        return;
      }
    }
    return;
  }
  posicion = p + 2;
  switch (c) {
    case '(':
      tok_.tipo = tAbre;
      break;
    case ')':
      tok_.tipo = tCierra;
      break;
    case '*':
      tok_.tipo = tPor;
      break;
    case '+':
      tok_.tipo = tMas;
      break;
    case '-':
      tok_.tipo = tMenos;
      break;
    case '/':
      tok_.tipo = tDiv;
      break;
    case '^':
      tok_.tipo = tPot;
      break;
    default:
      tok_.tipo = tMalo;
      break;
  }
}

long double TMathParser::aplicarFuncion(const char* f, long double x) {
  // Range check shared by several functions: outside ±lim it flags the error, and the caller
  // returns 0 without computing.
  auto fuera = [&](long double lim) {
    if (x < -lim || x > lim) {
      errorMatematico = true;
      return true;
    }
    return false;
  };
  if (!std::strcmp(f, "ABS")) return std::fabs(x);
  if (!std::strcmp(f, "ATAN")) return std::atan(x);
  if (!std::strcmp(f, "COS")) return fuera(9e18L) ? 0 : std::cos(x);
  if (!std::strcmp(f, "EXP")) return fuera(kLimiteExp) ? 0 : std::exp(x);
  if (!std::strcmp(f, "LN")) {
    if (x <= 0) {
      errorMatematico = true;
      return 0;
    }
    return std::log(x);
  }
  if (!std::strcmp(f, "ROUND")) return fuera(1e9L) ? 0 : redondearPar(x);
  if (!std::strcmp(f, "SIN")) return fuera(9e18L) ? 0 : std::sin(x);
  if (!std::strcmp(f, "SQRT")) {
    if (x < 0) {
      errorMatematico = true;
      return 0;
    }
    return std::sqrt(x);
  }
  if (!std::strcmp(f, "SQR")) return fuera(1e2466L) ? 0 : x * x;
  return fuera(1e9L) ? 0 : std::trunc(x);  // TRUNC
}

// Pops the right side of production prod, computes its value and pushes the left side. The push
// needs no room check, because each production used pops at least one entry.
void TMathParser::reducir(int prod) {
  const int largo = kProducciones[prod].largo;
  const Entrada* rhs = &pila_[tope_ - largo];
  long double v = 0;
  switch (prod) {
    case 1:
      v = rhs[0].valor + rhs[2].valor;
      break;
    case 2:
      v = rhs[0].valor - rhs[2].valor;
      break;
    case 4:
      v = rhs[0].valor * rhs[2].valor;
      break;
    case 5:
      if (rhs[2].valor == 0)
        errorMatematico = true;
      else
        v = rhs[0].valor / rhs[2].valor;
      break;
    // Powers are computed as exp(F * ln G), so the base must be positive. Unary minus binds
    // tighter than ^, which makes -2^2 a power of base -2 and therefore a math error.
    case 7: {
      const long double g = rhs[0].valor;
      if (g <= 0) {
        errorMatematico = true;
        break;
      }
      const long double e = rhs[2].valor * std::log(g);
      if (e < -kLimiteExp || e > kLimiteExp)
        errorMatematico = true;
      else
        v = std::exp(e);
      break;
    }
    case 9:
      v = -rhs[1].valor;
      break;
    case 12:
      v = rhs[1].valor;
      break;
    case 14:
      v = aplicarFuncion(rhs[0].func, rhs[2].valor);
      break;
    default:
      v = rhs[0].valor;
      break;  // single-symbol productions
  }
  tope_ -= largo;
  Entrada& e = pila_[tope_++];
  // tope_ already counts the new entry, so tope_ - 2 is the state uncovered by the pop.
  e.estado = gotoState(kProducciones[prod].izq, pila_[tope_ - 2].estado);
  e.valor = v;
  e.func[0] = 0;
}

void TMathParser::analizar() {
  posicion = 1;
  errorToken = 0;
  errorMatematico = false;
  tope_ = 0;
  tok_ = Token{};
  push(0);
  leerToken();
  bool aceptado = false;
  bool detenido = false;
  // Shifts to state s; false when the push failed.
  auto shift = [&](uint8_t s) {
    // push must come first: it stores the value and name held in tok_, which leerToken then
    // overwrites.
    push(s);
    if (errorToken == 0) leerToken();
  };
  while (!aceptado && !detenido && errorToken == 0) {
    const uint8_t estado = pila_[tope_ - 1].estado;
    const Tipo t = tok_.tipo;
    switch (estado) {
      case 0:
      case 9:
      case 12:
      case 13:
      case 14:
      case 15:
      case 16:
      case 20:
        if (t == tNum)
          shift(10);
        else if (t == tFunc)
          shift(11);
        else if (t == tMenos)
          shift(5);
        else if (t == tAbre)
          shift(9);
        else if (t == tErr) {
          // Ends the loop without a syntax code; the math flag alone makes the parse fail.
          errorMatematico = true;
          detenido = true;
        } else
          errorToken = kErrFaltaOperando;
        break;
      case 1:
        if (t == tFin)
          aceptado = true;
        else if (t == tMas)
          shift(12);
        else if (t == tMenos)
          shift(13);
        else
          errorToken = kErrFaltaOperador;
        break;
      case 2:
        if (t == tPor)
          shift(14);
        else if (t == tDiv)
          shift(15);
        else
          reducir(3);
        break;
      case 3:
        reducir(6);
        break;
      case 4:
        // Shifting ^ before reducing makes powers group from the right: 2^3^2 is 2^9 = 512.
        if (t == tPot)
          shift(16);
        else
          reducir(8);
        break;
      case 5:
        // A second minus is refused here, so --2 fails, while 2*-3 works because state 14 accepts
        // a minus.
        if (t == tNum)
          shift(10);
        else if (t == tFunc)
          shift(11);
        else if (t == tAbre)
          shift(9);
        else
          errorToken = kErrFaltaOperando;
        break;
      case 6:
        reducir(10);
        break;
      case 8:
        reducir(11);
        break;
      case 10:
        reducir(13);
        break;
      case 11:
        if (t == tAbre)
          shift(20);
        else
          errorToken = kErrFaltaApertura;
        break;
      case 17:
        reducir(9);
        break;
      case 19:
      case 28:
        if (t == tMas)
          shift(12);
        else if (t == tMenos)
          shift(13);
        else if (t == tCierra)
          shift(estado == 19 ? 27 : 29);
        else
          errorToken = kErrFaltaCierreUOperador;
        break;
      case 21:
      case 22:
        // A pending * or / is shifted before the sum is reduced, which gives them precedence: in
        // 2+3*4 state 21 holds 3, shifts *, returns with 12 and only then adds to 14. A following
        // + or - reduces at once, so 10-4-3 is 3.
        if (t == tPor)
          shift(14);
        else if (t == tDiv)
          shift(15);
        else
          reducir(estado == 21 ? 1 : 2);
        break;
      case 23:
        reducir(4);
        break;
      case 24:
        reducir(5);
        break;
      case 25:
        reducir(7);
        break;
      case 27:
        reducir(12);
        break;
      case 29:
        reducir(14);
        break;
      default:
        errorToken = kErrFaltaOperando;
        break;  // unreachable by the tables
    }
  }
  errorDeParseo = errorMatematico || errorToken != 0;
  valorParseo = errorDeParseo ? 0 : pila_[tope_ - 1].valor;
}

NReal EvaluarExpresionReal(const std::string& s) {
  TMathParser p;
  p.entrada = s;
  p.analizar();
  // A value beyond the double range would otherwise arrive as an infinity.
  const bool cabe = std::fabs(p.valorParseo) <= std::numeric_limits<double>::max();
  // An empty text also ends here, as a missing operand. NaN fails the comparison above, so it is
  // refused like a value that is too large.
  if (p.errorDeParseo || !cabe) throw EConvertError("Error: no se puede evaluar \"" + s + "\" a un número real");
  return static_cast<NReal>(p.valorParseo);
}

NReal StrToNRealConEvaluador(const std::string& s) { return EvaluarExpresionReal(s); }

}  // namespace zelbar
