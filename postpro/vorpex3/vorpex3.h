// The post-processing programs Vorpex3 (a spreadsheet) and Vorpex3_html (one
// HTML page), started by the results-template hand-off:
//
//   Vorpex3 <expanded template> _no_cerrar_ <folder/name.xls">
//
// The second argument is ignored. The third is the workbook's name as the
// hand-off forms it, ending in ".xls" and a double quote; the program writes
// that name without both plus ".xlsx" (".html").
//
// It reads the template with its result files, runs the chronicle
// operations and the post-operations, checks every printer (any message:
// all of them to standard error, exit 1), prints them in order into one
// workbook whose nota is the template's base name, and saves it. Exit 0 on
// success; 1 with the message (naming the template and its line, or the
// printer) on standard error and no workbook written; 2 for wrong
// arguments. Console lines go to standard output. It never reads standard
// input.
#pragma once

#include <iosfwd>
#include <string>

namespace zelbar {

// The name the program writes for the third argument.
std::string nombreLibroSalida(const std::string& argumento, bool html);

int mainVorpex3(int argc, const char* const* argv, bool html, std::ostream& out, std::ostream& err);

}  // namespace zelbar
