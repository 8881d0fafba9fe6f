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

// The example optimised without draws, its demand moved by a clock drawn by
// the day: the weekly step takes seven daily samples of the slaved clock and
// keeps the one at the step's drawn hour (ResumirPromediando off), so the
// drawn hour is the one random number left in the optimisation. The demand
// adds 0.01 MW per hour of the year and 0.02 times the inflow.
inline std::string ejemploSinSorteosConFuenteEsclava(const std::string& ejemplo) {
  const std::string fuentes =
      "    := <+TFuenteTiempo>\n"
      "      capa= 0;\n"
      "      nb_nid= 0;\n"
      "      nb_nid_version= 0;\n"
      "      nb_flg_nubeseable= 0;\n"
      "      nombre= Reloj;\n"
      "      durPasoDeSorteoEnHoras= 24;\n"
      "      NombresDeBornes_Publicados= [1| h];\n"
      "      ResumirPromediando= 0;\n"
      "      lpd= <+TFichasLPD>\n"
      "        capa= 0;\n"
      "        n= 1;\n"
      "        := <+TFichaFuenteTiempo>\n"
      "          capa= 0;\n"
      "          fecha= 2021-01-01;\n"
      "          expandida= 0;\n"
      "          periodicidad= NIL;\n"
      "          fechaInicial= 2021-01-01;\n"
      "        <-TFichaFuenteTiempo>;\n"
      "      <-TFichasLPD>;\n"
      "    <-TFuenteTiempo>;\n"
      "    := <+TFuenteCombinacion>\n"
      "      capa= 0;\n"
      "      nb_nid= 0;\n"
      "      nb_nid_version= 0;\n"
      "      nb_flg_nubeseable= 0;\n"
      "      nombre= Modulacion;\n"
      "      durPasoDeSorteoEnHoras= 0;\n"
      "      NombresDeBornes_Publicados= [1| m];\n"
      "      ResumirPromediando= 1;\n"
      "      lpd= <+TFichasLPD>\n"
      "        capa= 0;\n"
      "        n= 1;\n"
      "        := <+TFichaFuenteCombinacion>\n"
      "          capa= 0;\n"
      "          fecha= 2021-01-01;\n"
      "          expandida= 0;\n"
      "          periodicidad= NIL;\n"
      "          a= 0.01;\n"
      "          b= 0.02;\n"
      "          fuenteA= <TFuenteTiempo.Reloj>;\n"
      "          fuenteB= <TFuenteWeibull.Aportes>;\n"
      "          borneA= h;\n"
      "          borneB= Q;\n"
      "        <-TFichaFuenteCombinacion>;\n"
      "      <-TFichasLPD>;\n"
      "    <-TFuenteCombinacion>;\n";
  std::string t = cambiarEnTexto(ejemplo, "SortearOpt= 1;", "SortearOpt= 0;");
  t = cambiarEnTexto(t, "      fuente= <?.?>;\n      nombreBorne= ;",
                     "      fuente= <TFuenteCombinacion.Modulacion>;\n      nombreBorne= m;");
  t = cambiarEnTexto(t, "SumarEnergiaHr= 0;", "SumarEnergiaHr= 1;");
  t = cambiarEnTexto(t, "    Nombre= listaFuentes;\n    capa= 0;\n    n= 1;",
                     "    Nombre= listaFuentes;\n    capa= 0;\n    n= 3;");
  return cambiarEnTexto(t, "  <-TListFuenteAleatoria>;", fuentes + "  <-TListFuenteAleatoria>;");
}

}  // namespace zelbar::pruebas
