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
//
// Zones. The dispatch meets the network through the case's zone records: a
// zone index is the record's position, a zone number its I. An element's
// zones are the ZONEs of its two buses as bound (merged buses followed). An
// element with a bus that is not numbered (isolated, or bus 0) carries
// nothing and is left out of every zone sum. Zone powers are MW: the per-unit
// flows times SBASE.
//
// Reports are plain text, fields separated by TAB, reals in the fixed
// width:decimals forms of formatoAncho; a bus is named by its NAME, or by
// its number when it is not numbered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "loadflow/salaflucar.h"
#include "model/mensajes.h"

namespace zelbar {

// The tolerance the step iterator solves with: the largest mismatch of a
// bus balance at the end, MW and Mvar, whatever the case's base.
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

// A square matrix over zone indices, sized once; a pass writes into it
// without allocating.
class TMatrizZonas {
 public:
  TMatrizZonas() = default;
  explicit TMatrizZonas(int32_t n) : n_(n), v_(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0) {}
  int32_t n() const { return n_; }
  NReal& operator()(int32_t i, int32_t j) { return v_[static_cast<size_t>(i) * n_ + j]; }
  NReal operator()(int32_t i, int32_t j) const { return v_[static_cast<size_t>(i) * n_ + j]; }
  void llenar(NReal x) { std::fill(v_.begin(), v_.end(), x); }
  // The largest entry, at least 0.
  NReal maximo() const;

 private:
  int32_t n_ = 0;
  std::vector<NReal> v_;
};

// A report file opened with modo (its text locale-free), or raises naming
// it; cerrarInforme raises when what was written did not reach the file.
std::ofstream crearInforme(const std::string& ruta, std::ios::openmode modo);
void cerrarInforme(std::ofstream& f, const std::string& ruta);

class TFlucar {
 public:
  // Reads the case: the configured name with the extension of its file-name
  // part replaced by ".raw"; if that does not open, the file-name part alone
  // in the working folder.
  explicit TFlucar(const std::string& archivo, std::ostream& consola);
  // From an open stream; nombre names it in messages. The reading's
  // warnings go to advertencia (the console when unset).
  TFlucar(std::istream& f, const std::string& nombre, std::ostream& consola, TProcTexto advertencia = {});

  void prepararSistema();
  // Solves the equations of the last set-up with at most 20 Newton steps;
  // true when the error fell below tol. The buses get the voltages reached
  // whatever the outcome.
  bool resolver(NReal tol);
  // As resolver, converged only when no bus balance is off by more than
  // desbalance MW or Mvar (measured at the end, whatever the base).
  bool resolverConDesbalance(NReal desbalance);
  void arranquePlano();
  void limpiarCargas();

  // Position of the first zone record with that number; raises when none.
  int32_t indiceZona(int32_t numero) const;
  TRaw_Bus* barraPorNumero(int32_t numero) const;
  int32_t nZonas() const { return static_cast<int32_t>(sala->zonas.size()); }

  // Shares of the zone demand: every scalable (SCALE 1) in-service load gets
  // its PL over the sum of PL of such loads of its zone, 0 when its PL is
  // negative or the sum is not positive. Once, on the loads as read.
  void calcularFactoresDeCarga();
  // The sum of PL of the scalable in-service loads of the zone with that
  // index, as read (after calcularFactoresDeCarga).
  NReal cargaEscalableZona(int32_t iZona) const { return cargaEscalable_[static_cast<size_t>(iZona)]; }
  // Spreads the zone demands (MW, injection sign, by zone index) over the
  // scalable in-service loads by their shares.
  void repartirCargaZonas(const std::vector<NReal>& cargaZona);
  // Sum of RATEA of the lines and RATA1 of the transformers between the
  // zones of those numbers, in either order.
  NReal capacidadEntreZonas(int32_t zonaA, int32_t zonaB) const;
  // From the current solution: the MW entering the elements at their bus I
  // (enviado) and leaving them at bus J (recibido), by the zones of I and J,
  // over the elements between two zones.
  void flujosEntreZonas(TMatrizZonas& enviado, TMatrizZonas& recibido) const;
  // From the current solution: per pair of zones in the direction of flow,
  // the ratings of the elements carrying it (derated by rating/flow of each
  // overloaded one when the pair has several elements) and the MW above
  // their ratings.
  void analizarSobrecargas(TMatrizZonas& capacidad, TMatrizZonas& sobrecarga);

  // Reports (rewrite ruta; raise naming it when it cannot be written).
  void escribirCaso(const std::string& ruta) const;
  void escribirFlujos(const std::string& ruta) const;
  // Appends one entry of buses outside their voltage bands and overloaded
  // elements (poste from 0, iter the pass number).
  void escribirSobrecargas(std::ostream& f, int32_t kPaso, int32_t kCronica, int32_t poste, int32_t iter) const;
  // The lines and transformers between the zones of those numbers.
  void escribirElementosEntreZonas(std::ostream& f, int32_t zonaA, int32_t zonaB) const;
  // The bus's NAME, or its number when it is not numbered.
  std::string nombreBarra(int32_t numero) const;

  std::unique_ptr<TSalaFlucar> sala;
  TRaw_Bus* barraSlack = nullptr;
  TResultadoFlucar resultado;
  // Asked, with the prompt text, after a failed solution is reported: the
  // program that owns the case may wait for ENTER there (only on a
  // terminal). Unset, the report goes on at once.
  TProcTexto pausa;

 private:
  // tol on the solver's error; desbalance < 0 checks no mismatch.
  bool resolverHasta(NReal tol, NReal desbalance);
  void informeConvergencia();
  void medirDesbalances();
  // Zone indices of an element's two buses; false when it carries nothing.
  bool zonasDe(const TActorBiBarra& e, int32_t& zA, int32_t& zB) const;
  bool zonasDe(const TActorTriBarra& e, int32_t& zA, int32_t& zB) const;

  std::vector<NReal> cargaEscalable_;
  TMatrizZonas factor_, cuenta_;
};

}  // namespace zelbar
