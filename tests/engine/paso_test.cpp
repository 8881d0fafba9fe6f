// The step machinery: the hooks a simulated step and an optimisation star
// call, in order and only on the declaring objects; chronicle start and end;
// the step dispatch problem checked against a hand-computed dispatch; reuse
// of the solver; passes and the step iterator; naming; the dumps of an
// infeasible step and the debug dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "actors/nodos.h"
#include "engine/salasdejuego.h"
#include "numerics/errores.h"
#include "numerics/madresuniformes.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Adds the gradient hook to the logging generator. salaRegistradora sets
// flg_CalcularGradienteDeInversion on its one instance, G1; the simulated step is expected to log
// the hook after E_Sim_FinPaso, and the optimisation star not at all.
class TGeneradorConGradiente : public TGeneradorRegistrador {
 public:
  using TGeneradorRegistrador::TGeneradorRegistrador;
  void CalcularGradienteDeInversion() override { anotar("CalcularGradienteDeInversion"); }
};

// The logged index tells two numberings apart: H is the fifth actor of the room, so it logs
// CargarProblema#4, but it is the first hydro plant, so this hook gets 0.
class THidroRegistradora : public TActorRegistrador<TGeneradorHidraulico> {
 public:
  using TActorRegistrador::TActorRegistrador;
  void CargarAportesDeCentralesAguasArriba(TEscritorProblema&, int32_t i) override {
    anotar("CargarAportesDeCentralesAguasArriba#" + std::to_string(i));
  }
};

// Claims the columns and rows in [desde, hasta) as prefijo + index; may
// raise instead.
class TNombrador : public TActor {
 public:
  TNombrador(const std::string& n, int32_t desde_, int32_t hasta_)
      : TActor(0, n, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)), desde(desde_), hasta(hasta_) {
    conFichasPorDefecto(*this);
  }
  int32_t desde, hasta;
  // While set, any naming query raises, even for an index outside the range.
  bool falla = false;
  bool NombreVariable(int32_t k, std::string& s) const override { return nombrar(k, s, "x"); }
  bool NombreRestriccion(int32_t k, std::string& s) const override { return nombrar(k, s, "y"); }

 private:
  // Returning false leaves s untouched and lets the room ask the next actor. The range is half
  // open: with desde 3 and hasta 5, indices 3 and 4 are claimed and 5 is not.
  bool nombrar(int32_t k, std::string& s, const char* que) const {
    if (falla) throw std::runtime_error("TNombrador: no sé nombrar");
    if (k < desde || k >= hasta) return false;
    s = nombre + "." + que + std::to_string(k);
    return true;
  }
};

// Takes one integer column (bounded to 0..1, free in the objective) while
// entera is set.
class TConEntera : public TActor {
 public:
  explicit TConEntera(const std::string& n)
      : TActor(0, n, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)) {
    conFichasPorDefecto(*this);
  }
  // Switching it between two solves changes the problem's size by one column and one integer
  // variable, which is what the solver replacement test needs.
  bool entera = false;
  // The same variable in two numberings: its place among all columns and its place among the
  // integer ones.
  int32_t ivar1 = 0, ivae1 = 0;
  // Takes the current value of each counter as its own index and advances it for the actors that
  // follow. When entera is false the counters stay as they are, so the actor leaves no trace in
  // the problem.
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t&) override {
    if (!entera) return;
    ivar1 = ivar++;
    ivae1 = ivae++;
  }
  // The guard matters because the two indices are assigned only when entera is set; without it,
  // columns of other actors could be marked as integer.
  void FijarCotas(TEscritorProblema& spx, int32_t) override {
    if (entera) spx.set_entera(ivae1, ivar1, 1);
  }
};

// Gives the message of the exception f raises, or an empty string if f returns normally, so a
// comparison with an expected message also fails when nothing was thrown. Anything not derived
// from std::exception passes through.
std::string errorDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Names only, without the path. They are sorted because a directory iterator gives no fixed order,
// and the tests compare whole lists or index into them. A folder that cannot be opened yields an
// empty list, thanks to the error code overload.
Strings archivos(const fs::path& carpeta) {
  Strings r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Rooms are built by the helpers and held as locals of each test, while the log and the folder
// belong to the fixture. The recording actors and the callbacks refer to that log, so it has to
// outlive the room, and it does because locals die before the fixture.
class PasoTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDeSala(); }
  std::unique_ptr<TSalaDeJuego> sala(const TDAofNReal& durpos = {5, 19}) { return salaDePaso(durpos, tmp.ruta); }

  // N; D at N; G1 (declares, with an investment gradient), G2 (declares
  // nothing) and H (a hydro plant) at N; sources F1 (declares), F2 (declares
  // nothing), F3 slaved at 12 h (logs nothing) and F4, which uses F3.
  std::unique_ptr<TSalaDeJuego> salaRegistradora() {
    // The order of insertion is the order the expected logs rely on: node, demand, then G1, G2 and
    // H among the generators. Adding or moving an actor here means changing kTodos, kDeclarantes
    // and the indices in kProblema.
    auto s = sala();
    TNodo& n = agregarA(*s->nods, std::make_unique<TNodoRegistrador>(log, "N"));
    agregarA(*s->dems, std::make_unique<TDemandaRegistradora>(log, "D", &n));
    agregarA(*s->gens, std::make_unique<TGeneradorConGradiente>(log, "G1", &n)).flg_CalcularGradienteDeInversion = true;
    agregarA(*s->gens, std::make_unique<TGeneradorSinDeclarar>(log, "G2", &n));
    agregarA(*s->gens, std::make_unique<THidroRegistradora>(log, "H", &n));
    f1 = &agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(&log, "F1"));
    f2 = &agregarA(*s->listaFuentes, std::make_unique<TFuenteSinDeclarar>(&log, "F2"));
    // The null log keeps F3 silent, so its effect shows only through F4.
    auto& f3 = agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "F3", 12));
    f4 = &agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(&log, "F4"));
    // This reference is why F4 draws twice in the expected sequences: once with the other sources,
    // and again just before its own CalcularSalidasDelPaso.
    f4->refs = {&f3};
    TGlobs& g = *s->globs_;
    g.publicarSoloVariablesUsadasEnVorpex3 = false;
    // The callbacks write markers into the same log as the hooks, so a single comparison also
    // fixes when each event fires relative to the actors' calls.
    g.procSimInicioCronica = [this](const TGlobs&) { log.push_back("E_Sim_InicioCronica"); };
    g.procSimFinPaso = [this](const TGlobs&) { log.push_back("E_Sim_FinPaso"); };
    g.procSimFinCronica = [this](const TGlobs&) { log.push_back("E_Sim_FinCronica"); };
    g.procSimFin = [this](const TGlobs&) { log.push_back("E_Sim_Fin"); };
    g.procOptFin = [this](const TGlobs&) { log.push_back("E_Opt_Fin"); };
    return s;
  }

  // The one-node dispatch: thermal 40 USD/MWh up to 100 MW, demand 80 and
  // 120 MW in postes of 5 and 19 hours, failure at 500 USD/MWh.
  std::unique_ptr<TSalaDeJuego> salaDespacho() {
    auto s = sala();
    nodo = &agregarA(*s->nods, nodoDespacho("N"));
    termica = &agregarA(*s->gens, std::make_unique<TTermicaDespacho>("T", nodo, 40.0, 100.0));
    demanda = &agregarA(*s->dems, std::make_unique<TDemandaDespacho>("D", nodo, TDAofNReal{80, 120}, 500.0));
    s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;
    return s;
  }

  // The entries of l that contain parte, in their original order. Callers mostly need the size, as
  // a count of calls.
  static Strings con(const TBitacora& l, const std::string& parte) {
    Strings r;
    for (const auto& x : l)
      if (x.find(parte) != std::string::npos) r.push_back(x);
    return r;
  }
  // One expected entry per name, in the order given. The hook text has to include any argument the
  // recorder prints, such as "PrepararPaso(1)".
  static Strings para(const Strings& quienes, const std::string& hook) {
    Strings r;
    for (const auto& q : quienes) r.push_back(q + "." + hook);
    return r;
  }

  CarpetaTemporal tmp;
  TBitacora log;
  // These pointers do not own anything: the room owns the objects, so they are valid only while
  // the room that set them lives. salaRegistradora fills the sources, salaDespacho the node, the
  // plant and the demand; the rest stay null.
  TFuenteRegistradora *f1 = nullptr, *f4 = nullptr;
  TFuenteSinDeclarar* f2 = nullptr;
  TNodo* nodo = nullptr;
  TTermicaDespacho* termica = nullptr;
  TDemandaDespacho* demanda = nullptr;
};

// Lets an expected log be written as a sum of pieces in call order. The left operand is taken by
// value because it is the one extended and returned.
Strings operator+(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The actors in call order. Hooks that reach every actor are expected with this list, and those
// called only on declaring objects with the next one, which drops G2. Sources are in neither,
// since their place before or after the actors depends on the hook.
const Strings kTodos = {"N", "D", "G1", "G2", "H"};
const Strings kDeclarantes = {"N", "D", "G1", "H"};
// Loading the problem, bounding it and reading the solution, by array
// index; the upstream outflows by index among the hydro plants.
const Strings kProblema = {"N.CargarProblema#0",  "D.CargarProblema#1",  "G1.CargarProblema#2",
                           "G2.CargarProblema#3", "H.CargarProblema#4",  "H.CargarAportesDeCentralesAguasArriba#0",
                           "N.FijarCotas#0",      "D.FijarCotas#1",      "G1.FijarCotas#2",
                           "G2.FijarCotas#3",     "H.FijarCotas#4",      "N.LeerResultados#0",
                           "D.LeerResultados#1",  "G1.LeerResultados#2", "G2.LeerResultados#3",
                           "H.LeerResultados#4"};

}  // namespace

// ---------------------------------------------------------------------------
// Order of the calls.

TEST_F(PasoTest, ASimulatedStepCallsThePartsHooksInOrder) {
  for (const bool conCF : {false, true}) {
    SCOPED_TRACE(conCF ? "with a future-cost function" : "without a future-cost function");
    // The log belongs to the fixture and would otherwise carry the first case's entries into the
    // second.
    log.clear();
    auto s = salaRegistradora();
    s->PrepararSimulacion();
    TGlobs& g = *s->globs_;
    // Installing a cost function by hand is the only difference between the two cases. It makes
    // the step export the starting state once more, with F, before the sources compute their
    // outputs.
    if (conCF) {
      // No state variables: one star.
      g.adminEstados = std::make_shared<TAdminEstados>(0, 0, g.NPasos + 2);
      g.adminEstados->ClearElEspacioTiempo(g.fechaIniOpt, g.fechaFinOpt, nullptr, false, g.horasDelPaso);
    }
    s->InicioCronica();
    // Preparation and chronicle start log calls too; dropping them leaves the step alone to be
    // compared.
    log.clear();
    // The callback's marker shows when it runs: after the dispatch and the investment gradient,
    // but before any state evolves, so it still sees the state the step was solved with.
    s->SimularPaso([this] { log.push_back("despachado"); });

    const Strings alInicio =
        conCF ? Strings{"F1.ExportarEstado(F)", "F4.ExportarEstado(F)"} + para(kDeclarantes, "ExportarEstado(F)")
              : Strings{};
    const Strings esperado =
        para(kTodos, "InicioDelPaso") +
        // Each source draws and at once evaluates its functions; the wrapper
        // of F3 drives F3 inside its own operations.
        Strings{"F1.SorteosDelPaso(T)",           "F1.EvaluarFuncionesRegistradas", "F2.SorteosDelPaso(T)",
                "F2.EvaluarFuncionesRegistradas", "F4.SorteosDelPaso(T)",           "F4.EvaluarFuncionesRegistradas"} +
        para(kDeclarantes, "SorteosDelPaso(T)") +
        // The future cost of the state the step starts from.
        alInicio +
        // List A, then list B (F4 uses the slaved F3).
        Strings{"F1.CalcularSalidasDelPaso", "F2.CalcularSalidasDelPaso", "F4.SorteosDelPaso(T)",
                "F4.CalcularSalidasDelPaso"} +
        Strings{"F1.ExportarEstado(T)", "F4.ExportarEstado(T)"} + para(kDeclarantes, "ExportarEstado(T)") +
        para(kTodos, "CalcularValoresHorarios") + para(kTodos, "PrepararPaso(1)") + para(kTodos, "Contar") + kProblema +
        para(kDeclarantes, "RequiereNuevaIteracion(1)") + para(kDeclarantes, "CalcularPMediaDespachada") +
        Strings{"E_Sim_FinPaso", "G1.CalcularGradienteDeInversion", "despachado"} +
        para(kDeclarantes, "EvolucionarEstado") + Strings{"F1.EvolucionarEstado", "F4.EvolucionarEstado"};
    // Comparing whole vectors makes a missing, extra, repeated or displaced call fail alike.
    EXPECT_EQ(log, esperado);
    // The declaring actors were asked after the first pass, as RequiereNuevaIteracion(1) in the
    // list shows, and none wanted another.
    EXPECT_EQ(g.cntIterPaso, 1);
  }
}

TEST_F(PasoTest, AnOptimisationStarCallsThePartsHooksInOrder) {
  auto s = salaRegistradora();
  // F1 gets a state variable and a function, F2 a function without state. Only F2 is therefore
  // expected to log CalcularSalidasEsperadas, ahead of the star, while both evaluate their
  // functions once positioned. F4 has no function and is absent from that evaluation.
  f1->nContinuasPropias = 1;
  f1->nFunciones = 1;  // with state
  f2->nFunciones = 1;  // without
  TGlobs& g = *s->globs_;
  g.estado = CES_OPTIMIZANDO;
  ASSERT_EQ(s->PrepararOptimizacion(), 1);
  // The optimisation runs backwards in time, so its first step is the last of the horizon.
  g.setPaso(g.NPasos);
  s->PrepararOptimizacion_PrimerPaso();
  log.clear();
  // The draws are made outside the star, which is why they come before any
  // PosicionarseEnEstrellita in the expected log.
  s->SorteosDelPasoOpt(true);
  s->OptimizarEstrella(true, [this](int32_t pasada) { log.push_back("antes de resolver " + std::to_string(pasada)); });
  s->AcumularValorMarginalDelEstado();
  s->GuardarValorMarginalDelEstado();
  s->FinOptimizacion();

  // Unlike the simulated step, this list holds no RequiereNuevaIteracion,
  // CalcularPMediaDespachada, gradient or simulation event, and the star callback fires before the
  // problem is counted rather than after the dispatch.
  const Strings esperado =
      Strings{"F1.SorteosDelPaso(T)", "F2.SorteosDelPaso(T)", "F4.SorteosDelPaso(T)"} +
      para(kDeclarantes, "SorteosDelPaso(T)") + Strings{"F2.CalcularSalidasEsperadas"} +
      Strings{"F1.PosicionarseEnEstrellita", "F2.PosicionarseEnEstrellita", "F4.PosicionarseEnEstrellita"} +
      Strings{"F1.EvaluarFuncionesRegistradas", "F2.EvaluarFuncionesRegistradas"} +
      para(kDeclarantes, "PosicionarseEnEstrellita") +
      Strings{"F1.CalcularSalidasDelPaso", "F2.CalcularSalidasDelPaso", "F4.SorteosDelPaso(T)",
              "F4.CalcularSalidasDelPaso"} +
      Strings{"F1.ExportarEstado(T)", "F4.ExportarEstado(T)"} + para(kDeclarantes, "ExportarEstado(T)") +
      para(kTodos, "CalcularValoresHorarios") + para(kTodos, "PrepararPaso(1)") + Strings{"antes de resolver 1"} +
      para(kTodos, "Contar") + kProblema +
      // NMAX_ITERACIONESDELPASO_OPT 0: one pass, nobody asked.
      para(kDeclarantes, "EvolucionarEstado") + Strings{"F1.EvolucionarEstado", "F4.EvolucionarEstado"} +
      para(kTodos, "AcumularValorMarginalDelEstado") + para(kTodos, "GuardarValorMarginalDelEstado") +
      Strings{"E_Opt_Fin"};
  EXPECT_EQ(log, esperado);
}

TEST_F(PasoTest, ChronicleStartAndEnd) {
  auto s = salaRegistradora();
  s->PrepararSimulacion();
  TGlobs& g = *s->globs_;
  s->RandSeed_SincronizarAlInicioDeCadaCronica = true;
  g.semilla_inicial_sim = 100;
  g.kCronica = 3;
  // Any step other than 1 will do: it makes the return to step 1 at the chronicle start visible.
  g.setPaso(7);
  log.clear();
  s->InicioCronica();
  // The published seed is the run's plus the chronicle; the generators get
  // the one derived from both.
  EXPECT_EQ(g.semillaAleatoria, 103);
  EXPECT_EQ(g.madresUniformes->getSemilla(), semillaDerivada(100, 3));
  EXPECT_EQ(g.kPaso, 1);
  // Sources start before the actors, and F2 and G2 are called although they declare nothing.
  EXPECT_EQ(log, Strings({"F1.InicioCronica", "F2.InicioCronica", "F4.InicioCronica"}) + para(kTodos, "InicioCronica") +
                     Strings{"E_Sim_InicioCronica"});

  log.clear();
  // Asking for the end-of-chronicle state with no writer installed must raise an error that names
  // the flag.
  s->flg_ImprimirArchivos_Estado_Fin_Cron = true;
  EXPECT_NE(errorDe([&] { s->FinCronica(); }).find("flg_ImprimirArchivos_Estado_Fin_Cron"), std::string::npos);
  // Discards whatever the refused call logged before it raised.
  log.clear();
  s->escribirArchivoEstadoFinCronica = [this](TSalaDeJuego&) { log.push_back("estado fin de crónica"); };
  s->FinCronica();
  s->FinSimulacion();
  // The writer runs after the actors' FinCronica and before the chronicle's event. No source
  // appears here, in contrast with the chronicle start.
  const Strings fin = para(kTodos, "FinCronica") + Strings{"estado fin de crónica", "E_Sim_FinCronica", "E_Sim_Fin"};
  EXPECT_EQ(log, fin);
  // The refused call, the accepted one and FinSimulacion together move the counter by one, from 3
  // to 4.
  EXPECT_EQ(g.kCronica, 4);
}

// ---------------------------------------------------------------------------
// The step problem.

TEST_F(PasoTest, HandComputedDispatchOfOneNode) {
  auto s = salaDespacho();
  s->PrepararSimulacion();
  // 80 MW x 5 h + 100 MW x 19 h at 40 USD/MWh, 20 MW x 19 h failing at 500.
  const NReal costo = s->PasadasDelPaso();
  // The three terms are 16000 for the first poste, 76000 for the plant at its limit in the second
  // and 190000 for the failure, 282000 USD together.
  EXPECT_NEAR(costo, 282000.0, 1e-6);
  EXPECT_NEAR(s->CPOperativo, 282000.0, 1e-6);
  EXPECT_NEAR(s->globs_->costoLPDelPaso, 282000.0, 1e-6);
  EXPECT_NEAR(s->CPDirecto, 282000.0, 1e-6);
  // In the first poste the plant has 20 MW to spare, so one more MW costs its 40 USD/MWh. In the
  // second it is at its 100 MW limit, and the marginal MW fails at 500.
  EXPECT_NEAR(nodo->cmg[0], 40.0, 1e-9);
  EXPECT_NEAR(nodo->cmg[1], 500.0, 1e-9);
  EXPECT_NEAR(demanda->PF[1], 20.0, 1e-9);

  // The availability payment is added outside the linear problem: the solved cost and CPOperativo
  // stay at 282000, and only CPDirecto rises to 283000.
  termica->pagoDisponibilidad = 1000.0;
  EXPECT_NEAR(s->ResolverPaso(), 282000.0, 1e-6);
  EXPECT_NEAR(s->PagosPorDisponibilidadDelPaso, 1000.0, 1e-9);
  EXPECT_NEAR(s->CPDirecto, 283000.0, 1e-6);
  EXPECT_NEAR(s->CPOperativo, 282000.0, 1e-6);
}

TEST_F(PasoTest, AnEmptyRoomSolvesAOneByOneProblem) {
  auto s = sala();
  s->PrepararSimulacion();
  // No actor claims a column or a row, yet a problem of minimum size is still built and solved, at
  // zero cost.
  EXPECT_EQ(s->ResolverPaso(), 0.0);
  EXPECT_EQ(s->spx->nf, 1);
  EXPECT_EQ(s->spx->nc, 1);
  EXPECT_EQ(s->spx->NEnteras, 0);
  EXPECT_EQ(s->CPDirecto, 0.0);
}

TEST_F(PasoTest, TheSolverIsResetWhileTheSizesHoldAndReplacedWhenTheyChange) {
  auto s = salaDespacho();
  // With entera false it takes no column, so the first two solves have equal sizes.
  auto& e = agregarA(*s->sums, std::make_unique<TConEntera>("E"));
  s->PrepararSimulacion();
  s->ResolverPaso();
  // A mark reset does not clear: a new solver would not carry it.
  s->spx->maxIteraciones = 12345;
  const int32_t nc = s->spx->nc;
  // Another step's data on the same sizes: the same solver, cleared.
  demanda->PD = {50, 50};
  // This is 48000 USD, all of it thermal. Data left over from the first solve, with its 20 MW of
  // failure, would give another cost.
  EXPECT_NEAR(s->ResolverPaso(), 50 * 5 * 40 + 50 * 19 * 40, 1e-6);
  EXPECT_EQ(s->spx->maxIteraciones, 12345);
  e.entera = true;
  // The new column has no weight in the objective, so the cost is again 48000 although the problem
  // is larger.
  EXPECT_NEAR(s->ResolverPaso(), 50 * 24 * 40, 1e-6);
  // The mark is gone, which shows that a new solver object took the place of the old one.
  EXPECT_EQ(s->spx->maxIteraciones, 0);
  EXPECT_EQ(s->spx->NEnteras, 1);
  EXPECT_EQ(s->spx->nc, nc + 1);
}

// ---------------------------------------------------------------------------
// Passes and the step iterator.

TEST_F(PasoTest, PassesStopAtTheMaximumBeforeAsking) {
  struct Caso {
    int32_t nMax;
    int32_t pasadas;
    int32_t preguntas;  // per declaring actor
  };
  // A maximum of 0 behaves like 1: one pass and no question. With 3, the actors are asked after
  // passes 1 and 2, but not after the third, whose answer could change nothing.
  for (const Caso& c : {Caso{0, 1, 0}, Caso{1, 1, 0}, Caso{3, 3, 2}}) {
    SCOPED_TRACE(c.nMax);
    log.clear();
    auto s = sala();
    TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
    agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "Siempre", &n)).otraPasada = true;
    agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "Nunca", &n));
    s->globs_->NMAX_ITERACIONESDELPASO_SIM = c.nMax;
    s->PrepararSimulacion();
    log.clear();
    s->PasadasDelPaso();
    // Each pass counts the variables once, so the number of Contar entries is the number of
    // passes.
    EXPECT_EQ(con(log, "Siempre.Contar").size(), static_cast<size_t>(c.pasadas));
    EXPECT_EQ(con(log, "Siempre.RequiereNuevaIteracion").size(), static_cast<size_t>(c.preguntas));
    // Every listed actor is asked, also after one said yes.
    EXPECT_EQ(con(log, "Nunca.RequiereNuevaIteracion").size(), static_cast<size_t>(c.preguntas));
    EXPECT_EQ(s->globs_->cntIterPaso, c.pasadas);
  }
}

TEST_F(PasoTest, TheStepIteratorIsCalledAtItsMoments) {
  // The factory is set through a free function and outlives the test, while its lambda refers to
  // locals of this one. The destructor clears it on every way out, including the early return of a
  // failed ASSERT.
  struct TGuardaFabrica {
    ~TGuardaFabrica() { setFabricaIteradorFlucar({}); }
  } guarda;
  TIteradorRegistrador* iterador = nullptr;
  setFabricaIteradorFlucar([&](TSalaDeJuego&) {
    auto it = std::make_unique<TIteradorRegistrador>(log);
    // G does not ask for another pass, so the second pass in the expected log is due to the
    // iterator alone.
    it->pasadasPedidas = 1;
    iterador = it.get();
    return it;
  });
  auto s = sala();
  TNodo& n = agregarA(*s->nods, nodoDespacho("N"));
  agregarA(*s->gens, std::make_unique<TGeneradorRegistrador>(log, "G", &n));
  s->usarIteradorFlucar = true;
  s->PrepararSimulacion();
  // The room owns the iterator; the raw pointer only serves to check that the preparation took it
  // from the factory.
  ASSERT_EQ(s->iteradorDePaso.get(), iterador);
  log.clear();
  s->InicioDelPaso();
  s->PasadasDelPaso();
  const Strings esperado = {"G.InicioDelPaso",
                            "iterador.InicioDelPaso",
                            "G.PrepararPaso(1)",
                            "iterador.PrepararIteracion",
                            "G.RequiereNuevaIteracion(1)",
                            "iterador.EvaluarIteracion",
                            "G.PrepararPaso(2)",
                            "iterador.PrepararIteracion",
                            "G.RequiereNuevaIteracion(2)",
                            "iterador.EvaluarIteracion"};
  Strings visto;
  // Keeps the iterator's entries and the step hooks of G around them, dropping the calls that
  // build and read the problem. What remains shows that the iterator acts just after the actors at
  // each moment.
  for (const auto& x : log)
    if (x.starts_with("iterador.") || x.find("Paso") != std::string::npos || x.find("Requiere") != std::string::npos)
      visto.push_back(x);
  EXPECT_EQ(visto, esperado);
}

// ---------------------------------------------------------------------------
// Names and dumps.

TEST_F(PasoTest, ColumnsAndRowsAreNamedByTheFirstActorThatClaimsThem) {
  auto s = sala();
  agregarA(*s->sums, std::make_unique<TNombrador>("Primero", 3, 5));
  agregarA(*s->sums, std::make_unique<TNombrador>("Segundo", 4, 6));
  s->PrepararMemoriaYListados(true);
  // Both ranges, [3, 5) and [4, 6), hold index 4, and the actor listed first wins. Index 5 is left
  // to the second, and 7, which nobody claims, gets the fallback name.
  EXPECT_EQ(s->NombreColumnaSpx(4), "Primero.x4");
  EXPECT_EQ(s->NombreColumnaSpx(5), "Segundo.x5");
  EXPECT_EQ(s->NombreFilaSpx(3), "Primero.y3");
  EXPECT_EQ(s->NombreColumnaSpx(7), "??_x7");
  EXPECT_EQ(s->NombreFilaSpx(7), "??_y7");
}

class InfactibleTest : public PasoTest {
 protected:
  // 80 MW to serve, 50 MW to serve it with and no failure allowed.
  std::unique_ptr<TSalaDeJuego> salaInfactible(const std::function<void(TSalaDeJuego&)>& antes = {}) {
    // The optional antes runs once the room is complete but before it is prepared, so a test can
    // still add actors or change the results folder.
    auto s = salaDespacho();
    termica->PMax = 50.0;
    agregarA(*s->sums, std::make_unique<TSinFalla>(*demanda));
    agregarA(*s->listaFuentes, std::make_unique<TFuenteRegistradora>(nullptr, "F"));
    if (antes) antes(*s);
    s->PrepararSimulacion();
    TGlobs& g = *s->globs_;
    // Set after the preparation; these values reappear in mensaje, in the exception's fields and
    // in the head of the variables dump.
    g.kCronica = 2;
    g.setPaso(10);
    return s;
  }
  // Fixes the demand's failure columns at 0 after the demand bounds them.
  struct TSinFalla : TActor {
    explicit TSinFalla(TDemandaDespacho& d_)
        : TActor(0, "SinFalla", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)), d(&d_) {
      conFichasPorDefecto(*this);
    }
    TDemandaDespacho* d;
    void FijarCotas(TEscritorProblema& spx, int32_t) override {
      // The demand has one failure column per poste, consecutive from ivar1. With all of them at
      // 0, the 30 MW the plant lacks in the first poste cannot be covered.
      for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_variableFija(d->ivar1 + j, 0.0);
    }
  };
  const std::string mensaje =
      "ERROR DE DATOS, NO ENCONTRE DESPACHO FACTIBLE!!! ispxres:-1 kpaso:10, kCronica: 2, nIterDelPaso:1";
};

TEST_F(InfactibleTest, TheStepFailsAfterDumpingIntoTheResultsFolder) {
  const fs::path actual = fs::current_path();
  // Listed before and after, to show that nothing is written into the working directory.
  const Strings antes = archivos(actual);
  auto s = salaInfactible();
  // A caller tells it by its kind, and reads the code, step and chronicle.
  try {
    s->PasadasDelPaso();
    ADD_FAILURE() << "the step was solved";
  } catch (const EPasoInfactible& e) {
    EXPECT_EQ(e.what(), mensaje + " (problema volcado en " + (tmp / "DESPACHOINFACTIBLE.XLT") + ")");
    EXPECT_EQ(e.codigo(), -1);
    EXPECT_EQ(e.kPaso(), 10);
    EXPECT_EQ(e.kCronica(), 2);
  }

  const Strings hechos = archivos(tmp.ruta);
  // The list is sorted and digits come before letters, so the dated variables dump is entry 0 and
  // the solver's dump entry 1.
  ASSERT_EQ(hechos.size(), 2u) << ::testing::PrintToString(hechos);
  EXPECT_EQ(hechos[1], "DESPACHOINFACTIBLE.XLT");
  EXPECT_TRUE(std::regex_match(hechos[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d_dump_Variables\.txt)")))
      << hechos[0];
  EXPECT_NE(leerArchivo(tmp / "DESPACHOINFACTIBLE.XLT").find(mensaje), std::string::npos);
  // Columns are named by their actors in the solver's dump.
  EXPECT_NE(leerArchivo(tmp / "DESPACHOINFACTIBLE.XLT").find("T_P1"), std::string::npos);

  const std::string dump = leerArchivo(tmp / hechos[0]);
  const std::string cabeza =
      "Estado de la Sala= CES_SIMULANDO\nglobs.kpaso_= 10\nglobs.kcronica= 2\nglobs.cntIteracionesDelPaso= 1\n\n";
  EXPECT_EQ(dump.substr(0, cabeza.size()), cabeza);
  // Nodes, demands, generators, then the sources.
  const size_t iN = dump.find("TNodo, N"), iD = dump.find(", D\n"), iT = dump.find(", T\n"), iF = dump.find(", F\n");
  EXPECT_LT(iN, iD);
  EXPECT_LT(iD, iT);
  EXPECT_LT(iT, iF);
  // npos is the largest value of its type, so this check and the increasing chain above it
  // together prove that all four texts were found.
  EXPECT_NE(iF, std::string::npos);
  EXPECT_EQ(dump.find("SinFalla"), std::string::npos);  // supplies are not dumped
  EXPECT_EQ(archivos(actual), antes);
}

TEST_F(InfactibleTest, AFailingDumpKeepsTheStepsMessage) {
  struct Caso {
    const char* nombre;
    std::function<void(TSalaDeJuego&)> estropear;
  };
  // A regular file where a folder is expected: creating any directory beneath it fails.
  pruebas::escribirArchivo(tmp / "archivo", "x");
  const std::vector<Caso> casos = {
      {"carpeta que no se puede crear",
       [this](TSalaDeJuego& s) { s.dirResultadosCorrida = tmp / "archivo/resultados/"; }},
      {"actor que no sabe nombrar",
       [](TSalaDeJuego& s) { agregarA(*s.sums, std::make_unique<TNombrador>("Nombrador", 1, 2)).falla = true; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto s = salaInfactible(c.estropear);
    Strings avisos;
    s->globs_->setSumidero({.advertencia = [&](const std::string& m) { avisos.push_back(m); }});
    // The message comes without the "problema volcado en" suffix, so it does not point to a file
    // that was not written.
    EXPECT_EQ(errorDe([&] { s->PasadasDelPaso(); }), mensaje);
    ASSERT_FALSE(avisos.empty());
    EXPECT_TRUE(avisos[0].starts_with("TSalaDeJuego.ResolverPaso: no se pudo volcar ")) << avisos[0];
  }
}

TEST_F(InfactibleTest, AWorkersDumpsCarryItsThreadIndex) {
  auto s = salaInfactible();
  // The index goes into both file names, so dumps from rooms with different indices do not share a
  // name.
  s->globs_->idHilo = 2;
  EXPECT_EQ(errorDe([&] { s->PasadasDelPaso(); }),
            mensaje + " (problema volcado en " + (tmp / "DESPACHOINFACTIBLE_hilo2.XLT") + ")");
  const Strings hechos = archivos(tmp.ruta);
  ASSERT_EQ(hechos.size(), 2u);
  EXPECT_EQ(hechos[1], "DESPACHOINFACTIBLE_hilo2.XLT");
  EXPECT_TRUE(std::regex_match(hechos[0], std::regex(R"(.* \d\d-\d\d-\d\d_hilo2_dump_Variables\.txt)"))) << hechos[0];
}

TEST_F(PasoTest, TheDebugDumpOfStep335IsOffUnlessAskedFor) {
  auto s = salaDespacho();
  s->PrepararSimulacion();
  TGlobs& g = *s->globs_;
  g.setPaso(335);
  ASSERT_EQ(g.kPasoCF, 335);
  s->ResolverPaso();
  EXPECT_TRUE(archivos(tmp.ruta).empty());
  s->volcarProblemaDeDepuracion = true;
  EXPECT_NO_THROW(s->ResolverPaso());  // no cost function: nothing to read
  EXPECT_TRUE(archivos(tmp.ruta).empty());
  g.adminEstados = std::make_shared<TAdminEstados>(0, 0, 1);
  // The star's number is part of the file name, followed by the scenario's name, "Base" here.
  g.adminEstados->estrella = 1;
  s->ResolverPaso();
  EXPECT_EQ(archivos(tmp.ruta), Strings{"Problema_resuelto_kPaso_335_kEstrellita_1_Base.XLT"});
  EXPECT_NE(leerArchivo(tmp / "Problema_resuelto_kPaso_335_kEstrellita_1_Base.XLT").find("..para debug.."),
            std::string::npos);
  // A scenario's name never leads the dump out of the results folder.
  fs::remove(tmp / "Problema_resuelto_kPaso_335_kEstrellita_1_Base.XLT");
  ASSERT_NE(s->escenario, nullptr);
  // The slash becomes an underscore, turning the name into ".._fuera", a plain file name within
  // the folder.
  s->escenario->nombre = "../fuera";
  s->ResolverPaso();
  EXPECT_EQ(archivos(tmp.ruta), Strings{"Problema_resuelto_kPaso_335_kEstrellita_1_.._fuera.XLT"});
  EXPECT_FALSE(fs::exists(tmp.ruta.parent_path() / "fuera.XLT"));
  // A dump that cannot be written does not fail the solved step.
  pruebas::escribirArchivo(tmp / "archivo", "x");
  s->dirResultadosCorrida = tmp / "archivo/r/";
  Strings avisos;
  g.setSumidero({.advertencia = [&](const std::string& m) { avisos.push_back(m); }});
  // The dump is secondary to the result: the cost comes back as usual and the failure is reported
  // as a single warning.
  EXPECT_NEAR(s->ResolverPaso(), 282000.0, 1e-6);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_TRUE(avisos[0].starts_with("TSalaDeJuego.ResolverPaso: no se pudo volcar el problema de depuración: "))
      << avisos[0];
}
