// A canvas that records what is drawn on it, with fixed text metrics (6
// pixels a character, 10 high, whatever the font), so that layouts can be
// computed by hand.
#pragma once

#include <string>
#include <vector>

#include "postpro/lienzo.h"

namespace zelbar::pruebas {

enum class TOp { rellenar, rectangulo, elipse, linea, polilinea, poligono, texto };

struct TOperacion {
  TOp op;
  std::vector<TPunto> puntos;  // corners of a box, ends of a line, vertices
  std::string texto;
  TPluma pluma;
  TBrocha brocha;
  TFuente fuente;
};

class TLienzoGrabador : public TLienzo {
 public:
  static constexpr int32_t kAnchoCaracter = 6;
  static constexpr int32_t kAlto = 10;

  void rellenarRectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    anotar(TOp::rellenar, {{x1, y1}, {x2, y2}});
  }
  void rectangulo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    anotar(TOp::rectangulo, {{x1, y1}, {x2, y2}});
  }
  void elipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { anotar(TOp::elipse, {{x1, y1}, {x2, y2}}); }
  void linea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { anotar(TOp::linea, {{x1, y1}, {x2, y2}}); }
  void polilinea(const std::vector<TPunto>& p) override { anotar(TOp::polilinea, p); }
  void poligono(const std::vector<TPunto>& p) override { anotar(TOp::poligono, p); }
  void texto(int32_t x, int32_t y, const std::string& s) override {
    anotar(TOp::texto, {{x, y}});
    ops.back().texto = s;
  }
  int32_t anchoTexto(const std::string& s) override {
    int32_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return kAnchoCaracter * n;
  }
  int32_t altoTexto(const std::string&) override { return kAlto; }
  void recortar(int32_t, int32_t, int32_t, int32_t) override {}
  void sinRecorte() override {}

  std::vector<const TOperacion*> de(TOp op) const {
    std::vector<const TOperacion*> r;
    for (const auto& o : ops)
      if (o.op == op) r.push_back(&o);
    return r;
  }
  // The first text drawn with exactly that content (and orientation, when
  // given), or null.
  const TOperacion* textoDibujado(const std::string& s, int32_t orientacion = -1) const {
    for (const auto& o : ops)
      if (o.op == TOp::texto && o.texto == s && (orientacion < 0 || o.fuente.orientacion == orientacion)) return &o;
    return nullptr;
  }

  std::vector<TOperacion> ops;

 private:
  void anotar(TOp op, std::vector<TPunto> p) { ops.push_back({op, std::move(p), {}, pluma, brocha, fuente}); }
};

}  // namespace zelbar::pruebas
