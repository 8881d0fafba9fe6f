// The readers whose numbers are arithmetic expressions.
#include "model/auxiliares.h"
#include "model/textosdearrays.h"
#include "model/textosdearrays_lectura.h"

namespace zelbar {

using namespace detalle_arrays;

NReal NextFloat(std::string& s) { return StrToNRealConEvaluador(NextPal(s)); }

void StrToDAOfNReal(TDAofNReal& arr, std::string_view texto) {
  std::string s(texto);
  int32_t n = leerCantidad(s, Tipo::real);
  if (n < 1) {
    arr.clear();
    std::string pieza;
    if (!NextPalHastaSep(pieza, s, "]")) fallar(mensajesReales().sinCierre);
    return;
  }
  leerElementos(arr, s, n, Tipo::real, [](NReal& x, const std::string& w) {
    try {
      x = StrToNRealConEvaluador(w);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}

}  // namespace zelbar
