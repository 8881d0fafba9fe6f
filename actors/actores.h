// The base of every actor of the electric system and its step protocol.
//
// The room drives each actor through the hooks below, in a fixed order per
// chronicle, step, pass and state point (see the room). Every hook writes
// only the actor's own share of the step problem, through TEscritorProblema,
// and reads its results through TLectorSolucion: numerics/problemalineal.h
// gives the rows' form and signs, the indices and the units the actors use.
//
// Hook lists. The room calls six hooks only on the actors whose class
// overrides them (THookActor). A class says which it overrides, explicitly:
// it extends its base's kHooks and overrides hooksDeclarados to return it,
//
//   class TMiActor : public TActorUniNodal {
//    public:
//     static constexpr THooksActor kHooks = TActorUniNodal::kHooks | THookActor::SorteosDelPaso;
//     THooksActor hooksDeclarados() const override { return kHooks; }
//     void SorteosDelPaso(bool sortear) override;
//   };
//   registrarClaseActor<TMiActor>("TMiActor");
//
// and registrarClaseActor checks at compile time that the set is exactly the
// hooks the class overrides, so a forgotten (or stale) flag fails the build.
// Nothing compares function addresses.
//
// Availability. Each unit type of the active unit card (actors/unidades.h)
// has a record in estadoUnidades; the actor classes decide when to draw
// (SorteosDelPaso) and how the working units limit their columns.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "actors/forzamientos.h"
#include "actors/unidades.h"
#include "model/chequeodatos.h"
#include "model/participemercado.h"

namespace zelbar {

class TEscritorProblema;
class TLectorSolucion;
class TFuenteAleatoria;

// The hooks the room calls only on the actors that override them.
enum class THookActor : uint32_t {
  SorteosDelPaso = 1u << 0,
  PosicionarseEnEstrellita = 1u << 1,  // and ExportarEstado, on the same actors
  EscribirOptValor = 1u << 2,
  CalcularPMediaDespachada = 1u << 3,
  EvolucionarEstado = 1u << 4,
  RequiereNuevaIteracion = 1u << 5,
};

class THooksActor {
 public:
  constexpr THooksActor() = default;
  constexpr THooksActor(THookActor h) : bits_(static_cast<uint32_t>(h)) {}  // NOLINT: a flag is a set of one
  constexpr THooksActor operator|(THooksActor o) const { return THooksActor(bits_ | o.bits_); }
  constexpr bool tiene(THookActor h) const { return (bits_ & static_cast<uint32_t>(h)) != 0; }
  constexpr bool operator==(const THooksActor&) const = default;

 private:
  constexpr explicit THooksActor(uint32_t b) : bits_(b) {}
  uint32_t bits_ = 0;
};

constexpr THooksActor operator|(THookActor a, THookActor b) { return THooksActor(a) | THooksActor(b); }

// Raised by a hook the class was asked for but does not implement.
class ELlamadaAbstracta : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TActor : public TCosaParticipeDeMercado {
 public:
  TFecha nacimiento;                                   // exists from this date (no step is excluded by it)
  TFecha muerte;                                       // no longer exists from this date (likewise)
  std::unique_ptr<TFichasLPD> lpdUnidades;             // of TFichaUnidades
  std::unique_ptr<TFichasLPD> lpdForzamientos;         // of TFichaForzamientos
  bool flg_ShowVisorMantenimientosProgramados = true;  // display only
  TFichaUnidades* fichaUnidades = nullptr;             // active card, not owned
  std::vector<TRecEstadoUnidades> estadoUnidades;      // one per unit type
  TFichaForzamientos* fichaForzamiento = nullptr;      // active card, not owned
  NReal cdp = 0.0;                                     // direct cost of the step, USD
  NReal udp = 0.0;                                     // direct utility of the step, USD
  NReal Ingreso_PorDisponibilidad = 0.0;               // USD
  NReal Ingreso_PorEnergia = 0.0;                      // USD
  bool AltaUnidades_CON_INCERTIDUMBRE = true;          // files 90 to 99 only

  static constexpr THooksActor kHooks{};
  virtual THooksActor hooksDeclarados() const { return kHooks; }

  TActor() = default;  // reading
  // Takes the unit-card list (an empty one when null) and makes an empty
  // forcing list.
  TActor(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
         std::unique_ptr<TFichasLPD> lpdUnidades);
  ~TActor() override;

  // One card dated "0" with n unit types of 1 installed unit each, none in
  // maintenance, entering with uncertainty; the list has no owner yet.
  static std::unique_ptr<TFichasLPD> crearLpdUnidadesPorDefecto(int32_t n);

  // "Nombre", TAB, "Tipo de actor", TAB, "Información adicional".
  static void escribirEncabezadoTablaActores(std::ostream& f);
  // nombre, TAB, class name, TAB, InfoAdicional.
  void escribirFilaTablaActores(std::ostream& f) const;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void FiltrarPorCapas(const TDAofNInt& capasActivas) override;
  void RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) override;
  void PublicarVariables() override;
  // Refuses inconsistent unit cards, naming the actor, the card's date and
  // what is wrong.
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;

  // --- Hooks, in slot order ---------------------------------------------
  virtual NReal PotenciaFirme() const;  // MW; abstract
  // Resets the availability of every unit type of the active card.
  virtual void InicioCronica();
  virtual void InicioDelPaso();
  virtual void SorteosDelPaso(bool sortear);  // filtered
  virtual void CalcularValoresHorarios();
  virtual void PrepararPaso();
  virtual void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires);
  // index: the actor's position in the room's actor array.
  virtual void CargarProblema(TEscritorProblema& spx, int32_t index);
  virtual void FijarCotas(TEscritorProblema& spx, int32_t index);
  virtual void LeerResultados(const TLectorSolucion& spx, int32_t index);
  virtual void CalcularPMediaDespachada();  // filtered
  virtual void FinCronica();
  // True asks for another pass of the step; nIter is the pass just solved.
  // cambio is the overriding class's own measure; the room does not read it.
  virtual bool RequiereNuevaIteracion(int32_t nIter, NReal& cambio);  // filtered; abstract
  virtual void GuardarValorMarginalDelEstado();
  virtual void AcumularValorMarginalDelEstado(NReal peso);
  virtual bool NombreVariable(int32_t ivar, std::string& nombre) const;
  virtual bool NombreRestriccion(int32_t ires, std::string& nombre) const;
  virtual void EscribirOptEstado(std::ostream& f) const;  // abstract
  virtual void EscribirOptValor(std::ostream& f) const;   // filtered; abstract
  // The actor's line: class name, ", ", nombre. Subclasses add their lines,
  // each beginning with prefijo, a label ending in "= " and a value, then an
  // empty line.
  virtual void Dump(std::ostream& f, char prefijo) const;
  virtual NReal FactorDisponibilidad(int32_t k) const;     // 1
  virtual NReal TiempoDeReparacionHoras(int32_t k) const;  // 0 hours
  virtual std::string ClaseDeFicha() const;                // abstract

  // --- Availability ---------------------------------------------------------
  void fijarParametrosDisponibilidad(int32_t k, NReal fd, NReal tRepHoras);
  // Brings record k to the active unit card and draws the step's working
  // units: independently while optimising or when the record says so, by
  // the chain otherwise. Returns nDisponibles.
  int32_t sortearDisponibles(int32_t k = 0);
  // Only while simulating, with an active forcing card whose activo is set.
  bool forzamientoActivo() const;

  // The index of terminal `borne` of `fuente`, which the actor reads under
  // its key `clave`; operacion names the caller. A name the source does not
  // have raises, naming the actor, the key, the source and the terminal,
  // before any index is kept: -1 never reaches a terminal vector, and no
  // console wait stands in for the refusal.
  int32_t resolverBorne(const TFuenteAleatoria& fuente, const std::string& borne, const char* clave,
                        const char* operacion) const;

 protected:
  // The change procedure for the unit-card list, run with the actor after
  // each change of the active unit card; none by default.
  virtual std::function<void(TCosaConNombre&)> procCambioFichaUnidades() const;
  [[noreturn]] void abstracta(const char* operacion) const;
  // The unit card in force; raises naming the actor and the step's date when
  // none is.
  TFichaUnidades& fichaUnidadesActiva(const char* operacion) const;

 private:
  void validarFichasUnidades() const;
};

// Sort comparator: 1 when a was born before b, -1 after, 0 on the same day
// number (a list sorted with it holds the newest first).
int32_t compararActoresPorNacimiento(const TActor& a, const TActor& b);

// ---------------------------------------------------------------------------
// Hook declarations checked at compile time.

// The filtered hooks that T (or a base below TActor) overrides, found from
// the class that declares each member function T sees.
template <class T>
constexpr THooksActor hooksRedefinidos() {
  using detalle_hooks::claseDe;
  THooksActor h;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::SorteosDelPaso)>, TActor>) h = h | THookActor::SorteosDelPaso;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::PosicionarseEnEstrellita)>, TCosaParticipeDeMercado>)
    h = h | THookActor::PosicionarseEnEstrellita;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::EscribirOptValor)>, TActor>) h = h | THookActor::EscribirOptValor;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::CalcularPMediaDespachada)>, TActor>)
    h = h | THookActor::CalcularPMediaDespachada;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::EvolucionarEstado)>, TCosaParticipeDeMercado>)
    h = h | THookActor::EvolucionarEstado;
  if constexpr (!std::is_same_v<claseDe<decltype(&T::RequiereNuevaIteracion)>, TActor>)
    h = h | THookActor::RequiereNuevaIteracion;
  return h;
}

// T declares exactly the hooks it overrides, and hooksDeclarados answers
// T's set (a class that extended kHooks also overrides hooksDeclarados).
template <class T>
inline constexpr bool hooksDeclaradosCompletos =
    hooksRedefinidos<T>() == T::kHooks&& detalle_hooks::claseDe<decltype(&T::hooksDeclarados)>::kHooks == T::kHooks;

// registrarClase for actor classes, after the hook check.
template <class T>
requires std::derived_from<T, TActor>
void registrarClaseActor(const std::string& nombre) {
  static_assert(hooksDeclaradosCompletos<T>,
                "the class's kHooks must name exactly the filtered hooks it overrides, and it must override "
                "hooksDeclarados to return them");
  registrarClase<T>(nombre);
}

// ---------------------------------------------------------------------------
// A named list whose items are all of class T: the room's lists of nodes,
// demands and generators. Adding anything else raises.

// The class name a typed list's messages give for T: its registered name,
// or T::kNombreClase for a base that is never registered by itself.
template <class T>
std::string nombreDeClaseDeItems() {
  const TFichaClase* f = buscarFichaClase(typeid(T));
  if (f) return f->nombre;
  if constexpr (requires { T::kNombreClase; }) return T::kNombreClase;
  return nombreDeClase(typeid(T));
}

template <class T>
requires std::derived_from<T, TCosaConNombre>
class TListaTipada : public TListaDeCosasConNombre {
 public:
  TListaTipada() = default;
  TListaTipada(int32_t capa_, const std::string& nombre_) : TListaDeCosasConNombre(capa_, nombre_) {}

  // Null only for an item put in past the list's check.
  T* getItem(int32_t i) const { return dynamic_cast<T*>(TListaDeCosas::getItem(i)); }

 protected:
  // Every way in (Add, Insert, setItem, reading) comes through here.
  void verificarItem(const TCosa* cosa, const char* operacion) const override {
    if (dynamic_cast<const T*>(cosa) != nullptr) return;
    const std::string que = cosa ? cosa->ClassName() + ", " + cosa->getNombre() : std::string("nil");
    throw std::runtime_error(ClassName() + "." + operacion + ": " + que + " no es " + nombreDeClaseDeItems<T>() +
                             " (lista " + nombre + ")");
  }
};

// ---------------------------------------------------------------------------
// An actor's main card list "lpd" seen as a list of its card class F, as
// TListaTipada is of a named list. The cards stay in the actor's own list
// (the one the file gives); building the view refuses, naming the card and
// its place, any card that is not an F of exactly the actor's card class
// (ClaseDeFicha), so the accessors can trust every card; operacion names
// the caller in that refusal.

class TFichasDelActor {
 protected:
  TFichasDelActor(TActor& dueno, bool (*esDeLaClase)(const TFichaLPD*), const char* operacion);
  void preparar(TCatalogo* catalogo, TSetFicha fichaActiva, TSetFicha fichaSiguiente, bool avisarCambio) const;
  TChequeoDatos chequeoDe(const TFichaLPD& f) const;
  void avisar(const std::string& texto) const;

  TActor& dueno_;
};

template <class F>
requires std::derived_from<F, TFichaLPD>
class TFichasDe : private TFichasDelActor {
 public:
  explicit TFichasDe(TActor& dueno, const char* operacion = "PrepararFichas")
      : TFichasDelActor(
            dueno, [](const TFichaLPD* f) { return dynamic_cast<const F*>(f) != nullptr; }, operacion) {}

  int32_t Count() const { return dueno_.lpd->Count(); }
  F* getItem(int32_t i) const { return static_cast<F*>(dueno_.lpd->getItem(i)); }

  // Checks every card's values before the run: chequeo(card, checker) raises
  // through the checker, which names the actor and the card's date, and
  // returns a warning's text or "". The first warning is given once.
  template <class Chequeo>
  void chequear(Chequeo chequeo) const {
    std::string aviso;
    for (int32_t i = 0; i < Count(); ++i) {
      const F& f = *getItem(i);
      std::string a = chequeo(f, chequeoDe(f));
      if (aviso.empty()) aviso = std::move(a);
    }
    if (!aviso.empty()) avisar(aviso);
  }

  // Expands the list over the run's horizon and binds the actor's card
  // pointers (the next card's too, when given), which it clears first: the
  // expansion frees copies they may still hold from an earlier run. With
  // avisarCambio the actor's cambioFichaPD runs after every change of card.
  void preparar(TCatalogo* catalogo, F*& fichaActiva, F** fichaSiguiente = nullptr, bool avisarCambio = false) const {
    fichaActiva = nullptr;
    if (fichaSiguiente) *fichaSiguiente = nullptr;
    TFichasDelActor::preparar(catalogo, TFichasLPD::vincular(fichaActiva),
                              fichaSiguiente ? TFichasLPD::vincular(*fichaSiguiente) : TSetFicha{}, avisarCambio);
  }
};

// ---------------------------------------------------------------------------
// Per-poste arrays of cards (lines and pipelines).

// Brings each array to n entries, each from its own last entry (one value
// stands for every poste) or cut; an empty one is refused with donde and
// its key.
void llevarArreglosAPostes(const std::string& donde,
                           std::initializer_list<std::pair<const char*, TDAofNReal*>> arreglos, size_t n);
// A dump line: prefijo, etiqueta and each entry of a (when given) after a
// blank, in fixed notation with 3 decimals, the later ones after ",".
void escribirLineaDeArreglo(std::ostream& f, char prefijo, const char* etiqueta, const TDAofNReal* a, int precision);

namespace uactores {
// TActor is never read by itself: nothing to register.
void registrarClases();
void finalizarClases();
}  // namespace uactores

}  // namespace zelbar
