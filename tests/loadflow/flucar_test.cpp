#include "loadflow/flucar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

#include "redraw_support.h"

namespace zelbar::pruebas {
namespace {

using ::testing::HasSubstr;
using Cpx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Slack 1∠0 and a PQ bus drawing P MW through a reactance X (p.u.).
std::string dosBarras(double X, double P, double sbase = 100, const std::string& shunt = "") {
  SeccionesRaw s;
  s.cabecera = "0, " + std::to_string(sbase) + ", 33";
  s.barras = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n";
  s.cargas = "2,'1 ',1,1,1," + std::to_string(P) + ",0.0,0,0,0,0,1,1\n";
  s.shuntsFijos = shunt;
  s.ramas = "1,2,'1 ',0.0," + std::to_string(X) + ",0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  return armarRaw(33, s);
}

TEST(Flucar, DosBarrasSinPerdidasComoLaSolucionCerrada) {
  // |V2|² = (1 + √(1 − 4X²P²))/2 and sin θ2 = −PX/|V2|, P and X in p.u.
  struct Caso {
    double X, P;
  } casos[] = {{0.5, 0.8}, {0.1, 2.0}, {0.25, 1.5}, {0.05, 0.3}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "X=" << c.X << " P=" << c.P);
    RedLeida red(dosBarras(c.X, 100 * c.P));
    TFlucar& f = *red.caso;
    f.prepararSistema();
    ASSERT_TRUE(f.resolver(1e-24)) << f.resultado.textoError;
    const double V = std::sqrt((1 + std::sqrt(1 - 4 * c.X * c.X * c.P * c.P)) / 2);
    const TRaw_Bus& b2 = *f.barraPorNumero(2);
    EXPECT_NEAR(b2.VM, V, 1e-9);
    EXPECT_NEAR(std::sin(b2.VA * pi / 180), -c.P * c.X / V, 1e-9);
    EXPECT_LT(f.resultado.desbalanceMaxP, 1e-7);
    EXPECT_LT(f.resultado.desbalanceMaxQ, 1e-7);
    // The slack keeps its set voltage exactly.
    EXPECT_EQ(f.barraSlack->VM, 1.0);
    EXPECT_EQ(f.barraSlack->VA, 0.0);
  }
}

// The meshed case of tests/data/loadflow/malla8_*.raw, built here again from
// its data and solved by the polar Newton-Raphson of the textbooks, with a
// finite-difference Jacobian. Bus 8 is tied to bus 6: they are one bus.
struct RedIndependiente {
  static constexpr int n = 7;
  std::vector<std::vector<Cpx>> Y = std::vector<std::vector<Cpx>>(n + 1, std::vector<Cpx>(n + 1));
  int tipo[n + 1] = {0, 3, 2, 2, 1, 1, 1, 1};
  double V[n + 1] = {0, 1.04, 1.02, 1.01, 1, 1, 1, 1};
  double th[n + 1] = {};
  Cpx S[n + 1] = {{}, {}, {1.2, 0}, {0.8, 0}, {-0.9, -0.3}, {-0.7, -0.25}, {-0.75, -0.25}, {-0.45, -0.15}};

  void linea(int i, int j, double R, double X, double B) {
    const Cpx y = 1.0 / Cpx(R, X);
    Y[i][i] += y + Cpx(0, B / 2);
    Y[j][j] += y + Cpx(0, B / 2);
    Y[i][j] -= y;
    Y[j][i] -= y;
  }
  // Ideal transformer of ratio t on side i, then the series impedance.
  void trafo(int i, int j, double R, double X, Cpx t) {
    const Cpx y = 1.0 / Cpx(R, X);
    Y[i][i] += y / std::norm(t);
    Y[j][j] += y;
    Y[i][j] -= y / std::conj(t);
    Y[j][i] -= y / t;
  }
  void shunt(int i, double mw, double mvar) { Y[i][i] += Cpx(mw, mvar) / 100.0; }

  RedIndependiente() {
    linea(1, 2, 0.010, 0.080, 0.100);
    linea(1, 4, 0.012, 0.090, 0.120);
    linea(2, 4, 0.008, 0.060, 0.080);
    linea(3, 5, 0.020, 0.120, 0.040);
    linea(3, 6, 0.015, 0.100, 0.030);
    linea(5, 6, 0.025, 0.150, 0.050);
    linea(5, 7, 0.030, 0.180, 0.040);
    trafo(4, 5, 0.005, 0.080, 0.975);
    trafo(2, 6, 0.004, 0.100, std::polar(1.0, -3.0 * pi / 180));
    trafo(4, 7, 0.006, 0.120, 1.0);
    shunt(4, 0, 25);
    shunt(5, 4, -10);
    shunt(7, 0, 15);  // the switched shunt, locked at 15 Mvar
  }

  Cpx inyeccion(int k) const {
    Cpx I = 0;
    for (int m = 1; m <= n; ++m) I += Y[k][m] * std::polar(V[m], th[m]);
    return std::polar(V[k], th[k]) * std::conj(I);
  }

  // The free values: θ of every bus but the slack, |V| of the PQ buses.
  std::vector<double*> libres() {
    std::vector<double*> x;
    for (int k = 1; k <= n; ++k)
      if (tipo[k] != 3) x.push_back(&th[k]);
    for (int k = 1; k <= n; ++k)
      if (tipo[k] == 1) x.push_back(&V[k]);
    return x;
  }
  std::vector<double> desbalances() const {
    std::vector<double> f;
    for (int k = 1; k <= n; ++k)
      if (tipo[k] != 3) f.push_back(inyeccion(k).real() - S[k].real());
    for (int k = 1; k <= n; ++k)
      if (tipo[k] == 1) f.push_back(inyeccion(k).imag() - S[k].imag());
    return f;
  }

  // Gauss elimination with partial pivoting: a·x = b, b receives x.
  static void resolverLineal(std::vector<std::vector<double>> a, std::vector<double>& b) {
    const size_t m = b.size();
    for (size_t c = 0; c < m; ++c) {
      size_t p = c;
      for (size_t r = c + 1; r < m; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
      std::swap(a[c], a[p]);
      std::swap(b[c], b[p]);
      for (size_t r = c + 1; r < m; ++r) {
        const double f = a[r][c] / a[c][c];
        for (size_t k = c; k < m; ++k) a[r][k] -= f * a[c][k];
        b[r] -= f * b[c];
      }
    }
    for (size_t c = m; c-- > 0;) {
      for (size_t k = c + 1; k < m; ++k) b[c] -= a[c][k] * b[k];
      b[c] /= a[c][c];
    }
  }

  void resolver() {
    std::vector<double*> x = libres();
    const size_t m = x.size();
    for (int it = 0; it < 50; ++it) {
      std::vector<double> f = desbalances();
      double mx = 0;
      for (double v : f) mx = std::max(mx, std::fabs(v));
      if (mx < 1e-14) return;
      std::vector<std::vector<double>> J(m, std::vector<double>(m));
      for (size_t c = 0; c < m; ++c) {
        const double x0 = *x[c], h = 1e-6;
        *x[c] = x0 + h;
        const std::vector<double> fm = desbalances();
        *x[c] = x0 - h;
        const std::vector<double> fn = desbalances();
        *x[c] = x0;
        for (size_t r = 0; r < m; ++r) J[r][c] = (fm[r] - fn[r]) / (2 * h);
      }
      resolverLineal(J, f);
      for (size_t c = 0; c < m; ++c) *x[c] -= f[c];
    }
    FAIL() << "el Newton-Raphson de referencia no converge";
  }
};

TEST(Flucar, MallaComoUnNewtonPolarIndependienteEnTresRevisiones) {
  RedIndependiente ref;
  ref.resolver();

  std::vector<std::vector<double>> soluciones;
  for (const char* archivo : {"malla8_rev33.raw", "malla8_rev32.raw", "malla8_rev30.raw"}) {
    SCOPED_TRACE(archivo);
    std::ostringstream os;
    TFlucar f(rutaDatos(archivo), os);
    f.prepararSistema();
    ASSERT_EQ(f.sala->nBarras, 7);
    ASSERT_TRUE(f.resolver(1e-24)) << f.resultado.textoError;
    std::vector<double> sol;
    for (int k = 1; k <= RedIndependiente::n; ++k) {
      SCOPED_TRACE(k);
      const TRaw_Bus& b = *f.barraPorNumero(k);
      EXPECT_NEAR(b.VM, ref.V[k], 1e-8);
      EXPECT_NEAR(b.VA * pi / 180, ref.th[k], 1e-8);
      sol.push_back(b.VM);
      sol.push_back(b.VA);
    }
    // The tied bus has no equation and keeps its file values; its load
    // went onto bus 6.
    const TRaw_Bus& b8 = *f.sala->TodasLasBarras[7];
    EXPECT_TRUE(b8.fusionada);
    EXPECT_EQ(b8.VM, 1.0);
    EXPECT_EQ(b8.VA, 0.0);
    EXPECT_EQ(f.sala->cargas[4]->I, 6);
    EXPECT_LT(f.resultado.desbalanceMaxP, 1e-6);
    soluciones.push_back(sol);
  }
  for (size_t k = 0; k < soluciones[0].size(); ++k) {
    EXPECT_NEAR(soluciones[1][k], soluciones[0][k], 1e-12);
    EXPECT_NEAR(soluciones[2][k], soluciones[0][k], 1e-12);
  }
}

TEST(Flucar, LasPotenciasSonPorUnidadDelSBASEDelArchivo) {
  // The same network on a base of 100 and of 250 MVA: impedances in p.u.
  // scale with the base, powers in MW and shunts in Mvar do not.
  RedLeida base100(dosBarras(0.4, 90, 100, "2,'1 ',1,0.0,20.0\n"));
  RedLeida base250(dosBarras(1.0, 90, 250, "2,'1 ',1,0.0,20.0\n"));
  for (RedLeida* r : {&base100, &base250}) {
    r->caso->prepararSistema();
    ASSERT_TRUE(r->caso->resolver(1e-24)) << r->caso->resultado.textoError;
  }
  const TRaw_Bus& a = *base100.caso->barraPorNumero(2);
  const TRaw_Bus& b = *base250.caso->barraPorNumero(2);
  EXPECT_NEAR(a.VM, b.VM, 1e-10);
  EXPECT_NEAR(a.VA, b.VA, 1e-8);
  // A load of 90 MW on 100 MVA is 0.9 p.u.; the slack supplies it.
  EXPECT_NEAR(base100.caso->barraPorNumero(2)->P, -90, 0);
  EXPECT_NEAR(base250.sala().problema->x.v[base250.sala().nBarras + 1].r * 250,
              base100.sala().problema->x.v[base100.sala().nBarras + 1].r * 100, 1e-7);
}

TEST(Flucar, ElArranquePlanoFijaSoloLasPartesLibres) {
  std::ostringstream os;
  TFlucar f(rutaDatos("malla8_rev33.raw"), os);
  f.prepararSistema();
  ASSERT_TRUE(f.resolver(1e-24));
  std::vector<double> vm, va;
  for (int k = 1; k <= 7; ++k) {
    vm.push_back(f.barraPorNumero(k)->VM);
    va.push_back(f.barraPorNumero(k)->VA);
  }
  // The slack at 10°: every angle of the solution turns by 10°.
  f.barraSlack->VA = 10;
  f.prepararSistema();
  f.arranquePlano();
  const TProblemaCPX& p = *f.sala->problema;
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const TRaw_Bus& b = *f.barraPorNumero(k);
    const NComplex x0 = p.x0.v[b.ecuacion()];
    const Cpx esperado = b.IDE == 1 ? Cpx(1, 0) : b.IDE == 2 ? Cpx(b.VM, 0) : std::polar(1.04, 10 * pi / 180);
    EXPECT_NEAR(x0.r, esperado.real(), 1e-15);
    EXPECT_NEAR(x0.i, esperado.imag(), 1e-15);
  }
  ASSERT_TRUE(f.resolver(1e-24)) << f.resultado.textoError;
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(f.barraPorNumero(k)->VM, vm[k - 1], 1e-10);
    EXPECT_NEAR(f.barraPorNumero(k)->VA, va[k - 1] + 10, 1e-8);
  }
}

TEST(Flucar, UnaSolucionFallidaSeInformaSinEsperarLaEntrada) {
  // 4X²P² > 1: no voltage carries the load.
  RedLeida red(dosBarras(0.5, 150));
  TFlucar& f = *red.caso;
  f.prepararSistema();
  red.consola.str({});
  ASSERT_FALSE(f.resolver(1e-12));
  const TResultadoFlucar& r = f.resultado;
  EXPECT_FALSE(r.convergio);
  EXPECT_FALSE(r.textoError.empty());
  const std::string salida = red.consola.str();
  const std::string informe = "\nNo CONVERGIO " + r.textoError + "\n";
  const std::string iteraciones = "Nro de iteraciones  " + std::to_string(r.nIter) + "\n";
  EXPECT_THAT(salida, HasSubstr(informe + iteraciones));
  EXPECT_THAT(salida, ::testing::Not(HasSubstr("PRESINE ENTER")));

  // An owner that can ask a person is asked between the two lines; the
  // prompt is its own to show.
  std::vector<std::string> pausas;
  f.pausa = [&](const std::string& t) {
    pausas.push_back(t);
    red.consola << "|pausa|";
  };
  red.consola.str({});
  ASSERT_FALSE(f.resolver(1e-12));
  EXPECT_EQ(pausas, std::vector<std::string>{".... PRESINE ENTER PARA CONTINUAR...."});
  EXPECT_THAT(red.consola.str(), HasSubstr(informe + "|pausa|" + iteraciones));
  // The last iterate is in the buses, and its mismatch is reported.
  const TProblemaCPX& p = *f.sala->problema;
  const TRaw_Bus& b2 = *f.barraPorNumero(2);
  EXPECT_EQ(b2.VM, std::fabs(p.parte(2, 1)));
  EXPECT_GT(r.desbalanceMaxP + r.desbalanceMaxQ, 1.0);
}

TEST(Flucar, ElDesbalanceMaximoMuestraUnaSolucionHolgada) {
  RedIndependiente ref;
  std::ostringstream os;
  TFlucar f(rutaDatos("malla8_rev33.raw"), os);
  f.prepararSistema();
  f.arranquePlano();
  ASSERT_TRUE(f.resolver(kToleranciaFlucarIterador));
  const TResultadoFlucar& r = f.resultado;
  // The error is a sum of squares: no single residual exceeds its root.
  EXPECT_LE(r.desbalanceMaxP, std::sqrt(r.err) * 100 + 1e-9);
  EXPECT_LE(r.desbalanceMaxQ, std::sqrt(r.err) * 100 + 1e-9);
  // Each PQ bus's own mismatch, from its voltages, is within the largest.
  for (int k = 1; k <= 7; ++k) {
    ref.V[k] = f.barraPorNumero(k)->VM;
    ref.th[k] = f.barraPorNumero(k)->VA * pi / 180;
  }
  double peorP = 0;
  for (int k = 4; k <= 7; ++k) {
    const Cpx d = ref.inyeccion(k) - ref.S[k];
    EXPECT_LE(std::fabs(d.real()) * 100, r.desbalanceMaxP + 1e-9);
    EXPECT_LE(std::fabs(d.imag()) * 100, r.desbalanceMaxQ + 1e-9);
    peorP = std::max(peorP, std::fabs(d.real()) * 100);
  }
  EXPECT_GT(peorP, 1e-3);  // a loose solution indeed
  EXPECT_NE(r.barraDesbalanceMaxP, 0);

  ASSERT_TRUE(f.resolver(1e-24));
  EXPECT_LT(f.resultado.desbalanceMaxP, 1e-6);
  EXPECT_LT(f.resultado.desbalanceMaxQ, 1e-6);
}

TEST(Flucar, ResolverSinPrepararEsUnError) {
  RedLeida red(dosBarras(0.5, 10));
  EXPECT_THROW(red.caso->resolver(1e-6), std::runtime_error);
  EXPECT_THROW(red.caso->arranquePlano(), std::runtime_error);
}

// Cases are values: solved at once on several threads, each gives what it
// gives alone.
TEST(Flucar, CasosEnVariosHilos) {
  constexpr int kHilos = 4, kVueltas = 6;
  const auto resolverCaso = [](int hilo, std::vector<double>& vm) {
    std::ostringstream os;
    TFlucar f(rutaDatos(hilo % 2 == 0 ? "malla8_rev33.raw" : "malla8_rev30.raw"), os);
    for (int v = 0; v < kVueltas; ++v) {
      for (TRaw_Load* c : f.sala->cargas) c->PL *= 1.0 + 0.01 * hilo;
      f.prepararSistema();
      if (!f.resolver(1e-20)) return;
    }
    for (int k = 1; k <= 7; ++k) vm.push_back(f.barraPorNumero(k)->VM);
  };
  std::vector<std::vector<double>> solos(kHilos), juntos(kHilos);
  for (int h = 0; h < kHilos; ++h) resolverCaso(h, solos[h]);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) hilos.emplace_back(resolverCaso, h, std::ref(juntos[h]));
  for (std::thread& t : hilos) t.join();
  for (int h = 0; h < kHilos; ++h) {
    ASSERT_EQ(solos[h].size(), 7u) << h;
    EXPECT_EQ(juntos[h], solos[h]) << h;
  }
  EXPECT_NE(solos[0], solos[2]);
}

// A chain of 15 buses written on bases of 100 and 10,000 MVA (impedances in
// per unit of each): the same network, solved alike. On the large base the
// Jacobian's entries are some 0.05 and its determinant some 10^-36, which is
// no sign of a singular system.
TEST(Flucar, LaMismaRedEnOtraBaseSeResuelveIgual) {
  const auto cadena = [](double sbase) {
    SeccionesRaw s;
    s.cabecera = "0, " + std::to_string(sbase) + ", 33";
    for (int k = 1; k <= 15; ++k) {
      s.barras +=
          std::to_string(k) + ",'B" + std::to_string(k) + "',150.0," + (k == 1 ? "3" : "1") + ",1,1,1,1.0,0.0\n";
      if (k > 1) s.cargas += std::to_string(k) + ",'1 ',1,1,1,2.0,0.5,0,0,0,0,1,1\n";
      if (k > 1)
        s.ramas += std::to_string(k - 1) + "," + std::to_string(k) + ",'1 '," + std::to_string(0.02 * sbase / 100) +
                   "," + std::to_string(0.2 * sbase / 100) + ",0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
    }
    return armarRaw(33, s);
  };
  RedLeida base100(cadena(100)), base10000(cadena(10000));
  for (RedLeida* r : {&base100, &base10000}) {
    r->caso->prepararSistema();
    ASSERT_TRUE(r->caso->resolverConDesbalance(1e-3)) << r->caso->resultado.textoError;
  }
  for (int k = 1; k <= 15; ++k) {
    EXPECT_NEAR(base100.caso->barraPorNumero(k)->VM, base10000.caso->barraPorNumero(k)->VM, 1e-9) << k;
    EXPECT_NEAR(base100.caso->barraPorNumero(k)->VA, base10000.caso->barraPorNumero(k)->VA, 1e-7) << k;
  }
}

// The iterator's tolerance is a bound on every bus's mismatch in MW, on any
// base: a solution the sum of squares would accept on a large base, with
// Mvar left on its buses, is not converged.
TEST(Flucar, ElDesbalanceSeMideEnMWEnCualquierBase) {
  for (double sbase : {100.0, 1000.0, 10000.0}) {
    SCOPED_TRACE(sbase);
    RedLeida red(dosBarras(0.25 * sbase / 100, 150, sbase));
    TFlucar& f = *red.caso;
    f.prepararSistema();
    f.arranquePlano();
    ASSERT_TRUE(f.resolverConDesbalance(kToleranciaFlucarIterador)) << f.resultado.textoError;
    EXPECT_LE(f.resultado.desbalanceMaxP, kToleranciaFlucarIterador);
    EXPECT_LE(f.resultado.desbalanceMaxQ, kToleranciaFlucarIterador);
  }
}

}  // namespace
}  // namespace zelbar::pruebas
