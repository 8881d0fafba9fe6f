// bench-lib: actors engine pruebas_soporte_sala
// Simulated steps per second through the room for a ring of 10 nodes (the
// dispatch ring of the test support: a demand and two thermal plants at
// each node, lines both ways) with trade, outages and managed uses: 5 arcs
// with scheduled outages (chords across the ring), 5 markets of each kind
// (plain, per poste, weekly hourly detail) priced by a constant source, 2
// import-and-return contracts (one in its import window, one returning) and
// 5 managed uses of daily-curve demands beside the ring's; daily steps of 4 postes over 2021,
// draws on, no future cost. Counters: the step LP's rows and columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actors/arcoconsalidaprogramable.h"
#include "actors/contratomodalidaddevolucion.h"
#include "actors/demandas.h"
#include "actors/demandas01.h"
#include "actors/mercadospot.h"
#include "actors/mercadospot_postizado.h"
#include "actors/mercadospotcondetallehorariosemanal.h"
#include "actors/usogestionable_postizado.h"
#include "numerics/mipsimplex.h"
#include "sources/fuenteconstante.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar {
namespace {

// Builds a room around a dispatch ring and times its simulated steps. The function armar adds a
// price source, then arcs, markets, demands with their managed uses, and contracts, and finally
// completes the actors with default cards. The benchmark prepares the simulation, starts a
// chronicle and runs one step before the clock starts; after that each iteration is one step. When
// the steps of the horizon run out, a new chronicle begins with the clock paused.
constexpr int kNodos = 10;

TFecha F(int y, int m, int d) { return TFecha::CreateDesdeAnioMesDia(y, m, d); }

// Wraps a single card in a list. The class name passed in must be that of the card, as it is for
// the callers below.
std::unique_ptr<TFichasLPD> lista(const char* clase, std::unique_ptr<TFichaLPD> f) {
  auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, clase);
  l->Add(std::move(f));
  return l;
}

// One unit of each actor.
std::unique_ptr<TFichasLPD> unidades() { return TActor::crearLpdUnidadesPorDefecto(1); }

void armar(TSalaDeJuego& s) {
  prueba::armarAnillo(s, kNodos);
  auto fuente = std::make_unique<TFuenteConstante>(0, "Precio");
  fuente->lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2020, 1, 1), nullptr, 70.0));
  *fuente->NombresDeBornes_Publicados = {"valor"};
  // The plain pointer is taken before ownership moves to the room, because the markets built later
  // refer to this source. It stays good while the room's source list keeps it.
  TFuenteAleatoria* p = fuente.get();
  s.listaFuentes->Add(std::move(fuente));
  // The remainder closes the ring, so index 10 would be node 0 again; the calls below reach at
  // most 9.
  auto nodo = [&](int i) { return dynamic_cast<TNodo*>(s.nods->getItem(i % kNodos)); };
  for (int i = 0; i < 5; ++i) {
    const std::string k = std::to_string(i);
    auto f = std::make_unique<TFichaArcoConSalidaProgramable>(0, TFecha(0.0), nullptr, TDAofNReal{0.97},
                                                              TDAofNReal{0.5}, TDAofNReal{60.0}, 0.98, 24.0);
    f->NPasosDePreAviso = 2;
    f->NPasosDeDesconexion = 1;
    f->NPasosAntesNuevaProg = 3;
    f->CostoPorDesconexion = 500.0;
    // Each arc joins a node to the one half a ring away: 0 to 5, 1 to 6, up to 4 to 9.
    s.arcs->Add(std::make_unique<TArcoConSalidaProgramable>(0, "S" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(i),
                                                            nodo(i + 5),
                                                            lista("TFichaArcoConSalidaProgramable", std::move(f))));
    s.ComercioInternacional->Add(std::make_unique<TMercadoSpot>(
        0, "M" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(2 * i), p, "valor",
        lista("TFichaMercadoSpot", std::make_unique<TFichaMercadoSpot>(0, TFecha(0.0), nullptr, -40.0, 40.0, 0.95))));
    // The limits and price names have four entries each, one for each poste of the step. These
    // markets sit on the odd nodes, while the plain and weekly ones share the even nodes.
    s.ComercioInternacional->Add(std::make_unique<TMercadoSpot_postizado>(
        0, "MP" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(2 * i + 1),
        lista("TFichaMercadoSpot_postizado",
              std::make_unique<TFichaMercadoSpot_postizado>(
                  0, TFecha(0.0), nullptr, 0.95, 12.0, TDAofNReal{-30.0, -30.0, -20.0, -20.0},
                  TDAofNReal{30.0, 40.0, 50.0, 60.0}, p, TDAofString{"valor", "valor", "valor", "valor"}))));
    // One entry for each hour of a week, 7 x 24 = 168.
    TDAofNReal pmin(168), pmax(168), delta(168);
    for (int h = 0; h < 168; ++h) {
      // The remainder repeats the same day seven times. At hour 20 the limits are -40 and 40 and
      // the price shift is 15; at hour 3 they are -23 and 23, with a shift of -5.
      pmin[h] = -20.0 - (h % 24);
      pmax[h] = 20.0 + (h % 24);
      delta[h] = (h % 24) >= 18 ? 15.0 : -5.0;
    }
    s.ComercioInternacional->Add(std::make_unique<TMercadoSpotDetalleHorarioSemanal>(
        0, "MS" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(2 * i), p, "valor",
        lista("TFichaMercadoSpotDetalleHorarioSemanal", std::make_unique<TFichaMercadoSpotDetalleHorarioSemanal>(
                                                            0, TFecha(0.0), nullptr, 0.95, pmin, pmax, delta))));
    // A daily-curve demand whose fifth is managed.
    TDAofNReal c(24);
    // The curve is 24 before 07:00, 56 from 18:00 to 22:00 and 40 otherwise, so a day adds up to 7
    // x 24 + 13 x 40 + 4 x 56 = 912.
    for (int h = 0; h < 24; ++h) c[h] = 40.0 * (h < 7 ? 0.6 : h >= 18 && h < 22 ? 1.4 : 1.0);
    auto d = std::make_unique<TDemanda01>(
        0, "DU" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(2 * i + 1),
        lista("TFichaDemanda01", std::make_unique<TFichaDemanda01>(0, F(2020, 1, 1), nullptr, c, c, c)));
    // The same curve is dated 2020 and 2023, on either side of the simulated year, so the demand's
    // level does not drift during the run.
    d->lpd->Add(std::make_unique<TFichaDemanda01>(0, F(2023, 1, 1), nullptr, c, c, c));
    d->falla_profundidad = {1.0};
    d->falla_costo = {1000.0};
    // The managed use needs this demand after its ownership has passed to the room, so the address
    // is kept before the move. Both are placed on the same odd node.
    TDemanda* demanda = d.get();
    s.dems->Add(std::move(d));
    s.UsosGestionables->Add(std::make_unique<TUsoGestionable_postizado>(
        0, "U" + k, TFecha(0.0), TFecha(0.0), unidades(), nodo(2 * i + 1), demanda,
        lista("TFichaUsoGestionable_postizado",
              std::make_unique<TFichaUsoGestionable_postizado>(0, TFecha(0.0), nullptr, TDAofNReal{0.2},
                                                               TDAofNReal{5.0, 5.0, 4.0, 4.0}))));
  }
  for (int c = 0; c < 2; ++c) {
    // The first imports over the whole year, the second returns over it.
    auto f = std::make_unique<TFichaContratoModalidadDevolucion>(0, TFecha(0.0), nullptr);
    (c == 0 ? f->dtImpoIni : f->dtDevoIni) = F(2020, 1, 1);
    (c == 0 ? f->dtImpoFin : f->dtDevoFin) = F(2023, 1, 1);
    f->EMaxImp = 50000.0;
    f->PMaxImp = 40.0;
    // Export limits are written as negative power, like the lower limits of the markets above.
    f->PMaxExp = -40.0;
    f->cvImp = 30.0;
    f->cvExp = 2.0;
    f->renImp = f->renExp = f->fi = 1.0;
    f->fdImp = f->fdExp = 0.97;
    f->cvDevolucion = 150.0;
    auto k = std::make_unique<TContratoModalidadDevolucion>(0, "K" + std::to_string(c), TFecha(0.0), TFecha(0.0),
                                                            unidades(), nodo(3 + 4 * c),
                                                            lista("TFichaContratoModalidadDevolucion", std::move(f)));
    // Both contracts start with a credit of 25000, half of the import maximum. The one in its
    // return window therefore has energy to give back from the first step.
    k->E_Credito_ini = 25000.0;
    k->NDisc = 5;
    s.ComercioInternacional->Add(std::move(k));
  }
  // This comes last because it visits only what the lists already hold. The casts give the braced
  // elements one common pointer type, which the loop needs to deduce the list.
  for (TListaDeCosasConNombre* l :
       {static_cast<TListaDeCosasConNombre*>(s.dems.get()), s.arcs.get(), s.ComercioInternacional.get(),
        s.UsosGestionables.get(), static_cast<TListaDeCosasConNombre*>(s.nods.get())})
    for (int32_t k = 0; k < l->Count(); ++k) prueba::conFichasPorDefecto(*dynamic_cast<TActor*>(l->getItem(k)));
}

void BM_PasoSimuladoConComercioSalidasYUsos(benchmark::State& st) {
  pruebas::CarpetaTemporal carpeta;
  // The four postes add up to 4 + 6 + 8 + 6 = 24 hours, so one step is one day.
  auto sala = prueba::salaEnCodigo({4, 6, 8, 6}, carpeta.ruta);
  armar(*sala);
  sala->PrepararSimulacion();
  sala->InicioCronica();
  // One step runs untimed, so work done just once at the first step is not charged to the measured
  // ones.
  prueba::pasoSimulado(*sala);
  TGlobs& g = *sala->globs_;
  for (auto _ : st) {
    // At the last step there is nothing further to simulate, so the chronicle is restarted. The
    // pause keeps the restart out of the time per step.
    if (g.kPaso >= g.NPasos) {
      st.PauseTiming();
      sala->InicioCronica();
      st.ResumeTiming();
    }
    benchmark::DoNotOptimize(prueba::pasoSimulado(*sala));
  }
  st.SetItemsProcessed(st.iterations());
  // The sizes are read after the loop and are those of the problem as the last step left it.
  st.counters["filas"] = sala->spx->nf;
  st.counters["columnas"] = sala->spx->nc;
}
BENCHMARK(BM_PasoSimuladoConComercioSalidasYUsos)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelbar
