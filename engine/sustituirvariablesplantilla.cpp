/*
 * Fills a results template with the values of a simulated room and can then run the post-processor
 * on the filled copy. ejecutarPlantilla goes through sustituirVariables, which checks the
 * template, builds the variable list and has the preprocessor write the copy, whose name is passed
 * back to become the program's first argument. The room's globals must still hold the dates and
 * chronicle count of the run, since they are read at this point. Failures leave as exceptions with
 * a message that names the culprit.
 */
#include "engine/sustituirvariablesplantilla.h"

#include <string.h>

#include <cmath>
#include <filesystem>

#include "engine/salasdejuego.h"
#include "model/auxiliares.h"
#include "model/emuladorwinipc.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"

namespace zelbar {

namespace fs = std::filesystem;

namespace {

// The neutral number and date formats while it lives.
class TFormatosNeutros {
 public:
  TFormatosNeutros() { setSeparadoresGlobales(); }
  ~TFormatosNeutros() { setSeparadoresLocales(); }
  // A copy would release the formats twice for a single setting.
  TFormatosNeutros(const TFormatosNeutros&) = delete;
  TFormatosNeutros& operator=(const TFormatosNeutros&) = delete;
};

// Infinities are refused as well as NaN: either would make the step count below meaningless.
void exigirNumero(const TFecha& f, const char* nombre) {
  if (!std::isfinite(f.dt))
    throw EDatosErroneos(std::string("TSustituirVariablesPlantilla: la fecha ") + nombre + " no es un número (" +
                         FloatToStr(f.dt) + ")");
}

// The start of the first saved step: the step after fechaIniSim by whole
// steps that fechaGuardaSim is not later than, compared to the minute as the
// simulation compares them (so a rounding of the quotient cannot move it a
// step away from the first row the simulation writes).
TFecha inicioDeLoGuardado(TGlobs& g) {
  exigirNumero(g.fechaIniSim, "fechaIniSim");
  exigirNumero(g.fechaGuardaSim, "fechaGuardaSim");
  // A save date equal to or before the start saves from the first step, so the start itself is the
  // answer and no step length is needed.
  if (g.fechaGuardaSim.comparar(g.fechaIniSim) != 1) return g.fechaIniSim;
  // The duration is recomputed before diasDelPaso is read; a zero or NaN length fails the test
  // below, ahead of the division.
  g.calcularDuracionPaso();
  const double d = g.diasDelPaso;
  if (!(d > 0.0)) throw EDatosErroneos("TSustituirVariablesPlantilla: el paso de tiempo no dura un tiempo positivo");
  // With 7-day steps from day 0 and a save date on day 10, ceil(10/7) gives k = 2, day 14. If the
  // save date is day 14 but rounding makes the quotient slightly over 2, k starts at 3; day 14
  // already satisfies the comparison, so the loop brings k back to 2.
  double k = std::ceil((g.fechaGuardaSim.dt - g.fechaIniSim.dt) / d);
  while (k > 1.0 && g.fechaGuardaSim.comparar(TFecha(g.fechaIniSim.dt + (k - 1.0) * d)) != 1) k -= 1.0;
  return TFecha(g.fechaIniSim.dt + k * d);
}

std::string absoluto(const std::string& ruta) {
  return fs::path(ruta).is_absolute() ? ruta : (fs::current_path() / ruta).string();
}

}  // namespace

TListaDeVariablesPP TSustituirVariablesPlantilla::variablesDeCorrida(TSalaDeJuego& sala, const std::string& escenario,
                                                                     int32_t semilla) {
  TGlobs& g = *sala.globs_;
  TListaDeVariablesPP v;
  v.Agregar("carpetaCorrida", sala.dirResultadosCorrida);
  v.Agregar("escenario", escenario);
  v.Agregar("semillaSim", std::to_string(semilla));
  v.Agregar("nCronicasSim", std::to_string(g.NCronicasSim));
  // Despite its name, this variable carries the first saved step's start, which may be later than
  // the globals' fechaIniSim.
  v.Agregar("fechaIniSim", inicioDeLoGuardado(g).AsStrYMD());
  v.Agregar("fechaFinSim", g.fechaFinSim.AsStrYMD());
  return v;
}

std::string TSustituirVariablesPlantilla::sustituirVariables(const std::string& plantilla, TSalaDeJuego& sala,
                                                             const std::string& escenario,
                                                             const std::string& nombreBase, int32_t semilla) const {
  std::error_code ec;
  // With the error code overload a path that cannot be examined does not raise a filesystem
  // exception; it ends as a missing template.
  if (!fs::exists(plantilla, ec))
    throw EErrorDeLectura(
        "TSustituirVariablesPlantilla.sustituirVariables: no se encuentra el archivo de plantilla \"" + plantilla +
            "\"",
        plantilla);
  // Held while the variables are built and the copy is written, so both use the same number
  // formats.
  TFormatosNeutros neutros;
  const TListaDeVariablesPP variables = variablesDeCorrida(sala, escenario, semilla);
  const std::string expandido = sala.nombreArchivoPlantillaExpandida(escenario, nombreBase);
  preprocesarArchivo(plantilla, expandido, variables);
  return expandido;
}

void TSustituirVariablesPlantilla::ejecutarPlantilla(const std::string& plantilla, TSalaDeJuego& sala,
                                                     const std::string& escenario, int32_t semilla, bool html,
                                                     const std::string& carpetaPrograma) const {
  const std::string nombreBase = NombreBaseSinExtension(plantilla);
  const std::string expandido = sustituirVariables(plantilla, sala, escenario, nombreBase, semilla);
  // For dirSala "/s/", scenario file "demo", template "res" and escenario "base", the last
  // argument is /s/demo_res_base.xls followed by the lone quote. The quote is added after the path
  // is made absolute.
  const TDAofString args = {
      absoluto(expandido), "_no_cerrar_",
      absoluto(sala.dirSala + NombreBaseSinExtension(sala.archiSala) + "_" + nombreBase + "_" + escenario + ".xls") +
          "\""};
  // An empty folder means the current one. The closing slash is needed because the program name is
  // appended directly.
  std::string carpeta = carpetaPrograma.empty() ? "./" : carpetaPrograma;
  if (!carpeta.ends_with('/')) carpeta += '/';
  const std::string programa = carpeta + (html ? "Vorpex3_html" : "Vorpex3");
  const TFinDeProceso fin = EjecutarYEsperar(programa, args, carpeta);
  const std::string quien = "TSustituirVariablesPlantilla.ejecutarPlantilla: ";
  switch (fin.tipo) {
    case TFinDeProceso::TTipo::noArranco:
      throw std::runtime_error(quien + "no se pudo ejecutar " + programa + ": " + fin.motivo);
    case TFinDeProceso::TTipo::senal: {
      // sigdescr_np returns null for an unknown signal number; the message then carries the number
      // alone.
      const char* d = sigdescr_np(fin.codigo);
      throw std::runtime_error(quien + programa + " terminó por la señal " + std::to_string(fin.codigo) +
                               (d ? std::string(" (") + d + ")" : std::string()));
    }
    case TFinDeProceso::TTipo::termino:
      if (fin.codigo != 0)
        throw std::runtime_error(quien + programa + " terminó con el código " + std::to_string(fin.codigo));
      break;
  }
}

}  // namespace zelbar
