// GLPK behind the problem writer and the solution reader, for the tests: a
// second solver to check TSimplex against on the same problems, written by
// the same code (the actors' hooks, the room's CargarProblemaDelPaso). Built
// only when GLPK is found, which defines ZELBAR_GLPK.
//
// It keeps the problem as written, in absolute terms, and refuses what the
// writer's contract rules out, because TSimplex would take it otherwise:
// a coefficient of a column written after its lower bound moved from 0
// (TSimplex has folded the bound into the constants and reads the new
// coefficient from the bound), and the constant of a row set or read back
// after a lower bound of one of its columns moved (TSimplex's constant then
// holds the shift). Indices outside the problem are refused too.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/problemalineal.h"
#include "numerics/simplex.h"
#include "tests/soporte/problemalp.h"

struct glp_prob;

namespace zelbar {

class TOraculoGLPK : public TEscritorProblema, public TLectorSolucion {
 public:
  // nEnteras integer-column slots, as TMIPSimplex takes them.
  TOraculoGLPK(int32_t nf, int32_t nc, int32_t nEnteras = 0);
  ~TOraculoGLPK() override;
  TOraculoGLPK(const TOraculoGLPK&) = delete;

  void set_cotaInf(int32_t k, NReal x) override;
  void set_cotaSup(int32_t k, NReal x) override;
  void set_variableFija(int32_t k, NReal x) override;
  void set_restriccionIgualdad(int32_t i) override;
  void set_entera(int32_t k, int32_t ivar, int32_t cotaSup) override;
  // Couplings are not modelled: only the "no coupling" entry (−1) is taken.
  void set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                           int32_t iresAcoplada) override;
  void set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& acoples) override;

  // GLPK's simplex (and branch and cut with integer columns) from scratch on
  // the problem as written: Optimo, Infactible for any infeasible LP,
  // SinSolucionEntera, NoAcotado, or NoFinito for a NaN or infinite entry.
  TCodigoSimplex resolver();

  // After an Optimo. A MIP has no multipliers or reduced costs: they raise.
  NReal valorVariable(int32_t k) const override;
  NReal valorRestriccion(int32_t i) const override;
  NReal costoReducido(int32_t k) const override;
  NReal multiplicadorRestriccion(int32_t i) const override;
  NReal valorObjetivo() const override;

  // The problem as written, for the duality certificate.
  LP problema() const;

 protected:
  // Lends no rows: getElem, setElem and acumElem come here.
  NReal leerEntrada(int32_t i, int32_t j) const override;
  void escribirEntrada(int32_t i, int32_t j, NReal x) override;
  void acumularEntrada(int32_t i, int32_t j, NReal x) override;

 private:
  NReal& a(int32_t i, int32_t j) { return a_[static_cast<size_t>(i) * (nc + 1) + j]; }
  NReal a(int32_t i, int32_t j) const { return a_[static_cast<size_t>(i) * (nc + 1) + j]; }
  void validarEntrada(int32_t i, int32_t j, const char* operacion) const;
  void validarColumna(int32_t k, const char* operacion) const;
  // A coefficient of column j of row i may be written now.
  void validarOrden(int32_t i, int32_t j, bool reemplaza, const char* operacion) const;
  bool filaConCotaMovida(int32_t i) const;
  void validarResuelto(const char* operacion) const;

  int32_t nEnteras_;
  std::vector<NReal> a_;  // (nf + 1) x (nc + 1), row-major; row and column 0 unused
  std::vector<NReal> lo_, hi_;
  std::vector<bool> conCotaSup_, igualdad_, entera_;
  glp_prob* lp_ = nullptr;
  bool resuelto_ = false;
  bool mip_ = false;
};

}  // namespace zelbar
