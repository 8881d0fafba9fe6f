// References to external files and the list of folders to look for them in.
#pragma once

#include <stdexcept>
#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

class ExceptionFileNotFound : public std::runtime_error {
 public:
  ExceptionFileNotFound(const std::string& archivo, const std::string& detalle);
  std::string archivo;
};

// Search folders in order.
class TBuscaArchivos {
 public:
  TDAofString carpetas;

  void Add(const std::string& carpeta) { carpetas.push_back(carpeta); }
  int Count() const { return static_cast<int>(carpetas.size()); }
  // nombre itself when it exists, else the first folder + "/" + its file
  // name that exists, else "".
  std::string Locate(const std::string& nombre) const;
};

// The process-wide search folders: filled at start-up, read-only afterwards.
TBuscaArchivos& carpetasDeBusqueda();

class TArchiRef {
 public:
  explicit TArchiRef(std::string archivo_ = {}) : archivo(std::move(archivo_)) {}
  virtual ~TArchiRef() = default;

  const std::string& getArchivo() const { return archivo; }
  void setArchivo(const std::string& a) { archivo = a; }
  // True when the file exists, possibly in one of carpetasDeBusqueda(); the
  // name then becomes the place found.
  bool buscarArchivo();

  std::string archivo;
};

}  // namespace zelbar
