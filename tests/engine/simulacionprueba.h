// What the simulation tests share: a small daily room whose step costs are
// known by hand, a constant future-cost function, and a reader of the
// results file written for these tests (it knows the layout, not the code).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/salasdejuego.h"
#include "statespace/estados.h"

namespace zelbar::prueba {

// Daily steps (one poste of 24 h unless durpos says otherwise) from
// 2021-01-01 over nPasos days, nCronicas chronicles, 10 % a year: node N,
// demand D of 1 MW in every poste and plant T at 1/24 USD/MWh, so every
// step's CPDirecto is 1 USD.
std::unique_ptr<TSalaDeJuego> salaDeSimulacion(const std::string& carpeta, int32_t nPasos, int32_t nCronicas,
                                               const TDAofNReal& durpos = {24.0});

// A function of nPasos steps from 2021-01-01 (one continuous variable, two
// points) worth K everywhere.
std::shared_ptr<TAdminEstados> cfConstante(int32_t nPasos, NReal K);

using TFila = std::vector<std::string>;

struct TBloqueCronica {
  TFila cronica;              // the CRONICA line
  std::vector<TFila> cabeza;  // the four header rows
  std::vector<TFila> filas;   // the step rows
};

struct TArchivoResultados {
  std::vector<TFila> encabezado;  // lines 1 .. last actor line
  std::vector<TBloqueCronica> bloques;
  TFila cierre;  // empty when the file has no closing line
};

// Raises when the text does not follow the layout.
TArchivoResultados leerResultados(const std::string& ruta);
TFila celdas(const std::string& linea);
std::vector<std::string> lineas(const std::string& texto);

}  // namespace zelbar::prueba
