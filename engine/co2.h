// CO2 emission factors of the simulated dispatch, by calendar year of each
// chronicle: operating margin (average, simple, simple adjusted with the
// lambda of the load-duration curve), build margin and combined margin.
//
// The simulation drives it: created with the results file, then
// InicioCronica at each chronicle start, Paso after each written step,
// FinCronica after each chronicle's costs, Fin at the end. A year row is
// written only for a year that has steps: when the first written step of a
// chronicle falls in a later year than its start, no empty year is written.
//
// The load-duration curve holds one value per whole hour of each poste
// (trunc(hours + 0.49)); it is sized to the values written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TSalaDeJuego;
class TGlobs;
class TArchivoTemporal;

class TCalculadorEmisionesCO2 {
 public:
  // What the factors read of a generator; P is its per-poste power (MW) of
  // the current step, owned by the generator.
  struct TPlanta {
    std::string nombre;
    TFecha nacimiento;
    NReal TonCO2xMWh = 0.0;
    bool LowCostMustRun = false;
    bool CleanDevelopmentMechanism = false;
    const TDAofNReal* P = nullptr;
  };
  // An international-trade actor: its per-poste power, positive importing.
  struct TImportacion {
    std::string nombre;
    const TDAofNReal* P = nullptr;
  };

  // The room's generators (gens) and trade actors (ComercioInternacional).
  // The file is dirResultadosCorrida + "vorpex_CO2_" + seed + "x" +
  // NCronicasSim + sufijo + ".xlt"; sufijo is empty for a master room and
  // "_d<ini>a<fin>h<id>" for a worker's, so workers do not share a file.
  // Raises naming the file when it cannot be created.
  TCalculadorEmisionesCO2(TSalaDeJuego& sala, const std::string& sufijo);
  // The same over given plants and imports, writing to archivo.
  TCalculadorEmisionesCO2(const TGlobs& globs, std::vector<TPlanta> generadores,
                          std::vector<TImportacion> importaciones, const std::string& archivo);
  ~TCalculadorEmisionesCO2();

  void InicioCronica();
  void Paso();
  void FinCronica();
  // Writes the open year and puts the file in place; the owner then frees
  // it. A calculator freed before Fin leaves no file.
  void Fin();

  const std::string archivo;

  // Lambda of a load-duration curve v (MW per hour, sorted decreasingly) for
  // objetivo MWh of low-cost and imported energy.
  static NReal lambdaDeCurva(const std::vector<double>& v, NReal objetivo);

 private:
  void iniciarAnio();
  void escribirAnio();
  void grupoBM(int32_t anio, NReal total, NReal& eBM, NReal& emBM) const;

  const TGlobs* g_;
  std::unique_ptr<TArchivoTemporal> f_;  // the file, renamed into place by Fin
  std::vector<TPlanta> lcmr_, hcmr_;
  std::vector<TImportacion> importaciones_;
  std::vector<double> eLCMR_, emLCMR_, eHCMR_, emHCMR_, eIMPO_;
  TMatOfNReal curva_;  // [step of the year][poste]
  std::vector<double> v_;
  double curva100_[100] = {};
  int32_t kPasoAnio_ = 0;
  int32_t anioActual_ = 0;
};

}  // namespace zelbar
