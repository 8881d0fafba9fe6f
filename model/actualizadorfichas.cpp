#include "model/actualizadorfichas.h"

#include <stdexcept>

#include "model/fichaslpd.h"

namespace zelbar {

std::string TFichaActualizar::AsStr() const {
  return "Fecha: " + fecha.AsStrYMD() + ", capa: " + std::to_string(capa) + ", ificha: " + std::to_string(ificha);
}

TActualizadorFichasLPD::TActualizadorFichasLPD(int32_t idHilo_) : idHilo(idHilo_) {}

void TActualizadorFichasLPD::registrar(TFichasLPD& lista) {
  const int32_t n = lista.Count();
  const uint64_t g = lista.generacion();
  for (int32_t i = 0; i < n; ++i) {
    const TFichaLPD* f = lista.getItem(i);
    if (f->participaEnActualizador) cambios_.push_back({f->fecha, f->capa, i, &lista, g});
  }
  listas.push_back(&lista);
  generacionesListas.push_back(g);
}

void TActualizadorFichasLPD::verificarVigente(const TFichasLPD& lista, uint64_t generacion) {
  if (lista.generacion() == generacion) return;
  throw std::runtime_error("TActualizadorFichasLPD: la lista de fichas " + lista.nombre +
                           (lista.propietario ? " de " + lista.propietario->ClaseNombre() : std::string()) +
                           " cambió después de registrarse en el calendario de cambios de fichas; hay que vaciarlo "
                           "(Limpiar) y volver a preparar las fichas");
}

void TActualizadorFichasLPD::setAvanzando(bool avanzando_) {
  avanzando = avanzando_;
  ordenarEstable(cambios_, [](const TFichaActualizar& a, const TFichaActualizar& b) {
    const int c = a.fecha.comparar(b.fecha);
    return c < 0 || (c == 0 && a.capa < b.capa);
  });
}

bool TActualizadorFichasLPD::chequeoFechas(const TFecha& fechaIni, const TFecha& fechaFin) {
  for (size_t k = 0; k < listas.size(); ++k) {
    verificarVigente(*listas[k], generacionesListas[k]);
    if (!listas[k]->chequeoFechas(fechaIni, fechaFin)) return false;
  }
  return true;
}

const TFichaActualizar* TActualizadorFichasLPD::siguiente() const {
  const int64_t k = static_cast<int64_t>(kUltimo) + 1;
  if (k < 0 || k >= static_cast<int64_t>(cambios_.size())) return nullptr;
  return &cambios_[static_cast<size_t>(k)];
}

void TActualizadorFichasLPD::ActualizarHasta(const TFecha& fecha) {
  // No "at least a minute later than the last change" gate here: with steps
  // shorter than two minutes it would hold back a change that is already due.
  if (trazar) trazar("ActualizarHasta: " + fecha.AsStrYMD());
  const TFichaActualizar* c = siguiente();
  while (c != nullptr && c->fecha.comparar(fecha) <= 0) {
    fechaUltimo = c->fecha;
    hayUltimo = true;
    ++kUltimo;
    if (trazar) trazar(c->AsStr());
    try {
      verificarVigente(*c->lista, c->generacion);
      c->lista->activarFicha(c->ificha);
    } catch (...) {
      // Some changes due at fecha are applied and some are not; forgetting
      // them all makes the next call replay from the first change, so no
      // owner is left on a card that the counters claim is settled.
      reiniciar();
      throw;
    }
    c = siguiente();
  }
}

void TActualizadorFichasLPD::ActualizarAFecha(const TFecha& fecha) {
  if (cambios_.empty()) return;
  // Time went back past the last change applied (or nothing is applied yet):
  // replay from the start. Either direction is handled the same way, so a
  // walk that turns around never leaves a stale card in force.
  if (!hayUltimo || fecha.comparar(fechaUltimo) < 0) reiniciar();
  ActualizarHasta(fecha);
}

void TActualizadorFichasLPD::Inicializar(const TFecha& fechaIni, const TFecha& fechaFin) {
  if (cambios_.empty()) return;
  for (size_t k = 0; k < listas.size(); ++k) verificarVigente(*listas[k], generacionesListas[k]);
  if (avanzando) {
    reiniciar();
    for (TFichasLPD* l : listas) l->fijarFichaActivaEnFecha(fechaFin);
    ActualizarAFecha(fechaIni);
  } else {
    kUltimo = static_cast<int32_t>(cambios_.size());
    hayUltimo = false;
    ActualizarAFecha(fechaFin);
    for (TFichasLPD* l : listas) l->fijarFichaActivaEnFecha(fechaFin);
  }
}

void TActualizadorFichasLPD::Limpiar() {
  cambios_.clear();
  listas.clear();
  generacionesListas.clear();
  reiniciar();
}

}  // namespace zelbar
