// Fuel demands: a flow withdrawn from one fuel node in every poste (industry,
// households, exports), from an hourly profile of the step the subclass
// fills in InicioDelPaso, raised or scaled by a source's terminal, and
// possibly left partly unserved through failure steps.
//
// Step problem. The demanded flow enters the node's balance row of each
// poste as the constant -QD (accumulated, so demands on one node add up);
// failure step j of poste i has the column F_ji = ivar1 + j·N + i (unserved
// m3/s, N postes): +1 in the node's row, -h_i·PCI_MW_por_m3s·costoFalla_j in
// the objective (costoFalla in USD per MWh of heat), bound QD_i times the
// step's depth. No rows.
//
// Preparation refuses a falla_costo shorter than falla_profundidad and
// depths outside [0, 1], naming the demand.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "actors/fuel/actornodalcombustible.h"

namespace zelbar {

class TFuenteAleatoria;

class TDemandaCombustible : public TActorUniNodalCombustible {
 public:
  static constexpr const char* kNombreClase = "TDemandaCombustible";

  TDAofNReal falla_profundidad;                    // per failure step, p.u. of the demand
  TDAofNReal falla_costo;                          // per failure step, USD/MWh of heat
  TFuenteAleatoria* fuente = nullptr;              // not owned; may be absent
  std::string nombreBorne;                         // its terminal
  TFuenteAleatoria* indiceCostoDeFalla = nullptr;  // not owned; may be absent
  std::string borneIndiceCostoDeFalla;
  bool SumarCaudalHr = false;  // the terminal adds m3/s (true) or scales the flow

  TDAofNReal CaudalHorario;  // per hour of the step, m3/s; the subclass fills it
  TDAofNReal QDBase;         // per poste, m3/s: mean of CaudalHorario
  TDAofNReal QD;             // per poste, m3/s after the source
  TDAofNReal costoFalla;     // per failure step, USD/MWh after the index
  NReal factorCostoFalla = 1.0;
  NReal factorDemanda = 1.0;
  std::vector<TDAofNReal> QF;     // per failure step and poste, m3/s unserved
  std::vector<TDAofNReal> Costo;  // per failure step and poste, USD
  int32_t kBorne = -1, kBorneIndice = -1;
  int32_t ivar1 = 0;  // first column

  TDemandaCombustible() = default;
  TDemandaCombustible(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                      std::unique_ptr<TFichasLPD> lpdUnidades, TNodoCombustible* nodo, TDAofNReal falla_profundidad,
                      TDAofNReal falla_costo);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;

  int32_t nEscalones() const { return static_cast<int32_t>(falla_profundidad.size()); }
};

}  // namespace zelbar
