/*
 * Keeps dated counts of units by type and moves each type's split between working and broken units
 * from step to step. A card is read through BeforeRead, Rec and AfterRead, which bring old layouts
 * to the current arrays, and inconsistencia then describes the first mismatch as text. In the
 * availability record, actualizarUnidades sets how many units there are and fijarParametros sets
 * the probabilities, which pasoDeCadena needs beforehand. The flag sorteoIndependiente only
 * records which kind of draw applies; the caller picks the method.
 */
#include "actors/unidades.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "numerics/madresuniformes.h"
#include "numerics/xmatdefs.h"

namespace zelbar {

namespace {

// {3, 2} gives "3;2" and an empty array gives the empty text.
std::string unidos(const TDAofNInt& a) {
  std::string s;
  for (size_t k = 0; k < a.size(); ++k) {
    if (k > 0) s += ';';
    s += std::to_string(a[k]);
  }
  return s;
}

}  // namespace

TFichaUnidades::TFichaUnidades()
    : nUnidades_Instaladas{1},
      nUnidades_EnMantenimiento{0},
      AltaConIncertidumbre{1},
      InicioCronicaConIncertidumbre{0} {}

TFichaUnidades::TFichaUnidades(int32_t capa_, const TFecha& fecha_, std::unique_ptr<TPeriodicidad> periodicidad_,
                               const TDAofNInt& instaladas, const TDAofNInt* enMantenimiento, const TDAOfBoolean& alta,
                               const TDAOfBoolean& inicio)
    : TFichaLPD(capa_, fecha_, std::move(periodicidad_)),
      nUnidades_Instaladas(instaladas),
      nUnidades_EnMantenimiento(enMantenimiento ? *enMantenimiento : TDAofNInt(instaladas.size(), 0)),
      AltaConIncertidumbre(alta),
      InicioCronicaConIncertidumbre(inicio) {}

void TFichaUnidades::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // One key has held a plain integer and later an array, so each version band fills its own member
  // and AfterRead picks by version.
  r.addCampoDef("nUnidades", nUnidadesV0_, 0, 50, "0");
  r.addCampoDef("nUnidades", nUnidadesV50_, 50, 124, "[0| ]");
  r.addCampoDef("nUnidades_Instaladas", nUnidades_Instaladas, 124, 0, "[0| ]");
  r.addCampoDef("nUnidades_EnMantenimiento", nUnidades_EnMantenimiento, 124, 0, "[0| ]");
  r.addCampoDef("AltaConIncertidumbre", AltaConIncertidumbre, 100, 0, "[0| ]");
  r.addCampoDef("InicioCronicaConIncertidumbre", InicioCronicaConIncertidumbre, 100, 0, "[0| ]");
}

void TFichaUnidades::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // Wipes the constructor's one-unit defaults, so that their length of 1 cannot mix with arrays of
  // another length taken from the data.
  nUnidades_Instaladas.assign(1, 0);
  nUnidades_EnMantenimiento.clear();
  AltaConIncertidumbre.clear();
  InicioCronicaConIncertidumbre.clear();
  nUnidadesV0_ = 0;
  nUnidadesV50_.clear();
}

void TFichaUnidades::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // The old keys are held apart, so the defaults of the later bands cannot
  // replace what they read.
  if (version < 50)
    nUnidades_Instaladas.assign(1, nUnidadesV0_);
  else if (version < 124)
    nUnidades_Instaladas = nUnidadesV50_;
  // Taken only once the installed array is settled, because the arrays filled below must match its
  // length. A version 80 card with units {3, 2} ends with maintenance {0, 0}, AltaConIncertidumbre
  // {1, 1} and InicioCronicaConIncertidumbre {0, 0}; a version 110 card keeps the two flag arrays
  // it read and gets only the maintenance zeros.
  const size_t n = nUnidades_Instaladas.size();
  if (version < 100) {
    AltaConIncertidumbre.assign(n, 1);
    InicioCronicaConIncertidumbre.assign(n, 0);
  }
  if (version < 124) nUnidades_EnMantenimiento.assign(n, 0);
  nUnidadesV0_ = 0;
  nUnidadesV50_.clear();
}

std::string TFichaUnidades::InfoAdicional() const {
  return TFichaLPD::InfoAdicional() + " I:" + unidos(nUnidades_Instaladas) + " M:" + unidos(nUnidades_EnMantenimiento);
}

void TFichaUnidades::escribirCeldas(std::ostream& f) const {
  if (nTipos() > 0 && !nUnidades_EnMantenimiento.empty()) f << UnidadesDisponibles(0) << '/' << nUnidades_Instaladas[0];
  // The TAB is written even when the cell is empty, which keeps later columns in place.
  f << '\t';
}

std::string TFichaUnidades::inconsistencia() const {
  const size_t n = nUnidades_Instaladas.size();
  const std::pair<const char*, size_t> largos[] = {
      {"nUnidades_EnMantenimiento", nUnidades_EnMantenimiento.size()},
      {"AltaConIncertidumbre", AltaConIncertidumbre.size()},
      {"InicioCronicaConIncertidumbre", InicioCronicaConIncertidumbre.size()}};
  // Lengths come first because the loop over types indexes the maintenance array with the
  // installed array's positions.
  for (const auto& [clave, largo] : largos)
    if (largo != n)
      return std::string("\"") + clave + "\" tiene " + std::to_string(largo) +
             " valores y \"nUnidades_Instaladas\" tiene " + std::to_string(n);
  for (size_t k = 0; k < n; ++k) {
    const std::string tipo = "tipo de unidad " + std::to_string(k) + ": ";
    if (nUnidades_Instaladas[k] < 0)
      return tipo + "\"nUnidades_Instaladas\" = " + std::to_string(nUnidades_Instaladas[k]) + " es negativo";
    if (nUnidades_Instaladas[k] > kMaxUnidadesPorTipo)
      return tipo + "\"nUnidades_Instaladas\" = " + std::to_string(nUnidades_Instaladas[k]) + " supera " +
             std::to_string(kMaxUnidadesPorTipo) + " unidades";
    if (nUnidades_EnMantenimiento[k] < 0)
      return tipo + "\"nUnidades_EnMantenimiento\" = " + std::to_string(nUnidades_EnMantenimiento[k]) + " es negativo";
    if (nUnidades_EnMantenimiento[k] > nUnidades_Instaladas[k])
      return tipo + "\"nUnidades_EnMantenimiento\" = " + std::to_string(nUnidades_EnMantenimiento[k]) +
             " supera \"nUnidades_Instaladas\" = " + std::to_string(nUnidades_Instaladas[k]);
  }
  return {};
}

// ---------------------------------------------------------------------------
// TRecEstadoUnidades

void TRecEstadoUnidades::fijarParametros(NReal fd_, NReal tRepHoras_, NReal horasDelPaso) {
  fd = fd_;
  tRepHoras = tRepHoras_;
  if (horasDelPaso < tRepHoras && fd > epsilonDeMaquina) {
    sorteoIndependiente = false;
    pReparacion = horasDelPaso / tRepHoras;
    // With fd = 0.9, a 24 h step and a 48 h repair time, pReparacion = 0.5 and pFalla = 0.5 ·
    // 0.111 = 0.0556. The long-run working share is then 0.5 / (0.5 + 0.0556) = 0.9, which is fd
    // again.
    pFalla = pReparacion * (1.0 / fd - 1.0);
    // A low factor can push the failure probability past 1: fd = 0.2 with the same hours gives 0.5
    // · 4 = 2. Control then falls through and the independent draw overwrites all three values.
    if (pFalla < 1.0) return;
  }
  sorteoIndependiente = true;
  pReparacion = fd;
  pFalla = 1.0 - fd;
}

void TRecEstadoUnidades::actualizarUnidades(int32_t n, bool conAlta) {
  const int32_t d = n - nUnidades;
  if (d > 0) {
    if (conAlta)
      nRotas += d;
    else
      nDisponibles += d;
  } else if (d < 0) {
    // d < 0 means nUnidades > n >= 0. Real arithmetic: integer division
    // would take 0 units from 3 working of 4 cut to 3.
    const auto c =
        static_cast<int32_t>(std::trunc(static_cast<NReal>(nDisponibles) * static_cast<NReal>(-d) / nUnidades + 0.45));
    // Going from 4 units with 3 working to 3 units gives trunc(0.75 + 0.45) = 1, so 2 work and 1
    // is broken. The rounding never leaves more than n working, so nRotas stays at or above 0.
    nDisponibles = std::max(0, nDisponibles - c);
    nRotas = n - nDisponibles;
  }
  nUnidades = n;
}

void TRecEstadoUnidades::sortearIndependiente(TMadreUniforme& madre) {
  const int32_t m = nDisponibles + nRotas;
  int32_t funcionan = 0;
  // A factor of 0 or less takes no value from the generator, while any other takes one per unit,
  // so the position of later draws depends on this test.
  if (fd > 0.0)
    for (int32_t i = 0; i < m; ++i)
      if (fd > madre.sortear()) ++funcionan;
  nDisponibles = funcionan;
  nRotas = m - funcionan;
}

void TRecEstadoUnidades::pasoDeCadena(TMadreUniforme& madre) {
  // Both counts are drawn before either is applied, so a unit that fails in this step cannot also
  // be repaired in it. Each unit costs one draw, whatever its state.
  int32_t fallan = 0, reparadas = 0;
  for (int32_t i = 0; i < nDisponibles; ++i)
    if (madre.sortear() < pFalla) ++fallan;
  for (int32_t i = 0; i < nRotas; ++i)
    if (madre.sortear() < pReparacion) ++reparadas;
  // The same two counts enter with opposite signs, which keeps the sum of working and broken units
  // unchanged.
  nDisponibles += reparadas - fallan;
  nRotas += fallan - reparadas;
}

namespace uunidades {
void registrarClases() { registrarClase<TFichaUnidades>("TFichaUnidades"); }
void finalizarClases() {}
}  // namespace uunidades

}  // namespace zelbar
