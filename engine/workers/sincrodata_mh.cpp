/*
 * Passes batches of tasks from one leading thread to a pool of workers and holds the leader until
 * the batch is accounted for. dst_HacerTareas resets the counters and wakes the workers; each
 * loops through SiguienteTarea, which reports the finished task and takes the next under one
 * mutex. The call that brings pendientes_ below 1 closes the batch through terminarLote and wakes
 * the leader. That counter holds tasks in a normal batch but live workers in the stop batch, so
 * the sign of kPaso_ decides who may decrement it.
 */
#include "engine/workers/sincrodata_mh.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zelbar {

// ---------------------------------------------------------------------------
// TWorker_mh

TWorker_mh::TWorker_mh(int32_t id_, TSincroData_mh& sincro_) : id(id_), sincro(sincro_) {}

// When this join runs, a derived robot's members, its room included, are already destroyed, so a
// running thread must have been stopped and joined before.
TWorker_mh::~TWorker_mh() { unir(); }

void TWorker_mh::Execute() {
  TTarea_mh* t = sincro.SiguienteTarea(*this, nullptr);
  while (t) {
    HacerTarea(*t, kPasoTarea);
    ++nTareasHechas;
    t = sincro.SiguienteTarea(*this, t);
  }
  sincro.Log("idRobot: " + std::to_string(id) + " me fui aTarea = NIL");
  sincro.wrk_Finalizado(*this);
}

void TWorker_mh::HacerTarea(TTarea_mh& /*tarea*/, int32_t /*kPaso*/) {}

void* TWorker_mh::cuerpo(void* yo) {
  auto* w = static_cast<TWorker_mh*>(yo);
  try {
    w->Execute();
  } catch (...) {
    // Stored before wrk_Fallido takes the mutex, so a leader woken by the end of the batch sees
    // it. The catch is needed because an exception must not leave a thread's start routine.
    w->falla_ = std::current_exception();
    w->sincro.wrk_Fallido(*w);
  }
  return nullptr;
}

void TWorker_mh::iniciar() {
  pthread_attr_t attr;
  int r = pthread_attr_init(&attr);
  if (r == 0) {
    // pthread calls return the error number instead of setting errno; r keeps the first failure
    // for strerror.
    r = pthread_attr_setstacksize(&attr, kTamanioPila);
    if (r == 0) r = pthread_create(&hilo_, &attr, &TWorker_mh::cuerpo, this);
    pthread_attr_destroy(&attr);
  }
  if (r != 0)
    throw std::runtime_error("TWorker_mh: no pude crear el hilo del worker " + std::to_string(id) + ": " +
                             std::strerror(r));
  iniciado_ = true;
}

void TWorker_mh::unir() {
  if (!iniciado_) return;
  pthread_join(hilo_, nullptr);
  iniciado_ = false;
}

// ---------------------------------------------------------------------------
// TSincroData_mh

TSincroData_mh::TSincroData_mh(int32_t nTareas, int32_t nHilos, TProcTexto consola) : consola_(std::move(consola)) {
  // A negative count becomes 0 here; cast directly to size_t it would ask for an enormous
  // reservation.
  tareas.reserve(static_cast<size_t>(nTareas > 0 ? nTareas : 0));
  workers.reserve(static_cast<size_t>(nHilos > 0 ? nHilos : 0));
}

TSincroData_mh::~TSincroData_mh() {
  try {
    Liberar();
  } catch (...) {
    // Nothing can be reported from here; the threads are joined all the same.
  }
}

void TSincroData_mh::terminarLote() {
  estado_ = 0;
  tareasDisponibles_ = false;
  finDeTareas_ = true;
  cvFin_.notify_all();
}

void TSincroData_mh::dst_HacerTareas(bool esperar, int32_t kPaso, int32_t nTareas) {
  {
    std::lock_guard<std::mutex> l(seccion_);
    kPaso_ = kPaso;
    siguiente_ = 0;
    finDeTareas_ = false;
    if (kPaso < 0) {
      nEnLote_ = 0;
      pendientes_ = 0;
      for (const auto& w : workers)
        if (w->vivo_) ++pendientes_;
    } else {
      nEnLote_ = nTareas < 0 ? tareas.size() : std::min(tareas.size(), static_cast<size_t>(nTareas));
      pendientes_ = static_cast<int32_t>(nEnLote_);
      // Task objects are reused from step to step. One still marked kHecha would not be counted
      // down in SiguienteTarea, and the leader would wait for ever.
      for (size_t i = 0; i < nEnLote_; ++i) tareas[i]->estado = 0;
    }
    estado_ = 1;
    // With no tasks, or no live workers in a stop batch, nobody would ever report, so the batch
    // closes at once.
    if (pendientes_ < 1) {
      terminarLote();
    } else {
      tareasDisponibles_ = true;
      cvDisponibles_.notify_all();
    }
  }
  if (esperar) EsperarTareas();
}

void TSincroData_mh::tomar(TWorker_mh& w, size_t i) {
  TTarea_mh* t = tareas[i].get();
  t->idRobot = w.id;
  w.tarea = t;
  w.kPasoTarea = kPaso_;
  siguiente_ = i + 1;
}

TTarea_mh* TSincroData_mh::SiguienteTarea(TWorker_mh& worker, TTarea_mh* tareaHecha) {
  std::unique_lock<std::mutex> l(seccion_);
  if (tareaHecha && tareaHecha->estado != TTarea_mh::kHecha) {
    tareaHecha->estado = TTarea_mh::kHecha;
    if (--pendientes_ < 1 && estado_ == 1 && kPaso_ >= 0) terminarLote();
  }
  worker.tarea = nullptr;
  for (;;) {
    if (estado_ == 1) {
      if (kPaso_ < 0) return nullptr;
      if (siguiente_ < nEnLote_) {
        tomar(worker, siguiente_);
        return worker.tarea;
      }
      // Nothing is left to take: without clearing the flag, the wait below would return
      // immediately and the loop would spin.
      tareasDisponibles_ = false;
    }
    cvDisponibles_.wait(l, [this] { return tareasDisponibles_; });
  }
}

void TSincroData_mh::wrk_Finalizado(TWorker_mh& worker) {
  std::lock_guard<std::mutex> l(seccion_);
  if (!worker.vivo_) return;
  worker.vivo_ = false;
  // The order of the tests matters: pendientes_ is decremented only in a stop batch, where it
  // counts workers.
  if (estado_ == 1 && kPaso_ < 0 && --pendientes_ < 1) terminarLote();
}

void TSincroData_mh::wrk_Fallido(TWorker_mh& worker) {
  std::lock_guard<std::mutex> l(seccion_);
  if (!worker.vivo_) return;
  worker.vivo_ = false;
  if (estado_ != 1) return;
  if (kPaso_ < 0) {
    if (--pendientes_ < 1) terminarLote();
    return;
  }
  // The task in hand and those not yet taken count as done: the batch ends
  // when the tasks other workers hold are reported.
  if (worker.tarea && worker.tarea->estado != TTarea_mh::kHecha) {
    worker.tarea->estado = TTarea_mh::kHecha;
    --pendientes_;
  }
  worker.tarea = nullptr;
  // With 8 tasks, 5 taken and 2 of those done, pendientes_ is 6. The task in hand makes it 5 and
  // the 3 untaken make it 2, the tasks other workers still hold.
  pendientes_ -= static_cast<int32_t>(nEnLote_ - siguiente_);
  siguiente_ = nEnLote_;
  if (pendientes_ < 1) terminarLote();
}

void TSincroData_mh::esperarFin(std::unique_lock<std::mutex>& l) {
  cvFin_.wait(l, [this] { return finDeTareas_; });
}

void TSincroData_mh::EsperarTareas() {
  std::unique_lock<std::mutex> l(seccion_);
  esperarFin(l);
  if (kPaso_ < 0) return;
  for (const auto& w : workers)
    if (w->falla_) {
      fallo_ = true;
      std::rethrow_exception(w->falla_);
    }
}

void TSincroData_mh::IniciarWorkers() {
  for (auto& w : workers) {
    {
      std::lock_guard<std::mutex> l(seccion_);
      // Set before the thread exists: a worker that ended sooner would be ignored as not alive,
      // then marked alive, and the stop batch would wait for it for ever.
      w->vivo_ = true;
    }
    try {
      w->iniciar();
    } catch (...) {
      std::lock_guard<std::mutex> l(seccion_);
      // A thread that never started must not be counted by the stop batch.
      w->vivo_ = false;
      throw;
    }
  }
}

void TSincroData_mh::DetenerWorkers() {
  dst_HacerTareas(true, -1, 0);
  // A worker reports its end before its thread has returned, so the join is still needed before
  // the objects are freed. It runs without the mutex, which the others may still need.
  for (auto& w : workers) w->unir();
  workers.clear();
}

void TSincroData_mh::Liberar() {
  if (!workers.empty()) DetenerWorkers();
  tareas.clear();
}

void TSincroData_mh::Log(const std::string& texto) {
  std::lock_guard<std::mutex> l(seccion_);
  // The mutex is not recursive, so consola_ must not call back into methods that lock it.
  if (consola_) consola_(texto);
}

void TSincroData_mh::setKPaso(int32_t k) {
  std::lock_guard<std::mutex> l(seccion_);
  kPaso_ = k;
}

int32_t TSincroData_mh::getKPaso() {
  std::lock_guard<std::mutex> l(seccion_);
  return kPaso_;
}

bool TSincroData_mh::huboFallo() {
  std::lock_guard<std::mutex> l(seccion_);
  return fallo_;
}

}  // namespace zelbar
