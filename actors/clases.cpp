/*
 * Gathers the registration functions of the library's persistent classes into one constant table
 * and runs them on request. A row ties a module's name to two functions; registrarClases and
 * finalizarClases hand the same table to ejecutarRegistradores and differ just in the flag, while
 * modulos lends the table out for callers that walk it themselves. Since both directions share the
 * rows, a module cannot be registered here and be left out of the finalising pass. The table is
 * plain constant data: building it calls no module, so registration waits until a caller asks for
 * it.
 */
#include "actors/clases.h"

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
#include "model/clases.h"

namespace zelbar::actors {

namespace {
// A row is the module's name, its registering function and its finalising one, in that order; the
// two pointers have the same form, so swapping them would still compile. Both must exist even when
// there is nothing to undo: ucontratomodalidaddevolucion::finalizarClases has an empty body and is
// still listed. Taking the addresses also makes the linker bring in each module's object from a
// static library. The array's size is deduced, so a new module needs its include and one row,
// placed where start-up order wants it. The ubiomasaembalsable row, for example, brings in the
// plant and its card class together.
constexpr TModuloDeClases kModulos[] = {
    {"uunidades", &uunidades::registrarClases, &uunidades::finalizarClases},
    {"uforzamientos", &uforzamientos::registrarClases, &uforzamientos::finalizarClases},
    {"uActores", &uactores::registrarClases, &uactores::finalizarClases},
    {"uActorNodal", &uactornodal::registrarClases, &uactornodal::finalizarClases},
    {"unodos", &unodos::registrarClases, &unodos::finalizarClases},
    {"uArcos", &uarcos::registrarClases, &uarcos::finalizarClases},
    {"uArcoConSalidaProgramable", &uarcoconsalidaprogramable::registrarClases,
     &uarcoconsalidaprogramable::finalizarClases},
    {"udemandas01", &udemandas01::registrarClases, &udemandas01::finalizarClases},
    {"uDemandas", &udemandas::registrarClases, &udemandas::finalizarClases},
    {"udemandadetallada", &udemandadetallada::registrarClases, &udemandadetallada::finalizarClases},
    {"uDemandaAnioBaseEIndices", &udemandaaniobaseeindices::registrarClases,
     &udemandaaniobaseeindices::finalizarClases},
    {"uGeneradores", &ugeneradores::registrarClases, &ugeneradores::finalizarClases},
    {"ugter_basico", &ugter_basico::registrarClases, &ugter_basico::finalizarClases},
    {"ugter_basico_trep", &ugter_basico_trep::registrarClases, &ugter_basico_trep::finalizarClases},
    {"ugter_basico_PyCVariable", &ugter_basico_pycvariable::registrarClases,
     &ugter_basico_pycvariable::finalizarClases},
    {"ugter_onoffporposte", &ugter_onoffporposte::registrarClases, &ugter_onoffporposte::finalizarClases},
    {"ugter_combinado", &ugter_combinado::registrarClases, &ugter_combinado::finalizarClases},
    {"ugter_onoffporpaso", &ugter_onoffporpaso::registrarClases, &ugter_onoffporpaso::finalizarClases},
    {"ugter_onoffporpaso_conrestricciones", &ugter_onoffporpaso_conrestricciones::registrarClases,
     &ugter_onoffporpaso_conrestricciones::finalizarClases},
    {"ugter_arranqueparada", &ugter_arranqueparada::registrarClases, &ugter_arranqueparada::finalizarClases},
    {"uCombustible", &ucombustible::registrarClases, &ucombustible::finalizarClases},
    {"uActorNodalCombustible", &uactornodalcombustible::registrarClases, &uactornodalcombustible::finalizarClases},
    {"uArcoCombustible", &uarcocombustible::registrarClases, &uarcocombustible::finalizarClases},
    {"unodocombustible", &unodocombustible::registrarClases, &unodocombustible::finalizarClases},
    {"udemandaCombustibleAnioBaseEIndices", &udemandacombustibleaniobaseeindices::registrarClases,
     &udemandacombustibleaniobaseeindices::finalizarClases},
    {"uTSumComb", &utsumcomb::registrarClases, &utsumcomb::finalizarClases},
    {"ugsimple_bicombustible", &ugsimple_bicombustible::registrarClases, &ugsimple_bicombustible::finalizarClases},
    {"ugsimple_monocombustible", &ugsimple_monocombustible::registrarClases,
     &ugsimple_monocombustible::finalizarClases},
    {"uregasificadora", &uregasificadora::registrarClases, &uregasificadora::finalizarClases},
    {"uAgendaGNL", &uagendagnl::registrarClases, &uagendagnl::finalizarClases},
    {"uParqueEolico", &uparqueeolico::registrarClases, &uparqueeolico::finalizarClases},
    {"uParqueEolico_vxy", &uparqueeolico_vxy::registrarClases, &uparqueeolico_vxy::finalizarClases},
    {"usolarpv", &usolarpv::registrarClases, &usolarpv::finalizarClases},
    {"usolartermico", &usolartermico::registrarClases, &usolartermico::finalizarClases},
    {"ubiomasaembalsable", &ubiomasaembalsable::registrarClases, &ubiomasaembalsable::finalizarClases},
    {"uHidroConEmbalse", &uhidroconembalse::registrarClases, &uhidroconembalse::finalizarClases},
    {"uHidroConBombeo", &uhidroconbombeo::registrarClases, &uhidroconbombeo::finalizarClases},
    {"uHidroConEmbalseBinacional", &uhidroconembalsebinacional::registrarClases,
     &uhidroconembalsebinacional::finalizarClases},
    {"uHidroDePasada", &uhidrodepasada::registrarClases, &uhidrodepasada::finalizarClases},
    {"uMercadoSpot", &umercadospot::registrarClases, &umercadospot::finalizarClases},
    {"uMercadoSpot_postizado", &umercadospot_postizado::registrarClases, &umercadospot_postizado::finalizarClases},
    {"uMercadoSpotConDetalleHorarioSemanal", &umercadospotcondetallehorariosemanal::registrarClases,
     &umercadospotcondetallehorariosemanal::finalizarClases},
    {"ucontratomodalidaddevolucion", &ucontratomodalidaddevolucion::registrarClases,
     &ucontratomodalidaddevolucion::finalizarClases},
    {"ubancodebaterias01", &ubancodebaterias01::registrarClases, &ubancodebaterias01::finalizarClases},
    {"uusogestionable_postizado", &uusogestionable_postizado::registrarClases,
     &uusogestionable_postizado::finalizarClases},
};
}  // namespace

// The span points at the table itself, with no copy. The array has static storage, so the view
// stays valid for the whole run and may be kept by the caller; its elements are const, so a caller
// can read or call the rows but cannot reorder or replace them.
std::span<const TModuloDeClases> modulos() { return kModulos; }
// True selects the registering column of the table. Files that name one of these classes can be
// read after this call, so it comes before any such reading. Nothing here remembers an earlier
// call, so keeping to one call per process is up to the caller.
void registrarClases() { ejecutarRegistradores(kModulos, true); }
// False selects the finalising column of the same rows. It pairs with registrarClases and belongs
// after the last use of the registered classes.
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::actors
