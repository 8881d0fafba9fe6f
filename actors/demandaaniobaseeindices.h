// A demand with the hourly shape of one base year, read from a detailed
// hourly data file, scaled for each calendar year so that the year's energy
// is GWh_anios of that year: 1000 / (sum of the first 8760 values) per GWh
// in a common year, 1000 / (sum of all 8784) in a leap year.
//
// Years before AnioIni take the first energy and years after AnioFin the
// last; the run is only alerted. A step that runs into the next year takes
// the new year's hours from the base year's first hour, at the new year's
// scale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/demandas.h"
#include "model/archiref.h"

namespace zelbar {

class TDemandaAnioBaseEIndices : public TDemanda {
 public:
  static constexpr int32_t kHorasAnioBase = 8784;

  std::unique_ptr<TArchiRef> ArchiDatos;
  int32_t AnioIni = -1;  // calendar year of GWh_anios[0]
  int32_t AnioFin = -1;  // calendar year of its last element
  TDAofNReal GWh_anios;
  TFecha fechaAnioBase;  // first date of the data file
  TDAofNReal anioBase;   // 8784 values, hour 0 first
  NReal factorAnioComun = 0.0;
  NReal factorAnioBisiesto = 0.0;

  using TDemanda::TDemanda;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  // Converts "indices" of files before 12; refuses a file that cannot be
  // found or whose base year sums to 0.
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  // Reads the base year again, refuses an empty GWh_anios, converts the
  // years of old files and alerts on years the energies do not cover.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  NReal PotenciaFirme() const override;
  void InicioDelPaso() override;

  // The factor that turns the base year's values into MW of year a.
  NReal escalaDelAnio(int32_t a) const;

 private:
  void cargarAnioBase();
  TDAofNReal indicesV0_;  // "indices", files before 12
};

namespace udemandaaniobaseeindices {
// Registers TDemandaAnioBaseEIndices.
void registrarClases();
void finalizarClases();
}  // namespace udemandaaniobaseeindices

}  // namespace zelbar
