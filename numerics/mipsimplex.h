// Mixed-integer extension of TSimplex: depth-first branch and bound over
// integer variables, with variable–constraint pairs coupled to an integer
// variable that are switched off when a branch fixes it at 0.
//
// A branch splits an integer variable's range at its value: floor below,
// ceiling above, so the two children share no integer point and neither
// admits the parent's value. A node is pruned when its LP cannot beat the
// incumbent by more than a rounding-level margin (kToleranciaPoda, relative),
// before it is branched and, for the second child, before it is solved.
//
// Independent blocks: when the problem's rows and columns fall into groups
// that share no row (the postes of a step without storage, say), each
// group's integers are searched in turn, in the order of their first entry
// in enteras: the search over a group runs with the later groups relaxed
// (their LP part is the same at every node of it, so bounds compare like
// with like) and starts below the incumbent of the group before. The tree
// is then a chain of such searches and the number of nodes adds up over the
// groups instead of multiplying.
//
// resolver returns TCodigoSimplex::Optimo when an integral solution was
// found (results then come from the incumbent's tableau), SinSolucionEntera
// otherwise; NoFinito when the problem holds a NaN or infinite entry; and
// LimiteIteraciones or NoFinito when some node's LP stopped for that reason
// (its answer would not be trustworthy: that node might have held the
// optimum). The problem's own tableau is loaded exactly as a TSimplex.
// With integer variables it is never solved: it is copied into the root
// node, whose storage is kept from one solve to the next, and node tableaus
// freed during the search are refilled for later nodes. With none it is
// solved in place (no tree, no incumbent node): the results and the dump's
// incumbent section then come from it, and a failed LP gives the same codes
// as a failed root would (its text stays in mensajeDeError).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/simplex.h"

namespace zelbar {

using TDAOfAcoplesVEnts = std::vector<TListaAcoplesVEntera>;

class TFichaNodoProblema {
 public:
  TFichaNodoProblema* padre = nullptr;
  int8_t estado = 0;  // 0 new, 1 pruned, 2 LP failed, 3 incumbent, 4 branched
  int32_t ivarRama = 0;
  TDAofNReal x;  // value of every variable 1..nc−1 at this node's optimum
  NReal valor = 0.0;
  std::unique_ptr<TFichaNodoProblema> hijoInf;  // branching variable bounded from above
  std::unique_ptr<TFichaNodoProblema> hijoSup;  // branching variable bounded from below
  std::unique_ptr<TSimplex> spx;
  TCodigoSimplex resultado = TCodigoSimplex::SinResolver;
  bool terminado = false;
  const TDAofNInt* enteras = nullptr;          // shared with the TMIPSimplex
  const TDAOfAcoplesVEnts* acoples = nullptr;  // shared with the TMIPSimplex
  int32_t ivarEntera = -1;
  NReal valorRama = 0.5;
  int32_t sentido = 0;

  // Root: a copy of the problem's tableau. almacen, when given, is a
  // tableau of the same size refilled instead of a new one.
  TFichaNodoProblema(const TSimplex& problema, const TDAofNInt& enteras, const TDAOfAcoplesVEnts& acoples,
                     std::unique_ptr<TSimplex> almacen = nullptr);
  // Child of padre, whose branching variable is integer variable iEntera
  // (index into enteras) at value v; sentido +1 bounds it from below, −1
  // from above. almacen as for the root.
  TFichaNodoProblema(TFichaNodoProblema& padre, int32_t iEntera, NReal v, int32_t sentido,
                     std::unique_ptr<TSimplex> almacen = nullptr);
  virtual ~TFichaNodoProblema() = default;

  // New integer bounds [lo, hi] of a child for a parent value v: hi :=
  // floor(v) for sentido −1, lo := ceil(v) for +1, each kept within the
  // range and at least one inside it.
  static void cotasHijo(NReal& lo, NReal& hi, NReal v, int32_t sentido);
};

class TMIPSimplex : public TSimplex {
 public:
  std::unique_ptr<TFichaNodoProblema> raiz;
  TFichaNodoProblema* ElMejorNodoFactible = nullptr;  // a node of the tree
  int32_t NEnteras = 0;
  TDAofNInt enteras;
  TDAOfAcoplesVEnts acoples;
  // Where a node whose LP raises is dumped, as "problema_.XLT".
  std::string carpetaDiagnostico;

  TMIPSimplex(int32_t nf, int32_t nc, int32_t nEnteras, TProcNombre nombreVar = nullptr,
              TProcNombre nombreRes = nullptr);
  ~TMIPSimplex() override;

  NReal valorVariable(int32_t k) const override;
  NReal valorRestriccion(int32_t i) const override;
  NReal costoReducido(int32_t k) const override;
  NReal multiplicadorRestriccion(int32_t i) const override;
  NReal valorObjetivo() const override;
  void dumpTabla(std::ostream& f) const override;
  TCodigoSimplex resolver() override;
  // Nodes whose LP the last resolver solved, and the independent blocks
  // holding integer variables it searched in turn.
  int32_t nodosResueltos() const { return nodosResueltos_; }
  int32_t bloquesConEnteras() const { return nFases_; }
  void reiniciar() override;
  void set_entera(int32_t k, int32_t ivar, int32_t cotaSup) override;
  void set_EnteraConAcople(int32_t k, int32_t ivar, int32_t cotaSup, int32_t ivarAcoplada,
                           int32_t iresAcoplada) override;
  void set_EnteraConAcoples(int32_t k, int32_t ivar, int32_t cotaSup, const TListaAcoplesVEntera& acoples) override;

 private:
  // The code of the first node whose failure makes the answer untrustworthy.
  TCodigoSimplex codigoNodoNoConfiable_ = TCodigoSimplex::Optimo;
  // The last solve had no integer variable and found the optimum in place.
  bool resueltoEnSitio_ = false;
  // Node tableaus no node holds any more, to be refilled.
  std::vector<std::unique_ptr<TSimplex>> libres_;
  int32_t nodosResueltos_ = 0;
  // Per integer variable, the rank of its block; the search in course
  // branches on blocks 0..faseActual_.
  std::vector<int32_t> faseEntera_;
  int32_t nFases_ = 0;
  int32_t faseActual_ = 0;
  // Union-find over rows 1..nf−1 and then columns 1..nc−1, and the rank of
  // each block root; sized once.
  std::vector<int32_t> bloque_;
  std::vector<int32_t> rangoBloque_;
  TCodigoSimplex resolverEnSitio();
  void ordenarBloques();
  int32_t raizBloque(int32_t a);
  void unirBloques(int32_t a, int32_t b);
  bool podado(const TFichaNodoProblema& nodo) const;
  // Solves the node's LP; false when it failed or cannot beat the incumbent.
  bool evaluarNodo(TFichaNodoProblema& nodo);
  // Branches an evaluated node; true when it or a descendant became the
  // incumbent.
  bool explorarNodo(TFichaNodoProblema& nodo);
  std::unique_ptr<TSimplex> tablaLibre();
  void liberarTabla(std::unique_ptr<TSimplex>& t);
  void liberarArbol(std::unique_ptr<TFichaNodoProblema>& n);
  const TSimplex& incumbente(const char* operacion) const;
  void validarEntera(int32_t k, const char* operacion) const;
};

}  // namespace zelbar
