// bench-lib: postpro model numerics
// Reading a simulation's results: a generated set of four files (1,000
// chronicles x 52 weekly steps x 500 columns, 4 postes; and the same with
// 250 chronicles). Opening the set (every file's header); reading every row
// (rows and MB a second); and the reader's peak heap while it reads, which
// must not grow with the chronicles: only the headers and one row stay.
// Then a template's 50 chronicle operations of ten kinds evaluated over the
// whole set (rows and MB a second).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "postpro/histovarsops.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/tvorpex.h"
#include "tests/soporte/carpetatemporal.h"

namespace {

// Live and peak heap bytes of the program.
std::atomic<long long> vivos{0}, pico{0};

// Counts what malloc really reserved, not what was asked for, so that operator delete can subtract
// the same figure from the pointer alone. The block must not be null.
void sumar(void* p) {
  const long long v = vivos += static_cast<long long>(malloc_usable_size(p));
  long long m = pico.load();
  // A failed exchange reloads m with the current peak, so the loop ends once this v is stored or
  // another thread has stored a peak at least as high. With v = 500 and m = 300, if another thread
  // stores 600 first, m becomes 600 and nothing is written.
  while (v > m && !pico.compare_exchange_weak(m, v)) {
  }
}

}  // namespace

// A request for 0 bytes takes 1, because malloc(0) may return null and that would be taken for a
// failure.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  sumar(p);
  return p;
}
// The array forms forward to the single ones, so each block is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p) sumar(p);
  return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
  // The size has to be read before the block is freed; a null pointer was never counted and is
  // skipped.
  if (p) vivos -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The size passed in is ignored: it can be less than the usable size that sumar added, and vivos
// would drift upwards.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace zelbar;

constexpr int kPasos = 52, kColumnas = 500, kPostes = 4, kArchivos = 4;
// Two leading columns, 124 x 4 = 496 powers and two closing columns make the 500. kColumnas − 4
// must stay a multiple of kPostes, or the headings and the data rows would differ in width.
constexpr int kActores = (kColumnas - 4) / kPostes;  // 124, then the room's two

struct TConjunto {
  pruebas::CarpetaTemporal carpeta;
  std::string patron;
  uintmax_t bytes = 0;
};

// Pads with zeros, so 64 gives 00064 and the file names sort in chronicle order.
std::string cinco(int k) {
  char b[16];
  std::snprintf(b, sizeof b, "%05d", k);
  return b;
}

// The files of nCronicas chronicles, written once per process.
const TConjunto& conjunto(int nCronicas) {
  static std::map<int, std::unique_ptr<TConjunto>> hechos;
  // A reference to the map's own slot, null the first time a size is asked for; filling it is what
  // makes later calls return early. The set lives on the heap, so the reference returned stays
  // valid as the map grows.
  auto& c = hechos[nCronicas];
  if (c) return *c;
  c = std::make_unique<TConjunto>();
  c->patron = c->carpeta.ruta.string() + "/vorpex_31_Base_d*.xlt";
  std::vector<std::string> celdas;
  // The numbers are formatted once, here, and the rows below only copy text. They run from −250 (k
  // = 0) to 1065.2 (k = 96), negative up to k = 18.
  for (int k = 0; k < 97; ++k) {
    char b[32];
    std::snprintf(b, sizeof b, "%.11E", 13.7 * k - 250.0);
    celdas.emplace_back(b);
  }
  // Four parallel heading lines: each column must add one cell to all of them. Poste 2 of actor 7
  // reads A7, [MW], P_P2, 2 from top to bottom.
  std::string cabeza[4] = {"-\t-", "-\t-", "-\t-", "Paso\tFechaInicioDelPaso"};
  for (int a = 0; a < kActores; ++a)
    for (int p = 1; p <= kPostes; ++p) {
      cabeza[0] += "\tA" + std::to_string(a);
      cabeza[1] += "\t[MW]";
      cabeza[2] += "\tP_P" + std::to_string(p);
      cabeza[3] += "\t" + std::to_string(p);
    }
  cabeza[0] += "\t-\t-";
  cabeza[1] += "\t[USD]\t[u]";
  cabeza[2] += "\tCPDirecto\tcntIterPaso";
  cabeza[3] += "\t0\t0";
  // Rounded up, so that no chronicle is left out: 250 give 63 a file, and the last file holds only
  // 190 to 250.
  const int porArchivo = (nCronicas + kArchivos - 1) / kArchivos;
  std::string fila;
  for (int h = 0, primera = 1; primera <= nCronicas; ++h, primera += porArchivo) {
    const int ultima = std::min(nCronicas, primera + porArchivo - 1);
    const std::string ruta =
        c->carpeta / ("vorpex_31_Base_d" + cinco(primera) + "a" + cinco(ultima) + "h" + std::to_string(h) + ".xlt");
    std::ofstream f(ruta, std::ios::binary);
    // The four poste durations add up to 5 + 30 + 91 + 42 = 168 hours, one weekly step.
    f << "Versión del simulador:\t_176\nInicio simulación: \t2026-12-27 10:00\n"
      << "FechaIniSim:\t2021-01-01\tFechaFinSim:\t2021-12-31\nNCronicas:\t" << nCronicas << "\nNPasos:\t" << kPasos
      << "\nNPostes:\t" << kPostes << "\nDurPos[h]:\t 5.0000000000000000E+000\t 3.0000000000000000E+001"
      << "\t 9.1000000000000000E+001\t 4.2000000000000000E+001\nNActores:\t" << kActores
      << "\nNombre\tTipo de actor\tInformación adicional\n";
    for (int a = 0; a < kActores; ++a) f << "A" << a << "\tTGTer_Basico\t\n";
    for (int k = primera; k <= ultima; ++k) {
      f << "\nCRONICA:\t" << k << "\tSemillaAleatoria:\t" << 31 + k << '\n';
      for (const std::string& l : cabeza) f << l << '\n';
      for (int s = 1; s <= kPasos; ++s) {
        fila = std::to_string(s) + "\t2021-01-01";
        // Fills columns 2 to 498; with the step and date before them and the closing 1 the row has
        // 500. The sum k + s + j shifts the values by one from row to row.
        for (int j = 2; j < kColumnas - 1; ++j) (fila += '\t') += celdas[static_cast<size_t>((k + s + j) % 97)];
        fila += "\t1\n";
        f << fila;
      }
    }
    f << "Fin simulación:\t2026-12-27 10:05\n";
    // Closed before its size is asked for, since text still in the stream's buffer would be
    // missing from the count.
    f.close();
    c->bytes += std::filesystem::file_size(ruta);
  }
  return *c;
}

void BM_AbrirConjunto(benchmark::State& st) {
  // Called before the timed loop, so writing the files is not measured.
  const TConjunto& c = conjunto(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    TResultadosSim_MultiARchivo r(c.patron);
    benchmark::DoNotOptimize(r.fila.data());
  }
}
BENCHMARK(BM_AbrirConjunto)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LeerFilas(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const TConjunto& c = conjunto(n);
  const TSumideroAdvertencias mudo{};
  TContextoVorpex ctx;
  ctx.sumidero = &mudo;
  long long filas = 0, picoLector = 0;
  for (auto _ : st) {
    const long long antes = vivos.load();
    // The peak restarts from the bytes already live, and before the reader is built, so that its
    // constructor counts too. With 2,000 bytes live and a peak of 5,000, the reader's share is
    // 3,000.
    pico = antes;
    TResultadosSim_MultiARchivo r(c.patron, &ctx);
    const TDAofNInt P = r.IndicesVariable("A7", "P");
    double suma = 0;
    while (!r.FinDeArchivo()) {
      r.LeerPaso();
      suma += r.SumaProductoConDurpos(P);
      ++filas;
    }
    benchmark::DoNotOptimize(suma);
    picoLector = std::max(picoLector, pico.load() - antes);
  }
  st.SetItemsProcessed(filas);
  st.SetBytesProcessed(static_cast<int64_t>(c.bytes) * static_cast<int64_t>(st.iterations()));
  st.counters["pico_KB"] = static_cast<double>(picoLector) / 1024.0;
  st.counters["MB_archivos"] = static_cast<double>(c.bytes) / 1e6;
}
BENCHMARK(BM_LeerFilas)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// 50 operations of ten kinds, each on its own actor's power.
std::string plantillaDeOperaciones(const TConjunto& c) {
  // Each kind is used five times, by k % 10; operation 13 becomes "sumaProductoConDurposHasta r13
  // i13 2".
  const char* kinds[] = {"suma r{k} i{k}",
                         "promedio r{k} i{k}",
                         "sumaProductoConDurpos r{k} i{k}",
                         "sumaProductoConDurposHasta r{k} i{k} 2",
                         "promedioPonderadoPorDurpos r{k} i{k}",
                         "sumaConSigno r{k} s{k} i{k}",
                         "sumaProductoConDurposTopeado r{k} s{k} i{k} 100",
                         "suma_m r{k} 2 i{k} i{j}",
                         "maximo_m r{k} 2 i{k} i{j}",
                         "combinar r{k} 2 0.5 1.5 i{k} i{j}"};
  std::string indices, vars, opers;
  for (int k = 0; k < 50; ++k) {
    // The second operand is the next index, and the last operation wraps round to i0.
    const std::string n = std::to_string(k), j = std::to_string((k + 1) % 50);
    indices += "i" + n + " A" + n + " P 1\n";
    vars += "r" + n + "\ns" + n + "\n";
    std::string l = kinds[k % 10];
    for (size_t p; (p = l.find("{k}")) != std::string::npos;) l.replace(p, 3, n);
    for (size_t p; (p = l.find("{j}")) != std::string::npos;) l.replace(p, 3, j);
    opers += l + "\n";
  }
  const std::string ruta = c.carpeta / "operaciones.txt";
  // The stream is a temporary, closed at the end of this statement, so the file is complete when
  // its path is returned. Its .txt name keeps it out of the set's own pattern.
  std::ofstream(ruta, std::ios::binary) << "VERSION=17\n+Vorpex\n"
                                        << c.patron << "\n-Vorpex\n+Fechas\n2021-01-01\n2021-12-31\n-Fechas\n+Indices\n"
                                        << indices << "-Indices\n+CronVars\n"
                                        << vars << "-CronVars\n+CronOpers\n"
                                        << opers
                                        << "-CronOpers\n+PostOpers\n-PostOpers\n+PrintCronVars\n-PrintCronVars\n";
  return ruta;
}

void BM_EvaluarCronOpers(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const TConjunto& c = conjunto(n);
  const TSumideroAdvertencias mudo{};
  TLectorVorpex3Defs lector(&mudo);
  lector.LeerDefiniciones(plantillaDeOperaciones(c), true, false);
  // A template read only in part would still run and give a flattering time, so the benchmark
  // stops here instead.
  if (lector.cronOpers.size() != 50 || lector.contexto.nPasosHorizonte != kPasos) {
    st.SkipWithError("la plantilla no es la esperada");
    return;
  }
  for (auto _ : st) {
    EvaluarCronOpers(lector);
    benchmark::DoNotOptimize(lector.cronVars[0]->valores.data());
  }
  // Counts rows of the set, not rows times operations: 1,000 chronicles give 52,000 an evaluation.
  st.SetItemsProcessed(static_cast<int64_t>(n) * kPasos * static_cast<int64_t>(st.iterations()));
  st.SetBytesProcessed(static_cast<int64_t>(c.bytes) * static_cast<int64_t>(st.iterations()));
}
BENCHMARK(BM_EvaluarCronOpers)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
