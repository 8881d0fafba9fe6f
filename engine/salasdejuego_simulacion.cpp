// The simulation run: SimularSala (what the window calls) and Simular (one
// room over a range of chronicles), with the future cost at the step start
// and at the end of each chronicle.
//
// Discounting. With steps s = 1, 2, ... counted from the first saved step
// (the first whose start is not before fechaGuardaSim), a chronicle's total
// is sum CPDirecto(s) * fActPaso^(s-1) + fActPaso^S * CF(final state), S the
// saved steps. Steps before the save date are simulated, not counted.
//
// Hot path. The chronicle and step loops call the room's step operations
// and write rows; they build no text and allocate nothing of their own
// after the first step (the results file's stream buffers aside).
//
// Files. A run that writes files holds its results folder (a worker, its
// master's), checks and prepares before it creates any file, and deletes
// the old simcosto files of its seed and scenario. The results file is
// written under a temporary name and takes its own name once its closing
// line is written: a run that fails leaves the rows of the steps that ran
// in the temporary (named in a warning, removed by the next run of the
// folder), never a results file that looks whole. A run stopped by abortar
// ends its file and summary with the chronicles it simulated.
//
// Failures. Whatever leaves Simular, the CO2 calculator and the room's own
// accumulators are released and a borrowed auxiliary function is put back;
// estado becomes CES_SIMULACION_ABORTADA unless the run had finished.
// SimularSala restores the formats and releases CFauxiliar on every path
// too.
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "engine/salasdejuego.h"
#include "engine/sustituirvariablesplantilla.h"
#include "engine/workers/gestorsalamh.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "model/carpetas.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// A cost that is no number would end as a summary of no numbers: the run
// stops where it first appears.
[[noreturn]] void costoNoFinito(const char* que, double x, int32_t kPaso, int32_t kCronica) {
  throw EDatosErroneos("TSalaDeJuego.Simular: " + std::string(que) + " no es un número finito (" + FloatToStr(x) +
                       ") en el paso " + std::to_string(kPaso) + " de la crónica " + std::to_string(kCronica));
}

// Runs f when the scope ends, however it ends.
template <class F>
class AlSalir {
 public:
  explicit AlSalir(F f) : f_(std::move(f)) {}
  ~AlSalir() { f_(); }
  AlSalir(const AlSalir&) = delete;
  AlSalir& operator=(const AlSalir&) = delete;

 private:
  F f_;
};

// The auxiliary function's value of the current state: it stands in the
// globals' function while the sources and actors export their state into
// it, then the room's own is back (also when an export raises).
NReal valorCFauxiliar(TSalaDeJuego& s) {
  TGlobs& g = *s.globs_;
  std::shared_ptr<TAdminEstados> propia = std::move(g.adminEstados);
  g.adminEstados = s.CFauxiliar;
  g.evaluandoCFAux = true;
  {
    AlSalir restaurar([&] {
      g.evaluandoCFAux = false;
      g.adminEstados = std::move(propia);
    });
    s.ExportarEstadoFuentes(false);
    s.ExportarEstadoActores(false);
  }
  return s.CFauxiliar->CF_Interpolado(g.kPasoCF);
}

// A function whose rows end before the row after the run's last step would
// fail at the end of the first chronicle; it is refused up front.
void chequearHorizonteCF(const TAdminEstados& cf, const TGlobs& g, const char* cual) {
  if (cf.deterministico) return;
  const int64_t ultimaFila = static_cast<int64_t>(g.NPasos) + 1 + g.desplazamientoSimOpt;
  if (ultimaFila <= cf.nPuntosT - 1) return;
  throw std::runtime_error(std::string("TSalaDeJuego.Simular: la función de costo futuro ") + cual +
                           " termina antes que la simulación: cubre de " + cf.fechaIni.AsStrYMD() + " a " +
                           cf.fechaFin.AsStrYMD() + " (filas hasta " + std::to_string(cf.nPuntosT - 1) +
                           ") y la simulación va de " + g.fechaIniSim.AsStrYMD() + " a " + g.fechaFinSim.AsStrYMD() +
                           " (necesita la fila " + std::to_string(ultimaFila) + ")");
}

}  // namespace

void TSalaDeJuego::CalcularCF_AlInicioDelPaso() {
  TGlobs& g = *globs_;
  if (g.adminEstados) {
    ExportarEstadoFuentes(false);
    ExportarEstadoActores(false);
    CF_AlInicioDelPaso = g.adminEstados->CF_Interpolado(g.kPasoCF);
  } else {
    CF_AlInicioDelPaso = 0.0;
  }
  if (CFauxiliar) CFaux = valorCFauxiliar(*this);
}

NReal TSalaDeJuego::Simular(int32_t idHilo, bool escribirArchivos, int32_t kCronicaIni, int32_t kCronicaFin) {
  TGlobs& g = *globs_;
  g.ObligarDisponibilidad_1_Corrida = g.ObligarDisponibilidad_1_Sim;
  g.estado = CES_SIMULANDO;
  CFaux = 0.0;
  costoEsperadoSim = VaRSim = CVaRSim = 0.0;

  const bool todas = kCronicaIni < 1 || kCronicaFin < 1;
  if (todas) {
    kCronicaIni = 1;
    kCronicaFin = g.NCronicasSim;
  }
  // An empty range would divide the progress by zero and close no chronicle
  // the summary could read.
  if (kCronicaFin < kCronicaIni) {
    g.estado = CES_SIMULACION_ABORTADA;
    if (todas)
      throw std::runtime_error("TSalaDeJuego.Simular: NCronicasSim = " + std::to_string(g.NCronicasSim) +
                               ": no hay crónicas para simular");
    throw std::runtime_error("TSalaDeJuego.Simular: el rango de crónicas " + std::to_string(kCronicaIni) + " .. " +
                             std::to_string(kCronicaFin) + " está vacío");
  }
  g.kCronica = kCronicaIni;
  g.NCronicasSim = kCronicaFin - kCronicaIni + 1;

  std::shared_ptr<TCerrojoCarpeta> carpeta;
  std::unique_ptr<TArchivoTemporal> archivo;  // the results file until it is whole
  std::ostream* f = nullptr;                  // its stream
  TAcumuladores_Sim* acum = nullptr;
  int32_t cerradasAqui = 0;
  try {
    AlSalir liberar([&] {
      if (archivo && archivo->abierto()) {
        const std::string quedo = archivo->conservar();
        if (!quedo.empty())
          g.advertir("TSalaDeJuego.Simular: la simulación no terminó; las filas de los pasos simulados quedaron en " +
                     quedo);
      }
      calculadorCO2.reset();
      if (!salaMaestra) acumuladores.reset();
    });
    // A worker writes into the folder its master holds.
    if (escribirArchivos && !salaMaestra) carpeta = tomarCarpetaDeResultados();

    if (!escribirArchivoEstadoFinCronica)
      escribirArchivoEstadoFinCronica = [](TSalaDeJuego& s) { s.EscribirArchivoEstadoFinCronica(); };
    PrepararSimulacion();
    if (g.adminEstados) chequearHorizonteCF(*g.adminEstados, g, "de la sala");
    if (CFauxiliar) chequearHorizonteCF(*CFauxiliar, g, "auxiliar");
    if (escribirArchivos) {
      exigirEspacioParaResultados(g.NCronicasSim);
      if (!salaMaestra) borrarArchivosSimCosto();
      archivo = AbrirArchivoResultados(idHilo, kCronicaIni, kCronicaFin);
      f = &archivo->flujo();
      EscribirEncabezadoResultados(*f);
    }
    g.ejecutarProc(g.procSimInicio);

    if (salaMaestra) {
      acum = salaMaestra->acumuladores.get();
      if (!acum)
        throw std::runtime_error("TSalaDeJuego.Simular: la sala maestra de la copia " + std::to_string(g.idHilo) +
                                 " no tiene acumuladores");
    } else {
      acumuladores = std::make_unique<TAcumuladores_Sim>(g, g.NCronicasSim, kCronicaIni);
      acum = acumuladores.get();
    }

    TCalculadorEmisionesCO2* co2 = escribirArchivos ? calculadorCO2.get() : nullptr;
    while (g.kCronica <= kCronicaFin && !g.abortar) {
      const int32_t p = static_cast<int32_t>(
          std::trunc((1.0 - static_cast<double>(g.kCronica - kCronicaIni) / (kCronicaFin - kCronicaIni + 1)) * 100.0));
      g.escribirConsola("sim: " + std::to_string(idHilo) + ", " + std::to_string(p));

      InicioCronica();
      double costo = 0.0, utilidad = 0.0, fdesc = 1.0;
      bool antesDeGuardar = g.fechaGuardaSim.comparar(g.fechaIniSim) == 1;
      if (escribirArchivos) {
        EscribirCabezaCronica(*f);
        if (co2) co2->InicioCronica();
      }
      // A saved step's row, once it is dispatched and before its state
      // evolves.
      auto fila = [&] {
        if (!escribirArchivos || antesDeGuardar) return;
        EscribirFilaResultados(*f);
        if (co2) co2->Paso();
      };

      while (g.kPaso <= g.NPasos && !g.abortar) {
        g.ejecutarProc(g.procSimInicioPaso);
        if (antesDeGuardar) antesDeGuardar = g.fechaGuardaSim.comparar(g.FechaInicioDelPaso) == 1;
        SimularPaso(fila);
        if (!std::isfinite(CPDirecto)) costoNoFinito("el costo directo del paso", CPDirecto, g.kPaso, g.kCronica);
        g.setPaso(g.kPaso + 1);
        if (!antesDeGuardar) {
          costo += CPDirecto * fdesc;
          utilidad += UPDirectA * fdesc;
          fdesc *= g.fActPaso;
        }
      }

      double cfFin = 0.0, cfAuxFin = 0.0;
      if (g.adminEstados) {
        ExportarEstadoFuentes(false);
        ExportarEstadoActores(false);
        cfFin = g.adminEstados->CF_Interpolado(g.kPasoCF);
      }
      if (CFauxiliar) cfAuxFin = valorCFauxiliar(*this);
      if (!std::isfinite(cfFin + cfAuxFin))
        costoNoFinito("el costo futuro al final", cfFin + cfAuxFin, g.kPaso - 1, g.kCronica);
      acum->cerrarCronica(g.kCronica, costo, utilidad, fdesc * cfFin, CFauxiliar != nullptr, fdesc * cfAuxFin);
      ++cerradasAqui;
      if (co2) co2->FinCronica();
      FinCronica();
    }

    FinSimulacion();
    g.estado = CES_SIMULACION_TERMINADA;
    if (escribirArchivos) {
      EscribirFinResultados(*f);
      archivo->confirmar();
      if (co2) {
        co2->Fin();
        calculadorCO2.reset();
      }
      if (!salaMaestra) {
        costoEsperadoSim = acum->EscribirArchivoCostos(nombreArchivoSimCosto());
        acum->Resultados(costoEsperadoSim, VaRSim, CVaRSim);
      }
    } else if (!salaMaestra) {
      acum->Resultados(costoEsperadoSim, VaRSim, CVaRSim);
    }
    if (cerradasAqui < g.NCronicasSim)
      g.alertar("Simulación detenida: se simularon " + std::to_string(cerradasAqui) + " de " +
                std::to_string(g.NCronicasSim) + " crónicas (" + std::to_string(kCronicaIni) + " .. " +
                std::to_string(kCronicaFin) + "); los resultados son de las simuladas.");
  } catch (...) {
    if (g.estado != CES_SIMULACION_TERMINADA) g.estado = CES_SIMULACION_ABORTADA;
    throw;
  }
  return costoEsperadoSim;
}

void TSalaDeJuego::SimularSala(int32_t nHilos, int32_t nTareas) {
  AlSalir liberarCFaux([this] { CFauxiliar.reset(); });
  CFauxiliar.reset();
  if (archivoCFaux && !archivoCFaux->getArchivo().empty()) {
    const std::string ruta = archivoCFaux->getRuta();
    // A missing name was looked for under HOME: the message names both.
    const std::string& escrito = archivoCFaux->textoLeido;
    const std::string quien = "TSalaDeJuego.SimularSala, archivoCFaux " +
                              (escrito.empty() || escrito == ruta ? ruta : escrito + " (buscado como " + ruta + ")") +
                              ": ";
    if (!globs_->adminEstados)
      throw std::runtime_error(quien + "la sala no tiene función de costo futuro con la cual compararlo");
    std::shared_ptr<TAdminEstados> aux;
    try {
      aux = TAdminEstados::CreateDesdeArchivo(ruta);
      globs_->adminEstados->ChequearCompatibilidadCFAux(*aux);
    } catch (const std::exception& e) {
      throw std::runtime_error(quien + e.what());
    }
    CFauxiliar = std::move(aux);
  }

  setSeparadoresGlobales();
  AlSalir restaurarFormatos([] { setSeparadoresLocales(); });
  if (nHilos == 0) {
    Simular(0, true, 0, 0);
  } else {
    TGestorSalaMH gestor(*this);
    gestor.nTareasPedidas = nTareas;
    gestor.sim_SimularMulticore(nHilos);
  }

  // The filled copies wait for the window's post-processing; no program is
  // started here.
  if (PlantillasVorpex3) {
    TSustituirVariablesPlantilla sustituir;
    for (const std::string& a : PlantillasVorpex3->getArchivosActivos())
      sustituir.sustituirVariables(a, *this, escenario ? escenario->nombre : EscenarioActivo, NombreBaseSinExtension(a),
                                   globs_->semilla_inicial_sim);
  }
}

}  // namespace zelbar
