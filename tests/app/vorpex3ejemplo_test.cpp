// The bundled example through the command-line run with vorpex3=excel and
// vorpex3=html: its template's workbook is written beside the scenario and
// listed, and the lake's volumes in it are the ones of the results file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "app/correrescenario.h"
#include "postpro/tvorpex.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/lecturapython.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;

// "sheet\trow\tcolumn" -> value of the cells read back.
std::map<std::string, std::string> porCelda(const std::set<std::string>& lineas) {
  std::map<std::string, std::string> r;
  for (const std::string& l : lineas) {
    size_t p = 0;
    // Stops at the third tab, so the text before it is the whole key. The value is the fifth
    // field, the fourth being skipped: "Volumen\t3\t4\tn\t7.5" gives key "Volumen\t3\t4" and value
    // "7.5". Lines with fewer than three tabs are dropped.
    for (int k = 0; k < 3 && p != std::string::npos; ++k) p = l.find('\t', p + 1);
    if (p == std::string::npos) continue;
    const size_t q = l.find('\t', p + 1);
    r[l.substr(0, p)] = l.substr(q + 1, l.find('\t', q + 1) - q - 1);
  }
  return r;
}

TEST(Vorpex3DelEjemplo, LaOpcionDelPrograma) {
  // The format is matched without regard to case and stored in lower case. An empty value is
  // accepted and equals the default, while the bare word without "=" is refused. For refused
  // arguments the stored value is not checked.
  const struct {
    const char* arg;
    bool vale;
    std::string vorpex3;
  } casos[] = {{"ncronicas=2", true, ""},  {"vorpex3=excel", true, "excel"}, {"vorpex3=HTML", true, "html"},
               {"vorpex3=pdf", false, ""}, {"vorpex3", false, ""},           {"vorpex3=", true, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arg);
    const char* argv[] = {"zelbar", "sala=x.ese", c.arg};
    TArgumentosCorrida a;
    std::string error;
    EXPECT_EQ(leerArgumentosCorrida(3, argv, a, error), c.vale) << error;
    if (c.vale) {
      EXPECT_EQ(a.vorpex3, c.vorpex3);
    }
  }
}

TEST(Vorpex3DelEjemplo, ElLibroTieneLosVolumenesDelArchivoDeResultados) {
  CarpetaTemporal tmp;
  // The scenario is copied under its own name, vx3ej, which also names the results folder below
  // and begins the workbook's name, so this run does not mix with runs of the example under its
  // usual name.
  for (const char* f : {"hidrotermico.ese", "gas_base.bin", "resumen.txt"})
    fs::copy_file(fs::path(ZELBAR_EJEMPLOS) / f, tmp.ruta / (std::string(f) == "hidrotermico.ese" ? "vx3ej.ese" : f));
  const fs::path resultados = fs::path(ZELBAR_PROGRAMA).parent_path().parent_path() / "rundir" / "vx3ej";
  struct TLimpiar {
    fs::path p;
    // The destructor also runs when an ASSERT leaves the test early. The error_code overload keeps
    // a failed removal from throwing out of it.
    ~TLimpiar() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } limpiar{resultados};

  for (const auto& [opcion, ext] : {std::pair{"excel", ".xlsx"}, std::pair{"html", ".html"}}) {
    SCOPED_TRACE(opcion);
    const std::string libro = tmp / ("vx3ej_resumen_Base" + std::string(ext));
    // Paths are quoted for the shell. Standard input is closed and the error stream discarded, so
    // out holds only what the program prints to standard output.
    const std::string out = pruebas::salidaDe("'" + std::string(ZELBAR_PROGRAMA) + "' sala='" + (tmp / "vx3ej.ese") +
                                              "' ncronicas=3 vorpex3=" + opcion + " <&- 2>/dev/null");
    EXPECT_NE(out.find("Libro: " + libro + "\n"), std::string::npos) << out;
    const auto celdas = porCelda(std::string(ext) == ".xlsx" ? pruebas::leerXLSX(libro) : pruebas::leerHTML(libro));

    TResultadosSim_MultiARchivo r(resultados.string() + "/vorpex_31_Base_d*.xlt");
    const TDAofNInt vol = r.IndicesVariable("Lago", "Vol");
    int32_t filas = 0;
    while (!r.FinDeArchivo()) {
      r.LeerPaso();
      const int32_t paso = static_cast<int32_t>(r.fila[0]);
      // Cells are offset by two in both directions: step 5 with kCronica 2 is looked up at row 7,
      // column 4.
      const std::string clave = "Volumen\t" + std::to_string(paso + 2) + "\t" + std::to_string(r.kCronica + 2);
      ASSERT_TRUE(celdas.count(clave)) << clave;
      const double x = r.fila[static_cast<size_t>(vol[0])];
      // The tolerance is relative for volumes above 1 and an absolute 1e-9 below that, so values
      // near zero don't demand an impossible match.
      EXPECT_NEAR(std::stod(celdas.at(clave)), x, 1e-9 * std::max(1.0, std::fabs(x))) << clave;
      ++filas;
    }
    // Three chronicles of 52 steps make 156 rows. Without this count, a results file with no steps
    // would pass the loop with nothing compared.
    EXPECT_EQ(filas, 3 * 52);
  }
}

}  // namespace
}  // namespace zelbar
