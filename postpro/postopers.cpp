/*
 * Builds the post-processing operations from template lines, sizes their result variables and
 * computes them. CrearPostOperDeLinea matches the keyword in a table whose factories read the
 * parameters and look up the variables. Preparar then gives the result its shape, either at once
 * or at the start of EvaluarPostOpers, and Evaluar fills it in line order, so an operation can use
 * what earlier ones computed. Variables are shared by pointer: some operations rewrite their
 * inputs, and a later line can re-size a variable, which is why several operations check shapes
 * again when they evaluate.
 */
#include "postpro/postopers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "model/auxiliares.h"
#include "model/textosdearrays.h"
#include "numerics/errores.h"
#include "numerics/formatos.h"
#include "postpro/lectorvorpex3defs.h"
#include "postpro/listacomentarioobjeto.h"

namespace zelbar {

namespace {

// Reals of ParametrosStr: the long general form (16 digits) unless a
// keyword asks for the short one; DefinicionStr writes single reals short.
std::string largo(double x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 16, 0); }
std::string corto(double x) { return FloatToStr(x); }
std::string entero(int64_t x) { return std::to_string(x); }
std::string booleano(bool b) { return b ? "-1" : "0"; }
std::string nombre(const TCronVar* v) { return EntrecomillarSiNecesario(v->nombre); }

std::string forma(const TCronVar* x) { return entero(x->nPasos) + "x" + entero(x->nCronicas); }

// The count or index must not be negative: as a size_t it would become a huge number.
size_t sz(int32_t n) { return static_cast<size_t>(n); }

// Every cell of res from f(step, chronicle).
template <class F>
void porCelda(TCronVar& res, F f) {
  // A cell is written as soon as f returns, so f may read the cell it is computing even when res
  // is also an input, while the cells before it already hold results.
  for (int32_t i = 0; i < res.nPasos; ++i) {
    TDAofNReal& fila = res.valores[sz(i)];
    for (int32_t j = 0; j < res.nCronicas; ++j) fila[sz(j)] = f(i, j);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Base and families.

std::string TPostOper::DefinicionStr() const { return Tipo() + "\t" + nombre(res) + definicionParametros(); }

// The line number was stored when the operation was built, so a failure raised during evaluation,
// long after the reading, still names the template line it comes from.
void TPostOper::fallarEnLinea(const std::string& mensaje) const {
  throw EDatosErroneos(mensaje + " (línea " + entero(kLinea_) + ")");
}

// The counts arrive in 64 bits so that products made by the callers can be tested before they are
// narrowed. The cell count is multiplied only once both factors are known to fit in 31 bits, so it
// cannot overflow. For example, 70000 steps by 40000 chronicles are 2800000000 cells and are
// refused, although each count fits on its own.
void TPostOper::dimensionar(int64_t nCronicas, int64_t nPasos, double PrimeraMuestra_dt, double DurPaso_horas) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Counts below 1 are refused by inicializar with its own message.
  if (nCronicas > kMax || nPasos > kMax || (nCronicas > 0 && nPasos > 0 && nCronicas * nPasos > kMax))
    fallarEnLinea("TPostOper." + Tipo() + ": la CronVar " + res->nombre + " tendría " + entero(nPasos) + " pasos por " +
                  entero(nCronicas) + " crónicas, más celdas que las que admite");
  // Holding the counts at -1 or more before the cast keeps a very negative count from wrapping
  // round to a positive one.
  res->inicializar(static_cast<int32_t>(std::max<int64_t>(nCronicas, -1)),
                   static_cast<int32_t>(std::max<int64_t>(nPasos, -1)), PrimeraMuestra_dt, DurPaso_horas);
}

// With exacta both counts must match; without it they are minimums. Operations that index valores
// directly depend on this check, because a smaller variable would be read past its end. The text
// in quien tells the user which role the variable plays in the line.
void TPostOper::exigirForma(const TCronVar* x, int32_t nPasos, int32_t nCronicas, bool exacta,
                            const char* quien) const {
  const bool ok =
      exacta ? x->nPasos == nPasos && x->nCronicas == nCronicas : x->nPasos >= nPasos && x->nCronicas >= nCronicas;
  if (!ok)
    fallarEnLinea("TPostOper." + Tipo() + ": la CronVar " + x->nombre + " (" + quien + ") es de " + forma(x) +
                  " (pasos x crónicas) y debe ser " + (exacta ? "de " : "de al menos ") + entero(nPasos) + "x" +
                  entero(nCronicas));
}

// The input's shape is taken as it stands at this moment, so the line that sizes param1 has to be
// prepared before this one.
void TPostOperUnaCronVar::Preparar() {
  dimensionar(param1->nCronicas, param1->nPasos, param1->PrimeraMuestra_dt, param1->DurPaso_horas);
}

// Each property is the larger of the two taken on its own, so inputs of 10x100 and 20x50 (steps x
// chronicles) give a result of 20x100, a shape that neither input has.
void TPostOperDosCronVars::Preparar() {
  dimensionar(std::max(param1->nCronicas, param2->nCronicas), std::max(param1->nPasos, param2->nPasos),
              std::max(param1->PrimeraMuestra_dt, param2->PrimeraMuestra_dt),
              std::max(param1->DurPaso_horas, param2->DurPaso_horas));
}

void TPostOperMultiCronVar::Preparar() {
  // The first variable sets the four values and the others can only raise them. An empty list
  // leaves both counts at -1, which ends in the refusal of counts below 1.
  int32_t nc = -1, np = -1;
  double dt = -1, dur = -1;
  for (size_t k = 0; k < params.size(); ++k) {
    const TCronVar* p = params[k];
    nc = k ? std::max(nc, p->nCronicas) : p->nCronicas;
    np = k ? std::max(np, p->nPasos) : p->nPasos;
    dt = k ? std::max(dt, p->PrimeraMuestra_dt) : p->PrimeraMuestra_dt;
    dur = k ? std::max(dur, p->DurPaso_horas) : p->DurPaso_horas;
  }
  dimensionar(nc, np, dt, dur);
}

bool TPostOperMultiCronVar::UsaCronVar(const TCronVar* v) const {
  // Variables are compared by address, not by name, and the result counts as used too.
  return v == res || std::find(params.begin(), params.end(), v) != params.end();
}

std::string TPostOperMultiCronVar::NombresParametros() const {
  std::string r;
  for (size_t k = 0; k < params.size(); ++k) r += (k ? ", " : "") + params[k]->nombre;
  return r;
}

namespace {

// ---------------------------------------------------------------------------
// Operations on values.

class TPostOper_CrearConstanteReal final : public TPostOperUnReal {
 public:
  using TPostOperUnReal::TPostOperUnReal;
  // This spelling is also the keyword in tablaPostOpers. Both must stay equal, or a line written
  // by DefinicionStr could not be read back.
  std::string Tipo() const override { return "CrearConstateReal"; }
  // There is no input to copy a shape from, so the result is one step by one chronicle with both
  // times at 0.
  void Preparar() override { dimensionar(1, 1, 0, 0); }
  void Evaluar() override {
    if (res->nPasos >= 1) res->valores[0][0] = aReal;
  }
  std::string ParametrosStr() const override { return "aReal= " + largo(aReal); }

 protected:
  std::string definicionParametros() const override { return "\t" + corto(aReal); }
};

// One variable and one real, cell by cell: D::f(cell, aReal).
template <class D>
class TCeldaConReal : public TPostOperUnaCronVarUnReal {
 public:
  using TPostOperUnaCronVarUnReal::TPostOperUnaCronVarUnReal;
  // The cell function is the static f of the derived class, chosen at compile time, so a new
  // operation of this kind needs only its Tipo and its f.
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) { return D::f(param1->valor(i, j), aReal); });
  }
  std::string ParametrosStr() const override { return "aReal= " + largo(aReal); }

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1) + "\t" + corto(aReal); }
};

class TPostOper_minEntreCronVarYReal final : public TCeldaConReal<TPostOper_minEntreCronVarYReal> {
 public:
  using TCeldaConReal::TCeldaConReal;
  std::string Tipo() const override { return "minEntreCronVarYReal"; }
  static double f(double v, double a) { return v > a ? a : v; }  // a NaN cell is copied
  std::string ParametrosStr() const override { return "real= " + largo(aReal); }
};

class TPostOper_maxEntreCronVarYReal final : public TCeldaConReal<TPostOper_maxEntreCronVarYReal> {
 public:
  using TCeldaConReal::TCeldaConReal;
  std::string Tipo() const override { return "maxEntreCronVarYReal"; }
  static double f(double v, double a) { return a > v ? a : v; }  // a NaN cell is copied
};

class TPostOper_cronVarMasReal final : public TCeldaConReal<TPostOper_cronVarMasReal> {
 public:
  using TCeldaConReal::TCeldaConReal;
  std::string Tipo() const override { return "cronVarMasReal"; }
  static double f(double v, double a) { return v + a; }
};

// The keyword cronVarSobreReal builds this class as well, with the reciprocal as aReal: dividing
// by 4 is held as a product by 0.25, and the line is written back as cronVarPorReal with 0.25.
class TPostOper_cronVarPorReal final : public TCeldaConReal<TPostOper_cronVarPorReal> {
 public:
  using TCeldaConReal::TCeldaConReal;
  std::string Tipo() const override { return "cronVarPorReal"; }
  static double f(double v, double a) { return v * a; }
};

class TPostOper_aplicarActualizador final : public TPostOperUnaCronVarUnReal {
 public:
  using TPostOperUnaCronVarUnReal::TPostOperUnaCronVarUnReal;
  std::string Tipo() const override { return "aplicarActualizador"; }
  void Evaluar() override {
    double F = 1;  // carried by multiplication, step after step
    // The first step keeps its value, as F starts at 1. With aReal = 0.9 the next two steps are
    // multiplied by 0.9 and 0.81.
    for (int32_t i = 0; i < res->nPasos; ++i, F *= aReal)
      for (int32_t j = 0; j < res->nCronicas; ++j) res->valores[sz(i)][sz(j)] = param1->valor(i, j) * F;
  }
  std::string ParametrosStr() const override { return "q= " + largo(aReal); }

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1) + "\t" + corto(aReal); }
};

// Two variables, read clamped, cell by cell: D::f(a, b).
template <class D>
class TCeldaDosCronVars : public TPostOperDosCronVars {
 public:
  using TPostOperDosCronVars::TPostOperDosCronVars;
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) {
      // The call goes through the derived object, not through a static function, because the
      // division needs the context to know its tolerance.
      return static_cast<D*>(this)->f(param1->valor(i, j), param2->valor(i, j));
    });
  }

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1) + "\t" + nombre(param2); }
};

class TPostOper_restaCronVars final : public TCeldaDosCronVars<TPostOper_restaCronVars> {
 public:
  using TCeldaDosCronVars::TCeldaDosCronVars;
  std::string Tipo() const override { return "restaCronVars"; }
  double f(double a, double b) const { return a - b; }
};

class TPostOper_multiplicacionCronVars final : public TCeldaDosCronVars<TPostOper_multiplicacionCronVars> {
 public:
  using TCeldaDosCronVars::TCeldaDosCronVars;
  std::string Tipo() const override { return "multiplicacionCronVars"; }
  double f(double a, double b) const { return a * b; }
};

class TPostOper_divisionCronVars final : public TCeldaDosCronVars<TPostOper_divisionCronVars> {
 public:
  using TCeldaDosCronVars::TCeldaDosCronVars;
  std::string Tipo() const override { return "divisionCronVars"; }
  // A divisor within the tolerance counts as zero. A dividend that is also within it, or is NaN,
  // then gives 0, and a larger one stops the evaluation. The tolerance is read from the shared
  // context for each cell, so it is whatever value the operations evaluated before have left
  // there.
  double f(double a, double b) const {
    const double tol = contexto_->ToleranciaCero;
    if (!(std::fabs(b) <= tol)) return a / b;  // a NaN divisor divides
    if (std::fabs(a) > tol) throw EDatosErroneos("PosOper_DivisionCronVar dividiendo por CERO!");
    return 0;
  }
};

class TPostOper_acumularCronVar final : public TPostOperUnaCronVar {
 public:
  using TPostOperUnaCronVar::TPostOperUnaCronVar;
  std::string Tipo() const override { return "acumularCronVar"; }
  void Evaluar() override {
    // Each chronicle is summed on its own along the steps, so 2, 3, 5 become 2, 5, 10. The steps
    // must run upwards, because each one adds to the finished row before it.
    for (int32_t i = 0; i < res->nPasos; ++i)
      for (int32_t j = 0; j < res->nCronicas; ++j)
        res->valores[sz(i)][sz(j)] = (i ? res->valores[sz(i - 1)][sz(j)] : 0.0) + param1->valor(i, j);
  }

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1); }
};

class TPostOper_combinarCronVars final : public TPostOperMultiCronVar {
 public:
  TPostOper_combinarCronVars(TCronVar* r, TContextoVorpex* c, int32_t kLinea, std::vector<TCronVar*> ps,
                             TDAofNReal coef)
      : TPostOperMultiCronVar(r, c, kLinea, std::move(ps)), coeficientes(std::move(coef)) {}
  std::string Tipo() const override { return "combinarCronVars"; }
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) {
      double s = 0;
      // The same k indexes both vectors. They have equal length because the factory reads n
      // coefficients and then n names.
      for (size_t k = 0; k < params.size(); ++k) s += coeficientes[k] * params[k]->valor(i, j);
      return s;
    });
  }
  std::string ParametrosStr() const override {
    return "coeficientes= " + DAOfNRealToStrCorchetes(coeficientes, 16, 0, ", ");
  }
  TDAofNReal coeficientes;

 protected:
  std::string definicionParametros() const override {
    // The count is written once, in front of the coefficients, and serves the names as well when
    // the line is read again.
    return "\t" + DAOfNRealToStrConN(coeficientes, 8, 3) + (params.empty() ? "" : "\t" + CronVarsToStr(params));
  }
};

class TPostOper_combinarDespCronVars final : public TPostOperMultiCronVar {
 public:
  TPostOper_combinarDespCronVars(TCronVar* r, TContextoVorpex* c, int32_t kLinea, std::vector<TCronVar*> ps,
                                 TDAofNReal coef, TDAofNInt desp)
      : TPostOperMultiCronVar(r, c, kLinea, std::move(ps)),
        coeficientes(std::move(coef)),
        desplazamientos(std::move(desp)) {}
  std::string Tipo() const override { return "combinarDespCronVars"; }
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) {
      double s = 0;
      for (size_t k = 0; k < params.size(); ++k) {
        // A term whose displaced step falls outside the result is left out, not held at the
        // border. With an offset of -1 and 3 steps, step 0 gets nothing from that variable and
        // steps 1 and 2 read its steps 0 and 1. Adding in 64 bits keeps an extreme offset from
        // overflowing.
        const int64_t d = int64_t{i} + desplazamientos[k];
        if (d >= 0 && d < res->nPasos) s += coeficientes[k] * params[k]->valor(static_cast<int32_t>(d), j);
      }
      return s;
    });
  }
  std::string ParametrosStr() const override {
    return "coeficientes= " + DAOfNRealToStrCorchetes(coeficientes, 16, 0, ", ") +
           ", desplazamientos= " + DAOfNIntToStrCorchetes(desplazamientos, ", ");
  }
  TDAofNReal coeficientes;
  TDAofNInt desplazamientos;

 protected:
  std::string definicionParametros() const override {
    return "\t" + DAOfNRealToStrConN(coeficientes, 8, 3) +
           (params.empty() ? "" : "\t" + DAOfNIntToStrTab(desplazamientos)) +
           (params.empty() ? "" : "\t" + CronVarsToStr(params));
  }
};

class TPostOper_maximo final : public TPostOperMultiCronVar {
 public:
  using TPostOperMultiCronVar::TPostOperMultiCronVar;
  std::string Tipo() const override { return "maximo"; }
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) {
      // There is a first variable because the factory refuses an empty list. If this value is NaN
      // it stays as the result, since no comparison with it is true.
      double m = params[0]->valor(i, j);
      for (size_t k = 1; k < params.size(); ++k) {
        const double v = params[k]->valor(i, j);
        if (v > m) m = v;  // ties keep the earlier variable; a NaN never wins
      }
      return m;
    });
  }

 protected:
  std::string definicionParametros() const override { return "\t" + CronVarsToStrConN(params); }
};

class TPostOper_MultiPromedioMovil final : public TPostOperMultiCronVar {
 public:
  TPostOper_MultiPromedioMovil(TCronVar* r, TContextoVorpex* c, int32_t kLinea, std::vector<TCronVar*> ps, int32_t n)
      : TPostOperMultiCronVar(r, c, kLinea, std::move(ps)), nPasosPromedio(n) {}
  std::string Tipo() const override { return "MultiPromedioMovil"; }
  // The divisor stays N x n in the first steps too: the steps before the
  // first count as zero.
  void Evaluar() override {
    // Two variables averaged over 3 steps give a divisor of 6. If both are constantly 6, the
    // result is 12/6 = 2 at step 0, 24/6 = 4 at step 1 and 36/6 = 6 from step 2 on.
    const double divisor = static_cast<double>(nPasosPromedio) * static_cast<double>(params.size());
    porCelda(*res, [this, divisor](int32_t i, int32_t j) {
      double s = 0;
      // The window is summed afresh for each cell instead of being carried as a running total, so
      // rounding errors do not pile up along the steps.
      for (int32_t p = std::max(0, i - nPasosPromedio + 1); p <= i; ++p)
        for (const TCronVar* x : params) s += x->valor(p, j);
      return s / divisor;
    });
  }
  int32_t nPasosPromedio;

 protected:
  std::string definicionParametros() const override {
    return "\t" + CronVarsToStrConN(params) + "\t" + entero(nPasosPromedio);
  }
};

class TPostOper_acumularConPisoYTecho final : public TPostOperMultiCronVar {
 public:
  TPostOper_acumularConPisoYTecho(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* inc, TCronVar* piso_,
                                  TCronVar* techo_, double valIni)
      : TPostOperMultiCronVar(r, c, kLinea, {inc, piso_, techo_}),
        incrementos(inc),
        piso(piso_),
        techo(techo_),
        ValIni(valIni) {}
  std::string Tipo() const override { return "acumularConPisoYTecho"; }
  void Preparar() override {
    // The base gives the result the largest shape of the three variables. The increments must then
    // have exactly that shape, because Evaluar writes to each of their cells, while the floor and
    // the ceiling are only read.
    TPostOperMultiCronVar::Preparar();
    chequear();
  }
  void Evaluar() override {
    chequear();  // the applied increments are written back unclamped
    for (int32_t i = 0; i < res->nPasos; ++i)
      for (int32_t j = 0; j < res->nCronicas; ++j) {
        // The level before this step is the finished row above or, at step 0, ValIni for all
        // chronicles.
        const double x = i ? res->valores[sz(i - 1)][sz(j)] : ValIni;
        const double d = incrementos->valor(i, j), L = piso->valor(i, j), U = techo->valor(i, j);
        double nivel = x, efectivo = 0;
        // A level already at or past a limit, with an increment that does not bring it back, stays
        // where it is: it is not pulled to the limit, and the applied increment is 0. This test
        // must come first, as the branches below take it that the level started on the inner side
        // of the limit.
        if ((x >= U && d >= 0) || (x <= L && d <= 0)) {
          // held at the ceiling or the floor
        } else if (const double y = x + d; y > U && d > 0) {
          // Only the part that fits is applied. With a ceiling of 100, a level of 95 and an
          // increment of 10, y is 105 and e is 5, so the level becomes 100 and the applied
          // increment 5.
          if (const double e = y - U; e <= d) nivel = U, efectivo = d - e;
        } else if (y < L && d < 0) {
          // Here e and d are both negative. With a floor of 0, a level of 3 and an increment of
          // -5, y is -2 and e is -2, so the level becomes 0 and the applied increment -3.
          if (const double e = y - L; e >= d) nivel = L, efectivo = d - e;
        } else {
          nivel = y, efectivo = d;
        }
        res->valores[sz(i)][sz(j)] = nivel;
        // The requested increment is replaced by the applied one, so the lines evaluated after
        // this one read the applied increments. It must come after d has been read.
        incrementos->valores[sz(i)][sz(j)] = efectivo;
      }
  }
  std::string ParametrosStr() const override { return "ValIni:" + corto(ValIni); }
  TCronVar *incrementos, *piso, *techo;
  double ValIni;

 protected:
  std::string definicionParametros() const override { return "\t" + CronVarsToStr(params) + "\t" + corto(ValIni); }

 private:
  void chequear() const { exigirForma(incrementos, res->nPasos, res->nCronicas, true, "incrementos"); }
};

// ---------------------------------------------------------------------------
// Across chronicles and reshaping.

class TPostOper_MultiOrdenar final : public TPostOperMultiCronVar {
 public:
  using TPostOperMultiCronVar::TPostOperMultiCronVar;
  std::string Tipo() const override { return "MultiOrdenar"; }
  // Nothing is sized here: the result variable is itself the data to sort, and its rows come from
  // an earlier line.
  void Preparar() override {}
  // One index array and one scratch row serve the whole evaluation; a
  // companion's old row becomes the scratch row for the next one.
  void Evaluar() override {
    if (res->nPasos < 1) return;
    // The width is taken from the row itself, and the index array and scratch row must match it
    // exactly, since the sort carries the index along with the values.
    const int32_t N = static_cast<int32_t>(res->valores[0].size());
    for (const TCronVar* x : params) exigirForma(x, res->nPasos, N, false, "acompañante");
    if (indice_.size() != sz(N)) indice_.assign(sz(N), 0);
    if (fila_.size() != sz(N)) fila_.assign(sz(N), 0.0);
    for (int32_t i = 0; i < res->nPasos; ++i) {
      for (int32_t c = 0; c < N; ++c) indice_[sz(c)] = c;
      QSort_NReal_Creciente_ConIndice(res->valores[sz(i)], indice_);
      for (TCronVar* x : params) {
        TDAofNReal& fila = x->valores[sz(i)];
        // After the sort, position c of the index tells which chronicle the value came from. A row
        // 30, 10, 20 is sorted to 10, 20, 30 with index 1, 2, 0, so a companion row 7, 8, 9
        // becomes 8, 9, 7 and stays paired with it.
        for (int32_t c = 0; c < N; ++c) fila_[sz(c)] = fila[sz(indice_[sz(c)])];
        if (fila.size() == fila_.size())
          fila.swap(fila_);
        else  // a wider companion keeps its chronicles past N
          std::copy(fila_.begin(), fila_.end(), fila.begin());
      }
    }
  }

 protected:
  std::string definicionParametros() const override { return "\t" + CronVarsToStrConN(params); }

 private:
  TDAofNInt indice_;
  TDAofNReal fila_;
};

class TPostOper_MonotonizarCronVars final : public TPostOperMultiCronVar {
 public:
  TPostOper_MonotonizarCronVars(TCronVar* r, TContextoVorpex* c, int32_t kLinea, std::vector<TCronVar*> ps,
                                int32_t nPasos, bool dec)
      : TPostOperMultiCronVar(r, c, kLinea, std::move(ps)), NPasos(nPasos), decreciente(dec) {}
  std::string Tipo() const override { return "monotonizar"; }
  void Evaluar() override {
    for (const TCronVar* x : params) exigirForma(x, res->nPasos, res->nCronicas, false, "acompañante");
    v_.resize(sz(NPasos));
    w_.resize(sz(NPasos));
    indice_.resize(sz(NPasos));
    // Only whole blocks are sorted. With 10 steps and NPasos = 4 there are 2 blocks, and steps 8
    // and 9 keep their order; with fewer steps than NPasos nothing changes. The factory refuses an
    // NPasos below 1, which this division needs.
    const int32_t B = res->nPasos / NPasos;
    for (int32_t c = 0; c < res->nCronicas; ++c)
      for (int32_t b = 0; b < B; ++b) {
        // The sort runs along the steps of one chronicle inside a block, not across chronicles as
        // in MultiOrdenar. In decreasing order a block 5, 9, 2 becomes 9, 5, 2 with index 1, 0, 2,
        // and a companion block 1, 2, 3 becomes 2, 1, 3.
        const int32_t s0 = b * NPasos;
        for (int32_t t = 0; t < NPasos; ++t) {
          v_[sz(t)] = res->valores[sz(s0 + t)][sz(c)];
          indice_[sz(t)] = t;
        }
        if (decreciente)
          QSort_NReal_Decreciente_ConIndice(v_, indice_);
        else
          QSort_NReal_Creciente_ConIndice(v_, indice_);
        for (int32_t t = 0; t < NPasos; ++t) res->valores[sz(s0 + t)][sz(c)] = v_[sz(t)];
        for (TCronVar* x : params) {
          // The companion's block is copied out before it is rewritten; permuting it in place
          // would overwrite cells that are still to be read.
          for (int32_t t = 0; t < NPasos; ++t) w_[sz(t)] = x->valores[sz(s0 + t)][sz(c)];
          for (int32_t t = 0; t < NPasos; ++t) x->valores[sz(s0 + t)][sz(c)] = w_[sz(indice_[sz(t)])];
        }
      }
  }
  std::string ParametrosStr() const override {
    std::string r;
    for (size_t k = 0; k < params.size(); ++k) r += (k ? "\t" : "") + params[k]->nombre;
    return r + ", NPasos= " + entero(NPasos) + (decreciente ? ", DEC" : ", INC");
  }
  int32_t NPasos;
  bool decreciente;

 protected:
  std::string definicionParametros() const override {
    return "\t" + CronVarsToStrConN(params) + "\t" + entero(NPasos) + "\t" + booleano(decreciente);
  }

 private:
  TDAofNReal v_, w_;
  TDAofNInt indice_;
};

// (N - 1) x p + 0.5, truncated and held in [0, N - 1]; NaN gives 0.
int32_t posicionCuantil(int32_t N, double p) {
  // Adding 0.5 before truncating picks the nearest position: with N = 100 and p = 0.05, x is 5.45
  // and the position 5. The limits are tested on the double, because converting one that does not
  // fit in an int32_t is undefined.
  const double x = static_cast<double>(N - 1) * p + 0.5;
  if (!(x >= 0)) return 0;
  if (x >= N - 1) return N - 1;
  return static_cast<int32_t>(x);
}

class TPostOper_CVaR final : public TPostOperUnaCronVar {
 public:
  TPostOper_CVaR(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* p, double p1_, double p2_, int32_t pre)
      : TPostOperUnaCronVar(r, c, kLinea, p), p1(p1_), p2(p2_), preOrdenar(pre) {}
  std::string Tipo() const override { return "CVaR"; }
  // The chronicles are reduced to a single one, the mean, while the steps stay as in the input.
  void Preparar() override { dimensionar(1, param1->nPasos, param1->PrimeraMuestra_dt, param1->DurPaso_horas); }
  void Evaluar() override {
    if (param1->nPasos < 1 || res->nPasos < 1) return;
    const int32_t N = param1->nCronicas;
    // Both ends are included and may come in either order. With 100 chronicles, p1 = 0 and p2 =
    // 0.05 the positions are 0 to 5, so 6 values are averaged. They are the lowest when preOrdenar
    // is positive, the highest when it is negative, and the first ones as they lie when it is 0.
    int32_t k1 = posicionCuantil(N, p1), k2 = posicionCuantil(N, p2);
    if (k2 < k1) std::swap(k1, k2);
    const double m = k2 - k1 + 1;
    for (int32_t i = 0; i < res->nPasos; ++i) {
      // If the input now has fewer steps than the result, its last row is used for the remaining
      // steps.
      const TDAofNReal& entrada = param1->valores[sz(std::min(i, param1->nPasos - 1))];
      const TDAofNReal* fila = &entrada;
      if (preOrdenar != 0) {
        // The sort works on a copy, so the input keeps the order of its chronicles for the
        // operations that follow.
        fila_.assign(entrada.begin(), entrada.end());
        if (preOrdenar > 0)
          QSort_NReal_Creciente(fila_);
        else
          QSort_NReal_Decreciente(fila_);
        fila = &fila_;
      }
      double s = 0;
      for (int32_t k = k1; k <= k2; ++k) s += (*fila)[sz(k)];
      res->valores[sz(i)][0] = s / m;
    }
  }
  std::string ParametrosStr() const override {
    return "p1:" + corto(p1) + ", p2: " + corto(p2) + ", preOrdenar:" + entero(preOrdenar);
  }
  double p1, p2;
  int32_t preOrdenar;

 protected:
  std::string definicionParametros() const override {
    return "\t" + nombre(param1) + "\t" + corto(p1) + "\t" + corto(p2) + "\t" + entero(preOrdenar);
  }

 private:
  TDAofNReal fila_;
};

class TPostOper_AcumCron final : public TPostOperUnaCronVar {
 public:
  TPostOper_AcumCron(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* p, bool prom, int32_t sent)
      : TPostOperUnaCronVar(r, c, kLinea, p), promediar(prom), sentido(sent) {}
  std::string Tipo() const override { return "AcumCron"; }
  void Evaluar() override {
    // Any other direction leaves the result as it was before the evaluation.
    if (sentido != 0 && sentido != 1) return;
    const int32_t N = res->nCronicas;
    fila_.resize(sz(std::max(N, 0)));
    for (int32_t i = 0; i < res->nPasos; ++i) {
      // The input row is copied first: the result may be the input.
      for (int32_t c = 0; c < N; ++c) fila_[sz(c)] = param1->valor(i, sentido == 0 ? c : N - 1 - c);
      // A row 4, 2, 6 gives the sums 4, 6, 12, or the averages 4, 3, 4 when promediar is set. With
      // sentido 1 the row is taken from its last chronicle backwards and the sums are 6, 8, 12, so
      // position 0 of the result belongs to the last chronicle.
      double s = 0;
      for (int32_t j = 0; j < N; ++j) {
        s += fila_[sz(j)];
        res->valores[sz(i)][sz(j)] = promediar ? s / (j + 1) : s;
      }
    }
  }

 protected:
  std::string definicionParametros() const override {
    return "\t" + nombre(param1) + "\t" + booleano(promediar) + "\t" + entero(sentido);
  }

 public:
  bool promediar;
  int32_t sentido;

 private:
  TDAofNReal fila_;
};

class TPostOper_Enventanar final : public TPostOperUnaCronVar {
 public:
  TPostOper_Enventanar(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* p, double pI, double pF)
      : TPostOperUnaCronVar(r, c, kLinea, p) {
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(pI >= 0 && pI <= 1)) throw EDatosErroneos("TPostOper_Enventanar.Create: No se cumple 0<=pIni<=1");
    if (!(pF >= 0 && pF <= 1)) throw EDatosErroneos("TPostOper_Enventanar.Create: No se cumple 0<=pFin<=1");
    // The two ends may come in either order. Preparar needs the smaller one first, or the number
    // of chronicles could come out below 1.
    pIni = std::min(pI, pF);
    pFin = std::max(pI, pF);
  }
  std::string Tipo() const override { return "Enventanar"; }
  void Preparar() override {
    const int32_t N = param1->nCronicas;
    // With 100 chronicles, 0.1 and 0.9 give 10.4 and 89.6, truncated to 10 and 89, so the result
    // holds the 80 chronicles from 10 to 89. Evaluar shifts its reads by kIni, so it depends on
    // this having run.
    kIni = static_cast<int32_t>((N - 1) * pIni + 0.5);
    kFin = static_cast<int32_t>((N - 1) * pFin + 0.5);
    dimensionar(int64_t{kFin} - kIni + 1, param1->nPasos, param1->PrimeraMuestra_dt, param1->DurPaso_horas);
  }
  void Evaluar() override {
    porCelda(*res, [this](int32_t i, int32_t j) { return param1->valor(i, j + kIni); });
  }
  double pIni, pFin;
  int32_t kIni = 0, kFin = -1;

 protected:
  std::string definicionParametros() const override {
    return "\t" + nombre(param1) + "\t" + corto(pIni) + "\t" + corto(pFin);
  }
};

class TPostOper_potenciaFirmeHidraulica final : public TPostOperMultiCronVar {
 public:
  using TPostOperMultiCronVar::TPostOperMultiCronVar;
  std::string Tipo() const override { return "potenciaFirmeHidraulica"; }
  void Preparar() override {
    chequearEntradas();
    const TCronVar* x0 = params[0];
    // The result has one column for each variable and a last one for the total.
    dimensionar(static_cast<int64_t>(params.size()) + 1, x0->nPasos, x0->PrimeraMuestra_dt, x0->DurPaso_horas);
  }
  void Evaluar() override {
    chequearEntradas();
    const TCronVar* x0 = params[0];
    const int32_t N = x0->nCronicas, n = static_cast<int32_t>(params.size());
    if (x0->nPasos < 1) return;
    // The input may have been re-sized after Preparar, and the rows of the result are indexed
    // directly below.
    exigirForma(res, x0->nPasos, n + 1, false, "resultado");
    total_.resize(sz(N));
    // The totals are sorted downwards, so this position leaves about 95 % of them at or above P.
    // With 100 chronicles it is 94.05 truncated to 94, and 95 totals are at or above it.
    const int32_t k95 = static_cast<int32_t>(0.95 * (N - 1));
    for (int32_t i = 0; i < x0->nPasos; ++i) {
      std::fill(total_.begin(), total_.end(), 0.0);
      // The totals must be added before the variables are sorted: each variable is sorted on its
      // own, and from then on a column no longer belongs to a single chronicle.
      for (const TCronVar* x : params)
        for (int32_t j = 0; j < N; ++j) total_[sz(j)] += x->valores[sz(i)][sz(j)];
      // This sorts the input variables themselves, so the lines evaluated later find their rows in
      // decreasing order.
      for (TCronVar* x : params) QSort_NReal_Decreciente(x->valores[sz(i)]);
      QSort_NReal_Decreciente(total_);
      const double P = total_[sz(k95)];
      // The first position nearest to P; starting from +inf picks one even
      // when none is nearer than P itself.
      int32_t w = 0;
      double mejor = std::numeric_limits<double>::infinity();
      for (int32_t j = 0; j < N; ++j) {
        // S adds the sorted rows at one position, so it need not equal any of the totals. With
        // rows 10, 2 and 1, 8 the totals are 11 and 10, and P is 11. The sorted rows 10, 2 and 8,
        // 1 add up to 18 and 3; 18 is nearer to 11, so w is 0 and the result row is 10, 8, 11.
        double S = 0;
        for (const TCronVar* x : params) S += x->valores[sz(i)][sz(j)];
        if (std::fabs(S - P) < mejor) mejor = std::fabs(S - P), w = j;
      }
      for (int32_t k = 0; k < n; ++k) res->valores[sz(i)][sz(k)] = params[sz(k)]->valores[sz(i)][sz(w)];
      res->valores[sz(i)][sz(n)] = P;
    }
  }

 protected:
  std::string definicionParametros() const override { return "\t" + CronVarsToStrConN(params); }

 private:
  void chequearEntradas() const {
    for (const TCronVar* x : params) exigirForma(x, params[0]->nPasos, params[0]->nCronicas, true, "central");
  }
  TDAofNReal total_;
};

class TPostOper_Recronizar final : public TPostOperUnaCronVar {
 public:
  // The shape is fixed here, from the input's shape when the line is read.
  TPostOper_Recronizar(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* p, int32_t k)
      : TPostOperUnaCronVar(r, c, kLinea, p), nPasosAgrupados(k) {  // k >= 1
    nCronicasEntrada_ = p->nCronicas;
    // The product is made in 64 bits so that dimensionar can refuse it if it is too large. An
    // input of 730 steps by 10 chronicles with k = 365 gives 2 steps by 3650 chronicles.
    nCronicasRes_ = int64_t{k} * p->nCronicas;
    // The division drops an incomplete last group: 740 steps in groups of 365 also give 2 steps,
    // and the last 10 are not used.
    nPasosRes_ = p->nPasos / k;
    durPasoRes_ = k * p->DurPaso_horas;
  }
  std::string Tipo() const override { return "Recronizar"; }
  void Preparar() override { dimensionar(nCronicasRes_, nPasosRes_, param1->PrimeraMuestra_dt, durPasoRes_); }
  void Evaluar() override {
    // The column arithmetic below divides by N, which must not be zero.
    if (nCronicasEntrada_ < 1) return;
    const int32_t N = nCronicasEntrada_, k = nPasosAgrupados;
    // The quotient of the column picks the step inside the group and the remainder the chronicle.
    // With N = 10 and k = 365, column 23 of result step 1 reads step 365 + 2 = 367 of chronicle 3.
    porCelda(*res, [this, N, k](int32_t i, int32_t col) { return param1->valor(i * k + col / N, col % N); });
  }
  int32_t nPasosAgrupados;

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1) + "\t" + entero(nPasosAgrupados); }

 private:
  int32_t nCronicasEntrada_;
  int64_t nCronicasRes_, nPasosRes_;
  double durPasoRes_;
};

class TPostOper_Transponer final : public TPostOperUnaCronVar {
 public:
  using TPostOperUnaCronVar::TPostOperUnaCronVar;
  std::string Tipo() const override { return "Transponer"; }
  void Preparar() override {
    // Steps and chronicles change places in the counts, but the two times are carried over from
    // the input as they are.
    dimensionar(param1->nPasos, param1->nCronicas, param1->PrimeraMuestra_dt, param1->DurPaso_horas);
  }
  void Evaluar() override {
    if (res == param1) {  // square (a re-shaped one is zeros): swap across the diagonal
      // Only the cells above the diagonal are visited; going through all of them would swap each
      // pair twice and leave the matrix as it was.
      for (int32_t i = 0; i < res->nPasos; ++i)
        for (int32_t j = i + 1; j < std::min(res->nCronicas, res->nPasos); ++j)
          std::swap(res->valores[sz(i)][sz(j)], res->valores[sz(j)][sz(i)]);
      return;
    }
    porCelda(*res, [this](int32_t i, int32_t j) { return param1->valor(j, i); });
  }

 protected:
  std::string definicionParametros() const override { return "\t" + nombre(param1); }
};

// ---------------------------------------------------------------------------
// Change of time step.

class TPostOper_cambioPasoDeTiempo final : public TPostOperUnaCronVar {
 public:
  // tipoCPT picks the rule. Codes 0 and 2 add source steps weighted by the time they share with a
  // new step, and code 0 then scales the sums by h1/h2. Codes 1 and 3 keep the minimum and the
  // maximum, and code 4 one entry chosen by its number. Going from 1 h to 24 h, code 2 gives the
  // sum of the 24 values and code 0 their average.
  TPostOper_cambioPasoDeTiempo(TCronVar* r, TContextoVorpex* c, int32_t kLinea, TCronVar* p, double h2, int32_t tipo,
                               int32_t iesima)
      : TPostOperUnaCronVar(r, c, kLinea, p), horasPasoNuevo(h2), tipoCPT(tipo), iesimaEntrada(iesima) {}
  std::string Tipo() const override { return "cambioPasoDeTiempo"; }

  void Preparar() override {
    // Evaluar sets the whole result to zero before it reads the input, so the two must be
    // different variables.
    if (res == param1)
      throw EDatosErroneos(
          "TPostOper_cambioPasoDeTiempo, NO es posible usar la misma cronVar a la salida y a la entrada de esta "
          "operación.");
    if (!(horasPasoNuevo > 0) || !std::isfinite(horasPasoNuevo))
      fallarEnLinea("TPostOper_cambioPasoDeTiempo: horasPasoNuevo debe ser positivo y finito y es " +
                    corto(horasPasoNuevo));
    // Only whole new steps are kept: 100 steps of 1 h give 4.17 steps of 24 h, so the result has 4
    // and the last 4 hours are left out. The negated test below refuses a NaN as well as a count
    // under 1.
    const double M = std::trunc(aBorde(param1->nPasos * (param1->DurPaso_horas / horasPasoNuevo)));
    if (!(M >= 1))
      throw EDatosErroneos("TPostOper_cambioPasoDeTiempo, el resultado tendría CERO datos. Revise los parámetros.");
    // A double too large for int64_t cannot be converted, so a huge M is replaced by 2^50, which
    // is still more than dimensionar accepts and is refused there with its own message.
    dimensionar(param1->nCronicas, M > 1e15 ? int64_t{1} << 50 : static_cast<int64_t>(M), param1->PrimeraMuestra_dt,
                horasPasoNuevo);
  }

  void Evaluar() override {
    if (res->nPasos < 1) return;
    // The rows of the input are indexed directly up to the result's chronicle count, and the input
    // may have changed shape since Preparar.
    exigirForma(param1, 1, res->nCronicas, false, "entrada");
    const double h1 = param1->DurPaso_horas, h2 = horasPasoNuevo, r = h1 / h2;
    if (!(r > 0) || !std::isfinite(r))  // the input was re-sized since
      throw EDatosErroneos("TPostOper_cambioPasoDeTiempo, el resultado tendría CERO datos. Revise los parámetros.");
    const int32_t M = res->nPasos, nc = res->nCronicas;
    // The codes that add accumulate into these rows, and a new step that no source step fills
    // keeps this zero.
    for (auto& fila : res->valores) std::fill(fila.begin(), fila.end(), 0.0);
    if (tipoCPT == 0 || tipoCPT == 2) {
      // When the new step is not shorter than the old one, a source step touches at most two new
      // steps, which is what agregar relies on. Otherwise it can cover several, and repartir
      // spreads it over them.
      if (h1 <= h2)
        agregar(r, M, nc);
      else
        repartir(r, M, nc);
      if (tipoCPT == 0) escalarTMatOfNReal(res->valores, r);
    } else {
      // A longer source step could span more than two new steps, and seleccionar looks only at the
      // first and last one it touches.
      if (h1 > h2)
        throw EDatosErroneos(
            "CambioPasoDeTiempo ...las operaciones Primero, Ultimo, Minimo y Maximo no adminten reducir el paso en "
            "la implementación actual.");
      seleccionar(r, M, nc);
    }
  }

  std::string ParametrosStr() const override {
    return "horasPasoNuevo= " + largo(horasPasoNuevo) + ", tipoCPT= " + entero(tipoCPT) +
           (tipoCPT == 4 ? ", iesimaEntrada= " + entero(iesimaEntrada) : "");
  }

  double horasPasoNuevo;
  int32_t tipoCPT;
  int32_t iesimaEntrada;  // -1: none

 protected:
  std::string definicionParametros() const override {
    return "\t" + nombre(param1) + "\t" + corto(horasPasoNuevo) + "\t" + entero(tipoCPT) + "\t" + entero(iesimaEntrada);
  }

 private:
  // Where source step k lies, in new steps: [t0, t1) from new step j1 to j2.
  struct TTramo {
    double t0, t1;
    int32_t j1, j2;
  };
  // A position within rounding of a step border is on it: 390 steps of
  // 133 h are 399 steps of 130 h, though 390 x (133 / 130) falls short of
  // 399 in double precision and would lose the last step.
  static double aBorde(double t) {
    // The tolerance grows with the position: it is 1e-9 up to 1, and 4e-7 of a step at position
    // 400.
    const double n = std::round(t);
    return std::fabs(t - n) <= 1e-9 * std::max(1.0, std::fabs(t)) ? n : t;
  }
  static TTramo tramo(int32_t k, double r) {
    // The end is computed as (k + 1) * r and not as t0 + r, so it is the same number that the next
    // source step gets as its start, and consecutive stretches neither overlap nor leave a gap. A
    // step that ends exactly on a border has j2 = j1 + 1 even though none of it lies in j2.
    const double t0 = aBorde(k * r), t1 = aBorde((k + 1) * r);
    return {t0, t1, static_cast<int32_t>(t0), static_cast<int32_t>(t1)};
  }
  static void chequearFraccion(double x) {
    // The small margin allows for rounding, and the negated form makes a NaN fail too.
    if (!(x >= -1e-10 && x <= 1 + 1e-10))
      throw EDatosErroneos("TPostOper_cambioPasoDeTiempo.Evaluar->Error, alfa o beta fuera de rango");
  }
  // alfa: the part of source step k in new step j1 (1 when it lies in one).
  double alfaDe(const TTramo& t, double h2h1) const {
    if (t.j1 == t.j2) return 1;
    // Going from 10 h to 24 h, source step 2 runs from hour 20 to 30, that is from 0.833 to 1.25
    // new steps. The part before the border is (1 - 0.833) x 2.4 = 0.4, the 4 of its 10 hours that
    // lie before hour 24.
    const double alfa = (t.j2 - t.t0) * h2h1;
    chequearFraccion(alfa);
    chequearFraccion(1 - alfa);
    return alfa;
  }
  void sumarFila(int32_t j, int32_t k, double f, int32_t nc) {
    const TDAofNReal& src = param1->valores[sz(k)];
    TDAofNReal& dst = res->valores[sz(j)];
    for (int32_t c = 0; c < nc; ++c) dst[sz(c)] += f * src[sz(c)];
  }

  void agregar(double r, int32_t M, int32_t nc) {
    const double h2h1 = horasPasoNuevo / param1->DurPaso_horas;
    for (int32_t k = 0; k < param1->nPasos; ++k) {
      const TTramo t = tramo(k, r);
      // Positions grow with k, so the remaining source steps lie past the end as well.
      if (t.j1 > M - 1) break;
      if (t.j1 == t.j2) {
        sumarFila(t.j1, k, 1, nc);
        continue;
      }
      // This writes to the context the operations share, so the value stays in force for the
      // divisions and the border test of repartir that are evaluated afterwards.
      contexto_->ToleranciaCero = 1e-10;
      const double alfa = alfaDe(t, h2h1);
      sumarFila(t.j1, k, alfa, nc);
      // The two shares add up to 1, so a value of 50 split at 0.4 leaves 20 in one new step and 30
      // in the next. The second share is dropped when it falls past the last new step.
      if (t.j2 <= M - 1) sumarFila(t.j2, k, 1 - alfa, nc);
    }
  }

  void repartir(double r, int32_t M, int32_t nc) {
    const double y = horasPasoNuevo / param1->DurPaso_horas;  // what a whole new step gets, per unit
    for (int32_t k = 0; k < param1->nPasos; ++k) {
      const TTramo t = tramo(k, r);
      if (t.j1 > M - 1) break;
      // The first new step gets what is left of it after t0, the ones in between get a whole share
      // y, and the last gets the part up to t1. From 24 h to 10 h, y is 0.4167 and source step 0
      // ends at 2.4, so a value of 48 is split into 20, 20 and 8.
      sumarFila(t.j1, k, (t.j1 + 1 - t.t0) * y, nc);
      for (int32_t j = t.j1 + 1; j < t.j2 && j < M; ++j) sumarFila(j, k, y, nc);
      if (std::fabs(t.t1 - t.j2) > contexto_->ToleranciaCero && t.j2 <= M - 1)
        sumarFila(t.j2, k, (t.t1 - t.j2) * y, nc);
    }
  }

  // Codes 1, 3 and 4: a new step opens with the first source step that
  // reaches it. Code 4 counts the entries of each new step from 0 and keeps
  // entry iesimaEntrada, or the last one when the step has fewer.
  void seleccionar(double r, int32_t M, int32_t nc) {
    // Any other code leaves the zeros that Evaluar has just written.
    if (tipoCPT != 1 && tipoCPT != 3 && tipoCPT != 4) return;
    // One mark for each new step tells whether its row already holds source values; without it the
    // starting zeros would take part in the minimum and the maximum.
    lleno_.assign(sz(M), 0);
    const double h2h1 = horasPasoNuevo / param1->DurPaso_horas;
    int32_t pasoActual = -1, cuenta = 0;
    for (int32_t k = 0; k < param1->nPasos; ++k) {
      const TTramo t = tramo(k, r);
      if (t.j1 > M - 1) break;
      const double alfa = alfaDe(t, h2h1), beta = t.j1 == t.j2 ? 0 : 1 - alfa;
      const TDAofNReal& src = param1->valores[sz(k)];
      if (tipoCPT == 4) {
        // An entry counts only for the new step in which it starts, and not when practically none
        // of it lies there.
        if (!(alfa > 1e-10)) continue;
        if (t.j1 != pasoActual) pasoActual = t.j1, cuenta = 0;
        // Each entry up to the wanted one overwrites the row, so the last copy stays. With
        // iesimaEntrada = 2 and only 2 entries in the step, entries 0 and 1 are copied and entry 1
        // remains. With -1 nothing is copied and the row stays at zero.
        if (iesimaEntrada >= 0 && cuenta <= iesimaEntrada) {
          std::copy_n(src.begin(), nc, res->valores[sz(t.j1)].begin());
          lleno_[sz(t.j1)] = 1;
        }
        ++cuenta;
        continue;
      }
      const bool minimo = tipoCPT == 1;
      // Shares under 0.001 are ignored, so a source step that barely touches a new step cannot
      // decide its minimum or maximum.
      if (alfa >= 0.001) {
        TDAofNReal& dst = res->valores[sz(t.j1)];
        for (int32_t c = 0; c < nc; ++c) {
          const double v = src[sz(c)];
          if (!lleno_[sz(t.j1)] || (minimo ? v < dst[sz(c)] : v > dst[sz(c)])) dst[sz(c)] = v;
        }
        // The mark is set only after the whole row, so that the first source step is stored for
        // each chronicle without being compared.
        lleno_[sz(t.j1)] = 1;
      }
      if (beta >= 0.001 && t.j2 <= M - 1) {
        // The step that crosses the border opens the next new step, so it is copied without
        // comparing. From 10 h to 24 h, the values 5, 3, 4, 9, 7 have the minima 3 and 4 and the
        // maxima 5 and 9: the 4 crosses the border and counts in both new steps.
        std::copy_n(src.begin(), nc, res->valores[sz(t.j2)].begin());
        lleno_[sz(t.j2)] = 1;
      }
    }
  }

  std::vector<uint8_t> lleno_;
};

// ---------------------------------------------------------------------------
// The factory.

// The parameters of one line, read through the template reader.
class TLecturaLinea {
 public:
  // Each read cuts its parameter off the front of the line held by reference, so the reads must
  // follow the order of the line. That is why the factories read into local variables first: C++
  // leaves the order of function arguments open. buscar takes nothing off the line and can stand
  // among the arguments.
  TLecturaLinea(TLectorVorpex3Defs& r, std::string& linea) : r_(r), linea_(linea) {}

  // The parameter number is kept with the name because the lookup comes later, when the reader's
  // counter has moved on to other parameters.
  struct TNombre {
    std::string texto;
    int32_t kParametro;
  };
  TNombre nombre() {
    std::string t = r_.LeerParametro(linea_);
    return {std::move(t), r_.kParametro};
  }
  // "nil" names nothing, and no operation works without its variables.
  TCronVar* buscar(const TNombre& n) const {
    if (minusculasASCII(n.texto) == "nil")
      throw EDatosErroneos("PostOper: el parámetro " + entero(n.kParametro) +
                           " es \"nil\" y debe nombrar una CronVar, leyendo la línea " + entero(r_.kLinea));
    return r_.BuscarCronVar(n.texto);
  }
  TCronVar* variable() { return buscar(nombre()); }
  double real() { return StrToNRealConEvaluador(r_.LeerParametro(linea_)); }
  // The next word, evaluated, without joining quotes or counting it.
  double realSinContar() { return NextFloat(linea_); }
  int32_t entero_() { return StrToInt(r_.LeerParametro(linea_)); }
  bool booleano_() { return TextToBool(r_.LeerParametro(linea_)); }
  // A count that divides or bounds a loop: below 1 is refused.
  int32_t enteroPositivo(const char* tipo, const char* parametro) {
    const int32_t n = entero_();
    if (n < 1)
      throw EDatosErroneos(std::string("PostOper: ") + tipo + " necesita " + parametro + " de 1 o más y el parámetro " +
                           entero(r_.kParametro) + " da " + entero(n) + ", leyendo la línea " + entero(r_.kLinea));
    return n;
  }
  // A counted list of variables, each looked up as soon as it is read;
  // a name in `excluir` is dropped unread.
  std::vector<TCronVar*> lista(int32_t n, const std::string* excluir = nullptr) {
    std::vector<TCronVar*> vs;
    for (int32_t k = 0; k < n; ++k) {
      const TNombre s = nombre();
      // The name has already been taken off the line and uses up one of the n, so the parameters
      // after the list stay in place. The comparison is exact, letter case included.
      if (excluir && s.texto == *excluir) continue;
      vs.push_back(buscar(s));
    }
    return vs;
  }
  [[noreturn]] void listaVacia(const char* tipo, int32_t kParametro) const {
    throw EDatosErroneos(std::string("PostOper: ") + tipo + " necesita al menos una CronVar y el parámetro " +
                         entero(kParametro) + " da 0, leyendo la línea " + entero(r_.kLinea));
  }
  int32_t kParametro() const { return r_.kParametro; }
  int32_t kLinea() const { return r_.kLinea; }
  int32_t version() const { return r_.version; }
  TContextoVorpex* contexto() const { return &r_.contexto; }

 private:
  TLectorVorpex3Defs& r_;
  std::string& linea_;
};

using TCrear = std::function<std::unique_ptr<TPostOper>(TLecturaLinea&)>;

// A line "resCronVar aCronVar <reals>": names read first, looked up last to
// first.
template <class C>
TCrear unaCronVarUnReal(bool reciproco = false) {
  return [reciproco](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
    const auto sr = l.nombre(), sa = l.nombre();
    const double x = l.real();
    // Looking up from last to first settles which name is reported when several are unknown: the
    // last one in the line.
    TCronVar* a = l.buscar(sa);
    TCronVar* r = l.buscar(sr);
    return std::make_unique<C>(r, l.contexto(), l.kLinea(), a, reciproco ? 1 / x : x);
  };
}

template <class C>
TCrear dosCronVars() {
  return [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
    const auto sr = l.nombre(), sa = l.nombre(), sb = l.nombre();
    TCronVar* b = l.buscar(sb);
    TCronVar* a = l.buscar(sa);
    TCronVar* r = l.buscar(sr);
    return std::make_unique<C>(r, l.contexto(), l.kLinea(), a, b);
  };
}

template <class C>
TCrear unaCronVar() {
  return [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
    const auto sr = l.nombre(), sa = l.nombre();
    TCronVar* a = l.buscar(sa);
    TCronVar* r = l.buscar(sr);
    return std::make_unique<C>(r, l.contexto(), l.kLinea(), a);
  };
}

// A counted list that must not be empty.
template <class C>
TCrear listaNoVacia(const char* tipo) {
  return [tipo](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
    const auto sr = l.nombre();
    const int32_t n = l.entero_();
    // The position of the count is saved now because reading the names moves the reader's counter
    // on, and the message for an empty list must point at the count.
    const int32_t kN = l.kParametro();
    std::vector<TCronVar*> vs = l.lista(n);
    if (vs.empty()) l.listaVacia(tipo, kN);
    return std::make_unique<C>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs));
  };
}

std::unique_ptr<TPostOper> crearCambioPaso(TLecturaLinea& l) {
  const auto sr = l.nombre(), sa = l.nombre();
  const double h2 = l.real();
  int32_t tipo = 0, iesima = -1;
  // The template version decides what follows the step length: from 12 on a code and an entry
  // number, from 8 to 11 a single code of an older numbering, and before 8 a flag, true for code 0
  // and false for code 2.
  if (l.version() >= 12) {
    tipo = l.entero_();
    iesima = l.entero_();
  } else if (l.version() >= 8) {
    switch (const int32_t viejo = l.entero_(); viejo) {
      case 0:
        tipo = 0;
        break;
      case 1:
        tipo = 1;
        break;
      case 2:
        // Old code 2 becomes code 4 with entry 0, the first one of each new step.
        tipo = 4, iesima = 0;
        break;
      case 3:
        tipo = 2;
        break;
      case 4:
        tipo = 3;
        break;
      case 5:
        // The -2 is a mark replaced below by the input's step count. Entries are counted from 0,
        // so no entry gets that number and the last one stays. A -2 written as the entry number
        // from version 12 on is replaced in the same way.
        tipo = 4, iesima = -2;
        break;  // the input's step count, once it is found
      default:
        // An unknown old code is kept as it is; none of the rules acts on it, and the line is
        // still read.
        tipo = viejo;
    }
  } else {
    tipo = l.booleano_() ? 0 : 2;
  }
  TCronVar* a = l.buscar(sa);
  TCronVar* r = l.buscar(sr);
  // "Last": an index no step's entry count reaches takes the last entry.
  if (iesima == -2) iesima = a->nPasos;
  return std::make_unique<TPostOper_cambioPasoDeTiempo>(r, l.contexto(), l.kLinea(), a, h2, tipo, iesima);
}

struct TClavePostOper {
  const char* clave;
  TCrear crear;
};

// In the order the keywords are tested.
const std::vector<TClavePostOper>& tablaPostOpers() {
  // The table is built once, on the first call. C++ makes other threads wait while that happens,
  // which matters because readers run on several threads, and afterwards it is only read. The
  // factories keep no reader in their captures; they get it with each line.
  static const std::vector<TClavePostOper> tabla = {
      {"minEntreCronVarYReal", unaCronVarUnReal<TPostOper_minEntreCronVarYReal>()},
      {"CrearConstateReal",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         const double x = l.real();
         return std::make_unique<TPostOper_CrearConstanteReal>(l.buscar(sr), l.contexto(), l.kLinea(), x);
       }},
      {"maxEntreCronVarYReal", unaCronVarUnReal<TPostOper_maxEntreCronVarYReal>()},
      {"cronVarMasReal", unaCronVarUnReal<TPostOper_cronVarMasReal>()},
      {"cronVarPorReal", unaCronVarUnReal<TPostOper_cronVarPorReal>()},
      {"restaCronVars", dosCronVars<TPostOper_restaCronVars>()},
      {"cronVarSobreReal", unaCronVarUnReal<TPostOper_cronVarPorReal>(true)},
      {"combinarCronVars",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         const int32_t n = l.entero_();
         TDAofNReal coef;
         for (int32_t k = 0; k < n; ++k) coef.push_back(l.real());
         std::vector<TCronVar*> vs = l.lista(n);
         return std::make_unique<TPostOper_combinarCronVars>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs),
                                                             std::move(coef));
       }},
      {"combinarDespCronVars",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         // This one count governs the three lists that follow, in the order coefficients, offsets
         // and names.
         const int32_t n = l.entero_();
         TDAofNReal coef;
         TDAofNInt desp;
         for (int32_t k = 0; k < n; ++k) coef.push_back(l.real());
         for (int32_t k = 0; k < n; ++k) desp.push_back(l.entero_());
         std::vector<TCronVar*> vs = l.lista(n);
         return std::make_unique<TPostOper_combinarDespCronVars>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs),
                                                                 std::move(coef), std::move(desp));
       }},
      {"aplicarActualizador",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre(), sa = l.nombre();
         const double q = l.realSinContar();
         TCronVar* a = l.buscar(sa);
         return std::make_unique<TPostOper_aplicarActualizador>(l.buscar(sr), l.contexto(), l.kLinea(), a, q);
       }},
      {"multiplicacionCronVars", dosCronVars<TPostOper_multiplicacionCronVars>()},
      {"divisionCronVars", dosCronVars<TPostOper_divisionCronVars>()},
      {"cambioPasoDeTiempo", crearCambioPaso},
      {"CVaR",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre(), sa = l.nombre();
         const double p1 = l.real(), p2 = l.real();
         const int32_t pre = l.entero_();
         TCronVar* a = l.buscar(sa);
         return std::make_unique<TPostOper_CVaR>(l.buscar(sr), l.contexto(), l.kLinea(), a, p1, p2, pre);
       }},
      {"acumularCronVar", unaCronVar<TPostOper_acumularCronVar>()},
      {"acumularConPisoYTecho",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         // The line gives the result, the increments, the floor, the ceiling and then the initial
         // level; the constructor takes the variables in that same order.
         const auto sr = l.nombre(), si = l.nombre(), sp = l.nombre(), st = l.nombre();
         const double v = l.real();
         TCronVar* t = l.buscar(st);
         TCronVar* p = l.buscar(sp);
         TCronVar* i = l.buscar(si);
         return std::make_unique<TPostOper_acumularConPisoYTecho>(l.buscar(sr), l.contexto(), l.kLinea(), i, p, t, v);
       }},
      {"potenciaFirmeHidraulica", listaNoVacia<TPostOper_potenciaFirmeHidraulica>("potenciaFirmeHidraulica")},
      {"maximo", listaNoVacia<TPostOper_maximo>("maximo")},
      {"MultiOrdenar",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         const int32_t n = l.entero_();
         // The result's own name is left out of the companions. Its row is already sorted when the
         // companions are permuted, and applying the index to it again would undo the order.
         std::vector<TCronVar*> vs = l.lista(n, &sr.texto);
         return std::make_unique<TPostOper_MultiOrdenar>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs));
       }},
      {"MultiPromedioMovil",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         // An empty list gets past this point; it is Preparar that fails on it, as its counts then
         // stay at -1.
         std::vector<TCronVar*> vs = l.lista(l.entero_());
         const int32_t N = l.enteroPositivo("MultiPromedioMovil", "nPasosPromedio");
         return std::make_unique<TPostOper_MultiPromedioMovil>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs),
                                                               N);
       }},
      {"monotonizar",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre();
         std::vector<TCronVar*> vs = l.lista(l.entero_());
         const int32_t N = l.enteroPositivo("monotonizar", "NPasos");
         const bool dec = l.booleano_();
         return std::make_unique<TPostOper_MonotonizarCronVars>(l.buscar(sr), l.contexto(), l.kLinea(), std::move(vs),
                                                                N, dec);
       }},
      {"Recronizar",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre(), sa = l.nombre();
         // The constructor divides by this number, so a value below 1 has to be refused before it
         // is built.
         const int32_t k = l.enteroPositivo("Recronizar", "nPasosAgrupados");
         TCronVar* a = l.buscar(sa);
         return std::make_unique<TPostOper_Recronizar>(l.buscar(sr), l.contexto(), l.kLinea(), a, k);
       }},
      {"Enventanar",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre(), sa = l.nombre();
         const double pI = l.real(), pF = l.real();
         TCronVar* a = l.buscar(sa);
         return std::make_unique<TPostOper_Enventanar>(l.buscar(sr), l.contexto(), l.kLinea(), a, pI, pF);
       }},
      {"Transponer", unaCronVar<TPostOper_Transponer>()},
      {"AcumCron",
       [](TLecturaLinea& l) -> std::unique_ptr<TPostOper> {
         const auto sr = l.nombre(), sa = l.nombre();
         const bool prom = l.booleano_();
         const int32_t sentido = l.entero_();
         TCronVar* a = l.buscar(sa);
         return std::make_unique<TPostOper_AcumCron>(l.buscar(sr), l.contexto(), l.kLinea(), a, prom, sentido);
       }},
  };
  return tabla;
}

}  // namespace

std::unique_ptr<TPostOper> CrearPostOperDeLinea(TLectorVorpex3Defs& lector, std::string linea, bool abrirArchivos) {
  // The keyword is compared in lower case on both sides, so its letter case in the template does
  // not matter. The line is a copy owned by this function, which the reads use up bit by bit.
  const std::string tipo = minusculasASCII(lector.LeerParametro(linea));
  for (const TClavePostOper& c : tablaPostOpers()) {
    if (minusculasASCII(c.clave) != tipo) continue;
    TLecturaLinea l(lector, linea);
    std::unique_ptr<TPostOper> op = c.crear(l);
    if (abrirArchivos) {
      // Preparing while reading gives the result its shape before the next line is read, which
      // matters to Recronizar, whose constructor takes the shape of its input. Without opened
      // files the preparation is left to EvaluarPostOpers.
      lector.contexto.consola("Preparando PostOper: " + op->Tipo());
      try {
        op->Preparar();
      } catch (const std::exception& e) {
        // The failure is raised again with the operation's keyword in front, since not all the
        // messages name it.
        throw EDatosErroneos("PostOper: " + op->Tipo() + " " + e.what());
      }
      op->preparada = true;
    }
    return op;
  }
  throw EDatosErroneos("Tipo de Post Operación desconocido \"" + tipo + "\" leyendo la línea " +
                       std::to_string(lector.kLinea));
}

// All sizes are settled before the first value is computed. An operation therefore sees the shape
// left by the last line that sized a variable, which may not be the one it was prepared with. The
// flag preparada keeps those prepared while reading from being sized again.
void EvaluarPostOpers(TLectorVorpex3Defs& lector) {
  std::vector<TPostOper*> ops;
  for (const auto& o : lector.postOpers)
    if (auto* op = dynamic_cast<TPostOper*>(o.get())) ops.push_back(op);
  for (TPostOper* op : ops)
    if (!op->preparada) {
      try {
        op->Preparar();
      } catch (const std::exception& e) {
        throw EDatosErroneos("PostOper: " + op->Tipo() + " " + e.what());
      }
      op->preparada = true;
    }
  // The order of the lines is the order of evaluation: later operations read the results of
  // earlier ones, and also the inputs that some of them sort or rewrite.
  for (TPostOper* op : ops) op->Evaluar();
}

}  // namespace zelbar
