// The workbook the printers write their tables into: named sheets of text
// cells, a cursor that writing advances cell by cell, a current range and
// the charts made from sheet ranges. Every number is kept as text.
//
// The chart operations act on the workbook they are given (the one being
// printed); there is no process-wide current workbook.
//
// Sheet names keep ASCII letters and digits, turn blanks and "$-.:_" into a
// single "_" (never first) and are cut to 25 bytes; every operation taking a
// sheet name normalises it. A new sheet whose name is taken is renamed
// name_2, name_3, ... (the name cut so that the whole keeps 25 bytes), so a
// table never lands in another one's sheet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postpro/graficador.h"
#include "postpro/tiposbasicosplanilla.h"

namespace zelbar {

inline constexpr size_t kLargoMaxNombreHoja = 25;

class TExcelFile {
 public:
  std::string nota;
  std::vector<std::unique_ptr<THoja>> hojas;
  std::vector<std::unique_ptr<TGrafico>> graficos;
  int32_t hojaActiva = 0;  // 1-based; 0 before the first sheet
  int32_t fila = 1, columna = 1;
  std::array<int32_t, 4> rango{1, 1, 1, 1};  // first row, first column, last row, last column

  // The active sheet; raises when there is none.
  THoja& hoja();
};

std::string xf_normalizarNombreHoja(const std::string& s);
void xf_agregarHoja(TExcelFile& xf, const std::string& nombre);
bool xf_seleccionarHoja(TExcelFile& xf, const std::string& nombre);
void xf_activarHoja(TExcelFile& xf, int32_t k);
void xf_seleccionarHojaEn(TExcelFile& xf, const std::string& nombre, int32_t f, int32_t c);
void xf_irA(TExcelFile& xf, int32_t f, int32_t c);
int32_t xf_fila(const TExcelFile& xf);
int32_t xf_columna(const TExcelFile& xf);
void xf_escribirTexto(TExcelFile& xf, const std::string& s);
void xf_escribirNReal(TExcelFile& xf, NReal x);
void xf_escribirEntero(TExcelFile& xf, int64_t i);
void xf_nuevaLinea(TExcelFile& xf);
void xf_escribirLinea(TExcelFile& xf, const std::string& s);
std::string xf_leerTextoCursor(TExcelFile& xf);
// A number, else an ISO date-time (first "-" at position 5 or later), else a
// date in the calling thread's format (first "/" at position 2 or later);
// dates as day numbers. Raises EConvertError otherwise.
NReal xf_leerNReal(TExcelFile& xf);
std::string xf_leerTextoEn(TExcelFile& xf, int32_t f, int32_t c);
NReal xf_leerNRealEn(TExcelFile& xf, int32_t f, int32_t c);
std::string xf_leerFormato(TExcelFile& xf, int32_t f, int32_t c);
void xf_fijarRango(TExcelFile& xf, int32_t f1, int32_t c1, int32_t f2, int32_t c2);
void xf_formatearRango(TExcelFile& xf, const std::string& formato);
TGrafico* xf_agregarGrafico(TExcelFile& xf, std::unique_ptr<TGrafico> grafico);
TGrafico* xf_buscarGrafico(TExcelFile& xf, const std::string& nombre);

// A chart "g_" + nombreHoja (as passed) of the columns columna1 .. columna2:
// row fila1 holds the series names, rows fila1 + 1 .. fila2 the values; the
// first column is the x series. Returns its name.
std::string xf_graficar(TExcelFile& xf, const std::string& nombreHoja, int32_t columna1, int32_t columna2,
                        int32_t fila1, int32_t fila2);
// The first nX columns are x series; the y series take them in turn and are
// drawn as markers only.
std::string xf_graficarVariosX(TExcelFile& xf, const std::string& nombreHoja, int32_t columna1, int32_t columna2,
                               int32_t fila1, int32_t fila2, int32_t nX);

struct TPropiedadesEjeY {
  std::string titulo;
  bool autoMin = true, autoMax = true;
  NReal min = 0, max = 0;
};
struct TPropiedadesEjeX {
  std::string titulo;
  NReal min = 0, max = 0;
};

void xf_aplicarPropiedadesAGrafic(TExcelFile& xf, const std::string& nombreGrafico, uint8_t tipo,
                                  const std::string& titulo, const TPropiedadesEjeY& ejeY1,
                                  const TPropiedadesEjeX& ejeX, const TPropiedadesEjeY& ejeY2);
// kSerie and eje are 1-based; kColorSinCambio leaves a colour as it is.
void xf_aplicarPropiedadesASerie(TExcelFile& xf, const std::string& nombreGrafico, int32_t kSerie, uint8_t tipo,
                                 int32_t eje, TColor color, TColor colorRelleno);

}  // namespace zelbar
