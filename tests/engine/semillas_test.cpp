// The seeds a run gives its chronicles and steps: in a room run the draws of
// neighbouring chronicles, and of neighbouring optimisation steps, are
// uncorrelated, and a chronicle's draws depend on its number alone.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/archivotexto.h"
#include "model/cosaconnombre.h"
#include "sources/fuentesintetizador.h"
#include "sources/pronostico.h"
#include "tests/engine/optprueba.h"
#include "tests/engine/salaprueba.h"
#include "tests/engine/simulacionprueba.h"
#include "tests/soporte/carpetatemporal.h"
#include "tests/soporte/correlacionesvecinas.h"
#include "tests/soporte/modeloceghprueba.h"

using namespace zelbar;
using prueba::correlacionesVecinas;
using prueba::esperarIndependientes;
using pruebas::CarpetaTemporal;

namespace {

// The room of the simulation tests with a daily two-series synthesiser whose
// filter carries memory from step to step.
struct TSalaConSintetizador {
  CarpetaTemporal dir;
  std::unique_ptr<TSalaDeJuego> sala;
  TFuenteSintetizadorCEGH* cegh = nullptr;

  TSalaConSintetizador(int32_t nPasos, int32_t nCronicas) {
    prueba::registrarClasesDeSala();
    prueba::TModeloPrueba def =
        prueba::modeloPrimerOrden({"a", "b"}, {{0.6, 0.2}, {0.0, 0.5}}, {{0.8, 0.0}, {0.3, 0.7}});
    def.durPasoHoras = 24;
    prueba::TFuenteCEGHPrueba fuente;
    fuente.modelo = prueba::escribirModelo(dir, "modelo.txt", def);
    fuente.conjuntos = {prueba::conjuntoLibre(2)};

    sala = prueba::salaDeSimulacion(dir / "res", nPasos, nCronicas);
    sala->RandSeed_SincronizarAlInicioDeCadaCronica = true;
    TCatalogoReferencias catalogo;
    auto a =
        TArchiTexto::CreateForReadDesdeTexto(0, &catalogo, prueba::escenarioDeFuentes({fuente.texto()}), "sala.ese");
    a->ReadCosa("fuentes", sala->listaFuentes);
    a.reset();
    cegh = dynamic_cast<TFuenteSintetizadorCEGH*>(sala->listaFuentes->BuscarPorNombre("cegh"));
    if (cegh == nullptr) throw std::runtime_error("TSalaConSintetizador: no se leyó el sintetizador");
  }

  // The synthesised values of every step of chronicles kIni .. kFin:
  // [chronicle - kIni][(step - 1) * 2 + series].
  std::vector<std::vector<double>> simular(int32_t kIni, int32_t kFin) {
    TGlobs& g = *sala->globs_;
    std::vector<std::vector<double>> v(static_cast<size_t>(kFin - kIni + 1));
    g.procSimFinPaso = [&](const TGlobs& gl) {
      for (int j = 0; j < 2; ++j)
        v[static_cast<size_t>(gl.kCronica - kIni)].push_back(cegh->bornera[static_cast<size_t>(cegh->Xsini + j)]);
    };
    sala->Simular(0, false, kIni, kFin);
    g.procSimFinPaso = nullptr;
    return v;
  }
};

}  // namespace

TEST(SemillasDeLaCorrida, CronicasVecinasDelSintetizadorSinCorrelacion) {
  constexpr int32_t kPasos = 3, kCronicas = 5000;
  TSalaConSintetizador s(kPasos, kCronicas);
  const std::vector<std::vector<double>> porCronica = s.simular(1, kCronicas);

  // One series per step and synthesised series, over the chronicles.
  std::vector<std::vector<double>> series(2 * kPasos);
  for (const std::vector<double>& c : porCronica) {
    ASSERT_EQ(c.size(), series.size());
    for (size_t k = 0; k < c.size(); ++k) series[k].push_back(c[k]);
  }
  esperarIndependientes(correlacionesVecinas(series, 5));

  // A chronicle replays from its number alone, whatever range the run covers.
  const std::vector<std::vector<double>> tramo = s.simular(4001, 4003);
  for (size_t i = 0; i < tramo.size(); ++i) EXPECT_EQ(tramo[i], porCronica[4000 + i]) << "chronicle " << 4001 + i;
}

// The storage toy's inflow drawn at every step of an optimisation: for each
// draw number, a series over the steps.
TEST(SemillasDeLaCorrida, PasosVecinosDeLaOptimizacionSinCorrelacion) {
  constexpr int32_t kPasos = 2000, kSorteos = 2;
  CarpetaTemporal dir;
  prueba::TJuguete j = prueba::juguete(dir / "res", kPasos, 0.0, true);
  TGlobs& g = j.g();
  g.SortearOpt = true;
  g.NCronicasOpt = kSorteos;
  j.aportes->escala = 1.0;
  std::vector<std::vector<double>> series(kSorteos, std::vector<double>(kPasos, -1.0));
  // The first star of each draw: the inflow drawn for the step.
  g.procOptPrepararPaso_ps = [&](const TGlobs& gl) {
    double& x = series[static_cast<size_t>(gl.kCronica - 1)][static_cast<size_t>(gl.kPasoCF - 1)];
    if (x < 0) x = j.aportes->valor;
  };
  Optimizar(*j.sala, false);
  for (const std::vector<double>& v : series)
    for (double x : v) ASSERT_GE(x, 0.0) << "a step left undrawn";
  esperarIndependientes(correlacionesVecinas(series, 5));
}
