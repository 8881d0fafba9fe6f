// A clock for the pause that never sleeps: a timed wait records its length
// and moves the time on at once, then lets the test act (as the window
// would during the wait); a wait with no limit is a real one.
#pragma once

#include <functional>
#include <vector>

#include "app/pausa.h"

namespace zelbar::pruebas {

class RelojFalso : public TRelojPausa {
 public:
  Instante ahora() override {
    std::lock_guard lk(m_);
    return t_;
  }
  bool esperar(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int32_t ms,
               const std::function<bool()>& listo) override {
    if (ms < 0) {
      cv.wait(lk, listo);
      return true;
    }
    size_t n = 0;
    {
      std::lock_guard l(m_);
      rebanadas_.push_back(ms);
      t_ += std::chrono::milliseconds(ms);
      n = rebanadas_.size();
    }
    if (duranteEspera) {
      lk.unlock();
      duranteEspera(n);
      lk.lock();
    }
    return listo();
  }
  void avanzar(std::chrono::milliseconds d) {
    std::lock_guard lk(m_);
    t_ += d;
  }
  std::vector<int32_t> rebanadas() const {
    std::lock_guard lk(m_);
    return rebanadas_;
  }
  // Called after the n-th timed wait (from 1), with the pause's lock free.
  std::function<void(size_t n)> duranteEspera;

 private:
  mutable std::mutex m_;
  Instante t_{};
  std::vector<int32_t> rebanadas_;
};

}  // namespace zelbar::pruebas
