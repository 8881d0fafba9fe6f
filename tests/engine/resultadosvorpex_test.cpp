// The post-processing readers on files the room's own writer produced: a
// simulation of 2 chronicles x 3 daily steps of two postes read back cell
// for cell (the text split here is the independent side), and the room's
// index pass through the template reader: a template naming two published
// variables and one that does not exist publishes exactly the two, warns
// about the third, and the full reading binds both to the file written.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/lectorindicesvorpex3.h"
#include "engine/listaplantillasvx3.h"
#include "engine/salasdejuego.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/tvorpex.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"

using namespace zelbar;
using namespace zelbar::prueba;
using pruebas::CarpetaTemporal;
using pruebas::escribirArchivo;

namespace {

using Strings = std::vector<std::string>;

constexpr int32_t kPasos = 3, kCronicas = 2;

// Daily steps of 10 h and 14 h; the demand withdraws 1 MW in each.
std::unique_ptr<TSalaDeJuego> salaDeDosPostes(const std::string& carpeta) {
  auto s = salaDeSimulacion(carpeta, kPasos, kCronicas, {10.0, 14.0});
  s->globs_->adminEstados = cfConstante(kPasos, 5.0);
  return s;
}

double celdaComoNumero(const std::string& c) {
  if (c == "True") return 1;
  if (c == "False") return 0;
  return std::stod(c);
}

class ResultadosVorpexTest : public ::testing::Test {
 protected:
  void SetUp() override { registrarClasesDeSala(); }
  std::string archivo() const { return tmp / "vorpex_31_Base_d00001a00002h0.xlt"; }
  CarpetaTemporal tmp;
};

}  // namespace

TEST_F(ResultadosVorpexTest, LoQueLaSalaEscribeSeLeeIgual) {
  auto s = salaDeDosPostes(tmp.ruta.string());
  s->SimularSala(0, -1);
  const TArchivoResultados texto = leerResultados(archivo());
  ASSERT_EQ(texto.bloques.size(), 2u);

  TResultadoSim r(archivo());
  const TEncabezadoVorpex& h = *r.encabezado;
  EXPECT_EQ(h.version, texto.encabezado[0][1]);
  EXPECT_EQ(h.NCronicas, kCronicas);
  EXPECT_EQ(h.NPasos, kPasos);
  EXPECT_EQ(h.NPostes, 2);
  EXPECT_EQ(h.DurPos, (TDAofNReal{10.0, 14.0}));
  EXPECT_DOUBLE_EQ(h.FechaIniSim, s->globs_->fechaIniSim.dt);
  EXPECT_DOUBLE_EQ(h.FechaFinSim, s->globs_->fechaFinSim.dt);
  ASSERT_EQ(h.actores.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h.actores[i].nombre, texto.encabezado[9 + i][0]);
    EXPECT_EQ(h.actores[i].tipo, texto.encabezado[9 + i][1]);
  }
  const TBloqueCronica& b0 = texto.bloques[0];
  EXPECT_EQ(h.NColumnas, static_cast<int32_t>(b0.cabeza[0].size()));
  EXPECT_EQ(h.propietarios, b0.cabeza[0]);
  EXPECT_EQ(h.nombres, b0.cabeza[2]);
  EXPECT_EQ(h.kCronicaIni, 1);
  // A per-poste variable: its two columns, in poste order.
  const TDAofNInt P = r.IndicesVariable("D", "P");
  ASSERT_EQ(P.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(b0.cabeza[0][static_cast<size_t>(P[k])], "D");
    EXPECT_EQ(b0.cabeza[2][static_cast<size_t>(P[k])], "P_P" + std::to_string(k + 1));
  }
  // The room's own columns through "-".
  EXPECT_EQ(r.IndicesVariable("-", "CPDirecto"), TDAofNInt{h.NColumnas - 4});

  for (size_t b = 0; b < texto.bloques.size(); ++b)
    for (size_t p = 0; p < texto.bloques[b].filas.size(); ++p) {
      SCOPED_TRACE("crónica " + std::to_string(b + 1) + ", paso " + std::to_string(p + 1));
      ASSERT_FALSE(r.FinDeArchivo());
      r.LeerPaso();
      const TFila& fila = texto.bloques[b].filas[p];
      EXPECT_EQ(r.kCronica, static_cast<int32_t>(b + 1));
      EXPECT_EQ(r.fila[0], static_cast<double>(p + 1));
      EXPECT_DOUBLE_EQ(r.fila[1], s->globs_->fechaIniSim.dt + static_cast<double>(p));
      for (size_t c = 2; c < fila.size(); ++c) EXPECT_EQ(r.fila[c], celdaComoNumero(fila[c])) << h.nombres[c];
      // The demand's withdrawal per poste, as the room set it.
      EXPECT_DOUBLE_EQ(r.Suma(P), -2.0);
    }
  EXPECT_TRUE(r.FinDeArchivo());
}

TEST_F(ResultadosVorpexTest, LaPasadaDeIndicesPublicaSoloLoQueLaPlantillaUsa) {
  auto s = salaDeDosPostes(tmp.ruta.string());
  const std::string patron = tmp.ruta.string() + "/vorpex_31_Base_d*.xlt";
  const std::string resto =
      "-Indices\n+CronVars\n-CronVars\n+CronOpers\n-CronOpers\n+PostOpers\n-PostOpers\n"
      "+PrintCronVars\n-PrintCronVars\n";
  const std::string cabeza = "VERSION=17\n+Vorpex\n" + patron +
                             "\n-Vorpex\n+Fechas\n2021-01-01\n2021-01-04\n-Fechas\n"
                             "+Indices\n";
  const std::string plantilla = tmp / "plantilla.txt";
  escribirArchivo(plantilla, cabeza + "iP D P 1\niC T cdp 1\niX D noExiste 1\n" + resto);
  s->PlantillasVorpex3->Add(std::make_unique<TPlantillaVorpex3_rec>(0, "P", true, plantilla));
  s->ActivarEscenario("Base");
  Strings avisos, consola;
  s->globs_->setSumidero({.advertencia = [&](const std::string& m) { avisos.push_back(m); },
                          .consola = [&](const std::string& m) { consola.push_back(m); }});
  const TSumideroAdvertencias sumideroLector{.consola = [&](const std::string& m) { consola.push_back(m); }};
  s->lectorIndicesPlantilla = std::make_shared<TLectorIndicesVorpex3>(&sumideroLector);
  s->globs_->publicarSoloVariablesUsadasEnVorpex3 = true;
  s->SimularSala(0, -1);

  EXPECT_EQ(avisos, Strings{"ERROR en plantilla Vorpex3: " + plantilla +
                            ", el índice : noExiste no corresponde a ninguna variable publicada."});
  EXPECT_NE(std::find(consola.begin(), consola.end(), "Leyendo índices. .. "), consola.end());
  // The actors' columns of the file are those two variables, no more.
  TResultadoSim r(archivo());
  std::set<std::pair<std::string, std::string>> deActores;
  for (size_t c = 2; c < r.encabezado->propietarios.size(); ++c)
    if (r.encabezado->propietarios[c] != "-")
      deActores.insert({r.encabezado->propietarios[c], r.encabezado->nombres[c]});
  EXPECT_EQ(deActores, (std::set<std::pair<std::string, std::string>>{{"D", "P_P1"}, {"D", "P_P2"}, {"T", "cdp"}}));

  // The post-processing's reading binds the two to the file written; the
  // third fails naming the variable and the template line.
  escribirArchivo(plantilla, cabeza + "iP D P 1\niC T cdp *\n" + resto);
  TLectorVorpex3Defs lector(&sumideroLector);
  lector.LeerDefiniciones(plantilla, true, false);
  ASSERT_EQ(lector.indices.size(), 2u);
  EXPECT_EQ(lector.indices[0]->columnas, r.IndicesVariable("D", "P"));
  EXPECT_EQ(lector.indices[1]->nombre, "iC1");
  EXPECT_EQ(lector.indices[1]->columnas, r.IndicesVariable("T", "cdp"));
  EXPECT_EQ(lector.contexto.nCronicasMin, kCronicas);
  EXPECT_EQ(lector.contexto.nPasosHorizonte, kPasos);
  escribirArchivo(plantilla, cabeza + "iX D noExiste 1\n" + resto);
  try {
    TLectorVorpex3Defs(&sumideroLector).LeerDefiniciones(plantilla, true, false);
    ADD_FAILURE() << "sin error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("No encontré variable: noExiste del actor: D"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Leyendo índices, en la Línea 10"), std::string::npos) << e.what();
  }
}
