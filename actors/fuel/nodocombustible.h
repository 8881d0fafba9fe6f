// The fuel node: one equality row per poste in the step problem, the flow
// balance of the fuel it carries, in m3/s. The node writes no coefficient;
// its writers do (sum(a·x) + b = 0):
//   simple supply                +1 on its flow column
//   pipeline                     -1 at its origin, +rendimiento at its destination
//   fuel demand                  constant -QD (accumulated), +1 on its failure columns
//
// Read-back. The row's dual is the value of one more m3/s over the poste;
// over the poste's hours and 3600 a price per m3, over ro·PCS of the active
// card a price per joule of upper heating value, and times kJ_por_MBTU
//   cmg = -dual / h / 3600 / ro / PCS · kJ_por_MBTU   [USD/MBTU]
// (USD per MBTU of upper heating value, published so).
//
// Preparation refuses a node without fuel and a fuel with a card whose ro,
// PCI or PCS is not positive: every conversion divides by them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actors/actores.h"

namespace zelbar {

class TCombustible;

class TNodoCombustible : public TActor {
 public:
  TCombustible* combustible = nullptr;  // not owned
  int32_t ires = 0;                     // first row
  TDAofNReal cmg;                       // per poste, USD/MBTU

  TNodoCombustible() = default;
  TNodoCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                   std::unique_ptr<TFichasLPD> lpdUnidades, TCombustible* combustible);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreRestriccion(int32_t i, std::string& nombre) const override;

  // The node's fuel; raises naming the node when it has none.
  TCombustible& combustibleDelNodo() const;
};

namespace unodocombustible {
// Registers TNodoCombustible.
void registrarClases();
void finalizarClases();
}  // namespace unodocombustible

}  // namespace zelbar
