/*
 * Models a hydro plant with a lake inside a step problem solved in repeated passes. A card change
 * turns the level-volume table into a parabola or straight line used by the level, volume and area
 * conversions. Inflow and losses give Vs_SinErogado; PrepararPaso derives head, limits and water
 * price; the columns and rows are then numbered, filled and bounded, and LeerResultados recovers
 * flows and the final volume Xs. These stages share indices and flags such as puedeGenerar, so
 * their order matters. EvolucionarEstado finally makes Xs the next starting volume X.
 */
#include "actors/hidroconembalse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "actors/evaporacion.h"
#include "actors/nodos.h"
#include "model/carpetas.h"
#include "model/globs.h"
#include "numerics/errores.h"
#include "numerics/evaluadorexpresiones.h"
#include "numerics/formatos.h"
#include "numerics/problemalineal.h"
#include "sources/fuentesaleatorias.h"
#include "statespace/estados.h"

namespace zelbar {

namespace {

// Hm3 per m3.
constexpr NReal kHm3 = 1e6;
// Heads below this are taken as this, so ce and the water value per MWh
// stay finite.
constexpr NReal kSaltoMinimo = 0.1;
// A quadratic term this small leaves the straight level-volume line.
constexpr NReal kA2Lineal = 1e-5;
// Water values are never below this (USD/Hm3).
constexpr NReal kValorAguaMinimo = 0.01;
// Number of equal slices into which caudalControlCrecida cuts the step; a 168 h step gives slices
// of 604.8 s.
constexpr int32_t kSubpasosCrecida = 1000;

std::string num(NReal x) { return FloatToStrF(x, TFloatFormat::ffGeneral, 10, 0); }

// A quadratic through the samples, when at least three abscissas differ:
// the normal equations of fewer are singular, which rounding may hide from
// the solver.
bool ajustarCuadratica(TPoliR& p, const TDAofNReal& x, const TDAofNReal& y) {
  if (x.size() != y.size()) return false;
  int32_t distintos = 0;
  for (size_t i = 0; i < x.size() && distintos < 3; ++i) {
    bool nuevo = std::isfinite(x[i]);
    // Two abscissas count as one when they differ by at most 1e-9 of their size, or 1e-9 outright
    // for sizes below 1. Levels 100 and 100.00000005 are the same point; 100 and 100.001 are two.
    // A non-finite abscissa is not counted.
    for (size_t k = 0; k < i && nuevo; ++k) nuevo = std::fabs(x[i] - x[k]) > 1e-9 * std::max(1.0, std::fabs(x[i]));
    if (nuevo) ++distintos;
  }
  if (distintos < 3 || !p.ajustarMinimosCuadrados(2, x, y)) return false;
  for (int32_t i = 0; i <= 2; ++i)
    if (!std::isfinite(p.a[static_cast<size_t>(i)])) return false;
  return true;
}
std::string fijo(NReal x) { return FloatToStrF(x, TFloatFormat::ffFixed, 10, 3); }

// ajustarCuadratica, or what it gave for the same points last time.
template <class TPuntos>
bool ajustarCuadraticaSiCambio(TPoliR& p, TPuntos& hechos, const TDAofNReal& x, const TDAofNReal& y) {
  // The comparison is bit for bit, and a refused fit is remembered just like a good one. The
  // coefficients are not kept in hechos: p itself must still hold the last fit, so each curve
  // needs its own record and the record must be cleared whenever the curve is replaced.
  if (hechos.hecho && mismosBits(x, hechos.x) && mismosBits(y, hechos.y)) return hechos.valido;
  hechos.valido = ajustarCuadratica(p, x, y);
  hechos.x.assign(x.begin(), x.end());
  hechos.y.assign(y.begin(), y.end());
  hechos.hecho = true;
  return hechos.valido;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFichaHidroConEmbalse

TFichaHidroConEmbalse::TFichaHidroConEmbalse(int32_t capa_, const TFecha& fecha_)
    : TFichaLPD(capa_, fecha_, nullptr),
      centralesAguasArriba(std::make_unique<TListaCentralesAguasArriba>(capa_, "centralesAguasArriba")) {}

TFichaHidroConEmbalse::~TFichaHidroConEmbalse() = default;

void TFichaHidroConEmbalse::Rec(TCosa_RecLnk& r) {
  TFichaLPD::Rec(r);
  // One declaration per key over every version that reads it (see the
  // header); the bands of old files fall where those files hold the keys.
  r.addCampoDef("hmin", hmin, 0, 0, "0.0");
  r.addCampoDef("hmax", hmax, 0, 0, "0.0");
  // Values that only old files carry go to aux instead of the card's own fields; AfterRead
  // converts them and then empties aux.
  r.addCampoDef("Vmax", aux.Vmax, 0, 28, "0.0");
  r.addCampoDef("Vhmed", aux.Vhmed, 0, 28, "0.0");
  r.addCampoDef("PuntosCotaVolumen_h", PuntosCotaVolumen_h, 28, 0, "[0| ]");
  r.addCampoDef("PuntosCotaVolumen_V", PuntosCotaVolumen_V, 28, 0, "[0| ]");
  r.addCampoDef("AreaCuenca_ha", AreaCuenca_ha, 104, 0, "0.0");
  r.addCampoDef("hDescarga", hDescarga, 0, 0, "0.0");
  r.addCampoDef("caQE", caQE, 0, 0, "0.0");
  r.addCampoDef("cbQE", cbQE, 0, 0, "0.0");
  r.addCampoDef("ren", ren, 0, 0, "0.0");
  r.addCampoDef("Pmax_Gen", Pmax_Gen, 0, 0, "0.0");
  r.addCampoDef("Qmax_Turb", Qmax_Turb, 0, 0, "0.0");
  r.addCampoDef("fDispo", fDispo, 0, 0, "0.0");
  r.addCampoDef("tRepHoras", tRepHoras, 14, 0, "0.0");
  r.addCampoDef("filtracion_Ca", filtracion_Ca, 0, 0, "0.0");
  r.addCampoDef("filtracion_Cb", filtracion_Cb, 0, 0, "0.0");
  r.addCampoDef("QaMuySeco", QaMuySeco, 0, 0, "0.0");
  r.addCampoDef("cotaMV0", cotaMV0, 0, 0, "0.0");
  r.addCampoDef("cotaMV1", cotaMV1, 0, 0, "0.0");
  r.addCampoDef("QMV1", QMV1, 0, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaAPleno", QE_ControlDeCrecidaAPleno, 84, 0, "0.0");
  r.addCampoDef("central_lagoDescarga", central_lagoDescarga, 0, 0, "");
  r.addCampoDef("centralesAguasArriba", centralesAguasArriba, 0, 0, "");
  r.addCampoDef("HayRestriccionEmaxPasoDeTiempo", HayRestriccionEmaxPasoDeTiempo, 0, 0, "F");
  r.addCampoDef("EmaxPasoDeTiempo", EmaxPasoDeTiempo, 0, 0, "0.0");
  r.addCampoDef("HayRestriccionQTmin", HayRestriccionQTmin, 0, 0, "F");
  r.addCampoDef("QTmin", QTmin, 0, 0, "0.0");
  r.addCampoDef("PuntosControlCrecidaPorCotaYAportes_h", PuntosControlCrecidaPorCotaYAportes_h, 120, 0, "[0| ]");
  r.addCampoDef("PuntosControlCrecidaPorCotaYAportes_QA", PuntosControlCrecidaPorCotaYAportes_QA, 120, 0, "[0| ]");
  r.addCampoDef("flg_ControlCrecidaPOrCotaYAportes", flg_ControlCrecidaPOrCotaYAportes, 120, 0, "F");
  r.addCampoDef("ImponerQminPorPoste", ImponerQminPorPoste, 17, 0, "F");
  r.addCampoDef("hObjetivo", hObjetivo, 0, 0, "0.0");
  r.addCampoDef("cva_delta", cva_delta, 0, 0, "0.0");
  r.addCampoDef("flg_controlCotaObjetivoInferior", aux.flg_controlCotaObjetivoInferior, 0, 129, "F");
  r.addCampoDef("flg_controlCotaObjetivoSuperior", aux.flg_controlCotaObjetivoSuperior, 0, 129, "F");
  r.addCampoDef("flg_controlCotaObjetivoInferior_sim", flg_controlCotaObjetivoInferior_sim, 129, 0, "F");
  r.addCampoDef("flg_controlCotaObjetivoSuperior_sim", flg_controlCotaObjetivoSuperior_sim, 129, 0, "F");
  r.addCampoDef("flg_controlCotaObjetivoInferior_opt", flg_controlCotaObjetivoInferior_opt, 129, 0, "F");
  r.addCampoDef("flg_controlCotaObjetivoSuperior_opt", flg_controlCotaObjetivoSuperior_opt, 129, 0, "F");
  r.addCampoDef("flg_ValorAguaExacto_hObjetivo", flg_ValorAguaExacto_hObjetivo, 131, 0, "F");
  r.addCampoDef("flg_ControlCondicional", flg_ControlCondicional, 158, 0, "F");
  r.addCampoDef("cv_USD_MWh_ValorizadoManual", cv_USD_MWh_ValorizadoManual, 0, 0, "0.0");
  r.addCampoDef("tomarCotaDeLaFuente", tomarCotaDeLaFuente, 0, 0, "F");
  r.addCampoDef("fuenteCota", fuenteCota, 0, 0, "");
  r.addCampoDef("borneCota", borneCota, 0, 0, "");
  r.addCampoDef("cotaActivacionControlCrecida", aux.cotaActivacionControlCrecida, 26, 29, "0.0");
  r.addCampoDef("penalidadControlCrecida", aux.penalidadControlCrecida, 26, 29, "0.0");
  r.addCampoDef("cotaControlCrecida_Inicio", cotaControlCrecida_Inicio, 29, 0, "0.0");
  r.addCampoDef("cotaControlCrecida_Pleno", cotaControlCrecida_Pleno, 29, 0, "0.0");
  r.addCampoDef("saltoMinimoOperativo", saltoMinimoOperativo, 30, 0, "0.0");
  r.addCampoDef("flg_CalcularEvaporacionDelLago", flg_CalcularEvaporacionDelLago, 83, 0, "F");
  r.addCampoDef("flg_CalcularFiltracionDelLago", flg_CalcularFiltracionDelLago, 83, 0, "F");
  r.addCampoDef("PagoPorDisponibilidad_USD_MWh", PagoPorDisponibilidad_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("PagoPorEnergia_USD_MWh", PagoPorEnergia_USD_MWh, 98, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaInicio", QE_ControlDeCrecidaInicio, 137, 0, "0.0");
  r.addCampoDef("QE_ControlDeCrecidaMedio", QE_ControlDeCrecidaMedio, 137, 0, "0.0");
  r.addCampoDef("cotaControlCrecida_Medio", cotaControlCrecida_Medio, 137, 0, "0.0");
  r.addCampoDef("flg_ControlCrecidaPorCota", flg_ControlCrecidaPorCota, 137, 0, "F");
  r.addCampoDef("QErogadoMin_Falla", QErogadoMin_Falla, 144, 0, "0.0");
  r.addCampoDef("flg_ErogadoMin_Falla", flg_ErogadoMin_Falla, 144, 0, "F");
  r.addCampoDef("cv_USD_hm3_falla_ErogadoMin", cv_USD_hm3_falla_ErogadoMin, 144, 0, "0.0");
  r.addCampoDef("Porcentaje_Filtrado", Porcentaje_Filtrado, 156, 0, "0.0");
  r.addCampoDef("flg_Aplica_cv_Spot_Acordado", flg_Aplica_cv_Spot_Acordado, 162, 0, "F");
  r.addCampoDef("cv_Spot_acordado", cv_Spot_acordado, 162, 0, "0.0");
  r.addCampoDef("P_forzada", P_forzada, 163, 0, "0.0");
}

void TFichaHidroConEmbalse::BeforeRead(int32_t version, int32_t idHilo) {
  TFichaLPD::BeforeRead(version, idHilo);
  // Clears what an earlier read may have left, so that AfterRead converts only values of the file
  // being read.
  aux = TFichaHidroConEmbalse_auxRec{};
  AreaCuenca_ha = 0.0;
}

// Level at which the lake holds the mean of the volumes at hInicio and hPleno, found by fitting
// volume against level and inverting the fit. When the points admit no fit or the inversion fails,
// the plain mean of the two levels is returned.
NReal cotaMediaControlCrecida(const TDAofNReal& h, const TDAofNReal& V, NReal hInicio, NReal hPleno) {
  const NReal media = 0.5 * (hInicio + hPleno);
  TPoliR W(2);
  if (!ajustarCuadratica(W, h, V)) return media;
  const NReal w1 = W.a[1], w2 = W.a[2];
  // Half-way volume measured from the constant term, so the level solves w2 x^2 + w1 x = d. If
  // W(h) = h^2 and the levels are 3 and 4, d is 12.5 and the level 3.536, a little above the mean
  // 3.5.
  const NReal d = 0.5 * (W.evaluar(hInicio) + W.evaluar(hPleno)) - W.a[0];
  NReal x;
  if (w2 == 0.0) {
    x = w1 != 0.0 ? d / w1 : media;
  } else {
    // The root on the rising side of W, in the form that does not cancel.
    const NReal s = std::sqrt(std::max(w1 * w1 + 4.0 * w2 * d, 0.0));
    x = w1 >= 0.0 ? 2.0 * d / (w1 + s) : (s - w1) / (2.0 * w2);
  }
  // A flat or degenerate fit can end in 0 / 0, for instance when w1 and s are both zero; the NaN
  // is replaced by the mean here.
  return std::isfinite(x) ? x : media;
}

// Fills the fields an older file lacks, from the oldest format to the newest. The order matters:
// the middle flood level computed further down needs the level-volume table, the start and full
// levels and the full flow, which earlier blocks may have just supplied.
void TFichaHidroConEmbalse::AfterRead(int32_t version, int32_t idHilo) {
  TFichaLPD::AfterRead(version, idHilo);
  // CargarAportesDeCentralesAguasArriba dereferences this list without a test, so a file that
  // gives none still gets an empty one.
  if (!centralesAguasArriba)
    centralesAguasArriba = std::make_unique<TListaCentralesAguasArriba>(capa, "centralesAguasArriba");
  if (version < 28) {
    // Three points rebuild the table: nothing stored at hmin, Vhmed half way up and Vmax at hmax.
    // Volumes from such files therefore count from hmin.
    PuntosCotaVolumen_h = {hmin, 0.5 * (hmin + hmax), hmax};
    PuntosCotaVolumen_V = {0.0, aux.Vhmed, aux.Vmax};
  }
  if (version < 29) {
    cotaControlCrecida_Inicio = hmax;
    cotaControlCrecida_Pleno = hmax + 2.0;
  }
  if (version < 30) saltoMinimoOperativo = 0.1;
  if (version < 83) {
    flg_CalcularEvaporacionDelLago = true;
    flg_CalcularFiltracionDelLago = true;
  }
  if (version < 85) QE_ControlDeCrecidaAPleno = QMV1;
  if (version < 98) {
    PagoPorDisponibilidad_USD_MWh = 0.0;
    PagoPorEnergia_USD_MWh = 0.0;
  }
  if (version < 129) {
    flg_controlCotaObjetivoInferior_sim = aux.flg_controlCotaObjetivoInferior;
    flg_controlCotaObjetivoSuperior_sim = aux.flg_controlCotaObjetivoSuperior;
    flg_controlCotaObjetivoInferior_opt = false;
    flg_controlCotaObjetivoSuperior_opt = false;
  }
  if (version < 131) flg_ValorAguaExacto_hObjetivo = false;
  if (version < 138) {
    flg_ControlCrecidaPorCota = true;
    QE_ControlDeCrecidaInicio = 0.0;
    QE_ControlDeCrecidaMedio = QE_ControlDeCrecidaAPleno / 2.0;
    cotaControlCrecida_Medio = cotaMediaControlCrecida(PuntosCotaVolumen_h, PuntosCotaVolumen_V,
                                                       cotaControlCrecida_Inicio, cotaControlCrecida_Pleno);
  }
  if (version < 144) {
    flg_ErogadoMin_Falla = false;
    QErogadoMin_Falla = 0.0;
    cv_USD_hm3_falla_ErogadoMin = 0.0;
  }
  if (version < 156) Porcentaje_Filtrado = 0.0;
  if (version < 158) flg_ControlCondicional = false;
  aux = TFichaHidroConEmbalse_auxRec{};
}

std::string TFichaHidroConEmbalse::InfoAdicional() const {
  return "PMáxGen= " + num(Pmax_Gen) + " MW, " + "QMáxTurb= " + num(Qmax_Turb) + " Hm^3/s, " + "ren= " + num(ren) +
         " p.u., " + "fDisp= " + num(fDispo) + " p.u., " + "tRep= " + num(tRepHoras) + "h, " + "hMín= " + num(hmin) +
         " m, " + "hMáx= " + num(hmax) + " m, " + "hDescarga= " + num(hDescarga) + "m, " +
         "Vmáx= " + num(PuntosCotaVolumen_V.empty() ? 0.0 : PuntosCotaVolumen_V.back()) + " m^3";
}

// ---------------------------------------------------------------------------
// THidroConEmbalse: persistence

THidroConEmbalse::THidroConEmbalse(int32_t capa_, std::string nombre_, const TFecha& nacimiento_, const TFecha& muerte_,
                                   std::unique_ptr<TFichasLPD> lpdUnidades_, TNodo* nodo_,
                                   std::unique_ptr<TFichasLPD> lpd_, TFuenteAleatoria* fuenteDeAportes_,
                                   std::string nombreBorne_, NReal hIni_, int32_t NDisc_)
    : TGeneradorHidraulico(capa_, std::move(nombre_), nacimiento_, muerte_, std::move(lpdUnidades_), nodo_, 0.0, true,
                           false, false),
      hIni(hIni_),
      NDisc(NDisc_),
      fuenteDeAportes(fuenteDeAportes_),
      nombreBorne(std::move(nombreBorne_)) {
  lpd = std::move(lpd_);
  if (!lpd) lpd = std::make_unique<TFichasLPD>(capa_, "lpd", this, "TFichaHidroConEmbalse");
  // Set for a list passed in as well as for one created here, so the cards always point back to
  // this plant.
  lpd->propietario = this;
}

THidroConEmbalse::~THidroConEmbalse() = default;

void THidroConEmbalse::Rec(TCosa_RecLnk& r) {
  TGeneradorHidraulico::Rec(r);
  r.addCampoDef("hIni", hIni, 0, 0, "0.0");
  r.addCampoDef("hIniError", hIniError, 133, 0, "0.0");
  r.addCampoDef("aplicarErrorOpt", aplicarErrorOpt, 133, 0, "F");
  r.addCampoDef("aplicarErrorSim", aplicarErrorSim, 133, 0, "F");
  r.addCampoDef("NDisc", NDisc, 0, 0, "0");
  r.addCampoDef("lpd", lpd, 0, 0, "");
  r.addCampoDef("fuenteDeAportes", fuenteDeAportes, 0, 0, "");
  r.addCampoDef("nombreBorne", nombreBorne, 0, 0, "");
  r.addCampoDef("flg_FuenteDeEscurrimientos", flg_FuenteDeEscurrimientos, 104, 0, "F");
  r.addCampoDef("flg_ValorizadoManual", flg_ValorizadoManual, 0, 0, "F");
  r.addCampoDef("flg_nubeseable", flg_nubeseable, 167, 169, "F");
}

void THidroConEmbalse::BeforeRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::BeforeRead(version, idHilo);
  flg_FuenteDeEscurrimientos = false;
  if (version < 133) {
    hIniError = 0.0;
    aplicarErrorOpt = false;
    aplicarErrorSim = false;
  }
}

void THidroConEmbalse::AfterRead(int32_t version, int32_t idHilo) {
  TGeneradorHidraulico::AfterRead(version, idHilo);
  // The pointer refers to a card of the list, which reading has just filled; until a card is in
  // force again, ficha() refuses to answer.
  fichaActiva = nullptr;
  ajustarListaDeFichas();
}

std::string THidroConEmbalse::InfoAdicional() const { return {}; }
std::string THidroConEmbalse::DescClase() const { return "Hidroeléctrica con embalse"; }

void THidroConEmbalse::RegistrarFunciones(TEvaluadorExpresionesSimples& lista) {
  // The function captures this plant, so it must not be called after the plant is destroyed. It
  // also needs an active card and an active unit card, since coeficienteEnergetico reads both.
  lista.agregarFuncionDeUsuario(
      std::make_unique<TFunc_F_F_OfObject>("CE_" + nombre, [this](double v) { return coeficienteEnergetico(v); }));
}

void THidroConEmbalse::PublicarVariables() {
  TGeneradorHidraulico::PublicarVariables();
  PublicarVariableNR("QAportesP", "[m3/s]", 8, 1, QAportesP, true);
  PublicarVariableNR("QTurbinado", "[m3/s]", 8, 1, QTurbinado, true);
  PublicarVariableNR("QVertido", "[m3/s]", 8, 1, QVertido, true);
  PublicarVariableNR("h_real", "[m]", 6, 2, h_real, true);
  PublicarVariableNR("h", "[m]", 6, 2, h, true);
  PublicarVariableNR("ce", "[MWh/m3]", 12, 6, ce, true);
  PublicarVariableNR("dh_RedQE", "[m]", 6, 2, dh_RedQE, true);
  PublicarVariableNR("CV_aguaDec", "[USD/Hm3]", 6, 1, CV_aguaDec, true);
  PublicarVariableNR("CV_aguaInc", "[USD/Hm3]", 6, 1, CV_aguaInc, true);
  PublicarVariableVNR("Dual_QErogadoMin", "[USD/hm3]", 6, 2, Dual_QErogadoMin, true, true);
  PublicarVariableNR("hs_SinErogado", "[m]", 6, 1, hs_SinErogado, true);
  PublicarVariableNR("Vs_SinErogado", "[Hm3]", 6, 1, Vs_SinErogado, true);
  PublicarVariableNR("Dual_RestriccionDinamica_USDxHm3", "[USD/Hm3]", 6, 1, Dual_RestriccionDinamica_USDxHm3, true);
  PublicarVariableNR("CV_USD_MWh", "[USD/MWh]", 6, 1, CV_USD_MWh, true);
  PublicarVariableNR("Vertimiento", "[Hm^3]", 15, 1, Vertimiento, false);
  PublicarVariableNR("Cota", "[m]", 6, 1, h, false);
  PublicarVariableNR("Vol", "[Hm^3]", 15, 1, X, true);
  PublicarVariableNI("NMaqsDisponibles", "-", NMaqsDisponibles, false);
  PublicarVariableNR("QErogado", "[m3/s]", 8, 1, QErogado, false);
  PublicarVariableNR("QEvaporación", "[m3/s]", 8, 1, QEvaporacion, false);
  PublicarVariableNR("QFiltración", "[m3/s]", 8, 1, QFiltracion, false);
  PublicarVariableVNR("QErogadoFalla", "[m3/s]", 6, 2, QErogadoFalla, true, true);
}

// ---------------------------------------------------------------------------
// Cards and geometry

std::string THidroConEmbalse::enFicha(const TFichaLPD& f) const {
  return ClaseNombre() + ", ficha del " + f.fecha.AsStrYMD();
}

// Access point to the active card for the calculations below; operacion names the caller in the
// error raised when no card is in force.
const TFichaHidroConEmbalse& THidroConEmbalse::ficha(const char* operacion) const {
  if (fichaActiva == nullptr) sinFichaEnVigor(operacion);
  return *fichaActiva;
}

// Rebuilds what depends on the card: curves, volumes, energy per metre, geometry, flood control
// and spillway limits. The steps build on each other: volumenDeCota reads Vmin, a, b and
// cuadratico, so it can be called only after the geometry is set. Data that describe no usable
// lake stop the run here, before a step uses them.
void THidroConEmbalse::cambioFichaPD() {
  const TFichaHidroConEmbalse& f = ficha("cambioFichaPD");
  // The context is made only for a refusal: a chronicle's start comes here.
  auto rechazar = [&](const std::string& que) {
    throw std::runtime_error(ClassName() + ".cambioFichaPD: " + enFicha(f) + ": " + que);
  };
  // Written as a negated comparison so that a NaN level is refused too; the efficiency test below
  // works the same way.
  if (!(f.hmax > f.hmin)) rechazar("\"hmax\" = " + num(f.hmax) + " no supera \"hmin\" = " + num(f.hmin));
  if (!(f.ren > 0.0)) rechazar("\"ren\" = " + num(f.ren) + " debe ser positivo");
  if (f.PuntosCotaVolumen_V.size() != f.PuntosCotaVolumen_h.size())
    rechazar("\"PuntosCotaVolumen_V\" tiene " + std::to_string(f.PuntosCotaVolumen_V.size()) +
             " valores y \"PuntosCotaVolumen_h\" tiene " + std::to_string(f.PuntosCotaVolumen_h.size()));
  if (f.PuntosCotaVolumen_h.size() < 3)
    rechazar("\"PuntosCotaVolumen_h\" tiene " + std::to_string(f.PuntosCotaVolumen_h.size()) +
             " puntos y la relación cota-volumen necesita al menos 3");

  // 1. Fits; the threshold curve only where it is used.
  if (f.flg_ControlCrecidaPOrCotaYAportes) {
    const auto& qa = f.PuntosControlCrecidaPorCotaYAportes_QA;
    const auto& hu = f.PuntosControlCrecidaPorCotaYAportes_h;
    if (qa.size() < 3 || hu.size() != qa.size())
      rechazar("\"PuntosControlCrecidaPorCotaYAportes_QA\" tiene " + std::to_string(qa.size()) +
               " valores y \"PuntosControlCrecidaPorCotaYAportes_h\" " + std::to_string(hu.size()) +
               "; el control de crecida por cota y aportes necesita tres puntos");
    // Inflow is the abscissa and level the ordinate: the curve answers which level triggers flood
    // control for a given inflow.
    if (!ajustarCuadraticaSiCambio(curvaUmbral_, puntosUmbral_, qa, hu))
      rechazar("\"PuntosControlCrecidaPorCotaYAportes_QA\" no admite un ajuste cuadrático (aportes repetidos)");
  }
  if (!ajustarCuadraticaSiCambio(curvaW_, puntosW_, f.PuntosCotaVolumen_h, f.PuntosCotaVolumen_V))
    rechazar("\"PuntosCotaVolumen_h\" no admite un ajuste cuadrático (cotas repetidas)");

  // 2. Runoff.
  if (flg_FuenteDeEscurrimientos) factorEscurrimiento = 0.001 * f.AreaCuenca_ha * 100.0 * 100.0 / 2628000.0;

  // 3. The three volumes.
  Vmin = curvaW_.evaluar(f.hmin);
  Vmax = curvaW_.evaluar(f.hmax);
  Vmed = curvaW_.evaluar(0.5 * (f.hmax + f.hmin));

  // 4. Availability, energy per metre of head.
  fijarParametrosDisponibilidad(0, f.fDispo, f.tRepHoras);
  // Energy of one m3 falling one metre, in MWh: ren 0.9 gives 0.9 * 9800 / 3.6e9 = 2.45e-6, so a
  // head of 30 m yields 7.35e-5 MWh/m3.
  coefEnergeticoPorMetro = static_cast<NReal>(static_cast<long double>(f.ren) * 1000.0L * 9.8L / 3.6e9L);
  const NReal dh = f.hmax - f.hmin;

  // 5. The quadratic through the three volumes.
  const NReal A2 = 4.0 * ((Vmax - Vmin) - 2.0 * (Vmed - Vmin));
  // With u running from 0 at hmin to 1 at hmax, the volume above Vmin is A1 u + A2 u^2 / 2. If the
  // lake gains 40 Hm3 up to the middle and 100 up to the top, A2 = 4 * (100 - 80) = 80 and A1 =
  // 100 - 40 = 60.
  const NReal A1 = (Vmax - Vmin) - A2 / 2.0;
  // A table whose middle volume sits half way gives A2 = 0 up to the fit's
  // rounding: that is the straight line, not a shrinking area.
  if (A2 < -kA2Lineal)
    throw std::runtime_error("Revise los datos del embalse(" + nombre + "), el área decrece al aumentar la cota.");
  // A1 is the slope at hmin; a negative one would make the volume fall as the level starts to
  // rise, and a volume would no longer have a single level.
  if (A1 < 0.0)
    throw std::runtime_error("Revise los datos del embalse(" + nombre +
                             "), el volumen parece anularse antes de la cota mínima.");

  // 6. A straight line without slope has no level for any volume.
  if (A2 < kA2Lineal && !(A1 > 0.0))
    rechazar("\"PuntosCotaVolumen_V\" da el mismo volumen a todas las cotas; el embalse no tiene volumen");
  // Returns from the 0 to 1 scale to metres. With A1 = 60, A2 = 80 and dh = 10, a is 6 and b is
  // 0.4, so 5 m above hmin hold (0.4 * 5 + 6) * 5 = 40 Hm3, the middle volume again.
  a = A1 / dh;
  areaEnHmin = A1 * kHm3 / dh;
  cuadratico = !(A2 < kA2Lineal);
  pendienteArea = cuadratico ? A2 * kHm3 / (dh * dh) : 0.0;
  if (cuadratico) {
    b = A2 / (2.0 * dh * dh);
    // Distance from the parabola's vertex up to hmin, kept with its square for cotaDeVolumen: 6 /
    // 0.8 = 7.5 m and 56.25 in the same example.
    cteCota_ = a / (2.0 * b);
    cteCota2_ = cteCota_ * cteCota_;
  } else {
    b = 0.0;
    cteCota_ = cteCota2_ = 0.0;
  }

  // 7. Flood control and spillway.
  Vini = volumenDeCota(f.cotaControlCrecida_Inicio);
  Vpleno = volumenDeCota(f.cotaControlCrecida_Pleno);
  if (f.flg_ControlCrecidaPorCota) {
    // The flood curve is fitted against volumes, not levels, because caudalControlCrecida follows
    // the lake by volume and can then read the flow without converting at each slice.
    const TDAofNReal v{Vini, volumenDeCota(f.cotaControlCrecida_Medio), Vpleno};
    const TDAofNReal q{f.QE_ControlDeCrecidaInicio, f.QE_ControlDeCrecidaMedio, f.QE_ControlDeCrecidaAPleno};
    if (!ajustarCuadratica(curvaQEc_, v, q))
      rechazar(
          "\"cotaControlCrecida_Medio\": las cotas de inicio, medio y pleno del control de crecida no dan una curva "
          "de erogado (cotas repetidas)");
  }
  // Between these two volumes PrepararPaso raises the spillway's capacity linearly from zero to
  // QMV1. The ramp applies only from VMV0 up to below VMV1, so its divisor VMV1 - VMV0 is positive
  // whenever it is used.
  VMV0 = volumenDeCota(f.cotaMV0);
  VMV1 = volumenDeCota(f.cotaMV1);

  // 8.
  fijarCoeficientesDhQE(f.caQE, f.cbQE);
}

// Volume for a level, with no clamping: levels outside hmin and hmax are extrapolated, as flood
// levels above hmax require.
NReal THidroConEmbalse::volumenDeCota(NReal cota) const {
  const NReal x = cota - ficha("volumenDeCota").hmin;
  return cuadratico ? Vmin + (b * x + a) * x : Vmin + a * x;
}

// Inverse of volumenDeCota, by completing the square. With a = 6 and b = 0.4, a volume 40 Hm3
// above Vmin gives sqrt(100 + 56.25) - 7.5 = 5 m above hmin.
NReal THidroConEmbalse::cotaDeVolumen(NReal v) const {
  const NReal hmin = ficha("cotaDeVolumen").hmin;
  const NReal d = v - Vmin;
  // a is positive here, because cambioFichaPD refuses a straight line without slope.
  if (!cuadratico) return d / a + hmin;
  // Below the parabola's vertex there is no level: the vertex's.
  return std::sqrt(std::max(d / b + cteCota2_, 0.0)) + hmin - cteCota_;
}

// Lake surface in m2, the derivative of the volume curve: with a = 6 and b = 0.4 it grows from 6e6
// at hmin to 14e6 ten metres higher.
NReal THidroConEmbalse::areaDeCota(NReal cota) const {
  const NReal x = cota - ficha("areaDeCota").hmin;
  return cuadratico ? (2.0 * b * x + a) * kHm3 : a * kHm3;
}

// Energy per m3 for an arbitrary volume, for use in expressions. The head loss is that of all
// installed units at full flow, so the answer does not depend on the flow of the current pass,
// unlike ce.
NReal THidroConEmbalse::coeficienteEnergetico(NReal v) const {
  const TFichaHidroConEmbalse& f = ficha("CE_");
  const TFichaUnidades& u = fichaUnidadesActiva("CE_");
  const NReal QE = (u.nTipos() > 0 ? u.nUnidades_Instaladas[0] : 0) * f.Qmax_Turb;
  const NReal salto_ = std::max(cotaDeVolumen(v) - CotaDeDescarga() - CalcularDhRedQE(QE), kSaltoMinimo);
  return salto_ * coefEnergeticoPorMetro;
}

// ---------------------------------------------------------------------------
// Preparation

void THidroConEmbalse::PrepararMemoria(TCatalogo* catalogo, TGlobs* globs_) {
  TGeneradorHidraulico::PrepararMemoria(catalogo, globs_);
  if (nodo == nullptr) throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() + " no tiene nodo");
  if (fuenteDeAportes == nullptr)
    throw std::runtime_error(ClassName() + ".PrepararMemoria: " + ClaseNombre() +
                             ", clave \"fuenteDeAportes\": no tiene fuente de aportes");
  // Resolved once, so that each step reads the inflow by index instead of searching for the
  // terminal's name.
  iBorneAportes = resolverBorne(*fuenteDeAportes, nombreBorne, "nombreBorne", "PrepararMemoria");
  const auto n = static_cast<size_t>(globs->NPostes);
  cotaPotenciaPoste.assign(n, 0.0);
  QErogadoFalla.assign(n, 0.0);
  curvaW_ = TPoliR(2);
  curvaQEc_ = TPoliR(2);
  curvaUmbral_ = TPoliR(2);
  // The curves were just replaced by empty ones; without this, an unchanged table would be taken
  // as already fitted and the empty curve would be used.
  puntosW_.hecho = puntosUmbral_.hecho = false;  // the curves start again
  dh_RedQE = 0.0;
  // Least volume, in Hm3, for which flood control by level adds its row: 1 for a 168 h step, 0.143
  // for a 24 h one.
  umbralCrecidaPorPaso_ = globs->horasDelPaso / 168.0;
}

// Checks the cards, tests the initial level, prepares the cards and resolves the terminals of
// their level sources. Limits are checked only for restrictions that are switched on, so an unused
// field may hold anything.
void THidroConEmbalse::PrepararFichas(TCatalogo* catalogo) {
  TGeneradorHidraulico::PrepararFichas(catalogo);
  const TFichasDe<TFichaHidroConEmbalse> fichas(*this);
  fichas.chequear([](const TFichaHidroConEmbalse& f, const TChequeoDatos& c) {
    c.finito("hmin", f.hmin);
    c.finito("hmax", f.hmax);
    c.noNegativo("Pmax_Gen", f.Pmax_Gen);
    c.noNegativo("Qmax_Turb", f.Qmax_Turb);
    c.enRango("fDispo", f.fDispo, 0.0, 1.0);
    c.noNegativo("tRepHoras", f.tRepHoras);
    if (f.HayRestriccionQTmin) c.noNegativo("QTmin", f.QTmin);
    if (f.HayRestriccionEmaxPasoDeTiempo) c.noNegativo("EmaxPasoDeTiempo", f.EmaxPasoDeTiempo);
    return std::string();
  });
  // The lake starts inside the levels of the card in force at the start
  // (the first card when none is yet).
  const double inicio = (globs->estado == CES_OPTIMIZANDO ? globs->fechaIniOpt : globs->fechaIniSim).dt;
  const TFichaHidroConEmbalse *alInicio = nullptr, *primera = nullptr;
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    const TFichaHidroConEmbalse* f = fichas.getItem(i);
    if (!primera || f->fecha.dt < primera->fecha.dt) primera = f;
    // Keeps the latest card that is not after the start, whatever the order of the list: with
    // cards on days 0 and 100 and a start on day 50, the card of day 0 is chosen.
    if (f->fecha.dt <= inicio && (!alInicio || f->fecha.dt > alInicio->fecha.dt)) alInicio = f;
  }
  if (!alInicio) alInicio = primera;
  // (Levels that describe no lake are the card change's to refuse.)
  if (alInicio && alInicio->hmax > alInicio->hmin && !(hIni >= alInicio->hmin && hIni <= alInicio->hmax))
    throw EDatosErroneos(ClassName() + ".PrepararFichas: " + enFicha(*alInicio) +
                         ": la cota inicial \"hIni\" = " + num(hIni) + " está fuera de [\"hmin\", \"hmax\"] = [" +
                         num(alInicio->hmin) + ", " + num(alInicio->hmax) + "]");
  fichas.preparar(catalogo, fichaActiva, nullptr, true);
  for (int32_t i = 0; i < fichas.Count(); ++i) {
    // The index is stored in the card because each card may name its own source. The value -1
    // means there is none, and cotaParaSalto refuses to read with it.
    TFichaHidroConEmbalse* f = fichas.getItem(i);
    if (f->fuenteCota != nullptr)
      f->iBorneCota = resolverBorne(*f->fuenteCota, f->borneCota, "borneCota", "PrepararFichas");
    else if (f->tomarCotaDeLaFuente)
      throw std::runtime_error(ClassName() + ".PrepararFichas: " + enFicha(*f) +
                               ": \"tomarCotaDeLaFuente\" está activo y \"fuenteCota\" no da fuente");
    else
      f->iBorneCota = -1;
  }
}

NReal THidroConEmbalse::PotenciaFirme() const {
  return fichaUnidadesActiva("PotenciaFirme").UnidadesDisponibles(0) * ficha("PotenciaFirme").Pmax_Gen *
         ficha("PotenciaFirme").ren;
}

NReal THidroConEmbalse::FactorDisponibilidad(int32_t) const { return ficha("FactorDisponibilidad").fDispo; }
NReal THidroConEmbalse::TiempoDeReparacionHoras(int32_t) const { return ficha("TiempoDeReparacionHoras").tRepHoras; }

// With a lower lake as outlet, the discharge level follows that lake, so the head here changes as
// the other plant fills or empties.
NReal THidroConEmbalse::CotaDeDescarga() const {
  const TFichaHidroConEmbalse& f = ficha("CotaDeDescarga");
  return f.central_lagoDescarga ? f.central_lagoDescarga->CotaActual() : f.hDescarga;
}

TGeneradorHidraulico* THidroConEmbalse::CentralLagoDescarga() const {
  return ficha("CentralLagoDescarga").central_lagoDescarga;
}

bool THidroConEmbalse::QTminPorPoste() const { return ficha("QTminPorPoste").ImponerQminPorPoste; }

// One spill column per poste when the minimum outflow is imposed poste by poste, otherwise one for
// the whole step. The deficit columns and the outflow rows use the same count, so counting,
// loading, bounds and read-back must all ask this method.
int32_t THidroConEmbalse::nColumnasVertimiento() const { return QTminPorPoste() ? globs->NPostes : 1; }

// Level used for the head: the lake's own, or a value read from a source when the card asks for
// it. The stored volume is not touched, so head and storage can then disagree on purpose.
NReal THidroConEmbalse::cotaParaSalto() const {
  const TFichaHidroConEmbalse& f = ficha("cotaParaSalto");
  if (!f.tomarCotaDeLaFuente) return h;
  if (f.fuenteCota == nullptr || f.iBorneCota < 0)
    throw std::runtime_error(ClassName() + ".cotaParaSalto: " + enFicha(f) +
                             ": el borne \"borneCota\" no está resuelto (faltó PrepararFichas)");
  return f.fuenteCota->bornera[static_cast<size_t>(f.iBorneCota)];
}

// Fixed power is later read as P[0], both in FijarCotas and in the reach calculation, so an empty
// P has to be caught before the step starts.
void THidroConEmbalse::verificarForzamiento(const char* operacion) const {
  if (fichaForzamiento->flg_fijarP && fichaForzamiento->P.empty())
    throw std::runtime_error(ClassName() + "." + operacion + ": " + ClaseNombre() + ", la ficha de forzamiento del " +
                             fichaForzamiento->fecha.AsStrYMD() + " fija la potencia y no da \"P\"");
}

// ---------------------------------------------------------------------------
// State

void THidroConEmbalse::DimensionarEstado(int32_t& nCont, int32_t&, int32_t& nAuxR, int32_t&) {
  // A manually valued plant has no place in the future-cost function, and its index stays at -1.
  // The released flow is kept as an auxiliary value in either case, since the passes start from
  // it.
  if (!flg_ValorizadoManual)
    ixr = nCont++;
  else
    ixr = -1;
  iauxr = nAuxR++;
}

void THidroConEmbalse::RegistrarVariablesDeEstado(TAdminEstados& adminEstados) {
  if (flg_ValorizadoManual) return;
  // Called only for its check: Vmin and Vmax below are meaningful only once a card is in force.
  ficha("RegistrarVariablesDeEstado");
  adminEstados.Registrar_Continua(ixr, NDisc, nombre + "_Vol", "Hm3", Vmin, Vmax);
  adminEstados.Registrar_TransformadaContinua(ixr, nombre + "_Cota", "m", [this](NReal v) { return cotaDeVolumen(v); });
}

// Puts the plant at the grid point being optimized: volume from the future-cost state, level from
// the volume, and the released flow stored for the same point as the first guess. A manually
// valued plant has no grid coordinate and keeps its volume X.
void THidroConEmbalse::PosicionarseEnEstrellita() {
  if (!flg_ValorizadoManual) {
    const TAdminEstados* cf = globs->adminEstados.get();
    if (cf == nullptr || ixr < 0 || static_cast<size_t>(ixr) >= cf->xr.size())
      throw std::runtime_error(ClassName() + ".PosicionarseEnEstrellita: " + ClaseNombre() +
                               " no tiene su variable de estado en la función de costo futuro");
    X = cf->xr[static_cast<size_t>(ixr)];
  }
  h = cotaDeVolumen(X);
  if (aplicarErrorOpt) {
    h += errorCota;
    // The level error is turned back into volume, so that X and h still describe the same lake.
    X = volumenDeCota(h);
  }
  Xs = X;
  QErogado = QErogado_IterAnterior =
      auxiliarEstrella(globs->auxRAnterior, iauxr, globs->kEstrella, "PosicionarseEnEstrellita");
  h_real = cotaParaSalto();
}

// Writes the volume into the future-cost state. At the end of a step it first recomputes inflow
// and losses and exports Vs_SinErogado, the volume before any release; otherwise it exports X.
void THidroConEmbalse::ExportarEstado(bool finDelPaso) {
  if (finDelPaso) calcularAportesYPerdidas();
  if (flg_ValorizadoManual) return;
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr) return;
  if (ixr < 0 || static_cast<size_t>(ixr) >= cf->xr.size())
    throw std::runtime_error(ClassName() + ".ExportarEstado: " + ClaseNombre() +
                             " no tiene su variable de estado en la función de costo futuro");
  cf->xr[static_cast<size_t>(ixr)] = finDelPaso ? Vs_SinErogado : X;
}

void THidroConEmbalse::EvolucionarEstado() {
  // Closes the step: the solved final volume becomes the next start, and the level is recomputed
  // to match it.
  X = Xs;
  h = cotaDeVolumen(X);
}

void THidroConEmbalse::EscribirEstadoFinCronica(std::ostream& f) {
  f << nombre << ".h_Real = " << FloatToStr(h_real) << '\n';
}

// Stores the flow at this grid point, to serve as the starting guess that PosicionarseEnEstrellita
// reads. The accumulating version below builds a weighted sum instead, so it relies on the cell
// having been zeroed and on weights that add up to one for an average.
void THidroConEmbalse::GuardarValorMarginalDelEstado() {
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "GuardarValorMarginalDelEstado") = QErogado;
}

void THidroConEmbalse::AcumularValorMarginalDelEstado(NReal peso) {
  auxiliarEstrella(globs->auxRActual, iauxr, globs->kEstrella, "AcumularValorMarginalDelEstado") += QErogado * peso;
}

void THidroConEmbalse::EscribirOptEstado(std::ostream& f) const {
  f << '\t' << FloatToStrF(cotaDeVolumen(X), TFloatFormat::ffGeneral, 6, 0);
}

void THidroConEmbalse::EscribirOptValor(std::ostream& f) const {
  f << '\t' << FloatToStrF(CV_aguaDec, TFloatFormat::ffGeneral, 6, 0);
}

// ---------------------------------------------------------------------------
// Step

void THidroConEmbalse::InicioCronica() {
  TGeneradorHidraulico::InicioCronica();
  QErogado = QErogado_IterAnterior = VErogado = QVertido = Vertimiento = QTurbinado = VTurbinado = E = 0.0;
  h = hIni;
  h_real = cotaParaSalto();
  // The draw is spread evenly around zero: 0.75 with hIniError 0.4 moves the level by (0.75 - 0.5)
  // * 2 * 0.4 = 0.2 m. The volume is computed afterwards, so it includes the error.
  if (aplicarErrorSim) h += (madreUniforme->sortear() - 0.5) * 2.0 * hIniError;
  X = volumenDeCota(h);
  Xs = X;
}

void THidroConEmbalse::SorteosDelPaso(bool sortear) {
  const TFichaHidroConEmbalse& f = ficha("SorteosDelPaso");
  // Drawn only when optimizing, and applied by PosicionarseEnEstrellita; a simulation takes its
  // error once, in InicioCronica.
  errorCota =
      globs->estado == CES_OPTIMIZANDO && aplicarErrorOpt ? (madreUniforme->sortear() - 0.5) * 2.0 * hIniError : 0.0;
  const bool forzado = forzamientoActivo();
  if (forzado) verificarForzamiento("SorteosDelPaso");
  const TUnidadesDelPaso u = unidadesDelPaso(sortear, forzado, f.Pmax_Gen, f.Qmax_Turb, f.fDispo);
  NMaqsDisponibles = u.n;
  potenciaPorUnidad = u.potencia;
  caudalPorUnidad = u.caudal;
}

// Turns the source's inflow and the lake's losses into the volume available before any release. It
// relies on h_real, from which filtration and the evaporating area are taken, so the head level
// must be set beforehand.
void THidroConEmbalse::calcularAportesYPerdidas() {
  const TFichaHidroConEmbalse& f = ficha("calcularAportesYPerdidas");
  const NReal S = globs->segundosDelPaso;
  QAportesP = fuenteDeAportes->bornera[static_cast<size_t>(iBorneAportes)];
  if (flg_FuenteDeEscurrimientos) QAportesP *= factorEscurrimiento;
  // A negative inflow from the source counts as none.
  if (QAportesP < 0.0) QAportesP = 0.0;
  QFiltracion = f.flg_CalcularFiltracionDelLago ? f.filtracion_Ca + f.filtracion_Cb * (h_real - f.hmin) : 0.0;
  QEvaporacion = f.flg_CalcularEvaporacionDelLago
                     ? evaporacionDelLago(globs->FechaInicioDelPaso.mes(), QAportesP, f.QaMuySeco) * areaDeCota(h_real)
                     : 0.0;
  VAportePropio = S * QAportesP / kHm3;
  VPerdidas = S * (QFiltracion + QEvaporacion) / kHm3;
  // Losses can drain at most what the lake holds above Vmin, less a hair, and can never add water.
  // For scale, 10 m3/s during 604800 s is 6.048 Hm3. The inflow is left out of this limit.
  VPerdidas = std::max(std::min(VPerdidas, X - Vmin - 1e-5), 0.0);
  Vs_SinErogado = std::max(X + VAportePropio - VPerdidas, Vmin);
  hs_SinErogado = cotaDeVolumen(Vs_SinErogado);
}

// Adjusts a water value to steer the level towards hObjetivo: dearer below the target, so water is
// kept, and cheaper above it. With v = 5000 and cva_delta = 1000, a level below the target gives
// 6000; in exact mode it gives 1000, or the larger of the two, 5000, when conditional. Above the
// target the results are 4000, 1000 and the smaller, 1000.
NReal THidroConEmbalse::precioDelAgua(NReal v) const {
  const TFichaHidroConEmbalse& f = ficha("precioDelAgua");
  const bool optimizando = globs->estado == CES_OPTIMIZANDO, simulando = globs->estado == CES_SIMULANDO;
  if (((optimizando && f.flg_controlCotaObjetivoInferior_opt) ||
       (simulando && f.flg_controlCotaObjetivoInferior_sim)) &&
      f.hObjetivo > h) {
    if (!f.flg_ValorAguaExacto_hObjetivo)
      v += f.cva_delta;
    else if (f.flg_ControlCondicional)
      v = std::max(v, f.cva_delta);
    else
      v = f.cva_delta;
  }
  if (((optimizando && f.flg_controlCotaObjetivoSuperior_opt) ||
       (simulando && f.flg_controlCotaObjetivoSuperior_sim)) &&
      f.hObjetivo < h) {
    if (!f.flg_ValorAguaExacto_hObjetivo)
      v -= f.cva_delta;
    else if (f.flg_ControlCondicional)
      v = std::min(v, f.cva_delta);
    else
      v = f.cva_delta;
  }
  // The floor keeps water from being free or worth less than nothing, even when the delta exceeds
  // the price.
  return std::max(v, kValorAguaMinimo);
}

void THidroConEmbalse::calcularValorDelAgua() {
  if (flg_ValorizadoManual) {
    CV_aguaInc = CV_aguaDec =
        precioDelAgua(ficha("calcularValorDelAgua").cv_USD_MWh_ValorizadoManual * globs->fActPaso);
    return;
  }
  prepararTramos();
  // Before the solution exists, the price is that of the segment holding Vs_SinErogado;
  // LeerResultados replaces it with the segment of the final volume.
  CV_aguaInc = CV_aguaDec = precioTramo[static_cast<size_t>(tramos.tramoDe(Vs_SinErogado))];
}

// Lowest final volume this pass's bounds allow: the start less full spill and full generation in
// all postes. With Vs_SinErogado 100, a spill of 10 m3/s over 168 h takes 6.05 and 20 MW at ce
// 7.35e-5 take 3360 / 73.5 = 45.7, leaving 48.2 Hm3. It needs QMaxVert, ce and the power caps of
// the current pass.
NReal THidroConEmbalse::volumenMinimoAlcanzable() const {
  const NReal S = globs->segundosDelPaso;
  NReal liberable = S * QMaxVert / kHm3;
  if (puedeGenerar) {
    const TFichaForzamientos* fz = forzamientoActivo() ? fichaForzamiento : nullptr;
    const NReal mu = 1.0 / (kHm3 * ce);
    for (int32_t j = 0; j < globs->NPostes; ++j) {
      // The power column's upper bound, as FijarCotas sets it.
      const NReal tope = fz && fz->flg_fijarP     ? fz->P[0]
                         : fz && fz->activar_Pmax ? fz->P_max
                                                  : cotaPotenciaPoste[static_cast<size_t>(j)];
      liberable += std::max(tope, 0.0) * globs->durpos[static_cast<size_t>(j)] * mu;
    }
  }
  // A hair below, so that rounding never makes the lowest end unreachable.
  const NReal v = Vs_SinErogado - liberable - 1e-9 * (1.0 + std::fabs(Vs_SinErogado) + liberable);
  return std::max(v, Vmin);
}

// Highest final volume to be priced. Upstream releases enter the balance as columns and are not
// part of Vs_SinErogado, so with upstream plants the reach has no limit; otherwise the lake cannot
// end above its volume before release.
NReal THidroConEmbalse::volumenMaximoAlcanzable() const {
  const TFichaHidroConEmbalse& f = ficha("volumenMaximoAlcanzable");
  if (f.centralesAguasArriba && f.centralesAguasArriba->Count() > 0) return std::numeric_limits<NReal>::infinity();
  // A forcing that fixes or bounds the power below zero would store water.
  if (puedeGenerar && forzamientoActivo()) {
    const TFichaForzamientos& fz = *fichaForzamiento;
    if ((fz.flg_fijarP && fz.P[0] < 0.0) || (fz.activar_Pmin && fz.P_min < 0.0))
      return std::numeric_limits<NReal>::infinity();
  }
  return Vs_SinErogado;
}

// Splits the reachable range of final volumes into segments, each with its own water price, taken
// from the future-cost function at the end of the step. It must run after the pass's limits are
// known and before the columns are counted.
void THidroConEmbalse::prepararTramos() {
  nT = nTColumnas = 0;
  if (flg_ValorizadoManual) return;
  TAdminEstados* cf = globs->adminEstados.get();
  if (cf == nullptr)
    throw std::runtime_error(ClassName() + ".PrepararPaso: " + ClaseNombre() +
                             " valoriza el agua con la función de costo futuro y la sala no tiene una");
  const NReal desde = volumenMinimoAlcanzable();
  // At least a sliver, so that a step that can neither release nor gain
  // still has the price of where it stands.
  const NReal hasta = std::max(volumenMaximoAlcanzable(), desde + 1e-6 * (1.0 + std::fabs(desde)));
  cf->TramosCF_Continua(ixr, globs->kPasoCF + 1, desde, hasta, tramos);
  // Grows but never shrinks, so entries past nT may be stale; loops must stop at nT.
  if (precioTramo.size() < tramos.ancho.size()) precioTramo.resize(tramos.ancho.size());
  // Future cost falls as stored water rises, so the slope is negated to give a positive value per
  // Hm3, then adjusted for the target level.
  for (int32_t t = 0; t < tramos.n; ++t)
    precioTramo[static_cast<size_t>(t)] = precioDelAgua(-tramos.pendiente[static_cast<size_t>(t)] * globs->fActPaso);
  nT = tramos.n;
  // As many columns as the grid can give segments, whatever this pass's
  // reach: the step problem keeps its size from pass to pass and star to
  // star, so the room's solver is never rebuilt. Unused ones stay at 0.
  nTColumnas = std::max(nT, cf->defsContinuas[static_cast<size_t>(ixr)]->NPuntos);
}

// Mean outflow that flood control would give over the step, simulated slice by slice with a
// constant net inflow. Above Vini the curve sets the flow, above Vpleno it is qPleno, and at or
// below Vini nothing is released.
NReal caudalControlCrecida(NReal x, NReal S, NReal qNeto, NReal Vini, NReal Vpleno, NReal qPleno, const TPoliR& curva) {
  const NReal dt = S / kSubpasosCrecida;
  const NReal g = qNeto * dt / kHm3;
  NReal total = 0.0;
  for (int32_t k = 0; k < kSubpasosCrecida; ++k) {
    // The inflow is added before the flow is read, so a lake just under Vini can start releasing
    // within the slice. A net inflow of 1000 m3/s in slices of 604.8 s adds 0.6048 Hm3 each time.
    NReal y = x + g;
    NReal m = 0.0;
    if (y > Vini) {
      const NReal q = y > Vpleno ? qPleno : curva.evaluar(y);
      m = q * dt / kHm3;
      y = x - m + g;
      // Flood control may not draw the lake below its own start level: the excess is given back
      // and the volume rests exactly at Vini.
      if (y < Vini) {
        m -= Vini - y;
        y = Vini;
      }
    }
    total += m;
    x = y;
  }
  return total * kHm3 / S;
}

NReal THidroConEmbalse::caudalControlCrecidaPorCota(NReal x) const {
  const TFichaHidroConEmbalse& f = ficha("caudalControlCrecidaPorCota");
  return caudalControlCrecida(x, globs->segundosDelPaso, QAportesP - QEvaporacion - QFiltracion, Vini, Vpleno,
                              f.QE_ControlDeCrecidaAPleno, curvaQEc_);
}

// Volume to release so that the lake falls from its level before release to the threshold set by
// the inflow; zero when it is not above it. Beyond the first and third points the threshold stays
// at their levels, so the parabola is not extrapolated.
NReal THidroConEmbalse::volumenControlCrecidaPorCotaYAportes() const {
  const TFichaHidroConEmbalse& f = ficha("volumenControlCrecidaPorCotaYAportes");
  const auto& QA = f.PuntosControlCrecidaPorCotaYAportes_QA;
  const auto& hu = f.PuntosControlCrecidaPorCotaYAportes_h;
  const NReal q = 2.0 * QAportesP;
  const NReal umbral = q < QA[0] ? hu[0] : q > QA[2] ? hu[2] : curvaUmbral_.evaluar(q);
  const NReal hs = cotaDeVolumen(Vs_SinErogado);
  if (!(hs > umbral)) return 0.0;
  return std::max(volumenDeCota(hs) - volumenDeCota(umbral), 0.0);
}

// Sets the pass's data from the start of the step and the previous pass's solution. Head depends
// on release and release on head, so cntIterPaso counts passes that bring them together: the first
// uses the starting level, later ones the previous P, Xs and QErogado.
void THidroConEmbalse::PrepararPaso() {
  const TFichaHidroConEmbalse& f = ficha("PrepararPaso");
  const int32_t n = globs->cntIterPaso;
  const int32_t N = globs->NPostes;
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;

  // 1, 2 (the water value once the pass's limits are known, below).
  puedeGenerar = true;
  // An optimization already set h_real when it was placed on the grid point.
  if (n <= 1 && globs->estado == CES_SIMULANDO) h_real = cotaParaSalto();

  // 3. Relaxation towards the flow the pass started from.
  QErogado = 0.7 * QErogado + 0.3 * QErogado_IterAnterior;
  // RequiereNuevaIteracion compares the next solution with this blended value. If the last pass
  // gave 100 and started from 60, both become 0.7 * 100 + 0.3 * 60 = 88, which damps swings
  // between passes.
  QErogado_IterAnterior = QErogado;

  const NReal hDesc = CotaDeDescarga();
  // 4. The volume-weighted mean head over the last pass's volume path.
  if (n > 1 && !f.tomarCotaDeLaFuente) {
    h_real = h;
    const NReal dV = (Xs - X) * kHm3;
    // With hardly any change in volume the division below would blow up; the starting level stands
    // instead.
    if (std::fabs(dV) > 0.01) {
      const NReal d = f.hmin - hDesc, A0 = areaEnHmin, A1 = pendienteArea;
      // Integral of head times lake area from hmin up to x. Divided by the volume change it gives
      // the mean head: with d = 20 m, a constant area of 1e6 m2 and a rise from x = 10 to 12,
      // (312e6 - 250e6) / 2e6 = 31 m, the head half way.
      auto F = [&](NReal x) { return (d * A0 + ((d * A1 + A0) / 2.0 + A1 * x / 3.0) * x) * x; };
      const NReal x0 = h - f.hmin, x1 = cotaDeVolumen(Xs) - f.hmin;
      h_real = hDesc + (F(x1) - F(x0)) / dV;
    }
  }

  // 5, 6. Head at full flow and at the released flow.
  const NReal dhPleno = CalcularDhRedQE(NMaqsDisponibles * caudalPorUnidad);
  // Coefficient with every available unit at full flow, where the head loss is that of the maximum
  // discharge; it serves only to limit the power.
  const NReal cePleno = std::max(h_real - hDesc - dhPleno, kSaltoMinimo) * coefEnergeticoPorMetro;
  dh_RedQE = CalcularDhRedQE(QErogado);
  long double s = static_cast<long double>(h_real) - hDesc - dh_RedQE;
  if (s < kSaltoMinimo) s = kSaltoMinimo;
  salto = static_cast<NReal>(s);
  ce = static_cast<NReal>(s * static_cast<long double>(coefEnergeticoPorMetro));
  // The smaller coefficient limits the power, so the limit does not assume more head than either
  // flow leaves.
  const NReal ceLim = std::min(ce, cePleno);

  // 8 (7 once the segments are known).
  if (std::max(cotaDeVolumen(Vs_SinErogado) - hDesc, kSaltoMinimo) < f.saltoMinimoOperativo) puedeGenerar = false;

  // 9. Spillway.
  if (Vs_SinErogado < VMV0)
    QMaxVert = 0.0;
  else if (Vs_SinErogado < VMV1)
    QMaxVert = (Vs_SinErogado - VMV0) * f.QMV1 / (VMV1 - VMV0);
  else
    QMaxVert = f.QMV1;

  // 10. Available power.
  const NReal limitePorCaudal = caudalPorUnidad * ceLim * 3600.0;
  // Each unit is limited by its water and by its rating. With 150 m3/s at 7.35e-5 MWh/m3 the water
  // allows 150 * 7.35e-5 * 3600 = 39.7 MW, so a 50 MW unit counts as 39.7.
  if (NMaqsDisponibles >= 1) {
    potenciaDisponible = NMaqsDisponibles * std::min(limitePorCaudal, potenciaPorUnidad);
    QTurbMax = potenciaDisponible / (ce * 3600.0);
  } else {
    potenciaDisponible = 0.0;
    QTurbMax = 0.0;
  }
  // Below this the power columns are fixed at zero and the energy row is not created.
  if (potenciaDisponible <= 0.01) puedeGenerar = false;

  // 11. Per-poste caps: later passes move half way towards the last power.
  if (n <= 1) {
    std::fill(cotaPotenciaPoste.begin(), cotaPotenciaPoste.end(), potenciaDisponible);
  } else {
    NReal energia = 0.0;
    for (int32_t j = 0; j < N; ++j) {
      NReal& cap = cotaPotenciaPoste[static_cast<size_t>(j)];
      // A cap of 100 MW after a result of 60 becomes 80, so the power settles over the passes
      // instead of jumping. It can never exceed what this pass's head makes available.
      cap = std::min(potenciaDisponible, (cap + P[static_cast<size_t>(j)]) / 2.0);
      energia += cap * globs->durpos[static_cast<size_t>(j)];
    }
    // Turbine flow is recomputed from the lowered caps, so the minimum-outflow limits below do not
    // ask for water that the bounds no longer let through.
    QTurbMax = energia / (S * ce);
  }

  // 12. 95 % of what turbines and spillway can release.
  const auto M = static_cast<NReal>(static_cast<long double>(S) * (QTurbMax + QMaxVert) * 9.5e-7L);

  // 13. Minimum outflow.
  if (f.HayRestriccionQTmin || f.flg_ControlCrecidaPOrCotaYAportes) {
    // Water that can be drawn above Vmin, with 5 % held back so the minimum-outflow row does not
    // collide with the floor of the final volume.
    VQ = 0.95 * (X - Vmin + VAportePropio - VPerdidas);
    const NReal Qc = f.flg_ControlCrecidaPOrCotaYAportes ? volumenControlCrecidaPorCotaYAportes() * kHm3 / S : 0.0;
    const NReal Qmin = std::max(Qc, f.QTmin);
    // The requirement gives way to what the lake holds and what the plant can pass, which keeps
    // the row feasible when the lake is low. For scale, turbines and spillway passing 100 m3/s
    // over 604800 s give M = 57.5 Hm3.
    VQ = std::min({VQ, S * Qmin / kHm3, 0.95 * M});
    VQporHora = VQ / H;
    hayQmin = VQporHora > 0.01;
  } else {
    VQ = VQporHora = 0.0;
    hayQmin = false;
  }

  // 14. Flood control by level.
  if (Vs_SinErogado > Vini && f.flg_ControlCrecidaPorCota) {
    // The sub-steps depend only on the step's start and its inflow and
    // losses, which the passes do not change: simulated once per step.
    if (n <= 1) QCrecidaDelPaso_ = caudalControlCrecidaPorCota(X);
    const NReal Qf = std::min(QCrecidaDelPaso_, 0.9 * (QTurbMax + QMaxVert));
    const NReal Vf = S * Qf / kHm3;
    // Flood control takes over only when it asks for more than the minimum outflow already does,
    // and hayQmin is then decided again by the flood threshold.
    if (Vf > VQ) {
      VQ = std::min(Vf, M);
      VQporHora = VQ / H;
      hayQmin = VQ > umbralCrecidaPorPaso_;
    }
  }

  // The reach of this pass's bounds; the first pass also prices the water.
  if (n <= 1)
    calcularValorDelAgua();
  else
    prepararTramos();
  CV_USD_MWh = CV_aguaDec / (kHm3 * ce);
}

// Assigns columns and rows by advancing the shared counters. Columns run power, spill, deficit,
// final volume, segments; rows run balance, energy limit, minimum outflow, deficit, segments. The
// loading, bounds, read-back and naming methods all rely on this layout, so a change here must be
// repeated in them. Index 0 marks a block that is absent.
void THidroConEmbalse::ContarVariablesYRestricciones(int32_t& ivar, int32_t&, int32_t& ires) {
  const TFichaHidroConEmbalse& f = ficha("ContarVariablesYRestricciones");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  ivar1 = ivar;
  ivar += N;
  kV = ivar1 + N;
  ivar += nV;
  if (f.flg_ErogadoMin_Falla) {
    kF = kV + nV;
    ivar += nV;
  } else {
    kF = 0;
  }
  kX = ivar;
  ivar += 1;
  kT = nTColumnas > 0 ? ivar : 0;
  ivar += nTColumnas;
  ires1 = ires;
  ires += 1;
  // Stored rather than recomputed, so that loading and naming agree with the rows counted here.
  hayFilaEmax_ = puedeGenerar && f.HayRestriccionEmaxPasoDeTiempo;
  if (hayFilaEmax_) ires += 1;
  iresQmin = hayQmin ? ires : 0;
  if (hayQmin) ires += nV;
  iresFalla = f.flg_ErogadoMin_Falla ? ires : 0;
  if (f.flg_ErogadoMin_Falla) ires += nV;
  iresTramos = nT > 0 ? ires : 0;
  if (nT > 0) ires += 1;
}

// Writes the plant's coefficients. A row means that its sum plus the constant in column nc is at
// least zero, unless it is declared an equality. Row nf is the objective, a gain: stored water
// enters with a plus sign and deficit with a minus.
void THidroConEmbalse::CargarProblema(TEscritorProblema& spx, int32_t) {
  const TFichaHidroConEmbalse& f = ficha("CargarProblema");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const bool porPoste = nV > 1;
  const NReal mu = 1.0 / (kHm3 * ce);
  const NReal S = globs->segundosDelPaso;
  const auto& hj = globs->durpos;

  for (int32_t j = 0; j < N; ++j) spx.setElem(nodo->ires + j, ivar1 + j, 1.0);

  // Water balance.
  for (int32_t j = 0; j < N; ++j) spx.setElem(ires1, ivar1 + j, -hj[static_cast<size_t>(j)] * mu);
  for (int32_t k = 0; k < nV; ++k) spx.setElem(ires1, kV + k, -1.0);
  spx.setElem(ires1, kX, -1.0);
  // Balance in Hm3: volume before release, minus turbined, minus spilled, minus final volume,
  // equals zero. Power becomes volume through h_j * mu; at ce 7.35e-5, 10 MW during 73.5 h use 10
  // Hm3.
  spx.setElem(ires1, spx.nc, Vs_SinErogado);
  spx.set_restriccionIgualdad(ires1);

  if (hayFilaEmax_) {
    const int32_t r = ires1 + 1;
    for (int32_t j = 0; j < N; ++j) spx.setElem(r, ivar1 + j, -hj[static_cast<size_t>(j)]);
    // Reads as EmaxPasoDeTiempo minus the step's energy being at least zero.
    spx.setElem(r, spx.nc, f.EmaxPasoDeTiempo);
  }

  // Released volume (turbined plus spilled) of a minimum-outflow or deficit
  // row: poste j alone, or the whole step.
  auto erogado = [&](int32_t fila, int32_t j) {
    if (porPoste) {
      if (puedeGenerar) spx.setElem(fila, ivar1 + j, hj[static_cast<size_t>(j)] * mu);
      spx.setElem(fila, kV + j, 1.0);
    } else {
      if (puedeGenerar)
        for (int32_t i = 0; i < N; ++i) spx.setElem(fila, ivar1 + i, hj[static_cast<size_t>(i)] * mu);
      spx.setElem(fila, kV, 1.0);
    }
  };
  if (hayQmin) {
    for (int32_t k = 0; k < nV; ++k) {
      const int32_t fila = iresQmin + k;
      erogado(fila, k);
      // Released volume minus the required one must not be negative. Per poste, the requirement is
      // shared out by the poste's hours.
      spx.setElem(fila, spx.nc, porPoste ? -VQporHora * hj[static_cast<size_t>(k)] : -VQ);
    }
  }
  if (f.flg_ErogadoMin_Falla) {
    for (int32_t k = 0; k < nV; ++k) {
      const int32_t fila = iresFalla + k;
      erogado(fila, k);
      // The deficit column makes up for missing release at a price, so a dry lake costs money
      // instead of making the problem infeasible. Its upper bound in FijarCotas equals the whole
      // requirement: 6.048 Hm3 for 10 m3/s over 604800 s.
      spx.setElem(fila, kF + k, 1.0);
      spx.setElem(fila, spx.nc,
                  porPoste ? -f.QErogadoMin_Falla * 3600.0 * hj[static_cast<size_t>(k)] / kHm3
                           : -S * f.QErogadoMin_Falla / kHm3);
      spx.setElem(spx.nf, kF + k, -f.cv_USD_hm3_falla_ErogadoMin);
    }
  }
  if (nT > 0) {
    // The final volume is written as tramos.desde plus the filled part of each segment. Only the
    // segments carry a price, so kX has no objective coefficient of its own in this branch.
    spx.setElem(iresTramos, kX, 1.0);
    for (int32_t t = 0; t < nT; ++t) {
      spx.setElem(iresTramos, kT + t, -1.0);
      spx.setElem(spx.nf, kT + t, precioTramo[static_cast<size_t>(t)]);
    }
    spx.setElem(iresTramos, spx.nc, -tramos.desde);
    spx.set_restriccionIgualdad(iresTramos);
  } else {
    // Without segments, as in manual valuation, all stored water is worth the same single price.
    spx.setElem(spx.nf, kX, CV_aguaDec);
  }
}

void THidroConEmbalse::CargarAportesDeCentralesAguasArriba(TEscritorProblema& spx, int32_t) {
  const TFichaHidroConEmbalse& f = ficha("CargarAportesDeCentralesAguasArriba");
  cargarErogadosAguasArriba(spx, f, *f.centralesAguasArriba, 0.0);
}

// Bounds the columns for this pass. Power, spill and final volume use the same limits from which
// volumenMinimoAlcanzable derived the segments' range; changing one without the other could leave
// final volumes that no segment covers.
void THidroConEmbalse::FijarCotas(TEscritorProblema& spx, int32_t) {
  const TFichaHidroConEmbalse& f = ficha("FijarCotas");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;
  const auto& hj = globs->durpos;

  if (puedeGenerar) {
    const TFichaForzamientos* fz = forzamientoActivo() ? fichaForzamiento : nullptr;
    for (int32_t j = 0; j < N; ++j) {
      const int32_t c = ivar1 + j;
      const NReal cap = cotaPotenciaPoste[static_cast<size_t>(j)];
      if (fz && fz->flg_fijarP) {
        // Fixed power uses the first value of P for every poste, regardless of the plant's cap.
        spx.set_variableFija(c, fz->P[0]);
      } else if (fz && fz->activar_Pmax) {
        spx.set_cotaSup(c, fz->P_max);
      } else {
        // A forcing without an upper limit keeps the plant's own.
        if (fz && fz->activar_Pmin) spx.set_cotaInf(c, fz->P_min);
        spx.set_cotaSup(c, cap);
      }
    }
  } else {
    for (int32_t j = 0; j < N; ++j) spx.set_variableFija(ivar1 + j, 0.0);
  }

  const NReal VMaxVert = S * QMaxVert / kHm3;
  const NReal VMaxFalla = S * f.QErogadoMin_Falla / kHm3;
  for (int32_t k = 0; k < nV; ++k) {
    // A poste's share of the step's spill and deficit limits follows its length: 42 h out of 168 h
    // get a quarter.
    const NReal parte = nV > 1 ? hj[static_cast<size_t>(k)] / H : 1.0;
    spx.set_cotaSup(kV + k, VMaxVert * parte);
    if (f.flg_ErogadoMin_Falla) spx.set_cotaSup(kF + k, VMaxFalla * parte);
  }
  spx.set_cotaInf(kX, Vmin);
  for (int32_t t = 0; t < nT; ++t) {
    const NReal ancho = tramos.ancho[static_cast<size_t>(t)];
    // An infinite last segment is left without an upper bound, as happens with upstream plants
    // that may add water.
    if (std::isfinite(ancho)) spx.set_cotaSup(kT + t, ancho);
  }
  // These columns exist only to keep the problem's size constant; they have no coefficients and
  // must not move.
  for (int32_t t = nT; t < nTColumnas; ++t) spx.set_variableFija(kT + t, 0.0);
}

// Translates the solution back into the plant's figures. The indices and flags must still be those
// with which this problem was loaded. P, Xs and QErogado are also the starting point of the next
// pass.
void THidroConEmbalse::LeerResultados(const TLectorSolucion& spx, int32_t) {
  const TFichaHidroConEmbalse& f = ficha("LeerResultados");
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  const NReal S = globs->segundosDelPaso;
  const NReal H = globs->horasDelPaso;
  const auto& hj = globs->durpos;

  // 1, 2.
  Ingreso_PorEnergia = 0.0;
  Ingreso_PorDisponibilidad = potenciaDisponible * f.PagoPorDisponibilidad_USD_MWh * H;
  cdp = 0.0;
  if (f.flg_ErogadoMin_Falla) {
    NReal costo = 0.0;
    if (nV > 1) {
      for (int32_t j = 0; j < N; ++j) {
        const NReal Vd = spx.valorVariable(kF + j);
        // Volume back to flow over the poste's own hours: 0.36 Hm3 in 10 h is 360000 / 36000 = 10
        // m3/s.
        QErogadoFalla[static_cast<size_t>(j)] = Vd * kHm3 / (hj[static_cast<size_t>(j)] * 3600.0);
        costo += Vd * f.cv_USD_hm3_falla_ErogadoMin;
      }
    } else {
      const NReal Vd = spx.valorVariable(kF);
      // With a single column the deficit is known only for the whole step, so every poste shows
      // the same mean flow.
      std::fill(QErogadoFalla.begin(), QErogadoFalla.end(), Vd * kHm3 / S);
      costo = Vd * f.cv_USD_hm3_falla_ErogadoMin;
    }
    cdp = costo;
  }

  // 3, 4.
  E = 0.0;
  if (puedeGenerar) {
    for (int32_t j = 0; j < N; ++j) {
      const auto js = static_cast<size_t>(j);
      P[js] = spx.valorVariable(ivar1 + j);
      if (!f.flg_Aplica_cv_Spot_Acordado)
        leerPrecioSpot(spx, ivar1 + j, j, *nodo);
      else
        cv_Spot[js] = P[js] >= f.P_forzada ? f.cv_Spot_acordado : 0.0;
      E += P[js] * hj[js];
    }
    Ingreso_PorEnergia = E * f.PagoPorEnergia_USD_MWh;
  } else {
    for (int32_t j = 0; j < N; ++j) {
      const auto js = static_cast<size_t>(j);
      P[js] = 0.0;
      Lambda_P[js] = 0.0;
      // A plant that cannot generate gets the marker for an unavailable price, and its power is
      // zeroed so that no value of an earlier step survives.
      cv_Spot[js] = cvSpotIndisponible;
    }
  }

  // 5, 6.
  Vertimiento = 0.0;
  for (int32_t k = 0; k < nV; ++k) Vertimiento += spx.valorVariable(kV + k);
  // When one row covers the whole step, all postes receive its single multiplier; without a
  // minimum-outflow row they receive zero.
  for (int32_t j = 0; j < N; ++j)
    Dual_QErogadoMin[static_cast<size_t>(j)] =
        hayQmin ? spx.multiplicadorRestriccion(iresQmin + (nV > 1 ? j : 0)) : 0.0;

  // 7, 8.
  VTurbinado = E / (ce * kHm3);
  VErogado = VTurbinado + Vertimiento;
  QVertido = kHm3 * Vertimiento / S;
  QTurbinado = kHm3 * VTurbinado / S;
  QErogado = kHm3 * VErogado / S;
  Xs = spx.valorVariable(kX);
  Dual_RestriccionDinamica_USDxHm3 = -spx.multiplicadorRestriccion(ires1);
  if (nT > 0) {
    // The price now belongs to the segment where the final volume landed, which may differ from
    // the one assumed when the pass was prepared.
    CV_aguaInc = CV_aguaDec = precioTramo[static_cast<size_t>(tramos.tramoDe(Xs))];
    CV_USD_MWh = CV_aguaDec / (kHm3 * ce);
  }
}

// Asks for another pass while the released flow differs by more than 10 % from the one the pass
// assumed. Against 88, a result of 100 changes by 12 / 100 and repeats; 95 changes by 7.4 % and
// does not. Flows up to 1 m3/s count as settled, since their relative change means little.
bool THidroConEmbalse::RequiereNuevaIteracion(int32_t, NReal& cambio) {
  const NReal m = std::max(QErogado_IterAnterior, QErogado);
  cambio = m > 1.0 ? std::fabs(QErogado - QErogado_IterAnterior) / m : 0.0;
  return cambio > 0.1;
}

bool THidroConEmbalse::NombreVariable(int32_t ivar, std::string& s) const {
  // Segments come after kX in the layout, so they are tested before the range check below, which
  // rejects everything beyond kX.
  if (nTColumnas > 0 && ivar >= kT && ivar < kT + nTColumnas) {
    s = nombre + "_XsTramo[hm3]" + std::to_string(ivar - kT + 1);
    return true;
  }
  // An ivar1 of zero means the columns have not been numbered, so no name can be given.
  if (ivar1 <= 0 || ivar < ivar1 || ivar > kX) return false;
  const int32_t N = globs->NPostes;
  const int32_t nV = nColumnasVertimiento();
  if (ivar == kX) {
    s = nombre + "_Xs_VolumenEmbalsado[hm3]";
  } else if (ivar < ivar1 + N) {
    s = nombre + "_P[MW]" + std::to_string(ivar - ivar1 + 1);
  } else if (ivar < kV + nV) {
    s = nombre + "_Vertimiento[Hm3]" + (nV > 1 ? std::to_string(ivar - kV + 1) : std::string());
  } else if (kF > 0 && ivar < kF + nV) {
    s = nombre + "_ErogadoFalla[Hm3]" + (nV > 1 ? std::to_string(ivar - kF + 1) : std::string());
  } else {
    return false;
  }
  return true;
}

// Each optional row is recognized only when the last count created it; a stale or zero index would
// otherwise give this plant's name to a row of another actor.
bool THidroConEmbalse::NombreRestriccion(int32_t ires, std::string& s) const {
  if (ires1 <= 0) return false;
  if (ires == ires1) {
    s = nombre + "XV-Erog+Apo-XsV=0";
    return true;
  }
  if (iresTramos > 0 && ires == iresTramos) {
    s = nombre + "_res-XsTramos";
    return true;
  }
  if (hayFilaEmax_ && ires == ires1 + 1) {
    s = nombre + "_res-EMax";
    return true;
  }
  const int32_t nV = nColumnasVertimiento();
  if (iresQmin > 0 && ires >= iresQmin && ires < iresQmin + nV) {
    s = nV > 1 ? nombre + "_res-QTMin_Poste" + std::to_string(ires - iresQmin + 1) : nombre + "_res-QTMin_Paso";
    return true;
  }
  return false;
}

void THidroConEmbalse::Dump(std::ostream& f, char c) const {
  TGeneradorHidraulico::Dump(f, c);
  f << c << "h_actual[m]= " << fijo(h) << '\n';
  f << c << "salto_actual[m]= " << fijo(salto) << '\n';
  f << c << "QAportePropio[m^3/s]= " << fijo(QAportesP) << '\n';
  f << c << "QFilt[m^3/s]= " << fijo(QFiltracion) << '\n';
  f << c << "QEvap[m^3/s]= " << fijo(QEvaporacion) << '\n';
  f << c << "QMaxVert[m^3/s]= " << fijo(QMaxVert) << '\n';
  // This is the final volume of the last solution, whereas the level printed above belongs to the
  // start of the step until EvolucionarEstado runs.
  f << c << "VolumenAlmacenado[hm^3]= " << fijo(Xs) << '\n';
  f << c << "VMax[hm^3]= " << fijo(Vmax) << '\n';
  f << c << "VAportePropio[hm^3]= " << fijo(VAportePropio) << '\n';
  f << c << "VPerdidas[hm^3]= " << fijo(VPerdidas) << '\n';
  f << '\n';
}

namespace uhidroconembalse {
void registrarClases() {
  // The constructor creates its card list with this same class name as text, so the two strings
  // must stay equal.
  registrarClase<TFichaHidroConEmbalse>("TFichaHidroConEmbalse");
  registrarClaseActor<THidroConEmbalse>("THidroConEmbalse");
}
void finalizarClases() {}
}  // namespace uhidroconembalse

}  // namespace zelbar
