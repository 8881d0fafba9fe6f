// Scenarios, cases and the results template list.
#include "engine/escenarios.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/casos.h"
#include "engine/listaplantillasvx3.h"
#include "model/archiref.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder. cargar writes the text there as s.ese and loads it
// back, so a relative path in a scenario has a real folder to resolve against.
class EscenariosTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDeSala(); }
  // The search folders live outside the fixture, so a folder added by one test would still be
  // searched in the next one if it were not cleared here.
  void TearDown() override { carpetasDeBusqueda().Clear(); }

  std::unique_ptr<TSalaDeJuego> cargar(const std::string& texto) {
    escribirArchivo(tmp / "s.ese", texto);
    return TSalaDeJuego::cargarSala(0, tmp / "s.ese", "");
  }
  CarpetaTemporal tmp;
};

}  // namespace

TEST_F(EscenariosTest, MadeInCode) {
  TEscenario_rec e("X");
  EXPECT_EQ(e.nombre, "X");
  EXPECT_EQ(e.capa, 0);
  // A record made in code is active on layer 0 from the start; the layer set is not empty.
  EXPECT_EQ(e.capasActivas, (TDAofNInt{0}));
  EXPECT_TRUE(e.activa && e.run_opt && e.run_sim && e.run_vx3);
  EXPECT_EQ(e.descripcion, "");
  EXPECT_EQ(e.archi_CF, "");

  TListaEscenarios l("Escenarios");
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.getItem(0)->nombre, "Base");
  EXPECT_EQ(l.buscarEscenario("Base"), l.primerEscenario());
  // The lookup is case-sensitive.
  EXPECT_EQ(l.buscarEscenario("base"), nullptr);

  auto casos = TCasosLst::Create();
  EXPECT_EQ(casos->nombre, "Casos");
  ASSERT_EQ(casos->Count(), 1);
  EXPECT_EQ(casos->getItem(0)->nombre, "Base");
  // The new list already holds "Base", so adding that name returns null and leaves the count at 1.
  // A caller has to check the result before using it.
  EXPECT_EQ(casos->AgregarCaso("Base"), nullptr);
  EXPECT_EQ(casos->Count(), 1);
  TCaso* otro = casos->AgregarCaso("Otro");
  ASSERT_NE(otro, nullptr);
  EXPECT_EQ(otro->capa, 0);
  EXPECT_EQ(otro->data, "");
  EXPECT_EQ(casos->Count(), 2);
}

// run_vx3 is declared from version 155: older files get its default "1".
TEST_F(EscenariosTest, RunVx3OfOlderFilesIsSet) {
  // Each row gives a file version, the text of run_vx3 and the value expected after loading; an
  // empty text stands for a file without the key.
  for (const auto& [version, texto, esperado] :
       {std::tuple{154, std::string(), true}, std::tuple{155, std::string("0"), false},
        std::tuple{170, std::string("1"), true}}) {
    SCOPED_TRACE(version);
    std::map<std::string, std::string> claves{
        {"nombre", "E"}, {"capasActivas", "[2| 0, 3]"}, {"descripcion", "una"}, {"archi_CF", "cf.bin"}};
    // The key is left out altogether, which is not the same as writing it with an empty value.
    if (!texto.empty()) claves["run_vx3"] = texto;
    auto s = cargar(
        salaDeVersion(version, {{"Escenarios", bloqueLista("TListaEscenarios", "Escenarios",
                                                           {bloqueDeVersion("TEscenario_rec", version, claves)})}}));
    // The list read from the file replaces the default one: only "E" is there, with no "Base"
    // added.
    ASSERT_EQ(s->Escenarios->Count(), 1);
    const TEscenario_rec* e = s->Escenarios->buscarEscenario("E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->run_vx3, esperado);
    // The text carries the count before the bar and the values after it, so "[2| 0, 3]" gives {0,
    // 3}.
    EXPECT_EQ(e->capasActivas, (TDAofNInt{0, 3}));
    EXPECT_EQ(e->descripcion, "una");
    // The key is written in all three files but takes effect only from version 157: 154 and 155
    // give an empty name, 170 gives "cf.bin".
    EXPECT_EQ(e->archi_CF, version >= 157 ? "cf.bin" : "");
    // run_opt is not in the text and reads as false, although a record made in code starts with it
    // true.
    EXPECT_FALSE(e->run_opt);
  }
}

TEST_F(EscenariosTest, CasesAreKeptWithTheFile) {
  auto s = cargar(salaDeVersion(
      170, {{"Casos", bloqueLista("TCasosLst", "Casos",
                                  {bloqueDeVersion("TCaso", 170, {{"nombre", "C1"}, {"data", "texto libre"}}),
                                   bloqueDeVersion("TCaso", 170, {{"nombre", "C2"}, {"capa", "2"}})})}}));
  ASSERT_EQ(s->Casos->Count(), 2);
  auto* c1 = dynamic_cast<TCaso*>(s->Casos->getItem(0));
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->data, "texto libre");
  EXPECT_EQ(s->Casos->getItem(1)->capa, 2);
  // The default case does not survive loading a list that lacks it.
  EXPECT_EQ(s->Casos->BuscarPorNombre("Base"), nullptr);
}

// ---------------------------------------------------------------------------
// Results templates.

TEST_F(EscenariosTest, ActiveTemplatesWhoseFileIsFound) {
  fs::create_directories(tmp.ruta / "busqueda");
  escribirArchivo(tmp / "busqueda/lejos.txt", "x");
  escribirArchivo(tmp / "aqui.txt", "x");
  TListaPlantillasVorpex3 l(0, "PlantillasVorpex3");
  // Two separate reasons to be left out: the first template is active but its file does not exist,
  // the second has its file but is inactive.
  l.Add(std::make_unique<TPlantillaVorpex3_rec>(0, "falta", true, tmp / "no_existe.txt"));
  l.Add(std::make_unique<TPlantillaVorpex3_rec>(0, "inactiva", false, tmp / "aqui.txt"));
  EXPECT_EQ(l.getArchivosActivos(), TDAofString{});

  l.Add(std::make_unique<TPlantillaVorpex3_rec>(0, "lejos", true, "/otra/parte/lejos.txt"));
  l.Add(std::make_unique<TPlantillaVorpex3_rec>(2, "aqui", true, tmp / "aqui.txt"));
  // With no search folder set, the absolute path of "lejos" leads nowhere and the template is
  // skipped without an error.
  EXPECT_EQ(l.getArchivosActivos(), TDAofString{tmp / "aqui.txt"});
  carpetasDeBusqueda().Add(tmp / "busqueda");
  // Now "lejos.txt" is found by its bare file name in the added folder. The result holds the path
  // found, in list order.
  EXPECT_EQ(l.getArchivosActivos(), (TDAofString{tmp / "busqueda/lejos.txt", tmp / "aqui.txt"}));
  // The record keeps its name as written.
  EXPECT_EQ(static_cast<TPlantillaVorpex3_rec*>(l.getItem(2))->archi->getArchivo(), "/otra/parte/lejos.txt");
  // Without a layer set both layers count; with {2} only "aqui", made on layer 2, remains.
  const TDAofNInt capa2{2};
  EXPECT_EQ(l.getArchivosActivos(&capa2), TDAofString{tmp / "aqui.txt"});

  // Anything else in the list is refused by name.
  l.Add(std::make_unique<TCaso>(0, "intrusa", ""));
  // The list accepts a foreign item when it is added; the error comes only when the active files
  // are asked for.
  try {
    (void)l.getArchivosActivos();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "TListaPlantillasVorpex3.getArchivosActivos: TCaso, intrusa no es TPlantillaVorpex3_rec (lista "
                 "PlantillasVorpex3)");
  }
}

// next_nid follows the items; a relative template is a file of the scenario's
// folder, also in a clone.
TEST_F(EscenariosTest, TemplateListReadFromTheScenario) {
  escribirArchivo(tmp / "p.txt", "x");
  std::string lista = bloqueLista(
      "TListaPlantillasVorpex3", "PlantillasVorpex3",
      {bloqueDeVersion("TPlantillaVorpex3_rec", 170, {{"nombre", "p"}, {"activa", "T"}, {"archi", "p.txt"}})});
  // Inserted just before the last closing tag, so the key comes after the items, where the reader
  // expects it.
  lista.insert(lista.rfind("<-TListaPlantillasVorpex3>"), "next_nid= 7;\n");
  auto s = cargar(salaDeVersion(170, {{"PlantillasVorpex3", lista}}));
  EXPECT_EQ(s->PlantillasVorpex3->next_nid, 7);
  EXPECT_EQ(s->PlantillasVorpex3->getArchivosActivos(), TDAofString{tmp / "p.txt"});
  auto* p = static_cast<TPlantillaVorpex3_rec*>(s->PlantillasVorpex3->getItem(0));
  // getArchivo gives the name as written, while getRuta below gives it resolved against the
  // scenario's folder.
  EXPECT_EQ(p->archi->getArchivo(), "p.txt");
  auto clon = p->Clonar(nullptr, 0);
  EXPECT_EQ(static_cast<TPlantillaVorpex3_rec*>(clon.get())->archi->getRuta(), tmp / "p.txt");
  // Saving puts next_nid back in the same place, last before the closing tag.
  EXPECT_NE(textoDeSala(*s).find("    next_nid= 7;\n  <-TListaPlantillasVorpex3>;"), std::string::npos);
}
