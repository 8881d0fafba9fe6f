/*
 * Runs a room's simulation or optimisation on several threads. Both paths check the room against
 * its file, take the results folder, build workers from one reading of that file, split the range
 * into tasks and hand them out through sincro. The simulation does this once and then summarises
 * the accumulators shared by the workers; the optimisation repeats the tasks for each step, going
 * backwards. sincro and the effective counts exist only after the initialising method has run, so
 * tasks are split after it, and on failure the workers are released before the data they use.
 */
#include "engine/workers/gestorsalamh.h"

#include <chrono>
#include <cmath>
#include <string>

#include "engine/optimizacion.h"
#include "engine/optres.h"
#include "engine/salasdejuego.h"
#include "engine/workers/robots_mh.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "statespace/estados.h"

namespace zelbar {

TGestorSalaMH::TGestorSalaMH(TSalaDeJuego& s) : sala(s), nNucleos(getNumeroDeProcesadores()) {}

TGestorSalaMH::~TGestorSalaMH() = default;

// Both ends are included, so the caller passes nEstrellas - 1. Tasks are numbered from 0 in range
// order, and an earlier split is discarded. nTareas must already hold the effective count.
void TGestorSalaMH::RepartirEstrellas(int32_t desde, int32_t hasta) {
  sincro->tareas.clear();
  int32_t i = 0;
  for (const auto& [a, b] : RepartirRango(desde, hasta, nTareas))
    sincro->tareas.push_back(std::make_unique<TTareaCalcularRangoEstrellas>(i++, a, b));
}

void TGestorSalaMH::RepartirCronicas(int32_t desde, int32_t hasta) {
  sincro->tareas.clear();
  int32_t i = 0;
  for (const auto& [a, b] : RepartirRango(desde, hasta, nTareas))
    sincro->tareas.push_back(std::make_unique<TTareaSimRangoCronicas>(i++, a, b));
}

// Can be called at any point, even before sincro exists or a second time, which lets the failure
// paths call it without knowing how far the run got.
void TGestorSalaMH::LiberarVariablesMulticore() {
  if (sincro) sincro->Liberar();
  sincro.reset();
}

void TGestorSalaMH::sim_inicializarVariablesMultiCore() {
  TGlobs& g = *sala.globs_;
  g.escribirConsola("sim_inicializarVariablesMultiCore");
  // The chronicle count goes in with the requested counts, unlike in the optimisation. What comes
  // back, not the request, sizes sincro and the split.
  const TConteosMH c = ConteosEfectivos(nHilosPedidos, nTareasPedidas, nNucleos, g.NCronicasSim);
  nHilos = c.nHilos;
  nTareas = c.nTareas;
  g.escribirConsola("nTareas: " + std::to_string(nTareas) + ", nHilos: " + std::to_string(nHilos));
  sincro = std::make_unique<TSincroData_mh>(nTareas, nHilos);
  g.alertar("Simulación multihilo, Nucleos: " + std::to_string(nNucleos) + ", Hilos: " + std::to_string(nHilos));
  // Remembered so that alerts the caller had turned off stay off afterwards. The multi-thread
  // notice above has to come before the silencing.
  const bool alertas = g.alertasActivas;
  g.desactivarAlertas();
  sincro->setKPaso(2);
  try {
    // Read once, so all workers are built from the same text even if the file changes meanwhile.
    const std::string texto = leerArchivoDeSala(sala);
    for (int32_t i = 0; i < nHilos; ++i)
      sincro->workers.push_back(std::make_unique<TRobotSimRangoCronicas>(i, *sincro, sala, texto));
  } catch (...) {
    if (alertas) g.activarAlertas();
    throw;
  }
  if (alertas) g.activarAlertas();
}

void TGestorSalaMH::sim_SimularMulticore(int32_t nHilos_) {
  TGlobs& g = *sala.globs_;
  nHilosPedidos = nHilos_;
  // The master holds the results folder for its workers, which write there
  // too; an older summary of this seed and scenario goes first.
  std::shared_ptr<TCerrojoCarpeta> carpeta;
  try {
    g.estado = CES_SIMULANDO;
    chequearSalaConArchivo(sala);
    // Taken before the old summaries are deleted, so that a folder that cannot be held keeps its
    // files.
    carpeta = sala.tomarCarpetaDeResultados();
    sala.borrarArchivosSimCosto();
    sim_inicializarVariablesMultiCore();
    g.ejecutarProc(g.procSimInicio);
    RepartirCronicas(1, g.NCronicasSim);
    sincro->setKPaso(1);
    g.escribirConsola("Creando acumuladores");
    // Must exist before the workers start: Simular on a copy raises if its master has no
    // accumulators. It is sized for the whole run, because each copy closes only the chronicles of
    // its own range.
    sala.acumuladores = std::make_unique<TAcumuladores_Sim>(g, g.NCronicasSim);
    g.escribirConsola("... llamo start_workers ...");
    sincro->IniciarWorkers();
    g.escribirConsola("dst_HacerTareas(True, 1, -1)");
    sincro->dst_HacerTareas(true, 1, -1);

    // A worker that took no task (the others were quicker) has nothing to
    // say about the run.
    bool todas = true;
    // The states live in the workers' own rooms, so they are read here, before
    // LiberarVariablesMulticore destroys the workers.
    for (const auto& w : sincro->workers)
      if (w->nTareasHechas > 0 &&
          static_cast<TRobotSimRangoCronicas&>(*w).sala->globs_->estado != CES_SIMULACION_TERMINADA)
        todas = false;
    g.escribirConsola("Free_workers");
    // The threads end before the accumulators are read for the summary and then destroyed.
    sincro->DetenerWorkers();

    g.escribirConsola("PrinArchi");
    TAcumuladores_Sim& acum = *sala.acumuladores;
    sala.costoEsperadoSim = acum.EscribirArchivoCostos(sala.nombreArchivoSimCosto());
    acum.Resultados(sala.costoEsperadoSim, sala.VaRSim, sala.CVaRSim);
    g.escribirConsola("Acumuladores.Free");
    sala.acumuladores.reset();
    g.escribirConsola("LiberarVariablesMulticore");
    LiberarVariablesMulticore();
    // Set last, so a failure while writing the summary goes through the catch and is reported as
    // an aborted run.
    g.estado = todas ? CES_SIMULACION_TERMINADA : CES_SIMULACION_ABORTADA;
  } catch (...) {
    // The workers are stopped and joined before the accumulators they write
    // into go.
    LiberarVariablesMulticore();
    sala.acumuladores.reset();
    g.estado = CES_SIMULACION_ABORTADA;
    throw;
  }
}

// ---------------------------------------------------------------------------
// Optimisation

namespace {

// The alerts off while the workers are made, back as they were however the
// making ends.
class AlertasApagadas {
 public:
  explicit AlertasApagadas(TGlobs& g) : g_(g), estaban_(g.alertasActivas) { g_.desactivarAlertas(); }
  ~AlertasApagadas() {
    if (estaban_) g_.activarAlertas();
  }
  // A second copy would turn the alerts back on too early, while workers are still being made.
  AlertasApagadas(const AlertasApagadas&) = delete;
  AlertasApagadas& operator=(const AlertasApagadas&) = delete;

 private:
  TGlobs& g_;
  bool estaban_;
};

}  // namespace

void TGestorSalaMH::opt_inicializarVariablesMultiCore() {
  TGlobs& g = *sala.globs_;
  const TConteosMH c = ConteosEfectivos(nHilosPedidos, nTareasPedidas, nNucleos);
  nHilos = c.nHilos;
  nTareas = c.nTareas;
  sincro = std::make_unique<TSincroData_mh>(nTareas, nHilos);
  g.alertar("Optimización multihilo, Nucleos: " + std::to_string(nNucleos) + ", Hilos: " + std::to_string(nHilos));
  // Lives until the method returns or throws, so it covers both the reading of the file and the
  // making of the workers.
  AlertasApagadas apagadas(g);
  sincro->setKPaso(g.NPasos + 1);
  const std::string texto = leerArchivoDeSala(sala);
  for (int32_t i = 0; i < nHilos; ++i)
    sincro->workers.push_back(std::make_unique<TRobotOptRangoEstrellas>(i, *sincro, sala, texto));
}

// Called once a step's tasks are done. The buffers rotate while the globals still stand at the
// finished step; the step number goes down afterwards, and this is what brings the main loop to
// its end.
void TGestorSalaMH::PasarAlPasoAnterior() {
  TGlobs& g = *sala.globs_;
  g.rotarAuxiliaresEstrellas();
  g.setPaso(g.kPasoCF - 1);
}

void TGestorSalaMH::opt_OptimizarMulticore(int32_t nHilos_) {
  TGlobs& g = *sala.globs_;
  const auto inicio = std::chrono::steady_clock::now();
  nHilosPedidos = nHilos_;
  TFormatosDeCorrida formatos;
  // Refused before anything starts: the next run is not stopped for it.
  std::shared_ptr<TCerrojoCarpeta> carpeta;
  try {
    chequearSalaConArchivo(sala);
    // The result is dropped: the call is here so that counts it refuses stop the run before the
    // optimisation starts. opt_inicializarVariablesMultiCore computes them again for use.
    ConteosEfectivos(nHilosPedidos, nTareasPedidas, nNucleos);
    carpeta = sala.tomarCarpetaDeResultados();
  } catch (...) {
    // This path leaves abortar untouched, unlike the catch further down, and has no workers or
    // buffers to release.
    g.estado = CES_OPTIMIZACION_ABORTADA;
    throw;
  }
  try {
    // With no work to do or another state set, no workers are made and control goes straight to
    // the closing steps.
    if (IniciarOptimizacionCompleta(sala, nullptr, nullptr) > 0 && g.estado == CES_OPTIMIZANDO) {
      opt_inicializarVariablesMultiCore();
      g.ejecutarProc(g.procOptInicio);
      RepartirEstrellas(0, g.adminEstados->nEstrellas() - 1);
      sincro->setKPaso(g.kPasoCF);
      sincro->IniciarWorkers();
      // Kept as the starting point of the time estimate, since kPasoCF falls during the loop.
      const int32_t kInicio = g.kPasoCF;
      // As the single-thread run: the passes at step NPasos, no rotation of
      // the per-star buffers between them.
      if (sala.estabilizarInicio)
        EstabilizarFrameInicial(
            sala, [&] { sincro->dst_HacerTareas(true, g.kPasoCF, -1); }, "Estabilizando frame inicial _MULTIHILO_.");
      // The condition is tested between steps: a stop request or a worker's failure prevents the
      // next step from being handed out.
      while (g.kPasoCF > 0 && !g.abortar && !sincro->huboFallo()) {
        // Skipped on the first pass, when no step is finished and the divisor below would be zero.
        if (g.kPasoCF < kInicio) {
          const double transcurrido = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
          // Mean time per finished step times the steps left: starting at 100 and now at 75, 50
          // seconds for 25 steps gives 150 seconds remaining.
          const double restante = transcurrido / (kInicio - g.kPasoCF) * g.kPasoCF;
          g.escribirConsola("paso: " + std::to_string(g.kPasoCF) +
                            ", st: " + std::to_string(static_cast<int64_t>(std::trunc(transcurrido))) +
                            ", sr: " + std::to_string(static_cast<int64_t>(std::trunc(restante))));
        }
        sincro->dst_HacerTareas(true, g.kPasoCF, -1);
        PasarAlPasoAnterior();
        g.ejecutarProc(g.procOptFinCalculosEtapa);
      }
      g.escribirConsola("SalaMH.opt_OptimizarMulticore->Free_Workers BEGIN");
      sincro->DetenerWorkers();
      g.escribirConsola("SalaMH.opt_OptimizarMulticore->Free_Workers END");
      sala.FinOptimizacion();
    }
    // Also reached when the block above was skipped. The failure path repeats it under the same
    // condition.
    if (g.usar_CAR && g.SortearOpt) LiberarBuffersRiesgo(sala, false);
    if (!g.abortar) {
      // Results are written only for a run that was not stopped, and before the state says
      // finished, so an error in writing ends as an aborted optimisation.
      if (g.adminEstados) EscribirOptresMH(sala, sala.dirResultadosCorrida);
      g.estado = CES_OPTIMIZACION_TERMINADA;
    } else {
      g.estado = CES_OPTIMIZACION_ABORTADA;
    }
    LiberarVariablesMulticore();
  } catch (...) {
    // Workers go first, so none is still running when the risk buffers are released.
    LiberarVariablesMulticore();
    if (g.usar_CAR && g.SortearOpt) LiberarBuffersRiesgo(sala, false);
    g.estado = CES_OPTIMIZACION_ABORTADA;
    g.abortar = true;
    throw;
  }
}

}  // namespace zelbar
