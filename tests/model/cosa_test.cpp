/*
 * Exercises the text form in which things are saved: fields declared in Rec are linked, written as
 * key and value lines, read back, and cloned by way of that same text. Round trips go through
 * escribirSala and leerSala, and a reference to another thing stays null until a
 * TCatalogoReferencias resolves it against a list or a single thing. Other tests convert one field
 * at a time, query the class registry that turns a head into an object, and check how lists count,
 * filter and guard their items. The registry is shared state, so the fixture fills it before each
 * test and finalizes it afterwards.
 */
#include "model/cosa.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/archivotexto.h"
#include "model/auxiliares.h"
#include "numerics/errores.h"
#include "tests/model/carpetastemporales.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar::prueba {
namespace {

// Reading builds an object from the class name in its head, so the test classes must be registered
// before a test body runs. gtest calls TearDown even after a failed ASSERT, which keeps the two
// calls paired.
class CosaTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDePrueba(); }
  void TearDown() override { finalizarClasesDePrueba(); }
};

// A thing with every field kind set, built in code.
// A missing relative file would be moved under HOME when read back.
const std::string& archivoExistente() {
  // The static creates the file on the first call and hands out the same path afterwards, so the
  // returned reference stays valid for the whole run and comparisons against it hold.
  static const std::string f = archivoTemporalDelPrograma("x.txt", "x");
  return f;
}

// The thing owns its child, list, dates and file reference, but nodo is a plain pointer to
// something the caller keeps alive. The default path suits tests that only write; tests that read
// the text back pass archivoExistente() instead.
std::unique_ptr<TPruebaTodo> cosaCompleta(TPruebaNodo* nodo, const std::string& archivo = "datos/x.txt") {
  auto t = std::make_unique<TPruebaTodo>(2, "t1");
  t->entero = 42;
  t->real = 3.25;
  t->texto = "hola";
  t->booleano = true;
  t->fecha = std::make_unique<TFecha>(TFecha::CreateDesdeAnioMesDia(2020, 1, 15));
  t->fechaValor = TFecha::CreateDesdeAnioMesDia(2021, 2, 3);
  // The five hours force the long form of the date, "2021-02-03 05:00:00", while fecha, at
  // midnight, is written as the day alone.
  t->fechaValor.addHoras(5);
  t->enteros = {1, -2};
  t->reales = {1.5, 2};
  // TVectR counts from 1: the single element given here is later found at pv[1], not pv[0].
  t->vector = TVectR::CreateDesdeDA({0.25}, 1);
  t->booleanos = {1, 0, 1};
  t->textos = {"a", "b c"};
  t->lista = std::make_unique<TDAofString>(TDAofString{"x"});
  // A value this large leaves the plain decimal form, so the text must show it with an exponent,
  // as 1E+0020.
  t->hijo = std::make_unique<TPruebaNodo>(0, "h", 1e20);
  t->nodo = nodo;
  t->archivo = std::make_unique<TArchiRef>(archivo);
  // Each pair becomes two lines, cadena and refProc, after the count nEventos, so these two events
  // give five lines in the text.
  t->eventos = {{"E_Sim_FinPaso", "1"}, {"E_Opt_Inicio", "2"}};
  t->viejo = 4;  // not written: the key ended at version 100
  return t;
}

// The exact text for cosaCompleta at version 170. Indentation grows by two spaces per nesting
// level, array elements carry ten decimals where single reals use the short form, and an owned
// child is written out in full where nodo is only named by class and name. The key viejo is absent
// although the field holds 4.
const char* const kCompleta170 =
    "VERSION=170\n"
    "sala= <+TPruebaTodo>\n"
    "  capa= 2;\n"
    "  nb_nid= 1;\n"
    "  nb_nid_version= 1;\n"
    "  nb_flg_nubeseable= 0;\n"
    "  nombre= t1;\n"
    "  entero= 42;\n"
    "  real= 3.25;\n"
    "  texto= hola;\n"
    "  booleano= 1;\n"
    "  fecha= 2020-01-15;\n"
    "  fechaValor= 2021-02-03 05:00:00;\n"
    "  enteros= [2| 1, -2];\n"
    "  reales= [2| 1.5000000000, 2.0000000000];\n"
    "  vector= [1| 0.2500000000];\n"
    "  booleanos= [3| 1, 0, 1];\n"
    "  textos= [2| a, b c];\n"
    "  lista= [1| x];\n"
    "  hijo= <+TPruebaNodo>\n"
    "    capa= 0;\n"
    "    nb_nid= 1;\n"
    "    nb_nid_version= 1;\n"
    "    nb_flg_nubeseable= 0;\n"
    "    nombre= h;\n"
    "    x= 1E+0020;\n"
    "  <-TPruebaNodo>;\n"
    "  nodo= <TPruebaNodo.N9>;\n"
    "  archivo= datos/x.txt;\n"
    "  nEventos= 2;\n"
    "  cadena= E_Sim_FinPaso;\n"
    "  refProc= 1;\n"
    "  cadena= E_Opt_Inicio;\n"
    "  refProc= 2;\n"
    "  nuevo= 0;\n"
    "  conOpcional= 1;\n"
    "  opcional= 0;\n"
    "<-TPruebaTodo>;\n";

TEST_F(CosaTest, ThingBuiltInCodeWritesEveryKindInDeclarationOrder) {
  TPruebaNodo n9(0, "N9");
  // The node contributes just its class and its name to the text, as <TPruebaNodo.N9>; its own
  // fields are not written through the reference.
  auto t = cosaCompleta(&n9);
  EXPECT_EQ(escribirSala(t.get()), kCompleta170);
}

// Writes, reads, compares field by field, then writes again. The second text differs from the
// first in one line, the date, and from then on the text is stable.
TEST_F(CosaTest, WriteReadWriteIsByteIdenticalAndKeepsEveryValue) {
  TListaDeCosasConNombre nodos(0, "nodos");
  nodos.Add(std::make_unique<TPruebaNodo>(0, "N9"));
  // The node must live in a named list, since that is what the catalogue searches when the
  // reference is resolved after reading.
  auto original = cosaCompleta(static_cast<TPruebaNodo*>(nodos.getItem(0)), archivoExistente());
  original->fecha.reset();  // a null date is written "0" and reads back as day 0
  const std::string primera = escribirSala(original.get());
  ASSERT_NE(primera.find("  fecha= 0;\n"), std::string::npos);

  TCatalogoReferencias cat;
  auto leida = leerSala(primera, &cat);
  ASSERT_NE(leida, nullptr);
  // One reference waits, the one in nodo. The child hijo was read in place as an owned object and
  // needs no resolving. resolverReferencias then returns how many are still pending, here 0.
  EXPECT_EQ(cat.nPendientes(), 1);
  EXPECT_EQ(cat.resolverReferencias(nodos), 0);
  auto* t = dynamic_cast<TPruebaTodo*>(leida.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->entero, 42);
  EXPECT_EQ(t->real, 3.25);
  EXPECT_EQ(t->texto, "hola");
  EXPECT_TRUE(t->booleano);
  ASSERT_NE(t->fecha, nullptr);
  EXPECT_EQ(t->fecha->dt, 0.0);
  // Dates count in days, so five hours are 5/24 of a day. The tolerance of 1e-9 days is below a
  // tenth of a millisecond and absorbs rounding from the text conversion.
  EXPECT_NEAR(t->fechaValor.dt, TFecha::CreateDesdeAnioMesDia(2021, 2, 3).dt + 5.0 / 24, 1e-9);
  EXPECT_EQ(t->enteros, (TDAofNInt{1, -2}));
  EXPECT_EQ(t->reales, (TDAofNReal{1.5, 2}));
  ASSERT_NE(t->vector, nullptr);
  EXPECT_EQ(t->vector->n, 1);
  EXPECT_EQ(t->vector->pv[1], 0.25);
  EXPECT_EQ(t->booleanos, (TDAOfBoolean{1, 0, 1}));
  EXPECT_EQ(t->textos, (TDAofString{"a", "b c"}));
  ASSERT_NE(t->lista, nullptr);
  EXPECT_EQ(*t->lista, (TDAofString{"x"}));
  ASSERT_NE(t->hijo, nullptr);
  EXPECT_EQ(t->hijo->nombre, "h");
  EXPECT_EQ(t->hijo->x, 1e20);
  // Compared by address: the resolved pointer must be the very object in the list, not a copy with
  // the same name.
  EXPECT_EQ(t->nodo, nodos.getItem(0));
  ASSERT_NE(t->archivo, nullptr);
  EXPECT_EQ(t->archivo->getArchivo(), archivoExistente());
  EXPECT_EQ(t->eventos, (TMatOfString{{"E_Sim_FinPaso", "1"}, {"E_Opt_Inicio", "2"}}));
  // Comes from the VERSION line of the text that was read, not from a declared key.
  EXPECT_EQ(t->leidoConVersion, 170);

  // Day 0 is a date, written as such; everything else is the same text, and
  // so is the next round.
  std::string segunda = primera;
  // 12 is the length of the replaced line: two spaces, "fecha=", a space, "0;" and the line break.
  segunda.replace(segunda.find("  fecha= 0;\n"), 12, "  fecha= 1899-12-30;\n");
  EXPECT_EQ(escribirSala(t), segunda);
  TCatalogoReferencias cat2;
  auto otra = leerSala(segunda, &cat2);
  ASSERT_NE(otra, nullptr);
  // Without this step nodo would still be null and would be written as "<?.?>", so the comparison
  // of texts below would fail.
  cat2.resolverReferencias(nodos);
  EXPECT_EQ(static_cast<TPruebaTodo*>(otra.get())->fecha->dt, 0.0);
  EXPECT_EQ(escribirSala(otra.get()), segunda);
}

TEST_F(CosaTest, FieldSwitchedOffWhenTheThingIsBuiltIsNotWritten) {
  TPruebaTodo t(0, "t");
  // Set before the first write. The key conOpcional itself is still written, with 0, and just the
  // key that depends on it disappears.
  t.conOpcional = false;
  const std::string s = escribirSala(&t);
  EXPECT_NE(s.find("conOpcional= 0;"), std::string::npos);
  EXPECT_EQ(s.find("  opcional="), std::string::npos);
}

// The result tells why a field is out: 0 valid, 1 the version is older than desde, -1 the field
// has already ended, -2 its flag is off. hasta is exclusive, so 167 to 169 covers 167 and 168 and
// gives -1 at 169; a hasta of 0 means no end. With the flag off, a field not yet begun gives -2
// (200 at version 170), but an ended one still gives -1 (100 at version 150).
TEST_F(CosaTest, ValidityOfAFieldByVersionAndFlag) {
  struct Caso {
    int32_t desde, hasta, version;
    bool conFlag, flag;
    int32_t esperado;
  };
  const Caso casos[] = {
      {91, 0, 91, false, false, 0},      {91, 0, 90, false, false, 1},      {91, 0, 5000, false, false, 0},
      {167, 169, 166, false, false, 1},  {167, 169, 167, false, false, 0},  {167, 169, 168, false, false, 0},
      {167, 169, 169, false, false, -1}, {167, 169, 170, false, false, -1}, {0, 0, 170, true, false, -2},
      {200, 0, 170, true, false, -2},    {0, 100, 150, true, false, -1},    {0, 0, 170, true, true, 0},
  };
  for (const Caso& c : casos) {
    TCosa_CampoDef_Integer def(TTipoCampo::Integer, "k", c.desde, c.hasta, "0");
    bool flag = c.flag;
    int32_t v = 0;
    // The link holds the address of the flag, not its value; a null address means that the field
    // depends on no flag.
    TCosa_CampoLnk l{&def, &v, c.conFlag ? &flag : nullptr, nullptr, {}};
    EXPECT_EQ(l.validez(c.version), c.esperado)
        << "desde " << c.desde << " hasta " << c.hasta << " version " << c.version;
  }
}

// Converts texto through the named link of a TPruebaTodo.
bool evaluarCampo(TPruebaTodo& t, const std::string& clave, const std::string& texto) {
  // Built without a catalogue, so a field that refers to another thing cannot be converted through
  // this helper.
  TEvaluadorConCatalogo ev(nullptr);
  // Only linked keys are found here, not all declared ones. The loop takes the link by reference
  // because evaluar works on the text stored in it and puts the result in the field of t.
  for (auto& l : t.getRecLnk()->campos)
    if (l.def->nombre == clave) {
      l.texto = texto;
      return l.evaluar(t, ev);
    }
  // Records a failure in the calling test and returns false, so a mistyped key is not mistaken for
  // a text that failed to convert.
  ADD_FAILURE() << "no such key " << clave;
  return false;
}

TEST_F(CosaTest, BooleanTexts) {
  // Words and initials count in either case, surrounding blanks are ignored and an empty text is
  // false. Other texts are evaluated as numbers: "3*0" gives 0, hence false, and "1*1" gives 1,
  // hence true.
  struct Caso {
    const char* texto;
    bool valor;
  } casos[] = {{"Verdadero", true}, {"v", true},  {"T", true}, {" true ", true}, {"1", true},
               {"falso", false},    {"F", false}, {"", false}, {"3*0", false},   {"1*1", true}};
  for (const auto& c : casos) {
    TPruebaTodo t(0, "t");
    // Starts from the opposite value, so a conversion that leaves the field untouched is noticed.
    t.booleano = !c.valor;
    EXPECT_TRUE(evaluarCampo(t, "booleano", c.texto)) << c.texto;
    EXPECT_EQ(t.booleano, c.valor) << c.texto;
  }
}

// There are two ways to fail. An empty or blank text returns false and leaves the marker -11111111
// in the field, while a text that is no expression throws. Callers have to handle both.
TEST_F(CosaTest, NumericTextsAreExpressionsAndEmptyOnesFail) {
  TPruebaTodo t(0, "t");
  EXPECT_TRUE(evaluarCampo(t, "entero", "3*24"));
  EXPECT_EQ(t.entero, 72);
  EXPECT_TRUE(evaluarCampo(t, "real", "1e-3 + 2"));
  EXPECT_DOUBLE_EQ(t.real, 2.001);
  EXPECT_FALSE(evaluarCampo(t, "entero", ""));
  EXPECT_EQ(t.entero, -11111111);
  EXPECT_FALSE(evaluarCampo(t, "real", "  "));
  EXPECT_EQ(t.real, -11111111);
  // A text that does not compile is not caught: the object fails to read.
  EXPECT_ANY_THROW(evaluarCampo(t, "entero", "3 +* 2"));
}

// "1/0" and the like evaluate, to values no solver can use: a failed field.
// A text that evaluates to no finite number is refused with the reason; the
// arrays keep what they held.
TEST_F(CosaTest, RealTextsThatAreNotFiniteFail) {
  // The last text overflows: 1e308 still fits in a double, ten times that does not and becomes
  // infinite.
  for (const char* texto : {"1/0", "-1/0", "0/0", "1e308*10"}) {
    SCOPED_TRACE(texto);
    TPruebaTodo t(0, "t");
    EXPECT_THROW(evaluarCampo(t, "real", texto), std::runtime_error);
    // The single real does not keep its former value as the arrays do; it is left with the marker
    // that an empty text also gives.
    EXPECT_EQ(t.real, -11111111);
    t.reales = {7};
    t.vector = TVectR::CreateDesdeDA({7}, 1);
    // The first element is good and the second is not, which shows that an array is not changed
    // half way: reales and vector still hold 7 afterwards.
    const std::string arreglo = std::string("[2| 1, ") + texto + "]";
    EXPECT_THROW(evaluarCampo(t, "reales", arreglo), std::runtime_error);
    EXPECT_EQ(t.reales, (TDAofNReal{7}));
    EXPECT_THROW(evaluarCampo(t, "vector", arreglo), std::runtime_error);
    EXPECT_EQ(t.vector->n, 1);
    EXPECT_EQ(t.vector->pv[1], 7);
  }
  TPruebaTodo t(0, "t");
  // The check is on the result being finite, not on its size, so a value close to the limit of a
  // double passes.
  EXPECT_TRUE(evaluarCampo(t, "real", "1e308"));
  EXPECT_EQ(t.real, 1e308);
}

// Day 0 is a date: it is written as its text and reads back from it; only a
// missing date is written "0".
TEST_F(CosaTest, DayZeroIsWrittenAsADate) {
  TPruebaTodo t(0, "t");
  t.fecha = std::make_unique<TFecha>(0.0);
  const std::string s = escribirSala(&t);
  // fechaValor was never set and holds day 0 as well, so both lines show the same date.
  EXPECT_NE(s.find("  fecha= 1899-12-30;\n  fechaValor= 1899-12-30;\n"), std::string::npos) << s;
  auto r = leerSala(s, nullptr);
  auto* l = dynamic_cast<TPruebaTodo*>(r.get());
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->fecha, nullptr);
  EXPECT_EQ(l->fecha->dt, 0.0);
  EXPECT_EQ(l->fechaValor.dt, 0.0);
  EXPECT_EQ(escribirSala(l), s);
  t.fecha.reset();
  EXPECT_NE(escribirSala(&t).find("  fecha= 0;\n"), std::string::npos);
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  // The writer tells the two cases apart by the pointer: the address of a zero date gives a date
  // text, a null pointer gives "0".
  const TFecha cero(0.0);
  w->WriteFecha("a", &cero);
  w->WriteFecha("b", nullptr);
  EXPECT_EQ(w->textoEscrito(), "VERSION=170\na= 1899-12-30;\nb= 0;\n");
}

// Arrays are written as [count| elements] and the count must agree with what follows. An empty
// array is a valid text; a missing bracket, a count that is no number or one element where two
// were announced all throw.
TEST_F(CosaTest, ArrayAndDateTextsThatDoNotConvertFail) {
  TPruebaTodo t(0, "t");
  EXPECT_TRUE(evaluarCampo(t, "reales", "[0| ]"));
  EXPECT_TRUE(t.reales.empty());
  EXPECT_THROW(evaluarCampo(t, "reales", "[2| 1"), std::runtime_error);
  t.enteros = {7};
  EXPECT_THROW(evaluarCampo(t, "enteros", "[x| 1]"), std::runtime_error);
  EXPECT_THROW(evaluarCampo(t, "enteros", "[2| 1]"), std::runtime_error);
  EXPECT_EQ(t.enteros, TDAofNInt{7});  // left as it was
  t.vector = TVectR::CreateDesdeDA({9, 9, 9}, 1);
  // Keeps the address to prove that the same TVectR is reused: its size goes from 3 to 2 and the
  // expression 2*2 lands in pv[2] as 4.
  TVectR* mismo = t.vector.get();
  EXPECT_TRUE(evaluarCampo(t, "vector", "[2| 1, 2*2]"));
  EXPECT_EQ(t.vector.get(), mismo);  // refilled, not replaced
  EXPECT_EQ(t.vector->n, 2);
  EXPECT_EQ(t.vector->pv[2], 4.0);
  t.fecha = std::make_unique<TFecha>(5.0);
  EXPECT_THROW(evaluarCampo(t, "fecha", "no es fecha"), std::runtime_error);
  EXPECT_EQ(t.fecha->dt, 5.0);
  // On reading, "0" gives an existing date of day 0, not a null one. This is why a null date does
  // not survive a round trip.
  EXPECT_TRUE(evaluarCampo(t, "fecha", "0"));
  EXPECT_EQ(t.fecha->dt, 0.0);
  // The text is well formed, but the helper works without a catalogue and the reference could not
  // be kept for later, so it throws.
  EXPECT_THROW(evaluarCampo(t, "nodo", "<TPruebaNodo.x>"), std::runtime_error);
}

// The class record owns one set of definitions, while each thing has its own links that pair a
// definition with the address of its field. Comparing recDef and def by address shows the sharing.
TEST_F(CosaTest, DefinitionsAreBuiltOnceAndSharedByEveryThing) {
  const TFichaClase* f = buscarFichaClase("TPruebaTodo");
  ASSERT_NE(f, nullptr);
  TPruebaTodo a(0, "a"), b(0, "b");
  ASSERT_NE(a.getRecLnk(), nullptr);
  EXPECT_EQ(a.getRecLnk()->recDef, f->recDef);
  EXPECT_EQ(b.getRecLnk()->recDef, f->recDef);
  // Linking is finished by the time getRecLnk returns; this flag marks the other use of Rec,
  // collecting definitions.
  EXPECT_FALSE(a.getRecLnk()->definiendo);
  // Keys of versions 167-168 and the key that ended at 100 are not linked
  // for writing; the flagged one is, since its flag was set.
  const std::vector<std::string> escritos = {
      "capa",     "nb_nid", "nb_nid_version", "nb_flg_nubeseable", "nombre",   "entero", "real",        "texto",
      "booleano", "fecha",  "fechaValor",     "enteros",           "reales",   "vector", "booleanos",   "textos",
      "lista",    "hijo",   "nodo",           "archivo",           "nEventos", "nuevo",  "conOpcional", "opcional"};
  std::vector<std::string> declarados = escritos;
  // The declared list is the written one plus four keys: three go right after capa and viejo goes
  // before nuevo, which makes 28 against 24. The order counts in both lists, since it is the order
  // of the lines in the text.
  declarados.insert(declarados.begin() + 1, {"nid", "nid_version", "flg_nubeseable"});
  declarados.insert(declarados.end() - 3, "viejo");
  std::vector<std::string> deDefinicion, deEnlaces;
  for (const auto& d : f->recDef->campos) deDefinicion.push_back(d->nombre);
  for (const auto& l : a.getRecLnk()->campos) deEnlaces.push_back(l.def->nombre);
  EXPECT_EQ(deDefinicion, declarados);
  EXPECT_EQ(deEnlaces, escritos);
  for (size_t i = 0; i < a.getRecLnk()->campos.size(); ++i)
    EXPECT_EQ(a.getRecLnk()->campos[i].def, b.getRecLnk()->campos[i].def);
  // Links point into the thing itself, so those of one object must never be used with another.
  EXPECT_EQ(a.getRecLnk()->campos[0].pVar, &a.capa);
}

// buscarFichaClase returns null for an unknown name and getClaseOf throws. The search ignores
// case, but the record keeps the spelling given at registration.
TEST_F(CosaTest, RegistryLookups) {
  const TFichaClase* f = buscarFichaClase("TLISTADECOSAS");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->nombre, "TListaDeCosas");
  EXPECT_EQ(buscarFichaClase("TNoExiste"), nullptr);
  try {
    getClaseOf("TNoExiste");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ucosa.getClaseOf: Clase de Actor desconocida TNoExiste");
  }
  struct TNoRegistrada : TCosa {};
  // A class that was never registered gets a fixed placeholder as its name and has no links, so it
  // has no fields to write.
  EXPECT_EQ(nombreDeClase(typeid(TNoRegistrada)), "<CLASE_NO_REGISTRADA>");
  TNoRegistrada nr;
  EXPECT_EQ(nr.getRecLnk(), nullptr);
  // A second registration shares the first one's definitions.
  registrarClase<TPruebaNodo>("OtroNombre");
  // One class may have several names as long as they differ. The names share the definitions, and
  // the class keeps its first name when asked through typeid.
  EXPECT_EQ(buscarFichaClase("OtroNombre")->recDef, buscarFichaClase("TPruebaNodo")->recDef);
  EXPECT_EQ(nombreDeClase(typeid(TPruebaNodo)), "TPruebaNodo");
}

// Heads are looked up ignoring case, so one name (in any case) names one
// class; otherwise the later class could never be read.
TEST_F(CosaTest, RegistryRefusesASecondClassOfAName) {
  const struct {
    const char* nombre;
    bool mismaClase;
  } casos[] = {{"TPruebaNodo", false}, {"tpruebanodo", false}, {"TPRUEBANODO", true}, {"TPruebaNodo", true}};
  // Even the same class under its own name is refused, with or without a change of case. The
  // message quotes the registered spelling first and the attempted one last.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    try {
      if (c.mismaClase)
        registrarClase<TPruebaNodo>(c.nombre);
      else
        registrarClase<TPruebaSinNombre>(c.nombre);
      FAIL() << "registered";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("registrarClase: ya hay una clase registrada como TPruebaNodo; no se puede registrar otra "
                            "como ") +
                    c.nombre);
    }
    // The registry is as it was.
    EXPECT_EQ(nombreDeClase(typeid(TPruebaNodo)), "TPruebaNodo");
    EXPECT_EQ(nombreDeClase(typeid(TPruebaSinNombre)), "TPruebaSinNombre");
    EXPECT_EQ(&getClaseOf("tpruebanodo"), buscarFichaClase(typeid(TPruebaNodo)));
  }
  TPruebaNodo n2(0, "n", 2);
  std::string texto = escribirSala(&n2);
  // Replaces both the opening and the closing head. The loop ends because find is case sensitive
  // and does not match the lower-case text it has just put in; 11 is the length of the name.
  for (size_t p; (p = texto.find("TPruebaNodo")) != std::string::npos;) texto.replace(p, 11, "tpruebanodo");
  auto r = leerSala(texto, nullptr);
  auto* n = dynamic_cast<TPruebaNodo*>(r.get());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->x, 2);
}

// A class whose Rec depends on its state, which is not allowed.
class TRecInconstante : public TCosa {
 public:
  // Selects what Rec declares: 0 gives an integer a, 1 adds a real b, 2 turns a into a real. It is
  // static so that it can change between registering the class and linking an object.
  static inline int extra = 0;
  int32_t a = 0;
  NReal b = 0;
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    if (extra == 2)
      r.addCampoDef("a", b, 0, 0, "0");
    else
      r.addCampoDef("a", a, 0, 0, "0");
    if (extra == 1) r.addCampoDef("b", b, 0, 0, "0");
  }
};

TEST_F(CosaTest, RecThatDeclaresMoreFieldsOrAnotherKindFails) {
  TRecInconstante::extra = 0;
  // Registration with extra at 0 fixes the definitions as capa and an integer a. Later objects are
  // checked against them while they link, and a surplus field and a different kind raise different
  // exceptions.
  registrarClase<TRecInconstante>("TRecInconstante");
  TRecInconstante::extra = 1;
  TRecInconstante mas;
  EXPECT_THROW(mas.getRecLnk(), std::out_of_range);
  TRecInconstante::extra = 2;
  TRecInconstante otroTipo;
  EXPECT_THROW(otroTipo.getRecLnk(), std::logic_error);
  // The static outlives the test, so it is put back for a further run in the same process.
  TRecInconstante::extra = 0;
}

// The null item counts in n and is written as NIL, but reading drops it. Indexes move as a result:
// "c" was item 2 and comes back as item 1.
TEST_F(CosaTest, ListWithANullItemReadsBackWithoutIt) {
  TListaDeCosas l(3, "l");
  l.Add(std::make_unique<TPruebaNodo>(0, "a"));
  l.Add(nullptr);
  l.Add(std::make_unique<TPruebaNodo>(0, "c"));
  const std::string s = escribirSala(&l);
  EXPECT_NE(s.find("  capa= 3;\n  n= 3;\n  := <+TPruebaNodo>\n"), std::string::npos);
  EXPECT_NE(s.find("  <-TPruebaNodo>;\n  \n  := NIL;\n  \n  := <+TPruebaNodo>\n"), std::string::npos);
  auto r = leerSala(s, nullptr);
  auto* lr = dynamic_cast<TListaDeCosas*>(r.get());
  ASSERT_NE(lr, nullptr);
  ASSERT_EQ(lr->Count(), 2);
  EXPECT_EQ(lr->getItem(1)->getNombre(), "c");
  EXPECT_EQ(lr->capa, 3);
}

// A count the rest of the file cannot hold ends the reading naming file,
// line and key, also inside another object, where a failed object would
// only be a warning and the reading would go on without it.
TEST_F(CosaTest, ListCountTheFileCannotHoldEndsTheReading) {
  const std::string cabeza = "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n";
  struct Caso {
    const char* que;
    std::string texto;
    int32_t linea;  // 0: reads
    std::string mensaje;
  };
  const Caso casos[] = {
      {"la lista leída", cabeza + "  n= 2000000000;\n  := NIL;\n<-TListaDeCosas>;\n", 4,
       "kLinea:(4) TListaDeCosas.CreateFromText: n= 2000000000: al archivo lista.ese le quedan 28 bytes, no caben "
       "tantos elementos"},
      {"una lista dentro de otra",
       cabeza + "  n= 1;\n  := <+TListaDeCosas>\n    capa= 0;\n    n= 2000000000;\n  <-TListaDeCosas>;\n"
                "<-TListaDeCosas>;\n",
       7,
       "kLinea:(7) TListaDeCosas.CreateFromText: n= 2000000000: al archivo lista.ese le quedan 38 bytes, no caben "
       "tantos elementos"},
      {"tantos elementos como caben", cabeza + "  n= 2;\n  := NIL;\n  := NIL;\n<-TListaDeCosas>;\n", 0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    std::vector<std::string> avisos;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, c.texto, "lista.ese");
    const TProcTexto anotar = [&avisos](const std::string& m) { avisos.push_back(m); };
    // The four kinds of notice go to one list, so a single check for emptiness covers them all.
    a->setSumidero({.advertencia = anotar, .campoNoEsperado = anotar, .campoFaltante = anotar, .pausa = anotar});
    std::unique_ptr<TCosa> sala;
    if (c.linea == 0) {
      a->ReadCosa("sala", sala);
      ASSERT_NE(dynamic_cast<TListaDeCosas*>(sala.get()), nullptr);
      // Two NIL lines fit the count of 2 and are read without complaint, yet null items are
      // dropped and the list ends up empty.
      EXPECT_EQ(dynamic_cast<TListaDeCosas*>(sala.get())->Count(), 0);
      EXPECT_TRUE(avisos.empty());
      continue;
    }
    try {
      a->ReadCosa("sala", sala);
      ADD_FAILURE() << "se esperaba un error";
    } catch (const EErrorDeLectura& e) {
      EXPECT_EQ(e.what(), c.mensaje);
      EXPECT_EQ(e.archivo(), "lista.ese");
      EXPECT_EQ(e.linea(), c.linea);
      EXPECT_EQ(e.clave(), "n");
    }
    // No warning: neither a failed object skipped nor the fields of the
    // enclosing objects reported missing, the reading ended.
    EXPECT_TRUE(avisos.empty()) << avisos.front();
  }
}

// Whoever keeps an index into a list (the card schedule) learns from the
// generation that the list moved; reading a list leaves nothing to notice.
TEST_F(CosaTest, ListGenerationGrowsWithEveryChangeOfItsItems) {
  TListaDeCosas l(0, "l");
  l.Add(std::make_unique<TPruebaNodo>(1, "a"));
  l.Add(std::make_unique<TPruebaNodo>(2, "b"));
  // The steps run in order on one list, each starting from what the previous one left. When the
  // filter runs, "b" of layer 2 is still there, so something is really removed and the generation
  // has to grow.
  const struct {
    const char* nombre;
    std::function<void()> cambio;
  } casos[] = {
      {"Add", [&] { l.Add(std::make_unique<TPruebaNodo>(1, "c")); }},
      {"Insert", [&] { l.Insert(0, nullptr); }},
      {"Exchange", [&] { l.Exchange(0, 1); }},
      {"Delete", [&] { (void)l.Delete(0); }},
      {"FiltrarPorCapas", [&] { l.FiltrarPorCapas({1}); }},
      {"Clear", [&] { (void)l.Clear(); }},
  };
  for (const auto& c : casos) {
    const uint64_t antes = l.generacion();
    c.cambio();
    EXPECT_GT(l.generacion(), antes) << c.nombre;
  }
  // Reading a thing or writing the list moves nothing.
  l.Add(std::make_unique<TPruebaNodo>(1, "d"));
  const uint64_t g = l.generacion();
  (void)escribirSala(&l);
  l.getItem(0)->getRecLnk();
  // The one item left is of layer 1, so this filter removes nothing and the generation must stay
  // the same.
  l.FiltrarPorCapas({1});
  EXPECT_EQ(l.generacion(), g);
}

// The list has one item, so 2, -1 and 1 fall outside. Exchange reports both indexes although only
// the second is wrong, and a refused operation leaves the list as it was.
TEST_F(CosaTest, ListIndexesOutOfRangeNameTheOperation) {
  TListaDeCosas l(0, "l");
  l.Add(std::make_unique<TPruebaNodo>(0, "a"));
  const struct {
    std::function<void()> operacion;
    const char* mensaje;
  } casos[] = {
      {[&] { l.Insert(2, nullptr); }, "TListaDeCosas.Insert: índice fuera de rango 2"},
      {[&] { (void)l.Delete(-1); }, "TListaDeCosas.Delete: índice fuera de rango -1"},
      {[&] { l.Exchange(0, 1); }, "TListaDeCosas.Exchange: índice fuera de rango 0, 1"},
  };
  for (const auto& c : casos) {
    try {
      c.operacion();
      ADD_FAILURE() << c.mensaje;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), c.mensaje);
    }
  }
  EXPECT_EQ(l.Count(), 1);
}

TEST_F(CosaTest, EmptyListWritesOnlyItsCountLines) {
  TListaDeCosas l(0, "l");
  // The name "l" does not appear: a plain list writes its layer and its count, unlike a
  // TListaDeCosasConNombre, which also writes its name.
  EXPECT_EQ(escribirSala(&l), "VERSION=170\nsala= <+TListaDeCosas>\n  capa= 0;\n  n= 0;\n<-TListaDeCosas>;\n");
}

TEST_F(CosaTest, FilteringByLayersKeepsOrderAndFiltersNestedLists) {
  TListaDeCosas l(0, "l");
  l.Add(std::make_unique<TPruebaNodo>(1, "a"));
  l.Add(std::make_unique<TPruebaNodo>(2, "b"));
  auto interna = std::make_unique<TListaDeCosas>(1, "interna");
  interna->Add(std::make_unique<TPruebaNodo>(2, "x"));
  interna->Add(std::make_unique<TPruebaNodo>(1, "y"));
  l.Add(std::move(interna));
  l.Add(std::make_unique<TPruebaNodo>(1, "d"));
  // The inner list is itself of layer 1 and stays, and the filter then goes into it: "x" of layer
  // 2 is removed and "y" remains. An inner list of another layer would go as a whole.
  l.FiltrarPorCapas({1});
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.getItem(0)->getNombre(), "a");
  EXPECT_EQ(l.getItem(2)->getNombre(), "d");
  auto* in = static_cast<TListaDeCosas*>(l.getItem(1));
  ASSERT_EQ(in->Count(), 1);
  EXPECT_EQ(in->getItem(0)->getNombre(), "y");
  // An empty set of layers lets nothing through; it does not mean that there is no filter.
  l.FiltrarPorCapas({});
  EXPECT_EQ(l.Count(), 0);
}

// The clone is made by writing the thing and reading the text, which is why undeclared fields are
// not carried over, leidoConVersion becomes 170 and nodo waits in the catalogue.
TEST_F(CosaTest, CloneIsDeepAndLeavesReferencesPending) {
  TPruebaNodo n9(0, "N9");
  auto t = cosaCompleta(&n9, archivoExistente());
  t->hijo.reset();
  t->leidoConVersion = 33;  // not declared: not copied
  TCatalogoReferencias cat;
  auto c = t->Clonar(&cat, 3);
  auto* copia = dynamic_cast<TPruebaTodo*>(c.get());
  ASSERT_NE(copia, nullptr);
  EXPECT_NE(copia, t.get());
  EXPECT_EQ(copia->hijo, nullptr);
  EXPECT_EQ(copia->texto, "hola");
  EXPECT_NE(copia->lista.get(), t->lista.get());
  EXPECT_EQ(copia->viejo, 0);  // not valid in the current version
  EXPECT_EQ(copia->leidoConVersion, 170);
  EXPECT_EQ(copia->nodo, nullptr);
  ASSERT_EQ(cat.nPendientes(), 1);
  // The reference can be resolved against a single thing as well as a list. It has to happen
  // before the texts are compared, or the copy would write "<?.?>" for nodo.
  EXPECT_EQ(cat.resolverReferencias(n9), 0);
  EXPECT_EQ(copia->nodo, &n9);
  EXPECT_EQ(escribirSala(copia), escribirSala(t.get()));
}

// Without a catalogue nobody could resolve a reference; dropping it used to
// drop every field written after it as well.
TEST_F(CosaTest, CloneWithoutACatalogueFailsOnAReference) {
  TPruebaNodo n9(0, "N9");
  auto t = cosaCompleta(&n9, archivoExistente());
  // Keeps what the failed reading prints out of the test log. gtest allows one capture at a time,
  // so it is closed before going on.
  testing::internal::CaptureStdout();
  EXPECT_THROW(t->Clonar(nullptr, 0), std::runtime_error);
  testing::internal::GetCapturedStdout();
  t->nodo = nullptr;  // written "<?.?>", which needs no catalogue
  auto c = t->Clonar(nullptr, 0);
  EXPECT_EQ(escribirSala(c.get()), escribirSala(t.get()));
}

// The lines form a small file of their own: the version first, then the object under the key "_".
// CreateFromLineas needs both to rebuild the thing.
TEST_F(CosaTest, LinesRoundTrip) {
  TPruebaNodo n(4, "n", 2.5);
  const TDAofString lineas = n.toLineas(0);
  ASSERT_GE(lineas.size(), 3u);
  EXPECT_EQ(lineas[0], "VERSION=170");
  EXPECT_EQ(lineas[1], "_= <+TPruebaNodo>");
  auto c = TCosa::CreateFromLineas(nullptr, 0, lineas);
  auto* m = dynamic_cast<TPruebaNodo*>(c.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->capa, 4);
  EXPECT_EQ(m->x, 2.5);
}

// Things of one layer share an entry and are kept in the order in which they registered: a and c
// under layer 1, b under layer 2. Each record also keeps the container passed in, which is &a for
// c.
TEST_F(CosaTest, LayersGroupThingsByTheirLayer) {
  TPruebaNodo a(1, "a"), b(2, "b"), c(1, "c");
  TListaDeCapas capas;
  a.RegistrarEnCapas(capas, nullptr, nullptr);
  b.RegistrarEnCapas(capas, nullptr, nullptr);
  c.RegistrarEnCapas(capas, &a, nullptr);
  ASSERT_EQ(capas.size(), 2u);
  EXPECT_EQ(capas[0]->capa, 1);
  ASSERT_EQ(capas[0]->registros.size(), 2u);
  EXPECT_EQ(capas[0]->registros[1].cosa, &c);
  EXPECT_EQ(capas[0]->registros[1].contenedor, &a);
  EXPECT_EQ(a.InfoAdicional(), "1, ");
}

}  // namespace
}  // namespace zelbar::prueba
