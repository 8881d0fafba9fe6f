// The plant of one machine with start and stop costs: each switch priced
// against the hand objective (the stop's or the start's branch solved with A
// fixed), the hysteresis hours and their penalty, the energy payment, a
// running machine failing while optimising, the chronicle's end lines,
// reading by version and the refusal of bad cards.
#include "actors/gter_arranqueparada.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/carpetas.h"
#include "numerics/mipsimplex.h"
#include "statespace/estados.h"
#include "tests/actors/hidroprueba.h"
#include "tests/actors/salaprueba.h"
#include "tests/actors/termicaprueba.h"
#include "tests/soporte/enumeracionentera.h"

namespace zelbar::prueba {
namespace {

using TPlanta = TGTer_ArranqueParada;
using TFicha = TFichaGTer_ArranqueParada;

TFicha& fichaDe(TPlanta& g) { return *static_cast<TFicha*>(g.lpd->getItem(0)); }

// The problem's optimum (minus, a cost) with its only integer at v.
NReal costoConA(const TMIPSimplex& mip, int32_t v) {
  auto lp = TSimplex::CreateCopia(mip);
  lp->set_variableFija(mip.enteras[0], v);
  if (v == 0)
    for (const TFichaAcopleVEntera& a : mip.acoples[0])
      if (a.VarAcoplada > 0) lp->set_variableFija(a.VarAcoplada, 0.0);
  EXPECT_EQ(lp->resolver(), TCodigoSimplex::Optimo);
  return -lp->valorObjetivo();
}

// PMin 50, PMax 100, cv_min 40 (c0 = 2000 USD/h), cv 30, start 1000, stop
// 500, beside a 300 MW plant at 100 USD/MWh, with demand D in every poste.
// With 80 MW in postes of 4 and 20 h the running machine costs 48000 +
// 30·30·24 = 69600 USD, the other plant alone 192000.
struct TSalaMaquina {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;
  TPlanta* g = nullptr;

  explicit TSalaMaquina(bool encendida, const TDAofNReal& durpos = {4.0, 20.0}, NReal D = 80.0) : sala(durpos) {
    registrarClasesDeActores();
    nodo = &sala.agregar(nuevoNodo("N1"));
    sala.agregar(std::make_unique<TDemandaPrueba>("D", nodo, TDAofNReal(durpos.size(), D)));
    auto lpd = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaGTer_ArranqueParada");
    lpd->Add(std::make_unique<TFicha>(0, TFecha(0.0), nullptr, 50.0, 100.0, 40.0, 30.0, 1000.0, 500.0));
    g = &sala.agregar(std::make_unique<TPlanta>(0, "G1", TFecha(0.0), TFecha(0.0), lpdUnidades({{TFecha(0.0), 1}}),
                                                nodo, std::move(lpd), encendida, TFecha(0.0)));
    sala.agregar(nuevaTermica("B", nodo, 300.0, 100.0));
  }
  // Run in estado, discounted by 0.5 a step, the future cost at every row
  // := V[v] at state v.
  TAdminEstados& iniciar(const TDAofNReal& V, TEstadoSala estado = CES_SIMULANDO) {
    sala.descontar(0.5);
    sala.preparar(estado);
    if (estado == CES_SIMULANDO) sala.inicioCronica();
    TAdminEstados& cf = crearFuncionDeCostoFuturo(sala);
    for (int32_t s = 0; s < cf.constelacion->nEstrellas; ++s)
      for (int32_t k = 0; k < cf.nPuntosT; ++k) cf.constelacion->setCF(k, s, V[static_cast<size_t>(s)]);
    return cf;
  }
};

// dCF = 0.5·(V[moved] - V[now]). Running with V = {400, 0}: dCF 200, a stop
// costs 500 + 200 = 700 more than the other plant's 192000; stopped with
// V = {0, 400}: a start costs 1000 + 200 on the machine's 69600. The LP takes
// the cheaper branch; the step's cost holds the start or stop, never dCF.
// With 8 hours on to serve (the last switch 5 h before the start, so 3 h
// are left) a stop costs the penalty too.
TEST(GTerArranqueParada, CostosDeConmutar) {
  struct Caso {
    const char* que;
    bool encendida;
    TDAofNReal V;
    NReal penalidad;
    NReal dCF, costoA0, costoA1;
    int32_t A;
    NReal cdp, horas;
  };
  const Caso casos[] = {
      {"encendida", true, {400, 0}, 0, 200.0, 192700.0, 69600.0, 1, 69600.0, 0.0},
      {"para", true, {0, 300000}, 0, -150000.0, 42500.0, 69600.0, 0, 500.0, 6.0},
      {"apagada", false, {0, 400}, 0, 200.0, 192000.0, 70800.0, 1, 70600.0, 8.0},
      {"sigue apagada", false, {0, 300000}, 0, 150000.0, 192000.0, 220600.0, 0, 0.0, 0.0},
      {"penalidad", true, {0, 300000}, 1e6, 850000.0, 1042500.0, 69600.0, 1, 69600.0, 0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaMaquina s(c.encendida);
    TPlanta& g = *s.g;
    TFicha& f = fichaDe(g);
    f.MinHorasON = 8;
    f.MinHorasOFF = 6;
    f.PenalidadONOFF = c.penalidad;
    g.FechaCambioEstado_ini = TFecha::CreateDesdeFechaMasHoras(s.sala.globs->fechaIniSim, -5.0);
    s.iniciar(c.V);
    EXPECT_EQ(g.X_HorasHisteresisAP, c.encendida ? 3.0 : 1.0);
    s.sala.simularPaso(1);
    EXPECT_NEAR(g.dCF, c.dCF, 1e-6);
    EXPECT_NEAR(costoConA(*s.sala.spx, 0), c.costoA0, 1e-6);
    EXPECT_NEAR(costoConA(*s.sala.spx, 1), c.costoA1, 1e-6);
    EXPECT_NEAR(s.sala.costoOperativo, std::min(c.costoA0, c.costoA1), 1e-6);
    EXPECT_NEAR(-pruebas::optimoPorEnumeracion(*s.sala.spx), s.sala.costoOperativo, 1e-6);
    EXPECT_EQ(g.X_NMaquinasDespachadas, c.A);
    EXPECT_NEAR(g.cdp, c.cdp, 1e-6);
    // Hours left after the step: a switch restarts them; else 24 fewer.
    EXPECT_EQ(g.X_HorasHisteresisAP, c.horas);
    EXPECT_NEAR(g.P[0], c.A ? 80.0 : 0.0, 1e-6);
  }
}

// MinHorasOFF 12 over 24-hour steps: the step after a stop sees 12 hours
// (and the penalty on a start), the one after it none.
TEST(GTerArranqueParada, HisteresisDeUnPaso) {
  TSalaMaquina s(true, {24.0}, 80.0);
  TFicha& f = fichaDe(*s.g);
  f.MinHorasOFF = 12;
  f.PenalidadONOFF = 1000.0;
  s.iniciar({0, 300000});
  s.sala.simularPaso(1);
  EXPECT_EQ(s.g->X_NMaquinasDespachadas, 0);
  EXPECT_EQ(s.g->X_HorasHisteresisAP, 12.0);
  s.sala.simularPaso(2);
  EXPECT_NEAR(s.g->dCF, 150000.0 + 1000.0, 1e-6);
  EXPECT_EQ(s.g->X_HorasHisteresisAP, 0.0);
  s.sala.simularPaso(3);
  EXPECT_NEAR(s.g->dCF, 150000.0, 1e-6);
}

// One poste of 24 h, 60 MW, energy paid at 10 USD/MWh: (50·24 + 10·24)·10.
TEST(GTerArranqueParada, PagoPorEnergia) {
  TSalaMaquina s(true, {24.0}, 60.0);
  fichaDe(*s.g).PagoPorEnergia_USD_MWh = 10.0;
  fichaDe(*s.g).PagoPorDisponibilidad_USD_MWh = 2.0;
  s.iniciar({0, 0});
  s.sala.simularPaso(1);
  EXPECT_NEAR(s.g->P[0], 60.0, 1e-6);
  EXPECT_NEAR(s.g->Ingreso_PorEnergia, 14400.0, 1e-6);
  EXPECT_NEAR(s.g->Ingreso_PorDisponibilidad, 100.0 * 2.0 * 24.0, 1e-6);
  EXPECT_NEAR(s.g->cdp, 48000.0 + 240.0 * 30.0, 1e-6);
}

// While optimising a running machine fails with the unit's failure
// probability, here 1 (disp 0): no column, no power, and a stop.
TEST(GTerArranqueParada, FallaAlOptimizar) {
  TSalaMaquina s(true);
  fichaDe(*s.g).disp = 0.0;
  s.sala.globs->NCronicasOpt = 1;
  TAdminEstados& cf = s.iniciar({0, 0}, CES_OPTIMIZANDO);
  cf.xd[0] = 1;
  s.sala.optimizarPaso(1, 1);
  EXPECT_TRUE(s.g->falla);
  EXPECT_EQ(s.g->ivar1, 0);
  EXPECT_EQ(s.g->P[0], 0.0);
  EXPECT_EQ(s.g->cv_Spot[0], cvSpotIndisponible);
  EXPECT_NEAR(s.g->cdp, 500.0, 1e-9);
  EXPECT_EQ(s.g->X_NMaquinasDespachadas, 0);
  EXPECT_NEAR(s.sala.costoOperativo, 192000.0, 1e-6);
}

TEST(GTerArranqueParada, TextosDelEstado) {
  TSalaMaquina s(true);
  fichaDe(*s.g).MinHorasON = 30;
  s.g->FechaCambioEstado_ini = F(2020, 12, 31, 12);
  s.iniciar({0, 300000});
  s.sala.simularPaso(1);
  std::ostringstream fin, celda, estado;
  s.g->EscribirEstadoFinCronica(fin);
  EXPECT_EQ(fin.str(),
            "G1.X_NMaquinasDespachadas = 0\nG1.X_HorasHisteresisAP = 0\nG1.FechaCambioEstado_ini = 2020-12-31 12:00\n");
  s.g->EscribirOptValor(celda);
  EXPECT_EQ(celda.str(), "\t-150000");
  s.g->EscribirOptEstado(estado);
  EXPECT_EQ(estado.str(), "\t0");
  std::ostringstream d;
  s.g->Dump(d, '\t');
  EXPECT_NE(d.str().find("\tcv[USD/MWh]= 30.000\n\tcosto_arranque[USD]= 1000.000\n\tcosto_parada[USD]= 500.000\n"
                         "\tPMin[MW]= 50.000\n"),
            std::string::npos)
      << d.str();
  EXPECT_NE(d.str().find("\tX_NMaquinasDespachadas= 0\n\tXs_NMaquinasDespachadas= 0\n"), std::string::npos);
  EXPECT_EQ(fichaDe(*s.g).InfoAdicional(),
            "PMín= 50 MW, PMáx= 100 MW, cv_min= 40 USD/MWh, cv= 30 USD/MWh, fDisp= 1 p.u., tRep= 0h, "
            "CostoArranque= 1000 USD, CostoParada= 500 USD");
}

// Before 14 the repair time is 360 h, before 52 no minimum hours, before 53
// the penalty is 30000000; from 53 the file's. Each band rewrites the same.
TEST(GTerArranqueParada, LecturaPorVersion) {
  registrarClasesDeActores();
  struct Caso {
    int32_t version;
    std::string claves, propias;
    NReal tRep, penalidad;
    int32_t minOn;
    NReal cvNoComb;
  };
  const std::string a = "      PMin= 50;\n      PMax= 100;\n      cv_min= 40;\n      cv= 30;\n";
  const std::string b = "      disp= 0.9;\n";
  const std::string c =
      "      costo_arranque= 1000;\n      costo_parada= 500;\n"
      "      HayRestriccionEmaxPasoDeTiempo= 0;\n      EmaxPasoDeTiempo= 0;\n";
  const std::string indice = "      indicePreciosPorCombustible= <?.?>;\n      bornePreciosPorCombustible= ;\n";
  const std::string horas = "      MinHorasON= 8;\n      MinHorasOFF= 6;\n";
  const Caso casos[] = {
      {5, a + "      indicePreciosPorCombustible= <?.?>;\n" + b + c, "  encendidoAlInicio= 1;\n", 360.0, 3e7, 0, 0.0},
      {50, a + indice + b + "      tRepHoras= 48;\n" + c, "  encendidoAlInicio= 1;\n", 48.0, 3e7, 0, 0.0},
      {52, a + indice + b + "      tRepHoras= 48;\n" + c + horas,
       "  encendidoAlInicio= 1;\n  FechaCambioEstado_ini= 2020-12-31;\n", 48.0, 3e7, 8, 0.0},
      {53, a + indice + b + "      tRepHoras= 48;\n" + c + horas + "      PenalidadONOFF= 7;\n",
       "  encendidoAlInicio= 1;\n  FechaCambioEstado_ini= 2020-12-31;\n", 48.0, 7.0, 8, 0.0},
      {170,
       a + "      cv_NoCombustible= 5;\n" + indice + b + "      tRepHoras= 48;\n" + c + horas +
           "      PenalidadONOFF= 7;\n      PagoPorDisponibilidad_USD_MWh= 2;\n      PagoPorEnergia_USD_MWh= 3;\n",
       "  encendidoAlInicio= 1;\n  FechaCambioEstado_ini= 2020-12-31;\n", 48.0, 7.0, 8, 5.0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.version);
    std::string escrito;
    auto g = leerYReescribir<TPlanta>(
        textoDeTermica(k.version, "TGTer_ArranqueParada", "TFichaGTer_ArranqueParada", k.claves, k.propias), escrito);
    ASSERT_TRUE(g);
    EXPECT_FALSE(escrito.empty());
    EXPECT_TRUE(g->encendidoAlInicio);
    EXPECT_EQ(g->FechaCambioEstado_ini.dt, k.version >= 52 ? F(2020, 12, 31).dt : 0.0);
    const TFicha& f = fichaDe(*g);
    EXPECT_EQ(f.tRepHoras, k.tRep);
    EXPECT_EQ(f.PenalidadONOFF, k.penalidad);
    EXPECT_EQ(f.MinHorasON, k.minOn);
    EXPECT_EQ(f.cv_NoCombustible, k.cvNoComb);
    EXPECT_EQ(f.PagoPorEnergia_USD_MWh, k.version >= 98 ? 3.0 : 0.0);
    EXPECT_EQ(f.costo_parada, 500.0);
    EXPECT_EQ(g->DescClase(), "GTer con costos arranque/parada");
  }
}

TEST(GTerArranqueParada, FichasRechazadas) {
  struct Caso {
    const char* que;
    std::function<void(TPlanta&)> cambiar;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"dos maquinas",
       [](TPlanta& g) {
         g.lpdUnidades = lpdUnidades({{TFecha(0.0), 2}});
       },
       "la ficha de unidades del 1899-12-30 da 2 máquinas: Por ahora TGer_ArranqueParada soporta solamente "
       "centrales de una sóla máquina"},
      {"PMin sobre PMax", [](TPlanta& g) { fichaDe(g).PMin = 150.0; }, "\"PMax\" = 100 es menor que \"PMin\" = 150"},
      {"forzada sin P", [](TPlanta& g) { forzar(g, {}); }, "está activa y no da \"P\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaMaquina s(true);
    c.cambiar(*s.g);
    const std::string m = mensajeDe([&] { s.sala.preparar(CES_SIMULANDO); });
    EXPECT_NE(m.find("TGTer_ArranqueParada"), std::string::npos) << m;
    EXPECT_NE(m.find("G1"), std::string::npos) << m;
    EXPECT_NE(m.find(c.mensaje), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace zelbar::prueba
