// An import-and-return contract: the system may import during an import
// window and must give the energy back (export it) during a later return
// window; what is still owed when that window ends is paid at cvDevolucion.
// The credit E_Credito (MWh, 0 .. EMaxImp) is a continuous state of the
// future cost.
//
// Phases, from the step's start t0 and end t1: 1 when dtImpoIni <= t0 <=
// dtImpoFin; else, when dtDevoIni <= t0 <= dtDevoFin, 3 if t1 >= dtDevoFin
// and 2 otherwise; else 0 (the contract takes no part).
//
// Step problem (phase not 0 and available; N postes, x_k MW into the node,
// +1 in its balance row of poste k):
//   x_k   ivar1 + k      phase 1: 0 .. limit (import); phases 2, 3: limit
//                        (negative, "PMaxExp") .. 0 (return)
//   T_t   after x        the end credit in segments of the next row's future
//                        cost (phases 1 and 2, with a future cost), each up
//                        to its width, at -slope_t fActPaso in the objective;
//                        then columns fixed at 0 up to nTColumnas, so the
//                        problem keeps one size from star to star
//   R     ires1          phase 1: E_Credito - sum h_k fi / renImp x_k >= 0
//                        (the credit left); phases 2, 3: EMaxImp - E_Credito
//                        + sum h_k renExp x_k >= 0 (the energy still owed)
//   Q     ires1 + 1 (=)  with segments: the end credit, E_Credito - sum h_k
//                        a x_k - desde - sum T_t (a = fi / renImp or renExp)
// The direct price enters the objective at -price h_k on x_k: cvImp / renImp
// in phase 1, -cvExp in phases 2 and 3. In phase 3 the end credit is
// EMaxImp whatever is returned, so there are no segments and the penalty is
// -cvDevolucion x (the value of R) in the objective: its constant
// -(EMaxImp - E_Credito) cvDevolucion, and -cvDevolucion h_k renExp on x_k.
// Unavailable in phase 3, only that constant.
//
// cdp is what the dispatch pays: the direct price times the energy at the
// node, plus in phase 3 the penalty of what is still owed. The future
// cost's segments stay out of cdp. cv, published and written to the
// optimisation file, is the price of a column with the future cost's
// derivative at the credit (dCF_Interpolado at the step's end row): phase 1
// cvImp / renImp - d- fi fActPaso / renImp; else -cvExp - d+ renExp
// fActPaso, plus cvDevolucion in phase 3.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/mercadospot.h"
#include "model/fichaslpd.h"
#include "statespace/estados.h"

namespace zelbar {

class TFichaContratoModalidadDevolucion : public TFichaLPD {
 public:
  TFecha dtImpoIni, dtImpoFin;  // import window, ends included
  TFecha dtDevoIni, dtDevoFin;  // return window, ends included
  NReal EMaxImp = 0.0;          // MWh
  NReal PMaxImp = 0.0;          // MW, positive
  NReal cvImp = 0.0;            // USD/MWh
  NReal renImp = 0.0;           // p.u.
  NReal fi = 0.0;               // credit per MWh imported, with renImp
  NReal fdImp = 0.0;            // p.u.
  NReal PMaxExp = 0.0;          // MW, negative
  NReal cvExp = 0.0;            // USD/MWh
  NReal renExp = 0.0;           // p.u.
  NReal cvDevolucion = 0.0;     // USD/MWh not returned
  NReal fdExp = 0.0;            // p.u.

  using TFichaLPD::TFichaLPD;

  void Rec(TCosa_RecLnk& r) override;
};

class TContratoModalidadDevolucion : public TComercioInternacional {
 public:
  static constexpr THooksActor kHooks = TComercioInternacional::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado |
                                        THookActor::EscribirOptValor;
  THooksActor hooksDeclarados() const override { return kHooks; }

  NReal E_Credito_ini = 0.0;  // MWh
  int32_t NDisc = 0;

  TFichaContratoModalidadDevolucion* fichaActiva = nullptr;  // in lpd
  NReal E_Credito = 0.0;                                     // MWh, the state of the step
  NReal E_CreditoSiguiente = 0.0;                            // MWh
  NReal dE_Credito = 0.0;                                    // MWh
  NReal cv = 0.0;                                            // USD/MWh, with the future cost
  NReal precioDirecto = 0.0;                                 // USD/MWh
  NReal dCF = 0.0;                                           // USD/MWh, the derivative used in cv
  bool Disponible = false;
  NReal limite = 0.0;  // MW
  int32_t fase = 0;
  int32_t ixr = -1;
  int32_t ivar1 = 0, ires1 = 0;  // 0: none this step
  TTramosCF tramos;
  int32_t nT = 0, nTColumnas = 0;

  TContratoModalidadDevolucion() = default;
  // Takes the card list (an empty one when null).
  TContratoModalidadDevolucion(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                               std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo,
                               std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses efficiencies not above 0, a positive PMaxExp, an EMaxImp not
  // above 0 and an initial credit outside 0 .. EMaxImp (which would make
  // the credit's row unsatisfiable), naming the card and the key.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  NReal PotenciaFirme() const override { return 0.0; }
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
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaContratoModalidadDevolucion"; }

  // The phase of the step from t0 to t1.
  int32_t faseDe(const TFecha& t0, const TFecha& t1) const;

 private:
  const TFichaContratoModalidadDevolucion& ficha(const char* operacion) const {
    exigirFicha(fichaActiva, operacion);
    return *fichaActiva;
  }
  bool enElProblema() const { return fase != 0 && Disponible; }
  // Credit per MW h of a column: fi / renImp importing, renExp returning.
  NReal creditoPorMWh() const;
};

namespace ucontratomodalidaddevolucion {
// Registers TContratoModalidadDevolucion and its card.
void registrarClases();
void finalizarClases();
}  // namespace ucontratomodalidaddevolucion

}  // namespace zelbar
