// A source whose terminal bounds a terminal of another source by valorBase:
// max(valorBase, x) when esMaximo, min(valorBase, x) otherwise; computed in
// the output step only (its draws write 0).
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteMaxMin : public TFichaLPD {
 public:
  NReal valorBase = 0.0;
  bool esMaximo = false;
  TFuenteAleatoria* fuente = nullptr;  // not owned
  std::string borne;

  TFichaFuenteMaxMin() = default;
  TFichaFuenteMaxMin(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal valorBase,
                     bool esMaximo, TFuenteAleatoria* fuente, const std::string& borne);

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteMaxMin : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteMaxMin* fichaActiva = nullptr;  // in lpd
  int32_t i = -1;                             // resolved at each card change

  TFuenteMaxMin() = default;
  TFuenteMaxMin(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteMaxMin"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override { b[0] = 0.0; }
  void ValorEsperado(TDAofNReal& b) override { b[0] = 0.0; }
  void CalcularSalidasDelPaso() override;
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;
};

namespace ufuentemaxmin {
// Registers TFuenteMaxMin and TFichaFuenteMaxMin.
void registrarClases();
void finalizarClases();
}  // namespace ufuentemaxmin

}  // namespace zelbar
