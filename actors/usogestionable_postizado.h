// A managed (shiftable) share of a demand, held in the room's list
// "UsosGestionables": in each poste the share fdpp of the demand's power is
// taken from it and served by this actor instead, which may move it among
// the step's postes as long as the step's energy stays the same; each MWh
// served in poste k is worth uvpp[k].
//
// Step problem (N postes, x_k = ivar1 + k, pdpp MW served in poste k):
//   -1 in the node's balance row of poste k, whose constant gets pgpp[k]
//   back (the demand withdrew it); +h_k uvpp[k] in the objective (the
//   utility, also the step's udp, which the room adds into UPDirectA);
//   one equality row, sum h_k x_k = E, the managed energy of the step.
// Read-back: P = pgpp - pdpp (positive where managed use leaves a poste),
// Lambda_P and cv_Spot from x_k.
//
// The demand is read when the step is prepared: the room's demands come
// before its managed uses, so its power of the step is known.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/actornodal.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TDemanda;

class TFichaUsoGestionable_postizado : public TFichaLPD {
 public:
  TDAofNReal fdpp;  // per poste, p.u. of the demand's power
  TDAofNReal uvpp;  // per poste, USD/MWh

  TFichaUsoGestionable_postizado() = default;
  TFichaUsoGestionable_postizado(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                                 TDAofNReal fdpp, TDAofNReal uvpp);

  void Rec(TCosa_RecLnk& r) override;
  std::string InfoAdicional() const override;
};

class TUsoGestionable_postizado : public TActorUniNodal {
 public:
  static constexpr const char* kNombreClase = "TUsoGestionable_postizado";

  TDemanda* Demanda = nullptr;                            // not owned
  TFichaUsoGestionable_postizado* fichaActiva = nullptr;  // in lpd
  TDAofNReal pgpp;                                        // per poste, MW taken from the demand
  TDAofNReal pdpp;                                        // per poste, MW served
  NReal energiaDelPaso = 0.0;                             // MWh
  int32_t ivar1 = 0, ires1 = 0;

  TUsoGestionable_postizado() = default;
  // Takes the card list (an empty one when null).
  TUsoGestionable_postizado(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                            std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TDemanda* demanda = nullptr,
                            std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Extends each card's arrays to NPostes from their last entry (0 for an
  // empty one); refuses a use without node or demand and shares outside
  // 0..1 or values that are not finite, naming the card and the key.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  std::string ClaseDeFicha() const override { return "TFichaUsoGestionable_postizado"; }

 private:
  void adoptarLpd(std::unique_ptr<TFichasLPD> l);
};

namespace uusogestionable_postizado {
// Registers TUsoGestionable_postizado and its card.
void registrarClases();
void finalizarClases();
}  // namespace uusogestionable_postizado

}  // namespace zelbar
