#include "loadflow/flucar.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "numerics/complejos.h"
#include "numerics/errores.h"

namespace zelbar {

TFlucar::TFlucar(const std::string& archivo, std::ostream& consola) : sala(std::make_unique<TSalaFlucar>(consola)) {
  sala->leerArchivoRaw(archivo);
  barraSlack = sala->barraSlack;
  sala->usarTaps = false;
}

TFlucar::TFlucar(std::istream& f, const std::string& nombre, std::ostream& consola)
    : sala(std::make_unique<TSalaFlucar>(consola)) {
  sala->leerRaw(f, nombre);
  barraSlack = sala->barraSlack;
  sala->usarTaps = false;
}

void TFlucar::prepararSistema() {
  sala->numerarBarras();
  sala->cargarAdmitancias();
  sala->plantearEcuaciones();
}

bool TFlucar::resolver(NReal tol) {
  TSalaFlucar& s = *sala;
  if (!s.problema) throw EEstadoIncorrecto("TFlucar.resolver: el caso no tiene ecuaciones (falta prepararSistema)");
  TProblemaCPX& p = *s.problema;
  TResultadoFlucar& r = resultado;
  r.convergio = p.resolver(kMaxIteracionesFlucar, r.err, r.nIter, tol, *s.consola);

  constexpr NReal aGrados = 180.0 / std::numbers::pi;
  for (int32_t k = 1; k <= s.nBarras; ++k) {
    TRaw_Bus& b = *s.barrasNumeradas[k - 1];
    NReal m = p.parte(k, 1), theta = p.parte(k, 2);
    if (m < 0) {
      m = -m;
      theta += std::numbers::pi;
    }
    b.VM = m;
    b.VA = theta * aGrados;
  }
  medirDesbalances();

  if (r.convergio) {
    r.textoError.clear();
  } else {
    p.textoError(r.textoError);
    informeConvergencia();
  }
  return r.convergio;
}

void TFlucar::medirDesbalances() {
  TSalaFlucar& s = *sala;
  TResultadoFlucar& r = resultado;
  r.desbalanceMaxP = r.desbalanceMaxQ = 0;
  r.barraDesbalanceMaxP = r.barraDesbalanceMaxQ = 0;
  for (int32_t k = 1; k <= s.nBarras; ++k) {
    const NComplex f = s.residuoBarra(k, s.problema->x);
    const NReal dp = std::fabs(f.r) * s.SBASE, dq = std::fabs(f.i) * s.SBASE;
    const int32_t numero = s.barrasNumeradas[k - 1]->I;
    // A NaN, once met, stays as the largest mismatch, so a diverged
    // solution shows.
    if (k == 1 || (!std::isnan(r.desbalanceMaxP) && !(dp <= r.desbalanceMaxP))) {
      r.desbalanceMaxP = dp;
      r.barraDesbalanceMaxP = numero;
    }
    if (k == 1 || (!std::isnan(r.desbalanceMaxQ) && !(dq <= r.desbalanceMaxQ))) {
      r.desbalanceMaxQ = dq;
      r.barraDesbalanceMaxQ = numero;
    }
  }
}

void TFlucar::informeConvergencia() {
  std::ostream& os = *sala->consola;
  os << "No CONVERGIO " << resultado.textoError << '\n';
  if (pausa) {
    os.flush();
    pausa(".... PRESINE ENTER PARA CONTINUAR....");
  }
  os << "Nro de iteraciones  " << resultado.nIter << '\n';
}

void TFlucar::arranquePlano() {
  if (!sala->problema) throw EEstadoIncorrecto("TFlucar.arranquePlano: el caso no tiene ecuaciones");
  sala->declararTensiones(true);
}

void TFlucar::limpiarCargas() {
  for (TRaw_Load* c : sala->cargas) {
    c->PL = 0;
    c->QL = 0;
  }
}

int32_t TFlucar::indiceZona(int32_t numero) const {
  const auto& z = sala->zonas;
  for (size_t k = 0; k < z.size(); ++k)
    if (z[k]->I == numero) return static_cast<int32_t>(k);
  throw std::runtime_error("No encontré la zona: " + std::to_string(numero));
}

TRaw_Bus* TFlucar::barraPorNumero(int32_t numero) const {
  TRaw_Bus* b = sala->barraDeNumero(numero);
  return b != nullptr && b->N >= 0 ? b : nullptr;
}

}  // namespace zelbar
