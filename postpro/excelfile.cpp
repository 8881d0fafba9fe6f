/*
 * Keeps a workbook as sheets, charts and a single cursor, with functions to write cells, read them
 * back and chart a table. Cell writes and cursor reads act on the active sheet and then move one
 * column to the right, while adding or selecting a sheet takes the cursor back to row 1, column 1.
 * Charting reads its table through the same cursor, so it changes the active sheet and the
 * position. Sheets, and the series named by callers, count from 1.
 */
#include "postpro/excelfile.h"

#include <stdexcept>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/formatos.h"

namespace zelbar {

THoja& TExcelFile::hoja() {
  // hojaActiva counts from 1, so 0 or a number past the last sheet means that none is active.
  if (hojaActiva < 1 || static_cast<size_t>(hojaActiva) > hojas.size())
    throw std::logic_error("TExcelFile: no hay hoja activa");
  return *hojas[static_cast<size_t>(hojaActiva) - 1];
}

// A run of separators becomes one underscore, leading ones are dropped and other characters
// vanish: "Bus - 1 (kV)" gives "Bus_1_kV". The cut to the maximum length comes last.
std::string xf_normalizarNombreHoja(const std::string& s) {
  std::string r;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      r += ch;
    } else if (c == ' ' || c == '$' || c == '-' || c == '.' || c == ':' || c == '_') {
      if (!r.empty() && r.back() != '_') r += '_';
    }
  }
  if (r.size() > kLargoMaxNombreHoja) r.resize(kLargoMaxNombreHoja);
  return r;
}

namespace {

// Returns the position from 1, or 0 when there is none. The comparison is exact, so the name must
// already be normalised.
int32_t buscarHoja(const TExcelFile& xf, const std::string& nombre) {
  for (size_t k = 0; k < xf.hojas.size(); ++k)
    if (xf.hojas[k]->nombre == nombre) return static_cast<int32_t>(k) + 1;
  return 0;
}

TGrafico& graficoParaPropiedades(TExcelFile& xf, const std::string& nombre) {
  TGrafico* g = xf_buscarGrafico(xf, nombre);
  if (!g) throw std::runtime_error("Error: xf_aplicarPropiedadesAGrafic Gráfico(" + nombre + ") NO ENCONTRADO ");
  return *g;
}

void aplicarEjeY(TEjeGrafico& eje, const TPropiedadesEjeY& p) {
  eje.titulo = p.titulo;
  eje.autoMin = p.autoMin;
  eje.autoMax = p.autoMax;
  eje.minUsuario = p.min;
  eje.maxUsuario = p.max;
}

// The common part of the two chart builders: the range checked, the sheet
// selected, one series per column in column order.
std::string graficarRango(TExcelFile& xf, const std::string& nombreHoja, int32_t columna1, int32_t columna2,
                          int32_t fila1, int32_t fila2, int32_t nX, bool soloMarcadores) {
  // Both column limits are included, but fila1 holds the series names and the data start one row
  // below. Columns 1 to 3 with rows 1 to 5 give 3 series of 4 values.
  const int32_t nSeries = columna2 - columna1 + 1;
  const int32_t nDatos = fila2 - fila1;
  if (nSeries < 1 || nDatos < 1)
    throw std::runtime_error("xf_graficar .... error de rango: nSeries: " + std::to_string(nSeries) +
                             " , nDatos: " + std::to_string(nDatos));
  // At least one x column is required, since the y series point to one and their rotation divides
  // by the number of them.
  if (nX < 1 || nX > nSeries)
    throw std::runtime_error("xf_graficarVariosX .... error de rango: nX: " + std::to_string(nX) +
                             " , nSeries: " + std::to_string(nSeries));
  // A chart of another sheet's table would be silently wrong.
  if (!xf_seleccionarHoja(xf, nombreHoja))
    throw std::runtime_error("xf_graficar .... no existe la hoja: " + nombreHoja);
  // The chart stays local until it is complete, so a cell that does not convert throws without
  // leaving a partial chart in xf.
  auto g = std::make_unique<TGrafico>("g_" + nombreHoja, xf.nota, 2, 0);
  std::vector<TSerieGrafico*> xs;
  size_t m = 0;
  for (int32_t k = 0; k < nSeries; ++k) {
    const int32_t c = columna1 + k;
    const std::string nombre = xf_leerTextoEn(xf, fila1, c);
    TDAofNReal valores(static_cast<size_t>(nDatos));
    for (int32_t i = 0; i < nDatos; ++i) valores[static_cast<size_t>(i)] = xf_leerNRealEn(xf, fila1 + 1 + i, c);
    // The format of the first data cell stands for the whole column.
    const std::string formato = xf_leerFormato(xf, fila1 + 1, c);
    // The first nX columns become x series and the rest take them in turn: with nX = 2 and five
    // columns, columns 3, 4 and 5 use x series 1, 2 and 1.
    if (k < nX) {
      xs.push_back(g->agregarSerie(
          std::make_unique<TSerieGrafico>(nombre, std::move(valores), nullptr, g.get(), formato, true)));
      continue;
    }
    auto s = std::make_unique<TSerieGrafico>(nombre, std::move(valores), xs[m], g.get(), formato, false);
    m = (m + 1) % xs.size();
    if (soloMarcadores) {
      // A line width of 0 leaves just the markers.
      s->anchoLinea = 0;
      s->medioMarcador = 3;
      s->anchoMarcador = 1;
    }
    g->agregarSerie(std::move(s));
  }
  return xf_agregarGrafico(xf, std::move(g))->nombre;
}

}  // namespace

void xf_agregarHoja(TExcelFile& xf, const std::string& nombre) {
  const std::string base = xf_normalizarNombreHoja(nombre);
  std::string n = base;
  // A name already taken gets _2, then _3 and so on until one is free. The base is shortened first
  // so that the suffix still fits within the maximum length.
  for (int32_t k = 2; buscarHoja(xf, n) != 0; ++k) {
    const std::string sufijo = "_" + std::to_string(k);
    n = base.substr(0, kLargoMaxNombreHoja - sufijo.size()) + sufijo;
  }
  xf.hojas.push_back(std::make_unique<THoja>(n));
  xf.hojaActiva = static_cast<int32_t>(xf.hojas.size());
  xf.fila = xf.columna = 1;
}

bool xf_seleccionarHoja(TExcelFile& xf, const std::string& nombre) {
  // The name goes through the same normalisation as when the sheet was added, so the original
  // spelling finds it. When nothing matches, the active sheet and the cursor stay as they were.
  const int32_t k = buscarHoja(xf, xf_normalizarNombreHoja(nombre));
  if (k == 0) return false;
  xf.hojaActiva = k;
  xf.fila = xf.columna = 1;
  return true;
}

void xf_activarHoja(TExcelFile& xf, int32_t k) {
  if (k < 1 || static_cast<size_t>(k) > xf.hojas.size())
    throw std::out_of_range("xf_activarHoja: no hay hoja " + std::to_string(k));
  xf.hojaActiva = k;
  xf.fila = xf.columna = 1;
}

void xf_seleccionarHojaEn(TExcelFile& xf, const std::string& nombre, int32_t f, int32_t c) {
  xf_seleccionarHoja(xf, nombre);
  xf_irA(xf, f, c);
}

void xf_irA(TExcelFile& xf, int32_t f, int32_t c) {
  xf.fila = f;
  xf.columna = c;
}

int32_t xf_fila(const TExcelFile& xf) { return xf.fila; }
int32_t xf_columna(const TExcelFile& xf) { return xf.columna; }

void xf_escribirTexto(TExcelFile& xf, const std::string& s) {
  // Without an active sheet hoja() throws here, before the cursor moves.
  xf.hoja().fijarTexto(xf.fila, xf.columna, s);
  ++xf.columna;
}

void xf_escribirNReal(TExcelFile& xf, NReal x) {
  xf.hoja().fijarNReal(xf.fila, xf.columna, x);
  ++xf.columna;
}

void xf_escribirEntero(TExcelFile& xf, int64_t i) {
  xf.hoja().fijarEntero(xf.fila, xf.columna, i);
  ++xf.columna;
}

void xf_nuevaLinea(TExcelFile& xf) {
  ++xf.fila;
  xf.columna = 1;
}

void xf_escribirLinea(TExcelFile& xf, const std::string& s) {
  xf_escribirTexto(xf, s);
  xf_nuevaLinea(xf);
}

std::string xf_leerTextoCursor(TExcelFile& xf) {
  std::string s = xf.hoja().leerTexto(xf.fila, xf.columna);
  ++xf.columna;
  return s;
}

NReal xf_leerNReal(TExcelFile& xf) {
  // The cursor has moved on by the time the text is converted, so a failed conversion still leaves
  // it one column further.
  const std::string s = xf_leerTextoCursor(xf);
  NReal x;
  // Plain numbers are tried first, so -5 or 1E-10 is never taken for a date because of its dash.
  if (TryStrToFloat(s, x)) return x;
  const size_t guion = s.find('-');
  const size_t barra = s.find('/');
  // A failure in either date reader is absorbed, so the caller gets the one EConvertError below
  // with the cell's text in it. If the ISO reader throws, the slash form is not tried.
  try {
    // Positions counted from 1: a "-" at 5 or later is past a year.
    if (guion != std::string::npos && guion >= 4) return isoStringToDateTime(s);
    // A slash in first place cannot follow a day or month, so it is refused.
    if (barra != std::string::npos && barra >= 1) return stringToDateTime(s);
  } catch (const std::exception&) {
  }
  throw EConvertError("Error de conversión: *" + s + "* no es un NReal");
}

std::string xf_leerTextoEn(TExcelFile& xf, int32_t f, int32_t c) {
  xf_irA(xf, f, c);
  return xf_leerTextoCursor(xf);
}

NReal xf_leerNRealEn(TExcelFile& xf, int32_t f, int32_t c) {
  xf_irA(xf, f, c);
  return xf_leerNReal(xf);
}

std::string xf_leerFormato(TExcelFile& xf, int32_t f, int32_t c) { return xf.hoja().leerFormato(f, c); }

// The range stays until it is replaced, so several formats can be applied to it in succession.
void xf_fijarRango(TExcelFile& xf, int32_t f1, int32_t c1, int32_t f2, int32_t c2) { xf.rango = {f1, c1, f2, c2}; }

void xf_formatearRango(TExcelFile& xf, const std::string& formato) {
  xf.hoja().fijarFormato(xf.rango[0], xf.rango[1], xf.rango[2], xf.rango[3], formato);
}

TGrafico* xf_agregarGrafico(TExcelFile& xf, std::unique_ptr<TGrafico> grafico) {
  xf.graficos.push_back(std::move(grafico));
  // The workbook owns the chart. The pointer stays valid as more are added, because the vector
  // moves the unique_ptrs and not the charts.
  return xf.graficos.back().get();
}

TGrafico* xf_buscarGrafico(TExcelFile& xf, const std::string& nombre) {
  // When charts share a name, the one added first is returned.
  for (const auto& g : xf.graficos)
    if (g->nombre == nombre) return g.get();
  return nullptr;
}

std::string xf_graficar(TExcelFile& xf, const std::string& nombreHoja, int32_t columna1, int32_t columna2,
                        int32_t fila1, int32_t fila2) {
  // The first column is the x series for all the others. The returned name is the key that the
  // property functions take.
  return graficarRango(xf, nombreHoja, columna1, columna2, fila1, fila2, 1, false);
}

std::string xf_graficarVariosX(TExcelFile& xf, const std::string& nombreHoja, int32_t columna1, int32_t columna2,
                               int32_t fila1, int32_t fila2, int32_t nX) {
  return graficarRango(xf, nombreHoja, columna1, columna2, fila1, fila2, nX, true);
}

void xf_aplicarPropiedadesAGrafic(TExcelFile& xf, const std::string& nombreGrafico, uint8_t tipo,
                                  const std::string& titulo, const TPropiedadesEjeY& ejeY1,
                                  const TPropiedadesEjeX& ejeX, const TPropiedadesEjeY& ejeY2) {
  TGrafico& g = graficoParaPropiedades(xf, nombreGrafico);
  g.tipoSerieDefecto = tipo;
  g.titulo = titulo;
  g.ejeX.titulo = ejeX.titulo;
  g.ejeX.minUsuario = ejeX.min;
  g.ejeX.maxUsuario = ejeX.max;
  aplicarEjeY(g.ejeY1, ejeY1);
  aplicarEjeY(g.ejeY2, ejeY2);
}

void xf_aplicarPropiedadesASerie(TExcelFile& xf, const std::string& nombreGrafico, int32_t kSerie, uint8_t tipo,
                                 int32_t eje, TColor color, TColor colorRelleno) {
  TGrafico& g = graficoParaPropiedades(xf, nombreGrafico);
  if (kSerie < 1 || static_cast<size_t>(kSerie) > g.seriesY.size())
    throw std::out_of_range("xf_aplicarPropiedadesASerie: el gráfico " + nombreGrafico + " no tiene la serie " +
                            std::to_string(kSerie));
  TSerieGrafico& s = *g.seriesY[static_cast<size_t>(kSerie) - 1];
  s.tipo = tipo;
  // Callers number the axes from 1, the series from 0: 2 becomes 1, and anything below 1 falls to
  // the first axis.
  s.eje = eje < 1 ? 0 : eje - 1;
  // kColorSinCambio keeps the present colours; any other value sets series, line and marker
  // together, while the marker's fill is decided separately.
  if (color != kColorSinCambio) s.color = s.colorLinea = s.colorMarcador = color;
  if (colorRelleno != kColorSinCambio) s.colorRellenoMarcador = colorRelleno;
}

}  // namespace zelbar
