/*
 * Maps any date onto a recorded series by treating the record as a cycle of whole years. The
 * constructor derives the step, the span and whether samples fall at fixed times of day. For each
 * date, calcularIndicesYPesos then fills arrays sized beforehand by dimIndicesYPesos, and
 * valorInterpolado turns them into a value of one series.
 */
#include "sources/datoshistoricos.h"

#include <cmath>
#include <stdexcept>

namespace zelbar {

namespace {

// A 52nd of a mean year of 365.2425 days, in hours.
constexpr double kSemanaDe52 = 168.57346153846154;
constexpr double kUnaHoraEnDias = 0.041666666666666664;
constexpr double kAnio = 365.2425;
// Rounded to single precision, about 365.2424927. The span and the year shift both use it, so
// shifting by the span's own number of years is a whole turn.
constexpr double kAnioSimple = static_cast<double>(365.2425f);
constexpr double kUnSegundo = 1.0 / 86400.0;
// The time-of-day alignment settles in one or two turns; a bound keeps a
// degenerate calendar from looping.
constexpr int kMaxVueltasAlineacion = 16;

// Keeps the sign: frac(-1.25) is -0.25, so offsets can come out negative.
double frac(double x) { return x - std::trunc(x); }

}  // namespace

TDatosHistoricos::TDatosHistoricos(const std::string& archivo_) : TSeriesDeDatos(archivo_), nombresBornes(nombres) {
  anioInicio = static_cast<int16_t>(anio);
  mesInicio = static_cast<int16_t>(mes);
  diaInicio = static_cast<int16_t>(dia);
  fechaInicio = TFecha(EncodeDate(anioInicio, mesInicio, diaInicio) + EncodeTime(hora, minuto, segundo, 0));
  double periodo = PeriodoDeMuestreo_horas;
  // A period of 168.5 hours is snapped to the exact 52nd; a plain 168 is 0.57 away and stays.
  if (std::fabs(periodo - kSemanaDe52) < 0.25) periodo = kSemanaDe52;
  dtDias = periodo * kUnaHoraEnDias;
  puntosPorDia = 1.0 / dtDias;
  NPuntosPorCicloEntero = static_cast<int32_t>(std::nearbyint(NPuntosPorCiclo));
  // Integer division drops the partial cycle: 1000 points at 365 per cycle give 730.
  nPuntosEnCiclosEnteros = NPuntosPorCicloEntero * (NPuntos / NPuntosPorCicloEntero);
  nAnios = static_cast<int32_t>(std::trunc(NPuntos * dtDias / 365.0 + 0.5));
  nAniosMas1 = nAnios + 1;
  fechaFin = TFecha(fechaInicio.dt + std::trunc(NPuntos * dtDias + 0.1));
  t0 = fechaInicio.dt;
  spanDias = fechaFin.dt - t0;
  // A record of 1000 days holds 2 whole years, a span of about 730.485 days.
  spanAniosEnteros = std::trunc(spanDias / kAnio) * kAnioSimple;
  // True for hourly or daily data, where one sample serves a date; a 5-hour step gives 4.8 samples
  // a day and needs two.
  muestrasEnterasPorDia = dtDias < 1.0 + 0.5 * kUnSegundo && frac(1.0 / dtDias) < kUnSegundo;
  if (!(spanAniosEnteros > 0))
    throw std::runtime_error("TDatosHistoricos: el archivo " + archivo + " cubre " + std::to_string(spanDias) +
                             " días; los datos históricos deben cubrir al menos un año entero");
}

void TDatosHistoricos::dimIndicesYPesos(TDAofNInt& idx, TDAofNReal& pesos) const {
  const size_t n = muestrasEnterasPorDia ? 1 : 2;
  idx.assign(n, 0);
  pesos.assign(n, 0.0);
}

void TDatosHistoricos::calcularIndicesYPesos(int32_t desplazamientoAnios, TDAofNInt& idx, TDAofNReal& pesos,
                                             const TFecha& fecha) const {
  const double x = fecha.dt;
  const double r = (x - t0 - desplazamientoAnios * kAnioSimple) / spanAniosEnteros;
  double d = frac(r) * spanAniosEnteros;
  if (muestrasEnterasPorDia) {
    for (int vuelta = 0; vuelta < kMaxVueltasAlineacion; ++vuelta) {
      // Moves d to the date's own time of day, which the year's fraction of a day had shifted.
      // With a span of 730.485 and a date 731 days after t0, d starts at 0.515, gains 0.485 and
      // lands on 1.0.
      d += frac(x - t0 - d);
      if (d < 0)
        d += kAnio;
      else if (d >= spanDias)
        d += kAnio - spanAniosEnteros;
      else
        break;
    }
  }
  // A date before the first point (or an alignment that did not settle) is
  // wrapped by whole years of the record, and what is left is clamped.
  while (d < 0) d += spanAniosEnteros;
  const int32_t ultimo = NPuntos - 1;
  const auto acotar = [ultimo](double k) -> int32_t {
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(k >= 0)) return 0;
    return k > ultimo ? ultimo : static_cast<int32_t>(k);
  };
  if (idx.size() < 1 || pesos.size() < 1 || (!muestrasEnterasPorDia && (idx.size() < 2 || pesos.size() < 2)))
    throw std::runtime_error("TDatosHistoricos.calcularIndicesYPesos: los arreglos no fueron dimensionados (" +
                             archivo + ")");
  if (muestrasEnterasPorDia) {
    const double k = std::trunc(d / dtDias + 0.5);
    // Rounding can land one past the last point, which wraps to the first.
    idx[0] = k < NPuntos ? acotar(k) : 0;
    pesos[0] = 1.0;
    return;
  }
  double q = d / dtDias;
  // A date on a point (up to half a second) takes that point whole.
  const double qr = std::nearbyint(q);
  if (std::fabs(q - qr) * dtDias < 0.5 * kUnSegundo) q = qr;
  const double k = std::trunc(q);
  idx[0] = acotar(k);
  pesos[0] = 1.0 - frac(q);
  // The last point interpolates towards the first, closing the cycle. At q = 10.25 the weights are
  // 0.75 on point 10 and 0.25 on point 11.
  idx[1] = k + 1 < NPuntos ? acotar(k + 1) : 0;
  pesos[1] = frac(q);
}

NReal TDatosHistoricos::valorInterpolado(int32_t kSerie, const TDAofNInt& idx, const TDAofNReal& pesos) {
  const TVectR& s = getSerie(kSerie);
  NReal v = 0.0;
  for (size_t i = 0; i < idx.size() && i < pesos.size(); ++i) {
    if (idx[i] < 0 || idx[i] >= NPuntos)
      throw std::runtime_error("TDatosHistoricos.valorInterpolado: el índice " + std::to_string(idx[i]) +
                               " está fuera de los " + std::to_string(NPuntos) + " puntos de " + archivo);
    // The indices count from 0 and the values in pv from 1, hence the + 1.
    v += s.pv[static_cast<size_t>(idx[i]) + 1] * pesos[i];
  }
  return v;
}

}  // namespace zelbar
