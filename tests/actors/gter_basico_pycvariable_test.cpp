// The plant whose power per unit and cost per poste are source terminals:
// a hand-computed dispatch with its unit counts and payments, the expected
// units without draws, no unit, bad cards and the write-then-read identity.
#include "actors/gter_basico_pycvariable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "numerics/errores.h"
#include "sources/fuentesaleatorias.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Builds one terminal on f for each name, in the order given, and that order is the order of the
// postes: with p1, p2 the first poste reads p1. The names are not checked here, so a wrong one
// such as "q" passes and is refused only when the room is prepared.
std::unique_ptr<TListaDeCosas> bornes(TFuenteAleatoria* f, const std::vector<std::string>& nombres) {
  auto l = std::make_unique<TListaDeCosas>(0, "bornes");
  for (const std::string& b : nombres) l->Add(std::make_unique<TFuenteAleatoria_Borne>(0, f, b));
  return l;
}

// Terminals p1, p2 (MW of one unit), c1, c2 (USD/MWh) and an index x.
struct TPlanta {
  // The terminals are built on its address, and one test also gives it to the card as index, so a
  // TPlanta must stay where it was built while the room runs. It is not added to the room; valores
  // fills it by hand.
  TFuenteFija fuente{"S", {"p1", "p2", "c1", "c2", "x"}};
  TGTer_Basico_PyCVariable* g = nullptr;
  TFichaGTer_Basico_PyCVariable* ficha = nullptr;

  TPlanta(TSalaPrueba& sala, TNodo& n, int32_t nUnidades, const std::vector<std::string>& potencias = {"p1", "p2"}) {
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_Basico_PyCVariable");
    auto f = std::make_unique<TFichaGTer_Basico_PyCVariable>();
    f->fuentesAleatoriasPotenciasPorPoste = bornes(&fuente, potencias);
    f->fuentesAleatoriasCostosVariablesPorPoste = bornes(&fuente, {"c1", "c2"});
    f->disp = 0.75;
    // The raw pointer is taken before the move. Moving the unique_ptr leaves the card itself in
    // place, so a test can still change it through ficha until the room is prepared.
    ficha = f.get();
    lpd->Add(std::move(f));
    g = &sala.agregar(std::make_unique<TGTer_Basico_PyCVariable>(
        0, "G1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}), &n, std::move(lpd)));
  }
  // Writes v over the source's terminals in the order of its names: p1, p2, c1, c2, x. The tests
  // call it after the room is prepared and before the step that reads the values.
  void valores(TGlobs& g, const TDAofNReal& v) {
    fuente.preparar(g);
    for (size_t i = 0; i < v.size(); ++i) fuente.bornera[i] = v[i];
  }
};

// 3 units of 50 and 40 MW, costs 20 and 30 indexed by 1.5, beside a 300
// MW plant at 100; loads 120 and 100 in postes of 4 and 20 h. The plant
// takes both: 120·4·30 + 100·20·45; 120 MW of 150 count ceil(2.4) = 3
// units. Only the energy payment (10) is indexed; the availability payment
// (2) is on the available power.
TEST(GTerBasicoPyCVariable, DespachoYPagos) {
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{120.0, 100.0}));
  TPlanta p(sala, n, 3);
  sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
  // The index multiplies the costs, 20·1.5 = 30 and 30·1.5 = 45, both still under the other
  // plant's 100, so this plant serves the whole load.
  p.ficha->indicePreciosPorCombustible = &p.fuente;
  p.ficha->bornePreciosPorCombustible = "x";
  p.ficha->PagoPorEnergia_USD_MWh = 10.0;
  p.ficha->PagoPorDisponibilidad_USD_MWh = 2.0;
  sala.preparar(CES_SIMULANDO);
  p.valores(*sala.globs, {50.0, 40.0, 20.0, 30.0, 1.5});
  sala.inicioCronica();
  sala.simularPaso(1);
  const TGTer_Basico_PyCVariable& g = *p.g;
  // Power per unit times three units, poste by poste: 3·50 and 3·40.
  EXPECT_EQ(g.PMax, (TDAofNReal{150.0, 120.0}));
  EXPECT_NEAR(sala.costoOperativo, 120.0 * 4.0 * 30.0 + 100.0 * 20.0 * 45.0, 1e-6);
  // The other plant stays idle, so the step's whole cost, 14400 + 90000 = 104400 USD, is this
  // plant's.
  EXPECT_NEAR(g.cdp, sala.costoOperativo, 1e-6);
  // The second poste also rounds up: 100 MW over 40 MW a unit is 2.5, hence 3.
  EXPECT_EQ(g.NMaqsDespachadas, (TDAofNInt{3, 3}));
  EXPECT_EQ(g.MaxNMaqsDespachadasEnElPaso, 3);
  // 480 + 2000 = 2480 MWh at 10·1.5 = 15 USD/MWh give 37200 USD.
  EXPECT_NEAR(g.Ingreso_PorEnergia, (120.0 * 4.0 + 100.0 * 20.0) * 15.0, 1e-6);
  // Paid on the 150 and 120 MW available, not on the 120 and 100 dispatched: 3000 MWh at 2 USD/MWh
  // are 6000 USD.
  EXPECT_NEAR(g.Ingreso_PorDisponibilidad, (150.0 * 4.0 + 120.0 * 20.0) * 2.0, 1e-6);
  EXPECT_NEAR(g.cv_Spot[1], 45.0, 1e-7);
  // Column ivar1 is the first poste's, so ivar1 + 1 carries the name of poste 2.
  EXPECT_EQ(sala.nombreColumna(g.ivar1 + 1), "G1_P[MW]2");
  EXPECT_EQ(g.PotenciaFirme(), 0.0);
}

// Without draws 4 units at 0.75 are 3; with none the plant takes nothing.
TEST(GTerBasicoPyCVariable, UnidadesDisponibles) {
  struct Caso {
    int32_t nUnidades;
    NReal factor;
  };
  for (const Caso& c : {Caso{4, 3.0}, Caso{0, 0.0}}) {
    SCOPED_TRACE(c.nUnidades);
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{10.0, 10.0}));
    TPlanta p(sala, n, c.nUnidades);
    sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
    // With draws off the factor is the expected number of units, 4·0.75 = 3, so the result does
    // not depend on the random numbers.
    sala.globs->SortearOpt = false;
    sala.globs->NCronicasOpt = 1;
    sala.preparar(CES_OPTIMIZANDO);
    p.valores(*sala.globs, {50.0, 40.0, 20.0, 30.0, 1.0});
    sala.optimizarPaso(1, 1);
    EXPECT_EQ(p.g->factorUnidades, c.factor);
    EXPECT_EQ(p.g->PMax, (TDAofNReal{50.0 * c.factor, 40.0 * c.factor}));
    // A plant with no units adds no column: ivar1 stays 0 and the offer is 10000 in both postes.
    if (c.nUnidades == 0) {
      EXPECT_EQ(p.g->ivar1, 0);
      EXPECT_EQ(p.g->cv_Spot, (TDAofNReal{10000.0, 10000.0}));
    }
  }
}

TEST(GTerBasicoPyCVariable, FichasErroneas) {
  struct Caso {
    const char* que;
    std::vector<std::string> potencias;
    bool forzar;
    std::string mensaje;
  };
  // The messages are compared whole, so a change of wording in the plant's checks must be repeated
  // here. The date 1899-12-30 is day zero, which the cards carry when no other is given.
  const Caso casos[] = {
      {"lista corta",
       {"p1"},
       false,
       "TGTer_Basico_PyCVariable.PrepararFichas: TGTer_Basico_PyCVariable, G1, la ficha del 1899-12-30, clave "
       "\"fuentesAleatoriasPotenciasPorPoste\": da 1 bornes y hay 2 postes"},
      {"borne desconocido",
       {"p1", "q"},
       false,
       "TGTer_Basico_PyCVariable.PrepararFichas: TGTer_Basico_PyCVariable, G1, clave "
       "\"fuentesAleatoriasPotenciasPorPoste\": la fuente \"S\" no tiene el borne \"q\""},
      {"forzamiento sin P",
       {"p1", "p2"},
       true,
       "TGTer_Basico_PyCVariable.PrepararFichas: TGTer_Basico_PyCVariable, G1, la ficha de forzamiento del "
       "1899-12-30 está activa y no da \"P\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    TPlanta p(sala, n, 1, c.potencias);
    if (c.forzar) forzar(*p.g, {});
    // The test fails if preparar returns. Only std::runtime_error is caught; another exception
    // leaves the body and gtest reports it as a failure.
    try {
      sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "no se rechazó";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
}

TEST(GTerBasicoPyCVariable, EscrituraYLectura) {
  registrarClasesDeActores();
  TSalaPrueba sala{TDAofNReal{4.0, 20.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  TPlanta p(sala, n, 2);
  p.ficha->tRepHoras = 48.0;
  p.ficha->PagoPorEnergia_USD_MWh = 4.0;
  const std::string texto = escribirCosa(*p.g);
  TCatalogoReferencias cat;
  auto g = leerCosa<TGTer_Basico_PyCVariable>(texto, cat);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->lpd->Count(), 1);
  const auto& f = *static_cast<TFichaGTer_Basico_PyCVariable*>(g->lpd->getItem(0));
  ASSERT_NE(f.fuentesAleatoriasCostosVariablesPorPoste, nullptr);
  ASSERT_EQ(f.fuentesAleatoriasCostosVariablesPorPoste->Count(), 2);
  // Item 1 is the second poste's terminal, so this shows that the order of the list survives the
  // reading, which the count alone would not.
  EXPECT_EQ(static_cast<TFuenteAleatoria_Borne*>(f.fuentesAleatoriasCostosVariablesPorPoste->getItem(1))->borne, "c2");
  EXPECT_EQ(f.disp, 0.75);
  EXPECT_EQ(f.tRepHoras, 48.0);
  EXPECT_EQ(f.PagoPorEnergia_USD_MWh, 4.0);
  // Each reading has a catalogue of its own, so references noted in the first cannot mix with
  // those of the second.
  TCatalogoReferencias cat2;
  auto otra = leerCosa<TGTer_Basico_PyCVariable>(escribirCosa(*g), cat2);
  ASSERT_NE(otra, nullptr);
  // The second and third writings are compared, not the first: the plant read from text must write
  // itself the same after another round.
  EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  EXPECT_EQ(f.InfoAdicional(), "fDisp= 0.75 p.u., tRep= 48 hs");
  std::ostringstream celdas;
  f.escribirCeldas(celdas);
  // Fourteen cells, each closed by a tab, the last one too. Only the sixth, disp, holds a value.
  EXPECT_EQ(celdas.str(), "-\t-\t-\t-\t-\t0.75\t-\t-\t-\t-\t-\t-\t-\t-\t\n");
  EXPECT_EQ(g->DescClase(), "Generador térmico básico con potencia y costo variable");
}

}  // namespace
}  // namespace zelbar::prueba
