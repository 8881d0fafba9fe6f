/*
 * Checks files that are written under a temporary name and take their target's place on
 * confirmation, and the lock file that reserves a results folder for one run. The tests work in a
 * CarpetaTemporal, write through flujo or escribir, end the writer by confirmar, conservar or
 * plain destruction, and then compare the bytes and the names left in the folder. The process id
 * is the shared key: it sits in temporary names and in the lock's first line, and decides whether
 * an owner is still running. A forked child stands for a second run, so the lock can be seen both
 * held and abandoned.
 */
#include "model/archivosdecorrida.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::pruebas;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no set order, so the names are sorted before they are compared.
// Subfolders and links are listed too, which makes a forgotten temporary show up as an extra
// entry.
std::vector<std::string> nombresEn(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

// The target holds the previous bytes until confirmar, then the new ones; a
// writer dropped or kept never touches it.
TEST(ArchivoTemporal, ElDestinoCambiaSoloAlConfirmar) {
  CarpetaTemporal c;
  const std::string destino = c / "r.xlt";
  escribirArchivo(destino, "viejo\n");
  {
    TArchivoTemporal t(destino, "prueba");
    t.flujo() << "nuevo " << 1.5 << '\n';
    // Raw bytes with an explicit length go through the same buffer as the stream, so they land
    // after the formatted line and without a newline: "nuevo 1.5\ncrudo".
    t.escribir("crudo", 5);
    EXPECT_TRUE(esNombreTemporal(fs::path(t.temporal()).filename().string()));
    EXPECT_EQ(leerArchivo(destino), "viejo\n");
    t.confirmar();
    // Once confirmed, the writer is closed, and its destructor at the end of the block has nothing
    // left to discard.
    EXPECT_FALSE(t.abierto());
  }
  EXPECT_EQ(leerArchivo(destino), "nuevo 1.5\ncrudo");
  EXPECT_EQ(nombresEn(c.ruta), std::vector<std::string>{"r.xlt"});

  {
    TArchivoTemporal t(destino, "prueba");
    // No confirmar follows, so leaving the block has to drop the temporary; the checks below find
    // neither new bytes nor a second name.
    t.flujo() << "a medias";
  }
  EXPECT_EQ(leerArchivo(destino), "nuevo 1.5\ncrudo");
  EXPECT_EQ(nombresEn(c.ruta), std::vector<std::string>{"r.xlt"});

  std::string guardado;
  {
    TArchivoTemporal t(destino, "prueba");
    // More than the buffer holds, in small and large pieces.
    const std::string bloque(100000, 'x');
    t.flujo() << "fila\n";
    t.flujo() << bloque;
    // conservar hands over the path of the kept file, which is saved outside the block because the
    // writer ends first. A second call has nothing to keep and returns an empty string.
    guardado = t.conservar();
    EXPECT_EQ(t.conservar(), "");
  }
  EXPECT_EQ(leerArchivo(destino), "nuevo 1.5\ncrudo");
  EXPECT_EQ(leerArchivo(guardado), "fila\n" + std::string(100000, 'x'));
}

// A write the system refuses (here, past the file size limit) fails confirmar
// with its cause; the target keeps its bytes and no temporary stays.
TEST(ArchivoTemporal, UnaEscrituraFallidaNoTocaElDestino) {
  CarpetaTemporal c;
  const std::string destino = c / "r.xlt";
  escribirArchivo(destino, "viejo\n");
  // The file size limit and the signal action belong to the whole process, so both are saved here
  // and put back before the assertions; otherwise later tests would inherit them.
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal ignored,
  // the write returns an error that the writer can report.
  auto* senal = ::signal(SIGXFSZ, SIG_IGN);
  rlimit poco = antes;
  // Lowering the soft limit alone lets it be raised again without privileges. 4096 bytes are far
  // fewer than the 100000 written below.
  poco.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &poco), 0);
  std::string mensaje, causa;
  // Starts as true so that the check for false also fails when no exception arrives.
  bool alCrear = true;
  {
    TArchivoTemporal t(destino, "Quien");
    t.flujo() << std::string(100000, 'x');
    try {
      t.confirmar();
    } catch (const EEscrituraArchivo& e) {
      mensaje = e.what();
      causa = e.causa();
      alCrear = e.alCrear();
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &antes);
  ::signal(SIGXFSZ, senal);
  EXPECT_FALSE(alCrear);
  EXPECT_THAT(mensaje, HasSubstr("Quien: no pude escribir el archivo " + destino + " ("));
  // The cause is the system's own text for EFBIG, "File too large", so a fragment is enough.
  EXPECT_THAT(causa, HasSubstr("too large"));
  EXPECT_EQ(leerArchivo(destino), "viejo\n");
  EXPECT_EQ(nombresEn(c.ruta), std::vector<std::string>{"r.xlt"});
}

// A link placed at the target is replaced by the file; what it pointed at is
// not written.
TEST(ArchivoTemporal, UnEnlaceEnElDestinoSeReemplazaSinSeguirlo) {
  CarpetaTemporal c;
  fs::create_directory(c / "ajena");
  const std::string ajeno = c / "ajena/importante.txt";
  escribirArchivo(ajeno, "no tocar");
  fs::create_symlink(ajeno, c / "r.xlt");
  TArchivoTemporal t(c / "r.xlt", "prueba");
  t.flujo() << "resultado";
  t.confirmar();
  // is_symlink looks at the entry itself. Reading r.xlt would give "resultado" even after a write
  // through the link, so the entry's kind and the pointed file are checked as well.
  EXPECT_FALSE(fs::is_symlink(c / "r.xlt"));
  EXPECT_EQ(leerArchivo(c / "r.xlt"), "resultado");
  EXPECT_EQ(leerArchivo(ajeno), "no tocar");
}

TEST(ArchivoTemporal, LoQueNoSePuedeCrear) {
  CarpetaTemporal c;
  fs::create_directory(c / "carpeta");
  struct Caso {
    std::string destino;
    const char* causa;
  };
  // The two causes come from different places: a target that is a folder is refused with the
  // writer's own wording, while a missing parent folder gives the system's "No such file or
  // directory".
  const Caso casos[] = {{c / "carpeta", "es una carpeta"}, {c / "no/hay/r.xlt", "No such file"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.destino);
    try {
      TArchivoTemporal t(k.destino, "Quien");
      FAIL() << "se creó";
    } catch (const EEscrituraArchivo& e) {
      EXPECT_TRUE(e.alCrear());
      EXPECT_EQ(e.archivo(), k.destino);
      EXPECT_THAT(e.what(), HasSubstr("Quien: no pude crear el archivo " + k.destino + " ("));
      EXPECT_THAT(e.causa(), HasSubstr(k.causa));
    }
  }
  // Neither attempt leaves a temporary behind, and the missing parent "no" is not created on the
  // way.
  EXPECT_EQ(nombresEn(c.ruta), std::vector<std::string>{"carpeta"});
}

TEST(ArchivoTemporal, NombresTemporales) {
  struct Caso {
    const char* nombre;
    bool es;
    long pid;
  };
  // A temporary's name ends in ".tmp", a process id and two more numbers joined by underscores.
  // "a.tmp.tmp99_1_2" gives 99, so the last ".tmp" counts; a missing number, a missing id or a
  // trailing letter as in "0x" makes it an ordinary file.
  const Caso casos[] = {
      {"CF_Base.bin.tmp1234_56_0", true, 1234},
      {"vorpex_31_Base_d00001a00003h0.xlt.tmp7_0_12", true, 7},
      {"a.tmp.tmp99_1_2", true, 99},
      {"CF_Base.bin.tmp1234_56", false, 0},
      {"CF_Base.bin.tmp1234_56_0x", false, 0},
      {"CF_Base.bin.tmp_56_0", false, 0},
      {"CF_Base.bin", false, 0},
      {"datos.tmp", false, 0},
      {"m.bin.tmp4321", false, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    // Reset for each case, and compared just for names that match: the test sets no rule for the
    // id after a rejection.
    long pid = 0;
    EXPECT_EQ(esNombreTemporal(k.nombre, &pid), k.es);
    if (k.es) {
      EXPECT_EQ(pid, k.pid);
    }
  }
}

// Temporaries of ended processes and of this one go; a live process's, a
// link with a temporary's name and any other file stay.
TEST(ArchivoTemporal, SeBorranLosTemporalesHuerfanos) {
  CarpetaTemporal c;
  const std::string muerto = std::to_string(pidDeProcesoTerminado()), propio = std::to_string(::getpid());
  const std::vector<std::string> van = {"CF_Base.bin.tmp" + muerto + "_3_0",
                                        "optres_VE_Base.xlt.tmp" + propio + "_1_0"};
  // "viva" carries process id 1, which is running on a Unix system, so its owner counts as alive.
  // "notas.tmp" has no id and belongs to nobody.
  const std::vector<std::string> quedan = {"CF_Base.bin", "enlace.tmp" + muerto + "_1_0", "viva.xlt.tmp1_1_0",
                                           "notas.tmp"};
  for (const std::string& n : van) escribirArchivo(c / n, "x");
  for (const std::string& n : quedan)
    if (n.starts_with("enlace"))
      fs::create_symlink(c / "CF_Base.bin", c / n);
    else
      escribirArchivo(c / n, "x");
  EXPECT_EQ(borrarTemporalesHuerfanos(c.ruta.string()), 2);
  // nombresEn returns sorted names, and quedan is not in that order.
  std::vector<std::string> esperados = quedan;
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(nombresEn(c.ruta), esperados);
}

// A second holder is refused naming the first one's scenario file; a lock
// whose process was killed is taken over, the killed run's temporaries
// removed.
TEST(CerrojoCarpeta, UnaCorridaPorCarpeta) {
  CarpetaTemporal c;
  const std::string cerrojo = c / kArchivoCerrojo;
  {
    TCerrojoCarpeta primero(c.ruta.string(), "/datos/A/sala_a.ese");
    EXPECT_EQ(primero.archivo(), cerrojo);
    // The lock holds two lines, the owner's process id and its scenario file; the refusal message
    // below is built from both.
    EXPECT_EQ(leerArchivo(cerrojo), std::to_string(::getpid()) + "\n/datos/A/sala_a.ese\n");
    try {
      // The second holder is in the same process, so a comparison of process ids alone would let
      // it in, and so would a POSIX record lock.
      TCerrojoCarpeta segundo(c.ruta.string(), "/datos/C/sala_a.ese");
      FAIL() << "dos corridas en una carpeta";
    } catch (const ECarpetaEnUso& e) {
      EXPECT_EQ(e.salaOtra(), "/datos/A/sala_a.ese");
      EXPECT_THAT(e.what(), HasSubstr("La carpeta de resultados " + c.ruta.string() +
                                      " está en uso por otra corrida: "
                                      "/datos/A/sala_a.ese (proceso " +
                                      std::to_string(::getpid()) + ")"));
    }
    // The refused attempt must neither rewrite nor remove the lock of the holder in force.
    EXPECT_EQ(leerArchivo(cerrojo), std::to_string(::getpid()) + "\n/datos/A/sala_a.ese\n");
  }
  EXPECT_FALSE(fs::exists(cerrojo));

  // A run in another process, killed while it holds the folder.
  int tubo[2];
  // The pipe orders the two processes: the child sends one byte once its lock and its temporary
  // exist, and the parent waits for it before trying the folder.
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t hijo = ::fork();
  // The child must not return into the test runner, so it waits to be killed or leaves through
  // _exit, which runs no destructors.
  if (hijo == 0) {
    TCerrojoCarpeta suyo(c.ruta.string(), "/datos/otra.ese");
    escribirArchivo(c / ("CF_Base.bin.tmp" + std::to_string(::getpid()) + "_1_0"), "a medias");
    const char listo = 1;
    if (::write(tubo[1], &listo, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char listo = 0;
  ASSERT_EQ(::read(tubo[0], &listo, 1), 1);
  ::close(tubo[0]);
  ::close(tubo[1]);
  try {
    TCerrojoCarpeta mio(c.ruta.string(), "/datos/mia.ese");
    ADD_FAILURE() << "la carpeta del otro proceso no se rechazó";
  } catch (const ECarpetaEnUso& e) {
    EXPECT_EQ(e.salaOtra(), "/datos/otra.ese");
    EXPECT_THAT(e.what(), HasSubstr("(proceso " + std::to_string(hijo) + ")"));
  }
  ::kill(hijo, SIGKILL);
  ::waitpid(hijo, nullptr, 0);
  // SIGKILL gives the child no chance to run its destructor. waitpid has also collected it, since
  // an ended child not yet waited for still occupies its process id and could pass for a live one.
  EXPECT_TRUE(fs::exists(cerrojo));  // left behind by the killed run
  {
    TCerrojoCarpeta mio(c.ruta.string(), "/datos/mia.ese");
    EXPECT_EQ(leerArchivo(cerrojo), std::to_string(::getpid()) + "\n/datos/mia.ese\n");
    // The lock is the one name left, so taking the folder over also removed the child's
    // CF_Base.bin temporary.
    EXPECT_EQ(nombresEn(c.ruta), std::vector<std::string>{kArchivoCerrojo});
  }
  EXPECT_TRUE(nombresEn(c.ruta).empty());
}

// A lock file that is a link is not written through.
TEST(CerrojoCarpeta, UnEnlaceEnLugarDelCerrojoSeRechaza) {
  CarpetaTemporal c;
  escribirArchivo(c / "ajeno.txt", "no tocar");
  fs::create_symlink(c / "ajeno.txt", c / kArchivoCerrojo);
  try {
    TCerrojoCarpeta t(c.ruta.string(), "/datos/a.ese");
    FAIL() << "se tomó";
  } catch (const std::runtime_error& e) {
    // The refusal is caught as a plain runtime_error and has to name the lock's path, so that the
    // user can find the link.
    EXPECT_THAT(e.what(), HasSubstr(c / kArchivoCerrojo));
  }
  EXPECT_EQ(leerArchivo(c / "ajeno.txt"), "no tocar");
  EXPECT_TRUE(fs::is_symlink(c / kArchivoCerrojo));
}
