// bench-lib: loadflow engine actors sources statespace pruebas_soporte_sala
// Simulated steps of the generated ring of 10 nodes (two postes) with the
// load flow in the step on a 300-bus network (10 zones of 30 buses, one per
// node), three passes a step:
//   ConFlujo            the load-flow iterator (two load flows a poste);
//   TresPasadasSinFlujo an iterator that asks for the same three passes and
//                       does nothing: the LP's share;
//   SinFlujo            no iterator, one pass.
// The load flow's share of a step is 1 − TresPasadasSinFlujo / ConFlujo.
// The feedback switches are off, so every step solves the same problems.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "loadflow/iteradorflucar.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace {

using namespace zelbar;

constexpr int kZonas = 10, kBarrasZona = 30;

// Row z of the grid is zone z + 1; lines along a row and down to the next
// one, the last row joined back to the first; two coded machines a zone
// (buses 6 and 21 of its row) and loads on the others; the slack at bus 1.
// Lines between zones are rated 1.5 MW, so that every step overloads.
std::string red300() {
  std::ostringstream os;
  os << "0, 100.00, 33, 0, 1, 50.00\nRED DE 300 BARRAS\nDIEZ ZONAS\n";
  const auto barra = [](int z, int c) { return z * kBarrasZona + c + 1; };
  const auto esMaquina = [](int c) { return c == 5 || c == 20; };
  for (int z = 0; z < kZonas; ++z)
    for (int c = 0; c < kBarrasZona; ++c) {
      const int k = barra(z, c);
      os << k << ",'B" << k << "',150.0," << (k == 1 ? 3 : esMaquina(c) ? 2 : 1) << ",1," << z + 1 << ",1,1.0,0.0\n";
    }
  os << "0 / END OF BUS DATA, BEGIN LOAD DATA\n";
  for (int z = 0; z < kZonas; ++z)
    for (int c = 1; c < kBarrasZona; ++c)
      if (!esMaquina(c)) os << barra(z, c) << ",'1 ',1,1," << z + 1 << ",7.0,2.0,0,0,0,0,1,1\n";
  os << "0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA\n0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA\n";
  os << "1,'1 ',0,0,999,-999,1.0,0,500,0,1,0,0,1,1,100,999,0,1,1.0\n";
  for (int z = 0; z < kZonas; ++z)
    for (int c : {5, 20}) os << barra(z, c) << ",'1 ',0,0,999,-999,1.0,0,300,0,1,0,0,1,1,100,999,0,1,1.0\n";
  os << "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n";
  const auto rama = [&](int i, int j, double rating) {
    os << i << ',' << j << ",'1 ',0.002,0.02,0.01," << rating << ',' << rating << ',' << rating
       << ",0,0,0,0,1,1,0,1,1.0\n";
  };
  for (int z = 0; z < kZonas; ++z)
    for (int c = 0; c < kBarrasZona; ++c) {
      if (c + 1 < kBarrasZona) rama(barra(z, c), barra(z, c + 1), 500);
      if (c % 3 == 0) rama(barra(z, c), barra((z + 1) % kZonas, c), 1.5);
    }
  os << "0 / END OF BRANCH DATA\n0 / END OF TRANSFORMER DATA\n0 / END OF AREA DATA\n0 / END OF TWO-TERMINAL DC DATA\n"
        "0 / END OF VSC DC LINE DATA\n0 / END OF IMPEDANCE CORRECTION DATA\n0 / END OF MULTI-TERMINAL DC DATA\n"
        "0 / END OF MULTI-SECTION LINE DATA\n";
  for (int z = 0; z < kZonas; ++z) os << z + 1 << ",'Z" << z + 1 << "'\n";
  os << "0 / END OF ZONE DATA\n0 / END OF INTER-AREA TRANSFER DATA\n0 / END OF OWNER DATA\n0 / END OF FACTS DEVICE "
        "DATA\n0 / END OF SWITCHED SHUNT DATA\nQ\n";
  return os.str();
}

// Asks for every pass and does nothing else.
class TIteradorVacio : public TIteradorDePasoZelbar {
 public:
  void InicioDelPaso() override {}
  bool EvaluarIteracion() override { return true; }
  void PrepararIteracion() override {}
};

enum class TModo { ConFlujo, TresPasadasSinFlujo, SinFlujo };

void BM_PasoAnillo(benchmark::State& st, TModo modo) {
  pruebas::CarpetaTemporal tmp;
  pruebas::escribirArchivo(tmp / "red300.raw", red300());
  auto s = prueba::salaEnCodigo({4, 20}, tmp.ruta.string());
  prueba::armarAnillo(*s, kZonas);
  TGlobs& g = *s->globs_;
  g.NMAX_ITERACIONESDELPASO_SIM = 3;
  g.iteracion_flucar_Archivo_Flucar = tmp / "red300.raw";
  g.setSumidero({});
  for (int32_t i = 0; i < s->nods->Count(); ++i) static_cast<TNodo*>(s->nods->getItem(i))->ZonaFlucar = i + 1;
  for (int32_t i = 0; i < s->gens->Count(); ++i) {
    // TB<i>, TP<i> of node i on the two machines of zone i + 1.
    auto* gen = static_cast<TGenerador*>(s->gens->getItem(i));
    const int z = i / 2;
    gen->barras_flucar = {z * kBarrasZona + (i % 2 == 0 ? 6 : 21)};
    gen->codigos_flucar = {"'1 '"};
  }
  if (modo == TModo::ConFlujo) instalarIteradorFlucar();
  if (modo == TModo::TresPasadasSinFlujo)
    setFabricaIteradorFlucar([](TSalaDeJuego&) { return std::make_unique<TIteradorVacio>(); });
  s->usarIteradorFlucar = modo != TModo::SinFlujo;
  s->PrepararSimulacion();
  s->InicioCronica();
  for (auto _ : st) {
    s->SimularPaso();
    g.setPaso(g.kPaso % 50 + 1);
  }
  st.counters["pasadas"] = g.cntIterPaso;
  st.counters["pasos/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  s.reset();
  setFabricaIteradorFlucar({});
}

BENCHMARK_CAPTURE(BM_PasoAnillo, ConFlujo, TModo::ConFlujo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasoAnillo, TresPasadasSinFlujo, TModo::TresPasadasSinFlujo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PasoAnillo, SinFlujo, TModo::SinFlujo)->Unit(benchmark::kMillisecond);

}  // namespace
