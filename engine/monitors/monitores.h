// The base of every monitor and the wrapper that hooks one of its numbered
// procedures to a run event.
//
// A monitor's procedures take no argument: each reads the current values of
// the monitor's variables when it runs. Each kind numbers its procedures;
// resolverRefProc binds a number to a new wrapper and raises, with the
// kind's own text, for a number the kind does not have. Wrappers are made
// while monitors are prepared, never during a run: calling one allocates
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/monitors/eventosoptsim.h"

namespace zelbar {

class TMonitores;

class TProcWrapper {
 public:
  TProcWrapper(TMonitores* monitor_, int32_t numero_, std::function<void()> procedimiento_)
      : monitor(monitor_), numero(numero_), procedimiento(std::move(procedimiento_)) {}

  // The same procedure of the same monitor.
  bool EsIgual(const TProcWrapper& otro) const { return monitor == otro.monitor && numero == otro.numero; }
  void operator()() const {
    if (procedimiento) procedimiento();
  }

  TMonitores* monitor;  // not owned
  int32_t numero;
  std::function<void()> procedimiento;
};

class TMonitores {
 public:
  TMonitores() = default;
  virtual ~TMonitores() = default;
  TMonitores(const TMonitores&) = delete;
  TMonitores& operator=(const TMonitores&) = delete;

  virtual std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) = 0;
  // The number of the procedure of that name for that event, for the kinds
  // that name their procedures; the others raise.
  virtual int32_t darRefProc(const std::string& nombreProc, TEventoOptSim evento);
  virtual std::string ClassName() const = 0;

 protected:
  // A wrapper of procedure numero, the member function f of m.
  template <class T>
  static std::unique_ptr<TProcWrapper> envolver(T* m, int32_t numero, void (T::*f)()) {
    return std::make_unique<TProcWrapper>(m, numero, [m, f] { (m->*f)(); });
  }
  // "Metodo no registrado para " + the class name + the number.
  [[noreturn]] void metodoNoRegistrado(const std::string& prefijo, int32_t idProc) const;
};

void FreeAndNilMonitor(std::unique_ptr<TMonitores>& monitor);

// The pairs ordered by idProc, the earliest first on ties.
TDAOfEventoProc SortTDAOfEventoByProc(const TDAOfEventoProc& pares);

}  // namespace zelbar
