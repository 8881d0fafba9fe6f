// The two workers of a multi-thread run, each owning a copy of the master
// room loaded by the leading thread (before any worker thread starts) from
// the master's scenario file, read once for all of them so that an edit
// between two loads cannot split a run, and linked to the master (salaMaestra, idHilo =
// id + 1 in its globals).
//
// TRobotSimRangoCronicas simulates chronicle ranges into the master's
// accumulators (each chronicle in one task only), with copies of the
// master's future-cost functions (Clonar: own state, shared values).
// TRobotOptRangoEstrellas computes star ranges of the batch's step on the
// master's cost table and per-star buffers, taking the master's buffer
// pointers again at every task (the master swaps them between steps).
//
// Worker rooms have their own globals: no run events, no alerts, and a sink
// that drops their messages (their loading warnings were the master's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/workers/sincrodata_mh.h"

namespace zelbar {

class TSalaDeJuego;

// The settings the window may have changed in the master after loading it,
// copied into a worker room (simulacion: the simulation robot's list, else
// the optimisation robot's). Beyond the settings of the scenario file: the
// results folder (the master's files and the workers' go together), the
// template reader, RandSeed_SincronizarAlInicioDeCadaCronica and
// publicarSoloVariablesUsadasEnVorpex3.
void CopiarParametrosDeCorrida(const TSalaDeJuego& maestra, TSalaDeJuego& sala, bool simulacion);

// A master made in code has no file for its workers to load: refused,
// naming it.
void chequearSalaConArchivo(const TSalaDeJuego& maestra);
// The master's scenario file as read once by the leading thread for all its
// workers (refusing a master without one, and naming a file that cannot be
// read).
std::string leerArchivoDeSala(const TSalaDeJuego& maestra);
// Loads thread id + 1's copy of the master from texto (the master's file
// read once) and links it.
std::unique_ptr<TSalaDeJuego> cargarSalaWorker(int32_t id, TSalaDeJuego& maestra, const std::string& texto);

class TRobotSimRangoCronicas : public TWorker_mh {
 public:
  TRobotSimRangoCronicas(int32_t id, TSincroData_mh& sincro, TSalaDeJuego& maestra, const std::string& texto);
  ~TRobotSimRangoCronicas() override;
  void Execute() override;
  void HacerTarea(TTarea_mh& tarea, int32_t kPaso) override;

  std::unique_ptr<TSalaDeJuego> sala;
  TSalaDeJuego& maestra;
};

class TRobotOptRangoEstrellas : public TWorker_mh {
 public:
  TRobotOptRangoEstrellas(int32_t id, TSincroData_mh& sincro, TSalaDeJuego& maestra, const std::string& texto);
  ~TRobotOptRangoEstrellas() override;
  void Execute() override;
  void HacerTarea(TTarea_mh& tarea, int32_t kPaso) override;
  // The master's current per-star and risk buffers; back to step k when the
  // worker's step is later.
  void SincronizarConMaestra(int32_t k);

  std::unique_ptr<TSalaDeJuego> sala;
  TSalaDeJuego& maestra;
};

}  // namespace zelbar
