// Monitors on a small daily room made in code (node N, demand D, plant T;
// CPDirecto is 1 USD at every step): definitions read from .mon texts, the
// preparation's messages and order, the four kinds' outputs through real
// simulations, and the results-file monitor's file read by the results
// file's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/monitors/manejadoresdemonitores.h"
#include "engine/monitors/monitorarchivo.h"
#include "engine/monitors/referenciamonarchivo.h"
#include "engine/monitors/referenciamonhistograma.h"
#include "engine/monitors/referenciamonitorconsola.h"
#include "engine/monitors/referenciamonvorpex.h"
#include "model/vardefs.h"
#include "sources/fuenteconstante.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

using prueba::celdas;
using prueba::lineas;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;

// --- .mon texts ---------------------------------------------------------------

struct TPar {
  // The number that goes out as refProc, which picks one of the monitor kind's numbered
  // procedures, while evento names the moment of the run that calls it. For example {4, "Sim_Fin"}
  // runs procedure 4 when the simulation ends.
  int proc;
  std::string evento;
};
// Names one variable by its owner's name, the owner's class and the variable itself. The class
// counts in the lookup as much as the name, because a node and a source may both be called N.
struct TVar {
  std::string cosa, clase, var;
};

// Writes the fields common to the four kinds and leaves the object open. The caller must add its
// kind's own fields and then the closing tag of the same class, or the text is not a whole object.
// The count nEventos comes from pares.size(), so it cannot disagree with the pairs written below
// it.
std::string cabeza(const std::string& clase, const std::string& nombre, const std::vector<TPar>& pares,
                   bool enabled = true) {
  std::string t = ":= <+" + clase +
                  ">\ncapa= 0;\nnb_nid= 0;\nnb_nid_version= 0;\nnb_flg_nubeseable= 0;\nnombre= " + nombre +
                  ";\nenabled= " + (enabled ? "1" : "0") + ";\nnEventos= " + std::to_string(pares.size()) + ";\n";
  for (const TPar& p : pares) t += "refProc= " + std::to_string(p.proc) + ";\ncadena= " + p.evento + ";\n";
  return t;
}
// The key depends on where the definition goes: ":" for an element of a list, "defVar" for the
// single variable of a histogram or a console monitor.
std::string defVar(const std::string& clave, const TVar& v) {
  return clave + "= <+TReferenciaDefVar>\ncapa= 0;\nnombreCosa= " + v.cosa + ";\nclaseCosa= " + v.clase +
         ";\nnombreVar= " + v.var + ";\n<-TReferenciaDefVar>;\n";
}
std::string defVars(const std::vector<TVar>& vs) {
  std::string t = "defVars= <+TListaDeCosas>\ncapa= 0;\nn= " + std::to_string(vs.size()) + ";\n";
  for (const TVar& v : vs) t += defVar(":", v);
  return t + "<-TListaDeCosas>;\n";
}
// The limits are passed as the text of the array, count first: "[1| 0.5]" is one limit and so two
// bins, and "[0| ]" is no limit and so a single bin.
std::string histograma(const std::string& nombre, const std::vector<TPar>& pares, const TVar& v,
                       const std::string& intervalos, bool enabled = true) {
  return cabeza("TReferenciaMonHistograma", nombre, pares, enabled) + defVar("defVar", v) +
         "intervalos= " + intervalos + ";\n<-TReferenciaMonHistograma>;\n";
}
std::string consola(const std::string& nombre, const std::vector<TPar>& pares, const TVar& v) {
  return cabeza("TReferenciaMonConsola", nombre, pares) + defVar("defVar", v) + "<-TReferenciaMonConsola>;\n";
}
// The 13 pairs of messages: those given, then "Sim_InicioPaso" with none.
std::string archivo(const std::string& nombre, const std::vector<TPar>& pares, const std::vector<TVar>& vs,
                    const std::string& filename, std::vector<std::pair<std::string, std::string>> mensajes = {}) {
  std::string t = cabeza("TReferenciaMonArchivo", nombre, pares) + defVars(vs) + "filename= " + filename + ";\n";
  // Works on the function's own copy of the list. A shorter list is padded up to 13 pairs, and one
  // longer than 13 would lose its tail without notice.
  mensajes.resize(13, {"Sim_InicioPaso", ""});
  for (const auto& [e, m] : mensajes) t += "evento= " + e + ";\nmensaje= " + m + ";\n";
  return t + "<-TReferenciaMonArchivo>;\n";
}
// The room is written as a reference by name, so passing a name other than the loaded room's, such
// as "otra", gives a monitor whose room cannot be found at preparation.
std::string vorpex(const std::string& nombre, const std::vector<TPar>& pares, const std::vector<TVar>& vs,
                   const std::string& filename, const std::string& sala = "sala") {
  return cabeza("TReferenciaMonVorpex", nombre, pares) + defVars(vs) + "filename= " + filename +
         ";\nsala= <TSalaDeJuego." + sala + ">;\n<-TReferenciaMonVorpex>;\n";
}
// Wraps the references in a manager whose list count is taken from refs.size(). The version on the
// first line decides whether old variable names are converted on reading: the default 170 suits
// the tests that use current names, and 18 is passed to exercise the conversion.
std::string mon(const std::vector<std::string>& refs, int version = 170) {
  std::string t = "VERSION=" + std::to_string(version) +
                  "\nmanejadorMonitores= <+TManejadoresDeMonitores>\ncapa= 0;\nsala= <TSalaDeJuego.sala>;\n"
                  "referenciasMonitores= <+TListaDeCosasConNombre>\nNombre= Referencias Monitores;\ncapa= 0;\nn= " +
                  std::to_string(refs.size()) + ";\n";
  for (const std::string& r : refs) t += r;
  return t + "<-TListaDeCosasConNombre>;\n<-TManejadoresDeMonitores>;\n";
}

const TVar kCPDirecto{"sala", "TSalaDeJuego", "CPDirecto"};
const TVar kCdpT{"T", "TTermicaDespacho", "cdp"};

// Swallows what is written to it.
class TNulo : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Gives each test its own temporary folder, room, console buffer and list of alerts. A test either
// installs the manager and lets Simular prepare and run it, or loads it uninstalled and drives
// publicar, preparar and EjecutarEvento by hand.
class MonitoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    s = prueba::salaDeSimulacion(tmp.ruta.string(), kPasos, kCronicas);
    // A constant zero future-cost function that spans the kPasos steps, so a simulation can run
    // without an optimisation before it. One shorter than the run would make the simulation refuse
    // to start.
    s->globs_->adminEstados = prueba::cfConstante(kPasos, 0.0);
    s->globs_->setProcAlerta([this](const std::string& t) { alertas.push_back(t); });
    s->globs_->activarAlertas();
  }
  // The manager of a .mon text, its console into consola, hooked to the room.
  std::unique_ptr<TManejadoresDeMonitores> cargar(const std::string& texto, bool sinConversiones = true,
                                                  bool instalar = true) {
    // Every call overwrites the same m.mon, so a test may load several managers in turn. Their
    // console output still adds up in the one consolaOut.
    escribirArchivo(tmp / "m.mon", texto);
    auto m = TManejadoresDeMonitores::CargarManejadorDeMonitores(tmp / "m.mon", sinConversiones, s.get());
    m->consola = &consolaOut;
    // Installing ties the manager to the room's globals, so it has to outlive any run made while
    // it is installed. Callers therefore keep the returned pointer even when they do not use it
    // again.
    if (instalar) InstalarMonitores(*s->globs_, *m);
    return m;
  }
  // Every room's thing published, as a simulation's preparation leaves it.
  void publicar() {
    // Covers the room and its actors only. A test that adds a source must publish that source
    // itself, after each call to this one.
    s->PublicarVariables();
    for (TActor* a : s->listaDeActores.items()) a->PublicarVariables();
  }
  // Turns a preparation's EMonitorException into its text, with "" meaning that nothing failed.
  // Only that type is caught: an unregistered procedure number raises another error, which goes
  // through to the test.
  std::string preparar(TManejadoresDeMonitores& m, int32_t modo) {
    try {
      m.PrepararMonitores(modo);
    } catch (const EMonitorException& e) {
      return e.what();
    }
    return "";
  }
  // Counts hooked procedures, not monitors: a monitor with pairs on two events adds 2.
  size_t enganchados(const TManejadoresDeMonitores& m) const {
    size_t n = 0;
    for (const auto& l : m.listasEventos) n += l.size();
    return n;
  }

  // Four steps by three chronicles make 12 step ends, the figure behind the line and count totals
  // checked below.
  static constexpr int32_t kPasos = 4, kCronicas = 3;
  CarpetaTemporal tmp;
  std::unique_ptr<TSalaDeJuego> s;
  std::ostringstream consolaOut;
  std::vector<std::string> alertas;
};

// --- Events and pairs ----------------------------------------------------------

TEST(EventosOptSim, NombresTiposYOrdenDePares) {
  // The position in this list is the event's numeric value, so the order is part of what is
  // tested: Sim_Inicio must be 7, for example, because messages and event lists are indexed by
  // that value.
  const std::vector<std::string> nombres = {"Opt_Inicio",
                                            "Opt_InicioCalculosEtapa",
                                            "Opt_InicioCronicaSorteos",
                                            "Opt_PrepararPaso_ps",
                                            "Opt_FinCronicaSorteos",
                                            "Opt_FinCalculosEtapa",
                                            "Opt_Fin",
                                            "Sim_Inicio",
                                            "Sim_InicioCronica",
                                            "Sim_InicioPaso",
                                            "Sim_FinPaso",
                                            "Sim_FinCronica",
                                            "Sim_Fin"};
  for (int i = 0; i < 13; ++i) {
    const auto e = static_cast<TEventoOptSim>(i);
    EXPECT_EQ(TEventoOptSimToString(e), nombres[static_cast<size_t>(i)]);
    EXPECT_EQ(StringToTEventoOptSim(nombres[static_cast<size_t>(i)]), e);
    // Values 0 to 6 belong to the optimisation and give 2, values 7 to 12 belong to the simulation
    // and give 1. The first value past the end, 13, gives -1 instead of an error.
    EXPECT_EQ(tipoEventoOptSim(e), i < 7 ? 2 : 1);
  }
  EXPECT_EQ(tipoEventoOptSim(static_cast<TEventoOptSim>(13)), -1);
  // Names must match exactly: a different case, the enumerator's own spelling with its E_ prefix
  // and an empty text are all refused, and the error repeats the text received.
  for (const char* malo : {"sim_inicio", "E_Sim_Inicio", ""}) {
    try {
      StringToTEventoOptSim(malo);
      ADD_FAILURE() << malo;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Evento no registrado: ") + malo);
    }
  }
  // The order is that of the procedure numbers, with each event travelling with its number: 8, 1,
  // 2 come back as 1, 2, 8.
  const TDAOfEventoProc ordenados = SortTDAOfEventoByProc({{E_Sim_FinPaso, 8}, {E_Sim_Inicio, 1}, {E_Sim_Inicio, 2}});
  ASSERT_EQ(ordenados.size(), 3u);
  const TEventoProc esperados[] = {{E_Sim_Inicio, 1}, {E_Sim_Inicio, 2}, {E_Sim_FinPaso, 8}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ordenados[i].evento, esperados[i].evento) << i;
    EXPECT_EQ(ordenados[i].idProc, esperados[i].idProc) << i;
  }
}

// --- The kinds' monitors on one variable -------------------------------------------

TEST(MonHistograma, BinsPorTabla) {
  TCosaConNombre duenio(0, "x");
  NReal x = 0.0;
  // The definition is bound to the variable x itself, so assigning x below is enough to change
  // what the next Acumular reads.
  auto v = std::make_shared<TVarDef_NR>(&duenio, "x", "", 12, 1, x);
  struct TCaso {
    TDAofNReal limites;
    std::vector<NReal> valores;
    TDAofNInt conteos;
  };
  const NReal nan = std::numeric_limits<NReal>::quiet_NaN();
  // A limit belongs to the bin above it. With limits 0 and 10, -5 falls in the first bin, 0 and
  // 9.99 in the second, 10 and 1e300 in the third, and 1.7e308 is not counted, which gives {1, 2,
  // 2}. Without limits there is one bin, and it takes the three ordinary values but not 1.7e308,
  // NaN or infinity.
  const TCaso casos[] = {
      {{0.0, 10.0}, {-5.0, 0.0, 9.99, 10.0, 1e300, 1.7e308}, {1, 2, 2}},
      {{}, {-1e300, 0.0, 1e300, 1.7e308, nan, std::numeric_limits<NReal>::infinity()}, {3}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.limites.size());
    // Handed over empty and owned by the caller. The monitor keeps a reference to it and gives it
    // one entry more than there are limits, so it has to live as long as the monitor does.
    TDAofNInt conteos;
    TMonHistograma h(v, c.limites, conteos);
    for (NReal y : c.valores) {
      x = y;
      h.Acumular();
    }
    EXPECT_EQ(conteos, c.conteos);
  }
}

TEST(MonConsola, UnaLineaNombreIgualValor) {
  TCosaConNombre duenio(0, "x");
  NReal x = 1234.5;
  auto v = std::make_shared<TVarDef_NR>(&duenio, "Vol", "", 6, 1, x);
  std::ostringstream o;
  TMonConsola m(v, &o);
  m.Escribir();
  // The second call must show the new value: the monitor reads the variable at each write and
  // keeps no copy from its construction.
  x = -2.0;
  m.Escribir();
  EXPECT_EQ(o.str(), "Vol = 1.23450E+3\nVol = -2.00000E+0\n");
  TMonConsola nulo(v, nullptr);
  nulo.Escribir();  // writes nowhere
}

TEST(Monitores, ProcedimientosQueNoExisten) {
  TCosaConNombre duenio(0, "x");
  NReal x = 0.0;
  auto v = std::make_shared<TVarDef_NR>(&duenio, "x", "", 6, 1, x);
  TDAofNInt conteos;
  TMonHistograma h(v, {}, conteos);
  TMonConsola c(v, nullptr);
  // Building a file monitor opens nothing. The file is opened by one of its procedures, which is
  // why this name can be used here without leaving a file behind.
  TMonArchivo a({v}, "no_se_abre.xlt", {});
  auto sala = prueba::salaDeSimulacion("/nada", 1, 1);
  TMonVorpex vx({v}, "no_se_abre.xlt", *sala);
  struct TCaso {
    TMonitores* m;
    int32_t n;
    const char* mensaje;
  };
  // Each number lies outside what its kind offers, 0 for the histogram and one too high for the
  // others. The error ends with the number joined directly to the class name, so 2 on the console
  // reads TMonConsola2.
  const TCaso casos[] = {
      {&c, 2, "Metodo no registrado para TMonConsola2"},
      {&h, 0, "Metodo no registrado para TMonHistograma0"},
      {&a, 16, "TMonArchivo.resolverRefProc: Metodo no registrado para TMonArchivo16"},
      {&vx, 5, "TMonVorpex.resolverRefProc: Metodo no registrado para TMonVorpex5"},
  };
  for (const TCaso& k : casos) {
    try {
      k.m->resolverRefProc(k.n);
      ADD_FAILURE() << k.mensaje;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), k.mensaje);
    }
  }
  // For the file monitor the number of EscribirMsg depends on the event, because each event has
  // its own message: 14 for the end of the optimisation, 2 for the start of the simulation. An
  // event without a message procedure throws, as Opt_PrepararPaso_ps does below.
  EXPECT_EQ(a.darRefProc("EscribirMsg", E_Opt_Fin), 14);
  EXPECT_EQ(a.darRefProc("EscribirMsg", E_Sim_Inicio), 2);
  EXPECT_EQ(vx.darRefProc("EscribirPaso", E_Opt_Fin), 3);
  EXPECT_THROW(a.darRefProc("EscribirMsg", E_Opt_PrepararPaso_ps), std::runtime_error);
  // Written before it is opened: the error names the file.
  try {
    a.EscribirArchivo();
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_se_abre.xlt"), std::string::npos) << e.what();
  }
}

// --- Reading ------------------------------------------------------------------------

TEST_F(MonitoresTest, TrecePaResNombrandoSimInicioQuedaElUltimo) {
  std::vector<std::pair<std::string, std::string>> m;
  for (int k = 1; k <= 13; ++k) m.push_back({"Sim_Inicio", "m" + std::to_string(k)});
  auto man = cargar(mon({archivo("A", {{1, "Sim_Inicio"}}, {kCPDirecto}, "a.xlt", m)}), true, false);
  auto* r = dynamic_cast<TReferenciaMonArchivo*>(man->getReferencia(0));
  ASSERT_NE(r, nullptr);
  // Messages are stored under the event each pair names, not under the pair's position. All
  // thirteen pairs name Sim_Inicio, whose value is 7, so each overwrites the one before: slot 7
  // ends with m13 and the other twelve stay empty.
  for (int e = 0; e < 13; ++e) EXPECT_EQ(r->mensajes[static_cast<size_t>(e)], e == 7 ? "m13" : "") << e;
}

TEST_F(MonitoresTest, VersionDieciochoConvierteNombresSalvoLosDelHistograma) {
  const std::string ref = cabeza("TReferenciaMonArchivo", "A", {{1, "Sim_Inicio"}}) +
                          defVars({{"T", "TTermicaDespacho", "Gen[3]"},
                                   {"H", "TReferenciaMonHistograma", "Histograma[2]"},
                                   {"T", "TTermicaDespacho", "cv_agua_Dec"},
                                   {"T", "TTermicaDespacho", "P[x]y"}}) +
                          "filename= a.xlt;\n" +
                          [] {
                            std::string t;
                            for (int k = 0; k < 13; ++k) t += "evento= Sim_Inicio;\nmensaje= ;\n";
                            return t;
                          }() +
                          "<-TReferenciaMonArchivo>;\n";
  // The text says version 18 both times. The flag alone makes the difference, and with it set the
  // names stay exactly as written in spite of the old version.
  for (const bool sinConversiones : {false, true}) {
    auto man = cargar(mon({ref}, 18), sinConversiones, false);
    std::vector<std::string> n;
    for (TReferenciaDefVar* d : man->getReferencia(0)->getDefVars()) n.push_back(d->nombreVar);
    // A numeric index becomes a suffix, Gen[3] to Gen_P3, while an index that is no number is
    // dropped with its brackets, P[x]y to Py. Histograma[2] survives because its owner is a
    // histogram reference, where the brackets select a bin.
    EXPECT_EQ(n, sinConversiones ? (std::vector<std::string>{"Gen[3]", "Histograma[2]", "cv_agua_Dec", "P[x]y"})
                                 : (std::vector<std::string>{"Gen_P3", "Histograma[2]", "CV_aguaDec", "Py"}));
  }
}

TEST_F(MonitoresTest, ArchivoFaltanteYDefinicionesMalas) {
  try {
    TManejadoresDeMonitores::CargarManejadorDeMonitores(tmp / "no.mon", true, s.get());
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "TManejadoresDeMonitores.CargarManejadorDeMonitores: no se encuentra el archivo " + (tmp / "no.mon"));
  }
  // An unknown event and a procedure that is no integer: the reading fails
  // naming the file, the line and the cause.
  struct TCaso {
    std::string de, a, causa;
  };
  const std::string bien = mon({consola("Bien", {{1, "Sim_FinPaso"}}, kCPDirecto)});
  const TCaso casos[] = {
      {"cadena= Sim_FinPaso;", "cadena= Sim_Nada;", "Evento no registrado: Sim_Nada"},
      {"refProc= 1;", "refProc= uno;", "\"uno\""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.a);
    std::string texto = bien;
    // Each case spoils a single line of an otherwise valid text, so the error can only come from
    // that line. If the helpers above changed their format and the fragment were no longer found,
    // replace would throw and the test would not pass by accident.
    texto.replace(texto.find(c.de), c.de.size(), c.a);
    escribirArchivo(tmp / "m.mon", texto);
    try {
      TManejadoresDeMonitores::CargarManejadorDeMonitores(tmp / "m.mon", true, s.get());
      ADD_FAILURE();
    } catch (const EErrorDeLectura& e) {
      const std::string w = e.what();
      EXPECT_NE(w.find(c.causa), std::string::npos) << w;
      EXPECT_NE(w.find(tmp / "m.mon"), std::string::npos) << w;
      EXPECT_EQ(e.archivo(), tmp / "m.mon");
      EXPECT_GT(e.linea(), 0) << w;
    }
  }
}

// Which things a reference names, by name and class, and re-pointing them.
TEST_F(MonitoresTest, ReferenciasQueNombranYRenombran) {
  // F names the plant twice with the room in between, so a renaming that stopped at the first
  // match would show up in the third definition.
  auto m = cargar(mon({archivo("F", {{1, "Sim_Inicio"}}, {kCdpT, kCPDirecto, kCdpT}, "f.xlt"),
                       consola("C", {{1, "Sim_FinPaso"}}, kCPDirecto)}),
                  true, false);
  TReferenciaMonitor& f = *m->getReferencia(0);
  TReferenciaMonitor& c = *m->getReferencia(1);
  TCosaConNombre& t = *s->gens->getItem(0);
  EXPECT_TRUE(f.referenciaA(t));
  EXPECT_FALSE(c.referenciaA(t));
  EXPECT_TRUE(c.referenciaA(*s));
  TNodo otro(0, "T", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1));  // T's name, not its class
  EXPECT_FALSE(f.referenciaA(otro));
  EXPECT_TRUE(f.renombrarCosa(t, otro));
  EXPECT_FALSE(f.referenciaA(t));
  EXPECT_TRUE(f.referenciaA(otro));
  const std::vector<TReferenciaDefVar*> d = f.getDefVars();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]->claseCosa, "TNodo");
  EXPECT_EQ(d[1]->claseCosa, "TSalaDeJuego");
  EXPECT_EQ(d[2]->claseCosa, "TNodo");
  // The return value tells whether something was re-pointed. C names only the room, so renaming
  // the plant leaves it alone and gives false.
  EXPECT_FALSE(c.renombrarCosa(t, otro));
}

// --- Preparation -------------------------------------------------------------------

TEST_F(MonitoresTest, VariablesFaltantesSeJuntanYLasEncontradasCorren) {
  publicar();
  // One reference for each kind of failure: a missing actor among good variables, a variable
  // written in the wrong case, a missing actor for a single variable, no variable at all, and a
  // room that is not found. H shows that the search distinguishes case, since cpdirecto does not
  // match CPDirecto.
  auto m = cargar(mon({archivo("F", {{1, "Sim_Inicio"}}, {kCPDirecto, {"X", "TNodo", "cmg"}, kCdpT}, "f.xlt"),
                       histograma("H", {{1, "Sim_FinPaso"}}, {"sala", "TSalaDeJuego", "cpdirecto"}, "[0| ]"),
                       consola("C", {{1, "Sim_FinPaso"}}, {"Nadie", "TNodo", "cmg"}),
                       cabeza("TReferenciaMonConsola", "C2", {{1, "Sim_FinPaso"}}) + "<-TReferenciaMonConsola>;\n",
                       vorpex("V", {{1, "Sim_Inicio"}}, {kCPDirecto}, "v.xlt", "otra")}),
                  true, false);
  auto* f = dynamic_cast<TReferenciaMonArchivo*>(m->getReferencia(0));
  TListaMonitoreables lista;
  lista.AddConNombreUnico(s.get());
  for (TActor* a : s->listaDeActores.items()) lista.AddConNombreUnico(a);
  try {
    f->crearMonitor(lista);
    ADD_FAILURE();
  } catch (const EMonitorException& e) {
    EXPECT_EQ(e.entero, 2);
    EXPECT_STREQ(e.what(), "No se encuentra el actor TNodo, X.\rEn el monitor F.");
  }
  // The exception does not undo the creation: the monitor exists with the two variables that were
  // found out of three. Code that catches this error must not take it to mean that there is no
  // monitor.
  ASSERT_NE(f->monitor, nullptr);
  EXPECT_EQ(dynamic_cast<TMonArchivo&>(*f->monitor).variables.size(), 2u);

  // All the failures, one after the other; the file monitor hooked all the
  // same, nothing of the others.
  const std::string msg = preparar(*m, 0);
  // The messages are joined with no separator, in the order of the references. The carriage return
  // inside each one only parts the cause from the monitor's name.
  EXPECT_EQ(msg,
            "No se encuentra el actor TNodo, X.\rEn el monitor F."
            "No se encuentra la variable cpdirecto en el actor TSalaDeJuego, sala.\rEn el monitor H."
            "No se encuentra el actor TNodo, Nadie.\ren el monitor C."
            "No se indica la variable (defVar).\rEn el monitor C2."
            "No se encuentra la sala.\rEn el monitor V.");
  EXPECT_EQ(m->listasEventos[indiceEvento(E_Sim_Inicio)].size(), 1u);
  EXPECT_EQ(enganchados(*m), 1u);
  for (int32_t i = 1; i < m->nReferencias(); ++i) EXPECT_EQ(m->getReferencia(i)->monitor, nullptr) << i;
}

TEST_F(MonitoresTest, ModoDeLaCorridaYReferenciasApagadas) {
  publicar();
  // Apagada has one event of each type, so no mode would leave it out by itself. Only its enabled
  // flag can keep it without a monitor.
  auto m = cargar(
      mon({consola("Opt", {{1, "Opt_FinCalculosEtapa"}}, kCPDirecto), consola("Sim", {{1, "Sim_FinPaso"}}, kCPDirecto),
           consola("Apagada", {{1, "Sim_FinPaso"}, {1, "Opt_Fin"}}, kCPDirecto)}),
      true, false);
  m->getReferencia(2)->enabled = false;
  struct TCaso {
    int32_t modo;
    std::vector<bool> conMonitor;
  };
  for (const TCaso& c :
       {TCaso{0, {false, true, false}}, TCaso{1, {true, false, false}}, TCaso{2, {true, true, false}}}) {
    SCOPED_TRACE(c.modo);
    // The same manager is prepared three times in a row, so a preparation must also drop what the
    // previous one made: Sim gets a monitor in mode 0 and must be without it in mode 1.
    EXPECT_EQ(preparar(*m, c.modo), "");
    for (int32_t i = 0; i < 3; ++i) {
      TReferenciaMonitor* r = m->getReferencia(i);
      EXPECT_EQ(r->monitor != nullptr, c.conMonitor[static_cast<size_t>(r->indice)]) << r->nombre;
    }
  }
  // All off: every event does nothing.
  for (int32_t i = 0; i < 3; ++i) m->getReferencia(i)->enabled = false;
  EXPECT_EQ(preparar(*m, 2), "");
  EXPECT_EQ(enganchados(*m), 0u);
  for (int e = 0; e < 13; ++e) m->EjecutarEvento(static_cast<TEventoOptSim>(e));
  EXPECT_EQ(consolaOut.str(), "");
}

TEST_F(MonitoresTest, UnActorYUnaFuenteDelMismoNombreConservanSusNombres) {
  auto& fuente = dynamic_cast<TFuenteConstante&>(
      *s->listaFuentes->getItem(s->listaFuentes->Add(std::make_unique<TFuenteConstante>(0, "N"))));
  fuente.bornera = {7.0};
  publicar();
  fuente.PublicarVariables();
  // The node came first and keeps N, while the source is found as N$1. SinSufijo asks for a source
  // called plain N and so must fail, although a source of that name exists in the room.
  auto m = cargar(mon({consola("Nodo", {{1, "Sim_FinPaso"}}, {"N", "TNodo", "cdp"}),
                       consola("Fuente", {{1, "Sim_FinPaso"}}, {"N$1", "TFuenteConstante", "Borne"}),
                       consola("SinSufijo", {{1, "Sim_FinPaso"}}, {"N", "TFuenteConstante", "Borne"})}),
                  true, false);
  EXPECT_EQ(preparar(*m, 0), "No se encuentra el actor TFuenteConstante, N.\ren el monitor SinSufijo.");
  // Published again (lists of new variables), the monitors still read theirs.
  publicar();
  fuente.PublicarVariables();
  m->EjecutarEvento(E_Sim_FinPaso);
  const std::vector<std::string> l = lineas(consolaOut.str());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_TRUE(l[0].starts_with("cdp = ")) << l[0];
  EXPECT_TRUE(l[1].starts_with("Borne = ")) << l[1];
  // The suffix serves only for the lookup. Both objects must have their own names back after the
  // preparation, or later results would carry the altered name.
  EXPECT_EQ(fuente.nombre, "N");
  EXPECT_EQ(s->listaDeActores.getItem(0)->nombre, "N");
}

// A histogram observed by a file monitor listed before it: the histogram is
// created and counts first. References observing one another in a cycle get
// no monitor and are named; a self-observing one keeps its place and runs.
TEST_F(MonitoresTest, OrdenYCiclosDeReferencias) {
  const TVar hA{"A", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hB{"B", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hC{"C", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hD{"D", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hE{"E", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hS{"S", "TReferenciaMonHistograma", "Histograma[1]"};
  const TVar hH{"H", "TReferenciaMonHistograma", "Histograma"};
  const std::vector<TPar> p{{1, "Sim_FinPaso"}};
  // F is listed first and H last although F reads H, so the preparation has to reorder them. Were
  // F to run first at a step end, its row would lack that step's count.
  auto m = cargar(mon({archivo("F", {{1, "Sim_Inicio"}, {8, "Sim_FinPaso"}, {15, "Sim_Fin"}}, {hH}, "f.xlt"),
                       histograma("A", p, hB, "[0| ]"), histograma("B", p, hA, "[0| ]"),     // 2-cycle
                       histograma("C", p, hD, "[0| ]"), histograma("D", p, hE, "[0| ]"),     // 3-cycle
                       histograma("E", p, hC, "[0| ]"), histograma("S", p, hS, "[1| 0.5]"),  // itself
                       histograma("H", p, kCPDirecto, "[1| 0.5]")}));
  s->Simular(0, false, 0, 0);
  ASSERT_EQ(alertas.size(), 1u);
  EXPECT_EQ(alertas[0],
            "Se Encontraron Los Siguientes Errores:\r"
            "Los monitores A, B se observan en ciclo: no se crean.\r"
            "Los monitores C, D, E se observan en ciclo: no se crean.\r"
            "\rLa Simulación Continuara Sin Monitorear Los Actores/Variables Sin Resolver.");
  std::vector<std::string> orden(static_cast<size_t>(m->nReferencias()));
  for (int32_t i = 0; i < m->nReferencias(); ++i) {
    TReferenciaMonitor* r = m->getReferencia(i);
    // After the reordering each reference's index has to agree with its new position in the list.
    EXPECT_EQ(r->indice, i);
    orden[static_cast<size_t>(i)] = r->nombre;
    EXPECT_EQ(r->monitor != nullptr, r->nombre == "F" || r->nombre == "S" || r->nombre == "H") << r->nombre;
  }
  EXPECT_LT(std::find(orden.begin(), orden.end(), "H"), std::find(orden.begin(), orden.end(), "F"));
  // The file saw the counts of each step, the step's own included: CPDirecto
  // is 1, above the limit 0.5.
  const std::vector<std::string> l = lineas(leerArchivo(tmp / "f.xlt"));
  ASSERT_EQ(l.size(), 2u + kPasos * kCronicas);
  // Asking for Histograma with no index gives one column for each bin. H has a single limit, hence
  // two columns under the same name. The file holds 2 heading lines and 12 rows, the last being 0
  // and 12.
  EXPECT_EQ(l[0], "H\tH");
  EXPECT_EQ(l[1], "Histograma[1]\tHistograma[2]");
  EXPECT_EQ(l.back(), "0\t" + std::to_string(kPasos * kCronicas));
  EXPECT_EQ(l[2], "0\t1");
  // Observing its own first count, which starts at 0: 1 the first step,
  // then 1 every step after.
  const auto& hs = dynamic_cast<const TReferenciaMonHistograma&>(
      *m->getReferencia(static_cast<int32_t>(std::find(orden.begin(), orden.end(), "S") - orden.begin())));
  // At the first step the count read is 0, below the limit 0.5, so the first bin goes to 1. From
  // then on the value read is 1, above the limit, and the 11 remaining steps fall in the second
  // bin.
  EXPECT_EQ(hs.conteos(), (TDAofNInt{1, kPasos * kCronicas - 1}));
}

}  // namespace
}  // namespace zelbar

namespace zelbar {
namespace {

// --- The results-file monitor against the room's own results file -------------

const std::vector<TPar> kParesVorpex{{4, "Sim_Fin"}, {3, "Sim_FinPaso"}, {2, "Sim_InicioCronica"}, {1, "Sim_Inicio"}};

TEST_F(MonitoresTest, ArchivoDeResultadosDelMonitorSeLeeComoElDeLaSala) {
  // Two variables of one plant and the room's; results kept from the third
  // step on, which the monitor's file does not wait for.
  TGlobs& g = *s->globs_;
  // Steps are daily, so two days later means that the room saves only steps 3 and 4 of each
  // chronicle, while the monitor's file has all four.
  g.fechaGuardaSim = TFecha(g.fechaIniSim.dt + 2);
  auto m = cargar(mon({vorpex("V", kParesVorpex, {kCdpT, {"T", "TTermicaDespacho", "Ingreso_PorEnergia"}, kCPDirecto},
                              "monitor.xlt")}));
  s->Simular(0, true, 0, 0);
  // The streamed alertas[0] is evaluated only when the check fails, that is, when the list has at
  // least one element.
  EXPECT_TRUE(alertas.empty()) << alertas[0];
  const prueba::TArchivoResultados sala = prueba::leerResultados(s->nombreArchivoResultados(0, 1, kCronicas));
  const prueba::TArchivoResultados r = prueba::leerResultados(tmp / "monitor.xlt");
  // The room's header but the start time, which may differ by a minute.
  ASSERT_EQ(r.encabezado.size(), sala.encabezado.size());
  for (size_t k = 0; k < r.encabezado.size(); ++k)
    if (k != 1) {
      EXPECT_EQ(r.encabezado[k], sala.encabezado[k]) << k;
    }
  ASSERT_EQ(r.bloques.size(), static_cast<size_t>(kCronicas));
  for (size_t c = 0; c < r.bloques.size(); ++c) {
    const prueba::TBloqueCronica& b = r.bloques[c];
    EXPECT_EQ(b.cronica,
              (prueba::TFila{"CRONICA:", std::to_string(c + 1), "SemillaAleatoria:", sala.bloques[c].cronica.at(3)}));
    // Two leading columns, for the step and its date, come before the three variables, which keep
    // the order of the definitions. That makes 5 cells in each heading line and each row, with
    // CPDirecto at position 4.
    EXPECT_EQ(b.cabeza[0], (prueba::TFila{"-", "-", "T", "T", "sala"}));
    EXPECT_EQ(b.cabeza[2], (prueba::TFila{"-", "-", "cdp", "Ingreso_PorEnergia", "CPDirecto"}));
    EXPECT_EQ(b.cabeza[3].at(0), "Paso");
    for (const auto& h : b.cabeza) EXPECT_EQ(h.size(), 5u);
    ASSERT_EQ(b.filas.size(), static_cast<size_t>(kPasos));
    EXPECT_EQ(sala.bloques[c].filas.size(), static_cast<size_t>(kPasos - 2));
    for (size_t k = 0; k < b.filas.size(); ++k) {
      EXPECT_EQ(b.filas[k].size(), 5u);
      // Step numbers restart at 1 in each chronicle.
      EXPECT_EQ(b.filas[k][0], std::to_string(k + 1));
      EXPECT_EQ(std::stod(b.filas[k][4]), 1.0);  // CPDirecto
    }
    // The saved steps as the room wrote them: step, date and CPDirecto.
    for (size_t k = 2; k < b.filas.size(); ++k) {
      // The room's first saved row is step 3, which is row 2 of the monitor's block, hence the
      // shift by 2.
      const prueba::TFila& f = sala.bloques[c].filas[k - 2];
      EXPECT_EQ(b.filas[k][0], f[0]);
      EXPECT_EQ(b.filas[k][1], f[1]);
    }
  }
  ASSERT_EQ(r.cierre.size(), 2u);
  EXPECT_EQ(r.cierre[0], "Fin simulación:");
}

TEST_F(MonitoresTest, ArchivoDeResultadosLiberadoAntesDeCerrarNoTieneCierre) {
  auto m = cargar(mon(
      {vorpex("V", {{1, "Sim_Inicio"}, {2, "Sim_InicioCronica"}, {3, "Sim_FinPaso"}}, {kCPDirecto}, "monitor.xlt")}));
  s->Simular(0, false, 0, 0);
  // No pair asks for procedure 4, which the other test ties to Sim_Fin, so the closing lines are
  // not written. The release comes before the reading, and the file must then hold its three
  // blocks complete.
  m->LiberarMonitor(*m->getReferencia(0));
  EXPECT_EQ(enganchados(*m), 0u);
  const prueba::TArchivoResultados r = prueba::leerResultados(tmp / "monitor.xlt");
  EXPECT_EQ(r.bloques.size(), static_cast<size_t>(kCronicas));
  EXPECT_TRUE(r.cierre.empty());
}

TEST_F(MonitoresTest, FallasDeLosProcedimientosLleganALaCorrida) {
  struct TCaso {
    std::string ref, mensaje;
  };
  const TCaso casos[] = {
      {vorpex("V", kParesVorpex, {kCPDirecto}, "no_hay/monitor.xlt"),
       "Falló en: TMonVorpex.AbrirArchiv: " + (tmp / "no_hay/monitor.xlt") +
           "\rVerifique que exista la carpeta destino."},
      // A number the kind does not have ends the preparation: nothing hooked.
      {consola("C", {{1, "Sim_FinPaso"}, {2, "Sim_FinPaso"}}, kCPDirecto), "Metodo no registrado para TMonConsola2"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    auto m = cargar(mon({c.ref}));
    try {
      s->Simular(0, false, 0, 0);
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
    EXPECT_EQ(s->globs_->estado, CES_SIMULACION_ABORTADA);
    // Procedure 1 is valid and is listed before the bad number 2, yet it writes nothing, because
    // the failure comes before any step runs.
    EXPECT_EQ(consolaOut.str(), "");
    // The manager is destroyed at the end of this pass while the room is used again, so its
    // procedures are removed from the room first. Otherwise the next run could call into a manager
    // that is gone.
    s->globs_->limpiarProcs();
  }
}

// A monitor released by a procedure of the event being run: the walk goes on
// unharmed, the released one does not run again, and the list drops it when
// the walk ends.
TEST_F(MonitoresTest, LiberarUnMonitorDesdeElEvento) {
  auto m = cargar(mon({consola("C", {{1, "Sim_FinPaso"}}, kCPDirecto),
                       consola("D", {{1, "Sim_FinPaso"}, {1, "Sim_FinCronica"}}, kCPDirecto)}));
  TReferenciaMonitor& d = *m->getReferencia(1);
  int llamadas = 0;
  size_t tamanioDurante = 0;
  // Runs first at each step end; releases D (then itself) at the second.
  auto& lista = m->listasEventos[indiceEvento(E_Sim_FinPaso)];
  TMonitores* marca = reinterpret_cast<TMonitores*>(&llamadas);
  // Keeps the procedure installed before and calls it first, since that one prepares the monitors
  // and fills the lists. A marker inserted before the preparation would not be sure to stay in
  // front of C and D.
  s->globs_->procSimInicio = [&, previo = s->globs_->procSimInicio](const TGlobs& g) {
    previo(g);
    lista.insert(lista.begin(), std::make_unique<TProcWrapper>(marca, 1, [&] {
                   if (++llamadas != 2) return;
                   m->LiberarMonitor(d);
                   // Taken straight after the release and still inside the walk: the marker, C and
                   // D make 3, so D's entry is still in place. Removing it here would shift the
                   // elements under the loop that is running them.
                   tamanioDurante = lista.size();
                 }));
  };
  s->Simular(0, false, 0, 0);
  EXPECT_EQ(tamanioDurante, 3u);  // unchanged under the walk
  EXPECT_EQ(d.monitor, nullptr);
  EXPECT_EQ(lista.size(), 2u);  // the marker and C
  // D is released in the second step of the first chronicle, before any chronicle has ended, so
  // its Sim_FinCronica pair never writes. The total is 12 lines from C and 1 from D, 13 in all.
  EXPECT_TRUE(m->listasEventos[indiceEvento(E_Sim_FinCronica)].empty());
  // C at every step, D at the first step only.
  EXPECT_EQ(lineas(consolaOut.str()).size(), static_cast<size_t>(kPasos * kCronicas + 1));
}

}  // namespace
}  // namespace zelbar
