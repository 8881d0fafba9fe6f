// What the thermal plants of one machine whose on/off is a discrete state
// of the future cost share: the step's values of the card, the columns and
// rows of the machine, their names, bounds and read-back, and the refusal of
// a unit card with more than one machine.
//
// Step values (f the price index's terminal, 1 without one):
//   c0 = (cv_min·f + cv_NoCombustible)·PMin, USD/h at PMin;
//   cv = cv·f + cv_NoCombustible, USD/MWh above PMin;
//   the mean cost at full power (cv·PxMax + c0) / PMax, at which a stopped
//   machine offers (cv when PMax is 0).
//
// Step problem (N postes, h_i hours, H the step's; c0 first column, k the
// integer slot, r0 first row, m0 the node's first row):
//   x_i   c0 + i - 1, MW above PMin: +1 in balance m0 + i - 1, -cv·h_i in
//         the objective;
//   A     c0 + N, when the step holds the decision, integer slot k: PMin in
//         every balance, -c0·H in the objective, every (x_i, r_i) switched
//         off with it; without A (the machine on for the whole step) PMin
//         and -c0·H are constants;
//   r_i   r0 + i - 1, with A: -x_i + PxMax·A >= 0;
//   E     r0 + N with A, r0 without, under the card's cap:
//         -Σ h_i·x_i - PMin·H·A + EmaxPasoDeTiempo (PMin·H a constant
//         without A).
//
// Lambda_P of a poste while the machine runs is the marginal value of its
// power limit, (reduced cost of x_i - multiplier of r_i) / h, the reduced
// cost alone without A; a stopped machine offers at the mean cost at full
// power (actors/generadores.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "numerics/problemalineal.h"

namespace zelbar {

class TGTer_UnaMaquina : public TGTer {
 public:
  int32_t NMaqsDisponibles = 0;
  NReal PMaxDisponible = 0.0;    // MW
  NReal PMin = 0.0;              // MW
  NReal PxMax = 0.0;             // MW above PMin
  NReal c0 = 0.0;                // USD/h at PMin
  NReal cv = 0.0;                // USD/MWh above PMin
  NReal costoMedioPlena = 0.0;   // USD/MWh at full power
  NReal dCF = 0.0;               // USD: the future cost of the step's switch
  NReal PMediaDespachada = 0.0;  // MW
  int32_t ivar1 = 0;             // first column; 0 when none
  int32_t ivae1 = 0;             // integer slot
  int32_t ires1 = 0;             // first row

  using TGTer::TGTer;

  std::string InfoAdicional() const override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;

 protected:
  // The card's values of the step, with f the price factor.
  void fijarValoresDelPaso(NReal PMinFicha, NReal PMaxFicha, NReal cv_min, NReal cvFicha, NReal cv_NoCombustible,
                           NReal f);
  // The columns, rows and integer slot of a step with the machine in play;
  // conA: the step holds the decision.
  void contar(int32_t& ivar, int32_t& ivae, int32_t& ires, bool conA, bool conEMax);
  // No column in this step.
  void sinColumnas();
  // Injection, coupling rows, energy cap and the variable cost; the
  // constant and A's objective cells are added to, the others set.
  void cargarMaquina(TEscritorProblema& spx, NReal EmaxPasoDeTiempo) const;
  // The x columns' bound (none when cotaX < 0), A integer up to cotaA; under
  // a forcing x := the forced P - PMin and A := cotaA.
  void fijarCotasMaquina(TEscritorProblema& spx, NReal cotaX, int32_t cotaA);
  // P, Lambda_P and cv_Spot of every poste with A machines on; returns the
  // energy above PMin, Σ x_i·h_i (MWh).
  NReal leerPostes(const TLectorSolucion& spx, int32_t A);
  // Every unit card gives at most one machine of type 0: otherwise mensaje
  // is raised naming the card's date.
  void exigirUnaMaquina(const char* mensaje) const;
  // The dump's lines after the actor's: c0, cv, costos, PMin, PMax, PxMax,
  // PMaxDisponible, NMaquinasDisponibles, estado, the energy cap, an empty
  // line.
  void volcarMaquina(std::ostream& f, char prefijo, const std::string& costos, const std::string& estado,
                     NReal PMaxFicha, bool hayEMax, NReal EmaxPasoDeTiempo) const;
  int32_t columnaA() const;
  bool conA() const { return conA_; }

 private:
  bool conA_ = false;
  bool conEMax_ = false;
  TListaAcoplesVEntera acoples_;  // (x_i, r_i), refilled each step
};

}  // namespace zelbar
