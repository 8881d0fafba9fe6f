// References to external files and the list of folders to look for them in.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

class ExceptionFileNotFound : public std::runtime_error {
 public:
  ExceptionFileNotFound(const std::string& archivo, const std::string& detalle);
  std::string archivo;
};

// Search folders in order. Guarded: the process-wide list may be read by
// worker threads while the application adds a folder.
class TBuscaArchivos {
 public:
  TBuscaArchivos() = default;
  TBuscaArchivos(const TBuscaArchivos& otra) : carpetas_(otra.getCarpetas()) {}
  TBuscaArchivos& operator=(const TBuscaArchivos& otra);

  void Add(const std::string& carpeta);
  int Count() const;
  void Clear();
  TDAofString getCarpetas() const;
  // nombre itself when it exists, else the first folder + "/" + its file
  // name that exists, else "".
  std::string Locate(const std::string& nombre) const;

 private:
  mutable std::mutex mtx_;
  TDAofString carpetas_;
};

// The process-wide search folders: set up by the application; registering
// or finalising classes leaves them alone.
TBuscaArchivos& carpetasDeBusqueda();

// A file named by a thing. The name is kept as written (and written back so);
// a relative name read from a scenario file is a file of that file's folder,
// which the archive gives as carpeta, so that it is found whatever the
// process's current folder is.
class TArchiRef {
 public:
  explicit TArchiRef(std::string archivo_ = {}, std::string carpeta_ = {})
      : archivo(std::move(archivo_)), carpeta(std::move(carpeta_)) {}
  virtual ~TArchiRef() = default;

  const std::string& getArchivo() const { return archivo; }
  void setArchivo(const std::string& a) { archivo = a; }
  // Where the file is opened: the name itself when it is absolute or there is
  // no carpeta, else carpeta + name.
  std::string getRuta() const;
  // True when the file exists (getRuta), else when one of the folders (empty
  // entries skipped) holds a file of its file name: the reference then holds
  // that place, which stands on its own.
  bool buscarArchivo() { return buscarArchivo(carpetasDeBusqueda()); }
  bool buscarArchivo(const TBuscaArchivos& carpetas);

  // The reference a field text read from an archive gives. From a file
  // (carpeta: its folder with a trailing "/", or "" beside the current
  // folder) a relative name stays as written; an absolute or Windows name
  // is looked for under HOME when missing (ubicarEnHOME), as is every
  // missing name of an archive held in memory (desdeArchivo false).
  static std::unique_ptr<TArchiRef> leida(const std::string& texto, const std::string& carpeta, bool desdeArchivo);

  std::string archivo;
  std::string carpeta;  // "" or ending in "/"
  // The text leida read, before it was looked for under HOME: what the user
  // wrote, for messages. Never written back.
  std::string textoLeido;
};

}  // namespace zelbar
