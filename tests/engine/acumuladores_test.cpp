// Expected cost, VaR and CVaR at 5 % against hand-computed values, the
// chronicle-cost file read back, and what a partly closed run reports.
#include "engine/acumuladores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "model/globs.h"
#include "numerics/formatos.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;

namespace {

// One static object serves all the tests and outlives each accumulator built on it. Its rate,
// 0.12, is the first line expected in the cost file.
TGlobs& globsDePrueba() {
  static TGlobs g;
  g.tasaDeActualizacion = 0.12;
  return g;
}

// Chronicle k (from 1) closed with a total of costos[k - 1]: direct part
// costos - 1 USD, future part 1 USD.
std::unique_ptr<TAcumuladores_Sim> acumuladoresCon(const std::vector<double>& costos) {
  auto a = std::make_unique<TAcumuladores_Sim>(globsDePrueba(), static_cast<int32_t>(costos.size()));
  // The third argument differs for each chronicle but must stay out of the total: the tests expect
  // costoTotal to equal costos, which is the direct and future parts alone. With whole USD
  // amounts, subtracting 1 and adding it back is exact, so they can compare with EXPECT_EQ.
  for (size_t k = 0; k < costos.size(); ++k)
    a->cerrarCronica(static_cast<int32_t>(k + 1), costos[k] - 1.0, 2.0 * static_cast<double>(k), 1.0);
  return a;
}

std::vector<double> unoA(int n, double escala) {
  std::vector<double> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 1.0);
  for (double& x : v) x *= escala;
  return v;
}

std::vector<double> barajados(std::vector<double> v) {
  // The fixed seed repeats the same order on each run with a given standard library. Expected
  // values must not rely on that order, since std::shuffle may differ between libraries.
  std::mt19937 r(7);
  std::shuffle(v.begin(), v.end(), r);
  return v;
}

std::vector<double> valores(const std::string& linea) {
  // Cell 0 is the row's label, so numbers are read from cell 1 on. A cell that doesn't parse fails
  // the test but still adds an entry, which keeps later positions aligned.
  const TFila c = celdas(linea);
  std::vector<double> r;
  for (size_t i = 1; i < c.size(); ++i) {
    double x = 0;
    EXPECT_TRUE(TryStrToFloat(c[i], x)) << c[i];
    r.push_back(x);
  }
  return r;
}

TEST(Acumuladores, MedidasDeRiesgoCalculadasAMano) {
  struct Caso {
    const char* nombre;
    std::vector<double> costos;
    double media, var, cvar;  // MUSD
  };
  // Costs go in as USD and the measures come out in MUSD. With one chronicle all three equal its
  // cost. For 1..100, t = 99 * 0.95 = 94.05 falls between 95 and 96, so VaR is 95.05; CVaR is the
  // mean of 95 to 100, 97.5.
  const Caso casos[] = {
      {"una crónica", {3.5e6}, 3.5, 3.5, 3.5},
      // t = 19 * 0.95 = 18.05 between 19 and 20; CVaR from i = 18: 19, 20.
      {"1..20 barajados", barajados(unoA(20, 1e6)), 10.5, 19.05, 19.5},
      // i = trunc(94.05 + 0.499) = 94: the six largest, 95..100.
      {"1..100", barajados(unoA(100, 1e6)), 50.5, 95.05, 97.5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto a = acumuladoresCon(c.costos);
    NReal media = 0, var = 0, cvar = 0;
    a->Resultados(media, var, cvar);
    EXPECT_NEAR(media, c.media, 1e-12);
    EXPECT_NEAR(var, c.var, 1e-9);
    EXPECT_NEAR(cvar, c.cvar, 1e-12);
    // The measures leave the arrays in chronicle order.
    EXPECT_EQ(a->costoTotal, c.costos);
  }
}

TEST(Acumuladores, ArchivoDeCostosOrdenadoYEnOrdenDeCronicas) {
  CarpetaTemporal tmp;
  const std::vector<double> costos = barajados(unoA(20, 1e6));
  auto a = acumuladoresCon(costos);
  // Writing the file also returns the expected cost in MUSD, here the mean of 1 to 20.
  EXPECT_NEAR(a->EscribirArchivoCostos(tmp / "simcosto.xlt"), 10.5, 1e-12);
  const std::vector<std::string> l = lineas(leerArchivo(tmp / "simcosto.xlt"));
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], " 1.2000000000000000E-001\t[p.u.]\tTasa de descuento anual.");
  EXPECT_EQ(l[1], " 1.0500000000000000E+001\t[MUSD]\tCosto esperado");
  EXPECT_EQ(celdas(l[2]).at(2), "Costo con riesgo 5% de ser excedido.");
  EXPECT_EQ(l[3], " 1.9500000000000000E+001\t[MUSD]\tCosto CVaR(5%).");
  EXPECT_EQ(l[4], " 0.0000000000000000E+000\t[MUSD]\tCosto auxiliar esperado (cdp+CFaux)");
  EXPECT_TRUE(l[6].starts_with("valor presente del costo (cdp+CF) por cróncia [MUSD] (Ordenado): \t"));
  EXPECT_TRUE(l[8].starts_with("valor presente del costo  directos por cróncia [MUSD]: \t"));
  EXPECT_TRUE(l[10].starts_with("valor presente del costo  futuro AUXiliar al final de cada crónica [MUSD]: \t"));
  // The total costs come out in ascending order although the chronicles were closed shuffled.
  EXPECT_EQ(valores(l[6]), unoA(20, 1.0));
  std::vector<double> directos;
  // Direct costs stay in chronicle order, so the expected list follows the shuffled one, less the
  // 1 USD future part and scaled to MUSD.
  for (double c : costos) directos.push_back((c - 1.0) / 1e6);
  const std::vector<double> leidos = valores(l[8]);
  ASSERT_EQ(leidos.size(), directos.size());
  for (size_t k = 0; k < leidos.size(); ++k) EXPECT_DOUBLE_EQ(leidos[k], directos[k]) << k;
  EXPECT_EQ(valores(l[9]), std::vector<double>(20, 1e-6));
  // Writing the sorted row must not reorder the accumulator's own array.
  EXPECT_EQ(a->costoTotal, costos);
}

TEST(Acumuladores, SoloCuentanLasCronicasCerradas) {
  CarpetaTemporal tmp;
  // Chronicles 3 .. 12 of a range; 3, 4 and 5 closed.
  TAcumuladores_Sim a(globsDePrueba(), 10, 3);
  for (int32_t k : {3, 4, 5}) a.cerrarCronica(k, k * 1e6, 0, 0);
  EXPECT_EQ(a.nCerradas(), 3);
  // The mean divides by the three closed chronicles, not by the ten of the range: (3 + 4 + 5) / 3
  // = 4.
  EXPECT_NEAR(a.CostoEsperado(), 4.0, 1e-12);
  EXPECT_NEAR(a.VaR(0.05), 4.9, 1e-9);  // t = 2 * 0.95 = 1.9 between 4 and 5
  // trunc(1.9 + 0.499) = 2, so only the largest of the three closed costs enters the mean.
  EXPECT_NEAR(a.CVaR(0.05), 5.0, 1e-12);
  a.EscribirArchivoCostos(tmp / "c.xlt");
  const std::vector<std::string> l = lineas(leerArchivo(tmp / "c.xlt"));
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(valores(l[8]), (std::vector<double>{3, 4, 5}));
  // Ten chronicles from 3 end at 12, so 13 and 2 are the nearest numbers outside each end.
  EXPECT_THROW(a.cerrarCronica(13, 0, 0, 0), std::runtime_error);
  EXPECT_THROW(a.cerrarCronica(2, 0, 0, 0), std::runtime_error);

  // None closed: the error line, and measures of 0.
  TAcumuladores_Sim vacio(globsDePrueba(), 4);
  vacio.EscribirArchivoCostos(tmp / "v.xlt");
  EXPECT_EQ(leerArchivo(tmp / "v.xlt"), "--- ERRRO --- NCronicas: 0\n");
  EXPECT_EQ(vacio.CostoEsperado(), 0.0);
  EXPECT_EQ(vacio.VaR(0.05), 0.0);
  EXPECT_EQ(vacio.CVaR(0.05), 0.0);
  // A folder that doesn't exist makes the write throw, even with no closed chronicle to report.
  EXPECT_THROW(vacio.EscribirArchivoCostos(tmp / "no/existe.xlt"), std::runtime_error);
}

}  // namespace
