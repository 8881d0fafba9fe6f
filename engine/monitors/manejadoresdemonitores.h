// The monitor manager: the monitor references read from a monitor
// definitions file (.mon, root key "manejadorMonitores", never written) and,
// for each of the 13 run events, the ordered list of monitor procedures
// hooked to it.
//
// Before each run PrepararMonitores frees the previous monitors, orders the
// references so that one observing another's published variables (a
// histogram's counts) comes after it, creates the monitors of the enabled
// references that apply to the run and hooks their procedures. Failures of
// references to find their things and variables are collected into one
// EMonitorException raised at the end; the monitors that could be created
// run. References that observe one another in a cycle have no order: they
// get no monitor, and the message names them; the others run. A reference
// that observes itself keeps its place.
//
// Events run on the thread of the room, synchronously and without locks;
// an event walks its list and allocates nothing. A monitor released from
// inside an event (LiberarMonitor) is unhooked at once but removed from the
// lists, and freed, when the outermost event running ends: the list being
// walked never changes under the walk.
//
// ManejadorDeMonitoresGlobal is the process-wide current manager: the first
// manager made (or read) while it is empty becomes it, and any manager's
// destruction empties it. It does not own the manager.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/monitors/eventosoptsim.h"
#include "engine/monitors/monitores.h"
#include "engine/monitors/referenciamonitor.h"
#include "model/cosaconnombre.h"
#include "model/mensajes.h"

namespace zelbar {

class TGlobs;
class TSalaDeJuego;

class TManejadoresDeMonitores : public TCosa {
 public:
  using TListaEvento = std::vector<std::unique_ptr<TProcWrapper>>;

  std::array<TListaEvento, kNEventosOptSim> listasEventos;
  TSalaDeJuego* sala = nullptr;                         // "sala", not owned
  std::unique_ptr<TListaDeCosasConNombre> referencias;  // "referenciasMonitores"
  // Where console monitors write (the program gives standard output); null
  // writes nowhere. Not part of the file.
  std::ostream* consola = nullptr;

  TManejadoresDeMonitores();  // reading
  // Empty: no reference, the given room.
  TManejadoresDeMonitores(int32_t capa_, TSalaDeJuego* sala_);
  ~TManejadoresDeMonitores() override;

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;

  // The manager of a definitions file. Its references to named things are
  // resolved against the room, its globals, its actors, its sources and the
  // manager's own references; those left pending stay unset. The reader's
  // warnings go to sumidero (the room's sink when null). Raises
  // "TManejadoresDeMonitores.CargarManejadorDeMonitores: no se encuentra el
  // archivo " + archivo when the file is missing.
  static std::unique_ptr<TManejadoresDeMonitores> CargarManejadorDeMonitores(
      const std::string& archivo, bool sinConversiones, TSalaDeJuego* sala,
      const TSumideroAdvertencias* sumidero = nullptr);
  // Old variable names of files before version 170 (the bracketed names of
  // versions before 19 and 20, the renamed variables of versions before 20).
  static void convertirVersionesAnteriores(TManejadoresDeMonitores& manejador, int32_t version);

  // 0 before a simulation, 1 before an optimisation, 2 for any run.
  void PrepararMonitores(int32_t modoPreparacion);
  void LiberarMonitor(TReferenciaMonitor& referencia);
  void EjecutarEvento(TEventoOptSim evento);

  int32_t nReferencias() const { return referencias ? referencias->Count() : 0; }
  // Null for an item that is no reference.
  TReferenciaMonitor* getReferencia(int32_t i) const;

 private:
  void liberarMonitores();
  // The references that observe one another in a cycle get no monitor: the
  // message naming them, empty when none.
  std::string ordenarReferencias();
  TListaMonitoreables crearListaMonitoreables() const;
  void enganchar(TReferenciaMonitor& r);

  int32_t enEjecucion_ = 0;
  bool hayDesenganchados_ = false;
  std::vector<std::unique_ptr<TMonitores>> porLiberar_;
  std::vector<TReferenciaMonitor*> enCiclo_;
};

extern TManejadoresDeMonitores* ManejadorDeMonitoresGlobal;

// EjecutarEvento(E_Sim_InicioPaso) on the current manager, if any.
void EjecutarEvento_Sim_InicioPaso();

// Adds the manager's part to each of the room's 13 event callbacks, after
// what is installed there (which keeps running first): at Sim_Inicio
// PrepararMonitores(0), at Opt_Inicio PrepararMonitores(1), an
// EMonitorException going to the room's alert with the run going on; then
// EjecutarEvento for the event. The manager must outlive the room's runs.
void InstalarMonitores(TGlobs& globs, TManejadoresDeMonitores& manejador);

namespace umanejadoresdemonitores {
// Registers TManejadoresDeMonitores; no manager is current.
void registrarClases();
// No manager is current (the owner of a manager frees it).
void finalizarClases();
}  // namespace umanejadoresdemonitores

}  // namespace zelbar
