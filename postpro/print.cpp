/*
 * Renders matrices of values, one row per time step and one cell per chronicle, as a tab-separated
 * text file or as workbook sheets with optional charts. The histogram tables copy each row, sort
 * it on request and reduce it to averages, probability positions or segment means; the comparison
 * table applies one chosen statistic to several matrices side by side. The workbook functions
 * share the cursor of the TExcelFile they receive, so cells must be written in heading order, and
 * row and column numbers are noted while the cursor is still on the heading. Formatting and
 * charting come last, because they work on the ranges those numbers delimit.
 */
#include "postpro/print.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/formatos.h"
#include "postpro/graficador.h"

namespace zelbar {

namespace {

std::string fijo(NReal x, int32_t precision, int32_t decimales) {
  return FloatToStrF(x, TFloatFormat::ffFixed, precision, decimales);
}

// Takes a fraction, not a percentage: 0.05 becomes 5 with one decimal. The callers add the percent
// sign.
std::string pct(NReal p) { return fijo(p * 100, 6, 1); }

std::string fechaHora(NReal dt) { return dateTimeToStr(dt, formatosEnVigor()); }

// Steps shorter than a day (an hourly step is 1/24) also show the hour, since several rows would
// otherwise carry the same date.
std::string formatoFechas(NReal durPasoDias) {
  return formatosEnVigor().formatoFechaCorto + (durPasoDias < 1 ? " hh" : "");
}

// Reads row k clamped to the matrix: with 10 rows, k = 12 gives row 9 and a negative k gives row
// 0. This lets a matrix with fewer steps be compared with a longer one. The result refers into m,
// so m must outlive it.
const TDAofNReal& filaEn(const TMatOfNReal& m, int32_t k) {
  if (m.empty()) throw std::runtime_error("uPrint: matriz de valores vacía");
  return m[static_cast<size_t>(std::clamp<int32_t>(k, 0, static_cast<int32_t>(m.size()) - 1))];
}

// Works on a copy so the caller's matrix keeps its chronicle order. The order is decreasing
// because the probability positions count from the largest value.
TDAofNReal copiaOrdenada(const TDAofNReal& fila, bool ordenar) {
  TDAofNReal c = fila;
  if (ordenar) QSort_NReal_Decreciente(c);
  return c;
}

// The values of one row of the statistics block after the average: the
// values at the probabilities' positions, or the m + 1 segment averages (the
// mean of the row when there are no probabilities).
void estadisticosBloque(const TDAofNReal& fila, bool probsAisladas, const TDAofNInt& pos, TDAofNReal& res) {
  res.clear();
  const int32_t n = static_cast<int32_t>(fila.size());
  if (probsAisladas) {
    for (int32_t q : pos) res.push_back(fila[static_cast<size_t>(q)]);
    return;
  }
  // Both ends of a segment are included, so the cell at q closes one segment and opens the next.
  // With 10 values and a probability of 0.3, q is 2 and the segments are cells 0 to 2 and 2 to 9.
  int32_t desde = 0;
  for (int32_t q : pos) {
    res.push_back(promedioTramo(fila, desde, q));
    desde = q;
  }
  res.push_back(promedioTramo(fila, desde, n - 1));
}

// The positions hold for rows of exactly n values. The tables compute them once with nCronicas and
// cut each row to that length before using them.
TDAofNInt posiciones(int32_t n, const TDAofNReal& probs) {
  TDAofNInt r;
  for (NReal p : probs) r.push_back(posicionProbabilidad(n, p));
  return r;
}

void escribirNumeros(TExcelFile& xf, const TDAofNReal& v) {
  for (NReal x : v) xf_escribirNReal(xf, x);
}

// Accepts a matrix larger than requested and refuses one with too few rows or any short row among
// the first nPasos. The table loops index without checking bounds, so this must run before them,
// and before a file or sheet is created.
void exigirForma(const TMatOfNReal& valores, int32_t nPasos, int32_t nCronicas, const char* quien) {
  bool ok = nPasos >= 1 && nCronicas >= 1 && static_cast<int32_t>(valores.size()) >= nPasos;
  for (int32_t k = 0; ok && k < nPasos; ++k)
    ok = static_cast<int32_t>(valores[static_cast<size_t>(k)].size()) >= nCronicas;
  if (!ok)
    throw std::runtime_error(std::string(quien) + ": la matriz de valores no tiene " + std::to_string(nPasos) +
                             " pasos de " + std::to_string(nCronicas) + " crónicas");
}

// Adds the table's sheet and returns the name the workbook gave it.
std::string nuevaHoja(TExcelFile& xf, const std::string& nombreHoja) {
  // Charts must be given the returned name rather than the requested one, as the workbook decides
  // what the sheet is finally called.
  xf_agregarHoja(xf, nombreHoja);
  xf_irA(xf, 1, 1);
  return xf.hoja().nombre;
}

void formatearColumna(TExcelFile& xf, int32_t f1, int32_t f2, int32_t c, const std::string& formato) {
  xf_fijarRango(xf, f1, c, f2, c);
  xf_formatearRango(xf, formato);
}

TPropiedadesEjeY ejeY(const std::string& titulo, const TEscalaY& e) {
  return {titulo, e.autoMin, e.autoMax, e.min, e.max};
}

void graficarBloque(TExcelFile& xf, const std::string& hoja, const std::string& titulo, const std::string& tituloEjeY,
                    int32_t columna1, int32_t columna2, int32_t fila1, int32_t fila2, const TEscalaY& escala,
                    NReal xMin, NReal xMax, TTipoGrafico tipo) {
  // The chart has to exist first: the name it returns is what the properties are applied to. The
  // secondary axis gets no title and an automatic scale, because these tables plot everything on
  // the primary one.
  const std::string g = xf_graficar(xf, hoja, columna1, columna2, fila1, fila2);
  xf_aplicarPropiedadesAGrafic(xf, g, TTipoGraficoToXLConst(tipo), titulo, ejeY(tituloEjeY, escala), {"", xMin, xMax},
                               ejeY("", TEscalaY{true, true, 0.0, 100.0}));
}

}  // namespace

// Ties the separator change to a scope: the destructor switches to the local separators even when
// an exception leaves the block.
TFormatosNeutros::TFormatosNeutros() { setSeparadoresGlobales(); }
TFormatosNeutros::~TFormatosNeutros() { setSeparadoresLocales(); }

// ---------------------------------------------------------------------------
// Enumeration texts.

uint8_t TTipoGraficoToXLConst(TTipoGrafico t) { return t == TTipoGrafico::areaApilada ? 1 : 2; }

std::string TTipoGraficoToString(TTipoGrafico t) { return t == TTipoGrafico::areaApilada ? "are" : "dis"; }

// The long texts are recognised by a fragment, the short codes only as a whole, and both are
// case-sensitive. A text containing both fragments counts as stacked area because that test comes
// first.
TTipoGrafico StringToTTipoGrafico(const std::string& s) {
  if (s.find("Area") != std::string::npos || s == "are") return TTipoGrafico::areaApilada;
  if (s.find("Disp") != std::string::npos || s == "dis") return TTipoGrafico::dispersion;
  throw EConvertError("uPrint.StringToTTipoGrafico: tipo de gráfico desconocido " + s);
}

int32_t TTipoEjeToXLConst(TTipoEje t) { return t == TTipoEje::Primario ? 1 : 2; }

std::string TTipoEjeToString(TTipoEje t) { return t == TTipoEje::Primario ? "pri" : "sec"; }

TTipoEje StringToTTipoEje(const std::string& s) {
  if (s == "Primario" || s == "pri") return TTipoEje::Primario;
  if (s == "Secundario" || s == "sec") return TTipoEje::Secundario;
  throw EConvertError("StringToTTipoEje: tipo de eje desconocido " + s);
}

namespace {
// Indexed by the enumerator's value in both directions, so the order here must follow the
// declaration of TEje. Adding an enumerator needs a text in the same position.
constexpr const char* kTextosEje[] = {"tiempo", "PE", "CronVar"};
// The short and long texts share one index, the value of TTipoValoresAComparar, so both arrays
// must keep the same length and order.
constexpr const char* kTextosValores[] = {"prom", "desv", "pbex", "var", "tdlcrs"};
constexpr const char* kTextosValoresLargos[] = {"Promedios", "Desviaciones Estandar", "Probabilidades de Excedencia",
                                                "Valores en Riesgo", "Todas las crónicas"};
}  // namespace

std::string TEjeToXLConst(TEje t) { return kTextosEje[static_cast<size_t>(t)]; }

TEje StringToTEje(const std::string& s) {
  for (size_t k = 0; k < std::size(kTextosEje); ++k)
    if (s == kTextosEje[k]) return static_cast<TEje>(k);
  throw EConvertError("StringToTEje: tipo de eje desconocido " + s);
}

std::string TTipoValoresACompararToString(TTipoValoresAComparar t) { return kTextosValores[static_cast<size_t>(t)]; }

// Accepts the short code or the long text, so "prom" and "Promedios" give the same value. The
// match is exact, including case and accents.
TTipoValoresAComparar StringToTTipoValoresAComparar(const std::string& s) {
  for (size_t k = 0; k < std::size(kTextosValores); ++k)
    if (s == kTextosValores[k] || s == kTextosValoresLargos[k]) return static_cast<TTipoValoresAComparar>(k);
  throw EConvertError("uPrintCronVars.StringToTTipoValoresAComparar: tipo de gráfico desconocido " + s);
}

// Only pbex and var use p, a fraction shown with two decimals: 0.05 appears as 5 percent. The
// other kinds ignore it.
std::string TTipoValoresACompararToShortStringSingular(TTipoValoresAComparar t, NReal p) {
  switch (t) {
    case TTipoValoresAComparar::prom:
      return rs_xls_promedio;
    case TTipoValoresAComparar::desv:
      return rs_xls_desviacion_estandar;
    case TTipoValoresAComparar::pbex:
      return std::string(rs_xls_probabilidad_de_excedencia) + " " + fijo(p * 100, 6, 2) + "%";
    case TTipoValoresAComparar::var:
      return std::string(rs_xls_valor_en_riesgo) + " " + fijo(p * 100, 6, 2) + "%";
    case TTipoValoresAComparar::tdlcrs:
      break;
  }
  return rs_xls_todas_las_cronicas;
}

// ---------------------------------------------------------------------------
// Statistics.

NReal promedioTramo(const TDAofNReal& v, int32_t i1, int32_t i2) {
  // Swapping makes the order of the ends irrelevant, which matters when probabilities are not
  // listed in increasing order. After it the segment has at least one cell, so the divisor below
  // is never zero. Both ends must be valid indices of v.
  if (i2 < i1) std::swap(i1, i2);
  NReal s = 0;
  for (int32_t i = i1; i <= i2; ++i) s += v[static_cast<size_t>(i)];
  return s / (i2 - i1 + 1);
}

int32_t posicionProbabilidad(int32_t n, NReal p) {
  // Turns a probability into a zero-based index: n = 100 and p = 0.05 give 5 - 1 = 4, the fifth
  // largest value of a decreasing row. A p of 0 would give -1 and is clamped to 0; p = 1 gives n -
  // 1. For n = 0 the result is still 0, so callers must deal with empty rows themselves.
  const int64_t q = enteroCercano(n * p) - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(q, 0, std::max(n - 1, 0)));
}

// Leaves one value per matrix, in the order of m. The results depend on that order, since the
// table headings and chart series follow it.
void promediosEnPaso(const TMatrices& m, int32_t k, TDAofNReal& res) {
  res.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) res[i] = promedioTDAofNReal(filaEn(*m[i], k));
}

void varianzasEnPaso(const TMatrices& m, int32_t k, TDAofNReal& res) {
  res.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    const TDAofNReal& f = filaEn(*m[i], k);
    // One value has no spread and an empty row has no mean. Returning 0 here also keeps the
    // unsigned size - 1 below from being zero or wrapping around.
    if (f.size() < 2) {
      res[i] = 0;
      continue;
    }
    const NReal media = promedioTDAofNReal(f);
    NReal s = 0;
    for (NReal x : f) s += (x - media) * (x - media);
    // Sample variance, divided by n - 1: the values 1 and 3 have mean 2 and squared deviations
    // adding up to 2, so the result is 2 / 1 = 2.
    res[i] = s / static_cast<NReal>(f.size() - 1);
  }
}

// With ordenar false the row is read as it stands, so it must already be in decreasing order for
// the value to be the one exceeded with probability p.
void probExcedenciaEnPaso(const TMatrices& m, int32_t k, bool ordenar, NReal p, TDAofNReal& res) {
  res.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    const TDAofNReal f = copiaOrdenada(filaEn(*m[i], k), ordenar);
    // The empty case is tested first because posicionProbabilidad would answer 0, which is not a
    // valid index there.
    res[i] = f.empty() ? 0 : f[static_cast<size_t>(posicionProbabilidad(static_cast<int32_t>(f.size()), p))];
  }
}

void valorEnRiesgoEnPaso(const TMatrices& m, int32_t k, bool ordenar, NReal p1, NReal p2, TDAofNReal& res) {
  res.resize(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    const TDAofNReal f = copiaOrdenada(filaEn(*m[i], k), ordenar);
    if (f.empty()) {
      res[i] = 0;
      continue;
    }
    const NReal ultimo = static_cast<NReal>(f.size() - 1);
    // Truncates over n - 1 instead of rounding over n as posicionProbabilidad does. With 101
    // values, p1 = 0 and p2 = 0.05 give cells 0 and 5, so the result averages the six largest.
    // Clamping before the conversion keeps an out-of-range p inside the row.
    auto en = [&](NReal p) { return static_cast<int32_t>(std::clamp(std::trunc(ultimo * p), 0.0, ultimo)); };
    res[i] = promedioTramo(f, en(p1), en(p2));
  }
}

// ---------------------------------------------------------------------------
// Text table.

void printHistogramaTexto(const std::string& archivo, const std::string& nota, const TMatOfNReal& valores,
                          const std::string& titulo, int32_t nPasos, int32_t nCronicas, NReal fechaIni,
                          NReal durPasoDias, int32_t precision, int32_t decimales, bool verCronicas, bool verPromedio,
                          bool ordenar, bool probsAisladas, const TDAofNReal& probs) {
  exigirForma(valores, nPasos, nCronicas, "printHistogramaTexto");
  // A name with no dot gets the suffix, so "tabla" is written as "tabla_rpex.xlt"; a name with a
  // dot anywhere is used as given.
  const std::string nombre = archivo.find('.') == std::string::npos ? archivo + "_rpex.xlt" : archivo;
  std::ofstream f(nombre, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("printHistogramaTexto: no se puede crear el archivo " + nombre);
  const bool bloque = verPromedio || !probs.empty();
  const TDAofNInt pos = posiciones(nCronicas, probs);

  f << "# " << titulo << " " << nota << "\n";
  f << "paso";
  if (verCronicas) {
    // Leaves an empty heading above the date that each data line writes after the step number. The
    // two tabs of the statistics block do the same for its blank separator and its own date.
    f << "\t";
    for (int32_t j = 1; j <= nCronicas; ++j)
      f << "\t" << formatoAncho(static_cast<NReal>(j) / nCronicas * 100, 6, 1) << "%";
  }
  if (bloque) {
    f << "\t\t";
    if (verPromedio) f << "\tProm";
    for (NReal p : probs) f << "\t" << (probsAisladas ? "PE" : "VaR") << pct(p) << "%";
    // Matches the extra value estadisticosBloque appends for the segment from the last probability
    // to the end. With verPromedio and no probabilities, that column is the mean of the whole row.
    if (!probsAisladas) f << "\tVaR" << pct(1) << "%";
  }
  f << "\n";

  TDAofNReal estad;
  for (int32_t k = 0; k < nPasos; ++k) {
    const TDAofNReal& original = valores[static_cast<size_t>(k)];
    // Cuts the row to nCronicas before sorting, so any further chronicles affect neither the order
    // nor the statistics.
    const TDAofNReal fila = copiaOrdenada(TDAofNReal(original.begin(), original.begin() + nCronicas), ordenar);
    const std::string fecha = fechaHora(fechaIni + k * durPasoDias);
    f << k;
    if (verCronicas) {
      f << "\t" << fecha;
      for (NReal x : fila) f << "\t" << fijo(x, precision, decimales);
    }
    if (bloque) {
      f << "\t\t" << fecha;
      if (verPromedio) f << "\t" << fijo(promedioTDAofNReal(fila), precision, decimales);
      estadisticosBloque(fila, probsAisladas, pos, estad);
      for (NReal x : estad) f << "\t" << fijo(x, precision, decimales);
    }
    f << "\n";
  }
  f << "\n";
  // Flushing first makes errors from buffered output show up in the check below; left to the
  // destructor they would go unnoticed.
  f.flush();
  if (!f) throw std::runtime_error("printHistogramaTexto: no se pudo escribir el archivo " + nombre);
}

// ---------------------------------------------------------------------------
// Workbook tables.

void printHistograma(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                     const std::string& titulo, const std::string& tituloEjeY, int32_t nPasos, int32_t nCronicas,
                     NReal fechaIni, NReal durPasoDias, bool verCronicas, bool verPromedio, bool ordenar,
                     bool probsAisladas, const TDAofNReal& probs, bool graficar, const TEscalaY& escalaY) {
  exigirForma(valores, nPasos, nCronicas, "printHistograma");
  const std::string hoja = nuevaHoja(libro, nombreHoja);
  const bool bloque = verPromedio || !probs.empty();
  const TDAofNInt pos = posiciones(nCronicas, probs);

  xf_escribirTexto(libro, "# " + titulo + " " + tituloEjeY + " " + libro.nota);
  xf_nuevaLinea(libro);
  // Remembers the heading row, which is the first row of the chart range; the data occupy rows r +
  // 1 to r + nPasos.
  const int32_t r = xf_fila(libro);
  xf_escribirTexto(libro, "paso");
  if (verCronicas) {
    xf_escribirTexto(libro, "");
    for (int32_t j = 1; j <= nCronicas; ++j) xf_escribirNReal(libro, static_cast<NReal>(j) / nCronicas);
  }
  // First column after the chronicles. With 20 chronicles, the step and date take columns 1 and 2
  // and the values 3 to 22, so this is 23; without chronicles it is 2. The block leaves this
  // column blank and puts its date in the next one.
  const int32_t colBloque = xf_columna(libro);
  if (bloque) {
    xf_escribirTexto(libro, "");
    xf_escribirTexto(libro, "");
    if (verPromedio) xf_escribirTexto(libro, "Prom");
    // Each heading names the segment it averages: probabilities 0.05 and 0.5 produce the ranges 0
    // to 5, 5 to 50 and 50 to 100 percent.
    NReal anterior = 0;
    for (NReal p : probs) {
      if (probsAisladas) {
        xf_escribirTexto(libro, "Pe" + pct(p) + "%");
      } else {
        xf_escribirTexto(libro, "VaR(" + pct(anterior) + "-" + pct(p) + ")%");
        anterior = p;
      }
    }
    if (!probsAisladas) xf_escribirTexto(libro, "VaR(" + pct(anterior) + "-" + pct(1) + ")%");
  }
  // Must be read before the new line moves the cursor away from the end of the headings.
  const int32_t ultimaColumna = xf_columna(libro) - 1;
  xf_nuevaLinea(libro);

  TDAofNReal estad;
  for (int32_t k = 0; k < nPasos; ++k) {
    const TDAofNReal& original = valores[static_cast<size_t>(k)];
    const TDAofNReal fila = copiaOrdenada(TDAofNReal(original.begin(), original.begin() + nCronicas), ordenar);
    const NReal fecha = fechaIni + k * durPasoDias;
    xf_escribirTexto(libro, std::to_string(k + 1));
    if (verCronicas) {
      xf_escribirNReal(libro, fecha);
      escribirNumeros(libro, fila);
    }
    if (bloque) {
      xf_escribirTexto(libro, "");
      xf_escribirNReal(libro, fecha);
      if (verPromedio) xf_escribirNReal(libro, promedioTDAofNReal(fila));
      estadisticosBloque(fila, probsAisladas, pos, estad);
      escribirNumeros(libro, estad);
    }
    xf_nuevaLinea(libro);
  }
  xf_nuevaLinea(libro);

  if (!verCronicas && !bloque) return;
  // When the statistics block exists, the chart takes its dates and columns and leaves the
  // individual chronicles out. Otherwise the chronicles are plotted against the date in column 2.
  const int32_t colFecha = bloque ? colBloque + 1 : 2;
  formatearColumna(libro, r + 1, r + nPasos, colFecha, formatoFechas(durPasoDias));
  if (graficar)
    graficarBloque(libro, hoja, titulo, tituloEjeY, colFecha, bloque ? ultimaColumna : colBloque - 1, r, r + nPasos,
                   escalaY, fechaIni, fechaIni + (nPasos - 1) * durPasoDias, TTipoGrafico::dispersion);
}

void printHistogramaGlobal(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                           const std::string& titulo, const std::string& tituloEjeY, NReal xMin, NReal xMax,
                           int32_t nClases) {
  // At least two points are needed because the spacing divides by nClases - 1. Writing the
  // comparison as a negation also refuses limits that are NaN.
  if (nClases < 2 || !(xMax > xMin))
    throw std::runtime_error("printHistogramaGlobal: se necesitan al menos 2 puntos y valorMaximo > valorMinimo");
  if (valores.empty() || valores.front().empty())
    throw std::runtime_error("printHistogramaGlobal: la matriz de valores está vacía");
  const NReal dx = (xMax - xMin) / (nClases - 1);
  // Each value carries an equal share of the total, so 10 steps of 20 chronicles weigh 0.005 each.
  // The cell count comes from the first row's length, which assumes that all rows are equally
  // long.
  const NReal peso = 1.0 / (static_cast<NReal>(valores.size()) * static_cast<NReal>(valores.front().size()));
  TDAofNReal clases(static_cast<size_t>(nClases), 0.0);
  for (const TDAofNReal& fila : valores)
    for (NReal v : fila) {
      // With 11 classes from 0 to 100, the value 37 gives trunc(3.7) = 3, the row labelled 30.
      // Values outside the limits are clamped into the first or last class, so they still count;
      // the clamp precedes the conversion so that infinities never reach an integer cast.
      const NReal t = std::trunc((nClases - 1) * (v - xMin) / (xMax - xMin));
      if (std::isnan(t)) continue;  // a NaN belongs to no class
      clases[static_cast<size_t>(std::clamp(t, 0.0, static_cast<NReal>(nClases - 1)))] += peso;
    }

  nuevaHoja(libro, nombreHoja);
  xf_escribirTexto(libro, "# " + titulo + " " + tituloEjeY + " " + libro.nota);
  xf_nuevaLinea(libro);
  xf_escribirTexto(libro, titulo);
  xf_escribirTexto(libro, rs_probabilidad_acumulada);
  xf_nuevaLinea(libro);
  const int32_t primera = xf_fila(libro);
  NReal acumulado = 0;
  for (int32_t k = 0; k < nClases; ++k) {
    acumulado += clases[static_cast<size_t>(k)];
    xf_escribirNReal(libro, xMin + k * dx);
    xf_escribirNReal(libro, acumulado);
    xf_nuevaLinea(libro);
  }
  formatearColumna(libro, primera, primera + nClases - 1, 2, "0%");
}

void printMatrizDeDatos(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                        const std::string& titulo, const std::string& tituloEjeY, const TDAofString& titulosColumnas,
                        int32_t nPasos, int32_t nCronicas, NReal fechaIni, NReal durPasoDias, bool verPromedio,
                        bool graficar, const TEscalaY& escalaY) {
  exigirForma(valores, nPasos, nCronicas, "printMatrizDeDatos");
  // Rounds up: exactly kMaxColumnasHoja chronicles fit on one sheet and one more opens a second.
  const int32_t nHojas = (nCronicas - 1) / kMaxColumnasHoja + 1;
  std::string hoja;
  int32_t r = 0, ultimaColumna = 0;
  for (int32_t s = 1; s <= nHojas; ++s) {
    hoja = nuevaHoja(libro, nHojas > 1 ? nombreHoja + "_" + std::to_string(s) : nombreHoja);
    // Zero-based first and last chronicle of this sheet, both included; the last sheet may hold
    // fewer.
    const int32_t j1 = (s - 1) * kMaxColumnasHoja;
    const int32_t j2 = std::min(j1 + kMaxColumnasHoja - 1, nCronicas - 1);
    xf_escribirTexto(libro, "# " + titulo + " " + tituloEjeY + " " + libro.nota);
    xf_nuevaLinea(libro);
    r = xf_fila(libro);
    xf_escribirTexto(libro, "paso");
    xf_escribirTexto(libro, "");
    // Chronicles beyond the supplied titles get a numbered one counted from 1 over the whole
    // table, so the numbering continues from sheet to sheet.
    for (int32_t j = j1; j <= j2; ++j)
      xf_escribirTexto(libro, static_cast<size_t>(j) < titulosColumnas.size() ? titulosColumnas[static_cast<size_t>(j)]
                                                                              : "Col_" + std::to_string(j + 1));
    if (verPromedio) xf_escribirTexto(libro, "Prom");
    ultimaColumna = xf_columna(libro) - 1;
    xf_nuevaLinea(libro);
    for (int32_t k = 0; k < nPasos; ++k) {
      const TDAofNReal& fila = valores[static_cast<size_t>(k)];
      xf_escribirTexto(libro, std::to_string(k + 1));
      xf_escribirNReal(libro, fechaIni + k * durPasoDias);
      NReal suma = 0;
      for (int32_t j = j1; j <= j2; ++j) {
        xf_escribirNReal(libro, fila[static_cast<size_t>(j)]);
        suma += fila[static_cast<size_t>(j)];
      }
      if (verPromedio) xf_escribirNReal(libro, suma / nCronicas);
      xf_nuevaLinea(libro);
    }
    xf_nuevaLinea(libro);
    formatearColumna(libro, r + 1, r + nPasos, 2, formatoFechas(durPasoDias));
  }
  xf_nuevaLinea(libro);
  // A chart range lies within a single sheet, so a split table gets none. With one sheet, hoja, r
  // and ultimaColumna still describe it after the loop.
  if (nHojas == 1 && graficar)
    graficarBloque(libro, hoja, titulo, tituloEjeY, 2, ultimaColumna, r, r + nPasos, escalaY, fechaIni,
                   fechaIni + (nPasos - 1) * durPasoDias, TTipoGrafico::dispersion);
}

// ---------------------------------------------------------------------------
// Comparison of variables.

TTipoGrafico tipoMayoritario(const TDAOfTTipoGrafico& tipos) {
  if (tipos.empty()) return TTipoGrafico::dispersion;
  std::array<int32_t, 3> cuenta{0, 0, 0};
  for (TTipoGrafico t : tipos) ++cuenta[static_cast<size_t>(t)];
  // max_element returns the first maximum, so a tie goes to the type with the lower enumerator
  // value.
  return static_cast<TTipoGrafico>(std::max_element(cuenta.begin(), cuenta.end()) - cuenta.begin());
}

namespace {

// Fills res with one value per matrix, or with nCronicas values per matrix for tdlcrs. The
// headings of printCompararValores are laid out on those counts, so both must change together.
void estadisticosEnPaso(const TParamsComparacion& a, const TMatrices& m, int32_t k, int32_t nCronicas,
                        TDAofNReal& res) {
  switch (a.tipoValores) {
    case TTipoValoresAComparar::prom:
      promediosEnPaso(m, k, res);
      return;
    case TTipoValoresAComparar::desv:
      varianzasEnPaso(m, k, res);
      // The variances are turned into standard deviations in place.
      for (NReal& x : res) x = std::sqrt(x);
      return;
    case TTipoValoresAComparar::pbex:
      probExcedenciaEnPaso(m, k, a.ordenar, a.p1, res);
      return;
    case TTipoValoresAComparar::var:
      valorEnRiesgoEnPaso(m, k, a.ordenar, a.p1, a.p2, res);
      return;
    case TTipoValoresAComparar::tdlcrs:
      break;
  }
  // nCronicas chronicles of every matrix, in matrix order; a matrix with
  // fewer repeats its last one, as a chronicle variable reads.
  res.clear();
  for (const TMatOfNReal* x : m) {
    const TDAofNReal& f = filaEn(*x, k);
    if (f.empty()) throw std::runtime_error("printCompararValores: una matriz no tiene crónicas");
    for (int32_t j = 0; j < nCronicas; ++j) res.push_back(f[std::min(static_cast<size_t>(j), f.size() - 1)]);
  }
}

void graficarComparacion(TExcelFile& xf, const std::string& hoja, const TParamsComparacion& a, int32_t columna1,
                         int32_t columna2, int32_t fila1, int32_t fila2, NReal xMin, NReal xMax, int32_t nX,
                         const std::string& tituloEjeX, int32_t seriesPorVariable) {
  const uint8_t tipo = TTipoGraficoToXLConst(tipoMayoritario(a.tipos));
  // When X is a variable and all chronicles are shown, each chronicle has its own X column, so the
  // chart must be told how many leading columns are X values.
  const bool variosX = a.tipoEjeX == TEje::CronVar && a.tipoValores == TTipoValoresAComparar::tdlcrs;
  const std::string g = variosX ? xf_graficarVariosX(xf, hoja, columna1, columna2, fila1, fila2, nX)
                                : xf_graficar(xf, hoja, columna1, columna2, fila1, fila2);
  xf_aplicarPropiedadesAGrafic(xf, g, tipo, a.titulo, ejeY(a.tituloEjeY, a.escalaY), {tituloEjeX, xMin, xMax},
                               ejeY(a.tituloEjeY2, a.escalaY2));
  // Series are numbered from 1 in column order: with 3 chronicles per variable, the second
  // variable owns series 4, 5 and 6. The individual settings may be shorter than the list of
  // types; a missing axis means the primary one and a missing colour means no change.
  for (size_t i = 0; i < a.tipos.size(); ++i) {
    const int32_t eje = i < a.ejes.size() ? TTipoEjeToXLConst(a.ejes[i]) : 1;
    const TColor color = i < a.colores.size() ? a.colores[i] : kColorSinCambio;
    for (int32_t j = 0; j < seriesPorVariable; ++j)
      xf_aplicarPropiedadesASerie(xf, g, static_cast<int32_t>(i) * seriesPorVariable + j + 1,
                                  TTipoGraficoToXLConst(a.tipos[i]), eje, color, kSinColor);
  }
}

}  // namespace

void printCompararValores(TExcelFile& libro, const TParamsComparacion& a) {
  if (a.matrices.empty() || a.matrices.front()->empty() || a.matrices.front()->front().empty())
    throw std::runtime_error("printCompararValores: no hay valores que comparar");
  if (a.tipoEjeX == TEje::CronVar && (!a.valoresCronVarX || a.valoresCronVarX->empty()))
    throw std::runtime_error("printCompararValores: el eje X es una cronVar y no tiene valores");
  const std::string hoja = nuevaHoja(libro, a.nombreHoja);
  // The first matrix sets the number of steps and chronicles for the whole table. Shorter ones
  // repeat their last row, and longer ones are read only up to this number of steps.
  const int32_t nPasos = static_cast<int32_t>(a.matrices.front()->size());
  const int32_t nCronicas = static_cast<int32_t>(a.matrices.front()->front().size());
  const bool todas = a.tipoValores == TTipoValoresAComparar::tdlcrs;
  const bool xCronVar = a.tipoEjeX == TEje::CronVar;

  std::string linea1 = "# " + a.titulo + " " + a.tituloEjeY + " " + libro.nota;
  if (!a.tituloEjeY2.empty()) linea1 += " Eje2:" + a.tituloEjeY2;
  xf_escribirTexto(libro, linea1);
  xf_nuevaLinea(libro);
  const int32_t r = xf_fila(libro);
  xf_escribirTexto(libro, "paso");
  // Must equal the number of X values each data row writes, otherwise headings and chart series
  // would shift against the data.
  const int32_t nColumnasX = xCronVar && todas ? nCronicas : 1;
  if (xCronVar && todas) {
    for (int32_t j = 1; j <= nCronicas; ++j) xf_escribirTexto(libro, a.nombreCronVarX + "_" + std::to_string(j));
  } else {
    xf_escribirTexto(libro, a.tipoEjeX == TEje::tiempo ? "fecha" : a.tipoEjeX == TEje::PE ? "PE" : a.nombreCronVarX);
  }
  const std::string sufijo = TTipoValoresACompararToShortStringSingular(a.tipoValores, a.p1);
  for (size_t i = 0; i < a.matrices.size(); ++i) {
    const std::string nombre = i < a.nombres.size() ? a.nombres[i] : std::string();
    if (todas) {
      for (int32_t j = 1; j <= nCronicas; ++j) xf_escribirTexto(libro, nombre + "_" + std::to_string(j));
    } else {
      xf_escribirTexto(libro, nombre + "_" + sufijo);
    }
  }
  const int32_t ultimaColumna = xf_columna(libro) - 1;
  xf_nuevaLinea(libro);

  // Wraps the X variable as a one-matrix list so that it goes through the same statistic as the
  // compared variables. The pointer may be null for the other axes, which never read it.
  const TMatrices soloX{a.valoresCronVarX};
  TDAofNReal estad, estadX;
  for (int32_t k = 0; k < nPasos; ++k) {
    estadisticosEnPaso(a, a.matrices, k, nCronicas, estad);
    xf_escribirEntero(libro, k + 1);
    switch (a.tipoEjeX) {
      case TEje::tiempo:
        xf_escribirNReal(libro, a.fechaIni + k * a.durPasoDias);
        break;
      case TEje::PE:
        // The fraction of steps already passed: 4 steps give 0, 0.25, 0.5 and 0.75.
        xf_escribirNReal(libro, static_cast<NReal>(k) / nPasos);
        break;
      case TEje::CronVar:
        estadisticosEnPaso(a, soloX, k, nCronicas, estadX);
        escribirNumeros(libro, estadX);
        break;
    }
    escribirNumeros(libro, estad);
    xf_nuevaLinea(libro);
  }
  if (a.tipoEjeX == TEje::tiempo) formatearColumna(libro, r + 1, r + nPasos, 2, formatoFechas(a.durPasoDias));
  if (!a.graficar) return;

  // The limits stay at 0 for a CronVar axis. For time they run from the first step's date to the
  // last one's, which is nPasos - 1 steps later.
  NReal xMin = 0, xMax = 0;
  std::string tituloEjeX = a.tituloEjeX;
  if (a.tipoEjeX == TEje::tiempo) {
    xMin = a.fechaIni;
    xMax = a.fechaIni + (nPasos - 1) * a.durPasoDias;
  } else if (a.tipoEjeX == TEje::PE) {
    xMax = 1;
    if (tituloEjeX.empty()) tituloEjeX = "PE";
  }
  graficarComparacion(libro, hoja, a, 2, ultimaColumna, r, r + nPasos, xMin, xMax, nColumnasX, tituloEjeX,
                      todas ? nCronicas : 1);
}

}  // namespace zelbar
