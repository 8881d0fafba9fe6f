// The leader of a multi-thread run of one master room: it sizes the run
// (reparto.h), loads one worker room per thread from the master's scenario
// file before any thread starts, hands out the tasks (sincrodata_mh.h) and
// closes the run in the master. It runs on the caller's thread and is the
// only thread that touches the master while workers run, and only between
// batches.
//
// What is shared, and who writes it (the rule model/globs.h states):
// - Simulation: the master's accumulators, indexed by chronicle; a task's
//   chronicles belong to it alone, so each worker writes only its own
//   entries. The master reads them after the batch. The future-cost
//   functions are the workers' own copies (shared values, read only).
// - Optimisation: the master's cost table and per-star and risk buffers. In
//   the batch of step k a worker writes row k and the current buffers only
//   at the stars of its task and reads row k + 1 and the previous buffers
//   anywhere; between batches only the leader swaps them.
// No lock guards them: the batch hand-off orders the two sides.
//
// Identity with the single-thread run. For any thread and task count the
// cost table and the optres rows, the
// chronicle costs, the expected cost, VaR, CVaR, the "simcosto_" file and
// the range files' chronicle blocks equal the single-thread run's bit for
// bit, except:
// - with usarIteradorFlucar the load flow carries arc cards and start
//   voltages from chronicle to chronicle;
// - with RandSeed_SincronizarAlInicioDeCadaCronica off one stream runs
//   through a single thread's chronicles; here each task starts its first
//   chronicle at semilla_inicial_sim + kCronicaIni instead.
// Two rules of both runs hold it where it would break: a step without draws
// reseeds as a step with draws does, so the drawn hours (read by slaved
// sources and hourly generators) do not depend on which stars a worker did
// before; and the start frame is stabilised without swapping the per-star
// buffers between passes.
//
// Refused: a thread or task count of 0 or below -1, and a master without a
// scenario file (made in code).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/workers/reparto.h"
#include "engine/workers/sincrodata_mh.h"

namespace zelbar {

class TSalaDeJuego;

class TGestorSalaMH {
 public:
  explicit TGestorSalaMH(TSalaDeJuego& sala);
  ~TGestorSalaMH();
  TGestorSalaMH(const TGestorSalaMH&) = delete;
  TGestorSalaMH& operator=(const TGestorSalaMH&) = delete;

  // The multi-thread simulation of all the master's chronicles (nHilos
  // replaces nHilosPedidos). Ends with estado CES_SIMULACION_TERMINADA when
  // every worker's range ended so; on a failure the workers are joined, the
  // accumulators released, estado is CES_SIMULACION_ABORTADA, no cost file
  // is written and the failure is passed on.
  void sim_SimularMulticore(int32_t nHilos);

  // The multi-thread optimisation (nHilos replaces nHilosPedidos): the
  // workers compute the star ranges of each step, the leader moves the
  // master from step to step (and stabilises the start frame as the
  // single-thread run does). Ends with estado CES_OPTIMIZACION_TERMINADA and
  // the optres file, or CES_OPTIMIZACION_ABORTADA without it when stopped
  // (abortar, tested between steps: the current step completes); a failure
  // also sets abortar and is passed on once the workers are joined.
  void opt_OptimizarMulticore(int32_t nHilos);

  // The task arrays of contiguous star or chronicle ranges.
  void RepartirEstrellas(int32_t desde, int32_t hasta);
  void RepartirCronicas(int32_t desde, int32_t hasta);
  void LiberarVariablesMulticore();

  TSalaDeJuego& sala;
  std::unique_ptr<TSincroData_mh> sincro;
  int32_t nNucleos;
  int32_t nHilosPedidos = -1;
  int32_t nTareasPedidas = -1;
  int32_t nTareas = 1;
  int32_t nHilos = 1;

 private:
  void sim_inicializarVariablesMultiCore();
  void opt_inicializarVariablesMultiCore();
  void PasarAlPasoAnterior();
};

}  // namespace zelbar
