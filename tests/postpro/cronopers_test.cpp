// Chronicle operations through the template reader and the run that
// evaluates them: the keyword table (any letter case, the version-dependent
// flags, every line written back and read again), each operation on rows of
// hand-computed values, the run over sets of different chronicle counts,
// files and horizons, and every refusal naming its template line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numerics/errores.h"
#include "postpro/histovarsops.h"
#include "postpro/lectorvorpex3defs.h"
#include "tests/postpro/archivosamano.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::plantillaAMano;
using pruebas::TArchivoAMano;

namespace {

using Strings = std::vector<std::string>;

// One step of three postes (5, 10 and 9 hours) with, by poste: A.x 5, -3, 2;
// B.u one column of 100; C.m 10, 40, 25; D.n 70, 20, 5; E.p 50, 150, 100.
TArchivoAMano filaAMano() {
  TArchivoAMano a;
  a.variables = {{"A", "x"}, {"B", "u", false}, {"C", "m"}, {"D", "n"}, {"E", "p"}};
  a.valor = [](int32_t, int32_t, size_t v, int32_t k) {
    // Rows follow the order of a.variables and columns are the poste number. Column 0 is read only
    // for the one-column variable B.u, which is why its 100 stands there and the other rows hold
    // an unused 0.
    static const double x[5][4] = {{0, 5, -3, 2}, {100, 0, 0, 0}, {0, 10, 40, 25}, {0, 70, 20, 5}, {0, 50, 150, 100}};
    return x[v][k];
  };
  return a;
}

// Each line gives the selection's name, the actor, the variable and the position, from 1, of the
// set's pattern in the template. A 2 in the last place would read the same variable from the
// second set.
const Strings kIndicesAMano = {"iA A x 1", "iB B u 1", "iC C m 1", "iD D n 1", "iE E p 1"};

// Value of chronicle c (file numbering), step s, poste k of a set offset by
// base.
double valorDeCronica(double base, int32_t c, int32_t s, int32_t k) { return base + 100.0 * c + 10.0 * s + k; }

// Builds a set whose values tell where they came from: with base 5000, chronicle 3, step 4 and
// poste 2 hold 5000 + 300 + 40 + 2 = 5342. Reading a wrong row or column therefore gives a
// different number. The tests keep steps and postes below 10 so that the digits do not mix.
TArchivoAMano cronicas(int32_t primera, int32_t n, int32_t nPasos, double base) {
  TArchivoAMano a;
  a.durpos = {10, 14};
  a.variables = {{"G", "P"}};
  a.primera = primera;
  a.nCronicas = n;
  a.nPasos = nPasos;
  // base is captured by value because the function is called later, when the file text is made,
  // after this call has returned.
  a.valor = [base](int32_t c, int32_t s, size_t, int32_t k) { return valorDeCronica(base, c, s, k); };
  return a;
}

// Gives each test its own folder, console log and message sink. conjunto writes a results file and
// returns the pattern that finds it, leer writes a template and reads it, and evaluarAMano does
// both and then runs the operations. The reader gets a pointer to sumidero, so keep readers within
// the life of the fixture.
class CronOpersTest : public ::testing::Test {
 protected:
  CronOpersTest() : sumidero{.consola = [this](const std::string& m) { consola.push_back(m); }} {}

  // Writes the file into the temporary folder under the set's base name and
  // returns the set's pattern.
  std::string conjunto(const TArchivoAMano& a, const std::string& base, int32_t h = 0) {
    escribirArchivo(tmp / a.nombre(base, h), a.texto());
    // The star covers the chronicle range and the file number, so one pattern finds all files
    // written under the same base. For base mano it matches mano_d00001a00001h0.xlt.
    return tmp.ruta.string() + "/" + base + "_d*.xlt";
  }
  // With abrir false the template is read without its result files, which is enough for checking
  // syntax but not for evaluating. The caller must keep the returned reader while it uses
  // references to its operations or variables.
  std::unique_ptr<TLectorVorpex3Defs> leer(const std::string& texto, bool abrir = true) {
    const std::string ruta = tmp / "plantilla.txt";
    // Every call overwrites the same template file.
    escribirArchivo(ruta, texto);
    auto r = std::make_unique<TLectorVorpex3Defs>(&sumidero);
    r->LeerDefiniciones(ruta, abrir, false);
    return r;
  }
  // The template's operations read and evaluated over the one-step file.
  std::unique_ptr<TLectorVorpex3Defs> evaluarAMano(const Strings& cronOpers, int32_t version = 17) {
    const std::string p = conjunto(filaAMano(), "mano");
    // The variables keep the template's order, so the tests find r at position 0 and r2 at
    // position 1. The third name contains a space and so needs quotes.
    auto r = leer(
        plantillaAMano({p}, "2021-01-01", "2021-01-02", kIndicesAMano, {"r", "r2", "\"r x\""}, cronOpers, version));
    EvaluarCronOpers(*r);
    return r;
  }
  // Both the position and the type are checked: at and the reference cast throw, which fails the
  // test instead of reading a wrong object.
  static TCronOper& oper(const TLectorVorpex3Defs& r, size_t k) { return dynamic_cast<TCronOper&>(*r.cronOpers.at(k)); }

  CarpetaTemporal tmp;
  Strings consola;
  TSumideroAdvertencias sumidero;
};

}  // namespace

TEST_F(CronOpersTest, CadaOperacionSobreUnaFilaAMano) {
  // A.x adds up to 5 - 3 + 2 = 4, and by hours to 25 - 30 + 18 = 13. B.u has one column, which
  // counts for all postes: 100 x 24 = 2400, or 100 x 15 = 1500 up to poste 2. maximo_m takes the
  // maximum of each selection and then adds them: 40 + 70 = 110, whereas the largest sum within a
  // poste would be 10 + 70 = 80. In the capped sum, -16 and 29 add up to the uncapped 13.
  struct {
    std::string linea;
    double valor;
    double segundo;  // NAN: no second result
  } const casos[] = {
      {"suma r iA", 4, NAN},
      {"sumaConSigno r r2 iA", 7, -3},
      {"promedio r iA", 4.0 / 3.0, NAN},
      {"sumaProductoConDurpos r iB", 2400, NAN},
      {"sumaProductoConDurposHasta r iB 2", 1500, NAN},
      {"promedioPonderadoPorDurpos r iB", 100, NAN},
      {"sumaProductoConDurpos r iA", 25 - 30 + 18, NAN},
      {"sumaProductoConDurposHasta r iA 3", 13, NAN},
      {"combinar r 2 0.5 1.5 iA iC", 0.5 * 4 + 1.5 * 75, NAN},
      {"combinar r 1 1/24 iB", 100.0 / 24.0, NAN},
      {"suma_m r 2 iA iC", 79, NAN},
      {"promedio_m r 2 iA iC", 79.0 / 6.0, NAN},
      {"sumaProductoConDurpos_m r 2 iA iB", 2413, NAN},
      {"promedioPonderadoConDurpos_m r 2 iA iB", 2413.0 / 24.0, NAN},
      {"maximo_m r 2 iC iD", 110, NAN},
      {"maximo_m r 1 iA", 5, NAN},
      // Capped at 1: 1x5 - 3x10 + 1x9; clipped 4x5 + 1x9.
      {"sumaProductoConDurposTopeado r r2 iA 1", -16, 29},
      {"filtrarCronica r iA 1", 4.0 / 3.0, NAN},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linea);
    // Cleared so that the message looked for below can only come from this case.
    consola.clear();
    const auto r = evaluarAMano({c.linea});
    const TCronOper& op = oper(*r, 0);
    ASSERT_EQ(op.res->nPasos, 1);
    ASSERT_EQ(op.res->nCronicas, 1);
    EXPECT_NEAR(op.res->valor(0, 0), c.valor, 1e-12);
    const TCronVar& r2 = *r->cronVars[1];
    if (std::isnan(c.segundo)) {
      // A variable that no operation writes keeps -1 steps, which shows that the operation did not
      // touch r2.
      EXPECT_EQ(r2.nPasos, -1);  // never sized
    } else {
      EXPECT_NEAR(r2.valor(0, 0), c.segundo, 1e-12);
    }
    EXPECT_NE(std::find(consola.begin(), consola.end(), "Preparando CronOper: " + op.Tipo()), consola.end());
  }
  // "nil" as the clipped part: the capped sum alone.
  const auto r = evaluarAMano({"sumaProductoConDurposTopeado r NIL iA 1"});
  EXPECT_DOUBLE_EQ(r->cronVars[0]->valor(0, 0), -16);
  EXPECT_EQ(r->cronVars[1]->nPasos, -1);
  EXPECT_EQ(oper(*r, 0).NombresResultados(), "r");
  // The NIL of the template is written back in lower case, with tabs between the fields.
  EXPECT_EQ(oper(*r, 0).DefinicionStr(), "sumaProductoConDurposTopeado\tr\tnil\tiA\t1");
}

// A = A.x (5, -3, 2), B = E.p (50, 150, 100), cap 100, postes 5, 10, 9 h:
// - not separated: 5x50x5 + (-3)x100x10 + 2x100x9 = 50, clipped (150-100)x(-3)x10;
// - separated by the cap (strictly above it goes to the clipped part):
//   A x hours 25 | -30 + 18, times B 1250 | -4500 + 1800.
TEST_F(CronOpersTest, LasBanderasDeLaSumaDobleSegunLaVersion) {
  // At version 8 neither flag takes effect, at 9 and 17 only the first does, and at 22 both do.
  // Multiplying by B changes nothing unless the cap separates, so F T at 22 gives the same 50 and
  // -1500 as F alone. Poste 3 has B equal to the cap of 100 and its 2 x 9 = 18 counts in the
  // second result: -30 + 18 = -12. Only poste 1, below the cap, stays in the first.
  struct {
    int32_t version;
    std::string banderas;
    bool separar, multiplicar;
    double valor, recorte;
  } const casos[] = {
      {8, "T T", false, false, 50, -1500}, {9, "T T", true, false, 25, -12},     {17, "T T", true, false, 25, -12},
      {17, "F", false, false, 50, -1500},  {22, "T T", true, true, 1250, -2700}, {22, "F T", false, true, 50, -1500},
      {22, "T F", true, false, 25, -12},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.banderas);
    // The flags may be one or two; a missing second one reads as false.
    const auto r = evaluarAMano({"sumaDobleProductoConDurposTopeado r r2 iA iE 100 " + c.banderas}, c.version);
    const auto& op = dynamic_cast<const TCronOper_sumaDobleProductoConDurposTopeado&>(oper(*r, 0));
    EXPECT_EQ(op.separarPorTope, c.separar);
    EXPECT_EQ(op.multiplicarPorB, c.multiplicar);
    EXPECT_DOUBLE_EQ(r->cronVars[0]->valor(0, 0), c.valor);
    EXPECT_DOUBLE_EQ(r->cronVars[1]->valor(0, 0), c.recorte);
    EXPECT_EQ(op.NombresIndices(), "iA, iE");
    EXPECT_EQ(op.ParametrosStr(), "TopeDe2= 100");
  }
}

TEST_F(CronOpersTest, LaTablaDePalabrasYLasLineasEscritasDeNuevo) {
  // Entry k here must match entry k of tipos, and the checks below use fixed positions, so new
  // lines belong at the end. The lines mix letter cases, a quoted name, expressions such as 1/4
  // and 2*500, and nil.
  const Strings lineas = {
      "SUMA r iA",
      "sumaconsigno r \"r x\" iA",
      "Combinar r 2 0.5 1/4 iA iC",
      "promedio r iA",
      "sumaProductoConDurpos r iA",
      "sumaProductoConDurposHasta r iA 2",
      "filtrarCronica r iA 3",
      "sumaProductoConDurposTopeado r nil iA 1.25",
      "sumaDobleProductoConDurposTopeado r r2 iA iE 2*500 T",
      "promedioPonderadoPorDurpos r iA",
      "suma_m r 2 iA iC",
      "PROMEDIO_M r 1 iC",
      "sumaProductoConDurpos_m r 2 iA iB",
      "promedioPonderadoConDurpos_m r 2 iC iD",
      "maximo_m r 3 iC iD iA",
  };
  const Strings tipos = {"suma",
                         "sumaConSigno",
                         "combinar",
                         "promedio",
                         "sumaProductoConDurpos",
                         "sumaProductoConDurposHasta",
                         "filtrarCronica",
                         "sumaProductoConDurposTopeado",
                         "sumaDobleProductoConDurposTopeado",
                         "promedioPonderadoPorDurpos",
                         "suma_m",
                         "promedio_m",
                         "sumaProductoConDurpos_m",
                         "promedioPonderadoConDurpos_m",
                         "maximo_m"};
  // Without the result files: nothing is prepared.
  const auto r =
      leer(plantillaAMano({"p"}, "2021-01-01", "2021-01-02", kIndicesAMano, {"r", "r2", "\"r x\""}, lineas), false);
  ASSERT_EQ(r->cronOpers.size(), lineas.size());
  Strings escritas;
  for (size_t k = 0; k < lineas.size(); ++k) {
    const TCronOper& op = oper(*r, k);
    EXPECT_EQ(op.Tipo(), tipos[k]);
    // With the result files not opened there is no set to point to.
    EXPECT_EQ(op.Conjunto(), nullptr);
    EXPECT_TRUE(op.Ayuda().find("\r\n") != std::string::npos && op.Ayuda().ends_with("\r\n")) << op.Tipo();
    escritas.push_back(op.DefinicionStr());
  }
  // Written lines use the table's spelling of the keyword, and put quotes around a name only when
  // it has a space.
  EXPECT_EQ(escritas[1], "sumaConSigno\tr\t\"r x\"\tiA");
  EXPECT_EQ(escritas[2], "combinar\tr\t2\t0.5\t0.25\tiA\tiC");
  EXPECT_EQ(escritas[7], "sumaProductoConDurposTopeado\tr\tnil\tiA\t1.25");
  // The expression 2*500 is written as its value, and both flags appear although the template gave
  // just one.
  EXPECT_EQ(escritas[8], "sumaDobleProductoConDurposTopeado\tr\tr2\tiA\tiE\t1000\tTrue\tFalse");
  EXPECT_EQ(escritas[14], "maximo_m\tr\t3\tiC\tiD\tiA");
  EXPECT_EQ(oper(*r, 2).ParametrosStr(), "coeficientes= [0.5, 0.25]");
  EXPECT_EQ(oper(*r, 5).ParametrosStr(), "kPosteHasta= 2");
  EXPECT_EQ(oper(*r, 6).ParametrosStr(), "Crónica= 3");
  EXPECT_EQ(oper(*r, 7).ParametrosStr(), "TopeDe1= 1.25");
  EXPECT_EQ(oper(*r, 0).ParametrosStr(), "-");
  EXPECT_EQ(oper(*r, 1).NombresResultados(), "r, r x");
  EXPECT_EQ(oper(*r, 14).NombresIndices(), "iC, iD, iA");
  // The first line of the help is 30 characters plus its line end, hence 32.
  EXPECT_EQ(oper(*r, 0).Ayuda().substr(0, 32), "< suma resCronVar param1Idxs >\r\n");
  EXPECT_TRUE(oper(*r, 10).Ayuda().find("suma_m sumE1E2 2 iA_GWh iB_GWh\r\n") != std::string::npos);

  // Which selections and variables each one uses.
  const TVarIdxs* iE = r->BuscarIndice("iE");
  const TCronVar* rx = r->BuscarCronVar("r x");
  const TCronVar* r2 = r->BuscarCronVar("r2");
  EXPECT_TRUE(oper(*r, 8).UsaIndice(iE));
  EXPECT_FALSE(oper(*r, 7).UsaIndice(iE));
  EXPECT_TRUE(oper(*r, 14).UsaIndice(r->BuscarIndice("iA")));
  EXPECT_FALSE(oper(*r, 14).UsaIndice(iE));
  EXPECT_TRUE(oper(*r, 1).UsaCronVar(rx));
  EXPECT_FALSE(oper(*r, 1).UsaCronVar(r2));
  EXPECT_TRUE(oper(*r, 8).UsaCronVar(r2));
  // Operation 7 has nil as its second result, yet a search for a null variable must not count as a
  // use of it.
  EXPECT_FALSE(oper(*r, 7).UsaCronVar(nullptr));

  // Read back at the current version: the same lines, the same parameters.
  const auto otra =
      leer(plantillaAMano({"p"}, "2021-01-01", "2021-01-02", kIndicesAMano, {"r", "r2", "\"r x\""}, escritas), false);
  ASSERT_EQ(otra->cronOpers.size(), lineas.size());
  for (size_t k = 0; k < lineas.size(); ++k) {
    const TCronOper &a = oper(*r, k), &b = oper(*otra, k);
    SCOPED_TRACE(a.Tipo());
    // Writing is stable: a written line, read and written again, gives the same text. This holds
    // because the coefficients used here fit in the digits written.
    EXPECT_EQ(b.DefinicionStr(), escritas[k]);
    EXPECT_EQ(b.ParametrosStr(), a.ParametrosStr());
    EXPECT_EQ(b.NombresResultados(), a.NombresResultados());
    EXPECT_EQ(b.NombresIndices(), a.NombresIndices());
  }
  // A coefficient given as an expression keeps its value; its line keeps
  // eight digits.
  const auto tercio =
      leer(plantillaAMano({"p"}, "2021-01-01", "2021-01-02", kIndicesAMano, {"r"}, {"combinar r 1 1/24 iA"}), false);
  const auto& comb = dynamic_cast<const TCronOper_Combinar&>(oper(*tercio, 0));
  EXPECT_EQ(comb.coeficientes, TDAofNReal{1.0 / 24.0});
  EXPECT_EQ(comb.DefinicionStr(), "combinar\tr\t1\t0.041666667\tiA");
}

TEST_F(CronOpersTest, LasCronicasDeDosConjuntosYUnHorizonteInterior) {
  // 4 and 3 chronicles of 6 steps; the horizon is steps 3 and 4.
  const std::string a = conjunto(cronicas(1, 4, 6, 0), "a");
  const std::string b = conjunto(cronicas(1, 3, 6, 5000), "b");
  const auto r = leer(plantillaAMano(
      {a, b}, "2021-01-03", "2021-01-05", {"ia G P 1", "ib G P 2"}, {"sa", "sb", "f", "z"},
      {"suma sa ia", "sumaProductoConDurposHasta sb ib 1", "filtrarCronica f ib 3", "filtrarCronica z ia 9"}));
  // Results are sized by the set with the fewest chronicles: 4 and 3 give 3, so the fourth
  // chronicle of a is left out.
  EXPECT_EQ(r->contexto.nCronicasMin, 3);
  // The end date is not part of the horizon: from January 3 to January 5 there are two daily
  // steps.
  EXPECT_EQ(r->contexto.nPasosHorizonte, 2);
  EvaluarCronOpers(*r);
  const TCronVar &sa = *r->cronVars[0], &sb = *r->cronVars[1], &f = *r->cronVars[2], &z = *r->cronVars[3];
  ASSERT_EQ(sa.nCronicas, 3);
  ASSERT_EQ(sa.nPasos, 2);
  // Day 0 is January 1, so the first sample is on January 3.
  EXPECT_DOUBLE_EQ(sa.PrimeraMuestra_dt, TArchivoAMano::kDia0() + 2);
  EXPECT_DOUBLE_EQ(sa.DurPaso_horas, 24);
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE("crónica " + std::to_string(c) + ", paso " + std::to_string(k));
      const int32_t s = 3 + k;  // the file's step
      // For the first chronicle and step, 131 + 132 = 263. For sb only poste 1 counts, with its 10
      // hours: 10 x 5131 = 51310.
      EXPECT_DOUBLE_EQ(sa.valor(k, c), valorDeCronica(0, c + 1, s, 1) + valorDeCronica(0, c + 1, s, 2));
      EXPECT_DOUBLE_EQ(sb.valor(k, c), 10 * valorDeCronica(5000, c + 1, s, 1));
    }
  // One chronicle kept: the third; a ninth no set has leaves zeros.
  ASSERT_EQ(f.nCronicas, 1);
  for (int32_t k = 0; k < 2; ++k) {
    // The kept chronicle is the average over the postes, not the sum: at the first step, (5331 +
    // 5332) / 2 = 5331.5.
    EXPECT_DOUBLE_EQ(f.valor(k, 0), (valorDeCronica(5000, 3, 3 + k, 1) + valorDeCronica(5000, 3, 3 + k, 2)) / 2);
    EXPECT_EQ(z.valor(k, 0), 0.0);
  }
  // The context counts from 0 and stays at the last chronicle and step evaluated.
  EXPECT_EQ(r->contexto.kCronicaActual, 2);
  EXPECT_EQ(r->contexto.kPasoActual, 1);
  // Run again: the sets are read from their start, the same values.
  const double antes = sa.valor(1, 2);
  EvaluarCronOpers(*r);
  // Equal values also show that a second run replaces the results instead of adding to them.
  EXPECT_EQ(sa.valor(1, 2), antes);
}

TEST_F(CronOpersTest, ConjuntosQueEmpiezanEnOtraFecha) {
  // a from 2021-01-01 (the reference: fewer chronicles), b a day later.
  const std::string a = conjunto(cronicas(1, 2, 4, 0), "a");
  TArchivoAMano tarde = cronicas(1, 3, 4, 5000);
  // Moves the start date in the file and the date of every row, while the step numbers still begin
  // at 1. The same day therefore has a different step number in each set.
  tarde.diaInicial = 1;
  const std::string b = conjunto(tarde, "b");
  const Strings indices = {"ia G P 1", "ib G P 2"};
  // From 2021-01-02: a's step 2 and b's step 1 are the same day.
  const auto r = leer(plantillaAMano({a, b}, "2021-01-02", "2021-01-04", indices, {"sa", "sb"},
                                     {"maximo_m sa 1 ia", "maximo_m sb 1 ib"}));
  EvaluarCronOpers(*r);
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t k = 0; k < 2; ++k) {
      // Values grow with the poste, so the maximum is the one of poste 2. On January 2 the first
      // chronicle gives 100 + 20 + 2 = 122 from step 2 of a, and 5000 + 100 + 10 + 2 = 5112 from
      // step 1 of b.
      EXPECT_DOUBLE_EQ(r->cronVars[0]->valor(k, c), valorDeCronica(0, c + 1, k + 2, 2));
      EXPECT_DOUBLE_EQ(r->cronVars[1]->valor(k, c), valorDeCronica(5000, c + 1, k + 1, 2));
    }
  // From 2021-01-01: b has no step that begins then.
  const auto antes = leer(plantillaAMano({a, b}, "2021-01-01", "2021-01-04", indices, {"sa", "sb"},
                                         {"maximo_m sa 1 ia", "maximo_m sb 1 ib"}));
  try {
    EvaluarCronOpers(*antes);
    ADD_FAILURE() << "sin error";
  } catch (const EErrorDeLectura& e) {
    // The error must name the file of the set that starts late, not the one that fits.
    EXPECT_EQ(e.archivo(), tmp / tarde.nombre("b"));
    EXPECT_NE(std::string(e.what()).find("no empiezan en las fechas del horizonte de la plantilla (desde 2021-01-01"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(CronOpersTest, UnConjuntoDeDosArchivosYUnaVariableCompartida) {
  // The returned pattern is not needed: the next call uses the same base and returns the same one,
  // which finds both files. They hold chronicles 1-2 and 3-4, and together make a set of four.
  conjunto(cronicas(1, 2, 3, 0), "v", 0);
  const std::string p = conjunto(cronicas(3, 2, 3, 0), "v", 1);
  // Both operations write r: the later one in the list wins every cell.
  const auto r = leer(plantillaAMano({p}, "2021-01-01", "2021-01-04", {"i G P 1"}, {"r", "s"},
                                     {"suma r i", "maximo_m r 1 i", "suma s i"}));
  EvaluarCronOpers(*r);
  const TCronVar &rv = *r->cronVars[0], &s = *r->cronVars[1];
  ASSERT_EQ(rv.nCronicas, 4);
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t k = 0; k < 3; ++k) {
      SCOPED_TRACE("crónica " + std::to_string(c) + ", paso " + std::to_string(k));
      EXPECT_DOUBLE_EQ(s.valor(k, c), valorDeCronica(0, c + 1, k + 1, 1) + valorDeCronica(0, c + 1, k + 1, 2));
      // In the third chronicle's first step suma alone would leave 311 + 312 = 623 in r; maximo_m,
      // listed after it, replaces that with 312. The separate variable s shows that the sum itself
      // is right.
      EXPECT_DOUBLE_EQ(rv.valor(k, c), valorDeCronica(0, c + 1, k + 1, 2));
    }
}

TEST_F(CronOpersTest, UnPasoQueFaltaNoCorreLasFilas) {
  // Saved from step 3 on: steps 1 and 2 are in no chronicle.
  TArchivoAMano tarde = cronicas(1, 2, 5, 0);
  // The header still announces five steps from January 1, but the rows begin at step 3. Matching
  // rows by position instead of by step number would take step 3 for step 1 without any error.
  tarde.primerPaso = 3;
  const std::string p = conjunto(tarde, "t");
  const std::string archivo = tmp / tarde.nombre("t");
  {
    const auto r = leer(plantillaAMano({p}, "2021-01-01", "2021-01-06", {"i G P 1"}, {"r"}, {"suma r i"}));
    try {
      EvaluarCronOpers(*r);
      ADD_FAILURE() << "sin error";
    } catch (const EErrorDeLectura& e) {
      EXPECT_EQ(e.archivo(), archivo);
      // The message gives the chronicle both by its position in the set and by the number written
      // in the file.
      EXPECT_NE(std::string(e.what()).find(archivo + " la crónica 1 (CRONICA: 1) no tiene el paso 1 "),
                std::string::npos)
          << e.what();
    }
  }
  // From its first saved step, the rows match their steps.
  const auto r = leer(plantillaAMano({p}, "2021-01-03", "2021-01-06", {"i G P 1"}, {"r"}, {"suma r i"}));
  EvaluarCronOpers(*r);
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(r->cronVars[0]->valor(k, c),
                       valorDeCronica(0, c + 1, k + 3, 1) + valorDeCronica(0, c + 1, k + 3, 2));
}

TEST_F(CronOpersTest, LasLineasRechazadasNombranSuLinea) {
  // Both sets have the same contents, so iA and iA2 differ only in the set they belong to. That
  // isolates the refusal to mix sets in one operation.
  const std::string uno = conjunto(filaAMano(), "mano");
  const std::string dos = conjunto(filaAMano(), "otro");
  const Strings indices = {"iA A x 1", "iB B u 1", "iE E p 1", "iA2 A x 2"};
  // Each message is a fragment to be found in the full text. When n announces more selections than
  // the line has, the missing name is reported as empty, hence the two spaces in that case. The
  // range 1..3 comes from the postes of the result files, and holds for iB too, although it has a
  // single column.
  struct {
    std::string linea;
    std::string mensaje;
  } const casos[] = {
      {"sumar r iA", "Tipo de Operación Desconocido \"SUMAR\" leyendo la línea 20"},
      {"Promedio_Ponderado r iA", "Tipo de Operación Desconocido \"PROMEDIO_PONDERADO\""},
      {"suma r iZ", "No se encuentra el indice iZ leyendo la línea 20"},
      {"suma rZ iA", "No se encuentra la cronVar rZ leyendo la línea 20"},
      {"suma r nil", "nil no vale como el índice leyendo la línea 20"},
      {"suma Nil iA", "nil no vale como la CronVar leyendo la línea 20"},
      {"sumaConSigno r nil iA", "nil no vale como la CronVar"},
      {"sumaDobleProductoConDurposTopeado r nil iA nil 1 F", "nil no vale como el índice"},
      {"suma_m r 0", "la cantidad de índices debe ser al menos 1 (n = 0) leyendo la línea 20"},
      {"combinar r 0", "(n = 0)"},
      {"maximo_m r -2 iA iB", "(n = -2)"},
      {"suma_m r 2 iA", "No se encuentra el indice  leyendo"},
      {"sumaProductoConDurposHasta r iA 4", "kPosteHasta = 4 fuera de 1..3"},
      {"sumaProductoConDurposHasta r iB 0", "kPosteHasta = 0 fuera de 1..3"},
      {"sumaProductoConDurposHasta r iA dos", "\"dos\" no es un número entero válido"},
      {"suma_m r 2 iA iA2", "no corresponden al mismo Vorpex"},
      {"maximo_m r 2 iA2 iA", "no corresponden al mismo Vorpex"},
      {"combinar r 2 1 1 iA iA2",
       "TCronOper_Combinar.Create: los indices pasados como parametro no corresponden al mismo Vorpex"},
      {"sumaDobleProductoConDurposTopeado r nil iA iA2 1 F", "los índices iA y iA2 no corresponden al mismo Vorpex"},
      {"sumaProductoConDurposTopeado r nil iA", "Leyendo CronOpers, en la Línea 20"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linea);
    const std::string ruta = tmp / "plantilla.txt";
    escribirArchivo(ruta, plantillaAMano({uno, dos}, "2021-01-01", "2021-01-02", indices, {"r"}, {c.linea}));
    TLectorVorpex3Defs r(&sumidero);
    try {
      // The result files are opened because the checks on the poste range and on mixed sets need
      // them.
      r.LeerDefiniciones(ruta, true, false);
      ADD_FAILURE() << "sin error";
    } catch (const EErrorDeLectura& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
      // Besides the cause, the message must carry the template's path, the line number and the
      // text of the refused line, so that a user can find it.
      EXPECT_NE(m.find("(archivo: " + ruta + ", línea: 20)"), std::string::npos) << m;
      EXPECT_NE(m.find(": " + c.linea), std::string::npos) << m;
      EXPECT_EQ(e.linea(), 20);
    }
  }
  // Made in code with lists of different lengths.
  TCronVar v("v");
  TVarIdxs i1("i1", "A", "x", "1"), i2("i2", "A", "x", "1");
  try {
    // Two selections with a single coefficient. Text lines cannot show this mismatch directly,
    // since one n announces both lists, so the object is built here without a template.
    TCronOper_Combinar c(&v, {&i1, &i2}, {1.0});
    ADD_FAILURE() << "sin error";
  } catch (const EDatosErroneos& e) {
    EXPECT_STREQ(e.what(),
                 "TCronOper_Combinar.Create: la cantidad de coeficientes pasados como parámetro no coincide con la "
                 "cantidad de indices");
  }
  // Read without its result files, a template cannot be evaluated.
  const auto r = leer(plantillaAMano({uno}, "2021-01-01", "2021-01-02", indices, {"r"}, {"suma r iA"}), false);
  try {
    EvaluarCronOpers(*r);
    ADD_FAILURE() << "sin error";
  } catch (const EEstadoIncorrecto& e) {
    EXPECT_NE(std::string(e.what()).find("no está preparada"), std::string::npos) << e.what();
  }
  // A set's chronicles shorter than its file names say.
  TArchivoAMano corto = cronicas(1, 2, 3, 0);
  // The name announces chronicles 1 to 3, while the text holds only 1 and 2.
  escribirArchivo(tmp / "c_d00001a00003h0.xlt", corto.texto());
  const auto rc = leer(
      plantillaAMano({tmp.ruta.string() + "/c_d*.xlt"}, "2021-01-01", "2021-01-04", {"i G P 1"}, {"r"}, {"suma r i"}));
  // The count is taken from the file name, so reading passes and the missing chronicle is found
  // only when the evaluation reaches it.
  EXPECT_EQ(rc->contexto.nCronicasMin, 3);
  EXPECT_THROW(EvaluarCronOpers(*rc), EErrorDeLectura);
}
