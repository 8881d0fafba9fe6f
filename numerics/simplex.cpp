#include "numerics/simplex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

#include "numerics/formatos.h"

namespace zelbar {

namespace {

// What counts as zero in a pivot column, a price or a constant. A pivot this
// small would scale its row up by 1e7 and bring the rounding of every entry
// with it; a price this small moves the objective by less than 1e-7 USD per
// unit; a constant within it of 0 or of its bound is put there. It stays well
// above the rounding that a few hundred pivots leave on the step problems'
// entries (MW and hours up to about 1e4, costs times hours up to about 1e6 in
// the objective; each operation is off by about 1e-16 of its operands).
constexpr NReal kCeroTol = 1e-7;
// How far a row left without a pivot by the equality phase may be from
// holding: its constant is then the residue of the elimination that reduced
// it, which carries the rounding of every row combined into it (sums of
// demands, flows and volumes of 1e3 to 1e4), so it is judged looser than one
// entry. Also the least coefficient on which a row being repaired is pivoted
// onto a slack. A residue above it is a real contradiction.
constexpr NReal kRedundanteTol = 1e-4;
// Entries that size the relaxation of an allowed violation. The smallest
// positive ratio wins, and a small entry only makes its ratio larger, so the
// guard need only keep division by rounding noise out: it sits below
// kCeroTol, so that no entry the pivots still use is passed over.
constexpr NReal kViolacionTol = 1e-8;
// An allowed violation relaxes the bound by this much more than closes the
// gap exactly, so the repaired row ends strictly inside rather than at 0,
// where rounding could leave it a hair short and bring the same repair back.
constexpr NReal kPasoViolacion = 1.015;
// The equality phase takes, among the pivots at least this fraction of the
// largest, the one in the sparsest row and column: a pivot of a thousandth
// multiplies the block's other equalities by at most 1e3 (threshold pivoting,
// as sparse elimination does), and sparsity keeps the fill-in of the step
// problems' balances low.
constexpr NReal kRazonPivoteIgualdad = 1000.0;
// Long enough that the ordinary pivot choice keeps its course on degenerate
// dispatch problems; a cycle repeats far sooner (Beale's after six pivots).
constexpr int32_t kDegeneradosParaBland = 50;
// A row with more listed columns than a third of the tableau's is cheaper
// walked whole: the dense loops vectorise and need no bookkeeping.
constexpr int32_t kFilaDensa = -1;
// Where a column stands in a row's list: absent from it and from the
// column's list, or dropped from the row's (its entry became 0) but still
// in the column's, which lets go of it lazily.
constexpr int16_t kAusente = -1;
constexpr int16_t kSoloEnColumna = -2;
// Below this many rows a column is walked down every row: keeping its list
// costs more than it saves.
constexpr int32_t kFilasParaColumnas = 16;
// The index takes about three quarters of the tableau's memory again; a
// tableau beyond this many cells (512 MB of reals) is walked whole instead.
constexpr size_t kCeldasIndexables = size_t{1} << 26;

const char* const kMsgIgualdades = "PROBLEMA INFACTIBLE - No logré resolver las restricciones de igualdad.";
const char* const kMsgInfactible = "PROBLEMA INFACTIBLE - Buscando factibilidad";
const char* const kMsgSinPivoteFase1 = "NO encontramos pivote bueno - Buscando Factibilidad";
const char* const kMsgNoAcotado = "Error -- NO encontramos pivote bueno dando paso";
const char* const kMsgNoFinito = "PROBLEMA MAL PLANTEADO - valor no finito";

// Whether n values are all finite. x − x is 0 for a finite x and NaN for NaN
// and ±Inf; OR-ing its bits, sign aside, has no early exit and no
// floating-point reduction, so it vectorises and checking a whole tableau
// costs about what clearing it does.
bool todosFinitos(const NReal* p, int32_t n) {
  uint64_t bits = 0;
  for (int32_t j = 0; j < n; ++j) bits |= std::bit_cast<uint64_t>(p[j] - p[j]);
  return (bits << 1) == 0;
}

std::string textoNoFinito(NReal x) { return std::isnan(x) ? "NaN" : x > 0 ? "+Inf" : "-Inf"; }

int32_t validarFilas(int32_t nf, int32_t nc) {
  if (nf < 1 || nc < 1 || nf > TSimplex::kMaxDimension || nc > TSimplex::kMaxDimension)
    throw std::runtime_error("TSimplex.Create: el problema de " + std::to_string(nf) + " filas y " +
                             std::to_string(nc) + " columnas no cabe en la tabla (de 1 a " +
                             std::to_string(TSimplex::kMaxDimension) + " filas y columnas)");
  return nf;
}

void nombreVarPorDefecto(std::string& nombre, int32_t k) { nombre = "Var" + std::to_string(k); }
void nombreResPorDefecto(std::string& nombre, int32_t k) { nombre = "Res" + std::to_string(k); }

std::string fijo3(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 15, 3); }

}  // namespace

std::ostream& operator<<(std::ostream& os, TCodigoSimplex c) { return os << valorCodigo(c); }

ViolacionPermitida* TListaViolacionesPermitidasSimplex::find(int32_t ires) const {
  for (const auto& v : items)
    if (v->ires == ires) return v.get();
  return nullptr;
}

TSimplex::TSimplex(int32_t nf_, int32_t nc_, TProcNombre nv, TProcNombre nr)
    : TEscritorProblema(validarFilas(nf_, nc_), nc_),
      violacionesPermitidas(std::make_shared<TListaViolacionesPermitidasSimplex>()),
      nombreVar(nv ? std::move(nv) : TProcNombre(nombreVarPorDefecto)),
      nombreRes(nr ? std::move(nr) : TProcNombre(nombreResPorDefecto)),
      tabla_(nf_, nc_),
      datosFila_(nf_ + 1),
      x_inf(nc_ - 1),
      x_sup(nc_ - 1),
      top(nc_ + 1),
      left(nf_ + 1),
      iix(nc_ + 1),
      iiy(nf_ + 1),
      flg_x(nc_),
      flg_y(nf_),
      ceroFila_(nf_ + 1),
      ceroColumna_(nc_ + 1),
      noCeros_(nc_ + 1),
      visita_(nf_ + 1),
      cocientes_(std::max(nf_, nc_) + 1),
      divisor_(nf_ + 1),
      candidatas_(nf_ + 1) {
  prestarFilas();
  TSimplex::reiniciar();
}

TSimplex::TSimplex(const TSimplex& f)
    : TEscritorProblema(f),
      TLectorSolucion(f),
      mensajeDeError(),
      cnt_violacionesUsadas(f.cnt_violacionesUsadas),
      violacionesPermitidas(f.violacionesPermitidas),
      nombreVar(f.nombreVar),
      nombreRes(f.nombreRes),
      maxIteraciones(f.maxIteraciones),
      tabla_(f.tabla_),
      datosFila_(f.datosFila_.size()),
      x_inf(f.x_inf),
      x_sup(f.x_sup),
      top(f.top),
      left(f.left),
      iix(f.iix),
      iiy(f.iiy),
      cnt_infactibles(f.cnt_infactibles),
      cnt_igualdades(f.cnt_igualdades),
      cnt_varfijas(f.cnt_varfijas),
      cnt_columnasRetiradas(0),
      cnt_RestriccionesRedundantes(f.cnt_RestriccionesRedundantes),
      flg_x(f.flg_x),
      flg_y(f.flg_y),
      ceroFila_(f.ceroFila_.size()),
      ceroColumna_(f.ceroColumna_.size()),
      noCeros_(f.noCeros_.size()),
      visita_(f.visita_.size()),
      cocientes_(f.cocientes_.size()),
      divisor_(f.divisor_.size()),
      candidatas_(f.candidatas_.size()) {
  prestarFilas();
}

void TSimplex::prestarFilas() {
  for (int32_t i = 1; i <= nf; ++i) datosFila_[i] = tabla_.rows[i]->pv.data();
  filas_ = datosFila_.data();
}

std::unique_ptr<TSimplex> TSimplex::CreateCopia(const TSimplex& fuente) {
  return std::unique_ptr<TSimplex>(new TSimplex(fuente));
}

void TSimplex::copiarDesde(const TSimplex& f) {
  if (&f == this) return;
  if (f.nf != nf || f.nc != nc)
    throw std::runtime_error("TSimplex.copiarDesde: la tabla de " + std::to_string(f.nf) + " x " +
                             std::to_string(f.nc) + " no cabe en una de " + std::to_string(nf) + " x " +
                             std::to_string(nc));
  tabla_.copiar(f.tabla_);
  x_inf.copiar(f.x_inf);
  x_sup.copiar(f.x_sup);
  mensajeDeError.clear();
  cnt_violacionesUsadas = f.cnt_violacionesUsadas;
  violacionesPermitidas = f.violacionesPermitidas;
  nombreVar = f.nombreVar;
  nombreRes = f.nombreRes;
  top = f.top;
  left = f.left;
  iix = f.iix;
  iiy = f.iiy;
  cnt_infactibles = f.cnt_infactibles;
  cnt_igualdades = f.cnt_igualdades;
  cnt_varfijas = f.cnt_varfijas;
  cnt_columnasRetiradas = 0;
  cnt_RestriccionesRedundantes = f.cnt_RestriccionesRedundantes;
  flg_x = f.flg_x;
  flg_y = f.flg_y;
  maxIteraciones = f.maxIteraciones;
  iteraciones_ = 0;
  pasosDegenerados_ = 0;
  bland_ = false;
}

void TSimplex::reiniciar() {
  for (int32_t j = 0; j <= nc; ++j) {
    top[j] = static_cast<int16_t>(-j);
    iix[j] = static_cast<int16_t>(j);
  }
  top[nc] = 0;
  iix[nc] = 0;
  for (int32_t i = 0; i <= nf; ++i) {
    left[i] = static_cast<int16_t>(i);
    iiy[i] = static_cast<int16_t>(i);
  }
  left[nf] = 0;
  iiy[nf] = 0;
  std::fill(flg_x.begin(), flg_x.end(), int8_t{0});
  std::fill(flg_y.begin(), flg_y.end(), int8_t{0});
  std::fill(x_inf.pv.begin(), x_inf.pv.end(), 0.0);
  std::fill(x_sup.pv.begin(), x_sup.pv.end(), 0.0);
  cnt_violacionesUsadas = 0;
  cnt_infactibles = 0;
  cnt_igualdades = 0;
  cnt_varfijas = 0;
  cnt_columnasRetiradas = 0;
  cnt_RestriccionesRedundantes = 0;
  violacionesPermitidas->Clear();
  mensajeDeError = "???";
  for (int32_t i = 1; i <= nf; ++i) std::fill(fila(i), fila(i) + nc + 1, 0.0);
}

// ---------------------------------------------------------------- names

std::string TSimplex::nombreDeHeader(int16_t h) const {
  std::string s;
  if (h > 0)
    nombreRes(s, h);
  else
    nombreVar(s, -h);
  return s;
}

std::string TSimplex::nombreFila(int32_t r) const { return nombreDeHeader(left[r]); }

std::string TSimplex::nombreColumna(int32_t j) const { return nombreDeHeader(top[j]); }

// ---------------------------------------------------------------- bounds

void TSimplex::set_cotaInf(int32_t k, NReal x) {
  const NReal delta = x - x_inf[k];
  x_inf[k] = x;
  if (flg_x[k] != 0) x_sup[k] -= delta;
  if (flg_x[k] < 0) return;  // complemented: upper − variable does not move
  const int32_t pos = iix[k];
  if (pos > 0) {
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i) {
      NReal* p = fila(i);
      p[nc] += p[pos] * delta;
    }
  } else {
    fila(-pos)[nc] -= delta;
  }
}

void TSimplex::set_cotaSup(int32_t k, NReal x) {
  const NReal s = x - x_inf[k];
  if (flg_x[k] == 0) {
    flg_x[k] = 1;
    x_sup[k] = s;
    return;
  }
  const NReal d = s - x_sup[k];
  x_sup[k] = s;
  if (flg_x[k] > 0) return;
  const int32_t pos = iix[k];
  if (pos > 0) {
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i) {
      NReal* p = fila(i);
      p[nc] -= p[pos] * d;
    }
  } else {
    fila(-pos)[nc] += d;
  }
}

NReal TSimplex::cotaSup(int32_t k) const {
  return flg_x[k] != 0 ? x_inf[k] + x_sup[k] : std::numeric_limits<NReal>::infinity();
}

void TSimplex::set_variableFija(int32_t k, NReal x) {
  // Re-fixing moves the upper bound too, or the variable would keep a range
  // from its old value to the new one.
  const bool yaFija = std::abs(flg_x[k]) == 2;
  set_cotaInf(k, x);
  set_cotaSup(k, x);
  if (yaFija) return;
  flg_x[k] = flg_x[k] < 0 ? -2 : 2;
  ++cnt_varfijas;
}

void TSimplex::set_restriccionIgualdad(int32_t i) {
  if (flg_y[i] == 2) return;  // the count drives the equality phase
  flg_y[i] = 2;
  ++cnt_igualdades;
}

void TSimplex::set_entera(int32_t, int32_t, int32_t) {
  throw std::runtime_error("TSimplex.set_entera ES ABSTRACTA, NO DEBE LLAMARLA");
}

void TSimplex::set_EnteraConAcople(int32_t, int32_t, int32_t, int32_t, int32_t) {
  throw std::runtime_error("TSimplex.set_EnteraConAcople ES ABSTRACTA, NO DEBE LLAMARLA");
}

void TSimplex::set_EnteraConAcoples(int32_t, int32_t, int32_t, const TListaAcoplesVEntera&) {
  throw std::runtime_error("TSimplex.set_EnteraConAcoples ES ABSTRACTA, NO DEBE LLAMARLA");
}

// ---------------------------------------------------------------- results

NReal TSimplex::valorVariable(int32_t k) const {
  const int32_t pos = iix[k];
  NReal v;
  if (pos > 0) {
    v = flg_x[k] < 0 ? x_sup[k] : 0.0;
  } else {
    const NReal t = fila(-pos)[nc];
    v = flg_x[k] < 0 ? x_sup[k] - t : t;
  }
  return v + x_inf[k];
}

NReal TSimplex::valorRestriccion(int32_t i) const {
  const int32_t pos = iiy[i];
  if (pos > cnt_RestriccionesRedundantes) return fila(pos)[nc];
  return 0.0;
}

NReal TSimplex::costoReducido(int32_t k) const {
  const int32_t pos = iix[k];
  if (pos <= 0) return 0.0;
  const NReal d = fila(nf)[pos];
  return flg_x[k] < 0 ? -d : d;
}

NReal TSimplex::multiplicadorRestriccion(int32_t i) const {
  const int32_t pos = iiy[i];
  if (pos >= 0) return 0.0;
  return fila(nf)[-pos];
}

NReal TSimplex::valorObjetivo() const { return fila(nf)[nc]; }

// ---------------------------------------------------------------- dumps

void TSimplex::dumpTabla(std::ostream& f) const {
  const auto& vp = *violacionesPermitidas;
  f << "NVariables:\t" << nc - 1 << '\n';
  f << "NRestricciones:\t" << nf - 1 << '\n';
  f << "cnt_varfijas:\t" << cnt_varfijas << '\n';
  f << "cnt_RestriccionesRedundantes:\t" << cnt_RestriccionesRedundantes << '\n';
  f << "cnt_violacionesUsadas\t" << cnt_violacionesUsadas << '\n';
  f << "violacionesPermitidas\n";
  f << "violacionesPermitidas.Count= \t" << vp.Count() << '\n';
  f << "ires\tusada\tiViolacionAUsar\tnIvars\tivars[]\n";
  for (const auto& v : vp.items) {
    f << v->ires << '\t' << (v->usada ? "TRUE" : "FALSE") << '\t' << v->iViolacionAUsar << '\t' << v->ivars.size();
    for (int32_t iv : v->ivars) f << '\t' << iv;
    f << '\n';
  }
  f << std::string(29, '*') << '\n';
  f << "x: ";
  for (int32_t k = 1; k < nc; ++k) {
    std::string s;
    nombreVar(s, k);
    f << '\t' << s;
  }
  f << "\nx_inf:";
  for (int32_t k = 1; k < nc; ++k) f << '\t' << FloatToStrExacto(x_inf[k]);
  f << "\nx_sup:";
  for (int32_t k = 1; k < nc; ++k) f << '\t' << FloatToStrExacto(x_sup[k]);
  f << "\nflg_x:";
  for (int32_t k = 1; k < nc; ++k) f << '\t' << int(flg_x[k]);
  f << "\nflg_y:";
  for (int32_t i = 1; i < nf; ++i) f << '\t' << int(flg_y[i]);
  f << "\ntop:";
  for (int32_t j = 1; j < nc; ++j) f << '\t' << top[j];
  f << "\nleft:";
  for (int32_t i = 1; i < nf; ++i) f << '\t' << left[i];
  f << "\n----------------------\nsistema --------------\n......................\n";
  f << '-';
  for (int32_t j = 1; j < nc; ++j) f << '\t' << nombreColumna(j);
  f << "\tti\n";
  for (int32_t i = 1; i < nf; ++i) {
    f << nombreFila(i);
    const NReal* p = fila(i);
    for (int32_t j = 1; j <= nc; ++j) f << '\t' << FloatToStrExacto(p[j]);
    const int16_t h = left[i];
    if (h < 0) {
      f << "\t>= 0";
      if (flg_x[-h] != 0) f << "\t <= " << fijo3(x_sup[-h]);
    } else {
      f << '\t' << (flg_y[h] == 2 ? "= 0" : ">=0") << '\t';
    }
    f << '\t' << i << '\n';
  }
  f << "max:";
  const NReal* z = fila(nf);
  for (int32_t j = 1; j <= nc; ++j) f << '\t' << FloatToStrExacto(z[j]);
  f << "\n\n";
  for (int32_t j = 1; j <= nc; ++j) f << '\t' << j;
  f << '\n';
}

void TSimplex::dumpAArchivo(const std::string& archivo, const std::string& info) const {
  std::ofstream f(archivo, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!f) throw std::runtime_error("TSimplex.dumpAArchivo: No pude crear el archivo: " + archivo);
  f << "InfoAdicional: " << info << '\n';
  dumpTabla(f);
  f.close();
  if (!f) throw std::runtime_error("TSimplex.dumpAArchivo: No pude escribir el archivo: " + archivo);
}

// ---------------------------------------------------------------- finiteness

bool TSimplex::entradasFinitas() {
  auto rechazar = [this](NReal x, const std::string& donde) {
    mensajeDeError = std::string(kMsgNoFinito) + " (" + textoNoFinito(x) + ") en " + donde;
    return false;
  };
  // Bounds first: setting a non-finite bound spreads it into the constants,
  // and the bound is the cause worth naming.
  for (int32_t k = 1; k < nc; ++k) {
    const bool infFinita = std::isfinite(x_inf[k]);
    if (infFinita && (flg_x[k] == 0 || std::isfinite(x_sup[k]))) continue;
    std::string nombre;
    nombreVar(nombre, k);
    if (!infFinita) return rechazar(x_inf[k], "la cota inferior de " + nombre);
    return rechazar(x_sup[k], "la cota superior de " + nombre);
  }
  // Rows and columns are named as the dump names them. Row by row, a
  // coefficient is met before the constant it spread into.
  for (int32_t i = 1; i <= nf; ++i) {
    const NReal* p = fila(i);
    if (todosFinitos(p + 1, nc)) continue;
    for (int32_t j = 1; j <= nc; ++j)
      if (!std::isfinite(p[j]))
        return rechazar(p[j], "la fila " + (i == nf ? std::string("max") : nombreFila(i)) + ", columna " +
                                  (j == nc ? std::string("ti") : nombreColumna(j)));
  }
  return true;
}

// ---------------------------------------------------------------- tableau moves

void TSimplex::setHeaderFila(int32_t i, int16_t h) {
  left[i] = h;
  if (h > 0)
    iiy[h] = static_cast<int16_t>(i);
  else if (h < 0)
    iix[-h] = static_cast<int16_t>(-i);
}

void TSimplex::setHeaderColumna(int32_t j, int16_t h) {
  top[j] = h;
  if (h > 0)
    iiy[h] = static_cast<int16_t>(-j);
  else if (h < 0)
    iix[-h] = static_cast<int16_t>(j);
}

void TSimplex::intercambiarDenso(int32_t r, int32_t c) {
  NReal* __restrict pr = fila(r);
  const NReal p = pr[c];
  const int32_t n = nc;
  // When the pivot row is sparse only its non-zero entries are walked
  // (adding d·0 changes nothing).
  int32_t nnz = 0;
  int32_t* __restrict idx = noCeros_.data();
  for (int32_t j = 1; j <= n; ++j)
    if (pr[j] != 0.0) idx[nnz++] = j;
  const bool disperso = 3 * nnz < n;
  for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i) {
    if (i == r) continue;
    NReal* __restrict pi = fila(i);
    const NReal d = -pi[c] / p;
    if (std::abs(d) <= epsilonDeMaquina) {
      pi[c] = 0.0;
      continue;
    }
    if (disperso) {
      for (int32_t q = 0; q < nnz; ++q) pi[idx[q]] += d * pr[idx[q]];
    } else {
      for (int32_t j = 1; j <= n; ++j) pi[j] += d * pr[j];
    }
    pi[c] = -d;
  }
  for (int32_t j = 1; j <= n; ++j) pr[j] = -pr[j] / p;
  pr[c] = 1.0 / p;
}

void TSimplex::intercambiar(int32_t r, int32_t c) {
  if (!indexado_) {
    intercambiarDenso(r, c);
  } else {
    intercambiarIndexado(r, c);
  }
  const int16_t hr = left[r];
  const int16_t hc = top[c];
  setHeaderFila(r, hc);
  setHeaderColumna(c, hr);
}

void TSimplex::intercambiarIndexado(int32_t r, int32_t c) {
  NReal* __restrict pr = fila(r);
  const NReal p = pr[c];
  const int32_t n = nc;
  // Only the pivot row's non-zero entries are walked; the constants apart,
  // as the lists leave them out.
  int32_t nnz = 0;
  int32_t* __restrict idx = noCeros_.data();
  const int32_t sr = ranura_[r];
  if (largo_[sr] != kFilaDensa) {
    int16_t* __restrict L = lista(sr);
    int16_t* __restrict P = lugar(sr);
    int32_t len = largo_[sr];
    // Columns that have become 0 leave the row's list on the way; the
    // column's list lets go of the row when it next walks past it.
    for (int32_t q = 0; q < len;) {
      const int32_t j = L[q];
      if (pr[j] != 0.0) {
        idx[nnz++] = j;
        ++q;
      } else {
        const int16_t u = L[--len];
        L[q] = u;
        P[u] = static_cast<int16_t>(q);
        P[j] = kSoloEnColumna;
      }
    }
    largo_[sr] = len;
  } else {
    // Without a branch: whether an entry is 0 follows no pattern.
    for (int32_t j = 1; j < n; ++j) {
      idx[nnz] = j;
      nnz += pr[j] != 0.0;
    }
  }
  const NReal constante = pr[n];
  const bool disperso = 3 * nnz < n;
  const bool contar = contando_;
  if (contar) contarFila(r, -1);
  // The multipliers first, divided in one loop: the divisions then run
  // several at a time instead of each waiting on the row before it.
  NReal* __restrict mult = cocientes_.data();
  int32_t nv;
  if (porColumnas_) {
    nv = juntarColumna(c, cnt_RestriccionesRedundantes + 1, nf, true);
    for (int32_t q = 0; q < nv; ++q) mult[q] = visita_[q].datos[c];
  } else {
    // Every row, gathered as juntarColumna would.
    Visita* __restrict v = visita_.data();
    nv = 0;
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i, ++nv) {
      NReal* pi = fila(i);
      v[nv] = {i, pi};
      mult[nv] = pi[c];
    }
  }
  for (int32_t q = 0; q < nv; ++q) mult[q] = -mult[q] / p;
  for (int32_t q = 0; q < nv; ++q) {
    const int32_t i = visita_[q].fila;
    if (i == r) continue;
    NReal* __restrict pi = visita_[q].datos;
    const NReal d = mult[q];
    const bool contada = contar && i < nf;
    if (std::abs(d) <= epsilonDeMaquina) {
      if (contada) contarEntradas(i, idx, 0, c, -1);
      pi[c] = 0.0;
      if (i == nf) anotarPositivo(c, 0.0);
      continue;
    }
    if (contada) contarEntradas(i, idx, nnz, c, -1);
    const int32_t si = ranura_[i];
    if (largo_[si] != kFilaDensa) {
      int16_t* __restrict L = lista(si);
      int16_t* __restrict P = lugar(si);
      int32_t len = largo_[si];
      for (int32_t k = 0; k < nnz; ++k) {
        const int32_t j = idx[k];
        const NReal v = pi[j];
        pi[j] = v + d * pr[j];
        if (v == 0.0 && P[j] < 0) {
          if (P[j] == kAusente && porColumnas_) anotarEnColumna(j, si);
          P[j] = static_cast<int16_t>(len);
          L[len++] = static_cast<int16_t>(j);
        }
      }
      if (len > umbralDenso_) {
        largo_[si] = kFilaDensa;
        densas_[nDensas_++] = static_cast<int16_t>(si);
      } else {
        largo_[si] = len;
      }
    } else if (disperso) {
      for (int32_t k = 0; k < nnz; ++k) pi[idx[k]] += d * pr[idx[k]];
    } else {
      for (int32_t j = 1; j < n; ++j) pi[j] += d * pr[j];
    }
    if (constante != 0.0) pi[n] += d * constante;
    pi[c] = -d;
    if (contada) contarEntradas(i, idx, nnz, c, +1);
    if (i == nf)
      for (int32_t k = 0; k < nnz; ++k) anotarPositivo(idx[k], pi[idx[k]]);
  }
  if (disperso) {
    // Gathered and divided in one loop, as the multipliers.
    NReal* __restrict t = cocientes_.data();
    for (int32_t q = 0; q < nnz; ++q) t[q] = pr[idx[q]];
    for (int32_t q = 0; q < nnz; ++q) t[q] = -t[q] / p;
    for (int32_t q = 0; q < nnz; ++q) pr[idx[q]] = t[q];
  } else {
    for (int32_t j = 1; j < n; ++j) pr[j] = -pr[j] / p;
  }
  pr[n] = -constante / p;
  pr[c] = 1.0 / p;
  if (contar) contarFila(r, +1);
}

// ---------------------------------------------------------------- equality counts

// While the equality phase pivots on an indexed tableau it keeps, for the
// rows R+1..nf−1 and the active columns, how many entries reach
// epsilonDeMaquina per row and per column, and each row's largest one, so
// that choosing a pivot does not walk the whole tableau every time.
void TSimplex::iniciarConteo() {
  const int32_t A = activas();
  std::fill(ceroColumna_.begin(), ceroColumna_.begin() + A + 1, 0);
  for (int32_t i = cnt_RestriccionesRedundantes + 1; i < nf; ++i) {
    grandesFila_[ranura_[i]] = 0;
    contarFila(i, +1);
  }
  contando_ = true;
}

void TSimplex::contarFila(int32_t i, int32_t signo) {
  const int32_t s = ranura_[i];
  int32_t* __restrict grandes = ceroColumna_.data();
  int32_t n = 0;
  recorrerFila(i, activas(), [&](int32_t j, NReal v) {
    if (std::abs(v) < epsilonDeMaquina) return;
    grandes[j] += signo;
    ++n;
  });
  grandesFila_[s] += signo * n;
  sucio_[s] = 1;
}

// The entries of row i in the columns idx[0..n) and c, whichever are active.
void TSimplex::contarEntradas(int32_t i, const int32_t* idx, int32_t n, int32_t c, int32_t signo) {
  const int32_t s = ranura_[i];
  const int32_t A = activas();
  const NReal* p = datos_[s];
  int32_t* __restrict grandes = ceroColumna_.data();
  int32_t cuenta = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = idx[k];
    if (j != c && j <= A && std::abs(p[j]) >= epsilonDeMaquina) {
      grandes[j] += signo;
      ++cuenta;
    }
  }
  if (c <= A && std::abs(p[c]) >= epsilonDeMaquina) {
    grandes[c] += signo;
    ++cuenta;
  }
  grandesFila_[s] += signo * cuenta;
  sucio_[s] = 1;
}

void TSimplex::retirarColumnaContada() {
  const int32_t A = activas();
  auto retirar = [&](int32_t i, const NReal* p) {
    const int32_t s = ranura_[i];
    if (std::abs(p[A]) >= epsilonDeMaquina) --grandesFila_[s];
    sucio_[s] = 1;
  };
  if (porColumnas_) {
    const int32_t nv = juntarColumna(A, cnt_RestriccionesRedundantes + 1, nf - 1, true);
    for (int32_t q = 0; q < nv; ++q) retirar(visita_[q].fila, visita_[q].datos);
  } else {
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i < nf; ++i) retirar(i, fila(i));
  }
  ++cnt_columnasRetiradas;
}

void TSimplex::indexarFilas() {
  const size_t celdas = static_cast<size_t>(nf + 1) * nc;
  if (celdas > kCeldasIndexables) return;
  if (lista_.size() != celdas) {
    lista_.assign(celdas, 0);
    lugar_.resize(celdas);
    largo_.resize(nf + 1);
    ranura_.resize(nf + 1);
    filaDe_.resize(nf + 1);
    datos_.resize(nf + 1);
    densas_.resize(nf + 1);
    columna_.resize(nc);
    colLista_.assign(celdas, 0);
    colLargo_.resize(nc);
    positivos_.resize(nc);
    valPositivos_.resize(nc);
    enPositivos_.assign(nc, -1);
    grandesFila_.resize(nf + 1);
    maxFila_.resize(nf + 1);
    colMax_.resize(nf + 1);
    sucio_.resize(nf + 1);
    orden_.resize(nf + 1);
  }
  std::fill(lugar_.begin(), lugar_.end(), kAusente);
  for (int32_t j = 0; j < nc; ++j) {
    columna_[j] = static_cast<int16_t>(j);
    colLargo_[j] = 0;
  }
  nDensas_ = 0;
  umbralDenso_ = (nc - 1) / 3;
  porColumnas_ = nf >= kFilasParaColumnas;
  largo_[0] = 0;
  for (int32_t i = 1; i <= nf; ++i) {
    ranura_[i] = static_cast<int16_t>(i);
    filaDe_[i] = static_cast<int16_t>(i);
    datos_[i] = fila(i);
    int16_t* __restrict L = lista(i);
    int16_t* __restrict P = lugar(i);
    const NReal* p = datos_[i];
    int32_t len = 0;
    // Runs of zeros are skipped eight entries at a time (±0 alike).
    constexpr int32_t kTramo = 8;
    for (int32_t j = 1; j < nc && len != kFilaDensa;) {
      const int32_t fin = std::min(j + kTramo, nc);
      uint64_t bits = 0;
      if (fin - j == kTramo) {
        // A whole run, of known length: unrolled.
        for (int32_t k = 0; k < kTramo; ++k) bits |= std::bit_cast<uint64_t>(p[j + k]);
      } else {
        for (int32_t k = j; k < fin; ++k) bits |= std::bit_cast<uint64_t>(p[k]);
      }
      if ((bits << 1) != 0)
        for (int32_t k = j; k < fin; ++k) {
          if (p[k] == 0.0) continue;
          if (len == umbralDenso_) {
            len = kFilaDensa;
            densas_[nDensas_++] = static_cast<int16_t>(i);
            break;
          }
          P[k] = static_cast<int16_t>(len);
          L[len++] = static_cast<int16_t>(k);
        }
      j = fin;
    }
    largo_[i] = len;
    if (porColumnas_)
      for (int32_t q = 0; q < len; ++q) anotarEnColumna(L[q], i);
    // Rows only fill in: a tableau dense from the start is walked whole.
    if (2 * nDensas_ > nf) {
      porColumnas_ = false;
      return;
    }
  }
  for (int32_t q = 0; q < nPositivos_; ++q) enPositivos_[positivos_[q]] = -1;
  nPositivos_ = 0;
  const NReal* z = fila(nf);
  for (int32_t j = 1; j < nc; ++j) anotarPositivo(j, z[j]);
  indexado_ = true;
}

void TSimplex::anotarEnColumna(int32_t j, int32_t s) {
  const int32_t id = columna_[j];
  colLista(id)[colLargo_[id]++] = static_cast<int16_t>(s);
}

int32_t TSimplex::juntarColumna(int32_t j, int32_t desde, int32_t hasta, bool conDensas) {
  Visita* __restrict v = visita_.data();
  int32_t n = 0;
  if (!porColumnas_) {
    for (int32_t i = desde; i <= hasta; ++i)
      if (conDensas || largo_[ranura_[i]] != kFilaDensa) v[n++] = {i, fila(i)};
    return n;
  }
  if (conDensas)
    for (int32_t q = 0; q < nDensas_; ++q) {
      const int32_t s = densas_[q];
      const int32_t i = filaDe_[s];
      if (i >= desde && i <= hasta) v[n++] = {i, datos_[s]};
    }
  const int32_t id = columna_[j];
  int16_t* __restrict C = colLista(id);
  int32_t len = colLargo_[id];
  for (int32_t q = 0; q < len;) {
    const int32_t s = C[q];
    if (largo_[s] == kFilaDensa || lugar(s)[j] == kSoloEnColumna) {
      if (largo_[s] != kFilaDensa) lugar(s)[j] = kAusente;
      C[q] = C[--len];
      continue;
    }
    ++q;
    const int32_t i = filaDe_[s];
    if (i >= desde && i <= hasta) v[n++] = {i, datos_[s]};
  }
  colLargo_[id] = len;
  return n;
}

void TSimplex::anotarPositivo(int32_t j, NReal v) {
  const int32_t q = enPositivos_[j];
  if (q >= 0) {
    valPositivos_[q] = v;
  } else if (v > kCeroTol) {
    enPositivos_[j] = static_cast<int16_t>(nPositivos_);
    positivos_[nPositivos_] = static_cast<int16_t>(j);
    valPositivos_[nPositivos_++] = v;
  }
}

// Out of line: it runs for few of the entries the pricing loop walks, and
// inlined there it costs the loop the registers that keep it short.
[[gnu::noinline]] void TSimplex::quitarPositivo(int32_t q) {
  const int32_t j = positivos_[q];
  const int32_t u = --nPositivos_;
  positivos_[q] = positivos_[u];
  valPositivos_[q] = valPositivos_[u];
  enPositivos_[positivos_[q]] = static_cast<int16_t>(q);
  enPositivos_[j] = -1;
}

template <class F>
void TSimplex::recorrerFila(int32_t i, int32_t A, F&& f) const {
  const NReal* p = fila(i);
  const int32_t s = ranura(i);
  if (s >= 0 && largo_[s] != kFilaDensa) {
    const int16_t* L = lista(s);
    const int32_t len = largo_[s];
    for (int32_t q = 0; q < len; ++q) {
      const int32_t j = L[q];
      if (j <= A) f(j, p[j]);
    }
  } else {
    for (int32_t j = 1; j <= A; ++j) f(j, p[j]);
  }
}

void TSimplex::cambiarCota(int32_t j) {
  const int16_t h = top[j];
  if (!esVariableAcotada(h)) return;
  const int32_t k = -h;
  flg_x[k] = static_cast<int8_t>(-flg_x[k]);
  const NReal xs = x_sup[k];
  const int32_t n = nc;
  auto complementar = [&](NReal* p) {
    p[n] += p[j] * xs;
    p[j] = -p[j];
  };
  if (porColumnas_) {
    const int32_t nv = juntarColumna(j, cnt_RestriccionesRedundantes + 1, nf, true);
    for (int32_t q = 0; q < nv; ++q) complementar(visita_[q].datos);
  } else {
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i) complementar(fila(i));
  }
  if (indexado_) anotarPositivo(j, fila(nf)[j]);
}

void TSimplex::complementarFila(int32_t r) {
  const int32_t k = -left[r];
  NReal* p = fila(r);
  const int32_t s = ranura(r);
  if (s >= 0 && largo_[s] != kFilaDensa) {
    const int16_t* L = lista(s);
    for (int32_t q = 0; q < largo_[s]; ++q) p[L[q]] = -p[L[q]];
  } else {
    for (int32_t j = 1; j < nc; ++j) p[j] = -p[j];
  }
  p[nc] = x_sup[k] - p[nc];
  flg_x[k] = static_cast<int8_t>(-flg_x[k]);
}

void TSimplex::intercambiarFilasTabla(int32_t a, int32_t b) {
  if (a == b) return;
  tabla_.intercambiarFilas(a, b);
  std::swap(datosFila_[a], datosFila_[b]);
  if (indexado_) {
    std::swap(ranura_[a], ranura_[b]);
    filaDe_[ranura_[a]] = static_cast<int16_t>(a);
    filaDe_[ranura_[b]] = static_cast<int16_t>(b);
  }
  const int16_t ha = left[a];
  const int16_t hb = left[b];
  setHeaderFila(a, hb);
  setHeaderFila(b, ha);
}

void TSimplex::intercambiarColumnas(int32_t a, int32_t b) {
  if (a == b) return;
  const int32_t R = cnt_RestriccionesRedundantes;
  if (!indexado_) {
    for (int32_t i = R + 1; i <= nf; ++i) {
      NReal* p = fila(i);
      std::swap(p[a], p[b]);
    }
  } else {
    // A row listed under both columns is swapped once: by then its mark for
    // a is no longer kAusente.
    auto cambiar = [&](int32_t i, NReal* p) {
      std::swap(p[a], p[b]);
      const int32_t s = ranura_[i];
      if (largo_[s] == kFilaDensa) return;
      int16_t* L = lista(s);
      int16_t* P = lugar(s);
      const int16_t pa = P[a], pb = P[b];
      if (pa >= 0) L[pa] = static_cast<int16_t>(b);
      if (pb >= 0) L[pb] = static_cast<int16_t>(a);
      P[a] = pb;
      P[b] = pa;
    };
    // Both columns are active while counting: the counts follow them, and
    // the rows under either find their largest entry again.
    if (contando_) std::swap(ceroColumna_[a], ceroColumna_[b]);
    if (!porColumnas_) {
      // Every row is under both.
      for (int32_t i = R + 1; i <= nf; ++i) {
        cambiar(i, fila(i));
        if (contando_) sucio_[ranura_[i]] = 1;
      }
    } else {
      int32_t nv = juntarColumna(a, R + 1, nf, true);
      for (int32_t q = 0; q < nv; ++q) cambiar(visita_[q].fila, visita_[q].datos);
      if (contando_) {
        for (int32_t q = 0; q < nv; ++q) sucio_[ranura_[visita_[q].fila]] = 1;
        const int32_t nb = juntarColumna(b, R + 1, nf, false);
        for (int32_t q = 0; q < nb; ++q) sucio_[ranura_[visita_[q].fila]] = 1;
      }
      nv = juntarColumna(b, R + 1, nf, false);
      for (int32_t q = 0; q < nv; ++q)
        if (lugar(ranura_[visita_[q].fila])[a] == kAusente) cambiar(visita_[q].fila, visita_[q].datos);
      std::swap(columna_[a], columna_[b]);
    }
    const int16_t qa = enPositivos_[a], qb = enPositivos_[b];
    if (qa >= 0) positivos_[qa] = static_cast<int16_t>(b);
    if (qb >= 0) positivos_[qb] = static_cast<int16_t>(a);
    enPositivos_[a] = qb;
    enPositivos_[b] = qa;
  }
  const int16_t ha = top[a];
  const int16_t hb = top[b];
  setHeaderColumna(a, hb);
  setHeaderColumna(b, ha);
}

void TSimplex::desactivarRestriccion(int32_t c) {
  int32_t pos = iiy[c];
  const int32_t R = cnt_RestriccionesRedundantes;
  if (pos < 0) {
    const int32_t j = -pos;
    int32_t mejor = -1;
    NReal mx = 0.0;
    for (int32_t i = R + 1; i < nf; ++i) {
      const NReal a = std::abs(fila(i)[j]);
      if (a > mx) {
        mx = a;
        mejor = i;
      }
    }
    // A zero column cannot be pivoted into a row; going on would divide by 0.
    if (mejor < 0 || mx <= epsilonDeMaquina)
      throw std::runtime_error("TSimplex.desactivarRestriccion: la restricción " + nombreColumna(j) +
                               " no tiene coeficientes para llevarla a una fila");
    intercambiar(mejor, j);
    pos = mejor;
  }
  if (pos <= R) return;  // already out of the problem
  intercambiarFilasTabla(pos, R + 1);
  ++cnt_RestriccionesRedundantes;
}

// ---------------------------------------------------------------- solve

void TSimplex::retirarVariablesFijas(int32_t& eqRetiradas) {
  const int32_t R = cnt_RestriccionesRedundantes;
  int32_t L = nc - 1;
  int32_t contadas = 0;
  eqRetiradas = 0;
  while (contadas < cnt_varfijas && L >= 1) {
    const int16_t h = top[L];
    if (h < 0 && std::abs(flg_x[-h]) == 2) {
      ++contadas;
      --L;
    } else if (h > 0 && flg_y[h] == 2) {
      ++eqRetiradas;
      --L;
    } else {
      break;
    }
  }
  cnt_columnasRetiradas = nc - 1 - L;
  // Column j is examined again after a swap, since column L may itself have
  // held a fixed variable.
  for (int32_t j = 1; j <= L && contadas < cnt_varfijas;) {
    const int16_t h = top[j];
    if (h < 0 && std::abs(flg_x[-h]) == 2) {
      intercambiarColumnas(j, L);
      --L;
      ++cnt_columnasRetiradas;
      ++contadas;
    } else {
      ++j;
    }
  }
  for (int32_t i = R + 1; i < nf && contadas < cnt_varfijas; ++i) {
    const int16_t h = left[i];
    if (!(h < 0 && std::abs(flg_x[-h]) == 2)) continue;
    int32_t jm = -1;
    NReal mx = 0.0;
    // The first column of the largest magnitude; the list is unordered.
    recorrerFila(i, L, [&](int32_t j, NReal v) {
      const NReal a = std::abs(v);
      if (a > mx || (a == mx && a > 0.0 && j < jm)) {
        mx = a;
        jm = j;
      }
    });
    // Without an active coefficient the row cannot leave; the feasibility
    // phase then judges whether its value is the fixed one.
    if (jm < 0 || mx <= epsilonDeMaquina) continue;
    intercambiar(i, jm);
    intercambiarColumnas(jm, L);
    --L;
    ++cnt_columnasRetiradas;
    ++contadas;
  }
}

bool TSimplex::filaRedundanteAceptable(int32_t i) const {
  const NReal b = fila(i)[nc];
  if (b < -kCeroTol) return false;
  const int16_t h = left[i];
  if (esVariableAcotada(h) && b > x_sup[-h] + kRedundanteTol) return false;
  // An equality whose constant is left non-zero is violated, not redundant.
  if (h > 0 && flg_y[h] == 2 && b > kRedundanteTol) return false;
  return true;
}

bool TSimplex::pivotearIgualdad(int32_t m) {
  const int32_t R = cnt_RestriccionesRedundantes;
  const int32_t A = activas();
  const int32_t ultima = R + m;
  std::fill(ceroColumna_.begin(), ceroColumna_.begin() + A + 1, 0);
  NReal mx = 0.0;
  int32_t bi = -1, bj = -1;
  for (int32_t i = R + 1; i <= ultima; ++i) {
    const NReal* p = fila(i);
    for (int32_t j = 1; j <= A; ++j) {
      const NReal a = std::abs(p[j]);
      if (a >= epsilonDeMaquina) {
        if (a > mx) {
          mx = a;
          bi = i;
          bj = j;
        }
      } else {
        ++ceroFila_[i];
        ++ceroColumna_[j];
      }
    }
  }
  for (int32_t i = ultima + 1; i < nf; ++i) {
    const NReal* p = fila(i);
    for (int32_t j = 1; j <= A; ++j)
      if (std::abs(p[j]) < epsilonDeMaquina) ++ceroColumna_[j];
  }
  if (mx <= kCeroTol) return false;
  // Among pivots not much smaller than the largest, the sparsest row and
  // column keep the fill-in low.
  int32_t ci = bi, cj = bj;
  int32_t mejorSuma = ceroFila_[bi] + ceroColumna_[bj];
  for (int32_t i = R + 1; i <= ultima; ++i) {
    const NReal* p = fila(i);
    for (int32_t j = 1; j <= A; ++j) {
      if (std::abs(p[j]) * kRazonPivoteIgualdad >= mx) {
        const int32_t s = ceroFila_[i] + ceroColumna_[j];
        if (s > mejorSuma) {
          mejorSuma = s;
          ci = i;
          cj = j;
        }
      }
    }
  }
  intercambiarFilasTabla(ci, ultima);
  intercambiar(ultima, cj);
  intercambiarColumnas(cj, A);
  return true;
}

bool TSimplex::resolverIgualdades(int32_t eqRetiradas) {
  int32_t h = eqRetiradas;
  int32_t L = activas();
  for (int32_t j = L; j >= 1 && h < cnt_igualdades; --j) {
    const int16_t t = top[j];
    if (t > 0 && flg_y[t] == 2) {
      intercambiarColumnas(j, L);
      --L;
      ++cnt_columnasRetiradas;
      ++h;
    }
  }
  for (int32_t i = 1; i <= cnt_RestriccionesRedundantes; ++i) {
    const int16_t t = left[i];
    if (t > 0 && flg_y[t] == 2) ++h;
  }
  const int32_t R0 = cnt_RestriccionesRedundantes;
  int32_t k = 0;
  for (int32_t i = R0 + 1; i < nf && h < cnt_igualdades; ++i) {
    const int16_t t = left[i];
    if (t > 0 && flg_y[t] == 2) {
      intercambiarFilasTabla(i, R0 + 1 + k);
      ++k;
      ++h;
    }
  }
  std::fill(ceroFila_.begin(), ceroFila_.end(), 0);
  if (indexado_ && k > 0) iniciarConteo();
  int32_t hechas = 0;
  bool ok = true;
  while (ok && hechas < k) {
    if (!contarIteracion()) {
      ok = false;
      break;
    }
    const bool pivoteada = contando_ ? pivotearIgualdadContada(k - hechas) : pivotearIgualdad(k - hechas);
    if (pivoteada) {
      ++hechas;
      if (contando_)
        retirarColumnaContada();
      else
        ++cnt_columnasRetiradas;
      continue;
    }
    while (hechas < k && filaRedundanteAceptable(cnt_RestriccionesRedundantes + 1)) {
      if (contando_) contarFila(cnt_RestriccionesRedundantes + 1, -1);
      ++cnt_RestriccionesRedundantes;
      ++hechas;
    }
    if (hechas < k) ok = false;
  }
  contando_ = false;
  return ok;
}

bool TSimplex::pivotearIgualdadContada(int32_t m) {
  const int32_t R = cnt_RestriccionesRedundantes;
  const int32_t A = activas();
  const int32_t ultima = R + m;
  const int32_t filas = nf - 1 - R;
  const int32_t* grandes = ceroColumna_.data();
  // The largest entry, first in row-major order.
  NReal mx = 0.0;
  int32_t bi = -1, bj = -1;
  for (int32_t i = R + 1; i <= ultima; ++i) {
    const int32_t s = ranura_[i];
    ceroFila_[i] += A - grandesFila_[s];
    if (sucio_[s]) {
      NReal mf = 0.0;
      int32_t jf = -1;
      if (largo_[s] == kFilaDensa) {
        // In column order the first of equal ones is the one kept.
        const NReal* p = fila(i);
        for (int32_t j = 1; j <= A; ++j) {
          const NReal a = std::abs(p[j]);
          if (a > mf && a >= epsilonDeMaquina) {
            mf = a;
            jf = j;
          }
        }
      } else {
        recorrerFila(i, A, [&](int32_t j, NReal v) {
          const NReal a = std::abs(v);
          if (a < epsilonDeMaquina) return;
          if (a > mf || (a == mf && j < jf)) {
            mf = a;
            jf = j;
          }
        });
      }
      maxFila_[s] = mf;
      colMax_[s] = jf;
      sucio_[s] = 0;
    }
    if (maxFila_[s] > mx) {
      mx = maxFila_[s];
      bi = i;
      bj = colMax_[s];
    }
  }
  if (mx <= kCeroTol) return false;
  // Among pivots not much smaller than the largest, the sparsest row and
  // column keep the fill-in low; the largest stays unless a sum beats it.
  // Rows are tried by the best sum they could reach, so most are never
  // walked; ties go to the first place in row-major order.
  int32_t* orden = orden_.data();
  for (int32_t i = R + 1; i <= ultima; ++i) orden[i - R - 1] = i;
  std::sort(orden, orden + m,
            [&](int32_t x, int32_t y) { return ceroFila_[x] != ceroFila_[y] ? ceroFila_[x] > ceroFila_[y] : x < y; });
  int32_t mejorSuma = -1, mi = -1, mj = -1;
  for (int32_t q = 0; q < m; ++q) {
    const int32_t i = orden[q];
    // A candidate's column holds at least itself.
    const int32_t tope = ceroFila_[i] + filas - 1;
    if (tope < mejorSuma || (tope == mejorSuma && i > mi)) break;
    recorrerFila(i, A, [&](int32_t j, NReal v) {
      if (std::abs(v) * kRazonPivoteIgualdad < mx) return;
      const int32_t suma = ceroFila_[i] + filas - grandes[j];
      if (suma > mejorSuma || (suma == mejorSuma && (i < mi || (i == mi && j < mj)))) {
        mejorSuma = suma;
        mi = i;
        mj = j;
      }
    });
  }
  int32_t ci = bi, cj = bj;
  if (mejorSuma > ceroFila_[bi] + filas - grandes[bj]) {
    ci = mi;
    cj = mj;
  }
  intercambiarFilasTabla(ci, ultima);
  intercambiar(ultima, cj);
  intercambiarColumnas(cj, A);
  return true;
}

bool TSimplex::ajustarConstante(int32_t i) {
  NReal* p = fila(i);
  const NReal b = p[nc];
  if (b > -kCeroTol && b <= 0.0) {
    p[nc] = 0.0;
  } else if (b > 0.0) {
    const int16_t h = left[i];
    if (esVariableAcotada(h) && b > x_sup[-h]) {
      if (b <= x_sup[-h] + kCeroTol)
        p[nc] = x_sup[-h];
      else
        complementarFila(i);
    }
  }
  return fila(i)[nc] >= 0.0;
}

void TSimplex::ordenarInfactibles() {
  const int32_t R = cnt_RestriccionesRedundantes;
  int32_t c = 0;
  for (int32_t i = R + 1; i < nf; ++i)
    if (!ajustarConstante(i)) ++c;
  int32_t q = nf - 1;
  for (int32_t i = R + 1; i < nf - c; ++i) {
    if (fila(i)[nc] < 0.0) {
      while (fila(q)[nc] < 0.0) --q;
      intercambiarFilasTabla(i, q);
      --q;
    }
  }
  cnt_infactibles = c;
}

int32_t TSimplex::columnaEntrante(int32_t i) {
  const int32_t A = activas();
  int32_t mejor = -1;
  if (i == nf && indexado_) {
    // The values sit beside the columns, so the common case reads one real
    // and moves on; fallen values and retired columns leave as they are met.
    // Ties go to the first column, as in a walk of the whole row.
    const NReal* __restrict val = valPositivos_.data();
    if (bland_) {
      int32_t id = std::numeric_limits<int32_t>::max();
      for (int32_t q = 0; q < nPositivos_;) {
        const int32_t j = positivos_[q];
        if (val[q] <= kCeroTol || j > A) {
          quitarPositivo(q);
          continue;
        }
        ++q;
        if (identidad(top[j]) < id) {
          id = identidad(top[j]);
          mejor = j;
        }
      }
      return mejor;
    }
    NReal mx = kCeroTol;
    for (int32_t q = 0; q < nPositivos_;) {
      const NReal v = val[q];
      if (v <= kCeroTol) {
        quitarPositivo(q);
        continue;
      }
      if (v >= mx) {
        const int32_t j = positivos_[q];
        if (j > A) {
          quitarPositivo(q);
          continue;
        }
        if (v > mx || j < mejor) {
          mx = v;
          mejor = j;
        }
      }
      ++q;
    }
    return mejor;
  }
  if (bland_) {
    int32_t id = std::numeric_limits<int32_t>::max();
    recorrerFila(i, A, [&](int32_t j, NReal v) {
      if (v > kCeroTol && identidad(top[j]) < id) {
        id = identidad(top[j]);
        mejor = j;
      }
    });
    return mejor;
  }
  NReal mx = kCeroTol;
  const int32_t s = ranura(i);
  if (s < 0 || largo_[s] == kFilaDensa) {
    const NReal* p = fila(i);
    for (int32_t j = 1; j <= A; ++j)
      if (p[j] > mx) {
        mx = p[j];
        mejor = j;
      }
    return mejor;
  }
  // The first of equal maxima wins; the list is unordered.
  recorrerFila(i, A, [&](int32_t j, NReal v) {
    if (v > mx || (v == mx && mejor >= 0 && j < mejor)) {
      mx = v;
      mejor = j;
    }
  });
  return mejor;
}

int32_t TSimplex::filaPivote(int32_t c, int32_t limite, bool fase1, bool& pasarACota, bool& cambiaCota) {
  pasarACota = false;
  cambiaCota = false;
  int32_t mejor = -1;
  NReal paso = std::numeric_limits<NReal>::infinity();
  int32_t id = std::numeric_limits<int32_t>::max();
  // Rows come in no particular order: a tie goes to the variable's own bound,
  // then to the lowest row, as in a walk down the column (Bland's rule
  // breaks ties by identity instead).
  auto candidato = [&](NReal t, int32_t fila, int16_t h, bool aCota) {
    if (t < paso || (t == paso && (bland_ ? identidad(h) < id : mejor > 0 && fila < mejor))) {
      paso = t;
      mejor = fila;
      id = identidad(h);
      pasarACota = aCota;
      cambiaCota = false;
    }
  };
  const int16_t hc = top[c];
  if (esVariableAcotada(hc)) {
    paso = x_sup[-hc];
    mejor = 0;
    id = identidad(hc);
    cambiaCota = true;
  }
  // The ratios first, divided in one loop, and the choice after, in the
  // same order: the divisions then run several at a time instead of each
  // waiting on the comparison before it.
  Candidata* __restrict cs = candidatas_.data();
  NReal* __restrict t = cocientes_.data();
  NReal* __restrict den = divisor_.data();
  int32_t n = 0;
  auto examinar = [&](int32_t i, NReal* p) {
    const NReal a = p[c];
    if (a >= -kCeroTol && a <= kCeroTol) {
      p[c] = 0.0;
    } else if (a < 0.0) {
      t[n] = p[nc];
      den[n] = -a;
      cs[n++] = {i, false};
    } else if (esVariableAcotada(left[i])) {
      t[n] = x_sup[-left[i]] - p[nc];
      den[n] = a;
      cs[n++] = {i, true};
    }
  };
  if (porColumnas_) {
    const int32_t nv = juntarColumna(c, cnt_RestriccionesRedundantes + 1, limite - 1, true);
    for (int32_t q = 0; q < nv; ++q) examinar(visita_[q].fila, visita_[q].datos);
  } else {
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i < limite; ++i) examinar(i, fila(i));
  }
  for (int32_t q = 0; q < n; ++q) t[q] /= den[q];
  for (int32_t q = 0; q < n; ++q) candidato(t[q], cs[q].fila, left[cs[q].fila], cs[q].aCota);
  if (fase1 && esVariableAcotada(left[limite])) {
    const NReal* p = fila(limite);
    candidato((x_sup[-left[limite]] - p[nc]) / p[c], limite, left[limite], true);
  }
  return mejor;
}

void TSimplex::registrarPaso(NReal antes, NReal despues) {
  if (despues > antes + 1e-12 * (1.0 + std::abs(antes))) {
    pasosDegenerados_ = 0;
    bland_ = false;
  } else if (++pasosDegenerados_ >= kDegeneradosParaBland) {
    bland_ = true;
  }
}

bool TSimplex::contarIteracion() { return ++iteraciones_ <= limiteIteraciones_; }

// 1 the step succeeded, 0 stuck (no entering column), −1 no pivot.
int32_t TSimplex::pasoFase1() {
  const int32_t r = nf - cnt_infactibles;
  if (ajustarConstante(r)) {
    --cnt_infactibles;
    pasosDegenerados_ = 0;
    bland_ = false;
    return 1;
  }
  const int32_t j = columnaEntrante(r);
  if (j < 0) return 0;
  bool pasarACota, cambiaCota;
  const NReal antes = fila(r)[nc];
  const int32_t p = filaPivote(j, r, true, pasarACota, cambiaCota);
  if (cambiaCota) {
    cambiarCota(j);
  } else if (p > 0) {
    intercambiar(p, j);
    if (pasarACota) cambiarCota(j);
  } else {
    const int32_t R = cnt_RestriccionesRedundantes;
    const int32_t A = activas();
    const NReal* pr = fila(r);
    int32_t rescate = -1;
    NReal mx = 0.0;
    for (int32_t jj = 1; jj <= A; ++jj) {
      const NReal a = pr[jj];
      if (a <= epsilonDeMaquina || a <= mx) continue;
      const NReal t = -pr[nc] / a;
      if (esVariableAcotada(top[jj]) && t > x_sup[-top[jj]]) continue;
      bool ok = true;
      for (int32_t i = R + 1; i < r && ok; ++i) {
        const NReal* pi = fila(i);
        const NReal v = pi[nc] + pi[jj] * t;
        if (v < 0.0 || (esVariableAcotada(left[i]) && v > x_sup[-left[i]])) ok = false;
      }
      if (ok) {
        mx = a;
        rescate = jj;
      }
    }
    if (rescate < 0) return -1;
    intercambiar(r, rescate);
    --cnt_infactibles;
    return 1;
  }
  if (fila(r)[nc] >= 0.0) {
    --cnt_infactibles;
    pasosDegenerados_ = 0;
    bland_ = false;
  } else {
    registrarPaso(antes, fila(r)[nc]);
  }
  return 1;
}

// 1 the step succeeded, 0 optimal, −1 unbounded.
int32_t TSimplex::pasoFase2() {
  const int32_t j = columnaEntrante(nf);
  if (j < 0) return 0;
  bool pasarACota, cambiaCota;
  const int32_t p = filaPivote(j, nf, false, pasarACota, cambiaCota);
  if (p < 0) return -1;
  const NReal antes = fila(nf)[nc];
  if (cambiaCota) {
    cambiarCota(j);
  } else {
    intercambiar(p, j);
    if (pasarACota) cambiarCota(j);
  }
  registrarPaso(antes, fila(nf)[nc]);
  return 1;
}

bool TSimplex::intentarModificarCotaSupParaResolverRes() {
  const int32_t r = nf - cnt_infactibles;
  const int16_t h = left[r];
  const int32_t A = activas();
  NReal* pr = fila(r);
  if (h < 0) {
    for (int32_t j = 1; j <= A; ++j)
      if (top[j] > 0 && std::abs(pr[j]) > kRedundanteTol) {
        intercambiar(r, j);
        return true;
      }
    return false;
  }
  ViolacionPermitida* v = violacionesPermitidas->find(h);
  if (v == nullptr || v->ivars.empty()) return false;
  const int32_t nv = static_cast<int32_t>(v->ivars.size());
  if (v->iViolacionAUsar < 0 || v->iViolacionAUsar >= nv) v->iViolacionAUsar = 0;
  const int32_t k = v->ivars[v->iViolacionAUsar];
  v->iViolacionAUsar = (v->iViolacionAUsar + 1) % nv;
  const int32_t pos = iix[k];
  if (pos < 0) {
    const int32_t q = -pos;
    if (flg_x[k] > 0) complementarFila(q);
    NReal* pq = fila(q);
    int32_t jm = -1;
    NReal tm = std::numeric_limits<NReal>::infinity();
    for (int32_t j = 1; j <= A; ++j) {
      if (std::abs(pr[j]) > kViolacionTol && std::abs(pq[j]) > kViolacionTol) {
        const NReal t = pq[nc] / pq[j] - pr[nc] / pr[j];
        if (t > 0.0 && t < tm) {
          tm = t;
          jm = j;
        }
      }
    }
    if (jm < 0)
      throw std::runtime_error(
          "TSimplex.intentarModificarCotaSupParaResolverRes: la variable a la que se le va a intentar cambiar la "
          "cota superior esta en una fila. kRow= " +
          std::to_string(q) + " " + nombreFila(q) + "; x_sup= " + fijo3(x_sup[k]) + "; ti= " + fijo3(pq[nc]) +
          " NO PUDE ENCONTRAR COMO ARREGLARLO!");
    pq[nc] -= kPasoViolacion * pq[jm] * tm;
    x_sup[k] += kPasoViolacion * tm;
  } else {
    const int32_t j = pos;
    if (flg_x[k] != -1)
      throw std::runtime_error(
          "TSimplex.intentarModificarCotaSupParaResolverRes: la variable a la que se le va a intentar cambiar la "
          "cota superior aun no ha sido utilizada. variable: " +
          nombreColumna(j));
    const NReal delta = kPasoViolacion * pr[nc] / pr[j];
    for (int32_t i = cnt_RestriccionesRedundantes + 1; i <= nf; ++i) {
      NReal* p = fila(i);
      p[nc] -= p[j] * delta;
    }
    x_sup[k] += delta;
  }
  if (!v->usada) {
    v->usada = true;
    ++cnt_violacionesUsadas;
  }
  return true;
}

TCodigoSimplex TSimplex::resolver() {
  iteraciones_ = 0;
  pasosDegenerados_ = 0;
  bland_ = false;
  limiteIteraciones_ = maxIteraciones > 0 ? maxIteraciones : 1000 + 100 * (nf + nc);
  auto limiteAlcanzado = [this]() {
    mensajeDeError = "PROBLEMA NO RESUELTO - Se alcanzó el límite de " + std::to_string(limiteIteraciones_) +
                     " iteraciones del simplex";
    return TCodigoSimplex::LimiteIteraciones;
  };

  // Every comparison with NaN is false: such an entry would pass the ratio
  // tests and the feasibility checks unnoticed and come back as an optimum.
  if (!entradasFinitas()) return TCodigoSimplex::NoFinito;

  // No phase looks at a variable resting at a bound, so an upper bound
  // below the lower one would pass unnoticed into the answer.
  for (int32_t k = 1; k < nc; ++k)
    if (flg_x[k] != 0 && x_sup[k] < -kCeroTol) {
      std::string nombre;
      nombreVar(nombre, k);
      mensajeDeError =
          std::string(kMsgInfactible) + ": la cota superior de " + nombre + " está por debajo de la inferior";
      return TCodigoSimplex::Infactible;
    }

  indexarFilas();
  struct Desindexar {
    TSimplex& s;
    ~Desindexar() { s.indexado_ = s.porColumnas_ = s.contando_ = false; }
  } desindexar{*this};

  cnt_columnasRetiradas = 0;
  int32_t eqRetiradas = 0;
  retirarVariablesFijas(eqRetiradas);
  if (!resolverIgualdades(eqRetiradas)) {
    if (iteraciones_ > limiteIteraciones_) return limiteAlcanzado();
    mensajeDeError = kMsgIgualdades;
    return TCodigoSimplex::IgualdadesInfactibles;
  }

  for (bool reiniciar = true; reiniciar;) {
    reiniciar = false;
    ordenarInfactibles();
    while (cnt_infactibles >= 1) {
      if (!contarIteracion()) return limiteAlcanzado();
      const int32_t rc = pasoFase1();
      if (rc == 1) continue;
      if (intentarModificarCotaSupParaResolverRes()) {
        reiniciar = true;
        break;
      }
      if (rc < 0) {
        mensajeDeError = kMsgSinPivoteFase1;
        return TCodigoSimplex::SinPivoteFactibilidad;
      }
      mensajeDeError = kMsgInfactible;
      return TCodigoSimplex::Infactible;
    }
  }

  pasosDegenerados_ = 0;
  bland_ = false;
  for (;;) {
    if (!contarIteracion()) return limiteAlcanzado();
    const int32_t rc = pasoFase2();
    if (rc == 0) return TCodigoSimplex::Optimo;
    if (rc < 0) {
      mensajeDeError = kMsgNoAcotado;
      return TCodigoSimplex::NoAcotado;
    }
  }
}

}  // namespace zelbar
