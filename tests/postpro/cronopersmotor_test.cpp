// The chronicle operations over a real run: the bundled hydro-thermal
// example simulated by the program's command-line run (5 chronicles of 52
// weekly steps), then a template over weeks 10 to 35 with the reservoir's
// mean volume, the base plant's energy (power per poste times the poste's
// hours) and the room's direct cost. Every cell is checked against the
// results file as this test reads it with its own parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/correrescenario.h"
#include "model/carpetas.h"
#include "postpro/histovarsops.h"
#include "postpro/lectorvorpex3defs.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;
using pruebas::leerArchivo;

namespace {

std::vector<std::string> celdas(const std::string& linea) {
  std::vector<std::string> r;
  std::string c;
  std::istringstream in(linea);
  while (std::getline(in, c, '\t')) r.push_back(c);
  return r;
}

// The results file as plain text: the postes' hours, and per chronicle the
// rows by step number, the columns by "owner.name".
struct TResultadosLeidos {
  std::vector<double> durpos;
  std::vector<std::map<int, std::vector<double>>> cronicas;
  std::map<std::string, size_t> columnas;

  explicit TResultadosLeidos(const std::string& texto) {
    std::istringstream in(texto);
    std::vector<std::string> lineas;
    for (std::string l; std::getline(in, l);) lineas.push_back(l);
    for (size_t i = 0; i < lineas.size(); ++i) {
      const std::vector<std::string> c = celdas(lineas[i]);
      if (c.empty()) continue;
      if (c[0].starts_with("DurPos")) {
        for (size_t k = 1; k < c.size(); ++k) durpos.push_back(std::stod(c[k]));
      } else if (c[0] == "CRONICA:") {
        const std::vector<std::string> duenios = celdas(lineas[i + 1]), nombres = celdas(lineas[i + 3]);
        for (size_t k = 2; k < nombres.size(); ++k) {
          const std::string d = duenios[k] == "Sala" ? "-" : duenios[k];
          columnas.emplace(d + "." + nombres[k], k);
        }
        cronicas.emplace_back();
        for (i += 5; i < lineas.size() && !lineas[i].empty() && !lineas[i].starts_with("Fin"); ++i) {
          const std::vector<std::string> f = celdas(lineas[i]);
          std::vector<double> v(f.size(), 0.0);
          for (size_t k = 2; k < f.size(); ++k) v[k] = std::stod(f[k]);
          cronicas.back()[std::stoi(f[0])] = v;
        }
        --i;
      }
    }
  }
  size_t columna(const std::string& c) const {
    const auto it = columnas.find(c);
    if (it == columnas.end()) throw std::runtime_error("no está la columna " + c);
    return it->second;
  }
};

// The run's files go to the test's folder, and the process's work folder
// is cleared again whatever the outcome.
class CronOpersDelMotor : public ::testing::Test {
 protected:
  void TearDown() override { setDir_Trabajo(""); }
};

}  // namespace

TEST_F(CronOpersDelMotor, ElEjemploCeldaPorCelda) {
  CarpetaTemporal tmp;
  const std::string resultados = tmp / "resultados";
  std::filesystem::create_directories(resultados);
  const std::string sala = tmp / "ejemplo.ese";
  escribirArchivo(sala, leerArchivo(std::string(ZELBAR_EJEMPLOS) + "/hidrotermico.ese"));
  const TSumideroAdvertencias mudo{.advertencia = [](const std::string&) {}, .consola = [](const std::string&) {}};
  setDir_Trabajo(resultados);
  TArgumentosCorrida a;
  a.sala = sala;
  a.nCronicas = 5;
  correrEscenario(a, false, &mudo);
  setDir_Trabajo("");
  const std::string archivo = resultados + "/vorpex_31_Base_d00001a00005h0.xlt";
  ASSERT_TRUE(std::filesystem::exists(archivo));
  const TResultadosLeidos leidos(leerArchivo(archivo));
  ASSERT_EQ(leidos.cronicas.size(), 5u);
  ASSERT_EQ(leidos.durpos, (std::vector<double>{40, 128}));

  // Weekly steps from 2021-01-01: 2021-03-05 is day 63, the start of step
  // 10; 2021-09-03, day 245, of step 36, the first after the horizon.
  const std::string plantilla = tmp / "plantilla.txt";
  escribirArchivo(plantilla, "VERSION=17\n+Vorpex\n" + resultados +
                                 "/vorpex_31_Base_d*.xlt\n-Vorpex\n+Fechas\n2021-03-05\n2021-09-03\n-Fechas\n"
                                 "+Indices\nvol Lago Vol 1\npb TBase P 1\ncp - CPDirecto 1\n-Indices\n"
                                 "+CronVars\nvolMedio\nenergia\ncosto\n-CronVars\n+CronOpers\n"
                                 "promedio volMedio vol\nsumaProductoConDurpos energia pb\nsuma costo cp\n"
                                 "-CronOpers\n+PostOpers\n-PostOpers\n+PrintCronVars\n-PrintCronVars\n");
  TLectorVorpex3Defs lector(&mudo);
  lector.LeerDefiniciones(plantilla, true, false);
  ASSERT_EQ(lector.contexto.nPasosHorizonte, 26);
  EvaluarCronOpers(lector);

  const size_t vol = leidos.columna("Lago.Vol"), p1 = leidos.columna("TBase.P_P1"), p2 = leidos.columna("TBase.P_P2"),
               cp = leidos.columna("-.CPDirecto");
  const TCronVar &volMedio = *lector.cronVars[0], &energia = *lector.cronVars[1], &costo = *lector.cronVars[2];
  ASSERT_EQ(volMedio.nCronicas, 5);
  ASSERT_EQ(volMedio.nPasos, 26);
  EXPECT_DOUBLE_EQ(volMedio.DurPaso_horas, 168);
  double energiaTotal = 0;
  for (int32_t c = 0; c < 5; ++c)
    for (int32_t r = 0; r < 26; ++r) {
      SCOPED_TRACE("crónica " + std::to_string(c + 1) + ", semana " + std::to_string(10 + r));
      const std::vector<double>& fila = leidos.cronicas[static_cast<size_t>(c)].at(10 + r);
      EXPECT_DOUBLE_EQ(volMedio.valor(r, c), fila[vol]);
      EXPECT_DOUBLE_EQ(energia.valor(r, c), fila[p1] * 40 + fila[p2] * 128);
      EXPECT_DOUBLE_EQ(costo.valor(r, c), fila[cp]);
      energiaTotal += energia.valor(r, c);
    }
  EXPECT_GT(energiaTotal, 0);
}
