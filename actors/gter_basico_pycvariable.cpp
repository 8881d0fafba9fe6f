/*
 * Dispatches a thermal plant whose unit power and variable cost are read, poste by poste, from
 * random-source terminals. Preparing the cards resolves those terminals. In a step, SorteosDelPaso
 * sets factorUnidades, PrepararPaso turns it and the terminal values into PMax and cvPorPoste, and
 * ContarVariablesYRestricciones reserves the columns and the cap's row that the loading, bounding
 * and reading methods then use. Those methods must run in that order, because they share
 * factorUnidades, ivar1 and ires1 without recomputing them. A factorUnidades of 0 takes the plant
 * out of the step: ivar1 stays 0 and the later methods test for it.
 */
#include "actors/gter_basico_pycvariable.h"

#include <algorithm>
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

// Above this a poste counts units and cost, MW.
constexpr NReal kPotenciaDespreciable = 1e-6;

// Ten significant digits in general format, for the short texts of the card.
std::string g10(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

// The cast is unchecked: the list must hold TFuenteAleatoria_Borne elements, and i must be below
// its count.
TFuenteAleatoria_Borne& borneDe(const TListaDeCosas& lista, int32_t i) {
  return *static_cast<TFuenteAleatoria_Borne*>(lista.getItem(i));
}

}  // namespace

// ---------------------------------------------------------------------------
// TFichaGTer_Basico_PyCVariable

void TFichaGTer_Basico_PyCVariable::Rec(TCosa_RecLnk& r) {
  // The last two numbers of a key are the first file version that has it and the first that no
  // longer does, 0 meaning no limit. The old payment keys therefore end at 98, where the new ones
  // begin, and no version reads both.
  TFichaLPD::Rec(r);
  r.addCampoDef("fuentesAleatoriasPotenciasPorPoste", fuentesAleatoriasPotenciasPorPoste, 0, 0, "");
  r.addCampoDef("fuentesAleatoriasCostosVariablesPorPoste", fuentesAleatoriasCostosVariablesPorPoste, 0, 0, "");
  indicePrecios_.rec(r, indicePreciosPorCombustible, bornePreciosPorCombustible);
  r.addCampoDef("disp", disp, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 0, 0, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_uh", PagoPorDisponibilidadV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorEnergia", PagoPorEnergiaV71_, 71, 98, "0.0");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
}

// Both pairs of payments are zeroed before reading, so a file older than version 71, which has
// neither pair of keys, ends with payments of 0.
void TFichaGTer_Basico_PyCVariable::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  PagoPorDisponibilidad_USD_MWh = PagoPorEnergia_USD_MWh = 0.0;
  PagoPorDisponibilidadV71_ = PagoPorEnergiaV71_ = 0.0;
  indicePrecios_.antesDeLeer(version, indicePreciosPorCombustible);
}

void TFichaGTer_Basico_PyCVariable::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  indicePrecios_.despuesDeLeer(version, indicePreciosPorCombustible, bornePreciosPorCombustible);
  // A file of version 97 filled the V71 fields, so their values move to the current ones; from 98
  // on the current fields were read directly and must not be overwritten.
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = PagoPorDisponibilidadV71_;
    PagoPorEnergia_USD_MWh = PagoPorEnergiaV71_;
  }
  // The terminal index is not stored in the file; PrepararFichas finds it again from the
  // terminal's name.
  iBornePreciosPorCombustible = -1;
}

std::string TFichaGTer_Basico_PyCVariable::InfoAdicional() const {
  return "fDisp= " + g10(disp) + " p.u., " + "tRep= " + g10(tRepHoras) + " hs";
}

// Power and cost vary by poste and have no single figure, so disp is the one value shown: five
// dashes, disp with two decimals, eight dashes, 14 cells in all.
void TFichaGTer_Basico_PyCVariable::escribirCeldas(std::ostream& f) const {
  for (int k = 0; k < 5; ++k) f << "-\t";
  f << FloatToStrF(disp, TFloatFormat::ffFixed, 8, 2) << '\t';
  for (int k = 0; k < 8; ++k) f << "-\t";
  f << '\n';
}

// ---------------------------------------------------------------------------
// TGTer_Basico_PyCVariable

TGTer_Basico_PyCVariable::TGTer_Basico_PyCVariable(int32_t capa_, std::string nombre_, const TFecha& nacimiento_,
                                                   const TFecha& muerte_, std::unique_ptr<TFichasLPD> lpdUnidades_,
                                                   TNodo* nodo_, std::unique_ptr<TFichasLPD> lpd_)
    : TGTer(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_) {
  // A null list becomes an empty one, so lpd can be dereferenced right below. A list built by the
  // caller may carry another owner or card class, hence both are set in either case.
  lpd = lpd_ ? std::move(lpd_) : std::make_unique<TFichasLPD>(capa_, "lpd", this, ClaseDeFicha());
  lpd->propietario = this;
  lpd->claseFicha = ClaseDeFicha();
}

void TGTer_Basico_PyCVariable::AfterRead(int32_t version, int32_t idHilo) {
  TGTer::AfterRead(version, idHilo);
  P.clear();
  // The pointer aims into lpd, whose cards have just been read, so it stays null until a card
  // comes into force.
  fichaActiva = nullptr;
}

std::string TGTer_Basico_PyCVariable::InfoAdicional() const { return {}; }
std::string TGTer_Basico_PyCVariable::DescClase() const {
  return "Generador térmico básico con potencia y costo variable";
}

void TGTer_Basico_PyCVariable::PublicarVariables() {
  TGTer::PublicarVariables();
  PublicarVariableVNR("Costo", "[USD]", 6, 1, Costo, true, true);
  PublicarVariableVNI("NMaqsDespachadas", "-", NMaqsDespachadas, true, true);
  PublicarVariableVNR("PMax", "[MW]", 6, 1, PMax, true, true);
  PublicarVariableNI("NMaquinasDisponibles", "-", NMaquinasDisponibles, true);
  PublicarVariableNR("PMediaDespachada", "[MW]", 6, 1, PMediaDespachada, false);
  PublicarVariableNI("MaxNMaqsDespachadasEnElPaso", "-", MaxNMaqsDespachadasEnElPaso, false);
}

void TGTer_Basico_PyCVariable::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGTer::PrepararMemoria(catalogo, globs_);
  // CargarProblema takes the balance rows from nodo->ires without testing the pointer, so a plant
  // with no node must stop here.
  if (nodo == nullptr)
    throw std::runtime_error("TGTer_Basico_PyCVariable.PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  const auto n = static_cast<size_t>(globs->NPostes);
  Costo.assign(n, 0.0);
  NMaqsDespachadas.assign(n, 0);
  PMax.assign(n, 0.0);
  cvPorPoste.assign(n, 0.0);
  NMaquinasDisponibles = 0;
  // With 0 units and no columns the plant counts as absent until SorteosDelPaso has run.
  factorUnidades = 0.0;
  ivar1 = ires1 = 0;
}

void TGTer_Basico_PyCVariable::PrepararFichas(TCatalogo* catalogo) {
  TGTer::PrepararFichas(catalogo);
  const TFichasDe<TFichaGTer_Basico_PyCVariable> fichas(*this);
  // FijarCotas reads P[0] of the forcing card, so at least one value of P is required here.
  revisarForzamientos(1, "PrepararFichas");
  fichas.preparar(catalogo, fichaActiva);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    TFichaGTer_Basico_PyCVariable* f = fichas.getItem(i);
    // PrepararPaso asks both lists for the terminal of each poste by position and checks nothing
    // itself. With 3 postes, a list of 2 terminals has to be refused at this point.
    revisarBornesPorPoste(f->fuentesAleatoriasPotenciasPorPoste.get(), "fuentesAleatoriasPotenciasPorPoste", f,
                          "PrepararFichas");
    revisarBornesPorPoste(f->fuentesAleatoriasCostosVariablesPorPoste.get(), "fuentesAleatoriasCostosVariablesPorPoste",
                          f, "PrepararFichas");
    f->iBornePreciosPorCombustible =
        resolverIndicePrecios(f->indicePreciosPorCombustible, f->bornePreciosPorCombustible, "PrepararFichas");
  }
}

const TFichaGTer_Basico_PyCVariable& TGTer_Basico_PyCVariable::ficha(const char* operacion) const {
  // sinFichaEnVigor must not return, since the pointer is dereferenced on the next line.
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

NReal TGTer_Basico_PyCVariable::PotenciaFirme() const { return 0.0; }

void TGTer_Basico_PyCVariable::SorteosDelPaso(bool sortear) {
  const TFichaGTer_Basico_PyCVariable& f = ficha("SorteosDelPaso");
  const TDisponiblesDelPaso d = disponiblesDelPaso(sortear, f.disp, f.tRepHoras);
  NMaquinasDisponibles = d.n;
  // With plenas the units count whole; otherwise they are derated by disp. Three units with disp
  // 0.8 give a factor of 3 in the first case and 2.4, their expected number, in the second.
  factorUnidades = d.plenas ? d.n : d.n * f.disp;
}

void TGTer_Basico_PyCVariable::PrepararPaso() {
  // This call is just the check for a card in force; the reference it returns is const, so the
  // modifiable card comes from fichaActiva.
  ficha("PrepararPaso");
  TFichaGTer_Basico_PyCVariable& f = *fichaActiva;
  const NReal k =
      factorDePrecios(f.indicePreciosPorCombustible, f.bornePreciosPorCombustible, f.iBornePreciosPorCombustible);
  // The energy payment follows the price index as the variable cost does. It is set before the
  // early return, so it is current even in a step without units.
  cve = f.PagoPorEnergia_USD_MWh * k;
  // The exact comparison works because the factor is a product: it is 0 when no unit is available,
  // or when disp is 0 in a derated step. The vectors are cleared so that no values of an earlier
  // step remain published.
  if (factorUnidades == 0.0) {
    std::fill(PMax.begin(), PMax.end(), 0.0);
    std::fill(cvPorPoste.begin(), cvPorPoste.end(), 0.0);
    return;
  }
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    // The terminal gives the power of one unit, so it is scaled by the units: 50 MW with a factor
    // of 2.4 gives 120 MW. The cost is per MWh and takes the price factor instead.
    PMax[i] = valorDeBorne(*f.fuentesAleatoriasPotenciasPorPoste, i) * factorUnidades;
    cvPorPoste[i] = valorDeBorne(*f.fuentesAleatoriasCostosVariablesPorPoste, i) * k;
  }
}

// ivar and ires arrive as the next free column and row and leave moved past what the plant takes.
// With ivar 5 and 3 postes, the plant gets columns 5 to 7 and ivar becomes 8.
void TGTer_Basico_PyCVariable::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  ivar1 = ires1 = 0;
  if (factorUnidades == 0.0) return;
  ivar1 = ivar;
  ivar += globs->NPostes;
  if (fichaActiva->HayRestriccionEmaxPasoDeTiempo) ires1 = ires++;
}

void TGTer_Basico_PyCVariable::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    spx.setElem(nodo->ires + i, ivar1 + i, 1.0);
    // Cost enters the objective as a negative term, weighted by the hours of the poste because the
    // column is in MW.
    spx.setElem(spx.nf, ivar1 + i, -cvPorPoste[i] * globs->durpos[i]);
    if (ires1 != 0) spx.setElem(ires1, ivar1 + i, -globs->durpos[i]);
  }
  // The constant goes in column nc, which makes the row EmaxPasoDeTiempo - Σ h·P >= 0. With postes
  // of 10 and 20 h and a cap of 500 MWh, 20 MW and 15 MW use 200 + 300 and just reach it.
  if (ires1 != 0) spx.setElem(ires1, spx.nc, fichaActiva->EmaxPasoDeTiempo);
}

void TGTer_Basico_PyCVariable::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  const bool forzado = forzamientoActivo();
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    // A forcing fixes the same power in all postes and replaces the bound, so PMax does not limit
    // it.
    if (forzado)
      spx.set_variableFija(ivar1 + i, fichaForzamiento->P[0]);
    else
      spx.set_cotaSup(ivar1 + i, PMax[i]);
  }
}

void TGTer_Basico_PyCVariable::LeerResultados(const TLectorSolucion& spx, int32_t) {
  MaxNMaqsDespachadasEnElPaso = 0;
  // These are sums over the postes or results of the step, so they are cleared before either
  // branch.
  cdp = Ingreso_PorDisponibilidad = Ingreso_PorEnergia = 0.0;
  if (ivar1 == 0) {
    leerSinUnidadesDisponibles();
    std::fill(NMaqsDespachadas.begin(), NMaqsDespachadas.end(), 0);
    std::fill(Costo.begin(), Costo.end(), 0.0);
    return;
  }
  const TFichaGTer_Basico_PyCVariable& f = *fichaActiva;
  NReal E = 0.0;
  for (int32_t i = 0; i < globs->NPostes; ++i) {
    const NReal h = globs->durpos[i];
    // Availability is paid on PMax, whatever is dispatched: 100 MW at 2 USD/MWh over 10 h earn
    // 2000 USD.
    Ingreso_PorDisponibilidad += PMax[i] * f.PagoPorDisponibilidad_USD_MWh * h;
    P[i] = spx.valorVariable(ivar1 + i);
    leerPrecioSpot(spx, ivar1 + i, i, *nodo);
    // Smaller powers are treated as solver residue: they start no unit and add no cost or energy.
    if (P[i] > kPotenciaDespreciable) {
      // Forced with no power per unit, every available unit is counted.
      NMaqsDespachadas[i] =
          PMax[i] > 0.0 ? static_cast<int32_t>(std::ceil((P[i] - kPotenciaDespreciable) / PMax[i] * factorUnidades))
                        : NMaquinasDisponibles;
      // Energy is summed over the postes above the threshold and paid once, after the loop, at the
      // indexed price.
      const NReal e = P[i] * h;
      Costo[i] = e * cvPorPoste[i];
      cdp += Costo[i];
      E += e;
      MaxNMaqsDespachadasEnElPaso = std::max(MaxNMaqsDespachadasEnElPaso, NMaqsDespachadas[i]);
    } else {
      NMaqsDespachadas[i] = 0;
      Costo[i] = 0.0;
    }
  }
  Ingreso_PorEnergia = E * cve;
}

void TGTer_Basico_PyCVariable::CalcularPMediaDespachada() {
  PMediaDespachada = factorUnidades != 0.0 ? potenciaMediaDelPaso() : 0.0;
}

bool TGTer_Basico_PyCVariable::NombreVariable(int32_t ivar, std::string& s) const {
  // Column numbers become postes counted from 1: with ivar1 at 5, column 7 ends in "_P[MW]3". A
  // false result leaves s untouched.
  if (ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

bool TGTer_Basico_PyCVariable::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ivar1 == 0 || ires1 == 0 || ires != ires1) return false;
  s = nombre + "_res-EMax";
  return true;
}

void TGTer_Basico_PyCVariable::Dump(std::ostream& f, char prefijo) const {
  TGTer::Dump(f, prefijo);
  const TFichaGTer_Basico_PyCVariable* a = fichaActiva;
  // Null lists and terminals without a source are tolerated, so the dump also works on a plant
  // whose cards are incomplete. Here the postes are numbered from 0.
  auto nombres = [&](const char* etiqueta, const TListaDeCosas* lista) {
    for (int32_t i = 0; lista && i < lista->Count(); ++i) {
      const TFuenteAleatoria* fuente = borneDe(*lista, i).fuentes;
      f << prefijo << etiqueta << "[Poste=" << i << "]= " << (fuente ? fuente->nombre : std::string()) << '\n';
    }
  };
  if (a) {
    nombres("NombreFuenteCostoVariable", a->fuentesAleatoriasCostosVariablesPorPoste.get());
    nombres("NombreFuentePotencia", a->fuentesAleatoriasPotenciasPorPoste.get());
  }
  f << prefijo << "disp= " << FloatToStr(a ? a->disp : 0.0) << '\n';
  f << prefijo << "HayRestrEMaxPasoDeTiempo= " << (a && a->HayRestriccionEmaxPasoDeTiempo ? "TRUE" : "FALSE") << '\n';
  f << prefijo << "EMaxPasoDeTiempo[MW/h]= " << FloatToStrF(a ? a->EmaxPasoDeTiempo : 0.0, TFloatFormat::ffFixed, 10, 3)
    << '\n';
  f << '\n';
}

NReal TGTer_Basico_PyCVariable::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").disp; }
NReal TGTer_Basico_PyCVariable::TiempoDeReparacionHoras(int32_t) const {
  return ficha("TiempoDeReparacionHoras").tRepHoras;
}

namespace ugter_basico_pycvariable {
void registrarClases() {
  registrarClaseActor<TGTer_Basico_PyCVariable>("TGTer_Basico_PyCVariable");
  // The same string that ClaseDeFicha gives to the card list.
  registrarClase<TFichaGTer_Basico_PyCVariable>("TFichaGTer_Basico_PyCVariable");
}
void finalizarClases() {}
}  // namespace ugter_basico_pycvariable

}  // namespace zelbar
