// Actors placed on the fuel network, as the nodal actors are on the electric
// one but with no electric node: TActorUniNodalCombustible on one fuel node
// (supplies, fuel demands), TActorBiNodalCombustible between two (pipelines).
//
// Flows are m3/s averaged over the poste; Q, CaudalNodoA and CaudalNodoB are
// what the actor puts into a node (negative: taken from it), filled by the
// subclass when it reads its results. Node references are non-owning,
// resolved after the whole scenario is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/actores.h"

namespace zelbar {

class TNodoCombustible;
class TCombustible;

class TActorNodalCombustible : public TActor {
 public:
  static constexpr const char* kNombreClase = "TActorNodalCombustible";
  using TActor::TActor;
  virtual bool ConectadoA(const TNodoCombustible* nodo) const = 0;
};

class TActorUniNodalCombustible : public TActorNodalCombustible {
 public:
  TNodoCombustible* NodoComb = nullptr;  // not owned
  TDAofNReal Q;                          // per poste, m3/s into NodoComb

  TActorUniNodalCombustible() = default;
  TActorUniNodalCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                            std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodo);

  void Rec(TCosa_RecLnk& r) override;
  void PublicarVariables() override;
  // Refuses an actor without its node.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  bool ConectadoA(const TNodoCombustible* nodo) const override { return nodo == NodoComb; }

  // The fuel of NodoComb (the node's preparation refused a node without one).
  TCombustible& combustible() const;
};

class TActorBiNodalCombustible : public TActorNodalCombustible {
 public:
  TNodoCombustible* nodoCombustibleA = nullptr;  // origin, not owned
  TNodoCombustible* nodoCombustibleB = nullptr;  // destination, not owned
  TDAofNReal CaudalNodoA;                        // per poste, m3/s into A (minus what leaves it)
  TDAofNReal CaudalNodoB;                        // per poste, m3/s delivered at B

  TActorBiNodalCombustible() = default;
  TActorBiNodalCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                           std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodoA, TNodoCombustible* nodoB);

  void Rec(TCosa_RecLnk& r) override;
  // Refuses an actor without both nodes.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  bool ConectadoA(const TNodoCombustible* nodo) const override {
    return nodo == nodoCombustibleA || nodo == nodoCombustibleB;
  }
};

namespace uactornodalcombustible {
// Registers TActorUniNodalCombustible and TActorBiNodalCombustible.
void registrarClases();
void finalizarClases();
}  // namespace uactornodalcombustible

}  // namespace zelbar
