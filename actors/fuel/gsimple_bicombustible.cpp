/*
 * Represents a plant whose available units are split between two fuels in each poste by the share
 * alfa. The active card and the fuels' heating values give the flow limits and the MW per m3/s,
 * refreshed in InicioDelPaso before the problem is built. ContarVariablesYRestricciones then
 * reserves three columns and two rows per poste, or leaves c0 at 0 when no unit is available. The
 * later methods test c0 or r0 to know whether the plant is in the problem.
 */
#include "actors/fuel/gsimple_bicombustible.h"

#include <algorithm>

#include "actors/fuel/nodocombustible.h"
#include "actors/nodos.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

TFichaGSimple_BiCombustible::TFichaGSimple_BiCombustible(int32_t capa_, const TFecha& fecha_,
                                                         std::unique_ptr<TPeriodicidad> periodicidad_, NReal PMax_,
                                                         NReal disp_, NReal tRepHoras_, NReal QMax_A_, NReal QMax_B_,
                                                         NReal ren_A_, NReal ren_B_)
    : TFichaGSimpleCombustible(capa_, fecha_, std::move(periodicidad_), PMax_, disp_, tRepHoras_),
      QMax_A(QMax_A_),
      QMax_B(QMax_B_),
      ren_A(ren_A_),
      ren_B(ren_B_) {}

void TFichaGSimple_BiCombustible::Rec(TCosa_RecLnk& r) {
  TFichaGSimpleCombustible::Rec(r);
  r.addCampoDef("QMax_A", QMax_A, 114, 0, "0.0");
  r.addCampoDef("QMax_B", QMax_B, 114, 0, "0.0");
  r.addCampoDef("ren_A", ren_A, 114, 0, "0.5");
  r.addCampoDef("ren_B", ren_B, 114, 0, "0.5");
  // Older files: the flows under other keys, both yields 0.5.
  r.addCampoDef("QAMax", QAMaxV0_, 0, 114, "0.0");
  r.addCampoDef("QBMax", QBMaxV0_, 0, 114, "0.0");
}

void TFichaGSimple_BiCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TFichaGSimpleCombustible::AfterRead(version, idHilo);
  // Runs once the fields have been read, so the old flows replace the defaults of the new keys.
  // From 114 on the old keys do not apply and copying them would erase the flows read.
  if (version < 114) {
    QMax_A = QAMaxV0_;
    QMax_B = QBMaxV0_;
  }
}

TGSimple_BiCombustible::TGSimple_BiCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                               const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                               TNodo* nodo_, TNodoCombustible* nodoCombA_, TNodoCombustible* nodoCombB_,
                                               std::unique_ptr<TFichasLPD> lpd_)
    : TGSimpleCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  A.nodo = nodoCombA_;
  B.nodo = nodoCombB_;
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  // A list handed in by the caller was built before this plant existed, so its owner and card
  // class are set here. Inside a constructor ClaseDeFicha resolves to this class, even when a
  // subclass overrides it.
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGSimple_BiCombustible::Rec(TCosa_RecLnk& r) {
  TGSimpleCombustible::Rec(r);
  // These keys are the same texts that claveNodo returns.
  r.addCampoDef("NodoCombA", A.nodo, 0, 0, "");
  r.addCampoDef("NodoCombB", B.nodo, 0, 0, "");
}

void TGSimple_BiCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TGSimpleCombustible::AfterRead(version, idHilo);
  alfa.clear();
  // No card is in force until PrepararFichas activates one; meanwhile cambioFichaPD returns at
  // once.
  fichaActiva = nullptr;
}

std::string TGSimple_BiCombustible::DescClase() const { return "Generador simple bicombustible"; }

void TGSimple_BiCombustible::PublicarVariables() {
  publicarCabeza();
  PublicarVariableVNR("QB", "[m3/s]", 6, 2, B.Q, true, true);
  PublicarVariableVNR("alfa", "[p.u.]", 6, 4, alfa, true, true);
  publicarCola();
}

void TGSimple_BiCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGSimpleCombustible::PrepararMemoria(catalogo, globs_);
  alfa.assign(static_cast<size_t>(globs->NPostes), 0.0);
  r0 = 0;
}

void TGSimple_BiCombustible::cambioFichaPD() {
  if (fichaActiva == nullptr) return;
  const TFichaGSimple_BiCombustible& f = *fichaActiva;
  // Each fuel's limit combines its own card flow and yield with the one PMax that both share.
  A.fijarQMaxEfectivo(f.QMax_A, f.PMax, f.ren_A);
  B.fijarQMaxEfectivo(f.QMax_B, f.PMax, f.ren_B);
}

void TGSimple_BiCombustible::PrepararFichas(TCatalogo* catalogo) {
  TGSimpleCombustible::PrepararFichas(catalogo);
  const TFichasDe<TFichaGSimple_BiCombustible> fichas(*this);
  fichas.chequear([](const TFichaGSimple_BiCombustible& f, const TChequeoDatos& c) {
    c.positivo("PMax", f.PMax);
    c.positivo("ren_A", f.ren_A);
    c.positivo("ren_B", f.ren_B);
    // A flow limit of 0 is accepted, unlike a yield or PMax of 0.
    c.noNegativo("QMax_A", f.QMax_A);
    c.noNegativo("QMax_B", f.QMax_B);
    c.enRango("disp", f.disp, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    return std::string();
  });
  // Follows the checks, so a bad card is refused before any card is put in force.
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
}

void TGSimple_BiCombustible::InicioDelPaso() {
  TGSimpleCombustible::InicioDelPaso();
  fichaEnVigor("InicioDelPaso");
  // The flow limits also depend on the fuels, whose cards change on their own dates. A new heating
  // value must therefore renew them even when the plant's card stays the same.
  if (A.combustibleCambio() || B.combustibleCambio()) cambioFichaPD();
  A.fijarMW_por_m3s(fichaActiva->ren_A);
  B.fijarMW_por_m3s(fichaActiva->ren_B);
}

void TGSimple_BiCombustible::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  // Cleared on each step, so a step without units does not keep the previous step's positions.
  // Zero can mean "none" because real columns and rows are numbered from 1. With 4 postes the
  // plant takes 12 columns and 8 rows; if c0 is 13, poste 2 has columns 16 to 18.
  c0 = r0 = 0;
  if (NMaqsDisponibles <= 0) return;
  c0 = ivar;
  ivar += 3 * globs->NPostes;
  r0 = ires;
  ires += 2 * globs->NPostes;
}

void TGSimple_BiCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (c0 == 0) return;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const int32_t qa = c0 + 3 * i, qb = qa + 1, a = qa + 2;
    const int32_t ra = r0 + 2 * i, rb = ra + 1;
    spx.setElem(nodo->ires + i, qa, A.MW_por_m3s);
    spx.setElem(nodo->ires + i, qb, B.MW_por_m3s);
    // One node may serve both fuels: its row takes both flows.
    spx.setElem(A.nodo->ires + i, qa, -1.0);
    spx.setElem(B.nodo->ires + i, qb, -1.0);
    // As both rows must be >= 0, they read QA <= QMaxA x alfa and QB <= QMaxB x (1 - alfa). With
    // limits of 2 and 4 m3/s and alfa 0.25, A may burn up to 0.5 and B up to 3.
    spx.setElem(ra, qa, -1.0);
    spx.setElem(ra, a, A.QMaxDisponible);
    spx.setElem(rb, qb, -1.0);
    spx.setElem(rb, a, -B.QMaxDisponible);
    spx.setElem(rb, spx.nc, B.QMaxDisponible);
  }
}

void TGSimple_BiCombustible::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (c0 == 0) return;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    spx.set_cotaSup(c0 + 3 * i, A.QMaxDisponible);
    spx.set_cotaSup(c0 + 3 * i + 1, B.QMaxDisponible);
    // Keeps alfa a share even when B's available limit is 0, a case in which B's row no longer
    // restricts it. The two flow bounds above already follow from the rows while alfa stays within
    // 0 and 1.
    spx.set_cotaSup(c0 + 3 * i + 2, 1.0);
  }
}

void TGSimple_BiCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  if (c0 == 0) {
    // Without columns there is nothing to read, and alfa would otherwise still show the previous
    // step's share.
    std::fill(alfa.begin(), alfa.end(), 0.0);
  } else {
    for (int32_t i = 0; i < globs->NPostes; ++i) {
      const auto is = static_cast<size_t>(i);
      A.Q[is] = spx.valorVariable(c0 + 3 * i);
      B.Q[is] = spx.valorVariable(c0 + 3 * i + 1);
      alfa[is] = spx.valorVariable(c0 + 3 * i + 2);
    }
  }
  // Called in both cases, and after the flows of A and B have been read.
  leerPotencias(spx);
}

bool TGSimple_BiCombustible::NombreVariable(int32_t ivar, std::string& s) const {
  if (c0 == 0 || ivar < c0 || ivar >= c0 + 3 * globs->NPostes) return false;
  // Undoes the numbering of three columns per poste: an offset of 7 gives 7 % 3 = 1, the QB
  // column, and 7 / 3 + 1 = 3, the poste.
  const int32_t d = ivar - c0;
  static constexpr const char* kSufijos[] = {"_QA[m3/s]_", "_QB[m3/s]_", "_alfa_"};
  s = nombre + kSufijos[d % 3] + std::to_string(d / 3 + 1);
  return true;
}

bool TGSimple_BiCombustible::NombreRestriccion(int32_t ires, std::string& s) const {
  if (r0 == 0 || ires < r0 || ires >= r0 + 2 * globs->NPostes) return false;
  // Rows alternate A and B within a poste, so an offset of 5 is the B row of poste 3.
  const int32_t d = ires - r0;
  s = nombre + (d % 2 == 0 ? "_res_QA_" : "_res_QB_") + std::to_string(d / 2 + 1);
  return true;
}

namespace ugsimple_bicombustible {
void registrarClases() {
  registrarClaseActor<TGSimple_BiCombustible>("TGSimple_BiCombustible");
  // The card is registered under the same text that ClaseDeFicha returns; the two must stay equal.
  registrarClase<TFichaGSimple_BiCombustible>("TFichaGSimple_BiCombustible");
}
void finalizarClases() {}
}  // namespace ugsimple_bicombustible

}  // namespace zelbar
