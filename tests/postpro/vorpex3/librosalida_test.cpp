// The workbook saved as a spreadsheet and as a page, read back by python3's
// openpyxl and html.parser: sheets, typed cells, dates, percentages, the
// chart images at 800 x 500.
#include "postpro/vorpex3/librosalida.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/fechas.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/lecturapython.h"

// Pango loads fonts on a thread of its own and fontconfig keeps its caches
// for the life of the process: the leak checker is told of them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;

// Two sheets and a chart; a third sheet whose name the spreadsheet would
// take for the first one's.
TExcelFile libroDePrueba() {
  TExcelFile xf;
  xf.nota = "nota";
  xf_agregarHoja(xf, "Datos");
  xf_escribirLinea(xf, "# costo <y> & \"más\"");
  xf_escribirTexto(xf, "paso");
  xf_escribirTexto(xf, "");
  xf_escribirTexto(xf, "v");
  xf_nuevaLinea(xf);
  const NReal dia = EncodeDate(2020, 1, 15);
  for (int32_t k = 0; k < 2; ++k) {
    xf_escribirTexto(xf, std::to_string(k + 1));
    xf_escribirNReal(xf, dia + 0.5 * k);
    xf_escribirNReal(xf, k == 0 ? 2.5 : -1e-3);
    xf_nuevaLinea(xf);
  }
  xf_fijarRango(xf, 3, 2, 3, 2);
  xf_formatearRango(xf, "yyyy-MM-dd");
  xf_fijarRango(xf, 4, 2, 4, 2);
  xf_formatearRango(xf, "yyyy-MM-dd hh");
  xf_graficar(xf, "Datos", 2, 3, 2, 4);
  xf_agregarHoja(xf, "Pct");
  xf_escribirNReal(xf, 0.25);
  xf_escribirTexto(xf, "1e999");  // not a finite number: a text
  xf_fijarRango(xf, 1, 1, 1, 1);
  xf_formatearRango(xf, "0%");
  xf_agregarHoja(xf, "datos");
  xf_escribirTexto(xf, "otra");
  return xf;
}

TEST(LibroSalida, FormatsTranslate) {
  const std::pair<std::string, std::string> casos[] = {
      {"", ""}, {"yyyy-MM-dd", "dd/mm/yyyy"}, {"dd/mm/yyyy hh", "dd/mm/yyyy hh:mm"}, {"0%", "0%"}, {"0.00", "0.00"}};
  for (const auto& [f, esperado] : casos) EXPECT_EQ(formatoPlanilla(f), esperado) << f;
}

TEST(LibroSalida, SpreadsheetReadBack) {
  CarpetaTemporal tmp;
  TExcelFile xf = libroDePrueba();
  const std::string f = tmp / "libro.xlsx";
  guardarXLSX(xf, f);
  const std::set<std::string> esperado{
      "Datos\t1\t1\ts\t# costo <y> & \"más\"",
      "Datos\t2\t1\ts\tpaso",
      "Datos\t2\t3\ts\tv",
      "Datos\t3\t1\tn\t1.0",
      "Datos\t3\t2\td\t2020-01-15 00:00:00",
      "Datos\t3\t3\tn\t2.5",
      "Datos\t4\t1\tn\t2.0",
      "Datos\t4\t2\td\t2020-01-15 12:00:00",
      "Datos\t4\t3\tn\t-0.001",
      "Pct\t1\t1\tn\t0.25",
      "Pct\t1\t2\ts\t1e999",
      "datos_2\t1\t1\ts\totra",
      "hojas\tDatos,Pct,datos_2,g_Datos",
      "media\t800\t500",
  };
  EXPECT_EQ(pruebas::leerXLSX(f), esperado);
  // The percentage keeps its format.
  EXPECT_EQ(pruebas::correrPython("import sys, openpyxl\n"
                                  "print(openpyxl.load_workbook(sys.argv[1])['Pct']['A1'].number_format)",
                                  f),
            "0%\n");
}

TEST(LibroSalida, PageReadBack) {
  CarpetaTemporal tmp;
  TExcelFile xf = libroDePrueba();
  const std::string f = tmp / "libro.html";
  guardarHTML(xf, f);
  const NReal dia = EncodeDate(2020, 1, 15);
  const std::set<std::string> esperado{
      "Datos\t1\t1\ts\t# costo <y> & \"más\"",
      "Datos\t2\t1\ts\tpaso",
      "Datos\t2\t3\ts\tv",
      "Datos\t3\t1\tn\t1.0\t1",
      "Datos\t3\t2\tn\t" + std::to_string(static_cast<int>(dia)) + ".0\t15/01/2020",
      "Datos\t3\t3\tn\t2.5\t2.5",
      "Datos\t4\t1\tn\t2.0\t2",
      "Datos\t4\t2\tn\t" + std::to_string(static_cast<int>(dia)) + ".5\t15/01/2020 12:00",
      "Datos\t4\t3\tn\t-0.001\t-0.001",
      "Pct\t1\t1\tn\t0.25\t25%",
      "Pct\t1\t2\ts\t1e999",
      "datos\t1\t1\ts\totra",
      "img\tg_Datos\t800\t500",
  };
  EXPECT_EQ(pruebas::leerHTML(f), esperado);
}

TEST(LibroSalida, UnwritableFileRaisesAndLeavesNothing) {
  CarpetaTemporal tmp;
  TExcelFile xf = libroDePrueba();
  const std::string f = tmp / "falta/libro.xlsx";
  EXPECT_THROW(guardarXLSX(xf, f), std::runtime_error);
  EXPECT_THROW(guardarHTML(xf, tmp / "falta/libro.html"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(tmp / "falta"));
}

}  // namespace
}  // namespace zelbar
