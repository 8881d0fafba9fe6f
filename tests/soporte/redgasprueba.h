// A fuel network for step tests and benchmarks: a fuel demand of fixed
// flow, and a ring of gas nodes with supplies, pipelines both ways and
// demands, on the real fuel-network actors. Header only, through
// pruebas_soporte_sala.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "actors/fuel/arcocombustible.h"
#include "actors/fuel/combustible.h"
#include "actors/fuel/demandacombustible.h"
#include "actors/fuel/nodocombustible.h"
#include "actors/fuel/tsumcomb.h"
#include "engine/salasdejuego.h"
#include "tests/soporte/despachoprueba.h"

namespace zelbar::prueba {

// Withdraws QFija m3/s in every hour of the step.
class TDemandaCombustibleFija : public TDemandaCombustible {
 public:
  NReal QFija = 0.0;
  TDemandaCombustibleFija(const std::string& nombre, TNodoCombustible* nodo, NReal QFija_, TDAofNReal profundidad = {},
                          TDAofNReal costo = {})
      : TDemandaCombustible(0, nombre, TFecha(0.0), TFecha(0.0), TActor::crearLpdUnidadesPorDefecto(1), nodo,
                            std::move(profundidad), std::move(costo)),
        QFija(QFija_) {}
  void InicioDelPaso() override { std::fill(CaudalHorario.begin(), CaudalHorario.end(), QFija); }
};

// nNodos gas nodes on one fuel (ro 0.8, PCI 5e7, PCS 5.5e7) in a ring, with
// pipelines both ways between neighbours (2 % losses, a small toll, 6 m3/s);
// a supply at every other node, of sizes and prices that differ, and at
// each node a demand with two failure steps, so that pipelines carry gas.
inline void armarRedDeGas(TSalaDeJuego& s, int32_t nNodos) {
  const TFecha desde(0.0);
  auto gas = std::make_unique<TCombustible>(0, "Gas");
  gas->lpd->Add(std::make_unique<TFichaCombustible>(0, desde, nullptr, 0.8, 5e7, 5.5e7));
  TCombustible* k = gas.get();
  s.Combustibles->Add(std::move(gas));
  auto unidades = [] { return TActor::crearLpdUnidadesPorDefecto(1); };
  std::vector<TNodoCombustible*> n;
  for (int32_t i = 0; i < nNodos; ++i) {
    auto nodo = std::make_unique<TNodoCombustible>(0, "NG" + std::to_string(i), desde, desde, unidades(), k);
    n.push_back(nodo.get());
    s.sums->Add(std::move(nodo));
  }
  for (int32_t i = 0; i < nNodos; ++i) {
    const std::string c = std::to_string(i);
    if (i % 2 == 0) {
      auto sum = std::make_unique<TSuministroSimpleCombustible>(0, "SG" + c, desde, desde, unidades(), n[i]);
      sum->lpd->Add(std::make_unique<TFichaSuministroSimpleCombustible>(0, desde, nullptr, 8.0 + 2 * i, 6.0 + i,
                                                                        "USD/MBTU", true, 1.0, 0.0));
      s.sums->Add(std::move(sum));
    }
    s.sums->Add(std::make_unique<TDemandaCombustibleFija>("DG" + c, n[i], 3.0 + 0.5 * (i % 3), TDAofNReal{0.2, 0.8},
                                                          TDAofNReal{150.0, 600.0}));
    TNodoCombustible* sig = n[static_cast<size_t>((i + 1) % nNodos)];
    for (auto [a, b, signo] : {std::tuple{n[i], sig, "+"}, std::tuple{sig, n[i], "-"}}) {
      auto g = std::make_unique<TArcoCombustible>(0, "LG" + c + signo, desde, desde, unidades(), a, b);
      g->lpd->Add(std::make_unique<TFichaArcoCombustible>(0, desde, nullptr, TDAofNReal{0.98}, TDAofNReal{0.2},
                                                          TDAofNReal{6.0}, 1.0, 0.0));
      s.sums->Add(std::move(g));
    }
  }
  for (int32_t i = 0; i < s.sums->Count(); ++i)
    if (auto* a = dynamic_cast<TActor*>(s.sums->getItem(i))) conFichasPorDefecto(*a);
}

}  // namespace zelbar::prueba
