// The pause of a run on a fake clock: the slices of a timed wait and the
// toggle at its end, a wait with no limit ended by the pause button or by a
// stop, and the start times moved by the pause's length.
#include "app/pausa.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/relojfalso.h"

using namespace zelbar;
using zelbar::pruebas::RelojFalso;

namespace {

// Waits (really) until the run's thread is paused.
void esperarPausa(TPausa& p) {
  while (!p.pausado()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(Pausa, TimedWaitsRunTheirSlicesThenResume) {
  struct Caso {
    int32_t ms;
    std::vector<int32_t> rebanadas;
  };
  const Caso casos[] = {{250, {100, 100, 100}}, {100, {100}}, {40, {40}}, {101, {100, 100}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ms);
    RelojFalso reloj;
    TPausa p(reloj);
    p.fijarMsCaja(c.ms);
    p.marcarInicioSim();
    p.marcarInicioOpt();
    std::atomic<bool> abortar{false};
    p.chequear(false, abortar);  // no brake, no pause: no wait
    EXPECT_TRUE(reloj.rebanadas().empty());
    p.chequear(true, abortar);
    EXPECT_EQ(reloj.rebanadas(), c.rebanadas);
    EXPECT_FALSE(p.pausado());
    // The simulation's clock leaves the pause out, the optimisation's keeps it.
    int32_t total = 0;
    for (int32_t r : c.rebanadas) total += r;
    EXPECT_DOUBLE_EQ(p.segundosDesdeSim(), 0.0);
    EXPECT_DOUBLE_EQ(p.segundosDesdeOpt(), total / 1000.0);
  }
}

TEST(Pausa, ResumingDuringATimedWaitStartsANewPauseAtItsEnd) {
  RelojFalso reloj;
  TPausa p(reloj);
  p.fijarMsCaja(1000);
  std::atomic<bool> abortar{false};
  p.IniciarPausa();
  // "Continuar" during the third slice of the first wait.
  reloj.duranteEspera = [&p](size_t n) {
    if (n == 3) p.BPausarContinuarClick();
  };
  p.chequear(false, abortar);
  // 11 slices, the toggle starts a new pause, 11 more, the toggle ends it.
  EXPECT_EQ(reloj.rebanadas().size(), 22u);
  EXPECT_FALSE(p.pausado());
  // Only the second pause (1100 ms) is left out of the simulation's time;
  // the first ended at 300 ms, with 800 ms of its wait still to go.
  EXPECT_DOUBLE_EQ(p.segundosDesdeSim(), 0.8);
}

TEST(Pausa, AStopEndsATimedWaitAtOnce) {
  RelojFalso reloj;
  TPausa p(reloj);
  p.fijarMsCaja(5000);
  std::atomic<bool> abortar{false};
  reloj.duranteEspera = [&](size_t n) {
    if (n == 2) {
      p.TerminarPausa();
      abortar = true;
      p.despertar();
    }
  };
  p.chequear(true, abortar);
  EXPECT_EQ(reloj.rebanadas().size(), 2u);
  EXPECT_FALSE(p.pausado());
}

TEST(Pausa, AnUnlimitedPauseWaitsForTheButtonOrAStop) {
  for (const bool detener : {false, true}) {
    SCOPED_TRACE(detener ? "Detener" : "Continuar");
    RelojFalso reloj;
    TPausa p(reloj);
    p.fijarMsCaja(0);
    std::atomic<bool> abortar{false}, terminado{false};
    std::thread corrida([&] {
      p.chequear(true, abortar);
      terminado = true;
    });
    esperarPausa(p);
    EXPECT_FALSE(terminado);
    if (detener) {
      p.TerminarPausa();
      abortar = true;
      p.despertar();
    } else {
      p.BPausarContinuarClick();
    }
    corrida.join();
    EXPECT_TRUE(terminado);
    EXPECT_FALSE(p.pausado());
    EXPECT_TRUE(reloj.rebanadas().empty());
  }
}

TEST(Pausa, TheLengthIsTheBoxsWhenThePauseStarts) {
  RelojFalso reloj;
  TPausa p(reloj);
  std::atomic<bool> abortar{false};
  p.fijarMsCaja(300);
  p.IniciarPausa();
  p.fijarMsCaja(0);  // a later box value waits for the next pause
  p.chequear(false, abortar);
  EXPECT_EQ(reloj.rebanadas().size(), 4u);
}
