/*
 * Builds the main window out of named GTK widgets and relays between them and the controller
 * ctrl_, which does the work. A click on a job button gathers the boxes and marks with
 * leerAjustes, hands them to the controller, shows the error it may return and repaints through
 * refrescar. In the other direction the controller wakes despertador_, alDespertar limits how
 * often that is served, and atenderControl takes the news, repaints and opens the messages.
 * Widgets are found by name in porNombre_, so construir must have run before any of this, and a
 * name used in a handler must match the one given there.
 */
#include "app/gtk/fzelbar.h"

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <iostream>

#include "app/programa.h"
#include "app/registrodeclases.h"
#include "model/carpetas.h"

namespace zelbar {

namespace {

const char* const kFiltroSala = "Archivos de Sala (*.ese)";
const char* const kFiltroMonitores = "Archivos de Monitores (*.mon)";
// The label is only what the user reads; elegirArchivo receives the pattern apart. Here that
// pattern is "*", because in a glob "*.*" would leave out files whose name has no dot.
const char* const kFiltroTodos = "Todos los Archivos (*.*)";

}  // namespace

// The widgets are plain objects owned by propios_, not managed by their container. Growing the
// vector moves only the owning pointers, so the reference returned here and the pointer in
// porNombre_ stay valid as long as the window keeps its widgets. A repeated name would redirect
// the lookup to the newer widget while the older one stays alive.
template <class W, class... A>
W& TfZelbar::crear(const std::string& nombre, A&&... args) {
  auto w = std::make_unique<W>(std::forward<A>(args)...);
  W& r = *w;
  r.set_name(nombre);
  if (auto a = r.get_accessible()) a->set_name(nombre);
  porNombre_[nombre] = &r;
  propios_.push_back(std::move(w));
  return r;
}

Gtk::Label& TfZelbar::etiqueta(const std::string& nombre, const std::string& texto) {
  auto& l = crear<Gtk::Label>(nombre, texto);
  l.set_xalign(0.0f);
  return l;
}

Gtk::Entry& TfZelbar::caja(const std::string& nombre, const std::string& texto, bool soloLectura) {
  auto& e = crear<Gtk::Entry>(nombre);
  e.set_text(texto);
  e.set_editable(!soloLectura);
  e.set_width_chars(10);
  return e;
}

// The handler is a member function without arguments, so one signature serves all the buttons.
// mem_fun on the window is tracked by sigc, which drops the connection when the window goes.
Gtk::Button& TfZelbar::boton(const std::string& nombre, const std::string& texto, void (TfZelbar::*h)()) {
  auto& b = crear<Gtk::Button>(nombre, texto);
  b.signal_clicked().connect(sigc::mem_fun(*this, h));
  return b;
}

// The initial state is set before the caller can connect a toggled handler, so building the window
// with a mark already active runs no handler.
Gtk::CheckButton& TfZelbar::marca(const std::string& nombre, const std::string& texto, bool activa) {
  auto& c = crear<Gtk::CheckButton>(nombre, texto);
  c.set_active(activa);
  return c;
}

Gtk::ProgressBar& TfZelbar::barra(const std::string& nombre) {
  auto& p = crear<Gtk::ProgressBar>(nombre);
  p.set_hexpand(true);
  return p;
}

// Hands back two things: the frame as the result and, through rejilla, the new grid inside it
// where the caller attaches the group's contents. The grid is registered too, as the group's name
// plus "_rejilla".
Gtk::Frame& TfZelbar::grupo(const std::string& nombre, const std::string& texto, Gtk::Grid*& rejilla) {
  auto& f = crear<Gtk::Frame>(nombre, texto);
  rejilla = &crear<Gtk::Grid>(nombre + "_rejilla");
  rejilla->set_row_spacing(2);
  rejilla->set_column_spacing(6);
  rejilla->set_border_width(4);
  f.add(*rejilla);
  return f;
}

TfZelbar::TfZelbar(int argc, const char* const* argv, TAbridorURL abrir)
    : ctrl_([this] { despertador_.emit(); }), abrir_(std::move(abrir)) {
  // An empty std::function would throw when called by the help buttons, so the browser opener
  // fills the gap.
  if (!abrir_) abrir_ = [](const std::string& url) { abrirURLEnNavegador(url); };
  despertador_.connect(sigc::mem_fun(*this, &TfZelbar::alDespertar));
  // The factory is in place before FormCreate sees the command line, so it is already there for
  // whatever the controller starts from it.
  instalarFabricaVentanasGrafico(&graficos_);
  construir();
  set_title(kTituloVentana);
  set_resizable(false);
  move(50, 20);
  signal_delete_event().connect(sigc::mem_fun(*this, &TfZelbar::FormCloseQuery));
  // show_all makes every child visible, so anything that has to stay hidden is hidden after it:
  // this mark here, and the groups in the refrescar below.
  show_all();
  control("cbEstabilizarInicio")->hide();
  // The messages are kept until the window has its values and its state, and are shown last, so
  // the dialogs open over a window that is already up to date.
  const auto ms = ctrl_.FormCreate(argc, argv);
  textoEntry("eArchiSala", ctrl_.eArchiSala());
  textoEntry("eArchiMonitores", ctrl_.eArchiMonitores());
  if (ctrl_.sala()) aplicarValores(ctrl_.valoresDeSala());
  refrescar();
  mostrarTodos(ms);
}

TfZelbar::~TfZelbar() {
  // The timer's slot is a lambda that holds this, which sigc cannot track. Left connected, it
  // could fire after the window is gone.
  refrescoDiferido_.disconnect();
  // A run still going holds the factory until the controller, which goes
  // first, has joined it.
  if (fabricaVentanasGrafico() == &graficos_) instalarFabricaVentanasGrafico(nullptr);
}

// Only queues the message for the main loop, so the true returned means accepted, not handled. The
// fourth argument is kept as origen for the controller; lParam is dropped.
bool TfZelbar::PostMessage(uint32_t mensaje, int64_t wParam, int64_t, uint64_t origen) {
  // Tracked by the window: dropped if it goes first.
  Glib::signal_idle().connect_once(
      sigc::bind(sigc::mem_fun(*this, &TfZelbar::atenderMensaje), mensaje, wParam, origen));
  return true;
}

void TfZelbar::atenderMensaje(uint32_t mensaje, int64_t wParam, uint64_t origen) {
  if (mensaje == kMensajeCierreGrafico) ctrl_.avisoCierreGrafico(wParam, origen);
}

Gtk::Widget* TfZelbar::control(const std::string& nombre) const {
  auto it = porNombre_.find(nombre);
  return it == porNombre_.end() ? nullptr : it->second;
}

// Lays out the groups from top to bottom. The one pointer r is reused: each call to grupo for a
// top-level group redirects it to that group's grid, so the attach calls after it belong to that
// group, and moving a line past the next grupo moves its widget there. refrescar uses several of
// these names without testing for null, so renaming a widget means changing both places.
void TfZelbar::construir() {
  add(raiz_);
  Gtk::Grid* r = nullptr;

  raiz_.pack_start(grupo("GBArchivos", "Datos de Entrada", r), Gtk::PACK_SHRINK);
  r->attach(etiqueta("lbl_ArchiSala", "Sala:"), 0, 0);
  auto& eSala = caja("eArchiSala", "", true);
  eSala.set_hexpand(true);
  r->attach(eSala, 1, 0, 3, 1);
  r->attach(boton("btSala", "<-- Seleccionar Sala", &TfZelbar::btSalaClick), 4, 0);
  r->attach(etiqueta("lbl_ArchiMonitores", "Monitores:"), 0, 1);
  auto& eMon = caja("eArchiMonitores", "", true);
  // The path goes to the controller when the user leaves the box, not at each key. Returning false
  // lets GTK run its own focus handling as well.
  eMon.signal_focus_out_event().connect([this](GdkEventFocus*) {
    ctrl_.eArchiMonitoresExit(textoDe("eArchiMonitores"));
    return false;
  });
  r->attach(eMon, 1, 1, 3, 1);
  r->attach(boton("btMonitores", "<-- Seleccionar Monitores", &TfZelbar::btMonitoresClick), 4, 1);
  r->attach(boton("BImprimirPotenciasFirmes", "Imp.Pot.Firmes", &TfZelbar::BImprimirPotenciasFirmesClick), 0, 2);
  r->attach(boton("BImprimirUnidadesDisp", "Unidades.Disp", &TfZelbar::BImprimirUnidadesDispClick), 1, 2);
  r->attach(boton("bt_Ayuda", "?", &TfZelbar::bt_AyudaClick), 4, 2);

  raiz_.pack_start(grupo("GBOpt", "Optimización", r), Gtk::PACK_SHRINK);
  r->attach(etiqueta("lbl_progreso_optim", "Progreso de la Optimización:"), 0, 0);
  r->attach(barra("PBOpt"), 1, 0, 3, 1);
  r->attach(boton("btOptimizar", "Optimizar", &TfZelbar::btOptimizarClick), 0, 1);
  r->attach(boton("BOptimizarMultiHilo", "Opt Multi-Hilo", &TfZelbar::BOptimizarMultiHiloClick), 1, 1);
  r->attach(etiqueta("lbNHilosForzados", "N HilosF"), 2, 1);
  r->attach(caja("eNHilosForzados", "-1"), 3, 1);
  auto& sortear = marca("cbSortearOpt", "Con Sorteos");
  sortear.signal_toggled().connect(sigc::mem_fun(*this, &TfZelbar::cbSortearOptClick));
  r->attach(sortear, 0, 2);
  r->attach(etiqueta("lblNCronicasOpt", "Nº de crónicas a sortear:"), 1, 2);
  r->attach(caja("eNCronicasOpt", "100"), 2, 2);
  r->attach(marca("cbEstabilizarInicio", "Estabilizar frame inicial"), 3, 2);
  r->attach(marca("CBEscribirOptActores", "Escribir Archivos Opt Actores"), 0, 3, 2, 1);
  r->attach(marca("cbObligarDisponibilidad_1_Opt", "Obligar disponibilidad 100%"), 2, 3, 2, 1);
  r->attach(etiqueta("lSemillaAleatoriaOpt", "Semilla Aleatoria Opt:"), 0, 4);
  r->attach(caja("eSemillaAleatoriaOpt", "31"), 1, 4);
  r->attach(etiqueta("lTasaDeActualizacionOpt", "Tasa de actualización anual [p.u.]:"), 2, 4);
  r->attach(caja("eTasaDeActualizacion", "0.12"), 3, 4);
  r->attach(etiqueta("lMaxNItersOpt", "Máximo Número de Iteraciones Opt:"), 0, 5);
  r->attach(caja("eMaxNITERSOpt", "0"), 1, 5);
  r->attach(etiqueta("LTOpt", "Tiempo Total[segs]:"), 0, 6);
  r->attach(caja("ETOpt", "0", true), 1, 6);
  r->attach(etiqueta("lbl_TiempoRestante", "Tiempo Restante Estimado[segs]:"), 2, 6);
  r->attach(caja("ETRestanteEstOpt", "0", true), 3, 6);
  r->attach(boton("btCargarCF", "Cargar CF", &TfZelbar::btCargarCFClick), 0, 7);
  r->attach(boton("btCargarCFBase", "Cargar CFBase", &TfZelbar::btCargarCFBaseClick), 1, 7);
  r->attach(boton("btLlenarConUltimoFrame", "Llenar con último frame.", &TfZelbar::nada), 2, 7);
  r->attach(boton("btOptimizarDeterminista", "Optimizar Determinista", &TfZelbar::nada), 3, 7);

  raiz_.pack_start(grupo("GBSim", "Simulación", r), Gtk::PACK_SHRINK);
  r->attach(etiqueta("LNCronSim", "Número de Crónicas de la Simulación:"), 0, 0);
  r->attach(caja("ENCronSim", ""), 1, 0);
  r->attach(boton("btSimular", "Simular", &TfZelbar::btSimularClick), 2, 0);
  r->attach(boton("bt_SimMH", "Sim_mh", &TfZelbar::bt_SimMHClick), 3, 0);
  r->attach(etiqueta("lSemillaAleatoriaSim", "Semilla Aleatoria para Simulación:"), 0, 1);
  r->attach(caja("eSemillaAleatoriaSim", "31"), 1, 1);
  r->attach(etiqueta("lMaxNItersSim", "Máximo Número de Iteraciones Opt:"), 2, 1);
  r->attach(caja("eMaxNItersSim", "4"), 3, 1);
  // Starts checked. aplicarValores does not touch it, so loading a room leaves the user's choice
  // as it is.
  r->attach(marca("cbResincronizarSemilla_SimInicioCronica", "Resincronizar al inicio de cada crónica.", true), 0, 2, 2,
            1);
  r->attach(marca("cbObligarDisponibilidad_1_Sim", "Obligar diponibilidad 100%"), 2, 2, 2, 1);
  r->attach(marca("cbObligarInicioCronicaIncierto_1_sim", "Obligar Inicio Cronica Incierto"), 0, 3, 2, 1);
  r->attach(marca("cbPublicarSoloVariablesUsadasEnVorpex3", "Escribir solo variables usadas en Vorpex3"), 2, 3, 2, 1);
  r->attach(caja("eArchiCFAux", ""), 0, 4, 2, 1);
  r->attach(boton("bSeleccionarCFAux", "Seleccionar CF-Aux", &TfZelbar::bSeleccionarCFAuxClick), 2, 4);
  r->attach(boton("btAyudaCF_aux", "?", &TfZelbar::btAyudaCF_auxClick), 3, 4);
  r->attach(etiqueta("LTEst", "Tiempo Restante Estimado[segs]:"), 0, 5);
  r->attach(caja("ETRestanteEstSim", "0", true), 1, 5);
  r->attach(etiqueta("LTTotal", "Tiempo Total[segs]:"), 2, 5);
  r->attach(caja("ETTotal", "0", true), 3, 5);
  r->attach(etiqueta("LProgrSim", "Progreso de la Simulación:"), 0, 6);
  r->attach(barra("PBSim"), 1, 6, 3, 1);
  r->attach(etiqueta("LProgrCron", "Progreso de la Crónica:"), 0, 7);
  r->attach(barra("PBCron"), 1, 7, 3, 1);
  {
    // The nested groups use a pointer of their own, since passing r to grupo would lose the
    // simulation grid that later lines still attach to.
    Gtk::Grid* c = nullptr;
    r->attach(grupo("gbControlSimulacion", "Control de simulación.", c), 0, 8, 4, 1);
    c->attach(etiqueta("Label6", "Detener al final de cada:"), 0, 0);
    auto& anio = marca("CBFrenarFinAnio", "Año");
    anio.set_tooltip_text("Pausa la ejecución al finalizar cada año");
    auto& paso = marca("CBFrenarFinPaso", "Paso");
    paso.set_tooltip_text("Pausa la ejecución al finalizar cada Paso de Tiempo");
    auto& cron = marca("CBFrenarFinCronica", "Crónica");
    cron.set_tooltip_text("Pausa la ejecución al finalizar cada crónica");
    // All three marks share one handler, which reads the three states afresh, so it does not need
    // to know which one changed.
    for (auto* b : {&anio, &paso, &cron}) b->signal_toggled().connect(sigc::mem_fun(*this, &TfZelbar::frenosCambiados));
    c->attach(anio, 1, 0);
    c->attach(paso, 2, 0);
    c->attach(cron, 3, 0);
    c->attach(etiqueta("LTiempoPausa", "Tiempo de Pausa [ms]"), 0, 1);
    auto& tp = caja("EditTiempoPausa", "0");
    // An emptied box becomes "0" at once. set_text emits changed again, but by then the text is
    // not empty, so the handler does not go on calling itself.
    tp.signal_changed().connect([&tp] {
      if (tp.get_text().empty()) tp.set_text("0");
    });
    // Keeps the text as it was on entry, for the focus-out handler to put back if the new one is
    // refused.
    tp.signal_focus_in_event().connect([this, &tp](GdkEventFocus*) {
      textoAnterior_ = tp.get_text();
      return false;
    });
    tp.signal_focus_out_event().connect([this, &tp](GdkEventFocus*) {
      int32_t ms = 0;
      if (auto e = ValidarEnteroEnRango(tp.get_text(), 0, 2147483647, ms)) {
        // The old text goes back before errorCaja returns the focus here, because focus-in saves
        // whatever the box then holds. With 200 in the box and -5 typed over it, the box shows 200
        // again, the error opens, and the controller keeps the pause it had.
        tp.set_text(textoAnterior_);
        errorCaja({*e, "EditTiempoPausa"});
      } else {
        ctrl_.fijarTiempoPausa(ms);
      }
      return false;
    });
    c->attach(tp, 1, 1);
    c->attach(boton("BPausarContinuar", "Pausar", &TfZelbar::BPausarContinuarClick), 2, 1);
    c->attach(boton("BDetenerSim", "Detener", &TfZelbar::BDetenerSimClick), 3, 1);
    auto& at = boton("BAyudaTiempo", "?", &TfZelbar::BAyudaTiempoClick);
    at.set_tooltip_text("El tiempo en milisegundos que durara una pausa, si se ingresa 0 espera indefinidamente.");
    c->attach(at, 4, 1);
  }
  {
    Gtk::Grid* v = nullptr;
    r->attach(grupo("gbVorpex3", "Vorpex3", v), 0, 9, 4, 1);
    v->attach(boton("Button1", "Ejecutar Vorpex3", &TfZelbar::Button1Click), 0, 0);
    // The true gives the combo an entry, so the user can type a name as well as pick one;
    // Button1Click reads the entry's text, not the selected row.
    auto& cb = crear<Gtk::ComboBoxText>("cbPlantillasVorpex3", true);
    cb.set_hexpand(true);
    v->attach(cb, 1, 0);
    // Both buttons are built with the same grupoSalida_, which makes them exclude each other. The
    // first of a radio group starts active, so html has to be activated explicitly to be the
    // default.
    auto& excel = crear<Gtk::RadioButton>("rbExcel", grupoSalida_, "Excel");
    auto& html = crear<Gtk::RadioButton>("rbHtml", grupoSalida_, "html");
    html.set_active(true);
    (void)excel;
    v->attach(excel, 2, 0);
    v->attach(html, 3, 0);
  }
  r->attach(boton("btEcualizarCF", "Ecualizar CF", &TfZelbar::nada), 0, 10);
  r->attach(caja("eEcualizarCF_nPasos", "168"), 1, 10);
  r->attach(etiqueta("lbl_nPasos", "n_Pasos"), 2, 10);
  r->attach(boton("btCrearControladorDeterministico", "Crear controlador deterministico", &TfZelbar::nada), 3, 10);

  // Returns the scrolled container, which is what gets attached, while the text view inside keeps
  // the plain name. The buffer goes out through buf, so later code writes to alertas_ and
  // resultados_ without looking up the view. Width -1 leaves the width to the layout; alto sets
  // the minimum height.
  auto memo = [this](const std::string& nombre, Glib::RefPtr<Gtk::TextBuffer>& buf, int alto) -> Gtk::Widget& {
    auto& t = crear<Gtk::TextView>(nombre);
    t.set_editable(false);
    t.set_cursor_visible(false);
    buf = t.get_buffer();
    auto& s = crear<Gtk::ScrolledWindow>(nombre + "_desplazable");
    s.set_size_request(-1, alto);
    s.add(t);
    return s;
  };
  raiz_.pack_start(grupo("gb_ResultadosGlobales", "Resultados globales.", r), Gtk::PACK_SHRINK);
  auto& mr = memo("memoResultados", resultados_, 60);
  mr.set_hexpand(true);
  r->attach(mr, 0, 0);
  raiz_.pack_start(grupo("GBAlertas", "Alertas", r), Gtk::PACK_EXPAND_WIDGET);
  auto& ma = memo("memoAlertas", alertas_, 100);
  ma.set_hexpand(true);
  r->attach(ma, 0, 0);
}

// A name that is missing or belongs to another kind of widget is passed over in silence:
// dynamic_cast of a null pointer is null too.
void TfZelbar::textoEntry(const std::string& nombre, const std::string& t) {
  if (auto* e = dynamic_cast<Gtk::Entry*>(control(nombre))) e->set_text(t);
}

std::string TfZelbar::textoDe(const std::string& nombre) const {
  auto* e = dynamic_cast<Gtk::Entry*>(control(nombre));
  return e ? std::string(e->get_text()) : std::string();
}

// Casting to ToggleButton covers the check buttons and the radio buttons alike, which is why it
// also serves for rbHtml. An unknown name counts as not marked.
bool TfZelbar::marcada(const std::string& nombre) const {
  auto* c = dynamic_cast<Gtk::ToggleButton*>(control(nombre));
  return c && c->get_active();
}

void TfZelbar::aplicarValores(const TAjustesVentana& v) {
  auto fijarMarca = [this](const char* n, bool b) {
    if (auto* c = dynamic_cast<Gtk::ToggleButton*>(control(n))) c->set_active(b);
  };
  fijarMarca("cbSortearOpt", v.cbSortearOpt);
  fijarMarca("cbEstabilizarInicio", v.cbEstabilizarInicio);
  fijarMarca("CBEscribirOptActores", v.CBEscribirOptActores);
  fijarMarca("cbObligarDisponibilidad_1_Opt", v.cbObligarDisponibilidad_1_Opt);
  fijarMarca("cbObligarDisponibilidad_1_Sim", v.cbObligarDisponibilidad_1_Sim);
  fijarMarca("cbObligarInicioCronicaIncierto_1_sim", v.cbObligarInicioCronicaIncierto_1_sim);
  fijarMarca("cbPublicarSoloVariablesUsadasEnVorpex3", v.cbPublicarSoloVariablesUsadasEnVorpex3);
  textoEntry("eNCronicasOpt", v.eNCronicasOpt);
  textoEntry("eMaxNITERSOpt", v.eMaxNITERSOpt);
  textoEntry("ENCronSim", v.ENCronSim);
  textoEntry("eTasaDeActualizacion", v.eTasaDeActualizacion);
  textoEntry("eSemillaAleatoriaOpt", v.eSemillaAleatoriaOpt);
  textoEntry("eMaxNItersSim", v.eMaxNItersSim);
  textoEntry("eSemillaAleatoriaSim", v.eSemillaAleatoriaSim);
  textoEntry("eArchiCFAux", v.eArchiCFAux);
  // The toggled signal comes only when the mark really changes. If the loaded value equals the
  // current one nothing is emitted, so the dependent box is brought into line by hand.
  cbSortearOptClick();
}

// Numbers are copied as typed, without parsing. Checking is left to the controller, whose
// Optimizar and Simular can return an error that names the box to go back to.
TAjustesVentana TfZelbar::leerAjustes() const {
  TAjustesVentana a;
  a.cbSortearOpt = marcada("cbSortearOpt");
  a.cbEstabilizarInicio = marcada("cbEstabilizarInicio");
  a.CBEscribirOptActores = marcada("CBEscribirOptActores");
  a.cbObligarDisponibilidad_1_Opt = marcada("cbObligarDisponibilidad_1_Opt");
  a.cbObligarDisponibilidad_1_Sim = marcada("cbObligarDisponibilidad_1_Sim");
  a.cbObligarInicioCronicaIncierto_1_sim = marcada("cbObligarInicioCronicaIncierto_1_sim");
  a.cbPublicarSoloVariablesUsadasEnVorpex3 = marcada("cbPublicarSoloVariablesUsadasEnVorpex3");
  a.cbResincronizarSemilla_SimInicioCronica = marcada("cbResincronizarSemilla_SimInicioCronica");
  a.eTasaDeActualizacion = textoDe("eTasaDeActualizacion");
  a.eNCronicasOpt = textoDe("eNCronicasOpt");
  a.eMaxNITERSOpt = textoDe("eMaxNITERSOpt");
  a.eSemillaAleatoriaOpt = textoDe("eSemillaAleatoriaOpt");
  a.eNHilosForzados = textoDe("eNHilosForzados");
  a.ENCronSim = textoDe("ENCronSim");
  a.eSemillaAleatoriaSim = textoDe("eSemillaAleatoriaSim");
  a.eMaxNItersSim = textoDe("eMaxNItersSim");
  a.eArchiCFAux = textoDe("eArchiCFAux");
  return a;
}

// Repaints the whole window from the controller, and is called after user actions as well as on
// wake-ups. It also takes the pending progress and alerts, so a click during a run may show them
// before the next wake-up does.
void TfZelbar::refrescar() {
  const bool enCierre = !ctrl_.hayGrupoArchivos();
  control("GBArchivos")->set_visible(!enCierre);
  control("GBOpt")->set_visible(ctrl_.hayGrupoOpt());
  control("GBSim")->set_visible(ctrl_.hayGrupoSim());
  control("gbVorpex3")->set_visible(ctrl_.hayGrupoVorpex3());
  for (const std::string& n : TControlVentana::controlesConEstado()) {
    Gtk::Widget* w = control(n);
    // The controller's list may name controls that this window does not have.
    if (!w) continue;
    w->set_sensitive(ctrl_.sensible(n));
    if (auto* e = dynamic_cast<Gtk::Entry*>(w); e && TControlVentana::esCajaDeSoloLectura(n))
      e->set_editable(ctrl_.editable(n));
  }
  // After the loop on purpose: for these two widgets the draw mark has the last word over the
  // sensitivity set above.
  const bool sortear = marcada("cbSortearOpt");
  control("eNCronicasOpt")->set_sensitive(sortear);
  control("lblNCronicasOpt")->set_sensitive(sortear);

  const TProgresoVentana p = ctrl_.tomarProgreso();
  dynamic_cast<Gtk::ProgressBar*>(control("PBOpt"))->set_fraction(p.PBOpt.fraccion());
  dynamic_cast<Gtk::ProgressBar*>(control("PBSim"))->set_fraction(p.PBSim.fraccion());
  dynamic_cast<Gtk::ProgressBar*>(control("PBCron"))->set_fraction(p.PBCron.fraccion());
  textoEntry("ETTotal", p.ETTotal);
  textoEntry("ETRestanteEstSim", p.ETRestanteEstSim);
  textoEntry("ETOpt", p.ETOpt);
  textoEntry("ETRestanteEstOpt", p.ETRestanteEstOpt);
  dynamic_cast<Gtk::Button*>(control("BPausarContinuar"))->set_label(p.pausado ? "Continuar" : "Pausar");
  // Each set_active(false) that changes a mark runs frenosCambiados at once. With the three
  // marked, the controller receives (false, true, true), then (false, false, true), then (false,
  // false, false), so it ends in step with the screen.
  if (p.desmarcarFrenos)
    for (const char* n : {"CBFrenarFinAnio", "CBFrenarFinPaso", "CBFrenarFinCronica"})
      dynamic_cast<Gtk::ToggleButton*>(control(n))->set_active(false);

  // Clearing comes before appending, so alerts taken in this same pass are not wiped.
  if (ctrl_.tomarLimpiarAlertas()) alertas_->set_text("");
  for (const std::string& a : ctrl_.tomarAlertas()) alertas_->insert(alertas_->end(), a + "\n");
  std::string res;
  for (const std::string& l : ctrl_.memoResultados()) res += l + "\n";
  // Rewriting the buffer would drop the user's selection even when nothing changed, so it is
  // replaced only when the text differs.
  if (resultados_->get_text() != res) resultados_->set_text(res);
}

void TfZelbar::alDespertar() {
  // A run wakes the window at every step: the window serves it at most every
  // kRefresco, so that the main loop stays free for the user. Until then the
  // wake-up stays pending and the run's thread signals nothing more.
  const bool fin = ctrl_.trabajoTerminado();
  // A pending timer will already serve this wake-up. The end of a job does not wait for it.
  if (refrescoDiferido_.connected() && !fin) return;
  // Time left until the next refresh is due. If the last one was 20 ms ago, 50 - 20 leaves 30 ms
  // to wait; after 70 ms the result is negative and the refresh happens now.
  const auto falta = ultimoRefresco_ + kRefresco - std::chrono::steady_clock::now();
  if (fin || falta <= std::chrono::steady_clock::duration::zero()) {
    // Cancels the timer that may be pending, so the final refresh is not followed by a second one.
    refrescoDiferido_.disconnect();
    atenderControl();
    return;
  }
  // The cast drops the fraction, so 1 is added to avoid firing early: 29.4 ms left becomes 29,
  // then 30.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(falta).count() + 1;
  refrescoDiferido_ = Glib::signal_timeout().connect(
      [this] {
        atenderControl();
        // False makes the timer fire once; its connection then ends, and the next wake-up can set
        // a new one.
        return false;
      },
      static_cast<unsigned>(ms));
}

void TfZelbar::atenderControl() {
  // Stamped before the work, so the interval runs from the start of one refresh to the start of
  // the next.
  ultimoRefresco_ = std::chrono::steady_clock::now();
  // The template list is rebuilt only when atender returns true and the group is on show.
  // Rebuilding selects the first template again, so doing it at each refresh would undo the user's
  // choice.
  if (ctrl_.atender() && ctrl_.hayGrupoVorpex3()) {
    auto* cb = dynamic_cast<Gtk::ComboBoxText*>(control("cbPlantillasVorpex3"));
    cb->remove_all();
    for (const std::string& t : ctrl_.plantillas()) cb->append(t);
    if (!ctrl_.plantillas().empty()) cb->set_active(0);
  }
  refrescar();
  mostrarTodos(ctrl_.tomarMensajes());
}

void TfZelbar::mostrar(const TMensajeVentana& m) {
  // Modal to the window, not to the run: the run goes on while it shows.
  auto d = std::make_unique<Gtk::MessageDialog>(*this, m.texto, false, m.error ? Gtk::MESSAGE_ERROR : Gtk::MESSAGE_INFO,
                                                Gtk::BUTTONS_OK, true);
  Gtk::MessageDialog* p = d.get();
  // The handler holds a bare pointer, valid because dialogos_ owns the dialog at least until it is
  // hidden. Using show instead of run returns at once, so several messages can be open together.
  p->signal_response().connect([p](int) { p->hide(); });
  p->show();
  guardarDialogo(std::move(d));
}

void TfZelbar::guardarDialogo(std::unique_ptr<Gtk::MessageDialog> d) {
  // A dialog is not freed inside its own handler: the answered ones go when
  // the next one opens, or with the window.
  std::erase_if(dialogos_, [](const auto& x) { return !x->get_visible(); });
  // Added after the sweep, so a new dialog is never judged by it. Callers show theirs first; one
  // stored while hidden would be freed by the next call.
  dialogos_.push_back(std::move(d));
}

void TfZelbar::mostrarTodos(const std::vector<TMensajeVentana>& ms) {
  for (const auto& m : ms) mostrar(m);
}

// The focus moves to the box at fault without waiting for the answer to the dialog. An error whose
// control is not a widget here just shows its message.
void TfZelbar::errorCaja(const TErrorCaja& e) {
  mostrar({e.mensaje, true});
  if (Gtk::Widget* w = control(e.control)) w->grab_focus();
}

std::string TfZelbar::elegirArchivo(const std::string& titulo,
                                    const std::vector<std::pair<std::string, std::string>>& filtros,
                                    const std::string& carpeta) {
  Gtk::FileChooserDialog d(*this, titulo, Gtk::FILE_CHOOSER_ACTION_OPEN);
  d.add_button("_Cancelar", Gtk::RESPONSE_CANCEL);
  d.add_button("_Abrir", Gtk::RESPONSE_OK);
  for (const auto& [nombre, patron] : filtros) {
    auto f = Gtk::FileFilter::create();
    f->set_name(nombre);
    f->add_pattern(patron);
    d.add_filter(f);
  }
  if (!carpeta.empty()) d.set_current_folder(carpeta);
  // run spins a nested main loop, so wake-ups from the controller are still served while the user
  // chooses. Cancelling or closing the dialog gives an empty string, which callers take as no
  // choice.
  if (d.run() != Gtk::RESPONSE_OK) return "";
  return d.get_filename();
}

void TfZelbar::btSalaClick() {
  if (ctrl_.corriendo()) return;
  const std::string f =
      elegirArchivo("Sala", {{kFiltroSala, "*.ese"}, {kFiltroMonitores, "*.mon"}, {kFiltroTodos, "*"}},
                    textoDe("eArchiSala").empty() ? getDir_Corridas() : "");
  if (f.empty()) return;
  textoEntry("eArchiSala", f);
  const auto ms = ctrl_.CargarSalaEnFormulario(f, "__principal__");
  // Without a room after the load, the boxes keep the values they had.
  if (ctrl_.sala()) aplicarValores(ctrl_.valoresDeSala());
  set_title("Zelbar " + f);
  refrescar();
  // Comes after refrescar, which sets the bars from the controller's last progress and would
  // overwrite the zeros.
  for (const char* n : {"PBSim", "PBOpt"}) dynamic_cast<Gtk::ProgressBar*>(control(n))->set_fraction(0.0);
  mostrarTodos(ms);
}

void TfZelbar::btMonitoresClick() {
  if (ctrl_.corriendo()) return;
  const std::string f =
      elegirArchivo("Monitores", {{kFiltroMonitores, "*.mon"}, {kFiltroSala, "*.ese"}, {kFiltroTodos, "*"}});
  if (f.empty()) return;
  textoEntry("eArchiMonitores", f);
  if (auto m = ctrl_.CargarMonitores(f)) mostrar(*m);
}

void TfZelbar::btOptimizarClick() {
  // The flag is the only difference from the multi-thread button. refrescar follows in either
  // case, so the controls reflect the new state without waiting for the first wake-up.
  if (auto e = ctrl_.Optimizar(leerAjustes(), false)) errorCaja(*e);
  refrescar();
}

void TfZelbar::BOptimizarMultiHiloClick() {
  if (auto e = ctrl_.Optimizar(leerAjustes(), true)) errorCaja(*e);
  refrescar();
}

void TfZelbar::btSimularClick() {
  if (auto e = ctrl_.Simular(leerAjustes(), textoDe("eArchiMonitores"), false)) errorCaja(*e);
  refrescar();
}

void TfZelbar::bt_SimMHClick() {
  if (auto e = ctrl_.Simular(leerAjustes(), textoDe("eArchiMonitores"), true)) errorCaja(*e);
  refrescar();
}

void TfZelbar::btCargarCFClick() {
  ctrl_.btCargarCFClick();
  refrescar();
}

void TfZelbar::btCargarCFBaseClick() {
  if (ctrl_.corriendo() || !ctrl_.sala()) return;
  const std::string f = elegirArchivo("Cargar CFBase", {{"Archivo CF (*.bin)", "*.bin"}});
  // Unlike the other choosers, a cancelled choice is passed on too, as an empty name.
  ctrl_.btCargarCFBaseClick(f);
  refrescar();
}

void TfZelbar::bSeleccionarCFAuxClick() {
  const std::string f = elegirArchivo("Seleccionar CF-Aux", {{"Archivos de CostoFuturo (*.bin)", "*.bin"}});
  // Only fills the box; the controller gets the name when the next job reads the settings.
  if (!f.empty()) textoEntry("eArchiCFAux", f);
}

void TfZelbar::Button1Click() {
  auto* cb = dynamic_cast<Gtk::ComboBoxText*>(control("cbPlantillasVorpex3"));
  if (auto e = ctrl_.Button1Click(cb->get_entry_text(), textoDe("eSemillaAleatoriaSim"), marcada("rbHtml")))
    errorCaja(*e);
  refrescar();
}

void TfZelbar::BImprimirPotenciasFirmesClick() {
  ctrl_.BImprimirPotenciasFirmesClick();
  refrescar();
}

void TfZelbar::BImprimirUnidadesDispClick() {
  ctrl_.BImprimirUnidadesDispClick();
  refrescar();
}

void TfZelbar::BPausarContinuarClick() {
  // The button's caption is not changed here: refrescar sets it from the pausado flag in the
  // progress.
  ctrl_.BPausarContinuarClick();
  refrescar();
}

void TfZelbar::BDetenerSimClick() {
  ctrl_.BDetenerSimClick();
  refrescar();
}

void TfZelbar::bt_AyudaClick() { AbrirAyuda(kAyudaPantallaPrincipal, "", abrir_); }
void TfZelbar::btAyudaCF_auxClick() { AbrirAyuda(kAyudaCFAuxiliar, "", abrir_); }
void TfZelbar::BAyudaTiempoClick() { AbrirAyuda(kAyudaTiempoPausa, "", abrir_); }

void TfZelbar::cbSortearOptClick() {
  const bool s = marcada("cbSortearOpt");
  control("eNCronicasOpt")->set_sensitive(s);
  control("lblNCronicasOpt")->set_sensitive(s);
}

void TfZelbar::frenosCambiados() {
  ctrl_.fijarFrenos(marcada("CBFrenarFinAnio"), marcada("CBFrenarFinPaso"), marcada("CBFrenarFinCronica"));
}

// For GTK, true stops the close and false lets it go on. While the question is open cerrando_
// refuses further attempts, so a second click on the close button does not open a second question.
bool TfZelbar::FormCloseQuery(GdkEventAny*) {
  if (cerrando_) return true;
  switch (ctrl_.FormCloseQuery()) {
    case TCierre::cerrar:
      return false;
    case TCierre::rechazar:
      return true;
    case TCierre::preguntar:
      break;
  }
  cerrando_ = true;
  refrescar();
  auto d = std::make_unique<Gtk::MessageDialog>(*this, ctrl_.textoCierre(), false, Gtk::MESSAGE_QUESTION,
                                                Gtk::BUTTONS_YES_NO, true);
  d->set_title("Confirmar Salida");
  Gtk::MessageDialog* p = d.get();
  // Closing the dialog without pressing a button sends a different response code, so it counts as
  // no. cerrando_ is cleared first, so that after either answer a new close request is put to the
  // controller again.
  p->signal_response().connect([this, p](int r) {
    cerrando_ = false;
    ctrl_.respuestaCierre(r == Gtk::RESPONSE_YES);
    p->hide();
    refrescar();
  });
  p->show();
  guardarDialogo(std::move(d));
  // The answer comes later through the handler, so this close request is refused whatever the user
  // then says.
  return true;
}

int mainVentana(int argc, char** argv) {
  // GTK's start-up takes the user's locale: numbers stay with ".".
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "zelbar-ventana: no hay pantalla donde abrir la ventana; para correr sin ella: zelbar sala=<archivo>"
              << std::endl;
    return 1;
  }
  // Has to follow gtk_init_check, which would otherwise set the locale over it. Under a locale
  // with a decimal comma, the C library's conversion of "0.12" would stop at the point and give 0.
  std::setlocale(LC_NUMERIC, "C");
  // A folder that fails is reported on the error stream and the start goes on.
  for (const std::string& m : CrearCarpetasDeTrabajo()) std::cerr << "zelbar-ventana: " << m << std::endl;
  return ejecutarPrograma([argc, argv] {
    // Non-unique, so each launch is a process with its own window and its own command line, not a
    // signal to one already open. The application is declared before the window because widgets
    // need GTK set up, and so it also outlives the window.
    auto app = Gtk::Application::create("org.zelbar.ventana", Gio::APPLICATION_NON_UNIQUE);
    TfZelbar v(argc, argv);
    return app->run(v);
  });
}

}  // namespace zelbar
