// Forecasts of the CEGH synthesiser: where each series is expected to go
// after a cone start date and how much noise to allow around that path.
//
// A forecast (TPronostico) holds a guide `guia` in the series' units, whose
// first ordenFiltro values are the last observed ones up to the cone start
// and then one value per draw step. For NPCC steps the synthesised series is
// held on the guide, for the next NPLC steps the pull is released linearly;
// the noise is scaled by AperturaInicial_pu for NPSA steps and then opens
// linearly towards 1 over NPAC steps. A set (TPronosticos) holds one forecast
// per series of the model, a cone start and a probability; a scenario of
// forecasts (TEscenarioDePronosticos) holds the sets, one of which is drawn
// per chronicle.
//
// The calibration (calibrarConos) turns the guides into Gaussian guides
// `guia_eg`, per-step biases `sesgo` (NPCC + NPLC values) and cone factors
// `factor` (NPSA + NPAC values), and writes them into the forecasts; a
// scenario saved afterwards holds them.
//
// Positions of a date (posiciones): p and q are the whole draw steps elapsed
// since the cone start inside the guide and the cone horizons, or -1 outside
// (dates less than a minute before the cone start count as inside).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/cosa.h"
#include "model/fechas.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TModeloCEGH;
class TPronosticos;

// Bound of each horizon, in draw steps: far beyond any forecast, it keeps a
// corrupt count from sizing huge arrays.
inline constexpr int32_t kMaxPasosPronostico = 1000000;

class TPronostico : public TCosa {
 public:
  TDAofNReal guia;
  TDAofNReal guia_eg;
  int32_t NPCC = 0;
  int32_t NPLC = 0;
  int32_t NPSA = 0;
  int32_t NPAC = 0;
  TDAofNReal sesgo;
  TDAofNReal factor;
  NReal AperturaInicial_pu = 0.0;
  std::string url_get;
  std::string nombre_get;
  NReal horizonteGuia = 0.0;            // days
  NReal horizonteCono = 0.0;            // days
  TPronosticos* propietario = nullptr;  // the set holding it, set with the horizons

  TPronostico() = default;
  TPronostico(int32_t capa, int32_t NPCC, int32_t NPLC, int32_t NPSA, int32_t NPAC, std::string url_get,
              std::string nombre_get);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;

  // Horizons for a draw step of h hours.
  void fijarHorizontes(NReal h);
  // True when the date is in the guide or the cone horizon.
  bool posiciones(const TFecha& fecha, int32_t& p, int32_t& q) const;

 private:
  // Keys of older files, read and ignored.
  struct T_aux_pronostico {
    std::string Serie;
    NReal p = 0.0;
    int32_t nretardos = 0;
    NReal guia_pe = 0.0;
    std::unique_ptr<TCosa> fechaIniSesgo;
    NReal rangoFechaSesgo = 0.0;
    std::unique_ptr<TFecha> fechaIniCono;
  } aux_;
};

class TPronosticos : public TListaDeCosas {
 public:
  NReal Probabilidad = 1.0;
  std::unique_ptr<TFecha> fechaIniCono;  // day 0: not given (the calibration uses the simulation start)

  TPronosticos() = default;
  explicit TPronosticos(int32_t capa);

  void CreateFromText(TArchiTexto& archivo) override;
  void WriteToText(TArchiTexto& archivo) const override;

  TPronostico* getItem(int32_t i) const { return static_cast<TPronostico*>(TListaDeCosas::getItem(i)); }
  void fijarHorizontes(NReal h);

 protected:
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

class TEscenarioDePronosticos : public TListaDeCosas {
 public:
  TEscenarioDePronosticos() = default;
  explicit TEscenarioDePronosticos(int32_t capa) : TListaDeCosas(capa, "") {}

  TPronosticos* getItem(int32_t i) const { return static_cast<TPronosticos*>(TListaDeCosas::getItem(i)); }
  void agregar(std::unique_ptr<TPronosticos> conjunto, NReal P);
  void fijarHorizontes(NReal h);
  // The first set at which the running sum of probabilities reaches xP;
  // null when they add up to less. Raises for xP outside [0, 1].
  TPronosticos* GetEscenarioPorP(NReal xP) const;

 protected:
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

// Calibrates every set of the scenario for the model, with `fecha` as the
// cone start of the sets that give none. Every set must hold one forecast
// per series of the model.
void calibrarConos(const TModeloCEGH& modelo, TEscenarioDePronosticos& escenario, const TFecha& fecha);

namespace upronostico {
// Registers TPronostico, TPronosticos and TEscenarioDePronosticos.
void registrarClases();
void finalizarClases();
}  // namespace upronostico

}  // namespace zelbar
