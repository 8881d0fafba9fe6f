// Dense-tableau linear program solver of the dispatch problem; it takes the
// problem and gives the solution through the interfaces of
// numerics/problemalineal.h, whose opening gives the problem's form and the
// solution's signs.
//
// The tableau (a TMatR the solver holds) has nf rows and nc columns: column
// j < nc is variable j, column nc the constants; row i < nf is constraint i,
// whose slack y_i = sum_j T(i,j)·x_j + T(i,nc) must be >= 0 (or = 0 for an
// equality); row nf is the objective, maximised. Variables are measured from
// their lower bound inside the tableau, and a variable at its upper bound may
// be held complemented (upper − variable). Headers and positions are 16-bit,
// which caps a problem at 32767 rows and 32767 columns; larger ones are
// refused.
//
// resolver returns a TCodigoSimplex; on a failure mensajeDeError holds the
// text given beside the code.
//
// The tableau stays dense storage, read and written as such between solves.
// A solve first indexes it: every row lists the columns where it may be
// non-zero and, on tableaus of 16 rows or more, every column the rows that
// list it, so pivots, ratio tests, bound flips and pricing touch only
// non-zeros; the steps taken are those of a walk over the whole tableau. A
// tableau mostly dense from the start (or too large to index) is walked
// whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/matreal.h"
#include "numerics/problemalineal.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

// Gives the name of variable or constraint k.
using TProcNombre = std::function<void(std::string& nombre, int32_t k)>;

struct ViolacionPermitida {
  int32_t ires = 0;             // the constraint that may be violated
  bool usada = false;           // whether the last solve used it
  int32_t iViolacionAUsar = 0;  // index into ivars of the next variable to try
  TDAofNInt ivars;              // variables whose upper bound may be raised
};

class TListaViolacionesPermitidasSimplex {
 public:
  std::vector<std::unique_ptr<ViolacionPermitida>> items;

  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  // The first entry for constraint ires, or nullptr.
  ViolacionPermitida* find(int32_t ires) const;
  void Clear() { items.clear(); }
};

// What resolver found. The values are fixed: logs and dumps show them.
enum class TCodigoSimplex : int32_t {
  // Optimum found; results may be read.
  Optimo = 0,
  // "PROBLEMA INFACTIBLE - Buscando factibilidad": the row being repaired has
  // no coefficient to pivot on; also an upper bound below its lower bound
  // (the text then names the variable).
  Infactible = -10,
  // "NO encontramos pivote bueno - Buscando Factibilidad": the feasibility
  // phase found neither a pivot row nor a rescue column.
  SinPivoteFactibilidad = -11,
  // "Error -- NO encontramos pivote bueno dando paso": unbounded problem.
  NoAcotado = -21,
  // "PROBLEMA INFACTIBLE - No logré resolver las restricciones de igualdad."
  IgualdadesInfactibles = -31,
  // The iteration cap (maxIteraciones) was reached; the text gives the count.
  // A degenerate run of pivots switches the pivot choice to Bland's rule, so
  // this only guards against numerical trouble, never against plain cycling.
  LimiteIteraciones = -40,
  // A coefficient, constant or bound is NaN or infinite; nothing was solved.
  // "PROBLEMA MAL PLANTEADO - valor no finito (NaN) en la fila Res2, columna
  // Var3" (+Inf, -Inf), rows and columns named as the dump names them ("max"
  // the objective row, "ti" the constants), or "... en la cota inferior de
  // Var3" (cota superior) for a bound.
  NoFinito = -50,
  // TMIPSimplex: no integral solution (every leaf infeasible or pruned).
  SinSolucionEntera = -1,
  // A branch-and-bound node whose LP has not run yet.
  SinResolver = -1010,
};

// The code's value, as logs show it.
inline int32_t valorCodigo(TCodigoSimplex c) { return static_cast<int32_t>(c); }
std::ostream& operator<<(std::ostream& os, TCodigoSimplex c);

class TSimplex : public TEscritorProblema, public TLectorSolucion {
 public:
  static constexpr int32_t kMaxDimension = 32767;

  std::string mensajeDeError;
  int32_t cnt_violacionesUsadas = 0;
  // Shared with every copy made by CreateCopia.
  std::shared_ptr<TListaViolacionesPermitidasSimplex> violacionesPermitidas;
  TProcNombre nombreVar;
  TProcNombre nombreRes;

  // Cap on pivots and bound flips per resolver; 0 picks a cap from the size
  // that no well-posed problem comes near.
  int32_t maxIteraciones = 0;

  // Absent callbacks name variable k "Var"+k and constraint k "Res"+k.
  TSimplex(int32_t nf, int32_t nc, TProcNombre nombreVar = nullptr, TProcNombre nombreRes = nullptr);
  ~TSimplex() override = default;
  TSimplex& operator=(const TSimplex&) = delete;

  // An independent tableau for branch and bound; shares the violation list.
  static std::unique_ptr<TSimplex> CreateCopia(const TSimplex& fuente);
  // Makes this tableau what CreateCopia(fuente) would build, in the storage
  // it already has; fuente must be of the same size.
  void copiarDesde(const TSimplex& fuente);

  virtual std::string nombreFila(int32_t r) const;
  virtual std::string nombreColumna(int32_t j) const;

  // getElem, setElem and acumElem reach entry (i, j) of the tableau
  // directly: the problem's own until a solve.

  void set_cotaInf(int32_t k, NReal x) final;
  void set_cotaSup(int32_t k, NReal x) final;
  void set_variableFija(int32_t k, NReal x) final;
  void set_restriccionIgualdad(int32_t i) final;
  // TSimplex has no integer variables: these raise.
  void set_entera(int32_t k, int32_t ivar, int32_t cotaSup) override;
  void set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                           int32_t iresAcoplada) override;
  void set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& acoples) override;

  // The bounds as set: variable k's lower one, its upper one (+inf when it
  // has none), and whether row i is an equality.
  NReal cotaInf(int32_t k) const { return x_inf[k]; }
  NReal cotaSup(int32_t k) const;
  bool esRestriccionIgualdad(int32_t i) const { return flg_y[i] == 2; }

  NReal valorVariable(int32_t k) const override;
  NReal valorRestriccion(int32_t i) const override;
  NReal costoReducido(int32_t k) const override;
  NReal multiplicadorRestriccion(int32_t i) const override;
  NReal valorObjetivo() const override;

  virtual void dumpTabla(std::ostream& f) const;
  virtual void dumpAArchivo(const std::string& archivo, const std::string& info) const;

  virtual TCodigoSimplex resolver();
  virtual void reiniciar();

  // Steps (pivots, bound flips, equality pivots) taken by the last resolver.
  int32_t iteracionesUltimaResolucion() const { return iteraciones_; }

 protected:
  TSimplex(const TSimplex& fuente);
  // False, with mensajeDeError naming the culprit, when a tableau entry or a
  // bound in use is NaN or infinite.
  bool entradasFinitas();

  // Never called: the writer reaches the rows through datosFila_.
  NReal leerEntrada(int32_t i, int32_t j) const final { return fila(i)[j]; }
  void escribirEntrada(int32_t i, int32_t j, NReal x) final { fila(i)[j] = x; }
  void acumularEntrada(int32_t i, int32_t j, NReal x) final { fila(i)[j] += x; }

 private:
  // Branch and bound fixes, bounds and switches off on its nodes' tableaus.
  friend class TMIPSimplex;
  friend class TFichaNodoProblema;
  // The solver's own tests look at the basis through it.
  friend struct TInternosSimplex;

  TMatR tabla_;
  // Row i's data, lent to the writer; follows the rows as they are exchanged.
  std::vector<NReal*> datosFila_;
  TVectR x_inf;               // absolute lower bound of each variable
  TVectR x_sup;               // upper bound measured from x_inf; meaningful when flg_x != 0
  std::vector<int16_t> top;   // column header: −k variable k, +k slack of constraint k
  std::vector<int16_t> left;  // row header, same convention
  std::vector<int16_t> iix;   // position of variable k: column +j or row −i
  std::vector<int16_t> iiy;   // position of constraint k: row +i or column −j
  int32_t cnt_infactibles = 0;
  int32_t cnt_igualdades = 0;
  int32_t cnt_varfijas = 0;
  int32_t cnt_columnasRetiradas = 0;
  int32_t cnt_RestriccionesRedundantes = 0;
  std::vector<int8_t> flg_x;  // 0 free above, 1 bounded, 2 fixed; negative = complemented
  std::vector<int8_t> flg_y;  // 0 inequality, 2 equality

  // Row i's entries, 0..nc: one load, not three through the table's rows.
  NReal* fila(int32_t i) { return datosFila_[i]; }
  const NReal* fila(int32_t i) const { return datosFila_[i]; }
  // Lends the rows to the writer (see TEscritorProblema).
  void prestarFilas();
  // Jordan exchange of row r with column c.
  void intercambiar(int32_t r, int32_t c);
  // Takes constraint c out of the problem by moving it into the redundant block.
  void desactivarRestriccion(int32_t c);

  int32_t activas() const { return nc - 1 - cnt_columnasRetiradas; }
  bool esVariableAcotada(int16_t h) const { return h < 0 && flg_x[-h] != 0; }
  // Fixed order of every variable and slack, for Bland's rule.
  int32_t identidad(int16_t h) const { return h < 0 ? -h : nc - 1 + h; }
  std::string nombreDeHeader(int16_t h) const;
  void setHeaderFila(int32_t i, int16_t h);
  void setHeaderColumna(int32_t j, int16_t h);

  void intercambiarDenso(int32_t r, int32_t c);
  void intercambiarIndexado(int32_t r, int32_t c);
  void cambiarCota(int32_t j);
  void complementarFila(int32_t r);
  void intercambiarFilasTabla(int32_t a, int32_t b);
  void intercambiarColumnas(int32_t a, int32_t b);

  void retirarVariablesFijas(int32_t& eqRetiradas);
  bool resolverIgualdades(int32_t eqRetiradas);
  // The equality pivot walking the whole block, for an unindexed tableau;
  // pivotearIgualdadContada makes the same choice from kept counts.
  bool pivotearIgualdad(int32_t nFilasBloque);
  bool pivotearIgualdadContada(int32_t nFilasBloque);
  void iniciarConteo();
  // Adds (signo +1) or takes away (−1) row i's entries from the counts.
  void contarFila(int32_t i, int32_t signo);
  void contarEntradas(int32_t i, const int32_t* idx, int32_t n, int32_t c, int32_t signo);
  void retirarColumnaContada();
  bool filaRedundanteAceptable(int32_t i) const;
  void ordenarInfactibles();
  bool ajustarConstante(int32_t i);
  int32_t columnaEntrante(int32_t i);
  int32_t filaPivote(int32_t c, int32_t limite, bool fase1, bool& pasarACota, bool& cambiaCota);
  int32_t pasoFase1();
  int32_t pasoFase2();
  bool intentarModificarCotaSupParaResolverRes();
  bool contarIteracion();
  void registrarPaso(NReal antes, NReal despues);

  // The index of a solve (indexado_). Each row keeps in a slot, which
  // follows it through row exchanges, the list of the columns below nc where
  // it may be non-zero: a list may hold columns that have become 0, never one
  // twice, and a row whose list outgrows a third of the columns is walked
  // densely for the rest of the solve. With porColumnas_ each column keeps
  // the slots whose lists name it, and follows its column through column
  // exchanges. The constants column is never listed.
  void indexarFilas();
  int32_t ranura(int32_t i) const { return indexado_ ? ranura_[i] : -1; }
  int16_t* lista(int32_t s) { return lista_.data() + static_cast<size_t>(s) * nc; }
  const int16_t* lista(int32_t s) const { return lista_.data() + static_cast<size_t>(s) * nc; }
  int16_t* lugar(int32_t s) { return lugar_.data() + static_cast<size_t>(s) * nc; }
  // The objective row's columns that may be above kCeroTol, the only ones
  // its pricing looks at, with their values: a pivot or a bound flip that
  // changes an entry tells the set (anotarPositivo), and pricing drops those
  // that have fallen.
  void anotarPositivo(int32_t j, NReal v);
  void quitarPositivo(int32_t q);
  // Calls f(j, T(i, j)) for the columns j in 1..A of row i that may be
  // non-zero, in no particular order.
  template <class F>
  void recorrerFila(int32_t i, int32_t A, F&& f) const;
  // Gathers into visita_ the rows in desde..hasta whose entry in column j
  // may be non-zero (the dense ones only conDensas), in no particular order,
  // and gives their number. Each column keeps the slots whose lists name it.
  int32_t juntarColumna(int32_t j, int32_t desde, int32_t hasta, bool conDensas);
  void anotarEnColumna(int32_t j, int32_t s);
  int16_t* colLista(int32_t id) { return colLista_.data() + static_cast<size_t>(id) * (nf + 1); }

  // Scratch for the equality phase, sized once so a solve allocates nothing.
  std::vector<int32_t> ceroFila_;
  std::vector<int32_t> ceroColumna_;
  std::vector<int32_t> noCeros_;  // non-zero columns of the pivot row
  std::vector<int16_t> ranura_;   // slot of the list of row i
  std::vector<int16_t> filaDe_;   // row of slot s
  std::vector<NReal*> datos_;     // data of slot s's row, which moves with it
  struct Visita {
    int32_t fila;
    NReal* datos;
  };
  std::vector<Visita> visita_;
  // Divisions gathered so that they run several at a time: a pivot's
  // multipliers (one per visited row) and then its row's entries; the ratio
  // test's numerators, divided by divisor_.
  std::vector<NReal> cocientes_;
  std::vector<NReal> divisor_;
  struct Candidata {
    int32_t fila;
    bool aCota;
  };
  std::vector<Candidata> candidatas_;  // the ratio test's rows, in order

  std::vector<int32_t> largo_;   // length of slot s's list; kFilaDensa: walked densely
  std::vector<int16_t> lista_;   // nc entries per slot
  std::vector<int16_t> lugar_;   // nc entries per slot: where column j is in the list, −1 absent
  int32_t umbralDenso_ = 0;      // longest list kept
  std::vector<int16_t> densas_;  // slots walked densely
  int32_t nDensas_ = 0;
  std::vector<int16_t> columna_;   // list of column j, which moves with it
  std::vector<int16_t> colLista_;  // nf + 1 slots per column list
  std::vector<int32_t> colLargo_;
  std::vector<int16_t> positivos_;
  std::vector<NReal> valPositivos_;   // the objective row's value of each
  std::vector<int16_t> enPositivos_;  // per column: where it is in positivos_, −1 absent
  int32_t nPositivos_ = 0;
  // The equality phase's counts on an indexed tableau (see iniciarConteo);
  // ceroColumna_ then holds each active column's entries of at least
  // epsilonDeMaquina.
  std::vector<int32_t> grandesFila_;  // per slot: its row's entries of at least epsilonDeMaquina
  std::vector<NReal> maxFila_;        // per slot: the largest of them
  std::vector<int32_t> colMax_;       // its column, the first of equal ones
  std::vector<uint8_t> sucio_;        // per slot: the largest must be found again
  std::vector<int32_t> orden_;
  bool contando_ = false;
  bool indexado_ = false;
  bool porColumnas_ = false;
  int32_t iteraciones_ = 0;
  int32_t limiteIteraciones_ = 0;
  int32_t pasosDegenerados_ = 0;
  bool bland_ = false;
};

}  // namespace zelbar
