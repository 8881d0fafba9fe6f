// A fuel demand with the hourly shape of one base year, read from a detailed
// hourly data file of volumes per hour (m3), scaled for each calendar year
// so that the year's volume is its entry of xMm3_anios in millions of m3:
// the base year's flows (values / 3600, m3/s) times xMm3 x 10^6 / (sum of
// the first 8760 values) in a common year, / (sum of all 8784) in a leap
// year. Years outside AnioIni .. AnioFin take the nearest entry (alerted);
// a step that runs into the next year takes the new year's hours from the
// base year's first hour, at the new year's scale.
//
// A file without "AnioIni" starts the first year unset (-1): the
// optimisation's years are taken, with an alert.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/demandaaniobaseeindices.h"
#include "actors/fuel/demandacombustible.h"
#include "model/archiref.h"

namespace zelbar {

class TDemandaCombustibleAnioBaseEIndices : public TDemandaCombustible {
 public:
  std::unique_ptr<TArchiRef> ArchiDatos;
  int32_t AnioIni = -1;   // calendar year of xMm3_anios[0]
  int32_t AnioFin = -1;   // calendar year of its last entry
  TDAofNReal xMm3_anios;  // millions of m3 per year

  using TDemandaCombustible::TDemandaCombustible;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  // Refuses a file that cannot be found (or is short) and a base year that
  // sums to 0.
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  // Reads the base year again, refuses an empty xMm3_anios, converts the
  // years of old files and alerts on years the volumes do not cover.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void InicioDelPaso() override;

  const TAnioBaseHorario& anioBase() const { return anioBase_; }

 private:
  void cargarAnioBase();
  TAnioBaseHorario anioBase_{1e6, 3600.0};
};

namespace udemandacombustibleaniobaseeindices {
// Registers TDemandaCombustibleAnioBaseEIndices.
void registrarClases();
void finalizarClases();
}  // namespace udemandacombustibleaniobaseeindices

}  // namespace zelbar
