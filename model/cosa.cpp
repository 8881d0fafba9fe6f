/*
 * Keeps the registry of persistent classes and uses each class's list of fields to read, evaluate,
 * format and write its objects as text. Registering a class runs Rec on a prototype to build a
 * shared definition; later an object runs Rec again to tie that definition, by position, to its
 * own variables. Reading goes through iniciarLectura, leerCampos and terminarLectura in that
 * order, while writing walks the links that are valid for the current version. A class must be
 * registered before its objects are used, since without an entry there are no links and the fields
 * are passed over. Lists read and write a count and their items instead.
 */
#include "model/cosa.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "model/archiref.h"
#include "model/archivotexto.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "numerics/matreal.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// Registry.

namespace {

// The maps hold positions in fichas, not pointers. The entries live behind unique_ptr, so a
// TFichaClase pointer handed out by a lookup survives later registrations, but not vaciar.
struct TRegistro {
  std::vector<std::unique_ptr<TFichaClase>> fichas;
  std::unordered_map<std::string, size_t> porNombre;  // lower case -> its entry
  std::unordered_map<std::type_index, size_t> porClase;

  // The three go together: a position left in either map would point into an empty vector.
  void vaciar() {
    fichas.clear();
    porNombre.clear();
    porClase.clear();
  }
};

// Built on first use, so a caller that runs during static initialisation still finds it made. The
// maps carry no lock: registering and emptying must not overlap with lookups from another thread.
TRegistro& registro() {
  static TRegistro r;
  return r;
}

std::string nombreCpp(const std::type_info& t) {
  int estado = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &estado);
  // The demangler returns a buffer from malloc, or null when it fails; then the raw name is used,
  // and freeing null does nothing.
  std::string s = (estado == 0 && d) ? d : t.name();
  std::free(d);
  // Drop namespaces, but not inside template arguments.
  size_t corte = std::string::npos;
  // Only a "::" outside angle brackets moves corte, and the last one wins. In
  // "zelbar::TLista<zelbar::TCosa>" the first "::" is at 6, so corte is 8; the second lies at
  // depth 1, and the result is "TLista<zelbar::TCosa>".
  int profundidad = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '<') ++profundidad;
    if (s[i] == '>') --profundidad;
    if (profundidad == 0 && s[i] == ':' && s[i + 1] == ':') corte = i + 2;
  }
  return corte == std::string::npos ? s : s.substr(corte);
}

}  // namespace

// The registry is touched only in the last lines, once the entry is complete, so a refused name or
// an exception from the factory or from Rec leaves it as it was.
void registrarClase(const std::string& nombre, std::type_index clase, TFabricaCosa crearPrototipo, TLectorCosa lector) {
  TRegistro& reg = registro();
  // Heads are looked up ignoring case, so a second class of the same name
  // would never be built: refused rather than shadowed.
  const std::string clave = minusculasASCII(nombre);
  if (auto previa = reg.porNombre.find(clave); previa != reg.porNombre.end())
    throw std::runtime_error("registrarClase: ya hay una clase registrada como " + reg.fichas[previa->second]->nombre +
                             "; no se puede registrar otra como " + nombre);
  auto ficha = std::make_unique<TFichaClase>(TFichaClase{nombre, clase, crearPrototipo, std::move(lector), nullptr});
  // Without a reader of its own the class gets the ordinary one: a new object from the factory
  // that reads its own fields.
  if (!ficha->crearDesdeTexto) {
    ficha->crearDesdeTexto = [crearPrototipo](TArchiTexto& a) {
      std::unique_ptr<TCosa> c = crearPrototipo();
      c->CreateFromText(a);
      return c;
    };
  }
  // A class may be registered under several names. The later ones share the first one's
  // definition, so Rec is not run again to define the fields.
  auto previa = reg.porClase.find(clase);
  if (previa != reg.porClase.end()) {
    ficha->recDef = reg.fichas[previa->second]->recDef;
  } else {
    std::unique_ptr<TCosa> prototipo = crearPrototipo();
    // The null definition puts the link object in defining mode, so this Rec creates the field
    // definitions. The links point into the prototype and die with it; only the shared recDef is
    // kept.
    TCosa_RecLnk r(*prototipo, nullptr);
    prototipo->Rec(r);
    ficha->recDef = r.recDef;
  }
  const size_t k = reg.fichas.size();
  reg.fichas.push_back(std::move(ficha));
  reg.porNombre.emplace(clave, k);
  // emplace leaves an existing key alone, so a class with several names stays tied to its first
  // one. Heads are written with that name, while a lookup by name finds any of them.
  reg.porClase.emplace(clase, k);
}

const TFichaClase* buscarFichaClase(const std::string& nombre) {
  const TRegistro& reg = registro();
  auto it = reg.porNombre.find(minusculasASCII(nombre));
  return it == reg.porNombre.end() ? nullptr : reg.fichas[it->second].get();
}

// The lookup for callers that cannot go on without the class: it throws where buscarFichaClase
// returns null.
const TFichaClase& getClaseOf(const std::string& nombre) {
  const TFichaClase* f = buscarFichaClase(nombre);
  if (!f) throw std::runtime_error("ucosa.getClaseOf: Clase de Actor desconocida " + nombre);
  return *f;
}

const TFichaClase* buscarFichaClase(std::type_index clase) {
  const TRegistro& reg = registro();
  auto it = reg.porClase.find(clase);
  return it == reg.porClase.end() ? nullptr : reg.fichas[it->second].get();
}

std::string nombreDeClase(std::type_index clase) {
  const TFichaClase* f = buscarFichaClase(clase);
  return f ? f->nombre : "<CLASE_NO_REGISTRADA>";
}

namespace ucosa {
// The search folders belong to the application, which may have set them up
// before the classes are registered: neither procedure touches them.
void registrarClases() {
  // Emptying first lets this run again without its own names being refused as duplicates. It also
  // drops whatever others registered, so it has to come before them.
  registro().vaciar();
  registrarClase<TListaDeCosas>("TListaDeCosas");
}
void finalizarClases() { registro().vaciar(); }
}  // namespace ucosa

// ---------------------------------------------------------------------------

TEvaluadorConCatalogo::TEvaluadorConCatalogo(TCatalogo* catalogo_) : catalogo(catalogo_) {}
TEvaluadorConCatalogo::~TEvaluadorConCatalogo() = default;

// Formats set on this evaluator win; otherwise the ones in force at the moment of the call are
// used, not those of the moment it was built.
const TFormatosRegionales& TEvaluadorConCatalogo::formatosDeFechas() const {
  return formatos ? *formatos : formatosEnVigor();
}

// Made at the first request and then kept, so the fields evaluated later work with the same set of
// variables.
TEvaluadorExpresionesSimples& TEvaluadorConCatalogo::evaluador() {
  if (!ev_) ev_ = std::make_unique<TEvaluadorExpresionesSimples>(true);
  return *ev_;
}

// ---------------------------------------------------------------------------
// Field kinds.

namespace {

// The cast is not checked: T must be the type that addCampoDef tied to the field's kind, such as
// int32_t for Integer. agregar keeps kind and definition in step, and the macro further down fixes
// the type of each kind.
template <class T>
T& var(TCosa_CampoLnk& l) {
  return *static_cast<T*>(l.pVar);
}
template <class T>
const T& var(const TCosa_CampoLnk& l) {
  return *static_cast<const T*>(l.pVar);
}

// The count goes before the elements: {1, 2, 3} gives "[3| 1, 2, 3]" and an empty array "[0| ]".
// The readers compare that count with the elements, so the two must agree.
template <class T, class F>
std::string textoDeArray(const std::vector<T>& a, F elemento) {
  std::string s = "[" + IntToStr(static_cast<int64_t>(a.size())) + "| ";
  for (size_t k = 0; k < a.size(); ++k) {
    if (k > 0) s += ", ";
    s += elemento(a[k]);
  }
  s += "]";
  return s;
}

// Only a missing date is written "0"; day 0 is a date like any other and
// reads back from its text.
std::string textoDeFecha(const TFecha* f) { return f ? f->AsStr() : "0"; }

// The value of a numeric text that did not evaluate.
constexpr NReal kSinValor = -11111111;

// A real array text; raises naming the element that does not convert or is
// not finite, or the count that does not match the elements.
void leerReales(TDAofNReal& a, const std::string& t) {
  StrToDAOfNReal(a, t);
  for (size_t k = 0; k < a.size(); ++k)
    if (!std::isfinite(a[k]))
      throw std::runtime_error("el elemento número " + std::to_string(k + 1) + " no es un número finito");
}

// The evaluator gives a name that nothing assigned the value 0: a number
// field holding only such a name ("NaN", "inf", a misspelt name) is refused
// rather than read as 0.
void exigirNoEsNombreSuelto(const std::string& t, TEvaluadorExpresionesSimples& ev) {
  // Only a lone name, with at most one sign before it, is looked up. "-NaN" loses its sign and is
  // refused unless a variable has that name; "1e5" starts with a digit and "a+1" holds an
  // operator, so both go on to the evaluator. An empty text also passes.
  std::string_view s = TrimVista(t);
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s = TrimVista(s.substr(1));
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s.front())) || s.front() == '_')) return;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return;
  if (!ev.buscarVariable(std::string(s))) throw std::runtime_error("\"" + std::string(s) + "\" no es un número");
}

std::string realDeArray(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 10); }

std::unique_ptr<TCosa_CampoDef_BASE> crearDef(TTipoCampo tipo, const std::string& n, int32_t desde, int32_t hasta,
                                              const std::string& d, const TDAofString* subClaves) {
  // There is no default case, so a compiler can warn when a new kind lacks its line here; the
  // throw below catches a value outside the enumeration.
  switch (tipo) {
    case TTipoCampo::Integer:
      return std::make_unique<TCosa_CampoDef_Integer>(tipo, n, desde, hasta, d);
    case TTipoCampo::Float:
      return std::make_unique<TCosa_CampoDef_Float>(tipo, n, desde, hasta, d);
    case TTipoCampo::String:
      return std::make_unique<TCosa_CampoDef_String>(tipo, n, desde, hasta, d);
    case TTipoCampo::Boolean:
      return std::make_unique<TCosa_CampoDef_Boolean>(tipo, n, desde, hasta, d);
    case TTipoCampo::Fecha:
      return std::make_unique<TCosa_CampoDef_Fecha>(tipo, n, desde, hasta, d);
    case TTipoCampo::FechaValor:
      return std::make_unique<TCosa_CampoDef_FechaValor>(tipo, n, desde, hasta, d);
    case TTipoCampo::DAOfNInt:
      return std::make_unique<TCosa_CampoDef_DAOfNInt>(tipo, n, desde, hasta, d);
    case TTipoCampo::DAOfNReal:
      return std::make_unique<TCosa_CampoDef_DAOfNReal>(tipo, n, desde, hasta, d);
    case TTipoCampo::TVectR:
      return std::make_unique<TCosa_CampoDef_TVectR>(tipo, n, desde, hasta, d);
    case TTipoCampo::DAOfBoolean:
      return std::make_unique<TCosa_CampoDef_DAOfBoolean>(tipo, n, desde, hasta, d);
    case TTipoCampo::DAOfString:
      return std::make_unique<TCosa_CampoDef_DAOfString>(tipo, n, desde, hasta, d);
    case TTipoCampo::StringList:
      return std::make_unique<TCosa_CampoDef_StringList>(tipo, n, desde, hasta, d);
    case TTipoCampo::Cosa:
      return std::make_unique<TCosa_CampoDef_Cosa>(tipo, n, desde, hasta, d);
    case TTipoCampo::CosaRef:
      return std::make_unique<TCosa_CampoDef_CosaRef>(tipo, n, desde, hasta, d);
    case TTipoCampo::ArchRef:
      return std::make_unique<TCosa_CampoDef_ArchRef>(tipo, n, desde, hasta, d);
    // This kind takes the keys of a row in place of a default text. leerRegistros and
    // escribirRegistros walk those keys; a null subClaves gives rows without cells.
    case TTipoCampo::ArrayDeRegistros:
      return std::make_unique<TCosa_CampoDef_ArrayDeRegistros>(n, desde, hasta, subClaves ? *subClaves : TDAofString{});
  }
  throw std::logic_error("crearDef: tipo de campo desconocido");
}

}  // namespace

// Evaluar has two ways to fail. Returning false means that the text gave no value, which
// leerCampos reports before going on; an exception stops the reading, and leerCampos adds the
// field, file and line to it. This base version leaves the variable alone and succeeds.
bool TCosa_CampoDef_BASE::Evaluar(TCosa_CampoLnk&, TCosa&, const std::string&, TEvaluadorConCatalogo&) const {
  return true;
}

bool TCosa_CampoDef_Integer::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo& ev) const {
  exigirNoEsNombreSuelto(t, ev.evaluador());
  return ev.evaluador().evaluar_NInt(var<int32_t>(l), t);
}
std::string TCosa_CampoDef_Integer::formatear(const TCosa_CampoLnk& l) const { return IntToStr(var<int32_t>(l)); }

// "1/0" or "0/0" evaluate; a value that is not finite would reach the
// solver as silently wrong numbers, so it is refused.
bool TCosa_CampoDef_Float::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo& ev) const {
  NReal& x = var<NReal>(l);
  exigirNoEsNombreSuelto(t, ev.evaluador());
  if (!ev.evaluador().evaluar_NReal(x, t)) return false;
  if (std::isfinite(x)) return true;
  // The evaluator wrote straight into the object's variable, so the infinity or NaN is already
  // there; it is replaced before the throw, so that whoever catches the exception does not find
  // it.
  x = kSinValor;
  throw std::runtime_error("el valor no es un número finito");
}
std::string TCosa_CampoDef_Float::formatear(const TCosa_CampoLnk& l) const {
  return FloatToStrF(var<NReal>(l), TFloatFormat::ffGeneral, 10, 10);
}

bool TCosa_CampoDef_String::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  // Stored as it comes, without evaluation: "2+2" stays a text of three characters.
  var<std::string>(l) = t;
  return true;
}
std::string TCosa_CampoDef_String::formatear(const TCosa_CampoLnk& l) const { return var<std::string>(l); }

bool TCosa_CampoDef_Boolean::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo& ev) const {
  // The lower-case copy serves only to recognise the words; any other text goes to the evaluator
  // with its own case, since it may be an expression. " Verdadero " becomes "1", and an empty or
  // blank text counts as false.
  const std::string recortado = Trim(t);
  const std::string m = minusculasASCII(recortado);
  std::string s = recortado;
  if (m.empty() || m == "f" || m == "false" || m == "falso")
    s = "0";
  else if (m == "t" || m == "true" || m == "verdadero" || m == "v")
    s = "1";
  return ev.evaluador().evaluar_Boolean(var<bool>(l), s);
}
std::string TCosa_CampoDef_Boolean::formatear(const TCosa_CampoLnk& l) const { return var<bool>(l) ? "1" : "0"; }

// A text that is no date is refused with the reason, not left to surface
// later as a missing date.
bool TCosa_CampoDef_Fecha::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo& ev) const {
  // The new date is complete before the assignment, so a text that is refused leaves the previous
  // date in place.
  var<std::unique_ptr<TFecha>>(l) = std::make_unique<TFecha>(TFecha::CreateDesdeString(t, ev.formatosDeFechas()));
  return true;
}
std::string TCosa_CampoDef_Fecha::formatear(const TCosa_CampoLnk& l) const {
  return textoDeFecha(var<std::unique_ptr<TFecha>>(l).get());
}

bool TCosa_CampoDef_FechaValor::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t,
                                        TEvaluadorConCatalogo& ev) const {
  var<TFecha>(l) = TFecha::CreateDesdeString(t, ev.formatosDeFechas());
  return true;
}
std::string TCosa_CampoDef_FechaValor::formatear(const TCosa_CampoLnk& l) const {
  return textoDeFecha(&var<TFecha>(l));
}

// A count that does not match the elements, or an element that is no
// integer, is refused as for the other arrays: left as the default it ran
// with another number of units.
bool TCosa_CampoDef_DAOfNInt::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  // Converted into a local array and moved in at the end: a refused text leaves the variable with
  // its previous elements, not with half of the new ones. The real arrays below follow the same
  // pattern.
  TDAofNInt a;
  StrToDAOfNInt(a, t);
  var<TDAofNInt>(l) = std::move(a);
  return true;
}
std::string TCosa_CampoDef_DAOfNInt::formatear(const TCosa_CampoLnk& l) const {
  return textoDeArray(var<TDAofNInt>(l), [](int32_t x) { return IntToStr(x); });
}

bool TCosa_CampoDef_DAOfNReal::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  TDAofNReal a;
  leerReales(a, t);
  var<TDAofNReal>(l) = std::move(a);
  return true;
}
std::string TCosa_CampoDef_DAOfNReal::formatear(const TCosa_CampoLnk& l) const {
  return textoDeArray(var<TDAofNReal>(l), realDeArray);
}

bool TCosa_CampoDef_TVectR::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  TDAofNReal a;
  leerReales(a, t);
  // A vector that already exists is refilled rather than replaced, so pointers to the TVectR
  // object itself stay good; only a null one is created.
  auto& v = var<std::unique_ptr<TVectR>>(l);
  if (!v)
    v = TVectR::CreateDesdeDA(a, 1);
  else
    v->copiarDesdeDA(a);
  return true;
}
std::string TCosa_CampoDef_TVectR::formatear(const TCosa_CampoLnk& l) const {
  const auto& v = var<std::unique_ptr<TVectR>>(l);
  TDAofNReal a;
  // The values sit at positions 1 to n of pv, and position 0 is not one of them. With n = 3 the
  // range runs from begin() + 1 up to, but not including, begin() + 4. A null vector is written
  // like an empty one.
  if (v) a.assign(v->pv.begin() + 1, v->pv.begin() + 1 + v->n);
  return textoDeArray(a, realDeArray);
}

bool TCosa_CampoDef_DAOfBoolean::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t,
                                         TEvaluadorConCatalogo&) const {
  StrToDAOfBoolean(var<TDAOfBoolean>(l), t);
  return true;
}
std::string TCosa_CampoDef_DAOfBoolean::formatear(const TCosa_CampoLnk& l) const {
  return textoDeArray(var<TDAOfBoolean>(l), [](uint8_t b) { return std::string(b ? "1" : "0"); });
}

bool TCosa_CampoDef_DAOfString::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  StrToDAOfString(var<TDAofString>(l), t);
  return true;
}
std::string TCosa_CampoDef_DAOfString::formatear(const TCosa_CampoLnk& l) const {
  return textoDeArray(var<TDAofString>(l), [](const std::string& s) { return s; });
}

bool TCosa_CampoDef_StringList::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  auto nueva = std::make_unique<TDAofString>();
  StrToStringList(*nueva, t);
  var<std::unique_ptr<TDAofString>>(l) = std::move(nueva);
  return true;
}
std::string TCosa_CampoDef_StringList::formatear(const TCosa_CampoLnk& l) const {
  const auto& v = var<std::unique_ptr<TDAofString>>(l);
  // A null list and an empty one get the same text, so a file does not keep the difference between
  // them.
  return textoDeArray(v ? *v : TDAofString{}, [](const std::string& s) { return s; });
}

bool TCosa_CampoDef_Cosa::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string&, TEvaluadorConCatalogo& ev) const {
  // The text is not used: the nested thing evaluates its own fields, and a failure in one of them
  // makes this field fail. A null thing, or one whose class is not registered, has nothing to
  // evaluate and counts as a success.
  TCosa* c = l.acceso->leer(l.pVar);
  if (!c) return true;
  TCosa_RecLnk* r = c->getRecLnk();
  return !r || r->evaluarCampos(*c, ev) == 0;
}
// A nested thing has no one-line text: it is written as a block.
std::string TCosa_CampoDef_Cosa::formatear(const TCosa_CampoLnk&) const { return ""; }

bool TCosa_CampoDef_CosaRef::Evaluar(TCosa_CampoLnk&, TCosa&, const std::string&, TEvaluadorConCatalogo&) const {
  throw std::runtime_error("TCosa_CampoDef_CosaRef.Evaluar");
}
std::string TCosa_CampoDef_CosaRef::formatear(const TCosa_CampoLnk& l) const {
  return textoReferenciaACosa(l.acceso->leer(l.pVar));
}

bool TCosa_CampoDef_ArchRef::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string& t, TEvaluadorConCatalogo&) const {
  // ubicarEnHOME works on the string it is given, so it gets a copy; the reference is built from
  // the result.
  std::string s = t;
  ubicarEnHOME(s);
  var<std::unique_ptr<TArchiRef>>(l) = std::make_unique<TArchiRef>(s);
  return true;
}
std::string TCosa_CampoDef_ArchRef::formatear(const TCosa_CampoLnk& l) const {
  const auto& r = var<std::unique_ptr<TArchiRef>>(l);
  return r ? r->getArchivo() : "";
}

// Only the default reaches here: the rows themselves are read key by key.
bool TCosa_CampoDef_ArrayDeRegistros::Evaluar(TCosa_CampoLnk& l, TCosa&, const std::string&,
                                              TEvaluadorConCatalogo&) const {
  var<TMatOfString>(l).clear();
  return true;
}
std::string TCosa_CampoDef_ArrayDeRegistros::formatear(const TCosa_CampoLnk& l) const {
  // Just the number of rows; their cells are written by escribirRegistros, key by key.
  return IntToStr(static_cast<int64_t>(var<TMatOfString>(l).size()));
}

// ---------------------------------------------------------------------------
// Links.

int32_t TCosa_CampoLnk::validez(int32_t version) const {
  // hasta is the first version without the field, and 0 means that it has no end. For nid,
  // declared with 167 and 169, version 166 gives 1 (not there yet), 168 gives 0 (valid) and 169
  // gives -1 (retired).
  if (def->hasta > 0 && version >= def->hasta) return -1;
  const int32_t r = version < def->desde ? 1 : 0;
  // The flag is looked at on each call, so in leerCampos a boolean read earlier can switch a later
  // field off. It outranks "not there yet", so a field switched off does not get its default
  // either.
  if (pFlag && !*pFlag) return -2;
  return r;
}

TCosa_RecLnk::TCosa_RecLnk(TCosa& cosa_, std::shared_ptr<TCosa_RecDef> recDef_)
    : cosa(cosa_), recDef(std::move(recDef_)) {
  // A null definition means that Rec is now describing the class; a given one means that Rec is
  // tying an object to a description made before.
  if (!recDef) {
    definiendo = true;
    recDef = std::make_shared<TCosa_RecDef>();
  } else {
    campos.reserve(recDef->campos.size());
  }
}

void TCosa_RecLnk::agregar(TTipoCampo tipo, const std::string& nombre, void* pVar, int32_t desde, int32_t hasta,
                           const std::string& porDefecto, bool* pFlag, const TAccesoCosa* acceso,
                           const TDAofString* subClaves) {
  const TCosa_CampoDef_BASE* d;
  if (definiendo) {
    recDef->campos.push_back(crearDef(tipo, nombre, desde, hasta, porDefecto, subClaves));
    // The definition lives behind a unique_ptr, so this pointer stays good while the vector grows,
    // and the link object's shared recDef keeps it alive.
    d = recDef->campos.back().get();
  } else {
    // Fields are matched by position, so Rec must declare the same fields in the same order
    // whatever the state of the object. Name, versions and default come from the definition; here
    // the arguments repeated by Rec serve at most for the error message.
    if (static_cast<size_t>(iCampo) >= recDef->campos.size())
      throw std::out_of_range("TCosa_RecLnk: " + cosa.ClassName() + " declara más campos que su definición: " + nombre);
    d = recDef->campos[static_cast<size_t>(iCampo)].get();
    if (d->tipo != tipo)
      throw std::logic_error("TCosa_RecLnk: " + cosa.ClassName() + " declara el campo " + d->nombre +
                             " con otro tipo en la posición " + IntToStr(iCampo));
  }
  campos.push_back(TCosa_CampoLnk{d, pVar, pFlag, acceso, {}});
  ++iCampo;
}

// Each overload ties one C++ type to one kind, and that pairing is what makes the casts in var
// right: a new kind needs the same type here and in its Evaluar and formatear.
#define ZELBAR_ADD(Tipo, Kind)                                                                     \
  void TCosa_RecLnk::addCampoDef(const std::string& nombre, Tipo& v, int32_t desde, int32_t hasta, \
                                 const std::string& porDefecto, bool* pFlag) {                     \
    agregar(TTipoCampo::Kind, nombre, &v, desde, hasta, porDefecto, pFlag, nullptr, nullptr);      \
  }
ZELBAR_ADD(int32_t, Integer)
ZELBAR_ADD(NReal, Float)
ZELBAR_ADD(std::string, String)
ZELBAR_ADD(bool, Boolean)
ZELBAR_ADD(std::unique_ptr<TFecha>, Fecha)
ZELBAR_ADD(TFecha, FechaValor)
ZELBAR_ADD(TDAofNInt, DAOfNInt)
ZELBAR_ADD(TDAofNReal, DAOfNReal)
ZELBAR_ADD(std::unique_ptr<TVectR>, TVectR)
ZELBAR_ADD(TDAOfBoolean, DAOfBoolean)
ZELBAR_ADD(TDAofString, DAOfString)
ZELBAR_ADD(std::unique_ptr<TDAofString>, StringList)
ZELBAR_ADD(std::unique_ptr<TArchiRef>, ArchRef)
#undef ZELBAR_ADD

void TCosa_RecLnk::addCampoDef_ArrayDeRegistros(const std::string& nombre, TMatOfString& v,
                                                const TDAofString& subClaves, int32_t desde, int32_t hasta,
                                                bool* pFlag) {
  // The default "0" stands for no rows: evaluating it clears the matrix.
  agregar(TTipoCampo::ArrayDeRegistros, nombre, &v, desde, hasta, "0", pFlag, nullptr, &subClaves);
}

// A field that returns false is counted and the rest are still evaluated; an exception leaves at
// once, with the later fields untouched.
int32_t TCosa_RecLnk::evaluarCampos(TCosa& c, TEvaluadorConCatalogo& ev) {
  int32_t fallas = 0;
  for (auto& l : campos)
    if (!l.evaluar(c, ev)) ++fallas;
  return fallas;
}

void TCosa_RecLnk::actualizarTextos() {
  for (auto& l : campos) l.textoDesdeVariable();
}

// Besides the fields of other versions this drops those whose flag is off at this moment.
// Afterwards the positions in campos no longer match the definition, so it must come after Rec and
// after the last leerCampos.
void TCosa_RecLnk::quitarNoValidos(int32_t version) {
  std::erase_if(campos, [version](const TCosa_CampoLnk& l) { return l.validez(version) != 0; });
}

// ---------------------------------------------------------------------------
// TCosa.

TCosa::~TCosa() = default;

// With these ranges the last three are read only from files of version 167 or 168; an older file
// gives them their defaults and a newer one leaves them as they are.
void TCosa::Rec(TCosa_RecLnk& r) {
  r.addCampoDef("capa", capa, 91, 0, "0");
  r.addCampoDef("nid", nid, 167, 169, "0");
  r.addCampoDef("nid_version", nid_version, 167, 169, "0");
  r.addCampoDef("flg_nubeseable", flg_nubeseable, 167, 169, "F");
}

void TCosa::BeforeRead(int32_t, int32_t) {}
void TCosa::AfterRead(int32_t, int32_t) {}

TCosa_RecLnk* TCosa::asegurarRecLnk() const {
  // Serves objects built in memory, whose links nobody has made yet; call_once lets several
  // threads ask at the same time. The first call that completes settles the answer, so the class
  // has to be registered by then: a null result is not tried again.
  std::call_once(recLnkHecho_, [this] {
    if (recLnk_) return;
    const TFichaClase* f = buscarFichaClase(typeid(*this));
    if (!f || !f->recDef) return;
    // Rec only takes the members' addresses; the links write through them
    // only when the thing is read, which needs it non-const.
    TCosa& yo = const_cast<TCosa&>(*this);
    // Assigned to recLnk_ only when finished. If Rec throws, the member stays null and call_once
    // lets the next caller try again.
    auto r = std::make_unique<TCosa_RecLnk>(yo, f->recDef);
    yo.Rec(*r);
    r->quitarNoValidos(versionArchiTexto);
    recLnk_ = std::move(r);
  });
  return recLnk_.get();
}

TCosa_RecLnk* TCosa::getRecLnk() { return asegurarRecLnk(); }
const TCosa_RecLnk* TCosa::getRecLnk() const { return asegurarRecLnk(); }

void TCosa::ActualizarTextos() {
  if (TCosa_RecLnk* r = getRecLnk()) r->actualizarTextos();
}

// Meant to give a readable name in any case, such as for error messages: an unregistered class
// shows its C++ name without namespaces, where nombreDeClase gives a fixed mark.
std::string TCosa::ClassName() const {
  const TFichaClase* f = buscarFichaClase(typeid(*this));
  return f ? f->nombre : nombreCpp(typeid(*this));
}

void TCosa::iniciarLectura(TArchiTexto& a) {
  // BeforeRead goes first so that what it sets is already in the variables when a key turns out to
  // be missing. The old links are then dropped and the full set is made, without removing fields,
  // because here the file's version decides which are valid.
  BeforeRead(a.version, a.idHilo);
  recLnk_.reset();
  const TFichaClase* f = buscarFichaClase(typeid(*this));
  if (f && f->recDef) {
    recLnk_ = std::make_unique<TCosa_RecLnk>(*this, f->recDef);
    Rec(*recLnk_);
  }
}

namespace {

void leerRegistros(TArchiTexto& a, TCosa_CampoLnk& l) {
  const auto& d = static_cast<const TCosa_CampoDef_ArrayDeRegistros&>(*l.def);
  int32_t n = 0;
  // Without the count key the rows already there are kept; with it they are replaced, even when
  // the count is 0.
  if (!a.ReadInteger(d.nombre, n)) return;
  TMatOfString& filas = var<TMatOfString>(l);
  filas.clear();
  // Rows are read while the object lasts, so an absurd count costs nothing.
  for (int32_t k = 0; k < n && !a.objetoTerminado() && !a.finDeArchivo(); ++k) {
    TDAofString fila(d.subClaves.size());
    for (size_t j = 0; j < d.subClaves.size(); ++j) a.ReadString(d.subClaves[j], fila[j]);
    filas.push_back(std::move(fila));
  }
}

void escribirRegistros(TArchiTexto& a, const TCosa_CampoLnk& l) {
  const auto& d = static_cast<const TCosa_CampoDef_ArrayDeRegistros&>(*l.def);
  const TMatOfString& filas = var<TMatOfString>(l);
  a.WriteInteger(d.nombre, static_cast<int32_t>(filas.size()));
  // Each row is written with the full set of keys that leerRegistros asks for: a short row is
  // filled up with empty texts, and cells beyond the keys are left out.
  for (const auto& fila : filas)
    for (size_t j = 0; j < d.subClaves.size(); ++j) a.WriteString(d.subClaves[j], j < fila.size() ? fila[j] : "");
}

// A date field read from a file of its version always holds a date: where
// the key is missing (or its text is no date) and BeforeRead left none, day
// 0, which is what the "0" written for no date reads as.
void asegurarFecha(TCosa_CampoLnk& l) {
  if (l.def->tipo != TTipoCampo::Fecha) return;
  auto& f = var<std::unique_ptr<TFecha>>(l);
  if (!f) f = std::make_unique<TFecha>(0.0);
}

}  // namespace

// k1 and k2 are positions in the order in which Rec declared the fields, both included. They are
// clamped to the links that exist, so with no fields k2 becomes -1 and nothing is read.
// iniciarLectura must have run, since it makes the links.
void TCosa::leerCampos(TArchiTexto& a, int32_t k1, int32_t k2) {
  if (!recLnk_) return;
  auto& campos = recLnk_->campos;
  k2 = std::min<int32_t>(k2, static_cast<int32_t>(campos.size()) - 1);
  for (int32_t k = std::max(k1, 0); k <= k2; ++k) {
    TCosa_CampoLnk& l = campos[static_cast<size_t>(k)];
    const int32_t v = l.validez(a.version);
    const TTipoCampo tipo = l.def->tipo;
    // A valid field is read from the file and one that is newer than the file takes its default. A
    // negative result, for a field retired or switched off, does nothing: the variable keeps its
    // value and the key is not asked for.
    if (v == 0) {
      switch (tipo) {
        case TTipoCampo::Cosa:
          a.ReadCosa(l.def->nombre, l.destino());
          break;
        case TTipoCampo::CosaRef:
          a.ReadCosaRef(l.def->nombre, l.destino(), this);
          break;
        case TTipoCampo::ArchRef:
          a.ReadArchRef(l.def->nombre, var<std::unique_ptr<TArchiRef>>(l));
          break;
        case TTipoCampo::ArrayDeRegistros:
          leerRegistros(a, l);
          break;
        default: {
          // A key the file lacks leaves the variable as BeforeRead set it.
          if (!a.ReadString(l.def->nombre, l.texto)) {
            asegurarFecha(l);
            break;
          }
          bool ok;
          try {
            ok = l.evaluar(*this, a.evaluador());
          } catch (const std::exception& e) {
            throw EErrorDeLectura("Campo: " + l.def->nombre + " = " + l.texto + " (archivo: " + a.nombreArchivo() +
                                      ", línea: " + IntToStr(a.nLineaUltimoCampo()) + "): " + e.what(),
                                  a.nombreArchivo(), a.nLineaUltimoCampo(), l.def->nombre);
          }
          // A text that gave no value is reported and the reading goes on with the next field,
          // unlike the exception above, which ends it.
          if (!ok) {
            a.informarNoEvaluado(l.def->nombre, l.texto);
            asegurarFecha(l);
          }
        }
      }
    } else if (v == 1) {
      // The default takes the same path as a text from the file, through the field kind's
      // evaluation, but here a false result is not reported.
      l.cargarDefecto();
      (void)l.evaluar(*this, a.evaluador());
      asegurarFecha(l);
    }
  }
}

void TCosa::terminarLectura(TArchiTexto& a) {
  // AfterRead still finds the links of the whole definition. Only then are they cut down to the
  // current version, so that a later write uses today's fields and not those of the file.
  AfterRead(a.version, a.idHilo);
  if (recLnk_) recLnk_->quitarNoValidos(versionArchiTexto);
}

void TCosa::escribirCampos(TArchiTexto& a, int32_t k1, int32_t k2) const {
  const TCosa_RecLnk* r = getRecLnk();
  if (!r) return;
  // Positions here count the links left after quitarNoValidos, so they can differ from those of
  // leerCampos. In a class whose Rec begins with TCosa::Rec, the next field is at 4 while reading,
  // but at 1 once the three fields after capa have been dropped.
  k2 = std::min<int32_t>(k2, r->Count() - 1);
  for (int32_t k = std::max(k1, 0); k <= k2; ++k) {
    const TCosa_CampoLnk& l = r->campos[static_cast<size_t>(k)];
    switch (l.def->tipo) {
      case TTipoCampo::Cosa:
        a.WriteCosa(l.def->nombre, l.acceso->leer(l.pVar));
        break;
      case TTipoCampo::CosaRef:
        a.WriteCosaRef(l.def->nombre, l.acceso->leer(l.pVar));
        break;
      case TTipoCampo::ArchRef:
        a.WriteArchRef(l.def->nombre, var<std::unique_ptr<TArchiRef>>(l).get());
        break;
      case TTipoCampo::ArrayDeRegistros:
        escribirRegistros(a, l);
        break;
      // Dates in the archive's own formats, not the thread's.
      case TTipoCampo::Fecha:
        a.WriteFecha(l.def->nombre, var<std::unique_ptr<TFecha>>(l).get());
        break;
      case TTipoCampo::FechaValor:
        a.WriteFecha(l.def->nombre, &var<TFecha>(l));
        break;
      default:
        a.WriteString(l.def->nombre, l.def->formatear(l));
    }
  }
}

void TCosa::CreateFromText(TArchiTexto& a) {
  iniciarLectura(a);
  leerCampos(a, 0, recLnk_ ? recLnk_->Count() - 1 : -1);
  terminarLectura(a);
}

void TCosa::WriteToText(TArchiTexto& a) const {
  const TCosa_RecLnk* r = getRecLnk();
  if (r) escribirCampos(a, 0, r->Count() - 1);
}

void TCosa::WriteHeadToText(TArchiTexto& a, const std::string& nombre) const {
  // An object named x of class TListaDeCosas opens with "x= <+TListaDeCosas>" and closes with
  // "<-TListaDeCosas>;". Head and tail must be called in pairs, since one indents and the other
  // undoes it, before its line, so that both stand at the same depth.
  a.escribirLinea(nombre + "= <+" + nombreDeClase(typeid(*this)) + ">");
  a.aumentarSangria();
}

void TCosa::WriteTailToText(TArchiTexto& a) const {
  a.disminuirSangria();
  a.escribirLinea("<-" + nombreDeClase(typeid(*this)) + ">;");
}

namespace {
std::string nombreClon(int32_t idHilo) { return "aux_clonar" + IntToStr(idHilo) + ".tmp"; }

std::unique_ptr<TCosa> leerCampoGuion(TCatalogo* catalogo, int32_t idHilo, std::string texto,
                                      const TSumideroAdvertencias* sumidero) {
  auto a = TArchiTexto::CreateForReadDesdeTexto(idHilo, catalogo, std::move(texto), nombreClon(idHilo));
  // Set before the reading starts, so that warnings raised while the thing is read reach the
  // caller's sink; a null one leaves the archive as it was created.
  if (sumidero) a->setSumidero(*sumidero);
  std::unique_ptr<TCosa> res;
  a->ReadCosa("_", res);
  return res;
}
}  // namespace

// The copy goes through text, so it holds what the fields declared in Rec can write: a member
// outside Rec is not carried over, and a real keeps only the digits that formatear gives it. The
// name "_" must be the one leerCampoGuion asks for.
std::unique_ptr<TCosa> TCosa::Clonar(TCatalogo* catalogo, int32_t idHilo) const {
  std::string texto;
  {
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("_", this);
    texto = w->textoEscrito();
  }
  return leerCampoGuion(catalogo, idHilo, std::move(texto), nullptr);
}

TDAofString TCosa::toLineas(int32_t) const {
  std::string texto;
  {
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("_", this);
    texto = w->textoEscrito();
  }
  TDAofString lineas;
  size_t p = 0;
  // A final line break adds no empty line: "a\nb\n" gives "a" and "b", because p ends at 4, the
  // size of the text. Empty lines in between are kept, and CreateFromLineas puts the breaks back.
  while (p < texto.size()) {
    size_t q = texto.find('\n', p);
    if (q == std::string::npos) q = texto.size();
    lineas.push_back(texto.substr(p, q - p));
    p = q + 1;
  }
  return lineas;
}

std::unique_ptr<TCosa> TCosa::CreateFromLineas(TCatalogo* catalogo, int32_t idHilo, const TDAofString& lineas,
                                               const TSumideroAdvertencias* sumidero) {
  std::string texto;
  for (const auto& l : lineas) {
    texto += l;
    texto += '\n';
  }
  return leerCampoGuion(catalogo, idHilo, std::move(texto), sumidero);
}

std::string TCosa::InfoAdicional() const { return IntToStr(capa) + ", "; }
std::string TCosa::DescClase() const { return "Cosa"; }
std::string TCosa::getNombre() const { return "-"; }
// A plain thing holds nothing to filter; it is the list containing it that decides, by its capa,
// whether it stays.
void TCosa::FiltrarPorCapas(const TDAofNInt&) {}
bool TCosa::Validar() const { return true; }
void TCosa::RegistrarFunciones(TEvaluadorExpresionesSimples&) {}

// Layers are created as their numbers turn up, so capas ends in order of first appearance. The
// layer receives plain pointers: the thing still belongs to its list or container.
void TCosa::RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) {
  TCapa* destino = nullptr;
  for (auto& c : capas)
    if (c->capa == capa) {
      destino = c.get();
      break;
    }
  if (!destino) {
    capas.push_back(std::make_unique<TCapa>(capa));
    destino = capas.back().get();
  }
  destino->agregar(this, contenedor, lista);
}

// ---------------------------------------------------------------------------
// TListaDeCosas.

void TListaDeCosas::CreateFromText(TArchiTexto& a) {
  a.ReadInteger("capa", capa);
  nombre = a.nombreEnLectura;
  int32_t n = 0;
  a.ReadInteger("n", n);
  // Kept now because reading the items moves the archive's last line on, and the error below has
  // to point at the count.
  const int32_t lineaN = a.nLineaUltimoCampo();
  // Each item takes at least a line ":=NIL;": a count beyond what the rest
  // of the file can hold is not a list of this file.
  constexpr size_t kBytesMinimosItem = 6;
  // With 600 bytes left up to 100 items are believed and n = 101 is refused before reading any.
  // Zero or less skips this test; a negative n is refused below, as it never equals k.
  if (n > 0 && static_cast<size_t>(n) > a.bytesRestantes() / kBytesMinimosItem)
    throw ECuentaImposible(
        "kLinea:(" + IntToStr(a.nLineaUltimoCampo()) + ") TListaDeCosas.CreateFromText: n= " + IntToStr(n) +
            (nombre.empty() ? std::string() : " en la lista " + nombre) + ": al archivo " + a.nombreArchivo() +
            " le quedan " + std::to_string(a.bytesRestantes()) + " bytes, no caben tantos elementos",
        a.nombreArchivo(), a.nLineaUltimoCampo(), "n");
  // Items are taken while the list's block lasts: a count larger than the
  // items present neither reserves nor waits for them, and is refused.
  int32_t k = 0;
  for (; k < n && !a.objetoTerminado() && !a.finDeArchivo(); ++k) {
    std::unique_ptr<TCosa> c;
    if (!a.ReadCosa(":", c)) break;
    // A null item counts towards n but is not added, so a list can end with fewer items than its
    // file announces.
    if (c) Add(std::move(c));
  }
  // An item after the n-th would otherwise end the reading at its closing
  // line, as a block closed out of place.
  const bool hayMas = k == n && !a.objetoTerminado() && a.proximaLineaEmpiezaCon(":=");
  // With n = 3, two items leave k at 2 and the message says 2; a fourth item leaves k at 3 with
  // hayMas set, and the message says "más".
  if (k != n || hayMas)
    throw EErrorDeLectura("La lista " + nombre + " dice tener n= " + IntToStr(n) + " elementos y tiene " +
                              (hayMas ? std::string("más") : IntToStr(k)) + " (archivo: " + a.nombreArchivo() +
                              ", línea: " + IntToStr(lineaN) + ")",
                          a.nombreArchivo(), lineaN, "n");
}

void TListaDeCosas::WriteToText(TArchiTexto& a) const {
  std::vector<const TCosa*> todos;
  todos.reserve(items.size());
  for (const auto& c : items) todos.push_back(c.get());
  escribirItems(a, todos);
}

// The items come as a parameter, so a selection can be written under this list's capa; n counts
// what is given, not what the list holds.
void TListaDeCosas::escribirItems(TArchiTexto& a, const std::vector<const TCosa*>& lista) const {
  a.WriteInteger("capa", capa);
  a.WriteInteger("n", static_cast<int32_t>(lista.size()));
  for (size_t k = 0; k < lista.size(); ++k) {
    a.WriteCosa(":", lista[k]);
    if (k + 1 < lista.size()) a.escribirLinea("");
  }
}

void TListaDeCosas::FiltrarPorCapas(const TDAofNInt& capasActivas) {
  size_t i = 0;
  // i moves on only when the item stays. After erasing B from A, B, C at position 1, C is at 1 and
  // must be looked at next. Erased items are destroyed with their contents, null entries are kept,
  // and a thing that stays filters what it contains.
  while (i < items.size()) {
    TCosa* c = items[i].get();
    if (c && std::find(capasActivas.begin(), capasActivas.end(), c->capa) == capasActivas.end()) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      huboCambio();
    } else {
      if (c) c->FiltrarPorCapas(capasActivas);
      ++i;
    }
  }
}

// Called before a list takes a thing in, while it is still unchanged. It returns nothing, so a
// refusal has to be an exception; this version accepts whatever comes, null included.
void TListaDeCosas::verificarItem(const TCosa*, const char*) const {}

int32_t TListaDeCosas::Add(std::unique_ptr<TCosa> cosa) {
  verificarItem(cosa.get(), "Add");
  items.push_back(std::move(cosa));
  huboCambio();
  return Count() - 1;
}

void TListaDeCosas::Insert(int32_t i, std::unique_ptr<TCosa> cosa) {
  // i equal to Count() is allowed and appends; the other operations need the position of an
  // existing item.
  if (i < 0 || i > Count()) throw std::out_of_range("TListaDeCosas.Insert: índice fuera de rango " + IntToStr(i));
  verificarItem(cosa.get(), "Insert");
  items.insert(items.begin() + i, std::move(cosa));
  huboCambio();
}

void TListaDeCosas::reemplazar(int32_t i, std::unique_ptr<TCosa> cosa, const char* operacion) {
  if (i < 0 || i >= Count())
    throw std::out_of_range("TListaDeCosas." + std::string(operacion) + ": índice fuera de rango " + IntToStr(i));
  verificarItem(cosa.get(), operacion);
  // The thing that was in this place is destroyed here, so pointers to it must be gone by then.
  items[static_cast<size_t>(i)] = std::move(cosa);
  huboCambio();
}

std::unique_ptr<TCosa> TListaDeCosas::Delete(int32_t i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("TListaDeCosas.Delete: índice fuera de rango " + IntToStr(i));
  // Ownership passes to the caller: ignoring the result destroys the thing.
  std::unique_ptr<TCosa> c = std::move(items[static_cast<size_t>(i)]);
  items.erase(items.begin() + i);
  huboCambio();
  return c;
}

void TListaDeCosas::Exchange(int32_t i, int32_t j) {
  if (i < 0 || i >= Count() || j < 0 || j >= Count())
    throw std::out_of_range("TListaDeCosas.Exchange: índice fuera de rango " + IntToStr(i) + ", " + IntToStr(j));
  std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
  huboCambio();
}

// The things pass to the caller in their order, nulls included, and are destroyed if the result is
// dropped.
std::vector<std::unique_ptr<TCosa>> TListaDeCosas::Clear() {
  std::vector<std::unique_ptr<TCosa>> v = std::move(items);
  items.clear();
  huboCambio();
  return v;
}

// Plain pointers without ownership, good only while the list keeps the things. Nulls are included,
// so position k here is position k in the list.
std::vector<TCosa*> TListaDeCosas::toDAOfTCosa() const {
  std::vector<TCosa*> v;
  v.reserve(items.size());
  for (const auto& c : items) v.push_back(c.get());
  return v;
}

}  // namespace zelbar
