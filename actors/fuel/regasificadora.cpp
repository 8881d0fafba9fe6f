/*
 * Runs a liquefied gas tank that sends gas to a fuel node and receives cargoes from an agenda,
 * with a queue of yes/no decisions that divert a scheduled cargo or buy a spot one. The state is
 * the tank volume plus the queue, shared with the state administrator through ixr and ixd.
 * PrepararPaso settles the cargo, boil-off, own consumption and next decision before the linear
 * problem is built, since the rows, bounds and final volume value all use them. LeerResultados
 * stores the end volume in Xs_VGNL, and EvolucionarEstado then makes it and the shifted queue
 * current.
 */
#include "actors/fuel/regasificadora.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TFichaRegasificadora

TFichaRegasificadora::TFichaRegasificadora(int32_t capa_, const TFecha& fecha_,
                                           std::unique_ptr<TPeriodicidad> periodicidad_, NReal VGNL_min_,
                                           NReal VGNL_max_, NReal QGN_BOG_ca_, NReal QGN_BOG_cb_, NReal QGN_Max_,
                                           NReal QGN_ConsumosPropios_ca_, NReal QGN_ConsumosPropios_cb_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      VGNL_min(VGNL_min_),
      VGNL_max(VGNL_max_),
      QGN_BOG_ca(QGN_BOG_ca_),
      QGN_BOG_cb(QGN_BOG_cb_),
      renRegas(1.0 - QGN_ConsumosPropios_cb_),
      QGN_Max(QGN_Max_),
      QGN_ConsumosPropios_ca(QGN_ConsumosPropios_ca_),
      QGN_ConsumosPropios_cb(QGN_ConsumosPropios_cb_) {}

void TFichaRegasificadora::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fd", fd, 0, 0, "0.0");
  r.addCampoDef("TMR", TMR, 0, 0, "0.0");
  r.addCampoDef("fuente_idxPrecioCombustible", fuente_idxPrecioCombustible, 0, 0, "");
  r.addCampoDef("borne_idxPrecioCombustible", borne_idxPrecioCombustible, 0, 0, "");
  r.addCampoDef("VGNL_min", VGNL_min, 0, 0, "0.0");
  r.addCampoDef("VGNL_max", VGNL_max, 0, 0, "0.0");
  r.addCampoDef("QGN_BOG_ca", QGN_BOG_ca, 0, 0, "0.0");
  r.addCampoDef("QGN_BOG_cb", QGN_BOG_cb, 0, 0, "0.0");
  r.addCampoDef("renRegas", renRegas, 0, 122, "0.0");
  r.addCampoDef("QGN_Max", QGN_Max, 0, 0, "0.0");
  // The old key goes to a separate member, so a file from before version 122 can still be read
  // without touching the two coefficients that replaced it.
  r.addCampoDef("QGN_ConsumosPropios", QGN_ConsumosPropiosV0_, 0, 122, "0.0");
  r.addCampoDef("QGN_ConsumosPropios_ca", QGN_ConsumosPropios_ca, 122, 0, "0.0");
  r.addCampoDef("QGN_ConsumosPropios_cb", QGN_ConsumosPropios_cb, 122, 0, "0.0");
}

void TFichaRegasificadora::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // Source and terminal index are reset together, so an index resolved for an earlier source
  // cannot survive the reading.
  fuente_idxPrecioCombustible = nullptr;
  iBorne_idxPrecio = -1;
}

void TFichaRegasificadora::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  if (version < 122) {
    // The old own consumption is replaced by the terminal's typical figures.
    QGN_ConsumosPropios_ca = 0.67;
    QGN_ConsumosPropios_cb = 0.00176;
  }
  // Derived again after every reading, whatever the file held: 1 - 0.00176 = 0.99824. It must
  // follow the block above, which may change QGN_ConsumosPropios_cb.
  renRegas = 1.0 - QGN_ConsumosPropios_cb;
}

std::string TFichaRegasificadora::InfoAdicional() const {
  return "QGN_Max: " + FloatToStr(QGN_Max) + ", VGNL_max:" + FloatToStr(VGNL_max);
}

// ---------------------------------------------------------------------------
// TRegasificadora

TRegasificadora::TRegasificadora(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                 std::unique_ptr<TFichasLPD> lpdUnidades_, TNodoCombustible* nodo_,
                                 std::unique_ptr<TAgendaCargosGNL> agenda_, std::unique_ptr<TFichasLPD> lpd_,
                                 NReal VGNL_inicial_, int32_t Ndiscret_, int32_t PASOS_)
    : TSuministroCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      Agenda(std::move(agenda_)),
      VGNL_inicial(VGNL_inicial_),
      Ndiscret(Ndiscret_),
      PASOS(PASOS_),
      X_SpotYDesvios_inicial(static_cast<size_t>(std::max(PASOS_, 0)), 0) {
  // Same treatment as for any card list handed in: null gives an empty list, and owner and class
  // are set either way.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TRegasificadora::Rec(TCosa_RecLnk& r) {
  TSuministroCombustible::Rec(r);
  r.addCampoDef("Agenda", Agenda, 0, 0, "");
  r.addCampoDef("VGNL_inicial", VGNL_inicial, 0, 0, "0.0");
  r.addCampoDef("cvVert", cvVert, 0, 0, "0.0");
  r.addCampoDef("Ndiscret", Ndiscret, 0, 0, "0");
  r.addCampoDef("VGNL_Cargo", VGNL_Cargo, 117, 0, "145000");
  r.addCampoDef("precio_Spot", precio_Spot, 117, 0, "18");
  r.addCampoDef("precio_Desvio", precio_Desvio, 117, 0, "7");
  r.addCampoDef("precio_Agenda", precio_Agenda, 117, 0, "13");
  // This spelling is the stored key, so it has to stay as it is for existing files to be read.
  r.addCampoDef("PASOS_X_SpotYDevios", PASOS, 119, 0, "0");
  r.addCampoDef("X_SpotYDesvios_inicial", X_SpotYDesvios_inicial, 0, 0, "");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TRegasificadora::AfterRead(int32_t version, int32_t idHilo) {
  TSuministroCombustible::AfterRead(version, idHilo);
  // Older files carry no count, so the length of the stored queue gives it. This must come before
  // the resize, which would otherwise cut the queue to the default length.
  if (version < 119) PASOS = static_cast<int32_t>(X_SpotYDesvios_inicial.size());
  // Missing entries are filled with "no": a queue of 2 read with PASOS 3 gets a zero at the end.
  X_SpotYDesvios_inicial.resize(static_cast<size_t>(std::max(PASOS, 0)), 0);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
  fichaActiva = nullptr;
}

std::string TRegasificadora::DescClase() const { return "Regasificadora"; }

void TRegasificadora::PublicarVariables() {
  TSuministroCombustible::PublicarVariables();
  PublicarVariableNR("X_VGNL", "[m3]", 6, 2, X_VGNL, true);
  PublicarVariableNR("Vvert", "[m3]", 6, 2, Vvert, true);
  PublicarVariableNR("VGNL_BOG", "[m3]", 6, 2, VGNL_BOG, true);
  PublicarVariableNR("VGNL_Descargado", "[m3]", 6, 2, VGNL_Descargado, true);
  PublicarVariableNR("VGNL_Desviado", "[m3]", 6, 2, VGNL_Desviado, true);
  PublicarVariableNR("cv_GNL", "[USD/m3]", 6, 2, cv_GNL, true);
  PublicarVariableNR("CostoCargo", "[USD]", 6, 2, CostoCargo, true);
  PublicarVariableNR("dCF_Accion", "[USD]", 6, 2, dCF_Accion, true);
}

void TRegasificadora::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TSuministroCombustible::PrepararMemoria(catalogo, globs_);
  const std::string donde = "TRegasificadora.PrepararMemoria: " + ClaseNombre();
  if (!Agenda) throw EDatosErroneos(donde + " no tiene agenda de cargos (\"Agenda\")");
  // At least one entry is required because X[0] and Xs[PASOS - 1] are used without a test.
  if (PASOS < 1)
    throw EDatosErroneos(donde + ": \"PASOS_X_SpotYDevios\" = " + std::to_string(PASOS) + ", tiene que ser >= 1");
  const auto n = static_cast<size_t>(PASOS);
  X_SpotYDesvios_inicial.resize(n, 0);
  X.assign(n, 0);
  Xs.assign(n, 0);
  // Placeholders until DimensionarEstado and the counting assign real positions; NombreVariable
  // and NombreRestriccion take a zero start as not yet placed.
  ixr = ixd = -1;
  ivar1 = ires1 = 0;
  valorFinal.limpiar();
}

void TRegasificadora::PrepararFichas(TCatalogo* catalogo) {
  TSuministroCombustible::PrepararFichas(catalogo);
  if (!lpd || lpd->Count() == 0)
    throw EDatosErroneos("TRegasificadora.PrepararFichas: " + ClaseNombre() + " no tiene fichas (\"lpd\")");
  const TFichasDe<TFichaRegasificadora> fichas(*this);
  fichas.chequear([](const TFichaRegasificadora& f, const TChequeoDatos& c) {
    c.noNegativo("VGNL_min", f.VGNL_min);
    c.noNegativo("QGN_Max", f.QGN_Max);
    c.noNegativo("QGN_BOG_ca", f.QGN_BOG_ca);
    c.noNegativo("QGN_BOG_cb", f.QGN_BOG_cb);
    c.noNegativo("QGN_ConsumosPropios_ca", f.QGN_ConsumosPropios_ca);
    // The upper end stays just under 1 so that renRegas remains above zero, because r divides by
    // it.
    c.enRango("QGN_ConsumosPropios_cb", f.QGN_ConsumosPropios_cb, 0.0, 1.0 - 1e-9);
    return std::string();
  });
  const TFichaRegasificadora& primera = *fichas.getItem(0);
  // Only the first card is compared, as it is the one the initial volume starts under. Written as
  // a negated range, the test also refuses a NaN.
  if (!(VGNL_inicial >= primera.VGNL_min && VGNL_inicial <= primera.VGNL_max))
    throw EDatosErroneos("TRegasificadora.PrepararFichas: " + ClaseNombre() + ", ficha del " +
                         primera.fecha.AsStrYMD() + ": \"VGNL_inicial\" = " + FloatToStr(VGNL_inicial) +
                         " está fuera de [\"VGNL_min\", \"VGNL_max\"] = [" + FloatToStr(primera.VGNL_min) + ", " +
                         FloatToStr(primera.VGNL_max) + "]");
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaRegasificadora* f = fichas.getItem(i);
    // Resolved once here, so that a step can index the source's bornera directly; -1 means there
    // is no price source or it is still to be resolved.
    f->iBorne_idxPrecio = f->fuente_idxPrecioCombustible
                              ? resolverBorne(*f->fuente_idxPrecioCombustible, f->borne_idxPrecioCombustible,
                                              "borne_idxPrecioCombustible", "PrepararFichas")
                              : -1;
  }
  fichas.preparar(catalogo, fichaActiva);
  // RegistrarVariablesDeEstado takes the volume range from the active card, so one has to be in
  // force before the first step.
  lpd->activarFicha(0);
}

// The date is added to the message only when globs exists, since this can be called before the
// memory is prepared.
const TFichaRegasificadora& TRegasificadora::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TRegasificadora.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

// ---------------------------------------------------------------------------
// State

void TRegasificadora::DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t&, int32_t&) {
  // Claims one continuous position for the volume and PASOS consecutive discrete ones for the
  // queue.
  ixr = nCont++;
  ixd = nDisc;
  nDisc += PASOS;
}

void TRegasificadora::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  for (int32_t i = 0; i < PASOS; ++i)
    adminEstados.Registrar_Discreta(ixd + PASOS - 1 - i, 2, nombre + "_SpotYDesvio_" + std::to_string(i), "bool");
  const TFichaRegasificadora& f = ficha("RegistrarVariablesDeEstado");
  adminEstados.Registrar_Continua(ixr, Ndiscret, nombre + "_VolGNL", "m3", f.VGNL_min, f.VGNL_max);
}

void TRegasificadora::PosicionarseEnEstrellita() {
  TAdminEstados* cf = globs->adminEstados.get();
  X_VGNL = *valorDeEstadoContinuo(*this, ixr, "PosicionarseEnEstrellita", true);
  for (int32_t i = 0; i < PASOS; ++i) X[static_cast<size_t>(i)] = cf->xd[static_cast<size_t>(ixd + PASOS - 1 - i)] != 0;
}

// A cargo arrives if exactly one of the two holds: scheduled and left alone, or unscheduled and
// bought spot. A scheduled cargo with a yes is diverted, and with neither nothing comes.
bool TRegasificadora::llegaCargo() const { return (X[0] != 0) != Agenda->cargo(Agenda->posicion(globs->kPaso)); }

// Writes either the present state or a forecast of the end of the step. For the forecast, a queue
// of 1, 0, 1 is exported as 0, 1, 0, and the volume counts an arriving cargo but no outflow. A
// missing state administrator position is accepted, and nothing is written.
void TRegasificadora::ExportarEstado(bool finDelPaso) {
  NReal* xr = valorDeEstadoContinuo(*this, ixr, "ExportarEstado", false);
  if (xr == nullptr) return;
  TDAofNInt& xd = globs->adminEstados->xd;
  const auto slot = [this](int32_t i) { return static_cast<size_t>(ixd + PASOS - 1 - i); };
  if (!finDelPaso) {
    for (int32_t i = 0; i < PASOS; ++i) xd[slot(i)] = X[static_cast<size_t>(i)];
    *xr = X_VGNL;
    return;
  }
  // The queue one step on, the decision still to be taken at "no".
  for (int32_t i = 0; i + 1 < PASOS; ++i) xd[slot(i)] = X[static_cast<size_t>(i + 1)];
  xd[static_cast<size_t>(ixd)] = 0;
  *xr = X_VGNL + (llegaCargo() ? Agenda->VGNL_m3 : 0.0);
}

void TRegasificadora::EvolucionarEstado() {
  X_VGNL = Xs_VGNL;
  // The old queue is left in Xs, which is harmless because PrepararPaso rewrites all its entries.
  std::swap(X, Xs);
}

void TRegasificadora::PrepararseParaSimular() {
  TSuministroCombustible::PrepararseParaSimular();
  // The agenda is laid out from the start of the simulation, while PrepararseParaOptimizar uses
  // the start of the optimisation. Step positions asked from it later are relative to that choice.
  if (Agenda) Agenda->preparar(globs->fechaIniSim, globs->horasDelPaso);
}

void TRegasificadora::PrepararseParaOptimizar() {
  TSuministroCombustible::PrepararseParaOptimizar();
  if (Agenda) Agenda->preparar(globs->fechaIniOpt, globs->horasDelPaso);
}

// ---------------------------------------------------------------------------
// Step

void TRegasificadora::InicioCronica() {
  TSuministroCombustible::InicioCronica();
  // Both volumes are set, so no end volume is carried over from the previous chronicle.
  X_VGNL = Xs_VGNL = VGNL_inicial;
  std::copy(X_SpotYDesvios_inicial.begin(), X_SpotYDesvios_inicial.end(), X.begin());
}

void TRegasificadora::PrepararPaso() {
  // The const is cast away because a terminal index still unresolved is stored in the card below.
  TFichaRegasificadora& f = *const_cast<TFichaRegasificadora*>(&ficha("PrepararPaso"));
  TAdminEstados* cf = globs->adminEstados.get();
  const int32_t k = globs->kPasoCF + 1;
  // The value of stored gas is the fall in future cost per extra m3, brought to the present by
  // fActPaso. Without future costs it is zero.
  cv_GNL = cf ? -derivadaConBorde(*cf, ixr, k) * globs->fActPaso : 0.0;

  TAgendaCargosGNL& agenda = *Agenda;
  posAgenda = agenda.posicion(globs->kPaso);
  agendado = agenda.cargo(posAgenda);
  const TFichaCombustible& fc = combustible().ficha("TRegasificadora.PrepararPaso");
  // Costs are refreshed from the fuel card in force before one of them is picked below.
  agenda.calcularCostos(kM3GasPorM3GNL * fc.ro, fc.PCS);
  const bool actuar = X[0] != 0;
  // The same yes means opposite things: it sends a scheduled cargo away, or brings one in when
  // none is scheduled. At most one of desviado and compraSpot holds.
  desviado = agendado && actuar;
  compraSpot = !agendado && actuar;
  // Cleared first, because a step without a cargo goes through none of the branches.
  VGNL_Descargado = VGNL_Desviado = CostoCargo = 0.0;
  if (desviado) {
    CostoCargo = agenda.costoDesvio;
    // A diverted cargo has a cost but adds nothing to VGNL_Descargado, so the tank balance does
    // not see it.
    VGNL_Desviado = agenda.VGNL_m3;
  } else if (agendado) {
    CostoCargo = agenda.costoAgendado;
    VGNL_Descargado = agenda.VGNL_m3;
  } else if (compraSpot) {
    CostoCargo = agenda.costoSpot;
    VGNL_Descargado = agenda.VGNL_m3;
  }
  if (f.fuente_idxPrecioCombustible) {
    // A copy of a periodic card gets its source after the cards were
    // prepared.
    if (f.iBorne_idxPrecio < 0)
      f.iBorne_idxPrecio = resolverBorne(*f.fuente_idxPrecioCombustible, f.borne_idxPrecioCombustible,
                                         "borne_idxPrecioCombustible", "PrepararPaso");
    // Scales whichever cost was chosen: 10 million USD at an index of 1.2 becomes 12 million.
    CostoCargo *= f.fuente_idxPrecioCombustible->bornera[static_cast<size_t>(f.iBorne_idxPrecio)];
  }

  const NReal segundos = globs->segundosDelPaso;
  // Boil-off grows linearly with the volume at the start of the step, before any cargo is
  // unloaded.
  QGN_BOG = f.QGN_BOG_ca + f.QGN_BOG_cb * X_VGNL;
  VGNL_BOG = segundos * QGN_BOG / kM3GasPorM3GNL;
  // At or below the minimum, stored gas is valued ten times higher. This must precede
  // CargarProblema, where cv_GNL enters the objective and the venting penalty.
  if (X_VGNL <= f.VGNL_min) cv_GNL *= 10.0;
  // Neither the boil-off nor the own consumption takes the tank below
  // 1.05 VGNL_min.
  const NReal piso = 1.05 * f.VGNL_min;
  // With a floor of 1050, a tank at 1060 and a loss of 30, g is -20 and the loss is cut to 10.
  // From 1040 it is cut to zero rather than turned negative.
  const auto limitar = [&](NReal v) {
    const auto g = static_cast<float>(X_VGNL + VGNL_Descargado - v - piso);
    return g < 0.0f ? static_cast<NReal>(std::max(0.0f, static_cast<float>(v) + g)) : v;
  };
  VGNL_BOG = limitar(VGNL_BOG);
  VGNL_ConsumosPropios = limitar(segundos * f.QGN_ConsumosPropios_ca / kM3GasPorM3GNL);

  // Change in future cost if the newest queue entry became a yes. It decides the entry stored two
  // lines below: a yes is taken only when it lowers the cost, so a tie or a run without future
  // costs gives no.
  dCF_Accion = cf ? cf->deltaCF_DiscretaInterpolado(ixd, k, 1) * globs->fActPaso : 0.0;
  // Each decision moves one place nearer to execution; the one at X[0] has been used above and
  // drops out.
  for (int32_t i = 1; i < PASOS; ++i) Xs[static_cast<size_t>(i - 1)] = X[static_cast<size_t>(i)];
  Xs[static_cast<size_t>(PASOS - 1)] = dCF_Accion < 0.0;

  if (cf)
    valorFinal.preparar(*cf, ixr, k, volumenMinimoAlcanzable(), volumenMaximoAlcanzable(), 1.0, globs->fActPaso);
  else
    valorFinal.limpiar();
}

NReal TRegasificadora::r(int32_t j) const {
  // Liquid volume drawn by 1 m3/s sent during the poste. Over 2 hours that is 7200 m3 of gas, and
  // with renRegas 0.9 the tank gives up the equivalent of 8000, divided by the gas volume of one
  // m3 of liquid.
  return globs->durpos[static_cast<size_t>(j)] * 3600.0 / (kM3GasPorM3GNL * fichaActiva->renRegas);
}

NReal TRegasificadora::volumenMaximoAlcanzable() const {
  const TFichaRegasificadora& f = *fichaActiva;
  // The larger of the two is taken, not the sum, because the boil-off row lets own consumption
  // absorb boil-off.
  const NReal v = X_VGNL + VGNL_Descargado - std::max(VGNL_ConsumosPropios, VGNL_BOG);
  // The small relative margin, about 0.0001 at 100000 m3, keeps rounding from leaving the true end
  // volume outside the range. The clamp needs VGNL_min not above VGNL_max.
  return std::clamp(v + 1e-9 * (1.0 + std::fabs(v)), f.VGNL_min, f.VGNL_max);
}

// The opposite extreme: all postes at QGN_Max and venting at its bound, with the margin taken
// downwards.
NReal TRegasificadora::volumenMinimoAlcanzable() const {
  const TFichaRegasificadora& f = *fichaActiva;
  NReal enviado = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) enviado += r(j) * f.QGN_Max;
  const NReal v = X_VGNL + VGNL_Descargado - VGNL_ConsumosPropios - enviado - cotaVvert();
  return std::clamp(v - 1e-9 * (1.0 + std::fabs(v)), f.VGNL_min, f.VGNL_max);
}

NReal TRegasificadora::cotaVvert() const {
  // What must be vented is the larger of the excess over the tank and the
  // boil-off no outflow takes: a bound at the excess alone, when the
  // boil-off is larger, would leave the step without a solution.
  const NReal exceso = X_VGNL + VGNL_Descargado - fichaActiva->VGNL_max;
  const NReal aVentear = exceso > std::numeric_limits<NReal>::epsilon() ? std::max(exceso, VGNL_BOG) : VGNL_BOG;
  // With an excess of 1000 and a boil-off of 200 the bound is 1030; with an excess of 100 or none
  // it is 206. The three per cent leaves the solver some slack.
  return 1.03f * static_cast<float>(aVentear);
}

// With 4 postes and ivar at 20, the flows take 20 to 23, the end volume 24 and venting 25. The
// columns and rows of valorFinal follow these, so it has to be counted last.
void TRegasificadora::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ivar;
  ivar += globs->NPostes + 2;
  ires1 = ires;
  ires += 2;
  valorFinal.contar(ivar, ires);
}

void TRegasificadora::CargarProblema(TEscritorProblema& spx, int32_t) {
  const int32_t N = globs->NPostes;
  const int32_t kXs = ivar1 + N, kV = kXs + 1;
  for (int32_t j = 0; j < N; ++j) {
    const int32_t q = ivar1 + j;
    const NReal rj = r(j);
    spx.setElem(NodoComb->ires + j, q, 1.0);
    // First row, the tank balance: end volume = start + cargo - own consumption - gas sent -
    // venting. Gas sent weighs r(j) because flows are in m3/s and the balance in m3 of liquid.
    spx.setElem(ires1, q, -rj);
    // Second row: gas sent, venting and own consumption together must cover at least the boil-off.
    // It is left as an inequality, so sending more is allowed.
    spx.setElem(ires1 + 1, q, rj);
  }
  spx.setElem(ires1, kXs, -1.0);
  spx.setElem(ires1, kV, -1.0);
  spx.setElem(ires1, spx.nc, X_VGNL + VGNL_Descargado - VGNL_ConsumosPropios);
  spx.set_restriccionIgualdad(ires1);
  spx.setElem(ires1 + 1, kV, 1.0);
  spx.setElem(ires1 + 1, spx.nc, VGNL_ConsumosPropios - VGNL_BOG);
  // The single slope is used only when valorFinal has no segments; together they would count the
  // stored gas twice.
  if (valorFinal.nT <= 0) spx.setElem(spx.nf, kXs, cv_GNL);
  // Venting costs at least 1000 per m3 and 1000 more than the stored gas is worth: a cv_GNL of 300
  // gives 1300, and one of -50 gives 1000.
  const float penalizacion = std::max(1000.0f, static_cast<float>(cv_GNL) + 1000.0f);
  spx.setElem(spx.nf, kV, -static_cast<NReal>(penalizacion));
  // Accumulated, not set, because the constant of the objective is shared with other actors.
  spx.acumElem(spx.nf, spx.nc, -CostoCargo);
  valorFinal.cargar(spx, kXs);
}

void TRegasificadora::FijarCotas(TEscritorProblema& spx, int32_t) {
  const TFichaRegasificadora& f = *fichaActiva;
  const int32_t N = globs->NPostes;
  for (int32_t j = 0; j < N; ++j) spx.set_cotaSup(ivar1 + j, f.QGN_Max);
  spx.set_cotaInf(ivar1 + N, f.VGNL_min);
  spx.set_cotaSup(ivar1 + N, f.VGNL_max);
  // Uses the same bound as volumenMinimoAlcanzable; if the two differed, the solution could fall
  // outside the range given to valorFinal.
  spx.set_cotaSup(ivar1 + N + 1, cotaVvert());
  valorFinal.fijarCotas(spx);
}

void TRegasificadora::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t N = globs->NPostes;
  for (int32_t j = 0; j < N; ++j) Q[static_cast<size_t>(j)] = spx.valorVariable(ivar1 + j);
  Xs_VGNL = spx.valorVariable(ivar1 + N);
  Vvert = spx.valorVariable(ivar1 + N + 1);
  // The step's cost is the cargo alone; the venting penalty steers the solution but is not
  // charged.
  cdp = CostoCargo;
}

bool TRegasificadora::NombreVariable(int32_t ivar, std::string& s) const {
  if (globs == nullptr || ivar1 == 0) return false;
  // Asked first because the columns of valorFinal lie beyond this actor's own range, which the
  // next test would reject.
  if (valorFinal.nombreColumna(ivar, nombre, "[m3]", s)) return true;
  const int32_t N = globs->NPostes;
  if (ivar < ivar1 || ivar > ivar1 + N + 1) return false;
  if (ivar < ivar1 + N)
    s = nombre + "_Q[m3/s]" + std::to_string(ivar - ivar1 + 1);
  else
    s = nombre + (ivar == ivar1 + N ? "_Xs_VGNL[m3]" : "_VVertGNL[m3]");
  return true;
}

bool TRegasificadora::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 == 0) return false;
  // The two own rows are the balance and the boil-off condition; other rows are passed on to
  // valorFinal.
  if (ires == ires1 || ires == ires1 + 1) {
    s = nombre + (ires == ires1 ? "_DYN" : "_BOG");
    return true;
  }
  return valorFinal.nombreFila(ires, nombre, s);
}

void TRegasificadora::EscribirOptEstado(std::ostream& f) const {
  // The tab comes before the value, so this appends a cell to a row already begun.
  f << '\t' << FloatToStrF(X_VGNL, TFloatFormat::ffGeneral, 6, 0);
}

void TRegasificadora::EscribirOptValor(std::ostream& f) const {
  f << '\t' << FloatToStrF(cv_GNL, TFloatFormat::ffGeneral, 6, 0);
}

namespace uregasificadora {
void registrarClases() {
  // Actor and card are registered separately, and the card's name must match the one set as
  // claseFicha in the list.
  registrarClaseActor<TRegasificadora>("TRegasificadora");
  registrarClase<TFichaRegasificadora>("TFichaRegasificadora");
}
void finalizarClases() {}
}  // namespace uregasificadora

}  // namespace zelbar
