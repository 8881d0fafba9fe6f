// The scenario text of a random source's own keys, for tests that write
// sources into scenario texts.
#pragma once

#include <cstdint>
#include <string>

namespace zelbar::prueba {

// The keys of a source up to its card list, in the order they are read.
inline std::string camposDeFuente(const std::string& nombre, const std::string& bornes, int32_t durPaso = 0,
                                  bool promediar = true, const std::string& sangria = "  ") {
  return sangria + "capa= 0;\n" + sangria + "nb_nid= 0;\n" + sangria + "nb_nid_version= 0;\n" + sangria +
         "nb_flg_nubeseable= 0;\n" + sangria + "nombre= " + nombre + ";\n" + sangria +
         "durPasoDeSorteoEnHoras= " + std::to_string(durPaso) + ";\n" + sangria +
         "NombresDeBornes_Publicados= " + bornes + ";\n" + sangria + "ResumirPromediando= " + (promediar ? "1" : "0") +
         ";\n";
}

}  // namespace zelbar::prueba
