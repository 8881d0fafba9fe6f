/*
 * Writes a results file for a chosen set of variables, mixing text supplied by the room with
 * columns supplied by the variables. The reference resolves the variables and builds the monitor,
 * whose four procedures are then called through numbered wrappers. The file must be opened first,
 * since that call also prepares the column headers which the chronicle heads print; step lines
 * follow, and closing comes last.
 */
#include "engine/monitors/referenciamonvorpex.h"

#include <stdexcept>

#include "engine/formasnumericas.h"
#include "engine/monitors/monitorarchivo.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "model/vardefs.h"

namespace zelbar {

TMonVorpex::TMonVorpex(std::vector<std::shared_ptr<TVarDef>> variables_, std::string filename_, TSalaDeJuego& sala_)
    : variables(std::move(variables_)), archivo(std::move(filename_)), sala(&sala_) {}

void TMonVorpex::AbrirArchivo() {
  if (!archivo.abrir())
    throw std::runtime_error("Falló en: TMonVorpex.AbrirArchiv: " + archivo.filename +
                             "\rVerifique que exista la carpeta destino.");
  sala->EscribirEncabezadoResultados(archivo.flujo("TMonVorpex.AbrirArchivo"));
  prepararEncabezados();
}

void TMonVorpex::prepararEncabezados() {
  encabezados = {"-\t-", "-\t-", "-\t-", "Paso\tFechaInicioDelPaso"};
  std::array<std::string, 4> t;
  for (const auto& v : variables) {
    v->encabezados(t[0], t[1], t[2], t[3]);
    // Each variable adds a tab and its own text to all four lines, which keeps them aligned. The
    // fixed start of every line holds two cells, matching the step and the date that EscribirPaso
    // puts before the values.
    for (size_t k = 0; k < 4; ++k) (encabezados[k] += '\t') += t[k];
  }
}

void TMonVorpex::EscribirEncabezadoCronica() {
  std::ofstream& f = archivo.flujo("TMonVorpex.EscribirEncabezadoCronica");
  f << '\n';
  sala->EscribirCeldasCabezaCronica(f);
  f << '\n';
  for (const std::string& l : encabezados) f << l << '\n';
}

void TMonVorpex::EscribirPaso() {
  std::ofstream& f = archivo.flujo("TMonVorpex.EscribirPaso");
  const TGlobs& g = *sala->globs_;
  linea_.limpiar();
  linea_.agregarEntero(g.kPaso);
  linea_.agregar('\t');
  linea_.agregar(fechaYMD(g.FechaInicioDelPaso));
  // The values follow the order of variables, the same order used to build the headers; changing
  // one loop alone would put values under the wrong names.
  for (const auto& v : variables) {
    linea_.agregar('\t');
    v->escribirValor(linea_);
  }
  linea_.agregar('\n');
  linea_.escribirEn(f);
}

void TMonVorpex::CerrarArchivo() {
  // The closing text has to be written while the stream is still open.
  sala->EscribirFinResultados(archivo.flujo("TMonVorpex.CerrarArchivo"));
  archivo.cerrar();
}

std::unique_ptr<TProcWrapper> TMonVorpex::resolverRefProc(int32_t idProc) {
  switch (idProc) {
    case 1:
      return envolver(this, idProc, &TMonVorpex::AbrirArchivo);
    case 2:
      return envolver(this, idProc, &TMonVorpex::EscribirEncabezadoCronica);
    case 3:
      return envolver(this, idProc, &TMonVorpex::EscribirPaso);
    case 4:
      return envolver(this, idProc, &TMonVorpex::CerrarArchivo);
    default:
      metodoNoRegistrado("TMonVorpex.resolverRefProc: ", idProc);
  }
}

// These numbers must match the cases of resolverRefProc, because a procedure found here by name is
// later obtained there by number.
int32_t TMonVorpex::darRefProc(const std::string& nombreProc, TEventoOptSim) {
  if (nombreProc == "AbrirArchivo") return 1;
  if (nombreProc == "EscribirEncabezadoCronica") return 2;
  if (nombreProc == "EscribirPaso") return 3;
  if (nombreProc == "CerrarArchivo") return 4;
  throw std::runtime_error("TMonVorpex.darRefProc: Procedimiento no registrado " + nombreProc);
}

void TReferenciaMonVorpex::Rec(TCosa_RecLnk& r) {
  TReferenciaMonMultiVar::Rec(r);
  r.addCampoDef("filename", filename, 0, 0, "");
  r.addCampoDef("sala", sala, 0, 0, "");
}

void TReferenciaMonVorpex::crearMonitor(const TListaMonitoreables& monitoreables) {
  eventos = SortTDAOfEventoByProc(eventos);
  // Its header, chronicle heads and step lines are the room's.
  if (!sala) fallar("No se encuentra la sala.\r", 0);
  std::string errores;
  std::vector<std::shared_ptr<TVarDef>> vars = resolverVariables(monitoreables, errores);
  // The count is taken before vars is moved into the monitor, as the moved-from vector can no
  // longer be relied on for it.
  const size_t n = vars.size();
  if (n > 0) monitor = std::make_unique<TMonVorpex>(std::move(vars), archivoDeMonitor(sala, filename), *sala);
  // Comes last because it raises when some variable is missing: the monitor with the variables
  // that were found is already in place. With none found there is no monitor and the count is 0.
  informarFaltantes(errores, n);
}

const TDAofString& TReferenciaMonVorpex::clasesVarDefAceptadas() const {
  static const TDAofString c{"TVarDef_NR", "TVarDef_NI", "TVarDef_Fecha", "TVarDef_VNR", "TVarDef_VNI"};
  return c;
}

namespace ureferenciamonvorpex {
void registrarClases() { registrarClase<TReferenciaMonVorpex>("TReferenciaMonVorpex"); }
void finalizarClases() {}
}  // namespace ureferenciamonvorpex

}  // namespace zelbar
