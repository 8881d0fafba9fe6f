/*
 * Keeps the card, the availability draw and the per-step costs shared by thermal plants whose
 * units run between a minimum and a maximum power; the columns and rows of the step problem are
 * left to derived plants. PrepararMemoria sizes the results by poste and PrepararFichas checks the
 * cards and binds fichaActiva, through which the later calls reach the card in force. In each step
 * SorteosDelPaso fixes NMaqsDisponibles, and PrepararPaso turns the card into PMin, PxMax, c0, cv
 * and cve. A derived plant loads its problem from those values, so both must have run first.
 */
#include "actors/gter_onoff.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "numerics/xmatdefs.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_OnOff

TFichaGTer_OnOff::TFichaGTer_OnOff(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                                   NReal PMin_, NReal PMax_, NReal cv_min_, NReal cv_, NReal disp_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMin(PMin_),
      PMax(PMax_),
      cv_min(cv_min_),
      cv(cv_),
      disp(disp_),
      tRepHoras(tRepHoras_) {}

// The two numbers after each field bound the file versions that carry its key: 71, 98 means
// versions 71 to 97, and a second 0 leaves the range open. The older payments therefore go to
// private fields, which AfterRead copies.
void TFichaGTer_OnOff::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin", PMin, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv_min", cv_min, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("cv_NoCombustible", cv_NoCombustible, 111, 0, "0.0");
  // Called here so that a derived card's own keys fall between the costs and the price index.
  recTrasCostos(r);
  indicePrecios_.rec(r, indicePreciosPorCombustible, bornePreciosPorCombustible);
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("PagoPorPotencia", PagoPorPotenciaV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", PagoPorEnergiaV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

// Clears the fields whose keys some file versions lack, so a card read from such a file does not
// keep earlier values.
void TFichaGTer_OnOff::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  cv_NoCombustible = 0.0;
  PagoPorDisponibilidad_USD_MWh = PagoPorEnergia_USD_MWh = 0.0;
  PagoPorPotenciaV71_ = PagoPorEnergiaV71_ = 0.0;
  indicePrecios_.antesDeLeer(version, indicePreciosPorCombustible);
}

void TFichaGTer_OnOff::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indicePrecios_.despuesDeLeer(version, indicePreciosPorCombustible, bornePreciosPorCombustible);
  // Files before 14 have no tRepHoras key, so the repair time is set here to 360 h.
  if (version < 14) tRepHoras = 360.0;
  // Files before 71 have neither payment key; the zeros set in BeforeRead are then what gets
  // copied.
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = PagoPorPotenciaV71_;
    PagoPorEnergia_USD_MWh = PagoPorEnergiaV71_;
  }
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_OnOff::InfoAdicional() const {
  return "PMín= " + g10(PMin) + " MW, " + "PMáx= " + g10(PMax) + " MW, " + "cv_min= " + g10(cv_min) + " USD/MWh, " +
         "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + "h";
}

// ---------------------------------------------------------------------------
// TGTer_OnOff

TGTer_OnOff::TGTer_OnOff(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                         std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_,
                         const std::string& claseFicha)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, claseFicha);
  // A list passed in by the caller may name another owner or card class, so both are set again
  // whichever way the list was obtained.
  lpd->propietario = this;
  lpd->claseFicha = claseFicha;
}

void TGTer_OnOff::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  fichaActiva = nullptr;
}

std::string TGTer_OnOff::InfoAdicional() const { return {}; }

void TGTer_OnOff::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  Costo.assign(static_cast<size_t>(globs->NPostes), 0.0);
  NMaqsDisponibles = 0;
  PMaxDisponible = 0.0;
  // ivar1 = 0 marks a plant with no columns in the step problem; NombreRestriccion tests it before
  // using the other two.
  ivar1 = ivae1 = ires1 = 0;
}

void TGTer_OnOff::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_OnOff> fichas(*this);
  const bool forzable = revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_OnOff* f = fichas.getItem(i);
    // aForzado divides the forced power by PMax, so a zero is refused here rather than in the
    // middle of a run.
    if (forzable) exigirPositivo(*f, "PMax", f->PMax, "PrepararFichas", " con un forzamiento activo");
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

// Gives access to the card in force. The dereference relies on sinFichaEnVigor not returning.
const TFichaGTer_OnOff& TGTer_OnOff::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

NReal TGTer_OnOff::PotenciaFirme() const {
  const TFichaGTer_OnOff& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

void TGTer_OnOff::SorteosDelPaso(bool sortear) {
  const TFichaGTer_OnOff& f = ficha("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaqsDisponibles = d.n;
  // When the draw does not stand for full units, their power is derated by disp: 3 units of 50 MW
  // with disp 0.8 give 120 MW, against 150 MW when d.plenas holds.
  PMaxDisponible = NMaqsDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
}

void TGTer_OnOff::PrepararPaso() {
  // Called only for its check that a card is in force; the reference below dereferences the
  // pointer directly.
  ficha("PrepararPaso");
  TFichaGTer_OnOff& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  PMin = f.PMin;
  PxMax = f.PMax - f.PMin;
  // The index k scales the fuel cost but not cv_NoCombustible. With k = 1, no other cost, PMin =
  // 20, PMax = 100, cv_min = 60 and cv = 50, c0 is 1200 USD/h, PxMax 80 MW and the mean cost at
  // full power (50·80 + 1200) / 100 = 52 USD/MWh.
  c0 = (f.cv_min * k + f.cv_NoCombustible) * f.PMin;
  cv = f.cv * k + f.cv_NoCombustible;
  cve = f.PagoPorEnergia_USD_MWh * k;
  costoMedioPlena = f.PMax > epsilonDeMaquina ? (cv * PxMax + c0) / f.PMax : cv;
}

// Rounds up so that the units can reach the forced power, then limits the count to those
// available: P = 130 with PMax = 50 asks for 3 units, but yields 2 if only 2 are available.
// PrepararFichas has already required PMax above 0.
int32_t TGTer_OnOff::aForzado() const {
  const NReal P = fichaForzamiento->P[0];
  if (P <= 0.0) return 0;
  return std::min(NMaqsDisponibles, static_cast<int32_t>(std::ceil(P / fichaActiva->PMax)));
}

// Costo belongs to this class, so it is cleared here in addition to the base read-back; otherwise
// the costs of an earlier step would remain.
void TGTer_OnOff::leerSinUnidades() {
  leerSinUnidadesDisponibles();
  std::fill(Costo.begin(), Costo.end(), 0.0);
}

void TGTer_OnOff::CalcularPMediaDespachada() { PMediaDespachada = NMaqsDisponibles > 0 ? potenciaMediaDelPaso() : 0.0; }

// Can be called with no card in force: the values taken from the card then print as 0 or FALSE.
void TGTer_OnOff::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  const TFichaGTer_OnOff* a = fichaActiva;
  f << prefijo << "c0[USD/MWh]= " << fijo(c0) << '\n';
  f << prefijo << "cv[USD/MWh]= " << fijo(cv) << '\n';
  f << prefijo << "PMin[MW]= " << fijo(PMin) << '\n';
  f << prefijo << "PMAx[MW]= " << fijo(a ? a->PMax : 0.0) << '\n';
  f << prefijo << "PxMax[MW]= " << fijo(PxMax) << '\n';
  f << prefijo << "PMaxDisponible[MW]= " << fijo(PMaxDisponible) << '\n';
  f << prefijo << "NMaquinasDisponibles= " << NMaqsDisponibles << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayRestriccionEmaxPasoDeTiempo ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << fijo(a ? a->EmaxPasoDeTiempo : 0.0) << '\n';
  f << '\n';
}

bool TGTer_OnOff::NombreRestriccion(int32_t ires, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ires < ires1) return false;
  if (ires < ires1 + n) {
    s = nombre + "_res-A" + std::to_string(ires - ires1 + 1);
    return true;
  }
  // The row after the N capacity rows exists only when the card in force has the energy cap;
  // without it that index belongs to someone else and the name is refused.
  if (ires == ires1 + n && fichaActiva && fichaActiva->HayRestriccionEmaxPasoDeTiempo) {
    s = nombre + "_res-EMax";
    return true;
  }
  return false;
}

NReal TGTer_OnOff::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TGTer_OnOff::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

}  // namespace zelbar
