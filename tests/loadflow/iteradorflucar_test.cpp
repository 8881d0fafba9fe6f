// The load-flow step iterator on a room made in code: two zones joined by
// two parallel lossless lines of reactances x and 2x, so that the lines
// carry exactly 2/3 and 1/3 of what zone 1 sends to zone 2, whatever the
// voltages. A cheap plant in zone 1 (coded to the slack's machine), a demand
// of 165 MW in zone 2 and one arc from zone 1 to zone 2 with a card of
// 500 MW per line.
#include "loadflow/iteradorflucar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

#include "actors/unidades.h"
#include "redraw_support.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::pruebas {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

constexpr double kDemanda = 165.0;
constexpr double kPMaxCarta = 500.0;
// The solutions here leave mismatches of some 1e-6 MW, far below the
// solver's bound (kToleranciaFlucarIterador).
constexpr double kTolMW = 1e-4;

struct Red {
  double sbase = 100, x = 0.1;  // reactances x and 2x, p.u. of sbase
  double rate1 = 100, rate2 = 100;
  int32_t scaleZona2 = 1;
  // An extra zone-1 load (bus 1) and a third zone record, for arcs inside
  // a zone.
  bool cargaZona1 = false;
};

std::string textoRed(const Red& r) {
  SeccionesRaw s;
  s.cabecera = "0, " + std::to_string(r.sbase) + ", 33";
  s.barras = "1,'UNO',500.0,3,1,1,1,1.0,0.0\n2,'DOS',500.0,1,1,2,1,1.0,0.0\n";
  s.cargas = "2,'1 ',1,1,2,50.0,10.0,0,0,0,0,1," + std::to_string(r.scaleZona2) + "\n";
  if (r.cargaZona1) s.cargas += "1,'1 ',1,1,1,20.0,0.0,0,0,0,0,1,1\n";
  const std::string maquina = ",0.0,0.0,999,-999,1.0,0,200,0,1,0,0,1,1,100,999,0,1,1.0\n";
  s.generadores = "1,'1 '" + maquina + "1,'2 '" + maquina;
  const auto rama = [](const char* ckt, double x, double rate) {
    return std::string("1,2,") + ckt + ",0.0," + std::to_string(x) + ",0.0," + std::to_string(rate) + "," +
           std::to_string(rate) + "," + std::to_string(rate) + ",0,0,0,0,1,1,0,1,1.0\n";
  };
  s.ramas = rama("'1 '", r.x, r.rate1) + rama("'2 '", 2 * r.x, r.rate2);
  s.zonas = "1,'Z1'\n2,'Z2'\n";
  return armarRaw(33, s);
}

struct GuardaFabrica {
  GuardaFabrica() { instalarIteradorFlucar(); }
  ~GuardaFabrica() { setFabricaIteradorFlucar({}); }
};

// The room of the header, its network written beside it.
struct SalaConRed {
  CarpetaTemporal tmp;
  std::unique_ptr<TSalaDeJuego> s;
  TNodo *n1 = nullptr, *n2 = nullptr;
  prueba::TTermicaDespacho* g1 = nullptr;
  prueba::TDemandaDespacho* d2 = nullptr;
  TArco* a12 = nullptr;
  std::vector<std::string> consola;

  explicit SalaConRed(const Red& red = {}, int32_t idHilo = 0) {
    escribirArchivo(tmp / "red.raw", textoRed(red));
    s = prueba::salaEnCodigo({1.0}, tmp.ruta.string());
    TGlobs& g = *s->globs_;
    g.idHilo = idHilo;
    g.NMAX_ITERACIONESDELPASO_SIM = 3;
    g.iteracion_flucar_Archivo_Flucar = tmp / "red";
    g.iteracion_flucar_modificar_rendimiento = true;
    g.iteracion_flucar_modificar_capacidad = true;
    g.iteracion_flucar_modificar_peaje = false;
    g.setSumidero({.consola = [this](const std::string& t) { consola.push_back(t); }});
    auto nodo1 = prueba::nodoDespacho("N1");
    auto nodo2 = prueba::nodoDespacho("N2");
    n1 = nodo1.get();
    n2 = nodo2.get();
    n1->ZonaFlucar = 1;
    n2->ZonaFlucar = 2;
    s->nods->Add(std::move(nodo1));
    s->nods->Add(std::move(nodo2));
    auto gen = std::make_unique<prueba::TTermicaDespacho>("G1", n1, 10.0, 300.0);
    gen->barras_flucar = {1};
    gen->codigos_flucar = {"'1 '"};
    g1 = gen.get();
    s->gens->Add(std::move(gen));
    auto dem = std::make_unique<prueba::TDemandaDespacho>("D2", n2, TDAofNReal{kDemanda}, 1000.0);
    d2 = dem.get();
    s->dems->Add(std::move(dem));
    a12 = agregarArco("A12", n1, n2, 0.0);
    s->usarIteradorFlucar = true;
  }

  TArco* agregarArco(const std::string& nombre, TNodo* a, TNodo* b, double peaje) {
    auto arco = std::make_unique<TArco>(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), a,
                                        b, prueba::TArcoDespacho::fichas(kPMaxCarta, 1.0, peaje));
    prueba::conFichasPorDefecto(*arco);
    TArco* p = arco.get();
    s->arcs->Add(std::move(arco));
    return p;
  }

  void preparar() {
    s->PrepararSimulacion();
    s->InicioCronica();
  }
  TIteradorFlucar& iterador() { return dynamic_cast<TIteradorFlucar&>(*s->iteradorDePaso); }
  const TFichaArco& carta(const TArco& a) const { return *a.fichaActiva; }
  std::vector<std::string> archivos(const std::string& prefijo) const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(tmp.ruta))
      if (e.path().filename().string().starts_with(prefijo)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
};

// The lines of a text file.
std::vector<std::string> lineas(const std::string& ruta) {
  std::vector<std::string> r;
  std::istringstream f(leerArchivo(ruta));
  for (std::string l; std::getline(f, l);) r.push_back(l);
  return r;
}

std::string errorDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------------------
// The feedback of a step, by hand.
//
// Pass 1 sends 165 MW: the lines carry 110 and 55; the x line is 10 MW over
// its 100 MW, so the pair's overload is 10 and its capacity 200 × 100/110.
// The feedback before pass 2 cuts the arc to 165 × (1 − (10 + 2)/cap) and
// keeps its efficiency at 1 (no losses). Pass 2 sends that: the x line is
// 2.74 MW over, more than 2, so a third pass follows (the limit), with no
// feedback before it.
TEST(IteradorFlucar, TwoParallelLinesByHand) {
  GuardaFabrica fabrica;
  const double cap1 = 200.0 * 100.0 / 110.0;
  const double corte = kDemanda * (1 - 12.0 / cap1);
  struct Caso {
    const char* nombre;
    Red red;
    double PMaxTrasPasada2;
    int32_t pasadas;
  } casos[] = {
      {"SBASE 100", {}, corte, 3},
      {"the same network on SBASE 50", {.sbase = 50, .x = 0.05}, corte, 3},
      // Both lines far over: the cut would be negative.
      {"ratings below the cut", {.rate1 = 5, .rate2 = 5}, 0.0, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    SalaConRed sala(c.red);
    sala.s->GenerarRaws = true;
    sala.preparar();
    sala.s->SimularPaso();
    const TGlobs& g = *sala.s->globs_;
    EXPECT_EQ(g.cntIterPaso, c.pasadas);
    const TFichaArco& carta = sala.carta(*sala.a12);
    EXPECT_NEAR(carta.PMax[0], c.PMaxTrasPasada2, kTolMW);
    EXPECT_EQ(carta.rendimiento[0], 1.0);
    EXPECT_EQ(carta.peaje[0], 0.0);
    // The LP of the last pass had the cut.
    EXPECT_NEAR(sala.d2->PF[0], kDemanda - c.PMaxTrasPasada2, kTolMW);

    // Pass 1's report: the lines' flows in MW, whatever the base.
    const auto informes = sala.archivos("Caso Paso_");
    ASSERT_EQ(informes.size(), 2u);
    ASSERT_THAT(informes[0], ::testing::EndsWith(" Iter 0.txt"));
    const auto l = lineas(sala.tmp / informes[0]);
    const auto linea = std::find(l.begin(), l.end(), "FLUJO POR LAS LINEAS - FLUJO DE CARGAS ");
    ASSERT_NE(linea, l.end());
    const std::string r1 = c.red.rate1 == 100 ? "100" : "  5", r2 = c.red.rate2 == 100 ? "100" : "  5";
    EXPECT_EQ(*(linea + 1), "'UNO'\t'DOS'\t\t'1 '\t110.00\t-110.00\t" + r1);
    EXPECT_EQ(*(linea + 2), "'UNO'\t'DOS'\t\t'2 '\t55.00\t-55.00\t" + r2);

    if (c.pasadas != 3) continue;
    // The matrices hold pass 2's load flow.
    const TIteradorFlucar& it = sala.iterador();
    const double x1 = c.PMaxTrasPasada2 * 2 / 3;
    EXPECT_NEAR(it.flujoEnviado[0](0, 1), c.PMaxTrasPasada2, kTolMW);
    EXPECT_NEAR(it.flujoRecibido[0](0, 1), c.PMaxTrasPasada2, kTolMW);
    EXPECT_NEAR(it.sobrecargaZonas[0](0, 1), x1 - 100, kTolMW);
    EXPECT_NEAR(it.capacidadZonas[0](0, 1), 200 * 100 / x1, kTolMW);
    EXPECT_EQ(it.sobrecargaZonas[0](1, 0), 0.0);
    EXPECT_EQ(it.capacidadZonas[0](1, 0), 0.0);
  }
}

TEST(IteradorFlucar, SwitchesOffLeaveTheCardsAndStillAskForPasses) {
  GuardaFabrica fabrica;
  SalaConRed sala;
  TGlobs& g = *sala.s->globs_;
  g.iteracion_flucar_modificar_rendimiento = false;
  g.iteracion_flucar_modificar_capacidad = false;
  sala.preparar();
  sala.s->SimularPaso();
  EXPECT_EQ(g.cntIterPaso, 3);
  EXPECT_EQ(sala.carta(*sala.a12).PMax[0], kPMaxCarta);
  EXPECT_EQ(sala.d2->PF[0], 0.0);
}

TEST(IteradorFlucar, ReportsDoNotChangeTheResults) {
  GuardaFabrica fabrica;
  std::vector<double> costos[2];
  for (bool raws : {false, true}) {
    SalaConRed sala;
    sala.s->GenerarRaws = raws;
    sala.preparar();
    for (int k = 0; k < 3; ++k) costos[raws].push_back(prueba::pasoSimulado(*sala.s));
  }
  EXPECT_EQ(costos[0], costos[1]);
}

// The cards get their own values back when the iterator goes, so the next
// run's first step starts from what the user wrote.
TEST(IteradorFlucar, TheNextRunStartsFromTheUsersCards) {
  GuardaFabrica fabrica;
  SalaConRed sala;
  sala.preparar();
  sala.s->SimularPaso();
  ASSERT_LT(sala.carta(*sala.a12).PMax[0], kPMaxCarta);
  sala.s->globs_->estado = CES_SIMULANDO;
  sala.s->PrepararSimulacion();
  EXPECT_EQ(sala.carta(*sala.a12).PMax[0], kPMaxCarta);
  sala.s->InicioCronica();
  sala.s->SimularPaso();
  // The same step again: the same cut, not a cut of the cut.
  EXPECT_NEAR(sala.carta(*sala.a12).PMax[0], kDemanda * (1 - 12.0 * 110 / 20000), kTolMW);
}

// An arc inside zone 1 exchanges nothing on the network (dev = 0) while it
// carries 80 MW: the toll correction has nothing to divide by and the toll
// stays. (The capacity rule would close it: no element joins zone 1 to
// itself.)
TEST(IteradorFlucar, AnArcInsideAZoneKeepsItsToll) {
  GuardaFabrica fabrica;
  SalaConRed sala({.cargaZona1 = true});
  sala.s->globs_->iteracion_flucar_modificar_peaje = true;
  sala.s->globs_->iteracion_flucar_modificar_capacidad = false;
  auto n3 = prueba::nodoDespacho("N3");
  n3->ZonaFlucar = 1;
  TNodo* p3 = n3.get();
  sala.s->nods->Add(std::move(n3));
  sala.s->dems->Add(std::make_unique<prueba::TDemandaDespacho>("D3", p3, TDAofNReal{80.0}, 1000.0));
  TArco* a13 = sala.agregarArco("A13", sala.n1, p3, 0.25);
  sala.preparar();
  sala.s->SimularPaso();
  EXPECT_NEAR(a13->PA[0], -80.0, 1e-9);
  EXPECT_EQ(sala.carta(*a13).peaje[0], 0.25);
  EXPECT_EQ(sala.carta(*a13).rendimiento[0], 1.0);
}

// A plant's power goes to its coded machines only: with fewer units than
// codes the first ones run, with more the codes share it.
TEST(IteradorFlucar, APlantsPowerGoesToItsCodedMachines) {
  GuardaFabrica fabrica;
  struct Caso {
    int32_t unidades;
    double pg1, pg2;
    int32_t stat2;
  } casos[] = {{1, kDemanda, 0, 0}, {2, kDemanda / 2, kDemanda / 2, 1}, {3, kDemanda / 2, kDemanda / 2, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.unidades);
    SalaConRed sala;
    sala.g1->codigos_flucar = {"'1 '", "'2 '"};
    sala.g1->barras_flucar = {1, 1};
    static_cast<TFichaUnidades*>(sala.g1->lpdUnidades->getItem(0))->nUnidades_Instaladas[0] = c.unidades;
    sala.s->globs_->NMAX_ITERACIONESDELPASO_SIM = 1;
    sala.preparar();
    sala.s->SimularPaso();
    TIteradorFlucar& it = sala.iterador();
    it.flucar->limpiarCargas();
    it.cargarPotencias(0);
    const auto& maquinas = it.flucar->sala->generadores;
    EXPECT_NEAR(maquinas[0]->PG, c.pg1, 1e-9);
    EXPECT_NEAR(maquinas[1]->PG, c.pg2, 1e-9);
    EXPECT_EQ(maquinas[0]->STAT, 1);
    EXPECT_EQ(maquinas[1]->STAT, c.stat2);
    // The zone's scalable load takes the demand.
    EXPECT_NEAR(it.flucar->sala->cargas[0]->PL, kDemanda, 1e-9);
    EXPECT_NEAR(it.flucar->sala->cargas[0]->QL, kDemanda / 5, 1e-9);
  }
}

TEST(IteradorFlucar, BadInputIsRefusedNamingItsCulprit) {
  GuardaFabrica fabrica;
  struct Caso {
    const char* nombre;
    std::function<void(SalaConRed&)> cambiar;
    std::string mensaje;
  } casos[] = {
      {"missing RAW file", [](SalaConRed& s) { s.s->globs_->iteracion_flucar_Archivo_Flucar = s.tmp / "otra.raw"; },
       " Error abriendo archivo "},
      {"code not in the case", [](SalaConRed& s) { s.g1->codigos_flucar = {"'9 '"}; },
       "Error. El Actor: G1 tiene el código Flucar: 1 '9 ', pero no se encuentra entre los generadores de la sala "
       "Flucar "},
      {"buses and codes apart",
       [](SalaConRed& s) {
         s.g1->barras_flucar = {1, 1};
       },
       "el actor G1 tiene 2 barras_flucar"},
      {"a node's zone not in the case", [](SalaConRed& s) { s.n2->ZonaFlucar = 7; }, "No encontré la zona: 7"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    SalaConRed sala;
    c.cambiar(sala);
    EXPECT_THAT(errorDe([&] { sala.preparar(); }), HasSubstr(c.mensaje));
  }
  // A zone whose loads cannot be scaled gets a demand it could not spread.
  SalaConRed sala({.scaleZona2 = 0});
  const std::string e = errorDe([&] { sala.preparar(); });
  EXPECT_THAT(e, HasSubstr("la zona 2 recibe la demanda D2"));
}

TEST(IteradorFlucar, ASolutionFailingTwiceStopsTheStep) {
  GuardaFabrica fabrica;
  // 165 MW through reactances of 5 and 10 p.u.: beyond what the lines can
  // carry at any voltage.
  SalaConRed sala({.x = 5.0});
  sala.preparar();
  EXPECT_EQ(errorDe([&] { sala.s->SimularPaso(); }), "No logro resolver FLUCAR");
  EXPECT_THAT(leerArchivo(sala.tmp / "flucar_debug.xlt"), StartsWith("Numero Barras: 2\n"));
}

TEST(IteradorFlucar, TheLogsOfTheLastEvaluatedPass) {
  GuardaFabrica fabrica;
  SalaConRed sala;
  sala.preparar();
  sala.s->SimularPaso();
  // Pass 2 is the last evaluated one: its per-poste file holds the arc
  // control log only, and the overload log has its entry.
  const auto informes = sala.archivos("Caso Paso_");
  ASSERT_EQ(informes.size(), 1u);
  EXPECT_THAT(informes[0], ::testing::EndsWith(" Iter 1.txt"));
  const auto control = lineas(sala.tmp / informes[0]);
  ASSERT_GE(control.size(), 5u);
  EXPECT_EQ(control[0], "LOG CONTROL DE ARCOS");
  EXPECT_THAT(control[1], StartsWith("A12  "));
  EXPECT_THAT(control[2], StartsWith("\t\tLINEA  \t'UNO'\t'DOS'\t\t'1 '\t"));
  EXPECT_THAT(control[3], StartsWith("\t\tLINEA  \t'UNO'\t'DOS'\t\t'2 '\t"));
  EXPECT_EQ(control[4], " ");

  const auto log = lineas(sala.tmp / "sala_Sobrecargas.txt");
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "LOG DE SOBRETENSIONES Y SOBRECARGAS");
  EXPECT_EQ(log[1], " ");
  EXPECT_THAT(log[2], ::testing::EndsWith(" Poste: 0 Iter 2"));
  EXPECT_EQ(log[3], "\tLOG DE TENSIONES FUERA DE RANGO EN BARRAS");
  EXPECT_EQ(log[4], "\tSOBRECARGA POR LAS LINEAS");
  EXPECT_THAT(log[5], StartsWith("\t\tSOBRECARGA EN LINEA  \t'UNO'\t'DOS'\t\t'1 '\t"));
  EXPECT_EQ(log[6], "\tSOBRECARGA POR LOS TRANSFORMADORES");
}

TEST(IteradorFlucar, ThePerPosteReportListsTheDispatch) {
  GuardaFabrica fabrica;
  SalaConRed sala;
  // A demand without failure levels.
  struct SinFalla : prueba::TDemandaDespacho {
    using prueba::TDemandaDespacho::TDemandaDespacho;
    int32_t nEscalonesDeFalla() const override { return 0; }
  };
  sala.s->dems->Add(std::make_unique<SinFalla>("D0", sala.n2, TDAofNReal{0.0}, 1000.0));
  sala.s->GenerarRaws = true;
  sala.s->globs_->NMAX_ITERACIONESDELPASO_SIM = 4;
  sala.preparar();
  sala.s->SimularPaso();
  const auto l = lineas(sala.tmp / sala.archivos("Caso Paso_")[0]);
  const auto desde = [&](const std::string& titulo) {
    auto it = std::find(l.begin(), l.end(), titulo);
    EXPECT_NE(it, l.end()) << titulo;
    return it == l.end() ? l.end() : it + 1;
  };
  EXPECT_THAT(*desde("ARCOS ZELBAR "),
              StartsWith("A12\t165.00\t-165.00\t Pmax: \t500.00\t rend: \t1.000\t Pmaxdisponible: \t500.00\tPerd:\t"));
  EXPECT_EQ(*desde("GENERADORES ZELBAR "), "G1\t165.00");
  auto d = desde("CARGAS ZELBAR ");
  EXPECT_EQ(*d, "D2\t-165.00\t\tFalla 1\t 0.00");
  EXPECT_EQ(*(d + 1), "D0\t 0.00\t");
  EXPECT_EQ(*(d + 2), " ");
  EXPECT_EQ(*(d + 3), "COMERCIO INTERNACIONAL ZELBAR ");
  EXPECT_EQ(*(d + 4), "");
  EXPECT_THAT(*(d + 5), StartsWith("Tiempo de carga de Pot.\t"));
}

// Rooms of two threads write their reports apart, each with its own case.
TEST(IteradorFlucar, RoomsOnTwoThreadsWriteApart) {
  GuardaFabrica fabrica;
  SalaConRed maestra;
  SalaConRed trabajadora({}, 2);
  trabajadora.s->dirResultadosCorrida = maestra.s->dirResultadosCorrida;
  trabajadora.s->globs_->iteracion_flucar_Archivo_Flucar = maestra.tmp / "red.raw";
  double costo[2] = {};
  std::thread t([&] {
    trabajadora.preparar();
    costo[1] = trabajadora.s->SimularPaso();
  });
  maestra.preparar();
  costo[0] = maestra.s->SimularPaso();
  t.join();
  EXPECT_EQ(costo[0], costo[1]);
  for (const char* f : {"caso_base.xlt", "caso_base_hilo2.xlt", "sala_Sobrecargas.txt", "sala_Sobrecargas_hilo2.txt"})
    EXPECT_TRUE(fs::exists(maestra.tmp / f)) << f;
  EXPECT_EQ(maestra.archivos("Caso Paso_").size(), 2u);
}

// ---------------------------------------------------------------------------
// Reports of the case itself.

// Voltages set by hand on four buses and flows of exact binary values: a
// line from 1∠0 to 0.5∠0 through X = 0.5 takes 1 p.u. (100 MVA) at bus 1.
TEST(ReportesFlucar, BandsAndRatingsAtTheirLimits) {
  SeccionesRaw s;
  s.barras =
      "1,'A500',500.0,3,1,1,1,1.0,0.0\n2,'B500',500.0,1,1,1,1,0.5,0.0\n3,'C150',150.0,1,1,1,1,1.0,0.0\n"
      "4,'D220',220.0,1,1,1,1,1.0,0.0\n";
  const auto rama = [](const char* i, const char* j, const char* rate) {
    return std::string(i) + "," + j + ",'1 ',0.0,0.5,0.0," + rate + "," + rate + "," + rate + ",0,0,0,0,1,1,0,1,1.0\n";
  };
  // Each from a bus at 1.0 to bus 2 at 0.5.
  s.ramas = rama("1", "2", "0") + rama("3", "2", "99.99");
  s.trafos =
      "4,2,0,'1 ',1,1,1,0,0,2,'T',1,1,1.0\n0.0,0.5,100\n1.0,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,0\n";
  RedLeida red(armarRaw(33, s));
  TFlucar& f = *red.caso;
  f.prepararSistema();
  struct Caso {
    double vm1, vm2, vm3, vm4;
    std::vector<std::string> fuera;
  } casos[] = {
      {1.0, 0.5, 1.0, 1.0, {"\t\tINFERIOR A MIN  \t2\t'B500'\t250.00000\t0.00000"}},
      {0.95, 0.5, 0.93, 0.5, {"\t\tINFERIOR A MIN  \t2\t'B500'\t250.00000\t0.00000"}},
      {0.9499,
       0.5,
       0.9299,
       0.5,
       {"\t\tINFERIOR A MIN  \t1\t'A500'\t474.95000\t0.00000", "\t\tINFERIOR A MIN  \t2\t'B500'\t250.00000\t0.00000",
        "\t\tINFERIOR A MIN  \t3\t'C150'\t139.48500\t0.00000"}},
      {1.0501,
       0.5,
       1.0701,
       0.5,
       {"\t\tSUPERIOR A MAX  \t1\t'A500'\t525.05000\t0.00000", "\t\tINFERIOR A MIN  \t2\t'B500'\t250.00000\t0.00000",
        "\t\tSUPERIOR A MAX  \t3\t'C150'\t160.51500\t0.00000"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.vm1);
    const double vm[] = {c.vm1, c.vm2, c.vm3, c.vm4};
    for (int k = 0; k < 4; ++k) f.barraPorNumero(k + 1)->VM = vm[k];
    std::ostringstream o;
    f.escribirSobrecargas(o, 3, 2, 0, 1);
    std::vector<std::string> l;
    std::istringstream in(o.str());
    for (std::string x; std::getline(in, x);) l.push_back(x);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "Caso Paso: 3 Cronica: 2 Poste: 0 Iter 1");
    const auto lineasHasta = [&](const std::string& titulo) {
      std::vector<std::string> r;
      for (size_t k = 2; k < l.size() && l[k] != titulo; ++k) r.push_back(l[k]);
      return r;
    };
    EXPECT_EQ(lineasHasta("\tSOBRECARGA POR LAS LINEAS"), c.fuera);
    // Bus 3 sends VM3 × (VM3 − 0.5)/0.5 p.u. into the line rated 99.99
    // (100 MVA at 1.0); the line rated 0 is never reported, nor the
    // transformer, which takes exactly its 100 MVA from bus 4 at 1.0.
    const std::string texto = o.str();
    const bool sobreLinea = c.vm3 * (c.vm3 - 0.5) * 2 * 100 > 99.99;
    EXPECT_EQ(texto.find("SOBRECARGA EN LINEA  \t'C150'\t'B500'\t\t'1 '\t") != std::string::npos, sobreLinea);
    EXPECT_EQ(texto.find("SOBRECARGA EN LINEA  \t'A500'"), std::string::npos);
    EXPECT_THAT(texto, ::testing::EndsWith("\tSOBRECARGA POR LOS TRANSFORMADORES\n \n"));
  }
}

// The case listing, written and read back.
TEST(ReportesFlucar, TheCaseListing) {
  RedLeida red(textoRed({}));
  TFlucar& f = *red.caso;
  f.prepararSistema();
  f.calcularFactoresDeCarga();
  CarpetaTemporal tmp;
  f.escribirCaso(tmp / "caso.xlt");
  EXPECT_EQ(leerArchivo(tmp / "caso.xlt"),
            "Numero Barras: 2\n1\t'UNO'\t1\t3\tFALSE\n2\t'DOS'\t2\t1\tFALSE\n\nNumero cargas: 1\n"
            "2\t'1 '\t2\t50.00\t10.00\t1\t1\t1.00\n\nNumero Generadores: 2\n1\t'1 '\t1\t0.00\t0.00\t1\n"
            "1\t'2 '\t1\t0.00\t0.00\t1\n");
  EXPECT_THAT(errorDe([&] { f.escribirCaso(tmp / "no/existe.xlt"); }), HasSubstr("no/existe.xlt"));
}

// A line to an isolated bus of zone 2 carries nothing: it is no capacity
// between the zones, and reports name its bus by number.
TEST(ReportesFlucar, AnIsolatedBusIsLeftOutOfTheZones) {
  std::string raw = textoRed({});
  raw = raw.insert(raw.find("0 / END OF BUS DATA"), "3,'AISLADA',500.0,4,1,2,1,1.0,0.0\n");
  raw = raw.insert(raw.find("0 / END OF BRANCH DATA"), "1,3,'1 ',0.0,0.1,0.0,999,999,999,0,0,0,0,1,1,0,1,1.0\n");
  RedLeida red(raw);
  TFlucar& f = *red.caso;
  f.prepararSistema();
  ASSERT_TRUE(f.resolver(1e-20)) << f.resultado.textoError;
  EXPECT_EQ(f.capacidadEntreZonas(1, 2), 200.0);
  TMatrizZonas env(2), rec(2), cap(2), sob(2);
  f.flujosEntreZonas(env, rec);
  f.analizarSobrecargas(cap, sob);
  EXPECT_EQ(cap(0, 1) + cap(1, 0), 200.0);
  CarpetaTemporal tmp;
  f.escribirFlujos(tmp / "flujos.txt");
  EXPECT_THAT(leerArchivo(tmp / "flujos.txt"), HasSubstr("\n'UNO'\t3\t\t'1 '\t"));
}

}  // namespace
}  // namespace zelbar::pruebas
