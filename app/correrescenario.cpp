/*
 * Runs a room from start to end without a window: arguments are checked, the room is loaded,
 * optimised and simulated, and its figures are printed. Everything meets in correrEscenario, which
 * raises on failure; mainCorrerEscenario turns the outcome into an exit status and owns the
 * message sink and its warning counter. Progress, alerts and monitors are hooked into the room's
 * globals before the optimisation, so both runs report through them. The order matters: checks
 * come before the long work, and the cost function is saved and reloaded between optimisation and
 * simulation.
 */
#include "app/correrescenario.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "app/interpreteparametros.h"
#include "app/registrodeclases.h"
#include "engine/lectorindicesvorpex3.h"
#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "engine/sustituirvariablesplantilla.h"
#include "loadflow/iteradorflucar.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

const char* const kUso =
    "uso: zelbar sala=<archivo> [escenario=<nombre>] [ncronicas=<N>] [nhilos=<N>|-1] [ntareas=<N>|-1] "
    "[monitores=<archivo>] [vorpex3=excel|html]";

// The steady clock keeps a change of the system time from distorting the run times or the
// estimate.
double segundosDesde(Reloj::time_point t) { return std::chrono::duration<double>(Reloj::now() - t).count(); }

// One refreshed line on standard error: what is done of how much, the time
// gone and the time left at the pace so far.
class TProgreso {
 public:
  void iniciar() { inicio_ = Reloj::now(); }
  // The time left assumes the average pace so far: 25 of 100 done after 10 s gives 10 / 25 * 75 =
  // 30 s. With nothing done it shows 0, which avoids a division by zero. The line is redrawn over
  // itself, and the trailing blanks cover what a slightly longer previous line left.
  void mostrar(const char* que, int64_t hechos, int64_t total) {
    const double t = segundosDesde(inicio_);
    const double resta = hechos > 0 ? t / static_cast<double>(hechos) * static_cast<double>(total - hechos) : 0.0;
    std::cerr << '\r' << que << ' ' << hechos << " de " << total << ", " << formatoAncho(t, 1, 1) << " s, faltan "
              << formatoAncho(resta, 1, 1) << " s    " << std::flush;
  }
  void terminar() { std::cerr << std::endl; }

 private:
  Reloj::time_point inicio_ = Reloj::now();
};

// The callbacks keep a reference to p, so p must stay alive for as long as the runs can call them.
void instalarProgreso(TGlobs& g, TProgreso& p) {
  g.procOptInicio = [&p](const TGlobs&) { p.iniciar(); };
  g.procOptFinCalculosEtapa = [&p](const TGlobs& gg) {
    // The count of steps done is what remains after subtracting kPasoCF: with NPasos 100 and
    // kPasoCF 30 it shows 70 of 100.
    p.mostrar("optimización: paso", gg.NPasos - gg.kPasoCF, gg.NPasos);
  };
  g.procOptFin = [&p](const TGlobs&) { p.terminar(); };
  g.procSimInicio = [&p](const TGlobs&) { p.iniciar(); };
  g.procSimFinCronica = [&p](const TGlobs& gg) { p.mostrar("simulación: crónica", gg.kCronica, gg.NCronicasSim); };
  g.procSimFin = [&p](const TGlobs&) { p.terminar(); };
}

// Looks only at the folder itself, not at its subfolders. A folder that cannot be opened gives an
// empty list, and a file whose time cannot be read is left out, since its time then counts as the
// earliest possible. Directory order is unspecified, hence the sort.
std::vector<std::string> archivosEscritosDesde(const std::string& carpeta, fs::file_time_type desde) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) {
    std::error_code ec2;
    if (e.is_regular_file(ec2) && e.last_write_time(ec2) >= desde) r.push_back(e.path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

// Works in two passes: the raw arguments are first checked for unknown names, then the values are
// taken through the interpreter and checked one by one. On failure, a may already hold some of the
// new values.
bool leerArgumentosCorrida(int argc, const char* const* argv, TArgumentosCorrida& a, std::string& error) {
  // The parameter list holds "-1" for both counts when they are not given;
  // an absent nhilos is one thread.
  bool conHilos = false, conTareas = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t p = arg.find('=');
    const std::string nombre = minusculasASCII(arg.substr(0, p));
    // A word without an equals sign is refused even when it is a known name, so a bare "sala" ends
    // here. Names are compared in lower case.
    if (p == std::string::npos ||
        (nombre != "sala" && nombre != "escenario" && nombre != "ncronicas" && nombre != "nhilos" &&
         nombre != "ntareas" && nombre != "monitores" && nombre != "vorpex3")) {
      error = "argumento desconocido: " + arg;
      return false;
    }
    if (nombre == "nhilos") conHilos = true;
    if (nombre == "ntareas") conTareas = true;
  }
  const TInterpreteParametros params(argc, argv, false);
  a.sala = params.valor("sala", "");
  // The text "sin valor" counts as no room at all, so a room file cannot be given by exactly that
  // name.
  if (a.sala.empty() || a.sala == "sin valor") {
    error = "falta sala=<archivo>";
    return false;
  }
  a.escenario = params.valor("escenario", "");
  if (a.escenario.empty()) a.escenario = "__principal__";
  const std::string n = params.valor("ncronicas", "");
  a.nCronicas = 0;
  // An empty value keeps 0, which leaves the scenario's own count in force, while a written 0 is
  // refused.
  if (!n.empty() && (!TryStrToInt(n, a.nCronicas) || a.nCronicas < 1)) {
    error = "ncronicas tiene que ser un entero positivo: " + n;
    return false;
  }
  a.nHilos = 0;
  if (conHilos) {
    const std::string h = params.valor("nhilos", "");
    if (!TryStrToInt(h, a.nHilos) || a.nHilos < -1) {
      error = "nhilos tiene que ser 0 (un hilo), -1 (uno por procesador) o un entero positivo: " + h;
      return false;
    }
  }
  a.nTareas = -1;
  if (conTareas) {
    const std::string t = params.valor("ntareas", "");
    // Unlike nhilos, 0 is refused here: only -1 or a positive count passes.
    if (!TryStrToInt(t, a.nTareas) || a.nTareas == 0 || a.nTareas < -1) {
      error = "ntareas tiene que ser -1 (una por hilo) o un entero positivo: " + t;
      return false;
    }
  }
  a.monitores = params.valor("monitores", "");
  a.vorpex3 = minusculasASCII(params.valor("vorpex3", ""));
  if (!a.vorpex3.empty() && a.vorpex3 != "excel" && a.vorpex3 != "html") {
    error = "vorpex3 tiene que ser excel o html: " + a.vorpex3;
    return false;
  }
  return true;
}

void registrarClasesParaCorrer() {
  static std::once_flag una;
  std::call_once(una, [] {
    registrarClasesDelPrograma();
    instalarIteradorFlucar();
  });
}

// The returned functions hold references to err and nAdvertencias, so both must outlive the sink
// and its copies.
TSumideroAdvertencias sumideroDelPrograma(std::ostream& err, bool terminal, int64_t& nAdvertencias) {
  // "\r" and clear to the end of the line: the progress line goes.
  auto mostrar = [&err, terminal](const std::string& t) { err << (terminal ? "\r\033[K" : "") << t << std::endl; };
  auto advertencia = [mostrar, &nAdvertencias](const std::string& t) {
    ++nAdvertencias;
    mostrar(t);
  };
  TSumideroAdvertencias r;
  r.advertencia = advertencia;
  r.campoNoEsperado = advertencia;
  r.campoFaltante = advertencia;
  if (!terminal) r.consola = mostrar;
  return r;
}

TResultadosCorrida correrEscenario(const TArgumentosCorrida& a, bool conProgreso, const TSumideroAdvertencias* mensajes,
                                   std::ostream* consola) {
  registrarClasesParaCorrer();
  // The second of slack keeps files written right at the start whose stored time is rounded down.
  // A file already in the results folder and written within that second is listed too.
  const fs::file_time_type desde = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  std::unique_ptr<TSalaDeJuego> sala = TSalaDeJuego::cargarSala(0, a.sala, a.escenario, mensajes);
  TSalaDeJuego& s = *sala;
  // The index pass of a room that publishes only what its templates use.
  s.lectorIndicesPlantilla = std::make_shared<TLectorIndicesVorpex3>(mensajes);
  TGlobs& g = *s.globs_;
  if (a.nCronicas > 0) g.NCronicasSim = a.nCronicas;
  g.setProcAlerta(
      [conProgreso](const std::string& t) { std::cerr << (conProgreso ? "\r\033[K" : "") << t << std::endl; });
  g.activarAlertas();
  TProgreso progreso;
  if (conProgreso) instalarProgreso(g, progreso);
  // After the room: its callbacks hold the monitors, which hold its
  // variables.
  std::unique_ptr<TManejadoresDeMonitores> monitores;
  if (!a.monitores.empty()) {
    monitores = TManejadoresDeMonitores::CargarManejadorDeMonitores(a.monitores, true, &s, mensajes);
    monitores->sala = &s;
    monitores->consola = consola;
    InstalarMonitores(g, *monitores);
  }

  // Both horizons before the optimisation: a simulation that cannot run
  // would otherwise be refused only after it.
  g.chequearParaCorrer(true);
  g.chequearParaCorrer(false);

  // Results that cannot fit are refused before the optimisation's time is
  // spent.
  s.exigirEspacioAntesDeCorrer();
  TResultadosCorrida r;
  // The folder is held from the optimisation to the simulation's summary,
  // the cost function's save between them included.
  std::shared_ptr<TCerrojoCarpeta> carpeta = s.tomarCarpetaDeResultados();
  auto t = Reloj::now();
  OptimizarSala(s, a.nHilos, a.nTareas, false);
  // A run that returns without reaching its finished state becomes an exception, so the simulation
  // never starts from an incomplete optimisation.
  if (g.estado != CES_OPTIMIZACION_TERMINADA)
    throw std::runtime_error("la optimización de " + a.sala + " terminó en el estado " + estadoSalaToString(g.estado));
  r.segundosOptimizacion = segundosDesde(t);
  // Without a state manager there is nothing to save or reload. The optimisation time is already
  // taken and the clock restarts further down, so neither reported time includes this step or the
  // deletion of old results.
  if (g.adminEstados) {
    g.adminEstados->GuardarEnArchivo(s.nombreArchivoCF("__principal__"));
    s.cargarCF(true);
  }
  s.borrarArchivosVorpex();
  t = Reloj::now();
  s.SimularSala(a.nHilos, a.nTareas);
  if (g.estado != CES_SIMULACION_TERMINADA)
    throw std::runtime_error("la simulación de " + a.sala + " terminó en el estado " + estadoSalaToString(g.estado));
  r.segundosSimulacion = segundosDesde(t);
  r.valorEsperado = s.costoEsperadoSim;
  r.VaR = s.VaRSim;
  r.CVaR = s.CVaRSim;
  // Gives up this function's hold on the folder before the files are listed and the templates
  // processed.
  carpeta.reset();
  r.archivos = archivosEscritosDesde(s.dirResultadosCorrida, desde);
  // A NaN or infinite figure fails the run here, before any template is processed.
  if (!std::isfinite(r.valorEsperado) || !std::isfinite(r.VaR) || !std::isfinite(r.CVaR))
    throw std::runtime_error("la simulación de " + a.sala + " dio un resultado que no es un número finito");
  if (!a.vorpex3.empty() && s.PlantillasVorpex3) {
    const bool html = a.vorpex3 == "html";
    const std::string escenario = g.escenarioActivo ? g.escenarioActivo->nombre : s.EscenarioActivo;
    for (const std::string& p : s.PlantillasVorpex3->getArchivosActivos()) {
      TSustituirVariablesPlantilla().ejecutarPlantilla(p, s, escenario, g.semilla_inicial_sim, html);
      // The name is rebuilt here and must stay in step with the one the post-processing gives its
      // workbook. With dirSala "/d/", room "red", template "tabla" and scenario "base", html gives
      // "/d/red_tabla_base.html". dirSala is joined as plain text, so it has to end in a
      // separator.
      const fs::path libro = s.dirSala + NombreBaseSinExtension(s.archiSala) + "_" + NombreBaseSinExtension(p) + "_" +
                             escenario + (html ? ".html" : ".xlsx");
      r.libros.push_back(fs::absolute(libro).string());
    }
  }
  return r;
}

int mainCorrerEscenario(int argc, const char* const* argv) {
  TArgumentosCorrida a;
  std::string error;
  if (!leerArgumentosCorrida(argc, argv, a, error)) {
    std::cerr << "zelbar: " << error << '\n' << kUso << std::endl;
    return 2;
  }
  const bool terminal = isatty(STDERR_FILENO) == 1;
  // Every message, the ones of things read or run without a room too.
  int64_t nAdvertencias = 0;
  const TSumideroAdvertencias mensajes = sumideroDelPrograma(std::cerr, terminal, nAdvertencias);
  // Its destructor prints the count on both the normal and the failed return. It first replaces
  // the process-wide sink, because that sink refers to nAdvertencias, a local of this function.
  // Being declared after the counter and the sink, it is destroyed before them.
  struct TCuenta {
    const int64_t& n;
    ~TCuenta() {
      fijarSumideroDelProceso({});
      std::cerr << "Advertencias: " << n << std::endl;
    }
  } cuenta{nAdvertencias};
  fijarSumideroDelProceso(mensajes);
  std::ostream& salida = std::cout;
  TResultadosCorrida r;
  try {
    r = correrEscenario(a, terminal, &mensajes, &salida);
  } catch (const std::exception& e) {
    // On a terminal the line break moves the message below a progress line that may have been left
    // unfinished.
    std::cerr << (terminal ? "\n" : "") << "zelbar: " << e.what() << std::endl;
    return 1;
  }
  auto fijo = [](double x, int p, int d) { return FloatToStrF(x, TFloatFormat::ffFixed, p, d); };
  salida << "CF_VE[MUSD]: " << fijo(r.valorEsperado, 12, 2) << '\n'
         << "CF_VaR(5%)[MUSD]: " << fijo(r.VaR, 12, 2) << '\n'
         << "CF_CVaR(5%)[MUSD]: " << fijo(r.CVaR, 12, 2) << '\n'
         << "Tiempo de optimización [s]: " << fijo(r.segundosOptimizacion, 8, 3) << '\n'
         << "Tiempo de simulación [s]: " << fijo(r.segundosSimulacion, 8, 3) << '\n';
  for (const std::string& f : r.archivos) salida << "Archivo: " << f << '\n';
  for (const std::string& f : r.libros) salida << "Libro: " << f << '\n';
  // Flushing before the test lets a write error that only appears on output, such as a full disk,
  // turn the exit status into 1.
  salida.flush();
  return salida ? 0 : 1;
}

}  // namespace zelbar
