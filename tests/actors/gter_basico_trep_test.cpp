// The basic plant whose availability is a state: the repair and failure
// rates and their independent-draw fallback, the state held without a draw,
// the plant down (no power, the payment kept), the power at a star, the
// simulated share of steps up against disp, the start state, reading by
// version and the dump.
#include "actors/gter_basico_trep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "model/carpetas.h"
#include "statespace/estados.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"
#include "tests/actors/termicaprueba.h"

namespace zelbar::prueba {
namespace {

using TPlanta = TGTer_Basico_TRep;
using TFicha = TFichaGTer_Basico_TRep;

TFicha& fichaDe(TPlanta& g) { return *static_cast<TFicha*>(g.lpd->getItem(0)); }

// Weekly steps of one poste, 80 MW of demand; the plant of two units of
// 100 MW at 30 USD/MWh beside a 300 MW plant at 100.
struct TSalaTRep {
  TSalaPrueba sala{TDAofNReal{168.0}};
  TNodo* nodo = nullptr;
  TPlanta* g = nullptr;

  TSalaTRep(NReal disp, NReal tRepHoras) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", nodo, TDAofNReal{80.0}));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_Basico_TRep");
    lpd->Add(std::make_unique<TFicha>(0, TFecha(0.0), nullptr, 100.0, 30.0, disp, tRepHoras));
    g = &sala.agregar(std::make_unique<TPlanta>(0, "G1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), 2}}),
                                                nodo, std::move(lpd)));
    sala.agregar(nuevaTermica("B", nodo, 300.0, 100.0));
  }
  void simular() {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
  }
};

// alfa = H / tRepHoras and beta = alfa·(1/disp - 1) (336 h, 0.9, weekly
// steps: 0.5 and 0.0556); no repair time, a step as long as it, disp 0 or a
// failure probability above 1 draw the state independently (alfa = disp).
TEST(GTerBasicoTRep, Tasas) {
  struct Caso {
    NReal tRep, disp, alfa, beta;
    bool independiente;
  };
  const Caso casos[] = {{336.0, 0.9, 0.5, 0.5 / 0.9 - 0.5, false},
                        {0.0, 0.9, 0.9, 0.1, true},
                        {100.0, 0.9, 0.9, 0.1, true},
                        {336.0, 0.0, 0.0, 1.0, true},
                        {336.0, 0.2, 0.2, 0.8, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tRep) + " h, disp " + std::to_string(c.disp));
    TSalaTRep s(c.disp, c.tRep);
    s.simular();
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.g->alfa, c.alfa, 1e-12);
    EXPECT_NEAR(s.g->beta, c.beta, 1e-12);
    EXPECT_EQ(s.g->sorteoIndependiente, c.independiente);
  }
  EXPECT_NEAR(0.5 / 0.9 - 0.5, 0.0556, 5e-5);
}

// Rates near 1 (tRep 169 h, disp 0.5) move a drawn state almost every
// step; under a forcing or the force-availability setting the draw is 1.1
// and the state holds.
TEST(GTerBasicoTRep, SinSorteoElEstadoNoCambia) {
  for (const int modo : {0, 1, 2}) {
    SCOPED_TRACE(modo);
    TSalaTRep s(0.5, 169.0);
    if (modo == 1) forzar(*s.g, {80.0});
    s.simular();
    if (modo == 2) s.sala.globs->ObligarDisponibilidad_1_Corrida = true;
    int cambios = 0;
    for (int32_t k = 1; k <= 20; ++k) {
      const int32_t antes = s.g->NMaqsDisponibles;
      s.sala.simularPaso(k);
      if (s.g->NMaqsDisponibles != antes) ++cambios;
    }
    if (modo == 0)
      EXPECT_GT(cambios, 10);
    else
      EXPECT_EQ(cambios, 0);
    EXPECT_EQ(s.g->NMaqsDisponibles, modo == 0 ? s.g->NMaqsDisponibles : 1);
  }
}

// Down (a chronicle started uncertain with disp 0 never comes up): the
// columns are counted and empty, no power, the offer at 10000 and the
// availability payment of both units, 200 MW·5 USD/MWh·168 h.
TEST(GTerBasicoTRep, Abajo) {
  TSalaTRep s(0.0, 336.0);
  fichaDe(*s.g).PagoPorDisponibilidad_MWh = 5.0;
  s.sala.globs->ObligarInicioCronicaIncierto_1_Sim = true;
  s.simular();
  EXPECT_EQ(s.g->NMaqsDisponibles, 0);
  s.sala.simularPaso(1);
  EXPECT_NE(s.g->ivar1, 0);
  EXPECT_NE(s.sala.nombreColumna(s.g->ivar1), "G1_P[MW]1");
  EXPECT_EQ(s.g->P[0], 0.0);
  EXPECT_EQ(s.g->Lambda_P[0], 0.0);
  EXPECT_EQ(s.g->cv_Spot[0], cvSpotIndisponible);
  EXPECT_EQ(s.g->cdp, 0.0);
  EXPECT_NEAR(s.g->Ingreso_PorDisponibilidad, 168000.0, 1e-6);
  EXPECT_NEAR(s.sala.costoOperativo, 80.0 * 168.0 * 100.0, 1e-6);
  EXPECT_EQ(s.g->NMaqsDisponibles, 0);
}

// Without uncertainty a chronicle starts up, whatever disp.
TEST(GTerBasicoTRep, EmpiezaArriba) {
  TSalaTRep s(0.0, 336.0);
  s.simular();
  EXPECT_EQ(s.g->NMaqsDisponibles, 1);
  s.sala.simularPaso(1);
  EXPECT_NEAR(s.g->P[0], 80.0, 1e-9);
}

// At a star the power is the state times both units' 100 MW.
TEST(GTerBasicoTRep, PotenciaEnLaEstrella) {
  for (const int32_t estado : {0, 1}) {
    SCOPED_TRACE(estado);
    TSalaTRep s(0.9, 336.0);
    s.sala.globs->SortearOpt = false;
    s.sala.preparar(CES_OPTIMIZANDO);
    TAdminEstados& cf = crearFuncionDeCostoFuturo(s.sala);
    cf.xd[0] = estado;
    s.sala.optimizarPaso(1, 1);
    EXPECT_EQ(s.g->PMáxDisponible, estado * 200.0);
    EXPECT_NEAR(s.g->P[0], estado * 80.0, 1e-9);
    EXPECT_EQ(s.g->NMaqsDisponibles, estado);
    EXPECT_EQ(s.sala.nombreColumna(s.g->ivar1) == "G1_P[MW]1", estado == 1);
  }
}

// alfa 0.5, beta 0.0556: over 40 chronicles of 50 weekly steps, each
// started at the chain's own law, the share of steps up lies within 4
// standard errors of disp 0.9. The chain's steps are correlated by
// l = 1 - alfa - beta, which widens the error by (1 + l) / (1 - l).
TEST(GTerBasicoTRep, ParteDelTiempoArriba) {
  TSalaTRep s(0.9, 336.0);
  s.sala.globs->ObligarInicioCronicaIncierto_1_Sim = true;
  s.simular();
  constexpr int kCronicas = 40, kPasos = 50;
  int arriba = 0;
  for (int c = 0; c < kCronicas; ++c) {
    if (c > 0) s.sala.inicioCronica();
    for (int32_t k = 1; k <= kPasos; ++k) {
      s.sala.simularPaso(k);
      arriba += s.g->NMaqsDisponibles;
    }
  }
  const NReal n = kCronicas * kPasos;
  const NReal l = 1.0 - s.g->alfa - s.g->beta;
  const NReal error = std::sqrt(0.9 * 0.1 / n * (1.0 + l) / (1.0 - l));
  EXPECT_NEAR(arriba / n, 0.9, 4.0 * error);
}

// Before 6 no terminal and no payments (the index is dropped); from 6 all
// keys. Each band rewrites the same.
TEST(GTerBasicoTRep, LecturaPorVersionYVolcado) {
  registrarClasesDeActores();
  const std::string a = "      PMax= 100;\n      cv= 30;\n      indicePreciosPorCombustible= <?.?>;\n";
  const std::string b =
      "      disp= 0.9;\n      HayRestriccionEmaxPasoDeTiempo= 1;\n      EmaxPasoDeTiempo= 900;\n"
      "      tRepHoras= 336;\n";
  for (const int32_t v : {5, 6, 170}) {
    SCOPED_TRACE(v);
    const std::string claves = v < 6 ? a + b
                                     : a + "      bornePreciosPorCombustible= ;\n" + b +
                                           "      PagoPorDisponibilidad_MWh= 4;\n      PagoPorEnergia_MWh= 2;\n";
    std::string escrito;
    auto g =
        leerYReescribir<TPlanta>(textoDeTermica(v, "TGTer_Basico_TRep", "TFichaGTer_Basico_TRep", claves), escrito);
    ASSERT_TRUE(g);
    EXPECT_FALSE(escrito.empty());
    const TFicha& f = fichaDe(*g);
    EXPECT_EQ(f.tRepHoras, 336.0);
    EXPECT_EQ(f.EmaxPasoDeTiempo, 900.0);
    EXPECT_EQ(f.PagoPorDisponibilidad_MWh, v < 6 ? 0.0 : 4.0);
    EXPECT_EQ(f.PagoPorEnergia_MWh, v < 6 ? 0.0 : 2.0);
    EXPECT_EQ(f.InfoAdicional(), "PMáx= 100 MW, cv= 30 USD/MWh, fDisp= 0.9 p.u., tRep= 336 hs");
    EXPECT_EQ(g->DescClase(), "Generador térmico básico con tiempo de reparación");
  }
  TSalaTRep s(0.9, 336.0);
  s.simular();
  s.sala.simularPaso(1);
  std::ostringstream d;
  s.g->Dump(d, '\t');
  EXPECT_NE(d.str().find("\tcv[USD/MWh]= 30.000\n\tPMAx[MW]= 100.000\n\tPMaxDisponible[MW]= 200.000\n"
                         "\tNMaquinasDisponibles= " +
                         std::to_string(s.g->NMaqsDisponibles) +
                         "\n\tdisp= 0.9\n\talfa= 0.5\n\tbeta= 0.0555555555555556\n"
                         "\tHayRestrEMaxPasoDeTiempo= FALSE\n\tEMaxPasoDeTiempo[MW/h]= 0.000\n\n"),
            std::string::npos)
      << d.str();
}

}  // namespace
}  // namespace zelbar::prueba
