/*
 * Blocks the run's thread in chequear while other threads start, end or toggle the pause, and
 * keeps the start times from which elapsed seconds are measured. One mutex guards the shared
 * state: the methods ending in ConCerrojo expect it held, and a wait releases it, so that other
 * threads can change pausado_ meanwhile. A pause is left out of the elapsed time only once it
 * ends.
 */
#include "app/pausa.h"

namespace zelbar {

namespace {

class TRelojSistema final : public TRelojPausa {
 public:
  Instante ahora() override { return std::chrono::steady_clock::now(); }
  bool esperar(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int32_t ms,
               const std::function<bool()>& listo) override {
    if (ms < 0) {
      cv.wait(lk, listo);
      return true;
    }
    return cv.wait_for(lk, std::chrono::milliseconds(ms), listo);
  }
};

// The wait of one timed slice, in ms.
constexpr int32_t kRebanada = 100;

double segundos(TRelojPausa::Instante desde, TRelojPausa::Instante hasta) {
  return std::chrono::duration<double>(hasta - desde).count();
}

}  // namespace

TRelojPausa& relojDelSistema() {
  static TRelojSistema r;
  return r;
}

TPausa::TPausa(TRelojPausa& reloj) : reloj_(reloj) {
  const Instante t = reloj_.ahora();
  t0Sim_ = t0Cronica_ = t0Opt_ = tInicioPausa_ = t;
}

void TPausa::alCambiar(std::function<void()> f) {
  std::lock_guard lk(m_);
  alCambiar_ = std::move(f);
}

void TPausa::fijarMsCaja(int32_t ms) {
  std::lock_guard lk(m_);
  msCaja_ = ms;
}

int32_t TPausa::msCaja() const {
  std::lock_guard lk(m_);
  return msCaja_;
}

void TPausa::iniciarConCerrojo() {
  pausado_ = true;
  // Taken once per pause, so a new msCaja_ counts from the next pause on.
  msPausa_ = msCaja_;
  tInicioPausa_ = reloj_.ahora();
  avisar();
  cv_.notify_all();
}

void TPausa::terminarConCerrojo() {
  if (pausado_) {
    // With t0Sim_ at 10 s and a pause from 15 to 18 s, t0Sim_ moves to 13, so at 20 s the elapsed
    // time is 7 s.
    const auto d = reloj_.ahora() - tInicioPausa_;
    t0Sim_ += d;
    t0Cronica_ += d;
  }
  pausado_ = false;
  avisar();
  cv_.notify_all();
}

void TPausa::IniciarPausa() {
  std::lock_guard lk(m_);
  iniciarConCerrojo();
}

void TPausa::TerminarPausa() {
  std::lock_guard lk(m_);
  terminarConCerrojo();
}

void TPausa::BPausarContinuarClick() {
  std::lock_guard lk(m_);
  if (pausado_)
    terminarConCerrojo();
  else
    iniciarConCerrojo();
}

bool TPausa::pausado() const {
  std::lock_guard lk(m_);
  return pausado_;
}

void TPausa::chequear(bool freno, const std::atomic<bool>& abortar) {
  std::unique_lock lk(m_);
  if (!freno && !pausado_) return;
  if (!pausado_) iniciarConCerrojo();
  // Timed slices end early for a stop alone; ending the pause doesn't cut them short and is
  // noticed only at the toggle below.
  const std::function<bool()> detenido = [&abortar] { return abortar.load(); };
  const std::function<bool()> reanudado = [this, &abortar] { return !pausado_ || abortar.load(); };
  while (pausado_ && !abortar.load()) {
    if (msPausa_ == 0) {
      reloj_.esperar(lk, cv_, -1, reanudado);
      continue;
    }
    if (msPausa_ <= kRebanada) {
      reloj_.esperar(lk, cv_, msPausa_, detenido);
    } else {
      // For 250 ms n is 3, which waits 300 ms.
      const int32_t n = msPausa_ / kRebanada + 1;
      for (int32_t i = 0; i < n && !abortar.load(); ++i) reloj_.esperar(lk, cv_, kRebanada, detenido);
    }
    // A stop leaves the pause as it stands, without the toggle.
    if (abortar.load()) break;
    if (pausado_)
      terminarConCerrojo();
    else
      iniciarConCerrojo();
  }
}

void TPausa::despertar() {
  // The lock matters: abortar can be set without it, and an unlocked notify could fall between the
  // waiter's test and its sleep and be lost.
  std::lock_guard lk(m_);
  cv_.notify_all();
}

void TPausa::marcarInicioSim() {
  std::lock_guard lk(m_);
  t0Sim_ = t0Cronica_ = reloj_.ahora();
}

void TPausa::marcarInicioCronica() {
  std::lock_guard lk(m_);
  t0Cronica_ = reloj_.ahora();
}

void TPausa::marcarInicioOpt() {
  std::lock_guard lk(m_);
  t0Opt_ = reloj_.ahora();
}

double TPausa::segundosDesdeSim() const {
  std::lock_guard lk(m_);
  return segundos(t0Sim_, reloj_.ahora());
}

double TPausa::segundosDesdeOpt() const {
  std::lock_guard lk(m_);
  return segundos(t0Opt_, reloj_.ahora());
}

}  // namespace zelbar
