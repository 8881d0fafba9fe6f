// Results templates after a run: a copy of the template in the results
// folder with the run's variables filled in, and the hand-off of that copy
// to the post-processing program.
//
// The run variables, in this order (a later one may use an earlier one):
//   carpetaCorrida  the room's results folder, with its trailing "/"
//   escenario       the scenario named by the caller
//   semillaSim      the seed named by the caller
//   nCronicasSim    the chronicles of the simulation
//   fechaIniSim     the start of the first simulated step that is saved (at
//                   or after fechaGuardaSim), yyyy-mm-dd
//   fechaFinSim     the end of the simulation, yyyy-mm-dd
#pragma once

#include <cstdint>
#include <string>

#include "engine/preprocesadorplantillas.h"
#include "model/carpetas.h"

namespace zelbar {

class TSalaDeJuego;

class TSustituirVariablesPlantilla {
 public:
  // The run variables of the room, in their order. A fechaIniSim or
  // fechaGuardaSim that is not a number raises EDatosErroneos naming it.
  static TListaDeVariablesPP variablesDeCorrida(TSalaDeJuego& sala, const std::string& escenario, int32_t semilla);

  // Writes the expanded copy, the room's
  // nombreArchivoPlantillaExpandida(escenario, nombreBase), and returns its
  // name. A missing template raises EErrorDeLectura
  // "TSustituirVariablesPlantilla.sustituirVariables: no se encuentra el
  // archivo de plantilla " and the quoted name; the preprocessor's errors
  // pass unchanged. Numbers are written in the neutral formats, which are
  // released again whatever happens.
  std::string sustituirVariables(const std::string& plantilla, TSalaDeJuego& sala, const std::string& escenario,
                                 const std::string& nombreBase, int32_t semilla) const;

  // Expands the template and runs carpetaPrograma + "Vorpex3" (html:
  // "Vorpex3_html") on the copy, in carpetaPrograma, waiting until it ends.
  // Its arguments: the copy, "_no_cerrar_", and the workbook name
  // dirSala + the scenario file's base name + "_" + the template's base name
  // + "_" + escenario + ".xls" followed by a double quote and with no opening
  // one (the program relies on that form); relative names are made absolute,
  // since the program does not run in the caller's folder, which never
  // changes. A program that cannot start, ends on a signal or with a
  // non-zero status raises, naming its path and why.
  void ejecutarPlantilla(const std::string& plantilla, TSalaDeJuego& sala, const std::string& escenario,
                         int32_t semilla, bool html, const std::string& carpetaPrograma = getDir_Ejecutable()) const;
};

}  // namespace zelbar
