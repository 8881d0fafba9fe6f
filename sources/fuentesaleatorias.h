// Random sources: the base every inflow, wind, sun, demand or price input of
// a scenario derives from, its named output terminals and the functions that
// actors register on them.
//
// Terminal vector `bornera`, five consecutive blocks (each possibly empty):
//   RB  real terminals, one per name of NombresDeBornes_Publicados, from 0:
//       the position of a name in the list is its index in bornera;
//   Wa  noise values of the current draw;
//   X   state at the start of the step;
//   Xs  state at the end of the step (as long as X);
//   BC  one result per registered function: the record at list position p
//       writes dimSinBC() + p.
// The vector is sized once, by PrepararMemoria, and keeps its length for the
// whole run: actors resolve a terminal to an index once and then read
// bornera at that index every step. Anything that grows the layout
// (terminal names, registered functions, state dimensions) must be in place
// before that call; a registration that would add a record later raises.
//
// Index -1 means "no such terminal" and is never used to read or write the
// vector: every lookup that can fail raises, naming the source and the
// terminal, before an index is stored.
//
// The order in which the room calls a source (the same for every class):
//  1. loading; 2. ordering (a source comes after every source it
//  references, referenciaAFuente); 3. slaving (a source whose draw step is
//  neither 0 nor the step is replaced by a wrapper, sources/esclavizador.h);
//  4. PrepararMemoria and PrepararFichas (after the actors' PrepararMemoria,
//  where registrations happen), DimensionarEstado, RegistrarVariablesDeEstado,
//  PublicarVariables; 5. PrepararseParaSimular / PrepararseParaOptimizar;
//  6. InicioCronica per chronicle; 7. per simulated step: SorteosDelPaso then
//  EvaluarFuncionesRegistradas for every source, CalcularSalidasDelPaso of
//  the first list, SorteosDelPaso(true) and CalcularSalidasDelPaso of the
//  second (the sources that depend on others), cargarCostoEnSimplex while the
//  LP is loaded, EvolucionarEstado after it; 8. per state point of an
//  optimisation step the same with PosicionarseEnEstrellita in between;
//  9. destruction.
//
// Where the pieces name a thing apart:
// - Optional hooks (THookFuente) are declared by each class: it extends its
//   base's kHooks and overrides hooksDeclarados to return it, and
//   registrarClaseFuente checks at compile time that the set is exactly the
//   hooks the class overrides. The room builds its hook lists from
//   hooksDeclarados, never from function addresses. A wrapper answers with
//   its slave's, except for EvolucionarEstado, which every wrapper defines.
// - cargarCostoEnSimplex takes the step problem and the index the room
//   gives (the source's position in its array); the index is not used.
// - RegistrarFuncion appends a record unless the same function object is
//   already registered on the same terminal.
// - The sub-sampling wrapper combines its samples unless its combinaMuestras
//   is cleared (wind and photovoltaic plants clear it).
// - A registered function may be registered on several terminals (one record
//   each), so records share it (std::shared_ptr) rather than each owning it.
// - The second output pass (the room's ListaFuentes_B) holds the sources that
//   depend, directly or not, on a slaved source; a derived source recomputes
//   its output from its inputs' final values in CalcularSalidasDelPaso, so it
//   gives the same values when every source that reads another goes second.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

#include "model/chequeodatos.h"
#include "model/cosaconnombre.h"
#include "model/funcsreales.h"
#include "model/participemercado.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TEscritorProblema;
class TGlobs;
class TFichaLPD;
class TEsclavizador;
class TEsclavizadorSubMuestreado;
class TFuenteAleatoria;

// The hooks the room calls only on the sources whose class defines them.
enum class THookFuente : uint32_t {
  InfoCronicaStr = 1u << 0,
  CostoDirectoDelPaso = 1u << 1,
  PosicionarseEnEstrellita = 1u << 2,  // and ExportarEstado, on the same sources
  EvolucionarEstado = 1u << 3,
};

class THooksFuente {
 public:
  constexpr THooksFuente() = default;
  constexpr THooksFuente(THookFuente h) : bits_(static_cast<uint32_t>(h)) {}  // NOLINT: a flag is a set of one
  constexpr THooksFuente operator|(THooksFuente o) const { return THooksFuente(bits_ | o.bits_); }
  constexpr THooksFuente operator&(THooksFuente o) const { return THooksFuente(bits_ & o.bits_); }
  constexpr bool tiene(THookFuente h) const { return (bits_ & static_cast<uint32_t>(h)) != 0; }
  constexpr bool operator==(const THooksFuente&) const = default;

 private:
  constexpr explicit THooksFuente(uint32_t b) : bits_(b) {}
  uint32_t bits_ = 0;
};

constexpr THooksFuente operator|(THookFuente a, THookFuente b) { return THooksFuente(a) | THooksFuente(b); }

// Number and flag texts of the card summaries: G2 and G1 write the general
// format with 10 significant digits and at least 2 (1) exponent digits; B
// writes "-1" for true and "0" for false; N the referenced thing's name
// (empty for none).
std::string textoG2(NReal x);
std::string textoG1(NReal x);
std::string textoB(bool b);
std::string textoN(const TCosaConNombre* c);

// A function registered on one terminal; its result lands at iResultado.
class TFichaFuncion : public TCosa {
 public:
  std::shared_ptr<TFRenR> funcion;
  int32_t iBorne = -1;
  int32_t iResultado = -1;
  int32_t selector = -1;  // -1: every sample; else the poste of the samples it runs in

  TFichaFuncion() = default;
  TFichaFuncion(int32_t capa, std::shared_ptr<TFRenR> funcion, int32_t iBorne, int32_t iResultado, int32_t selector);

  // The function object the record evaluates.
  virtual const TCosa* getFuncion() const { return funcion.get(); }
  virtual NReal evaluar(const TDAofNReal& bornera) { return funcion->f(bornera[static_cast<size_t>(iBorne)]); }
};

// A function of two terminals, in that order.
class TFichaFuncion_biborne : public TFichaFuncion {
 public:
  std::shared_ptr<TFR2enR> funcion2;
  int32_t iBorneA = -1;
  int32_t iBorneB = -1;

  TFichaFuncion_biborne(int32_t capa, std::shared_ptr<TFR2enR> funcion2, int32_t iBorneA, int32_t iBorneB,
                        int32_t iResultado, int32_t selector);

  const TCosa* getFuncion() const override { return funcion2.get(); }
  NReal evaluar(const TDAofNReal& bornera) override {
    return funcion2->f(bornera[static_cast<size_t>(iBorneA)], bornera[static_cast<size_t>(iBorneB)]);
  }
};

// The registered-function records of a source, in registration order: only
// records (an entry may be empty).
class TListaFichasFuncion : public TListaDeCosas {
 public:
  using TListaDeCosas::TListaDeCosas;
  TFichaFuncion* getItem(int32_t i) const { return static_cast<TFichaFuncion*>(TListaDeCosas::getItem(i)); }

 protected:
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

class TFuenteAleatoria : public TCosaParticipeDeMercado {
 public:
  std::unique_ptr<TListaFichasFuncion> FuncionesRegistradas;
  int32_t durPasoDeSorteoEnHoras = 0;  // 0: draws at the simulation step
  std::unique_ptr<TDAofString> NombresDeBornes_Publicados;
  bool ResumirPromediando = true;
  bool combinaMuestras = false;           // set by the sub-sampling wrapper on itself
  TEsclavizador* esclavizador = nullptr;  // the wrapper in this source's place; not owned
  TDAofNReal bornera;
  TDAofNInt selectorPorIndice;  // per entry: the selector of the function writing it, -1 elsewhere
  NReal durPasoDeSorteoEnDias = 0.0;
  // The terminal values stay valid without recomputation (a source that
  // computes them once per card); cleared at card changes and chronicle starts.
  bool valoresFijados = false;
  // First and last index of each block; an empty block has last = first - 1.
  int32_t RB_primero = 0, RB_ultimo = -1;
  int32_t Wa_primero = 0, Wa_ultimo = -1;
  int32_t X_primero = 0, X_ultimo = -1;
  int32_t Xs_primero = 0, Xs_ultimo = -1;
  int32_t BC_primero = 0, BC_ultimo = -1;

  TFuenteAleatoria();
  TFuenteAleatoria(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras, bool ResumirPromediando);
  ~TFuenteAleatoria() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararseParaSimular() override;
  void PrepararseParaOptimizar() override;

  virtual void Sortear(TDAofNReal& bornera) = 0;
  virtual void ValorEsperado(TDAofNReal& bornera) = 0;
  virtual void calcularIndicesBornera();
  // Optional hooks: called only on classes that declare them.
  virtual std::string InfoCronicaStr();
  virtual NReal CostoDirectoDelPaso();
  static constexpr THooksFuente kHooks{};
  virtual THooksFuente hooksDeclarados() const { return kHooks; }
  bool defineHook(THookFuente h) const { return hooksDeclarados().tiene(h); }

  virtual void InicioCronica();
  virtual void CalcularSalidasEsperadas();
  virtual void SorteosDelPaso(bool sortear);
  virtual void EvaluarFuncionesRegistradas();
  virtual void SintetizarPaso();
  virtual void CalcularSalidasDelPaso();
  virtual int32_t dim_RB() const;
  virtual int32_t dim_Wa() const { return 0; }
  virtual int32_t dim_X() const { return 0; }
  virtual int32_t dim_BC() const;
  virtual NReal CostoEnSimplex() { return 0.0; }
  // The index of the result of `funcion` registered on the terminal; -1 when
  // none.
  virtual int32_t idBorne(const std::string& nombreBorne, const TCosa* funcion) const;
  // The index of a real terminal (letter case ignored). An unknown name writes
  // a console warning, waits for ENTER only when standard input is a
  // terminal, and gives -1: callers must treat -1 as a failure.
  virtual int32_t idBorne(const std::string& nombreBorne) const;
  virtual std::string NombreBorne(int32_t i) const;
  virtual std::string DescripcionBornera() const;
  virtual void Dump(std::ostream& f, const std::string& sangria) const;
  // True when this source reads terminals of `fuente`.
  virtual bool referenciaAFuente(const TFuenteAleatoria* fuente) const;
  virtual void setCallbackCambioFicha(std::function<void()> proc);
  // Day number of the next draw seen from the globs' current step.
  virtual double fechaProximoSorteo() const;

  int32_t dim_Xs() const { return dim_X(); }
  int32_t dimSinBC() const { return dim_RB() + dim_Wa() + dim_X() + dim_Xs(); }

  // Register a function on one or two terminals before this source's
  // PrepararMemoria; return the index in bornera of its result. An unknown
  // terminal, a null function or a new record after preparation raises.
  int32_t RegistrarFuncion(std::shared_ptr<TFRenR> funcion, const std::string& nombreBorne, int32_t selector);
  int32_t RegistrarFuncion_biborne(std::shared_ptr<TFR2enR> funcion, const std::string& nombreBorneA,
                                   const std::string& nombreBorneB, int32_t selector);
  // The wrapper whose per-sample vectors an actor needing one value per
  // sample reads; null when the samples are averaged or the source is not
  // sub-sampled by more than one hour.
  TEsclavizadorSubMuestreado* esclavizadorPorMuestra(const TGlobs& globs) const;
  // Adds −CostoEnSimplex to the objective's constant term.
  void cargarCostoEnSimplex(TEscritorProblema& spx, int32_t index);

  bool preparada() const { return preparada_; }

 protected:
  // The room's settings; raises naming the source and the operation when
  // the source was not prepared.
  TGlobs& globsPreparado(const char* operacion) const;
  // The layout text with `sangria` after each line break.
  static std::string sangrar(const std::string& texto, const std::string& sangria);
  // A card's reference names `fuente` (or the slave its wrapper drives).
  static bool esLaFuente(const TFuenteAleatoria* referida, const TFuenteAleatoria* fuente);

 private:
  int32_t buscarBorne(const std::string& nombreBorne) const;
  int32_t exigirBorne(const std::string& nombreBorne, const char* operacion) const;
  void exigirSinPreparar(const char* operacion) const;
  bool preparada_ = false;
  // Non-empty records of FuncionesRegistradas, taken at preparation: the
  // per-step evaluation walks this without casts.
  std::vector<TFichaFuncion*> funciones_;
};

// A source whose parameters come from its dated cards (the participant's
// lpd, key "lpd").
class TFuenteAleatoriaConFichas : public TFuenteAleatoria {
 public:
  TFuenteAleatoriaConFichas() = default;
  TFuenteAleatoriaConFichas(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras, bool ResumirPromediando,
                            const std::string& claseFicha);

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void FiltrarPorCapas(const TDAofNInt& capasActivas) override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void setCallbackCambioFicha(std::function<void()> proc) override;

  // The registered name of the card class.
  virtual std::string ClaseDeFicha() const = 0;

 protected:
  // Binds lpd to the room's card schedule with `activa` kept current and,
  // when conProcCambio, cambioFichaPD as the card-change procedure.
  template <class F>
  void vincularFichas(F*& activa, bool conProcCambio) {
    prepararLista(TFichasLPD::vincular(activa), conProcCambio);
  }
  // True when a card of lpd (in force or not) of class F names `fuente`
  // among the sources refs(card) gives.
  template <class F, class Refs>
  bool algunaFichaReferencia(const TFuenteAleatoria* fuente, Refs refs) const {
    if (!lpd || fuente == nullptr) return false;
    for (int32_t i = 0; i < lpd->Count(); ++i)
      if (const auto* f = dynamic_cast<const F*>(lpd->getItem(i)))
        for (const TFuenteAleatoria* r : refs(*f))
          if (esLaFuente(r, fuente)) return true;
    return false;
  }
  // Passes every card of class F, in force or not, to chequeo(card,
  // checker); the checker's refusals name the source and the card's date.
  template <class F, class Chequeo>
  void chequearFichas(Chequeo chequeo) const {
    for (int32_t i = 0; lpd && i < lpd->Count(); ++i)
      if (const auto* f = dynamic_cast<const F*>(lpd->getItem(i)))
        chequeo(*f, TChequeoDatos(ClassName() + ".PrepararFichas: " + ClaseNombre() + ", ficha del " +
                                  f->fecha.AsStrYMD()));
  }
  // The active card; raises naming the source when none is in force.
  template <class F>
  F& fichaEnVigor(F* activa, const char* operacion) const {
    if (activa == nullptr) faltaFicha(operacion);
    return *activa;
  }
  // Resolves a card's terminal on a referenced source, raising
  // "Error, borne <letra> sin definir en fuente <tipo>: <nombre>" (letra
  // empty for a single terminal) when the source or the terminal is missing.
  int32_t resolverBorne(const TFuenteAleatoria* fuente, const std::string& borne, const std::string& letra,
                        const std::string& tipo) const;

 private:
  void prepararLista(TSetFicha activa, bool conProcCambio);
  [[noreturn]] void faltaFicha(const char* operacion) const;
};

// A persisted reference to one terminal of one source; actors hold lists of
// them and resolve the index once.
class TFuenteAleatoria_Borne : public TCosa {
 public:
  TFuenteAleatoria* fuentes = nullptr;  // not owned
  std::string borne;
  int32_t iBorne = -1;  // -1 until resolved

  TFuenteAleatoria_Borne() = default;
  TFuenteAleatoria_Borne(int32_t capa, TFuenteAleatoria* fuente, std::string borne);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  // The cached index; resolves it on first use and raises naming the source,
  // the holder and the terminal when the source does not have it.
  int32_t resolverIdBorne(const TCosaConNombre& propietario);
};

// The room's list of sources (key listaFuentes): only sources (or null).
class TListFuenteAleatoria : public TListaDeCosasConNombre {
 public:
  TListFuenteAleatoria() = default;
  TListFuenteAleatoria(int32_t capa, const std::string& nombre) : TListaDeCosasConNombre(capa, nombre) {}
  TFuenteAleatoria* getItem(int32_t i) const {
    return static_cast<TFuenteAleatoria*>(TListaDeCosasConNombre::getItem(i));
  }

 protected:
  void verificarItem(const TCosa* cosa, const char* operacion) const override;
};

// ---------------------------------------------------------------------------
// Hook declarations checked at compile time.

// The optional hooks that T (or a base below TFuenteAleatoria) overrides,
// found from the class that declares each member function T sees.
template <class T>
constexpr THooksFuente hooksRedefinidosFuente() {
  using detalle_hooks::claseDe;
  THooksFuente h;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::InfoCronicaStr)>, TFuenteAleatoria>)
    h = h | THookFuente::InfoCronicaStr;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::CostoDirectoDelPaso)>, TFuenteAleatoria>)
    h = h | THookFuente::CostoDirectoDelPaso;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::PosicionarseEnEstrellita)>, TCosaParticipeDeMercado>)
    h = h | THookFuente::PosicionarseEnEstrellita;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::EvolucionarEstado)>, TCosaParticipeDeMercado>)
    h = h | THookFuente::EvolucionarEstado;
  return h;
}

// T declares exactly the hooks it overrides, and hooksDeclarados answers
// T's set.
template <class T>
inline constexpr bool hooksFuenteCompletos =
    hooksRedefinidosFuente<T>() == T::kHooks&& detalle_hooks::claseDe<decltype(&T::hooksDeclarados)>::kHooks
    == T::kHooks;

// registrarClase for source classes, after the hook check.
template <class T>
requires std::derived_from<T, TFuenteAleatoria>
void registrarClaseFuente(const std::string& nombre) {
  static_assert(hooksFuenteCompletos<T>,
                "the class's kHooks must name exactly the optional hooks it overrides, and it must override "
                "hooksDeclarados to return them");
  registrarClase<T>(nombre);
}

namespace ufuentesaleatorias {
// Registers TListFuenteAleatoria and TFuenteAleatoria_Borne.
void registrarClases();
void finalizarClases();
}  // namespace ufuentesaleatorias

}  // namespace zelbar
