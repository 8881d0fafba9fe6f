// The console monitor: each call writes one line, the variable's name, " = "
// and its value text, to the stream its manager was given (the program
// gives standard output).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "engine/monitors/referenciamonitor.h"
#include "model/filatexto.h"

namespace zelbar {

class TMonConsola : public TMonitores {
 public:
  // Writes to salida; null writes nowhere.
  TMonConsola(std::shared_ptr<TVarDef> def_, std::ostream* salida);

  // Procedure 1.
  void Escribir();
  std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) override;
  std::string ClassName() const override { return "TMonConsola"; }

  std::shared_ptr<TVarDef> def;

 private:
  std::ostream* salida_;
  TFilaTexto linea_;
};

class TReferenciaMonConsola : public TReferenciaMonUniVar {
 public:
  using TReferenciaMonUniVar::TReferenciaMonUniVar;

  std::string DescClase() const override { return "Monitor de Consola"; }
  void crearMonitor(const TListaMonitoreables& monitoreables) override;
  const TDAofString& clasesVarDefAceptadas() const override;
};

namespace ureferenciamonitorconsola {
// Registers TReferenciaMonConsola.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonitorconsola

}  // namespace zelbar
