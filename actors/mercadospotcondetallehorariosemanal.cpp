/*
 * Turns hourly tables for a typical week into one price and one pair of limits per poste, and
 * leaves the step's linear problem to the base class. PrepararMemoria checks the tables and the
 * step length, and cambioFichaPD looks up the multiplier terminals of the card in force. In each
 * step SorteosDelPaso stores the unit count and availability factor, which PrepararPaso then
 * combines with the tables, the multipliers and the source's price. The results stay in
 * PMinDisponible, PMaxDisponible and cv, which the base reads through precioDelPoste,
 * limiteInferior and limiteSuperior, so PrepararPaso has to run before the problem is loaded.
 */
#include "actors/mercadospotcondetallehorariosemanal.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/fechas.h"
#include "model/globs.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
// Hours. The card has no repair time of its own, so the draw and TiempoDeReparacionHoras share
// this value and cannot drift apart.
constexpr NReal kTRepHorasMercado = 8.0;
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
NReal media(const TDAofNReal& a) {
  // A card built by default has empty tables; the test avoids dividing zero by zero when it is
  // described.
  return a.empty() ? 0.0 : std::accumulate(a.begin(), a.end(), 0.0) / static_cast<NReal>(a.size());
}
}  // namespace

// ---------------------------------------------------------------------------
// TFichaMercadoSpotDetalleHorarioSemanal

TFichaMercadoSpotDetalleHorarioSemanal::TFichaMercadoSpotDetalleHorarioSemanal(
    int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_, NReal fDisp_, TDAofNReal Pmins_,
    TDAofNReal Pmaxs_, TDAofNReal deltaCosto_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      fDisp(fDisp_),
      Pmins(std::move(Pmins_)),
      Pmaxs(std::move(Pmaxs_)),
      deltaCosto(std::move(deltaCosto_)) {}

void TFichaMercadoSpotDetalleHorarioSemanal::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("fDisp", fDisp, 0, 0, "0.0");
  r.addCampoDef("Pmins", Pmins, 0, 0, "[0| ]");
  r.addCampoDef("Pmaxs", Pmaxs, 0, 0, "[0| ]");
  r.addCampoDef("deltaCosto", deltaCosto, 0, 0, "[0| ]");
  // Each source goes with the terminal name that follows it. Without a source the name is not
  // looked up and the multiplier is 1.
  r.addCampoDef("multPMin", multPMin, 0, 0, "");
  r.addCampoDef("borneMultPmin", borneMultPmin, 0, 0, "");
  r.addCampoDef("multPMax", multPMax, 0, 0, "");
  r.addCampoDef("borneMultPmax", borneMultPmax, 0, 0, "");
}

std::string TFichaMercadoSpotDetalleHorarioSemanal::InfoAdicional() const {
  // These are plain means over the whole tables, not over the hours of a step.
  return "PMín media= " + g10(media(Pmins)) + " MW, " + "PMáx media= " + g10(media(Pmaxs)) + " MW, " +
         "fDisp= " + g10(fDisp) + " p.u. " + "deltaCostoMedio= " + g10(media(deltaCosto)) + " p.u.";
}

// ---------------------------------------------------------------------------
// TMercadoSpotDetalleHorarioSemanal

TMercadoSpotDetalleHorarioSemanal::TMercadoSpotDetalleHorarioSemanal(int32_t capa_, std::string nombre_,
                                                                     const TFecha& nacimiento_, const TFecha& muerte_,
                                                                     std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                                     TNodo* nodo_, TFuenteAleatoria* fuente_,
                                                                     std::string nombreBorne_,
                                                                     std::unique_ptr<TFichasLPD> lpd_)
    : TBaseMercadoSpot(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, fuente_,
                       std::move(nombreBorne_), std::move(lpd_), "TFichaMercadoSpotDetalleHorarioSemanal") {}

std::string TMercadoSpotDetalleHorarioSemanal::DescClase() const {
  return "Spot de mercado con detalle horario semanal";
}

void TMercadoSpotDetalleHorarioSemanal::PublicarVariables() {
  TBaseMercadoSpot::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNR("cv", "[USD/MWh]", 6, 1, cv, true, false);
}

void TMercadoSpotDetalleHorarioSemanal::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TBaseMercadoSpot::PrepararMemoria(catalogo, globs_);
  const auto N = static_cast<size_t>(globs->NPostes);
  PMinDisponible.assign(N, 0.0);
  PMaxDisponible.assign(N, 0.0);
  cv.assign(N, 0.0);
  // No terminal is resolved until cambioFichaPD runs; PrepararPaso takes -1 as a multiplier of 1.
  iBorneMultPmin = iBorneMultPmax = -1;
  // Whole hours are needed because PrepararPaso adds entire table hours and divides by the postes'
  // durations. In a single poste of 1.5 hours it would add 2 hours, and a constant 100 MW would
  // come out as about 133.
  if (globs->horasDelPaso != std::floor(globs->horasDelPaso))
    throw EDatosErroneos(ClassName() + ".PrepararMemoria: " + ClaseNombre() +
                         " sigue las horas de la semana y el paso" + " de " + g10(globs->horasDelPaso) +
                         " horas no es un número entero de horas");
  const auto H = static_cast<size_t>(TFichaMercadoSpotDetalleHorarioSemanal::kHorasSemana);
  TFichasDe<TFichaMercadoSpotDetalleHorarioSemanal>(*this, "PrepararMemoria")
      .chequear([&](const TFichaMercadoSpotDetalleHorarioSemanal& f, const TChequeoDatos& c) {
        for (auto [clave, a] : {std::pair<const char*, const TDAofNReal*>{"Pmins", &f.Pmins},
                                {"Pmaxs", &f.Pmaxs},
                                {"deltaCosto", &f.deltaCosto}}) {
          // Without this test horaDeLaSemana, which can return up to 167, could index past the end
          // of a table.
          if (a->size() < H)
            c.rechazar("\"" + std::string(clave) + "\" tiene " + std::to_string(a->size()) +
                       " valores; debe tener uno por hora de la semana (168)");
          c.finitos(clave, *a);
        }
        c.enRango("fDisp", f.fDisp, 0.0, 1.0);
        try {
          // The same names are resolved again in cambioFichaPD. Trying them here makes a wrong one
          // stop the run at the start, not when its card comes into force.
          if (f.multPMin) resolverBorne(*f.multPMin, f.borneMultPmin, "borneMultPmin", "PrepararMemoria");
          if (f.multPMax) resolverBorne(*f.multPMax, f.borneMultPmax, "borneMultPmax", "PrepararMemoria");
        } catch (const std::exception& e) {
          c.rechazar(e.what());
        }
        return std::string();
      });
}

void TMercadoSpotDetalleHorarioSemanal::PrepararFichas(TCatalogo* catalogo) {
  TBaseMercadoSpot::PrepararFichas(catalogo);
  TFichasDe<TFichaMercadoSpotDetalleHorarioSemanal>(*this).preparar(catalogo, fichaActiva, nullptr, true);
}

void TMercadoSpotDetalleHorarioSemanal::cambioFichaPD() {
  const TFichaMercadoSpotDetalleHorarioSemanal& f = ficha("cambioFichaPD");
  // The index is kept so that PrepararPaso need not search by name. It belongs to this card's
  // source and has to be renewed whenever the card changes.
  iBorneMultPmin = f.multPMin ? resolverBorne(*f.multPMin, f.borneMultPmin, "borneMultPmin", "cambioFichaPD") : -1;
  iBorneMultPmax = f.multPMax ? resolverBorne(*f.multPMax, f.borneMultPmax, "borneMultPmax", "cambioFichaPD") : -1;
}

int32_t TMercadoSpotDetalleHorarioSemanal::horaDeLaSemana(int32_t j) const {
  // From the step's start: sources drawn hour by hour move the calendar.
  const TFecha& t0 = globs->FechaInicioDelPaso;
  // DayOfWeek gives 1 for Sunday. A step starting on Wednesday at 10:00 has h0 = 3 * 24 + 10 = 82;
  // its hour 100 is 182, which wraps to 14, Sunday at 14:00.
  const int32_t h0 = (DayOfWeek(t0.dt) - 1) * 24 + t0.horaDelDia();
  return (h0 + j) % TFichaMercadoSpotDetalleHorarioSemanal::kHorasSemana;
}

void TMercadoSpotDetalleHorarioSemanal::SorteosDelPaso(bool sortear) {
  // The count and the factor are kept in members because the limits are only built later, in
  // PrepararPaso.
  const TFichaMercadoSpotDetalleHorarioSemanal& f = ficha("SorteosDelPaso");
  // The drawn count: a draw with some unit up does not bring the others.
  NMaquinasDisponibles = unidadesDelPaso(sortear, f.fDisp, kTRepHorasMercado, factorDisponibilidad, "SorteosDelPaso");
}

void TMercadoSpotDetalleHorarioSemanal::PrepararPaso() {
  const TFichaMercadoSpotDetalleHorarioSemanal& f = ficha("PrepararPaso");
  // The loop below adds into these arrays, so values of an earlier pass must go first. With no
  // working unit the zeros stay as the result, in the price too.
  std::fill(PMinDisponible.begin(), PMinDisponible.end(), 0.0);
  std::fill(PMaxDisponible.begin(), PMaxDisponible.end(), 0.0);
  std::fill(cv.begin(), cv.end(), 0.0);
  if (NMaquinasDisponibles < 1) return;
  // Three units with a factor of 0.9 count as 2.7 units in both limits.
  const NReal escala = NMaquinasDisponibles * factorDisponibilidad;
  const auto H = static_cast<int32_t>(std::ceil(globs->horasDelPaso));
  for (int32_t j = 0; j < H; ++j) {
    const int32_t k = globs->posteDeHora[static_cast<size_t>(j)];
    const auto w = static_cast<size_t>(horaDeLaSemana(j));
    // Several hours can fall in the same poste, so these are sums until the last loop divides them
    // by its duration.
    PMinDisponible[k] += escala * f.Pmins[w];
    PMaxDisponible[k] += escala * f.Pmaxs[w];
    cv[k] += f.deltaCosto[w];
  }
  // The multipliers are read anew in each pass, since the sources' outputs may have changed while
  // the index has not.
  const NReal mMin = iBorneMultPmin >= 0 ? f.multPMin->bornera[static_cast<size_t>(iBorneMultPmin)] : 1.0;
  const NReal mMax = iBorneMultPmax >= 0 ? f.multPMax->bornera[static_cast<size_t>(iBorneMultPmax)] : 1.0;
  const NReal p = precioDeFuente();
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    PMinDisponible[k] *= globs->invDurPos[k] * mMin;
    // With 2 units at factor 1 and hours of 100 and 140 MW in a 2-hour poste, the sum is 480 and
    // the mean 240 MW; a multiplier of 0.5 leaves 120.
    PMaxDisponible[k] *= globs->invDurPos[k] * mMax;
    // The offsets are averaged without units or multipliers, and the price is added once, after
    // the division: offsets of 4 and 6 over 2 hours with a price of 50 give 55.
    cv[k] = cv[k] * globs->invDurPos[k] + p;
  }
}

void TMercadoSpotDetalleHorarioSemanal::Dump(std::ostream& f, char prefijo) const {
  TBaseMercadoSpot::Dump(f, prefijo);
  f << prefijo << "cv[USD/MWh]= " << DAOfNRealToStr_Tab(cv) << '\n';
  // Unlike the card's tables, these limits already include the units, the availability factor and
  // the multipliers.
  f << prefijo << "PMinDispPorPoste[MW]= " << DAOfNRealToStr_Tab(PMinDisponible) << '\n';
  f << prefijo << "PMaxDispPorPoste[MW]= " << DAOfNRealToStr_Tab(PMaxDisponible) << '\n';
  f << '\n';
}

NReal TMercadoSpotDetalleHorarioSemanal::FactorDisponibilidad(int32_t) const {
  return ficha("FactorDisponibilidad").fDisp;
}
NReal TMercadoSpotDetalleHorarioSemanal::TiempoDeReparacionHoras(int32_t) const { return kTRepHorasMercado; }

namespace umercadospotcondetallehorariosemanal {
void registrarClases() {
  registrarClaseActor<TMercadoSpotDetalleHorarioSemanal>("TMercadoSpotDetalleHorarioSemanal");
  // The same text is returned by ClaseDeFicha and passed to the base constructor; a renaming has
  // to reach all three.
  registrarClase<TFichaMercadoSpotDetalleHorarioSemanal>("TFichaMercadoSpotDetalleHorarioSemanal");
}
void finalizarClases() {}
}  // namespace umercadospotcondetallehorariosemanal

}  // namespace zelbar
