// bench-lib: postpro_vorpex3 postpro postpro_cairo numerics
// The post-processing program's output over a generated set: two chronicle
// variables of 1,000 chronicles x 52 weekly steps printed as a data matrix
// (four sheets), a histogram with its chart and a comparison chart, then the
// workbook saved as .xlsx. Printing, saving, both (total) and one chart
// drawn at the workbook's 800 x 500 as PNG.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "postpro/cairo/lienzocairo.h"
#include "postpro/excelfile.h"
#include "postpro/print.h"
#include "postpro/vorpex3/librosalida.h"
#include "tests/soporte/carpetatemporal.h"

namespace {

using namespace zelbar;

constexpr int32_t kPasos = 52, kCronicas = 1000;

TMatOfNReal generada(uint32_t semilla) {
  TMatOfNReal m(kPasos, TDAofNReal(kCronicas));
  uint32_t x = semilla;
  for (auto& fila : m)
    for (double& v : fila) {
      x = x * 1664525u + 1013904223u;
      v = 100.0 + (x >> 8) % 100000 / 100.0;
    }
  return m;
}

const TMatOfNReal& volumen() {
  static const TMatOfNReal m = generada(7);
  return m;
}
const TMatOfNReal& costo() {
  static const TMatOfNReal m = generada(11);
  return m;
}

constexpr double kDia0 = 44197;  // 2021-01-01

void imprimir(TExcelFile& xf) {
  printMatrizDeDatos(xf, "Volumen", volumen(), "Volumen", "Hm3", {}, kPasos, kCronicas, kDia0, 7, true, true, {});
  printHistograma(xf, "Costo", costo(), "Costo", "USD", kPasos, kCronicas, kDia0, 7, false, true, true, false,
                  {0.05, 0.5}, true, {});
  TParamsComparacion p;
  p.nombres = {"vol", "costo"};
  p.matrices = {&volumen(), &costo()};
  p.fechaIni = kDia0;
  p.durPasoDias = 7;
  p.nombreHoja = "Comparacion";
  p.graficar = true;
  p.tipos = {TTipoGrafico::dispersion, TTipoGrafico::areaApilada};
  p.ejes = {TTipoEje::Primario, TTipoEje::Secundario};
  p.colores = {kColorSinCambio, kColorSinCambio};
  printCompararValores(xf, p);
}

void BM_Imprimir(benchmark::State& st) {
  for (auto _ : st) {
    TExcelFile xf;
    imprimir(xf);
    benchmark::DoNotOptimize(xf.hojas.size());
  }
}
BENCHMARK(BM_Imprimir)->Unit(benchmark::kMillisecond);

void BM_GuardarXLSX(benchmark::State& st) {
  pruebas::CarpetaTemporal tmp;
  TExcelFile xf;
  imprimir(xf);
  for (auto _ : st) guardarXLSX(xf, tmp / "libro.xlsx");
  st.counters["hojas"] = static_cast<double>(xf.hojas.size() + xf.graficos.size());
}
BENCHMARK(BM_GuardarXLSX)->Unit(benchmark::kMillisecond);

void BM_Total(benchmark::State& st) {
  pruebas::CarpetaTemporal tmp;
  for (auto _ : st) {
    TExcelFile xf;
    imprimir(xf);
    guardarXLSX(xf, tmp / "libro.xlsx");
  }
}
BENCHMARK(BM_Total)->Unit(benchmark::kMillisecond);

void BM_UnGrafico(benchmark::State& st) {
  TExcelFile xf;
  imprimir(xf);
  TGrafico& g = *xf.graficos.back();
  for (auto _ : st) benchmark::DoNotOptimize(graficoPNG(g, kAnchoGraficoLibro, kAltoGraficoLibro).size());
}
BENCHMARK(BM_UnGrafico)->Unit(benchmark::kMillisecond);

}  // namespace
