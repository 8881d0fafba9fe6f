/*
 * Builds a demand's hourly profile by scaling one stored year of hourly values to the energy asked
 * for each calendar year. Loading the file yields two factors, one for common and one for leap
 * years, and happens both after reading and when memory is prepared. Preparation also settles the
 * first year, which has to precede the steps, since a step picks its energy by the distance from
 * that year. InicioDelPaso then writes value times scale into demandaHoraria.
 */
#include "actors/demandaaniobaseeindices.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "actors/demandadetallada.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// Counted from 0: 365 days give 8760 hours, so the last is 8759; a leap year adds 24.
int32_t ultimaHoraDelAnio(int32_t a) { return esAnioBisiesto(a) ? 8783 : 8759; }

}  // namespace

// ---------------------------------------------------------------------------
// TAnioBaseHorario

void TAnioBaseHorario::cargar(const TArchiRef& archivo, const std::string& quien) {
  TDatosHorariosDetallados lector(archivo.getRuta());
  // The size set here is how many values ReadBuff reads. They are all overwritten, so a second
  // load starts again from undivided values.
  valores_.assign(kHoras, 0.0);
  // The reader's constructor has already consumed the first day, so asking for fechaIni moves back
  // 24 values to value 0. A file with fewer than 8784 values makes this throw.
  lector.ReadBuff(valores_, lector.fechaIni);
  fecha_ = TFecha(lector.fechaIni);
  NReal s1 = 0.0;
  for (int32_t h = 0; h < 8760; ++h) s1 += valores_[h];
  NReal s2 = s1;
  for (int32_t h = 8760; h < kHoras; ++h) s2 += valores_[h];
  // A base year of no energy cannot be scaled to any.
  if (!(std::isfinite(s1) && std::isfinite(s2)) || s1 == 0.0 || s2 == 0.0)
    throw EDatosErroneos(quien + ", el año base del archivo " + archivo.getArchivo() + " suma " + FloatToStr(s1) +
                         " en 8760 horas y " + FloatToStr(s2) + " en 8784: no se puede escalar");
  // Taken from the sums before the division below. With a numerador_ of 1000 and a sum of 5000000
  // the factor is 0.0002, so an entry of 6000 gives a scale of 1.2.
  factorAnioComun_ = numerador_ / s1;
  factorAnioBisiesto_ = numerador_ / s2;
  if (divisor_ != 1.0)
    for (NReal& v : valores_) v /= divisor_;
}

void TAnioBaseHorario::ajustarAnios(TGlobs& g, const std::string& nombre, size_t nAnios, int32_t& anioIni,
                                    int32_t& anioFin) {
  // With three energies and an optimisation from 2010 to 2015, anioFin becomes 2012. Both years
  // are written back to the caller, so a later call finds them set and skips this.
  if (anioIni < 0) {
    anioIni = g.fechaIniOpt.anio();
    anioFin = g.fechaFinOpt.anio();
    const auto n = static_cast<int32_t>(nAnios);
    if (n < anioFin - anioIni + 1) anioFin = anioIni + n - 1;
    g.alertar("Ojo, revise el actor Demanda: " + nombre +
              ". Fue transformado desde una versión anterior que no especificaba el año de inicio y de fin.");
  }
  const std::string ojo = "ojo, La demanda (" + nombre;
  if (g.fechaIniSim.anio() < anioIni)
    g.alertar(ojo + ") no cubre el inicio de la Simulación, se usará el primer año para cubrir el hueco.");
  if (g.fechaIniOpt.anio() < anioIni)
    g.alertar(ojo + ") no cubre el inicio de la Optimización, se usará el primer año para cubrir el hueco.");
  if (anioFin < g.fechaFinSim.anio())
    g.alertar(ojo + ") no cubre el final de la Simulación, se usará el último año para cubrir el hueco.");
  if (anioFin < g.fechaFinOpt.anio())
    g.alertar(ojo + ") no cubre el final de la Optimización, se usará el último año para cubrir el hueco.");
}

NReal TAnioBaseHorario::escalaDelAnio(const TDAofNReal& porAnio, int32_t anioIni, int32_t a) const {
  const auto n = static_cast<int32_t>(porAnio.size());
  // Needs at least one entry, or the upper bound falls below the lower. With three entries from
  // 2010, year 2008 gives k = 0 and 2015 gives k = 2.
  const int32_t k = std::clamp(a - anioIni, 0, n - 1);
  return porAnio[k] * (esAnioBisiesto(a) ? factorAnioBisiesto_ : factorAnioComun_);
}

void TAnioBaseHorario::llenarPaso(const TGlobs& g, const TDAofNReal& porAnio, int32_t anioIni,
                                  TDAofNReal& horario) const {
  const TFecha& t0 = g.FechaInicioDelPaso;
  int32_t a = t0.anio();
  NReal x = escalaDelAnio(porAnio, anioIni, a);
  if (g.SalaMinutal) {
    // Hours since the year began, with their fraction: 12.25 takes 0.75 of hour 12 and 0.25 of
    // hour 13. Index 8783 has no successor and blends into hour 0.
    const double c = t0.diasDesdeInicioDelAnio() * 24.0;
    const auto i = std::clamp<int32_t>(static_cast<int32_t>(std::trunc(c)), 0, kHoras - 1);
    const double f = c - i;
    const NReal y0 = valores_[i];
    const NReal y1 = i == kHoras - 1 ? valores_[0] : valores_[i + 1];
    horario[0] = ((1.0 - f) * y0 + f * y1) * x;
    return;
  }
  // Hour by hour, moving to the next year (and its scale) past the year's
  // last hour.
  int32_t L = ultimaHoraDelAnio(a);
  int32_t i = std::min(t0.horaDelAnio(), L);
  for (NReal& v : horario) {
    // Tested before the value is used: a four-hour step from hour 8758 of a common year takes 8758
    // and 8759 at the old scale, then 0 and 1 at the new one.
    if (i > L) {
      ++a;
      L = ultimaHoraDelAnio(a);
      x = escalaDelAnio(porAnio, anioIni, a);
      i = 0;
    }
    v = valores_[i] * x;
    ++i;
  }
}

// ---------------------------------------------------------------------------
// TDemandaAnioBaseEIndices

void TDemandaAnioBaseEIndices::Rec(TCosa_RecLnk& r) {
  TDemanda::Rec(r);
  r.addCampoDef("ArchiDatos", ArchiDatos, 0, 0, "");
  r.addCampoDef("indices", indicesV0_, 0, 12, "[0| ]");
  r.addCampoDef("AnioIni", AnioIni, 12, 0, "-1");
  r.addCampoDef("AnioFin", AnioFin, 12, 0, "-1");
  r.addCampoDef("GWh_anios", GWh_anios, 12, 0, "[0| ]");
}

void TDemandaAnioBaseEIndices::BeforeRead(int32_t version, int32_t idHilo) {
  TDemanda::BeforeRead(version, idHilo);
  indicesV0_.clear();
}

void TDemandaAnioBaseEIndices::AfterRead(int32_t version, int32_t idHilo) {
  TDemanda::AfterRead(version, idHilo);
  // Held apart: the default of the later "GWh_anios" would replace it.
  if (version < 12) GWh_anios = indicesV0_;
  indicesV0_.clear();
  cargarAnioBase();
}

void TDemandaAnioBaseEIndices::cargarAnioBase() {
  if (!ArchiDatos || !ArchiDatos->buscarArchivo())
    throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                "Creando el actor " + ClaseNombre());
  anioBase_.cargar(*ArchiDatos, "TDemandaAnioBaseEIndices: " + ClaseNombre());
}

std::string TDemandaAnioBaseEIndices::InfoAdicional() const {
  return ArchiDatos ? ArchiDatos->getArchivo() : std::string();
}

std::string TDemandaAnioBaseEIndices::DescClase() const {
  return "Demanda generada a partir de un año base y vector de energías anuales";
}

void TDemandaAnioBaseEIndices::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TDemanda::PrepararMemoria(catalogo, globs_);
  cargarAnioBase();
  // Checked before any step runs, because escalaDelAnio indexes the energies without testing for
  // an empty array.
  if (GWh_anios.empty())
    throw std::runtime_error("TDemandaAnioBaseEIndices.PrepararMemoria: " + ClaseNombre() +
                             " no tiene energías anuales (\"GWh_anios\" vacío)");
  TAnioBaseHorario::ajustarAnios(*globs, nombre, GWh_anios.size(), AnioIni, AnioFin);
}

NReal TDemandaAnioBaseEIndices::PotenciaFirme() const { return potenciaFirmeDeLaDemanda(); }

void TDemandaAnioBaseEIndices::InicioDelPaso() { anioBase_.llenarPaso(*globs, GWh_anios, AnioIni, demandaHoraria); }

namespace udemandaaniobaseeindices {
void registrarClases() { registrarClaseActor<TDemandaAnioBaseEIndices>("TDemandaAnioBaseEIndices"); }
void finalizarClases() {}
}  // namespace udemandaaniobaseeindices

}  // namespace zelbar
