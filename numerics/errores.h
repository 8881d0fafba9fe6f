// The kinds of failure callers tell apart. Each carries the message the
// system shows (what()), unchanged, and the facts a caller may act on, so
// that no caller has to search a message text.
//
//   EErrorDeLectura    a file could not be read: which file, line and key
//                      (empty or 0 when not known)
//   EDatosErroneos     what was read makes no sense (a value out of range, a
//                      reference to nothing, a thing of the wrong class)
//   EPasoInfactible    a step problem has no feasible solution: the solver's
//                      result code, the step and the chronicle
//   EEstadoIncorrecto  an operation asked of a thing in a state that does not
//                      allow it (a room already prepared, an archive not open)
//
// Everything else stays a plain std::runtime_error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelbar {

class EErrorDeLectura : public std::runtime_error {
 public:
  explicit EErrorDeLectura(const std::string& mensaje, std::string archivo = {}, int32_t linea = 0,
                           std::string clave = {})
      : std::runtime_error(mensaje), archivo_(std::move(archivo)), clave_(std::move(clave)), linea_(linea) {}

  const std::string& archivo() const { return archivo_; }
  int32_t linea() const { return linea_; }
  const std::string& clave() const { return clave_; }

 private:
  std::string archivo_, clave_;
  int32_t linea_;
};

class EDatosErroneos : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EPasoInfactible : public std::runtime_error {
 public:
  EPasoInfactible(const std::string& mensaje, int32_t codigo, int32_t kPaso, int32_t kCronica)
      : std::runtime_error(mensaje), codigo_(codigo), kPaso_(kPaso), kCronica_(kCronica) {}

  int32_t codigo() const { return codigo_; }
  int32_t kPaso() const { return kPaso_; }
  int32_t kCronica() const { return kCronica_; }

 private:
  int32_t codigo_, kPaso_, kCronica_;
};

class EEstadoIncorrecto : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelbar
