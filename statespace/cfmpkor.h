// The medium-term future cost of the KOR planning model: the largest of a
// set of hyperplanes over three reservoir volumes, read from "mus.txt" (one
// line per hyperplane: its number and constant) and "pis.txt" (four lines per
// hyperplane: reservoir number, a skipped token, level, coefficient). It does
// not depend on time and has no grid; its only use is as the earlier
// function a room couples its final frame to.
//
// The state (xr[0], xr[1], xr[2]) is queried at (a, b, c, d) = (xr[0], xr[1],
// 2 xr[2], 0): the third volume enters doubled, so its derivative is
// 2 x pis[2], and reservoir 3 always meets 0.
//
// Reading: two header lines in each file; mus lines until an empty one. The
// last line of "mus.txt" is a hyperplane too when it reads as one (a number,
// a real, four more "pis.txt" lines); otherwise it is ignored. A hyperplane
// whose four "pis.txt" lines lack reservoir 1, 2 or 4 is refused with the
// file and line (reservoir 3, which never counts, keeps the previous value).
// Clones share the hyperplanes, which no query changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "statespace/estados.h"

namespace zelbar {

class TRecCFMP {
 public:
  int32_t nivel = 0;
  NReal mu = 0.0;
  // Reservoirs 2, 4, 1 and 3, in this order.
  NReal pis[4] = {0, 0, 0, 0};
  NReal cotas[4] = {0, 0, 0, 0};

  NReal valor(NReal a, NReal b, NReal c, NReal d) const {
    return mu + pis[0] * a + pis[1] * b + pis[2] * c + pis[3] * d;
  }
};

class TListaRecCFMP {
 public:
  void Add(std::unique_ptr<TRecCFMP> r) { items.push_back(std::move(r)); }
  const TRecCFMP& getItem(int32_t i) const { return *items.at(static_cast<size_t>(i)); }
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  // The largest value in list order, strict: among equal values the first
  // hyperplane wins. Raises on an empty list.
  NReal maximo(NReal a, NReal b, NReal c, NReal d, const TRecCFMP*& mejor) const;

  std::vector<std::unique_ptr<TRecCFMP>> items;
};

class TAdminEstados_CFMPKOR : public TAdminEstados {
 public:
  // Raises "No pude abrir archivo: " + name, or names the file and line of
  // a line that does not read.
  TAdminEstados_CFMPKOR(const std::string& archivoMus, const std::string& archivoPis, const TFecha& fechaIni_,
                        const TFecha& fechaFin_, NReal horasDelPaso_);

  std::unique_ptr<TAdminEstados> Clonar() const override;

  // k is ignored.
  NReal CF_Estrella(int32_t k) override;
  NReal CF_Interpolado(int32_t k) override;
  void dCF_Estrella(int32_t i, int32_t k, NReal& dInc, NReal& dDec) override;
  void dCF_Interpolado(int32_t i, int32_t k, NReal& dInc, NReal& dDec) override;
  void dCF_EstrellaBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde) override;
  void dCF_InterpoladoBruto(int32_t i, int32_t k, NReal& dInc, NReal& dDec, int32_t& borde, NReal& peso) override;
  // Raise "Esta clase no soporta variables de estado discretas.".
  NReal deltaCF_DiscretaEstrella(int32_t i, int32_t k, int32_t delta) override;
  NReal deltaCF_DiscretaInterpolado(int32_t i, int32_t k, int32_t delta) override;
  // Both moves are measured from the unmoved state.
  NReal deltaCF_DosContinuas(int32_t i, int32_t j, int32_t k, NReal di, NReal dj) override;
  NReal deltaCF_Continua(int32_t i, int32_t k, NReal d) override;

  std::shared_ptr<const TListaRecCFMP> hiperplanos;

 protected:
  TAdminEstados_CFMPKOR(const TAdminEstados_CFMPKOR& origen) = default;

 private:
  NReal valorEn(NReal x0, NReal x1, NReal x2, const TRecCFMP*& mejor) const;
  NReal derivada(int32_t i, const char* metodo);
};

}  // namespace zelbar
