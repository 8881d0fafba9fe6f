// Fuel supplies. TSuministroCombustible is the base of every supply (never
// read by itself); TSuministroSimpleCombustible injects fuel into its node:
// identical units (its unit cards) of QMax m3/s each, failing and repaired
// at random, at a price given in one of the fuel's five unit texts,
// optionally scaled by a source's terminal, with an optional cap on the
// mean flow over the step.
//
// Price. precioBase (USD/Q1h: USD per hour of a flow of 1 m3/s) is the
// card's price converted to USD/MWh by the node's fuel, times the fuel's
// PCI_MW_por_m3s; it is derived again when the supply's card or its fuel's
// card changes. precioOperativo is precioBase times the index terminal.
//
// Step problem. One column per poste, q_k = ivar1 + k, m3/s injected: +1 in
// the node's balance row of the poste, -precioOperativo·h_k in the
// objective; bound QMaxDisponible. With flg_QMedMax_Activo one row of its
// own, sum(-h_k·q_k) + horasDelPaso·QMedMax >= 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/fuel/actornodalcombustible.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TSuministroCombustible : public TActorUniNodalCombustible {
 public:
  static constexpr const char* kNombreClase = "TSuministroCombustible";
  using TActorUniNodalCombustible::TActorUniNodalCombustible;
};

class TFichaSuministroSimpleCombustible : public TFichaLPD {
 public:
  NReal QMax = 0.0;  // m3/s per unit
  bool flg_QMedMax_Activo = false;
  NReal QMedMax = 0.0;  // m3/s, mean over the step
  NReal Precio_por_unidad = 0.0;
  std::string unidades_del_precio;                          // one of the fuel's five unit texts
  bool flg_precio_a_PCS = false;                            // the price refers to the upper heating value
  NReal fd = 0.0;                                           // p.u. per unit
  NReal TMR = 0.0;                                          // h
  TFuenteAleatoria* fuente_idxPrecioCombustible = nullptr;  // not owned; may be absent
  std::string borne_idxPrecioCombustible;
  int32_t iBorne_idxPrecio = -1;  // set when the cards are prepared

  TFichaSuministroSimpleCombustible() = default;
  TFichaSuministroSimpleCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                                    NReal QMax, NReal Precio_por_unidad, std::string unidades_del_precio,
                                    bool flg_precio_a_PCS, NReal fd, NReal TMR);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
};

class TSuministroSimpleCombustible : public TSuministroCombustible {
 public:
  static constexpr THooksActor kHooks = TSuministroCombustible::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaSuministroSimpleCombustible* fichaActiva = nullptr;  // in lpd
  NReal precioBase = 0.0;                                    // USD/Q1h
  NReal precioOperativo = 0.0;                               // USD/Q1h
  int32_t NUnidadesDisponibles = 0;
  NReal QMaxDisponible = 0.0;  // m3/s
  int32_t ivar1 = 0;           // first column
  int32_t ires1 = 0;           // the mean-flow row, 0 without it

  TSuministroSimpleCombustible() = default;
  // Takes the card list (an empty one when null).
  TSuministroSimpleCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                               std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodo,
                               std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void cambioFichaPD() override;
  // Refuses a price unit none of the five and negative or non-finite
  // quantities, naming the card's date; resolves each card's terminal.
  void PrepararFichas(TCatalogo* catalogo) override;

  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  std::string ClaseDeFicha() const override { return "TFichaSuministroSimpleCombustible"; }

 private:
  const TFichaSuministroSimpleCombustible& ficha(const char* operacion) const;
  int64_t cambiosDelCombustible_ = -1;  // the fuel's card count precioBase was derived at
};

namespace utsumcomb {
// Registers TSuministroSimpleCombustible and its card.
void registrarClases();
void finalizarClases();
}  // namespace utsumcomb

}  // namespace zelbar
