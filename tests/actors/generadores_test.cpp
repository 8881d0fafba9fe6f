// The generator bases: the investment gradient, the hourly power condensed
// into postes, the tail-water rise, the outflow copied into a downstream
// water balance (two small hydro plants), the upstream list, the firm-power
// cells and reading by version.
#include "actors/generadores.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "actors/unidades.h"
#include "model/vardefs.h"
#include "numerics/simplex.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Only opens the base constructors, so the test exercises TGenerador's own methods with no plant
// behaviour on top.
class TGeneradorMinimo : public TGenerador {
 public:
  using TGenerador::TGenerador;
};

TEST(Generador, GradienteDeInversion) {
  auto g = crearGlobs({4.0, 20.0});
  auto n = nuevoNodo("N1");
  n->PrepararMemoria(nullptr, g.get());
  // Marginal costs, powers, cost and income are written by hand in place of a solved step. This
  // comes after PrepararMemoria, so that the preparation cannot overwrite them.
  n->cmg = {20.0, 30.0};
  TGeneradorMinimo gen(0, "G1", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n.get(), 0.4, false,
                       true, true);
  gen.PrepararMemoria(nullptr, g.get());
  gen.P = {10.0, 20.0};
  gen.cdp = 1000.0;
  gen.Ingreso_PorEnergia = 50.0;
  // With 100 the gradient is 11650 / 100 = 116.5. With 0.005 the payment is too close to zero to
  // divide by, so the result is 0. The 0.0 given for -0.02 is not used: that case has its own
  // check in the loop.
  struct Caso {
    NReal disponibilidad, gradiente;
  };
  // E*cmg = 10 × 4 × 20 + 20 × 20 × 30 = 12800.
  for (const Caso& c : {Caso{100.0, (12800.0 - 1000.0 - 100.0 - 50.0) / 100.0}, Caso{0.005, 0.0}, Caso{-0.02, 0.0}}) {
    SCOPED_TRACE("pago por disponibilidad " + std::to_string(c.disponibilidad));
    gen.Ingreso_PorDisponibilidad = c.disponibilidad;
    gen.CalcularGradienteDeInversion();
    // The energy valued at marginal cost is computed even when the payment is too small and the
    // gradient is left at 0.
    EXPECT_EQ(gen.EnergiaPorCmg, 12800.0);
    // A negative payment is still divided by, so the cut-off looks at its size, not its sign. The
    // result is 11750.02 / -0.02 = -587501, hence the wider tolerance.
    if (c.disponibilidad == -0.02)
      EXPECT_NEAR(gen.GradInv, (12800.0 - 1000.0 + 0.02 - 50.0) / -0.02, 1e-6);
    else
      EXPECT_NEAR(gen.GradInv, c.gradiente, 1e-12);
  }
  // Published only with the flag.
  gen.PublicarVariables();
  EXPECT_NE(BuscarPorNombre(*gen.varDefsPublicadas, "E*cmg"), nullptr);
  EXPECT_NE(BuscarPorNombre(*gen.varDefsPublicadas, "GradInv"), nullptr);
  gen.flg_CalcularGradienteDeInversion = false;
  // Publishing again must rebuild the list: with the flag off, the entry from the first call may
  // not linger.
  gen.PublicarVariables();
  EXPECT_EQ(BuscarPorNombre(*gen.varDefsPublicadas, "GradInv"), nullptr);
}

TEST(Generador, LecturaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves;
    NReal ton;
    bool lowCost, cdm, gradiente;
  };
  // Each version adds keys to the one before, and absent ones must read as zero or false. Version
  // 111 sets LowCostMustRun to 0 and CleanDevelopmentMechanism to 1, so swapping the two would
  // show.
  const Caso casos[] = {
      {61, "", 0.0, false, false, false},
      {62, "  TonCO2xMWh= 0.7;\n  LowCostMustRun= 1;\n", 0.7, true, false, false},
      {111, "  TonCO2xMWh= 0.7;\n  LowCostMustRun= 0;\n  CleanDevelopmentMechanism= 1;\n", 0.7, false, true, false},
      {170,
       "  TonCO2xMWh= 0.7;\n  LowCostMustRun= 1;\n  CleanDevelopmentMechanism= 1;\n"
       "  flg_CalcularGradienteDeInversion= 1;\n",
       0.7, true, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("versión " + std::to_string(c.version));
    const std::string texto = "VERSION=" + std::to_string(c.version) + "\na= <+TGTer_Basico>\n" +
                              clavesDeActor(c.version, "G1") + clavesDeUniNodal(c.version, "N1") + c.claves +
                              "  lpd= " + bloqueLista({}) + "<-TGTer_Basico>;\n";
    TCatalogoReferencias cat;
    auto g = leerCosa<TGTer_Basico>(texto, cat);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->TonCO2xMWh, c.ton);
    EXPECT_EQ(g->LowCostMustRun, c.lowCost);
    EXPECT_EQ(g->CleanDevelopmentMechanism, c.cdm);
    EXPECT_EQ(g->flg_CalcularGradienteDeInversion, c.gradiente);
    EXPECT_EQ(g->DescClase(), "Generador térmico básico");
  }
}

// Units of 2 MW flat in every hour, 3 available: 6 MW in every poste by
// either aggregation, 144 MWh in the day.
class TPostizadorPrueba : public TGeneradorPostizador {
 public:
  TPostizadorPrueba(const std::string& nombre_, TNodo* nodo_)
      : TGeneradorPostizador(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo_) {}
  // The base call must come first, since it clears the hourly power; called after the fill, it
  // would wipe the 2 MW.
  void InicioDelPaso() override {
    TGeneradorPostizador::InicioDelPaso();
    std::fill(PotHorariaUnitaria.begin(), PotHorariaUnitaria.end(), 2.0);
    NMaqsDisponibles = 3;
  }
};

TEST(GeneradorPostizador, PotenciaGenerablePorPoste) {
  // Averaging the hours of a poste and taking one drawn hour differ in general. On a flat profile
  // both must give 6 MW.
  for (const bool promediando : {true, false}) {
    SCOPED_TRACE(promediando ? "promediando" : "hora sorteada");
    auto g = crearGlobs({4.0, 8.0, 12.0});
    g->prepararPostizacion();
    auto n = nuevoNodo("N1");
    TPostizadorPrueba p("E1", n.get());
    p.flg_RestarParaPostizado = true;
    p.postizarPromediando = promediando;
    p.PrepararMemoria(nullptr, g.get());
    EXPECT_EQ(p.PotHoraria.size(), 24u);
    g->setPaso(1);
    p.InicioDelPaso();
    // The order is a chain: clear the net demand, let the plant subtract its hourly power, assign
    // hours to postes from that net demand, draw the hours, and only then condense the power per
    // poste in PrepararPaso.
    g->limpiarDemandaNeta();
    p.CalcularValoresHorarios();
    g->calcularPostizacion();
    g->sortearHorasDelPaso();
    p.PrepararPaso();
    EXPECT_EQ(p.PotenciaGenerable, (TDAofNReal{6.0, 6.0, 6.0}));
    EXPECT_EQ(p.EnergiaGenerable, 144.0);
    // No demand is present, so subtracting 3 × 2 MW leaves -6 in each hour. This happens because
    // flg_RestarParaPostizado was set above.
    EXPECT_EQ(g->demandaNetaHoraria, TDAofNReal(24, -6.0));
    // A new step starts from no hourly power.
    p.TGeneradorPostizador::InicioDelPaso();
    EXPECT_EQ(p.PotHorariaUnitaria, TDAofNReal(24, 0.0));
  }
}

TEST(GeneradorHidraulico, CurvaDeRemanso) {
  auto g = crearGlobs({24.0});
  auto n = nuevoNodo("N1");
  struct THidroMinima : TGeneradorHidraulico {
    using TGeneradorHidraulico::TGeneradorHidraulico;
  } h(0, "H", TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n.get());
  // The rise is 0.5 × QE - 0.001 × QE², with its vertex at 0.5 / 0.002 = 250 and a maximum of 125
  // - 62.5 = 62.5. Beyond the vertex the rise is held there: at 300 the parabola alone would fall
  // to 60. At 100 it gives 50 - 10 = 40.
  h.fijarCoeficientesDhQE(0.5, -0.001);
  EXPECT_EQ(h.QEMax, 250.0);
  EXPECT_EQ(h.dhMax, 62.5);
  EXPECT_EQ(h.CalcularDhRedQE(300.0), 62.5);
  EXPECT_NEAR(h.CalcularDhRedQE(100.0), 40.0, 1e-12);
  h.fijarCoeficientesDhQE(0.5, 0.0);  // linear, no cut-off
  EXPECT_EQ(h.QEMax, 1e30);
  EXPECT_EQ(h.dhMax, 1e30);
  EXPECT_EQ(h.CalcularDhRedQE(1000.0), 500.0);
  h.fijarCoeficientesDhQE(-0.5, -0.001);  // the vertex below 0
  EXPECT_EQ(h.QEMax, -250.0);
  // With the vertex at a negative flow the curve only falls for real outflows, so the maximum rise
  // is 0 and not the parabola's value at the vertex.
  EXPECT_EQ(h.dhMax, 0.0);
  h.PrepararMemoria(nullptr, g.get());
  EXPECT_EQ(h.Dual_QErogadoMin.size(), 1u);
  EXPECT_EQ(h.NRestriccionesErogado(), 1);
  // The base has no reservoir level and cannot say how its spill is laid out, so both calls throw
  // until a concrete plant overrides them.
  EXPECT_THROW(h.CotaActual(), ELlamadaAbstracta);
  EXPECT_THROW(h.QTminPorPoste(), ELlamadaAbstracta);
}

// A hydro double: NPostes power columns and one spill column per poste (or
// one), one water-balance row with -k_c on column c; it copies the plants
// of its upstream list into that row.
class THidroPrueba : public TGeneradorHidraulico {
 public:
  bool spillPorPoste = false;
  NReal valorAgua = 0.0;
  // The cards point to plants that the test owns, so those plants must outlive any use of the
  // list.
  TListaCentralesAguasArriba aguasArriba{0, "centralesAguasArriba"};

  THidroPrueba(const std::string& nombre_, TNodo* n, bool porPoste)
      : TGeneradorHidraulico(0, nombre_, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), n),
        spillPorPoste(porPoste) {}

  int32_t nColumnas() const { return globs->NPostes + (spillPorPoste ? globs->NPostes : 1); }
  // The base version throws, so the double must answer. The answer also tells the copying code
  // whether to expect one spill column or one per poste.
  bool QTminPorPoste() const override { return spillPorPoste; }
  // The counters arrive at the next free index; the plant notes its start and moves them past its
  // block. The unnamed counter is left alone because the double adds nothing to it.
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) override {
    ivar1 = ivar;
    ivar += nColumnas();
    ires1 = ires;
    ires += 1;
  }
  void CargarProblema(TEscritorProblema& spx, int32_t) override {
    // Each column gets a different coefficient, so a column copied to the wrong place shows up in
    // the checks.
    for (int32_t c = 0; c < nColumnas(); ++c) spx.setElem(ires1, ivar1 + c, -(c + 1.0));
  }
  // Reads the rows of the plants upstream, so it must run after those plants have loaded their own
  // part of the problem.
  void CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t) override {
    for (int32_t i = 0; i < aguasArriba.Count(); ++i) {
      const TFichaCentralAguasArriba& f = *aguasArriba.getItem(i);
      f.central->CargarErogadoEnCentralAguasAbajo(ires1, spx, f.coef, valorAgua);
    }
  }
};

TEST(GeneradorHidraulico, ErogadoEnLaCentralAguasAbajo) {
  for (const NReal valorAgua : {0.0, 5.0}) {
    SCOPED_TRACE("valor del agua " + std::to_string(valorAgua));
    auto g = crearGlobs({4.0, 20.0});
    auto n = nuevoNodo("N1");
    // A chain: U flows into D and D into Z. U spills per poste and has 4 columns, while D and Z
    // have one spill column each and so 3 columns.
    THidroPrueba arriba("U", n.get(), true), abajo("D", n.get(), false), ultima("Z", n.get(), false);
    abajo.aguasArriba.Add(std::make_unique<TFichaCentralAguasArriba>(0, &arriba, 0.5));
    ultima.aguasArriba.Add(std::make_unique<TFichaCentralAguasArriba>(0, &abajo, 0.25));
    abajo.valorAgua = valorAgua;
    // Rows and columns count from 1. After the three plants the counters stand at 11 and 4, one
    // past the last used, which leaves the simplex a spare column and a last row for the
    // objective.
    int32_t ivar = 1, ivae = 1, ires = 1;
    for (THidroPrueba* h : {&arriba, &abajo, &ultima}) {
      h->PrepararMemoria(nullptr, g.get());
      h->ContarVariablesYRestricciones(ivar, ivae, ires);
    }
    TSimplex spx(ires, ivar);
    // Two separate passes: every water-balance row is filled before any is copied, so the result
    // does not depend on the order of the plants.
    for (THidroPrueba* h : {&arriba, &abajo, &ultima}) h->CargarProblema(spx, 0);
    for (THidroPrueba* h : {&arriba, &abajo, &ultima}) h->CargarAportesDeCentralesAguasArriba(spx, 0);
    // U's four columns (two power, two spill) in D's row: -0.5 × -(c + 1).
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(spx.getElem(abajo.ires1, arriba.ivar1 + c), 0.5 * (c + 1));
      // With a water value, each copied coefficient also enters the objective row multiplied by
      // it: for c = 3, 0.5 × 4 × 5 = 10. With 0 the objective is left untouched.
      EXPECT_EQ(spx.getElem(spx.nf, arriba.ivar1 + c), valorAgua > 0 ? 0.5 * (c + 1) * valorAgua : 0.0);
    }
    // D has one spill column: three columns reach Z, with no water value.
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(spx.getElem(ultima.ires1, abajo.ivar1 + c), 0.25 * (c + 1));
      EXPECT_EQ(spx.getElem(spx.nf, abajo.ivar1 + c), 0.0);
    }
    EXPECT_EQ(spx.getElem(ultima.ires1, ultima.ivar1), -1.0);
    // Only D's own columns reach Z. What D received from U is not passed on, so U's column stays
    // at 0 in Z's row.
    EXPECT_EQ(spx.getElem(ultima.ires1, arriba.ivar1), 0.0);
  }
}

TEST(GeneradorHidraulico, ListaDeCentralesAguasArriba) {
  registrarClasesDeActores();
  // The card's own "capa" key exists only from version 91, so it is left out for the older
  // versions read here.
  auto texto = [](int32_t version) {
    return "VERSION=" + std::to_string(version) +
           "\na= <+TListaCentralesAguasArriba>\n  capa= 0;\n  n= 1;\n  := <+TFichaCentralAguasArriba>\n" +
           (version >= 91 ? "    capa= 0;\n" : "") +
           "    central= <TGTer_Basico.H1>;\n    coef= 0.8;\n  <-TFichaCentralAguasArriba>;\n"
           "<-TListaCentralesAguasArriba>;\n";
  };
  TCatalogoReferencias cat;
  EXPECT_THROW(leerCosa<TListaCentralesAguasArriba>(texto(2), cat), std::runtime_error);
  std::string advertencias;
  // The handler is global and captures a local string by reference. The exception is swallowed
  // below so that the reset to null is reached before that string goes out of scope.
  procAdvertencia = [&](const std::string& s) { advertencias += s; };
  try {
    leerCosa<TListaCentralesAguasArriba>(texto(2), cat);
  } catch (const std::exception&) {
  }
  procAdvertencia = nullptr;
  EXPECT_NE(advertencias.find("Imposible leer el archivo, la versión es muy antigua."), std::string::npos)
      << advertencias;
  TCatalogoReferencias cat3;
  // Version 3 is accepted where version 2 was refused, which pins the limit from both sides.
  auto l = leerCosa<TListaCentralesAguasArriba>(texto(3), cat3);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Count(), 1);
  EXPECT_EQ(l->getItem(0)->coef, 0.8);
  // The list accepts only its own class of card, so a units card is refused when added, not later
  // when a plant reads it.
  EXPECT_THROW(l->Add(std::make_unique<TFichaUnidades>()), std::runtime_error);
}

TEST(Generador, CeldasDeUnidades) {
  auto g = crearGlobs({24.0});
  auto n = nuevoNodo("N1");
  auto t = nuevaTermica("G1", n.get(), 100.0, 1.0, 1.0, 4);
  t->PrepararMemoria(nullptr, g.get());
  t->PrepararFichas(nullptr);
  // The number of units comes from a dated card, so the cards must be prepared and brought to the
  // step's date before the cell is written.
  g->actualizadorFichas->ActualizarAFecha(g->FechaInicioDelPaso);
  std::ostringstream f;
  t->EscribirNUnidades(f);
  EXPECT_EQ(f.str(), "\t4\n");
}

}  // namespace
}  // namespace zelbar::prueba
