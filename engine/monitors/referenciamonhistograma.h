// The histogram monitor: counts the values of one variable in fixed bins
// and publishes the counts, so that other monitors can observe them.
//
// With ascending limits L1 < .. < Ln ("intervalos"), bin 1 counts values
// below L1, bin k those in [L(k-1), Lk) and bin n+1 those in [Ln, 1.7e308);
// a value at or above 1.7e308, or not a number, is counted nowhere. The
// counts start from 0 when the monitor is created and are never reset
// while it lives.
//
// The reference owns the n+1 counts its monitor fills and publishes them
// as "Histograma" (the vector) and "Histograma[1]" .. "Histograma[n+1]":
// read while the reference has no monitor they are zeros.
#pragma once

#include <memory>
#include <string>

#include "engine/monitors/referenciamonitor.h"

namespace zelbar {

class TMonHistograma : public TMonitores {
 public:
  // The counts live in conteos (n+1 of them, zeroed here), which must
  // outlive the monitor.
  TMonHistograma(std::shared_ptr<TVarDef> def_, const TDAofNReal& intervalos, TDAofNInt& conteos_);

  // Procedure 1.
  void Acumular();
  std::unique_ptr<TProcWrapper> resolverRefProc(int32_t idProc) override;
  std::string ClassName() const override { return "TMonHistograma"; }

  std::shared_ptr<TVarDef> def;
  TDAofNReal limites;  // intervalos followed by 1.7e308
  TDAofNInt& conteos;
};

class TReferenciaMonHistograma : public TReferenciaMonUniVar {
 public:
  TDAofNReal intervalos;

  using TReferenciaMonUniVar::TReferenciaMonUniVar;

  void Rec(TCosa_RecLnk& r) override;
  std::string DescClase() const override { return "Monitor de Histograma"; }
  void PublicarVariables() override;
  void crearMonitor(const TListaMonitoreables& monitoreables) override;
  void liberarMonitor() override;
  const TDAofString& clasesVarDefAceptadas() const override;

  const TDAofNInt& conteos() const { return conteos_; }

 private:
  TDAofNInt conteos_;
};

namespace ureferenciamonhistograma {
// Registers TReferenciaMonHistograma.
void registrarClases();
void finalizarClases();
}  // namespace ureferenciamonhistograma

}  // namespace zelbar
