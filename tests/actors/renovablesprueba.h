// What the wind and photovoltaic plant tests share: a test room of one node
// N1 whose demand D takes all it is offered (500 MW per poste, failure at
// 500 USD/MWh), with postes in the hours' own order, and hourly sources of
// known values the room itself draws: a time source (hours from its card's
// date, so hour h of the first day gives h) and constants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/nodos.h"
#include "model/funcsreales.h"
#include "sources/fuenteconstante.h"
#include "sources/fuentetiempo.h"
#include "tests/actors/salaprueba.h"

namespace zelbar::prueba {

struct TSalaHoraria {
  TSalaPrueba sala;
  TNodo* nodo = nullptr;

  // Postes of 4 and 20 hours by default: hours 0-3 and 4-23 of a daily step.
  explicit TSalaHoraria(const TDAofNReal& durpos = {4.0, 20.0});

  // Sources of the room, named as given, terminal "h" (the time source,
  // hours from 2021-01-01 00:00) or "v" (the constant).
  TFuenteTiempo& fuenteTiempo(const std::string& nombre, int32_t durPasoDeSorteoEnHoras,
                              bool ResumirPromediando = true);
  TFuenteConstante& fuenteConstante(const std::string& nombre, int32_t durPasoDeSorteoEnHoras, NReal valor);

  // Prepares a simulation, starts the chronicle and simulates step 1.
  void simularPrimerPaso();
  // The same, giving the message that refuses it, "" when it runs.
  std::string errorAlSimular();
};

// The names and units of the actor's published variables (elements per
// poste left out), in their order.
std::vector<std::pair<std::string, std::string>> variablesPublicadas(const TCosaConNombre& a);

// A unit-card list of one type from 2020: installed and in maintenance.
std::unique_ptr<TFichasLPD> unidades(int32_t instaladas, int32_t enMantenimiento = 0);

// y = pendiente · x on [0, 30] m/s, sampled every metre per second.
std::unique_ptr<TFVectR> curvaLineal(NReal pendiente = 1.0);

}  // namespace zelbar::prueba
