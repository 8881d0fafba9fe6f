// The end state of a storage (a battery's charge, a fuel stock) valued in
// the step problem with the next row of the future cost over every state
// the step can reach, as segments of that row's convex envelope
// (TAdminEstados::TramosCF_Continua), never with a single slope.
//
// The storage keeps its end-state column Xs in its own unit (MWh); the
// state variable may be scaled (a battery's charge in p.u. of its
// capacity: escala MWh per unit of the variable). In the step problem:
//   T_t   kT + t, storage units, 0 .. width of segment t, +precio[t] in the
//         objective; then columns fixed at 0 up to nColumnas, so that the
//         problem keeps one size from pass to pass and star to star
//   ires (=)  Xs - sum T_t - desde
// precio[t] = -slope[t] x factor / escala: USD per storage unit, the
// discount factor of the step in factor. The storage writes no other
// objective term for Xs, and none of this reaches its cdp.
#pragma once

#include <cstdint>
#include <string>

#include "numerics/xmatdefs.h"
#include "statespace/estados.h"

namespace zelbar {

class TEscritorProblema;
class TActor;

// The actor's value ixr in the run's state vector: null when the run has no
// future cost and requerida is false; otherwise raises, naming the actor and
// operacion, when there is no function or it lacks the slot.
NReal* valorDeEstadoContinuo(const TActor& actor, int32_t ixr, const char* operacion, bool requerida);

// The derivative of row k along continuous variable i at the current state
// (USD per unit of the variable) by the border rule of the storages: the
// derivative for an increase at the grid's lower border, for a decrease at
// its upper border, their mean inside. Any other border code raises
// "rescod: " + the code + " esto no puede pasar.".
NReal derivadaConBorde(TAdminEstados& cf, int32_t i, int32_t k);

class TValorFinalPorTramos {
 public:
  // The segments of row k along variable i over [desde, hasta] (storage
  // units; hasta is raised to a sliver above desde, so a step that can
  // neither charge nor discharge still has the price of where it stands).
  void preparar(TAdminEstados& cf, int32_t i, int32_t k, NReal desde, NReal hasta, NReal escala, NReal factor);
  // No segments (the storage is valued by hand, or takes no column).
  void limpiar() { nT = nColumnas = 0; }

  // Takes nColumnas columns from ivar and, with segments, one row.
  void contar(int32_t& ivar, int32_t& ires);
  void cargar(TEscritorProblema& spx, int32_t kXs) const;
  void fijarCotas(TEscritorProblema& spx) const;
  // "<nombre>_XsTramo" + unidad + the segment number from 1, and
  // "<nombre>_res-XsTramos".
  bool nombreColumna(int32_t ivar, const std::string& nombre, const char* unidad, std::string& s) const;
  bool nombreFila(int32_t ires, const std::string& nombre, std::string& s) const;

  // The price of the segment holding x (storage units); 0 without segments.
  NReal precioEn(NReal x) const;

  TTramosCF tramos;
  TDAofNReal precio;  // USD per storage unit, one per segment
  NReal escala = 1.0;
  int32_t nT = 0;         // segments of this pass
  int32_t nColumnas = 0;  // columns taken: the most the grid can give
  int32_t kT = 0;         // first column; 0 without
  int32_t iresT = 0;      // the row; 0 without
};

}  // namespace zelbar
