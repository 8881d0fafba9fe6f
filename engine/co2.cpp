#include "engine/co2.h"

#include <stdexcept>

#include "engine/salasdejuego.h"

namespace zelbar {

struct TCalculadorEmisionesCO2::Impl {};

TCalculadorEmisionesCO2::TCalculadorEmisionesCO2(TSalaDeJuego&, const std::string&) {
  throw std::runtime_error("TCalculadorEmisionesCO2: el cálculo de emisiones de CO2 todavía no está disponible");
}
TCalculadorEmisionesCO2::~TCalculadorEmisionesCO2() = default;
void TCalculadorEmisionesCO2::InicioCronica() {}
void TCalculadorEmisionesCO2::Paso() {}
void TCalculadorEmisionesCO2::FinCronica() {}
void TCalculadorEmisionesCO2::Fin() {}

}  // namespace zelbar
