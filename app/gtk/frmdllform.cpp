/*
 * Puts charts on screen for a run that works on another thread. The run holds a proxy that turns
 * each call into a queued operation tagged with a window id; TGraficosGtk keeps the queue under a
 * mutex and wakes the GTK loop, where atender creates the windows, applies the operations in order
 * and presents each touched window once per batch. A TfrmDllForm does no chart drawing in its
 * paint handler: it copies the surface of its TVentanaArea, which also serves the clipboard, the
 * JPEG and the text export. Widgets are therefore touched on the GTK side only, and the proxy must
 * not outlive the TGraficosGtk it refers to.
 */
#include "app/gtk/frmdllform.h"

#include <fstream>
#include <set>

namespace zelbar {

namespace {

// The monitor's side of a window: every call queued for the window's
// thread. The slots are followed here so that agregarSerie answers at once.
class TVentanaGraficoGtk : public TVentanaGrafico {
 public:
  TVentanaGraficoGtk(TGraficosGtk& g, uint64_t id) : g_(g), id_(id) {
    // An operation that does nothing still makes atender create the form for this id; it stays
    // hidden until mostrar.
    g_.encolar(id_, [](TVentanaArea&) {});
  }
  uint64_t identificador() const override { return id_; }

  void crearTrazo(const std::string& titulo, int32_t capacidad, bool circular, const std::string& nombre_sx,
                  const std::string& nombre_sy, double x1, double x2, double y1, double y2, uint32_t color_sy,
                  int32_t nDivX, int32_t nDivY, int32_t nSeries) override {
    // Refused here, on the run's thread, as the window would refuse it.
    TAreaGrafico::validarTrazo(capacidad, nDivX, nDivY, nSeries);
    // One flag per slot, with 0 for the x series and 1 for the first y series, both taken from the
    // start.
    ocupadas_.assign(static_cast<size_t>(nSeries) + 1, false);
    ocupadas_[0] = ocupadas_[1] = true;
    // Captured by value, strings included: the operation runs after this call has returned and its
    // references may be gone.
    op([=](TVentanaArea& v) {
      v.crearTrazo(titulo, capacidad, circular, nombre_sx, nombre_sy, x1, x2, y1, y2, color_sy, nDivX, nDivY, nSeries);
    });
  }
  int32_t agregarSerie(const std::string& nombre, int32_t capacidad, bool circular, uint32_t color) override {
    // The first free slot from 2 on, or a new one at the end: with nSeries = 3 the calls give 2, 3
    // and then 4. The window's own answer is discarded, so this choice has to match the plot's, or
    // agregarY would feed another series.
    size_t k = 2;
    while (k < ocupadas_.size() && ocupadas_[k]) ++k;
    if (k == ocupadas_.size()) ocupadas_.push_back(true);
    ocupadas_[k] = true;
    op([=](TVentanaArea& v) { v.agregarSerie(nombre, capacidad, circular, color); });
    return static_cast<int32_t>(k);
  }
  void setEtiquetaX(const std::string& t) override {
    op([t](TVentanaArea& v) { v.setEtiquetaX(t); });
  }
  void setEtiquetaY(const std::string& t) override {
    op([t](TVentanaArea& v) { v.setEtiquetaY(t); });
  }
  void setRangoX(double a, double b) override {
    op([a, b](TVentanaArea& v) { v.setRangoX(a, b); });
  }
  void setRangoY(double a, double b) override {
    op([a, b](TVentanaArea& v) { v.setRangoY(a, b); });
  }
  void setTitulo(const std::string& t) override {
    op([t](TVentanaArea& v) { v.setTitulo(t); });
  }
  void mostrar() override {
    op([](TVentanaArea& v) { v.mostrar(); });
  }
  void dibujarMargenInferior() override { op(&TVentanaArea::dibujarMargenInferior); }
  void dibujarMargenIzquierdo() override { op(&TVentanaArea::dibujarMargenIzquierdo); }
  void dibujarTitulo() override { op(&TVentanaArea::dibujarTitulo); }
  void dibujarEscalaX() override { op(&TVentanaArea::dibujarEscalaX); }
  void dibujarEscalaY() override { op(&TVentanaArea::dibujarEscalaY); }
  void dibujarMarco() override { op(&TVentanaArea::dibujarMarco); }
  void dibujarGrillaX() override { op(&TVentanaArea::dibujarGrillaX); }
  void dibujarGrillaY() override { op(&TVentanaArea::dibujarGrillaY); }
  void actualizar() override {}
  void setAvisoCierre(TDestinoAvisos* ventana, uint32_t mensaje, int64_t wParam, int64_t lParam) override {
    // Only the pointer is copied, so the destination must still exist when the window is closed.
    op([=](TVentanaArea& v) { v.setAvisoCierre(ventana, mensaje, wParam, lParam); });
  }
  void agregarX(double x) override {
    // The true marks a point. Only x values are marked, so atender counts one per point however
    // many y series follow.
    g_.encolar(
        id_, [x](TVentanaArea& v) { v.agregarX(x); }, true);
  }
  void agregarY(int32_t k, double y) override {
    op([k, y](TVentanaArea& v) { v.agregarY(k, y); });
  }
  void cortarTrazos() override { op(&TVentanaArea::cortarTrazos); }
  void limpiarSeries() override { op(&TVentanaArea::limpiarSeries); }
  void repintar() override { op(&TVentanaArea::repintar); }
  void cerrarForzado() override { op(&TVentanaArea::cerrarForzado); }

 private:
  void op(TGraficosGtk::TOperacion f) { g_.encolar(id_, std::move(f)); }
  // For calls without arguments: the member pointer is queued and applied to the window's area
  // later.
  void op(void (TVentanaArea::*f)()) {
    g_.encolar(id_, [f](TVentanaArea& v) { (v.*f)(); });
  }

  TGraficosGtk& g_;
  uint64_t id_;
  std::vector<bool> ocupadas_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TfrmDllForm.

template <class W>
W& TfrmDllForm::nombrar(W& w, const std::string& nombre) {
  // The same name goes to the widget, to its accessible object and to the map that control()
  // searches. The map holds plain pointers, so the widgets named here must live as long as the
  // form. Returning the widget lets the call sit inside pack_start.
  w.set_name(nombre);
  if (auto a = w.get_accessible()) a->set_name(nombre);
  porNombre_[nombre] = &w;
  return w;
}

TfrmDllForm::TfrmDllForm(uint64_t id) : ventana_(id) {
  nombrar(*this, "TfrmDllForm");
  set_title("trazosxy");
  // The 23 pixels of the status bar, left out of kAltoInicial, are added back: 400 + 23 = 423.
  set_default_size(TAreaGrafico::kAnchoInicial, TAreaGrafico::kAltoInicial + 23);
  move(286, 112);
  add(raiz_);
  raiz_.pack_start(cuerpo_, Gtk::PACK_EXPAND_WIDGET);
  raiz_.pack_start(nombrar(StatusBar1_, "StatusBar1"), Gtk::PACK_SHRINK);
  StatusBar1_.set_size_request(-1, 23);
  cuerpo_.pack_start(nombrar(pb_, "pb"), Gtk::PACK_EXPAND_WIDGET);
  cuerpo_.pack_start(nombrar(Splitter1_, "Splitter1"), Gtk::PACK_SHRINK);
  cuerpo_.pack_start(nombrar(Panel1_, "Panel1"), Gtk::PACK_SHRINK);
  Panel1_.set_size_request(112, -1);
  // A minimal request, so the user can shrink the window below its initial size.
  pb_.set_size_request(1, 1);
  pb_.add_events(Gdk::BUTTON_PRESS_MASK);
  pb_.signal_draw().connect(sigc::mem_fun(*this, &TfrmDllForm::pbPaint));
  pb_.signal_size_allocate().connect(sigc::mem_fun(*this, &TfrmDllForm::FormResize));
  pb_.signal_button_press_event().connect(sigc::mem_fun(*this, &TfrmDllForm::pbMouseDown));
  nombrar(PopupMenu1_, "PopupMenu1");
  struct TItem {
    Gtk::MenuItem* item;
    const char* nombre;
    void (TfrmDllForm::*h)();
  };
  for (const TItem& i : {TItem{&Copiar1_, "Copiar1", &TfrmDllForm::Copiar1Click},
                         TItem{&GuardarJPG1_, "GuardarJPG1", &TfrmDllForm::GuardarJPG1Click},
                         TItem{&exportarXLS_, "exportarXLS", &TfrmDllForm::exportarXLSClick}}) {
    nombrar(*i.item, i.nombre);
    // After the activation has returned: a dialog's own loop must not run
    // inside the caller's (an accessibility action waits for it).
    i.item->signal_activate().connect([this, h = i.h] { Glib::signal_idle().connect_once(sigc::mem_fun(*this, h)); });
    PopupMenu1_.append(*i.item);
  }
  // The menu is not a child of the window's container, so show_all_children does not reach its
  // items.
  PopupMenu1_.show_all();
  PopupMenu1_.attach_to_widget(pb_);
  signal_delete_event().connect(sigc::mem_fun(*this, &TfrmDllForm::FormCloseQuery));
  // Has to precede the two hide calls below, which it would otherwise undo.
  show_all_children();
  // The test panel stays hidden, and with it its buttons.
  Panel1_.hide();
  Splitter1_.hide();
}

Gtk::Widget* TfrmDllForm::control(const std::string& nombre) const {
  auto it = porNombre_.find(nombre);
  return it == porNombre_.end() ? nullptr : it->second;
}

bool TfrmDllForm::pbPaint(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The surface is already painted when GTK asks for a redraw, so exposing the window costs one
  // copy and leaves the buffers alone.
  cr->set_source(ventana_.area().superficie(), 0, 0);
  cr->paint();
  return true;
}

void TfrmDllForm::FormResize(Gtk::Allocation& a) {
  TAreaGrafico& area = ventana_.area();
  // GTK also allocates without a change of size; this avoids a new surface and a full repaint each
  // time.
  if (a.get_width() == area.ancho() && a.get_height() == area.alto()) return;
  area.redimensionar(a.get_width(), a.get_height());
  // The new surface is blank, so everything is drawn again from the stored labels, ranges and
  // buffers.
  area.pbPaint();
}

bool TfrmDllForm::pbMouseDown(GdkEventButton* e) {
  // Double and triple clicks arrive as other event types and are ignored; button 3 is the
  // secondary one.
  if (e->type != GDK_BUTTON_PRESS || e->button != 3) return false;
  PopupMenu1_.popup_at_pointer(reinterpret_cast<GdkEvent*>(e));
  return true;
}

bool TfrmDllForm::FormCloseQuery(GdkEventAny*) {
  if (ventana_.FormCloseQuery()) hide();
  // True in both cases keeps GTK from destroying the window: the form belongs to TGraficosGtk and
  // is only hidden here.
  return true;
}

void TfrmDllForm::cerrarForzado() {
  ventana_.cerrarForzado();
  hide();
}

Glib::RefPtr<Gdk::Pixbuf> TfrmDllForm::imagen() const {
  auto s = const_cast<TVentanaArea&>(ventana_).area().superficie();
  // Pending Cairo drawing must reach the image's memory before its pixels are read.
  s->flush();
  return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(s), 0, 0, s->get_width(), s->get_height());
}

void TfrmDllForm::Copiar1Click() { Gtk::Clipboard::get()->set_image(imagen()); }

void TfrmDllForm::mostrarError(const std::string& texto) {
  // Kept in a member because show returns at once, unlike run. A new error replaces and destroys
  // the previous dialog; the response only hides it, as it must not be destroyed inside its own
  // signal.
  error_ = std::make_unique<Gtk::MessageDialog>(*this, texto, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
  Gtk::MessageDialog* d = error_.get();
  d->signal_response().connect([d](int) { d->hide(); });
  d->show();
}

std::string TfrmDllForm::pedirArchivo(const std::string& nombre, const std::string& filtro, const std::string& patron) {
  Gtk::FileChooserDialog d(*this, nombre, Gtk::FILE_CHOOSER_ACTION_SAVE);
  d.set_name(nombre);
  if (auto a = d.get_accessible()) a->set_name(nombre);
  d.add_button("_Cancelar", Gtk::RESPONSE_CANCEL);
  d.add_button("_Guardar", Gtk::RESPONSE_OK);
  d.set_default_response(Gtk::RESPONSE_OK);
  auto f = Gtk::FileFilter::create();
  f->set_name(filtro);
  f->add_pattern(patron);
  d.add_filter(f);
  d.set_do_overwrite_confirmation(true);
  // An empty name means cancelled, and the callers then do nothing. While run waits, its nested
  // loop goes on serving the queue, so charts keep advancing behind the dialog.
  if (d.run() != Gtk::RESPONSE_OK) return "";
  return d.get_filename();
}

bool TfrmDllForm::guardarJPG(const std::string& archivo, std::string& error) {
  try {
    // JPEG has no alpha channel.
    const Glib::RefPtr<Gdk::Pixbuf> con = imagen();
    auto sin = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, con->get_width(), con->get_height());
    con->copy_area(0, 0, con->get_width(), con->get_height(), sin, 0, 0);
    sin->save(archivo, "jpeg");
    return true;
  } catch (const Glib::Error& e) {
    error = "No se pudo guardar la imagen en " + archivo + ": " + std::string(e.what());
  }
  return false;
}

bool TfrmDllForm::exportarXLS(const std::string& archivo, std::string& error) {
  // Tab-separated text whatever the extension; binary mode keeps the line ends as exportar writes
  // them.
  std::ofstream f(archivo, std::ios::binary);
  if (f) ventana_.area().exportar(f);
  // Closed before the test, so that a failure while flushing the last block, such as a full disk,
  // is reported too. A file that could not be opened ends in the same message.
  f.close();
  if (f) return true;
  error = "No se pudo escribir el archivo " + archivo;
  return false;
}

void TfrmDllForm::GuardarJPG1Click() {
  const std::string a = pedirArchivo("SaveDialog1", "JPG", "*.jpg");
  std::string error;
  // The image is taken after the dialog closes, so the file shows the chart as it is at that
  // moment.
  if (!a.empty() && !guardarJPG(a, error)) mostrarError(error);
}

void TfrmDllForm::exportarXLSClick() {
  const std::string a = pedirArchivo("SaveDialog2", "XLS", "*.xls");
  std::string error;
  if (!a.empty() && !exportarXLS(a, error)) mostrarError(error);
}

// ---------------------------------------------------------------------------
// TGraficosGtk.

TGraficosGtk::TGraficosGtk(TDestinoAvisos& propietario) : propietario_(propietario) {
  // A Glib dispatcher runs its handler in the thread that created it, so this object must be built
  // on the GTK thread.
  despertador_.connect(sigc::mem_fun(*this, &TGraficosGtk::atender));
}

TGraficosGtk::~TGraficosGtk() = default;

std::unique_ptr<TVentanaGrafico> TGraficosGtk::crearVentana() {
  // Returns without waiting for GTK: the id is fixed here and the form appears when the queue is
  // served.
  return std::make_unique<TVentanaGraficoGtk>(*this, TVentanaArea::nuevoIdentificador());
}

void TGraficosGtk::encolar(uint64_t id, TOperacion op, bool esPunto) {
  bool despertar = false;
  {
    std::lock_guard lk(m_);
    // A queue that is not empty already has a wake-up on its way, since atender takes everything
    // under this same lock. The emit comes after the lock is released, so the woken thread does
    // not find it held.
    despertar = cola_.empty();
    cola_.push_back({id, std::move(op), esPunto});
  }
  // One wake-up per batch: the dispatcher's pipe never fills.
  if (despertar) despertador_.emit();
}

void TGraficosGtk::atender() {
  std::vector<TOp> ops;
  {
    std::lock_guard lk(m_);
    // The lock is held for the swap only, so the run can go on queuing while this batch is drawn;
    // what it adds forms the next batch.
    ops.swap(cola_);
  }
  // Windows closed by the previous batch go now, outside their handlers.
  for (uint64_t id : cerradas_) ventanas_.erase(id);
  cerradas_.clear();
  // Points per window in the whole batch, counted beforehand so that drawing can be suspended at
  // the first of them.
  std::map<uint64_t, int64_t> puntos;
  for (const TOp& o : ops)
    if (o.esPunto) ++puntos[o.id];
  std::set<uint64_t> tocadas, suspendidas;
  for (TOp& o : ops) {
    auto it = ventanas_.find(o.id);
    if (it == ventanas_.end()) {
      if (tocadas.count(o.id)) continue;  // closed in this batch
      it = ventanas_.emplace(o.id, std::make_unique<TfrmDllForm>(o.id)).first;
    }
    tocadas.insert(o.id);
    TfrmDllForm& w = *it->second;
    TVentanaArea& v = w.ventana();
    // A batch with more points than the x buffer holds is stored without drawing and painted once
    // at the end. With a capacity of 1000, 1001 points suspend the drawing and 1000 are still
    // drawn one by one. The plot may be created earlier in this same batch, hence the test at each
    // point.
    if (o.esPunto && !suspendidas.count(o.id) && v.area().trazo() &&
        puntos[o.id] > v.area().trazo()->serieX().capacidad()) {
      v.area().suspenderDibujo(true);
      suspendidas.insert(o.id);
    }
    // Read before the operation, because comparing it with the state afterwards shows whether the
    // operation opened or closed the window.
    const bool visible = v.visible();
    try {
      o.op(v);
    } catch (const std::exception&) {
      // Drawing never stops the run: a refused call leaves the window as
      // it was.
    }
    if (!visible && v.visible()) w.show();
    if (visible && !v.visible()) {
      // The area is already closed by now; repeating the forced close changes nothing there, and
      // the form gets hidden.
      w.cerrarForzado();
      // Erased at the start of the next batch, because later operations of this one and the loop
      // below may still use the form.
      cerradas_.push_back(o.id);
    }
  }
  for (uint64_t id : tocadas) {
    auto it = ventanas_.find(id);
    if (it == ventanas_.end()) continue;
    if (suspendidas.count(id)) {
      TVentanaArea& v = it->second->ventana();
      // Drawing is restored before the repaint, because pbPaint skips the curves while it is
      // suspended.
      v.area().suspenderDibujo(false);
      v.repintar();
    }
    it->second->mostrarSuperficie();
  }
}

// The form stays owned by the map: the pointer is good until a batch removes the closed window. An
// unknown id gives null.
TfrmDllForm* TGraficosGtk::ventana(uint64_t id) const {
  auto it = ventanas_.find(id);
  return it == ventanas_.end() ? nullptr : it->second.get();
}

std::vector<TfrmDllForm*> TGraficosGtk::ventanas() const {
  std::vector<TfrmDllForm*> r;
  // Hidden forms are included, and so are closed ones still waiting to be erased.
  for (const auto& [id, w] : ventanas_) r.push_back(w.get());
  return r;
}

}  // namespace zelbar
