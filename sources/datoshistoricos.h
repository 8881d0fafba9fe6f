// A historical record as the CEGH synthesiser replays it: the series of a
// data file (sources/seriesdedatos.h) and the position in the record of any
// date of a run, wrapped over the record's whole years, as one point or two
// with linear weights.
#pragma once

#include <cstdint>
#include <string>

#include "model/fechas.h"
#include "sources/seriesdedatos.h"

namespace zelbar {

class TDatosHistoricos : public TSeriesDeDatos {
 public:
  const TDAofString& nombresBornes;  // the series names
  int16_t anioInicio = 0, mesInicio = 0, diaInicio = 0;
  TFecha fechaInicio;  // first point
  NReal dtDias = 0.0;  // interval between points, after the weekly snapping
  NReal puntosPorDia = 0.0;
  int32_t NPuntosPorCicloEntero = 0;
  int32_t nPuntosEnCiclosEnteros = 0;
  int32_t nAnios = 0;  // the record's length in years, rounded
  int32_t nAniosMas1 = 0;
  TFecha fechaFin;
  double t0 = 0.0;
  NReal spanDias = 0.0;
  NReal spanAniosEnteros = 0.0;  // whole years of the record, in days
  bool muestrasEnterasPorDia = false;

  // Reads the file; a record shorter than one whole year is refused naming
  // the file (dates could not be wrapped over it).
  explicit TDatosHistoricos(const std::string& archivo);

  // One entry each when muestrasEnterasPorDia, else two.
  void dimIndicesYPesos(TDAofNInt& idx, TDAofNReal& pesos) const;
  // The points (0-based) and weights of a date, desplazamientoAnios years
  // back in the record. Indexes always lie in 0 .. NPuntos − 1; a date on a
  // point gets that point with weight 1.
  void calcularIndicesYPesos(int32_t desplazamientoAnios, TDAofNInt& idx, TDAofNReal& pesos, const TFecha& fecha) const;
  // Σ S[idx[i] + 1]·pesos[i], S series kSerie (grown by getSerie when past
  // the last); an index outside the record raises.
  NReal valorInterpolado(int32_t kSerie, const TDAofNInt& idx, const TDAofNReal& pesos);
};

}  // namespace zelbar
