/*
 * Drives TArchiTexto, the reader and writer of a text format of keys and nested objects, and the
 * loading and saving of TCosa objects through it. Texts come from literals, golden files or
 * escribirSala; most object loads go through leer, which turns an exception into text, while the
 * fixture's hooks gather warnings, unexpected keys, missing fields and prompts. An object's fields
 * are matched in the order its Rec declares them, and references wait in a catalogue until
 * resolverReferencias links them. Some reports come when an archive is destroyed, so several tests
 * reset it before looking at what was collected.
 */
#include "model/archivotexto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "model/auxiliares.h"
#include "tests/model/carpetastemporales.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar::prueba {
namespace {

// ZELBAR_TEST_DATA must be supplied by the build as a string holding the test data folder.
const std::string kDatos = std::string(ZELBAR_TEST_DATA) + "/archivo/";

// Collects what the reader hands to the process-wide hooks.
class ArchivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registrarClasesDePrueba();
    // The hooks are process-wide and these lambdas capture the fixture, so they must be taken away
    // before it is destroyed.
    procAdvertencia = [this](const std::string& s) { advertencias.push_back(s); };
    procCampoNoEsperado = [this](const std::string& s) { noEsperados.push_back(s); };
    procCampoFaltante = [this](const std::string& s) { faltantes += s + "\n"; };
    procPausa = [this](const std::string& s) { pausas.push_back(s); };
  }
  void TearDown() override {
    // Empties the process-wide sink, so that a later reader does not call into a fixture that no
    // longer exists.
    fijarSumideroDelProceso({});
    finalizarClasesDePrueba();
  }

  // Reads "sala" from texto; the exception text, if any, goes to error and
  // the reports of missing fields, one a line, to faltantes.
  std::unique_ptr<TCosa> leer(const std::string& texto, TCatalogo* cat = nullptr) {
    // advertencias and noEsperados are not cleared here, so a test that loads several texts and
    // looks at warnings has to clear them itself. The result stays null when the load throws.
    error.clear();
    faltantes.clear();
    pausas.clear();
    std::unique_ptr<TCosa> r;
    try {
      r = leerSala(texto, cat);
    } catch (const std::exception& e) {
      error = e.what();
    }
    return r;
  }
  // Counts reports by the newline the hook adds to each, which relies on the report text having
  // none of its own.
  size_t nFaltantes() const { return static_cast<size_t>(std::count(faltantes.begin(), faltantes.end(), '\n')); }

  std::vector<std::string> advertencias, noEsperados, pausas;
  std::string error, faltantes;
};

TEST_F(ArchivoTest, VersionLine) {
  // 170 is the newest ordinary version: 171 and 9999 are refused as later ones, yet 10000 is
  // accepted. Spaces around the number are ignored.
  struct Caso {
    std::string primera;
    bool aceptado;
    int32_t version;
  } casos[] = {{"VERSION=170", true, 170},
               {"VERSION= 12 ", true, 12},
               {"VERSION=171", false, 0},
               {"VERSION=9999", false, 0},
               {"VERSION=10000", true, 10000}};
  for (const auto& c : casos) {
    try {
      auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, c.primera + "\n", "f.txt");
      // An accepted line must arrive here and a refused one in the catch block; each branch checks
      // that the case belongs to it.
      EXPECT_TRUE(c.aceptado) << c.primera;
      EXPECT_EQ(a->version, c.version) << c.primera;
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.aceptado) << c.primera;
      EXPECT_STREQ(
          e.what(),
          "El archivo f.txt esta escrito con una versión posterior a la instalada. Debe actualizar el software.");
    }
  }
  // A first line that is no version names the file, the line and the fault.
  const struct {
    std::string primera, mensaje;
  } malas[] = {{"VERSION=x", "El archivo f.txt, línea 1: VERSION=x no es una versión"},
               {"VERSION=-5", "El archivo f.txt, línea 1: VERSION=-5 no es una versión"},
               {"sala= <+TSalaDeJuego>", "El archivo f.txt no empieza con la línea VERSION=<n> (línea 1: \"sala="}};
  for (const auto& c : malas) {
    try {
      TArchiTexto::CreateForReadDesdeTexto(0, nullptr, c.primera + "\n", "f.txt");
      ADD_FAILURE() << c.primera;
    } catch (const EErrorDeLectura& e) {
      // Only the start is compared, because the last message goes on to quote the offending line.
      EXPECT_TRUE(std::string(e.what()).starts_with(c.mensaje)) << e.what();
      EXPECT_EQ(e.archivo(), "f.txt");
      EXPECT_EQ(e.linea(), 1);
    }
  }
}

TEST_F(ArchivoTest, OpeningFailures) {
  try {
    TArchiTexto::CreateForRead(0, nullptr, "/no/existe.txt");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TArchiTexto.CreateForRead: No se encuentra el archivo: /no/existe.txt");
  }
  // A folder exists but cannot be read as a file, so it passes the existence check and fails with
  // the message for opening instead.
  const std::string carpeta = carpetaTemporal();
  try {
    TArchiTexto::CreateForRead(0, nullptr, carpeta);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "TArchiTexto.CreateForRead: No pude abrir archivo: " + carpeta);
  }
  try {
    TArchiTexto::CreateForWrite(carpeta + "/no/hay/carpeta.txt", false, 0);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "TArchiTexto.CreateForWrite(" + carpeta + "/no/hay/carpeta.txt)");
  }
}

TEST_F(ArchivoTest, WrittenFileReadsBackFromDisk) {
  const std::string f = carpetaTemporal() + "/sala.txt";
  TPruebaNodo n(3, "n", 0.125);
  {
    // The inner block destroys the writer, which closes the file before it is read back.
    auto a = TArchiTexto::CreateForWrite(f, false, 0);
    a->WriteCosa("sala", &n);
  }
  // The version line is 11 characters and a newline, 12 in all, and comes before the first object.
  EXPECT_EQ(leerArchivo(f).substr(0, 12), "VERSION=170\n");
  auto a = TArchiTexto::CreateForRead(0, nullptr, f);
  std::unique_ptr<TPruebaNodo> r;
  EXPECT_TRUE(a->ReadCosa("sala", r));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 0.125);
  EXPECT_EQ(r->capa, 3);
}

TEST_F(ArchivoTest, WritingOverAFileKeepsABackupWhenAsked) {
  const std::string carpeta = carpetaTemporal();
  const std::string f = carpeta + "/sala.txt";
  TPruebaNodo n(0, "n");
  // The first pass creates the file with x= 1, with nothing to back up. The second moves that text
  // to backups/sala_bk1.txt and writes x= 2. The archive ends with each pass, so the file is
  // complete before it is opened again.
  for (NReal x : {1.0, 2.0}) {
    n.x = x;
    auto a = TArchiTexto::CreateForWrite(f, true, 3);
    a->WriteCosa("sala", &n);
  }
  EXPECT_NE(leerArchivo(f).find("x= 2;"), std::string::npos);
  EXPECT_NE(leerArchivo(carpeta + "/backups/sala_bk1.txt").find("x= 1;"), std::string::npos);
}

TEST_F(ArchivoTest, AFullDiskIsAWriteFailure) {
  // /dev/full is a Linux device that opens normally and refuses writes for lack of space. 100000
  // lines exceed the buffer, so the failure appears while writing. The lambda keeps the archive's
  // whole life inside EXPECT_THROW.
  auto escribirMucho = [] {
    auto a = TArchiTexto::CreateForWrite("/dev/full", false, 0);
    for (int i = 0; i < 100000; ++i) a->WriteInteger("n", i);
  };
  EXPECT_THROW(escribirMucho(), std::runtime_error);
  // A small thing fits in the buffer: its failure must not wait for the
  // close, which cannot raise.
  auto escribirPoco = [] {
    TPruebaNodo n(0, "n");
    auto a = TArchiTexto::CreateForWrite("/dev/full", false, 0);
    a->WriteCosa("sala", &n);
  };
  EXPECT_THROW(escribirPoco(), std::runtime_error);
}

// Golden archives of older versions load with their defaults and conversions
// and rewrite to the current layout.
void compararConEsperado(TCosa* sala, const std::string& esperado) {
  // Compares the whole text, so a changed default, key order or number format shows up as well as
  // a lost field.
  EXPECT_EQ(escribirSala(sala), leerArchivo(kDatos + esperado)) << esperado;
}

TEST_F(ArchivoTest, Version45) {
  TCatalogoReferencias cat;
  auto sala = leer(leerArchivo(kDatos + "sala_v45.txt"), &cat);
  ASSERT_NE(sala, nullptr) << error;
  auto* l = dynamic_cast<TListaDeCosasConNombre*>(sala.get());
  ASSERT_NE(l, nullptr);
  // Zero means that no reference was left without its object; t->nodo can be compared with N9 only
  // after this call.
  EXPECT_EQ(cat.resolverReferencias(*l), 0);
  auto* t = dynamic_cast<TPruebaTodo*>(l->BuscarPorNombre("t1"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capa, 0);    // key from 91: default
  EXPECT_EQ(t->nb_nid, 0);  // keys from 169: defaults
  EXPECT_FALSE(t->nb_flg_nubeseable);
  EXPECT_EQ(t->entero, 12);
  EXPECT_EQ(t->reales, (TDAofNReal{0.25}));
  EXPECT_TRUE(t->booleano);
  ASSERT_NE(t->fecha, nullptr);
  EXPECT_EQ(t->fecha->dt, TFecha::CreateDesdeAnioMesDia(2020, 1, 15).dt);  // day first in version 45
  // The time of day is a fraction of a day, here 5.5 / 24 for half past five. The tolerance of
  // 1e-9 days is under a tenth of a millisecond.
  EXPECT_NEAR(t->fechaValor.dt, TFecha::CreateDesdeAnioMesDia(2021, 2, 3).dt + 5.5 / 24, 1e-9);
  EXPECT_EQ(t->viejo, 6);
  EXPECT_EQ(t->nuevo, 60);  // converted after reading
  EXPECT_FALSE(t->conOpcional);
  EXPECT_EQ(t->opcional, 0);  // switched off: neither read nor defaulted
  EXPECT_EQ(t->nodo, l->BuscarPorNombre("N9"));
  EXPECT_EQ(t->eventos, (TMatOfString{{"E_Sim_FinPaso", "2"}}));
  ASSERT_NE(t->archivo, nullptr);  // an empty file reference reads as an empty name
  EXPECT_EQ(t->archivo->getArchivo(), "");
  EXPECT_TRUE(faltantes.empty()) << faltantes;
  compararConEsperado(sala.get(), "sala_v45_esperado.txt");
}

TEST_F(ArchivoTest, Version146) {
  TCatalogoReferencias cat;
  auto sala = leer(leerArchivo(kDatos + "sala_v146.txt"), &cat);
  ASSERT_NE(sala, nullptr) << error;
  auto* l = dynamic_cast<TListaDeCosasConNombre*>(sala.get());
  EXPECT_EQ(cat.resolverReferencias(*l), 0);
  auto* t = dynamic_cast<TPruebaTodo*>(l->BuscarPorNombre("t1"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capa, 1);
  EXPECT_EQ(t->viejo, 0);  // ended at 100: neither read nor defaulted
  EXPECT_EQ(t->nuevo, 7);  // from 150: default
  // Here the switch is on, so the key is read, unlike in the version 45 file.
  EXPECT_EQ(t->opcional, 5);
  ASSERT_NE(t->hijo, nullptr);
  EXPECT_EQ(t->hijo->x, -1);
  EXPECT_EQ(t->fecha->dt, TFecha::CreateDesdeAnioMesDia(2020, 1, 15).dt);
  EXPECT_TRUE(t->eventos.empty());
  EXPECT_TRUE(faltantes.empty()) << faltantes;
  compararConEsperado(sala.get(), "sala_v146_esperado.txt");
}

TEST_F(ArchivoTest, Version168ReadsTheLegacyKeysAndNeverWritesThem) {
  auto sala = leer(leerArchivo(kDatos + "sala_v168.txt"));
  ASSERT_NE(sala, nullptr) << error;
  auto* n = static_cast<TPruebaNodo*>(static_cast<TListaDeCosasConNombre*>(sala.get())->getItem(0));
  EXPECT_EQ(n->nid, 77);
  EXPECT_EQ(n->nid_version, 3);
  EXPECT_TRUE(n->flg_nubeseable);
  // The legacy nid stays in its own field and is not carried over to nb_nid. The comparison with
  // the golden text then shows that the old keys are not written.
  EXPECT_EQ(n->nb_nid, 0);
  EXPECT_EQ(n->x, 1000);
  compararConEsperado(sala.get(), "sala_v168_esperado.txt");
}

TEST_F(ArchivoTest, CurrentVersionRewritesItself) {
  // The expected outputs of the three tests above are themselves current files, so loading and
  // saving them must give back the same bytes.
  for (const char* f : {"sala_v45_esperado.txt", "sala_v146_esperado.txt", "sala_v168_esperado.txt"}) {
    TCatalogoReferencias cat;
    const std::string texto = leerArchivo(kDatos + f);
    auto sala = leer(texto, &cat);
    ASSERT_NE(sala, nullptr) << f << ": " << error;
    cat.resolverReferencias(*static_cast<TListaDeCosasConNombre*>(sala.get()));
    EXPECT_EQ(escribirSala(sala.get()), texto) << f;
  }
}

TEST_F(ArchivoTest, DateFormOfVersion45AppliesOnlyThere) {
  for (const char* v : {"45", "46"}) {
    // v[1] is the last digit and picks the form that suits the version. Both texts mean 1 February
    // 2003; day and month are both valid months, so reading them the wrong way round would give 2
    // January instead of an error.
    const std::string texto =
        std::string("VERSION=") + v + "\nf= " + (v[1] == '5' ? "01/02/2003" : "2003-02-01") + ";\n";
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, texto, "f.txt");
    std::unique_ptr<TFecha> f;
    ASSERT_TRUE(a->ReadFecha("f", f)) << v;
    EXPECT_EQ(f->dt, TFecha::CreateDesdeAnioMesDia(2003, 2, 1).dt) << v;
  }
}

// Worker rooms load at the same time; an old file's day-first dates must not
// leak into another thread's read.
TEST_F(ArchivoTest, ThreadsReadOldAndNewDatesAtOnce) {
  const double esperado = TFecha::CreateDesdeAnioMesDia(2003, 2, 1).dt;
  // Each thread counts in its own variable, read after join, so the counters need no lock.
  // std::thread copies its arguments, hence the std::ref at the calls.
  auto leerMuchas = [&](const std::string& texto, int& bien) {
    for (int i = 0; i < 200; ++i) {
      auto a = TArchiTexto::CreateForReadDesdeTexto(i, nullptr, texto, "f.txt");
      std::unique_ptr<TFecha> f;
      if (a->ReadFecha("f", f) && f->dt == esperado) ++bien;
    }
  };
  int bien45 = 0, bien170 = 0;
  std::thread t45(leerMuchas, "VERSION=45\nf= 01/02/2003;\n", std::ref(bien45));
  std::thread t170(leerMuchas, "VERSION=170\nf= 2003-02-01;\n", std::ref(bien170));
  t45.join();
  t170.join();
  EXPECT_EQ(bien45, 200);
  EXPECT_EQ(bien170, 200);
}

// The readers of the loader itself, on the bottom frame.
TEST_F(ArchivoTest, LineSyntax) {
  // One text gathers the rules for lines: indentation and the case of a key do not matter, a line
  // without an equals sign is skipped, a value runs on until a line ending in a semicolon, and a
  // number may be an expression.
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr,
                                                "VERSION=170\n"
                                                "  Capa= 2;\n"
                                                "  this line has no equals sign\n"
                                                "\n"
                                                "  texto=\n"
                                                "  abc;\n"
                                                "  enteros= [3| 1, 2,\n"
                                                "  3];\n"
                                                "  r= 2*0.25;\n"
                                                "  hijo= NIL;\n",
                                                "f.txt");
  int32_t capa = 0;
  std::string texto, enteros;
  NReal r = 0;
  // Starts with an object so that the check for null proves that NIL cleared it.
  std::unique_ptr<TPruebaNodo> hijo = std::make_unique<TPruebaNodo>();
  EXPECT_TRUE(a->ReadInteger("capa", capa));
  EXPECT_TRUE(a->ReadString("texto", texto));
  EXPECT_TRUE(a->ReadString("enteros", enteros));
  EXPECT_TRUE(a->ReadFloat("r", r));
  EXPECT_TRUE(a->ReadCosa("hijo", hijo));
  EXPECT_EQ(capa, 2);
  // A continuation line loses its indentation and is joined with one space. Nothing stands before
  // that space here, so it stays at the front; in enteros it separates "2," from "3".
  EXPECT_EQ(texto, " abc");
  EXPECT_EQ(enteros, "[3| 1, 2, 3]");
  EXPECT_EQ(r, 0.5);
  EXPECT_EQ(hijo, nullptr);
  // Skipped, blank and continuation lines count too, so the number matches what an editor shows.
  EXPECT_EQ(a->nLinea, 10);
}

TEST_F(ArchivoTest, ClosingLineComparesOnlyTheStartOfTheClassName) {
  // The closing name begins with the open class's name, which is enough. The other fields are
  // absent, and the object still loads, since missing fields are reported without failing it.
  auto ok = leer("VERSION=170\nsala= <+TPruebaNodo>\n  capa= 3;\n<-TPruebaNodoMasLargo>;\n");
  ASSERT_NE(ok, nullptr) << error;
  EXPECT_EQ(ok->capa, 3);
  auto mal = leer("VERSION=170\nsala= <+TPruebaNodo>\n  capa= 3;\n<-TBar>;\n");
  EXPECT_EQ(mal, nullptr);
  // back() on an empty vector is undefined, so the test stops here if no warning came.
  ASSERT_FALSE(advertencias.empty());
  EXPECT_NE(advertencias.back().find("Error, cierre de objeto : <-TBar>; Se esperaba: <-TPruebaNodo>, en línea: 4"),
            std::string::npos);
}

TEST_F(ArchivoTest, TextEndingInSemicolonSurvivesARoundTrip) {
  TPruebaTodo t(0, "t");
  t.texto = "a;";
  const std::string s = escribirSala(&t);
  // Only the last semicolon of the line ends the value, so the text needs no escape: "a;" is
  // written as "a;;" and loses one on reading.
  EXPECT_NE(s.find("  texto= a;;\n"), std::string::npos);
  auto r = leer(s);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(static_cast<TPruebaTodo*>(r.get())->texto, "a;");
}

TEST_F(ArchivoTest, ExtremeIntegersSurviveARoundTrip) {
  // The lower end is the delicate one: values are read as expressions, and 2147483648 before its
  // minus sign is applied does not fit in int32_t.
  for (int32_t v : {INT32_MIN, INT32_MAX}) {
    TPruebaTodo t(0, "t");
    t.entero = v;
    auto r = leer(escribirSala(&t));
    ASSERT_NE(r, nullptr) << error;
    EXPECT_EQ(static_cast<TPruebaTodo*>(r.get())->entero, v);
  }
}

std::string basura() {
  static const char b[] = "VERSION=170\nsala= <+\x01\xff>\n\0\0= ;\n";
  // The array contains zero bytes, so the length is passed; a plain char pointer would stop at the
  // first one. The subtraction leaves out the literal's own terminator.
  return std::string(b, sizeof b - 1);
}

// The current text of a default TPruebaTodo up to (not including) the line
// of clave, so that a case only writes the lines it is about.
std::string todoHasta(const std::string& clave) {
  TPruebaTodo t(0, "t");
  const std::string s = escribirSala(&t);
  // The search starts at the newline before the indented key, and adding 1 keeps that newline in
  // the result. clave must be a key that is written: npos + 1 is 0, which would give an empty
  // text.
  return s.substr(0, s.find("\n  " + clave + "=") + 1);
}
std::string sinNombre(const std::string& cuerpo) {
  return "VERSION=170\nsala= <+TPruebaSinNombre>\n  capa= 0;\n" + cuerpo + "<-TPruebaSinNombre>;\n";
}

// Malformed inputs: what the loader receives, what the warning hook gets
// and what the console shows. None may block, crash or leak.
TEST_F(ArchivoTest, MalformedInputs) {
  struct Caso {
    const char* nombre;
    std::string texto;
    std::string error;        // start of the loader's exception ("" none)
    std::string advertencia;  // part of some warning ("" none expected)
    std::string faltante;     // part of a missing-field report ("" any)
  };
  // Just the common start of the loader's errors, for cases whose line or wording is not of
  // interest.
  const std::string nilRaiz = "kLinea:(";
  // When a nested object fails, the cause goes to the warning hook and the exception says that the
  // object came out nil. That is why many cases expect one text in each place.
  const std::string nil = "TListaDeObjetosPorLeer.FinalObjeto: xCosa=nil";
  // Line numbers can be counted in the texts: the first case ends after four lines, hence
  // kLinea:(4). In "lista con n absurdo" the count is refused at its own line, because what
  // follows it is "<-TListaDeCosas>;" and a newline, 18 bytes. A smaller wrong count such as 2
  // passes that check and is found when the list closes with one element.
  const Caso casos[] = {
      {"truncado dentro del objeto", "VERSION=170\nsala= <+TPruebaSinNombre>\n  capa= 0;\n  k= 1;\n",
       "kLinea:(4) Llegué al fin del archivo en forma inesperada.", "",
       "No se encontró una definición para el campo: nodo tipo:  en el final del archivo."},
      {"truncado en un objeto anidado",
       "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 1;\n  := <+TPruebaSinNombre>\n    capa= 1;\n",
       "kLinea:(6) " + nil, "Llegué al fin del archivo en forma inesperada.. Leyendo el actor en la linea 6", ""},
      {"falta el punto y coma", sinNombre("  k= 5\n  nodo= <?.?>;\n"), "kLinea:(6) " + nil,
       "Campo: k = 5 nodo= <?.?> (archivo: prueba.txt, línea: 5): ", ""},
      {"clave desconocida", sinNombre("  desconocida= 3;\n  k= 4;\n"), "", "", ""},
      {"clase desconocida", todoHasta("hijo") + "  hijo= <+TNoExiste>\n    x= 1;\n  <-TNoExiste>;\n<-TPruebaTodo>;\n",
       "kLinea:(",
       "ucosa.getClaseOf: Clase de Actor desconocida TNoExiste. Leyendo el actor en la linea 20 del archivo prueba.txt",
       ""},
      {"cierre de otro objeto", sinNombre("  k= 1;\n<-TOtra>;\n"), "kLinea:(",
       "Error, cierre de objeto : <-TOtra>; Se esperaba: <-TPruebaSinNombre>, en línea: 5", ""},
      {"falta el > de la cabeza", todoHasta("hijo") + "  hijo= <+TPruebaNodo\n<-TPruebaTodo>;\n", "kLinea:(",
       "Error, falta el > de cierre en fin de clase : TPruebaNodo", ""},
      {"entero absurdo", sinNombre("  k= 99999999999;\n"), nilRaiz, "Campo: k = 99999999999", ""},
      {"real absurdo", todoHasta("real") + "  real= 1e999999;\n<-TPruebaTodo>;\n", nilRaiz, "Campo: real = 1e999999",
       ""},
      // An integer array whose count or elements are wrong used to keep its
      // default with a warning, and the run went on with it.
      {"enteros con cuenta absurda", todoHasta("enteros") + "  enteros= [2000000000| 1];\n<-TPruebaTodo>;\n", nilRaiz,
       "Campo: enteros = [2000000000| 1] (archivo: prueba.txt", ""},
      {"enteros con un elemento que no es entero", todoHasta("enteros") + "  enteros= [2| 1, x];\n<-TPruebaTodo>;\n",
       nilRaiz, "No pude convertir: [x] a un número entero procesando el elemento número: 2", ""},
      // A count the rest of the file cannot hold ends the reading.
      {"lista con n absurdo", "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 2000000000;\n<-TListaDeCosas>;\n",
       "kLinea:(4) TListaDeCosas.CreateFromText: n= 2000000000: al archivo prueba.txt le quedan 18 bytes, no caben "
       "tantos elementos",
       "", ""},
      {"lista con menos elementos que n",
       "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 2;\n  := <+TPruebaSinNombre>\n    capa= 0;\n    k= 1;\n"
       "    nodo= <?.?>;\n  <-TPruebaSinNombre>;\n<-TListaDeCosas>;\n",
       nilRaiz, "dice tener n= 2 elementos y tiene 1 (archivo: prueba.txt, línea: 4)", ""},
      {"lista truncada con n absurdo", "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 2000000000;\n",
       "kLinea:(4) TListaDeCosas.CreateFromText: n= 2000000000: al archivo prueba.txt le quedan 0 bytes", "", ""},
      {"lista con más elementos que n",
       "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 1;\n  := <+TPruebaSinNombre>\n    capa= 0;\n    k= 1;\n"
       "    nodo= <?.?>;\n  <-TPruebaSinNombre>;\n  := <+TPruebaSinNombre>\n    capa= 0;\n    k= 2;\n"
       "    nodo= <?.?>;\n  <-TPruebaSinNombre>;\n<-TListaDeCosas>;\n",
       nilRaiz, "dice tener n= 1 elementos y tiene más (archivo: prueba.txt, línea: 4)", ""},
      {"registros con cuenta absurda",
       todoHasta("nEventos") + "  nEventos= 2000000000;\n  cadena= a;\n<-TPruebaTodo>;\n", "", "", ""},
      {"lista con n negativo", "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= -5;\n<-TListaDeCosas>;\n",
       nilRaiz, "dice tener n= -5 elementos y tiene 0", ""},
      {"objeto para una clave no pedida", sinNombre("  otro= <+TPruebaNodo>\n  <-TPruebaNodo>;\n"), nilRaiz,
       "Aparentemente el objeto: TPruebaSinNombre no tienen definido el campo: otro", ""},
      {"objeto en un campo de texto", sinNombre("  k= <+TPruebaNodo>\n  <-TPruebaNodo>;\n"), nilRaiz,
       "el campo k del objeto TPruebaSinNombre no es un objeto", ""},
      {"objeto de otra clase en el campo",
       todoHasta("hijo") + "  hijo= <+TPruebaSinNombre>\n  <-TPruebaSinNombre>;\n<-TPruebaTodo>;\n", nilRaiz,
       "un objeto TPruebaSinNombre no corresponde al campo: hijo", ""},
      {"referencia mal formada", sinNombre("  k= 1;\n  nodo= TPruebaNodo.x>;\n"), "", "",
       "No se encontró una definición para el campo: nodo tipo:  leyendo el final del objeto en la linea 5"},
      {"objeto que falla",
       "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 1;\n  := <+TPruebaFalla>\n    capa= 0;\n    nb_nid= 0;\n"
       "    nb_nid_version= 0;\n    nb_flg_nubeseable= 0;\n    nombre= f;\n    fallar= 1;\n  <-TPruebaFalla>;\n"
       "<-TListaDeCosas>;\n",
       "kLinea:(13) " + nil, "TPruebaFalla.AfterRead: falla pedida. Leyendo el actor en la linea 11", ""},
      {"cierre en el nivel de la raiz", "VERSION=170\n<-TPruebaTodo>;\n", "kLinea:(2) Error, cierre de objeto : ", "",
       ""},
      {"vacio", "", "", "", ""},
      {"basura binaria", basura(), "kLinea:(", "", ""},
  };
  for (const Caso& c : casos) {
    // leer leaves the warnings of the previous case in place, and one of those could satisfy this
    // case by mistake.
    advertencias.clear();
    TCatalogoReferencias cat;
    auto r = leer(c.texto, &cat);
    // Without an expected error the case asks just for the absence of an exception; whether an
    // object came out is not checked, since the empty text is among these cases.
    if (c.error.empty()) {
      EXPECT_TRUE(error.empty()) << c.nombre << ": " << error;
    } else {
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.nombre << ": " << error;
      EXPECT_EQ(r, nullptr) << c.nombre;
      // The objects of a failed load are gone, so a reference still pending would lead
      // resolverReferencias to a field that no longer exists.
      EXPECT_EQ(cat.nPendientes(), 0) << c.nombre;
    }
    if (!c.advertencia.empty()) {
      bool hay = false;
      // Other warnings may surround the expected one, because an object that fails also makes the
      // objects around it fail.
      for (const auto& a : advertencias) hay = hay || a.find(c.advertencia) != std::string::npos;
      EXPECT_TRUE(hay) << c.nombre << ": " << ::testing::PrintToString(advertencias);
    }
    if (!c.faltante.empty()) {
      EXPECT_NE(faltantes.find(c.faltante), std::string::npos) << c.nombre << ": " << faltantes;
    }
    // Each report asks the sink's prompt once; the reader never waits itself.
    EXPECT_EQ(pausas, std::vector<std::string>(nFaltantes(), "\"... presione ENTER para continuar.")) << c.nombre;
  }
}

TEST_F(ArchivoTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string t = "VERSION=170\n";
  // None of these heads is closed, so the depth grows with each one until the reader stops by its
  // own limit. n= 1 is small enough to pass the check against the bytes left.
  for (int i = 0; i < 5000; ++i) t += "sala= <+TListaDeCosas>\ncapa= 0;\nn= 1;\n";
  auto r = leer(t);
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(error.find("kLinea:("), std::string::npos);
  bool hay = false;
  for (const auto& a : advertencias) hay = hay || a.find("demasiados objetos anidados") != std::string::npos;
  EXPECT_TRUE(hay);
}

TEST_F(ArchivoTest, UnexpectedFieldGoesToItsHookAndTheObjectStillLoads) {
  auto r = leer(sinNombre("  desconocida= 3;\n  k= 4;\n"));
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(static_cast<TPruebaSinNombre*>(r.get())->k, 4);
  // Stops the test before indexing if the hook was not called exactly once.
  ASSERT_EQ(noEsperados.size(), 1u);
  EXPECT_EQ(noEsperados[0],
            "Se leyó el campo: desconocida pero no se esperaba en el objeto: TPruebaSinNombre. Pruebe guardar y cargar "
            "nuevamente la sala. Intentaré solucionar el problema.");
}

TEST_F(ArchivoTest, MissingFieldIsReportedAndKeepsItsValue) {
  // Fields come in declaration order: a key met before its turn is skipped.
  auto r = leer(todoHasta("entero") + "  texto= x;\n  entero= 1;\n<-TPruebaTodo>;\n");
  ASSERT_NE(r, nullptr) << error;
  auto* t = static_cast<TPruebaTodo*>(r.get());
  // texto arrives while entero is awaited and is passed over. entero on the next line is taken,
  // and the fields after it then find nothing before the closing line.
  EXPECT_EQ(t->entero, 1);
  EXPECT_EQ(t->real, 0);  // valid in the file's version: not defaulted
  EXPECT_EQ(t->texto, "");
  EXPECT_NE(faltantes.find("No se encontró una definición para el campo: real tipo: String leyendo el final del "
                           "objeto en la linea 10\n"),
            std::string::npos)
      << faltantes;
  auto r2 = leer(todoHasta("entero") + "<-TPruebaTodo>;\n");
  ASSERT_NE(r2, nullptr) << error;
  EXPECT_EQ(static_cast<TPruebaTodo*>(r2.get())->entero, 555);  // as BeforeRead left it
}

TEST_F(ArchivoTest, TextsThatDoNotEvaluateAreReportedWithFileLineAndKey) {
  auto r = leer(todoHasta("entero") + "  entero= ;\n<-TPruebaTodo>;\n");
  ASSERT_NE(r, nullptr) << error;
  // A blank value does not refuse the object: the field takes -11111111, the load goes on, and one
  // warning tells of it. Text that is no number is treated more strictly, as the next test shows.
  EXPECT_EQ(static_cast<TPruebaTodo*>(r.get())->entero, -11111111);
  ASSERT_EQ(advertencias.size(), 1u);
  EXPECT_EQ(advertencias[0], "No se pudo evaluar el campo: entero=  (archivo: prueba.txt, línea: 8)");
}

// A number text that is no finite number, a name nothing assigned ("NaN",
// "inf", read as 0 otherwise), an array whose count does not match its
// elements or with an element that is no number, a text that is no date: the
// thing is refused, naming the file, the line, the key and the fault.
TEST_F(ArchivoTest, NonsenseValuesAreRefusedWithFileLineKeyAndFault) {
  // The faults follow from how a value is taken apart. "-inf" is reported as "inf" because the
  // sign is read separately. In "[3| 1, 2]" the second element is not the last, so its comma is
  // missed; in "[1| 1, 2]" the single element takes everything up to the bracket and "1, 2" is no
  // number.
  const struct {
    std::string clave, valor, falla;
  } casos[] = {
      {"real", "1/0", "el valor no es un número finito"},
      {"real", "NaN", "\"NaN\" no es un número"},
      {"real", "-inf", "\"inf\" no es un número"},
      {"entero", "nan", "\"nan\" no es un número"},
      {"fecha", "2021-13-45", "\"2021-13-45\" no es una fecha válida"},
      {"fecha", "2021-02-30", "no es una fecha válida"},
      {"reales", "[3| 1, 2]", "Imposible encontrar la coma que marca el fin del elemento número: 2"},
      {"reales", "[1| 1, 2]", "No pude convertir: [1, 2] a un número real procesando el elemento número: 1"},
      {"reales", "[2| 1, NaN]", "No pude convertir: [NaN] a un número real procesando el elemento número: 2"},
      {"reales", "[2| 1, 1e999]", "procesando el elemento número: 2"},
      {"vector", "[2| inf, 1]", "procesando el elemento número: 1"},
  };
  for (const auto& c : casos) {
    const std::string previo = todoHasta(c.clave);
    // The case's line comes right after the preceding text, so its number is the newlines in that
    // text plus one: 7 + 1 = 8 for entero.
    const int32_t linea = static_cast<int32_t>(std::count(previo.begin(), previo.end(), '\n')) + 1;
    advertencias.clear();
    auto r = leer(previo + "  " + c.clave + "= " + c.valor + ";\n<-TPruebaTodo>;\n");
    EXPECT_EQ(r, nullptr) << c.valor;
    // The block's own failure is a warning; the load's error follows it.
    for (const std::string& a : advertencias) error += "\n" + a;
    EXPECT_NE(error.find("Campo: " + c.clave + " = " + c.valor +
                         " (archivo: prueba.txt, línea: " + std::to_string(linea) + "): "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.falla), std::string::npos) << error;
  }
  // A name the text assigned first is a number like any other.
  auto r = leer(todoHasta("real") + "  real= x := 2; x * 1.5;\n<-TPruebaTodo>;\n");
  ASSERT_NE(r, nullptr) << error;
  // The semicolon inside the value separates two statements and does not end the line's value; the
  // last statement gives the result, 2 * 1.5 = 3.
  EXPECT_EQ(static_cast<TPruebaTodo*>(r.get())->real, 3.0);

  auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, "VERSION=170\nr= 0/0;\ns= 2;\n", "f.txt");
  NReal x = 7, y = 0;
  faltantes.clear();
  // At the root there is no enclosing object to refuse, so the request returns false and x keeps
  // its 7, where the same fault inside an object ends the load.
  EXPECT_FALSE(a->ReadFloat("r", x));
  // Destroying the archive first makes sure that reports issued at its end are in faltantes too.
  a.reset();
  const std::string out = faltantes;
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 0);
  EXPECT_NE(out.find("No se encontró una definición para el campo: r tipo: NReal leyendo el final del objeto en la "
                     "linea 2"),
            std::string::npos)
      << out;
}

// BeforeRead gives one date and leaves the other missing.
class TPruebaFechas : public TCosa {
 public:
  // Both pointers start out null, so a date found in sinPrevia after a load without keys must come
  // from the reader.
  std::unique_ptr<TFecha> previa, sinPrevia;
  void BeforeRead(int32_t, int32_t) override {
    previa = std::make_unique<TFecha>(TFecha::CreateDesdeAnioMesDia(2000, 1, 2));
  }
  // The base class declares its fields first, which puts capa ahead of the dates. The file must
  // follow this order, since a key met before its turn is skipped.
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    r.addCampoDef("previa", previa, 0, 0, "0");
    r.addCampoDef("sinPrevia", sinPrevia, 0, 0, "0");
  }
};

// A date key the file lacks keeps what BeforeRead gave, and a date field is
// never left without a date (a text that is no date is refused).
TEST_F(ArchivoTest, MissingDateKeysKeepTheirValueAndNeverLeaveNoDate) {
  // The reader finds a class by the name in the text, so it must be registered before the first
  // load. SetUp has already registered the shared test classes.
  registrarClase<TPruebaFechas>("TPruebaFechas");
  const struct {
    const char* nombre;
    std::string cuerpo;
    double previa, sinPrevia;
  } casos[] = {
      {"sin claves", "", TFecha::CreateDesdeAnioMesDia(2000, 1, 2).dt, 0.0},
      {"con claves", "  previa= 2020-01-15;\n  sinPrevia= 2020-01-16;\n", TFecha::CreateDesdeAnioMesDia(2020, 1, 15).dt,
       TFecha::CreateDesdeAnioMesDia(2020, 1, 16).dt},
  };
  for (const auto& c : casos) {
    auto r = leer("VERSION=170\nsala= <+TPruebaFechas>\n  capa= 0;\n" + c.cuerpo + "<-TPruebaFechas>;\n");
    auto* f = dynamic_cast<TPruebaFechas*>(r.get());
    // dynamic_cast of a null pointer is null, so this one check covers a failed load and an object
    // of the wrong class.
    ASSERT_NE(f, nullptr) << c.nombre << ": " << error;
    ASSERT_NE(f->previa, nullptr) << c.nombre;
    ASSERT_NE(f->sinPrevia, nullptr) << c.nombre;
    EXPECT_EQ(f->previa->dt, c.previa) << c.nombre;
    EXPECT_EQ(f->sinPrevia->dt, c.sinPrevia) << c.nombre;
  }
}

// Each caller (a room, a worker) gives its archives its own sink; the
// process-wide hooks are only the default.
TEST_F(ArchivoTest, WarningsGoToTheSinkTheCallerGives) {
  const std::string texto =
      "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  raro= 1;\n  n= 2;\n"
      "  := <+TNoExiste>\n  <-TNoExiste>;\n<-TListaDeCosas>;\n";
  std::vector<std::string> propias, noPedidas;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, texto, "propio.txt");
  // Gives the first two functions of the sink, for warnings and for unexpected keys. Those for
  // missing fields and prompts stay empty, and such reports are dropped instead of going to the
  // process-wide hooks.
  a->setSumidero(
      {[&](const std::string& m) { propias.push_back(m); }, [&](const std::string& m) { noPedidas.push_back(m); }});
  std::unique_ptr<TCosa> sala;
  EXPECT_THROW(a->ReadCosa("sala", sala), std::runtime_error);  // its item failed
  a.reset();
  EXPECT_TRUE(faltantes.empty()) << faltantes;  // that sink drops them
  EXPECT_TRUE(advertencias.empty()) << ::testing::PrintToString(advertencias);
  EXPECT_TRUE(noEsperados.empty()) << ::testing::PrintToString(noEsperados);
  ASSERT_EQ(propias.size(), 2u);  // the item, then the list it failed
  EXPECT_NE(propias[1].find("TListaDeObjetosPorLeer.FinalObjeto: xCosa=nil"), std::string::npos) << propias[1];
  EXPECT_EQ(
      propias[0],
      "ucosa.getClaseOf: Clase de Actor desconocida TNoExiste. Leyendo el actor en la linea 6 del archivo propio.txt");
  ASSERT_EQ(noPedidas.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a test of the prefix.
  EXPECT_EQ(noPedidas[0].rfind("Se leyó el campo: raro pero no se esperaba en el objeto: TListaDeCosas.", 0), 0u);

  // A thing read through lines (a body fetched from the store) warns to the
  // sink it is given.
  TPruebaTodo t(0, "t");
  TDAofString lineas = t.toLineas(0);
  // Searching with the equals sign keeps the line of enteros from matching. The new line has no
  // indentation, which the reader ignores.
  for (auto& l : lineas)
    if (l.find("entero=") != std::string::npos) l = "entero= ;";
  propias.clear();
  // The sink is passed by address and captures propias, so both must live through the call.
  TSumideroAdvertencias sumidero{[&](const std::string& m) { propias.push_back(m); }, {}};
  auto c = TCosa::CreateFromLineas(nullptr, 4, lineas, &sumidero);
  ASSERT_NE(c, nullptr);
  // The text has no file, so the message uses a name built from the number passed in, 4 giving
  // aux_clonar4.tmp.
  EXPECT_EQ(propias,
            (std::vector<std::string>{"No se pudo evaluar el campo: entero=  (archivo: aux_clonar4.tmp, línea: 8)"}));
  EXPECT_TRUE(advertencias.empty());
}

// Two threads read at once, each with its own sink: each sink hears only its
// own archive.
TEST_F(ArchivoTest, ThreadsWithTheirOwnSinksHearOnlyTheirOwnArchive) {
  // The line under clave is not what is asked for, so reading k passes over it and sends one
  // message to the sink: 50 rounds give 50 messages. Each thread fills its own vector, so no lock
  // is needed.
  auto leerConSumidero = [](const std::string& clave, std::vector<std::string>& oidas) {
    for (int i = 0; i < 50; ++i) {
      auto a = TArchiTexto::CreateForReadDesdeTexto(i, nullptr, "VERSION=170\n" + clave + "= 1;\nk= 2;\n", clave);
      a->setSumidero({{}, [&](const std::string& m) { oidas.push_back(m); }});
      int32_t k = 0;
      a->ReadInteger("k", k);
    }
  };
  std::vector<std::string> deA, deB;
  std::thread ta(leerConSumidero, "a", std::ref(deA));
  std::thread tb(leerConSumidero, "b", std::ref(deB));
  ta.join();
  tb.join();
  ASSERT_EQ(deA.size(), 50u);
  ASSERT_EQ(deB.size(), 50u);
  for (const auto& m : deA) EXPECT_EQ(m.rfind("Se leyó el campo: a ", 0), 0u) << m;
  for (const auto& m : deB) EXPECT_EQ(m.rfind("Se leyó el campo: b ", 0), 0u) << m;
  EXPECT_TRUE(noEsperados.empty());
}

// The name of each kind in the console report of a missing field; a
// reference has none.
TEST_F(ArchivoTest, KindNamesInTheMissingFieldReport) {
  // Each function asks for a key that a text with just a version line cannot have, so the reader
  // runs to the end of the file and the report shows the name of the kind.
  const struct {
    std::function<bool(TArchiTexto&)> pedir;
    const char* tipo;
  } casos[] = {
      {[](TArchiTexto& a) {
         NReal x;
         return a.ReadFloat("c", x);
       },
       "NReal"},
      {[](TArchiTexto& a) {
         std::string x;
         return a.ReadString("c", x);
       },
       "String"},
      {[](TArchiTexto& a) {
         std::unique_ptr<TArchiRef> x;
         return a.ReadArchRef("c", x);
       },
       "Ref. Archivo Externo"},
      {[](TArchiTexto& a) {
         int32_t x;
         return a.ReadInteger("c", x);
       },
       "Entero"},
      {[](TArchiTexto& a) {
         std::unique_ptr<TFecha> x;
         return a.ReadFecha("c", x);
       },
       "Fecha"},
      {[](TArchiTexto& a) {
         std::unique_ptr<TCosa> x;
         return a.ReadCosa("c", x);
       },
       "Cosa"},
      {[](TArchiTexto& a) {
         TPruebaNodo* x = nullptr;
         // No catalogue is given: the key is missing, so there is no reference to enter in one.
         return a.ReadCosaRef("c", x, nullptr);
       },
       ""},
  };
  for (const auto& c : casos) {
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, "VERSION=170\n", "f.txt");
    faltantes.clear();
    EXPECT_FALSE(c.pedir(*a));
    a.reset();
    // An empty kind leaves its two neighbouring spaces, which is why reports about references read
    // "tipo:  en" with a double space.
    EXPECT_EQ(faltantes, std::string("No se encontró una definición para el campo: c tipo: ") + c.tipo +
                             " en el final del archivo.\n");
  }
}

// A request given up after a failure is not looked for again: the next one
// reads only as far as it needs.
TEST_F(ArchivoTest, ReadingGoesOnAfterAFailedRoot) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr,
                                                "VERSION=170\nsala= <+TNoExiste>\n<-TNoExiste>;\n"
                                                "otra= <+TPruebaSinNombre>\n  capa= 0;\n  k= 3;\n  nodo= <?.?>;\n"
                                                "<-TPruebaSinNombre>;\nresto= 1;\n",
                                                "f.txt");
  std::unique_ptr<TCosa> sala;
  EXPECT_THROW(a->ReadCosa("sala", sala), std::runtime_error);
  std::unique_ptr<TPruebaSinNombre> otra;
  EXPECT_TRUE(a->ReadCosa("otra", otra));
  ASSERT_NE(otra, nullptr);
  EXPECT_EQ(otra->k, 3);
  EXPECT_EQ(a->nLinea, 8);
  faltantes.clear();
  a.reset();
  // The failed request still counts as unmet and is reported once, when the archive ends; otra was
  // found and is not mentioned.
  EXPECT_EQ(faltantes, "No se encontró una definición para el campo: sala tipo: Cosa en el final del archivo.\n");
}

// The recovery after a bad value consumes the next line that is not blank
// without parsing it.
TEST_F(ArchivoTest, BadValueIsReportedMissingAndTheNextLineIsConsumed) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, "VERSION=170\nn= x;\n\nm= 4;\no= 5;\n", "f.txt");
  int32_t n = 7, m = 0, o = 0;
  faltantes.clear();
  EXPECT_FALSE(a->ReadInteger("n", n));
  EXPECT_TRUE(a->ReadInteger("o", o));
  EXPECT_FALSE(a->ReadInteger("m", m));
  a.reset();
  const std::string out = faltantes;
  EXPECT_EQ(n, 7);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(o, 5);
  EXPECT_NE(out.find("No se encontró una definición para el campo: n tipo: Entero leyendo el final del objeto en la "
                     "linea 2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("No se encontró una definición para el campo: m tipo: Entero en el final del archivo.\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace zelbar::prueba
