// Elements of the load-flow network: the base TActorFlucar and the shapes the
// RAW records take (a record without buses, a bus, and elements on one, two
// or three buses). Elements name their buses by number; binding finds the bus
// objects, following merged buses to the bus that stands for them, and
// overwrites the element's number with that bus's.
//
// Bus model types (`tipo`) differ in number from the RAW IDE codes:
//   tipo 1 slack (IDE 3), 2 PQ (IDE 1), 3 PV (IDE 2), 4 isolated (IDE 4).
#pragma once

#include <cstdint>
#include <string>

#include "numerics/xmatdefs.h"

namespace zelbar {

class TSalaFlucar;

enum class TTipoBarra : int32_t { Slack = 1, PQ = 2, PV = 3, Aislada = 4 };

class TActorFlucar {
 public:
  explicit TActorFlucar(TSalaFlucar& sala) : sala(&sala) {}
  virtual ~TActorFlucar() = default;
  TActorFlucar(const TActorFlucar&) = delete;
  TActorFlucar& operator=(const TActorFlucar&) = delete;

  TSalaFlucar* sala;  // not owned

  virtual void enlazarBarras() {}
  virtual void cargue_MY() {}
  virtual bool activo() const { return false; }
  virtual std::string nombre() const { return "ANONIMO"; }
  virtual const char* ClassName() const = 0;
};

// A record without buses.
class TActorDato : public TActorFlucar {
 public:
  using TActorFlucar::TActorFlucar;
};

class TBarra : public TActorFlucar {
 public:
  using TActorFlucar::TActorFlucar;

  TTipoBarra tipo = TTipoBarra::PQ;
  int32_t I = 0;
  bool fusionada = false;  // merged into bus `principal`
  int32_t principal = -1;
  bool esPrincipal = false;  // another bus is merged into this one
  // Specified net injection (MW, Mvar) and the limits of its reactive part,
  // sums built by the stamps of every set-up.
  NReal P = 0, Q = 0, Qmin = 0, Qmax = 0;
  int32_t N = -1;  // position among the numbered buses; −1 when not numbered

  bool activo() const override { return tipo != TTipoBarra::Aislada && !fusionada; }
  std::string nombre() const override { return std::to_string(I); }
  int32_t ecuacion() const { return N + 1; }
};

class TActorMonoBarra : public TActorFlucar {
 public:
  using TActorFlucar::TActorFlucar;

  int32_t I = 0;
  TBarra* barra = nullptr;

  void enlazarBarras() override;
  bool activo() const override { return barra != nullptr && barra->activo(); }
  std::string nombre() const override { return std::to_string(I); }
};

class TActorBiBarra : public TActorFlucar {
 public:
  using TActorFlucar::TActorFlucar;

  int32_t I = 0, J = 0;
  TBarra* barraA = nullptr;
  TBarra* barraB = nullptr;

  void enlazarBarras() override;
  bool activo() const override {
    return barraA != nullptr && barraB != nullptr && barraA->activo() && barraB->activo();
  }
};

class TActorTriBarra : public TActorFlucar {
 public:
  using TActorFlucar::TActorFlucar;

  int32_t I = 0, J = 0, K = 0;
  TBarra* barraA = nullptr;
  TBarra* barraB = nullptr;
  TBarra* barraC = nullptr;  // nullptr when K = 0

  void enlazarBarras() override;
  bool activo() const override {
    return barraA != nullptr && barraB != nullptr && barraA->activo() && barraB->activo() &&
           (K == 0 || (barraC != nullptr && barraC->activo()));
  }
};

}  // namespace zelbar
