// A source whose terminal is the number of whole hours from its card's
// fechaInicial to the start of the current step.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteTiempo : public TFichaLPD {
 public:
  TFecha fechaInicial;

  TFichaFuenteTiempo() = default;
  TFichaFuenteTiempo(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                     const TFecha& fechaInicial);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteTiempo : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteTiempo* fichaActiva = nullptr;  // in lpd

  TFuenteTiempo() = default;
  TFuenteTiempo(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteTiempo"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override { Sortear(b); }
};

namespace ufuentetiempo {
// Registers TFuenteTiempo and TFichaFuenteTiempo.
void registrarClases();
void finalizarClases();
}  // namespace ufuentetiempo

}  // namespace zelbar
