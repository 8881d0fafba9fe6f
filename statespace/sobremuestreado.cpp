/*
 * Answers future-cost queries for a room whose steps differ in length or start date from those of
 * a cost function loaded from file. A query arrives with a time point of the room, mapearPaso
 * turns it into one or two rows of the loaded table plus weights, and mezclar or mezclarDerivadas
 * runs the base class query on those rows and blends the results. The rows and weights travel
 * through members that each mapping overwrites, so one object cannot serve two threads at once.
 */
#include "statespace/sobremuestreado.h"

#include <cmath>
#include <stdexcept>

#include "numerics/formatos.h"

namespace zelbar {

namespace {
// Below this weight a row is dropped and the other is used alone.
constexpr NReal kPesoMinimo = 0.1;
}  // namespace

// The file is read first because the offset needs its fechaIni. Dates count in days, so a room
// starting two days after the function gets offsetHoras = 48, and one starting earlier gets a
// negative offset.
TAdminEstados_sobremuestreado::TAdminEstados_sobremuestreado(const std::string& archivo, const TFecha& fechaIniSim_,
                                                             const TFecha& fechaFinSim_, NReal horasPasoSala_) {
  leerDesdeArchivo(archivo);
  fechaIniSim = fechaIniSim_.dt;
  fechaFinSim = fechaFinSim_.dt;
  horasPasoSala = horasPasoSala_;
  offsetHoras = (fechaIniSim - fechaIni.dt) * 24.0;
  // horasDelPaso divides in mapearPaso, so zero, negative or non-finite values are refused here,
  // before a query can use them.
  if (!(std::isfinite(horasDelPaso) && horasDelPaso > 0.0))
    throw std::runtime_error("TAdminEstados_sobremuestreado.Create: la función de " + archivo +
                             " tiene horasDelPaso = " + FloatToStr(horasDelPaso) + "; tiene que ser > 0");
  if (!(std::isfinite(horasPasoSala) && horasPasoSala > 0.0))
    throw std::runtime_error("TAdminEstados_sobremuestreado.Create: horasPasoSala = " + FloatToStr(horasPasoSala) +
                             "; tiene que ser > 0");
}

// The copy keeps the derived type, so a clone goes on mapping rows, with its own row and weight
// members.
std::unique_ptr<TAdminEstados> TAdminEstados_sobremuestreado::Clonar() const {
  return std::unique_ptr<TAdminEstados>(new TAdminEstados_sobremuestreado(*this));
}

int32_t TAdminEstados_sobremuestreado::mapearPaso(int32_t k) {
  const int32_t ultima = rejilla("TAdminEstados_sobremuestreado").nPuntosT - 1;
  const double t = ((static_cast<double>(k) - 1.0) * horasPasoSala + offsetHoras) / horasDelPaso;
  auto fuera = [&](const std::string& fila) {
    throw std::runtime_error("TAdminEstados_sobremuestreado: el paso " + std::to_string(k) + " de la sala cae en " +
                             fila + ", fuera de las filas 1.." + std::to_string(ultima) +
                             " de la función de costo futuro cargada, que va desde el " + fechaIni.AsStr() +
                             " hasta el " + fechaFin.AsStr());
  };
  // Bounding t first also keeps the conversion to int32_t below in range. For t between -1 and 0
  // truncation gives 0 and pesoCF2 is not positive, so row 1 is used alone.
  if (!(std::isfinite(t) && t > -1.0 && t < static_cast<double>(ultima) + 1.0)) fuera("t = " + FloatToStr(t));
  const double tr = std::trunc(t);
  kCF1 = static_cast<int32_t>(tr) + 1;
  kCF2 = kCF1 + 1;
  pesoCF2 = t - tr;
  pesoCF1 = 1.0 - pesoCF2;
  int32_t codigo = 0;
  // A dropped row's weight is not redistributed: the other row's value is returned whole. For t =
  // 2.95, pesoCF1 is 0.05 and row 4 answers alone.
  if (pesoCF1 < kPesoMinimo)
    codigo = 2;
  else if (pesoCF2 < kPesoMinimo)
    codigo = 1;
  // Only rows that will be read are checked. Thus t = ultima - 0.95 is accepted on the last row
  // alone, while t = ultima - 0.5 raises because it needs row ultima + 1.
  if (codigo != 2 && kCF1 < 1) fuera("la fila " + std::to_string(kCF1));
  if (codigo != 1 && kCF2 > ultima) fuera("la fila " + std::to_string(kCF2));
  if (codigo == 1 && kCF1 > ultima) fuera("la fila " + std::to_string(kCF1));
  return codigo;
}

// mapearPaso must run before op, since it sets the rows and weights read here.
template <class Op>
NReal TAdminEstados_sobremuestreado::mezclar(int32_t k, Op op) {
  switch (mapearPaso(k)) {
    case 1:
      return op(kCF1);
    case 2:
      return op(kCF2);
    default: {
      const NReal v2 = op(kCF2);
      const NReal v1 = op(kCF1);
      return pesoCF2 * v2 + pesoCF1 * v1;
    }
  }
}

template <class Op>
void TAdminEstados_sobremuestreado::mezclarDerivadas(int32_t k, NReal& dInc, NReal& dDec, Op op) {
  switch (mapearPaso(k)) {
    case 1:
      op(kCF1, dInc, dDec);
      return;
    case 2:
      op(kCF2, dInc, dDec);
      return;
    default: {
      // Separate temporaries hold both rows' derivatives until they are blended.
      NReal inc2 = 0.0, dec2 = 0.0, inc1 = 0.0, dec1 = 0.0;
      op(kCF2, inc2, dec2);
      op(kCF1, inc1, dec1);
      dInc = pesoCF2 * inc2 + pesoCF1 * inc1;
      dDec = pesoCF2 * dec2 + pesoCF1 * dec1;
    }
  }
}

// The qualified call reaches the base version directly; an unqualified one would come back here
// and map the row again.
NReal TAdminEstados_sobremuestreado::CF_Estrella(int32_t k) {
  return mezclar(k, [this](int32_t fila) { return TAdminEstados::CF_Estrella(fila); });
}

NReal TAdminEstados_sobremuestreado::CF_Interpolado(int32_t k) {
  return mezclar(k, [this](int32_t fila) { return TAdminEstados::CF_Interpolado(fila); });
}

void TAdminEstados_sobremuestreado::dCF_Estrella(int32_t i, int32_t k, NReal& dInc, NReal& dDec) {
  mezclarDerivadas(k, dInc, dDec,
                   [this, i](int32_t fila, NReal& a, NReal& b) { TAdminEstados::dCF_Estrella(i, fila, a, b); });
}

void TAdminEstados_sobremuestreado::dCF_Interpolado(int32_t i, int32_t k, NReal& dInc, NReal& dDec) {
  mezclarDerivadas(k, dInc, dDec,
                   [this, i](int32_t fila, NReal& a, NReal& b) { TAdminEstados::dCF_Interpolado(i, fila, a, b); });
}

// borde is not blended: when two rows are used, kCF1 is evaluated last and what it leaves in borde
// stands. The same holds for peso in dCF_InterpoladoBruto.
void TAdminEstados_sobremuestreado::dCF_EstrellaBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde) {
  mezclarDerivadas(k, dInc, dDec, [this, i, &borde](int32_t fila, NReal& a, NReal& b) {
    TAdminEstados::dCF_EstrellaBruto(i, fila, a, b, borde);
  });
}

void TAdminEstados_sobremuestreado::dCF_InterpoladoBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde,
                                                         NReal& peso) {
  mezclarDerivadas(k, dInc, dDec, [this, i, &borde, &peso](int32_t fila, NReal& a, NReal& b) {
    TAdminEstados::dCF_InterpoladoBruto(i, fila, a, b, borde, peso);
  });
}

NReal TAdminEstados_sobremuestreado::deltaCF_DiscretaEstrella(int32_t i, int32_t k, int32_t delta) {
  return mezclar(k, [this, i, delta](int32_t fila) { return TAdminEstados::deltaCF_DiscretaEstrella(i, fila, delta); });
}

NReal TAdminEstados_sobremuestreado::deltaCF_DiscretaInterpolado(int32_t i, int32_t k, int32_t delta) {
  return mezclar(k,
                 [this, i, delta](int32_t fila) { return TAdminEstados::deltaCF_DiscretaInterpolado(i, fila, delta); });
}

NReal TAdminEstados_sobremuestreado::deltaCF_DosContinuas(int32_t i, int32_t j, int32_t k, NReal di, NReal dj) {
  return mezclar(k, [=, this](int32_t fila) { return TAdminEstados::deltaCF_DosContinuas(i, j, fila, di, dj); });
}

// With pesoCF2 = 0.25, changes of 8 on kCF2 and 4 on kCF1 give 2 + 3 = 5.
NReal TAdminEstados_sobremuestreado::deltaCF_Continua(int32_t i, int32_t k, NReal d) {
  return mezclar(k, [=, this](int32_t fila) { return TAdminEstados::deltaCF_Continua(i, fila, d); });
}

}  // namespace zelbar
