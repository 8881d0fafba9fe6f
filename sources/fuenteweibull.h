// A source drawing from a Weibull distribution of the mean and shape of its
// card.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "numerics/fddp.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteWeibull : public TFichaLPD {
 public:
  NReal valorEsperado = 0.0;
  NReal constanteK = 0.0;  // shape

  TFichaFuenteWeibull() = default;
  TFichaFuenteWeibull(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                      NReal valorEsperado, NReal constanteK);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteWeibull : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteWeibull* fichaActiva = nullptr;  // in lpd
  // Mean 1 and shape 1 until a card sets its parameters.
  std::unique_ptr<Tf_ddp_Weibull> distribucion;

  TFuenteWeibull() = default;
  TFuenteWeibull(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteWeibull"; }
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  // Sets the distribution from the card: a shape that is not positive raises
  // naming the source.
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override;
};

namespace ufuenteweibull {
// Registers TFuenteWeibull and TFichaFuenteWeibull.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteweibull

}  // namespace zelbar
