// The chart monitor: published variables drawn live as XY series in a chart
// window. Each call of procedure 1 (dibujarPunto) adds one point per
// variable at the current x and advances x by diffX; past the last x of a
// sweep (xMax = XIni + MaxNPuntos x diffX - 1) x starts again at XIni and
// the lines are cut. Procedure 2 (limpiar) empties the series.
//
// The monitor knows no toolkit: it calls the chart window through
// TVentanaGrafico, made by the factory the program installs
// (instalarFabricaVentanasGrafico). Without one, the headless program,
// crearMonitor makes no monitor and raises EMonitorException (entero 0)
// naming the reference; the run goes on.
//
// Threads: the procedures, the creation and the release run on the thread
// of the run, at its events; a window implementation must neither block it
// nor touch widgets from it.
//
// Bad keys, refused before any window is made, with the reference and the
// key named: MaxNPuntos out of 1..kMaxNPuntosGrafico (a buffer without room,
// or one line of a file exhausting memory), NDivisionesX or NDivisionesY
// below 1 (the tick and grid spacing divide by them).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/monitors/referenciamonitor.h"

namespace zelbar {

// The message a chart window posts to its owner when the user closes it,
// with wParam = the reference's position + 1.
inline constexpr uint32_t kMensajeCierreGrafico = 0x401;
inline constexpr int32_t kMaxNPuntosGrafico = 1000000;

// Where a window posts its notice; origen names the window.
class TDestinoAvisos {
 public:
  virtual ~TDestinoAvisos() = default;
  // False when the notice cannot be delivered.
  virtual bool PostMessage(uint32_t mensaje, int64_t wParam, int64_t lParam, uint64_t origen) = 0;
};

// The chart window's operations the monitor calls, in its order.
class TVentanaGrafico {
 public:
  virtual ~TVentanaGrafico() = default;
  // Unique among the windows of the process.
  virtual uint64_t identificador() const = 0;

  virtual void crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                          const std::string& nombre_sy, double x1, double x2, double y1, double y2, uint32_t color_sy,
                          int32_t nDivX, int32_t nDivY, int32_t nSeries) = 0;
  virtual int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool circular, uint32_t color) = 0;
  virtual void setEtiquetaX(const std::string& t) = 0;
  virtual void setEtiquetaY(const std::string& t) = 0;
  virtual void setRangoX(double a, double b) = 0;
  virtual void setRangoY(double a, double b) = 0;
  virtual void setTitulo(const std::string& t) = 0;
  virtual void mostrar() = 0;
  virtual void dibujarMargenInferior() = 0;
  virtual void dibujarMargenIzquierdo() = 0;
  virtual void dibujarTitulo() = 0;
  virtual void dibujarEscalaX() = 0;
  virtual void dibujarEscalaY() = 0;
  virtual void dibujarMarco() = 0;
  virtual void dibujarGrillaX() = 0;
  virtual void dibujarGrillaY() = 0;
  virtual void actualizar() = 0;
  virtual void setAvisoCierre(TDestinoAvisos* ventana, uint32_t mensaje, int64_t wParam, int64_t lParam) = 0;

  virtual void agregarX(double x) = 0;
  virtual void agregarY(int32_t k, double y) = 0;
  virtual void cortarTrazos() = 0;
  virtual void limpiarSeries() = 0;
  virtual void repintar() = 0;
  virtual void cerrarForzado() = 0;
};

class TFabricaVentanasGrafico {
 public:
  virtual ~TFabricaVentanasGrafico() = default;
  virtual std::unique_ptr<TVentanaGrafico> crearVentana() = 0;
  // The application's main window: where the windows post their notice.
  virtual TDestinoAvisos* propietario() = 0;
};

// The program's factory (null: none); the installer keeps it alive while
// runs may create monitors.
void instalarFabricaVentanasGrafico(TFabricaVentanasGrafico* f);
TFabricaVentanasGrafico* fabricaVentanasGrafico();

// A variable reference with the series' name and colour.
class TReferenciaSerie : public TReferenciaDefVar {
 public:
  std::string nombreSerie;
  int32_t color = 0;

  using TReferenciaDefVar::TReferenciaDefVar;
  void Rec(TCosa_RecLnk& r) override;
};

struct TDescSerie {
  TDescSerie(std::string nombre_, uint32_t color_, std::shared_ptr<TVarDef> def_)
      : nombre(std::move(nombre_)), color(color_), def(std::move(def_)) {}
  std::string nombre;
  uint32_t color;
  std::shared_ptr<TVarDef> def;
};

class TMonGraficoSimple : public TMonitores {
 public:
  // Raises "El monitor gráfico de " + etiquetay + " contra " + etiquetax +
  // " no tiene ninguna serie Y" without descriptions. The window is made
  // by fabrica and set up here.
  TMonGraficoSimple(TFabricaVentanasGrafico& fabrica, const std::string& nombreGrafico, int32_t MaxNPuntos_,
                    const std::string& nombre_sx, double x1, double x2, double y1, double y2,
                    const std::string& etiquetax, const std::string& etiquetay, int32_t NDivisionesX,
                    int32_t NDivisionesY, int32_t XIni_, int32_t diffX_, std::vector<TDescSerie> descripciones,
                    bool grilla, int32_t indice_);
  ~TMonGraficoSimple() override;

  void dibujarPunto();
  void limpiar();
  std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) override;
  std::string ClassName() const override { return "TMonGraficoSimple"; }

  TVentanaGrafico* ventana() const { return ventana_.get(); }
  int64_t xActual() const { return xActual_; }
  int64_t xMax() const { return xMax_; }

  int32_t XIni, diffX, MaxNPuntos, indice;
  std::vector<TDescSerie> series;

 private:
  std::unique_ptr<TVentanaGrafico> ventana_;
  int64_t xActual_ = 0, xMax_ = 0;
};

class TReferenciaMonGrafico : public TReferenciaMonMultiVar {
 public:
  std::string nombreGrafico, nombre_sx, etiquetax, etiquetay;
  int32_t MaxNPuntos = 0, NDivisionesX = 0, NDivisionesY = 0, XIni = 0, diffX = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool grilla = false;

  using TReferenciaMonMultiVar::TReferenciaMonMultiVar;

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override { return "Monitor Gráfico Simple"; }
  void crearMonitor(const TListaMonitoreables& monitoreables) override;
  const TDAofString& clasesVarDefAceptadas() const override;
  // The chart monitor of this reference, null when it has none.
  TMonGraficoSimple* monitorGrafico() const;
};

namespace ureferenciamonitorgraficosimple {
// Registers TReferenciaSerie and TReferenciaMonGrafico.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonitorgraficosimple

}  // namespace zelbar
