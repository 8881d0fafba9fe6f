/*
 * Checks the load-flow network from RAW text to solution: admittance matrix, bus injections and
 * types, branch flows and the merging of tied buses. Most tests fill a SeccionesRaw, let armarRaw
 * lay out the text and read it through RedLeida; ties already take effect during that reading.
 * prepararSistema then numbers the active buses and stamps matrix and injections, so it runs
 * before resolver and before a test looks at coefficients. Expected values come from hand
 * calculation or std::complex arithmetic. Bus powers are in MW and Mvar, matrix entries in per
 * unit on a base of 100.
 */
#include "loadflow/salaflucar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "redraw_support.h"

namespace zelbar::pruebas {
namespace {

using ::testing::HasSubstr;
using Cpx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// The indices are 1-based positions in the numbered system, not RAW bus numbers: when
// barrasNumeradas holds buses 1, 5 and 6, bus 5 is at position 2.
Cpx coef(const TSalaFlucar& s, int i, int j) {
  const NComplex c = s.sistema->getCoef(i, j);
  return {c.r, c.i};
}

// Compares the whole matrix, zeros included, so a stamp in the wrong place fails too. Positions
// count from 1 and Y from 0: Y(2,3) is checked against Y[1][2]. The size assertion comes first
// because a larger system would index past Y; it leaves only this helper, and the calling test
// goes on.
void esperarMatriz(const TSalaFlucar& s, const std::vector<std::vector<Cpx>>& Y, double tol) {
  ASSERT_EQ(s.nBarras, static_cast<int>(Y.size()));
  for (int i = 1; i <= s.nBarras; ++i)
    for (int j = 1; j <= s.nBarras; ++j) {
      SCOPED_TRACE(testing::Message() << "Y(" << i << "," << j << ")");
      EXPECT_NEAR(coef(s, i, j).real(), Y[i - 1][j - 1].real(), tol);
      EXPECT_NEAR(coef(s, i, j).imag(), Y[i - 1][j - 1].imag(), tol);
    }
}

// Bus records in the layout used here from REV 32 on, without the shunt columns that the REV 30
// records carry after the bus type. Bus 1 is the slack (type 3), the others are PQ (type 1).
const char* kBarras32 =
    "1,'UNO',150.0,3,1,1,1,1.0,0.0\n"
    "2,'DOS',150.0,1,1,1,1,1.0,0.0\n"
    "3,'TRES',15.0,1,1,1,1,1.0,0.0\n";

// Line 1-2 (R 0.02, X 0.1, B 0.04, BI 0.005 at bus 1), transformer 2-3 (X 0.05, tap
// 0.95 on bus 2, magnetizing 0.002 − j0.01), fixed shunt of 10 Mvar on bus
// 3, SBASE 100. By hand: y12 = 1/(0.02 + j0.1) = 1.923077 − j9.615385;
// y23 = −j20, y23/0.95² = −j22.160665, y23/0.95 = −j21.052632; the
// magnetizing branch over the tap 0.002105 − j0.010526.
TEST(RedFlucar, MatrizDeAdmitanciasDeTresBarras) {
  SeccionesRaw s;
  s.barras = kBarras32;
  s.cargas = "3,'1 ',1,1,1,40.0,10.0,0,0,0,0,1,1\n";
  s.shuntsFijos = "3,'1 ',1,0.0,10.0\n";
  s.generadores = "1,'1 ',50.0,5.0,99,-99,1.02,0,100,0,1,0,0,1,1,100,99,0,1,1.0\n";
  s.ramas = "1,2,'1 ',0.02,0.1,0.04,100,100,100,0,0.005,0,0,1,1,0,1,1.0\n";
  s.trafos =
      "2,3,0,'1 ',1,1,1,0.002,-0.01,2,'T23',1,1,1.0\n0.0,0.05,100.0\n"
      "0.95,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,0\n";
  RedLeida red(armarRaw(32, s));
  TSalaFlucar& sala = red.sala();
  // The diagonals gather everything at a bus. Y11 is −j9.615385 plus half the charging, j0.02,
  // plus the j0.005 end shunt, giving −j9.590385. Y22 adds −9.615385 + 0.02 − 22.160665 − 0.010526
  // = −31.766576. Y33 is −j20 plus 10 Mvar / 100 = j0.1, giving −j19.9.
  const std::vector<std::vector<Cpx>> Y = {
      {{1.9230769230769227, -9.590384615384615}, {-1.9230769230769227, 9.615384615384615}, {0, 0}},
      {{-1.9230769230769227, 9.615384615384615}, {1.9251821862348175, -31.76657575111869}, {0, 21.05263157894737}},
      {{0, 0}, {0, 21.05263157894737}, {0, -19.9}},
  };
  // The second round proves that prepararSistema starts afresh: if it added to the earlier values,
  // bus 1 would show P = 100 instead of 50 and the matrix would double.
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    red.caso->prepararSistema();
    esperarMatriz(sala, Y, 1e-12);
    const TRaw_Bus& b1 = *sala.TodasLasBarras[0];
    const TRaw_Bus& b3 = *sala.TodasLasBarras[2];
    EXPECT_EQ(b1.P, 50.0);
    EXPECT_EQ(b1.Q, 5.0);
    EXPECT_EQ(b1.VM, 1.02);  // the generator's VS
    // These are the load alone, with the sign of a withdrawal. The 10 Mvar shunt is already in
    // Y33, and counting it in Q as well would give 0.
    EXPECT_EQ(b3.P, -40.0);
    EXPECT_EQ(b3.Q, -10.0);
    EXPECT_EQ(b3.IDE, 1);  // a fixed shunt leaves the bus type alone
    EXPECT_EQ(b3.tipo, TTipoBarra::PQ);
  }
}

// The same repetition on a network read from a data file, where the reference is the first stamp
// instead of hand-made numbers.
TEST(RedFlucar, EstamparDosVecesDaLaMismaMatrizYLasMismasInyecciones) {
  std::ostringstream os;
  TFlucar f(rutaDatos("malla8_rev33.raw"), os);
  f.prepararSistema();
  const TSalaFlucar& s = *f.sala;
  std::vector<Cpx> Y;
  std::vector<double> PQ;
  // Takes a snapshot by value, since s refers to the same sala that the second prepararSistema
  // overwrites. The reactive limits and the bus type are included because generators and switched
  // shunts change them while stamping.
  const auto tomar = [&](std::vector<Cpx>& y, std::vector<double>& pq) {
    for (int i = 1; i <= s.nBarras; ++i) {
      for (int j = 1; j <= s.nBarras; ++j) y.push_back(coef(s, i, j));
      const TRaw_Bus& b = *s.barrasNumeradas[i - 1];
      pq.insert(pq.end(), {b.P, b.Q, b.Qmin, b.Qmax, static_cast<double>(b.IDE)});
    }
  };
  tomar(Y, PQ);
  f.prepararSistema();
  std::vector<Cpx> Y2;
  std::vector<double> PQ2;
  tomar(Y2, PQ2);
  // Exact equality, with no tolerance: the same additions in the same order must give the same
  // bits, so even a rounding residue left by the first pass would show.
  EXPECT_EQ(Y2, Y);
  EXPECT_EQ(PQ2, PQ);
}

// Every way a branch or transformer carries a ratio, two buses apart, against
// the textbook stamp with std::complex: the ratio t on side I, z on side J.
TEST(RedFlucar, RelacionesDeTransformacion) {
  const Cpx y = 1.0 / Cpx(0.01, 0.1);
  // t1 may be complex, t2 is real. The diagonal takes the squared modulus of the ratio, so a phase
  // shift leaves it alone, while the two off-diagonal terms differ by the conjugate and the matrix
  // stops being symmetric. With t1 = 0.95 and t2 = 1 the entries are y/0.9025, −y/0.95 and y.
  const auto matriz = [&](Cpx t1, double t2) {
    return std::vector<std::vector<Cpx>>{{y / std::norm(t1), -y / (std::conj(t1) * t2)},
                                         {-y / (t1 * t2), y / (t2 * t2)}};
  };
  const auto trafo = [](const char* windv1, const char* ang1, const char* cod1, const char* windv2) {
    return std::string("1,2,0,'1 ',1,1,1,0,0,2,'T',1,1,1.0\n0.01,0.1,100\n") + windv1 + ",0," + ang1 + ",100,100,100," +
           cod1 + ",0,1.1,0.9,1.1,0.9,33,0,0,0\n" + windv2 + ",0\n";
  };
  const std::string barras30 = "1,'UNO',150.0,3,0,0,1,1,1.0,0.0,1\n2,'DOS',150.0,1,0,0,1,1,1.0,0.0,1\n";
  const std::string barras32 = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n";
  // Each row gives the input records and the matrix they must produce. The regulating row, with
  // control code 1, is expected at ratio 1 on both sides in spite of its 1.05, 10 degrees and
  // 1.02, whereas code 3 keeps the 1.05 and 10 degrees it reads.
  struct Caso {
    const char* nombre;
    int rev;
    std::string ramas, trafos;
    std::vector<std::vector<Cpx>> Y;
  } casos[] = {
      // Old-style branches: RATIO stamps a transformer (without the charging B).
      {"RATIO", 30, "1,2,'1 ',0.01,0.1,0.3,100,100,100,0.95,0.0,0,0,0,0,1,0,1,1.0\n", "", matriz(0.95, 1)},
      {"RATIO y ANGLE", 31, "1,2,'1 ',0.01,0.1,0.3,100,100,100,1.05,30.0,0,0,0,0,1,0,1,1.0\n", "",
       matriz(std::polar(1.05, pi / 6), 1)},
      {"REV 26 con su ajuste", 26, "1,2,'1 ',0.01,0.1,0.3,100,100,100,0.95,0.0,0,0,0,0,1,0,1,1.0\n",
       "1,2,'1 ',2,1.1,0.9,1.05,0.95,0.00625,0,1,0.0,0.0\n", matriz(0.95, 1)},
      {"toma REV 30", 30, "", trafo("0.975", "0", "0", "1.0"), matriz(0.975, 1)},
      {"desfasador", 32, "", trafo("1.0", "-3.0", "0", "1.0"), matriz(std::polar(1.0, -3 * pi / 180), 1)},
      {"toma y desfasaje", 33, "", trafo("1.05", "10.0", "3", "1.0"), matriz(std::polar(1.05, pi / 18), 1)},
      {"regulador en su relación nominal", 33, "", trafo("1.05", "10.0", "1", "1.02"), matriz(1, 1)},
      {"toma del lado J", 32, "", trafo("1.0", "0", "0", "1.02"), matriz(1, 1.02)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    SeccionesRaw s;
    s.barras = c.rev < 32 ? barras30 : barras32;
    s.ramas = c.ramas;
    s.trafos = c.trafos;
    RedLeida red(armarRaw(c.rev, s));
    red.caso->prepararSistema();
    esperarMatriz(red.sala(), c.Y, 1e-12);
    // Flows are those of the stamp: the end currents are Y·V.
    const std::vector<Cpx> V = {std::polar(1.0, 0.0), std::polar(0.97, -0.1)};
    // The voltages are written straight into the buses, without solving, so the flows can be
    // checked at a known point away from 1 p.u. VA is held in degrees and std::arg gives radians.
    for (int k = 0; k < 2; ++k) {
      red.sala().TodasLasBarras[k]->VM = std::abs(V[k]);
      red.sala().TodasLasBarras[k]->VA = std::arg(V[k]) * 180 / pi;
    }
    // A branch with RATIO stays among the lines even though it is stamped as a transformer. The
    // REV 26 case fills both sections, and its flows also come from the line.
    const TFlujosRama f = c.ramas.empty() ? red.sala().trafos[0]->flujos() : red.sala().lineas[0]->flujos();
    const Cpx IA = c.Y[0][0] * V[0] + c.Y[0][1] * V[1], IB = c.Y[1][0] * V[0] + c.Y[1][1] * V[1];
    const Cpx SA = V[0] * std::conj(IA), SB = V[1] * std::conj(IB);
    EXPECT_NEAR(f.SA.r, SA.real(), 1e-12);
    EXPECT_NEAR(f.SA.i, SA.imag(), 1e-12);
    EXPECT_NEAR(f.SB.r, SB.real(), 1e-12);
    EXPECT_NEAR(f.SB.i, SB.imag(), 1e-12);
    // Both end powers are counted as entering the element, so their sum is what it consumes.
    EXPECT_NEAR(f.perdidas.r, (SA + SB).real(), 1e-12);
  }
}

TEST(RedFlucar, FlujosDeUnaLinea) {
  SeccionesRaw s;
  s.barras = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,0.98,-5.0\n";
  s.ramas = "1,2,'1 ',0.02,0.1,0.04,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  RedLeida red(armarRaw(33, s));
  // prepararSistema is not called: the flows need just the branch data and the voltages read with
  // the buses, 1.0 at 0 degrees and 0.98 at −5 degrees.
  const TFlujosRama f = red.sala().lineas[0]->flujos();
  // The charging of 0.04 is split in two, j0.02 at each end.
  const Cpx VA = 1.0, VB = std::polar(0.98, -5 * pi / 180), y = 1.0 / Cpx(0.02, 0.1), b2(0, 0.02);
  const Cpx IA = (VA - VB) * y + VA * b2, IB = (VB - VA) * y + VB * b2;
  EXPECT_NEAR(f.SA.r, (VA * std::conj(IA)).real(), 1e-13);
  EXPECT_NEAR(f.SB.i, (VB * std::conj(IB)).imag(), 1e-13);
  // Imayor is the current of the end with the larger modulus, kept as a complex value and not as a
  // magnitude.
  EXPECT_NEAR(f.Imayor.r, (std::abs(IA) > std::abs(IB) ? IA : IB).real(), 1e-13);
  EXPECT_GT(f.perdidas.r, 0);  // a resistive line loses power
}

// Shunts are admittances; only a controlling switched shunt changes a bus's
// type, and never that of the slack.
TEST(RedFlucar, ShuntsYTiposDeBarra) {
  const Cpx y = 1.0 / Cpx(0.01, 0.1);
  const std::string rama32 = "1,2,'1 ',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  // One field shorter than rama32: the records before REV 32 lack the one between the branch
  // status and the length.
  const std::string rama30 = "1,2,'1 ',0.01,0.1,0.0,100,100,100,0,0,0,0,1,0,1,1.0\n";
  // Shunt powers are given at 1 p.u. voltage, so dividing by 100 yields the admittance: 4 MW and
  // −10 Mvar become 0.04 − j0.1, and a locked switched shunt starting at 15 Mvar becomes j0.15. A
  // controlling one adds no admittance and turns its bus into type 2, except at the slack, which
  // stays 3. Units with status 0, such as the second fixed shunt of 50 and 50, leave no trace.
  struct Caso {
    const char* nombre;
    int rev;
    std::string barras, shuntsFijos, shunts;
    Cpx shunt1, shunt2;  // p.u. admittance added at buses 1 and 2
    int ide1, ide2;
  } casos[] = {
      {"shunt de barra REV 30",
       30,
       "1,'UNO',150.0,3,0,0,1,1,1.0,0.0,1\n2,'DOS',150.0,1,4.0,-10.0,1,1,1.0,0.0,1\n",
       "",
       "",
       {0, 0},
       {0.04, -0.1},
       3,
       1},
      {"shunt fijo REV 32",
       32,
       "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n",
       "2,'1 ',1,4.0,-10.0\n2,'2 ',0,50.0,50.0\n",
       "",
       {0, 0},
       {0.04, -0.1},
       3,
       1},
      {"conmutado bloqueado",
       33,
       "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n",
       "",
       "2,0,0,1,1.05,0.95,0,100,'',15.0,1,15.0\n",
       {0, 0},
       {0, 0.15},
       3,
       1},
      {"conmutado que controla",
       33,
       "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n",
       "",
       "2,1,0,1,1.05,0.95,0,100,'',15.0,1,-20.0,2,30.0\n",
       {0, 0},
       {0, 0},
       3,
       2},
      {"conmutado en la flotante",
       33,
       "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n",
       "",
       "1,1,0,1,1.05,0.95,0,100,'',15.0,1,30.0\n",
       {0, 0},
       {0, 0},
       3,
       1},
      {"conmutado fuera de servicio",
       33,
       "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n",
       "",
       "2,0,0,0,1.05,0.95,0,100,'',15.0,1,15.0\n",
       {0, 0},
       {0, 0},
       3,
       1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    SeccionesRaw s;
    s.barras = c.barras;
    s.shuntsFijos = c.shuntsFijos;
    s.shunts = c.shunts;
    s.ramas = c.rev < 32 ? rama30 : rama32;
    RedLeida red(armarRaw(c.rev, s));
    red.caso->prepararSistema();
    esperarMatriz(red.sala(), {{y + c.shunt1, -y}, {-y, y + c.shunt2}}, 1e-12);
    EXPECT_EQ(red.sala().TodasLasBarras[0]->IDE, c.ide1);
    EXPECT_EQ(red.sala().TodasLasBarras[1]->IDE, c.ide2);
    // The 4 MW of the shunt must appear in the matrix only; in P as well it would be counted
    // twice.
    EXPECT_EQ(red.sala().TodasLasBarras[0]->P, 0.0);
    EXPECT_EQ(red.sala().TodasLasBarras[1]->P, 0.0);
  }
  // The controlling shunt's reactive range and start.
  SeccionesRaw s;
  s.barras = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n";
  s.shunts = "2,1,0,1,1.05,0.95,0,100,'',15.0,1,-20.0,2,30.0\n";
  s.ramas = rama32;
  RedLeida red(armarRaw(33, s));
  red.caso->prepararSistema();
  const TRaw_Bus& b2 = *red.sala().TodasLasBarras[1];
  EXPECT_EQ(b2.tipo, TTipoBarra::PV);
  // The steps are 1 × −20 and 2 × 30 Mvar: the negative ones add up to Qmin, the positive ones to
  // Qmax, and the starting 15 Mvar becomes the bus's Q.
  EXPECT_EQ(b2.Qmax, 60.0);
  EXPECT_EQ(b2.Qmin, -20.0);
  EXPECT_EQ(b2.Q, 15.0);
}

// Generators are applied after the load and in file order, and both the voltage and the limits
// depend on that order.
TEST(RedFlucar, DosGeneradoresEnUnaBarra) {
  SeccionesRaw s;
  s.barras = kBarras32;
  s.cargas = "2,'1 ',1,1,1,30.0,12.0,0,0,0,0,1,1\n";
  s.generadores =
      "2,'1 ',20.0,3.0,50,-50,1.03,0,100,0,1,0,0,1,1,100,99,0,1,1.0\n"
      "2,'2 ',25.0,4.0,40,-40,1.01,0,100,0,1,0,0,1,1,100,99,0,1,1.0\n"
      "2,'3 ',99.0,9.0,40,-40,1.10,0,100,0,1,0,0,1,0,100,99,0,1,1.0\n";  // out of service
  s.ramas =
      "1,2,'1 ',0.01,0.1,0,100,100,100,0,0,0,0,1,1,0,1,1.0\n2,3,'1 ',0.01,0.1,0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  RedLeida red(armarRaw(33, s));
  red.caso->prepararSistema();
  const TRaw_Bus& b = *red.sala().TodasLasBarras[1];
  // P is 20 + 25 − 30 and Q is 3 + 4 − 12; the 99 MW of the unit out of service are left out.
  EXPECT_EQ(b.P, 15.0);
  EXPECT_EQ(b.Q, -5.0);
  EXPECT_EQ(b.VM, 1.01);  // the last one in service
  // Limits of the net injection: each generator's own plus the bus's net
  // reactive injection before it.
  EXPECT_EQ(b.Qmax, (50 - 12) + (40 - 9));
  EXPECT_EQ(b.Qmin, (-50 - 12) + (-40 - 9));
}

// An isolated bus (type 4) stays in TodasLasBarras but out of the system: it gets no position, its
// load is not injected and its branches are not stamped.
TEST(RedFlucar, BarrasAisladas) {
  SeccionesRaw s;
  s.barras = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n9,'AISLADA',150.0,4,1,1,1,0.7,7.0\n";
  s.cargas = "9,'1 ',1,1,1,40.0,10.0,0,0,0,0,1,1\n";
  s.ramas =
      "1,2,'1 ',0.01,0.1,0,100,100,100,0,0,0,0,1,1,0,1,1.0\n2,9,'1 ',0.01,0.1,0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  RedLeida red(armarRaw(33, s));
  TFlucar& f = *red.caso;
  f.prepararSistema();
  const Cpx y = 1.0 / Cpx(0.01, 0.1);
  // The matrix is 2 × 2, and its last entry is y rather than 2y because the branch 2-9 is skipped.
  esperarMatriz(red.sala(), {{y, -y}, {-y, y}}, 1e-12);
  const TRaw_Bus& b9 = *red.sala().TodasLasBarras[2];
  EXPECT_EQ(b9.N, -1);
  EXPECT_EQ(b9.P, 0.0);
  EXPECT_EQ(f.barraPorNumero(9), nullptr);
  ASSERT_TRUE(f.resolver(1e-20));
  // The solution must not touch the voltage read for a bus outside the system.
  EXPECT_EQ(b9.VM, 0.7);
  EXPECT_EQ(b9.VA, 7.0);
}

// The Newton system is dense: a network whose system does not fit in the
// memory is refused, naming its buses and both sizes, before the system is
// built; one that just fits is solved. Isolated buses take no equation.
TEST(RedFlucar, RedCuyoSistemaNoCabeEnLaMemoria) {
  SeccionesRaw s;
  s.barras = "1,'UNO',150.0,3,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n9,'AISLADA',150.0,4,1,1,1,0.7,7.0\n";
  s.cargas = "2,'1 ',1,1,1,40.0,10.0,0,0,0,0,1,1\n";
  s.ramas = "1,2,'1 ',0.01,0.1,0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  // Two active buses and two equations for each; the isolated bus 9 does not count.
  const uint64_t bytes = TProblemaCPX::bytesNecesarios(2, 4);
  // One byte less and the exact size, to pin the limit down: a system that needs all the memory is
  // still accepted.
  for (const uint64_t memoria : {bytes - 1, bytes}) {
    SCOPED_TRACE(memoria);
    RedLeida red(armarRaw(33, s));
    // Replaces the machine's figure and has to be set before prepararSistema, where the check is
    // made.
    red.sala().memoriaDisponible = memoria;
    if (memoria < bytes) {
      try {
        red.caso->prepararSistema();
        ADD_FAILURE() << "se esperaba un rechazo";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TSalaFlucar.numerarBarras: 2 barras activas; el sistema de ecuaciones "
                  "necesita " +
                      textoBytes(bytes) + " y la memoria de la máquina es de " + textoBytes(memoria));
      }
      // The refusal comes before the allocation, so no half-built system is left behind.
      EXPECT_EQ(red.sala().problema, nullptr);
    } else {
      red.caso->prepararSistema();
      EXPECT_TRUE(red.caso->resolver(1e-20));
    }
  }
  // The size grows as the square of the buses: a RAW file of 3,000 buses asks
  // for more than a gigabyte, the cap of 65,535 buses for more than 500.
  EXPECT_GT(TProblemaCPX::bytesNecesarios(3000, 6000), uint64_t{1} << 30);
  EXPECT_GT(TProblemaCPX::bytesNecesarios(65535, 131070), uint64_t{500} << 30);
}

TEST(RedFlucar, TransformadorDeTresDevanadosEnServicio) {
  SeccionesRaw s;
  s.barras = kBarras32;
  s.trafos =
      "1,2,3,'1 ',1,1,1,0,0,2,'TRIPLE',1,1,1.0\n0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
      "1,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
      "1,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
  RedLeida red(armarRaw(32, s));
  // Named by its buses and circuit, and by where it was read.
  EXPECT_THAT([&] { red.caso->prepararSistema(); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::AllOf(
                  ::testing::HasSubstr("tres devanados sin implementar; I: 1 J: 2 K: 3 CKT: '1 ' NAME: 'TRIPLE'"),
                  ::testing::HasSubstr("(archivo \"prueba.raw\", línea 12,"))));
}

// ---------------------------------------------------------------------------
// Ties

struct EstadoBarra {
  bool fusionada, esPrincipal;
  // RAW number of the bus this one was merged into, −1 if none.
  int principal;
};

// Runs a single merge from states set by hand, so each rule is seen without the ties that would
// lead to it. A merged bus that meets a free one is pointed at it: in the first row bus 2 goes
// from 3 to 1 and bus 1 becomes principal. With two free buses the first argument is kept unless
// only the second is principal. Merging a bus with itself changes nothing.
TEST(RedFlucar, LasCuatroReglasDeFusion) {
  struct Caso {
    const char* regla;
    EstadoBarra a, b;        // buses 1 and 2 before
    EstadoBarra aFin, bFin;  // and after
    int a2 = 1, b2 = 2;      // the buses handed to the merge
  } casos[] = {
      {"1: B fusionada", {false, false, -1}, {true, false, 3}, {false, true, -1}, {true, false, 1}},
      {"2: A fusionada", {true, false, 3}, {false, false, -1}, {true, false, 2}, {false, true, -1}},
      {"3: A principal", {false, true, -1}, {false, false, -1}, {false, true, -1}, {true, false, 1}},
      {"3: B principal", {false, false, -1}, {false, true, -1}, {true, false, 2}, {false, true, -1}},
      {"3: ninguna principal", {false, false, -1}, {false, false, -1}, {false, true, -1}, {true, false, 1}},
      {"4: ambas fusionadas", {true, false, 3}, {true, false, 4}, {true, true, 3}, {true, false, 3}},
      {"la misma barra", {false, true, -1}, {false, false, -1}, {false, true, -1}, {false, false, -1}, 1, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.regla);
    SeccionesRaw s;
    s.barras = std::string(kBarras32) + "4,'CUATRO',15.0,1,1,1,1,1.0,0.0\n";
    RedLeida red(armarRaw(33, s));
    TSalaFlucar& sala = red.sala();
    TRaw_Bus& A = *sala.TodasLasBarras[0];
    TRaw_Bus& B = *sala.TodasLasBarras[1];
    // Bus 1 is read as the slack; making it PQ like bus 2 leaves the flags as the only difference
    // between the two.
    A.setIDE(1);
    // The pairs are copies, but they hold pointers, so the writes reach the buses of the network.
    for (auto [bus, e] : {std::pair{&A, c.a}, std::pair{&B, c.b}}) {
      bus->fusionada = e.fusionada;
      bus->esPrincipal = e.esPrincipal;
      bus->principal = e.principal;
    }
    sala.fusionarBarras(*sala.TodasLasBarras[c.a2 - 1], *sala.TodasLasBarras[c.b2 - 1]);
    for (auto [bus, e] : {std::pair{&A, c.aFin}, std::pair{&B, c.bFin}}) {
      SCOPED_TRACE(bus->I);
      EXPECT_EQ(bus->fusionada, e.fusionada);
      EXPECT_EQ(bus->esPrincipal, e.esPrincipal);
      EXPECT_EQ(bus->principal, e.principal);
    }
  }
}

// Chains of ties end in one bus, a loop of ties leaves that bus in the
// network, the merged bus keeps the slack, and a tie to an isolated bus
// merges nothing.
TEST(RedFlucar, CadenasYLazosDePuentes) {
  SeccionesRaw s;
  s.barras =
      "1,'UNO',150.0,1,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n3,'TRES',150.0,1,1,1,1,1.0,0.0\n"
      "4,'FLOTA',150.0,3,1,1,1,1.05,5.0\n5,'CINCO',150.0,1,1,1,1,1.0,0.0\n6,'SEIS',150.0,1,1,1,1,1.0,0.0\n"
      "7,'AISLADA',150.0,4,1,1,1,1.0,0.0\n";
  s.cargas =
      "2,'A ',1,1,1,10.0,2.0,0,0,0,0,1,1\n4,'B ',1,1,1,20.0,4.0,0,0,0,0,1,1\n6,'C ',1,1,1,30.0,6.0,0,0,0,0,1,1\n";
  s.generadores = "3,'G ',0.0,0.0,99,-99,1.05,0,100,0,1,0,0,1,1,100,99,0,1,1.0\n";
  // Zero resistance and a reactance of 0.0001 make the branch a tie; the 0.1 of the ordinary
  // branches does not.
  const char* puente = ",'1 ',0.0,0.0001,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  // 1-2 and 3-4 form two groups, 2-4 joins them through buses already merged, and 1-3 closes the
  // loop inside the resulting group. 6-7 leads to the isolated bus.
  s.ramas = std::string("1,2") + puente + "3,4" + puente + "2,4" + puente + "1,3" + puente + "6,7" + puente +
            "1,5,'1 ',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n"
            "5,6,'1 ',0.01,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  RedLeida red(armarRaw(33, s));
  TSalaFlucar& sala = red.sala();
  TFlucar& f = *red.caso;
  EXPECT_EQ(sala.lineasPuente.size(), 5u);
  ASSERT_NE(f.barraSlack, nullptr);
  // Checked before prepararSistema: merging happens on reading, and bus 1 has already taken type 3
  // and the 1.05 from bus 4.
  EXPECT_EQ(f.barraSlack->I, 1);
  EXPECT_EQ(f.barraSlack->IDE, 3);
  EXPECT_EQ(f.barraSlack->VM, 1.05);
  f.prepararSistema();
  std::vector<int> numeradas;
  for (const TRaw_Bus* b : sala.barrasNumeradas) numeradas.push_back(b->I);
  // Buses 2, 3 and 4 live on in bus 1, and 7 is isolated, so three positions remain.
  EXPECT_EQ(numeradas, (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(sala.cargas[0]->I, 1);
  EXPECT_EQ(sala.cargas[1]->I, 1);  // from bus 4, through 3, onto 1
  EXPECT_EQ(sala.generadores[0]->I, 1);
  EXPECT_FALSE(sala.TodasLasBarras[5]->fusionada);  // bus 6, tied to the isolated bus 7
  // The loads of buses 2 and 4, 10 + 20 MW, now weigh on bus 1; the generator brought from bus 3
  // gives 0.
  EXPECT_EQ(sala.TodasLasBarras[0]->P, -30.0);
  ASSERT_TRUE(f.resolver(1e-20)) << f.resultado.textoError;
  EXPECT_EQ(f.barraSlack->VM, 1.05);
  EXPECT_EQ(f.barraSlack->VA, 5.0);

  // The search follows merges, so a load is found by the number in the file as well as by that of
  // the bus it ended on.
  EXPECT_EQ(sala.buscarCarga(4, "'B '"), sala.cargas[1]);
  EXPECT_EQ(sala.buscarCarga(1, "'B '"), sala.cargas[1]);
  EXPECT_EQ(sala.buscarCarga(4, "'B'"), nullptr);  // the ID as read, quotes and blanks included
  EXPECT_EQ(sala.buscarCarga(0, "'B '"), nullptr);
  EXPECT_EQ(sala.buscarGenerador(4, "'G '"), sala.generadores[0]);
  // A known bus without that generator gives null, while a number absent from the network throws,
  // as the next check shows.
  EXPECT_EQ(sala.buscarGenerador(5, "'G '"), nullptr);
  EXPECT_THAT([&] { sala.buscarGenerador(99, "'G '"); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  ::testing::StrEq("I_To_TodasLasBarras; Actor: NIL; I:99 (Barra no encontrada) ")));
}

// A branch to bus 0 is left out with a warning naming where it stands; a
// network without a slack says so instead of iterating.
TEST(RedFlucar, RamaALaBarraCeroYRedSinSlack) {
  SeccionesRaw s;
  s.barras = kBarras32;
  s.ramas =
      "1,2,'1 ',0.0,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n2,0,'1 ',0.0,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  std::vector<std::string> avisos;
  std::istringstream f(armarRaw(32, s));
  std::ostringstream consola;
  // The callback receives the warnings while the constructor reads, so the list can be checked
  // before anything is prepared.
  TFlucar caso(f, "red.raw", consola, [&](const std::string& t) { avisos.push_back(t); });
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_THAT(avisos[0], HasSubstr("la rama 2-0 '1 ' va a la barra 0"));
  EXPECT_THAT(avisos[0], HasSubstr("(archivo \"red.raw\", línea 12,"));

  SeccionesRaw sinSlack;
  sinSlack.barras = "1,'UNO',150.0,1,1,1,1,1.0,0.0\n2,'DOS',150.0,1,1,1,1,1.0,0.0\n";
  sinSlack.ramas = "1,2,'1 ',0.0,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
  RedLeida red(armarRaw(32, sinSlack));
  // Preparing goes through without a slack; resolver is the one that returns false and leaves the
  // reason in resultado.
  red.caso->prepararSistema();
  EXPECT_FALSE(red.caso->resolver(1e-10));
  EXPECT_EQ(red.caso->resultado.textoError, "la red no tiene barra slack (IDE 3) en servicio");
}

// A slack tied to a PV bus: the merged bus holds the slack's set voltage,
// whichever of the two the tie keeps.
TEST(RedFlucar, UnaSlackUnidaAUnaBarraPVMantieneSuTension) {
  // With neither bus principal the tie keeps its first one, so swapping the ends changes which bus
  // survives.
  for (const char* orden : {"1,2", "2,1"}) {
    SCOPED_TRACE(orden);
    SeccionesRaw s;
    s.barras = "1,'SLACK',150.0,3,1,1,1,1.03,0.0\n2,'PV',150.0,2,1,1,1,0.98,0.0\n3,'PQ',150.0,1,1,1,1,1.0,0.0\n";
    // The PV generator comes second with 0.98. On an ordinary bus the last unit in service sets
    // the voltage, so this order would show the slack losing its 1.03.
    s.generadores =
        "1,'1 ',0,0,999,-999,1.03,0,100,0,1,0,0,1,1,100,999,0,1,1.0\n"
        "2,'1 ',50,0,999,-999,0.98,0,100,0,1,0,0,1,1,100,999,0,1,1.0\n";
    s.ramas = std::string(orden) + ",'1 ',0.0,0.00005,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n" +
              "1,3,'1 ',0.0,0.1,0.0,100,100,100,0,0,0,0,1,1,0,1,1.0\n";
    RedLeida red(armarRaw(32, s));
    TFlucar& f = *red.caso;
    f.prepararSistema();
    ASSERT_TRUE(f.resolver(1e-20)) << f.resultado.textoError;
    // The result is read through barraSlack and not by index, because the surviving bus depends on
    // the order of the tie.
    ASSERT_NE(f.barraSlack, nullptr);
    EXPECT_EQ(f.barraSlack->VM, 1.03);
  }
}

}  // namespace
}  // namespace zelbar::pruebas
