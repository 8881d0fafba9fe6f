// The batch and stop protocol with fake tasks: every task of a batch is
// done exactly once before the leader goes on, the stop ends every worker,
// and a failing body never leaves the leader waiting.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/workers/sincrodata_mh.h"

using namespace zelbar;

namespace {

constexpr int32_t kLotes = 200;

// Counts, per batch and task, how often a task was done: each cell is
// written only by the worker holding that task.
struct Registro {
  Registro(size_t nTareas, size_t nHilos) : veces(kLotes + 1, std::vector<int32_t>(nTareas, 0)), pila(nHilos, 0) {}
  std::vector<std::vector<int32_t>> veces;
  std::vector<size_t> pila;  // each worker's stack size, at its id
};

class WorkerDePrueba : public TWorker_mh {
 public:
  WorkerDePrueba(int32_t id, TSincroData_mh& s, Registro& r, int32_t loteQueFalla, int32_t tareaQueFalla)
      : TWorker_mh(id, s), registro_(r), loteQueFalla_(loteQueFalla), tareaQueFalla_(tareaQueFalla) {}

  void Execute() override {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      size_t t = 0;
      pthread_attr_getstacksize(&attr, &t);
      registro_.pila[static_cast<size_t>(id)] = t;
      pthread_attr_destroy(&attr);
    }
    TWorker_mh::Execute();
  }

  void HacerTarea(TTarea_mh& t, int32_t kPaso) override {
    if (kPaso == loteQueFalla_ && t.id == tareaQueFalla_)
      throw std::runtime_error("falla la tarea " + std::to_string(t.id) + " del lote " + std::to_string(kPaso));
    ++registro_.veces[static_cast<size_t>(kPaso)][static_cast<size_t>(t.id)];
  }

 private:
  Registro& registro_;
  int32_t loteQueFalla_, tareaQueFalla_;
};

// nHilos workers over nTareas tasks; the worker that takes task `tarea` of
// batch `lote` fails there.
struct Montaje {
  Montaje(int32_t nTareas, int32_t nHilos, int32_t lote = -1, int32_t tarea = -1)
      : sincro(nTareas, nHilos), registro(static_cast<size_t>(nTareas), static_cast<size_t>(nHilos)) {
    for (int32_t i = 0; i < nTareas; ++i) sincro.tareas.push_back(std::make_unique<TTarea_mh>(i));
    for (int32_t i = 0; i < nHilos; ++i)
      sincro.workers.push_back(std::make_unique<WorkerDePrueba>(i, sincro, registro, lote, tarea));
  }

  TSincroData_mh sincro;
  Registro registro;
};

}  // namespace

TEST(SincroDataTest, CadaTareaDeCadaLoteSeHaceUnaVezAntesDeSeguir) {
  struct Caso {
    int32_t nTareas, nHilos;
  } casos[] = {{3, 8}, {8, 3}, {1, 1}, {16, 4}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nTareas) + " tareas en " + std::to_string(c.nHilos) + " hilos");
    Montaje m(c.nTareas, c.nHilos);
    m.sincro.IniciarWorkers();
    for (int32_t k = 1; k <= kLotes; ++k) {
      m.sincro.dst_HacerTareas(true, k, -1);
      // The leader reads what the batch wrote only once it is over.
      for (int32_t t = 0; t < c.nTareas; ++t) {
        ASSERT_EQ(m.registro.veces[static_cast<size_t>(k)][static_cast<size_t>(t)], 1)
            << "lote " << k << " tarea " << t;
        ASSERT_EQ(m.sincro.tareas[static_cast<size_t>(t)]->estado, TTarea_mh::kHecha);
      }
    }
    // A batch over part of the tasks leaves the others alone.
    m.sincro.dst_HacerTareas(true, kLotes, 1);
    EXPECT_EQ(m.registro.veces[kLotes][0], 2);
    if (c.nTareas > 1) {
      EXPECT_EQ(m.registro.veces[kLotes][1], 1);
    }

    m.sincro.DetenerWorkers();
    EXPECT_TRUE(m.sincro.workers.empty());
    EXPECT_FALSE(m.sincro.huboFallo());
  }
}

TEST(SincroDataTest, LosHilosTienenUnaPilaDeCuatroMegas) {
  Montaje m(2, 3);
  m.sincro.IniciarWorkers();
  m.sincro.dst_HacerTareas(true, 1, -1);
  m.sincro.DetenerWorkers();  // every body has run, and is joined
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.registro.pila[i], 4194304u) << "worker " << i;
}

TEST(SincroDataTest, LotesVaciosYParadaSinWorkersVivos) {
  // No task at all: the batch is over at once, for every thread count.
  Montaje m(0, 3);
  m.sincro.IniciarWorkers();
  for (int32_t k = 1; k <= 5; ++k) m.sincro.dst_HacerTareas(true, k, -1);
  m.sincro.Liberar();
  EXPECT_TRUE(m.sincro.workers.empty());

  // Workers made but never started: the stop counts no live worker.
  Montaje sinIniciar(2, 2);
  sinIniciar.sincro.Liberar();
  EXPECT_TRUE(sinIniciar.sincro.workers.empty());
}

TEST(SincroDataTest, UnaTareaQueFallaLlegaAlLiderYTodosSeUnen) {
  struct Caso {
    int32_t nTareas, nHilos, tarea;
  } casos[] = {
      {4, 4, 2},   // one task each
      {16, 3, 0},  // the failing worker would have taken more
      {5, 1, 1},   // the only worker: the tasks left are not handed out
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nTareas) + " tareas en " + std::to_string(c.nHilos) + " hilos");
    // Whichever worker takes that task in the third batch fails.
    Montaje m(c.nTareas, c.nHilos, 3, c.tarea);
    m.sincro.IniciarWorkers();
    m.sincro.dst_HacerTareas(true, 1, -1);
    m.sincro.dst_HacerTareas(true, 2, -1);
    try {
      m.sincro.dst_HacerTareas(true, 3, -1);
      ADD_FAILURE() << "the failure did not reach the leader";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), ("falla la tarea " + std::to_string(c.tarea) + " del lote 3").c_str());
    }
    EXPECT_TRUE(m.sincro.huboFallo());
    for (int32_t t = 0; t < c.nTareas; ++t) EXPECT_EQ(m.registro.veces[2][static_cast<size_t>(t)], 1);
    // The stop counts only the live workers, and joins every thread.
    m.sincro.Liberar();
    EXPECT_TRUE(m.sincro.workers.empty());
  }
}
