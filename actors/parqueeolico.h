// The wind farm: identical turbines at one node whose hourly power comes
// from a wind-speed terminal of a random source through one turbine's power
// curve.
//
// Each hourly draw of the source evaluates the function the farm registers
// on it: p = CurvaVP(v · kv[month]), kv = fPerdidasInterferencias ·
// fSpeedUpMes (the losses scale the speed, not the power), written into
// PotHorariaUnitaria at the hour of the step. The postizing base turns that
// into PotenciaGenerable per poste.
//
// Step problem (N postes; c0 first column, m0 the node's first row): with at
// least one turbine available, P_j at c0 + j - 1 [MW], +1 in balance
// m0 + j - 1, no cost, 0 <= P_j <= PotenciaGenerable[j] (fixed at 0 when the
// poste has no power). No rows. Without turbines, no column.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/funcsreales.h"

namespace zelbar {

class TFuenteAleatoria;

class TParqueEolico : public TGeneradorPostizador {
 public:
  static constexpr THooksActor kHooks = TGeneradorPostizador::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  static constexpr const char* kEncabezadoSorteo =
      "TParqueEolico, necesita una fuente aleatoria con paso de sorteo = 1h. ";

  NReal fdisp = 0.0;       // p.u., one turbine
  TDAofNReal fSpeedUpMes;  // twelve, January first
  NReal tRepHoras = 0.0;   // h
  NReal fPerdidasInterferencias = 0.0;
  std::unique_ptr<TFRenR> CurvaVP;             // MW of one turbine against m/s
  TFuenteAleatoria* fuenteDeViento = nullptr;  // not owned
  std::string nombreBorne;
  NReal PagoPorEnergiaDisponible_USD_MWh = 0.0;
  NReal PagoPorEnergiaEntregada_USD_MWh = 0.0;

  TDAofNReal kv;            // twelve speed multipliers
  int32_t iBorne = -1;      // the wind-speed terminal in the source's vector
  int32_t iResultado = -1;  // the registered function's result there
  NReal VVel = 0.0;         // m/s of the step, with the month's speed-up only
  NReal CostoDirectoDelPaso = 0.0;

  TParqueEolico() = default;
  TParqueEolico(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, NReal fdisp, NReal tRepHoras,
                TDAofNReal fSpeedUpMes, NReal fPerdidasInterferencias, std::unique_ptr<TFRenR> CurvaVP,
                TFuenteAleatoria* fuenteDeViento, std::string nombreBorne);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses a farm without curve, source or twelve monthly speed-ups, an
  // unknown terminal and a source that does not draw hour by hour, before
  // registering anything.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  NReal PotenciaFirme() const override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;

  // The function registered on the source; null before preparation.
  const TFf_xmult_conSelectorYBuffer* funcion() const { return funcion_.get(); }

 private:
  void calcularMultiplicadores();

  // Keys of older files and the layout being read.
  NReal fSpeedUpV0_ = 0.0;                                  // files before 7
  NReal pagoDisponibleV36_ = 0.0, pagoEntregadaV36_ = 0.0;  // files 36 to 97
  NReal pagoDisponibleV98_ = 0.0, pagoEntregadaV98_ = 0.0;  // files 98 to 102
  bool leerV0_ = true, leerV7_ = true, leerV14_ = true;
  std::shared_ptr<TFf_xmult_conSelectorYBuffer> funcion_;
};

namespace uparqueeolico {
// Registers TParqueEolico.
void registrarClases();
void finalizarClases();
}  // namespace uparqueeolico

}  // namespace zelbar
