// Several threads on one table: clones reading, grids writing disjoint
// ranges. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "statespace/estados.h"
#include "tests/statespace/estadosdeprueba.h"

namespace zelbar {
namespace {

struct Consulta {
  TDAofNReal xr;
  TDAofNInt xd;
};

std::vector<Consulta> consultas(unsigned semilla, int n) {
  std::mt19937 gen(semilla);
  std::uniform_real_distribution<NReal> a(-0.5, 2.5), b(9.5, 14.5);
  std::vector<Consulta> c;
  for (int k = 0; k < n; ++k) c.push_back({{a(gen), b(gen)}, {k % 2}});
  return c;
}

// What a simulation asks at each state: values, derivatives and deltas.
std::vector<NReal> responder(TAdminEstados& a, const std::vector<Consulta>& cs) {
  std::vector<NReal> r;
  for (const Consulta& c : cs) {
    a.xr = c.xr;
    a.xd = c.xd;
    for (int32_t k = 1; k < a.nPuntosT; ++k) {
      NReal dInc, dDec;
      r.push_back(a.CF_Interpolado(k));
      a.dCF_Interpolado(0, k, dInc, dDec);
      r.push_back(dInc);
      r.push_back(dDec);
      a.dCF_Interpolado(1, k, dInc, dDec);
      r.push_back(dInc);
      r.push_back(dDec);
      r.push_back(a.deltaCF_DiscretaInterpolado(0, k, 1 - 2 * c.xd[0]));
      r.push_back(a.deltaCF_DosContinuas(0, 1, k, 0.1, -0.2));
    }
  }
  return r;
}

TEST(Hilos, ClonesOnSeveralThreadsAnswerAsOneThread) {
  auto maestro = pruebas::adminDePrueba(6);
  pruebas::llenarAlAzar(*maestro, 21);
  const std::vector<Consulta> cs = consultas(5, 300);
  const std::vector<NReal> esperado = responder(*maestro, cs);

  constexpr int kHilos = 4;
  std::vector<std::unique_ptr<TAdminEstados>> clones;
  for (int h = 0; h < kHilos; ++h) clones.push_back(maestro->Clonar());
  std::vector<std::vector<NReal>> obtenido(kHilos);
  {
    std::vector<std::jthread> hilos;
    for (int h = 0; h < kHilos; ++h)
      hilos.emplace_back([&, h] {
        // Each also clones its own while the others read: cloning reads only.
        auto propio = clones[h]->Clonar();
        obtenido[h] = responder(h % 2 ? *propio : *clones[h], cs);
      });
  }
  for (int h = 0; h < kHilos; ++h) EXPECT_EQ(obtenido[h], esperado) << h;
}

TEST(Hilos, AGridIsClonedWhileItAnswersAnotherThread) {
  auto maestro = pruebas::adminDePrueba(3);
  pruebas::llenarAlAzar(*maestro, 9);
  TConstelacion& g = *maestro->constelacion;
  const std::vector<Consulta> cs = consultas(6, 2000);
  std::vector<NReal> esperado;
  for (const Consulta& c : cs) esperado.push_back(g.CF_Interpolado(2, c.xr, c.xd));
  std::vector<NReal> deClones;
  {
    std::jthread otro([&] {
      for (const Consulta& c : cs) g.CF_Interpolado(2, c.xr, c.xd);
    });
    for (const Consulta& c : cs) deClones.push_back(g.Clonar()->CF_Interpolado(2, c.xr, c.xd));
  }
  EXPECT_EQ(deClones, esperado);
}

// Fills row k over [desde, hasta) with a cost that depends on the star's state.
void llenarRango(TAdminEstados& a, int32_t k, int32_t desde, int32_t hasta) {
  a.constelacion->LimpiarEstrellas(k, desde, hasta - 1);
  a.SetEstrella(desde);
  for (int32_t s = desde; s < hasta; ++s) {
    a.SetXsDesdeEstrella();
    for (int sorteo = 1; sorteo <= 3; ++sorteo)
      a.AcumularCF_Estrella(k, (a.xr[0] * sorteo + a.xr[1] - a.xd[0]) / 3.0 + a.CF_Interpolado(k + 1) * 0.9 / 3.0);
    a.SiguienteEstrella();
  }
}

TEST(Hilos, TwoGridsOnOneTableFillDisjointRangesAsOneThread) {
  auto solo = pruebas::adminDePrueba(6);
  auto maestro = pruebas::adminDePrueba(6);
  pruebas::llenarAlAzar(*solo, 8);
  pruebas::llenarAlAzar(*maestro, 8);
  // The worker's own administrator over the master's table.
  auto trabajador = pruebas::adminDePrueba(6, 24, maestro->constelacion->costoFuturo);
  const int32_t n = maestro->nEstrellas();
  for (int32_t k = 6; k >= 1; --k) {
    llenarRango(*solo, k, 0, n);
    {
      // Row k + 1 is only read, row k written in halves.
      std::jthread a([&] { llenarRango(*maestro, k, 0, n / 2); });
      std::jthread b([&] { llenarRango(*trabajador, k, n / 2, n); });
    }
  }
  EXPECT_EQ(*maestro->constelacion->costoFuturo, *solo->constelacion->costoFuturo);
}

}  // namespace
}  // namespace zelbar
