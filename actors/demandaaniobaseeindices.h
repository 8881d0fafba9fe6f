// A demand with the hourly shape of one base year, read from a detailed
// hourly data file, scaled for each calendar year so that the year's energy
// is GWh_anios of that year: 1000 / (sum of the first 8760 values) per GWh
// in a common year, 1000 / (sum of all 8784) in a leap year.
//
// Years before AnioIni take the first energy and years after AnioFin the
// last; the run is only alerted. A step that runs into the next year takes
// the new year's hours from the base year's first hour, at the new year's
// scale.
//
// TAnioBaseHorario holds that base year, its scale and the step's profile
// for every demand built on a base year (the fuel demand's too).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/demandas.h"
#include "model/archiref.h"

namespace zelbar {

class TAnioBaseHorario {
 public:
  static constexpr int32_t kHoras = 8784;

  // A year's entry of porAnio times numerador / (sum of the year's values
  // as read) is its scale; every value read is divided by divisor.
  TAnioBaseHorario(NReal numerador, NReal divisor) : numerador_(numerador), divisor_(divisor) {}

  // 8784 values from the file's first date; refuses a base year that sums to
  // 0 (quien names the caller and the thing). The file must exist.
  void cargar(const TArchiRef& archivo, const std::string& quien);
  // Files that gave no first year (anioIni < 0) take the optimisation's
  // years, alerting; then alerts on run years porAnio does not cover.
  static void ajustarAnios(TGlobs& g, const std::string& nombre, size_t nAnios, int32_t& anioIni, int32_t& anioFin);
  // The scale of year a: porAnio's entry clamped to its ends, by the factor
  // of a leap or common year.
  NReal escalaDelAnio(const TDAofNReal& porAnio, int32_t anioIni, int32_t a) const;
  // The step's hourly profile from the step's start date (one interpolated
  // value in a minute-based room). Allocates nothing.
  void llenarPaso(const TGlobs& g, const TDAofNReal& porAnio, int32_t anioIni, TDAofNReal& horario) const;

  const TFecha& fecha() const { return fecha_; }
  const TDAofNReal& valores() const { return valores_; }
  NReal factorAnioComun() const { return factorAnioComun_; }
  NReal factorAnioBisiesto() const { return factorAnioBisiesto_; }

 private:
  NReal numerador_, divisor_;
  TFecha fecha_;        // first date of the data file
  TDAofNReal valores_;  // 8784 values, hour 0 first
  NReal factorAnioComun_ = 0.0;
  NReal factorAnioBisiesto_ = 0.0;
};

class TDemandaAnioBaseEIndices : public TDemanda {
 public:
  static constexpr int32_t kHorasAnioBase = TAnioBaseHorario::kHoras;

  std::unique_ptr<TArchiRef> ArchiDatos;
  int32_t AnioIni = -1;  // calendar year of GWh_anios[0]
  int32_t AnioFin = -1;  // calendar year of its last element
  TDAofNReal GWh_anios;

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

  const TAnioBaseHorario& anioBase() const { return anioBase_; }

 private:
  void cargarAnioBase();
  TAnioBaseHorario anioBase_{1000.0, 1.0};
  TDAofNReal indicesV0_;  // "indices", files before 12
};

namespace udemandaaniobaseeindices {
// Registers TDemandaAnioBaseEIndices.
void registrarClases();
void finalizarClases();
}  // namespace udemandaaniobaseeindices

}  // namespace zelbar
