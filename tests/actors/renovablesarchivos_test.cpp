// Wind and photovoltaic farms read from files of every layout: the
// conversions of old keys, the rewrite in the current layout (golden files)
// and the identity of writing what was read back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/parqueeolico.h"
#include "actors/parqueeolico_vxy.h"
#include "actors/solarpv.h"
#include "sources/fuenteconstante.h"
#include "tests/actors/archivosprueba.h"
#include "tests/actors/renovablesprueba.h"

namespace zelbar::prueba {
namespace {

// Built on first use and then shared by all the tests here, so its construction does not depend on
// the order in which globals are initialised.
const TArchivosDeActores& archivos() {
  static const TArchivosDeActores a("renovables", "Viento");
  return a;
}
std::string leerArchivo(const std::string& nombre) { return archivos().leerArchivo(nombre); }
template <class T>
std::unique_ptr<T> leer(const std::string& texto, const std::string& nombre) {
  return archivos().leer<T>(texto, nombre);
}

// Twelve different values, so a month read out of place or repeated shows up. The first, 1.1, is
// also the value the version 6 case expects in all twelve months.
const TDAofNReal kMeses{1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2};

// Runs the same checks on one stored file per layout; the table holds only what differs between
// versions. Version 6 expects a single speed-up for the year, version 13 its own months but still
// tRepHoras 360 and no payments, and the cases from 50 on expect 24 hours and payments of 2 and 3.
TEST(RenovablesArchivos, ParqueEolicoPorVersion) {
  struct Caso {
    int32_t version;
    bool mesesDelArchivo;
    NReal tRep, pagoDisponible, pagoEntregada;
  };
  const Caso casos[] = {
      {6, false, 360, 0, 0}, {13, true, 360, 0, 0}, {50, true, 24, 2, 3}, {100, true, 24, 2, 3}, {170, true, 24, 2, 3},
  };
  for (const Caso& k : casos) {
    const std::string nombre = "eolico_v" + std::to_string(k.version) + ".txt";
    // Adds the file name to each failure below, since all the cases share these lines. A failed
    // ASSERT leaves the whole test, so the later versions then go unchecked.
    SCOPED_TRACE(nombre);
    auto w = leer<TParqueEolico>(leerArchivo(nombre), nombre);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->nodo, nullptr);
    ASSERT_NE(w->fuenteDeViento, nullptr);
    EXPECT_EQ(w->nombreBorne, "v");
    EXPECT_EQ(w->fdisp, 0.9);
    EXPECT_EQ(w->tRepHoras, k.tRep);
    EXPECT_EQ(w->fPerdidasInterferencias, 0.95);
    const TDAofNReal meses = k.mesesDelArchivo ? kMeses : TDAofNReal(12, 1.1);
    EXPECT_EQ(w->fSpeedUpMes, meses);
    ASSERT_EQ(w->kv.size(), 12u);
    // Interference factor times the month's speed-up: with the file's months, January gives 0.95 ·
    // 1.1 = 1.045 and December 0.95 · 2.2 = 2.09. The comparison tolerates the rounding of the
    // product.
    for (size_t m = 0; m < 12; ++m) EXPECT_DOUBLE_EQ(w->kv[m], 0.95 * meses[m]) << m;
    if (!k.mesesDelArchivo) {
      EXPECT_NEAR(w->kv[0], 1.045, 1e-15);
    }
    ASSERT_NE(w->CurvaVP, nullptr);
    EXPECT_DOUBLE_EQ(w->CurvaVP->f(2.5), 1.0);
    EXPECT_EQ(w->PagoPorEnergiaDisponible_USD_MWh, k.pagoDisponible);
    EXPECT_EQ(w->PagoPorEnergiaEntregada_USD_MWh, k.pagoEntregada);
    EXPECT_EQ(w->iBorne, -1);
    archivos().reescrituraEsperada(*w, "eolico_v" + std::to_string(k.version) + "_esperado.txt");
  }
}

TEST(RenovablesArchivos, ParqueEolicoVxyPorVersion) {
  struct Caso {
    int32_t version;
    NReal fMultV, pagoDisponible;
    // Chooses the value expected at 2.5: 1.0 in all sixteen sectors when true, otherwise 1.0 in
    // sector 0 up to 16.0 in sector 15, so a curve stored under the wrong sector is noticed.
    bool unaCurva;
  };
  const Caso casos[] = {
      {38, 1.0, 0, true}, {39, 1.25, 0, true}, {40, 1.25, 0, false}, {100, 1.25, 2, false}, {170, 1.25, 2, false},
  };
  for (const Caso& k : casos) {
    const std::string nombre = "vxy_v" + std::to_string(k.version) + ".txt";
    SCOPED_TRACE(nombre);
    auto w = leer<TParqueEolico_vxy>(leerArchivo(nombre), nombre);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fMultV, k.fMultV);
    EXPECT_EQ(w->fPerdidasAerodinamicas.size(), 16u);
    EXPECT_EQ(w->PagoPorEnergiaDisponible_USD_MWh, k.pagoDisponible);
    EXPECT_EQ(w->PagoPorEnergiaEntregada_USD_MWh, 3.0);
    EXPECT_EQ(w->nombreBorne_vx, "vx");
    EXPECT_EQ(w->nombreBorne_vy, "vy");
    for (size_t s = 0; s < 16; ++s) {
      ASSERT_NE(w->CurvasVP[s], nullptr) << s;
      // The old single curve in every sector, else sector s's own constant.
      EXPECT_DOUBLE_EQ(w->CurvasVP[s]->f(2.5), k.unaCurva ? 1.0 : 1.0 + s) << s;
    }
    if (k.unaCurva) {
      // Sixteen copies: changing one leaves the others.
      NReal& x = (*w->CurvasVP[3]->vector)[3];
      const NReal antes = x;
      x = 99.0;
      EXPECT_NE(w->CurvasVP[3]->f(2.5), 1.0);
      for (size_t s = 0; s < 16; ++s)
        if (s != 3) {
          EXPECT_DOUBLE_EQ(w->CurvasVP[s]->f(2.5), 1.0) << s;
        }
      // Restored before the rewrite, which would otherwise carry the 99.0 and differ from the
      // expected file.
      x = antes;
    }
    archivos().reescrituraEsperada(*w, "vxy_v" + std::to_string(k.version) + "_esperado.txt");
  }
}

TEST(RenovablesArchivos, SolarPVPorVersion) {
  struct Caso {
    int32_t version;
    NReal PMax_1000, fPerdidas;
  };
  // Before 153: 10000 m² at 0.15 behind 3.35 % losses is 1.552 MW, three
  // units of 0.5 MW; each 0.51733 MW DC, 0.5 MW after the losses.
  const NReal c = 10000 * 0.001 * 0.15 / (1 - 0.0335);
  // Versions 97 and 152 are both converted from area and efficiency, so they expect the same c /
  // 3; version 170 expects 0.55 and 0.04, which no conversion produces.
  const Caso casos[] = {{97, c / 3, 0.0335}, {152, c / 3, 0.0335}, {170, 0.55, 0.04}};
  for (const Caso& k : casos) {
    const std::string nombre = "solarpv_v" + std::to_string(k.version) + ".txt";
    SCOPED_TRACE(nombre);
    auto s = leer<TSolarPV>(leerArchivo(nombre), nombre);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->indiceClaridad, nullptr);
    EXPECT_EQ(s->borneIndiceClaridad, "kt");
    ASSERT_EQ(s->lpd->Count(), 1);
    EXPECT_EQ(s->lpd->propietario, s.get());
    const auto& f = *dynamic_cast<const TFichaSolarPV*>(s->lpd->getItem(0));
    EXPECT_EQ(f.PMax_Inversor(), 0.5);
    EXPECT_NEAR(f.PMax_1000_W_m2, k.PMax_1000, 1e-15);
    if (k.version < 153) {
      // c / 3 is 0.517331, within 5e-5 of 0.5173: a check against a plain number that does not
      // repeat the formula.
      EXPECT_NEAR(f.PMax_1000_W_m2, 0.5173, 5e-5);
    }
    EXPECT_EQ(f.fPerdidas_pu, k.fPerdidas);
    // For version 170 this is 0.96 · 0.55 = 0.528.
    EXPECT_NEAR(f.potenciaPorIrradiancia(), (1 - k.fPerdidas) * k.PMax_1000, 1e-15);
    if (k.version < 153) {
      // The losses cancel out: 0.9665 · (1.5 / 0.9665) / 3 = 0.5, the same as the inverter's
      // maximum.
      EXPECT_NEAR(f.potenciaPorIrradiancia(), 0.5, 1e-12);
    }
    EXPECT_EQ(f.disp, 0.97);
    EXPECT_EQ(f.tRepHoras, 48.0);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, 2.0);
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, 3.0);
    EXPECT_EQ(f.latitud(), -34.9);
    EXPECT_EQ(f.longitud(), -56.2);
    EXPECT_EQ(f.inclinacion(), 30.0);
    EXPECT_EQ(f.azimut(), 0.0);
    EXPECT_EQ(f.reflexion_suelo(), 0.2);
    archivos().reescrituraEsperada(*s, "solarpv_v" + std::to_string(k.version) + "_esperado.txt");
  }
}

// An old card whose field holds less than one unit still has one; a card
// with no unit power cannot be converted and is refused naming it.
TEST(RenovablesArchivos, SolarPVUnidadesDeUnaFichaVieja) {
  std::string texto = leerArchivo("solarpv_v152.txt");
  // Edits the text in memory and leaves the stored file alone. 12 is the length of the searched
  // key with its value; if the key were absent, replace would throw on npos and the test would
  // fail instead of reading an unchanged card.
  texto.replace(texto.find("area= 10000;"), 12, "area= 1000;");
  auto s = leer<TSolarPV>(texto, "area");
  ASSERT_NE(s, nullptr);
  const auto& f = *dynamic_cast<const TFichaSolarPV*>(s->lpd->getItem(0));
  // 0.15 / 0.9665 is about 0.155 MW, less than one 0.5 MW unit, so the whole amount goes to a
  // single unit and nothing is divided.
  EXPECT_NEAR(f.PMax_1000_W_m2, 1000 * 0.001 * 0.15 / (1 - 0.0335), 1e-15);

  // Zero is the boundary of the rule and -0.5 lies beyond it; both must be refused.
  for (const char* pmax : {"PMax= 0;", "PMax= -0.5;"}) {
    SCOPED_TRACE(pmax);
    std::string malo = leerArchivo("solarpv_v152.txt");
    malo.replace(malo.find("PMax= 0.5;"), 10, pmax);
    // The reader reports the card's refusal, with its line, and reads no
    // plant.
    TCatalogoReferencias cat;
    // Collects what the reader reports. It is declared before the reader, whose callback holds a
    // reference to it, and so outlives it.
    std::vector<std::string> avisos;
    auto a = TArchiTexto::CreateForReadDesdeTexto(0, &cat, malo, "pmax.txt");
    // Installed before reading so that the refusal is captured; the second callback discards its
    // messages.
    a->setSumidero({[&](const std::string& m) { avisos.push_back(m); }, [](const std::string&) {}});
    std::unique_ptr<TSolarPV> c;
    EXPECT_THROW(a->ReadCosa("a", c), std::runtime_error);
    EXPECT_EQ(c, nullptr);
    ASSERT_FALSE(avisos.empty());
    // The message is checked in two pieces, before and after the number, so the test does not
    // depend on how the value is formatted.
    EXPECT_NE(avisos.front().find("TFichaSolarPV.AfterRead: ficha del 2010-01-01: \"PMax\" = "), std::string::npos)
        << avisos.front();
    EXPECT_NE(avisos.front().find(" debe ser positivo"), std::string::npos) << avisos.front();
  }
}

// A file without cards gets an empty list of the card class.
TEST(RenovablesArchivos, SolarPVSinFichas) {
  std::string texto = leerArchivo("solarpv_v170.txt");
  const size_t a = texto.find("  lpd= <+TFichasLPD>");
  // Including the plant's closing mark in the search finds the end of the plant's own card list.
  const size_t b = texto.find("<-TFichasLPD>;\n<-TSolarPV>");
  // The 15 characters are the list's closing mark, its semicolon and the line break, so the
  // plant's closing mark stays in place after the NIL line.
  texto.replace(a, b + 15 - a, "  lpd= NIL;\n");
  auto s = leer<TSolarPV>(texto, "sin lpd");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->lpd, nullptr);
  EXPECT_EQ(s->lpd->Count(), 0);
  // The list made for NIL must be ready to use: named, tied to its card class and owned by this
  // plant.
  EXPECT_EQ(s->lpd->nombre, "fichasLPD");
  EXPECT_EQ(s->lpd->claseFicha, "TFichaSolarPV");
  EXPECT_EQ(s->lpd->propietario, s.get());
}

}  // namespace
}  // namespace zelbar::prueba
