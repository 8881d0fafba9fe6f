#include "actors/gter_onoffporposte.h"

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
// TFichaGTer_OnOffPorPoste

TFichaGTer_OnOffPorPoste::TFichaGTer_OnOffPorPoste(int32_t capa_, const TFecha& fecha_,
                                                   std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMin_,
                                                   NReal PMax_, NReal cv_min_, NReal cv_, NReal disp_, NReal tRepHoras_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      PMin(PMin_),
      PMax(PMax_),
      cv_min(cv_min_),
      cv(cv_),
      disp(disp_),
      tRepHoras(tRepHoras_) {}

void TFichaGTer_OnOffPorPoste::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("PMin", PMin, 0, 0, "0.0");
  r.addCampoDef("PMax", PMax, 0, 0, "0.0");
  r.addCampoDef("cv_min", cv_min, 0, 0, "0.0");
  r.addCampoDef("cv", cv, 0, 0, "0.0");
  r.addCampoDef("cv_NoCombustible", cv_NoCombustible, 111, 0, "0.0");
  r.addCampoDef("rendimiento_pmin", rendimiento_pmin, 80, 0, "0.0");
  r.addCampoDef("rendimiento_pmax", rendimiento_pmax, 80, 0, "0.0");
  r.addCampoDef("indicePreciosPorCombustible", indiceV0_, 0, 6, "");
  r.addCampoDef("indicePreciosPorCombustible", indicePreciosPorCombustible, 6, 0, "", &leerIndice_);
  r.addCampoDef("bornePreciosPorCombustible", bornePreciosPorCombustible, 6, 0, "");
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("PagoPorPotencia", PagoPorPotenciaV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", PagoPorEnergiaV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

void TFichaGTer_OnOffPorPoste::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  cv_NoCombustible = 0.0;
  PagoPorDisponibilidad_USD_MWh = PagoPorEnergia_USD_MWh = 0.0;
  PagoPorPotenciaV71_ = PagoPorEnergiaV71_ = 0.0;
  indicePreciosPorCombustible = nullptr;
  leerIndice_ = version >= 6;
}

void TFichaGTer_OnOffPorPoste::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indiceV0_ = nullptr;
  leerIndice_ = true;
  if (version < 6) {
    indicePreciosPorCombustible = nullptr;
    bornePreciosPorCombustible.clear();
  }
  if (version < 14) tRepHoras = 360.0;
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = PagoPorPotenciaV71_;
    PagoPorEnergia_USD_MWh = PagoPorEnergiaV71_;
  }
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_OnOffPorPoste::InfoAdicional() const {
  return "PMín= " + g10(PMin) + " MW, " + "PMáx= " + g10(PMax) + " MW, " + "cv_min= " + g10(cv_min) + " USD/MWh, " +
         "cv= " + g10(cv) + " USD/MWh, " + "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + "h";
}

// ---------------------------------------------------------------------------
// TGTer_OnOffPorPoste

TGTer_OnOffPorPoste::TGTer_OnOffPorPoste(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                         const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                         std::unique_ptr<TFichasLPD> lpd_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_OnOffPorPoste::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  fichaActiva = nullptr;
}

std::string TGTer_OnOffPorPoste::InfoAdicional() const { return {}; }
std::string TGTer_OnOffPorPoste::DescClase() const { return "Generador térmico con encendido y apagado por poste"; }

void TGTer_OnOffPorPoste::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableNI("MaxNMaqsDespachadas", "-", MaxNMaqsDespachadas, false);
  PublicarVariableNR("c0", "[USD/h]", 6, 1, c0, false);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 2, cv, true);
  PublicarVariableNR("cve", "[USD/MWh]", 6, 2, cve, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("PMaxDisponible", "[MW]", 6, 1, PMaxDisponible, false);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
}

void TGTer_OnOffPorPoste::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr)
    throw std::runtime_error("TGTer_OnOffPorPoste.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  Costo.assign(n, 0.0);
  NMaqsDespachadas.assign(n, 0);
  NMaqsDisponibles = 0;
  PMaxDisponible = 0.0;
  ivar1 = ivae1 = ires1 = 0;
}

void TGTer_OnOffPorPoste::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_OnOffPorPoste> fichas(*this);
  const bool forzable = revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_OnOffPorPoste* f = fichas.getItem(i);
    if (forzable) exigirPositivo(*f, "PMax", f->PMax, "PrepararFichas", " con un forzamiento activo");
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_OnOffPorPoste& TGTer_OnOffPorPoste::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TGTer_OnOffPorPoste.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

NReal TGTer_OnOffPorPoste::PotenciaFirme() const {
  const TFichaGTer_OnOffPorPoste& f = ficha("PotenciaFirme");
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * f.PMax * f.disp;
}

void TGTer_OnOffPorPoste::SorteosDelPaso(bool sortear) {
  const TFichaGTer_OnOffPorPoste& f = ficha("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaqsDisponibles = d.n;
  PMaxDisponible = NMaqsDisponibles * f.PMax * (d.plenas ? 1.0 : f.disp);
}

void TGTer_OnOffPorPoste::PrepararPaso() {
  ficha("PrepararPaso");
  TFichaGTer_OnOffPorPoste& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  PMin = f.PMin;
  PxMax = f.PMax - f.PMin;
  c0 = (f.cv_min * k + f.cv_NoCombustible) * f.PMin;
  cv = f.cv * k + f.cv_NoCombustible;
  cve = f.PagoPorEnergia_USD_MWh * k;
  costoMedioPlena = f.PMax > epsilonDeMaquina ? (cv * PxMax + c0) / f.PMax : cv;
}

void TGTer_OnOffPorPoste::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  ivar1 = ivae1 = ires1 = 0;
  if (NMaqsDisponibles <= 0) return;
  const int32_t n = globs->NPostes;
  ivar1 = ivar;
  ivar += 2 * n;
  ivae1 = ivae;
  ivae += n;
  ires1 = ires;
  ires += n;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires += 1;
}

void TGTer_OnOffPorPoste::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const int32_t m0 = nodo->ires;
  const bool forzado = forzamientoActivo();
  const bool conEMax = fichaActiva->HayRestriccionEmaxPasoDeTiempo;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j, a = ivar1 + n + j;
    const NReal h = globs->durpos[j];
    spx.setElem(m0 + j, x, 1.0);
    spx.setElem(m0 + j, a, PMin);
    if (!forzado) {
      spx.setElem(ires1 + j, x, -1.0);
      spx.setElem(ires1 + j, a, PxMax);
    }
    if (conEMax) {
      spx.setElem(ires1 + n, x, -h);
      spx.setElem(ires1 + n, a, -h * fichaActiva->PMin);
    }
    spx.setElem(spx.nf, x, -cv * h);
    spx.setElem(spx.nf, a, -c0 * h);
  }
  if (conEMax) spx.setElem(ires1 + n, spx.nc, fichaActiva->EmaxPasoDeTiempo);
}

int32_t TGTer_OnOffPorPoste::aForzado() const {
  const NReal P = fichaForzamiento->P[0];
  if (P <= 0.0) return 0;
  return std::min(NMaqsDisponibles, static_cast<int32_t>(std::ceil(P / fichaActiva->PMax)));
}

void TGTer_OnOffPorPoste::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const int32_t n = globs->NPostes;
  const bool forzado = forzamientoActivo();
  const int32_t A = forzado ? aForzado() : 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j, a = ivar1 + n + j;
    if (forzado) spx.set_variableFija(x, fichaForzamiento->P[0] - A * PMin);
    spx.set_EnteraConAcople(ivae1 + j, a, NMaqsDisponibles, x, ires1 + j);
    if (forzado) spx.set_variableFija(a, A);
  }
}

void TGTer_OnOffPorPoste::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t n = globs->NPostes;
  MaxNMaqsDespachadas = 0;
  if (ivar1 == 0) {
    std::fill(P.begin(), P.end(), 0.0);
    std::fill(Lambda_P.begin(), Lambda_P.end(), 0.0);
    std::fill(cv_Spot.begin(), cv_Spot.end(), cvSpotIndisponible);
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    std::fill(Costo.begin(), Costo.end(), 0.0);
    cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
    return;
  }
  const bool forzado = forzamientoActivo();
  Ingreso_PorDisponibilidad = PMaxDisponible * globs->horasDelPaso * fichaActiva->PagoPorDisponibilidad_USD_MWh;
  cdp = 0.0;
  NReal E = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t x = ivar1 + j;
    const NReal h = globs->durpos[j];
    const int32_t a = enteroLeido(spx.valorVariable(ivar1 + n + j));
    const NReal px = spx.valorVariable(x);
    NMaqsDespachadas[j] = a;
    P[j] = a * PMin + px;
    if (a > 0) {
      Costo[j] = (a * c0 + px * cv) * h;
      cdp += Costo[j];
      E += P[j] * h;
      MaxNMaqsDespachadas = std::max(MaxNMaqsDespachadas, a);
      // A forced plant's capacity row is empty: its power has no limit to
      // value.
      const NReal mr = forzado ? 0.0 : spx.multiplicadorRestriccion(ires1 + j);
      Lambda_P[j] = (spx.costoReducido(x) - mr) / h;
      cv_Spot[j] = nodo->cmg[j] - Lambda_P[j];
    } else {
      Costo[j] = 0.0;
      Lambda_P[j] = 0.0;
      cv_Spot[j] = costoMedioPlena;
    }
  }
  Ingreso_PorEnergia = E * cve;
}

void TGTer_OnOffPorPoste::CalcularPMediaDespachada() {
  PMediaDespachada = 0.0;
  if (NMaqsDisponibles <= 0) return;
  NReal e = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) e += P[j] * globs->durpos[j];
  PMediaDespachada = e * globs->invHorasDelPaso;
}

bool TGTer_OnOffPorPoste::NombreVariable(int32_t ivar, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + 2 * n) return false;
  const int32_t k = ivar - ivar1;
  s = nombre + (k < n ? "_P[MW]" + std::to_string(k + 1) : "_A[MW]" + std::to_string(k - n + 1));
  return true;
}

bool TGTer_OnOffPorPoste::NombreRestriccion(int32_t ires, std::string& s) const {
  const int32_t n = globs ? globs->NPostes : 0;
  if (ivar1 == 0 || ires < ires1) return false;
  if (ires < ires1 + n) {
    s = nombre + "_res-A" + std::to_string(ires - ires1 + 1);
    return true;
  }
  if (ires == ires1 + n && fichaActiva && fichaActiva->HayRestriccionEmaxPasoDeTiempo) {
    s = nombre + "_res-EMax";
    return true;
  }
  return false;
}

void TGTer_OnOffPorPoste::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  const TFichaGTer_OnOffPorPoste* a = fichaActiva;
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

NReal TGTer_OnOffPorPoste::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TGTer_OnOffPorPoste::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

namespace ugter_onoffporposte {
void registrarClases() {
  registrarClaseActor<TGTer_OnOffPorPoste>("TGTer_OnOffPorPoste");
  registrarClase<TFichaGTer_OnOffPorPoste>("TFichaGTer_OnOffPorPoste");
}
void finalizarClases() {}
}  // namespace ugter_onoffporposte

}  // namespace zelbar
