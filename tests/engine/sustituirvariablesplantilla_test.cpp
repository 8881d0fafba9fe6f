// Results templates after a run: the six run variables with the first saved
// step's date, the expanded copy's name, and the hand-off to a stand-in
// post-processing program (a shell script that records its arguments and
// folder): the arguments byte for byte, the child's folder, the caller's
// folder unchanged, and every way the program can fail named with its path.
#include "engine/sustituirvariablesplantilla.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

// The order of the fields and the final newline matter: the checks compare the whole expanded
// text, so a variable added here needs its value in the expected string too.
const std::string kSeisVariables =
    "{$carpetaCorrida}|{$escenario}|{$semillaSim}|{$nCronicasSim}|{$fechaIniSim}|{$fechaFinSim}\n";

// Each test gets a new fixture, hence its own temporary folder, room and template, and may change
// the dates or rewrite the template without touching the others.
class PlantillaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sala = prueba::salaVacia();
    sala->archiSala = "/data/casos/Base.ese";
    sala->dirSala = "/data/casos/";
    // The slash at the end is kept in the expansion: the expected text has the folder, "/" and
    // then the first separator.
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
    sala->globs_->NCronicasSim = 7;
    pruebas::escribirArchivo(plantilla, kSeisVariables);
  }
  TGlobs& g() { return *sala->globs_; }

  // Declared before the paths built from it, since members are initialised in declaration order.
  pruebas::CarpetaTemporal tmp;
  std::unique_ptr<TSalaDeJuego> sala;
  const std::string plantilla = tmp / "resumen.txt";
  TSustituirVariablesPlantilla sustituir;
};

// The expected start is the first step start not before the saved date, and never before the
// simulation's own start. With 24-hour steps from 2021-01-01, 2.5 days rounds up to 3 steps,
// 2021-01-04; with 168-hour steps, 15 days rounds up to 3 weeks, 2021-01-22.
TEST_F(PlantillaTest, LasSeisVariablesEnLaCopiaExpandida) {
  struct Caso {
    const char* nombre;
    // Hours of each time band; their sum is the step, so {6, 6} is a 12-hour step and a date 0.25
    // days in moves on to 12:00.
    TDAofNReal durpos;
    double guardaMenosIni;  // days
    const char* fechaIniSim;
  } casos[] = {
      {"dos pasos y medio", {24.0}, 2.5, "2021-01-04"},
      {"la misma fecha", {24.0}, 0.0, "2021-01-01"},
      {"antes del inicio", {24.0}, -3.0, "2021-01-01"},
      {"medio día", {6.0, 6.0}, 0.25, "2021-01-01 12:00"},
      // Within a minute of a step start, as the simulation compares dates.
      {"semanas, diez segundos después", {168.0}, 14.0 + 10.0 / 86400.0, "2021-01-15"},
      {"semanas, un día después", {168.0}, 15.0, "2021-01-22"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    g().durpos = c.durpos;
    // Kept equal to the size of durpos, which has just been replaced.
    g().NPostes = static_cast<int32_t>(c.durpos.size());
    g().fechaGuardaSim = TFecha(g().fechaIniSim.dt + c.guardaMenosIni);
    const std::string copia = sustituir.sustituirVariables(plantilla, *sala, "Alto", "resumen", 31);
    EXPECT_EQ(copia, tmp / "Base_Alto_resumen.txt");
    EXPECT_EQ(pruebas::leerArchivo(copia), tmp.ruta.string() + "/|Alto|31|7|" + c.fechaIniSim + "|2022-01-01\n");
  }
}

TEST_F(PlantillaTest, EntradasQueNoSirven) {
  // Returns the error's text, or "sin error" when nothing is thrown, so a missing error shows up
  // as a failed comparison.
  auto mensaje = [&](const std::string& p, const std::string& escenario = "Alto") {
    try {
      sustituir.sustituirVariables(p, *sala, escenario, "resumen", 31);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("sin error");
  };
  EXPECT_EQ(mensaje(tmp / "no.txt"),
            "TSustituirVariablesPlantilla.sustituirVariables: no se encuentra el archivo de plantilla \"" +
                (tmp / "no.txt") + "\"");
  EXPECT_NE(mensaje(plantilla, "../x").find("no puede formar parte de un nombre de archivo"), std::string::npos);

  // An unknown name that is the beginning of a known one, carpetaCorrida, must not be taken for
  // it.
  pruebas::escribirArchivo(plantilla, "{$carpeta}\n");
  EXPECT_EQ(mensaje(plantilla), "No encontré definición para la variable: carpeta");

  // The valid template goes back first, or the unknown variable could be reported instead of the
  // date.
  pruebas::escribirArchivo(plantilla, kSeisVariables);
  g().fechaGuardaSim = TFecha(NAN);
  EXPECT_EQ(mensaje(plantilla), "TSustituirVariablesPlantilla: la fecha fechaGuardaSim no es un número (Nan)");
  // Copied while fechaIniSim is still finite; after the next line it would be infinite too, and
  // the error could name the wrong date.
  g().fechaGuardaSim = g().fechaIniSim;
  g().fechaIniSim = TFecha(INFINITY);
  EXPECT_EQ(mensaje(plantilla), "TSustituirVariablesPlantilla: la fecha fechaIniSim no es un número (+Inf)");
}

// A stand-in for the post-processing program: its own path, then each
// argument, NUL-terminated, and its working folder.
void escribirPrograma(const std::string& ruta, const std::string& registro, const std::string& fin = "") {
  // A NUL cannot occur inside an argument, so quotes and spaces stay unambiguous. The first
  // redirection empties the record on each run and the second appends; fin comes last, so the
  // record is complete before the script fails.
  pruebas::escribirArchivo(ruta, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" + registro +
                                     "'\npwd -P >> '" + registro + "'\n" + fin);
  fs::permissions(ruta, fs::perms::owner_all);
}

// Splits at each NUL and keeps what follows the last one: here the folder line with its newline.
std::vector<std::string> trozos(const std::string& texto) {
  std::vector<std::string> r;
  size_t i = 0;
  for (size_t j; (j = texto.find('\0', i)) != std::string::npos; i = j + 1) r.push_back(texto.substr(i, j - i));
  r.push_back(texto.substr(i));
  return r;
}

class EntregaTest : public PlantillaTest {
 protected:
  void SetUp() override {
    PlantillaTest::SetUp();
    fs::create_directory(programas);
    // The folder must exist before canonical is called. The script prints its physical folder, so
    // links in the temporary path have to be resolved here as well.
    carpetaProgramas = fs::canonical(programas).string();
  }
  const std::string programas = tmp / "programas", registro = tmp / "registro";
  std::string carpetaProgramas;
};

TEST_F(EntregaTest, ArgumentosYCarpetaDelPrograma) {
  const fs::path antes = fs::current_path();
  const std::string copia = tmp / "Base_Alto_resumen.txt";
  struct Caso {
    bool html;
    std::string archiSala, dirSala, tercero;
  } casos[] = {
      {false, "/data/casos/Base.ese", "/data/casos/", "/data/casos/Base_resumen_Alto.xls\""},
      {true, "/data/casos/Base.ese", "/data/casos/", "/data/casos/Base_resumen_Alto.xls\""},
      // Beside the caller's folder: the program, elsewhere, gets the whole path.
      {false, "Base.ese", "", (antes / "Base_resumen_Alto.xls\"").string()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tercero + (c.html ? " html" : ""));
    const std::string programa = carpetaProgramas + (c.html ? "/Vorpex3_html" : "/Vorpex3");
    escribirPrograma(programa, registro);
    sala->archiSala = c.archiSala;
    sala->dirSala = c.dirSala;
    // Without the copy of the previous case, the later read proves that this call wrote it.
    fs::remove(copia);
    sustituir.ejecutarPlantilla(plantilla, *sala, "Alto", 17, c.html, carpetaProgramas);
    EXPECT_EQ(trozos(pruebas::leerArchivo(registro)),
              (std::vector<std::string>{programa, copia, "_no_cerrar_", c.tercero, carpetaProgramas + "\n"}));
    EXPECT_NE(pruebas::leerArchivo(copia).find("|Alto|17|7|"), std::string::npos);
    EXPECT_EQ(fs::current_path(), antes);
    // The next case cannot then run the program left by this one.
    fs::remove(programa);
  }
}

TEST_F(EntregaTest, UnProgramaQueFallaSeNombraConSuRuta) {
  const std::string programa = carpetaProgramas + "/Vorpex3";
  // The first two cases fail before the script starts, with the system's error number; the other
  // two start and are told apart by exit code or signal. In the last, $$ is the shell's own
  // process id, so the script kills itself.
  struct Caso {
    const char* nombre;
    std::string fin;  // the script's last lines; empty: no program
    bool ejecutable;
    std::string motivo;
  } casos[] = {
      {"no está", "", true,
       "no se pudo ejecutar " + programa +
           ": uEmuladorWinIPC.DoProcesoHijo: error= 2, No such "
           "file or directory"},
      {"no ejecutable", "exit 0\n", false,
       "no se pudo ejecutar " + programa +
           ": uEmuladorWinIPC.DoProcesoHijo: "
           "error= 13, Permission denied"},
      {"código 3", "exit 3\n", true, programa + " terminó con el código 3"},
      {"señal", "kill -9 $$\n", true, programa + " terminó por la señal 9 (Killed)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove(programa);
    if (!c.fin.empty()) {
      escribirPrograma(programa, registro, c.fin);
      // With no execute bit at all, even root is refused, so the case does not depend on the user
      // running the tests.
      if (!c.ejecutable) fs::permissions(programa, fs::perms::owner_read | fs::perms::owner_write);
    }
    try {
      // The folder has a trailing slash here and none in the other test; the expected path has a
      // single slash either way.
      sustituir.ejecutarPlantilla(plantilla, *sala, "Alto", 31, false, carpetaProgramas + "/");
      ADD_FAILURE() << "sin error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "TSustituirVariablesPlantilla.ejecutarPlantilla: " + c.motivo);
    }
  }
}

}  // namespace
