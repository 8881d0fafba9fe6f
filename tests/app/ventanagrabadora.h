// A chart window that records each call as a line of text (its name and
// arguments), and the factory that makes such windows, for the chart
// monitor's tests without a toolkit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/referenciamonitorgraficosimple.h"
#include "numerics/formatos.h"

namespace zelbar::prueba {

// Each call as a line: its name and arguments.
class TVentanaGrabadora : public TVentanaGrafico {
 public:
  // The window keeps a reference to the caller's log, so the log must outlive the window. Windows
  // that share one log interleave their lines in call order, and no line carries the window's
  // identifier.
  TVentanaGrabadora(std::vector<std::string>& log, uint64_t id) : log_(log), id_(id) {}
  uint64_t identificador() const override { return id_; }
  void crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                  const std::string& nombre_sy, double x1, double x2, double y1, double y2, uint32_t color_sy,
                  int32_t nDivX, int32_t nDivY, int32_t nSeries) override {
    // The line is compared as text, so the order of arguments and the single spaces are part of
    // what a test expects. circular becomes T or F, and doubles go through FloatToStr instead of
    // std::to_string, which would fix them at six decimals.
    log_.push_back("crearTrazo " + titulo + " " + std::to_string(capacidad) + " " + (circular ? "T" : "F") + " " +
                   nombre_sx + " " + nombre_sy + " " + FloatToStr(x1) + " " + FloatToStr(x2) + " " + FloatToStr(y1) +
                   " " + FloatToStr(y2) + " " + std::to_string(color_sy) + " " + std::to_string(nDivX) + " " +
                   std::to_string(nDivY) + " " + std::to_string(nSeries));
  }
  // The unnamed flag is left out of the line, so a test can't tell its value from the log. The
  // number returned is one more than the last, counted separately in each window.
  int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool, uint32_t color) override {
    log_.push_back("agregarSerie " + nombre + " " + std::to_string(capacidad) + " " + std::to_string(color));
    return ++ultima_;
  }
  void setEtiquetaX(const std::string& t) override { log_.push_back("setEtiquetaX " + t); }
  void setEtiquetaY(const std::string& t) override { log_.push_back("setEtiquetaY " + t); }
  void setRangoX(double a, double b) override { log_.push_back("setRangoX " + FloatToStr(a) + " " + FloatToStr(b)); }
  void setRangoY(double a, double b) override { log_.push_back("setRangoY " + FloatToStr(a) + " " + FloatToStr(b)); }
  void setTitulo(const std::string& t) override { log_.push_back("setTitulo " + t); }
  void mostrar() override { log_.push_back("mostrar"); }
  void dibujarMargenInferior() override { log_.push_back("dibujarMargenInferior"); }
  void dibujarMargenIzquierdo() override { log_.push_back("dibujarMargenIzquierdo"); }
  void dibujarTitulo() override { log_.push_back("dibujarTitulo"); }
  void dibujarEscalaX() override { log_.push_back("dibujarEscalaX"); }
  void dibujarEscalaY() override { log_.push_back("dibujarEscalaY"); }
  void dibujarMarco() override { log_.push_back("dibujarMarco"); }
  void dibujarGrillaX() override { log_.push_back("dibujarGrillaX"); }
  void dibujarGrillaY() override { log_.push_back("dibujarGrillaY"); }
  void actualizar() override { log_.push_back("actualizar"); }
  // The receiver is logged only as present ("dueño") or absent ("nadie"), because a pointer's
  // value would change from run to run and could not be compared.
  void setAvisoCierre(TDestinoAvisos* v, uint32_t mensaje, int64_t wParam, int64_t lParam) override {
    log_.push_back(std::string("setAvisoCierre ") + (v ? "dueño" : "nadie") + " " + std::to_string(mensaje) + " " +
                   std::to_string(wParam) + " " + std::to_string(lParam));
  }
  // Points use short lines with the series number joined to the letter: agregarY(2, y) logs "y2 "
  // and then the value.
  void agregarX(double x) override { log_.push_back("x " + FloatToStr(x)); }
  void agregarY(int32_t k, double y) override { log_.push_back("y" + std::to_string(k) + " " + FloatToStr(y)); }
  void cortarTrazos() override { log_.push_back("cortarTrazos"); }
  void limpiarSeries() override { log_.push_back("limpiarSeries"); }
  void repintar() override { log_.push_back("repintar"); }
  void cerrarForzado() override { log_.push_back("cerrarForzado"); }

 private:
  std::vector<std::string>& log_;
  uint64_t id_;
  // Starts at 1 and is incremented before it is returned, so the first added series gets number 2.
  int32_t ultima_ = 1;
};

// Accepts each message by returning true and drops it without logging, so a test sees no trace of
// what was posted.
class TPropietario : public TDestinoAvisos {
 public:
  bool PostMessage(uint32_t, int64_t, int64_t, uint64_t) override { return true; }
};

class TFabricaGrabadora : public TFabricaVentanasGrafico {
 public:
  // The count is raised before it is used as identifier, so windows are numbered 1, 2, 3 and none
  // gets 0. The caller owns the window, but the window writes to this factory's log, so the
  // factory must live longer.
  std::unique_ptr<TVentanaGrafico> crearVentana() override {
    ++nVentanas;
    return std::make_unique<TVentanaGrabadora>(log, static_cast<uint64_t>(nVentanas));
  }
  // Points to a member of the factory: the caller must not delete it or use it after the factory
  // is gone.
  TDestinoAvisos* propietario() override { return &propietario_; }
  std::vector<std::string> log;
  int nVentanas = 0;
  TPropietario propietario_;
};

// The program's factory while it lives.
class TFabricaInstalada : public TFabricaGrabadora {
 public:
  // Registers the object's own address, so it must stay in place while installed. The destructor
  // installs null, not whichever factory was there before, so two of these should not overlap. It
  // runs before the base's log and owner are destroyed.
  TFabricaInstalada() { instalarFabricaVentanasGrafico(this); }
  ~TFabricaInstalada() override { instalarFabricaVentanasGrafico(nullptr); }
};

}  // namespace zelbar::prueba
