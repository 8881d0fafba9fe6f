/*
 * Plots x and y series on a Cairo context, either point by point as values arrive or afresh from
 * the stored rings. In a live step agregarX stores x and sets pixelXActual, then agregarY stores y
 * and joins it to the series' last pixel; redibujar instead has each object in objetos draw
 * itself. Both paths map values with the scales that ajustar computes and send segments through
 * recortarSegmento to TLienzo::lineaA, so nothing shows until ajustar has supplied a canvas.
 * Markers go to the canvas unclipped.
 */
#include "app/gtk/trazosxy.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace zelbar {

namespace {

void fijarColor(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t c) {
  cr->set_source_rgb((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Cuts towards zero, not down: with the 0.5 its callers add, 2.6 gives 3 but -1.2 gives 0.
int truncar(double x) { return static_cast<int>(std::trunc(x)); }

// One Pango layout of the text, in the canvas's font.
struct TDisposicion {
  TDisposicion(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& s, double puntos)
      : layout(pango_cairo_create_layout(cr->cobj())) {
    PangoFontDescription* f = pango_font_description_from_string("Arial");
    pango_font_description_set_size(f, static_cast<int>(std::lround(puntos * PANGO_SCALE)));
    pango_layout_set_font_description(layout, f);
    // The layout keeps its own copy of the description, so this one is freed at once.
    pango_font_description_free(f);
    pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
  }
  ~TDisposicion() { g_object_unref(layout); }
  TDisposicion(const TDisposicion&) = delete;
  TDisposicion& operator=(const TDisposicion&) = delete;
  PangoLayout* layout;
};

}  // namespace

// ---------------------------------------------------------------------------
// TLienzo.

TLienzo::TLienzo(Cairo::RefPtr<Cairo::Context> cr) : cr_(std::move(cr)) {
  // The width and cap serve the ellipse, the one shape here that is stroked; lines are filled
  // rectangles.
  cr_->set_antialias(Cairo::ANTIALIAS_NONE);
  cr_->set_line_width(1.0);
  cr_->set_line_cap(Cairo::LINE_CAP_BUTT);
}

void TLienzo::lineaA(int x, int y) {
  // Horizontal and vertical lines are filled pixel runs.
  const int x0 = penX, y0 = penY;
  fijarColor(cr_, lapiz_);
  if (y == y0 && x != x0) {
    // Going left, the run shifts by one to keep the start and drop the end: from 10 to 7, a = 8
    // and b = 11 paint 8, 9 and 10.
    const int a = x > x0 ? x0 : x + 1, b = x > x0 ? x : x0 + 1;
    cr_->rectangle(a, y0, b - a, 1);
    cr_->fill();
  } else if (x == x0 && y != y0) {
    const int a = y > y0 ? y0 : y + 1, b = y > y0 ? y : y0 + 1;
    cr_->rectangle(x0, a, 1, b - a);
    cr_->fill();
  } else if (x != x0) {
    // Bresenham's pixels, the end one left out: the same pixels on every
    // surface, however the rasteriser treats pixel centres on an edge.
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0), px = x0 < x ? 1 : -1, py = y0 < y ? 1 : -1;
    // A pass may step in x, in y or in both. From (0, 0) to (3, 1), e starts at 2 and the pixels
    // are (0, 0), (1, 0) and (2, 1).
    int e = dx + dy, cx = x0, cy = y0;
    while (cx != x || cy != y) {
      cr_->rectangle(cx, cy, 1, 1);
      const int e2 = 2 * e;
      if (e2 >= dy) {
        e += dy;
        cx += px;
      }
      if (e2 <= dx) {
        e += dx;
        cy += py;
      }
    }
    cr_->fill();
  }
  moverA(x, y);
}

void TLienzo::polilinea(const std::vector<std::pair<int, int>>& puntos) {
  if (puntos.empty()) return;
  moverA(puntos[0].first, puntos[0].second);
  for (size_t i = 1; i < puntos.size(); ++i) lineaA(puntos[i].first, puntos[i].second);
}

void TLienzo::rectangulo(int x1, int y1, int x2, int y2) {
  // For (0, 0, 4, 3) the corners are (0, 0), (3, 0), (3, 2) and (0, 2). The last side stops short
  // of the first pixel, which the first side has already painted.
  polilinea({{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1, y1}});
}

void TLienzo::elipse(int x1, int y1, int x2, int y2) {
  const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  fijarColor(cr_, lapiz_);
  cr_->save();
  cr_->translate(x1 + rx + 0.5, y1 + ry + 0.5);
  cr_->scale(rx, ry);
  cr_->arc(0, 0, 1, 0, 2 * std::numbers::pi);
  // The path keeps its shape after the restore; stroking under the scale would stretch the 1-pixel
  // pen by rx and ry.
  cr_->restore();
  cr_->stroke();
}

void TLienzo::poligono(const std::vector<std::pair<int, int>>& puntos) {
  std::vector<std::pair<int, int>> p = puntos;
  if (!p.empty()) p.push_back(p.front());
  polilinea(p);
}

void TLienzo::rellenar(int x1, int y1, int x2, int y2, uint32_t color) {
  // Cairo would paint a negative width or height mirrored, so reversed bounds are dropped here.
  if (x2 <= x1 || y2 <= y1) return;
  fijarColor(cr_, color);
  cr_->rectangle(x1, y1, x2 - x1, y2 - y1);
  cr_->fill();
}

std::pair<int, int> TLienzo::medir(const std::string& s) const {
  TDisposicion d(cr_, s, puntos_);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(d.layout, &w, &h);
  return {w, h};
}

int TLienzo::anchoTexto(const std::string& s) const { return medir(s).first; }
int TLienzo::altoTexto(const std::string& s) const { return medir(s).second; }

void TLienzo::texto(int x, int y, const std::string& s) {
  textoRotado(x, y, s, 0);
  penX = x + anchoTexto(s);
  penY = y;
}

void TLienzo::textoRotado(int x, int y, const std::string& s, int angulo) {
  TDisposicion d(cr_, s, puntos_);
  cr_->save();
  fijarColor(cr_, colorTexto_);
  cr_->translate(x, y);
  // With y down, Cairo turns clockwise for positive angles, hence the minus: 900 becomes -pi/2.
  // Translating first makes (x, y) the centre of the turn.
  cr_->rotate(-angulo / 10.0 * std::numbers::pi / 180.0);
  cr_->move_to(0, 0);
  pango_cairo_show_layout(cr_->cobj(), d.layout);
  cr_->restore();
}

// ---------------------------------------------------------------------------
// Clipping.

namespace {
int codigo(int x, int y, int left, int top, int right, int bottom) {
  int c = 0;
  if (x < left) c |= 1;
  if (x > right) c |= 4;
  if (y < top) c |= 2;
  if (y > bottom) c |= 8;
  return c;
}
}  // namespace

// Moves the caller's endpoints in place; they may already have changed when it returns false.
bool recortarSegmento(int& x0, int& y0, int& x1, int& y1, int left, int top, int right, int bottom) {
  int c0 = codigo(x0, y0, left, top, right, bottom), c1 = codigo(x1, y1, left, top, right, bottom);
  // Each pass puts one endpoint on an edge line; four passes per endpoint
  // at most.
  for (int vueltas = 0; vueltas < 16; ++vueltas) {
    if ((c0 | c1) == 0) return true;
    // A shared bit puts both ends beyond the same edge, so nothing is visible. Past this test the
    // divisors below can't be 0, as the other end isn't beyond the edge being treated.
    if (c0 & c1) return false;
    const bool primero = c0 != 0;
    int& px = primero ? x0 : x1;
    int& py = primero ? y0 : y1;
    const int qx = primero ? x1 : x0, qy = primero ? y1 : y0;
    const int c = primero ? c0 : c1;
    // In 64 bits: pixel products of far points stay exact.
    if (c & (1 | 4)) {
      const int a = (c & 1) ? left : right;
      // For (5, 5)-(15, 9) and right = 9, the end moves to y = 5 + trunc(4 * 4 / 10 + 0.5) = 7,
      // giving (9, 7).
      py = qy + truncar(static_cast<double>(int64_t{py - qy} * (a - qx)) / (px - qx) + 0.5);
      px = a;
    } else {
      const int a = (c & 2) ? top : bottom;
      px = qx + truncar(static_cast<double>(int64_t{px - qx} * (a - qy)) / (py - qy) + 0.5);
      py = a;
    }
    (primero ? c0 : c1) = codigo(px, py, left, top, right, bottom);
  }
  return false;
}

// ---------------------------------------------------------------------------
// TMarquita.

void TMarquita::plot(TLienzo& c, int x, int y) const {
  // s is half the marker's size, and the pen's current colour is used. An unknown tipo raises
  // here, at drawing time, not in the constructor.
  switch (tipo) {
    case 0:
      c.elipse(x - s, y - s, x + s, y + s);
      break;
    case 1:
      c.rectangulo(x - s, y - s, x + s, y + s);
      break;
    case 2:
      c.poligono({{x, y - s}, {x - s, y + s}, {x + s, y + s}});
      break;
    case 3:
      c.poligono({{x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}});
      break;
    case 4:
    case 5:
    case 6:
      // 4 draws the upright cross, 5 the diagonal one and 6 both. Each stroke lacks its end pixel:
      // with s = 2 the vertical covers y - 2 to y + 1.
      if (tipo != 5) {
        c.linea(x, y - s, x, y + s);
        c.linea(x - s, y, x + s, y);
      }
      if (tipo != 4) {
        c.linea(x - s, y - s, x + s, y + s);
        c.linea(x - s, y + s, x + s, y - s);
      }
      break;
    default:
      throw std::runtime_error("TMarquita.plot, tipo de marquita no válido.");
  }
}

// ---------------------------------------------------------------------------
// TSerie.

TSerie::TSerie(TTrazoXY& trazo_, const std::string& nombre_, int32_t capacidad, bool circular_, uint32_t color_)
    : TOGxy(trazo_, nombre_), color(color_), valores(static_cast<size_t>(capacidad) + 1, 0.0), circular(circular_) {
  limpiar();
}

// With capacity 3 the ring has 4 slots. A fourth value goes into slot 3, kSiguiente wraps to 0 and
// meets kPrimero, which moves to 1, giving up the oldest value. A non-circular series raises
// before anything changes.
void TSerie::agregar(double valor) {
  const int32_t n = static_cast<int32_t>(valores.size());
  const int32_t siguiente = (kSiguiente + 1) % n;
  if (siguiente == kPrimero && !circular)
    throw std::runtime_error("TSerie : " + nombre + " Sobreescritura de la memoria");
  valores[static_cast<size_t>(kSiguiente)] = valor;
  kSiguiente = siguiente;
  if (kSiguiente == kPrimero) kPrimero = (kPrimero + 1) % n;
}

// The old values stay in memory; the equal indices alone make the ring empty.
void TSerie::limpiar() {
  kPrimero = kSiguiente = 0;
  ultimoX = ultimoY = 0;
  lapizArriba = true;
}

void TSerie::plot() {
  TLienzo* c = trazo->lienzo();
  if (!visible || vacia() || !c) return;
  const TSerie& sx = trazo->serieX();
  const int32_t n = static_cast<int32_t>(valores.size());
  const int32_t ultimo = kSiguiente == 0 ? n - 1 : kSiguiente - 1;
  // A y value pairs with the x value of its buffer position; the x series
  // has the same capacity.
  auto xDe = [&sx](int32_t i) {
    return static_cast<size_t>(i) < sx.valores.size() ? sx.valores[static_cast<size_t>(i)] : 0.0;
  };
  // Starting at the first point makes the first visit a zero-length line, which paints nothing but
  // still lets the marker be drawn.
  int px = trazo->xToPixel(xDe(kPrimero)), py = trazo->yToPixel(valores[static_cast<size_t>(kPrimero)]);
  c->colorLapiz(color);
  auto visitar = [&](int32_t i) {
    const int x = trazo->xToPixel(xDe(i)), y = trazo->yToPixel(valores[static_cast<size_t>(i)]);
    trazo->lineaRecortada(px, py, x, y);
    if (marquita) marquita->plot(*c, x, y);
    px = x;
    py = y;
  };
  // A wrapped ring is read in two runs: with n = 4, kPrimero = 2 and kSiguiente = 1, the slots go
  // 2, 3, 0.
  if (kPrimero <= ultimo) {
    for (int32_t i = kPrimero; i <= ultimo; ++i) visitar(i);
  } else {
    for (int32_t i = kPrimero; i < n; ++i) visitar(i);
    for (int32_t i = 0; i <= ultimo; ++i) visitar(i);
  }
}

// ---------------------------------------------------------------------------
// TTrazoXY.

namespace {
// Has to run before a TSerie is built, which allocates capacidad + 1 values straight away.
void validarCapacidad(int32_t capacidad) {
  if (capacidad < 1 || capacidad > kMaxCapacidadSerie)
    throw std::invalid_argument("TTrazoXY: la capacidad de las series debe estar entre 1 y " +
                                std::to_string(kMaxCapacidadSerie) + ": " + std::to_string(capacidad));
}
}  // namespace

TTrazoXY::TTrazoXY(std::string titulo_, int32_t capacidad, bool circular_, const std::string& nombre_sx, double x1_,
                   double x2_, double y1_, double y2_, const std::string& nombre_sy, uint32_t color_sy, int32_t nSeries)
    : titulo(std::move(titulo_)), x1(x1_), x2(x2_), y1(y1_), y2(y2_), circular(circular_) {
  validar(capacidad, nSeries);
  // With nSeries = 3, slots 2 and 3 stay null until agregarSerie fills them; the series after
  // those gets slot 4.
  series.assign(static_cast<size_t>(nSeries) + 1, nullptr);
  series[0] = &crearSerie(nombre_sx, capacidad, circular_, 0);
  series[0]->visible = false;
  series[1] = &crearSerie(nombre_sy, capacidad, circular_, color_sy);
}

// objetos owns the series, while the array of slots holds plain pointers. They stay valid as
// objetos grows, since only the unique_ptrs move.
TSerie& TTrazoXY::crearSerie(const std::string& nombre, int32_t capacidad, bool circular_, uint32_t color) {
  auto s = std::make_unique<TSerie>(*this, nombre, capacidad, circular_, color);
  TSerie& r = *s;
  objetos.push_back(std::move(s));
  return r;
}

void TTrazoXY::validar(int32_t capacidad, int32_t nSeries) {
  validarCapacidad(capacidad);
  if (nSeries < 1) throw std::invalid_argument("TTrazoXY: se necesita al menos una serie Y");
}

int32_t TTrazoXY::agregarSerie(const std::string& nombre, int32_t capacidad, bool circular_, uint32_t color) {
  validarCapacidad(capacidad);
  TSerie& s = crearSerie(nombre, capacidad, circular_, color);
  for (size_t k = 2; k < series.size(); ++k)
    if (!series[k]) {
      series[k] = &s;
      return static_cast<int32_t>(k);
    }
  series.push_back(&s);
  return static_cast<int32_t>(series.size()) - 1;
}

// The canvas is borrowed and must outlive its use here. The scales are stored, so a change of x1,
// x2, y1 or y2 needs another call.
void TTrazoXY::ajustar(TLienzo* lienzo, int left_, int top_, int width_, int height_) {
  lienzo_ = lienzo;
  left = left_;
  top = top_;
  width = width_;
  height = height_;
  right = left + width - 1;
  bottom = top + height - 1;
  sx = x2 != x1 ? width / (x2 - x1) : 0.0;
  sy = y2 != y1 ? height / (y2 - y1) : 0.0;
}

// With left = 0, width = 200 and a range of 0 to 10, sx is 20: 2.5 gives 50, and 10 gives 200, one
// past right.
int TTrazoXY::xToPixel(double x) const { return truncar(left + (x - x1) * sx + 0.5); }
int TTrazoXY::yToPixel(double y) const { return truncar(top + (height - (y - y1) * sy + 0.5)); }

// The endpoints are copies, so clipping leaves the ultimoX and ultimoY passed by agregarY intact.
void TTrazoXY::lineaRecortada(int x0, int y0, int x1_, int y1_) {
  if (!lienzo_ || !recortarSegmento(x0, y0, x1_, y1_, left, top, right, bottom)) return;
  lienzo_->linea(x0, y0, x1_, y1_);
}

// Comes before the agregarY calls of the same step, which take their x from pixelXActual.
void TTrazoXY::agregarX(double x) {
  serieX().agregar(x);
  if (lienzo_) pixelXActual = xToPixel(x);
}

// The value is stored even without a canvas. Slot 0, an empty slot or one out of range is ignored
// without an error.
void TTrazoXY::agregarY(int32_t k, double y) {
  TSerie* s = k >= 1 ? serie(k) : nullptr;
  if (!s) return;
  s->agregar(y);
  if (!lienzo_) return;
  const int py = yToPixel(y);
  // With the pen up there is no earlier pixel to join, so this point only becomes the start of the
  // next segment.
  if (s->lapizArriba) {
    lienzo_->moverA(pixelXActual, py);
    s->lapizArriba = false;
  } else {
    lienzo_->colorLapiz(s->color);
    lineaRecortada(s->ultimoX, s->ultimoY, pixelXActual, py);
  }
  s->ultimoX = pixelXActual;
  s->ultimoY = py;
  if (s->marquita) s->marquita->plot(*lienzo_, pixelXActual, py);
}

void TTrazoXY::limpiarSeries() {
  for (TSerie* s : series)
    if (s) s->limpiar();
}

// The values stay, so only the live drawing breaks: TSerie::plot doesn't look at lapizArriba, and
// redibujar joins the points again.
void TTrazoXY::cortarTrazos() {
  for (TSerie* s : series)
    if (s) s->levantarLapiz();
}

void TTrazoXY::redibujar() {
  if (!lienzo_) return;
  // Later objects paint over earlier ones; the background isn't cleared here.
  for (const auto& o : objetos) o->plot();
}

}  // namespace zelbar
