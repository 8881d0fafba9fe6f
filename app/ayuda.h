// The help pages of the main window's "?" buttons: an address on the help
// site built from a page identifier, a title and an anchor, handed to an
// opener (the desktop's browser in the program, a recorder in the tests).
#pragma once

#include <functional>
#include <string>

namespace zelbar {

// The help site's scheme and host; the environment variable
// ZELBAR_AYUDA_URL, when set and not empty, takes its place.
inline constexpr const char* kBaseAyuda = "https://ayuda.zelbar.org";
std::string baseAyuda();

// Page identifiers of the main window's buttons.
inline constexpr const char* kAyudaPantallaPrincipal = "simulador-pantallaprincipal";
inline constexpr const char* kAyudaCFAuxiliar = "simulador-cfauxiliar";
inline constexpr const char* kAyudaTiempoPausa = "simulador-mspausa";

// Byte by byte: a blank becomes "+"; "+", "-", ".", digits, ASCII letters
// and "_" stay; every other byte becomes "%" and two upper-case hex digits.
std::string CodificarURL(const std::string& texto);

// base + "/zelbar/ayuda/ayuda.php?hid=" + hid + "&titulo=" + titulo + "#" +
// ancla, each encoded; "&titulo=" and "#" are there even when empty.
std::string direccionAyuda(const std::string& base, const std::string& hid, const std::string& titulo,
                           const std::string& ancla);

using TAbridorURL = std::function<void(const std::string&)>;

// Hands the address on baseAyuda() to abrir; no result is checked.
void AbrirAyudaEnAncla(const std::string& hid, const std::string& titulo, const std::string& ancla,
                       const TAbridorURL& abrir);
void AbrirAyuda(const std::string& hid, const std::string& titulo, const TAbridorURL& abrir);

// The desktop's opener: xdg-open started with the address as its one
// argument (no shell) and reaped in the background. False when it could not
// be started.
bool abrirURLEnNavegador(const std::string& url);

}  // namespace zelbar
