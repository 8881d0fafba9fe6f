// XY plots of circular-buffer series drawn on a Cairo context, without any
// widget: the chart window draws them on the image surface behind its paint
// box, tests and benchmarks on image surfaces of their own.
//
// Canvas (TLienzo): integer pixels, y down. Lines are 1 pixel wide, exact
// pixels (no antialiasing), and a line leaves out its end pixel, so that a
// polyline paints each joint once. A filled rectangle (x1, y1)-(x2,
// y2) covers [x1, x2) x [y1, y2). Text is Pango's, positions are the text's
// top-left corner before rotation; angles are in tenths of a degree,
// counter-clockwise on the screen (900 reads upwards). Colours are 32-bit
// values with red in the low byte (0x00BBGGRR).
//
// Plot (TTrazoXY): slot 0 of the series array is the x series (never
// drawn), 1 and up the y series; a y value pairs with the x value at the
// same buffer position. A series keeps capacity + 1 slots, one always free:
// empty when kPrimero = kSiguiente. Pixels: xToPixel(x) = trunc(left + (x -
// x1) sx + 0.5), yToPixel(y) = trunc(top + height - (y - y1) sy + 0.5), the
// scales 0 for an empty range. Segments are clipped to the closed
// rectangle [left, right] x [top, bottom] (Cohen-Sutherland, the moved
// endpoint rounded as trunc(... + 0.5)).
#pragma once

#include <cairomm/cairomm.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelbar {

// The largest capacity of a series: one line of a user's file must not
// exhaust memory (8 MB of values per series).
inline constexpr int32_t kMaxCapacidadSerie = 1000000;

class TLienzo {
 public:
  explicit TLienzo(Cairo::RefPtr<Cairo::Context> cr);

  const Cairo::RefPtr<Cairo::Context>& contexto() const { return cr_; }

  void colorLapiz(uint32_t color) { lapiz_ = color; }
  uint32_t colorLapiz() const { return lapiz_; }
  void moverA(int x, int y) {
    penX = x;
    penY = y;
  }
  void lineaA(int x, int y);
  void linea(int x0, int y0, int x1, int y1) {
    moverA(x0, y0);
    lineaA(x1, y1);
  }
  void polilinea(const std::vector<std::pair<int, int>>& puntos);
  // Outlined with the pen, inside [x1, x2) x [y1, y2).
  void rectangulo(int x1, int y1, int x2, int y2);
  void elipse(int x1, int y1, int x2, int y2);
  void poligono(const std::vector<std::pair<int, int>>& puntos);
  void rellenar(int x1, int y1, int x2, int y2, uint32_t color);

  // Font size in points and colour of the text.
  void tamanioFuente(double puntos) { puntos_ = puntos; }
  double tamanioFuente() const { return puntos_; }
  void colorFuente(uint32_t color) { colorTexto_ = color; }
  int anchoTexto(const std::string& s) const;
  int altoTexto(const std::string& s) const;
  // Writes at (x, y) and leaves the pen after the text (unrotated).
  void texto(int x, int y, const std::string& s);
  void textoRotado(int x, int y, const std::string& s, int angulo);

  int penX = 0, penY = 0;

 private:
  void fuente(uint32_t color) const;
  std::pair<int, int> medir(const std::string& s) const;

  Cairo::RefPtr<Cairo::Context> cr_;
  uint32_t lapiz_ = 0, colorTexto_ = 0;
  double puntos_ = 8;
};

// The moving of endpoints onto the rectangle's edges; false when nothing of
// the segment is inside.
bool recortarSegmento(int& x0, int& y0, int& x1, int& y1, int left, int top, int right, int bottom);

class TTrazoXY;

class TMarquita {
 public:
  TMarquita(int32_t tipo_, int32_t s_) : tipo(tipo_), s(s_) {}
  // Raises "TMarquita.plot, tipo de marquita no válido." for a kind out of
  // 0..6.
  void plot(TLienzo& c, int x, int y) const;
  int32_t tipo, s;
};

class TOGxy {
 public:
  TOGxy(TTrazoXY& trazo_, std::string nombre_) : trazo(&trazo_), nombre(std::move(nombre_)) {}
  virtual ~TOGxy() = default;
  TOGxy(const TOGxy&) = delete;
  TOGxy& operator=(const TOGxy&) = delete;
  virtual void plot() {}

  TTrazoXY* trazo;
  std::string nombre;
  bool visible = true;
  std::unique_ptr<TMarquita> marquita;
};

class TSerie : public TOGxy {
 public:
  TSerie(TTrazoXY& trazo_, const std::string& nombre_, int32_t capacidad, bool circular_, uint32_t color_);

  void plot() override;
  // Raises "TSerie : " + nombre + " Sobreescritura de la memoria" when a
  // series that is not circular would overwrite its oldest value.
  virtual void agregar(double valor);
  virtual void limpiar();
  void levantarLapiz() { lapizArriba = true; }
  int32_t capacidad() const { return static_cast<int32_t>(valores.size()) - 1; }
  bool vacia() const { return kPrimero == kSiguiente; }

  int32_t kPrimero = 0, kSiguiente = 0;
  uint32_t color;
  int ultimoX = 0, ultimoY = 0;
  bool lapizArriba = true;
  std::vector<double> valores;
  bool circular;
};

class TTrazoXY {
 public:
  // Raises for a capacity out of 1..kMaxCapacidadSerie or nSeries below 1.
  TTrazoXY(std::string titulo_, int32_t capacidad, bool circular_, const std::string& nombre_sx, double x1_, double x2_,
           double y1_, double y2_, const std::string& nombre_sy, uint32_t color_sy, int32_t nSeries);
  static void validar(int32_t capacidad, int32_t nSeries);
  TTrazoXY(const TTrazoXY&) = delete;
  TTrazoXY& operator=(const TTrazoXY&) = delete;

  // Fits to the canvas (null: none) and the plotting rectangle.
  void ajustar(TLienzo* lienzo_, int left_, int top_, int width_, int height_);
  int xToPixel(double x) const;
  int yToPixel(double y) const;
  // The segment clipped to the plotting rectangle, with the pen's colour.
  void lineaRecortada(int x0, int y0, int x1, int y1);

  // Into the first empty slot from 2 on, or a new one; its index.
  int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool circular_, uint32_t color);
  void agregarX(double x);
  void agregarY(int32_t k, double y);
  void limpiarSeries();
  void cortarTrazos();
  void redibujar();

  TSerie* serie(int32_t k) const {
    return k >= 0 && static_cast<size_t>(k) < series.size() ? series[static_cast<size_t>(k)] : nullptr;
  }
  TSerie& serieX() const { return *series[0]; }
  TLienzo* lienzo() const { return lienzo_; }

  std::string titulo;
  double x1, x2, y1, y2;
  std::vector<TSerie*> series;                  // into objetos, null for an empty slot
  std::vector<std::unique_ptr<TOGxy>> objetos;  // drawn in this order
  bool circular;
  int left = 0, top = 0, right = -1, bottom = -1, width = 0, height = 0;
  double sx = 0, sy = 0;
  int pixelXActual = 0;

 private:
  TSerie& crearSerie(const std::string& nombre, int32_t capacidad, bool circular_, uint32_t color);
  TLienzo* lienzo_ = nullptr;
};

}  // namespace zelbar
