/*
 * Keeps the state of the main window apart from its widgets: it loads a room and its monitors,
 * checks the boxes, runs one job at a time on a thread and says which controls are usable. A job
 * starts in iniciarTrabajo, and its closing function runs in atender(), after the join, on the
 * thread that calls it. In between, the job reports through alerts, messages and progress kept
 * under m_, which the window collects with the tomar... methods after a wake-up. The room and the
 * monitor manager are replaced only while no job runs, because the job holds plain references to
 * them.
 */
#include "app/controlventana.h"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "app/interpreteparametros.h"
#include "app/referenciamonitorgraficosimple.h"
#include "engine/escenarios.h"
#include "engine/lectorindicesvorpex3.h"
#include "engine/listaplantillasvx3.h"
#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/monitors/referenciamonitor.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "engine/sustituirvariablesplantilla.h"
#include "model/globs.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"
#include "statespace/sobremuestreado.h"

namespace zelbar {

namespace {

constexpr int64_t kMaxEntero = 2147483647;

// Locked while the room runs a job: the controls that start one or change
// what it reads.
const std::set<std::string> kBloqueoCorrida = {"BImprimirPotenciasFirmes",
                                               "BImprimirUnidadesDisp",
                                               "btSala",
                                               "btMonitores",
                                               "btOptimizar",
                                               "BOptimizarMultiHilo",
                                               "cbSortearOpt",
                                               "cbEstabilizarInicio",
                                               "CBEscribirOptActores",
                                               "btCargarCF",
                                               "eArchiSala",
                                               "eArchiMonitores",
                                               "eTasaDeActualizacion",
                                               "eNCronicasOpt",
                                               "eSemillaAleatoriaOpt"};
const std::set<std::string> kBloqueoSimulacion = {"btSimular",
                                                  "cbObligarDisponibilidad_1_Sim",
                                                  "cbObligarInicioCronicaIncierto_1_sim",
                                                  "cbPublicarSoloVariablesUsadasEnVorpex3",
                                                  "LNCronSim",
                                                  "ENCronSim",
                                                  "lSemillaAleatoriaSim",
                                                  "eSemillaAleatoriaSim",
                                                  "bSeleccionarCFAux"};
// Boxes of the sets: read-only instead of insensitive.
const std::set<std::string> kCajasDeSoloLectura = {"eArchiSala", "eArchiMonitores", "eTasaDeActualizacion",
                                                   "eNCronicasOpt", "eSemillaAleatoriaOpt"};
// Act on what a job uses (the cost function it reads, the manager its
// callbacks call, a second run): inert while any job runs.
const std::set<std::string> kInertesEnTrabajo = {"btCargarCFBase",
                                                 "bt_SimMH",
                                                 "eArchiMonitores",
                                                 "btSala",
                                                 "btMonitores",
                                                 "Button1",
                                                 "btSimular",
                                                 "btOptimizar",
                                                 "BOptimizarMultiHilo",
                                                 "btCargarCF",
                                                 "BImprimirPotenciasFirmes",
                                                 "BImprimirUnidadesDisp"};
// Never enabled.
const std::set<std::string> kDeshabilitados = {"btLlenarConUltimoFrame", "btOptimizarDeterminista", "btEcualizarCF",
                                               "eEcualizarCF_nPasos", "btCrearControladorDeterministico"};

// Every control the sets above name.
std::vector<std::string> unionDeConjuntos() {
  std::set<std::string> todos;
  for (const auto* c : {&kBloqueoCorrida, &kBloqueoSimulacion, &kInertesEnTrabajo, &kDeshabilitados})
    todos.insert(c->begin(), c->end());
  return {todos.begin(), todos.end()};
}

// The availability boxes, which both runs copy.
void copiarDisponibilidad(TGlobs& g, const TAjustesVentana& a) {
  g.ObligarDisponibilidad_1_Sim = a.cbObligarDisponibilidad_1_Sim;
  g.ObligarInicioCronicaIncierto_1_Sim = a.cbObligarInicioCronicaIncierto_1_sim;
  g.ObligarDisponibilidad_1_Opt = a.cbObligarDisponibilidad_1_Opt;
}

std::string fijo(double x, int precision, int decimales) {
  return FloatToStrF(x, TFloatFormat::ffFixed, precision, decimales);
}

// Ties the range error to the control at fault. On an error v keeps its earlier value.
std::optional<TErrorCaja> entero(const std::string& control, const std::string& texto, int64_t min, int64_t max,
                                 int32_t& v) {
  if (auto e = ValidarEnteroEnRango(texto, min, max, v)) return TErrorCaja{*e, control};
  return std::nullopt;
}

}  // namespace

// An empty or inverted range gives 0 instead of a division by zero, and a position outside the
// range is clamped. For {1, 11, 6} the result is (6 - 1) / (11 - 1) = 0.5.
double TBarra::fraccion() const {
  if (max <= min) return 0.0;
  const double f = static_cast<double>(pos - min) / static_cast<double>(max - min);
  return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

std::optional<std::string> ValidarEnteroEnRango(const std::string& texto, int64_t min, int64_t max, int32_t& valor) {
  int64_t v = 0;
  // Empty text counts as 0, so it passes only where the range includes 0: with min 1 it is
  // refused. The int32 limits are checked as well, so the cast below cannot lose digits even if
  // the caller's range is wider. valor is written only on success.
  if ((texto.empty() || TryStrToInt(texto, v)) && v >= min && v <= max && v >= INT32_MIN && v <= INT32_MAX) {
    valor = static_cast<int32_t>(v);
    return std::nullopt;
  }
  return "El valor ingresado debe ser numérico y estar entre " + std::to_string(min) + " y " + std::to_string(max);
}

TControlVentana::TControlVentana(std::function<void()> despertar, TRelojPausa& reloj)
    : despertar_(std::move(despertar)), pausa_(reloj) {
  pausa_.alCambiar([this] { despertarVentana(); });
  // Every kind of warning ends in the same alert queue. The loaders get the address of this sink,
  // which is a member and so outlives the room and the monitors.
  sumidero_ = TSumideroAdvertencias{.advertencia = [this](const std::string& t) { alerta(t); },
                                    .campoNoEsperado = [this](const std::string& t) { alerta(t); },
                                    .campoFaltante = [this](const std::string& t) { alerta(t); },
                                    .consola = [this](const std::string& t) { alerta(t); }};
  // The default executor of templates; Button1Click reports an error when the function is empty.
  ejecutorPlantilla_ = [](const std::string& plantilla, TSalaDeJuego& sala, const std::string& escenario,
                          int32_t semilla, bool html) {
    TSustituirVariablesPlantilla().ejecutarPlantilla(plantilla, sala, escenario, semilla, html);
  };
}

TControlVentana::~TControlVentana() {
  // A job still running is told to stop and its pause is ended before the join, so that it is not
  // left waiting. Its closing function is not run. The room goes only after the join, since the
  // job works on it.
  if (hilo_.joinable()) {
    if (sala_) sala_->globs_->abortar = true;
    pausa_.TerminarPausa();
    hilo_.join();
  }
  liberarSala();
}

void TControlVentana::liberarSala() {
  // The manager's monitors watch the room's variables.
  monitores_.reset();
  sala_.reset();
}

void TControlVentana::despertarVentana() {
  // Many notices give one wake-up: after the first, the flag stays set until atender() clears it,
  // and further calls do nothing.
  if (!despertarPendiente_.exchange(true) && despertar_) despertar_();
}

void TControlVentana::alerta(const std::string& texto) {
  {
    std::lock_guard lk(m_);
    alertas_.push_back(texto);
  }
  // The wake-up is called with m_ released, so a despertar_ that collects the alerts at once does
  // not meet a lock held by its own thread.
  despertarVentana();
}

void TControlVentana::mensaje(TMensajeVentana mm) {
  {
    std::lock_guard lk(m_);
    mensajes_.push_back(std::move(mm));
  }
  despertarVentana();
}

std::vector<std::string> TControlVentana::tomarAlertas() {
  std::lock_guard lk(m_);
  // The exchange empties the queue under the same lock that reads it, so an alert pushed meanwhile
  // is neither lost nor delivered twice.
  return std::exchange(alertas_, {});
}

std::vector<TMensajeVentana> TControlVentana::tomarMensajes() {
  std::lock_guard lk(m_);
  return std::exchange(mensajes_, {});
}

bool TControlVentana::tomarLimpiarAlertas() {
  std::lock_guard lk(m_);
  return std::exchange(limpiarAlertas_, false);
}

TProgresoVentana TControlVentana::tomarProgreso() {
  const bool pausado = pausa_.pausado();
  std::lock_guard lk(m_);
  // The copy is taken before desmarcarFrenos is cleared, so the request to untick the brakes is
  // delivered once, while the bars and times stay for the next call.
  TProgresoVentana p = progreso_;
  progreso_.desmarcarFrenos = false;
  p.pausado = pausado;
  return p;
}

const std::vector<std::string>& TControlVentana::controlesConEstado() {
  static const std::vector<std::string> r = unionDeConjuntos();
  return r;
}

bool TControlVentana::esCajaDeSoloLectura(const std::string& control) { return kCajasDeSoloLectura.count(control) > 0; }

// The order of the tests decides. Permanent and running-job bans come first, so eArchiMonitores is
// insensitive during a job although it is a read-only box; otherwise those boxes stay sensitive
// and editable() governs them. kBloqueoCorrida applies under either lock, kBloqueoSimulacion only
// under bloqueoSim_. After an aborted optimization, for example, btSala is usable through
// btSalaLibre_ while btOptimizar is not.
bool TControlVentana::sensible(const std::string& c) const {
  if (kDeshabilitados.count(c)) return false;
  if (corriendo() && kInertesEnTrabajo.count(c)) return false;
  if (kCajasDeSoloLectura.count(c)) return true;
  if (c == "btCargarCF" && !btCargarCF_) return false;
  const bool bloqueado = (bloqueoCorrida_ || bloqueoSim_) && kBloqueoCorrida.count(c);
  if (bloqueado) return (c == "btSala" && btSalaLibre_) || (c == "btMonitores" && btMonitoresLibre_);
  return !(bloqueoSim_ && kBloqueoSimulacion.count(c));
}

bool TControlVentana::editable(const std::string& c) const {
  if (corriendo() && kInertesEnTrabajo.count(c)) return false;
  return !(kCajasDeSoloLectura.count(c) && (bloqueoCorrida_ || bloqueoSim_));
}

std::vector<TMensajeVentana> TControlVentana::FormCreate(int argc, const char* const* argv) {
  alerta(kTituloVentana);
  for (const char* l : {"-COSTOSHIDROPOSITIVOS", "+PDE_RIESGO", "+MONITORES", "+CALC_DEMANDA_NETA", "+MODOGRAFICO",
                        "-DEBUG_MULTI_HILO", "-DBG_HIDRO_CON_EMBALSE"})
    alerta(l);
  std::string sala, monitores, escenario;
  {
    const TInterpreteParametros p(argc, argv, false);
    sala = p.valor("sala", "");
    monitores = p.valor("monitores", "");
    escenario = p.valor("escenario", "");
  }
  if (escenario.empty()) escenario = "__principal__";
  std::vector<TMensajeVentana> r;
  // No manager exists yet, so loading the room does not load the monitors by itself. The name is
  // kept first and the file is loaded afterwards, against the room just read.
  archivoMonitores_ = monitores;
  if (!sala.empty()) r = CargarSalaEnFormulario(sala, escenario);
  if (!archivoMonitores_.empty() && !monitores_)
    if (auto m = CargarMonitores(archivoMonitores_)) r.push_back(*m);
  return r;
}

// Replaces the room and refills the boxes from it. The old room is released before the new one is
// read, so a failed load leaves no room, and the groups GBOpt_, GBSim_ and gbVorpex3_ stay off.
// Does nothing while a job runs. Problems with the room or its monitors come back as messages for
// the caller to show.
std::vector<TMensajeVentana> TControlVentana::CargarSalaEnFormulario(const std::string& archivo,
                                                                     const std::string& escenario) {
  if (corriendo()) return {};
  archivoSala_ = archivo;
  GBOpt_ = GBSim_ = gbVorpex3_ = false;
  {
    std::lock_guard lk(m_);
    progreso_.ETRestanteEstSim = progreso_.ETRestanteEstOpt = progreso_.ETOpt = progreso_.ETTotal = "";
    // Before the load, so that its own warnings stay.
    alertas_.clear();
    // Clearing the queue only drops alerts not yet collected; this flag tells the window to clear
    // those it already shows.
    limpiarAlertas_ = true;
  }
  // The manager's references point into the room: reloaded for the new one.
  const bool conMonitores = monitores_ != nullptr;
  liberarSala();
  btCargarCF_ = false;
  try {
    sala_ = TSalaDeJuego::cargarSala(0, archivo, escenario, &sumidero_);
    // The index pass of a room that publishes only what its templates use.
    sala_->lectorIndicesPlantilla = std::make_shared<TLectorIndicesVorpex3>(&sumidero_);
  } catch (const std::exception& e) {
    sala_.reset();
    // A window that had a manager keeps an empty one with no room, since the old one pointed into
    // the room just released.
    if (conMonitores) monitores_ = std::make_unique<TManejadoresDeMonitores>(0, nullptr);
    return {{std::string("CargarSala, Error:\r") + e.what(), true}, {"Error cargando la Sala", true}};
  }
  TGlobs& g = *sala_->globs_;
  g.setProcAlerta([this](const std::string& t) { alerta(t); });
  g.activarAlertas();
  // With an error_code, exists() does not throw on a path it cannot examine; it answers false and
  // btCargarCF stays disabled.
  std::error_code ec;
  btCargarCF_ = std::filesystem::exists(sala_->nombreArchivoCF("__principal__"), ec);
  TAjustesVentana& v = valores_;
  v.cbSortearOpt = g.SortearOpt;
  v.cbEstabilizarInicio = sala_->estabilizarInicio;
  v.CBEscribirOptActores = sala_->EscribirOptActores;
  v.eNCronicasOpt = std::to_string(g.NCronicasOpt);
  v.eMaxNITERSOpt = std::to_string(g.NMAX_ITERACIONESDELPASO_OPT);
  v.ENCronSim = std::to_string(g.NCronicasSim);
  v.eTasaDeActualizacion = FloatToStrF(g.tasaDeActualizacion, TFloatFormat::ffGeneral, 6, 0);
  v.cbObligarDisponibilidad_1_Sim = g.ObligarDisponibilidad_1_Sim;
  v.cbObligarInicioCronicaIncierto_1_sim = g.ObligarInicioCronicaIncierto_1_Sim;
  v.cbObligarDisponibilidad_1_Opt = g.ObligarDisponibilidad_1_Opt;
  v.eSemillaAleatoriaOpt = std::to_string(g.semilla_inicial_opt);
  v.cbPublicarSoloVariablesUsadasEnVorpex3 = g.publicarSoloVariablesUsadasEnVorpex3;
  v.eMaxNItersSim = std::to_string(g.NMAX_ITERACIONESDELPASO_SIM);
  v.eSemillaAleatoriaSim = std::to_string(g.semilla_inicial_sim);
  v.eArchiCFAux = sala_->archivoCFaux ? sala_->archivoCFaux->getArchivo() : "";
  GBOpt_ = true;
  // A new room starts with nothing locked, whatever the last one left.
  bloqueoCorrida_ = bloqueoSim_ = btSalaLibre_ = btMonitoresLibre_ = false;
  std::vector<TMensajeVentana> r;
  if (conMonitores) {
    // Without a file name the manager starts empty on the new room. With one, the file is read
    // again; if that fails there is no manager until a file loads or the next run creates an empty
    // one.
    if (archivoMonitores_.empty()) {
      monitores_ = std::make_unique<TManejadoresDeMonitores>(0, sala_.get());
    } else if (auto m = CargarMonitores(archivoMonitores_)) {
      r.push_back(*m);
    }
  }
  return r;
}

std::optional<TMensajeVentana> TControlVentana::CargarMonitores(const std::string& archivo) {
  if (corriendo()) return std::nullopt;
  archivoMonitores_ = archivo;
  // The old manager goes before the file is read, so a failure leaves none rather than one that
  // does not match archivoMonitores_.
  monitores_.reset();
  try {
    monitores_ = TManejadoresDeMonitores::CargarManejadorDeMonitores(archivo, true, sala_.get(), &sumidero_);
    monitores_->sala = sala_.get();
  } catch (const std::exception& e) {
    monitores_.reset();
    return TMensajeVentana{std::string("Se Encontro El Siguiente Error:\r") + e.what(), true};
  }
  return std::nullopt;
}

void TControlVentana::eArchiMonitoresExit(const std::string& texto) {
  // Only an emptied box acts here: it forgets the file and swaps the manager for an empty one. A
  // name left in the box is not loaded by this method.
  if (corriendo() || !texto.empty()) return;
  archivoMonitores_.clear();
  if (monitores_) monitores_ = std::make_unique<TManejadoresDeMonitores>(0, sala_.get());
}

// Reads the boxes into members of this object and stops at the first error. Nothing reaches the
// room here; Optimizar copies the values only after all of them pass.
std::optional<TErrorCaja> TControlVentana::leerAjustesOpt(const TAjustesVentana& a, bool multiHilo) {
  // A name the evaluator does not know would be a new variable worth 0.
  bool tasaValida = false;
  try {
    TEvaluadorExpresionesSimples ev;
    const size_t nVariables = ev.variables.size();
    // Comparing the count of variables before and after detects an unknown name. The lower bound
    // also refuses a NaN, for which every comparison is false, and the upper one refuses infinity.
    tasaValida = ev.evaluar_NReal(tasa_, a.eTasaDeActualizacion) && ev.variables.size() == nVariables && tasa_ >= 0.0 &&
                 tasa_ <= 1e300;
  } catch (const std::exception&) {
    tasaValida = false;
  }
  if (!tasaValida)
    return TErrorCaja{"La tasa de actualización debe ser una expresión de valor no negativo: " + a.eTasaDeActualizacion,
                      "eTasaDeActualizacion"};
  // With draws at least one chronicle is needed, so 0 and an empty box are refused; without draws
  // both are accepted as 0.
  if (auto e = entero("eNCronicasOpt", a.eNCronicasOpt, a.cbSortearOpt ? 1 : 0, kMaxEntero, nCronicasOpt_)) return e;
  if (auto e = entero("eMaxNITERSOpt", a.eMaxNITERSOpt, 0, kMaxEntero, maxItersOpt_)) return e;
  if (auto e = entero("eSemillaAleatoriaOpt", a.eSemillaAleatoriaOpt, 0, kMaxEntero, semillaOpt_)) return e;
  // A run on the single-thread button passes 0 and does not look at the thread box, whatever it
  // holds.
  nHilos_ = 0;
  if (multiHilo)
    if (auto e = entero("eNHilosForzados", a.eNHilosForzados, -1, kMaxEntero, nHilos_)) return e;
  return std::nullopt;
}

std::optional<TErrorCaja> TControlVentana::leerAjustesSim(const TAjustesVentana& a) {
  // An empty box is an error here, since the minimum is 1, while the seed and the iteration limit
  // below take an empty box as 0.
  if (auto e = entero("ENCronSim", a.ENCronSim, 1, kMaxEntero, nCronicasSim_)) return e;
  if (auto e = entero("eSemillaAleatoriaSim", a.eSemillaAleatoriaSim, 0, kMaxEntero, semillaSim_)) return e;
  if (auto e = entero("eMaxNItersSim", a.eMaxNItersSim, 0, kMaxEntero, maxItersSim_)) return e;
  return std::nullopt;
}

// Runs trabajo on a new thread and keeps fin for atender(). The callers return first when
// corriendo(), which matters because assigning to a thread not yet joined would end the program.
// trabajo must not touch the lock flags or groups of the window; those changes belong in fin,
// after the join.
void TControlVentana::iniciarTrabajo(TTrabajo t, std::function<void()> trabajo, std::function<void()> fin) {
  trabajo_ = t;
  finTrabajo_ = std::move(fin);
  errorTrabajo_.clear();
  {
    std::lock_guard lk(m_);
    terminado_ = false;
  }
  hilo_ = std::thread([this, trabajo = std::move(trabajo)] {
    std::string error;
    try {
      trabajo();
    } catch (const std::exception& e) {
      error = e.what();
      // The closing functions tell failure from success by whether errorTrabajo_ is empty, so an
      // exception without text must still leave some.
      if (error.empty()) error = "error sin mensaje";
    } catch (...) {
      error = "error desconocido";
    }
    {
      std::lock_guard lk(m_);
      errorTrabajo_ = error;
      terminado_ = true;
    }
    // terminado_ was set under m_ before this notice, so esperarFin() cannot miss the end between
    // its check and its wait.
    cvFin_.notify_all();
    // The end of a job wakes the window even with a wake-up pending.
    despertarPendiente_ = true;
    if (despertar_) despertar_();
  });
}

bool TControlVentana::trabajoTerminado() const {
  std::lock_guard lk(m_);
  return terminado_;
}

// Handles a wake-up and returns true only when a job has just ended. The end is consumed here, so
// its closing function runs once.
bool TControlVentana::atender() {
  // Cleared before anything is read: a notice that arrives from now on causes a new wake-up
  // instead of being taken for one already handled.
  despertarPendiente_ = false;
  bool fin = false;
  {
    std::lock_guard lk(m_);
    fin = terminado_;
    terminado_ = false;
  }
  if (!fin || !hilo_.joinable()) return false;
  hilo_.join();
  trabajo_ = TTrabajo::ninguno;
  // Notices that came after the run's last event.
  if (monitores_ && hayCierresGraficos_) liberarGraficos(*monitores_);
  // The function is moved out before it is called, so if it starts another job, the closing
  // function stored by that job is not overwritten.
  auto f = std::move(finTrabajo_);
  finTrabajo_ = nullptr;
  if (f) f();
  return true;
}

void TControlVentana::esperarFin() {
  // It loops because a closing function may start another job. The lock is released before
  // atender(), which takes it again.
  while (corriendo()) {
    {
      std::unique_lock lk(m_);
      cvFin_.wait(lk, [this] { return terminado_; });
    }
    atender();
  }
}

// Connects the room's events to the monitors, the progress and the brakes. m is kept as a plain
// pointer, which holds because no method replaces the manager while a job runs. Optimizar and
// Simular call this before each run, so the callbacks point at the current manager.
void TControlVentana::InstalarCallbacks(TGlobs& g, TManejadoresDeMonitores* m) {
  auto evento = [this, m](TEventoOptSim e, int32_t preparar) {
    if (!m) return;
    // The flag is tested without the lock because this runs at every event; liberarGraficos()
    // takes the lock only when there are closures to handle.
    if (hayCierresGraficos_.load(std::memory_order_acquire)) liberarGraficos(*m);
    // A value of 0 or more asks for the monitors to be prepared first: 0 at the start of a
    // simulation, 1 at the start of an optimization. The other events pass -1. Monitors that
    // cannot be resolved give a message, and the event still goes out.
    if (preparar >= 0) {
      try {
        m->PrepararMonitores(preparar);
      } catch (const EMonitorException& ex) {
        mensaje({std::string("Se Encontraron Los Siguientes Errores:\r") + ex.what() +
                     "\rLa Simulación Continuara Sin Monitorear Los Actores/Variables Sin Resolver.",
                 true});
      }
    }
    m->EjecutarEvento(e);
  };
  // f runs with m_ held, so it must only change the progress: calling alerta() or mensaje() from
  // it would ask for the same lock again.
  auto actualizar = [this](const std::function<void(TProgresoVentana&)>& f) {
    {
      std::lock_guard lk(m_);
      f(progreso_);
    }
    despertarVentana();
  };
  g.procSimInicio = [this, evento, actualizar](const TGlobs& gl) {
    const int32_t nPasos = gl.NPasosSim();
    actualizar([&](TProgresoVentana& p) {
      p.PBCron = {0, nPasos, p.PBCron.pos};
      p.PBSim = {0, gl.NCronicasSim, 0};
      p.ETTotal = "0";
    });
    pausa_.marcarInicioSim();
    evento(E_Sim_Inicio, 0);
  };
  g.procSimInicioCronica = [this, evento, actualizar](const TGlobs&) {
    actualizar([](TProgresoVentana& p) { p.PBCron.pos = 0; });
    pausa_.marcarInicioCronica();
    evento(E_Sim_InicioCronica, -1);
  };
  g.procSimInicioPaso = [evento](const TGlobs&) { evento(E_Sim_InicioPaso, -1); };
  g.procSimFinPaso = [this, evento, actualizar](const TGlobs& gl) {
    // The brake is checked before the bar advances and before the monitors get the end of the
    // step.
    pausa_.chequear(frenoPaso_, gl.abortar);
    actualizar([](TProgresoVentana& p) { ++p.PBCron.pos; });
    evento(E_Sim_FinPaso, -1);
  };
  g.procSimFinCronica = [this, evento, actualizar](const TGlobs& gl) {
    const double t = pausa_.segundosDesdeSim();
    const int32_t k = gl.kCronica;
    // Assumes the remaining chronicles take as long as the average of those done. With 10
    // chronicles, k = 2 and t = 6 s, it gives (10 - 2) * 6 / 2 = 24 s. With k = 0 there is no
    // average and the estimate is 0.
    const double resta = k > 0 ? static_cast<double>(gl.NCronicasSim - k) * t / static_cast<double>(k) : 0.0;
    actualizar([&](TProgresoVentana& p) {
      p.ETRestanteEstSim = fijo(resta, 8, 3);
      p.ETTotal = fijo(t, 8, 3);
    });
    pausa_.chequear(frenoCronica_, gl.abortar);
    pausa_.marcarInicioCronica();
    actualizar([](TProgresoVentana& p) { ++p.PBSim.pos; });
    evento(E_Sim_FinCronica, -1);
  };
  g.procSimFin = [this, evento, actualizar](const TGlobs&) {
    evento(E_Sim_Fin, -1);
    // The brakes are released here for the run and, through desmarcarFrenos, in the window too, so
    // the next simulation does not start braked.
    frenoAnio_ = frenoPaso_ = frenoCronica_ = false;
    pausa_.TerminarPausa();
    actualizar([](TProgresoVentana& p) {
      p.desmarcarFrenos = true;
      p.ETRestanteEstSim = "0";
    });
  };
  g.procOptInicio = [evento, actualizar](const TGlobs& gl) {
    const int32_t n = gl.NPasosOpt();
    actualizar([&](TProgresoVentana& p) {
      // The bar starts at its minimum, 1, and moves one place per stage, so n stages bring it to n
      // + 1 and a fraction of 1.
      p.PBOpt = {1, n + 1, 1};
      p.PBCron.pos = 0;
      p.PBSim.pos = 0;
    });
    evento(E_Opt_Inicio, 1);
  };
  g.procOptInicioCalculosEtapa = [evento](const TGlobs&) { evento(E_Opt_InicioCalculosEtapa, -1); };
  g.procOptInicioCronicaSorteos = [evento](const TGlobs&) { evento(E_Opt_InicioCronicaSorteos, -1); };
  g.procOptPrepararPaso_ps = [evento](const TGlobs&) { evento(E_Opt_PrepararPaso_ps, -1); };
  g.procOptFinCronicaSorteos = [evento](const TGlobs&) { evento(E_Opt_FinCronicaSorteos, -1); };
  g.procOptFinCalculosEtapa = [this, evento, actualizar](const TGlobs& gl) {
    evento(E_Opt_FinCalculosEtapa, -1);
    const double t = pausa_.segundosDesdeOpt();
    // With NPasos 10, kPasoCF 8 and t = 6 s, it gives 8 * 6 / (10 - 8 + 1) = 16 s. The + 1 keeps
    // the divisor at 1 when kPasoCF equals NPasos.
    const double resta = static_cast<double>(gl.kPasoCF) * t / static_cast<double>(gl.NPasos - gl.kPasoCF + 1);
    actualizar([&](TProgresoVentana& p) {
      ++p.PBOpt.pos;
      p.ETOpt = fijo(t, 8, 2);
      p.ETRestanteEstOpt = fijo(resta, 8, 2);
    });
  };
  g.procOptFin = [evento](const TGlobs&) { evento(E_Opt_Fin, -1); };
  g.setProcAlerta([this](const std::string& t) { alerta(t); });
  g.activarAlertas();
}

void TControlVentana::avisoCierreGrafico(int64_t wParam, uint64_t origen) {
  {
    std::lock_guard lk(m_);
    // wParam counts the references from 1 and the manager from 0. The window's identifier travels
    // with the position so that liberarGraficos() can tell whether it is still the same chart.
    cierresGraficos_.emplace_back(wParam - 1, origen);
    hayCierresGraficos_ = true;
  }
  // While a job runs its thread may be using the manager, so the closure waits for the next event
  // or for atender(). Only with no job is it handled at once.
  if (!corriendo() && monitores_) liberarGraficos(*monitores_);
}

void TControlVentana::liberarGraficos(TManejadoresDeMonitores& m) {
  std::vector<std::pair<int64_t, uint64_t>> cierres;
  {
    std::lock_guard lk(m_);
    // The list is taken whole under the lock and worked through outside it, so new closures can be
    // queued meanwhile.
    cierres.swap(cierresGraficos_);
    hayCierresGraficos_ = false;
  }
  for (const auto& [i, origen] : cierres) {
    // After a reload or a new preparation the position may name another
    // reference, or one whose window is another.
    if (i < 0 || i >= m.nReferencias()) continue;
    TReferenciaMonitor* r = m.getReferencia(static_cast<int32_t>(i));
    const auto* g = r ? dynamic_cast<TMonGraficoSimple*>(r->monitor.get()) : nullptr;
    if (g && g->ventana() && g->ventana()->identificador() == origen) m.LiberarMonitor(*r);
  }
}

// Checks every box before it changes anything, so an error leaves the room, the locks and the
// groups as they were. An empty result means only that no box is wrong: it is also returned when a
// job is running or there is no room.
std::optional<TErrorCaja> TControlVentana::Optimizar(const TAjustesVentana& a, bool multiHilo) {
  if (corriendo() || !sala_) return std::nullopt;
  if (auto e = leerAjustesOpt(a, multiHilo)) return e;
  if (!monitores_) monitores_ = std::make_unique<TManejadoresDeMonitores>(0, sala_.get());
  GBSim_ = false;
  bloqueoCorrida_ = true;
  btSalaLibre_ = btMonitoresLibre_ = false;
  TSalaDeJuego& s = *sala_;
  TGlobs& g = *s.globs_;
  g.SortearOpt = a.cbSortearOpt;
  s.estabilizarInicio = a.cbEstabilizarInicio;
  s.EscribirOptActores = a.CBEscribirOptActores;
  g.tasaDeActualizacion = tasa_;
  g.NCronicasOpt = nCronicasOpt_;
  g.NMAX_ITERACIONESDELPASO_OPT = maxItersOpt_;
  copiarDisponibilidad(g, a);
  // ObligarDisponibilidad_1_Corrida is the value for the run at hand: here it comes from the
  // optimization box, in Simular from the simulation one.
  g.ObligarDisponibilidad_1_Corrida = a.cbObligarDisponibilidad_1_Opt;
  g.publicarSoloVariablesUsadasEnVorpex3 = a.cbPublicarSoloVariablesUsadasEnVorpex3;
  // A stop of an earlier run must not end this one before it starts.
  g.abortar = false;
  InstalarCallbacks(g, monitores_.get());
  g.semilla_inicial_opt = semillaOpt_;
  pausa_.marcarInicioOpt();
  const int32_t nHilos = nHilos_;
  iniciarTrabajo(
      TTrabajo::optimizacion,
      [this, &s, &g, nHilos] {
        OptimizarSala(s, nHilos, -1, false);
        // An aborted run returns before writing, so a cost function file already on disk is not
        // overwritten with a partial one.
        if (g.estado == CES_OPTIMIZACION_ABORTADA) return;
        const std::string t = fijo(pausa_.segundosDesdeOpt(), 8, 3);
        {
          std::lock_guard lk(m_);
          progreso_.ETOpt = t;
        }
        if (g.adminEstados) g.adminEstados->GuardarEnArchivo(s.nombreArchivoCF("__principal__"));
      },
      [this] { finOptimizacion(); });
  return std::nullopt;
}

// Only a completed optimization lifts bloqueoCorrida_ and opens the simulation group. After an
// error or an abort the lock stays, and of its controls sensible() lets through just btSala and
// btMonitores.
void TControlVentana::finOptimizacion() {
  if (!errorTrabajo_.empty()) {
    mensaje({errorTrabajo_, true});
  } else if (sala_->globs_->estado != CES_OPTIMIZACION_ABORTADA) {
    bloqueoCorrida_ = false;
    GBSim_ = GBOpt_;
    std::error_code ec;
    btCargarCF_ = std::filesystem::exists(sala_->nombreArchivoCF("__principal__"), ec);
  }
  btSalaLibre_ = btMonitoresLibre_ = true;
}

std::optional<TErrorCaja> TControlVentana::Simular(const TAjustesVentana& a, const std::string& archivoMonitores,
                                                   bool multiHilo) {
  if (corriendo() || !sala_) return std::nullopt;
  if (auto e = leerAjustesSim(a)) return e;
  gbVorpex3_ = false;
  if (!archivoMonitores.empty())
    if (auto m = CargarMonitores(archivoMonitores)) mensaje(*m);
  if (!monitores_) monitores_ = std::make_unique<TManejadoresDeMonitores>(0, sala_.get());
  bloqueoSim_ = true;
  TSalaDeJuego& s = *sala_;
  TGlobs& g = *s.globs_;
  InstalarCallbacks(g, monitores_.get());
  g.abortar = false;
  g.NCronicasSim = nCronicasSim_;
  g.semilla_inicial_sim = semillaSim_;
  copiarDisponibilidad(g, a);
  g.ObligarDisponibilidad_1_Corrida = a.cbObligarDisponibilidad_1_Sim;
  g.NMAX_ITERACIONESDELPASO_SIM = maxItersSim_;
  s.RandSeed_SincronizarAlInicioDeCadaCronica = a.cbResincronizarSemilla_SimInicioCronica;
  // The reference is created even for an empty box, so that a name from an earlier run is replaced
  // and not kept.
  if (!s.archivoCFaux) s.archivoCFaux = std::make_unique<TArchiRef>();
  s.archivoCFaux->setArchivo(a.eArchiCFAux);
  const int32_t nHilos = multiHilo ? -1 : 0;
  iniciarTrabajo(
      TTrabajo::simulacion,
      [&s, nHilos] {
        s.borrarArchivosVorpex();
        s.SimularSala(nHilos, -1);
      },
      [this] { finSimulacion(); });
  return std::nullopt;
}

void TControlVentana::finSimulacion() {
  // Both locks are lifted before the error is looked at, so unlike a failed optimization, a failed
  // simulation leaves the controls usable.
  bloqueoSim_ = bloqueoCorrida_ = false;
  if (!errorTrabajo_.empty()) {
    mensaje({errorTrabajo_, true});
    return;
  }
  const TSalaDeJuego& s = *sala_;
  memoResultados_.push_back("CF_VE[MUSD]: " + fijo(s.costoEsperadoSim, 12, 2));
  memoResultados_.push_back("CF_VaR(5%)[MUSD]: " + fijo(s.VaRSim, 12, 2));
  memoResultados_.push_back("CF_CVaR(5%)[MUSD]: " + fijo(s.CVaRSim, 12, 2));
  // The three cost lines above are written for an aborted run as well; the templates are offered
  // only after a complete one.
  if (s.globs_->estado == CES_SIMULACION_TERMINADA) {
    plantillas_ = s.PlantillasVorpex3 ? s.PlantillasVorpex3->getArchivosActivos() : TDAofString{};
    gbVorpex3_ = true;
  } else {
    mensaje({"Simlación ABORTADA", false});
  }
}

void TControlVentana::btCargarCFClick() {
  if (corriendo() || !sala_) return;
  GBSim_ = false;
  bloqueoCorrida_ = true;
  TSalaDeJuego& s = *sala_;
  iniciarTrabajo(
      TTrabajo::cargaCF, [&s] { s.cargarCF(true); },
      [this] {
        bloqueoCorrida_ = false;
        // A failure goes to the alerts and leaves the simulation group closed.
        if (errorTrabajo_.empty())
          GBSim_ = true;
        else
          alerta(errorTrabajo_);
      });
}

void TControlVentana::btCargarCFBaseClick(const std::string& archivo) {
  if (corriendo() || !sala_) return;
  GBSim_ = false;
  bloqueoCorrida_ = true;
  TGlobs& g = *sala_->globs_;
  // The old states are dropped before the thread starts. With an empty name the job ends at once
  // and adminEstados stays null.
  g.adminEstados.reset();
  iniciarTrabajo(
      TTrabajo::cargaCF,
      [&g, archivo] {
        if (archivo.empty()) return;
        g.adminEstados =
            std::make_shared<TAdminEstados_sobremuestreado>(archivo, g.fechaIniSim, g.fechaFinSim, g.horasDelPaso);
        g.cfCompartida = false;
      },
      [this] {
        if (!errorTrabajo_.empty()) mensaje({errorTrabajo_, true});
        bloqueoCorrida_ = false;
        GBSim_ = true;
      });
}

void TControlVentana::BImprimirPotenciasFirmesClick() {
  imprimir([](TSalaDeJuego& s) { s.ImprimirPotenciasFirmes(); });
}

void TControlVentana::BImprimirUnidadesDispClick() {
  imprimir([](TSalaDeJuego& s) { s.ImprimirUnidadesDisponibles(); });
}

void TControlVentana::imprimir(const std::function<void(TSalaDeJuego&)>& f) {
  if (corriendo() || !sala_) return;
  bloqueoCorrida_ = true;
  TSalaDeJuego& s = *sala_;
  iniciarTrabajo(
      TTrabajo::impresion, [&s, f] { f(s); },
      [this] {
        bloqueoCorrida_ = false;
        if (!errorTrabajo_.empty()) mensaje({errorTrabajo_, true});
      });
}

std::optional<TErrorCaja> TControlVentana::Button1Click(const std::string& plantilla, const std::string& semilla,
                                                        bool html) {
  if (corriendo() || !sala_) return std::nullopt;
  int32_t sem = 0;
  if (auto e = entero("eSemillaAleatoriaSim", semilla, 0, kMaxEntero, sem)) return e;
  TSalaDeJuego& s = *sala_;
  // The name of the active scenario is resolved before the job starts and passed to it by value.
  const std::string escenario = s.globs_->escenarioActivo ? s.globs_->escenarioActivo->nombre : s.EscenarioActivo;
  const bool antes = bloqueoSim_;
  bloqueoSim_ = true;
  iniciarTrabajo(
      TTrabajo::plantilla,
      [this, &s, plantilla, escenario, sem, html] {
        // Thrown inside the job so that it follows the usual path: errorTrabajo_, then a message
        // from the closing function.
        if (!ejecutorPlantilla_)
          throw std::runtime_error("Ejecutar Vorpex3: el programa no tiene el traspaso de plantillas");
        ejecutorPlantilla_(plantilla, s, escenario, sem, html);
      },
      [this, antes] {
        bloqueoSim_ = antes;
        if (!errorTrabajo_.empty()) mensaje({errorTrabajo_, true});
      });
  return std::nullopt;
}

void TControlVentana::BDetenerSimClick() {
  pausa_.TerminarPausa();
  // abortar is set before despertar(), so a run woken from a pause finds it already true. It stays
  // set until the next Optimizar or Simular clears it.
  if (sala_) sala_->globs_->abortar = true;
  pausa_.despertar();
}

void TControlVentana::fijarFrenos(bool anio, bool paso, bool cronica) {
  frenoAnio_ = anio;
  frenoPaso_ = paso;
  frenoCronica_ = cronica;
}

TCierre TControlVentana::FormCloseQuery() {
  if (!corriendo()) {
    liberarSala();
    return TCierre::cerrar;
  }
  // Loads, prints and templates refuse the close until they end. An optimization or simulation is
  // paused while the user is asked, so respuestaCierre() must follow or the run stays paused.
  if (trabajo_ != TTrabajo::optimizacion && trabajo_ != TTrabajo::simulacion) return TCierre::rechazar;
  pausa_.IniciarPausa();
  return TCierre::preguntar;
}

std::string TControlVentana::textoCierre() const {
  // Any job other than an optimization gets the simulation text, which suffices because
  // FormCloseQuery asks only for those two.
  return trabajo_ == TTrabajo::optimizacion ? "La Optimización No Ha Terminado. ¿Desea Salir De Todas Formas?"
                                            : "La Simulación No Ha Terminado. ¿Desea Salir De Todas Formas?";
}

// No resumes the run. Yes does not close anything by itself: it asks the run to stop and turns the
// groups off, and FormCloseQuery answers cerrar once atender() has joined the job.
void TControlVentana::respuestaCierre(bool si) {
  if (!si) {
    pausa_.TerminarPausa();
    return;
  }
  if (sala_) sala_->globs_->abortar = true;
  pausa_.despertar();
  GBArchivos_ = GBOpt_ = GBSim_ = false;
}

}  // namespace zelbar
