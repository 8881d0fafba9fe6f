// A demand described by dated cards of three typical 24-hour curves: one
// for working days, one for half holidays, one for holidays. Each step's
// profile is the curve of the step's day type, interpolated in time between
// the card in force and the next card.
//
// The interpolation needs a next card: the room's card check refuses a list
// with no card at or after the end of the run. Where the next card is
// missing all the same (a room that does not check, the last card's own
// date) the card in force holds. The weight of the next card is clamped to
// [0, 1], and is 0 when the next card is not later than the one in force.
// The day type and the weight are those of the step's start for every hour
// of the step, so a weekly step repeats the start day's curve.
#pragma once

#include <cstdint>
#include <string>

#include "actors/demandas.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaDemanda01 : public TFichaLPD {
 public:
  static constexpr int32_t kHorasDelDia = 24;
  TDAofNReal PotDiaHabil;         // 24 values, MW, hour 0 first
  TDAofNReal PotDiaMedioFeriado;  // 24 values
  TDAofNReal PotDiaFeriado;       // 24 values

  TFichaDemanda01() = default;
  TFichaDemanda01(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                  TDAofNReal PotDiaHabil, TDAofNReal PotDiaMedioFeriado, TDAofNReal PotDiaFeriado);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;

  // The curve of day type d (0 working day, 1 half holiday, 2 holiday);
  // null for any other.
  const TDAofNReal* curva(int32_t d) const;
};

class TDemanda01 : public TDemanda {
 public:
  TFichaDemanda01* fichaActiva = nullptr;     // in force at the step's start; in lpd
  TFichaDemanda01* fichaSiguiente = nullptr;  // the next one in date order; in lpd

  TDemanda01() = default;
  // Takes the card list (an empty one when null).
  TDemanda01(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
             std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  // Refuses a card whose curves do not hold 24 values.
  void PrepararFichas(TCatalogo* catalogo) override;
  void InicioDelPaso() override;
  NReal PotenciaFirme() const override;
  std::string ClaseDeFicha() const override { return "TFichaDemanda01"; }
};

namespace udemandas01 {
// Registers TDemanda01 and TFichaDemanda01.
void registrarClases();
void finalizarClases();
}  // namespace udemandas01

}  // namespace zelbar
