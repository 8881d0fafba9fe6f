// The per-chronicle discounted costs of one simulation and their summary:
// expected cost, value at risk and conditional value at risk (5 %), in
// millions of the currency unit, and the chronicle-cost file.
//
// Layout. Six arrays indexed by chronicle number - primeraCronica (1 for a
// run of all chronicles; a master room simulating the range a .. b keeps b -
// a + 1 entries from a), and one closed byte per chronicle. Only chronicles
// closed by the run count in the summary and the file: a run stopped after
// k chronicles reports those k, never zeros for the ones it did not run.
//
// Threads. Each worker writes only the entries of its own chronicles
// (cerrarCronica on its index) and no two workers share an index, so the
// arrays take no lock; the closed flags are bytes, not packed bits, for the
// same reason. The summary is read after every worker has finished.
//
// The risk measures sort a copy of the closed costs: the arrays keep
// chronicle order after VaR, CVaR or the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TGlobs;

class TAcumuladores_Sim {
 public:
  // n chronicles from primeraCronica; every value 0, none closed.
  TAcumuladores_Sim(const TGlobs& globs, int32_t n, int32_t primeraCronica = 1);

  const TGlobs* globs;  // the master's: tasaDeActualizacion
  int32_t n;
  int32_t primeraCronica;
  std::vector<double> costoTotal, costoTotalAux, costoDirecto, utilidadDirecta, costoFuturo, costoFuturoAux;
  std::vector<uint8_t> cerrada;

  // The index of chronicle kCronica; raises when the arrays do not hold it.
  size_t indice(int32_t kCronica) const;
  // Records a chronicle's accounts and marks it closed; the auxiliary
  // entries stay 0 unless conAux.
  void cerrarCronica(int32_t kCronica, double costo, double utilidad, double costoFuturoFin, bool conAux = false,
                     double costoFuturoAuxFin = 0.0);
  int32_t nCerradas() const;

  // Over the closed chronicles; 0 when none is closed.
  NReal CostoEsperado() const;
  NReal VaR(NReal x) const;
  NReal CVaR(NReal x) const;
  void Resultados(NReal& esperado, NReal& var, NReal& cvar) const;
  // Writes the chronicle-cost file; returns CostoEsperado. Raises naming the
  // file when it cannot be created or written.
  NReal EscribirArchivoCostos(const std::string& archivo) const;
  void Liberar();

  // The closed values of one array, in chronicle order.
  std::vector<double> cerradas(const std::vector<double>& a) const;
};

// The value at risk and the conditional value at risk of costs (any order),
// in the costs' own unit; 0 for no costs.
NReal valorEnRiesgo(std::vector<double> costos, NReal x);
NReal valorEnRiesgoCondicional(std::vector<double> costos, NReal x);

}  // namespace zelbar
