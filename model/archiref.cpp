/*
 * Turns a file name into a place on disk: the name as given comes first, then its last component
 * in each search folder in turn. The folder list hands out a copy of itself under its mutex, so
 * disk probing holds no lock. leida builds a reference from field text, either kept relative to
 * the scenario's folder or passed through ubicarEnHOME, and buscarArchivo later rewrites it to
 * where the file was found.
 */
#include "model/archiref.h"

#include <filesystem>
#include <system_error>

#include "model/carpetas.h"

namespace zelbar {

namespace {

bool existeArchivo(const std::string& ruta) {
  if (ruta.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(ruta, ec) && !std::filesystem::is_directory(ruta, ec);
}

std::string nombreDeArchivo(const std::string& ruta) {
  // Both separators count, so "C:\datos\a.txt" and "datos/a.txt" both give "a.txt".
  size_t p = ruta.find_last_of("/\\");
  return p == std::string::npos ? ruta : ruta.substr(p + 1);
}

// The first folder that holds a file of the name's own file name, or "".
std::string buscarEnCarpetas(const TDAofString& carpetas, const std::string& nombre, bool saltarVacias) {
  const std::string archivo = nombreDeArchivo(nombre);
  for (const std::string& c : carpetas) {
    // An empty folder would make the candidate "/a.txt", in the root folder; buscarArchivo asks to
    // skip it.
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

TBuscaArchivos& TBuscaArchivos::operator=(const TBuscaArchivos& otra) {
  if (this == &otra) return *this;
  // Copied under the other list's lock before this one's is taken: holding both at once could
  // deadlock two crossed assignments.
  TDAofString c = otra.getCarpetas();
  std::lock_guard<std::mutex> l(mtx_);
  carpetas_ = std::move(c);
  return *this;
}

void TBuscaArchivos::Add(const std::string& carpeta) {
  std::lock_guard<std::mutex> l(mtx_);
  carpetas_.push_back(carpeta);
}

int TBuscaArchivos::Count() const {
  std::lock_guard<std::mutex> l(mtx_);
  return static_cast<int>(carpetas_.size());
}

void TBuscaArchivos::Clear() {
  std::lock_guard<std::mutex> l(mtx_);
  carpetas_.clear();
}

TDAofString TBuscaArchivos::getCarpetas() const {
  std::lock_guard<std::mutex> l(mtx_);
  return carpetas_;
}

// The file system is searched on a copy of the folders, outside the lock.
std::string TBuscaArchivos::Locate(const std::string& nombre) const {
  if (existeArchivo(nombre)) return nombre;
  return buscarEnCarpetas(getCarpetas(), nombre, false);
}

TBuscaArchivos& carpetasDeBusqueda() {
  static TBuscaArchivos carpetas;
  return carpetas;
}

namespace {
bool esAbsoluta(const std::string& ruta) { return !ruta.empty() && ruta[0] == '/'; }
// Written on Windows: a backslash or a drive letter.
bool esDeWindows(const std::string& ruta) {
  return ruta.find('\\') != std::string::npos || (ruta.size() >= 2 && ruta[1] == ':');
}
}  // namespace

std::string TArchiRef::getRuta() const {
  if (archivo.empty() || carpeta.empty() || esAbsoluta(archivo)) return archivo;
  return carpeta + archivo;
}

bool TArchiRef::buscarArchivo(const TBuscaArchivos& carpetas) {
  if (existeArchivo(getRuta())) return true;
  std::string encontrado = buscarEnCarpetas(carpetas.getCarpetas(), archivo, true);
  if (encontrado.empty()) return false;
  archivo = encontrado;
  // The place found is complete; a carpeta left here would be prefixed to it again by getRuta.
  carpeta.clear();
  return true;
}

std::unique_ptr<TArchiRef> TArchiRef::leida(const std::string& texto, const std::string& carpeta, bool desdeArchivo) {
  if (desdeArchivo && !texto.empty() && !esAbsoluta(texto)) {
    if (!esDeWindows(texto)) return std::make_unique<TArchiRef>(texto, carpeta);
    // A relative Windows name of a file beside the scenario.
    std::string s = texto;
    ReemplazarContrabarras(s);
    // A name with a drive letter or a leading "/" cannot be joined to carpeta, so it goes on to
    // the HOME search below.
    if (!(s.size() >= 2 && s[1] == ':') && !esAbsoluta(s) && existeArchivo(carpeta + s))
      return std::make_unique<TArchiRef>(s, carpeta);
  }
  std::string s = texto;
  ubicarEnHOME(s);
  auto r = std::make_unique<TArchiRef>(s, desdeArchivo ? carpeta : std::string());
  r->textoLeido = texto;
  return r;
}

}  // namespace zelbar
