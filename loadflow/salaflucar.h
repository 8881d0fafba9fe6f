// The load-flow network: the RAW records it owns, the buses that get an
// equation, the bus admittance matrix and the power-balance problem solved by
// Newton-Raphson.
//
// Equation k (k = 1 .. nBarras) is the balance of numbered bus k:
//   F_k = V_k · conj(I_k) − S_k,  I_k = Σ_i Y_ki · V_i,
// with unknown k the bus voltage V_k in polar form (magnitude p.u., angle
// rad) and unknown nBarras + k its net injection S_k in rectangular form (P,
// Q in per unit of SBASE). By the bus's IDE: PQ (1) frees |V| and θ, PV (2)
// frees θ and Q, slack (3) frees P and Q, so every bus has two free parts.
//
// Every set-up (numbering, stamping, equations) is rebuilt from the records;
// the storage of the matrix and the problem is kept while the number of
// numbered buses stays, so that a set-up after changing loads or generators
// allocates nothing. The equation callbacks belong to this network alone:
// networks on different threads share nothing.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "loadflow/raw.h"
#include "model/mensajes.h"
#include "numerics/memoria.h"
#include "numerics/newtonraphson.h"
#include "numerics/sistemacpx.h"

namespace zelbar {

// Ties: branches whose |R + jX| (p.u.) is at most this join their two buses
// into one instead of being stamped. The margin over 1e-4 keeps branches
// written as X = 0.0001 on the tie side of rounding.
inline constexpr NReal kImpedanciaPuente = 1.01e-4;

// The RAW file a configured name opens: the extension of its file-name part
// (if any) replaced by ".raw".
std::string nombreArchivoRaw(const std::string& archivo);

class TSalaFlucar {
 public:
  explicit TSalaFlucar(std::ostream& consola) : consola(&consola) {}
  TSalaFlucar(const TSalaFlucar&) = delete;
  TSalaFlucar& operator=(const TSalaFlucar&) = delete;

  // Reads the whole file into this (empty) network; ELecturaRaw or
  // EConvertError naming the file, line and record on failure.
  void leerArchivoRaw(const std::string& archivo);
  // As leerArchivoRaw, from an open stream; nombre names it in messages.
  void leerRaw(std::istream& f, const std::string& nombre);

  void numerarBarras();
  void cargarAdmitancias();
  void plantearEcuaciones();

  // The bus of that number; nullptr for 0; raises naming the actor (or NIL)
  // when there is none.
  TRaw_Bus* I_To_TodasLasBarras(const TActorFlucar* actor, int32_t numero) const;
  // The bus of that number, or nullptr.
  TRaw_Bus* barraDeNumero(int32_t numero) const {
    const auto it = porNumero_.find(numero);
    return it == porNumero_.end() ? nullptr : it->second;
  }
  // The bus an element on bus `numero` stands on: merged buses are followed
  // to the bus they end in, whose number replaces `numero`.
  TRaw_Bus* enlazar(const TActorFlucar* actor, int32_t& numero) const;
  // The in-list generator (load) on that bus, or on the bus it is merged
  // into, whose ID is exactly id; nullptr when none.
  TRaw_Generator* buscarGenerador(int32_t numero, const std::string& id) const;
  TRaw_Load* buscarCarga(int32_t numero, const std::string& id) const;

  // Merges the buses of a tie (A its bus I, B its bus J, both bound).
  void fusionarBarras(TRaw_Bus& A, TRaw_Bus& B);

  // Equation callbacks.
  NComplex residuoBarra(int32_t k, const TVectComplex& x);
  NComplex derivadaModuloV(int32_t i, int32_t k, const TVectComplex& x) const;
  NComplex derivadaAnguloV(int32_t i, int32_t k, const TVectComplex& x) const;
  static NComplex derivadaReS(int32_t i, int32_t k) { return i == k ? NComplex{-1, 0} : NComplex{}; }
  static NComplex derivadaImS(int32_t i, int32_t k) { return i == k ? NComplex{0, -1} : NComplex{}; }

  // Start values of the voltage unknowns: the buses' VM and VA, or, with
  // plano, 1∠0 on the free parts (PV magnitudes and the slack voltage keep
  // their set values).
  void declararTensiones(bool plano);

  // Lists of the records, in reading order. `todos` owns every kept record;
  // the others point into it.
  std::vector<std::unique_ptr<TActorFlucar>> todos;
  std::vector<TRaw_Bus*> TodasLasBarras;
  std::vector<TRaw_Load*> cargas;
  std::vector<TRaw_Generator*> generadores;
  std::vector<TRaw_Branch*> lineas;
  std::vector<TRaw_Branch*> lineasPuente;
  std::vector<TRaw_TransformerAdjust*> trafos;
  std::vector<TRaw_AreaInterchange*> areas;
  std::vector<TRaw_TwoTerminal_DCLine*> dc2;
  std::vector<TRaw_FixedShunt*> shuntsFijos;
  std::vector<TRaw_SwitcheShunt*> shuntsConmutados;
  std::vector<TRaw_TransformerImpedanceCorrectionTables*> tablasImpedancia;
  std::vector<TRaw_MultiTerminal_DCLine*> dcMulti;
  std::vector<TRaw_MultiSectionLineGrouping*> multiseccion;
  std::vector<TRaw_Zone*> zonas;
  std::vector<TRaw_InterAreaTransfer*> transferencias;
  std::vector<TRaw_Owner*> propietarios;
  std::vector<TRaw_Facts*> facts;

  std::vector<TRaw_Bus*> barrasNumeradas;  // equation order
  int32_t nBarras = 0;
  NReal SBASE = 100;
  int32_t REV = 26;
  bool usarTaps = false;  // tap regulation is not modelled
  // The first bus whose IDE is 3 as read, followed to the bus it is merged
  // into; nullptr when the case has none.
  TRaw_Bus* barraSlack = nullptr;

  std::unique_ptr<TSistema> sistema;         // Y, rows and columns 1 .. nBarras
  std::unique_ptr<TVectComplex> corrientes;  // conj(I_k) of the last residual of bus k
  std::unique_ptr<TProblemaCPX> problema;

  std::ostream* consola;  // progress lines of the reading and the solver
  // Warnings of the reading (an element that is left out); on the console
  // when unset.
  TProcTexto advertencia;
  void advertir(const std::string& texto) const;
  // The memory the Newton system may take: a network whose system would
  // not fit is refused by numerarBarras before anything is allocated.
  uint64_t memoriaDisponible = memoriaDeLaMaquina();

 private:
  template <class T>
  T* agregar(std::unique_ptr<T> r);
  void leerSecciones(TArchivoRaw& a);

  std::unordered_map<int32_t, TRaw_Bus*> porNumero_;
};

}  // namespace zelbar
