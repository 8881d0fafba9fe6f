// A source drawing valorEsperado + varianza·z, z standard normal. The key
// `varianza` scales z directly (it acts as a standard deviation): scenario
// files rely on it.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "numerics/fddp.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteGaussiana : public TFichaLPD {
 public:
  NReal valorEsperado = 0.0;
  NReal varianza = 0.0;

  TFichaFuenteGaussiana() = default;
  TFichaFuenteGaussiana(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                        NReal valorEsperado, NReal varianza);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteGaussiana : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteGaussiana* fichaActiva = nullptr;  // in lpd
  std::unique_ptr<Tf_ddp_GaussianaNormal> distribucion;

  TFuenteGaussiana() = default;
  TFuenteGaussiana(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteGaussiana"; }
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override;
};

namespace ufuentegaussiana {
// Registers TFuenteGaussiana and TFichaFuenteGaussiana.
void registrarClases();
void finalizarClases();
}  // namespace ufuentegaussiana

}  // namespace zelbar
