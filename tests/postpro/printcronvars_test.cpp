// The template's printers: their lines by keyword and version, written back
// and read again, what they hand the table writers, the script printer's
// files and the checks before printing.
#include "postpro/printcronvars.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/errores.h"
#include "postpro/lectorvorpex3defs.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;

// Fixture with the variables a, b and x of 5 chronicles by 2 steps, holding 10 * step + chronicle,
// so that a cell's value tells where it came from. Printers keep pointers to these variables, so
// lector has to outlive them. The variables sit behind unique_ptr, which keeps their addresses
// valid when a test adds another to the vector.
class PrintCronVarsTest : public ::testing::Test {
 protected:
  PrintCronVarsTest() {
    for (const char* n : {"a", "b", "x"}) {
      lector.cronVars.push_back(std::make_unique<TCronVar>(n));
      lector.cronVars.back()->inicializar(5, 2, EncodeDate(2020, 1, 1), 24);
      for (int32_t k = 0; k < 2; ++k)
        for (int32_t j = 0; j < 5; ++j) lector.cronVars.back()->setValor(k, j, 10 * k + j);
    }
  }
  TCronVar& var(size_t k) { return *lector.cronVars[k]; }

  // The version stays set in lector after the call, and it must be set before the line is parsed
  // because it decides which fields are expected. Each call sets it again, so a test that read an
  // old version does not affect the next reading.
  std::unique_ptr<TPrintCronVar> leer(const std::string& linea, int32_t version = 17) {
    lector.version = version;
    return crearPrintCronVar(lector, linea);
  }
  template <class T>
  std::unique_ptr<T> leerComo(const std::string& linea, int32_t version = 17) {
    // p keeps ownership until the cast has succeeded, so a printer of another class is freed when
    // the exception leaves. Release and the new unique_ptr then hand over the same object.
    auto p = leer(linea, version);
    auto* t = dynamic_cast<T*>(p.get());
    if (!t) throw std::logic_error("otra clase: " + linea);
    p.release();
    return std::unique_ptr<T>(t);
  }

  TLectorVorpex3Defs lector;
};

TEST_F(PrintCronVarsTest, EveryKeywordWritesBackWhatItRead) {
  // Fields are separated by tabs, and quotes hold a field with spaces or an empty one. A list is
  // preceded by its count, such as the 2 before uno and dos, and a comparison repeats name, type,
  // axis and colour for each variable.
  const std::string lineas[] = {
      "MATRIZDEDATOS\ta\t\"Hoja 1\"\t\"Un titulo\"\tMW\t2\tuno\tdos\t10\t3\tTrue\tFalse\tTrue\tFalse\t-1.5\t250",
      "histograma\ta\th\tt\tej\t12\t2\tFalse\tTrue\tFalse\tTrue\t2\t0.05\t0.5\tTrue\tFalse\tFalse\t0\t1000",
      "histograma_text\tb\tsalida.txt\tt\t\"\"\t8\t1\tTrue\tFalse\tTrue\tFalse\t0",
      "HistogramaGlobal\tx\tg\tt\tej\t12\t2\t-10\t2.5e3\t21",
      "CompararValoresMultiplesCronVars\t2\ta\tare\tpri\tclRed\tb\tdis\tsec\t$00FF00\tc\tt\tej\t12\t2\tvar\t0.05\t"
      "\"eje x\"\tCronVar\tx\t0\t0.95\tTrue\tFalse\tTrue\t-5\t5\tY2\t10\t1\tTrue\tFalse\t0\t7",
      "r\t2\ta\tb\t\"mi carpeta\"\tguion\tplot%28a%29%0Aprint%28b%29\tOctave\tTrue\tFalse",
  };
  for (const std::string& l : lineas) {
    SCOPED_TRACE(l);
    const auto p = leer(l);
    // The first writing may differ from the line read, since keyword case, colour texts and the
    // alias r are normalised. What must hold is that reading that text and writing it again
    // changes nothing.
    const std::string d = p->DefinicionStr();
    EXPECT_EQ(leer(d)->DefinicionStr(), d);
    // The first field written is the class's own keyword, whichever spelling was read.
    EXPECT_EQ(d.substr(0, d.find('\t')), p->Tipo());
  }
  const auto m = leerComo<TPrintCronVar_matrizDeDatos>(lineas[0]);
  EXPECT_EQ(m->nombreHoja, "Hoja 1");
  EXPECT_EQ(m->titulosColumnas, (TDAofString{"uno", "dos"}));
  EXPECT_EQ(m->eje1.precision, 10);
  EXPECT_DOUBLE_EQ(m->minimoGrafico, -1.5);
  EXPECT_EQ(m->ParametrosStr(), "Imprimir Promedio= SI, Graficar= NO");
  const auto h = leerComo<TPrintCronVar_histograma>(lineas[1]);
  EXPECT_EQ(h->probabilidades, (TDAofNReal{0.05, 0.5}));
  // The flags are chronicles, average, sorting and isolated probabilities in that order, so False
  // True False True leaves sorting off and the average on.
  EXPECT_FALSE(h->ordenar);
  EXPECT_EQ(h->ParametrosStr(), "Imprimir Promedio= SI, Graficar= SI, PrintProbsAisladas= [0.05, 0.5]");
  const auto t = leerComo<TPrintCronVar_histograma_text>(lineas[2]);
  EXPECT_EQ(t->nombreHoja, "salida.txt");
  // This printer writes its own text file and needs no workbook.
  EXPECT_FALSE(t->UsaLibro());
  EXPECT_EQ(t->ParametrosStr(), "Imprimir Promedio= NO, PrintProbsAisladas= no");
  // A name without a dot gets .xlt on reading, while salida.txt above keeps its extension. T and F
  // are accepted as well as the full words.
  EXPECT_EQ(
      leerComo<TPrintCronVar_histograma_text>("histograma_text\tb\tsalida\tt\t\"\"\t8\t1\tT\tF\tT\tF\t0")->nombreHoja,
      "salida.xlt");
  const auto g = leerComo<TPrintCronVar_HistogramaGlobal>(lineas[3]);
  EXPECT_DOUBLE_EQ(g->valorMaximo, 2500);
  EXPECT_EQ(g->nPuntos, 21);
  const auto c = leerComo<TPrintCronVar_compararValoresMultiplesCronVars>(lineas[4]);
  EXPECT_EQ(c->NombresCronVars(), "a, b");
  EXPECT_EQ(c->tiposGrafico, (TDAOfTTipoGrafico{TTipoGrafico::areaApilada, TTipoGrafico::dispersion}));
  EXPECT_EQ(c->ejes[1], TTipoEje::Secundario);
  // Red is the low byte: clRed is 0x0000FF, and $00FF00 is green.
  EXPECT_EQ(c->ColoresUsados(), (TDAOfTColor{0x0000FF, 0x00FF00}));
  // The x axis variable is a pointer to the reader's own object, found by name, not a copy.
  EXPECT_EQ(c->cronVarEjeX, &var(2));
  EXPECT_FALSE(c->ordenar);
  EXPECT_DOUBLE_EQ(c->probabilidad2, 0.95);
  EXPECT_EQ(c->eje2.titulo, "Y2");
  EXPECT_DOUBLE_EQ(c->eje2.maximo, 7);
  EXPECT_TRUE(c->UsaCronVar(&var(1)));
  // x serves as the axis alone, and UsaCronVar answers for the variables being compared.
  EXPECT_FALSE(c->UsaCronVar(&var(2)));
  EXPECT_EQ(c->ParametrosStr(), "Valores a Comparar= var, Graficar= si");
  const auto r = leerComo<TPrintCronVar_R>(lineas[5]);
  // The script travels percent-encoded, since tabs and line ends would break the line format: %28
  // and %29 are the brackets and %0A the line end.
  EXPECT_EQ(r->script, "plot(a)\nprint(b)");
  EXPECT_EQ(r->carpeta, "mi carpeta");
  EXPECT_TRUE(r->ejecutar);
  EXPECT_FALSE(r->cerrar);
  // The run and close flags may be missing at the end of the line, and a count of 0 leaves the
  // variable list empty.
  EXPECT_EQ(leerComo<TPrintCronVar_R>("Script_R_Octave_Matlab\t0\tc\tn\t\"\"\tR")->ParametrosStr(), "c, n, ");
}

TEST_F(PrintCronVarsTest, ComparisonLinesByVersion) {
  // One case per layout. Expected values include the defaults for fields that the older line
  // lacks: time axis with the first variable, sorting on, second probability 1 and no colour
  // change. In version 0 the names come first and the types stand after the chart flag; from
  // version 1 each variable carries its own type, axis and colour.
  const struct {
    // Versions 15 and 16 have a True before the sorting flag that is not in the version 17 line.
    // Taking it for the sorting flag would make ordenar true and move the later fields by one,
    // which the expected false and 0.5 would catch.
    int32_t version;
    std::string linea;
    TEje eje;
    // Up to version 13 this is the first variable compared; from 15 on it is the one named in the
    // line, where nil gives a null pointer.
    TCronVar* ejeX;
    bool ordenar;
    NReal p2;
    NReal maximo;
    TTipoGrafico tipo;
    TColor color;
  } casos[] = {
      {0, "CompararValoresMultiplesCronVars\t2\ta\tb\th\tt\te\t12\t2\tprom\t0.1\tTrue\tLíneas\tArea\tTrue\tTrue\t0\t9",
       TEje::tiempo, &var(0), true, 1, 9, TTipoGrafico::areaApilada, kColorSinCambio},
      {1, "CompararValoresMultiplesCronVars\t1\tb\tLíneas\tpri\t255\th\tt\te\t12\t2\tpbex\t0.1\tTrue\tTrue\tTrue\t0\t9",
       TEje::tiempo, &var(1), true, 1, 9, TTipoGrafico::dispersion, 255},
      {2, "CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t255\th\tt\te\t12\t2\tpbex\t0.1\tTrue\tTrue\tTrue\t0\t9",
       TEje::tiempo, &var(1), true, 1, 9, TTipoGrafico::areaApilada, 255},
      {13,
       "CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t255\th\tt\te\t12\t2\tpbex\t0.1\t0\t0.5\tTrue\tTrue\tTrue\t0\t"
       "9",
       TEje::tiempo, &var(1), false, 0.5, 9, TTipoGrafico::areaApilada, 255},
      {15,
       "CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t255\th\tt\te\t12\t2\tpbex\t0.1\tPE\tx\tTrue\t0\t0."
       "5\tTrue\tTrue\t"
       "True\t0\t9",
       TEje::PE, &var(2), false, 0.5, 9, TTipoGrafico::areaApilada, 255},
      {16,
       "CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t255\th\tt\te\t12\t2\tpbex\t0.1\tX\tCronVar\tnil\tTrue\t0\t0."
       "5\t"
       "True\tTrue\tTrue\t0\t9\tY2\t8\t1\tTrue\tTrue\t0\t3",
       TEje::CronVar, nullptr, false, 0.5, 9, TTipoGrafico::areaApilada, 255},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.version);
    const auto p = leerComo<TPrintCronVar_compararValoresMultiplesCronVars>(c.linea, c.version);
    EXPECT_EQ(p->tipoEjeX, c.eje);
    EXPECT_EQ(p->cronVarEjeX, c.ejeX);
    EXPECT_EQ(p->ordenar, c.ordenar);
    EXPECT_DOUBLE_EQ(p->probabilidad2, c.p2);
    EXPECT_TRUE(p->graficar);
    EXPECT_DOUBLE_EQ(p->eje1.maximo, c.maximo);
    // back() is the type of the last variable, so in the version 0 case it checks b's Area; a's
    // type is checked after the loop.
    EXPECT_EQ(p->tiposGrafico.back(), c.tipo);
    EXPECT_EQ(p->colores.back(), c.color);
    EXPECT_EQ(p->ejes.back(), TTipoEje::Primario);
    // Types and variables are matched by index, so a version that stores them in separate places
    // must still end with equal lengths.
    EXPECT_EQ(p->tiposGrafico.size(), p->cronVars.size());
    // The second axis arrives with version 16; before that its title stays empty.
    EXPECT_EQ(p->eje2.titulo, c.version == 16 ? "Y2" : "");
    // Read back at the current version it is the same printer.
    EXPECT_EQ(leer(p->DefinicionStr())->DefinicionStr(), p->DefinicionStr());
  }
  EXPECT_EQ(leerComo<TPrintCronVar_compararValoresMultiplesCronVars>(casos[0].linea, 0)->tiposGrafico[0],
            TTipoGrafico::dispersion);
  EXPECT_EQ(leerComo<TPrintCronVar_compararValoresMultiplesCronVars>(casos[1].linea, 1)->ParametrosStr(),
            "Valores a Comparar= P.E. 0.1[p.u], Graficar= si");

  // A version 3 line goes from the average flag straight to the probability count. The two missing
  // flags, sorting and isolated probabilities, must both come out true.
  const auto h =
      leerComo<TPrintCronVar_histograma>("histograma\ta\th\tt\te\t12\t2\tTrue\tTrue\t1\t0.5\tTrue\tT\tT\t0\t1", 3);
  EXPECT_TRUE(h->ordenar);
  EXPECT_TRUE(h->probabilidadesDeExcedencia);
  EXPECT_EQ(h->probabilidades, (TDAofNReal{0.5}));
  EXPECT_TRUE(h->graficar);
}

TEST_F(PrintCronVarsTest, LinesRefused) {
  // Several of these lines stop right after the wrong field, so the expected message also shows
  // that the error is raised there and not later for a missing field. The keyword is quoted in
  // lower case because it is lowered before it is looked up.
  const std::pair<std::string, std::string> casos[] = {
      {"Tabla\ta", "Tipo de PrintCronVar desconocido \"tabla\" leyendo la línea"},
      {"CompararValoresMultiplesCronVars\t1\tb\tLíneas\tpri\t255\th",
       "uPrint.StringToTTipoGrafico: tipo de gráfico desconocido Líneas"},
      {"CompararValoresMultiplesCronVars\t1\tb\tare\tarriba\t255\th",
       "StringToTTipoEje: tipo de eje desconocido arriba"},
      {"CompararValoresMultiplesCronVars\t1\tb\tare\tpri\tclRosa\th", "clRosa"},
      {"CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t0\th\tt\te\t1\t2\tmedia",
       "uPrintCronVars.StringToTTipoValoresAComparar: tipo de gráfico desconocido media"},
      {"CompararValoresMultiplesCronVars\t1\tb\tare\tpri\t0\th\tt\te\t1\t2\tprom\t0\tX\tfecha",
       "StringToTEje: tipo de eje desconocido fecha"},
      {"matrizDeDatos\tnadie", "No se encuentra la cronVar nadie"},
      {"HistogramaGlobal\tx\tg\tt\tej\t12\t2\t0\t10\t1", "al menos 2 puntos"},
      {"HistogramaGlobal\tx\tg\tt\tej\t12\t2\t10\t10\t5", "al menos 2 puntos"},
      {"histograma\ta\th\tt\te\tdoce", "doce"},
  };
  for (const auto& [linea, mensaje] : casos) {
    SCOPED_TRACE(linea);
    try {
      leer(linea);
      // Reached when the line was accepted. It raises no exception, so the handler below cannot
      // hide it.
      ADD_FAILURE();
    } catch (const std::exception& e) {
      // A part of the message is enough, since the exception types differ and some messages add
      // the line that was being read.
      EXPECT_NE(std::string(e.what()).find(mensaje), std::string::npos) << e.what();
    }
  }
}

TEST_F(PrintCronVarsTest, ColourTexts) {
  const std::pair<std::string, TColor> casos[] = {
      {"clRed", 0x0000FF}, {"CLBLUE", 0xFF0000}, {"$00FF00", 0x00FF00}, {"255", 255}, {"536870912", kColorSinCambio},
  };
  for (const auto& [s, c] : casos) {
    EXPECT_EQ(StringToColor(s), c) << s;
    // The text may change on the way, as 255 turns into clRed, but the colour must not.
    EXPECT_EQ(StringToColor(ColorToString(c)), c) << s;
  }
  EXPECT_EQ(ColorToString(0x0000FF), "clRed");
  // A colour without a name is written as $ and eight hexadecimal digits.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  // Refused: no digits at all, a digit that is not hexadecimal, a negative number, more than eight
  // hexadecimal digits and an unknown name.
  for (const char* s : {"", "$", "$1G", "-1", "$123456789", "rojo"}) EXPECT_THROW(StringToColor(s), EConvertError) << s;
}

TEST_F(PrintCronVarsTest, WhatThePrintersWrite) {
  TExcelFile xf;
  xf.nota = "resumen";
  // Three titles for five chronicles: the printer fills in the rest by position, starting at
  // Cron_4.
  leer("matrizDeDatos\ta\tm\tt\te\t3\tc1\tc2\tc3\t12\t2\tFalse\tTrue\tT\tT\t0\t1")->Imprimir(xf);
  const TDAofString cabecera{"paso", "", "c1", "c2", "c3", "Cron_4", "Cron_5"};
  for (size_t c = 0; c < cabecera.size(); ++c)
    EXPECT_EQ(xf.hoja().leerTexto(2, static_cast<int32_t>(c) + 1), cabecera[c]);
  // Row 4 is the second step and column 7 the fifth chronicle, so the value is 10 * 1 + 4.
  EXPECT_EQ(xf.hoja().leerTexto(4, 7), "14");
  EXPECT_EQ(xf.graficos.size(), 1u);

  try {
    // Six titles for five chronicles. The surplus title is named in the message, and the sheet
    // count after the handler shows that the check runs before a sheet is added.
    leer("matrizDeDatos\ta\tm2\tt\te\t6\t1\t2\t3\t4\t5\tsexto\t12\t2\tF\tF\tT\tT\t0\t1")->Imprimir(xf);
    ADD_FAILURE();
  } catch (const EDatosErroneos& e) {
    EXPECT_NE(std::string(e.what()).find("Especificó más titulos de columnas"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find(", sexto"), std::string::npos);
  }
  EXPECT_EQ(xf.hojas.size(), 1u);

  // "desv" of 2, 4, 6 is 2, the standard deviation under its caption.
  TCronVar& b = var(1);
  // b gets a new shape, one step of three chronicles, in the same object. The printer created
  // below finds it by name and prints the new values.
  b.inicializar(3, 1, EncodeDate(2020, 1, 1), 24);
  for (int32_t j = 0; j < 3; ++j) b.setValor(0, j, 2.0 * (j + 1));
  leer(
      "CompararValoresMultiplesCronVars\t1\tb\tdis\tpri\tclRed\tc\tt\te\t12\t2\tdesv\t0\t\"\"\ttiempo\tnil\t"
      "True\t1\tFalse\tT\tT\t0\t1\t\"\"\t12\t2\tT\tT\t0\t1")
      ->Imprimir(xf);
  // The first two columns are the step and the date, so the single variable falls in column 3.
  EXPECT_EQ(xf.hoja().leerTexto(2, 3), "b_DesvE");
  EXPECT_EQ(xf.hoja().leerTexto(3, 3), "2");
}

TEST_F(PrintCronVarsTest, CheckedBeforePrinting) {
  // This variable is deliberately left without inicializar, the state that Chequear has to report.
  lector.cronVars.push_back(std::make_unique<TCronVar>("vacia"));
  TDAofString m;
  // Problems are collected as messages instead of thrown, so one pass can report several.
  leer("histograma\tvacia\th\tt\te\t12\t2\tF\tF\tT\tT\t0\tF\tT\tT\t0\t1")->Chequear(m);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0],
            "La cronVar \"vacia\" no ha sido inicializada. Asegurese de que \"vacia\" sea el resultado de al menos una "
            "cronOper o una postOper.");
  // Emptied between printers so that each count belongs to a single one.
  m.clear();
  leer(
      "CompararValoresMultiplesCronVars\t2\ta\tdis\tpri\t0\tvacia\tdis\tpri\t0\tc\tt\te\t12\t2\tprom\t0\t\"\"\t"
      "CronVar\tnil\tTrue\t1\tFalse\tT\tT\t0\t1\t\"\"\t12\t2\tT\tT\t0\t1")
      ->Chequear(m);
  // Two separate problems: vacia has no values, and the CronVar axis names nil, that is, no
  // variable.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NE(m[1].find("\"nil\""), std::string::npos);
  m.clear();
  leer("matrizDeDatos\ta\tm\tt\te\t0\t12\t2\tF\tF\tT\tT\t0\t1")->Chequear(m);
  // An initialised variable with no titles given is a valid request and adds no message.
  EXPECT_TRUE(m.empty());
}

TEST_F(PrintCronVarsTest, ScriptFiles) {
  CarpetaTemporal tmp;
  TExcelFile xf;
  xf.nota = "plantilla";
  // The folder does not exist yet, so the files found in it later also show that the printer
  // creates it.
  const std::string carpeta = tmp / "sub";
  const std::string linea =
      "Script_R_Octave_Matlab\t2\ta\tb\t" + carpeta + "\tguion\tsummary%28a%29%0Ahist%28b%29\tR\tTrue\tTrue";
  auto p = leerComo<TPrintCronVar_R>(linea);
  p->Imprimir(xf);
  // The line asks for True True, yet both flags are false once Imprimir has returned.
  EXPECT_FALSE(p->ejecutar);
  EXPECT_FALSE(p->cerrar);
  // Each variable gives two files, its values and its _def companion, and the script loads both.
  for (const char* f : {"a.csv", "a_def.csv", "b.csv", "b_def.csv", "guion.R"})
    EXPECT_TRUE(fs::exists(fs::path(carpeta) / f)) << f;
  const std::string s = leerArchivo(carpeta + "/guion.R");
  const std::string fecha = "# Fecha: ";
  // The date line changes from run to run, so it is cut out from its start to its line end and the
  // rest is compared exactly.
  const size_t i = s.find(fecha), j = s.find('\n', i);
  ASSERT_NE(i, std::string::npos);
  EXPECT_EQ(s.substr(0, i) + s.substr(j + 1),
            "# plantilla\n# Inicio R script generado por Zelbar\n# Versión Zelbar: _176\n"
            "setwd(\"" +
                carpeta +
                "\")\n"
                "a <- as.matrix( read.table( \"a.csv\",  skip=0, header=FALSE, sep=\",\", dec=\".\" )) \n"
                "a_def <- read.table( \"a_def.csv\",  skip=0, header=FALSE, sep=\",\", dec=\".\" ) \n"
                "b <- as.matrix( read.table( \"b.csv\",  skip=0, header=FALSE, sep=\",\", dec=\".\" )) \n"
                "b_def <- read.table( \"b_def.csv\",  skip=0, header=FALSE, sep=\",\", dec=\".\" ) \n"
                "summary(a)\nhist(b)\n");

  // Octave changes the extension to .m, the folder command to cd and the loading to csvread.
  leer("r\t1\ta\t" + carpeta + "\tg2\tdisp%28a%29\tOctave\tT\tT")->Imprimir(xf);
  const std::string m = leerArchivo(carpeta + "/g2.m");
  EXPECT_NE(m.find("# Inicio Octave script generado por Zelbar\n"), std::string::npos);
  EXPECT_NE(m.find("cd \"" + carpeta + "\"\na= csvread( \"a.csv\" ); \na_def= csvread( \"a_def.csv\" ); \ndisp(a)\n"),
            std::string::npos)
      << m;
  // The close flag is True in this line, but the script must not end the session by itself.
  EXPECT_EQ(m.find("exit"), std::string::npos);

  const std::string otra = tmp / "otra";
  try {
    // The script type is matched with its case, so a lower case r is refused although the keyword
    // r in the first field is valid.
    leer("r\t1\ta\t" + otra + "\tg3\tx\tr")->Imprimir(xf);
    ADD_FAILURE();
  } catch (const EDatosErroneos& e) {
    EXPECT_STREQ(e.what(), "TPrintCronVar_R, tipo script desconocido: r");
  }
  // The type is checked before anything is created, so a refused script leaves no empty folder
  // behind.
  EXPECT_FALSE(fs::exists(otra));
}

}  // namespace
}  // namespace zelbar
