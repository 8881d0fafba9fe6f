// Run preparation of the room: arrays, source order and slaving, node lists,
// state sizes, hook lists and publishing, and the two sequences the runs
// call.
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "actors/actores.h"
#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "actors/nodos.h"
#include "actors/usogestionable_postizado.h"
#include "engine/salasdejuego.h"
#include "model/vardefs.h"
#include "numerics/errores.h"
#include "numerics/mipsimplex.h"
#include "sources/esclavizador.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

const char* const kPreparar = "TSalaDeJuego.PrepararMemoriaYListados";
const char* const kSinCvSpot = " no tiene cv_Spot definido";

std::string textoDe(const TCosa* c) {
  if (!c) return "nil";
  auto* n = dynamic_cast<const TCosaConNombre*>(c);
  return n ? n->ClaseNombre() : c->ClassName();
}

// The item of a class list as T; another class (or none) is refused naming
// the item, its list and the class it should be.
template <class T>
T* comoDeLista(TCosa* c, const char* clave, const char* clase) {
  // The cast of a null pointer gives null, so an empty entry is refused like one of the wrong
  // class, with "nil" as its text.
  if (auto* t = dynamic_cast<T*>(c)) return t;
  throw std::runtime_error(std::string(kPreparar) + ": la lista \"" + clave + "\" tiene " + textoDe(c) +
                           ", que no es " + clase);
}

// A node's spot lists exist for every poste only when the node was prepared
// as one of the room's nodes.
TNodo& nodoDeLaSala(TNodo* nodo, const TActor& actor, const char* cual, int32_t nPostes) {
  if (nodo == nullptr)
    throw std::runtime_error("usalaDeJuego.PrepararMemoriaYListados, ERROR " + std::string(cual) + actor.nombre +
                             " no tiene nodo");
  if (static_cast<int32_t>(nodo->ofertasSpot.size()) < nPostes ||
      static_cast<int32_t>(nodo->demandasSpot.size()) < nPostes)
    throw std::runtime_error("usalaDeJuego.PrepararMemoriaYListados, ERROR " + std::string(cual) + actor.nombre +
                             " está conectado al nodo " + nodo->nombre + ", que no es un nodo de la sala");
  return *nodo;
}

void exigirCvSpot(const TActorNodal& a, const char* cual) {
  if (a.cv_Spot.empty())
    throw std::runtime_error("usalaDeJuego.PrepararMemoriaYListados, ERROR " + std::string(cual) + a.nombre +
                             kSinCvSpot);
}

// Whether a source takes part in a hook list. A wrapper is listed for what
// the source it drives implements, except where the wrapper's own class is
// the one asked (EvolucionarEstado, which every wrapper implements).
bool declara(const TFuenteAleatoria* f, THookFuente h, bool claseDelEnvoltorio = false) {
  if (!claseDelEnvoltorio)
    if (auto* e = dynamic_cast<const TEsclavizador*>(f)) return e->esclava->hooksDeclarados().tiene(h);
  return f->hooksDeclarados().tiene(h);
}

// Rebuilds a list from its source in the same order. Clearing first lets each run build its lists
// again without repeating entries from the last one.
template <class T, class Pred>
void llenar(std::vector<T*>& lista, const std::vector<T*>& de, Pred incluye) {
  lista.clear();
  for (T* x : de)
    if (incluye(x)) lista.push_back(x);
}

// A function of the room's catalogue seen from another evaluator: the entry
// stays the catalogue's, which outlives every evaluation the room asks for.
class TFuncionDelCatalogo : public TOperProcDef {
 public:
  explicit TFuncionDelCatalogo(const TOperProcDef& f)
      : TOperProcDef(f.nombre, f.tipoResultado, f.tiposParametros), f_(f) {}
  void evaluar(TOperProc& nodo, const TExprLst& argumentos) const override { f_.evaluar(nodo, argumentos); }

 private:
  // Only a reference is held, so the entry must still be in the catalogue when it is evaluated.
  // llenarCatalogoDeFunciones empties the catalogue on every preparation, so an evaluator filled
  // earlier has to be registered again.
  const TOperProcDef& f_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Sequences.

void TSalaDeJuego::CrearSpx() {
  // A minimal table, so that spx exists before the first step. ResolverPaso sizes the real problem
  // through tomarSpx, which puts this one aside when the shape differs.
  spx = std::make_unique<TMIPSimplex>(
      1, 1, 1, [this](std::string& n, int32_t k) { n = NombreColumnaSpx(k); },
      [this](std::string& n, int32_t k) { n = NombreFilaSpx(k); });
}

void TSalaDeJuego::PrepararSimulacion() {
  CrearSpx();
  // Goes before the rest because the calls below walk the actores and fuentes it fills, the latter
  // with wrappers already in place. SimularPaso walks the lists created here, so a list left out
  // would be empty or still the one from an earlier run.
  PrepararMemoriaYListados(true);
  PrepararActualizadorDeFichas(true);
  PrepararseParaSimular();
  DimensionarEstado();
  CrearListas_Estrellita();
  CrearLista_PMediaDespachada();
  CrearLista_GradienteDeInversion();
  CrearListas_EvolucionarEstado();
  CrearLista_RequiereNuevaIteracion();
  CrearLista_InfoCronicaStr();
  if (globs_->publicarSoloVariablesUsadasEnVorpex3)
    PublicarVariablesUsadas();
  else
    PublicarTodasLasVariables();
}

// Prepares the optimisation and returns the number of state variables. With zero there is no state
// administrator, so code that reads it must check for null, as the dumps of the room do.
int32_t TSalaDeJuego::PrepararOptimizacion() {
  PrepararMemoriaYListados(true);
  PrepararActualizadorDeFichas(false);
  const int32_t n = DimensionarEstado();
  // The administrator of an earlier run goes first, so a room that now has no state does not keep
  // old values.
  globs_->adminEstados.reset();
  globs_->cfCompartida = false;
  if (n > 0) {
    // It is built with the counts DimensionarEstado has just left, and so has to come after it.
    auto cf = std::make_shared<TAdminEstados>(nContinuas, nDiscretas, globs_->NPasos);
    // Actors and then sources, the same order in which DimensionarEstado advanced the counters.
    for (TActor* a : actores) a->RegistrarVariablesDeEstado(*cf);
    for (TFuenteAleatoria* f : fuentes) f->RegistrarVariablesDeEstado(*cf);
    // It is handed over once everyone has registered; if a registration throws, the room is left
    // without an administrator and not with an incomplete one.
    globs_->adminEstados = std::move(cf);
  }
  PrepararseParaOptimizar();
  CrearListas_Estrellita();
  CrearLista_CostoDirectoDelPaso();
  CrearSpx();
  return n;
}

// OptimizarEstrella walks these lists, so this must be called after PrepararOptimizacion and
// before the first star.
void TSalaDeJuego::PrepararOptimizacion_PrimerPaso() {
  CrearListas_EvolucionarEstado();
  CrearLista_RequiereNuevaIteracion();
}

// ---------------------------------------------------------------------------
// Arrays and lists.

void TSalaDeJuego::PrepararMemoriaYListados(bool esclavizarFuentes) {
  if (preparacionFallida_)
    throw std::runtime_error(std::string(kPreparar) +
                             ": una preparación anterior de la sala falló y la dejó a medio hacer; vuelva a cargar la "
                             "sala " +
                             archiSala);
  TGlobs& g = *globs_;
  // The window may change the rate (and a test the postes) between runs.
  g.calcularDuracionPaso();
  // The discount factor of one step, from a yearly rate and a year of 8760 hours. At a rate of
  // 0.10, a step of 168 hours gives (1/1.1)^(168/8760), about 0.9982.
  g.fActPaso = std::pow(1.0 / (1.0 + g.tasaDeActualizacion), g.horasDelPaso / 8760.0);
  g.NPasos = g.estado == CES_OPTIMIZANDO ? g.NPasosOpt() : g.NPasosSim();
  // The arrays are built once in the room's life: a second run finds its sources already wrapped
  // and would gain nothing from wrapping again. The duration, factor and number of steps above are
  // renewed on each call.
  if (!preparada) {
    try {
      prepararArreglosYListados(esclavizarFuentes);
    } catch (...) {
      // Sources may be wrapped and arrays half built: another attempt would
      // stack wrappers on wrappers.
      preparacionFallida_ = true;
      throw;
    }
    preparada = true;
  }
  llenarCatalogoDeFunciones();
}

void TSalaDeJuego::prepararArreglosYListados(bool esclavizarFuentes) {
  TGlobs& g = *globs_;
  if (escenario && escenario->nombre.empty())
    throw EDatosErroneos(std::string(kPreparar) + ": el escenario activo no tiene nombre");
  llenarActores();
  TCatalogoReferencias catalogo;
  // The sources are ordered before being wrapped, since references are looked up between the
  // sources themselves. The records match the list by position, and asignarNivelesFuentes relies
  // on that.
  TFuenteRefRecs registros = ordenarFuentes();
  esclavizar(esclavizarFuentes);
  asignarNivelesFuentes(registros);
  llenar(actores_SorteosDelPaso, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::SorteosDelPaso); });
  // Emptied before the PrepararFichas calls below, which receive the same globals' updater to work
  // with.
  g.actualizadorFichas->Limpiar();
  g.prepararPostizacion();
  for (TActor* a : actores) a->PrepararMemoria(&catalogo, &g);
  for (TFuenteAleatoria* f : fuentes) {
    f->PrepararMemoria(&catalogo, &g);
    f->PrepararFichas(&catalogo);
  }
  for (int32_t i = 0; i < Combustibles->Count(); ++i) {
    auto* c = comoDeLista<TCosaParticipeDeMercado>(Combustibles->getItem(i), "Combustibles", "TCombustible");
    c->PrepararMemoria(&catalogo, &g);
    c->PrepararFichas(&catalogo);
  }
  for (TActor* a : actores) a->PrepararFichas(&catalogo);
  // Waits until everyone has prepared memory and fichas, because those calls receive the catalogue
  // and may leave references pending in it.
  resolverReferenciasDePreparacion(catalogo);
  // Goes last since it reads the nodes and cv_Spot of actors that must already be prepared.
  llenarListasDeNodos();
}

// The order of the lists here fixes each actor's index, nodes first, and with it the order in
// which the step problem is counted, loaded and read.
void TSalaDeJuego::llenarActores() {
  actores.clear();
  termicas.clear();
  hidraulicas.clear();
  nodos_.clear();
  // Takes each list in order, passing over empty entries. The function given as comoClase checks
  // the class and, for nodes and generators, also files the item in the typed lists.
  auto tomar = [this](TListaDeCosasConNombre* lista, const char* clave, auto comoClase) {
    for (int32_t i = 0; i < lista->Count(); ++i)
      if (TCosa* c = lista->getItem(i)) actores.push_back(comoClase(c, clave));
  };
  tomar(nods.get(), "nods", [this](TCosa* c, const char* k) {
    TNodo* n = comoDeLista<TNodo>(c, k, "TNodo");
    nodos_.push_back(n);
    return n;
  });
  tomar(dems.get(), "dems", [](TCosa* c, const char* k) { return comoDeLista<TDemanda>(c, k, "TDemanda"); });
  tomar(sums.get(), "sums", [](TCosa* c, const char* k) { return comoDeLista<TActor>(c, k, "TActor"); });
  tomar(arcs.get(), "arcs", [](TCosa* c, const char* k) { return comoDeLista<TArco>(c, k, "TArco"); });
  tomar(gens.get(), "gens", [this](TCosa* c, const char* k) {
    TGenerador* gen = comoDeLista<TGenerador>(c, k, "TGenerador");
    if (auto* t = dynamic_cast<TGTer*>(gen)) termicas.push_back(t);
    if (auto* h = dynamic_cast<TGeneradorHidraulico*>(gen)) hidraulicas.push_back(h);
    return gen;
  });
  tomar(ComercioInternacional.get(), "ComercioInternacional",
        [](TCosa* c, const char* k) { return comoDeLista<TComercioInternacional>(c, k, "TComercioInternacional"); });
  tomar(UsosGestionables.get(), "UsosGestionables", [](TCosa* c, const char* k) {
    return comoDeLista<TUsoGestionable_postizado>(c, k, "TUsoGestionable_postizado");
  });
}

// Leaves each source after the ones it refers to. While the source at k refers to a later one, the
// two are swapped and k is tried again. With A referring to B and B to C, the order A B C becomes
// B A C, then C A B, then C B A. Returns records in the final order, each with its dependents.
TFuenteRefRecs TSalaDeJuego::ordenarFuentes() {
  TListaDeCosasConNombre& l = *listaFuentes;
  const int32_t n = l.Count();
  TFuenteRefRecs r;
  r.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    auto rec = std::make_unique<TFuenteRefRec>();
    rec->fuente = comoDeLista<TFuenteAleatoria>(l.getItem(i), "listaFuentes", "TFuenteAleatoria");
    r.push_back(std::move(rec));
  }
  auto fuente = [&r](int32_t i) { return r[static_cast<size_t>(i)]->fuente; };

  // The sources that have held position k since k was last advanced, in the
  // order they came: each refers to the next, so one coming back closes a
  // cycle, which would otherwise swap forever.
  std::vector<TFuenteAleatoria*> cadena;
  int32_t k = 0;
  // With no source or just one there is nothing to order and the loop does not run.
  while (k < n - 1) {
    TFuenteAleatoria* p = fuente(k);
    if (cadena.empty()) cadena.push_back(p);
    int32_t i = k + 1;
    while (i < n && !p->referenciaAFuente(fuente(i))) ++i;
    if (i == n) {
      cadena.clear();
      ++k;
      continue;
    }
    TFuenteAleatoria* q = fuente(i);
    std::vector<TFuenteAleatoria*> ciclo;
    // Two sources that name each other are caught here at once; longer cycles are found in the
    // chain below.
    if (q->referenciaAFuente(p)) {
      ciclo = {p, q};
    } else {
      for (size_t j = 0; j < cadena.size(); ++j)
        if (cadena[j] == q) {
          // Only the part from q onwards is the cycle; what came before merely led into it. If A
          // refers to B, B to C and C to A, the chain A, B, C meets A again and the message names
          // the three.
          ciclo.assign(cadena.begin() + static_cast<std::ptrdiff_t>(j), cadena.end());
          break;
        }
    }
    if (!ciclo.empty()) {
      std::string nombres;
      for (const TFuenteAleatoria* f : ciclo) nombres += (nombres.empty() ? "" : " y ") + f->nombre;
      throw std::runtime_error("TSalaDeJuego.ordenarFuentes: hay un ciclo entre las fuentes.Las fuentes " + nombres +
                               " se referencian mutuamente.");
    }
    // The list and the records are swapped together, so the same position keeps meaning the same
    // source in both.
    l.Exchange(k, i);
    std::swap(r[static_cast<size_t>(k)], r[static_cast<size_t>(i)]);
    cadena.push_back(q);
  }
  // After the ordering no source refers to a later one, so looking from i = a + 1 finds all the
  // dependents.
  for (int32_t a = 0; a < n; ++a)
    for (int32_t i = a + 1; i < n; ++i)
      if (fuente(i)->referenciaAFuente(fuente(a)))
        r[static_cast<size_t>(a)]->dependientes.push_back(r[static_cast<size_t>(i)].get());
  return r;
}

// Replaces, in the list itself, each source whose draw step differs from the room's by a wrapper
// that owns it. A draw step of zero is left as it is. With steps of 168 hours, a source of 1 hour
// is sub-sampled; with steps of 1 hour, one of 24 is over-sampled.
void TSalaDeJuego::esclavizar(bool esclavizarFuentes) {
  const NReal horas = globs_->horasDelPaso;
  TListaDeCosasConNombre& l = *listaFuentes;
  fuentes.clear();
  FuentesReemplazadas.Clear();
  for (int32_t i = 0; i < l.Count(); ++i) {
    auto* s = static_cast<TFuenteAleatoria*>(l.getItem(i));
    const NReal d = s->durPasoDeSorteoEnHoras;
    if (esclavizarFuentes && d != 0.0 && d != horas) {
      // The list gives up ownership without destroying the source, so s stays valid while the
      // wrapper takes it over.
      std::unique_ptr<TFuenteAleatoria> esclava(static_cast<TFuenteAleatoria*>(l.Delete(i).release()));
      const std::string nombreS = esclava->nombre;
      std::unique_ptr<TFuenteAleatoria> envoltorio;
      if (d < horas)
        envoltorio = std::make_unique<TEsclavizadorSubMuestreado>(capa, "SubMuestreada_" + nombreS, std::move(esclava),
                                                                  s->ResumirPromediando);
      else
        envoltorio =
            std::make_unique<TEsclavizadorSobreMuestreado>(capa, "SobreMuestreada_" + nombreS, std::move(esclava));
      // The wrapped source is no longer an item of the list, so it is noted here for
      // resolverReferenciasDePreparacion to reach it.
      FuentesReemplazadas.Add(s);
      // The wrapper takes the same position, which keeps the list in step with the records of
      // ordenarFuentes.
      l.Insert(i, std::move(envoltorio));
    }
    fuentes.push_back(static_cast<TFuenteAleatoria*>(l.getItem(i)));
  }
}

// One round is enough because dependents come later in the order. Each dependent adds the level of
// its source, plus one if that source is wrapped. With X wrapped, Y referring to X gets 1, and Z
// referring to both X and Y gets 1 + 1 = 2. Only zero or not zero decides between A and B.
void TSalaDeJuego::asignarNivelesFuentes(TFuenteRefRecs& registros) {
  for (const auto& r : registros) {
    const int32_t paso = r->fuente->esclavizador != nullptr ? 1 : 0;
    for (TFuenteRefRec* d : r->dependientes) d->nivel += r->nivel + paso;
  }
  ListaFuentes_A.Clear();
  ListaFuentes_B.Clear();
  ListaFuentes_A.nombre = "ListaFuentes_A";
  ListaFuentes_B.nombre = "ListaFuentes_B";
  for (size_t i = 0; i < registros.size() && i < fuentes.size(); ++i)
    (registros[i]->nivel == 0 ? ListaFuentes_A : ListaFuentes_B).Add(fuentes[i]);
  // The records are spent here: the caller's vector comes back empty, and the pointers between
  // dependents go with it.
  registros.clear();
}

void TSalaDeJuego::resolverReferenciasDePreparacion(TCatalogoReferencias& catalogo) {
  if (catalogo.nPendientes() == 0) return;
  for (const auto& [clave, lista] : listasDeActores()) catalogo.resolverReferencias(*lista);
  catalogo.resolverReferencias(*listaFuentes);
  // The lists now hold the wrappers, so the sources inside them are resolved separately.
  for (TFuenteAleatoria* f : FuentesReemplazadas.items()) catalogo.resolverReferencias(*f);
  if (catalogo.nPendientes() == 0) return;
  std::string msg = "TSalaDeJuego.PrepararMemoriaYListados - Quedan referencias sin resolver";
  // Writing the list of pending references is an aid: if it fails, the reason joins the message
  // and the error below is thrown all the same.
  try {
    std::error_code ec;
    const std::string archivo = std::filesystem::absolute(carpetaDeResultados() + "errRefs.txt", ec).string();
    catalogo.escribirPendientes(archivo);
    msg += ". Puede ver cuáles en: " + archivo;
  } catch (const std::exception& e) {
    msg += ". ";
    msg += e.what();
  }
  throw EDatosErroneos(msg + textoDePendientes(catalogo));
}

void TSalaDeJuego::llenarListasDeNodos() {
  const int32_t nPostes = globs_->NPostes;
  // The lists of every node of the room are sized before any actor is looked at; nodoDeLaSala
  // recognises a foreign node by its missing postes.
  for (TNodo* n : nodos_) {
    n->ofertasSpot.assign(static_cast<size_t>(nPostes), {});
    n->demandasSpot.assign(static_cast<size_t>(nPostes), {});
  }
  for (TActor* a : actores) {
    auto* gen = dynamic_cast<TGenerador*>(a);
    auto* dem = dynamic_cast<TDemanda*>(a);
    auto* arco = dynamic_cast<TArco*>(a);
    for (int32_t j = 0; j < nPostes; ++j) {
      if (gen) {
        exigirCvSpot(*gen, "el generador: ");
        nodoDeLaSala(gen->nodo, *gen, "el generador: ", nPostes).ofertasSpot[j].push_back(gen);
      } else if (arco) {
        // An arc offers at nodoB, where it delivers, and demands at nodoA, where it takes. With 3
        // postes it appears three times in the offers of one and three times in the demands of the
        // other.
        exigirCvSpot(*arco, "el Arco: ");
        nodoDeLaSala(arco->nodoB, *arco, "el Arco: ", nPostes).ofertasSpot[j].push_back(arco);
      }
      // A second test and not a branch of the first, so that an arc goes through both.
      if (dem) {
        exigirCvSpot(*dem, "la Demanda: ");
        nodoDeLaSala(dem->nodo, *dem, "la Demanda: ", nPostes).demandasSpot[j].push_back(dem);
      } else if (arco) {
        exigirCvSpot(*arco, "el Arco: ");
        nodoDeLaSala(arco->nodoA, *arco, "el Arco: ", nPostes).demandasSpot[j].push_back(arco);
      }
    }
  }
}

void TSalaDeJuego::llenarCatalogoDeFunciones() {
  if (!catalogoFunciones) catalogoFunciones = std::make_unique<TEvaluadorExpresionesSimples>(false);
  // The catalogue object is kept but emptied, so preparing again does not register each function
  // twice.
  catalogoFunciones->funcionesDeUsuario.clear();
  RegistrarFunciones(*catalogoFunciones);
}

// Works in two ways. The room's own catalogue is filled by the actors and sources; any other
// evaluator receives a forwarding entry for each function already there, and nothing if the
// catalogue has not been created.
void TSalaDeJuego::RegistrarFunciones(TEvaluadorExpresionesSimples& lista) {
  if (&lista == catalogoFunciones.get()) {
    for (TActor* a : actores) a->RegistrarFunciones(lista);
    for (TFuenteAleatoria* f : fuentes) f->RegistrarFunciones(lista);
    return;
  }
  if (!catalogoFunciones) return;
  for (const auto& f : catalogoFunciones->funcionesDeUsuario)
    lista.agregarFuncionDeUsuario(std::make_unique<TFuncionDelCatalogo>(*f));
}

void TSalaDeJuego::PrepararActualizadorDeFichas(bool avanzando) {
  TGlobs& g = *globs_;
  const bool opt = g.estado == CES_OPTIMIZANDO;
  const TFecha ini = opt ? g.fechaIniOpt : g.fechaIniSim;
  const TFecha fin = opt ? g.fechaFinOpt : g.fechaFinSim;
  // The dates are checked before the updater is set to them; an optimisation uses its own window
  // and a simulation the other.
  g.actualizadorFichas->chequeoFechas(ini, fin);
  g.actualizadorFichas->setAvanzando(avanzando);
  g.actualizadorFichas->Inicializar(ini, fin);
}

int32_t TSalaDeJuego::DimensionarEstado() {
  // Everything starts from zero, so a repeated call does not add to the sizes of the previous run.
  nContinuas = nDiscretas = nAuxReales = nAuxEnteras = 0;
  for (TActor* a : actores) a->DimensionarEstado(nContinuas, nDiscretas, nAuxReales, nAuxEnteras);
  fuentesFuncionesSinEstado.clear();
  fuentesFuncionesConEstado.clear();
  for (TFuenteAleatoria* f : fuentes) {
    // The counters before and after show whether the source brought state of its own: going from 2
    // continuous to 3 puts it with state, no change puts it without. A source whose dim_BC is zero
    // enters neither list.
    const int32_t c0 = nContinuas, d0 = nDiscretas;
    f->DimensionarEstado(nContinuas, nDiscretas, nAuxReales, nAuxEnteras);
    if (f->dim_BC() > 0)
      (nContinuas == c0 && nDiscretas == d0 ? fuentesFuncionesSinEstado : fuentesFuncionesConEstado).push_back(f);
  }
  // Auxiliary variables are not counted: 3 continuous and 1 discrete return 4, whatever the other
  // two counters hold.
  return nContinuas + nDiscretas;
}

// ---------------------------------------------------------------------------
// Hook lists.

void TSalaDeJuego::CrearListas_Estrellita() {
  llenar(lstActores_PosicionarseEnEstrellita, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::PosicionarseEnEstrellita); });
  // Wrappers are judged by the source they drive. These lists also decide who exports state in
  // both kinds of step.
  llenar(lstFuentes_PosicionarseEnEstrellita, fuentes,
         [](const TFuenteAleatoria* f) { return declara(f, THookFuente::PosicionarseEnEstrellita); });
}

void TSalaDeJuego::CrearLista_EscribirOptValor() {
  llenar(lstActores_EscribirOptValor, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::EscribirOptValor); });
}

void TSalaDeJuego::CrearLista_InfoCronicaStr() {
  llenar(lstFuentes_InfoCronicaStr, fuentes,
         [](const TFuenteAleatoria* f) { return declara(f, THookFuente::InfoCronicaStr); });
}

void TSalaDeJuego::CrearLista_PMediaDespachada() {
  llenar(lstActores_CalcularPMediaDespachada, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::CalcularPMediaDespachada); });
}

void TSalaDeJuego::CrearLista_GradienteDeInversion() {
  lstGeneradores_GradienteDeInversion.clear();
  // Chosen by a flag of each generator and not by a declared hook, so changing the flag has no
  // effect until the list is created again.
  for (TActor* a : actores)
    if (auto* g = dynamic_cast<TGenerador*>(a); g && g->flg_CalcularGradienteDeInversion)
      lstGeneradores_GradienteDeInversion.push_back(g);
}

void TSalaDeJuego::CrearLista_CostoDirectoDelPaso() {
  llenar(lstFuentes_CostoDirectoDelPaso, fuentes,
         [](const TFuenteAleatoria* f) { return declara(f, THookFuente::CostoDirectoDelPaso); });
}

void TSalaDeJuego::CrearListas_EvolucionarEstado() {
  llenar(lstActores_EvolucionarEstado, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::EvolucionarEstado); });
  // The true asks about the wrapper's own class, so a wrapper evolves even when the source inside
  // declares no such hook.
  llenar(lstFuentes_EvolucionarEstado, fuentes,
         [](const TFuenteAleatoria* f) { return declara(f, THookFuente::EvolucionarEstado, true); });
}

void TSalaDeJuego::CrearLista_RequiereNuevaIteracion() {
  llenar(lstActores_RequiereNuevaIteracion, actores,
         [](const TActor* a) { return a->hooksDeclarados().tiene(THookActor::RequiereNuevaIteracion); });
  // The iterator of an earlier run goes before the flag is looked at, so a room that no longer
  // asks for the load flow does not keep one.
  iteradorDePaso.reset();
  if (!usarIteradorFlucar) return;
  const TFabricaIteradorDePaso fabrica = getFabricaIteradorFlucar();
  if (!fabrica)
    throw std::runtime_error("TSalaDeJuego.CrearLista_RequiereNuevaIteracion: la sala " + archiSala +
                             " pide el flujo de carga (usarIteradorFlucar) y este programa no lo tiene");
  iteradorDePaso = fabrica(*this);
  if (!iteradorDePaso)
    throw std::runtime_error("TSalaDeJuego.CrearLista_RequiereNuevaIteracion: el flujo de carga no creó su iterador");
}

// ---------------------------------------------------------------------------
// Publishing.

void TSalaDeJuego::PublicarVariablesUsadas() {
  // Every purged thing starts from its whole list: a variable an earlier run
  // dropped is published again when a template now names it, and one that
  // was used then is not kept unless named now.
  for (TActor* a : listaDeActores.items()) a->PublicarVariables();
  for (int32_t i = 0; i < listaFuentes->Count(); ++i)
    if (auto* f = dynamic_cast<TFuenteAleatoria*>(listaFuentes->getItem(i))) f->PublicarVariables();

  const TDAofString archivos = PlantillasVorpex3->getArchivosActivos();
  if (!archivos.empty() && !lectorIndicesPlantilla)
    throw std::runtime_error("TSalaDeJuego.PublicarVariablesUsadas: no hay un lector de plantillas para leer " +
                             archivos.front());
  for (const std::string& archivo : archivos) {
    for (const TIndicePlantilla& ix : lectorIndicesPlantilla->LeerIndices(archivo)) {
      TCosaConNombre* duenio = BuscarCosaPorNombre(ix.propietario).cosa;
      // An index whose owner is not found is passed over without a warning, unlike one whose
      // variable is unknown, which is reported below; neither stops the run.
      if (duenio == nullptr) continue;
      // The loops above cover actors and sources; an owner of another kind publishes here, the
      // first time a template names it and it has no definitions yet.
      if (!duenio->varDefs) duenio->PublicarVariables();
      TVarDef* v = BuscarVarDef(*duenio, ix.variable);
      if (v == nullptr) {
        globs_->advertir("ERROR en plantilla Vorpex3: " + archivo + ", el índice : " + ix.variable +
                         " no corresponde a ninguna variable publicada.");
        continue;
      }
      v->usada = true;
      auto* p = dynamic_cast<TCosaParticipeDeMercado*>(duenio);
      // A name in the owner's own published list needs nothing more. Otherwise the definition may
      // belong to a vector, and that vector is marked too, so that the purge does not drop what
      // the template reads through it.
      if (p == nullptr || BuscarPorNombre(*p->varDefsPublicadas, ix.variable) != nullptr) continue;
      const std::string base = v->nombreDelVector();
      if (base.empty()) continue;
      if (TVarDef* vb = BuscarVarDef(*duenio, base)) vb->usada = true;
    }
  }
  // The purge waits until the last template is read, since a variable unused in one may be named
  // in the next.
  for (TActor* a : listaDeActores.items()) a->DepurarVariablesPublicadas();
  for (int32_t i = 0; i < listaFuentes->Count(); ++i)
    if (auto* f = dynamic_cast<TFuenteAleatoria*>(listaFuentes->getItem(i))) f->DepurarVariablesPublicadas();
}

void TSalaDeJuego::PublicarTodasLasVariables() {
  // The room and the globals publish as well, and nothing is purged afterwards, so no template
  // needs to be read.
  PublicarVariables();
  globs_->PublicarVariables();
  for (TActor* a : listaDeActores.items()) a->PublicarVariables();
  for (int32_t i = 0; i < listaFuentes->Count(); ++i)
    if (auto* f = dynamic_cast<TFuenteAleatoria*>(listaFuentes->getItem(i))) f->PublicarVariables();
}

}  // namespace zelbar
