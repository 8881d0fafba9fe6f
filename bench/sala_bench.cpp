// bench-lib: engine actors sources statespace
// Loading a generated scenario: 500 nodes, 4,000 generators and 4,000
// demands with 20 unit cards each and a reference to their node, 300
// sources; half of the actors and sources on layer 1. With activation the
// scenario "Base" (layer 0) drops those. The argument divides every count:
// the time per actor must not grow with the room (unique names, reference
// resolution and activation are linear).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "actors/actores.h"
#include "actors/actornodal.h"
#include "actors/clases.h"
#include "actors/demandas.h"
#include "actors/forzamientos.h"
#include "actors/generadores.h"
#include "actors/nodos.h"
#include "actors/unidades.h"
#include "engine/casos.h"
#include "engine/clases.h"
#include "engine/escenarios.h"
#include "engine/listaplantillasvx3.h"
#include "engine/salasdejuego.h"
#include "model/archivotexto.h"
#include "model/clases.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/globs.h"
#include "sources/clases.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/clases.h"
#include "statespace/estados.h"

namespace zelbar {
namespace {

// Generates a synthetic room, writes it to a temporary text file and times how long TSalaDeJuego
// takes to load it back. Classes are registered before the room is built, including the two bare
// subclasses that stand for its generators and demands. The file for each divisor is produced on
// first request and its path remembered, so repeated benchmark runs read the same file. Both
// benchmarks share one timing loop and differ only in the scenario name they pass.
class TGeneradorB : public TGenerador {
 public:
  using TGenerador::TGenerador;
};
class TDemandaB : public TDemanda {
 public:
  using TDemanda::TDemanda;
};

void registrar() {
  // The static initialiser runs the lambda once per process, however many room sizes ask for it.
  static const bool hecho = [] {
    model::registrarClases();
    statespace::registrarClases();
    sources::registrarClases();
    actors::registrarClases();
    engine::registrarClases();
    registrarClaseActor<TGeneradorB>("TGeneradorB");
    registrarClaseActor<TDemandaB>("TDemandaB");
    // Replaces the warning handler for the whole process with one that does nothing, so warnings
    // raised through it add no output to the timed loads.
    procAdvertencia = [](const std::string&) {};
    return true;
  }();
  (void)hecho;
}

TFecha F(int y, int m, int d) { return TFecha::CreateDesdeAnioMesDia(y, m, d); }

// The cards start on 1 January of 2000 to 2019, in ascending order, with unit counts cycling 1, 2,
// 3. They take their actor's layer, so card and actor belong to the same scenarios.
std::unique_ptr<TFichasLPD> veinteFichas(int32_t capa) {
  auto l = std::make_unique<TFichasLPD>(capa, "lpdUnidades", nullptr, "TFichaUnidades");
  for (int k = 0; k < 20; ++k)
    l->Add(std::make_unique<TFichaUnidades>(capa, F(2000 + k, 1, 1), nullptr, TDAofNInt{1 + k % 3}, nullptr,
                                            TDAOfBoolean{1}, TDAOfBoolean{0}));
  return l;
}

// The scenario file for a room divided by `divisor`, written once.
const std::string& archivoDeSala(int divisor) {
  // A map keeps its elements in place as others are inserted, so the returned reference stays
  // valid for the rest of the program.
  static std::map<int, std::string> archivos;
  auto& a = archivos[divisor];
  if (!a.empty()) return a;
  registrar();
  // Integer division: divisor 4 gives 125 nodes, 1,000 generators, 1,000 demands and 75 sources.
  // The divisor must lie between 1 and 500, because with no nodes the i % nNodos below would
  // divide by zero.
  const int nNodos = 500 / divisor, nActores = 4000 / divisor, nFuentes = 300 / divisor;
  TSalaDeJuego s;
  s.nombre = "sala";
  s.globs_ = std::make_unique<TGlobs>("globs", 0, F(2021, 1, 1), F(2022, 1, 1), F(2021, 1, 1), F(2021, 1, 1),
                                      F(2022, 1, 1), TDAofNReal{24.0});
  s.gens = std::make_unique<TListGenerador>(0, "gens");
  s.dems = std::make_unique<TListDemanda>(0, "dems");
  s.nods = std::make_unique<TListNodo>(0, "nods");
  // Iterates over the addresses of the owning pointers in order to assign them, which works
  // because these five members have the same type. They remain empty lists.
  for (auto* l : {&s.sums, &s.arcs, &s.ComercioInternacional, &s.UsosGestionables, &s.Combustibles})
    *l = std::make_unique<TListaDeCosasConNombre>(0, "lista");
  s.listaFuentes = std::make_unique<TListFuenteAleatoria>(0, "listaFuentes");
  s.archivoCF_ParaEnganches = std::make_unique<TArchiRef>();
  s.archivoSala_ParaEnganches = std::make_unique<TArchiRef>();
  s.archivoCFaux = std::make_unique<TArchiRef>();
  s.enganchesContinuos = std::make_unique<TListaDeCosas>(0, "EnganchesContinuos");
  s.enganchesDiscretos = std::make_unique<TListaDeCosas>(0, "EnganchesDiscretos");
  s.PlantillasVorpex3 = std::make_unique<TListaPlantillasVorpex3>(0, "PlantillasVorpex3");
  s.Escenarios = std::make_unique<TListaEscenarios>("Escenarios");
  auto todo = std::make_unique<TEscenario_rec>("Todo");
  // This scenario keeps both layers active, hence every actor and source generated below.
  todo->capasActivas = {0, 1};
  s.Escenarios->Add(std::move(todo));
  s.Casos = TCasosLst::Create();

  std::vector<TNodo*> nodos;
  for (int i = 0; i < nNodos; ++i) {
    auto n = std::make_unique<TNodo>(0, "N" + std::to_string(i), TFecha(0.0), TFecha(0.0), nullptr);
    // The room's list owns the nodes; these raw pointers serve to link actors while s is alive.
    nodos.push_back(n.get());
    s.nods->Add(std::move(n));
  }
  for (int i = 0; i < nActores; ++i) {
    // Even indices go to layer 0 and odd ones to layer 1. Nodes are all on layer 0, so an actor of
    // either layer refers to a node that dropping layer 1 does not remove.
    const int32_t capa = i % 2;
    // Deals actors round the nodes: with 500 of them, G501 and D501 land on N1. Each node gets 8
    // generators and 8 demands at full size and also at divisor 4, so the density of references
    // does not change with size.
    TNodo* nodo = nodos[static_cast<size_t>(i % nNodos)];
    s.gens->Add(std::make_unique<TGeneradorB>(capa, "G" + std::to_string(i), TFecha(0.0), TFecha(0.0),
                                              veinteFichas(capa), nodo));
    s.dems->Add(
        std::make_unique<TDemandaB>(capa, "D" + std::to_string(i), TFecha(0.0), TFecha(0.0), veinteFichas(capa), nodo));
  }
  for (int i = 0; i < nFuentes; ++i) {
    // The source and its single card share a layer, and the constant is the index, so each source
    // has its own value.
    auto f = std::make_unique<TFuenteConstante>(i % 2, "F" + std::to_string(i));
    f->lpd->Add(std::make_unique<TFichaFuenteConstante>(i % 2, F(2000, 1, 1), nullptr, 1.0 * i));
    *f->NombresDeBornes_Publicados = {"valor"};
    s.listaFuentes->Add(std::move(f));
  }
  // The divisor is part of the file name, so rooms of different sizes do not overwrite each other.
  // Assigning the path also marks this divisor as done for later calls.
  a = (std::filesystem::temp_directory_path() / ("zelbar_sala_bench_" + std::to_string(divisor) + ".ese")).string();
  // The writer is destroyed on return, before any load opens the file.
  auto w = TArchiTexto::CreateForWrite(a, false, 0);
  w->WriteCosa("sala", &s);
  return a;
}

void cargar(benchmark::State& state, const std::string& escenario) {
  const int divisor = static_cast<int>(state.range(0));
  // Resolved outside the loop, so generating and writing the room is never timed.
  const std::string& archivo = archivoDeSala(divisor);
  int64_t actores = 0;
  for (auto _ : state) {
    // The room is destroyed at the end of each iteration, so the time covers loading and tearing
    // down.
    auto s = TSalaDeJuego::cargarSala(0, archivo, escenario);
    // Counts nodes, generators and demands in the file, not sources: 500 + 2·4000 = 8500 at full
    // size and 125 + 2·1000 = 2125 at divisor 4. Actors that activation drops still count, since
    // they are read too.
    actores = 500 / divisor + 2 * (4000 / divisor);
    benchmark::DoNotOptimize(s.get());
  }
  state.SetItemsProcessed(state.iterations() * actores);
  state.counters["actores"] = static_cast<double>(actores);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(archivo)) / 1e6;
}

void BM_CargarSala(benchmark::State& state) { cargar(state, ""); }
void BM_CargarSalaYActivar(benchmark::State& state) { cargar(state, "Base"); }

// The quarter room runs before the full one, which has exactly four times the actors; with linear
// loading the time grows about fourfold and the items per second stay level.
BENCHMARK(BM_CargarSala)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CargarSalaYActivar)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zelbar
