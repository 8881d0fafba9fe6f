// Damped Newton-Raphson for square nonlinear systems: a real problem
// (TProblema) and a complex one (TProblemaCPX) whose unknowns are written in
// rectangular or polar form and solved through a real slave problem of twice
// the size. The load flow supplies the residual and derivative functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/matreal.h"
#include "numerics/sistemacpx.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

// Residual of real equation i at x.
using TFunc_iRNenR = std::function<NReal(int32_t i, const TVectR& x)>;
// ∂f_i/∂x_k at x.
using TFunc_ikRNenR = std::function<NReal(int32_t i, int32_t k, const TVectR& x)>;
// Residual of complex equation i at x; must not change x.
using TFunc_iCNenC = std::function<NComplex(int32_t i, const TVectComplex& x)>;
// Derivative of complex equation i with respect to part h (1 or 2) of
// unknown k at x, the parts being those of the unknown's descriptor.
using TFunc_ikhCNenC = std::function<NComplex(int32_t i, int32_t k, int32_t h, const TVectComplex& x)>;

class TProblema {
 public:
  int32_t nEc;
  int32_t nInc;
  std::vector<TFunc_iRNenR> residuos;                 // [1..nEc]
  std::vector<std::vector<TFunc_ikRNenR>> derivadas;  // [1..nEc][1..nInc]
  TDAOfBoolean fijo;                                  // [1..nInc]
  TVectR X, X0;
  TVectR cotaInf, cotaSup;  // recorded, not used by the iteration
  TDAOfBoolean acotada;     // [1..nInc]
  // Every free unknown in increasing order (0-based array). The Jacobian
  // and the step use only the first nEc; any further free unknown stays at
  // its start value.
  TDAofNInt libres;
  std::string ultimoError;

  TProblema(int32_t nEc, int32_t nInc);
  virtual ~TProblema() = default;

  void set_Variable(int32_t k, bool esFijo, NReal x0);
  void set_VariableAcotada(int32_t k, bool esFijo, NReal a, NReal b, NReal x0);

  // True when the residuals' sum of squares falls below tol. At most
  // maxIter steps follow the first; a point that meets tol after the last
  // permitted step counts as converged. Otherwise false, with the reason in
  // ultimoError. err and nIter are set in every case, and X holds the last
  // point reached. Progress lines go to os.
  bool resolver(int32_t maxIter, NReal& err, int32_t& nIter, NReal tol, std::ostream& os);

  virtual void prepararVariablesLibres();
  virtual void fijarVariablesLibres(const TVectR& xl);
  virtual void calcularJacobiano(TMatR& j);
  virtual void calcularResiduos(TVectR& f);

 protected:
  // For a problem that evaluates its own residuals and Jacobian: no
  // callback tables, whose nEc × nInc functions it would never call.
  struct SinFunciones {};
  TProblema(int32_t nEc, int32_t nInc, SinFunciones);

 private:
  // Work arrays of resolver, made by the first solve and kept while nEc
  // stays, so that solving the same problem again allocates nothing.
  struct TTrabajo {
    TVectR f, fp, xl, xp;
    TMatR j, b;
    explicit TTrabajo(int32_t n) : f(n), fp(n), xl(n), xp(n), j(n, n), b(n, 1) {}
  };
  std::unique_ptr<TTrabajo> trabajo_;

  void pasoAmortiguado(const TVectR& xl, const TMatR& delta, NReal err, NReal tol, TVectR& xp, TVectR& fp, NReal& ep);
};

class TProblemaCPX;

class TProblema_EsclavoReal : public TProblema {
 public:
  TProblemaCPX* maestro = nullptr;
  TDAofNInt incConLibres;  // complex unknowns with at least one free part

  TProblema_EsclavoReal(int32_t nEc, int32_t nInc) : TProblema(nEc, nInc, SinFunciones{}) {}

  void prepararVariablesLibres() override;
  void fijarVariablesLibres(const TVectR& xl) override;
  void calcularJacobiano(TMatR& j) override;
  void calcularResiduos(TVectR& f) override;
};

struct TDescriptorCPX {
  uint8_t tipo = 0;  // 0: part 1 real, part 2 imaginary; 1: part 1 modulus, part 2 angle (rad)
  bool fijo1 = false;
  bool fijo2 = false;
};

struct TIndVarLib {
  int32_t k;  // unknown
  int32_t h;  // part, 1 or 2
};

class TProblemaCPX {
 public:
  int32_t nEc;
  int32_t nInc;
  std::vector<TFunc_iCNenC> residuos;        // [1..nEc]
  std::vector<TDescriptorCPX> descriptores;  // [1..nInc]
  TVectComplex x, x0;
  std::vector<TIndVarLib> partesLibres;  // every free part, in order (k, then h)
  std::unique_ptr<TProblema_EsclavoReal> esclavo;

  TProblemaCPX(int32_t nEc, int32_t nInc);
  // Bytes a problem of that size holds once solved: the dense derivative
  // table and the real slave's Jacobian dominate (about 128 and 32 bytes
  // per equation and unknown). For checking a size before building it.
  static uint64_t bytesNecesarios(int32_t nEc, int32_t nInc);

  void set_FuncionResiduo(TFunc_iCNenC fn, int32_t i) { residuos[i] = std::move(fn); }
  void set_FuncionDerivada(TFunc_ikhCNenC fn, int32_t i, int32_t k, int32_t h) { derivada(i, k, h) = std::move(fn); }
  const TFunc_ikhCNenC& getFuncionDerivada(int32_t i, int32_t k, int32_t h) const {
    return derivadas_[indiceDerivada(i, k, h)];
  }

  void set_Incognita(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal valor1, NReal valor2);
  void set_IncognitaAcotada(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal min1, NReal max1, NReal valor1,
                            NReal min2, NReal max2, NReal valor2);

  // Every residual, and the derivative of each free part the Jacobian uses,
  // must be installed; a missing one raises std::runtime_error naming it.
  bool resolver(int32_t maxIter, NReal& err, int32_t& nIter, NReal tol, std::ostream& os);
  void textoError(std::string& s) const { s = esclavo->ultimoError; }
  // Part h (1 or 2) of unknown k at the point the last solve reached, in
  // the unknown's own form (a polar magnitude keeps its sign, an angle is
  // not wrapped).
  NReal parte(int32_t k, int32_t h) const { return esclavo->X.pv[2 * k - 2 + h]; }

 private:
  std::vector<TFunc_ikhCNenC> derivadas_;  // (i, k, h) flattened
  size_t indiceDerivada(int32_t i, int32_t k, int32_t h) const {
    return (static_cast<size_t>(i) * (nInc + 1) + k) * 2 + (h - 1);
  }
  TFunc_ikhCNenC& derivada(int32_t i, int32_t k, int32_t h) { return derivadas_[indiceDerivada(i, k, h)]; }
  void escribirDescriptor(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal valor1, NReal valor2);
};

}  // namespace zelbar
