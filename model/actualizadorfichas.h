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

// One scheduled change. It points into its list (the card's own date and its
// index), so the schedule must be emptied before a list is expanded again or
// freed.
struct TFichaActualizar {
  const TFecha* fecha = nullptr;
  int32_t capa = 0;
  int32_t ificha = 0;
  TFichasLPD* lista = nullptr;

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
  const TFecha* getFechaUltimo() const { return fechaUltimo; }
  bool getAvanzando() const { return avanzando; }
  int32_t getIdHilo() const { return idHilo; }
  const std::vector<TFichaActualizar>& cambios() const { return cambios_; }
  const std::vector<TFichasLPD*>& getListas() const { return listas; }

  // Receives the trace texts of ActualizarHasta; unset, no text is built.
  std::function<void(const std::string&)> trazar;

 private:
  void reiniciar() {
    kUltimo = -1;
    fechaUltimo = nullptr;
  }

  std::vector<TFichaActualizar> cambios_;
  int32_t kUltimo = -1;
  const TFecha* fechaUltimo = nullptr;
  bool avanzando = true;
  std::vector<TFichasLPD*> listas;
  int32_t idHilo = 0;
};

}  // namespace zelbar
