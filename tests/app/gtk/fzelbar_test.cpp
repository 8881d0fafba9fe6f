// The main window on a virtual display, driven through its widgets: the
// start with no scenario, an optimisation and a simulation with the locked
// controls insensitive meanwhile and the results shown, the close question
// during a braked run, a wrong pause box, the help button's address, and the
// program refusing to start without a display.
#include "app/gtk/fzelbar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <regex>
#include <thread>

#include "app/correrescenario.h"
#include "model/carpetas.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/gtkprueba.h"
#include "tests/soporte/variantesejemplo.h"

// POSIX leaves this variable for the program to declare. It sits outside the unnamed namespace so
// that it names the C library's own symbol.
extern char** environ;

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

const std::string kEjemplo = std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese";

using pruebas::bucleHasta;

// The focus entering or leaving w, as the toolkit signals it.
void foco(Gtk::Widget& w, bool entra) {
  // A new event comes zeroed, so only the direction is filled in. Emitting the signal directly
  // means the test does not depend on the display granting real keyboard focus.
  GdkEvent* ev = gdk_event_new(GDK_FOCUS_CHANGE);
  ev->focus_change.in = entra;
  gboolean r = FALSE;
  g_signal_emit_by_name(w.gobj(), entra ? "focus-in-event" : "focus-out-event", ev, &r);
  gdk_event_free(ev);
}

// Runs whatever is already pending and returns without waiting for more. Work that finishes later
// on needs bucleHasta instead.
void vaciarBucle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The example over eight weeks on five volume points; its results folder
// goes at the end.
class SalaCorta {
 public:
  // The file's stem and the results folder share nombre, so each test needs its own. Cleaning here
  // as well as at the end keeps leftovers of an interrupted run out of this one.
  explicit SalaCorta(const std::string& nombre) : nombre_(nombre) {
    std::string t = pruebas::leerArchivo(kEjemplo);
    t = pruebas::cambiarEnTexto(t, "fechaFinSim= 2022-01-01;", "fechaFinSim= 2021-02-26;");
    t = pruebas::cambiarEnTexto(t, "fechaFinOpt= 2022-01-01;", "fechaFinOpt= 2021-02-26;");
    t = pruebas::cambiarEnTexto(t, "NDisc= 20;", "NDisc= 5;");
    ruta = dir / (nombre + ".ese");
    pruebas::escribirArchivo(ruta, t);
    limpiar();
  }
  ~SalaCorta() { limpiar(); }
  pruebas::CarpetaTemporal dir;
  std::string ruta;

 private:
  void limpiar() const {
    std::error_code ec;
    // The error_code overload does not throw when the folder is missing or cannot be removed,
    // which matters because the destructor calls this too.
    fs::remove_all(getDir_RunDir() + nombre_, ec);
  }
  std::string nombre_;
};

// The window is not built in SetUp but in abrir, so a test can first prepare its scenario,
// arguments or environment.
class Ventana : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body, but TearDown still runs, with v null.
    if (!pruebas::iniciarGtk()) GTEST_SKIP() << "sin pantalla";
    registrarClasesParaCorrer();
  }
  void abrir(std::vector<std::string> args = {}) {
    // The first argument stands for the program's name. argv points into the strings of args, so
    // args must not change once the pointers are taken, and they hold only until abrir returns.
    args.insert(args.begin(), "zelbar-ventana");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    v = std::make_unique<TfZelbar>(static_cast<int>(argv.size()), argv.data(),
                                   [this](const std::string& u) { abiertas.push_back(u); });
    vaciarBucle();
  }
  // Releasing the window here, before the fixture's members are destroyed, keeps its callback from
  // reaching abiertas after that vector is gone.
  void TearDown() override {
    if (v) {
      v->hide();
      v.reset();
      vaciarBucle();
    }
  }
  template <class W>
  W& w(const std::string& nombre) {
    // The cast gives null both for a null control and for one of another type, so a wrong W fails
    // with the same message.
    auto* p = dynamic_cast<W*>(v->control(nombre));
    if (!p) throw std::runtime_error("no hay control " + nombre);
    return *p;
  }
  std::string memo(const std::string& nombre) { return w<Gtk::TextView>(nombre).get_buffer()->get_text(); }
  bool visible(const std::string& nombre) { return v->control(nombre)->get_visible(); }
  // The message boxes the window shows now.
  std::vector<Gtk::MessageDialog*> dialogos() {
    std::vector<Gtk::MessageDialog*> r;
    // The toolkit lists hidden windows too, hence the visibility test: a box that was answered and
    // hidden does not count.
    for (Gtk::Window* t : Gtk::Window::list_toplevels())
      if (auto* d = dynamic_cast<Gtk::MessageDialog*>(t); d && d->get_visible()) r.push_back(d);
    return r;
  }
  // The signal's handlers run before this returns, so tests can check their direct effects without
  // turning the loop.
  void clic(const std::string& nombre) { w<Gtk::Button>(nombre).clicked(); }

  std::unique_ptr<TfZelbar> v;
  std::vector<std::string> abiertas;
};

TEST_F(Ventana, Arranque) {
  abrir();
  EXPECT_EQ(v->get_title(), "Zelbar (v_176)");
  EXPECT_EQ(memo("memoAlertas"),
            "Zelbar (v_176)\n-COSTOSHIDROPOSITIVOS\n+PDE_RIESGO\n+MONITORES\n+CALC_DEMANDA_NETA\n+MODOGRAFICO\n"
            "-DEBUG_MULTI_HILO\n-DBG_HIDRO_CON_EMBALSE\n");
  EXPECT_TRUE(visible("GBArchivos"));
  EXPECT_FALSE(visible("GBOpt"));
  EXPECT_FALSE(visible("GBSim"));
  EXPECT_EQ(w<Gtk::Button>("btSala").get_label(), "<-- Seleccionar Sala");
  EXPECT_EQ(v->control("btSala")->get_accessible()->get_name(), "btSala");
  EXPECT_TRUE(dialogos().empty());
}

TEST_F(Ventana, Corrida) {
  SalaCorta s("ventana_gtk_corrida");
  abrir({"sala=" + fs::relative(s.ruta).string()});
  ASSERT_TRUE(dialogos().empty());
  ASSERT_TRUE(visible("GBOpt"));
  ASSERT_FALSE(visible("GBSim"));
  clic("btOptimizar");
  // The loop has not run since the click, so the locking must happen inside the click's own
  // handler.
  for (const char* n : {"btOptimizar", "btSala", "btMonitores", "btCargarCF", "btCargarCFBase"})
    EXPECT_FALSE(v->control(n)->get_sensitive()) << n;
  EXPECT_FALSE(w<Gtk::Entry>("eTasaDeActualizacion").get_editable());
  EXPECT_TRUE(v->control("BDetenerSim")->get_sensitive());
  ASSERT_TRUE(bucleHasta([&] { return visible("GBSim"); }));
  EXPECT_GT(std::stod(w<Gtk::Entry>("ETOpt").get_text()), 0.0);
  EXPECT_DOUBLE_EQ(w<Gtk::ProgressBar>("PBOpt").get_fraction(), 1.0);
  EXPECT_TRUE(v->control("btOptimizar")->get_sensitive());

  w<Gtk::Entry>("ENCronSim").set_text("20");
  clic("btSimular");
  EXPECT_FALSE(v->control("btSimular")->get_sensitive());
  EXPECT_FALSE(v->control("ENCronSim")->get_sensitive());
  ASSERT_TRUE(bucleHasta([&] { return visible("gbVorpex3"); }));
  const std::string r = memo("memoResultados");
  // The whole text must match: three lines in this order, each with exactly two decimals and no
  // sign. "12.34" passes; "12.3" and "-1.50" fail.
  EXPECT_TRUE(std::regex_match(r, std::regex("CF_VE\\[MUSD\\]: [0-9]+\\.[0-9]{2}\n"
                                             "CF_VaR\\(5%\\)\\[MUSD\\]: [0-9]+\\.[0-9]{2}\n"
                                             "CF_CVaR\\(5%\\)\\[MUSD\\]: [0-9]+\\.[0-9]{2}\n")))
      << r;
  EXPECT_DOUBLE_EQ(w<Gtk::ProgressBar>("PBSim").get_fraction(), 1.0);
  EXPECT_TRUE(v->control("btSimular")->get_sensitive());
  EXPECT_TRUE(dialogos().empty());
}

TEST_F(Ventana, CierreYFrenos) {
  SalaCorta s("ventana_gtk_cierre");
  abrir({"sala=" + s.ruta});
  clic("btOptimizar");
  ASSERT_TRUE(bucleHasta([&] { return visible("GBSim"); }));
  // Set before the start so that the run halts by itself; the button reading "Continuar" is the
  // sign that it has.
  w<Gtk::CheckButton>("CBFrenarFinCronica").set_active(true);
  clic("btSimular");
  ASSERT_TRUE(bucleHasta([&] { return w<Gtk::Button>("BPausarContinuar").get_label() == "Continuar"; }));

  // A close asks; "No" goes on, "Yes" stops the run and hides the groups.
  v->close();
  // The toolkit delivers a close request from the main loop, so the question appears only after
  // this drain.
  vaciarBucle();
  auto ds = dialogos();
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0]->get_title(), "Confirmar Salida");
  ds[0]->response(Gtk::RESPONSE_NO);
  vaciarBucle();
  EXPECT_TRUE(dialogos().empty());
  EXPECT_TRUE(v->get_visible());
  EXPECT_TRUE(v->control().corriendo());
  // Waits for a braked state again, so the second close also arrives while the run is unfinished.
  ASSERT_TRUE(bucleHasta([&] { return w<Gtk::Button>("BPausarContinuar").get_label() == "Continuar"; }));
  v->close();
  vaciarBucle();
  ds = dialogos();
  ASSERT_EQ(ds.size(), 1u);
  ds[0]->response(Gtk::RESPONSE_YES);
  vaciarBucle();
  EXPECT_FALSE(visible("GBArchivos"));
  EXPECT_FALSE(visible("GBSim"));
  // The groups hide at once, but the run may take longer to stop. Only then does the next close
  // hide the window with no answer given.
  ASSERT_TRUE(bucleHasta([&] { return !v->control().corriendo(); }));
  // The brakes are unchecked at the end of the simulation.
  EXPECT_FALSE(w<Gtk::CheckButton>("CBFrenarFinCronica").get_active());
  v->close();
  vaciarBucle();
  EXPECT_FALSE(v->get_visible());
}

TEST_F(Ventana, CajaDePausa) {
  abrir();
  auto& e = w<Gtk::Entry>("EditTiempoPausa");
  foco(e, true);
  e.set_text("abc");
  foco(e, false);
  vaciarBucle();
  EXPECT_EQ(e.get_text(), "0");
  auto ds = dialogos();
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0]->property_text().get_value(), "El valor ingresado debe ser numérico y estar entre 0 y 2147483647");
  ds[0]->response(Gtk::RESPONSE_OK);
  vaciarBucle();
  // Emptied, the box shows "0"; a valid value is the next pause's.
  e.set_text("");
  EXPECT_EQ(e.get_text(), "0");
  foco(e, true);
  e.set_text("250");
  foco(e, false);
  // Read without turning the loop: losing the focus must store the value by itself.
  EXPECT_EQ(v->control().pausa().msCaja(), 250);
  EXPECT_TRUE(dialogos().empty());
}

TEST_F(Ventana, Ayuda) {
  // Stays set from before the window is built until both clicks are done, so it holds whenever the
  // address is read.
  setenv("ZELBAR_AYUDA_URL", "http://localhost:1", 1);
  abrir();
  clic("bt_Ayuda");
  clic("BAyudaTiempo");
  unsetenv("ZELBAR_AYUDA_URL");
  const std::vector<std::string> esperadas = {
      "http://localhost:1/zelbar/ayuda/ayuda.php?hid=simulador-pantallaprincipal&titulo=#",
      "http://localhost:1/zelbar/ayuda/ayuda.php?hid=simulador-mspausa&titulo=#"};
  EXPECT_EQ(abiertas, esperadas);
}

}  // namespace

// Without a display the program names the one without a window and exits 1.
TEST(VentanaSinPantalla, SinPantalla) {
  pruebas::CarpetaTemporal dir;
  const std::string err = dir / "err";
  std::vector<std::string> entorno;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    // Only a match at position 0 drops the entry: "DISPLAY=:0" goes, while "MY_DISPLAY=x" stays.
    if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("WAYLAND_DISPLAY=", 0) != 0) entorno.push_back(s);
  }
  std::vector<char*> envp;
  // Pointers are taken once entorno is complete, because growing it could move the strings. The
  // null ends the list, as posix_spawn requires.
  for (auto& s : entorno) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string exe = ZELBAR_VENTANA;
  std::vector<char*> argv{exe.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 is the only success.
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  // The exit code means something only after a normal exit, so a child ended by a signal fails
  // here first.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_NE(pruebas::leerArchivo(err).find("zelbar sala=<archivo>"), std::string::npos) << pruebas::leerArchivo(err);
}
