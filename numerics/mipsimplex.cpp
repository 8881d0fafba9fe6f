#include "numerics/mipsimplex.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace zelbar {

namespace {

constexpr NReal kToleranciaEntera = 1e-7;
// A node whose LP beats the incumbent by no more than this fraction of the
// incumbent's value is pruned. The objective of a step (costs times hours,
// up to about 1e7) carries the rounding of a few hundred pivots, about 1e-12
// of it: without a margin, integer solutions of equal cost replace one
// another on that noise and subtrees that cannot improve are searched. 1e-9
// of the value is far below any cost a dispatch decision tells apart.
constexpr NReal kToleranciaPoda = 1e-9;

// Nearest integer, ties to even, whatever the floating-point environment.
NReal redondearPar(NReal x) {
  if (std::abs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

std::string carpetaTemporal() {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  if (ec || p.empty()) return "/tmp/";
  std::string s = p.string();
  if (s.back() != '/') s += '/';
  return s;
}

// Leaves the tableau a failure came from where it can be examined; the
// failure itself is what the caller rethrows.
void volcarFalla(const TSimplex& spx, const std::string& carpeta, const std::exception& e) {
  try {
    spx.dumpAArchivo(carpeta + "problema_.XLT", e.what());
  } catch (const std::exception&) {
    // The solver's own failure is the one worth reporting.
  }
}

}  // namespace

// ---------------------------------------------------------------- nodes

namespace {

std::unique_ptr<TSimplex> copiaEn(std::unique_ptr<TSimplex> almacen, const TSimplex& fuente) {
  if (!almacen) return TSimplex::CreateCopia(fuente);
  almacen->copiarDesde(fuente);
  return almacen;
}

}  // namespace

TFichaNodoProblema::TFichaNodoProblema(const TSimplex& problema, const TDAofNInt& enteras_,
                                       const TDAOfAcoplesVEnts& acoples_, std::unique_ptr<TSimplex> almacen)
    : spx(copiaEn(std::move(almacen), problema)), enteras(&enteras_), acoples(&acoples_) {}

// Floor and ceiling split the range: rounding to the nearest integer
// instead would leave that integer in both children, and the search would
// visit every point beyond it twice over, once per level.
void TFichaNodoProblema::cotasHijo(NReal& lo, NReal& hi, NReal v, int32_t s) {
  if (s < 0)
    hi = std::max(lo, std::min(std::floor(v), hi - 1.0));
  else
    lo = std::min(hi, std::max(std::ceil(v), lo + 1.0));
}

TFichaNodoProblema::TFichaNodoProblema(TFichaNodoProblema& p, int32_t iEntera, NReal v, int32_t s,
                                       std::unique_ptr<TSimplex> almacen)
    : padre(&p),
      spx(copiaEn(std::move(almacen), *p.spx)),
      enteras(p.enteras),
      acoples(p.acoples),
      ivarEntera((*p.enteras)[iEntera]),
      valorRama(v),
      sentido(s) {
  TSimplex& t = *spx;
  const int32_t k = ivarEntera;
  NReal lo = redondearPar(t.x_inf[k]);
  NReal hi = t.flg_x[k] != 0 ? redondearPar(t.x_inf[k] + t.x_sup[k]) : std::numeric_limits<NReal>::infinity();
  cotasHijo(lo, hi, v, s);
  if (lo == hi) {
    t.set_variableFija(k, lo);
    if (lo == 0.0) {
      for (const TFichaAcopleVEntera& a : (*acoples)[iEntera]) {
        if (a.VarAcoplada == -1) continue;
        t.set_variableFija(a.VarAcoplada, 0.0);
        if (a.ResAcoplada >= 1) t.desactivarRestriccion(a.ResAcoplada);
      }
    }
  } else if (s < 0) {
    t.set_cotaSup(k, hi);
  } else {
    t.set_cotaInf(k, lo);
  }
}

// ---------------------------------------------------------------- solver

TMIPSimplex::TMIPSimplex(int32_t nf_, int32_t nc_, int32_t nEnteras, TProcNombre nv, TProcNombre nr)
    : TSimplex(nf_, nc_, std::move(nv), std::move(nr)), carpetaDiagnostico(carpetaTemporal()) {
  if (nEnteras < 0)
    throw std::runtime_error("TMIPSimplex.Create: número de variables enteras inválido: " + std::to_string(nEnteras));
  NEnteras = nEnteras;
  enteras.assign(nEnteras, 0);
  acoples.assign(nEnteras, TListaAcoplesVEntera{TFichaAcopleVEntera{}});
}

TMIPSimplex::~TMIPSimplex() = default;

void TMIPSimplex::reiniciar() {
  TSimplex::reiniciar();
  for (auto& l : acoples) l.assign(1, TFichaAcopleVEntera{});
  ElMejorNodoFactible = nullptr;
  resueltoEnSitio_ = false;
  liberarArbol(raiz);
}

std::unique_ptr<TSimplex> TMIPSimplex::tablaLibre() {
  if (libres_.empty()) return nullptr;
  std::unique_ptr<TSimplex> t = std::move(libres_.back());
  libres_.pop_back();
  return t;
}

void TMIPSimplex::liberarTabla(std::unique_ptr<TSimplex>& t) {
  if (t) libres_.push_back(std::move(t));
}

void TMIPSimplex::liberarArbol(std::unique_ptr<TFichaNodoProblema>& n) {
  if (!n) return;
  liberarArbol(n->hijoInf);
  liberarArbol(n->hijoSup);
  liberarTabla(n->spx);
  n.reset();
}

void TMIPSimplex::validarEntera(int32_t k, const char* operacion) const {
  if (k < 1 || k > NEnteras)
    throw std::runtime_error(std::string("TMIPSimplex.") + operacion + ": variable entera " + std::to_string(k) +
                             " fuera de rango 1.." + std::to_string(NEnteras));
}

void TMIPSimplex::set_entera(int32_t k, int32_t ivar, int32_t cotaSup) {
  validarEntera(k, "set_entera");
  enteras[k - 1] = ivar;
  set_cotaSup(ivar, cotaSup);
}

void TMIPSimplex::set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                                      int32_t iresAcoplada) {
  validarEntera(k, "set_EnteraConAcople");
  set_entera(k, ivar, cotaSup);
  acoples[k - 1].assign(1, TFichaAcopleVEntera{ivarAcoplada, iresAcoplada});
}

void TMIPSimplex::set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& lista) {
  validarEntera(k, "set_EnteraConAcoples");
  set_entera(k, ivar, cotaSup);
  acoples[k - 1] = lista;
}

const TSimplex& TMIPSimplex::incumbente(const char* operacion) const {
  if (ElMejorNodoFactible == nullptr || !ElMejorNodoFactible->spx)
    throw std::runtime_error(std::string("TMIPSimplex.") + operacion + ": no hay solución entera factible");
  return *ElMejorNodoFactible->spx;
}

// Solved in place, the results are this tableau's own (the qualified calls
// keep them from coming back here).
NReal TMIPSimplex::valorVariable(int32_t k) const {
  if (resueltoEnSitio_) return TSimplex::valorVariable(k);
  return incumbente("valorVariable").valorVariable(k);
}
NReal TMIPSimplex::valorRestriccion(int32_t i) const {
  if (resueltoEnSitio_) return TSimplex::valorRestriccion(i);
  return incumbente("valorRestriccion").valorRestriccion(i);
}
NReal TMIPSimplex::costoReducido(int32_t k) const {
  if (resueltoEnSitio_) return TSimplex::costoReducido(k);
  return incumbente("costoReducido").costoReducido(k);
}
NReal TMIPSimplex::multiplicadorRestriccion(int32_t i) const {
  if (resueltoEnSitio_) return TSimplex::multiplicadorRestriccion(i);
  return incumbente("multiplicadorRestriccion").multiplicadorRestriccion(i);
}
NReal TMIPSimplex::valorObjetivo() const {
  if (resueltoEnSitio_) return TSimplex::valorObjetivo();
  return incumbente("valorObjetivo").valorObjetivo();
}

void TMIPSimplex::dumpTabla(std::ostream& f) const {
  f << "NEnteras:\t" << enteras.size();
  for (int32_t e : enteras) f << '\t' << e;
  f << "\nivae\tVarAcoplada\tResAcoplada\n";
  for (size_t j = 0; j < acoples.size(); ++j) {
    if (acoples[j].empty()) f << j << "\t-1\t-1\n";
    for (const TFichaAcopleVEntera& a : acoples[j]) f << j << '\t' << a.VarAcoplada << '\t' << a.ResAcoplada << '\n';
  }
  TSimplex::dumpTabla(f);
  if (resueltoEnSitio_) {
    f << "--dump de ElMejorNodoFactible--\n";
    TSimplex::dumpTabla(f);
  } else if (ElMejorNodoFactible != nullptr && ElMejorNodoFactible->spx) {
    f << "--dump de ElMejorNodoFactible--\n";
    ElMejorNodoFactible->spx->dumpTabla(f);
  }
}

TCodigoSimplex TMIPSimplex::resolver() {
  liberarArbol(raiz);
  ElMejorNodoFactible = nullptr;
  resueltoEnSitio_ = false;
  for (int32_t k = 0; k < NEnteras; ++k)
    if (enteras[k] < 1 || enteras[k] >= nc)
      throw std::runtime_error("TMIPSimplex.resolver: la variable entera " + std::to_string(k + 1) +
                               " no es una variable del problema: " + std::to_string(enteras[k]));
  // A coupling index outside the tableau would be read and written unchecked.
  for (int32_t k = 0; k < NEnteras; ++k)
    for (const TFichaAcopleVEntera& a : acoples[k])
      if ((a.VarAcoplada != -1 && (a.VarAcoplada < 1 || a.VarAcoplada >= nc)) || a.ResAcoplada >= nf)
        throw std::runtime_error("TMIPSimplex.resolver: el acople (" + std::to_string(a.VarAcoplada) + ", " +
                                 std::to_string(a.ResAcoplada) + ") de la variable entera " + std::to_string(k + 1) +
                                 " no es del problema");
  if (NEnteras == 0) return resolverEnSitio();
  // Before the couplings' bounds, which are built from the coefficients.
  if (!entradasFinitas()) return TCodigoSimplex::NoFinito;
  for (int32_t k = 0; k < NEnteras; ++k) {
    const int32_t ivar = enteras[k];
    const NReal U = x_inf[ivar] + x_sup[ivar];
    const int32_t col = iix[ivar];
    for (const TFichaAcopleVEntera& a : acoples[k]) {
      // A coupling without a constraint has no coefficient to size the
      // bound from: the variable is only fixed at 0 with the integer one.
      if (a.VarAcoplada == -1 || a.ResAcoplada < 1 || flg_x[a.VarAcoplada] != 0) continue;
      const NReal coef = col > 0 ? getElem(a.ResAcoplada, col) : 0.0;
      set_cotaSup(a.VarAcoplada, 1.1 * U * coef);
    }
  }
  ordenarBloques();
  raiz = std::make_unique<TFichaNodoProblema>(*this, enteras, acoples, tablaLibre());
  codigoNodoNoConfiable_ = TCodigoSimplex::Optimo;
  nodosResueltos_ = 0;
  bool hallado = evaluarNodo(*raiz);
  for (faseActual_ = 0; hallado && faseActual_ < nFases_; ++faseActual_) {
    TFichaNodoProblema* base = raiz.get();
    if (faseActual_ > 0) {
      // The next block's search starts from the last one's incumbent and
      // has no incumbent of its own yet: the old one's value holds this
      // block relaxed, above anything the search can reach.
      base = ElMejorNodoFactible;
      base->terminado = false;
      ElMejorNodoFactible = nullptr;
    }
    hallado = explorarNodo(*base);
  }
  // A node cut short by the iteration cap, or refused for a non-finite
  // entry, may have hidden a better (or the only) integral solution: the
  // answer is not trustworthy either way.
  if (codigoNodoNoConfiable_ != TCodigoSimplex::Optimo) return codigoNodoNoConfiable_;
  return hallado ? TCodigoSimplex::Optimo : TCodigoSimplex::SinSolucionEntera;
}

// The root's LP without the copy: the same codes and texts as a root
// node's, and the same dump of the failing tableau.
TCodigoSimplex TMIPSimplex::resolverEnSitio() {
  TCodigoSimplex rc;
  try {
    rc = TSimplex::resolver();
  } catch (const std::exception& e) {
    try {
      std::ofstream f(carpetaDiagnostico + "problema_.XLT", std::ios::out | std::ios::trunc | std::ios::binary);
      f << "InfoAdicional: " << e.what() << '\n';
      TSimplex::dumpTabla(f);
    } catch (const std::exception&) {
      // The solver's own failure is the one worth reporting.
    }
    throw;
  }
  if (rc == TCodigoSimplex::Optimo) {
    resueltoEnSitio_ = true;
    return TCodigoSimplex::Optimo;
  }
  // A refused entry was refused before any node, as TMIPSimplex reports it.
  if (rc == TCodigoSimplex::NoFinito) return rc;
  if (rc == TCodigoSimplex::LimiteIteraciones) {
    mensajeDeError += " (en un nodo del branch and bound)";
    return rc;
  }
  return TCodigoSimplex::SinSolucionEntera;
}

int32_t TMIPSimplex::raizBloque(int32_t a) {
  while (bloque_[a] != a) {
    bloque_[a] = bloque_[bloque_[a]];
    a = bloque_[a];
  }
  return a;
}

void TMIPSimplex::unirBloques(int32_t a, int32_t b) {
  a = raizBloque(a);
  b = raizBloque(b);
  if (a != b) bloque_[std::max(a, b)] = std::min(a, b);
}

// Rows and columns joined by a non-zero of the problem's tableau (still as
// loaded: column j variable j, row i constraint i), by a coupling or by an
// allowed violation are one block; the objective row joins nothing.
void TMIPSimplex::ordenarBloques() {
  const int32_t filas = nf - 1;
  const auto columna = [filas](int32_t j) { return filas + j - 1; };
  bloque_.resize(static_cast<size_t>(filas + nc - 1));
  for (size_t a = 0; a < bloque_.size(); ++a) bloque_[a] = static_cast<int32_t>(a);
  bool cargado = true;
  for (int32_t j = 1; j < nc && cargado; ++j) cargado = top[j] == -j;
  for (int32_t i = 1; i < nf && cargado; ++i) cargado = left[i] == i;
  faseEntera_.assign(NEnteras, 0);
  nFases_ = 1;
  // With integers the problem's own tableau is never pivoted; were it, its
  // columns would no longer be its variables: then one block, searched whole.
  if (!cargado) return;
  for (int32_t i = 1; i < nf; ++i) {
    const NReal* p = fila(i);
    for (int32_t j = 1; j < nc; ++j)
      if (p[j] != 0.0) unirBloques(i - 1, columna(j));
  }
  for (int32_t k = 0; k < NEnteras; ++k)
    for (const TFichaAcopleVEntera& a : acoples[k]) {
      if (a.VarAcoplada >= 1) unirBloques(columna(enteras[k]), columna(a.VarAcoplada));
      if (a.ResAcoplada >= 1) unirBloques(columna(enteras[k]), a.ResAcoplada - 1);
    }
  for (const auto& v : violacionesPermitidas->items)
    if (v->ires >= 1 && v->ires < nf)
      for (int32_t iv : v->ivars)
        if (iv >= 1 && iv < nc) unirBloques(v->ires - 1, columna(iv));
  rangoBloque_.assign(bloque_.size(), -1);
  nFases_ = 0;
  for (int32_t k = 0; k < NEnteras; ++k) {
    int32_t& r = rangoBloque_[raizBloque(columna(enteras[k]))];
    if (r < 0) r = nFases_++;
    faseEntera_[k] = r;
  }
}

bool TMIPSimplex::podado(const TFichaNodoProblema& nodo) const {
  if (ElMejorNodoFactible == nullptr) return false;
  const NReal z = ElMejorNodoFactible->valor;
  return nodo.valor <= z + kToleranciaPoda * std::max(1.0, std::abs(z));
}

bool TMIPSimplex::evaluarNodo(TFichaNodoProblema& nodo) {
  ++nodosResueltos_;
  try {
    nodo.resultado = nodo.spx->resolver();
  } catch (const std::exception& e) {
    volcarFalla(*nodo.spx, carpetaDiagnostico, e);
    throw;
  }
  if (nodo.resultado != TCodigoSimplex::Optimo) {
    nodo.estado = 2;
    const bool noConfiable =
        nodo.resultado == TCodigoSimplex::LimiteIteraciones || nodo.resultado == TCodigoSimplex::NoFinito;
    if (noConfiable && codigoNodoNoConfiable_ == TCodigoSimplex::Optimo) {
      codigoNodoNoConfiable_ = nodo.resultado;
      mensajeDeError = nodo.spx->mensajeDeError + " (en un nodo del branch and bound)";
    }
    return false;
  }
  nodo.valor = nodo.spx->valorObjetivo();
  if (podado(nodo)) {
    nodo.estado = 1;
    return false;
  }
  return true;
}

bool TMIPSimplex::explorarNodo(TFichaNodoProblema& nodo) {
  // An incumbent found since the node was solved may already bound it.
  if (podado(nodo)) {
    nodo.estado = 1;
    return false;
  }
  nodo.x.assign(nc, 0.0);
  for (int32_t j = 1; j < nc; ++j) nodo.x[j] = nodo.spx->valorVariable(j);

  int32_t iRama = -1;
  for (int32_t i = 0; i < NEnteras; ++i) {
    if (faseEntera_[i] > faseActual_) continue;
    const NReal v = nodo.x[enteras[i]];
    if (std::abs(v - std::trunc(v)) > kToleranciaEntera) {
      iRama = i;
      break;
    }
  }

  if (iRama < 0) {
    nodo.estado = 3;
    if (ElMejorNodoFactible != nullptr) {
      TFichaNodoProblema* n = ElMejorNodoFactible;
      while (n->padre != nullptr && n->padre->terminado) n = n->padre;
      if (TFichaNodoProblema* p = n->padre) {
        if (p->hijoSup.get() == n)
          liberarArbol(p->hijoSup);
        else if (p->hijoInf.get() == n)
          liberarArbol(p->hijoInf);
      }
    }
    ElMejorNodoFactible = &nodo;
    nodo.terminado = true;
    return true;
  }

  nodo.estado = 4;
  nodo.ivarRama = enteras[iRama];
  const NReal v = nodo.x[enteras[iRama]];
  // Setting up a child changes its tableau (switching coupled rows off) and
  // may fail like a solve: the parent's tableau is the one to examine.
  auto crearHijo = [&](int32_t sentido) {
    try {
      return std::make_unique<TFichaNodoProblema>(nodo, iRama, v, sentido, tablaLibre());
    } catch (const std::exception& e) {
      volcarFalla(*nodo.spx, carpetaDiagnostico, e);
      throw;
    }
  };
  bool alguno = false;
  nodo.hijoSup = crearHijo(+1);
  if (evaluarNodo(*nodo.hijoSup) && explorarNodo(*nodo.hijoSup))
    alguno = true;
  else
    liberarArbol(nodo.hijoSup);
  // No child beats its parent: once the incumbent bounds the parent, the
  // other child need not be solved.
  if (!podado(nodo)) {
    nodo.hijoInf = crearHijo(-1);
    if (evaluarNodo(*nodo.hijoInf) && explorarNodo(*nodo.hijoInf))
      alguno = true;
    else
      liberarArbol(nodo.hijoInf);
  }
  if (nodo.padre != nullptr) {
    nodo.terminado = true;
    if (&nodo != ElMejorNodoFactible) liberarTabla(nodo.spx);
  }
  return alguno;
}

}  // namespace zelbar
