// The drawing surface the charts are drawn on: what a windowing canvas
// offers and no more. Coordinates are whole pixels, x to the right and y
// down; a rectangle (x1, y1, x2, y2) covers columns x1 .. x2 - 1 and rows
// y1 .. y2 - 1, and a line from a to b leaves b itself unpainted.
//
// Colours are 32-bit values with red in the low byte, green in the second
// and blue in the third. kSinColor draws nothing; kColorSinCambio is only an
// argument value meaning "leave the colour as it is" (the workbook's
// property operations), never a drawing colour.
//
// The pen, brush and font are plain state read by every drawing operation:
// outlines and lines use the pen, fills the brush (when its style is solid
// and its colour is not kSinColor), text the font; text is drawn over a
// brush-coloured box unless the brush is clear. Text at (x, y) has its
// top-left corner there and turns about that point by the font orientation,
// in tenths of a degree counter-clockwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbar {

using TColor = uint32_t;

inline constexpr TColor kSinColor = 0x1FFFFFFF;
inline constexpr TColor kColorSinCambio = 0x20000000;

constexpr TColor colorRGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t rojoDe(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t verdeDe(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t azulDe(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

inline constexpr TColor kNegro = colorRGB(0, 0, 0);
inline constexpr TColor kBlanco = colorRGB(255, 255, 255);
inline constexpr TColor kRojo = colorRGB(255, 0, 0);
inline constexpr TColor kGris = colorRGB(128, 128, 128);

enum class TEstiloPluma : uint8_t { solido, punteado };
enum class TEstiloBrocha : uint8_t { solido, transparente };

struct TPluma {
  TColor color = kNegro;
  int32_t ancho = 1;
  TEstiloPluma estilo = TEstiloPluma::solido;
};

struct TBrocha {
  TColor color = kBlanco;
  TEstiloBrocha estilo = TEstiloBrocha::solido;
  bool rellena() const { return estilo == TEstiloBrocha::solido && color != kSinColor; }
};

struct TFuente {
  int32_t tamano = 8;  // points
  TColor color = kNegro;
  int32_t orientacion = 0;  // tenths of a degree, counter-clockwise
};

struct TPunto {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TPunto&) const = default;
};

class TLienzo {
 public:
  virtual ~TLienzo() = default;

  TPluma pluma;
  TBrocha brocha;
  TFuente fuente;

  // The brush colour given and made solid (a canvas brush that gets a colour
  // paints with it).
  void fijarBrocha(TColor color) {
    brocha.color = color;
    brocha.estilo = TEstiloBrocha::solido;
  }

  // Brush only, no outline.
  virtual void rellenarRectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // Filled with the brush and outlined with the pen, inside the box.
  virtual void rectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void elipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void linea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void polilinea(const std::vector<TPunto>& puntos) = 0;
  virtual void poligono(const std::vector<TPunto>& puntos) = 0;
  virtual void texto(int32_t x, int32_t y, const std::string& s) = 0;
  // Unturned extent of s in the current font.
  virtual int32_t anchoTexto(const std::string& s) = 0;
  virtual int32_t altoTexto(const std::string& s) = 0;
  // Drawing is kept inside the rectangle until the next call; sinRecorte
  // lifts it.
  virtual void recortar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void sinRecorte() = 0;
};

}  // namespace zelbar
