// The solar thermal plant: the store's energy row, a sunless poste without
// store, forcing, bad cards and reading by version; every dispatch also
// checked against the enumeration of the units on.
#include "actors/solartermico.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "numerics/errores.h"
#include "sources/fuentesaleatorias.h"
#include "tests/actors/salaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

// Units of PMin 10 and PMax 50 whose sun per poste is the terminals s1, s2.
struct TSolar {
  TFuenteFija fuente{"Sol", {"s1", "s2"}};
  TSolarTermico* g = nullptr;
  TFichaSolarTermico* ficha = nullptr;

  TSolar(TSalaPrueba& sala, TNodo& n, int32_t nUnidades, NReal cv,
         const std::vector<std::string>& bornes = {"s1", "s2"}) {
    auto l = std::make_unique<TListaDeCosas>(0, "bornes");
    for (const std::string& b : bornes) l->Add(std::make_unique<TFuenteAleatoria_Borne>(0, &fuente, b));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaSolarTermico");
    auto f = std::make_unique<TFichaSolarTermico>();
    f->PMin = 10.0;
    f->PMax = 50.0;
    f->cv_min = f->cv = cv;
    f->disp = 1.0;
    f->FAmp = 1.0;
    ficha = f.get();
    lpd->Add(std::move(f));
    g = &sala.agregar(std::make_unique<TSolarTermico>(
        0, "ST", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), nUnidades}}), &n, std::move(l), std::move(lpd)));
  }
  void sol(TGlobs& g, NReal s1, NReal s2) {
    fuente.preparar(g);
    fuente.bornera[0] = s1;
    fuente.bornera[1] = s2;
  }
};

// Postes of 10 h, loads of 30 MW, a 100 USD/MWh plant beside. With a store
// (efficiencies 1 and 0.5) the 600 MWh collected in the first poste give
// 30 MW there and 15 in the second: 10·30 + 10·15/0.5 = 600. Without a
// store the second poste's sun (5 MW) is below the minimum: no unit runs
// there, however cheap the minimum.
TEST(SolarTermico, AlmacenYPosteSinSol) {
  struct Caso {
    bool almacen;
    NReal s2;
    TDAofNReal P;
    TDAofNInt A;
  };
  const Caso casos[] = {{true, 0.0, {30.0, 15.0}, {1, 1}}, {false, 5.0, {30.0, 0.0}, {1, 0}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.almacen ? "con almacén" : "sin almacén");
    TSalaPrueba sala{TDAofNReal{10.0, 10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{30.0, 30.0}));
    TSolar st(sala, n, 1, 1.0);
    sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
    st.ficha->HayAlmacenDeEnergia = c.almacen;
    st.ficha->rendimiento_almacen = {1.0, 0.5};
    sala.preparar(CES_SIMULANDO);
    st.sol(*sala.globs, 60.0, c.s2);
    sala.inicioCronica();
    sala.simularPaso(1);
    const NReal solar = (c.P[0] + c.P[1]) * 10.0;
    EXPECT_NEAR(sala.costoOperativo, solar * 1.0 + (600.0 - solar) * 100.0, 1e-6);
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), sala.costoOperativo, 1e-6);
    EXPECT_NEAR(st.g->P[0], c.P[0], 1e-9);
    EXPECT_NEAR(st.g->P[1], c.P[1], 1e-9);
    EXPECT_EQ(st.g->NMaqsDespachadas, c.A);
    // n·(PMin + s_i): the whole span with a store, the sun above the
    // minimum (none) without.
    EXPECT_EQ(st.g->PMax[1], c.almacen ? 50.0 : 10.0);
    if (c.almacen) {
      EXPECT_EQ(sala.nombreFila(st.g->ires1 + 2), "ST_res-ETotal");
    } else {
      EXPECT_NEAR(st.g->cv_Spot[1], 1.0, 1e-12);  // idle: its mean cost at full power
    }
    EXPECT_EQ(sala.nombreColumna(st.g->ivar1 + 3), "ST_A[MW]2");
  }
}

// A forcing runs min(n, ceil(P / PMax)) units, the rest above their
// minimum: the plant injects P in every poste.
TEST(SolarTermico, Forzamiento) {
  struct Caso {
    int32_t nUnidades;
    NReal forzada;
    int32_t A;
  };
  for (const Caso& c : {Caso{1, 30.0, 1}, Caso{3, 120.0, 3}}) {
    SCOPED_TRACE(c.nUnidades);
    TSalaPrueba sala{TDAofNReal{10.0, 10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(
        std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{200.0, 200.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    TSolar st(sala, n, c.nUnidades, 1.0);
    forzar(*st.g, {c.forzada});
    sala.preparar(CES_SIMULANDO);
    st.sol(*sala.globs, 0.0, 0.0);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(st.g->NMaqsDespachadas, (TDAofNInt{c.A, c.A}));
    EXPECT_NEAR(st.g->P[0], c.forzada, 1e-9);
    EXPECT_NEAR(st.g->P[1], c.forzada, 1e-9);
  }
}

TEST(SolarTermico, FichasErroneas) {
  struct Caso {
    const char* que;
    std::vector<std::string> bornes;
    TDAofNReal rendimientos;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"bornes de menos",
       {"s1"},
       {1.0, 1.0},
       "TSolarTermico.PrepararFichas: TSolarTermico, ST, clave \"fuentesAleatoriasPotenciasPorPoste\": da 1 bornes "
       "y hay 2 postes"},
      {"rendimientos de menos",
       {"s1", "s2"},
       {1.0},
       "TSolarTermico.PrepararFichas: TSolarTermico, ST, la ficha del 1899-12-30, clave \"rendimiento_almacen\": da "
       "1 valores y hay 2 postes"},
      {"rendimiento nulo",
       {"s1", "s2"},
       {1.0, 0.0},
       "TSolarTermico.PrepararFichas: TSolarTermico, ST, la ficha del 1899-12-30, clave \"rendimiento_almacen\" = 0: "
       "debe ser mayor que 0 con almacén"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{10.0, 10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    TSolar st(sala, n, 1, 1.0, c.bornes);
    st.ficha->HayAlmacenDeEnergia = true;
    st.ficha->rendimiento_almacen = c.rendimientos;
    try {
      sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
}

// Version 70: no store, FAmp 1, the payments read; version 100: no
// payments.
TEST(SolarTermico, FichaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    bool almacen;
    NReal FAmp, pagoEnergia;
  };
  const std::string base =
      "      PMin= 10;\n      PMax= 50;\n      cv_min= 2;\n      cv= 1;\n      indicePreciosPorCombustible= <?.?>;\n"
      "      bornePreciosPorCombustible= ;\n      disp= 0.9;\n";
  const Caso casos[] = {
      {70,
       base + "      HayRestriccionEmaxPasoDeTiempo= 1;\n      EmaxPasoDeTiempo= 5;\n      tRepHoras= 24;\n"
              "      PagoPorDisponibilidad_USD_uh= 3;\n      PagoPorEnergia= 4;\n",
       false, 1.0, 4.0},
      {100,
       base + "      HayAlmacenDeEnergia= 1;\n      tRepHoras= 24;\n      rendimiento_almacen= [2| 0.9, 0.8];\n"
              "      FAmp= 1.5;\n",
       true, 1.5, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.version);
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TSolarTermico>\n" +
                              clavesDeActor(c.version, "ST") + clavesDeUniNodal(c.version, "N1") +
                              "  TonCO2xMWh= 0;\n  LowCostMustRun= 0;\n  CleanDevelopmentMechanism= 0;\n" +
                              "  fuentesAleatoriasPotenciasPorPoste= NIL;\n  lpd= " +
                              bloqueLista({bloqueFicha(c.version, "TFichaSolarTermico", "0", c.claves)}) +
                              "<-TSolarTermico>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TSolarTermico>(texto, cat);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->lpd->Count(), 1);
    EXPECT_EQ(g->lpd->propietario, g.get());
    const auto& f = *static_cast<TFichaSolarTermico*>(g->lpd->getItem(0));
    EXPECT_EQ(f.PMax, 50.0);
    EXPECT_EQ(f.tRepHoras, 24.0);
    EXPECT_EQ(f.HayAlmacenDeEnergia, c.almacen);
    EXPECT_EQ(f.FAmp, c.FAmp);
    EXPECT_EQ(f.PagoPorEnergia, c.pagoEnergia);
    if (c.almacen) {
      EXPECT_EQ(f.rendimiento_almacen, (TDAofNReal{0.9, 0.8}));
    }
    TCatalogoReferencias cat2;
    auto otra = leerCosa<TSolarTermico>(escribirCosa(*g), cat2);
    ASSERT_NE(otra, nullptr);
    EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  }
}

}  // namespace
}  // namespace zelbar::prueba
