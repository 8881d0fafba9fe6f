/*
 * Loads the monitor definitions, builds the monitors when a run starts and runs their procedures
 * at each run event. InstalarMonitores chains into the callbacks of the globals; the start of an
 * optimisation or a simulation first calls PrepararMonitores, which frees the old monitors, puts
 * observed references ahead of their observers, creates the monitors and hooks their procedures
 * into one list per event. EjecutarEvento then walks the list of its event. Unhooking during a
 * walk is deferred, so what is in use stays alive until the outermost walk ends.
 */
#include "engine/monitors/manejadoresdemonitores.h"

#include <algorithm>
#include <filesystem>

#include "actors/actores.h"
#include "engine/salasdejuego.h"
#include "model/archivotexto.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

TManejadoresDeMonitores* ManejadorDeMonitoresGlobal = nullptr;

TManejadoresDeMonitores::TManejadoresDeMonitores() = default;

TManejadoresDeMonitores::TManejadoresDeMonitores(int32_t capa_, TSalaDeJuego* sala_)
    : TCosa(capa_), sala(sala_), referencias(std::make_unique<TListaDeCosasConNombre>(capa_, "Referencias Monitores")) {
  // The first manager keeps the global pointer; one made while it is set does not replace it.
  if (!ManejadorDeMonitoresGlobal) ManejadorDeMonitoresGlobal = this;
}

TManejadoresDeMonitores::~TManejadoresDeMonitores() {
  // Only this manager: another one may be the current one.
  if (ManejadorDeMonitoresGlobal == this) ManejadorDeMonitoresGlobal = nullptr;
  // The wrappers call into the references' monitors: they go first.
  for (TListaEvento& l : listasEventos) l.clear();
}

void TManejadoresDeMonitores::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("sala", sala, 0, 0, "");
  r.addCampoDef("referenciasMonitores", referencias, 0, 0, "");
}

void TManejadoresDeMonitores::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // Hooks are not part of the file; they come back when PrepararMonitores runs.
  for (TListaEvento& l : listasEventos) l.clear();
  if (!referencias) referencias = std::make_unique<TListaDeCosasConNombre>(capa, "Referencias Monitores");
  // A null entry passes this check, which is one reason why users of getReferencia test its
  // result.
  for (int32_t i = 0; i < referencias->Count(); ++i) {
    TCosa* c = referencias->getItem(i);
    if (c && !dynamic_cast<TReferenciaMonitor*>(c))
      throw std::runtime_error("TManejadoresDeMonitores.AfterRead: " + c->ClassName() +
                               " no es una referencia de monitor (referenciasMonitores)");
  }
  if (!ManejadorDeMonitoresGlobal) ManejadorDeMonitoresGlobal = this;
}

TReferenciaMonitor* TManejadoresDeMonitores::getReferencia(int32_t i) const {
  return dynamic_cast<TReferenciaMonitor*>(referencias->getItem(i));
}

// ---------------------------------------------------------------------------
// Loading.

std::unique_ptr<TManejadoresDeMonitores> TManejadoresDeMonitores::CargarManejadorDeMonitores(
    const std::string& archivo, bool sinConversiones, TSalaDeJuego* sala, const TSumideroAdvertencias* sumidero) {
  // With an error code, a path that cannot be examined counts as not found instead of raising a
  // filesystem exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(archivo, ec))
    throw EErrorDeLectura("TManejadoresDeMonitores.CargarManejadorDeMonitores: no se encuentra el archivo " + archivo,
                          archivo);
  const TGlobs* g = sala ? sala->globs_.get() : nullptr;
  if (!sumidero) sumidero = sumideroDe(g);
  TCatalogoReferencias catalogo;
  std::unique_ptr<TManejadoresDeMonitores> m;
  int32_t version = 0;
  {
    // The reader lives only in this block and is gone before the references are resolved; the
    // catalogue and the version stay outside because the later steps need them.
    std::unique_ptr<TArchiTexto> a = TArchiTexto::CreateForRead(g ? g->idHilo : 0, &catalogo, archivo);
    if (sumidero) a->setSumidero(*sumidero);
    try {
      a->ReadCosa("manejadorMonitores", m);
    } catch (const std::exception& e) {
      lecturaFallida(*a, e, "TManejadoresDeMonitores.CargarManejadorDeMonitores: no se pudo leer el archivo " + archivo,
                     archivo);
    }
    version = a->version;
  }
  if (!m)
    throw EErrorDeLectura("TManejadoresDeMonitores.CargarManejadorDeMonitores: el archivo " + archivo +
                              " no tiene un manejador de monitores (clave \"manejadorMonitores\" con un objeto "
                              "TManejadoresDeMonitores)",
                          archivo);
  if (!sinConversiones) convertirVersionesAnteriores(*m, version);
  // The room and its globals are resolved by class and name as they are:
  // neither is renamed to make the names unique.
  if (sala) {
    catalogo.resolverReferencias(*sala);
    catalogo.resolverReferencias(*sala->globs_);
    for (const auto& lista : sala->listasDeActores()) catalogo.resolverReferencias(*lista.second);
    if (sala->listaFuentes) catalogo.resolverReferencias(*sala->listaFuentes);
  }
  // The references themselves are offered as well, since one monitor can name another.
  catalogo.resolverReferencias(*m->referencias);
  return m;
}

namespace {

// "Gen[x]" with x no integer: "Gen".
void quitarIndiceNoEntero(std::string& n) {
  // Without a closing bracket, all that follows the "[" counts as the index, so "Gen[x" also
  // becomes "Gen". Text after the bracket is kept, and "Gen[3]" is left as it is.
  const size_t a = n.find('[');
  if (a == std::string::npos) return;
  const size_t c = n.find(']', a);
  const std::string dentro = n.substr(a + 1, c == std::string::npos ? std::string::npos : c - a - 1);
  int32_t k;
  if (!TryStrToInt(dentro, k)) n.erase(a, c == std::string::npos ? std::string::npos : c - a + 1);
}

// "Gen[3]x" becomes "Gen_P3".
void indiceAPoste(std::string& n) {
  const size_t a = n.find('[');
  if (a == std::string::npos) return;
  const size_t c = n.find(']', a);
  const std::string dentro = c == std::string::npos ? std::string() : n.substr(a + 1, c - a - 1);
  n = n.substr(0, a) + "_P" + dentro;
}

}  // namespace

void TManejadoresDeMonitores::convertirVersionesAnteriores(TManejadoresDeMonitores& m, int32_t version) {
  // Below version 19 a name passes through both stages, at 19 only through the renaming and the
  // bracket change, and from 20 on it stays as read.
  if (version >= versionArchiTexto) return;
  static const std::pair<const char*, const char*> kRenombres[] = {
      {"QAportesPropios", "QAportesP"},
      {"Congestión", "CostoCongestion"},
      {"NMaquinasDespachadas_EstePaso", "NMaqsDespachadas"},
      {"cv_agua_Dec", "CV_aguaDec"},
      {"cv_agua_Inc", "CV_aguaInc"}};
  for (int32_t i = 0; i < m.nReferencias(); ++i) {
    TReferenciaMonitor* r = m.getReferencia(i);
    if (!r) continue;
    for (TReferenciaDefVar* d : r->getDefVars()) {
      std::string& n = d->nombreVar;
      if (version < 19) quitarIndiceNoEntero(n);
      if (version >= 20) continue;
      for (const auto& [de, a] : kRenombres)
        if (n == de) {
          n = a;
          break;
        }
      // Histogram references keep their brackets; in the others "P[2]" becomes "P_P2".
      if (d->claseCosa != "TReferenciaMonHistograma") indiceAPoste(n);
    }
  }
}

// ---------------------------------------------------------------------------
// Preparation.

void TManejadoresDeMonitores::liberarMonitores() {
  // Disabled and cyclic references are released too, so no hook of an earlier preparation survives
  // into the next.
  for (int32_t i = 0; i < nReferencias(); ++i)
    if (TReferenciaMonitor* r = getReferencia(i)) {
      LiberarMonitor(*r);
      r->PublicarVariables();
    }
}

std::string TManejadoresDeMonitores::ordenarReferencias() {
  const int32_t n = nReferencias();
  std::vector<TReferenciaMonitor*> refs(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) refs[static_cast<size_t>(i)] = getReferencia(i);
  auto nombra = [](const TReferenciaMonitor* a, const TReferenciaMonitor* b) {
    return a && b && a != b && a->referenciaA(*b);
  };
  // Who reaches whom through the references named; those that reach
  // themselves through another are in a cycle.
  const size_t N = refs.size();
  // alcanza[i][v] is set once v can be reached from i, and a marked v is not stacked again, so the
  // search ends even inside a cycle. If A and B name each other and C names A, C reaches both but
  // neither reaches C, so only A and B form a cycle.
  std::vector<std::vector<char>> alcanza(N, std::vector<char>(N, 0));
  for (size_t i = 0; i < N; ++i) {
    std::vector<size_t> pila{i};
    while (!pila.empty()) {
      const size_t u = pila.back();
      pila.pop_back();
      for (size_t v = 0; v < N; ++v)
        if (!alcanza[i][v] && nombra(refs[u], refs[v])) {
          alcanza[i][v] = 1;
          pila.push_back(v);
        }
    }
  }
  enCiclo_.clear();
  std::string mensaje;
  std::vector<char> informado(N, 0);
  for (size_t i = 0; i < N; ++i) {
    bool ciclo = false;
    for (size_t j = 0; j < N && !ciclo; ++j) ciclo = j != i && alcanza[i][j] && alcanza[j][i];
    if (!ciclo) continue;
    enCiclo_.push_back(refs[i]);
    // The first member reports its whole group, so a cycle of three gives one message while all
    // three still enter enCiclo_.
    if (informado[i]) continue;
    std::string nombres;
    for (size_t j = 0; j < N; ++j)
      if (j == i || (alcanza[i][j] && alcanza[j][i])) {
        informado[j] = 1;
        nombres += (nombres.empty() ? "" : ", ") + refs[j]->nombre;
      }
    mensaje += "Los monitores " + nombres + " se observan en ciclo: no se crean.\r";
  }
  auto fueraDeCiclo = [this](const TReferenciaMonitor* r) {
    return std::find(enCiclo_.begin(), enCiclo_.end(), r) == enCiclo_.end();
  };
  // Without the cycles the names form no loop, so the placing ends: each
  // repetition at i puts there a reference the previous one named.
  for (int32_t i = 0; i < n - 1;) {
    // Moves r behind the references it names. With A, B, C where A names B and C, the first swap
    // gives B, A, C and the second B, C, A. Position 0 is then examined again, because B, now
    // there, may itself name a later one; i advances only when nothing moved.
    TReferenciaMonitor* r = getReferencia(i);
    int32_t a = i;
    if (r && fueraDeCiclo(r))
      for (int32_t j = a + 1; j < n; ++j) {
        TReferenciaMonitor* s = getReferencia(j);
        if (nombra(r, s) && fueraDeCiclo(s)) {
          referencias->Exchange(a, j);
          a = j;
        }
      }
    if (a == i) ++i;
  }
  // Indices are given only once the order is final, and cyclic references get theirs too.
  for (int32_t i = 0; i < n; ++i)
    if (TReferenciaMonitor* r = getReferencia(i)) r->setIndice(i);
  return mensaje;
}

TListaMonitoreables TManejadoresDeMonitores::crearListaMonitoreables() const {
  TListaMonitoreables l;
  l.sala = sala;
  l.consola = consola;
  auto agregar = [&l](TCosaConNombre* c) {
    // A thing without variables offers nothing to observe and stays out.
    if (c && c->varDefs && c->varDefs->Count() > 0) l.AddConNombreUnico(c);
  };
  if (sala) {
    agregar(sala);
    agregar(sala->globs_.get());
    for (TActor* a : sala->listaDeActores.items()) agregar(a);
    if (sala->listaFuentes)
      for (int32_t i = 0; i < sala->listaFuentes->Count(); ++i) agregar(sala->listaFuentes->getItem(i));
    for (TFuenteAleatoria* f : sala->FuentesReemplazadas.items()) agregar(f);
  }
  // The references join last, which lets a monitor observe the variables another one publishes.
  for (int32_t i = 0; i < nReferencias(); ++i) agregar(getReferencia(i));
  return l;
}

void TManejadoresDeMonitores::enganchar(TReferenciaMonitor& r) {
  // All or none: a number the monitor does not have leaves nothing hooked.
  std::vector<std::unique_ptr<TProcWrapper>> ws;
  try {
    // ws follows the order of eventos, so ws[k] belongs to eventos[k] when it is moved into its
    // list below.
    for (const TEventoProc& p : r.eventos) ws.push_back(r.monitor->resolverRefProc(p.idProc));
  } catch (...) {
    // With the monitor gone, the handler in PrepararMonitores does not try to hook it a second
    // time.
    r.liberarMonitor();
    throw;
  }
  for (size_t k = 0; k < ws.size(); ++k)
    listasEventos.at(indiceEvento(r.eventos[k].evento)).push_back(std::move(ws[k]));
}

// With modo 0 it builds the simulation monitors, with 1 those of optimisation, and with 2 every
// enabled one outside a cycle. Monitor errors are gathered so that one bad reference does not stop
// the rest, and are raised together at the end, when the good monitors are already hooked. A
// caller that catches the exception can therefore go on with the run.
void TManejadoresDeMonitores::PrepararMonitores(int32_t modo) {
  liberarMonitores();
  std::string mensaje = ordenarReferencias();
  TListaMonitoreables lista = crearListaMonitoreables();
  for (int32_t i = 0; i < nReferencias(); ++i) {
    TReferenciaMonitor* r = getReferencia(i);
    if (!r || !r->enabled || std::find(enCiclo_.begin(), enCiclo_.end(), r) != enCiclo_.end()) continue;
    try {
      if ((modo == 0 && r->esDeSimulacion()) || (modo == 1 && r->esDeOptimizacion()) || modo == 2)
        r->crearMonitor(lista);
      if (r->monitor) enganchar(*r);
    } catch (const EMonitorException& e) {
      mensaje += e.what();
      // An error with a positive entero that leaves a monitor behind does not discard it: the
      // message is reported and the monitor is hooked all the same.
      if (e.entero > 0 && r->monitor) enganchar(*r);
    }
  }
  if (!mensaje.empty()) throw EMonitorException(mensaje, 0);
}

void TManejadoresDeMonitores::LiberarMonitor(TReferenciaMonitor& r) {
  if (!r.monitor) return;
  for (const TEventoProc& p : r.eventos) {
    // This wrapper, with nothing to call, is only a search key. Each pair in eventos removes one
    // hook, so a procedure listed twice for an event is unhooked twice.
    const TProcWrapper buscado(r.monitor.get(), p.idProc, {});
    TListaEvento& l = listasEventos.at(indiceEvento(p.evento));
    auto it = std::find_if(l.begin(), l.end(), [&](const auto& w) { return w->EsIgual(buscado); });
    if (it == l.end()) continue;
    if (enEjecucion_ > 0) {
      // Left in place, doing nothing and matching nothing, until the walk
      // ends.
      (*it)->monitor = nullptr;
      (*it)->procedimiento = nullptr;
      hayDesenganchados_ = true;
    } else {
      l.erase(it);
    }
  }
  // The procedure now running may belong to this monitor, so its ownership is handed over until
  // the walk ends; liberarMonitor then finds the pointer already empty.
  if (enEjecucion_ > 0) porLiberar_.push_back(std::move(r.monitor));
  r.liberarMonitor();
}

void TManejadoresDeMonitores::EjecutarEvento(TEventoOptSim evento) {
  // The reference sees hooks added during the walk. Growth moves the owning pointers but not the
  // wrapper being run.
  TListaEvento& l = listasEventos.at(indiceEvento(evento));
  // A destructor does the cleanup, so it also happens when a procedure throws. Events can nest: an
  // inner walk leaves the counter above zero and cleans nothing. The outermost one first erases
  // the emptied wrappers and then frees the monitors they called into.
  struct TEnEjecucion {
    TManejadoresDeMonitores& m;
    ~TEnEjecucion() {
      if (--m.enEjecucion_ > 0 || !m.hayDesenganchados_) return;
      for (TListaEvento& le : m.listasEventos) std::erase_if(le, [](const auto& w) { return w->monitor == nullptr; });
      m.porLiberar_.clear();
      m.hayDesenganchados_ = false;
    }
  };
  ++enEjecucion_;
  TEnEjecucion fin{*this};
  // By index: a procedure may hook more (the list grows), never shrink it.
  for (size_t i = 0; i < l.size(); ++i) (*l[i])();
}

void EjecutarEvento_Sim_InicioPaso() {
  // Without a current manager the call does nothing.
  if (ManejadorDeMonitoresGlobal) ManejadorDeMonitoresGlobal->EjecutarEvento(E_Sim_InicioPaso);
}

// Wraps each callback so that the one already there runs first, then the preparation if the event
// has one, then the event's procedures. The callbacks hold g and m by reference, so both must
// outlive them. Installing the same pair twice would run each event twice.
void InstalarMonitores(TGlobs& g, TManejadoresDeMonitores& m) {
  // modo: the preparation that event starts (-1 none).
  auto agregar = [&g, &m](TProcGlobs& proc, TEventoOptSim evento, int32_t modo) {
    proc = [previo = std::move(proc), &g, &m, evento, modo](const TGlobs& gl) {
      if (previo) previo(gl);
      // The preparation comes before the event, so procedures hooked to the start event itself run
      // in that same call.
      if (modo >= 0) {
        try {
          m.PrepararMonitores(modo);
        } catch (const EMonitorException& e) {
          // Only monitor errors become an alert; any other exception goes on to the caller and the
          // event is not run.
          g.alertar(std::string("Se Encontraron Los Siguientes Errores:\r") + e.what() +
                    "\rLa Simulación Continuara Sin Monitorear Los Actores/Variables Sin Resolver.");
        }
      }
      m.EjecutarEvento(evento);
    };
  };
  // Only the two start events prepare. Since each preparation frees every monitor first, those of
  // an optimisation are gone once a simulation starts with the same manager.
  agregar(g.procOptInicio, E_Opt_Inicio, 1);
  agregar(g.procOptInicioCalculosEtapa, E_Opt_InicioCalculosEtapa, -1);
  agregar(g.procOptInicioCronicaSorteos, E_Opt_InicioCronicaSorteos, -1);
  agregar(g.procOptPrepararPaso_ps, E_Opt_PrepararPaso_ps, -1);
  agregar(g.procOptFinCronicaSorteos, E_Opt_FinCronicaSorteos, -1);
  agregar(g.procOptFinCalculosEtapa, E_Opt_FinCalculosEtapa, -1);
  agregar(g.procOptFin, E_Opt_Fin, -1);
  agregar(g.procSimInicio, E_Sim_Inicio, 0);
  agregar(g.procSimInicioCronica, E_Sim_InicioCronica, -1);
  agregar(g.procSimInicioPaso, E_Sim_InicioPaso, -1);
  agregar(g.procSimFinPaso, E_Sim_FinPaso, -1);
  agregar(g.procSimFinCronica, E_Sim_FinCronica, -1);
  agregar(g.procSimFin, E_Sim_Fin, -1);
}

namespace umanejadoresdemonitores {
void registrarClases() {
  registrarClase<TManejadoresDeMonitores>("TManejadoresDeMonitores");
  // Registering also clears the global pointer, so a manager made earlier is no longer the current
  // one.
  ManejadorDeMonitoresGlobal = nullptr;
}
void finalizarClases() { ManejadorDeMonitoresGlobal = nullptr; }
}  // namespace umanejadoresdemonitores

}  // namespace zelbar
