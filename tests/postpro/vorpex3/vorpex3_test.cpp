// The programs as the hand-off starts them: arguments, exit codes, messages,
// the workbook written (read back by python3) or not written, standard input
// closed.
#include "postpro/vorpex3/vorpex3.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/fechas.h"
#include "numerics/formatos.h"
#include "postpro/lectorvorpex3defs.h"
#include "tests/postpro/resultadosprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/lecturapython.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;
using pruebas::TArchivoPrueba;

// What one run of a program leaves behind: exit code and both output streams. The -1 is a code
// that the tests here don't expect.
struct TSalida {
  int codigo = -1;
  std::string out, err;
};

// Googletest builds a new fixture for each test, so tmp is a fresh folder each time and a workbook
// found there was written by that test.
class Vorpex3Test : public ::testing::Test {
 protected:
  // The program with standard input closed, in its own folder.
  TSalida correr(const std::string& programa, const std::string& argumentos) {
    const std::string carpeta = fs::path(programa).parent_path().string();
    // The arguments go to the shell as given, so callers quote them. The redirections belong to
    // the program and are opened after the cd, so a relative tmp would point into the program's
    // folder.
    const std::string c = "cd '" + carpeta + "' && '" + programa + "' " + argumentos + " <&- >'" + (tmp / "out") +
                          "' 2>'" + (tmp / "err") + "'";
    const int st = std::system(c.c_str());
    TSalida s;
    // system returns a wait status, not an exit code; the macros take the code out of it, such as
    // 2 for wrong usage.
    s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    s.out = leerArchivo(tmp / "out");
    s.err = leerArchivo(tmp / "err");
    return s;
  }
  // One results set of 2 chronicles x 3 daily steps from 2021-01-01, and a
  // template on it with the given operations and printers.
  std::string plantilla(const std::string& cronOpers, const std::string& prints) {
    TArchivoPrueba a;
    escribirArchivo(tmp / a.nombre(), a.texto());
    // Both arguments are pasted straight in front of a closing mark, so each line in them has to
    // end in a newline. The variables a and b are declared here but hold nothing until an
    // operation fills them.
    const std::string t = "VERSION=17\n+Vorpex\n" + tmp.ruta.string() +
                          "/vorpex_7_base_d*.xlt\n-Vorpex\n+Fechas\n2021-01-01\n2021-01-04\n-Fechas\n"
                          "+Indices\ni G P 1\n-Indices\n+CronVars\na\nb\n-CronVars\n+CronOpers\n" +
                          cronOpers + "-CronOpers\n+PostOpers\n-PostOpers\n+PrintCronVars\n" + prints +
                          "-PrintCronVars\n";
    const std::string ruta = tmp / "base_Base_resumen.txt";
    escribirArchivo(ruta, t);
    return ruta;
  }
  // The name ends in .xls and a stray double quote, the form the hand-off passes. Inside the
  // callers' single quotes the shell leaves that character alone.
  std::string libro() const { return tmp / "base_resumen_Base.xls\""; }

  CarpetaTemporal tmp;
};

// The ending with its quote is replaced by the program's own extension; a name without that ending
// simply gets the extension added.
TEST(NombreLibro, FromTheHandOffsArgument) {
  EXPECT_EQ(nombreLibroSalida("/d/x_r_B.xls\"", false), "/d/x_r_B.xlsx");
  EXPECT_EQ(nombreLibroSalida("/d/x_r_B.xls\"", true), "/d/x_r_B.html");
  EXPECT_EQ(nombreLibroSalida("/d/x", false), "/d/x.xlsx");
}

TEST_F(Vorpex3Test, WrongArguments) {
  for (const char* p : {ZELBAR_VORPEX3, ZELBAR_VORPEX3_HTML})
    for (const std::string a : {"", "a b", "a b c d", "'' _no_cerrar_ x"}) {
      // Three non-empty arguments are needed: none, two, four, and three with an empty first one
      // all end in the usage text and code 2, apart from the 1 of a run that fails.
      const TSalida s = correr(p, a);
      EXPECT_EQ(s.codigo, 2) << p << " " << a;
      EXPECT_NE(s.err.find("Uso: "), std::string::npos);
    }
}

TEST_F(Vorpex3Test, BadLineNamesTemplateAndLine) {
  const std::string t = plantilla("", "matrizDeDatos\ta\tm\tt\te\t0\t12\t2\tF\tF\tT\tT\t0\t1\ntabla\ta\n");
  const TSalida s = correr(ZELBAR_VORPEX3, "'" + t + "' _no_cerrar_ '" + libro() + "'");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.err.find("Tipo de PrintCronVar desconocido \"tabla\""), std::string::npos) << s.err;
  EXPECT_NE(s.err.find(t), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("línea: 22"), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(tmp / "base_resumen_Base.xlsx"));
}

TEST_F(Vorpex3Test, EveryUnfilledVariableIsReportedAndNothingWritten) {
  // No operation fills a or b. Both have to be named in one run, so the check can't stop at the
  // first, and it has to come before any output, the text files of h included.
  const std::string t = plantilla("",
                                  "histograma_text\ta\th\tt\te\t12\t2\tF\tT\tT\tT\t0\n"
                                  "HistogramaGlobal\tb\tg\tt\te\t12\t2\t0\t10\t11\n");
  const TSalida s = correr(ZELBAR_VORPEX3_HTML, "'" + t + "' _no_cerrar_ '" + libro() + "'");
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.err.find("La cronVar \"a\" no ha sido inicializada."), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("La cronVar \"b\" no ha sido inicializada."), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(tmp / "base_resumen_Base.html"));
  EXPECT_FALSE(fs::exists(tmp / "h_rpex.xlt"));
  EXPECT_FALSE(fs::exists(tmp / "h.xlt"));
}

TEST_F(Vorpex3Test, NoPrintersAnEmptyWorkbook) {
  const std::string t = plantilla("", "");
  // Each program is run on the same template and must name its own workbook on standard output.
  for (const auto& [p, ext] : {std::pair{ZELBAR_VORPEX3, ".xlsx"}, std::pair{ZELBAR_VORPEX3_HTML, ".html"}}) {
    const TSalida s = correr(p, "'" + t + "' _no_cerrar_ '" + libro() + "'");
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("base_resumen_Base" + std::string(ext)), std::string::npos) << s.out;
    EXPECT_TRUE(fs::exists(tmp / ("base_resumen_Base" + std::string(ext))));
  }
}

// Through the chronicle operations, the numbers of the results file reach
// the spreadsheet.
TEST_F(Vorpex3Test, ResultsReachTheWorkbook) {
  // The index i selects G's P, and suma puts its sum into a for each chronicle and step, which the
  // two printers then use.
  const std::string t = plantilla("suma\ta\ti\n",
                                  "matrizDeDatos\ta\tm\tt\te\t0\t12\t2\tT\tT\tT\tT\t0\t1\n"
                                  "CompararValoresMultiplesCronVars\t1\ta\tdis\tpri\tclRed\tc\tt\te\t12\t2\tprom\t0\t"
                                  "\"\"\ttiempo\tnil\tTrue\t1\tTrue\tT\tT\t0\t1\t\"\"\t12\t2\tT\tT\t0\t1\n");
  const TSalida s = correr(ZELBAR_VORPEX3, "'" + t + "' _no_cerrar_ '" + libro() + "'");
  // Stops here on failure, since reading back a workbook that wasn't written would only hide the
  // program's own message.
  ASSERT_EQ(s.codigo, 0) << s.err;
  const std::set<std::string> celdas = pruebas::leerXLSX(tmp / "base_resumen_Base.xlsx");
  // a at chronicle c and step s is G's P_P1 + P_P2 there.
  auto valor = [](int32_t c, int32_t k) { return TArchivoPrueba::valor(c, k, 1) + TArchivoPrueba::valor(c, k, 2); };
  for (int32_t k = 1; k <= 3; ++k) {
    // Two lines stand above the data, so step 1 is on row 3.
    const std::string fila = std::to_string(k + 2);
    EXPECT_TRUE(celdas.count("m\t" + fila + "\t2\td\t" + TArchivoPrueba::fechaYMD(k - 1) + " 00:00:00")) << k;
    // Dates take column 2, so chronicle 1 is in column 3 and chronicle 2 in column 4. For step 1
    // they hold 111 + 112 = 223 and 211 + 212 = 423.
    for (int32_t c = 1; c <= 2; ++c)
      EXPECT_TRUE(celdas.count("m\t" + fila + "\t" + std::to_string(c + 2) + "\tn\t" +
                               FloatToStrF(valor(c, k), TFloatFormat::ffFixed, 15, 1)))
          << k << " " << c;
    // Column 5 is the mean over the chronicles, (223 + 423) / 2 = 323 for step 1. One decimal
    // gives "323.0", the form in which python prints the number.
    EXPECT_TRUE(celdas.count("m\t" + fila + "\t5\tn\t" +
                             FloatToStrF((valor(1, k) + valor(2, k)) / 2, TFloatFormat::ffFixed, 15, 1)));
  }
  EXPECT_TRUE(celdas.count("hojas\tm,c,g_m,g_c"));
  EXPECT_TRUE(celdas.count("media\t800\t500"));
}

}  // namespace
}  // namespace zelbar
