/*
 * Writes the time elapsed since a card's reference date during the draw itself. Nothing in it is
 * random, so the same step and card give the same value. The reference date belongs to the card in
 * force, so the count can jump when the card changes.
 */
#include "sources/fuentetiempo.h"

#include <cmath>

#include "model/globs.h"

namespace zelbar {

TFichaFuenteTiempo::TFichaFuenteTiempo(int32_t capa_, const TFecha& fecha_,
                                       std::unique_ptr<TPeriodicidad> periodicidad_, const TFecha& fechaInicial_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), fechaInicial(fechaInicial_) {}

void TFichaFuenteTiempo::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fechaInicial", fechaInicial, 0, 0, "0");
}

std::string TFichaFuenteTiempo::DescClase() const { return "Ficha de Fuente de tiempo"; }
std::string TFichaFuenteTiempo::InfoAdicional() const { return "fechaInicial= " + fechaInicial.AsStr(); }

TFuenteTiempo::TFuenteTiempo(int32_t capa_, std::string nombre_, int32_t durPasoDeSorteoEnHoras_)
    : TFuenteAleatoriaConFichas(capa_, std::move(nombre_), durPasoDeSorteoEnHoras_, true, "TFichaFuenteTiempo") {}

std::string TFuenteTiempo::DescClase() const { return "Fuente de tiempo"; }

void TFuenteTiempo::PrepararFichas(TCatalogo*) { vincularFichas(fichaActiva, false); }

void TFuenteTiempo::Sortear(TDAofNReal& b) {
  const TFichaFuenteTiempo& f = fichaEnVigor(fichaActiva, "Sortear");
  // dt is in days, hence the factor 24. The added 0.1 h keeps floating-point error from losing an
  // hour: 1.125 days computed as 26.9999999 h becomes 27.0999999 and truncates to 27.
  b[0] = std::trunc((globs->FechaInicioDelPaso.dt - f.fechaInicial.dt) * 24.0 + 0.1);
}

namespace ufuentetiempo {
void registrarClases() {
  registrarClaseFuente<TFuenteTiempo>("TFuenteTiempo");
  registrarClase<TFichaFuenteTiempo>("TFichaFuenteTiempo");
}
void finalizarClases() {}
}  // namespace ufuentetiempo

}  // namespace zelbar
