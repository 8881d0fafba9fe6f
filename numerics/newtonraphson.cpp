/*
 * Solves square systems of nonlinear equations by damped Newton iteration, over the unknowns that
 * are not fixed. The solver gathers the free unknowns, then repeats the same round: Jacobian,
 * Gaussian elimination, and a step shortened while it makes the residual worse. Complex systems go
 * through the same loop: a real slave of twice the size splits each complex equation and unknown
 * into two real ones and writes every trial point back to its master, whose functions give the
 * residuals and derivatives. Unknowns must be set before solving, and both layers count equations
 * and unknowns from 1.
 */
#include "numerics/newtonraphson.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics/complejos.h"
#include "numerics/formatos.h"

namespace {
// A pivot below this share of the Jacobian's largest entry is a singular
// system: some 10^4 times the rounding of a double.
constexpr zelbar::NReal kPivoteRelativoMinimo = 1e-12;
}  // namespace

namespace zelbar {

// Every residual and derivative starts as a function returning 0, so only the non-zero derivatives
// need setting. An equation with none set gives a zero row in the Jacobian, which the solver
// reports as singular. The extra element in each table leaves index 0 unused.
TProblema::TProblema(int32_t nEc, int32_t nInc)
    : nEc(nEc),
      nInc(nInc),
      residuos(static_cast<size_t>(nEc) + 1, [](int32_t, const TVectR&) { return 0.0; }),
      derivadas(static_cast<size_t>(nEc) + 1,
                std::vector<TFunc_ikRNenR>(static_cast<size_t>(nInc) + 1,
                                           [](int32_t, int32_t, const TVectR&) { return 0.0; })),
      fijo(static_cast<size_t>(nInc) + 1, 0),
      X(nInc),
      X0(nInc),
      cotaInf(nInc),
      cotaSup(nInc),
      acotada(static_cast<size_t>(nInc) + 1, 0) {}

// Leaves residuos and derivadas empty. The base calcularResiduos and calcularJacobiano index those
// tables, so an object built this way needs its own versions of both.
TProblema::TProblema(int32_t nEc, int32_t nInc, SinFunciones)
    : nEc(nEc),
      nInc(nInc),
      fijo(static_cast<size_t>(nInc) + 1, 0),
      X(nInc),
      X0(nInc),
      cotaInf(nInc),
      cotaSup(nInc),
      acotada(static_cast<size_t>(nInc) + 1, 0) {}

void TProblema::set_Variable(int32_t k, bool esFijo, NReal x0) {
  fijo[k] = esFijo;
  acotada[k] = false;
  X0.pv[k] = x0;
}

void TProblema::set_VariableAcotada(int32_t k, bool esFijo, NReal a, NReal b, NReal x0) {
  fijo[k] = esFijo;
  acotada[k] = true;
  cotaInf.pv[k] = a;
  cotaSup.pv[k] = b;
  X0.pv[k] = x0;
}

// Starts each solve again from X0, not from the last solution. With more free unknowns than
// equations only the first nEc in index order are solved for; the rest stay at their X0 values.
void TProblema::prepararVariablesLibres() {
  libres.clear();
  for (int32_t k = 1; k <= nInc; ++k)
    if (!fijo[k]) libres.push_back(k);
  if (static_cast<int32_t>(libres.size()) < nEc)
    throw std::runtime_error("El número de variables libres es: " + std::to_string(libres.size()) + " < " +
                             std::to_string(nEc));
  X.copiar(X0);
}

// Position i of the reduced vector is unknown libres[i - 1]: with unknown 2 of 3 fixed, libres is
// {1, 3} and xl.pv[2] goes to X.pv[3].
void TProblema::fijarVariablesLibres(const TVectR& xl) {
  for (int32_t i = 1; i <= xl.n; ++i) X.pv[libres[i - 1]] = xl.pv[i];
}

void TProblema::calcularResiduos(TVectR& f) {
  for (int32_t i = 1; i <= nEc; ++i) f.pv[i] = residuos[i](i, X);
}

void TProblema::calcularJacobiano(TMatR& j) {
  for (int32_t i = 1; i <= nEc; ++i)
    for (int32_t c = 1; c <= nEc; ++c) {
      const int32_t k = libres[c - 1];
      j.rows[i]->pv[c] = derivadas[i][k](i, k, X);
    }
}

// Tries the full step first and divides it by 1.3 while the residual norm exceeds err. On return
// xp, fp and ep describe the last point tried, even when it is no better than the start. With tol
// 0.5 the factors tried are 1, 0.769 and 0.592; the next, 0.455, ends the loop untried.
void TProblema::pasoAmortiguado(const TVectR& xl, const TMatR& delta, NReal err, NReal tol, TVectR& xp, TVectR& fp,
                                NReal& ep) {
  NReal lambda = 1.0;
  for (;;) {
    for (int32_t j = 1; j <= nEc; ++j) xp.pv[j] = xl.pv[j] - lambda * delta.rows[j]->pv[1];
    fijarVariablesLibres(xp);
    calcularResiduos(fp);
    ep = fp.normaCuadrada();
    if (!(ep > err)) return;
    lambda /= 1.3;
    // The epsilon floor ends the halving even for tol <= 0, where lambda
    // would otherwise shrink to zero and be retried forever.
    if (lambda < tol || lambda < epsilonDeMaquina) return;
  }
}

bool TProblema::resolver(int32_t maxIter, NReal& err, int32_t& nIter, NReal tol, std::ostream& os) {
  const int32_t n = nEc;
  // The work vectors and matrices are kept between calls and rebuilt only when the number of
  // equations changes.
  if (!trabajo_ || trabajo_->f.n != n) trabajo_ = std::make_unique<TTrabajo>(n);
  TVectR &f = trabajo_->f, &fp = trabajo_->fp, &xl = trabajo_->xl, &xp = trabajo_->xp;
  TMatR &j = trabajo_->j, &b = trabajo_->b;
  nIter = 0;

  os << "inicio solucion\n";
  prepararVariablesLibres();
  for (int32_t i = 1; i <= n; ++i) xl.pv[i] = X.pv[libres[i - 1]];
  calcularResiduos(f);
  err = f.normaMaxAbs();

  // False when J is singular: a pivot negligible beside the largest entry
  // of J. The determinant itself is no test: the same network on another
  // base scales every entry, and the determinant by that power of n.
  const auto resolverPaso = [&]() {
    // b goes in as the residual and comes out as the step, which pasoAmortiguado subtracts.
    for (int32_t i = 1; i <= n; ++i) b.rows[i]->pv[1] = f.pv[i];
    calcularJacobiano(j);
    // Measured before the elimination, which works on j itself and leaves the pivots on its
    // diagonal.
    NReal escala = 0.0;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t k = 1; k <= n; ++k) escala = std::max(escala, std::fabs(j.rows[i]->pv[k]));
    bool ok = false;
    int32_t exp10 = 0;
    j.resolverGauss(b, ok, exp10);
    if (!ok) return false;
    // Written as a negated comparison so that a NaN pivot is refused too. With a largest entry of
    // 1e6, a pivot has to exceed 1e-6.
    for (int32_t i = 1; i <= n; ++i)
      if (!(std::fabs(j.rows[i]->pv[i]) > kPivoteRelativoMinimo * escala)) return false;
    return true;
  };
  // Needs the step left in b by a successful resolverPaso. Copying fp into f spares the next step
  // from evaluating the residuals again at the same point.
  const auto avanzar = [&]() {
    NReal ep = 0.0;
    pasoAmortiguado(xl, b, err, tol, xp, fp, ep);
    xl.copiar(xp);
    err = ep;
    f.copiar(fp);
  };

  // This first step is taken before any convergence test and is not counted in nIter: maxIter 0
  // still allows one step, and maxIter 2 up to three.
  if (!resolverPaso()) {
    ultimoError = "det(J)=0, en el arranque.";
    return false;
  }
  avanzar();

  for (;;) {
    // Tested before the step limit, so that convergence reached by the last
    // permitted step is reported as such.
    if (err < tol) return true;
    if (nIter >= maxIter) {
      ultimoError = "Máximo número de iteraciones alcanzados.";
      return false;
    }
    if (!resolverPaso()) {
      ultimoError = "J=0 cnt_iters: " + std::to_string(nIter);
      return false;
    }
    avanzar();
    // Formatting the progress line takes text storage: a stream that
    // cannot take it (a silenced console) is spared it.
    if (os.good()) {
      int32_t kMin, kMax;
      NReal vMin, vMax;
      f.minMax(kMin, kMax, vMin, vMax);
      os << nIter << " err: " << formatoAncho(err, 5, 5) << "  Min en: " << kMin
         << " valmin: " << formatoAncho(vMin, 5, 2) << " Max en: " << kMax << " valmax " << formatoAncho(vMax, 5, 2)
         << '\n';
    }
    ++nIter;
  }
}

// ---------------------------------------------------------------- slave

void TProblema_EsclavoReal::prepararVariablesLibres() {
  // The base call comes first: it throws unless there are at least nEc free reals, which keeps the
  // index into partesLibres below in range.
  TProblema::prepararVariablesLibres();
  TProblemaCPX& m = *maestro;
  m.partesLibres.clear();
  incConLibres.clear();
  // Visits the parts in the order of the real unknowns, 2k - 1 then 2k, so partesLibres[c] and
  // libres[c] name the same one. For k = 3 these are reals 5 and 6.
  for (int32_t k = 1; k <= m.nInc; ++k) {
    const TDescriptorCPX& d = m.descriptores[k];
    if (!d.fijo1) m.partesLibres.push_back({k, 1});
    if (!d.fijo2) m.partesLibres.push_back({k, 2});
    if (!d.fijo1 || !d.fijo2) incConLibres.push_back(k);
  }
  for (int32_t i = 1; i <= m.nEc; ++i) {
    if (!m.residuos[i])
      throw std::runtime_error("TProblemaCPX.resolver: falta la función de residuo de la ecuación " +
                               std::to_string(i));
    for (int32_t c = 0; c < nEc; ++c) {
      const TIndVarLib& p = m.partesLibres[c];
      if (!m.getFuncionDerivada(i, p.k, p.h))
        throw std::runtime_error("TProblemaCPX.resolver: falta la derivada de la ecuación " + std::to_string(i) +
                                 " respecto de la parte " + std::to_string(p.h) + " de la incógnita " +
                                 std::to_string(p.k));
    }
  }
  // Unknowns with both parts fixed get their value here alone, since later updates go only through
  // incConLibres.
  m.x.v = m.x0.v;
}

void TProblema_EsclavoReal::fijarVariablesLibres(const TVectR& xl) {
  TProblema::fijarVariablesLibres(xl);
  TProblemaCPX& m = *maestro;
  // A complex value is rebuilt whole even if just one part is free; the fixed part is still in X
  // from X0. The parts are real and imaginary for tipo 0, modulus and angle for tipo 1.
  for (int32_t k : incConLibres) {
    const NReal p1 = X.pv[2 * k - 1];
    const NReal p2 = X.pv[2 * k];
    switch (m.descriptores[k].tipo) {
      case 0:
        m.x.v[k] = complejoNuevo(p1, p2);
        break;
      case 1:
        m.x.v[k] = complejoPolar(p1, p2);
        break;
      default:
        break;
    }
  }
}

// Complex equation i fills real rows 2i - 1 and 2i, the same layout as in calcularJacobiano; the
// two must change together.
void TProblema_EsclavoReal::calcularResiduos(TVectR& f) {
  TProblemaCPX& m = *maestro;
  for (int32_t i = 1; i <= m.nEc; ++i) {
    const NComplex r = m.residuos[i](i, m.x);
    f.pv[2 * i - 1] = r.r;
    f.pv[2 * i] = r.i;
  }
}

void TProblema_EsclavoReal::calcularJacobiano(TMatR& j) {
  TProblemaCPX& m = *maestro;
  for (int32_t i = 1; i <= m.nEc; ++i)
    for (int32_t c = 1; c <= nEc; ++c) {
      const TIndVarLib& p = m.partesLibres[c - 1];
      const NComplex d = m.getFuncionDerivada(i, p.k, p.h)(i, p.k, p.h, m.x);
      j.rows[2 * i - 1]->pv[c] = d.r;
      j.rows[2 * i]->pv[c] = d.i;
    }
}

// ---------------------------------------------------------------- complex

TProblemaCPX::TProblemaCPX(int32_t nEc, int32_t nInc)
    : nEc(nEc),
      nInc(nInc),
      residuos(static_cast<size_t>(nEc) + 1),
      descriptores(static_cast<size_t>(nInc) + 1),
      x(nInc),
      x0(nInc),
      esclavo(std::make_unique<TProblema_EsclavoReal>(2 * nEc, 2 * nInc)),
      derivadas_((static_cast<size_t>(nEc) + 1) * (static_cast<size_t>(nInc) + 1) * 2) {
  esclavo->maestro = this;
}

uint64_t TProblemaCPX::bytesNecesarios(int32_t nEc, int32_t nInc) {
  // Negative sizes count as 0, and widening comes before the products: 50000 equations and
  // unknowns already give 50001 * 50001, about 2.5e9, beyond a signed 32-bit integer.
  const uint64_t e = static_cast<uint64_t>(std::max(nEc, 0)), i = static_cast<uint64_t>(std::max(nInc, 0));
  const uint64_t derivadas = (e + 1) * (i + 1) * 2 * sizeof(TFunc_ikhCNenC);
  // The slave's Jacobian: 2 nEc rows of 2 nEc + 1 reals.
  const uint64_t jacobiano = 2 * e * (2 * e + 1) * sizeof(NReal);
  const uint64_t vectores = (e + i + 2) * (sizeof(TFunc_iCNenC) + sizeof(TDescriptorCPX) + 16 * sizeof(NReal));
  return derivadas + jacobiano + vectores;
}

// Stores the start value as a complex number, while the slave keeps the two parts as given. Both
// setters write the two forms together, because the solve starts from both. Another tipo leaves x0
// as it was.
void TProblemaCPX::escribirDescriptor(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal valor1, NReal valor2) {
  descriptores[k] = {tipo, fijo1, fijo2};
  if (tipo == 0)
    x0.v[k] = complejoNuevo(valor1, valor2);
  else if (tipo == 1)
    x0.v[k] = complejoPolar(valor1, valor2);
}

void TProblemaCPX::set_Incognita(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal valor1, NReal valor2) {
  esclavo->set_Variable(2 * k - 1, fijo1, valor1);
  esclavo->set_Variable(2 * k, fijo2, valor2);
  escribirDescriptor(k, tipo, fijo1, fijo2, valor1, valor2);
}

void TProblemaCPX::set_IncognitaAcotada(int32_t k, uint8_t tipo, bool fijo1, bool fijo2, NReal min1, NReal max1,
                                        NReal valor1, NReal min2, NReal max2, NReal valor2) {
  esclavo->set_VariableAcotada(2 * k - 1, fijo1, min1, max1, valor1);
  esclavo->set_VariableAcotada(2 * k, fijo2, min2, max2, valor2);
  escribirDescriptor(k, tipo, fijo1, fijo2, valor1, valor2);
}

bool TProblemaCPX::resolver(int32_t maxIter, NReal& err, int32_t& nIter, NReal tol, std::ostream& os) {
  // Set again on each solve, so that the slave works on the object this call was made on.
  esclavo->maestro = this;
  return esclavo->resolver(maxIter, err, nIter, tol, os);
}

}  // namespace zelbar
