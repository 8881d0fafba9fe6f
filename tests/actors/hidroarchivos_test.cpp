// Hydro plants read from files of old versions: every conversion of their
// cards, the rewrite in the current layout (golden files) and the identity
// of writing what was read back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/hidroconbombeo.h"
#include "actors/hidroconembalse.h"
#include "actors/hidrodepasada.h"
#include "sources/fuenteconstante.h"
#include "tests/actors/archivosprueba.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

// Built on the first call and kept for the rest of the run, so the helpers below share one
// instance.
const TArchivosDeActores& archivos() {
  static const TArchivosDeActores a("hidro", "Aportes");
  return a;
}
std::string leerArchivo(const std::string& nombre) { return archivos().leerArchivo(nombre); }
// Text and name come in separately, so a test can edit what leerArchivo returned before it is
// parsed, as CotaMediaDeUnaTablaLineal and ListaAguasArribaNula do.
template <class T>
std::unique_ptr<T> leer(const std::string& texto, const std::string& nombre) {
  return archivos().leer<T>(texto, nombre);
}
template <class T>
void reescrituraEsperada(const T& c, const std::string& esperado) {
  archivos().reescrituraEsperada(c, esperado);
}

// Expects the plant to hold exactly one card, of type Ficha. The result refers to the card inside
// c.lpd, not to a copy, so the plant must outlive it.
template <class Ficha, class T>
const Ficha& fichaDe(const T& c) {
  EXPECT_EQ(c.lpd->Count(), 1);
  const auto* f = dynamic_cast<const Ficha*>(c.lpd->getItem(0));
  EXPECT_NE(f, nullptr);
  return *f;
}

// The level whose volume lies half way between those of hInicio and hPleno
// on W(h) = 0.4 h^2 - 2 h - 20, the fit of (10, 0), (15, 40), (20, 100).
NReal cotaMedia(NReal hInicio, NReal hPleno) {
  auto W = [](NReal h) { return 0.4 * h * h - 2.0 * h - 20.0; };
  const NReal Wm = (W(hInicio) + W(hPleno)) / 2.0;
  // The larger root of 0.4 h^2 - 2 h - 20 = Wm, on the rising side of W, whose minimum is at h =
  // 2.5. For 20 and 22 the volumes are 100 and 129.6, Wm is 114.8 and h = (14.8216 + 2) / 0.8 =
  // 21.027.
  return (std::sqrt(4.0 - 4.0 * 0.4 * (-20.0 - Wm)) + 2.0) / 0.8;
}

TEST(HidroArchivos, EmbalsePorVersion) {
  // The rows below fill this struct by position, so a field added or moved here shifts the values
  // in each of them.
  struct Caso {
    int32_t version;
    // What the card holds after reading.
    NReal tRep, inicio, pleno, saltoMin, QEPleno, pagoDisp, QEInicio, QEMedio, cotaMed, QFalla, porcFiltrado;
    bool evaporacion, ctrlPorCota, inferiorOpt, superiorOpt, exacto, condicional, falla, qminPorPoste;
    NReal hIniError;
  };
  // What cotaMedia(20, 22) gives, written as a number so that the first two rows do not rest on
  // that helper.
  const NReal medio22 = 21.027007;
  // Up to version 137 the middle outflow is half of the full one (800 gives 400, 600 gives 300)
  // and the middle level comes from the volumes. From 168 on both have values of their own, 250
  // and 19.8. Versions 12 and 27 differ only in tRep and qminPorPoste.
  const Caso casos[] = {
      {12, 0, 20, 22, 0.1, 800, 0, 0, 400, medio22, 0, 0, true, true, false, false, false, false, false, false, 0},
      {27, 72, 20, 22, 0.1, 800, 0, 0, 400, medio22, 0, 0, true, true, false, false, false, false, false, true, 0},
      {84,    72,   19.2,  20.5,  2.5,   800,   0,     0,    400, cotaMedia(19.2, 20.5), 0, 0,
       false, true, false, false, false, false, false, true, 0},
      {137,   72,   19.2, 20.5, 2.5,  600,   3,     0,    300, cotaMedia(19.2, 20.5), 0, 0,
       false, true, true, true, true, false, false, true, 0.5},
      {168, 72, 19.2, 20.5, 2.5, 600, 3, 50, 250, 19.8, 7, 0.3, false, false, true, true, true, true, true, true, 0.5},
      {170, 72, 19.2, 20.5, 2.5, 600, 3, 50, 250, 19.8, 7, 0.3, false, false, true, true, true, true, true, true, 0.5},
  };
  for (const auto& k : casos) {
    const std::string nombre = "embalse_v" + std::to_string(k.version) + ".txt";
    // The same checks run for each version, so a failure needs the file name to tell which row it
    // belongs to.
    SCOPED_TRACE(nombre);
    auto c = leer<THidroConEmbalse>(leerArchivo(nombre), nombre);
    // A fatal failure here leaves the whole test, so the rows after this one are not run.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nombre, "E1");
    ASSERT_NE(c->nodo, nullptr);
    ASSERT_NE(c->fuenteDeAportes, nullptr);
    EXPECT_EQ(c->hIni, 17.5);
    EXPECT_EQ(c->NDisc, 7);
    EXPECT_EQ(c->hIniError, k.hIniError);
    // The limit of 104 falls between the rows for 84 and 137, so the table covers both outcomes
    // but not the exact version of the change.
    EXPECT_EQ(c->flg_FuenteDeEscurrimientos, k.version >= 104);
    EXPECT_EQ(c->lpd->propietario, c.get());
    const auto& f = fichaDe<TFichaHidroConEmbalse>(*c);
    // The table of the old middle volume, or the one in the file.
    EXPECT_EQ(f.PuntosCotaVolumen_h, (TDAofNReal{10.0, 15.0, 20.0}));
    EXPECT_EQ(f.PuntosCotaVolumen_V, (TDAofNReal{0.0, 40.0, 100.0}));
    EXPECT_EQ(f.AreaCuenca_ha, k.version >= 104 ? 5000.0 : 0.0);
    EXPECT_EQ(f.fDispo, 0.95);
    EXPECT_EQ(f.QMV1, 800.0);
    EXPECT_EQ(f.tRepHoras, k.tRep);
    EXPECT_EQ(f.cotaControlCrecida_Inicio, k.inicio);
    EXPECT_EQ(f.cotaControlCrecida_Pleno, k.pleno);
    EXPECT_EQ(f.saltoMinimoOperativo, k.saltoMin);
    EXPECT_EQ(f.flg_CalcularEvaporacionDelLago, k.evaporacion);
    EXPECT_TRUE(f.flg_CalcularFiltracionDelLago);
    EXPECT_EQ(f.QE_ControlDeCrecidaAPleno, k.QEPleno);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, k.pagoDisp);
    // Follows the other payment: the rows that expect 3 for availability expect 4 for energy, and
    // the rest expect neither.
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, k.pagoDisp == 0 ? 0.0 : 4.0);
    EXPECT_TRUE(f.flg_controlCotaObjetivoInferior_sim);
    EXPECT_FALSE(f.flg_controlCotaObjetivoSuperior_sim);
    EXPECT_EQ(f.flg_controlCotaObjetivoInferior_opt, k.inferiorOpt);
    EXPECT_EQ(f.flg_controlCotaObjetivoSuperior_opt, k.superiorOpt);
    EXPECT_EQ(f.flg_ValorAguaExacto_hObjetivo, k.exacto);
    EXPECT_EQ(f.flg_ControlCrecidaPorCota, k.ctrlPorCota);
    EXPECT_EQ(f.QE_ControlDeCrecidaInicio, k.QEInicio);
    EXPECT_EQ(f.QE_ControlDeCrecidaMedio, k.QEMedio);
    // The only card value compared with a tolerance, because in the older rows it comes out of a
    // square root.
    EXPECT_NEAR(f.cotaControlCrecida_Medio, k.cotaMed, 1e-6);
    EXPECT_EQ(f.flg_ErogadoMin_Falla, k.falla);
    EXPECT_EQ(f.QErogadoMin_Falla, k.QFalla);
    // The failure cost is expected only together with its flag, in the rows for 168 and 170.
    EXPECT_EQ(f.cv_USD_hm3_falla_ErogadoMin, k.falla ? 900.0 : 0.0);
    EXPECT_EQ(f.Porcentaje_Filtrado, k.porcFiltrado);
    EXPECT_EQ(f.flg_ControlCondicional, k.condicional);
    EXPECT_EQ(f.ImponerQminPorPoste, k.qminPorPoste);
    EXPECT_EQ(f.cv_USD_MWh_ValorizadoManual, 45.0);
    EXPECT_EQ(f.flg_Aplica_cv_Spot_Acordado, k.version >= 162);
    EXPECT_EQ(f.P_forzada, k.version >= 163 ? 20.0 : 0.0);
    // Even a plant with nothing upstream must hold a list, here an empty one.
    ASSERT_NE(f.centralesAguasArriba, nullptr);
    EXPECT_EQ(f.centralesAguasArriba->Count(), 0);
    // Each version has its own expected text, since the values left by the conversion differ
    // between rows.
    reescrituraEsperada(*c, "embalse_v" + std::to_string(k.version) + "_esperado.txt");
  }
}

// The middle flood level of an old file on a straight level-volume table:
// half way in volume is half way in level.
TEST(HidroArchivos, CotaMediaDeUnaTablaLineal) {
  // At 10 Hm3 per metre, 20 m holds 100 and 22 m, beyond the table's top, 120. Half way is 110,
  // which is 21 m.
  EXPECT_NEAR(cotaMediaControlCrecida({10.0, 15.0, 20.0}, {0.0, 50.0, 100.0}, 20.0, 22.0), 21.0, 1e-9);
  // With 40 in the middle the volume grows faster at higher levels, so the half-volume level lies
  // a little above 21 m.
  EXPECT_NEAR(cotaMediaControlCrecida({10.0, 15.0, 20.0}, {0.0, 40.0, 100.0}, 20.0, 22.0), 21.027007, 1e-6);
  std::string texto = leerArchivo("embalse_v27.txt");
  // The 10 is the length of the text replaced. If the file lacked that text, find would return
  // npos and replace would throw, so the test cannot pass on an unedited file.
  texto.replace(texto.find("Vhmed= 40;"), 10, "Vhmed= 50;");
  auto c = leer<THidroConEmbalse>(texto, "embalse_v27.txt");
  ASSERT_NE(c, nullptr);
  // The same straight table, now through the reading of a whole version 27 file, whose control
  // levels are 20 and 22 m.
  EXPECT_NEAR(fichaDe<TFichaHidroConEmbalse>(*c).cotaControlCrecida_Medio, 21.0, 1e-9);
}

TEST(HidroArchivos, PasadaPorVersion) {
  struct Caso {
    int32_t version;
    NReal cv_Hm3, tRep, saltoMin, pago;
    bool igual;
  };
  // Unlike the reservoir's oldest row, which expects a tRep of 0, version 13 expects 48 here.
  const Caso casos[] = {
      {13, 0, 48, 0.1, 0, false},
      {34, 0, 24, 3, 0, false},
      {170, 1000, 24, 3, 2, true},
  };
  for (const auto& k : casos) {
    const std::string nombre = "pasada_v" + std::to_string(k.version) + ".txt";
    SCOPED_TRACE(nombre);
    auto c = leer<THidroDePasada>(leerArchivo(nombre), nombre);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flg_IgualPotenciaEnTodosLosPostes, k.igual);
    const auto& f = fichaDe<TFichaHidroDePasada>(*c);
    EXPECT_EQ(f.cv_agua_USD_Hm3, k.cv_Hm3);
    EXPECT_EQ(f.tRepHoras, k.tRep);
    EXPECT_EQ(f.SaltoMinimoOperativo, k.saltoMin);
    EXPECT_EQ(f.PagoPorDisponibilidad_USD_MWh, k.pago);
    EXPECT_EQ(f.AreaCuenca_ha, k.version >= 104 ? 5000.0 : 0.0);
    // This value and the next three are the same in all the rows: the conversions must leave them
    // alone.
    EXPECT_EQ(f.hToma, 100.0);
    EXPECT_EQ(f.ren, 0.88);
    EXPECT_EQ(f.fDispo, 0.9);
    EXPECT_EQ(f.EmaxPasoDeTiempo, 5000.0);
    ASSERT_NE(f.centralesAguasArriba, nullptr);
    reescrituraEsperada(*c, "pasada_v" + std::to_string(k.version) + "_esperado.txt");
  }
}

// A card whose upstream list reads as nil holds an empty one, so the
// coupling of a step finds no entry rather than no list.
TEST(HidroArchivos, ListaAguasArribaNula) {
  for (const std::string nombre : {"embalse_v170.txt", "pasada_v170.txt"}) {
    SCOPED_TRACE(nombre);
    std::string texto = leerArchivo(nombre);
    const size_t i = texto.find("centralesAguasArriba= <+");
    const std::string fin = "<-TListaCentralesAguasArriba>;\n";
    // Searching from i finds the end of this list and not an earlier one. If the opening was not
    // found, i is npos and so is j, so the check on j covers both searches.
    const size_t j = texto.find(fin, i);
    ASSERT_NE(j, std::string::npos);
    // Cuts from the field's name through the closing tag and its line break, so the NIL line takes
    // the place of the whole list.
    texto.replace(i, j + fin.size() - i, "centralesAguasArriba= NIL;\n");
    // leer needs the plant's type at compile time, so the first letter of the file name picks the
    // branch.
    if (nombre[0] == 'e') {
      auto c = leer<THidroConEmbalse>(texto, nombre);
      ASSERT_NE(c, nullptr);
      const auto& f = fichaDe<TFichaHidroConEmbalse>(*c);
      ASSERT_NE(f.centralesAguasArriba, nullptr);
      EXPECT_EQ(f.centralesAguasArriba->Count(), 0);
    } else {
      auto c = leer<THidroDePasada>(texto, nombre);
      ASSERT_NE(c, nullptr);
      const auto& f = fichaDe<TFichaHidroDePasada>(*c);
      ASSERT_NE(f.centralesAguasArriba, nullptr);
      EXPECT_EQ(f.centralesAguasArriba->Count(), 0);
    }
  }
}

TEST(HidroArchivos, Bombeo) {
  auto c = leer<THidroConBombeo>(leerArchivo("bombeo_v170.txt"), "bombeo_v170.txt");
  ASSERT_NE(c, nullptr);
  const auto& f = fichaDe<TFichaHidroConBombeo>(*c);
  EXPECT_EQ(f.PMaxBombeo, 60.0);
  EXPECT_EQ(f.QMaxBombeo, 80.0);
  EXPECT_EQ(f.renBombeo, 0.85);
  // A field the reservoir's card has too, with the same 7 as in its version 170 row.
  EXPECT_EQ(f.QErogadoMin_Falla, 7.0);
  EXPECT_EQ(c->DescClase(), "Hidroeléctrica con bombeo");
  // The file is already in the current layout.
  reescrituraEsperada(*c, "bombeo_v170.txt");
}

}  // namespace
}  // namespace zelbar::prueba
