// A source whose terminal is the product of two terminals of other sources.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteProducto : public TFichaLPD {
 public:
  TFuenteAleatoria* fuenteA = nullptr;  // not owned
  TFuenteAleatoria* fuenteB = nullptr;
  std::string borneA;
  std::string borneB;

  TFichaFuenteProducto() = default;
  TFichaFuenteProducto(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad,
                       TFuenteAleatoria* fuenteA, const std::string& borneA, TFuenteAleatoria* fuenteB,
                       const std::string& borneB);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteProducto : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteProducto* fichaActiva = nullptr;  // in lpd
  int32_t iA = -1, iB = -1;                     // resolved at each card change

  TFuenteProducto() = default;
  TFuenteProducto(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteProducto"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  // Resolves the card's terminals; a missing one raises naming this source.
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override { Sortear(b); }
  void CalcularSalidasDelPaso() override { Sortear(bornera); }
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;
};

namespace ufuenteproducto {
// Registers TFuenteProducto and TFichaFuenteProducto.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteproducto

}  // namespace zelbar
