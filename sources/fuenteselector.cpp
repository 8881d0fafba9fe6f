/*
 * Gives one output that switches between two terminals according to which of two others is
 * greater, with the four sources and terminals taken from the dated card in force. Each card
 * change turns the terminal names into indices, and the output step then reads those indices
 * directly. The referenced sources must already hold their final values for the step, so the
 * dependencies are reported from the cards.
 */
#include "sources/fuenteselector.h"

#include <array>

namespace zelbar {

void TFichaFuenteSelector::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fuenteA", fuenteA, 0, 0, "");
  r.addCampoDef("fuenteB", fuenteB, 0, 0, "");
  r.addCampoDef("fuenteC", fuenteC, 0, 0, "");
  r.addCampoDef("fuenteD", fuenteD, 0, 0, "");
  r.addCampoDef("borneA", borneA, 0, 0, "");
  r.addCampoDef("borneB", borneB, 0, 0, "");
  r.addCampoDef("borneC", borneC, 0, 0, "");
  r.addCampoDef("borneD", borneD, 0, 0, "");
}

std::string TFichaFuenteSelector::DescClase() const { return "Ficha de Fuente Selector"; }
std::string TFichaFuenteSelector::InfoAdicional() const {
  return "fuenteA= " + textoN(fuenteA) + ", " + "borneA= " + borneA + ", " + "fuenteB= " + textoN(fuenteB) + ", " +
         "borneB= " + borneB;
}

TFuenteSelector::TFuenteSelector(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteSelector") {}

std::string TFuenteSelector::DescClase() const { return "Fuente Selector"; }

void TFuenteSelector::PrepararFichas(TCatalogo*) { vincularFichas(fichaActiva, true); }

void TFuenteSelector::cambioFichaPD() {
  valoresFijados = false;
  // Cleared before resolving, so that neither a null card nor a raise part-way leaves an index
  // belonging to the previous card.
  iA = iB = iC = iD = -1;
  if (fichaActiva == nullptr) return;
  const TFichaFuenteSelector& f = *fichaActiva;
  iA = resolverBorne(f.fuenteA, f.borneA, "A", "selector");
  iB = resolverBorne(f.fuenteB, f.borneB, "B", "selector");
  iC = resolverBorne(f.fuenteC, f.borneC, "C", "selector");
  iD = resolverBorne(f.fuenteD, f.borneD, "D", "selector");
}

void TFuenteSelector::CalcularSalidasDelPaso() {
  const TFichaFuenteSelector& f = fichaEnVigor(fichaActiva, "CalcularSalidasDelPaso");
  const auto v = [](const TFuenteAleatoria* s, int32_t i) { return s->bornera[static_cast<size_t>(i)]; };
  // The comparison is strict: A = 6 with B = 5 gives C, while A = 5 with B = 5 gives D.
  bornera[0] = v(f.fuenteA, iA) > v(f.fuenteB, iB) ? v(f.fuenteC, iC) : v(f.fuenteD, iD);
}

bool TFuenteSelector::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  // Cards not in force count too, so the order of the sources holds across card changes.
  return algunaFichaReferencia<TFichaFuenteSelector>(fuente, [](const TFichaFuenteSelector& f) {
    return std::array{f.fuenteA, f.fuenteB, f.fuenteC, f.fuenteD};
  });
}

namespace ufuenteselector {
void registrarClases() {
  registrarClaseFuente<TFuenteSelector>("TFuenteSelector");
  registrarClase<TFichaFuenteSelector>("TFichaFuenteSelector");
}
void finalizarClases() {}
}  // namespace ufuenteselector

}  // namespace zelbar
