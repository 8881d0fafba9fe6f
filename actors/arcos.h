// Transmission arcs: a one-way link from nodoA to nodoB made of identical
// lines (the units of the unit cards), with per-poste capacity per line
// (PMax), efficiency (rendimiento) and toll (peaje) on its dated cards.
//
// Step problem. One column per poste, x_k = ivar1 + k, MW leaving A: -1 in
// A's balance row of the poste and rendimiento[k] in B's (set, not
// accumulated), -peaje[k]·h_k in the objective when the toll enters the
// dispatch; bound PMaxDisponible[k]. No rows. With no line available (drawn,
// or switched off by the condition terminal) no column.
//
// Read-back: Lambda_P = reduced cost / h_k / rendimiento[k] (per MW arriving
// at B), cv_Spot = cmg of nodoB - Lambda_P, CostoCongestion = -reduced cost.
//
// What the load flow rewrites (its rules hold): the active card's
// rendimiento and peaje, read whenever the problem is loaded and read back,
// and PMax, read when the lines are drawn.
//
// Cards. Each of the three arrays is brought to NPostes entries when memory
// is prepared, extended from its own last entry or cut; an empty array, or
// an efficiency that is not above 0, is refused naming the arc, the card's
// date and the poste.
//
// Condition. A condition terminal at 0 or below switches the arc off for the
// pass being prepared only: the lines drawn for the step are kept, so the
// later stars of an optimisation draw see the arc again when the terminal
// turns positive. A value that is not a number leaves the arc on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/actornodal.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TFichaArco : public TFichaLPD {
 public:
  TDAofNReal rendimiento{0.0};  // per poste, p.u.
  TDAofNReal peaje{0.0};        // per poste, USD/MWh
  TDAofNReal PMax{0.0};         // per poste, MW per line
  NReal fd = 0.0;               // p.u. per line
  NReal tRepHoras = 0.0;        // h
  bool ConsiderarPeajeEnElDespacho = true;
  bool SumarPeajeAlCDP = true;
  NReal factorPeajeCDP = 1.0;  // the share of the toll in cdp; the rest is energy income
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;

  TFichaArco() = default;
  TFichaArco(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, TDAofNReal rendimiento,
             TDAofNReal peaje, TDAofNReal PMax, NReal fd, NReal tRepHoras);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  // Scalar keys of files before 69, each the first entry of its array.
  NReal rendimientoV0_ = 0.0, peajeV0_ = 0.0, PMaxV0_ = 0.0, fdV0_ = 0.0, tRepHorasV0_ = 0.0;
};

class TArco : public TActorBiNodal {
 public:
  static constexpr const char* kNombreClase = "TArco";
  static constexpr THooksActor kHooks = TActorBiNodal::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFuenteAleatoria* Condicion_fuente = nullptr;  // not owned
  std::string Condicion_nombreBorne;
  int32_t iBorneCondicion = -1;

  TFichaArco* fichaActiva = nullptr;  // in lpd
  int32_t NLineasDisponibles = 0;     // of the pass
  TDAofNReal PMaxDisponible;          // per poste, MW, of the pass
  TDAofNReal P;                       // per poste, MW leaving A
  TDAofNReal Costo;                   // per poste, USD of toll
  TDAofNReal CostoCongestion;         // per poste, USD/MW
  int32_t NLineasSorteadas = 0;       // drawn for the step
  TDAofNReal PMaxSorteada;            // per poste, MW, drawn for the step
  int32_t ivar1 = 0;                  // first column

  TArco() = default;
  // Takes the card list (an empty one when null).
  TArco(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
        std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodoA, TNodo* nodoB, std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Brings every card's arrays to NPostes entries; refuses empty arrays,
  // efficiencies not above 0, missing nodes and a condition terminal the
  // source does not have.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;

  void SorteosDelPaso(bool sortear) override;
  // The step's capacity again from the active card's PMax, with the lines
  // the step drew (no new draw): a card changed within a step reaches the
  // next pass.
  void recalcularCapacidadDelPaso();
  // Lines times their availability as the step drew them: the step's
  // capacity of poste k is this times the card's PMax[k].
  NReal lineasEfectivasDelPaso() const { return NLineasSorteadas * factorSorteo_; }
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaArco"; }

 protected:
  const TFichaArco& ficha(const char* operacion) const;
  // The flow columns' read-back of each poste (P, PA, PB, CostoCongestion,
  // Lambda_P, cv_Spot; Costo when the toll is summed): the toll sum.
  NReal leerFlujos(const TLectorSolucion& spx, const TFichaArco& f);

 private:
  // A reference newer than the file is left unread (the archive has no
  // default for a reference): off while such a file is read.
  bool leerCondicion_ = true;
  NReal factorSorteo_ = 1.0;  // of the step's draw: 1, or fd for the expected lines
};

namespace uarcos {
// Registers TArco and TFichaArco.
void registrarClases();
void finalizarClases();
}  // namespace uarcos

}  // namespace zelbar
