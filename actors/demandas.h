// The base of the electric demands of a node and the room's list of them.
//
// A concrete demand fills, at the start of each step, the hourly profile of
// one demand unit (demandaHoraria). The base scales it by the units connected
// in the step, modulates it by an optional source, adds it to the step's
// hourly net demand, condenses it into a mean power per poste (PD), and
// offers rationing in the step problem: per failure step k and poste j one
// column of rationed power, injected into the node's balance with +1, bounded
// by falla_profundidad[k] × PD[j] and costed at costoFalla[k] USD/MWh.
//
// Columns. ivar1 + k·NPostes + j for failure step k and poste j, named
// nombre + "_[MW]F" + (k + 1) + "p" + (j + 1); none (ivar1 0) while no unit
// is connected. The demand itself enters its node's balance rows as the
// constant -PD[j] (accumulated: other actors write the same cells), so
// operating cost = -objective holds without a constant term.
//
// Units and draws. SorteosDelPaso runs once per draw, and an optimisation
// step may draw several times after one InicioDelPaso: the unit factor is
// applied to the unscaled profile when the hourly values are computed, never
// to demandaHoraria itself, so every draw sees nUnidades × the profile.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/nodos.h"

namespace zelbar {

class TFuenteAleatoria;

class TDemanda : public TActorUniNodal, public TDemandaDelNodo {
 public:
  static constexpr const char* kNombreClase = "TDemanda";
  static constexpr THooksActor kHooks = TActorUniNodal::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // --- Persistent ---------------------------------------------------------
  TDAofNReal falla_profundidad;  // per failure step, p.u. of the poste's demand
  TDAofNReal falla_costo;        // per failure step, USD/MWh
  TFuenteAleatoria* fuente = nullptr;
  std::string nombreBorne;
  TFuenteAleatoria* indiceCostoDeFalla = nullptr;
  std::string borneIndiceCostoDeFalla;
  bool SumarEnergiaHr = false;  // the source's value is added in MW, not a factor
  bool flg_SumarParaPostizado = true;
  NReal fReserva = 0.0;  // p.u.

  // --- Step ---------------------------------------------------------------
  TDAofNReal PD;                   // per poste, MW
  TDAofNReal costoFalla;           // per failure step, USD/MWh
  std::vector<TDAofNReal> PF;      // [failure step][poste], MW
  std::vector<TDAofNReal> CostoF;  // [failure step][poste], USD
  int32_t kBorne = -1;
  int32_t kBorneIndice = -1;
  NReal indiceFalla = 1.0;
  TDAofNReal demandaHoraria;          // per hour of the step, MW of one unit
  TDAofNReal demandaHorariaModulada;  // per hour, MW
  int32_t nUnidades = 0;              // connected in the step; 0 switches it off
  int32_t ivar1 = 0;                  // first column; 0 when none

  TDemanda() = default;
  TDemanda(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
           std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;
  // Refuses fewer failure costs than depths, a missing node and terminals
  // the sources do not have.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  void SorteosDelPaso(bool sortear) override;
  void CalcularValoresHorarios() override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;

  int32_t nEscalones() const { return static_cast<int32_t>(falla_profundidad.size()); }

  // What the node's spot price reads.
  const TDemandaDelNodo* comoDemandaDelNodo() const override { return this; }
  int32_t prioridadDemSpot() const override { return Prioridad_DemSpot; }
  NReal potenciaDelPoste(int32_t j) const override { return P[j]; }
  int32_t nEscalonesDeFalla() const override { return nEscalones(); }
  NReal potenciaDeFalla(int32_t l, int32_t j) const override { return PF[l][j]; }
  NReal costoDeFalla(int32_t l) const override { return costoFalla[l]; }

 protected:
  // Installed minus in-maintenance units of type 0 × the largest PD: the
  // firm power of every concrete demand.
  NReal potenciaFirmeDeLaDemanda() const;
  // Whole hours of the step, at least one (a step of minutes has one).
  int32_t horasDelPasoEnteras() const;

 private:
  // A reference newer than the file is left unread (the archive has no
  // default for a reference): its link is switched off while such a file is
  // read, and back on for writing.
  bool leerIndiceCostoDeFalla_ = true;
  // PrepararPaso's inputs and result when it last summed the hours into
  // postes: the stars of a step mostly repeat the hourly demand and the
  // hours' postes, and then the sum is not done again. Set by
  // PrepararMemoria, refreshed by PrepararPaso whenever an input differs.
  TDAofNReal horariaSumada_;
  TDAofNInt posteDeHoraSumado_;
  TDAofNReal invDurPosSumado_, pdSumada_;
  bool pdSumadaVigente_ = false;
};

// The room's list of demands (key "dems").
using TListDemanda = TListaTipada<TDemanda>;

namespace udemandas {
// Registers TListDemanda; TDemanda is never read by itself.
void registrarClases();
void finalizarClases();
}  // namespace udemandas

}  // namespace zelbar
