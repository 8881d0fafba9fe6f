#include "actors/demandaaniobaseeindices.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "actors/demandadetallada.h"
#include "model/globs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

int32_t ultimaHoraDelAnio(int32_t a) { return esAnioBisiesto(a) ? 8783 : 8759; }

}  // namespace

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
  if (!ArchiDatos || !ArchiDatos->buscarArchivo())
    throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                "Creando el actor " + ClaseNombre());
  cargarAnioBase();
}

void TDemandaAnioBaseEIndices::cargarAnioBase() {
  TDatosHorariosDetallados lector(ArchiDatos->getRuta());
  anioBase.assign(kHorasAnioBase, 0.0);
  lector.ReadBuff(anioBase, lector.fechaIni);
  fechaAnioBase = TFecha(lector.fechaIni);
  NReal s1 = 0.0;
  for (int32_t h = 0; h < 8760; ++h) s1 += anioBase[h];
  NReal s2 = s1;
  for (int32_t h = 8760; h < kHorasAnioBase; ++h) s2 += anioBase[h];
  // A base year of no energy cannot be scaled to any.
  if (!(std::isfinite(s1) && std::isfinite(s2)) || s1 == 0.0 || s2 == 0.0)
    throw std::runtime_error("TDemandaAnioBaseEIndices: " + ClaseNombre() + ", el año base del archivo " +
                             ArchiDatos->getArchivo() + " suma " + FloatToStr(s1) + " en 8760 horas y " +
                             FloatToStr(s2) + " en 8784: no se puede escalar");
  factorAnioComun = 1000.0 / s1;
  factorAnioBisiesto = 1000.0 / s2;
}

std::string TDemandaAnioBaseEIndices::InfoAdicional() const {
  return ArchiDatos ? ArchiDatos->getArchivo() : std::string();
}

std::string TDemandaAnioBaseEIndices::DescClase() const {
  return "Demanda generada a partir de un año base y vector de energías anuales";
}

void TDemandaAnioBaseEIndices::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TDemanda::PrepararMemoria(catalogo, globs_);
  if (!ArchiDatos || !ArchiDatos->buscarArchivo())
    throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                "Creando el actor " + ClaseNombre());
  cargarAnioBase();
  if (GWh_anios.empty())
    throw std::runtime_error("TDemandaAnioBaseEIndices.PrepararMemoria: " + ClaseNombre() +
                             " no tiene energías anuales (\"GWh_anios\" vacío)");
  if (AnioIni < 0) {
    AnioIni = globs->fechaIniOpt.anio();
    AnioFin = globs->fechaFinOpt.anio();
    const auto n = static_cast<int32_t>(GWh_anios.size());
    if (n < AnioFin - AnioIni + 1) AnioFin = AnioIni + n - 1;
    globs->alertar("Ojo, revise el actor Demanda: " + nombre +
                   ". Fue transformado desde una versión anterior que no especificaba el año de inicio y de fin.");
  }
  const std::string ojo = "ojo, La demanda (" + nombre;
  if (globs->fechaIniSim.anio() < AnioIni)
    globs->alertar(ojo + ") no cubre el inicio de la Simulación, se usará el primer año para cubrir el hueco.");
  if (globs->fechaIniOpt.anio() < AnioIni)
    globs->alertar(ojo + ") no cubre el inicio de la Optimización, se usará el primer año para cubrir el hueco.");
  if (AnioFin < globs->fechaFinSim.anio())
    globs->alertar(ojo + ") no cubre el final de la Simulación, se usará el último año para cubrir el hueco.");
  if (AnioFin < globs->fechaFinOpt.anio())
    globs->alertar(ojo + ") no cubre el final de la Optimización, se usará el último año para cubrir el hueco.");
}

NReal TDemandaAnioBaseEIndices::PotenciaFirme() const { return potenciaFirmeDeLaDemanda(); }

NReal TDemandaAnioBaseEIndices::escalaDelAnio(int32_t a) const {
  const auto n = static_cast<int32_t>(GWh_anios.size());
  const int32_t k = std::clamp(a - AnioIni, 0, n - 1);
  return GWh_anios[k] * (esAnioBisiesto(a) ? factorAnioBisiesto : factorAnioComun);
}

void TDemandaAnioBaseEIndices::InicioDelPaso() {
  const TFecha& t0 = globs->FechaInicioDelPaso;
  int32_t a = t0.anio();
  NReal x = escalaDelAnio(a);
  if (globs->SalaMinutal) {
    const double c = t0.diasDesdeInicioDelAnio() * 24.0;
    const auto i = std::clamp<int32_t>(static_cast<int32_t>(std::trunc(c)), 0, kHorasAnioBase - 1);
    const double f = c - i;
    const NReal y0 = anioBase[i];
    const NReal y1 = i == kHorasAnioBase - 1 ? anioBase[0] : anioBase[i + 1];
    demandaHoraria[0] = ((1.0 - f) * y0 + f * y1) * x;
    return;
  }
  // Hour by hour, moving to the next year (and its scale) past the year's
  // last hour.
  int32_t L = ultimaHoraDelAnio(a);
  int32_t i = std::min(t0.horaDelAnio(), L);
  for (NReal& v : demandaHoraria) {
    if (i > L) {
      ++a;
      L = ultimaHoraDelAnio(a);
      x = escalaDelAnio(a);
      i = 0;
    }
    v = anioBase[i] * x;
    ++i;
  }
}

namespace udemandaaniobaseeindices {
void registrarClases() { registrarClaseActor<TDemandaAnioBaseEIndices>("TDemandaAnioBaseEIndices"); }
void finalizarClases() {}
}  // namespace udemandaaniobaseeindices

}  // namespace zelbar
