// The archive text of a thermal plant as a file of that version holds it:
// the keys of the actor and nodal bases, of TGenerador, its card list of one
// card of claseFicha dated 0 with clavesFicha, then the plant's own keys.
#pragma once

#include <cstdint>
#include <string>

#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {

inline std::string textoDeTermica(int32_t version, const std::string& clase, const std::string& claseFicha,
                                  const std::string& clavesFicha, const std::string& clavesPropias = "") {
  return "VERSION=" + std::to_string(version) + "\na= <+" + clase + ">\n" + clavesDeActor(version, "G1") +
         clavesDeUniNodal(version, "N1") + (version >= 62 ? "  TonCO2xMWh= 0.5;\n  LowCostMustRun= 0;\n" : "") +
         (version >= 67 ? "  CleanDevelopmentMechanism= 0;\n" : "") +
         (version >= 112 ? "  flg_CalcularGradienteDeInversion= 0;\n" : "") +
         "  lpd= " + bloqueLista({bloqueFicha(version, claseFicha, "0", clavesFicha)}) + clavesPropias + "<-" + clase +
         ">;\n";
}

// Read, written at the program's version, read again and written: both
// writes must be the same text.
template <class T>
std::unique_ptr<T> leerYReescribir(const std::string& texto, std::string& escrito) {
  TCatalogoReferencias cat;
  auto g = leerCosa<T>(texto, cat);
  if (!g) return g;
  escrito = escribirCosa(*g);
  TCatalogoReferencias cat2;
  auto otra = leerCosa<T>(escrito, cat2);
  if (!otra || escribirCosa(*otra) != escrito) escrito.clear();
  return g;
}

}  // namespace zelbar::prueba
