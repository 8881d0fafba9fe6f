/*
 * Checks the dispatch of a time step against the solved network and adjusts the arc cards for
 * another pass while overloads remain. Creation reads the network, binds arcs, demands, generators
 * and trades to its zones and records, and raises when a binding fails. EvaluarIteracion loads
 * each poste's powers on one shared case, solves it and leaves flows, capacities and overloads in
 * matrices kept per poste. PrepararIteracion turns those matrices into new efficiency, PMax and
 * toll values on the active cards, so it needs an evaluation of the same step before it.
 * InicioDelPaso saves the cards' own values ahead of any change and may put them back; the
 * destructor restores all that were saved.
 */
#include "loadflow/iteradorflucar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <stdexcept>

#include "actors/arcos.h"
#include "actors/demandas.h"
#include "actors/generadores.h"
#include "actors/mercadospot.h"
#include "actors/nodos.h"
#include "actors/unidades.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace {

// Below this the arc's zones exchange nothing: its efficiency is 1 and no
// toll correction divides by it.
constexpr NReal kDevNulo = 1e-6;
// In MW. An exchange this small gives a meaningless ratio: 0.05 sent and 0.02 received would read
// as an efficiency of 0.4, so 1 is used instead.
constexpr NReal kDevRendimientoUno = 0.1;
// A toll correction needs both a relative and an absolute deviation.
constexpr NReal kDesvioRelativoPeaje = 0.2;
// In MW. Together with the relative limit it keeps tolls unchanged on small arcs: 10 MW of
// difference over a flow of 20 is a ratio of 0.5 but stays under 50.
constexpr NReal kDesvioAbsolutoPeaje = 50.0;

constexpr char kTab = '\t';

std::string f(NReal x, int ancho, int decimales) { return formatoAncho(x, ancho, decimales); }

// The comparison is on the exact class name, so a class derived from these two that reports
// another name would be treated as a machine generator.
bool esEolico(const TActor& a) {
  const std::string c = a.ClassName();
  return c == "TParqueEolico" || c == "TParqueEolico_vxy";
}

// Borrowed pointers to the entries of l that are a T, in list order. A null list gives an empty
// vector and entries of another type are skipped, so the result may be shorter than contar(l).
template <class T>
std::vector<T*> itemsDe(const TListaDeCosasConNombre* l) {
  std::vector<T*> r;
  if (l == nullptr) return r;
  for (int32_t i = 0; i < l->Count(); ++i)
    if (auto* x = dynamic_cast<T*>(l->getItem(i))) r.push_back(x);
  return r;
}

int32_t contar(const TListaDeCosasConNombre* l) { return l != nullptr ? l->Count() : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Console

TConsolaSala::int_type TConsolaSala::overflow(int_type c) {
  // An eof argument carries no character; not_eof returns a value other than eof, which a stream
  // takes as success.
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  if (c == '\n') {
    globs_.escribirConsola(linea_);
    linea_.clear();
  } else {
    linea_.push_back(static_cast<char>(c));
  }
  return c;
}

// A flush in mid-line sends the partial text as a console line of its own, so "ab", flush, "cd\n"
// gives two lines. After std::endl the buffer is already empty and no blank line is added.
int TConsolaSala::sync() {
  if (!linea_.empty()) {
    globs_.escribirConsola(linea_);
    linea_.clear();
  }
  return 0;
}

void TIteradorFlucar::consola(const std::string& texto) const { globs().escribirConsola(texto); }

// ---------------------------------------------------------------------------
// Creation

TGlobs& TIteradorFlucar::globs() const { return *sala.globs_; }

// The pass limit depends on whether the room is optimizing. EvaluarIteracion and PrepararIteracion
// do nothing once the count reaches it: with a limit of 5, pass 4 is the last one that solves the
// network.
int32_t TIteradorFlucar::pasadasMaximas() const {
  const TGlobs& g = globs();
  return g.estado == CES_OPTIMIZANDO ? g.NMAX_ITERACIONESDELPASO_OPT : g.NMAX_ITERACIONESDELPASO_SIM;
}

TIteradorFlucar::TIteradorFlucar(TSalaDeJuego& sala_)
    : sala(sala_), bufConsola_(*sala_.globs_), consola_(&bufConsola_) {
  const TGlobs& g = globs();
  // The order matters: cargarCaso writes its base case into carpeta_ and sets nZonas, which sizes
  // the matrices below, and the zone lookups and buscarRegistros need the loaded case.
  carpeta_ = sala.carpetaDeResultados();
  cargarCaso(g.iteracion_flucar_Archivo_Flucar);

  nGeneradores = contar(sala.gens.get());
  nDemandas = contar(sala.dems.get());
  nComercios = contar(sala.ComercioInternacional.get());
  nNodos = contar(sala.nods.get());
  nArcos = contar(sala.arcs.get());

  const auto nPostes = static_cast<size_t>(g.NPostes);
  for (auto* m : {&flujoRecibido, &flujoEnviado, &capacidadZonas, &sobrecargaZonas})
    m->assign(nPostes, TMatrizZonas(nZonas));
  cargaZona.assign(static_cast<size_t>(nZonas), 0.0);

  for (TArco* a : itemsDe<TArco>(sala.arcs.get())) {
    if (a->nodoA == nullptr || a->nodoB == nullptr)
      throw std::runtime_error("TIteradorFlucar: el arco " + a->nombre + " no tiene sus dos nodos");
    TArcoZonas z;
    z.arco = a;
    z.numeroA = a->nodoA->ZonaFlucar;
    z.numeroB = a->nodoB->ZonaFlucar;
    // indiceZona raises for a number the network lacks, so a wrong ZonaFlucar stops the run here
    // and the indices kept in z can be used on the matrices without further checks.
    z.zA = flucar->indiceZona(z.numeroA);
    z.zB = flucar->indiceZona(z.numeroB);
    if (a->lpd)
      for (int32_t i = 0; i < a->lpd->Count(); ++i)
        if (auto* c = dynamic_cast<TFichaArco*>(a->lpd->getItem(i))) {
          // Just the card and room for its values are set up here; guardada copies the values the
          // first time the card is active at a step's start.
          TFichaGuardada fg;
          fg.ficha = c;
          fg.rendimiento.reserve(nPostes);
          fg.peaje.reserve(nPostes);
          fg.PMax.reserve(nPostes);
          z.fichas.push_back(std::move(fg));
        }
    arcos_.push_back(std::move(z));
  }
  difArco.assign(arcos_.size(), 0.0);

  buscarRegistros();

  // Truncated once per run; the passes that log overloads append to it.
  std::ofstream log = crearInforme(archivoSobrecargas(), std::ios::out | std::ios::trunc);
  log << "LOG DE SOBRETENSIONES Y SOBRECARGAS\n \n";
  cerrarInforme(log, archivoSobrecargas());
}

TIteradorFlucar::~TIteradorFlucar() {
  // The run is over (or failed): the cards get their own values back.
  restaurarFichas(true);
}

// Opens the stream itself, so the working-folder fallback of TFlucar's file constructor does not
// apply: the network comes from the named path or creation fails.
void TIteradorFlucar::cargarCaso(const std::string& archivo) {
  if (archivo.empty())
    throw std::runtime_error("TIteradorFlucar: la sala " + sala.nombre +
                             " pide el flujo de carga y no nombra su red (iteracion_flucar_Archivo_Flucar)");
  // A text key: a relative name is a file of the scenario's folder.
  const std::filesystem::path p(archivo);
  const std::string ruta = nombreArchivoRaw(p.is_absolute() ? archivo : globs().dirSala + archivo);
  std::error_code ec;
  std::ifstream f;
  // On some platforms opening a directory as a stream succeeds and fails only on reading; the
  // check turns that into the same error as a missing file.
  if (!std::filesystem::is_directory(ruta, ec)) f.open(ruta, std::ios::binary);
  if (!f.is_open()) throw ELecturaRaw(" Error abriendo archivo " + ruta);
  flucar = std::make_unique<TFlucar>(f, ruta, consola_, [this](const std::string& t) { globs().advertir(t); });
  if (flucar->barraSlack == nullptr)
    throw std::runtime_error("TIteradorFlucar: la red " + ruta + " no tiene barra slack (IDE 3)");
  flucar->prepararSistema();
  nZonas = flucar->nZonas();
  // Must run on the loads as read. Each poste later clears and overwrites them, and shares taken
  // then would reflect a dispatch, not the network's own distribution.
  flucar->calcularFactoresDeCarga();
  flucar->escribirCaso(archivoCasoBase());
}

// Resolves codes to record pointers once, so the passes do no searching. The pointers stay valid
// because the case keeps its records in place. Any code without a record raises here, before the
// first step.
void TIteradorFlucar::buscarRegistros() {
  TSalaFlucar& red = *flucar->sala;
  const auto exigirCodigos = [](const TActorUniNodal& a) {
    if (a.barras_flucar.size() != a.codigos_flucar.size())
      throw std::runtime_error("TIteradorFlucar: el actor " + a.nombre + " tiene " +
                               std::to_string(a.barras_flucar.size()) + " barras_flucar y " +
                               std::to_string(a.codigos_flucar.size()) + " codigos_flucar; tienen que ser tantas como");
  };
  const auto noEncontrado = [](const TActorUniNodal& a, size_t k, const char* entre) {
    return std::runtime_error("Error. El Actor: " + a.nombre +
                              " tiene el código Flucar: " + std::to_string(a.barras_flucar[k]) + " " +
                              a.codigos_flucar[k] + ", pero no se encuentra entre " + entre + " de la sala Flucar ");
  };

  for (TDemanda* d : itemsDe<TDemanda>(sala.dems.get())) {
    if (d->nodo == nullptr) throw std::runtime_error("TIteradorFlucar: la demanda " + d->nombre + " no tiene nodo");
    const int32_t z = flucar->indiceZona(d->nodo->ZonaFlucar);
    // Its MW would be spread by shares of nothing.
    if (!(flucar->cargaEscalableZona(z) > 0))
      throw std::runtime_error("TIteradorFlucar: la zona " + std::to_string(d->nodo->ZonaFlucar) +
                               " recibe la demanda " + d->nombre + " y sus cargas escalables en servicio suman " +
                               FloatToStr(flucar->cargaEscalableZona(z)) + " MW en la red; no se puede repartir");
    demandas_.push_back(d);
    zonaDemanda_.push_back(z);
  }

  for (TGenerador* g : itemsDe<TGenerador>(sala.gens.get())) {
    exigirCodigos(*g);
    TGeneradorCodificado c;
    c.gen = g;
    // A wind park is represented by a load record with negative PL, so its code is looked up among
    // the loads. It must have at least one code, and the first is the one used.
    c.eolico = esEolico(*g);
    if (c.eolico) {
      if (g->codigos_flucar.empty())
        throw std::runtime_error("TIteradorFlucar: el parque eólico " + g->nombre +
                                 " no tiene código Flucar (barras_flucar, codigos_flucar)");
      c.carga = red.buscarCarga(g->barras_flucar[0], g->codigos_flucar[0]);
      if (c.carga == nullptr) throw noEncontrado(*g, 0, "las demandas");
    } else {
      // A generator without codes is accepted: maquinas stays empty and its power reaches no
      // machine, though it still counts in the dispatch total printed by cargarPotencias.
      for (size_t k = 0; k < g->codigos_flucar.size(); ++k) {
        TRaw_Generator* m = red.buscarGenerador(g->barras_flucar[k], g->codigos_flucar[k]);
        if (m == nullptr) throw noEncontrado(*g, k, "los generadores");
        c.maquinas.push_back(m);
      }
    }
    generadores_.push_back(std::move(c));
  }

  for (TActorUniNodal* a : itemsDe<TActorUniNodal>(sala.ComercioInternacional.get())) {
    exigirCodigos(*a);
    TComercioCodificado c;
    c.actor = a;
    for (size_t k = 0; k < a->codigos_flucar.size(); ++k) {
      TRaw_Load* l = red.buscarCarga(a->barras_flucar[k], a->codigos_flucar[k]);
      if (l == nullptr)
        throw std::runtime_error("OJO; El actor comercio Internacional: " + a->nombre + " " +
                                 std::to_string(a->barras_flucar[k]) + " " + a->codigos_flucar[k] +
                                 " no se encuentra en el archivo *.RAW");
      c.cargas.push_back(l);
    }
    comercios_.push_back(std::move(c));
  }
}

// ---------------------------------------------------------------------------
// File names

std::string TIteradorFlucar::archivoCasoBase() const { return carpeta_ + sala.nombreConHilo("caso_base", ".xlt"); }

std::string TIteradorFlucar::archivoDebug() const { return carpeta_ + sala.nombreConHilo("flucar_debug", ".xlt"); }

std::string TIteradorFlucar::archivoSobrecargas() const {
  return carpeta_ + sala.nombreConHilo(sala.nombre + "_Sobrecargas", ".txt");
}

// Poste is shown from 1 and the pass from 0: step 3, chronicle 1, p = 0 and k = 2 give "Caso
// Paso_3 Cronica_1 Poste_1 Iter 1".
std::string TIteradorFlucar::archivoPoste(int32_t p, int32_t k) const {
  const TGlobs& g = globs();
  return carpeta_ +
         sala.nombreConHilo("Caso Paso_" + std::to_string(g.kPaso) + " Cronica_" + std::to_string(g.kCronica) +
                                " Poste_" + std::to_string(p + 1) + " Iter " + std::to_string(k - 1),
                            ".txt");
}

// ---------------------------------------------------------------------------
// Cards

TIteradorFlucar::TFichaGuardada& TIteradorFlucar::guardada(TArcoZonas& a) {
  TFichaArco* c = a.arco->fichaActiva;
  auto it = std::find_if(a.fichas.begin(), a.fichas.end(), [c](const TFichaGuardada& x) { return x.ficha == c; });
  if (it == a.fichas.end()) {
    // A card the list did not hold at creation (a periodic copy).
    a.fichas.push_back(TFichaGuardada{c, false, {}, {}, {}});
    // push_back may have moved the vector's storage, so the iterator is taken again.
    it = a.fichas.end() - 1;
  }
  if (!it->guardada) {
    it->rendimiento.assign(c->rendimiento.begin(), c->rendimiento.end());
    it->peaje.assign(c->peaje.begin(), c->peaje.end());
    it->PMax.assign(c->PMax.begin(), c->PMax.end());
    it->guardada = true;
  }
  return *it;
}

void TIteradorFlucar::restaurarFichas(bool todas) {
  for (TArcoZonas& a : arcos_)
    for (TFichaGuardada& fg : a.fichas) {
      // An entry not yet saved has empty vectors and nothing to give back. With todas the active
      // card is not consulted; otherwise cards that are not active keep their present values.
      if (!fg.guardada || (!todas && fg.ficha != a.arco->fichaActiva)) continue;
      std::copy(fg.rendimiento.begin(), fg.rendimiento.end(), fg.ficha->rendimiento.begin());
      std::copy(fg.peaje.begin(), fg.peaje.end(), fg.ficha->peaje.begin());
      std::copy(fg.PMax.begin(), fg.PMax.end(), fg.ficha->PMax.begin());
    }
}

// Must run before PrepararIteracion touches a newly active card, since that method changes cards
// without saving them first.
void TIteradorFlucar::InicioDelPaso() {
  for (TArcoZonas& a : arcos_)
    if (a.arco->fichaActiva != nullptr) guardada(a);
  // The pass count the previous step left (the room resets it after this).
  const int32_t k = globs().cntIterPaso;
  // Corrections carry over as the starting point of the new step when the previous one went beyond
  // pass 1; if it ended by pass 1, the active cards return to their own values.
  if (k < pasadasMaximas() && k <= 1) restaurarFichas(false);
}

// ---------------------------------------------------------------------------
// Loading the dispatch

void TIteradorFlucar::cargarPotencias(int32_t p) {
  cronometro.limpiar();
  cronometro.iniciar();
  const auto j = static_cast<size_t>(p);
  std::fill(cargaZona.begin(), cargaZona.end(), 0.0);
  NReal CargaTotal = 0, GenTotal = 0, Peol = 0;
  for (size_t d = 0; d < demandas_.size(); ++d) {
    const NReal P = demandas_[d]->P[j];
    // Demands sharing a zone add up: -30 and -20 MW reach repartirCargaZonas as -50.
    cargaZona[static_cast<size_t>(zonaDemanda_[d])] += P;
    CargaTotal += P;
  }
  flucar->repartirCargaZonas(cargaZona);

  for (const TGeneradorCodificado& c : generadores_) {
    const NReal P = c.gen->P[j];
    GenTotal += P;
    if (c.eolico) {
      c.carga->STATUS = 1;
      c.carga->PL = -P;
      c.carga->QL = 0;
      Peol += P;
      continue;
    }
    const TFichaUnidades* u = c.gen->fichaUnidades;
    // The available units are those of type 0; a generator without a unit card, or with no types,
    // counts as having none and its machines are switched off.
    const int32_t n = u != nullptr && u->nTipos() > 0 ? u->UnidadesDisponibles(0) : 0;
    // The coded machines carry the whole power: more units than codes
    // share it among the codes.
    const int32_t enServicio = std::min<int32_t>(n, static_cast<int32_t>(c.maquinas.size()));
    // With P = 90 and two coded machines, 3 available units give 45 MW each, while 1 unit gives 90
    // to the first machine and switches the second off.
    const NReal porUnidad = enServicio >= 1 ? P / enServicio : 0.0;
    for (size_t k = 0; k < c.maquinas.size(); ++k) {
      TRaw_Generator& m = *c.maquinas[k];
      const bool on = static_cast<int32_t>(k) < n;
      m.STAT = on ? 1 : 0;
      m.PG = on ? porUnidad : 0.0;
      m.QG = 0;
    }
  }

  for (const TComercioCodificado& c : comercios_) {
    const NReal P = c.actor->P[j];
    for (TRaw_Load* l : c.cargas) {
      l->PL = -P;
      GenTotal += P;
    }
  }

  NReal PerdidaArcos = 0;
  // PA and PB are both injections at the arc's ends, so losses come out negative: PA = -100 and PB
  // = 95 add -5.
  for (const TArcoZonas& a : arcos_) PerdidaArcos += a.arco->PA[j] + a.arco->PB[j];

  linea_ = "Zelbar: GenTotal ";
  linea_ += f(GenTotal, 5, 2);
  linea_ += " CargaTotal ";
  linea_ += f(CargaTotal, 5, 2);
  linea_ += " Peol: ";
  linea_ += f(Peol, 5, 2);
  linea_ += " Dif: ";
  linea_ += f(GenTotal + CargaTotal, 5, 2);
  linea_ += "  Perdida Arcos ";
  linea_ += f(PerdidaArcos, 5, 2);
  consola(linea_);

  // The same balance read back from the records in service. Wind sits among the loads here: with
  // machines at 80, wind at 20 and demand at -100, the line above shows 100 and -100, this one 80
  // and -80, and both differences are 0.
  NReal G = 0, C = 0;
  for (const TRaw_Generator* m : flucar->sala->generadores)
    if (m->STAT == 1) G += m->PG;
  for (const TRaw_Load* l : flucar->sala->cargas)
    if (l->STATUS == 1) C -= l->PL;
  linea_ = "FLUCAR: GenTotal ";
  linea_ += f(G, 5, 2);
  linea_ += " CargaTotal ";
  linea_ += f(C, 5, 2);
  linea_ += " Dif: ";
  linea_ += f(G + C, 5, 2);
  consola(linea_);
  cronometro.detener();
  tCargaPot = cronometro.leer();
}

// ---------------------------------------------------------------------------
// The load flow of a pass

void TIteradorFlucar::resolverPoste() {
  cronometro.limpiar();
  cronometro.iniciar();
  if (!flucar->resolverConDesbalance(kToleranciaFlucarIterador)) {
    flucar->escribirCaso(archivoDebug());
    flucar->prepararSistema();
    flucar->arranquePlano();
    if (!flucar->resolverConDesbalance(kToleranciaFlucarIterador)) {
      flucar->escribirCaso(archivoDebug());
      throw std::runtime_error("No logro resolver FLUCAR");
    }
  }
  cronometro.detener();
  tResolFlujo = cronometro.leer();
}

// Returns whether an overload asks for another pass. The loop does not stop at the first
// overloaded poste, because PrepararIteracion needs the matrices of all of them.
bool TIteradorFlucar::EvaluarIteracion() {
  const TGlobs& g = globs();
  const int32_t k = g.cntIterPaso;
  bool otra = false;
  if (k >= pasadasMaximas()) return false;
  for (int32_t p = 0; p < g.NPostes; ++p) {
    consola("");
    linea_ = "Paso " + std::to_string(g.kPaso) + " Cronica: " + std::to_string(g.kCronica) +
             " Poste: " + std::to_string(p + 1) + " Iter: " + std::to_string(k - 1);
    consola(linea_);
    // The case is shared by the postes, so the previous one's loads are cleared first; then
    // powers, equations and solution must follow in that order.
    flucar->limpiarCargas();
    cargarPotencias(p);
    flucar->prepararSistema();
    resolverPoste();

    const TRaw_Bus* slack = flucar->barraSlack;
    linea_ = "barra Slack ";
    linea_ += f(slack != nullptr ? slack->P : 0.0, 5, 2);
    linea_ += ' ';
    linea_ += f(slack != nullptr ? slack->Q : 0.0, 5, 2);
    consola(linea_);

    cronometro.limpiar();
    cronometro.iniciar();
    const auto j = static_cast<size_t>(p);
    // Kept by poste because the next turn of the loop overwrites the voltages these are computed
    // from.
    flucar->flujosEntreZonas(flujoEnviado[j], flujoRecibido[j]);
    flucar->analizarSobrecargas(capacidadZonas[j], sobrecargaZonas[j]);
    const NReal peor = sobrecargaZonas[j].maximo();

    if (sala.GenerarRaws) escribirInformePoste(archivoPoste(p, k), p, peor);
    // The last pass solved under the simulation limit, since at k equal to that limit the method
    // has already returned.
    if (k == g.NMAX_ITERACIONESDELPASO_SIM - 1) {
      const std::string ruta = archivoSobrecargas();
      std::ofstream log = crearInforme(ruta, std::ios::out | std::ios::app);
      flucar->escribirSobrecargas(log, g.kPaso, g.kCronica, p, k);
      cerrarInforme(log, ruta);
      escribirControlDeArcos(archivoPoste(p, k), p);
    }
    if (peor > kSobrecargaOtraPasada) otra = true;
    linea_ = std::to_string(k) + " SOBREC " + f(peor, 5, 2);
    consola(linea_);
    cronometro.detener();
    tAnalisisSobrec = cronometro.leer();
  }
  return otra;
}

// ---------------------------------------------------------------------------
// Reports of a poste

void TIteradorFlucar::escribirInformePoste(const std::string& ruta, int32_t p, NReal peor) {
  // escribirFlujos rewrites the file, so it has to come before the append below; in the other
  // order the arc section would be lost.
  flucar->escribirFlujos(ruta);
  std::ofstream o = crearInforme(ruta, std::ios::out | std::ios::app);
  const auto j = static_cast<size_t>(p);
  o << " \n"
    << "ARCOS ZELBAR \n";
  for (size_t i = 0; i < arcos_.size(); ++i) {
    const TArco& a = *arcos_[i].arco;
    const TFichaArco& c = *a.fichaActiva;
    const NReal x = -a.PA[j];
    // Negative while the arc has room left: a flow of 80 against a PMax of 100 stores -20. The
    // line prints it when the flow is positive.
    difArco[i] = x - c.PMax[j];
    o << a.nombre << kTab << f(x, 5, 2) << kTab << f(-a.PB[j], 5, 2) << kTab << " Pmax: " << kTab << f(c.PMax[j], 1, 2)
      << kTab << " rend: " << kTab << f(c.rendimiento[j], 5, 3) << kTab << " Pmaxdisponible: " << kTab
      << f(a.PMaxDisponible[j], 1, 2) << kTab << "Perd:" << kTab << f((1 - c.rendimiento[j]) * a.PA[j], 5, 2);
    if (x > 0) o << kTab << " Diferencia: " << kTab << f(difArco[i], 5, 3);
    o << '\n';
  }
  o << "SOBRECARGA " << f(peor, 5, 2) << "\n \n";
  o << "GENERADORES ZELBAR \n";
  for (const TGeneradorCodificado& c : generadores_) o << c.gen->nombre << kTab << f(c.gen->P[j], 5, 2) << '\n';
  o << " \n"
    << "CARGAS ZELBAR \n";
  for (const TDemanda* d : demandas_) {
    o << d->nombre << kTab << f(d->P[j], 5, 2) << kTab;
    for (int32_t m = 0; m < d->nEscalonesDeFalla(); ++m)
      o << kTab << "Falla " << m + 1 << kTab << f(d->potenciaDeFalla(m, p), 5, 2);
    o << '\n';
  }
  o << " \n"
    << "COMERCIO INTERNACIONAL ZELBAR \n";
  for (const TComercioCodificado& c : comercios_) o << c.actor->nombre << kTab << f(c.actor->P[j], 5, 2) << '\n';
  o << '\n';
  o << "Tiempo de carga de Pot." << kTab << f(tCargaPot, 5, 7) << '\n';
  o << "Tiempo de resol de flujo" << kTab << f(tResolFlujo, 5, 7) << '\n';
  // The report is written while the analysis is still being timed, so this figure is from the
  // analysis before it, and the next one from the last call of PrepararIteracion.
  o << "Tiempo de analisis de sobrec" << kTab << f(tAnalisisSobrec, 5, 7) << '\n';
  o << "Tiempo de modificacion de param" << kTab << f(tModificacionParam, 5, 7) << '\n';
  cerrarInforme(o, ruta);
}

void TIteradorFlucar::escribirControlDeArcos(const std::string& ruta, int32_t p) {
  std::ofstream o = crearInforme(ruta, std::ios::out | std::ios::trunc);
  const auto j = static_cast<size_t>(p);
  o << "LOG CONTROL DE ARCOS\n";
  for (const TArcoZonas& z : arcos_) {
    const TArco& a = *z.arco;
    const TFichaArco& c = *a.fichaActiva;
    o << a.nombre << "  " << f(a.PA[j], 5, 2) << " _ " << f(a.PB[j], 5, 2) << " Pmax: " << f(c.PMax[j], 1, 1)
      << " rend: " << f(c.rendimiento[j], 5, 3) << kTab << "Perd:" << kTab << f((1 - c.rendimiento[j]) * a.PA[j], 5, 2)
      << '\n';
    flucar->escribirElementosEntreZonas(o, z.numeroA, z.numeroB);
    o << " \n";
  }
  cerrarInforme(o, ruta);
}

// ---------------------------------------------------------------------------
// Feedback to the arcs

void TIteradorFlucar::PrepararIteracion() {
  const TGlobs& g = globs();
  const int32_t k = g.cntIterPaso;
  // On pass 1 the matrices hold zeros or an earlier step's results, and at the limit no evaluation
  // follows that could use the changes.
  if (k == 1 || k >= pasadasMaximas()) return;
  NReal peor = 0;
  // The worst overload over all postes decides for all arcs: one overloaded poste causes
  // capacities to be revised in the others too.
  for (const TMatrizZonas& m : sobrecargaZonas) peor = std::max(peor, m.maximo());
  const bool modRend = g.iteracion_flucar_modificar_rendimiento;
  const bool modCap = g.iteracion_flucar_modificar_capacidad;
  const bool modPeaje = g.iteracion_flucar_modificar_peaje;

  for (int32_t p = 0; p < g.NPostes; ++p) {
    const auto j = static_cast<size_t>(p);
    cronometro.limpiar();
    cronometro.iniciar();
    consola("");
    const TMatrizZonas &env = flujoEnviado[j], &rec = flujoRecibido[j];
    for (size_t i = 0; i < arcos_.size(); ++i) {
      const TArcoZonas& z = arcos_[i];
      TArco& a = *z.arco;
      TFichaArco& c = *a.fichaActiva;
      // x is what the arc takes from node A in the dispatch. dev and llegada are the net MW the
      // network delivers into zones A and B, elements in both orientations included. Sending 100
      // from A with 95 arriving at B gives dev = -100 and llegada = 95.
      const NReal x = -a.PA[j];
      const NReal dev = rec(z.zB, z.zA) - env(z.zA, z.zB);
      const NReal llegada = rec(z.zA, z.zB) - env(z.zB, z.zA);
      const NReal cap = capacidadZonas[j](z.zA, z.zB);

      NReal rend = 1;
      // Efficiency is MW received over MW sent, whichever way the power goes. From A to B, dev =
      // -100 and llegada = 95 give 0.95; from B to A, dev = 95 and llegada = -100 give 0.95 as
      // well.
      if (dev > kDevNulo) rend = dev / (-llegada);
      if (dev < -kDevNulo) rend = (-llegada) / dev;
      if (dev < 0 && llegada < 0) rend = dev / (-llegada);
      if (std::fabs(dev) < kDevRendimientoUno) rend = 1;
      // Both zones feeding the elements (or power arriving against the
      // flow) measure no efficiency; the LP's must stay above 0.
      if (!(rend > 0)) rend = 1;
      // Equals PA - dev, dispatch minus network at A: with x = 300 and dev = -200 it is -100, so
      // the arc dispatches 100 MW more than the network carries.
      const NReal dif = -x - dev;

      if (modRend) c.rendimiento[j] = std::fabs(rend) > 1 ? 1.0 : rend;
      difArco[i] = x > 0 ? x - c.PMax[j] : 0.0;

      if (peor > kSobrecargaOtraPasada) {
        NReal cNueva = std::min(std::fabs(dev), cap);
        const NReal o = sobrecargaZonas[j](z.zA, z.zB);
        if (o == 0) {
          // No overload on this pair: up to pass 2 the arc is offered the full capacity, and from
          // pass 3 it is held to the flow measured, if lower, so that relief elsewhere does not
          // push more power through it.
          cNueva = k <= 2 ? cap : std::min(std::fabs(dev), std::fabs(cap));
        } else {
          const NReal e = o < kSobrecargaOtraPasada ? o / 100 : 0.0;
          // Cuts the measured flow by the overload plus 2 MW, relative to capacity. With |dev| =
          // 200, cap = 200 and o = 8 the factor is 1 - 10/200 = 0.95, giving 190; when 8 is under
          // the threshold, e takes off another 0.08, giving 174. With cap = 0 the minimum above
          // stands, which is 0.
          if (cap != 0) cNueva = std::fabs(dev) * (1 - std::fabs(o + 2) / std::fabs(cap) - e);
        }
        // A large overload on a small capacity makes the factor negative, and PMax must not be.
        cNueva = std::max(cNueva, 0.0);
        // The card holds MW per line: the step's lines times the card give
        // the zone's capacity.
        const NReal lineas = a.lineasEfectivasDelPaso();
        // A zone capacity of 300 MW over 2 effective lines stores 150. With no lines in the step
        // the card keeps its value, which also avoids dividing by zero.
        if (modCap && lineas > 0) c.PMax[j] = cNueva / lineas;
      }

      if (modPeaje && std::fabs(dev) > kDevNulo) {
        const NReal r = dif / dev;
        // For x = 300 and dev = -200, dif = -100 and r = 0.5, so both limits are passed and the
        // toll becomes 0.5. When either limit is not passed, the card keeps the toll it had.
        if (std::fabs(r) > kDesvioRelativoPeaje && std::fabs(dif) > kDesvioAbsolutoPeaje) c.peaje[j] = r;
      }
    }
    cronometro.detener();
    tModificacionParam = cronometro.leer();
  }
  // Done once per arc after the PMax of all postes is written, under the same condition that let
  // PMax change.
  if (modCap && peor > kSobrecargaOtraPasada)
    for (TArcoZonas& z : arcos_) z.arco->recalcularCapacidadDelPaso();
}

// ---------------------------------------------------------------------------

void instalarIteradorFlucar() {
  // The lambda captures nothing, so it can be registered before any room exists. The network is
  // read when the factory is called with a room, and creation errors surface there.
  setFabricaIteradorFlucar(
      [](TSalaDeJuego& s) -> std::unique_ptr<TIteradorDePasoZelbar> { return std::make_unique<TIteradorFlucar>(s); });
}

}  // namespace zelbar
