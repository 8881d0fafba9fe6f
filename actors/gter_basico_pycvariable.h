// A basic thermal plant whose power per unit and variable cost in each
// poste are the values of random-source terminals: one terminal per poste
// for the power, one for the cost. No reserve, no non-fuel cost, no firm
// power.
//
// Step problem (N postes, h_i hours; c0 first column, r0 its row):
//   P_i   c0 + i - 1, MW: +1 in the node's balance of poste i, -cost_i·h_i
//         in the objective; bound PMax_i (the terminal × the available
//         units), or fixed at the forcing card's first P;
//   r0    with the cap: -Σ h_i·P_i + EmaxPasoDeTiempo.
// With no unit available the plant takes no column and no row.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaGTer_Basico_PyCVariable : public TFichaLPD {
 public:
  // Of TFuenteAleatoria_Borne, one per poste.
  std::unique_ptr<TListaDeCosas> fuentesAleatoriasPotenciasPorPoste;        // MW of one unit
  std::unique_ptr<TListaDeCosas> fuentesAleatoriasCostosVariablesPorPoste;  // USD/MWh
  TFuenteAleatoria* indicePreciosPorCombustible = nullptr;                  // not owned
  std::string bornePreciosPorCombustible;
  NReal disp = 0.0;  // p.u.
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh per step
  NReal tRepHoras = 0.0;         // h
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  int32_t iBornePreciosPorCombustible = -1;  // set when the cards are prepared

  TFichaGTer_Basico_PyCVariable() = default;
  using TFichaLPD::TFichaLPD;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;

 private:
  TIndicePreciosDeFicha indicePrecios_;
  NReal PagoPorDisponibilidadV71_ = 0.0;  // files 71 to 97
  NReal PagoPorEnergiaV71_ = 0.0;
};

class TGTer_Basico_PyCVariable : public TGTer {
 public:
  static constexpr THooksActor kHooks =
      TGTer::kHooks | THookActor::SorteosDelPaso | THookActor::CalcularPMediaDespachada;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaGTer_Basico_PyCVariable* fichaActiva = nullptr;  // in lpd
  TDAofNInt NMaqsDespachadas;                            // per poste
  TDAofNReal Costo;                                      // per poste, USD
  TDAofNReal PMax;                                       // per poste, MW available
  TDAofNReal cvPorPoste;                                 // USD/MWh
  int32_t MaxNMaqsDespachadasEnElPaso = 0;
  NReal cve = 0.0;  // energy payment of the step, USD/MWh
  int32_t NMaquinasDisponibles = 0;
  NReal factorUnidades = 0.0;    // available units, or their expected number
  NReal PMediaDespachada = 0.0;  // MW
  int32_t ivar1 = 0;             // first column; 0 when none
  int32_t ires1 = 0;             // the cap's row; 0 when none

  TGTer_Basico_PyCVariable() = default;
  TGTer_Basico_PyCVariable(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                           std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd);

  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // Refuses terminal lists shorter than the postes, unknown terminals and,
  // with an active forcing, a forcing card without P.
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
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
  std::string ClaseDeFicha() const override { return "TFichaGTer_Basico_PyCVariable"; }

 private:
  const TFichaGTer_Basico_PyCVariable& ficha(const char* operacion) const;
};

namespace ugter_basico_pycvariable {
// Registers TGTer_Basico_PyCVariable and TFichaGTer_Basico_PyCVariable.
void registrarClases();
void finalizarClases();
}  // namespace ugter_basico_pycvariable

}  // namespace zelbar
