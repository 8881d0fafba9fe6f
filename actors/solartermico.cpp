/*
 * Runs a solar thermal plant whose units are committed poste by poste, with an optional energy
 * store. In each step SorteosDelPaso finds the available units, PrepararPaso turns solar power
 * into limits and costs, and ContarVariablesYRestricciones places the columns and rows that the
 * next methods fill, bound and read. They must run in that order, since they share PMáxDisponible,
 * the per-poste vectors and the offsets ivar1, ivae1 and ires1. Without a store each poste is
 * limited by its own sun; with one, a single row limits the energy of the whole step. An ivar1 of
 * 0 tells the later methods that the step has no columns.
 */
#include "actors/solartermico.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "numerics/xmatdefs.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {

// The bound of the power columns over what the capacity rows allow.
constexpr NReal kHolguraCota = 1.1;

std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaSolarTermico

void TFichaSolarTermico::Rec(TCosa_RecLnk& r) {
  // Where a file's version lacks a key, AfterRead supplies the value, so its tests on 78, 89 and
  // 98 must match the limits given here.
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin", PMin, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv_min", cv_min, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("indicePreciosPorCombustible", indicePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("bornePreciosPorCombustible", bornePreciosPorCombustible, 0, 0, "");
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempoV0_, 0, 89, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempoV0_, 0, 89, "0.0");
  r.addCampoDef("HayAlmacenDeEnergia", HayAlmacenDeEnergia, 89, 0, "F");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_uh", PagoPorDisponibilidad_USD_uh, 0, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", PagoPorEnergia, 0, 98, "0.0");
  r.addCampoDef("rendimiento_almacen", rendimiento_almacen, 78, 0, "[0| ]");
  r.addCampoDef("FAmp", FAmp, 78, 0, "0.0");
}

void TFichaSolarTermico::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  indicePreciosPorCombustible = nullptr;
  PagoPorDisponibilidad_USD_uh = PagoPorEnergia = 0.0;
}

void TFichaSolarTermico::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  if (version < 89) HayAlmacenDeEnergia = false;
  // These values are neutral: the solar power is taken as it comes and the store loses nothing.
  // Only the elements rendimiento_almacen already has are filled.
  if (version < 78) {
    std::fill(rendimiento_almacen.begin(), rendimiento_almacen.end(), 1.0);
    FAmp = 1.0;
  }
  // From 98 on the card has no payment keys, and the zeros make both incomes 0 in LeerResultados.
  if (version >= 98) PagoPorDisponibilidad_USD_uh = PagoPorEnergia = 0.0;
  iBornePreciosPorCombustible = -1;
}

std::string TFichaSolarTermico::InfoAdicional() const {
  return "PMín= " + g10(PMin) + " MW, " + "PMáx= " + g10(PMax) + " MW, " + "cv_min= " + g10(cv_min) + " USD/MWh, " +
         "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + " hs";
}

// Writes fourteen tab-ended cells, disp in the sixth and a dash in the rest, so the row keeps its
// columns.
void TFichaSolarTermico::escribirCeldas(std::ostream& f) const {
  for (int k = 0; k < 5; ++k) f << "-\t";
  f << FloatToStrF(disp, TFloatFormat::ffFixed, 8, 2) << '\t';
  for (int k = 0; k < 8; ++k) f << "-\t";
  f << '\n';
}

// ---------------------------------------------------------------------------
// TSolarTermico

TSolarTermico::TSolarTermico(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                             std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                             std::unique_ptr<TListaDeCosas> potencias, std::unique_ptr<TFichasLPD> lpd_)
    : TGenerador(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, 0.0, true, false,
                 false),
      fuentesAleatoriasPotenciasPorPoste(std::move(potencias)) {
  lpd = std::move(lpd_);
  ajustarListaDeFichas();
}

void TSolarTermico::ajustarListaDeFichas() {
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TSolarTermico::Rec(TCosa_RecLnk& r) {
  TGenerador::Rec(r);
  r.addCampoDef("fuentesAleatoriasPotenciasPorPoste", fuentesAleatoriasPotenciasPorPoste, 0, 0, "");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TSolarTermico::BeforeRead(int32_t version, int32_t idHilo) {
  TGenerador::BeforeRead(version, idHilo);
  P.clear();
  fichaActiva = nullptr;
}

void TSolarTermico::AfterRead(int32_t version, int32_t idHilo) {
  TGenerador::AfterRead(version, idHilo);
  ajustarListaDeFichas();
}

std::string TSolarTermico::InfoAdicional() const { return {}; }
std::string TSolarTermico::DescClase() const { return "Generador Solar Térmico"; }

void TSolarTermico::PublicarVariables() {
  TGenerador::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 2, cv, true);
  PublicarVariableNR("cve", "[USD/MWh]", 6, 2, cve, true);
  PublicarVariableVNR("PMax", "[MW]", 6, 1, PMax, true, true);
  PublicarVariableNI("NMaquinasDisponibles", "-", NMaquinasDisponibles, true);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
  PublicarVariableNI("MaxNMaqsDespachadasEnElPaso", "-", MaxNMaqsDespachadasEnElPaso, false);
}

// Sizes the per-poste vectors from NPostes. The step methods index them without checking, so a
// change in the number of postes needs a new call.
void TSolarTermico::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGenerador::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error("TSolarTermico.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  Costo.assign(n, 0.0);
  NMaqsDespachadas.assign(n, 0);
  PMax.assign(n, 0.0);
  PUtilSobreMinimo.assign(n, 0.0);
  sinSol_.assign(n, false);
  NMaquinasDisponibles = 0;
  PMáxDisponible = 0.0;
  ivar1 = ivae1 = ires1 = 0;
}

void TSolarTermico::PrepararFichas(TCatalogo* catalogo) {
  TGenerador::PrepararFichas(catalogo);
  revisarBornesPorPoste(fuentesAleatoriasPotenciasPorPoste.get(), "fuentesAleatoriasPotenciasPorPoste", nullptr,
                        "PrepararFichas");
  const TFichasDe<TFichaSolarTermico> fichas(*this);
  const bool forzable = revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaSolarTermico* f = fichas.getItem(i);
    // FijarCotas divides the forced power by PMax, so it must be positive when a forcing is
    // active.
    if (forzable) exigirPositivo(*f, "PMax", f->PMax, "PrepararFichas", " con un forzamiento activo");
    // CargarProblema divides by each poste's efficiency, so a store needs at least NPostes values,
    // with the first NPostes positive. Extra values are accepted and not looked at.
    if (f->HayAlmacenDeEnergia) {
      const auto n = static_cast<int32_t>(f->rendimiento_almacen.size());
      if (n < globs->NPostes)
        throw EDatosErroneos(ClassName() + ".PrepararFichas: " + ClaseNombre() + ", la ficha del " +
                             f->fecha.AsStrYMD() + ", clave \"rendimiento_almacen\": da " + std::to_string(n) +
                             " valores y hay " + std::to_string(globs->NPostes) + " postes");
      for (int32_t j = 0; j < globs->NPostes; ++j)
        exigirPositivo(*f, "rendimiento_almacen", f->rendimiento_almacen[j], "PrepararFichas", " con almacén");
    }
    // Resolved for every card, not just the active one, since another may come into force in a
    // later step.
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaSolarTermico& TSolarTermico::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

NReal TSolarTermico::PotenciaFirme() const { return 0.0; }

void TSolarTermico::SorteosDelPaso(bool sortear) {
  const TFichaSolarTermico& f = ficha("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaquinasDisponibles = d.n;
  // When the units do not count in full, the expected power is taken: 4 units of 50 MW with disp
  // 0.9 give 180 MW. PrepararPaso and ContarVariablesYRestricciones compare the result with 0 to
  // decide whether the plant takes part in the step.
  PMáxDisponible = NMaquinasDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
}

void TSolarTermico::PrepararPaso() {
  // Called for its exception alone, so that fichaActiva can be dereferenced below.
  ficha("PrepararPaso");
  TFichaSolarTermico& f = *fichaActiva;
  PMin = f.PMin;
  if (PMáxDisponible == 0.0) {
    std::fill(PMax.begin(), PMax.end(), 0.0);
    std::fill(PUtilSobreMinimo.begin(), PUtilSobreMinimo.end(), 0.0);
    cv = 0.0;
    return;
  }
  const NReal span = f.PMax - f.PMin;
  EnergiaSolar = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const NReal b = valorDeBorne(*fuentesAleatoriasPotenciasPorPoste, i) * f.FAmp;
    // Added up with or without a store: it is the constant of the energy row and also the base of
    // the availability payment in LeerResultados.
    EnergiaSolar += b * globs->durpos[i];
    // With a store the full span is open in each poste, since the energy row does the limiting.
    // Without one the sun caps it: for PMin 10 and PMax 50, b = 35 leaves 25 MW over the minimum,
    // b = 60 leaves 40 and b = 5 leaves 0.
    PUtilSobreMinimo[i] = f.HayAlmacenDeEnergia ? span : std::min(std::max(b - f.PMin, 0.0), span);
    // Without a store a poste whose sun does not reach the minimum runs no
    // unit.
    sinSol_[i] = !f.HayAlmacenDeEnergia && b < f.PMin;
    PMax[i] = NMaquinasDisponibles * (f.PMin + PUtilSobreMinimo[i]);
  }
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  cv = f.cv * k;
  // Hourly cost of one unit at its minimum; cv then prices only the power above it.
  c0 = f.PMin * f.cv_min * k;
  cve = f.PagoPorEnergia * k;
  // Mean cost per MWh of a unit at full load. With PMin 10, PMax 50, cv_min 30, cv 20 and k = 1,
  // c0 is 300 and the mean is (20 · 40 + 300) / 50 = 22. The test avoids dividing by a zero PMax.
  costoMedioPlena = f.PMax > epsilonDeMaquina ? (cv * span + c0) / f.PMax : cv;
}

// Reserves n power columns followed by n unit-count columns: with n = 3 and ivar = 10, the powers
// take 10 to 12, the counts 13 to 15, and ivar leaves as 16. A store adds its energy row after the
// n capacity rows. The methods below, naming included, rely on this layout.
void TSolarTermico::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  ivar1 = ivae1 = ires1 = 0;
  if (PMáxDisponible == 0.0) return;
  const int32_t n = globs->NPostes;
  ivar1 = ivar;
  ivar += 2 * n;
  ivae1 = ivae;
  ivae += n;
  ires1 = ires;
  ires += n;
  if (fichaActiva->HayAlmacenDeEnergia) ires += 1;
}

void TSolarTermico::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const bool forzado = forzamientoActivo();
  const TFichaSolarTermico& f = *fichaActiva;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i, a = ivar1 + n + i;
    const NReal h = globs->durpos[i];
    // x is the power above the minimum and a the number of units, so the node receives x + a ·
    // PMin.
    spx.setElem(nodo->ires + i, x, 1.0);
    spx.setElem(nodo->ires + i, a, PMin);
    // The row keeps x <= a · PUtilSobreMinimo[i], which also holds x at 0 when no unit runs. A
    // forced step leaves it empty because FijarCotas fixes both columns.
    if (!forzado) {
      spx.setElem(ires1 + i, x, -1.0);
      spx.setElem(ires1 + i, a, PUtilSobreMinimo[i]);
    }
    // The row keeps the sum of h · (x + a · PMin) / eta within EnergiaSolar. Delivering 40 MW for
    // 2 h with eta 0.8 takes 100 MWh of it.
    if (f.HayAlmacenDeEnergia) {
      const NReal eta = f.rendimiento_almacen[i];
      spx.setElem(ires1 + n, x, -h / eta);
      spx.setElem(ires1 + n, a, -h * PMin / eta);
    }
    // Costs enter the objective row with a minus sign. The payments stay out of it and are worked
    // out only when the results are read.
    spx.setElem(spx.nf, x, -cv * h);
    spx.setElem(spx.nf, a, -c0 * h);
  }
  if (f.HayAlmacenDeEnergia) spx.setElem(ires1 + n, spx.nc, EnergiaSolar);
}

void TSolarTermico::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const bool forzado = forzamientoActivo();
  const TFichaSolarTermico& f = *fichaActiva;
  int32_t A = 0;
  // The fewest units that can carry the forced power, capped by those available. For 70 MW with
  // PMax 50, PMin 10 and 3 units, A = 2 and x is fixed at 50, so that 50 + 2 · 10 gives the 70.
  if (forzado && fichaForzamiento->P[0] > 0.0)
    A = std::min(NMaquinasDisponibles, static_cast<int32_t>(std::ceil(fichaForzamiento->P[0] / f.PMax)));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i, a = ivar1 + n + i;
    // Unforced, the bound is looser than the capacity rows: 3 units with a span of 40 MW get 132,
    // where the rows allow at most 120.
    if (forzado)
      spx.set_variableFija(x, fichaForzamiento->P[0] - A * PMin);
    else
      spx.set_cotaSup(x, NMaquinasDisponibles * (f.PMax - f.PMin) * kHolguraCota);
    // A poste marked in sinSol_ may run 0 units, since even one would have to give PMin. A forcing
    // overrides the mark.
    spx.set_EnteraConAcople(ivae1 + i, a, !forzado && sinSol_[i] ? 0 : NMaquinasDisponibles, x, ires1 + i);
    if (forzado) spx.set_variableFija(a, A);
  }
}

void TSolarTermico::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t n = globs->NPostes;
  MaxNMaqsDespachadasEnElPaso = 0;
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  // Without columns of its own the plant must not read the solution, where positions from 0 on are
  // not its variables.
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    std::fill(Costo.begin(), Costo.end(), 0.0);
    return;
  }
  Ingreso_PorDisponibilidad = EnergiaSolar * fichaActiva->PagoPorDisponibilidad_USD_uh;
  NReal X = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = ivar1 + i;
    const NReal h = globs->durpos[i];
    const NReal px = spx.valorVariable(x);
    const int32_t m = enteroLeido(spx.valorVariable(ivar1 + n + i));
    NMaqsDespachadas[i] = m;
    // Adds back the minimum power of the running units, which x leaves out.
    P[i] = px + m * PMin;
    if (m > 0) {
      // With 2 units, c0 300, 50 MW above the minimum, cv 20 and 3 h, the cost is (600 + 1000) · 3
      // = 4800 USD. A poste without units adds neither cost nor paid energy.
      Costo[i] = (m * c0 + px * cv) * h;
      cdp += Costo[i];
      X += P[i] * h;
      MaxNMaqsDespachadasEnElPaso = std::max(MaxNMaqsDespachadasEnElPaso, m);
    } else {
      Costo[i] = 0.0;
    }
    leerPrecioConMinimo(spx, i, x, ires1 + i, m, costoMedioPlena);
  }
  Ingreso_PorEnergia = X * cve;
}

void TSolarTermico::CalcularPMediaDespachada() {
  PMediaDespachada = NMaquinasDisponibles >= 1 ? potenciaMediaDelPaso() : 0.0;
}

// Postes are numbered from 1 in the names: with ivar1 = 10 and 3 postes, 12 is the power of poste
// 3 and 13 the units of poste 1. Without globs n is 0 and no index fits.
bool TSolarTermico::NombreVariable(int32_t ivar, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + 2 * n) return false;
  const int32_t k = ivar - ivar1;
  s = nombre + (k < n ? "_P[MW]" + std::to_string(k + 1) : "_A[MW]" + std::to_string(k - n + 1));
  return true;
}

bool TSolarTermico::NombreRestriccion(int32_t ires, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ires < ires1) return false;
  if (ires < ires1 + n) {
    s = nombre + "_res-A" + std::to_string(ires - ires1 + 1);
    return true;
  }
  // This position is the plant's own only when the card has a store; otherwise no energy row was
  // counted.
  if (ires == ires1 + n && fichaActiva && fichaActiva->HayAlmacenDeEnergia) {
    s = nombre + "_res-ETotal";
    return true;
  }
  return false;
}

void TSolarTermico::Dump(std::ostream& f, char prefijo) const {
  TGenerador::Dump(f, prefijo);
  const TFichaSolarTermico* a = fichaActiva;
  for (int32_t i = 0; fuentesAleatoriasPotenciasPorPoste && i < fuentesAleatoriasPotenciasPorPoste->Count(); ++i) {
    // The cast relies on the list holding only TFuenteAleatoria_Borne elements. Postes count from
    // 0 here, unlike in the names given to the problem.
    const auto* b = static_cast<const TFuenteAleatoria_Borne*>(fuentesAleatoriasPotenciasPorPoste->getItem(i));
    f << prefijo << "NombreFuentePotencia[Poste=" << i << "]= " << (b->fuentes ? b->fuentes->nombre : std::string())
      << '\n';
  }
  f << prefijo << "c0[USD/MWh]= " << fijo(c0) << '\n';
  f << prefijo << "cv[USD/MWh]= " << fijo(cv) << '\n';
  f << prefijo << "PMin[MW]= " << fijo(PMin) << '\n';
  f << prefijo << "PMAx[MW]= " << fijo(a ? a->PMax : 0.0) << '\n';
  for (size_t i = 0; i < PMax.size(); ++i)
    f << prefijo << "PMaxDisponible[MW][Poste=" << i << "]= " << fijo(PMax[i]) << '\n';
  f << prefijo << "disp= " << FloatToStr(a ? a->disp : 0.0) << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayAlmacenDeEnergia ? "TRUE" : "FALSE") << '\n';
  f << '\n';
}

NReal TSolarTermico::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TSolarTermico::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

namespace usolartermico {
void registrarClases() {
  registrarClaseActor<TSolarTermico>("TSolarTermico");
  registrarClase<TFichaSolarTermico>("TFichaSolarTermico");
}
void finalizarClases() {}
}  // namespace usolartermico

}  // namespace zelbar
