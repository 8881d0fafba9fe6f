// The chart monitor with a window that records the calls it gets: the
// reference's keys and defaults as read from a .mon text, the window set up
// in order, the sweep of x and its wrap, the clearing procedure, missing
// variables and bad keys reported through the preparation while the run
// goes on, and the program without windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/referenciamonitorgraficosimple.h"
#include "app/registrodeclases.h"
#include "engine/monitors/manejadoresdemonitores.h"
#include "model/vardefs.h"
#include "numerics/formatos.h"
#include "tests/app/ventanagrabadora.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/clasesdeprueba.h"

namespace zelbar {
namespace {

using prueba::TFabricaGrabadora;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;

// One row of the series list. cosa and var are the names looked up among the published variables,
// nombre is the label that reaches the window, and color is written as a decimal integer.
struct TSerieMon {
  std::string cosa, var, nombre;
  int32_t color;
};

// A .mon text with one chart reference; extra: keys in place of the
// defaults.
std::string monGrafico(const std::vector<TSerieMon>& series, const std::string& claves,
                       const std::string& pares =
                           "nEventos= 2;\nrefProc= 1;\ncadena= Sim_FinPaso;\n"
                           "refProc= 2;\ncadena= Sim_InicioCronica;\n") {
  // The text is nested, so each opened block must be closed in reverse order. The series count
  // goes into n= from the vector itself, which keeps it in step with the records appended below,
  // even when there are none.
  std::string t =
      "VERSION=170\nmanejadorMonitores= <+TManejadoresDeMonitores>\ncapa= 0;\nsala= <TSalaDeJuego.sala>;\n"
      "referenciasMonitores= <+TListaDeCosasConNombre>\nNombre= Referencias Monitores;\ncapa= 0;\nn= 1;\n"
      ":= <+TReferenciaMonGrafico>\ncapa= 0;\nnb_nid= 0;\nnb_nid_version= 0;\nnb_flg_nubeseable= 0;\n"
      "nombre= Lagos;\nenabled= 1;\n" +
      pares + "defVars= <+TListaDeCosas>\ncapa= 0;\nn= " + std::to_string(series.size()) + ";\n";
  // claseCosa is fixed to the class that SetUp registers, so each series must refer to an object
  // of that class.
  for (const TSerieMon& s : series)
    t += ":= <+TReferenciaSerie>\ncapa= 0;\nnombreCosa= " + s.cosa + ";\nclaseCosa= TPruebaNodo;\nnombreVar= " + s.var +
         ";\nnombreSerie= " + s.nombre + ";\ncolor= " + std::to_string(s.color) + ";\n<-TReferenciaSerie>;\n";
  // The chart's own keys come after the list of series and before the reference is closed, so an
  // empty claves still gives a complete reference.
  return t + "<-TListaDeCosas>;\n" + claves + "<-TReferenciaMonGrafico>;\n<-TListaDeCosasConNombre>;\n" +
         "<-TManejadoresDeMonitores>;\n";
}

// Tests change single keys by searching this text for exact fragments such as "diffX= 1", so a
// change of spacing or value here must be matched in those searches.
const char* const kClaves =
    "nombreGrafico= Volumen;\nMaxNPuntos= 100;\nnombre_sx= paso;\netiquetax= Paso;\netiquetay= hm3;\n"
    "x1= 0.0;\nx2= 100.0;\ny1= -5.0;\ny2= 20.0;\nNDivisionesX= 10;\nNDivisionesY= 5;\nXIni= 0;\ndiffX= 1;\n"
    "grilla= 1;\n";

// Each test gets its own node, variable list and recording factory. The usual path is to load a
// .mon text, create the monitor against lista, then compare what the factory logged.
class GraficoMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    registrarClasesDelPrograma();
    registrarClase<prueba::TPruebaNodo>("TPruebaNodo");
    lago.PublicarVariables();
    // The variable is tied to the member vol, so a test that assigns vol changes what the next
    // drawn point shows. The same holds for q.
    PublicarVariableNR(lago, "Vol", "hm3", 8, 2, vol);
    PublicarVariableNR(lago, "Q", "m3/s", 8, 2, q);
    lista.AddConNombreUnico(&lago);
    instalarFabricaVentanasGrafico(&fabrica);
  }
  void TearDown() override {
    // The installed factory is a pointer to a member of this fixture, so it is withdrawn here,
    // before the members are destroyed, and cannot reach the next test.
    instalarFabricaVentanasGrafico(nullptr);
    finalizarClasesDelPrograma();
  }
  // Every call overwrites the same g.mon, so a test may load several texts in turn; each manager
  // returned is independent of the file's later contents.
  std::unique_ptr<TManejadoresDeMonitores> cargar(const std::string& texto) {
    escribirArchivo(tmp / "g.mon", texto);
    return TManejadoresDeMonitores::CargarManejadorDeMonitores(tmp / "g.mon", true, nullptr);
  }
  // The reference belongs to the manager, which must outlive what is returned here.
  TReferenciaMonGrafico& ref(TManejadoresDeMonitores& m) {
    auto* r = dynamic_cast<TReferenciaMonGrafico*>(m.getReferencia(0));
    EXPECT_NE(r, nullptr);
    return *r;
  }
  // The message of the creation, empty when none.
  std::string crear(TReferenciaMonGrafico& r, int32_t* entero = nullptr) {
    // Only EMonitorException becomes a message; anything else escapes and fails the test. entero
    // is written only on that path, so callers start it at -1 to tell "not set" from 0.
    try {
      r.setIndice(3);
      r.crearMonitor(lista);
    } catch (const EMonitorException& e) {
      if (entero) *entero = e.entero;
      return e.what();
    }
    return "";
  }
  // Copies the log from entry i on, so a test can note the size first and then look at only the
  // calls its own step caused.
  std::vector<std::string> desde(size_t i) const {
    return {fabrica.log.begin() + static_cast<std::ptrdiff_t>(i), fabrica.log.end()};
  }

  CarpetaTemporal tmp;
  prueba::TPruebaNodo lago{0, "Lago"};
  double vol = 0, q = 0;
  TListaMonitoreables lista;
  TFabricaGrabadora fabrica;
};

TEST_F(GraficoMonitor, ClavesYValoresPorDefecto) {
  // With no keys given, the reference must still load, with zeros, false and empty text in the
  // fields.
  auto m = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, ""));
  const TReferenciaMonGrafico& r = ref(*m);
  EXPECT_EQ(r.DescClase(), "Monitor Gráfico Simple");
  EXPECT_EQ(r.MaxNPuntos, 0);
  EXPECT_EQ(r.NDivisionesX, 0);
  EXPECT_EQ(r.diffX, 0);
  EXPECT_FALSE(r.grilla);
  EXPECT_EQ(r.nombreGrafico, "");
  EXPECT_EQ(r.x2, 0.0);
  ASSERT_EQ(r.getDefVars().size(), 1u);
  const auto* s = dynamic_cast<const TReferenciaSerie*>(r.getDefVars()[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->nombreSerie, "volumen");
  EXPECT_EQ(s->color, 255);

  auto m2 = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, kClaves));
  const TReferenciaMonGrafico& r2 = ref(*m2);
  EXPECT_EQ(r2.MaxNPuntos, 100);
  EXPECT_EQ(r2.y1, -5.0);
  EXPECT_EQ(r2.NDivisionesY, 5);
  EXPECT_TRUE(r2.grilla);
  EXPECT_EQ(r2.etiquetay, "hm3");
}

TEST_F(GraficoMonitor, LaVentanaSePreparaEnOrdenYElBarridoVuelveAlInicioSinUnirse) {
  auto m = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}, {"Lago", "Q", "caudal", 0xFF0000}}, kClaves));
  TReferenciaMonGrafico& r = ref(*m);
  ASSERT_EQ(crear(r), "");
  // The first series travels inside crearTrazo, with its colour 255, and later ones through
  // agregarSerie; 0xFF0000 appears as 16711680. The comparison is exact, so a call added, dropped
  // or moved breaks it.
  const std::vector<std::string> inicio = {"crearTrazo Volumen 100 T paso volumen 0 100 -5 20 255 10 5 2",
                                           "agregarSerie caudal 100 16711680",
                                           "setEtiquetaX Paso",
                                           "setEtiquetaY hm3",
                                           "setRangoX 0 100",
                                           "setRangoY -5 20",
                                           "setTitulo Volumen",
                                           "mostrar",
                                           "dibujarMargenInferior",
                                           "dibujarMargenIzquierdo",
                                           "dibujarTitulo",
                                           "dibujarEscalaX",
                                           "dibujarEscalaY",
                                           "dibujarMarco",
                                           "dibujarGrillaX",
                                           "dibujarGrillaY",
                                           "actualizar",
                                           "setAvisoCierre dueño 1025 4 -1"};
  EXPECT_EQ(fabrica.log, inicio);
  TMonGraficoSimple* g = r.monitorGrafico();
  ASSERT_NE(g, nullptr);
  // XIni 0 plus 100 points of step 1, less 1, gives 99, the last x before the sweep goes back.
  EXPECT_EQ(g->xMax(), 99);

  auto dibujar = g->resolverRefProc(1);
  const size_t n0 = fabrica.log.size();
  for (int i = 0; i < 100; ++i) {
    vol = i * 0.5;
    q = -i;
    (*dibujar)();
  }
  // Points at x = 0..99, each with both variables; the hundredth wraps.
  const std::vector<std::string> l = desde(n0);
  // 100 points of three entries each (x, y1, y2) make 300, and the cut at the wrap makes 301. The
  // last point therefore starts at entry 297, with y1 = 99 * 0.5 = 49.5.
  ASSERT_EQ(l.size(), 301u);
  EXPECT_EQ(l[0], "x 0");
  EXPECT_EQ(l[1], "y1 0");
  EXPECT_EQ(l[2], "y2 0");
  EXPECT_EQ(l[297], "x 99");
  EXPECT_EQ(l[298], "y1 49.5");
  EXPECT_EQ(l[299], "y2 -99");
  EXPECT_EQ(l[300], "cortarTrazos");
  vol = 7;
  (*dibujar)();
  // q was not touched after the loop, so y2 is still -99. The cut came with the previous point,
  // which is why none is logged here.
  EXPECT_EQ(desde(n0 + 301), (std::vector<std::string>{"x 0", "y1 7", "y2 -99"}));

  // Procedure 2: back to XIni with empty series.
  (*dibujar)();
  // Two points have been drawn since the wrap, at 0 and 1, so xActual is already the x of the next
  // one.
  EXPECT_EQ(g->xActual(), 2);
  (*g->resolverRefProc(2))();
  EXPECT_EQ(g->xActual(), 0);
  EXPECT_EQ(desde(fabrica.log.size() - 2), (std::vector<std::string>{"limpiarSeries", "repintar"}));
  // The text defines only procedures 1 and 2, and an unknown number must throw.
  EXPECT_THROW(g->resolverRefProc(3), std::runtime_error);

  const size_t n1 = fabrica.log.size();
  r.liberarMonitor();
  EXPECT_EQ(desde(n1), (std::vector<std::string>{"cerrarForzado"}));
}

TEST_F(GraficoMonitor, SinPasoEnXCadaPuntoCaeEnXIniYNadaSeUne) {
  std::string claves = kClaves;
  // The lengths 8 and 7 are those of the fragments searched for, so just the key and its value are
  // replaced and the semicolon stays.
  claves.replace(claves.find("diffX= 1"), 8, "diffX= 0");
  claves.replace(claves.find("XIni= 0"), 7, "XIni= 5");
  auto m = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, claves));
  TReferenciaMonGrafico& r = ref(*m);
  ASSERT_EQ(crear(r), "");
  TMonGraficoSimple& g = *r.monitorGrafico();
  // With step 0 the end is 5 + 100 * 0 - 1 = 4, below the start, so every point is already past it
  // and the strokes are cut each time.
  EXPECT_EQ(g.xMax(), 4);
  const size_t n0 = fabrica.log.size();
  g.dibujarPunto();
  g.dibujarPunto();
  EXPECT_EQ(desde(n0), (std::vector<std::string>{"x 5", "y1 0", "cortarTrazos", "x 5", "y1 0", "cortarTrazos"}));
}

TEST_F(GraficoMonitor, UnaVariableQueFaltaDejaLasOtrasDosYSeInformaConEntero2) {
  auto m = cargar(monGrafico({{"Lago", "Vol", "a", 1}, {"Lago", "NoExiste", "b", 2}, {"Lago", "Q", "c", 3}}, kClaves));
  TReferenciaMonGrafico& r = ref(*m);
  int32_t entero = -1;
  const std::string msg = crear(r, &entero);
  // 2 comes with a window that was still made, unlike the 0 of the refused charts in the tests
  // below.
  EXPECT_EQ(entero, 2);
  EXPECT_EQ(msg, "No se encuentra la variable NoExiste en el actor TPruebaNodo, Lago.\rEn el monitor Lagos.");
  ASSERT_NE(r.monitorGrafico(), nullptr);
  EXPECT_EQ(r.monitorGrafico()->series.size(), 2u);
  // The remaining series keep their order and colours: a, with 1, opens the window and c, with 3,
  // is added to it.
  EXPECT_EQ(fabrica.log[0], "crearTrazo Volumen 100 T paso a 0 100 -5 20 1 10 5 2");
  EXPECT_EQ(fabrica.log[1], "agregarSerie c 100 3");
}

// Refused before any window is made; the message names the reference and
// the culprit, and the manager goes on with the rest.
TEST_F(GraficoMonitor, ClavesInvalidasNoCreanVentanaYLaPreparacionSigue) {
  struct TCaso {
    std::string de, a, enMensaje;
  };
  // Both sides of the range are tried: zero and negative counts, and 1000001 points as too many.
  const std::vector<TCaso> casos = {{"MaxNPuntos= 100", "MaxNPuntos= 0", "MaxNPuntos = 0"},
                                    {"MaxNPuntos= 100", "MaxNPuntos= -1", "MaxNPuntos = -1"},
                                    {"MaxNPuntos= 100", "MaxNPuntos= 1000001", "MaxNPuntos = 1000001"},
                                    {"NDivisionesX= 10", "NDivisionesX= 0", "NDivisionesX = 0"},
                                    {"NDivisionesY= 5", "NDivisionesY= -3", "NDivisionesY = -3"}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.a);
    std::string claves = kClaves;
    claves.replace(claves.find(c.de), c.de.size(), c.a);
    auto m = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, claves));
    int32_t entero = -1;
    const std::string msg = crear(ref(*m), &entero);
    EXPECT_NE(msg.find(c.enMensaje), std::string::npos) << msg;
    EXPECT_NE(msg.find("En el monitor Lagos."), std::string::npos) << msg;
    EXPECT_EQ(entero, 0);
    EXPECT_EQ(ref(*m).monitor, nullptr);
  }
  // The count runs over all the cases, so one check after the loop covers every one of them.
  EXPECT_EQ(fabrica.nVentanas, 0);

  // No series at all.
  auto m = cargar(monGrafico({}, kClaves));
  // The message is built from the axis labels, etiquetay against etiquetax, and not from
  // nombreGrafico.
  EXPECT_EQ(crear(ref(*m)), "El monitor gráfico de hm3 contra Paso no tiene ninguna serie Y\rEn el monitor Lagos.");
  EXPECT_EQ(fabrica.nVentanas, 0);

  // A number past the integer's range is a reading error naming the file.
  std::string claves = kClaves;
  claves.replace(claves.find("MaxNPuntos= 100"), 15, "MaxNPuntos= 1000000000000");
  // Either outcome passes: the load throws an error naming g.mon, or the load succeeds and the
  // creation reports MaxNPuntos. In both, no window may appear.
  try {
    auto m2 = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, claves));
    EXPECT_NE(crear(ref(*m2)).find("MaxNPuntos"), std::string::npos);
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("g.mon"), std::string::npos) << e.what();
  }
  EXPECT_EQ(fabrica.nVentanas, 0);
}

TEST_F(GraficoMonitor, SinFabricaDeVentanasNoHayMonitorYSeDiceEnCual) {
  // Undoes the installation made in SetUp, leaving the state of a program without windows; the
  // keys are valid, so the missing factory is the only cause of the refusal.
  instalarFabricaVentanasGrafico(nullptr);
  auto m = cargar(monGrafico({{"Lago", "Vol", "volumen", 255}}, kClaves));
  int32_t entero = -1;
  EXPECT_EQ(crear(ref(*m), &entero), "No hay ventana donde dibujar el monitor gráfico.\rEn el monitor Lagos.");
  EXPECT_EQ(entero, 0);
  EXPECT_EQ(ref(*m).monitor, nullptr);
}

}  // namespace
}  // namespace zelbar
