// RAW texts for the load-flow tests: a file of a given revision assembled
// from the bodies of its sections, each closed by its end record.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "loadflow/flucar.h"

namespace zelbar::pruebas {

struct SeccionesRaw {
  std::string cabecera;  // first line; empty: "0, 100.0, <rev>"
  std::string barras, cargas, shuntsFijos, generadores, ramas, trafos, areas, dc2;
  std::string shunts;   // REV < 33 at the place after the DC lines, REV 33 after FACTS
  std::string shunts2;  // REV 32: the second place, after FACTS
  std::string tablas, dcMulti, multiseccion, zonas, transferencias, propietarios, facts;
};

// The file of revision rev (26 writes a header without it).
std::string armarRaw(int rev, const SeccionesRaw& s);

// A network read from text, its console kept apart.
struct RedLeida {
  std::ostringstream consola;
  std::unique_ptr<TFlucar> caso;
  explicit RedLeida(const std::string& texto, const std::string& nombre = "prueba.raw") {
    std::istringstream f(texto);
    caso = std::make_unique<TFlucar>(f, nombre, consola);
  }
  TSalaFlucar& sala() { return *caso->sala; }
};

std::string rutaDatos(const std::string& nombre);

}  // namespace zelbar::pruebas
