// Measured series sampled at a fixed interval, possibly in several
// realisations, read from a text file, with the calendar of the record.
//
// File (words split by tab, blank, comma or semicolon; numbers with "."):
//   [VERSION_FORMATO_SERIES v]      optional first line; v = 0 without it
//   NSeries
//   year month day hour minute second   of the first point
//   PeriodoDeMuestreo_horas
//   NPuntos
//   NPuntosPorCiclo
//   NCronicas                       only when v >= 3 (else 1)
//   marks                           only when v >= 1: character i 'x' marks series i
//   per realisation: two skipped lines (v >= 3); a header line (the names,
//   from the first realisation only); NPuntos lines "time v1 .. vNSeries"
//   (the time column is read and ignored; extra words are ignored).
// Every error names the file; one in a line also names the line count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/matreal.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TSeriesDeDatos {
 public:
  int32_t versionFormato = 0;
  std::string archivo;
  int32_t NSeries = 0;
  int32_t anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
  NReal PeriodoDeMuestreo_horas = 0.0;
  int32_t NPuntos = 0;
  NReal NPuntosPorCiclo = 0.0;
  int32_t NCronicas = 1;
  TDAofString nombres;
  // series[c][k]: series k of realisation c (0-based), NPuntos entries from 1.
  std::vector<std::vector<std::unique_ptr<TVectR>>> series;
  TDAOfBoolean marcada;
  TDAofString nombresMarcadas, nombresNoMarcadas;
  std::vector<TVectR*> seriesMarcadas, seriesNoMarcadas;  // of the active realisation
  int32_t kCronicaActiva = 1;                             // 1-based
  std::vector<TVectR*> seriesActivas;
  double fechaPrimeraMuestra = 0.0;
  double fechaInicioAnio = 0.0;
  double fechaInicioDia = 0.0;
  NReal dtEntrePuntosDias = 0.0;
  NReal durCicloDias = 0.0;
  double fechaOrigen = 0.0;  // start of the cycle holding the first point
  NReal faseInicial = 0.0;   // in cycles

  // Reads the file; raises "No puedo abrir el archivo: " + archivo, or
  // "Error leyendo línea: " + the lines read so far, the file and the fault.
  explicit TSeriesDeDatos(const std::string& archivo);
  virtual ~TSeriesDeDatos();
  TSeriesDeDatos(const TSeriesDeDatos&) = delete;
  TSeriesDeDatos& operator=(const TSeriesDeDatos&) = delete;

  // k from 1 to NCronicas.
  void activarCronica(int32_t k);
  // Appends a series to every realisation: vectores[c] when given (one per
  // realisation, NPuntos entries each), else zeros.
  void agregarSerie(const std::string& nombre, std::vector<std::unique_ptr<TVectR>> vectores, bool marcada);
  // Series k (0-based) of the active realisation; an index past the last
  // first appends zero series named "sa_" + their number. A negative index
  // raises.
  TVectR& getSerie(int32_t k);

 private:
  void leer();
  void calcularCalendario();
  void reconstruirListas();
};

}  // namespace zelbar
