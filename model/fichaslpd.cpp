/*
 * Keeps a dated list of cards and tells the list's owner which card applies at a given date and
 * which comes next. A card with a period acts as a template: expandirFichas first drops earlier
 * copies, then has every original card either take part itself or add dated copies over the study
 * horizon, and finally sorts by date and layer. Date searches and chequeoFechas depend on that
 * sorted order. Preparar stores the setters through which card changes reach the owner, so it must
 * run before a card is activated. Rec, BeforeRead and AfterRead let texts from before version 147
 * load into the present period object.
 */
#include "model/fichaslpd.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/actualizadorfichas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TPeriodicidad

TPeriodicidad::TPeriodicidad() = default;

// The arguments do not follow the member order: durPeriodoEnHoras_ comes before ciclosOffset_ and
// both are NReal, so swapping them still compiles.
TPeriodicidad::TPeriodicidad(const TFecha& iniHorizonte_, const TFecha& finHorizonte_, int32_t ciclosOn_,
                             int32_t ciclosOff_, NReal durPeriodoEnHoras_, NReal ciclosOffset_, int32_t tipo_)
    : iniHorizonte(iniHorizonte_),
      finHorizonte(finHorizonte_),
      ciclosOffset(ciclosOffset_),
      ciclosOn(ciclosOn_),
      ciclosOff(ciclosOff_),
      durPeriodoEnHoras(durPeriodoEnHoras_),
      tipo(tipo_) {}

// Turns the period in hours into a whole number of calendar units, so that copies can move by real
// years or months. 8760 h with TP_ANIO is 0.9993 units and gives 1; 2191.455 h with TP_MES gives
// 3.
int32_t TPeriodicidad::duracionEnUnidadesCiclos() const {
  // Mean Gregorian lengths: 365.2425 days * 24 = 8765.82 h, and a twelfth of that for the month.
  // The table is indexed by tipo, so its order must match the TP_ constants.
  static constexpr NReal horasPorUnidad[] = {8765.82, 730.485, 168.0, 24.0};
  if (tipo < TP_ANIO || tipo > TP_DIA)
    throw std::runtime_error("TPeriodicidad.duracionEnUnidadesCiclos: tipo de periodicidad desconocido " +
                             std::to_string(tipo));
  return static_cast<int32_t>(std::nearbyint(durPeriodoEnHoras / horasPorUnidad[tipo]));
}

// ---------------------------------------------------------------------------
// TFichaLPD

TFichaLPD::TFichaLPD() = default;

TFichaLPD::TFichaLPD(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_)
    : fecha(fecha_), periodicidad(std::move(periodicidad_)) {
  capa = capa_;
}

TFichaLPD::~TFichaLPD() = default;

// The asterisk marks a card that still has its period. Expanded copies have lost theirs and show
// only the comma.
std::string TFichaLPD::InfoAdicional() const {
  return TCosa::InfoAdicional() + fecha.AsStr() + (periodicidad ? "*," : ",");
}

std::string TFichaLPD::InfoConFecha() const { return fecha.AsStr() + ": " + InfoAdicional(); }

void TFichaLPD::escribirCeldas(std::ostream&) const {}

namespace {

// Years and months move by the calendar, so the step in days varies and the day may be clamped to
// the month's length. The default branch serves TP_DIA: desplazarCiclos gets its unit count first,
// and that call throws for an unknown tipo.
void desplazarUnidades(TFecha& f, int32_t tipo, int32_t n) {
  switch (tipo) {
    case TP_ANIO:
      f.addAnios(n);
      break;
    case TP_MES:
      f.addMeses(n);
      break;
    case TP_SEMANA:
      f.addDias(7 * n);
      break;
    default:
      f.addDias(n);
      break;
  }
}

constexpr int64_t kMaxCopiasPeriodicas = 2000000;

// Converts a cycle index, throwing first when it does not fit, since casting an out-of-range
// double is undefined behaviour. The test is written as a negated range so that NaN, which fails
// both comparisons, is rejected too.
int32_t aInt32(double x, const char* que) {
  if (!(x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max()))
    throw std::runtime_error(std::string("TFichaLPD.expandirseEn: ") + que + " fuera de rango");
  return static_cast<int32_t>(x);
}

}  // namespace

// Moves this card's date by k periods and then by the period's offset. It dereferences
// periodicidad, so the card must still own one. With u = 3 months and k = 2 the first move is 6
// months.
void TFichaLPD::desplazarCiclos(int32_t k) {
  const TPeriodicidad& p = *periodicidad;
  const int32_t u = p.duracionEnUnidadesCiclos();
  desplazarUnidades(fecha, p.tipo, u * k);
  if (p.ciclosOffset != 0.0) {
    const NReal c = u * p.ciclosOffset;
    // Truncation goes toward zero, so whole part and remainder share a sign: c = -1.5 splits into
    // -1 and -0.5.
    desplazarUnidades(fecha, p.tipo, static_cast<int32_t>(std::trunc(c)));
    const NReal f = c - std::trunc(c);
    if (f != 0.0) fecha.dt += f * p.durPeriodoEnHoras / 24.0;
  }
}

// Makes the card ready for the schedule. Without a period the card itself takes part; with one,
// only its copies do, each a clone shifted by a whole number of periods k. Copies are added to
// lista unsorted, and the caller sorts afterwards.
void TFichaLPD::expandirseEn(TCatalogo* catalogo, int32_t idHilo, TFichasLPD& lista, const TFecha& fechaIni,
                             const TFecha& fechaFin) {
  if (!periodicidad) {
    participaEnActualizador = true;
    return;
  }
  participaEnActualizador = false;
  const TPeriodicidad& p = *periodicidad;
  if (p.durPeriodoEnHoras == 0.0)
    throw std::runtime_error(
        "TFichaLPD.expandirseEn .. durPeriodoEnHoras = 0. No puede especifiar fichas periódicas con período CERO");
  if (p.durPeriodoEnHoras < 0.0)
    throw std::runtime_error(
        "TFichaLPD.expandirseEn .. durPeriodoEnHoras < 0. El período de una ficha periódica "
        "debe ser positivo");
  // One full pattern is ciclosOn periods with a card followed by ciclosOff without. The sum must
  // be positive because it is the divisor of the modulo below.
  const int32_t nCiclo = p.ciclosOn + p.ciclosOff;
  if (p.ciclosOn < 0 || p.ciclosOff < 0 || nCiclo <= 0)
    throw std::runtime_error("TFichaLPD.expandirseEn .. ciclosOn = " + std::to_string(p.ciclosOn) +
                             ", ciclosOff = " + std::to_string(p.ciclosOff) +
                             ". Los ciclos no pueden ser negativos y deben sumar al menos 1");

  // Period in days, the unit of TFecha.dt.
  const double P = p.durPeriodoEnHoras / 24.0;
  double ini, fin;
  // A horizon date of 0 means no limit. The window then reaches one period and half a day beyond
  // the study dates, so that a copy dated before the start and another after the end can be
  // included. A horizon limit that falls inside the study dates is used as it stands.
  if (p.iniHorizonte.dt == 0.0)
    ini = fechaIni.dt - P - 0.5;
  else if (p.iniHorizonte.dt >= fechaIni.dt)
    ini = p.iniHorizonte.dt;
  else
    ini = std::max(p.iniHorizonte.dt, fechaIni.dt - P - 0.5);
  if (p.finHorizonte.dt == 0.0)
    fin = fechaFin.dt + P + 0.5;
  else if (p.finHorizonte.dt <= fechaFin.dt)
    fin = p.finHorizonte.dt;
  else
    fin = std::min(p.finHorizonte.dt, fechaFin.dt + P + 0.5);

  // The range of k is estimated with the mean length P, while desplazarCiclos dates the copies by
  // calendar units, so the two can differ by a few days for months and years.
  const double origen = fecha.dt + p.ciclosOffset * P;
  // The 0.001 keeps a copy that misses the start only by rounding: a quotient of 3.0004 gives k =
  // 3, not 4. Example with P = 7, origen = 100 and study days 200 to 220 without horizon limits:
  // ini = 192.5 and fin = 227.5 give k = 14 to 18, that is days 198 to 226.
  const int32_t kIni = aInt32(std::ceil((ini - origen) / P - 0.001), "kIni");
  const int32_t kFin = aInt32(std::floor((fin - origen) / P), "kFin");
  // A period far too short for the horizon would clone until memory runs out.
  if (int64_t(kFin) - int64_t(kIni) + 1 > kMaxCopiasPeriodicas)
    throw std::runtime_error("TFichaLPD.expandirseEn .. durPeriodoEnHoras = " + FloatToStr(p.durPeriodoEnHoras) +
                             " da " + std::to_string(int64_t(kFin) - int64_t(kIni) + 1) +
                             " copias en el horizonte; el máximo es " + std::to_string(kMaxCopiasPeriodicas));

  // k is 64 bits wide so that ++k cannot overflow when kFin is the largest int32. If kFin is below
  // kIni, no copy is made.
  for (int64_t k = kIni; k <= kFin; ++k) {
    // With ciclosOn = 2 and ciclosOff = 1, k = 3 and 4 give copies and k = 5 is skipped. k is
    // negative for periods before the card's own date, hence a modulo that never goes below zero.
    if (modNoNegativo(static_cast<int32_t>(k), nCiclo) >= p.ciclosOn) continue;
    std::unique_ptr<TCosa> c = Clonar(catalogo, idHilo);
    auto* copia = dynamic_cast<TFichaLPD*>(c.get());
    if (copia == nullptr) throw std::runtime_error("TFichaLPD.expandirseEn: la copia no es una ficha");
    // The text round trip may have rounded the date.
    copia->fecha.dt = fecha.dt;
    // Each copy is shifted from the original date, not from the previous copy, so clamping does
    // not build up: monthly from 31 January, k = 1 falls at the end of February and k = 2 on 31
    // March. The shift reads the copy's period, so it must come before the reset.
    copia->desplazarCiclos(static_cast<int32_t>(k));
    copia->periodicidad.reset();
    // This mark is what quitarExpandidas uses to drop the copy and WriteToText to leave it out.
    copia->expandida = true;
    copia->participaEnActualizador = true;
    // Until here c owns the copy, so an exception in the steps above frees it. The release avoids
    // two owners of the same object.
    c.release();
    lista.Add(std::unique_ptr<TCosa>(copia));
  }
}

// ---------------------------------------------------------------------------
// TFichasLPD

TFichasLPD::TFichasLPD() = default;

// Ensures the owner has a list and ties it to that owner. An existing list keeps its cards, but
// its owner and card class are set again in either case.
void TFichasLPD::adoptar(std::unique_ptr<TFichasLPD>& lista, TCosaConNombre* propietario,
                         const std::string& claseFicha) {
  if (!lista) lista = std::make_unique<TFichasLPD>(0, "lpd", propietario, claseFicha);
  lista->propietario = propietario;
  lista->claseFicha = claseFicha;
}

TFichasLPD::TFichasLPD(int32_t capa_, const std::string& nombre_, TCosaConNombre* propietario_,
                       const std::string& claseFicha_)
    : TListaDeCosas(capa_, nombre_), propietario(propietario_), claseFicha(claseFicha_) {}

// Rebuilds the copies for the horizon of the current state. It can be called again after a change
// of state, because the old copies are removed first; pointers and indexes to them are then no
// longer valid.
void TFichasLPD::expandirFichas(TCatalogo* catalogo, const TGlobs* globs) {
  if (globs == nullptr) throw std::runtime_error("Llamó expandirFichas(globs = nil )");
  const TFecha *ini, *fin;
  switch (globs->estado) {
    case CES_SIN_PREPARAR:
      // Before preparation the horizon spans both optimisation and simulation: the earlier start
      // and the later end.
      ini = globs->fechaIniOpt.dt <= globs->fechaIniSim.dt ? &globs->fechaIniOpt : &globs->fechaIniSim;
      fin = globs->fechaFinOpt.dt >= globs->fechaFinSim.dt ? &globs->fechaFinOpt : &globs->fechaFinSim;
      break;
    case CES_OPTIMIZANDO:
      ini = &globs->fechaIniOpt;
      fin = &globs->fechaFinOpt;
      break;
    case CES_SIMULANDO:
      ini = &globs->fechaIniSim;
      fin = &globs->fechaFinSim;
      break;
    default:
      throw EEstadoIncorrecto("TFichasLPD.expandirFichas en estado:" +
                              std::to_string(static_cast<int32_t>(globs->estado)));
  }
  // Copies the horizon: expanding cards must not see it move.
  const TFecha fechaIni = *ini, fechaFin = *fin;
  quitarExpandidas();
  // The count is taken before any copy is added, so the loop visits original cards only.
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) getItem(i)->expandirseEn(catalogo, globs->idHilo, *this, fechaIni, fechaFin);
  ordenar();
}

// A null owner keeps the present one. Both change callbacks are cleared, so they have to be set
// after this call, as PrepararConProcCambio does with proc.
void TFichasLPD::Preparar(TCosaConNombre* propietario_, TActualizadorFichasLPD& actualizador, TSetFicha fichaActiva,
                          TSetFicha fichaSiguiente) {
  setFichaActiva = std::move(fichaActiva);
  setFichaSiguiente = std::move(fichaSiguiente);
  if (propietario_ != nullptr) propietario = propietario_;
  actualizador.registrar(*this);
  procCambioFicha = nullptr;
  callbackCambioFicha = nullptr;
}

void TFichasLPD::PrepararConProcCambio(TCosaConNombre* propietario_, TActualizadorFichasLPD& actualizador,
                                       TSetFicha fichaActiva, TSetFicha fichaSiguiente,
                                       std::function<void(TCosaConNombre&)> proc) {
  Preparar(propietario_, actualizador, std::move(fichaActiva), std::move(fichaSiguiente));
  procCambioFicha = std::move(proc);
}

// Finds the current and next card for t, walking from kInicio so that nearby searches are short;
// the list must be sorted. Returns -1 when t precedes the first card or the list is empty, 0 when
// there is a next card, and 1 past the last. With cards at 10, 20 and 30 and kInicio = 0, t = 25
// gives indexes 1 and 2 with 0; t = 35 gives index 2 twice with 1; t = 5 gives index 0 twice with
// -1.
int TFichasLPD::buscarFichas(int32_t& kActual, int32_t& kSiguiente, TFichaLPD*& fichaActual, TFichaLPD*& fichaSiguiente,
                             int32_t kInicio, double t) const {
  const int32_t n = Count();
  if (n == 0) {
    kActual = kSiguiente = 0;
    fichaActual = fichaSiguiente = nullptr;
    return -1;
  }
  // An index out of range, such as -1, means searching from the first card.
  if (kInicio < 0 || kInicio >= n) kInicio = 0;
  kActual = kInicio;
  fichaActual = getItem(kActual);
  if (t >= fichaActual->fecha.dt) {
    // Forward: a card dated exactly t stays the next card.
    kSiguiente = kActual + 1;
    while (kSiguiente < n) {
      fichaSiguiente = getItem(kSiguiente);
      if (!(t > fichaSiguiente->fecha.dt)) return 0;
      kActual = kSiguiente;
      fichaActual = fichaSiguiente;
      ++kSiguiente;
    }
    kSiguiente = kActual;
    fichaSiguiente = fichaActual;
    return 1;
  }
  // Backward: the first card dated at or before t becomes current.
  while (kActual > 0 && getItem(kActual)->fecha.dt > t) --kActual;
  if (getItem(kActual)->fecha.dt <= t) {
    fichaActual = getItem(kActual);
    kSiguiente = kActual + 1;
    // The next index exists: this branch has stepped back at least once from a valid kInicio.
    fichaSiguiente = getItem(kSiguiente);
    return 0;
  }
  kActual = kSiguiente = 0;
  fichaActual = fichaSiguiente = getItem(0);
  return -1;
}

void TFichasLPD::notificarCambio() {
  if (procCambioFicha && propietario != nullptr) procCambioFicha(*propietario);
  if (callbackCambioFicha) callbackCambioFicha();
}

// With a setter for the next card, a date before the first card leaves no active card and
// announces the first as next. Without that setter, the first card becomes active even before its
// date. After the last card the next one is null.
void TFichasLPD::fijarFichaActivaEnFecha(const TFecha& fecha) {
  if (!setFichaActiva) return;
  int32_t kA, kS;
  TFichaLPD *fA, *fS;
  const int r = buscarFichasEnFecha(kA, kS, fA, fS, fecha, -1);
  if (setFichaSiguiente) {
    if (r < 0) {
      setFichaActiva(nullptr);
      setFichaSiguiente(fA);
    } else {
      setFichaActiva(fA);
      setFichaSiguiente(r == 0 ? fS : nullptr);
    }
  } else {
    setFichaActiva(fA);
  }
  notificarCambio();
}

// Activates card i directly, without looking at dates. The index must be valid and setFichaActiva
// must have been set.
void TFichasLPD::activarFicha(int32_t i) {
  setFichaActiva(getItem(i));
  if (setFichaSiguiente) setFichaSiguiente(i + 1 < Count() ? getItem(i + 1) : nullptr);
  notificarCambio();
}

// Either throws or returns true. It takes the first and last items as the earliest and latest, so
// the list must be sorted. Dates compare with a one-minute tolerance: a first card 30 seconds
// after the start is accepted.
bool TFichasLPD::chequeoFechas(const TFecha& fechaIni, const TFecha& fechaFin) const {
  if (propietario == nullptr) throw std::runtime_error("Error!! Propietario=NIL en TFichasLPD.chequeoFechas ");
  if (Count() == 0) throw std::runtime_error("El actor " + propietario->ClaseNombre() + " no tiene fichas.");
  if (!setFichaActiva) throw std::runtime_error("La ficha inicial es vacia en el actor " + propietario->nombre);
  if (fechaIni.comparar(getItem(0)->fecha) < 0)
    throw std::runtime_error("No hay una ficha con fecha anterior a la fecha de inicio en el actor " +
                             propietario->nombre);
  // Only owners that receive the next card need one dated at or after the end.
  if (setFichaSiguiente && getItem(Count() - 1)->fecha.comparar(fechaFin) < 0)
    throw std::runtime_error("No hay una ficha con fecha posterior a la fecha de fin en el actor " +
                             propietario->nombre);
  return true;
}

// A null item fails the cast as well and is reported as NIL. The static_casts to TFichaLPD in this
// class rely on the list holding nothing but cards.
void TFichasLPD::verificarItem(const TCosa* cosa, const char* operacion) const {
  if (dynamic_cast<const TFichaLPD*>(cosa) != nullptr) return;
  throw std::runtime_error("TFichasLPD." + std::string(operacion) + ": la lista " +
                           (nombre.empty() ? std::string() : nombre + " ") + "solo admite fichas (llegó " +
                           (cosa ? cosa->ClassName() : std::string("NIL")) + ")");
}

// Leaves only the original cards, none of them taking part until expandirseEn decides again.
void TFichasLPD::quitarExpandidas() {
  std::erase_if(items, [](const std::unique_ptr<TCosa>& c) { return static_cast<TFichaLPD*>(c.get())->expandida; });
  for (auto& c : items) static_cast<TFichaLPD*>(c.get())->participaEnActualizador = false;
  huboCambio();
}

void TFichasLPD::ordenar() {
  huboCambio();
  // Cards equal in date (to the minute) and layer keep their list order, so
  // the same scenario always gives the same order.
  ordenarEstable(items, [](const std::unique_ptr<TCosa>& a, const std::unique_ptr<TCosa>& b) {
    const auto* fa = static_cast<const TFichaLPD*>(a.get());
    const auto* fb = static_cast<const TFichaLPD*>(b.get());
    const int c = fa->fecha.comparar(fb->fecha);
    // At equal dates the lower layer goes first, so a search past that date ends on the higher
    // one: with layers 0 and 2 both at day 10, t = 11 makes the card of layer 2 current.
    return c < 0 || (c == 0 && fa->capa < fb->capa);
  });
}

void TFichasLPD::WriteToText(TArchiTexto& archivo) const {
  // The copies are not written, but the list keeps them: the card schedule
  // may hold their dates and indexes.
  std::vector<const TCosa*> originales;
  originales.reserve(items.size());
  for (const auto& c : items)
    if (!static_cast<const TFichaLPD*>(c.get())->expandida) originales.push_back(c.get());
  escribirItems(archivo, originales);
}

// ---------------------------------------------------------------------------
// Fields

void TPeriodicidad::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("iniHorizonte", iniHorizonte, 147, 0, "0");
  r.addCampoDef("finHorizonte", finHorizonte, 147, 0, "0");
  r.addCampoDef("ciclosOffset", ciclosOffset, 147, 0, "0.0");
  r.addCampoDef("ciclosOn", ciclosOn, 147, 0, "0");
  r.addCampoDef("ciclosOff", ciclosOff, 147, 0, "0");
  r.addCampoDef("durPeriodoEnHoras", durPeriodoEnHoras, 147, 0, "0.0");
  r.addCampoDef("tipo", tipo, 147, 0, "0");
}

// Describes two layouts of the period: up to version 147 as loose fields, read into aux and tied
// to esPeriodica, and from 147 on as one periodicidad object.
void TFichaLPD::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("fecha", fecha, 0, 0, "0");
  r.addCampoDef("expandida", expandida, 0, 0, "F");
  r.addCampoDef("esPeriodica", aux.esPeriodica, 0, 147, "F");
  r.addCampoDef("iniHorizonte", aux.iniHorizonte, 0, 147, "", &aux.esPeriodica);
  r.addCampoDef("finHorizonte", aux.finHorizonte, 0, 147, "", &aux.esPeriodica);
  r.addCampoDef("offset", aux.offset, 0, 147, "0", &aux.esPeriodica);
  r.addCampoDef("ciclosOn", aux.ciclosOn, 0, 147, "0", &aux.esPeriodica);
  r.addCampoDef("ciclosOff", aux.ciclosOff, 0, 147, "0", &aux.esPeriodica);
  r.addCampoDef("durPeriodoEnHoras", aux.durPeriodoEnHoras, 0, 147, "0.0", &aux.esPeriodica);
  r.addCampoDef("tipo", aux.tipo, 0, 147, "0", &aux.esPeriodica);
  r.addCampoDef("periodicidad", periodicidad, 147, 0, "");
}

// Clears aux so that period fields left from an earlier read cannot reach this card.
void TFichaLPD::BeforeRead(int32_t version, int32_t idHilo) {
  TCosa::BeforeRead(version, idHilo);
  aux = TFichaLPD_auxRec{};
}

// For versions below 147, builds the period from the loose fields, or removes any existing one if
// the card was not periodic. From 147 on, periodicidad stays as it was read. In both cases aux is
// emptied at the end, as it only serves during reading.
void TFichaLPD::AfterRead(int32_t version, int32_t idHilo) {
  TCosa::AfterRead(version, idHilo);
  if (version < 147) {
    if (aux.esPeriodica)
      periodicidad = std::make_unique<TPeriodicidad>(aux.iniHorizonte, aux.finHorizonte, aux.ciclosOn, aux.ciclosOff,
                                                     aux.durPeriodoEnHoras, aux.offset, aux.tipo);
    else
      periodicidad.reset();
  }
  aux = TFichaLPD_auxRec{};
}

namespace ufichaslpd {
void registrarClases() {
  registrarClase<TPeriodicidad>("TPeriodicidad");
  registrarClase<TFichasLPD>("TFichasLPD");
}
void finalizarClases() {}
}  // namespace ufichaslpd

}  // namespace zelbar
