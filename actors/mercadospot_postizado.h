// A spot market whose limits and price vary from poste to poste: each poste
// has its own limits (times the working units, as a plain market's) and its
// own price terminal, and imports and exports are separate columns.
//
// Step problem (N postes; with no working unit, none):
//   I_k  ivar1 + k       import, MW, from max(lower, 0) to max(upper, 0)
//   E_k  ivar1 + N + k   export, MW, from min(lower, 0) to min(upper, 0)
// both +1 in the node's balance row of poste k; in the objective
// -(p_k + mI) h_k on I_k and -(p_k - mE) h_k on E_k, p_k the price the
// dispatch sees (capped at topeEntra when that is on). The margins are the
// card's deltaImportador and deltaExportador with activarMargenExportador,
// else 0.001 USD/MWh each, so that an import and an export in one poste
// never pay; those 0.001 margins are in the objective only, never in cdp.
// Limits less than 1 MW apart fix both columns at the upper limit's parts.
// The bounds are single-precision values, as the market has always given.
// With topeSaleActivo a poste priced at topeSale or above allows no import.
//
// Read-back: P_k = I_k + E_k; Lambda_P and cv_Spot from the import column;
// Costo at the terminal's price (not the capped one). With the exporter
// margin, an import costs e (p_k + deltaImportador), the other market
// gaining e deltaImportador, and an export is paid at the node's cmg +
// deltaExportador, the other market gaining (p_k - that) |e|.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/mercadospot.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFichaMercadoSpot_postizado : public TFichaLPD {
 public:
  NReal fdisp = 0.0;      // p.u.
  NReal tRepHoras = 0.0;  // h
  TDAofNReal Pmin;        // per poste, MW per unit
  TDAofNReal Pmax;        // per poste, MW per unit
  // TFuenteAleatoria_Borne, one per poste: the poste's price, USD/MWh.
  std::unique_ptr<TListaDeCosas> fuentesAleatoriasCostosVariablesPorPoste;
  NReal topeSale = 10000.0;  // USD/MWh
  bool topeSaleActivo = false;
  NReal topeEntra = 10000.0;  // USD/MWh
  bool topeEntraActivo = false;
  bool activarMargenExportador = false;
  NReal deltaExportador = 0.0;  // USD/MWh
  NReal deltaImportador = 0.0;  // USD/MWh

  TFichaMercadoSpot_postizado() = default;
  // The price terminals from bornes: one TFuenteAleatoria_Borne each.
  TFichaMercadoSpot_postizado(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                              NReal fdisp, NReal tRepHoras, TDAofNReal Pmin, TDAofNReal Pmax, TFuenteAleatoria* fuente,
                              const TDAofString& bornes);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
};

class TMercadoSpot_postizado : public TComercioInternacional {
 public:
  static constexpr THooksActor kHooks = TComercioInternacional::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaMercadoSpot_postizado* fichaActiva = nullptr;                 // in lpd
  TDAofNReal cv;                                                      // per poste, USD/MWh of the terminals
  TDAofNReal precioDespacho;                                          // per poste, USD/MWh the dispatch sees
  TDAofNReal Costo;                                                   // per poste, USD
  TDAofNReal otroMercado_BeneficiosImpo, otroMercado_BeneficiosExpo;  // per poste, USD
  TDAofNReal limInf, limSup;                                          // per poste, MW, of the pass
  TDAofNReal limSupSorteado;                                          // per poste, MW, of the draw
  int32_t NMaquinasDisponibles = 0;
  int32_t ivar1 = 0;  // first column; 0: none this step

  TMercadoSpot_postizado() = default;
  // Takes the card list (an empty one when null).
  TMercadoSpot_postizado(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                         std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo,
                         std::unique_ptr<TFichasLPD> lpd = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses cards whose limits or price terminals are fewer than NPostes,
  // or whose terminals their sources do not have, naming the card and key.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaMercadoSpot_postizado"; }

 private:
  const TFichaMercadoSpot_postizado& ficha(const char* operacion) const {
    exigirFicha(fichaActiva, operacion);
    return *fichaActiva;
  }
};

namespace umercadospot_postizado {
// Registers TMercadoSpot_postizado and TFichaMercadoSpot_postizado.
void registrarClases();
void finalizarClases();
}  // namespace umercadospot_postizado

}  // namespace zelbar
