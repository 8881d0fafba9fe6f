// A TLienzo on a cairo image surface (24-bit RGB), text through pango; no
// display is needed. Shapes are drawn without antialiasing, so every pixel
// of a fill or an outline has exactly its colour.
#pragma once

#include <cstdint>
#include <string>

#include "postpro/graficador.h"
#include "postpro/lienzo.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace zelbar {

class TLienzoCairo : public TLienzo {
 public:
  TLienzoCairo(int32_t ancho, int32_t alto);
  ~TLienzoCairo() override;
  TLienzoCairo(const TLienzoCairo&) = delete;
  TLienzoCairo& operator=(const TLienzoCairo&) = delete;

  void rellenarRectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void rectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void elipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void linea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void polilinea(const std::vector<TPunto>& puntos) override;
  void poligono(const std::vector<TPunto>& puntos) override;
  void texto(int32_t x, int32_t y, const std::string& s) override;
  int32_t anchoTexto(const std::string& s) override;
  int32_t altoTexto(const std::string& s) override;
  void recortar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void sinRecorte() override;

  // The colour of a pixel (red in the low byte).
  TColor pixel(int32_t x, int32_t y);
  // Raises with the file name and cairo's reason when it cannot be written.
  void guardarPNG(const std::string& archivo);
  // The image as the bytes of a PNG file.
  std::string PNG();

  int32_t ancho() const { return ancho_; }
  int32_t alto() const { return alto_; }

 private:
  void fuenteEnLayout(const std::string& s);
  void fijarColor(TColor c);
  // Fills the current path with the brush and strokes it with the pen.
  void rellenarYTrazar();
  void trazar();

  int32_t ancho_, alto_;
  cairo_surface_t* superficie_ = nullptr;
  cairo_t* cr_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

// The chart drawn on an ancho x alto image, as the bytes of a PNG file.
std::string graficoPNG(TGrafico& grafico, int32_t ancho, int32_t alto);
// The chart drawn on an ancho x alto image written as PNG.
void guardarPNG(TGrafico& grafico, const std::string& archivo, int32_t ancho, int32_t alto);

}  // namespace zelbar
