// The two objects a results template declares besides its operations: a
// variable selection (TVarIdxs, a "+Indices" line: the columns one published
// variable of one owner occupies in the rows of a result-file set) and a
// chronicle variable (TCronVar, a "+CronVars" line: a named matrix, one row
// per step and one column per chronicle).
//
// Selections point at their set and chronicle variables are pointed at by
// operations; the template reader owns both.
#pragma once

#include <cstdint>
#include <string>

#include "numerics/xmatdefs.h"
#include "postpro/listatagobjeto.h"

namespace zelbar {

class TResultadosSim_MultiARchivo;
struct TContextoVorpex;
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

// Runs the template's chronicle operations over its opened result-file
// sets, filling their chronicle variables.
void EvaluarCronOpers(TLectorVorpex3Defs& lector);

}  // namespace zelbar
