// Actors placed in the electric network: TActorNodal gives each of them the
// per-poste prices the node's spot price reads; TActorUniNodal hangs an
// actor from one node (generators, demands, trade, managed uses);
// TActorBiNodal between two (lines). None is read by itself.
//
// Read-back of a power column (leerPrecioSpot, every generator, line and
// demand): Lambda_P of the poste is the column's reduced cost over the
// poste's hours, and cv_Spot the node's cmg minus Lambda_P (for a line, the
// cmg of nodoB). An actor that cannot generate in a poste writes
// cvSpotIndisponible (10000 USD/MWh) and Lambda_P 0, which stops the node's
// merit order at it.
#pragma once

#include <cstdint>
#include <string>

#include "actors/actores.h"

namespace zelbar {

class TNodo;
class TDemandaDelNodo;

class TActorNodal : public TActor {
 public:
  TDAofNReal cv_Spot;   // per poste, USD/MWh
  TDAofNReal Lambda_P;  // per poste, USD/MWh
  // Only priority 0 demands set the node's price.
  int32_t Prioridad_DemSpot = 0;

  using TActor::TActor;

  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  virtual bool ConectadoA(const TNodo* nodo) const = 0;

  // What the node's merit order reads of the actor in poste j, MW. Virtual,
  // not a cast: the node asks it of every offer at every simulated step.
  virtual NReal potenciaOfrecida(int32_t /*j*/) const { return 0.0; }
  // The actor as a demand of the node, or nullptr.
  virtual const TDemandaDelNodo* comoDemandaDelNodo() const { return nullptr; }

  // The read-back rule for poste j of the power column ivar of the solved
  // problem; ivar < 1 (no column) is an actor unavailable in the poste.
  void leerPrecioSpot(const TLectorSolucion& spx, int32_t ivar, int32_t j, const TNodo& nodo);
};

class TActorUniNodal : public TActorNodal {
 public:
  TDAofNReal P;  // per poste, MW into the node (negative: withdrawn)
  TNodo* nodo = nullptr;
  TDAofNInt barras_flucar;     // buses in the load-flow network
  TDAofString codigos_flucar;  // element codes in the load-flow network

  TActorUniNodal() = default;
  TActorUniNodal(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                 std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  bool ConectadoA(const TNodo* otro) const override { return otro == nodo; }
  NReal potenciaOfrecida(int32_t j) const override { return P[j]; }
};

class TActorBiNodal : public TActorNodal {
 public:
  TNodo* nodoA = nullptr;  // origin
  TNodo* nodoB = nullptr;  // destination
  TDAofNReal PA;           // per poste, MW injected at nodoA (minus what is taken from it)
  TDAofNReal PB;           // per poste, MW delivered at nodoB, after losses

  TActorBiNodal();
  TActorBiNodal(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodoA, TNodo* nodoB);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  bool ConectadoA(const TNodo* otro) const override { return otro == nodoA || otro == nodoB; }
  NReal potenciaOfrecida(int32_t j) const override { return PB[j]; }
};

namespace uactornodal {
// The three bases are never read by themselves: nothing to register.
void registrarClases();
void finalizarClases();
}  // namespace uactornodal

}  // namespace zelbar
