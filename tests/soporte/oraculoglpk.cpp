/*
 * Stores a linear or mixed-integer problem in a dense matrix and bound vectors, and hands it to
 * GLPK when asked to solve. The writers touch just the stored data, after checking indices and the
 * order of writes; resolver() then builds a new GLPK problem from it, so a solve starts from no
 * earlier basis. The solution readers take their values from that GLPK object and throw unless the
 * last solve ended in an optimum. Row nf holds the objective and column nc the constants, so there
 * are nf - 1 constraints and nc - 1 variables, numbered from 1 as in GLPK.
 */
#include "tests/soporte/oraculoglpk.h"

#include <glpk.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zelbar {

namespace {

// The initial upper bound of a column; it makes the crossed-bounds test in resolver() pass for
// columns with no bound set.
constexpr NReal kInf = std::numeric_limits<NReal>::infinity();

std::string celda(int32_t i, int32_t j) { return "(" + std::to_string(i) + ", " + std::to_string(j) + ")"; }

}  // namespace

// Columns start continuous in [0, inf) and rows as inequalities. With nf = 3 and nc = 4 there is
// room for 2 constraints on 3 variables.
TOraculoGLPK::TOraculoGLPK(int32_t nf_, int32_t nc_, int32_t nEnteras)
    : TEscritorProblema(nf_, nc_),
      nEnteras_(nEnteras),
      a_(static_cast<size_t>(nf_ + 1) * (nc_ + 1), 0.0),
      lo_(nc_, 0.0),
      hi_(nc_, kInf),
      conCotaSup_(nc_, false),
      igualdad_(nf_, false),
      entera_(nc_, false) {
  if (nf_ < 1 || nc_ < 1 || nEnteras < 0)
    throw std::invalid_argument("TOraculoGLPK: tamaño inválido " + celda(nf_, nc_) + ", " + std::to_string(nEnteras) +
                                " enteras");
}

// The object is null until a first solve gets as far as creating it.
TOraculoGLPK::~TOraculoGLPK() {
  if (lp_) glp_delete_prob(lp_);
}

// Accepts the objective row and the constants column, which validarColumna refuses for bounds.
void TOraculoGLPK::validarEntrada(int32_t i, int32_t j, const char* operacion) const {
  if (i < 1 || i > nf || j < 1 || j > nc)
    throw std::out_of_range(std::string("TOraculoGLPK.") + operacion + ": la entrada " + celda(i, j) +
                            " no está en el problema de " + celda(nf, nc));
}

void TOraculoGLPK::validarColumna(int32_t k, const char* operacion) const {
  if (k < 1 || k >= nc)
    throw std::out_of_range(std::string("TOraculoGLPK.") + operacion + ": la variable " + std::to_string(k) +
                            " no está en 1.." + std::to_string(nc - 1));
}

// Looks at the current bounds: a lower bound put back to 0 no longer counts, nor does a column
// whose coefficient in the row is 0, since it shifts nothing.
bool TOraculoGLPK::filaConCotaMovida(int32_t i) const {
  for (int32_t k = 1; k < nc; ++k)
    if (lo_[k] != 0.0 && a(i, k) != 0.0) return true;
  return false;
}

// Adding to a constant stays allowed after a bound has moved, because a sum gives the same result
// before or after the shift; replacing it would wipe the shift out. For coefficients both kinds of
// write are refused.
void TOraculoGLPK::validarOrden(int32_t i, int32_t j, bool reemplaza, const char* operacion) const {
  if (j < nc && lo_[j] != 0.0)
    throw std::logic_error(std::string("TOraculoGLPK.") + operacion + ": el coeficiente " + celda(i, j) +
                           " se escribe después de la cota inferior de su columna");
  if (j == nc && reemplaza && filaConCotaMovida(i))
    throw std::logic_error(std::string("TOraculoGLPK.") + operacion + ": la constante de la fila " + std::to_string(i) +
                           " se fija después de la cota inferior de una de sus columnas");
}

NReal TOraculoGLPK::leerEntrada(int32_t i, int32_t j) const {
  validarEntrada(i, j, "getElem");
  if (j == nc && filaConCotaMovida(i))
    throw std::logic_error("TOraculoGLPK.getElem: la constante de la fila " + std::to_string(i) +
                           " se lee después de la cota inferior de una de sus columnas");
  return a(i, j);
}

void TOraculoGLPK::escribirEntrada(int32_t i, int32_t j, NReal x) {
  validarEntrada(i, j, "setElem");
  validarOrden(i, j, true, "setElem");
  a(i, j) = x;
}

void TOraculoGLPK::acumularEntrada(int32_t i, int32_t j, NReal x) {
  validarEntrada(i, j, "acumElem");
  validarOrden(i, j, false, "acumElem");
  a(i, j) += x;
}

void TOraculoGLPK::set_cotaInf(int32_t k, NReal x) {
  validarColumna(k, "set_cotaInf");
  lo_[k] = x;
}

void TOraculoGLPK::set_cotaSup(int32_t k, NReal x) {
  validarColumna(k, "set_cotaSup");
  hi_[k] = x;
  conCotaSup_[k] = true;
}

// Moves the lower bound as well, so fixing a column at a nonzero value closes its coefficients to
// later writes, while fixing it at 0 does not.
void TOraculoGLPK::set_variableFija(int32_t k, NReal x) {
  validarColumna(k, "set_variableFija");
  lo_[k] = hi_[k] = x;
  conCotaSup_[k] = true;
}

// The objective row nf is excluded, since it has no bound to turn into an equality.
void TOraculoGLPK::set_restriccionIgualdad(int32_t i) {
  if (i < 1 || i >= nf)
    throw std::out_of_range("TOraculoGLPK.set_restriccionIgualdad: la restricción " + std::to_string(i) +
                            " no está en 1.." + std::to_string(nf - 1));
  igualdad_[i] = true;
}

// The slot k is checked against the declared number but not stored; the mark goes on the column
// ivar. The lower bound is left as it was.
void TOraculoGLPK::set_entera(int32_t k, int32_t ivar, int32_t cotaSup) {
  if (k < 1 || k > nEnteras_)
    throw std::out_of_range("TOraculoGLPK.set_entera: la variable entera " + std::to_string(k) + " no está en 1.." +
                            std::to_string(nEnteras_));
  validarColumna(ivar, "set_entera");
  entera_[ivar] = true;
  set_cotaSup(ivar, cotaSup);
}

void TOraculoGLPK::set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                                       int32_t iresAcoplada) {
  set_EnteraConAcoples(k, ivar, cotaSup, {TFichaAcopleVEntera{ivarAcoplada, iresAcoplada}});
}

void TOraculoGLPK::set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& acoples) {
  // The whole list is checked before anything is written, so a refused call leaves the problem
  // untouched. An empty list passes.
  for (const TFichaAcopleVEntera& c : acoples)
    if (c.VarAcoplada != -1) throw std::logic_error("TOraculoGLPK.set_EnteraConAcoples: los acoples no se modelan");
  set_entera(k, ivar, cotaSup);
}

TCodigoSimplex TOraculoGLPK::resolver() {
  // Cleared first, so that any early return or exception below leaves the readers refusing to
  // answer.
  resuelto_ = false;
  if (lp_) glp_delete_prob(lp_);
  lp_ = nullptr;
  // Covers the unused row and column 0 too, which keep their initial zeros.
  for (NReal x : a_)
    if (!std::isfinite(x)) return TCodigoSimplex::NoFinito;
  for (int32_t k = 1; k < nc; ++k) {
    // An infinite upper bound is an error when it was set explicitly, but is the normal state of a
    // column without one.
    if (!std::isfinite(lo_[k]) || (conCotaSup_[k] && !std::isfinite(hi_[k]))) return TCodigoSimplex::NoFinito;
    // GLPK refuses crossed bounds as an input error; TSimplex finds no
    // feasible point.
    if (hi_[k] < lo_[k]) return TCodigoSimplex::Infactible;
  }
  // Found again at each solve, and read afterwards to choose between the LP and the MIP results.
  mip_ = false;
  for (int32_t k = 1; k < nc; ++k) mip_ = mip_ || entera_[k];

  lp_ = glp_create_prob();
  glp_set_obj_dir(lp_, GLP_MAX);
  const int32_t m = nf - 1, n = nc - 1;
  // GLPK aborts on a request to add zero rows or columns, so a problem with no constraints or no
  // variables skips the call.
  if (m > 0) glp_add_rows(lp_, m);
  if (n > 0) glp_add_cols(lp_, n);
  // Row i: its activity a·x must reach −b (or equal it).
  for (int32_t i = 1; i <= m; ++i) glp_set_row_bnds(lp_, i, igualdad_[i] ? GLP_FX : GLP_LO, -a(i, nc), -a(i, nc));
  for (int32_t k = 1; k <= n; ++k) {
    // GLPK wants equal bounds declared as fixed: a double-bounded column must have its lower bound
    // strictly below the upper one.
    const int tipo = !conCotaSup_[k] ? GLP_LO : hi_[k] == lo_[k] ? GLP_FX : GLP_DB;
    glp_set_col_bnds(lp_, k, tipo, lo_[k], conCotaSup_[k] ? hi_[k] : 0.0);
    if (entera_[k]) glp_set_col_kind(lp_, k, GLP_IV);
    glp_set_obj_coef(lp_, k, a(nf, k));
  }
  // Coefficient 0 is GLPK's constant term of the objective, so valorObjetivo() already includes
  // it.
  glp_set_obj_coef(lp_, 0, a(nf, nc));
  // GLPK reads these arrays from position 1; the first element is filler, which is why the count
  // passed below is the size minus one.
  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0.0};
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t k = 1; k <= n; ++k)
      if (a(i, k) != 0.0) {
        ia.push_back(i);
        ja.push_back(k);
        ar.push_back(a(i, k));
      }
  glp_load_matrix(lp_, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());

  glp_smcp parametros;
  glp_init_smcp(&parametros);
  parametros.msg_lev = GLP_MSG_OFF;
  // With integer columns this solves the relaxation, whose optimal basis glp_intopt needs as its
  // start when its presolver is off.
  const int rc = glp_simplex(lp_, &parametros);
  if (rc != 0) throw std::runtime_error("TOraculoGLPK.resolver: glp_simplex devolvió " + std::to_string(rc));
  switch (glp_get_status(lp_)) {
    case GLP_OPT:
      break;
    case GLP_NOFEAS:
      // If the relaxation has no feasible point, neither has the integer problem, so the code for
      // a MIP applies without branching.
      return mip_ ? TCodigoSimplex::SinSolucionEntera : TCodigoSimplex::Infactible;
    case GLP_UNBND:
      return TCodigoSimplex::NoAcotado;
    default:
      throw std::runtime_error("TOraculoGLPK.resolver: glp_simplex terminó en el estado " +
                               std::to_string(glp_get_status(lp_)));
  }
  if (mip_) {
    glp_iocp p;
    glp_init_iocp(&p);
    p.msg_lev = GLP_MSG_OFF;
    // Reached after an optimal relaxation only. The solver finding no integer point is an answer;
    // any other outcome short of an optimum throws.
    const int rm = glp_intopt(lp_, &p);
    if (rm != 0) throw std::runtime_error("TOraculoGLPK.resolver: glp_intopt devolvió " + std::to_string(rm));
    const int e = glp_mip_status(lp_);
    if (e == GLP_NOFEAS) return TCodigoSimplex::SinSolucionEntera;
    if (e != GLP_OPT)
      throw std::runtime_error("TOraculoGLPK.resolver: glp_intopt terminó en el estado " + std::to_string(e));
  }
  resuelto_ = true;
  return TCodigoSimplex::Optimo;
}

void TOraculoGLPK::validarResuelto(const char* operacion) const {
  if (!resuelto_) throw std::logic_error(std::string("TOraculoGLPK.") + operacion + ": no hay un óptimo que leer");
}

NReal TOraculoGLPK::valorVariable(int32_t k) const {
  validarResuelto("valorVariable");
  validarColumna(k, "valorVariable");
  return mip_ ? glp_mip_col_val(lp_, k) : glp_get_col_prim(lp_, k);
}

NReal TOraculoGLPK::valorRestriccion(int32_t i) const {
  validarResuelto("valorRestriccion");
  validarEntrada(i, nc, "valorRestriccion");
  if (i == nf) throw std::out_of_range("TOraculoGLPK.valorRestriccion: la fila del objetivo no es una restricción");
  // GLPK gives the activity a·x, without the constant. For 2x - 6 >= 0 the row was bounded below
  // by 6; at x = 5 the activity is 10 and the value returned is 10 - 6 = 4.
  return (mip_ ? glp_mip_row_val(lp_, i) : glp_get_row_prim(lp_, i)) + a(i, nc);
}

NReal TOraculoGLPK::costoReducido(int32_t k) const {
  validarResuelto("costoReducido");
  validarColumna(k, "costoReducido");
  // Checked on the mip_ of the last solve: the duals GLPK still holds would be those of the
  // relaxation, not of the integer optimum.
  if (mip_) throw std::logic_error("TOraculoGLPK.costoReducido: un problema entero no tiene costos reducidos");
  return glp_get_col_dual(lp_, k);
}

NReal TOraculoGLPK::multiplicadorRestriccion(int32_t i) const {
  validarResuelto("multiplicadorRestriccion");
  if (i < 1 || i >= nf)
    throw std::out_of_range("TOraculoGLPK.multiplicadorRestriccion: la restricción " + std::to_string(i) +
                            " no está en 1.." + std::to_string(nf - 1));
  if (mip_)
    throw std::logic_error("TOraculoGLPK.multiplicadorRestriccion: un problema entero no tiene multiplicadores");
  return glp_get_row_dual(lp_, i);
}

NReal TOraculoGLPK::valorObjetivo() const {
  validarResuelto("valorObjetivo");
  return mip_ ? glp_mip_obj_val(lp_) : glp_get_obj_val(lp_);
}

// Needs no solve, as it copies the stored data. Indices move from 1-based to 0-based, so a(1, 1)
// becomes A[0][0]; the constants keep their sign, unlike the row bounds given to GLPK.
LP TOraculoGLPK::problema() const {
  LP lp;
  const int32_t m = nf - 1, n = nc - 1;
  lp.A.assign(m, std::vector<double>(n, 0.0));
  for (int32_t i = 1; i <= m; ++i) {
    for (int32_t k = 1; k <= n; ++k) lp.A[i - 1][k - 1] = a(i, k);
    lp.b.push_back(a(i, nc));
    lp.eq.push_back(igualdad_[i]);
  }
  for (int32_t k = 1; k <= n; ++k) {
    lp.c.push_back(a(nf, k));
    lp.lo.push_back(lo_[k]);
    lp.hi.push_back(conCotaSup_[k] ? hi_[k] : kNone);
    // A column whose two bounds were set equal separately counts as fixed too, as it does in
    // resolver().
    lp.fija.push_back(conCotaSup_[k] && hi_[k] == lo_[k]);
  }
  lp.c0 = a(nf, nc);
  return lp;
}

}  // namespace zelbar
