// The photovoltaic farm in the test room, its clearness index drawn hour by
// hour by the room's own sources: the hourly power against the solar-farm
// model at each hour of the day, the inverter limit, the bound of a step
// without draws, the card in force across a change, the draw-step rule and
// the card's conversion and texts.
#include "actors/solarpv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "tests/actors/renovablesprueba.h"

namespace zelbar::prueba {
namespace {

// Montevideo, modules tilted 30° facing north, 0.6 MW DC at 1000 W/m² behind
// an inverter of PMax_Inversor.
std::unique_ptr<TFichaSolarPV> ficha(const TFecha& fecha, NReal PMax_Inversor = 0.4, NReal disp = 1.0) {
  return std::make_unique<TFichaSolarPV>(0, fecha, nullptr, PMax_Inversor, 0.6, disp, 10.0, -34.9, -56.2, 30.0, 0.0,
                                         0.0335, 0.2);
}

TSolarPV& granja(TSalaHoraria& s, TFuenteAleatoria& fuente, int32_t n, std::unique_ptr<TFichasLPD> lpd) {
  return s.sala.agregar(
      std::make_unique<TSolarPV>(0, "S1", TFecha(0.0), TFecha(0.0), unidades(n), s.nodo, std::move(lpd), &fuente, "v"));
}

std::unique_ptr<TFichasLPD> fichas(std::unique_ptr<TFichaSolarPV> a, std::unique_ptr<TFichaSolarPV> b = nullptr) {
  auto l = std::make_unique<TFichasLPD>(0, "lpd", nullptr, "TFichaSolarPV");
  l->Add(std::move(a));
  if (b) l->Add(std::move(b));
  return l;
}

// Each hour of 1 January is the model at that hour and day (the hour's
// middle, the room's time zone): 0 at night, at most the inverter's limit.
TEST(SolarPV, PotenciaHorariaDelModeloACadaHora) {
  TSalaHoraria s(TDAofNReal(24, 1.0));
  TFuenteConstante& k = s.fuenteConstante("K", 1, 0.7);
  TSolarPV& pv = granja(s, k, 3, fichas(ficha(F(2020, 1, 1))));
  s.simularPrimerPaso();

  auto modelo = ficha(F(2020, 1, 1));
  TFRenR_GranjaSolar independiente(0, {}, "modelo", nullptr);
  NReal maximo = 0.0;
  for (int h = 0; h < 24; ++h) {
    const NReal p = independiente.calcular(0.7, h, 1, -3.0, *modelo);
    EXPECT_NEAR(pv.PotHorariaUnitaria[h], p, 1e-15) << h;
    EXPECT_NEAR(pv.PotenciaGenerable[h], 3 * p, 1e-12) << h;
    EXPECT_NEAR(pv.P[h], 3 * p, 1e-6) << h;
    maximo = std::max(maximo, p);
    if (h < 5 || h > 20) {
      EXPECT_EQ(p, 0.0) << h;
    }
  }
  // A clear summer noon reaches the inverter's limit.
  EXPECT_EQ(maximo, 0.4);
  EXPECT_EQ(pv.IndiceClaridad, 0.7);
  // The last hour evaluated is night.
  EXPECT_EQ(pv.Irradiancia_p_horizontal, 0.0);
  EXPECT_EQ(pv.Irradiancia_p_inclinado, 0.0);
  EXPECT_EQ(k.FuncionesRegistradas->Count(), 1);
  EXPECT_EQ(s.sala.nombreColumna(pv.ivar1 + 23), "S1_P[MW]24");
}

// Without draws the bound is the smaller of the poste's power and the
// available units' limit derated by disp: 4 · 0.4 · 0.5 = 0.8 MW.
TEST(SolarPV, CotaSinSorteos) {
  TSalaHoraria s(TDAofNReal(24, 1.0));
  TFuenteConstante& k = s.fuenteConstante("K", 1, 0.7);
  TSolarPV& pv = granja(s, k, 4, fichas(ficha(F(2020, 1, 1), 0.4, 0.5)));
  s.sala.globs->SortearOpt = false;
  s.sala.preparar(CES_OPTIMIZANDO);
  s.sala.optimizarPaso(1, 1);
  EXPECT_EQ(pv.NMaqsDisponibles, 4);
  EXPECT_NEAR(pv.PMaxDisponible, 0.8, 1e-12);
  bool recorta = false;
  for (int32_t j = 0; j < 24; ++j) {
    const NReal cota = std::min(pv.PotenciaGenerable[j], 0.8);
    EXPECT_NEAR(s.sala.spx->cotaSup(pv.ivar1 + j), cota, 1e-12) << j;
    recorta = recorta || pv.PotenciaGenerable[j] > 0.8;
  }
  EXPECT_TRUE(recorta);
}

// The model reads the card in force when it is evaluated: the second day's
// card halves the inverter's limit.
TEST(SolarPV, FichaVigenteEnCadaHora) {
  TSalaHoraria s;
  TFuenteConstante& k = s.fuenteConstante("K", 1, 0.7);
  TSolarPV& pv = granja(s, k, 1, fichas(ficha(F(2020, 1, 1), 0.4), ficha(F(2021, 1, 2), 0.2)));
  s.simularPrimerPaso();
  EXPECT_EQ(*std::max_element(pv.PotHorariaUnitaria.begin(), pv.PotHorariaUnitaria.end()), 0.4);
  s.sala.simularPaso(2);
  EXPECT_EQ(*std::max_element(pv.PotHorariaUnitaria.begin(), pv.PotHorariaUnitaria.end()), 0.2);
  EXPECT_EQ(pv.fichaActiva->PMax_Inversor(), 0.2);
}

TEST(SolarPV, SinUnidadesDisponibles) {
  TSalaHoraria s;
  TSolarPV& pv = granja(s, s.fuenteConstante("K", 1, 0.7), 0, fichas(ficha(F(2020, 1, 1))));
  s.simularPrimerPaso();
  EXPECT_TRUE(pv.sinPotencia);
  EXPECT_EQ(pv.ivar1, 0);
  for (int32_t j = 0; j < 2; ++j) {
    EXPECT_EQ(pv.PotenciaGenerable[j], 0.0);
    EXPECT_EQ(pv.P[j], 0.0);
    EXPECT_EQ(pv.cv_Spot[j], cvSpotIndisponible);
  }
  EXPECT_EQ(pv.Ingreso_PorDisponibilidad, 0.0);
}

// A source drawing at the step is refused even when the step lasts an hour.
TEST(SolarPV, PasoDeSorteoDeUnaHora) {
  struct Caso {
    int32_t durPaso;
    TDAofNReal durpos;
    std::string error;
  };
  const Caso casos[] = {
      {0,
       {1},
       "SolarPV, necesita una fuente aleatoria con paso de sorteo = 1h. El parque S1 está conectado a la fuente K "
       "con paso de sorteo = 0"},
      {1, {1}, ""},
      {1, {4, 20}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.durPaso);
    TSalaHoraria s(c.durpos);
    TFuenteConstante& k = s.fuenteConstante("K", c.durPaso, 0.5);
    granja(s, k, 1, fichas(ficha(F(2020, 1, 1))));
    const std::string error = s.errorAlSimular();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(k.FuncionesRegistradas->Count(), c.error.empty() ? 1 : 0);
  }
}

TEST(SolarPV, TextosDeLaFichaYDelVolcado) {
  TSalaHoraria s;
  TSolarPV& pv = granja(s, s.fuenteConstante("K", 1, 0.7), 1, fichas(ficha(F(2020, 1, 1))));
  s.simularPrimerPaso();
  EXPECT_EQ(pv.fichaActiva->InfoAdicional(), "PMáx= 0.4 MW, fDisp= 1 p.u., tRep= 10 hs");
  using V = std::vector<std::pair<std::string, std::string>>;
  const V v = variablesPublicadas(pv);
  ASSERT_GE(v.size(), 6u);
  EXPECT_EQ(V(v.end() - 6, v.end()), (V{{"NMaquinasDisponibles", "-"},
                                        {"PotenciaGenerable", "[MW]"},
                                        {"IndiceClaridad", "-"},
                                        {"Irradiancia_p_inclinado", "kWh/m2"},
                                        {"Irradiancia_p_horizontal", "kWh/m2"},
                                        {"CostoDirectoDelPaso", "[USD]"}}));
  std::ostringstream f;
  pv.Dump(f, '\t');
  const std::string d = f.str();
  EXPECT_EQ(d.substr(d.find('\n') + 1),
            "\tPPico_Modulo[MW]= 0.600\n\tPMax_Modulo[MW]= 0.400\n\tdisp= 1\n\tlatitud[°]= -34.9\n"
            "\tlongitud[°]= -56.2\n\tinclinacion[°]= 30\n\tazimut[°]= 0\n\tfPerdidas[p.u.]= 0.0335\n"
            "\treflexion del suelo= 0.2\n\n");
}

}  // namespace
}  // namespace zelbar::prueba
