// The pumped-storage plant: a reservoir plant that can also pump water from
// the plant downstream of it (the one whose upstream list names it) into its
// own reservoir, taking power from its node.
//
// Added to the reservoir's step problem (ceB the energy to pump one m3 at the
// pass's head, muB = 1 / (1e6 ceB) Hm3 per MWh):
//   PB_j   one per poste after the reservoir's columns, MW, in
//          [-limit, 0]: +1 in the node's balance (a withdrawal), -h_j muB in
//          the water balance (water in), +h_j muB in the minimum-outflow
//          rows; nowhere in the objective: the node prices its energy and
//          the final volume's segments credit its water (they reach up to
//          Vmax, what pumping can fill).
// Downstream, the pumped water leaves the lower plant's balance.
//
// The pumpable volume of a step is what fits between Vs_SinErogado (which
// already holds the step's own inflow) and Vmax. A card without pumping
// capacity may have no pumping efficiency; one with capacity must have it.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/hidroconembalse.h"

namespace zelbar {

class TFichaHidroConBombeo : public TFichaHidroConEmbalse {
 public:
  NReal PMaxBombeo = 0.0;  // MW
  NReal QMaxBombeo = 0.0;  // m3/s
  NReal renBombeo = 0.0;   // p.u.

  TFichaHidroConBombeo() = default;
  TFichaHidroConBombeo(int32_t capa, const TFecha& fecha) : TFichaHidroConEmbalse(capa, fecha) {}

  void Rec(TCosa_RecLnk& r) override;
  bool conCapacidadDeBombeo() const { return PMaxBombeo > 0.0 && QMaxBombeo > 0.0; }
};

class THidroConBombeo : public THidroConEmbalse {
 public:
  static constexpr THooksActor kHooks = THidroConEmbalse::kHooks;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // Read-backs of every pumped-storage plant of the process, for the message
  // of a poste that generates and pumps at once.
  static std::atomic<int32_t> cnt_dbg;

  NReal coefBombeoPorMetro = 0.0;  // MWh/m3 per m; 0 without pumping efficiency
  NReal ceB = 0.0;                 // MWh/m3 of the pass
  float caudalBombeable = 0.0f;    // m3/s
  NReal limiteBombeo = 0.0;        // MW
  TDAofNReal PBombeado;            // MW per poste, <= 0
  NReal EB = 0.0;                  // MWh pumped in the step
  NReal VBombeado = 0.0;           // Hm3
  NReal QBombeado = 0.0;           // m3/s
  NReal cva_inc = 0.0;             // USD/MWh
  int32_t ivarBombeo = 0;          // first pumping column

  using THidroConEmbalse::THidroConEmbalse;

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaHidroConBombeo"; }
  void PublicarVariables() override;
  void cambioFichaPD() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void InicioCronica() override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void CargarErogadoEnCentralAguasAbajo(int32_t fila, TEscritorProblema& spx, NReal coef,
                                        NReal valorAgua) const override;
  // Pumping may fill the reservoir up to Vmax.
  NReal volumenMaximoAlcanzable() const override;

 private:
  const TFichaHidroConBombeo& fichaBombeo() const;
  // Hm3 per MWh of pumping energy; 0 when the plant cannot pump.
  NReal muB() const { return ceB > 0.0 ? 1.0 / (ceB * 1e6) : 0.0; }
};

namespace uhidroconbombeo {
// Registers TFichaHidroConBombeo and THidroConBombeo.
void registrarClases();
void finalizarClases();
}  // namespace uhidroconbombeo

}  // namespace zelbar
