/*
 * Writes a monitor's values and event messages to a tab-separated text file. Each procedure number
 * is bound to a wrapper, and the calls then go through TArchivoDeMonitor, which holds the stream
 * and whether it is open. AbrirArchivo has to run before rows, messages or the close: each of
 * those asks flujo for the stream, which raises when the file is not open.
 */
#include "engine/monitors/monitorarchivo.h"

#include <array>
#include <locale>
#include <stdexcept>

#include "model/vardefs.h"

namespace zelbar {

namespace {

constexpr int32_t kAbrir = 1, kEscribir = 8, kCerrar = 15;

// The message procedure of each number from 2 to 14 (8 writes values).
constexpr std::array<TEventoOptSim, 13> kEventoDeProc{E_Sim_Inicio,
                                                      E_Sim_InicioCronica,
                                                      E_Sim_InicioPaso,
                                                      E_Opt_Inicio,
                                                      E_Opt_InicioCalculosEtapa,
                                                      E_Opt_InicioCronicaSorteos,
                                                      E_Opt_PrepararPaso_ps /* 8: values */,
                                                      E_Sim_FinPaso,
                                                      E_Sim_FinCronica,
                                                      E_Sim_Fin,
                                                      E_Opt_FinCronicaSorteos,
                                                      E_Opt_FinCalculosEtapa,
                                                      E_Opt_Fin};

// Number k reads entry k - 2 of the table. The entry for 8 only fills its slot so that the later
// numbers stay aligned, and this test keeps it from being used as a message.
bool esProcDeMensaje(int32_t idProc) { return idProc >= 2 && idProc <= 14 && idProc != kEscribir; }

}  // namespace

bool TArchivoDeMonitor::abrir() {
  if (abierto) cerrar();
  // Drops error flags left by an earlier open or close, so the test below reflects this open
  // alone.
  f_.clear();
  // Binary mode keeps '\n' a single line feed on Windows too; trunc discards the rows of an
  // earlier opening.
  f_.open(filename, std::ios::binary | std::ios::trunc);
  if (!f_) return false;
  // Keeps a global locale from adding digit grouping or a decimal comma to numbers streamed here.
  f_.imbue(std::locale::classic());
  abierto = true;
  return true;
}

std::ofstream& TArchivoDeMonitor::flujo(const char* quien) {
  if (!abierto) throw std::runtime_error(std::string(quien) + ": el archivo " + filename + " no está abierto");
  return f_;
}

TMonArchivo::TMonArchivo(std::vector<std::shared_ptr<TVarDef>> variables_, std::string filename_,
                         const TDAofMsgs& mensajes_)
    : variables(std::move(variables_)), archivo(std::move(filename_)), mensajes(mensajes_) {}

void TMonArchivo::AbrirArchivo() {
  if (!archivo.abrir())
    throw std::runtime_error("TMonArchivo.AbrirArchivo: no se pudo crear el archivo " + archivo.filename);
  std::string propietarios, nombres;
  for (size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) {
      propietarios += '\t';
      nombres += '\t';
    }
    propietarios += variables[i]->encabezadoPropietario();
    nombres += variables[i]->encabezadoNombre();
  }
  archivo.flujo("TMonArchivo.AbrirArchivo") << propietarios << '\n' << nombres << '\n';
}

void TMonArchivo::EscribirArchivo() {
  std::ofstream& f = archivo.flujo("TMonArchivo.EscribirArchivo");
  linea_.limpiar();
  for (size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) linea_.agregar('\t');
    variables[i]->escribirValor(linea_);
  }
  linea_.agregar('\n');
  linea_.escribirEn(f);
}

void TMonArchivo::CerrarArchivo() {
  // Called only for its check: closing a file that is not open raises.
  archivo.flujo("TMonArchivo.CerrarArchivo");
  archivo.cerrar();
}

void TMonArchivo::EscribirMsg(TEventoOptSim evento) {
  // An event with an empty message still gives a blank line.
  archivo.flujo("TMonArchivo.EscribirMsg") << mensajes.at(indiceEvento(evento)) << '\n';
}

std::unique_ptr<TProcWrapper> TMonArchivo::resolverRefProc(int32_t idProc) {
  switch (idProc) {
    case kAbrir:
      return envolver(this, idProc, &TMonArchivo::AbrirArchivo);
    case kEscribir:
      return envolver(this, idProc, &TMonArchivo::EscribirArchivo);
    case kCerrar:
      return envolver(this, idProc, &TMonArchivo::CerrarArchivo);
    default:
      break;
  }
  if (!esProcDeMensaje(idProc)) metodoNoRegistrado("TMonArchivo.resolverRefProc: ", idProc);
  // metodoNoRegistrado does not return, so idProc - 2 lies between 0 and 12 here; 9 gives index 7,
  // E_Sim_FinPaso.
  const TEventoOptSim e = kEventoDeProc[static_cast<size_t>(idProc - 2)];
  return std::make_unique<TProcWrapper>(this, idProc, [this, e] { EscribirMsg(e); });
}

int32_t TMonArchivo::darRefProc(const std::string& nombreProc, TEventoOptSim evento) {
  if (nombreProc == "AbrirArchivo") return kAbrir;
  if (nombreProc == "EscribirArchivo") return kEscribir;
  if (nombreProc == "CerrarArchivo") return kCerrar;
  if (nombreProc == "EscribirMsg") {
    // The inverse of the lookup in resolverRefProc: E_Sim_FinPaso gives 9. E_Opt_PrepararPaso_ps
    // stands only at the skipped 8, so asking for its message ends in the error below.
    for (int32_t k = 2; k <= 14; ++k)
      if (esProcDeMensaje(k) && kEventoDeProc[static_cast<size_t>(k - 2)] == evento) return k;
    throw std::runtime_error("TMonArchivo.darRefProc: Procedimiento no registrado " + nombreProc + " " +
                             TEventoOptSimToString(evento));
  }
  throw std::runtime_error("TMonArchivo.darRefProc: Procedimiento no registrado " + nombreProc);
}

namespace umonitorarchivo {
void registrarClases() {}
void finalizarClases() {}
}  // namespace umonitorarchivo

}  // namespace zelbar
