// The ring of despachoprueba.h as a scenario text of the program's own
// classes, so that it can be written to a file and loaded (as the workers of
// a multi-thread run load their rooms): the ring is made in code by
// armarAnillo and its actors are written as the bundled example's blocks
// with the ring's figures. The example gives the settings, the block
// layouts, its inflow source and its reservoir, which goes to some nodes.
//
// What changes on the way: a demand's two poste levels become a daily
// profile (8 hours at the first level, 16 at the second, the example's
// monotone postes then sort it), with one rationing step at the ring's
// failure cost; the plants never fail, as the ring's; the ring's capacity
// payment is dropped (it moves no dispatch). The step is the ring's week of
// 56 + 112 hours.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/formatos.h"
#include "tests/soporte/despachoprueba.h"
#include "tests/soporte/variantesejemplo.h"

namespace zelbar::pruebas {

namespace detalle_anillo {

// The block of t from the line that starts with `inicio` to the end of the
// first line after it that is `fin`.
inline std::string bloque(const std::string& t, const std::string& inicio, const std::string& fin) {
  const size_t a = t.find(inicio);
  const size_t b = a == std::string::npos ? a : t.find(fin, a);
  if (b == std::string::npos) throw std::runtime_error("el ejemplo no tiene el bloque " + inicio);
  return t.substr(a, b + fin.size() - a);
}

// t with its block from `inicio` to `fin` replaced by `por`.
inline std::string reemplazarBloque(const std::string& t, const std::string& inicio, const std::string& fin,
                                    const std::string& por) {
  return cambiarEnTexto(t, bloque(t, inicio, fin), por);
}

// t with every block from `inicio` to `fin` replaced by `por`.
inline std::string reemplazarTodos(std::string t, const std::string& inicio, const std::string& fin,
                                   const std::string& por) {
  for (size_t a = t.find(inicio); a != std::string::npos; a = t.find(inicio, a + por.size())) {
    const size_t b = t.find(fin, a);
    if (b == std::string::npos) throw std::runtime_error("el bloque " + inicio + " no termina");
    t.replace(a, b + fin.size() - a, por);
  }
  return t;
}

inline std::string num(NReal x) { return FloatToStr(x); }

// A list of the room's root with its items.
inline std::string lista(const std::string& clave, const std::string& clase, size_t n, const std::string& items) {
  return "  " + clave + "= <+" + clase + ">\n    Nombre= " + clave + ";\n    capa= 0;\n    n= " + std::to_string(n) +
         ";\n" + items + "  <-" + clase + ">;\n";
}

inline std::string arco(const prueba::TArcoDespacho& a) {
  return "    := <+TArco>\n"
         "      capa= 0;\n"
         "      nb_nid= 0;\n"
         "      nb_nid_version= 0;\n"
         "      nb_flg_nubeseable= 0;\n"
         "      nombre= " +
         a.nombre +
         ";\n"
         "      nacimiento= 1899-12-30;\n"
         "      muerte= 1899-12-30;\n"
         "      lpdUnidades= <+TFichasLPD>\n"
         "        capa= 0;\n"
         "        n= 1;\n"
         "        := <+TFichaUnidades>\n"
         "          capa= 0;\n"
         "          fecha= 1899-12-30;\n"
         "          expandida= 0;\n"
         "          periodicidad= NIL;\n"
         "          nUnidades_Instaladas= [1| 1];\n"
         "          nUnidades_EnMantenimiento= [1| 0];\n"
         "          AltaConIncertidumbre= [1| 1];\n"
         "          InicioCronicaConIncertidumbre= [1| 0];\n"
         "        <-TFichaUnidades>;\n"
         "      <-TFichasLPD>;\n"
         "      lpdForzamientos= <+TFichasLPD>\n"
         "        capa= 0;\n"
         "        n= 0;\n"
         "      <-TFichasLPD>;\n"
         "      flg_ShowVisorMantenimientosProgramados= 1;\n"
         "      nodoA= <TNodo." +
         a.nodoA->nombre +
         ">;\n"
         "      nodoB= <TNodo." +
         a.nodoB->nombre +
         ">;\n"
         "      lpd= <+TFichasLPD>\n"
         "        capa= 0;\n"
         "        n= 1;\n"
         "        := <+TFichaArco>\n"
         "          capa= 0;\n"
         "          fecha= 1899-12-30;\n"
         "          expandida= 0;\n"
         "          periodicidad= NIL;\n"
         "          rendimiento= [1| " +
         num(a.rendimiento) +
         "];\n"
         "          peaje= [1| " +
         num(a.peaje) +
         "];\n"
         "          PMax= [1| " +
         num(a.PMax) +
         "];\n"
         "          fd= 1;\n"
         "          tRepHoras= 0;\n"
         "          ConsiderarPeajeEnElDespacho= 1;\n"
         "          SumarPeajeAlCDP= 1;\n"
         "          factorPeajeCDP= 1;\n"
         "          PagoPorDisponibilidad_USD_MWh= 0;\n"
         "        <-TFichaArco>;\n"
         "      <-TFichasLPD>;\n"
         "      Condicion_fuente= <?.?>;\n"
         "      Condicion_nombreBorne= ;\n"
         "    <-TArco>;\n";
}

// 24 hourly values: the first level in the first 8 hours, the second after.
inline std::string perfil(NReal primero, NReal segundo) {
  std::string s = "[24| ";
  for (int h = 0; h < 24; ++h) s += (h ? ", " : "") + num(h < 8 ? primero : segundo);
  return s + "]";
}

}  // namespace detalle_anillo

// The ring of nNodos nodes of armarAnillo with the example's reservoir (its
// NDisc points) at each node of conEmbalse, as scenario text. `ejemplo` is
// the text of examples/hidrotermico.ese.
inline std::string anilloConEmbalses(const std::string& ejemplo, int32_t nNodos,
                                     const std::vector<int32_t>& conEmbalse) {
  using namespace detalle_anillo;
  auto sala = prueba::salaEnCodigo({56, 112}, "");
  prueba::armarAnillo(*sala, nNodos);

  const std::string termica = bloque(ejemplo, "    := <+TGTer_Basico>", "    <-TGTer_Basico>;\n");
  const std::string lago = bloque(ejemplo, "    := <+THidroConEmbalse>", "    <-THidroConEmbalse>;\n");
  const std::string demanda = bloque(ejemplo, "    := <+TDemanda01>", "    <-TDemanda01>;\n");
  const std::string nodo = bloque(ejemplo, "    := <+TNodo>", "    <-TNodo>;\n");

  std::string gens;
  for (int32_t i = 0; i < sala->gens->Count(); ++i) {
    const auto& t = dynamic_cast<const prueba::TTermicaDespacho&>(*sala->gens->getItem(i));
    std::string b = cambiarEnTexto(termica, "nombre= TBase;", "nombre= " + t.nombre + ";");
    b = cambiarEnTexto(b, "nodo= <TNodo.Nodo>;", "nodo= <TNodo." + t.nodo->nombre + ">;");
    b = cambiarEnTexto(b, "PMax= 250;", "PMax= " + num(t.PMax) + ";");
    b = cambiarEnTexto(b, "cv= 40;", "cv= " + num(t.cv) + ";");
    gens += cambiarEnTexto(b, "disp= 0.95;", "disp= 1;");
  }
  for (int32_t k : conEmbalse) {
    const std::string n = sala->nods->getItem(k)->nombre;
    gens += cambiarEnTexto(cambiarEnTexto(lago, "nombre= Lago;", "nombre= Lago" + n + ";"), "nodo= <TNodo.Nodo>;",
                           "nodo= <TNodo." + n + ">;");
  }

  std::string dems;
  for (int32_t i = 0; i < sala->dems->Count(); ++i) {
    const auto& d = dynamic_cast<const prueba::TDemandaDespacho&>(*sala->dems->getItem(i));
    std::string b = cambiarEnTexto(demanda, "nombre= Demanda;", "nombre= " + d.nombre + ";");
    b = cambiarEnTexto(b, "nodo= <TNodo.Nodo>;", "nodo= <TNodo." + d.nodo->nombre + ">;");
    b = reemplazarBloque(b, "falla_profundidad= ", "];", "falla_profundidad= [1| 1];");
    b = reemplazarBloque(b, "falla_costo= ", "];", "falla_costo= [1| " + num(d.costoFalla) + "];");
    // Every card of the example's (the last one closes the horizon).
    for (const char* dia : {"PotDiaHabil= ", "PotDiaMedioFeriado= ", "PotDiaFeriado= "})
      b = reemplazarTodos(b, dia, "];", dia + perfil(d.PD[0], d.PD[1]) + ";");
    dems += b;
  }

  std::string nods;
  for (int32_t i = 0; i < sala->nods->Count(); ++i)
    nods += cambiarEnTexto(nodo, "nombre= Nodo;", "nombre= " + sala->nods->getItem(i)->nombre + ";");

  std::string arcs;
  for (int32_t i = 0; i < sala->arcs->Count(); ++i)
    arcs += arco(dynamic_cast<const prueba::TArcoDespacho&>(*sala->arcs->getItem(i)));

  std::string t = cambiarEnTexto(ejemplo, "durpos= [2| 40.0000000000, 128.0000000000];",
                                 "durpos= [2| 56.0000000000, 112.0000000000];");
  t = cambiarEnTexto(t, "nombre= hidrotermico;", "nombre= anillo" + std::to_string(nNodos) + ";");
  t = reemplazarBloque(
      t, "  gens= <+TListGenerador>", "  <-TListGenerador>;\n",
      lista("gens", "TListGenerador", static_cast<size_t>(sala->gens->Count()) + conEmbalse.size(), gens));
  t = reemplazarBloque(t, "  dems= <+TListDemanda>", "  <-TListDemanda>;\n",
                       lista("dems", "TListDemanda", static_cast<size_t>(sala->dems->Count()), dems));
  t = reemplazarBloque(t, "  nods= <+TListNodo>", "  <-TListNodo>;\n",
                       lista("nods", "TListNodo", static_cast<size_t>(sala->nods->Count()), nods));
  return reemplazarBloque(t, "  arcs= <+TListaDeCosasConNombre>", "  <-TListaDeCosasConNombre>;\n",
                          lista("arcs", "TListaDeCosasConNombre", static_cast<size_t>(sala->arcs->Count()), arcs));
}

}  // namespace zelbar::pruebas
