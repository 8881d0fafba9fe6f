// The generator bases and the room's list of generators. So far they carry
// what the room calls on them and what it tells them apart by; the emission,
// investment, hourly and water-balance data join them with the plants.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "actors/actores.h"
#include "actors/actornodal.h"

namespace zelbar {

class TSimplex;

class TGenerador : public TActorUniNodal {
 public:
  static constexpr const char* kNombreClase = "TGenerador";
  // The room asks CalcularGradienteDeInversion after each simulated step of
  // the generators that set it.
  bool flg_CalcularGradienteDeInversion = false;

  using TActorUniNodal::TActorUniNodal;

  virtual void CalcularGradienteDeInversion();  // abstract so far
};

// Thermal plants.
class TGTer : public TGenerador {
 public:
  using TGenerador::TGenerador;

  // Header cells of line kLinea (0, 1, 2) and the step's cells of the
  // firm-power files.
  virtual void EscribirEncabezadoPFirme(std::ostream& f, int32_t kLinea) const;  // abstract
  virtual void EscribirPFirme(std::ostream& f) const;                            // abstract
};

// Hydro plants.
class TGeneradorHidraulico : public TGenerador {
 public:
  using TGenerador::TGenerador;

  // Called on every hydro plant after all actors loaded the step problem and
  // before the bounds: the outflows of the plants upstream.
  virtual void CargarAportesDeCentralesAguasArriba(TSimplex& spx, int32_t index);  // abstract
};

// The room's list of generators (key "gens").
using TListGenerador = TListaTipada<TGenerador>;

namespace ugeneradores {
// Registers TListGenerador; the bases are never read by themselves.
void registrarClases();
void finalizarClases();
}  // namespace ugeneradores

}  // namespace zelbar
