// Forcing cards: from its date on, a card may impose an actor's power. They
// act only while simulating (TActor::forzamientoActivo); each actor class
// says how it applies the values.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/fichaslpd.h"

namespace zelbar {

class TFichaForzamientos : public TFichaLPD {
 public:
  bool activo = false;
  TDAofNReal P;  // MW
  bool activar_Pmax = false;
  bool activar_Pmin = false;
  bool flg_fijarP = false;
  NReal P_max = 0.0;  // MW
  NReal P_min = 0.0;  // MW

  TFichaForzamientos() = default;
  TFichaForzamientos(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, bool activo,
                     const TDAofNReal& P, bool activar_Pmax, bool activar_Pmin, bool flg_fijarP, NReal P_max,
                     NReal P_min);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
  // InfoAdicional, then TAB.
  void escribirCeldas(std::ostream& f) const override;
};

namespace uforzamientos {
// Registers TFichaForzamientos.
void registrarClases();
void finalizarClases();
}  // namespace uforzamientos

}  // namespace zelbar
