// The photovoltaic farm: identical units (a module field behind one
// inverter each) at one node. A source gives the clearness index hour by
// hour; the solar-farm model (model/funcsreales.h) turns it, with the site
// and modules of the card in force at the hour's evaluation, into the AC
// power of one unit, which the postizing base condenses into postes.
//
// Power is in MW throughout: the card's PMax_Inversor and its power at
// 1000 W/m² are MW, and the model works in the card's units.
//
// Step problem: as the wind farm's (actors/parqueeolico.h), governed by the
// plant's maximum instead of the unit count: with no power, no column;
// otherwise 0 <= P_j <= min(PotenciaGenerable[j], maximum).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"

namespace zelbar {

class TFuenteAleatoria;

// The site and module data of one date. Fields whose names the model's
// interface takes for its readers end in "_".
class TFichaSolarPV : public TFichaLPD, public TInterfazFichaSolarPV {
 public:
  NReal PMax_Inversor_ = 0.0;   // MW per unit: the inverter's limit
  NReal PMax_1000_W_m2 = -1.0;  // MW per unit, DC at 1000 W/m² on the module plane
  NReal disp = 0.0;             // p.u.
  NReal tRepHoras = 0.0;        // h
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  NReal latitud_ = 0.0;      // degrees, north positive
  NReal longitud_ = 0.0;     // degrees, east positive
  NReal inclinacion_ = 0.0;  // degrees
  NReal azimut_ = 0.0;       // degrees, 0 facing north, positive toward the west
  NReal fPerdidas_pu = 0.0335;
  NReal reflexion_suelo_ = 0.0;  // albedo, p.u.

  NReal PEfectiva_1000_W_m2 = 0.0;  // MW per unit after the losses
  NReal PCalculada = 0.0;           // MW, the model's last result for this card

  TFichaSolarPV() = default;
  TFichaSolarPV(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMax_Inversor,
                NReal PMax_1000_W_m2, NReal disp, NReal tRepHoras, NReal latitud, NReal longitud, NReal inclinacion,
                NReal azimut, NReal fPerdidas_pu, NReal reflexion_suelo);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  // Cards before 153 gave the module's area, efficiency and one unit's
  // maximum: they become the inverter limit and the DC power per unit of
  // the nearest whole number of units the field holds (at least one).
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

  NReal latitud() const override { return latitud_; }
  NReal longitud() const override { return longitud_; }
  NReal inclinacion() const override { return inclinacion_; }
  NReal azimut() const override { return azimut_; }
  NReal reflexion_suelo() const override { return reflexion_suelo_; }
  NReal PMax_Inversor() const override { return PMax_Inversor_; }
  NReal potenciaPorIrradiancia() const override { return PEfectiva_1000_W_m2; }
  void setPotenciaCalculada(NReal p) override { PCalculada = p; }

 private:
  // Keys of cards before 153.
  NReal PMaxV0_ = 0.0;  // MW
  NReal areaV0_ = 0.0;  // m²
  NReal rendimientoV0_ = 0.0;
  NReal pagoDisponibilidadV0_ = 0.0, pagoEnergiaV0_ = 0.0;  // before 98
};

class TSolarPV : public TGeneradorPostizador {
 public:
  static constexpr THooksActor kHooks = TGeneradorPostizador::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFuenteAleatoria* indiceClaridad = nullptr;  // not owned
  std::string borneIndiceClaridad;

  TFichaSolarPV* fichaActiva = nullptr;  // in lpd
  int32_t iBorne = -1;
  int32_t iResultado = -1;
  NReal PMaxDisponible = 0.0;  // MW of the step's available units
  bool sinPotencia = true;
  NReal IndiceClaridad = 0.0;
  NReal Irradiancia_p_inclinado = 0.0;   // kW/m², the last hour evaluated
  NReal Irradiancia_p_horizontal = 0.0;  // kW/m²
  NReal CostoDirectoDelPaso = 0.0;

  TSolarPV() = default;
  // Takes the card list (an empty one when null).
  TSolarPV(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
           std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
           TFuenteAleatoria* indiceClaridad, std::string borneIndiceClaridad);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses a plant without node or source, an unknown terminal and a source
  // that does not draw every hour, before registering anything.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses cards with values out of their ranges.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaSolarPV"; }

  // The model evaluated at every hourly draw; null before preparation.
  const TFRenR_GranjaSolar* granja() const { return granja_.get(); }

 private:
  const TFichaSolarPV& ficha(const char* operacion) const;
  void ajustarLista();

  std::unique_ptr<TFRenR_GranjaSolar> granja_;
  std::shared_ptr<TFf_xmult_conSelectorYBuffer> funcion_;
};

namespace usolarpv {
// Registers TSolarPV and TFichaSolarPV.
void registrarClases();
void finalizarClases();
}  // namespace usolarpv

}  // namespace zelbar
