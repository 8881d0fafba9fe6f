// A test room and the test actors the actor tests share.
//
// TSalaPrueba is a room made in code (engine/salasdejuego.h) that a test
// fills with its actors: preparation, the hook and node lists, the
// simulated step, the optimisation star and the step problem are the
// room's own, so a test sees an actor exactly as a run drives it. The
// fixture adds only what the runs around the room do: the step number, a
// marker ("filaDeResultados") where the simulation writes its results row,
// and the draws and stars of an optimisation step, with a marker
// ("estrella.valor") where the optimisation values the state reached
// instead of a future-cost function's value. A test that needs the future
// cost gives the room's globals one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/generadores.h"
#include "actors/gter_basico.h"
#include "actors/nodos.h"
#include "engine/salasdejuego.h"
#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "sources/fuentesaleatorias.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar::prueba {

// Registers the classes of actors/ and the test actors, once per program.
void registrarClasesDeActores();

TFecha F(int y, int m, int d, int hh = 0);

// Simulation of 2021, optimisation of 2020-2021; the globals' own defaults
// otherwise (SortearOpt on, NMAX_ITERACIONESDELPASO_SIM 4, _OPT 0).
std::unique_ptr<TGlobs> crearGlobs(const TDAofNReal& durpos);

// A unit-card list of one type from the given dates and installed counts.
std::unique_ptr<TFichasLPD> lpdUnidades(const std::vector<std::pair<TFecha, int32_t>>& instaladas);

// The keys of TActor as a file of that version holds them, indented for an
// object at the top level: layer, name, life dates, the legacy flag (with
// its value, versions 90 to 99), the unit-card list (its block, or an empty
// list), the forcing list (an empty one from 86) and the display flag.
std::string clavesDeActor(int32_t version, const std::string& nombre, const std::string& lpdUnidades = "",
                          const std::string& altaConIncertidumbre = "T");

// The keys of TActorUniNodal after those of TActor, at that version.
std::string clavesDeUniNodal(int32_t version, const std::string& nodo);

// A card block inside a card list, as a file of that version holds it (the
// card's own keys given), and a card-list block holding the blocks.
std::string bloqueFicha(int32_t version, const std::string& clase, const std::string& fecha, const std::string& claves);
std::string bloqueLista(const std::vector<std::string>& fichas);

// The thing read as `clave` from a whole archive text; references stay
// pending in cat.
template <class T>
std::unique_ptr<T> leerCosa(const std::string& texto, TCatalogoReferencias& cat, const std::string& clave = "a") {
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "prueba.txt");
  std::unique_ptr<T> c;
  a->ReadCosa(clave, c);
  return c;
}

// The archive text of a thing written under `clave`.
std::string escribirCosa(const TCosa& cosa, const std::string& clave = "a");

class TSalaPrueba {
 public:
  explicit TSalaPrueba(const TDAofNReal& durpos);
  ~TSalaPrueba();
  TSalaPrueba(const TSalaPrueba&) = delete;
  TSalaPrueba& operator=(const TSalaPrueba&) = delete;

  // Into the room's list of the actor's class (nodes, demands, arcs,
  // generators, trade, managed uses; supplies for any other actor), which owns it; the room's
  // actor array takes them in the order of its lists.
  template <class T>
  T& agregar(std::unique_ptr<T> actor) {
    T& a = *actor;
    listaPara(a).Add(std::move(actor));
    return a;
  }

  // The room's preparation for a run in the given state (CES_SIMULANDO or
  // CES_OPTIMIZANDO): a simulation's, or an optimisation's up to its first
  // step. An actor still without a forcing card gets an inactive one from
  // day 0 first, as a scenario file gives every actor.
  void preparar(TEstadoSala estado);
  // The room's InicioCronica (step 1, the cards in force).
  void inicioCronica();
  // The room's simulated step at step kPaso.
  void simularPaso(int32_t kPaso);
  // FinCronica on all actors.
  void finCronica();
  // Stars 1..nEstrellas of step kPaso, each the room's optimisation star;
  // the globals' SortearOpt says whether there are NCronicasOpt draws.
  void optimizarPaso(int32_t kPaso, int32_t nEstrellas);

  // The settings' discount rate that makes the room's discount factor of
  // one step (which preparation computes) fActPaso.
  void descontar(NReal fActPaso);

  std::string nombreColumna(int32_t k) const;
  std::string nombreFila(int32_t k) const;

  pruebas::CarpetaTemporal carpeta;  // the room's results folder
  std::unique_ptr<TSalaDeJuego> salaDeJuego;
  std::unique_ptr<TGlobs>& globs;     // the room's settings; a test may replace them
  std::vector<TActor*>& actores;      // the room's actor array, filled by preparar
  std::unique_ptr<TMIPSimplex>& spx;  // the room's step solver
  std::vector<std::string> log;
  NReal costoOperativo = 0.0;  // minus the objective of the last pass
  NReal cdpDelPaso = 0.0;      // the actors' direct costs of the last pass

 private:
  TListaDeCosasConNombre& listaPara(TActor& a);
};

// Logs every hook it is called with, prefixed by its name; declares every
// filtered hook. Its RequiereNuevaIteracion answers otraPasada.
class TRegistrador : public TActor {
 public:
  static constexpr THooksActor kHooks = TActor::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EscribirOptValor |
                                        THookActor::CalcularPMediaDespachada | THookActor::EvolucionarEstado |
                                        THookActor::RequiereNuevaIteracion;
  THooksActor hooksDeclarados() const override { return kHooks; }

  std::vector<std::string>* log = nullptr;
  bool otraPasada = false;

  TRegistrador() = default;
  TRegistrador(const std::string& nombre, std::vector<std::string>& log_);

  void InicioCronica() override;
  void InicioDelPaso() override;
  void SorteosDelPaso(bool sortear) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void CalcularValoresHorarios() override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  void CalcularPMediaDespachada() override;
  void EvolucionarEstado() override;
  void FinCronica() override;
  bool RequiereNuevaIteracion(int32_t nIter, NReal& cambio) override;
  void GuardarValorMarginalDelEstado() override;
  void AcumularValorMarginalDelEstado(NReal peso) override;
  void EscribirOptValor(std::ostream& f) const override;

 protected:
  void anotar(const std::string& que) const;
};

// Overrides every hook, as the recorder, but declares none of them: the
// room must never call a filtered hook on it.
class TSinDeclarar : public TRegistrador {
 public:
  static constexpr THooksActor kHooks{};
  THooksActor hooksDeclarados() const override { return kHooks; }
  using TRegistrador::TRegistrador;
};

// A demand that withdraws PDFija from its node in each poste, whatever its
// hourly profile; the rationing steps (depth as a fraction of PD, cost in
// USD/MWh) and the step problem are the demand's own.
class TDemandaPrueba : public TDemanda {
 public:
  TDAofNReal PDFija;

  TDemandaPrueba() = default;
  TDemandaPrueba(const std::string& nombre, TNodo* nodo, TDAofNReal PD_, TDAofNReal profundidad = {},
                 TDAofNReal costo = {});

  void PrepararPaso() override;
  // Without a cost index the declared costs, also before a step is prepared.
  NReal costoDeFalla(int32_t l) const override { return falla_costo[l]; }
};

// Injects up to PMax per working unit at precio USD/MWh; with no working
// unit it takes no column. Draws its units each step. The room lists it as
// a generator (an offer of its node); on file and in its published
// variables it is a plain nodal actor.
class TInyeccionPrueba : public TGenerador {
 public:
  static constexpr THooksActor kHooks = TGenerador::kHooks | THookActor::SorteosDelPaso;
  THooksActor hooksDeclarados() const override { return kHooks; }

  NReal precio = 0.0;
  NReal PMax = 0.0;
  bool nombrarColumnas = true;
  int32_t nDisponibles = 0;
  int32_t ivar1 = 0;  // 0: no column

  TInyeccionPrueba() = default;
  TInyeccionPrueba(const std::string& nombre, TNodo* nodo, NReal precio_, NReal PMax_,
                   std::unique_ptr<TFichasLPD> unidades = nullptr);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;
  void SorteosDelPaso(bool sortear) override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
};

// A line between two nodes, for reading tests.
class TLineaPrueba : public TActorBiNodal {
 public:
  using TActorBiNodal::TActorBiNodal;
};

// A source whose terminals hold what the test writes into them: the test
// room drives no source. preparar sizes its terminal vector.
class TFuenteFija : public TFuenteAleatoria {
 public:
  TFuenteFija() = default;
  TFuenteFija(const std::string& nombre, const TDAofString& bornes);
  void preparar(TGlobs& g);
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
};

// Builders of the actors of actors/ for the test room.
std::unique_ptr<TNodo> nuevoNodo(const std::string& nombre);
// 24 hourly values: v(h) for h = 0 .. 23.
TDAofNReal curva24(const std::function<NReal(int)>& v);
// A daily-curve demand whose cards give each date the same curve for the
// three day types; one failure step per (depth, cost).
std::unique_ptr<TDemanda01> nuevaDemanda01(const std::string& nombre, TNodo* nodo,
                                           const std::vector<std::pair<TFecha, TDAofNReal>>& fichas,
                                           TDAofNReal profundidad = {}, TDAofNReal costo = {}, int32_t nUnidades = 1);
// A basic thermal plant of nUnidades units, one card dated 0.
std::unique_ptr<TGTer_Basico> nuevaTermica(const std::string& nombre, TNodo* nodo, NReal PMax, NReal cv,
                                           NReal disp = 1.0, int32_t nUnidades = 1);
TFichaGTer_Basico& fichaDe(TGTer_Basico& g);
// An arc of nLineas lines, one card dated 0.
std::unique_ptr<TArco> nuevoArco(const std::string& nombre, TNodo* a, TNodo* b, TDAofNReal rendimiento,
                                 TDAofNReal peaje, TDAofNReal PMax, NReal fd = 1.0, int32_t nLineas = 1);
TFichaArco& fichaDe(TArco& a);
// A detailed hourly data file: the two dates, then the values, each a
// little-endian float64 (truncado: only the first bytes of that image).
void escribirDatosHorarios(const std::string& archivo, double fechaIni, double fechaFin, const TDAofNReal& valores,
                           int64_t truncado = -1);

// A folder of its own for a test's files, removed with everything in it.
class TCarpetaTemporal {
 public:
  TCarpetaTemporal();
  ~TCarpetaTemporal();
  TCarpetaTemporal(const TCarpetaTemporal&) = delete;
  TCarpetaTemporal& operator=(const TCarpetaTemporal&) = delete;
  std::string operator/(const std::string& archivo) const { return ruta + "/" + archivo; }
  std::string ruta;
};

// The actor's only forcing card: active from day 0 with those values of P.
void forzar(TActor& a, const TDAofNReal& P);

}  // namespace zelbar::prueba
