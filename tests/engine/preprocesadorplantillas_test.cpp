// The template macro preprocessor: variables and expressions replaced from
// right to left, nested macros, text beyond ASCII and bytes that are not
// UTF-8 passing unchanged, the exact failure messages, positions counted in
// UTF-16 code units, and whole files copied line by line.
#include "engine/preprocesadorplantillas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "numerics/errores.h"
#include "numerics/xmatdefs.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

TListaDeVariablesPP variables() {
  TListaDeVariablesPP v;
  v.Agregar("escenario", "Alto");
  v.Agregar("semillaSim", "31");
  v.Agregar("k", "3");
  v.Agregar("serie3", "S3");
  v.Agregar("llaves", "{$$x}");  // not a macro, so kept as it is
  v.Agregar("pesos", "$escenario}");
  v.Agregar("macro", "{$#F 1/2}");  // expanded when added
  return v;
}

TEST(PreprocesadorTest, ReemplazosDeUnaLinea) {
  const TListaDeVariablesPP v = variables();
  struct Caso {
    std::string linea, esperado;
  } casos[] = {
      {"vorpex_{$semillaSim}_{$escenario}_d*.xlt", "vorpex_31_Alto_d*.xlt"},
      {"{$ escenario }|{$\tescenario\r\n}", "Alto|Alto"},
      {"{$#F 1/4} {$#f 1/3} {$#F 2*(3+4.5e-1)}", "0.25 0.333333333333333 6.9"},
      {"{$#I 2.5} {$#I -2.5} {$#i 7} {$#I -0.7} {$ #I 1e15 }", "3 -2 7 0 1000000000000000"},
      {"{$serie{$k}}", "S3"},
      {"{$#I {$k}*2}", "6"},
      // A replacement is never scanned again, not even with the text before it.
      {"<{$llaves}>", "<{$$x}>"},
      {"{{$pesos}", "{$escenario}"},
      {"{$macro}", "0.5"},
      // A "{$" followed by "$" is text; a macro further left is still found.
      {"{$escenario}{$$x}", "Alto{$$x}"},
      {"sin macros, canción ñ 😀", "sin macros, canción ñ 😀"},
      {"\xff\xfe{$escenario}\xc3",
       "\xff\xfe"
       "Alto\xc3"},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(preprocesarLinea(c.linea, v), c.esperado) << c.linea;
}

TEST(PreprocesadorTest, MensajesDeError) {
  const TListaDeVariablesPP v = variables();
  const std::string sinCierre = "Atención no encontré cierre } sustituyendo: ";
  struct Caso {
    std::string linea, mensaje;
  } casos[] = {
      {"x {$escenario", sinCierre + "{$escena"},
      {"{$ab", sinCierre + "{$ab"},
      {"{$ no cierra {$k}", sinCierre + "{$ no ci"},  // after the inner macro
      // Eight UTF-16 code units; a character of two is not cut in half.
      {"{$canción", sinCierre + "{$canció"},
      {"{$😀😀😀😀", sinCierre + "{$😀😀😀"},
      {"{$a😀😀😀", sinCierre + "{$a😀😀"},
      {"{$nada} {$escenario}", "No encontré definición para la variable: nada"},
      {"{$Escenario}", "No encontré definición para la variable: Escenario"},
      {"{$}", "No encontré definición para la variable: "},
      {"{$#}", "{$#} no es una secuenca válida"},
      {"{$ # }", "{$#} no es una secuenca válida"},
      {"{$#X 1+1}", "{$#X 1+1} no es una secuenca válida"},
      {"{$#I 1e300}", "{$#I 1e300}: el valor 1E+300 no cabe en un entero de 64 bits"},
  };
  for (const Caso& c : casos) {
    try {
      preprocesarLinea(c.linea, v);
      ADD_FAILURE() << "sin error: " << c.linea;
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje) << c.linea;
    }
  }
  // The evaluator's own error, division by zero included.
  for (const char* expresion : {" 1+", " 1/0"}) {
    try {
      preprocesarLinea(std::string("{$#F") + expresion + "}", v);
      ADD_FAILURE() << expresion;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Error: no se puede evaluar \"") + expresion + "\" a un número real");
    }
  }
}

TEST(PreprocesadorTest, UnaVariableSeExpandeConLasAnteriores) {
  TListaDeVariablesPP v;
  v.Agregar("a", "uno");
  v.Agregar("b", "{$a}_dos");
  v.Agregar("a", "otro");  // the first of a name is the one found
  EXPECT_EQ(v.Count(), 3u);
  EXPECT_EQ(v.Buscar("b")->valor, "uno_dos");
  EXPECT_EQ(v.Buscar("a")->valor, "uno");
  EXPECT_EQ(v.Buscar("c"), nullptr);
  EXPECT_EQ(preprocesarLinea("{$b}", v), "uno_dos");
  try {
    v.AgregarExpandida(std::make_unique<TVariablePP>("c", "{$d}"));
    ADD_FAILURE();
  } catch (const EDatosErroneos& e) {
    EXPECT_EQ(std::string(e.what()), "No encontré definición para la variable: d");
  }
  EXPECT_EQ(v.Count(), 3u);
}

TEST(PreprocesadorTest, PosicionesEnUnidadesUTF16) {
  // ñ 1, { 2, $ 3, a 4, 😀 5-6, { 7, $ 8, \xff 9, { 10, $ 11
  const std::string t = "ñ{$a😀{$\xff{$";
  struct Caso {
    bool ultima;
    int64_t p, esperado;
  } casos[] = {
      {false, 0, 2},  {false, 2, 2}, {false, 3, 7}, {false, 8, 10}, {false, 11, 0}, {true, 0, 10},
      {true, 11, 10}, {true, 10, 7}, {true, 8, 7},  {true, 7, 2},   {true, 2, 0},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(c.ultima ? posUltimaDesde("{$", t, c.p) : posDesde("{$", t, c.p), c.esperado)
        << (c.ultima ? "posUltimaDesde " : "posDesde ") << c.p;
  EXPECT_EQ(posDesde("😀{", t, 0), 5);
  EXPECT_EQ(posUltimaDesde("😀", t, 5), 0);  // ends at 6
  EXPECT_EQ(posUltimaDesde("😀", t, 6), 5);
  EXPECT_EQ(posDesde("x", t, 0), 0);
  EXPECT_EQ(posDesde("", t, 0), 0);
}

class PreprocesarArchivoTest : public ::testing::Test {
 protected:
  pruebas::CarpetaTemporal tmp;
  const std::string entrada = tmp / "entrada.txt", salida = tmp / "salida.txt";
};

TEST_F(PreprocesarArchivoTest, CopiaLineaPorLinea) {
  struct Caso {
    std::string texto, esperado;
  } casos[] = {
      {"", ""},
      {"\n", "\n"},
      {"a\n{$escenario}", "a\nAlto\n"},
      {"x {$k}\r\ny\r\n\r\n", "x 3\ny\n\n"},
  };
  for (const Caso& c : casos) {
    pruebas::escribirArchivo(entrada, c.texto);
    pruebas::escribirArchivo(salida, "lo que había");
    preprocesarArchivo(entrada, salida, variables());
    EXPECT_EQ(pruebas::leerArchivo(salida), c.esperado) << c.texto;
  }

  // A failing line stops the copy there.
  pruebas::escribirArchivo(entrada, "uno\n{$nada}\ntres\n");
  EXPECT_THROW(preprocesarArchivo(entrada, salida, variables()), EDatosErroneos);
  EXPECT_EQ(pruebas::leerArchivo(salida), "uno\n");
}

TEST_F(PreprocesarArchivoTest, EntradaQueNoSePuedeAbrir) {
  for (const std::string& e : {tmp / "no_existe.txt", tmp.ruta.string()}) {
    try {
      preprocesarArchivo(e, salida, variables());
      ADD_FAILURE() << e;
    } catch (const EErrorDeLectura& x) {
      EXPECT_EQ(std::string(x.what()), "No encuentro el archivo: " + e);
      EXPECT_EQ(x.archivo(), e);
    }
  }
  EXPECT_FALSE(fs::exists(salida));
  pruebas::escribirArchivo(entrada, "a\n");
  EXPECT_THROW(preprocesarArchivo(entrada, tmp / "no_hay/salida.txt", variables()), std::runtime_error);
}

}  // namespace
