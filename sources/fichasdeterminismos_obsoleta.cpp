/*
 * Reads two kinds of card from scenario files and brings older key layouts into the present
 * arrays. For the synthesiser card, BeforeRead empties the holding area, Rec fills it or the
 * arrays according to the file's version, and AfterRead moves what was held.
 */
#include "sources/fichasdeterminismos_obsoleta.h"

#include "sources/fuentesaleatorias.h"

namespace zelbar {

void TFichaFuenteSintetizadorCEGH::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  r.addCampoDef("modificadoresRelativosVE", modificadoresRelativosVE, 38, 0, "F");
  r.addCampoDef("multiplicar_vm", multiplicar_vm, 31, 0, "F");
  // The key was declared twice over consecutive bands, then renamed at 27.
  r.addCampoDef("multiplicadoresVEs", aux.multiplicadoresVEs_hasta23, 0, 23, "[0| ]");
  // The upper version of a band is exclusive, matching the tests in AfterRead: version 22 fills
  // the first holder, 23 to 26 this one, and 27 on goes straight to modificadoresValEsp.
  r.addCampoDef("multiplicadoresVEs", aux.multiplicadoresVEs_hasta27, 23, 27, "[0| ]");
  r.addCampoDef("multiplicadoresStdDev", aux.multiplicadoresStdDev, 23, 27, "[0| ]");
  r.addCampoDef("modificadoresValEsp", modificadoresValEsp, 27, 0, "[0| ]");
  r.addCampoDef("modificadoresDevEst", modificadoresDevEst, 27, 0, "[0| ]");
}

void TFichaFuenteSintetizadorCEGH::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  aux = TAuxRec{};
}

// The moves come before the fill with 1.0, which takes its length from the modifiers just moved:
// three series in a version 22 file give three deviations of 1.0. From version 27 on the arrays
// are left as read.
void TFichaFuenteSintetizadorCEGH::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  if (version < 23) {
    modificadoresValEsp = std::move(aux.multiplicadoresVEs_hasta23);
  } else if (version < 27) {
    modificadoresValEsp = std::move(aux.multiplicadoresVEs_hasta27);
    modificadoresDevEst = std::move(aux.multiplicadoresStdDev);
  }
  if (version <= 22) modificadoresDevEst.assign(modificadoresValEsp.size(), 1.0);
  aux = TAuxRec{};
}

std::string TFichaFuenteSintetizadorCEGH::DescClase() const { return "Ficha de sintetizador CEGH"; }

// Labels count from 1 although the array starts at 0.
std::string TFichaFuenteSintetizadorCEGH::InfoAdicional() const {
  if (modificadoresValEsp.empty()) return "";
  std::string s = "modVE[1]= " + textoG2(modificadoresValEsp[0]);
  for (size_t i = 1; i < modificadoresValEsp.size(); ++i)
    s += ", modVE[" + std::to_string(i + 1) + "]= " + textoG2(modificadoresValEsp[i]);
  return s;
}

TFichaDeterminismo::TFichaDeterminismo(int32_t capa_, const TDAofNReal& valores_) : TCosa(capa_), valores(valores_) {}

void TFichaDeterminismo::Rec(TCosa_RecLnk& r) {
  TCosa::Rec(r);
  r.addCampoDef("valores", valores, 0, 0, "[0| ]");
}

namespace ufichasdeterminismos_obsoleta {
void registrarClases() {
  registrarClase<TFichaDeterminismo>("TFichaDeterminismo");
  registrarClase<TFichaFuenteSintetizadorCEGH>("TFichaFuenteSintetizadorCEGH");
}
void finalizarClases() {}
}  // namespace ufichasdeterminismos_obsoleta

}  // namespace zelbar
