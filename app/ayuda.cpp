/*
 * Builds the address of a help page and hands it to an opener chosen by the caller. AbrirAyuda
 * goes through AbrirAyudaEnAncla with an empty anchor, and baseAyuda() reads the environment anew
 * on each call. abrirURLEnNavegador has the signature of such an opener and returns without
 * waiting for the program it starts.
 */
#include "app/ayuda.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace zelbar {

std::string baseAyuda() {
  const char* v = std::getenv("ZELBAR_AYUDA_URL");
  return v && *v ? std::string(v) : std::string(kBaseAyuda);
}

std::string CodificarURL(const std::string& texto) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string r;
  r.reserve(texto.size());
  for (const char c : texto) {
    // Without the unsigned cast a byte above 127 could be negative and index outside kHex. The
    // byte C3 gives 12 and 3, hence "%C3".
    const auto b = static_cast<unsigned char>(c);
    if (b == ' ') {
      r += '+';
    } else if (b == '+' || b == '-' || b == '.' || b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
               (b >= 'a' && b <= 'z')) {
      r += c;
    } else {
      r += '%';
      r += kHex[b >> 4];
      r += kHex[b & 15];
    }
  }
  return r;
}

std::string direccionAyuda(const std::string& base, const std::string& hid, const std::string& titulo,
                           const std::string& ancla) {
  return base + "/zelbar/ayuda/ayuda.php?hid=" + CodificarURL(hid) + "&titulo=" + CodificarURL(titulo) + "#" +
         CodificarURL(ancla);
}

void AbrirAyudaEnAncla(const std::string& hid, const std::string& titulo, const std::string& ancla,
                       const TAbridorURL& abrir) {
  if (abrir) abrir(direccionAyuda(baseAyuda(), hid, titulo, ancla));
}

void AbrirAyuda(const std::string& hid, const std::string& titulo, const TAbridorURL& abrir) {
  AbrirAyudaEnAncla(hid, titulo, "", abrir);
}

bool abrirURLEnNavegador(const std::string& url) {
  std::string programa = "xdg-open", arg = url;
  // argv takes writable char pointers, so both strings are local copies that live until the spawn
  // returns.
  std::vector<char*> argv{programa.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The browser may outlive the window: the child is only reaped.
  std::thread([pid] {
    int st = 0;
    // A wait cut short by a signal is repeated; otherwise the ended child would stay a zombie.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace zelbar
