/*
 * Registers and finalises the program's persistent classes by walking one fixed table of modules
 * under a reference count. modulosDelPrograma builds the table, TRegistroDeClases keeps a view of
 * it with the count and its mutex, and registroDelPrograma holds the instance the whole process
 * shares. A register call raises the count and a finalise call lowers it, and the table is walked
 * only when the count reaches 1 going up or 0 coming down. Callers must pair the two calls, since
 * nothing finalises by itself at exit.
 */
#include "app/registrodeclases.h"

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/arcoconsalidaprogramable.h"
#include "actors/arcos.h"
#include "actors/bancodebaterias01.h"
#include "actors/biomasaembalsable.h"
#include "actors/contratomodalidaddevolucion.h"
#include "actors/demandaaniobaseeindices.h"
#include "actors/demandadetallada.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/forzamientos.h"
#include "actors/fuel/actornodalcombustible.h"
#include "actors/fuel/agendagnl.h"
#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/combustible.h"
#include "actors/fuel/demandacombustibleaniobaseeindices.h"
#include "actors/fuel/gsimple_bicombustible.h"
#include "actors/fuel/gsimple_monocombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/regasificadora.h"
#include "actors/fuel/tsumcomb.h"
#include "actors/generadores.h"
#include "actors/gter_arranqueparada.h"
#include "actors/gter_basico.h"
#include "actors/gter_basico_pycvariable.h"
#include "actors/gter_basico_trep.h"
#include "actors/gter_combinado.h"
#include "actors/gter_onoffporpaso.h"
#include "actors/gter_onoffporpaso_conrestricciones.h"
#include "actors/gter_onoffporposte.h"
#include "actors/hidroconbombeo.h"
#include "actors/hidroconembalse.h"
#include "actors/hidroconembalsebinacional.h"
#include "actors/hidrodepasada.h"
#include "actors/mercadospot.h"
#include "actors/mercadospot_postizado.h"
#include "actors/mercadospotcondetallehorariosemanal.h"
#include "actors/nodos.h"
#include "actors/parqueeolico.h"
#include "actors/parqueeolico_vxy.h"
#include "actors/solarpv.h"
#include "actors/solartermico.h"
#include "actors/unidades.h"
#include "actors/usogestionable_postizado.h"
#include "app/referenciamonitorgraficosimple.h"
#include "engine/casos.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "engine/monitors/eventosoptsim.h"
#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/monitors/monitorarchivo.h"
#include "engine/monitors/referenciamonarchivo.h"
#include "engine/monitors/referenciamonhistograma.h"
#include "engine/monitors/referenciamonitor.h"
#include "engine/monitors/referenciamonitorconsola.h"
#include "engine/monitors/referenciamonvorpex.h"
#include "engine/salasdejuego.h"
#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/cosanubeseable.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "model/globs.h"
#include "sources/fichasdeterminismos_obsoleta.h"
#include "sources/fuentecombinacion.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentegaussiana.h"
#include "sources/fuentemaxmin.h"
#include "sources/fuenteproducto.h"
#include "sources/fuentesaleatorias.h"
#include "sources/fuenteselector.h"
#include "sources/fuenteselector_horario.h"
#include "sources/fuentesintetizador.h"
#include "sources/fuentesinusoide.h"
#include "sources/fuentetiempo.h"
#include "sources/fuenteuniforme.h"
#include "sources/fuenteweibull.h"
#include "sources/pronostico.h"
#include "statespace/estados.h"

namespace zelbar {

// Takes the addresses of both functions of the namespace, so a module has to define
// registrarClases and finalizarClases even when one of them does nothing. The text is passed
// separately from the namespace and may differ from it in case, as in "uCosaConNombre" and
// ucosaconnombre.
#define ZELBAR_MODULO(nombre, ns) \
  TModuloDeClases { nombre, &ns::registrarClases, &ns::finalizarClases }
#define ZELBAR_SIN_CLASES(nombre) \
  TModuloDeClases { nombre, nullptr, nullptr }

const std::array<TModuloDeClases, kNModulosDelPrograma>& modulosDelPrograma() {
  // Built once, on the first call, and then shared by reference. The row order is the order of
  // both walks, so a new module goes after the ones its registrar depends on, and its finaliser
  // must not need anything that an earlier row's finaliser has released. The array size is fixed
  // by kNModulosDelPrograma: a row too many does not compile, so the constant has to change
  // together with the table.
  static const std::array<TModuloDeClases, kNModulosDelPrograma> modulos{
      ZELBAR_MODULO("ucosa", ucosa),
      ZELBAR_MODULO("ucosanubeseable", ucosanubeseable),
      ZELBAR_MODULO("uCosaConNombre", ucosaconnombre),
      ZELBAR_MODULO("uglobs", uglobs),
      ZELBAR_MODULO("uFuncionesReales", ufuncsreales),
      ZELBAR_MODULO("usalasdejuego", usalasdejuego),
      ZELBAR_MODULO("uEventosOptSim", ueventosoptsim),
      ZELBAR_MODULO("uManejadoresDeMonitores", umanejadoresdemonitores),
      ZELBAR_MODULO("uReferenciaMonitor", ureferenciamonitor),
      ZELBAR_MODULO("uReferenciaMonitorConsola", ureferenciamonitorconsola),
      ZELBAR_MODULO("uReferenciaMonArchivo", ureferenciamonarchivo),
      ZELBAR_MODULO("uReferenciaMonHistograma", ureferenciamonhistograma),
      ZELBAR_MODULO("uReferenciaMonVorpex", ureferenciamonvorpex),
      ZELBAR_MODULO("uMonitorArchivo", umonitorarchivo),
      ZELBAR_MODULO("uReferenciaMonitorGraficoSimple", ureferenciamonitorgraficosimple),
      ZELBAR_MODULO("uunidades", uunidades),
      ZELBAR_MODULO("uforzamientos", uforzamientos),
      ZELBAR_MODULO("uActores", uactores),
      ZELBAR_MODULO("uActorNodal", uactornodal),
      ZELBAR_MODULO("unodos", unodos),
      ZELBAR_MODULO("uArcos", uarcos),
      ZELBAR_MODULO("uArcoConSalidaProgramable", uarcoconsalidaprogramable),
      ZELBAR_MODULO("udemandas01", udemandas01),
      ZELBAR_MODULO("uDemandas", udemandas),
      ZELBAR_MODULO("udemandadetallada", udemandadetallada),
      ZELBAR_MODULO("uDemandaAnioBaseEIndices", udemandaaniobaseeindices),
      ZELBAR_MODULO("uGeneradores", ugeneradores),
      ZELBAR_MODULO("ugter_basico", ugter_basico),
      ZELBAR_MODULO("ugter_basico_trep", ugter_basico_trep),
      ZELBAR_MODULO("ugter_basico_PyCVariable", ugter_basico_pycvariable),
      ZELBAR_MODULO("ugter_onoffporposte", ugter_onoffporposte),
      ZELBAR_MODULO("ugter_combinado", ugter_combinado),
      ZELBAR_MODULO("ugter_onoffporpaso", ugter_onoffporpaso),
      ZELBAR_MODULO("ugter_onoffporpaso_conrestricciones", ugter_onoffporpaso_conrestricciones),
      ZELBAR_MODULO("ugter_arranqueparada", ugter_arranqueparada),
      ZELBAR_MODULO("uCombustible", ucombustible),
      ZELBAR_MODULO("uActorNodalCombustible", uactornodalcombustible),
      ZELBAR_MODULO("uArcoCombustible", uarcocombustible),
      ZELBAR_MODULO("unodocombustible", unodocombustible),
      ZELBAR_MODULO("udemandaCombustibleAnioBaseEIndices", udemandacombustibleaniobaseeindices),
      ZELBAR_MODULO("uTSumComb", utsumcomb),
      ZELBAR_MODULO("ugsimple_bicombustible", ugsimple_bicombustible),
      ZELBAR_MODULO("ugsimple_monocombustible", ugsimple_monocombustible),
      ZELBAR_MODULO("uregasificadora", uregasificadora),
      ZELBAR_MODULO("uAgendaGNL", uagendagnl),
      ZELBAR_MODULO("uParqueEolico", uparqueeolico),
      ZELBAR_MODULO("uParqueEolico_vxy", uparqueeolico_vxy),
      ZELBAR_MODULO("usolarpv", usolarpv),
      ZELBAR_MODULO("usolartermico", usolartermico),
      ZELBAR_MODULO("ubiomasaembalsable", ubiomasaembalsable),
      ZELBAR_MODULO("uHidroConEmbalse", uhidroconembalse),
      ZELBAR_MODULO("uHidroConBombeo", uhidroconbombeo),
      ZELBAR_MODULO("uHidroConEmbalseBinacional", uhidroconembalsebinacional),
      ZELBAR_MODULO("uHidroDePasada", uhidrodepasada),
      ZELBAR_MODULO("uMercadoSpot", umercadospot),
      ZELBAR_MODULO("uMercadoSpot_postizado", umercadospot_postizado),
      ZELBAR_MODULO("uMercadoSpotConDetalleHorarioSemanal", umercadospotcondetallehorariosemanal),
      ZELBAR_MODULO("ucontratomodalidaddevolucion", ucontratomodalidaddevolucion),
      ZELBAR_MODULO("ubancodebaterias01", ubancodebaterias01),
      ZELBAR_MODULO("uusogestionable_postizado", uusogestionable_postizado),
      ZELBAR_MODULO("uFuentesAleatorias", ufuentesaleatorias),
      ZELBAR_MODULO("uFuenteWeibull", ufuenteweibull),
      ZELBAR_MODULO("uFuenteGaussiana", ufuentegaussiana),
      ZELBAR_MODULO("uFuenteConstante", ufuenteconstante),
      ZELBAR_MODULO("uFuenteUniforme", ufuenteuniforme),
      ZELBAR_MODULO("uFuenteSintetizador", ufuentesintetizador),
      ZELBAR_MODULO("uFuenteCombinacion", ufuentecombinacion),
      ZELBAR_MODULO("uFuenteProducto", ufuenteproducto),
      ZELBAR_MODULO("uFuenteSelector", ufuenteselector),
      ZELBAR_MODULO("ufuentetiempo", ufuentetiempo),
      ZELBAR_MODULO("ufuentesinusoide", ufuentesinusoide),
      ZELBAR_MODULO("ufuentemaxmin", ufuentemaxmin),
      ZELBAR_MODULO("ufuenteselector_horario", ufuenteselector_horario),
      ZELBAR_MODULO("ufichasLPD", ufichaslpd),
      ZELBAR_MODULO("uEstados", uestados),
      ZELBAR_MODULO("upronostico", upronostico),
      ZELBAR_MODULO("ufichasdeterminismos_obsoleta", ufichasdeterminismos_obsoleta),
      ZELBAR_MODULO("ulistaplantillasvx3", ulistaplantillasvx3),
      ZELBAR_MODULO("uescenarios", uescenarios),
      ZELBAR_MODULO("ucasos", ucasos),
  };
  // The table is static, so spans made over it stay valid after the call.
  return modulos;
}

#undef ZELBAR_MODULO
#undef ZELBAR_SIN_CLASES

void TRegistroDeClases::registrarClasesDelPrograma() {
  // Held during the whole walk, so a second thread that calls meanwhile waits and returns only
  // once the first walk has ended. The mutex is not recursive: a registrar must not call this
  // registry's locking methods, contador included, or it would block on itself.
  std::lock_guard<std::mutex> l(mtx_);
  // Raised before the walk, so a registrar that throws leaves the count at 1. Another call would
  // then take it to 2 and walk nothing; finalizarClasesDelPrograma has to bring it back to 0
  // before registration can be tried again.
  ++contador_;
  // The count is at least 1 here, because finalising never takes it below 0, so the test holds
  // only for the first taker. Two calls in a row give 1, which walks, and 2, which does not.
  if (contador_ <= 1) ejecutarRegistrosDeClases(true);
}

void TRegistroDeClases::finalizarClasesDelPrograma() {
  std::lock_guard<std::mutex> l(mtx_);
  // A call with nothing registered is ignored. ejecutarPrograma relies on this when an exception
  // arrives before its registration step, because its handler finalises in any case.
  if (contador_ == 0) return;
  --contador_;
  // The count is already 0 when the finalisers run, so if one of them throws, the next
  // registration still starts from 0 and walks the table again.
  if (contador_ == 0) ejecutarRegistrosDeClases(false);
}

// Takes no lock, because both callers above already hold the mutex. A direct call walks the table
// without touching the count, so it needs its own protection against other threads.
void TRegistroDeClases::ejecutarRegistrosDeClases(bool iniciar) const { ejecutarRegistradores(modulos_, iniciar); }

int32_t TRegistroDeClases::contador() const {
  // Waits for a walk in progress, so the value read is never one from the middle of a
  // registration. The mutex is mutable to allow the lock in a const method.
  std::lock_guard<std::mutex> l(mtx_);
  return contador_;
}

TRegistroDeClases& registroDelPrograma() {
  // Created on first use, which the language makes thread-safe. The table is complete before this
  // object is, so it is also destroyed later and the span inside never outlives it.
  static TRegistroDeClases r(modulosDelPrograma());
  return r;
}

// Shares its count with ejecutarPrograma's default registry. A caller that registers here first
// keeps the classes after the program function returns: the count goes 1, 2, then back to 1, and
// the finalisers wait for that caller's own finalise call.
void registrarClasesDelPrograma() { registroDelPrograma().registrarClasesDelPrograma(); }
void finalizarClasesDelPrograma() { registroDelPrograma().finalizarClasesDelPrograma(); }

}  // namespace zelbar
