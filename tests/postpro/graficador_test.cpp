// The chart layout on a canvas with fixed text metrics (6 pixels a
// character, 10 high): margins, text positions, series filing, colours and
// markers, and what each series kind draws, worked out by hand.
#include "postpro/graficador.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/fechas.h"
#include "tests/postpro/lienzograbador.h"

namespace zelbar {
namespace {

using pruebas::TLienzoGrabador;
using pruebas::TOp;

constexpr NReal kNaN = std::numeric_limits<NReal>::quiet_NaN();
constexpr NReal kInf = std::numeric_limits<NReal>::infinity();

// The graph takes ownership through the unique_ptr, so the returned raw pointer is good only while
// g holds the series. The closing true files it as an x series, and the format later decides
// whether dibujar makes a date axis or a numeric one.
TSerieGrafico* agregarX(TGrafico& g, TDAofNReal v, const std::string& formato = "0.00") {
  return g.agregarSerie(std::make_unique<TSerieGrafico>("x", std::move(v), nullptr, &g, formato, true));
}

TSerieGrafico* agregarY(TGrafico& g, const std::string& nombre, TDAofNReal v, uint8_t tipo) {
  // Call agregarX first: the new series is tied to the first x series present at this moment, or
  // to nullptr when there is none, as in the percentage test.
  TSerieGrafico* x = g.seriesX.empty() ? nullptr : g.seriesX.front().get();
  auto* s = g.agregarSerie(std::make_unique<TSerieGrafico>(nombre, std::move(v), x, &g, "0.00", false));
  s->tipo = tipo;
  return s;
}

// x 0 .. 7 and one line "Demanda" up to 7.3: both axes scale to 0 .. 8 in 8
// divisions labelled "0.00" .. "8.00" (24 pixels).
TGrafico graficoDeLinea() {
  TGrafico g("g", "", 2, -1);
  agregarX(g, {0, 1, 2, 3, 4, 5, 6, 7});
  agregarY(g, "Demanda", {0, 1, 2, 3, 4, 5, 6, 7.3}, 2);
  return g;
}

TEST(DibujarGrafico, MarginsComeFromTheTextsPlaced) {
  struct Caso {
    bool titulos;
    int32_t izquierda, derecha, arriba, abajo;
  };
  // mx = my = 5. Left: 5 + (24 y labels + 5) [+ (10 y title + 5)]. Right:
  // 400 - (5 + (42 legend + 5) + (3 marker + 10)) [- (10 y2 title + 5)].
  // Top: 5 [+ (10 title + 5)]. Bottom: 300 - (5 + (24 x labels + 5)) [- 15].
  const Caso casos[] = {{false, 34, 335, 5, 266}, {true, 49, 320, 20, 251}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.titulos ? "with titles" : "without titles");
    TGrafico g = graficoDeLinea();
    if (c.titulos) {
      g.titulo = "T";
      g.ejeX.titulo = "x";
      g.ejeY1.titulo = "y";
      g.ejeY2.titulo = "z";
    }
    TLienzoGrabador l;
    g.dibujar(l, 400, 300);
    EXPECT_EQ(g.mx, 5);
    EXPECT_EQ(g.altoLineaLeyenda, 11);
    EXPECT_EQ(g.izquierda, c.izquierda);
    EXPECT_EQ(g.derecha, c.derecha);
    EXPECT_EQ(g.arriba, c.arriba);
    EXPECT_EQ(g.abajo, c.abajo);
    // Without titles this is (335 - 34) / 8 = 37.625 pixels per unit. The two checks below prove
    // that the scale's end, 8, and not the largest value, lands on the plot's edge.
    EXPECT_DOUBLE_EQ(g.escalaX, (c.derecha - c.izquierda) / 8.0);
    EXPECT_EQ(g.px(8), c.derecha);
    EXPECT_EQ(g.py1(8), c.arriba);

    // The top y label ends mx left of the plot and is centred on its tick;
    // x labels stand vertically under their ticks; the legend sits right.
    const auto* y8 = l.textoDibujado("8.00", 0);
    ASSERT_NE(y8, nullptr);
    EXPECT_EQ(y8->puntos[0], (TPunto{c.izquierda - 5 - 24, c.arriba - 5}));
    // "0.00" is drawn on both axes, so the orientation, in tenths of a degree, is what picks the x
    // label.
    const auto* x0 = l.textoDibujado("0.00", 900);
    ASSERT_NE(x0, nullptr);
    EXPECT_EQ(x0->fuente.orientacion, 900);
    // A vertical text is anchored at its lower end, so its whole length is added below the axis:
    // 266 + 5 + 24 = 295 without titles. The 5 to the left is half the text height, which centres
    // it on the tick.
    EXPECT_EQ(x0->puntos[0], (TPunto{c.izquierda - 5, c.abajo + 5 + 24}));
    const auto* leyenda = l.textoDibujado("Demanda");
    ASSERT_NE(leyenda, nullptr);
    EXPECT_EQ(leyenda->puntos[0], (TPunto{400 - 5 - 42, c.arriba + 5}));
    if (c.titulos) {
      EXPECT_EQ(l.textoDibujado("T")->puntos[0], (TPunto{(49 + 320) / 2 - 3, 5}));
      // The chart title is centred on the plot, the x title on the canvas: 400 / 2 - 3 = 197.
      EXPECT_EQ(l.textoDibujado("x")->puntos[0], (TPunto{197, 300 - 5 - 10}));
      // Vertical titles start half their length below the plot's middle: (20 + 251) / 2 = 135,
      // plus 3, gives 138.
      EXPECT_EQ(l.textoDibujado("y")->puntos[0], (TPunto{5, 138}));
      EXPECT_EQ(l.textoDibujado("z")->puntos[0], (TPunto{2 * 5 + 320, 138}));
    }
  }
}

TEST(Grafico, SeriesTakePaletteColoursAndMarkersInTurnAndAreFiledByRole) {
  TGrafico g("g", "", 2, 0);
  std::vector<TSerieGrafico*> s;
  TSerieGrafico* x = agregarX(g, {0, 1});
  for (int k = 1; k < 16; ++k) s.push_back(agregarY(g, "s" + std::to_string(k), {1, 2}, k == 3 ? 1 : 2));
  EXPECT_EQ(x->color, colorRGB(0, 0, 0));
  EXPECT_EQ(s[0]->color, colorRGB(128, 0, 0));
  EXPECT_EQ(s[0]->colorRellenoMarcador, kSinColor);
  // Counting the x series: the 6th takes the first marker again, the 16th
  // the first colour.
  EXPECT_EQ(s[4]->marcador, TTipoMarcador::TM_Circulo);
  // s starts one behind the count, so s[13] is the 15th series and has the last colour before the
  // cycle restarts: 15 colours, against 5 markers.
  EXPECT_EQ(s[13]->color, colorRGB(0, 255, 255));
  EXPECT_EQ(s[14]->color, kPaleta[0]);
  auto sinX = std::make_unique<TSerieGrafico>("s16", TDAofNReal{1}, nullptr, &g, "", false);
  EXPECT_EQ(sinX->rol, 0);
  g.agregarSerie(std::move(sinX));
  // A line series without x series takes the first one; others stay without.
  EXPECT_EQ(g.seriesY.back()->serieX, x);
  auto area = std::make_unique<TSerieGrafico>("a", TDAofNReal{1}, nullptr, &g, "", false);
  // The kind must be in place before agregarSerie, which goes by it when deciding whether to fill
  // in a missing x series.
  area->tipo = 1;
  EXPECT_EQ(g.agregarSerie(std::move(area))->serieX, nullptr);
  EXPECT_EQ(g.seriesX.size(), 1u);
  EXPECT_EQ(g.seriesY.size(), 17u);

  TSerieGrafico suelta("s", {}, nullptr, nullptr, "", false);
  EXPECT_EQ(suelta.marcador, TTipoMarcador::TM_Cruz);
  EXPECT_EQ(suelta.tipo, 0);
  EXPECT_EQ(kNombresPaleta[13], std::string("Fusia"));
  EXPECT_EQ(kNombresMarcador[2], std::string("Rombo"));
}

TEST(DibujarGrafico, TheLastXSeriesFormatChoosesTheAxisKind) {
  // 2021-03-01 is day 44256 and the samples begin 0.3 later, so the first label must come from the
  // start of the scale, rounded down to the whole day, and not from the first sample.
  const NReal d0 = EncodeDate(2021, 3, 1);
  struct Caso {
    std::string formato;
    uint8_t tipo;
    std::string primera;
  };
  const Caso casos[] = {{"dd/mm/yyyy", 2, "01/03/2021"}, {" yyyy-mm-dd ", 2, "2021-03-01"}, {"0.00", 0, "44256.00"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formato);
    TGrafico g("g", "", 2, 0);
    agregarX(g, {d0 + 0.3, d0 + 4, d0 + 9.5}, c.formato);
    agregarY(g, "y", {1, 2, 3}, 2);
    TLienzoGrabador l;
    g.dibujar(l, 500, 300);
    EXPECT_EQ(g.ejeX.tipo, c.tipo);
    EXPECT_EQ(g.ejeX.etiqueta(0), c.primera);
    if (c.tipo == 2) {
      EXPECT_EQ(g.ejeX.formatoFecha, Trim(c.formato));
    }
  }
}

TEST(DibujarGrafico, StackedAreasSumPointByPoint) {
  TGrafico g("g", "", 1, 0);
  agregarX(g, {0, 1});
  TSerieGrafico* a = agregarY(g, "a", {1, 2}, 1);
  TSerieGrafico* b = agregarY(g, "b", {3, 4}, 1);
  TLienzoGrabador l;
  g.dibujar(l, 400, 300);
  // An area stands on zero, so the range starts there though the smallest value is 1; its top is
  // the highest sum, 2 + 4 = 6, not the largest single value.
  EXPECT_EQ(g.ejeY1.datoMin, 0);
  EXPECT_EQ(g.ejeY1.datoMax, 6);
  const auto poligonos = l.de(TOp::poligono);
  ASSERT_EQ(poligonos.size(), 2u);
  // Each polygon runs along its upper edge from left to right and returns along its lower edge:
  // zero for the first series, the sums so far for the second. At x = 0 the second spans 1 to 1 +
  // 3 = 4.
  const std::vector<TPunto> abajo = {
      {g.px(0), g.py1(1)}, {g.px(1), g.py1(2)}, {g.px(1), g.py1(0)}, {g.px(0), g.py1(0)}};
  const std::vector<TPunto> arriba = {
      {g.px(0), g.py1(4)}, {g.px(1), g.py1(6)}, {g.px(1), g.py1(2)}, {g.px(0), g.py1(1)}};
  EXPECT_EQ(poligonos[0]->puntos, abajo);
  EXPECT_EQ(poligonos[1]->puntos, arriba);
  EXPECT_EQ(poligonos[0]->brocha.color, a->color);
  EXPECT_EQ(poligonos[1]->brocha.color, b->color);
}

TEST(DibujarGrafico, GroupedBarsSplitThePlotWidth) {
  auto hacer = [] {
    TGrafico g("g", "", 3, -1);
    agregarX(g, {0, 1, 2, 3});
    TSerieGrafico* s = agregarY(g, "b", {1, 2, 3, 4}, 3);
    s->etiquetas = {"e", "f", "g", "h"};
    return g;
  };
  // The margins do not depend on the width: a second drawing makes the plot
  // 400 pixels wide.
  TGrafico g = hacer();
  TLienzoGrabador l0;
  g.dibujar(l0, 500, 300);
  // 500 less the first plot's width is the sum of the side margins; adding 400 gives the canvas
  // needed. Margins of 70, for example, call for a canvas of 470.
  const int32_t ancho = 500 + 400 - (g.derecha - g.izquierda);
  g = hacer();
  TLienzoGrabador l;
  g.dibujar(l, ancho, 300);
  ASSERT_EQ(g.derecha - g.izquierda, 400);
  // b = trunc(400 / 1 / 4 * 0.9) = 90, gap 8: bar i from left + 24 + 98 i.
  const TColor color = g.seriesY[0]->color;
  std::vector<const pruebas::TOperacion*> barras;
  for (const auto* o : l.de(TOp::rellenar))
    if (o->brocha.color == color) barras.push_back(o);
  ASSERT_EQ(barras.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int32_t x1 = g.izquierda + 24 + 98 * i;
    EXPECT_EQ(barras[i]->puntos[0], (TPunto{x1, g.py1(i + 1)}));
    EXPECT_EQ(barras[i]->puntos[1], (TPunto{x1 + 90, g.py1(0)}));
    const auto* e = l.textoDibujado(g.seriesY[0]->etiquetas[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->puntos[0], (TPunto{x1 + 45, g.abajo + 20}));
    EXPECT_EQ(e->fuente.orientacion, 3150);
  }
  EXPECT_FALSE(g.ejeX.verEtiquetas);
  // Vertical text is how the x tick labels appear in the margins test. This chart has no titles,
  // so a non-empty vertical text here would mean that tick labels were drawn along with the bar
  // labels.
  for (const auto* t : l.de(TOp::texto)) {
    if (!t->texto.empty()) {
      EXPECT_NE(t->fuente.orientacion, 900) << t->texto;
    }
  }
}

TEST(DibujarGrafico, PercentageColumnStacksValuesAboveOneAndLabelsAllButTheLast) {
  TGrafico g("g", "", 4, -1);
  TSerieGrafico* p = agregarY(g, "p", {30, 50, 20}, 4);
  p->etiquetas = {"a", "b", "c"};
  p->colorRellenoMarcador = colorRGB(1, 2, 3);
  // Read before dibujar, since the segments after the first take their palette colours from this
  // position on; the first keeps the series' own fill colour.
  const int32_t siguiente = g.indiceColor;
  TLienzoGrabador l;
  g.dibujar(l, 400, 300);
  EXPECT_EQ(g.ejeY1.datoMax, 100);
  std::vector<const pruebas::TOperacion*> segmentos;
  for (const auto* o : l.de(TOp::rellenar))
    if (o->puntos[0].x == g.izquierda + 1) segmentos.push_back(o);
  ASSERT_EQ(segmentos.size(), 3u);
  int32_t base = g.py1(0);
  const NReal valores[] = {30, 50, 20};
  const TColor colores[] = {colorRGB(1, 2, 3), kPaleta[siguiente], kPaleta[siguiente + 1]};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Each height is measured from zero for its value alone and then stacked in whole pixels, so
    // an edge can differ by a pixel from py1 of the running sum.
    const int32_t h = g.py1(0) - g.py1(valores[i]);
    EXPECT_EQ(segmentos[i]->puntos[0], (TPunto{g.izquierda + 1, base - h}));
    EXPECT_EQ(segmentos[i]->puntos[1], (TPunto{g.derecha, base}));
    EXPECT_EQ(segmentos[i]->brocha.color, colores[i]);
    EXPECT_EQ(g.centrosPorcentajes[i], (2 * base - h) / 2);
    base -= h;
  }
  ASSERT_NE(l.textoDibujado("a 30 %"), nullptr);
  EXPECT_EQ(l.textoDibujado("a 30 %")->puntos[0], (TPunto{g.derecha + g.mx, g.centrosPorcentajes[0]}));
  EXPECT_NE(l.textoDibujado("b 50 %"), nullptr);
  EXPECT_EQ(l.textoDibujado("c 20 %"), nullptr);
  // The labels' width ("a", 6) and "## %" (24) widen the right margin.
  EXPECT_EQ(g.anchoEtiquetasPorcentaje, 6);
}

TEST(DibujarGrafico, ValuesThatAreNotFiniteAreLeftOutAndFarPointsClamped) {
  TGrafico g("g", "", 2, 0);
  // Points 2, 5 and 6 each lack a finite coordinate. The gap at 2 splits the line into points 0 to
  // 1 and 3 to 4, while the x value 5 still counts for the x range although its y is not finite.
  agregarX(g, {0, 1, 2, 3, 4, 5, kInf});
  agregarY(g, "y", {1, 2, kNaN, 3, 5, -kInf, 4}, 2);
  // Bars and a percentage column without values draw nothing.
  agregarY(g, "barras", {}, 3);
  agregarY(g, "porcentajes", {}, 4);
  TLienzoGrabador l;
  g.dibujar(l, 400, 300);
  EXPECT_EQ(g.ejeX.datoMax, 5);
  EXPECT_EQ(g.ejeY1.datoMin, 1);
  const auto lineas = l.de(TOp::polilinea);
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0]->puntos, (std::vector<TPunto>{{g.px(0), g.py1(1)}, {g.px(1), g.py1(2)}}));
  EXPECT_EQ(lineas[1]->puntos, (std::vector<TPunto>{{g.px(3), g.py1(3)}, {g.px(4), g.py1(5)}}));

  // A user range far below the data puts the points 32767 pixels up.
  g.ejeY1.autoMin = false;
  g.ejeY1.minUsuario = 0;
  g.ejeY1.autoMax = false;
  // Over this range the second value, 2, would lie 2e9 plot heights above the bottom, more pixels
  // than a 32-bit coordinate holds.
  g.ejeY1.maxUsuario = 1e-9;
  TLienzoGrabador lejos;
  g.dibujar(lejos, 400, 300);
  const auto lejanas = lejos.de(TOp::polilinea);
  ASSERT_FALSE(lejanas.empty());
  EXPECT_EQ(lejanas[0]->puntos[1].y, g.abajo - 32767);
}

TEST(DibujarGrafico, BoxesLogoAndNote) {
  TGrafico g = graficoDeLinea();
  g.nota = "nota";
  g.posLogo = 0;
  TRecuadro r;
  // The corners are in axis units with y1 the lower edge. Pixels grow downwards, so the drawn
  // rectangle starts at x1 and y2.
  r.x1 = 1, r.y1 = 1, r.x2 = 3, r.y2 = 5;
  r.texto = "ab";
  r.colorRelleno = colorRGB(9, 9, 9);
  r.colorBorde = kRojo;
  g.recuadros.push_back(r);
  TLienzoGrabador l;
  g.dibujar(l, 400, 300);
  const pruebas::TOperacion* caja = nullptr;
  for (const auto* o : l.de(TOp::rectangulo))
    if (o->pluma.color == kRojo) caja = o;
  ASSERT_NE(caja, nullptr);
  EXPECT_EQ(caja->puntos[0], (TPunto{g.px(1), g.py1(5)}));
  EXPECT_EQ(caja->puntos[1], (TPunto{g.px(3), g.py1(1)}));
  EXPECT_EQ(caja->brocha.color, colorRGB(9, 9, 9));
  const auto* texto = l.textoDibujado("ab");
  ASSERT_NE(texto, nullptr);
  // "ab" is 12 wide and 10 high. Edges at 100 and 180, say, would start the text at (280 - 12 + 1)
  // / 2 = 134.
  EXPECT_EQ(texto->puntos[0], (TPunto{(g.px(1) + g.px(3) - 12 + 1) / 2, (g.py1(1) + g.py1(5) - 10 + 1) / 2}));
  // Logo: "_ZZ_Zelbar__" is 72 wide; its text goes right of the squares.
  const auto* logo = l.textoDibujado("Zelbar");
  ASSERT_NE(logo, nullptr);
  const int32_t a = g.derecha - 72 - 2 * 3 - 5;
  EXPECT_EQ(logo->puntos[0], (TPunto{a + 10 + 4, (g.arriba - 5) + 5 + 2 - 2 - 10}));
  EXPECT_EQ(l.textoDibujado("nota")->puntos[0], (TPunto{400 - 24, 300 - 10}));
}

}  // namespace
}  // namespace zelbar
