#include "model/carpetas.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "model/auxiliares.h"

namespace zelbar {

namespace fs = std::filesystem;

std::string getDir_Ejecutable() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "./";
    if (static_cast<size_t>(n) < buf.size()) {
      std::string ruta(buf.data(), static_cast<size_t>(n));
      return ruta.substr(0, ruta.rfind('/') + 1);
    }
    buf.resize(buf.size() * 2);
  }
}

void quitarUltimaCarpeta(std::string& ruta) {
  // The "/" before the last folder: the last one not at the very end.
  size_t fin = ruta.empty() ? 0 : ruta.size() - 1;
  size_t p = fin == 0 ? std::string::npos : ruta.rfind('/', fin - 1);
  ruta = p == std::string::npos ? "/" : ruta.substr(0, p + 1);
}

namespace {
std::string carpetaDeTrabajo(const char* nombre) {
  std::string p = getDir_Ejecutable();
  quitarUltimaCarpeta(p);
  return p + nombre + "/";
}
}  // namespace

std::string getDir_Debug() { return carpetaDeTrabajo("debug"); }
std::string getDir_RunDir() { return carpetaDeTrabajo("rundir"); }
std::string getDir_Tmp() { return carpetaDeTrabajo("tmp"); }
std::string getDir_DocsWord() { return carpetaDeTrabajo("docs-word"); }
std::string getDir_Librerias() { return carpetaDeTrabajo("librerias"); }
std::string getDir_DatosComunes() { return carpetaDeTrabajo("datos_comunes"); }
std::string getDir_Corridas() { return carpetaDeTrabajo("corridas"); }

namespace {
struct TDirTrabajo {
  std::mutex mtx;
  std::string carpeta;
};
TDirTrabajo& dirTrabajo() {
  static TDirTrabajo d;
  return d;
}
}  // namespace

void setDir_Trabajo(const std::string& carpeta) {
  std::lock_guard<std::mutex> l(dirTrabajo().mtx);
  dirTrabajo().carpeta = carpeta;
}

std::string getDir_Trabajo() {
  std::lock_guard<std::mutex> l(dirTrabajo().mtx);
  return dirTrabajo().carpeta;
}

TDAofString CrearCarpetasDeTrabajo() {
  TDAofString errores;
  for (const std::string& c : {getDir_Debug(), getDir_RunDir(), getDir_DocsWord(), getDir_Librerias(),
                               getDir_DatosComunes(), getDir_Corridas(), getDir_Tmp()}) {
    std::error_code ec;
    if (fs::is_directory(c, ec)) continue;
    if (!fs::create_directory(c, ec) && !fs::is_directory(c))
      errores.push_back("No se pudo crear la carpeta " + c + ": " +
                        (ec ? ec.message() : "ya existe un archivo con ese nombre"));
  }
  return errores;
}

std::string NombreBaseSinExtension(const std::string& ruta) {
  const size_t n = ruta.size();
  // 0-based positions; npos stands for "none".
  size_t d = n < 2 ? std::string::npos : ruta.rfind('.', n - 2);
  size_t antes = d == std::string::npos ? n : d;
  // Without an extension the last character is not searched for the "/"
  // either, so a trailing "/" stays in the name.
  size_t limite = d == std::string::npos ? (n == 0 ? 0 : n - 1) : d;
  size_t s = limite == 0 ? std::string::npos : ruta.rfind('/', limite - 1);
  size_t ini = s == std::string::npos ? 0 : s + 1;
  return ruta.substr(ini, antes - ini);
}

void ReemplazarCaracter(std::string& texto, char c1, char c2) {
  for (char& c : texto)
    if (c == c1) c = c2;
}

void ReemplazarContrabarras(std::string& ruta) { ReemplazarCaracter(ruta, '\\', '/'); }

namespace {

bool existeArchivo(const std::string& ruta) {
  std::error_code ec;
  return fs::exists(ruta, ec) && !fs::is_directory(ruta, ec);
}

std::string carpetaHome() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  // No HOME: the user's entry in the password database, then "/tmp".
  std::vector<char> buf(16384);
  passwd pw{}, *res = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir && *res->pw_dir)
    return res->pw_dir;
  return "/tmp";
}

}  // namespace

void ubicarEnHOME(std::string& ruta) {
  if (ruta.empty()) return;
  ReemplazarContrabarras(ruta);
  if (existeArchivo(ruta)) return;
  size_t p = ruta.rfind('/');
  std::string carpeta = p == std::string::npos ? std::string() : ruta.substr(0, p + 1);
  std::string nombre = p == std::string::npos ? ruta : ruta.substr(p + 1);
  std::string home = carpetaHome();
  // A path already moved under the home folder stays: otherwise a missing
  // file's reference would grow by one home prefix at every read and write.
  if (!home.empty() && ruta.size() > home.size() && ruta.compare(0, home.size(), home) == 0 &&
      (ruta[home.size()] == '/' || home.back() == '/'))
    return;
  carpeta = minusculasASCII(carpeta);
  ruta = ruta[0] == '/' ? home + carpeta + nombre : home + "/" + carpeta + nombre;
}

void hacerBackup(const std::string& archivo, int nMax) {
  std::error_code ec;
  if (!fs::exists(archivo, ec)) return;
  if (nMax < 1) nMax = 1;
  size_t barra = archivo.rfind('/');
  std::string carpeta = barra == std::string::npos ? std::string() : archivo.substr(0, barra + 1);
  // Base and extension come from the file's own name, so that a dot in a
  // folder name cannot make different files share their backups.
  std::string nombre = archivo.substr(carpeta.size());
  std::string base = NombreBaseSinExtension(nombre);
  std::string ext = nombre.substr(base.size());
  std::string backups = carpeta + "backups/";
  auto candidato = [&](int k) { return backups + base + "_bk" + std::to_string(k) + ext; };

  std::string destino;
  if (fs::is_directory(backups, ec)) {
    int k = 1;
    while (k < nMax && fs::exists(candidato(k), ec)) ++k;
    destino = candidato(k);
    if (fs::exists(destino, ec)) {
      // All slots are taken: reuse the one written longest ago.
      fs::file_time_type masViejo = fs::file_time_type::max();
      for (int j = 1; j <= nMax; ++j) {
        fs::file_time_type t = fs::last_write_time(candidato(j), ec);
        if (!ec && t < masViejo) {
          masViejo = t;
          destino = candidato(j);
        }
      }
    }
  } else {
    if (!fs::create_directory(backups, ec) && !fs::is_directory(backups))
      throw std::runtime_error("hacerBackup: no se pudo crear la carpeta " + backups + ": " + ec.message());
    destino = candidato(1);
  }

  fs::rename(archivo, destino, ec);
  if (ec) {
    // A rename cannot cross file systems: copy instead, leaving the original
    // for the caller to overwrite now that a copy is safe.
    std::error_code ecCopia;
    fs::copy_file(archivo, destino, fs::copy_options::overwrite_existing, ecCopia);
    if (ecCopia)
      throw std::runtime_error("hacerBackup: no se pudo respaldar " + archivo + " en " + destino + ": " + ec.message() +
                               "; " + ecCopia.message());
  }
  fs::last_write_time(destino, fs::file_time_type::clock::now(), ec);
}

}  // namespace zelbar
