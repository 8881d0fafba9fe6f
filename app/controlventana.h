// The main window's logic without its widgets: the room and the monitor
// manager, the settings copied from the boxes (checked before anything is
// locked), the sets of controls locked by a job, one job thread for every
// job on the room (runs, cost-function loads, prints, the post-processing
// hand-off), the progress snapshot and the alert queue the run's callbacks
// fill, and the pause.
//
// Threads. Every public member is called on the window's thread, except
// where said. A job runs on the job thread; until atender() has joined it,
// the room and the manager are the job's, and the handlers that would touch
// them do nothing. The run's callbacks (on the job thread) forward each
// event to the manager at once, write the snapshot under a mutex, queue
// alerts, and call despertar (given by the window: a dispatcher's emit) with
// at most one wake-up pending. The run never waits on the window; a pause
// waits on the pause's own condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/pausa.h"
#include "model/mensajes.h"

namespace zelbar {

class TSalaDeJuego;
class TManejadoresDeMonitores;
class TGlobs;

inline constexpr const char* kTituloVentana = "Zelbar (v_176)";

// A progress bar: its range and position.
struct TBarra {
  int32_t min = 0, max = 100, pos = 0;
  double fraccion() const;
};

// What the run's callbacks write for the window.
struct TProgresoVentana {
  TBarra PBOpt, PBSim, PBCron;
  std::string ETTotal = "0", ETRestanteEstSim = "0", ETOpt = "0", ETRestanteEstOpt = "0";
  bool pausado = false;
  // Set at the end of a simulation: the three brake boxes are to be
  // unchecked.
  bool desmarcarFrenos = false;
};

// The boxes the runs copy into the room, as the window holds them.
struct TAjustesVentana {
  bool cbSortearOpt = false, cbEstabilizarInicio = false, CBEscribirOptActores = false;
  bool cbObligarDisponibilidad_1_Opt = false, cbObligarDisponibilidad_1_Sim = false;
  bool cbObligarInicioCronicaIncierto_1_sim = false, cbPublicarSoloVariablesUsadasEnVorpex3 = false;
  bool cbResincronizarSemilla_SimInicioCronica = true;
  std::string eTasaDeActualizacion = "0.12", eNCronicasOpt = "100", eMaxNITERSOpt = "0", eSemillaAleatoriaOpt = "31";
  std::string eNHilosForzados = "-1";
  std::string ENCronSim, eSemillaAleatoriaSim = "31", eMaxNItersSim = "4", eArchiCFAux;
};

// A box whose text cannot be used: the message, and the box to focus.
struct TErrorCaja {
  std::string mensaje;
  std::string control;
};

// A message box to show: its text, and whether it reports an error.
struct TMensajeVentana {
  std::string texto;
  bool error = false;
};

enum class TTrabajo { ninguno, optimizacion, simulacion, cargaCF, impresion, plantilla };

// The answer to a close of the window.
enum class TCierre { cerrar, preguntar, rechazar };

// "El valor ingresado debe ser numérico y estar entre " + min + " y " + max
// when texto is not an integer in [min, max] (an empty text stands for 0);
// else valor is set.
std::optional<std::string> ValidarEnteroEnRango(const std::string& texto, int64_t min, int64_t max, int32_t& valor);

class TControlVentana {
 public:
  // despertar is called from any thread; the window runs atender() on its
  // own thread in answer.
  explicit TControlVentana(std::function<void()> despertar, TRelojPausa& reloj = relojDelSistema());
  ~TControlVentana();
  TControlVentana(const TControlVentana&) = delete;
  TControlVentana& operator=(const TControlVentana&) = delete;

  // --- State the window shows (window's thread) ---------------------------
  bool corriendo() const { return trabajo_ != TTrabajo::ninguno; }
  TTrabajo trabajo() const { return trabajo_; }
  bool hayGrupoOpt() const { return GBOpt_; }
  bool hayGrupoSim() const { return GBSim_; }
  bool hayGrupoVorpex3() const { return gbVorpex3_; }
  // Hidden after the close question's "yes".
  bool hayGrupoArchivos() const { return GBArchivos_; }
  bool btCargarCFHabilitado() const { return btCargarCF_; }
  // The controls whose state sensible and editable give, and which of
  // them are boxes (made read-only rather than insensitive by a job).
  static const std::vector<std::string>& controlesConEstado();
  static bool esCajaDeSoloLectura(const std::string& control);
  // Whether the named control takes input (a box locked by a job is
  // read-only instead: see editable).
  bool sensible(const std::string& control) const;
  bool editable(const std::string& control) const;
  const std::vector<std::string>& memoResultados() const { return memoResultados_; }
  const std::vector<std::string>& plantillas() const { return plantillas_; }
  // The room's values for the boxes after a load.
  const TAjustesVentana& valoresDeSala() const { return valores_; }
  const std::string& tituloVentana() const { return titulo_; }
  TSalaDeJuego* sala() const { return corriendo() ? nullptr : sala_.get(); }

  const std::string& eArchiSala() const { return archivoSala_; }
  const std::string& eArchiMonitores() const { return archivoMonitores_; }

  // --- Handlers (window's thread) -----------------------------------------
  // The window's start: the caption and build lines as the first alerts,
  // then the room and the monitors the command line names (sala,
  // monitores, escenario); the messages to show. The process folder is left
  // as it is: a relative name is a file of the folder the program started
  // in.
  std::vector<TMensajeVentana> FormCreate(int argc, const char* const* argv);
  // Frees the previous room; on failure the messages to show (both load
  // messages) and only the file group.
  std::vector<TMensajeVentana> CargarSalaEnFormulario(const std::string& archivo, const std::string& escenario);
  // The manager of the file (the room's things resolved); on failure its
  // message, and no manager.
  std::optional<TMensajeVentana> CargarMonitores(const std::string& archivo);
  // The box cleared: an empty manager in place of the loaded one.
  void eArchiMonitoresExit(const std::string& texto);
  // Checks the boxes, locks, copies them into the room and starts the job;
  // nothing happens when a box is wrong (its error) or a job runs.
  std::optional<TErrorCaja> Optimizar(const TAjustesVentana& a, bool multiHilo);
  std::optional<TErrorCaja> Simular(const TAjustesVentana& a, const std::string& archivoMonitores, bool multiHilo);
  void btCargarCFClick();
  // The cost function of archivo (empty: none chosen) in place of the room's.
  void btCargarCFBaseClick(const std::string& archivo);
  void BImprimirPotenciasFirmesClick();
  void BImprimirUnidadesDispClick();
  // The post-processing hand-off of the template: the Vorpex3 program beside
  // this one unless another runner is given (null: a message).
  using TEjecutorPlantilla = std::function<void(const std::string& plantilla, TSalaDeJuego& sala,
                                                const std::string& escenario, int32_t semilla, bool html)>;
  void fijarEjecutorPlantilla(TEjecutorPlantilla f) { ejecutorPlantilla_ = std::move(f); }
  std::optional<TErrorCaja> Button1Click(const std::string& plantilla, const std::string& semilla, bool html);

  // Pause and stop; the brakes (any thread may read them).
  void BPausarContinuarClick() { pausa_.BPausarContinuarClick(); }
  void BDetenerSimClick();
  void fijarFrenos(bool anio, bool paso, bool cronica);
  // A valid pause box (EditTiempoPausaExit) sets the length of the next
  // pause.
  void fijarTiempoPausa(int32_t ms) { pausa_.fijarMsCaja(ms); }
  TPausa& pausa() { return pausa_; }

  // The close: cerrar frees the room and the manager; preguntar (a run
  // goes on, now paused) asks textoCierre(); rechazar (another job goes on).
  TCierre FormCloseQuery();
  std::string textoCierre() const;
  // The answer to the question: yes stops the run and hides the groups.
  void respuestaCierre(bool si);

  // The wake-up's work: takes the alerts, the messages and the snapshot;
  // when the job ended, joins it and shows its end. True when a job ended.
  bool atender();
  // Whether the job has ended and waits for atender() (any thread).
  bool trabajoTerminado() const;
  std::vector<std::string> tomarAlertas();
  // True once after a load cleared the alert list (before its own alerts).
  bool tomarLimpiarAlertas();
  std::vector<TMensajeVentana> tomarMensajes();
  // The snapshot; its desmarcarFrenos is handed out once.
  TProgresoVentana tomarProgreso();

  // Blocks until the job ends and atender() has shown it (tests, close).
  void esperarFin();

  // A chart window's close notice (wParam: its reference's position + 1,
  // origen: the window). Between runs the monitor is released at once;
  // during one the run's thread releases it at its next event. A position
  // outside the manager's list, or a reference that no longer owns that
  // window, is ignored.
  void avisoCierreGrafico(int64_t wParam, uint64_t origen);

  // The callbacks of a run, installed in the room's globals: public so that
  // a test drives them with globals of its own.
  void InstalarCallbacks(TGlobs& g, TManejadoresDeMonitores* m);

 private:
  void alerta(const std::string& texto);
  void mensaje(TMensajeVentana m);
  void despertarVentana();
  void iniciarTrabajo(TTrabajo t, std::function<void()> trabajo, std::function<void()> fin);
  void bloquearCorrida(bool b) { bloqueoCorrida_ = b; }
  std::optional<TErrorCaja> leerAjustesOpt(const TAjustesVentana& a, bool multiHilo);
  std::optional<TErrorCaja> leerAjustesSim(const TAjustesVentana& a);
  void finOptimizacion();
  void finSimulacion();
  void imprimir(const std::function<void(TSalaDeJuego&)>& f);
  void liberarSala();
  void liberarGraficos(TManejadoresDeMonitores& m);

  std::function<void()> despertar_;
  std::atomic<bool> despertarPendiente_{false};
  TPausa pausa_;
  std::atomic<bool> frenoAnio_{false}, frenoPaso_{false}, frenoCronica_{false};

  // Written by the job thread and by the window, under m_.
  mutable std::mutex m_;
  TProgresoVentana progreso_;
  std::vector<std::string> alertas_;
  std::vector<TMensajeVentana> mensajes_;
  bool terminado_ = false;
  bool limpiarAlertas_ = false;
  std::vector<std::pair<int64_t, uint64_t>> cierresGraficos_;
  std::atomic<bool> hayCierresGraficos_{false};
  std::condition_variable cvFin_;

  // The window's thread only.
  TSumideroAdvertencias sumidero_;
  std::string archivoSala_, archivoMonitores_;
  std::unique_ptr<TSalaDeJuego> sala_;
  std::unique_ptr<TManejadoresDeMonitores> monitores_;
  std::thread hilo_;
  TTrabajo trabajo_ = TTrabajo::ninguno;
  std::function<void()> finTrabajo_;
  std::string errorTrabajo_;  // what the job raised, empty when none
  TEjecutorPlantilla ejecutorPlantilla_;
  TAjustesVentana valores_;
  std::string titulo_ = kTituloVentana;
  std::vector<std::string> memoResultados_, plantillas_;
  bool GBArchivos_ = true, GBOpt_ = false, GBSim_ = false, gbVorpex3_ = false, btCargarCF_ = false;
  bool bloqueoCorrida_ = false, bloqueoSim_ = false, btSalaLibre_ = false, btMonitoresLibre_ = false;
  bool cierrePedido_ = false;

  // The values read from the boxes of the run being started.
  double tasa_ = 0.0;
  int32_t nCronicasOpt_ = 0, maxItersOpt_ = 0, semillaOpt_ = 0, nHilos_ = 0;
  int32_t nCronicasSim_ = 0, semillaSim_ = 0, maxItersSim_ = 0;
};

}  // namespace zelbar
