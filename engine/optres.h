// The optimisation's result files: the optres file (the future cost of
// every star at every step) and, when the room asks for them
// (EscribirOptActores), one file per actor that writes optimisation values.
//
// Tab-separated UTF-8 text with a line feed per line, in the results folder.
// Cells: integers in decimal, dates as TFecha::AsStrYMD, fActPaso in the
// general form of 12 significant digits and future costs in that of 6
// (numerics/formatos.h). The single-thread run writes the optres file row by
// row as the recursion goes back; EscribirOptresMH writes it once from the
// finished table (its second line's label has no blank: "fActPaso:").
//
// Names: "optres_" + semilla_inicial_opt + "x" + NCronicasOpt + "_" +
// scenario + ".xlt" with draws, "optres_VE_" + scenario + ".xlt" without;
// actor files "opt" + actor name + the same tail. A scenario or actor name
// that would take the file elsewhere ("/", "\", "." or "..") is refused
// before anything is created or deleted.
//
// Every file is written under a temporary name (model/archivosdecorrida.h)
// and takes its own name only when the run completes: until then the
// previous run's files stay as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/archivosdecorrida.h"

namespace zelbar {

class TSalaDeJuego;

// The files a single-thread optimisation holds open. The actor files follow
// lstActores_EscribirOptValor, one per actor, in its order.
struct TArchivosOptres {
  std::string nombreOptres;
  std::unique_ptr<TArchivoTemporal> optres;
  std::vector<std::unique_ptr<TArchivoTemporal>> actores;
  bool abiertos = false;
};

// The optres file name of the room's active scenario (refusing a scenario
// name that cannot be part of a file name).
std::string nombreArchivoOptres(const TSalaDeJuego& sala);
// The actor file name of one actor.
std::string nombreArchivoOptActor(const TSalaDeJuego& sala, const std::string& nombreActor);

// With the run at step NPasos: creates the optres file's temporary (raising
// "No es posible crear el archivo: " + name + the cause when it cannot),
// those of the actor files or, with EscribirOptActores off, deletes the
// actor files an earlier run left and empties the actor list; writes the
// heads and the start frame's row.
void AbrirArchivosOptres(TSalaDeJuego& sala, TArchivosOptres& archivos);
// kPasoCF TAB fecha(FechaInicioDelPaso) in every actor file, no line end.
void EscribirPasoArchivosActores(TSalaDeJuego& sala, TArchivosOptres& archivos);
// Each actor of lstActores_EscribirOptValor appends its value cells.
void EscribirOptValorActores(TSalaDeJuego& sala, TArchivosOptres& archivos);
void TerminarLineaArchivosActores(TSalaDeJuego& sala, TArchivosOptres& archivos);
// The optres row of step kPasoCF, after its computation.
void EscribirFilaOptres(TSalaDeJuego& sala, TArchivosOptres& archivos);
// Closes what was opened. Complete, every file takes its name (the optres
// file last) and a write that failed on the way raises here, naming the
// file. Not complete (a run that failed), the temporaries
// are kept with what was written and their names returned; nothing raises.
std::vector<std::string> CerrarArchivosOptres(TArchivosOptres& archivos, bool completos);

// The optres file of a finished table, written once into carpeta (a "/" is
// added when missing): "Escribiendo resultados en: " + name is alerted
// first. The room is the master of a multi-thread run, at any step.
void EscribirOptresMH(TSalaDeJuego& sala, const std::string& carpeta);

}  // namespace zelbar
