/*
 * Holds the common machinery of the random sources: one array, bornera, that carries published
 * terminals, internal blocks and the results of registered functions. Functions are registered
 * first, because PrepararMemoria fixes the layout and sizes the array; draws, output steps and
 * EvaluarFuncionesRegistradas then write into it. Sources with cards add a dated list whose
 * changes call cambioFichaPD, where indices into other sources are resolved. References by name go
 * through buscarBorne, with variants that stay silent, warn or raise.
 */
#include "sources/fuentesaleatorias.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/esclavizador.h"

namespace zelbar {

namespace {

// Letter case is ignored in terminal names (ASCII, as the files write them).
bool igualesSinCaso(const std::string& a, const std::string& b) {
  // Only A to Z are folded, so "Viento" equals "VIENTO", while accented letters must match byte
  // for byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string entreComillas(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string textoG2(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 2); }
std::string textoG1(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 1); }
std::string textoB(bool b) { return b ? "-1" : "0"; }
// A card may have no source assigned yet; its description then shows an empty name.
std::string textoN(const TCosaConNombre* c) { return c ? c->nombre : std::string(); }

// ---------------------------------------------------------------------------
// Registered-function records.

TFichaFuncion::TFichaFuncion(int32_t capa_, std::shared_ptr<TFRenR> funcion_, int32_t iBorne_, int32_t iResultado_,
                             int32_t selector_)
    : TCosa(capa_), funcion(std::move(funcion_)), iBorne(iBorne_), iResultado(iResultado_), selector(selector_) {}

// The base gets no function and terminal -1, so a search for a one-terminal function cannot match
// this record by accident.
TFichaFuncion_biborne::TFichaFuncion_biborne(int32_t capa_, std::shared_ptr<TFR2enR> funcion2_, int32_t iBorneA_,
                                             int32_t iBorneB_, int32_t iResultado_, int32_t selector_)
    : TFichaFuncion(capa_, nullptr, -1, iResultado_, selector_),
      funcion2(std::move(funcion2_)),
      iBorneA(iBorneA_),
      iBorneB(iBorneB_) {}

void TListaFichasFuncion::verificarItem(const TCosa* cosa, const char* operacion) const {
  // An empty place is admitted, which is why the loops over this list test for null before using a
  // record.
  if (cosa == nullptr || dynamic_cast<const TFichaFuncion*>(cosa) != nullptr) return;
  throw std::runtime_error("TListaFichasFuncion." + std::string(operacion) + ": la lista " + nombre +
                           " solo admite funciones registradas (llegó " + cosa->ClassName() + ")");
}

// ---------------------------------------------------------------------------
// TFuenteAleatoria

TFuenteAleatoria::TFuenteAleatoria()
    : FuncionesRegistradas(std::make_unique<TListaFichasFuncion>(0, "FuncionesRegistradas")),
      NombresDeBornes_Publicados(std::make_unique<TDAofString>()) {}

// Both lists exist from construction on: the registration methods use FuncionesRegistradas without
// testing it for null.
TFuenteAleatoria::TFuenteAleatoria(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_,
                                   bool ResumirPromediando_)
    : TCosaParticipeDeMercado(capa_, std::move(nombre_)),
      FuncionesRegistradas(std::make_unique<TListaFichasFuncion>(capa_, "FuncionesRegistradas")),
      durPasoDeSorteoEnHoras(durPasoDeSorteoEnHoras_),
      NombresDeBornes_Publicados(std::make_unique<TDAofString>()),
      ResumirPromediando(ResumirPromediando_) {}

TFuenteAleatoria::~TFuenteAleatoria() = default;

void TFuenteAleatoria::Rec(TCosa_RecLnk& r) {
  TCosaParticipeDeMercado::Rec(r);
  r.addCampoDef("durPasoDeSorteoEnHoras", durPasoDeSorteoEnHoras, 0, 0, "0");
  r.addCampoDef("NombresDeBornes_Publicados", NombresDeBornes_Publicados, 1, 0, "[0| ]");
  r.addCampoDef("ResumirPromediando", ResumirPromediando, 42, 0, "T");
}

// Returns the object to its unprepared state before its fields are read. Array contents, selectors
// and function pointers belong to the old layout, and clearing preparada_ opens registration
// again.
void TFuenteAleatoria::BeforeRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::BeforeRead(version, idHilo);
  esclavizador = nullptr;
  combinaMuestras = false;
  FuncionesRegistradas = std::make_unique<TListaFichasFuncion>(capa, "FuncionesRegistradas");
  NombresDeBornes_Publicados = std::make_unique<TDAofString>();
  bornera.clear();
  selectorPorIndice.clear();
  funciones_.clear();
  preparada_ = false;
}

void TFuenteAleatoria::PublicarVariables() {
  TCosaParticipeDeMercado::PublicarVariables();
  PublicarVariableVNR("Borne", "-", 15, 15, bornera, false, true);
}

// Fixes the layout and sizes everything that depends on it. Functions registered earlier are
// included; later ones are refused by exigirSinPreparar. It may run again, since each array is
// rebuilt from scratch.
void TFuenteAleatoria::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  if (durPasoDeSorteoEnHoras < 0)
    throw std::runtime_error("TFuenteAleatoria.PrepararMemoria: la fuente " + entreComillas(nombre) +
                             " tiene durPasoDeSorteoEnHoras = " + std::to_string(durPasoDeSorteoEnHoras) +
                             "; debe ser 0 (el paso de la simulación) o positivo");
  TCosaParticipeDeMercado::PrepararMemoria(catalogo, globs_);
  calcularIndicesBornera();
  // The blocks start at 0 and follow one another, so the last index plus one is the total size,
  // also when there are no functions and BC_ultimo is BC_primero - 1.
  const size_t n = static_cast<size_t>(BC_ultimo + 1);
  bornera.assign(n, 0.0);
  // -1 means that the function applies in every poste.
  selectorPorIndice.assign(n, -1);
  funciones_.clear();
  const int32_t nRegistros = FuncionesRegistradas ? FuncionesRegistradas->Count() : 0;
  for (int32_t p = 0; p < nRegistros; ++p) {
    TFichaFuncion* r = FuncionesRegistradas->getItem(p);
    // An empty place still counts in p, so the results of the records after it keep their indices.
    if (r == nullptr) continue;
    // A record whose index no longer matches its place was registered
    // before the layout grew: its result would land on another block.
    if (r->iResultado != BC_primero + p)
      throw std::runtime_error("TFuenteAleatoria.PrepararMemoria: la función registrada " + std::to_string(p) +
                               " de la fuente " + entreComillas(nombre) +
                               " no corresponde a la disposición de la bornera");
    selectorPorIndice[static_cast<size_t>(r->iResultado)] = r->selector;
    // These are plain pointers to records held by the list, so the list must keep them for as long
    // as the source is evaluated.
    funciones_.push_back(r);
  }
  // The division is done in float, so 1 hour becomes 1/24 with float precision only;
  // fechaProximoSorteo adds small tolerances before it truncates.
  durPasoDeSorteoEnDias = static_cast<double>(static_cast<float>(durPasoDeSorteoEnHoras) / 24.0f);
  preparada_ = true;
}

// Values of an earlier run are wiped while the size, and with it every resolved index, stays the
// same.
void TFuenteAleatoria::PrepararseParaSimular() { std::fill(bornera.begin(), bornera.end(), 0.0); }
void TFuenteAleatoria::PrepararseParaOptimizar() { std::fill(bornera.begin(), bornera.end(), 0.0); }

// Lays the blocks end to end. With 2 terminals, 1 place in Wa, none in X and Xs and 2 functions,
// RB is 0..1, Wa 2..2, X and Xs both 3..2 (empty) and BC 3..4. An empty block has its last index
// one below its first, so loops from first to last do nothing.
void TFuenteAleatoria::calcularIndicesBornera() {
  RB_primero = 0;
  RB_ultimo = RB_primero + dim_RB() - 1;
  Wa_primero = RB_ultimo + 1;
  Wa_ultimo = Wa_primero + dim_Wa() - 1;
  X_primero = Wa_ultimo + 1;
  X_ultimo = X_primero + dim_X() - 1;
  Xs_primero = X_ultimo + 1;
  Xs_ultimo = Xs_primero + dim_Xs() - 1;
  BC_primero = Xs_ultimo + 1;
  BC_ultimo = BC_primero + dim_BC() - 1;
}

// There is no useful default, so a class that reaches this must redefine it; the message names the
// actual class.
std::string TFuenteAleatoria::InfoCronicaStr() {
  throw std::runtime_error("TFuenteAleatoria.InfoCronicaStr: método abstracto llamado en " + ClassName());
}

NReal TFuenteAleatoria::CostoDirectoDelPaso() {
  throw std::runtime_error("TFuenteAleatoria.CostoDirectoDelPaso: debería redefinir el método en " + ClassName());
}

void TFuenteAleatoria::InicioCronica() {
  // The flag goes down before the draw; otherwise a source that writes its value once, such as the
  // constant one, would skip writing at the start of the chronicle.
  valoresFijados = false;
  SorteosDelPaso(true);
}

void TFuenteAleatoria::CalcularSalidasEsperadas() {}

// Draws always reach Sortear, which decides for itself whether fixed values may stay. Expected
// values are skipped when valoresFijados is set, so the terminals then keep what they hold.
void TFuenteAleatoria::SorteosDelPaso(bool sortear) {
  // Draws write into bornera, which exists only once the source is prepared.
  if (!preparada_)
    throw std::runtime_error("TFuenteAleatoria.SorteosDelPaso: la fuente " + entreComillas(nombre) +
                             " no fue preparada (PrepararMemoria)");
  if (sortear)
    Sortear(bornera);
  else if (!valoresFijados)
    ValorEsperado(bornera);
}

// Fills the BC block from the terminals. It must run after the terminals have their values for the
// sample, and again whenever they change, because results are stored and not computed on reading.
void TFuenteAleatoria::EvaluarFuncionesRegistradas() {
  // Leaving here first means that a source without functions never touches globs.
  if (funciones_.empty()) return;
  const TGlobs& g = *globs;
  const int32_t k = g.kSubMuestra;
  // The sample index may be negative or past the table; only functions tied to a poste need it, so
  // this is no error yet.
  const bool hayPoste = k >= 0 && static_cast<size_t>(k) < g.posteDeHora.size();
  const int32_t s = hayPoste ? g.posteDeHora[static_cast<size_t>(k)] : -1;
  for (TFichaFuncion* r : funciones_) {
    const size_t i = static_cast<size_t>(r->iResultado);
    const int32_t sel = selectorPorIndice[i];
    if (sel == -1) {
      bornera[i] = r->evaluar(bornera);
    } else {
      if (!hayPoste)
        throw std::runtime_error("TFuenteAleatoria.EvaluarFuncionesRegistradas: la muestra " + std::to_string(k) +
                                 " no tiene poste en la fuente " + entreComillas(nombre));
      // If sample 5 falls in poste 2, a function with selector 2 is evaluated and one with
      // selector 1 gets 0. Writing the 0 matters, since the place would otherwise keep the result
      // of an earlier sample.
      bornera[i] = sel == s ? r->evaluar(bornera) : 0.0;
    }
  }
}

void TFuenteAleatoria::SintetizarPaso() {}
void TFuenteAleatoria::CalcularSalidasDelPaso() {}

// RB starts at 0, so the position of a name in this list is also its index in bornera.
int32_t TFuenteAleatoria::dim_RB() const {
  return NombresDeBornes_Publicados ? static_cast<int32_t>(NombresDeBornes_Publicados->size()) : 0;
}

int32_t TFuenteAleatoria::dim_BC() const { return FuncionesRegistradas ? FuncionesRegistradas->Count() : 0; }

// Silent search: -1 when the name is absent, and the first match when a name is repeated.
int32_t TFuenteAleatoria::buscarBorne(const std::string& nombreBorne) const {
  if (!NombresDeBornes_Publicados) return -1;
  const auto& l = *NombresDeBornes_Publicados;
  for (size_t i = 0; i < l.size(); ++i)
    if (igualesSinCaso(l[i], nombreBorne)) return static_cast<int32_t>(i);
  return -1;
}

// Same search, but a miss is reported and followed by a pause before -1 is returned. The caller
// still has to test the result before using it as an index.
int32_t TFuenteAleatoria::idBorne(const std::string& nombreBorne) const {
  const int32_t res = buscarBorne(nombreBorne);
  if (res >= 0) return res;
  const TSumideroAdvertencias* sumidero = sumideroDe(globs);
  advertir(sumidero, " OJO ... borne sin resolver .... \nTFuenteAleatoria.idBorne, NombreBorne: " + nombreBorne +
                         ", res: " + std::to_string(res) + " , FUENTE: " + nombre);
  pausar(sumidero, "PRESIONE ENTER PARA CONTINUAR.");
  return res;
}

// Finds where the result of an already registered function on this terminal is stored. It gives no
// warning: an unknown terminal and an unregistered function both return -1.
int32_t TFuenteAleatoria::idBorne(const std::string& nombreBorne, const TCosa* funcion) const {
  if (funcion == nullptr) throw std::runtime_error("TFuenteAleatoria.idBorne con func= nil ");
  const int32_t i = buscarBorne(nombreBorne);
  if (!FuncionesRegistradas) return -1;
  for (int32_t p = 0; p < FuncionesRegistradas->Count(); ++p) {
    const TFichaFuncion* r = FuncionesRegistradas->getItem(p);
    if (r == nullptr) throw std::runtime_error("OJO VIGILAME!!!!");
    // Records with two terminals are not identified by one name, so they are passed over.
    if (dynamic_cast<const TFichaFuncion_biborne*>(r) != nullptr) continue;
    if (i >= 0 && r->getFuncion() == funcion && r->iBorne == i) return dimSinBC() + p;
  }
  return -1;
}

// For callers that cannot go on without the terminal: the -1 becomes an exception that names the
// operation, the source and the terminal.
int32_t TFuenteAleatoria::exigirBorne(const std::string& nombreBorne, const char* operacion) const {
  const int32_t i = idBorne(nombreBorne);
  if (i < 0)
    throw std::runtime_error(std::string("TFuenteAleatoria.") + operacion + ": la fuente " + entreComillas(nombre) +
                             " no tiene el borne " + entreComillas(nombreBorne));
  return i;
}

// A function added after preparation would have its result index beyond the end of bornera, which
// is already sized.
void TFuenteAleatoria::exigirSinPreparar(const char* operacion) const {
  if (preparada_)
    throw std::runtime_error(std::string("TFuenteAleatoria.") + operacion + ": la fuente " + entreComillas(nombre) +
                             " ya está preparada; las funciones se registran antes de su PrepararMemoria");
}

// Returns the index in bornera where the result will appear. The pair of function and terminal is
// the key: asking again for the same pair gives the existing index and leaves the first selector
// in place.
int32_t TFuenteAleatoria::RegistrarFuncion(std::shared_ptr<TFRenR> funcion, const std::string& nombreBorne,
                                           int32_t selector) {
  if (!funcion)
    throw std::runtime_error("TFuenteAleatoria.RegistrarFuncion: función nula en la fuente " + entreComillas(nombre));
  const int32_t i = exigirBorne(nombreBorne, "RegistrarFuncion");
  const int32_t n = FuncionesRegistradas->Count();
  for (int32_t p = 0; p < n; ++p) {
    const TFichaFuncion* r = FuncionesRegistradas->getItem(p);
    if (r != nullptr && r->funcion == funcion && r->iBorne == i) return dimSinBC() + p;
  }
  // The check comes after the search, so a pair registered before preparation can still be looked
  // up this way later.
  exigirSinPreparar("RegistrarFuncion");
  // New results go at the end: with 3 places before BC and 2 functions registered, the new index
  // is 5. PrepararMemoria later verifies this number.
  const int32_t iResultado = dimSinBC() + n;
  FuncionesRegistradas->Add(std::make_unique<TFichaFuncion>(capa, std::move(funcion), i, iResultado, selector));
  return iResultado;
}

// Works like RegistrarFuncion with two terminals in the key. Their order counts: the same function
// on (A, B) and on (B, A) gives two records, since its value may differ.
int32_t TFuenteAleatoria::RegistrarFuncion_biborne(std::shared_ptr<TFR2enR> funcion, const std::string& nombreBorneA,
                                                   const std::string& nombreBorneB, int32_t selector) {
  if (!funcion)
    throw std::runtime_error("TFuenteAleatoria.RegistrarFuncion_biborne: función nula en la fuente " +
                             entreComillas(nombre));
  const int32_t a = exigirBorne(nombreBorneA, "RegistrarFuncion_biborne");
  const int32_t b = exigirBorne(nombreBorneB, "RegistrarFuncion_biborne");
  const int32_t n = FuncionesRegistradas->Count();
  for (int32_t p = 0; p < n; ++p) {
    const auto* r = dynamic_cast<const TFichaFuncion_biborne*>(FuncionesRegistradas->getItem(p));
    if (r != nullptr && r->funcion2 == funcion && r->iBorneA == a && r->iBorneB == b) return dimSinBC() + p;
  }
  exigirSinPreparar("RegistrarFuncion_biborne");
  const int32_t iResultado = dimSinBC() + n;
  FuncionesRegistradas->Add(
      std::make_unique<TFichaFuncion_biborne>(capa, std::move(funcion), a, b, iResultado, selector));
  return iResultado;
}

// Accepts published terminals only; an index into the other blocks raises, as those places have no
// name.
std::string TFuenteAleatoria::NombreBorne(int32_t i) const {
  if (!NombresDeBornes_Publicados || i < 0 || static_cast<size_t>(i) >= NombresDeBornes_Publicados->size())
    throw std::runtime_error("TFuenteAleatoria.NombreBorne: la fuente " + entreComillas(nombre) +
                             " no tiene el borne " + std::to_string(i));
  return (*NombresDeBornes_Publicados)[static_cast<size_t>(i)];
}

// The ranges other than RB come from the last calcularIndicesBornera, so they describe the layout
// only after preparation. Empty blocks show as, for instance, 3..2.
std::string TFuenteAleatoria::DescripcionBornera() const {
  auto rango = [](int32_t a, int32_t b) { return std::to_string(a) + ".." + std::to_string(b); };
  return "RB  : 0.." + std::to_string(dim_RB() - 1) + "\nWa   :" + rango(Wa_primero, Wa_ultimo) +
         "\nX   :" + rango(X_primero, X_ultimo) + "\nXs  :" + rango(Xs_primero, Xs_ultimo) +
         "\nBC  :" + rango(BC_primero, BC_ultimo);
}

// Indents the first line and whatever follows each line break; a text that ends in a break
// therefore ends with the indent.
std::string TFuenteAleatoria::sangrar(const std::string& texto, const std::string& sangria) {
  std::string r = sangria;
  for (const char c : texto) {
    r += c;
    if (c == '\n') r += sangria;
  }
  return r;
}

void TFuenteAleatoria::Dump(std::ostream& f, const std::string& sangria) const {
  f << ClaseNombre() << '\n';
  if (NombresDeBornes_Publicados)
    for (const auto& n : *NombresDeBornes_Publicados) f << sangria << "Nombre: " << n << '\n';
  f << '\n';
  f << sangrar(DescripcionBornera(), sangria) << '\n';
  for (size_t i = 0; i < bornera.size(); ++i)
    f << sangria << "bornera[" << i << "]= " << FloatToStrF(bornera[i], TFloatFormat::ffFixed, 10, 3) << '\n';
  f << '\n';
}

// A source that reads no other has nothing to report; those whose cards name sources redefine
// this.
bool TFuenteAleatoria::referenciaAFuente(const TFuenteAleatoria*) const { return false; }

// A reference to a source also counts as a reference to its esclavizador. Null never matches, not
// even null against null.
bool TFuenteAleatoria::esLaFuente(const TFuenteAleatoria* referida, const TFuenteAleatoria* fuente) {
  if (referida == nullptr || fuente == nullptr) return false;
  return referida == fuente || static_cast<const TFuenteAleatoria*>(referida->esclavizador) == fuente;
}

// Without cards there is no change to announce, so the callback is dropped; the sources with cards
// redefine this.
void TFuenteAleatoria::setCallbackCambioFicha(std::function<void()>) {}

TGlobs& TFuenteAleatoria::globsPreparado(const char* operacion) const {
  if (globs == nullptr)
    throw std::runtime_error(std::string(operacion) + ": la fuente " + entreComillas(nombre) +
                             " no fue preparada (PrepararMemoria)");
  return *globs;
}

// Gives the date of the next draw after the start of the current step. P is the draw step and D
// the simulation step, both in days; the cases differ in the point that the draws are aligned on.
double TFuenteAleatoria::fechaProximoSorteo() const {
  const TGlobs& g = globsPreparado("TFuenteAleatoria.fechaProximoSorteo");
  using L = long double;
  const L P = durPasoDeSorteoEnDias, D = g.diasDelPaso, t = g.FechaInicioDelPaso.dt;
  // With no draw step of its own, or one no longer than the simulation step, the source draws at
  // each step, so the next draw is the start of the next step.
  if (P == 0 || P <= D) return static_cast<double>(t + D);
  // c is the draw step in whole hours; the 0.01 keeps a P rounded slightly down from losing an
  // hour in the truncation.
  const L c = std::trunc(P * 24 + L(0.01));
  // Hourly draws fall on the hour: a step starting at 10:30 is cut to 10:00 and gives 11:00.
  if (c == 1) return static_cast<double>(std::trunc(t * 24 + L(0.01)) / 24 + P);
  if (c <= 24) {
    // Draws aligned on midnight: the first one after t, so that a step
    // starting past the day's first draw does not see a draw already due.
    const L medianoche = std::trunc(t + L(0.01));
    // With 6-hour draws, 07:00 is 1.17 draw steps after midnight, cut to 1, so the next draw is at
    // 12:00. At 06:00 exactly the result is also 12:00, and the 0.001 protects that case from
    // rounding.
    return static_cast<double>(std::trunc((t - medianoche) / P + L(0.001)) * P + medianoche + P);
  }
  // Weekly steps and longer: draws aligned on 1 January of the step's year,
  // so the previous draw (the result less one draw step) is never after t.
  const L y = g.inicioDelAnio;
  // With P = 7 and a step starting 10 days into the year, one whole draw step has passed and the
  // next draw is on day 14.
  return static_cast<double>(std::trunc((t - y) / P + L(0.001)) * P + y + P);
}

TEsclavizadorSubMuestreado* TFuenteAleatoria::esclavizadorPorMuestra(const TGlobs& g) const {
  // Working sample by sample needs a simulation step more than one hour longer than the draw step:
  // 24 against 1 qualifies, 2 against 1 does not. The cast also gives null when the esclavizador
  // is of another kind or absent.
  if (ResumirPromediando || !(g.horasDelPaso - durPasoDeSorteoEnHoras > 1.0)) return nullptr;
  return dynamic_cast<TEsclavizadorSubMuestreado*>(esclavizador);
}

void TFuenteAleatoria::cargarCostoEnSimplex(TEscritorProblema& spx, int32_t) {
  // The cost enters with its sign changed: a cost of 5 is passed on as -5.
  spx.acumElem(spx.nf, spx.nc, -CostoEnSimplex());
}

// ---------------------------------------------------------------------------
// TFuenteAleatoriaConFichas

TFuenteAleatoriaConFichas::TFuenteAleatoriaConFichas(int32_t capa_, std::string nombre_,
                                                     int32_t durPasoDeSorteoEnHoras_, bool ResumirPromediando_,
                                                     const std::string& claseFicha)
    : TFuenteAleatoria(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, ResumirPromediando_) {
  // The card class comes as an argument because a virtual call to ClaseDeFicha would not reach the
  // derived class from this constructor.
  lpd = std::make_unique<TFichasLPD>(capa_, "lpd", this, claseFicha);
}

void TFuenteAleatoriaConFichas::Rec(TCosa_RecLnk& r) {
  TFuenteAleatoria::Rec(r);
  r.addCampoDef("lpd", lpd, 19, 0, "");
}

void TFuenteAleatoriaConFichas::BeforeRead(int32_t version, int32_t idHilo) {
  // The version is checked before the base resets anything, so a refused file leaves the object as
  // it was.
  if (version < 19)
    throw std::runtime_error("Lo siento pero la versión de archivo es MUY ANTIGUA y no es posible leerla");
  TFuenteAleatoria::BeforeRead(version, idHilo);
}

// Ensures that a list exists after reading and ties it to this source again. ClaseDeFicha can be
// called here, since the object is fully built.
void TFuenteAleatoriaConFichas::AfterRead(int32_t version, int32_t idHilo) {
  TFuenteAleatoria::AfterRead(version, idHilo);
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

// A single card is shown without its date; with more, the first two carry theirs and dots stand
// for the rest.
std::string TFuenteAleatoriaConFichas::InfoAdicional() const {
  std::string s = TCosa::InfoAdicional() + " ";
  const int32_t n = lpd ? lpd->Count() : 0;
  if (n == 1) {
    s += lpd->getItem(0)->InfoAdicional();
  } else if (n >= 2) {
    s += lpd->getItem(0)->InfoConFecha() + ", " + lpd->getItem(1)->InfoConFecha();
    if (n > 2) s += " ...";
  }
  return s;
}

void TFuenteAleatoriaConFichas::FiltrarPorCapas(const TDAofNInt& capasActivas) {
  TFuenteAleatoria::FiltrarPorCapas(capasActivas);
  if (lpd) lpd->FiltrarPorCapas(capasActivas);
}

void TFuenteAleatoriaConFichas::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  // Every card source writes its value into terminal 0.
  if (dim_RB() == 0)
    throw std::runtime_error(ClassName() + ".PrepararMemoria: la fuente " + entreComillas(nombre) +
                             " no tiene bornes (NombresDeBornes_Publicados está vacío)");
  // The base goes first because the expansion of the cards below uses the member globs.
  TFuenteAleatoria::PrepararMemoria(catalogo, globs_);
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  lpd->expandirFichas(catalogo, globs);
}

void TFuenteAleatoriaConFichas::setCallbackCambioFicha(std::function<void()> proc) {
  if (lpd) lpd->callbackCambioFicha = std::move(proc);
}

// Connects the card list to the global updater. activa receives the card in force, and with
// conProcCambio each change also calls cambioFichaPD. It raises if PrepararMemoria has not
// supplied globs.
void TFuenteAleatoriaConFichas::prepararLista(TSetFicha activa, bool conProcCambio) {
  TGlobs& g = globsPreparado((ClassName() + ".PrepararFichas").c_str());
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  if (!g.actualizadorFichas)
    throw std::runtime_error(ClassName() + ".PrepararFichas: los ajustes globales no tienen actualizador de fichas");
  std::function<void(TCosaConNombre&)> proc;
  // The function captures this, so the source must stay alive and in place while the updater may
  // call it.
  if (conProcCambio) proc = [this](TCosaConNombre&) { cambioFichaPD(); };
  lpd->PrepararConProcCambio(this, *g.actualizadorFichas, std::move(activa), {}, std::move(proc));
}

// Always raises; the date of the step helps to find the gap in the cards, and a dash replaces it
// when globs is null.
void TFuenteAleatoriaConFichas::faltaFicha(const char* operacion) const {
  throw std::runtime_error(ClassName() + "." + operacion + ": la fuente " + entreComillas(nombre) +
                           " no tiene ficha activa en " + (globs ? globs->FechaInicioDelPaso.AsStrYMD() : "-"));
}

// Turns a card's reference into an index that can be used on the other source's bornera, or
// raises. An empty letra suits cards with one source; "A" or "B" tells which of two is at fault.
int32_t TFuenteAleatoriaConFichas::resolverBorne(const TFuenteAleatoria* fuente, const std::string& borne,
                                                 const std::string& letra, const std::string& tipo) const {
  const std::string cual = letra.empty() ? "" : letra + " ";
  if (fuente == nullptr)
    throw std::runtime_error("Error, fuente " + cual + "sin definir en fuente " + tipo + ": " + nombre);
  const int32_t i = fuente->idBorne(borne);
  if (i < 0) throw std::runtime_error("Error, borne " + cual + "sin definir en fuente " + tipo + ": " + nombre);
  // The name can be known before the other source has sized its array, so that source must be
  // prepared before this one's cards are resolved.
  if (static_cast<size_t>(i) >= fuente->bornera.size())
    throw std::runtime_error(ClassName() + ": la fuente " + entreComillas(nombre) + " lee la fuente " +
                             entreComillas(fuente->nombre) + ", que no está preparada");
  return i;
}

// ---------------------------------------------------------------------------
// TFuenteAleatoria_Borne

TFuenteAleatoria_Borne::TFuenteAleatoria_Borne(int32_t capa_, TFuenteAleatoria* fuente, std::string borne_)
    : TCosa(capa_), fuentes(fuente), borne(std::move(borne_)) {}

void TFuenteAleatoria_Borne::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("fuentes", fuentes, 0, 0, "");
  r.addCampoDef("borne", borne, 0, 0, "");
}

void TFuenteAleatoria_Borne::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  // The index found earlier may not fit the source and name just read, so the next use looks it up
  // again.
  iBorne = -1;
}

// Looks the terminal up on first use and keeps the index. Changing fuentes or borne afterwards has
// no effect until iBorne is set back to -1; failed lookups raise and are not kept.
int32_t TFuenteAleatoria_Borne::resolverIdBorne(const TCosaConNombre& propietario) {
  if (iBorne != -1) return iBorne;
  if (fuentes == nullptr)
    throw std::runtime_error("TFuenteAleatoria_Borne.resolverIdBorne: la referencia de " +
                             entreComillas(propietario.nombre) + " al BORNE " + entreComillas(borne) +
                             " no nombra ninguna fuente");
  const int32_t i = fuentes->idBorne(borne);
  if (i == -1)
    throw std::runtime_error("Error en referencia a fuente: " + entreComillas(fuentes->nombre) + ", por " +
                             entreComillas(propietario.nombre) + " el BORNE: " + entreComillas(borne) + " NO Existe!");
  iBorne = i;
  return iBorne;
}

// ---------------------------------------------------------------------------
// TListFuenteAleatoria

void TListFuenteAleatoria::verificarItem(const TCosa* cosa, const char* operacion) const {
  // As in the function list, an empty place is admitted and other classes are refused by name.
  if (cosa == nullptr || dynamic_cast<const TFuenteAleatoria*>(cosa) != nullptr) return;
  throw std::runtime_error("TListFuenteAleatoria." + std::string(operacion) + ": la lista " + nombre +
                           " solo admite fuentes aleatorias (llegó " + cosa->ClassName() + ")");
}

namespace ufuentesaleatorias {
void registrarClases() {
  registrarClase<TListFuenteAleatoria>("TListFuenteAleatoria");
  registrarClase<TFuenteAleatoria_Borne>("TFuenteAleatoria_Borne");
}
void finalizarClases() {}
}  // namespace ufuentesaleatorias

}  // namespace zelbar
