// The simulation run: discounting of the chronicle costs against the closed
// form, the results file read back by its own parser, file names, a stop
// request, a failing step, refused inputs and the order of the run events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>

#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;
namespace fs = std::filesystem;

namespace {

// K and KAux differ so that a result computed with the wrong one of the two cost functions shows
// up as a wrong number instead of passing unnoticed.
constexpr NReal K = 1000.0;    // the room's constant future cost
constexpr NReal KAux = 250.0;  // the auxiliary one

// A cell that does not parse marks the test as failed through ADD_FAILURE but does not stop it, so
// the caller still gets a value back and the remaining checks run and report too.
double num(const std::string& celda) {
  double x = 0.0;
  if (!TryStrToFloat(celda, x)) ADD_FAILURE() << "no es un número: \"" << celda << "\"";
  return x;
}

// The values of a line of the chronicle-cost file after its label.
std::vector<double> valoresDeLinea(const std::string& linea) {
  // Cell 0 is the label, so the values start at cell 1. A line with a label and nothing else gives
  // an empty vector, which is why callers that depend on the count check its size.
  TFila c = celdas(linea);
  std::vector<double> r;
  for (size_t i = 1; i < c.size(); ++i) r.push_back(num(c[i]));
  return r;
}

// Lists one level of the folder, with subfolders appearing by name. The names are sorted because
// the iterator promises no order and the tests compare whole listings with ==. A folder that
// cannot be opened gives an empty list, since the error goes to ec and not to an exception.
std::vector<std::string> nombresEn(const fs::path& carpeta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Sum of q^0 .. q^(S-1).
double serie(double q, int S) { return (1.0 - std::pow(q, S)) / (1.0 - q); }

// A plant that fails reading its results at one step of one chronicle.
class TTermicaQueFalla : public TTermicaDespacho {
 public:
  using TTermicaDespacho::TTermicaDespacho;
  // With these defaults chronicle 1 is complete and chronicle 2 has two steps behind it when the
  // failure comes, so a test can tell finished work from half-done work.
  int32_t cronica = 2, paso = 3;
  void LeerResultados(const TLectorSolucion& s, int32_t i) override {
    // The throw comes before the base class reads anything, so the failing step leaves no results
    // of this plant.
    if (globs->kCronica == cronica && globs->kPaso == paso)
      throw std::runtime_error("TTermicaQueFalla: falla en el paso " + std::to_string(paso));
    TTermicaDespacho::LeerResultados(s, i);
  }
};

// googletest builds a new fixture for each test, so the folder and the alert list start empty. Two
// rooms made by sala() in one test share the same folder, which the master and worker tests rely
// on.
class SimulacionTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDeSala(); }

  std::unique_ptr<TSalaDeJuego> sala(int32_t nPasos, int32_t nCronicas) {
    auto s = salaDeSimulacion(tmp.ruta.string(), nPasos, nCronicas);
    // The handler keeps a pointer to the fixture, so a room must not outlive it. The tests hold
    // their rooms in local variables, which are destroyed before the fixture is.
    s->globs_->setProcAlerta([this](const std::string& t) { alertas.push_back(t); });
    s->globs_->activarAlertas();
    return s;
  }
  std::string ruta(const std::string& nombre) const { return tmp / nombre; }
  std::vector<std::string> archivoCostos(const TSalaDeJuego& s) {
    return lineas(leerArchivo(s.nombreArchivoSimCosto()));
  }

  CarpetaTemporal tmp;
  std::vector<std::string> alertas;
};

// ---------------------------------------------------------------------------
// Discounting: CPDirecto is 1 at every step, so each chronicle's total is
// (1 - q^S) / (1 - q) + q^S K, q = fActPaso and S the saved steps.

TEST_F(SimulacionTest, DescuentoDeLaCronicaContraLaFormaCerrada) {
  // One combination of future cost and save date. pasosAntesDeGuardar counts the steps simulated
  // before results begin to be kept.
  struct Caso {
    const char* nombre;
    bool conCF;
    int32_t pasosAntesDeGuardar;
  };
  const Caso casos[] = {{"con CF, todo guardado", true, 0},
                        {"con CF, guarda dos pasos tarde", true, 2},
                        {"sin CF", false, 0},
                        {"sin CF, guarda dos pasos tarde", false, 2}};
  constexpr int32_t nPasos = 5;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto s = sala(nPasos, 2);
    TGlobs& g = *s->globs_;
    g.tasaDeActualizacion = 2.0;  // a visible discount over five days
    if (c.conCF) g.adminEstados = cfConstante(nPasos, K);
    // Steps last one day, so adding n days to the start date skips n steps. With 2, saving starts
    // at step 3 and S = 5 - 2 = 3.
    g.fechaGuardaSim = TFecha(g.fechaIniSim.dt + c.pasosAntesDeGuardar);
    // The range 0, 0 stands for the whole run: the results file read below is named for chronicles
    // 1 to 2.
    const NReal esperado = s->Simular(0, true, 0, 0);

    const double q = g.fActPaso;
    // serie() divides by 1 - q, and with q close to 1 a run that forgot to discount would be hard
    // to tell from a correct one. The factor is read after the run because the rate was changed
    // once the room was built.
    ASSERT_LT(q, 0.999);
    const int S = nPasos - c.pasosAntesDeGuardar;
    // Discounting counts from the first saved step and not from the start of the run. With S = 3
    // the direct part is 1 + q + q^2 and the future part is q^3 times 1000.
    const double directo = serie(q, S), futuro = c.conCF ? std::pow(q, S) * K : 0.0;
    // The room reports costs in millions, while the closed form is in plain units, hence the
    // factor 1e6.
    EXPECT_NEAR(esperado * 1e6, directo + futuro, 1e-9);
    EXPECT_NEAR(s->costoEsperadoSim * 1e6, directo + futuro, 1e-9);

    const std::vector<std::string> costos = archivoCostos(*s);
    // Lines are picked by position below, so the count is asserted first: index 8 holds the direct
    // costs and index 9 the discounted future costs, one value per chronicle. Nothing random
    // enters these costs, so both chronicles must give the same figure.
    ASSERT_EQ(costos.size(), 12u);
    for (double v : valoresDeLinea(costos[8])) EXPECT_NEAR(v * 1e6, directo, 1e-9);
    for (double v : valoresDeLinea(costos[9])) EXPECT_NEAR(v * 1e6, futuro, 1e-9);

    // The steps before the save date are simulated, neither written nor
    // counted; the first saved one is step 3.
    const TArchivoResultados r = leerResultados(s->nombreArchivoResultados(0, 1, 2));
    ASSERT_EQ(r.bloques.size(), 2u);
    for (const TBloqueCronica& b : r.bloques) {
      ASSERT_EQ(b.filas.size(), static_cast<size_t>(S));
      EXPECT_EQ(b.filas[0][0], std::to_string(c.pasosAntesDeGuardar + 1));
    }
  }
}

// ---------------------------------------------------------------------------
// The results file, read back.

TEST_F(SimulacionTest, ArchivoDeResultadosLeidoDeVuelta) {
  for (const bool conAux : {false, true}) {
    SCOPED_TRACE(conAux ? "con CFaux" : "sin CFaux");
    // Both passes write files with the same names, so each has a folder of its own and the second
    // cannot read what the first left.
    CarpetaTemporal carpeta;
    auto s = salaDeSimulacion(carpeta.ruta.string(), 4, 3);
    s->RandSeed_SincronizarAlInicioDeCadaCronica = true;
    TGlobs& g = *s->globs_;
    g.adminEstados = cfConstante(4, K);
    if (conAux) {
      // The auxiliary function reaches the room through a file, so this also exercises saving and
      // loading it. KAux must come back in the CFaux column and in the auxiliary totals.
      cfConstante(4, KAux)->GuardarEnArchivo(carpeta / "aux.bin");
      s->archivoCFaux = std::make_unique<TArchiRef>(carpeta / "aux.bin");
    }
    s->SimularSala(0, -1);

    const TArchivoResultados r = leerResultados(carpeta / "vorpex_31_Base_d00001a00003h0.xlt");
    using F = TFila;
    // Nine fixed lines plus one for each of the three actors, which is why the actor lines are
    // read from index 9 on.
    ASSERT_EQ(r.encabezado.size(), 12u);
    EXPECT_EQ(r.encabezado[0], (F{"Versión del simulador:", "_176"}));
    ASSERT_EQ(r.encabezado[1].size(), 2u);
    EXPECT_EQ(r.encabezado[1][0], "Inicio simulación: ");
    // The start time differs from run to run, so just its shape is checked: a date, with hours and
    // minutes optional.
    EXPECT_TRUE(std::regex_match(r.encabezado[1][1], std::regex(R"(\d{4}-\d\d-\d\d( \d\d:\d\d)?)")));
    EXPECT_EQ(r.encabezado[2], (F{"FechaIniSim:", "2021-01-01", "FechaFinSim:", "2021-01-05"}));
    EXPECT_EQ(r.encabezado[3], (F{"NCronicas:", "3"}));
    EXPECT_EQ(r.encabezado[4], (F{"NPasos:", "4"}));
    EXPECT_EQ(r.encabezado[5], (F{"NPostes:", "1"}));
    // Cells are compared as text, so the leading space and the sixteen decimals are part of what
    // is expected for the 24 hour band.
    EXPECT_EQ(r.encabezado[6], (F{"DurPos[h]:", " 2.4000000000000000E+001"}));
    EXPECT_EQ(r.encabezado[7], (F{"NActores:", "3"}));
    EXPECT_EQ(r.encabezado[8], (F{"Nombre", "Tipo de actor", "Información adicional"}));
    const char* actores[] = {"N", "D", "T"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(r.encabezado[9 + i].size(), 3u);
      EXPECT_EQ(r.encabezado[9 + i][0], actores[i]);
    }

    // The room's own columns close each of the four heading lines. An auxiliary function adds one
    // of them, CFaux, in second place, so there are six instead of five and those after it move
    // one place right.
    const F sala0 = conAux ? F{"-", "-", "-", "-", "-", "-"} : F{"-", "-", "-", "-", "-"};
    const F sala1 =
        conAux ? F{"[USD]", "[USD]", "[USD]", "[USD]", "[USD]", "[u]"} : F{"[USD]", "[USD]", "[USD]", "[USD]", "[u]"};
    const F sala2 = conAux ? F{"CF_AlInicioDelPaso", "CFaux", "CPDirecto", "UPDirecta", "CPSimplex", "cntIterPaso"}
                           : F{"CF_AlInicioDelPaso", "CPDirecto", "UPDirecta", "CPSimplex", "cntIterPaso"};
    const F sala3 = conAux ? F{"0", "0", "0", "0", "0", "0"} : F{"0", "0", "0", "0", "0"};
    const size_t nSala = sala0.size();
    // One digit, eleven decimals and an exponent: twelve significant digits.
    const std::regex r12(R"(-?\d\.\d{11}E[+-]\d+)");

    ASSERT_EQ(r.bloques.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
      SCOPED_TRACE("crónica " + std::to_string(b + 1));
      const TBloqueCronica& blq = r.bloques[b];
      // With RandSeed_SincronizarAlInicioDeCadaCronica set, the seed is the room's 31 plus the
      // chronicle number: 32, 33 and 34 for the three blocks.
      EXPECT_EQ(blq.cronica, (F{"CRONICA:", std::to_string(b + 1), "SemillaAleatoria:", std::to_string(31 + b + 1)}));
      const size_t n = blq.cabeza[0].size();
      // Besides the step and date columns and the room's own there must be at least one actor
      // column. This also keeps n - nSala from wrapping round, as both are unsigned.
      ASSERT_GT(n, 2 + nSala);
      for (const F& h : blq.cabeza) ASSERT_EQ(h.size(), n);
      EXPECT_EQ(F(blq.cabeza[0].begin(), blq.cabeza[0].begin() + 2), (F{"-", "-"}));
      EXPECT_EQ(F(blq.cabeza[3].begin(), blq.cabeza[3].begin() + 2), (F{"Paso", "FechaInicioDelPaso"}));
      // The room's headings are compared counting from the end of the line, so the test does not
      // depend on how many columns the actors write.
      const F* esperadas[] = {&sala0, &sala1, &sala2, &sala3};
      for (size_t h = 0; h < 4; ++h)
        EXPECT_EQ(F(blq.cabeza[h].end() - static_cast<ptrdiff_t>(nSala), blq.cabeza[h].end()), *esperadas[h]);

      // The plant's "cdp" column, found by its owner and name, holds its
      // step cost in every row: columns are where the header says.
      size_t colCdpT = 0;
      // The search starts at column 2, after the step and its date, so 0 is free to mean that the
      // column was not found.
      for (size_t c = 2; c < n; ++c)
        if (blq.cabeza[0][c] == "T" && blq.cabeza[2][c] == "cdp") colCdpT = c;
      ASSERT_NE(colCdpT, 0u);

      ASSERT_EQ(blq.filas.size(), 4u);
      for (size_t p = 0; p < 4; ++p) {
        const F& fila = blq.filas[p];
        ASSERT_EQ(fila.size(), n);
        EXPECT_EQ(fila[0], std::to_string(p + 1));
        // Pasting the digit after "2021-01-0" gives a valid date because there are just four daily
        // steps.
        EXPECT_EQ(fila[1], "2021-01-0" + std::to_string(p + 1));
        EXPECT_NEAR(num(fila[colCdpT]), 1.0, 1e-9);
        const size_t c0 = n - nSala;
        // The condition c + 1 < n leaves out the last column, cntIterPaso, which is a plain
        // integer and is compared as the text "1" below.
        for (size_t c = c0; c + 1 < n; ++c) EXPECT_TRUE(std::regex_match(fila[c], r12)) << fila[c];
        // The column holds the future cost without discount: the function is constant, so it is K
        // at the start of the first step and of the last alike.
        EXPECT_NEAR(num(fila[c0]), K, 1e-9);
        if (conAux) {
          EXPECT_NEAR(num(fila[c0 + 1]), KAux, 1e-9);
        }
        // Skips CFaux when it is there: CPDirecto is the third of the room's columns with an
        // auxiliary function and the second without.
        const size_t cp = c0 + (conAux ? 2 : 1);
        EXPECT_NEAR(num(fila[cp]), 1.0, 1e-9);      // CPDirecto
        EXPECT_NEAR(num(fila[cp + 1]), 0.0, 1e-9);  // UPDirecta
        EXPECT_NEAR(num(fila[cp + 2]), 1.0, 1e-9);  // CPSimplex
        EXPECT_EQ(fila[n - 1], "1");
      }
    }
    // A run that reaches its end closes the file with these two entries. One that fails leaves
    // none, as the failing-step test checks.
    ASSERT_EQ(r.cierre.size(), 2u);
    EXPECT_EQ(r.cierre[0], "Fin simulación:");

    // The auxiliary total of each chronicle: its direct cost plus the
    // discounted auxiliary value (0 without one); and the function is
    // released afterwards.
    const std::vector<std::string> costos = lineas(leerArchivo(carpeta / "simcosto_31x3_Base.xlt"));
    ASSERT_EQ(costos.size(), 12u);
    const double q = g.fActPaso;
    // This line is read from its first cell, with no label skipped. With the auxiliary function
    // the expected figure is 1 + q + q^2 + q^3 + q^4 times 250.
    EXPECT_NEAR(num(celdas(costos[4])[0]) * 1e6, conAux ? serie(q, 4) + std::pow(q, 4) * KAux : 0.0, 1e-9);
    EXPECT_EQ(s->CFauxiliar, nullptr);
    EXPECT_FALSE(g.evaluandoCFAux);
  }
}

// Chronicle numbers are padded with zeros to five digits and longer ones are written whole, so 1
// gives 00001 and 123456 stays as it is. The number after h is the first argument.
TEST_F(SimulacionTest, NombresDelArchivoDeResultados) {
  auto s = sala(3, 100);
  struct Caso {
    int32_t ini, fin, hilo;
    const char* nombre;
  };
  const Caso casos[] = {{1, 100, 0, "vorpex_31_Base_d00001a00100h0.xlt"},
                        {5, 7, 0, "vorpex_31_Base_d00005a00007h0.xlt"},
                        {123456, 123460, 2, "vorpex_31_Base_d123456a123460h2.xlt"}};
  // The file name is appended to dirResultadosCorrida with nothing between them, so that folder
  // has to end in a separator.
  for (const Caso& c : casos)
    EXPECT_EQ(s->nombreArchivoResultados(c.hilo, c.ini, c.fin), s->dirResultadosCorrida + c.nombre);
}

TEST_F(SimulacionTest, RangoDeCronicasCincoASiete) {
  auto s = sala(2, 10);
  s->Simular(0, true, 5, 7);
  // The run replaces the 10 chronicles the room was built with by the length of the range, 7 - 5 +
  // 1 = 3. That count also goes into the cost file's name, simcosto_31x3.
  EXPECT_EQ(s->globs_->NCronicasSim, 3);
  const TArchivoResultados r = leerResultados(ruta("vorpex_31_Base_d00005a00007h0.xlt"));
  ASSERT_EQ(r.bloques.size(), 3u);
  // The blocks keep the real chronicle numbers 5, 6 and 7 and are not renumbered from 1.
  for (size_t b = 0; b < 3; ++b) EXPECT_EQ(r.bloques[b].cronica[1], std::to_string(5 + b));
  // The room's own accumulators hold exactly these three.
  const std::vector<std::string> costos = lineas(leerArchivo(ruta("simcosto_31x3_Base.xlt")));
  ASSERT_EQ(costos.size(), 12u);
  EXPECT_EQ(valoresDeLinea(costos[8]).size(), 3u);
  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_TERMINADA);
}

TEST_F(SimulacionTest, GuardaDespuesDelUltimoPasoDejaBloquesSinFilas) {
  auto s = sala(3, 2);
  // One day past the end of the run, so no step reaches the save date. Each chronicle still writes
  // its headings, and the expected cost is 0 because no step is counted and the room has no future
  // cost.
  s->globs_->fechaGuardaSim = TFecha(s->globs_->fechaFinSim.dt + 1);
  s->Simular(0, true, 0, 0);
  const TArchivoResultados r = leerResultados(s->nombreArchivoResultados(0, 1, 2));
  ASSERT_EQ(r.bloques.size(), 2u);
  for (const TBloqueCronica& b : r.bloques) {
    EXPECT_EQ(b.cabeza.size(), 4u);
    EXPECT_TRUE(b.filas.empty());
  }
  EXPECT_EQ(r.cierre.size(), 2u);
  EXPECT_NEAR(s->costoEsperadoSim, 0.0, 1e-15);
}

// A worker copy writes its range into its master's accumulators, at the
// chronicles' own places, and leaves the summary and the cost file to the
// master.
TEST_F(SimulacionTest, CopiaDeTrabajoEscribeEnLosAcumuladoresDeSuMaestra) {
  auto maestra = sala(3, 10);
  auto copia = sala(3, 10);
  copia->salaMaestra = maestra.get();
  // idHilo is 2 while Simular receives 1 below. The results file is expected to end in h1, so its
  // name follows the argument and not idHilo.
  copia->globs_->idHilo = 2;
  // The master's accumulators must exist before the copy runs, with room for the master's ten
  // chronicles and not just for the copy's three.
  maestra->acumuladores = std::make_unique<TAcumuladores_Sim>(*maestra->globs_, 10);
  copia->Simular(1, true, 4, 6);

  const TAcumuladores_Sim& a = *maestra->acumuladores;
  const double t3 = serie(copia->globs_->fActPaso, 3);
  for (int32_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const bool suya = k >= 4 && k <= 6;
    // Chronicle k is kept at index k - 1, so the range 4 to 6 fills indexes 3 to 5. The other
    // places must stay open and at zero, or a worker would spoil the results of another.
    EXPECT_EQ(a.cerrada[static_cast<size_t>(k - 1)], suya ? 1 : 0);
    // The accumulators hold plain units, so there is no factor 1e6 here as there is for the
    // summary values.
    EXPECT_NEAR(a.costoTotal[static_cast<size_t>(k - 1)], suya ? t3 : 0.0, 1e-12);
  }
  EXPECT_TRUE(fs::exists(ruta("vorpex_31_Base_d00004a00006h1.xlt")));
  EXPECT_FALSE(fs::exists(copia->nombreArchivoSimCosto()));
  EXPECT_EQ(copia->costoEsperadoSim, 0.0);
  EXPECT_NE(maestra->acumuladores, nullptr);  // the master's stay for its summary
}

// Each chronicle's end-of-chronicle state file, when the room asks for it.
TEST_F(SimulacionTest, ArchivosDeEstadoDeFinDeCronica) {
  // Writes a single line with its name and the chronicle number. The files are compared whole, so
  // the test also shows that nothing else in this room adds text to them.
  class TDemandaConEstado : public TDemandaDespacho {
   public:
    using TDemandaDespacho::TDemandaDespacho;
    void EscribirEstadoFinCronica(std::ostream& f) override { f << nombre << '\t' << globs->kCronica << '\n'; }
  };
  auto s = sala(2, 2);
  s->flg_ImprimirArchivos_Estado_Fin_Cron = true;
  // A new actor goes into two lists: agregarA takes it over for the list of its kind and returns a
  // reference, and its address is then added to listaDeActores. The tests that add actors do both.
  s->listaDeActores.Add(&agregarA(*s->dems, std::make_unique<TDemandaConEstado>(
                                                "DE", static_cast<TNodo*>(s->nods->getItem(0)), TDAofNReal{0.0}, 1.0)));
  // The state files depend on their own flag: they are expected here even though the second
  // argument, which turns on the run's results files, is false.
  s->Simular(0, false, 0, 0);
  EXPECT_EQ(leerArchivo(ruta("estado_fin_cron_31x1_Base.xlt")), "DE\t1\n");
  EXPECT_EQ(leerArchivo(ruta("estado_fin_cron_31x2_Base.xlt")), "DE\t2\n");
}

// With Calcular_EmisionesCO2 a run that writes files writes the CO2 file
// too: one year row per chronicle, from the plants' dispatched power. A
// worker's file carries its range and number, so workers never share one.
TEST_F(SimulacionTest, EmisionesCO2DeLaCorrida) {
  // Shared by the single room and the worker copy below, so that both calculate emissions on the
  // same set of five plants.
  auto conPlantas = [](TSalaDeJuego& s) {
    s.globs_->Calcular_EmisionesCO2 = true;
    s.globs_->FactorEmisiones_MargenOperativoTipo = 1;
    auto* t = static_cast<TGenerador*>(s.gens->getItem(0));
    t->TonCO2xMWh = 0.5;
    t->LowCostMustRun = false;
    // Four idle plants more: the build margin needs five.
    for (int i = 0; i < 4; ++i) {
      auto& g = agregarA(*s.gens, std::make_unique<TTermicaDespacho>(
                                      "R" + std::to_string(i), static_cast<TNodo*>(s.nods->getItem(0)), 90.0, 1.0));
      g.LowCostMustRun = false;
      g.TonCO2xMWh = 1.0;
      s.listaDeActores.Add(&g);
    }
  };
  auto s = sala(4, 2);
  conPlantas(*s);
  s->Simular(0, true, 0, 0);
  EXPECT_EQ(s->calculadorCO2, nullptr);
  const std::vector<std::string> l = lineas(leerArchivo(ruta("vorpex_CO2_31x2.xlt")));
  ASSERT_EQ(l.size(), 2u * 5u);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c + 1);
    EXPECT_TRUE(l[1 + 5 * c].starts_with("CRONICA:\t" + std::to_string(c + 1) + "\t")) << l[1 + 5 * c];
    const TFila nombres = celdas(l[3 + 5 * c]), fila = celdas(l[4 + 5 * c]);
    ASSERT_EQ(fila.size(), nombres.size());
    EXPECT_EQ((TFila{nombres[2], nombres[3]}), (TFila{"T", "R0"}));
    // The year and the hours simulated in it: four steps of 24 hours make 96.
    EXPECT_EQ((TFila{fila[0], fila[1]}), (TFila{"2021", "96"}));
    EXPECT_NEAR(num(fila[2]), 4 * 24.0, 1e-9);           // T: 1 MW over four days
    // Columns 2 to 6 hold the energy of the five plants and the next five their emissions, so T's
    // are at 2 + 5. It generates 96 MWh at 0.5 tonnes each, which gives 48.
    EXPECT_NEAR(num(fila[2 + 5]), 4 * 12.0, 1e-9);       // its emissions
    // Total emissions over total energy, 48 / 96 = 0.5. The idle plants have a factor of 1.0 but
    // generate nothing, so they do not move the average.
    EXPECT_NEAR(num(fila[2 + 10 + 5 + 1]), 0.5, 1e-12);  // EF_OM_Simple
  }

  auto maestra = sala(4, 10);
  auto copia = sala(4, 10);
  conPlantas(*copia);
  copia->salaMaestra = maestra.get();
  maestra->acumuladores = std::make_unique<TAcumuladores_Sim>(*maestra->globs_, 10);
  copia->Simular(1, true, 3, 4);
  // The range 3 to 4 gives x2 in the name, followed by d3a4 without zero padding and h1.
  EXPECT_TRUE(fs::exists(ruta("vorpex_CO2_31x2_d3a4h1.xlt")));
}

// ---------------------------------------------------------------------------
// A stop request and a failing step.

TEST_F(SimulacionTest, DetenidaEnLaCuartaCronicaCuentaCuatro) {
  auto s = sala(3, 10);
  TSalaDeJuego* ps = s.get();
  // The callback receives the globals as const, so it raises the stop flag through the room
  // pointer. The request arrives as step 2 of chronicle 4 starts and that step is still completed,
  // which is why the fourth block has two rows.
  s->globs_->procSimInicioPaso = [ps](const TGlobs& g) {
    if (g.kCronica == 4 && g.kPaso == 2) ps->globs_->abortar = true;
  };
  s->Simular(0, true, 0, 0);
  const double q = s->globs_->fActPaso;

  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_TERMINADA);
  // The file keeps the name of the range asked for, 1 to 10, although the run stopped at chronicle
  // 4.
  const TArchivoResultados r = leerResultados(s->nombreArchivoResultados(0, 1, 10));
  ASSERT_EQ(r.bloques.size(), 4u);
  EXPECT_EQ(r.bloques[3].filas.size(), 2u);
  EXPECT_EQ(r.cierre.size(), 2u);

  // Measures over the four chronicles run: three of three steps, the last
  // of two; never zeros for the six not run.
  const double t3 = serie(q, 3), t2 = serie(q, 2);
  // The divisor is the number of chronicles run. If q were 1 this would be (3 * 3 + 2) / 4 = 2.75,
  // whereas dividing by the ten requested would give 1.1.
  EXPECT_NEAR(s->costoEsperadoSim * 1e6, (3 * t3 + t2) / 4, 1e-9);
  EXPECT_NEAR(s->VaRSim * 1e6, t3, 1e-9);
  EXPECT_NEAR(s->CVaRSim * 1e6, t3, 1e-9);
  const std::vector<std::string> costos = archivoCostos(*s);
  ASSERT_EQ(costos.size(), 12u);
  const std::vector<double> ordenados = valoresDeLinea(costos[6]);
  ASSERT_EQ(ordenados.size(), 4u);
  EXPECT_NEAR(ordenados[0] * 1e6, t2, 1e-9);
  ASSERT_EQ(alertas.size(), 1u);
  EXPECT_NE(alertas[0].find("4 de 10"), std::string::npos) << alertas[0];
}

TEST_F(SimulacionTest, DetenidaAntesDeLaPrimeraCronica) {
  auto s = sala(3, 10);
  // Set before the run starts, and Simular does not clear it on entry, so no chronicle runs. The
  // run still counts as finished: it closes its results file and leaves the three measures at
  // zero.
  s->globs_->abortar = true;
  s->Simular(0, true, 0, 0);
  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_TERMINADA);
  // With no chronicles this single line is the whole cost file, in place of the usual twelve.
  EXPECT_EQ(leerArchivo(s->nombreArchivoSimCosto()), "--- ERRRO --- NCronicas: 0\n");
  EXPECT_EQ(s->costoEsperadoSim, 0.0);
  EXPECT_EQ(s->VaRSim, 0.0);
  EXPECT_EQ(s->CVaRSim, 0.0);
  const TArchivoResultados r = leerResultados(s->nombreArchivoResultados(0, 1, 10));
  EXPECT_TRUE(r.bloques.empty());
  EXPECT_EQ(r.cierre.size(), 2u);
  ASSERT_EQ(alertas.size(), 1u);
  EXPECT_NE(alertas[0].find("0 de 10"), std::string::npos) << alertas[0];
}

// A failed run's rows stay in its temporary, named in a warning; no file under
// the results file's name.
TEST_F(SimulacionTest, PasoQueFallaDejaLasFilasEnElTemporalYRestauraTodo) {
  auto s = sala(4, 3);
  s->listaDeActores.Add(&agregarA(
      *s->gens, std::make_unique<TTermicaQueFalla>("TF", static_cast<TNodo*>(s->nods->getItem(0)), 500.0, 1.0)));
  TGlobs& g = *s->globs_;
  g.adminEstados = cfConstante(4, K);
  // A plain pointer to the room's own cost function, compared after the failure to make sure that
  // the same object, and not the auxiliary one, is back in place.
  const TAdminEstados* propia = g.adminEstados.get();
  cfConstante(4, KAux)->GuardarEnArchivo(ruta("aux.bin"));
  s->archivoCFaux = std::make_unique<TArchiRef>(ruta("aux.bin"));
  // The number formats in force before the run. They must be the same afterwards even though the
  // run leaves by an exception.
  const TFormatosRegionales antes = formatosEnVigor();
  std::vector<std::string> advertencias;
  TSumideroAdvertencias sumidero;
  sumidero.advertencia = [&](const std::string& a) { advertencias.push_back(a); };
  g.setSumidero(sumidero);

  try {
    s->SimularSala(0, -1);
    FAIL() << "la simulación debía fallar";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("TTermicaQueFalla: falla en el paso 3"), std::string::npos) << e.what();
  }
  EXPECT_EQ(g.estado, CES_SIMULACION_ABORTADA);
  const std::string nombre = s->nombreArchivoResultados(0, 1, 3);
  EXPECT_FALSE(fs::exists(nombre));
  std::vector<std::string> temporales;
  // The temporary's name is the final one followed by .tmp and a suffix that changes with the run,
  // so it is looked for by its beginning.
  for (const std::string& n : nombresEn(tmp.ruta))
    if (n.starts_with(fs::path(nombre).filename().string() + ".tmp")) temporales.push_back(tmp / n);
  ASSERT_EQ(temporales.size(), 1u);
  ASSERT_EQ(advertencias.size(), 1u);
  EXPECT_NE(advertencias[0].find("quedaron en " + temporales[0]), std::string::npos) << advertencias[0];
  const TArchivoResultados r = leerResultados(temporales[0]);
  // Chronicle 1 is complete and chronicle 2 stops at step 3, so its block has the two rows before
  // it. The closing entries are missing because the run did not reach its end.
  ASSERT_EQ(r.bloques.size(), 2u);
  EXPECT_EQ(r.bloques[1].filas.size(), 2u);
  EXPECT_TRUE(r.cierre.empty());
  EXPECT_FALSE(fs::exists(s->nombreArchivoSimCosto()));
  // Nothing borrowed is left behind.
  EXPECT_EQ(s->CFauxiliar, nullptr);
  EXPECT_EQ(g.adminEstados.get(), propia);
  EXPECT_FALSE(g.evaluandoCFAux);
  EXPECT_EQ(s->calculadorCO2, nullptr);
  EXPECT_EQ(s->acumuladores, nullptr);
  EXPECT_EQ(formatosEnVigor(), antes);
}

// The results folder as a run finds it. Links placed at the results and
// summary files' names are replaced, not written through; the temporaries of
// a dead run and this seed's and scenario's older summaries go, other
// runs' files stay; a folder another run holds is refused, nothing touched.
TEST_F(SimulacionTest, LaCarpetaDeResultados) {
  auto s = sala(3, 2);
  s->globs_->adminEstados = cfConstante(3, K);
  const std::string vorpex = s->nombreArchivoResultados(0, 1, 2), simcosto = s->nombreArchivoSimCosto();
  fs::create_directory(ruta("ajena"));
  for (const std::string& n : {vorpex, simcosto}) {
    // The link targets live in a subfolder. If the run wrote through a link, the text "no tocar"
    // would be lost, and that is checked after the run.
    const std::string ajeno = ruta("ajena/" + fs::path(n).filename().string());
    pruebas::escribirArchivo(ajeno, "no tocar");
    fs::create_symlink(ajeno, n);
  }
  // The number of a process that has already ended, so the temporaries carrying it count as left
  // by a dead run and not by one in progress.
  const std::string muerto = std::to_string(pruebas::pidDeProcesoTerminado());
  const std::vector<std::string> van = {"CF_Base.bin.tmp" + muerto + "_1_0",
                                        fs::path(vorpex).filename().string() + ".tmp" + muerto + "_2_0",
                                        "simcosto_31x7_Base.xlt"};
  // Near misses of the names to delete: a scenario that begins with Base, another seed, a summary
  // with no chronicle count, and a finished file instead of a temporary.
  const std::vector<std::string> quedan = {"simcosto_31x7_Base2.xlt", "simcosto_32x2_Base.xlt", "simcosto_31x_Base.xlt",
                                           "CF_Base.bin"};
  for (const auto* l : {&van, &quedan})
    for (const std::string& n : *l) pruebas::escribirArchivo(ruta(n), "x");

  s->Simular(0, true, 0, 0);
  for (const std::string& n : {vorpex, simcosto}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(fs::is_symlink(n));
    EXPECT_TRUE(fs::is_regular_file(n));
    EXPECT_EQ(leerArchivo(ruta("ajena/" + fs::path(n).filename().string())), "no tocar");
  }
  EXPECT_EQ(leerResultados(vorpex).bloques.size(), 2u);
  std::vector<std::string> esperados = quedan;
  esperados.insert(esperados.end(),
                   {"ajena", fs::path(vorpex).filename().string(), fs::path(simcosto).filename().string()});
  std::sort(esperados.begin(), esperados.end());
  // The listing must match exactly, so it also shows that the run leaves no lock file or temporary
  // of its own behind.
  EXPECT_EQ(nombresEn(tmp.ruta), esperados);

  // Holds the folder until the end of the test, so the second run finds it taken. The path given
  // here is the one the exception must report as the other room.
  TCerrojoCarpeta otra(tmp.ruta.string(), "/datos/C/sala_a.ese");
  // Listed once the lock is held, so that whatever the lock itself puts in the folder appears in
  // both listings and does not count as a change.
  const std::vector<std::string> antes = nombresEn(tmp.ruta);
  const std::string vorpexAntes = leerArchivo(vorpex);
  try {
    s->Simular(0, true, 0, 0);
    ADD_FAILURE() << "la carpeta en uso no se rechazó";
  } catch (const ECarpetaEnUso& e) {
    EXPECT_EQ(e.salaOtra(), "/datos/C/sala_a.ese");
  }
  EXPECT_EQ(nombresEn(tmp.ruta), antes);
  EXPECT_EQ(leerArchivo(vorpex), vorpexAntes);
}

// ---------------------------------------------------------------------------
// Refused inputs: a message naming the culprit, no hang, nothing half done.

TEST_F(SimulacionTest, EntradasRechazadas) {
  // Preparation and run are separate functions so that the folder can be listed between them. The
  // files a case sets up for itself then do not pass for output of the refused run.
  struct Caso {
    const char* nombre;
    std::function<void(TSalaDeJuego&, const CarpetaTemporal&)> preparar;
    std::function<void(TSalaDeJuego&)> correr;
    std::vector<std::string> mensaje;  // each must appear
    bool sinArchivos;                  // refused before any file opens
  };
  auto simular = [](TSalaDeJuego& s) { s.Simular(0, true, 0, 0); };
  auto simularSala = [](TSalaDeJuego& s) { s.SimularSala(0, -1); };
  const std::vector<Caso> casos = {
      {"sin crónicas",
       [](TSalaDeJuego& s, const CarpetaTemporal&) { s.globs_->NCronicasSim = 0; },
       simular,
       {"NCronicasSim = 0"},
       true},
      {"rango 7..5",
       [](TSalaDeJuego&, const CarpetaTemporal&) {},
       [](TSalaDeJuego& s) { s.Simular(0, true, 7, 5); },
       {"7 .. 5"},
       true},
      {"CF más corta que la corrida",
       [](TSalaDeJuego& s, const CarpetaTemporal&) { s.globs_->adminEstados = cfConstante(3, K); },
       simular,
       {"2021-01-04", "2021-01-06"},
       true},
      {"archivoCFaux ausente",
       [](TSalaDeJuego& s, const CarpetaTemporal& c) {
         s.globs_->adminEstados = cfConstante(5, K);
         s.archivoCFaux = std::make_unique<TArchiRef>(c / "no_esta.bin");
       },
       simularSala,
       {"no_esta.bin"},
       true},
      {"archivoCFaux incompatible",
       [](TSalaDeJuego& s, const CarpetaTemporal& c) {
         s.globs_->adminEstados = cfConstante(5, K);
         // Four steps against the five of the room: the file exists and can be read, so the
         // refusal must come from comparing it with the room's own cost function.
         cfConstante(4, K)->GuardarEnArchivo(c / "otra.bin");
         s.archivoCFaux = std::make_unique<TArchiRef>(c / "otra.bin");
       },
       simularSala,
       {"otra.bin", "CFAux incompatible!!! : "},
       true},
      {"archivoCFaux sin CF de la sala",
       [](TSalaDeJuego& s, const CarpetaTemporal& c) {
         cfConstante(5, K)->GuardarEnArchivo(c / "aux.bin");
         s.archivoCFaux = std::make_unique<TArchiRef>(c / "aux.bin");
       },
       simularSala,
       {"aux.bin"},
       true},
      {"escenario con /",
       [](TSalaDeJuego& s, const CarpetaTemporal&) { s.escenario->nombre = "a/b"; },
       simular,
       {"\"a/b\""},
       true},
      {"carpeta de resultados imposible",
       [](TSalaDeJuego& s, const CarpetaTemporal& c) {
         // A regular file stands where a folder would be needed, so the folder sub cannot be
         // created under it.
         pruebas::escribirArchivo(c / "archivo", "x");
         s.dirResultadosCorrida = c / "archivo" + "/sub/";
       },
       simular,
       {"archivo/sub/"},
       false},
      {"archivo de resultados imposible",
       [](TSalaDeJuego&, const CarpetaTemporal& c) { fs::create_directory(c / "vorpex_31_Base_d00001a00002h0.xlt"); },
       simular,
       {"vorpex_31_Base_d00001a00002h0.xlt"},
       false},
      {"varios hilos con una sala hecha en código",
       [](TSalaDeJuego&, const CarpetaTemporal&) {},
       [](TSalaDeJuego& s) { s.SimularSala(2, -1); },
       {"no se cargó de un archivo"},
       true},
      {"cero tareas",
       [](TSalaDeJuego& s, const CarpetaTemporal&) { s.archiSala = "sala.ese"; },
       [](TSalaDeJuego& s) { s.SimularSala(2, 0); },
       {"nTareas = 0"},
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    CarpetaTemporal carpeta;
    // Five daily steps from 2021-01-01 end on 2021-01-06, and a cost function of three steps ends
    // on 2021-01-04. Those are the two dates that the case with the short function expects in its
    // message.
    auto s = salaDeSimulacion(carpeta.ruta.string(), 5, 2);
    c.preparar(*s, carpeta);
    const std::vector<std::string> antes = nombresEn(carpeta.ruta);
    std::string msg;
    try {
      c.correr(*s);
    } catch (const std::runtime_error& e) {
      msg = e.what();
    }
    // An empty message means that the run was accepted. Being an ASSERT it ends the whole test
    // there, so the later cases are not tried.
    ASSERT_FALSE(msg.empty()) << "no se rechazó";
    for (const std::string& m : c.mensaje) EXPECT_NE(msg.find(m), std::string::npos) << msg;
    if (c.sinArchivos) {
      EXPECT_EQ(nombresEn(carpeta.ruta), antes);
    }
    EXPECT_EQ(s->CFauxiliar, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Run events.

TEST_F(SimulacionTest, OrdenDeLosEventos) {
  auto s = sala(2, 2);
  std::vector<std::string> ev;
  TGlobs& g = *s->globs_;
  // Makes a callback that adds the given name to ev. The list is captured by reference, so it must
  // live until the run ends, while the name is a pointer to a literal and can be copied freely.
  auto anotar = [&ev](const char* n) { return [&ev, n](const TGlobs&) { ev.push_back(n); }; };
  g.procSimInicio = anotar("SimInicio");
  g.procSimInicioCronica = anotar("InicioCronica");
  g.procSimInicioPaso = anotar("InicioPaso");
  g.procSimFinPaso = anotar("FinPaso");
  g.procSimFinCronica = anotar("FinCronica");
  g.procSimFin = anotar("SimFin");
  // The optimisation events share one mark, "Opt", which is not in the expected list, so the
  // comparison fails if a simulation fires one of them.
  for (TProcGlobs* p :
       {&g.procOptInicio, &g.procOptInicioCronicaSorteos, &g.procOptPrepararPaso_ps, &g.procOptInicioCalculosEtapa,
        &g.procOptFinCalculosEtapa, &g.procOptFinCronicaSorteos, &g.procOptFin})
    *p = anotar("Opt");
  s->Simular(0, false, 0, 0);
  const std::vector<std::string> cronica = {"InicioCronica", "InicioPaso", "FinPaso",
                                            "InicioPaso",    "FinPaso",    "FinCronica"};
  std::vector<std::string> esperado = {"SimInicio"};
  // Two chronicles of six events each, between the start and the end of the run, make fourteen
  // entries in total.
  for (int k = 0; k < 2; ++k) esperado.insert(esperado.end(), cronica.begin(), cronica.end());
  esperado.push_back("SimFin");
  EXPECT_EQ(ev, esperado);
  // Without files nothing is written, and the results are still there.
  EXPECT_TRUE(nombresEn(tmp.ruta).empty());
  EXPECT_GT(s->costoEsperadoSim, 0.0);
}

// After the run each active template is filled in the results folder; an
// inactive one is not, and a template that fails stops SimularSala with its
// message after the run's own files are written.
TEST_F(SimulacionTest, PlantillasActivasSeLlenanTrasLaCorrida) {
  auto s = sala(2, 3);
  s->archiSala = ruta("caso.ese");
  pruebas::escribirArchivo(ruta("activa.txt"), "{$escenario} {$semillaSim} {$nCronicasSim} {$fechaFinSim}\n");
  pruebas::escribirArchivo(ruta("inactiva.txt"), "{$escenario}\n");
  s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "p", true, ruta("activa.txt")));
  s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "q", false, ruta("inactiva.txt")));
  s->SimularSala(0, -1);
  // The message after << is evaluated just when the check fails, and then there is at least one
  // alert, so alertas[0] exists.
  EXPECT_TRUE(alertas.empty()) << alertas[0];
  // Two daily steps from 2021-01-01 give the end date 2021-01-03. The other values are the
  // scenario, the seed and the number of chronicles.
  EXPECT_EQ(leerArchivo(s->nombreArchivoPlantillaExpandida("Base", "activa")), "Base 31 3 2021-01-03\n");
  EXPECT_FALSE(fs::exists(s->nombreArchivoPlantillaExpandida("Base", "inactiva")));

  // The variable semilla has no definition, unlike semillaSim used before, so filling this
  // template must fail.
  pruebas::escribirArchivo(ruta("activa.txt"), "{$semilla}\n");
  // Left by the first run. Without removing it, finding it at the end would not prove that the
  // second run wrote its files before the template failed.
  fs::remove(s->nombreArchivoSimCosto());
  try {
    s->SimularSala(0, -1);
    ADD_FAILURE() << "sin error";
  } catch (const EDatosErroneos& e) {
    EXPECT_EQ(std::string(e.what()), "No encontré definición para la variable: semilla");
  }
  EXPECT_TRUE(fs::exists(s->nombreArchivoSimCosto()));
  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_TERMINADA);
}

// ---------------------------------------------------------------------------
// Old results files.

TEST_F(SimulacionTest, BorrarArchivosVorpexSoloLosDeEstaCorrida) {
  auto s = sala(2, 2);
  const std::vector<std::string> borrar = {"vorpex_31_Base_d00001a00003h0.xlt", "vorpex_31_Base_d123456a123460h12.xlt"};
  // The first name also begins with vorpex_31_Base_d, so matching that beginning is not enough:
  // the range and the thread number have to follow, and .xlt must be the end of the name.
  const std::vector<std::string> quedan = {"vorpex_31_Base_dos_d00001a00003h0.xlt", "vorpex_32_Base_d00001a00003h0.xlt",
                                           "vorpex_31_Base_d00001a00003h0.xlt.bak", "otro.xlt"};
  for (const auto& n : borrar) pruebas::escribirArchivo(ruta(n), "x");
  for (const auto& n : quedan) pruebas::escribirArchivo(ruta(n), "x");
  fs::create_directory(ruta("vorpex_31_Base_d00009a00009h0.xlt"));  // a folder is not a results file
  s->borrarArchivosVorpex();
  std::vector<std::string> esperado = quedan;
  esperado.push_back("vorpex_31_Base_d00009a00009h0.xlt");
  std::sort(esperado.begin(), esperado.end());
  EXPECT_EQ(nombresEn(tmp.ruta), esperado);

  // A scenario name that means a parent folder must be refused here too, before it is used to
  // decide what to delete.
  s->escenario->nombre = "..";
  EXPECT_THROW(s->borrarArchivosVorpex(), std::runtime_error);
}

// A future cost that is no number (a damaged cost function) stops the run
// naming the step and the chronicle, instead of a summary of no numbers.
TEST_F(SimulacionTest, UnCostoFuturoNoFinitoDetieneLaCorrida) {
  constexpr int32_t nPasos = 3;
  auto s = sala(nPasos, 2);
  s->globs_->adminEstados = cfConstante(nPasos, NAN);
  try {
    s->Simular(0, true, 0, 0);
    ADD_FAILURE() << "simuló";
  } catch (const std::exception& e) {
    // The message is compared whole. It names step 3, the last one, of chronicle 1: the final
    // future cost is tested as that chronicle closes, so the second is not reached.
    EXPECT_EQ(
        std::string(e.what()),
        "TSalaDeJuego.Simular: el costo futuro al final no es un número finito (Nan) en el paso 3 de la crónica 1");
  }
  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_ABORTADA);
}

}  // namespace

// ---------------------------------------------------------------------------
// Space for the results.

// The estimate from the row layout against the files a run wrote: the step
// rows keep their widths, so it is close whatever the values.
TEST_F(SimulacionTest, EstimacionDelTamanioDeLosResultadosContraLosArchivos) {
  struct Caso {
    int32_t nPasos, nCronicas;
    bool estadosFinCronica;
  };
  // One case weighs the steps, another the chronicles, and the third is a tiny run that adds one
  // state file per chronicle.
  for (const Caso& c : {Caso{30, 20, false}, Caso{7, 200, false}, Caso{3, 5, true}}) {
    SCOPED_TRACE(testing::Message() << c.nPasos << " pasos, " << c.nCronicas << " crónicas");
    CarpetaTemporal carpeta;
    auto s = salaDeSimulacion(carpeta.ruta.string(), c.nPasos, c.nCronicas);
    s->flg_ImprimirArchivos_Estado_Fin_Cron = c.estadosFinCronica;
    s->globs_->adminEstados = cfConstante(c.nPasos, K);
    s->SimularSala(0, -1);
    // Every file in whole blocks of 4 KB.
    double escritos = 0;
    // Rounds each size up to whole blocks: 1 byte counts as 4096 and 5000 bytes as 8192. This
    // matters most with many small files.
    for (const auto& e : fs::directory_iterator(carpeta.ruta))
      escritos += std::ceil(static_cast<double>(fs::file_size(e.path())) / 4096) * 4096;
    const double estimados = static_cast<double>(s->bytesResultadosSimulacion(c.nCronicas));
    // The two spare blocks are for tiny runs. With three files of one block each, 5% of 12288 is
    // about 614 bytes, less than the error of a single block.
    EXPECT_NEAR(estimados, escritos, 0.05 * escritos + 2 * 4096);
  }
}

// A run whose results cannot fit in the free space is refused before its
// first chronicle, naming both sizes and the folder.
TEST_F(SimulacionTest, ResultadosQueNoCabenEnElDisco) {
  CarpetaTemporal carpeta;
  auto s = salaDeSimulacion(carpeta.ruta.string(), 5, 2);
  s->globs_->adminEstados = cfConstante(5, K);
  // The largest value an int32_t holds, chosen to make the estimate exceed the free space of
  // ordinary disks.
  s->globs_->NCronicasSim = 2147483647;
  s->PrepararSimulacion();
  const uint64_t necesarios = s->bytesResultadosSimulacion(2147483647);
  const uint64_t libres = fs::space(carpeta.ruta).available;
  // On a disk big enough the refusal would not come and the run would really start, so the test is
  // skipped.
  if (necesarios <= libres) GTEST_SKIP() << "el disco tiene lugar para " << necesarios << " bytes";
  int32_t cronicas = 0;
  s->globs_->procSimFinCronica = [&cronicas](const TGlobs&) { ++cronicas; };
  try {
    s->SimularSala(0, -1);
    ADD_FAILURE() << "se esperaba un rechazo";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("TSalaDeJuego.Simular: los archivos de resultados de 2147483647 crónicas ocuparían unos " +
                     std::to_string(necesarios) + " bytes"),
              std::string::npos)
        << m;
    // The free space can change between the reading above and the run's own, so the text is
    // checked up to that number and the number itself is left out.
    EXPECT_NE(m.find("y en la carpeta " + carpeta.ruta.string() + "/ quedan libres "), std::string::npos) << m;
  }
  // The counter goes up at the end of a chronicle, so zero shows that the refusal came before one
  // was completed.
  EXPECT_EQ(cronicas, 0);
  EXPECT_EQ(s->globs_->estado, CES_SIMULACION_ABORTADA);
}
