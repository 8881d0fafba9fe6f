// Charts drawn on a cairo image: colours probed at points worked out from
// the chart's layout fields after drawing, and a PNG read back.
#include "postpro/cairo/lienzocairo.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/soporte/carpetatemporal.h"

// Pango loads fonts on a thread of its own, and fontconfig keeps its caches
// for the life of the process; releasing them at the end would race that
// thread. The leak checker is told of them instead, with whole stacks (the
// libraries keep no frame pointers).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace zelbar {
namespace {

TSerieGrafico* agregar(TGrafico& g, TDAofNReal v, uint8_t tipo, TColor color, bool esX = false) {
  TSerieGrafico* x = esX || g.seriesX.empty() ? nullptr : g.seriesX.front().get();
  auto* s = g.agregarSerie(std::make_unique<TSerieGrafico>("s", std::move(v), x, &g, "0.00", esX));
  s->tipo = tipo;
  s->color = s->colorLinea = s->colorMarcador = color;
  return s;
}

// Grids off: their dotted lines would cross the probes. The y axis starts
// at 0, where bars and percentage columns stand.
TGrafico grafico(uint8_t tipo) {
  TGrafico g("g", "", tipo, -1);
  g.ejeX.verGrilla = g.ejeY1.verGrilla = false;
  g.ejeY1.autoMin = false;
  return g;
}

constexpr TColor kAzul = colorRGB(0, 0, 255);
constexpr TColor kVerde = colorRGB(0, 160, 0);

TEST(LienzoCairo, StackedAreasFillBetweenTheirEdges) {
  TGrafico g = grafico(1);
  agregar(g, {0, 1}, 0, kNegro, true);
  agregar(g, {1, 2}, 1, kRojo);
  agregar(g, {3, 4}, 1, kAzul);
  TLienzoCairo l(500, 400);
  g.dibujar(l, 500, 400);
  EXPECT_EQ(g.ejeY1.datoMax, 6);
  // At x = 0.5 the first area spans 0 .. 1.5 and the second 1.5 .. 5.
  const int32_t x = g.px(0.5);
  EXPECT_EQ(l.pixel(x, g.py1(0.75)), kRojo);
  EXPECT_EQ(l.pixel(x, g.py1(3.25)), kAzul);
  EXPECT_EQ(l.pixel(x, g.py1(5.5)), kBlanco);
}

TEST(LienzoCairo, BarsAndTheGapsBetweenThem) {
  TGrafico g = grafico(3);
  agregar(g, {0, 1, 2, 3}, 0, kNegro, true);
  agregar(g, {1, 2, 3, 4}, 3, kVerde);
  TLienzoCairo l0(600, 400);
  g.dibujar(l0, 600, 400);
  const int32_t ancho = 600 + 400 - (g.derecha - g.izquierda);
  TLienzoCairo l(ancho, 400);
  g.dibujar(l, ancho, 400);
  ASSERT_EQ(g.derecha - g.izquierda, 400);
  // Bars of 90 pixels from left + 24, every 98; the last one runs 8 pixels
  // past the plot and is cut at its edge.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int32_t x1 = g.izquierda + 24 + 98 * i;
    const int32_t medio = (g.py1(i + 1) + g.py1(0)) / 2;
    EXPECT_EQ(l.pixel(x1 + 45, medio), kVerde);
    EXPECT_EQ(l.pixel(x1, medio), kVerde);
    if (i < 3) {
      EXPECT_EQ(l.pixel(x1 + 89, medio), kVerde);
      EXPECT_EQ(l.pixel(x1 + 90, medio), kBlanco);
    } else {
      EXPECT_EQ(l.pixel(g.derecha - 1, medio), kVerde);
    }
    EXPECT_EQ(l.pixel(x1 - 4, g.py1(0) - 3), kBlanco);
  }
}

TEST(LienzoCairo, PercentageSegmentsTakeTheFillThenThePalette) {
  TGrafico g = grafico(4);
  TSerieGrafico* p = agregar(g, {30, 50, 20}, 4, kNegro);
  p->etiquetas = {"a", "b", "c"};
  p->colorRellenoMarcador = kAzul;
  const int32_t k = g.indiceColor;
  TLienzoCairo l(500, 400);
  g.dibujar(l, 500, 400);
  const int32_t x = (g.izquierda + g.derecha) / 2;
  EXPECT_EQ(l.pixel(x, g.py1(15)), kAzul);
  EXPECT_EQ(l.pixel(x, g.py1(55)), kPaleta[k]);
  EXPECT_EQ(l.pixel(x, g.py1(90)), kPaleta[k + 1]);
}

TEST(LienzoCairo, LogoSquaresAndNoteAtTheLowerRight) {
  auto hacer = [](const std::string& nota) {
    TGrafico g("g", nota, 2, 0);
    g.titulo = "Título";
    agregar(g, {0, 1, 2}, 0, kNegro, true);
    agregar(g, {1, 3, 2}, 2, kRojo);
    return g;
  };
  TGrafico g = hacer("");
  TLienzoCairo l(500, 400);
  g.dibujar(l, 500, 400);
  l.fuente.tamano = 8;
  const int32_t e = l.altoTexto("S"), f = e / 2;
  const int32_t a = g.derecha - l.anchoTexto("_ZZ_Zelbar__") - 2 * 3 - g.mx;
  const int32_t b = g.arriba - e / 2;
  const int32_t gg = b + f + e / 4 - 2, arriba = gg - 2 * f, lm = a + f, m = gg - f - 4, b2 = b + e / 4 - 4,
                r = a + 2 * f;
  EXPECT_EQ(l.pixel((a + lm) / 2, (arriba - 4 + m) / 2), colorRGB(255, 211, 32));
  EXPECT_EQ(l.pixel((lm + 2 + r + 2) / 2, (arriba - 4 + m) / 2), colorRGB(131, 202, 254));
  EXPECT_EQ(l.pixel((lm + 2 + r + 2) / 2, (b2 + gg - 2) / 2), colorRGB(153, 101, 0));
  EXPECT_EQ(l.pixel((a + lm) / 2, (b2 + gg - 2) / 2), colorRGB(101, 204, 0));

  // A note inks its box at the lower right, and nothing outside it.
  const std::string nota = "nota de prueba";
  const int32_t w = l.anchoTexto(nota), h = l.altoTexto(nota);
  TGrafico conNota = hacer(nota);
  TLienzoCairo l2(500, 400);
  conNota.dibujar(l2, 500, 400);
  int dentro = 0, fuera = 0;
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 500; ++x)
      if (l.pixel(x, y) != l2.pixel(x, y)) ++(x >= 500 - w && y >= 400 - h ? dentro : fuera);
  EXPECT_GT(dentro, 10);
  EXPECT_EQ(fuera, 0);
}

TEST(GuardarPNG, WritesAnImageOfTheGivenSize) {
  pruebas::CarpetaTemporal dir;
  TGrafico g = grafico(2);
  agregar(g, {0, 1, 2, 3}, 0, kNegro, true);
  TSerieGrafico* s = agregar(g, {1, 3, 2, 4}, 2, kRojo);
  s->anchoLinea = 5;
  const std::string archivo = dir / "g.png";
  guardarPNG(g, archivo, 800, 500);

  cairo_surface_t* img = cairo_image_surface_create_from_png(archivo.c_str());
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(img), 800);
  EXPECT_EQ(cairo_image_surface_get_height(img), 500);
  // Halfway between the first two points, on the thick red line.
  const int32_t x = (g.px(0) + g.px(1)) / 2, y = (g.py1(1) + g.py1(3)) / 2;
  ASSERT_GT(x, g.izquierda);
  ASSERT_LT(y, g.abajo);
  const unsigned char* d = cairo_image_surface_get_data(img);
  uint32_t v;
  std::memcpy(&v, d + y * cairo_image_surface_get_stride(img) + x * 4, 4);
  EXPECT_EQ(v & 0xFFFFFF, 0xFF0000u);
  cairo_surface_destroy(img);

  EXPECT_THROW(guardarPNG(g, dir / "no/existe.png", 80, 50), std::runtime_error);
}

}  // namespace
}  // namespace zelbar
