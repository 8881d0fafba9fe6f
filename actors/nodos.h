// The electrical node: a bus of the network that owns the energy balance of
// each poste in the step problem (and the spinning-reserve balance when the
// run has it), turns the balances' duals into its marginal cost, and after
// the last pass of a simulated step prices energy by a merit order of the
// offers connected to it.
//
// Rows. The node takes NPostes consecutive rows from ires (2·NPostes with
// "flg_ReservaRotante"), all equalities, and writes no coefficient: row
// ires + j is the energy balance of poste j (injections +1, withdrawals -1,
// fixed ones into the constant column); row ires + NPostes + j the reserve
// balance. The objective is minus the cost, so a balance's dual is a
// benefit in USD per MW of the poste: cmg = -dual / durpos, in USD/MWh.
//
// Spot lists. The room fills ofertasSpot (generators of the node, lines
// ending at it) and demandasSpot (demands of the node, lines starting at
// it) after PrepararMemoria, which leaves them empty. A demand takes part
// through TDemandaDelNodo; lines count neither as demand nor as rationing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/actores.h"

namespace zelbar {

class TActorNodal;

// What the node reads of a demand of its demandasSpot list.
class TDemandaDelNodo {
 public:
  virtual ~TDemandaDelNodo() = default;
  virtual int32_t prioridadDemSpot() const = 0;
  // P of poste j, MW: negative, minus the served power.
  virtual NReal potenciaDelPoste(int32_t j) const = 0;
  virtual int32_t nEscalonesDeFalla() const = 0;
  // Rationed power of failure step l in poste j after the solve, MW.
  virtual NReal potenciaDeFalla(int32_t l, int32_t j) const = 0;
  // Cost of failure step l in the current step, USD/MWh.
  virtual NReal costoDeFalla(int32_t l) const = 0;
};

class TNodo : public TActor {
 public:
  // Offers are taken while the accumulated power times this stays below the
  // demand, when the offers cannot cover it; about 0.5 % of slack.
  static constexpr NReal kFactorHolguraSpot = 1.005;

  int32_t ZonaFlucar = 0;                               // load-flow zone
  NReal SpotMax = 250.0;                                // ceiling of the spot price, USD/MWh
  NReal SpotMin = 0.0;                                  // kept with the node; the spot price does not apply it
  int32_t ires = 0;                                     // first row taken
  TDAofNReal cmg;                                       // per poste, USD/MWh
  TDAofNReal spot;                                      // per poste, USD/MWh
  TDAofNReal reserva;                                   // per poste with "flg_ReservaRotante"; nothing fills it
  std::vector<std::vector<TActorNodal*>> ofertasSpot;   // per poste, not owned
  std::vector<std::vector<TActorNodal*>> demandasSpot;  // per poste, not owned

  TNodo() = default;
  TNodo(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
        std::unique_ptr<TFichasLPD> lpdUnidades);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreRestriccion(int32_t i, std::string& nombre) const override;

  // The spot price of every poste from the last pass's dispatch.
  void calcularSpot();

  int32_t nFilas() const;

 private:
  NReal spotDelPoste(int32_t j) const;
};

using TListNodo = TListaTipada<TNodo>;

namespace unodos {
// Registers TNodo and TListNodo.
void registrarClases();
void finalizarClases();
}  // namespace unodos

}  // namespace zelbar
