/*
 * Checks the text evaluator against fixed expressions with known values or failures, against
 * expected error codes, and against a second evaluator on random expressions. The value tables go
 * through evalua, which turns EConvertError into false. The flag test and the random test drive
 * TMathParser directly: entrada is set first, then analizar runs, and only then are the error
 * fields and valorParseo read. For the random test, Generador writes the text and Descendente
 * works out the expected value.
 */
#include "numerics/mathparser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <random>
#include <string>

#include "numerics/formatos.h"

namespace zelbar {
namespace {

// x keeps its old value on failure, because the throw comes before the assignment. Other exception
// types are not caught here.
bool evalua(const std::string& s, double& x) {
  try {
    x = EvaluarExpresionReal(s);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// The rounding rows fix ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Twelve nested
// parentheses must still fit, while InvalidTextsFail expects thirteen to be refused.
TEST(MathParser, ValuesOfTexts) {
  const double pi = std::acos(-1.0);
  struct Caso {
    std::string texto;
    double valor;
  } casos[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-2-3", 5},
      {"8/2/2", 2},
      {"2^-1", 0.5},
      {"2*-3", -6},
      {"-(2^2)", -4},
      {"-3+5", 2},
      {"4--2", 6},
      {"sqrt(16)", 4},
      {"SQRT(16)", 4},
      {"Sqrt(16)", 4},
      {"round(2.5)", 2},
      {"round(3.5)", 4},
      {"round(-2.5)", -2},
      {"trunc(-2.7)", -2},
      {"abs(-3)", 3},
      {"atan(1)", pi / 4},
      {"cos(0) + sqr(3)", 10},
      {"exp(0)+ln(1)+sin(0)", 1},
      {"  1 + 2  ", 3},
      {".5", 0.5},
      {".5+1", 1.5},
      {"2*.5", 1},
      {"1e3", 1000},
      {"1e+03", 1000},
      {"2.5e-1", 0.25},
      {"1E2*2", 200},
      {"2*(3+4.5e-1)", 6.9},
      {"sqrt(2)/2", std::sqrt(2.0) / 2},
      {std::string(12, '(') + "1" + std::string(12, ')'), 1},
      {"0.1*3", 0.3},                        // extended intermediates round to the double nearest 0.3
      {"exp(800)/exp(799)", std::exp(1.0)},  // beyond double range in between
  };
  for (const auto& c : casos) {
    double x = 0;
    ASSERT_TRUE(evalua(c.texto, x)) << c.texto;
    // The tolerance is relative above 1 and absolute below: 2e-13 for 200, but 1e-15 for 0.25.
    EXPECT_NEAR(x, c.valor, 1e-15 * std::max(1.0, std::fabs(c.valor))) << c.texto;
  }
  double x = 0;
  ASSERT_TRUE(evalua("2^3^2", x));  // right grouping
  // Grouping to the right gives 2^9 = 512; grouping to the left would give 8^2 = 64.
  EXPECT_NEAR(x, 512, 512e-12);
}

TEST(MathParser, InvalidTextsFail) {
  const std::string casos[] = {
      "-2^2",  // a negative base
      "(-2)^2",
      "0^2",
      "--2",
      "sqrt(-1)",
      "ln(0)",
      "1/0",
      "exp(11357)",
      "sin 1",  // a function needs "("
      "1\t+2",  // a tab is a bad token
      ".",
      "",
      "   ",
      "1.2.3",
      "x",
      "1!",
      "!",
      "sinh(1)",
      "1,5",
      "(1",
      "1)",
      "()",
      "1+",
      "*2",
      "round(2e9)",
      "trunc(-1e10)",
      "1e",
      "2 3",
      "sqrt(4",
      std::string(13, '(') + "1" + std::string(13, ')'),  // the parse stack is full
      "1+(1+(1+(1+(1+(1+(1))))))",
      "exp(710)",  // fits the parser, not a double
  };
  for (const auto& c : casos) {
    double x = 0;
    EXPECT_FALSE(evalua(c, x)) << c << " gave " << x;
  }
  try {
    // On failure this entry point must throw a message that quotes the input; ADD_FAILURE is
    // reached only if nothing was thrown.
    StrToNRealConEvaluador("2*x");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Error: no se puede evaluar \"2*x\" a un número real");
  }
  EXPECT_EQ(StrToNRealConEvaluador("3*24"), 72);
}

// Token errors and mathematical errors are recorded separately. "1.2.3" must raise both, while "!"
// raises only the mathematical flag and leaves errorToken at 0.
TEST(MathParser, ErrorCodesAndFlags) {
  struct Caso {
    const char* texto;
    uint8_t errorToken;
    bool errorMatematico;
  } casos[] = {
      {"1+2", 0, false},
      {"", TMathParser::kErrFaltaOperando, false},
      {"1 2", TMathParser::kErrFaltaOperador, false},
      {"sin 1", TMathParser::kErrFaltaApertura, false},
      {"(1 2", TMathParser::kErrFaltaCierreUOperador, false},
      {"1.2.3", TMathParser::kErrNumero, true},
      {"ln(0)+1", 0, true},
      {"!", 0, true},
      {"((((((((((((((1))))))))))))))", TMathParser::kErrPilaLlena, false},
  };
  for (const auto& c : casos) {
    // A new parser for each case, so no flag carries over from the previous text.
    TMathParser p;
    p.entrada = c.texto;
    p.analizar();
    EXPECT_EQ(p.errorToken, c.errorToken) << c.texto;
    EXPECT_EQ(p.errorMatematico, c.errorMatematico) << c.texto;
    // Either kind of error must set errorDeParseo, and a failed parse must leave valorParseo at 0.
    EXPECT_EQ(p.errorDeParseo, c.errorToken != 0 || c.errorMatematico) << c.texto;
    if (p.errorDeParseo) {
      EXPECT_EQ(p.valorParseo, 0) << c.texto;
    }
  }
}

TEST(MathParser, LongTextIsReadToItsEnd) {
  // Longer than a 16-bit position can count.
  std::string s = "1";
  // Adds 39999 pairs to the first "1", so the text has 79999 characters and 40000 terms.
  for (int k = 1; k < 40000; ++k) s += "+1";
  EXPECT_EQ(EvaluarExpresionReal(s), 40000);
}

TEST(MathParser, DecimalPointWhateverTheLocale) {
  const char* previo = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string guardado = previo ? previo : "C";
  bool cambiado = false;
  for (const char* loc : {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "de_DE", "es_ES"})
    if (std::setlocale(LC_NUMERIC, loc)) {
      cambiado = true;
      break;
    }
  if (!cambiado) GTEST_SKIP() << "no locale with a decimal comma installed";
  const double x = EvaluarExpresionReal("2.5*2");
  // Restored before the check, since Descendente reads its numbers with stod, which follows the
  // current locale.
  std::setlocale(LC_NUMERIC, guardado.c_str());
  EXPECT_EQ(x, 5);
}

// ---- cross-check against an independent recursive-descent evaluator ------

// Same grammar, evaluated directly: E = T {+- T}; T = F {*/ F};
// F = G [^ F]; G = [-] H; H = number | ( E ) | func ( E ).
class Descendente {
 public:
  // Keeps a reference, so the string must outlive the object.
  explicit Descendente(const std::string& s) : s_(s) {}
  // v counts only when this returns true. The whole text must be used up: "2 3" stops at the 3 and
  // fails. p_ is not rewound, so each object serves for one evaluation.
  bool evaluar(long double& v) {
    ok_ = true;
    v = E();
    blancos();
    return ok_ && p_ == s_.size();
  }

 private:
  void blancos() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  // Skips blanks even when the character does not match; p_ then rests on the next token.
  bool ve(char c) {
    blancos();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  long double E() {
    long double v = T();
    for (;;) {
      if (ve('+'))
        v += T();
      else if (ve('-'))
        v -= T();
      else
        return v;
    }
  }
  long double T() {
    long double v = F();
    for (;;) {
      if (ve('*')) {
        v *= F();
      } else if (ve('/')) {
        long double d = F();
        // A zero divisor only marks the failure; parsing goes on with v unchanged.
        if (d == 0)
          ok_ = false;
        else
          v /= d;
      } else {
        return v;
      }
    }
  }
  long double F() {
    long double g = G();
    if (!ve('^')) return g;
    // Recursing on the right operand is what makes ^ group to the right.
    long double f = F();
    // The sign test comes first, so log only sees a positive base. 11356 is the same limit that H
    // applies to exp.
    if (g <= 0 || std::fabs(f * std::log(g)) > 11356) {
      ok_ = false;
      return 0;
    }
    return std::pow(g, f);
  }
  // The sign binds tighter than ^, so "-2^2" has base -2 and is refused. Only one sign is taken:
  // "4--2" is a subtraction and a sign, but "--2" fails in H.
  long double G() {
    if (ve('-')) return -H();
    return H();
  }
  long double H() {
    blancos();
    if (ve('(')) {
      long double v = E();
      if (!ve(')')) ok_ = false;
      return v;
    }
    size_t q = p_;
    while (q < s_.size() && std::isalpha(static_cast<unsigned char>(s_[q]))) ++q;
    if (q > p_) {
      std::string f = s_.substr(p_, q - p_);
      p_ = q;
      if (!ve('(')) ok_ = false;
      long double x = E();
      if (!ve(')')) ok_ = false;
      // No sign test here: Generador only passes sqrt arguments built by positivo.
      if (f == "sqrt") return std::sqrt(x);
      if (f == "exp") {
        if (std::fabs(x) > 11356) ok_ = false;
        return std::exp(x);
      }
      if (f == "abs") return std::fabs(x);
      if (f == "ln") {
        if (x <= 0) ok_ = false;
        return x > 0 ? std::log(x) : 0;
      }
      ok_ = false;
      return 0;
    }
    // Without this test stod would also accept a leading "+", which the grammar does not allow.
    if (p_ >= s_.size() || !(std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.')) {
      ok_ = false;
      return 0;
    }
    size_t fin = 0;
    const std::string resto = s_.substr(p_);
    double v = 0;
    try {
      v = std::stod(resto, &fin);  // the test runs in the "C" locale
    } catch (...) {
      ok_ = false;
      return 0;
    }
    p_ += fin;
    return v;
  }
  const std::string& s_;
  size_t p_ = 0;
  bool ok_ = true;
};

// The engine's sequence is fixed by the seed, but the distribution's mapping is left to the
// standard library, so the texts can differ between platforms.
class Generador {
 public:
  explicit Generador(uint32_t semilla) : rng_(semilla) {}
  std::string expresion(int prof) {
    std::string s = termino(prof);
    for (int k = entero(0, 2); k > 0; --k) s += (entero(0, 1) ? " + " : "-") + termino(prof);
    return s;
  }

 private:
  int entero(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  std::string numero() {
    switch (entero(0, 3)) {
      case 0:
        return std::to_string(entero(1, 99));
      case 1:
        return FloatToStrF(entero(1, 9999) / 100.0, TFloatFormat::ffFixed, 15, 2);
      case 2:
        return "." + std::to_string(entero(1, 9));
      default:
        return std::to_string(entero(1, 9)) + "e" + (entero(0, 1) ? "-" : "") + std::to_string(entero(0, 2));
    }
  }
  // Always positive, so it can stand as a base.
  std::string positivo(int prof) {
    if (prof <= 0) return numero();
    switch (entero(0, 4)) {
      case 0:
        return "(" + numero() + " + " + positivo(prof - 1) + ")";
      case 1:
        return "exp(" + expresionAcotada(prof - 1) + ")";
      case 2:
        // Not enclosed as a whole, so callers must put the result inside parentheses, as those
        // here do.
        return "abs(" + expresion(prof - 1) + ") + 1";
      case 3:
        return "sqrt(" + positivo(prof - 1) + ")";
      default:
        return numero();
    }
  }
  // Dividing by 1e3 keeps arguments of exp and exponents small: 99 becomes 0.099.
  std::string expresionAcotada(int prof) { return "(" + expresion(prof) + ")/1e3"; }
  std::string primario(int prof) {
    std::string signo = entero(0, 4) == 0 ? "-" : "";
    if (prof <= 0) return signo + numero();
    switch (entero(0, 3)) {
      case 0:
        return signo + "(" + expresion(prof - 1) + ")";
      case 1:
        return signo + "ln(" + positivo(prof - 1) + ")";
      default:
        return signo + numero();
    }
  }
  std::string factor(int prof) {
    if (entero(0, 3) == 0) {
      std::string exponente = entero(0, 1) ? std::to_string(entero(0, 3)) : "-" + std::to_string(entero(1, 3));
      // This can nest even with prof at 0 or below. It still ends: an expression averages four
      // factors, each nesting with chance 1/12, so about 1/3 of a new expression follows.
      if (entero(0, 2) == 0) exponente = "(" + expresionAcotada(prof - 1) + ")";
      return "(" + positivo(prof - 1) + ")^" + exponente;
    }
    return primario(prof);
  }
  std::string termino(int prof) {
    std::string s = factor(prof);
    for (int k = entero(0, 2); k > 0; --k) s += (entero(0, 1) ? "*" : " / ") + factor(prof);
    return s;
  }
  std::mt19937 rng_;
};

TEST(MathParser, AgreesWithRecursiveDescentOnRandomExpressions) {
  Generador gen(20240611);
  int comparados = 0, validos = 0;
  for (int k = 0; k < 3000; ++k) {
    const std::string s = gen.expresion(1 + k % 3);
    long double esperado = 0;
    const bool okRef = Descendente(s).evaluar(esperado);
    TMathParser p;
    p.entrada = s;
    p.analizar();
    // Deep texts may fill the parser's fixed stack; the rest must agree.
    if (p.errorToken == TMathParser::kErrPilaLlena) continue;
    ++comparados;
    ASSERT_EQ(!p.errorDeParseo, okRef) << s;
    if (!okRef) continue;
    ++validos;
    const long double tol = 1e-12L * std::max(1.0L, std::fabs(esperado));
    EXPECT_LE(std::fabs(p.valorParseo - esperado), tol) << s << ": " << static_cast<double>(p.valorParseo);
  }
  // Without these minimums the test could pass while skipping nearly all texts or comparing only
  // failures.
  EXPECT_GT(comparados, 1500);
  EXPECT_GT(validos, 1000);
}

}  // namespace
}  // namespace zelbar
