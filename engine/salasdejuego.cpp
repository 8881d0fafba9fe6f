/*
 * Loads a room from its text archive, brings older file versions up to the present fields, and
 * turns the room into one scenario by filtering its lists by layer. Loading runs in a fixed order:
 * read, complete what is absent, resolve references, set the file names, then activate the
 * scenario. The record of resolved references ties two of these steps together, since activation
 * uses it to find references to things the filter took out. The lists own the things, while
 * listaDeActores is a view that has to be rebuilt whenever they change. The rest loads the future
 * cost table, forms file names and passes preparation on to sources and actors.
 */
#include "engine/salasdejuego.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "actors/actores.h"
#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/fuel/combustible.h"
#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "actors/nodos.h"
#include "actors/usogestionable_postizado.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/cosa.h"
#include "numerics/errores.h"
#include "numerics/mipsimplex.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// Stands for the scenario already selected in the room, both when loading and when naming the
// future cost file.
const char* const kPrincipal = "__principal__";

// Keeps the final "/": "a/b.txt" gives "a/". Without a "/", rfind returns npos, npos + 1 wraps to
// 0 and the result is empty.
std::string carpetaDe(const std::string& archivo) { return archivo.substr(0, archivo.rfind('/') + 1); }

// The error_code overloads keep a bad path from raising; a folder of that name counts as no file.
bool existeArchivo(const std::string& ruta) {
  std::error_code ec;
  return std::filesystem::exists(ruta, ec) && !std::filesystem::is_directory(ruta, ec);
}

// False for null as well. As a plain function it can be stored by address in the class table of
// llenarListaDeActores.
template <class T>
bool esDe(const TCosa* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}

// Every thing reachable from raiz through its declared nested things and the
// items of its lists.
std::unordered_set<const TCosa*> cosasVivas(const TCosa* raiz) {
  // Walks with an explicit stack. A thing already in the set is not expanded again, which ends
  // cycles and shared branches, and null entries are dropped at the same test.
  std::unordered_set<const TCosa*> vivas;
  std::vector<const TCosa*> pendientes{raiz};
  while (!pendientes.empty()) {
    const TCosa* c = pendientes.back();
    pendientes.pop_back();
    if (!c || !vivas.insert(c).second) continue;
    if (auto* l = dynamic_cast<const TListaDeCosas*>(c))
      for (TCosa* item : l->toDAOfTCosa()) pendientes.push_back(item);
    // Only fields of type Cosa are followed. A thing that is merely referred to does not count as
    // alive, which is what lets verificarReferenciasTrasFiltrar notice that its owner list has
    // lost it.
    if (const TCosa_RecLnk* r = c->getRecLnk())
      for (const TCosa_CampoLnk& lnk : r->campos)
        if (lnk.def->tipo == TTipoCampo::Cosa) pendientes.push_back(lnk.acceso->leer(lnk.pVar));
  }
  return vivas;
}

// Gives "nil" for null, so messages can be built without testing the pointer first.
std::string claseYNombre(const TCosa* c) {
  if (!c) return "nil";
  auto* n = dynamic_cast<const TCosaConNombre*>(c);
  return n ? n->ClaseNombre() : c->ClassName();
}

// The key under which referente holds the reference kept at pVar.
std::string claveDeReferencia(const TCosa* referente, const void* pVar) {
  // The field is recognised by its address, so pVar must be the very member registered in Rec. The
  // "?" at the end keeps an error message possible when no field matches.
  if (const TCosa_RecLnk* lnk = referente ? referente->getRecLnk() : nullptr)
    for (const TCosa_CampoLnk& c : lnk->campos)
      if (c.pVar == pVar) return c.def->nombre;
  return "?";
}

}  // namespace

void chequearNombreParaArchivo(const std::string& nombre, const char* quien) {
  // The length 3 is given because the set holds a zero byte, which would otherwise end the literal
  // after the backslash. A zero byte would also cut the path short when it reaches the system.
  if (nombre != "." && nombre != ".." && nombre.find_first_of(std::string("/\\\0", 3)) == std::string::npos) return;
  std::string visible;
  // A zero byte is shown as "\0", since written raw it would cut off the message for readers of
  // what().
  for (char ch : nombre) visible += ch == '\0' ? std::string("\\0") : std::string(1, ch);
  throw EDatosErroneos(std::string(quien) + ": el nombre \"" + visible +
                       "\" no puede formar parte de un nombre de archivo");
}

// ---------------------------------------------------------------------------
// Construction and persistence.

TSalaDeJuego::TSalaDeJuego() = default;

TSalaDeJuego::~TSalaDeJuego() {
  // The views go first; the settings must not keep the scenario they point at.
  listaDeActores.Clear();
  ListaFuentes_A.Clear();
  ListaFuentes_B.Clear();
  FuentesReemplazadas.Clear();
  if (globs_) globs_->escenarioActivo = nullptr;
}

// Ties each key of the archive to its member. The two numbers bound the file versions that have
// the key, with 0 for no bound: "spots" ends at 4, where "ComercioInternacional" begins, and
// "archivoCF" ends at 46, where "archivoCF_ParaEnganches" begins. A key that starts at a later
// version needs a value for older files, given in BeforeRead or AfterRead. The nested things
// declared here are also the ones cosasVivas can reach.
void TSalaDeJuego::Rec(TCosa_RecLnk& r) {
  TCosaParticipeDeMercado::Rec(r);
  r.addCampoDef("descripcion", descripcion, 0, 0, "");
  r.addCampoDef("globs", globs_, 0, 0, "");
  r.addCampoDef("gens", gens, 0, 0, "");
  r.addCampoDef("dems", dems, 0, 0, "");
  r.addCampoDef("sums", sums, 73, 0, "");
  r.addCampoDef("nods", nods, 0, 0, "");
  r.addCampoDef("arcs", arcs, 0, 0, "");
  r.addCampoDef("spots", spots_, 0, 4, "");
  r.addCampoDef("ComercioInternacional", ComercioInternacional, 4, 0, "");
  r.addCampoDef("UsosGestionables", UsosGestionables, 79, 0, "");
  r.addCampoDef("listaFuentes", listaFuentes, 0, 0, "");
  r.addCampoDef("funcs", funcs_, 0, 9, "");
  r.addCampoDef("estabilizarInicio", estabilizarInicio, 0, 0, "F");
  r.addCampoDef("RandSeed_SincronizarAlInicioDeCadaCronica", RandSeed_SincronizarAlInicioDeCadaCronica, 99, 0, "F");
  r.addCampoDef("usarArchivoParaInicializarFrameInicial", usarArchivoParaInicializarFrameInicial, 0, 0, "0");
  r.addCampoDef("MultiplicadorCF_Enganche", MultiplicadorCF_Enganche, 168, 0, "1");
  r.addCampoDef("archivoCF", archivoCF_, 0, 46, "");
  r.addCampoDef("archivoCF_ParaEnganches", archivoCF_ParaEnganches, 46, 0, "");
  r.addCampoDef("archivoSala_ParaEnganches", archivoSala_ParaEnganches, 46, 0, "");
  r.addCampoDef("engancharConSala", engancharConSala, 46, 0, "F");
  r.addCampoDef("engancharConSala_escenario", engancharConSala_escenario, 95, 0, "");
  r.addCampoDef("archivoCFaux", archivoCFaux, 33, 0, "");
  r.addCampoDef("enganchesContinuos", enganchesContinuos, 0, 0, "");
  r.addCampoDef("enganchesDiscretos", enganchesDiscretos, 0, 0, "");
  r.addCampoDef("enganchar_promediando_desaparecidas", enganchar_promediando_desaparecidas, 64, 0, "F");
  r.addCampoDef("uniformizar_promediando", uniformizar_promediando, 65, 0, "");
  r.addCampoDef("flg_usar_enganche_mapeo", flg_usar_enganche_mapeo, 145, 0, "F");
  r.addCampoDef("enganche_mapeo", enganche_mapeo, 145, 0, "");
  r.addCampoDef("flg_IncluirPagosPotenciaYEnergiaEn_CF", flg_IncluirPagosPotenciaYEnergiaEn_CF, 146, 0, "T");
  r.addCampoDef("Combustibles", Combustibles, 54, 0, "");
  r.addCampoDef("usarIteradorFlucar", usarIteradorFlucar, 79, 0, "F");
  r.addCampoDef("GenerarRaws", GenerarRaws, 81, 0, "F");
  r.addCampoDef("PlantillasVorpex3", PlantillasVorpex3, 75, 0, "");
  r.addCampoDef("Escenarios", Escenarios, 92, 0, "");
  r.addCampoDef("EscenarioActivo", EscenarioActivo, 93, 0, "");
  r.addCampoDef("modo_Ejecucion", modo_Ejecucion, 154, 0, "0");
  r.addCampoDef("flg_ImprimirArchivos_Estado_Fin_Cron", flg_ImprimirArchivos_Estado_Fin_Cron, 130, 0, "F");
  r.addCampoDef("Casos", Casos, 170, 0, "");
}

// Gives the members their starting values before the archive's fields arrive, so that nothing from
// an earlier use of the object survives. Clearing preparada also matters later, because
// ActivarEscenario refuses a prepared room.
void TSalaDeJuego::BeforeRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::BeforeRead(version, idHilo);
  salaMaestra = nullptr;
  preparada = false;
  UsosGestionables.reset();
  RandSeed_SincronizarAlInicioDeCadaCronica = true;
  estabilizarInicio = false;
  usarArchivoParaInicializarFrameInicial = 0;
  spx.reset();
  archivoCF_ParaEnganches = std::make_unique<TArchiRef>();
  usarIteradorFlucar = false;
  GenerarRaws = false;
  // Files older than 33 have no such key, so the empty reference is made here. For later ones
  // AfterRead fills the gap if the member is still null.
  if (version < 33) archivoCFaux = std::make_unique<TArchiRef>();
  EscribirOptActores = false;
  archiCF_Escenario.clear();
  funcs_.reset();
}

void TSalaDeJuego::CreateFromText(TArchiTexto& a) {
  // AfterRead reports missing lists through the archive's sink.
  struct TEnLectura {
    // Holds the member by reference and clears it on every way out, an exception included;
    // otherwise advertir would keep using an archive that may be gone.
    const TArchiTexto*& p;
    ~TEnLectura() { p = nullptr; }
  } enLectura{archivoEnLectura_};
  archivoEnLectura_ = &a;
  TCosaParticipeDeMercado::CreateFromText(a);
}

// Outside a read there is no archive to report through and the message is dropped.
void TSalaDeJuego::advertir(const std::string& msg) const {
  if (archivoEnLectura_) archivoEnLectura_->advertir(msg);
}

// Runs once the fields are in. It moves the values of retired keys to their present members, gives
// older versions the lists their files could not hold, and then has the remaining gaps filled.
// Only after that are the scenario and the actor view set, as both need lists that exist.
void TSalaDeJuego::AfterRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::AfterRead(version, idHilo);
  // The old list is taken over only when the new one is absent, and it is released either way, so
  // one list of spots remains.
  if (spots_) {
    if (!ComercioInternacional) ComercioInternacional = std::move(spots_);
    spots_.reset();
  }
  // An old file's value replaces the empty reference that BeforeRead put there.
  if (archivoCF_) archivoCF_ParaEnganches = std::move(archivoCF_);
  if (!archivoCF_ParaEnganches) archivoCF_ParaEnganches = std::make_unique<TArchiRef>();
  if (!archivoSala_ParaEnganches) archivoSala_ParaEnganches = std::make_unique<TArchiRef>();
  if (!archivoCFaux) archivoCFaux = std::make_unique<TArchiRef>();

  // Lists made here raise no warning, because crearListasFaltantes reports only what is still
  // null. A version 60 file gets its "sums" silently; a version 80 file without that key gets the
  // list with a warning.
  if (version < 9) {
    sums = std::make_unique<TListaDeCosasConNombre>(0, "Suministros Combustible");
  } else {
    if (version < 73) sums = std::make_unique<TListaDeCosasConNombre>(0, "sums");
    if (version < 79) UsosGestionables = std::make_unique<TListaDeCosasConNombre>(0, "UsosGestionables");
    if (version < 99) RandSeed_SincronizarAlInicioDeCadaCronica = true;
    if (version < 145) {
      flg_usar_enganche_mapeo = false;
      enganche_mapeo.clear();
    }
    if (version < 92) Escenarios = std::make_unique<TListaEscenarios>("Escenarios");
    if (version < 93) EscenarioActivo = "??";
  }
  // Files before version 54 have no fuels, those before 9 included.
  if (version < 54) Combustibles = std::make_unique<TListaDeCosasConNombre>(0, "Combusitbles");
  crearListasFaltantes(idHilo);

  // The active scenario: "??" is the first; an unknown name too. A list
  // read empty selects none (activating then fails with its message).
  escenario = EscenarioActivo == "??" ? nullptr : Escenarios->buscarEscenario(EscenarioActivo);
  if (!escenario) escenario = Escenarios->primerEscenario();

  // Needs crearListasFaltantes to have run, since it uses the lists without testing for null.
  llenarListaDeActores();
  funcs_.reset();
  FuentesReemplazadas.Clear();
  // A plain pointer to what globs_ owns; it has to be set again whenever globs_ changes.
  globs = globs_.get();
}

// Fills each member that is still null and leaves the others alone. Absent settings are tried with
// null dates and a single step of 0 hours, and a refusal by TGlobs becomes an error that names the
// room's missing key.
void TSalaDeJuego::crearListasFaltantes(int32_t idHilo) {
  if (!globs_) {
    advertir("Advertencia: no se pudieron leer las variables globales. Asignando valores por defecto.");
    const TFecha nula(0.0);
    try {
      globs_ = std::make_unique<TGlobs>("globs", idHilo, nula, nula, nula, nula, nula, TDAofNReal{0.0});
    } catch (const std::exception& e) {
      // A step of no hours divides every step quantity by zero: no run could
      // use these settings, so the room is refused here, where it is named.
      throw EDatosErroneos(
          std::string("TSalaDeJuego.AfterRead: la sala no tiene variables globales (\"globs\") y las de por "
                      "defecto no sirven: ") +
          e.what());
    }
  }
  // Binds a member by reference to the way its list is made, so assigning to lista sets the room's
  // own member. A null advertencia means the list is made without a warning.
  struct TFaltante {
    std::unique_ptr<TListaDeCosasConNombre>& lista;
    std::function<std::unique_ptr<TListaDeCosasConNombre>()> crear;
    const char* advertencia;
  };
  const TFaltante faltantes[] = {
      {gens, [] { return std::make_unique<TListGenerador>(0, "gens"); },
       "Advertencia: no se pudo leer la lista de generadores. Asignando la lista vacía."},
      {nods, [] { return std::make_unique<TListNodo>(0, "nods"); },
       "Advertencia: no se pudo leer la lista de nodos. Asignando la lista vacía."},
      {dems, [] { return std::make_unique<TListDemanda>(0, "dems"); },
       "Advertencia: no se pudo leer la lista de demandas. Asignando la lista vacía."},
      {sums, [] { return std::make_unique<TListaDeCosasConNombre>(0, "sums"); },
       "Advertencia: no se pudo leer la lista de suministros de combustible. Asignando la lista vacía."},
      {arcs, [] { return std::make_unique<TListaDeCosasConNombre>(0, "arcs"); },
       "Advertencia: no se pudo leer la lista de arcos. Asignando la lista vacía."},
      {ComercioInternacional, [] { return std::make_unique<TListaDeCosasConNombre>(0, "Comercio Internacional"); },
       "Advertencia: no se pudo leer la lista de spots de mercado. Asignando la lista vacía."},
      {UsosGestionables, [] { return std::make_unique<TListaDeCosasConNombre>(0, "UsosGestionables"); }, nullptr},
      {listaFuentes, [] { return std::make_unique<TListFuenteAleatoria>(0, "fuentes"); },
       "Advertencia: no se pudo leer la lista de fuentes. Asignando la lista vacía."},
  };
  // crear is called for the gaps alone; a list that was read is kept with its contents.
  for (const TFaltante& f : faltantes) {
    if (f.lista) continue;
    f.lista = f.crear();
    if (f.advertencia) advertir(f.advertencia);
  }
  if (!enganchesContinuos) {
    enganchesContinuos = std::make_unique<TListaDeCosas>(0, "EnganchesContinuos");
    advertir("Advertencia: no se pudo leer la lista de Enganches Continuos. Asignando la lista vacía.");
  }
  if (!enganchesDiscretos) {
    enganchesDiscretos = std::make_unique<TListaDeCosas>(0, "EnganchesDiscretos");
    advertir("Advertencia: no se pudo leer la lista de Enganches Discretos. Asignando la lista vacía.");
  }
  if (!Escenarios) Escenarios = std::make_unique<TListaEscenarios>("Escenarios");
  if (!PlantillasVorpex3) PlantillasVorpex3 = std::make_unique<TListaPlantillasVorpex3>(0, "PlantillasVorpex3");
  if (!Combustibles) Combustibles = std::make_unique<TListaDeCosasConNombre>(0, "Combustibles");
  if (!Casos) Casos = TCasosLst::Create();
}

// The order here is the order of the actors in listaDeActores, and the same set serves filtering,
// reference resolution, name search and layer registration. Sources and fuels are not in it, so
// callers that need them handle them separately. The pointers can be null before AfterRead has
// completed the lists.
std::vector<std::pair<const char*, TListaDeCosasConNombre*>> TSalaDeJuego::listasDeActores() const {
  return {{"nods", nods.get()},
          {"dems", dems.get()},
          {"sums", sums.get()},
          {"gens", gens.get()},
          {"arcs", arcs.get()},
          {"ComercioInternacional", ComercioInternacional.get()},
          {"UsosGestionables", UsosGestionables.get()}};
}

// Checks the class of the items in every list of the table first and builds the view of actors
// afterwards, so a thing in the wrong list stops the load with the old view still intact. A null
// item passes the check and is left out of the view.
void TSalaDeJuego::llenarListaDeActores() {
  struct TClaseDeLista {
    const char* clave;
    TListaDeCosasConNombre* lista;
    bool (*esDeSuClase)(const TCosa*);
    const char* clase;
  };
  const TClaseDeLista listas[] = {
      {"nods", nods.get(), esDe<TNodo>, "TNodo"},
      {"dems", dems.get(), esDe<TDemanda>, "TDemanda"},
      {"sums", sums.get(), esDe<TActor>, "TActor"},
      {"gens", gens.get(), esDe<TGenerador>, "TGenerador"},
      {"arcs", arcs.get(), esDe<TArco>, "TArco"},
      {"ComercioInternacional", ComercioInternacional.get(), esDe<TComercioInternacional>, "TComercioInternacional"},
      {"UsosGestionables", UsosGestionables.get(), esDe<TUsoGestionable_postizado>, "TUsoGestionable_postizado"},
      {"listaFuentes", listaFuentes.get(), esDe<TFuenteAleatoria>, "TFuenteAleatoria"},
      {"Combustibles", Combustibles.get(), esDe<TCombustible>, "TCombustible"},
  };
  // Counts sources and fuels too, so the reservation is an upper bound for the actors that follow.
  size_t n = 0;
  for (const TClaseDeLista& l : listas) {
    for (int32_t i = 0; i < l.lista->Count(); ++i) {
      TCosaConNombre* c = l.lista->getItem(i);
      if (c && !l.esDeSuClase(c))
        throw EDatosErroneos("TSalaDeJuego.AfterRead: la lista \"" + std::string(l.clave) + "\" tiene " +
                             c->ClaseNombre() + ", que no es " + l.clase);
    }
    n += static_cast<size_t>(l.lista->Count());
  }
  // The view is rebuilt from nothing, so a second call does not list an actor twice.
  // ActivarEscenario later uses plain Add, because its actors have already gone through
  // AddConNombreUnico here.
  listaDeActores.Clear();
  listaDeActores.reservar(n);
  for (const auto& [clave, lista] : listasDeActores())
    for (int32_t i = 0; i < lista->Count(); ++i)
      if (auto* a = dynamic_cast<TActor*>(lista->getItem(i))) listaDeActores.AddConNombreUnico(a);
}

// ---------------------------------------------------------------------------
// Loading.

void lecturaFallida(const TArchiTexto& a, const std::exception& e, const std::string& mensaje,
                    const std::string& archivo) {
  const EErrorDeLectura* causa = a.primeraFalla();
  if (!causa) causa = dynamic_cast<const EErrorDeLectura*>(&e);
  throw EErrorDeLectura(mensaje + ": " + (a.primeraFalla() ? a.primeraFalla()->what() : e.what()), archivo,
                        causa ? causa->linea() : 0, causa ? causa->clave() : std::string());
}

// A missing file is refused before any archive is created; the null text tells cargarSalaDe to
// read from disk.
std::unique_ptr<TSalaDeJuego> TSalaDeJuego::cargarSala(int32_t idHilo, const std::string& archivo,
                                                       const std::string& escenario,
                                                       const TSumideroAdvertencias* sumidero) {
  if (!existeArchivo(archivo))
    throw EErrorDeLectura("TSalaDeJuego.cargarSala: no se encuentra el archivo " + archivo, archivo);
  return cargarSalaDe(idHilo, archivo, nullptr, escenario, sumidero);
}

// The text is already in memory, so archivo need not exist: it serves for messages, for the room's
// folder and for the name of the results folder.
std::unique_ptr<TSalaDeJuego> TSalaDeJuego::cargarSalaDesdeTexto(int32_t idHilo, const std::string& archivo,
                                                                 const std::string& texto, const std::string& escenario,
                                                                 const TSumideroAdvertencias* sumidero) {
  return cargarSalaDe(idHilo, archivo, &texto, escenario, sumidero);
}

std::unique_ptr<TSalaDeJuego> TSalaDeJuego::cargarSalaDe(int32_t idHilo, const std::string& archivo,
                                                         const std::string* texto, const std::string& escenario,
                                                         const TSumideroAdvertencias* sumidero) {
  // Declared before the archive, because the references gathered during the read are resolved
  // after the archive has been closed.
  TCatalogoReferencias catalogo;
  std::unique_ptr<TSalaDeJuego> sala;
  {
    // Opening refuses a file it cannot read or of a later version with the
    // archive's own message, which names the file.
    std::unique_ptr<TArchiTexto> a = texto ? TArchiTexto::CreateForReadDelArchivo(idHilo, &catalogo, *texto, archivo)
                                           : TArchiTexto::CreateForRead(idHilo, &catalogo, archivo);
    if (sumidero) a->setSumidero(*sumidero);
    try {
      a->ReadCosa("sala", sala);
    } catch (const std::exception& e) {
      lecturaFallida(*a, e, "TSalaDeJuego.cargarSala: no se pudo leer la sala del archivo " + archivo, archivo);
    }
    if (!sala)
      throw EErrorDeLectura("TSalaDeJuego.cargarSala: el archivo " + archivo +
                                " no tiene una sala (clave \"sala\" con un objeto TSalaDeJuego)",
                            archivo);
  }

  // Must come before the scenario is activated: the filter is checked against the references
  // recorded here, and one still unresolved would not be among them.
  sala->resolverReferencias(catalogo, archivo);
  sala->fijarArchivoSala(archivo);
  sala->globs_->idHilo = 0;
  if (sumidero) sala->globs_->setSumidero(*sumidero);
  // An empty name leaves the things of all layers in the room. The special name becomes that of
  // the scenario AfterRead selected; if there was none, it is passed on as it is and looked up
  // like any other.
  if (!escenario.empty())
    sala->ActivarEscenario(escenario == kPrincipal && sala->escenario ? sala->escenario->nombre : escenario);
  return sala;
}

void TSalaDeJuego::resolverReferencias(TCatalogoReferencias& catalogo, const std::string& archivo) {
  // A copy, because resolving shortens the pending list and the entries are needed afterwards to
  // see where each reference ended up.
  const std::vector<TFichaReferencia> todas = catalogo.pendientes;
  if (catalogo.nPendientes() > 0) {
    catalogo.resolverReferencias(*globs_);
    for (const auto& [clave, lista] : listasDeActores()) catalogo.resolverReferencias(*lista);
    catalogo.resolverReferencias(*listaFuentes);
    catalogo.resolverReferencias(*Combustibles);
  }
  // Records each reference that now points somewhere. The target's class and name are taken as
  // text at this moment, since after a filter the target may no longer exist to be asked.
  referenciasResueltas_.clear();
  for (const TFichaReferencia& f : todas)
    if (TCosa* d = f.pDestino.leer()) referenciasResueltas_.push_back({f.referente, f.pDestino, d, claseYNombre(d)});
  if (catalogo.nPendientes() == 0) return;

  // Beside the scenario: the current folder is the caller's, and the
  // scenario's folder is where its author looks.
  std::error_code ec;
  const std::string errRefs = std::filesystem::absolute(carpetaDe(archivo) + "errRefs.txt", ec).string();
  std::string msg =
      "TSalaDeJuego.cargarSala: Quedaron Referencias Sin Resolver Cargando la Sala. Puede Ver Que Referencias No Se "
      "Resolvieron En: " +
      errRefs;
  // Failing to write the list of pending references does not hide the main error; its cause is
  // added to the message instead.
  try {
    catalogo.escribirPendientes(errRefs);
  } catch (const std::exception& e) {
    msg += ". ";
    msg += e.what();
  }
  throw EDatosErroneos(msg + textoDePendientes(catalogo));
}

std::string TSalaDeJuego::textoDePendientes(const TCatalogoReferencias& catalogo) {
  // The first few: thing, key and the name sought.
  std::string msg;
  size_t n = 0;
  for (const TFichaReferencia& f : catalogo.pendientes) {
    // Ten entries are written out and the rest are counted: with 12 pending, the text ends in "; y
    // 2 más". The counter has already moved on below, so n == 1 marks the first entry.
    if (n++ == 10) {
      msg += "; y " + std::to_string(catalogo.pendientes.size() - 10) + " más";
      break;
    }
    msg += n == 1 ? ": " : "; ";
    msg += claseYNombre(f.referente) + " (clave " + claveDeReferencia(f.referente, f.pDestino.pVar) + ") busca <" +
           f.clase + "." + f.nombre + ">";
  }
  return msg;
}

// Reduces the room to the layers of one scenario. Nothing here brings back what the filter takes
// out, so another scenario is best activated on a newly loaded room: a second call would filter
// what the first one left.
void TSalaDeJuego::ActivarEscenario(const std::string& nombre) {
  TEscenario_rec* e = Escenarios ? Escenarios->buscarEscenario(nombre) : nullptr;
  if (!e) throw EDatosErroneos("ActivarEscenario. ERROR: no se encuentra el escenario: " + nombre);
  // The arrays and hook lists of a prepared room would keep the dropped things.
  if (preparada || preparacionFallida_)
    throw EEstadoIncorrecto("TSalaDeJuego.ActivarEscenario: la sala ya está preparada; no se puede activar " + nombre);
  // Set before filtering, so if the reference check raises, the room is left filtered and pointing
  // at this scenario but with its earlier archiCF_Escenario.
  escenario = e;
  globs_->escenarioActivo = e;
  const TDAofNInt capas = e->capasActivas;
  listaFuentes->FiltrarPorCapas(capas);
  for (const auto& [clave, lista] : listasDeActores()) lista->FiltrarPorCapas(capas);
  // The view still holds pointers to actors the filter may have removed, so it is emptied without
  // looking at them and filled again from the lists.
  listaDeActores.Clear();
  for (const auto& [clave, lista] : listasDeActores())
    for (int32_t i = 0; i < lista->Count(); ++i)
      if (auto* a = dynamic_cast<TActor*>(lista->getItem(i))) listaDeActores.Add(a);
  Combustibles->FiltrarPorCapas(capas);
  // Runs after the last list has been filtered; any earlier, things about to go would still count
  // as present.
  verificarReferenciasTrasFiltrar(nombre);
  archiCF_Escenario = e->archi_CF;
}

// Compares the references recorded at load time with what is still reachable. Pointers to removed
// things are only compared, not followed, which is why the text of the target was stored
// beforehand.
void TSalaDeJuego::verificarReferenciasTrasFiltrar(const std::string& nombreEscenario) {
  const std::unordered_set<const TCosa*> vivas = cosasVivas(this);
  std::string errores;
  int32_t nErrores = 0;
  std::vector<TReferenciaResuelta> quedan;
  for (TReferenciaResuelta& r : referenciasResueltas_) {
    // The holder itself is gone, so its field must not be read or cleared; the entry simply drops
    // out of the record.
    if (!vivas.contains(r.referente)) continue;
    if (!vivas.contains(r.destino)) {
      // The holder is alive here, so its key can still be looked up by the field's address.
      const std::string clave = claveDeReferencia(r.referente, r.donde.pVar);
      // Cleared before anything can follow it.
      r.donde.acceso->apuntar(r.donde.pVar, nullptr);
      // Every broken reference is cleared and counted, but only the first ten are described.
      if (nErrores++ < 10) {
        errores += errores.empty() ? "" : "; ";
        errores += claseYNombre(r.referente) + " (clave " + clave + ") se refiere a " + r.textoDestino;
      }
      continue;
    }
    quedan.push_back(std::move(r));
  }
  // Updated even when an error follows, so the record keeps no entry for a removed thing.
  referenciasResueltas_ = std::move(quedan);
  if (nErrores > 0)
    throw EDatosErroneos("ActivarEscenario. ERROR: el escenario " + nombreEscenario +
                         " quita cosas a las que se refieren cosas que quedan: " + errores +
                         (nErrores > 10 ? "; y " + std::to_string(nErrores - 10) + " más" : std::string()));
}

// Loads the future cost table into the settings. With liberarAnterior the old table is freed
// before the new one is read, so the two do not take up memory together; otherwise the old one
// stays until the new one is complete. A read that fails leaves no table in either case, whereas a
// missing scenario file with liberarAnterior off leaves the old one in place.
void TSalaDeJuego::cargarCF(bool liberarAnterior) {
  if (liberarAnterior && globs_->adminEstados) globs_->adminEstados.reset();
  std::string archivo;
  if (!archiCF_Escenario.empty()) {
    // A path that starts with "/" is used as it is, any other is taken from the room's folder:
    // "cf.bin" with dirSala "/s/" gives "/s/cf.bin".
    archivo = archiCF_Escenario[0] == '/' ? archiCF_Escenario : dirSala + archiCF_Escenario;
    if (!existeArchivo(archivo))
      throw EErrorDeLectura("TSalaDeJuego.cargarCF: no se encuentra el archivo " + archivo, archivo);
  } else {
    if (!escenario) throw EEstadoIncorrecto("TSalaDeJuego.cargarCF: no hay un escenario activo");
    archivo = nombreArchivoCF(escenario->nombre);
  }
  try {
    // Read into a local first, so the settings do not hold a half-read table.
    std::unique_ptr<TAdminEstados> cf = TAdminEstados::CreateDesdeArchivo(archivo);
    globs_->adminEstados = std::move(cf);
    globs_->cfCompartida = false;
  } catch (const std::exception& e) {
    globs_->adminEstados.reset();
    throw EErrorDeLectura(std::string("TSalaDeJuego.cargarCF: ") + e.what(), archivo);
  }
}

// ---------------------------------------------------------------------------
// Names.

void TSalaDeJuego::fijarArchivoSala(const std::string& archivo) {
  // The results folder is named after the file: a name that leaves nothing
  // of its own would put the results in the run folder or above it.
  const std::string base = minusculasASCII(NombreBaseSinExtension(archivo));
  if (base.empty() || base == "." || base == "..")
    throw EDatosErroneos("TSalaDeJuego.fijarArchivoSala: el archivo de sala " + archivo + " da el nombre \"" + base +
                         "\" a su carpeta de resultados; cambie el nombre del archivo");
  archiSala = archivo;
  dirSala = carpetaDe(archivo);
  // A work folder is used directly, without a subfolder named after the room. The file names below
  // are appended without a separator, so the folder has to end in "/".
  const std::string trabajo = getDir_Trabajo();
  if (!trabajo.empty())
    dirResultadosCorrida = trabajo.ends_with('/') ? trabajo : trabajo + "/";
  else
    dirResultadosCorrida = getDir_RunDir() + base + "/";
  if (globs_) globs_->dirSala = dirSala;
}

// The scenario "Base" with results in "/r/demo/" gives "/r/demo/CF_Base.bin". The special name is
// replaced before the check, so the active scenario's real name is checked too. fijarArchivoSala
// must have set the folder.
std::string TSalaDeJuego::nombreArchivoCF(const std::string& nombreEscenario) const {
  std::string n = nombreEscenario;
  if (n == kPrincipal) {
    if (!escenario) throw EEstadoIncorrecto("TSalaDeJuego.nombreArchivoCF: no hay un escenario activo");
    n = escenario->nombre;
  }
  chequearNombreParaArchivo(n, "TSalaDeJuego.nombreArchivoCF");
  return dirResultadosCorrida + "CF_" + n + ".bin";
}

// Room file "demo", a = "T1" and b = "Base" give "demo_T1_Base.txt" in the results folder. The
// room's base name is not lowered here, unlike the folder name made in fijarArchivoSala.
std::string TSalaDeJuego::nombreArchivoPlantillaExpandida(const std::string& a, const std::string& b) const {
  chequearNombreParaArchivo(a, "TSalaDeJuego.nombreArchivoPlantillaExpandida");
  chequearNombreParaArchivo(b, "TSalaDeJuego.nombreArchivoPlantillaExpandida");
  return dirResultadosCorrida + NombreBaseSinExtension(archiSala) + "_" + a + "_" + b + ".txt";
}

// The first match wins, in the order settings, actors, sources, replaced sources, fuels, so an
// actor hides a fuel of the same name. The second member is the list that holds the thing, or null
// when none of the lists does, as for the settings and replaced sources. An empty result means
// nothing was found.
TCosaEncontrada TSalaDeJuego::BuscarCosaPorNombre(const std::string& n) const {
  if (minusculasASCII(n) == "globs") return {globs_.get(), nullptr};
  if (TActor* a = listaDeActores.BuscarPorNombre(n)) {
    for (const auto& [clave, lista] : listasDeActores())
      for (int32_t i = 0; i < lista->Count(); ++i)
        if (lista->getItem(i) == a) return {a, lista};
    return {a, nullptr};
  }
  if (TCosaConNombre* f = listaFuentes ? listaFuentes->BuscarPorNombre(n) : nullptr) return {f, listaFuentes.get()};
  if (TFuenteAleatoria* f = FuentesReemplazadas.BuscarPorNombre(n)) return {f, nullptr};
  if (TCosaConNombre* c = Combustibles ? Combustibles->BuscarPorNombre(n) : nullptr) return {c, Combustibles.get()};
  return {};
}

// ---------------------------------------------------------------------------
// Hooks.

void TSalaDeJuego::RegistrarEnCapas(TListaDeCapas& capas, TCosa*, TListaDeCosas*) {
  // The cast gives the braced list a single element type, which the range-for needs. Null lists
  // are skipped, so this can be called on a room that is not complete.
  for (TListaDeCosasConNombre* l :
       {listaFuentes.get(), Combustibles.get(), static_cast<TListaDeCosasConNombre*>(PlantillasVorpex3.get())})
    if (l)
      for (int32_t i = 0; i < l->Count(); ++i)
        if (TCosa* c = l->getItem(i)) c->RegistrarEnCapas(capas, this, l);
  for (const auto& [clave, lista] : listasDeActores())
    if (lista)
      for (int32_t i = 0; i < lista->Count(); ++i)
        if (TCosa* c = lista->getItem(i)) c->RegistrarEnCapas(capas, this, lista);
}

void TSalaDeJuego::PublicarVariables() {
  TCosaParticipeDeMercado::PublicarVariables();
  // CFaux is published with this flag, while the other variables pass true: it depends on an
  // auxiliary file being named.
  const bool conCFaux = archivoCFaux && !archivoCFaux->getArchivo().empty();
  PublicarVariableNR("CF_AlInicioDelPaso", "[USD]", 12, 1, CF_AlInicioDelPaso, true);
  PublicarVariableNR("CFaux", "[USD]", 12, 1, CFaux, conCFaux);
  PublicarVariableNR("CPSimplex", "[USD]", 12, 1, CPSimplex, true);
  PublicarVariableNR("CPDirecto", "[USD]", 12, 1, CPDirecto, true);
  PublicarVariableNR("CPOperativo", "[USD]", 12, 1, CPOperativo, true);
  PublicarVariableNR("UPDirectA", "[USD]", 12, 1, UPDirectA, true);
  PublicarVariableNR("PagosPorDisponibilidadDelPaso", "[USD]", 12, 1, PagosPorDisponibilidadDelPaso, true);
  PublicarVariableNR("PagosAdicionalesPorEnergiaDelPaso", "[USD]", 12, 1, PagosAdicionalesPorEnergiaDelPaso, true);
}

// Actors are prepared after the last source has finished, so an actor's preparation can count on
// the sources. Both arrays are those of the prepared room, not the lists read from the file.
void TSalaDeJuego::PrepararseParaSimular() {
  for (TFuenteAleatoria* f : fuentes) f->PrepararseParaSimular();
  for (TActor* a : actores) a->PrepararseParaSimular();
}

// Keeps the same order as the preparation for simulating: sources first, then actors.
void TSalaDeJuego::PrepararseParaOptimizar() {
  for (TFuenteAleatoria* f : fuentes) f->PrepararseParaOptimizar();
  for (TActor* a : actores) a->PrepararseParaOptimizar();
}

namespace usalasdejuego {
// The string is the class name that room files carry for the object under the key "sala", so
// changing it would stop existing files from loading.
void registrarClases() { registrarClase<TSalaDeJuego>("TSalaDeJuego"); }
void finalizarClases() {}
}  // namespace usalasdejuego

}  // namespace zelbar
