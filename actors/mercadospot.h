// International trade: the common base of spot markets and trade contracts
// (TComercioInternacional, held in the room's list "ComercioInternacional"),
// the base of the markets priced by a source's terminal (TBaseMercadoSpot)
// and the plain spot market (TMercadoSpot).
//
// Signs. P of a poste is injected into the node: positive an import (bought),
// negative an export (sold); its cost P x price x hours is an income when
// negative.
//
// Units of a market. Its availability is that of the units of its unit card
// (type 0), like the lines of an arc, repaired in 8 hours. The step's limits
// are the count n of working units times the card's limits: drawn (n of the
// draw), forced (every unit not in maintenance) or, without draws, the
// expected ones (every unit not in maintenance times fdisp). With no working
// unit the market takes no column.
//
// Step problem (TBaseMercadoSpot, from each market's price and limits of the
// poste): one column per poste, x_k = ivar1 + k, MW
// into the node: +1 in the node's balance row of the poste, -cv h_k in the
// objective; fixed at the upper limit when the two limits are less than 1 MW
// apart, else between them. No rows.
//
// Read-back: Lambda_P = reduced cost / h_k, cv_Spot = cmg of the node -
// Lambda_P; Costo_k = P_k cv h_k, summed into cdp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/actornodal.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TComercioInternacional : public TActorUniNodal {
 public:
  static constexpr const char* kNombreClase = "TComercioInternacional";
  using TActorUniNodal::TActorUniNodal;

  std::string DescClase() const override;

 protected:
  // The card list becomes the actor's own, of its card class (a new empty
  // one when null): what the constructors and AfterRead do.
  void adoptarLpd(std::unique_ptr<TFichasLPD> l);
  // The working units of the step for a market of availability fd and
  // repair time tRep, and the factor its limits take: 1 when drawn or
  // forced, fd for the expected units without draws.
  int32_t unidadesDelPaso(bool sortear, NReal fd, NReal tRepHoras, NReal& factor, const char* operacion);
  // The column fixed at hi when lo and hi are less than 1 MW apart, else
  // bounded by them.
  static void acotar(TEscritorProblema& spx, int32_t ivar, NReal lo, NReal hi);
  // Raises, naming the actor, operacion and the step's date, without a card
  // in force.
  void exigirFicha(const TFichaLPD* ficha, const char* operacion) const;
};

// A market priced by the terminal "nombreBorne" of the source "fuente".
class TBaseMercadoSpot : public TComercioInternacional {
 public:
  static constexpr const char* kNombreClase = "TBaseMercadoSpot";

  TFuenteAleatoria* fuente = nullptr;  // not owned; required
  std::string nombreBorne;
  int32_t iBorne = -1;
  TDAofNReal Costo;                  // per poste, USD
  int32_t ivar1 = 0;                 // first column
  int32_t NMaquinasDisponibles = 0;  // working units of the step

  TBaseMercadoSpot() = default;
  // Takes the card list (an empty one of claseFicha when null).
  TBaseMercadoSpot(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                   std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TFuenteAleatoria* fuente,
                   std::string nombreBorne, std::unique_ptr<TFichasLPD> lpd, const std::string& claseFicha);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  // Refuses a market without "fuente", without a node or whose source has
  // no terminal "nombreBorne".
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  // The step problem and its read-back, as the header says, from the
  // concrete market's price and limits of each poste.
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;

 protected:
  NReal precioDeFuente() const;
  // The price (USD/MWh) and the limits (MW) of poste k.
  virtual NReal precioDelPoste(int32_t k) const = 0;
  virtual NReal limiteInferior(int32_t k) const = 0;
  virtual NReal limiteSuperior(int32_t k) const = 0;
};

class TFichaMercadoSpot : public TFichaLPD {
 public:
  NReal Pmin = 0.0;   // MW per unit, negative: export
  NReal Pmax = 0.0;   // MW per unit, positive: import
  NReal fdisp = 0.0;  // p.u.

  TFichaMercadoSpot() = default;
  TFichaMercadoSpot(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal Pmin,
                    NReal Pmax, NReal fdisp);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 private:
  NReal fdispPMin_ = 0.0, fdispPMax_ = 0.0;  // files before 16
};

class TMercadoSpot : public TBaseMercadoSpot {
 public:
  static constexpr THooksActor kHooks = TBaseMercadoSpot::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFichaMercadoSpot* fichaActiva = nullptr;          // in lpd
  NReal cv = 0.0;                                    // USD/MWh of the step
  NReal PMinDisponible = 0.0, PMaxDisponible = 0.0;  // MW

  TMercadoSpot() = default;
  TMercadoSpot(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
               std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, TFuenteAleatoria* fuente, std::string nombreBorne,
               std::unique_ptr<TFichasLPD> lpd = nullptr);

  std::string DescClase() const override;
  void PublicarVariables() override;
  // Also refuses cards with limits that are not finite or fdisp outside 0..1.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  std::string ClaseDeFicha() const override { return "TFichaMercadoSpot"; }

 protected:
  NReal precioDelPoste(int32_t) const override { return cv; }
  NReal limiteInferior(int32_t) const override { return PMinDisponible; }
  NReal limiteSuperior(int32_t) const override { return PMaxDisponible; }

 private:
  const TFichaMercadoSpot& ficha(const char* operacion) const {
    exigirFicha(fichaActiva, operacion);
    return *fichaActiva;
  }
};

namespace umercadospot {
// Registers TMercadoSpot and TFichaMercadoSpot.
void registrarClases();
void finalizarClases();
}  // namespace umercadospot

}  // namespace zelbar
