// The cell workbook: sheet names, growth on access, the cursor, numbers and
// dates read back, and charts built from sheet ranges.
#include "postpro/excelfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/auxiliares.h"
#include "model/fechas.h"

namespace zelbar {
namespace {

// Separators at the start are dropped and a run of them inside becomes one underscore, while one
// at the end stays, so " -ab..c d_" gives "ab_c_d_". A tab vanishes without leaving an underscore,
// the accented capital is lost rather than turned into a plain letter, and the result stops at 25
// characters.
TEST(NombreHoja, KeepsLettersAndDigitsWithSingleSeparators) {
  const std::pair<std::string, std::string> casos[] = {
      {" -ab..c d_", "ab_c_d_"},
      {"ÁREA 1", "REA_1"},
      {"Costo total 2020", "Costo_total_2020"},
      {"Costo-total.2020", "Costo_total_2020"},
      {"a\tb$:c", "ab_c"},
      {std::string(40, 'x'), std::string(25, 'x')},
  };
  for (const auto& [s, esperado] : casos) EXPECT_EQ(xf_normalizarNombreHoja(s), esperado) << s;
}

TEST(Hojas, SelectionByNormalisedNameAndTakenNames) {
  TExcelFile xf;
  xf_agregarHoja(xf, "Costo total");
  xf_agregarHoja(xf, "otra");
  xf_irA(xf, 4, 5);
  // A failed search returns false and must leave both the active sheet and its cursor alone, since
  // later writes go wherever these point.
  EXPECT_FALSE(xf_seleccionarHoja(xf, "falta"));
  EXPECT_EQ(xf.hojaActiva, 2);
  EXPECT_EQ(xf_fila(xf), 4);
  EXPECT_EQ(xf_columna(xf), 5);
  // With a missing name the position is still applied, to the sheet that was already active: its
  // row goes from 4 to 7.
  xf_seleccionarHojaEn(xf, "falta", 7, 2);
  EXPECT_EQ(xf.hojaActiva, 2);
  EXPECT_EQ(xf_fila(xf), 7);
  // The name sought is normalised as well, so the hyphen matches the stored "Costo_total". Row 1
  // shows that the move to row 7 on the other sheet did not carry over.
  EXPECT_TRUE(xf_seleccionarHoja(xf, "Costo-total"));
  EXPECT_EQ(xf.hojaActiva, 1);
  EXPECT_EQ(xf_fila(xf), 1);

  // A taken name gets a suffix within 25 characters, and the new sheet is
  // the active one, so its table does not land on the first.
  const std::string largo(24, 'L');
  xf_agregarHoja(xf, "Costo total");
  xf_agregarHoja(xf, "Costo total");
  // The second time, 24 letters plus "_2" would make 26 characters, so the base is cut to 23
  // before the suffix is added.
  xf_agregarHoja(xf, largo);
  xf_agregarHoja(xf, largo);
  ASSERT_EQ(xf.hojas.size(), 6u);
  EXPECT_EQ(xf.hojas[2]->nombre, "Costo_total_2");
  EXPECT_EQ(xf.hojas[3]->nombre, "Costo_total_3");
  EXPECT_EQ(xf.hojas[4]->nombre, largo);
  EXPECT_EQ(xf.hojas[5]->nombre, std::string(23, 'L') + "_2");
  EXPECT_EQ(xf.hojaActiva, 6);
  xf_escribirTexto(xf, "nuevo");
  // hojaActiva counts from 1 and the vector from 0: active sheet 6 is hojas[5], and hojas[4] has
  // to stay empty.
  EXPECT_EQ(xf.hojas[4]->leerTexto(1, 1), "");
  EXPECT_EQ(xf.hojas[5]->leerTexto(1, 1), "nuevo");
}

TEST(Hoja, GrowsOnAccessOnly) {
  THoja h("h");
  // Reading the text of a cell that does not exist gives an empty string and creates nothing,
  // whereas reading its format further down does create the rows and cells up to it.
  EXPECT_EQ(h.leerTexto(3, 4), "");
  EXPECT_TRUE(h.filas.empty());
  h.fijarTexto(2, 3, "x");
  // Writing at row 2, column 3 adds row 1 without cells and gives row 2 three cells; each row
  // grows only as wide as it needs.
  ASSERT_EQ(h.filas.size(), 2u);
  EXPECT_TRUE(h.filas[0]->celdas.empty());
  EXPECT_EQ(h.filas[1]->celdas.size(), 3u);
  EXPECT_EQ(h.leerFormato(5, 2), "");
  EXPECT_EQ(h.filas.size(), 5u);
  EXPECT_EQ(h.filas[4]->celdas.size(), 2u);

  h.fijarFormato(3, 1, 2, 4, "0.00");  // rows backwards: nothing
  h.fijarFormato(1, 3, 1, 2, "0.00");  // columns backwards: nothing
  EXPECT_EQ(h.filas[2]->celdas.size(), 0u);
  EXPECT_TRUE(h.filas[0]->celdas.empty());
  h.fijarFormato(1, 1, 2, 2, "0%");
  EXPECT_EQ(h.leerFormato(2, 2), "0%");
  EXPECT_EQ(h.leerTexto(2, 3), "x");
  // Rows count from 1, so row 0 is out of range instead of being a request to grow.
  EXPECT_THROW(h.obtenerCelda(0, 1), std::out_of_range);
}

TEST(Hoja, LongTextsAreCutToWholeCharacters) {
  THoja h("h");
  h.fijarTexto(1, 1, std::string(300, 'a'));
  EXPECT_EQ(h.leerTexto(1, 1), std::string(255, 'a'));
  std::string enies;
  for (int k = 0; k < 300; ++k) enies += "ñ";
  h.fijarTexto(1, 2, enies);
  const std::string corto = h.leerTexto(1, 2);
  // Each ñ takes two bytes in UTF-8. The limit of 255 bytes would split the 128th letter, so 127
  // whole ones remain, 254 bytes.
  EXPECT_EQ(corto.size(), 254u);
  EXPECT_EQ(corto, enies.substr(0, 254));
}

TEST(Cursor, WritesAdvanceAndNumbersReadBack) {
  TExcelFile xf;
  xf_agregarHoja(xf, "S");
  const NReal x = 1.0 / 3.0 * 1e7;
  xf_escribirNReal(xf, x);
  xf_escribirEntero(xf, -42);
  xf_escribirLinea(xf, "fin");
  EXPECT_EQ(xf_fila(xf), 2);
  EXPECT_EQ(xf_columna(xf), 1);
  // Reading at a position moves the cursor there and then one column on, hence column 3 after
  // reading column 2.
  EXPECT_EQ(xf_leerTextoEn(xf, 1, 2), "-42");
  EXPECT_EQ(xf_columna(xf), 3);
  const NReal leido = xf_leerNRealEn(xf, 1, 1);
  EXPECT_NEAR(leido, x, std::fabs(x) * 1e-15);
  // The read of column 1 just before left the cursor on column 2, which is why this call finds
  // "-42"; it advances to column 3 in turn. Setting and formatting a range below leaves the cursor
  // where it is.
  EXPECT_EQ(xf_leerTextoCursor(xf), "-42");
  xf_fijarRango(xf, 1, 1, 1, 2);
  xf_formatearRango(xf, "0.0");
  EXPECT_EQ(xf_leerFormato(xf, 1, 2), "0.0");
  EXPECT_EQ(xf_leerFormato(xf, 1, 3), "");
  EXPECT_EQ(xf_columna(xf), 3);

  // Write-then-read identity, the values that are not finite included.
  const NReal extremos[] = {1e-300, -123456789012345.0, 0.1, std::numeric_limits<NReal>::infinity(),
                            -std::numeric_limits<NReal>::infinity()};
  xf_irA(xf, 5, 1);
  for (NReal v : extremos) xf_escribirNReal(xf, v);
  // NaN is written and read apart from the others because it never compares equal to itself.
  xf_escribirNReal(xf, std::numeric_limits<NReal>::quiet_NaN());
  xf_irA(xf, 5, 1);
  for (NReal v : extremos) EXPECT_EQ(xf_leerNReal(xf), v);
  EXPECT_TRUE(std::isnan(xf_leerNReal(xf)));

  TExcelFile vacio;
  EXPECT_THROW(xf_escribirTexto(vacio, "x"), std::logic_error);
}

TEST(LeerNReal, NumbersIsoDatesAndLocalDates) {
  TExcelFile xf;
  xf_agregarHoja(xf, "S");
  for (const char* s : {"2021-03-01 10:00:00", "1/3/2021", "abc", "", "-3.5e2", "12-3"}) xf_escribirTexto(xf, s);
  EXPECT_DOUBLE_EQ(xf_leerNRealEn(xf, 1, 1), EncodeDate(2021, 3, 1) + 10.0 / 24);
  // The date order is set without naming a workbook, so it is state shared by the process. It must
  // come before the next read, where "1/3/2021" has to mean 1 March and not 3 January.
  setFechasDDMMYYYY();
  EXPECT_DOUBLE_EQ(xf_leerNRealEn(xf, 1, 2), EncodeDate(2021, 3, 1));
  setSeparadoresLocales();
  EXPECT_DOUBLE_EQ(xf_leerNRealEn(xf, 1, 5), -350);
  // These columns hold "abc", the empty text and "12-3". The last one shows that a valid number at
  // the start is not enough: the whole text must convert.
  for (int c : {3, 4, 6}) {
    SCOPED_TRACE(c);
    const std::string texto = xf.hoja().leerTexto(1, c);
    try {
      xf_leerNRealEn(xf, 1, c);
      ADD_FAILURE() << "read " << texto;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "Error de conversión: *" + texto + "* no es un NReal");
    }
  }
}

// Sheet S: row 3 holds names, rows 4 .. 10 values; columns 2 .. 7.
TExcelFile libroConTabla() {
  // Each value is 10 times the column's offset plus the row number, so it tells which cell it came
  // from: the first column holds 4 to 10, the second 14 to 20.
  TExcelFile xf;
  xf.nota = "nota";
  xf_agregarHoja(xf, "S");
  xf_irA(xf, 3, 2);
  for (const char* n : {"x", "a", "b", "c", "d", "e"}) xf_escribirTexto(xf, n);
  for (int f = 4; f <= 10; ++f) {
    xf_irA(xf, f, 2);
    for (int c = 0; c < 6; ++c) xf_escribirNReal(xf, 10 * c + f);
  }
  // Only the first data cell of the x column gets a format, and the chart tests expect the x
  // series to take its format from there.
  xf.hoja().fijarFormato(4, 2, 4, 2, "dd/mm/yyyy");
  return xf;
}

TEST(Graficar, OneXSeriesAndTheRestOverIt) {
  TExcelFile xf = libroConTabla();
  // Columns 2 to 5 give one x series and three y series. Row 3 supplies the names, leaving rows 4
  // to 10 as seven values each.
  EXPECT_EQ(xf_graficar(xf, "S", 2, 5, 3, 10), "g_S");
  TGrafico* g = xf_buscarGrafico(xf, "g_S");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->nota, "nota");
  EXPECT_EQ(g->posLogo, 0);
  ASSERT_EQ(g->seriesX.size(), 1u);
  ASSERT_EQ(g->seriesY.size(), 3u);
  EXPECT_EQ(g->seriesX[0]->nombre, "x");
  EXPECT_EQ(g->seriesX[0]->formato, "dd/mm/yyyy");
  EXPECT_EQ(g->seriesX[0]->valores, (TDAofNReal{4, 5, 6, 7, 8, 9, 10}));
  for (size_t k = 0; k < 3; ++k) {
    const TSerieGrafico& s = *g->seriesY[k];
    EXPECT_EQ(s.nombre, std::string(1, static_cast<char>('a' + k)));
    EXPECT_EQ(s.valores.size(), 7u);
    EXPECT_EQ(s.valores[0], 10.0 * (k + 1) + 4);
    // The link is a plain pointer to the very object the chart holds in seriesX, so it is valid
    // only while that x series lives.
    EXPECT_EQ(s.serieX, g->seriesX[0].get());
    EXPECT_EQ(s.tipo, 2);
    EXPECT_EQ(s.anchoLinea, 1);
  }
}

TEST(Graficar, SeveralXSeriesTakenInTurn) {
  TExcelFile xf = libroConTabla();
  xf_agregarHoja(xf, "otra");
  // The last argument is the number of x columns: columns 2 and 3 are x series, and 4 to 7 are
  // drawn against the first, second, first and second. Sheet S is found by name although another
  // one is active.
  EXPECT_EQ(xf_graficarVariosX(xf, "S", 2, 7, 3, 10, 2), "g_S");
  const TGrafico& g = *xf.graficos.at(0);
  ASSERT_EQ(g.seriesX.size(), 2u);
  ASSERT_EQ(g.seriesY.size(), 4u);
  const TSerieGrafico* esperadas[] = {g.seriesX[0].get(), g.seriesX[1].get(), g.seriesX[0].get(), g.seriesX[1].get()};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(g.seriesY[k]->serieX, esperadas[k]) << k;
    EXPECT_EQ(g.seriesY[k]->anchoLinea, 0);
  }
}

TEST(Graficar, BadRangesAndMissingSheetsLeaveTheWorkbookUnchanged) {
  TExcelFile xf = libroConTabla();
  struct Caso {
    std::string hoja;
    int32_t c1, c2, f1, f2;
    std::string mensaje;
  };
  // The counts in the messages come from the limits: columns 5 to 4 give 4 - 5 + 1 = 0 series, the
  // x column being counted, and rows 3 to 10 give 10 - 3 = 7 values because the first row holds
  // names.
  const Caso casos[] = {
      {"S", 5, 4, 3, 10, "xf_graficar .... error de rango: nSeries: 0 , nDatos: 7"},
      {"S", 2, 5, 3, 3, "xf_graficar .... error de rango: nSeries: 4 , nDatos: 0"},
      {"T", 2, 5, 3, 10, "xf_graficar .... no existe la hoja: T"},
      // An empty cell is no number.
      {"S", 2, 5, 3, 11, "Error de conversión: ** no es un NReal"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    try {
      xf_graficar(xf, c.hoja, c.c1, c.c2, c.f1, c.f2);
      ADD_FAILURE();
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
    // The last case fails only at row 11, after good values have been read, and even then no
    // half-built chart may stay in the workbook.
    EXPECT_TRUE(xf.graficos.empty());
  }
}

TEST(PropiedadesGrafico, ChartAndSeriesProperties) {
  TExcelFile xf = libroConTabla();
  xf_graficar(xf, "S", 2, 4, 3, 10);
  // After the title come the automatic flags for minimum and maximum, then the two limits. A limit
  // takes the place of the data's only where its flag is false, here the minimum of 5.
  TPropiedadesEjeY y1{"MW", false, true, 5, 0};
  TPropiedadesEjeX x{"fecha", 1, 2};
  TPropiedadesEjeY y2{"USD", true, false, 0, 9};
  xf_aplicarPropiedadesAGrafic(xf, "g_S", 1, "Título", y1, x, y2);
  TGrafico& g = *xf_buscarGrafico(xf, "g_S");
  EXPECT_EQ(g.tipoSerieDefecto, 1);
  EXPECT_EQ(g.titulo, "Título");
  EXPECT_EQ(g.seriesY[0]->tipo, 2);  // series already made keep theirs
  EXPECT_TRUE(g.ejeX.autoMin);
  EXPECT_EQ(g.ejeX.maxUsuario, 2);
  EXPECT_FALSE(g.ejeY1.autoMin);
  EXPECT_EQ(g.ejeY1.minUsuario, 5);
  EXPECT_FALSE(g.ejeY2.autoMax);
  EXPECT_EQ(g.ejeY2.maxUsuario, 9);

  const TColor antes = g.seriesY[1]->color;
  // Series count from 1, so 2 is seriesY[1]. Axis argument 2 is stored as 1, while 0 further down
  // stays 0. The no-change colour keeps what the series already had.
  xf_aplicarPropiedadesASerie(xf, "g_S", 2, 3, 2, kColorSinCambio, kRojo);
  EXPECT_EQ(g.seriesY[1]->tipo, 3);
  EXPECT_EQ(g.seriesY[1]->eje, 1);
  EXPECT_EQ(g.seriesY[1]->color, antes);
  EXPECT_EQ(g.seriesY[1]->colorRellenoMarcador, kRojo);
  xf_aplicarPropiedadesASerie(xf, "g_S", 1, 2, 0, kGris, kColorSinCambio);
  EXPECT_EQ(g.seriesY[0]->eje, 0);
  EXPECT_EQ(g.seriesY[0]->colorLinea, kGris);
  EXPECT_EQ(g.seriesY[0]->colorMarcador, kGris);
  EXPECT_EQ(g.seriesY[0]->colorRellenoMarcador, kSinColor);
  // Columns 2 to 4 leave two y series after the x one, so 3 is the first number out of range.
  EXPECT_THROW(xf_aplicarPropiedadesASerie(xf, "g_S", 3, 2, 0, kGris, kGris), std::out_of_range);

  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (auto op : {+[](TExcelFile& w) { xf_aplicarPropiedadesAGrafic(w, "g_T", 1, "", {}, {}, {}); },
                  +[](TExcelFile& w) { xf_aplicarPropiedadesASerie(w, "g_T", 1, 1, 1, 0, 0); }}) {
    try {
      op(xf);
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Error: xf_aplicarPropiedadesAGrafic Gráfico(g_T) NO ENCONTRADO ");
    }
  }
}

}  // namespace
}  // namespace zelbar
