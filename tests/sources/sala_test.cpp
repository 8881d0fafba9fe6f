// Sources read from a scenario and driven in the room's order: ordering,
// slaving, preparation with the card schedule and the reference catalogue,
// chronicles and steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TDivision;
using prueba::TSalaPrueba;

// A file that cannot be opened gives an empty text, so the failure appears later, when the room
// finds no list to read.
std::string leerArchivo(const std::string& nombre) {
  std::ifstream f(prueba::datos(nombre), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The three postes add up to a 24-hour step, so the hourly source differs from it and gets slaved.
// The division is used inside preparar and has to be given at construction.
std::unique_ptr<TSalaPrueba> salaDiaria(TDivision division) {
  prueba::registrarClasesDeFuentes();
  auto sala = std::make_unique<TSalaPrueba>(prueba::globsSim(F(2021, 1, 1), F(2021, 2, 1), {5, 7, 12}), division);
  sala->leer(leerArchivo("sala_fuentes.ese"));
  sala->preparar();
  return sala;
}

std::vector<std::string> nombres(const std::vector<TFuenteAleatoria*>& l) {
  std::vector<std::string> r;
  for (const TFuenteAleatoria* f : l) r.push_back(f->nombre);
  return r;
}

TEST(SalaDeFuentes, LosDerivadosVenLasEntradasFinalesDelPaso) {
  for (const TDivision division : {TDivision::PorEsclavas, TDivision::PorReferencias}) {
    SCOPED_TRACE(division == TDivision::PorEsclavas ? "por esclavas" : "por referencias");
    auto sala = salaDiaria(division);
    // Every source comes after the sources it reads; the hourly one is slaved.
    const auto orden = nombres(sala->fuentes);
    const auto pos = [&](const std::string& n) { return std::find(orden.begin(), orden.end(), n) - orden.begin(); };
    EXPECT_LT(pos("SubMuestreada_horas"), pos("comb"));
    EXPECT_LT(pos("k"), pos("comb"));
    EXPECT_LT(pos("comb"), pos("tope"));
    EXPECT_LT(pos("SubMuestreada_horas"), pos("prod"));  // through its later card
    EXPECT_LT(pos("k"), pos("onda"));
    // Sorting the names leaves the order inside a pass out of the comparison; only membership
    // matters here.
    auto ordenados = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    // The room's split puts second only what depends on the slaved source;
    // the other puts second whatever reads another source.
    if (division == TDivision::PorEsclavas)
      EXPECT_EQ(ordenados(nombres(sala->listaB)), (std::vector<std::string>{"comb", "prod", "tope"}));
    else
      EXPECT_EQ(ordenados(nombres(sala->listaA)), (std::vector<std::string>{"SubMuestreada_horas", "k"}));

    sala->inicioCronica();
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      // The checks run after both output passes and before the calendar moves, so d = 0 is still
      // 2021-01-01.
      sala->paso([&] {
        const NReal horas = 24.0 * d + 11.5;  // the day's hourly mean
        // The lookup by the old name returns the original source, not its wrapper. The mean of
        // hours 0 to 23 is 11.5, and each day adds 24.
        EXPECT_DOUBLE_EQ(sala->fuente("horas").bornera[0], horas);
        EXPECT_EQ(sala->fuente("comb").bornera, (TDAofNReal{horas + 20, horas + 20}));
        // The cap does not bind on the first day, 11.5 + 20 = 31.5, and does from the second, 35.5
        // + 20 = 55.5, so both branches are exercised.
        EXPECT_DOUBLE_EQ(sala->fuente("tope").bornera[0], std::min(40.0, horas + 20));
        // From 2021-01-03 the product's card names the hours.
        EXPECT_DOUBLE_EQ(sala->fuente("prod").bornera[0], d < 2 ? 4.0 : 2 * horas);
        EXPECT_DOUBLE_EQ(sala->fuente("onda").bornera[0], 3.0);  // a copy of a yearly card
      });
    }
  }
}

TEST(SalaDeFuentes, EstrellaDeOptimizacion) {
  prueba::registrarClasesDeFuentes();
  auto sala = std::make_unique<TSalaPrueba>(prueba::globsSim(F(2021, 1, 1), F(2021, 2, 1), {5, 7, 12}));
  sala->leer(leerArchivo("sala_fuentes.ese"));
  int32_t iPoste1 = -1;
  // Actors must be added before preparar, which runs them ahead of the sources' own memory
  // preparation. The index stays at -1 until then.
  sala->actores.push_back([&](TSalaPrueba& s) {
    iPoste1 = s.fuente("horas").RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "h", 1);
  });
  sala->preparar();
  // The function was registered on the hourly source, yet the wrapper is listed, because it took
  // that source's place in the room. It adds no state, so it belongs in this list.
  ASSERT_EQ(nombres(sala->funcionesSinEstado), (std::vector<std::string>{"SubMuestreada_horas"}));
  // The expected values do not depend on whether the step draws.
  for (const bool sortear : {false, true}) {
    SCOPED_TRACE(sortear);
    sala->estrella(4, sortear, [&] {
      const NReal horas = 3 * 24.0 + 11.5;
      EXPECT_DOUBLE_EQ(sala->fuente("horas").bornera[0], horas);
      // Poste 1 is the second one: it follows the first 5 hours and lasts 7, and the mean of 5 to
      // 11 is 8, so day 3 gives 80.
      EXPECT_DOUBLE_EQ(sala->fuente("horas").bornera[static_cast<size_t>(iPoste1)], 3 * 24.0 + 8);  // hours 5..11
      EXPECT_DOUBLE_EQ(sala->fuente("tope").bornera[0], 40.0);
      EXPECT_DOUBLE_EQ(sala->fuente("prod").bornera[0], 2 * horas);
    });
    EXPECT_EQ(sala->globs->FechaInicioDelPaso.dt, F(2021, 1, 4).dt);
  }
}

TEST(SalaDeFuentes, InicioDeCronicaReescribeLaConstante) {
  auto sala = salaDiaria(TDivision::PorEsclavas);
  sala->inicioCronica();
  sala->paso();
  // Overwriting the output by hand reveals who writes it: the next step leaves -1 alone, and the
  // new chronicle puts the 2 back.
  sala->fuente("k").bornera[0] = -1.0;
  sala->paso([&] { EXPECT_EQ(sala->fuente("k").bornera[0], -1.0); });
  sala->inicioCronica();
  EXPECT_EQ(sala->fuente("k").bornera[0], 2.0);
}

TEST(SalaDeFuentes, ReferenciasMutuasRechazadas) {
  prueba::registrarClasesDeFuentes();
  TSalaPrueba sala(prueba::globsSim(F(2021, 1, 1), F(2021, 2, 1), {24}));
  auto& a = sala.agregar(std::make_unique<TFuenteCombinacion>(0, "a"));
  auto& b = sala.agregar(std::make_unique<TFuenteProducto>(0, "b"));
  // Each source reads the other, so no order can place both after what they read. The room must
  // refuse this while ordering, before it slaves or prepares a source.
  a.lpd->Add(prueba::ficha<TFichaFuenteCombinacion>(1.0, &b, "p", 1.0, &b, "p"));
  b.lpd->Add(prueba::ficha<TFichaFuenteProducto>(&a, "x", &a, "x"));
  EXPECT_TRUE(a.referenciaAFuente(&b));
  EXPECT_TRUE(b.referenciaAFuente(&a));
  try {
    sala.preparar();
    ADD_FAILURE() << "sin error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "TSalaDeJuego.ordenarFuentes: hay un ciclo entre las fuentes.Las fuentes a y b se referencian "
                 "mutuamente.");
  }
}

}  // namespace
}  // namespace zelbar
