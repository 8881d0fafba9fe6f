/*
 * Keeps a fuel's dated density and heating values and derives from them the heat per volume and
 * the prices per MWh that other actors need. Preparation expands the cards and links fichaActiva
 * to the one in force; each change passes through cambioFichaPD, which refreshes the cached PCI
 * figures. Price conversion reads the active card directly, so its result holds until the card
 * changes.
 */
#include "actors/fuel/combustible.h"

#include <ostream>
#include <stdexcept>

#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

const char* const kClaseFicha = "TFichaCombustible";

std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// TFichaCombustible

TFichaCombustible::TFichaCombustible(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                                     NReal ro_, NReal PCI_, NReal PCS_)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)), ro(ro_), PCI(PCI_), PCS(PCS_) {}

void TFichaCombustible::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // Held apart: the later key's default would replace it.
  r.addCampoDef("densidad", densidadV0_, 0, 114, "0.0");
  r.addCampoDef("ro", ro, 114, 0, "0.0");
  r.addCampoDef("PCI", PCI, 0, 0, "0.0");
  r.addCampoDef("PCS", PCS, 0, 0, "0.0");
}

void TFichaCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // Records older than version 114 carry the density under the key "densidad", so it is moved to
  // ro, the field the calculations read.
  if (version < 114) ro = densidadV0_;
}

std::string TFichaCombustible::InfoAdicional() const {
  return "ro[kg/m3]= " + g10(ro) + ", PCI[J/kg]= " + g10(PCI) + ", PCS[J/kg]= " + g10(PCS);
}

// Every cell ends in a tab, the last one included, so whatever is written next starts in a new
// column.
void TFichaCombustible::escribirCeldas(std::ostream& f) const {
  f << FloatToStrF(ro, TFloatFormat::ffFixed, 8, 1) << '\t' << FloatToStrF(PCI, TFloatFormat::ffFixed, 8, 1) << '\t'
    << FloatToStrF(PCS, TFloatFormat::ffFixed, 8, 2) << '\t';
}

// ---------------------------------------------------------------------------
// TCombustible

TCombustible::TCombustible() = default;

// Creates the card list at once, unlike the default constructor, which leaves it to reading or to
// PrepararFichas.
TCombustible::TCombustible(int32_t capa_, const std::string& nombre_) : TCosaParticipeDeMercado(capa_, nombre_) {
  lpd = std::make_unique<TFichasLPD>(capa_, "lpd", this, kClaseFicha);
}

void TCombustible::Rec(TCosa_RecLnk& r) {
  TCosaParticipeDeMercado::Rec(r);
  r.addCampoDef("lpd", lpd, 0, 0, "");
}

void TCombustible::AfterRead(int32_t version, int32_t idHilo) {
  TCosaParticipeDeMercado::AfterRead(version, idHilo);
  TFichasLPD::adoptar(lpd, this, kClaseFicha);
  fichaActiva = nullptr;
}

std::string TCombustible::InfoAdicional() const { return {}; }
std::string TCombustible::DescClase() const { return "Combustibles"; }

void TCombustible::FiltrarPorCapas(const TDAofNInt& capasActivas) {
  TCosaParticipeDeMercado::FiltrarPorCapas(capasActivas);
  if (lpd) lpd->FiltrarPorCapas(capasActivas);
}

// Caches the lower heat per cubic metre in three units. With ro 0.75 kg/m3 and PCI 48e6 J/kg it
// gives 36e6 J/m3, then 0.01 MWh/m3, then 36 MW for each m3/s. With no card all three become zero,
// and the change counter still advances.
void TCombustible::cambioFichaPD() {
  const TFichaCombustible* f = fichaActiva;
  PCI_J_m3 = f ? f->ro * f->PCI : 0.0;
  PCI_MWh_m3 = PCI_J_m3 * kMWh_por_J;
  PCI_MW_por_m3s = PCI_MWh_m3 * 3600.0;
  ++nCambiosDeFicha;
}

void TCombustible::PrepararFichas(TCatalogo* catalogo) {
  TCosaParticipeDeMercado::PrepararFichas(catalogo);
  if (globs == nullptr || !globs->actualizadorFichas)
    throw std::runtime_error("TCombustible.PrepararFichas: " + ClaseNombre() +
                             " sin ajustes globales (falta PrepararMemoria)");
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa, "lpd", this, kClaseFicha);
  // The expansion frees the copies the active card may still point at.
  fichaActiva = nullptr;
  // Every card's class is verified before the list is expanded and bound, because fichaActiva is
  // typed as a fuel card.
  for (int32_t i = 0; i < lpd->Count(); ++i)
    if (dynamic_cast<const TFichaCombustible*>(lpd->getItem(i)) == nullptr)
      throw EDatosErroneos("TCombustible.PrepararFichas: " + ClaseNombre() + ", la ficha " + std::to_string(i + 1) +
                           " de \"lpd\" es " + lpd->getItem(i)->ClassName() + " y no " + kClaseFicha);
  lpd->expandirFichas(catalogo, globs);
  // The change procedure is registered with the list so that the cached heating values follow the
  // card in force.
  lpd->PrepararConProcCambio(this, *globs->actualizadorFichas, TFichasLPD::vincular(fichaActiva), {},
                             [](TCosaConNombre& c) { c.cambioFichaPD(); });
  // An empty list has no card to activate, so the change procedure is called by hand to zero the
  // cached values instead of leaving old ones.
  if (lpd->Count() > 0)
    lpd->activarFicha(0);
  else
    cambioFichaPD();
}

const TFichaCombustible& TCombustible::ficha(const char* operacion) const {
  if (fichaActiva == nullptr)
    throw std::runtime_error(std::string(operacion) + ": el combustible " + ClaseNombre() + " no tiene ficha en vigor" +
                             (globs ? " el " + globs->FechaInicioDelPaso.AsStrYMD() : std::string()));
  return *fichaActiva;
}

// The match is exact, including case. The list must stay equal to the branches of precioA_USD_MWh,
// which raises on any other text.
bool TCombustible::unidadDePrecioValida(const std::string& u) {
  return u == "USD/MBTU" || u == "USD/m3" || u == "USD/Ton" || u == "USD/kg" || u == "USD/MWh";
}

NReal TCombustible::precioA_USD_MWh(const std::string& unidad, bool aPCS, NReal valor) const {
  // Fetched before the unit is looked at, so even a price already in USD/MWh needs a card in
  // force.
  const TFichaCombustible& f = ficha("TCombustible.precioA_USD_MWh");
  NReal p;
  // Mass and volume prices are divided by the upper heat of that quantity. At 0.5 USD/kg and PCS
  // 54e6 J/kg, a kilogram holds 0.015 MWh and the price is 33.33 USD/MWh.
  if (unidad == "USD/MBTU")
    p = valor * kMBTU_por_MWh;
  else if (unidad == "USD/m3")
    p = valor / (f.ro * f.PCS * kMWh_por_J);
  else if (unidad == "USD/Ton")
    p = valor / (1000.0 * f.PCS * kMWh_por_J);
  else if (unidad == "USD/kg")
    p = valor / (f.PCS * kMWh_por_J);
  else if (unidad == "USD/MWh")
    p = valor;
  else
    throw EDatosErroneos("TCombustible.precioA_USD_MWh: " + ClaseNombre() + ": la unidad de precio \"" + unidad +
                         "\" no es una de USD/MBTU, USD/m3, USD/Ton, USD/kg, USD/MWh");
  // Moves the price from upper to lower heat, which raises it when PCS exceeds PCI: with 54e6 and
  // 48.6e6 J/kg, 33.33 becomes 37.04. PCI must not be zero here.
  if (aPCS) p *= f.PCS / f.PCI;
  return p;
}

namespace ucombustible {
void registrarClases() {
  registrarClase<TCombustible>("TCombustible");
  registrarClase<TFichaCombustible>("TFichaCombustible");
}
void finalizarClases() {}
}  // namespace ucombustible

}  // namespace zelbar
