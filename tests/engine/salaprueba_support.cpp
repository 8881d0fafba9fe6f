/*
 * Builds the rooms the room tests run on, either as live objects or as scenario text. The object
 * side starts from an empty room, and salaEnCapas fills it through helpers whose order matters,
 * since later ones take nodes, fuels, sources and demands that earlier ones added. The room's
 * lists own what is added, while links between things are plain pointers into those lists. The
 * text side composes blocks from the registered field definitions of a class, cut to a chosen file
 * version. Both need the classes registered: salaVacia sees to it itself, but a caller that only
 * composes text must do it first.
 */
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/arcoconsalidaprogramable.h"
#include "actors/bancodebaterias01.h"
#include "actors/biomasaembalsable.h"
#include "actors/clases.h"
#include "actors/contratomodalidaddevolucion.h"
#include "actors/forzamientos.h"
#include "actors/fuel/actornodalcombustible.h"
#include "actors/fuel/agendagnl.h"
#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/gsimple_bicombustible.h"
#include "actors/fuel/gsimple_monocombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/regasificadora.h"
#include "actors/fuel/tsumcomb.h"
#include "actors/gter_arranqueparada.h"
#include "actors/gter_basico_pycvariable.h"
#include "actors/gter_basico_trep.h"
#include "actors/gter_combinado.h"
#include "actors/gter_onoffporpaso.h"
#include "actors/gter_onoffporpaso_conrestricciones.h"
#include "actors/gter_onoffporposte.h"
#include "actors/hidroconembalsebinacional.h"
#include "actors/mercadospot.h"
#include "actors/mercadospot_postizado.h"
#include "actors/mercadospotcondetallehorariosemanal.h"
#include "actors/parqueeolico.h"
#include "actors/parqueeolico_vxy.h"
#include "actors/solarpv.h"
#include "actors/solartermico.h"
#include "actors/unidades.h"
#include "actors/usogestionable_postizado.h"
#include "engine/casos.h"
#include "engine/clases.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "model/archivotexto.h"
#include "model/clases.h"
#include "model/cosanubeseable.h"
#include "model/fichaslpd.h"
#include "model/funcsreales.h"
#include "sources/clases.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/clases.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/datoshorarios.h"

namespace zelbar::prueba {

void registrarClasesDeSala() {
  // A function-local static is initialised once even with several threads calling, so repeated
  // calls cost nothing and no class is registered twice from here.
  static const bool hecho = [] {
    // With input taken from /dev/null, a read meets end of file at once instead of waiting for
    // someone at the keyboard. Input that is already a pipe or a file is left alone.
    if (isatty(STDIN_FILENO)) {
      FILE* f = std::freopen("/dev/null", "r", stdin);
      (void)f;
    }
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    actors::registrarClases();
    engine::registrarClases();
    // The test classes are registered under their own C++ names, which are the names to give
    // bloqueDeVersion or actorDeVersion to get their blocks.
    registrarClaseActor<TGeneradorPrueba>("TGeneradorPrueba");
    registrarClaseActor<TDemandaPrueba>("TDemandaPrueba");
    registrarClaseActor<TSuministroPrueba>("TSuministroPrueba");
    registrarClaseActor<TComercioPrueba>("TComercioPrueba");
    registrarClaseActor<TUsoPrueba>("TUsoPrueba");
    registrarClaseActor<TArcoPrueba>("TArcoPrueba");
    // The test fuel goes through the general registration, not the actor one used for the classes
    // above; rooms keep it in Combustibles.
    registrarClase<TCombustiblePrueba>("TCombustiblePrueba");
    return true;
  }();
  (void)hecho;
}

namespace {

TFecha F(int y, int m, int d) { return TFecha::CreateDesdeAnioMesDia(y, m, d); }

// Hands the thing over to the list and returns a pointer of its concrete type, so the caller can
// go on filling it in. The pointer is taken before the move, which leaves c empty, and it holds
// only while the list keeps the item.
template <class T>
T* agregar(TListaDeCosasConNombre& lista, std::unique_ptr<T> c) {
  T* p = c.get();
  lista.Add(std::move(c));
  return p;
}

}  // namespace

std::unique_ptr<TSalaDeJuego> salaVacia() {
  // Registering here lets a test build a room without any set-up of its own; later calls do
  // nothing.
  registrarClasesDeSala();
  auto s = std::make_unique<TSalaDeJuego>();
  s->capa = 0;
  s->nombre = "sala";
  // The single duration of 24 hours makes one poste per step, and so a daily step. The end is
  // given as the first day of 2022, which globsDeVersion repeats in text.
  s->globs_ = std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2021, 1, 1),
                                       F(2022, 1, 1), TDAofNReal{24.0});
  // globs is a plain view of the object globs_ owns. Whoever replaces globs_ must set globs again,
  // or it would point at a freed object.
  s->globs = s->globs_.get();
  s->gens = std::make_unique<TListGenerador>(0, "gens");
  s->dems = std::make_unique<TListDemanda>(0, "dems");
  s->sums = std::make_unique<TListaDeCosasConNombre>(0, "sums");
  s->nods = std::make_unique<TListNodo>(0, "nods");
  s->arcs = std::make_unique<TListaDeCosasConNombre>(0, "arcs");
  s->ComercioInternacional = std::make_unique<TListaDeCosasConNombre>(0, "ComercioInternacional");
  s->UsosGestionables = std::make_unique<TListaDeCosasConNombre>(0, "UsosGestionables");
  s->listaFuentes = std::make_unique<TListFuenteAleatoria>(0, "listaFuentes");
  s->archivoCF_ParaEnganches = std::make_unique<TArchiRef>();
  s->archivoSala_ParaEnganches = std::make_unique<TArchiRef>();
  s->archivoCFaux = std::make_unique<TArchiRef>();
  s->enganchesContinuos = std::make_unique<TListaDeCosas>(0, "EnganchesContinuos");
  s->enganchesDiscretos = std::make_unique<TListaDeCosas>(0, "EnganchesDiscretos");
  s->Combustibles = std::make_unique<TListaDeCosasConNombre>(0, "Combustibles");
  s->PlantillasVorpex3 = std::make_unique<TListaPlantillasVorpex3>(0, "PlantillasVorpex3");
  s->Escenarios = std::make_unique<TListaEscenarios>("Escenarios");
  s->EscenarioActivo = "Base";
  // No scenario is added here: the list supplies its own first one, which salaEnCapas later
  // reaches as item 0 to set its layers.
  s->escenario = s->Escenarios->primerEscenario();
  s->Casos = TCasosLst::Create();
  return s;
}

TNodo* agregarNodo(TSalaDeJuego& sala, int32_t capa, const std::string& nombre) {
  return agregar(*sala.nods, std::make_unique<TNodo>(capa, nombre, TFecha(0.0), TFecha(0.0), nullptr));
}

namespace {

// A unit list with one card, dated a year before the room's period begins. n has one count per
// kind of unit, and both flag arrays are sized from it: {1, 1} gives two zeros in each, {2} gives
// one.
std::unique_ptr<TFichasLPD> unidades(TDAofNInt n) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  const TDAOfBoolean no(n.size(), 0);
  l->Add(std::make_unique<TFichaUnidades>(0, F(2020, 1, 1), nullptr, n, nullptr, no, no));
  return l;
}

// Wraps one card in the list its actor will own. clase must name the class of f; nothing here
// compares them. The list itself is of layer 0 even when the card inside is of layer 1, as in
// agregarComercioYUsos.
std::unique_ptr<TFichasLPD> fichas(const std::string& clase, std::unique_ptr<TFichaLPD> f) {
  auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, clase);
  l->Add(std::move(f));
  return l;
}

// A list with one terminal, "valor" of f. The source stays owned by the room's listaFuentes, and
// salaEnCapas publishes a terminal of that name on each source it makes.
std::unique_ptr<TListaDeCosas> bornes(TFuenteAleatoria* f) {
  auto l = std::make_unique<TListaDeCosas>(0, "bornes");
  l->Add(std::make_unique<TFuenteAleatoria_Borne>(0, f, "valor"));
  return l;
}

// Declared ahead because agregarTermicasConUnidades ends by calling it and its body comes later.
void agregarTermicasConEstado(TSalaDeJuego& s, TNodo* n);

// One plant of each class that commits units, at layer 0 on n; the terminal
// lists name f0's terminal "valor".
void agregarTermicasConUnidades(TSalaDeJuego& s, TNodo* n, TFuenteAleatoria* f0) {
  const TFecha cero(0.0);
  agregar(*s.gens, std::make_unique<TGTer_OnOffPorPoste>(
                       0, "T1", cero, cero, unidades({2}), n,
                       fichas("TFichaGTer_OnOffPorPoste", std::make_unique<TFichaGTer_OnOffPorPoste>(
                                                              0, F(2020, 1, 1), nullptr, 50, 120, 40, 30, 0.9, 24))));
  agregar(*s.gens, std::make_unique<TGTer_OnOffPorPaso>(
                       0, "T2", cero, cero, unidades({2}), n,
                       fichas("TFichaGTer_OnOffPorPaso", std::make_unique<TFichaGTer_OnOffPorPaso>(
                                                             0, F(2020, 1, 1), nullptr, 50, 150, 45, 35, 0.9, 24))));
  auto pyc = std::make_unique<TFichaGTer_Basico_PyCVariable>(0, F(2020, 1, 1), nullptr);
  // Each field owns its list, so bornes is called twice; both lists name the same terminal, and
  // power and cost therefore follow one value.
  pyc->fuentesAleatoriasPotenciasPorPoste = bornes(f0);
  pyc->fuentesAleatoriasCostosVariablesPorPoste = bornes(f0);
  pyc->disp = 0.9;
  agregar(*s.gens, std::make_unique<TGTer_Basico_PyCVariable>(0, "T3", cero, cero, unidades({2}), n,
                                                              fichas("TFichaGTer_Basico_PyCVariable", std::move(pyc))));
  // This card keeps separate figures for TG and TV. They agree with each other: PMax_TG 100 times
  // the factor 0.5 gives 50, which is PMax_TV.
  auto cc = std::make_unique<TFichaGTer_combinado>(0, F(2020, 1, 1), nullptr);
  cc->PMin_TG = 10;
  cc->PMax_TG = 100;
  cc->cv_min_TG = cc->cv_TG = 50;
  cc->PMin_TV = 20;
  cc->PMax_TV = 50;
  cc->factorPotenciaTVdivTG = 0.5;
  cc->disp_TG = cc->disp_TV = 0.9;
  // Two unit counts here, against one for the other plants of this function, in line with the
  // card's TG and TV halves.
  agregar(*s.gens, std::make_unique<TGTer_combinado>(0, "T4", cero, cero, unidades({1, 1}), n,
                                                     fichas("TFichaGTer_combinado", std::move(cc))));
  // The storage flag is switched on along with its yield, so the written room holds a solar
  // thermal plant with storage rather than the plain case.
  auto st = std::make_unique<TFichaSolarTermico>(0, F(2020, 1, 1), nullptr);
  st->PMin = 10;
  st->PMax = 50;
  st->cv_min = st->cv = 1;
  st->disp = 0.9;
  st->HayAlmacenDeEnergia = true;
  st->rendimiento_almacen = {0.9};
  st->FAmp = 1;
  agregar(*s.gens, std::make_unique<TSolarTermico>(0, "T5", cero, cero, unidades({1}), n, bornes(f0),
                                                   fichas("TFichaSolarTermico", std::move(st))));
  // The plants T6 to T8 come along with this call. Calling agregarTermicasConEstado again on the
  // same room would add them a second time under the same names.
  agregarTermicasConEstado(s, n);
}

// One plant of each class whose state is discrete, at layer 0 on n.
void agregarTermicasConEstado(TSalaDeJuego& s, TNodo* n) {
  const TFecha cero(0.0);
  agregar(*s.gens, std::make_unique<TGTer_Basico_TRep>(
                       0, "T6", cero, cero, unidades({2}), n,
                       fichas("TFichaGTer_Basico_TRep",
                              std::make_unique<TFichaGTer_Basico_TRep>(0, F(2020, 1, 1), nullptr, 80, 60, 0.9, 336))));
  auto r = std::make_unique<TFichaGTer_OnOffPorPaso_ConRestricciones>(0, F(2020, 1, 1), nullptr, 40, 90, 50, 40, 2, 1);
  // The start and stop costs are set on the card afterwards, before the move into fichas, which
  // leaves r empty.
  r->costoArranque = 3000;
  r->costoParada = 1000;
  agregar(*s.gens, std::make_unique<TGTer_OnOffPorPaso_ConRestricciones>(
                       0, "T7", cero, cero, unidades({1}), n,
                       fichas("TFichaGTer_OnOffPorPaso_ConRestricciones", std::move(r)), 1));
  // The same pattern as T7: build the card, set the remaining fields, then move it. The date given
  // to the plant, 2019-12-31, falls before both its card and the start of the room's period.
  auto a = std::make_unique<TFichaGTer_ArranqueParada>(0, F(2020, 1, 1), nullptr, 30, 70, 55, 45, 2000, 800);
  a->MinHorasON = 12;
  a->PenalidadONOFF = 50000;
  agregar(*s.gens, std::make_unique<TGTer_ArranqueParada>(0, "T8", cero, cero, unidades({1}), n,
                                                          fichas("TFichaGTer_ArranqueParada", std::move(a)), true,
                                                          F(2019, 12, 31)));
}

// A battery bank and a biomass plant at layer 0 on n.
void agregarAlmacenes(TSalaDeJuego& s, TNodo* n) {
  const TFecha cero(0.0);
  // Both storages pass nullptr where the thermal plants pass unidades(), so they bring no unit
  // card of their own.
  agregar(*s.gens,
          std::make_unique<TBancoDeBaterias01>(
              0, "B1", cero, cero, nullptr, n,
              fichas("TFichaBancoDeBaterias01", std::make_unique<TFichaBancoDeBaterias01>(0, F(2020, 1, 1), nullptr, 10,
                                                                                          8, 0.9, 0.85, 40, 0.95, 24)),
              5, 3, false));
  agregar(*s.gens, std::make_unique<TBiomasaEmbalsable>(
                       0, "E1", cero, cero, nullptr, n,
                       fichas("TFichaBiomasaEmbalsable",
                              std::make_unique<TFichaBiomasaEmbalsable>(0, F(2020, 1, 1), nullptr, 0.9, 10, 20, 8, 48)),
                       87600, 3, 4, 100));
}

// On the fuel K0, all of layer 0.
void agregarRedDeGas(TSalaDeJuego& s) {
  // Expects K0 to be the first fuel already in the room and does not check the cast, so the fuels
  // must be added before this network.
  auto* k0 = static_cast<TCombustible*>(s.Combustibles->getItem(0));
  k0->lpd->Add(std::make_unique<TFichaCombustible>(0, F(2020, 1, 1), nullptr, 0.8, 5e7, 5.5e7));
  // Each actor takes ownership of its unit list, so every call has to make a new one.
  auto unaUnidad = [] { return TActor::crearLpdUnidadesPorDefecto(1); };
  // The node comes first because the supply, the pipeline, the demand and the two base actors
  // below are all built with a pointer to it. The network lives in sums, where
  // agregarGasYBinacional finds NG by name.
  TNodoCombustible* ng =
      agregar(*s.sums, std::make_unique<TNodoCombustible>(0, "NG", TFecha(0.0), TFecha(0.0), unaUnidad(), k0));
  auto* sg = agregar(
      *s.sums, std::make_unique<TSuministroSimpleCombustible>(0, "SG", TFecha(0.0), TFecha(0.0), unaUnidad(), ng));
  // The card is added after construction, to the lpd the supply already has; the pipeline is
  // filled in the same way.
  sg->lpd->Add(std::make_unique<TFichaSuministroSimpleCombustible>(0, F(2020, 1, 1), nullptr, 10.0, 8.0, "USD/MBTU",
                                                                   true, 0.95, 24.0));
  auto* lg =
      agregar(*s.sums, std::make_unique<TArcoCombustible>(0, "LG", TFecha(0.0), TFecha(0.0), unaUnidad(), ng, ng));
  lg->lpd->Add(std::make_unique<TFichaArcoCombustible>(0, F(2020, 1, 1), nullptr, TDAofNReal{0.98}, TDAofNReal{1.5},
                                                       TDAofNReal{5.0}, 0.9, 12.0));
  auto* dg = agregar(
      *s.sums, std::make_unique<TDemandaCombustibleAnioBaseEIndices>(0, "QG", TFecha(0.0), TFecha(0.0), unaUnidad(), ng,
                                                                     TDAofNReal{0.2, 0.8}, TDAofNReal{100.0, 500.0}));
  // The name is relative on purpose of escribirSala's rule: it then writes a flat base year under
  // this name beside the scenario file, so the saved room has its data next to it.
  dg->ArchiDatos = std::make_unique<TArchiRef>(kArchivoAnioBaseGas);
  dg->AnioIni = 2021;
  dg->AnioFin = 2022;
  // Two values for the two years 2021 and 2022; a longer span from AnioIni to AnioFin needs a
  // longer list.
  dg->xMm3_anios = {1.5, 2.0};
  agregar(*s.sums, std::make_unique<TActorUniNodalCombustible>(0, "UG", TFecha(0.0), TFecha(0.0), unaUnidad(), ng));
  agregar(*s.sums, std::make_unique<TActorBiNodalCombustible>(0, "BG", TFecha(0.0), TFecha(0.0), unaUnidad(), ng, ng));
}

// One of each trade and managed-use class and an arc with scheduled outages,
// in layer 1 at n, each with one card; the markets priced by fuente's
// terminal "valor", the managed use of demanda.
void agregarComercioYUsos(TSalaDeJuego& s, TNodo* n, TFuenteAleatoria* fuente, TDemanda* demanda) {
  auto arco = std::make_unique<TArcoConSalidaProgramable>(
      1, "L1", TFecha(0.0), TFecha(0.0), nullptr, n, n,
      fichas("TFichaArcoConSalidaProgramable",
             std::make_unique<TFichaArcoConSalidaProgramable>(1, F(2020, 1, 1), nullptr, TDAofNReal{0.98},
                                                              TDAofNReal{1.0}, TDAofNReal{100.0}, 0.95, 24.0)));
  // fichas has already taken the card, so it is reached again through the list. The cast holds
  // because the only item is the card built just above.
  static_cast<TFichaArcoConSalidaProgramable*>(arco->lpd->getItem(0))->NPasosDePreAviso = 2;
  s.arcs->Add(std::move(arco));
  s.ComercioInternacional->Add(std::make_unique<TMercadoSpot>(
      1, "M1", TFecha(0.0), TFecha(0.0), nullptr, n, fuente, "valor",
      fichas("TFichaMercadoSpot", std::make_unique<TFichaMercadoSpot>(1, F(2020, 1, 1), nullptr, -50.0, 80.0, 0.9))));
  // Here the source and its terminal belong to the card, whereas M1 and M3 receive them in the
  // actor itself. A change of source has to be made in a different place for M2.
  s.ComercioInternacional->Add(std::make_unique<TMercadoSpot_postizado>(
      1, "M2", TFecha(0.0), TFecha(0.0), nullptr, n,
      fichas("TFichaMercadoSpot_postizado",
             std::make_unique<TFichaMercadoSpot_postizado>(1, F(2020, 1, 1), nullptr, 0.9, 8.0, TDAofNReal{-40.0},
                                                           TDAofNReal{60.0}, fuente, TDAofString{"valor"}))));
  // The three arrays have 168 entries, 7 days of 24 hours, one value for each hour of the week.
  s.ComercioInternacional->Add(std::make_unique<TMercadoSpotDetalleHorarioSemanal>(
      1, "M3", TFecha(0.0), TFecha(0.0), nullptr, n, fuente, "valor",
      fichas("TFichaMercadoSpotDetalleHorarioSemanal", std::make_unique<TFichaMercadoSpotDetalleHorarioSemanal>(
                                                           1, F(2020, 1, 1), nullptr, 0.9, TDAofNReal(168, -20.0),
                                                           TDAofNReal(168, 30.0), TDAofNReal(168, 1.5)))));
  auto contrato = std::make_unique<TFichaContratoModalidadDevolucion>(1, F(2020, 1, 1), nullptr);
  // The two windows lie inside 2021 and do not overlap: March to May, then September to November.
  // Taking the figures as MWh and MW, EMaxImp 20000 at PMaxImp 50 needs 400 hours, well within the
  // 92 days of the first window.
  contrato->dtImpoIni = F(2021, 3, 1);
  contrato->dtImpoFin = F(2021, 5, 31);
  contrato->dtDevoIni = F(2021, 9, 1);
  contrato->dtDevoFin = F(2021, 11, 30);
  contrato->EMaxImp = 20000.0;
  contrato->PMaxImp = 50.0;
  // The export limit is written with a minus sign, opposite to PMaxImp.
  contrato->PMaxExp = -50.0;
  contrato->renImp = contrato->renExp = contrato->fi = 1.0;
  auto k = std::make_unique<TContratoModalidadDevolucion>(
      1, "K1", TFecha(0.0), TFecha(0.0), nullptr, n, fichas("TFichaContratoModalidadDevolucion", std::move(contrato)));
  // Set before the move below, after which k is empty.
  k->NDisc = 5;
  s.ComercioInternacional->Add(std::move(k));
  // The use keeps to a demand of the same room, so that demand must already be in dems when this
  // runs; salaEnCapas passes D1.
  s.UsosGestionables->Add(std::make_unique<TUsoGestionable_postizado>(
      1, "U1", TFecha(0.0), TFecha(0.0), nullptr, n, demanda,
      fichas("TFichaUsoGestionable_postizado", std::make_unique<TFichaUsoGestionable_postizado>(
                                                   1, F(2020, 1, 1), nullptr, TDAofNReal{0.1}, TDAofNReal{5.0}))));
}

// A wind farm W1, a directional one X1 and a photovoltaic farm P1 (layer 1,
// at nodo), on terminal "valor" of the source.
void agregarRenovables(TSalaDeJuego& s, TNodo* nodo, TFuenteAleatoria* fuente) {
  // Makes a new curve per call, since a farm takes ownership of what it gets; X1 alone needs
  // sixteen.
  auto curva = [] { return std::make_unique<TFVectR>(1, TDAofNReal{0.0, 0.5, 2.0}, 0.0, 20.0); };
  // Differs from unidades(): the list and card are of layer 1, there are ten units, a maintenance
  // array is given and the first flag is 1.
  auto unidadesW = [] {
    auto l = std::make_unique<TFichasLPD>(1, "lpdUnidades", nullptr, "TFichaUnidades");
    const TDAofNInt mantenimiento{1};
    l->Add(std::make_unique<TFichaUnidades>(1, F(2020, 1, 1), nullptr, TDAofNInt{10}, &mantenimiento, TDAOfBoolean{1},
                                            TDAOfBoolean{0}));
    return l;
  };
  TDAofNReal meses(12, 1.0);
  // Counting from 0, index 6 is the seventh month, so July has 1.1 and the other months 1.0. One
  // odd value makes a shift or loss of the array visible in a written and reread room.
  meses[6] = 1.1;
  auto w = std::make_unique<TParqueEolico>(1, "W1", TFecha(0.0), TFecha(0.0), unidadesW(), nodo, 0.95, 48.0, meses,
                                           0.97, curva(), fuente, "valor");
  w->PagoPorEnergiaDisponible_USD_MWh = 1.5;
  agregar(*s.gens, std::move(w));
  // The array of unique_ptr starts with sixteen nulls and the loop gives each place its own curve.
  // The factor array passed with it has the same length, 16.
  std::array<std::unique_ptr<TFVectR>, 16> curvas;
  for (auto& c : curvas) c = curva();
  // "valor" is named twice, so both terminals that X1 asks for are the same one of fuente.
  agregar(*s.gens,
          std::make_unique<TParqueEolico_vxy>(1, "X1", TFecha(0.0), TFecha(0.0), unidadesW(), nodo, 0.9, 24.0,
                                              TDAofNReal(16, 0.98), 1.05, std::move(curvas), fuente, "valor", "valor"));
  // Built by hand and not with fichas(), which would make a list of layer 0; here the list and its
  // card are both of layer 1.
  auto lpd = std::make_unique<TFichasLPD>(1, "lpd", nullptr, "TFichaSolarPV");
  lpd->Add(std::make_unique<TFichaSolarPV>(1, F(2020, 1, 1), nullptr, 0.5, 0.55, 0.97, 48.0, -34.9, -56.2, 30.0, 0.0,
                                           0.04, 0.2));
  agregar(*s.gens, std::make_unique<TSolarPV>(1, "P1", TFecha(0.0), TFecha(0.0), unidadesW(), nodo, std::move(lpd),
                                              fuente, "valor"));
}

// On the gas node NG (layer 0): a single-fuel plant CM and a dual-fuel
// plant CB at n, and the LNG terminal RG; a binational reservoir HB in layer
// 1 at nodo, its inflows from fuente's terminal "valor".
void agregarGasYBinacional(TSalaDeJuego& s, TNodo* n, TNodo* nodo, TFuenteAleatoria* fuente) {
  const TFecha cero(0.0);
  // Found by name and cast without a check, so agregarRedDeGas must have run on this room first.
  auto* ng = static_cast<TNodoCombustible*>(s.sums->BuscarPorNombre("NG"));
  agregar(*s.gens,
          std::make_unique<TGSimple_MonoCombustible>(
              0, "CM", cero, cero, nullptr, n, ng,
              fichas("TFichaGSimple_MonoCombustible", std::make_unique<TFichaGSimple_MonoCombustible>(
                                                          0, F(2020, 1, 1), nullptr, 100, 0.95, 24, 8, 0.45))));
  // The dual-fuel plant gets NG for both of its fuels; only the figures on its card tell the two
  // sides apart.
  agregar(*s.gens,
          std::make_unique<TGSimple_BiCombustible>(
              0, "CB", cero, cero, nullptr, n, ng, ng,
              fichas("TFichaGSimple_BiCombustible", std::make_unique<TFichaGSimple_BiCombustible>(
                                                        0, F(2020, 1, 1), nullptr, 120, 0.9, 48, 6, 7, 0.4, 0.38))));
  agregar(*s.sums,
          std::make_unique<TRegasificadora>(
              0, "RG", cero, cero, nullptr, ng,
              std::make_unique<TAgendaCargosGNL>(0, F(2021, 1, 1), 20000.0, 10.0, 12.0, 4.0, TDAOfBoolean{1, 0, 0, 1}),
              fichas("TFichaRegasificadora", std::make_unique<TFichaRegasificadora>(0, F(2020, 1, 1), nullptr, 10000,
                                                                                    60000, 0.001, 0.0, 50, 0.0, 0.01)),
              30000, 3, 1));
  auto lpd = std::make_unique<TFichasLPD>(1, "lpd", nullptr, "TFichaHidroConEmbalseBinacional");
  // Only the layer and the date are given; the rest of the card stays as its constructor leaves
  // it.
  lpd->Add(std::make_unique<TFichaHidroConEmbalseBinacional>(1, F(2020, 1, 1)));
  agregar(*s.gens, std::make_unique<THidroConEmbalseBinacional>(1, "HB", cero, cero, nullptr, nodo, std::move(lpd),
                                                                fuente, "valor", 34.0, 0.5, 5, 3));
}

}  // namespace

// Nodes come first, then the test actors, sources and fuels, and after them the helpers that look
// those up. Moving a helper above what it fetches would hand it an absent item or the wrong one.
std::unique_ptr<TSalaDeJuego> salaEnCapas() {
  auto s = salaVacia();
  TNodo* n1 = agregarNodo(*s, 0, "N1");
  TNodo* n2 = agregarNodo(*s, 1, "N2");
  // The test actors' constructor takes just a layer and a name, so the node is assigned
  // afterwards. The actor is returned with its own type, which lets g0 be kept.
  auto conNodo = [](auto* a, TNodo* n) {
    a->nodo = n;
    return a;
  };
  TGeneradorPrueba* g0 = conNodo(agregar(*s->gens, std::make_unique<TGeneradorPrueba>(0, "G0")), n1);
  // TContada passes no unit list, yet lpdUnidades is there to add to. The two cards differ in
  // layer, date and count: 2 units from 2020-01-01 in layer 0, and 3 from 2021-06-01 in layer 1,
  // so the active layers decide whether the second one takes part.
  g0->lpdUnidades->Add(std::make_unique<TFichaUnidades>(0, F(2020, 1, 1), nullptr, TDAofNInt{2}, nullptr,
                                                        TDAOfBoolean{1}, TDAOfBoolean{0}));
  g0->lpdUnidades->Add(std::make_unique<TFichaUnidades>(1, F(2021, 6, 1), nullptr, TDAofNInt{3}, nullptr,
                                                        TDAOfBoolean{1}, TDAOfBoolean{0}));
  conNodo(agregar(*s->gens, std::make_unique<TGeneradorPrueba>(1, "G1")), n2);
  conNodo(agregar(*s->dems, std::make_unique<TDemandaPrueba>(0, "D0")), n1);
  conNodo(agregar(*s->dems, std::make_unique<TDemandaPrueba>(1, "D1")), n2);
  // S1 is the one test actor here left without a node; the arcs below get both ends through their
  // constructor.
  agregar(*s->sums, std::make_unique<TSuministroPrueba>(1, "S1"));
  agregar(*s->arcs, std::make_unique<TArcoPrueba>(0, "A0", n1, n1));
  agregar(*s->arcs, std::make_unique<TArcoPrueba>(1, "A1", n1, n2));
  conNodo(agregar(*s->ComercioInternacional, std::make_unique<TComercioPrueba>(1, "C1")), n2);
  conNodo(agregar(*s->UsosGestionables, std::make_unique<TUsoPrueba>(0, "U0")), n1);
  // Each pass adds one source, one fuel and one template of the layer, so an item's index in these
  // lists equals its layer. The getItem(0) and getItem(1) calls below and in agregarRedDeGas
  // depend on that.
  for (int32_t capa : {0, 1}) {
    auto f = std::make_unique<TFuenteConstante>(capa, "F" + std::to_string(capa));
    // The constant is 10 for F0 and 11 for F1, so a value read in a test tells which source it
    // came from.
    f->lpd->Add(std::make_unique<TFichaFuenteConstante>(capa, F(2020, 1, 1), nullptr, 10.0 + capa));
    *f->NombresDeBornes_Publicados = {"valor"};
    s->listaFuentes->Add(std::move(f));
    s->Combustibles->Add(std::make_unique<TCombustiblePrueba>(capa, "K" + std::to_string(capa)));
    s->PlantillasVorpex3->Add(
        std::make_unique<TPlantillaVorpex3_rec>(capa, "P" + std::to_string(capa), true, "plantilla.txt"));
  }
  agregarTermicasConUnidades(*s, n1, static_cast<TFuenteAleatoria*>(s->listaFuentes->getItem(0)));
  agregarAlmacenes(*s, n1);
  agregarRedDeGas(*s);
  // The source and demand are looked up among items added above; D1 has to be in dems by now.
  agregarComercioYUsos(*s, n2, dynamic_cast<TFuenteAleatoria*>(s->listaFuentes->getItem(1)),
                       dynamic_cast<TDemanda*>(s->dems->BuscarPorNombre("D1")));
  agregarRenovables(*s, n2, static_cast<TFuenteAleatoria*>(s->listaFuentes->getItem(1)));
  agregarGasYBinacional(*s, n1, n2, static_cast<TFuenteAleatoria*>(s->listaFuentes->getItem(1)));
  auto escenario = [&](const std::string& nombre, TDAofNInt capas) {
    auto e = std::make_unique<TEscenario_rec>(nombre);
    e->capasActivas = std::move(capas);
    s->Escenarios->Add(std::move(e));
  };
  // Item 0 is the scenario the list came with, so only its layers are set; the three others are
  // added after it.
  static_cast<TEscenario_rec*>(s->Escenarios->getItem(0))->capasActivas = {0};
  escenario("Todo", {0, 1});
  escenario("Vacio", {});
  escenario("Uno", {1});
  // Asked for again now that the list has grown, so the room's current scenario is the list's
  // first one.
  s->escenario = s->Escenarios->primerEscenario();
  return s;
}

void escribirSala(const TSalaDeJuego& sala, const std::string& archivo) {
  {
    // The inner braces end the writer's life, and with it the scenario file, before the base years
    // are written.
    auto w = TArchiTexto::CreateForWrite(archivo, false, 0);
    w->WriteCosa("sala", &sala);
  }
  // The folder is empty for a bare file name, and the base year then goes to the current folder:
  // "sala.ese" gives "gas_base.bin", "/t/sala.ese" gives "/t/gas_base.bin". Without that case the
  // added slash would point at the root.
  const std::string carpeta = std::filesystem::path(archivo).parent_path().string();
  // A room without sums is accepted. Demands with no file, an empty name or an absolute path are
  // passed over, so a base year kept elsewhere is not overwritten.
  for (int32_t i = 0; sala.sums && i < sala.sums->Count(); ++i)
    if (const auto* d = dynamic_cast<const TDemandaCombustibleAnioBaseEIndices*>(sala.sums->getItem(i)))
      if (d->ArchiDatos && !d->ArchiDatos->getArchivo().empty() && d->ArchiDatos->getArchivo()[0] != '/')
        pruebas::escribirAnioBasePlano((carpeta.empty() ? std::string() : carpeta + "/") + d->ArchiDatos->getArchivo());
}

// Uses the same key and writer call as escribirSala but keeps the text in memory, and writes no
// base years.
std::string textoDeSala(const TSalaDeJuego& sala) {
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa("sala", &sala);
  return w->textoEscrito();
}

std::string bloqueDeVersion(const std::string& clase, int32_t version,
                            const std::map<std::string, std::string>& valores) {
  // The fields come from the registered definition, so the class must be registered before this
  // call.
  const TFichaClase& ficha = getClaseOf(clase);
  std::string s = "<+" + clase + ">\n";
  for (const auto& def : ficha.recDef->campos) {
    // A field exists from desde up to but not including hasta, and hasta 0 means it has no end.
    // With desde 10 and hasta 46, version 45 holds it and version 46 does not.
    if (version < def->desde || (def->hasta > 0 && version >= def->hasta)) continue;
    // Lookups go from field to valores, so a key that the class or the version lacks is silently
    // dropped. salaDeVersion and actorDeVersion rely on this to offer one set of keys to every
    // version; a misspelt key goes unnoticed too.
    auto it = valores.find(def->nombre);
    // A nested thing brings its own closing semicolon, in "<-Clase>;" or "NIL;", so none is added.
    // References and plain fields get theirs here, and their texts must come without it.
    switch (def->tipo) {
      case TTipoCampo::Cosa:
        s += def->nombre + "= " + (it != valores.end() ? it->second : "NIL;") + "\n";
        break;
      case TTipoCampo::CosaRef:
        s += def->nombre + "= " + (it != valores.end() ? it->second : "<?.?>") + ";\n";
        break;
      default:
        s += def->nombre + "= " + (it != valores.end() ? it->second : def->valorPorDefecto) + ";\n";
    }
  }
  return s + "<-" + clase + ">;";
}

std::string bloqueLista(const std::string& clase, const std::string& nombre, const std::vector<std::string>& items) {
  // The count is taken from items, so it cannot disagree with the blocks that follow. Each item is
  // copied as it is and must already end in its own semicolon, as bloqueDeVersion's result does.
  std::string s = "<+" + clase + ">\nNombre= " + nombre + ";\ncapa= 0;\nn= " + std::to_string(items.size()) + ";\n";
  for (const auto& i : items) s += ":= " + i + "\n";
  return s + "<-" + clase + ">;";
}

std::string globsDeVersion(int32_t version) {
  // Version 45 writes 01/01/2021 and version 46 writes 2021-01-01.
  const bool diaPrimero = version <= 45;
  const std::string ini = diaPrimero ? "01/01/2021" : "2021-01-01";
  const std::string fin = diaPrimero ? "01/01/2022" : "2022-01-01";
  // An array is written as its length, a bar and its values: "[1| 24]" is one poste of 24 hours,
  // and must agree with NPostes. The dates match those of salaVacia.
  return bloqueDeVersion("TGlobs", version,
                         {{"nombre", "globs"},
                          {"NPostes", "1"},
                          {"durpos", "[1| 24]"},
                          {"fechaIni", ini},
                          {"fechaFin", fin},
                          {"fechaIniSim", ini},
                          {"fechaFinSim", fin},
                          {"fechaIniOpt", ini},
                          {"fechaFinOpt", fin}});
}

std::string salaDeVersion(int32_t version, std::map<std::string, std::string> valores) {
  // emplace leaves an existing key alone, so whatever the caller put in valores wins over the
  // defaults below. That is why valores is taken by value: it is completed here without touching
  // the caller's map.
  auto poner = [&](const std::string& clave, const std::string& texto) { valores.emplace(clave, texto); };
  poner("nombre", "sala");
  poner("globs", globsDeVersion(version));
  poner("gens", bloqueLista("TListGenerador", "gens"));
  poner("dems", bloqueLista("TListDemanda", "dems"));
  poner("sums", bloqueLista("TListaDeCosasConNombre", "sums"));
  poner("nods", bloqueLista("TListNodo", "nods"));
  poner("arcs", bloqueLista("TListaDeCosasConNombre", "arcs"));
  poner("spots", bloqueLista("TListaDeCosasConNombre", "spots"));
  poner("ComercioInternacional", bloqueLista("TListaDeCosasConNombre", "ComercioInternacional"));
  poner("UsosGestionables", bloqueLista("TListaDeCosasConNombre", "UsosGestionables"));
  poner("listaFuentes", bloqueLista("TListFuenteAleatoria", "listaFuentes"));
  // Written out by hand because bloqueLista puts a Nombre line in every block, and these two lists
  // are given without one.
  poner("enganchesContinuos", "<+TListaDeCosas>\ncapa= 0;\nn= 0;\n<-TListaDeCosas>;");
  poner("enganchesDiscretos", "<+TListaDeCosas>\ncapa= 0;\nn= 0;\n<-TListaDeCosas>;");
  poner("Combustibles", bloqueLista("TListaDeCosasConNombre", "Combustibles"));
  poner("PlantillasVorpex3", bloqueLista("TListaPlantillasVorpex3", "PlantillasVorpex3"));
  // Unlike the other lists, Casos and Escenarios are not empty: each holds one "Base", and the
  // scenario's "[1| 0]" is an array of one layer, layer 0.
  poner("Casos", bloqueLista("TCasosLst", "Casos", {bloqueDeVersion("TCaso", version, {{"nombre", "Base"}})}));
  poner("Escenarios",
        bloqueLista("TListaEscenarios", "Escenarios",
                    {bloqueDeVersion("TEscenario_rec", version, {{"nombre", "Base"}, {"capasActivas", "[1| 0]"}})}));
  return "VERSION=" + std::to_string(version) + "\nsala= " + bloqueDeVersion("TSalaDeJuego", version, valores) + "\n";
}

std::string actorDeVersion(const std::string& clase, int32_t version, const std::string& nombre,
                           const std::string& nodo) {
  // One text serves both card lists, again without a Nombre line. The count of 0 means the actor
  // is read with no cards.
  const std::string listaVacia = "<+TFichasLPD>\ncapa= 0;\nn= 0;\n<-TFichasLPD>;";
  // An empty nodo gives the null reference "<?.?>", and "N1" gives "<TNodo.N1>"; bloqueDeVersion
  // adds the semicolon. Fields not named here take their declared defaults.
  return bloqueDeVersion(clase, version,
                         {{"nombre", nombre},
                          {"lpdUnidades", listaVacia},
                          {"lpdForzamientos", listaVacia},
                          {"nodo", nodo.empty() ? "<?.?>" : "<TNodo." + nodo + ">"}});
}

}  // namespace zelbar::prueba
