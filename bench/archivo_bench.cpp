// bench-lib: model
// Loading a generated scenario-sized archive: 1000 nodes and 5000 actors,
// each actor with about twenty fields (numbers, arrays, a date, a nested
// list of three dated cards) and a reference to its node. Reading one field
// holding a real array of a million elements (an hourly series of a century).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "model/fechas.h"

namespace zelbar {
namespace {

// Times the text archive on one shared scenario, built in memory on first use and kept as a
// string. That text is turned back into linked objects by cargar: the loading benchmark reads it
// from a temporary file inside the timed loop, while writing and cloning load it before their
// loops start. The array benchmark makes a text of its own but asks for the scenario first, since
// that call also registers the classes. The Rec methods tie the names in the text to the members,
// so reading and writing rest on the same declarations.
class TNodoB : public TCosaConNombre {
 public:
  NReal tension = 0;
  TNodoB() = default;
  TNodoB(int32_t capa_, const std::string& n) : TCosaConNombre(capa_, n) {}
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("tension", tension, 0, 0, "0");
  }
};

class TFichaB : public TCosa {
 public:
  std::unique_ptr<TFecha> fecha;
  NReal pMax = 0, cv = 0;
  TDAofNReal disponibilidad;
  bool activa = false;
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    r.addCampoDef("fecha", fecha, 0, 0, "0");
    r.addCampoDef("PMax", pMax, 0, 0, "0");
    r.addCampoDef("cv", cv, 0, 0, "0");
    r.addCampoDef("disponibilidad", disponibilidad, 0, 0, "[0| ]");
    r.addCampoDef("activa", activa, 0, 0, "F");
  }
};

class TActorB : public TCosaConNombre {
 public:
  // Not owned: the node belongs to the list "nodos", and after a read this pointer is filled in
  // when cargar resolves the references. It is good only while that list lives.
  TNodoB* nodo = nullptr;
  int32_t nUnidades = 0, prioridad = 0;
  NReal a = 0, b = 0, c = 0, d = 0;
  TDAofNReal curva;
  TDAofNInt postes;
  std::string descripcion;
  bool flg = false;
  std::unique_ptr<TFecha> alta;
  std::unique_ptr<TListaDeCosas> fichas;
  TActorB() = default;
  TActorB(int32_t capa_, const std::string& n) : TCosaConNombre(capa_, n) {}
  void Rec(TCosa_RecLnk& r) override {
    TCosaConNombre::Rec(r);
    r.addCampoDef("nodo", nodo, 0, 0, "");
    r.addCampoDef("nUnidades", nUnidades, 0, 0, "1");
    r.addCampoDef("prioridad", prioridad, 10, 0, "0");
    r.addCampoDef("a", a, 0, 0, "0");
    r.addCampoDef("b", b, 0, 0, "0");
    r.addCampoDef("c", c, 40, 0, "0");
    r.addCampoDef("d", d, 0, 120, "0");
    r.addCampoDef("curva", curva, 0, 0, "[0| ]");
    r.addCampoDef("postes", postes, 0, 0, "[0| ]");
    r.addCampoDef("descripcion", descripcion, 0, 0, "");
    r.addCampoDef("flg", flg, 0, 0, "F");
    r.addCampoDef("alta", alta, 0, 0, "0");
    r.addCampoDef("fichas", fichas, 0, 0, "");
  }
};

class TSerieB : public TCosa {
 public:
  TDAofNReal valores;
  void Rec(TCosa_RecLnk& r) override {
    TCosa::Rec(r);
    r.addCampoDef("valores", valores, 0, 0, "[0| ]");
  }
};

struct Escenario {
  std::string texto;
  size_t bytes = 0;
};

const Escenario& escenario() {
  // The static makes this build run once, on the first call; later callers share the same text, so
  // the benchmarks that use it work on identical data.
  static const Escenario e = [] {
    ucosa::registrarClases();
    ucosaconnombre::registrarClases();
    registrarClase<TNodoB>("TNodoB");
    registrarClase<TFichaB>("TFichaB");
    registrarClase<TActorB>("TActorB");
    registrarClase<TSerieB>("TSerieB");
    TListaDeCosas sala(0, "sala");
    auto nodos = std::make_unique<TListaDeCosasConNombre>(0, "nodos");
    auto actores = std::make_unique<TListaDeCosasConNombre>(0, "actores");
    for (int i = 0; i < 1000; ++i) nodos->Add(std::make_unique<TNodoB>(0, "nodo_" + std::to_string(i)));
    for (int i = 0; i < 5000; ++i) {
      auto a = std::make_unique<TActorB>(i % 3, "actor_" + std::to_string(i));
      // Five actors share each node: actors 7, 1007, 2007, 3007 and 4007 point to nodo_7. Moving
      // the list into sala below moves its owner and not the nodes, so these pointers stay good.
      a->nodo = static_cast<TNodoB*>(nodos->getItem(i % 1000));
      a->nUnidades = i % 7;
      a->a = i * 0.25;
      // Adding 1 avoids a division by zero for the first actor, which gets 1; actor 2 gets
      // 0.333..., a value with many digits to write and parse.
      a->b = 1.0 / (i + 1);
      a->curva.assign(24, 0.5 + i);
      a->postes = {1, 2, 3, 4};
      a->descripcion = "planta de prueba numero " + std::to_string(i);
      // The remainders keep month in 1 to 12 and day in 1 to 28, a valid date even in February: i
      // = 30 gives 3 July 2020.
      a->alta = std::make_unique<TFecha>(TFecha::CreateDesdeAnioMesDia(2020, 1 + i % 12, 1 + i % 28));
      a->fichas = std::make_unique<TListaDeCosas>(0, "fichas");
      for (int k = 0; k < 3; ++k) {
        auto f = std::make_unique<TFichaB>();
        f->fecha = std::make_unique<TFecha>(TFecha::CreateDesdeAnioMesDia(2020 + k, 1, 1));
        f->pMax = 100 + k;
        f->cv = 50.5 * k;
        f->disponibilidad = {0.95, 0.9, 0.85};
        f->activa = k % 2 == 0;
        a->fichas->Add(std::move(f));
      }
      actores->Add(std::move(a));
    }
    // The order matters: nodes become item 0 and actors item 1, and BM_ClonarActor fetches the
    // actors by that index.
    sala.Add(std::move(nodos));
    sala.Add(std::move(actores));
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("sala", &sala);
    Escenario r;
    r.texto = w->textoEscrito();
    r.bytes = r.texto.size();
    return r;
  }();
  return e;
}

// Read, then resolve every reference against the named lists.
template <class Abrir>
std::unique_ptr<TCosa> cargar(Abrir abrir) {
  TCatalogoReferencias cat;
  std::unique_ptr<TCosa> sala;
  // The reader gets the catalogue so that references met in the text can wait there until the
  // lists they point into are complete.
  std::unique_ptr<TArchiTexto> a = abrir(&cat);
  a->ReadCosa("sala", sala);
  a.reset();
  auto* l = static_cast<TListaDeCosas*>(sala.get());
  // The cast is unchecked, so it holds only because the items of the outer list are themselves
  // lists of named objects.
  for (int32_t i = 0; i < l->Count(); ++i)
    cat.resolverReferencias(*static_cast<TListaDeCosasConNombre*>(l->getItem(i)));
  // A reference left pending would mean an actor without its node, so the load fails here instead
  // of timing a half-linked archive.
  if (cat.nPendientes() != 0) throw std::runtime_error("referencias sin resolver");
  return sala;
}

void BM_CargarArchivoGrande(benchmark::State& st) {
  const Escenario& e = escenario();
  // The process id keeps two runs at the same time from writing to one file.
  const std::string f = std::filesystem::temp_directory_path() / ("zelbar_bench_" + std::to_string(getpid()) + ".txt");
  // The temporary stream is closed at the end of this statement, so the whole text is written out
  // before the first read.
  std::ofstream(f, std::ios::binary) << e.texto;
  for (auto _ : st) {
    // The loaded objects die at the end of each pass, so the time covers destroying them as well
    // as reading and linking.
    auto sala = cargar([&](TCatalogo* c) { return TArchiTexto::CreateForRead(0, c, f); });
    benchmark::DoNotOptimize(sala.get());
  }
  std::filesystem::remove(f);
  st.counters["MB"] = static_cast<double>(e.bytes) / 1e6;
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * e.bytes));
}
BENCHMARK(BM_CargarArchivoGrande)->Unit(benchmark::kMillisecond);

void BM_EscribirArchivoGrande(benchmark::State& st) {
  const Escenario& e = escenario();
  auto sala = cargar([&](TCatalogo* c) { return TArchiTexto::CreateForReadDesdeTexto(0, c, e.texto, "escenario"); });
  for (auto _ : st) {
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("sala", sala.get());
    benchmark::DoNotOptimize(w->textoEscrito().size());
  }
}
BENCHMARK(BM_EscribirArchivoGrande)->Unit(benchmark::kMillisecond);

void BM_ClonarActor(benchmark::State& st) {
  const Escenario& e = escenario();
  auto sala = cargar([&](TCatalogo* c) { return TArchiTexto::CreateForReadDesdeTexto(0, c, e.texto, "escenario"); });
  auto* actores = static_cast<TListaDeCosasConNombre*>(static_cast<TListaDeCosas*>(sala.get())->getItem(1));
  TCatalogoReferencias cat;
  for (auto _ : st) {
    auto c = actores->getItem(7)->Clonar(&cat, 0);
    // The clone dies at the end of the pass, so whatever it left pending is dropped first;
    // otherwise entries could pile up from pass to pass.
    cat.pendientes.clear();
    benchmark::DoNotOptimize(c.get());
  }
}
BENCHMARK(BM_ClonarActor)->Unit(benchmark::kMicrosecond);

void BM_LeerArrayDeUnMillon(benchmark::State& st) {
  escenario();  // registers the classes
  // The library may call this function several times while it settles the number of iterations;
  // the static keeps the million values from being written out again each time.
  static const std::string texto = [] {
    TSerieB s;
    s.valores.resize(1000000);
    // Varied values give numbers of many digits: index 0 is 0 and index 1000 is 100 sin(1), about
    // 84.147.
    for (size_t k = 0; k < s.valores.size(); ++k) s.valores[k] = 100.0 * std::sin(0.001 * static_cast<double>(k));
    auto w = TArchiTexto::CreateForWriteEnMemoria();
    w->WriteCosa("serie", &s);
    return w->textoEscrito();
  }();
  for (auto _ : st) {
    // No catalogue is passed: a TSerieB declares no references to resolve.
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, nullptr, texto, "serie");
    std::unique_ptr<TCosa> s;
    a->ReadCosa("serie", s);
    if (static_cast<TSerieB*>(s.get())->valores.size() != 1000000) throw std::runtime_error("serie mal leída");
    benchmark::DoNotOptimize(s.get());
  }
  st.counters["MB"] = static_cast<double>(texto.size()) / 1e6;
}
BENCHMARK(BM_LeerArrayDeUnMillon)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelbar
