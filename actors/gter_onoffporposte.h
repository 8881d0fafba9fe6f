// A thermal plant of identical machines whose number running is an integer
// decision taken afresh in every poste: each running machine gives at least
// PMin, at c0 per hour, and up to PMax, at cv per MWh above PMin
// (actors/gter_onoff.h). No start or stop cost, no state.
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
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/gter_onoff.h"

namespace zelbar {

class TFichaGTer_OnOffPorPoste : public TFichaGTer_OnOff {
 public:
  NReal rendimiento_pmin = 0.0;  // kept, unused by the step
  NReal rendimiento_pmax = 0.0;

  using TFichaGTer_OnOff::TFichaGTer_OnOff;

 protected:
  void recTrasCostos(TCosa_RecLnk& r) override;
};

class TGTer_OnOffPorPoste : public TGTer_OnOff {
 public:
  TDAofNInt NMaqsDespachadas;  // per poste
  int32_t MaxNMaqsDespachadas = 0;

  TGTer_OnOffPorPoste() = default;
  TGTer_OnOffPorPoste(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                      std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_OnOffPorPoste"; }
};

namespace ugter_onoffporposte {
// Registers TGTer_OnOffPorPoste and TFichaGTer_OnOffPorPoste.
void registrarClases();
void finalizarClases();
}  // namespace ugter_onoffporposte

}  // namespace zelbar
