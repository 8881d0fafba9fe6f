// A cost function optimised with one step length answering a room that
// simulates with another: the room's time point k maps to
//   t = ((k - 1) * horasPasoSala + offsetHoras) / horasDelPaso
// on the loaded function's axis; rows kCF1 = trunc(t) + 1 and kCF2 = kCF1 + 1
// are blended with weights 1 - frac(t) and frac(t). A weight below 0.1 drops
// its row and the other is used at full weight.
//
// The border rule of dCF_Estrella and dCF_Interpolado is applied to each
// mapped row before blending. A query whose used rows fall outside the
// loaded function (rows 1 .. nPuntosT - 1) raises naming the step and the
// function's period.
//
// Threads: each query writes the mapping fields, so one object serves one
// thread; workers use clones, which carry the mapping settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "statespace/estados.h"

namespace zelbar {

class TAdminEstados_sobremuestreado : public TAdminEstados {
 public:
  // Reads the file as TAdminEstados::CreateDesdeArchivo and sets the room's
  // simulation dates and step length.
  TAdminEstados_sobremuestreado(const std::string& archivo, const TFecha& fechaIniSim_, const TFecha& fechaFinSim_,
                                NReal horasPasoSala_);

  std::unique_ptr<TAdminEstados> Clonar() const override;

  NReal CF_Estrella(int32_t k) override;
  NReal CF_Interpolado(int32_t k) override;
  void dCF_Estrella(int32_t i, int32_t k, NReal& dInc, NReal& dDec) override;
  void dCF_Interpolado(int32_t i, int32_t k, NReal& dInc, NReal& dDec) override;
  void dCF_EstrellaBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde) override;
  void dCF_InterpoladoBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde, NReal& peso) override;
  NReal deltaCF_DiscretaEstrella(int32_t i, int32_t k, int32_t delta) override;
  NReal deltaCF_DiscretaInterpolado(int32_t i, int32_t k, int32_t delta) override;
  NReal deltaCF_DosContinuas(int32_t i, int32_t j, int32_t k, NReal di, NReal dj) override;
  NReal deltaCF_Continua(int32_t i, int32_t k, NReal d) override;

  // Maps step k into kCF1, kCF2, pesoCF1, pesoCF2: 1 uses kCF1 alone, 2 kCF2
  // alone, 0 both.
  int32_t mapearPaso(int32_t k);

  double fechaIniSim = 0.0;
  double fechaFinSim = 0.0;  // kept, not used by the queries
  NReal horasPasoSala = 0.0;
  NReal offsetHoras = 0.0;
  int32_t kCF1 = 0, kCF2 = 0;
  NReal pesoCF1 = 0.0, pesoCF2 = 0.0;

 protected:
  TAdminEstados_sobremuestreado(const TAdminEstados_sobremuestreado& origen) = default;

 private:
  // Blends op(row) over the mapped rows.
  template <class Op>
  NReal mezclar(int32_t k, Op op);
  template <class Op>
  void mezclarDerivadas(int32_t k, NReal& dInc, NReal& dDec, Op op);
};

}  // namespace zelbar
