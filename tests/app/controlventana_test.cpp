// The main window's logic without a display: the boxes checked before
// anything runs, the start-up and its load messages, the sets locked while a
// job runs on its thread, an optimisation and a simulation giving the
// command-line run's figures, the chronicle brake with "Continuar" and
// "Detener", the close question, jobs that fail, and the progress figures on
// a fake clock.
#include "app/controlventana.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/correrescenario.h"
#include "engine/salasdejuego.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "tests/app/relojfalso.h"
#include "tests/app/ventanagrabadora.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/variantesejemplo.h"

using namespace zelbar;
using zelbar::pruebas::cambiarEnTexto;
using zelbar::pruebas::CarpetaTemporal;

namespace fs = std::filesystem;

namespace {

const std::string kEjemplo = std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese";

// The example over eight weeks on five volume points, as a file of its own
// name; its results folder goes at the end.
class SalaCorta {
 public:
  explicit SalaCorta(const std::string& nombre, int32_t nCronicas = 4) : nombre_(nombre) {
    std::string t = pruebas::leerArchivo(kEjemplo);
    t = cambiarEnTexto(t, "fechaFinSim= 2022-01-01;", "fechaFinSim= 2021-02-26;");
    t = cambiarEnTexto(t, "fechaFinOpt= 2022-01-01;", "fechaFinOpt= 2021-02-26;");
    t = cambiarEnTexto(t, "NDisc= 20;", "NDisc= 5;");
    t = cambiarEnTexto(t, "NCronicasSim= 50;", "NCronicasSim= " + std::to_string(nCronicas) + ";");
    ruta = dir / (nombre + ".ese");
    pruebas::escribirArchivo(ruta, t);
    registrarClasesParaCorrer();
    limpiar();
  }
  ~SalaCorta() { limpiar(); }
  std::string resultados() const { return getDir_RunDir() + nombre_ + "/"; }

  CarpetaTemporal dir;
  std::string ruta;

 private:
  void limpiar() const {
    std::error_code ec;
    fs::remove_all(resultados(), ec);
  }
  std::string nombre_;
};

// The window's side: counts wake-ups and runs the controller's work on
// them, as the dispatcher does.
class Ventana {
 public:
  explicit Ventana(TRelojPausa& reloj = relojDelSistema())
      : c(
            [this] {
              std::lock_guard lk(m_);
              ++despertares_;
              cv_.notify_all();
            },
            reloj) {}
  // Serves wake-ups until cond holds (a failure after a generous limit, so
  // that a fault never hangs the suite).
  void hasta(const std::function<bool()>& cond) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (true) {
      atender();
      if (cond()) return;
      std::unique_lock lk(m_);
      if (!cv_.wait_until(lk, limite, [this] { return despertares_ > 0; })) {
        ADD_FAILURE() << "sin despertar";
        return;
      }
      despertares_ = 0;
    }
  }
  void atender() {
    c.atender();
    for (auto& a : c.tomarAlertas()) alertas.push_back(a);
    for (auto& m : c.tomarMensajes()) mensajes.push_back(m.texto);
  }
  void cargar(const std::string& ruta) {
    const auto ms = c.CargarSalaEnFormulario(ruta, "__principal__");
    ASSERT_TRUE(ms.empty()) << ms.front().texto;
    atender();
  }
  // Optimised, then simulating with the step or chronicle brake and pauses
  // with no limit.
  void simularConFreno(const std::string& ruta, bool paso, bool cronica) {
    ASSERT_NO_FATAL_FAILURE(cargar(ruta));
    ASSERT_FALSE(c.Optimizar(ajustes(), false));
    hasta([&] { return !c.corriendo(); });
    c.fijarTiempoPausa(0);
    c.fijarFrenos(false, paso, cronica);
    ASSERT_FALSE(c.Simular(ajustes(), "", false));
  }
  TAjustesVentana ajustes(const std::string& nCronicas = "") const {
    TAjustesVentana a = c.valoresDeSala();
    if (!nCronicas.empty()) a.ENCronSim = nCronicas;
    return a;
  }

  TControlVentana c;
  std::vector<std::string> alertas, mensajes;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int despertares_ = 0;
};

const char* const kBloqueoCorrida[] = {"BImprimirPotenciasFirmes",
                                       "BImprimirUnidadesDisp",
                                       "btSala",
                                       "btMonitores",
                                       "btOptimizar",
                                       "BOptimizarMultiHilo",
                                       "cbSortearOpt",
                                       "cbEstabilizarInicio",
                                       "CBEscribirOptActores",
                                       "btCargarCF"};
const char* const kBloqueoSimulacion[] = {"btSimular",
                                          "cbObligarDisponibilidad_1_Sim",
                                          "cbObligarInicioCronicaIncierto_1_sim",
                                          "cbPublicarSoloVariablesUsadasEnVorpex3",
                                          "LNCronSim",
                                          "ENCronSim",
                                          "lSemillaAleatoriaSim",
                                          "eSemillaAleatoriaSim",
                                          "bSeleccionarCFAux"};
const char* const kCajasBloqueadas[] = {"eArchiSala", "eArchiMonitores", "eTasaDeActualizacion", "eNCronicasOpt",
                                        "eSemillaAleatoriaOpt"};
// Left working during a run: pause, stop, brakes, help.
const char* const kLibresEnCorrida[] = {"BPausarContinuar", "BDetenerSim",     "CBFrenarFinPaso", "CBFrenarFinCronica",
                                        "CBFrenarFinAnio",  "EditTiempoPausa", "bt_Ayuda",        "BAyudaTiempo"};

void esperarBloqueoDeCorrida(const TControlVentana& c, bool simulacion) {
  for (const char* n : kBloqueoCorrida) EXPECT_FALSE(c.sensible(n)) << n;
  if (simulacion) {
    for (const char* n : kBloqueoSimulacion) EXPECT_FALSE(c.sensible(n)) << n;
  }
  for (const char* n : kCajasBloqueadas) EXPECT_FALSE(c.editable(n)) << n;
  for (const char* n : kLibresEnCorrida) EXPECT_TRUE(c.sensible(n)) << n;
  // What a job uses: inert while it runs.
  for (const char* n : {"btCargarCFBase", "bt_SimMH", "Button1"}) EXPECT_FALSE(c.sensible(n)) << n;
}

double numeroDe(const std::string& linea) {
  double x = 0.0;
  const std::string t = linea.substr(linea.find(": ") + 2);
  EXPECT_TRUE(TryStrToFloat(t, x)) << linea;
  return x;
}

}  // namespace

TEST(ControlVentana, PauseBoxValues) {
  const std::string msg = "El valor ingresado debe ser numérico y estar entre 0 y 2147483647";
  struct Caso {
    std::string texto;
    bool valido;
    int32_t valor;
  };
  const Caso casos[] = {{"", true, 0},     {"7", true, 7},   {"2147483647", true, 2147483647},
                        {"abc", false, 0}, {"-1", false, 0}, {"2147483648", false, 0},
                        {"1.5", false, 0}, {" ", false, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE("\"" + c.texto + "\"");
    int32_t v = -99;
    const auto e = ValidarEnteroEnRango(c.texto, 0, 2147483647, v);
    ASSERT_EQ(!e, c.valido);
    if (c.valido)
      EXPECT_EQ(v, c.valor);
    else
      EXPECT_EQ(*e, msg);
  }
}

TEST(ControlVentana, StartWithoutArgumentsAndWithAMissingScenario) {
  {
    Ventana v;
    const char* argv[] = {"zelbar-ventana"};
    EXPECT_TRUE(v.c.FormCreate(1, argv).empty());
    v.atender();
    const std::vector<std::string> inicio = {"Zelbar (v_176)",    "-COSTOSHIDROPOSITIVOS", "+PDE_RIESGO",
                                             "+MONITORES",        "+CALC_DEMANDA_NETA",    "+MODOGRAFICO",
                                             "-DEBUG_MULTI_HILO", "-DBG_HIDRO_CON_EMBALSE"};
    EXPECT_EQ(v.alertas, inicio);
    EXPECT_TRUE(v.c.hayGrupoArchivos());
    EXPECT_FALSE(v.c.hayGrupoOpt());
    EXPECT_FALSE(v.c.hayGrupoSim());
    EXPECT_TRUE(v.c.sensible("btSala"));
    EXPECT_FALSE(v.c.sensible("btCargarCF"));
  }
  {
    Ventana v;
    CarpetaTemporal dir;
    const std::string falta = dir / "no_existe.ese";
    const std::string arg = "sala=" + falta;
    const char* argv[] = {"zelbar-ventana", arg.c_str()};
    const auto ms = v.c.FormCreate(2, argv);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].texto.rfind("CargarSala, Error:\r", 0), 0u) << ms[0].texto;
    EXPECT_NE(ms[0].texto.find(falta), std::string::npos) << ms[0].texto;
    EXPECT_EQ(ms[1].texto, "Error cargando la Sala");
    EXPECT_TRUE(ms[1].error);
    EXPECT_FALSE(v.c.hayGrupoOpt());
    EXPECT_FALSE(v.c.hayGrupoSim());
  }
}

TEST(ControlVentana, ARelativeScenarioIsLoadedFromTheStartFolder) {
  SalaCorta s("ventana_relativa");
  const fs::path antes = fs::current_path();
  const std::string arg = "sala=" + fs::relative(s.ruta).string();
  const char* argv[] = {"zelbar-ventana", arg.c_str()};
  Ventana v;
  const auto ms = v.c.FormCreate(2, argv);
  EXPECT_TRUE(ms.empty()) << ms.front().texto;
  EXPECT_TRUE(v.c.hayGrupoOpt());
  EXPECT_FALSE(v.c.hayGrupoSim());
  EXPECT_EQ(fs::current_path(), antes);
  EXPECT_EQ(v.c.valoresDeSala().ENCronSim, "4");
  EXPECT_EQ(v.c.valoresDeSala().eTasaDeActualizacion, "0.1");
}

TEST(ControlVentana, BoxesAreCheckedBeforeAnythingRuns) {
  SalaCorta s("ventana_cajas");
  Ventana v;
  v.cargar(s.ruta);
  struct Caso {
    std::function<void(TAjustesVentana&)> cambio;
    bool simular;
    std::string control;
  };
  const Caso casos[] = {
      {[](TAjustesVentana& a) { a.eTasaDeActualizacion = "abc"; }, false, "eTasaDeActualizacion"},
      {[](TAjustesVentana& a) { a.eTasaDeActualizacion = "-0.1"; }, false, "eTasaDeActualizacion"},
      {[](TAjustesVentana& a) { a.eTasaDeActualizacion = "0.1 +"; }, false, "eTasaDeActualizacion"},
      {[](TAjustesVentana& a) { a.eNCronicasOpt = "cuatro"; }, false, "eNCronicasOpt"},
      {[](TAjustesVentana& a) { a.eSemillaAleatoriaOpt = "2147483648"; }, false, "eSemillaAleatoriaOpt"},
      {[](TAjustesVentana& a) { a.ENCronSim = "0"; }, true, "ENCronSim"},
      {[](TAjustesVentana& a) { a.ENCronSim = ""; }, true, "ENCronSim"},
      {[](TAjustesVentana& a) { a.eMaxNItersSim = "-3"; }, true, "eMaxNItersSim"},
  };
  const int32_t nAntes = v.c.sala()->globs_->NCronicasSim;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.control);
    TAjustesVentana a = v.ajustes();
    c.cambio(a);
    const auto e = c.simular ? v.c.Simular(a, "", false) : v.c.Optimizar(a, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->control, c.control);
    EXPECT_FALSE(e->mensaje.empty());
    EXPECT_FALSE(v.c.corriendo());
    EXPECT_TRUE(v.c.sensible("btOptimizar"));
    EXPECT_TRUE(v.c.editable("eTasaDeActualizacion"));
  }
  EXPECT_EQ(v.c.sala()->globs_->NCronicasSim, nAntes);
}

TEST(ControlVentana, OptimiseThenSimulateAsTheCommandLineRunDoes) {
  SalaCorta s("ventana_corrida");
  Ventana v;
  v.cargar(s.ruta);
  const std::string archivoCF = v.c.sala()->nombreArchivoCF("__principal__");
  ASSERT_FALSE(fs::exists(archivoCF));
  EXPECT_FALSE(v.c.btCargarCFHabilitado());

  ASSERT_FALSE(v.c.Optimizar(v.ajustes(), false));
  EXPECT_TRUE(v.c.corriendo());
  EXPECT_EQ(v.c.sala(), nullptr);  // the job's until it is joined
  esperarBloqueoDeCorrida(v.c, false);
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_TRUE(v.mensajes.empty()) << v.mensajes.front();
  EXPECT_TRUE(fs::exists(archivoCF));
  EXPECT_TRUE(v.c.hayGrupoSim());
  EXPECT_TRUE(v.c.btCargarCFHabilitado());
  const TProgresoVentana p = v.c.tomarProgreso();
  EXPECT_GT(numeroDe("t: " + p.ETOpt), 0.0) << p.ETOpt;
  EXPECT_EQ(p.PBOpt.pos, p.PBOpt.max);
  for (const char* n : kBloqueoCorrida) EXPECT_TRUE(v.c.sensible(n)) << n;

  ASSERT_FALSE(v.c.Simular(v.ajustes(), "", false));
  esperarBloqueoDeCorrida(v.c, true);
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_TRUE(v.mensajes.empty()) << v.mensajes.front();
  ASSERT_EQ(v.c.memoResultados().size(), 3u);
  EXPECT_EQ(v.c.memoResultados()[0].rfind("CF_VE[MUSD]: ", 0), 0u);
  EXPECT_EQ(v.c.memoResultados()[1].rfind("CF_VaR(5%)[MUSD]: ", 0), 0u);
  EXPECT_EQ(v.c.memoResultados()[2].rfind("CF_CVaR(5%)[MUSD]: ", 0), 0u);
  EXPECT_TRUE(v.c.hayGrupoVorpex3());
  EXPECT_EQ(v.c.tomarProgreso().PBSim.pos, 4);
  for (const char* n : kBloqueoSimulacion) EXPECT_TRUE(v.c.sensible(n)) << n;

  // The settings the window copied are the scenario's: the command-line run
  // of the same file gives the same figures.
  const std::vector<std::string> lineas = v.c.memoResultados();
  TArgumentosCorrida a;
  a.sala = s.ruta;
  const TResultadosCorrida r = correrEscenario(a, false);
  EXPECT_EQ(lineas[0], "CF_VE[MUSD]: " + FloatToStrF(r.valorEsperado, TFloatFormat::ffFixed, 12, 2));
  EXPECT_EQ(lineas[1], "CF_VaR(5%)[MUSD]: " + FloatToStrF(r.VaR, TFloatFormat::ffFixed, 12, 2));
  EXPECT_EQ(lineas[2], "CF_CVaR(5%)[MUSD]: " + FloatToStrF(r.CVaR, TFloatFormat::ffFixed, 12, 2));
  EXPECT_GT(numeroDe(lineas[0]), 0.0);
}

TEST(ControlVentana, ChronicleBrakeContinueThenStop) {
  SalaCorta s("ventana_freno", 3);
  Ventana v;
  ASSERT_NO_FATAL_FAILURE(v.simularConFreno(s.ruta, false, true));
  // Paused at the end of chronicle 1, before its progress step.
  v.hasta([&] { return v.c.tomarProgreso().pausado; });
  EXPECT_EQ(v.c.tomarProgreso().PBSim.pos, 0);
  EXPECT_TRUE(v.c.corriendo());
  v.c.BPausarContinuarClick();
  v.hasta([&] { return v.c.tomarProgreso().pausado && v.c.tomarProgreso().PBSim.pos == 1; });

  // A close meanwhile asks, and "No" goes on (paused by the brake again at
  // the next chronicle end).
  EXPECT_EQ(v.c.FormCloseQuery(), TCierre::preguntar);
  EXPECT_EQ(v.c.textoCierre(), "La Simulación No Ha Terminado. ¿Desea Salir De Todas Formas?");
  v.c.respuestaCierre(false);
  v.hasta([&] { return v.c.tomarProgreso().pausado && v.c.tomarProgreso().PBSim.pos == 2; });

  v.c.BDetenerSimClick();
  v.hasta([&] { return !v.c.corriendo(); });
  // A stopped simulation ends normally: its lines, no abort message.
  EXPECT_EQ(v.c.memoResultados().size(), 3u);
  EXPECT_TRUE(std::find(v.mensajes.begin(), v.mensajes.end(), "Simlación ABORTADA") == v.mensajes.end());
  EXPECT_TRUE(v.c.hayGrupoVorpex3());
  const TProgresoVentana p = v.c.tomarProgreso();
  EXPECT_FALSE(p.pausado);
  EXPECT_TRUE(p.desmarcarFrenos);
  // The stop does not reach the next run: it optimises to the end.
  v.c.fijarFrenos(false, false, false);
  ASSERT_FALSE(v.c.Optimizar(v.ajustes(), false));
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_TRUE(v.c.hayGrupoSim());
  EXPECT_TRUE(v.c.sensible("btOptimizar"));
  EXPECT_EQ(v.c.FormCloseQuery(), TCierre::cerrar);
}

TEST(ControlVentana, YesToTheCloseQuestionStopsTheRun) {
  SalaCorta s("ventana_cierre", 3);
  Ventana v;
  ASSERT_NO_FATAL_FAILURE(v.simularConFreno(s.ruta, true, false));
  v.hasta([&] { return v.c.tomarProgreso().pausado; });
  EXPECT_EQ(v.c.FormCloseQuery(), TCierre::preguntar);
  v.c.respuestaCierre(true);
  EXPECT_FALSE(v.c.hayGrupoArchivos());
  EXPECT_FALSE(v.c.hayGrupoOpt());
  EXPECT_FALSE(v.c.hayGrupoSim());
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_EQ(v.c.FormCloseQuery(), TCierre::cerrar);
}

TEST(ControlVentana, MonitorsFollowANewlyLoadedRoom) {
  // The monitors were resolved against the first room; the second replaces
  // it and the runs watch the second one's variables.
  SalaCorta s("ventana_monitores");
  const std::string mon = std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.mon";
  const std::string a1 = "sala=" + s.ruta, a2 = "monitores=" + mon;
  const char* argv[] = {"zelbar-ventana", a1.c_str(), a2.c_str()};
  // The example's chart draws into windows that record.
  const prueba::TFabricaInstalada graficos;
  Ventana v;
  ASSERT_TRUE(v.c.FormCreate(3, argv).empty());
  v.cargar(s.ruta);
  ASSERT_FALSE(v.c.Optimizar(v.ajustes(), false));
  v.hasta([&] { return !v.c.corriendo(); });
  ASSERT_FALSE(v.c.Simular(v.ajustes(), v.c.eArchiMonitores(), false));
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_TRUE(v.mensajes.empty()) << v.mensajes.front();
  EXPECT_EQ(v.c.memoResultados().size(), 3u);
}

// A chart window's close notice releases its monitor: during a run at the
// run's next event (no point drawn after it), between runs at once. A
// position outside the list or a window the reference no longer owns is
// ignored.
TEST(ControlVentana, ChartCloseNoticesReleaseOnlyTheirOwnWindow) {
  SalaCorta s("ventana_grafico", 2);
  const std::string mon = std::string(ZELBAR_TEST_DATA) + "/app/grafico.mon";
  prueba::TFabricaInstalada graficos;
  auto cuenta = [&graficos](const std::string& prefijo) {
    return std::count_if(graficos.log.begin(), graficos.log.end(),
                         [&](const std::string& l) { return l.starts_with(prefijo); });
  };
  Ventana v;
  ASSERT_NO_FATAL_FAILURE(v.cargar(s.ruta));
  ASSERT_FALSE(v.c.Optimizar(v.ajustes(), false));
  v.hasta([&] { return !v.c.corriendo(); });
  v.c.fijarTiempoPausa(0);
  v.c.fijarFrenos(false, true, false);
  ASSERT_FALSE(v.c.Simular(v.ajustes(), mon, false));
  // Paused at the end of the first step, before its point.
  v.hasta([&] { return v.c.tomarProgreso().pausado; });
  v.c.avisoCierreGrafico(2, 1);   // no reference at position 1
  v.c.avisoCierreGrafico(0, 1);   // nor at -1
  v.c.avisoCierreGrafico(1, 99);  // another window
  v.c.avisoCierreGrafico(1, 1);
  v.c.fijarFrenos(false, false, false);
  v.c.BPausarContinuarClick();
  v.hasta([&] { return !v.c.corriendo(); });
  EXPECT_TRUE(v.mensajes.empty()) << v.mensajes.front();
  EXPECT_EQ(graficos.nVentanas, 1);
  EXPECT_EQ(cuenta("cerrarForzado"), 1);
  EXPECT_EQ(cuenta("x "), 0);
  EXPECT_TRUE(v.c.hayGrupoVorpex3());  // the run ended normally

  // Between runs: the first window's notice names a window gone.
  ASSERT_FALSE(v.c.Simular(v.ajustes(), mon, false));
  v.hasta([&] { return !v.c.corriendo(); });
  ASSERT_EQ(graficos.nVentanas, 2);
  const auto puntos = cuenta("x ");
  EXPECT_GT(puntos, 0);
  EXPECT_EQ(cuenta("y2 "), puntos);
  v.c.avisoCierreGrafico(1, 1);
  EXPECT_EQ(cuenta("cerrarForzado"), 1);
  v.c.avisoCierreGrafico(1, 2);
  EXPECT_EQ(cuenta("cerrarForzado"), 2);
  EXPECT_EQ(graficos.log.back(), "cerrarForzado");
}

TEST(ControlVentana, FailingJobsLeaveTheWindowUsable) {
  SalaCorta s("ventana_fallos");
  {
    // A cost file that is not one: "Cargar CF" shows why, nothing stays
    // locked, no simulation group.
    Ventana v;
    v.cargar(s.ruta);
    const std::string archivoCF = v.c.sala()->nombreArchivoCF("__principal__");
    fs::create_directories(fs::path(archivoCF).parent_path());
    pruebas::escribirArchivo(archivoCF, "no es una función de costo futuro");
    v.cargar(s.ruta);
    ASSERT_TRUE(v.c.btCargarCFHabilitado());
    v.c.btCargarCFClick();
    v.hasta([&] { return !v.c.corriendo(); });
    EXPECT_FALSE(v.c.hayGrupoSim());
    ASSERT_FALSE(v.alertas.empty());
    EXPECT_NE(v.alertas.back().find(archivoCF), std::string::npos) << v.alertas.back();
    for (const char* n : kBloqueoCorrida) EXPECT_TRUE(v.c.sensible(n)) << n;
    fs::remove(archivoCF);
  }
  {
    // No cost function chosen for "Cargar CFBase", then a simulation whose
    // auxiliary cost file is missing: it raises; its message, no result
    // lines, the set unlocked.
    Ventana v;
    v.cargar(s.ruta);
    v.c.btCargarCFBaseClick("");
    v.hasta([&] { return !v.c.corriendo(); });
    EXPECT_TRUE(v.c.hayGrupoSim());
    TAjustesVentana a = v.ajustes();
    a.eArchiCFAux = s.dir / "no_existe.bin";
    ASSERT_FALSE(v.c.Simular(a, "", false));
    v.hasta([&] { return !v.c.corriendo(); });
    ASSERT_EQ(v.mensajes.size(), 1u);
    EXPECT_NE(v.mensajes[0].find("archivoCFaux"), std::string::npos) << v.mensajes[0];
    EXPECT_TRUE(v.c.memoResultados().empty());
    EXPECT_FALSE(v.c.hayGrupoVorpex3());
    for (const char* n : kBloqueoSimulacion) EXPECT_TRUE(v.c.sensible(n)) << n;
  }
  {
    // The hand-off to the post-processing program missing: its message.
    Ventana v;
    v.cargar(s.ruta);
    ASSERT_FALSE(v.c.Button1Click("plantilla.txt", "31", true));
    v.hasta([&] { return !v.c.corriendo(); });
    ASSERT_EQ(v.mensajes.size(), 1u);
    EXPECT_FALSE(v.mensajes[0].empty());
  }
}

TEST(ControlVentana, ProgressFiguresOnAFakeClock) {
  SalaCorta s("ventana_reloj");
  pruebas::RelojFalso reloj;
  Ventana v(reloj);
  v.cargar(s.ruta);
  TGlobs& g = *v.c.sala()->globs_;
  v.c.InstalarCallbacks(g, nullptr);
  g.NCronicasSim = 10;
  g.procSimInicio(g);
  g.kCronica = 1;
  reloj.avanzar(std::chrono::seconds(5));
  g.procSimFinCronica(g);
  const TProgresoVentana p = v.c.tomarProgreso();
  EXPECT_EQ(p.ETRestanteEstSim, "45.000");
  EXPECT_EQ(p.ETTotal, "5.000");
  EXPECT_EQ(p.PBSim.pos, 1);
  EXPECT_EQ(p.PBSim.max, 10);
  EXPECT_EQ(p.PBCron.max, g.NPasosSim());
  g.procSimFin(g);
  EXPECT_EQ(v.c.tomarProgreso().ETRestanteEstSim, "0");
  g.limpiarProcs();
}
