// Multi-thread runs of the bundled example against its single-thread run:
// for every thread and task count the numbers are the same bit for bit, and
// a run that fails or is refused leaves no thread behind and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/optimizacion.h"
#include "engine/optres.h"
#include "engine/salasdejuego.h"
#include "engine/workers/gestorsalamh.h"
#include "model/archivosdecorrida.h"
#include "model/archivotexto.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "statespace/estados.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/variantesejemplo.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;

std::string ejemplo() {
  return pruebas::leerArchivo(std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese");
}

// What a simulation leaves: the summary, the chronicle-cost file and the
// chronicle blocks of its range files, in range order.
struct TSalidaSim {
  NReal esperado = 0, var = 0, cvar = 0;
  std::string simcosto;
  std::vector<prueba::TBloqueCronica> bloques;
  size_t nArchivos = 0;
};

TSalidaSim leerSalida(TSalaDeJuego& sala) {
  TSalidaSim s;
  s.esperado = sala.costoEsperadoSim;
  s.var = sala.VaRSim;
  s.cvar = sala.CVaRSim;
  s.simcosto = pruebas::leerArchivo(sala.nombreArchivoSimCosto());
  std::vector<std::string> rangos;
  for (const auto& e : fs::directory_iterator(sala.dirResultadosCorrida)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("vorpex_") && !n.starts_with("vorpex_CO2")) rangos.push_back(e.path().string());
  }
  // The names carry the range zero-padded: their order is the ranges'.
  std::sort(rangos.begin(), rangos.end());
  for (const std::string& r : rangos) {
    prueba::TArchivoResultados a = prueba::leerResultados(r);
    for (auto& b : a.bloques) s.bloques.push_back(std::move(b));
  }
  s.nArchivos = rangos.size();
  return s;
}

bool mismosBits(NReal a, NReal b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class MultiHilo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prueba::registrarClasesDeSala(); }

  void SetUp() override {
    callado.advertencia = [](const std::string&) {};
    callado.campoNoEsperado = [](const std::string&) {};
    callado.campoFaltante = [](const std::string&) {};
  }

  // The example with its settings changed, written to the test's folder and
  // loaded as the master.
  std::unique_ptr<TSalaDeJuego> cargar(const std::string& texto) {
    archivo = tmp / "multihilo.ese";
    pruebas::escribirArchivo(archivo, texto);
    auto s = TSalaDeJuego::cargarSala(0, archivo, "__principal__", &callado);
    s->dirResultadosCorrida = (tmp / "resultados") + "/";
    fs::create_directories(s->dirResultadosCorrida);
    return s;
  }

  void borrarResultados(const TSalaDeJuego& s) {
    for (const auto& e : fs::directory_iterator(s.dirResultadosCorrida)) fs::remove_all(e.path());
  }

  pruebas::CarpetaTemporal tmp;
  TSumideroAdvertencias callado;
  std::string archivo;
};

std::string conCambios(std::string texto, const std::vector<std::pair<std::string, std::string>>& cambios) {
  for (const auto& [de, a] : cambios) texto = pruebas::cambiarEnTexto(texto, de, a);
  return texto;
}

// The scenarios of the identity runs: the example, two reservoirs (6 x 6
// stars: ranges that cut across the second reservoir's points) and the
// example optimised without draws with a slaved source that picks its
// sample at the drawn hour.
struct TVariante {
  const char* nombre;
  std::string (*texto)(const std::string&);
  int32_t estrellas;
};

std::string dosEmbalsesChicos(const std::string& e) {
  return conCambios(pruebas::ejemploConDosEmbalses(e), {{"NDisc= 20;", "NDisc= 6;"}, {"NDisc= 20;", "NDisc= 6;"}});
}

const TVariante kVariantes[] = {
    {"ejemplo", [](const std::string& e) { return e; }, 20},
    {"dos embalses", dosEmbalsesChicos, 36},
    {"sin sorteos con fuente esclava", pruebas::ejemploSinSorteosConFuenteEsclava, 20},
};

TEST_F(MultiHilo, LaSimulacionEsLaMismaConCualquierCantidadDeHilosYTareas) {
  for (const TVariante& v : kVariantes) {
    SCOPED_TRACE(v.nombre);
    auto sala = cargar(conCambios(v.texto(ejemplo()), {{"NCronicasSim= 50;", "NCronicasSim= 20;"}}));
    OptimizarSala(*sala, 0, -1, false);
    ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
    ASSERT_EQ(sala->globs_->adminEstados->nEstrellas(), v.estrellas);

    borrarResultados(*sala);  // the previous scenario's
    sala->SimularSala(0, -1);
    ASSERT_EQ(sala->globs_->estado, CES_SIMULACION_TERMINADA);
    const TSalidaSim uno = leerSalida(*sala);
    ASSERT_EQ(uno.bloques.size(), 20u);
    ASSERT_EQ(uno.bloques[0].filas.size(), 52u);
    ASSERT_GT(uno.esperado, 0.0);

    for (int32_t hilos : {1, 2, 3, 8})
      for (int32_t tareas : {1, 3, 16}) {
        SCOPED_TRACE(testing::Message() << hilos << " hilos, " << tareas << " tareas");
        borrarResultados(*sala);
        sala->SimularSala(hilos, tareas);
        EXPECT_EQ(sala->globs_->estado, CES_SIMULACION_TERMINADA);
        EXPECT_FALSE(sala->acumuladores);
        const TSalidaSim varios = leerSalida(*sala);
        EXPECT_TRUE(mismosBits(varios.esperado, uno.esperado)) << varios.esperado << " " << uno.esperado;
        EXPECT_TRUE(mismosBits(varios.var, uno.var));
        EXPECT_TRUE(mismosBits(varios.cvar, uno.cvar));
        EXPECT_EQ(varios.simcosto, uno.simcosto);
        EXPECT_EQ(varios.nArchivos, static_cast<size_t>(std::min(tareas, 20)));
        ASSERT_EQ(varios.bloques.size(), uno.bloques.size());
        for (size_t b = 0; b < uno.bloques.size(); ++b) {
          EXPECT_EQ(varios.bloques[b].cronica, uno.bloques[b].cronica) << "crónica " << b + 1;
          EXPECT_EQ(varios.bloques[b].cabeza, uno.bloques[b].cabeza) << "crónica " << b + 1;
          EXPECT_EQ(varios.bloques[b].filas, uno.bloques[b].filas) << "crónica " << b + 1;
        }
      }
  }
}

TEST_F(MultiHilo, SinResembrarCadaCronicaCadaTareaEmpiezaEnLaSemillaDeSuCronica) {
  auto sala = cargar(conCambios(ejemplo(), {{"NCronicasSim= 50;", "NCronicasSim= 20;"}}));
  OptimizarSala(*sala, 0, -1, false);
  sala->SimularSala(0, -1);
  const TSalidaSim uno = leerSalida(*sala);
  ASSERT_EQ(uno.bloques.size(), 20u);

  // Without the reseed at every chronicle (set in the master, as the window
  // does) each task still starts its first chronicle at that chronicle's
  // seed: one chronicle per task is the reseeding run, not one stream
  // replayed by every worker.
  sala->RandSeed_SincronizarAlInicioDeCadaCronica = false;
  borrarResultados(*sala);
  sala->SimularSala(8, 20);
  const TSalidaSim sinResembrar = leerSalida(*sala);
  EXPECT_EQ(sinResembrar.simcosto, uno.simcosto);
  ASSERT_EQ(sinResembrar.bloques.size(), uno.bloques.size());
  for (size_t b = 0; b < uno.bloques.size(); ++b)
    EXPECT_EQ(sinResembrar.bloques[b].filas, uno.bloques[b].filas) << "crónica " << b + 1;
}

// Only the master fills the templates, once, with the whole run's count.
TEST_F(MultiHilo, LaSimulacionEnVariosHilosLlenaLasPlantillas) {
  auto sala = cargar(conCambios(ejemplo(), {{"NCronicasSim= 50;", "NCronicasSim= 6;"}}));
  const std::string plantilla = tmp / "resumen.txt";
  pruebas::escribirArchivo(plantilla, "{$escenario} {$nCronicasSim} {$fechaIniSim}\n");
  sala->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "r", true, plantilla));
  OptimizarSala(*sala, 0, -1, false);
  std::vector<std::string> alertas;
  sala->globs_->setProcAlerta([&alertas](const std::string& t) { alertas.push_back(t); });
  sala->globs_->activarAlertas();
  sala->SimularSala(3, -1);
  EXPECT_EQ(sala->globs_->estado, CES_SIMULACION_TERMINADA);
  EXPECT_EQ(pruebas::leerArchivo(sala->nombreArchivoPlantillaExpandida("Base", "resumen")), "Base 6 2021-01-01\n");
  for (const std::string& a : alertas) EXPECT_EQ(a.find("plantilla"), std::string::npos) << a;
}

TEST_F(MultiHilo, ConteosInvalidosYSalaSinArchivoSeRechazan) {
  auto sala = cargar(ejemplo());
  for (auto [hilos, tareas] : {std::pair{-2, -1}, std::pair{2, 0}, std::pair{3, -7}}) {
    SCOPED_TRACE(testing::Message() << hilos << " " << tareas);
    TGestorSalaMH g(*sala);
    g.nTareasPedidas = tareas;
    EXPECT_THROW(g.sim_SimularMulticore(hilos), EDatosErroneos);
    EXPECT_EQ(sala->globs_->estado, CES_SIMULACION_ABORTADA);
  }
  // A room made in code has no file for the workers to load.
  sala->archiSala.clear();
  try {
    sala->SimularSala(2, -1);
    ADD_FAILURE() << "accepted";
  } catch (const EEstadoIncorrecto& e) {
    EXPECT_NE(std::string(e.what()).find("no se cargó de un archivo"), std::string::npos) << e.what();
  }
}

TEST_F(MultiHilo, ArchivoBorradoTrasCargarLaMaestraFallaNombrandolo) {
  auto sala = cargar(ejemplo());
  fs::remove(archivo);
  try {
    sala->SimularSala(3, -1);
    ADD_FAILURE() << "accepted";
  } catch (const EErrorDeLectura& e) {
    EXPECT_NE(std::string(e.what()).find(archivo), std::string::npos) << e.what();
  }
  EXPECT_EQ(sala->globs_->estado, CES_SIMULACION_ABORTADA);
  EXPECT_FALSE(sala->acumuladores);
}

TEST_F(MultiHilo, UnWorkerQueFallaAbortaSinArchivoDeCostos) {
  // A cost function that ends before the run: every worker refuses its
  // range once its results file is open.
  auto sala = cargar(ejemplo());
  sala->globs_->adminEstados = prueba::cfConstante(3, 1.0);
  try {
    sala->SimularSala(4, 6);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("termina antes que la simulación"), std::string::npos) << e.what();
  }
  EXPECT_EQ(sala->globs_->estado, CES_SIMULACION_ABORTADA);
  EXPECT_FALSE(sala->acumuladores);
  EXPECT_FALSE(fs::exists(sala->nombreArchivoSimCosto()));
}

// The optres file without its second line (the single-thread run labels it
// "fActPaso: ", the multi-thread one "fActPaso:").
std::vector<std::string> optresSinLinea2(const std::string& ruta) {
  std::vector<std::string> l = prueba::lineas(pruebas::leerArchivo(ruta));
  if (l.size() > 1) l.erase(l.begin() + 1);
  return l;
}

bool mismasTablas(const TMatOfNReal& a, const TMatOfNReal& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].size() != b[k].size() || std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(NReal)) != 0)
      return false;
  return true;
}

TEST_F(MultiHilo, LaOptimizacionEsLaMismaConCualquierCantidadDeHilosYTareas) {
  struct Caso {
    const char* nombre;
    const TVariante& variante;
    std::vector<std::pair<std::string, std::string>> cambios;
  } casos[] = {
      {"con sorteos", kVariantes[0], {}},
      {"con sorteos y CAR",
       kVariantes[0],
       {{"usar_CAR= 0;", "usar_CAR= 1;"},
        {"NDiscHistoCF= 0;", "NDiscHistoCF= 5;"},
        {"probLimiteRiesgo= 0;", "probLimiteRiesgo= 0.25;"},
        {"CAR= 0;", "CAR= 0.5;"}}},
      {"dos embalses", kVariantes[1], {}},
      {"sin sorteos y estabilizando",
       kVariantes[0],
       {{"SortearOpt= 1;", "SortearOpt= 0;"}, {"estabilizarInicio= 0;", "estabilizarInicio= 1;"}}},
      {"sin sorteos con fuente esclava", kVariantes[2], {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto sala = cargar(conCambios(c.variante.texto(ejemplo()), c.cambios));
    OptimizarSala(*sala, 0, -1, false);
    ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
    ASSERT_EQ(sala->globs_->adminEstados->nEstrellas(), c.variante.estrellas);
    const TMatOfNReal uno = *sala->globs_->adminEstados->constelacion->costoFuturo;
    const std::vector<std::string> optresUno = optresSinLinea2(nombreArchivoOptres(*sala));
    ASSERT_GT(optresUno.size(), 50u);
    for (int32_t hilos : {1, 2, 3, 8})
      for (int32_t tareas : {1, 3, 16}) {
        SCOPED_TRACE(testing::Message() << hilos << " hilos, " << tareas << " tareas");
        borrarResultados(*sala);
        OptimizarSala(*sala, hilos, tareas, false);
        EXPECT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
        EXPECT_TRUE(mismasTablas(*sala->globs_->adminEstados->constelacion->costoFuturo, uno));
        EXPECT_EQ(optresSinLinea2(nombreArchivoOptres(*sala)), optresUno);
      }
  }
}

// Without draws the drawn hour still picks the slaved clock's sample: the
// seed moves the table, so the identity above holds only because every star
// range of a step starts from the step's seed.
TEST_F(MultiHilo, SinSorteosLaHoraSorteadaEligeLaMuestraDeLaFuenteEsclava) {
  auto sala = cargar(pruebas::ejemploSinSorteosConFuenteEsclava(ejemplo()));
  OptimizarSala(*sala, 0, -1, false);
  ASSERT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
  const TMatOfNReal semilla31 = *sala->globs_->adminEstados->constelacion->costoFuturo;
  sala->globs_->semilla_inicial_opt = 32;
  borrarResultados(*sala);
  OptimizarSala(*sala, 0, -1, false);
  EXPECT_FALSE(mismasTablas(*sala->globs_->adminEstados->constelacion->costoFuturo, semilla31));
}

TEST_F(MultiHilo, UnaOptimizacionDetenidaTerminaElPasoYNoEscribeOptres) {
  auto sala = cargar(ejemplo());
  TGlobs& g = *sala->globs_;
  int32_t pasos = 0;
  // The stop comes from the window between two steps' events.
  g.procOptFinCalculosEtapa = [&](const TGlobs&) {
    if (++pasos == 3) g.abortar = true;
  };
  OptimizarSala(*sala, 4, -1, false);
  EXPECT_EQ(pasos, 3);
  EXPECT_EQ(g.estado, CES_OPTIMIZACION_ABORTADA);
  EXPECT_FALSE(fs::exists(nombreArchivoOptres(*sala)));
}

TEST_F(MultiHilo, LaOptimizacionRechazaConteosInvalidosYSalaSinArchivo) {
  auto sala = cargar(ejemplo());
  for (auto [hilos, tareas] : {std::pair{-2, -1}, std::pair{2, 0}}) {
    SCOPED_TRACE(testing::Message() << hilos << " " << tareas);
    EXPECT_THROW(OptimizarSala(*sala, hilos, tareas, false), EDatosErroneos);
    EXPECT_EQ(sala->globs_->estado, CES_OPTIMIZACION_ABORTADA);
  }
  sala->archiSala.clear();
  EXPECT_THROW(OptimizarSala(*sala, 2, -1, false), EEstadoIncorrecto);
  // A refusal stops nothing: the single-thread run goes on as asked.
  EXPECT_FALSE(sala->globs_->abortar);
  OptimizarSala(*sala, 0, -1, false);
  EXPECT_EQ(sala->globs_->estado, CES_OPTIMIZACION_TERMINADA);
}

// Workers load the text the leader read once: the room is the file's, with
// the file's folders.
TEST_F(MultiHilo, LaSalaCargadaDelTextoDelArchivoEsLaDelArchivo) {
  auto sala = cargar(ejemplo());
  auto desdeArchivo = TSalaDeJuego::cargarSala(1, archivo, "__principal__", &callado);
  auto desdeTexto =
      TSalaDeJuego::cargarSalaDesdeTexto(1, archivo, pruebas::leerArchivo(archivo), "__principal__", &callado);
  EXPECT_EQ(desdeTexto->archiSala, desdeArchivo->archiSala);
  EXPECT_EQ(desdeTexto->dirSala, desdeArchivo->dirSala);
  EXPECT_EQ(desdeTexto->dirResultadosCorrida, desdeArchivo->dirResultadosCorrida);
  auto escrita = [](const TSalaDeJuego& s) {
    auto a = TArchiTexto::CreateForWriteEnMemoria();
    a->WriteCosa("sala", &s);
    return a->textoEscrito();
  };
  EXPECT_EQ(escrita(*desdeTexto), escrita(*desdeArchivo));
}

// The master holds the results folder for its workers: a folder another run
// holds is refused, naming that run's scenario file.
TEST_F(MultiHilo, UnaCarpetaEnUsoSeRechaza) {
  auto sala = cargar(ejemplo());
  TCerrojoCarpeta otra(sala->dirResultadosCorrida, "/datos/otra.ese");
  try {
    OptimizarSala(*sala, 2, -1, false);
    ADD_FAILURE() << "optimización aceptada";
  } catch (const ECarpetaEnUso& e) {
    EXPECT_EQ(e.salaOtra(), "/datos/otra.ese");
  }
  try {
    sala->SimularSala(2, -1);
    ADD_FAILURE() << "simulación aceptada";
  } catch (const ECarpetaEnUso& e) {
    EXPECT_EQ(e.salaOtra(), "/datos/otra.ese");
  }
}

}  // namespace
}  // namespace zelbar
