/*
 * Keeps this module's registration and finalization functions in one table, which
 * ejecutarRegistradores walks with true to register and false to finalize.
 */
#include "statespace/clases.h"

#include "model/clases.h"
#include "statespace/estados.h"

namespace zelbar::statespace {

namespace {
constexpr TModuloDeClases kModulos[] = {
    {"uEstados", &uestados::registrarClases, &uestados::finalizarClases},
};
}  // namespace

std::span<const TModuloDeClases> modulos() { return kModulos; }
void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::statespace
