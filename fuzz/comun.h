// What the file readers' fuzz targets share: a folder of their own under the
// system's temporary folder, removed at exit; the input written as a file
// there; a console that neither prints nor waits.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "model/mensajes.h"

namespace zelbar::fuzz {

inline const std::filesystem::path& carpeta() {
  static const std::filesystem::path c = [] {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zelbar_fuzz_XXXXXX").string();
    if (!mkdtemp(plantilla.data())) abort();
    return std::filesystem::path(plantilla);
  }();
  return c;
}

inline void borrarCarpeta() {
  std::error_code ec;
  std::filesystem::remove_all(carpeta(), ec);
}

// Creates the folder, silences the process-wide sink and the console.
inline void iniciar() {
  (void)carpeta();
  atexit(borrarCarpeta);
  const TProcTexto nada = [](const std::string&) {};
  fijarSumideroDelProceso({nada, nada, nada, nada, nada});
  const int nulo = open("/dev/null", O_RDWR);
  dup2(nulo, STDIN_FILENO);
  dup2(nulo, STDOUT_FILENO);
  close(nulo);
}

inline std::string escribir(const std::string& nombre, std::string_view bytes) {
  const std::string ruta = (carpeta() / nombre).string();
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) abort();
  return ruta;
}

inline std::string_view comoTexto(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zelbar::fuzz
