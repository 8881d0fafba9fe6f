// Persistent things: the base class TCosa, the field declarations that link a
// file key to a member by type, the class registry and the owning list of
// things. The text archive (model/archivotexto.h) reads, writes and clones
// things only through these declarations.
//
// How a persistent class is written:
//
//   class TFoo : public TCosa {
//    public:
//     int32_t n = 0;                     // the default constructor is the bare
//     std::unique_ptr<TFecha> fecha;     // object reading starts from: keep it
//     TNodo* nodo = nullptr;             // zero; defaults go in the declarations
//     TFoo() = default;
//     explicit TFoo(int32_t capa) : TCosa(capa) {}     // creating in code
//     void Rec(TCosa_RecLnk& r) override {
//       TCosa::Rec(r);                                 // inherited keys first
//       r.addCampoDef("n", n, 0, 0, "100");            // from version 0, open
//       r.addCampoDef("fecha", fecha, 91, 0, "0");
//       r.addCampoDef("nodo", nodo, 0, 0, "");         // a reference to a named thing
//     }
//   };
//   registrarClase<TFoo>("TFoo");
//
// Rec must declare the same fields, of the same kinds, in the same order every
// time it runs: the first run (on the registry's prototype) builds the class's
// shared definitions, every later run only links the instance's members to
// them by position.
//
// Reading runs BeforeRead on the bare object, then the fields in order: a
// key newer than the file gets its declared default; a key the file's
// version has but the file lacks is reported on the console and keeps the
// value BeforeRead gave it. Classes rely on that rule for reading defaults
// that are not declared defaults: the node (ZonaFlucar, SpotMax, SpotMin),
// the nodal actors (Prioridad_DemSpot), the generator bases (TonCO2xMWh,
// LowCostMustRun, CleanDevelopmentMechanism), the unit cards (a one-element
// nUnidades_Instaladas), the reservoir hydro plants
// (flg_FuenteDeEscurrimientos and, for old files, hIniError), the wind farms
// (both payments, the sixteen power curves), the arc cards (the condition
// terminal) and the room (RandSeed_SincronizarAlInicioDeCadaCronica, its file
// references and the other reading defaults). One exception: a date field
// (std::unique_ptr<TFecha>) read from a file of its version always holds a
// date; missing, or not a date, with none from BeforeRead, it holds day 0.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TArchiTexto;
class TCatalogo;
class TCosa;
class TListaDeCosas;
class TFecha;
class TVectR;
class TArchiRef;
class TEvaluadorExpresionesSimples;
struct TFormatosRegionales;
struct TSumideroAdvertencias;  // model/mensajes.h

// The layout every writer produces; older files load with defaults.
inline constexpr int32_t versionArchiTexto = 170;

// Raised and handled by the archive reader only.
class ExcepcionNoSePidioElCampo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class ExcepcionResolverCampoValor : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed access to a thing-valued variable (an owned std::unique_ptr<T> or a
// non-owning T*) through a type-erased address. Storing checks the class, so
// a block or reference of an unrelated class never lands in the variable.
struct TAccesoCosa {
  TCosa* (*leer)(const void* pVar);
  // Owned variables: takes the thing when it is a T; false (and the thing
  // stays with the caller) otherwise.
  bool (*guardar)(void* pVar, std::unique_ptr<TCosa>& cosa);
  // Reference variables: points at the thing when it is a T (or at nothing
  // for null); false otherwise.
  bool (*apuntar)(void* pVar, TCosa* cosa);
};

template <class T>
const TAccesoCosa* accesoCosaPropia() {
  static const TAccesoCosa a{[](const void* p) -> TCosa* { return static_cast<const std::unique_ptr<T>*>(p)->get(); },
                             [](void* p, std::unique_ptr<TCosa>& c) -> bool {
                               auto& v = *static_cast<std::unique_ptr<T>*>(p);
                               if (!c) {
                                 v.reset();
                                 return true;
                               }
                               T* t = dynamic_cast<T*>(c.get());
                               if (!t) return false;
                               c.release();
                               v.reset(t);
                               return true;
                             },
                             nullptr};
  return &a;
}

template <class T>
const TAccesoCosa* accesoCosaRef() {
  static const TAccesoCosa a{[](const void* p) -> TCosa* { return *static_cast<T* const*>(p); }, nullptr,
                             [](void* p, TCosa* c) -> bool {
                               auto& v = *static_cast<T**>(p);
                               if (!c) {
                                 v = nullptr;
                                 return true;
                               }
                               T* t = dynamic_cast<T*>(c);
                               if (!t) return false;
                               v = t;
                               return true;
                             }};
  return &a;
}

// Where a thing read from the archive (or a resolved reference) is stored.
struct TDestinoCosa {
  void* pVar = nullptr;
  const TAccesoCosa* acceso = nullptr;

  template <class T>
  static TDestinoCosa de(std::unique_ptr<T>& v) {
    return {&v, accesoCosaPropia<T>()};
  }
  template <class T>
  static TDestinoCosa de(T*& v) {
    return {&v, accesoCosaRef<T>()};
  }
  TCosa* leer() const { return acceso->leer(pVar); }
};

// The expression evaluator of field texts together with the reference
// catalogue of the read in progress. The evaluator is made on first use, so
// an archive whose fields hold no numbers never builds one.
class TEvaluadorConCatalogo {
 public:
  explicit TEvaluadorConCatalogo(TCatalogo* catalogo_);
  ~TEvaluadorConCatalogo();
  TEvaluadorConCatalogo(const TEvaluadorConCatalogo&) = delete;
  TEvaluadorConCatalogo& operator=(const TEvaluadorConCatalogo&) = delete;

  TEvaluadorExpresionesSimples& evaluador();
  TCatalogo* catalogo;
  // The date formats of the texts evaluated: the archive's own; the calling
  // thread's formats in force when none was given.
  const TFormatosRegionales* formatos = nullptr;
  const TFormatosRegionales& formatosDeFechas() const;

 private:
  std::unique_ptr<TEvaluadorExpresionesSimples> ev_;
};

// ---------------------------------------------------------------------------
// Field definitions (shared by every thing of a class) and links (one per
// field of one thing).

enum class TTipoCampo : uint8_t {
  Integer,
  Float,
  String,
  Boolean,
  Fecha,       // std::unique_ptr<TFecha> (null allowed)
  FechaValor,  // TFecha held by value (never null)
  DAOfNInt,
  DAOfNReal,
  TVectR,  // std::unique_ptr<TVectR>
  DAOfBoolean,
  DAOfString,
  StringList,  // std::unique_ptr<TDAofString>
  Cosa,        // owned nested thing, std::unique_ptr<T>
  CosaRef,     // non-owning reference to a named thing, T*
  ArchRef,     // std::unique_ptr<TArchiRef>
  ArrayDeRegistros,
};

struct TCosa_CampoLnk;
class TCosa_RecLnk;

class TCosa_CampoDef_BASE {
 public:
  TCosa_CampoDef_BASE(TTipoCampo tipo_, std::string nombre_, int32_t desde_, int32_t hasta_,
                      std::string valorPorDefecto_)
      : tipo(tipo_),
        nombre(std::move(nombre_)),
        desde(desde_),
        hasta(hasta_),
        valorPorDefecto(std::move(valorPorDefecto_)) {}
  virtual ~TCosa_CampoDef_BASE() = default;

  // True when texto was converted into the link's variable.
  virtual bool Evaluar(TCosa_CampoLnk& lnk, TCosa& cosa, const std::string& texto, TEvaluadorConCatalogo& ev) const;
  virtual std::string formatear(const TCosa_CampoLnk& lnk) const = 0;

  const TTipoCampo tipo;
  std::string nombre;
  int32_t desde;
  int32_t hasta;  // 0: open
  std::string valorPorDefecto;
};

class TCosa_CampoDef_Stringeable : public TCosa_CampoDef_BASE {
 public:
  using TCosa_CampoDef_BASE::TCosa_CampoDef_BASE;
};

// The kinds; each pairs one variable type with its text form.
#define ZELBAR_CAMPODEF(Clase)                                               \
  class Clase : public TCosa_CampoDef_Stringeable {                          \
   public:                                                                   \
    using TCosa_CampoDef_Stringeable::TCosa_CampoDef_Stringeable;            \
    bool Evaluar(TCosa_CampoLnk& lnk, TCosa& cosa, const std::string& texto, \
                 TEvaluadorConCatalogo& ev) const override;                  \
    std::string formatear(const TCosa_CampoLnk& lnk) const override;         \
  };
ZELBAR_CAMPODEF(TCosa_CampoDef_Integer)
ZELBAR_CAMPODEF(TCosa_CampoDef_Float)
ZELBAR_CAMPODEF(TCosa_CampoDef_String)
ZELBAR_CAMPODEF(TCosa_CampoDef_Boolean)
ZELBAR_CAMPODEF(TCosa_CampoDef_Fecha)
ZELBAR_CAMPODEF(TCosa_CampoDef_FechaValor)
ZELBAR_CAMPODEF(TCosa_CampoDef_DAOfNInt)
ZELBAR_CAMPODEF(TCosa_CampoDef_DAOfNReal)
ZELBAR_CAMPODEF(TCosa_CampoDef_TVectR)
ZELBAR_CAMPODEF(TCosa_CampoDef_DAOfBoolean)
ZELBAR_CAMPODEF(TCosa_CampoDef_DAOfString)
ZELBAR_CAMPODEF(TCosa_CampoDef_StringList)
ZELBAR_CAMPODEF(TCosa_CampoDef_CosaRef)
ZELBAR_CAMPODEF(TCosa_CampoDef_ArchRef)
#undef ZELBAR_CAMPODEF

class TCosa_CampoDef_Cosa : public TCosa_CampoDef_BASE {
 public:
  using TCosa_CampoDef_BASE::TCosa_CampoDef_BASE;
  bool Evaluar(TCosa_CampoLnk& lnk, TCosa& cosa, const std::string& texto, TEvaluadorConCatalogo& ev) const override;
  std::string formatear(const TCosa_CampoLnk& lnk) const override;
};

// An array of records (TMatOfString): row k holds one text per sub-key. In
// the file: the key with the row count, then each row's sub-keys in order,
//   nEventos= 2;
//   cadena= E_Sim_FinPaso;
//   refProc= 1;
//   cadena= ...
class TCosa_CampoDef_ArrayDeRegistros : public TCosa_CampoDef_Stringeable {
 public:
  TCosa_CampoDef_ArrayDeRegistros(std::string nombre_, int32_t desde_, int32_t hasta_, TDAofString subClaves_)
      : TCosa_CampoDef_Stringeable(TTipoCampo::ArrayDeRegistros, std::move(nombre_), desde_, hasta_, "0"),
        subClaves(std::move(subClaves_)) {}
  bool Evaluar(TCosa_CampoLnk& lnk, TCosa& cosa, const std::string& texto, TEvaluadorConCatalogo& ev) const override;
  std::string formatear(const TCosa_CampoLnk& lnk) const override;
  TDAofString subClaves;
};

// The ordered definitions of one class; owned by its registry entry.
class TCosa_RecDef {
 public:
  std::vector<std::unique_ptr<TCosa_CampoDef_BASE>> campos;
};

struct TCosa_CampoLnk {
  const TCosa_CampoDef_BASE* def = nullptr;
  void* pVar = nullptr;                 // the thing's member, of the def's kind
  bool* pFlag = nullptr;                // enables the field when not null
  const TAccesoCosa* acceso = nullptr;  // Cosa and CosaRef kinds
  std::string texto;                    // scratch: last text read, defaulted or formatted

  // 0 read, 1 defaulted, -1 not in that version, -2 switched off by its flag.
  int32_t validez(int32_t version) const;
  bool evaluar(TCosa& cosa, TEvaluadorConCatalogo& ev) { return def->Evaluar(*this, cosa, texto, ev); }
  void textoDesdeVariable() { texto = def->formatear(*this); }
  void cargarDefecto() { texto = def->valorPorDefecto; }
  TDestinoCosa destino() const { return {pVar, acceso}; }
};

// The field links of one thing, built by TCosa::Rec. Each addCampoDef overload
// takes (key, member, desde, hasta (0 = open), default text [, enable flag]).
class TCosa_RecLnk {
 public:
  // Links to the definitions of an already registered class, or (recDef
  // null) builds them.
  TCosa_RecLnk(TCosa& cosa_, std::shared_ptr<TCosa_RecDef> recDef_);

  void addCampoDef(const std::string& nombre, int32_t& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, NReal& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, std::string& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, bool& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, std::unique_ptr<TFecha>& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, TFecha& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, TDAofNInt& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, TDAofNReal& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, std::unique_ptr<TVectR>& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, TDAOfBoolean& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, TDAofString& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  // A string list object (owned, may be null).
  void addCampoDef(const std::string& nombre, std::unique_ptr<TDAofString>& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  void addCampoDef(const std::string& nombre, std::unique_ptr<TArchiRef>& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr);
  // An owned nested thing, written as a block or "NIL".
  template <class T>
  requires std::derived_from<T, TCosa>
  void addCampoDef(const std::string& nombre, std::unique_ptr<T>& v, int32_t desde, int32_t hasta,
                   const std::string& porDefecto, bool* pFlag = nullptr) {
    agregar(TTipoCampo::Cosa, nombre, &v, desde, hasta, porDefecto, pFlag, accesoCosaPropia<T>(), nullptr);
  }
  // A reference to a named thing, resolved after the whole file is read.
  template <class T>
  requires std::derived_from<T, TCosa>
  void addCampoDef(const std::string& nombre, T*& v, int32_t desde, int32_t hasta, const std::string& porDefecto,
                   bool* pFlag = nullptr) {
    agregar(TTipoCampo::CosaRef, nombre, &v, desde, hasta, porDefecto, pFlag, accesoCosaRef<T>(), nullptr);
  }
  void addCampoDef_ArrayDeRegistros(const std::string& nombre, TMatOfString& v, const TDAofString& subClaves,
                                    int32_t desde, int32_t hasta, bool* pFlag = nullptr);
  // Legacy declarations that declare nothing: their keys are neither read
  // nor written.
  template <class... A>
  void addCampoDef_ArrayContado(A&&...) {}

  int32_t evaluarCampos(TCosa& cosa, TEvaluadorConCatalogo& ev);
  void actualizarTextos();
  void quitarNoValidos(int32_t version);
  int32_t Count() const { return static_cast<int32_t>(campos.size()); }

  TCosa& cosa;
  std::shared_ptr<TCosa_RecDef> recDef;
  int32_t iCampo = 0;
  bool definiendo = false;
  std::vector<TCosa_CampoLnk> campos;

 private:
  void agregar(TTipoCampo tipo, const std::string& nombre, void* pVar, int32_t desde, int32_t hasta,
               const std::string& porDefecto, bool* pFlag, const TAccesoCosa* acceso, const TDAofString* subClaves);
};

// ---------------------------------------------------------------------------
// Layers.

struct TCosaRec {
  TCosa* cosa = nullptr;
  TCosa* contenedor = nullptr;
  TListaDeCosas* lista = nullptr;
};

class TCapa {
 public:
  explicit TCapa(int32_t capa_) : capa(capa_) {}
  void agregar(TCosa* cosa, TCosa* contenedor, TListaDeCosas* lista) { registros.push_back({cosa, contenedor, lista}); }
  int32_t capa;
  std::vector<TCosaRec> registros;
};
using TListaDeCapas = std::vector<std::unique_ptr<TCapa>>;

// ---------------------------------------------------------------------------

class TCosa {
 public:
  int32_t capa = 0;
  // Legacy keys of versions 167 and 168: read, never written.
  int32_t nid = 0;
  int32_t nid_version = 0;
  bool flg_nubeseable = false;

  // The bare object: reading and the registry's prototype start from it.
  TCosa() = default;
  // A thing made in code (CreateConCapa). Its links are made when first
  // needed (writing, cloning), dropping those not written in the current
  // version; declared defaults are not applied.
  explicit TCosa(int32_t capa_) : capa(capa_) {}
  virtual ~TCosa();
  TCosa(const TCosa&) = delete;
  TCosa& operator=(const TCosa&) = delete;

  virtual void Rec(TCosa_RecLnk& r);
  // Run on the bare object before its links exist: values that declarations
  // or defaults depend on.
  virtual void BeforeRead(int32_t version, int32_t idHilo);
  // Run after every field was read: conversions of old versions, owner links.
  virtual void AfterRead(int32_t version, int32_t idHilo);
  // The reading constructor, run by the registry on a bare object.
  virtual void CreateFromText(TArchiTexto& archivo);
  // Writing and cloning only read the thing: several threads may write or
  // clone one thing at once.
  virtual void WriteToText(TArchiTexto& archivo) const;
  virtual void WriteHeadToText(TArchiTexto& archivo, const std::string& nombre) const;
  virtual void WriteTailToText(TArchiTexto& archivo) const;
  // Deep copy through the archive text (in memory): the fields valid in the
  // current version; references are left pending in catalogo.
  virtual std::unique_ptr<TCosa> Clonar(TCatalogo* catalogo, int32_t idHilo) const;
  virtual std::string InfoAdicional() const;
  virtual std::string DescClase() const;
  virtual std::string getNombre() const;
  virtual void FiltrarPorCapas(const TDAofNInt& capasActivas);
  virtual bool Validar() const;
  virtual void RegistrarFunciones(TEvaluadorExpresionesSimples& lista);
  virtual void RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista);

  // The registered name of the thing's class; an unregistered class gives its
  // C++ name.
  std::string ClassName() const;

  // The thing's links; made on first use for a thing built in code (once,
  // even when several threads write or clone the thing at the same time).
  // Null for a class that is not registered.
  TCosa_RecLnk* getRecLnk();
  const TCosa_RecLnk* getRecLnk() const;
  void ActualizarTextos();

  // Reading and writing machinery for reading constructors that do more
  // than read their links in order; k1..k2 are link positions, both included.
  void iniciarLectura(TArchiTexto& archivo);
  void leerCampos(TArchiTexto& archivo, int32_t k1, int32_t k2);
  void terminarLectura(TArchiTexto& archivo);
  void escribirCampos(TArchiTexto& archivo, int32_t k1, int32_t k2) const;

  // The thing as a whole archive text (version line, then the field "_"),
  // and back; the reader's warnings go to sumidero when one is given.
  TDAofString toLineas(int32_t idHilo) const;
  static std::unique_ptr<TCosa> CreateFromLineas(TCatalogo* catalogo, int32_t idHilo, const TDAofString& lineas,
                                                 const TSumideroAdvertencias* sumidero = nullptr);

 private:
  TCosa_RecLnk* asegurarRecLnk() const;
  // Reading (which has the thing to itself) sets recLnk_ directly; otherwise
  // it is built once, on first use.
  mutable std::once_flag recLnkHecho_;
  mutable std::unique_ptr<TCosa_RecLnk> recLnk_;
};

// The class that declares a member function: the hook declarations of actors
// and sources are checked against it at compile time.
namespace detalle_hooks {
template <class M>
struct ClaseDe;
template <class R, class C, class... A>
struct ClaseDe<R (C::*)(A...)> {
  using tipo = C;
};
template <class R, class C, class... A>
struct ClaseDe<R (C::*)(A...) const> {
  using tipo = C;
};
template <class M>
using claseDe = typename ClaseDe<M>::tipo;
}  // namespace detalle_hooks

// ---------------------------------------------------------------------------
// Class registry: process-wide, filled at start-up before any thread exists,
// read-only afterwards, so lookups take no lock. A name (ignoring case) names
// one class: registering a second one under it raises. One class may be
// registered under more names; they share its definitions, and its heads and
// tails are written with the first.

using TFabricaCosa = std::function<std::unique_ptr<TCosa>()>;
// Builds a thing from the block whose head named the class. The default is
// the bare object followed by its CreateFromText; a class may register its
// own (a reference record that yields another thing, for instance).
using TLectorCosa = std::function<std::unique_ptr<TCosa>(TArchiTexto&)>;

struct TFichaClase {
  std::string nombre;
  std::type_index clase;
  TFabricaCosa crearPrototipo;
  TLectorCosa crearDesdeTexto;
  std::shared_ptr<TCosa_RecDef> recDef;
};

void registrarClase(const std::string& nombre, std::type_index clase, TFabricaCosa crearPrototipo,
                    TLectorCosa lector = {});
template <class T>
requires std::derived_from<T, TCosa>
void registrarClase(const std::string& nombre, TLectorCosa lector = {}) {
  registrarClase(
      nombre, typeid(T), [] { return std::unique_ptr<TCosa>(new T()); }, std::move(lector));
}
// The entry with that name, ignoring case; null when none.
const TFichaClase* buscarFichaClase(const std::string& nombre);
// As buscarFichaClase, raising "ucosa.getClaseOf: Clase de Actor desconocida " + nombre.
const TFichaClase& getClaseOf(const std::string& nombre);
const TFichaClase* buscarFichaClase(std::type_index clase);
// "<CLASE_NO_REGISTRADA>" for a class not registered.
std::string nombreDeClase(std::type_index clase);

namespace ucosa {
// Creates the registry and registers TListaDeCosas; first in the start-up
// order. Neither procedure touches the search folders (model/archiref.h).
void registrarClases();
// Empties the registry.
void finalizarClases();
}  // namespace ucosa

// ---------------------------------------------------------------------------

// Owns its items. A typed list (named things, cards) says which things it
// takes in verificarItem, and every way in (Add, Insert, a replacement, reading)
// goes through it, so a typed list's accessors can trust the kind of every
// item.
class TListaDeCosas : public TCosa {
 public:
  std::string nombre;

  TListaDeCosas() = default;
  TListaDeCosas(int32_t capa_, std::string nombre_) : TCosa(capa_), nombre(std::move(nombre_)) {}

  void CreateFromText(TArchiTexto& archivo) override;
  void WriteToText(TArchiTexto& archivo) const override;
  void FiltrarPorCapas(const TDAofNInt& capasActivas) override;

  // Appends (the list owns the thing); returns its index.
  virtual int32_t Add(std::unique_ptr<TCosa> cosa);
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  TCosa* getItem(int32_t i) const { return items.at(static_cast<size_t>(i)).get(); }
  void Insert(int32_t i, std::unique_ptr<TCosa> cosa);
  // Removes the item and hands it to the caller.
  [[nodiscard]] std::unique_ptr<TCosa> Delete(int32_t i);
  void Exchange(int32_t i, int32_t j);
  // Removes every item and hands them to the caller.
  [[nodiscard]] std::vector<std::unique_ptr<TCosa>> Clear();
  void setCapacity(int32_t n) { items.reserve(static_cast<size_t>(n < 0 ? 0 : n)); }
  std::vector<TCosa*> toDAOfTCosa() const;

  // Grows whenever an item comes, goes or moves: whoever keeps an index
  // into the list can tell that it no longer holds.
  uint64_t generacion() const { return generacion_; }

 protected:
  // Raises when the list cannot hold cosa (null included); operacion names
  // the caller in the message. The base takes any thing, or null; a derived
  // list only narrows what its base takes.
  virtual void verificarItem(const TCosa* cosa, const char* operacion) const;
  // Replaces the item at i (freeing the old one).
  void reemplazar(int32_t i, std::unique_ptr<TCosa> cosa, const char* operacion);
  void huboCambio() { ++generacion_; }
  // The list's keys with the given items as its contents.
  void escribirItems(TArchiTexto& archivo, const std::vector<const TCosa*>& lista) const;

  std::vector<std::unique_ptr<TCosa>> items;  // an item may be null

 private:
  uint64_t generacion_ = 0;
};

}  // namespace zelbar
