// The wind farm whose source gives the two horizontal components of the
// wind: sixteen power curves, one per compass sector (0 north, clockwise),
// each at the wind's speed times its sector's factor.
//
// Each hourly draw evaluates p = CurvasVP[s](|v| · k[s]) on the terminals
// (vx, vy), s the sector the bearing of (vx, vy) falls in and k[s] =
// fPerdidasAerodinamicas[s] · fMultV, and writes it into PotHorariaUnitaria
// at the hour of the step.
//
// Step problem: as the wind farm's (actors/parqueeolico.h), except that the
// NPostes columns are always reserved; with no turbine available they get no
// coefficient and no bound and read back as 0.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/funcsreales.h"

namespace zelbar {

class TFuenteAleatoria;

class TParqueEolico_vxy : public TGeneradorPostizador {
 public:
  static constexpr THooksActor kHooks = TGeneradorPostizador::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  static constexpr size_t kSectores = 16;
  // The sector keys from version 41, sector 0 first.
  static const std::array<const char*, kSectores> kClavesSectores;

  NReal fdisp = 0.0;                  // p.u., one turbine
  NReal tRepHoras = 0.0;              // h
  TDAofNReal fPerdidasAerodinamicas;  // one speed factor per sector
  NReal fMultV = 1.0;
  // MW of one turbine against m/s, per sector; the slots exist from
  // construction.
  std::array<std::unique_ptr<TFVectR>, kSectores> CurvasVP;
  TFuenteAleatoria* fuenteDeViento = nullptr;  // not owned
  std::string nombreBorne_vx;                  // west to east, m/s
  std::string nombreBorne_vy;                  // south to north, m/s
  NReal PagoPorEnergiaDisponible_USD_MWh = 0.0;
  NReal PagoPorEnergiaEntregada_USD_MWh = 0.0;

  TDAofNReal k;  // per sector: fPerdidasAerodinamicas · fMultV
  int32_t iBorne_vx = -1, iBorne_vy = -1;
  int32_t iResultado = -1;
  NReal VVel_x = 0.0, VVel_y = 0.0;  // m/s of the step, no multiplier
  NReal CostoDirectoDelPaso = 0.0;

  TParqueEolico_vxy() = default;
  // One curve per sector (each may be null: refused at preparation).
  TParqueEolico_vxy(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                    std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, NReal fdisp, NReal tRepHoras,
                    TDAofNReal fPerdidasAerodinamicas, NReal fMultV,
                    std::array<std::unique_ptr<TFVectR>, kSectores> curvas, TFuenteAleatoria* fuenteDeViento,
                    std::string nombreBorne_vx, std::string nombreBorne_vy);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  // Files before 40 held one curve: each sector gets its own copy.
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  void PublicarVariables() override;
  // Refuses a farm without one factor and one curve per sector or without a
  // source, unknown terminals and a source that does not draw hour by hour,
  // before registering anything.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  NReal PotenciaFirme() const override;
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

  // The function registered on the source; null before preparation.
  const TFf_xmult_ConSelectorYBuffer_vxy* funcion() const { return funcion_.get(); }

 private:
  // Keys of older files and the layout being read.
  std::unique_ptr<TFVectR> CurvaVP_;                        // files before 40
  NReal pagoEntregadaV0_ = 0.0;                             // files before 98
  NReal pagoDisponibleV98_ = 0.0, pagoEntregadaV98_ = 0.0;  // files 98 to 102
  bool leerV40_ = true, leerV41_ = true;
  std::shared_ptr<TFf_xmult_ConSelectorYBuffer_vxy> funcion_;
};

namespace uparqueeolico_vxy {
// Registers TParqueEolico_vxy.
void registrarClases();
void finalizarClases();
}  // namespace uparqueeolico_vxy

}  // namespace zelbar
