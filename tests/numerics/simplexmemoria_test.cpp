// The engine solves a step LP of the same size over and over: after the
// first solve, resetting, loading and solving again must allocate nothing,
// and a branch and bound must refill tableaus rather than allocate them.
// Every allocation of this program goes through the counting operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "numerics/mipsimplex.h"
#include "numerics/simplex.h"
#include "tests/soporte/contadorasignaciones.h"

using zelbar::pruebas::asignaciones;
using zelbar::pruebas::minimoContado;

namespace zelbar {
namespace {

// Allocations of at least `minimo` bytes made by f.
template <class F>
long contarAsignaciones(size_t minimo, F&& f) {
  minimoContado = minimo;
  asignaciones = 0;
  f();
  const long n = asignaciones;
  minimoContado = 0;
  return n;
}

// A dispatch-like step: per node and poste a balance equality with three
// bounded thermals (one above a technical minimum), a rationing column and
// arcs to the next node both ways.
void cargarPaso(TSimplex& s, int N, int P, unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int nc = s.nc;
  int col = 0;
  auto fila = [&](int n, int p) { return 1 + ((n + N) % N) * P + p; };
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) {
      s.setElem(fila(n, p), nc, -(200 + 300 * u(g)));
      s.set_restriccionIgualdad(fila(n, p));
    }
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) {
      for (int t = 0; t < 3; ++t) {
        s.setElem(fila(n, p), ++col, 1.0);
        s.setElem(s.nf, col, -(20 + 100 * u(g)));
      }
      s.setElem(fila(n, p), ++col, 1.0);
      s.setElem(s.nf, col, -1000.0);
      for (int sentido : {-1, 1}) {
        s.setElem(fila(n, p), ++col, -1.0);
        s.setElem(fila(n + sentido, p), col, 0.97);
      }
    }
  // Bounds after every coefficient, as the engine sets them.
  col = 0;
  for (int n = 0; n < N; ++n)
    for (int p = 0; p < P; ++p) {
      s.set_cotaInf(col + 1, 10.0);
      for (int t = 0; t < 3; ++t) s.set_cotaSup(++col, 100 + 100 * u(g));
      ++col;  // rationing: no upper bound
      for (int k = 0; k < 2; ++k) s.set_cotaSup(++col, 150.0);
    }
}

constexpr int kNodos = 8, kPostes = 3;
constexpr int kFilas = kNodos * kPostes + 1, kColumnas = 6 * kNodos * kPostes + 1;

TEST(SimplexMemoria, ASecondSolveOfTheSameSizeAllocatesNothing) {
  TSimplex s(kFilas, kColumnas);
  TMIPSimplex sinEnteras(kFilas, kColumnas, 0);
  for (TSimplex* t : {&s, static_cast<TSimplex*>(&sinEnteras)}) {
    cargarPaso(*t, kNodos, kPostes, 1);
    ASSERT_EQ(t->resolver(), TCodigoSimplex::Optimo) << t->mensajeDeError;
    const long n = contarAsignaciones(1, [&] {
      t->reiniciar();
      cargarPaso(*t, kNodos, kPostes, 2);
      ASSERT_EQ(t->resolver(), TCodigoSimplex::Optimo) << t->mensajeDeError;
      EXPECT_LT(t->valorObjetivo(), 0.0);
    });
    EXPECT_EQ(n, 0);
  }
}

// Knapsack rows over integer columns: the tree has many nodes, each with a
// tableau, freed and created as the search goes.
void cargarMochila(TMIPSimplex& s, unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_int_distribution<int> peso(1, 9);
  const int n = s.nc - 1, filas = s.nf - 1;
  for (int r = 1; r <= filas; ++r) {
    double total = 0;
    for (int k = 1; k <= n; ++k) {
      const int w = peso(g);
      s.setElem(r, k, -w);
      total += 2 * w;
    }
    s.setElem(r, n + 1, 0.4 * total + 0.5);
  }
  for (int k = 1; k <= n; ++k) s.setElem(s.nf, k, peso(g));
  for (int k = 1; k <= n; ++k) s.set_entera(k, k, 2);
}

TEST(SimplexMemoria, BranchAndBoundRefillsNodeTableaus) {
  const int n = 16, filas = 4;
  TMIPSimplex s(filas + 1, n + 1, n);
  // A tableau row holds n + 2 reals; nodes and their solutions are smaller.
  const size_t fila = (n + 2) * sizeof(double);
  EXPECT_GT(contarAsignaciones(fila, [&] { auto c = TSimplex::CreateCopia(s); }), 0) << "the count sees tableaus";
  // Once trees of these shapes have been grown, none needs a new tableau.
  const unsigned semillas[] = {3, 4, 5};
  for (unsigned semilla : semillas) {
    s.reiniciar();
    cargarMochila(s, semilla);
    ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
  }
  for (unsigned semilla : semillas) {
    SCOPED_TRACE(semilla);
    const long grandes = contarAsignaciones(fila, [&] {
      s.reiniciar();
      cargarMochila(s, semilla);
      ASSERT_EQ(s.resolver(), TCodigoSimplex::Optimo);
    });
    EXPECT_EQ(grandes, 0);
    EXPECT_NE(s.ElMejorNodoFactible, s.raiz.get()) << "the search branched";
  }
}

}  // namespace
}  // namespace zelbar
