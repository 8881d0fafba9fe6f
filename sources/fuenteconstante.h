// A source whose terminal holds the value of its card in force, written once
// per card and chronicle.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteConstante : public TFichaLPD {
 public:
  NReal valor = 0.0;

  TFichaFuenteConstante() = default;
  TFichaFuenteConstante(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal valor);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteConstante : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteConstante* fichaActiva = nullptr;  // in lpd

  TFuenteConstante() = default;
  TFuenteConstante(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteConstante"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override { Sortear(b); }
};

namespace ufuenteconstante {
// Registers TFuenteConstante and TFichaFuenteConstante.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteconstante

}  // namespace zelbar
