// The chart window's drawing without its widgets: an image surface of the
// paint box's size with the plot fitted to its plotting rectangle, the
// margins (title and colour legend on top, axis and tick labels left, right
// and below), the grids, the frame, the repaint in its fixed order and the
// tab-separated export of the buffers. The window shows this surface, copies
// it to the clipboard and saves it as JPEG: screen, copy and file hold the
// same pixels.
//
// Margins: top = 2 x the height of "M" in the paint box's font (12 pixels)
// + 2 x its height at the legend's size; left, right and bottom = 6 x the
// width of "M" in the paint box's font. The plotting rectangle is the rest.
#pragma once

#include <cairomm/cairomm.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/gtk/trazosxy.h"
#include "app/referenciamonitorgraficosimple.h"

namespace zelbar {

class TAreaGrafico {
 public:
  static constexpr int kAnchoInicial = 734, kAltoInicial = 423 - 23;  // the client area less the status bar
  static constexpr uint32_t kColorMarco = 0x808080, kColorGrilla = 0xC0C0C0, kColorMargenes = 0xFFFFFF;

  explicit TAreaGrafico(int ancho = kAnchoInicial, int alto = kAltoInicial);

  // A new surface of that size (white), the plot fitted again; nothing
  // drawn.
  void redimensionar(int ancho, int alto);
  int ancho() const { return W_; }
  int alto() const { return H_; }
  const Cairo::RefPtr<Cairo::ImageSurface>& superficie() const { return sup_; }
  TLienzo& lienzo() { return *lienzo_; }

  // Raises for divisions below 1 and for what TTrazoXY refuses.
  static void validarTrazo(int32_t capacidad, int32_t nDivX, int32_t nDivY, int32_t nSeries);
  void crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                  const std::string& nombre_sy, double x1, double x2, double y1, double y2, uint32_t color_sy,
                  int32_t nDivX, int32_t nDivY, int32_t nSeries);
  int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool circular, uint32_t color);
  TTrazoXY* trazo() const { return trazo_.get(); }
  void liberarTrazo() { trazo_.reset(); }
  // Points taken into the buffers without drawing (a window behind the
  // run): the next pbPaint draws them.
  void suspenderDibujo(bool s);

  void setTitulo(const std::string& t);
  void setEtiquetaX(const std::string& t);
  void setEtiquetaY(const std::string& t);
  void setEtiquetaZ(const std::string& t);
  void setRangoX(double a, double b);
  void setRangoY(double a, double b);
  void setRangoZ(double a, double b);

  void dibujarMarco();
  void dibujarGrillaX();
  void dibujarGrillaY();
  void dibujarTitulo();
  void dibujarMargenInferior();
  void dibujarMargenIzquierdo();
  void dibujarMargenDerecho();
  void dibujarEscalaX();
  void dibujarEscalaY();
  void dibujarEscalaZ();
  void pbPaint();

  // The tick labels: column (x) or row (y) and text, in drawing order.
  std::vector<std::pair<int, std::string>> escalaX() const;
  std::vector<std::pair<int, std::string>> escalaY() const;

  // The buffers as tab-separated text: the series' table, an empty line,
  // the names' line, then rows in buffer order.
  void exportar(std::ostream& f) const;

  int margenSuperior() const { return mSup_; }
  int margenInferior() const { return mInf_; }
  int margenIzquierdo() const { return mIzq_; }
  int margenDerecho() const { return mDer_; }
  int32_t nDivisionesX() const { return nDivX_; }
  int32_t nDivisionesY() const { return nDivY_; }

 private:
  int anchoPlot() const { return W_ - mIzq_ - mDer_; }
  int altoPlot() const { return H_ - mSup_ - mInf_; }
  void ajustarTrazo();
  std::vector<std::pair<int, std::string>> filasEscala(const std::pair<double, double>& rango) const;
  void escalaVertical(const std::pair<double, double>& rango, int x);

  int W_ = 0, H_ = 0;
  Cairo::RefPtr<Cairo::ImageSurface> sup_;
  std::unique_ptr<TLienzo> lienzo_;
  std::unique_ptr<TTrazoXY> trazo_;
  bool suspendido_ = false;
  int32_t nDivX_ = 10, nDivY_ = 8;
  double tamTitulo_ = 14, tamEtiquetas_ = 10, tamEscalas_ = 8, tamLeyenda_ = 8;
  bool leyenda_ = true;
  bool marcoDibujado_ = false, grillaXDibujada_ = false, grillaYDibujada_ = false;
  std::string titulo_, etiquetaX_, etiquetaY_, etiquetaZ_;
  std::optional<std::pair<double, double>> rangoX_, rangoY_, rangoZ_;
  int mSup_ = 0, mInf_ = 0, mIzq_ = 0, mDer_ = 0;
};

// The chart window's operations applied at once to an area of its own:
// the window applies on its own thread what the monitor queued; tests and
// benchmarks use it as it is.
class TVentanaArea : public TVentanaGrafico {
 public:
  explicit TVentanaArea(uint64_t id = nuevoIdentificador()) : id_(id) {}
  static uint64_t nuevoIdentificador();

  TAreaGrafico& area() { return area_; }
  uint64_t identificador() const override { return id_; }

  void crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                  const std::string& nombre_sy, double x1, double x2, double y1, double y2, uint32_t color_sy,
                  int32_t nDivX, int32_t nDivY, int32_t nSeries) override;
  int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool circular, uint32_t color) override {
    return area_.agregarSerie(nombre, capacidad, circular, color);
  }
  void setEtiquetaX(const std::string& t) override { area_.setEtiquetaX(t); }
  void setEtiquetaY(const std::string& t) override { area_.setEtiquetaY(t); }
  void setRangoX(double a, double b) override { area_.setRangoX(a, b); }
  void setRangoY(double a, double b) override { area_.setRangoY(a, b); }
  void setTitulo(const std::string& t) override { area_.setTitulo(t); }
  void mostrar() override { visible_ = true; }
  void dibujarMargenInferior() override { area_.dibujarMargenInferior(); }
  void dibujarMargenIzquierdo() override { area_.dibujarMargenIzquierdo(); }
  void dibujarTitulo() override { area_.dibujarTitulo(); }
  void dibujarEscalaX() override { area_.dibujarEscalaX(); }
  void dibujarEscalaY() override { area_.dibujarEscalaY(); }
  void dibujarMarco() override { area_.dibujarMarco(); }
  void dibujarGrillaX() override { area_.dibujarGrillaX(); }
  void dibujarGrillaY() override { area_.dibujarGrillaY(); }
  void actualizar() override {}
  void setAvisoCierre(TDestinoAvisos* ventana, uint32_t mensaje, int64_t wParam, int64_t lParam) override;
  void agregarX(double x) override;
  void agregarY(int32_t k, double y) override;
  void cortarTrazos() override;
  void limpiarSeries() override;
  // The surface cleared and painted again from the buffers.
  void repintar() override;
  void cerrarForzado() override;

  // The user's close: false (stays open) when the close is not forced and
  // the notice was posted; else the plot is freed and the window may go.
  bool FormCloseQuery();
  bool visible() const { return visible_; }

 private:
  uint64_t id_;
  TAreaGrafico area_;
  bool visible_ = false, forzado_ = false;
  TDestinoAvisos* destino_ = nullptr;
  uint32_t mensaje_ = 0;
  int64_t wParam_ = 0, lParam_ = 0;
};

}  // namespace zelbar
