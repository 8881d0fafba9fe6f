#include "statespace/clases.h"

#include "model/clases.h"
#include "statespace/estados.h"

namespace zelbar::statespace {

namespace {
constexpr TRegistradorDeModulo kModulos[] = {
    {&uestados::registrarClases, &uestados::finalizarClases},
};
}  // namespace

void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::statespace
