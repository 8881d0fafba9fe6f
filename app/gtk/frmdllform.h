// The chart window (TfrmDllForm) and the chart monitor's window factory for
// the desktop program.
//
// Threads: a chart monitor calls its window on the run's thread. Those
// calls are queued (TVentanaGraficoGtk), with a dispatcher woken when the
// queue was empty; the window's thread applies them in order, the first
// one making the window. The run never waits on the window: a window more
// than a sweep behind takes the queued points into its buffers undrawn and
// repaints once.
//
// The paint box pb is a drawing area that shows the image surface of its
// TAreaGrafico; drawing goes onto the surface, so the screen, the copy to
// the clipboard and the JPEG file hold the same pixels. A close by the user
// is refused and posts the notice to the owner (the main window); only a
// forced close, the monitor's release, hides the window.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/gtk/areagrafico.h"
#include "app/referenciamonitorgraficosimple.h"

namespace zelbar {

class TfrmDllForm : public Gtk::Window {
 public:
  explicit TfrmDllForm(uint64_t id);

  TVentanaArea& ventana() { return ventana_; }
  // Shows what the surface holds now.
  void mostrarSuperficie() { pb_.queue_draw(); }
  void cerrarForzado();
  // The named widget (pb, PopupMenu1, Copiar1, ...), null when none.
  Gtk::Widget* control(const std::string& nombre) const;

  // The menu's handlers; the file ones ask their dialog for the name.
  void Copiar1Click();
  void GuardarJPG1Click();
  void exportarXLSClick();
  // The same work with the name given; false and a message on failure.
  bool guardarJPG(const std::string& archivo, std::string& error);
  bool exportarXLS(const std::string& archivo, std::string& error);

 private:
  template <class W>
  W& nombrar(W& w, const std::string& nombre);
  std::string pedirArchivo(const std::string& nombre, const std::string& filtro, const std::string& patron);
  void mostrarError(const std::string& texto);
  Glib::RefPtr<Gdk::Pixbuf> imagen() const;
  bool pbPaint(const Cairo::RefPtr<Cairo::Context>& cr);
  void FormResize(Gtk::Allocation& a);
  bool pbMouseDown(GdkEventButton* e);
  bool FormCloseQuery(GdkEventAny* e);

  TVentanaArea ventana_;
  std::map<std::string, Gtk::Widget*> porNombre_;
  Gtk::Box raiz_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box cuerpo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::DrawingArea pb_;
  Gtk::Separator Splitter1_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box Panel1_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Statusbar StatusBar1_;
  Gtk::Menu PopupMenu1_;
  Gtk::MenuItem Copiar1_{"Copiar Imagen"}, GuardarJPG1_{"Guardar JPG"}, exportarXLS_{"Exportar XLS"};
  std::unique_ptr<Gtk::MessageDialog> error_;
};

// The factory the desktop program installs; made and used on the window's
// thread, its crearVentana and the windows' calls on any thread.
class TGraficosGtk : public TFabricaVentanasGrafico {
 public:
  explicit TGraficosGtk(TDestinoAvisos& propietario);
  ~TGraficosGtk() override;

  std::unique_ptr<TVentanaGrafico> crearVentana() override;
  TDestinoAvisos* propietario() override { return &propietario_; }

  using TOperacion = std::function<void(TVentanaArea&)>;
  // esPunto: an agregarX, which counts towards the catch-up.
  void encolar(uint64_t id, TOperacion op, bool esPunto = false);
  // The window's thread: the queue applied now (the dispatcher's work).
  void atender();
  // The window of that monitor's window, null once it is closed.
  TfrmDllForm* ventana(uint64_t id) const;
  std::vector<TfrmDllForm*> ventanas() const;

 private:
  struct TOp {
    uint64_t id;
    TOperacion op;
    bool esPunto;
  };
  TDestinoAvisos& propietario_;
  Glib::Dispatcher despertador_;
  std::mutex m_;
  std::vector<TOp> cola_;
  std::map<uint64_t, std::unique_ptr<TfrmDllForm>> ventanas_;
  std::vector<uint64_t> cerradas_;
};

}  // namespace zelbar
