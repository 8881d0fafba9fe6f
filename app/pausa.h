// The pause of a run and its timing: the run's thread waits here at the end
// of a step or chronicle (a brake box or a pause asked for), the window's
// thread starts, ends or toggles the pause, and a stop ends any wait at
// once. The clock is injected, so that a test runs the waits on a fake one.
//
// A wait with a length (msPausa > 0) is a sequence of slices: one of msPausa
// ms up to 100 ms, else (msPausa div 100) + 1 slices of 100 ms; at its end
// the pause toggles, which ends it, or starts a new one when it had been
// ended during the wait. With msPausa = 0 the wait lasts until the pause
// ends. Ending a pause moves the simulation's and the chronicle's start
// times by its length (never the optimisation's), so that elapsed times and
// estimates leave it out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zelbar {

class TRelojPausa {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  virtual ~TRelojPausa() = default;
  virtual Instante ahora() = 0;
  // With lk held: waits on cv up to ms milliseconds (ms < 0: with no limit)
  // or until listo() holds; returns listo().
  virtual bool esperar(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int32_t ms,
                       const std::function<bool()>& listo) = 0;
};

// steady_clock and the condition variable's own timed wait.
TRelojPausa& relojDelSistema();

class TPausa {
 public:
  using Instante = TRelojPausa::Instante;
  explicit TPausa(TRelojPausa& reloj = relojDelSistema());

  // Called, under the pause's lock, whenever the pause starts or ends; it
  // must not call back into the pause.
  void alCambiar(std::function<void()> f);

  // The pause length a pause takes when it starts: the last valid text of
  // the pause box, set by the window.
  void fijarMsCaja(int32_t ms);
  int32_t msCaja() const;

  void IniciarPausa();
  void TerminarPausa();
  // The pause button: ends the pause when paused, else starts one.
  void BPausarContinuarClick();
  bool pausado() const;

  // On the run's thread: with the brake checked or a pause asked for, waits
  // as above until the pause ends or abortar is set. A stop sets abortar and
  // then calls despertar.
  void chequear(bool freno, const std::atomic<bool>& abortar);
  void despertar();

  void marcarInicioSim();
  void marcarInicioCronica();
  void marcarInicioOpt();
  double segundosDesdeSim() const;
  double segundosDesdeOpt() const;
  Instante ahora() const { return reloj_.ahora(); }

 private:
  void iniciarConCerrojo();
  void terminarConCerrojo();
  void avisar() const {
    if (alCambiar_) alCambiar_();
  }

  TRelojPausa& reloj_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> alCambiar_;
  bool pausado_ = false;
  int32_t msPausa_ = 0, msCaja_ = 0;
  Instante tInicioPausa_{}, t0Sim_{}, t0Cronica_{}, t0Opt_{};
};

}  // namespace zelbar
