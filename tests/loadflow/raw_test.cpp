/*
 * Checks how the reader turns RAW text into the objects of a TSalaFlucar and how it refuses text
 * it cannot use. Most tests fill the sections of a SeccionesRaw, let armarRaw join them in the
 * layout of a revision, and read the result through RedLeida, whose sala() and consola are then
 * inspected. The bus rows must match the revision in the heading, so dosBarras gives them for both
 * layouts. The tests of file lookup write real files in a temporary folder and open them with
 * TFlucar directly. The last test feeds malformed texts and checks the kind of exception and its
 * message.
 */
#include "loadflow/raw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loadflow/salaflucar.h"
#include "redraw_support.h"

namespace zelbar::pruebas {
namespace {

using ::testing::HasSubstr;

// Two buses of the layout of rev, bus 1 the slack.
std::string dosBarras(int rev) {
  // Below revision 32 a bus row carries two shunt values after the type and its owner at the end;
  // from 32 on the shunt values are gone and the owner stands before the voltage. Bus 2 is in zone
  // 2 in both layouts.
  return rev < 32 ? "1,'UNO',150.0,3,0,0,1,1,1.0,0.0,1\n2,'DOS',150.0,1,0,0,1,2,1.0,0.0,1\n"
                  : "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,2,1,1.0,0.0\n";
}

// The revision is the third field of the heading and counts as 26 when absent. The 30.3 after the
// slash belongs to a comment and so gives 26 too, and a quoted '33' is not taken as a number.
// Blanks separate the fields as well as commas do.
TEST(LectorRaw, RevisionYBaseDeLaCabecera) {
  struct Caso {
    const char* cabecera;
    int rev;
    double sbase;
  } casos[] = {
      {"0, 100.0", 26, 100},
      {"0,   100.00     / PSS/E-30.3    WED, SEP 15 2010  21:04", 26, 100},
      {"0, 50.0, 30", 30, 50},
      {"0 100.0 31", 31, 100},
      {"0, 100.0, 32, 0, 1, 50.00", 32, 100},
      {"0,   250.00, 33, 0, 1, 60.00     / PSS(R)E-33.0", 33, 250},
      {"0, 100.0, '33'", 26, 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cabecera);
    SeccionesRaw s;
    s.cabecera = c.cabecera;
    // The bus rows follow the expected revision, not the heading, so a revision deduced wrongly
    // would also be reading rows of another layout.
    s.barras = dosBarras(c.rev);
    RedLeida red(armarRaw(c.rev, s));
    EXPECT_EQ(red.sala().REV, c.rev);
    EXPECT_EQ(red.sala().SBASE, c.sbase);
    EXPECT_EQ(red.sala().TodasLasBarras.size(), 2u);
  }
}

TEST(LectorRaw, CamposComentariosYNombres) {
  SeccionesRaw s;
  // Commas, blanks, tabs and ";" all separate; quotes keep blanks and "/"
  // inside a name; "/" outside quotes starts a comment.
  s.barras =
      "1,'NORTE-500',500.0,3,1,1,1,1.04,0.0   / barra flotante\n"
      "2 'SAN JOSE' 150.0 1 1 2 1 0.98 -3.5\n"
      "3;\t'A/B';150.0;4;1;2;1;1.0;0.0\n";
  // The two loads give both branches of relacionQP: 10/50 = 0.2 for the first, and 0 for the
  // second, whose PL of 0 would otherwise divide its QL of 5. The second also has its ID in double
  // quotes, which are kept in the stored text just as single ones are.
  s.cargas = "2,'1 ',1,1,2,50.0,10.0,0,0,0,0,1,1\n2 \"X 2\" 1 1 2 0.0 5.0 0 0 0 0 1 0\n";
  s.zonas = "1,'ZONA UNO'\n2,'ZONA DOS'\n";
  RedLeida red(armarRaw(33, s));
  TSalaFlucar& sala = red.sala();
  ASSERT_EQ(sala.TodasLasBarras.size(), 3u);
  const TRaw_Bus& b1 = *sala.TodasLasBarras[0];
  EXPECT_EQ(b1.NAME, "'NORTE-5");  // eight characters, the opening quote included
  EXPECT_EQ(b1.BASKV, 500.0);
  EXPECT_EQ(b1.tipo, TTipoBarra::Slack);
  EXPECT_EQ(b1.VM, 1.04);
  const TRaw_Bus& b2 = *sala.TodasLasBarras[1];
  EXPECT_EQ(b2.NAME, "'SAN JOS");
  EXPECT_EQ(b2.ZONE, 2);
  EXPECT_EQ(b2.VA, -3.5);
  EXPECT_EQ(b2.tipo, TTipoBarra::PQ);
  EXPECT_EQ(sala.TodasLasBarras[2]->NAME, "'A/B'");
  // An IDE of 4 marks the bus as isolated, but it still takes its place in TodasLasBarras.
  EXPECT_EQ(sala.TodasLasBarras[2]->tipo, TTipoBarra::Aislada);

  ASSERT_EQ(sala.cargas.size(), 2u);
  EXPECT_EQ(sala.cargas[0]->ID, "'1 '");
  EXPECT_EQ(sala.cargas[0]->SCALE, 1);
  EXPECT_DOUBLE_EQ(sala.cargas[0]->relacionQP, 0.2);
  EXPECT_EQ(sala.cargas[0]->fraccion, 1.0);
  EXPECT_EQ(sala.cargas[1]->ID, "\"X 2\"");
  EXPECT_EQ(sala.cargas[1]->relacionQP, 0.0);  // PL = 0
  ASSERT_EQ(sala.zonas.size(), 2u);
  EXPECT_EQ(sala.zonas[1]->ZONAME, "'ZONA DOS'");
  // indiceZona takes the zone's number and gives its position counted from 0, so zone 2, the
  // second record, gives 1. A number without a record throws instead of returning a marker.
  EXPECT_EQ(red.caso->indiceZona(2), 1);
  EXPECT_THAT([&] { red.caso->indiceZona(7); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("No encontré la zona: 7")));
  EXPECT_THAT(red.consola.str(), HasSubstr("\nESTO es el fin de las BARRAS 0 barras completas 3\n"));
  EXPECT_THAT(red.consola.str(), HasSubstr("\nESTO es el fin de las CARGAS  2\n"));
}

// The branch layouts below revision 32 carry RATIO and ANGLE or not, told
// apart by the value after RATEC.
TEST(LectorRaw, RamasAntesDeLaRevision32) {
  SeccionesRaw s;
  s.barras = dosBarras(31);
  // Both rows have the same number of fields, so only the value after RATEC can tell them apart.
  // In the first it is 0.0, and the four zeros are GI, BI, GJ and BJ. In the second 0.95 is taken
  // as RATIO and everything after it moves two places: 1 and 10.0 land in GJ and BJ, the next 1 in
  // ST and 1.0 in LEN, with nothing left for O1 and F1, which keep their defaults.
  s.ramas =
      "1,2,'1 ',0.01,0.1,0.02,100,100,100,0.0,0.0,0.0,0.0,1,10.0,1,1.0\n"
      "1,2,'2 ',0.01,0.1,0.02,100,100,100,0.95,0.0,0.0,0.0,1,10.0,1,1.0\n";
  RedLeida red(armarRaw(31, s));
  ASSERT_EQ(red.sala().lineas.size(), 2u);
  const TRaw_Branch& l = *red.sala().lineas[0];
  EXPECT_EQ(l.RATIO, 0.0);
  EXPECT_EQ(l.ANGLE, 0.0);
  EXPECT_EQ(std::vector<double>({l.GI, l.BI, l.GJ, l.BJ}), std::vector<double>(4, 0.0));
  EXPECT_EQ(l.ST, 1);
  // These rows have no MET field, so the 1 is the default.
  EXPECT_EQ(l.MET, 1);
  EXPECT_EQ(l.LEN, 10.0);
  EXPECT_EQ(l.O1, 1);
  EXPECT_EQ(l.RATEA, 100.0);
  const TRaw_Branch& t = *red.sala().lineas[1];
  EXPECT_EQ(t.RATIO, 0.95);
  EXPECT_EQ(std::vector<double>({t.ANGLE, t.GI, t.BI, t.GJ, t.BJ}), std::vector<double>({0, 0, 0, 1, 10}));
  EXPECT_EQ(t.ST, 1);
  EXPECT_EQ(t.LEN, 1.0);
  EXPECT_EQ(t.O1, 0);  // the ownership fields at the end of a line may be left out
  EXPECT_EQ(t.F1, 1.0);
}

// A branch of nearly no impedance joins its two buses into one instead of becoming a line. A
// reactance of 0.0001 is still a bridge and 0.00011 is not. The third row shows that the limit is
// not 0.0001 on |z|: its modulus is slightly above that and it is a bridge all the same.
TEST(LectorRaw, RamasDeImpedanciaCasiNulaSonPuentes) {
  struct Caso {
    const char* rama;
    bool puente;
    bool enLista;
  } casos[] = {
      {"1,2,'1 ',0.0,0.0001,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0", true, true},
      {"1,2,'1 ',0.0,0.00011,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0", false, true},
      {"1,2,'1 ',0.0001,0.00001,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0", true, true},  // |z| = 1.005e-4
      {"1,2,'1 ',0.0,0.0001,0.0,100,100,100,0,0,0,0,0,1,0,1,1.0", false, false},    // out of service
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rama);
    SeccionesRaw s;
    s.barras = dosBarras(32);
    s.ramas = c.rama;
    RedLeida red(armarRaw(32, s));
    TSalaFlucar& sala = red.sala();
    // A bridge is kept in lineasPuente and not in lineas, so no branch is in both. The row out of
    // service is in neither list and leaves its buses apart, although its reactance is within the
    // limit.
    EXPECT_EQ(sala.lineasPuente.size(), c.puente ? 1u : 0u);
    EXPECT_EQ(sala.lineas.size(), c.enLista && !c.puente ? 1u : 0u);
    const TRaw_Bus& b1 = *sala.TodasLasBarras[0];
    const TRaw_Bus& b2 = *sala.TodasLasBarras[1];
    EXPECT_EQ(b2.fusionada, c.puente);
    EXPECT_EQ(b1.esPrincipal, c.puente);
    // The fused bus points to the one that stands for both, here bus 1; -1 means that it stands
    // for itself.
    EXPECT_EQ(b2.principal, c.puente ? 1 : -1);
    EXPECT_FALSE(b1.fusionada);
    if (c.puente) {
      EXPECT_TRUE(sala.lineasPuente[0]->puente);
    }
  }
}

TEST(LectorRaw, ShuntsConmutadosSegunLaRevision) {
  SeccionesRaw s;
  // REV 32: both places; the pairs give BNegativo and BPositivo.
  s.barras = dosBarras(32);
  // The tail of the row is pairs of a number of steps and the susceptance of each, and the
  // products are added by sign: 2 × -10 and 1 × -5 give BNegativo = -25, and 1 × 20 gives
  // BPositivo = 20.
  s.shunts = "1,1,0,1,1.05,0.95,0,100.0,'',0.0,2,-10.0,1,20.0,1,-5.0\n";
  s.shunts2 = "2,0,0,0,1.05,0.95,0,80.0,'RMT',12.5\n";
  RedLeida rev32(armarRaw(32, s));
  ASSERT_EQ(rev32.sala().shuntsConmutados.size(), 2u);
  const TRaw_SwitcheShunt& a = *rev32.sala().shuntsConmutados[0];
  EXPECT_EQ(a.I, 1);
  EXPECT_EQ(a.MODSW, 1);
  EXPECT_EQ(a.nBloques, 3);
  EXPECT_EQ(a.BNegativo, -25.0);
  EXPECT_EQ(a.BPositivo, 20.0);
  const TRaw_SwitcheShunt& b = *rev32.sala().shuntsConmutados[1];
  EXPECT_EQ(b.I, 2);
  // A switched shunt with STAT 0 stays in the list, unlike branches and transformers out of
  // service, so code that walks the list must look at STAT.
  EXPECT_EQ(b.STAT, 0);
  EXPECT_EQ(b.RMPCT, 80.0);
  EXPECT_EQ(b.RMIDNT, "'RMT'");
  EXPECT_EQ(b.BINIT, 12.5);
  EXPECT_EQ(b.nBloques, 0);
  EXPECT_THAT(rev32.consola.str(), HasSubstr("\nESTO es el fin de las SHUNTS\n"));
  EXPECT_THAT(rev32.consola.str(), HasSubstr("\nESTO es el fin de las SHUNTS 2\n"));

  // REV 33 keeps them after FACTS, the VSC DC lines in the first place.
  SeccionesRaw s33;
  s33.barras = dosBarras(33);
  s33.shunts = "2,0,0,1,1.05,0.95,0,100.0,'',30.0,1,30.0\n";
  s33.facts = "";
  RedLeida rev33(armarRaw(33, s33));
  ASSERT_EQ(rev33.sala().shuntsConmutados.size(), 1u);
  EXPECT_EQ(rev33.sala().shuntsConmutados[0]->BINIT, 30.0);

  // Below 32: the short layout, defaults for the rest.
  SeccionesRaw s30;
  s30.barras = dosBarras(30);
  // BINIT is the -5.0 before the pairs. The pairs then give 1 × -5 = -5 and 2 × 10 = 20.
  s30.shunts = "2,1,1.05,0.95,0,-5.0,1,-5.0,2,10.0\n";
  RedLeida rev30(armarRaw(30, s30));
  ASSERT_EQ(rev30.sala().shuntsConmutados.size(), 1u);
  const TRaw_SwitcheShunt& c = *rev30.sala().shuntsConmutados[0];
  EXPECT_EQ(c.BINIT, -5.0);
  EXPECT_EQ(c.STAT, 1);
  EXPECT_EQ(c.ADJM, 0);
  EXPECT_EQ(c.RMPCT, 100.0);
  EXPECT_EQ(c.BNegativo, -5.0);
  EXPECT_EQ(c.BPositivo, 20.0);
}

// A record takes four lines with two windings (K = 0) and five with three, and nothing marks where
// it ends. Reading one line too many or too few would shift every record after it, so the
// three-winding one comes first and the plain one, whose fields are checked, comes last.
TEST(LectorRaw, Transformadores) {
  const std::string dosDevanados =
      "1,2,0,'1 ',1,1,1,0.001,-0.002,2,'T1-2',1,1,1.0\n"
      "0.005,0.08,100.0\n"
      "0.975,150.0,-3.0,120.0,130.0,140.0,1,2,1.1,0.9,1.05,0.95,33,0,0.0,0.0\n"
      "1.01,150.0\n";
  const std::string tresDevanados =
      "1,2,3,'1 ',1,1,1,0.0,0.0,2,'T3',1,1,1.0\n"
      "0.005,0.08,100.0,0.005,0.08,100.0,0.005,0.08,100.0,1.0,0.0\n"
      "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
      "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
      "1.0,0.0,0.0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
  // Its STAT is 0, so the record is left out of the list, but its four lines must still be
  // consumed.
  const std::string fueraDeServicio =
      "2,1,0,'2 ',1,1,1,0.0,0.0,2,'FUERA',0,1,1.0\n0.01,0.1,100.0\n1.0,0.0,0.0,1,1,1,0,0,1,1,1,1,33,0,0,0\n1.0,0.0\n";
  for (int rev : {30, 31, 32, 33}) {
    SCOPED_TRACE(rev);
    SeccionesRaw s;
    // The third bus must exist because T3 names it as K, and its row needs the layout of the
    // revision as well.
    s.barras = dosBarras(rev) + (rev < 32 ? "3,'TRES',15.0,1,0,0,1,1,1.0,0.0,1\n" : "3,'TRES',15.0,1,1,1,1,1.0,0.0\n");
    // A three-winding record has five lines: the record after it reads
    // right.
    s.trafos = tresDevanados + fueraDeServicio + dosDevanados;
    RedLeida red(armarRaw(rev, s));
    ASSERT_EQ(red.sala().trafos.size(), 2u);
    const TRaw_TransformerAdjust& t3 = *red.sala().trafos[0];
    EXPECT_EQ(t3.K, 3);
    EXPECT_EQ(t3.control, 0);
    const TRaw_TransformerAdjust& t = *red.sala().trafos[1];
    EXPECT_EQ(t.NAME, "'T1-2'");
    EXPECT_EQ(t.K, 0);
    EXPECT_EQ(t.MAG2, -0.002);
    EXPECT_EQ(t.R1_2, 0.005);
    EXPECT_EQ(t.X1_2, 0.08);
    EXPECT_EQ(t.WINDV1, 0.975);
    EXPECT_EQ(t.ANG1, -3.0);
    EXPECT_EQ(t.RATA1, 120.0);
    EXPECT_EQ(t.COD1, 1);
    EXPECT_EQ(t.CONT1, 2);
    // control is 1 here, where COD1 is 1, and 0 for T3, whose windings all have code 0.
    EXPECT_EQ(t.control, 1);
    EXPECT_EQ(t.WINDV2, 1.01);
    EXPECT_EQ(t.NOMV2, 150.0);
    EXPECT_FALSE(t.esAjusteRev26);
  }
}

TEST(LectorRaw, Revision26) {
  SeccionesRaw s;
  s.barras = dosBarras(26);
  // In this revision the whole record is a single line of tap control data without impedances, and
  // esAjusteRev26 tells it from the records of several lines.
  s.trafos = "1,2,'1 ',2,1.1,0.9,1.05,0.95,0.00625,0,1,0.0,0.0\n";
  RedLeida red(armarRaw(26, s));
  ASSERT_EQ(red.sala().REV, 26);
  ASSERT_EQ(red.sala().trafos.size(), 1u);
  const TRaw_TransformerAdjust& t = *red.sala().trafos[0];
  EXPECT_TRUE(t.esAjusteRev26);
  EXPECT_EQ(t.ICONT, 2);
  EXPECT_EQ(t.STEP, 0.00625);
  EXPECT_EQ(t.STAT, 1);
  EXPECT_EQ(t.COD1, 1);
  EXPECT_EQ(t.control, 1);
}

TEST(LectorRaw, MarcaDeOrdenDeBytesAlPrincipio) {
  SeccionesRaw s;
  s.barras = dosBarras(33);
  // The three bytes of the UTF-8 mark stand before the heading's first field and would become part
  // of it if they were not skipped.
  RedLeida red("\xEF\xBB\xBF" + armarRaw(33, s));
  EXPECT_EQ(red.sala().REV, 33);
  EXPECT_EQ(red.sala().TodasLasBarras.size(), 2u);
}

TEST(LectorRaw, RedVaciaDeSeccionesQTerminaLosDatos) {
  // "Q" ends the data: the sections after it are empty.
  const std::string texto = "0, 100.0, 33\nA\nB\n" + dosBarras(33) + "0 / END OF BUS DATA\nQ\n";
  RedLeida red(texto);
  EXPECT_EQ(red.sala().TodasLasBarras.size(), 2u);
  EXPECT_TRUE(red.sala().cargas.empty());
}

// A name already ending in ".raw" is left as it is. Otherwise the last extension is replaced, or
// ".raw" is added when there is none. The comparison minds the case, so "red.RAW" becomes
// "red.raw", and a dot in a folder's name, as in "casos.d/red", is no extension.
TEST(LectorRaw, NombreDelArchivo) {
  struct Caso {
    const char* configurado;
    const char* abierto;
  } casos[] = {
      {"casos/red.2015.raw", "casos/red.2015.raw"},
      {"./casos/red.raw", "./casos/red.raw"},
      {"casos/red", "casos/red.raw"},
      {"casos/red.txt", "casos/red.raw"},
      {"casos.d/red", "casos.d/red.raw"},
      {"red.RAW", "red.raw"},
  };
  for (const Caso& c : casos) EXPECT_EQ(nombreArchivoRaw(c.configurado), c.abierto) << c.configurado;
}

// Gives each test an empty temporary folder as its working directory. That directory belongs to
// the whole process, so these tests cannot share a process with others running at the same time
// that use relative paths.
class CarpetaDeTrabajo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zelbar_flucar_XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs a buffer of its own that can be
    // changed.
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    carpeta_ = plantilla;
    anterior_ = std::filesystem::current_path();
    std::filesystem::current_path(carpeta_);
  }
  void TearDown() override {
    // The old directory comes back first, so that the process is not left standing in a folder
    // that no longer exists.
    std::filesystem::current_path(anterior_);
    std::filesystem::remove_all(carpeta_);
  }
  static void escribir(const std::filesystem::path& p, const std::string& texto) {
    // A bare file name has an empty parent path, which names no folder; "." stands in for it and
    // already exists.
    std::filesystem::create_directories(p.parent_path().empty() ? "." : p.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a test opens it.
    std::ofstream(p, std::ios::binary) << texto;
  }
  std::filesystem::path carpeta_, anterior_;
};

// Each file has one bus more than the one before, 2, 3 and 4, so the number of buses read tells
// which file was opened.
TEST_F(CarpetaDeTrabajo, AbreElArchivoNombradoOSuNombreEnLaCarpetaDeTrabajo) {
  SeccionesRaw s;
  s.barras = dosBarras(33);
  escribir("casos/red.2015.raw", armarRaw(33, s));
  s.barras += "3,'TRES',150.0,1,1,1,1,1.0,0.0\n";
  escribir("casos/red.raw", armarRaw(33, s));
  s.barras += "4,'CUATRO',150.0,1,1,1,1,1.0,0.0\n";
  escribir("suelto.raw", armarRaw(33, s));
  std::ostringstream os;
  EXPECT_EQ(TFlucar("casos/red.2015.raw", os).sala->TodasLasBarras.size(), 2u);
  EXPECT_EQ(TFlucar("./casos/red.raw", os).sala->TodasLasBarras.size(), 3u);
  EXPECT_EQ(TFlucar("casos/red.ese", os).sala->TodasLasBarras.size(), 3u);
  // The folder otra/carpeta does not exist, so the reader falls back on the bare name suelto.raw
  // in the working directory.
  EXPECT_EQ(TFlucar("otra/carpeta/suelto.raw", os).sala->TodasLasBarras.size(), 4u);
  // When both places fail, the message gives the configured name and not the bare one tried last.
  EXPECT_THAT([&] { TFlucar("otra/falta.raw", os); },
              ::testing::ThrowsMessage<ELecturaRaw>(::testing::StrEq(" Error abriendo archivo otra/falta.raw")));
  // A folder can bear the expected name, and POSIX systems let a folder be opened for reading, so
  // a successful open alone would not show that there is a file to read.
  std::filesystem::create_directories("carpeta.raw");
  EXPECT_THROW(TFlucar("carpeta", os), ELecturaRaw);
}

// Each malformed file fails with the record's own message, the file and the
// line (the numbers count the case heading's three lines).
TEST(LectorRaw, ArchivosMalformados) {
  const std::string barras = dosBarras(33);
  const auto conRamas = [&](const std::string& ramas) {
    SeccionesRaw s;
    s.barras = barras;
    s.ramas = ramas;
    return armarRaw(33, s);
  };
  const auto conTrafos = [&](const std::string& trafos) {
    SeccionesRaw s;
    s.barras = barras;
    s.trafos = trafos;
    return armarRaw(33, s);
  };
  // From here to conVsc, each text has one record in a section that the reader does not implement.
  // Such a record must stop the reading, since skipping it would leave a network without that
  // element.
  SeccionesRaw conDc;
  conDc.barras = barras;
  conDc.dc2 = "'DC1',1,1.0,500.0,525.0\n";
  SeccionesRaw conTablas;
  conTablas.barras = barras;
  conTablas.tablas = "1,-30.0,1.1,0.0,1.0,30.0,1.1\n";
  SeccionesRaw conFacts30;
  conFacts30.barras = dosBarras(30);
  conFacts30.facts = "1,1,2,1,0.0,0.0\n";
  SeccionesRaw conFacts33;
  conFacts33.barras = barras;
  conFacts33.facts = "'F1',1,2,1,0.0,0.0\n";
  SeccionesRaw sinVsc;
  sinVsc.barras = barras;
  std::string conVsc = armarRaw(33, sinVsc);
  // Replacing zero characters inserts the record just before the section's end mark. If the mark
  // were not found, replace would throw and the test would fail here.
  conVsc.replace(conVsc.find("0 / END OF VSC"), 0, "'VSC1',1,5.0,1,100.0,1,1.0\n");
  // The load itself is complete; what is wrong is that the file stops without the section's end
  // mark.
  std::string truncada = "0, 100.0, 33\nA\nB\n" + barras + "0 / END OF BUS DATA\n2,'1 ',1,1,1,5.0,1.0,0,0,0,0,1,1\n";
  std::string trafoTruncado = conTrafos("1,2,0,'1 ',1,1,1,0.0,0.0,2,'T',1,1,1.0\n0.0,0.1,100.0\n");
  // The 14 characters are the second line of the record with its line break, so the file ends
  // after two of the four lines. In the case of the incomplete transformer the file goes on, and
  // the section's end mark is read as the third line: its 0 passes for WINDV1 and NOMV1 is
  // missing.
  trafoTruncado.resize(trafoTruncado.find("0.0,0.1,100.0\n") + 14);
  std::string lineaLarga = "0, 100.0, 33\nA\nB\n1," + std::string(70000, 'x') + "\n";

  struct Caso {
    std::string nombre;
    std::string texto;
    // Every one of these pieces must appear in the message.
    std::vector<std::string> mensaje;
    // True when a single field cannot be read, being missing, malformed, out of range or with an
    // open quote, which raises EConvertError. False for faults of structure or content, which
    // raise another runtime_error.
    bool conversion = false;
  } casos[] = {
      {"vacío", "", {"el archivo está vacío", "\"prueba.raw\""}},
      {"solo blancos", "\n   \n\t\n", {"el archivo está vacío"}},
      {"sin títulos", "0, 100.0, 33\nUNO\n", {"faltan las dos líneas de título", "línea 2"}},
      {"revisión desconocida", "0, 100.0, 29\nA\nB\n", {"revisión REV 29 desconocida", "línea 1"}},
      {"SBASE nulo", "0, 0.0, 33\nA\nB\n", {"SBASE debe ser positivo", "línea 1"}},
      {"SBASE no numérico", "0, cien, 33\nA\nB\n", {"SBASE: \"cien\" no es un número real válido", "línea 1"}, true},
      {"sección truncada", truncada, {"sección truncada", "\"prueba.raw\"", "línea 7", "sección cargas"}},
      {"barra inexistente",
       conRamas("1,9,'1 ',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n"),
       {"I_To_TodasLasBarras; Actor:TRaw_Branch; Nombre: ANONIMO; I:9 (Barra no encontrada) ", "línea 10",
        "sección ramas: 1,9,'1 '"}},
      {"campo no numérico",
       conRamas("1,2,'1 ',0.01,x0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n"),
       {"X: \"x0.1\" no es un número real válido", "línea 10"},
       true},
      {"entero con decimales",
       "0, 100.0, 33\nA\nB\n1,'UNO',150.0,3.0,1,1,1,1.0,0.0\n",
       {"IDE: \"3.0\" no es un número entero válido", "línea 4", "sección barras"},
       true},
      {"valor no finito",
       "0, 100.0, 33\nA\nB\n1,'UNO',150.0,3,1,1,1,nan,0.0\n",
       {"VM: \"nan\" no es un número real válido"},
       true},
      {"campo faltante", "0, 100.0, 33\nA\nB\n1,'UNO',150.0,3,1,1,1,1.0\n", {"falta el campo VA", "línea 4"}, true},
      {"tipo de barra",
       "0, 100.0, 33\nA\nB\n1,'UNO',150.0,7,1,1,1,1.0,0.0\n",
       {"leer_barras_raw; tipo IDE desconocido:7"}},
      {"barra repetida",
       "0, 100.0, 33\nA\nB\n1,'UNO',150.0,3,1,1,1,1.0,0.0\n1,'OTRA',150.0,1,1,1,1,1.0,0.0\n",
       {"barra repetida: 1", "línea 5"}},
      {"comilla sin cerrar", "0, 100.0, 33\nA\nB\n1,'UNO,150.0,3,1,1,1,1.0,0.0\n", {"comilla sin cerrar"}, true},
      {"línea DC", armarRaw(33, conDc), {"TRaw_TwoTerminal_DCLine. (FALTA IMPLEMENTAR)", "línea 13"}},
      {"tabla de impedancias",
       armarRaw(33, conTablas),
       {"TRaw_TransformerImpedanceCorrectionTables. (FALTA IMPLEMENTAR)"}},
      {"FACTS", armarRaw(30, conFacts30), {"TRaw_Facts. (FALTA IMPLEMENTAR) "}},
      {"FACTS de REV 33", armarRaw(33, conFacts33), {"TRaw_Facts. (FALTA IMPLEMENTAR) ", "sección FACTS: 'F1'"}},
      {"línea VSC", conVsc, {"Líneas DC VSC. (FALTA IMPLEMENTAR)"}},
      {"transformador truncado",
       trafoTruncado,
       {"el archivo termina dentro del registro del transformador 1-2", "línea 12", "sección transformadores"}},
      {"transformador incompleto",
       conTrafos("1,2,0,'1 ',1,1,1,0.0,0.0,2,'T',1,1,1.0\n0.0,0.1,100.0\n"),
       {"falta el campo NOMV1", "línea 13", "sección transformadores: 0 / END OF TRANSFORMER DATA"},
       true},
      {"transformador en kV",
       conTrafos("1,2,0,'1 ',2,1,1,0.0,0.0,2,'T',1,1,1.0\n0.0,0.1,100.0\n150.0,150.0,0,1,1,1,0,0,1,1,1,1,33,0,0,0\n"
                 "150.0,150.0\n"),
       {"CW, CZ y CM distintos de 1 no soportados (CW=2, CZ=1, CM=1)", "línea 11"}},
      {"transformador sin impedancia",
       conTrafos("1,2,0,'1 ',1,1,1,0.0,0.0,2,'T',1,1,1.0\n0.0,0.0,100.0\n1.0,0,0,1,1,1,0,0,1,1,1,1,33,0,0,0\n1.0,0\n"),
       {"impedancia R1-2 + jX1-2 nula", "línea 12"}},
      {"línea desmesurada", lineaLarga, {"línea de más de 65536 caracteres", "línea 4"}},
      // Signed fields whose magnitude is read: the lowest integer has none.
      {"IDE sin magnitud",
       "0, 100.0, 33\nA\nB\n1,'UNO',150.0,-2147483648,1,1,1,1.0,0.0\n",
       {"IDE: -2147483648 fuera de rango", "línea 4"},
       true},
      {"J sin magnitud",
       conTrafos("1,-2147483648,0,'1 ',1,1,1,0.0,0.0,2,'T',1,1,1.0\n"),
       {"J: -2147483648 fuera de rango", "sección transformadores"},
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    try {
      // The constructor does the reading, so the exception comes from here. Reaching the next line
      // means that the text was accepted, which is recorded without stopping the remaining cases.
      RedLeida red(c.texto);
      ADD_FAILURE() << "leyó el archivo";
    } catch (const EConvertError& e) {
      // This handler comes before the general one so that a field error is not caught as a
      // structural one, and each handler checks that the case expected its kind.
      EXPECT_TRUE(c.conversion) << e.what();
      for (const std::string& m : c.mensaje) EXPECT_THAT(e.what(), HasSubstr(m));
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.conversion) << e.what();
      for (const std::string& m : c.mensaje) EXPECT_THAT(e.what(), HasSubstr(m));
    }
  }
}

}  // namespace
}  // namespace zelbar::pruebas
