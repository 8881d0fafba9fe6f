#include "engine/workers/reparto.h"

#include <gtest/gtest.h>

#include "numerics/errores.h"

using namespace zelbar;

namespace {

using Rangos = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace

TEST(RepartoTest, RangosContiguosConLosPrimerosMasLargos) {
  struct Caso {
    int32_t desde, hasta, nTareas;
    Rangos esperados;
  } casos[] = {
      {1, 10, 4, {{1, 3}, {4, 6}, {7, 8}, {9, 10}}},  // chronicles
      {0, 9, 3, {{0, 3}, {4, 6}, {7, 9}}},            // stars
      {0, 1, 4, {{0, 0}, {1, 1}, {2, 1}, {2, 1}}},    // more tasks than stars: empty tails
      {5, 5, 1, {{5, 5}}},                            // one item
      {0, -1, 2, {{0, -1}, {0, -1}}},                 // nothing to split
      {1, 12, 3, {{1, 4}, {5, 8}, {9, 12}}},          // even split
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.desde) + ".." + std::to_string(c.hasta) + " / " + std::to_string(c.nTareas));
    EXPECT_EQ(RepartirRango(c.desde, c.hasta, c.nTareas), c.esperados);
  }
  EXPECT_THROW(RepartirRango(0, 9, 0), EDatosErroneos);
}

TEST(RepartoTest, ConteosEfectivos) {
  struct Caso {
    int32_t hilos, tareas, nucleos, limite;
    int32_t nHilos, nTareas;
  } casos[] = {
      {-1, -1, 8, -1, 8, 8},  // defaults on 8 processors (optimisation: no limit)
      {-1, -1, 8, 5, 5, 5},   // a simulation of 5 chronicles
      {3, -1, 8, -1, 3, 3},   // tasks follow the threads
      {2, 16, 8, -1, 2, 16},  // more tasks than threads
      {8, 16, 8, 3, 3, 3},    // the chronicles limit both
      {4, 2, 8, 100, 2, 2},   // never more threads than tasks in a simulation
      {4, 2, 8, -1, 4, 2},    // the optimisation keeps the threads
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.hilos) + " " + std::to_string(c.tareas) + " " + std::to_string(c.limite));
    const TConteosMH r = ConteosEfectivos(c.hilos, c.tareas, c.nucleos, c.limite);
    EXPECT_EQ(r.nHilos, c.nHilos);
    EXPECT_EQ(r.nTareas, c.nTareas);
  }
}

TEST(RepartoTest, RechazaConteosInvalidosNombrandolos) {
  struct Caso {
    int32_t hilos, tareas, limite;
    const char* nombre;
  } casos[] = {
      {0, -1, -1, "nHilos = 0"},   {-2, -1, -1, "nHilos = -2"},   {2, 0, -1, "nTareas = 0"},
      {2, -5, -1, "nTareas = -5"}, {2, 2, 0, "NCronicasSim = 0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    try {
      ConteosEfectivos(c.hilos, c.tareas, 8, c.limite);
      ADD_FAILURE() << "accepted";
    } catch (const EDatosErroneos& e) {
      EXPECT_NE(std::string(e.what()).find(c.nombre), std::string::npos) << e.what();
    }
  }
}
