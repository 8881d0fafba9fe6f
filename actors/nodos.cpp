/*
 * Gives a network node its rows in the step problem, reads its marginal cost back from their
 * duals, and separately works out a spot price. ContarVariablesYRestricciones fixes ires, and
 * loading, dual reading and row naming all offset from it, so the count has to come first. The
 * spot price does not use the duals: calcularSpot sorts the offer and demand lists in place, then
 * spotDelPoste walks them for each poste. Both paths need the per-poste vectors that
 * PrepararMemoria sizes.
 */
#include "actors/nodos.h"

#include <algorithm>

#include "actors/actornodal.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

namespace {

// Stable and in place: equal keys keep the room's list order, so a scenario
// always gives the same price, and a merit order that changes little from
// one step to the next costs about one pass. No allocation, and a NaN key
// cannot send it out of bounds.
template <class T, class Menor>
void ordenarPorInsercion(std::vector<T>& v, Menor menor) {
  for (size_t i = 1; i < v.size(); ++i) {
    // x is copied out because the shifts overwrite slot i. With keys 10, 30, 20 and i = 2, 30
    // moves up to slot 2 and 20 lands in slot 1.
    T x = v[i];
    size_t k = i;
    while (k > 0 && menor(x, v[k - 1])) {
      v[k] = v[k - 1];
      --k;
    }
    v[k] = x;
  }
}

}  // namespace

TNodo::TNodo(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
             std::unique_ptr<TFichasLPD> lpdUnidades_)
    : TActor(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)) {}

void TNodo::Rec(TCosa_RecLnk& r) {
  TActor::Rec(r);
  r.addCampoDef("ZonaFlucar", ZonaFlucar, 66, 0, "0");
  r.addCampoDef("SpotMax", SpotMax, 161, 0, "250");
  r.addCampoDef("SpotMin", SpotMin, 161, 0, "0.0");
}

void TNodo::BeforeRead(int32_t version, int32_t idHilo) {
  ZonaFlucar = 0;
  SpotMax = 250.0;
  SpotMin = 0.0;
  TActor::BeforeRead(version, idHilo);
}

std::string TNodo::InfoAdicional() const { return {}; }
std::string TNodo::DescClase() const { return "Nodo"; }

void TNodo::PublicarVariables() {
  TActor::PublicarVariables();
  PublicarVariableVNR("cmg", "[USD/MWh]", 6, 1, cmg, true, true);
  PublicarVariableVNR("spot", "[USD/MWh]", 6, 1, spot, true, true);
}

void TNodo::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActor::PrepararMemoria(catalogo, globs_);
  // Reads the globs member, not the parameter, so the base call has to come first.
  const auto n = static_cast<size_t>(globs->NPostes);
  cmg.assign(n, 0.0);
  spot.assign(n, 0.0);
  if (globs->flg_ReservaRotante)
    reserva.assign(n, 0.0);
  else
    reserva.clear();
  ofertasSpot.assign(n, {});
  demandasSpot.assign(n, {});
}

int32_t TNodo::nFilas() const { return globs->flg_ReservaRotante ? 2 * globs->NPostes : globs->NPostes; }

void TNodo::ContarVariablesYRestricciones(int32_t&, int32_t&, int32_t& ires_) {
  // Takes the counter's current value as first row, then moves it past the node's rows so the next
  // actor cannot overlap them.
  ires = ires_;
  ires_ += nFilas();
}

void TNodo::CargarProblema(TEscritorProblema& spx, int32_t) {
  const int32_t n = nFilas();
  for (int32_t i = 0; i < n; ++i) spx.set_restriccionIgualdad(ires + i);
}

void TNodo::LeerResultados(const TLectorSolucion& spx, int32_t) {
  // A dual of -200 in a poste of 5 hours gives 200 · 0.2 = 40 USD/MWh. The reserve rows, if there
  // are some, are not read.
  for (int32_t j = 0; j < globs->NPostes; ++j) cmg[j] = -spx.multiplicadorRestriccion(ires + j) * globs->invDurPos[j];
}

bool TNodo::NombreRestriccion(int32_t i, std::string& nombre_) const {
  if (i < ires || i >= ires + nFilas()) return false;
  // The numbering runs on from the balances into the reserves: with 4 postes the first reserve row
  // ends in "res-nodo5".
  nombre_ = nombre + "res-nodo" + std::to_string(i - ires + 1);
  return true;
}

void TNodo::calcularSpot() {
  const int32_t nPostes = static_cast<int32_t>(std::min(ofertasSpot.size(), demandasSpot.size()));
  for (int32_t j = 0; j < nPostes; ++j) {
    ordenarPorInsercion(ofertasSpot[j],
                        [j](const TActorNodal* a, const TActorNodal* b) { return a->cv_Spot[j] < b->cv_Spot[j]; });
    ordenarPorInsercion(demandasSpot[j], [](const TActorNodal* a, const TActorNodal* b) {
      return a->Prioridad_DemSpot < b->Prioridad_DemSpot;
    });
  }
  for (int32_t j = 0; j < nPostes; ++j) spot[j] = std::min(spotDelPoste(j), SpotMax);
}

// Rationing decides first: the dearest active failure step sets the price whatever the offers say.
// Otherwise it is the cost of the last offer needed to cover D.
NReal TNodo::spotDelPoste(int32_t j) const {
  NReal falla = 0.0, D = 0.0;
  bool hayFalla = false;
  for (const TActorNodal* a : demandasSpot[j]) {
    const auto* d = a->comoDemandaDelNodo();
    if (d == nullptr || d->prioridadDemSpot() != 0) continue;
    // A failure step is looked at only while the ones before it ration.
    const int32_t nEscalones = d->nEscalonesDeFalla();
    for (int32_t l = 0; l < nEscalones && d->potenciaDeFalla(l, j) > epsilonDeMaquina; ++l) {
      falla = std::max(falla, d->costoDeFalla(l));
      hayFalla = true;
    }
    // Served power comes negative, so subtracting it makes D a positive demand.
    D -= d->potenciaDelPoste(j);
  }

  const std::vector<TActorNodal*>& ofertas = ofertasSpot[j];
  const auto n = static_cast<int32_t>(ofertas.size());
  NReal acumulado = 0.0, ultimoCV = 0.0, factor = kFactorHolguraSpot;
  int32_t m = 0;
  if (n > 0) {
    NReal oferta = 0.0;
    for (const TActorNodal* a : ofertas) oferta += a->potenciaOfrecida(j);
    // Offers of 60 MW at 20 and 50 MW at 45 against D = 100 use factor 1 and give 45. Offers
    // totalling 99.6 MW use 1.005, reach 100.098 and still count as covering it; 99 MW reach only
    // 99.495, which gives SpotMax.
    factor = D < oferta ? 1.0 : kFactorHolguraSpot;
    ultimoCV = ofertas[0]->cv_Spot[j];
    while (acumulado * factor < D && m < n && ultimoCV < cvSpotIndisponible) {
      ultimoCV = ofertas[m]->cv_Spot[j];
      acumulado += ofertas[m]->potenciaOfrecida(j);
      ++m;
    }
  }
  if (hayFalla) return falla;
  // Running through every offer is not a shortage by itself: the last one may be exactly what
  // covers D.
  if (m > 0) return (m < n || acumulado * factor >= D) ? ultimoCV : SpotMax;
  return D > 0.0 ? SpotMax : 0.0;
}

namespace unodos {
void registrarClases() {
  registrarClaseActor<TNodo>("TNodo");
  registrarClase<TListNodo>("TListNodo");
}
void finalizarClases() {}
}  // namespace unodos

}  // namespace zelbar
