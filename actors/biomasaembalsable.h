// A thermal plant burning biomass bought under a take-or-pay contract: the
// contract delivers ECA_DOPTOP MWh a year evenly (E_paso a step), paid
// whether burnt or not; the plant stores it (as MWh of electricity) up to
// meses_TOP months of contract (EAmax) and loses what exceeds the store,
// paying it at the energy price. Each step it runs N of its units at full
// power for the whole step, each using PMaxUnidad x H of stock.
//
// Prices: an index I = 1 + sum over the sources A..D that are set of
// w_s (terminal value - 1); PEC_ef = PEC x I(a_PEC..d_PEC), PEE_ef = PEE x
// I(a_PEE..d_PEE).
//
// State: the stock, "EA" in MWh over 0 .. EAmax; with two or more plants in
// a room each takes "<nombre>_EA" (a room of one keeps "EA", as its files
// do). With flg_imponer_cvea there is no state and cvea = cvea_impuesto x
// the PEE index.
//
// Step problem (with NDesp > 0):
//   N    ivar1      integer slot ivae1, 0 .. NDesp (fixed when forced);
//                   PMaxUnidad in the node's balance of every poste;
//                   -PMaxUnidad H PEE_ef in the objective
//   V    ivar1 + 1  MWh lost, 0 .. max(0, X_EA + E_paso - EAmax) (single
//                   precision, rounded up); -PEE_ef in the objective
//   Xs   ivar1 + 2  MWh at the end, 0 .. EAmax; +cvea in the objective when
//                   imposed, else the segments of the next row of the future
//                   cost (actors/tramosalmacen.h)
//   ires1 (=)  X_EA + E_paso - PMaxUnidad H N - V - Xs ("dinamica(EA)")
// cdp is what is burnt or lost at PEE_ef; the take-or-pay payment is
// Ingreso_PorDisponibilidad; the stock's value never reaches cdp.
//
// cvea with the future cost: the border rule's derivative of the next row
// at the step's start times fActPaso (reported; the segments price Xs).
//
// Lambda_P (every poste): N's reduced cost over the energy of one unit in
// the step (PMaxUnidad x H); cv_Spot = cmg - Lambda_P.
//
// Decisions: a unit's energy per step is PMaxUnidad x H in NDesp, the
// balance, the objective and EnergiaDespachada_DOP (without draws
// PMaxUnidad = PMax x fd); a forced N is at most NDesp; with the imposed
// value a star's stock is min(0.5 x ECA_DOPTOP, EAmax).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "actors/tramosalmacen.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TFichaBiomasaEmbalsable : public TFichaLPD {
 public:
  NReal fd = 0.0;
  NReal PMax = 0.0;           // MW per unit
  NReal PEC = 0.0;            // USD/MWh of contract energy
  NReal PEE = 0.0;            // USD/MWh burnt or lost
  NReal PEX = 0.0;            // kept with the card; nothing computes with it
  NReal TMR = 0.0;            // h
  NReal cvea_impuesto = 0.0;  // USD/MWh
  NReal a_PEC = 1.0, b_PEC = 0.0, c_PEC = 0.0, d_PEC = 0.0;
  NReal a_PEE = 0.0, b_PEE = 1.0, c_PEE = 0.0, d_PEE = 0.0;
  NReal a_PEX = 0.0, b_PEX = 0.0, c_PEX = 1.0, d_PEX = 0.0;

  TFichaBiomasaEmbalsable() = default;
  TFichaBiomasaEmbalsable(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal fd,
                          NReal PMax, NReal PEC, NReal PEE, NReal TMR);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
};

class TBiomasaEmbalsable : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // The name of the state of a room's only plant.
  static constexpr const char* kNombreEstadoUnico = "EA";

  // --- Persistent keys ----------------------------------------------------
  NReal ECA_DOPTOP = 0.0;  // MWh a year
  int32_t meses_TOP = 12;
  int32_t NPuntos_EA = 0;
  NReal X_EA_inicial = 0.0;  // MWh
  // Indexes A..D: source and terminal.
  TFuenteAleatoria* ixA_fuente = nullptr;  // not owned
  TFuenteAleatoria* ixB_fuente = nullptr;
  TFuenteAleatoria* ixC_fuente = nullptr;
  TFuenteAleatoria* ixD_fuente = nullptr;
  std::string ixA_Borne_nombre, ixB_Borne_nombre, ixC_Borne_nombre, ixD_Borne_nombre;
  bool flg_imponer_cvea = false;

  TFichaBiomasaEmbalsable* fichaActiva = nullptr;  // in lpd

  // --- Derived from the card in force (cambioFichaPD) --------------------
  NReal E_paso = 0.0;    // MWh of contract a step
  NReal PMaxPaso = 0.0;  // MWh a unit at PMax uses in a step
  NReal EAmax = 0.0;     // MWh of store

  // --- Run-time values ----------------------------------------------------
  int32_t iBorne[4] = {-1, -1, -1, -1};  // A..D
  NReal PEC_ef = 0.0, PEE_ef = 0.0;      // USD/MWh
  NReal cvea = 0.0;                      // USD/MWh
  int32_t NMaquinasDisponibles = 0;
  NReal PMaxUnidad = 0.0;  // MW a running unit gives
  int32_t NDesp = 0;
  int32_t NForzadas = -1;         // N fixed by a forcing card; -1 when none
  NReal X_EA = 0.0, Xs_EA = 0.0;  // MWh
  int32_t NMaquinasDespachadas = 0;
  NReal EnergiaVertida_TOP = 0.0, EnergiaDespachada_DOP = 0.0;  // MWh
  NReal Pagos_TOP = 0.0;                                        // USD
  NReal VMax = 0.0;                                             // MWh
  int32_t ixr = -1;
  int32_t ivar1 = 0, ivae1 = 0, ires1 = 0;  // 0 without a problem
  TValorFinalPorTramos valorFinal;

  TBiomasaEmbalsable() = default;
  // A plant made in code; its card list (empty when null), an empty forcing
  // list and no index source.
  TBiomasaEmbalsable(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                     std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                     NReal ECA_DOPTOP, int32_t meses_TOP, int32_t NPuntos_EA, NReal X_EA_inicial);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaBiomasaEmbalsable"; }
  void PublicarVariables() override;
  // Refuses ECA_DOPTOP <= 0 and unknown index terminals.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses PMax <= 0, naming the plant, the card's date and the key.
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  NReal PotenciaFirme() const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;

  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  // Every plant of the room has registered by now: the first one takes its
  // own name when others joined.
  void PrepararseParaOptimizar() override;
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
  void Dump(std::ostream& f, char prefijo) const override;

  const TFichaBiomasaEmbalsable& ficha(const char* operacion) const;
  // The price index of the weights (A..D) at the step's draws.
  NReal indice(NReal wA, NReal wB, NReal wC, NReal wD) const;
  // MWh a running unit uses in the step.
  NReal energiaPorUnidad() const;

 private:
  // Files before 123 and 109 read the older keys into the same fields.
  bool leerDesde123_ = true;
  bool leerDesde109_ = true;
  std::shared_ptr<TDefVarContinua> defEstado_;  // the registered variable
};

namespace ubiomasaembalsable {
// Registers TBiomasaEmbalsable and TFichaBiomasaEmbalsable.
void registrarClases();
void finalizarClases();
}  // namespace ubiomasaembalsable

}  // namespace zelbar
