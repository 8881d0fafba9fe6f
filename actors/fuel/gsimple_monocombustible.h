// Fuel-fired plants: identical units at an electrical node that burn fuel
// taken from a fuel node, so that the fuel network's prices become the
// electricity's. TGSimpleCombustible holds what the single- and dual-fuel
// plants share (never read by itself); TGSimple_MonoCombustible burns one
// fuel, from NodoCombA.
//
// Units. A flow Q (m3/s) of a fuel burnt at yield ren gives
//   P = Q x MW_por_m3s,  MW_por_m3s = ren x PCI_MW_por_m3s of the fuel,
// and one unit is held at PMax by its flow limit
//   QMaxEfectivo = min(QMax, PMax x 1e6 / (ren x PCI_J_m3)).
//
// Step problem (N postes of h_i hours; rE_i the electrical node's balance
// row of poste i, rF_i the fuel node's; only with units available):
//   QA_i  c0 + i - 1, m3/s: +MW_por_m3s_A in rE_i, -1 in rF_i, bound
//         QMaxDisponible_A. Nothing enters the objective: the fuel is paid
//         where it is supplied.
// Offer. cv_Spot_i is the fuel's marginal value at the fuel node per MWh
// produced, -dual(rF_i) / h_i / MW_por_m3s_A, and Lambda_P_i the node's
// cmg minus it; without units 10000 and 0.
//
// A plant's forcing only suspends the random failures: its power values
// are not used.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TNodoCombustible;
class TCombustible;

// The card fields both plants share, in their key order.
class TFichaGSimpleCombustible : public TFichaLPD {
 public:
  NReal PMax = 0.0;       // MW per unit
  NReal disp = 0.0;       // p.u.
  NReal tRepHoras = 0.0;  // h
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;

  TFichaGSimpleCombustible() = default;
  TFichaGSimpleCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMax,
                           NReal disp, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;
};

class TFichaGSimple_MonoCombustible : public TFichaGSimpleCombustible {
 public:
  NReal QMax_A = 0.0;  // m3/s per unit
  NReal ren_A = 0.0;   // MWh of electricity per MWh of fuel heat (lower)

  TFichaGSimple_MonoCombustible() = default;
  TFichaGSimple_MonoCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                                NReal PMax, NReal disp, NReal tRepHoras, NReal QMax_A, NReal ren_A);

  void Rec(TCosa_RecLnk& r) override;
};

// One fuel's part of a plant: its node, its flow per poste and the step's
// conversion and limits.
struct TQuemaCombustible {
  TNodoCombustible* nodo = nullptr;  // not owned
  TDAofNReal Q;                      // per poste, m3/s burnt
  NReal QMaxEfectivo = 0.0;          // m3/s per unit
  NReal MW_por_m3s = 0.0;            // MW per m3/s
  NReal QMaxDisponible = 0.0;        // m3/s of the step
  int64_t cambiosVistos = -1;        // the fuel's card count QMaxEfectivo was derived at

  // The flow that yields PMax at yield ren, capped at QMax.
  void fijarQMaxEfectivo(NReal QMax, NReal PMax, NReal ren);
  void fijarMW_por_m3s(NReal ren);
  // The fuel's value at its node in poste i per MWh produced, USD/MWh.
  NReal precioPorMWh(const TLectorSolucion& spx, const TGlobs& globs, int32_t i) const;
  TCombustible& combustible() const;
  // Whether the fuel's card changed since QMaxEfectivo was derived.
  bool combustibleCambio() const;
};

class TGSimpleCombustible : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TQuemaCombustible A;  // fuel A (NodoCombA, QA, ..._A)
  TDAofNInt NMaqsDespachadas;
  int32_t MaxNMaqsDespachadasEnElPaso = 0;
  int32_t NMaqsDisponibles = 0;
  NReal PMáxDisponible = 0.0;    // MW
  NReal PMediaDespachada = 0.0;  // MW
  int32_t c0 = 0;                // first column; 0 when none

  using TGTer::TGTer;

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  // Refuses a plant without its fuel nodes.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void CalcularPMediaDespachada() override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;

 protected:
  virtual const TFichaGSimpleCombustible* fichaComun() const = 0;
  const TFichaGSimpleCombustible& fichaEnVigor(const char* operacion) const;
  // The fuels the plant burns (A, and B for a dual-fuel plant).
  virtual int32_t nCombustibles() const { return 1; }
  virtual TQuemaCombustible& quema(int32_t) { return A; }
  const TQuemaCombustible& quema(int32_t k) const { return const_cast<TGSimpleCombustible*>(this)->quema(k); }
  // NodoCombA / NodoCombB for the messages.
  virtual const char* claveNodo(int32_t) const { return "NodoCombA"; }
  void publicarCabeza();
  void publicarCola();
  // P_i from the flows, units, energy and incomes; the offer at the
  // cheapest fuel. Without units, as an unavailable plant.
  void leerPotencias(const TLectorSolucion& spx);
};

class TGSimple_MonoCombustible : public TGSimpleCombustible {
 public:
  TFichaGSimple_MonoCombustible* fichaActiva = nullptr;  // in lpd

  TGSimple_MonoCombustible() = default;
  // Takes both card lists (empty ones when null).
  TGSimple_MonoCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                           std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TNodoCombustible* nodoCombA,
                           std::unique_ptr<TFichasLPD> lpd);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void cambioFichaPD() override;
  // Refuses PMax or ren_A <= 0, naming the plant, the card's date and key.
  void PrepararFichas(TCatalogo* catalogo) override;
  void InicioDelPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  std::string ClaseDeFicha() const override { return "TFichaGSimple_MonoCombustible"; }

 protected:
  const TFichaGSimpleCombustible* fichaComun() const override { return fichaActiva; }
};

namespace ugsimple_monocombustible {
// Registers TGSimple_MonoCombustible and its card.
void registrarClases();
void finalizarClases();
}  // namespace ugsimple_monocombustible

}  // namespace zelbar
