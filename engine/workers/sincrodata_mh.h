// Task hand-out to worker threads: the leading thread publishes a batch of
// tasks, the workers take them one after the other until none is left, and
// the leader waits until every task of the batch is reported done.
//
// Protocol. One mutex guards every field of TSincroData_mh and the tasks'
// bookkeeping (estado, idRobot, a worker's task in hand); two flags with
// their condition variables stand for the two manual-reset events:
// tareasDisponibles (set by each batch, cleared by the first worker that
// finds no free task; idle workers wait on it) and finDeTareas (cleared by
// each batch, set when pendientes reaches 0; the leader waits on it). Every
// wait loops on its flag. A batch with kPaso < 0 is the stop: pendientes
// counts the live workers, each worker's next SiguienteTarea returns null,
// the worker ends its body and reports it (wrk_Finalizado).
//
// Failures. A worker's body that raises ends its thread; the failure is kept
// as the worker's exception_ptr. So that the leader never waits for ever,
// the task in hand counts as done, no further task of that batch is handed
// out (the tasks not yet taken count as done too) and the dead worker is
// left out of the stop batch's count. EsperarTareas then raises the first
// failure in worker order. The stop batch itself raises nothing: it runs on
// every path out of a run, a failure already raised among them.
//
// Threads. POSIX threads with a stack of kTamanioPila bytes (a step's solver
// recurses deeper than a small default allows). TSincroData_mh owns its
// workers and stops and joins them on every path (Liberar, the destructor).
// A worker's room and anything else its body uses belong to the worker; the
// leader touches them only before IniciarWorkers and after the stop.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/mensajes.h"

namespace zelbar {

// One task of a batch. estado is kHecha once a worker reports it.
struct TTarea_mh {
  static constexpr uint8_t kHecha = 3;
  explicit TTarea_mh(int32_t id_) : id(id_) {}
  virtual ~TTarea_mh() = default;
  int32_t id = 0;
  int32_t idRobot = -1;
  uint8_t estado = 0;
};

// Stars desde .. hasta of the batch's step (inclusive; empty when desde >
// hasta).
struct TTareaCalcularRangoEstrellas : TTarea_mh {
  TTareaCalcularRangoEstrellas(int32_t id_, int32_t desde_, int32_t hasta_)
      : TTarea_mh(id_), desde(desde_), hasta(hasta_) {}
  int32_t desde, hasta;
};

// Chronicles kCronicaIni .. kCronicaFin (inclusive; empty when ini > fin).
struct TTareaSimRangoCronicas : TTarea_mh {
  TTareaSimRangoCronicas(int32_t id_, int32_t ini, int32_t fin) : TTarea_mh(id_), kCronicaIni(ini), kCronicaFin(fin) {}
  int32_t kCronicaIni, kCronicaFin;
};

class TSincroData_mh;

// A worker thread. The base body takes tasks until the stop and hands each
// to HacerTarea (which does nothing here); the robots override HacerTarea,
// and a body of other shape may override Execute as long as it reports its
// end through wrk_Finalizado.
class TWorker_mh {
 public:
  static constexpr size_t kTamanioPila = 4194304;

  TWorker_mh(int32_t id, TSincroData_mh& sincro);
  // Joins a thread still running (DetenerWorkers stops it first).
  virtual ~TWorker_mh();
  TWorker_mh(const TWorker_mh&) = delete;
  TWorker_mh& operator=(const TWorker_mh&) = delete;

  // The thread body.
  virtual void Execute();
  // One task of the batch of step kPaso.
  virtual void HacerTarea(TTarea_mh& tarea, int32_t kPaso);

  // The failure that ended the thread, or null; read after the thread has
  // reported it (EsperarTareas, or after the join).
  std::exception_ptr falla() const { return falla_; }

  const int32_t id;
  TSincroData_mh& sincro;
  // The task in hand and the step of its batch (guarded by sincro).
  TTarea_mh* tarea = nullptr;
  int32_t kPasoTarea = 0;
  // Tasks done (a worker lives for one run); written by the worker, read by
  // the leader after a batch.
  int32_t nTareasHechas = 0;

 private:
  friend class TSincroData_mh;
  static void* cuerpo(void* yo);
  void iniciar();
  void unir();

  pthread_t hilo_{};
  bool iniciado_ = false;
  bool vivo_ = false;  // started and not yet ended (guarded by sincro)
  std::exception_ptr falla_;
};

class TSincroData_mh {
 public:
  // nTareas tasks and nHilos workers, filled in by the caller (tareas[i] must
  // have id i, workers[i] id i). consola receives Log's lines (dropped when
  // unset); it is called under the mutex, so from one thread at a time.
  TSincroData_mh(int32_t nTareas, int32_t nHilos, TProcTexto consola = {});
  ~TSincroData_mh();
  TSincroData_mh(const TSincroData_mh&) = delete;
  TSincroData_mh& operator=(const TSincroData_mh&) = delete;

  // Publishes the batch of step kPaso over the first nTareas tasks (all when
  // nTareas < 0; the live workers when kPaso < 0, the stop) and, when
  // esperar, waits for it (EsperarTareas).
  void dst_HacerTareas(bool esperar, int32_t kPaso, int32_t nTareas);
  // For a worker: reports tareaHecha (null for none) and returns the next
  // task, waiting while none is free; null tells the worker to stop.
  TTarea_mh* SiguienteTarea(TWorker_mh& worker, TTarea_mh* tareaHecha);
  // A worker's body ends.
  void wrk_Finalizado(TWorker_mh& worker);
  // Waits for the batch, then raises the first worker failure in worker
  // order (and sets fallo).
  void EsperarTareas();
  // Starts every worker thread; a thread that cannot be made raises (the
  // ones started are stopped by Liberar or the destructor).
  void IniciarWorkers();
  // The stop batch, waited for, then every worker joined and freed.
  void DetenerWorkers();
  // DetenerWorkers when there are workers, then the tasks freed.
  void Liberar();
  void Log(const std::string& texto);

  // The step of the batch to publish next; set by the leader between
  // batches (no task out).
  void setKPaso(int32_t k);
  int32_t getKPaso();
  // A worker failure has been raised by EsperarTareas.
  bool huboFallo();

  std::vector<std::unique_ptr<TTarea_mh>> tareas;
  std::vector<std::unique_ptr<TWorker_mh>> workers;

 private:
  friend class TWorker_mh;
  void esperarFin(std::unique_lock<std::mutex>& l);
  void terminarLote();  // under the mutex
  void tomar(TWorker_mh& w, size_t i);
  void wrk_Fallido(TWorker_mh& worker);

  std::mutex seccion_;
  std::condition_variable cvFin_, cvDisponibles_;
  bool finDeTareas_ = false;
  bool tareasDisponibles_ = false;
  int32_t pendientes_ = 0;
  size_t siguiente_ = 0;
  size_t nEnLote_ = 0;  // tasks of the current batch
  int32_t kPaso_ = 0;
  uint8_t estado_ = 0;  // 0 idle, 1 a batch is published
  bool fallo_ = false;
  TProcTexto consola_;
};

}  // namespace zelbar
