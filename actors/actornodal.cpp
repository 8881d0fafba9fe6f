/*
 * Gives actors tied to one or two nodes their node links and the vectors that hold a value per
 * poste. Reading leaves the price vectors empty; PrepararMemoria sizes them level by level, base
 * first, because the number of postes comes from globs. After a solve, leerPrecioSpot combines a
 * column's reduced cost with the node's marginal cost to fill both price vectors.
 */
#include "actors/actornodal.h"

#include "actors/nodos.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TActorNodal

void TActorNodal::BeforeRead(int32_t version, int32_t idHilo) {
  TActor::BeforeRead(version, idHilo);
  cv_Spot.clear();
  Lambda_P.clear();
  Prioridad_DemSpot = 0;
}

void TActorNodal::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActor::PrepararMemoria(catalogo, globs_);
  const auto n = static_cast<size_t>(globs->NPostes);
  cv_Spot.assign(n, 0.0);
  Lambda_P.assign(n, 0.0);
}

// Needs PrepararMemoria to have sized the vectors and nodo.cmg[j] to hold the current solution's
// marginal cost.
void TActorNodal::leerPrecioSpot(const TLectorSolucion& spx, int32_t ivar, int32_t j, const TNodo& nodo) {
  // Columns count from 1, so a lower index means the actor has none in this poste; the fixed mark
  // is stored so that no price from an earlier step remains.
  if (ivar < 1) {
    Lambda_P[j] = 0.0;
    cv_Spot[j] = cvSpotIndisponible;
    return;
  }
  // Multiplying by the inverse duration turns a cost for the whole poste into one per hour: a
  // reduced cost of 20 with invDurPos 0.1 gives 2, and a cmg of 50 then leaves 48.
  Lambda_P[j] = spx.costoReducido(ivar) * globs->invDurPos[j];
  cv_Spot[j] = nodo.cmg[j] - Lambda_P[j];
}

// ---------------------------------------------------------------------------
// TActorUniNodal

TActorUniNodal::TActorUniNodal(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                               std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_)
    : TActorNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)), nodo(nodo_) {}

void TActorUniNodal::Rec(TCosa_RecLnk& r) {
  TActorNodal::Rec(r);
  r.addCampoDef("nodo", nodo, 0, 0, "");
  r.addCampoDef("barras_flucar", barras_flucar, 49, 0, "[0| ]");
  r.addCampoDef("codigos_flucar", codigos_flucar, 49, 0, "[0| ]");
  r.addCampoDef("Prioridad_DemSpot", Prioridad_DemSpot, 160, 0, "0");
}

void TActorUniNodal::AfterRead(int32_t version, int32_t idHilo) {
  TActorNodal::AfterRead(version, idHilo);
  // Files before 49 carry no codes, so there is nothing to compact.
  if (version >= 49) compactarDAOfString(codigos_flucar);
  // The reference catalogue sets it once the whole scenario is read.
  nodo = nullptr;
}

void TActorUniNodal::PublicarVariables() {
  TActorNodal::PublicarVariables();
  PublicarVariableVNR("P", "MW", 6, 2, P, true, true);
  PublicarVariableVNR("cv_Spot", "USD/MWh", 12, 4, cv_Spot, true, true);
  PublicarVariableVNR("Lambda_P", "USD/MWh", 12, 4, Lambda_P, true, true);
}

void TActorUniNodal::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorNodal::PrepararMemoria(catalogo, globs_);
  P.assign(static_cast<size_t>(globs->NPostes), 0.0);
}

// ---------------------------------------------------------------------------
// TActorBiNodal

TActorBiNodal::TActorBiNodal() { Prioridad_DemSpot = 1; }

TActorBiNodal::TActorBiNodal(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                             std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodoA_, TNodo* nodoB_)
    : TActorNodal(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)),
      nodoA(nodoA_),
      nodoB(nodoB_) {
  // Assigned in the body because it is an inherited member, which an initializer list cannot set.
  Prioridad_DemSpot = 1;
}

void TActorBiNodal::Rec(TCosa_RecLnk& r) {
  TActorNodal::Rec(r);
  r.addCampoDef("nodoA", nodoA, 0, 0, "");
  r.addCampoDef("nodoB", nodoB, 0, 0, "");
}

void TActorBiNodal::BeforeRead(int32_t version, int32_t idHilo) {
  TActorNodal::BeforeRead(version, idHilo);
  // Must follow the base call, which sets it to 0. Rec of this class binds no key for it, so the 1
  // lasts through the read.
  Prioridad_DemSpot = 1;
}

void TActorBiNodal::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorNodal::PrepararMemoria(catalogo, globs_);
  const auto n = static_cast<size_t>(globs->NPostes);
  // Each end keeps its own power vector.
  PA.assign(n, 0.0);
  PB.assign(n, 0.0);
}

namespace uactornodal {
void registrarClases() {}
void finalizarClases() {}
}  // namespace uactornodal

}  // namespace zelbar
