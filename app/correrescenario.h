// The program's run without a window (the executable zelbar): a room run end
// to end as the main window's Optimizar and Simular buttons do it, with the
// settings stored in the scenario file (only the chronicle count and the
// thread and task counts can be given).
//
//   zelbar sala=<file> [escenario=<name>] [ncronicas=<N>] [nhilos=<N>] [ntareas=<N>]
//          [monitores=<file>] [vorpex3=excel|html]
//
// nhilos absent or 0 runs on this thread, -1 on one thread per processor;
// ntareas absent or -1 is one task per thread. Loads the scenario, optimises, saves the future-cost
// function to the scenario's cost file, loads it back, deletes the old
// results of this seed and scenario and simulates; prints the expected cost,
// VaR and CVaR at 5 % (MUSD), both run times and the files the runs wrote.
// With monitores, the monitors of that definitions file (.mon) watch both
// runs: their files go to the scenario's results folder with the runs' own
// (and are listed with them), console monitors write to standard output
// before the results; a monitor that cannot find its variables is an alert
// and the run goes on.
// With vorpex3, after the simulation each active results template goes
// through the post-processing program (Vorpex3, or Vorpex3_html for html)
// beside this one, as the window's button runs it; the workbooks it wrote
// are listed ("Libro: ") after the run's files.
// Exit status 0, 1 on a failure (its message on standard error), 2 on bad
// arguments. It never reads standard input. Standard output holds only the
// results. On standard error: the warnings of the reader and of the room (a
// field the file lacks, a block that failed, ...) and the room's alerts, on a
// terminal too; the engine's console lines off a terminal only (on one the
// runs' progress is a refreshed line there instead); and last, whatever the
// outcome, the line "Advertencias: " and the number of warnings.
//
// The tests and the scenario benchmark use the same pieces.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/mensajes.h"

namespace zelbar {

class TSalaDeJuego;

struct TArgumentosCorrida {
  std::string sala;
  std::string escenario = "__principal__";
  int32_t nCronicas = 0;       // 0: the scenario's NCronicasSim
  int32_t nHilos = 0;          // 0: this thread; -1: one per processor
  int32_t nTareas = -1;        // -1: one per thread
  std::string monitores = {};  // a monitor definitions file; none when empty
  std::string vorpex3 = {};    // "excel" or "html"; no post-processing when empty
};

// False, with the reason, for arguments the driver does not take.
bool leerArgumentosCorrida(int argc, const char* const* argv, TArgumentosCorrida& a, std::string& error);

struct TResultadosCorrida {
  double valorEsperado = 0.0, VaR = 0.0, CVaR = 0.0;  // MUSD
  double segundosOptimizacion = 0.0, segundosSimulacion = 0.0;
  std::vector<std::string> archivos;  // written by the runs, sorted
  std::vector<std::string> libros;    // written by the post-processing, in template order
};

// Registers the program's classes once per process.
void registrarClasesParaCorrer();

// The whole run; raises on any failure. conProgreso shows the progress line
// on standard error. The room's messages go to mensajes (the process-wide
// sink when null); console monitors write to consola (nowhere when null).
TResultadosCorrida correrEscenario(const TArgumentosCorrida& a, bool conProgreso,
                                   const TSumideroAdvertencias* mensajes = nullptr, std::ostream* consola = nullptr);

// The program's sink: warnings, and the reader's reports of fields missing
// or not asked for, are shown on err and counted in nAdvertencias; console
// lines are shown off a terminal only. On a terminal a message first clears
// the progress line it breaks into. It asks nothing.
TSumideroAdvertencias sumideroDelPrograma(std::ostream& err, bool terminal, int64_t& nAdvertencias);

// The driver's main.
int mainCorrerEscenario(int argc, const char* const* argv);

}  // namespace zelbar
