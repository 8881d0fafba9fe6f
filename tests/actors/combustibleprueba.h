// Builders of the fuel network's things for the actor tests (the fuel
// demand of fixed flow is tests/soporte's).
#pragma once

#include <memory>
#include <string>

#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/combustible.h"
#include "actors/fuel/demandacombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/tsumcomb.h"
#include "tests/actors/salaprueba.h"
#include "tests/soporte/redgasprueba.h"

namespace zelbar::prueba {

// ro 0.8 kg/m3, PCI 5e7 J/kg, PCS 5.5e7 J/kg: 40 MW per m3/s.
inline constexpr NReal kRo = 0.8, kPCI = 5e7, kPCS = 5.5e7;

// One card dated 2000-01-01.
std::unique_ptr<TCombustible> nuevoCombustible(const std::string& nombre, NReal ro = kRo, NReal PCI = kPCI,
                                               NReal PCS = kPCS);
// Into the room's fuel list, which owns it.
TCombustible& agregarCombustible(TSalaPrueba& sala, std::unique_ptr<TCombustible> c);
std::unique_ptr<TNodoCombustible> nuevoNodoComb(const std::string& nombre, TCombustible* c);
// nUnidades units of QMax m3/s (nMantenimiento of them in maintenance), one
// card dated 2000-01-01.
std::unique_ptr<TSuministroSimpleCombustible> nuevoSuministro(const std::string& nombre, TNodoCombustible* nodo,
                                                              NReal QMax, NReal precio, const std::string& unidad,
                                                              bool aPCS = false, NReal fd = 1.0, int32_t nUnidades = 1,
                                                              int32_t nMantenimiento = 0);
TFichaSuministroSimpleCombustible& fichaDe(TSuministroSimpleCombustible& s);
// nLineas lines, one card dated 2000-01-01.
std::unique_ptr<TArcoCombustible> nuevoGasoducto(const std::string& nombre, TNodoCombustible* a, TNodoCombustible* b,
                                                 TDAofNReal rendimiento, TDAofNReal peaje, TDAofNReal QMax,
                                                 NReal fd = 1.0, int32_t nLineas = 1);
TFichaArcoCombustible& fichaDe(TArcoCombustible& a);

}  // namespace zelbar::prueba
