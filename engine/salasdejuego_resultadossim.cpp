// The simulation's result files: the results file (header, chronicle blocks,
// step rows, closing line), the end-of-chronicle state files, the firm-power
// files of the thermal plants and the table of available units, and the
// deletion of old results files.
//
// Every file is UTF-8 text with TAB-separated cells and a line feed at each
// line end; numbers go through engine/formasnumericas.h and the streams use
// the classic locale, so no cell depends on the process locale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "actors/actores.h"
#include "actors/generadores.h"
#include "actors/unidades.h"
#include "engine/formasnumericas.h"
#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/carpetas.h"
#include "numerics/formatos.h"
#include "numerics/memoria.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionSimulador = "_176";

// The results folder, created when missing; raises naming it.
std::string carpetaResultados(const TSalaDeJuego& s, const char* quien) {
  std::string carpeta = s.dirResultadosCorrida.empty() ? getDir_RunDir() : s.dirResultadosCorrida;
  if (!carpeta.ends_with('/')) carpeta += '/';
  std::error_code ec;
  fs::create_directories(carpeta, ec);
  if (ec) throw std::runtime_error(std::string(quien) + ": no pude crear la carpeta " + carpeta + ": " + ec.message());
  return carpeta;
}

std::string cinco(int32_t k) { return completarIzquierda(std::to_string(k), 5, '0'); }

// The seed the globals' generators were last given.
// The chronicle's seed as the run names it (semilla_inicial_sim + kCronica):
// the generators draw from the seed derived from it (TGlobs::sembrar).
int32_t semillaBase(const TGlobs& g) { return g.semillaAleatoria; }

// "Versión del simulador:" .. "NPostes:" of the results and firm-power files.
void escribirVersionYFechas(std::ostream& f, const TGlobs& g, const char* fechaIni, const char* fechaFin,
                            int32_t nCronicas) {
  f << "Versión del simulador:\t" << kVersionSimulador << '\n';
  f << "Inicio simulación: \t" << ahoraYMD() << '\n';
  f << fechaIni << '\t' << fechaYMD(g.fechaIniSim) << '\t' << fechaFin << '\t' << fechaYMD(g.fechaFinSim) << '\n';
  f << "NCronicas:\t" << nCronicas << '\n';
  f << "NPasos:\t" << g.NPasos << '\n';
  f << "NPostes:\t" << g.durpos.size() << '\n';
}

void escribirTablaActores(std::ostream& f, const std::vector<TActor*>& actores) {
  f << "NActores:\t" << actores.size() << '\n';
  TActor::escribirEncabezadoTablaActores(f);
  for (const TActor* a : actores) a->escribirFilaTablaActores(f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names.

std::string TSalaDeJuego::nombreEscenarioParaArchivo(const char* quien) const {
  const std::string n = escenario ? escenario->nombre : std::string();
  chequearNombreParaArchivo(n, quien);
  return n;
}

std::string TSalaDeJuego::nombreArchivoResultados(int32_t idHilo, int32_t kCronicaIni, int32_t kCronicaFin) const {
  return dirResultadosCorrida + "vorpex_" + std::to_string(globs_->semilla_inicial_sim) + "_" +
         nombreEscenarioParaArchivo("TSalaDeJuego.AbrirArchivoResultados") + "_d" + cinco(kCronicaIni) + "a" +
         cinco(kCronicaFin) + "h" + std::to_string(idHilo) + ".xlt";
}

std::string TSalaDeJuego::nombreArchivoSimCosto() const {
  return dirResultadosCorrida + "simcosto_" + std::to_string(globs_->semilla_inicial_sim) + "x" +
         std::to_string(globs_->NCronicasSim) + "_" + nombreEscenarioParaArchivo("TSalaDeJuego.nombreArchivoSimCosto") +
         ".xlt";
}

// ---------------------------------------------------------------------------
// The results file.

std::unique_ptr<TArchivoTemporal> TSalaDeJuego::AbrirArchivoResultados(int32_t idHilo, int32_t kCronicaIni,
                                                                       int32_t kCronicaFin) {
  static const char* const kQuien = "TSalaDeJuego.AbrirArchivoResultados";
  const std::string nombre = nombreArchivoResultados(idHilo, kCronicaIni, kCronicaFin);
  carpetaResultados(*this, kQuien);
  cabezaVariables_.clear();
  auto f = std::make_unique<TArchivoTemporal>(nombre, kQuien);
  if (globs_->Calcular_EmisionesCO2) {
    const std::string sufijo = salaMaestra ? "_d" + std::to_string(kCronicaIni) + "a" + std::to_string(kCronicaFin) +
                                                 "h" + std::to_string(idHilo)
                                           : std::string();
    calculadorCO2 = std::make_unique<TCalculadorEmisionesCO2>(*this, sufijo);
  }
  return f;
}

void TSalaDeJuego::EscribirEncabezadoResultados(std::ostream& f) const {
  const TGlobs& g = *globs_;
  escribirVersionYFechas(f, g, "FechaIniSim:", "FechaFinSim:", g.NCronicasSim);
  f << "DurPos[h]:";
  for (NReal h : g.durpos) f << '\t' << realStd(h);
  f << '\n';
  escribirTablaActores(f, actores);
}

void TSalaDeJuego::EscribirCabezaCronica(std::ostream& f) {
  f << '\n';
  EscribirCeldasCabezaCronica(f);
  for (TFuenteAleatoria* fu : lstFuentes_InfoCronicaStr) {
    const std::string info = fu->InfoCronicaStr();
    if (!info.empty()) f << '\t' << info;
  }
  f << '\n';
  if (cabezaVariables_.empty()) {
    std::ostringstream t;
    t.imbue(std::locale::classic());
    EscribirCabezaVariables(t);
    cabezaVariables_ = std::move(t).str();
  }
  f << cabezaVariables_;
}

void TSalaDeJuego::EscribirCeldasCabezaCronica(std::ostream& f) const {
  const TGlobs& g = *globs_;
  f << "CRONICA:\t" << g.kCronica << "\tSemillaAleatoria:\t" << semillaBase(g);
}

void TSalaDeJuego::EscribirCabezaVariables(std::ostream& f) {
  const bool conAux = CFauxiliar != nullptr;
  for (int32_t k = 0; k < 4; ++k) {
    f << (k == 3 ? "Paso\tFechaInicioDelPaso" : "-\t-");
    for (TActor* a : actores) a->EscribirEncabezadoVariables(f, k);
    for (TFuenteAleatoria* fu : fuentes) fu->EscribirEncabezadoVariables(f, k);
    switch (k) {
      case 0:
        f << (conAux ? "\t-\t-\t-\t-\t-\t-" : "\t-\t-\t-\t-\t-");
        break;
      case 1:
        f << "\t[USD]" << (conAux ? "\t[USD]" : "") << "\t[USD]\t[USD]\t[USD]\t[u]";
        break;
      case 2:
        f << "\tCF_AlInicioDelPaso" << (conAux ? "\tCFaux" : "") << "\tCPDirecto\tUPDirecta\tCPSimplex\tcntIterPaso";
        break;
      default:
        f << (conAux ? "\t0\t0\t0\t0\t0\t0" : "\t0\t0\t0\t0\t0");
        break;
    }
    f << '\n';
  }
}

void TSalaDeJuego::EscribirFilaResultados(std::ostream& f) {
  filaResultados_.limpiar();
  agregarFilaResultados(filaResultados_);
  filaResultados_.escribirEn(f);
}

void TSalaDeJuego::agregarFilaResultados(TFilaTexto& fila) {
  const TGlobs& g = *globs_;
  fila.agregarEntero(g.kPaso);
  fila.agregar('\t');
  fila.agregar(fechaYMD(g.FechaInicioDelPaso));
  for (TActor* a : actores) a->EscribirValoresVariables(fila);
  for (TFuenteAleatoria* fu : fuentes) fu->EscribirValoresVariables(fila);
  auto celda = [&fila](double x) {
    fila.agregar('\t');
    escribirReal12(fila, x);
  };
  celda(CF_AlInicioDelPaso);
  if (CFauxiliar) celda(CFaux);
  celda(CPDirecto);
  celda(UPDirectA);
  celda(CPSimplex);
  fila.agregar('\t');
  fila.agregarEntero(g.cntIterPaso);
  fila.agregar('\n');
}

void TSalaDeJuego::EscribirFinResultados(std::ostream& f) const { f << "Fin simulación:\t" << ahoraYMD() << '\n'; }

void TSalaDeJuego::EscribirArchivoEstadoFinCronica() {
  static const char* const kQuien = "TSalaDeJuego.EscribirArchivoEstadoFinCronica";
  const TGlobs& g = *globs_;
  const std::string ruta = carpetaResultados(*this, kQuien) + "estado_fin_cron_" +
                           std::to_string(g.semilla_inicial_sim) + "x" + std::to_string(g.kCronica) + "_" +
                           nombreEscenarioParaArchivo(kQuien) + ".xlt";
  TArchivoTemporal t(ruta, kQuien);
  std::ostream& f = t.flujo();
  for (TFuenteAleatoria* fu : fuentes) fu->EscribirEstadoFinCronica(f);
  for (TActor* a : actores) a->EscribirEstadoFinCronica(f);
  t.confirmar();
}

namespace {

// Every file takes whole blocks of the disk.
constexpr long double kBloqueDeDisco = 4096;
long double enBloques(long double bytes) { return std::ceil(bytes / kBloqueDeDisco) * kBloqueDeDisco; }

}  // namespace

uint64_t TSalaDeJuego::bytesResultadosSimulacion(int32_t nCronicas) {
  const TGlobs& g = *globs_;
  const long double n = std::max(nCronicas, 0);
  std::ostringstream texto;
  texto.imbue(std::locale::classic());
  EscribirEncabezadoResultados(texto);
  const long double encabezado = static_cast<long double>(texto.str().size());
  texto.str("");
  EscribirCabezaCronica(texto);
  const std::string lineasCabeza = texto.str();
  const long double cabeza = static_cast<long double>(lineasCabeza.size());
  TFilaTexto fila;
  long double bytesFila = 0;
  try {
    agregarFilaResultados(fila);
    bytesFila = static_cast<long double>(fila.size());
  } catch (const std::exception&) {
    // A value that only a step gives: each cell of the head's four rows
    // takes at least a character and its TAB.
    bytesFila = 2 * (static_cast<long double>(std::count(lineasCabeza.begin(), lineasCabeza.end(), '\t')) / 4 + 1);
  }
  // The rows kept: the steps that start from fechaGuardaSim on.
  long double pasos = std::max(g.NPasos, 0);
  const double duracion = g.fechaFinSim.dt - g.fechaIniSim.dt;
  if (g.fechaGuardaSim.dt > g.fechaIniSim.dt && duracion > 0)
    pasos = std::ceil(pasos * std::max(0.0, g.fechaFinSim.dt - g.fechaGuardaSim.dt) / duracion);
  // The results file ends with a line of some 40 bytes; the chronicle costs
  // take six lines of text, then six values a chronicle in the 17-digit form.
  const long double resultados = encabezado + n * (cabeza + pasos * bytesFila) + 64;
  const long double costos = 1024 + n * 6 * static_cast<long double>(1 + realStd(-1.0 / 3.0).size());
  long double estados = 0;
  if (flg_ImprimirArchivos_Estado_Fin_Cron) {
    texto.str("");
    for (TFuenteAleatoria* fu : fuentes) fu->EscribirEstadoFinCronica(texto);
    for (TActor* a : actores) a->EscribirEstadoFinCronica(texto);
    estados = n * enBloques(static_cast<long double>(texto.str().size()));
  }
  const long double total = enBloques(resultados) + enBloques(costos) + estados;
  constexpr uint64_t kMaximo = std::numeric_limits<uint64_t>::max();
  return total >= static_cast<long double>(kMaximo) ? kMaximo : static_cast<uint64_t>(total);
}

void TSalaDeJuego::exigirEspacioParaResultados(int32_t nCronicas) {
  static const char* const kQuien = "TSalaDeJuego.Simular";
  const std::string carpeta = carpetaResultados(*this, kQuien);
  std::error_code ec;
  const fs::space_info espacio = fs::space(carpeta, ec);
  // A system that cannot tell the free space does not stop the run.
  if (ec || espacio.available == static_cast<std::uintmax_t>(-1)) return;
  const uint64_t necesarios = bytesResultadosSimulacion(nCronicas);
  if (necesarios > espacio.available)
    throw std::runtime_error(std::string(kQuien) + ": los archivos de resultados de " + std::to_string(nCronicas) +
                             " crónicas ocuparían unos " + textoBytes(necesarios) + " y en la carpeta " + carpeta +
                             " quedan libres " + textoBytes(espacio.available));
}

namespace {

// Reads a file name left to right, as text: a scenario name is never a
// pattern.
class TLectorNombre {
 public:
  explicit TLectorNombre(std::string_view n) : r_(n) {}
  bool texto(std::string_view t) {
    if (!r_.starts_with(t)) return false;
    r_.remove_prefix(t.size());
    return true;
  }
  bool digitos() {
    size_t k = 0;
    while (k < r_.size() && r_[k] >= '0' && r_[k] <= '9') ++k;
    r_.remove_prefix(k);
    return k > 0;
  }
  bool fin() const { return r_.empty(); }

 private:
  std::string_view r_;
};

// Removes the regular files (not links) of carpeta whose name esDeEstaCorrida
// accepts; raises naming the folder or the file.
template <class F>
void borrarArchivosDe(const std::string& carpeta, F esDeEstaCorrida, const char* quien) {
  std::error_code ec;
  if (!fs::is_directory(carpeta, ec)) return;
  std::vector<fs::path> aBorrar;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_regular_file(ec2) && !it->is_symlink(ec2) && esDeEstaCorrida(it->path().filename().string()))
      aBorrar.push_back(it->path());
  }
  if (ec) throw std::runtime_error(std::string(quien) + ": no pude leer la carpeta " + carpeta + ": " + ec.message());
  for (const fs::path& p : aBorrar) {
    fs::remove(p, ec);
    if (ec) throw std::runtime_error(std::string(quien) + ": no pude borrar " + p.string() + ": " + ec.message());
  }
}

}  // namespace

void TSalaDeJuego::borrarArchivosVorpex() {
  static const char* const kQuien = "TSalaDeJuego.borrarArchivosVorpex";
  const std::string prefijo =
      "vorpex_" + std::to_string(globs_->semilla_inicial_sim) + "_" + nombreEscenarioParaArchivo(kQuien) + "_d";
  // Only what a run of this seed and scenario writes: the prefix, then
  // <ini>a<fin>h<id>.xlt; another scenario whose name starts with this
  // one's plus "_d" keeps its files.
  borrarArchivosDe(
      dirResultadosCorrida.empty() ? getDir_RunDir() : dirResultadosCorrida,
      [&prefijo](const std::string& n) {
        TLectorNombre r(n);
        return r.texto(prefijo) && r.digitos() && r.texto("a") && r.digitos() && r.texto("h") && r.digitos() &&
               r.texto(".xlt") && r.fin();
      },
      kQuien);
}

void TSalaDeJuego::borrarArchivosSimCosto() {
  static const char* const kQuien = "TSalaDeJuego.borrarArchivosSimCosto";
  const std::string prefijo = "simcosto_" + std::to_string(globs_->semilla_inicial_sim) + "x";
  const std::string cola = "_" + nombreEscenarioParaArchivo(kQuien) + ".xlt";
  // Of this seed and scenario, whatever its number of chronicles.
  borrarArchivosDe(
      dirResultadosCorrida.empty() ? getDir_RunDir() : dirResultadosCorrida,
      [&prefijo, &cola](const std::string& n) {
        TLectorNombre r(n);
        return r.texto(prefijo) && r.digitos() && r.texto(cola) && r.fin();
      },
      kQuien);
}

// ---------------------------------------------------------------------------
// Firm power and available units.

namespace {

// The walks prepare and step the room as a simulation does (the cards and
// the actors read that state), and a printer leaves the run state as it
// found it: printing after an optimisation must not make the room look
// simulated.
class TComoSimulacion {
 public:
  explicit TComoSimulacion(TGlobs& g) : g_(g), previo_(g.estado) { g.estado = CES_SIMULANDO; }
  ~TComoSimulacion() { g_.estado = previo_; }
  TComoSimulacion(const TComoSimulacion&) = delete;
  TComoSimulacion& operator=(const TComoSimulacion&) = delete;

 private:
  TGlobs& g_;
  const TEstadoSala previo_;
};

}  // namespace

void TSalaDeJuego::exigirEspacioAntesDeCorrer() {
  const TComoSimulacion comoSimulacion(*globs_);
  PrepararSimulacion();
  exigirEspacioParaResultados(globs_->NCronicasSim);
}

void TSalaDeJuego::ImprimirPotenciasFirmes() {
  static const char* const kQuien = "TSalaDeJuego.ImprimirPotenciasFirmes";
  TGlobs& g = *globs_;
  const std::shared_ptr<TCerrojoCarpeta> carpetaTomada = tomarCarpetaDeResultados();
  const TComoSimulacion comoSimulacion(g);
  g.kCronica = 1;
  PrepararMemoriaYListados(true);
  PrepararActualizadorDeFichas(true);
  if (g.publicarSoloVariablesUsadasEnVorpex3)
    PublicarVariablesUsadas();
  else
    PublicarTodasLasVariables();
  InicioCronica();

  const std::string escenarioNombre = nombreEscenarioParaArchivo(kQuien);
  const std::string carpeta = carpetaResultados(*this, kQuien);
  const std::string rutaPaso = carpeta + "potencias_Termicas_Firmes_porpaso_" + escenarioNombre + ".xlt";
  const std::string rutaMes = carpeta + "potencias_Termicas_Firmes_mensuales_" + escenarioNombre + ".xlt";
  TArchivoTemporal tp(rutaPaso, kQuien), tm(rutaMes, kQuien);
  std::ostream& fp = tp.flujo();
  std::ostream& fm = tm.flujo();

  auto encabezado = [&](std::ostream& f) {
    escribirVersionYFechas(f, g, "FechaIniSim: ", "FechaFinSim: ", 1);
    f << "DurPos[h]:";
    for (NReal h : g.durpos) f << '\t' << formatoAncho(h, 6, 0);
    f << '\n';
    escribirTablaActores(f, actores);
    f << '\n';
    f << "CRONICA:\t" << g.kCronica << "\tSemillaAleatoria:\t" << semillaBase(g) << '\n';
    for (int32_t k = 0; k < 3; ++k) {
      f << (k == 2 ? "Paso\tFechaInicioDelPaso" : "-\t-");
      for (const TGTer* t : termicas) t->EscribirEncabezadoPFirme(f, k);
      f << '\n';
    }
  };

  const size_t nT = termicas.size();
  std::vector<int32_t> anios, meses;
  std::vector<double> potencias;  // [step][plant]
  std::ostringstream fila;
  fila.imbue(std::locale::classic());
  auto cierre = [&fp] { fp << "Fin simulación: \t" << TFecha(ahoraDt()).AsStr() << '\n'; };
  try {
    encabezado(fp);
    encabezado(fm);
    while (g.kPaso <= g.NPasos) {
      g.ejecutarProc(g.procSimInicioPaso);
      g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
      anios.push_back(g.FechaInicioDelPaso.anio());
      meses.push_back(g.FechaInicioDelPaso.mes());
      // A row goes to the file whole: a plant that fails halfway leaves no
      // broken row in front of the closing line.
      fila.str({});
      fila << g.kPaso << '\t' << fechaYMD(g.FechaInicioDelPaso);
      for (TGTer* t : termicas) {
        potencias.push_back(t->PotenciaFirme());
        t->EscribirPFirme(fila);
      }
      fila << '\n';
      fp << fila.str();
      g.setPaso(g.kPaso + 1);
    }
    for (size_t ini = 0; ini < meses.size();) {
      size_t fin = ini;
      while (fin < meses.size() && meses[fin] == meses[ini]) ++fin;
      fm << anios[ini] << '\t' << meses[ini];
      for (size_t t = 0; t < nT; ++t) {
        double s = 0.0;
        for (size_t k = ini; k < fin; ++k) s += potencias[k * nT + t];
        fm << '\t' << realStd(s / static_cast<double>(fin - ini));
      }
      fm << '\n';
      ini = fin;
    }
  } catch (...) {
    // The rows that were done stay, closed, under the temporary's name.
    cierre();
    const std::string quedo = tp.conservar();
    if (!quedo.empty()) g.advertir(std::string(kQuien) + ": las filas calculadas quedaron en " + quedo);
    throw;
  }
  cierre();
  tm.confirmar();
  tp.confirmar();
}

void TSalaDeJuego::ImprimirUnidadesDisponibles() {
  static const char* const kQuien = "TSalaDeJuego.ImprimirUnidadesDisponibles";
  TGlobs& g = *globs_;
  const std::shared_ptr<TCerrojoCarpeta> carpetaTomada = tomarCarpetaDeResultados();
  const TComoSimulacion comoSimulacion(g);
  g.kCronica = 1;
  PrepararMemoriaYListados(true);
  PrepararActualizadorDeFichas(true);
  InicioCronica();

  struct Columna {
    TGenerador* gen;
    int32_t tipo;
  };
  std::vector<Columna> columnas;
  for (TActor* a : actores)
    if (auto* gen = dynamic_cast<TGenerador*>(a)) {
      const int32_t nTipos = gen->fichaUnidades ? gen->fichaUnidades->nTipos() : 0;
      for (int32_t k = 0; k < nTipos; ++k) columnas.push_back({gen, k});
    }
  std::vector<TFecha> fechas;
  std::vector<int32_t> disponibles;  // [step][column]
  while (g.kPaso <= g.NPasos) {
    g.ejecutarProc(g.procSimInicioPaso);
    g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
    fechas.push_back(g.FechaInicioDelPaso);
    for (const Columna& c : columnas) {
      const TFichaUnidades* fu = c.gen->fichaUnidades;
      disponibles.push_back(fu && c.tipo < fu->nTipos() ? fu->UnidadesDisponibles(c.tipo) : 0);
    }
    g.setPaso(g.kPaso + 1);
  }

  const std::string ruta = carpetaResultados(*this, kQuien) + NombreBaseSinExtension(archiSala) + "_U_" +
                           nombreEscenarioParaArchivo(kQuien) + ".xlt";
  TArchivoTemporal t(ruta, kQuien);
  std::ostream& f = t.flujo();
  f << " \t \t";
  for (const Columna& c : columnas) f << c.gen->nombre << '_' << c.tipo << '\t';
  f << '\t' << '\n';
  for (size_t k = 0; k < fechas.size(); ++k) {
    f << (k + 1) << '\t' << fechaYMD(fechas[k]) << '\t';
    for (size_t c = 0; c < columnas.size(); ++c) f << disponibles[k * columnas.size() + c] << '\t';
    f << '\t' << '\n';
  }
  f << "Fin simulación: \t" << TFecha(ahoraDt()).AsStr() << '\t' << '\n';
  t.confirmar();
}

}  // namespace zelbar
