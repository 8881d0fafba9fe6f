// The language file and its translator.
#include "app/programa.h"

#include <gtest/gtest.h>

#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;

namespace {
// A module with neither registrar nor finaliser, so that the entry can run here without
// registering a class.
const TModuloDeClases kNada[] = {{"uNada", nullptr, nullptr}};
}

TEST(Traductor, ReadsAPoFile) {
  CarpetaTemporal t;
  // One entry for each form the reader must handle: the header with its empty msgid, a context,
  // strings split over several lines with escapes, an empty translation, plurals, and entries
  // commented out with "#~".
  escribirArchivo(t / "es.po",
                  "# cabecera\n"
                  "msgid \"\"\n"
                  "msgstr \"\"\n"
                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                  "\n"
                  "#: ventana.cpp:10\n"
                  "msgid \"Optimizar\"\n"
                  "msgstr \"Optimize\"\n"
                  "\n"
                  "msgctxt \"boton\"\n"
                  "msgid \"Simular\"\n"
                  "msgstr \"Simulate\"\n"
                  "\n"
                  "msgid \"\"\n"
                  "\"Dos \"\n"
                  "\"partes\\t\\\"x\\\"\"\n"
                  "msgstr \"Two parts\\n\"\n"
                  "\n"
                  "msgid \"Sin traducir\"\n"
                  "msgstr \"\"\n"
                  "\n"
                  "msgid \"Un archivo\"\n"
                  "msgid_plural \"Varios archivos\"\n"
                  "msgstr[0] \"One file\"\n"
                  "msgstr[1] \"Several files\"\n"
                  "#~ msgid \"Viejo\"\n"
                  "#~ msgstr \"Old\"\n");
  TTraductorPO po;
  ASSERT_TRUE(po.cargar(t / "es.po"));
  // Optimizar, Simular, the joined "Dos partes" and Un archivo count. The header, the entry with
  // no translation and the commented one do not.
  EXPECT_EQ(po.Count(), 4u);
  EXPECT_EQ(po.traducir("Optimizar"), "Optimize");
  // Found by its msgid alone; the context "boton" plays no part in the lookup.
  EXPECT_EQ(po.traducir("Simular"), "Simulate");
  EXPECT_EQ(po.traducir("Dos partes\t\"x\""), "Two parts\n");
  EXPECT_EQ(po.traducir("Sin traducir"), "Sin traducir");
  // A plural entry answers with its first form, msgstr[0].
  EXPECT_EQ(po.traducir("Un archivo"), "One file");
  EXPECT_EQ(po.traducir("Viejo"), "Viejo");
  // The empty text gives itself back and not the header stored under the empty msgid.
  EXPECT_EQ(po.traducir(""), "");

  // A quote left open, a line that is no keyword, and a bare quote inside a string. Each makes the
  // whole load fail.
  for (const char* malo : {"msgid \"sin cierre\nmsgstr \"x\"\n", "basura\n", "msgid \"a\" b\"\nmsgstr \"x\"\n"}) {
    escribirArchivo(t / "malo.po", malo);
    EXPECT_FALSE(po.cargar(t / "malo.po")) << malo;
    // The same object held four entries before the first bad file, so a failed load also drops
    // what was loaded earlier.
    EXPECT_EQ(po.Count(), 0u);
  }
  EXPECT_FALSE(po.cargar(t / "no_existe.po"));
}

// The program runs translated whenever the language file reads, untranslated
// when it is missing or unreadable.
TEST(Traductor, InstalledByTheEntry) {
  CarpetaTemporal t;
  escribirArchivo(t / "ZelbarSimulador.po", "msgid \"Salir\"\nmsgstr \"Exit\"\n");
  escribirArchivo(t / "roto.po", "msgid \"Salir\n");
  TRegistroDeClases r{kNada};
  std::string visto;
  // The text is looked up while the window runs, which shows which translator the entry had in
  // place at that moment.
  auto ventana = [&] {
    visto = traducir("Salir");
    return 0;
  };
  ejecutarPrograma(ventana, t / "ZelbarSimulador.po", r);
  EXPECT_EQ(visto, "Exit");
  // The translator stays installed after the entry returns.
  ASSERT_NE(traductorInstalado(), nullptr);
  testing::internal::CaptureStdout();
  ejecutarPrograma(ventana, t / "roto.po", r);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("roto.po"), std::string::npos);
  EXPECT_EQ(visto, "Salir");
  // The run with the broken file took out the translator left by the run before it.
  EXPECT_EQ(traductorInstalado(), nullptr);
  ejecutarPrograma(ventana, t / "no_existe.po", r);
  EXPECT_EQ(visto, "Salir");
  EXPECT_EQ(std::string(kArchivoIdioma), "language/ZelbarSimulador.po");
}
