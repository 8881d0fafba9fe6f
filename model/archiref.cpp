#include "model/archiref.h"

#include <filesystem>
#include <system_error>

namespace zelbar {

namespace {

bool existeArchivo(const std::string& ruta) {
  if (ruta.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(ruta, ec) && !std::filesystem::is_directory(ruta, ec);
}

std::string nombreDeArchivo(const std::string& ruta) {
  size_t p = ruta.find_last_of("/\\");
  return p == std::string::npos ? ruta : ruta.substr(p + 1);
}

// The first folder that holds a file of the name's own file name, or "".
std::string buscarEnCarpetas(const TBuscaArchivos& b, const std::string& nombre, bool saltarVacias) {
  const std::string archivo = nombreDeArchivo(nombre);
  for (const std::string& c : b.carpetas) {
    if (saltarVacias && c.empty()) continue;
    std::string candidato = c + "/" + archivo;
    if (existeArchivo(candidato)) return candidato;
  }
  return {};
}

}  // namespace

ExceptionFileNotFound::ExceptionFileNotFound(const std::string& archivo_, const std::string& detalle)
    : std::runtime_error(std::string("No se encuentra el archivo: ") + ": " + archivo_ + ". " + detalle),
      archivo(archivo_) {}

std::string TBuscaArchivos::Locate(const std::string& nombre) const {
  if (existeArchivo(nombre)) return nombre;
  return buscarEnCarpetas(*this, nombre, false);
}

TBuscaArchivos& carpetasDeBusqueda() {
  static TBuscaArchivos carpetas;
  return carpetas;
}

bool TArchiRef::buscarArchivo() {
  if (existeArchivo(archivo)) return true;
  std::string encontrado = buscarEnCarpetas(carpetasDeBusqueda(), archivo, true);
  if (encontrado.empty()) return false;
  archivo = encontrado;
  return true;
}

}  // namespace zelbar
