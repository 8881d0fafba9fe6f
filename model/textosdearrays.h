// Bracketed text forms of arrays ("[n| a, b, c]", the count separator may
// also be ";") and of references to named things ("<Clase.nombre>").
//
// Readers raise std::runtime_error with the array-format messages; on a
// failure the destination keeps the count's length (bounded by what the text
// can hold) and the elements converted so far.
#pragma once

#include <string>
#include <string_view>

#include "numerics/xmatdefs.h"

namespace zelbar {

// Elements are arithmetic expressions (StrToNRealConEvaluador).
void StrToDAOfNReal(TDAofNReal& arr, std::string_view s);
void StrToDAOfNInt(TDAofNInt& arr, std::string_view s);
void StrToDAOfBoolean(TDAOfBoolean& arr, std::string_view s);
// The trimmed element texts.
void StrToStringList(TDAofString& lista, std::string_view s);
void StrToDAOfString(TDAofString& arr, std::string_view s);

// Reals in the general format with `precision` significant digits.
std::string DAOfNRealToStrConFormato(const TDAofNReal& arr, int precision, int digits, const std::string& sep,
                                     const std::string& sepCantidad);
std::string DAOfNRealToStr_Tab(const TDAofNReal& arr);
std::string DAOfNRealToStrCorchetes(const TDAofNReal& arr, int precision, int digits, const std::string& sep);
std::string DAOfNRealToStrConN(const TDAofNReal& arr, int precision, int digits);
std::string DAOfNIntToStrConFormato(const TDAofNInt& arr, const std::string& sep, const std::string& sepCantidad);
std::string DAOfNIntToStrCorchetes(const TDAofNInt& arr, const std::string& sep);
std::string DAOfNIntToStrTab(const TDAofNInt& arr);

// "<Clase.nombre>": the class ends at the first "."; the name may hold dots.
void ReadRefToCosa(std::string_view s, std::string& clase, std::string& nombre);

}  // namespace zelbar
