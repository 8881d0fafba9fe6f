// The workbook saved as a file people open: a real spreadsheet (.xlsx,
// written with libxlsxwriter) or one self-contained HTML page.
//
// In both, a cell whose text is a decimal number is a number (dates are day
// numbers, which are the spreadsheet's serial dates), any other text a
// string. Cell formats translate: a date format to "dd/mm/yyyy", with
// " hh:mm" when it shows the hour; "0%" stays; others are kept as written.
// Each chart is drawn 800 x 500 and saved as PNG: in the spreadsheet on a
// worksheet of its own named after it, in the page as an inline image after
// the tables.
//
// Worksheet names are the workbook's; one that the spreadsheet would take
// for another (letter case is ignored there) or an empty one gets a "_2",
// "_3", ... suffix.
#pragma once

#include <cstdint>
#include <string>

#include "postpro/excelfile.h"

namespace zelbar {

inline constexpr int32_t kAnchoGraficoLibro = 800;
inline constexpr int32_t kAltoGraficoLibro = 500;

// The spreadsheet number format of a workbook cell format; empty for none.
std::string formatoPlanilla(const std::string& formato);

// Both raise naming the file when it cannot be written.
void guardarXLSX(TExcelFile& libro, const std::string& archivo);
void guardarHTML(TExcelFile& libro, const std::string& archivo);

}  // namespace zelbar
