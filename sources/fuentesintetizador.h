// The CEGH synthesiser: a random source whose terminals are the series of a
// CEGH model (sources/modelocegh.h). Each step it advances the model's
// Gaussian state with the filter and fresh standard-normal noises, bent
// towards the guides and within the cones of its forecasts
// (sources/pronostico.h), and deforms the result into series values; or it
// replays the historical record of the same series. In an optimisation its
// state enters the future-cost function through the model's reduced
// variables.
//
// Terminal vector, with nA = dimEstado and nS = nSeries of `modelo`:
//   RB   dimRuido      W, the noises of the current draw
//   Wa   columns of the completion matrix of modeloOpt (the widest period's
//        in a periodic model): noises for the part of an expanded state the
//        reducer does not see; drawn only while optimising
//   X    nA            Gaussian state at the start of the step, lag by lag
//   Y    nA            its series values; Y[i], i < nS, is terminal i
//   Xs   nA            Gaussian state at the start of the next step
//   Ys   nA            its series values
//   BC                 registered functions
// The base's X block is X followed by Y, its Xs block Xs followed by Ys.
//
// The same model file is shared by every source and room that names it
// (ModelosCargados); models are loaded while reading and released with the
// source, on the thread that loads and frees the rooms.
//
// A source is refused when its room is prepared (PrepararMemoria) if its
// forecast scenario is missing or empty, if a set does not hold one forecast
// per series, or if two or more sets leave more than kHolguraProbabilidades of
// the probability uncovered; a draw that falls in the uncovered rounding
// takes the last set. An auxiliary model must have the main model's series
// and at most its state dimension. Scenarios of every version that carry
// determinism cards get their forecast set from them.
//
// Future cost: the reduced variables of modeloOpt are continuous state
// variables from ixBase on. A grid point expands them into a full state; the
// expansion is defined for first-order models only, so an optimisation of a
// reduced state over a higher-order model is refused (a simulation reports
// such a state). ExportarEstado converts the series values into the
// optimisation model's Gaussian space in a work copy: the source's own X is
// never rewritten by reporting it.
//
// Historical replay: each chronicle replays one year of the record, the
// chronicle's number (or, with sincronizarConSemillaAleatoria, the seed)
// counted from the record's first year and wrapped over its whole years;
// InfoCronicaStr names that year.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/archiref.h"
#include "model/cosa.h"
#include "model/fechas.h"
#include "numerics/fddp.h"
#include "numerics/madresuniformes.h"
#include "numerics/matreal.h"
#include "sources/datoshistoricos.h"
#include "sources/fuentesaleatorias.h"
#include "sources/modelocegh.h"
#include "sources/pronostico.h"

namespace zelbar {

// Label offset of the generator that draws the forecast set.
inline constexpr uint32_t kDesplazamientoEtiquetaEscenarios = 1543;
// Noises are drawn again until they lie within ±kCotaRuido.
inline constexpr long double kCotaRuido = 3.69L;
inline constexpr NReal kHolguraProbabilidades = 1e-3;

// hashNombre + 1543 in 32-bit wrapping arithmetic: defined for every name.
int32_t etiquetaMadreEscenarios(int32_t hashNombre);

class TFuenteSintetizadorCEGH : public TFuenteAleatoria {
 public:
  std::unique_ptr<TArchiRef> nombreArchivo;
  bool simularConDatosHistoricos = false;
  bool sincronizarConHistoricos = false;
  bool sincronizarConSemillaAleatoria = false;
  std::unique_ptr<TArchiRef> nombreArchivoDatosHistoricos;
  bool usarModeloAuxiliar = false;
  std::unique_ptr<TArchiRef> nombreArchivoModeloAuxiliar;
  std::unique_ptr<TEscenarioDePronosticos> escenariosDePronosticos;
  std::string url_get;

  const TModeloCEGH* modelo = nullptr;          // shared
  const TModeloCEGH* modeloAuxiliar = nullptr;  // shared; null unless usarModeloAuxiliar
  const TModeloCEGH* modeloOpt = nullptr;       // modeloAuxiliar or modelo; not owned
  TPronosticos* pronosticosActivos = nullptr;   // not owned
  std::unique_ptr<Tf_ddp_GaussianaNormal> gaussiana;
  std::unique_ptr<TMadreUniformeEtiquetada> madreEscenarios;
  TDAOfBoolean sintetizada;
  TDAOfBoolean todas;

  // Future cost.
  NReal costoDelPaso = 0.0;
  int32_t ixBase = 0;
  TDAofNReal yReducido;
  TDAofNReal yAuxiliar;
  TDAofMatR proyectores;

  // Historical replay.
  std::unique_ptr<TDatosHistoricos> datosHistoricos;
  TDAofNInt posicionActual, posicionSiguiente;
  TDAofNReal pesosActual, pesosSiguiente;
  int32_t anioBase = 0;

  // First and last index of X, Y, Xs and Ys.
  int32_t Xini = 0, Xfin = -1, Yini = 0, Yfin = -1, Xsini = 0, Xsfin = -1, Ysini = 0, Ysfin = -1;

  TFuenteSintetizadorCEGH() = default;
  ~TFuenteSintetizadorCEGH() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string DescClase() const override;

  void PublicarVariables() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void EscribirEstadoFinCronica(std::ostream& f) override;
  void PrepararseParaSimular() override;
  void PrepararseParaOptimizar() override;

  void Sortear(TDAofNReal& bornera) override;
  void ValorEsperado(TDAofNReal& bornera) override;
  void calcularIndicesBornera() override;
  std::string InfoCronicaStr() override;
  static constexpr THooksFuente kHooks =
      THookFuente::InfoCronicaStr | THookFuente::PosicionarseEnEstrellita | THookFuente::EvolucionarEstado;
  THooksFuente hooksDeclarados() const override { return kHooks; }
  void InicioCronica() override;
  void CalcularSalidasEsperadas() override;
  void SorteosDelPaso(bool sortear) override;
  void SintetizarPaso() override;
  void CalcularSalidasDelPaso() override;
  int32_t dim_RB() const override;
  int32_t dim_Wa() const override;
  int32_t dim_X() const override;
  NReal CostoEnSimplex() override { return costoDelPaso; }
  // The index of the series' Y entry (letter case ignored); -1 when the model
  // has no such series.
  int32_t idBorne(const std::string& nombreBorne) const override;
  // The result of a function registered on that series' Y entry; -1 when none.
  int32_t idBorne(const std::string& nombreBorne, const TCosa* funcion) const override;
  // The series name of a Y index; "?" outside Y's first nS entries.
  std::string NombreBorne(int32_t i) const override;
  std::string DescripcionBornera() const override;
  void Dump(std::ostream& f, const std::string& sangria) const override;

  // The 0-based period of m for a date, or for the globs' step calendar.
  int32_t kPeriodo(const TModeloCEGH& m, const TFecha& fecha) const;
  int32_t kPeriodo(const TModeloCEGH& m) const;
  void calibrarConos(const TModeloCEGH& m, const TFecha& fecha);
  // y[i − 1] := row i of R · x[base ..].
  static void ReducirEstado(TDAofNReal& y, int32_t base, const TMatR& R, const NReal* x);
  // X at bornera[base ..] := E·y + C·Wa + (I − E·M)·g, g the Gaussian guides
  // at the step start.
  void ExpandirEstado(int32_t base, TDAofNReal& bornera, const NReal* y);
  void InicioCronicaDesdePronosticos();
  void InitDatosHistoricosFromFile();

 private:
  // Old keys, kept until AfterRead converts them.
  struct TAuxRec {
    std::unique_ptr<TArchiRef> nombreArchivo_v0, nombreArchivo_v10;
    TDAofNReal EstadoInicial_Real;
    bool corridaDeterminista = false;
    std::unique_ptr<TListaDeCosas> lDeterminismos_v10, lDeterminismos;
    bool arranqueConico = false, determinismoSoloEstadoInicial = false;
    TDAofNReal factor_ruido;
    std::unique_ptr<TFecha> fechaInisesgo;
    NReal rangoFechaSesgo = 0.0;
    bool valorRbVeSeleccionado = false;
    NReal valorProbExcedencia = 0.0;
    int32_t valorCalibControlCono = 0, valorCalibIncDesviacion = 0, valorCalibMultNormaUno = 0,
            valorCalibCantIteraciones = 0;
    int32_t valorSesgoControlCono = 0, valorSesgoIncDesviacion = 0, valorSesgoMultNormaUno = 0;
    std::unique_ptr<TPronosticos> pronosticos;
  };
  TAuxRec aux_;

  void crearFuente();
  void convertirDeterminismos(const TListaDeCosas& lista);
  void liberarModelos() noexcept;
  void verificarPronosticos() const;
  void elegirPronosticos();
  bool optimizando() const;
  bool simulando() const;
  int32_t desplazamientoAnios() const;
  int32_t aniosDelRegistro() const;
  void posicionesDelPaso(const TFecha& t);
  void moverRetardos();
  void sintetizarReplay();
  void inicioCronicaReplay();
  [[noreturn]] void fallar(const std::string& operacion, const std::string& motivo) const;
  void exigirPrimerOrdenParaOptimizar(const char* operacion) const;
  TAdminEstados& admin(const char* operacion) const;
  // The reducer, expander, completion and projector of modeloOpt for the
  // period of the globs' step calendar.
  const TMatR& reductorDelPeriodo() const;
  const TMatR& expansorDelPeriodo() const;
  const TMatR* completadorDelPeriodo() const;
  const TMatR* proyectorDelPeriodo() const;
  int32_t periodoOpt() const;

  // Per-step work arrays, sized at preparation.
  TDAofNInt p_, q_;
  TDAofNReal g_, xConvertido_, dX_, dy_;
};

namespace ufuentesintetizador {
// Registers TFuenteSintetizadorCEGH.
void registrarClases();
void finalizarClases();
}  // namespace ufuentesintetizador

}  // namespace zelbar
