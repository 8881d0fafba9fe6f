/*
 * Lists the model library's modules in one table and runs over it either their registrars or their
 * finalisers, in table order both ways; a null pointer is passed over.
 */
#include "model/clases.h"

#include "model/cosa.h"
#include "model/cosaconnombre.h"
#include "model/cosanubeseable.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "model/globs.h"

namespace zelbar {

void ejecutarRegistradores(std::span<const TModuloDeClases> modulos, bool registrar) {
  for (const TModuloDeClases& m : modulos) {
    void (*proc)() = registrar ? m.registrarClases : m.finalizarClases;
    if (proc) proc();
  }
}

namespace model {

namespace {
// ucosa must stay first: its registrar empties the registry, so the classes of a module run before
// it would be lost and their names unknown when a text is read.
constexpr TModuloDeClases kModulos[] = {
    {"ucosa", &ucosa::registrarClases, &ucosa::finalizarClases},
    {"ucosanubeseable", &ucosanubeseable::registrarClases, &ucosanubeseable::finalizarClases},
    {"uCosaConNombre", &ucosaconnombre::registrarClases, &ucosaconnombre::finalizarClases},
    {"uglobs", &uglobs::registrarClases, &uglobs::finalizarClases},
    {"uFuncionesReales", &ufuncsreales::registrarClases, &ufuncsreales::finalizarClases},
    {"ufichasLPD", &ufichaslpd::registrarClases, &ufichaslpd::finalizarClases},
};
}  // namespace

std::span<const TModuloDeClases> modulos() { return kModulos; }
void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace model

}  // namespace zelbar
