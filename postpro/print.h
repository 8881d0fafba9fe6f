// The table writers of the results printers: one tab-separated text table
// and four workbook tables (histogram, global histogram, data matrix,
// comparison of variables), some with a chart built from the table.
//
// Every writer takes a chronicle variable's values as a matrix, one row per
// step and one column per chronicle, with the date of the first step (a day
// number) and the step length in days. Step numbers start at 0 in the text
// table and at 1 in every workbook table. Numbers go into workbook cells in
// general form; dates as day numbers, their column formatted with the
// thread's short date format (" hh" appended for steps shorter than a day).
//
// Positions of probabilities: for a row of n values and a probability p,
// pos(p) = nearest(n p) - 1 (halves to even), kept in 0 .. n - 1; in a row
// sorted downwards the value at pos(p) is exceeded by a fraction p of the
// chronicles. Values at risk are segment averages between consecutive
// positions: 0 .. q1, q1 .. q2, ..., qm .. n - 1 (shared boundaries).
//
// The writers never reorder the caller's values: sorting happens on copies,
// so a later printer of the same variable still sees chronicle order. A
// value-at-risk block without probabilities holds the average of all
// chronicles, as its one header "VaR(0.0-100.0)%" says.
//
// Charts are named "g_" + the sheet name the workbook actually gave the
// table (a taken name gets a suffix), so a chart always reads its own table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"
#include "postpro/excelfile.h"

namespace zelbar {

// The neutral number and date formats (model/auxiliares.h) for the life of
// a scope, released however it ends: what the writers format dates with
// while a template is read, printed and saved.
class TFormatosNeutros {
 public:
  TFormatosNeutros();
  ~TFormatosNeutros();
  TFormatosNeutros(const TFormatosNeutros&) = delete;
  TFormatosNeutros& operator=(const TFormatosNeutros&) = delete;
};

enum class TTipoGrafico : uint8_t { areaApilada, dispersion, linea };
enum class TTipoEje : uint8_t { Primario, Secundario };
enum class TEje : uint8_t { tiempo, PE, CronVar };
enum class TTipoValoresAComparar : uint8_t { prom, desv, pbex, var, tdlcrs };

using TDAOfTTipoGrafico = std::vector<TTipoGrafico>;
using TDAOfTTipoEje = std::vector<TTipoEje>;
using TDAOfTColor = std::vector<TColor>;

inline constexpr const char* rs_probabilidad_acumulada = "Probabilidad Acumulada";
inline constexpr const char* rs_xls_promedio = "Prom";
inline constexpr const char* rs_xls_desviacion_estandar = "DesvE";
inline constexpr const char* rs_xls_probabilidad_de_excedencia = "PE_";
inline constexpr const char* rs_xls_valor_en_riesgo = "VaR_";
inline constexpr const char* rs_xls_todas_las_cronicas = "Todas las crónicas";

// Enumeration texts. The parsers compare exactly and raise EConvertError
// with their message followed by the text.
uint8_t TTipoGraficoToXLConst(TTipoGrafico t);
std::string TTipoGraficoToString(TTipoGrafico t);
TTipoGrafico StringToTTipoGrafico(const std::string& s);
int32_t TTipoEjeToXLConst(TTipoEje t);
std::string TTipoEjeToString(TTipoEje t);
TTipoEje StringToTTipoEje(const std::string& s);
std::string TEjeToXLConst(TEje t);
TEje StringToTEje(const std::string& s);
std::string TTipoValoresACompararToString(TTipoValoresAComparar t);
TTipoValoresAComparar StringToTTipoValoresAComparar(const std::string& s);
std::string TTipoValoresACompararToShortStringSingular(TTipoValoresAComparar t, NReal p);

// Statistics at step k, one value per matrix; a matrix with fewer rows gives
// its last row. varianzasEnPaso is the sample variance (0 below 2 values).
using TMatrices = std::vector<const TMatOfNReal*>;
void promediosEnPaso(const TMatrices& m, int32_t k, TDAofNReal& res);
void varianzasEnPaso(const TMatrices& m, int32_t k, TDAofNReal& res);
void probExcedenciaEnPaso(const TMatrices& m, int32_t k, bool ordenar, NReal p, TDAofNReal& res);
void valorEnRiesgoEnPaso(const TMatrices& m, int32_t k, bool ordenar, NReal p1, NReal p2, TDAofNReal& res);
// Average of v[i1] .. v[i2], both included (the ends taken in order).
NReal promedioTramo(const TDAofNReal& v, int32_t i1, int32_t i2);
// pos(p) for n values, kept in 0 .. n - 1.
int32_t posicionProbabilidad(int32_t n, NReal p);

void printHistogramaTexto(const std::string& archivo, const std::string& nota, const TMatOfNReal& valores,
                          const std::string& titulo, int32_t nPasos, int32_t nCronicas, NReal fechaIni,
                          NReal durPasoDias, int32_t precision, int32_t decimales, bool verCronicas, bool verPromedio,
                          bool ordenar, bool probsAisladas, const TDAofNReal& probs);

// The y-axis scale of a chart, as the printers keep it.
struct TEscalaY {
  bool autoMin = true, autoMax = true;
  NReal min = 0, max = 100;
};

void printHistograma(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                     const std::string& titulo, const std::string& tituloEjeY, int32_t nPasos, int32_t nCronicas,
                     NReal fechaIni, NReal durPasoDias, bool verCronicas, bool verPromedio, bool ordenar,
                     bool probsAisladas, const TDAofNReal& probs, bool graficar, const TEscalaY& escalaY);

// Raises for nClases < 2 or xMax <= xMin.
void printHistogramaGlobal(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                           const std::string& titulo, const std::string& tituloEjeY, NReal xMin, NReal xMax,
                           int32_t nClases);

inline constexpr int32_t kMaxColumnasHoja = 250;

void printMatrizDeDatos(TExcelFile& libro, const std::string& nombreHoja, const TMatOfNReal& valores,
                        const std::string& titulo, const std::string& tituloEjeY, const TDAofString& titulosColumnas,
                        int32_t nPasos, int32_t nCronicas, NReal fechaIni, NReal durPasoDias, bool verPromedio,
                        bool graficar, const TEscalaY& escalaY);

struct TParamsComparacion {
  TTipoValoresAComparar tipoValores = TTipoValoresAComparar::prom;
  NReal p1 = 0;
  bool ordenar = true;
  NReal p2 = 1;
  TDAofString nombres;
  TMatrices matrices;  // not owned; at least one
  NReal fechaIni = 0, durPasoDias = 1;
  std::string nombreCronVarX;
  const TMatOfNReal* valoresCronVarX = nullptr;  // needed for a chronicle-variable x axis
  std::string nombreHoja, titulo;
  bool graficar = false;
  TDAOfTTipoGrafico tipos;
  TDAOfTTipoEje ejes;
  TDAOfTColor colores;
  std::string tituloEjeY, tituloEjeY2, tituloEjeX;
  TEscalaY escalaY, escalaY2;
  TEje tipoEjeX = TEje::tiempo;
};

// "desv" writes the standard deviation (the square root of the variance),
// as its caption says. "tdlcrs" writes every chronicle: the x variable's
// (for a chronicle-variable x axis), then each variable's, headed name +
// "_" + chronicle number; otherwise a chronicle-variable x cell holds the x
// variable's statistic.
void printCompararValores(TExcelFile& libro, const TParamsComparacion& a);

// The type with most series, the lowest one on a tie; dispersion for none.
TTipoGrafico tipoMayoritario(const TDAOfTTipoGrafico& tipos);

}  // namespace zelbar
