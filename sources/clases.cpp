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
constexpr TRegistradorDeModulo kModulos[] = {
    {&ufuentesaleatorias::registrarClases, &ufuentesaleatorias::finalizarClases},
    {&ufuenteweibull::registrarClases, &ufuenteweibull::finalizarClases},
    {&ufuentegaussiana::registrarClases, &ufuentegaussiana::finalizarClases},
    {&ufuenteconstante::registrarClases, &ufuenteconstante::finalizarClases},
    {&ufuenteuniforme::registrarClases, &ufuenteuniforme::finalizarClases},
    {&ufuentesintetizador::registrarClases, &ufuentesintetizador::finalizarClases},
    {&ufuentecombinacion::registrarClases, &ufuentecombinacion::finalizarClases},
    {&ufuenteproducto::registrarClases, &ufuenteproducto::finalizarClases},
    {&ufuenteselector::registrarClases, &ufuenteselector::finalizarClases},
    {&ufuentetiempo::registrarClases, &ufuentetiempo::finalizarClases},
    {&ufuentesinusoide::registrarClases, &ufuentesinusoide::finalizarClases},
    {&ufuentemaxmin::registrarClases, &ufuentemaxmin::finalizarClases},
    {&ufuenteselector_horario::registrarClases, &ufuenteselector_horario::finalizarClases},
    {&upronostico::registrarClases, &upronostico::finalizarClases},
    {&ufichasdeterminismos_obsoleta::registrarClases, &ufichasdeterminismos_obsoleta::finalizarClases},
};
}  // namespace

void registrarClases() { ejecutarRegistradores(kModulos, true); }
void finalizarClases() { ejecutarRegistradores(kModulos, false); }

}  // namespace zelbar::sources
