/*
 * Keeps the time grid of a run and the state tied to it: horizons, step and poste lengths, the
 * current step with its calendar, net demand by hour and random generators. Settings arrive
 * through the constructor or through BeforeRead, Rec and AfterRead; both routes check the postes,
 * derive the lengths and end at step 1. During a run, setPaso places the step according to estado.
 * prepararPostizacion sizes the hourly arrays and has to precede calcularPostizacion, which
 * assigns hours to postes, and sortearHorasDelPaso, which draws hours for them.
 */
#include "model/globs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "model/auxiliares.h"
#include "model/chequeodatos.h"
#include "model/vardefs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// Step dates are built by adding fractions of a day, so a step that starts
// on the hour can land a hair before it; the calendar counts it as on the
// hour (the same half-second-per-day slack as TFecha.horaDelDia).
constexpr double kHolguraHoras = 1.0 / 172800.0;
constexpr double kHolguraDias = kHolguraHoras / 24.0;

// How far short of a whole step a horizon may end and still count it.
constexpr double kHolguraPasoSegundos = 0.5;

// Under the default rounding mode halves go to the even number: both 1.5 and 2.5 give 2. The value
// must fit an int32.
int32_t nint(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// The floor of 1 gives a step of ten minutes, 0.167 hours, one cell in the per-hour arrays instead
// of none.
int32_t horasEnteras(double horasDelPaso) { return std::max<int32_t>(1, nint(horasDelPaso)); }

// A date the archive did not fill (BeforeRead leaves them so).
const TFecha kFechaNula(std::numeric_limits<double>::quiet_NaN());
bool esNula(const TFecha& f) { return std::isnan(f.dt); }

}  // namespace

std::string estadoSalaToString(TEstadoSala estado) {
  switch (estado) {
    case CES_SIN_PREPARAR:
      return "CES_SIN_PREPARAR";
    case CES_OPTIMIZANDO:
      return "CES_OPTIMIZANDO";
    case CES_OPTIMIZACION_TERMINADA:
      return "CES_OPTIMIZACION_TERMINADA";
    case CES_OPTIMIZACION_ABORTADA:
      return "CES_OPTIMIZACION_ABORTADA";
    case CES_SIMULANDO:
      return "CES_SIMULANDO";
    case CES_SIMULACION_TERMINADA:
      return "CES_SIMULACION_TERMINADA";
    case CES_SIMULACION_ABORTADA:
      return "CES_SIMULACION_ABORTADA";
    default:
      throw std::runtime_error("uglobs.estadoSalaToString, estado desconocido");
  }
}

std::ostream& operator<<(std::ostream& os, TEstadoSala estado) {
  const auto n = static_cast<int32_t>(estado);
  return n >= static_cast<int32_t>(CES_SIN_PREPARAR) && n <= static_cast<int32_t>(CES_SIMULACION_ABORTADA)
             ? os << estadoSalaToString(estado)
             : os << n;
}

TGlobs::TGlobs() = default;

// Order matters in the body: the lengths come from durpos, calcularDerivados checks them, and the
// offset divides by diasDelPaso. estado is set before setPaso(1), which therefore takes the
// simulation branch and replaces the optimisation dates given to the step earlier.
TGlobs::TGlobs(const std::string& nombre_, int32_t idHilo_, const TFecha& fechaIniSim_, const TFecha& fechaFinSim_,
               const TFecha& fechaGuardaSim_, const TFecha& fechaIniOpt_, const TFecha& fechaFinOpt_,
               const TDAofNReal& durpos_)
    : TCosaConNombre(0, nombre_) {
  husoHorario_UTC = -3;
  idHilo = idHilo_;
  estado = CES_SIN_PREPARAR;
  actualizadorFichas = std::make_unique<TActualizadorFichasLPD>(idHilo);
  fechaIniSim = fechaIniSim_;
  fechaFinSim = fechaFinSim_;
  fechaGuardaSim = fechaGuardaSim_;
  fechaIniOpt = fechaIniOpt_;
  fechaFinOpt = fechaFinOpt_;
  NPostes = static_cast<int32_t>(durpos_.size());
  durpos = durpos_;
  horasDelPaso = sumaTDAofNReal(durpos);
  diasDelPaso = horasDelPaso / 24.0;
  calcularDerivados();
  calcularDesplazamientoSimOpt();
  crearMadres();
  FechaInicioDelPaso = fechaIniOpt;
  FechaFinDelPaso = TFecha(FechaInicioDelPaso.dt + diasDelPaso);

  PostesMonotonos = true;
  SalaMinutal = false;
  DurPaso_minutos = 10.0;
  SortearOpt = true;
  ObligarDisponibilidad_1_Sim = ObligarDisponibilidad_1_Opt = ObligarInicioCronicaIncierto_1_Sim = false;
  Deterministico = false;
  semilla_inicial_sim = semilla_inicial_opt = 31;
  usar_CAR = false;
  RestarUtilidadesDelCostoFuturo = true;
  NDiscHistoCF = 0;
  probLimiteRiesgo = 0.0;
  CAR = 0.0;
  CAR_CVaR = true;
  publicarSoloVariablesUsadasEnVorpex3 = true;
  flg_ReservaRotante = false;
  NMAX_ITERACIONESDELPASO_OPT = 0;
  NMAX_ITERACIONESDELPASO_SIM = 4;

  setPaso(1);
  alertasActivas = false;
}

TGlobs::~TGlobs() {
  // The settings' own generator leaves the mothers list before the list goes.
  madreUniforme.reset();
  madresUniformes.reset();
}

// The two numbers after a field bracket the file versions that carry its key, with 0 leaving that
// end open. AfterRead tests the same limits 25 and 102, so a change here has to be matched there.
void TGlobs::Rec(TCosa_RecLnk& r) {
  TCosaConNombre::Rec(r);
  r.addCampoDef("NPostes", NPostes, 0, 0, "0");
  r.addCampoDef("fechaIni", fechaIni, 0, 25, "0");
  r.addCampoDef("fechaFin", fechaFin, 0, 25, "0");
  r.addCampoDef("fechaIniSim", fechaIniSim, 25, 0, "0");
  r.addCampoDef("fechaFinSim", fechaFinSim, 25, 0, "0");
  r.addCampoDef("fechaGuardaSim", fechaGuardaSim, 102, 0, "0");
  r.addCampoDef("fechaIniOpt", fechaIniOpt, 0, 0, "0");
  r.addCampoDef("fechaFinOpt", fechaFinOpt, 0, 0, "0");
  r.addCampoDef("durpos", durpos, 0, 0, "");
  r.addCampoDef("SalaMinutal", SalaMinutal, 104, 0, "F");
  r.addCampoDef("DurPaso_minutos", DurPaso_minutos, 104, 0, "0.0");
  r.addCampoDef("tasaDeActualizacion", tasaDeActualizacion, 0, 0, "0.0");
  r.addCampoDef("NCronicasSim", NCronicasSim, 0, 0, "0");
  r.addCampoDef("NCronicasOpt", NCronicasOpt, 0, 0, "0");
  r.addCampoDef("semilla_inicial_sim", semilla_inicial_sim, 99, 0, "31");
  r.addCampoDef("semilla_inicial_opt", semilla_inicial_opt, 99, 0, "31");
  r.addCampoDef("ObligarDisponibilidad_1_Sim", ObligarDisponibilidad_1_Sim, 87, 0, "F");
  r.addCampoDef("ObligarDisponibilidad_1", ObligarDisponibilidad_1_Sim, 0, 87, "F");
  r.addCampoDef("ObligarDisponibilidad_1_Opt", ObligarDisponibilidad_1_Opt, 0, 0, "F");
  r.addCampoDef("ObligarInicioCronicaIncierto_1_Sim", ObligarInicioCronicaIncierto_1_Sim, 101, 0, "F");
  r.addCampoDef("Deterministico", Deterministico, 88, 0, "F");
  r.addCampoDef("SortearOpt", SortearOpt, 0, 0, "F");
  r.addCampoDef("PostesMonotonos", PostesMonotonos, 0, 0, "F");
  r.addCampoDef("NMAX_ITERACIONESDELPASO_OPT", NMAX_ITERACIONESDELPASO_OPT, 0, 0, "0");
  r.addCampoDef("NMAX_ITERACIONESDELPASO_SIM", NMAX_ITERACIONESDELPASO_SIM, 0, 0, "0");
  r.addCampoDef("usar_CAR", usar_CAR, 99, 0, "F");
  r.addCampoDef("NDiscHistoCF", NDiscHistoCF, 99, 0, "0");
  r.addCampoDef("probLimiteRiesgo", probLimiteRiesgo, 99, 0, "0.0");
  r.addCampoDef("CAR", CAR, 99, 0, "0.0");
  r.addCampoDef("CAR_CVaR", CAR_CVaR, 97, 0, "F");
  r.addCampoDef("Calcular_EmisionesCO2", Calcular_EmisionesCO2, 63, 0, "F");
  r.addCampoDef("FactorEmisiones_MargenOperativoTipo", FactorEmisiones_MargenOperativoTipo, 68, 0, "0");
  r.addCampoDef("FactorEmisiones_ProyectoEolicoSolar", FactorEmisiones_ProyectoEolicoSolar, 68, 0, "F");
  r.addCampoDef("iteracion_flucar_Archivo_Flucar", iteracion_flucar_Archivo_Flucar, 74, 0, "");
  r.addCampoDef("iteracion_flucar_modificar_rendimiento", iteracion_flucar_modificar_rendimiento, 74, 0, "F");
  r.addCampoDef("iteracion_flucar_modificar_capacidad", iteracion_flucar_modificar_capacidad, 74, 0, "F");
  r.addCampoDef("iteracion_flucar_modificar_peaje", iteracion_flucar_modificar_peaje, 74, 0, "F");
  r.addCampoDef("RestarUtilidadesDelCostoFuturo", RestarUtilidadesDelCostoFuturo, 64, 0, "F");
  r.addCampoDef("publicarSoloVariablesUsadasEnVorpex3", publicarSoloVariablesUsadasEnVorpex3, 108, 0, "F");
  r.addCampoDef("flg_ReservaRotante", flg_ReservaRotante, 130, 0, "F");
  r.addCampoDef("husoHorario_UTC", husoHorario_UTC, 148, 0, "-3");
}

// Gives starting values to settings and clears run state left from an earlier use of the object.
// The dates get NaN because 0 is itself a usable date value, the one AfterRead gives to a missing
// fechaGuardaSim.
void TGlobs::BeforeRead(int32_t version, int32_t idHilo_) {
  TCosaConNombre::BeforeRead(version, idHilo_);
  idHilo = 0;
  cfCompartida = false;
  escenarioActivo = nullptr;
  demandaNetaHoraria.clear();
  ordenHoras.clear();
  posteDeHora.clear();
  horasPorPoste.clear();
  Calcular_EmisionesCO2 = false;
  RestarUtilidadesDelCostoFuturo = false;
  iteracion_flucar_modificar_rendimiento = true;
  iteracion_flucar_modificar_capacidad = true;
  iteracion_flucar_modificar_peaje = false;
  FactorEmisiones_MargenOperativoTipo = 0;
  FactorEmisiones_ProyectoEolicoSolar = true;
  CAR_CVaR = true;
  ObligarInicioCronicaIncierto_1_Sim = false;
  SalaMinutal = false;
  DurPaso_minutos = 10.0;
  for (TFecha* f : {&fechaIni, &fechaFin, &fechaIniSim, &fechaFinSim, &fechaGuardaSim, &fechaIniOpt, &fechaFinOpt})
    *f = kFechaNula;
}

// Dates are completed first, then the step lengths, then the offset that divides by them.
// setPaso(1) comes last because it reads estado, the lengths and the offset, and it replaces the
// step dates set from fechaIniOpt.
void TGlobs::AfterRead(int32_t version, int32_t idHilo_) {
  TCosaConNombre::AfterRead(version, idHilo_);
  if (version < 102 || esNula(fechaGuardaSim)) fechaGuardaSim = TFecha(0.0);
  // Files before version 25 have a single horizon. It fills the simulation and optimisation dates
  // that are missing or 0, while other dates that were read are kept.
  if (version < 25) {
    if (esNula(fechaIni)) throw std::runtime_error("TGlobs.AfterRead: falta la fecha \"fechaIni\"");
    if (esNula(fechaFin)) throw std::runtime_error("TGlobs.AfterRead: falta la fecha \"fechaFin\"");
    for (TFecha* f : {&fechaIniSim, &fechaIniOpt})
      if (esNula(*f) || f->dt == 0.0) *f = fechaIni;
    for (TFecha* f : {&fechaFinSim, &fechaFinOpt})
      if (esNula(*f) || f->dt == 0.0) *f = fechaFin;
  } else {
    // The step lengths, the offset and the step dates need all four.
    const std::pair<const char*, const TFecha*> horizonte[] = {{"fechaIniSim", &fechaIniSim},
                                                               {"fechaFinSim", &fechaFinSim},
                                                               {"fechaIniOpt", &fechaIniOpt},
                                                               {"fechaFinOpt", &fechaFinOpt}};
    for (const auto& [clave, f] : horizonte)
      if (esNula(*f)) throw std::runtime_error(std::string("TGlobs.AfterRead: falta la fecha \"") + clave + "\"");
    if (esNula(fechaIni)) fechaIni = TFecha(0.0);
    if (esNula(fechaFin)) fechaFin = TFecha(0.0);
  }
  if (version < 25) {
    NMAX_ITERACIONESDELPASO_OPT = 0;
    NMAX_ITERACIONESDELPASO_SIM = 4;
    usar_CAR = false;
    NDiscHistoCF = 0;
    probLimiteRiesgo = 0.0;
    CAR = 0.0;
  } else {
    riesgoActual.reset();
    riesgoAnterior.reset();
    riesgoMuestras.reset();
  }
  alertasActivas = false;

  calcularDuracionPaso();
  calcularDerivados();
  estado = CES_SIN_PREPARAR;
  calcularDesplazamientoSimOpt();

  idHilo = idHilo_;
  actualizadorFichas = std::make_unique<TActualizadorFichasLPD>(idHilo);
  FechaInicioDelPaso = fechaIniOpt;
  FechaFinDelPaso = TFecha::CreateDesdeFechaMasHoras(FechaInicioDelPaso, horasDelPaso);
  adminEstados.reset();

  limpiarProcs();
  crearMadres();
  setPaso(1);
}

// The generator is released before its list is replaced, the same order as in the destructor. The
// new one is created from the hash of the name, so the name has to be set by now.
void TGlobs::crearMadres() {
  madreUniforme.reset();
  madresUniformes = std::make_unique<TMadresUniformes>(10000);
  madreUniforme = madresUniformes->nuevaMadre(hashNombre());
}

// A minute-based room replaces the durpos it was given: DurPaso_minutos = 10 leaves one poste of
// 0.1667 hours. Must run before calcularDerivados, which divides by the totals.
void TGlobs::calcularDuracionPaso() {
  if (SalaMinutal) {
    NPostes = 1;
    durpos = {DurPaso_minutos / 60.0};
  }
  horasDelPaso = sumaTDAofNReal(durpos);
  diasDelPaso = horasDelPaso / 24.0;
}

void TGlobs::chequearPostes() const {
  // Every derived length divides by these, and the hours of the postes index
  // the per-hour arrays: refuse settings that would break either.
  if (NPostes != static_cast<int32_t>(durpos.size()))
    throw std::runtime_error("TGlobs: NPostes = " + std::to_string(NPostes) + " pero \"durpos\" tiene " +
                             std::to_string(durpos.size()) + " valores");
  if (durpos.empty()) throw std::runtime_error("TGlobs: el paso de tiempo no tiene postes (\"durpos\" vacío)");
  // The comparison is negated so that NaN, for which > is false, is refused along with zero and
  // negative lengths.
  for (size_t j = 0; j < durpos.size(); ++j)
    if (!(durpos[j] > 0.0) || !std::isfinite(durpos[j]))
      throw std::runtime_error("TGlobs: la duración del poste " + std::to_string(j + 1) +
                               " (\"durpos\") debe ser positiva");
  // segundosDelPaso is an int32, and so are the hour counts below.
  const double horas = sumaTDAofNReal(durpos);
  // Tests the expression that calcularDerivados later casts: 2^31 seconds is about 596,523 hours.
  // It also bounds the nint casts that follow.
  if (!(horas * 3600.0 + 0.1 < 2147483648.0))
    throw std::runtime_error("TGlobs: el paso de " + FloatToStr(horas) +
                             " horas (\"durpos\") no cabe en segundosDelPaso");
  int64_t horasPostes = 0;
  for (const double d : durpos) horasPostes += nint(d);
  const int32_t nH = horasEnteras(horas);
  // Rounding poste by poste can claim hours the step lacks: two postes of 1.5 hours round to 2 + 2
  // = 4 in a step of 3 and are refused. Fewer is allowed: 2.5 and 2.5 round to 4 of 5, and
  // calcularPostizacion gives the last hour to the last poste.
  if (horasPostes > nH)
    throw std::runtime_error("TGlobs: los postes (\"durpos\" redondeados a horas enteras) suman " +
                             std::to_string(horasPostes) + " horas y el paso tiene " + std::to_string(nH));
}

void TGlobs::chequearParaCorrer(bool optimizando) const {
  const TChequeoDatos c("TGlobs");
  c.noNegativo("tasaDeActualizacion", tasaDeActualizacion);
  const TFecha& ini = optimizando ? fechaIniOpt : fechaIniSim;
  const TFecha& fin = optimizando ? fechaFinOpt : fechaFinSim;
  const char* claveIni = optimizando ? "fechaIniOpt" : "fechaIniSim";
  const char* claveFin = optimizando ? "fechaFinOpt" : "fechaFinSim";
  const int32_t n = optimizando ? NPasosOpt() : NPasosSim();
  if (n < 1)
    c.rechazar(std::string("el horizonte de \"") + claveIni + "\" = " + ini.AsStr() + " a \"" + claveFin +
               "\" = " + fin.AsStr() + " tiene " + std::to_string(n) + " pasos; debe tener al menos uno");
  if (!optimizando && fechaGuardaSim.dt >= fechaFinSim.dt)
    c.rechazar("\"fechaGuardaSim\" = " + fechaGuardaSim.AsStr() +
               " no es anterior a \"fechaFinSim\" = " + fechaFinSim.AsStr() + ": no se guardaría ningún resultado");
}

void TGlobs::calcularDerivados() {
  chequearPostes();
  invDurPos.resize(durpos.size());
  for (size_t j = 0; j < durpos.size(); ++j) invDurPos[j] = 1.0 / durpos[j];
  invHorasDelPaso = 1.0 / horasDelPaso;
  invDiasDelPaso = 1.0 / diasDelPaso;
  // The 0.1 absorbs rounding: ten minutes may come out as 599.9999 seconds and must give 600. A
  // step under 0.9 seconds gives 0, and the next line then stores 0 as the reciprocal instead of
  // dividing.
  segundosDelPaso = static_cast<int32_t>(std::trunc(horasDelPaso * 3600.0 + 0.1));
  invSegundosDelPaso = segundosDelPaso > 0 ? 1.0 / segundosDelPaso : 0.0;
  posteDeHora.assign(static_cast<size_t>(std::ceil(horasDelPaso)), 0);
  horaSorteadaPoste.assign(static_cast<size_t>(NPostes), 0);
}

// Adding 0.5 and truncating rounds a positive quotient to the nearest step: a simulation that
// starts 28 days after the optimisation, with 7-day steps, gives 4. diasDelPaso must be up to
// date.
void TGlobs::calcularDesplazamientoSimOpt() {
  const double d = std::trunc((fechaIniSim.dt - fechaIniOpt.dt) / diasDelPaso + 0.5);
  if (d < 0) throw std::runtime_error("Error, FechaIniSim < FechaIniOpt");
  if (!(d <= std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("TGlobs: fechaIniSim está a demasiados pasos de fechaIniOpt");
  desplazamientoSimOpt = static_cast<int32_t>(d);
}

std::string TGlobs::InfoAdicional() const { return TCosaConNombre::InfoAdicional() + fechaIniSim.AsStrCompacto(); }

bool TGlobs::Validar() const {
  return TCosaConNombre::Validar() && fechaIniOpt.dt <= fechaIniSim.dt && fechaIniSim.dt <= fechaFinSim.dt &&
         fechaFinSim.dt <= fechaFinOpt.dt;
}

void TGlobs::cambioFichaPD() { throw std::runtime_error("Metodo abstracto cambioFichaPD en TGlobs"); }

void TGlobs::PublicarVariables() {
  TCosaConNombre::PublicarVariables();
  PublicarVariableFecha(*this, "FechaInicioDelPaso", FechaInicioDelPaso);
  PublicarVariableFecha(*this, "FechaFinDelPaso", FechaFinDelPaso);
  PublicarVariableNI(*this, "kPaso", "-", kPaso);
  PublicarVariableNI(*this, "kCronica", "-", kCronica);
}

void TGlobs::advertir(const std::string& texto) const { zelbar::advertir(sumidero(), texto); }

void TGlobs::escribirConsola(const std::string& texto) const { zelbar::escribirConsola(sumidero(), texto); }

void TGlobs::pausar(const std::string& texto) const { zelbar::pausar(sumidero(), texto); }

// The flag is taken from the member because proc has already been moved from. An empty function
// turns alerts off.
void TGlobs::setProcAlerta(TProcAlerta proc) {
  procAlerta = std::move(proc);
  alertasActivas = static_cast<bool>(procAlerta);
}

void TGlobs::alertar(const std::string& texto) {
  if (alertasActivas && procAlerta) procAlerta(texto);
}

// Drops the callbacks of an earlier use, so that settings read again do not call them. A new
// callback field has to be added to this list.
void TGlobs::limpiarProcs() {
  for (TProcGlobs* p : {&procSimInicio, &procSimInicioCronica, &procSimInicioPaso, &procSimFinPaso, &procSimFinCronica,
                        &procSimFin, &procOptInicio, &procOptInicioCronicaSorteos, &procOptPrepararPaso_ps,
                        &procOptInicioCalculosEtapa, &procOptFinCalculosEtapa, &procOptFinCronicaSorteos, &procOptFin})
    *p = nullptr;
  procAlerta = nullptr;
  alertasActivas = false;
}

// Counts whole steps between two dates: 364 days in steps of 7 give 52, while 360 days give 51.43,
// cut to 51. The slack is measured in seconds, so it does not grow with the step. An end before
// the start gives zero or a negative count, which chequearParaCorrer refuses.
int32_t TGlobs::contarPasos(const TFecha& ini, const TFecha& fin, const char* quien) const {
  // Day numbers near 45,000 carry about 1e-11 days of rounding, so a horizon
  // of whole steps can divide to a hair below its count: a quotient within
  // half a second of a whole step is that step, otherwise it truncates.
  const double q = (fin.dt - ini.dt) / diasDelPaso;
  const double entero = std::nearbyint(q);
  const double n = std::fabs(q - entero) * diasDelPaso * 86400.0 <= kHolguraPasoSegundos ? entero : std::trunc(q);
  if (!(std::fabs(n) <= std::numeric_limits<int32_t>::max()))
    throw std::runtime_error(std::string("TGlobs.") + quien + ": el horizonte no tiene un número de pasos contable (" +
                             FloatToStr(q) + ")");
  return static_cast<int32_t>(n);
}

int32_t TGlobs::NPasosSim() const { return contarPasos(fechaIniSim, fechaFinSim, "NPasosSim"); }

int32_t TGlobs::NPasosOpt() const { return contarPasos(fechaIniOpt, fechaFinOpt, "NPasosOpt"); }

// k counts from 1 and is not checked against the horizon. The start is computed from the horizon's
// first date rather than from the previous step, so rounding does not build up and steps can be
// visited in any order.
void TGlobs::setPaso(int32_t k) {
  TFecha inicio;
  if (estado == CES_OPTIMIZANDO) {
    inicio = TFecha(fechaIniOpt.dt + (k - 1) * diasDelPaso);
    kPaso = kPasoCF = k;
  } else {
    inicio = TFecha(fechaIniSim.dt + (k - 1) * diasDelPaso);
    kPaso = k;
    // Carries the simulation's count to the optimisation's numbering: with an offset of 4, step 1
    // gets kPasoCF = 5.
    kPasoCF = k + desplazamientoSimOpt;
  }
  setFechaInicioDelPaso(inicio);
}

void TGlobs::setFechaInicioDelPaso(const TFecha& fecha) {
  const double t = fecha.dt;
  FechaInicioDelPaso = fecha;
  FechaFinDelPaso = TFecha(t + diasDelPaso);
  int y, m, d;
  DecodeDate(t, y, m, d);
  mes = m;
  dia = d;
  // Caches the first day of the year. anio and inicioDelAnio must change together, and before
  // enAnio, which subtracts the second.
  if (y != anio) {
    inicioDelAnio = EncodeDate(y, 1, 1);
    anio = y;
  }
  const double enAnio = t - inicioDelAnio;
  // The divisor is 366 / 52, so a leap year fits in 52 weeks and a week lasts slightly over 7
  // days: midnight on 8 January gives 7 / 7.038, below 1 and still week 1, while the 9th is in
  // week 2. The minimum catches the last instants of a leap year.
  semana = std::min<int32_t>(52, static_cast<int32_t>(std::trunc((enAnio + kHolguraDias) / 7.038461538)) + 1);
  diaDelAnio = static_cast<int32_t>(std::trunc(enAnio + kHolguraDias)) + 1;
  diaDeLaSemana = DayOfWeek(t);
  tipoDeDiaSemana = diaDeLaSemana == 1 ? 2 : (diaDeLaSemana == 7 ? 1 : 0);
  horaDelDia = fecha.horaDelDia();
  // Counts from 0, unlike diaDelAnio: 2 January at 03:00 has enAnio = 1.125, hour 27 and day 2.
  horaDelAnio = static_cast<int32_t>(std::trunc(enAnio * 24.0 + kHolguraHoras));
}

// Call it after durpos changes and before hours are assigned. Its running sum gives the first
// position of a poste's hours: lengths 5, 30, 91 and 42 give 0, 5, 35, 126 and 168, one entry more
// than there are postes. Clearing postizacionVigente_ forces a new assignment into the resized
// arrays.
void TGlobs::prepararPostizacion() {
  const int32_t nH = horasEnteras(horasDelPaso);
  chequearPostes();
  demandaNetaHoraria.resize(static_cast<size_t>(nH));
  demandaNetaPostizada_.resize(static_cast<size_t>(nH));
  postizacionVigente_ = false;
  ordenHoras.resize(static_cast<size_t>(nH));
  if (posteDeHora.size() < static_cast<size_t>(nH)) posteDeHora.resize(static_cast<size_t>(nH));
  primeraHoraDePoste.assign(static_cast<size_t>(NPostes) + 1, 0);
  horasPorPoste.resize(static_cast<size_t>(NPostes));
  int32_t acum = 0;
  for (int32_t j = 0; j < NPostes; ++j) {
    horasPorPoste[j] = nint(durpos[j]);
    acum += horasPorPoste[j];
    primeraHoraDePoste[j + 1] = acum;
  }
}

// Needed before the profiles of a new step are added, since the two methods below accumulate on
// what is there.
void TGlobs::limpiarDemandaNeta() { std::fill(demandaNetaHoraria.begin(), demandaNetaHoraria.end(), 0.0); }

void TGlobs::sumarADemandaNeta(const TDAofNReal& perfil) {
  const size_t n = std::min(perfil.size(), demandaNetaHoraria.size());
  for (size_t h = 0; h < n; ++h) demandaNetaHoraria[h] += perfil[h];
}

void TGlobs::restarDeDemandaNeta(const TDAofNReal& perfil) {
  const size_t n = std::min(perfil.size(), demandaNetaHoraria.size());
  for (size_t h = 0; h < n; ++h) demandaNetaHoraria[h] -= perfil[h];
}

void TGlobs::calcularPostizacion() {
  const size_t nH = ordenHoras.size();
  if (PostesMonotonos) {
    // With monotone postes the assignment depends on demand and sizes alone, so unchanged demand
    // lets the last ordenHoras and posteDeHora stand. Code that alters either elsewhere has to
    // clear postizacionVigente_.
    if (postizacionVigente_ && mismosBits(demandaNetaHoraria, demandaNetaPostizada_)) return;
    demandaNetaPostizada_ = demandaNetaHoraria;
    postizacionVigente_ = true;
  }
  for (size_t i = 0; i < nH; ++i) ordenHoras[i] = static_cast<int32_t>(i);
  if (PostesMonotonos) QSort_NReal_Decreciente_ConIndice(demandaNetaHoraria, ordenHoras);
  if (!primeraHoraDePoste.empty()) primeraHoraDePoste[0] = 0;
  size_t i = 0;
  // Postes take the ordered hours in blocks: by falling demand if monotone, by time otherwise.
  // With monotone postes of 1 and 3 hours and demand 10, 40, 30, 20, ordenHoras is 1, 2, 3, 0 and
  // posteDeHora becomes 1, 0, 1, 1.
  for (size_t j = 0; j < horasPorPoste.size(); ++j)
    for (int32_t h = 0; h < horasPorPoste[j] && i < nH; ++h) posteDeHora[ordenHoras[i++]] = static_cast<int32_t>(j);
  // Postes that round to fewer hours than the step holds (a step of minutes)
  // leave the last hours to the last poste rather than to a stale value.
  if (!horasPorPoste.empty())
    while (i < nH) posteDeHora[ordenHoras[i++]] = static_cast<int32_t>(horasPorPoste.size() - 1);
}

void TGlobs::setSemillaAleatoria(int32_t semilla) {
  semillaAleatoria = semilla;
  madresUniformes->setSemilla(semilla);
}

// The number kept in semillaAleatoria is base + indice cut to 32 bits; the generators are seeded
// with the result of semillaDerivada instead.
void TGlobs::sembrar(int32_t base, int64_t indice) {
  semillaAleatoria = static_cast<int32_t>(base + indice);
  madresUniformes->setSemilla(semillaDerivada(base, indice));
}

void TGlobs::sortearHorasDelPaso() {
  // Draws stay inside the step's hours even for a poste that rounds to no
  // hour of its own, since the drawn hours index per-hour arrays.
  const int32_t ultima = horasEnteras(horasDelPaso) - 1;
  horaSorteada = madreUniforme->sortearEntero(0, ultima);
  for (size_t j = 0; j < horaSorteadaPoste.size() && j < horasPorPoste.size(); ++j) {
    const int32_t b = primeraHoraDePoste[j];
    // A poste of 30 hours that starts at 5 asks for a draw from 5 to 34. One with no hours asks
    // for b to b, so the generator is still called once for it.
    const int32_t h = madreUniforme->sortearEntero(b, std::max(b, b + horasPorPoste[j] - 1));
    // Needed when b lies past the end: postes of 1 and 0.3 hours round to 1 and 0 in a one-hour
    // step, so the second starts at 1 while the last hour is 0.
    horaSorteadaPoste[j] = std::clamp(h, 0, ultima);
  }
}

// Both ends of the range are cleared too, after cutting it to the size of each array. The signed
// 64-bit bound matters for an empty array: size − 1 is −1 and the loop does not run, where an
// unsigned bound would wrap.
void TGlobs::limpiarAuxiliaresRangoEstrellas(int32_t desde, int32_t hasta) {
  auto limpiar = [desde, hasta](auto& a) {
    const int64_t h = std::min<int64_t>(hasta, static_cast<int64_t>(a.size()) - 1);
    for (int64_t k = std::max(0, desde); k <= h; ++k) a[static_cast<size_t>(k)] = 0;
  };
  if (auxRActual)
    for (auto& a : *auxRActual) limpiar(a);
  if (auxIActual)
    for (auto& a : *auxIActual) limpiar(a);
}

// Swapping makes the current arrays the previous ones without copying their elements. What becomes
// current still holds older values, so it has to be cleared or overwritten before it is read.
void TGlobs::rotarAuxiliaresEstrellas() {
  std::swap(auxRActual, auxRAnterior);
  std::swap(auxIActual, auxIAnterior);
  std::swap(riesgoActual, riesgoAnterior);
}

namespace uglobs {
void registrarClases() { registrarClase<TGlobs>("TGlobs"); }
void finalizarClases() {}
}  // namespace uglobs

}  // namespace zelbar
