/*
 * Limits a value read from another source and publishes it as terminal 0. A card change turns the
 * name of the terminal to read into an index, and CalcularSalidasDelPaso uses that index on the
 * other source's bornera. The other source must hold its values for the step before this output
 * step runs.
 */
#include "sources/fuentemaxmin.h"

#include <array>

namespace zelbar {

TFichaFuenteMaxMin::TFichaFuenteMaxMin(int32_t capa_, const TFecha& fecha_,
                                       std::unique_ptr<TPeriodicidad> periodicidad_, NReal valorBase_, bool esMaximo_,
                                       TFuenteAleatoria* fuente_, const std::string& borne_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      valorBase(valorBase_),
      esMaximo(esMaximo_),
      fuente(fuente_),
      borne(borne_) {}

void TFichaFuenteMaxMin::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("valorBase", valorBase, 0, 0, "0.0");
  r.addCampoDef("esMaximo", esMaximo, 0, 0, "F");
  r.addCampoDef("fuente", fuente, 0, 0, "");
  r.addCampoDef("borne", borne, 0, 0, "");
}

std::string TFichaFuenteMaxMin::DescClase() const { return "Ficha de Fuente maxmin"; }
std::string TFichaFuenteMaxMin::InfoAdicional() const {
  return "valorBase= " + textoG1(valorBase) + "," + "esMaximo= " + textoB(esMaximo) + "," +
         "fuente= " + textoN(fuente) + ", " + "borne= " + borne;
}

TFuenteMaxMin::TFuenteMaxMin(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteMaxMin") {}

std::string TFuenteMaxMin::DescClase() const { return "Fuente maxmin"; }

void TFuenteMaxMin::PrepararFichas(TCatalogo*) { vincularFichas(fichaActiva, true); }

void TFuenteMaxMin::cambioFichaPD() {
  valoresFijados = false;
  // The old index belongs to the previous card, so it is dropped before the new lookup; it stays
  // -1 while no card is in force.
  i = -1;
  if (fichaActiva == nullptr) return;
  // A missing source or terminal raises here, so a card that gets through leaves an index inside
  // the other bornera.
  i = resolverBorne(fichaActiva->fuente, fichaActiva->borne, "", "maxmin");
}

void TFuenteMaxMin::CalcularSalidasDelPaso() {
  const TFichaFuenteMaxMin& f = fichaEnVigor(fichaActiva, "CalcularSalidasDelPaso");
  const NReal x = f.fuente->bornera[static_cast<size_t>(i)];
  // With valorBase 5 and x = 3 the maximum gives 5 and the minimum 3; a NaN in x fails both
  // comparisons and yields valorBase.
  if (f.esMaximo)
    bornera[0] = f.valorBase < x ? x : f.valorBase;
  else
    bornera[0] = f.valorBase > x ? x : f.valorBase;
}

bool TFuenteMaxMin::referenciaAFuente(const TFuenteAleatoria* fuente) const {
  return algunaFichaReferencia<TFichaFuenteMaxMin>(fuente,
                                                   [](const TFichaFuenteMaxMin& f) { return std::array{f.fuente}; });
}

namespace ufuentemaxmin {
void registrarClases() {
  registrarClaseFuente<TFuenteMaxMin>("TFuenteMaxMin");
  registrarClase<TFichaFuenteMaxMin>("TFichaFuenteMaxMin");
}
void finalizarClases() {}
}  // namespace ufuentemaxmin

}  // namespace zelbar
