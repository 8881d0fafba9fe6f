// A bank of identical battery units at one node: in every poste it may
// discharge into the node and charge from it (both in one poste: nothing
// excludes it), and its stored energy carries from step to step.
//
// Capacity C = installed units x CapacidadMaxima_MWh (installed, not
// available); the power limits count the available units. The charge is a
// state of the future cost in p.u. of C ("<nombre>_Carga", 0 .. 1), unless
// the bank is valued by hand (flg_ValorizadoManual): then it has no state
// and cv_MWh is the card's value, not discounted.
//
// Step problem (N postes of h_j hours; with at least one available unit):
//   PGen_j  ivar1 + j        MW, +1 in the node's balance of poste j
//   PDem_j  ivar1 + N + j    MW, -1 in the node's balance of poste j
//   Xs      ivar1 + 2N       MWh, 0 .. C
//   T_t     after Xs         with the future cost: the end charge in
//                            segments of the next row (actors/tramosalmacen.h)
//   ires1 (=)  X + sum h_j ren_Dem PDem_j - sum h_j / ren_Gen PGen_j - Xs
//   then the segments' row.
// By hand, the objective carries cv_MWh times each power column's
// coefficient in the balance row (the energy put in gains, the energy taken
// out loses); with the future cost the segments value Xs instead. Either
// way nothing of it reaches cdp, which is 0.
//
// cv_MWh with the future cost is the border rule's derivative of the next
// row at the step's start, times fActPaso, over C: the value of a stored
// MWh at the state, reported in the results and the optimisation cells.
//
// Decisions: a stock above C (a later unit card lowering it) is cut to C at
// the step's start; with the manual value each optimisation star starts
// from Carga_ini, so a star's value depends on no other star.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "actors/tramosalmacen.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaBancoDeBaterias01 : public TFichaLPD {
 public:
  NReal PMax_Gen = 0.0;             // MW per unit, discharge
  NReal PMax_Dem = 0.0;             // MW per unit, charge
  NReal ren_Gen = 0.0;              // energy delivered per energy taken from storage
  NReal ren_Dem = 0.0;              // energy stored per energy absorbed
  NReal CapacidadMaxima_MWh = 0.0;  // MWh per unit
  NReal fd = 0.0;
  NReal TMR = 0.0;                             // h
  NReal cv_MWh_ValorizadoManual = 0.0;         // USD/MWh
  NReal pagoPorDisponibilidad_USDxMWhh = 0.0;  // USD/(MWh h)

  TFichaBancoDeBaterias01() = default;
  TFichaBancoDeBaterias01(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                          NReal PMax_Gen, NReal PMax_Dem, NReal ren_Gen, NReal ren_Dem, NReal CapacidadMaxima_MWh,
                          NReal fd, NReal TMR);

  void Rec(TCosa_RecLnk& r) override;
};

class TBancoDeBaterias01 : public TGenerador {
 public:
  static constexpr THooksActor kHooks = TGenerador::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado |
                                        THookActor::EscribirOptValor;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // --- Persistent keys ----------------------------------------------------
  NReal Carga_ini = 0.0;  // MWh at the start of every chronicle
  int32_t NDisc = 0;      // points of the charge's grid
  bool flg_ValorizadoManual = false;

  TFichaBancoDeBaterias01* fichaActiva = nullptr;  // in lpd

  // --- Run-time values ----------------------------------------------------
  NReal X = 0.0;   // MWh at the start of the step (published X_Carga)
  NReal Xs = 0.0;  // MWh at the end
  NReal cv_MWh = 0.0;
  int32_t NMaquinasDisponibles = 0;
  NReal C = 0.0;                       // MWh
  NReal PGenMax = 0.0, PDemMax = 0.0;  // MW
  TDAofNReal PGen, PDem;               // MW per poste
  int32_t ixr = -1;                    // state variable; -1 without one
  int32_t ivar1 = 0, ires1 = 0;        // first column and the balance row; 0 without
  TValorFinalPorTramos valorFinal;

  TBancoDeBaterias01() = default;
  // A bank made in code; its card list (empty when null) and an empty
  // forcing list.
  TBancoDeBaterias01(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                     std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                     NReal Carga_ini, int32_t NDisc, bool flg_ValorizadoManual);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaBancoDeBaterias01"; }
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses, naming the bank, the card's date and the key: efficiencies
  // <= 0, a capacity <= 0 when valued by the future cost, Carga_ini outside
  // 0 .. C of the cards in force at the run's start.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;

  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;

  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void EscribirOptEstado(std::ostream& f) const override;
  void EscribirOptValor(std::ostream& f) const override;
  void Dump(std::ostream& f, char prefijo) const override;

  const TFichaBancoDeBaterias01& ficha(const char* operacion) const;

 private:
  // The lowest and highest charge the step can end at, MWh.
  NReal cargaMinimaAlcanzable() const;
  NReal cargaMaximaAlcanzable() const;
};

namespace ubancodebaterias01 {
// Registers TBancoDeBaterias01 and TFichaBancoDeBaterias01.
void registrarClases();
void finalizarClases();
}  // namespace ubancodebaterias01

}  // namespace zelbar
