/*
 * Turns the hourly profile of one demand unit into the constants, columns, costs and bounds of the
 * step problem, and reads the rationed power back from its solution. PrepararMemoria checks the
 * data and sizes the arrays. Then, in each step, the draw sets nUnidades, the hourly values are
 * scaled by it, and PrepararPaso condenses them into PD and costoFalla. Column counting must come
 * before loading, bounds and reading, because all three find their columns through ivar1. A step
 * with no connected unit skips the problem altogether and reports zeros.
 */
#include "actors/demandas.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

TDemanda::TDemanda(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                   std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_)
    : TActorUniNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {}

void TDemanda::Rec(TCosa_RecLnk& r) {
  TActorUniNodal::Rec(r);
  r.addCampoDef("falla_profundidad", falla_profundidad, 0, 0, "[0| ]");
  r.addCampoDef("falla_costo", falla_costo, 0, 0, "[0| ]");
  r.addCampoDef("fuente", fuente, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("indiceCostoDeFalla", indiceCostoDeFalla, 8, 0, "", &leerIndiceCostoDeFalla_);
  r.addCampoDef("borneIndiceCostoDeFalla", borneIndiceCostoDeFalla, 8, 0, "");
  r.addCampoDef("SumarEnergiaHr", SumarEnergiaHr, 74, 0, "F");
  r.addCampoDef("flg_SumarParaPostizado", flg_SumarParaPostizado, 110, 0, "T");
  r.addCampoDef("fReserva", fReserva, 129, 0, "0.0");
}

void TDemanda::BeforeRead(int32_t version, int32_t idHilo) {
  TActorUniNodal::BeforeRead(version, idHilo);
  // Cleared here because a file older than version 8 skips the field, which would otherwise keep
  // whatever the object held before.
  indiceCostoDeFalla = nullptr;
  leerIndiceCostoDeFalla_ = version >= 8;
}

void TDemanda::AfterRead(int32_t version, int32_t idHilo) {
  TActorUniNodal::AfterRead(version, idHilo);
  leerIndiceCostoDeFalla_ = true;
}

void TDemanda::PublicarVariables() {
  TActorUniNodal::PublicarVariables();
  PublicarVariableVNR("PD", "[MW]", 6, 1, PD, true, true);
  // PF and CostoF get their sizes in PrepararMemoria; before that these loops add nothing.
  for (size_t k = 0; k < PF.size(); ++k)
    PublicarVariableVNR("PF" + std::to_string(k + 1), "[MW]", 6, 1, PF[k], true, true);
  for (size_t k = 0; k < CostoF.size(); ++k)
    PublicarVariableVNR("Costo" + std::to_string(k + 1), "[USD]", 8, 1, CostoF[k], true, true);
}

// Rounds to the nearest whole hour, then raises to one: a step of 0.25 h rounds to 0 and gives 1,
// a step of 168 h gives 168.
int32_t TDemanda::horasDelPasoEnteras() const {
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(globs->horasDelPaso)));
}

void TDemanda::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorUniNodal::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error("TDemanda.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  // Extra costs are accepted, since the loops run over the depths. Too few would make PrepararPaso
  // read past the end of falla_costo.
  if (falla_costo.size() < falla_profundidad.size())
    throw std::runtime_error("TDemanda.PrepararMemoria: " + ClaseNombre() + " tiene " +
                             std::to_string(falla_profundidad.size()) + " escalones en \"falla_profundidad\" y " +
                             std::to_string(falla_costo.size()) + " costos en \"falla_costo\"");
  const TChequeoDatos c("TDemanda.PrepararMemoria: " + ClaseNombre());
  // Each depth is a fraction of the poste's demand, so at 1.0 a single failure step may ration all
  // of it.
  for (size_t k = 0; k < falla_profundidad.size(); ++k)
    c.enRango("falla_profundidad[" + std::to_string(k + 1) + "]", falla_profundidad[k], 0.0, 1.0);
  c.finitos("falla_costo", falla_costo);
  const auto nPostes = static_cast<size_t>(globs->NPostes);
  const auto nF = falla_profundidad.size();
  PD.assign(nPostes, 0.0);
  PF.assign(nF, TDAofNReal(nPostes, 0.0));
  CostoF.assign(nF, TDAofNReal(nPostes, 0.0));
  costoFalla.assign(nF, 0.0);
  // The -1 is never used as an index: both terminals are read only behind a test of their source
  // pointer.
  kBorne = fuente ? resolverBorne(*fuente, nombreBorne, "nombreBorne", "PrepararMemoria") : -1;
  kBorneIndice = indiceCostoDeFalla ? resolverBorne(*indiceCostoDeFalla, borneIndiceCostoDeFalla,
                                                    "borneIndiceCostoDeFalla", "PrepararMemoria")
                                    : -1;
  indiceFalla = 1.0;
  const auto nH = static_cast<size_t>(horasDelPasoEnteras());
  demandaHoraria.assign(nH, 0.0);
  demandaHorariaModulada.assign(nH, 0.0);
  horariaSumada_.assign(nH, 0.0);
  posteDeHoraSumado_.assign(globs->posteDeHora.size(), 0);
  invDurPosSumado_.assign(globs->invDurPos.size(), 0.0);
  pdSumada_.assign(PD.size(), 0.0);
  // The saved inputs hold only zeros at this point, so the flag stops PrepararPaso from taking
  // them for a finished sum.
  pdSumadaVigente_ = false;
  nUnidades = 0;
  ivar1 = 0;
}

// Sets nUnidades for the step. The forced-availability run is tested first, so it takes the card's
// count even when sortear is true.
void TDemanda::SorteosDelPaso(bool sortear) {
  const TFichaUnidades& u = fichaUnidadesActiva("SorteosDelPaso");
  if (globs->ObligarDisponibilidad_1_Corrida) {
    nUnidades = u.UnidadesDisponibles(0);
  } else if (sortear) {
    // Units never fail: the draw only follows the cards.
    fijarParametrosDisponibilidad(0, 1.0, 9.0);
    nUnidades = sortearDisponibles(0);
  } else {
    nUnidades = u.UnidadesDisponibles(0);
  }
}

void TDemanda::CalcularValoresHorarios() {
  const NReal unidades = nUnidades > 0 ? static_cast<NReal>(nUnidades) : 0.0;
  const size_t nH = demandaHorariaModulada.size();
  if (fuente == nullptr) {
    for (size_t h = 0; h < nH; ++h) demandaHorariaModulada[h] = demandaHoraria[h] * unidades;
  } else {
    const NReal v = fuente->bornera[static_cast<size_t>(kBorne)];
    if (SumarEnergiaHr) {
      // The source's value is added once, whatever the number of units: 100 MW with 2 units and v
      // = 30 gives 230 MW.
      for (size_t h = 0; h < nH; ++h) demandaHorariaModulada[h] = demandaHoraria[h] * unidades + v;
    } else {
      // Here v is a relative deviation: v = 0.1 turns 200 MW into 220 MW. The floor at 0 keeps a v
      // below -1 from reversing the sign of the demand.
      const NReal f = std::max(0.0, 1.0 + v);
      for (size_t h = 0; h < nH; ++h) demandaHorariaModulada[h] = demandaHoraria[h] * unidades * f;
    }
  }
  if (flg_SumarParaPostizado) globs->sumarADemandaNeta(demandaHorariaModulada);
}

// Needs the modulated hours of the current draw, and leaves PD and costoFalla ready for the
// problem's coefficients and bounds.
void TDemanda::PrepararPaso() {
  const int32_t nPostes = globs->NPostes;
  if (globs->SalaMinutal) {
    // All three inputs of the sum must match before the saved result is reused; the size test
    // keeps the copy within PD.
    PD[0] = demandaHorariaModulada[0];
  } else if (pdSumadaVigente_ && mismosBits(demandaHorariaModulada, horariaSumada_) &&
             mismosBits(globs->posteDeHora, posteDeHoraSumado_) && mismosBits(globs->invDurPos, invDurPosSumado_) &&
             pdSumada_.size() == PD.size()) {
    // The same bits in give the same sums.
    std::copy(pdSumada_.begin(), pdSumada_.end(), PD.begin());
  } else {
    // The loop below accumulates, so PD must start from zero. Hours of 100, 120 and 140 MW in one
    // poste add up to 360, and an invDurPos of 1/3 makes that a mean of 120 MW.
    std::fill(PD.begin(), PD.end(), 0.0);
    const TDAofNInt& posteDeHora = globs->posteDeHora;
    for (size_t h = 0; h < demandaHorariaModulada.size(); ++h) PD[posteDeHora[h]] += demandaHorariaModulada[h];
    for (int32_t j = 0; j < nPostes; ++j) PD[j] *= globs->invDurPos[j];
    // assign keeps the storage when the sizes do not change.
    horariaSumada_.assign(demandaHorariaModulada.begin(), demandaHorariaModulada.end());
    posteDeHoraSumado_.assign(posteDeHora.begin(), posteDeHora.end());
    invDurPosSumado_.assign(globs->invDurPos.begin(), globs->invDurPos.end());
    pdSumada_.assign(PD.begin(), PD.end());
    pdSumadaVigente_ = true;
  }
  if (indiceCostoDeFalla) {
    indiceFalla = indiceCostoDeFalla->bornera[static_cast<size_t>(kBorneIndice)];
    // Computed from falla_costo each time, so the index never compounds from step to step: 250
    // USD/MWh with an index of 1.2 gives 300.
    for (int32_t k = 0; k < nEscalones(); ++k) costoFalla[k] = falla_costo[k] * indiceFalla;
  } else {
    indiceFalla = 1.0;
    for (int32_t k = 0; k < nEscalones(); ++k) costoFalla[k] = falla_costo[k];
  }
}

// Reserves one block of columns and moves ivar past it: with 4 postes, 3 failure steps and ivar at
// 10, ivar1 becomes 10 and ivar 22. The other two counters pass unchanged.
void TDemanda::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  if (nUnidades <= 0) {
    ivar1 = 0;
    return;
  }
  ivar1 = ivar;
  ivar += globs->NPostes * nEscalones();
}

void TDemanda::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (nUnidades <= 0) return;
  const int32_t nPostes = globs->NPostes;
  const int32_t r = nodo->ires;
  for (int32_t j = 0; j < nPostes; ++j) spx.acumElem(r + j, spx.nc, -PD[j]);
  for (int32_t k = 0; k < nEscalones(); ++k)
    for (int32_t j = 0; j < nPostes; ++j) {
      const int32_t c = ivar1 + k * nPostes + j;
      // These columns belong to this demand alone, so their cells are set, not accumulated. With
      // PD at 120 and 20 MW rationed, the node has to supply 100.
      spx.setElem(r + j, c, 1.0);
      // The duration turns power into energy, and the sign is negative because cost lowers the
      // objective: 300 USD/MWh over a 5 h poste gives -1500 per MW rationed.
      spx.setElem(spx.nf, c, -costoFalla[k] * globs->durpos[j]);
    }
}

// Uses the same column formula as CargarProblema, so the two must change together. A PD of 120 MW
// and a depth of 0.05 limit that column to 6 MW.
void TDemanda::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (nUnidades <= 0) return;
  const int32_t nPostes = globs->NPostes;
  for (int32_t k = 0; k < nEscalones(); ++k)
    for (int32_t j = 0; j < nPostes; ++j) spx.set_cotaSup(ivar1 + k * nPostes + j, PD[j] * falla_profundidad[k]);
}

void TDemanda::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t nPostes = globs->NPostes;
  cdp = 0.0;
  std::fill(P.begin(), P.end(), 0.0);
  if (nUnidades <= 0) {
    // P and cdp are already zero; clearing these too keeps the rationing of an earlier step from
    // showing in a step without units.
    for (auto& a : PF) std::fill(a.begin(), a.end(), 0.0);
    for (auto& a : CostoF) std::fill(a.begin(), a.end(), 0.0);
    return;
  }
  for (int32_t k = 0; k < nEscalones(); ++k)
    for (int32_t j = 0; j < nPostes; ++j) {
      const NReal x = spx.valorVariable(ivar1 + k * nPostes + j);
      P[j] += x;
      PF[k][j] = x;
      CostoF[k][j] = x * costoFalla[k] * globs->durpos[j];
      cdp += CostoF[k][j];
    }
  // Consumption is negative in P: a PD of 120 MW with 6 MW rationed leaves -114 MW.
  for (int32_t j = 0; j < nPostes; ++j) P[j] -= PD[j];
}

// Inverts the column formula. With 4 postes and ivar1 at 10, column 17 has d = 7, which gives
// failure step 2 and poste 4. An ivar1 of 0 means no columns, so no name is given.
bool TDemanda::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivar1 <= 0 || globs == nullptr) return false;
  const int32_t nPostes = globs->NPostes;
  const int32_t d = ivar - ivar1;
  if (d < 0 || d >= nPostes * nEscalones()) return false;
  s = nombre + "_[MW]F" + std::to_string(d / nPostes + 1) + "p" + std::to_string(d % nPostes + 1);
  return true;
}

void TDemanda::Dump(std::ostream& f, char prefijo) const {
  TActorUniNodal::Dump(f, prefijo);
  for (size_t k = 0; k < PD.size(); ++k)
    f << prefijo << "PPA[" << (k + 1) << "]= " << formatoAncho(PD[k], 10, 3) << '\n';
  f << '\n';
}

NReal TDemanda::potenciaFirmeDeLaDemanda() const {
  // An empty PD, as before PrepararMemoria, counts as a peak of 0, because there is no largest
  // element to read.
  const NReal pMax = PD.empty() ? 0.0 : *std::max_element(PD.begin(), PD.end());
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * pMax;
}

namespace udemandas {
void registrarClases() { registrarClase<TListDemanda>("TListDemanda"); }
void finalizarClases() {}
}  // namespace udemandas

}  // namespace zelbar
