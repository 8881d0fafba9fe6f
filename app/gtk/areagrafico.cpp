/*
 * Draws a numeric chart on an off-screen Cairo image and applies a chart window's operations to
 * it. Margins are measured once from the font, the plot gets the rectangle left between them, and
 * ajustarTrazo hands that rectangle and the current canvas to the plot after either changes. The
 * setters store their text or range before drawing, so pbPaint can rebuild the picture on a new
 * surface. TVentanaArea forwards the window calls to its area and adds the close protocol, in
 * which a notice may keep the window open until a forced close.
 */
#include "app/gtk/areagrafico.h"

#include <atomic>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "engine/formasnumericas.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {
// "Arial" of 12 pixels: the paint box's font, in points at 96 dpi.
constexpr double kPuntosPb = 9.0;

int truncar(double x) { return static_cast<int>(std::trunc(x)); }
std::string tick(double v) { return formatoAncho(v, 8, 1); }
}  // namespace

TAreaGrafico::TAreaGrafico(int ancho, int alto) {
  // The canvas must exist before the margins can be measured. The margins are still 0 during this
  // call, and later resizes keep the values computed below.
  redimensionar(ancho, alto);
  TLienzo& c = *lienzo_;
  c.tamanioFuente(kPuntosPb);
  const int hM = c.altoTexto("M"), wM = c.anchoTexto("M");
  c.tamanioFuente(tamLeyenda_);
  mSup_ = 2 * hM + 2 * c.altoTexto("M");
  mIzq_ = mDer_ = mInf_ = 6 * wM;
  ajustarTrazo();
}

void TAreaGrafico::redimensionar(int ancho, int alto) {
  // At least one pixel each way, whatever the widget reports.
  W_ = ancho > 1 ? ancho : 1;
  H_ = alto > 1 ? alto : 1;
  sup_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, W_, H_);
  auto cr = Cairo::Context::create(sup_);
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  // The font size lives in the canvas about to be replaced, so it is carried over; the first call
  // has no canvas and takes the paint box's.
  const double tam = lienzo_ ? lienzo_->tamanioFuente() : kPuntosPb;
  lienzo_ = std::make_unique<TLienzo>(cr);
  lienzo_->tamanioFuente(tam);
  // The plot still points to the canvas just destroyed and must get the new one before it draws
  // again.
  ajustarTrazo();
}

void TAreaGrafico::ajustarTrazo() {
  // The plot holds a plain pointer to the canvas, so this has to follow each change of canvas,
  // plot or suspension. A null canvas is how the plot is told to buffer without drawing.
  if (trazo_) trazo_->ajustar(suspendido_ ? nullptr : lienzo_.get(), mIzq_, mSup_, anchoPlot(), altoPlot());
}

void TAreaGrafico::suspenderDibujo(bool s) {
  suspendido_ = s;
  ajustarTrazo();
}

void TAreaGrafico::validarTrazo(int32_t capacidad, int32_t nDivX, int32_t nDivY, int32_t nSeries) {
  // The grids and scales divide by these counts, so zero must not get past here.
  if (nDivX < 1 || nDivY < 1)
    throw std::invalid_argument("TfrmDllForm.crearTrazo: las divisiones de los ejes deben ser al menos 1: " +
                                std::to_string(nDivX) + ", " + std::to_string(nDivY));
  TTrazoXY::validar(capacidad, nSeries);
}

void TAreaGrafico::crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                              const std::string& nombre_sy, double x1, double x2, double y1, double y2,
                              uint32_t color_sy, int32_t nDivX, int32_t nDivY, int32_t nSeries) {
  // Checked before anything is touched: a refused call leaves the previous plot and its divisions
  // in place.
  validarTrazo(capacidad, nDivX, nDivY, nSeries);
  // The old buffers are freed before the new ones are allocated. If the construction below throws,
  // the area is left without a plot.
  trazo_.reset();
  auto t =
      std::make_unique<TTrazoXY>(titulo, capacidad, circular, nombre_sx, x1, x2, y1, y2, nombre_sy, color_sy, nSeries);
  nDivX_ = nDivX;
  nDivY_ = nDivY;
  trazo_ = std::move(t);
  ajustarTrazo();
}

int32_t TAreaGrafico::agregarSerie(const std::string& nombre, int32_t capacidad, bool circular, uint32_t color) {
  if (!trazo_) throw std::logic_error("TfrmDllForm.agregarSerie: no hay trazo");
  return trazo_->agregarSerie(nombre, capacidad, circular, color);
}

void TAreaGrafico::setTitulo(const std::string& t) {
  titulo_ = t;
  dibujarTitulo();
}
void TAreaGrafico::setEtiquetaX(const std::string& t) {
  etiquetaX_ = t;
  dibujarMargenInferior();
}
void TAreaGrafico::setEtiquetaY(const std::string& t) {
  etiquetaY_ = t;
  dibujarMargenIzquierdo();
}
void TAreaGrafico::setEtiquetaZ(const std::string& t) {
  etiquetaZ_ = t;
  dibujarMargenDerecho();
}
void TAreaGrafico::setRangoX(double a, double b) {
  rangoX_ = {a, b};
  // The margin goes first because its fill would erase the tick labels. The same order holds for
  // the Y and Z ranges.
  dibujarMargenInferior();
  dibujarEscalaX();
}
void TAreaGrafico::setRangoY(double a, double b) {
  rangoY_ = {a, b};
  dibujarMargenIzquierdo();
  dibujarEscalaY();
}
void TAreaGrafico::setRangoZ(double a, double b) {
  rangoZ_ = {a, b};
  dibujarMargenDerecho();
  dibujarEscalaZ();
}

void TAreaGrafico::dibujarMarco() {
  // Remembered so that pbPaint repeats the frame after a resize; the grids keep flags of their own
  // for the same purpose.
  marcoDibujado_ = true;
  TLienzo& c = *lienzo_;
  c.colorLapiz(kColorMarco);
  // Right and bottom are the last pixels inside the plotting rectangle: a width of 734 with a
  // right margin of 60 puts the right side at column 673.
  const int l = mIzq_, t = mSup_, r = W_ - mDer_ - 1, b = H_ - mInf_ - 1;
  c.polilinea({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
}

void TAreaGrafico::dibujarGrillaX() {
  grillaXDibujada_ = true;
  TLienzo& c = *lienzo_;
  c.colorLapiz(kColorGrilla);
  for (int32_t i = 1; i < nDivX_; ++i) {
    const int col = truncar(mIzq_ + static_cast<double>(anchoPlot()) / nDivX_ * i + 0.5);
    c.linea(col, mSup_, col, H_ - mInf_);
  }
}

void TAreaGrafico::dibujarGrillaY() {
  grillaYDibujada_ = true;
  TLienzo& c = *lienzo_;
  c.colorLapiz(kColorGrilla);
  for (int32_t i = 1; i < nDivY_; ++i) {
    const int fila = truncar(mSup_ + static_cast<double>(altoPlot()) / nDivY_ * i + 0.5);
    c.linea(mIzq_, fila, W_ - mDer_, fila);
  }
}

void TAreaGrafico::dibujarTitulo() {
  TLienzo& c = *lienzo_;
  // Fills the whole width, so the title strip also covers the top corners of the side margins.
  c.rellenar(0, 0, W_ - 1, mSup_ - 1, kColorMargenes);
  c.colorFuente(0);
  // Text is measured at the current font size, so the size is set before anchoTexto here and in
  // the margins.
  c.tamanioFuente(tamTitulo_);
  c.texto((W_ - c.anchoTexto(titulo_)) / 2, 5, titulo_);
  if (!leyenda_ || !trazo_) return;
  const int h = c.altoTexto(titulo_);
  c.tamanioFuente(tamLeyenda_);
  std::string todo;
  // Slot 0 is the x series and has no legend entry; freed or unused slots are null.
  for (size_t k = 1; k < trazo_->series.size(); ++k)
    if (const TSerie* s = trazo_->series[k]) todo += s->nombre + "   ";
  // The separator after the last name is left out of the measured width, so that the visible text
  // is centred.
  if (todo.size() >= 3) todo.resize(todo.size() - 3);
  // The title starts at row 5, so h + 10 leaves 5 pixels below it. From here the names follow one
  // another through the pen position, each in its series' colour.
  c.moverA((W_ - c.anchoTexto(todo)) / 2, h + 10);
  for (size_t k = 1; k < trazo_->series.size(); ++k)
    if (const TSerie* s = trazo_->series[k]) {
      c.colorFuente(s->color);
      c.texto(c.penX, c.penY, s->nombre + "   ");
    }
  c.colorFuente(0);
}

void TAreaGrafico::dibujarMargenInferior() {
  TLienzo& c = *lienzo_;
  c.rellenar(0, H_ - mInf_, W_, H_ - 1, kColorMargenes);
  c.colorFuente(0);
  c.tamanioFuente(tamEtiquetas_);
  c.texto((W_ - c.anchoTexto(etiquetaX_)) / 2, H_ - c.altoTexto(etiquetaX_), etiquetaX_);
}

void TAreaGrafico::dibujarMargenIzquierdo() {
  TLienzo& c = *lienzo_;
  c.rellenar(0, 0, mIzq_ - 1, H_ - 1, kColorMargenes);
  c.colorFuente(0);
  c.tamanioFuente(tamEtiquetas_);
  // The label runs upwards, so it starts below the middle: with a height of 400 and a text 100
  // long it goes from row 250 up to 150. The right margin's label runs down from 150 to 250.
  c.textoRotado(0, (H_ + c.anchoTexto(etiquetaY_)) / 2, etiquetaY_, 900);
}

void TAreaGrafico::dibujarMargenDerecho() {
  TLienzo& c = *lienzo_;
  c.rellenar(W_ - mDer_, 0, W_ - 1, H_ - 1, kColorMargenes);
  c.colorFuente(0);
  c.tamanioFuente(tamEtiquetas_);
  c.textoRotado(W_, (H_ - c.anchoTexto(etiquetaZ_)) / 2, etiquetaZ_, -900);
}

std::vector<std::pair<int, std::string>> TAreaGrafico::escalaX() const {
  std::vector<std::pair<int, std::string>> r;
  if (!rangoX_) return r;
  const auto [a, b] = *rangoX_;
  // Both ends are included, so n divisions give n + 1 ticks: a range of 0 to 5 in 10 divisions is
  // labelled every 0.5.
  for (int32_t i = 0; i <= nDivX_; ++i)
    r.emplace_back(truncar(static_cast<double>(i) * anchoPlot() / nDivX_ + mIzq_ + 0.5),
                   tick(a + i * (b - a) / nDivX_));
  return r;
}

// Rows grow downwards and values upwards, hence 1 - i / n. With 8 divisions, a top margin of 40
// and a plot 300 high, tick 0 is at row 340, tick 4 at 190 and tick 8 at 40.
std::vector<std::pair<int, std::string>> TAreaGrafico::filasEscala(const std::pair<double, double>& rango) const {
  std::vector<std::pair<int, std::string>> r;
  for (int32_t i = 0; i <= nDivY_; ++i)
    r.emplace_back(truncar((1.0 - static_cast<double>(i) / nDivY_) * altoPlot() + mSup_ + 0.5),
                   tick(rango.first + i * (rango.second - rango.first) / nDivY_));
  return r;
}

std::vector<std::pair<int, std::string>> TAreaGrafico::escalaY() const {
  return rangoY_ ? filasEscala(*rangoY_) : std::vector<std::pair<int, std::string>>{};
}

void TAreaGrafico::dibujarEscalaX() {
  if (!rangoX_) return;
  TLienzo& c = *lienzo_;
  c.colorFuente(0);
  c.tamanioFuente(tamEscalas_);
  for (const auto& [col, t] : escalaX()) c.textoRotado(col, H_ - mInf_, t, -900);
}

void TAreaGrafico::escalaVertical(const std::pair<double, double>& rango, int x) {
  TLienzo& c = *lienzo_;
  c.colorFuente(0);
  c.tamanioFuente(tamEscalas_);
  const int a = c.altoTexto(etiquetaY_);
  // A negative x stands for the left margin, where the ticks start one text height in, beside the
  // rotated axis label.
  for (const auto& [fila, t] : filasEscala(rango)) c.texto(x < 0 ? a : x, fila, t);
}

void TAreaGrafico::dibujarEscalaY() {
  if (rangoY_) escalaVertical(*rangoY_, -1);
}

void TAreaGrafico::dibujarEscalaZ() {
  if (rangoZ_) escalaVertical(*rangoZ_, W_ - mDer_);
}

// The order matters: the side margins are filled from row 0 and would wipe the title, so the title
// follows them; the curves go over the grids and the frame over both. The plotting rectangle is
// not cleared here, so callers supply a fresh or cleared surface.
void TAreaGrafico::pbPaint() {
  if (!etiquetaX_.empty() || rangoX_) {
    dibujarMargenInferior();
    dibujarEscalaX();
  }
  if (!etiquetaY_.empty() || rangoY_) {
    dibujarMargenIzquierdo();
    dibujarEscalaY();
  }
  if (!etiquetaZ_.empty() || rangoZ_) {
    dibujarMargenDerecho();
    dibujarEscalaZ();
  }
  if (!titulo_.empty()) dibujarTitulo();
  if (grillaXDibujada_) dibujarGrillaX();
  if (grillaYDibujada_) dibujarGrillaY();
  if (trazo_ && !suspendido_) trazo_->redibujar();
  if (marcoDibujado_) dibujarMarco();
}

void TAreaGrafico::exportar(std::ostream& f) const {
  f << "serie\tnombre\tkPrimero\tkSiguiente\n";
  if (!trazo_) return;
  const auto& ss = trazo_->series;
  for (size_t k = 1; k < ss.size(); ++k)
    if (const TSerie* s = ss[k]) f << k << '\t' << s->nombre << '\t' << s->kPrimero << '\t' << s->kSiguiente << '\n';
  f << '\n';
  for (size_t k = 1; k < ss.size(); ++k)
    if (const TSerie* s = ss[k]) f << '\t' << s->nombre;
  // The names' line starts with a tab, which leaves the x column without a heading.
  f << '\n';
  const TSerie& sx = trazo_->serieX();
  const int32_t ultimo = static_cast<int32_t>(sx.valores.size()) - 1;
  // A circular buffer is written whole, any other without its last element: 1001 values give rows
  // 0 to 1000 or 0 to 999.
  const int32_t K = sx.circular ? ultimo : ultimo - 1;
  for (int32_t i = 0; i <= K; ++i) {
    f << realStd(sx.valores[static_cast<size_t>(i)]);
    for (size_t k = 1; k < ss.size(); ++k)
      if (const TSerie* s = ss[k]) f << '\t' << realStd(s->valores[static_cast<size_t>(i)]);
    f << '\n';
  }
}

// ---------------------------------------------------------------------------
// TVentanaArea.

uint64_t TVentanaArea::nuevoIdentificador() {
  // Atomic because windows may be requested from any thread; numbering starts at 1.
  static std::atomic<uint64_t> siguiente{1};
  return siguiente.fetch_add(1);
}

void TVentanaArea::crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                              const std::string& nombre_sy, double x1, double x2, double y1, double y2,
                              uint32_t color_sy, int32_t nDivX, int32_t nDivY, int32_t nSeries) {
  // A new plot drops the previous close notice, so setAvisoCierre has to come after crearTrazo.
  destino_ = nullptr;
  forzado_ = false;
  area_.crearTrazo(titulo, capacidad, circular, nombre_sx, nombre_sy, x1, x2, y1, y2, color_sy, nDivX, nDivY, nSeries);
}

void TVentanaArea::setAvisoCierre(TDestinoAvisos* ventana, uint32_t mensaje, int64_t wParam, int64_t lParam) {
  destino_ = ventana;
  mensaje_ = mensaje;
  wParam_ = wParam;
  lParam_ = lParam;
}

void TVentanaArea::agregarX(double x) {
  // Points arriving after the close has freed the plot are dropped silently, as are the calls
  // below; agregarSerie throws instead.
  if (TTrazoXY* t = area_.trazo()) t->agregarX(x);
}

void TVentanaArea::agregarY(int32_t k, double y) {
  if (TTrazoXY* t = area_.trazo()) t->agregarY(k, y);
}

void TVentanaArea::cortarTrazos() {
  if (TTrazoXY* t = area_.trazo()) t->cortarTrazos();
}

void TVentanaArea::limpiarSeries() {
  if (TTrazoXY* t = area_.trazo()) t->limpiarSeries();
}

void TVentanaArea::repintar() {
  area_.lienzo().rellenar(0, 0, area_.ancho(), area_.alto(), TAreaGrafico::kColorMargenes);
  area_.pbPaint();
}

void TVentanaArea::cerrarForzado() {
  // Stays set until the next crearTrazo, so later close requests pass too.
  forzado_ = true;
  FormCloseQuery();
}

bool TVentanaArea::FormCloseQuery() {
  // The notice carries the window's id so the receiver can tell which one asked. If it cannot be
  // posted, no answer will come and the window closes at once.
  if (!forzado_ && destino_ && destino_->PostMessage(mensaje_, wParam_, lParam_, id_)) return false;
  area_.liberarTrazo();
  visible_ = false;
  return true;
}

}  // namespace zelbar
