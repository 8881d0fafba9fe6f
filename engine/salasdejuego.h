// The room: the root object of a scenario file (key "sala"). It owns
// everything the scenario describes (settings, network, plants, demands,
// trade, managed uses, fuels, sources, templates, scenarios, cases) and the
// run-time structures that preparation and the step machinery build on top.
//
// Loading (cargarSala) reads the file, resolves the references between the
// things it holds, fixes the file and folder names and activates one
// scenario, which drops the things of the layers that scenario leaves out.
// It never reads or changes the process's current folder: a relative file
// name in the scenario is a file of the scenario's folder (file references
// get the folder from the archive, text keys through TGlobs::dirSala), so
// rooms in different folders load at once on different threads.
//
// Ownership. Each class list owns its actors; listaDeActores is a view of
// them all (nods, dems, sums, gens, arcs, ComercioInternacional,
// UsosGestionables, in this order), as are the source views. The arrays and
// hook lists that preparation fills hold references only.
//
// Preparation (salasdejuego_preparacion.cpp). The runs call one of the two
// sequences, PrepararSimulacion or PrepararOptimizacion (with
// PrepararOptimizacion_PrimerPaso once the first step is set). The arrays,
// the order and slaving of the sources and the node lists are built once
// per room; the step length, the discount factor of one step, NPasos, the
// function catalogue, the hook lists, the solver and publishing at every
// run. A slaving wrapper takes its source's place in listaFuentes and owns
// it; FuentesReemplazadas keeps a view of the replaced sources.
//
// Step machinery (salasdejuego_paso.cpp): one operation per moment of a
// chronicle, step, pass or star, each calling one hook on the arrays or
// hook lists; ResolverPaso builds, solves and reads the step problem and
// PasadasDelPaso repeats passes. SimularPaso and OptimizarEstrella are the
// one written sequence of a simulated step and of an optimisation star: the
// runs, the benchmarks and the tests step through them, each passing what
// differs (the simulation's results row, what a star does before a solve). An infeasible step leaves the solver's dump
// ("DESPACHOINFACTIBLE.XLT") and the room's ("<date time>_dump_Variables.txt")
// in the results folder (a worker's names carry "_hilo" and its thread
// index) and raises its message; a dump that fails only leaves a console
// note.
//
// Simulation (salasdejuego_simulacion.cpp) and its result files
// (salasdejuego_resultadossim.cpp): Simular runs one room over a range of
// chronicles, SimularSala is the window's entry. The run's accumulators are
// TAcumuladores_Sim (acumuladores.h), the CO2 factors
// TCalculadorEmisionesCO2 (co2.h), the cells' number forms formasnumericas.h.
// The run results (expected cost, VaR, CVaR) are costoEsperadoSim, VaRSim
// and CVaRSim; the cost function named CF elsewhere is the globals'
// adminEstados.
//
// Where the pieces name one thing apart:
// - Hook lists come from the hooks each class declares (hooksDeclarados);
//   for a slaving wrapper the lists of PosicionarseEnEstrellita,
//   InfoCronicaStr and CostoDirectoDelPaso ask the source it drives, and
//   that of EvolucionarEstado the wrapper itself.
// - The step LP cost of the globals is TGlobs::costoLPDelPaso; the pass
//   count (nIterDelPaso) is TGlobs::cntIterPaso.
// - The room's function list is catalogoFunciones, refilled by every
//   preparation after the cards and before the state is sized;
//   RegistrarFunciones on any other evaluator hands it the catalogue's
//   functions.
// - The template reader is reached through TLectorIndicesPlantilla
//   (lectorIndicesPlantilla). A slaved source is purged through its wrapper,
//   so it keeps only the variables its templates name, like every source.
// - Diagnostics of a preparation (errRefs.txt) and of a step go to the
//   results folder, never the current folder.
// - The room's own settings are held in globs_ (the key "globs"); the
//   inherited participant pointer globs points at them, so the room reads
//   them as every actor does.
// - A list key takes any list class derived from TListaDeCosasConNombre
//   (TListNodo, TListDemanda, TListGenerador, TListFuenteAleatoria, ...);
//   AfterRead checks that every item is of the class its key holds.
// - The old keys "spots" (before version 4) and "archivoCF" (before 46) are
//   read into their own members and moved to ComercioInternacional and
//   archivoCF_ParaEnganches in AfterRead.
// - A thing kept by the active scenario that refers to a thing it drops makes
//   the activation fail, naming both and the key; the reference is cleared
//   first, so nothing is left pointing at freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/acumuladores.h"
#include "engine/casos.h"
#include "engine/co2.h"
#include "engine/escenarios.h"
#include "engine/iteradordepasozelbar.h"
#include "engine/lectorindicesplantilla.h"
#include "engine/listaplantillasvx3.h"
#include "model/archiref.h"
#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/filatexto.h"
#include "model/globs.h"
#include "model/participemercado.h"
#include "numerics/evaluadorexpresiones.h"

namespace zelbar {

// A callable handed to a step operation for the part of a run that differs,
// held by reference: taking one allocates nothing, as the step's hot path
// needs (a std::function may). The callable must outlive the call it is
// passed to; empty, nothing is called.
template <class Firma>
class TRefLlamada;

template <class R, class... A>
class TRefLlamada<R(A...)> {
 public:
  TRefLlamada() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, TRefLlamada> &&
                                              std::is_invocable_r_v<R, F&, A...>>>
  TRefLlamada(F&& f)  // NOLINT: converts from any such callable, as std::function does
      : objeto_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        llamar_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(a...); }) {}
  explicit operator bool() const { return llamar_ != nullptr; }
  R operator()(A... a) const { return llamar_(objeto_, a...); }

 private:
  void* objeto_ = nullptr;
  R (*llamar_)(void*, A...) = nullptr;
};

class TActor;
class TAdminEstados;
class TFuenteAleatoria;
class TGenerador;
class TGTer;
class TGeneradorHidraulico;
class TEscritorProblema;
class TMIPSimplex;
class TNodo;
class TCatalogoReferencias;
class TArchivoTemporal;
class TCerrojoCarpeta;

// A named list of things held by other lists: it refers to them and never
// frees them. Lookups by name take constant time.
template <class T>
class TVistaConNombre {
 public:
  explicit TVistaConNombre(std::string nombre_ = {}) : nombre(std::move(nombre_)) {}

  std::string nombre;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* getItem(int32_t i) const { return items_.at(static_cast<size_t>(i)); }
  const std::vector<T*>& items() const { return items_; }
  // The first item of that name (exact); null when none.
  T* BuscarPorNombre(const std::string& n) const {
    auto it = porNombre_.find(n);
    return it == porNombre_.end() ? nullptr : it->second;
  }
  void reservar(size_t n) {
    items_.reserve(n);
    porNombre_.reserve(n);
  }
  void Add(T* c) {
    items_.push_back(c);
    porNombre_.emplace(c->nombre, c);
  }
  // When the thing's name is taken, it becomes the first free of nombre +
  // "$1", nombre + "$2", ... (the thing keeps that name), then it is added.
  void AddConNombreUnico(T* c) {
    if (porNombre_.contains(c->nombre)) {
      const std::string base = c->nombre;
      // Every suffix below the one kept for a base is taken: names are only
      // ever added, so the search starts there.
      int32_t& k = proximoSufijo_[base];
      std::string candidato;
      do candidato = base + "$" + std::to_string(++k);
      while (porNombre_.contains(candidato));
      c->nombre = candidato;
    }
    Add(c);
  }
  void Clear() {
    items_.clear();
    porNombre_.clear();
    proximoSufijo_.clear();
  }

 private:
  std::vector<T*> items_;
  std::unordered_map<std::string, T*> porNombre_;
  std::unordered_map<std::string, int32_t> proximoSufijo_;
};

// What BuscarCosaPorNombre finds: the thing and the list that owns it (none
// for the globals).
struct TCosaEncontrada {
  TCosaConNombre* cosa = nullptr;
  const TListaDeCosasConNombre* lista = nullptr;
};

// The ordering record of one source: the records of the sources that refer
// to it (not owned) and its dependence level.
struct TFuenteRefRec {
  TFuenteAleatoria* fuente = nullptr;
  std::vector<TFuenteRefRec*> dependientes;
  int32_t nivel = 0;
};
using TFuenteRefRecs = std::vector<std::unique_ptr<TFuenteRefRec>>;

class TSalaDeJuego : public TCosaParticipeDeMercado {
 public:
  // --- Persistent keys, in declaration order --------------------------------
  std::string descripcion;
  std::unique_ptr<TGlobs> globs_;  // "globs"
  std::unique_ptr<TListaDeCosasConNombre> gens, dems, sums, nods, arcs;
  std::unique_ptr<TListaDeCosasConNombre> ComercioInternacional;  // "spots" before version 4
  std::unique_ptr<TListaDeCosasConNombre> UsosGestionables;
  std::unique_ptr<TListaDeCosasConNombre> listaFuentes;
  bool estabilizarInicio = false;
  bool RandSeed_SincronizarAlInicioDeCadaCronica = false;
  int32_t usarArchivoParaInicializarFrameInicial = 0;
  NReal MultiplicadorCF_Enganche = 1.0;
  std::unique_ptr<TArchiRef> archivoCF_ParaEnganches;  // "archivoCF" before version 46
  std::unique_ptr<TArchiRef> archivoSala_ParaEnganches;
  bool engancharConSala = false;
  std::string engancharConSala_escenario;
  std::unique_ptr<TArchiRef> archivoCFaux;
  std::unique_ptr<TListaDeCosas> enganchesContinuos, enganchesDiscretos;
  bool enganchar_promediando_desaparecidas = false;
  std::string uniformizar_promediando;  // kept with the file; no run interprets it
  bool flg_usar_enganche_mapeo = false;
  std::string enganche_mapeo;
  bool flg_IncluirPagosPotenciaYEnergiaEn_CF = false;
  std::unique_ptr<TListaDeCosasConNombre> Combustibles;
  bool usarIteradorFlucar = false;
  bool GenerarRaws = false;
  std::unique_ptr<TListaPlantillasVorpex3> PlantillasVorpex3;
  std::unique_ptr<TListaEscenarios> Escenarios;
  std::string EscenarioActivo;
  int32_t modo_Ejecucion = 0;  // kept with the file; no run reads it
  bool flg_ImprimirArchivos_Estado_Fin_Cron = false;
  std::unique_ptr<TCasosLst> Casos;

  // --- Views and run-time structures ----------------------------------------
  TVistaConNombre<TActor> listaDeActores{"Lista de Actores"};
  TVistaConNombre<TFuenteAleatoria> ListaFuentes_A, ListaFuentes_B, FuentesReemplazadas;
  // Filled by preparation: every actor (nods, dems, sums, arcs, gens,
  // ComercioInternacional, UsosGestionables), the sources in dependency
  // order, and the arrays and hook lists built from them.
  std::vector<TActor*> actores;
  std::vector<TFuenteAleatoria*> fuentes;
  std::vector<TGTer*> termicas;
  std::vector<TGeneradorHidraulico*> hidraulicas;
  std::vector<TActor*> actores_SorteosDelPaso;
  std::vector<TFuenteAleatoria*> fuentesFuncionesSinEstado, fuentesFuncionesConEstado;
  std::vector<TActor*> lstActores_PosicionarseEnEstrellita, lstActores_EscribirOptValor, lstActores_EvolucionarEstado,
      lstActores_CalcularPMediaDespachada, lstActores_RequiereNuevaIteracion;
  std::vector<TFuenteAleatoria*> lstFuentes_PosicionarseEnEstrellita, lstFuentes_InfoCronicaStr,
      lstFuentes_EvolucionarEstado, lstFuentes_CostoDirectoDelPaso;
  std::vector<TGenerador*> lstGeneradores_GradienteDeInversion;
  // The step problem and its counters: next free column, row, integer column.
  int32_t ivar = 0, ires = 0, ivae = 0;
  std::unique_ptr<TMIPSimplex> spx;
  // Tables of the other sizes the step problem took: its size follows the
  // units available (a failed unit takes its columns out), and a size met
  // before takes its table back instead of making one (from run to run too).
  std::vector<std::unique_ptr<TMIPSimplex>> spxGuardados_;
  std::unique_ptr<TIteradorDePasoZelbar> iteradorDePaso;  // with usarIteradorFlucar
  // The functions actors and sources register by name, refilled by every
  // preparation; other evaluators (the coupling's mapping) reach them through
  // RegistrarFunciones.
  std::unique_ptr<TEvaluadorExpresionesSimples> catalogoFunciones;
  // Reads the index section of a template for PublicarVariablesUsadas; none
  // until the program (or a test) gives one.
  std::shared_ptr<const TLectorIndicesPlantilla> lectorIndicesPlantilla;
  // Writes the end-of-chronicle state file of FinCronica (the simulation's
  // result files supply it).
  std::function<void(TSalaDeJuego&)> escribirArchivoEstadoFinCronica;
  // Debugging: the solved problem of time row 335 at star 1 goes to the
  // results folder. Off unless set in code.
  bool volcarProblemaDeDepuracion = false;
  int32_t nContinuas = 0, nDiscretas = 0, nAuxReales = 0, nAuxEnteras = 0;
  // Step values, USD.
  NReal CPDirecto = 0.0, CPOperativo = 0.0, UPDirectA = 0.0, PagosPorDisponibilidadDelPaso = 0.0,
        PagosAdicionalesPorEnergiaDelPaso = 0.0, CPSimplex = 0.0, CF_AlInicioDelPaso = 0.0, CFaux = 0.0;

  std::string archiSala;                // as given to cargarSala
  std::string dirSala;                  // its folder, trailing "/" ("" beside the current folder)
  std::string dirResultadosCorrida;     // trailing "/"
  std::string archiCF_Escenario;        // the active scenario's archi_CF
  TEscenario_rec* escenario = nullptr;  // selected at reading, then the active one; in Escenarios
  TSalaDeJuego* salaMaestra = nullptr;  // a worker copy's master; null in a master
  bool preparada = false;
  bool EscribirOptActores = false;

  TSalaDeJuego();  // reading
  ~TSalaDeJuego() override;

  // Loads the room of the file as thread idHilo's copy (0 for the master),
  // resolves its references, fixes its names and, when escenario is not
  // empty, activates that scenario ("__principal__": the one EscenarioActivo
  // selected). The archive's warnings go to sumidero (the process-wide sink
  // when null), and so do the room's own messages afterwards (TGlobs). Raises
  // on every failure, naming the file (and, for a block that failed, the
  // line and the cause); no room is then returned. A file that cannot be
  // read raises EErrorDeLectura, contents that make no room EDatosErroneos
  // (numerics/errores.h).
  static std::unique_ptr<TSalaDeJuego> cargarSala(int32_t idHilo, const std::string& archivo,
                                                  const std::string& escenario,
                                                  const TSumideroAdvertencias* sumidero = nullptr);
  // The same from the text of that file read before (archivo names it and
  // gives its folder and results folder): the workers of a multi-thread run
  // load the bytes the leading thread read once.
  static std::unique_ptr<TSalaDeJuego> cargarSalaDesdeTexto(int32_t idHilo, const std::string& archivo,
                                                            const std::string& texto, const std::string& escenario,
                                                            const TSumideroAdvertencias* sumidero = nullptr);

  // Makes the named scenario active and drops every source, actor and fuel
  // whose layer it leaves out (the kept ones filter their cards). Raises
  // "ActivarEscenario. ERROR: no se encuentra el escenario: " + nombre.
  void ActivarEscenario(const std::string& nombre);

  // The active scenario's future-cost function into the globals (the
  // previous one freed first when liberarAnterior). Raises EErrorDeLectura
  // when the file is missing or unreadable (the globals then keep no
  // function read from it), EEstadoIncorrecto without an active scenario.
  void cargarCF(bool liberarAnterior);

  // Sets archiSala, dirSala and dirResultadosCorrida (the work folder, or the
  // run folder + the file's base name in lower case); a base name that is
  // empty, "." or ".." raises EDatosErroneos.
  void fijarArchivoSala(const std::string& archivo);
  // dirResultadosCorrida + "CF_" + escenario + ".bin"; "__principal__" is the
  // active scenario. A name that cannot be a file name raises.
  std::string nombreArchivoCF(const std::string& escenario) const;
  // dirResultadosCorrida + the scenario file's base name + "_" + a + "_" + b
  // + ".txt"; a name that cannot be a file name raises.
  std::string nombreArchivoPlantillaExpandida(const std::string& a, const std::string& b) const;
  // "globs" (any letter case) is the globals; otherwise the first thing of
  // that name in listaDeActores, listaFuentes, FuentesReemplazadas and
  // Combustibles.
  TCosaEncontrada BuscarCosaPorNombre(const std::string& nombre) const;

  // --- Run preparation --------------------------------------------------------
  // The sequence of a simulation: a new solver, arrays, cards forward,
  // PrepararseParaSimular, state sizes, the hook lists of a simulated step
  // and publishing (only what the active templates use, when the globals say
  // so). The run has set the globals' estado to CES_SIMULANDO.
  void PrepararSimulacion();
  // The sequence of an optimisation up to its first step (estado already
  // CES_OPTIMIZANDO): arrays, cards backward, state sizes, a new future-cost
  // function holding every actor's and source's state variables, then
  // PrepararseParaOptimizar, the star and direct-cost lists and a new solver.
  // Returns nContinuas + nDiscretas; with 0 there is no function (the
  // previous one is released all the same) and nothing for a run to
  // optimise, though a star can still be stepped.
  int32_t PrepararOptimizacion();
  // Once the optimisation's first step is set: the lists of EvolucionarEstado
  // and RequiereNuevaIteracion (with the step iterator).
  void PrepararOptimizacion_PrimerPaso();

  // A 1 x 1 solver with one integer column and the naming callbacks.
  void CrearSpx();
  // spx of nf rows, nc columns and nEnteras integers, reset: the current
  // one, one kept, or a new one; the one it replaces is kept.
  void tomarSpx(int32_t nf, int32_t nc, int32_t nEnteras);
  // Every call: the step length and the discount factor of one step, the
  // globals' NPasos for the run, and the function catalogue. Once per room
  // (preparada): the actor and source arrays, source order and slaving, the
  // lists A and B, actores_SorteosDelPaso, memory and cards, references and
  // the node lists. After one that failed the room refuses to prepare again.
  void PrepararMemoriaYListados(bool esclavizarFuentes);
  void PrepararActualizadorDeFichas(bool avanzando);
  // nContinuas + nDiscretas.
  using TCosaParticipeDeMercado::DimensionarEstado;
  int32_t DimensionarEstado();
  // Reorders listaFuentes so that a source comes after every source it
  // refers to; raises on a cycle, naming its sources.
  TFuenteRefRecs ordenarFuentes();
  void asignarNivelesFuentes(TFuenteRefRecs& registros);

  // Hook lists: each empties its list and fills it again in array order.
  void CrearListas_Estrellita();
  void CrearLista_EscribirOptValor();
  void CrearLista_InfoCronicaStr();
  void CrearLista_PMediaDespachada();
  void CrearLista_GradienteDeInversion();
  void CrearLista_CostoDirectoDelPaso();
  void CrearListas_EvolucionarEstado();
  // Also makes iteradorDePaso anew (or none).
  void CrearLista_RequiereNuevaIteracion();

  void PublicarVariablesUsadas();
  void PublicarTodasLasVariables();

  // --- Step machinery -----------------------------------------------------------
  void InicioCronica();
  void InicioDelPaso();
  void SorteosDelPaso(bool sortear);
  void SorteosDelPasoOpt(bool sortear);
  void CalcularSalidasDelPaso(bool sortear);
  void ExportarEstadoFuentes(bool flag);
  void ExportarEstadoActores(bool flag);
  void CalcularValoresHorarios();
  void PrepararPaso();
  // Builds, solves and reads back the step problem; minus its objective.
  // An infeasible step raises after writing its two dumps.
  NReal ResolverPaso();
  // Loads the step problem into s, reset and of the size ResolverPaso last
  // counted; ResolverPaso solves it, a solver outside the room can too.
  void CargarProblemaDelPaso(TEscritorProblema& s);
  bool RequiereNuevaIteracion();
  // The passes of a step: PrepararPaso, antesDeResolver (when given, with
  // the pass's number from 1) and ResolverPaso, while some actor or the
  // iterator asks, up to the run's maximum (at least one pass, and no
  // question when the maximum is 0 or 1). Returns the last ResolverPaso.
  NReal PasadasDelPaso(TRefLlamada<void(int32_t)> antesDeResolver = {});
  // One simulated step at the globals' kPaso: the cards to the step's date,
  // InicioDelPaso, the draws, the future cost at the step's start, the
  // sources' outputs, the state exports, the hourly values, the passes
  // (their cost is CPSimplex, and returned), the spot prices, the mean
  // dispatched power and the investment gradients; then despachado, when
  // given (the simulation writes its results row there), and the state's
  // evolution. The caller moves to the next step.
  NReal SimularPaso(TRefLlamada<void()> despachado = {});
  // One optimisation star, at the state the caller set in the future-cost
  // function and kEstrella: the sources and actors to that state, the
  // sources' outputs (before the state exports with draws, after them
  // without), the hourly values, the passes (antesDeResolver as in
  // PasadasDelPaso) and the state's evolution. The caller values the state
  // reached.
  void OptimizarEstrella(bool conSorteos, TRefLlamada<void(int32_t)> antesDeResolver = {});
  void CalcularSpots();
  void CalcularPMediaDespachada();
  void CalcularGradientesDeInversion();
  void PosicionarseEnEstrellitaSala();
  void AcumularValorMarginalDelEstado();
  void GuardarValorMarginalDelEstado();
  void FinCronica();
  void FinSimulacion();
  void FinOptimizacion();

  // Names of the step problem's columns and rows: the first actor that
  // claims the index, else "??_x" / "??_y" and the index.
  std::string NombreColumnaSpx(int32_t ivar) const;
  std::string NombreFilaSpx(int32_t ires) const;
  // The run's state and every node, demand, generator, trade actor, arc and
  // source, into the results folder under the current date and time.
  void DumpVariables();
  // archivo goes under the results folder unless it is already a path there
  // (or absolute).
  void DumpVariablesEnArchivo(const std::string& archivo);

  // --- TCosa and participant hooks --------------------------------------------
  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void CreateFromText(TArchiTexto& archivo) override;
  void RegistrarFunciones(TEvaluadorExpresionesSimples& lista) override;
  void RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) override;
  void PublicarVariables() override;
  void EvolucionarEstado() override;
  void PrepararseParaSimular() override;
  void PrepararseParaOptimizar() override;

  // --- Simulation run and its result files --------------------------------------
  // (salasdejuego_simulacion.cpp, salasdejuego_resultadossim.cpp)
  // The auxiliary future-cost function of archivoCFaux while SimularSala
  // runs; it stands in the globals' adminEstados only while the auxiliary
  // value of the state is read.
  std::shared_ptr<TAdminEstados> CFauxiliar;
  // A master's accumulators while it simulates; a worker copy writes into
  // its master's.
  std::unique_ptr<TAcumuladores_Sim> acumuladores;
  // While a simulation writing files runs with Calcular_EmisionesCO2.
  std::unique_ptr<TCalculadorEmisionesCO2> calculadorCO2;
  // The last simulation's expected cost, VaR and CVaR at 5 %, MUSD.
  NReal costoEsperadoSim = 0.0, VaRSim = 0.0, CVaRSim = 0.0;

  // nHilos = 0 simulates all chronicles in the calling thread; any other
  // count (-1: the processors) runs TGestorSalaMH with nTareas tasks (-1:
  // one per thread). Loads archivoCFaux first
  // and releases it (and restores the formats) on every path. After the run
  // each active results template is expanded into the results folder
  // (sustituirvariablesplantilla.h); a template that fails raises.
  void SimularSala(int32_t nHilos, int32_t nTareas);
  // Chronicles kCronicaIni .. kCronicaFin (all when either is below 1);
  // returns the expected cost (MUSD). An empty range, or a future-cost
  // function that ends before the run, is refused before any file opens.
  NReal Simular(int32_t idHilo, bool escribirArchivos, int32_t kCronicaIni, int32_t kCronicaFin);
  void CalcularCF_AlInicioDelPaso();

  // The active scenario's name, refused when it cannot be part of a file
  // name.
  std::string nombreEscenarioParaArchivo(const char* quien) const;
  std::string nombreArchivoResultados(int32_t idHilo, int32_t kCronicaIni, int32_t kCronicaFin) const;
  std::string nombreArchivoSimCosto() const;
  // Creates the results folder and the results file's temporary (raising
  // with the path) and, with Calcular_EmisionesCO2, the CO2 calculator.
  std::unique_ptr<TArchivoTemporal> AbrirArchivoResultados(int32_t idHilo, int32_t kCronicaIni, int32_t kCronicaFin);
  void EscribirEncabezadoResultados(std::ostream& f) const;
  void EscribirCabezaCronica(std::ostream& f);
  // "CRONICA:" TAB the chronicle TAB "SemillaAleatoria:" TAB its base seed,
  // with no line end: how the chronicle heads of the results file and of
  // the results-file monitors begin.
  void EscribirCeldasCabezaCronica(std::ostream& f) const;
  // The four header lines of the published variables, the same at every
  // chronicle of a run: made at the first, kept until the next file opens.
  void EscribirCabezaVariables(std::ostream& f);
  // The step's row, formatted in one buffer and handed to f with one write.
  void EscribirFilaResultados(std::ostream& f);
  void EscribirFinResultados(std::ostream& f) const;
  // The current chronicle's end-of-chronicle state file.
  void EscribirArchivoEstadoFinCronica();
  // Bytes the results files of a simulation of nCronicas chronicles take on
  // disk: the results file from its header and a row of the current values
  // (the cells of a row keep their widths), the chronicle costs and the
  // end-of-chronicle states, each in whole blocks. The room is prepared for
  // simulating.
  uint64_t bytesResultadosSimulacion(int32_t nCronicas);
  // Refuses, naming both sizes and the folder, a simulation whose results
  // files would not fit in the space left in the results folder.
  void exigirEspacioParaResultados(int32_t nCronicas);
  // The same for the room's NCronicasSim before a run starts (before its
  // optimisation): prepares the room for simulating and leaves its run state
  // as it was.
  void exigirEspacioAntesDeCorrer();
  // Deletes this seed's and scenario's results files (any range and worker)
  // from the results folder; nothing else.
  void borrarArchivosVorpex();
  // Deletes this seed's and scenario's simcosto files (any number of
  // chronicles): a simulation that does not end must not leave an older
  // run's summary beside its own files.
  void borrarArchivosSimCosto();
  void ImprimirPotenciasFirmes();
  void ImprimirUnidadesDisponibles();

  // Holds the results folder while a run writes there (model/
  // archivosdecorrida.h): the first holder takes the folder's lock, refusing
  // a folder in use by another run (ECarpetaEnUso, naming its scenario
  // file), and removes what dead runs left; while it is held, further calls
  // share it. Creates the folder. A room without dirResultadosCorrida (made
  // in code) holds nothing: null.
  [[nodiscard]] std::shared_ptr<TCerrojoCarpeta> tomarCarpetaDeResultados();

  // The folder of the run's dumps and diagnostics, created when missing.
  std::string carpetaDeResultados() const;
  // base + ext for the master; a worker's carries its thread index
  // ("_hilo<N>" before ext), so rooms running at once write apart.
  std::string nombreConHilo(const std::string& base, const std::string& ext) const;

  // The actor lists with their keys, in the order of listaDeActores.
  std::vector<std::pair<const char*, TListaDeCosasConNombre*>> listasDeActores() const;
  // Fills listaDeActores from the actor lists, refusing an item of another
  // class than its list holds: reading ends with it, and a room made in
  // code calls it once its lists are filled.
  void llenarListaDeActores();

 private:
  // A reference resolved at loading: where it is held and what it named.
  struct TReferenciaResuelta {
    TCosa* referente;
    TDestinoCosa donde;
    TCosa* destino;
    std::string textoDestino;
  };

  static std::unique_ptr<TSalaDeJuego> cargarSalaDe(int32_t idHilo, const std::string& archivo,
                                                    const std::string* texto, const std::string& escenario,
                                                    const TSumideroAdvertencias* sumidero);
  void advertir(const std::string& msg) const;
  void crearListasFaltantes(int32_t idHilo);
  void resolverReferencias(TCatalogoReferencias& catalogo, const std::string& archivo);
  void verificarReferenciasTrasFiltrar(const std::string& nombreEscenario);

  // Old keys and the reading aid.
  std::unique_ptr<TListaDeCosasConNombre> spots_;
  std::unique_ptr<TArchiRef> archivoCF_;
  std::unique_ptr<TCosa> funcs_;
  const TArchiTexto* archivoEnLectura_ = nullptr;

  std::vector<TReferenciaResuelta> referenciasResueltas_;

  // The step's results row; the storage stays from row to row.
  TFilaTexto filaResultados_;
  std::string cabezaVariables_;
  std::weak_ptr<TCerrojoCarpeta> cerrojo_;
  // The cells of the current step's row, as the results file has them.
  void agregarFilaResultados(TFilaTexto& fila);

  // Preparation and step helpers.
  void prepararArreglosYListados(bool esclavizarFuentes);
  void llenarActores();
  void esclavizar(bool esclavizarFuentes);
  void resolverReferenciasDePreparacion(TCatalogoReferencias& catalogo);
  // ": <thing> (clave <key>) busca <Clase.nombre>; ..." for the first ten
  // references left unresolved.
  static std::string textoDePendientes(const TCatalogoReferencias& catalogo);
  void llenarListasDeNodos();
  void llenarCatalogoDeFunciones();
  // Dumps the failed step's problem and the room's variables; the problem's
  // file, or "" when it could not be written.
  std::string volcarPasoInfactible(const std::string& mensaje);
  void volcarProblemaResuelto();

  std::vector<TNodo*> nodos_;  // of nods, in its order
  bool preparacionFallida_ = false;
};

// A scenario or template name that goes into a file name: refused (naming
// it and quien) when it is "." or "..", or holds "/", "\" or NUL, any of
// which would take the file elsewhere.
void chequearNombreParaArchivo(const std::string& nombre, const char* quien);

// After the reading of archivo by a failed with e: raises EErrorDeLectura
// with mensaje + ": " + the first block that failed (the blocks around it
// only failed in turn), else e, and that block's line and key.
[[noreturn]] void lecturaFallida(const TArchiTexto& a, const std::exception& e, const std::string& mensaje,
                                 const std::string& archivo);

namespace usalasdejuego {
// Registers TSalaDeJuego.
void registrarClases();
void finalizarClases();
}  // namespace usalasdejuego

}  // namespace zelbar
