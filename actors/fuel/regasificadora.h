// An LNG terminal supplying gas to one fuel node. Cargoes arrive on the
// schedule (TAgendaCargosGNL, owned) into a tank that boils off; the plant
// may divert a scheduled cargo or buy a spot one where none is scheduled,
// a decision taken PASOS - 1 steps ahead. The tank (m3 of LNG) and the
// queue of decisions are states of the future cost: "<nombre>_VolGNL" and
// "<nombre>_SpotYDesvio_<i>", i = 0 the decision in force this step.
//
// Step problem (N postes of h_j hours; r_j = h_j x 3600 / (610 renRegas),
// the LNG that sends out 1 m3/s of gas over poste j):
//   Q_j     ivar1 + j, m3/s, 0 .. QGN_Max: +1 in the node's balance of j
//   Xs      ivar1 + N, m3, VGNL_min .. VGNL_max
//   Vvert   ivar1 + N + 1, m3, vented boil-off, penalised
//   T_t     with the future cost: Xs valued by segments of the next row over
//           the range the step can reach (actors/tramosalmacen.h); without
//           one at cv_GNL
//   ires1 (=)    X + Descargado - ConsumosPropios - sum r_j Q_j - Xs - Vvert
//   ires1+1 (>=) sum r_j Q_j + Vvert + ConsumosPropios - BOG
// and the constant -CostoCargo, the step's direct cost.
//
// Vvert is bounded by 1.03 x the larger of the excess over VGNL_max and
// the boil-off (in single precision).
//
// The schedule is aligned when the run is prepared (the simulation's or the
// optimisation's start) and read at the run's step kPaso. The tank at the
// start of a chronicle must lie within the first card's VGNL_min ..
// VGNL_max: below it the first tank balance has no solution.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/fuel/agendagnl.h"
#include "actors/fuel/tsumcomb.h"
#include "actors/tramosalmacen.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TFichaRegasificadora : public TFichaLPD {
 public:
  NReal fd = 0.0;                                           // stored: no availability draw
  NReal TMR = 0.0;                                          // stored
  TFuenteAleatoria* fuente_idxPrecioCombustible = nullptr;  // not owned; may be absent
  std::string borne_idxPrecioCombustible;
  NReal VGNL_min = 0.0, VGNL_max = 0.0;  // m3 of LNG
  NReal QGN_BOG_ca = 0.0;                // m3/s of gas
  NReal QGN_BOG_cb = 0.0;                // m3/s per m3 of LNG in the tank
  NReal renRegas = 0.0;                  // 1 - QGN_ConsumosPropios_cb
  NReal QGN_Max = 0.0;                   // m3/s
  NReal QGN_ConsumosPropios_ca = 0.0;    // m3/s
  NReal QGN_ConsumosPropios_cb = 0.0;    // p.u. of the regasified flow
  int32_t iBorne_idxPrecio = -1;         // set when the cards are prepared

  TFichaRegasificadora() = default;
  TFichaRegasificadora(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal VGNL_min,
                       NReal VGNL_max, NReal QGN_BOG_ca, NReal QGN_BOG_cb, NReal QGN_Max, NReal QGN_ConsumosPropios_ca,
                       NReal QGN_ConsumosPropios_cb);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  NReal QGN_ConsumosPropiosV0_ = 0.0;  // files before 122, replaced
};

class TRegasificadora : public TSuministroCombustible {
 public:
  static constexpr THooksActor kHooks = TSuministroCombustible::kHooks | THookActor::PosicionarseEnEstrellita |
                                        THookActor::EvolucionarEstado | THookActor::EscribirOptValor;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // --- Persistent keys ----------------------------------------------------
  std::unique_ptr<TAgendaCargosGNL> Agenda;
  NReal VGNL_inicial = 0.0;  // m3
  NReal cvVert = 0.0;        // stored
  int32_t Ndiscret = 0;      // grid points of the tank
  NReal VGNL_Cargo = 145000.0, precio_Spot = 18.0, precio_Desvio = 7.0, precio_Agenda = 13.0;  // stored
  int32_t PASOS = 0;                                                                           // "PASOS_X_SpotYDevios"
  TDAOfBoolean X_SpotYDesvios_inicial;

  TFichaRegasificadora* fichaActiva = nullptr;  // in lpd

  // --- Run-time values ----------------------------------------------------
  NReal X_VGNL = 0.0, Xs_VGNL = 0.0;  // m3 at the start and the end of the step
  TDAOfBoolean X, Xs;                 // decision queues, PASOS entries
  int32_t posAgenda = 0;
  bool agendado = false, desviado = false, compraSpot = false;
  NReal VGNL_Descargado = 0.0, VGNL_Desviado = 0.0, CostoCargo = 0.0;
  NReal cv_GNL = 0.0;                                             // USD/m3
  NReal dCF_Accion = 0.0;                                         // USD
  NReal QGN_BOG = 0.0;                                            // m3/s
  NReal VGNL_BOG = 0.0, VGNL_ConsumosPropios = 0.0, Vvert = 0.0;  // m3
  int32_t ixr = -1, ixd = -1;                                     // state variables
  int32_t ivar1 = 0, ires1 = 0;
  TValorFinalPorTramos valorFinal;

  TRegasificadora() = default;
  // Takes the schedule and the card list (an empty one when null); the
  // initial queue is PASOS decisions "no".
  TRegasificadora(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                  std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodo,
                  std::unique_ptr<TAgendaCargosGNL> agenda, std::unique_ptr<TFichasLPD> lpd, NReal VGNL_inicial,
                  int32_t Ndiscret, int32_t PASOS);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaRegasificadora"; }
  void PublicarVariables() override;
  // Refuses a plant without schedule or with PASOS < 1.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses a plant without cards, an unknown terminal and VGNL_inicial
  // outside the first card's range, naming the plant, card date and key.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override { return 0.0; }

  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void PrepararseParaSimular() override;
  void PrepararseParaOptimizar() override;

  void InicioCronica() override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void EscribirOptEstado(std::ostream& f) const override;
  void EscribirOptValor(std::ostream& f) const override;

  const TFichaRegasificadora& ficha(const char* operacion) const;
  // Whether a cargo arrives in the run's step kPaso: scheduled and not
  // diverted, or bought.
  bool llegaCargo() const;

 private:
  // LNG that sends out 1 m3/s over poste j, m3.
  NReal r(int32_t j) const;
  // The tank's lowest and highest end volume the step can reach, m3.
  NReal volumenMinimoAlcanzable() const;
  NReal volumenMaximoAlcanzable() const;
  NReal cotaVvert() const;
};

namespace uregasificadora {
// Registers TRegasificadora and TFichaRegasificadora.
void registrarClases();
void finalizarClases();
}  // namespace uregasificadora

}  // namespace zelbar
