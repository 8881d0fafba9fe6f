// A source drawing uniformly between the minimum and maximum of its card.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "numerics/fddp.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteUniforme : public TFichaLPD {
 public:
  NReal minimo = 0.0;
  NReal maximo = 0.0;

  TFichaFuenteUniforme() = default;
  TFichaFuenteUniforme(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal minimo,
                       NReal maximo);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteUniforme : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteUniforme* fichaActiva = nullptr;  // in lpd
  // Draws from the source's own generator; made at preparation.
  std::unique_ptr<Tf_ddpUniformeRand3> distribucion;

  TFuenteUniforme() = default;
  TFuenteUniforme(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteUniforme"; }
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override;
};

namespace ufuenteuniforme {
// Registers TFuenteUniforme and TFichaFuenteUniforme.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteuniforme

}  // namespace zelbar
