// The reservoir hydro plant: its dated card, the reservoir's geometry, the
// inflow and losses of a step, the stored volume as a state of the future
// cost, the step problem and the passes that settle the head.
//
// Geometry. The level-volume table only gives Vmin, Vmed and Vmax (the
// least-squares quadratic W at hmin, the middle level and hmax); between and
// beyond them the plant uses the quadratic through those three values, with
// x = h - hmin:
//   V(h) = Vmin + (b x + a) x,   area(h) = (2 b x + a) 1e6 m2,
// or the straight line V = Vmin + a x when the middle volume sits (almost)
// half way. Below the parabola's vertex h(v) answers the vertex level.
//
// Step problem (N postes of h_j hours, S seconds, mu = 1 / (1e6 ce) Hm3 per
// MWh; nV = N with ImponerQminPorPoste, else 1; rows read sum(a x) + b >= 0):
//   P_j    ivar1 + j      MW; +1 in the node's balance of poste j
//   Vv     ivar1 + N ...  spill, Hm3 (nV columns)
//   Vd     after Vv       outflow deficit, Hm3 (nV, with flg_ErogadoMin_Falla)
//   Xs     after Vv, Vd   volume at the end of the step, Hm3, >= Vmin
//   T_t    after Xs       the end volume in segments of the next row's future
//                         cost (nT columns, Hm3, each up to its width),
//                         +precioTramo[t] in the objective; then columns
//                         fixed at 0 up to nTColumnas, so that the problem
//                         keeps one size over the run
//   ires1 (=)   -h_j mu P_j - Vv - Xs + Vs_SinErogado, plus the upstream
//               outflows; its dual is minus the step's water value
//   energy cap  -h_j P_j + EmaxPasoDeTiempo
//   minimum outflow and deficit rows: released volume >= what is imposed
//   last (=)    Xs - sum T_t - tramos.desde (with segments only).
//
// Valuing the end volume. A single price, the slope of the next row at one
// volume, makes a step that can move many cells of a fine grid decide all or
// nothing on a local slope, and the tabulated cost stops being monotone.
// So the end volume is valued with the next row (kPasoCF + 1) itself,
// discounted by fActPaso, as a piecewise-linear function over every volume
// the pass can reach: from Vs_SinErogado minus all that turbines and
// spillway can release (at least Vmin) up to Vs_SinErogado, or without bound
// when upstream plants may bring water (volumenMaximoAlcanzable). The
// segments come from TAdminEstados::TramosCF_Continua (the row's lower convex
// envelope over that range, the other storages at their exported values);
// where the row is convex the step's credit is the interpolated future cost
// itself. Each segment's price goes through what used to shape the single
// price: the level-target controls (cva_delta, conditional and exact forms)
// and the floor kValorAguaMinimo. With flg_ValorizadoManual there are no
// segments: Xs carries the manual price in the objective.
// CV_aguaInc and CV_aguaDec (and CV_USD_MWh, the optres and results columns)
// report the price of the segment the solution ends in; before the first
// solve of a step, that of the segment holding Vs_SinErogado.
// The objective carries no constant of the plant: the credit of the final
// volume never reaches cdp, so the room's operating cost (the sum of the
// actors' cdp) leaves it out, and minus the objective value holds the
// credit of the volume above tramos.desde.
//
// Reading. The archive asks for a card's keys in declaration order and, for
// a file older than a declaration, loads that declaration's default. Each
// key is therefore declared once, over all the versions it is read in, at
// the place it holds in those files; the keys of old files that have no
// field of their own go into TFichaHidroConEmbalse_auxRec, so no later
// default overwrites what they read, and AfterRead converts them.
//
// Decisions: a card read with a nil upstream list gets an empty one; a
// forcing card without an upper limit (none of flg_fijarP, activar_Pmax,
// activar_Pmin, or only activar_Pmin, as every card before version 165)
// keeps the normal power bound; the middle flood-control level of old files
// is solved in a form that stays exact when the fit is a straight line.
// Cards that would put a NaN or an infinite value into the problem are
// refused when they come into force, naming the plant, the card's date and
// the key.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "actors/generadores.h"
#include "model/fichaslpd.h"
#include "numerics/polinomios.h"
#include "statespace/estados.h"

namespace zelbar {

class TFuenteAleatoria;

// Keys of old files without a field of their own.
struct TFichaHidroConEmbalse_auxRec {
  NReal Vmax = 0.0;                          // Hm3 at hmax, files before 28
  NReal Vhmed = 0.0;                         // Hm3 at the middle level, files before 28
  NReal cotaActivacionControlCrecida = 0.0;  // files 26 to 28, dropped
  NReal penalidadControlCrecida = 0.0;       // files 26 to 28, dropped
  // The level-target flags of files before 129, read under the plain keys.
  bool flg_controlCotaObjetivoInferior = false;
  bool flg_controlCotaObjetivoSuperior = false;
};

class TFichaHidroConEmbalse : public TFichaLPD {
 public:
  NReal hmin = 0.0, hmax = 0.0;    // m
  TDAofNReal PuntosCotaVolumen_h;  // m
  TDAofNReal PuntosCotaVolumen_V;  // Hm3
  NReal AreaCuenca_ha = 0.0;
  NReal hDescarga = 0.0;  // m
  NReal caQE = 0.0;       // m/(m3/s)
  NReal cbQE = 0.0;       // m/(m3/s)^2
  NReal ren = 0.0;        // p.u.
  NReal Pmax_Gen = 0.0;   // MW per unit
  NReal Qmax_Turb = 0.0;  // m3/s per unit
  NReal fDispo = 0.0;
  NReal tRepHoras = 0.0;
  NReal filtracion_Ca = 0.0;           // m3/s
  NReal filtracion_Cb = 0.0;           // (m3/s)/m
  NReal QaMuySeco = 0.0;               // m3/s
  NReal cotaMV0 = 0.0, cotaMV1 = 0.0;  // m
  NReal QMV1 = 0.0;                    // m3/s
  NReal QE_ControlDeCrecidaAPleno = 0.0;
  TGeneradorHidraulico* central_lagoDescarga = nullptr;  // not owned
  std::unique_ptr<TListaCentralesAguasArriba> centralesAguasArriba;
  bool HayRestriccionEmaxPasoDeTiempo = false;
  NReal EmaxPasoDeTiempo = 0.0;  // MWh
  bool HayRestriccionQTmin = false;
  NReal QTmin = 0.0;  // m3/s
  TDAofNReal PuntosControlCrecidaPorCotaYAportes_h;
  TDAofNReal PuntosControlCrecidaPorCotaYAportes_QA;
  bool flg_ControlCrecidaPOrCotaYAportes = false;
  bool ImponerQminPorPoste = false;
  NReal hObjetivo = 0.0;  // m
  NReal cva_delta = 0.0;  // USD/Hm3
  bool flg_controlCotaObjetivoInferior_sim = false;
  bool flg_controlCotaObjetivoSuperior_sim = false;
  bool flg_controlCotaObjetivoInferior_opt = false;
  bool flg_controlCotaObjetivoSuperior_opt = false;
  bool flg_ValorAguaExacto_hObjetivo = false;
  bool flg_ControlCondicional = false;
  // Files name it per MWh; the plant has always used it as USD/Hm3.
  NReal cv_USD_MWh_ValorizadoManual = 0.0;
  bool tomarCotaDeLaFuente = false;
  TFuenteAleatoria* fuenteCota = nullptr;  // not owned
  std::string borneCota;
  NReal cotaControlCrecida_Inicio = 0.0, cotaControlCrecida_Pleno = 0.0;  // m
  NReal saltoMinimoOperativo = 0.0;                                       // m
  bool flg_CalcularEvaporacionDelLago = false;
  bool flg_CalcularFiltracionDelLago = false;
  NReal PagoPorDisponibilidad_USD_MWh = 0.0;
  NReal PagoPorEnergia_USD_MWh = 0.0;
  NReal QE_ControlDeCrecidaInicio = 0.0, QE_ControlDeCrecidaMedio = 0.0;  // m3/s
  NReal cotaControlCrecida_Medio = 0.0;                                   // m
  bool flg_ControlCrecidaPorCota = false;
  NReal QErogadoMin_Falla = 0.0;  // m3/s
  bool flg_ErogadoMin_Falla = false;
  NReal cv_USD_hm3_falla_ErogadoMin = 0.0;
  NReal Porcentaje_Filtrado = 0.0;  // kept with the card; nothing computes with it
  bool flg_Aplica_cv_Spot_Acordado = false;
  NReal cv_Spot_acordado = 0.0;  // USD/MWh
  NReal P_forzada = 0.0;         // MW
  // Index of borneCota in fuenteCota, set when the plant prepares its cards.
  int32_t iBorneCota = -1;

  TFichaHidroConEmbalse() = default;
  // A card made in code, with an empty upstream list.
  TFichaHidroConEmbalse(int32_t capa, const TFecha& fecha);
  ~TFichaHidroConEmbalse() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;

 protected:
  TFichaHidroConEmbalse_auxRec aux;
};

// The middle flood-control level of files before 138: the level whose
// volume on the least-squares quadratic of the table lies half way between
// those of the start and full levels; the plain mean of the two levels when
// the table cannot be fitted.
NReal cotaMediaControlCrecida(const TDAofNReal& h, const TDAofNReal& V, NReal hInicio, NReal hPleno);

// Mean flood-control release (m3/s) over a step of S seconds started at
// volume x, in 1000 sub-steps with a net inflow of qNeto m3/s: above Vini
// the release curve (qPleno above Vpleno), never draining below Vini.
NReal caudalControlCrecida(NReal x, NReal S, NReal qNeto, NReal Vini, NReal Vpleno, NReal qPleno, const TPoliR& curva);

class THidroConEmbalse : public TGeneradorHidraulico {
 public:
  static constexpr THooksActor kHooks = TGeneradorHidraulico::kHooks | THookActor::SorteosDelPaso |
                                        THookActor::PosicionarseEnEstrellita | THookActor::EscribirOptValor |
                                        THookActor::EvolucionarEstado | THookActor::RequiereNuevaIteracion;
  THooksActor hooksDeclarados() const override { return kHooks; }

  // --- Persistent keys --------------------------------------------------
  NReal hIni = 0.0;       // m, at the start of every chronicle
  NReal hIniError = 0.0;  // m, half-width of the level error
  bool aplicarErrorOpt = false;
  bool aplicarErrorSim = false;
  int32_t NDisc = 0;                            // points of the volume grid
  TFuenteAleatoria* fuenteDeAportes = nullptr;  // not owned
  std::string nombreBorne;
  bool flg_FuenteDeEscurrimientos = false;  // the terminal gives mm/month over the catchment
  bool flg_ValorizadoManual = false;

  TFichaHidroConEmbalse* fichaActiva = nullptr;  // in lpd

  // --- Derived from the card in force (cambioFichaPD) --------------------
  NReal Vmin = 0.0, Vmed = 0.0, Vmax = 0.0;  // Hm3
  NReal a = 0.0;                             // Hm3/m
  NReal b = 0.0;                             // Hm3/m2
  NReal areaEnHmin = 0.0;                    // m2
  NReal pendienteArea = 0.0;                 // m2/m; 0 for the straight line
  bool cuadratico = false;
  NReal coefEnergeticoPorMetro = 0.0;  // MWh/m3 per m of head
  NReal factorEscurrimiento = 0.0;     // (m3/s) per (mm/month)
  NReal Vini = 0.0, Vpleno = 0.0;      // Hm3: start and full flood-control levels
  NReal VMV0 = 0.0, VMV1 = 0.0;        // Hm3: spillway range

  // --- Run-time values ----------------------------------------------------
  NReal X = 0.0;       // Hm3 at the start of the step: the state
  NReal Xs = 0.0;      // Hm3 at the end of the step
  NReal h = 0.0;       // m, level of X (published as h and as Cota)
  NReal h_real = 0.0;  // m, level used for the head
  NReal errorCota = 0.0;
  int32_t NMaqsDisponibles = 0;
  NReal potenciaPorUnidad = 0.0, caudalPorUnidad = 0.0;  // MW, m3/s
  NReal potenciaDisponible = 0.0;                        // MW
  TDAofNReal cotaPotenciaPoste;                          // MW, per poste
  NReal salto = 0.0;                                     // m
  NReal dh_RedQE = 0.0;                                  // m
  NReal ce = 0.0;                                        // MWh/m3
  NReal CV_aguaInc = 0.0, CV_aguaDec = 0.0;              // USD/Hm3
  NReal CV_USD_MWh = 0.0;
  bool puedeGenerar = false;
  NReal QMaxVert = 0.0, QTurbMax = 0.0;  // m3/s
  NReal VQ = 0.0, VQporHora = 0.0;       // Hm3, Hm3/h
  bool hayQmin = false;
  NReal QErogado = 0.0, QErogado_IterAnterior = 0.0;
  NReal QTurbinado = 0.0, QVertido = 0.0;
  NReal VTurbinado = 0.0, VErogado = 0.0, Vertimiento = 0.0;  // Hm3
  NReal E = 0.0;                                              // MWh
  TDAofNReal QErogadoFalla;                                   // m3/s, per poste
  NReal Dual_RestriccionDinamica_USDxHm3 = 0.0;
  NReal QAportesP = 0.0, QFiltracion = 0.0, QEvaporacion = 0.0;  // m3/s
  NReal VAportePropio = 0.0, VPerdidas = 0.0;                    // Hm3
  NReal Vs_SinErogado = 0.0, hs_SinErogado = 0.0;
  int32_t ixr = -1;    // state variable; -1 without one
  int32_t iauxr = -1;  // the globals' per-point real
  int32_t iBorneAportes = -1;
  int32_t kV = 0, kF = 0, kX = 0;       // first spill, first deficit and final-volume columns
  int32_t iresQmin = 0, iresFalla = 0;  // 0 when the rows are not taken
  // The next row along the volume over the pass's reach, and each segment's
  // price (USD/Hm3); refreshed in every pass by PrepararPaso.
  TTramosCF tramos;
  TDAofNReal precioTramo;
  int32_t kT = 0, nT = 0;  // first segment column and count; nT = 0 with the manual value
  int32_t nTColumnas = 0;  // segment columns taken: the most the grid can give
  int32_t iresTramos = 0;  // 0 without segments

  THidroConEmbalse() = default;
  // A plant made in code; its card list (empty when null) and an empty
  // forcing list.
  THidroConEmbalse(int32_t capa, std::string nombre, const TFecha& nacimiento, const TFecha& muerte,
                   std::unique_ptr<TFichasLPD> lpdUnidades, TNodo* nodo, std::unique_ptr<TFichasLPD> lpd,
                   TFuenteAleatoria* fuenteDeAportes, std::string nombreBorne, NReal hIni, int32_t NDisc);
  ~THidroConEmbalse() override;

  void Rec(TCosa_RecLnk& r) override;
  void BeforeRead(int32_t version, int32_t idHilo) override;
  void AfterRead(int32_t version, int32_t idHilo) override;
  std::string InfoAdicional() const override;
  std::string DescClase() const override;
  std::string ClaseDeFicha() const override { return "TFichaHidroConEmbalse"; }
  void RegistrarFunciones(TEvaluadorExpresionesSimples& lista) override;
  void PublicarVariables() override;
  void cambioFichaPD() override;
  void PrepararMemoria(TCatalogo* catalogo, TGlobs* globs) override;
  void PrepararFichas(TCatalogo* catalogo) override;
  NReal PotenciaFirme() const override;
  NReal FactorDisponibilidad(int32_t k) const override;
  NReal TiempoDeReparacionHoras(int32_t k) const override;
  NReal CotaActual() const override { return h; }
  NReal CotaDeDescarga() const override;
  TGeneradorHidraulico* CentralLagoDescarga() const override;
  bool QTminPorPoste() const override;

  // --- State --------------------------------------------------------------
  void DimensionarEstado(int32_t& nCont, int32_t& nDisc, int32_t& nAuxR, int32_t& nAuxI) override;
  void RegistrarVariablesDeEstado(TAdminEstados& adminEstados) override;
  void PosicionarseEnEstrellita() override;
  void ExportarEstado(bool finDelPaso) override;
  void EvolucionarEstado() override;
  void EscribirEstadoFinCronica(std::ostream& f) override;

  // --- Step ---------------------------------------------------------------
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
  // The "CE_" function: MWh/m3 at volume v with every installed unit at
  // full flow.
  NReal coeficienteEnergetico(NReal v) const;

  // --- Pieces of the step, exposed for the pumped-storage plant -----------
  // The inflow and losses of the step (ExportarEstado at the end of it).
  void calcularAportesYPerdidas();
  // The water value of the step (first pass): the manual price, or the
  // price of the segment holding Vs_SinErogado.
  void calcularValorDelAgua();
  // A value of the water (USD/Hm3, already discounted) through the
  // level-target controls and the floor.
  NReal precioDelAgua(NReal valor) const;
  // The segments of the pass and their prices (none with the manual value).
  void prepararTramos();
  // The lowest volume the pass can release down to (at least Vmin) and the
  // highest it can end at (+infinity when upstream plants may bring water).
  NReal volumenMinimoAlcanzable() const;
  virtual NReal volumenMaximoAlcanzable() const;
  // Mean flood-control release (m3/s) of the step started at volume x, in
  // 1000 sub-steps that never drain below Vini.
  NReal caudalControlCrecidaPorCota(NReal x) const;
  // Hm3 above the threshold level of flood control by level and inflow.
  NReal volumenControlCrecidaPorCotaYAportes() const;

  int32_t nColumnasVertimiento() const;
  const TFichaHidroConEmbalse& ficha(const char* operacion) const;

 protected:
  // The level taken from fuenteCota when the card says so, else h.
  NReal cotaParaSalto() const;
  // Refuses a forcing card in force that fixes the power without a value.
  void verificarForzamiento(const char* operacion) const;
  std::string enFicha(const TFichaLPD& f) const;

 private:
  bool hayFilaEmax_ = false;
  NReal umbralCrecidaPorPaso_ = 0.0;  // Hm3: a step's share of one Hm3 a week
  NReal QCrecidaDelPaso_ = 0.0;       // m3/s: the sub-step release of the step's first pass
  TPoliR curvaW_{2};                  // Hm3 of a level, least squares
  TPoliR curvaQEc_{2};                // flood release of a volume
  TPoliR curvaUmbral_{2};             // threshold level of an inflow
  // The points each fit was last made from: a chronicle's start activates
  // the card again, and the same points keep their fit (nothing allocated).
  struct TPuntosAjustados {
    TDAofNReal x, y;
    bool hecho = false, valido = false;
  };
  TPuntosAjustados puntosW_, puntosUmbral_;
  NReal cteCota_ = 0.0;   // a / (2 b)
  NReal cteCota2_ = 0.0;  // (a / (2 b))^2
};

namespace uhidroconembalse {
// Registers TFichaHidroConEmbalse and THidroConEmbalse.
void registrarClases();
void finalizarClases();
}  // namespace uhidroconembalse

}  // namespace zelbar
