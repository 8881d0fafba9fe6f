/*
 * Dispatches a thermal plant that is up or down as a whole and carries that condition from step to
 * step as a discrete state of two values. SorteosDelPaso leaves a draw in u and the power in
 * PMáxDisponible; PrepararPaso turns the draw into siguiente, the condition of the following step,
 * while the current step is solved with NMaqsDisponibles; EvolucionarEstado then makes siguiente
 * current. The transition probabilities come from cambioFichaPD and must match the card in force.
 * Columns are reserved whenever the plant has units, up or down, and the loading, bounding and
 * reading methods rely on the positions noted then.
 */
#include "actors/gter_basico_trep.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/forzamientos.h"
#include "actors/gter_basico.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
// Three decimals, for the figures of the dump.
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_Basico_TRep

TFichaGTer_Basico_TRep::TFichaGTer_Basico_TRep(int32_t capa_, const TFecha& fecha_,
                                               std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMax_, NReal cv_,
                                               NReal disp_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), PMax(PMax_), cv(cv_), disp(disp_), tRepHoras(tRepHoras_) {}

void TFichaGTer_Basico_TRep::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  // The price-index helper takes part in three stages, antesDeLeer, rec and despuesDeLeer, so the
  // card must call it from BeforeRead, Rec and AfterRead alike.
  indicePrecios_.rec(r, indicePreciosPorCombustible, bornePreciosPorCombustible);
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  // The payment keys exist from version 6 on and have no older form, so AfterRead has nothing to
  // convert; for earlier files the zeros set by BeforeRead stand.
  r.addCampoDef("PagoPorDisponibilidad_MWh", PagoPorDisponibilidad_MWh, 6, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_MWh", PagoPorEnergia_MWh, 6, 0, "0.0");
}

void TFichaGTer_Basico_TRep::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  PagoPorDisponibilidad_MWh = PagoPorEnergia_MWh = 0.0;
  indicePrecios_.antesDeLeer(version, indicePreciosPorCombustible);
}

void TFichaGTer_Basico_TRep::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indicePrecios_.despuesDeLeer(version, indicePreciosPorCombustible, bornePreciosPorCombustible);
  // Left unresolved until PrepararFichas looks the terminal up by name.
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_Basico_TRep::InfoAdicional() const {
  return "PMáx= " + g10(PMax) + " MW, " + "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " +
         "tRep= " + g10(tRepHoras) + " hs";
}

// Shares the row layout of the basic plant, so both kinds line up in the same table.
void TFichaGTer_Basico_TRep::escribirCeldas(std::ostream& f) const { escribirCeldasBasico(f, PMax, cv, disp); }

// ---------------------------------------------------------------------------
// TGTer_Basico_TRep

TGTer_Basico_TRep::TGTer_Basico_TRep(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                     const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                     std::unique_ptr<TFichasLPD> lpd_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  // An omitted list is replaced by an empty one, and a supplied list is rebound to this plant and
  // its card class.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_Basico_TRep::BeforeRead(int32_t version, int32_t idHilo) {
  TGTer::BeforeRead(version, idHilo);
  P.clear();
  fichaActiva = nullptr;
  // Cleared so that a plant read without a node is caught by PrepararMemoria instead of keeping an
  // earlier pointer.
  nodo = nullptr;
}

std::string TGTer_Basico_TRep::InfoAdicional() const { return {}; }
std::string TGTer_Basico_TRep::DescClase() const { return "Generador térmico básico con tiempo de reparación"; }

void TGTer_Basico_TRep::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, true);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 1, cv, false);
  PublicarVariableNI("MaxNMaqsDespachadasEnElPaso", "-", MaxNMaqsDespachadasEnElPaso, false);
  PublicarVariableNR("PMáxDisponible", "[MW]", 6, 1, PMáxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_Basico_TRep::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // The node's first row is read without a test when the problem is loaded, so the run must not go
  // on without a node.
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  P.assign(n, 0.0);
  Costo.assign(n, 0.0);
  NMaqsDespachadas.assign(n, 0);
  // The plant starts up, with no change pending, until InicioCronica or PosicionarseEnEstrellita
  // sets another condition.
  NMaqsDisponibles = siguiente = 1;
  PMáxDisponible = 0.0;
  ivar1 = ires1 = 0;
}

void TGTer_Basico_TRep::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_Basico_TRep> fichas(*this);
  // The data are checked before the cards are put to use: disp must be a probability, since it is
  // compared with uniform draws, and the cap matters just when the card applies it. A negative cv
  // is not refused like a negative PMax; it goes through avisoSiNegativo, whose result the lambda
  // returns.
  fichas.chequear([](const TFichaGTer_Basico_TRep& f, const TChequeoDatos& c) {
    c.noNegativo("PMax", f.PMax);
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    c.finito("cv", f.cv);
    c.finito("PagoPorDisponibilidad_MWh", f.PagoPorDisponibilidad_MWh);
    c.finito("PagoPorEnergia_MWh", f.PagoPorEnergia_MWh);
    return c.avisoSiNegativo("cv", f.cv);
  });
  // One value of P is enough, because a forcing fixes all postes at P[0].
  revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_Basico_TRep* f = fichas.getItem(i);
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

// Derives the probabilities of repair and failure in one step from the availability, the repair
// time and the hours of the step. They are kept in members and not recomputed in PrepararPaso, so
// a change of card or of step length without this call would leave them stale.
void TGTer_Basico_TRep::cambioFichaPD() {
  const TFichaGTer_Basico_TRep& f = ficha("cambioFichaPD");
  TRecEstadoUnidades r;
  r.fijarParametros(f.disp, f.tRepHoras, globs->horasDelPaso);
  alfa = r.pReparacion;
  beta = r.pFalla;
  sorteoIndependiente = r.sorteoIndependiente;
}

const TFichaGTer_Basico_TRep& TGTer_Basico_TRep::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// The plant has units of one kind, hence index 0. The number says how many exist in the units card
// in force, not whether they are up.
int32_t TGTer_Basico_TRep::unidades(const char* operacion) const {
  return fichaUnidadesActiva(operacion).UnidadesDisponibles(0);
}

// Takes the next discrete position and moves the counter on; ixd must be set here before
// RegistrarVariablesDeEstado uses it.
void TGTer_Basico_TRep::DimensionarEstado(int32_t&, int32_t& nDisc, int32_t&, int32_t&) { ixd = nDisc++; }

void TGTer_Basico_TRep::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  // Two values, 0 for down and 1 for up: however many units the plant has, they share one
  // condition.
  adminEstados.Registrar_Discreta(ixd, 2, nombre + "_Disponible", "bool");
}

void TGTer_Basico_TRep::PosicionarseEnEstrellita() {
  // Both fields take the value of the state, so evolving without a new draw would keep the plant
  // there.
  NMaqsDisponibles = siguiente = valorDeEstado("PosicionarseEnEstrellita");
  // The condition multiplies the whole plant: 2 units of 50 MW give 100 MW when up and 0 when
  // down.
  PMáxDisponible = NMaqsDisponibles * unidades("PosicionarseEnEstrellita") * ficha("PosicionarseEnEstrellita").PMax;
}

void TGTer_Basico_TRep::ExportarEstado(bool) {
  // Writes the current condition, not siguiente, so after a step EvolucionarEstado has to come
  // first for the new one to be exported.
  if (hayEstado()) valorDeEstado("ExportarEstado") = NMaqsDisponibles;
}

void TGTer_Basico_TRep::EvolucionarEstado() { NMaqsDisponibles = siguiente; }

NReal TGTer_Basico_TRep::PotenciaFirme() const {
  const TFichaGTer_Basico_TRep& f = ficha("PotenciaFirme");
  // Expected power, independent of the present condition: 2 units of 50 MW with disp 0.9 give 90
  // MW.
  return unidades("PotenciaFirme") * f.PMax * f.disp;
}

void TGTer_Basico_TRep::InicioCronica() {
  TGTer::InicioCronica();
  NMaqsDisponibles = 1;
  // The uncertain start can be demanded for the whole run or by the first unit-state card; with no
  // such card just the global switch counts.
  const bool incierto = globs->ObligarInicioCronicaIncierto_1_Sim ||
                        (!estadoUnidades.empty() && estadoUnidades[0].inicioCronicaConIncertidumbre);
  // The plant begins up with probability disp: with 0.9, a draw of 0.95 starts it down. A number
  // is taken from the generator in this case alone, so changing the option shifts the later draws.
  if (incierto) NMaqsDisponibles = madreUniforme->sortear() < ficha("InicioCronica").disp ? 1 : 0;
  siguiente = NMaqsDisponibles;
}

void TGTer_Basico_TRep::SorteosDelPaso(bool sortear) {
  const TFichaGTer_Basico_TRep& f = ficha("SorteosDelPaso");
  const NReal n = unidades("SorteosDelPaso");
  // A forcing or the obligation of full availability takes precedence over the draw: no random
  // number is used, the power is not derated, and the condition will hold.
  if (forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida) {
    u = kSinSorteo;
    PMáxDisponible = n * f.PMax;
  } else if (sortear) {
    // The draw is just stored; PrepararPaso interprets it. The power is that of all units, since
    // being down is handled through enMarcha and not through this figure.
    u = madreUniforme->sortear();
    PMáxDisponible = n * f.PMax;
  } else {
    u = kSinSorteo;
    // Without a draw the power is the expected one: 2 units of 50 MW with disp 0.9 give 90 MW.
    PMáxDisponible = n * f.PMax * f.disp;
  }
}

void TGTer_Basico_TRep::PrepararPaso() {
  ficha("PrepararPaso");
  // Without a unit, or without a draw, the state holds.
  siguiente = NMaqsDisponibles;
  dCF_Cambio = 0.0;
  // Leaves cv as it was, which does no harm to the problem because a plant with no unit gets no
  // columns.
  if (unidades("PrepararPaso") < 1) return;
  TFichaGTer_Basico_TRep& f = *fichaActiva;
  // kSinSorteo marks the absence of a draw and has to lie above the values a draw can take. With
  // independent draws the present condition is ignored and disp decides. Otherwise it matters:
  // with alfa 0.3 a plant that is down returns for u = 0.2, and with beta 0.05 one that is up
  // fails for u = 0.02 and stays up for 0.2.
  if (u < kSinSorteo) {
    if (sorteoIndependiente)
      siguiente = u < f.disp ? 1 : 0;
    else if (NMaqsDisponibles == 0)
      siguiente = u < alfa ? 1 : 0;
    else
      siguiente = u < beta ? 0 : 1;
    // The change in future cost is evaluated when the condition really changes, by +1 on repair or
    // -1 on failure; otherwise it stays at the 0 set above.
    if (siguiente != NMaqsDisponibles && hayEstado())
      dCF_Cambio = deltaCFDelPaso(siguiente - NMaqsDisponibles, "PrepararPaso");
  }
  cv = f.cv *
       factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
}

void TGTer_Basico_TRep::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ires1 = 0;
  // The test is on the units that exist, not on the condition, so the problem has the same columns
  // and rows whether the plant is up or down.
  if (unidades("ContarVariablesYRestricciones") < 1) return;
  ivar1 = ivar;
  ivar += globs->NPostes;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires1 = ires++;
}

void TGTer_Basico_TRep::CargarProblema(TEscritorProblema& spx, int32_t) {
  // When the plant is down its reserved columns and cap row get no coefficients, and FijarCotas
  // holds the columns at 0.
  if (!enMarcha()) return;
  const int32_t n = globs->NPostes;
  const int32_t m0 = nodo->ires;
  for (int32_t i = 0; i < n; ++i) {
    spx.setElem(m0 + i, ivar1 + i, 1.0);
    spx.setElem(spx.nf, ivar1 + i, -cv * globs->durpos[i]);
    if (ires1 != 0) spx.setElem(ires1, ivar1 + i, -globs->durpos[i]);
  }
  if (ires1 != 0) spx.setElem(ires1, spx.nc, fichaActiva->EmaxPasoDeTiempo);
}

void TGTer_Basico_TRep::FijarCotas(TEscritorProblema& spx, int32_t) {
  // Tests the columns and not enMarcha, because a plant that is down still has columns to fix.
  if (ivar1 == 0) return;
  const bool forzado = forzamientoActivo();
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    // Down, the empty columns stay at 0.
    if (!enMarcha())
      spx.set_variableFija(ivar1 + i, 0.0);
    else if (forzado)
      spx.set_variableFija(ivar1 + i, fichaForzamiento->P[0]);
    else
      spx.set_cotaSup(ivar1 + i, PMáxDisponible);
  }
}

void TGTer_Basico_TRep::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaGTer_Basico_TRep& f = ficha("LeerResultados");
  MaxNMaqsDespachadasEnElPaso = 0;
  Ingreso_PorEnergia = 0.0;
  // Paid on the available power over all hours of the step, whatever is dispatched: 100 MW at 2
  // USD/MWh over 168 h give 33600 USD.
  Ingreso_PorDisponibilidad = PMáxDisponible * f.PagoPorDisponibilidad_MWh * globs->horasDelPaso;
  cdp = 0.0;
  if (!enMarcha()) {
    // The payment is set aside and put back so that it survives whatever
    // leerSinUnidadesDisponibles writes to the income fields.
    const NReal pago = Ingreso_PorDisponibilidad;
    leerSinUnidadesDisponibles();
    Ingreso_PorDisponibilidad = pago;
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    std::fill(Costo.begin(), Costo.end(), 0.0);
    return;
  }
  // Passing the power of one unit and the number of units lets the helper count units per poste.
  // It also fills the costs and the maximum count, and returns the energy that the payment below
  // needs.
  const NReal E = leerPostesPorUnidad(spx, ivar1, f.PMax, unidades("LeerResultados"), cv, NMaqsDespachadas, Costo,
                                      MaxNMaqsDespachadasEnElPaso);
  Ingreso_PorEnergia = E * f.PagoPorEnergia_MWh;
}

void TGTer_Basico_TRep::CalcularPMediaDespachada() {
  PMediaDespachada = unidades("CalcularPMediaDespachada") > 0 ? potenciaMediaDelPaso() : 0.0;
}

bool TGTer_Basico_TRep::NombreVariable(int32_t ivar, std::string& s) const {
  // Columns of a plant that is down get no name from here, though they are reserved; postes are
  // numbered from 1.
  if (!enMarcha() || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

bool TGTer_Basico_TRep::NombreRestriccion(int32_t ires, std::string& s) const {
  if (!enMarcha() || ires1 == 0 || ires != ires1) return false;
  s = nombre + "_res-EMax";
  return true;
}

void TGTer_Basico_TRep::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  // The card may be null before one comes into force, so its values fall back to 0 or FALSE; the
  // other figures are those of the last step or card change.
  const TFichaGTer_Basico_TRep* a = fichaActiva;
  f << prefijo << "cv[USD/MWh]= " << fijo(cv) << '\n';
  f << prefijo << "PMAx[MW]= " << fijo(a ? a->PMax : 0.0) << '\n';
  f << prefijo << "PMaxDisponible[MW]= " << fijo(PMáxDisponible) << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << prefijo << "disp= " << FloatToStr(a ? a->disp : 0.0) << '\n';
  f << prefijo << "alfa= " << FloatToStr(alfa) << '\n';
  f << prefijo << "beta= " << FloatToStr(beta) << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayRestriccionEmaxPasoDeTiempo ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << fijo(a ? a->EmaxPasoDeTiempo : 0.0) << '\n';
  f << '\n';
}

namespace ugter_basico_trep {
void registrarClases() {
  registrarClaseActor<TGTer_Basico_TRep>("TGTer_Basico_TRep");
  registrarClase<TFichaGTer_Basico_TRep>("TFichaGTer_Basico_TRep");
}
void finalizarClases() {}
}  // namespace ugter_basico_trep

}  // namespace zelbar
