// bench-lib: postpro_cairo postpro
// One chart of 5 line series of a year of hourly values (8,760 points each)
// drawn on an 800 x 500 image and written as PNG; and 100,000 number cells
// written through the workbook cursor and read back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "postpro/cairo/lienzocairo.h"
#include "postpro/excelfile.h"

namespace zelbar {
namespace {

TGrafico graficoAnual() {
  TGrafico g("g", "nota", 2, 0);
  TDAofNReal x(8760);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 44197 + k / 24.0;
  g.agregarSerie(std::make_unique<TSerieGrafico>("fecha", x, nullptr, &g, "dd/mm/yyyy", true));
  for (int s = 0; s < 5; ++s) {
    TDAofNReal y(8760);
    for (size_t k = 0; k < y.size(); ++k) y[k] = 100 * s + 50 * std::sin(k * 0.01 * (s + 1));
    g.agregarSerie(std::make_unique<TSerieGrafico>("serie " + std::to_string(s), y, nullptr, &g, "0.00", false));
  }
  return g;
}

void BM_GraficoAPNG(benchmark::State& state) {
  TGrafico g = graficoAnual();
  const std::string archivo =
      (std::filesystem::temp_directory_path() / ("zelbar_bench_" + std::to_string(getpid()) + ".png")).string();
  for (auto _ : state) guardarPNG(g, archivo, 800, 500);
  std::filesystem::remove(archivo);
  state.SetItemsProcessed(state.iterations() * 5 * 8760);
}
BENCHMARK(BM_GraficoAPNG)->Unit(benchmark::kMillisecond);

void BM_LibroCeldas(benchmark::State& state) {
  constexpr int kFilas = 10000, kColumnas = 10;
  for (auto _ : state) {
    TExcelFile xf;
    xf_agregarHoja(xf, "datos");
    for (int f = 0; f < kFilas; ++f) {
      for (int c = 0; c < kColumnas; ++c) xf_escribirNReal(xf, f * 0.1 + c);
      xf_nuevaLinea(xf);
    }
    NReal suma = 0;
    for (int f = 1; f <= kFilas; ++f)
      for (int c = 1; c <= kColumnas; ++c) suma += xf_leerNRealEn(xf, f, c);
    benchmark::DoNotOptimize(suma);
  }
  state.SetItemsProcessed(state.iterations() * kFilas * kColumnas);
}
BENCHMARK(BM_LibroCeldas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
