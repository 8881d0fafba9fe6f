// The arc with scheduled outages: the state's walk through notice, outage
// and waiting, the decision against the future cost's change, the arc's
// columns in each state, what it offers at nodoB, the decision's reading
// and the cards it refuses.
#include "actors/arcoconsalidaprogramable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "statespace/estados.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {
namespace {

// Nodes A and B, daily steps of one poste; G1 at A (200 MW at 20 USD/MWh),
// G2 at B (200 MW at 60), the demand at B 150 MW; the arc A to B, one line
// of 100 MW, efficiency 1, no toll; the outage's P, D, A and cost as given.
struct DosNodos {
  TSalaPrueba sala{TDAofNReal{24.0}};
  TNodo *A, *B;
  TArcoConSalidaProgramable* L;

  DosNodos(int32_t P, int32_t D, int32_t Ad, NReal costo, int32_t xIni = 0) {
    registrarClasesDeActores();
    A = &sala.agregar(nuevoNodo("A"));
    B = &sala.agregar(nuevoNodo("B"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", B, TDAofNReal{150.0}, TDAofNReal{1.0}, TDAofNReal{5000.0}));
    L = &sala.agregar(arco(P, D, Ad, costo, A, B));
    L->X_Desc_Ini = xIni;
    sala.agregar(std::make_unique<TInyeccionPrueba>("G1", A, 20.0, 200.0));
    sala.agregar(std::make_unique<TInyeccionPrueba>("G2", B, 60.0, 200.0));
  }

  static std::unique_ptr<TArcoConSalidaProgramable> arco(int32_t P, int32_t D, int32_t Ad, NReal costo, TNodo* a,
                                                         TNodo* b) {
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaArcoConSalidaProgramable");
    lpd->Add(ficha(TFecha(0.0), P, D, Ad, costo));
    return std::make_unique<TArcoConSalidaProgramable>(0, "L1", TFecha(0.0), TFecha(0.0),
                                                       lpdUnidades({{TFecha(0.0), 1}}), a, b, std::move(lpd));
  }
  static std::unique_ptr<TFichaArcoConSalidaProgramable> ficha(const TFecha& fecha, int32_t P, int32_t D, int32_t Ad,
                                                               NReal costo) {
    auto f = std::make_unique<TFichaArcoConSalidaProgramable>(0, fecha, nullptr, TDAofNReal{1.0}, TDAofNReal{0.0},
                                                              TDAofNReal{100.0}, 1.0, 0.0);
    f->NPasosDePreAviso = P;
    f->NPasosDeDesconexion = D;
    f->NPasosAntesNuevaProg = Ad;
    f->CostoPorDesconexion = costo;
    return f;
  }

  // Simulation started, with a future cost whose every row is cf(index) at
  // the state's index X_Desc + D + A.
  void iniciar(const std::function<NReal(int32_t)>& cf) {
    sala.preparar(CES_SIMULANDO);
    sala.inicioCronica();
    TAdminEstados& a = crearFuncionDeCostoFuturo(sala);
    for (int32_t s = 0; s < a.constelacion->nEstrellas; ++s)
      for (int32_t k = 0; k < a.nPuntosT; ++k) a.constelacion->setCF(k, s, cf(s));
  }
  int32_t columnas() const { return sala.spx->nc - 1; }
};

// P 2, D 1, A 1 (index X_Desc + 2): an outage saves 1000 USD of future cost
// (index 4 against 2) for a cost of 100, so the free arc programs it. It
// then counts down, is out for D + 1 steps, waits A steps and is free.
TEST(ArcoConSalidaProgramable, RecorreAvisoSalidaYEspera) {
  DosNodos s(2, 1, 1, 100.0);
  s.iniciar([](int32_t i) { return i == 4 ? 0.0 : 1000.0; });
  struct Paso {
    int32_t X;
    bool enServicio;
    NReal cdp;
  };
  const std::vector<Paso> pasos = {{0, true, 100.0}, {2, true, 0.0},  {1, false, 0.0},
                                   {-2, false, 0.0}, {-1, true, 0.0}, {0, true, 100.0}};
  std::map<int32_t, int32_t> columnasPorEstado;
  for (size_t p = 0; p < pasos.size(); ++p) {
    SCOPED_TRACE("paso " + std::to_string(p + 1));
    const TArcoConSalidaProgramable& L = *s.L;
    EXPECT_EQ(L.X_Desc, pasos[p].X);
    EXPECT_EQ(L.enServicio(), pasos[p].enServicio);
    s.sala.simularPaso(static_cast<int32_t>(p + 1));
    EXPECT_NEAR(L.cdp, pasos[p].cdp, 1e-9);
    columnasPorEstado[pasos[p].X] = s.columnas();
    if (pasos[p].enServicio) {
      // Congested: 100 MW at 20 USD/MWh reach B, where the margin is 60.
      EXPECT_NEAR(L.P[0], 100.0, 1e-7);
      EXPECT_NEAR(L.Lambda_P[0], 40.0, 1e-7);
      EXPECT_NEAR(L.cv_Spot[0], 20.0, 1e-7);
    } else {
      EXPECT_EQ(L.P[0], 0.0);
      EXPECT_EQ(L.Lambda_P[0], 0.0);
      EXPECT_EQ(L.cv_Spot[0], 10000.0);
      // B serves its demand alone.
      EXPECT_NEAR(s.B->cmg[0], 60.0, 1e-7);
    }
  }
  // The arc's columns: N + 1 when free, N in service, none out.
  const int32_t sinArco = columnasPorEstado[1];
  EXPECT_EQ(columnasPorEstado[-2], sinArco);
  EXPECT_EQ(columnasPorEstado[0] - sinArco, 2);
  EXPECT_EQ(columnasPorEstado[2] - sinArco, 1);
  EXPECT_EQ(columnasPorEstado[-1] - sinArco, 1);
}

// dCF is the next row's change for the step's move, discounted; the outage
// is programmed exactly when dCF + CostoPorDesconexion < 0. In state 1 the
// published dCF follows the actual move, -(D + A + 1).
TEST(ArcoConSalidaProgramable, ProgramaSoloCuandoElCostoFuturoLoPaga) {
  // Index 4 (state 2) is 1000 cheaper than index 2 (state 0); discount 0.5.
  const auto cf = [](int32_t i) { return i == 4 ? 0.0 : 1000.0 + 10.0 * i; };
  for (const auto& [costo, programa] :
       std::vector<std::pair<NReal, bool>>{{499.0, true}, {509.0, true}, {521.0, false}}) {
    SCOPED_TRACE(costo);
    DosNodos s(2, 1, 1, costo);
    s.sala.descontar(0.5);
    s.iniciar(cf);
    s.sala.simularPaso(1);
    EXPECT_NEAR(s.L->dCF, -0.5 * 1020.0, 1e-9);
    EXPECT_EQ(s.L->Xs, programa ? 2 : 0);
    EXPECT_NEAR(s.L->cdp, programa ? costo : 0.0, 1e-9);
  }
  DosNodos s(2, 1, 1, 0.0, 1);
  s.sala.descontar(0.5);
  s.iniciar(cf);
  s.sala.simularPaso(1);
  // From index 3 to index 0.
  EXPECT_NEAR(s.L->dCF, 0.5 * (1000.0 - 1030.0), 1e-9);
  EXPECT_EQ(s.L->Xs, -2);
  // Another state puts -dCF into the objective's constant, not into cdp.
  DosNodos t(2, 1, 1, 0.0, 2);
  t.sala.descontar(0.5);
  t.iniciar(cf);
  t.sala.simularPaso(1);
  EXPECT_NEAR(t.L->dCF, 0.5 * (1030.0 - 0.0), 1e-9);
  EXPECT_NEAR(t.sala.costoOperativo - t.sala.cdpDelPaso, t.L->dCF, 1e-6);
  EXPECT_EQ(t.L->cdp, 0.0);
}

// With no notice an outage only charges its cost: the state stays free.
TEST(ArcoConSalidaProgramable, SinPreavisoSoloCobra) {
  DosNodos s(0, 1, 0, -10.0);
  s.iniciar([](int32_t) { return 0.0; });
  for (int32_t p = 1; p <= 2; ++p) {
    s.sala.simularPaso(p);
    EXPECT_EQ(s.L->X_Desc, 0);
    EXPECT_EQ(s.L->Xs, 0);
    EXPECT_NEAR(s.L->cdp, -10.0, 1e-9);
    EXPECT_TRUE(s.L->enServicio());
  }
}

// The decision column reads as programmed from 0.8 up.
class Lector : public TLectorSolucion {
 public:
  explicit Lector(int32_t ivarDec, NReal y) : ivarDec_(ivarDec), y_(y) {}
  NReal valorVariable(int32_t k) const override { return k == ivarDec_ ? y_ : 0.0; }
  NReal valorRestriccion(int32_t) const override { return 0.0; }
  NReal costoReducido(int32_t) const override { return 0.0; }
  NReal multiplicadorRestriccion(int32_t) const override { return 0.0; }
  NReal valorObjetivo() const override { return 0.0; }

 private:
  int32_t ivarDec_;
  NReal y_;
};

TEST(ArcoConSalidaProgramable, LaDecisionSeLeeDesde08) {
  DosNodos s(2, 1, 1, 100.0);
  s.iniciar([](int32_t) { return 0.0; });
  s.sala.simularPaso(1);
  ASSERT_EQ(s.L->X_Desc, 0);
  ASSERT_GT(s.L->ivarDec, 0);
  for (const auto& [y, Xs] : std::vector<std::pair<NReal, int32_t>>{{0.0, 0}, {0.79, 0}, {0.8, 2}, {1.0, 2}}) {
    SCOPED_TRACE(y);
    s.L->LeerResultados(Lector(s.L->ivarDec, y), 0);
    EXPECT_EQ(s.L->Xs, Xs);
    EXPECT_NEAR(s.L->cdp, Xs == 2 ? 100.0 : 0.0, 1e-12);
  }
}

TEST(ArcoConSalidaProgramable, RechazaEstadosYFichasFueraDeRango) {
  struct Caso {
    int32_t xIni;
    int32_t D2;  // D of a second card dated 2021-06-01; -1: none
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {3, -1, "\"X_Desc_Ini\" = 3 debe estar entre -2 y 2"},
      {-3, -1, "\"X_Desc_Ini\" = -3 debe estar entre -2 y 2"},
      {0, 2, "ficha del 2021-06-01: \"NPasosDeDesconexion\" = 2 difiere del de la primera ficha (1)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensaje);
    DosNodos s(2, 1, 1, 0.0, c.xIni);
    if (c.D2 >= 0) s.L->lpd->Add(DosNodos::ficha(F(2021, 6, 1), 2, c.D2, 1, 0.0));
    try {
      s.iniciar([](int32_t) { return 0.0; });
      ADD_FAILURE() << "aceptada";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("L1"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mensaje), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelbar::prueba
