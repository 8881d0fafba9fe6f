/*
 * Lets a source draw at its own step while the simulation advances at another. The base class
 * passes publishing, state and preparation calls on to the slave. The two subclasses do their work
 * in SorteosDelPaso, CalcularSalidasDelPaso and EvolucionarEstado, which must follow one another
 * in that order within a step, because each relies on copies of the slave's vector or flags left
 * by the one before. To date each draw they move the calendar shared in TGlobs and put it back
 * through a guard. PrepararMemoria has to run first, since it sizes those copies, and
 * InicioCronica then sets the starting dates.
 */
#include "sources/esclavizador.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// A draw step that divides the step up to rounding of the postes (23.999…
// hours of postes are a 24-hour step).
constexpr double kToleranciaCociente = 1e-5;

// Both PrepararMemoria methods call this before anything else, because they go on to divide by the
// slave's draw step.
void exigirPasoPositivo(const TFuenteAleatoria& esclava, const char* operacion) {
  if (esclava.durPasoDeSorteoEnHoras <= 0)
    throw std::runtime_error(std::string(operacion) + ": la fuente " + esclava.nombre +
                             " no tiene paso de sorteo propio (durPasoDeSorteoEnHoras = " +
                             std::to_string(esclava.durPasoDeSorteoEnHoras) + ")");
}

}  // namespace

// ---------------------------------------------------------------------------
// TGuardaInicioDelPaso

TGuardaInicioDelPaso::TGuardaInicioDelPaso(TGlobs& g) : globs_(g), inicio_(g.FechaInicioDelPaso) {}
// Runs on scope exit, also when the slave throws halfway, so the code after the guarded block sees
// the step's own date again. The guard keeps the date only: kSubMuestra stays as the last sample
// set it.
TGuardaInicioDelPaso::~TGuardaInicioDelPaso() { globs_.setFechaInicioDelPaso(inicio_); }

// ---------------------------------------------------------------------------
// TEsclavizador

TEsclavizador::TEsclavizador(int32_t capa_, std::string nombre_, std::unique_ptr<TFuenteAleatoria> esclava_,
                             bool ResumirPromediando_)
    : TFuenteAleatoria(capa_, std::move(nombre_), 0, ResumirPromediando_), esclava(std::move(esclava_)) {
  // This check must come before the back pointer is set, which would otherwise dereference a null
  // slave. The message can use nombre because the base has already taken over the argument.
  if (!esclava) throw std::runtime_error("TEsclavizador.Create: " + nombre + " sin fuente esclava");
  esclava->esclavizador = this;
}

// The body runs before the members are destroyed, so the slave is already detached when its own
// destructor runs and cannot reach a half-destroyed wrapper. The test covers a slave that was
// moved out.
TEsclavizador::~TEsclavizador() {
  if (esclava) esclava->esclavizador = nullptr;
}

void TEsclavizador::PublicarVariables() { esclava->PublicarVariables(); }
void TEsclavizador::RegistrarVariablesDeEstado(TAdminEstados& a) { esclava->RegistrarVariablesDeEstado(a); }
void TEsclavizador::ExportarEstado(bool finDelPaso) { esclava->ExportarEstado(finDelPaso); }
void TEsclavizador::DepurarVariablesPublicadas() { esclava->DepurarVariablesPublicadas(); }
void TEsclavizador::EscribirEncabezadoVariables(std::ostream& f, int32_t kLinea) {
  esclava->EscribirEncabezadoVariables(f, kLinea);
}
void TEsclavizador::EscribirValoresVariables(TFilaTexto& fila) { esclava->EscribirValoresVariables(fila); }
void TEsclavizador::EscribirEstadoFinCronica(std::ostream& f) { esclava->EscribirEstadoFinCronica(f); }

// The counters are running totals over several callers, so the slave's own share shows only as a
// change: nCont going from 3 to 5 sets tieneEstado. A slave that adds only auxiliaries counts as
// having no state. SorteosDelPaso and CalcularSalidasDelPaso choose their optimisation path by
// this flag.
void TEsclavizador::DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) {
  const int32_t c0 = nCont, d0 = nDisc;
  esclava->DimensionarEstado(nCont, nDisc, nAuxR, nAuxI);
  tieneEstado = nCont != c0 || nDisc != d0;
}

void TEsclavizador::PrepararFichas(TCatalogo* catalogo) { esclava->PrepararFichas(catalogo); }

void TEsclavizador::PrepararseParaSimular() {
  TFuenteAleatoria::PrepararseParaSimular();
  esclava->PrepararseParaSimular();
}

void TEsclavizador::PrepararseParaOptimizar() {
  TFuenteAleatoria::PrepararseParaOptimizar();
  esclava->PrepararseParaOptimizar();
}

// The subclasses draw through the slave in SorteosDelPaso, so a call that lands here, or in
// ValorEsperado, fails rather than leave the vector unfilled.
void TEsclavizador::Sortear(TDAofNReal&) {
  throw std::runtime_error("TEsclavizador.Sortear: " + nombre + " no sortea; sortea su esclava");
}
void TEsclavizador::ValorEsperado(TDAofNReal&) {
  throw std::runtime_error("TEsclavizador.ValorEsperado: " + nombre + " no sortea; sortea su esclava");
}

std::string TEsclavizador::InfoCronicaStr() { return esclava->InfoCronicaStr(); }
NReal TEsclavizador::CostoDirectoDelPaso() { return esclava->CostoDirectoDelPaso(); }

// A hook outside this mask is dropped even if the slave declares it, so forwarding a further hook
// means adding it here too.
THooksFuente TEsclavizador::hooksDeclarados() const {
  // Both wrappers define EvolucionarEstado (it moves their period and sample
  // bookkeeping), so they take part in that hook whatever the slave does.
  return (esclava->hooksDeclarados() &
          (THookFuente::InfoCronicaStr | THookFuente::CostoDirectoDelPaso | THookFuente::PosicionarseEnEstrellita)) |
         THookFuente::EvolucionarEstado;
}

void TEsclavizador::CalcularSalidasEsperadas() { esclava->CalcularSalidasEsperadas(); }

bool TEsclavizador::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  return esclava->referenciaAFuente(fuente);
}

// The bounds are copied last, after both preparations, so that they replace whatever the base set
// for the wrapper and match the layout of the slave's vector, on which each copiarBloque call
// relies.
void TEsclavizador::prepararConEsclava(TCatalogo* catalogo, TGlobs* globs_) {
  TFuenteAleatoria::PrepararMemoria(catalogo, globs_);
  esclava->PrepararMemoria(catalogo, globs_);
  RB_primero = esclava->RB_primero;
  RB_ultimo = esclava->RB_ultimo;
  Wa_primero = esclava->Wa_primero;
  Wa_ultimo = esclava->Wa_ultimo;
  X_primero = esclava->X_primero;
  X_ultimo = esclava->X_ultimo;
  Xs_primero = esclava->Xs_primero;
  Xs_ultimo = esclava->Xs_ultimo;
  BC_primero = esclava->BC_primero;
  BC_ultimo = esclava->BC_ultimo;
}

bool TEsclavizador::optimizando() const { return globs->estado == CES_OPTIMIZANDO; }

// Both bounds are inclusive and the entries keep their positions: 2..4 copies three entries to the
// same three places. An empty block has its last index below its first and copies nothing.
void TEsclavizador::copiarBloque(TDAofNReal& destino, const TDAofNReal& origen, int32_t primero, int32_t ultimo) {
  if (ultimo < primero) return;
  std::copy(origen.begin() + primero, origen.begin() + ultimo + 1, destino.begin() + primero);
}

// The order matters: synthesis uses the numbers just drawn, and the registered functions are
// evaluated on the finished vector.
void TEsclavizador::sortearUnaVez(bool sortear) {
  esclava->SorteosDelPaso(sortear);
  esclava->SintetizarPaso();
  esclava->EvaluarFuncionesRegistradas();
}

void TEsclavizador::dumpEsclava(std::ostream& f, const std::string& sangria) const {
  f << sangrar(esclava->DescripcionBornera(), sangria) << '\n';
  for (size_t j = 0; j < esclava->bornera.size(); ++j)
    f << sangria << "esclava.bornera[" << j << "]= " << FloatToStr(esclava->bornera[j]) << '\n';
}

// ---------------------------------------------------------------------------
// TEsclavizadorSubMuestreado

TEsclavizadorSubMuestreado::TEsclavizadorSubMuestreado(int32_t capa_, std::string nombre_,
                                                       std::unique_ptr<TFuenteAleatoria> esclava_,
                                                       bool ResumirPromediando_)
    : TEsclavizador(capa_, std::move(nombre_), std::move(esclava_), ResumirPromediando_) {
  combinaMuestras = true;
}

void TEsclavizadorSubMuestreado::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  exigirPasoPositivo(*esclava, "TEsclavizadorSubMuestreado.PrepararMemoria");
  prepararConEsclava(catalogo, globs_);
  const double r = globs->horasDelPaso / esclava->durPasoDeSorteoEnHoras;
  // A 168-hour step with a 24-hour draw gives 7 samples, while a 36-hour draw gives 4.67 and is
  // refused. The negated comparison also refuses a NaN ratio, and the second test a ratio that
  // rounds to 0.
  const double entero = std::nearbyint(r);
  if (!(std::fabs(r - entero) <= kToleranciaCociente) || entero < 1.0)
    throw std::runtime_error("La fuente: " + esclava->nombre +
                             " tiene un paso de tiempo de sorteo que no es un divisor exacto del paso de tiempo de "
                             "simulación");
  nMuestrasDelPaso = static_cast<int32_t>(entero);
  // guardarMuestra reads posteDeHora at the sample's number, so there may not be more samples than
  // hours in that table.
  if (static_cast<size_t>(nMuestrasDelPaso) > globs->posteDeHora.size())
    throw std::runtime_error("TEsclavizadorSubMuestreado.PrepararMemoria: " + nombre + " toma " +
                             std::to_string(nMuestrasDelPaso) + " muestras en un paso de " +
                             std::to_string(globs->posteDeHora.size()) + " horas");
  const size_t n = static_cast<size_t>(nMuestrasDelPaso);
  // Sized after prepararConEsclava, once the slave's vector has its final length; guardarMuestra
  // copies into these vectors without resizing them.
  borneras.assign(n, TDAofNReal(esclava->bornera.size(), 0.0));
  posteDeMuestra.assign(n, 0);
  bufferDeMuestras.assign(n, 0.0);
  muestraElegida.assign(esclava->bornera.size(), 0);
}

// In simulation tA is set only here and then moves on by one draw step per sample. As the samples
// of a step add up to its length, it meets the start of the next step by itself.
void TEsclavizadorSubMuestreado::InicioCronica() {
  tA = globs->FechaInicioDelPaso;
  esclava->InicioCronica();
}

// Keeps the whole vector, not just the random block, because EvolucionarEstado and combinar later
// need the state and outputs of the sample too.
void TEsclavizadorSubMuestreado::guardarMuestra(int32_t k) {
  TDAofNReal& b = borneras[static_cast<size_t>(k)];
  std::copy(esclava->bornera.begin(), esclava->bornera.end(), b.begin());
  posteDeMuestra[static_cast<size_t>(k)] = globs->posteDeHora[static_cast<size_t>(k)];
}

// Sample k at date tA: the slave's state moves on, it draws, the sample is
// kept and tA advances.
void TEsclavizadorSubMuestreado::muestraSimulada(int32_t k, bool sortear) {
  globs->setFechaInicioDelPaso(tA);
  globs->kSubMuestra = k;
  esclava->EvolucionarEstado();
  sortearUnaVez(sortear);
  guardarMuestra(k);
  tA.addHoras(esclava->durPasoDeSorteoEnHoras);
}

// In simulation sample 0 is drawn without evolving the slave, since EvolucionarEstado did that at
// the end of the previous step. Samples 1 to n − 1 each evolve it first, so n samples go with n
// moves of the state per step. A slave with no random block draws nothing here.
void TEsclavizadorSubMuestreado::SorteosDelPaso(bool sortear) {
  TGlobs& g = *globs;
  const int32_t d = esclava->durPasoDeSorteoEnHoras;
  if (!optimizando()) {
    g.kSubMuestra = 0;
    if (esclava->dim_RB() > 0) {
      TGuardaInicioDelPaso guarda(g);
      sortearUnaVez(sortear);
      guardarMuestra(0);
      tA.addHoras(d);
      for (int32_t k = 1; k < nMuestrasDelPaso; ++k) muestraSimulada(k, sortear);
    }
  } else if (esclava->dim_RB() > 0) {
    TGuardaInicioDelPaso guarda(g);
    // Optimisation does not follow the steps of a chronicle in sequence, so the sampling date is
    // taken afresh from the current step.
    tA = g.FechaInicioDelPaso;
    if (!tieneEstado && esclava->dim_BC() > 0) {
      g.kSubMuestra = 0;
      esclava->CalcularSalidasEsperadas();
      sortearUnaVez(sortear);
      guardarMuestra(0);
      tA.addHoras(d);
      for (int32_t k = 1; k < nMuestrasDelPaso; ++k) muestraSimulada(k, sortear);
    } else {
      // This draw is not kept. It fills the slave's vector before the loop, whose first sample
      // begins with EvolucionarEstado.
      if (!tieneEstado) {
        esclava->CalcularSalidasEsperadas();
        sortearUnaVez(sortear);
      }
      // When the slave has state, CalcularSalidasDelPaso takes only the random block of these
      // samples and recomputes the rest from the state being evaluated.
      for (int32_t k = 0; k < nMuestrasDelPaso; ++k) muestraSimulada(k, sortear);
    }
  }
  if (!ResumirPromediando && esclava->dim_RB() > 0) elegirMuestras();
}

// Fixes the picks once per step, so that combinar gives the same choice however often the outputs
// are recalculated. An entry with selector −1 follows the step's drawn hour, the others that of
// their poste, or hour 0 if the selector is out of range. With 4 samples, hour 10 picks sample 2.
void TEsclavizadorSubMuestreado::elegirMuestras() {
  const TGlobs& g = *globs;
  const TDAofNInt& sel = esclava->selectorPorIndice;
  for (size_t j = 0; j < muestraElegida.size(); ++j) {
    const int32_t s = sel[j];
    int32_t h = g.horaSorteada;
    if (s != -1) h = (s >= 0 && static_cast<size_t>(s) < g.horaSorteadaPoste.size()) ? g.horaSorteadaPoste[s] : 0;
    muestraElegida[j] = modNoNegativo(h, nMuestrasDelPaso);
  }
}

void TEsclavizadorSubMuestreado::PosicionarseEnEstrellita() {
  if (tieneEstado) esclava->PosicionarseEnEstrellita();
}

// Works entry by entry, over all samples for selector −1 and otherwise over those of the entry's
// poste. With samples 2, 4 and 9 in postes 0, 0 and 1, averaging gives 3 for poste 0, 9 for poste
// 1 and 5 for −1. When picking, the choice is reduced to the matches: choice 3 among 2 matches
// takes the second.
void TEsclavizadorSubMuestreado::combinar() {
  TDAofNReal& v = esclava->bornera;
  const TDAofNInt& sel = esclava->selectorPorIndice;
  const size_t n = static_cast<size_t>(nMuestrasDelPaso);
  for (size_t j = 0; j < v.size(); ++j) {
    const int32_t s = sel[j];
    if (ResumirPromediando) {
      NReal suma = 0.0;
      int32_t cuenta = 0;
      for (size_t k = 0; k < n; ++k)
        if (s == -1 || posteDeMuestra[k] == s) {
          suma += borneras[k][j];
          ++cuenta;
        }
      // A poste no sample of the step belongs to has nothing to average.
      v[j] = cuenta > 0 ? suma / cuenta : 0.0;
    } else {
      int32_t m = 0;
      for (size_t k = 0; k < n; ++k)
        if (s == -1 || posteDeMuestra[k] == s) bufferDeMuestras[static_cast<size_t>(m++)] = borneras[k][j];
      // The pick is one of the samples collected for the entry's poste.
      v[j] = m > 0 ? bufferDeMuestras[static_cast<size_t>(muestraElegida[j] % m)] : 0.0;
    }
  }
}

// When optimising with state, the samples are replayed from the slave's present state with the
// random numbers saved by SorteosDelPaso, so different states can be compared on the same draws.
// Sample 0 uses the state as it stands; each later one evolves from the sample before.
void TEsclavizadorSubMuestreado::CalcularSalidasDelPaso() {
  TGlobs& g = *globs;
  if (optimizando() && tieneEstado) {
    TGuardaInicioDelPaso guarda(g);
    const int32_t d = esclava->durPasoDeSorteoEnHoras;
    TDAofNReal& v = esclava->bornera;
    tA = g.FechaInicioDelPaso;
    for (int32_t k = 0; k < nMuestrasDelPaso; ++k) {
      TDAofNReal& b = borneras[static_cast<size_t>(k)];
      if (k > 0) {
        g.setFechaInicioDelPaso(tA);
        g.kSubMuestra = k;
        esclava->EvolucionarEstado();
      } else {
        g.kSubMuestra = 0;
      }
      copiarBloque(v, b, RB_primero, RB_ultimo);
      esclava->SintetizarPaso();
      esclava->EvaluarFuncionesRegistradas();
      // Only the part from the state block on is rewritten; the saved draws before it must survive
      // for the next state evaluated.
      std::copy(v.begin() + X_primero, v.end(), b.begin() + X_primero);
      tA.addHoras(d);
    }
  }
  if (esclava->dim_RB() > 0) {
    if (combinaMuestras)
      combinar();
    else
      std::copy(borneras.back().begin(), borneras.back().end(), esclava->bornera.begin());
  }
  esclava->CalcularSalidasDelPaso();
}

// combinar has overwritten the slave's vector with a mix of samples, which is no valid state to
// move on from. The last sample is put back first, so the evolution continues the real sequence.
void TEsclavizadorSubMuestreado::EvolucionarEstado() {
  if (esclava->dim_RB() > 0) std::copy(borneras.back().begin(), borneras.back().end(), esclava->bornera.begin());
  esclava->EvolucionarEstado();
}

void TEsclavizadorSubMuestreado::Dump(std::ostream& f, const std::string& sangria) const {
  TFuenteAleatoria::Dump(f, sangria);
  f << sangria << "tA= " << tA.AsStr() << '\n';
  f << sangria << "nMuestrasDelPaso= " << nMuestrasDelPaso << '\n';
  for (size_t k = 0; k < borneras.size(); ++k)
    for (size_t j = 0; j < borneras[k].size(); ++j)
      f << sangria << "borneras[" << k << "][" << j << "]= " << FloatToStr(borneras[k][j]) << '\n';
  dumpEsclava(f, sangria);
}

// ---------------------------------------------------------------------------
// TEsclavizadorSobreMuestreado

TEsclavizadorSobreMuestreado::TEsclavizadorSobreMuestreado(int32_t capa_, std::string nombre_,
                                                           std::unique_ptr<TFuenteAleatoria> esclava_)
    : TEsclavizador(capa_, std::move(nombre_), std::move(esclava_), false) {}

void TEsclavizadorSobreMuestreado::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  exigirPasoPositivo(*esclava, "TEsclavizadorSobreMuestreado.PrepararMemoria");
  prepararConEsclava(catalogo, globs_);
  borneraA.assign(esclava->bornera.size(), 0.0);
  borneraB.assign(esclava->bornera.size(), 0.0);
  const int32_t d = esclava->durPasoDeSorteoEnHoras;
  sorteosPorDia = static_cast<double>(24.0f / static_cast<float>(d));
  // For a 24-hour step and a 168-hour draw this is 1/7, the factor CostoEnSimplex applies to the
  // slave's cost.
  factorCosto = globs->horasDelPaso / d;
}

void TEsclavizadorSobreMuestreado::InicioCronica() {
  tA = globs->FechaInicioDelPaso;
  // Date zero lies before the steps of a run, so the first SorteosDelPaso finds its period already
  // over and draws.
  tB = TFecha(0.0);
  esclava->InicioCronica();
  if (esclava->dim_X() > 0) copiarBloque(borneraA, esclava->bornera, X_primero, X_ultimo);
  huboSorteo = false;
  primerSorteo = true;
}

// In simulation borneraA holds the draw at tA and borneraB the one at tB. Both are made on the
// first call; later periods draw only the new end. Steps that start before tB return at once and
// keep what is held.
void TEsclavizadorSobreMuestreado::SorteosDelPaso(bool sortear) {
  if (optimizando()) {
    esclava->SorteosDelPaso(sortear);
    return;
  }
  TGlobs& g = *globs;
  // Period ends are reached by adding the draw step in single precision, so
  // a boundary can stand a hair after the step that starts on it: dates
  // less than a minute apart are the same date.
  if (g.FechaInicioDelPaso.comparar(tB) < 0) return;
  huboSorteo = true;
  TGuardaInicioDelPaso guarda(g);
  TDAofNReal& v = esclava->bornera;
  if (primerSorteo) {
    // The first period is counted back from the slave's next draw, so a run may start inside it.
    // With a 7-day draw due on day 10, a run starting on day 5 gets tA = 3 and tB = 10.
    const double proximo = esclava->fechaProximoSorteo();
    tA = TFecha(proximo - esclava->durPasoDeSorteoEnDias);
    g.setFechaInicioDelPaso(tA);
    if (esclava->dim_RB() > 0) {
      esclava->SorteosDelPaso(sortear);
      copiarBloque(borneraA, v, RB_primero, RB_ultimo);
    }
    if (esclava->dim_Xs() > 0) {
      esclava->SintetizarPaso();
      copiarBloque(borneraA, v, Xs_primero, Xs_ultimo);
    }
    if (esclava->dim_BC() > 0) {
      esclava->EvaluarFuncionesRegistradas();
      copiarBloque(borneraA, v, BC_primero, BC_ultimo);
    }
    tB = TFecha(proximo);
  } else {
    // The end of the old period becomes the start of the new one, so its draw is reused: after 3
    // and 10, the dates become 10 and 17.
    borneraA.swap(borneraB);
    tA = tB;
    tB.addHoras(esclava->durPasoDeSorteoEnHoras);
  }
  g.setFechaInicioDelPaso(tB);
  if (esclava->dim_RB() > 0) {
    esclava->SorteosDelPaso(sortear);
    copiarBloque(borneraB, v, RB_primero, RB_ultimo);
  }
  // The state that leaves period A is the one that enters period B. After a swap, the Xs block of
  // borneraA is the one CalcularSalidasDelPaso stored when that vector was still borneraB.
  if (esclava->dim_Xs() > 0)
    std::copy(borneraA.begin() + Xs_primero, borneraA.begin() + Xs_ultimo + 1, borneraB.begin() + X_primero);
}

void TEsclavizadorSobreMuestreado::PosicionarseEnEstrellita() { esclava->PosicionarseEnEstrellita(); }

void TEsclavizadorSobreMuestreado::CalcularSalidasDelPaso() {
  TDAofNReal& v = esclava->bornera;
  if (optimizando()) {
    esclava->CalcularSalidasDelPaso();
    // Within one step shorter than the period the state does not move.
    if (esclava->dim_X() > 0) std::copy(v.begin() + X_primero, v.begin() + X_ultimo + 1, v.begin() + Xs_primero);
  } else {
    // Only on a step that drew, the slave is run at tB to get the state leaving the next period,
    // which is saved for the following draw. This uses the slave's vector as workspace, so the
    // values of borneraA must be loaded afterwards.
    if (huboSorteo) {
      TGuardaInicioDelPaso guarda(*globs);
      globs->setFechaInicioDelPaso(tB);
      copiarBloque(v, borneraB, RB_primero, RB_ultimo);
      copiarBloque(v, borneraB, Wa_primero, Wa_ultimo);
      copiarBloque(v, borneraB, X_primero, X_ultimo);
      esclava->CalcularSalidasDelPaso();
      copiarBloque(borneraB, v, Xs_primero, Xs_ultimo);
    }
    // The step sees the draw of the period that contains it.
    copiarBloque(v, borneraA, RB_primero, RB_ultimo);
    copiarBloque(v, borneraA, X_primero, X_ultimo);
    copiarBloque(v, borneraA, Xs_primero, Xs_ultimo);
  }
  // The blocks were changed after the slave's own calculation, so functions registered on them are
  // evaluated again, now with the calendar back at the step.
  esclava->EvaluarFuncionesRegistradas();
}

// Clears the flags only after the step's outputs are done, as CalcularSalidasDelPaso still reads
// huboSorteo. The slave evolves on every step, but in simulation the held state is reloaded from
// borneraA each time.
void TEsclavizadorSobreMuestreado::EvolucionarEstado() {
  if (huboSorteo) {
    primerSorteo = false;
    huboSorteo = false;
  }
  esclava->EvolucionarEstado();
}

void TEsclavizadorSobreMuestreado::Dump(std::ostream& f, const std::string& sangria) const {
  TFuenteAleatoria::Dump(f, sangria);
  f << sangria << "tA= " << tA.AsStr() << '\n';
  f << sangria << "tB= " << tB.AsStr() << '\n';
  // The fraction of the period elapsed at the step's start: 3.5 days after tA with a 7-day draw
  // gives 0.5. A wrapper not yet prepared has no globs and prints 0.
  const double frt = globs ? (globs->FechaInicioDelPaso.dt - tA.dt) * sorteosPorDia : 0.0;
  f << sangria << "frt= " << FloatToStrF(frt, TFloatFormat::ffFixed, 15, 8) << '\n';
  for (size_t j = 0; j < borneraA.size(); ++j)
    f << sangria << "borneraA[" << j << "]= " << FloatToStr(borneraA[j]) << '\n';
  for (size_t j = 0; j < borneraB.size(); ++j)
    f << sangria << "borneraB[" << j << "]= " << FloatToStr(borneraB[j]) << '\n';
  dumpEsclava(f, sangria);
}

}  // namespace zelbar
