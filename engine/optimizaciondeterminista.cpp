/*
 * Tunes the controller's packed parameters by trial and error. One vector holds the best point
 * found and a second holds the trial, which differs from it in at most one coordinate; each trial
 * is unpacked into the controller before the room is simulated. The first simulated cost is the
 * mark a trial must beat, and the function has to be initialised before its controller is looked
 * up.
 */
#include "engine/optimizaciondeterminista.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/formasnumericas.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/madresuniformes.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

constexpr int32_t kSemilla = 31;
constexpr int32_t kCiclos = 3;
// A width of 1000 is still about 0.122 after 13 halvings and about 0.061 after 14, so a cycle
// costs each coordinate at least 84 failed trials, each one a full simulation.
constexpr NReal kPasoInicial = 1000.0;
// A cycle ends when every coordinate's width has fallen below this.
constexpr NReal kPasoMinimo = 0.1;
// Failures in a row that halve a coordinate's width.
constexpr int32_t kFracasosParaReducir = 5;

TControladorDeterministico& controladorDe(TSalaDeJuego& sala) {
  TAdminEstados* cf = sala.globs_->adminEstados.get();
  if (!cf || !cf->deterministico || !cf->controlador)
    throw std::runtime_error(
        "OptimizarDeterminista: la función de costo futuro no es determinística (falta Deterministico en la sala " +
        sala.archiSala + ")");
  return *cf->controlador;
}

}  // namespace

void OptimizarDeterminista(TSalaDeJuego& sala) {
  TFormatosDeCorrida formatos;
  TGlobs& g = *sala.globs_;
  TMadreUniforme madre(kSemilla);

  IniciarOptimizacion(sala);
  if (InicializarOptimizacion(sala, nullptr, nullptr) == 0) return;
  if (g.adminEstados && sala.estabilizarInicio) EstabilizarFrameInicial(sala);

  TControladorDeterministico& ctrl = controladorDe(sala);
  TDAofNReal x;
  ctrl.empaquetarParametros(x);
  const auto n = static_cast<int32_t>(x.size());
  if (n == 0)
    throw std::runtime_error("OptimizarDeterminista: el controlador determinístico de la sala " + sala.archiSala +
                             " no tiene parámetros que ajustar (NPasos = " + std::to_string(g.NPasos) + ")");
  // Packing serves here to size the vector; the values it gave are discarded.
  std::fill(x.begin(), x.end(), 0.0);
  ctrl.desempaquetarParametros(x);
  TDAofNReal xPrueba = x;
  TDAofNReal paso(static_cast<size_t>(n));
  TDAofNInt fracasos(static_cast<size_t>(n));

  // The best parameters go back into the controller however the search ends.
  struct TDejarMejor {
    // Being references, these make the destructor unpack x as it stands on exit; otherwise a stop
    // or an exception would leave the last trial in the controller.
    TControladorDeterministico& ctrl;
    const TDAofNReal& x;
    ~TDejarMejor() { ctrl.desempaquetarParametros(x); }
  } dejarMejor{ctrl, x};

  NReal mejor = sala.Simular(0, false, 0, 0);
  if (g.abortar) return;
  for (int32_t ciclo = 0; ciclo < kCiclos; ++ciclo) {
    std::fill(paso.begin(), paso.end(), kPasoInicial);
    std::fill(fracasos.begin(), fracasos.end(), 0);
    bool finDelCiclo = false;
    while (!finDelCiclo) {
      if (g.abortar) return;
      int32_t c;
      // Exhausted coordinates are drawn again. This ends because at least one width is still 0.1
      // or more while finDelCiclo is false.
      do c = madre.sortearEntero(0, n - 1);
      while (paso[static_cast<size_t>(c)] < kPasoMinimo);
      const auto ic = static_cast<size_t>(c);
      xPrueba[ic] = x[ic] + (madre.sortear() - 0.5) * paso[ic];
      ctrl.desempaquetarParametros(xPrueba);
      const NReal costo = sala.Simular(0, false, 0, 0);
      // A stopped trial covers only the chronicles simulated before the stop.
      if (g.abortar) return;
      // The gain must be strict: an equal cost counts as a failure, so flat directions also
      // shrink.
      if (mejor > costo) {
        x[ic] = xPrueba[ic];
        mejor = costo;
        g.escribirConsola("c: " + realStd(mejor) + " cnt_fracasos_seguidos: " + std::to_string(fracasos[ic]) +
                          ", j: " + std::to_string(c));
        fracasos[ic] = 0;
      } else {
        xPrueba[ic] = x[ic];
        if (++fracasos[ic] > kFracasosParaReducir) {
          paso[ic] *= 0.5;
          const NReal m = *std::max_element(paso.begin(), paso.end());
          g.escribirConsola("| " + realStd(m));
          fracasos[ic] = 0;
          finDelCiclo = m < kPasoMinimo;
        }
      }
    }
  }
}

}  // namespace zelbar
