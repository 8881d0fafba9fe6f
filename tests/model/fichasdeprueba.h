// A parameter card class and the class registrations the card, schedule,
// settings and participant tests share.
#pragma once

#include <memory>

#include "model/clases.h"
#include "model/cosaconnombre.h"
#include "model/fichaslpd.h"
#include "model/globs.h"

namespace zelbar::prueba {

class TFichaPrueba : public TFichaLPD {
 public:
  NReal valor = 0.0;
  TFichaPrueba() = default;
  TFichaPrueba(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> p = nullptr, NReal valor_ = 0.0)
      : TFichaLPD(capa, fecha, std::move(p)), valor(valor_) {}
  void Rec(TCosa_RecLnk& r) override {
    TFichaLPD::Rec(r);
    r.addCampoDef("valor", valor, 0, 0, "0");
  }
};

// Once per test program.
inline void registrarClasesDeFichas() {
  static const bool hecho = [] {
    model::registrarClases();
    registrarClase<TFichaPrueba>("TFichaPrueba");
    return true;
  }();
  (void)hecho;
}

inline TFecha F(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return TFecha(EncodeDate(y, m, d) + EncodeTime(hh, mm, ss, 0));
}

}  // namespace zelbar::prueba
