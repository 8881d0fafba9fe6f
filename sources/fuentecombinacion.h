// A source whose terminals are a·A + b·B of two terminals of other sources:
// the draw writes terminal 0, the output step every terminal.
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteCombinacion : public TFichaLPD {
 public:
  NReal a = 0.0;
  NReal b = 0.0;
  TFuenteAleatoria* fuenteA = nullptr;  // not owned
  TFuenteAleatoria* fuenteB = nullptr;
  std::string borneA;
  std::string borneB;

  TFichaFuenteCombinacion() = default;
  TFichaFuenteCombinacion(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal a,
                          TFuenteAleatoria* fuenteA, const std::string& borneA, NReal b, TFuenteAleatoria* fuenteB,
                          const std::string& borneB);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteCombinacion : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteCombinacion* fichaActiva = nullptr;  // in lpd
  int32_t iA = -1, iB = -1;                        // resolved at each card change

  TFuenteCombinacion() = default;
  TFuenteCombinacion(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteCombinacion"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override;
  void ValorEsperado(TDAofNReal& b) override { Sortear(b); }
  void CalcularSalidasDelPaso() override;
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;

 private:
  NReal valor() const;
};

namespace ufuentecombinacion {
// Registers TFuenteCombinacion and TFichaFuenteCombinacion.
void registrarClases();
void finalizarClases();
}  // namespace ufuentecombinacion

}  // namespace zelbar
