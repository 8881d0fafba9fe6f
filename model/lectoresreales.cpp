// The readers whose numbers are arithmetic expressions.
#include "model/auxiliares.h"
#include "model/textosdearrays.h"
#include "model/textosdearrays_lectura.h"

namespace zelbar {

using namespace detalle_arrays;

NReal NextFloat(std::string_view& s) { return StrToNRealConEvaluador(std::string(NextPal(s))); }
NReal NextFloat(std::string& s) { return StrToNRealConEvaluador(NextPal(s)); }

void StrToDAOfNReal(TDAofNReal& arr, std::string_view s) {
  int32_t n = leerCantidad(s, Tipo::real);
  if (n < 1) {
    // A count below 1 empties the array, but the text must still hold its closing "]", or the read
    // fails.
    arr.clear();
    std::string_view pieza;
    if (!NextPalHastaSep(pieza, s, "]")) fallar(mensajesReales().sinCierre);
    return;
  }
  // Its capacity is reused from one element to the next, as the evaluator is given a std::string
  // and not a view.
  std::string texto;  // one buffer for every element
  leerElementos(arr, s, n, Tipo::real, [&texto](NReal& x, std::string_view w) {
    // An expression the evaluator throws on becomes a false result, so leerElementos decides what
    // a bad element means.
    try {
      texto.assign(w);
      x = StrToNRealConEvaluador(texto);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}

}  // namespace zelbar
