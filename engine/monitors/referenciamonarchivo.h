// The file monitor's reference: "filename" and 13 pairs of keys "evento"
// and "mensaje" after the several-variable keys. Each pair's message is kept
// under the event its "evento" names, pair 1 first, so a later pair for the
// same event wins; an "evento" that names no event (an absent one too)
// fails the reading of the reference.
#pragma once

#include <array>
#include <string>

#include "engine/monitors/monitorarchivo.h"
#include "engine/monitors/referenciamonitor.h"

namespace zelbar {

class TReferenciaMonArchivo : public TReferenciaMonMultiVar {
 public:
  std::string filename;
  TDAofMsgs mensajes;

  using TReferenciaMonMultiVar::TReferenciaMonMultiVar;

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override { return "Monitor de Archivo"; }
  void crearMonitor(const TListaMonitoreables& monitoreables) override;
  const TDAofString& clasesVarDefAceptadas() const override;

 private:
  // The pairs as read.
  std::array<std::string, kNEventosOptSim> eventosAux_, mensajesAux_;
};

namespace ureferenciamonarchivo {
// Registers TReferenciaMonArchivo.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonarchivo

}  // namespace zelbar
