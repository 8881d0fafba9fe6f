// The results-template reader. A template is a text file: an optional
// "VERSION=<n>" first line (0 without it), then seven sections in this
// order, each between its opening and closing marker line:
//   +Vorpex/-Vorpex               result-file patterns ("*" a wildcard)
//   +Fechas/-Fechas               start date, end date ("{$fechaIniSim}",
//                                 "{$fechaFinSim}": not set)
//   +Indices/-Indices             nombre actor variable archivo(1-based | "*")
//   +CronVars/-CronVars           a chronicle variable's name
//   +CronOpers, +PostOpers, +PrintCronVars   one operation or printer a line
// Lines are trimmed; "//" starts a comment line (whose text after the
// slashes still counts as a marker), "(*" a block that a later line
// holding "*)" ends. Before reading, runs of empty lines shrink to one and
// an empty line before a line starting with "-" goes; line numbers count
// the tidied lines from 1. Words split at blanks, TABs, CR, LF, "," and ";";
// a word opening with a double quote runs to the word that closes one.
//
// Two uses: the room reads only the index section without opening result
// files (LeerDefiniciones(archivo, false, true)) to learn what its templates
// use; the post-processing reads a whole template with its result-file sets
// opened. Each object line read by a tagging section is replaced in lineas
// by its tag, so lineas ends as the template's skeleton.
//
// The state the chronicle operations share (horizon, current step and
// chronicle, fewest chronicles) is the reader's contexto, not process-wide:
// readers run on several threads at once. Every failure raises
// EErrorDeLectura naming the template and its line, or the results file
// and its line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "model/mensajes.h"
#include "numerics/xmatdefs.h"
#include "postpro/histovarsops.h"
#include "postpro/listacomentarioobjeto.h"
#include "postpro/listatagobjeto.h"
#include "postpro/tvorpex.h"

namespace zelbar {

class TLectorVorpex3Defs {
 public:
  static constexpr int32_t kVersionActual = 17;

  // Console lines go to sumidero (the process-wide sink when null).
  explicit TLectorVorpex3Defs(const TSumideroAdvertencias* sumidero = nullptr);

  void LeerDefiniciones(const std::string& archivo, bool abrirArchivos, bool soloIndices);

  // For the factories: the next parameter cut off the front of linea.
  std::string LeerParametro(std::string& linea);
  // None for "nil" in any letter case; raises when there is no such name.
  TVarIdxs* BuscarIndice(const std::string& nombre) const;
  TCronVar* BuscarCronVar(const std::string& nombre) const;

  // The families' factories: each line's keyword, matched in its family's
  // table, builds the operation or printer; an unknown one fails with its
  // family's message and the line.
  std::unique_ptr<TObjetoPlantilla> CrearCronOper(std::string linea, bool abrirArchivos);
  std::unique_ptr<TObjetoPlantilla> CrearPostOper(std::string linea, bool abrirArchivos);
  std::unique_ptr<TObjetoPlantilla> CrearPrintCronVar(std::string linea);

  int32_t version = kVersionActual;
  TDAofString lineas;
  int32_t kLinea = 0;
  int32_t kParametro = 0;
  bool enComentario = false;
  TDAofString patrones;
  TDAofNInt kLineasPatrones;  // 0-based line of each pattern
  std::vector<std::unique_ptr<TResultadosSim_MultiARchivo>> resultados;
  TResultadosSim_MultiARchivo* resultadoReferencia = nullptr;
  std::string versionSimulador;
  TFecha fechaIniSim;
  TFecha fechaIni, fechaFin;  // 0: not set
  int32_t kLineaFechaIni = -1, kLineaFechaFin = -1;
  int32_t kPasoIni = -1, kPasoFin = -1;
  std::vector<std::unique_ptr<TVarIdxs>> indices;
  std::vector<std::unique_ptr<TCronVar>> cronVars;
  std::vector<std::unique_ptr<TObjetoPlantilla>> cronOpers;
  std::vector<std::unique_ptr<TObjetoPlantilla>> postOpers;
  std::vector<std::unique_ptr<TObjetoPlantilla>> printCronVars;
  TDAofString comentariosPendientes;
  TListaComentarioObjeto comentarios;
  TListaTagObjeto tags;
  TContextoVorpex contexto;

 private:
  enum class TLinea { objeto, comentario };
  TLinea LeerLinea(const std::string& esperado, std::string& texto);
  void abrirSeccion(const std::string& apertura);
  template <class F>
  void leerSeccion(const std::string& apertura, const std::string& cierre, F porObjeto);
  template <class F>
  void leerObjetos(const char* seccion, const std::string& apertura, const std::string& cierre, F crear);
  void marcar(const TObjetoPlantilla* objeto);
  void LeerSeccionVorpex(bool abrirArchivos);
  void LeerSeccionFechas(bool abrirArchivos);
  void LeerSeccionIndices(bool abrirArchivos);
  [[noreturn]] void fallar(const std::string& mensaje) const;

  std::string archivo_;
};

// The old single-file name vorpex_<seed>x<n>_<scenario>.<ext> as the set
// pattern <folder>/vorpex_<seed>_<scenario>_d*.xlt; empty for any other name.
std::string ConvertirPatronAntiguo(const std::string& patron);

}  // namespace zelbar
