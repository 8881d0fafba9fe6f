#include "actors/clases.h"

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/arcos.h"
#include "actors/demandaaniobaseeindices.h"
#include "actors/demandadetallada.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/gter_basico.h"
#include "actors/hidroconbombeo.h"
#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "actors/nodos.h"
#include "actors/unidades.h"
#include "model/clases.h"

namespace zelbar::actors {

namespace {
constexpr TRegistradorDeModulo kModulos[] = {
    {&uunidades::registrarClases, &uunidades::finalizarClases},
    {&uforzamientos::registrarClases, &uforzamientos::finalizarClases},
    {&uactores::registrarClases, &uactores::finalizarClases},
    {&uactornodal::registrarClases, &uactornodal::finalizarClases},
    {&unodos::registrarClases, &unodos::finalizarClases},
    {&uarcos::registrarClases, &uarcos::finalizarClases},
    {&udemandas01::registrarClases, &udemandas01::finalizarClases},
    {&udemandas::registrarClases, &udemandas::finalizarClases},
    {&udemandadetallada::registrarClases, &udemandadetallada::finalizarClases},
    {&udemandaaniobaseeindices::registrarClases, &udemandaaniobaseeindices::finalizarClases},
    {&ugeneradores::registrarClases, &ugeneradores::finalizarClases},
    {&ugter_basico::registrarClases, &ugter_basico::finalizarClases},
    {&uhidroconembalse::registrarClases, &uhidroconembalse::finalizarClases},
    {&uhidroconbombeo::registrarClases, &uhidroconbombeo::finalizarClases},
    {&uhidrodepasada::registrarClases, &uhidrodepasada::finalizarClases},
};
}  // namespace

void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::actors
