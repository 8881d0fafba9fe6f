// The generator bases, the upstream-plant list of hydro plants and the
// room's list of generators.
//
// - TGenerador: what every generator carries for emission and investment
//   studies, and the investment gradient of a simulated step.
// - TGeneradorPostizador: plants whose available power comes hour by hour
//   (wind, solar) and is condensed into postes, by the mean of each poste's
//   hours or by the hour drawn for it.
// - TGeneradorHidraulico: the operations through which hydro plants in
//   cascade couple their water balances. A plant's outflow columns are its
//   NRestriccionesErogado() columns from ivar1 on and, right after them, its
//   spill columns (NPostes of them when QTminPorPoste(), else one); its water
//   balance is its first row, ires1. Each plant sets both when it counts its
//   columns and rows.
// - TGTer: thermal plants, with their own card list and the firm-power
//   cells.
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

#include "actors/actores.h"
#include "actors/actornodal.h"

namespace zelbar {

class TEscritorProblema;
class TLectorSolucion;
class TFuenteAleatoria;

// An integer column's value as read back: the integer part of value + 0.2,
// so a count the solver leaves a little below an integer keeps it.
inline int32_t enteroLeido(NReal v) { return static_cast<int32_t>(std::trunc(v + 0.2)); }

// The fuel-price index of a thermal card as files hold it: from version 6
// a source ("indicePreciosPorCombustible") and its terminal
// ("bornePreciosPorCombustible"); before 6 a source alone, read and
// dropped. The archive has no default for a reference, so the later link is
// off while an older file is read. A card holds one and calls it from its
// Rec, BeforeRead and AfterRead.
class TIndicePreciosDeFicha {
 public:
  void rec(TCosa_RecLnk& r, TFuenteAleatoria*& indice, std::string& borne);
  void antesDeLeer(int32_t version, TFuenteAleatoria*& indice);
  void despuesDeLeer(int32_t version, TFuenteAleatoria*& indice, std::string& borne);

 private:
  TFuenteAleatoria* indiceV0_ = nullptr;
  bool leerIndice_ = true;
};

class TGenerador : public TActorUniNodal {
 public:
  static constexpr const char* kNombreClase = "TGenerador";

  NReal TonCO2xMWh = 0.0;      // t/MWh
  bool LowCostMustRun = true;  // as a file without the key reads
  bool CleanDevelopmentMechanism = false;
  // The room asks CalcularGradienteDeInversion after each simulated step of
  // the generators that set it.
  bool flg_CalcularGradienteDeInversion = false;
  NReal EnergiaPorCmg = 0.0;  // USD: the step's energy at the node's marginal cost
  NReal GradInv = 0.0;        // p.u.

  using TActorUniNodal::TActorUniNodal;
  TGenerador(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
             std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, NReal TonCO2xMWh, bool LowCostMustRun,
             bool CleanDevelopmentMechanism, bool flg_CalcularGradienteDeInversion);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;

  virtual void CalcularGradienteDeInversion();
  // TAB and the available units of type 0 on the active unit card, then the
  // line end.
  virtual void EscribirNUnidades(std::ostream& f) const;

 protected:
  // The fuel-price index of a card (source and terminal name), resolved
  // when the cards are prepared: -1 without a source; an unknown terminal
  // raises.
  int32_t resolverIndicePrecios(const TFuenteAleatoria* fuente, const std::string& borne, const char* operacion) const;
  // The step's price factor of that index: 1 without a source, else the
  // terminal's value. A periodic card's copy gets its source only after the
  // cards were prepared (iBorne still -1): it is resolved at first use.
  NReal factorDePrecios(const TFuenteAleatoria* fuente, const std::string& borne, int32_t& iBorne) const;

  // The step's available units of type 0: all installed ones under a
  // forcing or the run's force-availability setting, a draw when sortear,
  // else all installed ones derated by disp (plenas false).
  struct TDisponiblesDelPaso {
    int32_t n = 0;
    bool plenas = true;
  };
  TDisponiblesDelPaso disponiblesDelPaso(bool sortear, NReal disp, NReal tRepHoras);

  // Whether some forcing card of the list is active; with nP > 0, an active
  // one giving fewer than nP values of "P" is refused, naming its date.
  bool revisarForzamientos(int32_t nP, const char* operacion) const;
  // Refuses a card value that must be above 0, naming the card's date and
  // the key.
  void exigirPositivo(const TFichaLPD& ficha, const char* clave, NReal valor, const char* operacion,
                      const char* porque) const;
  // A list of TFuenteAleatoria_Borne under key clave (of the card ficha, or
  // of the plant when null), one per poste: a shorter list, an item naming
  // no source and an unknown terminal are refused; the items' terminal
  // indexes are kept.
  void revisarBornesPorPoste(const TListaDeCosas* lista, const char* clave, const TFichaLPD* ficha,
                             const char* operacion) const;
  // The current value of item i's terminal (resolved at first use).
  NReal valorDeBorne(const TListaDeCosas& lista, int32_t i) const;
  // Raises: no card is in force, naming the actor and the step's date.
  [[noreturn]] void sinFichaEnVigor(const char* operacion) const;
  // The read-back of a step with no unit available: no power, no dual, the
  // offer at cvSpotIndisponible, no cost or payment.
  void leerSinUnidadesDisponibles();
  // Lambda_P and cv_Spot of poste j of a plant whose units have a minimum,
  // from its power column x and capacity row fila, with a units running:
  // the marginal value of the poste's power limit, (reduced cost of x -
  // multiplier of fila) / h, >= 0 when the limit binds, and cmg minus it;
  // with none running, Lambda_P 0 and the offer at costoParada (the mean
  // cost at full power). A forced plant's capacity rows are empty, and fila
  // 0 says there is none: the reduced cost of x alone.
  void leerPrecioConMinimo(const TLectorSolucion& spx, int32_t j, int32_t x, int32_t fila, int32_t a,
                           NReal costoParada);
  // (Σ P·h) / H of the step.
  NReal potenciaMediaDelPaso() const;
};

class TGeneradorPostizador : public TGenerador {
 public:
  bool flg_RestarParaPostizado = false;  // the hourly power leaves the hourly net demand
  bool postizarPromediando = true;       // mean of the poste's hours; else its drawn hour
  TDAofNReal PotHorariaUnitaria;         // per hour, MW of one unit; the subclass fills it
  TDAofNReal PotHoraria;                 // per hour, MW
  TDAofNReal PotenciaGenerable;          // per poste, MW
  NReal EnergiaGenerable = 0.0;          // MWh of the step
  int32_t NMaqsDisponibles = 0;          // set by the subclass
  int32_t ivar1 = 0;                     // first injection column; 0 when none
  bool conColumnas = false;              // the injections have coefficients and bounds

  using TGenerador::TGenerador;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void InicioDelPaso() override;
  void CalcularValoresHorarios() override;
  void PrepararPaso() override;

 protected:
  // What the wind and photovoltaic plants share: an hourly source, one
  // injection column per poste into the node, at no cost, bounded by the
  // poste's available power.

  // Refuses a source whose draw step is not one hour (draws at the step
  // count when aceptaPasoDelSorteo and the step is exactly 1 h): the text
  // is the class's lead followed by the plant, the source and its step.
  void exigirSorteoHorario(const TFuenteAleatoria& fuente, const char* encabezado, bool aceptaSorteoDelPaso) const;
  // Each poste takes its drawn hour when the source is sub-sampled sample by
  // sample (its wrapper then stops combining them), else the mean of its
  // hours.
  void elegirPostizado(const TFuenteAleatoria& fuente);
  // Installed minus maintenance of unit type 0, or a draw with fd and tRep.
  int32_t unidadesDelPaso(bool sortear, bool forzado, NReal fd, NReal tRepHoras);

  void contarInyecciones(int32_t& ivar);
  void cargarInyecciones(TEscritorProblema& spx) const;
  // 0 <= P_j <= min(PotenciaGenerable[j], tope), fixed at 0 when the poste
  // has no power.
  void fijarCotasInyecciones(TEscritorProblema& spx, NReal tope = std::numeric_limits<NReal>::infinity()) const;
  // P, Lambda_P, cv_Spot and both incomes (energies times the payments);
  // without columns all 0 and cv_Spot cvSpotIndisponible.
  void leerInyecciones(const TLectorSolucion& spx, NReal pagoDisponible, NReal pagoEntregada);
  bool nombrarInyeccion(int32_t ivar, std::string& s) const;
  // The lines of the postes' available power.
  void dumpPotenciaGenerable(std::ostream& f, char prefijo) const;
};

class TListaCentralesAguasArriba;

class TGeneradorHidraulico : public TGenerador {
 public:
  TDAofNReal Dual_QErogadoMin;  // per poste
  // Tail-water rise dh(QE) = caQE·QE + cbQE·QE², held at dhMax past QEMax.
  NReal caQE = 0.0, cbQE = 0.0;
  NReal QEMax = 1e30, dhMax = 1e30;
  int32_t ivar1 = 0;  // first outflow column
  int32_t ires1 = 0;  // the water balance row

  using TGenerador::TGenerador;

  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;

  virtual NReal CotaActual() const;      // abstract
  virtual NReal CotaDeDescarga() const;  // abstract
  // Number of the plant's outflow columns before its spill.
  virtual int32_t NRestriccionesErogado() const;
  // Copies the plant's outflow into row fila of a downstream water balance:
  // minus coef times each outflow column's coefficient in the plant's own
  // balance, and the same times valorAgua into the objective when it is
  // above 0.
  virtual void CargarErogadoEnCentralAguasAbajo(int32_t fila, TEscritorProblema& spx, NReal coef,
                                                NReal valorAgua) const;
  // Called on every hydro plant after all actors loaded the step problem and
  // before the bounds: the outflows of the plants upstream.
  virtual void CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t index);  // abstract
  virtual NReal CalcularDhRedQE(NReal QE) const;
  virtual TGeneradorHidraulico* CentralLagoDescarga() const;  // abstract
  // True when the spill is one column per poste.
  virtual bool QTminPorPoste() const;  // abstract

  // With cbQE >= -eps the curve has no maximum: QEMax and dhMax 1e30.
  void fijarCoeficientesDhQE(NReal caQE, NReal cbQE);

 protected:
  // What the reservoir and run-of-river plants do alike.

  // Units in service in the step and what each one gives: all of them at
  // full rating when forced or when availability is imposed, a draw when
  // sortear, else all derated by fDispo.
  struct TUnidadesDelPaso {
    int32_t n = 0;
    NReal potencia = 0.0, caudal = 0.0;  // MW, m3/s per unit
  };
  TUnidadesDelPaso unidadesDelPaso(bool sortear, bool forzado, NReal Pmax_Gen, NReal Qmax_Turb, NReal fDispo);
  // The card list "lpd" after reading: an empty one when the file had none,
  // owned by this plant and of its card class.
  void ajustarListaDeFichas();
  // The outflows of the plants upstream into the water balance; an entry
  // without a plant is refused naming the card f.
  void cargarErogadosAguasArriba(TEscritorProblema& spx, const TFichaLPD& f, const TListaCentralesAguasArriba& lista,
                                 NReal valorAgua) const;
  // The auxiliary real i of star k, refused naming the class and metodo
  // when m lacks it (the name is built only then: stars call this).
  NReal& auxiliarEstrella(const std::shared_ptr<TMatOfNReal>& m, int32_t i, int32_t k, const char* metodo) const;
};

// An upstream plant and the share of its outflow that reaches this plant.
class TFichaCentralAguasArriba : public TCosa {
 public:
  TGeneradorHidraulico* central = nullptr;  // not owned
  NReal coef = 0.0;

  TFichaCentralAguasArriba() = default;
  TFichaCentralAguasArriba(int32_t capa, TGeneradorHidraulico* central, NReal coef);

  void Rec(TCosa_RecLnk& r) override;
};

class TListaCentralesAguasArriba : public TListaDeCosas {
 public:
  using TListaDeCosas::TListaDeCosas;
  TFichaCentralAguasArriba* getItem(int32_t i) const {
    return static_cast<TFichaCentralAguasArriba*>(TListaDeCosas::getItem(i));
  }
  // Files of version 2 or older are refused.
  void CreateFromText(TArchiTexto& archivo) override;

 protected:
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

// Thermal plants: the concrete plant's card list under "lpd".
class TGTer : public TGenerador {
 public:
  using TGenerador::TGenerador;

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;

  // Header cells of line kLinea (0 the name, 1 "[MW]", later "PFirme") and
  // the step's cell of the firm-power files.
  virtual void EscribirEncabezadoPFirme(std::ostream& f, int32_t kLinea) const;
  virtual void EscribirPFirme(std::ostream& f) const;

 protected:
  // Plants whose state is one discrete variable of the future cost, at
  // index ixd of the room's state space.
  int32_t ixd = -1;
  // The state space's current value of that variable; the room without a
  // future cost (or without the variable) is refused, naming operacion.
  int32_t& valorDeEstado(const char* operacion) const;
  // The future cost at the end of the step with the variable moved by s,
  // minus that at the current state, discounted over one step (USD).
  NReal deltaCFDelPaso(int32_t s, const char* operacion) const;
  // A room simulated without a future cost has no state space to write to.
  bool hayEstado() const;

  // The read-back of the power columns from ivar1 of a plant of units of
  // PMax each (nSinPotencia counted when PMax is 0): P, the offer price,
  // below 0.001 MW no unit and no cost, else the units dispatched and the
  // poste's cost at cv, summed into cdp and their highest count into
  // maxNMaqs; returns the step's energy, MWh.
  NReal leerPostesPorUnidad(const TLectorSolucion& spx, int32_t ivar1, NReal PMax, int32_t nSinPotencia, NReal cv,
                            TDAofNInt& NMaqsDespachadas, TDAofNReal& Costo, int32_t& maxNMaqs);
};

// The room's list of generators (key "gens").
using TListGenerador = TListaTipada<TGenerador>;

namespace ugeneradores {
// Registers TListGenerador, TListaCentralesAguasArriba and
// TFichaCentralAguasArriba; the bases are never read by themselves.
void registrarClases();
void finalizarClases();
}  // namespace ugeneradores

}  // namespace zelbar
