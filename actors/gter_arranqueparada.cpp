/*
 * Runs a plant of one machine as an on/off state carried through the steps. InicioCronica seeds
 * the state, SorteosDelPaso draws what is available, and PrepararPaso prices energy and switching.
 * ContarVariablesYRestricciones then reserves columns, CargarProblema and FijarCotas fill them,
 * and LeerResultados turns the solution into cost and the end state, which EvolucionarEstado makes
 * the next start. X_ members hold the start of a step and Xs_ its end, and ivar1 at 0 marks a
 * plant left out of the step's problem.
 */
#include "actors/gter_arranqueparada.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/forzamientos.h"
#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {
// Ten significant digits, for the card summary and the rejection messages.
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_ArranqueParada

TFichaGTer_ArranqueParada::TFichaGTer_ArranqueParada(int32_t capa_, const TFecha& fecha_,
                                                     std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMin_,
                                                     NReal PMax_, NReal cv_min_, NReal cv_, NReal costo_arranque_,
                                                     NReal costo_parada_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMin(PMin_),
      PMax(PMax_),
      cv_min(cv_min_),
      cv(cv_),
      disp(1.0),
      costo_arranque(costo_arranque_),
      costo_parada(costo_parada_) {}

// The first number after each value is the version that brought the key in. Those of 14, 52, 53
// and 98 have a matching branch in AfterRead that gives older files their value, so both places
// change together.
void TFichaGTer_ArranqueParada::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin", PMin, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv_min", cv_min, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("cv_NoCombustible", cv_NoCombustible, 111, 0, "0.0");
  indicePrecios_.rec(r, indicePreciosPorCombustible, bornePreciosPorCombustible);
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("costo_arranque", costo_arranque, 0, 0, "0.0");
  r.addCampoDef("costo_parada", costo_parada, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("MinHorasON", MinHorasON, 52, 0, "0");
  r.addCampoDef("MinHorasOFF", MinHorasOFF, 52, 0, "0");
  r.addCampoDef("PenalidadONOFF", PenalidadONOFF, 53, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

void TFichaGTer_ArranqueParada::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // Files before 111 lack this key and AfterRead has no branch for it, so the zero set here is
  // their value.
  cv_NoCombustible = 0.0;
  indicePrecios_.antesDeLeer(version, indicePreciosPorCombustible);
}

void TFichaGTer_ArranqueParada::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indicePrecios_.despuesDeLeer(version, indicePreciosPorCombustible, bornePreciosPorCombustible);
  // The tests are independent, not a chain: a version 10 file takes all four, a version 60 file
  // just the last. 360 h is 15 days.
  if (version < 14) tRepHoras = 360.0;
  if (version < 52) MinHorasON = MinHorasOFF = 0;
  // A version 52 file can carry minimum hours but no penalty yet, so it takes the old constant
  // together with its own hours.
  if (version < 53) PenalidadONOFF = kPenalidadAntigua;
  if (version < 98) PagoPorDisponibilidad_USD_MWh = PagoPorEnergia_USD_MWh = 0.0;
  // Found again by PrepararFichas once the index source is linked.
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_ArranqueParada::InfoAdicional() const {
  return "PMín= " + g10(PMin) + " MW, " + "PMáx= " + g10(PMax) + " MW, " + "cv_min= " + g10(cv_min) + " USD/MWh, " +
         "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + "h, " +
         "CostoArranque= " + g10(costo_arranque) + " USD, " + "CostoParada= " + g10(costo_parada) + " USD";
}

// ---------------------------------------------------------------------------
// TGTer_ArranqueParada

TGTer_ArranqueParada::TGTer_ArranqueParada(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                           const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                           TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_, bool encendidoAlInicio_,
                                           const TFecha& FechaCambioEstado_ini_)
    : TGTer_UnaMaquina(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      encendidoAlInicio(encendidoAlInicio_),
      FechaCambioEstado_ini(FechaCambioEstado_ini_) {
  // A null list becomes an empty one. A list from the caller may have been built for another
  // owner, hence the two assignments that follow in both cases.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_ArranqueParada::Rec(TCosa_RecLnk& r) {
  TGTer_UnaMaquina::Rec(r);
  r.addCampoDef("encendidoAlInicio", encendidoAlInicio, 0, 0, "F");
  r.addCampoDef("FechaCambioEstado_ini", FechaCambioEstado_ini, 51, 0, "0");
}

void TGTer_ArranqueParada::AfterRead(int32_t version, int32_t idHilo) {
  TGTer_UnaMaquina::AfterRead(version, idHilo);
  // Day 0 puts the last change far in the past: with a start at day 40000, InicioCronica counts
  // 960000 h elapsed and no ordinary minimum is left to serve.
  if (version < 51) FechaCambioEstado_ini = TFecha(0.0);
  // Points into lpd without owning. PrepararFichas hands it to the cards' preparation, and until
  // it is set ficha() refuses.
  fichaActiva = nullptr;
}

std::string TGTer_ArranqueParada::DescClase() const { return "GTer con costos arranque/parada"; }

void TGTer_ArranqueParada::PublicarVariables() {
  TGTer_UnaMaquina::PublicarVariables();
  PublicarVariableNR("Costo", "[USD]", 6, 1, cdp, true);
  // Tied to X_, the state itself, and not to Xs_, the result just read.
  PublicarVariableNI("NMaqsDespachadas", "-", X_NMaquinasDespachadas, true);
  PublicarVariableNR("dCF", "[USD]", 6, 1, dCF, true);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMaxDisponible", "[MW]", 6, 1, PMaxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_ArranqueParada::PrepararFichas(TCatalogo* catalogo) {
  TGTer_UnaMaquina::PrepararFichas(catalogo);
  // The cards are checked before they are prepared, so bad data is refused before a step can use
  // it.
  const TFichasDe<TFichaGTer_ArranqueParada> fichas(*this);
  fichas.chequear([](const TFichaGTer_ArranqueParada& f, const TChequeoDatos& c) {
    c.noNegativo("PMin", f.PMin);
    // Equality passes: PMin 50 with PMax 50 is a machine of fixed output. Together with the check
    // above it also keeps PMax from being negative.
    if (f.PMax < f.PMin) c.rechazar("\"PMax\" = " + g10(f.PMax) + " es menor que \"PMin\" = " + g10(f.PMin));
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    // The limit is checked just where the card switches it on; otherwise its value has no effect.
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    c.noNegativo("MinHorasON", f.MinHorasON);
    c.noNegativo("MinHorasOFF", f.MinHorasOFF);
    // Costs need only be finite, so negative ones pass, switching costs and the penalty included.
    c.finito("cv_min", f.cv_min);
    c.finito("cv", f.cv);
    c.finito("cv_NoCombustible", f.cv_NoCombustible);
    c.finito("costo_arranque", f.costo_arranque);
    c.finito("costo_parada", f.costo_parada);
    c.finito("PenalidadONOFF", f.PenalidadONOFF);
    return std::string();
  });
  // The state has two values and the failure draw looks at unit 0 alone, so a second machine would
  // fit neither.
  exigirUnaMaquina(kUnaMaquina);
  revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  // Done for each card, not just the active one, because PrepararPaso uses the stored terminal of
  // whichever card is in force.
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_ArranqueParada* f = fichas.getItem(i);
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_ArranqueParada& TGTer_ArranqueParada::ficha(const char* operacion) const {
  // sinFichaEnVigor has to leave by an exception, since the next line dereferences the pointer.
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

void TGTer_ArranqueParada::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  // The two values are the machine counts 0 and 1, stored as they are. The hours still to serve
  // are not part of this state.
  adminEstados.Registrar_Discreta(ixd, 2, nombre + "_A", "bool");
}

// The inverse of ExportarEstado: this one loads the count from the state, that one stores it. Both
// go through valorDeEstado.
void TGTer_ArranqueParada::PosicionarseEnEstrellita() {
  X_NMaquinasDespachadas = valorDeEstado("PosicionarseEnEstrellita");
}

void TGTer_ArranqueParada::ExportarEstado(bool) {
  if (hayEstado()) valorDeEstado("ExportarEstado") = X_NMaquinasDespachadas;
}

void TGTer_ArranqueParada::EvolucionarEstado() {
  // Needs LeerResultados to have set both Xs_ values. Count and hours move together, because the
  // hours refer to the state the count describes.
  X_NMaquinasDespachadas = Xs_NMaquinasDespachadas;
  X_HorasHisteresisAP = Xs_HorasHisteresisAP;
}

void TGTer_ArranqueParada::EscribirEstadoFinCronica(std::ostream& f) {
  f << nombre << ".X_NMaquinasDespachadas = " << X_NMaquinasDespachadas << '\n';
  f << nombre << ".X_HorasHisteresisAP = " << FloatToStr(X_HorasHisteresisAP) << '\n';
  f << nombre << ".FechaCambioEstado_ini = " << FechaCambioEstado_ini.AsStrYMD() << '\n';
}

// Firm power takes the expected availability, not a draw: 1 unit of 100 MW at disp 0.9 gives 90
// MW.
NReal TGTer_ArranqueParada::PotenciaFirme() const {
  const auto& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

void TGTer_ArranqueParada::InicioCronica() {
  TGTer_UnaMaquina::InicioCronica();
  const auto& f = ficha("InicioCronica");
  X_NMaquinasDespachadas = Xs_NMaquinasDespachadas = encendidoAlInicio ? 1 : 0;
  // Dates count days, so the difference times 24 is hours. The 0.1 absorbs rounding before the
  // truncation: 47.9999 h counts as 48, not 47.
  const NReal n = std::trunc((globs->fechaIniSim.dt - FechaCambioEstado_ini.dt) * 24.0 + 0.1);
  // The minimum that applies is the one of the initial state. On, with MinHorasON 72 and a change
  // 48 h ago, 24 h remain; after 120 h the difference is -48 and the result 0.
  X_HorasHisteresisAP = std::max(0.0, (encendidoAlInicio ? f.MinHorasON : f.MinHorasOFF) - n);
  Xs_HorasHisteresisAP = X_HorasHisteresisAP;
}

void TGTer_ArranqueParada::SorteosDelPaso(bool sortear) {
  const auto& f = ficha("SorteosDelPaso");
  // Cleared on each call, so a failure drawn in one step does not reach the next.
  falla = false;
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaqsDisponibles = d.n;
  // When the units do not count in full, their power is scaled by disp: 1 unit of 100 MW at 0.9
  // gives 90 MW.
  PMaxDisponible = NMaqsDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
  // A draw of units (not a forcing) decides too whether a running machine
  // fails within the step.
  const bool sorteado = sortear && !forzamientoActivo() && !globs->ObligarDisponibilidad_1_Corrida;
  // A number is taken from the generator just in this case, so changing the condition shifts later
  // draws. With pFalla 0.02, a draw of 0.01 fails the machine and one of 0.5 does not.
  if (sorteado && globs->estado == CES_OPTIMIZANDO) falla = madreUniforme->sortear() < estadoUnidades[0].pFalla;
}

// The result decides whether the plant gets columns and also bounds them, so falla, the starting
// state and NMaqsDisponibles must stay put between ContarVariablesYRestricciones and FijarCotas.
int32_t TGTer_ArranqueParada::enJuego() const {
  if (globs->estado == CES_OPTIMIZANDO && X_NMaquinasDespachadas > 0) return falla ? 0 : 1;
  return NMaqsDisponibles;
}

void TGTer_ArranqueParada::PrepararPaso() {
  // Called for its check: the line below dereferences fichaActiva directly, to get a card it can
  // pass on as non-const.
  ficha("PrepararPaso");
  TFichaGTer_ArranqueParada& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  fijarValoresDelPaso(f.PMin, f.PMax, f.cv_min, f.cv, f.cv_NoCombustible, k);
  // The energy payment follows the same price index as the fuel.
  cve = f.PagoPorEnergia_USD_MWh * k;
  dCF = deltaCFDelPaso(X_NMaquinasDespachadas > 0 ? -1 : 1, "PrepararPaso");
  // The hours are not a state of the future cost, so the penalty acts in simulation alone. It is
  // added to dCF and so burdens whichever switch is possible: with dCF 500 and a penalty of 1000,
  // a stop costs costo_parada + 1500.
  if (globs->estado == CES_SIMULANDO && X_HorasHisteresisAP > 0.0) dCF += f.PenalidadONOFF;
}

void TGTer_ArranqueParada::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  // Comes before the early return, since the later methods take ivar1 at 0 to mean that the plant
  // has no columns this step.
  sinColumnas();
  if (enJuego() <= 0) return;
  contar(ivar, ivae, ires, true, fichaActiva->HayRestriccionEmaxPasoDeTiempo);
}

void TGTer_ArranqueParada::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const TFichaGTer_ArranqueParada& f = *fichaActiva;
  cargarMaquina(spx, f.EmaxPasoDeTiempo);
  const int32_t a = columnaA();
  // The objective is maximised, so costs enter negative. With C = costo_parada + dCF, the terms
  // give C * A - C: 0 if the machine stays on, -C if it stops. Row nf is the objective and column
  // nc its constant.
  if (X_NMaquinasDespachadas > 0) {
    spx.acumElem(spx.nf, a, f.costo_parada + dCF);
    spx.acumElem(spx.nf, spx.nc, -(f.costo_parada + dCF));
  } else {
    // Staying off adds nothing, so no constant is needed. Elements are accumulated, not set, to
    // keep what cargarMaquina may have put in A's cell.
    spx.acumElem(spx.nf, a, -(f.costo_arranque + dCF));
  }
}

void TGTer_ArranqueParada::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  fijarCotasMaquina(spx, -1.0, enJuego());
}

void TGTer_ArranqueParada::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaGTer_ArranqueParada& f = *fichaActiva;
  const NReal H = globs->horasDelPaso;
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    // Without columns the machine ends off. If it was on, the code below still charges the stop
    // and restarts the hours.
    Xs_NMaquinasDespachadas = 0;
  } else {
    cdp = Ingreso_PorEnergia = 0.0;
    Xs_NMaquinasDespachadas = enteroLeido(spx.valorVariable(columnaA()));
    const NReal E = leerPostes(spx, Xs_NMaquinasDespachadas);
    if (Xs_NMaquinasDespachadas > 0) {
      // c0 is a cost per hour and E the energy above PMin. With c0 1000, H 168, E 500 and cv 60
      // the cost is 168000 + 30000 = 198000 USD.
      cdp = Xs_NMaquinasDespachadas * c0 * H + E * cv;
      // The payment covers all the energy, so the PMin part is added back: 20 MW over 168 h plus E
      // 500 is 3860 MWh.
      Ingreso_PorEnergia = (Xs_NMaquinasDespachadas * PMin * H + E) * cve;
    }
  }
  // Paid on available power whether or not the machine runs.
  Ingreso_PorDisponibilidad = PMaxDisponible * f.PagoPorDisponibilidad_USD_MWh * H;
  // 1 is a start, -1 a stop. A switch sets the full minimum of the new state without deducting
  // this step; staying put deducts H, so 24 h with H 10 become 14, and 5 h become 0.
  const int32_t d = Xs_NMaquinasDespachadas - X_NMaquinasDespachadas;
  if (d > 0) {
    cdp += f.costo_arranque * d;
    Xs_HorasHisteresisAP = f.MinHorasON;
  } else if (d < 0) {
    cdp += f.costo_parada * -d;
    Xs_HorasHisteresisAP = f.MinHorasOFF;
  } else {
    Xs_HorasHisteresisAP = std::max(0.0, X_HorasHisteresisAP - H);
  }
}

void TGTer_ArranqueParada::CalcularPMediaDespachada() { PMediaDespachada = potenciaMediaDelPaso(); }

void TGTer_ArranqueParada::EscribirOptEstado(std::ostream& f) const { f << '\t' << X_NMaquinasDespachadas; }

void TGTer_ArranqueParada::EscribirOptValor(std::ostream& f) const {
  // Includes the penalty when PrepararPaso added it.
  f << '\t' << FloatToStrF(dCF, TFloatFormat::ffGeneral, 6, 0);
}

void TGTer_ArranqueParada::Dump(std::ostream& f, char prefijo) const {
  TGTer_UnaMaquina::Dump(f, prefijo);
  // May be null: a dump without an active card prints zeros instead of failing.
  const TFichaGTer_ArranqueParada* a = fichaActiva;
  const std::string costos = std::string(1, prefijo) + "costo_arranque[USD]= " + fijo(a ? a->costo_arranque : 0.0) +
                             "\n" + prefijo + "costo_parada[USD]= " + fijo(a ? a->costo_parada : 0.0) + "\n";
  const std::string estado = std::string(1, prefijo) +
                             "X_NMaquinasDespachadas= " + std::to_string(X_NMaquinasDespachadas) + "\n" + prefijo +
                             "Xs_NMaquinasDespachadas= " + std::to_string(Xs_NMaquinasDespachadas) + "\n";
  volcarMaquina(f, prefijo, costos, estado, a ? a->PMax : 0.0, a && a->HayRestriccionEmaxPasoDeTiempo,
                a ? a->EmaxPasoDeTiempo : 0.0);
}

NReal TGTer_ArranqueParada::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TGTer_ArranqueParada::TiempoDeReparacionHoras(int32_t) const {
  return ficha("TiempoDeReparacionHoras").tRepHoras;
}

namespace ugter_arranqueparada {
void registrarClases() {
  registrarClaseActor<TGTer_ArranqueParada>("TGTer_ArranqueParada");
  // The same name that ClaseDeFicha returns and the constructor gives lpd; they must stay equal.
  registrarClase<TFichaGTer_ArranqueParada>("TFichaGTer_ArranqueParada");
}
void finalizarClases() {}
}  // namespace ugter_arranqueparada

}  // namespace zelbar
