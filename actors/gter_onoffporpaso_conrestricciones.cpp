/*
 * Runs a single thermal unit whose on and off decisions are limited by minimum numbers of steps,
 * with start, stop and per-step costs. The signed counter X_xOnOff holds the history: positive
 * values count steps on, and zero or less counts steps off. PrepararPaso derives from it whether
 * the unit may change, must run or must stay off, and what a change does to the future cost; the
 * problem is then counted, loaded and bounded accordingly. LeerResultados works out the next
 * counter in Xs_xOnOff, and EvolucionarEstado makes it current. For the state space the counter is
 * folded into nOn_ + nOff_ discrete values.
 */
#include "actors/gter_onoffporpaso_conrestricciones.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include "actors/forzamientos.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {
// The bound of the power columns over what the coupling rows allow.
constexpr NReal kHolguraCota = 1.1;
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_OnOffPorPaso_ConRestricciones

TFichaGTer_OnOffPorPaso_ConRestricciones::TFichaGTer_OnOffPorPaso_ConRestricciones(
    int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMin_, NReal PMax_,
    NReal cv_min_, NReal cv_, int32_t minimoNPasosOn_, int32_t minimoNPasosOff_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMin(PMin_),
      PMax(PMax_),
      cv_min(cv_min_),
      cv(cv_),
      disp(1.0),
      minimoNPasosOn(minimoNPasosOn_),
      minimoNPasosOff(minimoNPasosOff_) {}

void TFichaGTer_OnOffPorPaso_ConRestricciones::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin", PMin, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv_min", cv_min, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("indicePreciosPorCombustible", indicePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("bornePreciosPorCombustible", bornePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("minimoNPasosOn", minimoNPasosOn, 0, 0, "0");
  r.addCampoDef("minimoNPasosOff", minimoNPasosOff, 0, 0, "0");
  // The older names are held apart: the later keys' defaults would
  // overwrite them.
  r.addCampoDef("decisionPasosOnPorCiclo", decisionPasosOnPorCicloV0_, 0, 43, "F");
  r.addCampoDef("decisionPasosOffPorCiclo", decisionPasosOffPorCicloV0_, 0, 43, "F");
  r.addCampoDef("decisionOnOff_PorCiclo", decisionOnOff_PorCiclo, 43, 0, "F");
  r.addCampoDef("decisionOffOn_PorCiclo", decisionOffOn_PorCiclo, 43, 0, "F");
  r.addCampoDef("costoArranque", costoArranque, 0, 0, "0.0");
  r.addCampoDef("costoParada", costoParada, 0, 0, "0.0");
  r.addCampoDef("costoPorPasoOn", costoPorPasoOn, 0, 0, "0.0");
  r.addCampoDef("costoPorPasoOff", costoPorPasoOff, 0, 0, "0.0");
}

void TFichaGTer_OnOffPorPaso_ConRestricciones::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // The number of steps on governs switching off and the number of steps off governs switching on,
  // hence the crossed names.
  if (version < 43) {
    decisionOnOff_PorCiclo = decisionPasosOnPorCicloV0_;
    decisionOffOn_PorCiclo = decisionPasosOffPorCicloV0_;
  }
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_OnOffPorPaso_ConRestricciones::InfoAdicional() const {
  return "PMín= " + g10(PMin) + " MW, " + "PMáx= " + g10(PMax) + " MW, " + "cv_min= " + g10(cv_min) + " USD/MWh, " +
         "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + "h, " +
         "mínNPasosOn= " + std::to_string(minimoNPasosOn) + ", " + "mínNPasosOff= " + std::to_string(minimoNPasosOff);
}

// ---------------------------------------------------------------------------
// TGTer_OnOffPorPaso_ConRestricciones

TGTer_OnOffPorPaso_ConRestricciones::TGTer_OnOffPorPaso_ConRestricciones(
    int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
    std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_, int32_t xOnOff_AlInicio_)
    : TGTer_UnaMaquina(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      xOnOff_AlInicio(xOnOff_AlInicio_) {
  // Called from a constructor, ClaseDeFicha resolves to this class and not to a further derived
  // one.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_OnOffPorPaso_ConRestricciones::Rec(TCosa_RecLnk& r) {
  TGTer_UnaMaquina::Rec(r);
  r.addCampoDef("xOnOff_AlInicio", xOnOff_AlInicio, 0, 0, "0");
}

void TGTer_OnOffPorPaso_ConRestricciones::AfterRead(int32_t version, int32_t idHilo) {
  TGTer_UnaMaquina::AfterRead(version, idHilo);
  fichaActiva = nullptr;
}

std::string TGTer_OnOffPorPaso_ConRestricciones::DescClase() const {
  return "Generador térmico con encendido y apagado por paso de tiempo restringido";
}

void TGTer_OnOffPorPaso_ConRestricciones::PublicarVariables() {
  TGTer_UnaMaquina::PublicarVariables();
  PublicarVariableNR("CostoVariable", "[USD]", 12, 1, CostoVariable, true);
  PublicarVariableNR("CostoAPP", "[USD]", 12, 1, CostoAPP, true);
  PublicarVariableNI("NMaqsDespachadas_EstePaso", "-", NMaqsDespachadas_EstePaso, true);
  PublicarVariableNI("NMaqsDespachadas_PasoAnterior", "-", NMaqsDespachadas_PasoAnterior, false);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMaxDisponible", "[MW]", 6, 1, PMaxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_OnOffPorPaso_ConRestricciones::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer_UnaMaquina::PrepararMemoria(catalogo, globs_);
  NMaqsDespachadas_PasoAnterior = NMaqsDespachadas_EstePaso = 0;
  nSorteadas_ = 0;
}

// Checks the cards before preparing them, and takes nOn_ and nOff_ from the first. These must be
// known before RegistrarVariablesDeEstado, which sizes the state variable with them.
void TGTer_OnOffPorPaso_ConRestricciones::PrepararFichas(TCatalogo* catalogo) {
  TGTer_UnaMaquina::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_OnOffPorPaso_ConRestricciones> fichas(*this);
  // With no cards this stays null; the check dereferences it only while it is visiting a card,
  // when a first one exists.
  const TFichaGTer_OnOffPorPaso_ConRestricciones* primera = fichas.Count() > 0 ? fichas.getItem(0) : nullptr;
  fichas.chequear([primera](const TFichaGTer_OnOffPorPaso_ConRestricciones& f, const TChequeoDatos& c) {
    c.noNegativo("PMin", f.PMin);
    if (f.PMax < f.PMin) c.rechazar("\"PMax\" = " + g10(f.PMax) + " es menor que \"PMin\" = " + g10(f.PMin));
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    c.finito("cv_min", f.cv_min);
    c.finito("cv", f.cv);
    for (const auto& [clave, n, n0] : {std::tuple{"minimoNPasosOn", f.minimoNPasosOn, primera->minimoNPasosOn},
                                       std::tuple{"minimoNPasosOff", f.minimoNPasosOff, primera->minimoNPasosOff}}) {
      // A zero would also be the divisor in the remainders of PrepararPaso and in the folding of
      // valorDeContador.
      if (n < 1) c.rechazar(std::string("\"") + clave + "\" = " + std::to_string(n) + ": debe ser al menos 1");
      // The state variable has nOn_ + nOff_ values for the whole run, so each card must repeat the
      // first one's minimums.
      if (n != n0)
        c.rechazar(std::string("\"") + clave + "\" = " + std::to_string(n) + " cambia el " + std::to_string(n0) +
                   " de la ficha del " + primera->fecha.AsStrYMD() +
                   ": el tamaño de la variable de estado es uno solo");
    }
    c.finito("costoArranque", f.costoArranque);
    c.finito("costoParada", f.costoParada);
    c.finito("costoPorPasoOn", f.costoPorPasoOn);
    c.finito("costoPorPasoOff", f.costoPorPasoOff);
    return std::string();
  });
  exigirUnaMaquina(kUnaMaquina);
  revisarForzamientos(1, "PrepararFichas");
  if (primera) {
    nOn_ = primera->minimoNPasosOn;
    nOff_ = primera->minimoNPasosOff;
  }
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_OnOffPorPaso_ConRestricciones* f = fichas.getItem(i);
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_OnOffPorPaso_ConRestricciones& TGTer_OnOffPorPaso_ConRestricciones::ficha(
    const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// Maps a counter to a state index from 0 to nOn_ + nOff_ - 1, first bringing it into the range 1 -
// nOff_ to nOn_. A counter outside it is held at the nearest end or, when decisions come once per
// cycle, moved by whole cycles. With nOn_ = 4 and nOff_ = 3 the range is -2 to 4: counter 6
// becomes 4 and index 6, or 2 and index 4 by cycles.
int32_t TGTer_OnOffPorPaso_ConRestricciones::valorDeContador(int32_t c) const {
  const TFichaGTer_OnOffPorPaso_ConRestricciones* f = fichaActiva;
  // By cycles with nOff_ = 3, counter -3 gives (1 + 2) / 3 = 1 cycle and becomes 0, index 2; held
  // at the end it becomes -2, index 0.
  if (c < 1 - nOff_) {
    // c + k·nOff for the least k that reaches the range.
    c = f && f->decisionOffOn_PorCiclo ? c + ((1 - nOff_ - c + nOff_ - 1) / nOff_) * nOff_ : 1 - nOff_;
  } else if (c > nOn_) {
    c = f && f->decisionOnOff_PorCiclo ? c - ((c - nOn_ + nOn_ - 1) / nOn_) * nOn_ : nOn_;
  }
  return c + nOff_ - 1;
}

void TGTer_OnOffPorPaso_ConRestricciones::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  adminEstados.Registrar_Discreta(ixd, nOn_ + nOff_, nombre + "_xOnOff", "pasos");
}

// Inverse of the index mapping: with nOff_ = 3, index 0 is counter -2, three steps off, and index
// 3 is counter 1, one step on. The previous count follows from the sign, as there is no run to
// take it from.
void TGTer_OnOffPorPaso_ConRestricciones::PosicionarseEnEstrellita() {
  X_xOnOff = valorDeEstado("PosicionarseEnEstrellita") - nOff_ + 1;
  NMaqsDespachadas_PasoAnterior = X_xOnOff > 0 ? 1 : 0;
}

// Only the exported value is folded; X_xOnOff itself keeps counting beyond the range during a run.
void TGTer_OnOffPorPaso_ConRestricciones::ExportarEstado(bool) {
  if (hayEstado()) valorDeEstado("ExportarEstado") = valorDeContador(X_xOnOff);
}

// Needs the results of the step to have been read, since LeerResultados sets both values copied
// here.
void TGTer_OnOffPorPaso_ConRestricciones::EvolucionarEstado() {
  X_xOnOff = Xs_xOnOff;
  NMaqsDespachadas_PasoAnterior = NMaqsDespachadas_EstePaso;
}

NReal TGTer_OnOffPorPaso_ConRestricciones::PotenciaFirme() const {
  const auto& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

// Both counters start from the stored initial value, whose sign also tells whether the unit was
// running before the first step.
void TGTer_OnOffPorPaso_ConRestricciones::InicioCronica() {
  TGTer_UnaMaquina::InicioCronica();
  X_xOnOff = Xs_xOnOff = xOnOff_AlInicio;
  NMaqsDespachadas_PasoAnterior = X_xOnOff > 0 ? 1 : 0;
}

void TGTer_OnOffPorPaso_ConRestricciones::SorteosDelPaso(bool sortear) {
  const auto& f = ficha("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  // The drawn number is kept apart because PrepararPaso may set NMaqsDisponibles to 0 for a unit
  // that has to stay off.
  NMaqsDisponibles = nSorteadas_ = d.n;
  PMaxDisponible = NMaqsDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
}

// Decides what the counter allows and prepares the costs. Three cases follow: a unit off too
// briefly gets no columns, a unit on too briefly must run without a decision, and otherwise the
// unit count is a variable.
void TGTer_OnOffPorPaso_ConRestricciones::PrepararPaso() {
  ficha("PrepararPaso");
  TFichaGTer_OnOffPorPaso_ConRestricciones& f = *fichaActiva;
  const int32_t c = X_xOnOff;
  // Restored from the draw on each call, so that preparing the same step for another counter does
  // not inherit a zero from the previous one.
  NMaqsDisponibles = nSorteadas_;
  NMaqsDespachadas_PasoAnterior = c > 0 ? 1 : 0;
  if (c <= 0) {
    // Counter 0 already means one step off, so the steps off are 1 - c: c = -2 is three. With
    // nOff_ = 3 the unit may start from there on, or by cycles only at 3, 6, 9 and so on.
    const int32_t n = 1 - c;
    flg_PuedeDecidir = f.decisionOffOn_PorCiclo ? n % nOff_ == 0 : n >= nOff_;
    if (!flg_PuedeDecidir) NMaqsDisponibles = 0;
  } else {
    flg_PuedeDecidir = f.decisionOnOff_PorCiclo ? c % nOn_ == 0 : c >= nOn_;
  }
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  fijarValoresDelPaso(f.PMin, f.PMax, f.cv_min, f.cv, 0.0, k);
  dCF = 0.0;
  // The argument is the jump in state index that a change causes. With nOn_ = 4 and nOff_ = 3,
  // stopping goes from counter 4 (index 6) to 0 (index 2), which is -4; starting goes from -2
  // (index 0) to 1 (index 3), which is +3. Without a decision to take, dCF stays 0.
  if (NMaqsDisponibles > 0 && flg_PuedeDecidir) dCF = deltaCFDelPaso(c > 0 ? -nOn_ : nOff_, "PrepararPaso");
}

void TGTer_OnOffPorPaso_ConRestricciones::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  sinColumnas();
  if (NMaqsDisponibles <= 0) return;
  contar(ivar, ivae, ires, flg_PuedeDecidir, fichaActiva->HayRestriccionEmaxPasoDeTiempo);
}

// Adds the costs of running, stopping and starting to what cargarMaquina loads. They accumulate
// because the objective's constant cell is not this unit's alone. The constant holds the cost of
// ending up off, and the coefficient of A the difference made by ending up on.
void TGTer_OnOffPorPaso_ConRestricciones::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const TFichaGTer_OnOffPorPaso_ConRestricciones& f = *fichaActiva;
  cargarMaquina(spx, f.EmaxPasoDeTiempo);
  const int32_t a = columnaA();
  if (!flg_PuedeDecidir) {
    // A unit that must run has no choice to price, so its step cost is a constant.
    spx.acumElem(spx.nf, spx.nc, -f.costoPorPasoOn);
  } else if (X_xOnOff > 0) {
    // With a stop cost of 500, dCF = 200, 30 per step on and 10 per step off, the coefficient is
    // 680 and the constant -710: staying on (A = 1) leaves -30, stopping leaves -710.
    spx.acumElem(spx.nf, a, f.costoParada + dCF - f.costoPorPasoOn + f.costoPorPasoOff);
    spx.acumElem(spx.nf, spx.nc, -(f.costoParada + f.costoPorPasoOff + dCF));
  } else {
    // With a start cost of 1000, dCF = -100 and the same step costs, the coefficient is -920 and
    // the constant -10: starting leaves -930, staying off -10.
    spx.acumElem(spx.nf, a, -(f.costoArranque + f.costoPorPasoOn - f.costoPorPasoOff + dCF));
    spx.acumElem(spx.nf, spx.nc, -f.costoPorPasoOff);
  }
}

void TGTer_OnOffPorPaso_ConRestricciones::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  // With a decision the bound is loosened so that the coupling row is the limit; a unit that must
  // run is limited by the bound itself, at exactly PxMax.
  fijarCotasMaquina(spx, flg_PuedeDecidir ? kHolguraCota * PxMax : PxMax, NMaqsDisponibles);
}

// Reads the dispatch, then advances the counter and charges the step. This second part also runs
// when the unit had no columns, so steps off are counted and paid for as well.
void TGTer_OnOffPorPaso_ConRestricciones::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaGTer_OnOffPorPaso_ConRestricciones& f = *fichaActiva;
  const NReal H = globs->horasDelPaso;
  CostoAPP = CostoVariable = 0.0;
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    NMaqsDespachadas_EstePaso = 0;
  } else {
    // Without a decision the count is not read from the solution: having columns at all means the
    // unit runs.
    NMaqsDespachadas_EstePaso = flg_PuedeDecidir ? enteroLeido(spx.valorVariable(columnaA())) : 1;
    const NReal E = leerPostes(spx, NMaqsDespachadas_EstePaso);
    if (NMaqsDespachadas_EstePaso > 0) CostoVariable = E * cv + NMaqsDespachadas_EstePaso * c0 * H;
  }
  const int32_t c = X_xOnOff;
  // Staying in the same condition moves the counter away from zero: 2 becomes 3, and 0 becomes -1.
  // A change restarts it at 0 when stopping or 1 when starting. A running unit that the draw makes
  // unavailable also ends here as a stop, with its cost, even before its minimum steps on are
  // complete.
  if (NMaqsDespachadas_EstePaso == NMaqsDespachadas_PasoAnterior) {
    Xs_xOnOff = c > 0 ? c + 1 : c - 1;
    CostoAPP = c > 0 ? f.costoPorPasoOn : f.costoPorPasoOff;
  } else if (c > 0) {
    Xs_xOnOff = 0;
    CostoAPP = f.costoPorPasoOff + f.costoParada;
  } else {
    Xs_xOnOff = 1;
    CostoAPP = f.costoPorPasoOn + f.costoArranque;
  }
  // dCF is left out: it steers the decision in the objective but is not a cost of this step.
  cdp = CostoVariable + CostoAPP;
}

void TGTer_OnOffPorPaso_ConRestricciones::CalcularPMediaDespachada() {
  PMediaDespachada = NMaqsDespachadas_EstePaso > 0 ? potenciaMediaDelPaso() : 0.0;
}

// Works without a card in force, printing zeros and no energy cap for the card's values.
void TGTer_OnOffPorPaso_ConRestricciones::Dump(std::ostream& f, char prefijo) const {
  TGTer_UnaMaquina::Dump(f, prefijo);
  const TFichaGTer_OnOffPorPaso_ConRestricciones* a = fichaActiva;
  volcarMaquina(f, prefijo, "", "", a ? a->PMax : 0.0, a && a->HayRestriccionEmaxPasoDeTiempo,
                a ? a->EmaxPasoDeTiempo : 0.0);
}

NReal TGTer_OnOffPorPaso_ConRestricciones::FactorDisponibilidad(int32_t) const {
  return ficha("FactorDisponibilidad").disp;
}
NReal TGTer_OnOffPorPaso_ConRestricciones::TiempoDeReparacionHoras(int32_t) const {
  return ficha("TiempoDeReparacionHoras").tRepHoras;
}

namespace ugter_onoffporpaso_conrestricciones {
void registrarClases() {
  registrarClaseActor<TGTer_OnOffPorPaso_ConRestricciones>("TGTer_OnOffPorPaso_ConRestricciones");
  registrarClase<TFichaGTer_OnOffPorPaso_ConRestricciones>("TFichaGTer_OnOffPorPaso_ConRestricciones");
}
void finalizarClases() {}
}  // namespace ugter_onoffporpaso_conrestricciones

}  // namespace zelbar
