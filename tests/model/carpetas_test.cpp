/*
 * Exercises the path and backup helpers on the real file system. Path tests compare strings,
 * except where existence decides the result; the work folders are made beside the folder of the
 * test program itself. Backup tests write a file, call the backup and read the numbered slots, so
 * each step relies on the slots and times left by the one before. They work in a temporary folder
 * of their own.
 */
#include "model/carpetas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::pruebas;
namespace fs = std::filesystem;

namespace {

// Sets a file's time to the given seconds ago, so a larger number means an older file and the
// tests need not wait between copies.
void fijarHora(const std::string& ruta, int segundosAtras) {
  fs::last_write_time(ruta, fs::file_time_type::clock::now() - std::chrono::seconds(segundosAtras));
}

}  // namespace

// The path is expected to end in a slash; the last folder goes and the slash before it stays. With
// no parent left, as for "bin/", the result is "/".
TEST(Carpetas, QuitarUltimaCarpeta) {
  struct {
    const char* ruta;
    const char* resultado;
  } casos[] = {{"/opt/sim/bin/", "/opt/sim/"}, {"/opt/", "/"}, {"/", "/"}, {"", "/"}, {"bin/", "/"}, {"a/b/", "a/"}};
  for (auto& c : casos) {
    std::string r = c.ruta;
    quitarUltimaCarpeta(r);
    EXPECT_EQ(r, c.resultado) << c.ruta;
  }
}

TEST(Carpetas, CarpetasJuntoALaDelPrograma) {
  std::string e = getDir_Ejecutable();
  ASSERT_EQ(e.back(), '/');
  EXPECT_TRUE(fs::exists(e + "model_carpetas_test"));
  std::string p = e;
  quitarUltimaCarpeta(p);
  // Both sides are resolved first, because one has the folder cut off as text and the other goes
  // up through "..".
  EXPECT_EQ(fs::canonical(p), fs::canonical(e + ".."));
  EXPECT_EQ(getDir_Debug(), p + "debug/");
  EXPECT_EQ(getDir_RunDir(), p + "rundir/");
  EXPECT_EQ(getDir_Tmp(), p + "tmp/");
  EXPECT_EQ(getDir_DocsWord(), p + "docs-word/");
  EXPECT_EQ(getDir_Librerias(), p + "librerias/");
  EXPECT_EQ(getDir_DatosComunes(), p + "datos_comunes/");
  EXPECT_EQ(getDir_Corridas(), p + "corridas/");
  EXPECT_EQ(cvSpotIndisponible, 10000.0);
}

TEST(Carpetas, CrearCarpetasDeTrabajoInformaLaQueNoPudoCrear) {
  // A file where a folder should go blocks it; the others are still made.
  const std::string debug = getDir_Debug();
  // Without the final slash the path can name a plain file, which then occupies the folder's
  // place.
  const std::string bloqueo = debug.substr(0, debug.size() - 1);
  fs::remove_all(bloqueo);
  escribirArchivo(bloqueo, "no soy una carpeta");
  TDAofString errores = CrearCarpetasDeTrabajo();
  // The obstacle is removed before the checks, so that a failed ASSERT does not leave it for later
  // runs.
  fs::remove(bloqueo);
  ASSERT_EQ(errores.size(), 1u);
  EXPECT_NE(errores[0].find(debug), std::string::npos) << errores[0];
  for (const std::string& c :
       {getDir_RunDir(), getDir_Tmp(), getDir_DocsWord(), getDir_Librerias(), getDir_DatosComunes(), getDir_Corridas()})
    EXPECT_TRUE(fs::is_directory(c)) << c;

  // With the file gone, this call makes the folder that was blocked before.
  EXPECT_TRUE(CrearCarpetasDeTrabajo().empty());
  EXPECT_TRUE(fs::is_directory(debug));
  EXPECT_TRUE(CrearCarpetasDeTrabajo().empty());  // all there already
}

// The name runs from the slash before the last dot up to that dot, so "a.b.c" gives "a.b" and
// "/x/.oculto" gives an empty name. A dot or slash that ends the path cuts nothing: "caso." and
// "datos/" stay whole.
TEST(Carpetas, NombreBaseSinExtension) {
  struct {
    const char* ruta;
    const char* base;
  } casos[] = {{"/datos/caso.ese", "caso"},
               {"caso.ese", "caso"},
               {"/datos/caso", "caso"},
               {"/datos/caso.", "caso."},
               {"/datos.viejo/caso", "datos"},
               {"a.b.c", "a.b"},
               {"", ""},
               {".", "."},
               {"/x/.oculto", ""},
               {"/datos/", "datos/"},
               {"caso/", "caso/"},
               {"/", "/"}};
  for (auto& c : casos) EXPECT_EQ(NombreBaseSinExtension(c.ruta), c.base) << c.ruta;

  std::string r = "C:\\a\\b.txt";
  ReemplazarContrabarras(r);
  EXPECT_EQ(r, "C:/a/b.txt");
  ReemplazarCaracter(r, '/', '|');
  EXPECT_EQ(r, "C:|a|b.txt");
}

// A path that exists is kept, once its backslashes are turned. Otherwise it goes under HOME with
// its folders in lower case and the file name as written, since that is where case matters to the
// user: "C:\Datos\Demanda.txt" becomes "/casa/c:/datos/Demanda.txt". The "/casados" case shows
// that HOME must match as a whole folder, not as a mere prefix.
TEST(Carpetas, UbicarEnHOME) {
  CarpetaTemporal t;
  fs::create_directories(t.ruta / "sub");
  escribirArchivo(t / "sub/existe.txt", "x");
  ASSERT_EQ(setenv("HOME", "/casa", 1), 0);

  struct {
    std::string ruta, resultado;
  } casos[] = {
      {"", ""},
      {t / "sub/existe.txt", t / "sub/existe.txt"},
      {(t.ruta / "sub").string() + "\\existe.txt", t / "sub/existe.txt"},
      {"C:\\Datos\\Demanda.txt", "/casa/c:/datos/Demanda.txt"},
      {"/datos/x.txt", "/casa/datos/x.txt"},
      {"/Datos/Viejos/X.TXT", "/casa/datos/viejos/X.TXT"},
      {"Datos\\x.txt", "/casa/datos/x.txt"},
      {"solo.txt", "/casa/solo.txt"},
      // Already under HOME: read, written and read again, it must not grow.
      {"/casa/datos/x.txt", "/casa/datos/x.txt"},
      {"/casa/c:/Datos/x.txt", "/casa/c:/Datos/x.txt"},
      {"/casados/x.txt", "/casa/casados/x.txt"},
  };
  for (auto& c : casos) {
    std::string r = c.ruta;
    ubicarEnHOME(r);
    EXPECT_EQ(r, c.resultado) << c.ruta;
  }

  ASSERT_EQ(unsetenv("HOME"), 0);
  std::string r = "/datos/x.txt";
  ubicarEnHOME(r);
  EXPECT_GT(r.size(), std::string("/datos/x.txt").size());
  // The folder used without HOME is left open; only the last 12 characters, the original path, are
  // fixed.
  EXPECT_EQ(r.substr(r.size() - 12), "/datos/x.txt");
  ASSERT_EQ(setenv("HOME", "", 1), 0);
  std::string r2 = "/datos/x.txt";
  ubicarEnHOME(r2);
  EXPECT_EQ(r2, r);  // an empty HOME counts as unset
}

TEST(Backups, RotacionDeTresCopias) {
  CarpetaTemporal t;
  const std::string f = t / "caso.ese";
  const std::string k = t / "backups/";
  auto bk = [&](int i) { return k + "caso_bk" + std::to_string(i) + ".ese"; };

  for (int v = 1; v <= 3; ++v) {
    escribirArchivo(f, "v" + std::to_string(v));
    hacerBackup(f, 3);
    // Within one file system the file is moved into the slot, so the caller's path is free
    // afterwards.
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(leerArchivo(bk(v)), "v" + std::to_string(v));
  }
  // All three taken: the oldest is replaced and becomes the newest.
  fijarHora(bk(1), 300);
  // Slot 1 is now 300 seconds old, slot 3 is 200 and slot 2 is 100, so age and slot number give
  // different orders and the choice must go by age.
  fijarHora(bk(2), 100);
  fijarHora(bk(3), 200);
  escribirArchivo(f, "v4");
  hacerBackup(f, 3);
  EXPECT_EQ(leerArchivo(bk(1)), "v4");
  EXPECT_EQ(leerArchivo(bk(2)), "v2");
  EXPECT_EQ(leerArchivo(bk(3)), "v3");
  // Slot 1 has just been written, which leaves slot 3, at 200 seconds, as the oldest.
  escribirArchivo(f, "v5");
  hacerBackup(f, 3);
  EXPECT_EQ(leerArchivo(bk(3)), "v5");
  EXPECT_EQ(leerArchivo(bk(1)), "v4");

  // Equal times: the lowest slot.
  for (int i = 1; i <= 3; ++i) fs::last_write_time(bk(i), fs::last_write_time(bk(3)));
  escribirArchivo(f, "v6");
  hacerBackup(f, 3);
  EXPECT_EQ(leerArchivo(bk(1)), "v6");
  // With a limit of 3 the rotation must not open a fourth slot.
  EXPECT_FALSE(fs::exists(bk(4)));

  // A freed slot is filled first.
  fs::remove(bk(2));
  escribirArchivo(f, "v7");
  hacerBackup(f, 3);
  EXPECT_EQ(leerArchivo(bk(2)), "v7");

  // Nothing to keep.
  EXPECT_NO_THROW(hacerBackup(t / "no_existe.ese", 3));

  // Files without an extension, and in a folder whose name has a dot, keep
  // backups of their own.
  fs::create_directories(t.ruta / "d.x");
  escribirArchivo(t / "d.x/uno", "1");
  escribirArchivo(t / "d.x/dos", "2");
  // Both files share one backups folder, so each slot must carry its file's name or the second
  // backup would replace the first.
  hacerBackup(t / "d.x/uno", 3);
  hacerBackup(t / "d.x/dos", 3);
  EXPECT_EQ(leerArchivo(t / "d.x/backups/uno_bk1"), "1");
  EXPECT_EQ(leerArchivo(t / "d.x/backups/dos_bk1"), "2");
}

// A failed backup must throw and leave the source untouched, since it may be the only copy.
TEST(Backups, UnBackupImposibleNoPierdeElArchivo) {
  CarpetaTemporal t;
  const std::string f = t / "caso.ese";
  escribirArchivo(f, "unica copia");

  // The backups folder cannot be created.
  escribirArchivo(t / "backups", "un archivo, no una carpeta");
  try {
    hacerBackup(f, 3);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(t / "backups/"), std::string::npos) << e.what();
  }
  EXPECT_EQ(leerArchivo(f), "unica copia");

  // The slot cannot take the file.
  fs::remove(t / "backups");
  // A folder with something inside sits where the slot goes, so the file cannot replace it, and a
  // limit of 1 offers no other slot.
  fs::create_directories(t.ruta / "backups/caso_bk1.ese/lleno");
  try {
    hacerBackup(f, 1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
  }
  EXPECT_EQ(leerArchivo(f), "unica copia");
}

// A rename cannot cross file systems, so here the backup has to be a copy and the source stays.
TEST(Backups, OtroSistemaDeArchivosSeCopia) {
  struct stat a {
  }, b{};
  // Different device numbers prove that the two folders are on separate file systems; otherwise
  // the test would only repeat the ordinary move.
  if (stat("/dev/shm", &b) != 0 || stat(fs::temp_directory_path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  CarpetaTemporal t;
  std::string otro = "/dev/shm/zelbar_bk_XXXXXX";
  // mkdtemp writes the final name over the X's, so the string must be modifiable.
  ASSERT_NE(mkdtemp(otro.data()), nullptr);
  // Through the link the backups path still lies beside the file, but its contents land on the
  // other file system.
  fs::create_directory_symlink(otro, t.ruta / "backups");
  const std::string f = t / "caso.ese";
  escribirArchivo(f, "contenido");
  hacerBackup(f, 3);
  EXPECT_EQ(leerArchivo(otro + "/caso_bk1.ese"), "contenido");
  EXPECT_EQ(leerArchivo(f), "contenido");  // left for the caller to overwrite
  // This folder lies outside t, so the test removes it itself.
  fs::remove_all(otro);
}
