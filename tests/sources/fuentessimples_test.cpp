// The ten card sources: their draws, expected values and derived outputs,
// card changes, and their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::ficha;

// An input whose terminals the test sets directly.
class TEntrada : public TFuenteAleatoria {
 public:
  using TFuenteAleatoria::TFuenteAleatoria;
  // Both draws do nothing, so the values a test writes into bornera are exactly what the sources
  // under test read.
  void Sortear(TDAofNReal&) override {}
  void ValorEsperado(TDAofNReal&) override {}
};

// Registered on a terminal in ProductoYCombinacion, where its result must land in a slot of its
// own.
class TDoble : public TFRenR {
 public:
  TDoble() : TFRenR(0) {}
  NReal f(NReal x) override { return 2 * x; }
};

// Shared bench: the run's globals plus one input with terminals a to d. g is declared first, so it
// is destroyed after entrada, which was prepared with a pointer to it.
struct Banco {
  std::unique_ptr<TGlobs> g;
  TEntrada entrada{0, "entrada", 0, true};
  Banco() {
    // Each Banco repeats this call, so registering the classes has to tolerate being done more
    // than once per process.
    prueba::registrarClasesDeFuentes();
    g = prueba::globsSim(F(2021, 1, 1), F(2022, 1, 1), {24});
    prueba::conBornes(entrada, {"a", "b", "c", "d"});
    entrada.PrepararMemoria(nullptr, g.get());
  }
  // Prepares the sources and brings their cards in force at the run start.
  void preparar(std::initializer_list<TFuenteAleatoria*> fuentes) {
    // Call it once the terminals are named and the cards are in lpd. Memory comes before the cards
    // of each source, and the updater starts only after every source has been through both.
    for (TFuenteAleatoria* f : fuentes) {
      f->PrepararMemoria(nullptr, g.get());
      f->PrepararFichas(nullptr);
    }
    g->actualizadorFichas->setAvanzando(true);
    g->actualizadorFichas->Inicializar(g->fechaIniSim, g->fechaFinSim);
  }
};

struct Momentos {
  NReal media, desvio, minimo, maximo;
};

// Takes n draws of the first terminal. It needs n of at least 2: the deviation divides by n − 1,
// and an empty sample has no minimum to dereference.
Momentos sortear(TFuenteAleatoria& f, int n) {
  std::vector<NReal> v;
  for (int i = 0; i < n; ++i) {
    f.SorteosDelPaso(true);
    v.push_back(f.bornera[0]);
  }
  // The 0.0 makes accumulate add in floating point; an integer 0 would truncate every partial sum.
  const NReal m = std::accumulate(v.begin(), v.end(), 0.0) / n;
  NReal s2 = 0;
  for (const NReal x : v) s2 += (x - m) * (x - m);
  return {m, std::sqrt(s2 / (n - 1)), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

TEST(FuentesSimples, DistribucionesConSemillaFija) {
  Banco b;
  TFuenteGaussiana gauss(0, "gauss");
  TFuenteUniforme unif(0, "unif");
  TFuenteWeibull weib(0, "weib");
  // The list type is spelled out because the three pointers have different types and braces alone
  // would not deduce a common one.
  for (TFuenteAleatoria* f : std::initializer_list<TFuenteAleatoria*>{&gauss, &unif, &weib})
    prueba::conBornes(*f, {"x"});
  gauss.lpd->Add(ficha<TFichaFuenteGaussiana>(10.0, 4.0));
  unif.lpd->Add(ficha<TFichaFuenteUniforme>(2.0, 5.0));
  weib.lpd->Add(ficha<TFichaFuenteWeibull>(3.0, 2.0));
  b.preparar({&gauss, &unif, &weib});
  // Seeding comes last before the draws, so nothing done during preparation can affect the sample.
  b.g->setSemillaAleatoria(31);

  // With 20000 draws the Gaussian mean has a standard error of 4/√20000 ≈ 0.028, so the 0.1
  // tolerance leaves about 3.5 of them.
  const int n = 20000;
  // varianza scales the normal draw: the sample deviation is 4, not 2.
  const Momentos mg = sortear(gauss, n);
  EXPECT_NEAR(mg.media, 10.0, 0.1);
  EXPECT_NEAR(mg.desvio, 4.0, 0.1);
  const Momentos mu = sortear(unif, n);
  // The interval is half open: 2 may be drawn, 5 may not.
  EXPECT_GE(mu.minimo, 2.0);
  EXPECT_LT(mu.maximo, 5.0);
  EXPECT_NEAR(mu.media, 3.5, 0.03);
  EXPECT_NEAR(mu.desvio, 3.0 / std::sqrt(12.0), 0.02);
  const Momentos mw = sortear(weib, n);
  EXPECT_GE(mw.minimo, 0.0);
  EXPECT_NEAR(mw.media, 3.0, 0.05);
  // Weibull k = 2 with mean 3: standard deviation 3·sqrt(4/π − 1).
  EXPECT_NEAR(mw.desvio, 3.0 * std::sqrt(4.0 / M_PI - 1.0), 0.05);

  // Expected values.
  for (auto [f, esperado] : {std::pair<TFuenteAleatoria*, NReal>{&gauss, 10.0}, {&unif, 3.5}, {&weib, 3.0}}) {
    // With false the source writes its expected value instead of a draw; for the uniform that is
    // the midpoint, (2 + 5)/2 = 3.5.
    f->SorteosDelPaso(false);
    EXPECT_DOUBLE_EQ(f->bornera[0], esperado);
  }

  // The same seed gives the same stream.
  b.g->setSemillaAleatoria(31);
  // gauss was also the first to draw after the first seeding, so its sample repeats whether or not
  // the sources share one stream.
  EXPECT_DOUBLE_EQ(sortear(gauss, n).media, mg.media);
}

TEST(FuentesSimples, ConstanteEscribeUnaVezPorFichaYCronica) {
  Banco b;
  TFuenteConstante k(0, "k");
  prueba::conBornes(k, {"v"});
  k.lpd->Add(ficha<TFichaFuenteConstante>(2.5));
  // This second card takes over on 1 June, inside the simulated year; until then the 2.5 card is
  // in force.
  k.lpd->Add(std::make_unique<TFichaFuenteConstante>(0, F(2021, 6, 1), nullptr, 7.0));
  b.preparar({&k});
  k.InicioCronica();
  EXPECT_EQ(k.bornera[0], 2.5);
  // 99 is a marker: a draw that wrote the terminal again would bring back 2.5.
  k.bornera[0] = 99.0;
  k.SorteosDelPaso(true);
  k.SorteosDelPaso(false);
  EXPECT_EQ(k.bornera[0], 99.0);  // values are kept while the card stays
  // A new chronicle writes the value again even though the card has not changed.
  k.InicioCronica();
  EXPECT_EQ(k.bornera[0], 2.5);
  k.bornera[0] = 99.0;
  // 2 June is past the second card's date, so the next draw sees a new card and replaces the
  // marker, also when expected values are asked for.
  b.g->actualizadorFichas->ActualizarAFecha(F(2021, 6, 2));
  k.SorteosDelPaso(false);
  EXPECT_EQ(k.bornera[0], 7.0);
}

TEST(FuentesSimples, TiempoEnHorasDesdeLaFechaInicial) {
  Banco b;
  TFuenteTiempo t(0, "t");
  prueba::conBornes(t, {"h"});
  t.lpd->Add(ficha<TFichaFuenteTiempo>(F(2021, 3, 1)));
  b.preparar({&t});
  b.g->setFechaInicioDelPaso(F(2021, 3, 2, 6));
  t.SorteosDelPaso(true);
  // From 1 March 00:00 to 2 March 06:00 there are 24 + 6 = 30 hours.
  EXPECT_EQ(t.bornera[0], 30.0);
  b.g->setFechaInicioDelPaso(TFecha(F(2021, 3, 2, 7).dt - 1e-9));  // a hair before the hour still counts it
  t.SorteosDelPaso(false);
  // Plain truncation would give 30 here, and an unrounded difference would fall just short of 31.
  EXPECT_EQ(t.bornera[0], 31.0);
}

TEST(FuentesSimples, ProductoYCombinacion) {
  Banco b;
  TFuenteProducto p(0, "p");
  prueba::conBornes(p, {"x"});
  // The capital B must still find terminal b: terminal names match regardless of case. Were it not
  // found, the product could not be 1.5 · 4.
  p.lpd->Add(ficha<TFichaFuenteProducto>(&b.entrada, "a", &b.entrada, "B"));
  TFuenteCombinacion c(0, "c");
  prueba::conBornes(c, {"x", "y"});
  c.lpd->Add(ficha<TFichaFuenteCombinacion>(2.0, &b.entrada, "a", -3.0, &b.entrada, "b"));
  // Registered before preparar; bornera then shows three slots: x, y and the function's result at
  // index 2.
  const int32_t iDoble = c.RegistrarFuncion(std::make_shared<TDoble>(), "y", -1);
  b.preparar({&p, &c});
  b.entrada.bornera = {1.5, 4.0, 0.0, 0.0};
  p.SorteosDelPaso(true);
  EXPECT_EQ(p.bornera[0], 6.0);
  b.entrada.bornera[0] = 2.0;
  // The output step computes again from the inputs as they are now: 2 · 4 = 8.
  p.CalcularSalidasDelPaso();
  EXPECT_EQ(p.bornera[0], 8.0);

  c.SorteosDelPaso(true);  // only the first terminal
  // 2 · 2 − 3 · 4 = −8 goes to x, while y stays at 0 until the output step.
  EXPECT_EQ(c.bornera, (TDAofNReal{-8.0, 0.0, 0.0}));
  b.entrada.bornera[1] = 1.0;
  c.CalcularSalidasDelPaso();  // every terminal
  // 2 · 2 − 3 · 1 = 1, written to both terminals.
  EXPECT_EQ(c.bornera, (TDAofNReal{1.0, 1.0, 0.0}));
  // The result of a function registered on a terminal is not a terminal.
  c.EvaluarFuncionesRegistradas();
  c.CalcularSalidasDelPaso();
  // The 2 is twice y. It survives the second output step only because that step stops at the last
  // terminal instead of running through the whole of bornera.
  EXPECT_EQ(c.bornera, (TDAofNReal{1.0, 1.0, 2.0}));
  EXPECT_EQ(iDoble, 2);
  EXPECT_TRUE(c.referenciaAFuente(&b.entrada));
  EXPECT_FALSE(c.referenciaAFuente(&p));
}

struct CasoMaxMin {
  bool esMaximo;
  NReal entrada, esperado;
};

TEST(FuentesSimples, MaxMinSelectorYSinusoide) {
  Banco b;
  TFuenteMaxMin m(0, "m");
  prueba::conBornes(m, {"x"});
  m.lpd->Add(ficha<TFichaFuenteMaxMin>(5.0, true, &b.entrada, "a"));
  TFuenteSelector s(0, "s");
  prueba::conBornes(s, {"x"});
  auto fs = ficha<TFichaFuenteSelector>();
  // All four inputs share one source, so only the terminal names tell them apart.
  fs->fuenteA = fs->fuenteB = fs->fuenteC = fs->fuenteD = &b.entrada;
  fs->borneA = "a";
  fs->borneB = "b";
  fs->borneC = "c";
  fs->borneD = "d";
  s.lpd->Add(std::move(fs));
  TFuenteSinusoide z(0, "z");
  prueba::conBornes(z, {"x"});
  auto fz = ficha<TFichaFuenteSinusoide>();
  fz->parametroA = 2.0;
  fz->parametroW = 0.5;
  fz->parametroPhi = 0.25;
  fz->fuente = &b.entrada;
  fz->borne = "a";
  z.lpd->Add(std::move(fz));
  b.preparar({&m, &s, &z});

  const CasoMaxMin casos[] = {{true, 3, 5}, {true, 7, 7}, {false, 3, 3}, {false, 7, 5}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    // The card in force is edited directly, which is possible because preparar has already set
    // fichaActiva.
    m.fichaActiva->esMaximo = c.esMaximo;
    b.entrada.bornera[0] = c.entrada;
    m.SorteosDelPaso(true);
    // From the second case on the terminal still held the previous result, so a 0 here shows that
    // the draw step clears it.
    EXPECT_EQ(m.bornera[0], 0.0);  // produced in the output step only
    m.CalcularSalidasDelPaso();
    EXPECT_EQ(m.bornera[0], c.esperado);
  }

  // The third input is chosen only when a is strictly greater than b; the tie 1, 1 goes to the
  // fourth.
  const struct { NReal a, b, esperado; } selecciones[] = {{2, 1, 30}, {1, 1, 40}, {0, 1, 40}};
  for (const auto& c : selecciones) {
    b.entrada.bornera = {c.a, c.b, 30, 40};
    s.CalcularSalidasDelPaso();
    EXPECT_EQ(s.bornera[0], c.esperado);
  }

  b.entrada.bornera[0] = 3.0;
  z.CalcularSalidasDelPaso();
  // The phase is subtracted: 0.5 · 3 − 0.25 = 1.25.
  EXPECT_DOUBLE_EQ(z.bornera[0], 2.0 * std::sin(1.25));
  z.fichaActiva->esCoseno = true;
  z.CalcularSalidasDelPaso();
  EXPECT_DOUBLE_EQ(z.bornera[0], 2.0 * std::cos(1.25));
  for (const TFuenteAleatoria* f : std::initializer_list<const TFuenteAleatoria*>{&m, &s, &z})
    EXPECT_TRUE(f->referenciaAFuente(&b.entrada));
}

TEST(FuentesSimples, Textos) {
  prueba::registrarClasesDeFuentes();
  TFuenteAleatoria* entrada = nullptr;
  // Never prepared: the summaries need only its name.
  TEntrada e(0, "entrada", 0, true);
  entrada = &e;
  struct Caso {
    std::unique_ptr<TFuenteAleatoriaConFichas> fuente;
    std::unique_ptr<TFichaLPD> ficha;
    const char *desc, *resumen;
  };
  std::vector<Caso> casos;
  // One third shows that reals are printed with ten significant digits.
  casos.push_back({std::make_unique<TFuenteConstante>(0, "x"), ficha<TFichaFuenteConstante>(1.0 / 3),
                   "Fuente constante", "0, 2000-01-01,V:0.3333333333"});
  casos.push_back({std::make_unique<TFuenteUniforme>(0, "x"), ficha<TFichaFuenteUniforme>(-1.0, 2.5e12),
                   "Fuente uniforme", "Mínimo= -1, Máximo= 2.5E+12"});
  casos.push_back({std::make_unique<TFuenteGaussiana>(0, "x"), ficha<TFichaFuenteGaussiana>(10.0, 4.0),
                   "Fuente Gaussiana", "ValorEsperado= 10, Varianza= 4"});
  casos.push_back({std::make_unique<TFuenteWeibull>(0, "x"), ficha<TFichaFuenteWeibull>(7.5, 2.0), "Fuente de Weibull",
                   "ValorEsperado= 7.5, K= 2"});
  casos.push_back({std::make_unique<TFuenteTiempo>(0, "x"), ficha<TFichaFuenteTiempo>(F(2021, 3, 1, 6)),
                   "Fuente de tiempo", "fechaInicial= 2021-03-01 06:00:00"});
  // A card without a source prints an empty name but keeps its terminal.
  casos.push_back({std::make_unique<TFuenteProducto>(0, "x"), ficha<TFichaFuenteProducto>(entrada, "a", nullptr, "b"),
                   "Fuente producto", "fuenteA= entrada, borneA= a, fuenteB= , borneB= b"});
  casos.push_back({std::make_unique<TFuenteCombinacion>(0, "x"),
                   ficha<TFichaFuenteCombinacion>(0.5, entrada, "a", 2.0, entrada, "b"), "Fuente de combinación",
                   "a= 0.5, fuenteA= entrada, borneA= a, b= 2, fuenteB= entrada, borneB= b"});
  // Only the two compared inputs appear in the summary; terminal c is set here and must not show.
  auto fs = ficha<TFichaFuenteSelector>();
  fs->fuenteA = entrada;
  fs->borneA = "a";
  fs->borneB = "b";
  fs->borneC = "c";
  casos.push_back({std::make_unique<TFuenteSelector>(0, "x"), std::move(fs), "Fuente Selector",
                   "fuenteA= entrada, borneA= a, fuenteB= , borneB= b"});
  // True is printed as -1, and in the next case false as 0.
  casos.push_back({std::make_unique<TFuenteMaxMin>(0, "x"), ficha<TFichaFuenteMaxMin>(1e-20, true, entrada, "a"),
                   "Fuente maxmin", "valorBase= 1E-20,esMaximo= -1,fuente= entrada, borne= a"});
  auto fz = ficha<TFichaFuenteSinusoide>();
  fz->parametroA = 1.5;
  fz->parametroPhi = 3e-9;
  casos.push_back({std::make_unique<TFuenteSinusoide>(0, "x"), std::move(fz), "Fuente sinusoide",
                   "parametroA= 1.5,parametroW= 0,parametroPhi=3E-9,esCoseno=0,fuente= , borne= "});
  for (auto& c : casos) {
    SCOPED_TRACE(c.desc);
    EXPECT_EQ(c.fuente->DescClase(), c.desc);
    EXPECT_EQ(c.ficha->DescClase(), std::string("Ficha de ") + c.desc);
    EXPECT_EQ(c.ficha->InfoAdicional(), c.resumen);
    // Ties each source to its card class by name, so a pair mismatched in the list above would
    // fail here.
    EXPECT_EQ(c.fuente->ClaseDeFicha(), c.ficha->ClassName());
  }
}

}  // namespace
}  // namespace zelbar
