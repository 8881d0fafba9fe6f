// The load-flow case: a network read from a PSS/E RAW file, set up as the
// power-balance equations of its buses and solved by damped Newton-Raphson.
//
// A case is a value its owner keeps (it may be moved; its records stay
// where they are); cases on different threads share nothing. The console
// stream its owner gives at creation takes the reader's and the solver's
// lines and must outlive the case. The owner changes loads and generators on the records, then
// calls prepararSistema and resolver; the solved voltages stay in the buses
// (VM p.u., VA degrees) and start the next solution.
//
//   TFlucar caso("red.raw", consola);
//   caso.prepararSistema();
//   if (!caso.resolver(tol)) ... caso.resultado.textoError ...
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "loadflow/salaflucar.h"
#include "model/mensajes.h"

namespace zelbar {

// The tolerance the step iterator solves with: the Newton error is the sum
// of squared per-unit residuals, so 0.05 admits some 20 MW of mismatch on a
// bus of a 100 MVA base; the result reports the largest one.
inline constexpr NReal kToleranciaFlucarIterador = 0.05;
inline constexpr int32_t kMaxIteracionesFlucar = 20;

struct TResultadoFlucar {
  bool convergio = false;
  int32_t nIter = 0;  // Newton steps after the first
  NReal err = 0;      // the solver's error measure at the end
  std::string textoError;
  // Largest residual of a bus balance at the end, MW and Mvar, and its bus
  // number (0 when the case has no equations).
  NReal desbalanceMaxP = 0, desbalanceMaxQ = 0;
  int32_t barraDesbalanceMaxP = 0, barraDesbalanceMaxQ = 0;
};

class TFlucar {
 public:
  // Reads the case: the configured name with the extension of its file-name
  // part replaced by ".raw"; if that does not open, the file-name part alone
  // in the working folder.
  explicit TFlucar(const std::string& archivo, std::ostream& consola);
  // From an open stream; nombre names it in messages.
  TFlucar(std::istream& f, const std::string& nombre, std::ostream& consola);

  void prepararSistema();
  // Solves the equations of the last set-up with at most 20 Newton steps;
  // true when the error fell below tol. The buses get the voltages reached
  // whatever the outcome.
  bool resolver(NReal tol);
  void arranquePlano();
  void limpiarCargas();

  // Position of the first zone record with that number; raises when none.
  int32_t indiceZona(int32_t numero) const;
  TRaw_Bus* barraPorNumero(int32_t numero) const;

  std::unique_ptr<TSalaFlucar> sala;
  TRaw_Bus* barraSlack = nullptr;
  TResultadoFlucar resultado;
  // Asked, with the prompt text, after a failed solution is reported: the
  // program that owns the case may wait for ENTER there (only on a
  // terminal). Unset, the report goes on at once.
  TProcTexto pausa;

 private:
  void informeConvergencia();
  void medirDesbalances();
};

}  // namespace zelbar
