#include "engine/clases.h"

#include "engine/casos.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"

namespace zelbar::engine {

namespace {
constexpr TModuloDeClases kModulos[] = {
    {"usalasdejuego", &usalasdejuego::registrarClases, &usalasdejuego::finalizarClases},
    {"ulistaplantillasvx3", &ulistaplantillasvx3::registrarClases, &ulistaplantillasvx3::finalizarClases},
    {"uescenarios", &uescenarios::registrarClases, &uescenarios::finalizarClases},
    {"ucasos", &ucasos::registrarClases, &ucasos::finalizarClases},
};
}  // namespace

std::span<const TModuloDeClases> modulos() { return kModulos; }
void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::engine
