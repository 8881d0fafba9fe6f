/*
 * Adds pumping to the reservoir plant: one column per poste, zero or negative, that draws power
 * from the node and returns water to the lake. The step methods run the reservoir's version first,
 * since pumping reads what it leaves behind: head, Vs_SinErogado, row numbers and the column
 * counter. PrepararPaso then sets ceB and limiteBombeo, on which matrix, bounds and read-back all
 * depend. With ceB at zero the columns stay in the problem but are fixed at zero.
 */
#include "actors/hidroconbombeo.h"

#include <algorithm>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"

namespace zelbar {

std::atomic<int32_t> THidroConBombeo::cnt_dbg{0};

void TFichaHidroConBombeo::Rec(TCosa_RecLnk& r) {
  TFichaHidroConEmbalse::Rec(r);
  r.addCampoDef("PMaxBombeo", PMaxBombeo, 0, 0, "0.0");
  r.addCampoDef("QMaxBombeo", QMaxBombeo, 0, 0, "0.0");
  r.addCampoDef("renBombeo", renBombeo, 0, 0, "0.0");
}

std::string THidroConBombeo::DescClase() const { return "Hidroeléctrica con bombeo"; }

// The base class keeps its active card as a TFichaHidroConEmbalse, so the type is checked on each
// access; a card without the pumping fields stops the run with its date in the message.
const TFichaHidroConBombeo& THidroConBombeo::fichaBombeo() const {
  const auto* f = dynamic_cast<const TFichaHidroConBombeo*>(&ficha("fichaBombeo"));
  if (f == nullptr)
    throw std::runtime_error("THidroConBombeo: " + ClaseNombre() + ", la ficha del " +
                             ficha("fichaBombeo").fecha.AsStrYMD() + " no es TFichaHidroConBombeo");
  return *f;
}

void THidroConBombeo::PublicarVariables() {
  THidroConEmbalse::PublicarVariables();
  PublicarVariableVNR("PBombeado", "[MW]", 6, 1, PBombeado, true, true);
  PublicarVariableNR("QBombeado", "[m3/s]", 8, 1, QBombeado, true);
  // CV_USD_MWh values the water at the generating coefficient ce, while cva_inc values it at the
  // pumping coefficient ceB.
  PublicarVariableNR("cva_dec", "[USD/MWh]", 8, 1, CV_USD_MWh, true);
  PublicarVariableNR("cva_inc", "[USD/MWh]", 8, 1, cva_inc, true);
}

void THidroConBombeo::cambioFichaPD() {
  THidroConEmbalse::cambioFichaPD();
  const TFichaHidroConBombeo& f = fichaBombeo();
  if (f.renBombeo > 0.0) {
    // Dividing by the efficiency makes pumping cost more than the ideal lift: renBombeo 0.8 gives
    // 9800 / 0.8 / 3.6e9 = 3.40e-6 MWh/m3 per m, or 3.4e-4 at 100 m of head.
    coefBombeoPorMetro = static_cast<NReal>(9.8e3L / static_cast<long double>(f.renBombeo) / 3.6e9L);
  } else if (f.conCapacidadDeBombeo()) {
    throw std::runtime_error("THidroConBombeo.cambioFichaPD: " + enFicha(f) +
                             ": \"renBombeo\" = " + FloatToStrF(f.renBombeo, TFloatFormat::ffGeneral, 10, 0) +
                             " debe ser positivo con \"PMaxBombeo\" y \"QMaxBombeo\" positivos");
  } else {
    coefBombeoPorMetro = 0.0;  // nothing to pump
  }
}

void THidroConBombeo::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  THidroConEmbalse::PrepararMemoria(catalogo, globs_);
  PBombeado.assign(static_cast<size_t>(globs->NPostes), 0.0);
}

void THidroConBombeo::InicioCronica() {
  THidroConEmbalse::InicioCronica();
  QBombeado = 0.0;
  VBombeado = 0.0;
}

void THidroConBombeo::PrepararPaso() {
  THidroConEmbalse::PrepararPaso();
  const TFichaHidroConBombeo& f = fichaBombeo();
  const NReal S = globs->segundosDelPaso;
  // Vs_SinErogado already holds the step's own inflow.
  const float porVolumen = static_cast<float>((Vmax - Vs_SinErogado) * 0.99 / (S / 1e6));
  // With 10 Hm3 of room and a step of 604800 s, porVolumen is 9.9 / 0.6048 = 16.4 m3/s. A lake
  // already above Vmax gives a negative figure, cut to zero here.
  caudalBombeable = std::min(static_cast<float>(f.QMaxBombeo), std::max(porVolumen, 0.0f));
  ceB = static_cast<NReal>(static_cast<long double>(salto) * coefBombeoPorMetro);
  // Flow times energy per m3 times 3600 s gives MW: 16.4 m3/s at ceB 3.4e-4 is about 20 MW.
  limiteBombeo = ceB > 0.0 ? std::min(caudalBombeable * ceB * 3600.0, f.PMaxBombeo) : 0.0;
  if (limiteBombeo < 0.0) limiteBombeo = 0.0;
  cva_inc = ceB > 0.0 ? CV_aguaInc / (1e6 * ceB) : 0.0;
}

void THidroConBombeo::ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) {
  THidroConEmbalse::ContarVariablesYRestricciones(ivar, ivae, ires);
  // The columns are counted even when the plant cannot pump, so the problem's size does not depend
  // on the head or the free volume.
  ivarBombeo = ivar;
  ivar += globs->NPostes;
}

void THidroConBombeo::CargarProblema(TEscritorProblema& spx, int32_t index) {
  THidroConEmbalse::CargarProblema(spx, index);
  const int32_t N = globs->NPostes;
  const bool porPoste = nColumnasVertimiento() > 1;
  const NReal mu = muB();
  for (int32_t j = 0; j < N; ++j) {
    const int32_t c = ivarBombeo + j;
    const NReal a = globs->durpos[static_cast<size_t>(j)] * mu;
    spx.setElem(nodo->ires + j, c, 1.0);
    if (a == 0.0) continue;
    spx.setElem(ires1, c, -a);
    // The column is zero or negative, so +a subtracts pumped water from the release that counts
    // towards the minimum.
    if (hayQmin) spx.setElem(porPoste ? iresQmin + j : iresQmin, c, a);
  }
}

void THidroConBombeo::FijarCotas(TEscritorProblema& spx, int32_t index) {
  THidroConEmbalse::FijarCotas(spx, index);
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    const int32_t c = ivarBombeo + j;
    if (limiteBombeo > 0.0) {
      spx.set_cotaInf(c, -limiteBombeo);
      spx.set_cotaSup(c, 0.0);
    } else {
      spx.set_variableFija(c, 0.0);
    }
  }
}

void THidroConBombeo::LeerResultados(const TLectorSolucion& spx, int32_t index) {
  const int32_t cnt = cnt_dbg.fetch_add(1, std::memory_order_relaxed) + 1;
  THidroConEmbalse::LeerResultados(spx, index);
  EB = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    const auto js = static_cast<size_t>(j);
    PBombeado[js] = spx.valorVariable(ivarBombeo + j);
    // Turns the negative power into positive energy: -20 MW during 10 h adds 200 MWh.
    EB -= PBombeado[js] * globs->durpos[js];
    // P was filled by the base read-back just above; 0.1 MW on either side is tolerated as solver
    // noise.
    if (PBombeado[js] < -0.1 && P[js] > 0.1)
      throw std::runtime_error("THidroConBombeo erogando y bombeando a la vez!!!, cnt_dbg: " + std::to_string(cnt));
  }
  // 200 MWh at ceB 3.4e-4 is 200 / 340 = 0.59 Hm3.
  VBombeado = ceB > 0.0 ? EB / (ceB * 1e6) : 0.0;
  QBombeado = 1e6 * VBombeado / globs->segundosDelPaso;
  // The water value is now that of the segment the solution ended in.
  cva_inc = ceB > 0.0 ? CV_aguaInc / (1e6 * ceB) : 0.0;
}

NReal THidroConBombeo::volumenMaximoAlcanzable() const {
  // The base's prepararTramos calls this to size the water-value segments; an infinite reach from
  // the base stays infinite.
  return std::max(THidroConEmbalse::volumenMaximoAlcanzable(), Vmax);
}

bool THidroConBombeo::NombreVariable(int32_t ivar, std::string& s) const {
  if (ivarBombeo > 0 && ivar >= ivarBombeo && ivar < ivarBombeo + globs->NPostes) {
    s = nombre + "_PBombeado[MW]" + std::to_string(ivar - ivarBombeo + 1);
    return true;
  }
  return THidroConEmbalse::NombreVariable(ivar, s);
}

void THidroConBombeo::CargarErogadoEnCentralAguasAbajo(int32_t fila, TEscritorProblema& spx, NReal coef,
                                                       NReal valorAgua) const {
  THidroConEmbalse::CargarErogadoEnCentralAguasAbajo(fila, spx, coef, valorAgua);
  // The pumped water leaves the lower reservoir.
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    const int32_t c = ivarBombeo + j;
    // Reads back the -h_j muB that CargarProblema wrote, so this plant's balance row must be
    // loaded first. Negated, it multiplies a negative power and takes water out of the lower
    // plant's row.
    const NReal a = spx.getElem(ires1, c);
    spx.acumElem(fila, c, -coef * a);
    if (valorAgua > 0.0) spx.acumElem(spx.nf, c, -coef * a * valorAgua);
  }
}

namespace uhidroconbombeo {
void registrarClases() {
  registrarClase<TFichaHidroConBombeo>("TFichaHidroConBombeo");
  registrarClaseActor<THidroConBombeo>("THidroConBombeo");
}
void finalizarClases() {}
}  // namespace uhidroconbombeo

}  // namespace zelbar
