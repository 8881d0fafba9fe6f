// A small results file in the layout the room's results writer produces,
// written by hand so that the readers meet a layout, not a code path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/fechas.h"

namespace zelbar::pruebas {

// Daily steps from 2021-01-01 (two postes of 10 and 14 hours), columns: the
// step, the date, G's P_P1 and P_P2 (MW), G's "on" flag, N's cmg, and the
// room's CPDirecto owned by "-" and "Sala" each. Value of G.P_Pk at
// chronicle c and step s: 100 c + 10 s + k.
struct TArchivoPrueba {
  int32_t primera = 1, nCronicas = 2, nPasos = 3;
  bool conVersion = true;
  std::string cierre = "Fin simulación:\t2026-12-27 10:00\n";

  static double valor(int32_t c, int32_t s, int32_t k) { return 100.0 * c + 10.0 * s + k; }
  static double kDia0() { return TFecha::CreateDesdeAnioMesDia(2021, 1, 1).dt; }

  std::string encabezado() const {
    std::string t = conVersion ? "Versión del simulador:\t_176\n" : "";
    t += "Inicio simulación: \t2026-12-27 09:30\n";
    t += "FechaIniSim:\t2021-01-01\tFechaFinSim:\t" + fechaYMD(nPasos) + "\n";
    t += "NCronicas:\t" + std::to_string(nCronicas) + "\nNPasos:\t" + std::to_string(nPasos) + "\nNPostes:\t2\n";
    t += "DurPos[h]:\t 1.0000000000000000E+001\t 1.4000000000000000E+001\n";
    t += "NActores:\t2\nNombre\tTipo de actor\tInformación adicional\nG\tTGTer_Basico\t\nN\tTNodo\tbarra 1\n";
    return t;
  }
  static std::string fechaYMD(int32_t dias) {
    return TFecha(TFecha::CreateDesdeAnioMesDia(2021, 1, 1).dt + dias).AsStrYMD();
  }
  std::string bloque(int32_t c) const {
    std::string t =
        "\nCRONICA:\t" + std::to_string(c) + "\tSemillaAleatoria:\t" + std::to_string(30 + c) + "\tfuente A\n";
    t += "-\t-\tG\tG\tG\tN\t-\tSala\n";
    t += "-\t-\tMW\tMW\t[u]\tUSD/MWh\t[USD]\t[USD]\n";
    t += "-\t-\tP_P1\tP_P2\ton\tcmg\tCPDirecto\tCPDirecto\n";
    t += "Paso\tFechaInicioDelPaso\t1\t2\t0\t0\t0\t0\n";
    for (int32_t s = 1; s <= nPasos; ++s) {
      t += std::to_string(s) + "\t" + fechaYMD(s - 1) + "\t" + celda(valor(c, s, 1)) + "\t" + celda(valor(c, s, 2)) +
           "\t" + (s % 2 ? "True" : "False") + "\t" + celda(-0.5 * s) + "\t 1.0000000000000000E+000\t" + fechaYMD(s) +
           "\n";
    }
    return t;
  }
  // The exponent form the writer uses, 12 digits.
  static std::string celda(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.11E", x);
    return b;
  }
  std::string texto() const {
    std::string t = encabezado();
    for (int32_t c = primera; c < primera + nCronicas; ++c) t += bloque(c);
    return t + cierre;
  }
  std::string nombre(int32_t h = 0) const {
    auto cinco = [](int32_t k) {
      std::string s = std::to_string(k);
      return std::string(s.size() < 5 ? 5 - s.size() : 0, '0') + s;
    };
    return "vorpex_7_base_d" + cinco(primera) + "a" + cinco(primera + nCronicas - 1) + "h" + std::to_string(h) + ".xlt";
  }
};

}  // namespace zelbar::pruebas
