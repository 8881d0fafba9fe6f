// A combined-cycle plant: identical gas turbines (TG, unit type 0) and
// steam units (TV, unit type 1) that run on their exhaust heat. In every
// poste the step decides how many of each run and at what power; the steam
// power is at most factorPotenciaTVdivTG times the turbines' (1.3 times
// that while a forcing acts). The steam units may instead be committed once
// for the whole step. The price index scales the turbines' fuel costs only.
//
// Step problem (N postes, h_j hours, H the step's; c0 first column, k0
// first integer slot, r0 first row), when some turbine is available:
//   B_TG_j  c0 + j - 1       MW above the running turbines' minimum
//   A_TG_j  c0 + N + j - 1   turbines running, slot k0 + j - 1
//   B_TV_j  c0 + 2N + j - 1  MW above the running steam units' minimum
//   A_TV_j  c0 + 3N + j - 1  steam units running, slot k0 + N + j - 1; one
//           A_TV (c0 + 3N, slot k0 + N) with flg_TV_OnOffPorPaso
//   r_TG_j   r0 + j - 1:      -B_TG_j + BMaxTG·A_TG_j >= 0
//   r_TV_j   r0 + N + j - 1:  -B_TV_j + BMaxTV·A_TV(_j) >= 0
//   r_TVTG_j r0 + 2N + j - 1: F·(B_TG_j + PMinTG·A_TG_j) - B_TV_j -
//            PMinTV·A_TV(_j) >= 0
//   E        r0 + 3N, with the cap.
// Under a forcing (P: the turbines' power, then the steam units') the
// counts are fixed at min(n, ceil(P / PMax)) and the B columns at P - A·PMin
// of each group; the capacity rows are then left empty, so the plant
// injects the forced power.
//
// Lambda_P of a poste with turbines running is (reduced cost of B_TG_j -
// multiplier of r_TG_j) / h_j; cv_Spot = cmg - Lambda_P. A poste with none
// running offers at the turbines' mean cost at full power.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_combinado : public TFichaLPD {
 public:
  NReal PMin_TG = 0.0, PMax_TG = 0.0;  // MW per turbine
  NReal cv_min_TG = 0.0, cv_TG = 0.0;  // USD/MWh
  NReal cv_NoCombustible_TG = 0.0;
  NReal disp_TG = 0.0, tRepHoras_TG = 0.0;
  NReal PMin_TV = 0.0, PMax_TV = 0.0;  // MW per steam unit
  NReal cv_min_TV = 0.0, cv_TV = 0.0;  // USD/MWh
  NReal cv_NoCombustible_TV = 0.0;
  NReal disp_TV = 0.0, tRepHoras_TV = 0.0;
  bool flg_TV_OnOffPorPaso = false;
  NReal factorPotenciaTVdivTG = 0.0;
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_combinado() = default;
  using TFichaLPD::TFichaLPD;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  // The steam units' keys of files before 98.
  NReal PMin_CC_ = 0.0, PMax_CC_ = 0.0, cv_min_CC_ = 0.0, cv_CC_ = 0.0;
};

class TGTer_combinado : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_combinado* fichaActiva = nullptr;  // in lpd
  TDAofNReal Costo;                             // per poste, USD
  TDAofNInt NDespachadasTGs, NDespachadasTVs;   // per poste
  int32_t NMaqsDisponiblesTG = 0, NMaqsDisponiblesTV = 0;
  NReal PMaxDisponible_Central = 0.0;  // MW
  NReal PMinTG = 0.0, BMaxTG = 0.0;    // MW per turbine
  NReal PMinTV = 0.0, BMaxTV = 0.0;    // MW per steam unit
  NReal c0TG = 0.0, cvTG = 0.0;        // USD/h, USD/MWh
  NReal c0TV = 0.0, cvTV = 0.0;
  NReal costoMedioPlenaTG = 0.0;  // USD/MWh
  NReal PMediaDespachada = 0.0;   // MW
  int32_t ivar1 = 0, ivae1 = 0, ires1 = 0;

  TGTer_combinado() = default;
  // lpdUnidades: two unit types, the turbines first.
  TGTer_combinado(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                  std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses unit cards of fewer than two types, unknown price terminals and,
  // with an active forcing, a forcing card of fewer than two powers or a
  // card whose PMax_TG or PMax_TV is not above 0.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  void CalcularPMediaDespachada() override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_combinado"; }

 private:
  const TFichaGTer_combinado& ficha(const char* operacion) const;
  bool tvPorPaso() const { return fichaActiva->flg_TV_OnOffPorPaso; }
  // Column of the steam count of poste j.
  int32_t columnaATV(int32_t j) const;
  // Units of a group a forcing makes run.
  int32_t forzadas(NReal P, NReal PMax, int32_t n) const;
};

namespace ugter_combinado {
// Registers TGTer_combinado and TFichaGTer_combinado.
void registrarClases();
void finalizarClases();
}  // namespace ugter_combinado

}  // namespace zelbar
