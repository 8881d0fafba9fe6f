/*
 * Multiplies two values read straight from the borneras of other sources. A card change resolves
 * both names to indices; draws, expected values and the output step then share the one formula in
 * Sortear. Both sources must already hold their current values, as nothing here updates them.
 */
#include "sources/fuenteproducto.h"

#include <array>

namespace zelbar {

TFichaFuenteProducto::TFichaFuenteProducto(int32_t capa_, const TFecha& fecha_,
                                           std::unique_ptr<TPeriodicidad> periodicidad_, TFuenteAleatoria* fuenteA_,
                                           const std::string& borneA_, TFuenteAleatoria* fuenteB_,
                                           const std::string& borneB_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      fuenteA(fuenteA_),
      fuenteB(fuenteB_),
      borneA(borneA_),
      borneB(borneB_) {}

void TFichaFuenteProducto::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fuenteA", fuenteA, 0, 0, "");
  r.addCampoDef("fuenteB", fuenteB, 0, 0, "");
  r.addCampoDef("borneA", borneA, 0, 0, "");
  r.addCampoDef("borneB", borneB, 0, 0, "");
}

std::string TFichaFuenteProducto::DescClase() const { return "Ficha de Fuente producto"; }
std::string TFichaFuenteProducto::InfoAdicional() const {
  return "fuenteA= " + textoN(fuenteA) + ", " + "borneA= " + borneA + ", " + "fuenteB= " + textoN(fuenteB) + ", " +
         "borneB= " + borneB;
}

TFuenteProducto::TFuenteProducto(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteProducto") {}

std::string TFuenteProducto::DescClase() const { return "Fuente producto"; }

void TFuenteProducto::PrepararFichas(TCatalogo*) { vincularFichas(fichaActiva, true); }

void TFuenteProducto::cambioFichaPD() {
  valoresFijados = false;
  // Both are cleared before either lookup, so an exception on A does not leave B with the index of
  // the previous card.
  iA = iB = -1;
  if (fichaActiva == nullptr) return;
  // The letter goes into the error text to tell which of the two factors is wrong.
  iA = resolverBorne(fichaActiva->fuenteA, fichaActiva->borneA, "A", "producto");
  iB = resolverBorne(fichaActiva->fuenteB, fichaActiva->borneB, "B", "producto");
}

void TFuenteProducto::Sortear(TDAofNReal& b) {
  const TFichaFuenteProducto& f = fichaEnVigor(fichaActiva, "Sortear");
  // Under ValorEsperado this multiplies whatever the two terminals hold, 3 and 4 giving 12, and
  // does not compute the mean of the product.
  b[0] = f.fuenteA->bornera[static_cast<size_t>(iA)] * f.fuenteB->bornera[static_cast<size_t>(iB)];
}

bool TFuenteProducto::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  return algunaFichaReferencia<TFichaFuenteProducto>(fuente, [](const TFichaFuenteProducto& f) {
    // Both factors are returned, so a reference through either one can be found.
    return std::array{f.fuenteA, f.fuenteB};
  });
}

namespace ufuenteproducto {
void registrarClases() {
  registrarClaseFuente<TFuenteProducto>("TFuenteProducto");
  registrarClase<TFichaFuenteProducto>("TFichaFuenteProducto");
}
void finalizarClases() {}
}  // namespace ufuenteproducto

}  // namespace zelbar
