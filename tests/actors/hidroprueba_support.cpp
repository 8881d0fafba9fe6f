#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {

// Builds hydro-plant fixtures from cards filled with fixed plant data and, for the reservoir
// tests, a room holding one node and one plant. A card is moved into its list and the list into
// the actor, while nodes and sources travel as plain pointers. TEmbalsePrueba's constructor
// assembles its case and iniciar then prepares it; crearFuncionDeCostoFuturo installs the state
// table whose future costs fijarFilasCF fills.
TFuenteEscrita::TFuenteEscrita(const std::string& nombre_, const std::string& borne)
    : TFuenteAleatoria(0, nombre_, 0, true) {
  NombresDeBornes_Publicados->push_back(borne);
}

namespace {

template <class Ficha>
std::unique_ptr<Ficha> llenarFichaEmbalse(NReal hmin, NReal hmax, const TDAofNReal& h, const TDAofNReal& V) {
  auto f = std::make_unique<Ficha>(0, F(2020, 1, 1));
  f->hmin = hmin;
  f->hmax = hmax;
  f->PuntosCotaVolumen_h = h;
  f->PuntosCotaVolumen_V = V;
  f->ren = 0.9;
  f->Pmax_Gen = 100.0;
  f->Qmax_Turb = 200.0;
  f->fDispo = 1.0;
  // Flood control starts right at hmax and the levels above it stay in order: hmax 40 gives 40, 41
  // and 42.
  f->cotaControlCrecida_Inicio = hmax;
  f->cotaControlCrecida_Pleno = hmax + 2.0;
  f->cotaControlCrecida_Medio = hmax + 1.0;
  f->cotaMV0 = hmax;
  f->cotaMV1 = hmax + 2.0;
  return f;
}

}  // namespace

std::unique_ptr<TFichaHidroConEmbalse> fichaEmbalse(NReal hmin, NReal hmax, const TDAofNReal& h, const TDAofNReal& V) {
  return llenarFichaEmbalse<TFichaHidroConEmbalse>(hmin, hmax, h, V);
}

std::unique_ptr<TFichaHidroConBombeo> fichaBombeo(NReal hmin, NReal hmax, const TDAofNReal& h, const TDAofNReal& V) {
  return llenarFichaEmbalse<TFichaHidroConBombeo>(hmin, hmax, h, V);
}

std::unique_ptr<TFichaHidroDePasada> fichaPasada(NReal hToma, NReal hDescarga, NReal cv_agua_USD_Hm3) {
  auto f = std::make_unique<TFichaHidroDePasada>(0, F(2020, 1, 1));
  f->hToma = hToma;
  f->hDescarga = hDescarga;
  f->cv_agua_USD_Hm3 = cv_agua_USD_Hm3;
  f->ren = 0.9;
  f->Pmax_Gen = 100.0;
  f->Qmax_Turb = 200.0;
  f->fDispo = 1.0;
  return f;
}

std::unique_ptr<THidroDePasada> pasada(const std::string& nombre, TNodo* nodo, TFuenteAleatoria* fuente,
                                       std::unique_ptr<TFichaHidroDePasada> ficha, int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaHidroDePasada");
  lpd->Add(std::move(ficha));
  return std::make_unique<THidroDePasada>(0, nombre, TFecha(0.0), TFecha(0.0),
                                          lpdUnidades({{F(2019, 1, 1), nUnidades}}), nodo, std::move(lpd), fuente, "Q");
}

std::unique_ptr<TNodo> nodoPrueba(const std::string& nombre) {
  return std::make_unique<TNodo>(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
}

TAdminEstados& crearFuncionDeCostoFuturo(TSalaPrueba& sala, int32_t nEstrellas) {
  TSalaDeJuego& s = *sala.salaDeJuego;
  // Must come first: the table below is sized from the room's state counts, and the actors
  // register in it before its space is cleared.
  s.DimensionarEstado();
  TGlobs& g = *sala.globs;
  auto cf = std::make_shared<TAdminEstados>(s.nContinuas, s.nDiscretas, g.NPasosOpt() + g.desplazamientoSimOpt + 4);
  for (TActor* a : s.actores) a->RegistrarVariablesDeEstado(*cf);
  cf->ClearElEspacioTiempo(g.fechaIniOpt, g.fechaFinOpt, nullptr, false, g.horasDelPaso);
  g.adminEstados = cf;
  g.auxRActual = std::make_shared<TMatOfNReal>(s.nAuxReales, TDAofNReal(nEstrellas + 1, 0.0));
  g.auxRAnterior = std::make_shared<TMatOfNReal>(s.nAuxReales, TDAofNReal(nEstrellas + 1, 0.0));
  return *cf;
}

// Star s takes grid point s of the first continuous variable, so the stars must run along that
// variable alone: with x = 0, 50, 100, star 1 gets valor(50) in every row k.
void fijarFilasCF(TAdminEstados& cf, const std::function<NReal(NReal)>& valor) {
  const TDefVarContinua& d = *cf.defsContinuas[0];
  for (int32_t s = 0; s < cf.constelacion->nEstrellas; ++s)
    for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, s, valor(d.x[static_cast<size_t>(s)]));
}

// Catches only std::exception; anything else f throws passes through to the caller.
std::string mensajeDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(sin excepción)";
}

TEmbalsePrueba::TEmbalsePrueba(std::unique_ptr<TFichaHidroConEmbalse> ficha, NReal hIni, const TDAofNReal& durpos)
    : sala(durpos) {
  registrarClasesDeActores();
  nodo = &sala.agregar(nodoPrueba());
  central = &sala.agregar(embalse("E1", nodo, &fuente, std::move(ficha), hIni));
}

void TEmbalsePrueba::iniciar(TEstadoSala estado) {
  // The constructor does not add the source to the room, so its memory is prepared by hand, before
  // the room's actors.
  fuente.PrepararMemoria(nullptr, sala.globs.get());
  sala.preparar(estado);
  sala.inicioCronica();
}

}  // namespace zelbar::prueba
