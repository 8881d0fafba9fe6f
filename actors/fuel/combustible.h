// A fuel, held in the room's list "Combustibles" (not an actor): its density
// and heating values on dated cards, and the conversions the fuel network
// works with.
//
// Units. Every fuel flow is m3/s averaged over a poste; PCI_MW_por_m3s is the
// heat (lower heating value) carried by 1 m3/s, so a price in USD/MWh times
// it is a price in USD per hour of 1 m3/s ("USD/Q1h"). Prices come in one of
// five unit texts, compared exactly (case included):
//   "USD/MBTU"  x kMBTU_por_MWh
//   "USD/m3"    / (ro x PCS x kMWh_por_J)
//   "USD/Ton"   / (1000 x PCS x kMWh_por_J)
//   "USD/kg"    / (PCS x kMWh_por_J)
//   "USD/MWh"   as it is
// then x PCS / PCI when the price refers to the upper heating value (aPCS).
// Volume and mass prices pass through the upper heating value, so without
// aPCS they stay per MWh of upper heating value. Any other text is refused.
//
// The factors follow the card updater (cambioFichaPD); nCambiosDeFicha
// counts their changes, so an actor that derived a value from them can see
// that it must derive it again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "model/fichaslpd.h"
#include "model/participemercado.h"

namespace zelbar {

// MBTU in one MWh.
inline constexpr NReal kMBTU_por_MWh = 3.4121416331279419204;
// MWh in one joule (1 / 3.6e9).
inline constexpr NReal kMWh_por_J = 2.7777777777777777e-10;
// Joules in one MBTU.
inline constexpr NReal kJ_por_MBTU = 1055.05585262e6;

class TFichaCombustible : public TFichaLPD {
 public:
  NReal ro = 0.0;   // kg/m3
  NReal PCI = 0.0;  // J/kg, lower heating value
  NReal PCS = 0.0;  // J/kg, upper heating value

  TFichaCombustible() = default;
  TFichaCombustible(int32_t capa, const TFecha& fecha, std::unique_ptr<TPeriodicidad> periodicidad, NReal ro, NReal PCI,
                    NReal PCS);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  void escribirCeldas(std::ostream& f) const override;

 private:
  NReal densidadV0_ = 0.0;  // "densidad", files before 114
};

class TCombustible : public TCosaParticipeDeMercado {
 public:
  TFichaCombustible* fichaActiva = nullptr;  // in lpd
  NReal PCI_J_m3 = 0.0;                      // J/m3
  NReal PCI_MWh_m3 = 0.0;                    // MWh/m3
  NReal PCI_MW_por_m3s = 0.0;                // MW per m3/s
  int64_t nCambiosDeFicha = 0;               // runs of cambioFichaPD

  TCombustible();  // reading
  TCombustible(int32_t capa, const std::string& nombre);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  // A fuel is no actor: it filters its own cards by layer.
  void FiltrarPorCapas(const TDAofNInt& capasActivas) override;
  void cambioFichaPD() override;
  // Expands the cards, binds them to the card updater and activates the
  // first one, so the factors are defined before the first step.
  void PrepararFichas(TCatalogo* catalogo) override;

  // valor in the unit text unidad, to USD/MWh with the active card.
  NReal precioA_USD_MWh(const std::string& unidad, bool aPCS, NReal valor) const;
  // True for one of the five unit texts.
  static bool unidadDePrecioValida(const std::string& unidad);
  // The card in force; raises naming the fuel and the caller when none is.
  const TFichaCombustible& ficha(const char* operacion) const;
};

namespace ucombustible {
// Registers TCombustible and TFichaCombustible.
void registrarClases();
void finalizarClases();
}  // namespace ucombustible

}  // namespace zelbar
