/*
 * Draws a value uniformly between the limits of the card in force, and gives their midpoint as the
 * expected value; both go into b[0]. PrepararMemoria has to run before Sortear, since it creates
 * the distribution. PrepararFichas checks the cards and binds fichaActiva, the pointer through
 * which both calculations reach the limits.
 */
#include "sources/fuenteuniforme.h"

#include <stdexcept>

#include "numerics/formatos.h"

namespace zelbar {

TFichaFuenteUniforme::TFichaFuenteUniforme(int32_t capa_, const TFecha& fecha_,
                                           std::unique_ptr<TPeriodicidad> periodicidad_, NReal minimo_, NReal maximo_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), minimo(minimo_), maximo(maximo_) {}

void TFichaFuenteUniforme::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("minimo", minimo, 0, 0, "0.0");
  r.addCampoDef("maximo", maximo, 0, 0, "0.0");
}

std::string TFichaFuenteUniforme::DescClase() const { return "Ficha de Fuente uniforme"; }
std::string TFichaFuenteUniforme::InfoAdicional() const {
  return "Mínimo= " + textoG2(minimo) + ", " + "Máximo= " + textoG2(maximo);
}

TFuenteUniforme::TFuenteUniforme(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteUniforme") {}

std::string TFuenteUniforme::DescClase() const { return "Fuente uniforme"; }

void TFuenteUniforme::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TFuenteAleatoriaConFichas::PrepararMemoria(catalogo, globs_);
  // The distribution gets a plain pointer; madreUniforme stays owned by the source.
  distribucion = std::make_unique<Tf_ddpUniformeRand3>(madreUniforme.get(), 0);
}

void TFuenteUniforme::PrepararFichas(TCatalogo*) {
  chequearFichas<TFichaFuenteUniforme>([](const TFichaFuenteUniforme& f, const TChequeoDatos& c) {
    c.finito("minimo", f.minimo);
    c.finito("maximo", f.maximo);
    // Equal limits pass: with both at 3 the source yields the constant 3.
    if (f.maximo < f.minimo)
      c.rechazar("\"minimo\" = " + FloatToStrF(f.minimo, TFloatFormat::ffGeneral, 10, 0) +
                 " supera \"maximo\" = " + FloatToStrF(f.maximo, TFloatFormat::ffGeneral, 10, 0));
  });
  vincularFichas(fichaActiva, true);
}
// No parameters are copied here, because Sortear reads the limits from the card at every call;
// only valoresFijados has to be cleared.
void TFuenteUniforme::cambioFichaPD() { valoresFijados = false; }

void TFuenteUniforme::Sortear(TDAofNReal& b) {
  const TFichaFuenteUniforme& f = fichaEnVigor(fichaActiva, "Sortear");
  // With limits 2 and 6, a draw of 0.25 gives 4 * 0.25 + 2 = 3.
  b[0] = (f.maximo - f.minimo) * distribucion->sortear() + f.minimo;
}

void TFuenteUniforme::ValorEsperado(TDAofNReal& b) {
  const TFichaFuenteUniforme& f = fichaEnVigor(fichaActiva, "ValorEsperado");
  b[0] = (f.minimo + f.maximo) * 0.5;
}

namespace ufuenteuniforme {
void registrarClases() {
  registrarClaseFuente<TFuenteUniforme>("TFuenteUniforme");
  registrarClase<TFichaFuenteUniforme>("TFichaFuenteUniforme");
}
void finalizarClases() {}
}  // namespace ufuenteuniforme

}  // namespace zelbar
