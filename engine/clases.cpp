#include "engine/clases.h"

#include "engine/casos.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"

namespace zelbar::engine {

namespace {
constexpr TRegistradorDeModulo kModulos[] = {
    {&usalasdejuego::registrarClases, &usalasdejuego::finalizarClases},
    {&ulistaplantillasvx3::registrarClases, &ulistaplantillasvx3::finalizarClases},
    {&uescenarios::registrarClases, &uescenarios::finalizarClases},
    {&ucasos::registrarClases, &ucasos::finalizarClases},
};
}  // namespace

void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::engine
