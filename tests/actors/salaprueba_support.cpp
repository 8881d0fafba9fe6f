#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "actors/arcos.h"
#include "actors/clases.h"
#include "actors/demandaaniobaseeindices.h"
#include "actors/demandadetallada.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/gter_basico.h"
#include "actors/mercadospot.h"
#include "actors/unidades.h"
#include "actors/usogestionable_postizado.h"
#include "model/clases.h"
#include "numerics/formatos.h"
#include "sources/clases.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/clases.h"
#include "tests/actors/salaprueba.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::prueba {

// The initialiser of a function-local static runs once per process, so any test may call this
// first without registering a class twice. Tests that read an archive text without building a room
// have to call it themselves.
void registrarClasesDeActores() {
  static const bool hecho = [] {
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    actors::registrarClases();
    registrarClaseActor<TRegistrador>("TRegistrador");
    registrarClaseActor<TDemandaPrueba>("TDemandaPrueba");
    registrarClaseActor<TInyeccionPrueba>("TInyeccionPrueba");
    registrarClaseActor<TLineaPrueba>("TLineaPrueba");
    return true;
  }();
  (void)hecho;
}

// Dates count in days, so the hour is added as a fraction: hh = 6 adds 0.25.
TFecha F(int y, int m, int d, int hh) { return TFecha(EncodeDate(y, m, d) + EncodeTime(hh, 0, 0, 0)); }

// The dates are fixed, so tests can date their cards against them: a card of F(2021, 1, 2) comes
// into force one day after the first of January 2021. Only the poste durations vary.
std::unique_ptr<TGlobs> crearGlobs(const TDAofNReal& durpos) {
  return std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2020, 1, 1), F(2022, 1, 1),
                                  durpos);
}

// Each pair becomes one card whose arrays have a single element, that is, one type of unit. An
// empty vector gives a list without cards.
std::unique_ptr<TFichasLPD> lpdUnidades(const std::vector<std::pair<TFecha, int32_t>>& instaladas) {
  auto l = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
  for (const auto& [fecha, n] : instaladas)
    l->Add(
        std::make_unique<TFichaUnidades>(0, fecha, nullptr, TDAofNInt{n}, nullptr, TDAOfBoolean{0}, TDAOfBoolean{0}));
  return l;
}

// Each key appears only in the versions whose range holds it. Version 70 gets just the name, the
// two dates and lpdUnidades; version 100 also gets capa and lpdForzamientos, but not
// AltaUnidades_CON_INCERTIDUMBRE, whose range ends at 99.
std::string clavesDeActor(int32_t version, const std::string& nombre, const std::string& lpdUnidades,
                          const std::string& altaConIncertidumbre) {
  // The list text carries its own closing semicolon and line end, so nothing is added after it. A
  // caller's lpdUnidades must end the same way, as the result of bloqueLista does.
  const std::string listaVacia = "<+TFichasLPD>\n    capa= 0;\n    n= 0;\n  <-TFichasLPD>;\n";
  std::string s;
  if (version >= 91) s += "  capa= 0;\n";
  // The three identity keys have one spelling in 167 and 168 and another from 169 on; the two
  // ranges do not overlap, so a text never holds both.
  if (version >= 167 && version < 169) s += "  nid= 0;\n  nid_version= 0;\n  flg_nubeseable= 0;\n";
  if (version >= 169) s += "  nb_nid= 0;\n  nb_nid_version= 0;\n  nb_flg_nubeseable= 0;\n";
  s += "  nombre= " + nombre + ";\n  nacimiento= 0;\n  muerte= 0;\n";
  if (version >= 90 && version < 100) s += "  AltaUnidades_CON_INCERTIDUMBRE= " + altaConIncertidumbre + ";\n";
  s += "  lpdUnidades= " + (lpdUnidades.empty() ? listaVacia : lpdUnidades);
  if (version >= 86) s += "  lpdForzamientos= " + listaVacia;
  if (version >= 125) s += "  flg_ShowVisorMantenimientosProgramados= 1;\n";
  return s;
}

// The node is written as a reference by class and name, not as a nested object. In [0| ] the
// number before the bar is the element count, here an empty array.
std::string clavesDeUniNodal(int32_t version, const std::string& nodo) {
  std::string s = "  nodo= <TNodo." + nodo + ">;\n";
  if (version >= 49) s += "  barras_flucar= [0| ];\n  codigos_flucar= [0| ];\n";
  if (version >= 160) s += "  Prioridad_DemSpot= 0;\n";
  return s;
}

// The block opens with := and no key because it is an element of a list. The text in claves goes
// in unchanged, so it must consist of whole lines, each with its semicolon.
std::string bloqueFicha(int32_t version, const std::string& clase, const std::string& fecha,
                        const std::string& claves) {
  std::string s = "    := <+" + clase + ">\n";
  if (version >= 91) s += "      capa= 0;\n";
  // Unlike the actor's keys, a card's identity keys stop at 168: nothing replaces them from 169
  // on.
  if (version >= 167 && version < 169) s += "      nid= 0;\n      nid_version= 0;\n      flg_nubeseable= 0;\n";
  s += "      fecha= " + fecha + ";\n      expandida= 0;\n";
  s += version < 147 ? "      esPeriodica= 0;\n" : "      periodicidad= NIL;\n";
  return s + claves + "    <-" + clase + ">;\n";
}

// The count n comes from the vector itself, so it agrees with the blocks that follow, provided
// each string holds exactly one card.
std::string bloqueLista(const std::vector<std::string>& fichas) {
  std::string s = "<+TFichasLPD>\n    capa= 0;\n    n= " + std::to_string(fichas.size()) + ";\n";
  for (const auto& f : fichas) s += f;
  return s + "  <-TFichasLPD>;\n";
}

// Writes to memory, without a file. The tests read the text back and write it again to check that
// both writes agree.
std::string escribirCosa(const TCosa& cosa, const std::string& clave) {
  auto w = TArchiTexto::CreateForWriteEnMemoria();
  w->WriteCosa(clave, &cosa);
  return w->textoEscrito();
}

// ---------------------------------------------------------------------------
// TSalaPrueba

namespace {

// The classes are registered before the room is built. The room keeps its globals twice, in the
// owner globs_ and in the plain pointer globs, and both must name the same object.
std::unique_ptr<TSalaDeJuego> salaConGlobs(const TDAofNReal& durpos, const std::string& carpeta) {
  registrarClasesDeActores();
  auto s = salaEnCodigo(durpos, carpeta);
  s->globs_ = crearGlobs(durpos);
  s->globs = s->globs_.get();
  // Every variable, as no template names any.
  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = false;
  return s;
}

}  // namespace

// Members are initialised in the order the class declares them: carpeta has to come before
// salaDeJuego, which uses its path, and salaDeJuego before the three taken from it. Destruction
// runs backwards, so the room goes before its folder is deleted.
TSalaPrueba::TSalaPrueba(const TDAofNReal& durpos)
    : salaDeJuego(salaConGlobs(durpos, carpeta.ruta.string())),
      globs(salaDeJuego->globs_),
      actores(salaDeJuego->actores),
      spx(salaDeJuego->spx) {}

TSalaPrueba::~TSalaPrueba() = default;

// The first matching base decides. An actor of none of these kinds falls through to sums, as
// TRegistrador does, since it derives straight from TActor.
TListaDeCosasConNombre& TSalaPrueba::listaPara(TActor& a) {
  TSalaDeJuego& s = *salaDeJuego;
  if (dynamic_cast<const TNodo*>(&a)) return *s.nods;
  if (dynamic_cast<const TDemanda*>(&a)) return *s.dems;
  if (dynamic_cast<const TArco*>(&a)) return *s.arcs;
  if (dynamic_cast<const TGenerador*>(&a)) return *s.gens;
  if (dynamic_cast<const TComercioInternacional*>(&a)) return *s.ComercioInternacional;
  if (dynamic_cast<const TUsoGestionable_postizado*>(&a)) return *s.UsosGestionables;
  return *s.sums;
}

// The actor list is filled before the default cards are given, because that loop walks it, and the
// state is set before the room prepares itself. Any state other than CES_OPTIMIZANDO prepares a
// simulation. An actor added afterwards misses this pass.
void TSalaPrueba::preparar(TEstadoSala estado) {
  TSalaDeJuego& s = *salaDeJuego;
  s.globs = globs.get();
  s.llenarListaDeActores();
  for (TActor* a : s.listaDeActores.items()) conFichasPorDefecto(*a);
  globs->estado = estado;
  if (estado == CES_OPTIMIZANDO) {
    s.PrepararOptimizacion();
    s.PrepararOptimizacion_PrimerPaso();
  } else {
    s.PrepararSimulacion();
  }
}

void TSalaPrueba::inicioCronica() { salaDeJuego->InicioCronica(); }

// The callback leaves its mark in the room's log, so a registrar sharing that log shows which
// calls came before the results row and which after. The costs are copied once the step is over,
// for the test to compare.
void TSalaPrueba::simularPaso(int32_t kPaso) {
  globs->setPaso(kPaso);
  salaDeJuego->SimularPaso([this] { log.push_back("filaDeResultados"); });
  costoOperativo = globs->costoLPDelPaso;
  cdpDelPaso = salaDeJuego->CPOperativo;
}

void TSalaPrueba::finCronica() {
  for (TActor* a : actores) a->FinCronica();
}

// Runs one optimisation step by hand. With draws there are NCronicasOpt rounds, which must be at
// least 1, numbered from 1; without them there is a single round with kCronica 0. Every round goes
// through the stars 1 to nEstrellas.
void TSalaPrueba::optimizarPaso(int32_t kPaso, int32_t nEstrellas) {
  TSalaDeJuego& s = *salaDeJuego;
  TGlobs& g = *globs;
  g.setPaso(kPaso);
  // The start date is read after setPaso, and the cards are brought up to it before InicioDelPaso,
  // so that the actors start the step with the cards in force.
  g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
  s.InicioDelPaso();
  const bool conSorteos = g.SortearOpt;
  const int32_t nSorteos = conSorteos ? g.NCronicasOpt : 1;
  // The weights of the rounds add up to 1: four draws weigh 0.25 each, and a step without draws
  // weighs 1.
  g.pesoSorteo = 1.0 / nSorteos;
  for (int32_t k = 1; k <= nSorteos; ++k) {
    g.kCronica = conSorteos ? k : 0;
    s.SorteosDelPasoOpt(conSorteos);
    for (int32_t e = 1; e <= nEstrellas; ++e) {
      g.kEstrella = e;
      s.OptimizarEstrella(conSorteos);
      log.push_back("estrella.valor");
      // With draws a star is visited once per round, so its value must be accumulated over the
      // rounds; a single round can store it directly.
      if (conSorteos)
        s.AcumularValorMarginalDelEstado();
      else
        s.GuardarValorMarginalDelEstado();
    }
    // Each round overwrites these two, so after the call they hold the last star of the last
    // round.
    costoOperativo = g.costoLPDelPaso;
    cdpDelPaso = s.CPOperativo;
  }
}

// Inverts factor = (1 + rate)^(-hours/8760) to get the yearly rate that yields the wanted factor
// per step. For a step of 4380 h and a factor of 0.5 the rate is 0.5^-2 - 1 = 3. The factor must
// be above 0; a factor of 1 gives rate 0.
void TSalaPrueba::descontar(NReal fActPaso) {
  globs->tasaDeActualizacion = std::pow(fActPaso, -8760.0 / globs->horasDelPaso) - 1.0;
}

std::string TSalaPrueba::nombreColumna(int32_t k) const { return salaDeJuego->NombreColumnaSpx(k); }

std::string TSalaPrueba::nombreFila(int32_t k) const { return salaDeJuego->NombreFilaSpx(k); }

// ---------------------------------------------------------------------------
// TRegistrador

TRegistrador::TRegistrador(const std::string& nombre_, std::vector<std::string>& log_)
    : TActor(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1)), log(&log_) {}

// Entries read name.event, so several registrars can share one log and still be told apart. With a
// null log nothing is noted.
void TRegistrador::anotar(const std::string& que) const {
  if (log) log->push_back(nombre + "." + que);
}

// The one method of this class that also runs the base's work; the others just leave their note.
void TRegistrador::InicioCronica() {
  TActor::InicioCronica();
  anotar("InicioCronica");
}
void TRegistrador::InicioDelPaso() { anotar("InicioDelPaso"); }
void TRegistrador::SorteosDelPaso(bool sortear) { anotar(std::string("SorteosDelPaso(") + (sortear ? "1)" : "0)")); }
void TRegistrador::PosicionarseEnEstrellita() { anotar("PosicionarseEnEstrellita"); }
void TRegistrador::ExportarEstado(bool finDelPaso) {
  anotar(std::string("ExportarEstado(") + (finDelPaso ? "1)" : "0)"));
}
void TRegistrador::CalcularValoresHorarios() { anotar("CalcularValoresHorarios"); }
void TRegistrador::PrepararPaso() { anotar("PrepararPaso"); }
// The counters are left as they came, so the registrar takes no columns or rows and the actors
// after it keep their numbering.
void TRegistrador::ContarVariablesYRestricciones(int32_t&, int32_t&, int32_t&) {
  anotar("ContarVariablesYRestricciones");
}
void TRegistrador::CargarProblema(TEscritorProblema&, int32_t) { anotar("CargarProblema"); }
void TRegistrador::FijarCotas(TEscritorProblema&, int32_t) { anotar("FijarCotas"); }
void TRegistrador::LeerResultados(const TLectorSolucion&, int32_t) { anotar("LeerResultados"); }
void TRegistrador::CalcularPMediaDespachada() { anotar("CalcularPMediaDespachada"); }
void TRegistrador::EvolucionarEstado() { anotar("EvolucionarEstado"); }
void TRegistrador::FinCronica() { anotar("FinCronica"); }
// Answers with the same flag whatever the pass number, so while otraPasada is true it keeps asking
// for another pass. The number is noted to show how many were made.
bool TRegistrador::RequiereNuevaIteracion(int32_t nIter, NReal&) {
  anotar("RequiereNuevaIteracion(" + std::to_string(nIter) + ")");
  return otraPasada;
}
void TRegistrador::GuardarValorMarginalDelEstado() { anotar("GuardarValorMarginalDelEstado"); }
void TRegistrador::AcumularValorMarginalDelEstado(NReal peso) {
  anotar("AcumularValorMarginalDelEstado(" + FloatToStr(peso) + ")");
}
void TRegistrador::EscribirOptValor(std::ostream&) const { anotar("EscribirOptValor"); }

// ---------------------------------------------------------------------------
// TDemandaPrueba

TDemandaPrueba::TDemandaPrueba(const std::string& nombre_, TNodo* nodo_, TDAofNReal PD_, TDAofNReal profundidad,
                               TDAofNReal costo)
    : TDemanda(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_),
      PDFija(std::move(PD_)) {
  falla_profundidad = std::move(profundidad);
  falla_costo = std::move(costo);
}

// The base goes first so that the fixed loads replace whatever it leaves in PD; in the opposite
// order they could be lost. PDFija needs one value per poste.
void TDemandaPrueba::PrepararPaso() {
  TDemanda::PrepararPaso();
  PD = PDFija;
}

// ---------------------------------------------------------------------------
// TInyeccionPrueba

TInyeccionPrueba::TInyeccionPrueba(const std::string& nombre_, TNodo* nodo_, NReal precio_, NReal PMax_,
                                   std::unique_ptr<TFichasLPD> unidades)
    : TGenerador(0, nombre_, TFecha(0.0), TFecha(0.0),
                 unidades ? std::move(unidades) : TActor::crearLpdUnidadesPorDefecto(1), nodo_),
      precio(precio_),
      PMax(PMax_) {}

// These three overrides call TActorUniNodal directly and pass over the TGenerador level. They add
// nothing of their own, so precio and PMax are not recorded here.
void TInyeccionPrueba::Rec(TCosa_RecLnk& r) { TActorUniNodal::Rec(r); }
void TInyeccionPrueba::BeforeRead(int32_t version, int32_t idHilo) { TActorUniNodal::BeforeRead(version, idHilo); }
void TInyeccionPrueba::PublicarVariables() { TActorUniNodal::PublicarVariables(); }

// The flag is ignored: the availability is drawn either way, after its parameters are set for unit
// type 0. The count decides later whether the plant has columns at all.
void TInyeccionPrueba::SorteosDelPaso(bool) {
  fijarParametrosDisponibilidad(0, FactorDisponibilidad(0), TiempoDeReparacionHoras(0));
  nDisponibles = sortearDisponibles(0);
}

// Takes one column per poste and no rows. With ivar at 5 and two postes it keeps columns 5 and 6
// and leaves ivar at 7. An ivar1 of 0 marks a step without columns, and the methods below test for
// it, so real columns must be numbered from 1.
void TInyeccionPrueba::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t&) {
  if (nDisponibles == 0) {
    ivar1 = 0;
    return;
  }
  ivar1 = ivar;
  ivar += globs->NPostes;
}

void TInyeccionPrueba::CargarProblema(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    // One MW injected counts as one MW in the node's balance row for that poste.
    spx.setElem(nodo->ires + j, ivar1 + j, 1.0);
    // Row nf is the objective, which is maximised, so a cost enters with a minus sign: at a price
    // of 20 in a poste of 10 h, each MW weighs -200.
    spx.setElem(spx.nf, ivar1 + j, -precio * globs->durpos[j]);
  }
}

void TInyeccionPrueba::FijarCotas(TEscritorProblema& spx, int32_t) {
  if (ivar1 == 0) return;
  // The limit grows with the units drawn: PMax 50 with 2 available gives 100 MW in every poste.
  for (int32_t j = 0; j < globs->NPostes; ++j) spx.set_cotaSup(ivar1 + j, PMax * nDisponibles);
}

// The cost is rebuilt from zero at each reading: 30 MW at a price of 20 over 10 h adds 6000.
// Without columns the power is set to 0, so no value of an earlier step remains.
void TInyeccionPrueba::LeerResultados(const TLectorSolucion& spx, int32_t) {
  cdp = 0.0;
  for (int32_t j = 0; j < globs->NPostes; ++j) {
    P[j] = ivar1 == 0 ? 0.0 : spx.valorVariable(ivar1 + j);
    // The price is read even when the plant has no columns; column 0 then says so, as ivar1 does.
    leerPrecioSpot(spx, ivar1 == 0 ? 0 : ivar1 + j, j, *nodo);
    cdp += P[j] * precio * globs->durpos[j];
  }
}

// False means the column is not named here, either because it belongs to another actor or because
// naming is switched off. Postes are numbered from 1 in the text: with ivar1 at 5, column 6 ends
// in _P[MW]2.
bool TInyeccionPrueba::NombreVariable(int32_t ivar, std::string& s) const {
  if (!nombrarColumnas || ivar1 == 0 || ivar < ivar1 || ivar >= ivar1 + globs->NPostes) return false;
  s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  return true;
}

// ---------------------------------------------------------------------------
// TFuenteFija and the builders

TFuenteFija::TFuenteFija(const std::string& nombre_, const TDAofString& bornes)
    : TFuenteAleatoria(0, nombre_, 0, true) {
  *NombresDeBornes_Publicados = bornes;
}

// Call this before writing values into bornera, as the solar thermal tests do.
void TFuenteFija::preparar(TGlobs& g) { PrepararMemoria(nullptr, &g); }

std::unique_ptr<TNodo> nuevoNodo(const std::string& nombre_) {
  return std::make_unique<TNodo>(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));
}

// The index is the hour of the day, from 0 to 23.
TDAofNReal curva24(const std::function<NReal(int)>& v) {
  TDAofNReal c(24);
  for (int h = 0; h < 24; ++h) c[h] = v(h);
  return c;
}

// The same curve fills all three curve arguments of a card, so the load does not depend on which
// of them the demand picks.
std::unique_ptr<TDemanda01> nuevaDemanda01(const std::string& nombre_, TNodo* nodo_,
                                           const std::vector<std::pair<TFecha, TDAofNReal>>& fichas,
                                           TDAofNReal profundidad, TDAofNReal costo, int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaDemanda01");
  for (const auto& [fecha, c] : fichas) lpd->Add(std::make_unique<TFichaDemanda01>(0, fecha, nullptr, c, c, c));
  auto d = std::make_unique<TDemanda01>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}),
                                        nodo_, std::move(lpd));
  d->falla_profundidad = std::move(profundidad);
  d->falla_costo = std::move(costo);
  return d;
}

// The single card is dated 0, long before the room's dates, so it is in force from the first step.
std::unique_ptr<TGTer_Basico> nuevaTermica(const std::string& nombre_, TNodo* nodo_, NReal PMax, NReal cv, NReal disp,
                                           int32_t nUnidades) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_Basico");
  lpd->Add(std::make_unique<TFichaGTer_Basico>(0, TFecha(0.0), nullptr, PMax, cv, disp, 0.0));
  return std::make_unique<TGTer_Basico>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}),
                                        nodo_, std::move(lpd));
}

// The cast is unchecked: the list must hold a card of this type at position 0, as nuevaTermica
// leaves it. The reference lasts as long as the card stays in the list.
TFichaGTer_Basico& fichaDe(TGTer_Basico& g) { return *static_cast<TFichaGTer_Basico*>(g.lpd->getItem(0)); }

std::unique_ptr<TArco> nuevoArco(const std::string& nombre_, TNodo* a, TNodo* b, TDAofNReal rendimiento,
                                 TDAofNReal peaje, TDAofNReal PMax, NReal fd, int32_t nLineas) {
  auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaArco");
  lpd->Add(std::make_unique<TFichaArco>(0, TFecha(0.0), nullptr, std::move(rendimiento), std::move(peaje),
                                        std::move(PMax), fd, 0.0));
  return std::make_unique<TArco>(0, nombre_, TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nLineas}}), a, b,
                                 std::move(lpd));
}

TFichaArco& fichaDe(TArco& a) { return *static_cast<TFichaArco*>(a.lpd->getItem(0)); }

// The file is two dates followed by the values, 8 bytes each and with no count: 24 values take
// 8·26 = 208 bytes. A negative truncado writes it whole; otherwise the file gets exactly that many
// bytes, padded with zeros if it asks for more than there are.
void escribirDatosHorarios(const std::string& archivo, double fechaIni, double fechaFin, const TDAofNReal& valores,
                           int64_t truncado) {
  std::string bytes;
  auto poner = [&bytes](double x) {
    // Shifting the bits out from the lowest byte makes the file little-endian on any machine.
    const auto u = std::bit_cast<uint64_t>(x);
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
  };
  poner(fechaIni);
  poner(fechaFin);
  for (double v : valores) poner(v);
  if (truncado >= 0) bytes.resize(static_cast<size_t>(truncado));
  std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays failed, so this check after the write also catches a bad
  // path.
  if (!f) throw std::runtime_error("escribirDatosHorarios: no se pudo escribir " + archivo);
}

// The process number and the test's name form the path, so tests running in parallel processes do
// not share a folder. Within one test the path is the same each time, so keep one folder alive at
// a time.
TCarpetaTemporal::TCarpetaTemporal() {
  // Null when no test is running, in which case the name stops at the process number.
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string nombre = "zelbar_actores_" + std::to_string(::getpid());
  if (t) nombre += std::string("_") + t->test_suite_name() + "_" + t->name();
  // Parameterised tests have slashes in their names, which would otherwise become nested folders.
  for (char& c : nombre)
    if (c == '/') c = '_';
  ruta = (std::filesystem::temp_directory_path() / nombre).string();
  // Process numbers are reused, so an earlier run may have left files under this same path.
  std::filesystem::remove_all(ruta);
  std::filesystem::create_directories(ruta);
}

TCarpetaTemporal::~TCarpetaTemporal() {
  std::error_code ec;
  // The overload with an error code reports failure without throwing, as a destructor must not
  // throw.
  std::filesystem::remove_all(ruta, ec);
}

// Clears the earlier forcings first, so the new card, dated 0, is the one that applies. P may hold
// a single value: the solar thermal test passes one and finds it in both postes.
void forzar(TActor& a, const TDAofNReal& P) {
  (void)a.lpdForzamientos->Clear();
  a.lpdForzamientos->Add(
      std::make_unique<TFichaForzamientos>(0, TFecha(0.0), nullptr, true, P, false, false, false, 0.0, 0.0));
}

}  // namespace zelbar::prueba
