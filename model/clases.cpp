#include "model/clases.h"

#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/cosanubeseable.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "model/globs.h"

namespace zelbar {

void ejecutarRegistradores(std::span<const TRegistradorDeModulo> modulos, bool registrar) {
  for (const TRegistradorDeModulo& m : modulos) (registrar ? m.registrarClases : m.finalizarClases)();
}

namespace model {

namespace {
constexpr TRegistradorDeModulo kModulos[] = {
    {&ucosa::registrarClases, &ucosa::finalizarClases},
    {&ucosanubeseable::registrarClases, &ucosanubeseable::finalizarClases},
    {&ucosaconnombre::registrarClases, &ucosaconnombre::finalizarClases},
    {&uglobs::registrarClases, &uglobs::finalizarClases},
    {&ufuncsreales::registrarClases, &ufuncsreales::finalizarClases},
    {&ufichaslpd::registrarClases, &ufichaslpd::finalizarClases},
};
}  // namespace

void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace model

}  // namespace zelbar
