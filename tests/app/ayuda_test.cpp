// Help addresses: the encoding byte by byte, the address of each page with
// its fixed parts, the base taken from the environment, and the desktop's
// opener handing the address over as one argument, untouched by any shell.
#include "app/ayuda.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using zelbar::pruebas::CarpetaTemporal;

namespace {

// Sets an environment variable for one scope.
class Entorno {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the tests pass
  // literals.
  Entorno(const char* nombre, const std::string& valor) : nombre_(nombre) {
    // The old value is copied before `setenv`, which may invalidate the pointer from `getenv`.
    // `habia_` tells an empty variable from an unset one, so the destructor restores either
    // exactly.
    if (const char* v = getenv(nombre)) antes_ = v, habia_ = true;
    setenv(nombre, valor.c_str(), 1);
  }
  ~Entorno() {
    if (habia_)
      setenv(nombre_, antes_.c_str(), 1);
    else
      unsetenv(nombre_);
  }

 private:
  const char* nombre_;
  std::string antes_;
  bool habia_ = false;
};

}  // namespace

// A space and a plus sign both end up as "+", so the encoding cannot be undone. "ñ" gives two
// escapes because it is two bytes in UTF-8.
TEST(Ayuda, EncodesByteByByte) {
  const std::pair<std::string, std::string> casos[] = {
      {"a b+c/d", "a+b+c%2Fd"},
      {"ñ", "%C3%B1"},
      {"AZaz09+-._", "AZaz09+-._"},
      {"&=#?%~\t", "%26%3D%23%3F%25%7E%09"},
      {"", ""},
  };
  for (const auto& [texto, codificado] : casos) EXPECT_EQ(CodificarURL(texto), codificado) << texto;
}

TEST(Ayuda, AddressesThePageOnTheBase) {
  std::vector<std::string> abiertas;
  const TAbridorURL anotar = [&abiertas](const std::string& u) { abiertas.push_back(u); };
  {
    // An empty variable counts as unset, so the built-in base is used.
    Entorno e("ZELBAR_AYUDA_URL", "");
    AbrirAyuda(kAyudaPantallaPrincipal, "", anotar);
  }
  {
    Entorno e("ZELBAR_AYUDA_URL", "http://localhost:8080");
    AbrirAyuda(kAyudaTiempoPausa, "", anotar);
    AbrirAyudaEnAncla(kAyudaCFAuxiliar, "el título", "año 2", anotar);
  }
  ASSERT_EQ(abiertas.size(), 3u);
  EXPECT_EQ(abiertas[0], std::string(kBaseAyuda) + "/zelbar/ayuda/ayuda.php?hid=simulador-pantallaprincipal&titulo=#");
  EXPECT_EQ(abiertas[1], "http://localhost:8080/zelbar/ayuda/ayuda.php?hid=simulador-mspausa&titulo=#");
  EXPECT_EQ(abiertas[2],
            "http://localhost:8080/zelbar/ayuda/ayuda.php?hid=simulador-cfauxiliar&titulo=el+t%C3%ADtulo#a%C3%B1o+2");
}

TEST(Ayuda, TheDesktopOpenerGetsTheAddressAsOneArgument) {
  CarpetaTemporal dir;
  const std::string anotadas = dir / "argumentos";
  // A stand-in xdg-open that writes down its argument count and arguments.
  zelbar::pruebas::escribirArchivo(dir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + anotadas +
                                                         ".tmp\"\nmv \"" + anotadas + ".tmp\" \"" + anotadas + "\"\n");
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  // If a shell read this, the spaces and ";" would split it and the substitution would create
  // `hecho`.
  const std::string url = "http://h/x?a=1&b=$(touch " + (dir / "hecho") + ") ; 'c' \"d\"";
  {
    Entorno e("PATH", dir.ruta.string() + ":" + (getenv("PATH") ? getenv("PATH") : ""));
    ASSERT_TRUE(abrirURLEnNavegador(url));
  }
  // Waits up to 30 seconds for the script. Its final rename means the file appears only once fully
  // written.
  for (int i = 0; i < 3000 && !std::filesystem::exists(anotadas); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(zelbar::pruebas::leerArchivo(anotadas), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "hecho"));
}

TEST(Ayuda, AMissingOpenerIsReported) {
  CarpetaTemporal dir;
  // The path holds only an empty folder, so no opener can be found.
  Entorno e("PATH", dir.ruta.string());
  EXPECT_FALSE(abrirURLEnNavegador("http://h/"));
}
