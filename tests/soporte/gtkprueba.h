// The toolkit started for a test or a benchmark of the window, as the
// window's program starts it: the user's locale, then numbers back to ".".
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <thread>

namespace zelbar::pruebas {

// Once per process; false without a display.
inline bool iniciarGtk() {
  static const bool ok = [] {
    std::setlocale(LC_ALL, "");
    if (!gtk_init_check(nullptr, nullptr)) return false;
    std::setlocale(LC_NUMERIC, "C");
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  return ok;
}

// Runs the main loop until cond holds; false after the limit.
inline bool bucleHasta(const std::function<bool()>& cond, std::chrono::seconds limite = std::chrono::seconds(240)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zelbar::pruebas
