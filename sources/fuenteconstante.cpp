/*
 * Gives terminal 0 the value of the card in force, with no random number involved. PrepararFichas
 * checks that the card values are finite and binds fichaActiva to the card list. Each card change
 * then clears valoresFijados, and the next Sortear copies the card value and sets the flag again.
 */
#include "sources/fuenteconstante.h"

namespace zelbar {

TFichaFuenteConstante::TFichaFuenteConstante(int32_t capa_, const TFecha& fecha_,
                                             std::unique_ptr<TPeriodicidad> periodicidad_, NReal valor_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), valor(valor_) {}

void TFichaFuenteConstante::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("valor", valor, 0, 0, "0.0");
}

std::string TFichaFuenteConstante::DescClase() const { return "Ficha de Fuente constante"; }
std::string TFichaFuenteConstante::InfoAdicional() const { return TFichaLPD::InfoAdicional() + "V:" + textoG2(valor); }

TFuenteConstante::TFuenteConstante(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteConstante") {}

std::string TFuenteConstante::DescClase() const { return "Fuente constante"; }

void TFuenteConstante::PrepararFichas(TCatalogo*) {
  chequearFichas<TFichaFuenteConstante>(
      [](const TFichaFuenteConstante& f, const TChequeoDatos& c) { c.finito("valor", f.valor); });
  vincularFichas(fichaActiva, true);
}

// Without this reset Sortear would return early and the terminal would keep the value of the
// previous card.
void TFuenteConstante::cambioFichaPD() { valoresFijados = false; }

void TFuenteConstante::Sortear(TDAofNReal& b) {
  // b must still be the array written last time, since it is left untouched here.
  if (valoresFijados) return;
  b[0] = fichaEnVigor(fichaActiva, "Sortear").valor;
  valoresFijados = true;
}

namespace ufuenteconstante {
void registrarClases() {
  registrarClaseFuente<TFuenteConstante>("TFuenteConstante");
  registrarClase<TFichaFuenteConstante>("TFichaFuenteConstante");
}
void finalizarClases() {}
}  // namespace ufuenteconstante

}  // namespace zelbar
