/*
 * Stores dated cards of imposed powers and renders them as text. Rec ties each field to its stored
 * key, while the table cell reuses InfoAdicional, so both texts stay the same. The values are kept
 * here without being applied or checked.
 */
#include "actors/forzamientos.h"

#include <ostream>

#include "numerics/formatos.h"

namespace zelbar {

TFichaForzamientos::TFichaForzamientos(int32_t capa_, const TFecha& fecha_,
                                       std::unique_ptr<TPeriodicidad> periodicidad_, bool activo_, const TDAofNReal& P_,
                                       bool activar_Pmax_, bool activar_Pmin_, bool flg_fijarP_, NReal P_max_,
                                       NReal P_min_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      activo(activo_),
      P(P_),
      activar_Pmax(activar_Pmax_),
      activar_Pmin(activar_Pmin_),
      flg_fijarP(flg_fijarP_),
      P_max(P_max_),
      P_min(P_min_) {}

void TFichaForzamientos::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // The base fields go first. The keys marked 165 belong to records from that version on, while
  // activo and P have no lower version limit.
  r.addCampoDef("activo", activo, 0, 0, "F");
  r.addCampoDef("P", P, 0, 0, "[0| ]");
  r.addCampoDef("activar_Pmax", activar_Pmax, 165, 0, "F");
  r.addCampoDef("activar_Pmin", activar_Pmin, 165, 0, "F");
  r.addCampoDef("flg_fijarP", flg_fijarP, 165, 0, "F");
  r.addCampoDef("P_max", P_max, 165, 0, "0.0");
  r.addCampoDef("P_min", P_min, 165, 0, "0.0");
}

std::string TFichaForzamientos::InfoAdicional() const {
  std::string s = TFichaLPD::InfoAdicional() + (activo ? "Activo" : "Inactivo") + ", ";
  // Separators go between values, so two powers read "Activo, a;b" and an empty P leaves the text
  // ending in the comma and space.
  for (size_t k = 0; k < P.size(); ++k) {
    if (k > 0) s += ';';
    s += FloatToStrF(P[k], TFloatFormat::ffGeneral, 12, 2);
  }
  return s;
}

void TFichaForzamientos::escribirCeldas(std::ostream& f) const { f << InfoAdicional() << '\t'; }

namespace uforzamientos {
void registrarClases() { registrarClase<TFichaForzamientos>("TFichaForzamientos"); }
void finalizarClases() {}
}  // namespace uforzamientos

}  // namespace zelbar
