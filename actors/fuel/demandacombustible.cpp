/*
 * Turns the step's hourly demand into one flow per poste, withdraws it from the node's balance and
 * lets failure columns cover part of it at a cost. PrepararMemoria validates the steps and sizes
 * the arrays; on each step CaudalHorario must be filled before PrepararPaso derives QD and
 * costoFalla. ContarVariablesYRestricciones then fixes ivar1, from which loading, bounds, reading
 * and naming all compute the same column numbers. LeerResultados turns the solution back into net
 * flow and cost.
 */
#include "actors/fuel/demandacombustible.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

TDemandaCombustible::TDemandaCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                         const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                         TNodoCombustible* nodo_, TDAofNReal falla_profundidad_,
                                         TDAofNReal falla_costo_)
    : TActorUniNodalCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      falla_profundidad(std::move(falla_profundidad_)),
      falla_costo(std::move(falla_costo_)) {}

void TDemandaCombustible::Rec(TCosa_RecLnk& r) {
  TActorUniNodalCombustible::Rec(r);
  r.addCampoDef("falla_profundidad", falla_profundidad, 0, 0, "[0| ]");
  r.addCampoDef("falla_costo", falla_costo, 0, 0, "[0| ]");
  r.addCampoDef("fuente", fuente, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("indiceCostoDeFalla", indiceCostoDeFalla, 0, 0, "");
  r.addCampoDef("borneIndiceCostoDeFalla", borneIndiceCostoDeFalla, 0, 0, "");
  r.addCampoDef("SumarCaudalHr", SumarCaudalHr, 0, 0, "F");
}

void TDemandaCombustible::BeforeRead(int32_t version, int32_t idHilo) {
  TActorUniNodalCombustible::BeforeRead(version, idHilo);
  // Null is what later code tests as "no source" and "no index", so both references start that way
  // before the fields are read.
  fuente = nullptr;
  indiceCostoDeFalla = nullptr;
}

void TDemandaCombustible::PublicarVariables() {
  TActorUniNodalCombustible::PublicarVariables();
  PublicarVariableVNR("QD", "[m3/s]", 6, 1, QD, true, true);
  // The loops follow the sizes given by PrepararMemoria; before it both tables are empty and no
  // failure step is published.
  for (size_t j = 0; j < QF.size(); ++j)
    PublicarVariableVNR("QF" + std::to_string(j + 1), "[m3/s]", 6, 1, QF[j], true, true);
  for (size_t j = 0; j < Costo.size(); ++j)
    PublicarVariableVNR("Costo" + std::to_string(j + 1), "[USD]", 8, 1, Costo[j], true, true);
}

void TDemandaCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActorUniNodalCombustible::PrepararMemoria(catalogo, globs_);
  const std::string donde = ClassName() + ".PrepararMemoria: " + ClaseNombre();
  // Only a shortage is refused. With 2 depths and 3 costs the third cost is ignored, because
  // costoFalla takes its size from the depths.
  if (falla_costo.size() < falla_profundidad.size())
    throw EDatosErroneos(donde + " tiene " + std::to_string(falla_profundidad.size()) +
                         " escalones en \"falla_profundidad\" y " + std::to_string(falla_costo.size()) +
                         " costos en \"falla_costo\"");
  const TChequeoDatos c(donde);
  for (size_t k = 0; k < falla_profundidad.size(); ++k)
    c.enRango("falla_profundidad[" + std::to_string(k + 1) + "]", falla_profundidad[k], 0.0, 1.0);
  c.finitos("falla_costo", falla_costo);
  const auto n = static_cast<size_t>(globs->NPostes);
  const auto m = falla_profundidad.size();
  QD.assign(n, 0.0);
  QDBase.assign(n, 0.0);
  QF.assign(m, TDAofNReal(n, 0.0));
  Costo.assign(m, TDAofNReal(n, 0.0));
  costoFalla.assign(m, 0.0);
  factorCostoFalla = factorDemanda = 1.0;
  // Terminals are resolved to indices once, so a step only reads an array. The -1 of an absent
  // source is not used as an index: PrepararPaso tests the pointer first.
  kBorne = fuente ? resolverBorne(*fuente, nombreBorne, "nombreBorne", "PrepararMemoria") : -1;
  kBorneIndice = indiceCostoDeFalla ? resolverBorne(*indiceCostoDeFalla, borneIndiceCostoDeFalla,
                                                    "borneIndiceCostoDeFalla", "PrepararMemoria")
                                    : -1;
  // Rounded up and at least 1: a step of 0.5 h gets one entry, one of 168 h gets 168.
  CaudalHorario.assign(static_cast<size_t>(std::max(1.0, std::ceil(globs->horasDelPaso))), 0.0);
  ivar1 = 0;
}

void TDemandaCombustible::PrepararPaso() {
  const int32_t nPostes = globs->NPostes;
  std::fill(QDBase.begin(), QDBase.end(), 0.0);
  const TDAofNInt& posteDeHora = globs->posteDeHora;
  const size_t nH = std::min(CaudalHorario.size(), posteDeHora.size());
  // Adds the hours of each poste, then divides by its duration to get a mean flow: hours of 2 and
  // 4 m3/s in a poste of 2 h give 3 m3/s. QDBase must be zeroed first because the sum accumulates.
  for (size_t t = 0; t < nH; ++t) QDBase[posteDeHora[t]] += CaudalHorario[t];
  for (int32_t i = 0; i < nPostes; ++i) QDBase[i] /= globs->durpos[i];

  factorCostoFalla = indiceCostoDeFalla ? indiceCostoDeFalla->bornera[static_cast<size_t>(kBorneIndice)] : 1.0;
  // Starts from falla_costo on each step, so the index does not compound from one step to the
  // next.
  for (size_t j = 0; j < costoFalla.size(); ++j) costoFalla[j] = falla_costo[j] * factorCostoFalla;

  factorDemanda = 1.0;
  if (fuente == nullptr) {
    std::copy(QDBase.begin(), QDBase.end(), QD.begin());
  } else {
    const NReal v = fuente->bornera[static_cast<size_t>(kBorne)];
    if (SumarCaudalHr) {
      for (int32_t i = 0; i < nPostes; ++i) QD[i] = QDBase[i] + v;
    } else {
      // The terminal is a relative change here: 0.2 multiplies the flow by 1.2, and anything below
      // -1 is held at a factor of 0, so scaling cannot reverse the demand's sign. In the additive
      // branch factorDemanda stays 1.
      factorDemanda = std::max(0.0, 1.0 + v);
      for (int32_t i = 0; i < nPostes; ++i) QD[i] = QDBase[i] * factorDemanda;
    }
  }
}

void TDemandaCombustible::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  ivar1 = ivar;
  // Reserves one block of N columns per failure step: 2 steps and 3 postes take 6. The other two
  // counters stay as they are.
  ivar += nEscalones() * globs->NPostes;
}

void TDemandaCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  const int32_t nPostes = globs->NPostes;
  const int32_t fila = NodoComb->ires;
  const NReal calor = combustible().PCI_MW_por_m3s;
  for (int32_t i = 0; i < nPostes; ++i) spx.acumElem(fila + i, spx.nc, -QD[i]);
  for (int32_t j = 0; j < nEscalones(); ++j)
    for (int32_t i = 0; i < nPostes; ++i) {
      const int32_t x = ivar1 + j * nPostes + i;
      // Unserved flow offsets the constant in the same row: with QD 10 and 2 unserved, the node
      // has to deliver 8.
      spx.setElem(fila + i, x, 1.0);
      // The minus sign makes unserved flow lower the objective. LeerResultados repeats this
      // product with a plus sign to report the cost, so both must change together.
      spx.setElem(spx.nf, x, -globs->durpos[i] * calor * costoFalla[j]);
    }
}

void TDemandaCombustible::FijarCotas(TEscritorProblema& spx, int32_t) {
  const int32_t nPostes = globs->NPostes;
  // Each depth limits its own step and is not cumulative: QD 10 with depths 0.1 and 0.3 allows 1
  // and 3 m3/s, 4 in total.
  for (int32_t j = 0; j < nEscalones(); ++j)
    for (int32_t i = 0; i < nPostes; ++i) spx.set_cotaSup(ivar1 + j * nPostes + i, QD[i] * falla_profundidad[j]);
}

void TDemandaCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const int32_t nPostes = globs->NPostes;
  const NReal calor = combustible().PCI_MW_por_m3s;
  cdp = 0.0;
  // Q first gathers the unserved flow of all steps, hence the reset, and then loses QD below. The
  // result is the net flow into the node, negative for a withdrawal: QD 10 with 1 and 2 unserved
  // gives -7.
  std::fill(Q.begin(), Q.end(), 0.0);
  for (int32_t j = 0; j < nEscalones(); ++j)
    for (int32_t i = 0; i < nPostes; ++i) {
      const NReal f = spx.valorVariable(ivar1 + j * nPostes + i);
      Q[i] += f;
      QF[j][i] = f;
      Costo[j][i] = f * globs->durpos[i] * calor * costoFalla[j];
      cdp += Costo[j][i];
    }
  for (int32_t i = 0; i < nPostes; ++i) Q[i] -= QD[i];
}

bool TDemandaCombustible::NombreVariable(int32_t ivar, std::string& s) const {
  if (globs == nullptr || ivar1 < 1) return false;
  const int32_t nPostes = globs->NPostes;
  // Inverts the column layout: with 4 postes, k = 6 is failure step 2, poste 3. An ivar1 below 1
  // means no columns have been assigned yet.
  const int32_t k = ivar - ivar1;
  if (k < 0 || k >= nEscalones() * nPostes) return false;
  s = nombre + "Q_[m3/s]_F" + std::to_string(k / nPostes + 1) + "_p" + std::to_string(k % nPostes + 1);
  return true;
}

void TDemandaCombustible::Dump(std::ostream& f, char prefijo) const {
  TActorUniNodalCombustible::Dump(f, prefijo);
  for (size_t k = 0; k < QD.size(); ++k)
    f << prefijo << "QD[" << k + 1 << "]= " << FloatToStrF(QD[k], TFloatFormat::ffFixed, 10, 3) << '\n';
  f << '\n';
}

}  // namespace zelbar
