// Chronicle variables: their shape and its console lines, clamped reads,
// refused writes outside the shape, and the two comma-separated files.
#include "postpro/histovarsops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "postpro/tvorpex.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::leerArchivo;

namespace {

using Strings = std::vector<std::string>;

// Console lines pile up in consola for the whole test, so each check compares the full list so
// far. The sink's lambda and the context both point into this fixture, so variables built on the
// context must not outlive it.
class CronVarTest : public ::testing::Test {
 protected:
  CronVarTest() : sumidero{.consola = [this](const std::string& m) { consola.push_back(m); }} {
    contexto.sumidero = &sumidero;
  }
  Strings consola;
  TSumideroAdvertencias sumidero;
  TContextoVorpex contexto;
};

}  // namespace

TEST_F(CronVarTest, FormaYLecturasRecortadas) {
  TCronVar v("v", &contexto);
  EXPECT_EQ(v.nCronicas, -1);
  EXPECT_EQ(v.nPasos, -1);
  EXPECT_THROW(v.valor(0, 0), std::runtime_error);  // unsized
  // The chronicle count comes first here, whereas reads and writes take the step first and the
  // message gives steps x chronicles.
  v.inicializar(5, 10, 44197.0, 24.0);
  EXPECT_EQ(consola, Strings{"Inicializar( v, 10x5 ) "});
  for (int32_t k = 0; k < 10; ++k)
    for (int32_t c = 0; c < 5; ++c) v.setValor(k, c, 10.0 * k + c);
  // The same shape again keeps the values and says nothing.
  v.inicializar(5, 10, 1.0, 1.0);
  EXPECT_EQ(consola.size(), 1u);
  // The repeated call passed 1.0 as the date; keeping 44197 shows that an unchanged shape leaves
  // the first date alone as well as the values.
  EXPECT_DOUBLE_EQ(v.PrimeraMuestra_dt, 44197.0);
  EXPECT_DOUBLE_EQ(v.valor(3, 4), 34);
  // Past the end: the last step or chronicle.
  EXPECT_DOUBLE_EQ(v.valor(12, 2), 92);
  // Reads pull an index back to the last valid one: valor(12, 2) is step 9, 90 + 2 = 92, and
  // valor(2, 7) is chronicle 4, 20 + 4 = 24.
  EXPECT_DOUBLE_EQ(v.valor(2, 7), 24);
  struct {
    int32_t k, c;
  } const fuera[] = {{10, 0}, {0, 5}, {-1, 0}, {0, -1}};
  for (const auto& f : fuera) {
    SCOPED_TRACE(std::to_string(f.k) + "," + std::to_string(f.c));
    try {
      v.setValor(f.k, f.c, 1);
      ADD_FAILURE() << "sin error";
    } catch (const std::exception& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("CronVar v"), std::string::npos) << m;
      // The blank after the number keeps a longer number with the same first digits from matching.
      EXPECT_NE(m.find("paso " + std::to_string(f.k) + " "), std::string::npos) << m;
      EXPECT_NE(m.find("crónica " + std::to_string(f.c) + " "), std::string::npos) << m;
    }
  }
  // Another shape: the re-sizing line, then zeros.
  v.inicializar(6, 10, 44197.0, 24.0);
  EXPECT_EQ(consola, (Strings{"Inicializar( v, 10x5 ) ", "ATENCION!: Reinicializando CronVar: v( 10x5 )->( 10x6 )",
                              "Inicializar( v, 10x6 ) "}));
  for (int32_t k = 0; k < 10; ++k)
    for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(v.valor(k, c), 0.0);
  // A count below 1 is refused and leaves it as it was.
  for (auto [nc, np] : {std::pair{0, 10}, std::pair{6, 0}, std::pair{-90, 10}}) {
    try {
      v.inicializar(nc, np, 0, 0);
      ADD_FAILURE() << "sin error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("TCronVar.inicializar: llamaron al inicializar de la CronVar v con "
                                           "nCronicas o nPasos <= 0."),
                std::string::npos);
    }
    EXPECT_EQ(v.nCronicas, 6);
    EXPECT_EQ(v.nPasos, 10);
  }
  // One chronicle reads as repeated over all of them.
  TCronVar u("u", &contexto);
  u.inicializar(1, 2, 0, 1);
  u.setValor(1, 0, 7);
  // The same pulling back at work: chronicle 6 becomes 0, the only one.
  EXPECT_DOUBLE_EQ(u.valor(1, 6), 7);
  EXPECT_EQ(TCronVar("a b").DefinicionStr(), "\"a b\"");
}

TEST_F(CronVarTest, ExportarCSV) {
  CarpetaTemporal tmp;
  TCronVar v("v", &contexto);
  const double t0 = TFecha::CreateDesdeAnioMesDia(2021, 3, 4).dt + EncodeTime(5, 6, 7, 8);
  v.inicializar(3, 2, t0, 168.0);
  // The values try the number format: no trailing zeros, a bare exponent for 1e-7, 15 significant
  // digits for 1/3, and a large whole number written out in full.
  const double x[2][3] = {{1.5, -2, 1e-7}, {1.0 / 3.0, 123456789012.0, 0}};
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 3; ++c) v.setValor(k, c, x[k][c]);
  v.exportarCSV(tmp / "v", "corrida 1");
  EXPECT_EQ(leerArchivo(tmp / "v.csv"), "1.5,-2,1E-7\n0.333333333333333,123456789012,0\n");
  const std::string def = leerArchivo(tmp / "v_def.csv");
  std::vector<std::string> l;
  // Only pieces closed by a newline are kept, so the count of 12 also requires the last line to be
  // ended.
  for (size_t i = 0, j; (j = def.find('\n', i)) != std::string::npos; i = j + 1) l.push_back(def.substr(i, j - i));
  ASSERT_EQ(l.size(), 12u) << def;
  EXPECT_EQ(l[0], "nPasos,2");
  EXPECT_EQ(l[1], "nCronicas,3");
  // The two reals read back exactly.
  EXPECT_TRUE(l[2].starts_with("DurPaso_horas,"));
  // 14 is the length of the key with its comma, as 18 is below. The comparison is exact, so the
  // file must carry enough digits to restore the double.
  EXPECT_EQ(std::stod(l[2].substr(14)), 168.0);
  EXPECT_TRUE(l[3].starts_with("PrimeraMuestra_dt,"));
  EXPECT_EQ(std::stod(l[3].substr(18)), t0);
  EXPECT_EQ(Strings(l.begin() + 4, l.end()),
            (Strings{"PrimeraMuestra_Year,2021", "PrimeraMuestra_Month,3", "PrimeraMuestra_Day,4",
                     "PrimeraMuestra_Hour,5", "PrimeraMuestra_Minute,6", "PrimeraMuestra_Second,7",
                     "PrimeraMuestra_MilliSecond,8", "idstr,corrida 1"}));
  // Missing folders are not created; the export reports them by throwing.
  EXPECT_THROW(v.exportarCSV(tmp / "no/hay/carpeta", ""), std::runtime_error);
}
