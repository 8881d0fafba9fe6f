// The bundled example run by the command-line run with a results template
// and publishing only what templates use: the reservoir's volume is the one
// actor column written, the template's unknown index is a warning, and the
// results file reads back whole through the post-processing readers (50
// chronicles of 52 weekly steps, the room's columns through "-").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/correrescenario.h"
#include "model/carpetas.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/tvorpex.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;

namespace {

// Replaces the first occurrence in its own copy of the text. Text that is not found throws, so a
// change in the example's wording or spacing stops the test instead of letting it run on unedited
// input.
std::string reemplazar(std::string texto, const std::string& de, const std::string& a) {
  const size_t p = texto.find(de);
  if (p == std::string::npos) throw std::runtime_error("no está en el ejemplo: " + de);
  return texto.replace(p, de.size(), a);
}

// The results of this test go to its own folder, whatever the outcome.
class CarpetaDeTrabajo {
 public:
  // The folder is set through a free function and so outlives this object; the destructor puts
  // back the empty one, also when the run throws.
  explicit CarpetaDeTrabajo(const std::string& c) { setDir_Trabajo(c); }
  ~CarpetaDeTrabajo() { setDir_Trabajo(""); }
  // A copy's destructor would reset the folder while the first object still needs it.
  CarpetaDeTrabajo(const CarpetaDeTrabajo&) = delete;
  CarpetaDeTrabajo& operator=(const CarpetaDeTrabajo&) = delete;
};

}  // namespace

// Runs an edited copy of the example, then reads its results twice: directly, row by row, and
// through the template reader, whose columns must agree with the first reading.
TEST(PlantillasDelEjemplo, SoloLoQueLaPlantillaUsaYSeLeeEntero) {
  CarpetaTemporal tmp;
  const std::string resultados = tmp / "resultados";
  std::filesystem::create_directories(resultados);
  const std::string plantilla = tmp / "plantilla.txt";
  // Each index line gives a name, an actor and a variable, with "-" as the actor for the room's
  // own columns. The line "nada" asks for a variable that Lago does not publish, to bring out the
  // warning.
  escribirArchivo(
      plantilla,
      "VERSION=17\n+Vorpex\n{$carpetaCorrida}vorpex_{$semillaSim}_{$escenario}_d*.xlt\n-Vorpex\n"
      "+Fechas\n{$fechaIniSim}\n{$fechaFinSim}\n-Fechas\n+Indices\nvol\tLago\tVol\t1\n"
      "cp\t-\tCPDirecto\t1\nnada\tLago\tnoExiste\t1\n-Indices\n+CronVars\n-CronVars\n+CronOpers\n-CronOpers\n"
      "+PostOpers\n-PostOpers\n+PrintCronVars\n-PrintCronVars\n");
  std::string sala = leerArchivo(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese");
  sala = reemplazar(sala, "publicarSoloVariablesUsadasEnVorpex3= 0;", "publicarSoloVariablesUsadasEnVorpex3= 1;");
  // This template in place of the example's own.
  sala = reemplazar(sala, "      nombre= resumen;\n      activa= 1;\n      archi= resumen.txt;",
                    "      nombre= P0;\n      activa= 1;\n      archi= " + plantilla + ";");
  const std::string ruta = tmp / "ejemplo.ese";
  escribirArchivo(ruta, sala);

  std::vector<std::string> avisos;
  // The sink keeps a reference to avisos, which is therefore declared before it and outlives the
  // run.
  const TSumideroAdvertencias sumidero{.advertencia = [&](const std::string& m) { avisos.push_back(m); }};
  {
    // The block ends the working folder's use before the results are read, so the reader below is
    // given the full path.
    const CarpetaDeTrabajo trabajo(resultados);
    TArgumentosCorrida a;
    a.sala = ruta;
    correrEscenario(a, false, &sumidero);
  }
  // The whole message must match, but other warnings may stand beside it.
  EXPECT_NE(std::find(avisos.begin(), avisos.end(),
                      "ERROR en plantilla Vorpex3: " + plantilla +
                          ", el índice : noExiste no corresponde a ninguna variable publicada."),
            avisos.end());

  TResultadosSim_MultiARchivo r(resultados + "/vorpex_31_Base_d*.xlt");
  // The macros became 31 and Base, and the "*" stands for the chronicle range, 1 to 50, in a
  // single file.
  EXPECT_EQ(r.archivos, std::vector<std::string>{"vorpex_31_Base_d00001a00050h0.xlt"});
  EXPECT_EQ(r.NCronicas(), 50);
  EXPECT_EQ(r.NPasos(), 52);
  std::set<std::string> deActores;
  // The first two columns are passed over; among the rest, an owner other than "-" is an actor.
  for (size_t c = 2; c < r.encabezado->propietarios.size(); ++c)
    if (r.encabezado->propietarios[c] != "-")
      deActores.insert(r.encabezado->propietarios[c] + "." + r.encabezado->nombres[c]);
  EXPECT_EQ(deActores, std::set<std::string>{"Lago.Vol"});
  const TDAofNInt vol = r.IndicesVariable("Lago", "Vol");
  const TDAofNInt cp = r.IndicesVariable("-", "CPDirecto");
  const TDAofNInt cf = r.IndicesVariable("-", "CF_AlInicioDelPaso");
  // The loop below uses vol[0], so the test must stop here if the column was not found.
  ASSERT_EQ(vol.size(), 1u);
  int32_t filas = 0, cronica = 0;
  double volMin = INFINITY, cpTotal = 0;
  while (!r.FinDeArchivo()) {
    r.LeerPaso();
    ++filas;
    // A row with step 1 opens a chronicle, whose number must be one above the last.
    if (r.fila[0] == 1) {
      EXPECT_EQ(r.kCronica, cronica + 1);
      cronica = r.kCronica;
    }
    // Steps restart at 1 after 52: row 52 gives 51 % 52 + 1 = 52, and row 53 gives 52 % 52 + 1 =
    // 1.
    EXPECT_EQ(r.fila[0], (filas - 1) % 52 + 1);
    volMin = std::min(volMin, r.fila[static_cast<size_t>(vol[0])]);
    cpTotal += r.Suma(cp);
    EXPECT_TRUE(std::isfinite(r.Suma(cf)));
  }
  // 2600 rows. With no rows volMin would stay infinite and pass its check, so this count is what
  // proves that data was read.
  EXPECT_EQ(filas, 50 * 52);
  EXPECT_EQ(cronica, 50);
  EXPECT_GE(volMin, 0.0);
  EXPECT_GT(cpTotal, 0.0);

  // The post-processing's reading of the same template, its macros filled.
  std::string t = leerArchivo(plantilla);
  // The run filled these macros in memory and left the template file as it was, so the test writes
  // the values in before the reader gets it.
  t = reemplazar(t, "{$carpetaCorrida}vorpex_{$semillaSim}_{$escenario}_d*.xlt", resultados + "/vorpex_31_Base_d*.xlt");
  t = reemplazar(t, "{$fechaIniSim}", "2021-01-01");
  t = reemplazar(t, "{$fechaFinSim}", "2022-01-01");
  // Without this line two indices remain, vol and cp, in the template's order.
  t = reemplazar(t, "nada\tLago\tnoExiste\t1\n", "");
  escribirArchivo(plantilla, t);
  TLectorVorpex3Defs lector;
  lector.LeerDefiniciones(plantilla, true, false);
  ASSERT_EQ(lector.indices.size(), 2u);
  EXPECT_EQ(lector.indices[0]->columnas, vol);
  EXPECT_EQ(lector.indices[1]->columnas, cp);
  EXPECT_EQ(lector.kPasoIni, 1);
  // The two dates are 365 days apart, one more than 52 weeks, so the last step is 53 while the
  // horizon keeps its 52 steps.
  EXPECT_EQ(lector.kPasoFin, 53);
  EXPECT_EQ(lector.contexto.nPasosHorizonte, 52);
}
