/*
 * Runs the CEGH synthesizer inside a small simulation room and checks what it produces: the
 * statistics of the noise and the filters, the guidance by forecasts, the terminals and variables,
 * and the reading of older scenarios. An environment object writes a model file, reads a scenario
 * that uses it and prepares the room; inicioCronica then starts a chronicle and paso advances it.
 * The function given to paso runs while X still holds the state at the start of the step and Xs
 * already holds the next one. Several checks therefore copy X before the step or compare both
 * inside it. Random results are repeatable because the seeds are fixed.
 */
#include "sources/fuentesintetizador.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <set>
#include <sstream>

#include "model/vardefs.h"
#include "tests/sources/ceghprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TConjuntoPrueba;
using prueba::TFilas;
using prueba::TFuenteCEGHPrueba;
using prueba::TModeloPrueba;
using prueba::TPronosticoPrueba;
using pruebas::CarpetaTemporal;
using ::testing::HasSubstr;

using Entorno = prueba::TEntornoCEGH;

// Collects the values of one series and gives its sample moments. The averages divide by the
// number of values, so the series must not be empty.
struct Serie {
  std::vector<double> v;
  double media() const { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
  // Pairs each value with the one of o that lies retardo places earlier, and divides by the number
  // of pairs. The means are those of the full series. The lag must be smaller than the length, and
  // o must reach at least as far as the pairs do.
  double covarianza(const Serie& o, size_t retardo = 0) const {
    const double ma = media(), mb = o.media();
    double s = 0;
    for (size_t k = retardo; k < v.size(); ++k) s += (v[k] - ma) * (o.v[k - retardo] - mb);
    return s / (v.size() - retardo);
  }
  double varianza() const { return covarianza(*this); }
  double maxAbs() const {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
  }
};

// ---------------------------------------------------------------------------
// Statistics of the synthesis with fixed seeds.

TEST(SintetizadorCEGH, RuidoBlancoEsNormalEstandarTruncada) {
  Entorno e;
  e.preparar(prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.0), prueba::identidad(2)));
  e.sala->inicioCronica();
  Serie x[2], y[2];
  for (int k = 0; k < 2500; ++k)
    e.sala->paso([&] {
      for (int j = 0; j < 2; ++j) {
        ASSERT_EQ(e.Xs(j), e.W(j));  // A = 0, B = I: the next state is the noise itself
        x[j].v.push_back(e.Xs(j));
        y[j].v.push_back(e.b(e.f->Ysini + j));
      }
    });
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    // With 2500 values the standard error of the mean is 1/50 = 0.02, so the margin of 0.07 is
    // three and a half of them. The variance has a standard error near 0.028.
    EXPECT_NEAR(x[j].media(), 0.0, 0.07);
    EXPECT_NEAR(x[j].varianza(), 1.0, 0.08);
    // An untruncated normal sample has no upper limit, so this bound tests the truncation itself.
    EXPECT_LE(x[j].maxAbs(), 3.69);
    EXPECT_NEAR(x[j].covarianza(x[j], 1), 0.0, 0.07);
    // Identity deformers: the series values are the Gaussian ones.
    for (size_t k = 0; k < x[j].v.size(); k += 97) EXPECT_NEAR(y[j].v[k], x[j].v[k], 0.02);
  }
  // The two noises must be independent of each other, not only each one of its own past.
  EXPECT_NEAR(x[0].covarianza(x[1]), 0.0, 0.07);
}

TEST(SintetizadorCEGH, AR1ConocidoYDosSeriesCorrelacionadas) {
  {
    SCOPED_TRACE("AR(1) a = 0.8");
    Entorno e;
    e.preparar(prueba::modeloPrimerOrden({"q"}, {{0.8}}, {{0.6}}));
    e.sala->inicioCronica();
    Serie x;
    for (int k = 0; k < 4000; ++k) e.sala->paso([&] { x.v.push_back(e.Xs(0)); });
    // Dividing by the variance turns the lag-one covariance into the autocorrelation, which equals
    // a in a first-order model.
    EXPECT_NEAR(x.covarianza(x, 1) / x.varianza(), 0.8, 0.04);
    // Here 0.36 / (1 - 0.64) = 1. Neighbouring values are correlated, so the estimate is less
    // exact than for white noise and gets a wider margin.
    EXPECT_NEAR(x.varianza(), 1.0, 0.15);  // b² / (1 − a²)
  }
  {
    SCOPED_TRACE("B con correlación 0.6");
    Entorno e;
    // The second row gives b the variance 0.36 + 0.64 = 1 and the covariance 0.6 with a, so the
    // expected correlation is 0.6 itself.
    e.preparar(prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.0), {{1.0, 0.0}, {0.6, 0.8}}));
    e.sala->inicioCronica();
    Serie a, b;
    for (int k = 0; k < 3000; ++k)
      e.sala->paso([&] {
        a.v.push_back(e.Xs(0));
        b.v.push_back(e.Xs(1));
      });
    EXPECT_NEAR(a.covarianza(b) / std::sqrt(a.varianza() * b.varianza()), 0.6, 0.05);
  }
}

// A periodic model steps with the filter of the period the step starts in
// and deforms the new state with the deformer of the period it ends in.
TEST(SintetizadorCEGH, ModeloPeriodicoFiltraConElPeriodoDelInicioYDeformaConElDelFin) {
  // Four weekly periods: filter k is x' = a_k x + b_k w in each series, and
  // deformer k adds 10 k to the Gaussian value.
  const double a[] = {0.9, -0.5, 0.2, 0.6}, b[] = {0.1, 0.4, 0.8, 1.0};
  TModeloPrueba m;
  m.nPeriodos = 4;
  for (int k = 0; k < 4; ++k) m.filtros.push_back({prueba::identidad(2, a[k]), prueba::identidad(2, b[k]), false});
  // The samples are normal quantiles moved by 10 k. The shift is far larger than the 0.02
  // tolerance, so using the deformer of a neighbouring period can't go unnoticed.
  m.muestras = [](int, int k) {
    std::vector<double> v = prueba::cuantilesNormales(101);
    for (double& x : v) x += 10.0 * k;
    return v;
  };
  Entorno e;
  e.preparar(m);
  e.sala->inicioCronica();
  // 2000-01-03 lies in week 1: step n starts in week n + 1 and ends in week
  // n + 2 while n stays below 51.
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    // Step 0 takes filter 0 and deformer 1; step 3 takes filter 3 and wraps round to deformer 0.
    const int kf = n % 4, k1 = (n + 1) % 4;
    // Copied before the step because X moves on to the new state when the step ends.
    const NReal x[] = {e.X(0), e.X(1)};
    e.sala->paso([&] {
      for (int j = 0; j < 2; ++j) {
        EXPECT_NEAR(e.Xs(j), a[kf] * x[j] + b[kf] * e.W(j), 1e-15) << j;
        EXPECT_NEAR(e.b(e.f->Ysini + j), e.Xs(j) + 10.0 * k1, 0.02) << j;
      }
    });
  }
}

// ---------------------------------------------------------------------------
// Forecasts in the step.

TEST(SintetizadorCEGH, GuiaConoYFiltroLibre) {
  Entorno e;
  // A couples the first series to the second and B the second to the first noise, so a filter that
  // treated the series separately would fail below.
  const TFilas A{{0.5, 0.1}, {0.0, 0.3}}, B{{1.0, 0.0}, {0.4, 0.8}};
  TFuenteCEGHPrueba fuente;
  TConjuntoPrueba c;
  // Each guide has four values: index 0 is the start of the chronicle and 1 to 3 belong to the
  // guided steps. The 3 is the number of guided steps, and the 5 is the number of steps without
  // noise.
  c.pronosticos = {TPronosticoPrueba{{0.2, 0.9, -0.5, 1.1}, 3, 0, 5, 0, 0.0},
                   TPronosticoPrueba{{-1.0, -0.3, 0.4, 0.0}, 3, 0, 5, 0, 0.0}};
  fuente.conjuntos = {c};
  e.preparar(prueba::modeloPrimerOrden({"a", "b"}, A, B), fuente);
  e.sala->inicioCronica();
  const TPronosticos& p = *e.f->pronosticosActivos;
  // The chronicle starts on the guide at the cone start, without noise.
  for (int j = 0; j < 2; ++j) EXPECT_EQ(e.X(j), p.getItem(j)->guia_eg[0]);
  for (int paso = 1; paso <= 7; ++paso) {
    SCOPED_TRACE(paso);
    const NReal x0 = e.X(0), x1 = e.X(1);
    e.sala->paso([&] {
      // The filter without noise, from the state before the step. Steps 4 and 5 must equal it, and
      // steps 6 and 7 must differ from it by the noise term alone.
      const NReal libre0 = A[0][0] * x0 + A[0][1] * x1, libre1 = A[1][0] * x0 + A[1][1] * x1;
      if (paso <= 3) {
        // Held on the Gaussian guide, with no noise.
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(e.Xs(j), p.getItem(j)->guia_eg[paso], 1e-14);
      } else if (paso <= 5) {
        // In the cone with factor 0 and no bias: the noiseless filter.
        EXPECT_NEAR(e.Xs(0), libre0, 1e-15);
        EXPECT_NEAR(e.Xs(1), libre1, 1e-15);
      } else {
        // Outside both horizons: the plain filter, with the lower triangle of B.
        EXPECT_NEAR(e.Xs(0), libre0 + B[0][0] * e.W(0), 1e-15);
        EXPECT_NEAR(e.Xs(1), libre1 + B[1][0] * e.W(0) + B[1][1] * e.W(1), 1e-15);
        // Without noise the two checks above would also pass for a step that is still in the cone,
        // so the draw must be different from zero.
        EXPECT_NE(e.W(0), 0.0);
      }
    });
  }
}

// A weekly model whose two filters alternate week by week and pull apart:
// each step's bias must come from the filter that step applies. With the
// cone shut every guided step lands on the guide; with it open, the mean over
// chronicles does (the noise enters linearly).
TEST(SintetizadorCEGH, GuiaAlcanzadaConFiltrosQueAlternan) {
  TModeloPrueba def;
  def.nPeriodos = 2;
  def.filtros = {{{{0.9, 0.3}, {-0.2, 0.6}}, {{1.0, 0.0}, {0.5, 0.8}}},
                 {{{-0.7, 0.0}, {0.4, -0.8}}, {{0.6, 0.0}, {-0.3, 0.9}}}};
  constexpr int kGuiados = 6;
  // Seven values for six guided steps: the first one is the starting state.
  const std::vector<double> guias[2] = {{0.3, -1.2, 0.8, 1.5, -0.4, 0.9, -2.0}, {-0.5, 0.7, 1.9, -1.1, 0.2, -1.6, 0.4}};
  struct Caso {
    const char* nombre;
    int NPSA;
    double apertura;
    int cronicas;
  } casos[] = {{"cone shut", kGuiados + 2, 0.0, 1}, {"cone open", 0, 1.0, 4000}};
  // With the shut cone the 8 steps without noise outlast the 6 guided ones, so a single chronicle
  // is exact. With the open cone there is noise from the first step, and only the mean over 4000
  // chronicles can be compared.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Entorno e;
    TFuenteCEGHPrueba fuente;
    TConjuntoPrueba cj;
    for (const auto& g : guias) cj.pronosticos.push_back(TPronosticoPrueba{g, kGuiados, 0, c.NPSA, 0, c.apertura});
    fuente.conjuntos = {cj};
    e.preparar(def, fuente);
    // Both conditions guard the test itself: if the filters didn't alternate from one week to the
    // next, a bias taken from the wrong one would pass unnoticed.
    ASSERT_TRUE(e.f->modelo->esPeriodico());
    ASSERT_NE(e.f->modelo->kSelectorDeformador(e.sala->globs->fechaIniSim),
              e.f->modelo->kSelectorDeformador(TFecha(e.sala->globs->fechaIniSim.dt + 7)));
    // Sums over the chronicles of the values and of their squares, kept for each step and series,
    // so that mean and spread come out without storing the samples.
    double suma[kGuiados][2] = {}, suma2[kGuiados][2] = {};
    for (int k = 0; k < c.cronicas; ++k) {
      e.sala->inicioCronica();
      for (int paso = 0; paso < kGuiados; ++paso)
        e.sala->paso([&] {
          for (int j = 0; j < 2; ++j) {
            suma[paso][j] += e.Xs(j);
            suma2[paso][j] += e.Xs(j) * e.Xs(j);
          }
        });
    }
    const TPronosticos& p = *e.f->pronosticosActivos;
    for (int paso = 0; paso < kGuiados; ++paso)
      for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE("step " + std::to_string(paso + 1) + ", series " + std::to_string(j));
        const double n = c.cronicas, media = suma[paso][j] / n;
        // Rounding can leave the variance slightly below zero when all values coincide, and the
        // square root would then give NaN, hence the max with 0.
        const double errorEstandar = std::sqrt(std::max(0.0, suma2[paso][j] / n - media * media) / n);
        // The margin is four standard errors. With the cone shut the error is practically zero and
        // what remains is 1e-12. The index is paso + 1 because entry 0 of the guide is the start.
        EXPECT_NEAR(media, p.getItem(j)->guia_eg[static_cast<size_t>(paso + 1)], 4 * errorEstandar + 1e-12);
        if (c.apertura > 0) {
          EXPECT_GT(errorEstandar, 0.005);  // the noise is really there
        }
      }
  }
}

TEST(SintetizadorCEGH, EleccionDelConjuntoDePronosticos) {
  for (const int nConjuntos : {1, 2}) {
    SCOPED_TRACE(nConjuntos);
    Entorno e;
    TFuenteCEGHPrueba fuente;
    for (int k = 0; k < nConjuntos; ++k) {
      TConjuntoPrueba c = prueba::conjuntoLibre(1);
      c.probabilidad = 1.0 / nConjuntos;
      fuente.conjuntos.push_back(c);
    }
    e.preparar(prueba::modeloPrimerOrden({"a"}, {{0.0}}, {{1.0}}), fuente);
    const TMadresUniformes& l = *e.sala->globs->madresUniformes;
    ASSERT_NE(e.f->madreEscenarios, nullptr);
    EXPECT_EQ(e.f->madreEscenarios->etiqueta, etiquetaMadreEscenarios(e.f->hashNombre()));
    // A twin generator made from the same multiplier, seed and label, so it yields the same
    // sequence as the one in the source. It can then predict each choice, provided both draw
    // equally often.
    TMadreUniforme gemela(
        TMadresUniformes::semillaDeMadre(l.multiplicador, l.getSemilla(), e.f->madreEscenarios->etiqueta));
    std::set<const TPronosticos*> usados;
    for (int cronica = 0; cronica < 20; ++cronica) {
      e.sala->inicioCronica();
      const TPronosticos* esperado = e.f->escenariosDePronosticos->getItem(0);
      // The twin draws once per chronicle, and only when there are several sets. One draw more or
      // less would shift all later predictions.
      if (nConjuntos > 1) esperado = e.f->escenariosDePronosticos->GetEscenarioPorP(gemela.sortear());
      EXPECT_EQ(e.f->pronosticosActivos, esperado);
      usados.insert(e.f->pronosticosActivos);
    }
    // The 20 chronicles must use every set; otherwise the comparison would also pass for a source
    // stuck on the first one.
    EXPECT_EQ(usados.size(), static_cast<size_t>(nConjuntos));
    // A single set is chosen without drawing.
    if (nConjuntos == 1) {
      // The twin hasn't drawn in this case, so equal next values prove that the source hasn't
      // either.
      EXPECT_EQ(e.f->madreEscenarios->sortear(), gemela.sortear());
    }
  }
  // The label is defined for every hash.
  EXPECT_EQ(etiquetaMadreEscenarios(INT_MAX), INT_MIN + 1542);
  // The label is the hash plus 1543 with wraparound: -1 gives 1542 and 7 gives 1550, while INT_MAX
  // in the line above wraps to INT_MIN + 1542.
  EXPECT_EQ(etiquetaMadreEscenarios(-1), 1542);
  EXPECT_EQ(etiquetaMadreEscenarios(7), 1550);
}

TEST(SintetizadorCEGH, FuenteRechazadaAlPrepararLaSala) {
  const TModeloPrueba def = prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.0), prueba::identidad(2));
  struct Caso {
    const char* que;
    TFuenteCEGHPrueba fuente;
    const char* mensaje;
  };
  TFuenteCEGHPrueba sinEscenario;
  // This source has no block of forecasts at all, while the next one has a block with no sets in
  // it. Both must end in the same message.
  sinEscenario.conEscenario = false;
  TFuenteCEGHPrueba vacio;
  vacio.conjuntos = {};
  vacio.conEscenario = true;
  TFuenteCEGHPrueba corto;
  corto.conjuntos = {prueba::conjuntoLibre(1)};
  TFuenteCEGHPrueba largo;
  // The first set fits the two series and the second doesn't, so the message has to name set 2,
  // counting from 1.
  largo.conjuntos = {prueba::conjuntoLibre(2), prueba::conjuntoLibre(3)};
  largo.conjuntos[0].probabilidad = largo.conjuntos[1].probabilidad = 0.5;
  TFuenteCEGHPrueba probabilidades;
  probabilidades.conjuntos = {prueba::conjuntoLibre(2), prueba::conjuntoLibre(2)};
  // 0.3 + 0.3 = 0.6, the sum that the message must quote.
  probabilidades.conjuntos[0].probabilidad = probabilidades.conjuntos[1].probabilidad = 0.3;
  const Caso casos[] = {
      {"sin escenario de pronósticos", sinEscenario, "no tiene conjuntos de pronósticos"},
      {"sin conjuntos", vacio, "no tiene conjuntos de pronósticos"},
      {"conjunto corto", corto, "el conjunto de pronósticos 1 tiene 1 pronósticos"},
      {"conjunto largo", largo, "el conjunto de pronósticos 2 tiene 3 pronósticos"},
      {"probabilidades que no suman 1", probabilidades, "suman 0.6"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.que);
    Entorno e;
    e.archivoModelo = prueba::escribirModelo(e.carpeta, "modelo.txt", def);
    TFuenteCEGHPrueba fuente = k.fuente;
    fuente.modelo = e.archivoModelo;
    // Reading stays outside the try block: these sources have to be readable, and the error
    // belongs to preparing the room.
    e.leer(prueba::escenarioDeFuentes({fuente.texto()}), F(2000, 1, 3), 168);
    try {
      e.sala->preparar();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "se esperaba un error";
    } catch (const std::runtime_error& err) {
      EXPECT_THAT(err.what(), HasSubstr("cegh"));
      EXPECT_THAT(err.what(), HasSubstr(k.mensaje));
      // The cases with missing or wrongly sized sets must also name the missing initial value. The
      // probability case has one forecast per series, so its name is left out by these prefixes.
      if (std::string(k.que).rfind("conjunto", 0) == 0 || std::string(k.que).rfind("sin", 0) == 0) {
        EXPECT_THAT(err.what(), HasSubstr("Falta especificar el valor inicial de alguno de los Bornes en cegh"));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Terminals, texts and published variables.

TEST(SintetizadorCEGH, BornesTextosYVariables) {
  Entorno e;
  auto def = prueba::modeloPrimerOrden({"caudal", "viento"}, prueba::identidad(2, 0.5), prueba::identidad(2));
  // A reduced variable over both series adds the Wa block and the variable XRed to what the source
  // publishes.
  def.reducidas = {{"r", {1, 1}, {0.5, 0.5}}};
  e.preparar(def);
  TFuenteSintetizadorCEGH& f = *e.f;
  EXPECT_EQ(f.durPasoDeSorteoEnHoras, 168);  // the model's, whatever the file said
  EXPECT_EQ(*f.NombresDeBornes_Publicados, (TDAofString{"caudal", "viento"}));
  EXPECT_EQ(f.idBorne("VIENTO"), f.Yini + 1);
  EXPECT_EQ(f.idBorne("sol"), -1);
  EXPECT_EQ(f.NombreBorne(f.Yini + 1), "viento");
  // Names belong to the series values in the Y block; an index in the X block gives the question
  // mark.
  EXPECT_EQ(f.NombreBorne(f.Xini), "?");
  EXPECT_EQ(f.DescClase(), "Sintetizador CEGH");
  // RB 0..1, Wa 2..2 (the completion of a 2-state model with one reduced variable), X, Y, Xs, Ys.
  EXPECT_EQ(f.DescripcionBornera(), "RB: 0..1\nWa: 2..2\nX: 3..4\nY: 5..6\nXs: 7..8\nYs: 9..10\nBC: 11..10");
  EXPECT_EQ(f.bornera.size(), 11u);
  std::vector<std::string> nombres;
  for (int32_t i = 0; i < f.varDefsPublicadas->Count(); ++i) nombres.push_back(f.varDefsPublicadas->getItem(i)->nombre);
  EXPECT_EQ(nombres,
            (std::vector<std::string>{"Borne", "RB_caudal", "RB_viento", "Wa_1", "X_caudal", "X_viento", "Y_caudal",
                                      "Y_viento", "Xs_caudal", "Xs_viento", "Ys_caudal", "Ys_viento", "XRed"}));
  // Counting from 0, item 7 is Y_viento.
  EXPECT_EQ(f.varDefsPublicadas->getItem(7)->unidades, "_");
  EXPECT_EQ(f.InfoCronicaStr(), "");
  // The text is empty but the hook is declared, so an empty string is no sign that the hook is
  // absent.
  EXPECT_TRUE(f.defineHook(THookFuente::InfoCronicaStr));
  e.sala->inicioCronica();
  // Writes a known value over the first series to fix its text. The second keeps what the
  // chronicle start gave it, so its text is built from the vector.
  f.bornera[static_cast<size_t>(f.Yini)] = 12.5;
  std::ostringstream fin;
  f.EscribirEstadoFinCronica(fin);
  EXPECT_EQ(fin.str(), "cegh.caudal = 12.5\ncegh.viento = " + FloatToStr(e.Y(1)) + "\n");
  std::ostringstream volcado;
  f.Dump(volcado, "\t");
  EXPECT_THAT(volcado.str(), ::testing::StartsWith("TFuenteSintetizadorCEGH, cegh\n\tNombre: caudal\n"));
  EXPECT_THAT(volcado.str(), ::testing::EndsWith("\n\n\t" + f.DescripcionBornera() + "\n"));
  // Expected values: the state at 0 and the series at their medians.
  f.CalcularSalidasEsperadas();
  EXPECT_EQ(e.X(0), 0.0);
  EXPECT_EQ(e.Y(1), f.modelo->deformar(2, 1, 0.0));
}

TEST(SintetizadorCEGH, FuncionRegistradaSobreUnaSerie) {
  Entorno e;
  const auto def = prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.5), prueba::identidad(2));
  e.archivoModelo = prueba::escribirModelo(e.carpeta, "m.txt", def);
  TFuenteCEGHPrueba fuente;
  fuente.modelo = e.archivoModelo;
  fuente.conjuntos = {prueba::conjuntoLibre(2)};
  e.leer(prueba::escenarioDeFuentes({fuente.texto()}), F(2000, 1, 3), 168);
  auto identidad = std::make_shared<TFRenR_ComprasSocio>(0);
  int32_t iResultado = -1;
  // The registration runs inside preparar, as that of an actor would, so the function result is
  // counted when the vector is laid out. The captured index is filled in only then.
  e.sala->actores.push_back([&](prueba::TSalaPrueba&) { iResultado = e.f->RegistrarFuncion(identidad, "B", -1); });
  e.sala->preparar();
  // The only function takes the first place of its block, and "B" finds the series b because
  // letter case doesn't matter.
  EXPECT_EQ(iResultado, e.f->BC_primero);
  EXPECT_EQ(e.f->idBorne("b", identidad.get()), iResultado);
  // A terminal name that the model doesn't have is an error for RegistrarFuncion, whereas idBorne
  // answers -1.
  EXPECT_THROW(e.f->RegistrarFuncion(identidad, "c", -1), std::runtime_error);
  e.sala->inicioCronica();
  for (int k = 0; k < 3; ++k) {
    e.sala->paso();
    // Evaluated on the series value at the start of the step.
    e.f->EvaluarFuncionesRegistradas();
    EXPECT_EQ(e.b(iResultado), e.Y(1));
  }
}

TEST(SintetizadorCEGH, SegundoOrdenPublicaCadaRetardo) {
  Entorno e;
  TModeloPrueba def;
  def.series = {"a", "b"};
  // Each row of the filter has four coefficients: two for the latest values of a and b, and two
  // for the values one step older. Two series with two lags give the four states checked below.
  def.filtros = {{{{0.5, 0, 0.2, 0}, {0, 0.5, 0, 0.2}}, prueba::identidad(2), true}};
  e.preparar(def);
  TFuenteSintetizadorCEGH& f = *e.f;
  EXPECT_EQ(f.Xfin - f.Xini + 1, 4);
  e.sala->inicioCronica();
  e.sala->paso([&] {
    // The older lag moves down one step.
    EXPECT_EQ(e.Xs(2), e.X(0));
    EXPECT_EQ(e.Xs(3), e.X(1));
    EXPECT_NEAR(e.Xs(0), 0.5 * e.X(0) + 0.2 * e.X(2) + e.W(0), 1e-15);
  });
  // Each entry keeps its own variable, lags included.
  int32_t nX = 0;
  // X_a is published once per lag under the same name. The first one must read Xini and the second
  // Xini + 2, so 10 and 20 are written there. The change shows at once because the variables read
  // the vector itself.
  for (int32_t i = 0; i < f.varDefsPublicadas->Count(); ++i)
    if (f.varDefsPublicadas->getItem(i)->nombre == "X_a") {
      ++nX;
      f.bornera[static_cast<size_t>(f.Xini + (nX == 1 ? 0 : 2))] = nX * 10.0;
      EXPECT_EQ(f.varDefsPublicadas->getItem(i)->AsNR(), nX * 10.0);
    }
  EXPECT_EQ(nX, 2);
}

TEST(SintetizadorCEGH, ClonarCompartElModeloYNoLoCambia) {
  Entorno e;
  e.preparar(prueba::modeloPrimerOrden({"a"}, {{0.5}}, {{1.0}}));
  TCatalogoReferencias cat;
  // Taken before cloning, so the later comparison also detects a change that Clonar might make in
  // the original.
  const auto lineas = e.f->toLineas(0);
  auto copia = e.f->Clonar(&cat, 0);
  auto* c = dynamic_cast<TFuenteSintetizadorCEGH*>(copia.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->modelo, e.f->modelo);
  // Source and copy use one loaded model and count as two references. Destroying the copy has to
  // bring the count back to 1.
  EXPECT_EQ(ModelosCargados().cntReferencias(e.f->modelo->archivo), 2);
  EXPECT_EQ(c->toLineas(0), lineas);
  EXPECT_EQ(e.f->toLineas(0), lineas);
  // This destroys the object c points to, so c must not be used from here on.
  copia.reset();
  EXPECT_EQ(ModelosCargados().cntReferencias(e.f->modelo->archivo), 1);
}

TEST(SintetizadorCEGH, SemanalEsclavizadoEnPasosDiarios) {
  Entorno e;
  e.preparar(prueba::modeloPrimerOrden({"a"}, {{0.5}}, {{1.0}}), {}, F(2021, 1, 4), 24);
  // The weekly draw is longer than the daily step, so the room replaces the source in its list,
  // and the replaced one must be e.f.
  ASSERT_EQ(e.sala->reemplazadas.size(), 1u);
  EXPECT_EQ(e.sala->reemplazadas[0], e.f);
  e.sala->inicioCronica();
  std::vector<NReal> y;
  for (int k = 0; k < 28; ++k) {
    // Recorded before the step, so y[k] is the value in force during day k.
    y.push_back(e.Y(0));
    e.sala->paso();
  }
  // A draw per week, held over its days: the value changes once a week, on
  // the same weekday (and possibly after the chronicle's first step).
  std::vector<size_t> cambios;
  // Starts at 2 to leave out a change between the first two days, which the start of the chronicle
  // may cause and which needn't fall on the weekly rhythm.
  for (size_t k = 2; k < y.size(); ++k)
    if (y[k] != y[k - 1]) cambios.push_back(k);
  // Without enough changes the loop below would compare nothing and pass. Four weeks leave room
  // for at least three.
  ASSERT_GE(cambios.size(), 3u);
  for (size_t i = 1; i < cambios.size(); ++i) EXPECT_EQ(cambios[i] - cambios[i - 1], 7u);
}

// ---------------------------------------------------------------------------
// The same numbers whether the model came from the text or from its cache.

std::vector<double> simular(Entorno& e, int pasos) {
  std::vector<double> r;
  e.sala->inicioCronica();
  for (int k = 0; k < pasos; ++k) {
    e.sala->paso();
    for (int j = 0; j < e.f->modelo->nSeries; ++j) r.push_back(e.Y(j));
  }
  return r;
}

TEST(SintetizadorCEGH, MismosNumerosDesdeTextoYDesdeCache) {
  CarpetaTemporal c;
  auto def = prueba::modeloPrimerOrden({"a", "b"}, {{0.7, 0.1}, {0.2, 0.5}}, {{1.0, 0.0}, {0.3, 0.9}});
  def.nPuntos = 13;
  def.muestras = [](int i, int) {
    std::vector<double> v;
    for (int k = 0; k < 13; ++k) v.push_back(std::exp(0.37 * k) * (1 + i) + 0.1234567 * k * k);
    return v;
  };
  std::vector<double> primera, segunda;
  int32_t versionPrimera = 0, versionSegunda = 0;
  // The first turn reads the text and leaves a cache next to it. The second gets that cache before
  // the model is loaded.
  for (auto* r : {&primera, &segunda}) {
    Entorno e;
    e.archivoModelo = prueba::escribirModelo(e.carpeta, "m.txt", def);
    if (r == &segunda) {
      // The cache written by the first run, newer than the text.
      std::filesystem::copy_file(c / "m.bin", e.carpeta / "m.bin");
      // The text has just been written again and would be newer than the copied cache. Moving its
      // time back 100 seconds makes the cache the newer one, so it is used.
      const timespec t[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
      utimensat(AT_FDCWD, e.archivoModelo.c_str(), t, 0);
    }
    e.preparar(def);
    (r == &primera ? versionPrimera : versionSegunda) = e.f->modelo->versionFormato;
    *r = simular(e, 60);
    // The cache is saved in the outer folder because e, and the model it loaded, last only for
    // this turn.
    if (r == &primera) std::filesystem::copy_file(e.carpeta / "m.bin", c / "m.bin");
  }
  // The format versions prove which way each run took: 1 for the text and 4 for the cache. Without
  // them, two runs from the text would pass the comparison too.
  EXPECT_EQ(versionPrimera, 1);
  EXPECT_EQ(versionSegunda, 4);
  // Exact equality, with no tolerance: a single bit lost in the cache would show up in the series.
  EXPECT_EQ(primera, segunda);
}

// ---------------------------------------------------------------------------
// Older scenario versions.

TEST(SintetizadorCEGH, VersionesViejasConPronosticosYDeterminismos) {
  const TModeloPrueba def = prueba::modeloPrimerOrden({"a", "b", "c"}, prueba::identidad(3, 0.0), prueba::identidad(3));
  {
    SCOPED_TRACE("versión 142 con un conjunto de pronósticos");
    Entorno e;
    e.archivoModelo = prueba::escribirModelo(e.carpeta, "m.txt", def);
    std::string pronosticos = "    pronosticos= <+TPronosticos>\n      capa= 0;\n      n= 3;\n";
    // One forecast for each of the three series, since a set of another size is refused when the
    // room is prepared.
    for (int i = 0; i < 3; ++i)
      pronosticos +=
          "      := <+TPronostico>\n        capa= 0;\n        Serie= s;\n        p= 0;\n        nretardos= 0;\n"
          "        guia= [2| 1, 2];\n        guia_eg= [0| ];\n        guia_pe= 0;\n        NPCC= 1;\n        NPLC= 0;\n"
          "        NPSA= 1;\n        NPAC= 0;\n        sesgo= [0| ];\n        factor= [0| ];\n        fechaIniSesgo= "
          "NIL;\n"
          "        rangoFechaSesgo= 0;\n        url_get= ;\n        nombre_get= ;\n      <-TPronostico>;\n";
    pronosticos += "    <-TPronosticos>;\n";
    const std::string fuente =
        "  := <+TFuenteSintetizadorCEGH>\n    capa= 0;\n    nombre= cegh;\n"
        "    durPasoDeSorteoEnHoras= 24;\n    NombresDeBornes_Publicados= [0| ];\n"
        "    ResumirPromediando= 1;\n    nombreArchivo= " +
        e.archivoModelo +
        ";\n    sincronizarConHistoricos= 0;\n    sincronizarConSemillaAleatoria= 0;\n"
        "    simularConDatosHistoricos= 0;\n    nombreArchivoDatosHistoricos= ;\n"
        "    usarModeloAuxiliar= 0;\n    nombreArchivoModeloAuxiliar= ;\n" +
        pronosticos + "    url_get= ;\n  <-TFuenteSintetizadorCEGH>;\n";
    e.leer(prueba::escenarioDeFuentes({fuente}, 142), F(2000, 1, 3), 168);
    ASSERT_NE(e.f->escenariosDePronosticos, nullptr);
    ASSERT_EQ(e.f->escenariosDePronosticos->Count(), 1);
    // Version 142 holds a bare set of forecasts. Reading wraps it in a scenario with the single
    // weight 100, and the preparation below accepts it.
    EXPECT_EQ(e.f->escenariosDePronosticos->getItem(0)->Probabilidad, 100.0);
    EXPECT_EQ(e.f->escenariosDePronosticos->getItem(0)->Count(), 3);
    // The file says 24, but the draw step is taken from the model already on reading.
    EXPECT_EQ(e.f->durPasoDeSorteoEnHoras, 168);
    e.sala->preparar();
    e.sala->inicioCronica();
    EXPECT_EQ(e.f->pronosticosActivos, e.f->escenariosDePronosticos->getItem(0));
  }
  {
    SCOPED_TRACE("versión 30 con tres fichas de determinismo");
    Entorno e;
    e.archivoModelo = prueba::escribirModelo(e.carpeta, "m.txt", def);
    std::string lista = "    lDeterminismos= <+TListaDeCosas>\n      capa= 0;\n      n= 3;\n";
    // The first of the five values is the number of the card, which shows later that card i became
    // the guide of series i.
    for (int i = 0; i < 3; ++i)
      lista += "      := <+TFichaDeterminismo>\n        valores= [5| " + std::to_string(i) + ", 1, 2, 3, 4];\n" +
               "      <-TFichaDeterminismo>;\n";
    lista += "    <-TListaDeCosas>;\n";
    const std::string fuente =
        "  := <+TFuenteSintetizadorCEGH>\n    nombre= cegh;\n    durPasoDeSorteoEnHoras= 0;\n"
        "    NombresDeBornes_Publicados= [0| ];\n    nombreArchivo= " +
        e.archivoModelo + ";\n    lpd= NIL;\n" + lista +
        "    simularConDatosHistoricos= 0;\n    nombreArchivoDatosHistoricos= ;\n"
        "  <-TFuenteSintetizadorCEGH>;\n";
    e.leer(prueba::escenarioDeFuentes({fuente}, 30), F(2000, 1, 3), 168);
    ASSERT_EQ(e.f->escenariosDePronosticos->Count(), 1);
    const TPronosticos& c = *e.f->escenariosDePronosticos->getItem(0);
    ASSERT_EQ(c.Count(), 3);
    for (int i = 0; i < 3; ++i) {
      const TPronostico& p = *c.getItem(i);
      // A card with five values becomes a forecast guided for five steps and without noise for the
      // same five, with no opening of the cone after them.
      EXPECT_EQ(p.NPCC, 5);
      EXPECT_EQ(p.NPLC, 0);
      EXPECT_EQ(p.NPSA, 5);
      EXPECT_EQ(p.NPAC, 0);
      EXPECT_EQ(p.guia, (TDAofNReal{NReal(i), 1, 2, 3, 4}));
    }
    e.sala->preparar();
    e.sala->inicioCronica();
    EXPECT_NEAR(e.X(1), c.getItem(1)->guia_eg[0], 1e-15);
  }
  {
    SCOPED_TRACE("versión 5 con valores iniciales");
    Entorno e;
    e.archivoModelo = prueba::escribirModelo(e.carpeta, "m.txt", def);
    const std::string fuente =
        "  := <+TFuenteSintetizadorCEGH>\n    nombre= cegh;\n    durPasoDeSorteoEnHoras= 0;\n"
        "    NombresDeBornes_Publicados= [0| ];\n    nombreArchivo= " +
        e.archivoModelo +
        ";\n    EstadoInicial_Real= [3| 0.5, -0.5, 1];\n    corridaDeterminista= 0;\n"
        "  <-TFuenteSintetizadorCEGH>;\n";
    e.leer(prueba::escenarioDeFuentes({fuente}, 5), F(2000, 1, 3), 168);
    e.sala->preparar();
    e.sala->inicioCronica();
    // The chronicle starts from the initial values, in Gaussian space.
    const TPronosticos& c = *e.f->pronosticosActivos;
    // Each of the three initial values becomes the start of the guide for its series. The states
    // are equal exactly because both are the same Gaussian number.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.X(i), c.getItem(i)->guia_eg[0]);
    // Going to Gaussian space and back through the deformer table is approximate, so the real
    // values are compared with a margin.
    EXPECT_NEAR(e.Y(0), 0.5, 0.02);
    EXPECT_NEAR(e.Y(1), -0.5, 0.02);
  }
}

TEST(SintetizadorCEGH, ModeloQueNoEstaEsUnErrorDeLectura) {
  CarpetaTemporal c;
  TFuenteCEGHPrueba fuente;
  fuente.modelo = c / "no_esta.txt";
  fuente.conjuntos = {prueba::conjuntoLibre(1)};
  prueba::registrarClasesDeFuentes();
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, prueba::escenarioDeFuentes({fuente.texto()}), "s.ese");
  std::string avisos;
  const auto anotar = [&avisos](const std::string& m) { avisos += m + "\n"; };
  // Both callbacks of the sink write to the same text, so the checks below don't depend on which
  // of them receives the message.
  a->setSumidero({anotar, anotar});
  std::unique_ptr<TListFuenteAleatoria> l;
  EXPECT_THROW(a->ReadCosa("fuentes", l), std::runtime_error);
  // The failure's own message, naming the file and the source, goes to the sink.
  EXPECT_THAT(avisos, HasSubstr("No se encuentra el archivo: : "));
  EXPECT_THAT(avisos, HasSubstr("no_esta.txt. Creando la fuente TFuenteSintetizadorCEGH, cegh"));
  EXPECT_THAT(avisos, HasSubstr("Creando la fuente TFuenteSintetizadorCEGH, cegh"));
  // The failed load leaves no entry in the registry, so a later attempt starts afresh. The count
  // also covers models of earlier tests, which must have been released by now.
  EXPECT_EQ(ModelosCargados().Count(), 0);
}

}  // namespace
}  // namespace zelbar
