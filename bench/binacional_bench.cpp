// bench-lib: engine actors sources statespace pruebas_soporte_sala
// The binational reservoir: the build of its 2000-level table of stored
// energy, once per card (a tail water that moves makes it again), and step
// solves (all passes) of one node with a demand, 3 thermal plants and the
// plant (two units, the partner asking 40 to 100 MW by hour of the week),
// 3 postes, weekly steps, its water and account valued by a future cost
// over 5 volumes x 3 accounts; measured per simulated step and per
// optimisation star through the room's own step and star operations. The
// counter "asignaciones" is the allocations per iteration after the first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "actors/clases.h"
#include "actors/hidroconembalsebinacional.h"
#include "actors/nodos.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/clases.h"
#include "model/globs.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/contadorasignaciones.h"
#include "tests/soporte/despachoprueba.h"

using zelbar::pruebas::asignaciones;

namespace zelbar {
namespace {

// The plant's inflow of the step (m3/s), wet one week in three.
class TAporte : public TFuenteAleatoria {
 public:
  TAporte() : TFuenteAleatoria(0, "Aportes", 0, true) { NombresDeBornes_Publicados->push_back("Q"); }
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
  void CalcularSalidasDelPaso() override { bornera[0] = globs->kPaso % 3 == 0 ? 1500.0 : 350.0; }
};

struct SalaBinacional {
  pruebas::CarpetaTemporal carpeta;
  std::unique_ptr<TSalaDeJuego> sala;
  TGlobs* globs = nullptr;
  THidroConEmbalseBinacional* central = nullptr;

  SalaBinacional() : sala(prueba::salaEnCodigo({20.0, 60.0, 88.0}, carpeta.ruta.string())) {
    globs = sala->globs_.get();
    globs->tasaDeActualizacion = 0.1;
    globs->SortearOpt = false;
    auto nodo = prueba::nodoDespacho("N");
    TNodo* n = nodo.get();
    sala->nods->Add(std::move(nodo));
    sala->dems->Add(std::make_unique<prueba::TDemandaDespacho>("D", n, TDAofNReal{700.0, 520.0, 380.0}, 2000.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T1", n, 40.0, 200.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T2", n, 90.0, 250.0));
    sala->gens->Add(std::make_unique<prueba::TTermicaDespacho>("T3", n, 180.0, 300.0));
    auto fuente = std::make_unique<TAporte>();
    TAporte* aporte = fuente.get();
    sala->listaFuentes->Add(std::move(fuente));

    const TFecha desde = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);
    auto f = std::make_unique<TFichaHidroConEmbalseBinacional>(0, desde);
    f->hmin = 30.0;
    f->hmax = 36.0;
    f->PuntosCotaVolumen_h = {30.0, 33.0, 36.0};
    f->PuntosCotaVolumen_V = {0.0, 900.0, 2200.0};
    f->hDescarga = 5.0;
    f->ren = 0.9;
    f->Pmax_Gen = 150.0;
    f->Qmax_Turb = 600.0;
    f->fDispo = 0.95;
    f->hVistaMin = 31.0;
    f->PotenciaParaSocio.resize(168);
    for (size_t h = 0; h < 168; ++h) f->PotenciaParaSocio[h] = h % 24 >= 8 && h % 24 < 22 ? 100.0 : 40.0;
    f->cotaControlCrecida_inicio = 37.0;
    f->cotaControlCrecida_pleno = 38.0;
    f->cotaMV0 = 36.0;
    f->cotaMV1 = 38.0;
    f->QMV1 = 20000.0;
    f->flg_CalcularEvaporacionDelLago = false;
    f->flg_CalcularFiltracionDelLago = false;
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaHidroConEmbalseBinacional");
    lpd->Add(std::move(f));
    auto unidades = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
    unidades->Add(
        std::make_unique<TFichaUnidades>(0, desde, nullptr, TDAofNInt{2}, nullptr, TDAOfBoolean{0}, TDAOfBoolean{0}));
    auto c =
        std::make_unique<THidroConEmbalseBinacional>(0, "Binacional", TFecha(0.0), TFecha(0.0), std::move(unidades), n,
                                                     std::move(lpd), aporte, "Q", 33.0, 0.0, 5, 3);
    central = c.get();
    sala->gens->Add(std::move(c));
    for (int32_t i = 0; i < sala->gens->Count(); ++i)
      prueba::conFichasPorDefecto(*static_cast<TActor*>(sala->gens->getItem(i)));
  }

  // Water at 8 USD/Hm3 less per Hm3 stored, the account at 0.5 USD/MWh.
  void preparar(TEstadoSala estado) {
    prueba::prepararConFuncion(*sala, estado, [](const TDAofNReal& xr) { return 1e6 - 8.0 * xr[0] - 0.5 * xr[1]; });
  }
};

void registrar() {
  static const bool hecho = [] {
    model::registrarClases();
    actors::registrarClases();
    return true;
  }();
  (void)hecho;
}

void informarAsignaciones(benchmark::State& state, long antes) {
  state.counters["asignaciones"] =
      benchmark::Counter(static_cast<double>(asignaciones.load() - antes), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

// One build of the table: the card's tail water alternates by a millimetre,
// so every change of card in force makes the geometry and the table again.
void BM_BinacionalTabla(benchmark::State& state) {
  registrar();
  SalaBinacional a;
  a.preparar(CES_SIMULANDO);
  THidroConEmbalseBinacional& c = *a.central;
  TFichaHidroConEmbalseBinacional& f = *c.fichaActiva;
  const NReal h0 = f.hDescarga;
  int32_t i = 0;
  f.hDescarga = h0 + 0.001;
  c.cambioFichaPD();
  const long antes = asignaciones.load();
  for (auto _ : state) {
    f.hDescarga = h0 + 0.001 * (i++ % 2);
    c.cambioFichaPD();
    benchmark::DoNotOptimize(c.htop);
  }
  informarAsignaciones(state, antes);
  state.counters["niveles"] = THidroConEmbalseBinacional::kNTabla;
}
BENCHMARK(BM_BinacionalTabla)->Unit(benchmark::kMicrosecond);

void BM_BinacionalSimulado(benchmark::State& state) {
  registrar();
  SalaBinacional a;
  a.preparar(CES_SIMULANDO);
  int32_t k = 1;
  a.globs->setPaso(k++);
  a.sala->SimularPaso();  // the first step sizes what later steps reuse
  const long antes = asignaciones.load();
  int64_t pasadas = 0;
  for (auto _ : state) {
    a.globs->setPaso(k);
    a.sala->SimularPaso();
    pasadas += a.globs->cntIterPaso;
    k = k % 52 + 1;
    if (k == 1) {
      state.PauseTiming();
      a.sala->InicioCronica();
      state.ResumeTiming();
    }
  }
  informarAsignaciones(state, antes);
  state.counters["pasadas_por_paso"] =
      benchmark::Counter(static_cast<double>(pasadas), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BinacionalSimulado)->Unit(benchmark::kMicrosecond);

void BM_BinacionalEstrellas(benchmark::State& state) {
  registrar();
  SalaBinacional a;
  a.preparar(CES_OPTIMIZANDO);
  const int32_t nEstrellas = a.globs->adminEstados->constelacion->nEstrellas;
  TSalaDeJuego& s = *a.sala;
  prueba::pasoDeOptimizacion(s, 20);
  prueba::estrellaDeOptimizacion(s, 0);
  const long antes = asignaciones.load();
  int32_t e = 1;
  int64_t pasadas = 0;
  for (auto _ : state) {
    prueba::estrellaDeOptimizacion(s, e);
    pasadas += a.globs->cntIterPaso;
    e = (e + 1) % nEstrellas;
  }
  informarAsignaciones(state, antes);
  state.counters["pasadas_por_estrella"] =
      benchmark::Counter(static_cast<double>(pasadas), benchmark::Counter::kAvgIterations);
  state.counters["estrellas"] = nEstrellas;
}
BENCHMARK(BM_BinacionalEstrellas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
