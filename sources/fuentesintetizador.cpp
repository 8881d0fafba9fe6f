/*
 * Generates correlated random series from a CEGH model: noise drawn into the RB block is filtered
 * with the lagged Gaussian state X to give the next state Xs, and each Xs is deformed into the
 * real value Ys. After reading, crearFuente loads the models and fixes the layout of the shared
 * vector bornera. PrepararMemoria then sizes the work vectors, and the simulation or optimisation
 * preparation calibrates the forecast cones. A chronicle starts by filling X and Y from a forecast
 * set or from the historical record; each step then computes Xs and Ys and EvolucionarEstado
 * copies them over X and Y. In optimisation modeloOpt takes the place of modelo, and the state
 * passes through a smaller set of reduced variables held by the future-cost space.
 */
#include "sources/fuentesintetizador.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/globs.h"
#include "model/vardefs.h"
#include "numerics/formatos.h"
#include "sources/fichasdeterminismos_obsoleta.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// A draw outside ±3.69 is redrawn; the table normal never gives one, so a
// long run of them means a broken generator rather than bad luck.
constexpr int32_t kMaxRedibujos = 1000;

std::string entreComillas(const std::string& s) { return "\"" + s + "\""; }

// A negative or past-the-end index reads as 0.0, so callers can pass the -1 that p_ holds for a
// series without a position in its guide.
NReal valorO0(const TDAofNReal& a, int64_t k) {
  return k >= 0 && static_cast<size_t>(k) < a.size() ? a[static_cast<size_t>(k)] : 0.0;
}

int32_t columnasCompletador(const TModeloCEGH& m) {
  // A missing completer needs no Wa noise. A periodic model takes the widest of its completers, so
  // the Wa block is long enough in every period: completers of 2 and 3 columns give 3.
  if (!m.esPeriodico()) return m.completador ? m.completador->nc : 0;
  int32_t n = 0;
  for (const auto& c : m.completadores)
    if (c) n = std::max(n, c->nc);
  return n;
}

}  // namespace

int32_t etiquetaMadreEscenarios(int32_t hashNombre) {
  // The sum is done unsigned because a hash near the end of the int32 range must wrap round; the
  // same sum on signed integers would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(hashNombre) + kDesplazamientoEtiquetaEscenarios);
}

TFuenteSintetizadorCEGH::~TFuenteSintetizadorCEGH() { liberarModelos(); }

void TFuenteSintetizadorCEGH::liberarModelos() noexcept {
  // Releasing can only fail on a thread that does not own the shared list;
  // a destructor must not throw, so the reference is left to that thread.
  // The room may be gone by then: the note goes to the process-wide sink.
  try {
    if (modeloAuxiliar) Free_ModeloCEGH(modeloAuxiliar);
    if (modelo) Free_ModeloCEGH(modelo);
  } catch (const std::exception& e) {
    advertir(nullptr, "TFuenteSintetizadorCEGH: la fuente " + nombre + " no pudo liberar su modelo: " + e.what());
  }
  modeloAuxiliar = nullptr;
  modelo = nullptr;
  // An alias of one of the two models above, so it is cleared but not released on its own.
  modeloOpt = nullptr;
}

void TFuenteSintetizadorCEGH::fallar(const std::string& operacion, const std::string& motivo) const {
  // Does not return, so callers need no exit after it. The text in motivo continues the sentence
  // that starts with the name of the source.
  throw std::runtime_error("TFuenteSintetizadorCEGH." + operacion + ": la fuente " + entreComillas(nombre) + " " +
                           motivo);
}

// ---------------------------------------------------------------------------
// Reading.

void TFuenteSintetizadorCEGH::Rec(TCosa_RecLnk& r) {
  TFuenteAleatoria::Rec(r);
  // The two numbers are the first file version with the field and the first one without it, 0
  // meaning it is still in use. The three entries called nombreArchivo have ranges that do not
  // overlap, so a given version fills one of them; AfterRead moves an old one into the current
  // field.
  r.addCampoDef("nombreArchivo", aux_.nombreArchivo_v0, 0, 10, "");
  r.addCampoDef("EstadoInicial_Real", aux_.EstadoInicial_Real, 0, 10, "[0| ]");
  r.addCampoDef("corridaDeterminista", aux_.corridaDeterminista, 0, 10, "F");
  r.addCampoDef("nombreArchivo", aux_.nombreArchivo_v10, 10, 11, "");
  r.addCampoDef("lDeterminismos", aux_.lDeterminismos_v10, 10, 11, "");
  r.addCampoDef("nombreArchivo", nombreArchivo, 11, 0, "");
  r.addCampoDef("lpd", lpd, 11, 56, "");
  r.addCampoDef("lDeterminismos", aux_.lDeterminismos, 11, 56, "");
  r.addCampoDef("sincronizarConHistoricos", sincronizarConHistoricos, 60, 0, "F");
  r.addCampoDef("sincronizarConSemillaAleatoria", sincronizarConSemillaAleatoria, 96, 0, "F");
  r.addCampoDef("simularConDatosHistoricos", simularConDatosHistoricos, 11, 0, "F");
  r.addCampoDef("nombreArchivoDatosHistoricos", nombreArchivoDatosHistoricos, 11, 0, "");
  r.addCampoDef("usarModeloAuxiliar", usarModeloAuxiliar, 32, 0, "F");
  r.addCampoDef("nombreArchivoModeloAuxiliar", nombreArchivoModeloAuxiliar, 32, 0, "");
  r.addCampoDef("arranqueConico", aux_.arranqueConico, 37, 56, "F");
  r.addCampoDef("determinismoSoloEstadoInicial", aux_.determinismoSoloEstadoInicial, 44, 56, "F");
  r.addCampoDef("factor_ruido", aux_.factor_ruido, 45, 55, "[0| ]");
  r.addCampoDef("fechaInisesgo", aux_.fechaInisesgo, 45, 55, "0");
  r.addCampoDef("rangoFechaSesgo", aux_.rangoFechaSesgo, 45, 55, "0.0");
  r.addCampoDef_ArrayContado("cantsesgo_ruido", "sesgo_ruido", 45, 55);
  r.addCampoDef("valorRbVeSeleccionado", aux_.valorRbVeSeleccionado, 47, 55, "F");
  r.addCampoDef("valorProbExcedencia", aux_.valorProbExcedencia, 47, 55, "0.0");
  r.addCampoDef("valorCalibControlCono", aux_.valorCalibControlCono, 47, 55, "0");
  r.addCampoDef("valorCalibIncDesviacion", aux_.valorCalibIncDesviacion, 47, 55, "0");
  r.addCampoDef("valorCalibMultNormaUno", aux_.valorCalibMultNormaUno, 47, 55, "0");
  r.addCampoDef("valorCalibCantIteraciones", aux_.valorCalibCantIteraciones, 47, 55, "0");
  r.addCampoDef("valorSesgoControlCono", aux_.valorSesgoControlCono, 47, 55, "0");
  r.addCampoDef("valorSesgoIncDesviacion", aux_.valorSesgoIncDesviacion, 47, 55, "0");
  r.addCampoDef("valorSesgoMultNormaUno", aux_.valorSesgoMultNormaUno, 47, 55, "0");
  // Files from 55 up to 142 hold a single forecast set, read here into a temporary holder; from
  // 143 the next but one entry reads the weighted sets directly. AfterRead turns the first form
  // into the second.
  r.addCampoDef("pronosticos", aux_.pronosticos, 55, 143, "");
  r.addCampoDef("url_get", url_get, 127, 0, "");
  r.addCampoDef("escenariosDePronosticos", escenariosDePronosticos, 143, 0, "");
}

// Clears what an earlier read left in the same object. Fields that an older file version does not
// define keep the values set here, so each flag introduced by a later version needs its starting
// value in this method.
void TFuenteSintetizadorCEGH::BeforeRead(int32_t version, int32_t idHilo) {
  TFuenteAleatoria::BeforeRead(version, idHilo);
  aux_ = TAuxRec{};
  liberarModelos();
  escenariosDePronosticos.reset();
  // PrepararMemoria keeps a generator that already exists, so it has to be dropped here for a
  // reread source to get a new one.
  madreEscenarios.reset();
  pronosticosActivos = nullptr;
  datosHistoricos.reset();
  nombreArchivoModeloAuxiliar = std::make_unique<TArchiRef>();
  sincronizarConHistoricos = false;
  sincronizarConSemillaAleatoria = false;
  usarModeloAuxiliar = false;
}

// Brings the three old layouts to one file name and one list of determinism cards, then builds the
// source from them. The temporary fields are emptied at the end, so anything still wanted from
// them must be moved out before.
void TFuenteSintetizadorCEGH::AfterRead(int32_t version, int32_t idHilo) {
  TFuenteAleatoria::AfterRead(version, idHilo);
  std::unique_ptr<TListaDeCosas> determinismos;
  if (version < 10) {
    determinismos = std::make_unique<TListaDeCosas>(capa, "lDeterminismos");
    // Each initial value of an old file becomes a card of its own with a single value: 0.3 and
    // -0.1 give two cards, later the guides of the first and second series.
    for (const NReal x : aux_.EstadoInicial_Real)
      determinismos->Add(std::make_unique<TFichaDeterminismo>(capa, TDAofNReal{x}));
    nombreArchivo = std::move(aux_.nombreArchivo_v0);
  } else if (version == 10) {
    determinismos = std::move(aux_.lDeterminismos_v10);
    nombreArchivo = std::move(aux_.nombreArchivo_v10);
  } else {
    determinismos = std::move(aux_.lDeterminismos);
  }
  if (version <= 10) {
    simularConDatosHistoricos = false;
    nombreArchivoDatosHistoricos = std::make_unique<TArchiRef>();
  }
  // Has to come before the historical file is opened, because that file is checked against the
  // step length and the series names of the model loaded here.
  crearFuente();
  // Files of every version carrying determinism cards get their forecast set
  // from them: without one the chronicle could not start.
  if (determinismos && determinismos->Count() > 0) convertirDeterminismos(*determinismos);
  if (version >= 11 && simularConDatosHistoricos) InitDatosHistoricosFromFile();
  lpd.reset();
  // Older files have at most one forecast set, wrapped here so that later code sees one structure.
  // With a single set there is neither a check of the sum nor a draw, so the weight does not
  // affect the choice. Without a set the container stays empty and verificarPronosticos refuses it
  // at preparation.
  if (version < 143) {
    escenariosDePronosticos = std::make_unique<TEscenarioDePronosticos>(0);
    if (aux_.pronosticos) escenariosDePronosticos->agregar(std::move(aux_.pronosticos), 100.0);
  }
  aux_ = TAuxRec{};
}

// Cards and forecasts are matched by position, card i with series i. Forecasts that were already
// read keep their other data and get only their guide replaced.
void TFuenteSintetizadorCEGH::convertirDeterminismos(const TListaDeCosas& lista) {
  const auto valores = [&lista](int32_t i) -> const TDAofNReal* {
    const auto* f = dynamic_cast<const TFichaDeterminismo*>(lista.getItem(i));
    return f ? &f->valores : nullptr;
  };
  if (!aux_.pronosticos) {
    aux_.pronosticos = std::make_unique<TPronosticos>(capa);
    for (int32_t i = 0; i < lista.Count(); ++i) {
      const TDAofNReal* v = valores(i);
      // An item that is not a determinism card still yields a forecast, of length 0, because
      // skipping it would shift the later cards to the wrong series.
      const auto n = static_cast<int32_t>(v ? v->size() : 0);
      aux_.pronosticos->Add(std::make_unique<TPronostico>(capa, n, 0, n, 0, "", ""));
    }
  }
  for (int32_t i = 0; i < lista.Count() && i < aux_.pronosticos->Count(); ++i)
    if (const TDAofNReal* v = valores(i); v && aux_.pronosticos->getItem(i)) aux_.pronosticos->getItem(i)->guia = *v;
}

// Loads the models and derives everything that depends on their dimensions. Both files must be
// found, and the order matters: models first, then modeloOpt, then the vectors sized from it and
// the terminal indexes.
void TFuenteSintetizadorCEGH::crearFuente() {
  if (!nombreArchivo || !nombreArchivo->buscarArchivo())
    throw ExceptionFileNotFound(nombreArchivo ? nombreArchivo->archivo : std::string(),
                                "Creando la fuente " + ClaseNombre());
  SetModeloCEGH(nombreArchivo->archivo, modelo);
  // The model decides the step length, whatever value the source had before.
  durPasoDeSorteoEnHoras = modelo->durPasoHoras;
  NombresDeBornes_Publicados = std::make_unique<TDAofString>(modelo->nombresSeries);
  if (usarModeloAuxiliar) {
    if (!nombreArchivoModeloAuxiliar || !nombreArchivoModeloAuxiliar->buscarArchivo())
      throw ExceptionFileNotFound(nombreArchivoModeloAuxiliar ? nombreArchivoModeloAuxiliar->archivo : std::string(),
                                  "Creando la fuente " + ClaseNombre());
    SetModeloCEGH(nombreArchivoModeloAuxiliar->archivo, modeloAuxiliar);
    // The optimisation runs the auxiliary model on this source's vector.
    if (modeloAuxiliar->nSeries != modelo->nSeries || modeloAuxiliar->dimEstado() > modelo->dimEstado())
      fallar("crearFuente", "usa el modelo auxiliar " + modeloAuxiliar->archivo + " de " +
                                std::to_string(modeloAuxiliar->nSeries) + " series y estado de " +
                                std::to_string(modeloAuxiliar->dimEstado()) + " con el modelo " + modelo->archivo +
                                " de " + std::to_string(modelo->nSeries) + " series y estado de " +
                                std::to_string(modelo->dimEstado()) +
                                "; el auxiliar debe tener las mismas series y a lo sumo el mismo estado");
  } else if (modeloAuxiliar) {
    // The auxiliary model may remain from an earlier call made when its use was switched on.
    Free_ModeloCEGH(modeloAuxiliar);
  }
  // Without an auxiliary model both pointers name the same object, so code for the optimisation
  // can use modeloOpt without asking which case holds.
  modeloOpt = usarModeloAuxiliar ? modeloAuxiliar : modelo;
  yReducido.assign(static_cast<size_t>(modeloOpt->nVarsReducidas), 0.0);
  yAuxiliar.assign(static_cast<size_t>(modeloOpt->nVE), 0.0);
  // Terminal indexes are handed out before the source is prepared (actors
  // register their functions first): the blocks up to Ys are fixed by now.
  calcularIndicesBornera();
}

std::string TFuenteSintetizadorCEGH::DescClase() const { return "Sintetizador CEGH"; }

// ---------------------------------------------------------------------------
// Layout.

int32_t TFuenteSintetizadorCEGH::dim_RB() const { return modelo ? modelo->dimRuido() : 0; }
// Sized from modeloOpt because the completer noise is used when a state is rebuilt in
// optimisation, which runs on that model.
int32_t TFuenteSintetizadorCEGH::dim_Wa() const { return modeloOpt ? columnasCompletador(*modeloOpt) : 0; }
// Room for two blocks of equal length, the Gaussian values X and the real values Y.
int32_t TFuenteSintetizadorCEGH::dim_X() const { return modelo ? 2 * modelo->dimEstado() : 0; }

// Splits the state and next-state ranges given by the base class into a Gaussian half and a real
// half. With X_primero 10 and a state of 4, X takes 10..13 and Y 14..17. Both pairs must keep the
// same order and stay adjacent, since EvolucionarEstado moves them with one copy.
void TFuenteSintetizadorCEGH::calcularIndicesBornera() {
  TFuenteAleatoria::calcularIndicesBornera();
  const int32_t nA = modelo ? modelo->dimEstado() : 0;
  Xini = X_primero;
  Xfin = Xini + nA - 1;
  Yini = Xfin + 1;
  Yfin = Yini + nA - 1;
  Xsini = Xs_primero;
  Xsfin = Xsini + nA - 1;
  Ysini = Xsfin + 1;
  Ysfin = Ysini + nA - 1;
}

// The result is an index in the Y block, the real value at the start of the step, for the newest
// lag. Case is ignored for ASCII letters, and an unknown name gives -1.
int32_t TFuenteSintetizadorCEGH::idBorne(const std::string& nombreBorne) const {
  if (!NombresDeBornes_Publicados) return -1;
  const auto& l = *NombresDeBornes_Publicados;
  for (size_t j = 0; j < l.size(); ++j)
    if (igualesSinMayusculasASCII(l[j], nombreBorne)) return Yini + static_cast<int32_t>(j);
  return -1;
}

// Finds the terminal that holds the result of a registered function of one series. Function
// terminals follow the other blocks in registration order, so position p in the list is terminal
// dimSinBC() + p. Functions of two terminals are passed over, and -1 means that the name or the
// registration was not found.
int32_t TFuenteSintetizadorCEGH::idBorne(const std::string& nombreBorne, const TCosa* funcion) const {
  if (funcion == nullptr) throw std::runtime_error("TFuenteAleatoria.idBorne con func= nil ");
  const int32_t i = idBorne(nombreBorne);
  for (int32_t p = 0; i >= 0 && p < FuncionesRegistradas->Count(); ++p) {
    const TFichaFuncion* r = FuncionesRegistradas->getItem(p);
    if (r == nullptr) throw std::runtime_error("OJO VIGILAME!!!!");
    if (dynamic_cast<const TFichaFuncion_biborne*>(r) == nullptr && r->getFuncion() == funcion && r->iBorne == i)
      return dimSinBC() + p;
  }
  return -1;
}

std::string TFuenteSintetizadorCEGH::NombreBorne(int32_t i) const {
  // Names exist for the newest lag of Y; older lags and the other blocks give "?".
  const int32_t j = i - Yini;
  if (!NombresDeBornes_Publicados || j < 0 || static_cast<size_t>(j) >= NombresDeBornes_Publicados->size() || i > Yfin)
    return "?";
  return (*NombresDeBornes_Publicados)[static_cast<size_t>(j)];
}

// Bounds are inclusive, so an empty block shows an end one below its start, such as 5..4.
std::string TFuenteSintetizadorCEGH::DescripcionBornera() const {
  auto rango = [](int32_t a, int32_t b) { return std::to_string(a) + ".." + std::to_string(b); };
  return "RB: " + rango(RB_primero, RB_ultimo) + "\nWa: " + rango(Wa_primero, Wa_ultimo) + "\nX: " + rango(Xini, Xfin) +
         "\nY: " + rango(Yini, Yfin) + "\nXs: " + rango(Xsini, Xsfin) + "\nYs: " + rango(Ysini, Ysfin) +
         "\nBC: " + rango(BC_primero, BC_ultimo);
}

void TFuenteSintetizadorCEGH::Dump(std::ostream& f, const std::string& sangria) const {
  TFuenteAleatoria::Dump(f, sangria);
  f << sangria << DescripcionBornera() << '\n';
}

void TFuenteSintetizadorCEGH::PublicarVariables() {
  TFuenteAleatoria::PublicarVariables();
  const TDAofString& series = modelo->nombresSeries;
  const size_t nS = series.size();
  // Each entry is published by its own definition: a higher-order model
  // repeats the series names of its lags.
  const auto publicar = [this](const std::string& n, const std::string& u, int32_t i) {
    PublicarVariableNR(n, u, 12, 3, bornera[static_cast<size_t>(i)], false);
    // The definition just published is the last one in varDefs, so this must directly follow the
    // call that added it.
    const std::shared_ptr<TVarDef>& v = varDefs->items.back();
    v->resolverDireccion();
    varDefsPublicadas->items.push_back(v);
  };
  // State entries repeat the series in blocks of nS: with 3 series, entry 4 is the second lag of
  // series index 1 and takes its name.
  const auto serie = [&series, nS](int32_t j) { return series[static_cast<size_t>(j) % nS]; };
  for (int32_t i = RB_primero; i <= RB_ultimo; ++i) {
    const int32_t j = i - RB_primero;
    // Noise entries beyond the number of series have no series name and use their number from 1:
    // with 3 series the fourth is RB_4.
    publicar("RB_" + (static_cast<size_t>(j) < nS ? series[static_cast<size_t>(j)] : std::to_string(j + 1)), "p.u.", i);
  }
  for (int32_t i = Wa_primero; i <= Wa_ultimo; ++i) publicar("Wa_" + std::to_string(i - Wa_primero + 1), "p.u.", i);
  for (int32_t i = Xini; i <= Xfin; ++i) publicar("X_" + serie(i - Xini), "p.u.", i);
  for (int32_t i = Yini; i <= Yfin; ++i) publicar("Y_" + serie(i - Yini), "_", i);
  for (int32_t i = Xsini; i <= Xsfin; ++i) publicar("Xs_" + serie(i - Xsini), "p.u.", i);
  for (int32_t i = Ysini; i <= Ysfin; ++i) publicar("Ys_" + serie(i - Ysini), "_", i);
  for (int32_t i = BC_primero; i <= BC_ultimo; ++i) publicar("BC_" + std::to_string(i - BC_primero + 1), "_", i);
  PublicarVariableVNR("XRed", "-", 15, 15, yReducido, false, true);
}

// ---------------------------------------------------------------------------
// Preparation.

void TFuenteSintetizadorCEGH::verificarPronosticos() const {
  // Later code indexes the active set by series without further checks on null items, so each set
  // must be proved complete here, before any memory is prepared.
  const std::string falta = "Falta especificar el valor inicial de alguno de los Bornes en " + nombre;
  const int32_t nS = modelo->nSeries;
  if (!escenariosDePronosticos || escenariosDePronosticos->Count() == 0)
    throw std::runtime_error(falta + ": la fuente no tiene conjuntos de pronósticos (se necesita uno con un " +
                             "pronóstico por serie del modelo)");
  NReal suma = 0.0;
  for (int32_t k = 0; k < escenariosDePronosticos->Count(); ++k) {
    const TPronosticos* c = escenariosDePronosticos->getItem(k);
    const int32_t n = c ? c->Count() : 0;
    // A set is complete with exactly one forecast per series, none of them null; one too many is
    // refused as well.
    bool completo = n == nS;
    for (int32_t i = 0; completo && i < n; ++i) completo = c->getItem(i) != nullptr;
    if (!completo)
      throw std::runtime_error(falta + ": el conjunto de pronósticos " + std::to_string(k + 1) + " tiene " +
                               std::to_string(n) + " pronósticos y el modelo " + modelo->archivo + " " +
                               std::to_string(nS) + " series");
    // The comparison is negated so that a NaN, which fails every comparison, is refused along with
    // negative values.
    if (!(c->Probabilidad >= 0))
      fallar("PrepararMemoria", "tiene un conjunto de pronósticos de probabilidad " + FloatToStr(c->Probabilidad));
    suma += c->Probabilidad;
  }
  // With a single set the probability is not used to choose, so its value is not checked here. A
  // shortfall within the slack is accepted because elegirPronosticos gives that remainder to the
  // last set.
  if (escenariosDePronosticos->Count() >= 2 && suma < 1.0 - kHolguraProbabilidades)
    fallar("PrepararMemoria",
           "tiene conjuntos de pronósticos cuyas probabilidades suman " + FloatToStr(suma) + "; deben sumar 1");
}

void TFuenteSintetizadorCEGH::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  if (!modelo) fallar("PrepararMemoria", "no tiene modelo CEGH");
  verificarPronosticos();
  TFuenteAleatoria::PrepararMemoria(catalogo, globs_);
  gaussiana = std::make_unique<Tf_ddp_GaussianaNormal>(madreUniforme.get(), 0);
  // The choice of forecast set has its own generator, so drawing it does not advance the one
  // behind the noise. Sources with equal names share the same label.
  if (!madreEscenarios) madreEscenarios = globs->madresUniformes->nuevaMadre(etiquetaMadreEscenarios(hashNombre()));
  escenariosDePronosticos->fijarHorizontes(durPasoDeSorteoEnHoras);
  const auto nS = static_cast<size_t>(modelo->nSeries);
  sintetizada.assign(nS, 0);
  todas.assign(nS, 1);
  p_.assign(nS, -1);
  q_.assign(nS, -1);
  const auto nA = static_cast<size_t>(modelo->dimEstado());
  // One element more than the series because g_ is indexed from 1, like the matrix rows it is
  // multiplied with.
  g_.assign(nS + 1, 0.0);
  xConvertido_.assign(nA, 0.0);
  dX_.assign(nA, 0.0);
  dy_.assign(static_cast<size_t>(modeloOpt->nVarsReducidas), 0.0);
  pronosticosActivos = escenariosDePronosticos->getItem(0);
  if (simularConDatosHistoricos && datosHistoricos) {
    datosHistoricos->dimIndicesYPesos(posicionActual, pesosActual);
    datosHistoricos->dimIndicesYPesos(posicionSiguiente, pesosSiguiente);
    // Years to go back from the simulated date to reach the record, plus 1 because chronicles
    // count from 1. A simulation starting in 2024 on a record from 1931 gives 94; chronicle 1 then
    // goes back 93 years, to 1931. With historical synchronisation the dates are used unshifted.
    anioBase = sincronizarConHistoricos ? 0 : globs->fechaIniSim.anio() - datosHistoricos->anioInicio + 1;
  }
}

// The member hides the free function of the same name, hence the namespace prefix in the call.
// Failures are rethrown with the name of the source.
void TFuenteSintetizadorCEGH::calibrarConos(const TModeloCEGH& m, const TFecha& fecha) {
  try {
    ::zelbar::calibrarConos(m, *escenariosDePronosticos, fecha);
  } catch (const std::exception& e) {
    fallar("calibrarConos", std::string(": ") + e.what());
  }
}

void TFuenteSintetizadorCEGH::PrepararseParaSimular() {
  TFuenteAleatoria::PrepararseParaSimular();
  // The cones are fitted to the model that will run, so simulation calibrates with modelo and
  // optimisation repeats it with modeloOpt, over the same forecast sets.
  calibrarConos(*modelo, globsPreparado("TFuenteSintetizadorCEGH.PrepararseParaSimular").fechaIniSim);
}

void TFuenteSintetizadorCEGH::PrepararseParaOptimizar() {
  exigirPrimerOrdenParaOptimizar("PrepararseParaOptimizar");
  TFuenteAleatoria::PrepararseParaOptimizar();
  calibrarConos(*modeloOpt, globsPreparado("TFuenteSintetizadorCEGH.PrepararseParaOptimizar").fechaIniSim);
  // Rebuilt at each preparation. The list ends empty without reduced variables, with one matrix
  // for a model without periods, and with one per period otherwise; proyectorDelPeriodo depends on
  // these three cases.
  proyectores.clear();
  const TModeloCEGH& m = *modeloOpt;
  if (m.nVarsReducidas == 0) return;
  const int32_t nA = m.dimEstado();
  if (!m.esPeriodico()) {
    proyectores.push_back(std::make_unique<TMatR>(nA, nA));
    // Reducing and expanding again gives the part of a full state that the reduced variables can
    // represent. ExpandirEstado uses it to add back the part of the guide that they lose.
    proyectores[0]->multiplicar(*m.expansor, *m.reductor);
  } else {
    for (size_t k = 0; k < m.expansores.size(); ++k) {
      proyectores.push_back(std::make_unique<TMatR>(nA, nA));
      proyectores[k]->multiplicar(*m.expansores[k], *m.reductores[k]);
    }
  }
}

// ---------------------------------------------------------------------------
// Periods.

int32_t TFuenteSintetizadorCEGH::kPeriodo(const TModeloCEGH& m, const TFecha& fecha) const {
  return m.kSelectorDeformador(fecha);
}

// Works out the zero-based period from the calendar fields of the room, which describe the current
// step. For another date, such as a lag or the end of the step, the overload with a date is
// needed.
int32_t TFuenteSintetizadorCEGH::kPeriodo(const TModeloCEGH& m) const {
  const TGlobs& g = *globs;
  int32_t r = 0;
  switch (m.durPasoHoras) {
    case 1:
      r = g.horaDelAnio;
      break;
    case 24:
      // Seven periods mean a cycle by day of the week. Otherwise the day of the year is capped, so
      // day 366 of a leap year shares index 364 with day 365.
      r = m.nPeriodos == 7 ? g.diaDeLaSemana - 1 : std::min(g.diaDelAnio - 1, 364);
      break;
    case 168:
      r = g.semana - 1;
      break;
    case 336:
      // Integer division groups the weeks in pairs: weeks 1 and 2 give 0, weeks 3 and 4 give 1.
      r = (g.semana - 1) / 2;
      break;
    case 672:
      r = (g.semana - 1) / 4;
      break;
    case 730:
      r = g.mes - 1;
      break;
    default:
      throw std::runtime_error("kSelectorDeformador, no especificado para dh: " + std::to_string(m.durPasoHoras));
  }
  // Folds a calendar longer than the model's cycle back into it: week 53 gives 52, which becomes
  // period 0 with 52 periods.
  return modNoNegativo(r, m.nPeriodos);
}

// ---------------------------------------------------------------------------
// Draws and steps.

bool TFuenteSintetizadorCEGH::optimizando() const { return globs && globs->estado == CES_OPTIMIZANDO; }
bool TFuenteSintetizadorCEGH::simulando() const { return globs && globs->estado == CES_SIMULANDO; }

// Fills RB, and in optimisation also Wa, in one pass that relies on Wa following RB directly.
// Simulation leaves Wa alone because its state comes from the filter and not from an expansion.
void TFuenteSintetizadorCEGH::Sortear(TDAofNReal& b) {
  const int32_t ultimo = optimizando() ? Wa_ultimo : RB_ultimo;
  for (int32_t i = RB_primero; i <= ultimo; ++i) {
    NReal x = gaussiana->sortear();
    int32_t n = 0;
    while (std::fabs(static_cast<long double>(x)) > kCotaRuido) {
      // The counter belongs to one entry, so each may be redrawn up to the limit before the
      // failure.
      if (++n > kMaxRedibujos) fallar("Sortear", "no obtuvo un ruido dentro de ±3.69");
      x = gaussiana->sortear();
    }
    b[static_cast<size_t>(i)] = x;
  }
}

void TFuenteSintetizadorCEGH::ValorEsperado(TDAofNReal& b) {
  // Must cover the same range as Sortear, or noise from an earlier draw would remain in a step
  // meant to have none.
  const int32_t ultimo = optimizando() ? Wa_ultimo : RB_ultimo;
  for (int32_t i = RB_primero; i <= ultimo; ++i) b[static_cast<size_t>(i)] = 0.0;
}

void TFuenteSintetizadorCEGH::elegirPronosticos() {
  const TEscenarioDePronosticos& e = *escenariosDePronosticos;
  // With one set nothing is drawn and the generator does not advance. The fixed value 1.0 leads to
  // that set, through the fallback below if the lookup finds none.
  const NReal xP = e.Count() < 2 ? 1.0 : madreEscenarios->sortear();
  TPronosticos* c = e.GetEscenarioPorP(xP);
  // Probabilities that add up to slightly less than 1 leave a sliver above
  // their sum, which belongs to the last set.
  for (int32_t k = e.Count() - 1; c == nullptr && k >= 0; --k) c = e.getItem(k);
  pronosticosActivos = c;
}

void TFuenteSintetizadorCEGH::SorteosDelPaso(bool sortear) {
  TFuenteAleatoria::SorteosDelPaso(sortear);
  // In optimisation each step stands alone, so the set is chosen again at every step, even when
  // sortear is false. In simulation the set chosen at the start holds for the whole chronicle.
  if (optimizando()) elegirPronosticos();
}

void TFuenteSintetizadorCEGH::InicioCronica() {
  TFuenteAleatoria::InicioCronica();
  // The replay needs all three conditions; an optimisation of a source with historical data still
  // starts from the forecasts.
  if (simularConDatosHistoricos && datosHistoricos && simulando())
    inicioCronicaReplay();
  else
    InicioCronicaDesdePronosticos();
}

// Builds the initial state as guide plus opening times correlated noise, for each series and lag.
// It uses the noise that RB holds on entry, so that block must be filled beforehand.
void TFuenteSintetizadorCEGH::InicioCronicaDesdePronosticos() {
  elegirPronosticos();
  const TModeloCEGH& m = *modelo;
  const int32_t nS = m.nSeries;
  if (!pronosticosActivos || pronosticosActivos->Count() != nS)
    throw std::runtime_error("Falta especificar el valor inicial de alguno de los Bornes en " + nombre);
  const TFecha t0 = globs->fechaIniSim;
  const double c0 = pronosticosActivos->fechaIniCono ? pronosticosActivos->fechaIniCono->dt : 0.0;
  // True when the simulation starts less than one draw step away from the start of the cone. The
  // initial values of the forecast apply in that case even if the date has no position in it.
  const bool enElInicio = std::fabs(t0.dt - c0) < durPasoDeSorteoEnDias;
  const NReal* W = &bornera[static_cast<size_t>(RB_primero)];
  for (int32_t i = 0; i < nS; ++i) {
    const TPronostico& f = *pronosticosActivos->getItem(i);
    int32_t p, q;
    f.posiciones(t0, p, q);
    NReal g0 = 0.0;
    if (p >= 0)
      g0 = valorO0(f.guia_eg, p);
    else if (enElInicio)
      g0 = valorO0(f.guia_eg, m.ordenFiltro - 1);
    // The factor of the cone scales the noise where there is one; at the start the initial opening
    // does, and elsewhere 1.0 leaves the full spread.
    const NReal apertura = q >= 0 ? f.factor[static_cast<size_t>(q)] : (enElInicio ? f.AperturaInicial_pu : 1.0);
    // Lag 0 is the newest. The guide value and the noise are the same for every lag; what changes
    // is the period of its date, and with it the covariance root and the deformer.
    for (int32_t L = 0; L < m.ordenFiltro; ++L) {
      TFecha tL = t0;
      tL.addHoras(-L * durPasoDeSorteoEnHoras);
      const int32_t k = kPeriodo(m, tL);
      const TMatR* S = m.esPeriodico() ? m.raicesCovarianza[static_cast<size_t>(k)].get() : m.raizCovarianza.get();
      NReal g = g0;
      // Row i + 1 because matrix rows count from 1. With a guide of 0.2, an opening of 0.5 and a
      // row product of 0.8 the result is 0.6. Without a root the state is the guide itself.
      if (S) g += apertura * S->getFila(i + 1).productoEscalarConArray(W);
      const auto j = static_cast<size_t>(L * nS + i);
      bornera[static_cast<size_t>(Xini) + j] = g;
      bornera[static_cast<size_t>(Yini) + j] = m.deformar(i + 1, k + 1, g);
    }
  }
}

// Puts the state at Gaussian zero and the real values at what the deformers give for zero. That is
// the centre of the Gaussian space, not an average of the real values.
void TFuenteSintetizadorCEGH::CalcularSalidasEsperadas() {
  const TModeloCEGH& m = simulando() ? *modelo : *modeloOpt;
  const int32_t k = kPeriodo(m);
  std::fill(bornera.begin() + Xini, bornera.begin() + Xfin + 1, 0.0);
  for (int32_t i = 0; i < m.nSeries; ++i) bornera[static_cast<size_t>(Yini + i)] = m.deformar(i + 1, k + 1, 0.0);
}

void TFuenteSintetizadorCEGH::posicionesDelPaso(const TFecha& t) {
  // p_ and q_ have one entry per series; those without a forecast in the active set get -1 below,
  // which makes the filter run without bias or scaling.
  const int32_t n =
      pronosticosActivos ? std::min<int32_t>(pronosticosActivos->Count(), static_cast<int32_t>(p_.size())) : 0;
  for (int32_t i = 0; i < n; ++i)
    pronosticosActivos->getItem(i)->posiciones(t, p_[static_cast<size_t>(i)], q_[static_cast<size_t>(i)]);
  for (size_t i = static_cast<size_t>(n); i < p_.size(); ++i) p_[i] = q_[i] = -1;
}

// The new lag L is the current lag L - 1, so entry j comes from j - nS: with 2 series and a state
// of 4, Xs[2] and Xs[3] take X[0] and X[1]. It must run before EvolucionarEstado overwrites X; for
// a model of order 1 there is nothing to move.
void TFuenteSintetizadorCEGH::moverRetardos() {
  const int32_t nS = modelo->nSeries, nA = modelo->dimEstado();
  for (int32_t j = nS; j < nA; ++j) {
    bornera[static_cast<size_t>(Xsini + j)] = bornera[static_cast<size_t>(Xini + j - nS)];
    bornera[static_cast<size_t>(Ysini + j)] = bornera[static_cast<size_t>(Yini + j - nS)];
  }
}

// Computes Xs and Ys from X and the noise without changing X and Y, which are still needed for the
// lags and for the cost of the step.
void TFuenteSintetizadorCEGH::SintetizarPaso() {
  if (simularConDatosHistoricos && datosHistoricos && simulando()) {
    sintetizarReplay();
    moverRetardos();
    return;
  }
  const TFecha& t = globs->FechaInicioDelPaso;
  posicionesDelPaso(t);
  const TModeloCEGH& M = optimizando() ? *modeloOpt : *modelo;
  const int32_t kf = M.esPeriodico() ? M.kSelectorDeformador(t) : 0;
  const NReal* X = &bornera[static_cast<size_t>(Xini)];
  const NReal* W = &bornera[static_cast<size_t>(RB_primero)];
  for (int32_t i = 0; i < M.nSeries; ++i) {
    const auto u = static_cast<size_t>(i);
    sintetizada[u] = 1;
    const int32_t p = p_[u], q = q_[u];
    NReal x;
    if (p < 0 && q < 0) {
      x = M.valorFiltrado(i + 1, X, W, kf);
    } else {
      const TPronostico& f = *pronosticosActivos->getItem(i);
      // A series may have only one of the two positions. The missing one takes its neutral value,
      // bias 0 or factor 1.
      const NReal d = p >= 0 ? f.sesgo[static_cast<size_t>(p)] : 0.0;
      const NReal e = q >= 0 ? f.factor[static_cast<size_t>(q)] : 1.0;
      x = M.valorFiltradoSesgado(i + 1, X, W, kf, d, e);
    }
    bornera[static_cast<size_t>(Xsini + i)] = x;
  }
  moverRetardos();
  const TFecha t1 = TFecha::CreateDesdeFechaMasHoras(t, durPasoDeSorteoEnHoras);
  // The filter uses the period of the start of the step, but the result belongs to its end, so it
  // is deformed with the period of that later date. In a monthly model a step starting in January
  // is deformed as February.
  const int32_t k1 = kPeriodo(M, t1);
  for (int32_t i = 0; i < M.nSeries; ++i)
    if (sintetizada[static_cast<size_t>(i)])
      bornera[static_cast<size_t>(Ysini + i)] = M.deformar(i + 1, k1 + 1, bornera[static_cast<size_t>(Xsini + i)]);
}

void TFuenteSintetizadorCEGH::CalcularSalidasDelPaso() {
  costoDelPaso = 0.0;
  SintetizarPaso();
  const int32_t nRed = modeloOpt->nVarsReducidas;
  // In simulation, or without reduced variables, the cost stays 0.
  if (!optimizando() || nRed == 0) return;
  // The change of future cost that the source's own evolution causes, which
  // no decision of the step controls.
  const int32_t nA = modeloOpt->dimEstado();
  for (int32_t j = 0; j < nA; ++j)
    dX_[static_cast<size_t>(j)] = bornera[static_cast<size_t>(Xsini + j)] - bornera[static_cast<size_t>(Xini + j)];
  // The reduction is linear, so the reduced change comes directly from the change of the full
  // state.
  ReducirEstado(dy_, 0, reductorDelPeriodo(), dX_.data());
  TAdminEstados& a = admin("CalcularSalidasDelPaso");
  // The effect is read in the future cost of the following step index, where the state reached
  // will count. Each reduced variable is evaluated alone and the changes are added.
  const int32_t k = globs->kPasoCF + 1;
  for (int32_t i = 0; i < nRed; ++i) costoDelPaso += a.deltaCF_Continua(ixBase + i, k, dy_[static_cast<size_t>(i)]);
}

void TFuenteSintetizadorCEGH::EvolucionarEstado() {
  // One copy moves the new Gaussian and real values together, because Xs and Ys are adjacent in
  // the same order as X and Y.
  std::copy(bornera.begin() + Xsini, bornera.begin() + Ysfin + 1, bornera.begin() + Xini);
  if (simularConDatosHistoricos && datosHistoricos) {
    // The position of the end of the step becomes the current one. The swap reuses the vectors;
    // the old contents are overwritten by the next sintetizarReplay.
    std::swap(posicionActual, posicionSiguiente);
    std::swap(pesosActual, pesosSiguiente);
  }
}

void TFuenteSintetizadorCEGH::EscribirEstadoFinCronica(std::ostream& f) {
  for (int32_t i = 0; i < modelo->nSeries; ++i)
    f << nombre << "." << modelo->nombresSeries[static_cast<size_t>(i)] << " = "
      << FloatToStr(bornera[static_cast<size_t>(Yini + i)]) << '\n';
}

// ---------------------------------------------------------------------------
// The reduced state in the future-cost function.

void TFuenteSintetizadorCEGH::exigirPrimerOrdenParaOptimizar(const char* operacion) const {
  // ExpandirEstado rebuilds one value per forecast, that is the newest lag, so older lags would
  // keep stale values. Models of higher order are accepted when they have no reduced variables.
  if (modeloOpt->nVarsReducidas > 0 && modeloOpt->ordenFiltro > 1)
    fallar(operacion, "tiene " + std::to_string(modeloOpt->nVarsReducidas) +
                          " variables de estado reducidas sobre el " + "modelo " + modeloOpt->archivo + " de orden " +
                          std::to_string(modeloOpt->ordenFiltro) +
                          "; la optimización con estado reducido solo admite modelos de orden 1");
}

TAdminEstados& TFuenteSintetizadorCEGH::admin(const char* operacion) const {
  const TGlobs& g = globsPreparado(operacion);
  if (!g.adminEstados) fallar(operacion, "no encuentra el espacio de estados de la sala");
  TAdminEstados& a = *g.adminEstados;
  // Both work vectors are checked because ExportarEstado may write either of them from ixBase on.
  // With ixBase 3 and two variables the space needs at least 5.
  if (static_cast<size_t>(ixBase) + yReducido.size() > a.xr.size() ||
      static_cast<size_t>(ixBase) + yAuxiliar.size() > a.xr.size())
    fallar(operacion, "tiene sus variables de estado desde la " + std::to_string(ixBase) +
                          " y el espacio de estados solo " + std::to_string(a.xr.size()));
  return a;
}

int32_t TFuenteSintetizadorCEGH::periodoOpt() const { return modeloOpt->esPeriodico() ? kPeriodo(*modeloOpt) : 0; }

const TMatR& TFuenteSintetizadorCEGH::reductorDelPeriodo() const {
  const TModeloCEGH& m = *modeloOpt;
  return m.esPeriodico() ? *m.reductores[static_cast<size_t>(periodoOpt())] : *m.reductor;
}

const TMatR& TFuenteSintetizadorCEGH::expansorDelPeriodo() const {
  const TModeloCEGH& m = *modeloOpt;
  return m.esPeriodico() ? *m.expansores[static_cast<size_t>(periodoOpt())] : *m.expansor;
}

// Returns a pointer because a model, or one of its periods, may have no completer; callers must
// test it.
const TMatR* TFuenteSintetizadorCEGH::completadorDelPeriodo() const {
  const TModeloCEGH& m = *modeloOpt;
  return m.esPeriodico() ? m.completadores[static_cast<size_t>(periodoOpt())].get() : m.completador.get();
}

const TMatR* TFuenteSintetizadorCEGH::proyectorDelPeriodo() const {
  if (proyectores.empty()) return nullptr;
  // A single projector serves every step, so the period is not worked out.
  if (proyectores.size() == 1) return proyectores[0].get();
  return proyectores[static_cast<size_t>(periodoOpt())].get();
}

void TFuenteSintetizadorCEGH::DimensionarEstado(int32_t& nCont, int32_t&, int32_t&, int32_t&) {
  // The source takes the next free positions: with 3 variables already counted and 2 of its own,
  // ixBase is 3 and the count becomes 5. Only continuous variables are used.
  ixBase = nCont;
  nCont += modeloOpt ? modeloOpt->nVarsReducidas : 0;
}

void TFuenteSintetizadorCEGH::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  exigirPrimerOrdenParaOptimizar("RegistrarVariablesDeEstado");
  const TModeloCEGH& m = *modeloOpt;
  // Used for its inverse alone, so it needs no generator.
  Tf_ddp_GaussianaNormal N(nullptr, 0);
  NReal dxMin = 10.0;
  for (int32_t j = 0; j < m.nVarsReducidas; ++j) {
    const auto u = static_cast<size_t>(j);
    const int32_t n = m.nPuntosReducidas[u];
    const TDAofNReal& w = m.pesosReducidas[u];
    // Creates the variable with its number of points; the loop below replaces their values with
    // the quantiles.
    adminEstados.Registrar_Continua(ixBase + j, n, m.nombresReducidas[u], "p.u. GN", -2.5, 2.5);
    TDefVarContinua& v = *adminEstados.defsContinuas[static_cast<size_t>(ixBase + j)];
    // Each point is the standard-normal quantile at the middle of its weight.
    NReal c = 0.0;
    // Weights 0.2, 0.6 and 0.2 give accumulated values 0.1, 0.5 and 0.9, so the points are about
    // -1.28, 0 and 1.28. Half a weight is added before each point and half after it.
    for (int32_t k = 0; k < n; ++k) {
      c += w[static_cast<size_t>(k)] / 2;
      v.x[static_cast<size_t>(k)] = N.inversa(c);
      c += w[static_cast<size_t>(k)] / 2;
      if (k >= 1) {
        const NReal d = v.x[static_cast<size_t>(k)] - v.x[static_cast<size_t>(k - 1)];
        // Equal or crossing points (a weight that is not positive) leave a
        // grid cell without width.
        if (!(d > 0))
          fallar("RegistrarVariablesDeEstado", "tiene la variable reducida " + m.nombresReducidas[u] + " del modelo " +
                                                   m.archivo + " con pesos que no dan puntos crecientes");
        if (d < dxMin) dxMin = d;
      }
    }
    v.dx = dxMin;
  }
}

// y needs room for at least as many values as R has rows; x holds the full state starting at base.
void TFuenteSintetizadorCEGH::ReducirEstado(TDAofNReal& y, int32_t base, const TMatR& R, const NReal* x) {
  for (int32_t i = 1; i <= R.nf; ++i) y[static_cast<size_t>(i - 1)] = R.getFila(i).productoEscalarConArray(x + base);
}

// Rebuilds the Gaussian state as E·y + C·Wa + (I - P)·g: the expanded reduced variables, the noise
// for the detail they lack, and the part of the guide they cannot represent. posicionesDelPaso
// must have filled p_ for the current step before.
void TFuenteSintetizadorCEGH::ExpandirEstado(int32_t base, TDAofNReal& b, const NReal* y) {
  const int32_t n = pronosticosActivos ? pronosticosActivos->Count() : 0;
  for (int32_t f = 0; f < n && static_cast<size_t>(f) < p_.size(); ++f) {
    const TPronostico& pr = *pronosticosActivos->getItem(f);
    g_[static_cast<size_t>(f) + 1] = valorO0(pr.guia_eg, p_[static_cast<size_t>(f)]);
  }
  const TMatR& E = expansorDelPeriodo();
  const TMatR* C = completadorDelPeriodo();
  const TMatR* P = proyectorDelPeriodo();
  const NReal* Wa = b.data() + Wa_primero;
  for (int32_t s = 1; s <= n; ++s) {
    NReal v = 0.0;
    // The expansion is added when the matrix has one row per forecast, so the result and the rows
    // match one to one.
    if (n == E.nf) v = E.getFila(s).productoEscalarConArray(y);
    if (C) v += C->getFila(s).productoEscalarConArray(Wa);
    if (P) {
      const TVectR& ps = P->getFila(s);
      for (int32_t m = 1; m <= n; ++m)
        v += ((s == m ? 1.0 : 0.0) - ps.pv[static_cast<size_t>(m)]) * g_[static_cast<size_t>(m)];
    }
    b[static_cast<size_t>(base + s - 1)] = v;
  }
}

void TFuenteSintetizadorCEGH::PosicionarseEnEstrellita() {
  const TModeloCEGH& m = *modeloOpt;
  // Has to come first: both branches below read the guide through the positions it stores.
  posicionesDelPaso(globs->FechaInicioDelPaso);
  const int32_t nRed = m.nVarsReducidas;
  if (nRed == 0) {
    const int32_t nF = pronosticosActivos ? pronosticosActivos->Count() : 0;
    const TMatR* C = completadorDelPeriodo();
    const NReal* Wa = bornera.data() + Wa_primero;
    for (int32_t j = 0; j < m.dimEstado(); ++j) {
      // Older lags use the forecast of the same series: with 3 forecasts, entry 4 takes forecast
      // 1. Without forecasts the guide counts as 0.
      const int32_t f = nF > 0 ? j % nF : -1;
      NReal v = f >= 0 ? valorO0(pronosticosActivos->getItem(f)->guia_eg, p_[static_cast<size_t>(f)]) : 0.0;
      if (C) v += C->getFila(j + 1).productoEscalarConArray(Wa);
      bornera[static_cast<size_t>(Xini + j)] = v;
    }
  } else {
    // The reduced values are read from the state space, where this source's variables start at
    // ixBase.
    ExpandirEstado(Xini, bornera, admin("PosicionarseEnEstrellita").xr.data() + ixBase);
  }
  const int32_t k = kPeriodo(m);
  // The real values follow from the Gaussian ones just placed, for the newest lag.
  for (int32_t i = 0; i < m.nSeries; ++i)
    bornera[static_cast<size_t>(Yini + i)] = m.deformar(i + 1, k + 1, bornera[static_cast<size_t>(Xini + i)]);
}

void TFuenteSintetizadorCEGH::ExportarEstado(bool) {
  const TGlobs& g = globsPreparado("TFuenteSintetizadorCEGH.ExportarEstado");
  // The series values carried into the Gaussian space of the model whose
  // future cost is being read, in a work copy: the source's own state stays.
  const TModeloCEGH& Mc = g.evaluandoCFAux ? *modelo : *modeloOpt;
  const int32_t nS = modelo->nSeries;
  // The copy gives a starting value to each entry; lags beyond the order of the chosen model are
  // not converted and keep it.
  std::copy(bornera.begin() + Xini, bornera.begin() + Xfin + 1, xConvertido_.begin());
  TFecha d = g.FechaInicioDelPaso;
  for (int32_t i = 0; i < Mc.ordenFiltro; ++i) {
    const int32_t kc = kPeriodo(Mc, d);
    for (int32_t j = 0; j < nS; ++j) {
      const auto u = static_cast<size_t>(nS * i + j);
      // Real values are common to both models but Gaussian ones are not, so the conversion starts
      // from Y, with the deformer of the period of each lag.
      xConvertido_[u] = Mc.desdeformar(j + 1, kc + 1, bornera[static_cast<size_t>(Yini) + u]);
    }
    d.addHoras(-durPasoDeSorteoEnHoras);
  }
  const NReal* x = xConvertido_.data();
  // While the auxiliary future cost is evaluated the state belongs to modelo, and Raux, where
  // present, reduces it straight to the auxiliary variables. In the other cases the normal reducer
  // of the period applies.
  const bool conRaux = g.evaluandoCFAux && modeloOpt->Raux;
  TDAofNReal& y = conRaux ? yAuxiliar : yReducido;
  if (y.empty()) return;
  ReducirEstado(y, 0, conRaux ? *modeloOpt->Raux : reductorDelPeriodo(), x);
  // A run without a future-cost function still publishes the reduced state.
  if (!g.adminEstados) return;
  TAdminEstados& a = admin("ExportarEstado");
  for (size_t i = 0; i < y.size(); ++i) a.xr[static_cast<size_t>(ixBase) + i] = y[i];
}

// ---------------------------------------------------------------------------
// Historical replay.

void TFuenteSintetizadorCEGH::InitDatosHistoricosFromFile() {
  try {
    if (!nombreArchivoDatosHistoricos || nombreArchivoDatosHistoricos->archivo.empty())
      throw std::runtime_error("no se indicó el archivo de datos históricos.");
    nombreArchivoDatosHistoricos->buscarArchivo();
    auto d = std::make_unique<TDatosHistoricos>(nombreArchivoDatosHistoricos->archivo);
    // The small margin before truncating absorbs rounding: an hourly step stored as 0.0416666 days
    // gives 0.9999984, which would otherwise become 0.
    if (durPasoDeSorteoEnHoras != static_cast<int32_t>(std::trunc(d->dtDias * 24 + 0.001)))
      throw std::runtime_error(
          "Especificó un archivo de datos historicos con distinta duración de paso de sorteo que la del archivo del "
          "modelo.");
    const TDAofString* bornes = NombresDeBornes_Publicados.get();
    // Names must be equal in the same order, because the replay reads the record by series index
    // and not by name.
    if (!bornes || d->nombresBornes != *bornes)
      throw std::runtime_error(
          "Los bornes en el archivo del modelo difieren de los bornes en el archivo de datos "
          "historicos.");
    // The record is kept once both checks have passed; on failure the source is left without one.
    datosHistoricos = std::move(d);
  } catch (const std::exception& e) {
    datosHistoricos.reset();
    throw std::runtime_error("TFuenteSintetizadorCEGH.InitDatosHistoricosFromFile: " + std::string(e.what()) +
                             " Leyendo la fuente " + nombre);
  }
}

int32_t TFuenteSintetizadorCEGH::aniosDelRegistro() const {
  // The span in days becomes a rounded number of years, 36524 days giving 100. The minimum of 1
  // avoids a division by zero in the remainders taken by its callers.
  return static_cast<int32_t>(
      std::max<int64_t>(1, std::llround(datosHistoricos->spanAniosEnteros / static_cast<double>(365.2425f))));
}

// Gives how many years the simulated date is moved back to find its place in the record. Seed
// synchronisation comes before the historical one, which leaves anioBase, 0, as it is; otherwise
// each chronicle starts one year later in the record.
int32_t TFuenteSintetizadorCEGH::desplazamientoAnios() const {
  const TGlobs& g = *globs;
  int64_t d = anioBase;
  if (sincronizarConSemillaAleatoria) {
    // Year (seed − 1) of the record, wrapped over its whole years: a seed
    // outside 1 .. years must not move the date before the record, where
    // the position would not wrap.
    const int64_t n = aniosDelRegistro();
    // The double remainder keeps the result in 0..n-1 for any seed. With base 94 and 10 years,
    // seed 13 gives 93 - 2 = 91, and seed 0 gives 93 - 9 = 84.
    d = anioBase - 1 - (((static_cast<int64_t>(g.semillaAleatoria) - 1) % n) + n) % n;
  } else if (!sincronizarConHistoricos) {
    d -= g.kCronica;
  }
  // Half the int32 range leaves room for later sums with a calendar year.
  return static_cast<int32_t>(
      std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min() / 2, std::numeric_limits<int32_t>::max() / 2));
}

void TFuenteSintetizadorCEGH::inicioCronicaReplay() {
  // The other start also chooses once per chronicle, so the generator of the sets advances equally
  // in both.
  elegirPronosticos();
  const TModeloCEGH& m = *modelo;
  const int32_t nS = m.nSeries;
  const int32_t d = desplazamientoAnios();
  // The oldest lag first, so that the current position ends on the newest.
  for (int32_t L = m.ordenFiltro - 1; L >= 0; --L) {
    const TFecha tL(globs->fechaIniSim.dt - L * durPasoDeSorteoEnDias);
    datosHistoricos->calcularIndicesYPesos(d, posicionActual, pesosActual, tL);
    const int32_t k = m.kSelectorDeformador(tL);
    for (int32_t j = 0; j < nS; ++j) {
      const NReal v = datosHistoricos->valorInterpolado(j, posicionActual, pesosActual);
      const auto u = static_cast<size_t>(L * nS + j);
      // The direction is the reverse of the synthesis: the real value comes from the record and
      // the Gaussian one is derived from it, with the period of its own date.
      bornera[static_cast<size_t>(Yini) + u] = v;
      bornera[static_cast<size_t>(Xini) + u] = m.desdeformar(j + 1, k + 1, v);
    }
  }
}

void TFuenteSintetizadorCEGH::sintetizarReplay() {
  const TModeloCEGH& m = *modelo;
  const TFecha t1 = TFecha::CreateDesdeFechaMasHoras(globs->FechaInicioDelPaso, durPasoDeSorteoEnHoras);
  // Written to the next position so that the current one stays valid for the step;
  // EvolucionarEstado exchanges them afterwards. The older lags are filled by moverRetardos.
  datosHistoricos->calcularIndicesYPesos(desplazamientoAnios(), posicionSiguiente, pesosSiguiente, t1);
  const int32_t k1 = m.kSelectorDeformador(t1);
  for (int32_t j = 0; j < m.nSeries; ++j) {
    const NReal v = datosHistoricos->valorInterpolado(j, posicionSiguiente, pesosSiguiente);
    bornera[static_cast<size_t>(Ysini + j)] = v;
    bornera[static_cast<size_t>(Xsini + j)] = m.desdeformar(j + 1, k1 + 1, v);
  }
}

// Describes the year being replayed, and is empty for a source that does not replay. With
// historical synchronisation that is simply the simulated year.
std::string TFuenteSintetizadorCEGH::InfoCronicaStr() {
  if (!simularConDatosHistoricos || !datosHistoricos) return "";
  const TGlobs& g = globsPreparado("TFuenteSintetizadorCEGH.InfoCronicaStr");
  if (sincronizarConHistoricos) return ClaseNombre() + "\t" + std::to_string(g.anio);
  // The year the chronicle replays: the record wraps over its whole years.
  const int64_t n = aniosDelRegistro();
  const int64_t c = sincronizarConSemillaAleatoria ? g.semillaAleatoria : g.kCronica;
  // Uses the same wrapping as desplazamientoAnios: with a record of 80 years from 1931, chronicle
  // 81 is again 1931.
  const int64_t anio = datosHistoricos->anioInicio + (((c - 1) % n) + n) % n;
  return ClaseNombre() + "\t" + std::to_string(anio) + ", " +
         std::to_string(posicionActual.empty() ? 0 : posicionActual[0]);
}

namespace ufuentesintetizador {
void registrarClases() { registrarClaseFuente<TFuenteSintetizadorCEGH>("TFuenteSintetizadorCEGH"); }
void finalizarClases() {}
}  // namespace ufuentesintetizador

}  // namespace zelbar
