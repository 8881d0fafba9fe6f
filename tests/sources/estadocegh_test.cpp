/*
 * Checks how a synthesiser source moves its state between the full form and the few reduced
 * variables an optimisation works on. A test describes a model, prepares it in an Entorno, then
 * either visits points of the optimisation with estrella or runs a chronicle with paso. At a point
 * the state is rebuilt from the reduced variables, the forecast guide and extra noise, and
 * reducing it must give the same variables back. The shared adminEstados carries those variables
 * both ways: tests set xr before estrella, and ExportarEstado writes it while simulating.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "sources/fuentesintetizador.h"
#include "statespace/estados.h"
#include "tests/sources/ceghprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TConjuntoPrueba;
using prueba::TFilas;
using prueba::TFuenteCEGHPrueba;
using prueba::TModeloPrueba;
using prueba::TPronosticoPrueba;
using ::testing::HasSubstr;
using Entorno = prueba::TEntornoCEGH;

// An optimisation of ten weekly steps from 2000-01-03 over the source.
void optimizar(Entorno& e, const TModeloPrueba& def, const TFuenteCEGHPrueba& fuente = {}) {
  // The source has to be prepared first, since the optimisation registers state variables from the
  // model it has loaded.
  e.preparar(def, fuente);
  e.sala->prepararOptimizacion(10);
}

NReal inversaNormal(NReal p) {
  // Uses the library's own inverse, so grid points can be compared with exact equality and not
  // within a tolerance.
  Tf_ddp_GaussianaNormal n(nullptr, 0);
  return n.inversa(p);
}

// Each weight of a reduced variable becomes one grid point, at the normal quantile of the weight's
// midpoint. Weights 0.5 and 0.5 have midpoints 0.25 and 0.75, hence points at -0.6745 and 0.6745.
TEST(EstadoCEGH, VariablesEnCuantilesDeLaNormal) {
  const TDAofNReal tres{0.25, 0.5, 0.25}, dos{0.5, 0.5};
  for (const bool tresPrimero : {true, false}) {
    SCOPED_TRACE(tresPrimero);
    Entorno e;
    auto def = prueba::modeloPrimerOrden({"a", "b"}, prueba::identidad(2, 0.5), prueba::identidad(2));
    // The two variables swap grids between rounds, because dx depends on which one is registered
    // first.
    def.reducidas = {{"r1", {1, 0}, tresPrimero ? tres : dos}, {"r2", {0, 1}, tresPrimero ? dos : tres}};
    optimizar(e, def);
    const TAdminEstados& a = *e.sala->globs->adminEstados;
    ASSERT_EQ(a.nVarsContinuas, 2);
    EXPECT_EQ(e.f->ixBase, 0);
    const TDefVarContinua& v3 = *a.defsContinuas[tresPrimero ? 0 : 1];
    const TDefVarContinua& v2 = *a.defsContinuas[tresPrimero ? 1 : 0];
    EXPECT_EQ(v3.nombre, tresPrimero ? "r1" : "r2");
    EXPECT_EQ(v3.unidades, "p.u. GN");
    // Weights 0.25, 0.5, 0.25: the quantiles at the middle of each weight.
    ASSERT_EQ(v3.x.size(), 3u);
    EXPECT_EQ(v3.x[0], inversaNormal(0.125));
    EXPECT_EQ(v3.x[1], 0.0);
    EXPECT_EQ(v3.x[2], inversaNormal(0.875));
    EXPECT_NEAR(v3.x[2], 1.1503, 1e-3);
    EXPECT_NEAR(v2.x[1], 0.6745, 1e-3);
    // dx is the smallest spacing met so far, in registration order.
    const NReal d3 = v3.x[1] - v3.x[0], d2 = v2.x[1] - v2.x[0];
    // The spacings are about 1.150 for three points and 1.349 for two. With the coarse grid first,
    // its dx stays 1.349 and the next variable gets 1.150; with the fine grid first, both get
    // 1.150.
    ASSERT_LT(d3, d2);
    EXPECT_EQ(a.defsContinuas[0]->dx, tresPrimero ? d3 : d2);
    EXPECT_EQ(a.defsContinuas[1]->dx, d3);
  }
  // Two neighbouring weights that add up to nothing leave two points equal.
  Entorno e;
  auto def = prueba::modeloPrimerOrden({"a"}, {{0.5}}, {{1.0}});
  // The midpoints are 0.25, 0.5, 0.5 and 0.75, so the second and third points coincide. A grid
  // needs distinct points, so registration must fail and name the source and the variable.
  def.reducidas = {{"r", {1}, {0.5, 0.0, 0.0, 0.5}}};
  e.preparar(def);
  try {
    e.sala->prepararOptimizacion(10);
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& err) {
    EXPECT_THAT(err.what(), HasSubstr("TFuenteSintetizadorCEGH.RegistrarVariablesDeEstado: la fuente \"cegh\""));
    EXPECT_THAT(err.what(), HasSubstr("variable reducida r"));
  }
}

TEST(EstadoCEGH, ReductorIdentidadDaProyectorIdentidad) {
  Entorno e;
  // With unit noise the stationary variances are 1 / (1 - 0.36) = 1.5625 and 1 / (1 - 0.64) =
  // 2.7778, so the deviations are 1.25 and 1.6667.
  auto def = prueba::modeloPrimerOrden({"a", "b"}, {{0.6, 0}, {0, 0.8}}, prueba::identidad(2));
  def.reducidas = {{"ra", {1, 0}, {0.25, 0.5, 0.25}}, {"rb", {0, 1}, {0.25, 0.5, 0.25}}};
  TFuenteCEGHPrueba fuente;
  fuente.conjuntos = {TConjuntoPrueba{
      1.0, "0", {TPronosticoPrueba{{0.4, 0.9}, 1, 0, 0, 0, 0.0}, TPronosticoPrueba{{-0.2, 0.3}, 1, 0, 0, 0, 0.0}}}};
  optimizar(e, def, fuente);
  const TFuenteSintetizadorCEGH& f = *e.f;
  const NReal s1 = 1 / std::sqrt(1 - 0.36), s2 = 1 / std::sqrt(1 - 0.64);
  // Normalised to unit stationary variance: M = diag(1/σ), E = diag(σ).
  EXPECT_NEAR(f.modeloOpt->reductor->getElem(1, 1), 1 / s1, 1e-9);
  EXPECT_NEAR(f.modeloOpt->expansor->getElem(2, 2), s2, 1e-9);
  // Two independent reduced variables already fix a state of two values, so no direction is left
  // for extra noise.
  EXPECT_EQ(f.dim_Wa(), 0);
  ASSERT_EQ(f.proyectores.size(), 1u);
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 1; j <= 2; ++j) EXPECT_NEAR(f.proyectores[0]->getElem(i, j), i == j ? 1.0 : 0.0, 1e-12);
  TAdminEstados& a = *e.sala->globs->adminEstados;
  a.xr = {0.7, -1.2};
  // Noise is drawn and the guides are not zero, yet neither may show: with an identity projector
  // nothing of the guide remains. The expected states are 1.25 * 0.7 = 0.875 and -1.6667 * 1.2 =
  // -2.
  e.sala->estrella(1, true, [&] {
    // No completion and no guide left over: σ times each coordinate.
    EXPECT_NEAR(e.X(0), s1 * 0.7, 1e-9);
    EXPECT_NEAR(e.X(1), -s2 * 1.2, 1e-9);
    EXPECT_EQ(e.Y(0), f.modeloOpt->deformar(1, 1, e.X(0)));
  });
}

// Whatever the guide and the extra noise add to a point must be invisible to the reducer. If it
// were not, the source would stand at another point of the grid than the one being solved.
TEST(EstadoCEGH, ExpandirYReducirDevuelveElEstadoReducido) {
  Entorno e;
  auto def = prueba::modeloPrimerOrden({"a", "b", "c"}, {{0.5, 0.1, 0.0}, {0.2, 0.4, 0.1}, {0.0, 0.1, 0.6}},
                                       {{1.0, 0, 0}, {0.3, 0.9, 0}, {0.1, 0.2, 0.8}});
  def.reducidas = {{"r1", {1, 1, 0}, {0.3, 0.4, 0.3}}, {"r2", {0, 0, 1}, {0.5, 0.5}}};
  TFuenteCEGHPrueba fuente;
  TConjuntoPrueba c;
  for (double g : {0.8, -0.4, 1.3}) c.pronosticos.push_back({{g, g + 0.1, g - 0.2}, 2, 0, 0, 0, 0.0});
  fuente.conjuntos = {c};
  optimizar(e, def, fuente);
  TFuenteSintetizadorCEGH& f = *e.f;
  // Three state values less two reduced variables leave one direction to complete with noise.
  EXPECT_EQ(f.dim_Wa(), 1);
  TAdminEstados& a = *e.sala->globs->adminEstados;
  const TMatR& M = *f.modeloOpt->reductor;
  for (const auto& y : {TDAofNReal{0.3, -0.7}, TDAofNReal{-1.0, 1.1}}) {
    a.xr = y;
    e.sala->estrella(2, true, [&] {
      TDAofNReal r(2);
      // Reads the full state straight from the terminals, starting at Xini, and multiplies it by
      // the reducer into r.
      TFuenteSintetizadorCEGH::ReducirEstado(r, f.Xini, M, f.bornera.data());
      EXPECT_NEAR(r[0], y[0], 1e-12);
      EXPECT_NEAR(r[1], y[1], 1e-12);
      // The point's other directions carry the guide and the extra noise.
      EXPECT_NE(e.b(f.Wa_primero), 0.0);
    });
  }
  // The guide part the reducer does not see: with Wa = 0 and y = 0 the state is (I − E·M)·g.
  a.xr = {0.0, 0.0};
  e.sala->estrella(2, false, [&] {
    const TMatR& P = *f.proyectores[0];
    for (int32_t s = 1; s <= 3; ++s) {
      NReal v = 0;
      // Matrices count from 1 and the lists from 0, hence the m - 1 and s - 1. Guide entry 1 is
      // the one that goes with step 2 of this estrella call.
      for (int32_t m = 1; m <= 3; ++m)
        v += ((s == m) - P.getElem(s, m)) * f.pronosticosActivos->getItem(m - 1)->guia_eg[1];
      EXPECT_NEAR(e.X(s - 1), v, 1e-12);
    }
  });
}

// With no reduced variable the grid says nothing about the state, so the point is drawn around the
// guide: the guide's value plus the completer applied to two noises, one for each state value.
TEST(EstadoCEGH, SinVariablesReducidasElPuntoSaleDeLaGuiaYDeWa) {
  Entorno e;
  auto def = prueba::modeloPrimerOrden({"a", "b"}, {{0.5, 0}, {0.1, 0.3}}, {{1.0, 0}, {0.5, 0.7}});
  TFuenteCEGHPrueba fuente;
  fuente.conjuntos = {TConjuntoPrueba{
      1.0,
      "0",
      {TPronosticoPrueba{{0.4, 0.9, 1.0}, 2, 0, 0, 0, 0.0}, TPronosticoPrueba{{-0.2, 0.3, 0.1}, 2, 0, 0, 0, 0.0}}}};
  optimizar(e, def, fuente);
  TFuenteSintetizadorCEGH& f = *e.f;
  EXPECT_EQ(e.sala->globs->adminEstados->nVarsContinuas, 0);
  ASSERT_NE(f.modeloOpt->completador, nullptr);
  EXPECT_EQ(f.dim_Wa(), 2);  // the whole stationary root
  e.sala->estrella(2, true, [&] {
    const TMatR& C = *f.modeloOpt->completador;
    for (int32_t j = 0; j < 2; ++j) {
      const NReal g = f.pronosticosActivos->getItem(j)->guia_eg[1];
      const NReal v = g + C.getElem(j + 1, 1) * e.b(f.Wa_primero) + C.getElem(j + 1, 2) * e.b(f.Wa_primero + 1);
      EXPECT_NEAR(e.X(j), v, 1e-14);
    }
    // A change of state is priced along the reduced variables, so without them it costs nothing.
    EXPECT_EQ(f.costoDelPaso, 0.0);
  });
  // Simulating, only the noises of the step are drawn.
  e.sala->globs->estado = CES_SIMULANDO;
  // The source is told of the switch to simulation before the chronicle starts. From then on the
  // state comes from the chronicle itself, so the completion noise must stay at zero while the
  // step noise is drawn.
  f.PrepararseParaSimular();
  e.sala->inicioCronica();
  e.sala->paso([&] {
    EXPECT_EQ(e.b(f.Wa_primero), 0.0);
    EXPECT_NE(e.W(0), 0.0);
  });
}

TEST(EstadoCEGH, CostoDelCambioDeEstado) {
  Entorno e;
  auto def = prueba::modeloPrimerOrden({"a"}, {{0.5}}, {{0.4}});
  def.reducidas = {{"r", {1}, {0.2, 0.2, 0.2, 0.2, 0.2}}};
  optimizar(e, def);
  TFuenteSintetizadorCEGH& f = *e.f;
  TAdminEstados& a = *e.sala->globs->adminEstados;
  // A future cost linear in the reduced variable, 100 per unit, in row 3.
  const int32_t k = 2;
  // Fills the next step's row star by star: each star is selected, its coordinates are loaded into
  // xr, and the cost is stored from them. Being linear, the function is interpolated without error
  // between the five grid points.
  for (int32_t s = 0; s < a.nEstrellas(); ++s) {
    a.SetEstrella(s);
    a.SetXsDesdeEstrella();
    a.SetCF_Estrella(k + 1, 100.0 * a.xr[0]);
  }
  // Set after the loop, because loading the stars overwrites xr.
  a.xr = {1.0};
  // Expected values: no noise, so the state decays by half along the filter.
  e.sala->estrella(k, false, [&] {
    EXPECT_NEAR(e.Xs(0), 0.5 * e.X(0), 1e-15);
    // The reduced variable falls from 1 to 0.5, which at 100 per unit changes the future cost by
    // -50.
    EXPECT_NEAR(f.costoDelPaso, 100.0 * (0.5 - 1.0), 1e-9);
    EXPECT_EQ(f.CostoEnSimplex(), f.costoDelPaso);
    // The corner cell is cleared first, so the value read back is only what this source loads. The
    // simplex takes the cost with its sign reversed, hence +50.
    e.sala->spx.setElem(e.sala->spx.nf, e.sala->spx.nc, 0.0);
    f.cargarCostoEnSimplex(e.sala->spx, 0);
    EXPECT_NEAR(e.sala->spx.getElem(e.sala->spx.nf, e.sala->spx.nc), 50.0, 1e-9);
  });
  // Nothing in a simulation.
  e.sala->globs->estado = CES_SIMULANDO;
  e.sala->inicioCronica();
  e.sala->paso([&] { EXPECT_EQ(f.costoDelPaso, 0.0); });
}

// ---------------------------------------------------------------------------
// Reporting the state while simulating.

TEST(EstadoCEGH, ExportarEstadoConYSinModeloAuxiliar) {
  auto principal = prueba::modeloPrimerOrden({"a", "b"}, {{0.5, 0}, {0.1, 0.3}}, prueba::identidad(2));
  principal.reducidas = {{"r", {1, 1}, {0.5, 0.5}}};
  auto auxiliar = principal;
  auxiliar.nPuntos = 11;
  // The auxiliary model gets samples of its own, eleven values from -3 to 3 shifted by the series
  // number, and so its own deformers. Its reducer also differs, so that reading the state through
  // the wrong model gives a different result.
  auxiliar.muestras = [](int i, int) {
    std::vector<double> v;
    for (int k = 0; k < 11; ++k) v.push_back(-3 + 0.6 * k + i);
    return v;
  };
  auxiliar.reducidas = {{"r", {2, -1}, {0.5, 0.5}}};
  auxiliar.raux = {{1, 0}, {0.5, 0.5}};
  // Case 0 has no auxiliary model, case 1 reports for the auxiliary one, and case 2 has it loaded
  // but evaluates the auxiliary future cost, which goes through the principal model's deformers
  // and the matrix Raux.
  for (const int caso : {0, 1, 2}) {
    SCOPED_TRACE(caso);
    Entorno e;
    TFuenteCEGHPrueba fuente;
    if (caso > 0) {
      fuente.usarModeloAuxiliar = true;
      fuente.modeloAuxiliar = prueba::escribirModelo(e.carpeta, "auxiliar.txt", auxiliar);
    }
    e.preparar(principal, fuente);
    TFuenteSintetizadorCEGH& f = *e.f;
    int32_t nCont = 0, nDisc = 0, nAuxR = 0, nAuxI = 0;
    f.DimensionarEstado(nCont, nDisc, nAuxR, nAuxI);
    // Two continuous variables leave room for the two rows of Raux. The plain reducer has one row
    // and fills only the first.
    e.sala->globs->adminEstados = std::make_shared<TAdminEstados>(2, 0, 10);
    e.sala->globs->evaluandoCFAux = caso == 2;
    e.sala->inicioCronica();
    e.sala->paso();
    e.sala->paso();
    const TModeloCEGH& Mc = caso == 2 ? *f.modelo : *f.modeloOpt;
    const int32_t kc = Mc.kSelectorDeformador(e.sala->globs->FechaInicioDelPaso);
    // The simulated series values read through the deformers of Mc.
    const NReal x0 = Mc.desdeformar(1, kc + 1, e.Y(0)), x1 = Mc.desdeformar(2, kc + 1, e.Y(1));
    const TMatR& R = caso == 2 ? *f.modeloOpt->Raux : *f.modeloOpt->reductor;
    // A copy taken before the call, so that any terminal changed by the report is caught.
    const TDAofNReal antes(f.bornera);
    f.ExportarEstado(true);
    const TAdminEstados& a = *e.sala->globs->adminEstados;
    for (int32_t i = 0; i < R.nf; ++i)
      EXPECT_NEAR(a.xr[static_cast<size_t>(i)], R.getElem(i + 1, 1) * x0 + R.getElem(i + 1, 2) * x1, 1e-12);
    EXPECT_EQ(f.bornera, antes);  // reporting never moves the source's own state
    if (caso < 2) {
      EXPECT_EQ(f.yReducido[0], a.xr[0]);
    }
    if (caso > 0) {
      EXPECT_NE(f.modeloOpt, f.modelo);
    }
  }
}

TEST(EstadoCEGH, SegundoOrdenConEstadoReducidoSoloSimula) {
  Entorno e;
  TModeloPrueba def;
  def.series = {"a", "b"};
  def.filtros = {{{{0.5, 0, 0.2, 0}, {0, 0.5, 0, 0.2}}, prueba::identidad(2), true}};
  // At order 2 the state holds two values for each of the two series, so the reducer needs four
  // coefficients.
  def.reducidas = {{"r", {1, 1, 0.5, 0.5}, {0.5, 0.5}}};
  e.preparar(def);
  TFuenteSintetizadorCEGH& f = *e.f;
  e.sala->globs->adminEstados = std::make_shared<TAdminEstados>(1, 0, 10);
  e.sala->inicioCronica();
  e.sala->paso();
  f.ExportarEstado(true);
  EXPECT_TRUE(std::isfinite(e.sala->globs->adminEstados->xr[0]));
  try {
    // The model was accepted by preparar and has just been simulated. Only preparing an
    // optimisation may refuse it, with a message giving the source, its order and the order
    // allowed.
    e.sala->prepararOptimizacion(10);
    ADD_FAILURE() << "se esperaba un error";
  } catch (const std::runtime_error& err) {
    EXPECT_THAT(err.what(), HasSubstr("la fuente \"cegh\""));
    EXPECT_THAT(err.what(), HasSubstr("de orden 2"));
    EXPECT_THAT(err.what(), HasSubstr("solo admite modelos de orden 1"));
  }
}

}  // namespace
}  // namespace zelbar
