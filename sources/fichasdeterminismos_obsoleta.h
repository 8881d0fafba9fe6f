// Two card classes kept only so that scenarios written by older versions
// still read: the CEGH synthesiser's dated modifiers of expected values and
// standard deviations, and a list of fixed values. The synthesiser reads
// them from its own keys and converts them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/fichaslpd.h"
#include "numerics/xmatdefs.h"
#include "sources/modelocegh.h"

namespace zelbar {

class TFichaFuenteSintetizadorCEGH : public TFichaLPD {
 public:
  bool modificadoresRelativosVE = false;
  bool multiplicar_vm = false;
  TDAofNReal modificadoresValEsp;  // one per series
  TDAofNReal modificadoresDevEst;  // one per series
  TMatDeformadores deformadores;   // per series and period; empty until filled

  TFichaFuenteSintetizadorCEGH() = default;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  // Moves the keys of versions before 27 into the arrays. Files of version
  // 22 and older have no standard-deviation modifiers: they read as 1.0 (no
  // change) for every series.
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;
  std::string InfoAdicional() const override;

 private:
  // The keys of older files, each read from its own band; reading them
  // straight into the arrays would let a later band's default wipe them.
  struct TAuxRec {
    TDAofNReal multiplicadoresVEs_hasta23;
    TDAofNReal multiplicadoresVEs_hasta27;
    TDAofNReal multiplicadoresStdDev;
  } aux;
};

class TFichaDeterminismo : public TCosa {
 public:
  TDAofNReal valores;

  TFichaDeterminismo() = default;
  TFichaDeterminismo(int32_t capa, const TDAofNReal& valores);

  void Rec(TCosa_RecLnk& r) override;
};

namespace ufichasdeterminismos_obsoleta {
// Registers TFichaDeterminismo, then TFichaFuenteSintetizadorCEGH.
void registrarClases();
void finalizarClases();
}  // namespace ufichasdeterminismos_obsoleta

}  // namespace zelbar
