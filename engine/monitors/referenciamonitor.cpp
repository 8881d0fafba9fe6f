/*
 * Turns the names stored in a monitor definition into live things and variables, and its event
 * rows into procedure and event pairs. Reading goes through BeforeRead, Rec and AfterRead. When a
 * run is prepared, a derived crearMonitor hands the list of monitorable things to resolverVariable
 * or resolverVariables, which find the thing first and then the variable among those it publishes.
 * A failed lookup starts as EReferenciaDefVarException, and fallar reports it as an
 * EMonitorException that carries the monitor's name.
 */
#include "engine/monitors/referenciamonitor.h"

#include "engine/salasdejuego.h"
#include "model/carpetas.h"
#include "model/vardefs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {
constexpr char kCR = '\r';
}

EReferenciaDefVarException EReferenciaDefVarException::Create(const std::string& nombreCosa,
                                                              const std::string& claseCosa) {
  return EReferenciaDefVarException("No se encuentra el actor " + claseCosa + ", " + nombreCosa + "." + kCR);
}

EReferenciaDefVarException EReferenciaDefVarException::CreateVar(const std::string& nombreCosa,
                                                                 const std::string& claseCosa,
                                                                 const std::string& nombreVar) {
  return EReferenciaDefVarException("No se encuentra la variable " + nombreVar + " en el actor " + claseCosa + ", " +
                                    nombreCosa + "." + kCR);
}

// ---------------------------------------------------------------------------
// TListaMonitoreables.

void TListaMonitoreables::AddConNombreUnico(TCosaConNombre* cosa) {
  std::string n = cosa->nombre;
  // The suffix goes on the original name, so three things called "a" become "a", "a$1" and "a$2",
  // not "a$1$1". If "a$1" is already taken as a name of its own, the loop goes on to "a$2".
  for (int32_t k = 1; porNombre_.contains(n); ++k) n = cosa->nombre + "$" + std::to_string(k);
  // The index is read before push_back, when size() is exactly the position the new item will
  // take. With the two lines swapped, the entry would point one past it.
  porNombre_.emplace(n, items_.size());
  items_.push_back({std::move(n), cosa});
}

TCosaConNombre* TListaMonitoreables::Buscar(const std::string& clase, const std::string& nombreUnico) const {
  auto it = porNombre_.find(nombreUnico);
  if (it == porNombre_.end()) return nullptr;
  TCosaConNombre* c = items_[it->second].cosa;
  // The class is checked after the lookup and is not part of the key. When two things of different
  // classes share a name, the later one is found under its "$1" name and not by its class with the
  // plain name.
  return c->ClassName() == clase ? c : nullptr;
}

std::string archivoDeMonitor(const TSalaDeJuego* sala, const std::string& filename) {
  if (filename.starts_with('/')) return filename;
  std::string carpeta = sala && !sala->dirResultadosCorrida.empty() ? sala->dirResultadosCorrida : getDir_RunDir();
  // The slash is added only to a folder that has text; on an empty one it would turn a relative
  // name into a file of the root directory.
  if (!carpeta.empty() && !carpeta.ends_with('/')) carpeta += '/';
  return carpeta + filename;
}

// ---------------------------------------------------------------------------
// TReferenciaDefVar.

void TReferenciaDefVar::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("nombreCosa", nombreCosa, 0, 0, "");
  r.addCampoDef("claseCosa", claseCosa, 0, 0, "");
  r.addCampoDef("nombreVar", nombreVar, 0, 0, "");
}

TCosaConNombre& TReferenciaDefVar::resolverCosa(const TListaMonitoreables& monitoreables) const {
  TCosaConNombre* c = monitoreables.Buscar(claseCosa, nombreCosa);
  if (!c) throw EReferenciaDefVarException::Create(nombreCosa, claseCosa);
  return *c;
}

std::shared_ptr<TVarDef> TReferenciaDefVar::resolverVarDef(const TListaMonitoreables& monitoreables) const {
  const TCosaConNombre& c = resolverCosa(monitoreables);
  // A thing that has published no list of variables is treated like one that lacks the name: both
  // end in the variable message.
  std::shared_ptr<TVarDef> v = c.varDefs ? BuscarPorNombreCompartido(*c.varDefs, nombreVar) : nullptr;
  if (!v) throw EReferenciaDefVarException::CreateVar(nombreCosa, claseCosa, nombreVar);
  return v;
}

bool TReferenciaDefVar::nombra(const TCosaConNombre& cosa) const {
  return nombreCosa == cosa.nombre && claseCosa == cosa.ClassName();
}

// ---------------------------------------------------------------------------
// TReferenciaMonitor.

void TReferenciaMonitor::Rec(TCosa_RecLnk& r) {
  TCosaConNombre::Rec(r);
  r.addCampoDef("enabled", enabled, 0, 0, "F");
  r.addCampoDef_ArrayDeRegistros("nEventos", eventosTexto, {"refProc", "cadena"}, 0, 0);
}

void TReferenciaMonitor::BeforeRead(int32_t version, int32_t idHilo) {
  TCosaConNombre::BeforeRead(version, idHilo);
  eventosTexto.clear();
}

void TReferenciaMonitor::AfterRead(int32_t version, int32_t idHilo) {
  TCosaConNombre::AfterRead(version, idHilo);
  // Reading again starts the reference afresh: the monitor, index and events of an earlier load
  // must not survive beside the new definition.
  monitor.reset();
  indice = -1;
  eventos.clear();
  for (const TDAofString& fila : eventosTexto) {
    TEventoProc p;
    // A missing column is read as empty text, so a short row does not index past its end.
    const std::string numero = fila.empty() ? std::string() : fila[0];
    if (!TryStrToInt(numero, p.idProc))
      throw std::runtime_error("TReferenciaMonitor.AfterRead: el número de procedimiento \"" + numero +
                               "\" del monitor " + nombre + " no es un entero");
    p.evento = StringToTEventoOptSim(fila.size() > 1 ? fila[1] : std::string());
    eventos.push_back(p);
  }
  eventosTexto.clear();
}

void TReferenciaMonitor::liberarMonitor() { FreeAndNilMonitor(monitor); }

bool TReferenciaMonitor::referenciaA(const TCosaConNombre& cosa) const {
  for (const TReferenciaDefVar* d : getDefVars())
    if (d->nombra(cosa)) return true;
  return false;
}

bool TReferenciaMonitor::renombrarCosa(const TCosaConNombre& cosa, const TCosaConNombre& nueva) {
  bool cambio = false;
  // Every match is changed, with no early exit, because several references may name variables of
  // the same thing. The test comes before the assignments since it compares against the old name
  // and class; nombreVar is kept.
  for (TReferenciaDefVar* d : getDefVars()) {
    if (!d->nombra(cosa)) continue;
    d->nombreCosa = nueva.nombre;
    d->claseCosa = nueva.ClassName();
    cambio = true;
  }
  return cambio;
}

// One event of type 1 is enough. A monitor with events of both types answers true here and in
// esDeOptimizacion, and one without events answers false in both.
bool TReferenciaMonitor::esDeSimulacion() const {
  for (const TEventoProc& p : eventos)
    if (tipoEventoOptSim(p.evento) == 1) return true;
  return false;
}

bool TReferenciaMonitor::esDeOptimizacion() const {
  for (const TEventoProc& p : eventos)
    if (tipoEventoOptSim(p.evento) == 2) return true;
  return false;
}

void TReferenciaMonitor::fallar(const std::string& texto, int32_t entero, const char* frase) const {
  throw EMonitorException(texto + frase + nombre + ".", entero);
}

// ---------------------------------------------------------------------------
// TReferenciaMonUniVar.

void TReferenciaMonUniVar::Rec(TCosa_RecLnk& r) {
  TReferenciaMonitor::Rec(r);
  // The version limits of these keys must agree with the test in AfterRead: flat keys below 18,
  // the nested block from 18 on. If they drifted apart, a file could be left with no variable or
  // with an empty one.
  r.addCampoDef("nombreCosa", nombreCosa_, 0, 18, "");
  r.addCampoDef("claseCosa", claseCosa_, 0, 18, "");
  r.addCampoDef("nombreVar", nombreVar_, 0, 18, "");
  r.addCampoDef("defVar", defVar, 18, 0, "");
}

void TReferenciaMonUniVar::AfterRead(int32_t version, int32_t idHilo) {
  TReferenciaMonitor::AfterRead(version, idHilo);
  // The reference is built even when the three keys were empty, so an old file without them fails
  // later as a thing not found and not as a missing defVar.
  if (version < 18) defVar = std::make_unique<TReferenciaDefVar>(capa, nombreCosa_, claseCosa_, nombreVar_);
  nombreCosa_.clear();
  claseCosa_.clear();
  nombreVar_.clear();
}

std::vector<TReferenciaDefVar*> TReferenciaMonUniVar::getDefVars() const {
  if (!defVar) return {};
  return {defVar.get()};
}

std::shared_ptr<TVarDef> TReferenciaMonUniVar::resolverVariable(const TListaMonitoreables& monitoreables,
                                                                const char* frase) const {
  if (!defVar) fallar(std::string("No se indica la variable (defVar).") + kCR, 0);
  // The thing is resolved alone first so that its message can use the caller's phrase, while a
  // missing variable takes the default one. A single call to resolverVarDef would raise the same
  // exception type for both. fallar does not return, so v is set by the time its address is
  // resolved.
  try {
    defVar->resolverCosa(monitoreables);
  } catch (const EReferenciaDefVarException& e) {
    fallar(e.what(), 0, frase);
  }
  std::shared_ptr<TVarDef> v;
  try {
    v = defVar->resolverVarDef(monitoreables);
  } catch (const EReferenciaDefVarException& e) {
    fallar(e.what(), 0);
  }
  v->resolverDireccion();
  return v;
}

// ---------------------------------------------------------------------------
// TReferenciaMonMultiVar.

void TReferenciaMonMultiVar::Rec(TCosa_RecLnk& r) {
  TReferenciaMonitor::Rec(r);
  r.addCampoDef("defVars", defVars, 0, 0, "");
}

std::vector<TReferenciaDefVar*> TReferenciaMonMultiVar::getDefVars() const {
  std::vector<TReferenciaDefVar*> r;
  if (!defVars) return r;
  // Items of another type are passed over without a message.
  for (int32_t i = 0; i < defVars->Count(); ++i)
    if (auto* d = dynamic_cast<TReferenciaDefVar*>(defVars->getItem(i))) r.push_back(d);
  return r;
}

std::vector<std::shared_ptr<TVarDef>> TReferenciaMonMultiVar::resolverVariables(
    const TListaMonitoreables& monitoreables, std::string& errores) const {
  std::vector<std::shared_ptr<TVarDef>> r;
  // Each lookup has its own try, so one failure does not stop the rest: of three references with
  // the second missing, two variables come back in order and errores gains one message.
  for (const TReferenciaDefVar* d : getDefVars()) {
    try {
      std::shared_ptr<TVarDef> v = d->resolverVarDef(monitoreables);
      v->resolverDireccion();
      r.push_back(std::move(v));
    } catch (const EReferenciaDefVarException& e) {
      errores += e.what();
    }
  }
  return r;
}

void TReferenciaMonMultiVar::informarFaltantes(const std::string& errores, size_t nKept) const {
  // This raises, so a caller must store its monitor before calling it; the count tells the
  // receiver whether there is one.
  if (!errores.empty()) fallar(errores, static_cast<int32_t>(nKept));
}

namespace ureferenciamonitor {
void registrarClases() { registrarClase<TReferenciaDefVar>("TReferenciaDefVar"); }
void finalizarClases() {}
}  // namespace ureferenciamonitor

}  // namespace zelbar
