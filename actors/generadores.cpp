#include "actors/generadores.h"

namespace zelbar {

void TGenerador::CalcularGradienteDeInversion() { abstracta("TGenerador.CalcularGradienteDeInversion"); }

void TGTer::EscribirEncabezadoPFirme(std::ostream&, int32_t) const { abstracta("TGTer.EscribirEncabezadoPFirme"); }
void TGTer::EscribirPFirme(std::ostream&) const { abstracta("TGTer.EscribirPFirme"); }

void TGeneradorHidraulico::CargarAportesDeCentralesAguasArriba(TSimplex&, int32_t) {
  abstracta("TGeneradorHidraulico.CargarAportesDeCentralesAguasArriba");
}

namespace ugeneradores {
void registrarClases() { registrarClase<TListGenerador>("TListGenerador"); }
void finalizarClases() {}
}  // namespace ugeneradores

}  // namespace zelbar
