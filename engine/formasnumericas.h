// The number and date forms of the run's result files (results, chronicle
// costs, CO2 factors, optimisation results). One definition for all of them,
// so a reader of any of these files meets the same cells; none of them
// consults the process locale.
//
//   real12   exponent form, 12 significant digits, at least one exponent
//            digit: 1.23450000000E+3, -2.50000000000E-1, 0.00000000000E+0
//   realStd  a blank (or "-" for a negative value), then the exponent form
//            with 17 significant digits and three exponent digits:
//            " 5.0000000000000000E+000"
//   fecha    yyyy-mm-dd, plus " hh:mm" when the time is not 00:00
//   ahora    the current local date and time in the fecha form
#pragma once

#include <iosfwd>
#include <string>

#include "model/fechas.h"
#include "model/filatexto.h"

namespace zelbar {

std::string real12(double x);
std::string realStd(double x);
// The same forms written straight to a stream, allocating nothing (the
// step rows).
void escribirReal12(std::ostream& f, double x);
void escribirRealStd(std::ostream& f, double x);
// real12 added to a row.
void escribirReal12(TFilaTexto& fila, double x);
inline std::string fechaYMD(const TFecha& f) { return f.AsStrYMD(); }
std::string ahoraYMD();
// The current local date and time as a day number.
double ahoraDt();

}  // namespace zelbar
