// The optimisation run: the backward recursion of stochastic dynamic
// programming that fills the future-cost function of the room's globals
// (TGlobs::adminEstados).
//
// Rows of the function: row k is the expected cost from the start of step k
// to the horizon, discounted to the start of step k; row NPasos + 1 is the
// start frame (the value of the state left at the horizon). Step k values
// each star as the step's cost plus fActPaso times row k + 1 interpolated at
// the state the step reached; with draws (SortearOpt) that value is the mean
// over NCronicasOpt draws, or, with usar_CAR, a mix of the draws' mean and a
// tail measure of the cost distribution carried as a histogram per star.
//
// OptimizarPaso is the unit of work: it reseeds with semilla_inicial_opt and
// kPasoCF (TGlobs::sembrar), with draws or without, and writes only its
// stars of row kPasoCF, so any split of the stars (over calls or threads)
// gives the same row. The star loop allocates nothing: the solver is reused
// by the step machinery and every per-star buffer is sized once, before the
// first step.
//
// Settings refused before a run starts (they would leave rows silently
// wrong): draws with NCronicasOpt < 1; usar_CAR with NDiscHistoCF < 2 or
// with NCronicasOpt * NDiscHistoCF * probLimiteRiesgo < 1 (no sample in the
// tail).
//
// The caller saves the finished function (TAdminEstados::GuardarEnArchivo
// with the room's nombreArchivoCF("__principal__")).
//
// Where the pieces name one thing apart: CF is TGlobs::adminEstados; the
// histograms "siguiente" (row k + 1) and "actual" (row k) and the samples
// are TGlobs::riesgoAnterior, riesgoActual and riesgoMuestras; the weight of
// one draw is TGlobs::pesoSorteo; the auxiliary per-star buffers are
// auxRActual .. auxIAnterior.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TGlobs;
class TSalaDeJuego;
struct TArchivosOptres;

// Number and date texts in the neutral forms while a run lasts (the
// calling thread's switch, released however the run ends).
class TFormatosDeCorrida {
 public:
  TFormatosDeCorrida();
  ~TFormatosDeCorrida();
  TFormatosDeCorrida(const TFormatosDeCorrida&) = delete;
  TFormatosDeCorrida& operator=(const TFormatosDeCorrida&) = delete;
};

// The window's entry: nHilos = 0 runs Optimizar on this thread; any other
// count (-1: the processors) runs TGestorSalaMH with nTareas tasks (-1: one
// per thread). llenarConUltimoFrame is a single-thread setting.
void OptimizarSala(TSalaDeJuego& sala, int32_t nHilos, int32_t nTareas, bool llenarConUltimoFrame);

// The single-thread run. Ends with estado CES_OPTIMIZACION_TERMINADA, or
// CES_OPTIMIZACION_ABORTADA when stopped by abortar (tested before each
// step) or left by a failure, which is passed on. It holds the results
// folder while it runs (TSalaDeJuego::tomarCarpetaDeResultados): a folder in
// use by another run is refused with ECarpetaEnUso, the state left as it
// was.
void Optimizar(TSalaDeJuego& sala, bool llenarConUltimoFrame);

// One step on stars desde .. hasta of the current step. archivos, when
// given, receives the actors' value cells (escribirActores).
void OptimizarPaso(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                   TArchivosOptres* archivos = nullptr);
void OptimizarPaso_Sorteos(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                           TArchivosOptres* archivos = nullptr);
void OptimizarPaso_ValorEsperado(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                                 TArchivosOptres* archivos = nullptr);

// The results folder, the weight of one draw and estado CES_OPTIMIZANDO,
// after refusing the settings above.
void IniciarOptimizacion(TSalaDeJuego& sala);
// Builds the state space, grid, buffers and start frame; with a master its
// settings and buffers are taken and tablaCF (the master's table) is the
// grid's. Returns the number of state variables: 0 means nothing to optimise
// (estado is then CES_OPTIMIZACION_TERMINADA).
int32_t InicializarOptimizacion(TSalaDeJuego& sala, TSalaDeJuego* maestra, std::shared_ptr<TMatOfNReal> tablaCF);
int32_t IniciarOptimizacionCompleta(TSalaDeJuego& sala, TSalaDeJuego* maestra, std::shared_ptr<TMatOfNReal> tablaCF);

// Repeats step NPasos, each time taking the new frame (shifted to minimum 0)
// as the start frame, until the largest relative change is below 0.05 (at
// most 100 passes).
void EstabilizarFrameInicial(TSalaDeJuego& sala);
// The same with each pass's computation of step NPasos given (the
// multi-thread run hands it to its workers) and its own console title.
void EstabilizarFrameInicial(TSalaDeJuego& sala, const std::function<void()>& calcularPaso, const std::string& titulo);

// At the end of a solved step: (value, future cost) of the reached state,
// value = fActPaso * cf + step cost (CPDirecto with
// flg_IncluirPagosPotenciaYEnergiaEn_CF, else CPOperativo) + the sources'
// direct cost - UPDirectA.
std::pair<NReal, NReal> ValorDelEstado(TSalaDeJuego& sala);

// The risk variant's pieces (usar_CAR with draws).
void ValorDelEstadoConRiesgo(TSalaDeJuego& sala, TDAofNReal& muestras, int32_t offset);
void AgregarRiesgoEstrellas(TSalaDeJuego& sala, int32_t desde, int32_t hasta);
// With a master: its risk buffers are taken (none is made).
void PrepararBuffersRiesgo(TSalaDeJuego& sala, TSalaDeJuego* maestra);
// The master's current per-star auxiliary buffers, shared (not owned).
void TomarAuxiliaresDeMaestra(TGlobs& g, const TGlobs& m);
void InicializarHistogramaFinal(TSalaDeJuego& sala);
void LiberarBuffersRiesgo(TSalaDeJuego& sala, bool soloSoltar);

// The largest |nuevo[i] - viejo[i]| / (max(nuevo) - min(nuevo)) after
// shifting nuevo to minimum 0 in place. A flat nuevo changes by 0 when viejo
// is flat too and by 1 otherwise.
NReal DesvioRelativoMaximo(const TDAofNReal& viejo, TDAofNReal& nuevo);

}  // namespace zelbar
