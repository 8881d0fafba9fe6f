// The run-of-river plant: no reservoir, so the water that reaches it in a
// step (its own inflow plus the outflow of the plants upstream) is turbined
// or spilled in that step. Its head falls with the flow it releases, known
// only after the dispatch, so the plant asks for passes of the step until
// that flow settles; between the stars of an optimisation it keeps the
// released flow of each star, so each step starts from the flow found one
// step later.
//
// Step problem (N postes of h_i hours, c0 the first column, r0 the first
// row; rows read sum(a x) + b >= 0):
//   P_i   c0 + i - 1, MW (one column for all postes in equal mode): +1 in
//         the node's balances; -cv_USD_MWh h_i in the objective
//   Vv    c0 + N (c0 + 1 in equal mode), spilled Hm3, <= 9e6;
//         -cv_agua_USD_Hm3 in the objective
//   r0 (=)     -h_i / (1e6 ce) P_i - Vv + VAportePropio, plus the upstream
//              outflows
//   r0 + 1     -h_i P_i + EmaxPasoDeTiempo, with the energy cap
// In equal mode Lambda_P of every poste is the column's reduced cost over
// the step's hours.
//
// Reading. Each key is declared once over every version that reads it, at
// the place it holds in those files: the archive asks for keys in
// declaration order and loads a declaration's default for every file older
// than it, so a key declared again for a later band would lose what the
// earlier one read.
//
// A card read with a nil upstream list gets an empty one; a card whose
// efficiency is not positive is refused when it comes into force, so ce and
// the costs reach the problem finite.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"

namespace zelbar {

class TFuenteAleatoria;

class TFichaHidroDePasada : public TFichaLPD {
 public:
  NReal AreaCuenca_ha = 0.0;
  NReal cv_agua_USD_Hm3 = 0.0;
  NReal hDescarga = 0.0;  // m
  NReal hToma = 0.0;      // m
  NReal caQE = 0.0, cbQE = 0.0;
  NReal ren = 0.0;
  NReal Pmax_Gen = 0.0;              // MW per unit
  NReal Qmax_Turb = 0.0;             // m3/s per unit
  NReal SaltoMinimoOperativo = 0.0;  // m
  NReal fDispo = 0.0;
  NReal tRepHoras = 0.0;
  TGeneradorHidraulico* central_lagoDescarga = nullptr;  // not owned
  std::unique_ptr<TListaCentralesAguasArriba> centralesAguasArriba;
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  NReal cv_agua_USD_MWh = 0.0;  // files before 35; read, never used

  TFichaHidroDePasada() = default;
  // A card made in code, with an empty upstream list.
  TFichaHidroDePasada(int32_t capa, const TFecha& fecha);
  ~TFichaHidroDePasada() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
};

class THidroDePasada : public TGeneradorHidraulico {
 public:
  static constexpr THooksActor kHooks = TGeneradorHidraulico::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::RequiereNuevaIteracion;
  THooksActor hooksDeclarados() const override { return kHooks; }

  TFuenteAleatoria* fuenteDeAportes = nullptr;  // not owned
  std::string nombreBorne;
  bool flg_FuenteDeEscurrimientos = false;
  bool flg_IgualPotenciaEnTodosLosPostes = false;

  TFichaHidroDePasada* fichaActiva = nullptr;  // in lpd
  int32_t iBorneAportes = -1;
  NReal factorEscurrimiento = 0.0;
  NReal coefEnergeticoPorMetro = 0.0;  // MWh/m3 per m of head
  int32_t NMaqsDisponibles = 0;
  NReal potenciaPorUnidad = 0.0, caudalPorUnidad = 0.0;
  NReal potenciaDisponible = 0.0;  // MW
  NReal Pmax_Central = 0.0;        // MW
  bool puedeGenerar = false;
  NReal Cota = 0.0, Salto = 0.0;  // m
  mutable NReal dh_RedQE = 0.0;   // m; the rise each CalcularDhRedQE gives
  NReal ce = 0.0;                 // MWh/m3
  NReal cv_USD_MWh = 0.0;
  NReal QAportesP = 0.0, VAportePropio = 0.0;
  NReal QErogado = 0.0, QErogado_IterAnterior = 0.0;
  NReal VTurbinado = 0.0, VVertido = 0.0, VErogado = 0.0;
  NReal QTurbinado = 0.0, QVertido = 0.0;
  NReal E = 0.0;
  NReal cv_agua_MLRB = 0.0, Dual_Vertimiento = 0.0;
  int32_t iauxr = -1;

  THidroDePasada() = default;
  THidroDePasada(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                 std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                 TFuenteAleatoria* fuenteDeAportes, std::string nombreBorne);
  ~THidroDePasada() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaHidroDePasada"; }
  void RegistrarFunciones(TEvaluadorExpresionesSimples& lista) override;
  void PublicarVariables() override;
  void cambioFichaPD() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void PosicionarseEnEstrellita() override;
  NReal PotenciaFirme() const override;
  void InicioCronica() override;
  void SorteosDelPaso(bool sortear) override;
  void PrepararPaso() override;
  void ContarVariablesYRestricciones(int32_t& ivar, int32_t& ivae, int32_t& ires) override;
  void CargarProblema(TEscritorProblema& spx, int32_t index) override;
  void CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t index) override;
  void FijarCotas(TEscritorProblema& spx, int32_t index) override;
  void LeerResultados(const TLectorSolucion& spx, int32_t index) override;
  bool RequiereNuevaIteracion(int32_t nIter, NReal& cambio) override;
  void GuardarValorMarginalDelEstado() override;
  void AcumularValorMarginalDelEstado(NReal peso) override;
  bool NombreVariable(int32_t ivar, std::string& nombre) const override;
  bool NombreRestriccion(int32_t ires, std::string& nombre) const override;
  void Dump(std::ostream& f, char prefijo) const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  NReal CotaActual() const override;
  NReal CotaDeDescarga() const override;
  int32_t NRestriccionesErogado() const override;
  // With no upstream plant every drop of the own inflow is released in the
  // step: the rise is that of QAportesP, whatever QE is given.
  NReal CalcularDhRedQE(NReal QE) const override;
  TGeneradorHidraulico* CentralLagoDescarga() const override;
  bool QTminPorPoste() const override { return false; }

  // The "CE_" function: MWh/m3 with every installed unit at full flow; the
  // argument is not used.
  NReal coeficienteEnergetico(NReal) const;
  const TFichaHidroDePasada& ficha(const char* operacion) const;

 private:
  int32_t nColumnasPotencia() const;
  int32_t columnaVertimiento() const { return ivar1 + nColumnasPotencia(); }
  bool hayFilaEmax_ = false;
};

namespace uhidrodepasada {
// Registers TFichaHidroDePasada and THidroDePasada.
void registrarClases();
void finalizarClases();
}  // namespace uhidrodepasada

}  // namespace zelbar
