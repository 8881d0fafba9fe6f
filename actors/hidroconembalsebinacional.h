// The hydro plant whose reservoir two countries share. The turbines serve
// both: the partner country's energy of each step (a weekly hourly profile
// plus hourly purchases drawn by a source) leaves the node it feeds, the
// rest is the home country's dispatch. The energy account DEE (MWh) is what
// the partner drew minus what the home country drew; each country sees the
// reservoir at the level whose stored energy is the common one plus (home)
// or minus (partner) DEE. Two states: the volume and the account in p.u.,
//   dEEpu = DEE / (E(h) - Emin) x 0.5 + 0.5, clamped to [0, 1].
//
// Geometry (z = h - hmin, t = tail water above hmin at QE_CEE, fixed when a
// card comes into force):
//   V = Vmin + a z + b z^2 (straight line when |2 b D^2| < epsilon),
//   z(V) = 2 d / (a + sqrt(a^2 + 4 b d)), d = V - Vmin; below the vertex
//          the vertex level (the textbook root loses every digit for a
//          tiny b),
//   E(z) = c1 1e6 z ((2b/3) z^2 + (a/2 - b t) z - a t)  MWh,
//   dE/dV = c1 1e6 (z - t)  MWh per Hm3.
// The levels the countries see come from a 2000-entry table of levels at
// equal steps of stored energy between E(hVistaMin) and 2 E(hmax) - Emin,
// read at the nearest entry (no interpolation), extended linearly from the
// two end entries. The table is built once per card (and tail level) and
// kept: a card that comes back into force finds it made.
//
// Step problem (N postes of h_i hours, k = 1e6 ce MWh per Hm3; rows read
// sum(a x) + b >= 0 unless noted):
//   P_i   c0 + i       MW of both countries; +1 in the node's balance of
//                      poste i, whose constant loses the partner's power
//   Vv    c0 + N ...   spill, Hm3 (N columns with ImponerQminPorPoste)
//   Xs    after Vv     volume at the end of the step, Hm3, >= Vmin
//   T_t   after Xs     Xs in segments of the next row along the volume
//   Y     after T      the end account in p.u.
//   U_u   after Y      Y in segments of the next row along the account
//   r0 (=)   -h_i/k P_i - Vv - (Xs - Vmin) + max(Vol - Vmin + inflow -
//            losses, 0.01), plus the upstream outflows
//   r0 + 1   -h_i P_i + (E(h) - Emin) + Einflow + DEE + 2 E_Socio: the home
//            country never sees its level below hVistaMin
//   energy cap, minimum-release rows
//   end account (=)  y0 - g sum h_i P_i - Y, with g = 0.5 / Es and
//            y0 = 0.5 + 0.5 (DEE + 2 E_Socio) / Es: the end account in p.u.
//            at the step's estimate Es of the end stored energy
//   segments (=)     Xs - sum T_t - desde, Y - sum U_u - desde
// Valuing the end state. As every storage does, the end volume and the end
// account are each valued with the next row (kPasoCF + 1) over the range the
// pass can reach, the other state at its exported value (the separable form
// TTramosCF describes); the cross term through Es is left out. Generating
// therefore costs the water and the account it takes, and the spill costs
// the water it loses, with no price of the turbined energy in the
// objective (that would count them twice). For the same reason the
// upstream plants' outflow reaches the balance at no price: Xs values it.
// With flg_ValorizadoManual there are no segments: the power and spill
// columns carry the manual cost of the energy, (CV_DEE_Dec + CV_aguaDec /
// k) per MWh at the pass's ce, and Xs carries nothing.
// CV_aguaInc, CV_aguaDec, CV_DEE_Inc and CV_DEE_Dec report the derivatives
// of the next row at the exported state (first pass), floored at 0.01; in
// simulation the level target moves CV_aguaDec and every volume segment's
// price by cva_delta, once per step whatever the number of passes.
//
// Decisions (mended faults):
// - E(h) - Emin and Es below one table step are taken as one table step, so
//   the account never divides by zero.
// - No available unit gives qU = 0 (the plant cannot generate) instead of a
//   division by zero.
// - When the partner's energy leaves the home country less than 10 MWh of
//   row r0 + 1, the row's constant is the partner's energy alone, so the
//   lower bounds (the partner's power) stay feasible.
// - The week hour of the partner's profile wraps modulo the profile's
//   length, so steps longer than a week read inside it.
// - A table index rounds to the nearest entry (floor(x + 0.5)) on both sides
//   of the scale.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "actors/generadores.h"
#include "actors/tramosalmacen.h"
#include "model/fichaslpd.h"
#include "numerics/polinomios.h"
#include "statespace/estados.h"

namespace zelbar {

class TFuenteAleatoria;
class TFRenR_ComprasSocio;
class TFf_xmult_Buffer;
class THidroConEmbalseBinacional;

class TFichaHidroConEmbalseBinacional : public TFichaLPD {
 public:
  NReal hmin = 0.0, hmax = 0.0;    // m
  TDAofNReal PuntosCotaVolumen_h;  // m
  TDAofNReal PuntosCotaVolumen_V;  // Hm3
  NReal hDescarga = 0.0;           // m
  NReal caQE = 0.0, cbQE = 0.0;
  NReal ren = 0.0;        // p.u.
  NReal Pmax_Gen = 0.0;   // MW per unit
  NReal Qmax_Turb = 0.0;  // m3/s per unit
  NReal fDispo = 0.0;
  NReal tRepHoras = 0.0;
  NReal filtracion_Ca = 0.0, filtracion_Cb = 0.0;
  NReal QaMuySeco = 0.0;
  NReal cotaMV0 = 0.0, cotaMV1 = 0.0;  // m
  NReal QMV1 = 0.0;                    // m3/s
  std::unique_ptr<TListaCentralesAguasArriba> centralesAguasArriba;
  TGeneradorHidraulico* central_lagoDescarga = nullptr;  // not owned
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh
  bool HayRestriccionQTmin = false;
  NReal QTmin = 0.0;  // m3/s
  bool ImponerQminPorPoste = false;
  NReal hObjetivo = 0.0;  // m
  NReal cva_delta = 0.0;  // USD/Hm3
  bool flg_controlCotaObjetivoInferior = false;
  bool flg_controlCotaObjetivoSuperior = false;
  NReal cv_USD_MWh_ValorizadoManual = 0.0;
  TDAofNReal PotenciaParaSocio;                                           // MW, hour 0 = Sunday 0:00
  NReal QE_CEE = 0.0;                                                     // m3/s
  NReal hVistaMin = 0.0;                                                  // m
  NReal cotaControlCrecida_inicio = 0.0, cotaControlCrecida_pleno = 0.0;  // m
  NReal QE_ControlDeCrecidaAPleno = 0.0;                                  // m3/s
  NReal saltoMinimoOperativo = 0.0;                                       // m
  bool flg_CalcularEvaporacionDelLago = true;
  bool flg_CalcularFiltracionDelLago = true;
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  TDAofNReal PuntosControlCrecidaPorCotaYAportes_h;
  TDAofNReal PuntosControlCrecidaPorCotaYAportes_QA;
  bool flg_ControlCrecidaPOrCotaYAportes = false;
  NReal QTMinLocal = 0.0;  // m3/s
  NReal QE_ControlDeCrecidaInicio = 0.0, QE_ControlDeCrecidaMedio = 0.0;
  NReal cotaControlCrecida_Medio = 0.0;
  bool flg_ControlCrecidaPorCota = false;

  TFichaHidroConEmbalseBinacional() = default;
  // A card made in code, with an empty upstream list.
  TFichaHidroConEmbalseBinacional(int32_t capa, const TFecha& fecha);
  ~TFichaHidroConEmbalseBinacional() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
};

// Stored energy at a level minus a target, for the bisection.
class T_EnergiaToCota_func_ : public T_ProblemaFx_Cero {
 public:
  explicit T_EnergiaToCota_func_(const THidroConEmbalseBinacional& central) : central_(central) {}
  NReal objetivo = 0.0;  // MWh
  NReal fx(NReal h) override;

 private:
  const THidroConEmbalseBinacional& central_;
};

class THidroConEmbalseBinacional : public TGeneradorHidraulico {
 public:
  static constexpr THooksActor kHooks = TGeneradorHidraulico::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EscribirOptValor |
                                        THookActor::EvolucionarEstado | THookActor::RequiereNuevaIteracion;
  THooksActor hooksDeclarados() const override { return kHooks; }
  static constexpr int32_t kNTabla = 2000;

  // --- Persistent keys --------------------------------------------------
  NReal hIni = 0.0;    // m
  NReal dEEIni = 0.0;  // MWh
  int32_t NDiscH = 0, nDiscDE = 0;
  TFuenteAleatoria* fuenteDeAportes = nullptr;  // not owned
  std::string nombreBorne;
  bool flg_ValorizadoManual = false;
  TFuenteAleatoria* fuenteDeComprasDelSocio = nullptr;  // not owned
  std::string nombreBorne_fuenteDeComprasDelSocio;

  TFichaHidroConEmbalseBinacional* fichaActiva = nullptr;  // in lpd

  // --- Geometry of the card in force (cambioFichaPD) ----------------------
  NReal Vmin = 0.0, Vmed = 0.0, Vmax = 0.0;  // Hm3
  NReal a = 0.0, b = 0.0;                    // Hm3/m, Hm3/m2
  bool cuadratico = false;
  long double c1 = 0.0L;                                   // MWh per m3 per m of head
  NReal tDescarga = 0.0;                                   // m above hmin: tail water at QE_CEE
  NReal Emin = 0.0, Etop = 0.0;                            // MWh
  NReal htop = 0.0;                                        // m
  const std::vector<NReal>* tabla = nullptr;               // kNTabla levels, in the cache
  NReal Vini = 0.0, Vpleno = 0.0, VMV0 = 0.0, VMV1 = 0.0;  // Hm3

  // --- State and step values ----------------------------------------------
  NReal Vol = 0.0;     // Hm3
  NReal h_real = 0.0;  // m
  NReal DEE = 0.0;     // MWh
  NReal Erel = 0.0;    // E(h) - Emin, MWh
  NReal h_vistaLocal = 0.0, h_vistaSocio = 0.0;
  NReal QAportesP = 0.0, QEvaporacion = 0.0, QFiltracion = 0.0;  // m3/s
  NReal VAportePropio = 0.0, VPerdidas = 0.0, Vs = 0.0;          // Hm3
  NReal DEEs = 0.0, Es = 0.0;                                    // MWh
  TDAofNReal ESocioPedido;                                       // MW per poste, requested (inflow account)
  TDAofNReal P_Socio_despachada, P_Socio_recortada, P_Local_despachada, PLocalMin, Plow, Phigh;
  NReal E_Socio = 0.0, E = 0.0, E_Local = 0.0;  // MWh
  int32_t NMaqsDisponibles = 0;
  NReal potenciaPorUnidad = 0.0, caudalPorUnidad = 0.0;
  NReal Salto = 0.0, dh_RedQE = 0.0, ce = 0.0, ceFull = 0.0;
  NReal cvTurb = 0.0;
  NReal CV_aguaInc = 0.0, CV_aguaDec = 0.0, CV_DEE_Inc = 0.0, CV_DEE_Dec = 0.0;
  bool puedeGenerar = false;
  NReal QMaxVert = 0.0, Pmax_Central = 0.0, qT = 0.0, qMax = 0.0, VEmax = 0.0;
  NReal Vrel = 0.0, vrel = 0.0, PminQE = 0.0;
  bool hayQmin = false;
  NReal Einflow = 0.0;
  NReal tFilaVista = 0.0;  // constant of row r0 + 1
  NReal VTurbinado = 0.0, Vertimiento = 0.0, VErogado = 0.0;
  NReal QTurbinado = 0.0, QVertido = 0.0, QErogado = 0.0, QErogado_IterAnterior = 0.0;
  NReal VolFin = 0.0, DEEFin = 0.0;
  TDAofNReal comprasSocio;  // MW per hour of the step
  int32_t ixr = -1, iauxr = -1;
  int32_t iBorneAportes = -1, iBorneCompras = -1;
  int32_t c0 = 0, r0 = 0;
  int32_t kV = 0, kX = 0, kY = 0;  // first spill, end volume, end account (p.u.)
  int32_t iresEmax = 0, iresQmin = 0, iresCuenta = 0;
  // The next row along each state over the pass's reach, and its prices.
  TValorFinalPorTramos valorV, valorX;
  NReal y0Cuenta = 0.0, gCuenta = 0.0;

  THidroConEmbalseBinacional();
  // A plant made in code; its card list (empty when null).
  THidroConEmbalseBinacional(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                             std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                             TFuenteAleatoria* fuenteDeAportes, std::string nombreBorne, NReal hIni, NReal dEEIni,
                             int32_t NDiscH, int32_t nDiscDE);
  ~THidroConEmbalseBinacional() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaHidroConEmbalseBinacional"; }
  void RegistrarFunciones(TEvaluadorExpresionesSimples& lista) override;
  void PublicarVariables() override;
  void cambioFichaPD() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  NReal CotaActual() const override { return h_real; }
  NReal CotaDeDescarga() const override;
  TGeneradorHidraulico* CentralLagoDescarga() const override;
  bool QTminPorPoste() const override;

  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void EscribirEstadoFinCronica(std::ostream& f) override;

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
  void EscribirOptEstado(std::ostream& f) const override;
  void EscribirOptValor(std::ostream& f) const override;
  void Dump(std::ostream& f, char prefijo) const override;

  // --- Reservoir relations of the card in force ------------------------
  NReal volumenDeCota(NReal cota) const;  // Hm3
  NReal cotaDeVolumen(NReal v) const;     // m
  NReal areaDeCota(NReal cota) const;     // m2
  NReal energiaDeCota(NReal cota) const;  // MWh above hmin
  NReal dEdV(NReal v) const;              // MWh per Hm3
  // The table's level for a stored energy e (MWh).
  NReal cotaDeEnergia(NReal e) const;
  NReal pasoTabla() const { return (Etop - Emin) / (kNTabla - 1); }
  // The levels the home and partner countries see for an account dee at h.
  void CotasVistas(NReal dee, NReal h, NReal& hLocal, NReal& hSocio) const;
  // The stored energy above Emin that the account is measured against: at
  // least one table step, so that the bottom of the scale never divides by
  // zero (nor flips the account's sign below hVistaMin).
  NReal energiaRelativaSegura(NReal erel) const;
  // The account in p.u. of dee against the stored energy erel above Emin,
  // clamped to [0, 1].
  NReal cuentaPU(NReal dee, NReal erel) const;
  // "DEEpu_y_V_to_VOLvisto_Local".
  NReal volumenVistoLocal(NReal dEEpu, NReal v) const;

  // The step's inflow account (ExportarEstado at the end of it).
  void calcularAportesYPerdidas();
  NReal caudalControlCrecidaPorCota(NReal w) const;
  NReal volumenControlCrecidaPorCotaYAportes() const;
  int32_t nColumnasVertimiento() const;
  const TFichaHidroConEmbalseBinacional& ficha(const char* operacion) const;

 private:
  std::string enFicha(const TFichaLPD& f) const;
  void calcularValoresDelAgua();
  NReal controlCotaObjetivo(NReal v) const;
  void prepararTramos();
  NReal potenciaPorHora(NReal potencia) const;

  // Geometry and table of each card, made the first time it is in force.
  struct TDerivados {
    const TFichaHidroConEmbalseBinacional* ficha = nullptr;
    NReal tDescarga = 0.0;
    NReal Vmin = 0.0, Vmed = 0.0, Vmax = 0.0, a = 0.0, b = 0.0;
    bool cuadratico = false;
    long double c1 = 0.0L;
    NReal Emin = 0.0, Etop = 0.0, htop = 0.0;
    std::vector<NReal> tabla;
    TPoliR curvaW{2}, curvaQEc{2}, curvaUmbral{2};
    bool hecho = false;
  };
  std::deque<TDerivados> derivados_;  // grows without moving what it holds
  TDerivados* enVigor_ = nullptr;
  TFichaHidroConEmbalseBinacional* fichaDeLaGeometria_ = nullptr;  // the card enVigor_ was made from
  std::unique_ptr<T_EnergiaToCota_func_> resolvedor_;
  std::shared_ptr<TFRenR_ComprasSocio> comprasId_;
  std::shared_ptr<TFf_xmult_Buffer> comprasBuffer_;
  NReal umbralCrecidaPorPaso_ = 0.0;
  NReal CV_aguaDecBase_ = 0.0;  // first pass's value before the level target
  bool leerCompras_ = true;     // the purchase keys, in files from 140
  bool hayFilaEmax_ = false;
  bool filaVistaSoloSocio_ = false;
  void construirDerivados(TDerivados& d, const TFichaHidroConEmbalseBinacional& f, NReal t);
};

namespace uhidroconembalsebinacional {
void registrarClases();
void finalizarClases();
}  // namespace uhidroconembalsebinacional

}  // namespace zelbar
