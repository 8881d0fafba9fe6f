/*
 * Exercises things that have a name: how named lists search and keep names unique, and how
 * references written as <Class.Name> are bound to them. A TCatalogoReferencias collects references
 * while text is read; each call to resolverReferencias binds those it can find and returns how
 * many remain, so several lists can be tried in turn. The remaining tests cover the name hash,
 * statement replies, published variables, and things flagged as kept in a store, which are written
 * as a short record and fetched through a registered reader. As the registry is shared, the
 * fixture fills it and finalizes it around each test.
 */
#include "model/cosaconnombre.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/model/carpetastemporales.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar::prueba {
namespace {

class CosaConNombreTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDePrueba(); }
  void TearDown() override { finalizarClasesDePrueba(); }
};

// The layer is always 0, since these tests depend on names and classes and not on layers.
std::unique_ptr<TPruebaNodo> nodo(const std::string& n) { return std::make_unique<TPruebaNodo>(0, n); }

// A taken name gets "$" and the smallest free number from 1 up: with a, a$1 and a$3 present, a new
// a becomes a$2, filling the gap. Names that differ only in case do not clash.
TEST_F(CosaConNombreTest, UniqueNames) {
  struct Caso {
    std::vector<std::string> presentes;
    std::string nuevo, esperado;
  } casos[] = {{{}, "a", "a"},
               {{"b"}, "a", "a"},
               {{"a"}, "a", "a$1"},
               {{"a", "a$1"}, "a", "a$2"},
               {{"a", "a$1", "a$3"}, "a", "a$2"},
               {{"x", "x$1"}, "x", "x$2"},
               {{"A"}, "a", "a"}};
  for (const auto& c : casos) {
    TListaDeCosasConNombre l(0, "l");
    for (const auto& p : c.presentes) l.Add(nodo(p));
    const int32_t i = l.AddConNombreUnico(nodo(c.nuevo));
    // The thing goes to the end of the list, so its index is the number of things that were there
    // before.
    EXPECT_EQ(i, static_cast<int32_t>(c.presentes.size()));
    EXPECT_EQ(l.getItem(i)->nombre, c.esperado);
  }
}

TEST_F(CosaConNombreTest, LookupsAreExact) {
  TListaDeCosasConNombre l(0, "l");
  l.Add(nodo("central"));
  // Same name as the first thing but another class, so a search by name alone stops at item 0
  // while the search by class and name must go on to item 1.
  l.Add(std::make_unique<TPruebaTodo>(0, "central"));
  EXPECT_EQ(l.BuscarPorNombre("Central"), nullptr);
  EXPECT_EQ(l.BuscarPorNombre("central"), l.getItem(0));
  // A value that no search returns: on a miss the index must come out untouched, not as -1 or 0.
  int32_t i = -7;
  EXPECT_TRUE(l.BuscarPorClaseYNombre("TPruebaTodo", "central", i));
  EXPECT_EQ(i, 1);
  i = -7;
  EXPECT_FALSE(l.BuscarPorClaseYNombre("tpruebatodo", "central", i));
  EXPECT_EQ(i, -7);
  // The refusal happens on entry because getItem of this list hands out named things, whose nombre
  // is then used without a further check.
  EXPECT_THROW(l.Add(std::make_unique<TPruebaSinNombre>(0)), std::runtime_error);
}

// However a thing comes in, the list holds named things only (or null), so
// getItem never meets anything else.
TEST_F(CosaConNombreTest, NamedListRefusesAThingWithoutANameHoweverItComes) {
  TListaDeCosasConNombre l(0, "nodos");
  l.Add(nodo("a"));
  const struct {
    const char* operacion;
    std::function<void()> meter;
  } casos[] = {
      {"Add", [&] { l.Add(std::make_unique<TPruebaSinNombre>(0)); }},
      {"Insert", [&] { l.Insert(0, std::make_unique<TPruebaSinNombre>(0)); }},
  };
  for (const auto& c : casos) {
    try {
      c.meter();
      ADD_FAILURE() << c.operacion;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("TListaDeCosasConNombre.") + c.operacion +
                                           ": TPruebaSinNombre no es una cosa con nombre (lista nodos)");
    }
    // A refused thing must leave no trace: the count is still 1 and the first item has not been
    // shifted by the failed Insert.
    ASSERT_EQ(l.Count(), 1) << c.operacion;
    EXPECT_EQ(l.getItem(0)->nombre, "a");
  }
  // Null is accepted by Insert and can be replaced later through setItem, which only takes
  // positions that exist: with two items, 2 is already outside.
  l.Insert(0, nullptr);
  EXPECT_EQ(l.getItem(0), nullptr);
  l.setItem(0, nodo("b"));
  EXPECT_EQ(l.getItem(0)->nombre, "b");
  EXPECT_THROW(l.setItem(2, nodo("c")), std::out_of_range);
  // Read from a file, too.
  testing::internal::CaptureStdout();
  std::vector<std::string> avisos;
  // The hook is global and the lambda refers to the local avisos, so it has to be set back to null
  // before this test ends.
  procAdvertencia = [&](const std::string& m) { avisos.push_back(m); };
  TListaDeCosas comun(0, "x");
  comun.Add(std::make_unique<TPruebaSinNombre>(0));
  std::string texto = escribirSala(&comun);
  // The text of a plain list is turned into that of a named one by changing both heads and adding
  // the Nombre line that the named class reads first. 16 is the length of each old head.
  texto.replace(texto.find("<+TListaDeCosas>"), 16, "<+TListaDeCosasConNombre>\n  Nombre= x;");
  texto.replace(texto.find("<-TListaDeCosas>"), 16, "<-TListaDeCosasConNombre>");
  EXPECT_THROW(leerSala(texto, nullptr), std::runtime_error);
  procAdvertencia = nullptr;
  testing::internal::GetCapturedStdout();
  bool hay = false;
  // The reason reaches the warnings, not necessarily the exception that ends the reading, so the
  // collected messages are searched for it.
  for (const auto& a : avisos)
    hay = hay || a.find("TListaDeCosasConNombre.Add: TPruebaSinNombre no es una cosa con nombre") != std::string::npos;
  EXPECT_TRUE(hay) << ::testing::PrintToString(avisos);
}

// A room-like root: two named lists whose things refer to each other.
const char* const kDosListas =
    "VERSION=170\n"
    "sala= <+TListaDeCosas>\n"
    "  capa= 0;\n"
    "  n= 3;\n"
    "  := <+TListaDeCosasConNombre>\n"
    "    Nombre= nodos;\n"
    "    capa= 0;\n"
    "    n= 1;\n"
    "    := <+TPruebaNodo>\n"
    "      capa= 0;\n"
    "      nb_nid= 0;\n"
    "      nb_nid_version= 0;\n"
    "      nb_flg_nubeseable= 0;\n"
    "      nombre= N1;\n"
    "      x= 1;\n"
    "    <-TPruebaNodo>;\n"
    "  <-TListaDeCosasConNombre>;\n"
    "  := <+TListaDeCosas>\n"
    "    capa= 0;\n"
    "    n= 4;\n"
    "    := <+TPruebaSinNombre>\n"
    "      capa= 0;\n"
    "      k= 1;\n"
    "      nodo= <TPruebaNodo.N1>;\n"
    "    <-TPruebaSinNombre>;\n"
    "    := <+TPruebaSinNombre>\n"
    "      capa= 0;\n"
    "      k= 2;\n"
    "      nodo= <TPruebaNodo.N9>;\n"
    "    <-TPruebaSinNombre>;\n"
    "    := <+TPruebaSinNombre>\n"
    "      capa= 0;\n"
    "      k= 3;\n"
    "      nodo= <?.?>;\n"
    "    <-TPruebaSinNombre>;\n"
    "    := <+TPruebaSinNombre>\n"
    "      capa= 0;\n"
    "      k= 4;\n"
    "      nodo= <TPruebaNodo.N2>;\n"
    "    <-TPruebaSinNombre>;\n"
    "  <-TListaDeCosas>;\n"
    "  := <+TListaDeCosasConNombre>\n"
    "    Nombre= otros;\n"
    "    capa= 0;\n"
    "    n= 2;\n"
    "    := <+TPruebaNodo>\n"
    "      capa= 0;\n"
    "      nb_nid= 0;\n"
    "      nb_nid_version= 0;\n"
    "      nb_flg_nubeseable= 0;\n"
    "      nombre= N2;\n"
    "      x= 2;\n"
    "    <-TPruebaNodo>;\n"
    "    := <+TPruebaTodo>\n"
    "      nombre= N9;\n"
    "    <-TPruebaTodo>;\n"
    "  <-TListaDeCosasConNombre>;\n"
    "<-TListaDeCosas>;\n";

// The users of the references sit between the two named lists, so N1 has been read before it is
// mentioned and N2 only afterwards. Neither order matters, because binding starts once the whole
// text is in.
TEST_F(CosaConNombreTest, ReferencesResolveAcrossListsAndTheRestAreListed) {
  TCatalogoReferencias cat;
  testing::internal::CaptureStdout();  // the sketchy TPruebaTodo block misses keys
  auto sala = leerSala(kDosListas, &cat);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(sala, nullptr);
  auto* raiz = static_cast<TListaDeCosas*>(sala.get());
  auto* nodos = static_cast<TListaDeCosasConNombre*>(raiz->getItem(0));
  auto* usuarios = static_cast<TListaDeCosas*>(raiz->getItem(1));
  auto* otros = static_cast<TListaDeCosasConNombre*>(raiz->getItem(2));
  EXPECT_EQ(nodos->nombre, "nodos");
  EXPECT_EQ(otros->nombre, "otros");
  // Indexes count from 0 and the k values in the text from 1, so usuario(1) is the thing with k=
  // 2, the one that asks for N9.
  auto usuario = [&](int i) { return static_cast<TPruebaSinNombre*>(usuarios->getItem(i)); };

  EXPECT_EQ(cat.nPendientes(), 3);  // "<?.?>" records nothing
  EXPECT_EQ(usuario(2)->nodo, nullptr);
  TListaDeCosasConNombre vacia(0, "vacia");
  // The count goes down as lists are tried: 3 against an empty list, 2 once N1 is found in nodos,
  // still 2 when nodos is tried again, and 1 after otros supplies N2.
  EXPECT_EQ(cat.resolverReferencias(vacia), 3);
  EXPECT_EQ(cat.resolverReferencias(*nodos), 2);
  EXPECT_EQ(cat.resolverReferencias(*nodos), 2);
  EXPECT_EQ(usuario(0)->nodo, nodos->getItem(0));
  // N9 exists, but it is no TPruebaNodo: it stays pending.
  EXPECT_EQ(cat.resolverReferencias(*otros), 1);
  EXPECT_EQ(usuario(3)->nodo, otros->getItem(0));
  EXPECT_EQ(usuario(1)->nodo, nullptr);

  const std::string f = carpetaTemporal() + "/errRefs.txt";
  cat.escribirPendientes(f);
  // The part before the arrow names the thing that holds the reference. A TPruebaSinNombre has no
  // name to give, so "?:" stands in its place.
  EXPECT_EQ(leerArchivo(f), "?:-> <TPruebaNodo.N9>\n");
}

TEST_F(CosaConNombreTest, PendingFileNamesTheReferringThing) {
  TCatalogoReferencias cat;
  TPruebaTodo arco(0, "L1");
  TPruebaSinNombre anonimo(0);
  // The catalogue keeps the address of the pointer to fill in, so the thing that holds it must
  // still exist when references are resolved. The class is not checked at this point; a dot within
  // the name is kept as it is.
  cat.add(&arco, "TNodo", "N9", TDestinoCosa::de(arco.nodo));
  cat.add(&anonimo, "TNodo", "N.9", TDestinoCosa::de(anonimo.nodo));
  // This is the written form of a null pointer. It is dropped on arrival, so three calls leave two
  // pending.
  cat.add(&arco, "?", "?", TDestinoCosa::de(arco.nodo));
  EXPECT_EQ(cat.nPendientes(), 2);
  const std::string f = carpetaTemporal() + "/errRefs.txt";
  cat.escribirPendientes(f);
  EXPECT_EQ(leerArchivo(f), "TPruebaTodo, L1-> <TNodo.N9>\n?:-> <TNodo.N.9>\n");
  // The folders in this path do not exist. The list of pending references must not get lost
  // silently, so a file that cannot be opened throws.
  EXPECT_THROW(cat.escribirPendientes(carpetaTemporal() + "/no/hay/errRefs.txt"), std::runtime_error);
}

// Each reference has its own entry and its own destination; finding the thing for one does not use
// it up for the other.
TEST_F(CosaConNombreTest, TwoReferencesToOneThingBothResolve) {
  TListaDeCosasConNombre l(0, "l");
  l.Add(nodo("N"));
  TPruebaSinNombre a(0), b(0);
  TCatalogoReferencias cat;
  cat.add(&a, "TPruebaNodo", "N", TDestinoCosa::de(a.nodo));
  cat.add(&b, "TPruebaNodo", "N", TDestinoCosa::de(b.nodo));
  EXPECT_EQ(cat.resolverReferencias(l), 0);
  EXPECT_EQ(a.nodo, l.getItem(0));
  EXPECT_EQ(b.nodo, l.getItem(0));
}

// A reference names the class as well as the name: a thing of a subclass
// with the right name is another thing.
TEST_F(CosaConNombreTest, ASubclassThingDoesNotAnswerTheBaseClassName) {
  TListaDeCosasConNombre l(0, "l");
  l.Add(std::make_unique<TPruebaNodoHijo>(0, "N"));
  TPruebaSinNombre a(0), b(0), c(0);
  TCatalogoReferencias cat;
  cat.add(&a, "TPruebaNodo", "N", TDestinoCosa::de(a.nodo));
  cat.add(&b, "TPruebaNodoHijo", "N", TDestinoCosa::de(b.nodo));
  EXPECT_EQ(cat.resolverReferencias(l), 1);
  EXPECT_EQ(a.nodo, nullptr);
  EXPECT_EQ(b.nodo, l.getItem(0));
  ASSERT_EQ(cat.nPendientes(), 1);
  EXPECT_EQ(cat.pendientes[0].clase, "TPruebaNodo");
  // Against one thing, the same.
  cat.add(&c, "TPruebaNodoHijo", "N", TDestinoCosa::de(c.nodo));
  // The overload for a single thing follows the same rule. It binds c, whose class matches, while
  // the older entry of a, which asks for TPruebaNodo, is still there and makes the result 1.
  EXPECT_EQ(cat.resolverReferencias(*l.getItem(0)), 1);
  EXPECT_EQ(a.nodo, nullptr);
  EXPECT_EQ(c.nodo, l.getItem(0));
}

// Repeated names are possible because Add, unlike AddConNombreUnico, does not rename. The search
// goes in list order, so moving things around may change what a reference binds to.
TEST_F(CosaConNombreTest, OfTwoThingsOfOneNameTheReferenceBindsTheFirst) {
  TListaDeCosasConNombre l(0, "l");
  l.Add(nodo("N"));
  l.Add(nodo("N"));
  l.Add(std::make_unique<TPruebaTodo>(0, "N"));
  TPruebaSinNombre a(0);
  TCatalogoReferencias cat;
  cat.add(&a, "TPruebaNodo", "N", TDestinoCosa::de(a.nodo));
  EXPECT_EQ(cat.resolverReferencias(l), 0);
  EXPECT_EQ(a.nodo, l.getItem(0));
  EXPECT_NE(a.nodo, l.getItem(1));
  int32_t i = -1;
  EXPECT_TRUE(l.BuscarPorClaseYNombre("TPruebaNodo", "N", i));
  EXPECT_EQ(i, 0);
}

// cnt_ids belongs to old files. It has to be read so that the keys after it are still found, as
// the layer 2 shows, but it is not kept and the text written at version 170 lacks it.
TEST_F(CosaConNombreTest, NamedListOfVersionOneDropsItsIdCounter) {
  auto sala = leerSala(
      "VERSION=1\nsala= <+TListaDeCosasConNombre>\n  Nombre= l;\n  cnt_ids= 9;\n  capa= 2;\n  n= 0;\n"
      "<-TListaDeCosasConNombre>;\n",
      nullptr);
  auto* l = dynamic_cast<TListaDeCosasConNombre*>(sala.get());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->nombre, "l");
  EXPECT_EQ(l->capa, 2);
  EXPECT_EQ(
      escribirSala(l),
      "VERSION=170\nsala= <+TListaDeCosasConNombre>\n  Nombre= l;\n  capa= 2;\n  n= 0;\n<-TListaDeCosasConNombre>;\n");
}

TEST_F(CosaConNombreTest, ListOfReferencesIsWrittenButReadsBackOnlyEmpty) {
  TPruebaNodo a(0, "a");
  TPruebaSinNombre s(0);
  TListaDeReferenciasACosas l(1);
  // The items are plain pointers to things owned elsewhere, here two locals. A thing without a
  // name cannot be referred to, so it is written like a null.
  l.items = {&a, &s};
  const std::string texto = escribirSala(&l);
  EXPECT_EQ(texto,
            "VERSION=170\nsala= <+TListaDeReferenciasACosas>\n  capa= 1;\n  n= 2;\n  := <TPruebaNodo.a>;\n"
            "  := <?.?>;\n<-TListaDeReferenciasACosas>;\n");
  std::vector<std::string> avisos;
  procAdvertencia = [&](const std::string& m) { avisos.push_back(m); };
  TCatalogoReferencias cat;
  EXPECT_THROW(leerSala(texto, &cat), std::runtime_error);
  procAdvertencia = nullptr;
  ASSERT_FALSE(avisos.empty());
  // rfind from position 0 asks whether the message starts with this text; what follows the prefix
  // is left open.
  EXPECT_EQ(avisos[0].rfind("TListaDeReferenciasACosas !!! Create_ReadFromText ", 0), 0u);
  // The failed reading must not leave entries behind, as they would point into an object that no
  // longer exists.
  EXPECT_EQ(cat.nPendientes(), 0);
  // With no items there are no references to read, and the same class reads back normally.
  l.items.clear();
  auto vacia = leerSala(escribirSala(&l), &cat);
  ASSERT_NE(dynamic_cast<TListaDeReferenciasACosas*>(vacia.get()), nullptr);
}

// The label depends on the joined bytes of class and name only.
class TA : public TCosaConNombre {
 public:
  using TCosaConNombre::TCosaConNombre;
};
class T : public TCosaConNombre {
 public:
  using TCosaConNombre::TCosaConNombre;
};

// The hash runs over the class name followed directly by the name, with no separator. "TA" with
// "b" and "T" with "Ab" both give "TAb" and therefore the same value.
TEST_F(CosaConNombreTest, NameHash) {
  TA ta(0, "b");
  T t(0, "Ab");
  EXPECT_EQ(ta.ClassName(), "TA");
  EXPECT_EQ(ta.hashNombre(), t.hashNombre());
  // "TAb": ((('T' rotl 1) ^ 'A') rotl 1 ^ 'b') rotl 1, by hand: 0x54 -> 0xA8;
  // ^0x41 = 0xE9 -> 0x1D2; ^0x62 = 0x1B0 -> 0x360.
  EXPECT_EQ(ta.hashNombre(), 0x360);
  // Raw label -1056964528 (computed apart): negated.
  TA neg(0, std::string(23, 'x'));
  // The class name and the 23 letters make 25 bytes, each rotating the value by one bit. Bit 6 of
  // the leading T thus arrives at bit 31, the sign, and the hash returns the positive counterpart.
  EXPECT_EQ(neg.hashNombre(), 1056964528);
}

// An empty reply means success; an error gives two lines, a heading with the name of the thing and
// then the reason. Orders are case sensitive, and the order is recognised before its parameters
// are counted.
TEST_F(CosaConNombreTest, StatementReplies) {
  TPruebaNodo n(0, "n");
  EXPECT_EQ(n.EjecutarSentencia("select", {"x"}),
            (TDAofString{"+ERROR en n EjecutarSentencia ", "La orden select no es conocida."}));
  EXPECT_EQ(n.EjecutarSentencia("SELECT", {}),
            (TDAofString{"+ERROR en n EjecutarSentencia ", "Número inválido de parámetros. Se esperaba 1 y hay 0"}));
  EXPECT_TRUE(n.EjecutarSentencia("SELECT", {"x"}).empty());
  EXPECT_EQ(n.ClaseNombre(), "TPruebaNodo, n");
  EXPECT_EQ(n.DescClase(), "Cosa con Nombre");
}

TEST_F(CosaConNombreTest, PublishedVariablesStartEmptyAndAreNotCloned) {
  TPruebaNodo n(0, "n");
  // The container does not exist until PublicarVariables creates it, so code that uses varDefs has
  // to expect null. A clone starts again from null, even when its source has published.
  EXPECT_EQ(n.varDefs, nullptr);
  n.PublicarVariables();
  ASSERT_NE(n.varDefs, nullptr);
  EXPECT_EQ(n.varDefs->Count(), 0);
  auto c = n.Clonar(nullptr, 0);
  EXPECT_EQ(static_cast<TPruebaNodo*>(c.get())->varDefs, nullptr);
}

// The flag changes what is written: instead of its own class and fields, the thing gives a
// TRec_nubeseable with its layer and store identity. The name and x are left out and have to come
// from the store.
TEST_F(CosaConNombreTest, ThingFromTheStoreIsWrittenAsItsRecord) {
  TPruebaNodo n(3, "n", 1);
  n.nb_nid = 12;
  n.nb_nid_version = 4;
  n.nb_flg_nubeseable = true;
  EXPECT_EQ(escribirSala(&n),
            "VERSION=170\nsala= <+TRec_nubeseable>\n  capa= 3;\n  nb_nid= 12;\n  nb_nid_version= 4;\n"
            "  nb_flg_nubeseable= 1;\n<-TRec_nubeseable>;\n");
}

// The store module registers its record with a reader that yields the
// fetched thing; a stand-in store that knows one thing.
class TRecPrueba : public TCosa {
 public:
  int32_t nb_nid = 0, nb_nid_version = 0;
  bool nb_flg_nubeseable = false;
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    // These keys are valid from version 169 with no end. With capa in front they follow the order
    // of the record that a flagged thing writes.
    r.addCampoDef("nb_nid", nb_nid, 169, 0, "0");
    r.addCampoDef("nb_nid_version", nb_nid_version, 169, 0, "0");
    r.addCampoDef("nb_flg_nubeseable", nb_flg_nubeseable, 169, 0, "F");
  }
};

// The function takes the place of the usual construction for this head, so the object that reading
// yields is of another class than the head names.
TEST_F(CosaConNombreTest, RecordReaderYieldsTheFetchedThing) {
  registrarClase<TRecPrueba>("TRec_nubeseable", [](TArchiTexto& a) -> std::unique_ptr<TCosa> {
    TRecPrueba rec;
    // Reads the keys of the record from the archive, which also moves the reading past them before
    // the thing is fetched.
    rec.CreateFromText(a);
    if (rec.nb_nid != 12) throw std::runtime_error("Error no existe");
    auto c =
        TCosa::CreateFromLineas(a.catalogo(), a.idHilo,
                                {"VERSION=170", "_= <+TPruebaNodo>", "capa= 0;", "nb_nid= 0;", "nb_nid_version= 0;",
                                 "nb_flg_nubeseable= 0;", "nombre= guardado;", "x= 8;", "<-TPruebaNodo>;"});
    auto* n = static_cast<TPruebaNodo*>(c.get());
    // The stored lines carry the flag and both ids as 0. They are set here from the record, as is
    // the layer, so that the fetched thing is again written as the same record.
    n->nb_flg_nubeseable = true;
    n->nb_nid = rec.nb_nid;
    n->nb_nid_version = rec.nb_nid_version;
    n->capa = rec.capa;
    return c;
  });
  TPruebaNodo n(3, "n", 1);
  n.nb_nid = 12;
  n.nb_nid_version = 4;
  n.nb_flg_nubeseable = true;
  // The clone writes the record and reads it back, so the registered function runs. What comes
  // from the store (name, x= 8) replaces the values of n, while layer 3 comes from the record.
  auto c = n.Clonar(nullptr, 0);
  auto* traido = dynamic_cast<TPruebaNodo*>(c.get());
  ASSERT_NE(traido, nullptr);
  EXPECT_EQ(traido->nombre, "guardado");
  EXPECT_EQ(traido->x, 8);
  EXPECT_EQ(traido->capa, 3);
  EXPECT_EQ(escribirSala(traido), escribirSala(&n));
  n.nb_nid = 13;
  EXPECT_THROW(n.Clonar(nullptr, 0), std::runtime_error);
}

}  // namespace
}  // namespace zelbar::prueba
