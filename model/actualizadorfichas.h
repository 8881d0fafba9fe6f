// The room's schedule of parameter-card changes: every dated change of every
// registered card list, sorted by date, applied in order as run time moves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/fechas.h"

namespace zelbar {

class TFichasLPD;

// One scheduled change: the card's date as it was registered, and where the
// card stood in its list. Expanding or sorting the list again moves or frees
// its cards, so a change holds no pointer into a card and is applied only
// while its list is of the generation it was registered with; otherwise the
// schedule refuses, and must be emptied and the lists prepared again.
struct TFichaActualizar {
  TFecha fecha;
  int32_t capa = 0;
  int32_t ificha = 0;
  TFichasLPD* lista = nullptr;
  uint64_t generacion = 0;

  std::string AsStr() const;
};

class TActualizadorFichasLPD {
 public:
  explicit TActualizadorFichasLPD(int32_t idHilo);

  // Records every card of the list that takes part in the schedule, in list
  // order, and the list itself.
  void registrar(TFichasLPD& lista);
  // Sets the direction and sorts the changes by (date to the minute, layer);
  // changes equal in both keep their registration order.
  void setAvanzando(bool avanzando);
  // Every registered list's date check, in registration order; raises the
  // first failing list's message.
  bool chequeoFechas(const TFecha& fechaIni, const TFecha& fechaFin);
  void Inicializar(const TFecha& fechaIni, const TFecha& fechaFin);
  // Brings every registered list to the card in force at fecha: a change
  // dated before fecha or less than a minute after it is in force.
  void ActualizarAFecha(const TFecha& fecha);
  void ActualizarHasta(const TFecha& fecha);
  void Limpiar();
  // The change after the last one applied, or null.
  const TFichaActualizar* siguiente() const;

  int32_t getKUltimo() const { return kUltimo; }
  // Null when no change is applied.
  const TFecha* getFechaUltimo() const { return hayUltimo ? &fechaUltimo : nullptr; }
  int32_t getIdHilo() const { return idHilo; }
  const std::vector<TFichaActualizar>& cambios() const { return cambios_; }

  // Receives the trace texts of ActualizarHasta; unset, no text is built.
  std::function<void(const std::string&)> trazar;

 private:
  void reiniciar() {
    kUltimo = -1;
    hayUltimo = false;
  }
  // Raises when the list changed since it was registered.
  static void verificarVigente(const TFichasLPD& lista, uint64_t generacion);

  std::vector<TFichaActualizar> cambios_;
  int32_t kUltimo = -1;
  bool hayUltimo = false;
  TFecha fechaUltimo;
  bool avanzando = true;
  std::vector<TFichasLPD*> listas;
  std::vector<uint64_t> generacionesListas;  // of listas, when registered
  int32_t idHilo = 0;
};

}  // namespace zelbar
