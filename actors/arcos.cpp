/*
 * Carries power from nodoA to nodoB, one flow per poste, with losses, a toll and a capacity that
 * breakdowns and an optional condition terminal can cut. SorteosDelPaso fixes the step's lines and
 * capacity, PrepararPaso derives the available values from them, and the counting, loading,
 * bounding and read-back methods then work on those. NLineasDisponibles decides whether the arc
 * has columns at all, so it must hold the same value from the count to the read-back. The step
 * methods index the card arrays by poste, so PrepararMemoria must have run before them.
 */
#include "actors/arcos.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {

std::string unidos(const TDAofNReal& a, int decimales) {
  std::string s;
  for (size_t k = 0; k < a.size(); ++k) {
    if (k > 0) s += "; ";
    s += FloatToStrF(a[k], TFloatFormat::ffFixed, 15, decimales);
  }
  return s;
}

std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaArco

TFichaArco::TFichaArco(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                       TDAofNReal rendimiento_, TDAofNReal peaje_, TDAofNReal PMax_, NReal fd_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      rendimiento(std::move(rendimiento_)),
      peaje(std::move(peaje_)),
      PMax(std::move(PMax_)),
      fd(fd_),
      tRepHoras(tRepHoras_) {}

void TFichaArco::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // Files before 14 have no tRepHoras; before 69 every array was one value.
  r.addCampoDef("rendimiento", rendimientoV0_, 0, 69, "0.0");
  r.addCampoDef("peaje", peajeV0_, 0, 69, "0.0");
  r.addCampoDef("fd", fdV0_, 0, 69, "0.0");
  r.addCampoDef("tRepHoras", tRepHorasV0_, 14, 69, "0.0");
  r.addCampoDef("PMax", PMaxV0_, 0, 69, "0.0");
  // The same names again for the arrays. The two version ranges meet at 69 without overlapping, so
  // a file fills either the V0 members or these.
  r.addCampoDef("rendimiento", rendimiento, 69, 0, "[0| ]");
  r.addCampoDef("peaje", peaje, 69, 0, "[0| ]");
  r.addCampoDef("PMax", PMax, 69, 0, "[0| ]");
  r.addCampoDef("fd", fd, 69, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 69, 0, "0.0");
  r.addCampoDef("ConsiderarPeajeEnElDespacho", ConsiderarPeajeEnElDespacho, 70, 0, "F");
  r.addCampoDef("SumarPeajeAlCDP", SumarPeajeAlCDP, 70, 0, "F");
  r.addCampoDef("factorPeajeCDP", factorPeajeCDP, 70, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
}

void TFichaArco::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  rendimiento.assign(1, 0.0);
  peaje.assign(1, 0.0);
  PMax.assign(1, 0.0);
  // Starting values differ from the defaults named in Rec: here the toll weighs in the dispatch
  // and goes whole to cdp.
  ConsiderarPeajeEnElDespacho = true;
  SumarPeajeAlCDP = true;
  factorPeajeCDP = 1.0;
  rendimientoV0_ = peajeV0_ = PMaxV0_ = fdV0_ = tRepHorasV0_ = 0.0;
}

void TFichaArco::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // An old file's single value becomes an array of one, which PrepararMemoria later takes to one
  // value per poste.
  if (version < 69) {
    rendimiento.assign(1, rendimientoV0_);
    peaje.assign(1, peajeV0_);
    PMax.assign(1, PMaxV0_);
    fd = fdV0_;
    tRepHoras = tRepHorasV0_;
  }
}

std::string TFichaArco::InfoAdicional() const {
  return "PMáx= " + unidos(PMax, 1) + " MW, " + "fDisp= " + g10(fd) + " p.u., " + "tRep= " + g10(tRepHoras) + "h, " +
         "Rendimiento= " + unidos(rendimiento, 2) + " p.u., " + "peaje= " + unidos(peaje, 1) + " USD/MWh";
}

// ---------------------------------------------------------------------------
// TArco

TArco::TArco(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
             std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodoA_, TNodo* nodoB_, std::unique_ptr<TFichasLPD> lpd_)
    : TActorBiNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodoA_, nodoB_) {
  // ClaseDeFicha() is virtual, but inside this constructor it resolves to TArco's own, so a
  // derived arc has to set claseFicha again.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TArco::Rec(TCosa_RecLnk& r) {
  TActorBiNodal::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
  r.addCampoDef("Condicion_fuente", Condicion_fuente, 139, 0, "", &leerCondicion_);
  r.addCampoDef("Condicion_nombreBorne", Condicion_nombreBorne, 139, 0, "");
}

void TArco::BeforeRead(int32_t version, int32_t idHilo) {
  TActorBiNodal::BeforeRead(version, idHilo);
  iBorneCondicion = -1;
  Condicion_fuente = nullptr;
  leerCondicion_ = version >= 139;
}

void TArco::AfterRead(int32_t version, int32_t idHilo) {
  TActorBiNodal::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
  fichaActiva = nullptr;
  leerCondicion_ = true;
}

std::string TArco::InfoAdicional() const { return {}; }
std::string TArco::DescClase() const { return "Arco"; }

void TArco::PublicarVariables() {
  TActorBiNodal::PublicarVariables();
  PublicarVariableVNR("P", "[MW]", 6, 1, P, true, true);
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNR("CostoCongestion", "[USD/MW]", 6, 1, CostoCongestion, true, true);
  PublicarVariableNI("NLineasDisponibles", "[u]", NLineasDisponibles, true);
}

void TArco::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorBiNodal::PrepararMemoria(catalogo, globs_);
  // Checked once here because CargarProblema and leerFlujos use both nodes without a test.
  if (nodoA == nullptr || nodoB == nullptr)
    throw std::runtime_error("TArco.PrepararMemoria: " + ClaseNombre() + " no tiene " +
                             (nodoA == nullptr ? "nodoA" : "nodoB"));
  const int32_t nPostes = globs->NPostes;
  const auto n = static_cast<size_t>(nPostes);
  P.assign(n, 0.0);
  Costo.assign(n, 0.0);
  CostoCongestion.assign(n, 0.0);
  PMaxDisponible.assign(n, 0.0);
  PMaxSorteada.assign(n, 0.0);
  NLineasDisponibles = NLineasSorteadas = 0;
  ivar1 = 0;
  iBorneCondicion = Condicion_fuente ? resolverBorne(*Condicion_fuente, Condicion_nombreBorne, "Condicion_nombreBorne",
                                                     "PrepararMemoria")
                                     : -1;
  const TFichasDe<TFichaArco> fichas(*this, "PrepararMemoria");
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaArco* f = fichas.getItem(i);
    const std::string donde = "TArco.PrepararMemoria: " + ClaseNombre() + ", ficha del " + f->fecha.AsStrYMD();
    llevarArreglosAPostes(donde, {{"rendimiento", &f->rendimiento}, {"peaje", &f->peaje}, {"PMax", &f->PMax}}, n);
    // rendimiento divides in leerFlujos, so 0 is refused; the negated comparison refuses NaN as
    // well.
    for (int32_t j = 0; j < nPostes; ++j)
      if (!(f->rendimiento[j] > 0.0))
        throw std::runtime_error(donde + ": \"rendimiento\" del poste " + std::to_string(j + 1) + " es " +
                                 FloatToStr(f->rendimiento[j]) + "; debe ser mayor que 0");
  }
}

void TArco::PrepararFichas(TCatalogo* catalogo) {
  TActorBiNodal::PrepararFichas(catalogo);
  const TFichasDe<TFichaArco> fichas(*this);
  fichas.chequear([](const TFichaArco& f, const TChequeoDatos& c) {
    c.noNegativos("PMax", f.PMax);
    c.enRangos("rendimiento", f.rendimiento, 0.0, 1.0);
    // Only finiteness is asked of the toll, so a negative one is accepted and rewards flow when
    // the dispatch considers it.
    c.finitos("peaje", f.peaje);
    c.enRango("fd", f.fd, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    c.finito("factorPeajeCDP", f.factorPeajeCDP);
    return std::string();
  });
  fichas.preparar(catalogo, fichaActiva);
}

const TFichaArco& TArco::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TArco.") + operacion + ": " + ClaseNombre() + " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

// Sets the step's capacity in one of three ways. With 2 lines of 100 MW and fd 0.9, forced
// availability gives 200 MW, a draw gives 0, 100 or 200, and the expected value gives 180 with
// both lines counted.
void TArco::SorteosDelPaso(bool sortear) {
  const TFichaArco& f = ficha("SorteosDelPaso");
  const int32_t nPostes = globs->NPostes;
  NReal factor = 1.0;
  if (globs->ObligarDisponibilidad_1_Corrida) {
    NLineasSorteadas = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
  } else if (sortear) {
    fijarParametrosDisponibilidad(0, f.fd, f.tRepHoras);
    // The draw already accounts for fd, so factor stays 1; applying it too would count breakdowns
    // twice.
    NLineasSorteadas = sortearDisponibles(0);
  } else {
    // The expected capacity.
    NLineasSorteadas = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    factor = f.fd;
  }
  factorSorteo_ = factor;
  for (int32_t k = 0; k < nPostes; ++k) PMaxSorteada[k] = NLineasSorteadas * f.PMax[k] * factor;
  NLineasDisponibles = NLineasSorteadas;
  std::copy(PMaxSorteada.begin(), PMaxSorteada.end(), PMaxDisponible.begin());
}

void TArco::recalcularCapacidadDelPaso() {
  const TFichaArco& f = ficha("recalcularCapacidadDelPaso");
  for (int32_t k = 0; k < globs->NPostes; ++k) PMaxSorteada[k] = NLineasSorteadas * f.PMax[k] * factorSorteo_;
  // The class name is explicit so that a derived arc's own PrepararPaso is not run from here.
  TArco::PrepararPaso();
}

// Starts again from the drawn values each time, so it can be repeated in a step, and a terminal
// that turns positive gives the full capacity back.
void TArco::PrepararPaso() {
  NLineasDisponibles = NLineasSorteadas;
  std::copy(PMaxSorteada.begin(), PMaxSorteada.end(), PMaxDisponible.begin());
  if (Condicion_fuente == nullptr) return;
  const NReal v = Condicion_fuente->bornera[static_cast<size_t>(iBorneCondicion)];
  // The terminal is a switch, not a scale: 0.01 leaves all the capacity, 0 or less closes the arc.
  if (v <= 0.0) {
    NLineasDisponibles = 0;
    std::fill(PMaxDisponible.begin(), PMaxDisponible.end(), 0.0);
  }
}

void TArco::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // Set even when the arc is closed and takes no columns. ivar1 is then no column of this arc,
  // which is why the later methods test NLineasDisponibles before using it.
  ivar1 = ivar;
  if (NLineasDisponibles >= 1) ivar += globs->NPostes;
}

void TArco::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (NLineasDisponibles < 1) return;
  const TFichaArco& f = *fichaActiva;
  const int32_t a = nodoA->ires, b = nodoB->ires;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const int32_t x = ivar1 + k;
    // Each node has one balance row per poste starting at ires: a flow of 100 MW with rendimiento
    // 0.95 takes 100 from nodoA and gives 95 to nodoB.
    spx.setElem(a + k, x, -1.0);
    spx.setElem(b + k, x, f.rendimiento[k]);
    // A toll of 2 USD/MWh in a poste of 5 hours costs 10 USD per MW. Left out, it no longer steers
    // the flow but can still reach cdp through SumarPeajeAlCDP.
    if (f.ConsiderarPeajeEnElDespacho) spx.setElem(spx.nf, x, -f.peaje[k] * globs->durpos[k]);
  }
}

void TArco::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (NLineasDisponibles <= 0) return;
  for (int32_t k = 0; k < globs->NPostes; ++k) spx.set_cotaSup(ivar1 + k, PMaxDisponible[k]);
}

void TArco::LeerResultados(const TLectorSolucion& spx, int32_t) {
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  for (TDAofNReal* a : {&P, &Costo, &PA, &PB, &CostoCongestion}) std::fill(a->begin(), a->end(), 0.0);
  const int32_t nPostes = globs->NPostes;
  if (NLineasDisponibles < 1) {
    std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
    std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
    return;
  }
  const TFichaArco& f = *fichaActiva;
  // Pays for available capacity, not flow: 1 USD/MWh on 200 MW over 5 hours is 1000 USD.
  if (f.PagoPorDisponibilidad_USD_MWh != 0.0)
    for (int32_t k = 0; k < nPostes; ++k)
      Ingreso_PorDisponibilidad += f.PagoPorDisponibilidad_USD_MWh * PMaxDisponible[k] * globs->durpos[k];
  const NReal peajes = leerFlujos(spx, f);
  if (f.SumarPeajeAlCDP) {
    // Splits the toll: with a factor of 0.25 and 1000 USD, 250 go to cdp and 750 to
    // Ingreso_PorEnergia.
    cdp = f.factorPeajeCDP * peajes;
    Ingreso_PorEnergia = (1.0 - f.factorPeajeCDP) * peajes;
  }
}

// Fills the per-poste results from the flow columns and returns the sum of the tolls for the
// caller to place. Expects Costo cleared beforehand: it is written only with SumarPeajeAlCDP set,
// and without it the sum is 0.
NReal TArco::leerFlujos(const TLectorSolucion& spx, const TFichaArco& f) {
  NReal peajes = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const NReal v = spx.valorVariable(ivar1 + k);
    const NReal d = spx.costoReducido(ivar1 + k);
    P[k] = v;
    if (f.SumarPeajeAlCDP) {
      Costo[k] = v * f.peaje[k] * globs->durpos[k];
      peajes += Costo[k];
    }
    CostoCongestion[k] = -d;
    PA[k] = -v;
    PB[k] = v * f.rendimiento[k];
    // The reduced cost is USD per MW sent; dividing by the hours and by rendimiento refers it to a
    // MWh delivered at nodoB. With d = 19, 10 hours and 0.95, Lambda_P is 2, and a cmg of 50 gives
    // a cv_Spot of 48.
    Lambda_P[k] = d * globs->invDurPos[k] / f.rendimiento[k];
    cv_Spot[k] = nodoB->cmg[k] - Lambda_P[k];
  }
  return peajes;
}

bool TArco::NombreVariable(int32_t ivar, std::string& s) const {
  if (NLineasDisponibles <= 0 || globs == nullptr || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

void TArco::Dump(std::ostream& f, char prefijo) const {
  TActorBiNodal::Dump(f, prefijo);
  escribirLineaDeArreglo(f, prefijo, "peaje=", fichaActiva ? &fichaActiva->peaje : nullptr, 15);
  escribirLineaDeArreglo(f, prefijo, "PMax=", fichaActiva ? &fichaActiva->PMax : nullptr, 15);
  f << '\n';
}

// Both go through ficha(), so asking with no card in force throws.
NReal TArco::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fd; }
NReal TArco::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

namespace uarcos {
void registrarClases() {
  registrarClaseActor<TArco>("TArco");
  registrarClase<TFichaArco>("TFichaArco");
}
void finalizarClases() {}
}  // namespace uarcos

}  // namespace zelbar
