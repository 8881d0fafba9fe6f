// Results files and templates written by hand for the chronicle operations:
// any postes, variables and values, and rows that may start after the first
// step (a run that saves from a later date).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "numerics/xmatdefs.h"

namespace zelbar::pruebas {

// One published variable: columns nombre_P1 .. nombre_Pn when porPoste,
// else the one column nombre.
struct TVariableAMano {
  std::string actor, nombre;
  bool porPoste = true;
};

// Steps of one day from 2021-01-01 (the postes add up to 24 hours), or
// from some days later.
struct TArchivoAMano {
  TDAofNReal durpos = {5, 10, 9};
  std::vector<TVariableAMano> variables;
  int32_t primera = 1, nCronicas = 1, nPasos = 1;
  int32_t primerPaso = 1;  // the first step written in each chronicle
  int32_t diaInicial = 0;  // FechaIniSim: 2021-01-01 plus these days
  // Value of variable v at chronicle c (as numbered in the file), step s
  // and poste k (1-based; 0 for a one-column variable).
  std::function<double(int32_t c, int32_t s, size_t v, int32_t k)> valor;

  static double kDia0() { return TFecha::CreateDesdeAnioMesDia(2021, 1, 1).dt; }
  static std::string fecha(int32_t dias) { return TFecha(kDia0() + dias).AsStrYMD(); }
  static std::string celda(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.15E", x);
    return b;
  }

  std::string texto() const {
    std::string t = "Versión del simulador:\t_176\nInicio simulación: \t2026-12-27 09:30\n";
    t += "FechaIniSim:\t" + fecha(diaInicial) + "\tFechaFinSim:\t" + fecha(diaInicial + nPasos) + "\n";
    t += "NCronicas:\t" + std::to_string(nCronicas) + "\nNPasos:\t" + std::to_string(nPasos) + "\nNPostes:\t" +
         std::to_string(durpos.size()) + "\nDurPos[h]:";
    for (double h : durpos) t += "\t" + celda(h);
    t += "\nNActores:\t" + std::to_string(variables.size()) + "\nNombre\tTipo de actor\tInformación adicional\n";
    for (const TVariableAMano& v : variables) t += v.actor + "\tTGTer_Basico\t\n";
    std::string cabeza[4] = {"-\t-", "-\t-", "-\t-", "Paso\tFechaInicioDelPaso"};
    const int32_t nPostes = static_cast<int32_t>(durpos.size());
    for (const TVariableAMano& v : variables)
      for (int32_t k = v.porPoste ? 1 : 0; k <= (v.porPoste ? nPostes : 0); ++k) {
        cabeza[0] += "\t" + v.actor;
        cabeza[1] += "\t[MW]";
        cabeza[2] += "\t" + (k ? v.nombre + "_P" + std::to_string(k) : v.nombre);
        cabeza[3] += "\t" + std::to_string(k);
      }
    for (int32_t c = primera; c < primera + nCronicas; ++c) {
      t += "\nCRONICA:\t" + std::to_string(c) + "\tSemillaAleatoria:\t" + std::to_string(30 + c) + "\n";
      for (const std::string& l : cabeza) t += l + "\n";
      for (int32_t s = primerPaso; s <= nPasos; ++s) {
        t += std::to_string(s) + "\t" + fecha(diaInicial + s - 1);
        for (size_t v = 0; v < variables.size(); ++v)
          for (int32_t k = variables[v].porPoste ? 1 : 0; k <= (variables[v].porPoste ? nPostes : 0); ++k)
            t += "\t" + celda(valor(c, s, v, k));
        t += "\n";
      }
    }
    return t + "Fin simulación:\t2026-12-27 10:00\n";
  }
  // The writer's name for the file h of set base.
  std::string nombre(const std::string& base, int32_t h = 0) const {
    char b[96];
    std::snprintf(b, sizeof b, "%s_d%05da%05dh%d.xlt", base.c_str(), primera, primera + nCronicas - 1, h);
    return b;
  }
};

// A template of the given sections (one line each element) at a version;
// the dates are the start and end lines.
inline std::string plantillaAMano(const std::vector<std::string>& patrones, const std::string& desde,
                                  const std::string& hasta, const std::vector<std::string>& indices,
                                  const std::vector<std::string>& cronVars, const std::vector<std::string>& cronOpers,
                                  int32_t version = 17) {
  auto lineas = [](const std::vector<std::string>& l) {
    std::string t;
    for (const std::string& x : l) t += x + "\n";
    return t;
  };
  return "VERSION=" + std::to_string(version) + "\n+Vorpex\n" + lineas(patrones) + "-Vorpex\n+Fechas\n" + desde + "\n" +
         hasta + "\n-Fechas\n+Indices\n" + lineas(indices) + "-Indices\n+CronVars\n" + lineas(cronVars) +
         "-CronVars\n+CronOpers\n" + lineas(cronOpers) +
         "-CronOpers\n+PostOpers\n-PostOpers\n+PrintCronVars\n-PrintCronVars\n";
}

}  // namespace zelbar::pruebas
