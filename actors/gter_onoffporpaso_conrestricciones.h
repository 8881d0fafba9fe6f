// A thermal plant of one machine whose on/off is decided once per step,
// held for the whole step, after minimum times on and off, with start, stop
// and per-step costs (actors/gter_unamaquina.h gives the step problem).
//
// The counter. c > 0: on for c steps; c <= 0: off for 1 - c steps (0 the
// step after a stop, 1 the step after a start). The state variable
// "_xOnOff" has nOn + nOff values; value v stands for counter v - nOff + 1,
// so the values cover the counters 1 - nOff .. nOn. Below the range the
// counter saturates at 1 - nOff, or wraps by nOff with decisionOffOn_PorCiclo;
// above it, it saturates at nOn, or wraps by nOn with decisionOnOff_PorCiclo.
// The actor's own counter is never wrapped: the cycle tests take its
// remainder, so both agree.
//
// A decision exists while on after nOn steps (with cycles: at every
// multiple of nOn), while off after nOff steps (at every multiple of nOff).
// An off machine without one takes no column; an on one runs without A. The
// objective of a step with the decision, D the discounted future-cost change
// of the switch (a stop moves the value by -nOn, a start by +nOff):
//   on:  A = 1 costs costoPorPasoOn; A = 0 costs costoParada +
//        costoPorPasoOff + D;
//   off: A = 0 costs costoPorPasoOff; A = 1 costs costoArranque +
//        costoPorPasoOn + D.
// D and the per-step costs enter the objective; the step's cost cdp holds
// the variable cost and the start, stop and per-step costs, never D.
//
// nOn and nOff fix the state's size when it is registered: every card must
// give the same ones, both at least 1.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/gter_unamaquina.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_OnOffPorPaso_ConRestricciones : public TFichaLPD {
 public:
  NReal PMin = 0.0;                                         // MW
  NReal PMax = 0.0;                                         // MW
  NReal cv_min = 0.0;                                       // USD/MWh up to PMin
  NReal cv = 0.0;                                           // USD/MWh above PMin
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;       // p.u.
  NReal tRepHoras = 0.0;  // h
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  int32_t minimoNPasosOn = 0;
  int32_t minimoNPasosOff = 0;
  bool decisionOnOff_PorCiclo = false;
  bool decisionOffOn_PorCiclo = false;
  NReal costoArranque = 0.0;                 // USD
  NReal costoParada = 0.0;                   // USD
  NReal costoPorPasoOn = 0.0;                // USD
  NReal costoPorPasoOff = 0.0;               // USD
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_OnOffPorPaso_ConRestricciones() = default;
  // disp 1, the rest 0.
  TFichaGTer_OnOffPorPaso_ConRestricciones(int32_t capa, const TFecha& fecha,
                                           std::unique_ptr<TPeriodicidad> periodicidad, NReal PMin, NReal PMax,
                                           NReal cv_min, NReal cv, int32_t minimoNPasosOn, int32_t minimoNPasosOff);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  bool decisionPasosOnPorCicloV0_ = false;  // files before 43
  bool decisionPasosOffPorCicloV0_ = false;
};

class TGTer_OnOffPorPaso_ConRestricciones : public TGTer_UnaMaquina {
 public:
  static constexpr THooksActor kHooks = TGTer::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado |
                                        THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  static constexpr const char* kUnaMaquina =
      "Por ahora TGer_onoffporPasoConRestricciones soporta solamente centrales de una sóla máquina";

  int32_t xOnOff_AlInicio = 0;
  TFichaGTer_OnOffPorPaso_ConRestricciones* fichaActiva = nullptr;  // in lpd
  int32_t X_xOnOff = 0;                                             // the counter at the start of the step
  int32_t Xs_xOnOff = 0;                                            // and at its end
  int32_t NMaqsDespachadas_PasoAnterior = 0;
  int32_t NMaqsDespachadas_EstePaso = 0;
  bool flg_PuedeDecidir = false;
  NReal CostoVariable = 0.0;  // USD
  NReal CostoAPP = 0.0;       // USD: start, stop and per-step costs

  TGTer_OnOffPorPaso_ConRestricciones() = default;
  // Takes both card lists (empty ones when null).
  TGTer_OnOffPorPaso_ConRestricciones(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                                      std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo,
                                      std::unique_ptr<TFichasLPD> lpd, int32_t xOnOff_AlInicio);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses, naming the card and the key: minimum times below 1 or unlike
  // those of the first card, an availability outside [0, 1], a PMin above
  // PMax, more than one machine on a unit card, an active forcing without P
  // and unknown price terminals.
  void PrepararFichas(TCatalogo* catalogo) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  NReal PotenciaFirme() const override;
  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  void CalcularPMediaDespachada() override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_OnOffPorPaso_ConRestricciones"; }

  // The state value of counter c (the mapping above).
  int32_t valorDeContador(int32_t c) const;
  // The state's minimum times, fixed when the cards are prepared.
  int32_t nOn() const { return nOn_; }
  int32_t nOff() const { return nOff_; }

 private:
  const TFichaGTer_OnOffPorPaso_ConRestricciones& ficha(const char* operacion) const;

  int32_t nOn_ = 1, nOff_ = 1;
  int32_t nSorteadas_ = 0;  // the step's drawn machines, each pass starts from them
};

namespace ugter_onoffporpaso_conrestricciones {
// Registers TGTer_OnOffPorPaso_ConRestricciones and its card class.
void registrarClases();
void finalizarClases();
}  // namespace ugter_onoffporpaso_conrestricciones

}  // namespace zelbar
