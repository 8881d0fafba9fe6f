// The deterministic controller: instead of a tabulated future cost, one
// record of parameters per time point (the price of each continuous state
// variable, the change for each discrete one), tuned by the room.
//
// Record k - 1 belongs to time point k (k = 1 .. n). The packed vector holds
// records 1 .. n - 1 only, record-major: the c continuous parameters of record
// 1, then its d discrete ones, then record 2, and so on, with c and d the
// lengths of record 0's xrRef and xdRef. Record 0 (time point 1, never asked
// by a simulation) is left out of packing.
//
// Threads: the parameters change only through desempaquetarParametros, which
// the room calls between simulations; clones of a deterministic state space
// share the controller and read it while they simulate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TGradInfo {
 public:
  TGradInfo(int32_t nVarsContinuas, int32_t nVarsDiscretas);

  NReal valorCF = 0.0;  // set by no one here: the deterministic cost is 0 unless a caller sets it
  TDAofNReal xrRef;     // sized only: its length is the continuous count of packing
  TDAofNInt xdRef;      // sized only: its length is the discrete count of packing
  TDAofNReal gradContinuas;
  TDAofNReal gradDiscretas;
};

class TControladorDeterministico {
 public:
  TControladorDeterministico(int32_t nVarsContinuas, int32_t nVarsDiscretas, int32_t n);

  // v := the parameters of records 1 .. n - 1.
  void empaquetarParametros(TDAofNReal& v) const;
  // Writes v back; raises when v does not have the packed length.
  void desempaquetarParametros(const TDAofNReal& v);

  int32_t nParametros() const;

  std::vector<std::unique_ptr<TGradInfo>> registros;
};

}  // namespace zelbar
