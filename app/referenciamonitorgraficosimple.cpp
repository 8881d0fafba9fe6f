/*
 * Draws published variables as series in a chart window, from the stored reference to the moving
 * points. TReferenciaMonGrafico checks its keys, resolves its variables into TDescSerie entries
 * and builds a TMonGraficoSimple, which makes its window through the installed factory and sets it
 * up. From then on the run calls the monitor's procedures by number, and each point reads the
 * variables' current values. The factory must be installed before crearMonitor runs.
 */
#include "app/referenciamonitorgraficosimple.h"

#include <stdexcept>

#include "model/vardefs.h"

namespace zelbar {

namespace {
constexpr char kCR = '\r';
// Held without ownership; atomic so that one thread may install the factory while another reads
// it.
std::atomic<TFabricaVentanasGrafico*> fabrica_{nullptr};
}  // namespace

void instalarFabricaVentanasGrafico(TFabricaVentanasGrafico* f) { fabrica_.store(f); }
TFabricaVentanasGrafico* fabricaVentanasGrafico() { return fabrica_.load(); }

void TReferenciaSerie::Rec(TCosa_RecLnk& r) {
  // The base fields are declared first, then those of the series.
  TReferenciaDefVar::Rec(r);
  r.addCampoDef("nombreSerie", nombreSerie, 0, 0, "");
  r.addCampoDef("color", color, 0, 0, "0");
}

// ---------------------------------------------------------------------------
// TMonGraficoSimple.

TMonGraficoSimple::TMonGraficoSimple(TFabricaVentanasGrafico& fabrica, const std::string& nombreGrafico,
                                     int32_t MaxNPuntos_, const std::string& nombre_sx, double x1, double x2, double y1,
                                     double y2, const std::string& etiquetax, const std::string& etiquetay,
                                     int32_t NDivisionesX, int32_t NDivisionesY, int32_t XIni_, int32_t diffX_,
                                     std::vector<TDescSerie> descripciones, bool grilla, int32_t indice_)
    : XIni(XIni_), diffX(diffX_), MaxNPuntos(MaxNPuntos_), indice(indice_), series(std::move(descripciones)) {
  // Checked before the window is made, since series.front() below needs one element.
  if (series.empty())
    throw std::runtime_error("El monitor gráfico de " + etiquetay + " contra " + etiquetax +
                             " no tiene ninguna serie Y");
  ventana_ = fabrica.crearVentana();
  TVentanaGrafico& v = *ventana_;
  const TDescSerie& s0 = series.front();
  v.crearTrazo(nombreGrafico, MaxNPuntos, true, nombre_sx, s0.nombre, x1, x2, y1, y2, s0.color, NDivisionesX,
               NDivisionesY, static_cast<int32_t>(series.size()));
  // crearTrazo has already made series 1 and been told the total, so the loop starts at the second
  // description.
  for (size_t k = 1; k < series.size(); ++k) v.agregarSerie(series[k].nombre, MaxNPuntos, true, series[k].color);
  v.setEtiquetaX(etiquetax);
  v.setEtiquetaY(etiquetay);
  v.setRangoX(x1, x2);
  v.setRangoY(y1, y2);
  v.setTitulo(nombreGrafico);
  v.mostrar();
  v.dibujarMargenInferior();
  v.dibujarMargenIzquierdo();
  v.dibujarTitulo();
  v.dibujarEscalaX();
  v.dibujarEscalaY();
  v.dibujarMarco();
  if (grilla) {
    v.dibujarGrillaX();
    v.dibujarGrillaY();
  }
  v.actualizar();
  xActual_ = XIni;
  // Last x of a sweep, computed in 64 bits because the product can exceed 32. With XIni 0,
  // MaxNPuntos 100 and diffX 2 it is 199: the points fall on 0, 2, ... 198, and the next x, 200,
  // is past it.
  xMax_ = int64_t{XIni} + int64_t{MaxNPuntos} * diffX - 1;
  v.setAvisoCierre(fabrica.propietario(), kMensajeCierreGrafico, int64_t{indice} + 1, -1);
}

TMonGraficoSimple::~TMonGraficoSimple() {
  if (ventana_) ventana_->cerrarForzado();
}

void TMonGraficoSimple::dibujarPunto() {
  TVentanaGrafico& v = *ventana_;
  v.agregarX(static_cast<double>(xActual_));
  // Series are numbered from 1 in the window but from 0 in the vector. The x goes in first, then
  // one y per series.
  for (size_t k = 0; k < series.size(); ++k) v.agregarY(static_cast<int32_t>(k) + 1, series[k].def->AsNR());
  xActual_ += diffX;
  // The x has already moved on, so the cut comes after the last point of a sweep and the next
  // point starts a new line at XIni.
  if (xActual_ > xMax_) {
    xActual_ = XIni;
    v.cortarTrazos();
  }
}

void TMonGraficoSimple::limpiar() {
  if (!ventana_) return;
  xActual_ = XIni;
  ventana_->limpiarSeries();
  ventana_->repintar();
}

std::unique_ptr<TProcWrapper> TMonGraficoSimple::resolverRefProc(int32_t idProc) {
  if (idProc == 1) return envolver(this, 1, &TMonGraficoSimple::dibujarPunto);
  if (idProc == 2) return envolver(this, 2, &TMonGraficoSimple::limpiar);
  // The function has no return after this call, so metodoNoRegistrado must not come back.
  metodoNoRegistrado("", idProc);
}

// ---------------------------------------------------------------------------
// TReferenciaMonGrafico.

void TReferenciaMonGrafico::Rec(TCosa_RecLnk& r) {
  TReferenciaMonMultiVar::Rec(r);
  r.addCampoDef("nombreGrafico", nombreGrafico, 0, 0, "");
  // A reference that keeps 0 here, or in either NDivisiones field, is refused by crearMonitor.
  r.addCampoDef("MaxNPuntos", MaxNPuntos, 0, 0, "0");
  r.addCampoDef("nombre_sx", nombre_sx, 0, 0, "");
  r.addCampoDef("etiquetax", etiquetax, 0, 0, "");
  r.addCampoDef("etiquetay", etiquetay, 0, 0, "");
  r.addCampoDef("x1", x1, 0, 0, "0.0");
  r.addCampoDef("x2", x2, 0, 0, "0.0");
  r.addCampoDef("y1", y1, 0, 0, "0.0");
  r.addCampoDef("y2", y2, 0, 0, "0.0");
  r.addCampoDef("NDivisionesX", NDivisionesX, 0, 0, "0");
  r.addCampoDef("NDivisionesY", NDivisionesY, 0, 0, "0");
  r.addCampoDef("XIni", XIni, 0, 0, "0");
  r.addCampoDef("diffX", diffX, 0, 0, "0");
  r.addCampoDef("grilla", grilla, 0, 0, "F");
}

void TReferenciaMonGrafico::crearMonitor(const TListaMonitoreables& monitoreables) {
  auto fueraDeRango = [this](const char* clave, int32_t v, int32_t min, int32_t max) {
    if (v < min || v > max)
      fallar(std::string("El monitor gráfico: ") + clave + " = " + std::to_string(v) + " debe estar entre " +
                 std::to_string(min) + " y " + std::to_string(max) + "." + kCR,
             0);
  };
  fueraDeRango("MaxNPuntos", MaxNPuntos, 1, kMaxNPuntosGrafico);
  fueraDeRango("NDivisionesX", NDivisionesX, 1, 100000);
  fueraDeRango("NDivisionesY", NDivisionesY, 1, 100000);
  TFabricaVentanasGrafico* fabrica = fabricaVentanasGrafico();
  if (!fabrica) fallar(std::string("No hay ventana donde dibujar el monitor gráfico.") + kCR, 0);

  // In the file's order: the first variable is series 1.
  std::string errores;
  std::vector<TDescSerie> ds;
  // A variable that fails to resolve adds its message to errores and the loop goes on. With three
  // variables and the second missing, n is 2 and the third variable becomes series 2.
  for (const TReferenciaDefVar* d : getDefVars()) {
    try {
      std::shared_ptr<TVarDef> v = d->resolverVarDef(monitoreables);
      v->resolverDireccion();
      // A plain variable reference is accepted too, with an empty series name and colour 0.
      const auto* s = dynamic_cast<const TReferenciaSerie*>(d);
      ds.emplace_back(s ? s->nombreSerie : std::string(), s ? static_cast<uint32_t>(s->color) : 0u, std::move(v));
    } catch (const EReferenciaDefVarException& e) {
      errores += e.what();
    }
  }
  // Taken before ds is moved into the monitor, because informarFaltantes still needs the count.
  const size_t n = ds.size();
  if (n > 0) {
    try {
      monitor = std::make_unique<TMonGraficoSimple>(*fabrica, nombreGrafico, MaxNPuntos, nombre_sx, x1, x2, y1, y2,
                                                    etiquetax, etiquetay, NDivisionesX, NDivisionesY, XIni, diffX,
                                                    std::move(ds), grilla, indice);
    } catch (const EMonitorException&) {
      // Passed on as it is; other exceptions are turned into a monitor failure that also carries
      // the messages gathered so far.
      throw;
    } catch (const std::exception& e) {
      fallar(errores + e.what() + kCR, 0);
    }
  } else if (errores.empty()) {
    fallar("El monitor gráfico de " + etiquetay + " contra " + etiquetax + " no tiene ninguna serie Y" + kCR, 0);
  }
  informarFaltantes(errores, n);
}

TMonGraficoSimple* TReferenciaMonGrafico::monitorGrafico() const {
  // The cast gives null both when there is no monitor and when it is of another class.
  return dynamic_cast<TMonGraficoSimple*>(monitor.get());
}

const TDAofString& TReferenciaMonGrafico::clasesVarDefAceptadas() const {
  static const TDAofString c{"TVarDef_NR", "TVarDef_NI", "TVarDef_B"};
  return c;
}

namespace ureferenciamonitorgraficosimple {
void registrarClases() {
  registrarClase<TReferenciaSerie>("TReferenciaSerie");
  registrarClase<TReferenciaMonGrafico>("TReferenciaMonGrafico");
}
// Empty, but the module table takes its address, so it must exist.
void finalizarClases() {}
}  // namespace ureferenciamonitorgraficosimple

}  // namespace zelbar
