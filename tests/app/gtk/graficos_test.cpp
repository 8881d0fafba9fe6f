// The plot model and the chart's drawing on image surfaces, no display:
// the circular buffers and their redraw, pixel mapping and clipping against
// hand values, markers as pixel sets, tick labels, the export of a buffer
// past its capacity, and a chart monitor drawing into a real area.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/gtk/areagrafico.h"
#include "app/gtk/trazosxy.h"
#include "app/referenciamonitorgraficosimple.h"
#include "model/vardefs.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar {
namespace {

using TPixeles = std::set<std::pair<int, int>>;

uint32_t pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  s->flush();
  const auto* fila = reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride());
  const uint32_t p = fila[x] & 0xFFFFFF;  // 0x00RRGGBB
  // As the windows encode colours: red in the low byte.
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

TPixeles deColor(const Cairo::RefPtr<Cairo::ImageSurface>& s, uint32_t color, int x0 = 0, int y0 = 0, int x1 = -1,
                 int y1 = -1) {
  if (x1 < 0) x1 = s->get_width();
  if (y1 < 0) y1 = s->get_height();
  TPixeles r;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pixel(s, x, y) == color) r.insert({x, y});
  return r;
}

// A white surface with a plot on the rectangle (0, 0, 11, 11) whose data
// window maps x to column x and y to row 11 - y.
struct TLamina {
  explicit TLamina(int32_t capacidad = 3, bool circular = true)
      : sup(Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 20, 20)),
        lienzo(Cairo::Context::create(sup)),
        trazo("t", capacidad, circular, "x", 0, 11, 0, 11, "y", 0x0000FF, 1) {
    lienzo.rellenar(0, 0, 20, 20, 0xFFFFFF);
    trazo.ajustar(&lienzo, 0, 0, 11, 11);
  }
  Cairo::RefPtr<Cairo::ImageSurface> sup;
  TLienzo lienzo;
  TTrazoXY trazo;
};

TEST(Trazos, BufferCircularYRedibujoEnElOrdenDeLasPosiciones) {
  TLamina l;
  TSerie& y = *l.trazo.serie(1);
  l.trazo.ajustar(nullptr, 0, 0, 11, 11);  // buffers only
  for (int v = 1; v <= 5; ++v) {
    l.trazo.agregarX(v);
    l.trazo.agregarY(1, v);
  }
  EXPECT_EQ(y.valores, (std::vector<double>{5, 2, 3, 4}));
  EXPECT_EQ(y.kPrimero, 2);
  EXPECT_EQ(y.kSiguiente, 1);
  // The redraw visits 2, 3, 0: (3, 8) - (4, 7) - (5, 6), and not the stale 2.
  l.trazo.ajustar(&l.lienzo, 0, 0, 11, 11);
  l.trazo.redibujar();
  const TPixeles rojos = deColor(l.sup, 0x0000FF);
  EXPECT_TRUE(rojos.count({3, 8}) && rojos.count({4, 7})) << rojos.size();
  EXPECT_FALSE(rojos.count({2, 9}));
  for (const auto& [x, yy] : rojos) EXPECT_TRUE(x >= 3 && x <= 5 && x + yy == 11) << x << "," << yy;

  // The x series is never drawn, empty slots are skipped.
  EXPECT_FALSE(l.trazo.serieX().visible);
  EXPECT_EQ(l.trazo.agregarSerie("z", 3, true, 0xFF00), 2);
}

TEST(Trazos, UnSoloValorDibujaSoloSuMarquita) {
  TLamina l;
  TSerie& y = *l.trazo.serie(1);
  y.marquita = std::make_unique<TMarquita>(1, 2);
  l.trazo.ajustar(nullptr, 0, 0, 11, 11);
  l.trazo.agregarX(5);
  l.trazo.agregarY(1, 6);
  l.trazo.ajustar(&l.lienzo, 0, 0, 11, 11);
  l.trazo.redibujar();
  TPixeles anillo;
  for (int x = 3; x <= 6; ++x)
    for (int yy = 3; yy <= 6; ++yy)
      if (x == 3 || x == 6 || yy == 3 || yy == 6) anillo.insert({x, yy});
  EXPECT_EQ(deColor(l.sup, 0x0000FF), anillo);
}

TEST(Trazos, SerieNoCircularQueSeDesbordaAvisa) {
  TLamina l(2, false);
  l.trazo.agregarX(1);
  l.trazo.agregarX(2);
  try {
    l.trazo.agregarX(3);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TSerie : x Sobreescritura de la memoria");
  }
}

TEST(Trazos, CapacidadesYSeriesFueraDeRangoSeRechazan) {
  for (int32_t c : {0, -1, kMaxCapacidadSerie + 1}) {
    SCOPED_TRACE(c);
    EXPECT_THROW(TTrazoXY("t", c, true, "x", 0, 1, 0, 1, "y", 0, 1), std::invalid_argument);
  }
  EXPECT_THROW(TTrazoXY("t", 3, true, "x", 0, 1, 0, 1, "y", 0, 0), std::invalid_argument);
  TAreaGrafico a(100, 100);
  EXPECT_THROW(a.crearTrazo("t", 10, true, "x", "y", 0, 1, 0, 1, 0, 0, 8, 1), std::invalid_argument);
  EXPECT_THROW(a.crearTrazo("t", 10, true, "x", "y", 0, 1, 0, 1, 0, 10, 0, 1), std::invalid_argument);
  EXPECT_EQ(a.trazo(), nullptr);
}

TEST(Trazos, PixelesPorTruncamiento) {
  TTrazoXY t("t", 3, true, "x", 0, 100, -10, 10, "y", 0, 1);
  t.ajustar(nullptr, 10, 5, 200, 40);  // sx = 2, sy = 2
  struct TCaso {
    double v;
    int x, y;
  };
  // x: trunc(10 + 2 v + 0.5), toward zero (-15.9 gives -15, -5.5 gives
  // -5); y: trunc(5 + (40 - 2 (v + 10) + 0.5)).
  for (const TCaso& c : std::vector<TCaso>{{0, 10, 25}, {2.3, 15, 20}, {-13.2, -15, 51}, {-8.0, -5, 41}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(t.xToPixel(c.v), c.x);
    EXPECT_EQ(t.yToPixel(c.v), c.y);
  }
  // An empty x range: every x on the left edge.
  TTrazoXY u("t", 3, true, "x", 4, 4, 0, 1, "y", 0, 1);
  u.ajustar(nullptr, 7, 0, 50, 50);
  EXPECT_EQ(u.sx, 0.0);
  EXPECT_EQ(u.xToPixel(-1e9), 7);
  EXPECT_EQ(u.xToPixel(123), 7);
}

TEST(Trazos, RecorteContraValoresAMano) {
  struct TCaso {
    const char* nombre;
    int x0, y0, x1, y1;
    bool dibuja;
    int rx0, ry0, rx1, ry1;
  };
  // The rectangle [0, 10] x [0, 10].
  const std::vector<TCaso> casos = {
      {"dentro", 1, 2, 8, 9, true, 1, 2, 8, 9},
      {"en los bordes cuenta como dentro", 0, 0, 10, 10, true, 0, 0, 10, 10},
      {"todo a la izquierda", -5, 1, -1, 9, false, 0, 0, 0, 0},
      {"de dentro a muy arriba: cortado en el borde", 2, 5, 5, -10, true, 2, 5, 3, 0},
      // 7 + trunc(-7 x -5 / -15 + 0.5) = 7 + trunc(-1.83) = 6 (floor or
      // rounding would give 5).
      {"truncamiento hacia cero", 0, -10, 7, 5, true, 6, 0, 7, 5},
      {"cruza dos bordes", -10, 5, 20, 5, true, 0, 5, 10, 5},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(recortarSegmento(x0, y0, x1, y1, 0, 0, 10, 10), c.dibuja);
    if (!c.dibuja) continue;
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{c.rx0, c.ry0, c.rx1, c.ry1}));
  }
  // On the surface: a segment wholly left of the plot draws nothing.
  TLamina l;
  l.trazo.ajustar(&l.lienzo, 5, 0, 6, 11);
  l.lienzo.colorLapiz(0x0000FF);
  l.trazo.lineaRecortada(0, 1, 4, 9);
  EXPECT_TRUE(deColor(l.sup, 0x0000FF).empty());
}

TEST(Trazos, MarquitasComoConjuntosDePixeles) {
  auto dibujar = [](int32_t tipo) {
    auto sup = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 20, 20);
    TLienzo c(Cairo::Context::create(sup));
    c.rellenar(0, 0, 20, 20, 0xFFFFFF);
    c.colorLapiz(0);
    TMarquita(tipo, 3).plot(c, 10, 10);
    return deColor(sup, 0);
  };
  TPixeles mas, cuadrado;
  for (int i = -3; i < 3; ++i) {
    mas.insert({10, 10 + i});
    mas.insert({10 + i, 10});
  }
  for (int i = 7; i <= 12; ++i)
    for (int j = 7; j <= 12; ++j)
      if (i == 7 || i == 12 || j == 7 || j == 12) cuadrado.insert({i, j});
  EXPECT_EQ(dibujar(1), cuadrado);
  EXPECT_EQ(dibujar(4), mas);
  std::vector<TPixeles> todos;
  for (int32_t tipo = 0; tipo <= 6; ++tipo) {
    SCOPED_TRACE(tipo);
    todos.push_back(dibujar(tipo));
    EXPECT_FALSE(todos.back().empty());
    for (const auto& [x, y] : todos.back()) EXPECT_TRUE(x >= 7 && x <= 13 && y >= 7 && y <= 13) << x << "," << y;
  }
  // The star is the plus and the cross together; all kinds differ.
  TPixeles union_ = todos[4];
  union_.insert(todos[5].begin(), todos[5].end());
  EXPECT_EQ(todos[6], union_);
  for (size_t a = 0; a < todos.size(); ++a)
    for (size_t b = a + 1; b < todos.size(); ++b) EXPECT_NE(todos[a], todos[b]) << a << " " << b;
  // The apex of the triangle and the tips of the diamond.
  EXPECT_TRUE(todos[2].count({10, 7}));
  EXPECT_TRUE(todos[3].count({10, 7}) && todos[3].count({7, 10}));
  try {
    dibujar(7);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TMarquita.plot, tipo de marquita no válido.");
  }
}

TEST(AreaGrafico, EscalasMargenesGrillaYMarco) {
  TAreaGrafico a(300, 200);
  a.crearTrazo("t", 10, true, "x", "y", 0, 100, 0, 40, 0x0000FF, 10, 4, 1);
  a.setRangoX(0, 100);
  a.setRangoY(0, 40);
  const int L = a.margenIzquierdo(), T = a.margenSuperior(), R = a.margenDerecho(), B = a.margenInferior();
  EXPECT_EQ(L, R);
  EXPECT_EQ(L, B);
  EXPECT_GT(T, 0);
  const int w = 300 - L - R, h = 200 - T - B;
  const auto ex = a.escalaX();
  ASSERT_EQ(ex.size(), 11u);
  EXPECT_EQ(ex[0].second, "     0.0");
  EXPECT_EQ(ex[1].second, "    10.0");
  EXPECT_EQ(ex[10].second, "   100.0");
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(ex[static_cast<size_t>(i)].first, static_cast<int>(i * w / 10.0 + L + 0.5));
  const auto ey = a.escalaY();
  ASSERT_EQ(ey.size(), 5u);
  EXPECT_EQ(ey[0].first, h + T);
  EXPECT_EQ(ey[4].first, T);
  EXPECT_EQ(ey[2].second, "    20.0");

  a.dibujarGrillaX();
  a.dibujarGrillaY();
  a.dibujarMarco();
  const auto& s = a.superficie();
  // The frame's corners, grey; silver grid columns and rows inside.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{L, T}, {299 - R, T}, {L, 199 - B}, {299 - R, 199 - B}})
    EXPECT_EQ(pixel(s, x, y), TAreaGrafico::kColorMarco) << x << "," << y;
  for (int i = 1; i < 10; ++i) {
    const int col = static_cast<int>(L + w / 10.0 * i + 0.5);
    EXPECT_EQ(pixel(s, col, T + h / 2 + 1), TAreaGrafico::kColorGrilla) << col;
  }
  for (int i = 1; i < 4; ++i) {
    const int fila = static_cast<int>(T + h / 4.0 * i + 0.5);
    EXPECT_EQ(pixel(s, L + 3, fila), TAreaGrafico::kColorGrilla) << fila;
  }
}

TEST(AreaGrafico, ExportaLosBuffersEnSuOrden) {
  TAreaGrafico a(200, 150);
  a.crearTrazo("t", 3, true, "paso", "vol", 0, 10, 0, 100, 0x0000FF, 10, 8, 2);
  a.agregarSerie("q", 3, true, 0xFF0000);
  TTrazoXY& t = *a.trazo();
  for (int v = 0; v < 5; ++v) {
    t.agregarX(v);
    t.agregarY(1, 10 * (v + 1));
    t.agregarY(2, -v);
  }
  std::ostringstream f;
  a.exportar(f);
  EXPECT_EQ(f.str(),
            "serie\tnombre\tkPrimero\tkSiguiente\n"
            "1\tvol\t2\t1\n"
            "2\tq\t2\t1\n"
            "\n"
            "\tvol\tq\n"
            " 4.0000000000000000E+000\t 5.0000000000000000E+001\t-4.0000000000000000E+000\n"
            " 1.0000000000000000E+000\t 2.0000000000000000E+001\t-1.0000000000000000E+000\n"
            " 2.0000000000000000E+000\t 3.0000000000000000E+001\t-2.0000000000000000E+000\n"
            " 3.0000000000000000E+000\t 4.0000000000000000E+001\t-3.0000000000000000E+000\n");
}

class TSinDueño : public TFabricaVentanasGrafico {
 public:
  std::unique_ptr<TVentanaGrafico> crearVentana() override {
    auto v = std::make_unique<TVentanaArea>();
    ultima = v.get();
    return v;
  }
  TDestinoAvisos* propietario() override { return nullptr; }
  TVentanaArea* ultima = nullptr;
};

TEST(AreaGrafico, UnMonitorPintaSuSerieDeRojoSoloDentroDelMarco) {
  prueba::TPruebaNodo lago(0, "Lago");
  double vol = 0;
  lago.PublicarVariables();
  PublicarVariableNR(lago, "Vol", "hm3", 8, 2, vol);
  TSinDueño fabrica;
  std::vector<TDescSerie> ds;
  ds.emplace_back("vol", 255, BuscarPorNombreCompartido(*lago.varDefs, "Vol"));
  // A sweep of 52 points, the values beyond the y range on both sides.
  TMonGraficoSimple m(fabrica, "Volumen", 52, "paso", 0, 51, 0, 100, "Paso", "hm3", 10, 8, 0, 1, std::move(ds), true,
                      0);
  for (int i = 0; i < 60; ++i) {
    vol = (i * 37) % 140 - 20;
    m.dibujarPunto();
  }
  TAreaGrafico& a = fabrica.ultima->area();
  const int L = a.margenIzquierdo(), T = a.margenSuperior();
  const int R = a.ancho() - a.margenDerecho() - 1, B = a.alto() - a.margenInferior() - 1;
  const auto& s = a.superficie();
  EXPECT_FALSE(deColor(s, 0x0000FF, L, T, R + 1, B + 1).empty());
  // Below the title's margin, where the legend writes in the same colour.
  EXPECT_EQ(deColor(s, 0x0000FF, L, T, R + 1, B + 1), deColor(s, 0x0000FF, 0, T));
  // Repainting from the buffers draws the same segments.
  fabrica.ultima->repintar();
  EXPECT_EQ(pixel(s, L, T), TAreaGrafico::kColorMarco);
  EXPECT_FALSE(deColor(s, 0x0000FF, L, T, R + 1, B + 1).empty());
  // Without an owner a user's close really closes.
  EXPECT_TRUE(fabrica.ultima->FormCloseQuery());
  EXPECT_EQ(a.trazo(), nullptr);
}

}  // namespace
}  // namespace zelbar
