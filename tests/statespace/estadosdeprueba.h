// State spaces for the tests: a small registered administrator whose table
// holds a known function of the state and the row.
#pragma once

#include <memory>
#include <random>

#include "model/fechas.h"
#include "statespace/estados.h"

namespace zelbar::pruebas {

// "Vol_A" (3 points on 0..2), "Vol_B" (5 points on 10..14) and "On" (2
// values), nPasos steps from 2020-01-01 in steps of horas.
inline std::unique_ptr<TAdminEstados> adminDePrueba(int32_t nPasos, NReal horas = 24.0,
                                                    std::shared_ptr<TMatOfNReal> tabla = nullptr) {
  auto a = std::make_unique<TAdminEstados>(2, 1, nPasos);
  a->Registrar_Continua(0, 3, "Vol_A", "Hm3", 0, 2);
  a->Registrar_Continua(1, 5, "Vol_B", "Hm3", 10, 14);
  a->Registrar_Discreta(0, 2, "On", "bool");
  const TFecha ini = TFecha::CreateDesdeAnioMesDia(2020, 1, 1);
  a->ClearElEspacioTiempo(ini, TFecha::CreateDesdeFechaMasDias(ini, nPasos * horas / 24.0), std::move(tabla), false,
                          horas);
  return a;
}

// A value per row and star that no two cells share.
inline NReal valorDePrueba(int32_t k, NReal a, NReal b, int32_t on) {
  return 1000.0 * k + 3.0 * a * a - 2.0 * a * b + b + 50.0 * on;
}

// Fills every row with valorDePrueba at the stars' points.
inline void llenarDePrueba(TAdminEstados& a) {
  TConstelacion& g = *a.constelacion;
  for (int32_t k = 0; k < g.nPuntosT; ++k) {
    a.PrimeraEstrella();
    do {
      a.SetXsDesdeEstrella();
      g.setCF(k, a.estrella, valorDePrueba(k, a.xr[0], a.xr[1], a.xd[0]));
    } while (a.SiguienteEstrella());
  }
}

inline void llenarAlAzar(TAdminEstados& a, unsigned semilla) {
  std::mt19937 gen(semilla);
  std::uniform_real_distribution<NReal> u(-100, 100);
  for (auto& fila : *a.constelacion->costoFuturo)
    for (auto& v : fila) v = u(gen);
}

}  // namespace zelbar::pruebas
