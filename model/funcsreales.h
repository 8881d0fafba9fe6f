// Real functions of one or two real variables as persistent things: power
// curves sampled on equally spaced points, the wrappers that actors register
// on a source terminal (scaling, a monthly multiplier, a wind-direction
// sector, writing each value into the actor's hourly buffer), the
// photovoltaic farm model and the identity.
//
// The wrappers read the actor's variables (buffer, index, selector, card in
// force) at every evaluation, through references that stay valid when the
// actor resizes its arrays; an index outside its array is an error naming
// the function, never a write out of bounds.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/cosa.h"
#include "numerics/matreal.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

class TGlobs;

class TFRenR : public TCosa {
 public:
  TFRenR() = default;
  explicit TFRenR(int32_t capa_) : TCosa(capa_) {}
  virtual NReal f(NReal x) = 0;
};

class TFR2enR : public TCosa {
 public:
  TFR2enR() = default;
  explicit TFR2enR(int32_t capa_) : TCosa(capa_) {}
  virtual NReal f(NReal x, NReal y) = 0;
};

// Samples vector[1..n] at xmin, xmin + paso, ..., xmax.
class TFVectR : public TFRenR {
 public:
  NReal xmin = 0.0;
  NReal xmax = 0.0;
  std::unique_ptr<TVectR> vector;
  NReal paso = 0.0;

  TFVectR() = default;
  TFVectR(int32_t capa_, const TDAofNReal& valores, NReal xmin_, NReal xmax_);

  void Rec(TCosa_RecLnk& r) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::unique_ptr<TCosa> Clonar(TCatalogo* catalogo, int32_t idHilo) const override;

  void calcularPaso();
  // Linear interpolation, clamped to the end samples. No samples give 0; a
  // single sample is the value everywhere.
  NReal f(NReal x) override;
};

// A reference to an integer variable of any integral type, read at every
// call: the owner keeps the variable's own type, the function sees its
// current value.
class TRefEntero {
 public:
  template <std::integral T>
  TRefEntero(const T& v)  // NOLINT: implicit by design
      : p_(&v), leer_([](const void* p) -> int64_t { return static_cast<int64_t>(*static_cast<const T*>(p)); }) {}
  template <std::integral T>
  TRefEntero(const T&&) = delete;  // a temporary would dangle
  int64_t operator()() const { return leer_(p_); }

 private:
  const void* p_;
  int64_t (*leer_)(const void*);
};

// g(k·x). Read from a scenario it has no wrapped function: evaluating it is
// an error.
class TFf_xmult : public TFRenR {
 public:
  TFRenR* g = nullptr;  // not owned
  NReal k = 1.0;

  TFf_xmult() = default;
  NReal f(NReal x) override;
};

// g(k·x), also stored in buffer[indice].
class TFf_xmult_Buffer : public TFRenR {
 public:
  TFf_xmult_Buffer(int32_t capa_, TFRenR* g_, NReal k_, TDAofNReal& buffer_, TRefEntero indice_);
  NReal f(NReal x) override;

  TFRenR* g;  // not owned
  NReal k;

 private:
  TDAofNReal* buffer;
  TRefEntero indice;
};

// factor · g(x · multiplicadores[selector − 1]), also stored in
// buffer[indice]; the selector counts from 1.
class TFf_xmult_conSelectorYBuffer : public TFRenR {
 public:
  TFf_xmult_conSelectorYBuffer(int32_t capa_, TFRenR* g_, const TDAofNReal& multiplicadores_, TRefEntero selector_,
                               NReal factor_, TDAofNReal& buffer_, TRefEntero indice_);
  NReal f(NReal x) override;

  TFRenR* g;  // not owned
  TDAofNReal multiplicadores;
  NReal factor;

 private:
  TRefEntero selector;
  TDAofNReal* buffer;
  TRefEntero indice;
};

// Wind given by its components: the speed goes through the power curve of
// the direction sector it blows in, sector 0 being north and the sectors
// running clockwise.
class TFf_xmult_ConSelectorYBuffer_vxy : public TFR2enR {
 public:
  // One function and one multiplier per sector; the functions stay the
  // owner's.
  TFf_xmult_ConSelectorYBuffer_vxy(int32_t capa_, std::vector<TFVectR*> funciones_, const TDAofNReal& multiplicadores_,
                                   TRefEntero selector_, NReal factor_, TDAofNReal& buffer_, TRefEntero indice_);
  NReal f(NReal vx, NReal vy) override;
  int32_t sector(NReal vx, NReal vy) const;

  std::vector<TFVectR*> funciones;
  TDAofNReal multiplicadores;
  NReal factor;

 private:
  TRefEntero selector;  // kept for the owner; the evaluation does not use it
  TDAofNReal* buffer;
  TRefEntero indice;
};

// What the photovoltaic model needs of the plant's card in force; the card
// class of the actors implements it. Angles in degrees, power in the card's
// units.
class TInterfazFichaSolarPV {
 public:
  virtual ~TInterfazFichaSolarPV() = default;
  virtual NReal latitud() const = 0;
  virtual NReal longitud() const = 0;
  virtual NReal inclinacion() const = 0;
  virtual NReal azimut() const = 0;
  virtual NReal reflexion_suelo() const = 0;
  virtual NReal PMax_Inversor() const = 0;
  // Power per unit of plane-of-array irradiance (per kW/m²).
  virtual NReal potenciaPorIrradiancia() const = 0;
  // The card keeps the last power computed for it.
  virtual void setPotenciaCalculada(NReal p) = 0;
};

// Power of a photovoltaic unit for a clearness index kt at the room's current
// hour and day: sun position by Spencer's series, diffuse fraction by Erbs,
// tilted irradiance by Hay-Davies with isotropic ground reflection.
class TFRenR_GranjaSolar : public TFRenR {
 public:
  // The card in force at the moment of the call (null when there is none).
  using TFichaEnVigor = std::function<TInterfazFichaSolarPV*()>;

  TFRenR_GranjaSolar(int32_t capa_, TFichaEnVigor ficha_, std::string nombre_, const TGlobs* globs_);

  NReal f(NReal kt) override;
  // The model for a given hour of the day (0..23), day of the year (1 for 1
  // January) and time zone (hours from UTC); f takes them from the settings.
  NReal calcular(NReal kt, int32_t horaDelDia, int32_t diaDelAnio, NReal husoHorario_UTC, TInterfazFichaSolarPV& ficha);

  std::string nombre;

  // The last evaluation: time, sun position (radians), irradiances (kW/m²)
  // and P, the power before the inverter limit.
  NReal kt = 0.0;
  NReal hora = 0.0;
  int32_t dia = 0;
  NReal meridianoReferencia = 0.0;  // degrees
  NReal anguloDiario = 0.0;         // B
  NReal declinacion = 0.0;
  NReal E0 = 0.0;
  NReal ecuacionDelTiempo = 0.0;  // minutes
  NReal anguloHorario = 0.0;
  NReal I0h = 0.0;
  NReal Ih = 0.0;
  NReal fd = 0.0;
  NReal Id = 0.0;
  NReal Ib = 0.0;
  NReal cosTheta = 0.0;
  NReal cosThetaZ = 0.0;
  NReal Rb = 0.0;
  NReal Ai = 0.0;
  NReal Ibt = 0.0;
  NReal Idt = 0.0;
  NReal Irt = 0.0;
  NReal It = 0.0;
  NReal P = 0.0;

 private:
  TFichaEnVigor ficha;
  const TGlobs* globs;  // not owned
};

// The identity: a partner's purchases pass through unchanged.
class TFRenR_ComprasSocio : public TFRenR {
 public:
  explicit TFRenR_ComprasSocio(int32_t capa_) : TFRenR(capa_) {}
  NReal f(NReal x) override { return x; }
};

// Spencer's declination (radians) and equation of time (minutes) for a day
// of the year, as the photovoltaic model uses them.
NReal declinacionSolarSpencer(int32_t diaDelAnio);
NReal ecuacionDelTiempoSpencer(int32_t diaDelAnio);

namespace ufuncsreales {
// Registers TFVectR and TFf_xmult.
void registrarClases();
void finalizarClases();
}  // namespace ufuncsreales

}  // namespace zelbar
