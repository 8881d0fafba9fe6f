// Post-operations: the factory and its readings, every text form read back,
// the refusals, the operations on values, across chronicles and reshaping,
// and the change of time step. Variables are filled by hand; the reader's
// result files stay closed unless a case prepares at reading.
#include "postpro/postopers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "postpro/lectorvorpex3defs.h"
#include "postpro/tvorpex.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;

namespace {

using Strings = std::vector<std::string>;
using Filas = std::vector<std::vector<double>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds a real reader as the store the operations work on: var appends to r.cronVars, op looks
// names up there and appends to r.postOpers. Both lists only grow within a case, so a test may
// index r.cronVars by the order of its var calls.
class PostOpersTest : public ::testing::Test {
 protected:
  // The sink is handed to the reader by address and its lambda writes into consola, so the members
  // must stay declared as consola, sumidero, r: built in that order and destroyed in reverse.
  PostOpersTest() : sumidero{.consola = [this](const std::string& m) { consola.push_back(m); }}, r(&sumidero) {
    // Refusals quote the reader's current line; fixing it at 7 lets the expected messages end in
    // "línea 7" without a template being read.
    r.kLinea = 7;
  }

  // A variable of the template, its rows given (steps x chronicles).
  TCronVar* var(const std::string& nombre, const Filas& filas = {}, double durPaso = 24, double dt = 44197) {
    // With no rows given the variable stays unsized, nPasos at -1, as a result does before its
    // operation is prepared.
    r.cronVars.push_back(std::make_unique<TCronVar>(nombre, &r.contexto));
    TCronVar* v = r.cronVars.back().get();
    if (!filas.empty()) {
      // inicializar takes chronicles first and steps second, the reverse of how the rows are
      // written. The width comes from row 0, so the rows given must be equally long.
      v->inicializar(static_cast<int32_t>(filas[0].size()), static_cast<int32_t>(filas.size()), dt, durPaso);
      v->valores = filas;
    }
    return v;
  }
  // The operation of one line, prepared at once unless abrir is false.
  TPostOper* op(const std::string& linea, bool abrir = true) {
    r.kParametro = 0;  // as the reader does at each line
    // CrearPostOper runs before push_back, so a refused line adds nothing to the list. The pointer
    // returned stays owned by r.postOpers.
    r.postOpers.push_back(r.CrearPostOper(linea, abrir));
    return dynamic_cast<TPostOper*>(r.postOpers.back().get());
  }
  // The message of the failure of f; empty when it does not fail.
  static std::string falla(const std::function<void()>& f) {
    // Because no failure gives an empty string, comparing the result with an expected message also
    // catches a line that was wrongly accepted.
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  // Reads, prepares and evaluates in one go, and returns the operation so that a check can go
  // straight to its res.
  TPostOper* evaluar(const std::string& linea) {
    TPostOper* o = op(linea);
    o->Evaluar();
    return o;
  }

  Strings consola;
  TSumideroAdvertencias sumidero;
  TLectorVorpex3Defs r;
};

// One chronicle, with a step for each value: {1, 2, 3} becomes three rows of one cell.
Filas columna(std::vector<double> v) {
  Filas f;
  for (double x : v) f.push_back({x});
  return f;
}

// The ASSERTs leave only this helper, not the calling test. They compare sizes before cells are
// indexed, so a wrong shape is reported instead of read out of range.
void esperarFilas(const TCronVar* v, const Filas& esperado, double tol = 1e-12) {
  ASSERT_EQ(v->nPasos, static_cast<int32_t>(esperado.size())) << v->nombre;
  for (size_t i = 0; i < esperado.size(); ++i) {
    ASSERT_EQ(v->valores[i].size(), esperado[i].size()) << v->nombre << " paso " << i;
    for (size_t j = 0; j < esperado[i].size(); ++j) {
      // A NaN differs from itself and would fail EXPECT_NEAR, so an expected NaN is checked with
      // isnan.
      if (std::isnan(esperado[i][j]))
        EXPECT_TRUE(std::isnan(v->valores[i][j])) << v->nombre << " (" << i << ", " << j << ")";
      else
        EXPECT_NEAR(v->valores[i][j], esperado[i][j], tol) << v->nombre << " (" << i << ", " << j << ")";
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The factory.

TEST_F(PostOpersTest, LaFabricaLeeSusLineas) {
  // Created first, second and third, these are r.cronVars[0], [1] and [2] below; "r" is the
  // unsized result.
  var("x", {{1, 2}, {3, 4}});
  var("mi var", {{5, 6}, {7, 8}});
  var("r");

  // Any letter case; a misspelt keyword shows it in lower case with the line.
  EXPECT_EQ(op("CVAR r x 0 1 1", false)->Tipo(), "CVaR");
  EXPECT_EQ(op("cvar r x 0 1 1", false)->Tipo(), "CVaR");
  EXPECT_EQ(falla([&] { op("CVaRr r x 0 1 1"); }), "Tipo de Post Operación desconocido \"cvarr\" leyendo la línea 7");

  // 1/c once: the class and the factor of cronVarPorReal.
  const std::string sobre = op("cronVarSobreReal r x 4", false)->DefinicionStr();
  EXPECT_EQ(sobre, op("cronVarPorReal r x 0.25", false)->DefinicionStr());
  EXPECT_EQ(sobre, "cronVarPorReal\tr\tx\t0.25");

  // With the files closed nothing is sized and nothing is written.
  consola.clear();
  TPostOper* cerrado = op("CVaR r x 0 1 1", false);
  EXPECT_FALSE(cerrado->preparada);
  // Index 2 is the result "r": -1 shows that reading with abrir false left it without a shape.
  EXPECT_EQ(r.cronVars[2]->nPasos, -1);
  EXPECT_TRUE(consola.empty());
  TPostOper* abierto = op("CVaR r x 0 1 1");
  EXPECT_TRUE(abierto->preparada);
  ASSERT_FALSE(consola.empty());
  EXPECT_EQ(consola[0], "Preparando PostOper: CVaR");
  // Preparing sizes the result from x: its 2 steps are kept and the 2 chronicles shrink to 1,
  // since CVaR gives one number a step.
  EXPECT_EQ(r.cronVars[2]->nPasos, 2);
  EXPECT_EQ(r.cronVars[2]->nCronicas, 1);

  // Expressions, quoted names, an absent trailing boolean.
  EXPECT_EQ(op("cronVarPorReal r x 2*3", false)->DefinicionStr(), "cronVarPorReal\tr\tx\t6");
  // The quotes hold a name with a blank together while reading. The list of names drops them, but
  // the definition must put them back or it could not be read again.
  TPostOper* citado = op("cronVarMasReal r \"mi var\" 1");
  EXPECT_EQ(citado->NombresParametros(), "mi var");
  EXPECT_EQ(citado->DefinicionStr(), "cronVarMasReal\tr\t\"mi var\"\t1");
  // Without the final boolean the order is INC; a T is written back as -1.
  EXPECT_EQ(op("monotonizar r 1 x 2", false)->ParametrosStr(), "x, NPasos= 2, INC");
  EXPECT_EQ(op("monotonizar r 1 x 2 T", false)->DefinicionStr(), "monotonizar\tr\t1\tx\t2\t-1");

  // The rate of aplicarActualizador is not counted as a parameter.
  r.kParametro = 0;
  op("aplicarActualizador r x 1.5", false);
  // The keyword counts as parameter 1, so r and x bring the counter to 3 and the rate leaves it
  // there. Positions quoted in refusal messages follow this counter.
  EXPECT_EQ(r.kParametro, 3);

  // MultiOrdenar drops its own name; the others keep their lists whole.
  TPostOper* orden = op("MultiOrdenar x 3 x \"mi var\" x", false);
  // Both mentions of x go, and the count is rewritten from 3 to 1 to match the names left;
  // otherwise the written line would announce names it does not have.
  EXPECT_EQ(orden->DefinicionStr(), "MultiOrdenar\tx\t1\t\"mi var\"");
  EXPECT_EQ(op("MultiOrdenar x 1 x", false)->NombresParametros(), "");
  TPostOper* dos = op("restaCronVars r x \"mi var\"", false);
  EXPECT_EQ(dos->NombresParametros(), "x, mi var");
  EXPECT_TRUE(dos->UsaCronVar(r.cronVars[1].get()));
  EXPECT_EQ(dos->CronVarsParametros().size(), 2u);
  EXPECT_EQ(dos->ParametrosStr(), "-");
}

// Definitions written by DefinicionStr are what a template would hold, so reading one and writing
// it again must give the same text. Files stay closed throughout, so no shape is needed beyond
// what the reading itself looks at.
TEST_F(PostOpersTest, CadaDefinicionSeLeeIgual) {
  var("a", {{1, 2}, {3, 4}});
  var("b", {{5, 6}, {7, 8}});
  var("c d", {{1, 1}, {2, 2}});
  var("r");
  var("s");
  const Strings lineas = {
      "minEntreCronVarYReal\tr\ta\t1.5",
      "CrearConstateReal\tr\t-2.25",
      "maxEntreCronVarYReal\tr\ta\t1E-20",
      "cronVarMasReal\tr\t\"c d\"\t3",
      "cronVarPorReal\tr\ta\t0.1",
      "restaCronVars\tr\ta\tb",
      "combinarCronVars\tr\t2\t1.5\t-0.125\ta\t\"c d\"",
      "combinarDespCronVars\tr\t2\t1\t2\t-1\t3\ta\tb",
      "aplicarActualizador\tr\ta\t0.95",
      "multiplicacionCronVars\tr\ta\tb",
      "divisionCronVars\tr\ta\tb",
      "cambioPasoDeTiempo\ts\ta\t168\t4\t2",
      "cambioPasoDeTiempo\ts\ta\t730\t0\t-1",
      "CVaR\tr\ta\t0.95\t1\t-1",
      "acumularCronVar\tr\ta",
      "acumularConPisoYTecho\tr\ta\tb\t\"c d\"\t0.5",
      "potenciaFirmeHidraulica\tr\t2\ta\tb",
      "maximo\tr\t3\ta\tb\t\"c d\"",
      "MultiOrdenar\tr\t2\ta\tb",
      "MultiPromedioMovil\tr\t2\ta\tb\t3",
      "monotonizar\tr\t2\ta\tb\t4\t0",
      "Recronizar\tr\ta\t2",
      "Enventanar\tr\ta\t0.25\t0.75",
      "Transponer\tr\ta",
      "AcumCron\tr\ta\t-1\t1",
  };
  for (const std::string& l : lineas) {
    SCOPED_TRACE(l);
    const std::string def = op(l, false)->DefinicionStr();
    EXPECT_EQ(def, l);
    // A second pass, from the written text, would show a form that changes a little each time it
    // is saved.
    EXPECT_EQ(op(def, false)->DefinicionStr(), def);
  }
  // The readable parameters.
  struct {
    std::string linea, texto;
  } const parametros[] = {
      {"CrearConstateReal r 0.1", "aReal= 0.1"},
      {"minEntreCronVarYReal r a 2", "real= 2"},
      {"aplicarActualizador r a 1.05", "q= 1.05"},
      {"combinarDespCronVars r 2 1 2 -1 3 a b", "coeficientes= [1, 2], desplazamientos= [-1, 3]"},
      {"cambioPasoDeTiempo s a 168 4 2", "horasPasoNuevo= 168, tipoCPT= 4, iesimaEntrada= 2"},
      {"cambioPasoDeTiempo s a 168 2 2", "horasPasoNuevo= 168, tipoCPT= 2"},
      {"CVaR r a 0.95 1 1", "p1:0.95, p2: 1, preOrdenar:1"},
      {"acumularConPisoYTecho r a b a 5", "ValIni:5"},
      {"monotonizar r 2 a b 4 1", "a\tb, NPasos= 4, DEC"},
      {"Transponer r a", "-"},
  };
  // The entry number appears only with tipoCPT 4: the line "168 2 2" prints no iesimaEntrada,
  // though the 2 was given.
  for (const auto& p : parametros) {
    SCOPED_TRACE(p.linea);
    EXPECT_EQ(op(p.linea, false)->ParametrosStr(), p.texto);
  }

  // Earlier template versions of the time-step change: always three numbers.
  struct {
    // The meaning of the code depends on the template's version. In version 10 a 3 becomes 2 and a
    // 4 becomes 3, while 2 and 5 become code 4 with an entry number; from the version 11 case on,
    // the code passes through unchanged.
    int32_t version;
    std::string linea, definicion;
  } const versiones[] = {
      {7, "cambioPasoDeTiempo s a 168 -1", "cambioPasoDeTiempo\ts\ta\t168\t0\t-1"},
      {7, "cambioPasoDeTiempo s a 168 F", "cambioPasoDeTiempo\ts\ta\t168\t2\t-1"},
      {7, "cambioPasoDeTiempo s a 168", "cambioPasoDeTiempo\ts\ta\t168\t2\t-1"},
      {10, "cambioPasoDeTiempo s a 168 2", "cambioPasoDeTiempo\ts\ta\t168\t4\t0"},
      {10, "cambioPasoDeTiempo s a 168 3", "cambioPasoDeTiempo\ts\ta\t168\t2\t-1"},
      {10, "cambioPasoDeTiempo s a 168 4", "cambioPasoDeTiempo\ts\ta\t168\t3\t-1"},
      {10, "cambioPasoDeTiempo s a 168 5", "cambioPasoDeTiempo\ts\ta\t168\t4\t2"},  // a's steps
      {11, "cambioPasoDeTiempo s a 168 9", "cambioPasoDeTiempo\ts\ta\t168\t9\t-1"},
      {12, "cambioPasoDeTiempo s a 168 1 5", "cambioPasoDeTiempo\ts\ta\t168\t1\t5"},
  };
  for (const auto& v : versiones) {
    SCOPED_TRACE(v.linea);
    // The version is read while the line is parsed, so it must be set before op; the definition
    // that comes out is in the current form whatever the version was.
    r.version = v.version;
    EXPECT_EQ(op(v.linea, false)->DefinicionStr(), v.definicion);
  }
}

TEST_F(PostOpersTest, LineasRechazadas) {
  // Shapes, as steps x chronicles: a 2x2, b 3x1, c 3x3, grande 50000x2, s 2x2, and r unsized. The
  // expected sizes in the messages come from these.
  var("a", {{1, 2}, {3, 4}});
  var("b", {{1}, {2}, {3}});
  var("c", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  var("grande", Filas(50000, std::vector<double>(2, 0.0)));
  var("r");
  var("s", {{0, 0}, {0, 0}});
  struct {
    // Each mensaje is a fragment to be found in the failure. Some are derived: grande lasts 50000
    // x 24 h, which in steps of 1e-5 h makes 120000000000; Recronizar by 2000000000 turns 2
    // chronicles into 4000000000; and a covers only 48 h, too short for one step of 168.
    const char* caso;
    std::string linea, mensaje;
  } const casos[] = {
      {"falta un nombre", "restaCronVars r a", "No se encuentra la cronVar  leyendo la línea 7"},
      {"un nombre desconocido", "restaCronVars r a zz", "No se encuentra la cronVar zz leyendo la línea 7"},
      {"falta un real", "cronVarMasReal r a", "Error"},
      {"falta un entero", "Recronizar r a", "\"\""},
      {"nil de resultado", "cronVarMasReal NIL a 1",
       "el parámetro 2 es \"nil\" y debe nombrar una CronVar, leyendo la línea 7"},
      {"nil en una lista", "combinarCronVars r 2 1 1 a nil",
       "el parámetro 7 es \"nil\" y debe nombrar una CronVar, leyendo la línea 7"},
      {"nil de entrada", "acumularConPisoYTecho r a Nil a 0", "el parámetro 4 es \"nil\""},
      {"maximo sin lista", "maximo r 0", "PostOper: maximo necesita al menos una CronVar y el parámetro 3 da 0"},
      {"potencia firme sin lista", "potenciaFirmeHidraulica r 0",
       "PostOper: potenciaFirmeHidraulica necesita al menos una CronVar"},
      {"Recronizar k 0", "Recronizar r a 0",
       "PostOper: Recronizar necesita nPasosAgrupados de 1 o más y el parámetro 4 da 0, leyendo la línea 7"},
      {"monotonizar NPasos 0", "monotonizar r 1 a 0", "monotonizar necesita NPasos de 1 o más y el parámetro 5 da 0"},
      {"MultiPromedioMovil N -1", "MultiPromedioMovil r 1 a -1", "nPasosPromedio de 1 o más y el parámetro 5 da -1"},
      {"Enventanar pIni", "Enventanar r a -0.1 0.5", "TPostOper_Enventanar.Create: No se cumple 0<=pIni<=1"},
      {"Enventanar pFin", "Enventanar r a 0.5 1.5", "TPostOper_Enventanar.Create: No se cumple 0<=pFin<=1"},
      {"horasPasoNuevo 0", "cambioPasoDeTiempo r a 0 2 -1",
       "PostOper: cambioPasoDeTiempo TPostOper_cambioPasoDeTiempo: horasPasoNuevo debe ser positivo y finito y es 0 "
       "(línea 7)"},
      {"horasPasoNuevo -24", "cambioPasoDeTiempo r a -24 2 -1", "horasPasoNuevo debe ser positivo y finito"},
      {"demasiados pasos nuevos", "cambioPasoDeTiempo r grande 1e-5 2 -1",
       "la CronVar r tendría 120000000000 pasos por 2 crónicas, más celdas que las que admite (línea 7)"},
      {"Recronizar k·N desborda", "Recronizar r a 2000000000",
       "la CronVar r tendría 0 pasos por 4000000000 crónicas, más celdas que las que admite"},
      {"misma entrada y salida", "cambioPasoDeTiempo a a 48 2 -1",
       "PostOper: cambioPasoDeTiempo TPostOper_cambioPasoDeTiempo, NO es posible usar la misma cronVar a la salida y "
       "a la entrada de esta operación."},
      {"cero datos", "cambioPasoDeTiempo r a 168 2 -1",
       "PostOper: cambioPasoDeTiempo TPostOper_cambioPasoDeTiempo, el resultado tendría CERO datos. Revise los "
       "parámetros."},
      {"una entrada sin forma", "cronVarMasReal s r 1",
       "TCronVar.inicializar: llamaron al inicializar de la CronVar s"},
      {"incrementos menores que el resultado", "acumularConPisoYTecho r b c c 0",
       "PostOper: acumularConPisoYTecho TPostOper.acumularConPisoYTecho: la CronVar b (incrementos) es de 3x1 (pasos "
       "x crónicas) y debe ser de 3x3 (línea 7)"},
      {"potencia firme de formas distintas", "potenciaFirmeHidraulica r 2 a c",
       "la CronVar c (central) es de 3x3 (pasos x crónicas) y debe ser de 2x2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Only op is called, so these refusals must come while reading or preparing, before any
    // evaluation. The case whose input is r also relies on the earlier refused lines having left r
    // unsized.
    const std::string m = falla([&] { op(c.linea); });
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
  }
  // Refused at reading, "s" kept its shape.
  EXPECT_EQ(r.cronVars[5]->nPasos, 2);

  // Companions narrower than the result are refused before anything moves
  // ("monotonizar" sizes its result over the companions: c3 keeps it).
  TCronVar* c = r.cronVars[2].get();
  var("c3", c->valores);
  // A copy taken before the operations run, since c is the result they would reorder in place.
  const Filas antes = c->valores;
  for (const char* l : {"MultiOrdenar c 1 a", "monotonizar c 2 a c3 2 0"}) {
    SCOPED_TRACE(l);
    // Reading and preparing stay outside falla: these lines are accepted, and it is Evaluar that
    // must refuse them. The 2x2 companion could not follow a permutation of 3 chronicles.
    TPostOper* o = op(l);
    EXPECT_NE(falla([&] { o->Evaluar(); })
                  .find("la CronVar a (acompañante) es de 2x2 (pasos x crónicas) y debe ser de "
                        "al menos 3x3"),
              std::string::npos);
    EXPECT_EQ(c->valores, antes);
  }
}

// ---------------------------------------------------------------------------
// On values.

TEST_F(PostOpersTest, OperacionesSobreValores) {
  // Cell (i, j) holds 100i + j, a different number in each of the 1000 cells, so a swapped or
  // shifted index would show.
  Filas diez(10, std::vector<double>(100));
  for (size_t i = 0; i < 10; ++i)
    for (size_t j = 0; j < 100; ++j) diez[i][j] = static_cast<double>(i * 100 + j);
  var("x", diez, 168, 44000);
  TCronVar* k = var("k");
  TCronVar* d = var("d");
  evaluar("CrearConstateReal k 2.5");
  // A constant carries no step length. The subtraction below must therefore take its 168 hours and
  // its first date from x, and spread the single cell of k over 10 x 100.
  EXPECT_EQ(k->DurPaso_horas, 0);
  evaluar("restaCronVars d x k");
  ASSERT_EQ(d->nPasos, 10);
  ASSERT_EQ(d->nCronicas, 100);
  EXPECT_EQ(d->DurPaso_horas, 168);
  EXPECT_EQ(d->PrimeraMuestra_dt, 44000);
  // Exact equality is right here: whole numbers below 1000 less 2.5 have exact double values.
  for (size_t i = 0; i < 10; ++i)
    for (size_t j = 0; j < 100; ++j) ASSERT_EQ(d->valores[i][j], diez[i][j] - 2.5);

  // Min and max with a real copy a NaN cell.
  var("n", {{1, kNaN, 5}});
  var("m");
  esperarFilas(evaluar("minEntreCronVarYReal m n 3")->res, {{1, kNaN, 3}});
  esperarFilas(evaluar("maxEntreCronVarYReal m n 3")->res, {{3, kNaN, 5}});
  // "maximo" over a 1 x 1 constant and a variable: a NaN never replaces a
  // number, though a NaN met first stays.
  esperarFilas(evaluar("maximo m 2 k n")->res, {{2.5, 2.5, 5}});
  // In cell 1 the NaN of n is the starting value and comparing it with 2.5 is false, so nothing
  // displaces it; the 1 of cell 0 does give way to 2.5.
  esperarFilas(evaluar("maximo m 2 n k")->res, {{2.5, kNaN, 5}});

  // A rate of 1 copies, 0 keeps only step 0, 0.5 halves step after step.
  var("u", columna({2, 2, 2}));
  var("q");
  // Step t is multiplied by the rate to the power t. With 0.5 the three 2s become 2, 1 and 0.5;
  // with 0, step 0 still has factor 1 and keeps its 2.
  for (const auto& [tasa, esperado] : {std::pair{"1", Filas{{2}, {2}, {2}}}, std::pair{"0", Filas{{2}, {0}, {0}}},
                                       std::pair{"0.5", Filas{{2}, {1}, {0.5}}}}) {
    SCOPED_TRACE(tasa);
    esperarFilas(evaluar(std::string("aplicarActualizador q u ") + tasa)->res, esperado);
  }

  // Shifts: +1 reads the next step (nothing in the last), -1 the previous.
  var("a", columna({1, 2, 3}));
  var("b", columna({10, 20, 30}));
  var("w");
  // Step 0 is a's 2 alone, as b has no step before it; step 1 is 3 + 10 = 13; step 2 is b's 20
  // alone, as a has no step after it.
  esperarFilas(evaluar("combinarDespCronVars w 2 1 1 1 -1 a b")->res, columna({2, 13, 20}));
  esperarFilas(evaluar("combinarCronVars w 2 2 -1 a b")->res, columna({-8, -16, -24}));
  esperarFilas(evaluar("multiplicacionCronVars w a b")->res, columna({10, 40, 90}));

  // The divisor stays N x n: 1, 2, 3, 3 over a variable of 3s.
  var("tres", columna({3, 3, 3, 3, 3}));
  // The first steps have fewer than 3 values to add but are still divided by 3: 3/3 = 1, then 6/3
  // = 2, then 9/3 = 3.
  esperarFilas(evaluar("MultiPromedioMovil w 1 tres 3")->res, columna({1, 2, 3, 3, 3}));
  // Two variables over 2 steps divide by 4: 4/4 = 1, 9/4 = 2.25, 11/4 = 2.75. Past its three
  // steps, a goes on counting with its last value, 3, so the tail is 12/4 = 3.
  esperarFilas(evaluar("MultiPromedioMovil w 2 tres a 2")->res, columna({1, 2.25, 2.75, 3, 3}));

  // Running sum over steps; one step is a copy.
  esperarFilas(evaluar("acumularCronVar w a")->res, columna({1, 3, 6}));
  var("uno", {{4, 5}});
  esperarFilas(evaluar("acumularCronVar w uno")->res, {{4, 5}});
}

TEST_F(PostOpersTest, DivisionConSuTolerancia) {
  var("a", {{0, 2, 1, 3}});
  var("b", {{0, 4, 0, 1}});
  var("p", {{1}});
  var("q", {{1e-11}});
  TCronVar* c = var("c");
  // Preparing is kept apart from evaluating so that falla sees only the division's own failure.
  TPostOper* o = op("divisionCronVars c a b");
  // 0/0 gives 0; 1/0 fails and the cells before it keep their new values.
  EXPECT_EQ(falla([&] { o->Evaluar(); }), "PosOper_DivisionCronVar dividiendo por CERO!");
  // 0/0 is 0 and 2/4 is 0.5; the third cell, 1/0, stops the evaluation. The fourth would have been
  // 3 but keeps the 0 it had from sizing, so a failed division leaves its result half done.
  EXPECT_EQ(c->valores[0], (std::vector<double>{0, 0.5, 0, 0}));
  var("nan", {{kNaN}});
  // A NaN divisor is not taken for zero: it passes through into the result instead of failing.
  EXPECT_TRUE(std::isnan(evaluar("divisionCronVars c p nan")->res->valores[0][0]));

  // 1/1e-11 divides until a time-step change shares a source step.
  EXPECT_DOUBLE_EQ(r.contexto.ToleranciaCero, epsilonDeMaquina);
  // 1e-11 is far above the machine epsilon in force here, so it counts as a number and not as
  // zero.
  TPostOper* cociente = evaluar("divisionCronVars c p q");
  EXPECT_DOUBLE_EQ(c->valores[0][0], 1e11);
  var("semanas", columna(std::vector<double>(10, 1.0)), 168);
  var("meses");
  // Evaluating weeks into months raises the tolerance of the shared context to 1e-10. From then
  // on, divisions of this reader treat 1e-11 as zero, so the order of operations in a template
  // affects which divisions fail.
  evaluar("cambioPasoDeTiempo meses semanas 730 2 -1");
  EXPECT_EQ(r.contexto.ToleranciaCero, 1e-10);
  // The same operation, neither read nor prepared again, now fails: the tolerance is looked up at
  // evaluation.
  EXPECT_EQ(falla([&] { cociente->Evaluar(); }), "PosOper_DivisionCronVar dividiendo por CERO!");
  // Another reader keeps its own.
  TLectorVorpex3Defs otro;
  EXPECT_EQ(otro.contexto.ToleranciaCero, epsilonDeMaquina);
}

TEST_F(PostOpersTest, AcumularConPisoYTecho) {
  // From 5 between 0 and 10: rises, stops at the ceiling, holds there,
  // falls, stops at the floor, holds there, rises again.
  TCronVar* inc = var("inc", {{3, 1}, {4, 1}, {1, 1}, {-7, 1}, {-5, 1}, {-1, 1}, {2, 1}});
  // The floor is a single cell and the ceiling a single step of two chronicles; both serve the
  // seven steps of the increments.
  var("piso", {{0}});
  var("techo", {{10, 6}});
  TCronVar* nivel = var("nivel");
  TPostOper* o = evaluar("acumularConPisoYTecho nivel inc piso techo 5");
  esperarFilas(nivel, {{8, 6}, {10, 6}, {10, 6}, {3, 6}, {0, 6}, {0, 6}, {2, 6}});
  // The input is rewritten with what was really applied: from 8 the 4 is cut to 2 by the ceiling
  // of 10, and from 3 the -5 is cut to -3 by the floor. Anything that reads inc afterwards sees
  // the cut values.
  esperarFilas(inc, {{3, 1}, {2, 0}, {0, 0}, {-7, 0}, {-3, 0}, {0, 0}, {2, 0}});
  // Again: the increments already cut give the same levels.
  o->Evaluar();
  esperarFilas(nivel, {{8, 6}, {10, 6}, {10, 6}, {3, 6}, {0, 6}, {0, 6}, {2, 6}});
}

// ---------------------------------------------------------------------------
// Across chronicles and reshaping.

TEST_F(PostOpersTest, CVaRYAcumulaciones) {
  std::vector<double> cien(100);
  std::iota(cien.begin(), cien.end(), 1.0);
  std::vector<double> desordenados = cien;
  std::shuffle(desordenados.begin(), desordenados.end(), std::mt19937(5));
  // Step 0 has the numbers 1 to 100 shuffled and step 1 has them in order, so a result that
  // depends on sorting can be told from one that does not.
  var("x", {desordenados, cien});
  TCronVar* c = var("c");
  struct {
    std::string parametros;
    double paso0;
  } const casos[] = {
      {"0.95 1 1", 97.5},  // k1 = trunc(94.55) = 94: the six largest
      {"1 0.95 1", 97.5},  // p1 > p2: the same
      {"0.95 1 -1", 3.5},  // descending: the six smallest
      {"0 1 1", 50.5},     // the mean
      {"0.5 0.5 1", 51},   // one order statistic: trunc(50)
  };
  // A fraction p picks position trunc(99p + 0.5) of the sorted row. For 0.95 and 1 these are 94
  // and 99, holding 95 to 100, with mean 97.5; in descending order the same positions hold 6 to 1,
  // with mean 3.5.
  for (const auto& k : casos) {
    SCOPED_TRACE(k.parametros);
    evaluar("CVaR c x " + k.parametros);
    ASSERT_EQ(c->nCronicas, 1);
    EXPECT_DOUBLE_EQ(c->valores[0][0], k.paso0);
  }
  // Unsorted use takes the row as it stands.
  evaluar("CVaR c x 0.95 1 0");
  EXPECT_DOUBLE_EQ(c->valores[1][0], 97.5);
  // The plain mean of positions 94 to 99 of the shuffled row. It also shows that the sorted cases
  // before did not reorder x itself.
  EXPECT_DOUBLE_EQ(c->valores[0][0], (desordenados[94] + desordenados[95] + desordenados[96] + desordenados[97] +
                                      desordenados[98] + desordenados[99]) /
                                         6);

  TCronVar* v = var("v", {{1, 2, 3}});
  var("s");
  // With T and 1 the running mean starts at the last chronicle: 3, then (3 + 2)/2 = 2.5, then 6/3
  // = 2. The first cell of the result holds the last chronicle's value.
  esperarFilas(evaluar("AcumCron s v T 1")->res, {{3, 2.5, 2}});
  // Without averaging, 0 adds from the first chronicle on: 1, 3, 6. The next line adds from the
  // last one back: 3, 5, 6.
  esperarFilas(evaluar("AcumCron s v F 0")->res, {{1, 3, 6}});
  esperarFilas(evaluar("AcumCron s v F 1")->res, {{3, 5, 6}});
  esperarFilas(evaluar("AcumCron s v F 2")->res, {{3, 5, 6}});  // other sentido: left as it was
  // The first cell written would overwrite v's 1, which is needed for the final mean, so the
  // operation has to read the row before it changes it.
  evaluar("AcumCron v v T 1");                                  // in place
  esperarFilas(v, {{3, 2.5, 2}});

  var("e", {{10, 20, 30, 40, 50}});
  TCronVar* w = var("w");
  // The bounds fall on position trunc(0.5 x 4 + 0.5) = 2 of the five, and both ends are included,
  // so equal fractions still leave one chronicle.
  evaluar("Enventanar w e 0.5 0.5");
  esperarFilas(w, {{30}});
  // Fractions given the wrong way round are swapped, which makes this the whole range.
  evaluar("Enventanar w e 1 0");
  esperarFilas(w, {{10, 20, 30, 40, 50}});
  evaluar("Enventanar w e 0.3 0.7");  // kIni trunc(1.7) = 1, kFin trunc(3.3) = 3
  esperarFilas(w, {{20, 30, 40}});
}

TEST_F(PostOpersTest, OrdenarYMonotonizar) {
  TCronVar* x = var("x", {{3, 1, 2}, {5, 6, 4}});
  TCronVar* y = var("y", {{30, 10, 20}, {50, 60, 40}});
  TCronVar* z = var("z", {{300, 100, 200, 7}, {500, 600, 400, 8}, {9, 9, 9, 9}});  // wider and longer
  // The order comes from x alone: its row 3 1 2 is sorted by taking positions 1, 2, 0, and y and z
  // are moved by the same positions. Cells of z beyond x's 3 chronicles or 2 steps stay where they
  // were.
  evaluar("MultiOrdenar x 3 y x z");
  esperarFilas(x, {{1, 2, 3}, {4, 5, 6}});
  esperarFilas(y, {{10, 20, 30}, {40, 50, 60}});
  esperarFilas(z, {{100, 200, 300, 7}, {400, 500, 600, 8}, {9, 9, 9, 9}});
  // An emptied list sorts the result alone.
  var("solo", {{2, 1}});
  esperarFilas(evaluar("MultiOrdenar solo 1 solo")->res, {{1, 2}});

  // Blocks of 4 steps over 10: steps 8 and 9 stay; the companion follows.
  Filas m(10), acomp(10);
  for (int i = 0; i < 10; ++i) {
    // Chronicle 0 runs through the digits in a mixed order and chronicle 1 simply rises, so the
    // two need different permutations. The companion's cells carry their original step, which
    // makes each move traceable.
    m[static_cast<size_t>(i)] = {static_cast<double>((i * 7) % 10), static_cast<double>(i)};
    acomp[static_cast<size_t>(i)] = {static_cast<double>(100 + i), static_cast<double>(200 + i)};
  }
  TCronVar* mono = var("mono", m);
  TCronVar* comp = var("comp", acomp);
  evaluar("monotonizar mono 1 comp 4 T");
  // Chronicle 0 holds 0 7 4 1 | 8 5 2 9 | 6 3.
  esperarFilas(mono, {{7, 3}, {4, 2}, {1, 1}, {0, 0}, {9, 7}, {8, 6}, {5, 5}, {2, 4}, {6, 8}, {3, 9}});
  // In the first block 7, 4, 1, 0 came from steps 1, 2, 3, 0, hence 101, 102, 103, 100; the rising
  // chronicle is just reversed, 203 to 200. The last two steps do not fill a block and keep their
  // order.
  esperarFilas(comp, {{101, 203},
                      {102, 202},
                      {103, 201},
                      {100, 200},
                      {107, 207},
                      {104, 206},
                      {105, 205},
                      {106, 204},
                      {108, 208},
                      {109, 209}});
}

TEST_F(PostOpersTest, PotenciaFirmeRecronizarYTransponer) {
  TCronVar* a = var("A", {{10, 30, 20}, {0, 0, 0}});
  TCronVar* b = var("B", {{5, 1, 3}, {0, 0, 0}});
  TCronVar* pf = var("pf");
  // The result has a column for each listed variable and one for the total: 20 + 3 = 23.
  evaluar("potenciaFirmeHidraulica pf 2 A B");
  // Totals 15 31 23; P = the sorted totals at trunc(0.95 x 2) = 1.
  esperarFilas(pf, {{20, 3, 23}, {0, 0, 0}});
  // The inputs are changed too, each sorted from high to low on its own: B's 5, which shared a
  // chronicle with A's 10, now stands with A's 30. The original pairing is lost for later
  // operations.
  esperarFilas(a, {{30, 20, 10}, {0, 0, 0}});
  esperarFilas(b, {{5, 3, 1}, {0, 0, 0}});

  // 5 steps x 3 chronicles by 2: cell (i, 3j + c) = input (2i + j, c); the fifth goes.
  Filas f(5);
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c) f[static_cast<size_t>(i)].push_back(10.0 * i + c);
  var("x", f, 24);
  TCronVar* rc = var("rc");
  evaluar("Recronizar rc x 2");
  EXPECT_EQ(rc->DurPaso_horas, 48);
  // Cell (1, 5) has i = 1, j = 1, c = 2, so it is step 3, chronicle 2 of the input: 32. Steps get
  // twice as long and chronicles twice as many.
  esperarFilas(rc, {{0, 1, 2, 10, 11, 12}, {20, 21, 22, 30, 31, 32}});

  TCronVar* t = var("t");
  evaluar("Transponer t x");
  ASSERT_EQ(t->nPasos, 3);
  EXPECT_EQ(t->valores[2], (std::vector<double>{2, 12, 22, 32, 42}));
  TCronVar* cuadrada = var("cuadrada", {{1, 2}, {3, 4}});
  // Input and output are the same variable, so a plain cell-by-cell copy would write 3 over the 2
  // before that 2 was moved.
  evaluar("Transponer cuadrada cuadrada");
  esperarFilas(cuadrada, {{1, 3}, {2, 4}});
}

// ---------------------------------------------------------------------------
// Time-step change.

TEST_F(PostOpersTest, CambioDePasoDeDiasASemanas) {
  // Two chronicles of 14 days; the second is the first times -1.
  const std::vector<double> dias = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7};
  Filas f;
  // The negated chronicle turns minimum into maximum, so the two codes check each other on the
  // same days.
  for (double d : dias) f.push_back({d, -d});
  var("d", f, 24);
  TCronVar* s = var("s");
  struct {
    // The code and the entry number. The days of the weeks add up to 25 and 43 for code 2, and
    // code 0 divides these by 7; codes 1 and 3 give the minimum and the maximum, and 4 takes one
    // entry, counted from 0. A negative entry or an unknown code leaves zeros.
    std::string codigo;
    Filas semanas;
  } const casos[] = {
      {"2 -1", {{25, -25}, {43, -43}}}, {"0 -1", {{25.0 / 7, -25.0 / 7}, {43.0 / 7, -43.0 / 7}}},
      {"1 -1", {{1, -9}, {3, -9}}},     {"3 -1", {{9, -1}, {9, -3}}},
      {"4 0", {{3, -3}, {6, -6}}},      {"4 2", {{4, -4}, {3, -3}}},
      {"4 6", {{2, -2}, {7, -7}}},      {"4 100", {{2, -2}, {7, -7}}},  // past the entries: the last
      {"4 -1", {{0, 0}, {0, 0}}},       {"7 -1", {{0, 0}, {0, 0}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    evaluar("cambioPasoDeTiempo s d 168 " + c.codigo);
    EXPECT_EQ(s->DurPaso_horas, 168);
    esperarFilas(s, c.semanas);
  }
  // Earlier code 5: the last entry of each week.
  r.version = 10;
  // The old code is read as an entry equal to the input's number of steps, 14, which lies past the
  // 7 entries of a week and so falls back to the last.
  evaluar("cambioPasoDeTiempo s d 168 5");
  esperarFilas(s, {{2, -2}, {7, -7}});
  // The version goes back to the current one before the next lines, whose two numbers would
  // otherwise be read by the old rules.
  r.version = TLectorVorpex3Defs::kVersionActual;
  // Equal steps copy.
  for (const char* codigo : {"0 -1", "1 -1", "2 -1", "3 -1"}) {
    SCOPED_TRACE(codigo);
    evaluar(std::string("cambioPasoDeTiempo s d 24 ") + codigo);
    esperarFilas(s, f);
  }
  // Minimum, maximum and entry never spread over shorter steps.
  for (const char* codigo : {"1 -1", "3 -1", "4 0"}) {
    SCOPED_TRACE(codigo);
    // Preparing to 12 h succeeds and the result is sized; the refusal comes only from Evaluar.
    TPostOper* o = op(std::string("cambioPasoDeTiempo s d 12 ") + codigo);
    EXPECT_EQ(falla([&] { o->Evaluar(); }),
              "CambioPasoDeTiempo ...las operaciones Primero, Ultimo, Minimo y Maximo no adminten reducir el paso en "
              "la implementación actual.");
  }
}

TEST_F(PostOpersTest, CambioDePasoDeSemanasAMeses) {
  var("unos", columna(std::vector<double>(10, 1.0)), 168);
  std::vector<double> quinta(10, 0.0);
  // Index 4 is the fifth week, from 672 to 840 h, the one that the end of the first month at 730 h
  // cuts in two.
  quinta[4] = 1;
  var("quinta", columna(quinta), 168);
  TCronVar* m = var("m");
  evaluar("cambioPasoDeTiempo m unos 730 2 -1");
  // Ten weeks are 1680 h, enough for two whole months of 730 h; the 220 h left over are dropped.
  // Each month gathers 730/168 weeks of 1.
  esperarFilas(m, columna({730.0 / 168, 730.0 / 168}), 1e-12);
  evaluar("cambioPasoDeTiempo m unos 730 0 -1");
  esperarFilas(m, columna({1, 1}), 1e-12);
  // The fifth week shares 58/168 and 110/168 of itself.
  evaluar("cambioPasoDeTiempo m quinta 730 2 -1");
  esperarFilas(m, columna({58.0 / 168, 110.0 / 168}), 1e-12);

  // Back to weeks: each whole week gets 168/730 of its month.
  var("meses", columna({730, 1460}), 730);
  TCronVar* sem = var("sem");
  evaluar("cambioPasoDeTiempo sem meses 168 2 -1");
  ASSERT_EQ(sem->nPasos, 8);  // trunc(2 x 730 / 168)
  EXPECT_NEAR(sem->valores[0][0], 168, 1e-9);
  // Week 4 runs from 672 to 840 h: 58 h of the first month, 110 of the second.
  EXPECT_NEAR(sem->valores[4][0], 58 + 110 * 2, 1e-9);
  EXPECT_NEAR(sem->valores[5][0], 336, 1e-9);
  evaluar("cambioPasoDeTiempo sem meses 168 0 -1");
  EXPECT_NEAR(sem->valores[0][0], 730, 1e-9);
  // The mean weights each month by the hours it shares with the week, 58 and 110 of the 168; in
  // week 0 only one month counts and its 730 comes through whole.
  EXPECT_NEAR(sem->valores[4][0], (58 * 730 + 110 * 1460) / 168.0, 1e-9);
}

TEST_F(PostOpersTest, CambioDePasoConservaLaEnergia) {
  std::mt19937 g(11);
  std::uniform_int_distribution<int> horas(1, 200), veces(1, 3);
  std::uniform_real_distribution<double> valor(-5, 5);
  for (int caso = 0; caso < 200; ++caso) {
    const int h1 = horas(g), h2 = horas(g);
    // The total can be conserved only if no tail is dropped. With 6 h to 4 h, lcm 12 gives n = 2
    // times veces, and 12 h make exactly 3 new steps.
    const int n = std::lcm(h1, h2) / h1 * veces(g);  // n x h1 is a multiple of h2
    SCOPED_TRACE(std::to_string(n) + " pasos de " + std::to_string(h1) + " h a " + std::to_string(h2) + " h");
    Filas f(static_cast<size_t>(n));
    double total = 0;
    // emplace_back returns the stored cell, so the same draw goes into the row and into the total.
    for (auto& fila : f) total += fila.emplace_back(valor(g));
    // The variables of the 200 cases pile up in one reader and are looked up by name, hence the
    // case number in each name.
    var("x" + std::to_string(caso), f, h1);
    var("c" + std::to_string(caso), columna(std::vector<double>(static_cast<size_t>(n), 2.5)), h1);
    var("y" + std::to_string(caso));
    TCronVar* y = evaluar("cambioPasoDeTiempo y" + std::to_string(caso) + " x" + std::to_string(caso) + " " +
                          std::to_string(h2) + " 2 -1")
                      ->res;
    ASSERT_EQ(y->nPasos, static_cast<int32_t>(int64_t{n} * h1 / h2));
    double suma = 0;
    for (const auto& fila : y->valores) suma += fila[0];
    // The tolerance grows with the total, as rounding in the sums does.
    EXPECT_NEAR(suma, total, 1e-9 * (1 + std::fabs(total)));
    evaluar("cambioPasoDeTiempo y" + std::to_string(caso) + " c" + std::to_string(caso) + " " + std::to_string(h2) +
            " 0 -1");
    // A time-weighted mean of a constant must give that constant, however the old steps are cut.
    for (const auto& fila : y->valores) ASSERT_NEAR(fila[0], 2.5, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// The run.

TEST_F(PostOpersTest, EvaluarPreparaLoQueFaltaEnOrden) {
  var("x", {{1, 2}, {3, 4}});
  TCronVar* d = var("d");
  TCronVar* e = var("e");
  var("k");
  // A chain left unprepared: e takes its shape from d, and d from x. Preparing therefore has to
  // follow the list's order, as no operation can size its result before its input has a shape.
  op("CrearConstateReal k 2", false);
  op("restaCronVars d x k", false);
  op("cronVarPorReal e d 10", false);
  EXPECT_EQ(d->nPasos, -1);
  EvaluarPostOpers(r);
  esperarFilas(d, {{-1, 0}, {1, 2}});
  esperarFilas(e, {{-10, 0}, {10, 20}});
  for (const auto& o : r.postOpers) EXPECT_TRUE(dynamic_cast<TPostOper*>(o.get())->preparada);
  // A second run evaluates again from the inputs' current values.
  r.cronVars[0]->valores[0][0] = 5;
  EvaluarPostOpers(r);
  // The 5 goes down the chain: 5 - 2 = 3 in d, then 30 in e. Being prepared already does not keep
  // an operation from being evaluated again.
  EXPECT_EQ(e->valores[0][0], 30);
}

TEST_F(PostOpersTest, UnaPlantillaLeidaConSusArchivosCerrados) {
  pruebas::CarpetaTemporal tmp;
  const std::string ruta = tmp / "p.txt";
  pruebas::escribirArchivo(ruta,
                           "VERSION=17\n+Vorpex\np.xlt\n-Vorpex\n+Fechas\n2021-01-01\n2021-01-04\n-Fechas\n"
                           "+Indices\n-Indices\n+CronVars\nx\nk\n\"y z\"\n-CronVars\n+CronOpers\n-CronOpers\n"
                           "+PostOpers\nCrearConstateReal k 2\nrestaCronVars \"y z\" x k\n-PostOpers\n"
                           "+PrintCronVars\n-PrintCronVars\n");
  r.LeerDefiniciones(ruta, false, false);
  ASSERT_EQ(r.postOpers.size(), 2u);
  EXPECT_EQ(r.lineas[19], r.tags.TagDe(r.postOpers[1].get()));
  EXPECT_EQ(r.postOpers[1]->DefinicionStr(), "restaCronVars\t\"y z\"\tx\tk");
  // The chronicle operations would fill x.
  TCronVar* x = r.cronVars[0].get();
  // Two chronicles of three steps; it must be sized before the run, since "y z" takes its shape
  // from x.
  x->inicializar(2, 3, 44197, 24);
  x->valores = {{1, 2}, {3, 4}, {5, 6}};
  EvaluarPostOpers(r);
  esperarFilas(r.cronVars[2].get(), {{-1, 0}, {1, 2}, {3, 4}});

  // A refused line names the template's line.
  pruebas::escribirArchivo(ruta,
                           "VERSION=17\n+Vorpex\np.xlt\n-Vorpex\n+Fechas\n2021-01-01\n2021-01-04\n-Fechas\n"
                           "+Indices\n-Indices\n+CronVars\nx\n-CronVars\n+CronOpers\n-CronOpers\n"
                           "+PostOpers\nmaximo x 0\n-PostOpers\n+PrintCronVars\n-PrintCronVars\n");
  const std::string m = falla([&] { r.LeerDefiniciones(ruta, false, false); });
  EXPECT_NE(m.find("PostOper: maximo necesita al menos una CronVar y el parámetro 3 da 0, leyendo la línea 17"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("Leyendo PostOpers, en la Línea 17"), std::string::npos) << m;
}
