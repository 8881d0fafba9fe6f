// A fuel pipeline: carries fuel one way, from nodoCombustibleA to
// nodoCombustibleB, over identical lines (the units of its unit cards) that
// fail and are repaired at random; per poste a capacity per line (QMax,
// m3/s), a yield (rendimiento, m3/s arriving per m3/s leaving) and a toll
// (peaje, USD per MWh of heat at the lower heating value of A's fuel).
//
// Step problem. One column per poste, q_k = ivar1 + k, m3/s leaving A: -1 in
// A's balance row of the poste and rendimiento[k] in B's (set, not
// accumulated); -peaje[k]·PCI_MW_por_m3s·h_k in the objective when the toll
// enters the dispatch; bound QMaxDisponible[k]. No rows. With no line
// available no column. Forcing cards are not looked at.
//
// Cards. Each of the three arrays is brought to NPostes entries when memory
// is prepared, extended from its own last entry or cut; an empty one is
// refused naming the pipeline, the card's date and the key, and so are
// values out of their physical range when the cards are prepared.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/fuel/actornodalcombustible.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaArcoCombustible : public TFichaLPD {
 public:
  TDAofNReal rendimiento;  // per poste, p.u.
  TDAofNReal peaje;        // per poste, USD/MWh
  TDAofNReal QMax;         // per poste, m3/s per line
  NReal fd = 0.0;          // p.u. per line
  NReal TMR = 0.0;         // h
  bool ConsiderarPeajeEnElDespacho = true;
  bool SumarPeajeAlCDP = true;
  NReal factorPeajeCDP = 1.0;  // the share of the toll in cdp; the rest is energy income
  NReal PagoPorCapacidad_USD_por_MWh = 0.0;

  TFichaArcoCombustible() = default;
  TFichaArcoCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                        TDAofNReal rendimiento, TDAofNReal peaje, TDAofNReal QMax, NReal fd, NReal TMR);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
};

class TArcoCombustible : public TActorBiNodalCombustible {
 public:
  static constexpr THooksActor kHooks = TActorBiNodalCombustible::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaArcoCombustible* fichaActiva = nullptr;  // in lpd
  int32_t NLineasDisponibles = 0;
  TDAofNReal QMaxDisponible;   // per poste, m3/s
  TDAofNReal Q;                // per poste, m3/s leaving A
  TDAofNReal Costo;            // per poste, USD of toll
  TDAofNReal CostoCongestion;  // per poste, USD per m3/s
  int32_t ivar1 = 0;           // first column

  TArcoCombustible() = default;
  // Takes the card list (an empty one when null).
  TArcoCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                   std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodoA, TNodoCombustible* nodoB,
                   std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;

  void SorteosDelPaso(bool sortear) override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaArcoCombustible"; }

 private:
  const TFichaArcoCombustible& ficha(const char* operacion) const;
};

namespace uarcocombustible {
// Registers TArcoCombustible and TFichaArcoCombustible.
void registrarClases();
void finalizarClases();
}  // namespace uarcocombustible

}  // namespace zelbar
