/*
 * Supplies the hourly flows of a fuel demand by scaling a base year's profile to annual volumes.
 * The profile is loaded after reading and again in PrepararMemoria, which also settles the
 * calendar years. InicioDelPaso then fills CaudalHorario, which the parent class averages into
 * postes.
 */
#include "actors/fuel/demandacombustibleaniobaseeindices.h"

#include "model/globs.h"
#include "numerics/errores.h"

namespace zelbar {

void TDemandaCombustibleAnioBaseEIndices::Rec(TCosa_RecLnk& r) {
  TDemandaCombustible::Rec(r);
  r.addCampoDef("ArchiDatos", ArchiDatos, 0, 0, "");
  r.addCampoDef("AnioIni", AnioIni, 0, 0, "0");
  r.addCampoDef("AnioFin", AnioFin, 0, 0, "0");
  r.addCampoDef("xMm3_anios", xMm3_anios, 0, 0, "[0| ]");
}

void TDemandaCombustibleAnioBaseEIndices::BeforeRead(int32_t version, int32_t idHilo) {
  TDemandaCombustible::BeforeRead(version, idHilo);
  // Unset until the file gives them: 0 would make every year take the last
  // entry.
  AnioIni = AnioFin = -1;
}

void TDemandaCombustibleAnioBaseEIndices::AfterRead(int32_t version, int32_t idHilo) {
  TDemandaCombustible::AfterRead(version, idHilo);
  cargarAnioBase();
}

void TDemandaCombustibleAnioBaseEIndices::cargarAnioBase() {
  // The pointer is tested before it is used, so a missing reference raises the same error with an
  // empty path and still names the actor.
  if (!ArchiDatos || !ArchiDatos->buscarArchivo())
    throw ExceptionFileNotFound(ArchiDatos ? ArchiDatos->getArchivo() : std::string(),
                                "Creando el actor " + ClassName() + ", " + nombre);
  anioBase_.cargar(*ArchiDatos, "TDemandaCombustibleAnioBaseEIndices: " + ClaseNombre());
}

std::string TDemandaCombustibleAnioBaseEIndices::InfoAdicional() const {
  return ArchiDatos ? ArchiDatos->getArchivo() : std::string();
}

std::string TDemandaCombustibleAnioBaseEIndices::DescClase() const {
  return "Demanda Combustible, año base y consumos anuales";
}

void TDemandaCombustibleAnioBaseEIndices::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TDemandaCombustible::PrepararMemoria(catalogo, globs_);
  // An actor built through the inherited constructors has not passed through AfterRead, so this
  // call gives it its base year.
  cargarAnioBase();
  if (xMm3_anios.empty())
    throw EDatosErroneos("TDemandaCombustibleAnioBaseEIndices.PrepararMemoria: " + ClaseNombre() +
                         " no tiene consumos anuales (\"xMm3_anios\" vacío)");
  // Comes after the empty check because it works from the number of entries, and before any step
  // because InicioDelPaso relies on AnioIni.
  TAnioBaseHorario::ajustarAnios(*globs, nombre, xMm3_anios.size(), AnioIni, AnioFin);
}

void TDemandaCombustibleAnioBaseEIndices::InicioDelPaso() {
  // Must run before PrepararPaso, which reads CaudalHorario. A flat base year and an entry of
  // 31.536 give 1 m3/s in every hour of a common year, since 8760 x 3600 s is 31.536 million
  // seconds.
  anioBase_.llenarPaso(*globs, xMm3_anios, AnioIni, CaudalHorario);
}

namespace udemandacombustibleaniobaseeindices {
void registrarClases() {
  registrarClaseActor<TDemandaCombustibleAnioBaseEIndices>("TDemandaCombustibleAnioBaseEIndices");
}
void finalizarClases() {}
}  // namespace udemandacombustibleaniobaseeindices

}  // namespace zelbar
