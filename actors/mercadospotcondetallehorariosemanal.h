// A spot market whose limits and price offset follow a typical week hour by
// hour: 168 values of each (hour h of the week is hour h mod 24 of day
// h div 24, day 0 Sunday). The hours of a step are mapped to its postes
// (the room's hour-to-poste assignment of the step) and each poste takes the
// mean of its hours' limits, times the working units, and the mean of its
// hours' price offsets plus the price terminal. Two optional sources scale
// the lower and the upper limits.
//
// The working units are counted when the step draws (as a plain market's:
// drawn, forced, or the units not in maintenance times fDisp without
// draws); the hours are mapped when the step is prepared, once the room has
// assigned this step's hours to its postes and the sources have their
// outputs.
//
// Step problem and read-back as a plain market's (TBaseMercadoSpot), with
// each poste's own price and limits.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/mercadospot.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaMercadoSpotDetalleHorarioSemanal : public TFichaLPD {
 public:
  static constexpr int32_t kHorasSemana = 168;

  NReal fDisp = 0.0;                     // p.u.
  TDAofNReal Pmins;                      // 168, MW per unit
  TDAofNReal Pmaxs;                      // 168, MW per unit
  TDAofNReal deltaCosto;                 // 168, USD/MWh
  TFuenteAleatoria* multPMin = nullptr;  // optional, not owned
  std::string borneMultPmin;
  TFuenteAleatoria* multPMax = nullptr;  // optional, not owned
  std::string borneMultPmax;

  TFichaMercadoSpotDetalleHorarioSemanal() = default;
  TFichaMercadoSpotDetalleHorarioSemanal(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                                         NReal fDisp, TDAofNReal Pmins, TDAofNReal Pmaxs, TDAofNReal deltaCosto);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
};

class TMercadoSpotDetalleHorarioSemanal : public TBaseMercadoSpot {
 public:
  static constexpr THooksActor kHooks = TBaseMercadoSpot::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaMercadoSpotDetalleHorarioSemanal* fichaActiva = nullptr;  // in lpd
  int32_t iBorneMultPmin = -1, iBorneMultPmax = -1;               // of the card in force
  TDAofNReal cv;                                                  // per poste, USD/MWh
  NReal factorDisponibilidad = 1.0;                               // fDisp without draws, else 1
  TDAofNReal PMinDisponible, PMaxDisponible;                      // per poste, MW

  TMercadoSpotDetalleHorarioSemanal() = default;
  TMercadoSpotDetalleHorarioSemanal(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                                    std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TFuenteAleatoria* fuente,
                                    std::string nombreBorne, std::unique_ptr<TFichasLPD> lpd = nullptr);

  std::string DescClase() const override;
  void PublicarVariables() override;
  // Also refuses cards with fewer than 168 values in an array, fDisp
  // outside 0..1 or a multiplier terminal its source does not have, and a
  // step that is not a whole number of hours.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaMercadoSpotDetalleHorarioSemanal"; }

  // The hour of the week (0..167) of hour j of the step.
  int32_t horaDeLaSemana(int32_t j) const;

 protected:
  NReal precioDelPoste(int32_t k) const override { return cv[k]; }
  NReal limiteInferior(int32_t k) const override { return PMinDisponible[k]; }
  NReal limiteSuperior(int32_t k) const override { return PMaxDisponible[k]; }

 private:
  const TFichaMercadoSpotDetalleHorarioSemanal& ficha(const char* operacion) const {
    exigirFicha(fichaActiva, operacion);
    return *fichaActiva;
  }
};

namespace umercadospotcondetallehorariosemanal {
// Registers TMercadoSpotDetalleHorarioSemanal and its card.
void registrarClases();
void finalizarClases();
}  // namespace umercadospotcondetallehorariosemanal

}  // namespace zelbar
