// The spot market with weekly hourly detail: the hours of the week a step
// reads, the mean of a poste's hours, the multipliers, the units drawn and
// expected, and the cards and steps it refuses.
#include "actors/mercadospotcondetallehorariosemanal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// One node with a plant of 1000 MW at 1000 USD/MWh and a demand of 50 MW;
// the market of nUnidades units priced by the terminal "p" (10 USD/MWh),
// its week's limits from f(w) for hour w, deltaCosto w / 10.
struct UnNodo {
  TSalaPrueba sala;
  TFuenteFija fuente{"precios", {"p", "m"}};
  TNodo* N;
  TMercadoSpotDetalleHorarioSemanal* M;
  TFichaMercadoSpotDetalleHorarioSemanal* f;

  UnNodo(const TDAofNReal& durpos, const std::function<NReal(int32_t)>& pmax, int32_t nUnidades = 1, NReal fDisp = 1.0,
         int32_t nHoras = 168)
      : sala(durpos) {
    registrarClasesDeActores();
    sala.globs->PostesMonotonos = false;  // the hours of each poste in time order
    N = &sala.agregar(nuevoNodo("N"));
    TDAofNReal PD(durpos.size(), 50.0);
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", N, PD, TDAofNReal{1.0}, TDAofNReal{5000.0}));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G1", N, 1000.0, 1000.0));
    TDAofNReal Pmins(static_cast<size_t>(nHoras), -1.0), Pmaxs(static_cast<size_t>(nHoras)),
        delta(static_cast<size_t>(nHoras));
    for (int32_t w = 0; w < nHoras; ++w) {
      Pmaxs[static_cast<size_t>(w)] = pmax(w);
      delta[static_cast<size_t>(w)] = w / 10.0;
    }
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaMercadoSpotDetalleHorarioSemanal");
    auto ficha =
        std::make_unique<TFichaMercadoSpotDetalleHorarioSemanal>(0, TFecha(0.0), nullptr, fDisp, Pmins, Pmaxs, delta);
    f = ficha.get();
    lpd->Add(std::move(ficha));
    M = &sala.agregar(std::make_unique<TMercadoSpotDetalleHorarioSemanal>(
        0, "M1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}), N, &fuente, "p", std::move(lpd)));
  }
  void iniciar(NReal multiplicador = 1.0) {
    fuente.preparar(*sala.globs);
    fuente.bornera = {10.0, multiplicador};
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
  }
};

// 2021-01-04 is a Monday: its daily step of 24 postes of one hour reads
// hours 24 to 47 of the week, limits and prices alike; the market imports
// its upper limit to spare the 1000 USD/MWh plant.
TEST(MercadoSpotSemanal, UnLunesLeeLasHoras24a47) {
  UnNodo s(TDAofNReal(24, 1.0), [](int32_t w) { return static_cast<NReal>(w); });
  s.iniciar();
  s.sala.simularPaso(4);
  const TMercadoSpotDetalleHorarioSemanal& M = *s.M;
  for (int32_t k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(M.PMaxDisponible[k], 24.0 + k, 1e-12);
    EXPECT_NEAR(M.PMinDisponible[k], -1.0, 1e-12);
    EXPECT_NEAR(M.cv[k], (24.0 + k) / 10.0 + 10.0, 1e-12);
    EXPECT_NEAR(M.P[k], 24.0 + k, 1e-7);
    EXPECT_NEAR(M.Costo[k], (24.0 + k) * M.cv[k], 1e-6);
  }
  // 2021-01-02 is a Saturday: a week from it reads 144..167, then 0..143.
  s.sala.globs->setPaso(2);
  for (const auto& [j, w] : std::vector<std::pair<int32_t, int32_t>>{{0, 144}, {23, 167}, {24, 0}, {167, 143}})
    EXPECT_EQ(M.horaDeLaSemana(j), w) << j;
}

// A poste of three hours whose limits are 100, 200 and 300 takes 200; a
// multiplier of 0.5 halves the upper limits only.
TEST(MercadoSpotSemanal, MediaDeLasHorasDelPosteYMultiplicador) {
  const auto pmax = [](int32_t w) { return w == 24 ? 100.0 : w == 25 ? 200.0 : w == 26 ? 300.0 : 10.0; };
  {
    UnNodo s({3.0, 21.0}, pmax);
    s.iniciar();
    s.sala.simularPaso(4);
    EXPECT_NEAR(s.M->PMaxDisponible[0], 200.0, 1e-12);
    EXPECT_NEAR(s.M->PMaxDisponible[1], 10.0, 1e-12);
  }
  {
    UnNodo s({3.0, 21.0}, pmax);
    s.f->multPMax = &s.fuente;
    s.f->borneMultPmax = "m";
    s.iniciar(0.5);
    s.sala.simularPaso(4);
    EXPECT_NEAR(s.M->PMaxDisponible[0], 100.0, 1e-12);
    EXPECT_NEAR(s.M->PMaxDisponible[1], 5.0, 1e-12);
    EXPECT_NEAR(s.M->PMinDisponible[0], -1.0, 1e-12);
  }
}

// The limits are the working units' sums: the drawn count with draws
// (never both units once one is up), the units not in maintenance times
// fDisp without.
TEST(MercadoSpotSemanal, UnidadesSorteadasYEsperadas) {
  UnNodo s(
      {24.0}, [](int32_t) { return 100.0; }, 2, 0.5);
  s.iniciar();
  int32_t conUna = 0;
  for (int32_t p = 1; p <= 40; ++p) {
    s.sala.simularPaso(p);
    const TMercadoSpotDetalleHorarioSemanal& M = *s.M;
    EXPECT_NEAR(M.PMaxDisponible[0], 100.0 * M.NMaquinasDisponibles, 1e-9) << p;
    if (M.NMaquinasDisponibles == 1) ++conUna;
    if (M.NMaquinasDisponibles == 0) {
      EXPECT_EQ(M.ivar1, 0) << p;
    }
  }
  EXPECT_GT(conUna, 0);
  s.M->SorteosDelPaso(false);
  s.M->PrepararPaso();
  EXPECT_NEAR(s.M->PMaxDisponible[0], 2 * 0.5 * 100.0, 1e-9);
  EXPECT_NEAR(s.M->PMinDisponible[0], 2 * 0.5 * -1.0, 1e-9);
}

TEST(MercadoSpotSemanal, RechazaFichasCortasYPasosDeHorasPartidas) {
  struct Caso {
    TDAofNReal durpos;
    int32_t nHoras;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {{24.0}, 167, "ficha del 1899-12-30: \"Pmins\" tiene 167 valores; debe tener uno por hora de la semana (168)"},
      {{10.5, 10.0}, 168, "M1 sigue las horas de la semana y el paso de 20.5 horas no es un número entero de horas"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    UnNodo s(
        c.durpos, [](int32_t) { return 1.0; }, 1, 1.0, c.nHoras);
    try {
      s.iniciar();
      ADD_FAILURE() << "aceptada";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
  UnNodo s({24.0}, [](int32_t) { return 1.0; });
  s.f->multPMin = &s.fuente;
  s.f->borneMultPmin = "x";
  try {
    s.iniciar();
    ADD_FAILURE() << "aceptada";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("clave \"borneMultPmin\": la fuente \"precios\" no tiene el borne \"x\""),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace zelbar::prueba
