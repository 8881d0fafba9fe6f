// The two sides of a linear program between those who state it and the
// solver: TEscritorProblema takes the problem, TLectorSolucion gives the
// solution. TSimplex (and TMIPSimplex) implement both; the actors write the
// step problem and read its results through them alone.
//
// The problem's form. Rows 1..nf−1 are constraints, row nf the objective;
// columns 1..nc−1 are variables, column nc the constants:
// - Row i reads sum(a(i,j)·x_j) + b_i >= 0, with b_i in column nc, or = 0
//   once marked with set_restriccionIgualdad(i).
// - Row nf is the objective sum(c_j·x_j) + c_0, maximised.
// - A variable lies in [0, +inf) until its bounds are set; set_cotaInf and
//   set_cotaSup give absolute values, set_variableFija both. A lower bound is
//   folded into the constants when it is set (TSimplex measures a variable
//   from it), so every coefficient of a column is written before its lower
//   bound, and coefficients are read back (getElem) before the bounds are
//   set. A cleared problem is written once: after a solve, the entries
//   TSimplex holds are its tableau's, not the problem's.
// - set_entera(k, ivar, cotaSup) makes column ivar the integer slot k
//   (1..the solver's count of integer columns), with cotaSup as its upper
//   bound; with acoples, a variable fixed at 0 and a constraint switched off
//   when it is 0.
//
// The solution's signs, at the optimum found:
// - valorVariable(k): x_k; valorRestriccion(i): the row's value, 0 on an
//   equality and on a row switched off; valorObjetivo(): the maximised
//   objective, c_0 included.
// - multiplicadorRestriccion(i) = d(objective)/d(value of row i): 0 on a
//   row that is not binding, <= 0 on a binding inequality, either sign on an
//   equality. At a non-degenerate optimum, raising b_i by a small δ
//   raises the optimum by −multiplicador·δ.
// - costoReducido(k) = c_k − sum_i multiplicador_i·a(i,k): 0 on a variable
//   between its bounds, <= 0 at its lower bound, >= 0 at its upper one.
//
// The step problem the actors write, in that form:
// - Columns, integer-column slots and rows are consecutive indices that each
//   actor takes in ContarVariablesYRestricciones from three counters that
//   start at 1.
// - The objective (row nf) is minus the step's cost in USD: a cost enters
//   as minus the unit cost (USD/MWh) times the poste's hours on the poste's
//   power column.
// - Power columns are MW, one per poste as a rule; an injection writes +1
//   into its node's balance row of the poste, a withdrawal −1. So a node's
//   marginal cost is −multiplicadorRestriccion(balance row) / hours.
// - Bounds are set in FijarCotas, after every actor has written its
//   coefficients; integer columns are declared in CargarProblema or
//   FijarCotas, one integer-column slot each.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

// A variable and a constraint switched off when an integer variable is 0.
struct TFichaAcopleVEntera {
  int32_t VarAcoplada = -1;  // −1: no coupling
  int32_t ResAcoplada = -1;
};
using TListaAcoplesVEntera = std::vector<TFichaAcopleVEntera>;

class TEscritorProblema {
 public:
  // The problem's size, fixed when it is made: rows (constraints and the
  // objective) and columns (variables and the constants).
  const int32_t nf;
  const int32_t nc;

  virtual ~TEscritorProblema() = default;
  TEscritorProblema& operator=(const TEscritorProblema&) = delete;

  // The entries go straight into the rows of an implementation that lends
  // them (TSimplex: a step writes hundreds, and a call each would cost more
  // than the write), through the virtual operations below otherwise.
  NReal getElem(int32_t i, int32_t j) const { return filas_ ? filas_[i][j] : leerEntrada(i, j); }
  void setElem(int32_t i, int32_t j, NReal x) {
    if (filas_)
      filas_[i][j] = x;
    else
      escribirEntrada(i, j, x);
  }
  void acumElem(int32_t i, int32_t j, NReal x) {
    if (filas_)
      filas_[i][j] += x;
    else
      acumularEntrada(i, j, x);
  }

  virtual void set_cotaInf(int32_t k, NReal x) = 0;
  virtual void set_cotaSup(int32_t k, NReal x) = 0;
  virtual void set_variableFija(int32_t k, NReal x) = 0;
  virtual void set_restriccionIgualdad(int32_t i) = 0;

  virtual void set_entera(int32_t k, int32_t ivar, int32_t cotaSup) = 0;
  virtual void set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                                   int32_t iresAcoplada) = 0;
  virtual void set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& acoples) = 0;

 protected:
  TEscritorProblema(int32_t nf_, int32_t nc_) : nf(nf_), nc(nc_) {}
  // A copy lends no rows until it says which.
  TEscritorProblema(const TEscritorProblema& o) : nf(o.nf), nc(o.nc) {}

  // Row i's entries 0..nc, where the implementation keeps them in dense rows
  // and keeps this table current as the rows move; null: every entry goes
  // through the three operations below.
  NReal* const* filas_ = nullptr;
  virtual NReal leerEntrada(int32_t i, int32_t j) const = 0;
  virtual void escribirEntrada(int32_t i, int32_t j, NReal x) = 0;
  virtual void acumularEntrada(int32_t i, int32_t j, NReal x) = 0;
};

class TLectorSolucion {
 public:
  virtual ~TLectorSolucion() = default;
  TLectorSolucion& operator=(const TLectorSolucion&) = delete;

  virtual NReal valorVariable(int32_t k) const = 0;
  virtual NReal valorRestriccion(int32_t i) const = 0;
  virtual NReal costoReducido(int32_t k) const = 0;
  virtual NReal multiplicadorRestriccion(int32_t i) const = 0;
  virtual NReal valorObjetivo() const = 0;

 protected:
  TLectorSolucion() = default;
  TLectorSolucion(const TLectorSolucion&) = default;
};

}  // namespace zelbar
