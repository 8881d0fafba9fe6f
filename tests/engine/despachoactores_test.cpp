// Demands, basic thermal plants and arcs in a whole room: scenario files
// loaded by the room, prepared for a simulation and stepped by the room's
// own step operations, against hand-computed dispatches; and the bad input
// those actors refuse, each with the message that names the culprit.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "actors/arcos.h"
#include "actors/demandadetallada.h"
#include "actors/demandas01.h"
#include "actors/gter_basico.h"
#include "actors/nodos.h"
#include "actors/parqueeolico.h"
#include "actors/parqueeolico_vxy.h"
#include "actors/solarpv.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"
#include "sources/fuenteconstante.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/datoshorarios.h"
#include "tests/soporte/despachoprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar {
namespace {

using pruebas::CarpetaTemporal;

// A change to a scenario text: the first `viejo` after the first `ancla`
// becomes `nuevo`.
struct Cambio {
  std::string ancla, viejo, nuevo;
};

std::string leerDatos(const std::string& nombre) {
  const std::string t = pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/actors/" + nombre);
  if (t.empty()) throw std::runtime_error("no se pudo leer " + nombre);
  return t;
}

std::string aplicar(std::string texto, const std::vector<Cambio>& cambios) {
  for (const Cambio& c : cambios) {
    const size_t a = texto.find(c.ancla);
    const size_t v = a == std::string::npos ? a : texto.find(c.viejo, a);
    if (v == std::string::npos) throw std::runtime_error("no está \"" + c.viejo + "\" tras \"" + c.ancla + "\"");
    texto.replace(v, c.viejo.size(), c.nuevo);
  }
  return texto;
}

// The hourly file: fechaIni, fechaFin, then the values, little-endian f64.
void escribirHorario(const std::string& ruta, double fechaIni, double fechaFin, const std::vector<double>& valores) {
  std::string b;
  for (double x : std::vector<double>{fechaIni, fechaFin}) {
    const auto u = std::bit_cast<uint64_t>(x);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<char>(u >> (8 * k)));
  }
  for (double x : valores) {
    const auto u = std::bit_cast<uint64_t>(x);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<char>(u >> (8 * k)));
  }
  pruebas::escribirArchivo(ruta, b);
}

// "…" in a pattern stands for any text (a folder, a line number): the
// pieces between must appear in order, the first at the start and the last
// at the end unless the pattern begins or ends with "…".
bool coincide(const std::string& texto, const std::string& patron) {
  const std::string puntos = "…";
  std::vector<std::string> piezas;
  for (size_t a = 0;;) {
    const size_t b = patron.find(puntos, a);
    piezas.push_back(patron.substr(a, b == std::string::npos ? b : b - a));
    if (b == std::string::npos) break;
    a = b + puntos.size();
  }
  if (!texto.starts_with(piezas.front()) || !texto.ends_with(piezas.back())) return false;
  if (piezas.size() == 1) return texto == patron;
  size_t pos = piezas.front().size();
  for (size_t k = 1; k + 1 < piezas.size(); ++k) {
    pos = texto.find(piezas[k], pos);
    if (pos == std::string::npos) return false;
    pos += piezas[k].size();
  }
  return pos + piezas.back().size() <= texto.size();
}

double dia(int y, int m, int d) { return TFecha::CreateDesdeAnioMesDia(y, m, d).dt; }

std::vector<double> horas(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0.0);
  return v;
}

class DespachoDeActores : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::registrarClasesDeSala();
    // What a broken file makes the reader say is not what these tests check.
    sumidero.advertencia = [this](const std::string& m) { advertencias.push_back(m); };
    sumidero.campoNoEsperado = [this](const std::string& m) { advertencias.push_back(m); };
  }

  // The scenario with its changes, written into the test's folder and
  // loaded; then a simulation is prepared and its first chronicle started.
  void cargar(const std::string& nombre, const std::vector<Cambio>& cambios = {}) {
    const std::string ruta = tmp / nombre;
    pruebas::escribirArchivo(ruta, aplicar(leerDatos(nombre), cambios));
    sala = TSalaDeJuego::cargarSala(0, ruta, "", &sumidero);
    sala->dirResultadosCorrida = tmp.ruta.string() + "/";
    sala->globs_->estado = CES_SIMULANDO;
    sala->PrepararSimulacion();
    sala->InicioCronica();
  }
  std::string errorAlCargar(const std::string& nombre, const std::vector<Cambio>& cambios,
                            const std::function<void()>& despues = {}) {
    try {
      cargar(nombre, cambios);
      if (despues) despues();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  template <class T>
  T& actor(const std::string& nombre) {
    for (TActor* a : sala->listaDeActores.items())
      if (a->nombre == nombre) return dynamic_cast<T&>(*a);
    throw std::runtime_error("no hay actor " + nombre);
  }
  NReal paso() { return prueba::pasoSimulado(*sala); }
  NReal sumaCdp() const {
    NReal s = 0.0;
    for (TActor* a : sala->listaDeActores.items()) s += a->cdp;
    return s;
  }

  CarpetaTemporal tmp;
  TSumideroAdvertencias sumidero;
  std::vector<std::string> advertencias;
  std::unique_ptr<TSalaDeJuego> sala;
};

void esperarCerca(const TDAofNReal& v, const TDAofNReal& esperado, NReal tol, const char* que) {
  SCOPED_TRACE(que);
  ASSERT_EQ(v.size(), esperado.size());
  for (size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], esperado[j], tol) << "poste " << j + 1;
}

// Nodes A and B, one daily step of postes of 4 and 20 hours (monotone). At B
// the demand Dem1: 150 MW in hours 18 to 21 and 90 MW in the others, cards
// before and after the run, rationing of depth 1 at 1000 USD/MWh. G1 at A
// (150 MW at 20 USD/MWh), G2 at B (200 MW at 60); the arc L1 from A to B of
// one line of 100 MW, efficiency 0.95, no toll.
TEST_F(DespachoDeActores, OrdenDeMeritoEntreDosNodos) {
  cargar("sala_dos_nodos.ese");
  const NReal costo = paso();
  auto& d = actor<TDemanda01>("Dem1");
  auto& L = actor<TArco>("L1");
  auto& A = actor<TNodo>("A");
  auto& B = actor<TNodo>("B");
  const NReal enA = 90.0 / 0.95;  // leaves A for 90 MW at B
  esperarCerca(d.PD, {150.0, 90.0}, 1e-9, "PD");
  esperarCerca(L.P, {100.0, enA}, 1e-7, "P del arco");
  esperarCerca(L.PB, {95.0, 90.0}, 1e-7, "PB");
  esperarCerca(actor<TGTer_Basico>("G2").P, {55.0, 0.0}, 1e-7, "G2");
  esperarCerca(A.cmg, {20.0, 20.0}, 1e-7, "cmg A");
  esperarCerca(B.cmg, {60.0, 20.0 / 0.95}, 1e-7, "cmg B");
  // A congested MW saves 0.95 x 60 x 4 at B for 20 x 4 at A.
  esperarCerca(L.Lambda_P, {148.0 / 4.0 / 0.95, 0.0}, 1e-7, "Lambda_P");
  esperarCerca(L.cv_Spot, {20.0 / 0.95, 20.0 / 0.95}, 1e-7, "cv_Spot");
  esperarCerca(L.CostoCongestion, {-148.0, 0.0}, 1e-7, "CostoCongestion");
  esperarCerca(d.PF[0], {0.0, 0.0}, 1e-9, "racionamiento");
  // 100 x 20 x 4 + 55 x 60 x 4 + 94.737 x 20 x 20.
  EXPECT_NEAR(costo, 8000.0 + 13200.0 + enA * 400.0, 1e-6);
  EXPECT_NEAR(costo, 59094.74, 0.005);
  EXPECT_NEAR(sumaCdp(), costo, 1e-6);
  EXPECT_NEAR(sala->CPDirecto, costo, 1e-6);
  // B prices at its marginal offer; A exports and has no demand: 0.
  esperarCerca(B.spot, {60.0, 20.0 / 0.95}, 1e-7, "spot B");
  esperarCerca(A.spot, {0.0, 0.0}, 0.0, "spot A");
  EXPECT_EQ(sala->NombreColumnaSpx(L.ivar1 + 1), "L1_P[MW]2");
  EXPECT_EQ(sala->NombreColumnaSpx(d.ivar1 + 1), "Dem1_[MW]F1p2");
  EXPECT_EQ(sala->NombreColumnaSpx(actor<TGTer_Basico>("G1").ivar1), "G1_P[MW]1");
}

// The same dispatch with payments to both plants: they reach the step's
// direct cost and its payment totals, not the problem's objective.
TEST_F(DespachoDeActores, PagosPorEnergiaYDisponibilidadEnElCostoDirecto) {
  cargar("sala_dos_nodos.ese", {{"nombre= G1;", "PagoPorDisponibilidad_USD_MWh= 0", "PagoPorDisponibilidad_USD_MWh= 2"},
                                {"nombre= G1;", "PagoPorEnergia_USD_MWh= 0", "PagoPorEnergia_USD_MWh= 5"},
                                {"nombre= G2;", "PagoPorEnergia_USD_MWh= 0", "PagoPorEnergia_USD_MWh= 3"}});
  const NReal costo = paso();
  const NReal enA = 90.0 / 0.95;
  // G1: 100 MW x 4 h + enA x 20 h at 5 USD/MWh, 150 MW x 24 h at 2; G2: 55
  // MW x 4 h at 3.
  const NReal energia = (100.0 * 4.0 + enA * 20.0) * 5.0 + 55.0 * 4.0 * 3.0;
  const NReal disponibilidad = 150.0 * 24.0 * 2.0;
  EXPECT_NEAR(costo, 8000.0 + 13200.0 + enA * 400.0, 1e-6);
  EXPECT_NEAR(sala->CPOperativo, costo, 1e-6);
  EXPECT_NEAR(sala->PagosAdicionalesPorEnergiaDelPaso, energia, 1e-6);
  EXPECT_NEAR(sala->PagosPorDisponibilidadDelPaso, disponibilidad, 1e-9);
  EXPECT_NEAR(sala->CPDirecto, costo + energia + disponibilidad, 1e-6);
}

// The same room with a 300 MW peak: G2 and the line at their limits leave 5
// MW to ration.
TEST_F(DespachoDeActores, RacionamientoEnLaPunta) {
  const Cambio punta{"nombre= Dem1;", "150.0000000000, 150.0000000000, 150.0000000000, 150.0000000000",
                     "300.0000000000, 300.0000000000, 300.0000000000, 300.0000000000"};
  cargar("sala_dos_nodos.ese", {punta, punta, punta, punta, punta, punta});
  const NReal costo = paso();
  auto& d = actor<TDemanda01>("Dem1");
  auto& B = actor<TNodo>("B");
  esperarCerca(d.PD, {300.0, 90.0}, 1e-9, "PD");
  esperarCerca(d.PF[0], {5.0, 0.0}, 1e-7, "racionamiento");
  EXPECT_NEAR(B.cmg[0], 1000.0, 1e-7);
  EXPECT_NEAR(d.cdp, 5.0 * 4.0 * 1000.0, 1e-6);
  EXPECT_NEAR(costo, 8000.0 + 48000.0 + 20000.0 + 90.0 / 0.95 * 400.0, 1e-6);
  EXPECT_NEAR(costo, 113894.74, 0.005);
  EXPECT_NEAR(sumaCdp(), costo, 1e-6);
  EXPECT_EQ(B.spot[0], 250.0);  // SpotMax
}

// One node, a flat demand of 100 MW; G1 (150 MW at 20) may produce 1200 MWh
// in the step, G2 (200 MW at 60) the rest.
TEST_F(DespachoDeActores, TopeDeEnergiaDeLaTermica) {
  struct Caso {
    int unidades;
    NReal PD, costo;
  };
  // Two demand units double the profile: 4800 MWh, of which G2 gives 3600.
  for (const Caso& c : {Caso{1, 100.0, 1200 * 20.0 + 1200 * 60.0}, Caso{2, 200.0, 1200 * 20.0 + 3600 * 60.0}}) {
    SCOPED_TRACE(c.unidades);
    cargar("sala_un_nodo.ese", {{"nombre= Dem1;", "nUnidades_Instaladas= [1| 1]",
                                 "nUnidades_Instaladas= [1| " + std::to_string(c.unidades) + "]"}});
    const NReal costo = paso();
    auto& g1 = actor<TGTer_Basico>("G1");
    const TGlobs& g = *sala->globs_;
    esperarCerca(actor<TDemanda01>("Dem1").PD, {c.PD, c.PD}, 1e-9, "PD");
    EXPECT_NEAR(g1.P[0] * g.durpos[0] + g1.P[1] * g.durpos[1], 1200.0, 1e-6);
    EXPECT_NEAR(costo, c.costo, 1e-6);
    EXPECT_NEAR(sumaCdp(), costo, 1e-6);
    esperarCerca(actor<TNodo>("N").cmg, {60.0, 60.0}, 1e-7, "cmg");
  }
  EXPECT_EQ(sala->NombreFilaSpx(actor<TGTer_Basico>("G1").ires1), "G1_res-EMax");
}

// The detailed demand reads its step from the hourly file beside the
// scenario: value h at hour h of 1 March 2021. The 4 highest hours (20 to
// 23) make the first poste.
TEST_F(DespachoDeActores, DemandaDetalladaDesdeElArchivo) {
  escribirHorario(tmp / "horaria.bin", dia(2021, 3, 1), dia(2021, 3, 2), horas(48));
  cargar("sala_detallada.ese");
  const NReal costo = paso();
  esperarCerca(actor<TDemandaDetallada>("Dem2").PD, {21.5, 9.5}, 1e-9, "PD");
  EXPECT_NEAR(costo, 276.0 * 20.0, 1e-6);  // 0 + 1 + ... + 23 MWh at 20
}

// One plant of each class that commits units beside the basic ones, on a
// 300 MW load: the room's mixed-integer step reaches the optimum of the
// enumeration of every integer choice, and each plant's direct cost adds
// up to it.
TEST_F(DespachoDeActores, TermicasConUnidadesEnteras) {
  cargar("sala_termicas.ese");
  const NReal costo = paso();
  EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala->spx), costo, 1e-6);
  EXPECT_NEAR(sumaCdp(), costo, 1e-6);
  const TGlobs& g = *sala->globs_;
  NReal energia = 0.0;
  for (const char* nombre : {"G1", "G2", "OP", "PP", "PC", "CC", "ST"}) {
    const auto& a = actor<TActorUniNodal>(nombre);
    for (int32_t j = 0; j < g.NPostes; ++j) energia += a.P[j] * g.durpos[j];
  }
  EXPECT_NEAR(energia, 300.0 * 24.0, 1e-6);
  EXPECT_EQ(sala->spx->NEnteras, 2 + 1 + 3 + 2);
}

// Once the first step ran, a step allocates nothing outside the solver: the
// curves, the hourly file, the draws of units and lines, the problem hooks,
// the spot prices and the fuel network (the hourly profile of its demand
// included) work in what preparation sized.
TEST_F(DespachoDeActores, LosPasosTrasElPrimeroNoAsignan) {
  escribirHorario(tmp / "horaria.bin", dia(2021, 3, 1), dia(2021, 3, 11), horas(240));
  pruebas::escribirAnioBasePlano(tmp / "gas_base.bin");
  for (const char* escenario :
       {"sala_dos_nodos.ese", "sala_detallada.ese", "sala_termicas.ese", "sala_estados.ese", "sala_almacenes.ese",
        "sala_combustible.ese", "sala_renovables.ese", "sala_comercio.ese", "sala_binacional.ese", "sala_gnl.ese"}) {
    SCOPED_TRACE(escenario);
    std::vector<Cambio> cambios = {{"globs=", "fechaFinSim= 2021-03-02;", "fechaFinSim= 2021-03-10;"},
                                   {"globs=", "fechaFinOpt= 2021-03-02;", "fechaFinOpt= 2021-03-11;"}};
    // The plant on per step starts where it decides every step, so every
    // step's problem has the first one's shape.
    if (std::string(escenario) == "sala_estados.ese")
      cambios.push_back({"nombre= RS;", "xOnOff_AlInicio= 1;", "xOnOff_AlInicio= 2;"});
    cargar(escenario, cambios);
    if (std::string(escenario) == "sala_almacenes.ese" || std::string(escenario) == "sala_binacional.ese" ||
        std::string(escenario) == "sala_gnl.ese") {
      // The stores value their end state with the function an optimisation
      // leaves.
      OptimizarSala(*sala, 0, -1, false);
      sala->globs_->estado = CES_SIMULANDO;
      sala->PrepararSimulacion();
      sala->InicioCronica();
    }
    TSalaDeJuego& s = *sala;
    TGlobs& g = *s.globs_;
    if (s.nDiscretas > 0) {
      // The plants with a discrete state read a future cost: a flat one.
      auto cf = std::make_shared<TAdminEstados>(s.nContinuas, s.nDiscretas, g.NPasos);
      for (TActor* a : s.actores) a->RegistrarVariablesDeEstado(*cf);
      cf->ClearElEspacioTiempo(g.fechaIniSim, g.fechaFinSim, nullptr, false, g.horasDelPaso);
      g.adminEstados = cf;
    }
    paso();
    // Branch and bound keeps the node tableaus it freed; one more solve of
    // the first step's problem brings that store to what a step needs.
    s.spx->resolver();
    for (int k = 2; k <= 6; ++k) {
      SCOPED_TRACE(k);
      const long paso = pruebas::contarAsignaciones([&] {
        s.SimularPaso();
        g.setPaso(g.kPaso + 1);
      });
      // Only what the solver allocates solving this problem again.
      EXPECT_EQ(paso, pruebas::contarAsignaciones([&] { s.spx->resolver(); }));
    }
  }
}

// Wind and photovoltaic farms on hourly sources in a daily step: each
// farm's hours, condensed into postes (the wind's by their mean, the sun's
// by the drawn hour, as its source keeps one sample per poste), bound what
// it injects, and the node's balance holds.
TEST_F(DespachoDeActores, ParquesEolicosYSolarEnLaSala) {
  cargar("sala_renovables.ese");
  paso();
  const auto& w = actor<TParqueEolico>("W1");
  const auto& x = actor<TParqueEolico_vxy>("X1");
  const auto& s = actor<TSolarPV>("S1");
  EXPECT_TRUE(w.postizarPromediando);
  EXPECT_TRUE(x.postizarPromediando);
  EXPECT_FALSE(s.postizarPromediando);
  const TGlobs& g = *sala->globs_;
  for (int32_t j = 0; j < g.NPostes; ++j) {
    SCOPED_TRACE(j);
    NReal mediaW = 0.0, mediaX = 0.0;
    for (int32_t h = 0; h < 24; ++h)
      if (g.posteDeHora[h] == j) {
        mediaW += w.PotHoraria[h] / g.durpos[j];
        mediaX += x.PotHoraria[h] / g.durpos[j];
      }
    EXPECT_NEAR(w.PotenciaGenerable[j], mediaW, 1e-9);
    EXPECT_NEAR(x.PotenciaGenerable[j], mediaX, 1e-9);
    EXPECT_EQ(s.PotenciaGenerable[j], s.PotHoraria[g.horaSorteadaPoste[j]]);
    const TGeneradorPostizador* parques[] = {&w, &x, &s};
    for (const TGeneradorPostizador* p : parques) {
      EXPECT_GE(p->P[j], -1e-9) << p->nombre;
      EXPECT_LE(p->P[j], p->PotenciaGenerable[j] + 1e-9) << p->nombre;
    }
    NReal inyectado = 0.0;
    for (const char* n : {"G1", "G2", "W1", "X1", "S1"}) inyectado += actor<TGenerador>(n).P[j];
    // The demand's P is what it withdraws, negative.
    EXPECT_NEAR(inyectado + actor<TDemanda01>("Dem1").P[j], 0.0, 1e-6);
  }
  // The wind blows somewhere in the day: the test sees the farms generate.
  EXPECT_GT(w.EnergiaGenerable, 0.0);
  EXPECT_GT(x.EnergiaGenerable, 0.0);
  EXPECT_GT(s.EnergiaGenerable, 0.0);
}

TEST_F(DespachoDeActores, DatosRechazados) {
  // One constant source F, terminal "valor".
  const std::string fuentes =
      "n= 1;\n"
      "    := <+TFuenteConstante>\n"
      "      capa= 0;\n"
      "      nb_nid= 1;\n"
      "      nb_nid_version= 1;\n"
      "      nb_flg_nubeseable= 0;\n"
      "      nombre= F;\n"
      "      durPasoDeSorteoEnHoras= 0;\n"
      "      NombresDeBornes_Publicados= [1| valor];\n"
      "      ResumirPromediando= 1;\n"
      "      lpd= <+TFichasLPD>\n"
      "        capa= 0;\n"
      "        n= 1;\n"
      "        := <+TFichaFuenteConstante>\n"
      "          capa= 0;\n"
      "          fecha= 2020-01-01;\n"
      "          expandida= 0;\n"
      "          periodicidad= NIL;\n"
      "          valor= 0.5;\n"
      "        <-TFichaFuenteConstante>;\n"
      "      <-TFichasLPD>;\n"
      "    <-TFuenteConstante>;";
  const std::string sinRacionamiento = "falla_profundidad= [0| ];\n      falla_costo= [0| ];";
  const std::string punta300 = "300.0000000000, 300.0000000000, 300.0000000000, 300.0000000000";
  const std::string punta150 = "150.0000000000, 150.0000000000, 150.0000000000, 150.0000000000";
  struct Caso {
    const char* que;
    std::string escenario;
    std::vector<Cambio> cambios;
    std::string mensaje;  // a pattern of coincide
    bool conPaso = false;
  };
  const std::vector<Caso> casos = {
      {"borne que la fuente no tiene",
       "sala_dos_nodos.ese",
       {{"listaFuentes=", "n= 0;", fuentes},
        {"nombre= Dem1;", "fuente= <?.?>;\n      nombreBorne= ;",
         "fuente= <TFuenteConstante.F>;\n      nombreBorne= otro;"}},
       "TDemanda01.PrepararMemoria: TDemanda01, Dem1, clave \"nombreBorne\": la fuente \"F\" no tiene el borne "
       "\"otro\""},
      {"curvas sin ficha tras el fin",
       "sala_dos_nodos.ese",
       {{"nombre= Dem1;", "fecha= 2023-01-01;", "fecha= 2020-06-01;"}},
       "No hay una ficha con fecha posterior a la fecha de fin en el actor Dem1"},
      {"archivo horario que no está",
       "sala_detallada.ese",
       {},
       "…sala_detallada.ese: No se encuentra el archivo: : horaria.bin. Creando el actor TDemandaDetallada, Dem2…"},
      {"archivo horario de menos de un día",
       "sala_detallada.ese",
       {{"ArchiDatos=", "horaria.bin", "corto.bin"}},
       "DatosHorariosDetallados.Create !!! Error. No logre leer ni un dia de datos. Archivo:…"},
      {"corrida fuera del archivo",
       "sala_detallada.ese",
       {{"ArchiDatos=", "horaria.bin", "tarde.bin"}},
       "Demanda detallada, comienza en: 2021-03-02 la simulación tiene fecha de inicio: 2021-03-01"},
      {"viento sorteado cada tres horas",
       "sala_renovables.ese",
       {{"nombre= Viento;", "durPasoDeSorteoEnHoras= 1;", "durPasoDeSorteoEnHoras= 3;"}},
       "TParqueEolico, necesita una fuente aleatoria con paso de sorteo = 1h. El parque W1 está conectado a la fuente "
       "Viento con paso de sorteo = 3"},
      {"claridad sorteada en el paso",
       "sala_renovables.ese",
       {{"nombre= Claridad;", "durPasoDeSorteoEnHoras= 1;", "durPasoDeSorteoEnHoras= 0;"}},
       "SolarPV, necesita una fuente aleatoria con paso de sorteo = 1h. El parque S1 está conectado a la fuente "
       "Claridad con paso de sorteo = 0"},
      {"componente del viento que la fuente no tiene",
       "sala_renovables.ese",
       {{"nombre= X1;", "nombreBorne_vy= v;", "nombreBorne_vy= vy;"}},
       "TParqueEolico_vxy.PrepararMemoria: TParqueEolico_vxy, X1, clave \"nombreBorne_vy\": la fuente \"Viento\" no "
       "tiene el borne \"vy\""},
      {"parque sin curva",
       "sala_renovables.ese",
       {{"nombre= W1;",
         "CurvaVP= <+TFVectR>\n        capa= 0;\n        xmin= 0;\n        xmax= 25;\n        vector= [6| 0, 0, 0.4, "
         "1.5, 2, 2];\n      <-TFVectR>;",
         "CurvaVP= NIL;"}},
       "…TParqueEolico.PrepararMemoria: TParqueEolico, W1 no tiene \"CurvaVP\""},
      {"demanda mayor que la oferta sin racionamiento",
       "sala_dos_nodos.ese",
       {{"nombre= Dem1;", "falla_profundidad= [1| 1.0000000000];\n      falla_costo= [1| 1000.0000000000];",
         sinRacionamiento},
        {"nombre= Dem1;", punta150, punta300},
        {"nombre= Dem1;", punta150, punta300},
        {"nombre= Dem1;", punta150, punta300},
        {"nombre= Dem1;", punta150, punta300},
        {"nombre= Dem1;", punta150, punta300},
        {"nombre= Dem1;", punta150, punta300}},
       "ERROR DE DATOS, NO ENCONTRE DESPACHO FACTIBLE!!! ispxres:…",
       true},
  };
  escribirHorario(tmp / "corto.bin", dia(2021, 3, 1), dia(2021, 3, 1), horas(23));
  escribirHorario(tmp / "tarde.bin", dia(2021, 3, 2), dia(2021, 3, 3), horas(48));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    const std::string e = errorAlCargar(
        c.escenario, c.cambios, c.conPaso ? std::function<void()>([this] { paso(); }) : std::function<void()>());
    EXPECT_TRUE(coincide(e, c.mensaje)) << e;
  }
}

}  // namespace
}  // namespace zelbar
