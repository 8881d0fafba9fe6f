// The room's step machinery: the operations a run calls at each chronicle,
// step, pass and star, the step dispatch problem and its diagnostic dumps.
//
// Hot path. ResolverPaso and the operations around it walk the arrays and
// hook lists of the preparation and allocate nothing themselves: the solver
// is reset while the sizes hold (and a size met before takes its table
// back), and a text is built only when a step fails
// (or a debug dump is asked for).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <stdexcept>
#include <system_error>

#include "actors/actores.h"
#include "actors/generadores.h"
#include "actors/nodos.h"
#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/carpetas.h"
#include "numerics/errores.h"
#include "numerics/mipsimplex.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

int32_t indice(size_t i) { return static_cast<int32_t>(i); }

// The current local time as "yyyy-MM-dd HH-mm-ss": the neutral date and time
// forms with their "/" and ":" turned into "-", whatever the locale.
std::string fechaHoraParaArchivo() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // The reentrant form fills the local tm, so rooms working on several threads do not share the
  // library's static buffer.
  localtime_r(&t, &tm);
  // An ordinary date takes nineteen characters and the terminator. The int fields could print
  // wider, and snprintf then cuts the text instead of running past the array.
  char s[96];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Chronicle, step and star operations.

void TSalaDeJuego::InicioCronica() {
  TGlobs& g = *globs_;
  // The seed comes from the initial one and the chronicle's number, so a chronicle's draws do not
  // depend on how many numbers the earlier ones took. It precedes the sources and actors, whose
  // draws must come from the new sequence.
  if (RandSeed_SincronizarAlInicioDeCadaCronica) g.sembrar(g.semilla_inicial_sim, g.kCronica);
  g.setPaso(1);
  // The previous chronicle's steps advanced the updater to its last dates; without this rewind the
  // new one would start from those.
  g.actualizadorFichas->Inicializar(g.fechaIniSim, g.fechaFinSim);
  for (TFuenteAleatoria* f : fuentes) f->InicioCronica();
  for (TActor* a : actores) a->InicioCronica();
  g.ejecutarProc(g.procSimInicioCronica);
}

void TSalaDeJuego::InicioDelPaso() {
  for (TActor* a : actores) a->InicioDelPaso();
  if (iteradorDePaso) iteradorDePaso->InicioDelPaso();
}

void TSalaDeJuego::SorteosDelPaso(bool sortear) {
  globs_->sortearHorasDelPaso();
  for (TFuenteAleatoria* f : fuentes) {
    f->SorteosDelPaso(sortear);
    // A source's functions are evaluated before the next source draws. As ordenarFuentes puts a
    // source after the ones it refers to, a later source finds these values already renewed.
    f->EvaluarFuncionesRegistradas();
  }
  for (TActor* a : actores_SorteosDelPaso) a->SorteosDelPaso(sortear);
}

// Makes the same draws as SorteosDelPaso but leaves out the registered functions; in a star
// PosicionarseEnEstrellitaSala evaluates them once the sources are positioned.
void TSalaDeJuego::SorteosDelPasoOpt(bool sortear) {
  globs_->sortearHorasDelPaso();
  for (TFuenteAleatoria* f : fuentes) f->SorteosDelPaso(sortear);
  for (TActor* a : actores_SorteosDelPaso) a->SorteosDelPaso(sortear);
}

// The sources of list A give their outputs first. Those of B depend, directly or through others,
// on a source driven by a wrapper, so they draw once A is done. The draws of the whole of B come
// before its first output.
void TSalaDeJuego::CalcularSalidasDelPaso(bool sortear) {
  for (TFuenteAleatoria* f : ListaFuentes_A.items()) f->CalcularSalidasDelPaso();
  for (TFuenteAleatoria* f : ListaFuentes_B.items()) f->SorteosDelPaso(sortear);
  for (TFuenteAleatoria* f : ListaFuentes_B.items()) f->CalcularSalidasDelPaso();
}

void TSalaDeJuego::ExportarEstadoFuentes(bool flag) {
  // The star list also serves the simulated step, which is why PrepararSimulacion builds it too.
  for (TFuenteAleatoria* f : lstFuentes_PosicionarseEnEstrellita) f->ExportarEstado(flag);
}

void TSalaDeJuego::ExportarEstadoActores(bool flag) {
  for (TActor* a : lstActores_PosicionarseEnEstrellita) a->ExportarEstado(flag);
}

void TSalaDeJuego::CalcularValoresHorarios() {
  // The net demand is cleared before the actors are asked and the postes are worked out after the
  // last of them, so nothing of the previous step is left in.
  globs_->limpiarDemandaNeta();
  for (TActor* a : actores) a->CalcularValoresHorarios();
  globs_->calcularPostizacion();
}

// Runs before each pass, not once per step: whatever an actor corrected when asked for another
// pass can enter the next problem here.
void TSalaDeJuego::PrepararPaso() {
  for (TActor* a : actores) a->PrepararPaso();
  if (iteradorDePaso) iteradorDePaso->PrepararIteracion();
}

void TSalaDeJuego::CalcularSpots() {
  for (TNodo* n : nodos_) n->calcularSpot();
}

void TSalaDeJuego::CalcularPMediaDespachada() {
  for (TActor* a : lstActores_CalcularPMediaDespachada) a->CalcularPMediaDespachada();
  // The end of step procedure runs here, before SimularPaso reaches the investment gradients and
  // the evolution of the state.
  globs_->ejecutarProc(globs_->procSimFinPaso);
}

void TSalaDeJuego::CalcularGradientesDeInversion() {
  for (TGenerador* g : lstGeneradores_GradienteDeInversion) g->CalcularGradienteDeInversion();
}

void TSalaDeJuego::EvolucionarEstado() {
  for (TActor* a : lstActores_EvolucionarEstado) a->EvolucionarEstado();
  for (TFuenteAleatoria* f : lstFuentes_EvolucionarEstado) f->EvolucionarEstado();
}

void TSalaDeJuego::PosicionarseEnEstrellitaSala() {
  // Sources with functions but no state variables take their expected outputs first. Then the
  // sources are positioned, the functions of those with state are evaluated before those without,
  // and the actors come last, when the values they may read are in place.
  for (TFuenteAleatoria* f : fuentesFuncionesSinEstado) f->CalcularSalidasEsperadas();
  for (TFuenteAleatoria* f : fuentes) f->PosicionarseEnEstrellita();
  for (TFuenteAleatoria* f : fuentesFuncionesConEstado) f->EvaluarFuncionesRegistradas();
  for (TFuenteAleatoria* f : fuentesFuncionesSinEstado) f->EvaluarFuncionesRegistradas();
  for (TActor* a : lstActores_PosicionarseEnEstrellita) a->PosicionarseEnEstrellita();
}

void TSalaDeJuego::AcumularValorMarginalDelEstado() {
  // Each draw adds its marginal value with its own weight; GuardarValorMarginalDelEstado is the
  // separate call that stores what was accumulated.
  const NReal peso = globs_->pesoSorteo;
  for (TActor* a : actores) a->AcumularValorMarginalDelEstado(peso);
}

void TSalaDeJuego::GuardarValorMarginalDelEstado() {
  for (TActor* a : actores) a->GuardarValorMarginalDelEstado();
}

void TSalaDeJuego::FinCronica() {
  TGlobs& g = *globs_;
  for (TActor* a : actores) a->FinCronica();
  if (flg_ImprimirArchivos_Estado_Fin_Cron) {
    if (!escribirArchivoEstadoFinCronica)
      throw std::runtime_error(
          "TSalaDeJuego.FinCronica: la sala pide el archivo de estado de fin de crónica "
          "(flg_ImprimirArchivos_Estado_Fin_Cron) y la corrida no tiene quién lo escriba");
    escribirArchivoEstadoFinCronica(*this);
  }
  g.ejecutarProc(g.procSimFinCronica);
  // The counter moves last, so the actors, the state file and the procedure above still see the
  // chronicle that ends. The next InicioCronica seeds with the new number.
  ++g.kCronica;
}

void TSalaDeJuego::FinSimulacion() { globs_->ejecutarProc(globs_->procSimFin); }

void TSalaDeJuego::FinOptimizacion() { globs_->ejecutarProc(globs_->procOptFin); }

// ---------------------------------------------------------------------------
// The step problem.

void TSalaDeJuego::CargarProblemaDelPaso(TEscritorProblema& s) {
  // An actor's index here is the one ResolverPaso passes to LeerResultados, so the list of actors
  // must not change between loading and reading. Bounds are set in a last round, after the rows
  // and costs of the others have been loaded.
  for (size_t i = 0; i < actores.size(); ++i) actores[i]->CargarProblema(s, indice(i));
  for (size_t i = 0; i < hidraulicas.size(); ++i) hidraulicas[i]->CargarAportesDeCentralesAguasArriba(s, indice(i));
  for (size_t i = 0; i < fuentes.size(); ++i) fuentes[i]->cargarCostoEnSimplex(s, indice(i));
  for (size_t i = 0; i < actores.size(); ++i) actores[i]->FijarCotas(s, indice(i));
}

void TSalaDeJuego::tomarSpx(int32_t nf, int32_t nc, int32_t nEnteras) {
  auto deLaForma = [&](const std::unique_ptr<TMIPSimplex>& t) {
    return t && t->nf == nf && t->nc == nc && t->NEnteras == nEnteras;
  };
  if (deLaForma(spx)) {
    // A table of the same shape is reset and used again, the usual case from one step to the next.
    spx->reiniciar();
    return;
  }
  // A handful of sizes covers the units' failures of a run; beyond that the
  // oldest is let go.
  constexpr size_t kGuardados = 8;
  // One place more than the eight kept is reserved once, so that storing a table does not move the
  // vector in the middle of a run.
  if (spxGuardados_.capacity() < kGuardados + 1) spxGuardados_.reserve(kGuardados + 1);
  std::unique_ptr<TMIPSimplex> t;
  const auto g = std::find_if(spxGuardados_.begin(), spxGuardados_.end(), deLaForma);
  if (g != spxGuardados_.end()) {
    t = std::move(*g);
    // The table leaves the store before it becomes the current one, so no table is in both places.
    spxGuardados_.erase(g);
    t->reiniciar();
  } else {
    // The new table is built before the current one is put aside: if the construction throws, spx
    // is still there. The naming functions capture this, so the tables must not outlive the room.
    t = std::make_unique<TMIPSimplex>(
        nf, nc, nEnteras, [this](std::string& n, int32_t k) { n = NombreColumnaSpx(k); },
        [this](std::string& n, int32_t k) { n = NombreFilaSpx(k); });
  }
  if (spx) {
    // The front is the table put aside longest ago. With eight stored, a ninth shape drops the
    // front and stores the current one, leaving eight; a shape found in the store frees its own
    // place, so nothing is dropped.
    if (spxGuardados_.size() >= kGuardados) spxGuardados_.erase(spxGuardados_.begin());
    spxGuardados_.push_back(std::move(spx));
  }
  spx = std::move(t);
}

NReal TSalaDeJuego::ResolverPaso() {
  TGlobs& g = *globs_;
  // The counters start at one and each actor advances them by what it needs, ending one past the
  // last. With 5 variables, 2 of them integer, and 3 constraints they end at ivar 6, ivae 3 and
  // ires 4: a table of 4 by 6 with 2 integers.
  ivar = ires = ivae = 1;
  for (TActor* a : actores) a->ContarVariablesYRestricciones(ivar, ivae, ires);

  tomarSpx(ires, ivar, ivae - 1);
  TMIPSimplex& s = *spx;
  CargarProblemaDelPaso(s);

  try {
    const TCodigoSimplex res = s.resolver();
    if (res != TCodigoSimplex::Optimo)
      throw EPasoInfactible(
          "ERROR DE DATOS, NO ENCONTRE DESPACHO FACTIBLE!!! ispxres:" + std::to_string(valorCodigo(res)) +
              " kpaso:" + std::to_string(g.kPaso) + ", kCronica: " + std::to_string(g.kCronica) +
              ", nIterDelPaso:" + std::to_string(g.cntIterPaso),
          valorCodigo(res), g.kPaso, g.kCronica);
  } catch (const EPasoInfactible& e) {
    // The message says where the problem went, for the reader to look.
    const std::string volcado = volcarPasoInfactible(e.what());
    // With no dump to point at, the original exception goes on as it was.
    if (volcado.empty()) throw;
    // The longer message keeps the code, step and chronicle. A throw from this handler does not
    // enter the one below, so the problem is dumped once.
    throw EPasoInfactible(std::string(e.what()) + " (problema volcado en " + volcado + ")", e.codigo(), e.kPaso(),
                          e.kCronica());
  } catch (const std::exception& e) {
    // A failure of another kind is dumped too, but travels on with its own type and text.
    volcarPasoInfactible(e.what());
    throw;
  }
  if (volcarProblemaDeDepuracion) volcarProblemaResuelto();

  // The solver's objective is the cost with its sign changed: a value of -1200 is a cost of 1200.
  const NReal costo = -s.valorObjetivo();
  g.costoLPDelPaso = costo;
  // The totals restart on each pass, so after several passes they hold the last dispatch and not
  // the sum of them.
  CPOperativo = UPDirectA = PagosPorDisponibilidadDelPaso = PagosAdicionalesPorEnergiaDelPaso = 0.0;
  for (size_t i = 0; i < actores.size(); ++i) {
    TActor& a = *actores[i];
    a.LeerResultados(s, indice(i));
    CPOperativo += a.cdp;
    UPDirectA += a.udp;
    PagosPorDisponibilidadDelPaso += a.Ingreso_PorDisponibilidad;
    PagosAdicionalesPorEnergiaDelPaso += a.Ingreso_PorEnergia;
  }
  // The direct cost joins the operating cost and both payments, leaving UPDirectA apart: 100, 20
  // and 5 give 125.
  CPDirecto = CPOperativo + PagosPorDisponibilidadDelPaso + PagosAdicionalesPorEnergiaDelPaso;
  return costo;
}

bool TSalaDeJuego::RequiereNuevaIteracion() {
  const int32_t nIter = globs_->cntIterPaso;
  int32_t cuenta = 0;
  NReal cambio = 0.0;
  // Every actor is asked: each may keep what the pass left it.
  for (TActor* a : lstActores_RequiereNuevaIteracion)
    if (a->RequiereNuevaIteracion(nIter, cambio)) ++cuenta;
  // This is a separate question and not an alternative, so the iterator evaluates the pass even
  // when an actor has already asked for another.
  if (usarIteradorFlucar && iteradorDePaso && iteradorDePaso->EvaluarIteracion()) ++cuenta;
  return cuenta > 0;
}

NReal TSalaDeJuego::PasadasDelPaso(TRefLlamada<void(int32_t)> antesDeResolver) {
  TGlobs& g = *globs_;
  const int32_t nMax = g.estado == CES_OPTIMIZANDO ? g.NMAX_ITERACIONESDELPASO_OPT : g.NMAX_ITERACIONESDELPASO_SIM;
  NReal costo = 0.0;
  g.cntIterPaso = 0;
  // There is at least one pass. With nMax 3, the actors are asked after passes 1 and 2; after the
  // third the comparison fails first and they are not asked.
  do {
    ++g.cntIterPaso;
    PrepararPaso();
    if (antesDeResolver) antesDeResolver(g.cntIterPaso);
    costo = ResolverPaso();
  } while (g.cntIterPaso < nMax && RequiereNuevaIteracion());
  return costo;
}

// ---------------------------------------------------------------------------
// A simulated step and an optimisation star.

NReal TSalaDeJuego::SimularPaso(TRefLlamada<void()> despachado) {
  TGlobs& g = *globs_;
  // The updater reaches the step's date before the actors begin the step, so they work with the
  // data in force at that date.
  g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
  InicioDelPaso();
  SorteosDelPaso(true);
  CalcularCF_AlInicioDelPaso();
  CalcularSalidasDelPaso(true);
  ExportarEstadoFuentes(true);
  ExportarEstadoActores(true);
  CalcularValoresHorarios();
  CPSimplex = PasadasDelPaso();
  CalcularSpots();
  CalcularPMediaDespachada();
  CalcularGradientesDeInversion();
  // The caller looks at the step here, with the dispatch read and the state still the one the step
  // started from; EvolucionarEstado then moves it on.
  if (despachado) despachado();
  EvolucionarEstado();
  return CPSimplex;
}

// Works one star: state, outputs, hourly values, passes and evolution. The cost is not returned;
// ResolverPaso leaves that of the last pass in costoLPDelPaso. The callback runs on each pass,
// after PrepararPaso and before the problem is sized.
void TSalaDeJuego::OptimizarEstrella(bool conSorteos, TRefLlamada<void(int32_t)> antesDeResolver) {
  PosicionarseEnEstrellitaSala();
  // With draws the sources' outputs of this draw come first; without, the
  // expected outputs follow the state.
  if (conSorteos) CalcularSalidasDelPaso(true);
  ExportarEstadoFuentes(true);
  ExportarEstadoActores(true);
  if (!conSorteos) CalcularSalidasDelPaso(true);
  CalcularValoresHorarios();
  PasadasDelPaso(antesDeResolver);
  EvolucionarEstado();
}

// ---------------------------------------------------------------------------
// Names and dumps.

std::string TSalaDeJuego::NombreColumnaSpx(int32_t k) const {
  std::string nombre;
  for (const TActor* a : actores)
    if (a->NombreVariable(k, nombre)) return nombre;
  return "??_x" + std::to_string(k);
}

std::string TSalaDeJuego::NombreFilaSpx(int32_t k) const {
  std::string nombre;
  for (const TActor* a : actores)
    if (a->NombreRestriccion(k, nombre)) return nombre;
  return "??_y" + std::to_string(k);
}

std::string TSalaDeJuego::carpetaDeResultados() const {
  // A room made in code has no results folder of its own; the run folder
  // keeps its files out of the current folder.
  std::string carpeta = dirResultadosCorrida.empty() ? getDir_RunDir() : dirResultadosCorrida;
  // Callers append the file name directly, so the final slash is part of what this method
  // promises.
  if (!carpeta.ends_with('/')) carpeta += '/';
  std::error_code ec;
  // A folder that already exists is not an error here, so the method can be called before each
  // file.
  std::filesystem::create_directories(carpeta, ec);
  if (ec)
    throw std::runtime_error("TSalaDeJuego: no pude crear la carpeta de resultados " + carpeta + ": " + ec.message());
  return carpeta;
}

std::shared_ptr<TCerrojoCarpeta> TSalaDeJuego::tomarCarpetaDeResultados() {
  // A room made in code without a results folder writes into the shared run
  // folder and holds nothing.
  if (dirResultadosCorrida.empty()) return nullptr;
  // While some run holds the lock, the others share it. The room keeps just a weak reference, so
  // the folder is released when the last holder lets go and the next call takes a new lock.
  if (std::shared_ptr<TCerrojoCarpeta> c = cerrojo_.lock()) return c;
  auto c = std::make_shared<TCerrojoCarpeta>(carpetaDeResultados(), archiSala);
  cerrojo_ = c;
  return c;
}

std::string TSalaDeJuego::nombreConHilo(const std::string& base, const std::string& ext) const {
  const int32_t hilo = globs_ ? globs_->idHilo : 0;
  // Thread 0 keeps the plain name; thread 2 writes "DESPACHOINFACTIBLE_hilo2.XLT", so parallel
  // rooms do not overwrite each other's dumps.
  return hilo > 0 ? base + "_hilo" + std::to_string(hilo) + ext : base + ext;
}

void TSalaDeJuego::DumpVariables() {
  DumpVariablesEnArchivo(nombreConHilo(fechaHoraParaArchivo(), "") + "_dump_Variables.txt");
}

void TSalaDeJuego::DumpVariablesEnArchivo(const std::string& archivo) {
  const std::string carpeta = carpetaDeResultados();
  // An absolute path, or one that already begins with the results folder, is used as given; any
  // other name is placed inside that folder.
  const std::string ruta = archivo.starts_with(carpeta) || archivo.starts_with('/') ? archivo : carpeta + archivo;
  std::ofstream f(ruta, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!f) throw std::runtime_error("TSalaDeJuego.DumpVariablesEnArchivo: no pude crear el archivo " + ruta);
  f.imbue(std::locale::classic());
  const TGlobs& g = *globs_;
  f << "Estado de la Sala= " << estadoSalaToString(g.estado) << '\n';
  f << "globs.kpaso_= " << g.kPaso << '\n';
  if (g.estado == CES_OPTIMIZANDO && g.adminEstados)
    f << " globs.CF.ordinalEstrellaActual= " << g.adminEstados->estrella << '\n';
  f << "globs.kcronica= " << g.kCronica << '\n';
  f << "globs.cntIteracionesDelPaso= " << g.cntIterPaso << '\n';
  f << '\n';
  for (TListaDeCosasConNombre* l : {nods.get(), dems.get(), gens.get(), ComercioInternacional.get(), arcs.get()})
    for (int32_t i = 0; i < l->Count(); ++i)
      if (auto* a = dynamic_cast<const TActor*>(l->getItem(i))) a->Dump(f, '\t');
  for (const TFuenteAleatoria* fu : fuentes) fu->Dump(f, "\t");
  // Closing before the test matters: text still in the buffer may fail to be written only at this
  // point.
  f.close();
  if (!f) throw std::runtime_error("TSalaDeJuego.DumpVariablesEnArchivo: no pude escribir el archivo " + ruta);
}

std::string TSalaDeJuego::volcarPasoInfactible(const std::string& mensaje) {
  // The step's own failure is what the run reports; a dump that cannot be
  // written (or an actor that cannot name a column) only leaves a note.
  std::string volcado;
  try {
    volcado = carpetaDeResultados() + nombreConHilo("DESPACHOINFACTIBLE", ".XLT");
    spx->dumpAArchivo(volcado, mensaje);
  } catch (const std::exception& e) {
    // The empty name tells ResolverPaso that there is no file to mention. The second dump has its
    // own try, so it is attempted even when this one failed.
    volcado.clear();
    globs_->advertir(std::string("TSalaDeJuego.ResolverPaso: no se pudo volcar el problema infactible: ") + e.what());
  }
  try {
    DumpVariables();
  } catch (const std::exception& e) {
    globs_->advertir(std::string("TSalaDeJuego.ResolverPaso: no se pudo volcar el estado de la sala: ") + e.what());
  }
  return volcado;
}

void TSalaDeJuego::volcarProblemaResuelto() {
  const TGlobs& g = *globs_;
  // Only one problem passes this filter: step 335, star 1, in a run with a state administrator.
  if (g.kPasoCF != 335 || !g.adminEstados || g.adminEstados->estrella != 1) return;
  // The step is already solved, so a dump that fails leaves a warning and does not stop the run.
  try {
    // The scenario's name comes from the file: it names the dump, never a
    // folder outside the results folder.
    std::string nombreEscenario = escenario ? escenario->nombre : std::string();
    for (char& c : nombreEscenario)
      if (c == '/' || c == '\\') c = '_';
    spx->dumpAArchivo(
        carpetaDeResultados() + nombreConHilo("Problema_resuelto_kPaso_" + std::to_string(g.kPasoCF) + "_kEstrellita_" +
                                                  std::to_string(g.adminEstados->estrella) + "_" + nombreEscenario,
                                              ".XLT"),
        "..para debug..");
  } catch (const std::exception& e) {
    globs_->advertir(std::string("TSalaDeJuego.ResolverPaso: no se pudo volcar el problema de depuración: ") +
                     e.what());
  }
}

}  // namespace zelbar
