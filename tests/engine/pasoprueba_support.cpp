/*
 * Turns the empty test room into one ready to simulate 2021, with its results going to the
 * caller's folder.
 */
#include "tests/engine/pasoprueba.h"
#include "tests/engine/salaprueba.h"

namespace zelbar::prueba {

std::unique_ptr<TSalaDeJuego> salaDePaso(const TDAofNReal& durpos, const std::string& carpeta) {
  auto s = salaVacia();
  const TFecha ini = TFecha::CreateDesdeAnioMesDia(2021, 1, 1);
  const TFecha fin = TFecha::CreateDesdeAnioMesDia(2022, 1, 1);
  s->globs_ = std::make_unique<TGlobs>("globs", 0, ini, fin, ini, ini, fin, durpos);
  // globs only points at the object globs_ owns, so it must be set again after that object is
  // replaced.
  s->globs = s->globs_.get();
  s->globs_->estado = CES_SIMULANDO;
  s->globs_->PostesMonotonos = false;
  s->globs_->escenarioActivo = s->escenario;
  s->dirResultadosCorrida = carpeta.ends_with('/') ? carpeta : carpeta + "/";
  return s;
}

}  // namespace zelbar::prueba
