// A thermal plant of identical machines whose number running is an integer
// decision taken afresh in every poste: each running machine gives at least
// PMin, at c0 per hour, and up to PMax, at cv per MWh above PMin. No start
// or stop cost, no state.
//
// Step problem (N postes, h_j hours; c0 first column, k0 first integer
// slot, r0 first row, m0 the node's first row):
//   x_j   c0 + j - 1, MW above the running machines' minimum: +1 in balance
//         m0 + j - 1, -cv·h_j in the objective;
//   A_j   c0 + N + j - 1, integer slot k0 + j - 1, machines running: PMin
//         in the balance, -c0·h_j in the objective, bound NMaqsDisponibles,
//         x_j switched off with it;
//   r_j   r0 + j - 1: -x_j + PxMax·A_j >= 0;
//   E     r0 + N, with the cap: -Σ h_j·(x_j + PMin·A_j) + EmaxPasoDeTiempo.
// Under a forcing every A_j is fixed at min(n, ceil(P / PMax)) and x_j at
// P - A_j·PMin, so the plant injects the forced P; the r_j rows are then
// left empty, so no forced step is made infeasible by them.
//
// Lambda_P of a poste with machines running is the marginal value of its
// power limit, (reduced cost of x_j - multiplier of r_j) / h_j, >= 0 when
// the limit binds; cv_Spot = cmg - Lambda_P, the plant's incremental cost.
// A poste with none running offers at the mean cost at full power.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_OnOffPorPoste : public TFichaLPD {
 public:
  NReal PMin = 0.0;    // MW per machine
  NReal PMax = 0.0;    // MW per machine
  NReal cv_min = 0.0;  // USD/MWh at PMin
  NReal cv = 0.0;      // USD/MWh above PMin
  NReal cv_NoCombustible = 0.0;
  NReal rendimiento_pmin = 0.0;  // kept, unused by the step
  NReal rendimiento_pmax = 0.0;
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;       // p.u.
  NReal tRepHoras = 0.0;  // h
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_OnOffPorPoste() = default;
  TFichaGTer_OnOffPorPoste(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMin,
                           NReal PMax, NReal cv_min, NReal cv, NReal disp, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  TFuenteAleatoria* indiceV0_ = nullptr;  // files before 6: dropped
  bool leerIndice_ = true;
  NReal PagoPorPotenciaV71_ = 0.0;  // files 71 to 97
  NReal PagoPorEnergiaV71_ = 0.0;
};

class TGTer_OnOffPorPoste : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_OnOffPorPoste* fichaActiva = nullptr;  // in lpd
  TDAofNInt NMaqsDespachadas;                       // per poste
  TDAofNReal Costo;                                 // per poste, USD
  int32_t MaxNMaqsDespachadas = 0;
  int32_t NMaqsDisponibles = 0;
  NReal PMaxDisponible = 0.0;    // MW
  NReal PMin = 0.0;              // MW per machine
  NReal PxMax = 0.0;             // MW per machine above PMin
  NReal c0 = 0.0;                // USD/h of one machine at PMin
  NReal cv = 0.0;                // USD/MWh above PMin
  NReal cve = 0.0;               // energy payment, USD/MWh
  NReal costoMedioPlena = 0.0;   // USD/MWh at full power
  NReal PMediaDespachada = 0.0;  // MW
  int32_t ivar1 = 0;             // first column; 0 when none
  int32_t ivae1 = 0;             // first integer slot
  int32_t ires1 = 0;             // first row

  TGTer_OnOffPorPoste() = default;
  TGTer_OnOffPorPoste(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                      std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses unknown price terminals and, with an active forcing, a forcing
  // card without P or a card whose PMax is not above 0.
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
  std::string ClaseDeFicha() const override { return "TFichaGTer_OnOffPorPoste"; }

 private:
  const TFichaGTer_OnOffPorPoste& ficha(const char* operacion) const;
  // Machines and power above their minimum a forcing fixes.
  int32_t aForzado() const;
};

namespace ugter_onoffporposte {
// Registers TGTer_OnOffPorPoste and TFichaGTer_OnOffPorPoste.
void registrarClases();
void finalizarClases();
}  // namespace ugter_onoffporposte

}  // namespace zelbar
