/*
 * Draws on an in-memory cairo image and delivers it as a PNG file or as bytes. The shape methods
 * build a path on the shared context cr_ and then fill or stroke it with the current pen and
 * brush. No path may outlive its method, or the next shape would include it. Text goes through one
 * pango layout, loaded again with the font and string before each measurement or drawing. The free
 * functions at the end make a canvas, let the chart draw itself on it and export the result.
 */
#include "postpro/cairo/lienzocairo.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zelbar {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Odd pen widths sit on pixel centres, so that a one-pixel line covers one
// pixel column instead of two half-lit ones.
double centro(int32_t ancho) { return (ancho % 2 != 0) ? 0.5 : 0.0; }

// Fontconfig is loaded here, on the first canvas's thread, before pango
// needs it: pango would otherwise load it on a thread of its own and hand
// the result over through locks the thread checker does not see.
void iniciarFuentes() {
  // A function-local static is initialised once, and other threads arriving meanwhile wait for it.
  static const bool iniciadas = FcInit() == FcTrue;
  (void)iniciadas;
}

}  // namespace

TLienzoCairo::TLienzoCairo(int32_t ancho, int32_t alto) : ancho_(ancho), alto_(alto) {
  iniciarFuentes();
  // The image is at least 1 x 1, while ancho_ and alto_ keep the sizes asked for; pixel therefore
  // takes its limits from the surface.
  superficie_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(ancho, 1), std::max(alto, 1));
  cr_ = cairo_create(superficie_);
  // A context made on a failed surface carries that surface's error, so this one check covers both
  // calls. The destructor does not run when a constructor throws, so both objects are released
  // here, after the reason has been copied.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    const std::string razon = cairo_status_to_string(cairo_status(cr_));
    cairo_destroy(cr_);
    cairo_surface_destroy(superficie_);
    throw std::runtime_error("TLienzoCairo: no se puede crear una imagen de " + std::to_string(ancho) + " x " +
                             std::to_string(alto) + ": " + razon);
  }
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  layout_ = pango_cairo_create_layout(cr_);
  // A white sheet, as a fresh canvas is.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
}

TLienzoCairo::~TLienzoCairo() {
  g_object_unref(layout_);
  cairo_destroy(cr_);
  cairo_surface_destroy(superficie_);
}

void TLienzoCairo::fijarColor(TColor c) {
  cairo_set_source_rgb(cr_, rojoDe(c) / 255.0, verdeDe(c) / 255.0, azulDe(c) / 255.0);
}

void TLienzoCairo::trazar() {
  if (pluma.color == kSinColor || pluma.ancho <= 0) {
    // An invisible pen must still discard the path, as cairo_stroke would have done, or it would
    // be joined to the next shape.
    cairo_new_path(cr_);
    return;
  }
  fijarColor(pluma.color);
  cairo_set_line_width(cr_, pluma.ancho);
  if (pluma.estilo == TEstiloPluma::punteado) {
    const double guiones[] = {2.0, 2.0};
    cairo_set_dash(cr_, guiones, 2, 0);
  } else {
    // The dash pattern stays in the context between calls, so a solid pen has to clear what a
    // dotted one left.
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  cairo_stroke(cr_);
}

void TLienzoCairo::rellenarYTrazar() {
  if (brocha.rellena()) {
    fijarColor(brocha.color);
    // The path is kept for the stroke that follows; a plain cairo_fill would consume it.
    cairo_fill_preserve(cr_);
  }
  trazar();
}

void TLienzoCairo::rellenarRectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!brocha.rellena()) return;
  // The corners may come in either order. The far edges are exclusive: x from 2 to 5 fills columns
  // 2, 3 and 4.
  cairo_rectangle(cr_, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
  fijarColor(brocha.color);
  cairo_fill(cr_);
}

void TLienzoCairo::rectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t xa = std::min(x1, x2), ya = std::min(y1, y2), w = std::abs(x2 - x1), h = std::abs(y2 - y1);
  if (brocha.rellena()) {
    cairo_rectangle(cr_, xa, ya, w, h);
    fijarColor(brocha.color);
    cairo_fill(cr_);
  }
  // The outline lies inside the box.
  const double m = pluma.ancho / 2.0;
  // A stroke straddles its path, so the path moves in by half the pen. A box 10 wide with a pen of
  // 2 gets a path from 1 to 9, whose stroke covers 0 to 10. The limit at 0 handles a box thinner
  // than the pen.
  cairo_rectangle(cr_, xa + m, ya + m, std::max(w - 2 * m, 0.0), std::max(h - 2 * m, 0.0));
  trazar();
}

void TLienzoCairo::elipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double rx = std::abs(x2 - x1) / 2.0, ry = std::abs(y2 - y1) / 2.0;
  // A zero scale cannot be inverted and would leave the context in an error state, where later
  // drawing has no effect.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, (x1 + x2) / 2.0, (y1 + y2) / 2.0);
  cairo_scale(cr_, rx, ry);
  cairo_new_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * kPi);
  // The path keeps its shape once built, so the scale is undone before stroking; otherwise the pen
  // would be stretched along with the unit circle.
  cairo_restore(cr_);
  rellenarYTrazar();
}

void TLienzoCairo::linea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double c = centro(pluma.ancho);
  cairo_move_to(cr_, x1 + c, y1 + c);
  cairo_line_to(cr_, x2 + c, y2 + c);
  trazar();
}

void TLienzoCairo::polilinea(const std::vector<TPunto>& puntos) {
  if (puntos.size() < 2) return;
  const double c = centro(pluma.ancho);
  cairo_move_to(cr_, puntos[0].x + c, puntos[0].y + c);
  for (size_t k = 1; k < puntos.size(); ++k) cairo_line_to(cr_, puntos[k].x + c, puntos[k].y + c);
  trazar();
}

void TLienzoCairo::poligono(const std::vector<TPunto>& puntos) {
  if (puntos.size() < 3) return;
  cairo_move_to(cr_, puntos[0].x, puntos[0].y);
  for (size_t k = 1; k < puntos.size(); ++k) cairo_line_to(cr_, puntos[k].x, puntos[k].y);
  cairo_close_path(cr_);
  rellenarYTrazar();
}

void TLienzoCairo::fuenteEnLayout(const std::string& s) {
  PangoFontDescription* fd = pango_font_description_from_string("Sans");
  // Pango measures sizes in 1/PANGO_SCALE of a point, and sizes below 1 are raised to 1.
  pango_font_description_set_size(fd, std::max(fuente.tamano, 1) * PANGO_SCALE);
  pango_layout_set_font_description(layout_, fd);
  pango_font_description_free(fd);
  pango_layout_set_text(layout_, s.data(), static_cast<int>(s.size()));
}

void TLienzoCairo::texto(int32_t x, int32_t y, const std::string& s) {
  if (s.empty()) return;
  fuenteEnLayout(s);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  // The angle is in tenths of a degree, counterclockwise, while cairo turns clockwise for positive
  // angles because y grows downwards. An orientation of 900 gives -pi/2, text that reads upwards
  // from (x, y).
  cairo_rotate(cr_, -fuente.orientacion * kPi / 1800.0);
  if (brocha.rellena()) {
    cairo_rectangle(cr_, 0, 0, w, h);
    fijarColor(brocha.color);
    cairo_fill(cr_);
  }
  if (fuente.color != kSinColor) {
    fijarColor(fuente.color);
    cairo_move_to(cr_, 0, 0);
    pango_cairo_update_layout(cr_, layout_);
    pango_cairo_show_layout(cr_, layout_);
  }
  cairo_restore(cr_);
  // Drawing left the rotation in the layout; updating it after the restore brings it back to the
  // canvas's own transformation before the next measurement.
  pango_cairo_update_layout(cr_, layout_);
}

// The width depends on the current fuente, so the font must be set before measuring.
int32_t TLienzoCairo::anchoTexto(const std::string& s) {
  fuenteEnLayout(s);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return w;
}

int32_t TLienzoCairo::altoTexto(const std::string& s) {
  fuenteEnLayout(s);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout_, &w, &h);
  return h;
}

void TLienzoCairo::recortar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // cairo_clip intersects with the clip in force, so without this reset successive calls could
  // only shrink the drawing area.
  cairo_reset_clip(cr_);
  cairo_rectangle(cr_, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
  cairo_clip(cr_);
}

void TLienzoCairo::sinRecorte() { cairo_reset_clip(cr_); }

TColor TLienzoCairo::pixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(superficie_) ||
      y >= cairo_image_surface_get_height(superficie_))
    throw std::out_of_range("TLienzoCairo.pixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") fuera de la imagen");
  // Pending drawing must reach the image memory before it is read directly.
  cairo_surface_flush(superficie_);
  const unsigned char* datos = cairo_image_surface_get_data(superficie_);
  const int paso = cairo_image_surface_get_stride(superficie_);
  uint32_t v;
  // Each pixel is a 32-bit word in native byte order with red in bits 16 to 23, so it is read
  // whole and then shifted. Rows are paso bytes apart, which may be more than four times the
  // width.
  std::memcpy(&v, datos + static_cast<size_t>(y) * paso + static_cast<size_t>(x) * 4, sizeof v);
  return colorRGB(static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                  static_cast<uint8_t>(v & 0xFF));
}

void TLienzoCairo::guardarPNG(const std::string& archivo) {
  cairo_surface_flush(superficie_);
  const cairo_status_t st = cairo_surface_write_to_png(superficie_, archivo.c_str());
  if (st != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("guardarPNG: no se puede escribir " + archivo + ": " + cairo_status_to_string(st));
}

std::string TLienzoCairo::PNG() {
  cairo_surface_flush(superficie_);
  std::string r;
  // cairo hands over the PNG in pieces, in order, and each call appends one to r, reached through
  // destino because the callback cannot capture.
  const cairo_status_t st = cairo_surface_write_to_png_stream(
      superficie_,
      [](void* destino, const unsigned char* datos, unsigned int n) {
        static_cast<std::string*>(destino)->append(reinterpret_cast<const char*>(datos), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &r);
  if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("PNG: ") + cairo_status_to_string(st));
  return r;
}

std::string graficoPNG(TGrafico& grafico, int32_t ancho, int32_t alto) {
  TLienzoCairo lienzo(ancho, alto);
  grafico.dibujar(lienzo, ancho, alto);
  return lienzo.PNG();
}

void guardarPNG(TGrafico& grafico, const std::string& archivo, int32_t ancho, int32_t alto) {
  TLienzoCairo lienzo(ancho, alto);
  grafico.dibujar(lienzo, ancho, alto);
  lienzo.guardarPNG(archivo);
}

}  // namespace zelbar
