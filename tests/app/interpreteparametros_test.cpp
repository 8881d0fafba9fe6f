// The command line as name=value pairs.
#include "app/interpreteparametros.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;

namespace {

// Puts "zelbar" in the program name's place, where the parser takes no entry from it, and the
// arguments after it. The pointers in argv point into the strings of args, so args must stay
// unchanged until the constructor returns.
TInterpreteParametros interpretar(std::vector<std::string> args, bool exigirSala = false) {
  std::vector<const char*> argv{"zelbar"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return TInterpreteParametros(static_cast<int>(argv.size()), argv.data(), exigirSala);
}

}  // namespace

TEST(InterpreteParametros, Cases) {
  struct Caso {
    std::vector<std::string> args;
    std::string nombre, valor;
  };
  // Blanks around a value go first, then one pair of quotes; blanks inside the quotes stay. So
  // x=""" leaves one quote, and a quote without its partner is kept. The split is at the first
  // "=", which leaves a=b whole. Names match without regard to case for ASCII letters alone: Ú and
  // ú differ, so that row gets the fallback.
  const Caso casos[] = {
      {{"sala=  \"mi sala.ese\"  "}, "sala", "mi sala.ese"},
      {{"sala=\" a \""}, "sala", " a "},
      {{"SALA=a.ese", "sala=b.ese"}, "sala", "b.ese"},
      {{"Sala=a.ese", "SALA=b.ese"}, "SaLa", "b.ese"},
      {{"abrir"}, "abrir", "sin valor"},
      {{"monitores="}, "monitores", ""},
      {{"escenario=a=b"}, "escenario", "a=b"},
      {{"x=\""}, "x", "\""},
      {{"x=\"\""}, "x", ""},
      {{"x=\"\"\""}, "x", "\""},
      {{"x=\"a"}, "x", "\"a"},
      {{"nhilos=4"}, "nhilos", "4"},
      {{}, "nhilos", "-1"},
      {{}, "ntareas", "-1"},
      {{}, "monitores", ""},
      {{"x=\t1\r"}, "x", "1"},
      {{"ÑANDÚ=1"}, "Ñandú", "?"},
      {{"ÑANDÚ=1"}, "ÑANDÚ", "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.nombre);
    const TInterpreteParametros p = interpretar(c.args);
    // The fallback "?" tells an absent name from one present with an empty value, such as
    // "monitores=".
    EXPECT_EQ(p.valor(c.nombre, "?"), c.valor);
  }
}

TEST(InterpreteParametros, ListOrderAndLookups) {
  TInterpreteParametros p = interpretar({"Sala=x", "b", "NHILOS=2"});
  // Three entries exist before any argument is read; NHILOS=2 fills one of them in place, and Sala
  // and b are appended: 3 + 2 = 5.
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.getItem(0).nombre, "monitores");
  EXPECT_EQ(p.getItem(1).nombre, "nhilos");
  EXPECT_EQ(p.getItem(1).valor, "2");
  EXPECT_EQ(p.getItem(3).nombre, "sala");
  EXPECT_EQ(p.buscar("B"), 4);
  EXPECT_EQ(p.buscar("escenario"), -1);
  EXPECT_EQ(p.valor("escenario", "__principal__"), "__principal__");
  p.agregar({"ESCENARIO", "Base"});
  // The same name in another case replaces the value, so the count goes from 5 to 6 and no
  // further.
  p.agregar({"escenario", "Otro"});
  EXPECT_EQ(p.Count(), 6);
  EXPECT_EQ(p.valor("Escenario", ""), "Otro");
}

TEST(InterpreteParametros, SalaRequired) {
  pruebas::CarpetaTemporal t;
  // One version line is enough, since the parser checks that the file exists and not that it holds
  // a room.
  pruebas::escribirArchivo(t / "s.ese", "VERSION=170\n");
  struct Caso {
    std::vector<std::string> args;
    std::string error;  // "" accepted
  };
  const Caso casos[] = {
      {{}, "El parametro \"sala\" es obligatorio."},
      {{"monitores=m.mon"}, "El parametro \"sala\" es obligatorio."},
      {{"sala=" + (t / "no.ese")}, "No se encuentra el archivo de sala: " + (t / "no.ese")},
      {{"sala=" + t.ruta.string()}, "No se encuentra el archivo de sala: " + t.ruta.string()},
      {{"SALA=\"" + (t / "s.ese") + "\""}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Each capture has to be closed by GetCapturedStdout before the next row opens another, so the
    // expected exception is caught inside the loop.
    testing::internal::CaptureStdout();
    try {
      const TInterpreteParametros p = interpretar(c.args, true);
      // Reached when nothing was thrown, so a row that expects an error fails here.
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(p.valor("sala", ""), t / "s.ese");
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    const std::string consola = testing::internal::GetCapturedStdout();
    // The missing parameter is also printed, in a wording that differs from the exception's; a
    // file that is not found prints nothing.
    EXPECT_EQ(consola, c.error.starts_with("El parametro") ? " El parametro sala es obligatorio\n" : "");
  }
  // Without exigirSala nothing is required.
  EXPECT_EQ(interpretar({}, false).valor("sala", ""), "");
}
