/*
 * Drives one load-flow case held in a room: it reads the network, builds and solves the equations,
 * shares zone loads, totals flows between zones and writes text reports. The constructor reads,
 * prepararSistema builds the equations, and a resolver call then iterates and copies the voltages
 * back into the numbered buses. To apply new zone loads, calcularFactoresDeCarga comes first, then
 * limpiarCargas and repartirCargaZonas, because the shares derive from the loads that the clearing
 * sets to zero. Zone matrices are indexed by position in the room's zone list, not by zone number.
 */
#include "loadflow/flucar.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <numbers>
#include <stdexcept>

#include "numerics/complejos.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

TFlucar::TFlucar(const std::string& archivo, std::ostream& consola) : sala(std::make_unique<TSalaFlucar>(consola)) {
  sala->leerArchivoRaw(archivo);
  barraSlack = sala->barraSlack;
  sala->usarTaps = false;
}

TFlucar::TFlucar(std::istream& f, const std::string& nombre, std::ostream& consola, TProcTexto advertencia)
    : sala(std::make_unique<TSalaFlucar>(consola)) {
  // Set before the read, so that warnings raised while parsing can already reach it.
  sala->advertencia = std::move(advertencia);
  sala->leerRaw(f, nombre);
  barraSlack = sala->barraSlack;
  sala->usarTaps = false;
}

// Must run after construction and before resolver or arranquePlano, which throw while the room has
// no problem. Numbering goes first because the later steps work on bus positions.
void TFlucar::prepararSistema() {
  sala->numerarBarras();
  sala->cargarAdmitancias();
  sala->plantearEcuaciones();
}

// A negative mismatch bound switches off the MW check after the iteration, leaving the solver's
// own tolerance as the criterion.
bool TFlucar::resolver(NReal tol) { return resolverHasta(tol, -1); }

bool TFlucar::resolverConDesbalance(NReal desbalance) {
  // The solver's error is the sum of squared per-unit residuals: below the
  // square of the per-unit bound, every residual is below it.
  const NReal pu = desbalance / sala->SBASE;
  // With a base of 100 and a bound of 1 MW, pu is 0.01 and the tolerance 0.0001. The bound is also
  // passed on in MW, so the finished solution is measured against it directly.
  return resolverHasta(pu * pu, desbalance);
}

bool TFlucar::resolverHasta(NReal tol, NReal desbalance) {
  TSalaFlucar& s = *sala;
  if (!s.problema) throw EEstadoIncorrecto("TFlucar.resolver: el caso no tiene ecuaciones (falta prepararSistema)");
  TProblemaCPX& p = *s.problema;
  TResultadoFlucar& r = resultado;
  // N is negative when the slack was not numbered, which counts as having none.
  if (barraSlack == nullptr || barraSlack->N < 0) {
    // Without a slack the balances cannot all hold: no step is tried.
    r = TResultadoFlucar{};
    r.textoError = "la red no tiene barra slack (IDE 3) en servicio";
    informeConvergencia();
    return false;
  }
  r.convergio = p.resolver(kMaxIteracionesFlucar, r.err, r.nIter, tol, *s.consola);

  constexpr NReal aGrados = 180.0 / std::numbers::pi;
  for (int32_t k = 1; k <= s.nBarras; ++k) {
    TRaw_Bus& b = *s.barrasNumeradas[k - 1];
    NReal m = p.parte(k, 1), theta = p.parte(k, 2);
    // The iteration may end on a negative modulus, which is the same phasor turned by half a
    // circle: -0.98 at 0.1 rad becomes 0.98 at 3.2416 rad, stored as about 185.7 degrees. Angles
    // are not wrapped. These are local copies, so the problem's own unknowns keep their sign.
    if (m < 0) {
      m = -m;
      theta += std::numbers::pi;
    }
    b.VM = m;
    b.VA = theta * aGrados;
  }
  // Measured even when the iteration failed, so the result also tells how far off the last point
  // was and at which bus.
  medirDesbalances();
  // Written as a negated "within bounds" so that a NaN mismatch, for which every comparison is
  // false, counts as not converged.
  if (r.convergio && desbalance >= 0 && !(r.desbalanceMaxP <= desbalance && r.desbalanceMaxQ <= desbalance)) {
    r.convergio = false;
    r.textoError = "desbalance de " + FloatToStr(std::max(r.desbalanceMaxP, r.desbalanceMaxQ)) + " MW/Mvar, más que " +
                   FloatToStr(desbalance);
    informeConvergencia();
    return false;
  }

  if (r.convergio) {
    r.textoError.clear();
  } else {
    p.textoError(r.textoError);
    informeConvergencia();
  }
  return r.convergio;
}

// Evaluates the residual of every numbered bus at the problem's unknowns, not at the stored VM and
// VA, and scales it to MW and Mvar. The active and reactive maxima are tracked apart and may
// belong to different buses. The first bus is taken unconditionally, so a perfectly balanced
// network still names a real bus; with no buses, the values and bus numbers stay 0.
void TFlucar::medirDesbalances() {
  TSalaFlucar& s = *sala;
  TResultadoFlucar& r = resultado;
  r.desbalanceMaxP = r.desbalanceMaxQ = 0;
  r.barraDesbalanceMaxP = r.barraDesbalanceMaxQ = 0;
  for (int32_t k = 1; k <= s.nBarras; ++k) {
    const NComplex f = s.residuoBarra(k, s.problema->x);
    const NReal dp = std::fabs(f.r) * s.SBASE, dq = std::fabs(f.i) * s.SBASE;
    const int32_t numero = s.barrasNumeradas[k - 1]->I;
    // A NaN, once met, stays as the largest mismatch, so a diverged
    // solution shows.
    if (k == 1 || (!std::isnan(r.desbalanceMaxP) && !(dp <= r.desbalanceMaxP))) {
      r.desbalanceMaxP = dp;
      r.barraDesbalanceMaxP = numero;
    }
    if (k == 1 || (!std::isnan(r.desbalanceMaxQ) && !(dq <= r.desbalanceMaxQ))) {
      r.desbalanceMaxQ = dq;
      r.barraDesbalanceMaxQ = numero;
    }
  }
}

void TFlucar::informeConvergencia() {
  std::ostream& os = *sala->consola;
  os << "No CONVERGIO " << resultado.textoError << '\n';
  // The pause callback is optional. The flush makes the message visible before the callback can
  // wait for the user.
  if (pausa) {
    os.flush();
    pausa(".... PRESINE ENTER PARA CONTINUAR....");
  }
  os << "Nro de iteraciones  " << resultado.nIter << '\n';
}

void TFlucar::arranquePlano() {
  if (!sala->problema) throw EEstadoIncorrecto("TFlucar.arranquePlano: el caso no tiene ecuaciones");
  sala->declararTensiones(true);
}

// Needed before repartirCargaZonas, which adds to the loads instead of replacing them. The
// fractions and Q/P ratios are left intact. Loads outside the scaling are cleared too, and
// repartirCargaZonas does not restore them.
void TFlucar::limpiarCargas() {
  for (TRaw_Load* c : sala->cargas) {
    c->PL = 0;
    c->QL = 0;
  }
}

// Turns a zone number into its zero-based position in the zone list, the index used by the
// matrices and cargaEscalable_. The first match wins, and an unknown number throws.
int32_t TFlucar::indiceZona(int32_t numero) const {
  const auto& z = sala->zonas;
  for (size_t k = 0; k < z.size(); ++k)
    if (z[k]->I == numero) return static_cast<int32_t>(k);
  throw std::runtime_error("No encontré la zona: " + std::to_string(numero));
}

// Returns null both for an unknown number and for a bus left without a position, so callers get
// just buses that take part in the equations.
TRaw_Bus* TFlucar::barraPorNumero(int32_t numero) const {
  TRaw_Bus* b = sala->barraDeNumero(numero);
  return b != nullptr && b->N >= 0 ? b : nullptr;
}

// ---------------------------------------------------------------------------
// Zones

NReal TMatrizZonas::maximo() const {
  // Starting from 0 means an empty or wholly negative matrix gives 0.
  NReal m = 0;
  for (NReal x : v_) m = std::max(m, x);
  return m;
}

namespace {

// The zone of a bound bus (merged buses followed).
int32_t zonaBarra(const TBarra* b) { return static_cast<const TRaw_Bus*>(b)->ZONE; }

}  // namespace

// Gives zone positions, not numbers. When it returns false for an inactive element, zA and zB are
// untouched and must not be used.
bool TFlucar::zonasDe(const TActorBiBarra& e, int32_t& zA, int32_t& zB) const {
  if (!e.activo()) return false;
  zA = indiceZona(zonaBarra(e.barraA));
  zB = indiceZona(zonaBarra(e.barraB));
  return true;
}

// The element is assigned to the zones of its first two buses; the third has no part in the pair.
bool TFlucar::zonasDe(const TActorTriBarra& e, int32_t& zA, int32_t& zB) const {
  if (!e.activo()) return false;
  zA = indiceZona(zonaBarra(e.barraA));
  zB = indiceZona(zonaBarra(e.barraB));
  return true;
}

// Needs two passes, since a share can be computed just when its zone's total is complete. Scalable
// loads of 30 and 10 MW in one zone give a total of 40 and fractions 0.75 and 0.25. Loads that are
// not scalable keep the fraction they had.
void TFlucar::calcularFactoresDeCarga() {
  cargaEscalable_.assign(sala->zonas.size(), 0.0);
  const auto escalable = [](const TRaw_Load& c) { return c.SCALE == 1 && c.STATUS == 1; };
  for (const TRaw_Load* c : sala->cargas)
    if (escalable(*c)) cargaEscalable_[static_cast<size_t>(indiceZona(c->ZONE))] += c->PL;
  for (TRaw_Load* c : sala->cargas) {
    if (!escalable(*c)) continue;
    const NReal total = cargaEscalable_[static_cast<size_t>(indiceZona(c->ZONE))];
    // The test on the total also prevents a division by zero when a zone's scalable loads add up
    // to nothing.
    c->fraccion = c->PL < 0 || total <= 0 ? 0.0 : c->PL / total;
  }
}

// cargaZona is indexed by zone position and must have an entry for every zone that has scalable
// loads, as its size is not checked.
void TFlucar::repartirCargaZonas(const std::vector<NReal>& cargaZona) {
  const auto& zonas = sala->zonas;
  const auto& cargas = sala->cargas;
  for (size_t i = 0; i < cargas.size(); ++i) {
    TRaw_Load& c = *cargas[i];
    size_t z = 0;
    while (z < zonas.size() && zonas[z]->I != c.ZONE) ++z;
    // The zone is looked up before the scaling test, so even a load that would be skipped must
    // name a known zone. A throw here leaves the earlier loads already changed.
    if (z == zonas.size())
      throw std::runtime_error("No encontré la zona para la carga: " + std::to_string(c.I) +
                               " i: " + std::to_string(i) + ", Zona: " + std::to_string(c.ZONE));
    if (c.SCALE != 1 || c.STATUS != 1) continue;
    // The zone value is negative for consumption, hence the sign change: -80 with a fraction of
    // 0.75 adds 60 MW, and a Q/P ratio of 0.3 adds 18 Mvar with it.
    const NReal p = -cargaZona[z] * c.fraccion;
    c.PL += p;
    c.QL += p * c.relacionQP;
  }
}

// Takes zone numbers, unlike the matrices, and the order of the two does not matter. Equal numbers
// give the total rating inside that zone.
NReal TFlucar::capacidadEntreZonas(int32_t zonaA, int32_t zonaB) const {
  const auto entre = [&](const auto& e) {
    if (!e.activo()) return false;
    const int32_t a = zonaBarra(e.barraA), b = zonaBarra(e.barraB);
    return (a == zonaA && b == zonaB) || (a == zonaB && b == zonaA);
  };
  NReal c = 0;
  for (const TRaw_Branch* l : sala->lineas)
    if (entre(*l)) c += l->RATEA;
  for (const TRaw_TransformerAdjust* t : sala->trafos)
    if (entre(*t)) c += t->RATA1;
  return c;
}

// SA and SB are the powers entering the element at each end, so what arrives at B is -SB. With a
// base of 100, SA.r = 0.5 and SB.r = -0.48 add 50 MW sent and 48 received, the difference being
// losses. The cell follows the element's own end order, not the direction of flow, so a reverse
// flow adds negative values.
void TFlucar::flujosEntreZonas(TMatrizZonas& enviado, TMatrizZonas& recibido) const {
  enviado.llenar(0);
  recibido.llenar(0);
  const NReal base = sala->SBASE;
  const auto sumar = [&](const auto& e) {
    int32_t zA = 0, zB = 0;
    if (!zonasDe(e, zA, zB) || zA == zB) return;
    const TFlujosRama f = e.flujos();
    enviado(zA, zB) += f.SA.r * base;
    recibido(zA, zB) += -f.SB.r * base;
  };
  for (const TRaw_Branch* l : sala->lineas) sumar(*l);
  for (const TRaw_TransformerAdjust* t : sala->trafos) sumar(*t);
}

void TFlucar::analizarSobrecargas(TMatrizZonas& capacidad, TMatrizZonas& sobrecarga) {
  const int32_t n = nZonas();
  // The work matrices are kept between calls and rebuilt just when the number of zones changes;
  // their contents are refilled every time.
  if (factor_.n() != n) {
    factor_ = TMatrizZonas(n);
    cuenta_ = TMatrizZonas(n);
  }
  capacidad.llenar(0);
  sobrecarga.llenar(0);
  factor_.llenar(1);
  cuenta_.llenar(0);
  // Counting the links in both directions must finish before the analysis, which lowers the
  // capacity of a pair only when it has more than one link.
  const auto contar = [&](const auto& e) {
    int32_t zA = 0, zB = 0;
    if (!zonasDe(e, zA, zB)) return;
    cuenta_(zA, zB) += 1;
    cuenta_(zB, zA) += 1;
  };
  for (const TRaw_Branch* l : sala->lineas) contar(*l);
  for (const TRaw_TransformerAdjust* t : sala->trafos) contar(*t);

  const NReal base = sala->SBASE;
  const auto analizar = [&](const auto& e, NReal rating) {
    int32_t zA = 0, zB = 0;
    if (!zonasDe(e, zA, zB) || zA == zB) return;
    const TFlujosRama f = e.flujos();
    // The pair in the direction of flow and the power entering the element.
    int32_t de = zA, a = zB;
    NReal p = std::fabs(f.SA.r) * base;
    // Zero and NaN flows also take this branch and are booked from B to A.
    if (!(f.SA.r > 0)) {
      de = zB;
      a = zA;
      p = std::fabs(f.SB.r) * base;
    }
    const NReal d = p - rating;
    if (d > 0) {
      // For two parallel lines rated 100 that carry 125 and 80 MW the same way, the factor becomes
      // 100 / 125 = 0.8 and the overload 25. The summed capacity of 200 ends as 160. Several
      // overloaded links multiply their factors.
      if (cuenta_(de, a) > 1) factor_(de, a) *= rating / p;
      sobrecarga(de, a) += d;
    }
    // Booked just in the direction of the present flow, so a parallel link flowing the other way
    // counts in the opposite cell.
    capacidad(de, a) += rating;
  };
  for (const TRaw_Branch* l : sala->lineas) analizar(*l, l->RATEA);
  for (const TRaw_TransformerAdjust* t : sala->trafos) analizar(*t, t->RATA1);

  // Applied after all ratings are summed, so the result does not depend on the order of the
  // elements.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (cuenta_(i, j) > 1) capacidad(i, j) *= factor_(i, j);
}

// ---------------------------------------------------------------------------
// Reports

namespace {

constexpr char kTab = '\t';

const char* textoBool(bool b) { return b ? "TRUE" : "FALSE"; }

std::string f32(NReal x) { return formatoAncho(x, 3, 2); }

}  // namespace

// Binary mode keeps line ends as plain \n, and the classic locale fixes the decimal point and
// avoids digit grouping whatever the global locale is. The caller's mode decides between
// truncating and appending.
std::ofstream crearInforme(const std::string& ruta, std::ios::openmode modo) {
  std::ofstream f(ruta, modo | std::ios::binary);
  if (!f) throw std::runtime_error("TFlucar: no pude crear el archivo " + ruta);
  f.imbue(std::locale::classic());
  return f;
}

void cerrarInforme(std::ofstream& f, const std::string& ruta) {
  // Closing flushes the buffer, so a write error such as a full disk may appear only now; the
  // state is tested afterwards for that reason.
  f.close();
  if (!f) throw std::runtime_error("TFlucar: no pude escribir el archivo " + ruta);
}

std::string TFlucar::nombreBarra(int32_t numero) const {
  const TRaw_Bus* b = barraPorNumero(numero);
  return b != nullptr ? b->NAME : std::to_string(numero);
}

namespace {

// The load and generator sections of the case listings, each after sep.
void cargasYGeneradores(std::ostream& f, const TSalaFlucar& s, const char* sep) {
  // The separator is a parameter because the two listings differ: escribirCaso puts an empty line
  // before each heading, escribirFlujos a line holding one space.
  f << sep << "Numero cargas: " << s.cargas.size() << '\n';
  for (const TRaw_Load* c : s.cargas)
    f << c->I << kTab << c->ID << kTab << c->ZONE << kTab << f32(c->PL) << kTab << f32(c->QL) << kTab << c->STATUS
      << kTab << c->SCALE << kTab << f32(c->fraccion) << '\n';
  f << sep << "Numero Generadores: " << s.generadores.size() << '\n';
  for (const TRaw_Generator* g : s.generadores)
    f << g->I << kTab << g->ID << kTab << (g->barra != nullptr ? static_cast<const TRaw_Bus*>(g->barra)->I : g->I)
      << kTab << f32(g->PG) << kTab << f32(g->QG) << kTab << g->STAT << '\n';
}

// The flows of an element, none when a bus is missing (bus 0).
template <class E>
TFlujosRama flujosDe(const E& e) {
  return e.barraA != nullptr && e.barraB != nullptr ? e.flujos() : TFlujosRama{};
}

}  // namespace

// Lists the case without voltages or flows, so it needs the buses numbered but not a solution.
void TFlucar::escribirCaso(const std::string& ruta) const {
  std::ofstream f = crearInforme(ruta, std::ios::out | std::ios::trunc);
  const TSalaFlucar& s = *sala;
  f << "Numero Barras: " << s.barrasNumeradas.size() << '\n';
  for (const TRaw_Bus* b : s.barrasNumeradas)
    f << b->I << kTab << b->NAME << kTab << b->ZONE << kTab << b->IDE << kTab << textoBool(b->fusionada) << '\n';
  cargasYGeneradores(f, s, "\n");
  cerrarInforme(f, ruta);
}

namespace {

// One line or transformer as the flow reports list it, after its prefix.
void lineaDeRama(std::ostream& f, const TFlucar& caso, const TRaw_Branch& l, NReal base) {
  const TFlujosRama r = flujosDe(l);
  // The doubled tab leaves an empty column before the circuit. The line break is left to the
  // caller.
  f << caso.nombreBarra(l.I) << kTab << caso.nombreBarra(l.J) << kTab << kTab << l.CKT << kTab << f32(r.SA.r * base)
    << kTab << f32(r.SB.r * base) << kTab << formatoAncho(l.RATEA, 3, 0);
}

void lineaDeTrafo(std::ostream& f, const TFlucar& caso, const TRaw_TransformerAdjust& t, NReal base) {
  const TFlujosRama r = flujosDe(t);
  f << caso.nombreBarra(t.I) << kTab << caso.nombreBarra(t.J) << kTab << f32(r.SA.r * base) << kTab
    << f32(r.SB.r * base) << kTab << formatoAncho(t.RATA1, 3, 0);
}

// |S| at either end above the rating (MVA); a rating of 0 is none.
bool sobrecargado(const TFlujosRama& r, NReal rating, NReal base) {
  // Compares apparent power, unlike analizarSobrecargas, which uses active power alone. With a
  // base of 100, 0.6 + 0.8i is 100 MVA and exceeds a rating of 90 although just 60 MW flow. Both
  // ends are tested because losses and reactive power make them differ.
  return rating != 0 && (complejoModulo(r.SA) * base > rating || complejoModulo(r.SB) * base > rating);
}

}  // namespace

// The voltages printed are those the last resolver call stored in the buses.
void TFlucar::escribirFlujos(const std::string& ruta) const {
  std::ofstream f = crearInforme(ruta, std::ios::out | std::ios::trunc);
  const TSalaFlucar& s = *sala;
  const NReal base = s.SBASE;
  f << "Numero Barras: " << s.barrasNumeradas.size() << '\n';
  for (const TRaw_Bus* b : s.barrasNumeradas)
    f << b->I << kTab << b->NAME << kTab << b->ZONE << kTab << b->IDE << kTab << formatoAncho(b->VM, 5, 5) << kTab
      << formatoAncho(b->VA, 5, 5) << '\n';
  cargasYGeneradores(f, s, " \n");
  f << " \n"
    << "FLUJO POR LAS LINEAS - FLUJO DE CARGAS \n";
  for (const TRaw_Branch* l : s.lineas) {
    lineaDeRama(f, *this, *l, base);
    f << '\n';
  }
  f << " \n"
    << "FLUJO POR LOS TRANSFORMADORES - FLUJO DE CARGAS \n";
  for (const TRaw_TransformerAdjust* t : s.trafos) {
    lineaDeTrafo(f, *this, *t, base);
    f << '\n';
  }
  cerrarInforme(f, ruta);
}

// Writes to a stream the caller keeps open, so the blocks of many steps can follow one another in
// a single log.
void TFlucar::escribirSobrecargas(std::ostream& f, int32_t kPaso, int32_t kCronica, int32_t poste, int32_t iter) const {
  const TSalaFlucar& s = *sala;
  const NReal base = s.SBASE;
  f << "Caso Paso: " << kPaso << " Cronica: " << kCronica << " Poste: " << poste << " Iter " << iter << '\n';
  f << kTab << "LOG DE TENSIONES FUERA DE RANGO EN BARRAS\n";
  const auto banda = [&](NReal kv, NReal vmin, NReal vmax) {
    for (const TRaw_Bus* b : s.barrasNumeradas) {
      // The nominal voltage must match exactly; buses at other levels are not checked.
      if (b->BASKV != kv) continue;
      const char* que = b->VM < vmin ? "INFERIOR A MIN  " : b->VM > vmax ? "SUPERIOR A MAX  " : nullptr;
      if (que == nullptr) continue;
      f << kTab << kTab << que << kTab << b->I << kTab << b->NAME << kTab << formatoAncho(b->VM * b->BASKV, 5, 5)
        << kTab << formatoAncho(b->VA, 5, 5) << '\n';
    }
  };
  // Limits are per unit of the nominal voltage: 475 to 525 kV here and 139.5 to 160.5 kV for the
  // next level. A 500 kV bus at 0.94 is listed with 470 kV.
  banda(500.0, 0.95, 1.05);
  banda(150.0, 0.93, 1.07);
  f << kTab << "SOBRECARGA POR LAS LINEAS\n";
  for (const TRaw_Branch* l : s.lineas) {
    if (!sobrecargado(flujosDe(*l), l->RATEA, base)) continue;
    f << kTab << kTab << "SOBRECARGA EN LINEA  " << kTab;
    lineaDeRama(f, *this, *l, base);
    f << '\n';
  }
  f << kTab << "SOBRECARGA POR LOS TRANSFORMADORES\n";
  for (const TRaw_TransformerAdjust* t : s.trafos) {
    if (!sobrecargado(flujosDe(*t), t->RATA1, base)) continue;
    f << kTab << kTab << "SOBRECARGA EN TRAFO  " << kTab;
    lineaDeTrafo(f, *this, *t, base);
    f << '\n';
  }
  f << " \n";
}

// Takes zone numbers, in either order. It tests that the buses exist, not that the element is
// active, so it can list elements that capacidadEntreZonas leaves out.
void TFlucar::escribirElementosEntreZonas(std::ostream& f, int32_t zonaA, int32_t zonaB) const {
  const NReal base = sala->SBASE;
  const auto entre = [&](const auto& e) {
    if (e.barraA == nullptr || e.barraB == nullptr) return false;
    const int32_t a = zonaBarra(e.barraA), b = zonaBarra(e.barraB);
    return (a == zonaA && b == zonaB) || (a == zonaB && b == zonaA);
  };
  for (const TRaw_Branch* l : sala->lineas) {
    if (!entre(*l)) continue;
    f << kTab << kTab << "LINEA  " << kTab;
    lineaDeRama(f, *this, *l, base);
    f << '\n';
  }
  for (const TRaw_TransformerAdjust* t : sala->trafos) {
    if (!entre(*t)) continue;
    f << kTab << kTab << "TRAFO  " << kTab;
    lineaDeTrafo(f, *this, *t, base);
    f << '\n';
  }
}

}  // namespace zelbar
