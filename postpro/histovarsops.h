// The two objects a results template declares besides its operations: a
// variable selection (TVarIdxs, a "+Indices" line: the columns one published
// variable of one owner occupies in the rows of a result-file set) and a
// chronicle variable (TCronVar, a "+CronVars" line: a named matrix, one row
// per step and one column per chronicle).
//
// Selections point at their set and chronicle variables are pointed at by
// operations; the template reader owns both. Then the chronicle operations
// and the run that evaluates them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/xmatdefs.h"
#include "postpro/listatagobjeto.h"
#include "postpro/tvorpex.h"

namespace zelbar {

class TLectorVorpex3Defs;

class TVarIdxs : public TObjetoPlantilla {
 public:
  TVarIdxs(std::string nombre_, std::string actor_, std::string variable_, std::string archivo_)
      : nombre(std::move(nombre_)),
        actor(std::move(actor_)),
        variable(std::move(variable_)),
        archivo(std::move(archivo_)) {}

  // Binds the selection to conjunto and takes its columns of the variable;
  // raises as IndicesVariable does.
  void resolver(TResultadosSim_MultiARchivo& conjunto);
  std::string DefinicionStr() const override;

  TDAofNInt columnas;  // empty until bound
  std::string nombre;
  std::string actor;  // "-" for the room's own columns
  std::string variable;
  std::string archivo;                               // 1-based set number, or "*"
  TResultadosSim_MultiARchivo* resultado = nullptr;  // not owned
};

class TCronVar : public TObjetoPlantilla {
 public:
  // Its console lines go to the context's sink (the process-wide one when
  // none).
  explicit TCronVar(std::string nombre_, const TContextoVorpex* contexto = nullptr)
      : nombre(std::move(nombre_)), contexto_(contexto) {}

  // Gives the variable its shape, zeros; the same shape again leaves it as
  // it is. Raises for a count below 1, leaving the variable unchanged.
  void inicializar(int32_t nCronicas_, int32_t nPasos_, double PrimeraMuestra_dt_, double DurPaso_horas_);
  // An index past the end reads the last row or column; raises on an
  // unsized variable or a negative index.
  double valor(int32_t kPaso, int32_t kCronica) const {
    if (nPasos < 1 || kPaso < 0 || kCronica < 0) fueraDeForma(kPaso, kCronica);
    return valores[static_cast<size_t>(std::min(kPaso, nPasos - 1))]
                  [static_cast<size_t>(std::min(kCronica, nCronicas - 1))];
  }
  // Raises naming the variable and both indices outside the shape.
  void setValor(int32_t kPaso, int32_t kCronica, double x) {
    if (kPaso < 0 || kPaso >= nPasos || kCronica < 0 || kCronica >= nCronicas) fueraDeForma(kPaso, kCronica);
    valores[static_cast<size_t>(kPaso)][static_cast<size_t>(kCronica)] = x;
  }
  std::string DefinicionStr() const override;
  // archivoBase + ".csv" (one line a step, chronicles comma-separated) and
  // archivoBase + "_def.csv" (the shape and calendar, then idstr).
  void exportarCSV(const std::string& archivoBase, const std::string& idstr) const;

  std::string nombre;
  int32_t nCronicas = -1;
  int32_t nPasos = -1;
  double PrimeraMuestra_dt = -1;
  double DurPaso_horas = -1;
  TMatOfNReal valores;

 private:
  [[noreturn]] void fueraDeForma(int32_t kPaso, int32_t kCronica) const;
  const TContextoVorpex* contexto_;
};

// Chronicle operations (TCronOper, a "+CronOpers" line each): each reduces
// the cells that its selections pick out of the current row of one
// result-file set to one number (a sum, a mean, a maximum, a sum weighted by
// the hours of the postes, a capped sum, a combination) and stores it in its
// result variable at the context's current step and chronicle.
//
// Interface for callers (the template reader, the post-processing run):
//   Preparar(ctx)  sizes the result variables for the horizon (ctx's
//                  nCronicasMin x nPasosHorizonte, from fechaIniHorizonte,
//                  the set's step hours) and copies the selections' column
//                  lists; raises when a selection is not bound to a set or
//                  the selections belong to different sets.
//   Evaluar(ctx)   the value of the set's current row, stored at
//                  (ctx.kPasoActual, ctx.kCronicaActual); reads only the
//                  operation's own copies and allocates nothing.
//   Conjunto()     the set Evaluar reads, none before Preparar.
// An operation refers to its selections and variables and never frees them
// (the reader owns them).
class TCronOper : public TObjetoPlantilla {
 public:
  explicit TCronOper(TCronVar* res_) : res(res_) {}

  virtual void Preparar(const TContextoVorpex& ctx) = 0;
  virtual void Evaluar(const TContextoVorpex& ctx) = 0;
  // Usage line and description, each line ended by CR LF.
  virtual std::string Ayuda() const = 0;
  // The keyword of the class.
  virtual std::string Tipo() const = 0;
  virtual bool UsaIndice(const TVarIdxs* idx) const = 0;
  virtual std::string NombresIndices() const = 0;
  bool UsaCronVar(const TCronVar* v) const { return v && (v == res || v == segundoResultado()); }
  // res's name, then ", " and the second result's when there is one.
  std::string NombresResultados() const;
  // The numeric parameters as readable text; "-" when none.
  virtual std::string ParametrosStr() const { return "-"; }

  TResultadosSim_MultiARchivo* Conjunto() const { return conjunto_; }

  TCronVar* res;

 protected:
  // resNeg or resRecorte; none for the others.
  virtual TCronVar* segundoResultado() const { return nullptr; }
  // The chronicles of the results: nCronicasMin but where said.
  virtual int32_t nCronicasResultado(const TContextoVorpex& ctx) const { return ctx.nCronicasMin; }
  // Sizes res and the second result on the set's step.
  void dimensionar(const TContextoVorpex& ctx, const TResultadosSim_MultiARchivo& conjunto) const;

  // Set last by Preparar: an operation whose preparation failed is never
  // evaluated.
  TResultadosSim_MultiARchivo* conjunto_ = nullptr;  // not owned
};

// On one selection (two, below): `columnas` (`columnas2`) copy the column
// lists of `idx` (`idx2`).
class TCronOperUnIndice : public TCronOper {
 public:
  TCronOperUnIndice(TCronVar* res_, TVarIdxs* idx_) : TCronOper(res_), idx(idx_) {}
  void Preparar(const TContextoVorpex& ctx) override;
  bool UsaIndice(const TVarIdxs* i) const override { return i && i == idx; }
  std::string NombresIndices() const override;
  // Tipo, res, the second result ("nil" when absent) where the class has
  // one, idx, then the class's further parameters.
  std::string DefinicionStr() const override;

  TDAofNInt columnas;
  TVarIdxs* idx;

 protected:
  // Whether the line carries a second result after res.
  virtual bool conSegundoResultado() const { return false; }
  // The parameters after idx, each after a TAB.
  virtual std::string colaDefinicion() const { return {}; }
};

class TCronOperDosIndices : public TCronOperUnIndice {
 public:
  TCronOperDosIndices(TCronVar* res_, TVarIdxs* idx_, TVarIdxs* idx2_) : TCronOperUnIndice(res_, idx_), idx2(idx2_) {}
  // Also refuses an idx2 of another set than idx's: its columns index
  // another set's rows.
  void Preparar(const TContextoVorpex& ctx) override;
  bool UsaIndice(const TVarIdxs* i) const override { return i && (i == idx || i == idx2); }
  std::string NombresIndices() const override;

  TDAofNInt columnas2;
  TVarIdxs* idx2;
};

// On a list of selections, all of the first one's set.
class TCronOperMultiIndice : public TCronOper {
 public:
  TCronOperMultiIndice(TCronVar* res_, std::vector<TVarIdxs*> idxs_) : TCronOper(res_), idxs(std::move(idxs_)) {}
  void Preparar(const TContextoVorpex& ctx) override;
  bool UsaIndice(const TVarIdxs* i) const override;
  std::string NombresIndices() const override;
  // Tipo, res, the list's head (its count; the coefficients for
  // "combinar"), the selections' names.
  std::string DefinicionStr() const override;

  TMatOfNInt columnasM;
  std::vector<TVarIdxs*> idxs;

 protected:
  virtual std::string cabezaLista() const { return std::to_string(idxs.size()); }
  // The message for selections of different sets.
  virtual std::string mensajeOtroConjunto() const;
};

class TCronOper_suma : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "suma";
  using TCronOperUnIndice::TCronOperUnIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_sumaConSigno : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "sumaConSigno";
  TCronOper_sumaConSigno(TCronVar* resPos, TCronVar* resNeg_, TVarIdxs* idx_)
      : TCronOperUnIndice(resPos, idx_), resNeg(resNeg_) {}
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }

  double sumaPos = 0, sumaNeg = 0;
  TCronVar* resNeg;

 protected:
  TCronVar* segundoResultado() const override { return resNeg; }
  bool conSegundoResultado() const override { return true; }
};

class TCronOper_Combinar : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "combinar";
  // Raises when the lists differ in length.
  TCronOper_Combinar(TCronVar* res_, std::vector<TVarIdxs*> idxs_, TDAofNReal coeficientes_);
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;

  TDAofNReal coeficientes;

 protected:
  std::string cabezaLista() const override;
  std::string mensajeOtroConjunto() const override;
};

class TCronOper_promedio : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "promedio";
  using TCronOperUnIndice::TCronOperUnIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_sumaProductoConDurpos : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "sumaProductoConDurpos";
  using TCronOperUnIndice::TCronOperUnIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_sumaProductoConDurposHasta : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "sumaProductoConDurposHasta";
  TCronOper_sumaProductoConDurposHasta(TCronVar* res_, TVarIdxs* idx_, int32_t kPosteHasta_)
      : TCronOperUnIndice(res_, idx_), kPosteHasta(kPosteHasta_) {}
  // Also refuses a kPosteHasta outside 1 .. the set's NPostes.
  void Preparar(const TContextoVorpex& ctx) override;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override { return "kPosteHasta= " + std::to_string(kPosteHasta); }

  int32_t kPosteHasta;

 protected:
  std::string colaDefinicion() const override { return "\t" + std::to_string(kPosteHasta); }
};

class TCronOper_promedioPonderadoPorDurpos : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "promedioPonderadoPorDurpos";
  using TCronOperUnIndice::TCronOperUnIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

// Keeps one chronicle: res has a single column, filled from chronicle
// kCronica (1-based); nothing is stored from the others.
class TCronOper_filtrarCronica : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "filtrarCronica";
  TCronOper_filtrarCronica(TCronVar* res_, TVarIdxs* idx_, int32_t kCronica_)
      : TCronOperUnIndice(res_, idx_), kCronica(kCronica_) {}
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override { return "Crónica= " + std::to_string(kCronica); }

  int32_t kCronica;

 protected:
  int32_t nCronicasResultado(const TContextoVorpex&) const override { return 1; }
  std::string colaDefinicion() const override { return "\t" + std::to_string(kCronica); }
};

// resRecorte may be none: the clipped part is then not kept.
class TCronOper_sumaProductoConDurposTopeado : public TCronOperUnIndice {
 public:
  static constexpr const char* kTipo = "sumaProductoConDurposTopeado";
  TCronOper_sumaProductoConDurposTopeado(TCronVar* res_, TCronVar* resRecorte_, TVarIdxs* idx_, double tope_)
      : TCronOperUnIndice(res_, idx_), resRecorte(resRecorte_), tope(tope_) {}
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;

  double recorte = 0;
  TCronVar* resRecorte;
  double tope;

 protected:
  TCronVar* segundoResultado() const override { return resRecorte; }
  bool conSegundoResultado() const override { return true; }
  std::string colaDefinicion() const override;
};

// A from idx, B from idx2; both flags are written, a template line of a
// version below 22 (9) reads no multiplicarPorB (separarPorTope).
class TCronOper_sumaDobleProductoConDurposTopeado : public TCronOperDosIndices {
 public:
  static constexpr const char* kTipo = "sumaDobleProductoConDurposTopeado";
  TCronOper_sumaDobleProductoConDurposTopeado(TCronVar* res_, TCronVar* resRecorte_, TVarIdxs* idxA, TVarIdxs* idxB,
                                              double tope_, bool separarPorTope_, bool multiplicarPorB_)
      : TCronOperDosIndices(res_, idxA, idxB),
        resRecorte(resRecorte_),
        tope(tope_),
        separarPorTope(separarPorTope_),
        multiplicarPorB(multiplicarPorB_) {}
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
  std::string ParametrosStr() const override;

  double recorte = 0;
  TCronVar* resRecorte;
  double tope;
  bool separarPorTope, multiplicarPorB;

 protected:
  TCronVar* segundoResultado() const override { return resRecorte; }
  bool conSegundoResultado() const override { return true; }
  std::string colaDefinicion() const override;
};

class TCronOper_suma_m : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "suma_m";
  using TCronOperMultiIndice::TCronOperMultiIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_promedio_m : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "promedio_m";
  using TCronOperMultiIndice::TCronOperMultiIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_sumaProductoConDurpos_m : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "sumaProductoConDurpos_m";
  using TCronOperMultiIndice::TCronOperMultiIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

class TCronOper_PromedioPonderadoConDurpos_m : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "promedioPonderadoConDurpos_m";
  using TCronOperMultiIndice::TCronOperMultiIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

// The sum over the selections of each one's largest cell.
class TCronOper_Maximo_m : public TCronOperMultiIndice {
 public:
  static constexpr const char* kTipo = "maximo_m";
  using TCronOperMultiIndice::TCronOperMultiIndice;
  void Evaluar(const TContextoVorpex& ctx) override;
  std::string Ayuda() const override;
  std::string Tipo() const override { return kTipo; }
};

// The operation of the keyword tipo (ASCII letters in any case), its
// parameters read from linea through the reader (its version, its lists,
// its line number in the messages); none when no class has that keyword.
// Keywords are tried in the table's order, the first match wins.
std::unique_ptr<TCronOper> CrearCronOperDeTipo(const std::string& tipo, std::string& linea, TLectorVorpex3Defs& lector);

// Runs the template's chronicle operations over its opened result-file
// sets, filling their chronicle variables: for each chronicle c below
// nCronicasMin, every set used stands at its c-th chronicle (in reading
// order, across its files); rows are matched by their step number to the
// set's step of fechaIniHorizonte + r for r below nPasosHorizonte, and every
// operation is evaluated in list order with kPasoActual = r and
// kCronicaActual = c. Rows outside the horizon are read past; each set is
// read forward once, up to the last chronicle needed. A horizon step missing
// from a chronicle raises naming the file, the chronicle and the step.
void EvaluarCronOpers(TLectorVorpex3Defs& lector);

}  // namespace zelbar
