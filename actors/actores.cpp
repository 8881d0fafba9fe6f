/*
 * Supplies the behaviour actors share: card lists are repaired after reading, checked, bound to
 * the run's dates and used to draw working units. PrepararMemoria comes first, since it checks the
 * unit cards and sizes estadoUnidades; PrepararFichas then expands the lists and lets the updater
 * set the active-card pointers. From there InicioCronica resets the unit records and
 * sortearDisponibles moves them on, both reading the active unit card. Hooks with a neutral answer
 * do nothing or return it, and the others raise through abstracta. TFichasDelActor applies the
 * same expand-then-bind sequence to an actor's own list, lpd.
 */
#include "actors/actores.h"

#include <algorithm>
#include <ostream>

#include "model/auxiliares.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {

const char* const kClaseFichaUnidades = "TFichaUnidades";
const char* const kClaseFichaForzamientos = "TFichaForzamientos";

// The sign is tested before the cast, because -1 as size_t would ask for an enormous array. The
// three arrays get the same length, so n = 3 gives {1, 1, 1} installed units with flags {1, 1, 1}
// and {0, 0, 0}. Zero is accepted and gives a card with no unit types.
std::unique_ptr<TFichaUnidades> fichaUnidadesPorDefecto(int32_t n) {
  if (n < 0) throw std::invalid_argument("TActor.crearLpdUnidadesPorDefecto: n = " + std::to_string(n));
  const auto m = static_cast<size_t>(n);
  return std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, TDAofNInt(m, 1), nullptr, TDAOfBoolean(m, 1),
                                          TDAOfBoolean(m, 0));
}

std::unique_ptr<TFichaForzamientos> fichaForzamientosPorDefecto() {
  return std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, false, TDAofNReal{0.0}, false, false, false, 0.0,
                                              0.0);
}

// Sets only the back pointer and the item class name; ownership stays with the actor's unique_ptr.
// It is needed because a list can be built before its actor exists, as in
// crearLpdUnidadesPorDefecto.
void adoptar(TFichasLPD& lista, TActor* dueno, const char* claseFicha) {
  lista.propietario = dueno;
  lista.claseFicha = claseFicha;
}

}  // namespace

// Neither list receives a default card here, unlike after a read, so an actor built with a null
// list has no unit card until one is added.
TActor::TActor(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
               std::unique_ptr<TFichasLPD> lpdUnidades_)
    : TCosaParticipeDeMercado(capa_, std::move(nombre_)),
      nacimiento(nacimiento_),
      muerte(muerte_),
      lpdUnidades(lpdUnidades_ ? std::move(lpdUnidades_)
                               : std::make_unique<TFichasLPD>(capa_, "lpdUnidades", nullptr, kClaseFichaUnidades)),
      lpdForzamientos(std::make_unique<TFichasLPD>(capa_, "lpdForzamientos", this, kClaseFichaForzamientos)) {
  // Covers both cases of the initializer: a list handed in, whose owner may be unset, and the
  // empty one made with a null owner.
  adoptar(*lpdUnidades, this, kClaseFichaUnidades);
}

TActor::~TActor() = default;

std::unique_ptr<TFichasLPD> TActor::crearLpdUnidadesPorDefecto(int32_t n) {
  auto lista = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, kClaseFichaUnidades);
  lista->Add(fichaUnidadesPorDefecto(n));
  return lista;
}

void TActor::escribirEncabezadoTablaActores(std::ostream& f) {
  f << "Nombre" << '\t' << "Tipo de actor" << '\t' << "Información adicional" << '\n';
}

void TActor::escribirFilaTablaActores(std::ostream& f) const {
  f << nombre << '\t' << ClassName() << '\t' << InfoAdicional() << '\n';
}

// ---------------------------------------------------------------------------
// Persistence

void TActor::Rec(TCosa_RecLnk& r) {
  TCosaParticipeDeMercado::Rec(r);
  r.addCampoDef("nacimiento", nacimiento, 0, 0, "0");
  r.addCampoDef("muerte", muerte, 0, 0, "0");
  // The two numbers bound the file versions that hold the key: 90 and 100 mean files 90 to 99,
  // while 86 and 0 below mean 86 onwards with no upper end.
  r.addCampoDef("AltaUnidades_CON_INCERTIDUMBRE", AltaUnidades_CON_INCERTIDUMBRE, 90, 100, "T");
  r.addCampoDef("lpdUnidades", lpdUnidades, 0, 0, "");
  r.addCampoDef("lpdForzamientos", lpdForzamientos, 86, 0, "");
  r.addCampoDef("flg_ShowVisorMantenimientosProgramados", flg_ShowVisorMantenimientosProgramados, 125, 0, "T");
}

void TActor::BeforeRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::BeforeRead(version, idHilo);
  // Cards held from before the read must not pass for cards of the file being read.
  lpd.reset();
}

// Leaves both lists non-null, owned by this actor and holding at least one card, whatever the file
// gave. The null tests have to come before adoptar and Count, which dereference the lists.
void TActor::AfterRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::AfterRead(version, idHilo);
  // Files before 86 have no forcing list; a "NIL" one is taken the same way.
  if (version < 86 || !lpdForzamientos)
    lpdForzamientos = std::make_unique<TFichasLPD>(0, "lpdForzamientos", this, kClaseFichaForzamientos);

  if (!lpdUnidades) lpdUnidades = std::make_unique<TFichasLPD>(0, "lpdUnidades", this, kClaseFichaUnidades);
  adoptar(*lpdUnidades, this, kClaseFichaUnidades);
  // Done before the version test so that in files below 100 the added card also takes the
  // actor-wide flag. That flag is copied to every unit type: a card with installed units {2, 3}
  // and the flag off gets {0, 0}. Cards of another class are skipped here and refused later by
  // validarFichasUnidades.
  if (lpdUnidades->Count() == 0) lpdUnidades->Add(fichaUnidadesPorDefecto(1));
  if (version < 100)
    for (int32_t i = 0; i < lpdUnidades->Count(); ++i)
      if (auto* f = dynamic_cast<TFichaUnidades*>(lpdUnidades->getItem(i)))
        f->AltaConIncertidumbre.assign(f->nUnidades_Instaladas.size(), AltaUnidades_CON_INCERTIDUMBRE ? 1 : 0);

  // Cleared first, since the list may be emptied just below and the pointer would be left on a
  // card that is gone.
  fichaForzamiento = nullptr;
  adoptar(*lpdForzamientos, this, kClaseFichaForzamientos);
  // Some files stored unit cards under the forcing key.
  if (lpdForzamientos->Count() > 0 && dynamic_cast<TFichaUnidades*>(lpdForzamientos->getItem(0)) != nullptr)
    (void)lpdForzamientos->Clear();
  // Also reached by a list just emptied for holding unit cards, and by the new list of a file
  // before 86, so each of them ends with one neutral card.
  if (lpdForzamientos->Count() == 0) lpdForzamientos->Add(fichaForzamientosPorDefecto());
}

void TActor::FiltrarPorCapas(const TDAofNInt& capasActivas) {
  TCosaParticipeDeMercado::FiltrarPorCapas(capasActivas);
  if (lpd) lpd->FiltrarPorCapas(capasActivas);
  if (lpdUnidades) lpdUnidades->FiltrarPorCapas(capasActivas);
  if (lpdForzamientos) lpdForzamientos->FiltrarPorCapas(capasActivas);
}

// Each card is registered with the actor as its container and with the list it sits in. Null lists
// and null items are passed over.
void TActor::RegistrarEnCapas(TListaDeCapas& capas, TCosa* contenedor, TListaDeCosas* lista) {
  TCosaParticipeDeMercado::RegistrarEnCapas(capas, contenedor, lista);
  for (TFichasLPD* l : {lpdUnidades.get(), lpdForzamientos.get()})
    if (l)
      for (int32_t i = 0; i < l->Count(); ++i)
        if (TFichaLPD* f = l->getItem(i)) f->RegistrarEnCapas(capas, this, l);
}

void TActor::PublicarVariables() {
  TCosaParticipeDeMercado::PublicarVariables();
  PublicarVariableNR("cdp", "[USD]", 12, 0, cdp, true);
  PublicarVariableNR("Ingreso_PorDisponibilidad", "[USD]", 12, 0, Ingreso_PorDisponibilidad, true);
  PublicarVariableNR("Ingreso_PorEnergia", "[USD]", 12, 0, Ingreso_PorEnergia, true);
}

// ---------------------------------------------------------------------------
// Preparation

void TActor::validarFichasUnidades() const {
  if (!lpdUnidades) return;
  // -1 means no card has been measured yet; the first card fixes the number and later ones must
  // match it. estadoUnidades is sized once from the first card and indexed with whichever card is
  // in force, so a card of 3 types after one of 2 is refused.
  int32_t nTipos = -1;
  for (int32_t i = 0; i < lpdUnidades->Count(); ++i) {
    const TFichaLPD* c = lpdUnidades->getItem(i);
    const auto* f = dynamic_cast<const TFichaUnidades*>(c);
    if (f == nullptr)
      throw std::runtime_error("TActor.PrepararMemoria: " + ClaseNombre() + ", la ficha " + std::to_string(i + 1) +
                               " de \"lpdUnidades\" es " + (c ? c->ClassName() : std::string("nil")) +
                               " y no TFichaUnidades");
    // A card's own consistency comes first; its number of types is compared only when its arrays
    // agree with each other.
    std::string error = f->inconsistencia();
    if (error.empty()) {
      if (nTipos < 0)
        nTipos = f->nTipos();
      else if (f->nTipos() != nTipos)
        error = "tiene " + std::to_string(f->nTipos()) + " tipos de unidad y la primera ficha tiene " +
                std::to_string(nTipos);
    }
    if (!error.empty())
      throw std::runtime_error("TActor.PrepararMemoria: " + ClaseNombre() + ", ficha de unidades del " +
                               f->fecha.AsStrYMD() + ": " + error);
  }
}

void TActor::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TCosaParticipeDeMercado::PrepararMemoria(catalogo, globs_);
  // Has to precede the static_cast below, which relies on every item having been proved a
  // TFichaUnidades here.
  validarFichasUnidades();
  size_t nTipos = 0;
  if (lpdUnidades && lpdUnidades->Count() > 0)
    nTipos = static_cast<const TFichaUnidades*>(lpdUnidades->getItem(0))->nUnidades_Instaladas.size();
  // Fresh records replace those of an earlier run, so no broken or working counts carry over. An
  // empty card list gives no records.
  estadoUnidades.assign(nTipos, TRecEstadoUnidades{});
  cdp = udp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
}

void TActor::PrepararFichas(TCatalogo* catalogo) {
  TCosaParticipeDeMercado::PrepararFichas(catalogo);
  if (globs == nullptr)
    throw std::runtime_error("TActor.PrepararFichas: " + ClaseNombre() +
                             " sin ajustes globales (falta PrepararMemoria)");
  // Expanding frees the copies of periodic cards, which the active-card
  // pointers may still hold from an earlier run.
  fichaUnidades = nullptr;
  fichaForzamiento = nullptr;
  TActualizadorFichasLPD& actualizador = *globs->actualizadorFichas;
  // Expansion comes before Preparar so that the updater works on the expanded cards. The setter
  // made by vincular writes this actor's own pointer, so the actor must stay at its address while
  // the updater uses it.
  lpdUnidades->expandirFichas(catalogo, globs);
  if (auto proc = procCambioFichaUnidades())
    lpdUnidades->PrepararConProcCambio(this, actualizador, TFichasLPD::vincular(fichaUnidades), {}, std::move(proc));
  else
    lpdUnidades->Preparar(this, actualizador, TFichasLPD::vincular(fichaUnidades));
  lpdForzamientos->expandirFichas(catalogo, globs);
  lpdForzamientos->Preparar(this, actualizador, TFichasLPD::vincular(fichaForzamiento));
}

// An empty function tests false in PrepararFichas, which then takes the plain Preparar. An
// override that returns a callable is run with the actor after each change of unit card.
std::function<void(TCosaConNombre&)> TActor::procCambioFichaUnidades() const { return {}; }

// ---------------------------------------------------------------------------
// Hooks

void TActor::abstracta(const char* operacion) const {
  // Marked noreturn in its declaration, which is why value-returning hooks that call it have no
  // return statement.
  throw ELlamadaAbstracta(std::string("Método abstracto ") + operacion + " llamado en " + ClaseNombre());
}

NReal TActor::PotenciaFirme() const { abstracta("TActor.PotenciaFirme"); }

// Needs a unit card in force and raises without one. By default every available unit starts the
// chronicle working; a random start replaces that only where the card or the global setting asks
// for it.
void TActor::InicioCronica() {
  const TFichaUnidades& f = fichaUnidadesActiva("InicioCronica");
  // The smaller count bounds the loop so that neither the card's arrays nor the records are read
  // past their end: 3 types against 2 records give 2.
  const int32_t n = std::min(f.nTipos(), static_cast<int32_t>(estadoUnidades.size()));
  for (int32_t k = 0; k < n; ++k) {
    TRecEstadoUnidades& r = estadoUnidades[static_cast<size_t>(k)];
    r.altaConIncertidumbre = f.AltaConIncertidumbre[k] != 0;
    r.inicioCronicaConIncertidumbre = f.InicioCronicaConIncertidumbre[k] != 0;
    // With 4 units available the record starts at 4 units, 4 working and 0 broken, which is the
    // state the chain continues from if no draw follows.
    const int32_t disponibles = f.UnidadesDisponibles(k);
    r.nUnidades = disponibles;
    r.nDisponibles = disponibles;
    r.nRotas = 0;
    // Set before the draw so that a random start uses the factor and repair time of this card and
    // not those left from the previous chronicle.
    fijarParametrosDisponibilidad(k, FactorDisponibilidad(k), TiempoDeReparacionHoras(k));
    if (globs->ObligarInicioCronicaIncierto_1_Sim || r.inicioCronicaConIncertidumbre)
      r.sortearIndependiente(*madreUniforme);
  }
}

// Empty bodies let an actor that has no columns, rows or state leave out the stages it does not
// need.
void TActor::InicioDelPaso() {}
void TActor::SorteosDelPaso(bool) {}
void TActor::CalcularValoresHorarios() {}
void TActor::PrepararPaso() {}
void TActor::ContarVariablesYRestricciones(int32_t&, int32_t&, int32_t&) {}
void TActor::CargarProblema(TEscritorProblema&, int32_t) {}
void TActor::FijarCotas(TEscritorProblema&, int32_t) {}
void TActor::LeerResultados(const TLectorSolucion&, int32_t) {}
void TActor::CalcularPMediaDespachada() {}
void TActor::FinCronica() {}
// No neutral answer is given: returning false would hide a class that declared the hook without
// implementing it.
bool TActor::RequiereNuevaIteracion(int32_t, NReal&) { abstracta("TActor.RequiereNuevaIteracion"); }
void TActor::GuardarValorMarginalDelEstado() {}
void TActor::AcumularValorMarginalDelEstado(NReal) {}
// False means the index got no name; the string is left untouched.
bool TActor::NombreVariable(int32_t, std::string&) const { return false; }
bool TActor::NombreRestriccion(int32_t, std::string&) const { return false; }
void TActor::EscribirOptEstado(std::ostream&) const { abstracta("TActor.EscribirOptEstado"); }
void TActor::EscribirOptValor(std::ostream&) const { abstracta("TActor.EscribirOptValor"); }
void TActor::Dump(std::ostream& f, char) const { f << ClaseNombre() << '\n'; }
NReal TActor::FactorDisponibilidad(int32_t) const { return 1.0; }
NReal TActor::TiempoDeReparacionHoras(int32_t) const { return 0.0; }
std::string TActor::ClaseDeFicha() const { abstracta("TActor.ClaseDeFicha"); }

// ---------------------------------------------------------------------------
// Availability

TFichaUnidades& TActor::fichaUnidadesActiva(const char* operacion) const {
  // The pointer is null before PrepararFichas and while no card is in force. The date is added
  // only when globs is set, so the message can be built before preparation too.
  if (fichaUnidades == nullptr)
    throw std::runtime_error(std::string("TActor.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha de unidades en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaUnidades;
}

// The step length is read at the time of the call, so PrepararMemoria must have run.
// sortearDisponibles does not refresh these values: a class whose factor changes with its cards
// has to call this again when the card changes.
void TActor::fijarParametrosDisponibilidad(int32_t k, NReal fd, NReal tRepHoras) {
  if (k < 0 || k >= static_cast<int32_t>(estadoUnidades.size()))
    throw std::out_of_range("TActor.fijarParametrosDisponibilidad: " + ClaseNombre() + " no tiene el tipo de unidad " +
                            std::to_string(k));
  estadoUnidades[static_cast<size_t>(k)].fijarParametros(fd, tRepHoras, globs->horasDelPaso);
}

// Call it once per step and unit type: the chain starts from the record's previous state, so a
// second call would advance it by two transitions.
int32_t TActor::sortearDisponibles(int32_t k) {
  const TFichaUnidades& f = fichaUnidadesActiva("sortearDisponibles");
  if (k < 0 || k >= static_cast<int32_t>(estadoUnidades.size()) || k >= f.nTipos())
    throw std::out_of_range("TActor.sortearDisponibles: " + ClaseNombre() + " no tiene el tipo de unidad " +
                            std::to_string(k));
  TRecEstadoUnidades& r = estadoUnidades[static_cast<size_t>(k)];
  // A new card may have changed the number of units, so the record is brought up to date before
  // the draw counts the working ones.
  r.actualizarUnidades(f.UnidadesDisponibles(k), f.AltaConIncertidumbre[k] != 0);
  // The records are not state of the future cost: every draw of an
  // optimisation is independent.
  if (globs->estado == CES_OPTIMIZANDO || r.sorteoIndependiente)
    r.sortearIndependiente(*madreUniforme);
  else
    r.pasoDeCadena(*madreUniforme);
  return r.nDisponibles;
}

bool TActor::forzamientoActivo() const {
  // The null tests come first, so the question can be asked before preparation; while optimising
  // the answer is false even with an active card.
  return globs != nullptr && globs->estado == CES_SIMULANDO && fichaForzamiento != nullptr && fichaForzamiento->activo;
}

int32_t TActor::resolverBorne(const TFuenteAleatoria& fuente, const std::string& borne, const char* clave,
                              const char* operacion) const {
  // Only a name the source publishes is looked up: idBorne would warn on the
  // console and, at a terminal, wait for ENTER before giving -1.
  bool publicado = false;
  // A source that publishes no list counts as not having the terminal, and leads to the same
  // refusal as an unknown name.
  if (fuente.NombresDeBornes_Publicados)
    for (const std::string& b : *fuente.NombresDeBornes_Publicados)
      if (igualesSinMayusculasASCII(b, borne)) publicado = true;
  const int32_t i = publicado ? fuente.idBorne(borne) : -1;
  if (i < 0)
    throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() + ", clave \"" + clave +
                             "\": la fuente \"" + fuente.nombre + "\" no tiene el borne \"" + borne + "\"");
  return i;
}

// ---------------------------------------------------------------------------
// TFichasDelActor

TChequeoDatos TFichasDelActor::chequeoDe(const TFichaLPD& f) const {
  return TChequeoDatos(dueno_.ClassName() + ".PrepararFichas: " + dueno_.ClaseNombre() + ", ficha del " +
                       f.fecha.AsStrYMD());
}

// Before PrepararMemoria has set globs there is nowhere to send the warning, and it is dropped.
void TFichasDelActor::avisar(const std::string& texto) const {
  if (dueno_.globs) dueno_.globs->advertir(texto);
}

TFichasDelActor::TFichasDelActor(TActor& dueno, bool (*esDeLaClase)(const TFichaLPD*), const char* operacion_)
    : dueno_(dueno) {
  const std::string operacion = dueno.ClassName() + "." + operacion_ + ": " + dueno.ClaseNombre();
  if (!dueno.lpd) throw std::runtime_error(operacion + " no tiene lista de fichas \"lpd\"");
  const std::string clase = dueno.ClaseDeFicha();
  // Two tests, because a card of a class derived from F passes the first yet differs from
  // ClaseDeFicha by name. TFichasDe::getItem casts without checking and depends on this loop.
  for (int32_t i = 0; i < dueno.lpd->Count(); ++i) {
    const TFichaLPD* f = dueno.lpd->getItem(i);
    if (!esDeLaClase(f) || f->ClassName() != clase)
      throw EDatosErroneos(operacion + ", la ficha " + std::to_string(i + 1) + " de \"lpd\" es " + f->ClassName() +
                           " y no " + clase);
  }
}

// Requires globs, so it runs after PrepararMemoria, and expects the caller to have cleared the
// card pointers before the expansion. An empty fichaSiguiente means no next card is tracked. The
// lambda captures nothing and reaches the actor through its argument, so the virtual cambioFichaPD
// of the actual class runs.
void TFichasDelActor::preparar(TCatalogo* catalogo, TSetFicha fichaActiva, TSetFicha fichaSiguiente,
                               bool avisarCambio) const {
  TFichasLPD& lpd = *dueno_.lpd;
  lpd.expandirFichas(catalogo, dueno_.globs);
  if (avisarCambio)
    lpd.PrepararConProcCambio(&dueno_, *dueno_.globs->actualizadorFichas, std::move(fichaActiva),
                              std::move(fichaSiguiente), [](TCosaConNombre& d) { d.cambioFichaPD(); });
  else
    lpd.Preparar(&dueno_, *dueno_.globs->actualizadorFichas, std::move(fichaActiva), std::move(fichaSiguiente));
}

// Comparing instead of subtracting keeps a gap below one, such as 10.25 against 10.5, from
// becoming 0 in the integer result.
int32_t compararActoresPorNacimiento(const TActor& a, const TActor& b) {
  if (a.nacimiento.dt < b.nacimiento.dt) return 1;
  if (a.nacimiento.dt > b.nacimiento.dt) return -1;
  return 0;
}

// With n = 3, {5} becomes {5, 5, 5}, {1, 2} becomes {1, 2, 2} and {1, 2, 3, 4} is cut to {1, 2,
// 3}. Arrays are changed in place one after another, so those ahead of a refused one have already
// been resized.
void llevarArreglosAPostes(const std::string& donde,
                           std::initializer_list<std::pair<const char*, TDAofNReal*>> arreglos, size_t n) {
  for (auto [clave, a] : arreglos) {
    // back() on an empty vector is undefined, so this test must stay ahead of the resize.
    if (a->empty()) throw EDatosErroneos(donde + ": \"" + clave + "\" no tiene valores");
    a->resize(n, a->back());
  }
}

// A null or empty array still writes the label and the line end. The comma goes before each entry
// but the first, so {1, 2} after "x=" gives "x= 1.000, 2.000".
void escribirLineaDeArreglo(std::ostream& f, char prefijo, const char* etiqueta, const TDAofNReal* a, int precision) {
  f << prefijo << etiqueta;
  if (a)
    for (size_t k = 0; k < a->size(); ++k)
      f << (k > 0 ? "," : "") << ' ' << FloatToStrF((*a)[k], TFloatFormat::ffFixed, precision, 3);
  f << '\n';
}

namespace uactores {
void registrarClases() {}
void finalizarClases() {}
}  // namespace uactores

}  // namespace zelbar
