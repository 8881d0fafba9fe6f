// A thermal plant whose number of units on is one integer decision for the
// whole step: each unit on gives at least PMin in every poste, at c0 per
// hour, and up to PMax, at cv per MWh above PMin (actors/gter_onoff.h). No
// start or stop cost, no state.
//
// Step problem (N postes, h_i hours, H the step's; c0 first column, k the
// integer slot, r0 first row, m0 the node's first row):
//   P_i   c0 + i - 1, MW above the units' minimum: +1 in balance m0 + i - 1,
//         -cv·h_i in the objective, bound NMaqsDisponibles·PxMax·1.1 (the
//         capacity rows are the binding limit);
//   A     c0 + N, integer slot k, units on: PMin in every balance, -c0·H in
//         the objective, bound NMaqsDisponibles, every (P_i, r_i) switched
//         off with it;
//   r_i   r0 + i - 1: -P_i + PxMax·A >= 0;
//   E     r0 + N, with the cap: -Σ h_i·P_i - PMin·H·A + EmaxPasoDeTiempo.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/gter_onoff.h"
#include "numerics/problemalineal.h"

namespace zelbar {

class TFichaGTer_OnOffPorPaso : public TFichaGTer_OnOff {
 public:
  using TFichaGTer_OnOff::TFichaGTer_OnOff;
  void escribirCeldas(std::ostream& f) const override;
};

class TGTer_OnOffPorPaso : public TGTer_OnOff {
 public:
  int32_t NMaqsDespachadas = 0;

  TGTer_OnOffPorPaso() = default;
  TGTer_OnOffPorPaso(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                     std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_OnOffPorPaso"; }

 private:
  TListaAcoplesVEntera acoples_;  // (P_i, r_i), refilled each step
};

namespace ugter_onoffporpaso {
// Registers TGTer_OnOffPorPaso and TFichaGTer_OnOffPorPaso.
void registrarClases();
void finalizarClases();
}  // namespace ugter_onoffporpaso

}  // namespace zelbar
