// Monitor references: the persistent definition of one monitor in a monitor
// definitions file (its name, whether it takes part in runs, the events at
// which its monitor's procedures run, the published variables it observes)
// and the owner of the monitor it creates for a run.
//
// Variables are named by thing class, thing name and variable name and
// looked up in the list of monitorable things (TListaMonitoreables). That
// list keys each thing by a name unique in it: the first thing of a name
// keeps it, a later one of the same name is found as name + "$1", "$2", ...
// The things keep their own names: a file written afterwards still shows
// them.
//
// A monitor holds its variables by shared_ptr, so that a thing publishing
// again (a new list of variables) leaves no monitor on a freed variable.
//
// Messages of a thing or variable not found, joined with no separator by the
// manager (CR is the carriage return):
//   "No se encuentra el actor " + clase + ", " + nombre + "." CR
//   "No se encuentra la variable " + var + " en el actor " + clase + ", " + nombre + "." CR
// followed by "En el monitor " + the reference's name + "." ("en el monitor "
// for the console). A reference read without a variable reference ("defVar")
// and a results-file reference whose room did not resolve get no monitor:
//   "No se indica la variable (defVar)." CR "En el monitor " + name + "."
//   "No se encuentra la sala." CR "En el monitor " + name + "."
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/monitors/eventosoptsim.h"
#include "engine/monitors/monitores.h"
#include "model/cosaconnombre.h"

namespace zelbar {

class TSalaDeJuego;
class TVarDef;

// A failure while preparing monitors; entero > 0: the monitor was created
// with that many of its variables, and its procedures are hooked all the
// same.
class EMonitorException : public std::runtime_error {
 public:
  EMonitorException(const std::string& mensaje, int32_t entero_) : std::runtime_error(mensaje), entero(entero_) {}
  int32_t entero;
};

class EReferenciaDefVarException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static EReferenciaDefVarException Create(const std::string& nombreCosa, const std::string& claseCosa);
  static EReferenciaDefVarException CreateVar(const std::string& nombreCosa, const std::string& claseCosa,
                                              const std::string& nombreVar);
};

// The things whose variables monitors may observe, by class and unique name
// (not owned), and what the monitors of one preparation write to.
class TListaMonitoreables {
 public:
  explicit TListaMonitoreables(std::string nombre_ = "Cosas Monitoreables") : nombre(std::move(nombre_)) {}

  // Adds the thing under its name, or under the first free name + "$" + k
  // when the name is taken; the thing's own name is left as it is.
  void AddConNombreUnico(TCosaConNombre* cosa);
  // The thing of that class (exact) whose unique name is nombreUnico; null
  // when none.
  TCosaConNombre* Buscar(const std::string& clase, const std::string& nombreUnico) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TCosaConNombre* getItem(int32_t i) const { return items_.at(static_cast<size_t>(i)).cosa; }
  const std::string& nombreUnico(int32_t i) const { return items_.at(static_cast<size_t>(i)).nombre; }

  std::string nombre;
  // The room of the run: relative output file names are files of its
  // results folder. May be null.
  const TSalaDeJuego* sala = nullptr;
  // Where console monitors write; null writes nowhere.
  std::ostream* consola = nullptr;

 private:
  struct TItem {
    std::string nombre;
    TCosaConNombre* cosa;
  };
  std::vector<TItem> items_;
  std::unordered_map<std::string, size_t> porNombre_;
};

// The output file of a monitor: a relative name is a file of the room's
// results folder (the run folder for a room without one), never of the
// current folder.
std::string archivoDeMonitor(const TSalaDeJuego* sala, const std::string& filename);

// Names one published variable.
class TReferenciaDefVar : public TCosa {
 public:
  std::string nombreCosa, claseCosa, nombreVar;

  TReferenciaDefVar() = default;  // reading
  TReferenciaDefVar(int32_t capa_, std::string nombreCosa_, std::string claseCosa_, std::string nombreVar_)
      : TCosa(capa_),
        nombreCosa(std::move(nombreCosa_)),
        claseCosa(std::move(claseCosa_)),
        nombreVar(std::move(nombreVar_)) {}

  void Rec(TCosa_RecLnk& r) override;

  // The thing this names, by class and unique name; raises
  // EReferenciaDefVarException::Create when none.
  TCosaConNombre& resolverCosa(const TListaMonitoreables& monitoreables) const;
  // The variable, held as its thing holds it; raises
  // EReferenciaDefVarException (thing or variable) when not found.
  std::shared_ptr<TVarDef> resolverVarDef(const TListaMonitoreables& monitoreables) const;
  // Names that thing: same name and class, both exact.
  bool nombra(const TCosaConNombre& cosa) const;
};

class TReferenciaMonitor : public TCosaConNombre {
 public:
  bool enabled = false;
  TMatOfString eventosTexto;  // as read: per row the procedure number, then the event name
  TDAOfEventoProc eventos;
  std::unique_ptr<TMonitores> monitor;
  int32_t indice = -1;

  TReferenciaMonitor() = default;
  TReferenciaMonitor(int32_t capa_, const std::string& nombre_) : TCosaConNombre(capa_, nombre_) {}

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  void FiltrarPorCapas(const TDAofNInt&) override {}
  void RegistrarFunciones(TEvaluadorExpresionesSimples&) override {}

  // Creates monitor for this run, or leaves it unset; may raise
  // EMonitorException.
  virtual void crearMonitor(const TListaMonitoreables& monitoreables) = 0;
  // Frees the monitor (the manager unhooks its procedures first).
  virtual void liberarMonitor();
  // Some variable reference (of getDefVars) names that thing.
  virtual bool referenciaA(const TCosaConNombre& cosa) const;
  // Re-points the variable references naming cosa to nueva's name; true
  // when one changed.
  virtual bool renombrarCosa(const TCosaConNombre& cosa, const TCosaConNombre& nueva);
  void setIndice(int32_t i) { indice = i; }
  // The classes of published variables the kind is meant for; not
  // consulted when monitors are created.
  virtual const TDAofString& clasesVarDefAceptadas() const = 0;
  virtual std::vector<TReferenciaDefVar*> getDefVars() const = 0;

  bool esDeSimulacion() const;
  bool esDeOptimizacion() const;

 protected:
  // Raises EMonitorException(texto + frase + nombre + ".", entero); texto
  // ends with its CR.
  [[noreturn]] void fallar(const std::string& texto, int32_t entero, const char* frase = "En el monitor ") const;
};

// Observes one variable. Files before version 18 name it with three keys in
// the reference's own block, later ones with a nested "defVar" block.
class TReferenciaMonUniVar : public TReferenciaMonitor {
 public:
  std::unique_ptr<TReferenciaDefVar> defVar;

  using TReferenciaMonitor::TReferenciaMonitor;

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::vector<TReferenciaDefVar*> getDefVars() const override;

 protected:
  // The observed variable, or EMonitorException with entero 0; frase opens
  // the monitor's part of the message of a thing not found.
  std::shared_ptr<TVarDef> resolverVariable(const TListaMonitoreables& monitoreables, const char* frase) const;

 private:
  // The legacy keys, read before version 18.
  std::string nombreCosa_, claseCosa_, nombreVar_;
};

// Observes several variables (key "defVars", a list of TReferenciaDefVar).
class TReferenciaMonMultiVar : public TReferenciaMonitor {
 public:
  std::unique_ptr<TListaDeCosas> defVars;

  using TReferenciaMonitor::TReferenciaMonitor;

  void Rec(TCosa_RecLnk& r) override;
  std::vector<TReferenciaDefVar*> getDefVars() const override;

 protected:
  // The variables found, in order; the messages of those not found are
  // joined in errores.
  std::vector<std::shared_ptr<TVarDef>> resolverVariables(const TListaMonitoreables& monitoreables,
                                                          std::string& errores) const;
  // Raises EMonitorException(errores + "En el monitor " + nombre + ".",
  // nKept) when errores is not empty.
  void informarFaltantes(const std::string& errores, size_t nKept) const;
};

namespace ureferenciamonitor {
// Registers TReferenciaDefVar.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonitor

}  // namespace zelbar
