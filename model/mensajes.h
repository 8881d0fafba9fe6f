// Where the libraries' messages go. No library writes to the console or
// reads standard input: every warning, console line and prompt goes to a
// sink the program supplies, and the program decides where each shows.
//
// Kinds of message:
//   advertencia      a warning: a thing that failed to read, a field text
//                    that did not evaluate, a terminal a source does not
//                    have, a diagnostic file that could not be written, ...
//   campoNoEsperado  the reader met a one-line field no request asked for
//   campoFaltante    the reader did not find a field an object asked for
//                    (the field keeps its value)
//   consola          a console line: progress and diagnostics of a run
//   pausa            the text of a prompt (press ENTER) that follows some
//                    warnings; a program that can ask a person (only on a
//                    terminal) waits there, any other leaves it unset
//
// Sources and actors follow one policy: they reach their room's sink through
// their globals (TGlobs::advertir, escribirConsola, pausar; sumideroDe(globs)
// while the globals may be missing); their alerts, the lines of the
// window's alert list, go to TGlobs::alertar.
//
// A sink given to an archive or a room replaces the process-wide default as
// a whole: a procedure it leaves unset drops its messages. Without one, the
// process-wide procedures below are used; they are unset (dropping) unless
// the program sets them at start-up, before any thread reads. A sink's
// procedures are called on the thread that reads the archive or runs the
// room; a sink shared by several threads must be safe to call from them.
#pragma once

#include <functional>
#include <string>

namespace zelbar {

using TProcTexto = std::function<void(const std::string&)>;

// Braces or designated initialisers name what a sink takes; the rest drop.
struct TSumideroAdvertencias {
  TProcTexto advertencia{};
  TProcTexto campoNoEsperado{};
  TProcTexto campoFaltante{};
  TProcTexto consola{};
  TProcTexto pausa{};
};

// The process-wide default sink.
extern TProcTexto procAdvertencia;
extern TProcTexto procCampoNoEsperado;
extern TProcTexto procCampoFaltante;
extern TProcTexto procConsola;
extern TProcTexto procPausa;

// Makes s the process-wide default (the program, at start-up).
void fijarSumideroDelProceso(const TSumideroAdvertencias& s);

// Hands a message to the sink s, or to the process-wide default when s is
// null.
void advertir(const TSumideroAdvertencias* s, const std::string& texto);
void avisarCampoNoEsperado(const TSumideroAdvertencias* s, const std::string& texto);
void avisarCampoFaltante(const TSumideroAdvertencias* s, const std::string& texto);
void escribirConsola(const TSumideroAdvertencias* s, const std::string& texto);
void pausar(const TSumideroAdvertencias* s, const std::string& texto);

}  // namespace zelbar
