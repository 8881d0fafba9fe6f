// The results-template reader: versions, tidying and its line numbers,
// comments and markers, quoted parameters, the pattern rewrites, dates and
// the horizon, indices with and without result files, tags across readings,
// the console lines, and every failure naming the template and its line.
// Also the tag and comment lists and the list texts of template lines.
#include "postpro/lectorvorpex3defs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "numerics/errores.h"
#include "tests/postpro/resultadosprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::TArchivoPrueba;

namespace {

using Strings = std::vector<std::string>;

// A template of the seven sections; each argument is the text inside one.
std::string plantilla(const std::string& cabeza, const std::string& vorpex, const std::string& fechas,
                      const std::string& indices, const std::string& cronVars = "",
                      const std::string& resto =
                          "+CronOpers\n-CronOpers\n+PostOpers\n-PostOpers\n"
                          "+PrintCronVars\n-PrintCronVars\n") {
  return cabeza + "+Vorpex\n" + vorpex + "-Vorpex\n+Fechas\n" + fechas + "-Fechas\n+Indices\n" + indices +
         "-Indices\n+CronVars\n" + cronVars + "-CronVars\n" + resto;
}

const std::string kFechas = "2021-01-01\n2021-01-04\n";

struct TLectura {
  std::string error;  // empty when it read
  std::string archivoError;
  int32_t lineaError = -1;
  Strings consola;
};

// Runs LeerDefiniciones and turns an exception into fields of the result, so success and failure
// are checked alike. When consola is given, it is copied in both cases and holds everything the
// fixture has collected so far, not just this reading's lines.
TLectura leer(TLectorVorpex3Defs& r, const std::string& archivo, bool abrir, bool soloIndices, Strings* consola) {
  TLectura t;
  try {
    r.LeerDefiniciones(archivo, abrir, soloIndices);
  } catch (const EErrorDeLectura& e) {
    t.error = e.what();
    t.archivoError = e.archivo();
    t.lineaError = e.linea();
  } catch (const std::exception& e) {
    // The prefix marks an exception of another type. As archivoError and lineaError then keep
    // their defaults, the failure test rejects it even when the message text matches.
    t.error = std::string("otro tipo: ") + e.what();
  }
  if (consola) t.consola = *consola;
  return t;
}

// Each test gets its own temporary folder and console list. The sink's lambda holds this, so a
// reader given &sumidero must not outlive the fixture.
class LectorPlantillasTest : public ::testing::Test {
 protected:
  LectorPlantillasTest() : sumidero{.consola = [this](const std::string& m) { consola.push_back(m); }} {}

  std::string escribir(const std::string& nombre, const std::string& texto) {
    const std::string ruta = tmp / nombre;
    escribirArchivo(ruta, texto);
    return ruta;
  }
  // Two sets of 2 chronicles x 3 daily steps from 2021-01-01.
  void dosConjuntos() {
    TArchivoPrueba a;
    // Both sets have the same content and differ only in the file prefix, so the a_ and b_
    // patterns each find their own set.
    escribirArchivo(tmp / ("a_" + a.nombre()), a.texto());
    escribirArchivo(tmp / ("b_" + a.nombre()), a.texto());
  }
  std::string vorpexDeDos() const {
    return tmp.ruta.string() + "/a_vorpex_7_base_d*.xlt\n" + tmp.ruta.string() + "/b_vorpex_7_base_d*.xlt\n";
  }

  CarpetaTemporal tmp;
  Strings consola;
  TSumideroAdvertencias sumidero;
};

}  // namespace

TEST_F(LectorPlantillasTest, VersionesYPatrones) {
  // In the old name 31 is the seed and 100 the number of chronicles, as the macro pattern below
  // shows. The rewrite drops "x100" and appends "_d*" before the extension. The cases put the
  // limit between versions 9 and 10: 9 and a missing version are rewritten, 10 and 12 are left
  // alone.
  const std::string viejo = "/run/vorpex_31x100_base.xlt";
  // This pattern is replaced in version 3 and in version 17 alike, so the replacement does not
  // hang on the version; a different pattern with macros stays as written even in version 9.
  const std::string macros = "{$carpetaCorrida}vorpex_{$semillaSim}x{$nCronicasSim}_{$escenario}.xlt";
  const std::string macrosNuevo = "{$carpetaCorrida}vorpex_{$semillaSim}_{$escenario}_d*.xlt";
  struct {
    const char* caso;
    std::string cabeza;
    std::string patron;
    int32_t version;
    std::string esperado;
  } const casos[] = {
      {"versión 12", "VERSION=12\n", viejo, 12, viejo},
      {"versión 9: el nombre antiguo", "VERSION=9\n", viejo, 9, "/run//vorpex_31_base_d*.xlt"},
      {"versión 10 lo deja", "VERSION=10\n", viejo, 10, viejo},
      {"versión 9: un nombre de otra forma", "VERSION=9\n", "resultados.xlt", 9, ""},
      {"versión 9: sin carpeta", "VERSION=9\n", "vorpex_31x100_base.xlt", 9, "vorpex_31_base_d*.xlt"},
      {"versión 9: con macros no se toca", "VERSION=9\n", "{$carpetaCorrida}x_base.xlt", 9,
       "{$carpetaCorrida}x_base.xlt"},
      {"sin VERSION= es 0", "", viejo, 0, "/run//vorpex_31_base_d*.xlt"},
      {"VERSION= no en la primera línea", "\nVERSION=12\n", viejo, 0, "/run//vorpex_31_base_d*.xlt"},
      {"el patrón de macros, versión 17", "VERSION=17\n", macros, 17, macrosNuevo},
      {"el patrón de macros, versión 3", "VERSION=3\n", macros, 3, macrosNuevo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TLectorVorpex3Defs r(&sumidero);
    const std::string ruta =
        escribir("p.txt", plantilla(c.cabeza, c.patron + "\tel resto no cuenta\n", kFechas, "i G P 1\n"));
    const TLectura t = leer(r, ruta, false, true, nullptr);
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(r.version, c.version);  // only the indices: not yet the current
    EXPECT_EQ(r.patrones, Strings{c.esperado});
    ASSERT_EQ(r.indices.size(), 1u);
    EXPECT_EQ(r.indices[0]->nombre, "i");
  }
}

TEST_F(LectorPlantillasTest, UnaLecturaCompleta) {
  // A line starting with "(*" opens a block comment. The "*)" in the middle of that same line does
  // not close it; the one at the start of a later line does, and the rest of that line is not read
  // either. By contrast "//-CronVars" still closes its section, so putting a comment sign before
  // that marker does not disable it.
  const std::string texto =
      "VERSION=12\n"
      "lo que hay antes de una sección no cuenta\n"
      "+Vorpex\n"
      "// un comentario\n"
      "p1.xlt\n"
      "-Vorpex\n"
      "+Indices  (esto tampoco: no es el marcador)\n"
      "+Fechas\n"
      "{$fechaIniSim}\n"
      "2021-02-03 10:30\n"
      "la tercera línea de fechas no cuenta\n"
      "\n"
      "-Fechas\n"
      "+Indices\n"
      "iGen\tG\tP\t1\n"
      "(* un bloque iGen2 G P 1 *) que esta línea no cierra\n"
      "iNada G P 1\n"
      "*) la que lo cierra\n"
      "\"a  b,c\" \"el actor\" P *\n"
      "\n"
      "\n"
      "\n"
      "-Indices\n"
      "+CronVars\n"
      "x\n"
      "\"y z\" resto\n"
      "//-CronVars\n"
      "+CronOpers\n"
      "-CronOpers\n"
      "+PostOpers\n"
      "-PostOpers\n"
      "+PrintCronVars\n"
      "-PrintCronVars\n";
  const std::string ruta = escribir("p.txt", texto);
  TLectorVorpex3Defs r(&sumidero);
  const TLectura t = leer(r, ruta, false, false, &consola);
  ASSERT_EQ(t.error, "");
  // A full reading raises version to the current 17, while the first entry of lineas goes on
  // saying "VERSION=12".
  EXPECT_EQ(r.version, 17);
  EXPECT_EQ(r.patrones, Strings{"p1.xlt"});
  // Stored line positions count from 0: "p1.xlt" is the fifth line, hence 4. The lines named in
  // errors count from 1.
  EXPECT_EQ(r.kLineasPatrones, TDAofNInt{4});
  EXPECT_EQ(r.fechaIni.dt, 0);  // the macro: not set
  EXPECT_DOUBLE_EQ(r.fechaFin.dt, TFecha::CreateDesdeAnioMesDia(2021, 2, 3).dt + 10.5 / 24);
  EXPECT_EQ(r.kLineaFechaIni, 8);
  EXPECT_EQ(r.kLineaFechaFin, 9);
  ASSERT_EQ(r.indices.size(), 2u);
  EXPECT_EQ(r.indices[0]->DefinicionStr(), "iGen\tG\tP\t1");
  // Separators inside quotes still split the text, and the words are put back together with a
  // single blank: "a  b,c" becomes "a b c".
  EXPECT_EQ(r.indices[1]->nombre, "a b c");
  EXPECT_EQ(r.indices[1]->archivo, "*");
  EXPECT_EQ(r.indices[1]->DefinicionStr(), "\"a b c\"\t\"el actor\"\tP\t*");
  ASSERT_EQ(r.cronVars.size(), 2u);
  EXPECT_EQ(r.cronVars[1]->nombre, "y z");
  EXPECT_EQ(r.cronVars[1]->nCronicas, -1);
  EXPECT_EQ(consola, (Strings{"Leyendo índices. .. ", "Leyendo CronVars. .. ", "Leyendo CronOpers. .. ",
                              "Leyendo PostOpers. .. ", "Leyendo Prints. .. "}));
  // The skeleton: tidied (the blank before "-Fechas" and the run before
  // "-Indices" gone), each object line its tag.
  const Strings esqueleto = {"VERSION=12",
                             "lo que hay antes de una sección no cuenta",
                             "+Vorpex",
                             "// un comentario",
                             "p1.xlt",
                             "-Vorpex",
                             "+Indices  (esto tampoco: no es el marcador)",
                             "+Fechas",
                             "{$fechaIniSim}",
                             "2021-02-03 10:30",
                             "la tercera línea de fechas no cuenta",
                             "-Fechas",
                             "+Indices",
                             "tag0",
                             "(* un bloque iGen2 G P 1 *) que esta línea no cierra",
                             "iNada G P 1",
                             "*) la que lo cierra",
                             "tag1",
                             "-Indices",
                             "+CronVars",
                             "tag2",
                             "tag3",
                             "//-CronVars",
                             "+CronOpers",
                             "-CronOpers",
                             "+PostOpers",
                             "-PostOpers",
                             "+PrintCronVars",
                             "-PrintCronVars"};
  EXPECT_EQ(r.lineas, esqueleto);
  // One counter serves all sections: the two indices took tag0 and tag1, so the first variable has
  // tag2. The tag is the link from a skeleton line back to its object.
  EXPECT_EQ(r.tags.TagDe(r.cronVars[0].get()), "tag2");

  // A second template with the same reader: tags go on counting, the
  // sections start over.
  const std::string otra = escribir("q.txt", plantilla("VERSION=17\n", "q.xlt\n", kFechas, "j N cmg 1\n", "w\n"));
  ASSERT_EQ(leer(r, otra, false, false, nullptr).error, "");
  ASSERT_EQ(r.indices.size(), 1u);
  ASSERT_EQ(r.cronVars.size(), 1u);
  EXPECT_EQ(r.tags.TagDe(r.indices[0].get()), "tag4");
  EXPECT_EQ(r.tags.TagDe(r.cronVars[0].get()), "tag5");
  EXPECT_EQ(r.version, 17);
  EXPECT_EQ(r.patrones, Strings{"q.xlt"});
}

TEST_F(LectorPlantillasTest, LosParametrosDeUnaLinea) {
  TLectorVorpex3Defs r;
  struct {
    std::string linea;
    Strings parametros;
  } const casos[] = {
      {"a  b,c;d\te", {"a", "b", "c", "d", "e"}},
      {"\"a  b,c\" d", {"a b c", "d"}},
      {"\"abierta hasta el final", {"abierta hasta el fina"}},
      {"\"\" x", {"", "x"}},
      {"\"una\"", {"una"}},
      {"", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linea);
    std::string l = c.linea;
    Strings p;
    // LeerParametro adds to this count but does not restart it, so every new line has to begin it
    // at 0.
    r.kParametro = 0;
    // LeerParametro removes what it returns from l, and that is what ends the loop. The condition
    // looks at the line and not at the result, because "" is a valid parameter when quoted; the
    // bound of 10 stops a reader that consumes nothing.
    for (int k = 0; k < 10 && !l.empty(); ++k) p.push_back(r.LeerParametro(l));
    EXPECT_EQ(p, c.parametros);
    EXPECT_EQ(r.LeerParametro(l), "");
    EXPECT_EQ(r.kParametro, static_cast<int32_t>(c.parametros.size()));
  }
  // nil is the written form of no object, accepted in capitals too; it gives nullptr even in a
  // reader that has read nothing.
  EXPECT_EQ(r.BuscarIndice("NIL"), nullptr);
  EXPECT_EQ(r.BuscarCronVar("nil"), nullptr);
}

TEST_F(LectorPlantillasTest, ConLosArchivosAbiertos) {
  dosConjuntos();
  // 12 patterns: the table of their lines grows with them.
  std::string vorpex = vorpexDeDos();
  for (int k = 0; k < 10; ++k) vorpex += tmp.ruta.string() + "/a_vorpex_7_base_d*.xlt\n";
  const std::string ruta = escribir("p.txt", plantilla("VERSION=17\n", vorpex, "2021-01-01 12:00\n2021-01-04\n",
                                                       "iP G P 2\niT G P *\nr - CPDirecto 1\n", "v\n"));
  TLectorVorpex3Defs r(&sumidero);
  const TLectura t = leer(r, ruta, true, false, nullptr);
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(r.resultados.size(), 12u);
  EXPECT_EQ(r.kLineasPatrones.size(), 12u);
  EXPECT_EQ(r.kLineasPatrones.back(), 13);
  EXPECT_EQ(r.resultadoReferencia, r.resultados[0].get());
  EXPECT_EQ(r.contexto.nCronicasMin, 2);
  EXPECT_EQ(r.versionSimulador, "_176");
  EXPECT_DOUBLE_EQ(r.fechaIniSim.dt, TArchivoPrueba::kDia0());
  // Noon of the first day is in step 1; the end, past the last step, is 4.
  EXPECT_EQ(r.kPasoIni, 1);
  EXPECT_EQ(r.kPasoFin, 4);
  EXPECT_EQ(r.contexto.nPasosHorizonte, 3);
  EXPECT_DOUBLE_EQ(r.contexto.fechaIniHorizonte, TArchivoPrueba::kDia0());
  EXPECT_DOUBLE_EQ(r.contexto.fechaFinHorizonte, TArchivoPrueba::kDia0() + 3);
  // "*" gives one selection per set; each is bound to its set.
  Strings nombres;
  for (const auto& ix : r.indices) nombres.push_back(ix->nombre + "@" + ix->archivo);
  // Templates number the sets from 1, while resultados starts at 0, so set 2 is resultados[1]. The
  // star turns one line into iT1 to iT12, and the three index lines become 1 + 12 + 1 = 14
  // selections.
  Strings esperados = {"iP@2"};
  for (int k = 1; k <= 12; ++k) esperados.push_back("iT" + std::to_string(k) + "@" + std::to_string(k));
  esperados.push_back("r@1");
  EXPECT_EQ(nombres, esperados);
  EXPECT_EQ(r.indices[0]->resultado, r.resultados[1].get());
  EXPECT_EQ(r.indices[0]->columnas, (TDAofNInt{2, 3}));
  EXPECT_EQ(r.indices[2]->resultado, r.resultados[1].get());
  EXPECT_EQ(r.indices.back()->columnas, TDAofNInt{6});
  EXPECT_EQ(r.BuscarIndice("iT3"), r.indices[3].get());
  // Bound selections carry no tags: the index lines stay as written.
  EXPECT_EQ(r.lineas[20], "iP G P 2");
}

TEST_F(LectorPlantillasTest, LasFallasNombranLaPlantillaYSuLinea) {
  dosConjuntos();
  const std::string dos = vorpexDeDos();
  struct {
    const char* caso;
    std::string texto;
    bool abrir;
    // A part of the message is enough. An unknown word appears as the reader folded it: in
    // capitals for a CronOper, in small letters for a PostOper or a Print.
    std::string mensaje;
    int32_t linea;
  } const casos[] = {
      {"VERSION= no entero", plantilla("VERSION=x\n", "p\n", kFechas, ""), false, "\"x\"", 1},
      {"falta -Indices", "+Vorpex\n-Vorpex\n+Fechas\n-Fechas\n+Indices\ni G P 1\n", false,
       "Probablemente hay una sección mal abierta o mal cerrada. Esperando:-Indices", 6},
      {"falta una sección", "+Vorpex\n-Vorpex\n+Fechas\n-Fechas\n+Indices\n-Indices\n", false, "Esperando:+CronVars",
       6},
      {"una fecha que no es", plantilla("", "p\n", "mañana por la tarde\n", ""), false, "mañana", 5},
      {"la macro de fecha con archivos", plantilla("", dos, "{$fechaIniSim}\n2021-01-03\n", ""), true,
       "\"{$fechaIniSim}\" no es una fecha", 6},
      {"el inicio tras el fin", plantilla("", dos, "2021-01-03\n2021-01-02\n", ""), true,
       "El horizonte del estudio es NULO!!. Revise el filtro de fechas.", 8},
      {"el vorPex 3 de 2", plantilla("", dos, kFechas, "i G P 1\nj G P 3\n"), true,
       "No se encuentra el vorPex número 3 leyendo la línea 11\r\nLeyendo índices, en la Línea 11, Parámetro Nro 4: "
       "j G P 3",
       11},
      {"un índice que el conjunto no tiene", plantilla("", dos, kFechas, "i G Q 1\n"), true,
       "No encontré variable: Q del actor: G", 10},
      {"un conjunto no entero", plantilla("", dos, kFechas, "i G P uno\n"), true,
       "Leyendo índices, en la Línea 10, Parámetro Nro 4: i G P uno", 10},
      {"una CronOper desconocida, línea ordenada",
       plantilla("", "p\n", kFechas, "\n\n\n", "x\n", "+CronOpers\n\n\n\nsumar x\n-CronOpers\n"), false,
       "Tipo de Operación Desconocido \"SUMAR\" leyendo la línea 15\r\nLeyendo CronOpers, en la Línea 15, Parámetro "
       "Nro 1: sumar x",
       15},
      {"una PostOper desconocida",
       plantilla("", "p\n", kFechas, "", "", "+CronOpers\n-CronOpers\n+PostOpers\nMas x\n-PostOpers\n"), false,
       "Tipo de Post Operación desconocido \"mas\" leyendo la línea 15\r\nLeyendo PostOpers, en la Línea 15", 15},
      {"un Print desconocido",
       plantilla("", "p\n", kFechas, "", "",
                 "+CronOpers\n-CronOpers\n+PostOpers\n-PostOpers\n+PrintCronVars\nTabla x\n-PrintCronVars\n"),
       false, "Tipo de PrintCronVar desconocido \"tabla\" leyendo la línea 17\r\nLeyendo PrintCronVars, en la Línea 17",
       17},
      {"un patrón sin archivos", plantilla("", tmp.ruta.string() + "/nada_*.xlt\n", kFechas, ""), true,
       "ningún archivo responde al patrón", 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const std::string ruta = escribir("p.txt", c.texto);
    TLectorVorpex3Defs r(&sumidero);
    const TLectura t = leer(r, ruta, c.abrir, false, nullptr);
    EXPECT_NE(t.error.find(c.mensaje), std::string::npos) << t.error;
    if (c.linea > 0) {
      EXPECT_NE(t.error.find("(archivo: " + ruta + ", línea: " + std::to_string(c.linea) + ")"), std::string::npos)
          << t.error;
      EXPECT_EQ(t.archivoError, ruta);
      EXPECT_EQ(t.lineaError, c.linea);
    }
  }
  TLectorVorpex3Defs r;
  // With no file there is no line to name, so the message is compared whole and ends in the path;
  // the exception still carries the file.
  const TLectura t = leer(r, tmp / "falta.txt", false, true, nullptr);
  EXPECT_EQ(t.error, "TLectorVorpex3Defs.LeerDefiniciones: Error, no existe el archivo vorpex " + (tmp / "falta.txt"));
  EXPECT_EQ(t.archivoError, tmp / "falta.txt");
}

TEST(ListasDePlantilla, TagsComentariosYTextos) {
  TListaTagObjeto tags;
  TCronVar x("x"), ab("a b");
  Strings t;
  // NuevoTag numbers the requests and not the objects: the same x gets eleven different tags, tag0
  // to tag10.
  for (int k = 0; k < 11; ++k) t.push_back(tags.NuevoTag(&x));
  EXPECT_EQ(t.front(), "tag0");
  EXPECT_EQ(t[2], "tag2");
  EXPECT_EQ(tags.NuevoTag(&ab), "tag11");

  TListaComentarioObjeto comentarios;
  TDAofString lineas = {"uno", "dos"};
  // The lines are joined with a newline between them and none at the end. The entry holds the
  // address it was given and not a copy of the variable.
  comentarios.Agregar(&x, lineas);
  ASSERT_EQ(comentarios.items.size(), 1u);
  EXPECT_EQ(comentarios.items[0]->comentario, "uno\ndos");
  EXPECT_EQ(comentarios.items[0]->objeto, &x);
  lineas = {"solo"};
  comentarios.Agregar(&ab, lineas);
  EXPECT_EQ(comentarios.items[1]->comentario, "solo");

  // n is the longest run of empty lines that may stay. With 0 they all go, at the end of the list
  // too; a line holding a single blank is not empty and is kept.
  struct {
    TDAofString antes;
    int n;
    TDAofString despues;
  } const vacias[] = {
      {{"A", "", "", "", "B"}, 1, {"A", "", "B"}},
      {{"A", "", "", "", "B", ""}, 0, {"A", "B"}},
      {{"", "", "A", " ", " ", "B"}, 1, {"", "A", " ", " ", "B"}},
  };
  for (const auto& c : vacias) {
    TDAofString l = c.antes;
    LimitarLineasVacias(l, c.n);
    EXPECT_EQ(l, c.despues);
  }
  TDAofString l = {"", "-X", "A", "", "-Y", "A", " -Z", "", "", "-W"};
  // One empty line is taken away before each line that starts with "-": of the two before "-W" one
  // remains. A whole run therefore disappears only if LimitarLineasVacias has first cut it to one.
  QuitarVaciasAntesDe(l, "-");
  EXPECT_EQ(l, (TDAofString{"-X", "A", "-Y", "A", " -Z", "", "-W"}));

  EXPECT_EQ(CronVarsToStrConN({&x, &ab}), "2\tx\t\"a b\"");
  EXPECT_EQ(CronVarsToStr({}), "");
  EXPECT_EQ(CronVarsToStr({&x, &ab}), "x\t\"a b\"");
  EXPECT_EQ(NombreONil(nullptr), "nil");
  EXPECT_EQ(NombreONil(&ab), "\"a b\"");
  EXPECT_EQ(StringsToStrConN({}), "0");
  // An empty text is written as a pair of quotes, so the number of fields still agrees with the
  // count in front.
  EXPECT_EQ(StringsToStrConN({"", "q"}), "2\t\"\"\tq");
  TVarIdxs i1("i 1", "G", "P", "1"), i2("i2", "-", "CPDirecto", "*");
  EXPECT_EQ(VarIdxsToStr({&i1, &i2}), "\"i 1\"\ti2");
  EXPECT_EQ(VarIdxsToStrConN({&i2}), "1\ti2");
}
