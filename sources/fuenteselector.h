// A source whose terminal is terminal C of another source when terminal A is
// greater than terminal B, and terminal D otherwise; computed in the output
// step only (its draws write 0).
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteSelector : public TFichaLPD {
 public:
  TFuenteAleatoria* fuenteA = nullptr;  // not owned
  TFuenteAleatoria* fuenteB = nullptr;
  TFuenteAleatoria* fuenteC = nullptr;
  TFuenteAleatoria* fuenteD = nullptr;
  std::string borneA, borneB, borneC, borneD;

  TFichaFuenteSelector() = default;
  TFichaFuenteSelector(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad)
      : TFichaLPD(capa, fecha, std::move(periodicidad)) {}

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteSelector : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteSelector* fichaActiva = nullptr;  // in lpd
  int32_t iA = -1, iB = -1, iC = -1, iD = -1;   // resolved at each card change

  TFuenteSelector() = default;
  TFuenteSelector(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteSelector"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override { b[0] = 0.0; }
  void ValorEsperado(TDAofNReal& b) override { b[0] = 0.0; }
  void CalcularSalidasDelPaso() override;
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;
};

namespace ufuenteselector {
// Registers TFuenteSelector and TFichaFuenteSelector.
void registrarClases();
void finalizarClases();
}  // namespace ufuenteselector

}  // namespace zelbar
