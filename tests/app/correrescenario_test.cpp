// The bundled hydro-thermal example run by the program's command-line run
// (zelbar, as a child process, standard input closed) and by its pieces:
// the expected cost in the band a hand computation gives, the printed
// results and files, the archive rewritten byte for byte, the reservoir's
// water balance at every step, more inflow giving a lower expected cost, the
// chronicles' mean against the future cost at the start state; bad inputs
// refused with a clear message and a non-zero exit, never a hang.
#include "app/correrescenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "actors/hidroconembalse.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/archivosdecorrida.h"
#include "model/archivotexto.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "statespace/estados.h"

using namespace zelbar;
namespace fs = std::filesystem;

namespace {

const std::string kEjemplo = std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese";
const std::string kSistema = std::string(ZELBAR_EJEMPLOS) + "/sistema.ese";

std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void escribir(const std::string& ruta, const std::string& texto) { std::ofstream(ruta, std::ios::binary) << texto; }

std::string reemplazar(std::string texto, const std::string& de, const std::string& a) {
  const size_t p = texto.find(de);
  if (p == std::string::npos) throw std::runtime_error("no está en el ejemplo: " + de);
  return texto.replace(p, de.size(), a);
}

// A folder of its own for a test, and the results folder its scenarios get
// (the run folder beside the program's: the program and this test are built
// side by side), both removed at the end.
class Carpetas {
 public:
  explicit Carpetas(std::string nombre) : nombre_(std::move(nombre)) {
    std::string plantilla = (fs::temp_directory_path() / "zelbar_correr_XXXXXX").string();
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    dir = plantilla;
    resultadosPrograma = fs::path(ZELBAR_PROGRAMA).parent_path().parent_path() / "rundir" / nombre_;
    resultadosAqui = fs::path(getDir_RunDir()) / nombre_;
    limpiar();
  }
  ~Carpetas() {
    limpiar();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A copy of the example under this test's name, with text changes.
  std::string escenario(const std::vector<std::pair<std::string, std::string>>& cambios = {},
                        const std::string& ejemplo = kEjemplo) const {
    std::string t = leer(ejemplo);
    for (const auto& [de, a] : cambios) t = reemplazar(t, de, a);
    const std::string ruta = (dir / (nombre_ + ".ese")).string();
    escribir(ruta, t);
    // The base year of the example's fuel demand, beside the copy.
    const fs::path datos = fs::path(ejemplo).parent_path() / "gas_base.bin";
    if (fs::exists(datos)) fs::copy_file(datos, dir / datos.filename(), fs::copy_options::overwrite_existing);
    return ruta;
  }
  fs::path dir, resultadosPrograma, resultadosAqui;

 private:
  void limpiar() const {
    std::error_code ec;
    fs::remove_all(resultadosPrograma, ec);
    fs::remove_all(resultadosAqui, ec);
  }
  std::string nombre_;
};

struct TSalida {
  int estado = -1;  // exit status; -1 when killed
  std::string out, err;
  bool vencido = false;
};

// Runs the program with standard input closed, killing it after limite.
TSalida correrPrograma(const std::vector<std::string>& args, std::chrono::seconds limite = std::chrono::seconds(300)) {
  int po[2], pe[2];
  if (pipe(po) != 0 || pipe(pe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(STDIN_FILENO);
    dup2(po[1], STDOUT_FILENO);
    dup2(pe[1], STDERR_FILENO);
    close(po[0]), close(pe[0]), close(po[1]), close(pe[1]);
    std::vector<char*> argv;
    std::string exe = ZELBAR_PROGRAMA;
    argv.push_back(exe.data());
    std::vector<std::string> copia = args;
    for (std::string& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(po[1]), close(pe[1]);
  TSalida s;
  const auto fin = std::chrono::steady_clock::now() + limite;
  pollfd fds[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
  int abiertos = 2;
  char buf[4096];
  while (abiertos > 0) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (resta.count() <= 0) {
      s.vencido = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(resta.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --abiertos;
      } else {
        (i == 0 ? s.out : s.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

std::vector<std::string> lineas(const std::string& texto) {
  std::vector<std::string> r;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

double numeroTras(const std::string& linea, const std::string& etiqueta) {
  EXPECT_TRUE(linea.starts_with(etiqueta)) << linea;
  return std::stod(linea.substr(etiqueta.size()));
}

THidroConEmbalse& lago(TSalaDeJuego& s) {
  for (int32_t i = 0; i < s.gens->Count(); ++i)
    if (auto* h = dynamic_cast<THidroConEmbalse*>(s.gens->getItem(i))) return *h;
  throw std::runtime_error("el ejemplo no tiene lago");
}

}  // namespace

// The example's expected cost, MUSD, lies between two hand computations for
// its year (about 4.32 TWh of demand; weekly steps discounted at 10 % a
// year, on average by 0.953):
// - at least: the water can serve at most 1.17 TWh (250 m3/s on average and
//   the 2750 Hm3 stored above the lowest level, at the greatest head of
//   45 m and 0.9 efficiency), and every other MWh costs at least the base
//   plant's 40 USD: 3.15 TWh x 40 x 0.953 = 120;
// - at most (what the example plainly does better than): no water at all,
//   the three plants always available, in merit order: 324 x 0.953 = 309.
// The rest is the risk measures' order: the 5 % tail is at least the mean.
constexpr double kCostoEsperadoMinimo = 120.0;
constexpr double kCostoEsperadoMaximo = 309.0;

TEST(CorrerEscenario, ElEjemploPorElPrograma) {
  Carpetas c("ejemplo_programa");
  const TSalida s = correrPrograma({"sala=" + c.escenario()});
  ASSERT_FALSE(s.vencido);
  ASSERT_EQ(s.estado, 0) << s.err;
  const std::vector<std::string> l = lineas(s.out);
  ASSERT_GE(l.size(), 5u) << s.out;
  const std::regex cifra(R"(^[^:]+: +-?[0-9]+\.[0-9]{2}$)");
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(l[i], cifra)) << l[i];
  const double ve = numeroTras(l[0], "CF_VE[MUSD]: ");
  const double var = numeroTras(l[1], "CF_VaR(5%)[MUSD]: ");
  const double cvar = numeroTras(l[2], "CF_CVaR(5%)[MUSD]: ");
  EXPECT_GE(ve, kCostoEsperadoMinimo);
  EXPECT_LE(ve, kCostoEsperadoMaximo);
  EXPECT_GE(var, ve);
  EXPECT_GE(cvar, var);
  EXPECT_TRUE(l[3].starts_with("Tiempo de optimización [s]: ")) << l[3];
  EXPECT_TRUE(l[4].starts_with("Tiempo de simulación [s]: ")) << l[4];
  // The files: the cost function, the optres file, the results and the
  // chronicle costs, all in the scenario's results folder.
  std::string archivos;
  for (size_t i = 5; i < l.size(); ++i) {
    EXPECT_TRUE(l[i].starts_with("Archivo: " + c.resultadosPrograma.string() + "/")) << l[i];
    archivos += l[i] + "\n";
  }
  for (const char* f : {"CF_Base.bin", "optres_31x4_Base.xlt", "vorpex_31_Base_d00001a00050h0.xlt", "simcosto_"})
    EXPECT_NE(archivos.find(f), std::string::npos) << f << "\n" << archivos;
  EXPECT_TRUE(s.err.ends_with("Advertencias: 0\n")) << s.err;  // the example reads cleanly
}

// On several threads the program prints the same figures as on one, and the
// same files but one results file per task.
TEST(CorrerEscenario, VariosHilosDanLasMismasCifras) {
  Carpetas c("ejemplo_hilos");
  const TSalida uno = correrPrograma({"sala=" + c.escenario(), "ncronicas=10"});
  ASSERT_EQ(uno.estado, 0) << uno.err;
  const TSalida varios = correrPrograma({"sala=" + c.escenario(), "ncronicas=10", "nhilos=3", "ntareas=4"});
  ASSERT_EQ(varios.estado, 0) << varios.err;
  const std::vector<std::string> l1 = lineas(uno.out), lv = lineas(varios.out);
  ASSERT_GE(l1.size(), 3u);
  ASSERT_GE(lv.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lv[i], l1[i]);
  for (const char* f : {"vorpex_31_Base_d00001a00003h", "vorpex_31_Base_d00004a00006h", "vorpex_31_Base_d00007a00008h",
                        "vorpex_31_Base_d00009a00010h", "simcosto_31x10_Base"})
    EXPECT_NE(varios.out.find(f), std::string::npos) << f << "\n" << varios.out;
}

// A key deleted from the settings: the archive's ordered reading reports it
// and every key after it missing (they keep their defaults), and each of
// those lines as one that no request asked for. Every report reaches
// standard error and is counted on its last line; on a terminal too, where
// only the console lines give way to the progress line.
TEST(CorrerEscenario, LosInformesDeLecturaLleganYSeCuentan) {
  const std::string ejemplo = leer(kEjemplo);
  const std::string borrada = "    CAR_CVaR= 1;\n";
  const size_t desde = ejemplo.find(borrada), hasta = ejemplo.find("  <-TGlobs>;", desde);
  ASSERT_NE(desde, std::string::npos);
  ASSERT_NE(hasta, std::string::npos);
  const auto nClaves = std::count(ejemplo.begin() + static_cast<std::ptrdiff_t>(desde),
                                  ejemplo.begin() + static_cast<std::ptrdiff_t>(hasta), '\n');
  auto contar = [](const std::string& texto, const std::string& que) {
    std::ptrdiff_t n = 0;
    for (size_t p = texto.find(que); p != std::string::npos; p = texto.find(que, p + 1)) ++n;
    return n;
  };
  const std::string faltante = "No se encontró una definición para el campo: ";
  Carpetas c("ejemplo_faltante");
  const std::string sala = c.escenario({{borrada, ""}});

  const TSalida s = correrPrograma({"sala=" + sala, "ncronicas=2"});
  ASSERT_FALSE(s.vencido);
  ASSERT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(contar(s.err, faltante), nClaves) << s.err;
  EXPECT_NE(s.err.find(faltante + "CAR_CVaR tipo: "), std::string::npos) << s.err;
  EXPECT_EQ(contar(s.err, "Se leyó el campo: "), nClaves - 1) << s.err;
  EXPECT_NE(s.err.find("\nsim: 0, "), std::string::npos) << s.err;
  EXPECT_TRUE(s.err.ends_with("Advertencias: " + std::to_string(2 * nClaves - 1) + "\n")) << s.err;

  std::ostringstream err;
  int64_t n = 0;
  const TSumideroAdvertencias terminal = sumideroDelPrograma(err, true, n);
  correrEscenario({sala, "__principal__", 2}, false, &terminal);
  EXPECT_EQ(n, 2 * nClaves - 1);
  EXPECT_EQ(contar(err.str(), "\r\033[K" + faltante), nClaves) << err.str();
  EXPECT_EQ(err.str().find("sim: "), std::string::npos) << err.str();
}

// Read and written back, the examples are the same text: nothing is lost
// or changed by a round through the archive.
TEST(CorrerEscenario, ElEjemploSeReescribeIgual) {
  registrarClasesParaCorrer();
  for (const std::string& ejemplo : {kEjemplo, kSistema}) {
    SCOPED_TRACE(ejemplo);
    auto sala = TSalaDeJuego::cargarSala(0, ejemplo, "__principal__");
    Carpetas c("ejemplo_reescrito");
    const std::string copia = (c.dir / "reescrito.ese").string();
    TArchiTexto::CreateForWrite(copia, false, 0)->WriteCosa("sala", sala.get());
    EXPECT_EQ(leer(copia), leer(ejemplo));
  }
}

// The example with one plant of each class that commits units or has a
// discrete state, a battery bank valued at a set price, a biomass plant, a
// gas network with its fuel-fired plants and LNG terminal, a binational
// reservoir plant, the wind and photovoltaic farms on their hourly sources,
// and a neighbour node behind an arc with scheduled outages, a market of each
// kind, an import-and-return contract and a managed use runs to the end
// through the program, reading cleanly, and prints its costs in order.
TEST(CorrerEscenario, ElSistemaPorElPrograma) {
#if defined(__SANITIZE_THREAD__)
  // One thread, so nothing for ThreadSanitizer to find, and minutes under its
  // instrumentation: the address-sanitizer build runs it.
  GTEST_SKIP() << "un solo hilo";
#endif
  Carpetas c("sistema_programa");
  const TSalida s = correrPrograma({"sala=" + c.escenario({}, kSistema)});
  ASSERT_FALSE(s.vencido);
  ASSERT_EQ(s.estado, 0) << s.err;
  const std::vector<std::string> l = lineas(s.out);
  ASSERT_GE(l.size(), 3u) << s.out;
  const double ve = numeroTras(l[0], "CF_VE[MUSD]: ");
  const double var = numeroTras(l[1], "CF_VaR(5%)[MUSD]: ");
  const double cvar = numeroTras(l[2], "CF_CVaR(5%)[MUSD]: ");
  // The run's own figure, pinned: a change to any plant's step problem
  // moves it.
  EXPECT_NEAR(ve, 64.42, 0.005);
  EXPECT_GE(var, ve);
  EXPECT_GE(cvar, var);
  EXPECT_TRUE(s.err.ends_with("Advertencias: 0\n")) << s.err;
}

// Every simulated step keeps the reservoir's water: the volume at its end is
// the volume at its start plus the inflow, less losses, turbined and spilled
// water, and the next step starts there. The chronicles' mean total is
// compared with the future cost of the start state.
TEST(CorrerEscenario, BalanceDeAguaYCostoContraLaFuncion) {
  Carpetas c("ejemplo_balance");
  registrarClasesParaCorrer();
  auto sala = TSalaDeJuego::cargarSala(0, c.escenario(), "__principal__");
  TSalaDeJuego& s = *sala;
  TGlobs& g = *s.globs_;
  OptimizarSala(s, 0, -1, false);
  ASSERT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);
  g.NCronicasSim = 20;
  THidroConEmbalse& h = lago(s);
  int pasos = 0, fallas = 0;
  double xsAnterior = NAN, cfInicio = NAN;
  g.procSimFinPaso = [&](const TGlobs& gg) {
    ++pasos;
    const double balance = h.X + h.VAportePropio - h.VPerdidas - h.VTurbinado - h.Vertimiento;
    if (std::fabs(h.Xs - balance) > 1e-6 * (1.0 + h.Vmax)) ++fallas;
    if (gg.kPaso > 1 && std::fabs(h.X - xsAnterior) > 1e-9 * (1.0 + h.Vmax)) ++fallas;
    xsAnterior = h.Xs;
    if (gg.kPaso == 1) cfInicio = s.CF_AlInicioDelPaso;
  };
  const double media = s.Simular(0, false, 0, 0) * 1e6;
  EXPECT_EQ(pasos, 20 * g.NPasos);
  EXPECT_EQ(fallas, 0);
  // The optimisation's draws and the simulation's chronicles are different
  // samples of the same inflows: their costs agree only roughly.
  const double brecha = std::fabs(media - cfInicio) / cfInicio;
  std::cout << "media de las crónicas: " << media << " USD, costo futuro al inicio: " << cfInicio
            << " USD, brecha relativa: " << brecha << std::endl;
  EXPECT_LT(brecha, 0.25);
}

TEST(CorrerEscenario, MasAportesMenorCostoEsperado) {
  Carpetas seco("ejemplo_seco"), humedo("ejemplo_humedo");
  const TResultadosCorrida rs = correrEscenario({seco.escenario(), "__principal__", 20}, false);
  const TResultadosCorrida rh =
      correrEscenario({humedo.escenario({{"valorEsperado= 250;", "valorEsperado= 400;"}}), "__principal__", 20}, false);
  EXPECT_LT(rh.valorEsperado, rs.valorEsperado);
  EXPECT_GT(rh.valorEsperado, 0.0);
}

// Bad inputs: a clear message naming the culprit on standard error and a
// non-zero exit, quickly.
TEST(CorrerEscenario, EntradasMalasSeRechazan) {
  Carpetas c("ejemplo_malo");
  struct Caso {
    const char* nombre;
    std::vector<std::string> args;
    int estado;
    std::string mensaje;
  };
  const std::string bueno = c.escenario();
  const std::string roto = (c.dir / "roto.ese").string();
  {
    std::string t = leer(kEjemplo);
    t = reemplazar(t, "      PMax= 250;", "      PMax= 250");
    escribir(roto, t);
  }
  const std::string faltante = (c.dir / "no_existe.ese").string();
  const std::string sinSorteos = (c.dir / "sin_sorteos.ese").string();
  escribir(sinSorteos, reemplazar(leer(kEjemplo), "NCronicasOpt= 4;", "NCronicasOpt= 0;"));
  // The results folder of this scenario name cannot be made: a file holds
  // its place.
  const std::string bloqueado = (c.dir / "ejemplo_bloqueado.ese").string();
  escribir(bloqueado, leer(kEjemplo));
  const fs::path rundir = fs::path(ZELBAR_PROGRAMA).parent_path().parent_path() / "rundir";
  fs::create_directories(rundir);
  escribir((rundir / "ejemplo_bloqueado").string(), "ocupado");

  // "...ese" would put its results into the run folder's parent.
  const std::string sinNombre = (c.dir / "...ese").string();
  escribir(sinNombre, leer(kEjemplo));

  const Caso casos[] = {
      {"sin argumentos", {}, 2, "falta sala="},
      {"argumento desconocido", {"sala=" + bueno, "hilos=3"}, 2, "argumento desconocido: hilos=3"},
      {"sin valor", {"sala"}, 2, "argumento desconocido: sala"},
      {"cero crónicas", {"sala=" + bueno, "ncronicas=0"}, 2, "ncronicas tiene que ser un entero positivo: 0"},
      {"crónicas no numéricas", {"sala=" + bueno, "ncronicas=diez"}, 2, "ncronicas tiene que ser un entero positivo"},
      {"cero tareas", {"sala=" + bueno, "nhilos=2", "ntareas=0"}, 2, "ntareas tiene que ser -1"},
      {"hilos por debajo de -1", {"sala=" + bueno, "nhilos=-2"}, 2, "nhilos tiene que ser 0"},
      {"hilos no numéricos", {"sala=" + bueno, "nhilos=dos"}, 2, "nhilos tiene que ser 0"},
      {"archivo que falta", {"sala=" + faltante}, 1, faltante},
      {"archivo mal formado", {"sala=" + roto}, 1, roto},
      {"escenario desconocido", {"sala=" + bueno, "escenario=Nada"}, 1, "no se encuentra el escenario: Nada"},
      {"sorteos sin crónicas", {"sala=" + sinSorteos}, 1, "SortearOpt con NCronicasOpt = 0"},
      {"carpeta de resultados imposible", {"sala=" + bloqueado}, 1, "ejemplo_bloqueado"},
      {"nombre que no deja carpeta", {"sala=" + sinNombre}, 1, "el archivo de sala " + sinNombre},
      // Some 170 TB of results, refused before the optimisation.
      {"resultados que no caben en el disco",
       {"sala=" + bueno, "ncronicas=2147483647"},
       1,
       "los archivos de resultados de 2147483647 crónicas ocuparían unos "},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    const TSalida s = correrPrograma(k.args, std::chrono::seconds(60));
    EXPECT_FALSE(s.vencido);
    EXPECT_EQ(s.estado, k.estado) << s.err;
    EXPECT_NE(s.err.find(k.mensaje), std::string::npos) << s.err;
    EXPECT_EQ(s.out, "");
  }
  std::error_code ec;
  fs::remove(rundir / "ejemplo_bloqueado", ec);

  // Another scenario file of the same base name is running into the folder.
  fs::create_directories(c.resultadosPrograma);
  TCerrojoCarpeta otra(c.resultadosPrograma.string(), "/otra/carpeta/Ejemplo_Malo.ese");
  const TSalida s = correrPrograma({"sala=" + bueno}, std::chrono::seconds(60));
  EXPECT_EQ(s.estado, 1) << s.err;
  EXPECT_NE(s.err.find("está en uso por otra corrida: /otra/carpeta/Ejemplo_Malo.ese"), std::string::npos) << s.err;
  EXPECT_EQ(s.out, "");
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(c.resultadosPrograma)) quedan.push_back(e.path().filename().string());
  EXPECT_EQ(quedan, std::vector<std::string>{kArchivoCerrojo});
}

// The example's monitors (examples/hidrotermico.mon): the console's line
// per chronicle before the usual results; the file monitor's owners, names,
// start message, one line per simulated step whose histogram counts (of the
// room's CPDirecto, hooked before the file although listed after it) add up
// to the steps simulated, and its end message; the results-file monitor's
// file beside it, one block per chronicle and the closing line.
TEST(CorrerEscenario, ElEjemploConSusMonitores) {
  Carpetas c("ejemplo_monitores");
  const std::string mon = std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.mon";
  const TSalida s = correrPrograma({"sala=" + c.escenario(), "monitores=" + mon, "ncronicas=3"});
  ASSERT_FALSE(s.vencido);
  ASSERT_EQ(s.estado, 0) << s.err;
  EXPECT_TRUE(s.err.ends_with("Advertencias: 0\n")) << s.err;
  const std::vector<std::string> l = lineas(s.out);
  ASSERT_GE(l.size(), 8u) << s.out;
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(l[i], std::regex(R"(Vol = -?\d\.\d+E[+-]\d+)"))) << l[i];
  EXPECT_TRUE(l[3].starts_with("CF_VE[MUSD]: ")) << l[3];
  const std::string archivo = (c.resultadosPrograma / "monitor_lago.xlt").string();
  const std::string vorpex = (c.resultadosPrograma / "monitor_lago_vorpex.xlt").string();
  for (const std::string& f : {archivo, vorpex}) EXPECT_NE(s.out.find("Archivo: " + f + "\n"), std::string::npos) << f;

  constexpr int kPasos = 52, kCronicas = 3;
  const std::vector<std::string> a = lineas(leer(archivo));
  ASSERT_EQ(a.size(), 2u + 1 + kPasos * kCronicas + 1);
  EXPECT_EQ(a[0], "Lago\tLago\tCostos\tCostos\tCostos\tCostos");
  EXPECT_EQ(a[1], "Vol\tCV_USD_MWh\tHistograma[1]\tHistograma[2]\tHistograma[3]\tHistograma[4]");
  EXPECT_EQ(a[2], "Inicio de la simulación");
  EXPECT_EQ(a.back(), "Fin de la simulación");
  std::vector<std::string> ultima;
  std::istringstream in(a[a.size() - 2]);
  for (std::string celda; std::getline(in, celda, '\t');) ultima.push_back(celda);
  ASSERT_EQ(ultima.size(), 6u);
  int suma = 0;
  for (size_t k = 2; k < 6; ++k) suma += std::stoi(ultima[k]);
  EXPECT_EQ(suma, kPasos * kCronicas);

  const std::vector<std::string> v = lineas(leer(vorpex));
  ASSERT_GT(v.size(), 20u);
  EXPECT_TRUE(v[0].starts_with("Versión del simulador:\t")) << v[0];
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const std::string& x) { return x.starts_with("CRONICA:\t"); }),
            kCronicas);
  EXPECT_TRUE(v.back().starts_with("Fin simulación:\t")) << v.back();
}

// The chart monitor without windows (the example's own and one of two
// series): a message naming it, and the run's costs as without monitors.
TEST(CorrerEscenario, ElMonitorGraficoSinVentanaSoloAvisa) {
  Carpetas c("ejemplo_grafico");
  const std::string sala = c.escenario();
  const std::string costos = (c.resultadosPrograma / "simcosto_31x3_Base.xlt").string();
  const TSalida sin = correrPrograma({"sala=" + sala, "ncronicas=3"});
  ASSERT_EQ(sin.estado, 0) << sin.err;
  const std::string esperado = leer(costos);
  fs::remove_all(c.resultadosPrograma);
  for (const std::string& mon :
       {std::string(ZELBAR_TEST_DATA) + "/app/grafico.mon", std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.mon"}) {
    SCOPED_TRACE(mon);
    const TSalida s = correrPrograma({"sala=" + sala, "monitores=" + mon, "ncronicas=3"});
    ASSERT_EQ(s.estado, 0) << s.err;
    const std::string nombre = mon.ends_with("grafico.mon") ? "GraficoLago" : "GraficoVolumen";
    EXPECT_NE(s.err.find("No hay ventana donde dibujar el monitor gráfico.\rEn el monitor " + nombre + "."),
              std::string::npos)
        << s.err;
    EXPECT_EQ(leer(costos), esperado);
    fs::remove_all(c.resultadosPrograma);
  }
}

// A definitions file that is missing or cannot be read stops the run before
// it starts; a variable it cannot find is an alert, and the run goes on
// without that monitor; a results-file monitor whose folder is missing
// stops the simulation with its message.
TEST(CorrerEscenario, MonitoresQueFallan) {
  Carpetas c("ejemplo_monitores_malos");
  const std::string bueno = c.escenario();
  const std::string ejemplo = leer(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.mon");
  auto variante = [&c, &ejemplo](const std::string& nombre, const std::string& de, const std::string& a) {
    const std::string ruta = (c.dir / nombre).string();
    escribir(ruta, reemplazar(ejemplo, de, a));
    return ruta;
  };
  const std::string faltante = (c.dir / "no_existe.mon").string();
  struct Caso {
    const char* nombre;
    std::string mon;
    int estado;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"archivo que falta", faltante, 1,
       "TManejadoresDeMonitores.CargarManejadorDeMonitores: no se encuentra el archivo " + faltante},
      {"evento desconocido", variante("evento.mon", "cadena= Sim_FinCronica;", "cadena= Sim_FinDeCronica;"), 1,
       "Evento no registrado: Sim_FinDeCronica"},
      {"variable que falta", variante("variable.mon", "nombreVar= CV_USD_MWh;", "nombreVar= CV;"), 0,
       "Se Encontraron Los Siguientes Errores:\rNo se encuentra la variable CV en el actor THidroConEmbalse, Lago."},
      {"carpeta que falta", variante("carpeta.mon", "filename= monitor_lago_vorpex.xlt;", "filename= no/hay.xlt;"), 1,
       "Falló en: TMonVorpex.AbrirArchiv: " + (c.resultadosPrograma / "no/hay.xlt").string() +
           "\rVerifique que exista la carpeta destino."},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    const TSalida s = correrPrograma({"sala=" + bueno, "monitores=" + k.mon, "ncronicas=2"}, std::chrono::seconds(60));
    EXPECT_FALSE(s.vencido);
    EXPECT_EQ(s.estado, k.estado) << s.err;
    EXPECT_NE(s.err.find(k.mensaje), std::string::npos) << s.err;
  }
}

// An active results template beside the scenario is filled after the
// simulation and listed with the run's files; a template naming a variable
// that does not exist fails the run with that message, after the
// simulation's own files are written.
TEST(CorrerEscenario, ElEjemploConUnaPlantillaDeResultados) {
  Carpetas c("hidrotermico");
  // The example's template, resumen.txt, is active.
  const std::string sala = c.escenario();
  const std::string plantilla = (c.dir / "resumen.txt").string();
  fs::copy_file(std::string(ZELBAR_EJEMPLOS) + "/resumen.txt", plantilla);
  const std::string carpeta = c.resultadosPrograma.string() + "/";
  const std::string copia = carpeta + "hidrotermico_Base_resumen.txt";

  const TSalida s = correrPrograma({"sala=" + sala, "ncronicas=3"});
  ASSERT_EQ(s.estado, 0) << s.err;
  EXPECT_TRUE(s.err.ends_with("Advertencias: 0\n")) << s.err;
  EXPECT_NE(s.out.find("Archivo: " + copia + "\n"), std::string::npos) << s.out;
  const std::vector<std::string> l = lineas(leer(copia));
  ASSERT_EQ(l.size(), lineas(leer(plantilla)).size());
  EXPECT_EQ(l[1], "// Corrida: " + carpeta);
  EXPECT_EQ(l[2], "// Escenario Base, semilla 31, 3 crónicas");
  EXPECT_EQ(l[3], "// Período: 2021-01-01 a 2022-01-01");
  EXPECT_TRUE(l[4].starts_with("// Semanas del año: 52; tasa semanal: 1.00182")) << l[4];
  EXPECT_EQ(l[6], carpeta + "vorpex_31_Base_d*.xlt");
  EXPECT_EQ(l[9], "2021-01-01");

  escribir(plantilla, "{$carpetaCorrida}\n{$noDefinida}\n");
  fs::remove_all(c.resultadosPrograma);
  const TSalida mala = correrPrograma({"sala=" + sala, "ncronicas=3"});
  EXPECT_EQ(mala.estado, 1);
  EXPECT_NE(mala.err.find("zelbar: No encontré definición para la variable: noDefinida\n"), std::string::npos)
      << mala.err;
  for (const char* f : {"vorpex_31_Base_d00001a00003h0.xlt", "simcosto_31x3_Base.xlt"})
    EXPECT_TRUE(fs::exists(c.resultadosPrograma / f)) << f;
}

// Nonsense in the example, each refused before the first step with exit 1,
// a message naming the culprit (thing, card date and key, or file, line and
// key) and no cost function written; its fault in the comment.
TEST(CorrerEscenario, DatosSinSentidoSeRechazanAntesDelPrimerPaso) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::string, std::string>> cambios;
    std::vector<std::string> mensaje;  // each part in the message
  };
  const std::string base = "TGTer_Basico, TBase, ficha del 2021-01-01: ";
  const std::string lago = "THidroConEmbalse, Lago, ficha del 2021-01-01: ";
  const Caso casos[] = {
      // Names nothing assigned evaluate as 0.
      {"PMax NaN", {{"PMax= 250;", "PMax= NaN;"}}, {"Campo: PMax = NaN (archivo: ", "línea: 114): \"NaN\" no es"}},
      {"hIni inf", {{"hIni= 45;", "hIni= inf;"}}, {"Campo: hIni = inf (archivo: ", "línea: 322)"}},
      {"caudal medio NaN", {{"valorEsperado= 250;", "valorEsperado= NaN;"}}, {"Campo: valorEsperado = NaN"}},
      {"tasa NaN", {{"tasaDeActualizacion= 0.1;", "tasaDeActualizacion= nan;"}}, {"Campo: tasaDeActualizacion = nan"}},
      // Finite numbers out of their ranges.
      {"PMax 1e308", {{"PMax= 250;", "PMax= 1e308;"}}, {base + "\"PMax\" = 1E+308 no es un número finito"}},
      {"PMax negativa", {{"PMax= 250;", "PMax= -250;"}}, {base + "\"PMax\" = -250 no puede ser negativo"}},
      {"disponibilidad 2", {{"disp= 0.95;", "disp= 2.0;"}}, {base + "\"disp\" = 2 debe estar entre 0 y 1"}},
      {"caudal de turbina negativo",
       {{"Qmax_Turb= 800;", "Qmax_Turb= -800;"}},
       {lago + "\"Qmax_Turb\" = -800 no puede ser negativo"}},
      {"aporte medio negativo",
       {{"valorEsperado= 250;", "valorEsperado= -250;"}},
       {"TFuenteWeibull, Aportes, ficha del 2021-01-01: \"valorEsperado\" = -250 no puede ser negativo"}},
      {"cota inicial fuera del lago",
       {{"hIni= 45;", "hIni= 1000;"}},
       {lago + "la cota inicial \"hIni\" = 1000 está fuera de [\"hmin\", \"hmax\"] = [30, 50]"}},
      {"tasa negativa",
       {{"tasaDeActualizacion= 0.1;", "tasaDeActualizacion= -0.1;"}},
       {"\"tasaDeActualizacion\" = -0.1 no puede ser negativo"}},
      {"falla de profundidad 2",
       {{"falla_profundidad= [2| 0.0500000000", "falla_profundidad= [2| 2"}},
       {"TDemanda01, Demanda: \"falla_profundidad[1]\" = 2 debe estar entre 0 y 1"}},
      // The horizon.
      {"termina antes de empezar",
       {{"fechaFinSim= 2022-01-01;", "fechaFinSim= 2020-01-01;"}},
       {"\"fechaIniSim\" = 2021-01-01 a \"fechaFinSim\" = 2020-01-01 tiene -52 pasos"}},
      {"ningún paso", {{"fechaFinSim= 2022-01-01;", "fechaFinSim= 2021-01-01;"}}, {"tiene 0 pasos"}},
      {"resultados desde el fin",
       {{"fechaGuardaSim= 2021-01-01;", "fechaGuardaSim= 2023-01-01;"}},
       {"\"fechaGuardaSim\" = 2023-01-01 no es anterior a \"fechaFinSim\" = 2022-01-01"}},
      {"fecha que no existe",
       {{"fechaFinSim= 2022-01-01;", "fechaFinSim= 2021-13-45;"}},
       {"Campo: fechaFinSim = 2021-13-45 (archivo: ", "línea: 17): \"2021-13-45\" no es una fecha válida"}},
      // Lists and names.
      {"lista de 40 con 4",
       {{"    n= 4;", "    n= 40;"}},
       {"La lista gens dice tener n= 40 elementos y tiene 4", "línea: 57"}},
      {"escenario sin nombre",
       {{"      nombre= Base;\n      capasActivas", "      nombre= ;\n      capasActivas"}},
       {"el escenario activo no tiene nombre"}},
      // Arrays: the element or the count, with file, line and key.
      {"poste NaN",
       {{"durpos= [2| 40.0000000000,", "durpos= [2| NaN,"}},
       {"Campo: durpos = [2| NaN, 128.0000000000] (archivo: ", "línea: 21): ", "elemento número: 1"}},
      {"cuenta de postes",
       {{"durpos= [2| 40.0000000000,", "durpos= [3| 40.0000000000,"}},
       {"Campo: durpos = [3| ", "línea: 21): ", "Imposible encontrar la coma que marca el fin del elemento número: 2"}},
      {"demanda horaria NaN",
       {{"PotDiaHabil= [24| 428.0000000000,", "PotDiaHabil= [24| nan,"}},
       {"Campo: PotDiaHabil = [24| nan,", "línea: 471): ", "elemento número: 1"}},
      // Unit counts: one drawn at every step, or an array header that
      // claims two thousand million.
      {"unidades sin fin",
       {{"nUnidades_Instaladas= [1| 1];", "nUnidades_Instaladas= [1| 2000000000];"}},
       {"\"nUnidades_Instaladas\" = 2000000000 supera 100000 unidades"}},
      {"cuenta de unidades absurda",
       {{"nUnidades_Instaladas= [1| 1];", "nUnidades_Instaladas= [2000000000| 1];"}},
       {"Campo: nUnidades_Instaladas = [2000000000| 1] (archivo: ", "línea: 74)"}},
      // The version line.
      {"VERSION=abc", {{"VERSION=170\n", "VERSION=abc\n"}}, {".ese, línea 1: VERSION=abc no es una versión"}},
      {"VERSION=-5", {{"VERSION=170\n", "VERSION=-5\n"}}, {".ese, línea 1: VERSION=-5 no es una versión"}},
      {"sin VERSION", {{"VERSION=170\n", ""}}, {".ese no empieza con la línea VERSION=<n> (línea 1: \"sala="}},
      // A reference to nothing: each one named, and where the list went.
      {"referencia sin resolver",
       {{"nodo= <TNodo.Nodo>;", "nodo= <TNodo.Otro>;"}},
       {"errRefs.txt: TGTer_Basico, TBase (clave nodo) busca <TNodo.Otro>"}},
  };
  int i = 0;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    Carpetas c("ejemplo_sin_sentido" + std::to_string(i++));
    const TSalida s = correrPrograma({"sala=" + c.escenario(k.cambios), "ncronicas=2"}, std::chrono::seconds(60));
    EXPECT_FALSE(s.vencido);
    EXPECT_EQ(s.estado, 1) << s.err;
    EXPECT_EQ(s.out, "");
    for (const std::string& m : k.mensaje) EXPECT_NE(s.err.find(m), std::string::npos) << m << "\n" << s.err;
    EXPECT_FALSE(fs::exists(c.resultadosPrograma / "CF_Base.bin"));
    if (std::string(k.nombre) == "referencia sin resolver") {
      EXPECT_NE(s.err.find((c.dir / "errRefs.txt").string()), std::string::npos) << s.err;
    }
  }
}

// Suspicious but allowed, a negative cost or demand runs and is warned once,
// naming the thing and the card.
TEST(CorrerEscenario, CostoODemandaNegativosSeAdviertenUnaVez) {
  const struct {
    std::pair<std::string, std::string> cambio;
    std::string aviso;
  } casos[] = {
      {{"cv= 40;", "cv= -40;"}, "TGTer_Basico.PrepararFichas: TGTer_Basico, TBase, ficha del 2021-01-01: \"cv\" = -40"},
      {{"PotDiaHabil= [24| 428.0000000000, 428.0000000000,", "PotDiaHabil= [24| -428.0000000000, -428.0000000000,"},
       "TDemanda01.PrepararFichas: TDemanda01, Demanda, ficha del 2021-01-01: \"PotDiaHabil[1]\" = -428 es negativo"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.aviso);
    Carpetas c("ejemplo_negativo");
    const TSalida s = correrPrograma({"sala=" + c.escenario({k.cambio}), "ncronicas=2"});
    EXPECT_EQ(s.estado, 0) << s.err;
    const size_t p = s.err.find(k.aviso);
    EXPECT_NE(p, std::string::npos) << s.err;
    EXPECT_EQ(s.err.find(k.aviso, p + 1), std::string::npos) << s.err;  // once
  }
}

// Files the scenario names that fail: the message names the file as written.
TEST(CorrerEscenario, ArchivosQueFallanSeNombranComoSeEscribieron) {
  Carpetas c("ejemplo_archivos_malos");
  escribir((c.dir / "malo.bin").string(), "no es una función de costo futuro");
  const struct {
    std::pair<std::string, std::string> cambio;
    std::string mensaje;
  } casos[] = {
      {{"archi_CF= ;", "archi_CF= malo.bin;"},
       "cargarCF: Error en el archivo de costo futuro " + (c.dir / "malo.bin").string()},
      {{"archi_CF= ;", "archi_CF= falta.bin;"},
       "cargarCF: no se encuentra el archivo " + (c.dir / "falta.bin").string()},
      {{"archivoCFaux= ;", "archivoCFaux= /no/existe/cfaux.bin;"}, "archivoCFaux /no/existe/cfaux.bin (buscado como "},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.mensaje);
    const TSalida s = correrPrograma({"sala=" + c.escenario({k.cambio}), "ncronicas=2"});
    EXPECT_EQ(s.estado, 1) << s.err;
    EXPECT_EQ(s.out, "");
    EXPECT_NE(s.err.find(k.mensaje), std::string::npos) << s.err;
  }
}
