/*
 * Models thermal units that are dispatched freely in each time block (poste) at a cost per MWh,
 * with no on/off state. SorteosDelPaso fixes the available units and power, and PrepararPaso the
 * step's prices. ContarVariablesYRestricciones then reserves columns and rows, CargarProblema and
 * FijarCotas fill them, and LeerResultados spreads the solution over units and costs. These steps
 * share ivar1 and ires1, the first column and row, and ivar1 at 0 means the plant is absent from
 * the problem.
 */
#include "actors/gter_basico.h"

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

// Ten significant digits, for the card summary.
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x, int decimales) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, decimales); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_Basico

TFichaGTer_Basico::TFichaGTer_Basico(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                                     NReal PMax_, NReal cv_, NReal disp_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), PMax(PMax_), cv(cv_), disp(disp_), tRepHoras(tRepHoras_) {}

// The two numbers after each value are the version where a key begins and the one where it ends, 0
// meaning no end. The keys from 34 to 98 land in private fields that AfterRead passes on.
void TFichaGTer_Basico::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // The layouts below 6, 6-13, 14-33 and from 34 differ only in keys they
  // add; old keys whose later band would default over them are held apart.
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("cv_NoCombustible", cv_NoCombustible, 111, 0, "0.0");
  indicePrecios_.rec(r, indicePreciosPorCombustible, bornePreciosPorCombustible);
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("PagoPorPotencia", PagoPorPotenciaV34_, 34, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", PagoPorEnergiaV34_, 34, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("fReserva", fReserva, 130, 0, "0.0");
}

// Zeroes what a file may lack. A file before 34 has no payment keys at all, so the zeros in the
// V34 fields are what AfterRead then copies.
void TFichaGTer_Basico::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  PagoPorDisponibilidad_USD_MWh = 0.0;
  PagoPorEnergia_USD_MWh = 0.0;
  cv_NoCombustible = 0.0;
  PagoPorPotenciaV34_ = 0.0;
  PagoPorEnergiaV34_ = 0.0;
  tRepHoras = 0.0;
  indicePrecios_.antesDeLeer(version, indicePreciosPorCombustible);
}

void TFichaGTer_Basico::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indicePrecios_.despuesDeLeer(version, indicePreciosPorCombustible, bornePreciosPorCombustible);
  // A version 10 file gets 360 h and zero payments; a version 50 file keeps its own hours and
  // takes the payments from the old keys.
  if (version < 14) tRepHoras = 360.0;
  // The guard matters: from 98 on the V34 fields hold zeros, and copying them would wipe the
  // payments just read.
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = PagoPorPotenciaV34_;
    PagoPorEnergia_USD_MWh = PagoPorEnergiaV34_;
  }
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_Basico::InfoAdicional() const {
  return "PMax= " + g10(PMax) + " MW, " + "cv= " + g10(cv) + " USD/MWh, " + "fdisp= " + g10(disp) + " p.u., " +
         "tRep= " + g10(tRepHoras) + "h";
}

// Writes one tab-separated row of 14 cells, each with its tab, the last included. A dash stands
// where this kind of plant has no figure, and adding or dropping a cell shifts the columns after
// it. The single cost fills two neighbouring cells.
void escribirCeldasBasico(std::ostream& f, NReal PMax, NReal cv, NReal disp) {
  auto celda = [&f](const std::string& s) { f << s << '\t'; };
  celda("-");
  celda(FloatToStrF(PMax, TFloatFormat::ffFixed, 8, 1));
  celda("-");
  celda(FloatToStrF(cv, TFloatFormat::ffFixed, 8, 2));
  celda(FloatToStrF(cv, TFloatFormat::ffFixed, 8, 2));
  celda(FloatToStrF(disp, TFloatFormat::ffFixed, 8, 2));
  for (int k = 0; k < 8; ++k) celda("-");
  f << '\n';
}

// Gives the card's own cv, before the price index and the non-fuel part that PrepararPaso applies.
void TFichaGTer_Basico::escribirCeldas(std::ostream& f) const { escribirCeldasBasico(f, PMax, cv, disp); }

// ---------------------------------------------------------------------------
// TGTer_Basico

TGTer_Basico::TGTer_Basico(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                           std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  // A null list becomes an empty one; a list from the caller is then tied to this plant and its
  // card class.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_Basico::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  // The result vectors are emptied here and get their size in PrepararMemoria, when the number of
  // blocks is known.
  P.clear();
  Costo.clear();
  NMaqsDespachadas.clear();
  fichaActiva = nullptr;
  // Has to be linked again before PrepararMemoria, which refuses a plant without a node.
  nodo = nullptr;
}

std::string TGTer_Basico::InfoAdicional() const { return {}; }
std::string TGTer_Basico::DescClase() const { return "Generador térmico básico"; }

void TGTer_Basico::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 2, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 2, cv, true);
  PublicarVariableNR("cve", "[USD/MWh]", 6, 2, cve, true);
  PublicarVariableNI("MaxNMaqsDespachadasEnElPaso", "-", MaxNMaqsDespachadasEnElPaso, false);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMáxDisponible", "[MW]", 6, 2, PMáxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 2, PMediaDespachada, false);
}

void TGTer_Basico::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // Checked once here because CargarProblema reads nodo->ires without a test.
  if (nodo == nullptr) throw std::runtime_error("TGTer_Basico.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  // One entry per block. The later methods index these vectors without checking, so this must run
  // before the first step.
  P.assign(n, 0.0);
  Costo.assign(n, 0.0);
  NMaqsDespachadas.assign(n, 0);
  NMaqsDisponibles = 0;
  PMáxDisponible = 0.0;
  // Starts the plant as absent from the problem until the first count.
  ivar1 = ires1 = 0;
}

void TGTer_Basico::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_Basico> fichas(*this);
  fichas.chequear([](const TFichaGTer_Basico& f, const TChequeoDatos& c) {
    c.noNegativo("PMax", f.PMax);
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    // The limit matters just where the card switches the restriction on.
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    c.finito("cv_NoCombustible", f.cv_NoCombustible);
    c.finito("cv", f.cv);
    // A negative cost is accepted but reported; the check above has already refused one that is
    // not finite.
    return c.avisoSiNegativo("cv", f.cv);
  });
  fichas.preparar(catalogo, fichaActiva);
  // Runs over every card, since each can come into force later and PrepararPaso reads its stored
  // terminal.
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_Basico* f = fichas.getItem(i);
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_Basico& TGTer_Basico::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TGTer_Basico.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

bool TGTer_Basico::conReserva() const { return globs->flg_ReservaRotante; }
// The energy row follows the 2n reserve rows. With ires1 10 and 3 blocks it is row 16, or row 10
// without reserve. Its place must agree with the order in ContarVariablesYRestricciones.
int32_t TGTer_Basico::filaEMax() const { return conReserva() ? ires1 + 2 * globs->NPostes : ires1; }

NReal TGTer_Basico::PotenciaFirme() const {
  const TFichaGTer_Basico& f = ficha("PotenciaFirme");
  // Uses expected availability, not a draw: 3 units of 50 MW at disp 0.8 give 120 MW.
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

void TGTer_Basico::SorteosDelPaso(bool sortear) {
  const TFichaGTer_Basico& f = ficha("SorteosDelPaso");
  const bool forzado = forzamientoActivo();
  // FijarCotas reads P[0] when a forcing is active, so a card without P is stopped here.
  if (forzado && fichaForzamiento->P.empty())
    throw std::runtime_error("TGTer_Basico.SorteosDelPaso: " + ClaseNombre() + ", la ficha de forzamiento del " +
                             fichaForzamiento->fecha.AsStrYMD() + " está activa y no da \"P\"");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaqsDisponibles = d.n;
  // Three units of 50 MW give 150 MW when they count in full, and 120 MW when scaled by a disp of
  // 0.8.
  PMáxDisponible = NMaqsDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
}

void TGTer_Basico::PrepararPaso() {
  ficha("PrepararPaso");
  TFichaGTer_Basico& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  // Fuel cost and energy payment share the index k. With cv 60, k 1.1 and a non-fuel part of 5 the
  // result is 71; adding the 5 before the index would give 71.5.
  cv = f.cv * k;
  cve = f.PagoPorEnergia_USD_MWh * k;
  // The non-fuel part is never indexed.
  cv += f.cv_NoCombustible;
}

void TGTer_Basico::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  // Reset before the early return, or the indices of the previous step would pass for this one's.
  ivar1 = ires1 = 0;
  if (NMaqsDisponibles <= 0) return;
  const int32_t n = globs->NPostes;
  // Powers take the first n columns and reserves the next n. With 3 blocks, reserve and the energy
  // limit, the plant takes 6 columns and 7 rows. The counters leave advanced, so the next actor
  // starts after them.
  ivar1 = ivar;
  ivar += conReserva() ? 2 * n : n;
  const bool conEMax = fichaActiva->HayRestriccionEmaxPasoDeTiempo;
  // With neither reserve nor limit, ires1 stays 0 and no row is taken.
  if (conReserva() || conEMax) {
    ires1 = ires;
    if (conReserva()) ires += 2 * n;
    if (conEMax) ires += 1;
  }
}

void TGTer_Basico::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t m0 = nodo->ires;
  for (int32_t i = 0; i < n; ++i) {
    // Each MW adds 1 to the node's balance in its block and takes its cost from the maximised
    // objective: at cv 60 in a block of 10 h, 600 USD.
    spx.setElem(m0 + i, ivar1 + i, 1.0);
    spx.setElem(spx.nf, ivar1 + i, -cv * globs->durpos[i]);
  }
  if (conReserva())
    for (int32_t i = 0; i < n; ++i) {
      // Rows read as terms plus column nc being at least 0. The first keeps power plus reserve
      // within PMáxDisponible. The second, 100p - r, allows reserve just from a plant that is
      // producing: p = 0 leaves none, p = 0.5 up to 50 MW. The node's reserve rows follow its n
      // balance rows.
      const int32_t p = ivar1 + i, r = ivar1 + n + i;
      spx.setElem(m0 + n + i, r, 1.0);
      spx.setElem(ires1 + i, p, -1.0);
      spx.setElem(ires1 + i, r, -1.0);
      spx.setElem(ires1 + i, spx.nc, PMáxDisponible);
      spx.setElem(ires1 + n + i, p, 100.0);
      spx.setElem(ires1 + n + i, r, -1.0);
    }
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) {
    const int32_t fila = filaEMax();
    // Energy over the step, each power times its block's hours, may not exceed EmaxPasoDeTiempo.
    for (int32_t i = 0; i < n; ++i) spx.setElem(fila, ivar1 + i, -globs->durpos[i]);
    spx.setElem(fila, spx.nc, fichaActiva->EmaxPasoDeTiempo);
  }
}

void TGTer_Basico::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  // Forced power stands as the card gives it.
  const bool forzado = forzamientoActivo();
  // A forcing pins every block to the same first value of P, while otherwise power is free up to
  // what is available.
  for (int32_t i = 0; i < n; ++i) {
    if (forzado)
      spx.set_variableFija(ivar1 + i, fichaForzamiento->P[0]);
    else
      spx.set_cotaSup(ivar1 + i, PMáxDisponible);
  }
  // Reserve is capped at a share of available power: 150 MW with fReserva 0.1 allows 15 MW.
  if (conReserva())
    for (int32_t i = 0; i < n; ++i) spx.set_cotaSup(ivar1 + n + i, PMáxDisponible * fichaActiva->fReserva);
}

void TGTer_Basico::LeerResultados(const TLectorSolucion& spx, int32_t) {
  MaxNMaqsDespachadasEnElPaso = 0;
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    // Filled, not cleared, so the vectors keep one entry per block for those who read them.
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    std::fill(Costo.begin(), Costo.end(), 0.0);
    return;
  }
  const TFichaGTer_Basico& f = *fichaActiva;
  // Paid on available power over all the step's hours, whatever was dispatched.
  Ingreso_PorDisponibilidad = PMáxDisponible * globs->horasDelPaso * f.PagoPorDisponibilidad_USD_MWh;
  cdp = 0.0;
  // With no power per unit (a forced plant of PMax 0) every available unit
  // is counted.
  const NReal E = leerPostesPorUnidad(spx, ivar1, f.PMax, NMaqsDisponibles, cv, NMaqsDespachadas, Costo,
                                      MaxNMaqsDespachadasEnElPaso);
  // Income follows the energy read from the blocks at the indexed payment, while the costs above
  // use cv.
  Ingreso_PorEnergia = E * cve;
}

void TGTer_Basico::CalcularPMediaDespachada() {
  PMediaDespachada = 0.0;
  if (NMaqsDisponibles <= 0) return;
  NReal e = 0.0;
  // Weights each power by its block's hours: 100 MW for 2 h and 40 MW for 8 h give 520 MWh, a mean
  // of 52 MW and not 70. Without available units it stays 0.
  for (int32_t i = 0; i < globs->NPostes; ++i) e += P[i] * globs->durpos[i];
  PMediaDespachada = e * globs->invHorasDelPaso;
}

bool TGTer_Basico::NombreVariable(int32_t ivar, std::string& s) const {
  // Covers the power columns alone; a reserve column returns false. Numbering in the name starts
  // at 1, so with ivar1 20 column 22 ends in 3.
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

bool TGTer_Basico::NombreRestriccion(int32_t ires, std::string& s) const {
  // The tests run in order, so the card is known to exist before it is read. Of the plant's rows
  // just the energy limit gets a name.
  if (ivar1 == 0 || fichaActiva == nullptr || !fichaActiva->HayRestriccionEmaxPasoDeTiempo || ires != filaEMax())
    return false;
  s = nombre + "_res-EMax";
  return true;
}

void TGTer_Basico::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  // May be null, in which case the card's figures print as zero and the restriction as FALSE.
  const TFichaGTer_Basico* a = fichaActiva;
  f << prefijo << "cv[USD/MWh]= " << fijo(cv, 3) << '\n';
  f << prefijo << "PMax[MW]= " << fijo(a ? a->PMax : 0.0, 3) << '\n';
  f << prefijo << "PMaxDisponible[MW]= " << fijo(PMáxDisponible, 3) << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayRestriccionEmaxPasoDeTiempo ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << fijo(a ? a->EmaxPasoDeTiempo : 0.0, 3) << '\n';
  f << '\n';
}

// The unit index is ignored, as one card describes all the units alike.
NReal TGTer_Basico::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TGTer_Basico::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

namespace ugter_basico {
void registrarClases() {
  registrarClaseActor<TGTer_Basico>("TGTer_Basico");
  // Must stay equal to the name ClaseDeFicha returns, which the constructor gives lpd.
  registrarClase<TFichaGTer_Basico>("TFichaGTer_Basico");
}
void finalizarClases() {}
}  // namespace ugter_basico

}  // namespace zelbar
