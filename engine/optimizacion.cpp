/*
 * Fills the future-cost table backwards in time: at each step it solves the room for each star and
 * stores the cost of the step plus the discounted cost interpolated in the frame of the following
 * step. Steps must therefore go from last to first. Optimizar drives a whole run in one thread,
 * from checks and preparation through optional stabilisation to the step loop and the closing of
 * files. A step either averages over draws, or weighs their tail as risk, or solves each star
 * once. The step index, auxiliaries and risk buffers live in the room's TGlobs, and a room with a
 * master shares the master's buffers.
 */
#include "engine/optimizacion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "actors/actores.h"
#include "engine/optres.h"
#include "engine/salasdejuego.h"
#include "engine/workers/gestorsalamh.h"
#include "model/archiref.h"
#include "model/archivosdecorrida.h"
#include "model/auxiliares.h"
#include "model/globs.h"
#include "numerics/formatos.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// The stabilisation stops after the first pass that changes the frame by
// less than this (relative to the new frame's range), or after kMaxPasadas.
constexpr NReal kCambioEstable = 0.05;
constexpr int32_t kMaxPasadasEstabilizar = 100;

TGlobs& globsDe(TSalaDeJuego& sala) { return *sala.globs_; }

TAdminEstados& funcionDe(TSalaDeJuego& sala, const char* quien) {
  TAdminEstados* cf = sala.globs_->adminEstados.get();
  if (!cf || !cf->constelacion)
    throw std::runtime_error(std::string(quien) + ": la sala no tiene una función de costo futuro armada");
  return *cf;
}

// Settings that would leave rows silently wrong are refused before the run.
void chequearAjustes(const TGlobs& g) {
  if (!g.SortearOpt) return;
  if (g.NCronicasOpt < 1)
    throw std::runtime_error("Optimizar: SortearOpt con NCronicasOpt = " + std::to_string(g.NCronicasOpt) +
                             "; hace falta al menos un sorteo por estrella");
  if (!g.usar_CAR) return;
  // AgregarRiesgoEstrellas divides by NDiscHistoCF - 1, so a single value would divide by zero.
  if (g.NDiscHistoCF < 2)
    throw std::runtime_error("Optimizar: usar_CAR con NDiscHistoCF = " + std::to_string(g.NDiscHistoCF) +
                             "; el histograma necesita al menos 2 valores");
  // Written as a negated range so that a value that is not a number is refused too.
  if (!(g.probLimiteRiesgo >= 0.0 && g.probLimiteRiesgo <= 1.0))
    throw std::runtime_error("Optimizar: usar_CAR con probLimiteRiesgo = " + FloatToStr(g.probLimiteRiesgo) +
                             "; tiene que estar entre 0 y 1");
  // With 10 draws, 5 values and a probability of 0.01 this is 0.5, and the run is refused. With
  // 0.05 it is 2.5, which AgregarRiesgoEstrellas truncates to a tail of 2 samples.
  const NReal muestrasEnCola = static_cast<NReal>(g.NCronicasOpt) * g.NDiscHistoCF * g.probLimiteRiesgo;
  if (muestrasEnCola < 1.0)
    throw std::runtime_error(
        "Optimizar: usar_CAR con NCronicasOpt * NDiscHistoCF * probLimiteRiesgo = " + std::to_string(g.NCronicasOpt) +
        " * " + std::to_string(g.NDiscHistoCF) + " * " + FloatToStr(g.probLimiteRiesgo) + " = " +
        FloatToStr(muestrasEnCola) + " < 1; la cola del riesgo no tendría ninguna muestra");
}

void crearCarpetaDeResultados(const TSalaDeJuego& sala) {
  if (sala.dirResultadosCorrida.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(sala.dirResultadosCorrida, ec);
  if (ec)
    throw std::runtime_error("Optimizar: no pude crear la carpeta de resultados " + sala.dirResultadosCorrida + ": " +
                             ec.message());
}

// The future cost is left out because both callers add it themselves, discounted by fActPaso.
NReal costoDelPasoSinFuturo(TSalaDeJuego& sala) {
  const NReal base = sala.flg_IncluirPagosPotenciaYEnergiaEn_CF ? sala.CPDirecto : sala.CPOperativo;
  NReal fuentes = 0.0;
  for (TFuenteAleatoria* f : sala.lstFuentes_CostoDirectoDelPaso) fuentes += f->CostoDirectoDelPaso();
  return base + fuentes - sala.UPDirectA;
}

// The function's current star as the state of the room's next star.
void aLaEstrella(TSalaDeJuego& sala, TAdminEstados& cf) {
  cf.SetXsDesdeEstrella();
  // kEstrella has to follow the function's own star, as code that sees only the globals reads the
  // current star there.
  globsDe(sala).kEstrella = cf.estrella;
}

// Stars desde .. hasta of the current step, after its cards and
// InicioDelPaso: what OptimizarPaso, the run's loop and the stabilisation
// of the start frame share.
void estrellasDelPaso(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                      TArchivosOptres* archivos) {
  TGlobs& g = globsDe(sala);
  g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
  sala.InicioDelPaso();
  if (eventos) g.ejecutarProc(g.procOptInicioCalculosEtapa);
  // The end-of-stage event is left to the callers, which run it at different moments:
  // OptimizarPaso straight after the stars, Optimizar once the step index has moved back and the
  // auxiliaries have rotated.
  if (g.SortearOpt)
    OptimizarPaso_Sorteos(sala, desde, hasta, eventos, escribirActores, archivos);
  else
    OptimizarPaso_ValorEsperado(sala, desde, hasta, eventos, escribirActores, archivos);
}

// Shifts the row so that its lowest value is 0: {5, 7, 6} becomes {0, 2, 1}. Differences between
// stars are kept, so rows of different level can be compared.
void normalizarAlMinimo(TDAofNReal& fila) {
  if (fila.empty()) return;
  const NReal m = *std::min_element(fila.begin(), fila.end());
  for (NReal& v : fila) v -= m;
}

void dimensionarAuxiliares(TGlobs& g, int32_t nAuxR, int32_t nAuxI, int32_t nEstrellas) {
  // One row per auxiliary and one column per star, all starting at zero. The flag set at the end
  // marks these buffers as the room's own, in contrast to TomarAuxiliaresDeMaestra.
  const auto nE = static_cast<size_t>(nEstrellas);
  g.auxRActual = std::make_shared<TMatOfNReal>(static_cast<size_t>(nAuxR), TDAofNReal(nE, 0.0));
  g.auxRAnterior = std::make_shared<TMatOfNReal>(static_cast<size_t>(nAuxR), TDAofNReal(nE, 0.0));
  g.auxIActual = std::make_shared<TMatOfNInt>(static_cast<size_t>(nAuxI), TDAofNInt(nE, 0));
  g.auxIAnterior = std::make_shared<TMatOfNInt>(static_cast<size_t>(nAuxI), TDAofNInt(nE, 0));
  g.buffersEstrellasPropios = true;
}

void engancharFrame(TSalaDeJuego& sala, TAdminEstados& cf, TAdminEstados& aux) {
  cf.EngancharFrameFinal(aux, *sala.enganchesContinuos, *sala.enganchesDiscretos,
                         sala.enganchar_promediando_desaparecidas, sala.uniformizar_promediando,
                         sala.MultiplicadorCF_Enganche, sala.flg_usar_enganche_mapeo, sala.enganche_mapeo, sala);
}

void inicializarFrameInicial(TSalaDeJuego& sala, TAdminEstados& cf) {
  TGlobs& g = globsDe(sala);
  // 1 and 2 take the final frame from another cost function, which lives only until the end of its
  // case. InicializarOptimizacion tests the same setting for values above 0 when it decides
  // whether to seed the risk histograms.
  switch (sala.usarArchivoParaInicializarFrameInicial) {
    case 0:
      cf.constelacion->LimpiarFrameFinal();
      break;
    case 1: {
      const std::string archivo = sala.archivoCF_ParaEnganches ? sala.archivoCF_ParaEnganches->getArchivo() : "";
      std::unique_ptr<TAdminEstados> aux = TAdminEstados::CargarCFAux(archivo, sala.dirSala);
      engancharFrame(sala, cf, *aux);
      break;
    }
    case 2: {
      std::unique_ptr<TAdminEstados> aux = TAdminEstados::CargarCF_MP_KOR(
          sala.dirSala + "mus.txt", sala.dirSala + "pis.txt", g.fechaIniOpt, g.fechaFinOpt, g.horasDelPaso);
      engancharFrame(sala, cf, *aux);
      break;
    }
    default:
      break;  // left as created
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TFormatosDeCorrida::TFormatosDeCorrida() { setSeparadoresGlobales(); }
TFormatosDeCorrida::~TFormatosDeCorrida() { setSeparadoresLocales(); }

void OptimizarSala(TSalaDeJuego& sala, int32_t nHilos, int32_t nTareas, bool llenarConUltimoFrame) {
  TFormatosDeCorrida formatos;
  // Only exactly 0 runs in the calling thread. The number of tasks matters just to the manager,
  // and llenarConUltimoFrame just to the single-threaded run.
  if (nHilos == 0) {
    Optimizar(sala, llenarConUltimoFrame);
    return;
  }
  TGestorSalaMH gestor(sala);
  gestor.nTareasPedidas = nTareas;
  gestor.opt_OptimizarMulticore(nHilos);
}

void IniciarOptimizacion(TSalaDeJuego& sala) {
  TGlobs& g = globsDe(sala);
  if (!g.Deterministico) chequearAjustes(g);
  crearCarpetaDeResultados(sala);
  // With 4 draws each weighs 0.25, so adding the weighted values gives their mean. The test avoids
  // a division by zero when there are no draws.
  g.pesoSorteo = g.NCronicasOpt < 1 ? 0.0 : 1.0 / g.NCronicasOpt;
  g.estado = CES_OPTIMIZANDO;
}

int32_t IniciarOptimizacionCompleta(TSalaDeJuego& sala, TSalaDeJuego* maestra, std::shared_ptr<TMatOfNReal> tablaCF) {
  IniciarOptimizacion(sala);
  return InicializarOptimizacion(sala, maestra, std::move(tablaCF));
}

int32_t InicializarOptimizacion(TSalaDeJuego& sala, TSalaDeJuego* maestra, std::shared_ptr<TMatOfNReal> tablaCF) {
  TGlobs& g = globsDe(sala);
  // A room with a master takes these settings from it before anything is prepared, so both work
  // under the same ones. The setting in force for the run is then derived from the copied value,
  // which is why it comes after.
  if (maestra) {
    const TGlobs& m = *maestra->globs_;
    g.ObligarDisponibilidad_1_Sim = m.ObligarDisponibilidad_1_Sim;
    g.ObligarDisponibilidad_1_Opt = m.ObligarDisponibilidad_1_Opt;
    g.ObligarInicioCronicaIncierto_1_Sim = m.ObligarInicioCronicaIncierto_1_Sim;
  }
  g.ObligarDisponibilidad_1_Corrida = g.ObligarDisponibilidad_1_Opt;

  const int32_t n = sala.PrepararOptimizacion();
  // Nothing to optimise: the state counts as finished and the function returns before adminEstados
  // is dereferenced.
  if (n == 0) {
    g.estado = CES_OPTIMIZACION_TERMINADA;
    return 0;
  }
  TAdminEstados& cf = *g.adminEstados;
  cf.ClearElEspacioTiempo(g.fechaIniOpt, g.fechaFinOpt, std::move(tablaCF), g.Deterministico, g.horasDelPaso);
  g.cfCompartida = maestra != nullptr;

  if (maestra)
    TomarAuxiliaresDeMaestra(g, *maestra->globs_);
  else
    dimensionarAuxiliares(g, sala.nAuxReales, sala.nAuxEnteras, cf.nEstrellas());

  // The run starts at the last step, so the cards and the first-step preparation below use that
  // step's date.
  g.setPaso(g.NPasos);
  g.actualizadorFichas->ActualizarAFecha(g.FechaInicioDelPaso);
  sala.PrepararOptimizacion_PrimerPaso();

  // A room with a master leaves the final frame alone, since the master has already initialised
  // it.
  if (!maestra) inicializarFrameInicial(sala, cf);

  if (g.usar_CAR && g.SortearOpt) {
    PrepararBuffersRiesgo(sala, maestra);
    // Must follow the initialisation of the frame, whose values are copied into the histograms.
    if (!maestra && sala.usarArchivoParaInicializarFrameInicial > 0) InicializarHistogramaFinal(sala);
  }
  return n;
}

void Optimizar(TSalaDeJuego& sala, bool llenarConUltimoFrame) {
  TGlobs& g = globsDe(sala);
  // Kept before IniciarOptimizacion changes the state, so that a refused folder leaves the room as
  // it was.
  const TEstadoSala previo = g.estado;
  IniciarOptimizacion(sala);
  std::shared_ptr<TCerrojoCarpeta> carpeta;
  try {
    // The handle is declared outside the try so that the folder stays held until Optimizar
    // returns.
    carpeta = sala.tomarCarpetaDeResultados();
  } catch (...) {
    g.estado = previo;  // refused before it started
    throw;
  }
  TArchivosOptres archivos;
  // A run that fails leaves its rows in the temporaries, never under the
  // files' names; one stopped by abortar ends them with the steps it did.
  auto cerrar = [&](bool completos) {
    if (g.usar_CAR && g.SortearOpt) LiberarBuffersRiesgo(sala, false);
    for (const std::string& t : CerrarArchivosOptres(archivos, completos))
      g.advertir("Optimizar: la optimización no terminó; las filas calculadas quedaron en " + t);
  };
  try {
    if (InicializarOptimizacion(sala, nullptr, nullptr) > 0) {
      // Stabilisation comes before the files are opened: its trial passes repeat one step and must
      // leave no rows.
      if (g.adminEstados && sala.estabilizarInicio) EstabilizarFrameInicial(sala);
      AbrirArchivosOptres(sala, archivos);
      crearCarpetaDeResultados(sala);
      sala.PublicarTodasLasVariables();
      g.ejecutarProc(g.procOptInicio);
      TAdminEstados& cf = *g.adminEstados;
      const int32_t ultima = cf.nEstrellas() - 1;
      if (llenarConUltimoFrame) {
        cf.LlenarConUltimoFrame();
      } else {
        // The abort flag is looked at between steps, so a step that has begun is finished and its
        // row is complete.
        while (g.kPasoCF > 0 && !g.abortar) {
          // The order makes up one line of the actors' files: its start, the values written while
          // the stars are solved, and its end.
          EscribirPasoArchivosActores(sala, archivos);
          estrellasDelPaso(sala, 0, ultima, true, true, &archivos);
          EscribirFilaOptres(sala, archivos);
          TerminarLineaArchivosActores(sala, archivos);
          // The index moves back before the rotation and the event, so procedures hooked to the
          // end of a stage see kPasoCF already one lower.
          g.setPaso(g.kPasoCF - 1);
          g.rotarAuxiliaresEstrellas();
          g.ejecutarProc(g.procOptFinCalculosEtapa);
        }
      }
      sala.FinOptimizacion();
    }
  } catch (...) {
    g.estado = CES_OPTIMIZACION_ABORTADA;
    try {
      cerrar(false);
    } catch (const std::exception&) {
      // The run's own failure is the one reported.
    }
    throw;
  }
  // Closing a completed run stands outside the first try; inside it, a failure here would make the
  // handler close the files a second time.
  try {
    cerrar(true);
  } catch (...) {
    g.estado = CES_OPTIMIZACION_ABORTADA;
    throw;
  }
  g.estado = g.abortar ? CES_OPTIMIZACION_ABORTADA : CES_OPTIMIZACION_TERMINADA;
}

void OptimizarPaso(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                   TArchivosOptres* archivos) {
  TGlobs& g = globsDe(sala);
  estrellasDelPaso(sala, desde, hasta, eventos, escribirActores, archivos);
  if (eventos) g.ejecutarProc(g.procOptFinCalculosEtapa);
}

void OptimizarPaso_Sorteos(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                           TArchivosOptres* archivos) {
  TGlobs& g = globsDe(sala);
  TAdminEstados& cf = funcionDe(sala, "OptimizarPaso_Sorteos");
  const int32_t k = g.kPasoCF;
  const bool conRiesgo = g.usar_CAR;
  if (conRiesgo && !(g.riesgoMuestras && g.riesgoAnterior && g.riesgoActual))
    throw std::runtime_error("OptimizarPaso_Sorteos: usar_CAR sin los buffers de riesgo preparados");
  // Without risk, values are added draw by draw and need a cleared start. With risk,
  // AgregarRiesgoEstrellas writes each star once, so nothing has to be cleared.
  if (!conRiesgo) cf.constelacion->LimpiarEstrellas(k, desde, hasta);
  g.limpiarAuxiliaresRangoEstrellas(desde, hasta);
  // Every call reseeds: the draws of a step do not depend on which stars a
  // call covers or which thread makes it.
  g.sembrar(g.semilla_inicial_opt, k);
  const int32_t D = g.NDiscHistoCF;
  for (int32_t s = 1; s <= g.NCronicasOpt; ++s) {
    g.kCronica = s;
    if (eventos) g.ejecutarProc(g.procOptInicioCronicaSorteos);
    sala.SorteosDelPasoOpt(true);
    auto antesDeResolver = [&](int32_t pasada) {
      // The callback may be called for several passes over one star; the event and the actors'
      // values belong to the first. The values are also limited to the first draw, or each star
      // would be written once per draw.
      if (pasada != 1) return;
      if (eventos) g.ejecutarProc(g.procOptPrepararPaso_ps);
      if (escribirActores && s == 1 && archivos) EscribirOptValorActores(sala, *archivos);
    };
    // Each draw walks the same stars again, so the function's cursor goes back to the first. From
    // here i and the cursor advance together: i picks the sample row and the cursor gives the
    // state.
    cf.SetEstrella(desde);
    for (int32_t i = desde; i <= hasta; ++i) {
      aLaEstrella(sala, cf);
      sala.OptimizarEstrella(true, antesDeResolver);
      // Each draw fills its own block of D samples: with D = 5, draw 1 takes positions 0 to 4 and
      // draw 3 takes 10 to 14.
      if (conRiesgo)
        ValorDelEstadoConRiesgo(sala, (*g.riesgoMuestras)[static_cast<size_t>(i)], (s - 1) * D);
      else
        cf.AcumularCF_Estrella(k, ValorDelEstado(sala).first * g.pesoSorteo);
      sala.AcumularValorMarginalDelEstado();
      cf.SiguienteEstrella();
    }
  }
  // Waits for the last draw, because the tail and the quantiles need all the samples of a star.
  if (conRiesgo) AgregarRiesgoEstrellas(sala, desde, hasta);
}

void OptimizarPaso_ValorEsperado(TSalaDeJuego& sala, int32_t desde, int32_t hasta, bool eventos, bool escribirActores,
                                 TArchivosOptres* archivos) {
  TGlobs& g = globsDe(sala);
  TAdminEstados& cf = funcionDe(sala, "OptimizarPaso_ValorEsperado");
  const int32_t k = g.kPasoCF;
  g.kCronica = 0;
  // Reseeded as a step with draws is: the drawn hours of the step (read by
  // slaved sources and hourly generators) must not depend on which stars
  // came before in this room.
  g.sembrar(g.semilla_inicial_opt, k);
  sala.SorteosDelPasoOpt(false);
  auto antesDeResolver = [&](int32_t pasada) {
    if (eventos && pasada == 1) g.ejecutarProc(g.procOptPrepararPaso_ps);
  };
  cf.SetEstrella(desde);
  for (int32_t i = desde; i <= hasta; ++i) {
    aLaEstrella(sala, cf);
    sala.OptimizarEstrella(false, antesDeResolver);
    // The value replaces what the frame held, so this path needs no clearing beforehand.
    cf.SetCF_Estrella(k, ValorDelEstado(sala).first);
    sala.GuardarValorMarginalDelEstado();
    if (escribirActores && archivos) EscribirOptValorActores(sala, *archivos);
    cf.SiguienteEstrella();
  }
}

std::pair<NReal, NReal> ValorDelEstado(TSalaDeJuego& sala) {
  TGlobs& g = globsDe(sala);
  const NReal inmediato = costoDelPasoSinFuturo(sala);
  sala.ExportarEstadoFuentes(false);
  sala.ExportarEstadoActores(false);
  // Both exports come first because the interpolation reads the state they leave, in the frame of
  // the following step. With an immediate cost of 100, a factor of 0.9 and an interpolated 200,
  // the pair returned is 280 and 200.
  const NReal cf = g.adminEstados->CF_Interpolado(g.kPasoCF + 1);
  return {g.fActPaso * cf + inmediato, cf};
}

void ValorDelEstadoConRiesgo(TSalaDeJuego& sala, TDAofNReal& muestras, int32_t offset) {
  TGlobs& g = globsDe(sala);
  const NReal inmediato = costoDelPasoSinFuturo(sala);
  sala.ExportarEstadoFuentes(false);
  sala.ExportarEstadoActores(false);
  // Interpolates a whole histogram where ValorDelEstado interpolates one number. Each of its
  // values is then discounted and raised by the same immediate cost, so the spread of the future
  // carries over into this step.
  g.adminEstados->InterpolarVectores(muestras, offset, *g.riesgoAnterior);
  const auto fin = static_cast<size_t>(offset + g.NDiscHistoCF);
  for (auto j = static_cast<size_t>(offset); j < fin; ++j) muestras[j] = g.fActPaso * muestras[j] + inmediato;
}

void AgregarRiesgoEstrellas(TSalaDeJuego& sala, int32_t desde, int32_t hasta) {
  TGlobs& g = globsDe(sala);
  TConstelacion& c = *funcionDe(sala, "AgregarRiesgoEstrellas").constelacion;
  const int32_t N = g.NCronicasOpt, D = g.NDiscHistoCF;
  const int32_t nm = N * D;
  // The tail size is rounded down: 2 draws of 3 values with a probability of 0.5 give 6 samples
  // and a tail of 3.
  const auto h = static_cast<int32_t>(std::trunc(static_cast<NReal>(nm) * g.probLimiteRiesgo));
  const NReal pasoCuantil = static_cast<NReal>(nm - 1) / static_cast<NReal>(D - 1);
  for (int32_t i = desde; i <= hasta; ++i) {
    TDAofNReal& m = (*g.riesgoMuestras)[static_cast<size_t>(i)];
    // Highest costs go first, so the tail is the start of the row. Sorting in place mixes the
    // blocks of the draws, which is acceptable because the next step overwrites them.
    std::sort(m.begin(), m.begin() + nm, std::greater<NReal>());
    NReal cola = 0.0, vaR = 0.0;
    // With an empty tail both measures stay at 0, and the division and the index h - 1 are
    // avoided.
    if (h >= 1) {
      for (int32_t j = 0; j < h; ++j) cola += m[static_cast<size_t>(j)];
      cola /= h;
      vaR = m[static_cast<size_t>(h - 1)];
    }
    NReal media = 0.0;
    for (int32_t j = 0; j < nm; ++j) media += m[static_cast<size_t>(j)];
    media /= nm;

    TDAofNReal& hist = (*g.riesgoActual)[static_cast<size_t>(i)];
    NReal mediaHist = 0.0;
    for (int32_t j = 0; j < D; ++j) {
      // Picks D samples evenly spread over the sorted row, both ends included. For 6 samples and D
      // = 3 the stride is 2.5 and the positions are 0, 2 and 5.
      const auto idx = static_cast<size_t>(std::trunc(pasoCuantil * j + 0.49));
      hist[static_cast<size_t>(j)] = m[idx];
      mediaHist += m[idx];
    }
    // The picked values need not have the mean of all samples, so they are shifted to it. From 10,
    // 8, 6, 4, 2, 0 the picks are 10, 6 and 0, with mean 5.33 against 5, and each loses 0.33.
    // Without this the error would build up from step to step.
    const NReal corr = mediaHist / D - media;
    for (int32_t j = 0; j < D; ++j) hist[static_cast<size_t>(j)] -= corr;

    // Blends risk and mean by the weight CAR. For those six samples with a tail of 3, cola is 8,
    // vaR is 6 and the mean is 5; a weight of 0.5 stores 6.5 with CAR_CVaR and 5.5 without it.
    c.setCF(g.kPasoCF, i, g.CAR * (g.CAR_CVaR ? cola : vaR) + (1.0 - g.CAR) * media);
  }
}

void TomarAuxiliaresDeMaestra(TGlobs& g, const TGlobs& m) {
  // The pointers are shared and nothing is copied, so both rooms work on the same matrices; the
  // flag records that they are not this room's own.
  g.auxRActual = m.auxRActual;
  g.auxRAnterior = m.auxRAnterior;
  g.auxIActual = m.auxIActual;
  g.auxIAnterior = m.auxIAnterior;
  g.buffersEstrellasPropios = false;
}

void PrepararBuffersRiesgo(TSalaDeJuego& sala, TSalaDeJuego* maestra) {
  TGlobs& g = globsDe(sala);
  if (maestra) {
    const TGlobs& m = *maestra->globs_;
    g.riesgoActual = m.riesgoActual;
    g.riesgoAnterior = m.riesgoAnterior;
    g.riesgoMuestras = m.riesgoMuestras;
    return;
  }
  const auto nE = static_cast<size_t>(funcionDe(sala, "PrepararBuffersRiesgo").nEstrellas());
  const auto D = static_cast<size_t>(g.NDiscHistoCF);
  // A negative count is raised to 0 before the conversion, which would otherwise turn it into a
  // huge size.
  const auto N = static_cast<size_t>(std::max(0, g.NCronicasOpt));
  g.riesgoAnterior = std::make_shared<TMatOfNReal>(nE, TDAofNReal(D, 0.0));
  g.riesgoActual = std::make_shared<TMatOfNReal>(nE, TDAofNReal(D, 0.0));
  g.riesgoMuestras = std::make_shared<TMatOfNReal>(nE, TDAofNReal(N * D, 0.0));
}

void InicializarHistogramaFinal(TSalaDeJuego& sala) {
  TGlobs& g = globsDe(sala);
  const TConstelacion& c = *funcionDe(sala, "InicializarHistogramaFinal").constelacion;
  const int32_t kFrame = c.nPuntosT - 1;
  for (int32_t s = 0; s < c.nEstrellas; ++s) {
    TDAofNReal& hist = (*g.riesgoAnterior)[static_cast<size_t>(s)];
    // Nothing follows the final frame, so each star starts with no spread: all its values equal
    // its cost there.
    std::fill(hist.begin(), hist.end(), c.getCF(kFrame, s));
  }
}

void LiberarBuffersRiesgo(TSalaDeJuego& sala, bool /*soloSoltar*/) {
  // Shared buffers: a worker dropping its references and the master freeing
  // them are the same release; the last holder frees.
  TGlobs& g = globsDe(sala);
  g.riesgoActual.reset();
  g.riesgoAnterior.reset();
  g.riesgoMuestras.reset();
}

// Largest change between two frames as a fraction of the new one's range. It shifts nuevo to a
// minimum of 0 and expects viejo already shifted. For old {0, 4, 10} and new {3, 7, 23}, the new
// row becomes {0, 4, 20} and the result is 10 / 20 = 0.5.
NReal DesvioRelativoMaximo(const TDAofNReal& viejo, TDAofNReal& nuevo) {
  normalizarAlMinimo(nuevo);
  if (nuevo.empty()) return 0.0;
  const NReal rango = *std::max_element(nuevo.begin(), nuevo.end());
  const size_t n = std::min(viejo.size(), nuevo.size());
  if (!(rango > 0.0)) {
    // A flat new frame has no range to measure against: it is unchanged only
    // if the old frame was flat as well.
    const auto [mn, mx] = std::minmax_element(viejo.begin(), viejo.end());
    return viejo.empty() || *mn == *mx ? 0.0 : 1.0;
  }
  NReal maximo = 0.0;
  for (size_t i = 0; i < n; ++i) maximo = std::max(maximo, std::fabs(nuevo[i] - viejo[i]) / rango);
  return maximo;
}

void EstabilizarFrameInicial(TSalaDeJuego& sala) {
  const int32_t ultima = funcionDe(sala, "EstabilizarFrameInicial").nEstrellas() - 1;
  // The passes run with no files, so nothing is written for them, but the hooked events do occur.
  EstabilizarFrameInicial(
      sala, [&] { estrellasDelPaso(sala, 0, ultima, true, true, nullptr); }, "Estabilizando frame inicial.");
}

// Repeats one step until its cost frame stops changing. calcularPaso must fill frame kPasoCF from
// the one after it and leave the step index alone.
void EstabilizarFrameInicial(TSalaDeJuego& sala, const std::function<void()>& calcularPaso, const std::string& titulo) {
  TGlobs& g = globsDe(sala);
  TAdminEstados& cf = funcionDe(sala, "EstabilizarFrameInicial");
  g.escribirConsola(titulo);
  const auto k = static_cast<size_t>(g.kPasoCF);
  TMatOfNReal& tabla = *cf.constelacion->costoFuturo;
  if (cf.deterministico || k + 1 >= tabla.size())
    throw std::runtime_error("EstabilizarFrameInicial: la función de costo futuro de la sala " + sala.archiSala +
                             " no tiene un frame inicial que estabilizar (¿es determinística?)");
  // The starting frame is shifted to a minimum of 0 like each new one, so that the first
  // comparison does not measure a difference of level.
  normalizarAlMinimo(tabla[k + 1]);
  g.kCronica = 0;
  bool convergio = false;
  for (int32_t pasada = 0; pasada < kMaxPasadasEstabilizar && !convergio; ++pasada) {
    calcularPaso();
    const NReal cambio = DesvioRelativoMaximo(tabla[k + 1], tabla[k]);
    g.escribirConsola(std::to_string(pasada) + " : " + formatoAncho(cambio, 12, 4));
    // The frame just computed becomes the future of the next pass, and the old one is left to be
    // overwritten. The swap also follows the last pass, so the run starts from the newest frame.
    std::swap(tabla[k], tabla[k + 1]);
    convergio = cambio < kCambioEstable;
  }
  // Reaching the limit of passes gives a warning and no failure; the run goes on with the last
  // frame.
  if (!convergio) g.alertar(sala.nombre + ": Estabilizar frame inicial no convergio");
}

}  // namespace zelbar
