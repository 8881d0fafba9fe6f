// A thermal plant of one machine whose on/off is decided once per step, a
// start and a stop each with its cost (actors/gter_unamaquina.h gives the
// step problem, always with A). Whether it runs is a two-valued state of the
// future cost, "_A"; dCF, the discounted future-cost change of switching
// (-1 from on, +1 from off), and, while simulating, PenalidadONOFF when
// the minimum hours on or off are not yet served, enter the objective with
// the switch:
//   on at the start: a stop (A = 0) costs costo_parada + dCF;
//   off at the start: a start (A = 1) costs costo_arranque + dCF.
// The step's cost cdp holds the fuel and the start or stop cost, never dCF.
//
// The machines in play m: while optimising a running machine fails with the
// unit's per-step failure probability (m = 0, read as a stop), else m = 1;
// otherwise the machines available.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/gter_unamaquina.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_ArranqueParada : public TFichaLPD {
 public:
  NReal PMin = 0.0;    // MW
  NReal PMax = 0.0;    // MW
  NReal cv_min = 0.0;  // USD/MWh up to PMin
  NReal cv = 0.0;      // USD/MWh above PMin
  NReal cv_NoCombustible = 0.0;
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;            // p.u.
  NReal tRepHoras = 0.0;       // h
  NReal costo_arranque = 0.0;  // USD
  NReal costo_parada = 0.0;    // USD
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  int32_t MinHorasON = 0;
  int32_t MinHorasOFF = 0;
  NReal PenalidadONOFF = 0.0;  // USD
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  // The penalty a file before 53 gets.
  static constexpr NReal kPenalidadAntigua = 30000000.0;

  TFichaGTer_ArranqueParada() = default;
  // disp 1, the rest 0.
  TFichaGTer_ArranqueParada(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMin,
                            NReal PMax, NReal cv_min, NReal cv, NReal costo_arranque, NReal costo_parada);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  TIndicePreciosDeFicha indicePrecios_;
};

class TGTer_ArranqueParada : public TGTer_UnaMaquina {
 public:
  static constexpr THooksActor kHooks = TGTer::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EvolucionarEstado |
                                        THookActor::CalcularPMediaDespachada | THookActor::EscribirOptValor;
  THooksActor hooksDeclarados() const override { return kHooks; }

  static constexpr const char* kUnaMaquina =
      "Por ahora TGer_ArranqueParada soporta solamente centrales de una sóla máquina";

  bool encendidoAlInicio = false;
  TFecha FechaCambioEstado_ini;
  TFichaGTer_ArranqueParada* fichaActiva = nullptr;  // in lpd
  int32_t X_NMaquinasDespachadas = 0;                // at the start of the step
  int32_t Xs_NMaquinasDespachadas = 0;               // at its end
  NReal X_HorasHisteresisAP = 0.0;                   // h still to serve at the start
  NReal Xs_HorasHisteresisAP = 0.0;                  // and at the end
  bool falla = false;                                // drawn while optimising
  NReal cve = 0.0;                                   // energy payment, USD/MWh

  TGTer_ArranqueParada() = default;
  // Takes both card lists (empty ones when null).
  TGTer_ArranqueParada(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                       std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                       bool encendidoAlInicio, const TFecha& FechaCambioEstado_ini);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses, naming the card and the key: an availability outside [0, 1],
  // a PMin above PMax, negative hours, more than one machine on a unit
  // card, an active forcing without P and unknown price terminals.
  void PrepararFichas(TCatalogo* catalogo) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void EscribirEstadoFinCronica(std::ostream& f) override;
  NReal PotenciaFirme() const override;
  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  void CalcularPMediaDespachada() override;
  void EscribirOptEstado(std::ostream& f) const override;
  void EscribirOptValor(std::ostream& f) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_ArranqueParada"; }

  // The machines in play in this step.
  int32_t enJuego() const;

 private:
  const TFichaGTer_ArranqueParada& ficha(const char* operacion) const;
};

namespace ugter_arranqueparada {
// Registers TGTer_ArranqueParada and TFichaGTer_ArranqueParada.
void registrarClases();
void finalizarClases();
}  // namespace ugter_arranqueparada

}  // namespace zelbar
