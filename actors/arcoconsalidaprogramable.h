// An arc whose maintenance outage is a decision of the optimisation.
//
// State X_Desc (integer, "pasos"), from -(D + A) to P (P notice steps, D
// steps out after the first, A steps back in service before a new outage):
//    0          free; an outage may be programmed   next: P if programmed, else 0
//    2 .. P     announced, counting down             next: X_Desc - 1
//    1          first step out of service            next: -(D + A)
//   -(D+A) .. -(A+1)  out of service                 next: X_Desc + 1
//   -A .. -1    back in service, no new outage yet   next: X_Desc + 1
// In the state space it is a discrete variable of P + D + A + 1 values,
// index X_Desc + D + A. P, D and A are the same on every card: the state's
// grid is fixed when it is registered.
//
// Step problem (in service only): the arc's N flow columns, bounded by the
// card's PMax per poste (the lines drawn and the condition terminal play no
// part), the toll always in the objective. In state 0 one more column, the
// integer decision (0/1), at -(dCF + CostoPorDesconexion) in the objective;
// in any other state -dCF is added to the objective's constant. dCF is the
// discounted change of the next row's future cost for the step's move (for
// state 0, the move an outage causes): it is in the objective only, never in
// cdp. In state 1 the published dCF follows the actual move, -(D + A + 1).
//
// Read-back: as a plain arc's (Lambda_P = reduced cost / h / rendimiento,
// cv_Spot = cmg of nodoB - Lambda_P): the arc is one of nodoB's offers, so
// out of service it writes cv_Spot 10000 and Lambda_P 0. A decision value
// reads as programmed when trunc(y + 0.2) = 1; the whole toll and the outage
// cost go to cdp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "actors/arcos.h"

namespace zelbar {

class TFichaArcoConSalidaProgramable : public TFichaArco {
 public:
  int32_t NPasosDePreAviso = 0;      // P
  int32_t NPasosDeDesconexion = 0;   // D
  int32_t NPasosAntesNuevaProg = 0;  // A
  NReal CostoPorDesconexion = 0.0;   // USD, in the step of the decision

  using TFichaArco::TFichaArco;

  void Rec(TCosa_RecLnk& r) override;
};

class TArcoConSalidaProgramable : public TArco {
 public:
  static constexpr THooksActor kHooks =
      TArco::kHooks | THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado;
  THooksActor hooksDeclarados() const override { return kHooks; }

  int32_t X_Desc_Ini = 0;
  int32_t X_Desc = 0;   // the state of the step
  int32_t Xs = 0;       // the next state
  NReal dCF = 0.0;      // USD, discounted
  int32_t ixd = -1;     // discrete state index
  int32_t ivae1 = 0;    // integer slot of the decision; 0: none this step
  int32_t ivarDec = 0;  // decision column; 0: none this step

  TArcoConSalidaProgramable() = default;
  // Takes the card list (an empty one when null).
  TArcoConSalidaProgramable(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                            std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodoA, TNodo* nodoB,
                            std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // As the arc's, and refuses cards whose P, D or A are negative or differ
  // from the first card's, and an initial state outside -(D + A) .. P.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void InicioCronica() override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  std::string ClaseDeFicha() const override { return "TFichaArcoConSalidaProgramable"; }

  bool enServicio() const;

 private:
  const TFichaArcoConSalidaProgramable& fichaSP(const char* operacion) const;
  TAdminEstados& estados(const char* operacion) const;
  int32_t nDesfase() const;  // D + A of the cards
};

namespace uarcoconsalidaprogramable {
// Registers TArcoConSalidaProgramable and TFichaArcoConSalidaProgramable.
void registrarClases();
void finalizarClases();
}  // namespace uarcoconsalidaprogramable

}  // namespace zelbar
