// The table writers: positions and statistics computed by hand, the text
// table byte for byte, the workbook layouts and their charts.
#include "postpro/print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "model/auxiliares.h"
#include "model/fechas.h"
#include "numerics/formatos.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;

// The neutral formats (yyyy-MM-dd dates) for the length of a test.
class FormatosNeutros : public ::testing::Test {
  // gtest builds a new fixture for each TEST_F, so the member's constructor and destructor bracket
  // the test body. A test that compares date or number text has to use this fixture.
  TFormatosNeutros formatos_;
};

// nPasos rows of 1 .. nCronicas, shuffled the same way in every row.
TMatOfNReal uno_a_n(int32_t nPasos, int32_t nCronicas) {
  TMatOfNReal m(static_cast<size_t>(nPasos), TDAofNReal(static_cast<size_t>(nCronicas)));
  // The step 37 visits n different values when it shares no factor with n, as with the 100, 250
  // and 600 used here. For n = 100 the row begins 1, 38, 75, 12. With n a multiple of 37 values
  // would repeat and the hand-computed means would no longer hold.
  for (auto& fila : m)
    for (int32_t j = 0; j < nCronicas; ++j) fila[static_cast<size_t>(j)] = (j * 37) % nCronicas + 1;
  return m;
}

// Reads the workbook's current sheet, the one printed last, so the checks on a sheet must come
// before the next print call. Rows and columns count from 1: title in row 1, headings in row 2,
// first step in row 3.
std::string celda(TExcelFile& xf, int32_t f, int32_t c) { return xf.hoja().leerTexto(f, c); }

TEST(Estadisticos, PositionsVarianceAndSegments) {
  const struct {
    int32_t n;
    NReal p;
    int32_t pos;
  } casos[] = {{100, 0.05, 4}, {100, 0.005, 0}, {100, 0.015, 1}, {100, 0.025, 1}, {100, 1.0, 99}, {100, 1.5, 99}};
  // The position is nearest(n * p) - 1, held within 0 .. n - 1. Halves go to the even number: 1.5
  // gives 2 and position 1, and 2.5 also gives 2 and position 1. 0.5 gives 0, which would be -1
  // and is raised to 0; p = 1.5 is cut to 99.
  for (const auto& c : casos) EXPECT_EQ(posicionProbabilidad(c.n, c.p), c.pos) << c.n << " " << c.p;

  const TMatOfNReal a{{1, 2, 3}}, b{{5}}, c{{2, 4, 6}, {1, 1, 1}};
  TDAofNReal r;
  // The divisor is n - 1: 1, 2, 3 gives 2 / 2 = 1 and 2, 4, 6 gives 8 / 2 = 4. A single value has
  // to give 0 and not the 0 / 0 of the plain formula. Matrices of different widths may be mixed in
  // one call.
  varianzasEnPaso({&a, &b, &c}, 0, r);
  EXPECT_EQ(r, (TDAofNReal{1, 0, 4}));  // the variance, not its root
  // r still holds three results from the call before; the comparison with a one-element list also
  // checks that the old contents are replaced.
  varianzasEnPaso({&c}, 7, r);          // past the end: the last row
  EXPECT_EQ(r, (TDAofNReal{0}));
  promediosEnPaso({&a, &c}, 0, r);
  EXPECT_EQ(r, (TDAofNReal{2, 4}));

  // Ten values 9 .. 0 unsorted; positions 0 .. trunc(9 * 0.5) = 4 of the
  // descending order are 9 .. 5.
  const TMatOfNReal diez{{3, 9, 0, 5, 1, 8, 2, 7, 4, 6}};
  // The result is the mean over both end positions: (9 + 8 + 7 + 6 + 5) / 5 = 7.
  valorEnRiesgoEnPaso({&diez}, 0, true, 0, 0.5, r);
  EXPECT_DOUBLE_EQ(r[0], 7.0);
  probExcedenciaEnPaso({&diez}, 0, true, 0.2, r);  // pos 1: the second largest
  EXPECT_DOUBLE_EQ(r[0], 8.0);
  // Position 1 of the row as given holds 9, whereas position 1 of the sorted row holds 8, so the
  // two calls tell the sort flag apart.
  probExcedenciaEnPaso({&diez}, 0, false, 0.2, r);  // unsorted: as it stands
  EXPECT_DOUBLE_EQ(r[0], 9.0);
  EXPECT_EQ(diez[0][0], 3);  // copies only
}

TEST(Enumeraciones, TextsAndMajority) {
  EXPECT_EQ(StringToTTipoGrafico("Area apilada"), TTipoGrafico::areaApilada);
  EXPECT_EQ(StringToTTipoGrafico("Dispersión"), TTipoGrafico::dispersion);
  EXPECT_EQ(StringToTTipoGrafico("dis"), TTipoGrafico::dispersion);
  // This long text is refused here, although comparison lines of versions 0 and 1 do accept it.
  // The older spelling must stay confined to reading those versions.
  EXPECT_THROW(StringToTTipoGrafico("Líneas"), EConvertError);
  EXPECT_EQ(StringToTTipoEje("Secundario"), TTipoEje::Secundario);
  // Case matters: "pri" is the short form that printer lines use, and "Pri" is neither that nor
  // the full name. The same holds for "pe" against "PE" below.
  EXPECT_THROW(StringToTTipoEje("Pri"), EConvertError);
  EXPECT_EQ(StringToTEje("CronVar"), TEje::CronVar);
  EXPECT_THROW(StringToTEje("pe"), EConvertError);
  EXPECT_EQ(StringToTTipoValoresAComparar("Todas las crónicas"), TTipoValoresAComparar::tdlcrs);
  EXPECT_EQ(StringToTTipoValoresAComparar("desv"), TTipoValoresAComparar::desv);
  try {
    StringToTTipoValoresAComparar("media");
    // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the test,
    // so the remaining checks still run.
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "uPrintCronVars.StringToTTipoValoresAComparar: tipo de gráfico desconocido media");
  }
  // The probability is a fraction and the caption shows it as a percentage with two decimals, so
  // 0.125 becomes 12.50%.
  EXPECT_EQ(TTipoValoresACompararToShortStringSingular(TTipoValoresAComparar::pbex, 0.05), "PE_ 5.00%");
  EXPECT_EQ(TTipoValoresACompararToShortStringSingular(TTipoValoresAComparar::var, 0.125), "VaR_ 12.50%");

  using T = TTipoGrafico;
  // The first list is a two-to-two tie that begins with dispersion, so neither "first one wins"
  // nor "dispersion on a tie" would pass. An empty list must still give a usable type.
  const std::pair<TDAOfTTipoGrafico, T> casos[] = {
      {{T::dispersion, T::areaApilada, T::areaApilada, T::dispersion}, T::areaApilada},
      {{T::dispersion, T::dispersion, T::areaApilada}, T::dispersion},
      {{}, T::dispersion},
  };
  for (const auto& [tipos, esperado] : casos) EXPECT_EQ(tipoMayoritario(tipos), esperado);
}

TEST_F(FormatosNeutros, TextTableByteForByte) {
  CarpetaTemporal tmp;
  const TMatOfNReal v{{1, 4, 2, 3}, {0, 8, 4, -4}};
  const NReal dia = EncodeDate(2020, 1, 1);
  // The four flags stand for chronicles, average, sorting and isolated probabilities. With the
  // last one false the probabilities bound segments that share their end: in the first row (4 + 3)
  // / 2 = 3.5 and (3 + 2 + 1) / 3 = 2. The closing 100% segment is added by the writer, not passed
  // in.
  printHistogramaTexto(tmp / "h", "nota", v, "Titulo", 2, 4, dia, 1, 12, 2, true, true, true, false, {0.5});
  // Sorted rows 4 3 2 1 and 8 4 0 -4; pos(0.5) = 1: segments 0..1 and 1..3.
  EXPECT_EQ(leerArchivo(tmp / "h_rpex.xlt"),
            "# Titulo nota\n"
            "paso\t\t  25.0%\t  50.0%\t  75.0%\t 100.0%\t\t\tProm\tVaR50.0%\tVaR100.0%\n"
            "0\t2020-01-01\t4.00\t3.00\t2.00\t1.00\t\t2020-01-01\t2.50\t3.50\t2.00\n"
            "1\t2020-01-02\t8.00\t4.00\t0.00\t-4.00\t\t2020-01-02\t2.00\t6.00\t0.00\n"
            "\n");
  EXPECT_EQ(v[0][1], 4);  // the caller's order stays

  // Isolated probabilities, no chronicles; a name with a "." is kept; half
  // a day a step shows the time.
  printHistogramaTexto(tmp / "h.txt", "n", v, "T", 2, 4, dia, 0.5, 12, 1, false, false, false, true, {0.25, 0.5});
  EXPECT_EQ(leerArchivo(tmp / "h.txt"),
            "# T n\n"
            "paso\t\t\tPE25.0%\tPE50.0%\n"
            "0\t\t2020-01-01\t1.0\t4.0\n"
            "1\t\t2020-01-01 12:00:00\t0.0\t8.0\n"
            "\n");

  // Chronicles only: no block.
  printHistogramaTexto(tmp / "c", "n", v, "T", 1, 4, dia, 1, 12, 0, true, false, false, true, {});
  EXPECT_EQ(leerArchivo(tmp / "c_rpex.xlt"),
            "# T n\npaso\t\t  25.0%\t  50.0%\t  75.0%\t 100.0%\n0\t2020-01-01\t1\t4\t2\t3\n\n");

  // Value at risk with two probabilities over 100 chronicles.
  printHistogramaTexto(tmp / "var", "n", uno_a_n(1, 100), "T", 1, 100, dia, 1, 12, 1, false, false, true, false,
                       {0.05, 0.5});
  // Sorted values are 100 .. 1 and the bounds are trunc(99 * 0.05) = 4 and trunc(99 * 0.5) = 49.
  // The means are 98 for 100 .. 96, 73.5 for 96 .. 51 and 26 for 51 .. 1.
  const std::string t = leerArchivo(tmp / "var_rpex.xlt");
  EXPECT_NE(t.find("paso\t\t\tVaR5.0%\tVaR50.0%\tVaR100.0%\n0\t\t2020-01-01\t98.0\t73.5\t26.0\n"), std::string::npos)
      << t;
}

TEST_F(FormatosNeutros, WorkbookHistogram) {
  TExcelFile xf;
  xf.nota = "nota";
  const NReal dia = EncodeDate(2020, 1, 1);
  const TMatOfNReal v = uno_a_n(3, 100);
  printHistograma(xf, "Costo total", v, "Costo", "USD", 3, 100, dia, 7, false, true, true, false, {0.05, 0.5}, true,
                  {});
  // The space becomes an underscore in the sheet name, and the chart takes its name from that
  // changed text.
  EXPECT_EQ(xf.hoja().nombre, "Costo_total");
  EXPECT_EQ(celda(xf, 1, 1), "# Costo USD nota");
  // Without chronicles the second column stays empty as a separator and the third holds the dates
  // under a blank heading.
  const TDAofString cabecera{"paso", "", "", "Prom", "VaR(0.0-5.0)%", "VaR(5.0-50.0)%", "VaR(50.0-100.0)%"};
  for (size_t c = 0; c < cabecera.size(); ++c) EXPECT_EQ(celda(xf, 2, static_cast<int32_t>(c) + 1), cabecera[c]);
  // Rows 100 .. 1 sorted: positions 0..4, 4..49, 49..99.
  const TDAofString fila3{"3", "", FloatToStr(dia + 14), "50.5", "98", "73.5", "26"};
  for (size_t c = 0; c < fila3.size(); ++c) EXPECT_EQ(celda(xf, 5, static_cast<int32_t>(c) + 1), fila3[c]);
  EXPECT_EQ(xf.hoja().leerFormato(3, 3), "yyyy-MM-dd");
  // The date format belongs to the data rows; the heading above them must keep none.
  EXPECT_EQ(xf.hoja().leerFormato(2, 3), "");
  EXPECT_EQ(v[0][0], 1);  // the caller's order stays
  ASSERT_EQ(xf.graficos.size(), 1u);
  EXPECT_EQ(xf.graficos[0]->nombre, "g_Costo_total");
  EXPECT_EQ(xf.graficos[0]->seriesY.size(), 4u);  // Prom and three segments over the dates
  EXPECT_EQ(xf.graficos[0]->seriesX[0]->valores, (TDAofNReal{dia, dia + 7, dia + 14}));

  // Isolated probabilities with the chronicles, steps of an hour; the same
  // sheet name again goes to a sheet of its own.
  printHistograma(xf, "Costo total", TMatOfNReal{{2, 1}}, "C", "", 1, 2, dia, 1.0 / 24, true, false, false, true, {0.5},
                  false, {});
  // A repeated name gets a number added, so the earlier sheet is not overwritten and hoja() moves
  // on to the new one.
  EXPECT_EQ(xf.hoja().nombre, "Costo_total_2");
  // With chronicles and a block there are two date columns, 2 and 6, with an empty column between
  // the parts. Sorting is off, and position nearest(2 * 0.5) - 1 = 0 picks 2.
  const TDAofString fila{"1", FloatToStr(dia), "2", "1", "", FloatToStr(dia), "2"};
  for (size_t c = 0; c < fila.size(); ++c) EXPECT_EQ(celda(xf, 3, static_cast<int32_t>(c) + 1), fila[c]);
  // A chronicle's heading is its rank over the count, here 1 / 2, written as a plain number.
  EXPECT_EQ(celda(xf, 2, 3), "0.5");
  EXPECT_EQ(celda(xf, 2, 7), "Pe50.0%");
  // Steps shorter than a day add the hour to the format. It is the date column beside the block
  // that carries it, not the one beside the chronicles.
  EXPECT_EQ(xf.hoja().leerFormato(3, 6), "yyyy-MM-dd hh");
  EXPECT_EQ(xf.hoja().leerFormato(3, 2), "");

  // Value at risk asked with no probabilities: one column, the mean.
  printHistograma(xf, "sin", TMatOfNReal{{2, 4, 9}}, "C", "", 1, 3, dia, 1, false, true, true, false, {}, false, {});
  // With no bounds the one segment runs over the whole row: (2 + 4 + 9) / 3 = 5.
  EXPECT_EQ(celda(xf, 2, 5), "VaR(0.0-100.0)%");
  EXPECT_EQ(celda(xf, 3, 5), "5");
}

TEST(HistogramaGlobal, ClassesAndCumulativeColumn) {
  TExcelFile xf;
  // 11 points over 0 .. 100 lie 10 apart, and a value falls to the point at or below it: 99.9 goes
  // to class 9. Values outside the range are counted in the end classes, -5 in 0 and 150 in 10, so
  // the last row still reaches 1.
  printHistogramaGlobal(xf, "g", TMatOfNReal{{100, 99.9, -5, 150, 50}}, "T", "Y", 0, 100, 11);
  EXPECT_EQ(celda(xf, 2, 1), "T");
  EXPECT_EQ(celda(xf, 2, 2), "Probabilidad Acumulada");
  // Classes 10, 9, 0, 10 and 5, a fifth each.
  const NReal acumulado[] = {0.2, 0.2, 0.2, 0.2, 0.2, 0.4, 0.4, 0.4, 0.4, 0.6, 1.0};
  for (int32_t k = 0; k < 11; ++k) {
    EXPECT_DOUBLE_EQ(std::stod(celda(xf, 3 + k, 1)), 10.0 * k);
    // A fifth has no exact binary form, so sums of fifths are compared with a tolerance.
    EXPECT_NEAR(std::stod(celda(xf, 3 + k, 2)), acumulado[k], 1e-12) << k;
    EXPECT_EQ(xf.hoja().leerFormato(3 + k, 2), "0%");
  }
  // The eleven classes fill rows 3 to 13, and nothing may follow them.
  EXPECT_EQ(celda(xf, 14, 1), "");
  // The spacing is the range over n - 1, so one point, equal limits or reversed limits cannot
  // define classes. Each case breaks a single condition, which shows that they are tested
  // separately.
  for (const auto& [n, lo, hi] : {std::tuple{1, 0.0, 1.0}, std::tuple{5, 2.0, 2.0}, std::tuple{5, 3.0, 1.0}})
    EXPECT_THROW(printHistogramaGlobal(xf, "x", TMatOfNReal{{1}}, "T", "Y", lo, hi, n), std::runtime_error);
}

TEST_F(FormatosNeutros, DataMatrixSheets) {
  const NReal dia = EncodeDate(2021, 3, 1);
  TExcelFile xf;
  // A sheet takes at most 250 chronicles, so 600 are split 250, 250 and 100, with the part number
  // added to the sheet name.
  printMatrizDeDatos(xf, "M", uno_a_n(2, 600), "T", "Y", {"a", "b"}, 2, 600, dia, 1, true, true, {});
  ASSERT_EQ(xf.hojas.size(), 3u);
  const int32_t columnas[] = {250, 250, 100};
  for (size_t s = 0; s < 3; ++s) {
    THoja& h = *xf.hojas[s];
    EXPECT_EQ(h.nombre, "M_" + std::to_string(s + 1));
    // Two columns precede the chronicles, so the last one stands at count + 2. Numbering runs on
    // across sheets: 250, 500, 600.
    EXPECT_EQ(h.leerTexto(2, columnas[s] + 2), "Col_" + std::to_string(250 * s + columnas[s]));
    EXPECT_EQ(h.leerTexto(2, columnas[s] + 3), "Prom");
    EXPECT_EQ(h.leerTexto(2, columnas[s] + 4), "");
  }
  EXPECT_EQ(xf.hojas[0]->leerTexto(2, 3), "a");
  EXPECT_EQ(xf.hojas[0]->leerTexto(2, 5), "Col_3");
  // The average of a part divides by every chronicle: sheet 3 holds 100 of
  // the values 1 .. 600.
  NReal suma = 0;
  // Dividing by 600 makes the averages of the parts add up to the average of the whole step.
  // Dividing by the 100 values on this sheet would break that.
  for (int32_t c = 3; c < 103; ++c) suma += std::stod(xf.hojas[2]->leerTexto(3, c));
  EXPECT_DOUBLE_EQ(std::stod(xf.hojas[2]->leerTexto(3, 103)), suma / 600);
  // A chart was asked for, but a matrix split over several sheets gets none; the single sheet
  // below, printed with the same flags, gets one.
  EXPECT_TRUE(xf.graficos.empty());

  TExcelFile uno;
  // Exactly 250 chronicles is the limit case: one sheet and no part number. The average (1 + 250)
  // / 2 = 125.5 comes after them in column 253.
  printMatrizDeDatos(uno, "M", uno_a_n(2, 250), "T", "Y", {}, 2, 250, dia, 1, true, true, {});
  ASSERT_EQ(uno.hojas.size(), 1u);
  EXPECT_EQ(uno.hoja().nombre, "M");
  EXPECT_EQ(uno.hoja().leerTexto(3, 1), "1");
  EXPECT_EQ(uno.hoja().leerTexto(4, 2), FloatToStr(dia + 1));
  EXPECT_EQ(uno.hoja().leerFormato(4, 2), "yyyy-MM-dd");
  EXPECT_DOUBLE_EQ(std::stod(uno.hoja().leerTexto(3, 253)), 125.5);
  ASSERT_EQ(uno.graficos.size(), 1u);
  // One series for each of the 250 chronicles and one for the average.
  EXPECT_EQ(uno.graficos[0]->seriesY.size(), 251u);
}

TEST_F(FormatosNeutros, Comparisons) {
  const NReal dia = EncodeDate(2020, 1, 1);
  const TMatOfNReal a{{2, 4, 6}, {1, 2, 3}}, b{{10, 20, 30}, {0, 0, 0}}, x{{7, 8, 9}, {5, 5, 5}};
  // nombres, matrices, tipos, ejes and colores run in parallel, one entry per variable. The
  // matrices are held by pointer and must outlive the print calls.
  TParamsComparacion p;
  p.tipoValores = TTipoValoresAComparar::desv;
  p.nombres = {"a", "b"};
  p.matrices = {&a, &b};
  p.fechaIni = dia;
  p.nombreHoja = "cmp";
  p.titulo = "T";
  p.tituloEjeY = "Y";
  p.tituloEjeY2 = "Y2";
  p.graficar = true;
  p.tipos = {TTipoGrafico::areaApilada, TTipoGrafico::dispersion};
  p.ejes = {TTipoEje::Primario, TTipoEje::Secundario};
  p.colores = {kRojo, kColorSinCambio};
  TExcelFile xf;
  printCompararValores(xf, p);
  EXPECT_EQ(celda(xf, 1, 1), "# T Y  Eje2:Y2");
  const TDAofString cabecera{"paso", "fecha", "a_DesvE", "b_DesvE"};
  for (size_t c = 0; c < cabecera.size(); ++c) EXPECT_EQ(celda(xf, 2, static_cast<int32_t>(c) + 1), cabecera[c]);
  // desv prints the root of the variance: 2, 4, 6 gives 2 and 10, 20, 30 gives 10.
  const TDAofString fila{"1", FloatToStr(dia), "2", "10"};
  for (size_t c = 0; c < fila.size(); ++c) EXPECT_EQ(celda(xf, 3, static_cast<int32_t>(c) + 1), fila[c]);
  EXPECT_EQ(xf.hoja().leerFormato(3, 2), "yyyy-MM-dd");
  ASSERT_EQ(xf.graficos.size(), 1u);
  const TGrafico& g = *xf.graficos[0];
  EXPECT_EQ(g.seriesY[0]->tipo, 1);
  EXPECT_EQ(g.seriesY[0]->color, kRojo);
  EXPECT_EQ(g.seriesY[1]->eje, 1);
  EXPECT_EQ(g.tipoSerieDefecto, 1);  // the tie goes to the area

  // Every chronicle over the x variable's chronicles.
  p.tipoValores = TTipoValoresAComparar::tdlcrs;
  p.tipoEjeX = TEje::CronVar;
  p.nombreCronVarX = "x";
  p.valoresCronVarX = &x;
  p.nombreHoja = "todas";
  printCompararValores(xf, p);
  // Over a variable's chronicles there is no date column; x takes its place with one column per
  // chronicle, and then come a and b.
  const TDAofString cab2{"paso", "x_1", "x_2", "x_3", "a_1", "a_2", "a_3", "b_1", "b_2", "b_3"};
  const TDAofString fila2{"2", "5", "5", "5", "1", "2", "3", "0", "0", "0"};
  for (size_t c = 0; c < cab2.size(); ++c) {
    EXPECT_EQ(celda(xf, 2, static_cast<int32_t>(c) + 1), cab2[c]);
    EXPECT_EQ(celda(xf, 4, static_cast<int32_t>(c) + 1), fila2[c]);
  }
  ASSERT_EQ(xf.graficos.size(), 2u);
  const TGrafico& g2 = *xf.graficos[1];
  ASSERT_EQ(g2.seriesX.size(), 3u);
  ASSERT_EQ(g2.seriesY.size(), 6u);
  // Y series are grouped by variable, three apiece, so index 4 is 1 * 3 + 1. Pairing by chronicle
  // matters: each point must take x and y from the same chronicle.
  EXPECT_EQ(g2.seriesY[4]->serieX, g2.seriesX[1].get());  // b's second chronicle over x's second
  EXPECT_EQ(g2.seriesY[2]->color, kRojo);                 // a's colour on each of its chronicles
  EXPECT_EQ(g2.seriesY[5]->eje, 1);

  // The x variable's statistic in the x cell; probabilities of exceedance.
  p.tipoValores = TTipoValoresAComparar::pbex;
  p.p1 = 0.34;  // pos = nearest(1.02) - 1 = 0: the largest
  p.nombreHoja = "pe";
  printCompararValores(xf, p);
  EXPECT_EQ(celda(xf, 2, 2), "x");
  EXPECT_EQ(celda(xf, 2, 3), "a_PE_ 34.00%");
  // x holds 7, 8, 9 in ascending order, so position 0 gives 9 because the row is sorted first. The
  // test leaves that setting at its default.
  EXPECT_EQ(celda(xf, 3, 2), "9");
  EXPECT_EQ(celda(xf, 3, 4), "30");

  // With CronVar still the x axis, a null matrix must be reported instead of read.
  p.valoresCronVarX = nullptr;
  EXPECT_THROW(printCompararValores(xf, p), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
