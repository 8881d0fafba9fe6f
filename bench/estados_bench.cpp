// bench-lib: statespace
// Future-cost queries at random states (what every simulated step asks) on
// 20 x 20 and 20 x 20 x 20 grids with a discrete variable of 2 values, and
// saving and loading a table of 100,000 stars x 54 rows (about 43 MB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "statespace/estados.h"

namespace zelbar {
namespace {

// Registers the variables first, then lays out the space, and only then fills the cost table, so
// the values land in a table of the final size. Two continuous variables of 20 points and a
// discrete one of 2 give 20 x 20 x 2 = 800 stars.
std::unique_ptr<TAdminEstados> crear(int32_t nContinuas, int32_t puntos, int32_t nDiscreta, int32_t nPasos) {
  auto a = std::make_unique<TAdminEstados>(nContinuas, 1, nPasos);
  const char* const nombres[] = {"V0", "V1", "V2"};
  for (int32_t i = 0; i < nContinuas; ++i) a->Registrar_Continua(i, puntos, nombres[i], "Hm3", 0, 100 * (i + 1));
  a->Registrar_Discreta(0, nDiscreta, "On", "bool");
  a->ClearElEspacioTiempo(TFecha(43831.0), TFecha(43831.0 + 7 * nPasos), nullptr, false, 168);
  // The fixed seed gives equal dimensions the same table in every run, so timings stay comparable.
  std::mt19937 gen(1);
  std::uniform_real_distribution<NReal> u(0, 1000);
  for (auto& fila : *a->constelacion->costoFuturo)
    for (auto& v : fila) v = u(gen);
  return a;
}

// States drawn ahead of the timed loops, so that random generation is not measured. There are
// 1024, a power of two, so k & 1023 wraps the index: k = 1024 reads state 0 again.
struct Estados {
  std::vector<TDAofNReal> xr;
  std::vector<TDAofNInt> xd;
  explicit Estados(int32_t nContinuas) {
    std::mt19937 gen(2);
    for (int k = 0; k < 1024; ++k) {
      TDAofNReal x;
      // The range must match the one crear registers for variable i: 0 to 100 for the first, 0 to
      // 200 for the second.
      for (int32_t i = 0; i < nContinuas; ++i)
        x.push_back(std::uniform_real_distribution<NReal>(0, 100 * (i + 1))(gen));
      xr.push_back(x);
      // Alternates 0 and 1, which fits only grids whose discrete variable has at least two values.
      xd.push_back({k % 2});
    }
  }
};

void BM_CF_Interpolado(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto a = crear(n, 20, 2, 52);
  const Estados e(n);
  size_t k = 0;
  for (auto _ : state) {
    a->xr = e.xr[k & 1023];
    a->xd = e.xd[k & 1023];
    // The step runs from 1 to 53 and the state from 0 to 1023; as 53 and 1024 share no factor, a
    // pair repeats only after 54,272 queries.
    benchmark::DoNotOptimize(a->CF_Interpolado(1 + static_cast<int32_t>(k % 53)));
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CF_Interpolado)->Arg(2)->Arg(3);

void BM_dCF_Interpolado(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  auto a = crear(n, 20, 2, 52);
  const Estados e(n);
  size_t k = 0;
  NReal dInc = 0, dDec = 0;
  for (auto _ : state) {
    a->xr = e.xr[k & 1023];
    a->xd = e.xd[k & 1023];
    // k % n takes the continuous variables in turn, so the average covers the derivative along
    // each of them.
    a->dCF_Interpolado(static_cast<int32_t>(k % n), 1 + static_cast<int32_t>(k % 53), dInc, dDec);
    benchmark::DoNotOptimize(dInc);
    benchmark::DoNotOptimize(dDec);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dCF_Interpolado)->Arg(2)->Arg(3);

std::string rutaTemporal() {
  // The process id keeps benchmark processes running at once from sharing a file.
  return (std::filesystem::temp_directory_path() / ("zelbar_bench_cf_" + std::to_string(::getpid()) + ".bin")).string();
}

// 100 x 100 points and 10 values: 100,000 stars; 52 steps: 54 rows.
void BM_GuardarCF(benchmark::State& state) {
  auto a = crear(2, 100, 10, 52);
  const std::string ruta = rutaTemporal();
  for (auto _ : state) a->GuardarEnArchivo(ruta);
  // The size is read after the loop because the saves create the file, and before the removal
  // below.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(ruta)));
  std::filesystem::remove(ruta);
}
BENCHMARK(BM_GuardarCF)->Unit(benchmark::kMillisecond);

void BM_CargarCF(benchmark::State& state) {
  const std::string ruta = rutaTemporal();
  // Written once before the loop, so only loading is timed.
  crear(2, 100, 10, 52)->GuardarEnArchivo(ruta);
  for (auto _ : state) benchmark::DoNotOptimize(TAdminEstados::CreateDesdeArchivo(ruta));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(ruta)));
  std::filesystem::remove(ruta);
}
BENCHMARK(BM_CargarCF)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
