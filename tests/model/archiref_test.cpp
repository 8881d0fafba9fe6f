#include "model/archiref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "model/cosa.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

class ArchiRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "b/datos.txt.d");
    std::ofstream(dir / "b/datos.txt") << "x";
    std::ofstream(dir / "local.txt") << "x";
  }
  void TearDown() override { carpetasDeBusqueda().Clear(); }
  std::string en(const char* r) const { return (dir / r).string(); }
  pruebas::CarpetaTemporal temporal;
  const fs::path& dir = temporal.ruta;
};

}  // namespace

TEST_F(ArchiRefTest, BuscarArchivo) {
  TArchiRef existe(en("local.txt"));
  EXPECT_TRUE(existe.buscarArchivo());
  EXPECT_EQ(existe.getArchivo(), en("local.txt"));

  TArchiRef falta("/no/existe/datos.txt");
  EXPECT_FALSE(falta.buscarArchivo());
  EXPECT_EQ(falta.getArchivo(), "/no/existe/datos.txt");

  TArchiRef vacia;
  EXPECT_EQ(vacia.getArchivo(), "");
  EXPECT_FALSE(vacia.buscarArchivo());

  // Search folders in order, empty entries skipped; the file's own name is
  // looked for, also when written with backslashes.
  carpetasDeBusqueda().Add("");
  carpetasDeBusqueda().Add(en("a"));
  carpetasDeBusqueda().Add(en("b"));
  EXPECT_TRUE(falta.buscarArchivo());
  EXPECT_EQ(falta.getArchivo(), en("b") + "/datos.txt");
  TArchiRef windows("C:\\viejo\\datos.txt");
  EXPECT_TRUE(windows.buscarArchivo());
  EXPECT_EQ(windows.getArchivo(), en("b") + "/datos.txt");
  // A folder of that name is not a file.
  TArchiRef carpeta("datos.txt.d");
  EXPECT_FALSE(carpeta.buscarArchivo());

  carpeta.setArchivo(en("local.txt"));
  EXPECT_TRUE(carpeta.buscarArchivo());
}

// A relative name read from a file is a file of that file's folder, kept as
// written; one read from a text in memory (which has no folder) is looked for
// under HOME when missing, as absolute and Windows names are.
TEST_F(ArchiRefTest, RelativeNamesAreFilesOfTheArchivesFolder) {
  const std::string carpeta = en("b") + "/";
  auto r = TArchiRef::leida("datos.txt", carpeta, true);
  EXPECT_EQ(r->getArchivo(), "datos.txt");
  EXPECT_EQ(r->getRuta(), carpeta + "datos.txt");
  EXPECT_TRUE(r->buscarArchivo(TBuscaArchivos()));
  EXPECT_EQ(r->getArchivo(), "datos.txt");

  auto sub = TArchiRef::leida("sub\\x.txt", carpeta, true);
  EXPECT_EQ(sub->getRuta().substr(0, 1), "/");  // not beside the file: under HOME
  fs::create_directories(dir / "b/sub");
  std::ofstream(dir / "b/sub/x.txt") << "x";
  auto sub2 = TArchiRef::leida("sub\\x.txt", carpeta, true);
  EXPECT_EQ(sub2->getArchivo(), "sub/x.txt");
  EXPECT_EQ(sub2->getRuta(), carpeta + "sub/x.txt");

  auto abs = TArchiRef::leida(en("local.txt"), carpeta, true);
  EXPECT_EQ(abs->getRuta(), en("local.txt"));
  EXPECT_EQ(TArchiRef::leida("", carpeta, true)->getRuta(), "");
  EXPECT_EQ(TArchiRef::leida("datos.txt", "", true)->getRuta(), "datos.txt");
  EXPECT_NE(TArchiRef::leida("no_existe_aqui.txt", carpeta, false)->getArchivo(), "no_existe_aqui.txt");

  // Not beside the file: the search folders, where the name then stands on
  // its own.
  auto lejos = TArchiRef::leida("local.txt", carpeta, true);
  EXPECT_FALSE(lejos->buscarArchivo(TBuscaArchivos()));
  TBuscaArchivos propias;
  propias.Add(dir.string());
  EXPECT_TRUE(lejos->buscarArchivo(propias));
  EXPECT_EQ(lejos->getRuta(), en("local.txt"));
  EXPECT_EQ(lejos->carpeta, "");
}

TEST_F(ArchiRefTest, Locate) {
  TBuscaArchivos b;
  EXPECT_EQ(b.Locate(en("local.txt")), en("local.txt"));
  EXPECT_EQ(b.Locate("/otra/parte/datos.txt"), "");
  b.Add(en("a"));
  b.Add(en("b"));
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Locate("/otra/parte/datos.txt"), en("b") + "/datos.txt");
  EXPECT_EQ(b.Locate("/otra/parte/nada.txt"), "");
}

// The application may set its folders up before the classes are registered
// and keep them until the end: the registry's procedures leave them alone.
TEST_F(ArchiRefTest, RegisteringClassesLeavesTheSearchFoldersAlone) {
  carpetasDeBusqueda().Add(en("b"));
  ucosa::registrarClases();
  ucosa::finalizarClases();
  ucosa::registrarClases();
  EXPECT_EQ(carpetasDeBusqueda().getCarpetas(), (TDAofString{en("b")}));
  ucosa::finalizarClases();
  EXPECT_EQ(carpetasDeBusqueda().Count(), 1);
}

// A room may search its own folders instead of the process-wide ones.
TEST_F(ArchiRefTest, SearchInTheCallersOwnFolders) {
  TBuscaArchivos propias;
  propias.Add(en("b"));
  TArchiRef r("/no/existe/datos.txt");
  EXPECT_FALSE(r.buscarArchivo());
  EXPECT_TRUE(r.buscarArchivo(propias));
  EXPECT_EQ(r.getArchivo(), en("b") + "/datos.txt");
  TBuscaArchivos copia = propias;
  propias.Clear();
  EXPECT_EQ(copia.Count(), 1);
}

// Worker threads look files up while the application adds a folder.
TEST_F(ArchiRefTest, ThreadsSearchWhileAFolderIsAdded) {
  carpetasDeBusqueda().Add(en("a"));
  std::atomic<int> encontrados{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 3; ++h)
    hilos.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        TArchiRef r("datos.txt");
        if (r.buscarArchivo() && r.getArchivo() == en("b") + "/datos.txt") ++encontrados;
      }
    });
  for (int i = 0; i < 50; ++i) carpetasDeBusqueda().Add(i == 0 ? en("b") : en("a"));
  for (auto& h : hilos) h.join();
  TArchiRef r("datos.txt");
  EXPECT_TRUE(r.buscarArchivo());
  EXPECT_EQ(carpetasDeBusqueda().Count(), 51);
  EXPECT_LE(encontrados.load(), 600);
}

TEST(ExceptionFileNotFoundTest, Mensaje) {
  ExceptionFileNotFound e("/datos/modelo.txt", "Creando la fuente TFuente.f1");
  EXPECT_STREQ(e.what(), "No se encuentra el archivo: : /datos/modelo.txt. Creando la fuente TFuente.f1");
  EXPECT_EQ(e.archivo, "/datos/modelo.txt");
  const std::runtime_error& base = e;
  EXPECT_NE(std::string(base.what()).find("modelo.txt"), std::string::npos);
}
