// References to external files and the list of folders to look for them in.
#pragma once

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

class TArchiRef {
 public:
  explicit TArchiRef(std::string archivo_ = {}) : archivo(std::move(archivo_)) {}
  virtual ~TArchiRef() = default;

  const std::string& getArchivo() const { return archivo; }
  void setArchivo(const std::string& a) { archivo = a; }
  // True when the file exists, possibly in one of the folders (empty entries
  // skipped); the name then becomes the place found.
  bool buscarArchivo() { return buscarArchivo(carpetasDeBusqueda()); }
  bool buscarArchivo(const TBuscaArchivos& carpetas);

  std::string archivo;
};

}  // namespace zelbar
