// Wind farms in the test room, drawn hour by hour by the room's own sources:
// the hourly power against the curve at known speeds, its condensation into
// postes (the mean of the hours, or the hour drawn for each poste), the step
// problem and its read-back, the draw-step rule and the refusals of bad data.
#include "actors/parqueeolico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "actors/parqueeolico_vxy.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "sources/esclavizador.h"
#include "tests/actors/renovablesprueba.h"

namespace zelbar::prueba {
namespace {

// January 1.2, the other months 1.
TDAofNReal speedUpEnero(NReal enero = 1.2) {
  TDAofNReal m(12, 1.0);
  m[0] = enero;
  return m;
}

// W1 at N1 on terminal "h" of the source: n turbines of curve p = v, loss
// factor 0.5, so hour h of the first day of January gives 0.6·h MW each.
TParqueEolico& parque(TSalaHoraria& s, TFuenteAleatoria& fuente, int32_t n = 3, NReal fdisp = 1.0,
                      int32_t enMantenimiento = 0) {
  auto p = std::make_unique<TParqueEolico>(0, "W1", TFecha(0.0), TFecha(0.0), unidades(n, enMantenimiento), s.nodo,
                                           fdisp, 10.0, speedUpEnero(), 0.5, curvaLineal(), &fuente, "h");
  p->PagoPorEnergiaDisponible_USD_MWh = 2.0;
  p->PagoPorEnergiaEntregada_USD_MWh = 3.0;
  return s.sala.agregar(std::move(p));
}

void esperarCerca(const TDAofNReal& v, const TDAofNReal& esperado, NReal tol, const char* que) {
  SCOPED_TRACE(que);
  ASSERT_EQ(v.size(), esperado.size());
  for (size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], esperado[j], tol) << j;
}

std::string dumpSinEncabezado(const TActor& a) {
  std::ostringstream f;
  a.Dump(f, '\t');
  const std::string s = f.str();
  return s.substr(s.find('\n') + 1);
}

// 24 hourly draws in a daily step, averaged into postes of hours 0-3 and
// 4-23: means 1.5 and 13.5 of the speed h, times 0.6 MW per m/s and 3
// turbines.
TEST(ParqueEolico, CadaPosteTomaLaMediaDeSusHoras) {
  TSalaHoraria s;
  TFuenteTiempo& t = s.fuenteTiempo("T", 1);
  TParqueEolico& w = parque(s, t);
  s.simularPrimerPaso();

  EXPECT_TRUE(w.postizarPromediando);
  ASSERT_EQ(w.PotHorariaUnitaria.size(), 24u);
  for (int h = 0; h < 24; ++h) EXPECT_NEAR(w.PotHorariaUnitaria[h], 0.6 * h, 1e-12) << h;
  EXPECT_EQ(w.NMaqsDisponibles, 3);
  esperarCerca(w.PotenciaGenerable, {2.7, 24.3}, 1e-9, "PotenciaGenerable");
  EXPECT_NEAR(w.EnergiaGenerable, 1.8 * 276.0, 1e-9);
  // The demand takes it all: the columns end at their bounds, and a plant
  // of no cost offers at 0.
  esperarCerca(w.P, {2.7, 24.3}, 1e-6, "P");
  esperarCerca(w.cv_Spot, {0.0, 0.0}, 1e-6, "cv_Spot");
  EXPECT_NEAR(w.Ingreso_PorDisponibilidad, 2.0 * 1.8 * 276.0, 1e-6);
  EXPECT_NEAR(w.Ingreso_PorEnergia, 3.0 * 1.8 * 276.0, 1e-6);
  EXPECT_EQ(w.cdp, 0.0);
  // The speed of the step carries January's speed-up, not the losses: the
  // mean hour 11.5 times 1.2.
  EXPECT_NEAR(w.VVel, 13.8, 1e-9);
  // One record on the source, its result after the source's own terminals.
  EXPECT_EQ(t.FuncionesRegistradas->Count(), 1);
  EXPECT_EQ(w.iResultado, t.dimSinBC());
  EXPECT_EQ(s.sala.nombreColumna(w.ivar1), "W1_P[MW]1");
  EXPECT_EQ(s.sala.nombreColumna(w.ivar1 + 1), "W1_P[MW]2");
  EXPECT_EQ(dumpSinEncabezado(w),
            "\tVVel[m/s]= 13.800\n\tPPA[0][MW]: 2.700\n\tPPA[1][MW]: 24.300\n\n\tNMaquinasDisponibles= 3\n\n");
}

// What the farms publish after the generator's variables, with the units
// the results files head their columns with.
TEST(ParquesEolicos, VariablesPublicadas) {
  TSalaHoraria s;
  TFuenteTiempo& t = s.fuenteTiempo("T", 1);
  *t.NombresDeBornes_Publicados = {"h", "g"};
  TParqueEolico& w = parque(s, t);
  std::array<std::unique_ptr<TFVectR>, 16> curvas;
  for (auto& k : curvas) k = curvaLineal();
  TParqueEolico_vxy& x = s.sala.agregar(
      std::make_unique<TParqueEolico_vxy>(0, "X1", TFecha(0.0), TFecha(0.0), unidades(1), s.nodo, 1.0, 10.0,
                                          TDAofNReal(16, 1.0), 1.0, std::move(curvas), &t, "h", "g"));
  s.simularPrimerPaso();
  using V = std::vector<std::pair<std::string, std::string>>;
  auto ultimas = [](const TCosaConNombre& a, size_t n) {
    const V v = variablesPublicadas(a);
    return V(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
  };
  EXPECT_EQ(ultimas(w, 4), (V{{"PotenciaGenerable", "[MW]"},
                              {"VVel", "[m/s]"},
                              {"NMaqsDisponibles", "-"},
                              {"CostoDirectoDelPaso", "[USD]"}}));
  EXPECT_EQ(ultimas(x, 5), (V{{"PotenciaGenerable", "[MW]"},
                              {"VVel_x", "[m/s]"},
                              {"VVel_y", "[m/s]"},
                              {"NMaqsDisponibles", "-"},
                              {"CostoDirectoDelPaso", "[USD]"}}));
}

// A source that keeps one sample per poste: the wrapper stops combining and
// each poste takes its drawn hour.
TEST(ParqueEolico, CadaPosteTomaSuHoraSorteada) {
  TSalaHoraria s;
  TFuenteTiempo& t = s.fuenteTiempo("T", 1, false);
  TParqueEolico& w = parque(s, t);
  s.simularPrimerPaso();

  auto* e = dynamic_cast<TEsclavizadorSubMuestreado*>(t.esclavizador);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->combinaMuestras);
  EXPECT_FALSE(w.postizarPromediando);
  for (int h = 0; h < 24; ++h) EXPECT_NEAR(w.PotHorariaUnitaria[h], 0.6 * h, 1e-12) << h;
  const TGlobs& g = *s.sala.globs;
  NReal energia = 0.0;
  for (int32_t j = 0; j < 2; ++j) {
    const int32_t h = g.horaSorteadaPoste[j];
    EXPECT_EQ(g.posteDeHora[h], j);
    EXPECT_NEAR(w.PotenciaGenerable[j], 1.8 * h, 1e-9) << j;
    energia += 1.8 * h * g.durpos[j];
  }
  EXPECT_NEAR(w.EnergiaGenerable, energia, 1e-9);
}

// Without turbines no column; P and Lambda_P 0, cv_Spot the unavailable
// price, no income. A calm step keeps its columns, fixed at 0.
TEST(ParqueEolico, SinTurbinasOSinViento) {
  {
    TSalaHoraria s;
    TParqueEolico& w = parque(s, s.fuenteTiempo("T", 1), 0);
    s.simularPrimerPaso();
    EXPECT_EQ(w.ivar1, 0);
    std::string n;
    for (int32_t k = 1; k <= s.sala.spx->nc; ++k) EXPECT_FALSE(w.NombreVariable(k, n)) << k;
    esperarCerca(w.P, {0, 0}, 0, "P");
    esperarCerca(w.Lambda_P, {0, 0}, 0, "Lambda_P");
    esperarCerca(w.cv_Spot, {cvSpotIndisponible, cvSpotIndisponible}, 0, "cv_Spot");
    EXPECT_EQ(w.Ingreso_PorDisponibilidad, 0.0);
    EXPECT_EQ(w.Ingreso_PorEnergia, 0.0);
  }
  {
    TSalaHoraria s;
    TFuenteConstante& c = s.fuenteConstante("C", 1, 0.0);
    auto p = std::make_unique<TParqueEolico>(0, "W1", TFecha(0.0), TFecha(0.0), unidades(3), s.nodo, 1.0, 10.0,
                                             speedUpEnero(), 0.5, curvaLineal(), &c, "v");
    TParqueEolico& w = s.sala.agregar(std::move(p));
    s.simularPrimerPaso();
    EXPECT_NE(w.ivar1, 0);
    esperarCerca(w.PotenciaGenerable, {0, 0}, 0, "PotenciaGenerable");
    esperarCerca(w.P, {0, 0}, 0, "P");
    // Fixed: the demand's failure would take it at any price.
    for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(s.sala.spx->cotaSup(w.ivar1 + j), 0.0) << j;
  }
}

// Installed minus maintenance when nothing is drawn or availability is
// forced for the run, whatever fdisp says; a draw with fdisp 0 gives none.
TEST(ParqueEolico, TurbinasDisponibles) {
  struct Caso {
    const char* que;
    TEstadoSala estado;
    bool sortearOpt, obligar;
    int32_t esperadas;
  };
  const Caso casos[] = {
      {"optimización sin sorteos", CES_OPTIMIZANDO, false, false, 3},
      {"optimización con disponibilidad obligada", CES_OPTIMIZANDO, true, true, 3},
      {"simulación con disponibilidad obligada", CES_SIMULANDO, true, true, 3},
      {"simulación con sorteos", CES_SIMULANDO, true, false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaHoraria s;
    TParqueEolico& w = parque(s, s.fuenteTiempo("T", 1), 5, 0.0, 2);
    s.sala.globs->SortearOpt = c.sortearOpt;
    s.sala.globs->NCronicasOpt = 1;
    // What the run sets from ObligarDisponibilidad_1_Sim or _Opt.
    s.sala.globs->ObligarDisponibilidad_1_Corrida = c.obligar;
    if (c.estado == CES_OPTIMIZANDO) {
      s.sala.preparar(CES_OPTIMIZANDO);
      s.sala.optimizarPaso(1, 1);
    } else {
      s.simularPrimerPaso();
    }
    EXPECT_EQ(w.NMaqsDisponibles, c.esperadas);
    if (c.estado == CES_SIMULANDO && c.esperadas > 0)
      esperarCerca(w.PotenciaGenerable, {2.7, 24.3}, 1e-9, "PotenciaGenerable");
  }
}

// The room prepares once: an optimisation and then a simulation on one room
// keep one record on the source and give the step of a fresh room.
TEST(ParqueEolico, OptimizarYLuegoSimularEnUnaSala) {
  TSalaHoraria fresca;
  TParqueEolico& w0 = parque(fresca, fresca.fuenteTiempo("T", 1));
  fresca.simularPrimerPaso();

  TSalaHoraria s;
  TFuenteTiempo& t = s.fuenteTiempo("T", 1);
  TParqueEolico& w = parque(s, t);
  s.sala.preparar(CES_OPTIMIZANDO);
  s.sala.optimizarPaso(1, 1);
  s.simularPrimerPaso();
  EXPECT_EQ(t.FuncionesRegistradas->Count(), 1);
  esperarCerca(w.PotenciaGenerable, w0.PotenciaGenerable, 0, "PotenciaGenerable");
  esperarCerca(w.P, w0.P, 1e-9, "P");
  EXPECT_EQ(w.VVel, w0.VVel);
}

// The draw step must be one hour; draws at the step count only in a step of
// one hour, and never for the photovoltaic farm (its own test).
TEST(ParqueEolico, PasoDeSorteoDeUnaHora) {
  struct Caso {
    int32_t durPaso;
    TDAofNReal durpos;
    std::string error;
  };
  const std::string msg =
      "TParqueEolico, necesita una fuente aleatoria con paso de sorteo = 1h. El parque W1 está conectado a la fuente "
      "T con paso de sorteo = ";
  const Caso casos[] = {
      {3, {4, 20}, msg + "3"},
      {0, {2}, msg + "0"},
      {0, {1}, ""},
      {1, {1}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.durPaso);
    for (bool direccional : {false, true}) {
      TSalaHoraria s(c.durpos);
      TFuenteTiempo& t = s.fuenteTiempo("T", c.durPaso);
      if (direccional) {
        *t.NombresDeBornes_Publicados = {"h", "g"};
        std::array<std::unique_ptr<TFVectR>, 16> curvas;
        for (auto& k : curvas) k = curvaLineal();
        s.sala.agregar(std::make_unique<TParqueEolico_vxy>(0, "W1", TFecha(0.0), TFecha(0.0), unidades(1), s.nodo, 1.0,
                                                           10.0, TDAofNReal(16, 1.0), 1.0, std::move(curvas), &t, "h",
                                                           "g"));
      } else {
        parque(s, t);
      }
      const std::string error = s.errorAlSimular();
      EXPECT_EQ(error, c.error) << (direccional ? "TParqueEolico_vxy" : "TParqueEolico");
    }
  }
}

// ---------------------------------------------------------------------------
// The directional farm.

// A one-hour step on a source whose components the test sets.
struct TSalaVxy {
  TSalaHoraria s{{1.0}};
  TFuenteFija* fuente = nullptr;
  TParqueEolico_vxy* w = nullptr;

  // Sector k's curve is constant 1 + k, or every sector's is p = v.
  TSalaVxy(bool constantes, int32_t n = 2, TDAofNReal perdidas = TDAofNReal(16, 1.0), NReal fMultV = 1.0) {
    auto f = std::make_unique<TFuenteFija>("V", TDAofString{"vx", "vy"});
    f->durPasoDeSorteoEnHoras = 1;
    fuente = f.get();
    s.sala.salaDeJuego->listaFuentes->Add(std::move(f));
    std::array<std::unique_ptr<TFVectR>, 16> curvas;
    for (size_t k = 0; k < 16; ++k)
      curvas[k] = constantes ? std::make_unique<TFVectR>(0, TDAofNReal{1.0 + k, 1.0 + k}, 0.0, 30.0) : curvaLineal();
    w = &s.sala.agregar(std::make_unique<TParqueEolico_vxy>(0, "X1", TFecha(0.0), TFecha(0.0), unidades(n), s.nodo, 1.0,
                                                            10.0, std::move(perdidas), fMultV, std::move(curvas),
                                                            fuente, "vx", "vy"));
    s.sala.preparar(CES_SIMULANDO);
    s.sala.inicioCronica();
  }
  void paso(int32_t k, NReal vx, NReal vy) {
    fuente->bornera[0] = vx;
    fuente->bornera[1] = vy;
    s.sala.simularPaso(k);
  }
};

TEST(ParqueEolicoVxy, CurvaDelSectorDelViento) {
  struct Caso {
    NReal vx, vy;
    int32_t sector;
  };
  const Caso casos[] = {{0, 5, 0},  {5, 0, 4},   {3, 5e-5, 4}, {-5, 0, 12}, {-3, -5e-5, 12},
                        {0, -5, 8}, {-5, 5, 14}, {-1, 5, 15},  {5, -5, 6}};
  TSalaVxy x(true);
  int32_t k = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.vx) + "," + std::to_string(c.vy));
    x.paso(k++, c.vx, c.vy);
    EXPECT_NEAR(x.w->PotenciaGenerable[0], 2.0 * (1 + c.sector), 1e-12);
    EXPECT_EQ(x.w->VVel_x, c.vx);
    EXPECT_EQ(x.w->VVel_y, c.vy);
  }
  EXPECT_EQ(x.fuente->FuncionesRegistradas->Count(), 1);
}

// The speed is the modulus, times the sector's factor and fMultV.
TEST(ParqueEolicoVxy, VelocidadPorSector) {
  TDAofNReal perdidas(16, 1.0);
  perdidas[0] = 0.8;
  perdidas[8] = 0.5;
  TSalaVxy x(false, 2, perdidas, 1.5);
  x.paso(1, 0, 10);
  EXPECT_NEAR(x.w->PotenciaGenerable[0], 2 * 10 * 0.8 * 1.5, 1e-9);
  x.paso(2, 0, -10);
  EXPECT_NEAR(x.w->PotenciaGenerable[0], 2 * 10 * 0.5 * 1.5, 1e-9);
  x.paso(3, 6, 8);  // sector 1 at bearing 36.9°, factor 1
  EXPECT_NEAR(x.w->PotenciaGenerable[0], 2 * 10 * 1.5, 1e-9);
  EXPECT_NEAR(x.w->P[0], x.w->PotenciaGenerable[0], 1e-6);
}

// Without turbines the columns stay, named, and read back as 0.
TEST(ParqueEolicoVxy, SinTurbinasConservaSusColumnas) {
  TSalaVxy x(true, 0);
  x.paso(1, 0, 5);
  EXPECT_NE(x.w->ivar1, 0);
  EXPECT_EQ(x.s.sala.nombreColumna(x.w->ivar1), "X1_P[MW]1");
  EXPECT_EQ(x.w->P[0], 0.0);
  EXPECT_EQ(x.w->Lambda_P[0], 0.0);
  EXPECT_EQ(x.w->cv_Spot[0], cvSpotIndisponible);
  EXPECT_EQ(x.w->Ingreso_PorDisponibilidad, 0.0);
}

// ---------------------------------------------------------------------------
// Bad data, refused when the room is prepared, naming the plant and what is
// wrong; nothing is registered on the source.

TEST(ParquesEolicos, DatosRechazados) {
  struct Caso {
    const char* que;
    std::function<void(TParqueEolico&)> cambiar;
    std::string error;
  };
  const std::string w = "TParqueEolico.PrepararMemoria: TParqueEolico, W1";
  const Caso casos[] = {
      {"borne desconocido", [](TParqueEolico& p) { p.nombreBorne = "viento"; },
       "TParqueEolico.PrepararMemoria: TParqueEolico, W1, clave \"nombreBorne\": la fuente \"T\" no tiene el borne "
       "\"viento\""},
      {"sin curva", [](TParqueEolico& p) { p.CurvaVP.reset(); }, w + " no tiene \"CurvaVP\""},
      {"once meses", [](TParqueEolico& p) { p.fSpeedUpMes.pop_back(); },
       w + ": \"fSpeedUpMes\" tiene 11 valores y debe tener 12"},
      {"sin fuente", [](TParqueEolico& p) { p.fuenteDeViento = nullptr; }, w + " no tiene \"fuenteDeViento\""},
      {"disponibilidad mayor que 1", [](TParqueEolico& p) { p.fdisp = 1.5; },
       w + ": \"fdisp\" = 1.5 debe estar entre 0 y 1"},
      {"multiplicador negativo", [](TParqueEolico& p) { p.fSpeedUpMes[6] = -1.0; },
       w + ": \"fSpeedUpMes[7]\" = -1 no puede ser negativo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TSalaHoraria s;
    TFuenteTiempo& t = s.fuenteTiempo("T", 1);
    c.cambiar(parque(s, t));
    const std::string error = s.errorAlSimular();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(t.FuncionesRegistradas->Count(), 0);
  }

  const std::string x = "TParqueEolico_vxy.PrepararMemoria: TParqueEolico_vxy, X1";
  struct CasoVxy {
    const char* que;
    std::function<void(TParqueEolico_vxy&)> cambiar;
    std::string error;
  };
  const CasoVxy casosVxy[] = {
      {"quince factores", [](TParqueEolico_vxy& p) { p.fPerdidasAerodinamicas.pop_back(); },
       x + ": \"fPerdidasAerodinamicas\" tiene 15 valores y debe tener 16, uno por sector"},
      {"sector sin curva", [](TParqueEolico_vxy& p) { p.CurvasVP[4].reset(); }, x + " no tiene \"CurvaVP_E\""},
      {"factor de un sector no finito", [](TParqueEolico_vxy& p) { p.fPerdidasAerodinamicas[15] = NAN; },
       x + ": \"fPerdidasAerodinamicas[16]\" = Nan no es un número finito de magnitud razonable (hasta 1E+15)"},
      {"borne vy desconocido", [](TParqueEolico_vxy& p) { p.nombreBorne_vy = "norte"; },
       x + ", clave \"nombreBorne_vy\": la fuente \"T\" no tiene el borne \"norte\""},
  };
  for (const CasoVxy& c : casosVxy) {
    SCOPED_TRACE(c.que);
    TSalaHoraria s;
    TFuenteTiempo& t = s.fuenteTiempo("T", 1);
    *t.NombresDeBornes_Publicados = {"h", "g"};
    std::array<std::unique_ptr<TFVectR>, 16> curvas;
    for (auto& k : curvas) k = curvaLineal();
    c.cambiar(s.sala.agregar(std::make_unique<TParqueEolico_vxy>(0, "X1", TFecha(0.0), TFecha(0.0), unidades(1), s.nodo,
                                                                 1.0, 10.0, TDAofNReal(16, 1.0), 1.0, std::move(curvas),
                                                                 &t, "h", "g")));
    const std::string error = s.errorAlSimular();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(t.FuncionesRegistradas->Count(), 0);
  }
}

}  // namespace
}  // namespace zelbar::prueba
