// The program entry: the optional translation, the registration of every
// class, the application with its main window, and the finalisation that
// follows whatever way out. The window's part is handed in, so that the
// sequence runs (and is tested) without the windowing toolkit.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/registrodeclases.h"

namespace zelbar {

// Relative to the current folder.
inline constexpr const char* kArchivoIdioma = "language/ZelbarSimulador.po";

// The translations of a gettext .po file: msgid -> msgstr (entries with an
// empty msgstr, and the header, are left out).
class TTraductorPO {
 public:
  // False, with nothing kept, when the file cannot be opened or read as a
  // .po file.
  bool cargar(const std::string& archivo);
  // The translation of texto; texto itself when there is none.
  const std::string& traducir(const std::string& texto) const;
  size_t Count() const { return traducciones_.size(); }

 private:
  std::map<std::string, std::string> traducciones_;
};

// The translation installed at start-up; null while the program runs
// untranslated. Set before any thread starts, read-only afterwards.
const TTraductorPO* traductorInstalado();
// The installed translation of texto (texto itself without one).
const std::string& traducir(const std::string& texto);

// Steps 2 to 5 of the program entry: installs the translation of
// archivoIdioma when that file exists and reads (else the program runs
// untranslated), registers the classes, runs ventana (the application and
// its main window, until it closes; its result is the exit code) and then,
// however that ended, finalises the classes. An exception continues after.
int ejecutarPrograma(const std::function<int()>& ventana, const std::string& archivoIdioma = kArchivoIdioma,
                     TRegistroDeClases& registro = registroDelPrograma());

}  // namespace zelbar
