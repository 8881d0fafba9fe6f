// The shared reservoir: its geometry against closed forms and quadrature,
// the levels each country sees, the state carried through the grid, the
// partner's energy of a step, the step problem and its read-back, the
// faults that used to put NaN or an infeasible row into a step, and cards
// that must be refused.
#include "actors/hidroconembalsebinacional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "numerics/evaluadorexpresiones.h"
#include "tests/actors/archivosprueba.h"
#include "tests/actors/hidroprueba.h"

namespace zelbar::prueba {
namespace {

using TFicha = TFichaHidroConEmbalseBinacional;
using TCentral = THidroConEmbalseBinacional;

// 10 .. 20 m over the level-volume points given; ren 0.9, one unit of 100 MW
// and 200 m3/s, fDispo 1, tail water at 0 m, hVistaMin 11 m, the partner
// asking socio MW in every hour of the week; no losses, spillway or flood
// control.
std::unique_ptr<TFicha> ficha(const TDAofNReal& V = {0.0, 50.0, 100.0}, NReal socio = 10.0) {
  auto f = std::make_unique<TFicha>(0, F(2020, 1, 1));
  f->hmin = 10.0;
  f->hmax = 20.0;
  f->PuntosCotaVolumen_h = {10.0, 15.0, 20.0};
  f->PuntosCotaVolumen_V = V;
  f->ren = 0.9;
  f->Pmax_Gen = 100.0;
  f->Qmax_Turb = 200.0;
  f->fDispo = 1.0;
  f->hVistaMin = 11.0;
  f->PotenciaParaSocio.assign(168, socio);
  f->cotaControlCrecida_inicio = 21.0;
  f->cotaControlCrecida_pleno = 22.0;
  f->cotaMV0 = 20.0;
  f->cotaMV1 = 22.0;
  f->flg_CalcularEvaporacionDelLago = false;
  f->flg_CalcularFiltracionDelLago = false;
  return f;
}

// One node with a demand and a thermal plant at precio USD/MWh, the inflow
// source and the plant B1, simulating steps of 2021 with the postes given.
struct Sala {
  TSalaPrueba sala;
  TFuenteEscrita fuente{"Aportes"};
  TNodo* nodo = nullptr;
  TCentral* central = nullptr;

  explicit Sala(std::unique_ptr<TFicha> f, NReal hIni = 15.0, const TDAofNReal& durpos = {168.0}, NReal demanda = 150.0,
                int32_t unidades = 1, NReal dEEIni = 0.0, bool manual = false)
      : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nodoPrueba());
    sala.agregar(std::make_unique<TInyeccionPrueba>("T1", nodo, 40.0, 1000.0));
    TDAofNReal PD(durpos.size(), demanda);
    sala.agregar(std::make_unique<TDemandaPrueba>("D1", nodo, PD, TDAofNReal{1.0}, TDAofNReal{5000.0}));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaHidroConEmbalseBinacional");
    lpd->Add(std::move(f));
    auto c = std::make_unique<TCentral>(0, "B1", TFecha(0.0), TFecha(0.0), lpdUnidades({{F(2019, 1, 1), unidades}}),
                                        nodo, std::move(lpd), &fuente, "Q", hIni, dEEIni, 5, 3);
    c->flg_ValorizadoManual = manual;
    central = &sala.agregar(std::move(c));
  }
  // Cards in force and the chronicle started; unless the plant is valued by
  // hand, a future cost whose every row is cf(V, dEEpu).
  void iniciar(
      TEstadoSala estado = CES_SIMULANDO, const std::function<NReal(NReal, NReal)>& cf = [](NReal v, NReal x) {
        return 500.0 * (100.0 - v) + 1000.0 * (1.0 - x);
      }) {
    fuente.PrepararMemoria(nullptr, sala.globs.get());
    sala.preparar(estado);
    sala.inicioCronica();
    if (central->flg_ValorizadoManual) return;
    TAdminEstados& a = crearFuncionDeCostoFuturo(sala);
    for (int32_t s = 0; s < a.constelacion->nEstrellas; ++s) {
      a.SetEstrella(s);
      a.SetXsDesdeEstrella();
      for (int32_t k = 0; k < a.nPuntosT; ++k) a.constelacion->setCF(k, s, cf(a.xr[0], a.xr[1]));
    }
  }
};

// The reader of a solution the test writes: column k holds x[k].
class TLectorFijo : public TLectorSolucion {
 public:
  std::vector<NReal> x = std::vector<NReal>(64, 0.0);
  NReal valorVariable(int32_t k) const override { return x[static_cast<size_t>(k)]; }
  NReal valorRestriccion(int32_t) const override { return 0.0; }
  NReal costoReducido(int32_t) const override { return 0.0; }
  NReal multiplicadorRestriccion(int32_t) const override { return 0.0; }
  NReal valorObjetivo() const override { return 0.0; }
};

// E(h) by Simpson's rule over 2000 intervals of the integrand
// c1 1e6 (z - t)(a + 2 b z), the head times the lake's area.
NReal energiaPorCuadratura(const TCentral& c, NReal h) {
  const NReal c1 = static_cast<NReal>(c.c1), t = c.tDescarga, z1 = h - 10.0;
  auto g = [&](NReal z) { return c1 * 1e6 * (z - t) * (c.a + 2.0 * c.b * z); };
  const int n = 2000;
  const NReal dz = z1 / n;
  NReal s = g(0.0) + g(z1);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * g(i * dz);
  return s * dz / 3.0;
}

TEST(BinacionalGeometria, EnergiaPendienteYTablaContraFormasCerradas) {
  struct Caso {
    const char* nombre;
    TDAofNReal V;
    bool cuadratico;
  };
  const Caso casos[] = {
      {"cuadratica", {0.0, 40.0, 100.0}, true},
      {"lineal", {0.0, 50.0, 100.0}, false},
      // b = 4e-10 Hm3/m2: the textbook root of the level loses every digit.
      {"casi lineal", {0.0, 50.0 - 1e-8, 100.0}, true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    Sala s(ficha(k.V));
    s.iniciar(CES_SIMULANDO);
    const TCentral& c = *s.central;
    ASSERT_EQ(c.cuadratico, k.cuadratico);
    EXPECT_NEAR(static_cast<NReal>(c.c1), 0.9 * 9.8 / 3.6e6, 1e-18);
    for (NReal h : {10.5, 13.0, 17.25, 20.0}) {
      SCOPED_TRACE(h);
      const NReal E = c.energiaDeCota(h);
      EXPECT_NEAR(E, energiaPorCuadratura(c, h), 1e-9 * std::fabs(E) + 1e-9);
      EXPECT_NEAR(c.cotaDeVolumen(c.volumenDeCota(h)), h, 1e-9);
      // dE/dV against a central difference of E(h(V)).
      const NReal v = c.volumenDeCota(h), dv = 1e-4;
      const NReal fd = (c.energiaDeCota(c.cotaDeVolumen(v + dv)) - c.energiaDeCota(c.cotaDeVolumen(v - dv))) / (2 * dv);
      EXPECT_NEAR(c.dEdV(v), fd, 1e-6 * std::fabs(fd));
      // The table inverts E within one level step plus the bisection's.
      if (h >= 11.0) {
        EXPECT_NEAR(c.cotaDeEnergia(E), h, 2.0 * 10.0 / 1999.0);
      }
    }
    // Its ends, and the linear extension past them.
    const auto& T = *c.tabla;
    ASSERT_EQ(T.size(), 2000u);
    EXPECT_EQ(T[0], 11.0);
    const NReal tolCota = 10.0 / 1999.0;
    EXPECT_LT(c.energiaDeCota(c.htop - tolCota), c.Etop);
    EXPECT_GT(c.energiaDeCota(c.htop + tolCota), c.Etop);
    const NReal paso = c.pasoTabla();
    EXPECT_DOUBLE_EQ(c.cotaDeEnergia(c.Etop + 10.0 * paso), T[1999] + 10.0 * (T[1999] - T[1998]));
    EXPECT_DOUBLE_EQ(c.cotaDeEnergia(c.Emin - 10.0 * paso), T[0] - 10.0 * (T[1] - T[0]));
    EXPECT_EQ(c.cotaDeEnergia(c.Emin + 0.4 * paso), T[0]);
    EXPECT_EQ(c.cotaDeEnergia(c.Emin + 0.6 * paso), T[1]);
  }
}

TEST(BinacionalGeometria, LaLineaRectaYElVertice) {
  Sala s(ficha());
  s.iniciar(CES_SIMULANDO);
  const TCentral& c = *s.central;
  // 10 Hm3/m: h = (V - Vmin) / a + hmin.
  EXPECT_NEAR(c.a, 10.0, 1e-9);
  EXPECT_NEAR(c.cotaDeVolumen(37.0), 13.7, 1e-9);
  // A parabola asked for a volume below its vertex answers the vertex.
  Sala q(ficha({0.0, 40.0, 100.0}));
  q.iniciar(CES_SIMULANDO);
  const TCentral& p = *q.central;
  const NReal vertice = 10.0 - p.a / (2.0 * p.b);
  EXPECT_NEAR(p.cotaDeVolumen(p.Vmin - 1e6), vertice, 1e-12);
}

TEST(BinacionalEstado, NivelesVistosCuentaYFuncionRegistrada) {
  Sala s(ficha());
  s.iniciar(CES_SIMULANDO);
  TCentral& c = *s.central;
  const NReal paso = c.pasoTabla();
  NReal hl = 0.0, hs = 0.0;
  // Up to one table step both countries see the real level.
  c.CotasVistas(paso, 15.0, hl, hs);
  EXPECT_EQ(hl, 15.0);
  EXPECT_EQ(hs, 15.0);
  // Beyond it the home country sees more water and the partner less.
  c.CotasVistas(300.0 * paso, 15.0, hl, hs);
  EXPECT_GT(hl, 15.0);
  EXPECT_LT(hs, 15.0);
  // Within half a table step and the bisection's level tolerance.
  EXPECT_NEAR(c.energiaDeCota(hl) - c.energiaDeCota(15.0), 300.0 * paso, 2.0 * paso);
  EXPECT_NEAR(c.energiaDeCota(15.0) - c.energiaDeCota(hs), 300.0 * paso, 2.0 * paso);
  // The account in p.u.: 0.5 at DEE 0, clamped, and finite at the bottom
  // of the energy scale.
  EXPECT_EQ(c.cuentaPU(0.0, 123.0), 0.5);
  EXPECT_EQ(c.cuentaPU(1e12, 123.0), 1.0);
  EXPECT_EQ(c.cuentaPU(-1e12, 123.0), 0.0);
  EXPECT_NEAR(c.cuentaPU(0.5 * paso, 0.0), 0.75, 1e-12);
  // The catalogue function: dEEpu 0.5 gives half the volume.
  EXPECT_NEAR(c.volumenVistoLocal(0.5, 37.0), 18.5, 1e-12);
  TEvaluadorExpresionesSimples ev(true);
  c.RegistrarFunciones(ev);
  ASSERT_EQ(ev.funcionesDeUsuario.size(), 1u);
  EXPECT_EQ(ev.funcionesDeUsuario[0]->nombre, "DEEpu_y_V_to_VOLvisto_Local");
  // A second plant registering it is refused, naming both.
  const std::string m = mensajeDe([&] { c.RegistrarFunciones(ev); });
  EXPECT_NE(m.find("B1"), std::string::npos) << m;
  EXPECT_NE(m.find("ya registró"), std::string::npos) << m;
}

TEST(BinacionalEstado, PosicionarYExportarDevuelvenElPunto) {
  Sala s(ficha());
  s.iniciar(CES_OPTIMIZANDO);
  TCentral& c = *s.central;
  TAdminEstados& cf = *s.sala.globs->adminEstados;
  ASSERT_EQ(cf.defsContinuas[0]->nombre, "B1_Vol");
  ASSERT_EQ(cf.defsContinuas[1]->nombre, "B1_dEE");
  EXPECT_EQ(cf.defsContinuas[1]->NPuntos, 3);
  for (const auto& [v, x] : {std::pair{30.0, 0.5}, std::pair{80.0, 0.9}, std::pair{0.0, 0.1}}) {
    SCOPED_TRACE(v);
    cf.xr[0] = v;
    cf.xr[1] = x;
    c.PosicionarseEnEstrellita();
    EXPECT_NEAR(c.Vol, v, 1e-12);
    if (x == 0.5) {
      EXPECT_EQ(c.DEE, 0.0);
    }
    cf.xr[0] = cf.xr[1] = -7.0;
    c.ExportarEstado(false);
    EXPECT_NEAR(cf.xr[0], v, 1e-12);
    EXPECT_NEAR(cf.xr[1], x, 1e-12);
  }
}

// The partner's hours of a step starting at `inicio`: profile value w at
// week hour w.
NReal potenciaSocioDelPaso(const TFecha& inicio, NReal horas) {
  auto f = ficha();
  for (size_t w = 0; w < 168; ++w) f->PotenciaParaSocio[w] = static_cast<NReal>(w);
  f->Pmax_Gen = 1e4;
  Sala s(std::move(f), 18.0, {horas}, 150.0);
  s.sala.globs->fechaIniSim = inicio;
  s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  s.iniciar(CES_SIMULANDO);
  s.sala.simularPaso(1);
  return s.central->ESocioPedido[0];
}

TEST(BinacionalSocio, HoraDeLaSemanaYSuVuelta) {
  // A day from Monday 0:00 reads hours 24 .. 47: 35.5 MW on average.
  EXPECT_NEAR(potenciaSocioDelPaso(F(2021, 1, 4), 24.0), 35.5, 1e-12);
  // 720 h from Friday 0:00 (hour 120): four whole weeks and hours 120 ..
  // 167 again, 63000 MWh.
  EXPECT_NEAR(potenciaSocioDelPaso(F(2021, 1, 1), 720.0), 63000.0 / 720.0, 1e-9);
}

TEST(BinacionalSocio, ComprasRecorteYCotasDeLaPrimeraPasada) {
  // The partner asks 150 MW of a plant that can give less, plus purchases
  // of 20 MW, from a lake whose energy covers its share.
  Sala s(ficha({0.0, 5000.0, 10000.0}, 150.0), 18.0);
  TFuenteEscrita compras("Compras", "C");
  compras.durPasoDeSorteoEnHoras = 1;
  s.central->fuenteDeComprasDelSocio = &compras;
  s.central->nombreBorne_fuenteDeComprasDelSocio = "C";
  s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  s.iniciar(CES_SIMULANDO);
  TCentral& c = *s.central;
  ASSERT_EQ(c.comprasSocio.size(), 168u);
  std::fill(c.comprasSocio.begin(), c.comprasSocio.end(), 20.0);
  s.sala.simularPaso(1);
  EXPECT_NEAR(c.ESocioPedido[0], 170.0, 1e-12);
  EXPECT_NEAR(c.P_Socio_despachada[0], c.Pmax_Central, 1e-9);
  EXPECT_NEAR(c.P_Socio_recortada[0], 170.0 - c.Pmax_Central, 1e-9);
  EXPECT_NEAR(c.Plow[0], c.Pmax_Central, 1e-9);
  EXPECT_NEAR(c.P[0], c.Pmax_Central, 1e-6);
  EXPECT_NEAR(c.P_Local_despachada[0], 0.0, 1e-6);

  // A partner of 10 MW: the first pass's bounds.
  Sala t(ficha(), 18.0);
  t.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  static_cast<TFicha*>(t.central->lpd->getItem(0))->QTMinLocal = 50.0;
  t.iniciar(CES_SIMULANDO);
  t.sala.simularPaso(1);
  const TCentral& d = *t.central;
  const NReal pmin = std::min(50.0 * 3600.0 * d.ce, d.Pmax_Central - 10.0);
  EXPECT_NEAR(d.PLocalMin[0], pmin, 1e-9);
  EXPECT_NEAR(d.Plow[0], std::min(d.Pmax_Central, 10.0 + pmin), 1e-9);
  EXPECT_NEAR(d.Phigh[0], std::min(d.Pmax_Central, 10.0 + 0.5 * d.Pmax_Central), 1e-9);
  EXPECT_GE(d.P[0], d.Plow[0] - 1e-7);
  EXPECT_LE(d.P[0], d.Phigh[0] + 1e-7);

  // A home minimum above half the plant: the lower bound passes the upper
  // one of the formula, which is raised to it (the step stays feasible).
  Sala u(ficha(), 18.0);
  u.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  static_cast<TFicha*>(u.central->lpd->getItem(0))->QTMinLocal = 1e4;
  u.iniciar(CES_SIMULANDO);
  u.sala.simularPaso(1);
  const TCentral& e = *u.central;
  EXPECT_NEAR(e.Plow[0], e.Pmax_Central, 1e-9);
  EXPECT_EQ(e.Phigh[0], e.Plow[0]);
  EXPECT_NEAR(e.P[0], e.Pmax_Central, 1e-6);
}

TEST(BinacionalPaso, CuentaYVertimientoAlLeer) {
  Sala s(ficha(), 18.0);
  s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
  s.iniciar(CES_SIMULANDO);
  s.sala.simularPaso(1);
  TCentral& c = *s.central;
  TLectorFijo x;
  // E_Socio 100 MWh and E_Local 60 MWh, no spill: the account is 40 MWh.
  c.DEE = 0.0;
  c.P_Socio_despachada[0] = 100.0 / 168.0;
  x.x[static_cast<size_t>(c.c0)] = 160.0 / 168.0;
  c.LeerResultados(x, 0);
  EXPECT_NEAR(c.DEEFin, 40.0, 1e-9);
  // A spill of 2 Hm3 at 0.0001 MWh/m3 (200 MWh) counts against whoever is
  // ahead, down to 0.
  struct Caso {
    NReal dee, fin;
  };
  for (const Caso k : {Caso{150.0, 0.0}, Caso{-500.0, -300.0}, Caso{0.0, 0.0}}) {
    SCOPED_TRACE(k.dee);
    c.DEE = k.dee;
    c.ce = 1e-4;
    c.P_Socio_despachada[0] = 0.0;
    x.x[static_cast<size_t>(c.c0)] = 0.0;
    x.x[static_cast<size_t>(c.kV)] = 2.0;
    c.LeerResultados(x, 0);
    EXPECT_NEAR(c.DEEFin, k.fin, 1e-9);
    EXPECT_NEAR(c.Vertimiento, 2.0, 0.0);
  }
}

TEST(BinacionalPaso, ColumnasYFilasConYSinQminPorPoste) {
  for (const bool porPoste : {false, true}) {
    SCOPED_TRACE(porPoste);
    auto f = ficha();
    f->ImponerQminPorPoste = porPoste;
    f->HayRestriccionQTmin = true;
    f->QTmin = 50.0;
    Sala s(std::move(f), 18.0, {68.0, 100.0}, 150.0);
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
    s.iniciar(CES_SIMULANDO);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    ASSERT_TRUE(c.hayQmin);
    std::string n;
    ASSERT_TRUE(c.NombreVariable(c.c0 + 1, n));
    EXPECT_EQ(n, "B1_P[MW]2");
    ASSERT_TRUE(c.NombreVariable(c.c0 + 2, n));
    EXPECT_EQ(n, porPoste ? "B1_Vertimiento[Hm3]1" : "B1_Vertimiento[Hm3]");
    EXPECT_EQ(c.kX - c.c0, porPoste ? 4 : 3);  // 2N or N + 1 columns before the end volume
    ASSERT_TRUE(c.NombreRestriccion(c.r0, n));
    EXPECT_EQ(n, "B1_VOL>=0_1");
    ASSERT_TRUE(c.NombreRestriccion(c.r0 + 1, n));
    EXPECT_EQ(n, "B1hvista_local > hv_min_1");
    const int32_t filas = porPoste ? 2 : 1;
    ASSERT_TRUE(c.NombreRestriccion(c.iresQmin + filas - 1, n));
    EXPECT_EQ(n, "B1_res-QTMin_" + std::to_string(filas));
    EXPECT_FALSE(c.NombreRestriccion(c.iresQmin + filas, n) && n.find("QTMin") != std::string::npos);
    // The minimum release holds in the dispatch.
    EXPECT_GE(c.VErogado, c.Vrel - 1e-7);
  }
}

// Over a chronicle the volume and the account follow their balances to
// 1e-9, and every value the step publishes is finite.
TEST(BinacionalPaso, BalancesDelAguaYDeLaCuentaEnCadaPaso) {
  auto f = ficha({0.0, 40.0, 100.0}, 30.0);
  Sala s(std::move(f), 16.0, {40.0, 128.0}, 120.0);
  s.iniciar(CES_SIMULANDO);
  TCentral& c = *s.central;
  for (int32_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    s.fuente.fijar(k % 3 == 0 ? 400.0 : 20.0);
    const NReal V0 = c.Vol, D0 = c.DEE;
    s.sala.simularPaso(k);
    const NReal S = s.sala.globs->segundosDelPaso;
    EXPECT_NEAR(c.Vol, V0 + S * 1e-6 * (c.QAportesP - c.QTurbinado - c.QVertido), 1e-9);
    NReal eSocio = 0.0;
    for (size_t i = 0; i < 2; ++i) eSocio += c.P_Socio_despachada[i] * s.sala.globs->durpos[i];
    if (c.Vertimiento <= 0.1) {
      EXPECT_NEAR(c.DEE, D0 + 2.0 * eSocio - c.E, 1e-6);
    }
    for (NReal v : {c.CV_aguaDec, c.CV_aguaInc, c.CV_DEE_Dec, c.CV_DEE_Inc, c.h_vistaLocal, c.h_vistaSocio})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(c.CV_aguaDec, 0.01);
  }
}

TEST(BinacionalValor, ManualYObjetivoUnaVezPorPaso) {
  for (const int32_t pasadas : {1, 2, 5}) {
    SCOPED_TRACE(pasadas);
    auto f = ficha();
    f->cv_USD_MWh_ValorizadoManual = 20.0;
    f->hObjetivo = 19.0;
    f->cva_delta = 50.0;
    f->flg_controlCotaObjetivoInferior = true;
    Sala s(std::move(f), 15.0, {168.0}, 150.0, 1, 0.0, true);
    s.sala.descontar(0.99);
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = pasadas;
    s.iniciar(CES_SIMULANDO);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    EXPECT_NEAR(c.CV_aguaInc, 19.8, 1e-12);
    EXPECT_NEAR(c.CV_DEE_Inc, 19.8, 1e-12);
    EXPECT_NEAR(c.CV_DEE_Dec, 19.8, 1e-12);
    // Below its target the home country's water is worth cva_delta more,
    // once, whatever the passes.
    EXPECT_NEAR(c.CV_aguaDec, 19.8 + 50.0, 1e-12);
  }
}

// The end state is valued with the next row over the pass's reach: cheap
// water runs to the upper bounds, dear water or a dear account keeps the
// plant at its lower bounds (the thermal costs 40 USD/MWh; 1 Hm3 gives about
// 44 MWh at this head).
TEST(BinacionalValor, ElEstadoFinalSeValoraConLaFilaSiguiente) {
  struct Caso {
    const char* nombre;
    std::function<NReal(NReal, NReal)> cf;
    bool alTope;
  };
  const Caso casos[] = {
      {"agua barata", [](NReal v, NReal) { return 100.0 * (100.0 - v); }, true},
      {"agua cara", [](NReal v, NReal) { return 1e5 * (100.0 - v); }, false},
      {"cuenta cara", [](NReal v, NReal x) { return 100.0 * (100.0 - v) + 1e7 * (1.0 - x); }, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    Sala s(ficha(), 18.0, {168.0}, 150.0);
    s.sala.globs->NMAX_ITERACIONESDELPASO_SIM = 1;
    s.iniciar(CES_SIMULANDO, k.cf);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    ASSERT_TRUE(c.puedeGenerar);
    ASSERT_LT(c.Plow[0] + 1.0, c.Phigh[0]);
    EXPECT_NEAR(c.P[0], k.alTope ? c.Phigh[0] : c.Plow[0], 1e-6);
    EXPECT_GT(c.valorV.nT, 0);
    EXPECT_GT(c.valorX.nT, 0);
  }
}

TEST(BinacionalArreglos, SinUnidadesEnElFondoYConElSocioSolo) {
  {
    SCOPED_TRACE("sin unidades");
    Sala s(ficha(), 18.0, {168.0}, 150.0, 0);
    s.iniciar(CES_SIMULANDO);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    EXPECT_FALSE(c.puedeGenerar);
    EXPECT_EQ(c.P[0], 0.0);
    EXPECT_EQ(c.P_Socio_recortada[0], 10.0);
    EXPECT_EQ(c.cv_Spot[0], 10000.0);
    EXPECT_TRUE(std::isfinite(c.Vol));
  }
  {
    SCOPED_TRACE("en hVistaMin");
    Sala s(ficha(), 11.0);
    s.iniciar(CES_SIMULANDO);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    EXPECT_TRUE(std::isfinite(c.DEE));
    EXPECT_TRUE(std::isfinite(c.CV_DEE_Dec));
    EXPECT_TRUE(std::isfinite(c.Vol));
  }
  {
    // The home country owes the partner more than all the stored energy:
    // row r0 + 1 keeps the partner's energy, which the lower bounds impose.
    SCOPED_TRACE("el socio solo");
    Sala s(ficha(), 18.0, {168.0}, 150.0, 1, -1e9);
    s.iniciar(CES_SIMULANDO);
    s.sala.simularPaso(1);
    const TCentral& c = *s.central;
    EXPECT_NEAR(c.tFilaVista, c.P_Socio_despachada[0] * 168.0, 1e-6);
    EXPECT_GT(c.P_Socio_despachada[0], 0.0);
    EXPECT_NEAR(c.P[0], c.P_Socio_despachada[0], 1e-6);
  }
}

TEST(BinacionalFichas, DatosQueSeRechazan) {
  struct Caso {
    const char* nombre;
    std::function<void(TFicha&)> cambio;
    const char* texto;
  };
  const Caso casos[] = {
      {"hVistaMin", [](TFicha& f) { f.hVistaMin = 20.0; }, "\"hVistaMin\""},
      {"perfil corto", [](TFicha& f) { f.PotenciaParaSocio.assign(100, 1.0); }, "\"PotenciaParaSocio\""},
      {"área decreciente",
       [](TFicha& f) {
         f.PuntosCotaVolumen_V = {0.0, 70.0, 100.0};
       },
       "el área decrece"},
      {"volumen que se anula",
       [](TFicha& f) {
         f.PuntosCotaVolumen_V = {0.0, 1.0, 100.0};
       },
       "el volumen parece anularse"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    auto f = ficha();
    k.cambio(*f);
    Sala s(std::move(f));
    const std::string m = mensajeDe([&] { s.iniciar(CES_SIMULANDO); });
    EXPECT_NE(m.find(k.texto), std::string::npos) << m;
    EXPECT_NE(m.find("B1"), std::string::npos) << m;
  }
  {
    SCOPED_TRACE("sin fuente de aportes");
    Sala s(ficha());
    s.central->fuenteDeAportes = nullptr;
    const std::string m = mensajeDe([&] { s.iniciar(CES_SIMULANDO); });
    EXPECT_NE(m.find("\"fuenteDeAportes\""), std::string::npos) << m;
  }
  {
    SCOPED_TRACE("compras que no son horarias");
    Sala s(ficha());
    TFuenteEscrita compras("Compras", "C");
    compras.durPasoDeSorteoEnHoras = 24;
    s.central->fuenteDeComprasDelSocio = &compras;
    s.central->nombreBorne_fuenteDeComprasDelSocio = "C";
    const std::string m = mensajeDe([&] { s.iniciar(CES_SIMULANDO); });
    EXPECT_NE(m.find("paso de sorteo = 1h"), std::string::npos) << m;
    EXPECT_NE(m.find("Compras con paso de sorteo = 24"), std::string::npos) << m;
  }
}

// A card whose geometry is refused when it comes into force leaves the
// previous card in force, with its geometry and table.
TEST(BinacionalFichas, UnaFichaRechazadaDejaLaAnteriorEnVigor) {
  Sala s(ficha());
  s.iniciar(CES_SIMULANDO);
  TCentral& c = *s.central;
  TFicha* buena = c.fichaActiva;
  const NReal a = c.a, Etop = c.Etop;
  const auto* tabla = c.tabla;
  auto mala = ficha({0.0, 70.0, 100.0});
  mala->hmin = 5.0;
  c.fichaActiva = mala.get();
  const std::string m = mensajeDe([&] { c.cambioFichaPD(); });
  EXPECT_NE(m.find("el área decrece"), std::string::npos) << m;
  EXPECT_EQ(c.fichaActiva, buena);
  EXPECT_EQ(c.a, a);
  EXPECT_EQ(c.b, 0.0);
  EXPECT_EQ(c.Etop, Etop);
  EXPECT_EQ(c.tabla, tabla);
  EXPECT_NEAR(c.cotaDeVolumen(37.0), 13.7, 1e-9);
}

// Files of older versions get the defaults of the keys they lack, and every
// version rewrites in the current layout as its golden file says.
TEST(BinacionalArchivos, PorVersion) {
  static const TArchivosDeActores archivos("hidro", "Aportes");
  struct Caso {
    int32_t version;
    NReal QEPleno, QTMinLocal, QEMedio, cotaMedia, h0;
    bool porCota, compras;
  };
  const Caso casos[] = {
      {134, 53820.0, 300.0, 26910.0, 21.0, 35.5, true, false}, {139, 800.0, 250.0, 400.0, 21.0, 30.0, true, false},
      {140, 800.0, 250.0, 400.0, 21.0, 30.0, true, true},      {141, 800.0, 250.0, 300.0, 21.5, 30.0, false, true},
      {170, 800.0, 250.0, 300.0, 21.5, 30.0, false, true},
  };
  for (const Caso& k : casos) {
    const std::string nombre = "binacional_v" + std::to_string(k.version) + ".txt";
    SCOPED_TRACE(nombre);
    auto c = archivos.leer<TCentral>(archivos.leerArchivo(nombre), nombre);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nombre, "B1");
    EXPECT_EQ(c->NDiscH, 5);
    EXPECT_EQ(c->nDiscDE, 3);
    EXPECT_EQ(c->iBorneCompras, -1);
    EXPECT_EQ(c->fuenteDeComprasDelSocio != nullptr, k.compras);
    EXPECT_EQ(c->lpd->propietario, c.get());
    ASSERT_EQ(c->lpd->Count(), 1);
    const auto& f = *static_cast<const TFicha*>(c->lpd->getItem(0));
    EXPECT_EQ(f.QE_ControlDeCrecidaAPleno, k.QEPleno);
    EXPECT_EQ(f.QTMinLocal, k.QTMinLocal);
    EXPECT_EQ(f.QE_ControlDeCrecidaMedio, k.QEMedio);
    EXPECT_NEAR(f.cotaControlCrecida_Medio, k.cotaMedia, 1e-9);
    EXPECT_EQ(f.flg_ControlCrecidaPorCota, k.porCota);
    ASSERT_EQ(f.PuntosControlCrecidaPorCotaYAportes_h.size(), 3u);
    EXPECT_EQ(f.PuntosControlCrecidaPorCotaYAportes_h[0], k.h0);
    EXPECT_EQ(f.flg_ControlCrecidaPOrCotaYAportes, k.version >= 135);
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, 4.0);
    ASSERT_NE(f.centralesAguasArriba, nullptr);
    const std::string esperado = "binacional_v" + std::to_string(k.version) + "_esperado.txt";
    archivos.reescrituraEsperada(*c, esperado);
  }
}

}  // namespace
}  // namespace zelbar::prueba
