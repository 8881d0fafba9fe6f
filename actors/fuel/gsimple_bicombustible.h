// The dual-fuel plant: the units of TGSimpleCombustible burn fuel A from
// NodoCombA and fuel B from NodoCombB (possibly the same node), each at its
// own yield, in any mix.
//
// Step problem, per poste i (columns c0 + 3(i-1) .. +2, rows r0 + 2(i-1)
// and + 1, both >= 0; only with units available):
//   QA_i   +MW_por_m3s_A in rE_i, -1 in rA_i, <= QMaxDisponible_A
//   QB_i   +MW_por_m3s_B in rE_i, -1 in rB_i, <= QMaxDisponible_B
//   alfa_i share of the units' capacity given to A, 0 .. 1
//   RA_i   -QA_i + QMaxDisponible_A alfa_i
//   RB_i   -QB_i - QMaxDisponible_B alfa_i + QMaxDisponible_B
// so QA/QMaxDisponible_A + QB/QMaxDisponible_B <= 1. Nothing enters the
// objective. The offer is the cheaper fuel's value per MWh produced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/fuel/gsimple_monocombustible.h"

namespace zelbar {

class TFichaGSimple_BiCombustible : public TFichaGSimpleCombustible {
 public:
  NReal QMax_A = 0.0;  // m3/s per unit
  NReal QMax_B = 0.0;
  NReal ren_A = 0.5;  // p.u.
  NReal ren_B = 0.5;

  TFichaGSimple_BiCombustible() = default;
  TFichaGSimple_BiCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                              NReal PMax, NReal disp, NReal tRepHoras, NReal QMax_A, NReal QMax_B, NReal ren_A,
                              NReal ren_B);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;

 private:
  // "QAMax" and "QBMax", files before 114 (the later keys' defaults would
  // overwrite the fields).
  NReal QAMaxV0_ = 0.0, QBMaxV0_ = 0.0;
};

class TGSimple_BiCombustible : public TGSimpleCombustible {
 public:
  TFichaGSimple_BiCombustible* fichaActiva = nullptr;  // in lpd
  TQuemaCombustible B;                                 // fuel B (NodoCombB, QB, ..._B)
  TDAofNReal alfa;                                     // per poste, p.u.
  int32_t r0 = 0;                                      // first row; 0 when none

  TGSimple_BiCombustible() = default;
  // Takes both card lists (empty ones when null).
  TGSimple_BiCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                         std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TNodoCombustible* nodoCombA,
                         TNodoCombustible* nodoCombB, std::unique_ptr<TFichasLPD> lpd);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void cambioFichaPD() override;
  // Refuses PMax, ren_A or ren_B <= 0, naming the plant, the card's date
  // and key.
  void PrepararFichas(TCatalogo* catalogo) override;
  void InicioDelPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  std::string ClaseDeFicha() const override { return "TFichaGSimple_BiCombustible"; }

 protected:
  const TFichaGSimpleCombustible* fichaComun() const override { return fichaActiva; }
  int32_t nCombustibles() const override { return 2; }
  TQuemaCombustible& quema(int32_t k) override { return k == 0 ? A : B; }
  const char* claveNodo(int32_t k) const override { return k == 0 ? "NodoCombA" : "NodoCombB"; }
};

namespace ugsimple_bicombustible {
// Registers TGSimple_BiCombustible and its card.
void registrarClases();
void finalizarClases();
}  // namespace ugsimple_bicombustible

}  // namespace zelbar
