/*
 * Joins the class registration of the engine's modules in one constant table. The same table
 * serves both directions: ejecutarRegistradores walks it with true to register the classes and
 * with false to finalise them, and modulos exposes it to callers that need the rows themselves.
 */
#include "engine/clases.h"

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
#include "model/clases.h"

namespace zelbar::engine {

namespace {
// Each row pairs a module's name with its registering and finalising functions. A module added to
// the engine needs its row here, otherwise neither registrarClases nor finalizarClases below
// reaches it, and its registrar would have to be called separately.
constexpr TModuloDeClases kModulos[] = {
    {"usalasdejuego", &usalasdejuego::registrarClases, &usalasdejuego::finalizarClases},
    {"uEventosOptSim", &ueventosoptsim::registrarClases, &ueventosoptsim::finalizarClases},
    {"uManejadoresDeMonitores", &umanejadoresdemonitores::registrarClases, &umanejadoresdemonitores::finalizarClases},
    {"uReferenciaMonitor", &ureferenciamonitor::registrarClases, &ureferenciamonitor::finalizarClases},
    {"uReferenciaMonitorConsola", &ureferenciamonitorconsola::registrarClases,
     &ureferenciamonitorconsola::finalizarClases},
    {"uReferenciaMonArchivo", &ureferenciamonarchivo::registrarClases, &ureferenciamonarchivo::finalizarClases},
    {"uReferenciaMonHistograma", &ureferenciamonhistograma::registrarClases,
     &ureferenciamonhistograma::finalizarClases},
    {"uReferenciaMonVorpex", &ureferenciamonvorpex::registrarClases, &ureferenciamonvorpex::finalizarClases},
    {"uMonitorArchivo", &umonitorarchivo::registrarClases, &umonitorarchivo::finalizarClases},
    {"ulistaplantillasvx3", &ulistaplantillasvx3::registrarClases, &ulistaplantillasvx3::finalizarClases},
    {"uescenarios", &uescenarios::registrarClases, &uescenarios::finalizarClases},
    {"ucasos", &ucasos::registrarClases, &ucasos::finalizarClases},
};
}  // namespace

// The span only views the table, which has static storage, so it stays valid for the whole
// program.
std::span<const TModuloDeClases> modulos() { return kModulos; }
void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::engine
