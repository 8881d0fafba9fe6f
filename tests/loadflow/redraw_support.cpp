/*
 * Builds RAW texts in memory for the load-flow tests and gives the path of their data files.
 * armarRaw writes the header and title lines, then passes the section bodies in file order to
 * seccion, which closes each with its end record, so a test fills just the sections it needs.
 */
#include "redraw_support.h"

namespace zelbar::pruebas {

namespace {
void seccion(std::string& out, const std::string& cuerpo, const char* fin) {
  out += cuerpo;
  // The end record must start its own line; an empty body leaves the record alone.
  if (!cuerpo.empty() && cuerpo.back() != '\n') out += '\n';
  out += std::string("0 / END OF ") + fin + " DATA\n";
}
}  // namespace

std::string armarRaw(int rev, const SeccionesRaw& s) {
  std::string out =
      s.cabecera.empty() ? (rev == 26 ? "0, 100.0\n" : "0, 100.0, " + std::to_string(rev) + "\n") : s.cabecera + "\n";
  out += "CASO DE PRUEBA\nREV " + std::to_string(rev) + "\n";
  seccion(out, s.barras, "BUS");
  seccion(out, s.cargas, "LOAD");
  if (rev >= 32) seccion(out, s.shuntsFijos, "FIXED SHUNT");
  seccion(out, s.generadores, "GENERATOR");
  seccion(out, s.ramas, "BRANCH");
  seccion(out, s.trafos, "TRANSFORMER");
  seccion(out, s.areas, "AREA");
  seccion(out, s.dc2, "TWO-TERMINAL DC");
  // From REV 33 this slot is an empty VSC section, which no field of SeccionesRaw feeds.
  seccion(out, rev < 33 ? s.shunts : std::string(), rev < 33 ? "SWITCHED SHUNT" : "VSC DC LINE");
  seccion(out, s.tablas, "IMPEDANCE CORRECTION");
  seccion(out, s.dcMulti, "MULTI-TERMINAL DC");
  seccion(out, s.multiseccion, "MULTI-SECTION LINE");
  seccion(out, s.zonas, "ZONE");
  seccion(out, s.transferencias, "INTER-AREA TRANSFER");
  seccion(out, s.propietarios, "OWNER");
  seccion(out, s.facts, "FACTS DEVICE");
  if (rev == 32) seccion(out, s.shunts2, "SWITCHED SHUNT");
  if (rev == 33) seccion(out, s.shunts, "SWITCHED SHUNT");
  if (rev >= 32) out += "Q\n";
  return out;
}

std::string rutaDatos(const std::string& nombre) { return std::string(ZELBAR_TEST_DATA) + "/loadflow/" + nombre; }

}  // namespace zelbar::pruebas
