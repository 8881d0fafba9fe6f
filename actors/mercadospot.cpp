/*
 * Puts a priced exchange of power with a node into the step's linear problem and reads its
 * dispatch and cost back. The middle class writes one column per poste and takes price and limits
 * from three virtual methods, which the concrete market answers from values it fixed earlier in
 * the step. PrepararMemoria has to resolve the source's terminal before a price is read.
 * SorteosDelPaso and PrepararPaso then set units, limits and price, and only after them can
 * columns be counted, loaded, bounded and read back. The count of working units is shared by these
 * steps: below one, they write no column and the results are zero.
 */
#include "actors/mercadospot.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace {
constexpr NReal kTRepHorasMercado = 8.0;
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }
std::string f3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 15, 3); }
}  // namespace

// ---------------------------------------------------------------------------
// TComercioInternacional

std::string TComercioInternacional::DescClase() const { return "Comercio Internacional"; }

// Availability enters the limits once: either through the drawn count with factor 1, or through
// the factor with the full count. With 4 units and fd 0.9, a draw may return 3 units at factor 1,
// while the expected case returns 4 units at 0.9, equal to 3.6 units.
int32_t TComercioInternacional::unidadesDelPaso(bool sortear, NReal fd, NReal tRepHoras, NReal& factor,
                                                const char* operacion) {
  factor = 1.0;
  // Tested before sortear, so forced availability overrides a requested draw.
  if (globs->ObligarDisponibilidad_1_Corrida) return fichaUnidadesActiva(operacion).UnidadesDisponibles(0);
  if (sortear) {
    fijarParametrosDisponibilidad(0, fd, tRepHoras);
    return sortearDisponibles(0);
  }
  factor = fd;
  return fichaUnidadesActiva(operacion).UnidadesDisponibles(0);
}

void TComercioInternacional::acotar(TEscritorProblema& spx, int32_t ivar, NReal lo, NReal hi) {
  // The absolute difference also catches limits slightly crossed, such as 100.4 and 100, which are
  // fixed at 100 instead of giving an empty range.
  if (std::fabs(hi - lo) < 1.0) {
    spx.set_variableFija(ivar, hi);
  } else {
    spx.set_cotaInf(ivar, lo);
    spx.set_cotaSup(ivar, hi);
  }
}

void TComercioInternacional::adoptarLpd(std::unique_ptr<TFichasLPD> l) {
  lpd = l ? std::move(l) : std::make_unique<TFichasLPD>(capa, "lpd", this, ClaseDeFicha());
  // Owner and card class are set again even on a list handed in, since it may have been built or
  // read before this actor held it.
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TComercioInternacional::exigirFicha(const TFichaLPD* ficha, const char* operacion) const {
  // The date is added only when globs is set, so the error can also be raised before the actor is
  // prepared.
  if (ficha == nullptr)
    throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() + " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
}

// ---------------------------------------------------------------------------
// TBaseMercadoSpot

TBaseMercadoSpot::TBaseMercadoSpot(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                   std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, TFuenteAleatoria* fuente_,
                                   std::string nombreBorne_, std::unique_ptr<TFichasLPD> lpd_,
                                   const std::string& claseFicha)
    : TComercioInternacional(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_),
      fuente(fuente_),
      nombreBorne(std::move(nombreBorne_)) {
  // ClaseDeFicha is not the concrete class's yet.
  if (!lpd_) lpd_ = std::make_unique<TFichasLPD>(capa_, "lpd", this, claseFicha);
  lpd = std::move(lpd_);
  lpd->propietario = this;
  lpd->claseFicha = claseFicha;
}

void TBaseMercadoSpot::Rec(TCosa_RecLnk& r) {
  TComercioInternacional::Rec(r);
  r.addCampoDef("fuente", fuente, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

// The list just read is moved out and adopted again, which gives it its owner and replaces a
// missing one with an empty list.
void TBaseMercadoSpot::AfterRead(int32_t version, int32_t idHilo) {
  TComercioInternacional::AfterRead(version, idHilo);
  adoptarLpd(std::move(lpd));
}

// The base runs first because Costo is sized from the member globs, not from the parameter. Node
// and source are tested before the terminal is looked up, as that lookup dereferences the source.
void TBaseMercadoSpot::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TComercioInternacional::PrepararMemoria(catalogo, globs_);
  const std::string donde = ClassName() + ".PrepararMemoria: " + ClaseNombre();
  if (nodo == nullptr) throw EDatosErroneos(donde + " no tiene \"nodo\"");
  if (fuente == nullptr) throw EDatosErroneos(donde + " no tiene \"fuente\" de su precio");
  iBorne = resolverBorne(*fuente, nombreBorne, "nombreBorne", "PrepararMemoria");
  Costo.assign(static_cast<size_t>(globs->NPostes), 0.0);
  ivar1 = 0;
  NMaquinasDisponibles = 0;
}

// Valid only after PrepararMemoria: iBorne starts at -1, which is no index into bornera.
NReal TBaseMercadoSpot::precioDeFuente() const { return fuente->bornera[static_cast<size_t>(iBorne)]; }

bool TBaseMercadoSpot::NombreVariable(int32_t ivar, std::string& s) const {
  // An ivar1 of 0 means the market holds no column in this step. With ivar1 = 5 and 3 postes,
  // columns 5 to 7 are named with postes 1 to 3.
  if (globs == nullptr || ivar1 < 1 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

void TBaseMercadoSpot::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  // Cleared first so that a step without units does not keep the columns of an earlier one.
  ivar1 = 0;
  if (NMaquinasDisponibles < 1) return;
  ivar1 = ivar;
  ivar += globs->NPostes;
}

void TBaseMercadoSpot::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (NMaquinasDisponibles < 1) return;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    spx.setElem(nodo->ires + k, ivar1 + k, 1.0);
    // The objective takes cost with a minus sign: buying 10 MW at 50 USD/MWh for 4 h adds -2000,
    // and selling the same (P = -10) adds +2000.
    spx.setElem(spx.nf, ivar1 + k, -precioDelPoste(k) * globs->durpos[k]);
  }
}

void TBaseMercadoSpot::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (NMaquinasDisponibles < 1) return;
  for (int32_t k = 0; k < globs->NPostes; ++k) acotar(spx, ivar1 + k, limiteInferior(k), limiteSuperior(k));
}

void TBaseMercadoSpot::LeerResultados(const TLectorSolucion& spx, int32_t) {
  cdp = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    if (NMaquinasDisponibles < 1) {
      P[k] = Costo[k] = 0.0;
      // The poste's spot price is still read with no column of its own; 0 is passed in its place.
      leerPrecioSpot(spx, 0, k, *nodo);
      continue;
    }
    P[k] = spx.valorVariable(ivar1 + k);
    leerPrecioSpot(spx, ivar1 + k, k, *nodo);
    // Uses the same price and hours as the objective, with the sign turned: -20 MW at 60 USD/MWh
    // for 5 h gives -6000, an income that lowers cdp.
    Costo[k] = P[k] * precioDelPoste(k) * globs->durpos[k];
    cdp += Costo[k];
  }
}

// ---------------------------------------------------------------------------
// TFichaMercadoSpot

TFichaMercadoSpot::TFichaMercadoSpot(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                                     NReal Pmin_, NReal Pmax_, NReal fdisp_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), Pmin(Pmin_), Pmax(Pmax_), fdisp(fdisp_) {}

void TFichaMercadoSpot::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // Before 16 each limit had its own factor; only that of Pmax was used.
  // A key read under several layouts is declared once, over all of them, so
  // that no later declaration's default overwrites it.
  r.addCampoDef("Pmin", Pmin, 0, 0, "0.0");
  // Read to keep the old layout's keys in place; its value is not used afterwards.
  r.addCampoDef("fdispPMin", fdispPMin_, 0, 16, "0.0");
  r.addCampoDef("Pmax", Pmax, 0, 0, "0.0");
  r.addCampoDef("fdispPMax", fdispPMax_, 0, 16, "0.0");
  r.addCampoDef("fdisp", fdisp, 16, 0, "0.0");
}

// The current fdisp key does not apply to files before 16, so the old factor is copied over it
// once reading has finished.
void TFichaMercadoSpot::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  if (version < 16) fdisp = fdispPMax_;
}

std::string TFichaMercadoSpot::InfoAdicional() const {
  return "PMín= " + g10(Pmin) + " MW, " + "PMáx= " + g10(Pmax) + " MW, " + "fdisp= " + g10(fdisp) + " p.u.";
}

// ---------------------------------------------------------------------------
// TMercadoSpot

TMercadoSpot::TMercadoSpot(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                           std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_, TFuenteAleatoria* fuente_,
                           std::string nombreBorne_, std::unique_ptr<TFichasLPD> lpd_)
    : TBaseMercadoSpot(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, fuente_,
                       std::move(nombreBorne_), std::move(lpd_), "TFichaMercadoSpot") {}

std::string TMercadoSpot::DescClase() const { return "Spot de mercado"; }

void TMercadoSpot::PublicarVariables() {
  TBaseMercadoSpot::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableNR("cv", "[USD/MWh]", 6, 1, cv, false);
}

void TMercadoSpot::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TBaseMercadoSpot::PrepararMemoria(catalogo, globs_);
  // The cards are checked here, before any step multiplies their values into column bounds.
  TFichasDe<TFichaMercadoSpot>(*this, "PrepararMemoria")
      .chequear([](const TFichaMercadoSpot& f, const TChequeoDatos& c) {
        c.finito("Pmin", f.Pmin);
        c.finito("Pmax", f.Pmax);
        c.enRango("fdisp", f.fdisp, 0.0, 1.0);
        return std::string();
      });
}

void TMercadoSpot::PrepararFichas(TCatalogo* catalogo) {
  TBaseMercadoSpot::PrepararFichas(catalogo);
  TFichasDe<TFichaMercadoSpot>(*this).preparar(catalogo, fichaActiva);
}

// Must run before the columns are counted, as the unit count decides whether there are any. With 4
// units, Pmin -50, Pmax 100 and fdisp 0.9, the expected limits are -180 and 360 MW; a draw of 3
// units gives -150 and 300.
void TMercadoSpot::SorteosDelPaso(bool sortear) {
  const TFichaMercadoSpot& f = ficha("SorteosDelPaso");
  NReal factor = 1.0;
  NMaquinasDisponibles = unidadesDelPaso(sortear, f.fdisp, kTRepHorasMercado, factor, "SorteosDelPaso");
  PMinDisponible = NMaquinasDisponibles * f.Pmin * factor;
  PMaxDisponible = NMaquinasDisponibles * f.Pmax * factor;
}

// One price is kept for the whole step, so the objective and the cost read back agree in each
// poste.
void TMercadoSpot::PrepararPaso() { cv = precioDeFuente(); }

void TMercadoSpot::Dump(std::ostream& f, char prefijo) const {
  TBaseMercadoSpot::Dump(f, prefijo);
  f << prefijo << "cv[USD/MWh]= " << f3(cv) << '\n';
  // These are the card's limits per unit, not the step's available ones, and are left blank
  // without a card in force.
  f << prefijo << "PMin[MW]= " << (fichaActiva ? f3(fichaActiva->Pmin) : std::string()) << '\n';
  f << prefijo << "PMAx[MW]= " << (fichaActiva ? f3(fichaActiva->Pmax) : std::string()) << '\n';
  f << '\n';
}

NReal TMercadoSpot::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fdisp; }
// The same constant feeds the draw in SorteosDelPaso, so both must keep using one value.
NReal TMercadoSpot::TiempoDeReparacionHoras(int32_t) const { return kTRepHorasMercado; }

namespace umercadospot {
void registrarClases() {
  registrarClaseActor<TMercadoSpot>("TMercadoSpot");
  // The name matches the one ClaseDeFicha returns for this market's card list.
  registrarClase<TFichaMercadoSpot>("TFichaMercadoSpot");
}
void finalizarClases() {}
}  // namespace umercadospot

}  // namespace zelbar
