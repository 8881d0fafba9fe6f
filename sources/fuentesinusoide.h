// A source whose terminal is parametroA·cos(parametroW·x − parametroPhi)
// (sin when not esCoseno) of a terminal x of another source, angles in
// radians; computed in the output step only (its draws write 0).
#pragma once

#include <memory>
#include <string>

#include "model/fichaslpd.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TFichaFuenteSinusoide : public TFichaLPD {
 public:
  NReal parametroA = 0.0;
  NReal parametroW = 0.0;
  NReal parametroPhi = 0.0;
  bool esCoseno = false;
  TFuenteAleatoria* fuente = nullptr;  // not owned
  std::string borne;

  TFichaFuenteSinusoide() = default;
  TFichaFuenteSinusoide(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad)
      : TFichaLPD(capa, fecha, std::move(periodicidad)) {}

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;
};

class TFuenteSinusoide : public TFuenteAleatoriaConFichas {
 public:
  TFichaFuenteSinusoide* fichaActiva = nullptr;  // in lpd
  int32_t i = -1;                                // resolved at each card change

  TFuenteSinusoide() = default;
  TFuenteSinusoide(int32_t capa, std::string nombre, int32_t durPasoDeSorteoEnHoras = 0);

  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaFuenteSinusoide"; }
  void PrepararFichas(TCatalogo* catalogo) override;
  void cambioFichaPD() override;
  void Sortear(TDAofNReal& b) override { b[0] = 0.0; }
  void ValorEsperado(TDAofNReal& b) override { b[0] = 0.0; }
  void CalcularSalidasDelPaso() override;
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;
};

namespace ufuentesinusoide {
// Registers TFuenteSinusoide and TFichaFuenteSinusoide.
void registrarClases();
void finalizarClases();
}  // namespace ufuentesinusoide

}  // namespace zelbar
