/*
 * Builds the private rooms in which worker threads simulate chronicles or optimise stars, and runs
 * tasks on them. Each robot's constructor loads a room from the shared scenario text, copies the
 * master's run settings over it and then attaches future-cost data: clones for simulation, the
 * master's cost table for optimisation. Once the thread runs, the inherited task loop calls
 * HacerTarea, which prepares the room and passes the task's range to Simular or OptimizarPaso. An
 * optimisation robot must refresh its view of the master's buffers before computing, since these
 * change between steps.
 */
#include "engine/workers/robots_mh.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "numerics/errores.h"
#include "statespace/estados.h"

namespace zelbar {

void CopiarParametrosDeCorrida(const TSalaDeJuego& maestra, TSalaDeJuego& sala, bool simulacion) {
  const TGlobs& m = *maestra.globs_;
  TGlobs& g = *sala.globs_;
  g.NMAX_ITERACIONESDELPASO_OPT = m.NMAX_ITERACIONESDELPASO_OPT;
  g.NMAX_ITERACIONESDELPASO_SIM = m.NMAX_ITERACIONESDELPASO_SIM;
  g.SortearOpt = m.SortearOpt;
  sala.EscribirOptActores = maestra.EscribirOptActores;
  g.tasaDeActualizacion = m.tasaDeActualizacion;
  g.NCronicasOpt = m.NCronicasOpt;
  g.semilla_inicial_opt = m.semilla_inicial_opt;
  g.semilla_inicial_sim = m.semilla_inicial_sim;
  if (simulacion) {
    g.NCronicasSim = m.NCronicasSim;
    g.ObligarDisponibilidad_1_Sim = m.ObligarDisponibilidad_1_Sim;
    g.ObligarInicioCronicaIncierto_1_Sim = m.ObligarInicioCronicaIncierto_1_Sim;
    g.ObligarDisponibilidad_1_Opt = m.ObligarDisponibilidad_1_Opt;
  }
  // Set in the master by the window, and not kept in the file as set there.
  sala.RandSeed_SincronizarAlInicioDeCadaCronica = maestra.RandSeed_SincronizarAlInicioDeCadaCronica;
  g.publicarSoloVariablesUsadasEnVorpex3 = m.publicarSoloVariablesUsadasEnVorpex3;
  // The template reader keeps no state; without it a worker publishing only
  // the templates' variables would fail.
  sala.lectorIndicesPlantilla = maestra.lectorIndicesPlantilla;
  sala.dirResultadosCorrida = maestra.dirResultadosCorrida;
}

void chequearSalaConArchivo(const TSalaDeJuego& maestra) {
  if (maestra.archiSala.empty())
    throw EEstadoIncorrecto("TGestorSalaMH: la sala " + maestra.nombre +
                            " no se cargó de un archivo; los hilos cargan su copia del archivo de la sala maestra");
}

std::string leerArchivoDeSala(const TSalaDeJuego& maestra) {
  chequearSalaConArchivo(maestra);
  const std::string& archivo = maestra.archiSala;
  std::error_code ec;
  // The error_code overload returns false instead of throwing, so a missing file and one whose
  // status cannot be read both end in the EErrorDeLectura that names the path.
  if (!std::filesystem::is_regular_file(archivo, ec))
    throw EErrorDeLectura("TGestorSalaMH: no se encuentra el archivo de la sala " + archivo, archivo);
  std::ifstream f(archivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  if (!f || f.bad()) throw EErrorDeLectura("TGestorSalaMH: no pude leer el archivo de la sala " + archivo, archivo);
  return ss.str();
}

std::unique_ptr<TSalaDeJuego> cargarSalaWorker(int32_t id, TSalaDeJuego& maestra, const std::string& texto) {
  // The scenario active in the master is passed by name, since it may no longer be the one the
  // file selects.
  const std::string escenario = maestra.escenario ? maestra.escenario->nombre : std::string();
  // The master's loading already reported the file's warnings.
  static const TSumideroAdvertencias callado{};
  std::unique_ptr<TSalaDeJuego> sala =
      TSalaDeJuego::cargarSalaDesdeTexto(id + 1, maestra.archiSala, texto, escenario, &callado);
  sala->globs_->idHilo = id + 1;
  sala->salaMaestra = &maestra;
  return sala;
}

// ---------------------------------------------------------------------------

TRobotSimRangoCronicas::TRobotSimRangoCronicas(int32_t id_, TSincroData_mh& s, TSalaDeJuego& m,
                                               const std::string& texto)
    : TWorker_mh(id_, s), sala(cargarSalaWorker(id_, m, texto)), maestra(m) {
  // Must follow the load in the initialiser list: the file's values are already in the room, and
  // the master's current ones have to replace them.
  CopiarParametrosDeCorrida(maestra, *sala, true);
  sala->estabilizarInicio = false;
  TGlobs& g = *sala->globs_;
  const TGlobs& gm = *maestra.globs_;
  if (gm.adminEstados) {
    // Clonar gives this worker its own state, so moving through the state space here does not
    // disturb the master or the other workers.
    g.adminEstados = std::shared_ptr<TAdminEstados>(gm.adminEstados->Clonar());
    g.cfCompartida = true;
  } else {
    // A master without future-cost functions leaves its workers without them too, whatever the
    // load put there.
    g.adminEstados.reset();
  }
  if (maestra.CFauxiliar) sala->CFauxiliar = std::shared_ptr<TAdminEstados>(maestra.CFauxiliar->Clonar());
}

TRobotSimRangoCronicas::~TRobotSimRangoCronicas() = default;

void TRobotSimRangoCronicas::Execute() {
  // A named local, so that it lives until the task loop returns; a temporary would be gone before
  // the first task.
  TFormatosDeCorrida formatos;  // this thread's own switch
  TWorker_mh::Execute();
}

void TRobotSimRangoCronicas::HacerTarea(TTarea_mh& tarea, int32_t /*kPaso*/) {
  // The cast is unchecked: the batch given to these robots must hold only TTareaSimRangoCronicas.
  auto& t = static_cast<TTareaSimRangoCronicas&>(tarea);
  TGlobs& g = *sala->globs_;
  // One stream through a range's chronicles: without the per-chronicle
  // reseed a fresh worker would replay the same stream in every task. The
  // range's first chronicle starts where the run names it.
  if (!sala->RandSeed_SincronizarAlInicioDeCadaCronica) {
    // Both numbers are captured by value because the callback stays in the globals after t goes
    // out of scope. A task for chronicles 11 to 20 therefore seeds with (semilla, 11), whichever
    // worker takes it.
    const int32_t semilla = g.semilla_inicial_sim, primera = t.kCronicaIni;
    g.procSimInicio = [&g, semilla, primera](const TGlobs&) { g.sembrar(semilla, primera); };
  } else {
    // Clears any callback left by an earlier task, so that the per-chronicle reseed alone decides
    // the stream.
    g.procSimInicio = nullptr;
  }
  sala->Simular(id, true, t.kCronicaIni, t.kCronicaFin);
}

// ---------------------------------------------------------------------------

TRobotOptRangoEstrellas::TRobotOptRangoEstrellas(int32_t id_, TSincroData_mh& s, TSalaDeJuego& m,
                                                 const std::string& texto)
    : TWorker_mh(id_, s), sala(cargarSalaWorker(id_, m, texto)), maestra(m) {
  CopiarParametrosDeCorrida(maestra, *sala, false);
  sala->estabilizarInicio = false;
  IniciarOptimizacionCompleta(*sala, &maestra, maestra.globs_->adminEstados->constelacion->costoFuturo);
}

TRobotOptRangoEstrellas::~TRobotOptRangoEstrellas() = default;

void TRobotOptRangoEstrellas::Execute() {
  TFormatosDeCorrida formatos;
  TWorker_mh::Execute();
}

void TRobotOptRangoEstrellas::SincronizarConMaestra(int32_t k) {
  TGlobs& g = *sala->globs_;
  // Done for each task: after the master swaps its buffers, pointers kept from the previous step
  // would make this worker read and write the wrong side.
  TomarAuxiliaresDeMaestra(g, *maestra.globs_);
  PrepararBuffersRiesgo(*sala, &maestra);
  // Further tasks of the same batch find the room already at step k and skip the move.
  if (g.kPasoCF != k) g.setPaso(k);
}

void TRobotOptRangoEstrellas::HacerTarea(TTarea_mh& tarea, int32_t kPaso) {
  auto& t = static_cast<TTareaCalcularRangoEstrellas&>(tarea);
  SincronizarConMaestra(kPaso);
  // Ranges are empty when there are more tasks than stars. Returning normally still lets the task
  // loop report the task as done, which the leader waits for.
  if (t.desde > t.hasta) return;
  OptimizarPaso(*sala, t.desde, t.hasta, false, false);
}

}  // namespace zelbar
