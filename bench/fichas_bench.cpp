// bench-lib: model
// Per-step work of the card schedule and of the postes: a year of hourly
// steps over many owners' cards, and the hour-to-poste assignment of a
// weekly step.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "model/actualizadorfichas.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/globs.h"

namespace zelbar {
namespace {

// A card with a date and no data of its own, so the timing is that of the schedule alone.
class TFichaBench : public TFichaLPD {
 public:
  TFichaBench(int32_t capa, const TFecha& f) : TFichaLPD(capa, f, nullptr) {}
};

// Cosa comes before lista because lista's initialiser takes its address. Owners are held by
// pointer so that cosa and activa keep their addresses while the vector grows, as Preparar
// receives both.
struct Dueno {
  TCosaConNombre cosa{0, "d"};
  TFichasLPD lista{0, "lpd", &cosa, "TFichaBench"};
  TFichaBench* activa = nullptr;
};

void BM_ActualizarAFechaAnioHorario(benchmark::State& st) {
  const int nDuenos = static_cast<int>(st.range(0));
  const double ini = EncodeDate(2021, 1, 1);
  std::mt19937 rng(1);
  std::vector<std::unique_ptr<Dueno>> duenos;
  TActualizadorFichasLPD act(0);
  for (int d = 0; d < nDuenos; ++d) {
    auto o = std::make_unique<Dueno>();
    // Dated one day before the start, so each owner already has a card in force at the first hour.
    o->lista.Add(std::make_unique<TFichaBench>(0, TFecha(ini - 1)));
    for (int k = 0; k < 50; ++k)
      o->lista.Add(std::make_unique<TFichaBench>(0, TFecha(ini + std::uniform_real_distribution<>(0, 365)(rng))));
    // The random dates arrive unsorted; cards are flagged and sorted before Preparar hands them to
    // the schedule.
    for (int32_t i = 0; i < o->lista.Count(); ++i) o->lista.getItem(i)->participaEnActualizador = true;
    o->lista.ordenar();
    o->lista.Preparar(&o->cosa, act, TFichasLPD::vincular(o->activa));
    duenos.push_back(std::move(o));
  }
  act.setAvanzando(true);
  for (auto _ : st) {
    // Goes back to the start of the year on each pass, as the dates below only move forward, from
    // ini to 8759 / 24, about 364.96 days later.
    act.Inicializar(TFecha(ini), TFecha(ini + 365));
    for (int h = 0; h < 8760; ++h) act.ActualizarAFecha(TFecha(ini + h / 24.0));
    benchmark::DoNotOptimize(duenos.front()->activa);
  }
  // An item is one hourly step over all the owners, so the rate falls as their number grows.
  st.SetItemsProcessed(st.iterations() * 8760);
}
BENCHMARK(BM_ActualizarAFechaAnioHorario)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PostizacionSemanal(benchmark::State& st) {
  // The postes last 5 + 30 + 133 = 168 hours, the length of perfil below; change them together.
  TGlobs g("globs", 0, TFecha(EncodeDate(2021, 1, 1)), TFecha(EncodeDate(2022, 1, 1)), TFecha(EncodeDate(2021, 1, 1)),
           TFecha(EncodeDate(2021, 1, 1)), TFecha(EncodeDate(2022, 1, 1)), TDAofNReal{5, 30, 133});
  g.PostesMonotonos = true;
  g.prepararPostizacion();
  std::mt19937 rng(2);
  TDAofNReal perfil(168);
  for (auto& x : perfil) x = std::uniform_real_distribution<>(500, 1500)(rng);
  for (auto _ : st) {
    // Cleared on each pass because the profile is added to what is there.
    g.limpiarDemandaNeta();
    g.sumarADemandaNeta(perfil);
    g.calcularPostizacion();
    benchmark::DoNotOptimize(g.posteDeHora.data());
  }
}
BENCHMARK(BM_PostizacionSemanal);

}  // namespace
}  // namespace zelbar
