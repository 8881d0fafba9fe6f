/*
 * Turns text statements into expression trees and evaluates them. Text is cut at semicolons,
 * tokenizar splits a statement into tokens, getNextExpresion reads one operand at a time, and
 * compilarTramo gathers the operands and operators of a span and has combinar join them by
 * precedence. Evaluating a node first evaluates its arguments and then lets its definition store
 * the result in the node. Variables and definitions belong to the evaluator and trees merely point
 * to them, so an assignment is seen by later statements, and the evaluator must outlive the trees
 * it compiles. Compiling changes the evaluator too: a variable name not met before is added to its
 * list.
 */
#include "numerics/evaluadorexpresiones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "numerics/formatos.h"

namespace zelbar {

namespace {

// Result given when a text holds no statement. It is a whole number that fits 32 bits, so the real
// and integer forms give the same value.
constexpr double kSinValor = -11111111;
// Bounds the recursion of getNextExpresion, that is, parentheses, calls and repeated minus signs
// inside one another.
constexpr int kMaxAnidamiento = 200;
// Bounds the depth of the finished tree, which nesting does not measure: 1+1+1+1 has no nesting,
// yet builds a tree three operations deep.
constexpr int32_t kMaxProfundidad = 2000;

// Characters that end a word. The unsigned cast matters where char is signed: bytes of accented
// UTF-8 letters would be negative, pass as blanks and split names. A quote is not a separator, so
// one in the middle of a word stays in it.
bool esSeparador(char c) {
  if (static_cast<unsigned char>(c) <= 32) return true;
  switch (c) {
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '^':
      return true;
    default:
      return false;
  }
}

bool esBlanco(char c) { return static_cast<unsigned char>(c) <= 32; }

// The a < b guards stop both scans on text made of blanks alone, which gives an empty string.
std::string recortar(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && esBlanco(s[a])) ++a;
  while (b > a && esBlanco(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Changes ASCII letters only and does not depend on the locale.
char mayuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

double leerReal(const std::string& s) {
  double x = 0;
  if (!TryStrToFloat(s, x)) throw EConvertError("\"" + s + "\" no es un número real válido");
  return x;
}

int32_t leerEntero(const std::string& s) {
  int32_t n = 0;
  if (!TryStrToInt(s, n)) throw EConvertError("\"" + s + "\" no es un número entero válido");
  return n;
}

// Nearest integer, halves to even, wrapped to 32 bits like a 64-bit rounding
// stored into a 32-bit integer.
int32_t redondearAEntero32(double x) {
  // Written as a negated comparison so that NaN fails too. The bound lies just under 2^63, which
  // keeps the conversion to int64_t below defined.
  if (!(std::fabs(x) < 9.2e18)) throw EConvertError(FloatToStr(x) + " no se puede redondear a un entero");
  // x + 0.5 is inexact for odd integers from 2^52 on; std::round is exact.
  double r = std::round(x);
  // std::round takes halves away from zero, so an odd result that came from a half goes back one
  // step: 2.5 gives 3, then 2; -2.5 gives -3, then -2; 3.5 gives 4 and stays.
  if (std::fabs(r - x) == 0.5 && std::fmod(r, 2.0) != 0) r -= std::copysign(1.0, x);
  const auto v = static_cast<int64_t>(r);
  // Going through unsigned types keeps the low 32 bits: 4294967297 gives 1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Date-time text of a day number counted from 1899-12-30.
std::string textoFechaHora(double dia) {
  // NaN and days too far away are written as plain numbers, so the integer conversions below stay
  // in range.
  if (!(std::fabs(dia) < 1e9)) return FloatToStr(dia);
  // Floor, not truncation, keeps the time of day positive before the base date: -0.25 is day -1 at
  // 18:00:00.
  const double fDia = std::floor(dia);
  auto segundos = static_cast<int>(std::lround((dia - fDia) * 86400.0));
  int64_t z = static_cast<int64_t>(fDia) + 693899;  // days since 0000-03-01
  // A fraction within half a second of midnight rounds to 86400; without this carry the text would
  // show 24:00:00 on the earlier day.
  if (segundos == 86400) {
    segundos = 0;
    ++z;
  }
  // Eras are 400-year cycles of 146097 days. C++ division truncates toward zero, so negative z is
  // shifted first to obtain the floor.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Year within the era (0 to 399), corrected for leap days. Years start on March 1, so a leap day
  // is the last day of its year. For dia = 0, z = 693899 gives era 4, doe 109511, yoe 299 and doy
  // 304.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March = 0; five months from March on span 153 days. Continuing the example,
  // doy 304 gives mp 9, d 30 and m 12, that is 1899-12-30.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a March-based year, so they belong to the next calendar year.
  const auto y = static_cast<long long>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d", y, m, d, segundos / 3600, segundos / 60 % 60,
                segundos % 60);
  return buf;
}

// Operators and basic functions: a value computed from the arguments' reals.
class TOperReal2 : public TOperProcDef {
 public:
  using Fn = double (*)(double, double);
  TOperReal2(const char* nombre, Fn f) : TOperProcDef(nombre, "F", "FF"), f_(f) {}
  void evaluar(TOperProc& nodo, const TExprLst& a) const override {
    nodo.setValorNReal(f_(a.item(0).valorNReal(), a.item(1).valorNReal()));
  }

 private:
  Fn f_;
};

// One-argument counterpart of TOperReal2; the function pointer takes only lambdas without captures
// and plain functions.
class TOperReal1 : public TOperProcDef {
 public:
  using Fn = double (*)(double);
  TOperReal1(const char* nombre, Fn f) : TOperProcDef(nombre, "F", "F"), f_(f) {}
  void evaluar(TOperProc& nodo, const TExprLst& a) const override { nodo.setValorNReal(f_(a.item(0).valorNReal())); }

 private:
  Fn f_;
};

// Copies the right value, type included, into the left operand, so a variable takes the type of
// what it was last given. The node receives the value as well, which makes an assignment usable as
// the result of a statement.
class TOperAsignar : public TOperProcDef {
 public:
  TOperAsignar() : TOperProcDef(":=", "X", "XX") {}
  void evaluar(TOperProc& nodo, const TExprLst& a) const override {
    TExpresion& der = a.item(1);
    a.item(0).copiarValor(der);
    nodo.copiarValor(der);
  }
};

// Tokens from desde up to but not including hasta, joined by blanks for error messages; the
// original spacing is not kept.
std::string textoDeTokens(const TTokensLst& tokens, size_t desde, size_t hasta) {
  std::string s;
  for (size_t k = desde; k < hasta; ++k) {
    if (!s.empty()) s += ' ';
    s += tokens[k].texto;
  }
  return s;
}

[[noreturn]] void faltaOperando(const std::string& donde) {
  throw std::runtime_error("Falta un operando en la expresión: " + donde);
}

}  // namespace

std::string nombreTipoToken(int tipo) {
  // Indexed by the numeric value of the token type, so the order of the names must follow that of
  // TTipoToken.
  static const char* const kNombres[13] = {"Ninguno", "Operador", "Función", "Apertura_(", ")_Cierre",
                                           "Array_[", "]_Array",  "Var",     "Const_S",    "Const_F",
                                           "Const_I", "Const_B",  "Const_D"};
  if (tipo < 0 || tipo > 12) throw std::runtime_error("Tipo Token desconocido: " + std::to_string(tipo));
  return kNombres[tipo];
}

double potenciaEvaluador(double a, double b) {
  // Tested first, so 0^0 is 1.
  if (b == 0) return 1;
  if (a == 0 && b > 0) return 0;
  // Whole exponents go by repeated squaring, which also works for negative bases: (-2)^3 takes r =
  // -2, squares the base to 4 and ends with r = -8. The logarithm below would give NaN for them.
  if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0) {
    auto n = static_cast<int64_t>(b);
    uint64_t i = static_cast<uint64_t>(n < 0 ? -n : n);
    double base = a, r = 1.0;
    while (i > 0) {
      // The outer loop guarantees i > 0 here, so a set bit is found and the halving ends.
      while ((i & 1) == 0) {
        i >>= 1;
        base *= base;
      }
      --i;
      r *= base;
    }
    // A negative exponent inverts the finished power, so 0^-1 is infinite by IEEE division.
    return n < 0 ? 1.0 / r : r;
  }
  return std::exp(b * std::log(a));
}

// ---- values ---------------------------------------------------------------

void TExpresion::copiarValor(const TExpresion& o) {
  // Copies only the type and the value fields: an operation node that receives a value keeps its
  // definition and its arguments.
  tipo = o.tipo;
  valB = o.valB;
  valF = o.valF;
  valI = o.valI;
  valS = o.valS;
}

NReal TExpresion::valorNReal() const {
  // Text is parsed at every read and throws if it is not a number. Types without a case of their
  // own, dates among them, read valF.
  switch (tipo) {
    case 'B':
      return valB ? 1.0 : 0.0;
    case 'I':
      return valI;
    case 'S':
      return leerReal(valS);
    default:
      return valF;
  }
}

int32_t TExpresion::valorNInt() const {
  // Reals round with halves to even, so 2.5 gives 2, whereas a text must itself hold an integer or
  // the read throws.
  switch (tipo) {
    case 'B':
      return valB ? 1 : 0;
    case 'I':
      return valI;
    case 'S':
      return leerEntero(valS);
    default:
      return redondearAEntero32(valF);
  }
}

bool TExpresion::valorBoolean() const {
  switch (tipo) {
    case 'B':
      return valB != 0;
    case 'I':
      return valI != 0;
    case 'S': {
      // A text is judged by its first character alone, in either case: "true", "Verdadero" and
      // "10" are true, while empty text is false.
      if (valS.empty()) return false;
      const char c = mayuscula(valS[0]);
      return c == '1' || c == 'T' || c == 'V';
    }
    default:
      return valF != 0.0;  // NaN counts as true
  }
}

std::string TConst_I::textoExpresion() const { return IntToStr(valI); }
std::string TConst_F::textoExpresion() const { return FloatToStr(valF); }
std::string TConst_B::textoExpresion() const { return valB ? "1" : "0"; }
std::string TConst_D::textoExpresion() const { return textoFechaHora(valF); }
std::string TConst_S::textoExpresion() const { return valS; }

TExpresion& TExprLst::item(size_t k) const {
  // Compiling a call does not count its arguments, so a definition that asks for one more than the
  // call has stops here, at evaluation.
  if (k >= items.size())
    throw std::out_of_range("Índice de argumento fuera de rango: " + std::to_string(k) + " de " +
                            std::to_string(items.size()));
  return *items[k];
}

void TExprLst::evaluar() {
  for (auto& e : items) e->evaluar();
}

std::string TExprLst::textoExpresion() const {
  std::string s;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k > 0) s += ", ";
    s += items[k]->textoExpresion();
  }
  return s;
}

TOperProc::TOperProc(const TOperProcDef* def, std::unique_ptr<TExprLst> args)
    : definicion(def), argumentos(std::move(args)) {
  // A definition without a result type leaves a blank, which the value readers treat as a real.
  tipo = def->tipoResultado.empty() ? ' ' : def->tipoResultado[0];
  for (const auto& a : argumentos->items)
    if (const auto* op = dynamic_cast<const TOperProc*>(a.get()))
      profundidad = std::max(profundidad, op->profundidad + 1);
  // Evaluating and releasing a tree recurse along its depth; a long chain
  // such as 1+1+...+1 must fail here rather than exhaust the stack later.
  if (profundidad > kMaxProfundidad)
    throw std::runtime_error("Expresión demasiado larga: más de " + std::to_string(kMaxProfundidad) +
                             " operaciones encadenadas");
}

void TOperProc::evaluar() {
  // The arguments must come first, because the definition reads the values they have stored.
  // Evaluating the same tree again recomputes it with the variables' current values.
  argumentos->evaluar();
  definicion->evaluar(*this, *argumentos);
}

std::string TOperProc::textoExpresion() const { return definicion->nombre + "(" + argumentos->textoExpresion() + ")"; }

void TFunc_F_F_OfObject::evaluar(TOperProc& nodo, const TExprLst& a) const {
  nodo.setValorNReal(metodo(a.item(0).valorNReal()));
}

void TFunc_F_FF_OfObject::evaluar(TOperProc& nodo, const TExprLst& a) const {
  // Read before the call because C++ leaves the order of call arguments unspecified; if neither
  // text is a number, the error names the first.
  const double x = a.item(0).valorNReal();
  nodo.setValorNReal(metodo(x, a.item(1).valorNReal()));
}

// ---- tokens ---------------------------------------------------------------

TTokensLst tokenizar(const std::string& sentencia) {
  TTokensLst tokens;
  std::string s = recortar(sentencia);
  size_t p = 0;  // start of the remaining text
  auto saltarBlancos = [&] {
    while (p < s.size() && esBlanco(s[p])) ++p;
  };
  // Blanks are skipped at the start and, since continue runs the loop's last clause, after every
  // token.
  for (saltarBlancos(); p < s.size(); saltarBlancos()) {
    const char c = s[p];
    if (esSeparador(c)) {
      // Must come before the single-character case, which would split the assignment into ":" and
      // "=".
      if (c == ':' && p + 1 < s.size() && s[p + 1] == '=') {
        tokens.push_back({TTipoToken::Operador, ":="});
        p += 2;
        continue;
      }
      TTipoToken t = c == '('   ? TTipoToken::Apertura
                     : c == ')' ? TTipoToken::Cierre
                     : c == ']' ? TTipoToken::ArrayCierre
                                : TTipoToken::Operador;
      tokens.push_back({t, std::string(1, c)});
      ++p;
      continue;
    }
    if (c == '"') {
      // There is no escape for a quote inside a text. Blanks and separators between the quotes are
      // kept, and "" gives an empty text.
      const size_t cierre = s.find('"', p + 1);
      if (cierre == std::string::npos)
        throw std::runtime_error("Error ... comilla abierta pero no cerrada!( \"" + s.substr(p + 1));
      tokens.push_back({TTipoToken::Const_S, s.substr(p + 1, cierre - p - 1)});
      p = cierre + 1;
      continue;
    }
    // A word; "+"/"-" after an "E" from its third character on belongs to it
    // (exponents such as 2.5e-3, and names such as vale-1).
    size_t q = p + 1;
    while (q < s.size()) {
      const char d = s[q];
      if (!esSeparador(d)) {
        ++q;
        continue;
      }
      // With at least two characters already read, "2e-3" is one word, while "e-3" is the variable
      // e, a minus and 3.
      if ((d == '+' || d == '-') && q - p >= 2 && mayuscula(s[q - 1]) == 'E') {
        ++q;
        continue;
      }
      break;
    }
    std::string palabra = s.substr(p, q - p);
    p = q;
    // The bracket must touch the word: "sin(x)" starts a call, but "sin (x)" gives a variable
    // followed by a group, which does not compile.
    if (q < s.size() && (s[q] == '(' || s[q] == '[')) {
      tokens.push_back({s[q] == '(' ? TTipoToken::Funcion : TTipoToken::Array, std::move(palabra)});
      // The bracket gets no token of its own; the Funcion token stands for its "(" too, and
      // cerrarGrupo counts it as an opening.
      ++p;
      continue;
    }
    TTipoToken t = TTipoToken::Var;
    // Words that begin with a digit or a point are numbers: "2.5" and "2e5" are real, "0" and "1"
    // boolean, "10" integer. A boolean reads as 0 or 1 in arithmetic, so 1+1 still gives 2.
    if ((palabra[0] >= '0' && palabra[0] <= '9') || palabra[0] == '.') {
      if (palabra.find('.') != std::string::npos || palabra.find_first_of("eE", 1) != std::string::npos)
        t = TTipoToken::Const_F;
      else if (palabra == "0" || palabra == "1")
        t = TTipoToken::Const_B;
      else
        t = TTipoToken::Const_I;
    }
    tokens.push_back({t, std::move(palabra)});
  }
  return tokens;
}

// ---- evaluator ------------------------------------------------------------

TEvaluadorExpresionesSimples::TEvaluadorExpresionesSimples(bool registrarBasicos) {
  // Without this flag the catalogues start empty, and compiling an operator or a call fails until
  // definitions are added.
  if (registrarBasicos) {
    registrarOperadoresBasicos();
    registrarFuncionesBasicas();
  }
}

void TEvaluadorExpresionesSimples::registrarOperadoresBasicos() {
  operadores.push_back(std::make_unique<TOperReal2>("+", [](double a, double b) { return a + b; }));
  operadores.push_back(std::make_unique<TOperReal2>("-", [](double a, double b) { return a - b; }));
  operadores.push_back(std::make_unique<TOperReal2>("*", [](double a, double b) { return a * b; }));
  operadores.push_back(std::make_unique<TOperReal2>("/", [](double a, double b) { return a / b; }));
  operadores.push_back(std::make_unique<TOperReal2>("^", potenciaEvaluador));
  operadores.push_back(std::make_unique<TOperAsignar>());
}

void TEvaluadorExpresionesSimples::registrarFuncionesBasicas() {
  funcionesBasicas.push_back(std::make_unique<TOperReal1>("sin", [](double x) { return std::sin(x); }));
  funcionesBasicas.push_back(std::make_unique<TOperReal1>("cos", [](double x) { return std::cos(x); }));
  funcionesBasicas.push_back(std::make_unique<TOperReal1>("exp", [](double x) { return std::exp(x); }));
  funcionesBasicas.push_back(std::make_unique<TOperReal2>("pow", potenciaEvaluador));
}

// Names are compared exactly, upper and lower case apart.
TVar* TEvaluadorExpresionesSimples::buscarVariable(const std::string& nombre) const {
  for (const auto& v : variables)
    if (v->nombre == nombre) return v.get();
  return nullptr;
}

const TOperProcDef* TEvaluadorExpresionesSimples::buscarOperador(const std::string& nombre) const {
  for (const auto& o : operadores)
    if (o->nombre == nombre) return o.get();
  return nullptr;
}

const TOperProcDef* TEvaluadorExpresionesSimples::buscarFuncion(const std::string& nombre) const {
  // The user's functions are searched first, so one named "sin" hides the basic one. The choice is
  // made when a call is compiled; trees already built keep the definition they have.
  for (const auto& f : funcionesDeUsuario)
    if (f->nombre == nombre) return f.get();
  for (const auto& f : funcionesBasicas)
    if (f->nombre == nombre) return f.get();
  return nullptr;
}

std::unique_ptr<TOperProc> TEvaluadorExpresionesSimples::crearOperacion(const std::string& nombre,
                                                                        TRefExpresion izquierdo,
                                                                        TRefExpresion derecho) const {
  // The name is looked up before the operands are checked, so "2 3" reports an unknown operator
  // "3" rather than a missing operand.
  const TOperProcDef* def = buscarOperador(nombre);
  if (!def) throw std::runtime_error("No se encuentra: \"" + nombre + "\" en el catálogo de operadores.");
  if (!izquierdo || !derecho) faltaOperando("\"" + nombre + "\"");
  auto args = std::make_unique<TExprLst>();
  args->items.push_back(std::move(izquierdo));
  args->items.push_back(std::move(derecho));
  return std::make_unique<TOperProc>(def, std::move(args));
}

std::unique_ptr<TOperProc> TEvaluadorExpresionesSimples::crearLlamadaFuncion(
    const std::string& nombre, std::unique_ptr<TExprLst> argumentos) const {
  const TOperProcDef* def = buscarFuncion(nombre);
  if (!def) throw std::runtime_error("No se encuentra: \"" + nombre + "\" en los catálogos de funciones.");
  return std::make_unique<TOperProc>(def, std::move(argumentos));
}

namespace {

// Nesting is bounded so that a pathological text fails instead of exhausting
// the stack (worker threads run with small stacks).
class NivelDeAnidamiento {
 public:
  explicit NivelDeAnidamiento(int& n) : n_(n) {
    // The test precedes the increment because the destructor does not run when a constructor
    // throws. Levels already entered are undone as the error unwinds, so the evaluator can be used
    // again afterwards.
    if (n_ >= kMaxAnidamiento) demasiado();
    ++n_;
  }
  ~NivelDeAnidamiento() { --n_; }

 private:
  // Kept out of line so that the strings of the message take no room in the stack frame of each
  // recursive call.
  [[noreturn, gnu::noinline]] static void demasiado() {
    throw std::runtime_error("Expresión demasiado anidada (más de " + std::to_string(kMaxAnidamiento) + " niveles)");
  }
  int& n_;
};

[[noreturn, gnu::noinline]] void errorOperadorComoOperando(const std::string& texto) {
  throw std::runtime_error("OJO; Token tipo OPERADOR: " + texto + ". No impelentado en CASE de GetNextExpresion ");
}

[[noreturn, gnu::noinline]] void errorTokenComoOperando(TTipoToken tipo) {
  throw std::runtime_error("OJO; Token tipo: " + nombreTipoToken(tipo) +
                           ". No impelentado en CASE de GetNextExpresion ");
}

// Index of the ")" that closes the group opened just before k; the "," at
// the group's own level go to `comas` when given.
size_t cerrarGrupo(const TTokensLst& tokens, size_t k, size_t hasta, const char* mensaje, std::vector<size_t>* comas) {
  // Starts at 1 because the caller has already consumed the opening token.
  int nivel = 1;
  for (size_t j = k; j < hasta; ++j) {
    const TTipoToken tj = tokens[j].tipo;
    if (tj == TTipoToken::Funcion || tj == TTipoToken::Apertura) {
      ++nivel;
    } else if (tj == TTipoToken::Cierre) {
      if (--nivel == 0) return j;
    } else if (comas && nivel == 1 && tj == TTipoToken::Operador && tokens[j].texto == ",") {
      comas->push_back(j);
    }
  }
  throw std::runtime_error(mensaje);
}

}  // namespace

TRefExpresion TEvaluadorExpresionesSimples::getNextExpresion(const TTokensLst& tokens, size_t& k, size_t desde,
                                                             size_t hasta) {
  if (k >= hasta) faltaOperando(textoDeTokens(tokens, desde, hasta));
  // Holds one level until this call returns, so calls made from here for inner operands count as
  // deeper.
  NivelDeAnidamiento nivel(anidamiento_);
  // k moves past the token at once; the cases below find it at what follows, and must leave it
  // just after the whole operand.
  const TNodoToken& t = tokens[k++];
  switch (t.tipo) {
    case TTipoToken::Operador: {
      if (t.texto != "-") errorOperadorComoOperando(t.texto);
      // The archive writes the least 32-bit integer as "-2147483648", whose
      // literal alone overflows: under a minus it reads as a real instead.
      int32_t n = 0;
      // 2147483648 fails alone but fits with its sign, so it is taken here. 2147483649 fails both
      // ways and goes on to leerEntero, which throws.
      if (k < hasta && tokens[k].tipo == TTipoToken::Const_I && !TryStrToInt(tokens[k].texto, n) &&
          TryStrToInt("-" + tokens[k].texto, n)) {
        ++k;
        // n is -2147483648, whose opposite does not fit 32 bits, so the negation is done in
        // double.
        return TRefExpresion(crearOperacion("-", TRefExpresion(std::make_unique<TConst_I>(0)),
                                            TRefExpresion(std::make_unique<TConst_F>(-static_cast<double>(n)))));
      }
      // The minus becomes 0 - operand and takes just the next operand, so it binds tighter than
      // any operator: -2^2 is (0-2)^2 = 4.
      TRefExpresion operando = getNextExpresion(tokens, k, desde, hasta);
      return TRefExpresion(crearOperacion("-", TRefExpresion(std::make_unique<TConst_I>(0)), std::move(operando)));
    }
    case TTipoToken::Funcion:
      return compilarLlamada(tokens, k, hasta);
    case TTipoToken::Apertura: {
      // The matching parenthesis is found first so that the group compiles as a span of its own,
      // and k then jumps past it.
      const size_t cierre = cerrarGrupo(tokens, k, hasta, "Falta cerrar paréntesis", nullptr);
      TRefExpresion r = compilarTramo(tokens, k, cierre);
      k = cierre + 1;
      if (!r) faltaOperando("( )");
      return r;
    }
    case TTipoToken::Var: {
      TVar* v = buscarVariable(t.texto);
      // The first mention of a name creates the variable, even when the mention only reads it. The
      // list holds pointers, so growing it does not move variables that trees already refer to.
      if (!v) {
        variables.push_back(std::make_unique<TVar>(t.texto));
        v = variables.back().get();
      }
      return TRefExpresion::referencia(v);
    }
    case TTipoToken::Const_S:
      return TRefExpresion(std::make_unique<TConst_S>(t.texto));
    case TTipoToken::Const_F:
      return TRefExpresion(std::make_unique<TConst_F>(leerReal(t.texto)));
    case TTipoToken::Const_I:
      return TRefExpresion(std::make_unique<TConst_I>(leerEntero(t.texto)));
    case TTipoToken::Const_B:
      return TRefExpresion(std::make_unique<TConst_B>(t.texto == "1"));
    case TTipoToken::Const_D:
      return TRefExpresion(std::make_unique<TConst_D>(leerEntero(t.texto)));
    default:
      errorTokenComoOperando(t.tipo);
  }
}

TRefExpresion TEvaluadorExpresionesSimples::compilarLlamada(const TTokensLst& tokens, size_t& k, size_t hasta) {
  const std::string& nombre = tokens[k - 1].texto;
  std::vector<size_t> comas;
  const size_t cierre = cerrarGrupo(tokens, k, hasta, "Falta cerrar paréntesis en Func:", &comas);
  // The closing parenthesis counts as a last separator, so the final argument is cut like the
  // others. For f(a, b), with f at 0, the separators are 2 and 4 and the spans [1,2) and [3,4).
  comas.push_back(cierre);
  auto args = std::make_unique<TExprLst>();
  size_t inicio = k;
  for (size_t c : comas) {
    // An empty stretch before a comma is an error; in f() the only separator is the closing
    // parenthesis, and the list stays empty.
    if (c > inicio) {
      args->items.push_back(compilarTramo(tokens, inicio, c));
    } else if (c != cierre) {
      faltaOperando(nombre + "(" + textoDeTokens(tokens, k, cierre + 1));
    }
    inicio = c + 1;
  }
  k = cierre + 1;
  return TRefExpresion(crearLlamadaFuncion(nombre, std::move(args)));
}

TRefExpresion TEvaluadorExpresionesSimples::compilarExpresion(const TTokensLst& tokens) {
  return compilarTramo(tokens, 0, tokens.size());
}

TRefExpresion TEvaluadorExpresionesSimples::compilarTramo(const TTokensLst& tokens, size_t desde, size_t hasta) {
  // An empty span gives an empty reference, not an error; the callers decide whether that is
  // allowed.
  if (desde >= hasta) return {};
  std::vector<TRefExpresion> operandos;
  std::vector<std::string> operadoresTxt;
  size_t k = desde;
  while (k < hasta) {
    operandos.push_back(getNextExpresion(tokens, k, desde, hasta));
    // Whatever token follows an operand is taken as an operator by its text alone; one that is not
    // in the catalogue fails later, in crearOperacion.
    if (k < hasta) operadoresTxt.push_back(tokens[k++].texto);
  }
  // An operator at the end leaves no operand after it.
  operandos.resize(operadoresTxt.size() + 1);
  // Each pass works on what the earlier ones left, so the order of the passes is the precedence.
  // 2+3*4^2 becomes 2+3*(4^2), then 2+(3*16), then 50. Powers group to the left as well: 2^3^2 is
  // 64.
  combinar(operandos, operadoresTxt, [](const std::string& o) { return o == "^"; });
  combinar(operandos, operadoresTxt, [](const std::string& o) { return o == "*" || o == "/"; });
  // Takes + and - and everything else except assignment, so an operator added to the catalogue
  // gets this precedence.
  combinar(operandos, operadoresTxt, [](const std::string& o) { return o != ":="; });
  combinar(operandos, operadoresTxt, [](const std::string&) { return true; });
  return std::move(operandos[0]);
}

void TEvaluadorExpresionesSimples::combinar(std::vector<TRefExpresion>& operandos,
                                            std::vector<std::string>& operadoresTxt,
                                            bool (*maneja)(const std::string&)) const {
  // One left-to-right sweep: an operator the pass handles joins the operand
  // built so far with the next one, so every pass groups to the left.
  std::vector<TRefExpresion> quedan;
  std::vector<std::string> opsQuedan;
  quedan.reserve(operandos.size());
  // From here on quedan holds one operand more than opsQuedan has operators, which the next pass
  // relies on.
  quedan.push_back(std::move(operandos[0]));
  for (size_t j = 0; j < operadoresTxt.size(); ++j) {
    if (maneja(operadoresTxt[j])) {
      // The last kept operand is moved into the new operation, which then takes its place: 10-4-3
      // first leaves (10-4), then ((10-4)-3) = 3.
      auto op = crearOperacion(operadoresTxt[j], std::move(quedan.back()), std::move(operandos[j + 1]));
      quedan.back() = TRefExpresion(std::move(op));
    } else {
      opsQuedan.push_back(std::move(operadoresTxt[j]));
      quedan.push_back(std::move(operandos[j + 1]));
    }
  }
  operandos = std::move(quedan);
  operadoresTxt = std::move(opsQuedan);
}

namespace {

// Cuts the next statement off `resto`; false when it is empty, which ends the
// text (so does a run of two semicolons).
bool siguienteSentencia(std::string& resto, std::string& sentencia) {
  const size_t pc = resto.find(';');
  if (pc == std::string::npos) {
    sentencia = recortar(resto);
    // Leaves nothing for the next call, which then returns false and ends the caller's loop.
    resto.clear();
  } else {
    sentencia = recortar(resto.substr(0, pc));
    resto = recortar(resto.substr(pc + 1));
  }
  return !sentencia.empty();
}

}  // namespace

TRefExpresion TEvaluadorExpresionesSimples::evaluarSentencias(const std::string& texto) {
  TRefExpresion ultimo;
  std::string resto = recortar(texto), sentencia;
  while (siguienteSentencia(resto, sentencia)) {
    // Frees the previous statement's tree before the next one is built.
    ultimo = TRefExpresion();
    ultimo = compilarExpresion(tokenizar(sentencia));
    // Each statement runs before the next is compiled, so if a later one fails, the assignments
    // already made remain. "a := 2; a * 3" returns a node holding 6.
    if (ultimo) ultimo->evaluar();
  }
  return ultimo;
}

std::unique_ptr<TExprLst> TEvaluadorExpresionesSimples::compilarSentencias(const std::string& texto) {
  // Unlike evaluarSentencias, nothing is evaluated here: an error in any statement leaves the
  // variables' values as they were, and the list can be evaluated repeatedly, in order.
  auto lst = std::make_unique<TExprLst>();
  std::string resto = recortar(texto), sentencia;
  while (siguienteSentencia(resto, sentencia)) {
    TRefExpresion e = compilarExpresion(tokenizar(sentencia));
    if (e) lst->items.push_back(std::move(e));
  }
  return lst;
}

namespace {

// The last statement's value converted by `conv`, or `sinValor` and false
// when the text holds no statement.
template <class T, class Conv>
bool evaluarUltima(TEvaluadorExpresionesSimples& ev, T& out, const std::string& texto, T sinValor, Conv conv) {
  // out is written only once a value is known; if compiling, evaluating or converting throws, it
  // keeps what it had.
  TRefExpresion e = ev.evaluarSentencias(texto);
  if (!e) {
    out = sinValor;
    return false;
  }
  out = conv(*e);
  return true;
}

}  // namespace

bool TEvaluadorExpresionesSimples::evaluar_NReal(double& x, const std::string& texto) {
  return evaluarUltima(*this, x, texto, kSinValor, [](const TExpresion& e) { return e.valorNReal(); });
}

bool TEvaluadorExpresionesSimples::evaluar_NInt(int32_t& n, const std::string& texto) {
  return evaluarUltima(*this, n, texto, static_cast<int32_t>(kSinValor),
                       [](const TExpresion& e) { return e.valorNInt(); });
}

bool TEvaluadorExpresionesSimples::evaluar_Boolean(bool& b, const std::string& texto) {
  return evaluarUltima(*this, b, texto, false, [](const TExpresion& e) { return e.valorBoolean(); });
}

double TEvaluadorExpresionesSimples::valorUltimaSentencia(const std::string& texto) {
  TRefExpresion e = evaluarSentencias(texto);
  // Returns no flag, so callers that must tell an empty text from a real result with this value
  // need evaluar_NReal.
  return e ? e->valorNReal() : kSinValor;
}

std::string quitarComentariosYUnirLineas(const std::string& texto) {
  std::string res;
  size_t a = 0;
  // Lines end at LF, CR LF or CR; a final break does not open an empty line.
  while (a < texto.size()) {
    size_t b = texto.find_first_of("\r\n", a);
    if (b == std::string::npos) b = texto.size();
    std::string linea = recortar(texto.substr(a, b - a));
    const size_t c = linea.find("//");
    // Trimmed again, since cutting the comment exposes the blanks before it.
    if (c != std::string::npos) linea = recortar(linea.substr(0, c));
    res += linea;
    // The blank keeps the last word of a line apart from the first of the next: lines "a" and "b"
    // give "a b ", not "ab".
    res += ' ';
    // CR LF is skipped as one break. On a last line without a break, b is the text's length, where
    // compare is still valid, and a passes the end and stops the loop.
    a = b + (texto.compare(b, 2, "\r\n") == 0 ? 2 : 1);
  }
  return res;
}

}  // namespace zelbar
