// The basic thermal plant: identical units of one kind at one node,
// dispatched per poste between 0 and the power of the units available in
// the step, at a variable cost per MWh; optionally an energy cap per step and
// spinning reserve.
//
// Step problem (N postes, h_i hours; c0 first column, r0 first row, m0 the
// node's first row; rows read sum(a·x) + b >= 0):
//   P_i   c0 + i - 1, MW: +1 in balance m0 + i - 1, -cv·h_i in the
//         objective; bound PMáxDisponible, or fixed at the forcing card's
//         first P while a forcing acts (even above what is available).
//   R_i   c0 + N + i - 1, with reserve: +1 in reserve row m0 + N + i - 1,
//         bound PMáxDisponible·fReserva.
//   with reserve, r0 + i - 1: -P_i - R_i + PMáxDisponible (capacity), and
//         r0 + N + i - 1: 100·P_i - R_i (no reserve from a plant at 0);
//   energy cap, r0 + 2N with reserve, r0 without: -Σ h_i·P_i + EmaxPasoDeTiempo.
// With no unit available the plant takes no column and no row.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TFichaGTer_Basico : public TFichaLPD {
 public:
  NReal PMax = 0.0;  // MW per unit
  NReal cv = 0.0;    // USD/MWh, before indexation
  NReal cv_NoCombustible = 0.0;
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;       // p.u.
  NReal tRepHoras = 0.0;  // h
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  NReal fReserva = 0.0;  // p.u.
  // Index of the price-index terminal, set when the cards are prepared.
  int32_t iBornePreciosPorCombustible = -1;

  TFichaGTer_Basico() = default;
  TFichaGTer_Basico(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal PMax,
                    NReal cv, NReal disp, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;

 private:
  // Keys of older files, converted by AfterRead.
  TIndicePreciosDeFicha indicePrecios_;
  NReal PagoPorPotenciaV34_ = 0.0;  // files 34 to 97
  NReal PagoPorEnergiaV34_ = 0.0;
};

// The cells of a basic plant's card row: PMax, cv twice and disp among
// dashes.
void escribirCeldasBasico(std::ostream& f, NReal PMax, NReal cv, NReal disp);

class TGTer_Basico : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_Basico* fichaActiva = nullptr;  // in lpd
  TDAofNInt NMaqsDespachadas;                // per poste
  TDAofNReal Costo;                          // per poste, USD
  int32_t MaxNMaqsDespachadasEnElPaso = 0;
  NReal cv = 0.0;   // USD/MWh of the step
  NReal cve = 0.0;  // energy payment of the step, USD/MWh
  int32_t NMaqsDisponibles = 0;
  NReal PMáxDisponible = 0.0;    // MW
  NReal PMediaDespachada = 0.0;  // MW
  int32_t ivar1 = 0;             // first column; 0 when none
  int32_t ires1 = 0;             // first row; 0 when none

  TGTer_Basico() = default;
  // Takes both card lists (empty ones when null).
  TGTer_Basico(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
               std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses price-index terminals the sources do not have.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  // Refuses a forcing in force whose card gives no P.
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
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaGTer_Basico"; }

 private:
  const TFichaGTer_Basico& ficha(const char* operacion) const;
  bool conReserva() const;
  // Row of the energy cap.
  int32_t filaEMax() const;
};

namespace ugter_basico {
// Registers TGTer_Basico and TFichaGTer_Basico.
void registrarClases();
void finalizarClases();
}  // namespace ugter_basico

}  // namespace zelbar
