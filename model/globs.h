// Global run settings of a room: horizons, postes and step length, seeds
// and run options read from the scenario, plus the state every actor and
// source reads while a run goes on (current step and its calendar, hours of
// the step and their postes, run state, per-star buffers) and the run-event
// callbacks the window installs.
//
// One name per field. Where the actors' or the engine's descriptions call a
// field otherwise, this is the name used here:
//   EstadoSala                      -> estado
//   ActualizadorLPD                 -> actualizadorFichas
//   nIterDelPaso, cntIterPaso,      -> cntIterPaso (LP passes of the step)
//   cntIteracionesDelPaso
//   CF (future-cost function)       -> adminEstados (shared_ptr; cfCompartida
//                                      says it belongs to another room)
//   the thread index                -> idHilo
//   the future-cost time index      -> kPasoCF
//   the step's whole seconds        -> segundosDelPaso
//   the calendar of the current date -> anio, mes, dia, diaDeLaSemana,
//                                      horaDelDia, diaDelAnio
//   the auxiliary-cost flag         -> evaluandoCFAux
//   the per-point auxiliary buffers -> auxRActual / auxRAnterior (reals),
//                                      auxIActual / auxIAnterior (integers),
//                                      buffersEstrellasPropios (own or shared)
//   the list of uniform generators  -> madresUniformes
//   the active scenario             -> escenarioActivo
//   the poste of each hour          -> posteDeHora
//   the hour drawn for each poste   -> horaSorteadaPoste
//   the current hour of the step    -> kSubMuestra
//   fActPaso, NPasos                -> fActPaso, NPasos
//   the run's force-availability    -> ObligarDisponibilidad_1_Corrida
//   the weight of one draw          -> pesoSorteo (1 / NCronicasOpt)
//   the step LP cost                -> costoLPDelPaso (minus the objective of
//                                      the step problem's last solve)
//   the current state point         -> kEstrella
//   risk histograms, samples        -> riesgoActual / riesgoAnterior,
//                                      riesgoMuestras
//   the scenario file's folder      -> dirSala (trailing "/", "" beside the
//                                      current folder): a relative file name
//                                      held by a text key is a file of it
//
// Who writes what. Every room, a worker's too, has its own TGlobs, loaded by
// the leading thread before any worker thread starts.
// - Settings: the archive fields (NPostes .. husoHorario_UTC), the step
//   lengths derived from them (invDurPos .. desplazamientoSimOpt), idHilo,
//   dirSala (set by the room when it is loaded), and what the room's preparation sets before a run (fActPaso, NPasos,
//   ObligarDisponibilidad_1_Corrida, pesoSorteo, escenarioActivo). Written
//   only while no run is going on (reading, the window, the preparation, the
//   leading thread copying run parameters into a worker before it starts);
//   read-only during a run, so any thread of the room may read them.
// - Per-step state of one room: the step and its calendar
//   (FechaInicioDelPaso .. tipoDeDiaSemana, kPaso, kPasoCF, kCronica,
//   cntIterPaso), the seed and generators, kSubMuestra, kEstrella, the hourly arrays and drawn hours, evaluandoCFAux,
//   estado, the card schedule, costoLPDelPaso. Written and read only by the thread that runs the room.
// - Run events and alerts: installed before a run; they fire on the thread
//   that runs the room and receive the settings read-only. Worker rooms have
//   none connected. abortar is the one field another thread (the window) may
//   write at any time; each room has its own.
// - Shared between a master and its workers (a worker has cfCompartida set
//   and buffersEstrellasPropios clear, and holds the master's objects):
//   * adminEstados: while optimising, the batch of a step writes that
//     step's row (kPasoCF) of the future-cost table, each worker only at the
//     stars of its task, and row kPasoCF + 1 is read-only; a simulation
//     worker only reads the shared values.
//   * auxR*/auxI*/riesgo* [.. star ..]: sized by the master before the
//     workers start and never resized during a run. In a batch a worker
//     writes the current buffers only at the stars of its task
//     (limpiarAuxiliaresRangoEstrellas on that range too) and reads the
//     previous ones anywhere. Between batches, with no task out, only the
//     leading thread touches them: rotarAuxiliaresEstrellas swaps the
//     master's pointers, and each worker takes them again at its next task.
//   No lock guards these: the batch hand-off orders the two sides, and the
//   star ranges of one batch never overlap.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "model/actualizadorfichas.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"
#include "model/mensajes.h"
#include "numerics/madresuniformes.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TAdminEstados;   // state space and future-cost function
class TEscenario_rec;  // the room's active scenario

// Run states. The names stay visible in the namespace, unqualified; the
// type converts to no integer, so a state is never taken for a count.
enum class TEstadoSala : int32_t {
  CES_SIN_PREPARAR = 0,
  CES_OPTIMIZANDO = 1,
  CES_OPTIMIZACION_TERMINADA = 2,
  CES_OPTIMIZACION_ABORTADA = 3,
  CES_SIMULANDO = 4,
  CES_SIMULACION_TERMINADA = 5,
  CES_SIMULACION_ABORTADA = 6,
};
using enum TEstadoSala;

std::string estadoSalaToString(TEstadoSala estado);
// The state's name (its code when it has none), for messages and tests.
std::ostream& operator<<(std::ostream& os, TEstadoSala estado);

class TGlobs;
using TProcGlobs = std::function<void(const TGlobs&)>;
using TProcAlerta = std::function<void(const std::string&)>;

class TGlobs : public TCosaConNombre {
 public:
  TGlobs();  // for the archive reader
  TGlobs(const std::string& nombre, int32_t idHilo, const TFecha& fechaIniSim, const TFecha& fechaFinSim,
         const TFecha& fechaGuardaSim, const TFecha& fechaIniOpt, const TFecha& fechaFinOpt, const TDAofNReal& durpos);
  ~TGlobs() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  bool Validar() const override;
  void cambioFichaPD() override;
  void PublicarVariables() override;

  // Messages. The room's sink, given by the program (or a test); without
  // one, the process-wide default of model/mensajes.h. Not part of the
  // archive; limpiarProcs leaves it.
  void setSumidero(TSumideroAdvertencias s) { sumidero_ = std::move(s); }
  const TSumideroAdvertencias* sumidero() const { return sumidero_ ? &*sumidero_ : nullptr; }
  void advertir(const std::string& texto) const;
  void escribirConsola(const std::string& texto) const;
  void pausar(const std::string& texto) const;

  // Alerts.
  void setProcAlerta(TProcAlerta proc);
  void alertar(const std::string& texto);
  void desactivarAlertas() { alertasActivas = false; }
  void activarAlertas() { alertasActivas = true; }

  // Run-event callbacks.
  void limpiarProcs();
  void ejecutarProc(const TProcGlobs& proc) const {
    if (proc) proc(*this);
  }

  // Steps.
  void setPaso(int32_t k);
  void setFechaInicioDelPaso(const TFecha& fecha);
  void calcularDuracionPaso();
  // Refuses, before a run's first step, settings no run can mean: a discount
  // rate that is negative or not finite, a horizon of no step or ending
  // before it starts, and (simulating) results kept from its end on.
  void chequearParaCorrer(bool optimizando) const;
  int32_t NPasosSim() const;
  int32_t NPasosOpt() const;

  // Hourly net demand of the step and its postes.
  void prepararPostizacion();
  void limpiarDemandaNeta();
  void sumarADemandaNeta(const TDAofNReal& perfil);
  void restarDeDemandaNeta(const TDAofNReal& perfil);
  // posteDeHora from the net demand (sorted when PostesMonotonos; the sort
  // leaves demandaNetaHoraria in decreasing order). A net demand equal to
  // the one last sorted keeps what that sort gave: the stars of a step
  // share their hourly demand, so the sort runs once per step and draw.
  // prepararPostizacion forgets it.
  void calcularPostizacion();

  // Random.
  void setSemillaAleatoria(int32_t semilla);
  // The seed of chronicle or step `indice` of a run seeded with `base`:
  // semillaAleatoria := base + indice (what the result files show and what a
  // historical replay that follows the seed sweeps its years with), while the
  // generators get semillaDerivada(base, indice), so that neighbouring
  // indices draw unrelated streams.
  void sembrar(int32_t base, int64_t indice);
  void sortearHorasDelPaso();

  // Optimisation buffers.
  void limpiarAuxiliaresRangoEstrellas(int32_t desde, int32_t hasta);
  void rotarAuxiliaresEstrellas();

  // --- Settings read from the archive -----------------------------------
  int32_t NPostes = 0;
  TFecha fechaIni, fechaFin;  // horizon of old files
  TFecha fechaIniSim, fechaFinSim, fechaGuardaSim, fechaIniOpt, fechaFinOpt;
  TDAofNReal durpos;
  bool SalaMinutal = false;
  NReal DurPaso_minutos = 0.0;
  NReal tasaDeActualizacion = 0.0;
  int32_t NCronicasSim = 0;
  int32_t NCronicasOpt = 0;
  int32_t semilla_inicial_sim = 31;
  int32_t semilla_inicial_opt = 31;
  bool ObligarDisponibilidad_1_Sim = false;
  bool ObligarDisponibilidad_1_Opt = false;
  bool ObligarInicioCronicaIncierto_1_Sim = false;
  bool Deterministico = false;
  bool SortearOpt = false;
  bool PostesMonotonos = false;
  int32_t NMAX_ITERACIONESDELPASO_OPT = 0;
  int32_t NMAX_ITERACIONESDELPASO_SIM = 0;
  bool usar_CAR = false;
  int32_t NDiscHistoCF = 0;
  NReal probLimiteRiesgo = 0.0;
  NReal CAR = 0.0;
  bool CAR_CVaR = false;
  bool Calcular_EmisionesCO2 = false;
  int32_t FactorEmisiones_MargenOperativoTipo = 0;
  bool FactorEmisiones_ProyectoEolicoSolar = false;
  std::string iteracion_flucar_Archivo_Flucar;
  bool iteracion_flucar_modificar_rendimiento = false;
  bool iteracion_flucar_modificar_capacidad = false;
  bool iteracion_flucar_modificar_peaje = false;
  bool RestarUtilidadesDelCostoFuturo = false;
  bool publicarSoloVariablesUsadasEnVorpex3 = false;
  bool flg_ReservaRotante = false;
  NReal husoHorario_UTC = -3.0;
  std::string dirSala;  // not in the archive: the room's folder

  // --- Step length ------------------------------------------------------
  TDAofNReal invDurPos;
  NReal horasDelPaso = 0.0, invHorasDelPaso = 0.0;
  NReal diasDelPaso = 0.0, invDiasDelPaso = 0.0;
  int32_t segundosDelPaso = 0;
  NReal invSegundosDelPaso = 0.0;
  int32_t desplazamientoSimOpt = 0;
  NReal fActPaso = 1.0;  // discount of one step, set by the room
  int32_t NPasos = 0;    // steps of the current run, set by the room

  // --- Run state ---------------------------------------------------------
  int32_t idHilo = 0;
  std::unique_ptr<TActualizadorFichasLPD> actualizadorFichas;
  TFecha FechaInicioDelPaso, FechaFinDelPaso;
  int32_t kPaso = 0, kPasoCF = 0, kCronica = 0;
  int32_t cntIterPaso = 0;
  NReal costoLPDelPaso = 0.0;  // USD, set by the room's step solve
  int32_t anio = 0, semana = 0, horaDelDia = 0, mes = 0, dia = 0, diaDeLaSemana = 0, diaDelAnio = 0, horaDelAnio = 0;
  double inicioDelAnio = 0.0;
  int32_t tipoDeDiaSemana = 0;  // 0 weekday, 1 Saturday, 2 Sunday
  int32_t semillaAleatoria = 0;
  int32_t kSubMuestra = 0;
  bool ObligarDisponibilidad_1_Corrida = false;
  NReal pesoSorteo = 0.0;
  int32_t kEstrella = 0;
  std::unique_ptr<TMadresUniformes> madresUniformes;
  std::unique_ptr<TMadreUniformeEtiquetada> madreUniforme;

  // Hours of the step: net demand, hour order, poste of each hour, hours
  // and first place of each poste (NPostes + 1 entries), drawn hours.
  TDAofNReal demandaNetaHoraria;
  TDAofNInt ordenHoras, posteDeHora, horasPorPoste, primeraHoraDePoste;
  TDAofNReal demandaNetaPostizada_;  // the net demand of the last sort
  bool postizacionVigente_ = false;
  int32_t horaSorteada = 0;
  TDAofNInt horaSorteadaPoste;

  // Future cost. A worker shares its master's administrator and buffers,
  // so they are held by shared_ptr.
  std::shared_ptr<TAdminEstados> adminEstados;
  bool cfCompartida = false;
  bool evaluandoCFAux = false;
  std::shared_ptr<TMatOfNReal> auxRActual, auxRAnterior;  // [aux variable][star]
  std::shared_ptr<TMatOfNInt> auxIActual, auxIAnterior;
  std::shared_ptr<TMatOfNReal> riesgoActual, riesgoAnterior, riesgoMuestras;  // [star][...]
  bool buffersEstrellasPropios = true;

  std::atomic<bool> abortar{false};
  TEscenario_rec* escenarioActivo = nullptr;
  TEstadoSala estado = CES_SIN_PREPARAR;

  TProcGlobs procSimInicio, procSimInicioCronica, procSimInicioPaso, procSimFinPaso, procSimFinCronica, procSimFin,
      procOptInicio, procOptInicioCronicaSorteos, procOptPrepararPaso_ps, procOptInicioCalculosEtapa,
      procOptFinCalculosEtapa, procOptFinCronicaSorteos, procOptFin;
  TProcAlerta procAlerta;
  bool alertasActivas = false;

 private:
  std::optional<TSumideroAdvertencias> sumidero_;

  void chequearPostes() const;
  int32_t contarPasos(const TFecha& ini, const TFecha& fin, const char* quien) const;
  void calcularDerivados();
  void calcularDesplazamientoSimOpt();
  void crearMadres();
};

// The sink of a thing's room: null (the process-wide default) for a thing
// not yet prepared.
inline const TSumideroAdvertencias* sumideroDe(const TGlobs* g) { return g ? g->sumidero() : nullptr; }

namespace uglobs {
// Registers TGlobs.
void registrarClases();
void finalizarClases();
}  // namespace uglobs

}  // namespace zelbar
