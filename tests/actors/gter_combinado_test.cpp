// The combined-cycle plant: the steam-to-gas ratio, the steam units
// committed per step, forcing, no turbine available, bad cards and reading
// by version; every dispatch also checked against the enumeration of the
// machines' counts.
#include "actors/gter_combinado.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "actors/unidades.h"
#include "numerics/errores.h"
#include "tests/actors/salaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

// Builds a combined-cycle plant and adds it to a room. The room owns the plant and the plant owns
// its cards; the two pointers here just look at them, so they must not be used after the room is
// gone.
struct TCiclo {
  TFichaGTer_combinado* ficha = nullptr;
  TGTer_combinado* g = nullptr;
  // nTG turbines (PMin 10, PMax 100, 50 USD/MWh) and nTV steam units (PMin
  // 20, PMax 50, no cost), factor 0.5.
  TCiclo(TSalaPrueba& sala, TNodo& n, int32_t nTG, int32_t nTV, const TDAofNInt& tipos = {}) {
    auto u = std::make_unique<TFichasLPD>(0, "lpdUnidades", nullptr, "TFichaUnidades");
    // A given list replaces the two counts. This is how a test makes a units card with the wrong
    // number of types, such as {1}.
    const TDAofNInt instaladas = tipos.empty() ? TDAofNInt{nTG, nTV} : tipos;
    // Both flag lists are sized from the units list, so they stay consistent with it even when its
    // length is wrong on purpose.
    u->Add(std::make_unique<TFichaUnidades>(0, TFecha(0.0), nullptr, instaladas, nullptr,
                                            TDAOfBoolean(instaladas.size(), 0), TDAOfBoolean(instaladas.size(), 0)));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_combinado");
    auto f = std::make_unique<TFichaGTer_combinado>();
    f->PMin_TG = 10.0;
    f->PMax_TG = 100.0;
    // Equal costs at and above the minimum make the turbine's cost proportional to its power, so
    // the expected figures are plain products of MW, hours and 50.
    f->cv_min_TG = f->cv_TG = 50.0;
    f->PMin_TV = 20.0;
    f->PMax_TV = 50.0;
    f->factorPotenciaTVdivTG = 0.5;
    f->disp_TG = f->disp_TV = 1.0;
    // The pointer is taken before the move, which leaves f empty. Tests use it to change the card
    // before the room is prepared.
    ficha = f.get();
    lpd->Add(std::move(f));
    g = &sala.agregar(
        std::make_unique<TGTer_combinado>(0, "CC", TFecha(0.0), TFecha(0.0), std::move(u), &n, std::move(lpd)));
  }
};

// The steam unit needs the turbine at 40 MW or more and then gives at most
// half of it: a load of 59 MW runs the turbine alone (at 50 USD/MWh, its
// own offer), one of 61 runs both, the steam unit at 61/3 MW for free.
TEST(GTerCombinado, RelacionVaporGas) {
  struct Caso {
    NReal demanda;
    int32_t nTV;
    NReal costo;
  };
  // At 59 MW the pair does not fit, since 20 of steam plus 40 of gas is already 60: cost 59 × 50 ×
  // 10 = 29500. At 61 MW steam takes 61/3 = 20.33 and gas 40.67, for about 20333, so the larger
  // load is the cheaper one.
  const Caso casos[] = {{59.0, 0, 59.0 * 50.0 * 10.0}, {61.0, 1, (61.0 - 61.0 / 3.0) * 50.0 * 10.0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.demanda);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{c.demanda}));
    TCiclo cc(sala, n, 1, 1);
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_NEAR(sala.costoOperativo, c.costo, 1e-6);
    // The simplex maximises minus the cost, hence the sign. Enumerating the unit counts gives a
    // second optimum that does not depend on the integer search.
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), c.costo, 1e-6);
    EXPECT_EQ(cc.g->NDespachadasTGs[0], 1);
    EXPECT_EQ(cc.g->NDespachadasTVs[0], c.nTV);
    EXPECT_NEAR(cc.g->P[0], c.demanda, 1e-9);
    EXPECT_NEAR(cc.g->cdp, c.costo, 1e-6);
    // The offer is checked just in the case without steam, where it is the turbine's own 50
    // USD/MWh.
    if (c.nTV == 0) {
      EXPECT_NEAR(cc.g->cv_Spot[0], 50.0, 1e-7);
    }
    EXPECT_EQ(sala.nombreColumna(cc.g->ivar1 + 3), "CC_A_TV1");
    EXPECT_EQ(sala.nombreFila(cc.g->ires1 + 2), "CC_res-TV/TG1");
  }
}

// Committed per step, one steam count serves both postes: 7 columns, 3
// integers; the optimum is the enumeration's.
TEST(GTerCombinado, VaporPorPaso) {
  TSalaPrueba sala{TDAofNReal{5.0, 5.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  // The loads pull the shared count apart: alone, 150 MW could use free steam, while 59 MW is
  // below the 60 that one steam unit and its turbine need.
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{150.0, 59.0}));
  TCiclo cc(sala, n, 2, 2);
  cc.ficha->flg_TV_OnOffPorPaso = true;
  sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  // Each of the two postes has its own gas count and both share one steam count, 2 + 1 = 3. With a
  // gas and a steam power per poste that makes the seven columns. Plant B adds no integers.
  EXPECT_EQ(sala.spx->NEnteras, 3);
  EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*sala.spx), sala.costoOperativo, 1e-6);
  EXPECT_EQ(cc.g->NDespachadasTVs[0], cc.g->NDespachadasTVs[1]);
  EXPECT_EQ(sala.nombreColumna(cc.g->ivar1 + 6), "CC_A_TV");
  std::string s;
  // One past the plant's last column belongs to another actor, so the name must be refused.
  EXPECT_FALSE(cc.g->NombreVariable(cc.g->ivar1 + 7, s));
}

// Forced 250 MW of turbines (PMax 100, PMin 10): three run, 220 above
// their minimum; 60 MW of steam: two units, 20 above. 100 and 60 MW is a
// ratio of 0.6, allowed by the factor's 1.3 times under forcing.
TEST(GTerCombinado, Forzamiento) {
  struct Caso {
    NReal PTG, PTV;
    int32_t nTG, nTV;
  };
  // In the second case the ratio limit is 0.5 × 1.3 = 0.65, so 0.6 passes although normal dispatch
  // would stop at 0.5. Steam needs two units, as 60 MW is above one unit's 50.
  for (const Caso& c : {Caso{250.0, 60.0, 3, 2}, Caso{100.0, 60.0, 1, 2}}) {
    SCOPED_TRACE(c.PTG);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    // The load is above the largest forced total, 310 MW, and no other plant is present, so the
    // demand has to be able to leave the rest unserved.
    sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{400.0}, TDAofNReal{1.0}, TDAofNReal{1000.0}));
    TCiclo cc(sala, n, 3, 2);
    forzar(*cc.g, {c.PTG, c.PTV});
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    sala.simularPaso(1);
    EXPECT_EQ(cc.g->NDespachadasTGs[0], c.nTG);
    EXPECT_EQ(cc.g->NDespachadasTVs[0], c.nTV);
    EXPECT_NEAR(cc.g->P[0], c.PTG + c.PTV, 1e-9);
    // The first column holds the gas power above the minimum of the running turbines, not the
    // total: 250 - 3 × 10 = 220 and 100 - 10 = 90. P adds the minimum back and includes the steam.
    EXPECT_NEAR(sala.spx->valorVariable(cc.g->ivar1), c.PTG - c.nTG * 10.0, 1e-9);
  }
}

TEST(GTerCombinado, SinTurbinasNoTomaColumnas) {
  TSalaPrueba sala{TDAofNReal{10.0}};
  auto& n = sala.agregar(nuevoNodo("N1"));
  sala.agregar(std::make_unique<TDemandaPrueba>("D", &n, TDAofNReal{40.0}));
  // Two steam units are installed, but without gas they have no heat to run on, so the whole plant
  // drops out of the problem and B serves the 40 MW.
  TCiclo cc(sala, n, 0, 2);
  sala.agregar(nuevaTermica("B", &n, 300.0, 100.0));
  sala.preparar(CES_SIMULANDO);
  sala.inicioCronica();
  sala.simularPaso(1);
  EXPECT_EQ(cc.g->ivar1, 0);
  // The same 10000 offer that marks an unavailable basic plant. No integers remain either, because
  // the steam counts are left out together with the gas ones.
  EXPECT_EQ(cc.g->cv_Spot[0], 10000.0);
  EXPECT_EQ(cc.g->P[0], 0.0);
  EXPECT_EQ(sala.spx->NEnteras, 0);
}

TEST(GTerCombinado, FichasErroneas) {
  struct Caso {
    const char* que;
    TDAofNInt tipos;
    TDAofNReal forzada;
    NReal PMax_TV;
    std::string mensaje;
  };
  // Each case breaks one thing and keeps the rest valid. An empty units list means the normal one
  // and one, and an empty forcing list means no forcing card at all.
  const Caso casos[] = {
      {"un tipo de unidad",
       {1},
       {},
       50.0,
       "TGTer_combinado.PrepararFichas: TGTer_combinado, CC, la ficha de unidades del 1899-12-30, clave "
       "\"nUnidades_Instaladas\": da un tipo de unidad y una central combinada tiene dos (turbinas de gas y de "
       "vapor)"},
      {"forzamiento de un valor",
       {},
       {100.0},
       50.0,
       "TGTer_combinado.PrepararFichas: TGTer_combinado, CC, la ficha de forzamiento del 1899-12-30 está activa y "
       "no da 2 valores de \"P\""},
      {"PMax_TV 0 forzado",
       {},
       {100.0, 10.0},
       0.0,
       "TGTer_combinado.PrepararFichas: TGTer_combinado, CC, la ficha del 1899-12-30, clave \"PMax_TV\" = 0: debe "
       "ser mayor que 0 con un forzamiento activo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaPrueba sala{TDAofNReal{10.0}};
    auto& n = sala.agregar(nuevoNodo("N1"));
    TCiclo cc(sala, n, 1, 1, c.tipos);
    cc.ficha->PMax_TV = c.PMax_TV;
    if (!c.forzada.empty()) forzar(*cc.g, c.forzada);
    try {
      // The errors must appear while preparing, before any step runs, unlike the basic plant's
      // missing forced power, which is found during the step.
      sala.preparar(CES_SIMULANDO);
      ADD_FAILURE() << "no se rechazó";
    } catch (const EDatosErroneos& e) {
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
  }
}

// Files before 98 name the steam units "_CC".
TEST(GTerCombinado, FichaPorVersion) {
  registrarClasesDeActores();
  // The old text mixes names: power and cost of the steam units end in "_CC", while disp and
  // repair time already end in "_TV". The values differ from key to key, so a crossed field would
  // show.
  const std::string claves =
      "      PMin_TG= 10;\n      PMax_TG= 100;\n      cv_min_TG= 50;\n      cv_TG= 40;\n      disp_TG= 0.9;\n"
      "      tRepHoras_TG= 24;\n      PMin_CC= 20;\n      PMax_CC= 50;\n      cv_min_CC= 5;\n      cv_CC= 1;\n"
      "      disp_TV= 0.8;\n      tRepHoras_TV= 12;\n      factorPotenciaTVdivTG= 0.5;\n"
      "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n"
      "      HayRestriccionEmaxPasoDeTiempo= 0;\n      EmaxPasoDeTiempo= 0;\n";
  const std::string texto =
      "VERSION=97\na= <+TGTer_combinado>\n" + clavesDeActor(97, "CC") + clavesDeUniNodal(97, "N1") +
      "  TonCO2xMWh= 0.5;\n  LowCostMustRun= 0;\n  CleanDevelopmentMechanism= 0;\n  lpd= " +
      bloqueLista({bloqueFicha(97, "TFichaGTer_combinado", "0", claves)}) + "<-TGTer_combinado>;\n";
  TCatalogoReferencias cat;
  auto g = leerCosa<TGTer_combinado>(texto, cat);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->lpd->Count(), 1);
  const auto& f = *static_cast<TFichaGTer_combinado*>(g->lpd->getItem(0));
  EXPECT_EQ(f.PMin_TV, 20.0);
  EXPECT_EQ(f.PMax_TV, 50.0);
  EXPECT_EQ(f.cv_min_TV, 5.0);
  EXPECT_EQ(f.cv_TV, 1.0);
  EXPECT_EQ(f.disp_TV, 0.8);
  EXPECT_EQ(f.factorPotenciaTVdivTG, 0.5);
  // The text has no key for committing steam per step, so the card must keep the per-poste mode.
  EXPECT_FALSE(f.flg_TV_OnOffPorPaso);
  TCatalogoReferencias cat2;
  auto otra = leerCosa<TGTer_combinado>(escribirCosa(*g), cat2);
  ASSERT_NE(otra, nullptr);
  // Writing the copy again must give the same text, which shows that the fields read from the old
  // names are written and read back under the current ones.
  EXPECT_EQ(escribirCosa(*otra), escribirCosa(*g));
  // The summary covers the gas turbines alone; the steam values read above do not appear in it.
  EXPECT_EQ(f.InfoAdicional(),
            "PMín_TG= 10 MW, PMáx_TG= 100 MW, cv_min_TG= 50 USD/MWh, cv_TG= 40 USD/MWh, fDisp_TG= 0.9 p.u., "
            "tRep_TG= 24h");
}

}  // namespace
}  // namespace zelbar::prueba
