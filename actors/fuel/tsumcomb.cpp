/*
 * Models a fuel supply whose units inject flow into one node at a price per hour of flow.
 * Preparing the cards validates them, finds each card's price-index terminal and activates the
 * first card. In a step, the draw fixes the available flow and the price preparation fixes
 * precioOperativo. The problem methods then turn both into one bounded, costed column per poste,
 * with an optional row capping the mean flow, and the solution is read back as flows and a direct
 * cost. ContarVariablesYRestricciones must run before the other problem methods, since they all
 * locate their columns and row through ivar1 and ires1.
 */
#include "actors/fuel/tsumcomb.h"

#include <stdexcept>

#include "actors/fuel/combustible.h"
#include "actors/fuel/nodocombustible.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

// ---------------------------------------------------------------------------
// TFichaSuministroSimpleCombustible

TFichaSuministroSimpleCombustible::TFichaSuministroSimpleCombustible(int32_t capa_, const TFecha& fecha_,
                                                                     std::unique_ptr<TPeriodicidad> periodicidad_,
                                                                     NReal QMax_, NReal Precio_por_unidad_,
                                                                     std::string unidades_del_precio_,
                                                                     bool flg_precio_a_PCS_, NReal fd_, NReal TMR_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      QMax(QMax_),
      Precio_por_unidad(Precio_por_unidad_),
      unidades_del_precio(std::move(unidades_del_precio_)),
      flg_precio_a_PCS(flg_precio_a_PCS_),
      fd(fd_),
      TMR(TMR_) {}

void TFichaSuministroSimpleCombustible::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("QMax", QMax, 0, 0, "0.0");
  r.addCampoDef("flg_QMedMax_Activo", flg_QMedMax_Activo, 128, 0, "F");
  r.addCampoDef("QMedMax", QMedMax, 128, 0, "0.0");
  r.addCampoDef("Precio_por_unidad", Precio_por_unidad, 0, 0, "0.0");
  r.addCampoDef("unidades_del_precio", unidades_del_precio, 0, 0, "");
  r.addCampoDef("flg_precio_a_PCS", flg_precio_a_PCS, 0, 0, "F");
  r.addCampoDef("fd", fd, 0, 0, "0.0");
  r.addCampoDef("TMR", TMR, 0, 0, "0.0");
  r.addCampoDef("fuente_idxPrecioCombustible", fuente_idxPrecioCombustible, 0, 0, "");
  r.addCampoDef("borne_idxPrecioCombustible", borne_idxPrecioCombustible, 0, 0, "");
}

// The two mean-flow fields are put back to "no cap" before reading, so a card from an older file
// cannot keep values from earlier use. The terminal index is dropped along with the source it
// belongs to.
void TFichaSuministroSimpleCombustible::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  fuente_idxPrecioCombustible = nullptr;
  iBorne_idxPrecio = -1;
  // Files before 128 have no mean-flow row.
  flg_QMedMax_Activo = false;
  QMedMax = 0.0;
}

std::string TFichaSuministroSimpleCombustible::InfoAdicional() const {
  return "QMax: " + FloatToStr(QMax) + ", Precio[" + unidades_del_precio + "]: " + FloatToStr(Precio_por_unidad);
}

// ---------------------------------------------------------------------------
// TSuministroSimpleCombustible

TSuministroSimpleCombustible::TSuministroSimpleCombustible(int32_t capa_, std::string nombre_,
                                                           const TFecha& nacimiento_, const TFecha& muerte_,
                                                           std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                           TNodoCombustible* nodo_, std::unique_ptr<TFichasLPD> lpd_)
    : TSuministroCombustible(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  // A list handed in by the caller may carry another owner or card class, so both are set
  // whichever way the list was obtained.
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TSuministroSimpleCombustible::Rec(TCosa_RecLnk& r) {
  TSuministroCombustible::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TSuministroSimpleCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TSuministroCombustible::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, ClaseDeFicha());
  fichaActiva = nullptr;
}

std::string TSuministroSimpleCombustible::DescClase() const { return "Suministro Simple Combustible"; }

void TSuministroSimpleCombustible::PublicarVariables() {
  TSuministroCombustible::PublicarVariables();
  PublicarVariableNR("Precio Operativo", "[USD/Q1h]", 6, 2, precioOperativo, true);
}

// USD/MWh times MW per m3/s gives USD per hour of a 1 m3/s flow: at 20 USD/MWh and 36 MW per m3/s,
// precioBase is 720. Without a card in force nothing changes.
void TSuministroSimpleCombustible::cambioFichaPD() {
  if (fichaActiva == nullptr) return;
  const TCombustible& c = combustible();
  const TFichaSuministroSimpleCombustible& f = *fichaActiva;
  precioBase = c.precioA_USD_MWh(f.unidades_del_precio, f.flg_precio_a_PCS, f.Precio_por_unidad) * c.PCI_MW_por_m3s;
  // Remembers which fuel card the price was derived from; PrepararPaso compares this count to
  // detect a later change.
  cambiosDelCombustible_ = c.nCambiosDeFicha;
}

void TSuministroSimpleCombustible::PrepararFichas(TCatalogo* catalogo) {
  TSuministroCombustible::PrepararFichas(catalogo);
  const TFichasDe<TFichaSuministroSimpleCombustible> fichas(*this);
  fichas.chequear([](const TFichaSuministroSimpleCombustible& f, const TChequeoDatos& c) {
    if (!TCombustible::unidadDePrecioValida(f.unidades_del_precio))
      c.rechazar("\"unidades_del_precio\" = \"" + f.unidades_del_precio +
                 "\" no es una de USD/MBTU, USD/m3, USD/Ton, USD/kg, USD/MWh");
    c.noNegativo("QMax", f.QMax);
    // QMedMax is checked just when its row is active, so a card with the cap off may hold any
    // value there. The price further down need only be finite: a negative one is accepted.
    if (f.flg_QMedMax_Activo) c.noNegativo("QMedMax", f.QMedMax);
    c.enRango("fd", f.fd, 0.0, 1.0);
    c.noNegativo("TMR", f.TMR);
    c.finito("Precio_por_unidad", f.Precio_por_unidad);
    return std::string();
  });
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaSuministroSimpleCombustible* f = fichas.getItem(i);
    // The terminal is looked up once here and kept as an index, so a step reads the source's
    // bornera directly. -1 stands for no source or not yet resolved.
    f->iBorne_idxPrecio = f->fuente_idxPrecioCombustible
                              ? resolverBorne(*f->fuente_idxPrecioCombustible, f->borne_idxPrecioCombustible,
                                              "borne_idxPrecioCombustible", "PrepararFichas")
                              : -1;
  }
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
  precioBase = 0.0;
  // -1 matches no card count, so the next PrepararPaso derives precioBase again. The reset comes
  // before the first card is activated, so it cannot wipe out a price derived by that activation.
  cambiosDelCombustible_ = -1;
  if (lpd->Count() > 0) lpd->activarFicha(0);
}

const TFichaSuministroSimpleCombustible& TSuministroSimpleCombustible::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string("TSuministroSimpleCombustible.") + operacion + ": " + ClaseNombre() +
                             " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

// Sets QMaxDisponible in one of three ways. With 3 units of QMax 2 and fd 0.9, forced availability
// gives 6 m3/s, no draw gives the expected 5.4, and a draw that leaves 2 units working gives 4.
void TSuministroSimpleCombustible::SorteosDelPaso(bool sortear) {
  const TFichaSuministroSimpleCombustible& f = ficha("SorteosDelPaso");
  if (forzamientoActivo() || globs->ObligarDisponibilidad_1_Corrida) {
    NUnidadesDisponibles = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    QMaxDisponible = NUnidadesDisponibles * f.QMax;
  } else if (!sortear) {
    // The expected flow.
    NUnidadesDisponibles = fichaUnidadesActiva("SorteosDelPaso").UnidadesDisponibles(0);
    QMaxDisponible = NUnidadesDisponibles * f.QMax * f.fd;
  } else {
    // The draw uses the parameters of the card in force, so they must be set before
    // sortearDisponibles.
    fijarParametrosDisponibilidad(0, f.fd, f.TMR);
    NUnidadesDisponibles = sortearDisponibles(0);
    QMaxDisponible = NUnidadesDisponibles * f.QMax;
  }
}

void TSuministroSimpleCombustible::PrepararPaso() {
  // Called for its check alone: it throws before fichaActiva is dereferenced. Its const result
  // would not allow the terminal index to be stored below.
  ficha("PrepararPaso");
  TFichaSuministroSimpleCombustible& f = *fichaActiva;
  // The fuel's card may have changed without the supply's.
  if (combustible().nCambiosDeFicha != cambiosDelCombustible_) cambioFichaPD();
  if (f.fuente_idxPrecioCombustible) {
    // A copy of a periodic card gets its source once the room resolves the
    // copies' references, after the cards were prepared.
    if (f.iBorne_idxPrecio < 0)
      f.iBorne_idxPrecio = resolverBorne(*f.fuente_idxPrecioCombustible, f.borne_idxPrecioCombustible,
                                         "borne_idxPrecioCombustible", "PrepararPaso");
    precioOperativo = precioBase * f.fuente_idxPrecioCombustible->bornera[static_cast<size_t>(f.iBorne_idxPrecio)];
  } else {
    precioOperativo = precioBase;
  }
}

void TSuministroSimpleCombustible::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ivar;
  ivar += globs->NPostes;
  // 0 means "no row", and CargarProblema tests ires1 > 0, so a real row must have an index above
  // 0.
  ires1 = 0;
  if (ficha("ContarVariablesYRestricciones").flg_QMedMax_Activo) ires1 = ires++;
}

void TSuministroSimpleCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  const int32_t fila = NodoComb->ires;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    const int32_t x = ivar1 + k;
    spx.setElem(fila + k, x, 1.0);
    // Cost enters the objective with a negative sign, so spending lowers its value. The poste's
    // hours turn USD per hour of flow into USD.
    spx.setElem(spx.nf, x, -precioOperativo * globs->durpos[k]);
    if (ires1 > 0) spx.setElem(ires1, x, -globs->durpos[k]);
  }
  // The constant term of the cap. With postes of 1 h and 3 h and QMedMax 5, flows of 8 and 4 m3/s
  // give -8 - 12 + 20 = 0, exactly at the limit.
  if (ires1 > 0) spx.setElem(ires1, spx.nc, globs->horasDelPaso * fichaActiva->QMedMax);
}

void TSuministroSimpleCombustible::FijarCotas(TEscritorProblema& spx, int32_t) {
  // The bound is the same in every poste and comes from SorteosDelPaso, which must have run for
  // this step.
  for (int32_t k = 0; k < globs->NPostes; ++k) spx.set_cotaSup(ivar1 + k, QMaxDisponible);
}

void TSuministroSimpleCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  NReal volumen = 0.0;
  for (int32_t k = 0; k < globs->NPostes; ++k) {
    Q[k] = spx.valorVariable(ivar1 + k);
    // Accumulates m3/s times hours, not m3, to match the price's unit: 2 m3/s over 3 h at 720
    // costs 4320 USD.
    volumen += Q[k] * globs->durpos[k];
  }
  cdp = volumen * precioOperativo;
}

// Answers just for this supply's own columns, numbering postes from 1; false leaves the name
// untouched.
bool TSuministroSimpleCombustible::NombreVariable(int32_t ivar, std::string& s) const {
  if (globs == nullptr || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_Q[m3/s]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

namespace utsumcomb {
void registrarClases() {
  registrarClaseActor<TSuministroSimpleCombustible>("TSuministroSimpleCombustible");
  registrarClase<TFichaSuministroSimpleCombustible>("TFichaSuministroSimpleCombustible");
}
void finalizarClases() {}
}  // namespace utsumcomb

}  // namespace zelbar
