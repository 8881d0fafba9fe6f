// A basic thermal plant whose availability is a state of the future cost:
// the plant, one block of the available units of type 0, is up (1) or down
// (0), "_Disponible". It breaks down and is repaired with per-step
// probabilities from its availability and mean repair time: alfa (repair)
// and beta (failure) make disp the long-run share of steps up; a step at
// least as long as the repair time, a disp at machine zero or a failure
// probability of 1 or more draw the next state independently, up when
// u < disp (the units' rule, actors/unidades.h).
//
// u is the step's draw; without one (a forcing, the run's force-
// availability setting, an optimisation without draws) the state holds.
// The room applies the drawn move at the end of every step and star, so an
// optimisation star is valued at the state its draw reached.
//
// Step problem (N postes, h_i hours; c0 first column, r0 first row, m0 the
// node's first row), counted while a unit is available whatever the state,
// empty while down:
//   P_i   c0 + i - 1, MW: +1 in balance m0 + i - 1, -cv·h_i in the
//         objective; bound PMáxDisponible, or fixed at the forcing card's
//         first P while a forcing acts;
//   E     r0, with the cap: -Σ h_i·P_i + EmaxPasoDeTiempo.
// The availability payment is made down too.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_Basico_TRep : public TFichaLPD {
 public:
  NReal PMax = 0.0;                                         // MW per unit
  NReal cv = 0.0;                                           // USD/MWh, before indexation
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;  // p.u.
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal tRepHoras = 0.0;         // h
  NReal PagoPorDisponibilidad_MWh = 0.0;
  NReal PagoPorEnergia_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_Basico_TRep() = default;
  TFichaGTer_Basico_TRep(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMax,
                         NReal cv, NReal disp, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;

 private:
  TIndicePreciosDeFicha indicePrecios_;
};

class TGTer_Basico_TRep : public TGTer {
 public:
  static constexpr THooksActor kHooks = TGTer::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado |
                                        THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_Basico_TRep* fichaActiva = nullptr;  // in lpd
  TDAofNInt NMaqsDespachadas;                     // per poste
  TDAofNReal Costo;                               // per poste, USD
  int32_t MaxNMaqsDespachadasEnElPaso = 0;
  NReal cv = 0.0;                // USD/MWh of the step
  int32_t NMaqsDisponibles = 0;  // the state: 0 down, 1 up
  int32_t siguiente = 0;         // the state at the end of the step
  NReal PMáxDisponible = 0.0;    // MW
  NReal PMediaDespachada = 0.0;  // MW
  NReal alfa = 0.0;              // repair within one step
  NReal beta = 0.0;              // failure within one step
  bool sorteoIndependiente = false;
  NReal u = 0.0;           // the step's draw
  NReal dCF_Cambio = 0.0;  // USD: the future cost of the drawn move, not used
  int32_t ivar1 = 0;       // first column; 0 when none
  int32_t ires1 = 0;       // the energy-cap row; 0 when none

  // No draw: above every probability, so the state holds.
  static constexpr NReal kSinSorteo = 1.1;

  TGTer_Basico_TRep() = default;
  // Takes both card lists (empty ones when null).
  TGTer_Basico_TRep(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                    std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void BeforeRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses, naming the card and the key, an availability outside [0, 1],
  // negative power, hours or cap, an active forcing without P and unknown
  // price terminals; the rates follow every change of card.
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  NReal PotenciaFirme() const override;
  // Up; drawn up when u < disp where the chronicle starts uncertain.
  void InicioCronica() override;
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
  std::string ClaseDeFicha() const override { return "TFichaGTer_Basico_TRep"; }

 private:
  const TFichaGTer_Basico_TRep& ficha(const char* operacion) const;
  int32_t unidades(const char* operacion) const;
  bool enMarcha() const { return ivar1 != 0 && NMaqsDisponibles != 0; }
};

namespace ugter_basico_trep {
// Registers TGTer_Basico_TRep and TFichaGTer_Basico_TRep.
void registrarClases();
void finalizarClases();
}  // namespace ugter_basico_trep

}  // namespace zelbar
