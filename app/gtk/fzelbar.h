// The main window. Its widgets only show the controller's state and hand it
// the user's input: the controller (app/controlventana.h) holds the room,
// runs every job on its own thread and wakes this window through one
// dispatcher, on whose signal the window takes the progress, the alerts and
// the messages. Widgets are touched on the window's thread only. Widget and
// accessible names are the controls' own names (btOptimizar, PBSim, ...).
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ayuda.h"
#include "app/controlventana.h"
#include "app/gtk/frmdllform.h"

namespace zelbar {

// Also the owner of the chart windows: their close notices reach it as
// messages.
class TfZelbar : public Gtk::Window, public TDestinoAvisos {
 public:
  // argv: the program's command line (sala=, monitores=, escenario=).
  // abrir opens help addresses (the desktop's browser when null).
  TfZelbar(int argc, const char* const* argv, TAbridorURL abrir = nullptr);
  ~TfZelbar() override;

  TControlVentana& control() { return ctrl_; }
  // The named widget, null when there is none.
  Gtk::Widget* control(const std::string& nombre) const;
  TGraficosGtk& graficos() { return graficos_; }

  // Handled on the window's thread once the caller has returned.
  bool PostMessage(uint32_t mensaje, int64_t wParam, int64_t lParam, uint64_t origen) override;

 private:
  template <class W, class... A>
  W& crear(const std::string& nombre, A&&... args);
  Gtk::Label& etiqueta(const std::string& nombre, const std::string& texto);
  Gtk::Entry& caja(const std::string& nombre, const std::string& texto, bool soloLectura = false);
  Gtk::Button& boton(const std::string& nombre, const std::string& texto, void (TfZelbar::*h)());
  Gtk::CheckButton& marca(const std::string& nombre, const std::string& texto, bool activa = false);
  Gtk::ProgressBar& barra(const std::string& nombre);
  Gtk::Frame& grupo(const std::string& nombre, const std::string& texto, Gtk::Grid*& rejilla);
  void construir();

  void aplicarValores(const TAjustesVentana& v);
  TAjustesVentana leerAjustes() const;
  void refrescar();
  void alDespertar();
  void atenderControl();
  void mostrar(const TMensajeVentana& m);
  void mostrarTodos(const std::vector<TMensajeVentana>& ms);
  void guardarDialogo(std::unique_ptr<Gtk::MessageDialog> d);
  void errorCaja(const TErrorCaja& e);
  std::string elegirArchivo(const std::string& titulo, const std::vector<std::pair<std::string, std::string>>& filtros,
                            const std::string& carpeta = "");
  void textoEntry(const std::string& nombre, const std::string& t);
  std::string textoDe(const std::string& nombre) const;
  bool marcada(const std::string& nombre) const;

  // Handlers.
  void btSalaClick();
  void btMonitoresClick();
  void btOptimizarClick();
  void BOptimizarMultiHiloClick();
  void btSimularClick();
  void bt_SimMHClick();
  void btCargarCFClick();
  void btCargarCFBaseClick();
  void bSeleccionarCFAuxClick();
  void Button1Click();
  void BImprimirPotenciasFirmesClick();
  void BImprimirUnidadesDispClick();
  void BPausarContinuarClick();
  void BDetenerSimClick();
  void bt_AyudaClick();
  void btAyudaCF_auxClick();
  void BAyudaTiempoClick();
  void nada() {}
  void cbSortearOptClick();
  void frenosCambiados();
  bool FormCloseQuery(GdkEventAny* e);
  void atenderMensaje(uint32_t mensaje, int64_t wParam, uint64_t origen);

  // Before the controller: its job thread, joined when the controller goes,
  // may wake the window until then.
  Glib::Dispatcher despertador_;
  // Before the controller too: the monitors it frees close their windows.
  TGraficosGtk graficos_{*this};
  TControlVentana ctrl_;
  TAbridorURL abrir_;
  std::map<std::string, Gtk::Widget*> porNombre_;
  std::vector<std::unique_ptr<Gtk::Widget>> propios_;
  std::vector<std::unique_ptr<Gtk::MessageDialog>> dialogos_;
  Gtk::Box raiz_{Gtk::ORIENTATION_VERTICAL, 4};
  Glib::RefPtr<Gtk::TextBuffer> alertas_, resultados_;
  std::string textoAnterior_ = "0";
  bool cerrando_ = false;
  static constexpr std::chrono::milliseconds kRefresco{50};
  std::chrono::steady_clock::time_point ultimoRefresco_{};
  sigc::connection refrescoDiferido_;
  Gtk::RadioButton::Group grupoSalida_;
};

// The window's program: without a display it says so (naming the program
// without window) and returns 1; else it runs the window until it closes.
int mainVentana(int argc, char** argv);

}  // namespace zelbar
