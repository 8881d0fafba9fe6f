/*
 * Gathers the source modules' class registration behind two calls. One constant table pairs each
 * module's name with its register and finalize functions, and both entry points hand that same
 * table to ejecutarRegistradores, differing only in the flag. A module missing from the table is
 * neither registered nor finalized through these calls.
 */
#include "sources/clases.h"

#include "model/clases.h"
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

namespace zelbar::sources {

namespace {
// Each row holds the module name, its register function and its finalize function, and both
// functions must come from the same module. A new source module needs its header included above
// and a row here, placed with care because the row order is the order handed on. The table is
// constant-initialized, so it is ready before any dynamic initialization runs.
constexpr TModuloDeClases kModulos[] = {
    {"uFuentesAleatorias", &ufuentesaleatorias::registrarClases, &ufuentesaleatorias::finalizarClases},
    {"uFuenteWeibull", &ufuenteweibull::registrarClases, &ufuenteweibull::finalizarClases},
    {"uFuenteGaussiana", &ufuentegaussiana::registrarClases, &ufuentegaussiana::finalizarClases},
    {"uFuenteConstante", &ufuenteconstante::registrarClases, &ufuenteconstante::finalizarClases},
    {"uFuenteUniforme", &ufuenteuniforme::registrarClases, &ufuenteuniforme::finalizarClases},
    {"uFuenteSintetizador", &ufuentesintetizador::registrarClases, &ufuentesintetizador::finalizarClases},
    {"uFuenteCombinacion", &ufuentecombinacion::registrarClases, &ufuentecombinacion::finalizarClases},
    {"uFuenteProducto", &ufuenteproducto::registrarClases, &ufuenteproducto::finalizarClases},
    {"uFuenteSelector", &ufuenteselector::registrarClases, &ufuenteselector::finalizarClases},
    {"ufuentetiempo", &ufuentetiempo::registrarClases, &ufuentetiempo::finalizarClases},
    {"ufuentesinusoide", &ufuentesinusoide::registrarClases, &ufuentesinusoide::finalizarClases},
    {"ufuentemaxmin", &ufuentemaxmin::registrarClases, &ufuentemaxmin::finalizarClases},
    {"ufuenteselector_horario", &ufuenteselector_horario::registrarClases, &ufuenteselector_horario::finalizarClases},
    {"upronostico", &upronostico::registrarClases, &upronostico::finalizarClases},
    {"ufichasdeterminismos_obsoleta", &ufichasdeterminismos_obsoleta::registrarClases,
     &ufichasdeterminismos_obsoleta::finalizarClases},
};
}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const TModuloDeClases> modulos() { return kModulos; }
// The true flag selects the register functions; finalizarClases passes false for the others.
void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::sources
