// bench-lib: app engine
// The bundled example optimised on grids of 20, 80 and 160 volume points:
// the time of the whole optimisation and the size of its step problem
// (constraints x variables), which grows with the segments that value the
// reservoir's end volume. The engine's console lines are dropped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "app/registrodeclases.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/mipsimplex.h"

namespace {

using namespace zelbar;
namespace fs = std::filesystem;

class TBufferNulo : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The example with NDisc points, in a folder of its own removed at the end.
class TEjemploConRejilla {
 public:
  explicit TEjemploConRejilla(int64_t puntos) {
    carpeta = fs::temp_directory_path() / ("zelbar_rejilla_" + std::to_string(getpid()) + "_" + std::to_string(puntos));
    fs::create_directories(carpeta);
    std::ifstream f(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese", std::ios::binary);
    std::string texto(std::istreambuf_iterator<char>(f), {});
    const std::string de = "NDisc= 20;";
    const size_t p = texto.find(de);
    if (p == std::string::npos) throw std::runtime_error("el ejemplo no tiene " + de);
    texto.replace(p, de.size(), "NDisc= " + std::to_string(puntos) + ";");
    archivo = (carpeta / "hidrotermico.ese").string();
    std::ofstream(archivo, std::ios::binary) << texto;
  }
  ~TEjemploConRejilla() {
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }
  fs::path carpeta;
  std::string archivo;
};

void BM_OptimizacionPorRejilla(benchmark::State& state) {
  static TRegistroDeClases registro(modulosDelPrograma());
  static const bool registrado = (registro.registrarClasesDelPrograma(), true);
  (void)registrado;
  TBufferNulo nulo;
  std::streambuf* antes = std::cout.rdbuf(&nulo);
  TEjemploConRejilla ejemplo(state.range(0));
  auto sala = TSalaDeJuego::cargarSala(0, ejemplo.archivo, "__principal__");
  sala->dirResultadosCorrida = (ejemplo.carpeta / "res").string() + "/";
  TGlobs& g = *sala->globs_;
  for (auto _ : state) {
    OptimizarSala(*sala, 0, -1, false);
    if (g.estado != CES_OPTIMIZACION_TERMINADA) state.SkipWithError("la optimización no terminó");
  }
  std::cout.rdbuf(antes);
  state.counters["restricciones"] = sala->spx->nf - 1;
  state.counters["variables"] = sala->spx->nc - 1;
}
BENCHMARK(BM_OptimizacionPorRejilla)->Arg(20)->Arg(80)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace
