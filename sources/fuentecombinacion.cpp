/*
 * Provides a source whose value is a weighted sum of one terminal from each of two other sources,
 * with the weights and terminals given by the card in force. When the card changes, cambioFichaPD
 * turns the terminal names into indexes, and valor uses them for both the draw and the step's
 * outputs. Values are read straight from the other sources' vectors, so those must be up to date
 * first.
 */
#include "sources/fuentecombinacion.h"

#include <algorithm>
#include <array>

namespace zelbar {

TFichaFuenteCombinacion::TFichaFuenteCombinacion(int32_t capa_, const TFecha& fecha_,
                                                 std::unique_ptr<TPeriodicidad> periodicidad_, NReal a_,
                                                 TFuenteAleatoria* fuenteA_, const std::string& borneA_, NReal b_,
                                                 TFuenteAleatoria* fuenteB_, const std::string& borneB_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      a(a_),
      b(b_),
      fuenteA(fuenteA_),
      fuenteB(fuenteB_),
      borneA(borneA_),
      borneB(borneB_) {}

void TFichaFuenteCombinacion::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("a", a, 0, 0, "0.0");
  r.addCampoDef("b", b, 0, 0, "0.0");
  r.addCampoDef("fuenteA", fuenteA, 0, 0, "");
  r.addCampoDef("fuenteB", fuenteB, 0, 0, "");
  r.addCampoDef("borneA", borneA, 0, 0, "");
  r.addCampoDef("borneB", borneB, 0, 0, "");
}

std::string TFichaFuenteCombinacion::DescClase() const { return "Ficha de Fuente de combinación"; }
std::string TFichaFuenteCombinacion::InfoAdicional() const {
  return "a= " + textoG2(a) + ", " + "fuenteA= " + textoN(fuenteA) + ", " + "borneA= " + borneA + ", " +
         "b= " + textoG2(b) + ", " + "fuenteB= " + textoN(fuenteB) + ", " + "borneB= " + borneB;
}

TFuenteCombinacion::TFuenteCombinacion(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteCombinacion") {}

std::string TFuenteCombinacion::DescClase() const { return "Fuente de combinación"; }

void TFuenteCombinacion::PrepararFichas(TCatalogo*) { vincularFichas(fichaActiva, true); }

// Indexes from the previous card must not outlive it, so they go back to −1 before the new ones
// are resolved. With no active card they stay there, and valor asks fichaEnVigor for the card
// before using them.
void TFuenteCombinacion::cambioFichaPD() {
  valoresFijados = false;
  iA = iB = -1;
  if (fichaActiva == nullptr) return;
  iA = resolverBorne(fichaActiva->fuenteA, fichaActiva->borneA, "A", "combinación");
  iB = resolverBorne(fichaActiva->fuenteB, fichaActiva->borneB, "B", "combinación");
}

// With a = 2, b = −1 and terminals reading 3 and 4, the result is 2·3 − 1·4 = 2.
NReal TFuenteCombinacion::valor() const {
  const TFichaFuenteCombinacion& f = fichaEnVigor(fichaActiva, "Sortear");
  return f.b * f.fuenteB->bornera[static_cast<size_t>(iB)] + f.a * f.fuenteA->bornera[static_cast<size_t>(iA)];
}

void TFuenteCombinacion::Sortear(TDAofNReal& b) { b[0] = valor(); }

// Every terminal, but not the results of functions registered on them.
void TFuenteCombinacion::CalcularSalidasDelPaso() { std::fill(bornera.begin(), bornera.begin() + dim_RB(), valor()); }

// Looks through the cards rather than just the active one, and checks both sources of each, so a
// dependency that only a later card brings in is also found.
bool TFuenteCombinacion::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  return algunaFichaReferencia<TFichaFuenteCombinacion>(fuente, [](const TFichaFuenteCombinacion& f) {
    return std::array{f.fuenteA, f.fuenteB};
  });
}

namespace ufuentecombinacion {
void registrarClases() {
  registrarClaseFuente<TFuenteCombinacion>("TFuenteCombinacion");
  registrarClase<TFichaFuenteCombinacion>("TFichaFuenteCombinacion");
}
void finalizarClases() {}
}  // namespace ufuentecombinacion

}  // namespace zelbar
