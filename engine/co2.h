// CO2 emission factors of the simulated dispatch, by calendar year of each
// chronicle: operating margin (average, simple, simple adjusted with the
// lambda of the load-duration curve), build margin and combined margin.
//
// The simulation drives it: created with the results file, then
// InicioCronica at each chronicle start, Paso after each written step,
// FinCronica after each chronicle's costs, Fin at the end. A year row is
// written only for a year that has steps.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TSalaDeJuego;
class TGenerador;
class TComercioInternacional;

class TCalculadorEmisionesCO2 {
 public:
  // The file is dirResultadosCorrida + "vorpex_CO2_" + seed + "x" +
  // NCronicasSim + sufijo + ".xlt"; sufijo is empty for a master room and
  // "_d<ini>a<fin>h<id>" for a worker's, so workers do not share a file.
  // Raises naming the file when it cannot be created.
  TCalculadorEmisionesCO2(TSalaDeJuego& sala, const std::string& sufijo);
  ~TCalculadorEmisionesCO2();

  void InicioCronica();
  void Paso();
  void FinCronica();
  // Writes the open year and closes the file; the owner then frees it.
  void Fin();

  std::string archivo;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelbar
