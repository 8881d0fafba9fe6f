/*
 * Computes a sinusoid of another source's terminal, with its parameters taken from the dated card
 * in force. PrepararFichas checks the cards and binds fichaActiva; each card change then resolves
 * the input terminal's index into i, and the output step uses both. The two must therefore
 * describe the same card by the time CalcularSalidasDelPaso runs.
 */
#include "sources/fuentesinusoide.h"

#include <array>
#include <cmath>

namespace zelbar {

void TFichaFuenteSinusoide::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("parametroA", parametroA, 0, 0, "0.0");
  r.addCampoDef("parametroW", parametroW, 0, 0, "0.0");
  r.addCampoDef("parametroPhi", parametroPhi, 0, 0, "0.0");
  r.addCampoDef("esCoseno", esCoseno, 0, 0, "F");
  r.addCampoDef("fuente", fuente, 0, 0, "");
  r.addCampoDef("borne", borne, 0, 0, "");
}

std::string TFichaFuenteSinusoide::DescClase() const { return "Ficha de Fuente sinusoide"; }
std::string TFichaFuenteSinusoide::InfoAdicional() const {
  return "parametroA= " + textoG1(parametroA) + "," + "parametroW= " + textoG1(parametroW) + "," +
         "parametroPhi=" + textoG1(parametroPhi) + "," + "esCoseno=" + textoB(esCoseno) + "," +
         "fuente= " + textoN(fuente) + ", " + "borne= " + borne;
}

TFuenteSinusoide::TFuenteSinusoide(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteSinusoide") {}

std::string TFuenteSinusoide::DescClase() const { return "Fuente sinusoide"; }

void TFuenteSinusoide::PrepararFichas(TCatalogo*) {
  // A NaN or infinity in a parameter would spread through the angle or the product into the
  // terminal.
  chequearFichas<TFichaFuenteSinusoide>([](const TFichaFuenteSinusoide& f, const TChequeoDatos& c) {
    c.finito("parametroA", f.parametroA);
    c.finito("parametroW", f.parametroW);
    c.finito("parametroPhi", f.parametroPhi);
  });
  vincularFichas(fichaActiva, true);
}

// The index belongs to one card's source and terminal, so the old one is dropped first; with no
// card in force, i stays -1.
void TFuenteSinusoide::cambioFichaPD() {
  valoresFijados = false;
  i = -1;
  if (fichaActiva == nullptr) return;
  i = resolverBorne(fichaActiva->fuente, fichaActiva->borne, "", "sinusoide");
}

void TFuenteSinusoide::CalcularSalidasDelPaso() {
  const TFichaFuenteSinusoide& f = fichaEnVigor(fichaActiva, "CalcularSalidasDelPaso");
  // The phase is subtracted: with parametroA 2, parametroW 0.5, parametroPhi 1 and an input of 4,
  // the angle is 1 and the sine form gives about 1.683.
  const NReal angulo = f.parametroW * f.fuente->bornera[static_cast<size_t>(i)] - f.parametroPhi;
  bornera[0] = f.parametroA * (f.esCoseno ? std::cos(angulo) : std::sin(angulo));
}

bool TFuenteSinusoide::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  return algunaFichaReferencia<TFichaFuenteSinusoide>(
      fuente, [](const TFichaFuenteSinusoide& f) { return std::array{f.fuente}; });
}

namespace ufuentesinusoide {
void registrarClases() {
  registrarClaseFuente<TFuenteSinusoide>("TFuenteSinusoide");
  registrarClase<TFichaFuenteSinusoide>("TFichaFuenteSinusoide");
}
void finalizarClases() {}
}  // namespace ufuentesinusoide

}  // namespace zelbar
