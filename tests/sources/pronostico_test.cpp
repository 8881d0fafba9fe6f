/*
 * Checks how forecast cones are calibrated, located in time, drawn and stored. Two helpers build
 * small sets by hand, and calibrarConos turns their guides into biases (sesgo) and opening factors
 * (factor) using models simple enough to work out on paper. Other tests ask posiciones which entry
 * of those arrays a date falls on, and draw a set from its scenario by probability. The last part
 * reads sets from archive text under several versions and clones a scenario; the classes must be
 * registered before such text is read.
 */
#include "sources/pronostico.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "sources/modelocegh.h"
#include "tests/sources/ceghprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using pruebas::CarpetaTemporal;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The set takes ownership of the forecasts and holds its own copy of the date. Passing TFecha(0.0)
// gives a set whose cone start counts as missing.
std::unique_ptr<TPronosticos> conjunto(std::vector<std::unique_ptr<TPronostico>> ps, const TFecha& cono) {
  auto c = std::make_unique<TPronosticos>(0);
  c->fechaIniCono = std::make_unique<TFecha>(cono);
  for (auto& p : ps) c->Add(std::move(p));
  return c;
}

// Leaves guia_eg, sesgo and factor for calibrarConos, or the test, to fill. NPCC + NPLC sizes
// sesgo and NPSA + NPAC sizes factor.
std::unique_ptr<TPronostico> pronostico(TDAofNReal guia, int NPCC, int NPLC, int NPSA, int NPAC, NReal apertura) {
  auto p = std::make_unique<TPronostico>(0, NPCC, NPLC, NPSA, NPAC, "", "");
  p->guia = std::move(guia);
  p->AperturaInicial_pu = apertura;
  return p;
}

// A weekly first-order model of one series with A = [[a]] and identity deformers.
std::unique_ptr<TModeloCEGH> modeloEscalar(const CarpetaTemporal& c, double a) {
  // The coefficient is part of the file name so that models with different a can share one
  // temporary folder: 0.5 gives escalar0.500000.txt.
  auto def = prueba::modeloPrimerOrden({"s"}, {{a}}, {{1.0}});
  return std::make_unique<TModeloCEGH>(prueba::escribirModelo(c, "escalar" + std::to_string(a) + ".txt", def));
}

TEST(Pronosticos, FactoresDelCono) {
  CarpetaTemporal c;
  auto m = modeloEscalar(c, 0.0);
  struct Caso {
    int NPSA, NPAC;
    NReal apertura;
    TDAofNReal factor;
  };
  // The opening is held for NPSA steps and then climbs towards 1 over NPAC steps, starting from
  // the opening itself. With 2, 4 and 0.2 the slope is (1 - 0.2) / 4 = 0.2, so the climb reads
  // 0.2, 0.4, 0.6, 0.8 and would reach 1 one step after the array ends.
  const Caso casos[] = {
      {2, 4, 0.2, {0.2, 0.2, 0.2, 0.4, 0.6, 0.8}},
      {2, 4, 1.5, {1.5, 1.5, 1.5, 1.5, 1.5, 1.5}},  // no slope above 1
      {0, 2, 0.0, {0.0, 0.5}},
      {3, 0, 0.0, {0.0, 0.0, 0.0}},
      {0, 0, 0.7, {}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.apertura);
    TEscenarioDePronosticos e(0);
    std::vector<std::unique_ptr<TPronostico>> ps;
    ps.push_back(pronostico({0.0}, 0, 0, k.NPSA, k.NPAC, k.apertura));
    e.agregar(conjunto(std::move(ps), F(2024, 1, 1)), 1.0);
    calibrarConos(*m, e, F(2024, 1, 1));
    const TDAofNReal& f = e.getItem(0)->getItem(0)->factor;
    ASSERT_EQ(f.size(), k.factor.size());
    for (size_t j = 0; j < f.size(); ++j) EXPECT_NEAR(f[j], k.factor[j], 1e-15) << j;
  }
}

TEST(Pronosticos, SesgosQueSiguenLaGuia) {
  CarpetaTemporal c;
  for (const double a : {0.0, 0.5}) {
    SCOPED_TRACE(a);
    auto m = modeloEscalar(c, a);
    TEscenarioDePronosticos e(0);
    std::vector<std::unique_ptr<TPronostico>> ps;
    // One observed value at the cone start, then the control steps.
    ps.push_back(pronostico({0.1, 0.7, -0.4, 1.2}, 2, 2, 0, 0, 0.0));
    e.agregar(conjunto(std::move(ps), F(2024, 1, 1)), 1.0);
    calibrarConos(*m, e, F(2024, 1, 1));
    const TPronostico& p = *e.getItem(0)->getItem(0);
    ASSERT_EQ(p.guia_eg.size(), 4u);
    // Identity deformers up to their sampling: the Gaussian guide is the guide.
    for (size_t j = 0; j < 4; ++j) EXPECT_NEAR(p.guia_eg[j], p.guia[j], 0.05);
    // The expected biases start from guia_eg and not from guia: sampling the deformers may shift
    // the guide by up to 0.05, while the biases are checked to 1e-14.
    const NReal g0 = p.guia_eg[0], g1 = p.guia_eg[1], g2 = p.guia_eg[2];
    // The noiseless filter held on the guide for two steps, then released.
    const NReal s0 = g1 - a * g0, s1 = g2 - a * g1;
    // Two control steps, then a linear release over NPLC = 2 steps that ends at zero. For a = 0.5
    // and the nominal guide: 0.7 - 0.05 = 0.65, then -0.4 - 0.35 = -0.75, then -0.375 and 0. The
    // fourth guide value takes no part.
    EXPECT_THAT(p.sesgo, ElementsAre(::testing::DoubleNear(s0, 1e-14), ::testing::DoubleNear(s1, 1e-14),
                                     ::testing::DoubleNear(s1 / 2, 1e-14), ::testing::DoubleNear(0.0, 1e-14)));
    EXPECT_EQ(p.NPCC, 2);
  }
  // A guide too short for its control steps shortens them.
  auto m = modeloEscalar(c, 0.0);
  TEscenarioDePronosticos e(0);
  std::vector<std::unique_ptr<TPronostico>> ps;
  // One of the three values is the observed one, which leaves two for control, so NPCC drops from
  // 5 to 2 and sesgo gets 2 + 1 = 3 entries.
  ps.push_back(pronostico({0.1, 0.2, 0.3}, 5, 1, 0, 0, 0.0));
  e.agregar(conjunto(std::move(ps), TFecha(0.0)), 1.0);
  calibrarConos(*m, e, F(2024, 3, 1));
  const TPronostico& p = *e.getItem(0)->getItem(0);
  EXPECT_EQ(p.NPCC, 2);
  EXPECT_EQ(p.sesgo.size(), 3u);
  EXPECT_EQ(e.getItem(0)->fechaIniCono->dt, F(2024, 3, 1).dt);  // a missing cone start is the simulation start
  // The horizons follow the shortened counts: one entry per whole step.
  int32_t pp, q;
  EXPECT_TRUE(p.posiciones(F(2024, 3, 1), pp, q));
  EXPECT_EQ(pp, 0);
  p.posiciones(TFecha(F(2024, 3, 1).dt + 7.5), pp, q);
  EXPECT_EQ(pp, 1);
  p.posiciones(TFecha(F(2024, 3, 1).dt + 14.5), pp, q);
  EXPECT_EQ(pp, 2);
  // Three weekly steps cover 21 days, so this date is past the end. Horizons built on the original
  // 5 + 1 steps would still answer 3 here.
  p.posiciones(TFecha(F(2024, 3, 1).dt + 21.5), pp, q);
  EXPECT_EQ(pp, -1);
}

TEST(Pronosticos, PosicionesDeUnaFecha) {
  TPronosticos c(0);
  c.fechaIniCono = std::make_unique<TFecha>(F(2024, 1, 1));
  c.Add(pronostico({}, 2, 1, 1, 3, 0.0));
  c.Add(pronostico({}, 0, 0, 0, 0, 0.0));
  TPronostico& p = *c.getItem(0);
  // No calibration runs in this test, so the arrays are sized by hand to 2 + 1 and 1 + 3 entries
  // before the horizons are set for steps of 24 hours.
  p.sesgo.assign(3, 0.0);
  p.factor.assign(4, 0.0);
  c.fijarHorizontes(24.0);
  EXPECT_EQ(p.propietario, &c);
  struct Caso {
    double desplazamientoDias;
    int32_t p, q;
  };
  // Offsets are in days. The start tolerates a date slightly early, by 30 seconds but not by two
  // minutes. The bias horizon ends after day 3 and the factor horizon after day 4, so 3.5 is
  // outside the first and inside the second.
  const Caso casos[] = {
      {-30.0 / 86400, 0, 0},  // 30 seconds before the start: inside
      {-2.0 / 1440, -1, -1},  // two minutes before: outside
      {0.5, 0, 0},           {1.5, 1, 1}, {2.5, 2, 2}, {3.5, -1, 3}, {4.5, -1, -1},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.desplazamientoDias);
    // 99 is no valid answer, so a call that left an output unwritten would fail the checks below.
    int32_t pp = 99, q = 99;
    const bool dentro = p.posiciones(TFecha(F(2024, 1, 1).dt + k.desplazamientoDias), pp, q);
    EXPECT_EQ(pp, k.p);
    EXPECT_EQ(q, k.q);
    EXPECT_EQ(dentro, k.p >= 0 || k.q >= 0);
  }
  // Empty horizons are never entered.
  int32_t pp, q;
  EXPECT_FALSE(c.getItem(1)->posiciones(F(2024, 1, 1), pp, q));
  EXPECT_EQ(pp, -1);
  EXPECT_EQ(q, -1);
}

TEST(Pronosticos, EleccionDelConjuntoPorProbabilidad) {
  TEscenarioDePronosticos e(0);
  e.agregar(std::make_unique<TPronosticos>(0), 0.25);
  e.agregar(std::make_unique<TPronosticos>(0), 0.75);
  // The draw is compared with the running sum of probabilities, upper limit included: 0.25 still
  // picks the first set and 0.26 the second.
  const std::pair<NReal, int> casos[] = {{0.0, 0}, {0.25, 0}, {0.26, 1}, {1.0, 1}};
  for (const auto& [x, k] : casos) EXPECT_EQ(e.GetEscenarioPorP(x), e.getItem(k)) << x;
  // These probabilities add up to 0.75, so a draw of 0.9 lies beyond the last set and gives null
  // instead of an error.
  TEscenarioDePronosticos corto(0);
  corto.agregar(std::make_unique<TPronosticos>(0), 0.25);
  corto.agregar(std::make_unique<TPronosticos>(0), 0.5);
  EXPECT_EQ(corto.GetEscenarioPorP(0.9), nullptr);
  // NaN needs its own case because ordered comparisons with it are false: a check written as x < 0
  // or x > 1 would let it through.
  for (const NReal x : {1.5, -0.1, std::nan("")}) {
    try {
      e.GetEscenarioPorP(x);
      ADD_FAILURE() << "se esperaba un error para " << x;
    } catch (const std::runtime_error& err) {
      EXPECT_THAT(err.what(), HasSubstr("TEscenarioDePronosticos.GetEscenarioPorP: 0<=xP<=1, xP="));
      if (x == 1.5) {
        EXPECT_STREQ(err.what(), "TEscenarioDePronosticos.GetEscenarioPorP: 0<=xP<=1, xP=1.5");
      }
    }
  }
}

TEST(Pronosticos, ConjuntoCortoRechazadoEnLaCalibracion) {
  CarpetaTemporal c;
  auto def = prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.0), prueba::identidad(2));
  TModeloCEGH m(prueba::escribirModelo(c, "dos.txt", def));
  TEscenarioDePronosticos e(0);
  std::vector<std::unique_ptr<TPronostico>> ps;
  // One forecast against a model of two series. The message counts sets from 1.
  ps.push_back(pronostico({0.0}, 0, 0, 0, 0, 0.0));
  e.agregar(conjunto(std::move(ps), F(2024, 1, 1)), 1.0);
  try {
    calibrarConos(m, e, F(2024, 1, 1));
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& err) {
    EXPECT_THAT(err.what(), HasSubstr("el conjunto de pronósticos 1 tiene 1 pronósticos"));
    EXPECT_THAT(err.what(), HasSubstr("2 series"));
  }
  // Negative counts are refused rather than sizing arrays from them.
  auto n = e.getItem(0);
  // This second forecast makes the count match the two series, so the negative NPLC is what
  // remains to be refused.
  n->Add(pronostico({0.0}, 0, -3, 0, 0, 0.0));
  EXPECT_THROW(calibrarConos(m, e, F(2024, 1, 1)), std::runtime_error);
}

// ---------------------------------------------------------------------------
// Reading and writing.

std::unique_ptr<TPronosticos> leerConjunto(int version, const std::string& cuerpo) {
  // The catalogue and the reader die on return and no references are resolved here, so use the
  // result for its own values.
  prueba::registrarClasesDeFuentes();
  const std::string texto =
      "VERSION=" + std::to_string(version) + "\nc= <+TPronosticos>\n" + cuerpo + "<-TPronosticos>;\n";
  TCatalogoReferencias cat;
  auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, texto, "p.ese");
  std::unique_ptr<TPronosticos> c;
  a->ReadCosa("c", c);
  return c;
}

TEST(Pronosticos, ProbabilidadYFechaDelConoPorVersion) {
  const std::string lista = "  capa= 0;\n  n= 0;\n";
  struct Caso {
    int version;
    std::string campos;
    NReal probabilidad;
    double cono;
  };
  // Version 150 and 163 texts give the probability as a percentage under P, so 40 becomes 0.4;
  // from the 164 case on it is a fraction. Without a field the probability is 1 and the cone start
  // is a date of 0, never a null pointer.
  const Caso casos[] = {
      {142, "", 1.0, 0.0},
      {150, "  P= 40;\n", 0.4, 0.0},
      {163, "  P= 100;\n", 1.0, 0.0},
      {164, "  Probabilidad= 0.3;\n", 0.3, 0.0},
      {166, "  Probabilidad= 0.3;\n  fechaIniCono= 2024-05-06;\n", 0.3, F(2024, 5, 6).dt},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.version);
    auto c = leerConjunto(k.version, k.campos + lista);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->Probabilidad, k.probabilidad, 1e-15);
    ASSERT_NE(c->fechaIniCono, nullptr);
    EXPECT_EQ(c->fechaIniCono->dt, k.cono);
  }
}

TEST(Pronosticos, ClavesViejasDelPronostico) {
  // Arrays are written as a count, a bar and the values. The old text carries a one-value guia_eg
  // that must not survive the reading, and it lacks AperturaInicial_pu, which has to end up as 0.
  auto c = leerConjunto(100,
                        "  capa= 0;\n  n= 1;\n  := <+TPronostico>\n    capa= 0;\n    nretardos= 2;\n"
                        "    guia= [3| 1, 2, 3];\n    guia_eg= [1| 9];\n    guia_pe= 0.5;\n    NPCC= 1;\n    NPLC= 2;\n"
                        "    NPSA= 3;\n    NPAC= 4;\n    sesgo= [0| ];\n    factor= [0| ];\n    fechaIniSesgo= NIL;\n  "
                        "  rangoFechaSesgo= 3;\n"
                        "  <-TPronostico>;\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Count(), 1);
  const TPronostico& p = *c->getItem(0);
  EXPECT_EQ(p.guia, (TDAofNReal{1, 2, 3}));
  EXPECT_EQ(p.guia_eg.size(), 3u);  // sized on the guide; the calibration fills it
  EXPECT_EQ(p.NPCC + p.NPLC + p.NPSA + p.NPAC, 10);
  EXPECT_EQ(p.AperturaInicial_pu, 0.0);
}

TEST(Pronosticos, EscribirYLeerDevuelveLoMismo) {
  prueba::registrarClasesDeFuentes();
  TEscenarioDePronosticos e(0);
  std::vector<std::unique_ptr<TPronostico>> ps;
  // These numbers are exact in binary, so the copy can be compared with plain equality.
  auto p = pronostico({1.5, -2.25}, 1, 2, 3, 4, 0.125);
  p->url_get = "u";
  p->nombre_get = "n";
  p->sesgo = {0.5};
  ps.push_back(std::move(p));
  e.agregar(conjunto(std::move(ps), F(2024, 2, 3)), 0.75);
  TCatalogoReferencias cat;
  auto copia = e.Clonar(&cat, 0);
  auto* c = dynamic_cast<TEscenarioDePronosticos*>(copia.get());
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Count(), 1);
  const TPronosticos& cj = *c->getItem(0);
  EXPECT_EQ(cj.Probabilidad, 0.75);
  EXPECT_EQ(cj.fechaIniCono->dt, F(2024, 2, 3).dt);
  const TPronostico& q = *cj.getItem(0);
  EXPECT_EQ(q.guia, (TDAofNReal{1.5, -2.25}));
  EXPECT_EQ(q.sesgo, (TDAofNReal{0.5}));
  EXPECT_EQ(q.NPAC, 4);
  EXPECT_EQ(q.AperturaInicial_pu, 0.125);
  EXPECT_EQ(q.url_get, "u");
  EXPECT_EQ(q.nombre_get, "n");
  // Comparing the written text also covers written fields that have no check of their own above.
  EXPECT_EQ(c->toLineas(0), e.toLineas(0));
}

}  // namespace
}  // namespace zelbar
