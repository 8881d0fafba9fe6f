// The program's run without a window (the executable zelbar): a room run end
// to end as the main window's Optimizar and Simular buttons do it, with the
// settings stored in the scenario file (only the chronicle count can be
// given).
//
//   zelbar sala=<file> [escenario=<name>] [ncronicas=<N>]
//
// Loads the scenario, optimises on this thread, saves the future-cost
// function to the scenario's cost file, loads it back, deletes the old
// results of this seed and scenario and simulates; prints the expected cost,
// VaR and CVaR at 5 % (MUSD), both run times and the files the runs wrote.
// Exit status 0, 1 on a failure (its message on standard error), 2 on bad
// arguments. It never reads standard input. On a terminal the runs' progress
// is one refreshed line on standard error; the engine's console lines go to
// standard error off a terminal (standard output holds only the results) and
// are dropped on one.
//
// The tests and the scenario benchmark use the same pieces.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace zelbar {

class TSalaDeJuego;

struct TArgumentosCorrida {
  std::string sala;
  std::string escenario = "__principal__";
  int32_t nCronicas = 0;  // 0: the scenario's NCronicasSim
};

// False, with the reason, for arguments the driver does not take.
bool leerArgumentosCorrida(int argc, const char* const* argv, TArgumentosCorrida& a, std::string& error);

struct TResultadosCorrida {
  double valorEsperado = 0.0, VaR = 0.0, CVaR = 0.0;  // MUSD
  double segundosOptimizacion = 0.0, segundosSimulacion = 0.0;
  std::vector<std::string> archivos;  // written by the runs, sorted
};

// Registers the program's classes once per process.
void registrarClasesParaCorrer();

// The whole run; raises on any failure. conProgreso shows the progress line
// on standard error.
TResultadosCorrida correrEscenario(const TArgumentosCorrida& a, bool conProgreso);

// The driver's main.
int mainCorrerEscenario(int argc, const char* const* argv);

}  // namespace zelbar
