/*
 * Gives the fuel network its balance rows: the node reserves one equality row per poste, other
 * actors write their flows into it through ires, and the row's dual comes back as the fuel price.
 * PrepararMemoria must run first, because it sizes cmg and rejects the fuels that the price
 * conversion could not divide by. Row numbers are handed out in ContarVariablesYRestricciones,
 * before anyone loads coefficients.
 */
#include "actors/fuel/nodocombustible.h"

#include "actors/fuel/combustible.h"
#include "model/chequeodatos.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/problemalineal.h"

namespace zelbar {

TNodoCombustible::TNodoCombustible(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                   std::unique_ptr<TFichasLPD> lpdUnidades_, TCombustible* combustible_)
    : TActor(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_)), combustible(combustible_) {}

void TNodoCombustible::Rec(TCosa_RecLnk& r) {
  TActor::Rec(r);
  r.addCampoDef("combustible", combustible, 0, 0, "");
}

std::string TNodoCombustible::InfoAdicional() const { return {}; }
std::string TNodoCombustible::DescClase() const { return "Nodo Combustible"; }

void TNodoCombustible::PublicarVariables() {
  TActor::PublicarVariables();
  PublicarVariableVNR("cmg", "[USD/MBTU]", 6, 1, cmg, true, true);
}

// Supplies and plants reach the fuel through this accessor, so a missing one raises a message with
// the node's name instead of a null access.
TCombustible& TNodoCombustible::combustibleDelNodo() const {
  if (combustible == nullptr)
    throw EDatosErroneos("TNodoCombustible: " + ClaseNombre() + " no tiene combustible (\"combustible\")");
  return *combustible;
}

void TNodoCombustible::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TActor::PrepararMemoria(catalogo, globs_);
  const TCombustible& c = combustibleDelNodo();
  const std::string donde = "TNodoCombustible.PrepararMemoria: " + ClaseNombre() + ", combustible " + c.nombre;
  if (!c.lpd || c.lpd->Count() == 0) throw EDatosErroneos(donde + " no tiene fichas");
  // Goes through all the cards, not just the one in force, so a bad later card stops the run at
  // the start rather than midway.
  for (int32_t i = 0; i < c.lpd->Count(); ++i) {
    const TFichaLPD* f = c.lpd->getItem(i);
    const auto* fc = dynamic_cast<const TFichaCombustible*>(f);
    if (fc == nullptr) continue;  // the fuel's own preparation names it
    const TChequeoDatos chequeo(donde + ", ficha del " + f->fecha.AsStrYMD());
    chequeo.positivo("ro", fc->ro);
    chequeo.positivo("PCI", fc->PCI);
    chequeo.positivo("PCS", fc->PCS);
  }
  cmg.assign(static_cast<size_t>(globs->NPostes), 0.0);
  ires = 0;
}

// The node adds rows but no columns; with 3 postes and ires_ at 5 it takes rows 5 to 7.
void TNodoCombustible::ContarVariablesYRestricciones(int32_t&, int32_t&, int32_t& ires_) {
  ires = ires_;
  ires_ += globs->NPostes;
}

void TNodoCombustible::CargarProblema(TEscritorProblema& spx, int32_t) {
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_restriccionIgualdad(ires + j);
}

void TNodoCombustible::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaCombustible& f = combustible->ficha("TNodoCombustible.LeerResultados");
  // A dual of -7200 over a poste of 2 hours is 7200 / 2 / 3600 = 1 USD per m3, which ro, PCS and
  // the constant then turn into USD/MBTU. The card is the one in force at this step.
  for (int32_t j = 0; j < globs->NPostes; ++j)
    cmg[j] = (-spx.multiplicadorRestriccion(ires + j) / globs->durpos[j] / 3600.0 / f.ro / f.PCS) * kJ_por_MBTU;
}

bool TNodoCombustible::NombreRestriccion(int32_t i, std::string& nombre_) const {
  if (globs == nullptr || i < ires || i >= ires + globs->NPostes) return false;
  // Numbered from 1 within the node: with ires at 5, row 6 ends in "res-nodo2".
  nombre_ = nombre + "res-nodo" + std::to_string(i - ires + 1);
  return true;
}

namespace unodocombustible {
void registrarClases() { registrarClaseActor<TNodoCombustible>("TNodoCombustible"); }
void finalizarClases() {}
}  // namespace unodocombustible

}  // namespace zelbar
