// The room: its keys across file versions, write and read identity, missing
// lists, unique actor names, activation, references, the names it derives,
// loading from any folder on any thread, the future-cost file, and bad input.
#include "engine/salasdejuego.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

#include "model/carpetas.h"
#include "model/vardefs.h"
#include "numerics/errores.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/datoshorarios.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;
namespace fs = std::filesystem;

namespace {

// Fixture for the room tests. googletest builds a new SalaTest for each test, so the temporary
// folder, the sink and the collected messages start fresh and no test depends on another's files.
class SalaTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the classes are registered before the first load. When several
  // tests share a process the registration is repeated, and it has to accept that.
  void SetUp() override {
    registrarClasesDeSala();
    // Both callbacks capture this, and a loaded room keeps the sink it was given, so no room may
    // outlive the fixture. Rooms held in locals of a test body meet that rule, since they are
    // destroyed before the fixture is.
    sumidero.advertencia = [this](const std::string& m) { advertencias.push_back(m); };
    sumidero.campoNoEsperado = [this](const std::string& m) { noEsperados.push_back(m); };
  }
  // The work folder is process state set through a free function, not a member.
  // ResultsFolderAndFileNames and CargarCF change it; without this reset later tests in the same
  // process would derive their results folder from it.
  void TearDown() override { setDir_Trabajo(""); }

  // Goes through a real file, so the reader, the folder of the scenario and the sink are exercised
  // together. A second call with the same nombre overwrites the earlier file. With escenario left
  // empty no scenario is activated and every layer stays. The caller owns the room.
  std::unique_ptr<TSalaDeJuego> cargar(const std::string& texto, const std::string& escenario = "",
                                       const std::string& nombre = "sala.ese") {
    escribirArchivo(tmp / nombre, texto);
    return TSalaDeJuego::cargarSala(0, tmp / nombre, escenario, &sumidero);
  }
  // The message cargar raises; "" when it loads.
  std::string errorAlCargar(const std::string& texto, const std::string& escenario = "") {
    // The loaded room is discarded at once, as only the failure matters. Catching std::exception
    // drops the kind of the error; FailuresByKind covers the kinds.
    try {
      cargar(texto, escenario);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // Keeps the order of the list, so comparing the result with a literal also checks the position
  // of each thing.
  static std::vector<std::string> nombres(const TListaDeCosasConNombre& l) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < l.Count(); ++i) v.push_back(l.getItem(i)->nombre);
    return v;
  }
  // The same for the room's view of its actors, whose items are plain pointers. Here the order is
  // that of the view across the lists.
  static std::vector<std::string> nombres(const TVistaConNombre<TActor>& l) {
    std::vector<std::string> v;
    for (TActor* a : l.items()) v.push_back(a->nombre);
    return v;
  }

  // tmp / "name" gives a std::string, ready to be joined to messages; tmp.ruta is the path for
  // std::filesystem calls.
  CarpetaTemporal tmp;
  // Passed by address to the loader, so it has to stay in place while a room made with it is in
  // use.
  TSumideroAdvertencias sumidero;
  // Messages in order of arrival: warnings in the first, keys the reader did not expect in the
  // second. They accumulate over all the loads of a test, so a test that checks a later load
  // clears advertencias first.
  std::vector<std::string> advertencias, noEsperados;
};

using Strings = std::vector<std::string>;

// Builds the Escenarios block with one scenario for each name, in the order given. They share the
// same capasActivas and differ only in name, so a test can tell which one was selected by its name
// alone.
std::string escenarios(int32_t version, const Strings& nombres) {
  Strings items;
  for (const auto& n : nombres)
    items.push_back(bloqueDeVersion("TEscenario_rec", version, {{"nombre", n}, {"capasActivas", "[1| 0]"}}));
  return bloqueLista("TListaEscenarios", "Escenarios", items);
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys and the conversions of older files.

TEST_F(SalaTest, OlderFilesAreConvertedAsTheirVersionSays) {
  // One old file and what its room must look like. comprobar receives the room as const, so a
  // check cannot alter what it inspects.
  struct Caso {
    const char* nombre;
    std::string texto;
    std::function<void(const TSalaDeJuego&)> comprobar;
  };
  // Several cases sit on either side of a version limit. At 98 the reseeding flag has no key and
  // must come out true; at 99 the key is given as "F", the opposite of that default, so a false
  // result proves the value was read and not assumed.
  const Caso casos[] = {
      {"80: the one scenario Base, layer 0", salaDeVersion(80),
       [](const TSalaDeJuego& s) {
         // An ASSERT that fails inside one of these lambdas returns from the lambda only. It
         // guards the dereference below it, and the loop still goes on to the remaining cases.
         ASSERT_NE(s.escenario, nullptr);
         EXPECT_EQ(s.escenario->nombre, "Base");
         EXPECT_EQ(s.escenario->capasActivas, (TDAofNInt{0}));
         EXPECT_EQ(s.Escenarios->Count(), 1);
         EXPECT_EQ(s.EscenarioActivo, "??");
       }},
      {"92: no EscenarioActivo, the first of the list", salaDeVersion(92, {{"Escenarios", escenarios(92, {"A", "B"})}}),
       [](const TSalaDeJuego& s) {
         EXPECT_EQ(s.EscenarioActivo, "??");
         ASSERT_NE(s.escenario, nullptr);
         EXPECT_EQ(s.escenario->nombre, "A");
       }},
      {"unknown EscenarioActivo, the first",
       salaDeVersion(170, {{"Escenarios", escenarios(170, {"A", "B"})}, {"EscenarioActivo", "Nadie"}}),
       [](const TSalaDeJuego& s) { EXPECT_EQ(s.escenario->nombre, "A"); }},
      {"EscenarioActivo names the second",
       salaDeVersion(170, {{"Escenarios", escenarios(170, {"A", "B"})}, {"EscenarioActivo", "B"}}),
       [](const TSalaDeJuego& s) { EXPECT_EQ(s.escenario->nombre, "B"); }},
      {"45: archivoCF is the coupling file", salaDeVersion(45, {{"archivoCF", "viejo.bin"}}),
       [](const TSalaDeJuego& s) { EXPECT_EQ(s.archivoCF_ParaEnganches->getArchivo(), "viejo.bin"); }},
      {"8: old layout", salaDeVersion(8),
       [](const TSalaDeJuego& s) {
         // At version 8 the supplies list carries this name, while the version 53 case below finds
         // it as "sums". The name therefore depends on the file's layout and not only on the
         // field.
         EXPECT_EQ(s.sums->nombre, "Suministros Combustible");
         ASSERT_NE(s.UsosGestionables, nullptr);
         EXPECT_EQ(s.Combustibles->nombre, "Combusitbles");
         ASSERT_NE(s.escenario, nullptr);
         EXPECT_EQ(s.escenario->nombre, "Base");
         EXPECT_EQ(s.PlantillasVorpex3->Count(), 0);
       }},
      {"53: fuels made, spelt as ever", salaDeVersion(53),
       [](const TSalaDeJuego& s) {
         // The name is compared letter by letter with what the room stores, here and in the
         // version 8 case, so the spelling can only be changed on both sides together.
         EXPECT_EQ(s.Combustibles->nombre, "Combusitbles");
         EXPECT_EQ(s.sums->nombre, "sums");
         EXPECT_EQ(s.UsosGestionables->nombre, "UsosGestionables");
         EXPECT_EQ(s.PlantillasVorpex3->nombre, "PlantillasVorpex3");
       }},
      {"98: reseeding at each chronicle", salaDeVersion(98),
       [](const TSalaDeJuego& s) { EXPECT_TRUE(s.RandSeed_SincronizarAlInicioDeCadaCronica); }},
      {"99 reads it", salaDeVersion(99, {{"RandSeed_SincronizarAlInicioDeCadaCronica", "F"}}),
       [](const TSalaDeJuego& s) { EXPECT_FALSE(s.RandSeed_SincronizarAlInicioDeCadaCronica); }},
      {"145 reads the map", salaDeVersion(145, {{"flg_usar_enganche_mapeo", "T"}, {"enganche_mapeo", "x"}}),
       [](const TSalaDeJuego& s) {
         // Both values are given explicitly in the file, the flag together with its text.
         EXPECT_TRUE(s.flg_usar_enganche_mapeo);
         EXPECT_EQ(s.enganche_mapeo, "x");
       }},
      {"defaults of keys newer than the file", salaDeVersion(100),
       [](const TSalaDeJuego& s) {
         // The version 100 file is built without overrides, so these values come from the room and
         // not from the test's text.
         EXPECT_EQ(s.MultiplicadorCF_Enganche, 1.0);
         EXPECT_TRUE(s.flg_IncluirPagosPotenciaYEnergiaEn_CF);
         EXPECT_EQ(s.modo_Ejecucion, 0);
         EXPECT_FALSE(s.flg_ImprimirArchivos_Estado_Fin_Cron);
         ASSERT_NE(s.Casos, nullptr);
         EXPECT_EQ(nombres(*s.Casos), Strings{"Base"});
       }},
  };
  // Each case overwrites the same file and gets a room of its own. The trace adds the case name to
  // a failure, which would otherwise show only the line inside the shared lambda.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto s = cargar(c.texto);
    c.comprobar(*s);
  }
}

// From version 46 on only archivoCF_ParaEnganches is read.
TEST_F(SalaTest, OldCouplingKeyIsNotReadFromVersion46) {
  // The old key is inserted by hand just before the new one. If the new key were not in the text,
  // find would give npos and insert would throw, so the test cannot pass by inserting nothing.
  std::string t = salaDeVersion(46);
  t.insert(t.find("archivoCF_ParaEnganches="), "archivoCF= viejo.bin;\n");
  auto s = cargar(t);
  // The old value must not leak into the new field. The key is not dropped silently either: it is
  // reported once to the sink as unexpected.
  EXPECT_EQ(s->archivoCF_ParaEnganches->getArchivo(), "");
  // ASSERT and not EXPECT, because the next line indexes the first element.
  ASSERT_EQ(noEsperados.size(), 1u);
  EXPECT_NE(noEsperados[0].find("archivoCF"), std::string::npos);
}

// A version-3 file's spots are the trade list, written back under its key.
TEST_F(SalaTest, SpotsOfVersion3AreWrittenAsComercioInternacional) {
  // The spot C names the node N1, so the load also has to resolve a reference that starts in the
  // converted list.
  auto s = cargar(salaDeVersion(3, {{"nods", bloqueLista("TListNodo", "nods", {actorDeVersion("TNodo", 3, "N1")})},
                                    {"spots", bloqueLista("TListaDeCosasConNombre", "spots",
                                                          {actorDeVersion("TComercioPrueba", 3, "C", "N1")})}}));
  ASSERT_EQ(s->ComercioInternacional->Count(), 1);
  // The list hands out its items by base type; the cast gives access to nodo and checks that the
  // item was made as the class named in the file.
  auto* c = dynamic_cast<TComercioPrueba*>(s->ComercioInternacional->getItem(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nodo, s->nods->getItem(0));
  // The view puts nodes before trade, whatever the order of the keys in the file.
  EXPECT_EQ(nombres(s->listaDeActores), (Strings{"N1", "C"}));
  const std::string escrito = textoDeSala(*s);
  // Only the key changes on writing: the list keeps the name "spots" that it was read with, so key
  // and Nombre differ in the result.
  EXPECT_NE(escrito.find("\n  ComercioInternacional= <+TListaDeCosasConNombre>\n    Nombre= spots;\n    capa= 0;\n"
                         "    n= 1;\n    := <+TComercioPrueba>"),
            std::string::npos);
  EXPECT_EQ(escrito.find("spots="), std::string::npos);
}

// ---------------------------------------------------------------------------
// Writing and reading.

TEST_F(SalaTest, WriteReadWriteIsByteIdentical) {
  // Read beside the base year of its fuel demand.
  const std::string esperado = leerArchivo(std::string(ZELBAR_TEST_DATA) + "/engine/sala_v170.ese");
  // An empty text here would mean the data file was not read, and the comparisons below would then
  // say nothing about the format.
  ASSERT_FALSE(esperado.empty());
  const std::string golden = tmp / "sala_v170.ese";
  // The golden file is copied to the temporary folder so that the base-year file can lie beside it
  // without writing into the test data.
  escribirArchivo(golden, esperado);
  pruebas::escribirAnioBasePlano(tmp / kArchivoAnioBaseGas);
  auto s = TSalaDeJuego::cargarSala(0, golden, "", &sumidero);
  EXPECT_EQ(advertencias, Strings{});
  escribirSala(*s, tmp / "1.ese");
  // Both written files are compared with the golden text and not with each other. A change of
  // format that is stable from the first writing on would pass a comparison of 1.ese with 2.ese,
  // but fails here.
  EXPECT_EQ(leerArchivo(tmp / "1.ese"), esperado);
  auto otra = TSalaDeJuego::cargarSala(0, tmp / "1.ese", "", &sumidero);
  escribirSala(*otra, tmp / "2.ese");
  EXPECT_EQ(leerArchivo(tmp / "2.ese"), esperado);
  // Every layer stays when no scenario is activated.
  EXPECT_EQ(s->listaDeActores.Count(), 40);
  EXPECT_EQ(s->listaFuentes->Count(), 2);
}

// The golden file is what a room made in code reads back as.
TEST_F(SalaTest, GoldenFileIsTheRoomMadeInCode) {
  // The description and the auxiliary file name set next belong to the golden file too. A change
  // to salaEnCapas, to these values or to the written format shows up here and calls for a new
  // golden file.
  auto s = salaEnCapas();
  s->descripcion = "dos capas";
  s->archivoCFaux->setArchivo("aux/cf.bin");
  escribirSala(*s, tmp / "a.ese");
  auto leida = TSalaDeJuego::cargarSala(0, tmp / "a.ese", "", &sumidero);
  // It is the second writing that is compared. Reading can complete or normalise what the code
  // left open, so a.ese itself is not required to match.
  escribirSala(*leida, tmp / "b.ese");
  EXPECT_EQ(leerArchivo(tmp / "b.ese"), leerArchivo(std::string(ZELBAR_TEST_DATA) + "/engine/sala_v170.ese"));
}

TEST_F(SalaTest, MissingListsAreMadeEmptyWithTheirWarnings) {
  // Each list key is overridden with NIL, so the key is present in the file but carries no object.
  std::map<std::string, std::string> nulas;
  for (const char* k :
       {"gens", "dems", "sums", "nods", "arcs", "ComercioInternacional", "UsosGestionables", "listaFuentes",
        "enganchesContinuos", "enganchesDiscretos", "Combustibles", "PlantillasVorpex3", "Escenarios", "Casos"})
    nulas[k] = "NIL;";
  // Asking for "__principal__" makes the load activate a scenario even though Escenarios is NIL.
  // That works only because the room makes its Base scenario before activating.
  auto s = cargar(salaDeVersion(170, nulas), "__principal__");
  // Nine warnings for fourteen missing lists: UsosGestionables, Combustibles, PlantillasVorpex3,
  // Escenarios and Casos are replaced without one. The order is that in which the room checks its
  // lists, which is not the order of the keys above.
  EXPECT_EQ(advertencias,
            (Strings{"Advertencia: no se pudo leer la lista de generadores. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de nodos. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de demandas. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de suministros de combustible. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de arcos. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de spots de mercado. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de fuentes. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de Enganches Continuos. Asignando la lista vacía.",
                     "Advertencia: no se pudo leer la lista de Enganches Discretos. Asignando la lista vacía."}));
  EXPECT_EQ(s->gens->nombre, "gens");
  // A list made by the room does not always take its key as name: here there is a space,
  // listaFuentes becomes "fuentes", and enganchesContinuos gains a capital.
  EXPECT_EQ(s->ComercioInternacional->nombre, "Comercio Internacional");
  EXPECT_EQ(s->listaFuentes->nombre, "fuentes");
  EXPECT_EQ(s->enganchesContinuos->nombre, "EnganchesContinuos");
  EXPECT_EQ(s->UsosGestionables->Count(), 0);
  // Escenarios and Casos are not left empty but get one Base entry. A list that is present and
  // empty is another matter: BadInput shows that "__principal__" then finds no scenario and fails.
  EXPECT_EQ(nombres(*s->Escenarios), Strings{"Base"});
  EXPECT_EQ(nombres(*s->Casos), Strings{"Base"});
  EXPECT_EQ(s->escenario->nombre, "Base");
  EXPECT_EQ(s->PlantillasVorpex3->Count(), 0);
  // What is written then reads back without a warning.
  advertencias.clear();
  escribirSala(*s, tmp / "otra.ese");
  // The room is thrown away, as this load serves only to collect warnings.
  TSalaDeJuego::cargarSala(0, tmp / "otra.ese", "", &sumidero);
  EXPECT_EQ(advertencias, Strings{});
}

// Actor names are unique across the lists, nodes first: a later actor takes
// the first free "$k".
TEST_F(SalaTest, ActorNamesBecomeUniqueInListOrder) {
  auto s = salaVacia();
  TNodo* n1 = agregarNodo(*s, 0, "N1");
  // The repeated names are stored and written as they are; it is the loading that makes them
  // unique.
  for (const char* n : {"N1", "N1"}) {
    auto g = std::make_unique<TGeneradorPrueba>(0, n);
    // A plain pointer to a node that s->nods owns. In the file it becomes a reference by class and
    // name.
    g->nodo = n1;
    s->gens->Add(std::move(g));
  }
  s->dems->Add(std::make_unique<TDemandaPrueba>(0, "N1$1"));
  escribirSala(*s, tmp / "s.ese");
  auto r = TSalaDeJuego::cargarSala(0, tmp / "s.ese", "__principal__", &sumidero);
  // The view goes nodes, demands, generators. The node keeps N1 and the demand keeps N1$1, which
  // is still free. The first generator wants N1, finds $1 taken and becomes N1$2; the second finds
  // $1 and $2 taken and becomes N1$3.
  EXPECT_EQ(nombres(r->listaDeActores), (Strings{"N1", "N1$1", "N1$2", "N1$3"}));
  EXPECT_EQ(nombres(*r->gens), (Strings{"N1$2", "N1$3"}));
  // The references still name the node.
  EXPECT_EQ(static_cast<TGeneradorPrueba*>(r->gens->getItem(0))->nodo, r->nods->getItem(0));
  // The first holder of a name keeps it unchanged, so a search for the original name still leads
  // to the node.
  EXPECT_EQ(r->listaDeActores.BuscarPorNombre("N1"), r->nods->getItem(0));
}

// ---------------------------------------------------------------------------
// Activation.

TEST_F(SalaTest, ActivationKeepsOnlyTheScenarioLayers) {
  // One file with all the layers serves every case. The room that wrote it is a temporary, gone at
  // the end of this statement, so it is not in the counts taken next.
  escribirSala(*salaEnCapas(), tmp / "capas.ese");
  // The counters are static and shared by the whole process. Differences from these starting
  // values are compared, so objects left alive elsewhere do not disturb the result.
  const int generadores = TContadas<TGenerador>::vivas, demandas = TContadas<TDemanda>::vivas,
            arcos = TContadas<TArco>::vivas, combustibles = TContadas<TCombustible>::vivas;
  // What must remain after loading with a scenario: actors in the order of the view, then sources
  // and fuels, which live in lists of their own.
  struct Caso {
    std::string escenario;
    Strings actores, fuentes, combustibles;
    int unidadesDeG0;  // cards left in G0's unit list (-1: G0 dropped)
  };
  const Caso casos[] = {
      {"Base",
       {"N1", "D0", "NG", "SG", "LG", "QG", "UG", "BG", "RG", "G0", "T1", "T2",
        "T3", "T4", "T5", "T6", "T7", "T8", "B1", "E1", "CM", "CB", "A0", "U0"},
       {"F0"},
       {"K0"},
       1},
      {"Todo",
       {"N1", "N2", "D0", "D1", "S1", "NG", "SG", "LG", "QG", "UG", "BG", "RG", "G0", "G1",
        "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "B1", "E1", "W1", "X1", "P1", "CM",
        "CB", "HB", "A0", "A1", "L1", "C1", "M1", "M2", "M3", "K1", "U0", "U1"},
       {"F0", "F1"},
       {"K0", "K1"},
       2},
      {"",
       {"N1", "N2", "D0", "D1", "S1", "NG", "SG", "LG", "QG", "UG", "BG", "RG", "G0", "G1",
        "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "B1", "E1", "W1", "X1", "P1", "CM",
        "CB", "HB", "A0", "A1", "L1", "C1", "M1", "M2", "M3", "K1", "U0", "U1"},
       {"F0", "F1"},
       {"K0", "K1"},
       2},
      {"Vacio", {}, {}, {}, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escenario);
    auto s = TSalaDeJuego::cargarSala(0, tmp / "capas.ese", c.escenario, &sumidero);
    EXPECT_EQ(nombres(s->listaDeActores), c.actores);
    // The view and the lists hold the same things.
    Strings enListas;
    // Gathers the names list by list. The two sequences may differ in order, so both are sorted
    // before they are compared; a dropped actor still in the view, or one held twice, makes them
    // differ.
    for (const auto& [clave, lista] : s->listasDeActores())
      for (const auto& n : nombres(*lista)) enListas.push_back(n);
    Strings vista = nombres(s->listaDeActores);
    std::sort(vista.begin(), vista.end());
    std::sort(enListas.begin(), enListas.end());
    EXPECT_EQ(vista, enListas);
    EXPECT_EQ(nombres(*s->listaFuentes), c.fuentes);
    EXPECT_EQ(nombres(*s->Combustibles), c.combustibles);
    // The search gives null when G0 was dropped, and a dynamic_cast of null is null, which becomes
    // the -1 of the Vacio case.
    auto* g0 = dynamic_cast<TGeneradorPrueba*>(s->listaDeActores.BuscarPorNombre("G0"));
    EXPECT_EQ(g0 ? g0->lpdUnidades->Count() : -1, c.unidadesDeG0);
    // Each dropped thing was freed, once.
    auto cuenta = [&](const char* prefijo) {
      // Counts by the first letter of the name, so it relies on salaEnCapas using G, D and A as
      // initials only for generators, demands and arcs. For Base there is only G0, so one live
      // generator is expected. An actor of another class with such an initial would break the
      // count.
      return static_cast<int>(std::count_if(vista.begin(), vista.end(), [&](auto& n) { return n[0] == *prefijo; }));
    };
    EXPECT_EQ(TContadas<TGenerador>::vivas - generadores, cuenta("G"));
    EXPECT_EQ(TContadas<TDemanda>::vivas - demandas, cuenta("D"));
    EXPECT_EQ(TContadas<TArco>::vivas - arcos, cuenta("A"));
    // Fuels are not in the view, and the name K1 belongs to an actor as well as to a fuel, so the
    // expected number comes from the table and not from a count of initials.
    EXPECT_EQ(TContadas<TCombustible>::vivas - combustibles, static_cast<int>(c.combustibles.size()));
    // With an empty name no scenario is activated, so there is nothing to compare. Otherwise the
    // room and its globals must point to the same scenario object.
    if (!c.escenario.empty()) {
      ASSERT_NE(s->escenario, nullptr);
      EXPECT_EQ(s->escenario->nombre, c.escenario);
      EXPECT_EQ(s->globs->escenarioActivo, s->escenario);
    }
    // Templates are not filtered.
    EXPECT_EQ(s->PlantillasVorpex3->Count(), 2);
  }
  // By now each room of the loop has been destroyed, so the counters must be back where they
  // began: a higher value is a leak, a lower one an object freed twice.
  EXPECT_EQ(TContadas<TGenerador>::vivas.load(), generadores);
  EXPECT_EQ(TContadas<TArco>::vivas.load(), arcos);
}

// "Uno" keeps A1 (layer 1) and drops N1 (layer 0), which A1 starts at.
TEST_F(SalaTest, KeptThingReferringToADroppedOneFailsTheLoad) {
  escribirSala(*salaEnCapas(), tmp / "capas.ese");
  try {
    TSalaDeJuego::cargarSala(0, tmp / "capas.ese", "Uno", &sumidero);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The whole text is compared: the scenario, then the thing that stays with the key that
    // refers, then the thing dropped. A1's other end is not mentioned because its node stays.
    EXPECT_STREQ(e.what(),
                 "ActivarEscenario. ERROR: el escenario Uno quita cosas a las que se refieren cosas que quedan: "
                 "TArcoPrueba, A1 (clave nodoA) se refiere a TNodo, N1");
  }
  // Activating on a loaded room clears the reference before it raises.
  auto s = TSalaDeJuego::cargarSala(0, tmp / "capas.ese", "", &sumidero);
  // Taken while every layer is present, and read again after the throw: A1 belongs to the layer
  // that stays, so the pointer remains valid.
  auto* a1 = dynamic_cast<TArcoPrueba*>(s->listaDeActores.BuscarPorNombre("A1"));
  ASSERT_NE(a1, nullptr);
  EXPECT_THROW(s->ActivarEscenario("Uno"), std::runtime_error);
  // The dropped node has been freed, so a reference left as it was would dangle. Only that end is
  // cleared; nodoB still has its node.
  EXPECT_EQ(a1->nodoA, nullptr);
  EXPECT_NE(a1->nodoB, nullptr);
}

TEST_F(SalaTest, PrincipalIsTheScenarioSelectedAtReading) {
  auto s = salaEnCapas();
  // Set before writing so that the choice travels in the file. "__principal__" is then resolved
  // through this key at reading.
  s->EscenarioActivo = "Todo";
  escribirSala(*s, tmp / "s.ese");
  auto r = TSalaDeJuego::cargarSala(0, tmp / "s.ese", "__principal__", &sumidero);
  EXPECT_EQ(r->escenario->nombre, "Todo");
  EXPECT_EQ(r->listaDeActores.Count(), 40);
}

// ---------------------------------------------------------------------------
// References and folders.

TEST_F(SalaTest, UnresolvedReferencesAreListedBesideTheScenario) {
  auto s = salaVacia();
  // This node is never added to the room. Writing the generator therefore produces a reference to
  // TNodo.NX that nothing in the file can satisfy. It has to live until the room has been written.
  TNodo fuera(0, "NX", TFecha(0.0), TFecha(0.0), nullptr);
  auto g = std::make_unique<TGeneradorPrueba>(0, "G");
  g->nodo = &fuera;
  s->gens->Add(std::move(g));
  // A subfolder, so that a list written to the process's current folder or to the top of tmp would
  // not be mistaken for one written beside the scenario.
  fs::create_directories(tmp.ruta / "sub");
  escribirSala(*s, tmp / "sub/s.ese");
  const fs::path antes = fs::current_path();
  // The message gives the list's full path and names each reference: the
  // thing, its key and the name sought.
  const std::string mensaje =
      "TSalaDeJuego.cargarSala: Quedaron Referencias Sin Resolver Cargando la Sala. Puede Ver Que Referencias No Se "
      "Resolvieron En: " +
      (tmp / "sub/errRefs.txt");
  // Kept apart from mensaje because the last case below puts the reason for a failed writing
  // between the two.
  const std::string cuales = ": TGeneradorPrueba, G (clave nodo) busca <TNodo.NX>";
  try {
    TSalaDeJuego::cargarSala(0, tmp / "sub/s.ese", "__principal__", &sumidero);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), mensaje + cuales);
  }
  // The file uses a shorter form than the message, one line for each reference and without the
  // key.
  EXPECT_EQ(leerArchivo(tmp / "sub/errRefs.txt"), "TGeneradorPrueba, G-> <TNodo.NX>\n");
  EXPECT_EQ(fs::current_path(), antes);

  // A link placed at the list's name is replaced, not written through.
  fs::remove(tmp / "sub/errRefs.txt");
  escribirArchivo(tmp / "ajeno.txt", "no tocar");
  fs::create_symlink(tmp / "ajeno.txt", tmp / "sub/errRefs.txt");
  // The load still fails because of the reference; what matters is what happened to the link,
  // checked next.
  EXPECT_THROW(TSalaDeJuego::cargarSala(0, tmp / "sub/s.ese", "", &sumidero), std::runtime_error);
  EXPECT_EQ(leerArchivo(tmp / "ajeno.txt"), "no tocar");
  // is_symlink looks at the name itself and does not follow it, so this tells a replaced link from
  // one that was written through.
  EXPECT_FALSE(fs::is_symlink(tmp / "sub/errRefs.txt"));
  EXPECT_EQ(leerArchivo(tmp / "sub/errRefs.txt"), "TGeneradorPrueba, G-> <TNodo.NX>\n");

  // When the list cannot be written the message says so too.
  fs::remove(tmp / "sub/errRefs.txt");
  // A folder at that name keeps the file from being created whatever permissions the process has,
  // which removing write access would not guarantee.
  fs::create_directories(tmp.ruta / "sub/errRefs.txt");
  try {
    TSalaDeJuego::cargarSala(0, tmp / "sub/s.ese", "", &sumidero);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The reason is inserted in the middle and the references still follow, so the message stays
    // useful when no list could be written.
    EXPECT_EQ(std::string(e.what()), mensaje + ". TCatalogoReferencias.escribirPendientes: no pude crear el archivo " +
                                         (tmp / "sub/errRefs.txt") + " (es una carpeta)" + cuales);
  }
  EXPECT_EQ(fs::current_path(), antes);
}

// Relative file names are files of the scenario's folder, whatever folder
// the process is in; two rooms of two folders load at once.
TEST_F(SalaTest, TwoRoomsInTwoFoldersLoadAtOnceOnTwoThreads) {
  const fs::path antes = fs::current_path();
  // Each entry ends in "/", so file names are appended directly and the value can be compared as
  // it is with dirSala.
  std::string carpetas[2];
  for (int i = 0; i < 2; ++i) {
    carpetas[i] = tmp / ("sala" + std::to_string(i)) + "/";
    fs::create_directories(carpetas[i]);
    auto s = salaEnCapas();
    // Stored as a relative name; each folder resolves it to a different path, which shows whether
    // a room picked up the other one's folder.
    s->archivoCFaux->setArchivo("cfaux.bin");
    escribirSala(*s, carpetas[i] + "s.ese");
    escribirArchivo(carpetas[i] + "plantilla.txt", "plantilla " + std::to_string(i));
  }
  // One slot for each thread, written only by that thread and read after the joins, so no lock is
  // needed. The checks store text here, and the expectations run on the main thread.
  std::string fallas[2];
  // An exception that left a thread's function would end the whole process, so it is turned into
  // text for the main thread to report.
  auto cargarVarias = [&](int i) {
    try {
      // Repeated loads make it more likely that the two threads are really loading at the same
      // moment.
      for (int k = 0; k < 8; ++k) {
        // No sink is passed: the fixture's callbacks append to plain vectors, which two threads
        // must not do at once.
        auto s = TSalaDeJuego::cargarSala(i + 1, carpetas[i] + "s.ese", "Base");
        const TDAofString activas = s->PlantillasVorpex3->getArchivosActivos();
        // The room has two templates and both give the same file, so the full path is expected
        // twice.
        if (activas != TDAofString{carpetas[i] + "plantilla.txt", carpetas[i] + "plantilla.txt"})
          fallas[i] = "plantillas: " + ::testing::PrintToString(activas);
        // The name stays relative, as it was written, while the path is resolved against the
        // scenario's folder. Keeping them separate is what lets a room be written back unchanged.
        if (s->archivoCFaux->getArchivo() != "cfaux.bin" || s->archivoCFaux->getRuta() != carpetas[i] + "cfaux.bin")
          fallas[i] = "cfaux: " + s->archivoCFaux->getRuta();
        if (s->dirSala != carpetas[i] || s->globs->dirSala != carpetas[i]) fallas[i] = "dirSala: " + s->dirSala;
      }
    } catch (const std::exception& e) {
      fallas[i] = e.what();
    }
  };
  std::thread a(cargarVarias, 0), b(cargarVarias, 1);
  // Both threads must be finished before fallas is read and before the captured locals go out of
  // scope.
  a.join();
  b.join();
  EXPECT_EQ(fallas[0], "");
  EXPECT_EQ(fallas[1], "");
  EXPECT_EQ(fs::current_path(), antes);
  EXPECT_EQ(leerArchivo(carpetas[1] + "plantilla.txt"), "plantilla 1");
}

// ---------------------------------------------------------------------------
// Names.

TEST_F(SalaTest, ResultsFolderAndFileNames) {
  auto s = salaVacia();
  // The dot inside the name matters: only the last extension is removed, so "Caso.Base.ese" gives
  // "Caso.Base".
  s->fijarArchivoSala("/datos/escenarios/Caso.Base.ese");
  EXPECT_EQ(s->archiSala, "/datos/escenarios/Caso.Base.ese");
  EXPECT_EQ(s->dirSala, "/datos/escenarios/");
  EXPECT_EQ(s->globs->dirSala, "/datos/escenarios/");
  // The folder is the base name in lower case under the run folder, whose own path already ends in
  // "/".
  EXPECT_EQ(s->dirResultadosCorrida, getDir_RunDir() + "caso.base/");
  // With "__principal__" the scenario part of the name is Base here, while any other name is used
  // as given.
  EXPECT_EQ(s->nombreArchivoCF("__principal__"), getDir_RunDir() + "caso.base/CF_Base.bin");
  EXPECT_EQ(s->nombreArchivoCF("Otro"), getDir_RunDir() + "caso.base/CF_Otro.bin");
  // Unlike the folder, the file name keeps the capitals of the scenario file.
  EXPECT_EQ(s->nombreArchivoPlantillaExpandida("Base", "plantilla"),
            getDir_RunDir() + "caso.base/Caso.Base_Base_plantilla.txt");
  // A name without a folder gives an empty dirSala and not "./".
  s->fijarArchivoSala("Caso.ese");
  EXPECT_EQ(s->dirSala, "");

  // A work folder set wins, shared by every scenario.
  setDir_Trabajo("/trabajo/corrida");
  // Called again because this is the step that derives the results folder; the work folder was
  // changed just before it.
  s->fijarArchivoSala("/datos/escenarios/Caso.Base.ese");
  // The missing final "/" is added, and no folder named after the scenario is appended. The second
  // work folder below already ends in "/" and does not get another.
  EXPECT_EQ(s->dirResultadosCorrida, "/trabajo/corrida/");
  setDir_Trabajo("/trabajo/");
  s->fijarArchivoSala("/datos/Otro.ese");
  EXPECT_EQ(s->nombreArchivoCF("__principal__"), "/trabajo/CF_Base.bin");
}

TEST_F(SalaTest, NamesThatWouldLeaveTheFolderAreRefused) {
  auto s = salaVacia();
  s->fijarArchivoSala("/datos/Caso.ese");
  // Covers both kinds of separator, the two names that mean a folder, and an embedded zero
  // character. The last needs its explicit length 3: built from the literal alone the string would
  // stop at the zero and be just "a".
  for (const std::string& malo : {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string("."),
                                  std::string(".."), std::string("a\0b", 3)}) {
    SCOPED_TRACE(malo);
    EXPECT_THROW(s->nombreArchivoCF(malo), std::runtime_error);
    EXPECT_THROW(s->nombreArchivoPlantillaExpandida("Base", malo), std::runtime_error);
    // The scenario is part of the template's file name as well, so it is held to the same rule as
    // the template.
    EXPECT_THROW(s->nombreArchivoPlantillaExpandida(malo, "p"), std::runtime_error);
  }
  // The whole name is what counts: "..a" begins with two dots but is an ordinary file name, and
  // inner dots and spaces are accepted.
  for (const char* bueno : {"Base", "..a", "a.b", "x y"}) EXPECT_NO_THROW(s->nombreArchivoCF(bueno)) << bueno;
  try {
    // The loop has already established that this name throws; this part fixes the wording, which
    // names the method and quotes the name.
    s->nombreArchivoCF("../x");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "TSalaDeJuego.nombreArchivoCF: el nombre \"../x\" no puede formar parte de un nombre de "
                 "archivo");
  }
}

// A scenario file whose base name leaves no folder name of its own would put
// its results into the run folder or the folder above it.
TEST_F(SalaTest, ScenarioFileNamesThatLeaveNoResultsFolderAreRefused) {
  auto s = salaVacia();
  // Without its extension "...ese" is ".." and "..ese" is ".". Appended to the run folder they
  // would mean the folder above and the run folder itself.
  for (const char* malo : {"/datos/...ese", "/datos/..ese", "/datos/.ese", "..", "/datos/..."}) {
    SCOPED_TRACE(malo);
    try {
      s->fijarArchivoSala(malo);
      // Not fatal, so one accepted name is recorded and the others are still tried. The catch
      // below takes only EDatosErroneos; another kind of exception escapes and fails the test.
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("el archivo de sala ") + malo), std::string::npos) << e.what();
    }
  }
  // Near neighbours that do leave a name: "..a.ese" gives "..a" and "a..ese" gives "a.".
  for (const char* bueno : {"/datos/..a.ese", "/datos/a..ese", "/datos/.x.ese", "/datos/sin_extension"}) {
    SCOPED_TRACE(bueno);
    s->fijarArchivoSala(bueno);
    EXPECT_EQ(s->archiSala, bueno);
    EXPECT_TRUE(s->dirResultadosCorrida.starts_with(getDir_RunDir()));
    // The extra 1 stands for the closing "/". Run folder plus "/" alone would be exactly size + 1
    // and fail; with a one-letter name it is size + 2 and passes.
    EXPECT_GT(s->dirResultadosCorrida.size(), getDir_RunDir().size() + 1);
  }
}

TEST_F(SalaTest, BuscarCosaPorNombre) {
  escribirSala(*salaEnCapas(), tmp / "s.ese");
  auto s = TSalaDeJuego::cargarSala(0, tmp / "s.ese", "Todo", &sumidero);
  // Plain pointers into the room, valid because s lives to the end of the test. A null cosa means
  // the name must not be found.
  struct Caso {
    std::string nombre;
    const TCosaConNombre* cosa;
    const TListaDeCosasConNombre* lista;
  };
  // The globals answer to their name in any case and belong to no list, so lista is null. Other
  // names are case-sensitive: "G1" is found and "g1" is not. The search also covers sources and
  // fuels, which are not actors.
  const Caso casos[] = {
      {"GLOBS", s->globs_.get(), nullptr},
      {"globs", s->globs_.get(), nullptr},
      {"G1", s->gens->getItem(1), s->gens.get()},
      {"N2", s->nods->getItem(1), s->nods.get()},
      {"F1", s->listaFuentes->getItem(1), s->listaFuentes.get()},
      {"K0", s->Combustibles->getItem(0), s->Combustibles.get()},
      {"g1", nullptr, nullptr},
      {"nada", nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    // The result carries both the thing and the list that holds it. The same search gives null for
    // both when nothing matches.
    const TCosaEncontrada r = s->BuscarCosaPorNombre(c.nombre);
    EXPECT_EQ(r.cosa, c.cosa) << c.nombre;
    EXPECT_EQ(r.lista, c.lista) << c.nombre;
  }
}

TEST_F(SalaTest, PublishedVariables) {
  auto s = salaVacia();
  // Publishes again at each call and collects the names in order. The second call must give 8
  // names and not 7 + 8, so publishing has to replace the earlier definitions.
  auto publicadas = [&] {
    s->PublicarVariables();
    Strings v;
    for (const auto& d : s->varDefsPublicadas->items) {
      v.push_back(d->nombre);
      EXPECT_EQ(d->unidades, "[USD]");
    }
    return v;
  };
  EXPECT_EQ(publicadas(), (Strings{"CF_AlInicioDelPaso", "CPSimplex", "CPDirecto", "CPOperativo", "UPDirectA",
                                   "PagosPorDisponibilidadDelPaso", "PagosAdicionalesPorEnergiaDelPaso"}));
  // CFaux is published only when an auxiliary file is set, and then takes second place. The rest
  // keep their order.
  s->archivoCFaux->setArchivo("aux.bin");
  EXPECT_EQ(publicadas(), (Strings{"CF_AlInicioDelPaso", "CFaux", "CPSimplex", "CPDirecto", "CPOperativo", "UPDirectA",
                                   "PagosPorDisponibilidadDelPaso", "PagosAdicionalesPorEnergiaDelPaso"}));
  // Assigned after the last publication made here, so the definition must give the current value
  // of the field and not a copy taken when it was published. Exact equality holds because no
  // arithmetic is involved.
  s->CPOperativo = 1234.56;
  EXPECT_EQ(BuscarVarDef(*s, "CPOperativo")->AsNR(), 1234.56);
}

// ---------------------------------------------------------------------------
// The future-cost file of the active scenario.

TEST_F(SalaTest, CargarCF) {
  // Has to come before the load, which derives the results folder from it.
  setDir_Trabajo(tmp / "resultados");
  fs::create_directories(tmp.ruta / "resultados");
  escribirSala(*salaEnCapas(), tmp / "s.ese");
  auto s = TSalaDeJuego::cargarSala(0, tmp / "s.ese", "Base", &sumidero);
  const std::string archivo = tmp / "resultados/CF_Base.bin";
  // The rest of the test writes to this path, so it stops here if the room would look elsewhere.
  ASSERT_EQ(s->nombreArchivoCF("__principal__"), archivo);
  // The failure's message ("" none), a reading failure that names the file.
  auto fallaAlCargar = [&](bool liberarAnterior) {
    try {
      // Only reading failures are turned into text; any other kind escapes and fails the test.
      // Each failure must also carry the file, both as data and inside its message.
      s->cargarCF(liberarAnterior);
    } catch (const EErrorDeLectura& e) {
      EXPECT_FALSE(e.archivo().empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(e.archivo()), std::string::npos) << e.what();
      return std::string(e.what());
    }
    return std::string();
  };

  // Missing.
  EXPECT_EQ(fallaAlCargar(true), "TSalaDeJuego.cargarCF: Error, no pude abrir el archivo: " + archivo);
  EXPECT_EQ(s->globs->adminEstados, nullptr);

  // Good.
  auto cf = std::make_unique<TAdminEstados>(1, 0, 3);
  // A small function with one continuous variable, enough to be saved and read back.
  cf->Registrar_Continua(0, 4, "V", "Hm3", 0, 3);
  cf->ClearElEspacioTiempo(TFecha::CreateDesdeAnioMesDia(2021, 1, 1), TFecha::CreateDesdeAnioMesDia(2021, 1, 4),
                           nullptr, false, 24);
  cf->GuardarEnArchivo(archivo);
  EXPECT_EQ(fallaAlCargar(true), "");
  ASSERT_NE(s->globs->adminEstados, nullptr);
  // Shows that what the room holds came from the saved file.
  EXPECT_EQ(s->globs->adminEstados->nPuntosT, 5);
  EXPECT_FALSE(s->globs->cfCompartida);

  // Corrupt: no function is kept.
  escribirArchivo(archivo, "no es una funcion de costo futuro");
  // The function loaded just before is gone even though liberarAnterior is false: once the reading
  // of a file has begun and fails, the room is left with none. A missing file of the scenario's
  // own, below, behaves differently.
  const std::string corrupta = fallaAlCargar(false);
  EXPECT_EQ(s->globs->adminEstados, nullptr);
  // Only the start and the file name are fixed; the detail in between depends on where the reading
  // fails.
  EXPECT_TRUE(corrupta.starts_with("TSalaDeJuego.cargarCF: ")) << corrupta;
  EXPECT_NE(corrupta.find(archivo), std::string::npos) << corrupta;

  // The scenario's own file, beside the scenario: missing leaves the
  // function as it was.
  cf->GuardarEnArchivo(tmp / "propia.bin");
  // When set, this name takes the place of the derived CF_Base.bin, and it is looked for in the
  // scenario's folder, not in the results folder.
  s->archiCF_Escenario = "falta.bin";
  // A clone, because the shared pointer takes ownership and cf still belongs to its unique_ptr.
  s->globs->adminEstados = std::shared_ptr<TAdminEstados>(cf->Clonar());
  // This second owner keeps the old function alive. Without it the new one could be placed at the
  // same address, and the last comparison would prove nothing.
  auto anterior = s->globs->adminEstados;
  EXPECT_EQ(fallaAlCargar(false), "TSalaDeJuego.cargarCF: no se encuentra el archivo " + (tmp / "falta.bin"));
  EXPECT_EQ(s->globs->adminEstados, anterior);
  // The file in the results folder is still the corrupt one, so a load without failure also proves
  // that it was not the one read.
  s->archiCF_Escenario = "propia.bin";
  EXPECT_EQ(fallaAlCargar(true), "");
  EXPECT_NE(s->globs->adminEstados, anterior);
}

// The sink given to the loader hears the room's own messages afterwards; a
// room loaded without one leaves them to the process-wide sink.
TEST_F(SalaTest, TheLoadersSinkStaysWithTheRoom) {
  auto s = cargar(salaDeVersion(170));
  // Drops whatever the load itself reported, so only the message sent next is compared.
  advertencias.clear();
  s->globs->advertir("de la sala");
  EXPECT_EQ(advertencias, Strings{"de la sala"});
  escribirArchivo(tmp / "otra.ese", salaDeVersion(170));
  // The temporary room lasts until the end of the full expression, so globs is still valid when
  // the sink is asked for.
  EXPECT_EQ(TSalaDeJuego::cargarSala(0, tmp / "otra.ese", "")->globs->sumidero(), nullptr);
}

// ---------------------------------------------------------------------------
// Callers tell failures apart by their kind, never by their text: a file
// that cannot be read names the file, the line and the key of the cause;
// contents that make no room, and an operation the room's state refuses,
// have kinds of their own.

TEST_F(SalaTest, FailuresByKind) {
  // The default name used by cargar, so the expected file of each failure is known in advance.
  const std::string archivo = tmp / "sala.ese";
  // Runs f and returns the file, line and key of its reading failure. Other kinds of exception
  // pass through. ADD_FAILURE is used because FAIL contains a plain return, which a lambda with a
  // result cannot have.
  auto lectura = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const EErrorDeLectura& e) {
      return std::make_tuple(e.archivo(), e.linea(), e.clave());
    }
    ADD_FAILURE() << "no reading failure";
    return std::make_tuple(std::string(), 0, std::string());
  };
  // No line was reached and no key is to blame, so these are 0 and empty.
  EXPECT_EQ(lectura([&] { TSalaDeJuego::cargarSala(0, tmp / "no.ese", ""); }),
            std::make_tuple(tmp / "no.ese", 0, std::string()));
  // A value that does not evaluate fails the room's own block, on the line
  // of its key.
  const std::string malo = salaDeVersion(170, {{"MultiplicadorCF_Enganche", "1e999999"}});
  const auto lineaMala =
      1 + std::count(malo.begin(), malo.begin() + static_cast<std::ptrdiff_t>(malo.find("MultiplicadorCF_Enganche= ")),
                     '\n');
  // The cast makes the tuple's type match that of linea.
  EXPECT_EQ(lectura([&] { cargar(malo); }),
            std::make_tuple(archivo, static_cast<int32_t>(lineaMala), std::string("MultiplicadorCF_Enganche")));
  std::string truncado = salaDeVersion(170);
  // Cut just before a key in the middle of the room, so the block is opened and never closed.
  truncado.resize(truncado.find("listaFuentes="));
  // The exact line is where the reader ran out of text; it is enough that one is given.
  EXPECT_GT(std::get<1>(lectura([&] { cargar(truncado); })), 0);

  // The file itself reads well but has no scenario of that name, so this is a matter of contents
  // and not of reading.
  EXPECT_THROW(cargar(salaDeVersion(170), "Otro"), EDatosErroneos);
  auto s = cargar(salaDeVersion(170));
  ASSERT_NE(s->escenario, nullptr);
  // The flag is set by hand to put the room in the state that refuses activation. The scenario
  // asked for is the one already active, so the refusal cannot be due to its name.
  s->preparada = true;
  EXPECT_THROW(s->ActivarEscenario(s->escenario->nombre), EEstadoIncorrecto);
}

// ---------------------------------------------------------------------------
// Bad input: each its message, naming the file or the object; nothing waits
// on the console.

TEST_F(SalaTest, BadInput) {
  const std::string archivo = tmp / "sala.ese";
  // A version 170 room with the node N1 and a gens list of the given class and items. The class of
  // the list matters: a typed list refuses a wrong item when it is added, a general one only when
  // the room checks it after reading.
  auto conGens = [](const std::string& clase, const std::vector<std::string>& items) {
    return salaDeVersion(170, {{"nods", bloqueLista("TListNodo", "nods", {actorDeVersion("TNodo", 170, "N1")})},
                               {"gens", bloqueLista(clase, "gens", items)}});
  };
  std::string truncado = salaDeVersion(170);
  truncado.resize(truncado.find("listaFuentes="));
  std::string desconocida = conGens("TListaDeCosasConNombre", {actorDeVersion("TGeneradorPrueba", 170, "G", "N1")});
  // The first match is in the opening tag and the next line changes the closing one. Both must
  // agree, or the reader could complain about the tags and not about the class. The lengths 17 and
  // 19 are those of the texts sought and change with them.
  desconocida.replace(desconocida.find("TGeneradorPrueba>"), 17, "TNoExiste>");
  desconocida.replace(desconocida.find("<-TGeneradorPrueba>"), 19, "<-TNoExiste>");

  // error is a function and not a text, so each load runs inside the loop under its own trace and
  // not while the table is being built.
  struct Caso {
    const char* nombre;
    std::function<std::string()> error;
    std::string esperado;  // start of the message
    std::string tambien;   // also in it ("" nothing more)
  };
  // Makes the function for the common case. The texts are captured by value because the returned
  // lambda outlives this call.
  auto alCargar = [this](std::string texto, std::string escenario = "") {
    return [this, texto, escenario] { return errorAlCargar(texto, escenario); };
  };
  // The expected text is a start only, since line numbers and details follow it. The version 171
  // file also has a NIL room, yet the message is about the version, so that check comes first.
  const Caso casos[] = {
      {"missing file",
       [&] {
         // Does not go through cargar, which would create the file.
         try {
           TSalaDeJuego::cargarSala(0, tmp / "no.ese", "");
         } catch (const std::exception& e) {
           return std::string(e.what());
         }
         return std::string();
       },
       "TSalaDeJuego.cargarSala: no se encuentra el archivo " + (tmp / "no.ese"), ""},
      {"version 171", alCargar("VERSION=171\nsala= NIL;\n"),
       "El archivo " + archivo + " esta escrito con una versión posterior a la instalada. Debe actualizar el software.",
       ""},
      {"truncated block", alCargar(truncado),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo + ": ",
       "Llegué al fin del archivo en forma inesperada."},
      {"unknown class", alCargar(desconocida),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo +
           ": ucosa.getClaseOf: Clase de Actor desconocida TNoExiste. Leyendo el actor en la linea ",
       " del archivo " + archivo},
      {"wrong-class item", alCargar(conGens("TListaDeCosasConNombre", {actorDeVersion("TDemandaPrueba", 170, "D")})),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo +
           ": TSalaDeJuego.AfterRead: la lista \"gens\" tiene TDemandaPrueba, D, que no es TGenerador. Leyendo el "
           "actor en la linea ",
       ""},
      {"wrong-class item in a typed list", alCargar(conGens("TListGenerador", {actorDeVersion("TNodo", 170, "X")})),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo +
           ": TListGenerador.Add: TNodo, X no es TGenerador (lista gens)",
       ""},
      {"not a room", alCargar("VERSION=170\nsala= <+TListaDeCosas>\ncapa= 0;\nn= 0;\n<-TListaDeCosas>;\n"),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo +
           ": kLinea:(5) TListaDeObjetosPorLeer.FinalObjeto: un objeto TListaDeCosas no corresponde al campo: sala",
       ""},
      {"empty file", alCargar(""),
       "TSalaDeJuego.cargarSala: el archivo " + archivo +
           " no tiene una sala (clave \"sala\" con un objeto TSalaDeJuego)",
       ""},
      {"no settings", alCargar(salaDeVersion(170, {{"globs", "NIL;"}})),
       "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo +
           ": TSalaDeJuego.AfterRead: la sala no tiene variables globales (\"globs\") y las de por defecto no sirven: ",
       "durpos"},
      {"empty Escenarios",
       alCargar(salaDeVersion(170, {{"Escenarios", bloqueLista("TListaEscenarios", "Escenarios")}}), "__principal__"),
       "ActivarEscenario. ERROR: no se encuentra el escenario: __principal__", ""},
      {"unknown scenario", alCargar(salaDeVersion(170), "Otro"),
       "ActivarEscenario. ERROR: no se encuentra el escenario: Otro", ""},
      {"scenario ../x",
       [&] {
         // Such a scenario name is accepted at loading and can even be active. It is refused only
         // when a file name has to be made from it, before any file is opened.
         auto s = cargar(salaDeVersion(170, {{"Escenarios", escenarios(170, {"../x"})}}), "__principal__");
         EXPECT_EQ(s->escenario->nombre, "../x");
         try {
           // The catch takes EDatosErroneos, not the reading failure that cargarCF raises for a
           // missing or corrupt file.
           s->cargarCF(true);
         } catch (const EDatosErroneos& e) {
           return std::string(e.what());
         }
         return std::string();
       },
       "TSalaDeJuego.nombreArchivoCF: el nombre \"../x\" no puede formar parte de un nombre de archivo", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string e = c.error();
    // substr copes with a message shorter than expected, and the full message is printed on
    // failure.
    EXPECT_EQ(e.substr(0, c.esperado.size()), c.esperado) << e;
    if (!c.tambien.empty()) {
      // Looks for the fragment anywhere, because a line number that the table does not fix stands
      // between the two parts, as in the unknown class case.
      EXPECT_NE(e.find(c.tambien), std::string::npos) << e;
    }
  }
}
