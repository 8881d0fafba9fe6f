#include "engine/workers/gestorsalamh.h"

#include <string>

#include "engine/salasdejuego.h"
#include "engine/workers/robots_mh.h"
#include "model/auxiliares.h"

namespace zelbar {

TGestorSalaMH::TGestorSalaMH(TSalaDeJuego& s) : sala(s), nNucleos(getNumeroDeProcesadores()) {}

TGestorSalaMH::~TGestorSalaMH() = default;

void TGestorSalaMH::RepartirEstrellas(int32_t desde, int32_t hasta) {
  sincro->tareas.clear();
  int32_t i = 0;
  for (const auto& [a, b] : RepartirRango(desde, hasta, nTareas))
    sincro->tareas.push_back(std::make_unique<TTareaCalcularRangoEstrellas>(i++, a, b));
}

void TGestorSalaMH::RepartirCronicas(int32_t desde, int32_t hasta) {
  sincro->tareas.clear();
  int32_t i = 0;
  for (const auto& [a, b] : RepartirRango(desde, hasta, nTareas))
    sincro->tareas.push_back(std::make_unique<TTareaSimRangoCronicas>(i++, a, b));
}

void TGestorSalaMH::LiberarVariablesMulticore() {
  if (sincro) sincro->Liberar();
  sincro.reset();
}

void TGestorSalaMH::sim_inicializarVariablesMultiCore() {
  TGlobs& g = *sala.globs_;
  g.escribirConsola("sim_inicializarVariablesMultiCore");
  const TConteosMH c = ConteosEfectivos(nHilosPedidos, nTareasPedidas, nNucleos, g.NCronicasSim);
  nHilos = c.nHilos;
  nTareas = c.nTareas;
  g.escribirConsola("nTareas: " + std::to_string(nTareas) + ", nHilos: " + std::to_string(nHilos));
  sincro = std::make_unique<TSincroData_mh>(nTareas, nHilos);
  g.alertar("Simulación multihilo, Nucleos: " + std::to_string(nNucleos) + ", Hilos: " + std::to_string(nHilos));
  const bool alertas = g.alertasActivas;
  g.desactivarAlertas();
  sincro->setKPaso(2);
  try {
    for (int32_t i = 0; i < nHilos; ++i)
      sincro->workers.push_back(std::make_unique<TRobotSimRangoCronicas>(i, *sincro, sala));
  } catch (...) {
    if (alertas) g.activarAlertas();
    throw;
  }
  if (alertas) g.activarAlertas();
}

void TGestorSalaMH::sim_SimularMulticore(int32_t nHilos_) {
  TGlobs& g = *sala.globs_;
  nHilosPedidos = nHilos_;
  try {
    g.estado = CES_SIMULANDO;
    sim_inicializarVariablesMultiCore();
    g.ejecutarProc(g.procSimInicio);
    RepartirCronicas(1, g.NCronicasSim);
    sincro->setKPaso(1);
    g.escribirConsola("Creando acumuladores");
    sala.acumuladores = std::make_unique<TAcumuladores_Sim>(g, g.NCronicasSim);
    g.escribirConsola("... llamo start_workers ...");
    sincro->IniciarWorkers();
    g.escribirConsola("dst_HacerTareas(True, 1, -1)");
    sincro->dst_HacerTareas(true, 1, -1);

    bool todas = true;
    for (const auto& w : sincro->workers)
      if (static_cast<TRobotSimRangoCronicas&>(*w).sala->globs_->estado != CES_SIMULACION_TERMINADA) todas = false;
    g.escribirConsola("Free_workers");
    sincro->DetenerWorkers();

    g.escribirConsola("PrinArchi");
    TAcumuladores_Sim& acum = *sala.acumuladores;
    sala.costoEsperadoSim = acum.EscribirArchivoCostos(sala.nombreArchivoSimCosto());
    acum.Resultados(sala.costoEsperadoSim, sala.VaRSim, sala.CVaRSim);
    g.escribirConsola("Acumuladores.Free");
    sala.acumuladores.reset();
    g.escribirConsola("LiberarVariablesMulticore");
    LiberarVariablesMulticore();
    g.estado = todas ? CES_SIMULACION_TERMINADA : CES_SIMULACION_ABORTADA;
  } catch (...) {
    // The workers are stopped and joined before the accumulators they write
    // into go.
    LiberarVariablesMulticore();
    sala.acumuladores.reset();
    g.estado = CES_SIMULACION_ABORTADA;
    throw;
  }
}

}  // namespace zelbar
