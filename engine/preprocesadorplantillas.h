// The macro preprocessor of results templates: copies a text line by line,
// replacing every macro written between "{$" and the first "}" after it.
//
//   {$name}        the value of the variable `name` (blanks around it are
//                  dropped; case counts)
//   {$#F expr}     the expression's value as a real (FloatToStr)
//   {$#I expr}     the expression's value plus 0.5, truncated toward zero
//
// Macros are replaced from right to left and a replacement is never scanned
// again; a macro inside another is expanded first and becomes part of the
// outer one's body ({$serie{$k}} with k = 3 names serie3). A "{$" directly
// followed by "$" is not a macro and stays as it is.
//
// Positions (1-based) count UTF-16 code units of the UTF-8 text, counted as
// the text is walked; a byte that does not begin a valid UTF-8 character
// counts one and passes unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbar {

struct TVariablePP {
  TVariablePP(std::string nombre_, std::string valor_) : nombre(std::move(nombre_)), valor(std::move(valor_)) {}
  std::string nombre, valor;
};

class TListaDeVariablesPP {
 public:
  // Adds a variable through AgregarExpandida.
  void Agregar(const std::string& nombre, const std::string& valor);
  // Expands the variable's value against the variables added before it, then
  // appends it; its value is not scanned again where it is put.
  void AgregarExpandida(std::unique_ptr<TVariablePP> variable);
  // The first variable of that exact name, or null.
  const TVariablePP* Buscar(std::string_view nombre) const;

  size_t Count() const { return items_.size(); }
  const TVariablePP& operator[](size_t i) const { return *items_[i]; }

 private:
  std::vector<std::unique_ptr<TVariablePP>> items_;
};

// The line with its macros replaced. Raises EDatosErroneos with
// "Atención no encontré cierre } sustituyendo: " and the 8 characters from
// the unclosed "{$", "No encontré definición para la variable: " and the
// name, "{$#} no es una secuenca válida", or the "#" macro as written
// followed by " no es una secuenca válida" when its letter is neither F nor
// I; a value that is not finite, or too large for a 64-bit integer in an
// "I" macro, raises naming the macro; an expression the evaluator refuses
// raises the evaluator's EConvertError.
std::string preprocesarLinea(const std::string& linea, const TListaDeVariablesPP& variables);

// Writes salida as entrada with every line expanded, each ending in "\n" (a
// "\r\n" read is one line end too). An input that cannot be opened raises
// EErrorDeLectura "No encuentro el archivo: " and its name; a failing line
// stops the copy with its error, leaving the output incomplete.
void preprocesarArchivo(const std::string& entrada, const std::string& salida, const TListaDeVariablesPP& variables);

// The position of the first occurrence of patron that starts at or after p
// (p < 1 means 1); 0 when none.
int64_t posDesde(std::string_view patron, std::string_view texto, int64_t p);
// The position of the last occurrence of patron that ends at or before p
// (p < 1 means the end of the text); 0 when none.
int64_t posUltimaDesde(std::string_view patron, std::string_view texto, int64_t p);

}  // namespace zelbar
