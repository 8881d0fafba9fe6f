/*
 * Tests two wrappers that let a source draw at a step different from the simulation's: one runs
 * several draws inside a step and averages or picks among them, the other holds one draw over
 * several steps. The usual route puts a source in a TSalaPrueba, lets preparar wrap it, then calls
 * inicioCronica and checks the slave's terminals inside the callback given to paso. An hourly
 * clock is the usual slave, so a terminal's value tells which dates were sampled. Preparation must
 * come first, because the wrapper and the indices of registered functions are known only after it.
 */
#include "sources/esclavizador.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/sources/salaprueba.h"

namespace zelbar {
namespace {

using prueba::F;
using prueba::TSalaPrueba;

// A source that draws at its own step without cards: its terminal is the
// draw count, and it carries a fixed cost and the hooks it is told.
class TFuenteContador : public TFuenteAleatoria {
 public:
  NReal costo = 0.0;
  THooksFuente hooks;
  // Raised before it is written, so the first draw shows 1. A draw added or dropped by a wrapper
  // shifts every later value, which lets a test count draws from the terminals alone.
  int32_t n = 0;
  using TFuenteAleatoria::TFuenteAleatoria;
  void Sortear(TDAofNReal& b) override { b[0] = ++n; }
  void ValorEsperado(TDAofNReal& b) override { b[0] = 0.0; }
  NReal CostoEnSimplex() override { return costo; }
  THooksFuente hooksDeclarados() const override { return hooks; }
};

// An hourly time source counting hours from 2021-01-01 00:00.
std::unique_ptr<TFuenteTiempo> horas(const std::string& nombre, int32_t dur, bool promediar) {
  // dur is the draw step in hours. Set against the length of the simulation step it decides the
  // wrapper: 1 in a 24-hour step gives 24 samples, while 168 is held over seven such steps.
  auto t = std::make_unique<TFuenteTiempo>(0, nombre, dur);
  t->ResumirPromediando = promediar;
  prueba::conBornes(*t, {"h"});
  t->lpd->Add(prueba::ficha<TFichaFuenteTiempo>(F(2021, 1, 1)));
  return t;
}

std::unique_ptr<TGlobs> diarios(const TFecha& ini = F(2021, 1, 1)) {
  prueba::registrarClasesDeFuentes();
  // The poste durations add up to the step length, 5 + 7 + 12 = 24 hours, which is what makes
  // these steps daily.
  return prueba::globsSim(ini, TFecha(ini.dt + 60), {5, 7, 12});  // hours 0-4, 5-11, 12-23
}

// Runs the same hourly clock averaged and by choice. On day 1 the hours are 24 to 47, so the
// average is 24 + 11.5 = 35.5, while choosing gives 24 plus the hour drawn for that step.
TEST(EsclavizadorSubMuestreado, MuestrasHorariasEnPasosDiarios) {
  for (const bool promediar : {true, false}) {
    SCOPED_TRACE(promediar ? "promediando" : "eligiendo");
    TSalaPrueba sala(diarios());
    sala.agregar(horas("t", 1, promediar));
    TFRenR_ComprasSocio identidad(0);
    TDAofNReal buffer(24, -1.0);
    int32_t iBuffer = -1, iPoste2 = -1;
    // Functions are registered from an actor that runs during preparar, as the source's users
    // would do it. The indices stay at -1 until then, so they may be read only after preparation.
    sala.actores.push_back([&](TSalaPrueba& s) {
      TFuenteAleatoria& t = s.fuente("t");
      // The buffer position is tied by reference to kSubMuestra, the running sample number, so
      // each sample writes its own entry. The identity inside is doubled by the factor 2.0.
      iBuffer = t.RegistrarFuncion(
          std::make_shared<TFf_xmult_Buffer>(0, &identidad, 2.0, buffer, TRefEntero(s.globs->kSubMuestra)), "h", -1);
      iPoste2 = t.RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "h", 2);
    });
    sala.preparar();
    // The wrapper takes the slave's place in the room's list, which therefore still has one entry.
    // The slave is no longer listed but can be found by its own name.
    ASSERT_EQ(sala.fuentes.size(), 1u);
    auto* w = dynamic_cast<TEsclavizadorSubMuestreado*>(sala.fuentes[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nombre, "SubMuestreada_t");
    EXPECT_EQ(w->nMuestrasDelPaso, 24);
    EXPECT_TRUE(w->combinaMuestras);
    TFuenteAleatoria& t = sala.fuente("t");
    EXPECT_EQ(t.esclavizador, w);
    // Per-sample access to the wrapper is offered only when choosing. An averaged source answers
    // null here, although its esclavizador is set in both modes.
    EXPECT_EQ(t.esclavizadorPorMuestra(*sala.globs), promediar ? nullptr : w);
    sala.inicioCronica();
    for (int dia = 0; dia < 3; ++dia) {
      SCOPED_TRACE(dia);
      sala.paso([&] {
        const NReal h0 = 24.0 * dia;
        const TGlobs& g = *sala.globs;
        if (promediar) {
          EXPECT_DOUBLE_EQ(t.bornera[0], h0 + 11.5);
          EXPECT_DOUBLE_EQ(t.bornera[static_cast<size_t>(iBuffer)], 2 * (h0 + 11.5));
          EXPECT_DOUBLE_EQ(t.bornera[static_cast<size_t>(iPoste2)], h0 + 17.5);  // hours 12..23 only
        } else {
          EXPECT_DOUBLE_EQ(t.bornera[0], h0 + g.horaSorteada);
          // Hours in natural order: the poste's drawn place is its drawn hour.
          EXPECT_DOUBLE_EQ(t.bornera[static_cast<size_t>(iPoste2)], h0 + g.horaSorteadaPoste[2]);
        }
        // One buffer entry per hour of the step, written as each sample ran.
        for (int h = 0; h < 24; ++h) EXPECT_DOUBLE_EQ(buffer[static_cast<size_t>(h)], 2 * (h0 + h));
        // The sample counter is left on the last of the samples 0 to 23 instead of being reset.
        EXPECT_EQ(g.kSubMuestra, 23);
        EXPECT_EQ(g.FechaInicioDelPaso.dt, F(2021, 1, 1 + dia).dt);  // the calendar came back
      });
    }
    // After three days the wrapper's own clock stands at the start of the fourth. The tolerance of
    // 1e-6 days, under a tenth of a second, allows for rounding in date sums.
    EXPECT_NEAR(w->tA.dt, F(2021, 1, 4).dt, 1e-6);
  }
}

TEST(EsclavizadorSubMuestreado, SinCombinarQuedaLaUltimaMuestra) {
  TSalaPrueba sala(diarios());
  sala.agregar(horas("t", 1, true));
  sala.preparar();
  // Combining is switched off after preparar, on the wrapper already built. Each sample then
  // overwrites the one before, so day 0 ends with hour 23 and day 1 with hour 47.
  static_cast<TEsclavizador*>(sala.fuentes[0])->combinaMuestras = false;
  sala.inicioCronica();
  sala.paso([&] { EXPECT_DOUBLE_EQ(sala.fuente("t").bornera[0], 23.0); });
  sala.paso([&] { EXPECT_DOUBLE_EQ(sala.fuente("t").bornera[0], 47.0); });
}

// Averaging 24 equal samples must give back the value itself, on the first step and on later ones,
// so no sum may carry over between steps.
TEST(EsclavizadorSubMuestreado, EsclavaConstanteSigueConstante) {
  TSalaPrueba sala(diarios());
  auto k = std::make_unique<TFuenteConstante>(0, "k", 1);
  prueba::conBornes(*k, {"v"});
  k->lpd->Add(prueba::ficha<TFichaFuenteConstante>(4.25));
  sala.agregar(std::move(k));
  sala.preparar();
  sala.inicioCronica();
  for (int i = 0; i < 3; ++i) sala.paso([&] { EXPECT_DOUBLE_EQ(sala.fuente("k").bornera[0], 4.25); });
}

TEST(EsclavizadorSubMuestreado, DiasEnPasosSemanalesYPosteSinMuestras) {
  prueba::registrarClasesDeFuentes();
  // The seven samples fall on hours 0..6 of the step: postes 0 and 1 only.
  TSalaPrueba sala(prueba::globsSim(F(2021, 1, 4), F(2021, 3, 1), {5, 7, 156}));
  sala.agregar(horas("t", 24, true));
  int32_t iPoste2 = -1;
  sala.actores.push_back([&](TSalaPrueba& s) {
    iPoste2 = s.fuente("t").RegistrarFuncion(std::make_shared<TFRenR_ComprasSocio>(0), "h", 2);
  });
  sala.preparar();
  EXPECT_EQ(static_cast<TEsclavizadorSubMuestreado*>(sala.fuentes[0])->nMuestrasDelPaso, 7);
  sala.inicioCronica();
  sala.paso([&] {
    const TFuenteAleatoria& t = sala.fuente("t");
    EXPECT_DOUBLE_EQ(t.bornera[0], 72.0 + 3 * 24.0);  // days 3..9 after 2021-01-01, each at its own date
    EXPECT_EQ(t.bornera[static_cast<size_t>(iPoste2)], 0.0);
  });
}

// One division of a step into draws: poste durations in hours, the draw step, and the sample count
// expected.
struct CasoCociente {
  const char* nombre;
  TDAofNReal durpos;
  int32_t durSorteo;
  int32_t muestras;  // 0: refused
};

TEST(EsclavizadorSubMuestreado, PasoDeSorteoDivisor) {
  prueba::registrarClasesDeFuentes();
  // The step is the sum of the postes, and the ratio may miss a whole number by a small tolerance:
  // an excess of 4e-6 passes and 2e-5 does not. 24 / 5 = 4.8 is plainly refused.
  const CasoCociente casos[] = {
      {"24 h de 1 h", {24}, 1, 24},
      {"postes que suman 23.999999999999996 h", {23.999999999999996}, 1, 24},
      {"4e-6 por encima", {24.000004}, 1, 24},
      {"2e-5 por encima", {24.00002}, 1, 0},
      {"24 h de 5 h", {5, 7, 12}, 5, 0},
      {"168 h de 24 h", {168}, 24, 7},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TSalaPrueba sala(prueba::globsSim(F(2021, 1, 1), F(2021, 3, 1), c.durpos));
    sala.agregar(horas("viento", c.durSorteo, true));
    if (c.muestras == 0) {
      try {
        sala.preparar();
        ADD_FAILURE() << "aceptó el paso de sorteo";
      } catch (const std::runtime_error& e) {
        // The text names the slave as the user called it, not the wrapper, and is compared whole,
        // so a change of wording breaks this test.
        EXPECT_STREQ(e.what(),
                     "La fuente: viento tiene un paso de tiempo de sorteo que no es un divisor exacto del paso de "
                     "tiempo de simulación");
      }
    } else {
      sala.preparar();
      EXPECT_EQ(static_cast<TEsclavizadorSubMuestreado*>(sala.fuentes[0])->nMuestrasDelPaso, c.muestras);
    }
  }
}

// While optimising, the step is set directly and not reached by advancing, so the samples must
// start from the date of that step. Steps count from 1: step 3 begins 48 hours after the start,
// and the mean is 59.5.
TEST(EsclavizadorSubMuestreado, OptimizandoLasMuestrasSonLasDelPunto) {
  TSalaPrueba sala(diarios());
  sala.agregar(horas("t", 1, true));
  sala.preparar();
  sala.globs->estado = CES_OPTIMIZANDO;
  sala.globs->setPaso(3);
  TFuenteAleatoria* w = sala.fuentes[0];
  // The argument false asks for no random draws. The clock must still be sampled at all its hours,
  // and the step's calendar date must be restored afterwards.
  w->SorteosDelPaso(false);
  w->CalcularSalidasDelPaso();
  EXPECT_DOUBLE_EQ(sala.fuente("t").bornera[0], 48 + 11.5);
  EXPECT_EQ(sala.globs->FechaInicioDelPaso.dt, F(2021, 1, 3).dt);
}

TEST(EsclavizadorSobreMuestreado, SemanasEnPasosDiarios) {
  // 2021-01-10: the draw of the week of 2021-01-08 (a multiple of 7 days from
  // 1 January) holds until 2021-01-15, when the pre-drawn week takes over.
  TSalaPrueba sala(diarios(F(2021, 1, 10)));
  sala.agregar(horas("t", 168, true));
  auto g = std::make_unique<TFuenteGaussiana>(0, "g", 168);
  prueba::conBornes(*g, {"z"});
  g->lpd->Add(prueba::ficha<TFichaFuenteGaussiana>(10.0, 4.0));
  sala.agregar(std::move(g));
  sala.preparar();
  auto* w = dynamic_cast<TEsclavizadorSobreMuestreado*>(sala.fuentes[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nombre, "SobreMuestreada_t");

  // The same Gaussian source, unwrapped, in a room with the same seed draws
  // the same stream: its chronicle-start draw, then one per week.
  auto g2 = prueba::globsSim(F(2021, 1, 10), F(2021, 3, 1), {5, 7, 12});
  TFuenteGaussiana gemela(0, "g");
  prueba::conBornes(gemela, {"z"});
  gemela.lpd->Add(prueba::ficha<TFichaFuenteGaussiana>(10.0, 4.0));
  // The twin has no room to prepare it, so the room's work is done by hand: memory, fichas, then
  // the ficha updater set to advance and initialised, all before InicioCronica makes the first
  // draw.
  gemela.PrepararMemoria(nullptr, g2.get());
  gemela.PrepararFichas(nullptr);
  g2->actualizadorFichas->setAvanzando(true);
  g2->actualizadorFichas->Inicializar(g2->fechaIniSim, g2->fechaFinSim);
  gemela.InicioCronica();
  std::vector<NReal> semanas;
  for (int k = 0; k < 4; ++k) {
    gemela.SorteosDelPaso(true);
    semanas.push_back(gemela.bornera[0]);
  }

  sala.inicioCronica();
  for (int dia = 10; dia < 29; ++dia) {
    SCOPED_TRACE(dia);
    // Integer division gives the week: days 10 to 14 are week 0, 15 to 21 week 1, 22 to 28 week 2.
    // For week 1 the clock reads 24 * 14 = 336 hours, which is 2021-01-15.
    const int semana = (dia - 8) / 7;
    sala.paso([&] {
      EXPECT_DOUBLE_EQ(sala.fuente("t").bornera[0], 24.0 * (7 + 7 * semana));
      EXPECT_DOUBLE_EQ(sala.fuente("g").bornera[0], semanas[static_cast<size_t>(semana)]);
    });
  }
  // The last step run is 28 January, inside the week that began on the 22nd, so the period in
  // force ends on the 29th.
  EXPECT_EQ(w->tB.dt, F(2021, 1, 29).dt);
}

TEST(EsclavizadorSobreMuestreado, PeriodosDe5HorasEnPasosHorarios) {
  // A period end is five single-precision hours after the last: it lands a
  // millisecond after the step that starts on it, which still switches.
  prueba::registrarClasesDeFuentes();
  TSalaPrueba sala(prueba::globsSim(F(2021, 1, 1), F(2021, 1, 5), {1}));
  sala.agregar(horas("t", 5, true));
  sala.preparar();
  sala.inicioCronica();
  for (int h = 0; h < 60; ++h) {
    SCOPED_TRACE(h);
    // The expected value is the start of the current period by integer division: hour 7 reads 5
    // and hour 10 reads 10. A switch one step late would fail at each multiple of 5.
    sala.paso([&] { EXPECT_DOUBLE_EQ(sala.fuente("t").bornera[0], 5.0 * (h / 5)); });
  }
}

TEST(EsclavizadorSobreMuestreado, CostoPorLaFraccionDelPeriodo) {
  TSalaPrueba sala(diarios());
  auto c = std::make_unique<TFuenteContador>(0, "c", 168, true);
  c->costo = 10.0;
  prueba::conBornes(*c, {"n"});
  sala.agregar(std::move(c));
  sala.preparar();
  sala.inicioCronica();
  sala.paso();
  // A day takes 24 of the period's 168 hours, so 10 * 24 / 168, about 1.43, is charged to the
  // step. The linear program holds it with its sign reversed.
  EXPECT_NEAR(sala.costoLP, -10.0 * 24.0 / 168.0, 1e-12);
}

TEST(Esclavizador, GanchosYVolcados) {
  prueba::registrarClasesDeFuentes();
  auto g = prueba::globsSim(F(2021, 1, 1), F(2021, 3, 1), {24});
  auto s = std::make_unique<TFuenteContador>(0, "c", 1, true);
  s->hooks = THookFuente::CostoDirectoDelPaso | THookFuente::InfoCronicaStr;
  prueba::conBornes(*s, {"n"});
  TEsclavizadorSubMuestreado sub(0, "SubMuestreada_c", std::move(s), true);
  // A wrapper passes on the slave's hooks and adds EvolucionarEstado, which it needs itself even
  // when the slave declares none.
  EXPECT_EQ(sub.hooksDeclarados(),
            THookFuente::CostoDirectoDelPaso | THookFuente::InfoCronicaStr | THookFuente::EvolucionarEstado);
  auto s2 = std::make_unique<TFuenteContador>(0, "d", 168, true);
  prueba::conBornes(*s2, {"n"});
  TEsclavizadorSobreMuestreado sobre(0, "SobreMuestreada_d", std::move(s2));
  EXPECT_EQ(sobre.hooksDeclarados(), THooksFuente(THookFuente::EvolucionarEstado));

  sub.PrepararMemoria(nullptr, g.get());
  sub.InicioCronica();
  sub.SorteosDelPaso(true);
  std::ostringstream d;
  sub.Dump(d, "\t");
  // Draw 1 is made at the chronicle start, so the 24 samples of the step are 2 to 25. The first
  // two lead the stored sets, and the slave's own terminal is left on the last, 25.
  EXPECT_NE(d.str().find("\n\tnMuestrasDelPaso= 24\n\tborneras[0][0]= 2\n\tborneras[1][0]= 3\n"), std::string::npos);
  EXPECT_NE(d.str().find("\n\tRB  : 0..0\n\tWa   :1..0\n"), std::string::npos);
  EXPECT_NE(d.str().find("\tesclava.bornera[0]= 25\n"), std::string::npos);

  sobre.PrepararMemoria(nullptr, g.get());
  sobre.InicioCronica();
  sobre.SorteosDelPaso(true);
  std::ostringstream d2;
  sobre.Dump(d2, "\t");
  // 2021-01-01 is itself a week start: the period drawn is the one ending 2021-01-08.
  EXPECT_NE(d2.str().find("\n\ttA= 2021-01-01\n\ttB= 2021-01-08\n\tfrt= 0.00000000\n\tborneraA[0]= 2\n"
                          "\tborneraB[0]= 3\n"),
            std::string::npos)
      << d2.str();
}

}  // namespace
}  // namespace zelbar
