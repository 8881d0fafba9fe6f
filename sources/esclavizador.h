// Slaving a source to the simulation step: a wrapper takes the place of a
// source whose draw step differs from the step and drives it (the slave,
// `esclava`) at its own step.
// - TEsclavizadorSubMuestreado: draw step shorter than the step; the slave
//   draws nMuestrasDelPaso samples per step, each with the room's calendar
//   at the sample's date, and the wrapper averages them or picks one.
// - TEsclavizadorSobreMuestreado: draw step longer; the slave draws once per
//   period, aligned by its fechaProximoSorteo, and the wrapper holds that
//   draw for every step of the period.
// The per-step result is always left in the slave's own bornera, so actors,
// which keep their references to the slave, never see the wrapper. After
// preparation a wrapper's ten block bounds are the slave's; its own bornera
// carries no results.
//
// The room's rule: no wrapper when durPasoDeSorteoEnHoras is 0 or the step's
// hours; "SubMuestreada_" + name when it is shorter, "SobreMuestreada_" +
// name when longer; the wrapper owns the slave and the slave's esclavizador
// points back to it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/fechas.h"
#include "sources/fuentesaleatorias.h"

namespace zelbar {

class TEsclavizador : public TFuenteAleatoria {
 public:
  std::unique_ptr<TFuenteAleatoria> esclava;
  bool tieneEstado = false;  // the slave added state variables in DimensionarEstado

  TEsclavizador(int32_t capa, std::string nombre, std::unique_ptr<TFuenteAleatoria> esclava, bool ResumirPromediando);
  ~TEsclavizador() override;

  void PublicarVariables() override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void ExportarEstado(bool finDelPaso) override;
  void DepurarVariablesPublicadas() override;
  void EscribirEncabezadoVariables(std::ostream& f, int32_t kLinea) override;
  using TFuenteAleatoria::EscribirValoresVariables;
  void EscribirValoresVariables(TFilaTexto& fila) override;
  void EscribirEstadoFinCronica(std::ostream& f) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void PrepararseParaSimular() override;
  void PrepararseParaOptimizar() override;

  void Sortear(TDAofNReal& bornera) override;
  void ValorEsperado(TDAofNReal& bornera) override;
  std::string InfoCronicaStr() override;
  NReal CostoDirectoDelPaso() override;
  // The slave's, and EvolucionarEstado, which both wrappers define.
  THooksFuente hooksDeclarados() const override;
  void CalcularSalidasEsperadas() override;
  // The slave evaluates its own functions inside the wrapper's operations.
  void EvaluarFuncionesRegistradas() override {}
  int32_t dim_RB() const override { return esclava->dim_RB(); }
  int32_t dim_X() const override { return esclava->dim_X(); }
  int32_t dim_BC() const override { return esclava->dim_BC(); }
  bool referenciaAFuente(const TFuenteAleatoria* fuente) const override;

 protected:
  // The source part, the slave's preparation and the slave's block bounds.
  void prepararConEsclava(TCatalogo* catalogo, TGlobs* globs);
  bool optimizando() const;
  // Entries primero..ultimo of the slave's layout, from one vector to another.
  static void copiarBloque(TDAofNReal& destino, const TDAofNReal& origen, int32_t primero, int32_t ultimo);
  // The slave's SorteosDelPaso, SintetizarPaso and EvaluarFuncionesRegistradas.
  void sortearUnaVez(bool sortear);
  void dumpEsclava(std::ostream& f, const std::string& sangria) const;
};

// Keeps the room's step start and moves the calendar back to it when it goes.
class TGuardaInicioDelPaso {
 public:
  explicit TGuardaInicioDelPaso(TGlobs& g);
  ~TGuardaInicioDelPaso();
  TGuardaInicioDelPaso(const TGuardaInicioDelPaso&) = delete;
  TGuardaInicioDelPaso& operator=(const TGuardaInicioDelPaso&) = delete;

 private:
  TGlobs& globs_;
  TFecha inicio_;
};

class TEsclavizadorSubMuestreado : public TEsclavizador {
 public:
  TFecha tA;  // date of the next sample
  int32_t nMuestrasDelPaso = 0;
  std::vector<TDAofNReal> borneras;  // the slave's vector after each sample
  TDAofNInt posteDeMuestra;          // poste of hour k of the step, per sample
  TDAofNReal bufferDeMuestras;
  TDAofNInt muestraElegida;  // per entry of the slave's vector, when not averaging

  TEsclavizadorSubMuestreado(int32_t capa, std::string nombre, std::unique_ptr<TFuenteAleatoria> esclava,
                             bool ResumirPromediando);

  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PosicionarseEnEstrellita() override;
  void CalcularSalidasDelPaso() override;
  void EvolucionarEstado() override;
  NReal CostoEnSimplex() override { return esclava->CostoEnSimplex(); }
  void Dump(std::ostream& f, const std::string& sangria) const override;

 private:
  void guardarMuestra(int32_t k);
  void muestraSimulada(int32_t k, bool sortear);
  void elegirMuestras();
  void combinar();
};

class TEsclavizadorSobreMuestreado : public TEsclavizador {
 public:
  TFecha tA;  // draw date of the current period
  TFecha tB;  // next draw: end of the current period
  TDAofNReal borneraA;
  TDAofNReal borneraB;
  NReal factorCosto = 0.0;  // the step's share of the draw period
  NReal sorteosPorDia = 0.0;
  bool huboSorteo = false;
  bool primerSorteo = true;

  TEsclavizadorSobreMuestreado(int32_t capa, std::string nombre, std::unique_ptr<TFuenteAleatoria> esclava);

  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PosicionarseEnEstrellita() override;
  void CalcularSalidasDelPaso() override;
  void EvolucionarEstado() override;
  NReal CostoEnSimplex() override { return esclava->CostoEnSimplex() * factorCosto; }
  void Dump(std::ostream& f, const std::string& sangria) const override;
};

}  // namespace zelbar
