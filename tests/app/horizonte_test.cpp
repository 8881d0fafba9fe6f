// The deterministic variant of the bundled example (known monthly inflows,
// one chronicle, no draws, the head held by a source) optimised on grids
// from 5 to 160 volume points and simulated, against the optimum of one LP
// over the whole horizon built here from the room's own step data and
// solved by the project's simplex. With the head fixed the horizon is an
// exact LP, so the simulated cost must approach it as the grid is refined;
// the same for two reservoirs in cascade. The bundled example's rows at 160
// points are non-increasing in stored water at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/demandas.h"
#include "actors/gter_basico.h"
#include "actors/hidroconembalse.h"
#include "app/registrodeclases.h"
#include "engine/optimizacion.h"
#include "engine/salasdejuego.h"
#include "model/globs.h"
#include "numerics/simplex.h"
#include "statespace/estados.h"
#include "tests/soporte/carpetatemporal.h"

namespace zelbar {
namespace {

namespace fs = std::filesystem;

std::string leer(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  EXPECT_TRUE(f.good()) << ruta;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string reemplazarTodos(std::string texto, const std::string& de, const std::string& a) {
  size_t n = 0;
  for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + a.size())) {
    texto.replace(p, de.size(), a);
    ++n;
  }
  EXPECT_GT(n, 0u) << de;
  return texto;
}

// What the horizon LP needs of a reservoir in one step.
struct TEmbalsePaso {
  NReal aporte = 0.0;      // Hm3 of own inflow less losses
  NReal potencia = 0.0;    // MW available
  NReal ce = 0.0;          // MWh/m3
  NReal vertidoMax = 0.0;  // Hm3
};

struct TPaso {
  NReal fActPaso = 0.0;
  TDAofNReal horas, demanda;                  // per poste
  std::vector<NReal> termicaPMax, termicaCv;  // per thermal plant
  std::vector<TEmbalsePaso> embalses;         // in the room's order
};

struct TCorrida {
  NReal costoSimulado = 0.0;  // USD
  std::vector<TPaso> pasos;
  std::vector<NReal> X0, Vmin, Vmax, volumenMaximoSimulado;
  std::vector<THidroConEmbalse*> embalses;
  // Per reservoir, those upstream: index and share of their outflow.
  std::vector<std::vector<std::pair<int32_t, NReal>>> aguasArriba;
};

void registrarClases() {
  static const bool hecho = [] {
    static TRegistroDeClases registro(modulosDelPrograma());
    registro.registrarClasesDelPrograma();
    return true;
  }();
  (void)hecho;
}

// Loads the scenario text (written into carpeta), optimises and simulates
// one chronicle, taking every step's data as the room solved it.
TCorrida correr(const std::string& texto, const fs::path& carpeta, const std::string& nombre) {
  registrarClases();
  const fs::path archivo = carpeta / (nombre + ".ese");
  std::ofstream(archivo, std::ios::binary) << texto;
  auto sala = TSalaDeJuego::cargarSala(0, archivo.string(), "__principal__");
  sala->dirResultadosCorrida = (carpeta / ("res_" + nombre)).string() + "/";
  TGlobs& g = *sala->globs_;
  OptimizarSala(*sala, 0, -1, false);
  EXPECT_EQ(g.estado, CES_OPTIMIZACION_TERMINADA);

  TCorrida c;
  std::vector<TGTer_Basico*> termicas;
  TDemanda* demanda = nullptr;
  for (int32_t i = 0; i < sala->gens->Count(); ++i) {
    TCosa* a = sala->gens->getItem(i);
    if (auto* t = dynamic_cast<TGTer_Basico*>(a)) termicas.push_back(t);
    if (auto* e = dynamic_cast<THidroConEmbalse*>(a)) c.embalses.push_back(e);
  }
  demanda = dynamic_cast<TDemanda*>(sala->dems->getItem(0));
  EXPECT_NE(demanda, nullptr);
  const size_t nE = c.embalses.size();
  c.X0.assign(nE, 0.0);
  c.volumenMaximoSimulado.assign(nE, 0.0);
  g.procSimFinPaso = [&](const TGlobs& gl) {
    TPaso p;
    p.fActPaso = gl.fActPaso;
    p.horas = gl.durpos;
    p.demanda = demanda->PD;
    for (const TGTer_Basico* t : termicas) {
      p.termicaPMax.push_back(t->PMáxDisponible);
      p.termicaCv.push_back(t->cv);
    }
    for (size_t e = 0; e < nE; ++e) {
      const THidroConEmbalse& h = *c.embalses[e];
      if (c.pasos.empty()) c.X0[e] = h.X;
      c.volumenMaximoSimulado[e] = std::max(c.volumenMaximoSimulado[e], h.Xs);
      p.embalses.push_back(
          {h.VAportePropio - h.VPerdidas, h.potenciaDisponible, h.ce, gl.segundosDelPaso * h.QMaxVert / 1e6});
    }
    c.pasos.push_back(std::move(p));
  };
  c.costoSimulado = 1e6 * sala->Simular(0, false, 0, 0);  // MUSD
  g.procSimFinPaso = nullptr;
  for (THidroConEmbalse* e : c.embalses) {
    c.Vmin.push_back(e->Vmin);
    c.Vmax.push_back(e->Vmax);
    std::vector<std::pair<int32_t, NReal>> arriba;
    const TFichaHidroConEmbalse& f = *e->fichaActiva;
    for (int32_t k = 0; k < f.centralesAguasArriba->Count(); ++k) {
      const auto* u = dynamic_cast<const TFichaCentralAguasArriba*>(f.centralesAguasArriba->getItem(k));
      for (size_t j = 0; j < nE; ++j)
        if (u && u->central == c.embalses[j]) arriba.emplace_back(static_cast<int32_t>(j), u->coef);
    }
    c.aguasArriba.push_back(arriba);
  }
  c.embalses.clear();  // the room goes with this scope
  return c;
}

// The optimum of the whole horizon: per step and poste the reservoirs'
// powers and the thermals' outputs meet the demand; per step and reservoir
// the volume carries over, fed by the plants upstream; the discounted
// thermal cost is minimised. Volumes stay within [Vmin, Vmax].
NReal optimoDelHorizonte(const TCorrida& c) {
  const int32_t T = static_cast<int32_t>(c.pasos.size());
  const int32_t N = static_cast<int32_t>(c.pasos[0].horas.size());
  const int32_t nT = static_cast<int32_t>(c.pasos[0].termicaPMax.size());
  const int32_t nE = static_cast<int32_t>(c.X0.size());
  // Columns of step t: per reservoir N powers, a spill and the end volume;
  // then N x nT thermal outputs.
  const int32_t porEmbalse = N + 2;
  const int32_t porPaso = nE * porEmbalse + N * nT;
  const int32_t filasPorPaso = N + nE;
  TSimplex s(T * filasPorPaso + 1, T * porPaso + 1);
  const int32_t fObj = T * filasPorPaso + 1, cCte = T * porPaso + 1;
  auto colP = [&](int32_t t, int32_t e, int32_t j) { return t * porPaso + e * porEmbalse + j + 1; };
  auto colV = [&](int32_t t, int32_t e) { return t * porPaso + e * porEmbalse + N + 1; };
  auto colX = [&](int32_t t, int32_t e) { return t * porPaso + e * porEmbalse + N + 2; };
  auto colG = [&](int32_t t, int32_t j, int32_t k) { return t * porPaso + nE * porEmbalse + j * nT + k + 1; };
  NReal descuento = 1.0;
  for (int32_t t = 0; t < T; ++t) {
    const TPaso& p = c.pasos[static_cast<size_t>(t)];
    for (int32_t j = 0; j < N; ++j) {
      const int32_t fila = t * filasPorPaso + j + 1;
      for (int32_t e = 0; e < nE; ++e) s.setElem(fila, colP(t, e, j), 1.0);
      for (int32_t k = 0; k < nT; ++k) {
        s.setElem(fila, colG(t, j, k), 1.0);
        s.setElem(fObj, colG(t, j, k), -descuento * p.horas[j] * p.termicaCv[k]);
      }
      s.setElem(fila, cCte, -p.demanda[j]);
      s.set_restriccionIgualdad(fila);
    }
    for (int32_t e = 0; e < nE; ++e) {
      const TEmbalsePaso& d = p.embalses[static_cast<size_t>(e)];
      const int32_t fila = t * filasPorPaso + N + e + 1;
      auto erogado = [&](int32_t deE, NReal coef) {
        const TEmbalsePaso& de = p.embalses[static_cast<size_t>(deE)];
        for (int32_t j = 0; j < N; ++j) s.acumElem(fila, colP(t, deE, j), coef * p.horas[j] / (1e6 * de.ce));
        s.acumElem(fila, colV(t, deE), coef);
      };
      erogado(e, -1.0);
      for (const auto& [u, coef] : c.aguasArriba[static_cast<size_t>(e)]) erogado(u, coef);
      s.setElem(fila, colX(t, e), -1.0);
      if (t == 0)
        s.setElem(fila, cCte, c.X0[static_cast<size_t>(e)] + d.aporte);
      else {
        s.setElem(fila, colX(t - 1, e), 1.0);
        s.setElem(fila, cCte, d.aporte);
      }
      s.set_restriccionIgualdad(fila);
    }
    descuento *= p.fActPaso;
  }
  for (int32_t t = 0; t < T; ++t) {
    const TPaso& p = c.pasos[static_cast<size_t>(t)];
    for (int32_t e = 0; e < nE; ++e) {
      const TEmbalsePaso& d = p.embalses[static_cast<size_t>(e)];
      for (int32_t j = 0; j < N; ++j) s.set_cotaSup(colP(t, e, j), d.potencia);
      s.set_cotaSup(colV(t, e), d.vertidoMax);
      s.set_cotaInf(colX(t, e), c.Vmin[static_cast<size_t>(e)]);
      s.set_cotaSup(colX(t, e), c.Vmax[static_cast<size_t>(e)]);
    }
    for (int32_t j = 0; j < N; ++j)
      for (int32_t k = 0; k < nT; ++k) s.set_cotaSup(colG(t, j, k), p.termicaPMax[static_cast<size_t>(k)]);
  }
  EXPECT_EQ(s.resolver(), TCodigoSimplex::Optimo) << s.mensajeDeError;
  return -s.valorObjetivo();
}

struct TBrecha {
  int32_t puntos;
  NReal brecha;  // (simulated - optimum) / optimum
};

std::vector<TBrecha> brechas(const std::string& base, const std::vector<int32_t>& rejillas, const char* nombre) {
  pruebas::CarpetaTemporal tmp;
  std::vector<TBrecha> r;
  for (int32_t n : rejillas) {
    SCOPED_TRACE(n);
    const TCorrida c = correr(reemplazarTodos(base, "NDisc= 20;", "NDisc= " + std::to_string(n) + ";"), tmp.ruta,
                              std::string(nombre) + std::to_string(n));
    // Never full: above Vmax the step problem would hold water the horizon
    // LP cannot, and the two would not be the same system.
    for (size_t e = 0; e < c.Vmax.size(); ++e) EXPECT_LT(c.volumenMaximoSimulado[e], c.Vmax[e]);
    const NReal optimo = optimoDelHorizonte(c);
    r.push_back({n, (c.costoSimulado - optimo) / optimo});
    EXPECT_GE(r.back().brecha, -1e-9) << "a policy beat the optimum";
  }
  return r;
}

std::string escenario(const char* archivo) { return leer(std::string(ZELBAR_TEST_DATA) + "/engine/" + archivo); }

TEST(Horizonte, UnLagoSeAcercaAlOptimoAlRefinarLaRejilla) {
  const std::vector<TBrecha> r = brechas(escenario("lago_determinista.ese"), {5, 10, 20, 40, 80, 160}, "lago");
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(r[i].puntos);
    std::cout << "Horizonte: " << r[i].puntos << " puntos, brecha " << r[i].brecha * 100 << " %\n";
    if (i > 0) {
      EXPECT_LE(r[i].brecha, r[i - 1].brecha + 1e-6);
    }
    EXPECT_LE(r[i].brecha, r[i].puntos >= 80 ? 0.001 : r[i].puntos >= 20 ? 0.003 : 1.0);
  }
}

// Each reservoir values its end volume along its own axis, the other at
// its exported volume: a separable view of the multilinear grid, which the
// refinement must still not make worse.
TEST(Horizonte, DosLagosEnCascadaNoEmpeoranAlRefinarLaRejilla) {
  const std::vector<TBrecha> r = brechas(escenario("cascada_determinista.ese"), {5, 10, 20, 30}, "cascada");
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(r[i].puntos);
    std::cout << "Horizonte en cascada: " << r[i].puntos << " puntos, brecha " << r[i].brecha * 100 << " %\n";
    if (i > 0) {
      EXPECT_LE(r[i].brecha, r[i - 1].brecha + 1e-6);
    }
  }
}

// With draws the rows are averages over the sampled inflows: still, more
// water stored never costs more at any step.
TEST(Horizonte, LasFilasDelEjemploNoCrecenConElAguaEmbalsada) {
  registrarClases();
  pruebas::CarpetaTemporal tmp;
  const std::string texto = reemplazarTodos(leer(std::string(ZELBAR_TEST_DATA) + "/../../examples/hidrotermico.ese"),
                                            "NDisc= 20;", "NDisc= 160;");
  const fs::path archivo = tmp.ruta / "hidrotermico.ese";
  std::ofstream(archivo, std::ios::binary) << texto;
  auto sala = TSalaDeJuego::cargarSala(0, archivo.string(), "__principal__");
  sala->dirResultadosCorrida = (tmp.ruta / "res").string() + "/";
  OptimizarSala(*sala, 0, -1, false);
  const TAdminEstados& cf = *sala->globs_->adminEstados;
  ASSERT_EQ(cf.constelacion->nEstrellas, 160);
  const TMatOfNReal& tabla = *cf.constelacion->costoFuturo;
  int32_t subidas = 0;
  for (int32_t k = 1; k < cf.nPuntosT; ++k) {
    const TDAofNReal& fila = tabla[static_cast<size_t>(k)];
    for (size_t s = 1; s < fila.size(); ++s)
      if (fila[s] > fila[s - 1] + 1e-9 * std::fabs(fila[s - 1])) {
        if (++subidas <= 5)
          ADD_FAILURE() << "fila " << k << ", estrella " << s << ": " << fila[s - 1] << " -> " << fila[s];
      }
  }
  EXPECT_EQ(subidas, 0);
}

}  // namespace
}  // namespace zelbar
