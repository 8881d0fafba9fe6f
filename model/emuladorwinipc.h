// Starting other programs: no shell, no PATH search, arguments passed as
// they are.
#pragma once

#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

// Starts programa (the path as given; a bare name is looked for in the
// current folder) with the arguments; when esperar, returns after it ends
// (its exit status is not examined). False when the program could not be
// started; the reason then goes to standard output and to *motivo.
bool LanzarProceso(const std::string& programa, const TDAofString& parametros, bool esperar,
                   std::string* motivo = nullptr);
inline bool EjecutarYEsperar(const std::string& programa, const TDAofString& parametros,
                             std::string* motivo = nullptr) {
  return LanzarProceso(programa, parametros, true, motivo);
}

// How a child that was waited for ended.
struct TFinDeProceso {
  enum class TTipo { noArranco, termino, senal };
  TTipo tipo = TTipo::noArranco;
  int codigo = 0;      // the exit status, or the number of the signal that ended it
  std::string motivo;  // noArranco: why it did not start, or could not be waited for
  bool exitoso() const { return tipo == TTipo::termino && codigo == 0; }
};

// As the launch above, waiting, but the child starts in `carpeta` (the
// caller's own folder never changes) and the result says how it ended. A
// relative programa names a file of the caller's folder, not of carpeta.
TFinDeProceso EjecutarYEsperar(const std::string& programa, const TDAofString& parametros, const std::string& carpeta);

// Runs programa in its own folder, feeding it each line of `lineas` followed
// by finDeLinea on standard input, and returns its standard output and error
// as the chunks read (at most 1024 bytes each). Input and output flow at the
// same time, so a child that writes while it reads cannot block. Raises
// std::runtime_error when the program cannot be started.
TDAofString EjecutarYCapturarSalida(const std::string& programa, const TDAofString& parametros,
                                    const TDAofString& lineas, const std::string& finDeLinea);

}  // namespace zelbar
