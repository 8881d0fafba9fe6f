/*
 * Turns the future cost seen from a storage's end state into priced columns and one equality row
 * of the step's linear problem. preparar gets the segments of one row of the grid and prices them,
 * contar reserves their places, and cargar and fijarCotas write coefficients and bounds. Each of
 * these relies on the counts or first indices left by the one before, so that order must be kept.
 * Two free functions serve the same storages by locating the state value and by reducing a pair of
 * one-sided derivatives to one.
 */
#include "actors/tramosalmacen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "actors/actores.h"
#include "model/globs.h"
#include "numerics/problemalineal.h"

namespace zelbar {

NReal* valorDeEstadoContinuo(const TActor& actor, int32_t ixr, const char* operacion, bool requerida) {
  // The pointer returned goes straight into xr, so writing through it moves the run's state, and
  // resizing xr would leave it dangling. With requerida false only the missing function is
  // forgiven: a function that lacks the slot still raises.
  TAdminEstados* cf = actor.globs ? actor.globs->adminEstados.get() : nullptr;
  if (cf == nullptr && !requerida) return nullptr;
  if (cf == nullptr || ixr < 0 || static_cast<size_t>(ixr) >= cf->xr.size())
    throw std::runtime_error(actor.ClassName() + "." + operacion + ": " + actor.ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  return &cf->xr[static_cast<size_t>(ixr)];
}

NReal derivadaConBorde(TAdminEstados& cf, int32_t i, int32_t k) {
  NReal dInc = 0.0, dDec = 0.0, peso = 0.0;
  int32_t borde = 0;
  cf.dCF_InterpoladoBruto(i, k, dInc, dDec, borde, peso);
  switch (borde) {
    case -1:
      return dInc;
    case 0:
      return (dInc + dDec) * 0.5;
    case 1:
      return dDec;
    default:
      throw std::runtime_error("rescod: " + std::to_string(borde) + " esto no puede pasar.");
  }
}

void TValorFinalPorTramos::preparar(TAdminEstados& cf, int32_t i, int32_t k, NReal desde, NReal hasta, NReal escala_,
                                    NReal factor) {
  escala = escala_;
  const NReal d = desde / escala;
  // An empty interval is widened slightly: desde = hasta at 0.5 of the variable gives h = 0.5 +
  // 1.5e-6. The 1 + |d| term keeps the width above zero at d = 0 and in proportion when d is
  // large.
  const NReal h = std::max(hasta / escala, d + 1e-6 * (1.0 + std::fabs(d)));
  cf.TramosCF_Continua(i, k, d, h, tramos);
  // Room for every segment the grid can give (and one past its end), so
  // that a later step with more segments allocates nothing.
  const size_t n =
      std::max(tramos.ancho.size(), static_cast<size_t>(cf.defsContinuas[static_cast<size_t>(i)]->NPuntos) + 1);
  if (precio.size() < n) precio.resize(n);
  // A falling cost gives a positive price: slope -200 per unit of the variable, factor 0.9 and
  // escala 100 give 200 · 0.9 / 100 = 1.8 USD per MWh.
  for (int32_t t = 0; t < tramos.n; ++t)
    precio[static_cast<size_t>(t)] = -tramos.pendiente[static_cast<size_t>(t)] * factor / escala;
  nT = tramos.n;
  // A 5-point grid with 3 segments takes 5 columns, and fijarCotas fixes the last two at 0.
  nColumnas = std::max(nT, cf.defsContinuas[static_cast<size_t>(i)]->NPuntos);
}

void TValorFinalPorTramos::contar(int32_t& ivar, int32_t& ires) {
  kT = nColumnas > 0 ? ivar : 0;
  ivar += nColumnas;
  iresT = nT > 0 ? ires : 0;
  if (nT > 0) ires += 1;
}

void TValorFinalPorTramos::cargar(TEscritorProblema& spx, int32_t kXs) const {
  if (nT <= 0) return;
  spx.setElem(iresT, kXs, 1.0);
  for (int32_t t = 0; t < nT; ++t) {
    spx.setElem(iresT, kT + t, -1.0);
    spx.setElem(spx.nf, kT + t, precio[static_cast<size_t>(t)]);
  }
  // The segments are in units of the variable, so their start is multiplied back by escala to
  // match Xs.
  spx.setElem(iresT, spx.nc, -tramos.desde * escala);
  spx.set_restriccionIgualdad(iresT);
}

void TValorFinalPorTramos::fijarCotas(TEscritorProblema& spx) const {
  for (int32_t t = 0; t < nT; ++t) {
    const NReal ancho = tramos.ancho[static_cast<size_t>(t)];
    // A segment of infinite width keeps its column without an upper bound.
    if (std::isfinite(ancho)) spx.set_cotaSup(kT + t, ancho * escala);
  }
  for (int32_t t = nT; t < nColumnas; ++t) spx.set_variableFija(kT + t, 0.0);
}

bool TValorFinalPorTramos::nombreColumna(int32_t ivar, const std::string& nombre, const char* unidad,
                                         std::string& s) const {
  if (nColumnas <= 0 || ivar < kT || ivar >= kT + nColumnas) return false;
  s = nombre + "_XsTramo" + unidad + std::to_string(ivar - kT + 1);
  return true;
}

bool TValorFinalPorTramos::nombreFila(int32_t ires, const std::string& nombre, std::string& s) const {
  if (iresT <= 0 || ires != iresT) return false;
  s = nombre + "_res-XsTramos";
  return true;
}

NReal TValorFinalPorTramos::precioEn(NReal x) const {
  if (nT <= 0) return 0.0;
  return precio[static_cast<size_t>(tramos.tramoDe(x / escala))];
}

}  // namespace zelbar
