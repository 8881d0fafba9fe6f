// Variants of the bundled example's text that tests and benchmarks share.
#pragma once

#include <stdexcept>
#include <string>

namespace zelbar::pruebas {

// t with the first `de` replaced by `por`; raises when t has none.
inline std::string cambiarEnTexto(std::string t, const std::string& de, const std::string& por) {
  const size_t p = t.find(de);
  if (p == std::string::npos) throw std::runtime_error("no está en el texto: " + de);
  return t.replace(p, de.size(), por);
}

// The example with a second copy of its reservoir ("Lago2") beside the
// first: NDisc x NDisc stars a step (20 x 20 as the example has it).
inline std::string ejemploConDosEmbalses(const std::string& ejemplo) {
  const std::string inicio = "    := <+THidroConEmbalse>", fin = "    <-THidroConEmbalse>;\n";
  const size_t a = ejemplo.find(inicio);
  const size_t b = a == std::string::npos ? a : ejemplo.find(fin, a);
  if (b == std::string::npos) throw std::runtime_error("el ejemplo no tiene embalse");
  const std::string lago = ejemplo.substr(a, b + fin.size() - a);
  const std::string texto = ejemplo.substr(0, b + fin.size()) +
                            cambiarEnTexto(lago, "nombre= Lago;", "nombre= Lago2;") + ejemplo.substr(b + fin.size());
  return cambiarEnTexto(texto, "    Nombre= gens;\n    capa= 0;\n    n= 4;",
                        "    Nombre= gens;\n    capa= 0;\n    n= 5;");
}

}  // namespace zelbar::pruebas
