#include "numerics/evaluadorexpresiones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace zelbar {
namespace {

struct CasoValor {
  const char* texto;
  double valor;
};

TEST(EvaluadorExpresiones, ValuesOfTexts) {
  const CasoValor casos[] = {
      {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},
      {"-2^2", 4},  // the unary minus takes the 2 alone, before any pass
      {"2^-1", 0.5},
      {"2^3^2", 64},  // "^" groups to the left
      {"8/2/2", 2},
      {"10 - 2 - 3", 5},
      {"1e3", 1000},
      {"2.5E-2", 0.025},
      {"vale-1", 0},  // one name, not a subtraction
      {"1 + 1", 2},   // two boolean constants
      {"sin(0) + cos(0)", 1},
      {"pow(2, 10)", 1024},
      {"pow(-2, 3)", -8},  // whole exponents accept a negative base
      {"pow(4, 0.5)", 2},
      {"2^-2", 0.25},
      {"0^3", 0},
      {"exp(0) * 3", 3},
      {"1; 2; 3", 3},
      {"1; ; 3", 1},  // the empty statement ends the text
      {"1;2;", 2},
      {"-(2 + 3) * 2", -10},
      {"2 * -3", -6},
      {"\"2.5\" * 2", 5},  // a string operand is read as a number
      {"pow(pow(2, 2), sin(0) + 2)", 16},
      {"sin(0, 5)", 0},  // extra arguments are evaluated and ignored
      {"  7  ", 7},
  };
  for (const auto& c : casos) {
    TEvaluadorExpresionesSimples ev;
    double x = 0;
    ASSERT_TRUE(ev.evaluar_NReal(x, c.texto)) << c.texto;
    EXPECT_DOUBLE_EQ(x, c.valor) << c.texto;
  }
}

TEST(EvaluadorExpresiones, NoStatementGivesTheMarker) {
  for (const char* texto : {"", "   ", "\t\n", ";", " ; 3"}) {
    TEvaluadorExpresionesSimples ev;
    double x = 0;
    int32_t n = 0;
    bool b = true;
    EXPECT_FALSE(ev.evaluar_NReal(x, texto)) << texto;
    EXPECT_EQ(x, -11111111) << texto;
    EXPECT_FALSE(ev.evaluar_NInt(n, texto)) << texto;
    EXPECT_EQ(n, -11111111) << texto;
    EXPECT_FALSE(ev.evaluar_Boolean(b, texto)) << texto;
    EXPECT_FALSE(b) << texto;
    EXPECT_EQ(ev.valorUltimaSentencia(texto), -11111111) << texto;
  }
}

TEST(EvaluadorExpresiones, VariablesLiveInTheEvaluator) {
  TEvaluadorExpresionesSimples ev;
  double x = 0;
  ASSERT_TRUE(ev.evaluar_NReal(x, "x := 3; x * 2"));
  EXPECT_EQ(x, 6);
  ASSERT_NE(ev.buscarVariable("x"), nullptr);
  EXPECT_EQ(ev.buscarVariable("x")->valorNReal(), 3);
  ASSERT_TRUE(ev.evaluar_NReal(x, "x + 1"));
  EXPECT_EQ(x, 4);

  ASSERT_TRUE(ev.evaluar_NReal(x, "y + 1"));
  EXPECT_EQ(x, 1);
  ASSERT_NE(ev.buscarVariable("y"), nullptr);
  EXPECT_EQ(ev.buscarVariable("y")->tipo, 'F');
  EXPECT_EQ(ev.buscarVariable("Y"), nullptr);  // case-sensitive

  ASSERT_TRUE(ev.evaluar_NReal(x, "vale-1"));
  EXPECT_NE(ev.buscarVariable("vale-1"), nullptr);
  EXPECT_EQ(ev.buscarVariable("vale"), nullptr);

  // A text that is only a name returns the value and keeps the variable.
  ev.buscarVariable("y")->setValorNReal(2.5);
  ASSERT_TRUE(ev.evaluar_NReal(x, "y"));
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(ev.buscarVariable("y")->valorNReal(), 2.5);
  EXPECT_EQ(ev.valorUltimaSentencia("y * 2"), 5);
}

TEST(EvaluadorExpresiones, AssignmentTakesTheRightOperandsType) {
  struct Caso {
    const char* texto;
    char tipo;
  } casos[] = {{"a := \"hola\"", 'S'}, {"a := 1", 'B'}, {"a := 2", 'I'}, {"a := 2.0", 'F'}, {"a := 2 * 3", 'F'}};
  for (const auto& c : casos) {
    TEvaluadorExpresionesSimples ev;
    TRefExpresion r = ev.evaluarSentencias(c.texto);
    ASSERT_TRUE(r) << c.texto;
    EXPECT_EQ(r->tipo, c.tipo) << c.texto;  // the assignment's own value
    ASSERT_NE(ev.buscarVariable("a"), nullptr);
    EXPECT_EQ(ev.buscarVariable("a")->tipo, c.tipo) << c.texto;
  }
  // ":=" groups to the left too: (a := b) := 7 copies b into a and then 7
  // into the inner node only.
  TEvaluadorExpresionesSimples ev;
  double x = 0;
  ASSERT_TRUE(ev.evaluar_NReal(x, "a := b := 7"));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(ev.buscarVariable("a")->valorNReal(), 0);
  EXPECT_EQ(ev.buscarVariable("b")->valorNReal(), 0);
}

TEST(EvaluadorExpresiones, IntegerAndBooleanForms) {
  TEvaluadorExpresionesSimples ev;
  struct CasoN {
    const char* texto;
    int32_t n;
  } enteros[] = {{"2.5", 2},
                 {"3.5", 4},
                 {"-2.5", -2},
                 {"2.6", 3},
                 {"7", 7},
                 {"1", 1},
                 {"3 * 24", 72},
                 {"\"12\"", 12},
                 {"4294967297.0", 1},  // wraps to 32 bits
                 {"-3.5", -4},
                 {"0.49999999999999994", 0},
                 // odd whole reals where x + 0.5 is no longer exact
                 {"4503599627370497.0", 1},
                 {"-4503599627370497.0", -1},
                 // the least integer, whose digits alone overflow
                 {"-2147483648", INT32_MIN},
                 {"- 2147483648", INT32_MIN},
                 {"1 + -2147483648 - 1", INT32_MIN}};
  for (const auto& c : enteros) {
    int32_t n = 0;
    ASSERT_TRUE(ev.evaluar_NInt(n, c.texto)) << c.texto;
    EXPECT_EQ(n, c.n) << c.texto;
  }
  struct CasoB {
    const char* texto;
    bool b;
  } booleanos[] = {{"\"t\"", true},      {"\"True\"", true}, {"\"verdadero\"", true}, {"\"1x\"", true},
                   {"\"falso\"", false}, {"\"\"", false},    {"0.0", false},          {"3", true},
                   {"0", false},         {"1", true},        {"2 - 2", false},        {"0.5", true}};
  for (const auto& c : booleanos) {
    bool b = !c.b;
    ASSERT_TRUE(ev.evaluar_Boolean(b, c.texto)) << c.texto;
    EXPECT_EQ(b, c.b) << c.texto;
  }
  TConst_F nan(std::nan(""));
  EXPECT_TRUE(nan.valorBoolean());
  EXPECT_THROW(nan.valorNInt(), EConvertError);
}

TEST(EvaluadorExpresiones, UserFunctions) {
  TEvaluadorExpresionesSimples ev;
  double escala = 10;
  ev.agregarFuncionDeUsuario(
      std::make_unique<TFunc_F_F_OfObject>("CE_presa", [&escala](double v) { return escala * v; }));
  ev.agregarFuncionDeUsuario(std::make_unique<TFunc_F_FF_OfObject>("resta", [](double a, double b) { return a - b; }));
  double x = 0;
  ASSERT_TRUE(ev.evaluar_NReal(x, "CE_presa(2 + 1) + resta(7, 2)"));
  EXPECT_EQ(x, 35);
  escala = 1;  // bound, not copied: the method sees its object's state
  EXPECT_EQ(ev.valorUltimaSentencia("CE_presa(4)"), 4);

  // A user function hides the basic one of the same name.
  ev.agregarFuncionDeUsuario(std::make_unique<TFunc_F_F_OfObject>("sin", [](double) { return 42.0; }));
  EXPECT_EQ(ev.valorUltimaSentencia("sin(0)"), 42);
  EXPECT_EQ(ev.valorUltimaSentencia("cos(0)"), 1);

  // Too few arguments fail in an orderly way.
  EXPECT_THROW(ev.valorUltimaSentencia("resta(1)"), std::out_of_range);
  EXPECT_THROW(ev.valorUltimaSentencia("pow()"), std::out_of_range);
}

TEST(EvaluadorExpresiones, CompiledOnceEvaluatedMany) {
  TEvaluadorExpresionesSimples ev;
  auto prog = ev.compilarSentencias("y := x * 2 + 1; z := y ^ 2");
  ASSERT_EQ(prog->items.size(), 2u);
  TVar* x = ev.buscarVariable("x");
  TVar* y = ev.buscarVariable("y");
  TVar* z = ev.buscarVariable("z");
  ASSERT_TRUE(x && y && z);
  EXPECT_EQ(y->valorNReal(), 0);  // compiling evaluates nothing
  for (double v : {1.0, -3.0, 0.5}) {
    x->setValorNReal(v);
    prog->evaluar();
    EXPECT_EQ(y->valorNReal(), 2 * v + 1);
    EXPECT_EQ(z->valorNReal(), (2 * v + 1) * (2 * v + 1));
  }
  EXPECT_EQ(prog->items[0]->textoExpresion(), ":=(y, +(*(x, 2), 1))");
  EXPECT_EQ(ev.compilarSentencias("-a / 2.5")->textoExpresion(), "/(-(0, a), 2.5)");
  prog.reset();  // releases the trees, never the variables
  EXPECT_EQ(ev.buscarVariable("y")->valorNReal(), 2 * 0.5 + 1);
}

struct CasoError {
  const char* texto;
  const char* mensaje;
};

TEST(EvaluadorExpresiones, CompileErrorsCarryTheirMessages) {
  const CasoError casos[] = {
      {"SIN(0)", "No se encuentra: \"SIN\" en los catálogos de funciones."},
      {"a = 1", "No se encuentra: \"=\" en el catálogo de operadores."},
      {"1 2", "No se encuentra: \"2\" en el catálogo de operadores."},
      {"1 < 2", "No se encuentra: \"<\" en el catálogo de operadores."},
      {"(1, 2)", "No se encuentra: \",\" en el catálogo de operadores."},
      {"\"abc", "Error ... comilla abierta pero no cerrada!( \"abc"},
      {"\"a;b\"", "Error ... comilla abierta pero no cerrada!( \"a"},  // ";" splits even inside quotes
      {"(1 + 2", "Falta cerrar paréntesis"},
      {"2 * ((1 + 2)", "Falta cerrar paréntesis"},
      {"pow(1, 2", "Falta cerrar paréntesis en Func:"},
      {"+1", "OJO; Token tipo OPERADOR: +. No impelentado en CASE de GetNextExpresion "},
      {"* 2", "OJO; Token tipo OPERADOR: *. No impelentado en CASE de GetNextExpresion "},
      {")", "OJO; Token tipo: )_Cierre. No impelentado en CASE de GetNextExpresion "},
      {"a[1]", "OJO; Token tipo: Array_[. No impelentado en CASE de GetNextExpresion "},
      {"]", "OJO; Token tipo: ]_Array. No impelentado en CASE de GetNextExpresion "},
  };
  for (const auto& c : casos) {
    TEvaluadorExpresionesSimples ev;
    double x = 0;
    try {
      ev.evaluar_NReal(x, c.texto);
      ADD_FAILURE() << "no failure for " << c.texto;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.mensaje) << c.texto;
    }
  }
}

TEST(EvaluadorExpresiones, MissingOperandFailsClearly) {
  for (const char* texto : {"1 +", "2 * (3 +)", "()", "pow(1, , 2)", "pow(, 2)", "-", "x :=", "2 ^", "1 + ()"}) {
    TEvaluadorExpresionesSimples ev;
    double x = 0;
    try {
      ev.evaluar_NReal(x, texto);
      ADD_FAILURE() << "no failure for " << texto;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Falta un operando"), std::string::npos) << texto << ": " << e.what();
    }
  }
}

TEST(EvaluadorExpresiones, NumbersThatDoNotReadRaiseConversionErrors) {
  for (const char* texto :
       {"1.2.3", "2x", "99999999999", "1e", "\"abc\" + 1", ".e", "2147483648", "-2147483649", "2147483648 - 1"}) {
    TEvaluadorExpresionesSimples ev;
    double x = 0;
    EXPECT_THROW(ev.evaluar_NReal(x, texto), EConvertError) << texto;
  }
  // Variables created before a failure stay.
  TEvaluadorExpresionesSimples ev;
  double x = 0;
  EXPECT_THROW(ev.evaluar_NReal(x, "q + 2x"), EConvertError);
  EXPECT_NE(ev.buscarVariable("q"), nullptr);
}

TEST(EvaluadorExpresiones, PathologicalNestingFailsInsteadOfCrashing) {
  TEvaluadorExpresionesSimples ev;
  double x = 0;
  EXPECT_THROW(ev.evaluar_NReal(x, std::string(5000, '(') + "1" + std::string(5000, ')')), std::runtime_error);
  EXPECT_THROW(ev.evaluar_NReal(x, std::string(100000, '-') + "1"), std::runtime_error);
  ASSERT_TRUE(ev.evaluar_NReal(x, std::string(150, '(') + "1" + std::string(150, ')')));
  EXPECT_EQ(x, 1);
  // A long flat chain makes a deep tree too.
  std::string cadena = "0";
  for (int k = 0; k < 100000; ++k) cadena += "+1";
  EXPECT_THROW(ev.evaluar_NReal(x, cadena), std::runtime_error);
  cadena.resize(2 * 1500 + 1);
  ASSERT_TRUE(ev.evaluar_NReal(x, cadena));
  EXPECT_EQ(x, 1500);
}

TEST(EvaluadorExpresiones, Tokens) {
  struct Caso {
    const char* texto;
    std::vector<TNodoToken> tokens;
  };
  using T = TTipoToken;
  const Caso casos[] = {
      {"2.5e-3+x", {{T::Const_F, "2.5e-3"}, {T::Operador, "+"}, {T::Var, "x"}}},
      {"e-1", {{T::Var, "e"}, {T::Operador, "-"}, {T::Const_B, "1"}}},  // "-" at the second character ends the word
      {"vale-1", {{T::Var, "vale-1"}}},
      {"x:=10", {{T::Var, "x"}, {T::Operador, ":="}, {T::Const_I, "10"}}},
      {"a : b", {{T::Var, "a"}, {T::Operador, ":"}, {T::Var, "b"}}},
      {"f(g[", {{T::Funcion, "f"}, {T::Array, "g"}}},
      {"(.5)]", {{T::Apertura, "("}, {T::Const_F, ".5"}, {T::Cierre, ")"}, {T::ArrayCierre, "]"}}},
      {" \"a b\"0 ", {{T::Const_S, "a b"}, {T::Const_B, "0"}}},
      {"12E3 01", {{T::Const_F, "12E3"}, {T::Const_I, "01"}}},
  };
  for (const auto& c : casos) {
    TTokensLst t = tokenizar(c.texto);
    ASSERT_EQ(t.size(), c.tokens.size()) << c.texto;
    for (size_t k = 0; k < t.size(); ++k) {
      EXPECT_EQ(t[k].tipo, c.tokens[k].tipo) << c.texto << " #" << k;
      EXPECT_EQ(t[k].texto, c.tokens[k].texto) << c.texto << " #" << k;
    }
  }
  EXPECT_EQ(nombreTipoToken(2), "Función");
  EXPECT_EQ(nombreTipoToken(TTipoToken::Const_D), "Const_D");
  EXPECT_THROW(nombreTipoToken(13), std::runtime_error);
  try {
    nombreTipoToken(-1);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Tipo Token desconocido: -1");
  }
}

TEST(EvaluadorExpresiones, CommentsAndLinesJoined) {
  EXPECT_EQ(quitarComentariosYUnirLineas("a := 1; // c\n  b := 2;\r\n// sola\n"), "a := 1; b := 2;  ");
  EXPECT_EQ(quitarComentariosYUnirLineas(""), "");
  EXPECT_EQ(quitarComentariosYUnirLineas("x"), "x ");
  EXPECT_EQ(quitarComentariosYUnirLineas("a\rb\r\nc"), "a b c ");
  TEvaluadorExpresionesSimples ev;
  EXPECT_EQ(ev.valorUltimaSentencia(quitarComentariosYUnirLineas("x := 2; // dos\ny := x * 3")), 6);
}

}  // namespace
}  // namespace zelbar
