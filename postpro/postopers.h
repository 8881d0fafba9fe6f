// Post-operations: what a template does with its chronicle variables once
// the chronicle operations have filled them. Each "+PostOpers" line is one
// operation that derives the values of its result variable from variables
// filled by earlier lines (cell arithmetic, combinations, statistics across
// chronicles, reshaping, a change of time step).
//
// An operation points at variables the reader owns and owns only its own
// arrays. Preparar gives the result its shape (and refuses what can be
// refused before values exist); Evaluar rewrites the result's values from
// the inputs' current ones. A few operations also rewrite other variables:
// "MultiOrdenar" and "monotonizar" reorder their companions,
// "potenciaFirmeHidraulica" sorts its inputs, "acumularConPisoYTecho" writes
// the increments it applied back into its increments variable.
//
// The zero tolerance of "divisionCronVars" is the reader's
// contexto.ToleranciaCero (starts at epsilonDeMaquina; a time-step change
// that shares a source step between two new ones sets it to 1e-10 for the
// rest of that reader's run). Nothing outside post-processing reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postpro/histovarsops.h"
#include "postpro/listatagobjeto.h"

namespace zelbar {

class TLectorVorpex3Defs;
struct TContextoVorpex;

class TPostOper : public TObjetoPlantilla {
 public:
  // kLinea: the template line, named by the refusals at sizing.
  TPostOper(TCronVar* res_, TContextoVorpex* contexto, int32_t kLinea)
      : res(res_), contexto_(contexto), kLinea_(kLinea) {}

  virtual void Preparar() = 0;
  virtual void Evaluar() = 0;
  // The keyword of the line.
  virtual std::string Tipo() const = 0;
  virtual bool UsaCronVar(const TCronVar* v) const { return v == res; }
  virtual std::vector<TCronVar*> CronVarsParametros() const { return {}; }
  virtual std::string NombresParametros() const { return {}; }
  virtual std::string ParametrosStr() const { return "-"; }
  // Tipo, TAB, the result's name, then each parameter after a TAB, in the
  // field order of a line of the current format version.
  std::string DefinicionStr() const override;

  TCronVar* res;           // not owned
  bool preparada = false;  // set by whoever called Preparar

 protected:
  // The parameters after the result's name, each preceded by a TAB.
  virtual std::string definicionParametros() const = 0;
  // inicializar of the result, refusing a shape whose cell count does not
  // fit a 32-bit count.
  void dimensionar(int64_t nCronicas, int64_t nPasos, double PrimeraMuestra_dt, double DurPaso_horas);
  // Raises naming x unless it has at least nPasos steps and nCronicas
  // chronicles (exactly, when exacta).
  void exigirForma(const TCronVar* x, int32_t nPasos, int32_t nCronicas, bool exacta, const char* quien) const;
  [[noreturn]] void fallarEnLinea(const std::string& mensaje) const;

  TContextoVorpex* contexto_;  // not owned
  int32_t kLinea_;
};

class TPostOperUnReal : public TPostOper {
 public:
  TPostOperUnReal(TCronVar* res_, TContextoVorpex* c, int32_t kLinea, double aReal_)
      : TPostOper(res_, c, kLinea), aReal(aReal_) {}
  double aReal;
};

class TPostOperUnaCronVar : public TPostOper {
 public:
  TPostOperUnaCronVar(TCronVar* res_, TContextoVorpex* c, int32_t kLinea, TCronVar* param1_)
      : TPostOper(res_, c, kLinea), param1(param1_) {}
  // The result takes param1's shape, first-step date and step length.
  void Preparar() override;
  bool UsaCronVar(const TCronVar* v) const override { return v == res || v == param1; }
  std::vector<TCronVar*> CronVarsParametros() const override { return {param1}; }
  std::string NombresParametros() const override { return param1->nombre; }
  TCronVar* param1;  // not owned
};

class TPostOperUnaCronVarUnReal : public TPostOperUnaCronVar {
 public:
  TPostOperUnaCronVarUnReal(TCronVar* res_, TContextoVorpex* c, int32_t kLinea, TCronVar* param1_, double aReal_)
      : TPostOperUnaCronVar(res_, c, kLinea, param1_), aReal(aReal_) {}
  double aReal;
};

class TPostOperDosCronVars : public TPostOperUnaCronVar {
 public:
  TPostOperDosCronVars(TCronVar* res_, TContextoVorpex* c, int32_t kLinea, TCronVar* param1_, TCronVar* param2_)
      : TPostOperUnaCronVar(res_, c, kLinea, param1_), param2(param2_) {}
  // The larger counts, the later first-step date, the longer step: a
  // smaller input is read clamped, so it repeats over the larger shape.
  void Preparar() override;
  bool UsaCronVar(const TCronVar* v) const override { return TPostOperUnaCronVar::UsaCronVar(v) || v == param2; }
  std::vector<TCronVar*> CronVarsParametros() const override { return {param1, param2}; }
  std::string NombresParametros() const override { return param1->nombre + ", " + param2->nombre; }
  TCronVar* param2;  // not owned
};

class TPostOperMultiCronVar : public TPostOper {
 public:
  TPostOperMultiCronVar(TCronVar* res_, TContextoVorpex* c, int32_t kLinea, std::vector<TCronVar*> params_)
      : TPostOper(res_, c, kLinea), params(std::move(params_)) {}
  // The largest counts, first-step date and step length over the list.
  void Preparar() override;
  bool UsaCronVar(const TCronVar* v) const override;
  std::vector<TCronVar*> CronVarsParametros() const override { return params; }
  std::string NombresParametros() const override;
  std::vector<TCronVar*> params;  // not owned
};

// The factory behind TLectorVorpex3Defs::CrearPostOper: the keyword (any
// letter case) selects the class, the rest of linea gives its parameters
// through the reader; with abrirArchivos the operation is prepared at once.
std::unique_ptr<TPostOper> CrearPostOperDeLinea(TLectorVorpex3Defs& lector, std::string linea, bool abrirArchivos);

// Prepares, in list order, the operations the reading left unprepared (the
// result files were closed), then evaluates every one once, in list order.
// The caller has run EvaluarCronOpers.
void EvaluarPostOpers(TLectorVorpex3Defs& lector);

}  // namespace zelbar
