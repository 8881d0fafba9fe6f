// What the thermal plants whose units run between a minimum and a maximum
// power share: the card (PMin, PMax, the cost of the minimum block cv_min
// and the incremental cost cv, price index, availability, energy cap,
// payments) and the step's values the plant derives from it:
//   c0 = (cv_min·f + cv_NoCombustible)·PMin, USD/h of one unit at PMin;
//   cv = cv·f + cv_NoCombustible, USD/MWh above PMin;
//   the mean cost at full power (cv·(PMax - PMin) + c0) / PMax, at which a
//   plant with no unit running offers (cv when PMax is 0);
// f the price index's terminal (1 without one).
//
// Under a forcing the plant injects the card's forced P: A = min(n,
// ceil(P / PMax)) units run and P - A·PMin is the power above their
// minimum (its capacity rows are left empty, so a forced step is never made
// infeasible by them).
//
// Lambda_P of a poste with units running is the marginal value of its power
// limit, (reduced cost of the power column - multiplier of the capacity
// row) / h, >= 0 when the limit binds; cv_Spot = cmg - Lambda_P, the
// plant's incremental cost.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_OnOff : public TFichaLPD {
 public:
  NReal PMin = 0.0;    // MW per unit
  NReal PMax = 0.0;    // MW per unit
  NReal cv_min = 0.0;  // USD/MWh up to PMin
  NReal cv = 0.0;      // USD/MWh above PMin
  NReal cv_NoCombustible = 0.0;
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;       // p.u.
  NReal tRepHoras = 0.0;  // h
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_OnOff() = default;
  TFichaGTer_OnOff(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMin,
                   NReal PMax, NReal cv_min, NReal cv, NReal disp, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 protected:
  // Keys a card class declares right after cv_NoCombustible.
  virtual void recTrasCostos(TCosa_RecLnk&) {}

 private:
  TIndicePreciosDeFicha indicePrecios_;
  NReal PagoPorPotenciaV71_ = 0.0;  // files 71 to 97
  NReal PagoPorEnergiaV71_ = 0.0;
};

class TGTer_OnOff : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_OnOff* fichaActiva = nullptr;  // in lpd
  TDAofNReal Costo;                         // per poste, USD
  int32_t NMaqsDisponibles = 0;
  NReal PMaxDisponible = 0.0;    // MW
  NReal PMin = 0.0;              // MW per unit
  NReal PxMax = 0.0;             // MW per unit above PMin
  NReal c0 = 0.0;                // USD/h of one unit at PMin
  NReal cv = 0.0;                // USD/MWh above PMin
  NReal cve = 0.0;               // energy payment, USD/MWh
  NReal costoMedioPlena = 0.0;   // USD/MWh at full power
  NReal PMediaDespachada = 0.0;  // MW
  int32_t ivar1 = 0;             // first column; 0 when none
  int32_t ivae1 = 0;             // first integer slot
  int32_t ires1 = 0;             // first row

  TGTer_OnOff() = default;
  // Takes both card lists (empty ones of claseFicha when null).
  TGTer_OnOff(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
              std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
              const std::string& claseFicha);

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses unknown price terminals and, with an active forcing, a forcing
  // card without P or a card whose PMax is not above 0.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void CalcularPMediaDespachada() override;
  // The capacity rows r0.. r0 + N - 1 ("_res-A" and the poste) and the
  // energy cap r0 + N ("_res-EMax").
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;

 protected:
  const TFichaGTer_OnOff& ficha(const char* operacion) const;
  // Units a forcing makes run.
  int32_t aForzado() const;
  // The read-back of a step with no unit available.
  void leerSinUnidades();
};

}  // namespace zelbar
