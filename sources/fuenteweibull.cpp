/*
 * Draws Weibull values whose mean and shape come from the active card. Unlike a source that reads
 * its card at each draw, this one copies the parameters into the distribution in cambioFichaPD, so
 * that method has to run after each card change and before Sortear. ValorEsperado bypasses the
 * distribution and returns the card's own mean.
 */
#include "sources/fuenteweibull.h"

#include <stdexcept>

#include "model/chequeodatos.h"

namespace zelbar {

TFichaFuenteWeibull::TFichaFuenteWeibull(int32_t capa_, const TFecha& fecha_,
                                         std::unique_ptr<TPeriodicidad> periodicidad_, NReal valorEsperado_,
                                         NReal constanteK_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), valorEsperado(valorEsperado_), constanteK(constanteK_) {}

void TFichaFuenteWeibull::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("valorEsperado", valorEsperado, 0, 0, "0.0");
  r.addCampoDef("constanteK", constanteK, 0, 0, "0.0");
}

std::string TFichaFuenteWeibull::DescClase() const { return "Ficha de Fuente de Weibull"; }
std::string TFichaFuenteWeibull::InfoAdicional() const {
  return "ValorEsperado= " + textoG2(valorEsperado) + ", " + "K= " + textoG2(constanteK);
}

TFuenteWeibull::TFuenteWeibull(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteWeibull") {}

std::string TFuenteWeibull::DescClase() const { return "Fuente de Weibull"; }

void TFuenteWeibull::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TFuenteAleatoriaConFichas::PrepararMemoria(catalogo, globs_);
  distribucion = std::make_unique<Tf_ddp_Weibull>(madreUniforme.get(), 0, 1.0, 1.0);
  // A card may have become active before the distribution existed, when cambioFichaPD had nothing
  // to set; without this call the placeholder parameters would stay in use.
  if (fichaActiva != nullptr) cambioFichaPD();
}

void TFuenteWeibull::PrepararFichas(TCatalogo*) {
  // Only the mean is checked here; the shape is first examined when cambioFichaPD hands it to
  // setParametros.
  chequearFichas<TFichaFuenteWeibull>(
      [](const TFichaFuenteWeibull& f, const TChequeoDatos& c) { c.noNegativo("valorEsperado", f.valorEsperado); });
  vincularFichas(fichaActiva, true);
}

void TFuenteWeibull::cambioFichaPD() {
  valoresFijados = false;
  if (!distribucion || fichaActiva == nullptr) return;
  try {
    // A refusal is rethrown with the source's name and the card's date, which the distribution
    // does not know.
    distribucion->setParametros(fichaActiva->valorEsperado, fichaActiva->constanteK);
  } catch (const std::exception& e) {
    throw std::runtime_error("TFuenteWeibull: la ficha de la fuente \"" + nombre + "\" del " +
                             fichaActiva->fecha.AsStrYMD() + " no es válida: " + e.what());
  }
}

void TFuenteWeibull::Sortear(TDAofNReal& b) {
  // The returned card is not used: its parameters are already in the distribution.
  fichaEnVigor(fichaActiva, "Sortear");
  b[0] = distribucion->sortear();
}

void TFuenteWeibull::ValorEsperado(TDAofNReal& b) { b[0] = fichaEnVigor(fichaActiva, "ValorEsperado").valorEsperado; }

namespace ufuenteweibull {
void registrarClases() {
  registrarClaseFuente<TFuenteWeibull>("TFuenteWeibull");
  registrarClase<TFichaFuenteWeibull>("TFichaFuenteWeibull");
}
void finalizarClases() {}
}  // namespace ufuenteweibull

}  // namespace zelbar
