/*
 * Draws a normal value for terminal 0 from the centre and scale of the card in force.
 * PrepararMemoria must come before any draw, because it builds the generator that Sortear uses;
 * PrepararFichas checks the cards and binds fichaActiva. ValorEsperado reads the card alone and
 * consumes no random number.
 */
#include "sources/fuentegaussiana.h"

namespace zelbar {

TFichaFuenteGaussiana::TFichaFuenteGaussiana(int32_t capa_, const TFecha& fecha_,
                                             std::unique_ptr<TPeriodicidad> periodicidad_, NReal valorEsperado_,
                                             NReal varianza_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), valorEsperado(valorEsperado_), varianza(varianza_) {}

void TFichaFuenteGaussiana::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("valorEsperado", valorEsperado, 0, 0, "0.0");
  r.addCampoDef("varianza", varianza, 0, 0, "0.0");
}

std::string TFichaFuenteGaussiana::DescClase() const { return "Ficha de Fuente Gaussiana"; }
std::string TFichaFuenteGaussiana::InfoAdicional() const {
  return "ValorEsperado= " + textoG2(valorEsperado) + ", " + "Varianza= " + textoG2(varianza);
}

TFuenteGaussiana::TFuenteGaussiana(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteGaussiana") {}

std::string TFuenteGaussiana::DescClase() const { return "Fuente Gaussiana"; }

void TFuenteGaussiana::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  // The base step goes first, so that the generator is built on the madreUniforme in place once it
  // has finished; each preparation replaces the previous generator.
  TFuenteAleatoriaConFichas::PrepararMemoria(catalogo, globs_);
  distribucion = std::make_unique<Tf_ddp_GaussianaNormal>(madreUniforme.get(), 0);
}

void TFuenteGaussiana::PrepararFichas(TCatalogo*) {
  chequearFichas<TFichaFuenteGaussiana>([](const TFichaFuenteGaussiana& f, const TChequeoDatos& c) {
    c.finito("valorEsperado", f.valorEsperado);
    // Zero is accepted and makes every draw equal to valorEsperado.
    c.noNegativo("varianza", f.varianza);
  });
  vincularFichas(fichaActiva, true);
}
void TFuenteGaussiana::cambioFichaPD() { valoresFijados = false; }

void TFuenteGaussiana::Sortear(TDAofNReal& b) {
  const TFichaFuenteGaussiana& f = fichaEnVigor(fichaActiva, "Sortear");
  // With valorEsperado 10, varianza 4 and z = 0.5 the terminal gets 12; no square root is taken.
  b[0] = f.valorEsperado + f.varianza * distribucion->sortear();
}

void TFuenteGaussiana::ValorEsperado(TDAofNReal& b) { b[0] = fichaEnVigor(fichaActiva, "ValorEsperado").valorEsperado; }

namespace ufuentegaussiana {
void registrarClases() {
  registrarClaseFuente<TFuenteGaussiana>("TFuenteGaussiana");
  registrarClase<TFichaFuenteGaussiana>("TFichaFuenteGaussiana");
}
void finalizarClases() {}
}  // namespace ufuentegaussiana

}  // namespace zelbar
